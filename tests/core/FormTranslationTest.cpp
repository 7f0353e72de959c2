// Form translation: a window's element found by name or by class and name
// attribute, property assignment by name, lists and collections, the end of
// an object's translation at the first refused value, and the
// language-changed broadcast through the real control tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/xml/KXXMLPersistent.h"
#include "core/MultiLang.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

constexpr UINT SkinChanged = CM_SKINCHANGED;

// The fixture language folder (tests/data/forms/lang).
UnicodeString LanguageFolder() {
  const char* data = std::getenv("LUMIVO_TEST_DATA");
  return UTF8ToString(std::string(data ? data : "tests/data") + "/forms/lang/");
}

// Messages seen, by control name.
std::vector<std::pair<UnicodeString, UINT>> seen;

void Record(TControl* control, UINT msg) {
  if (msg == WM_LANGUAGECHANGED || msg == SkinChanged) seen.emplace_back(control->Name(), msg);
}

class TFakeCol : public TCollectionItem {
  LUMIVO_CLASS(TFakeCol, TCollectionItem)

public:
  explicit TFakeCol(TCollection* collection) : TCollectionItem(collection) {}
  UnicodeString Title;
};
LUMIVO_PUBLISHED(TFakeCol) { p.Str(u"Title", &TFakeCol::Title, &TFakeCol::Title); }

class TFakeCtl : public TWinControl {
  LUMIVO_CLASS(TFakeCtl, TWinControl)

public:
  explicit TFakeCtl(TComponent* owner) : TWinControl(owner) {
    for (int i = 0; i < 3; ++i) static_cast<TFakeCol*>(columns_->Add())->Title = u"col";
    lines_->SetText(u"old");
  }
  void SetFail(const UnicodeString& value) {
    if (value == u"boom") throw EConvertError(u"refused");
  }
  TStringList* Lines() const { return lines_.get(); }
  TCollection* Columns() const { return columns_.get(); }
  void WndProc(TMessage& message) override {
    Record(this, message.Msg);
    TWinControl::WndProc(message);
    if (message.Msg == WM_LANGUAGECHANGED && answers) {
      message.Result = 1;
      langId = static_cast<Integer>(message.WParam);
    }
  }

  UnicodeString Title = u"untranslated";
  TColor Shade = clNone;
  bool answers = false;
  Integer langId = 0;

private:
  std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
  std::unique_ptr<TOwnedCollection> columns_ = std::make_unique<TOwnedCollection>(this, TFakeCol::StaticClass());
};
LUMIVO_PUBLISHED(TFakeCtl) {
  p.Str(u"Title", &TFakeCtl::Title, &TFakeCtl::Title)
   .Int(u"Shade", &TFakeCtl::Shade, &TFakeCtl::Shade).Type(ColorTypeInfo)
   .Str(u"Fail", [](TFakeCtl*) { return UnicodeString(); }, &TFakeCtl::SetFail)
   .Object(u"Lines", &TFakeCtl::Lines)
   .Object(u"Columns", &TFakeCtl::Columns);
}

class TRecordingForm : public TForm {
  LUMIVO_CLASS(TRecordingForm, TForm)

public:
  explicit TRecordingForm(TComponent* owner) : TForm(owner) {}
  void WndProc(TMessage& message) override {
    Record(this, message.Msg);
    TForm::WndProc(message);
    if (message.Msg == WM_TRANSLATEQUERY && message.WParam == reinterpret_cast<WPARAM>(claimed)) message.Result = 1;
  }
  TObject* claimed = nullptr;  // translated by the window itself
};
LUMIVO_IMPLEMENT_CLASS(TRecordingForm)

class TOtherForm : public TRecordingForm {
  LUMIVO_CLASS(TOtherForm, TRecordingForm)

public:
  explicit TOtherForm(TComponent* owner) : TRecordingForm(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TOtherForm)

TFakeCtl* AddControl(TWinControl* parent, TComponent* owner, const UnicodeString& name) {
  auto* control = new TFakeCtl(owner);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

TFakeCol* Column(TFakeCtl* control, int index) { return static_cast<TFakeCol*>(control->Columns()->Items(index)); }

class FormTranslation : public ::testing::Test {
protected:
  void SetUp() override {
    seen.clear();
    ASSERT_EQ(LanguageMgr()->LoadFromMask(LanguageFolder() + u"*.dat"), 1);
  }
};

TEST_F(FormTranslation, NothingHappensBeforeALanguageIsSelected) {
  TRecordingForm form(nullptr);
  EXPECT_FALSE(TranslateForm(&form));
  EXPECT_TRUE(seen.empty());
}

TEST_F(FormTranslation, AppliesTheWindowsElementAndBroadcastsTheChange) {
  ASSERT_TRUE(SelectLanguage(u"tst"));
  TRecordingForm form(nullptr);
  form.SetName(u"Settings");
  TFakeCtl* panel = AddControl(&form, &form, u"Panel");
  TFakeCtl* inner = AddControl(panel, &form, u"Inner");
  TFakeCtl* raiser = AddControl(&form, &form, u"Raiser");
  TFakeCtl* last = AddControl(&form, &form, u"Last");
  panel->answers = true;

  ASSERT_TRUE(TranslateForm(&form));

  // The window itself: its attributes but Name, and the language font (not its colour).
  EXPECT_EQ(form.Caption(), u"Einstellungen");
  EXPECT_EQ(form.Name(), u"Settings");
  EXPECT_EQ(form.Font()->Name(), u"Arial");
  EXPECT_EQ(form.Font()->Size(), 12);
  EXPECT_EQ(form.Font()->Charset(), ANSI_CHARSET);
  EXPECT_NE(form.Font()->Color(), clBlue);

  // Components: texts, colours by name and by number, lists, collections by position.
  EXPECT_EQ(panel->Title, u"Hallo");
  EXPECT_EQ(panel->Shade, clRed);
  EXPECT_EQ(panel->Lines()->Text(), u"eins\r\nzwei\r\ndrei\r\n");
  EXPECT_EQ(Column(panel, 0)->Title, u"x");
  EXPECT_EQ(Column(panel, 1)->Title, u"y");
  EXPECT_EQ(Column(panel, 2)->Title, u"col");
  EXPECT_EQ(inner->Title, u"innen");
  EXPECT_EQ(inner->Shade, 0xFF);
  // A refused value ends that control only: later attributes and children stay.
  EXPECT_EQ(raiser->Title, u"before");
  EXPECT_EQ(raiser->Shade, clNone);
  EXPECT_EQ(raiser->Lines()->Text(), u"old\r\n");
  EXPECT_EQ(last->Title, u"after");
  EXPECT_EQ(last->Shade, 0);  // neither a number nor a colour name

  // Every control hears the change; those that did not answer it repaint;
  // the form never gets the repaint.
  using S = std::pair<UnicodeString, UINT>;
  EXPECT_EQ(seen, (std::vector<S>{{u"Settings", WM_LANGUAGECHANGED},
                                  {u"Panel", WM_LANGUAGECHANGED},
                                  {u"Inner", WM_LANGUAGECHANGED},
                                  {u"Inner", SkinChanged},
                                  {u"Raiser", WM_LANGUAGECHANGED},
                                  {u"Raiser", SkinChanged},
                                  {u"Last", WM_LANGUAGECHANGED},
                                  {u"Last", SkinChanged}}));
  EXPECT_EQ(panel->langId, 1033);
}

TEST_F(FormTranslation, AnObjectTheWindowClaimsIsLeftToIt) {
  ASSERT_TRUE(SelectLanguage(u"TST"));
  TRecordingForm form(nullptr);
  form.SetName(u"Settings");
  TFakeCtl* panel = AddControl(&form, &form, u"Panel");
  TFakeCtl* inner = AddControl(panel, &form, u"Inner");
  form.claimed = panel;
  ASSERT_TRUE(TranslateForm(&form));
  EXPECT_EQ(panel->Title, u"untranslated");
  EXPECT_EQ(panel->Lines()->Text(), u"old\r\n");
  EXPECT_EQ(inner->Title, u"innen");
}

TEST_F(FormTranslation, AWindowFoundByClassAndNameAttributeMatchesComponentsByNameFromThenOn) {
  ASSERT_TRUE(SelectLanguage(u"TST"));
  TLanguageItem* item = LanguageMgr()->CurrentItem();
  EXPECT_FALSE(item->UseNameAttribute);
  TOtherForm form(nullptr);
  form.SetName(u"Other");
  TFakeCtl* panel = AddControl(&form, &form, u"Panel");

  ASSERT_TRUE(TranslateForm(&form));
  EXPECT_EQ(form.Caption(), u"Andere");
  EXPECT_EQ(panel->Title, u"by name");
  EXPECT_TRUE(item->UseNameAttribute);

  // A window without an element still gets the font and the broadcast.
  seen.clear();
  TRecordingForm lonely(nullptr);
  lonely.SetName(u"Lonely");
  ASSERT_TRUE(TranslateForm(&lonely));
  EXPECT_EQ(lonely.Font()->Name(), u"Arial");
  EXPECT_EQ(seen, (std::vector<std::pair<UnicodeString, UINT>>{{u"Lonely", WM_LANGUAGECHANGED}}));
}

// A form class reading its design the way the skinned form base does: its
// design is compiled into this test program (tests/data/forms).
class TDesignedForm : public TForm {
  LUMIVO_CLASS(TDesignedForm, TForm)

public:
  explicit TDesignedForm(TComponent* owner) : TForm(owner) {
    InitInheritedComponentFromXml(this, TForm::StaticClass());
  }
};
LUMIVO_IMPLEMENT_CLASS(TDesignedForm)

TEST(FormDesigns, AFormReadsItsControlsIntoItsControlTree) {
  RegisterClass(TFakeCtl::StaticClass());
  TDesignedForm form(nullptr);
  EXPECT_EQ(form.Name(), u"Designed");
  EXPECT_EQ(form.Caption(), u"Designed");
  EXPECT_EQ(form.Width(), 400);
  EXPECT_EQ(form.Font()->Style(), TFontStyles{fsBold});
  auto* panel = dynamic_cast<TFakeCtl*>(form.FindComponent(u"Panel"));
  auto* inner = dynamic_cast<TFakeCtl*>(form.FindComponent(u"Inner"));
  ASSERT_TRUE(panel && inner);
  EXPECT_EQ(panel->Parent(), &form);
  EXPECT_EQ(inner->Parent(), panel);  // owned by the form, placed in the panel
  EXPECT_EQ(panel->BoundsRect(), Bounds(8, 9, 100, 50));
  EXPECT_EQ(panel->Shade, clRed);
  EXPECT_EQ(inner->Title, u"nested");
  EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  EXPECT_FALSE(inner->ComponentState().Contains(csLoading));

  // A second window of the design gets a name of its own among the windows.
  TDesignedForm second(nullptr);
  EXPECT_EQ(second.Name(), u"Designed_1");
}

TEST(PropertyPaths, ResolveWalksClassTypePropertiesOnly) {
  TFakeCtl control(nullptr);
  EXPECT_EQ(ResolvePropertyPath(&control, u"Lines"), control.Lines());
  EXPECT_EQ(ResolvePropertyPath(&control, u"Lines.Strings"), control.Lines());  // as dumps name lists
  EXPECT_EQ(ResolvePropertyPath(&control, u"Font"), control.Font());
  EXPECT_EQ(ResolvePropertyPath(&control, u"Title"), nullptr);
  EXPECT_EQ(ResolvePropertyPath(&control, u"Title.Length"), nullptr);
  EXPECT_EQ(ResolvePropertyPath(&control, u"Nothing"), nullptr);
}

}  // namespace
