// The font dialog on a real caption, headless in the default skin: the
// style bits against the style list and the underline box, the size edit's
// rules, the installed families listed once each, what loading writes
// (nothing), the sliders' scale, Cancel putting back every value with one
// more notification, OK remembering the font with its effect kept, and the
// modal entry point's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>

#include "editors/TextFontEditor.h"
#include "core/AppMessages.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/display/Display.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/KVRFont.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using projecttest::N;
using TSnapshot = TTextFontForm::TSnapshot;

// A plain owner window that counts the dialog's notifications.
class TNotedForm : public TForm {
public:
  using TForm::TForm;
  // Tests compare this with a count taken just before the step they look at, so notifications from
  // opening the dialog do not matter.
  int notes = 0;

protected:
  void WndProc(TMessage& m) override {
    // The message is counted and still passed on, so the window otherwise behaves like any form.
    if (m.Msg == WM_TEXTFONT_CHANGED) ++notes;
    TForm::WndProc(m);
  }
};

// Holds one caption, the owner window that is notified, and the dialog open on them. Tests change
// the dialog and read the caption back, because the dialog writes into the caption while it is
// open.
class TextFontFormTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    store = std::make_unique<TXmlConfig>(folder.WSub("user.xml"));
    // The global points at a store the fixture owns, in the test's own folder, so the real user
    // settings stay out of the test.
    UserConfig = store.get();
    // A failure here leaves owner null. TearDown still runs then, and deleting a null pointer does
    // nothing.
    ASSERT_TRUE(CreateSubtitle(caption));
    owner = new TNotedForm(nullptr);
    owner->SetBounds(40, 300, 300, 200);
  }
  // The order matters: the dialog goes before the window that owns it, and the global is cleared
  // before the store it points to is destroyed.
  void TearDown() override {
    delete form;
    form = nullptr;
    delete owner;
    caption.Reset();
    UserConfig = nullptr;
    store.reset();
    ProjectFrontTest::TearDown();
  }
  // The dialog on the caption, shown as ShowModal shows it, without its loop.
  TTextFontForm* Open() {
    // The pointer is kept for TearDown to delete. A test that opens the dialog more than once must
    // delete the previous one first.
    form = CreateSkinned<TTextFontForm>(owner);
    form->Init(owner, caption.Get());
    form->Show();
    Pump();
    return form;
  }
  // Sets the selection and then calls the click handler itself, so the test does not depend on
  // SetItemIndex raising a click.
  void Choose(TKXListBox* list, int index, void (TTextFontForm::*click)(TObject*)) {
    list->SetItemIndex(index);
    (form->*click)(list);
  }
  // Keys go to the focused control, so the focus change is pumped through before typing. The box
  // is not emptied here; a test that wants only the typed text clears it first.
  void TypeInto(TKXEdit* edit, const UnicodeString& text) {
    edit->SetFocus();
    Pump();
    vcltest::Type(text);
    Pump();
  }
  Integer Style() {
    // Styles run from 0 to 7, so -1 shows that nothing was read.
    Integer v = -1;
    caption->GetFontStyle(&v);
    return v;
  }
  Integer Size() {
    Integer v = -1;
    caption->GetFontSize(&v);
    return v;
  }
  std::unique_ptr<TXmlConfig> store;
  TComPtr<ISubtitle> caption;
  TNotedForm* owner = nullptr;
  // Must be null whenever no dialog exists, or TearDown would delete it a second time.
  TTextFontForm* form = nullptr;
};

TEST_F(TextFontFormTest, StyleBitsSelectTheEntryAndTheUnderlineBox) {
  struct TCase {
    Integer style;
    int entry;
    bool underline;
  };
  // The low two bits give the list entry and the bit of value 4 the underline: 5 is 4 + 1, so
  // entry 1 underlined, and 4 alone is entry 0 underlined.
  for (const TCase c : {TCase{0, 0, false}, TCase{1, 1, false}, TCase{2, 2, false}, TCase{3, 3, false},
                        TCase{5, 1, true}, TCase{7, 3, true}, TCase{4, 0, true}}) {
    SCOPED_TRACE(c.style);
    caption->SetFontStyle(c.style);
    Open();
    EXPECT_EQ(form->lsbStyle->ItemIndex(), c.entry);
    EXPECT_EQ(form->cbUnderline->Checked(), c.underline);
    EXPECT_EQ(N(form->edtStyle->Text()), N(form->lsbStyle->Items()->Strings(c.entry)));
    delete form;
    form = nullptr;
  }
}

TEST_F(TextFontFormTest, ChoosingAStyleKeepsTheUnderlineBit) {
  caption->SetFontStyle(5);
  Open();
  EXPECT_EQ(N(form->lsbStyle->Items()->Strings(3)), "Bold Italic") << "from the English texts";
  // Taken after opening, so that only the two changes below are counted.
  const int before = owner->notes;
  Choose(form->lsbStyle, 2, &TTextFontForm::lsbStyleClick);
  // The caption had 5, entry 1 with underline. Entry 2 replaces the low bits and keeps the 4,
  // which gives 6; the click on the box then takes the 4 away and leaves 2.
  EXPECT_EQ(Style(), 6);
  EXPECT_EQ(N(form->edtStyle->Text()), "Italic");
  form->cbUnderline->Click();
  EXPECT_EQ(Style(), 2);
  EXPECT_EQ(owner->notes, before + 2);
  // A typed style that matches no entry leaves the style as it was.
  TypeInto(form->edtStyle, u"x");
  EXPECT_EQ(Style(), 2);
}

TEST_F(TextFontFormTest, SizeEditTakesDigitsCapsAtOneHundredAndIgnoresEmptyText) {
  caption->SetFontSize(30);
  Open();
  // A size outside the list selects nothing, but the box still shows it and the caption keeps it.
  EXPECT_EQ(form->lsbSize->ItemIndex(), -1) << "30 is not in the list";
  EXPECT_EQ(N(form->edtSize->Text()), "30");
  EXPECT_EQ(Size(), 30);

  form->edtSize->SetText(u"");
  EXPECT_EQ(Size(), 30) << "empty text changes nothing";
  TypeInto(form->edtSize, u"250");
  EXPECT_EQ(N(form->edtSize->Text()), "100");
  EXPECT_EQ(Size(), 100);
  // The size is cut to 100 in the box, and the list follows the corrected number, not the typed
  // one.
  EXPECT_EQ(N(form->lsbSize->Items()->Strings(form->lsbSize->ItemIndex())), "100");

  form->edtSize->SetText(u"");
  // The letter is dropped as it is typed, so the 1 and the 4 join to 14.
  TypeInto(form->edtSize, u"1x4");
  EXPECT_EQ(N(form->edtSize->Text()), "14") << "only digits are taken";
  EXPECT_EQ(Size(), 14);

  Choose(form->lsbSize, 0, &TTextFontForm::lsbSizeClick);
  EXPECT_EQ(Size(), 6);
  EXPECT_EQ(N(form->edtSize->Text()), "6");
}

TEST_F(TextFontFormTest, InstalledFamiliesAreListedOnceEachAndSorted) {
  // A second file of an installed family: fontconfig now holds it twice.
  const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no DejaVu Sans on this machine";
  const std::string copy = folder.Sub("TestCopy.ttf");
  std::filesystem::copy_file(source, copy);
  // A null configuration means fontconfig's current one, the same one the whole process uses.
  ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(copy.c_str())));

  Open();
  std::vector<std::string> names;
  for (int i = 0; i < form->lsbFont->Items()->Count(); ++i) names.push_back(N(form->lsbFont->Items()->Strings(i)));
  EXPECT_EQ(std::count(names.begin(), names.end(), "DejaVu Sans"), 1);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Equal names are neighbours in a sorted list, so this finds a duplicate of any family, not just
  // of the one copied above.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // Windows marks the vertical-writing variant of a font with a leading "@"; such names must not
  // be offered.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("@"); }), 0);

  // Typing selects the entry with the same text; a font not installed
  // selects none and leaves the caption's font.
  form->edtFont->SetText(u"");
  TypeInto(form->edtFont, u"DejaVu Sans");
  WideString font;
  caption->GetFontName(&font);
  EXPECT_EQ(N(font), "DejaVu Sans");
  EXPECT_EQ(N(form->lsbFont->Items()->Strings(form->lsbFont->ItemIndex())), "DejaVu Sans");
  // The Q goes into a box that already holds a family's name, and the result matches no entry.
  TypeInto(form->edtFont, u"Q");
  EXPECT_EQ(form->lsbFont->ItemIndex(), -1);
  caption->GetFontName(&font);
  EXPECT_EQ(N(font), "DejaVu Sans");
}

// A family this machine does not have (the default caption font, on a
// plain Linux system) shows fontconfig's match for it selected, in the list
// and in the box; opening the dialog leaves the caption's family as it is.
TEST_F(TextFontFormTest, AFamilyNotInstalledShowsItsInstalledMatchSelected) {
  if (InstalledFontFamilies().empty()) GTEST_SKIP() << "no fonts on this machine";
  const UnicodeString missing = u"Lumivo No Such Family";
  // The match depends on the machine's fonts, so it is asked for here instead of being written
  // into the test.
  const UnicodeString match = MatchInstalledFontFamily(missing);
  ASSERT_FALSE(match.empty());
  caption->SetFontName(missing);
  Open();
  const int index = form->lsbFont->ItemIndex();
  ASSERT_GE(index, 0);
  EXPECT_EQ(N(form->lsbFont->Items()->Strings(index)), N(match));
  EXPECT_EQ(N(form->edtFont->Text()), N(match));
  WideString font;
  caption->GetFontName(&font);
  // The match is for display only. Writing it back would change a project's font merely because
  // the dialog was opened on another machine.
  EXPECT_EQ(N(font), N(missing));
}

TEST_F(TextFontFormTest, LoadingWritesNothingAndSlidersShowHundredths) {
  caption->SetShadow(WordTrue);
  caption->SetShadowOpacity(25);
  caption->SetShadowBlur(3);
  caption->SetShadowAngle(45);
  caption->SetShadowDistance(2);
  caption->SetHalation(WordFalse);
  caption->SetHalationValue(4);
  const TSnapshot before = TTextFontForm::Read(caption.Get());
  Open();
  // Filling the controls can fire their change handlers, so the whole snapshot is compared to show
  // that none of them wrote to the caption.
  EXPECT_EQ(TTextFontForm::Read(caption.Get()), before);
  // The caption holds opacity in hundredths already, so 25 stays 25. Blur, distance and halation
  // are whole units there and are multiplied by 100: 3 becomes 300. The angle is shown as it is.
  EXPECT_EQ(form->vtbOpacity->Position(), 25);
  EXPECT_EQ(form->vtbFaintness->Position(), 300);
  EXPECT_EQ(form->vtbAngle->Position(), 45);
  EXPECT_EQ(form->vtbDistance->Position(), 200);
  EXPECT_EQ(form->vtbHalationValue->Position(), 400);
  EXPECT_TRUE(form->vtbOpacity->Enabled());
  EXPECT_FALSE(form->vtbHalationValue->Enabled()) << "halation off disables its group";

  const int notes = owner->notes;
  form->vtbOpacity->SetPosition(300);
  form->vtbDistance->SetPosition(500);
  const TSnapshot now = TTextFontForm::Read(caption.Get());
  EXPECT_EQ(now.Opacity, 300) << "3.0";
  // The slider's 500 is divided by 100 on the way back, while opacity above is written unscaled.
  EXPECT_EQ(now.Distance, 5);
  EXPECT_EQ(now.Faintness, 3);
  EXPECT_EQ(now.Angle, 45);
  // One notification for each slider moved; blur and angle keep their values.
  EXPECT_EQ(owner->notes, notes + 2);

  form->cbShadow->Click();
  EXPECT_FALSE(TTextFontForm::Read(caption.Get()).Shadow);
  EXPECT_FALSE(form->vtbOpacity->Enabled());
  form->cbHalation->Click();
  EXPECT_TRUE(TTextFontForm::Read(caption.Get()).Halation);
  EXPECT_TRUE(form->vtbHalationValue->Enabled());

  Pump();
  // A picture of the dialog is saved only when this variable names a folder; the test's result
  // does not depend on it.
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/text_font_dialog.png"));
}

// Every control moved away from what the caption had.
void ChangeEverything(TTextFontForm* form) {
  // Another family than the one shown (the last one may be it, depending
  // on the machine's fonts).
  const int lastFont = form->lsbFont->Items()->Count() - 1;
  // With the last family shown the first is taken instead, so the machine needs at least two
  // families for the name to change.
  form->lsbFont->SetItemIndex(form->lsbFont->ItemIndex() == lastFont ? 0 : lastFont);
  form->lsbFontClick(form->lsbFont);
  form->lsbStyle->SetItemIndex(3);
  form->lsbStyleClick(form->lsbStyle);
  // Clicks on the check boxes toggle them, so the outcome depends on the caption's start: without
  // underline, style 3 becomes 7.
  form->cbUnderline->Click();
  form->lsbSize->SetItemIndex(form->lsbSize->Items()->Count() - 1);
  form->lsbSizeClick(form->lsbSize);
  form->cbbColor->SetSelected(clRed);
  form->cbbColorChange(form->cbbColor);
  form->cbShadow->Click();
  form->cbbShadowColor->SetSelected(clBlue);
  form->cbbShadowColorChange(form->cbbShadowColor);
  // The sliders need no handler call, as setting a position already writes to the caption.
  form->vtbOpacity->SetPosition(700);
  form->vtbFaintness->SetPosition(900);
  form->vtbAngle->SetPosition(200);
  form->vtbDistance->SetPosition(800);
  form->cbHalation->Click();
  form->cbbHalationColor->SetSelected(clLime);
  form->cbbHalationColorChange(form->cbbHalationColor);
  form->vtbHalationValue->SetPosition(600);
}

TEST_F(TextFontFormTest, CancelPutsBackEveryValueAndNotifiesOnceMore) {
  caption->SetFontName(u"DejaVu Serif");
  caption->SetFontSize(30);
  const TSnapshot before = TTextFontForm::Read(caption.Get());
  Open();
  ChangeEverything(form);
  // The comparisons below keep the test honest: a value that never moved would look restored even
  // if Cancel forgot it.
  const TSnapshot changed = TTextFontForm::Read(caption.Get());
  // Each of the thirteen values moved.
  EXPECT_NE(changed.FontName, before.FontName);
  EXPECT_NE(changed.Style, before.Style);
  EXPECT_NE(changed.Size, before.Size);
  EXPECT_NE(changed.Color, before.Color);
  EXPECT_NE(changed.Shadow, before.Shadow);
  EXPECT_NE(changed.ShadowColor, before.ShadowColor);
  EXPECT_NE(changed.Opacity, before.Opacity);
  EXPECT_NE(changed.Faintness, before.Faintness);
  EXPECT_NE(changed.Angle, before.Angle);
  EXPECT_NE(changed.Distance, before.Distance);
  EXPECT_NE(changed.Halation, before.Halation);
  EXPECT_NE(changed.HalationColor, before.HalationColor);
  EXPECT_NE(changed.HalationValue, before.HalationValue);
  const int notes = owner->notes;
  form->btnCancel->Click();
  EXPECT_EQ(TTextFontForm::Read(caption.Get()), before);
  // All the values are put back under a single notification, not one for each.
  EXPECT_EQ(owner->notes, notes + 1);
  EXPECT_EQ(form->ModalResult(), mrCancel);
}

TEST_F(TextFontFormTest, OKRemembersTheFontAndKeepsTheEffect) {
  TKVRFont remembered;
  // The dialog has no control for the effect, so OK must take it over from the font remembered
  // earlier instead of saving a default.
  remembered.EffectIndex = 3;
  SaveDefaultTextFont(remembered);
  Open();
  ChangeEverything(form);
  const int notes = owner->notes;
  form->btnOK->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(owner->notes, notes + 1);
  const TSnapshot now = TTextFontForm::Read(caption.Get());
  const TKVRFont font = LoadDefaultTextFont();
  EXPECT_EQ(font.EffectIndex, 3);
  EXPECT_EQ(N(font.FontName), N(now.FontName));
  // Bold Italic is 3 and the underline adds 4.
  EXPECT_EQ(font.Style, 7);
  EXPECT_EQ(font.Size, 100);
  EXPECT_EQ(font.Color, 0x0000FF) << "red, Windows order";
  EXPECT_EQ(font.UseShadow, now.Shadow != WordFalse);
  EXPECT_EQ(font.ShadowColor, 0xFF0000) << "blue";
  // The remembered font keeps the sliders' values divided by 100, opacity too: position 700 is 7.0
  // here but 700 in the caption.
  EXPECT_FLOAT_EQ(font.Opacity, 7.0f);
  EXPECT_FLOAT_EQ(font.Faintness, 9.0f);
  EXPECT_EQ(font.Angle, 200);
  EXPECT_FLOAT_EQ(font.Distance, 8.0f);
  EXPECT_EQ(font.UseHalation, now.Halation != WordFalse);
  EXPECT_EQ(font.HalationColor, 0x00FF00);
  EXPECT_FLOAT_EQ(font.HalationValue, 6.0f);

  // A new caption starts from it.
  TComPtr<ISubtitle> next;
  ASSERT_TRUE(CreateSubtitle(next));
  TSnapshot fresh = TTextFontForm::Read(next.Get());
  // The whole snapshot is equal, so the scaling survives the way from the caption to the
  // remembered font and into a new caption.
  EXPECT_EQ(fresh, now);
}

TEST_F(TextFontFormTest, ShowTextFontDialogGivesTheButtonsResult) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    // The first round leaves 6 behind, so each round sets the size Cancel has to bring back.
    caption->SetFontSize(30);
    std::function<void()> script;
    const HWND runner = AllocateHWnd([&](TMessage& m) {
      // The script is taken out of the variable before it runs, so another message cannot run it
      // twice.
      if (m.Msg == WM_USER + 79 && script) std::exchange(script, nullptr)();
    });
    // Posted and not called directly, so the script runs from the dialog's own modal loop, once
    // that is handling messages.
    Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 79, 0, 0); };
    script = [&] {
      TTextFontForm* dialog = nullptr;
      // The entry point creates the dialog itself and hands out no pointer, so the script looks
      // for it among the open forms.
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TTextFontForm*>(Screen->CustomForms(i))) dialog = f;
      ASSERT_NE(dialog, nullptr);
      dialog->lsbSize->SetItemIndex(0);
      dialog->lsbSizeClick(dialog->lsbSize);
      (ok ? dialog->btnOK : dialog->btnCancel)->Click();
    };
    EXPECT_EQ(ShowTextFontDialog(owner, caption.Get()), ok);
    // The handler refers to the runner window, so it is removed before that window is freed.
    Application->OnModalBegin = nullptr;
    DeallocateHWnd(runner);
    // The first list entry is 6. OK keeps it, and Cancel returns to the 30 set at the start of the
    // round.
    EXPECT_EQ(Size(), ok ? 6 : 30);
  }
}

}  // namespace
