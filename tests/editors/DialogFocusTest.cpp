// Where the keyboard goes in the program's windows: the control each dialog
// gives the focus when it opens (the one a user types or confirms in, so that
// a name typed at once or an Enter lands there), where Tab takes the focus
// through the groups that choose between fields (a choice comes before the
// field it chooses, in the order the window reads), and that every kind of
// control that takes the focus shows it. Each window is made from its design
// and shown; keys come through the display as a keyboard's would.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseDialog.h"
#include "app/ImportSlideshowForm.h"
#include "app/OptionsForm.h"
#include "app/SaveProjectForm.h"
#include "app/SlideshowPropertyForm.h"
#include "app/SmallDialogs.h"
#include "app/UpdateForm.h"
#include "controls/ColorBoxEx.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXMemo.h"
#include "controls/KXPageControl.h"
#include "controls/KXRadioButton.h"
#include "controls/lists/KXListBox.h"
#include "controls/dialogs/ColorDialogForm.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/CustomMotionEditor.h"
#include "editors/AudioClipEditor.h"
#include "editors/DurationEditor.h"
#include "editors/PictureEditorFrame.h"
#include "editors/StyleDurationEditor.h"
#include "editors/SubtitleEditor.h"
#include "editors/TextFontEditor.h"
#include "editors/TranslationEditor.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuBackgroundTab.h"
#include "output/AnalogTVForm.h"
#include "output/DevicePropertyForm.h"
#include "output/DeviceSettingForm.h"
#include "output/ImportDiskForm.h"
#include "output/RecordSettingForm.h"
#include "model/ProjectFrontTestSupport.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/KXSkinEngine.h"

// In a file of its own: its header and the slideshow properties' both
// define a TPreviewFit.
TCustomForm* MakeIntroCreditForm();

namespace {

using projecttest::N;

TComponent* FindNamed(TComponent* root, const std::string& name) {
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    if (N(c->Name()) == name) return c;
    if (TComponent* inner = FindNamed(c, name)) return inner;
  }
  return nullptr;
}

class DialogFocusTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
  }
  // The control that has the keyboard now, by name.
  static std::string Focused() {
    TWinControl* c = FindControl(GetFocus());
    return c ? N(c->Name()) : std::string("(none)");
  }
};

// A window to try: made (and shown) from its design, with what a user does
// first.
struct TWindowCase {
  const char* window;
  std::function<TCustomForm*()> make;
};

template <class T>
std::function<TCustomForm*()> Made() {
  return [] { return static_cast<TCustomForm*>(CreateSkinned<T>(nullptr)); };
}

}  // namespace

// Where Tab goes in a group that chooses between fields: the window is
// shown, the user picks the choice with the mouse, and Tab from the control
// before the group walks on through it (the other windows' groups take the
// focus only with a project loaded: their designs' orders are held below).
TEST_F(DialogFocusTest, TabWalksEachGroupInReadingOrderAChoiceBeforeItsField) {
  struct TTabCase {
    const char* window;
    std::function<TCustomForm*()> make;
    const char* click;  // the choice the user picks first ("": none)
    const char* from;   // the control Tab starts from ("": where the click left the focus)
    std::vector<std::string> tabs;
  };
  const TTabCase cases[] = {
      {"slideshow properties, colour", Made<TSlideshowPropertyForm>(), "", "edtSlideshowName",
       {"rbColor", "cbxColorBox", "btnOK"}},
      {"slideshow properties, image", Made<TSlideshowPropertyForm>(), "rbImage", "edtSlideshowName",
       {"rbImage", "bePath", "btnOK"}},
  };
  for (const TTabCase& c : cases) {
    SCOPED_TRACE(c.window);
    std::unique_ptr<TCustomForm> owned;
    TCustomForm* form = c.make();
    if (std::find(made.begin(), made.end(), form) == made.end()) owned.reset(form);
    form->Show();
    Pump();
    if (*c.click) {
      auto* choice = dynamic_cast<TControl*>(FindNamed(form, c.click));
      ASSERT_NE(choice, nullptr);
      const TPoint at = choice->ClientToScreen(TPoint(6, choice->Height() / 2));
      Headless()->Click(at.X, at.Y);
      Pump();
    }
    if (*c.from) {
      auto* from = dynamic_cast<TWinControl*>(FindNamed(form, c.from));
      ASSERT_NE(from, nullptr);
      ASSERT_TRUE(from->CanFocus()) << c.from;
      from->SetFocus();
      Pump();
    }
    std::vector<std::string> walked;
    for (size_t i = 0; i < c.tabs.size(); ++i) {
      Headless()->Key(VK_TAB);
      Pump();
      walked.push_back(Focused());
    }
    EXPECT_EQ(walked, c.tabs);
  }
}

// The order each design gives the controls of its choosing groups, whether
// or not they can take the focus now: a choice, then the field it chooses.
TEST_F(DialogFocusTest, EachChoosingGroupReadsChoiceThenField) {
  struct TDesignCase {
    const char* window;
    std::function<TComponent*()> make;
    const char* group;
    std::vector<std::string> order;
  };
  const TDesignCase cases[] = {
      {"slideshow properties", [] { return CreateSkinned<TSlideshowPropertyForm>(nullptr); }, "grpBackground",
       {"rbImage", "bePath", "rbColor", "cbxColorBox"}},
      {"intro", [] { return MakeIntroCreditForm(); }, "gbIntroBackground",
       {"rbIntroUseColor", "clrIntro", "rbIntroUseImage", "edtIntroImage"}},
      {"credit", [] { return MakeIntroCreditForm(); }, "gbCreditBackground",
       {"rbCreditUseColor", "clrCredit", "rbCreditUseImage", "edtCreditImage"}},
      {"photo editor", [] { return CreateSkinned<TPictureEditorFrame>(nullptr); }, "gbCrop",
       {"rbNoCrop", "rb4to3", "rb16To9", "rbManual", "gbCutPosition", "gbPhotoSize", "btnApply", "btnReadyCrop"}},
      {"photo editor", [] { return CreateSkinned<TPictureEditorFrame>(nullptr); }, "gbCutPosition",
       {"edtLeft", "edtTop", "edtRight", "edtBottom"}},
      // On a colour slide the first colour, then the box that switches the
      // gradient, then the gradient's colours; Restore, numbered early
      // though it sits under the picture, pulls neither out of its place.
      {"photo editor, colour slide", [] { return CreateSkinned<TPictureEditorFrame>(nullptr); }, "PictureEditorFrame",
       {"pnlView", "btnRestore", "gbEditor", "pnlBlankColor1", "cbGradientColor", "gbGradientColor"}},
      {"menu background", [] { return CreateSkinned<TBackGroundSettingForm>(nullptr); }, "BackGroundSettingForm",
       {"Player", "rbUseSlideshow", "cbxSlideshows", "rbUseImage", "beBackGroundImage", "rbUseVideo",
        "beBackgroundVideo", "rbUseColor", "cbxBackgroundColor", "pnlWarning"}},
  };
  for (const TDesignCase& c : cases) {
    SCOPED_TRACE(c.window);
    std::unique_ptr<TComponent> window(c.make());
    auto* group = N(window->Name()) == c.group ? dynamic_cast<TWinControl*>(window.get())
                                                : dynamic_cast<TWinControl*>(FindNamed(window.get(), c.group));
    ASSERT_NE(group, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < group->ControlCount(); ++i)
      if (auto* child = dynamic_cast<TWinControl*>(group->Controls(i)))
        order.resize(std::max<size_t>(order.size(), static_cast<size_t>(child->TabOrder()) + 1)),
            order[static_cast<size_t>(child->TabOrder())] = N(child->Name());
    EXPECT_EQ(order, c.order);
  }
}

// Every kind of control the designs give the focus to shows that it has it:
// its picture with the focus differs from its picture without.
TEST_F(DialogFocusTest, EveryControlThatTakesTheFocusShowsIt) {
  struct TMarkCase {
    const char* kind;
    std::function<TWinControl*(TWinControl* parent)> make;
  };
  auto placed = [](TWinControl* c, TWinControl* parent, int w, int h) {
    c->SetParent(parent);
    c->SetBounds(20, 60, w, h);
    return c;
  };
  const TMarkCase cases[] = {
      {"button",
       [&](TWinControl* p) {
         auto* c = new TKXButton(p);
         c->SetCaption(u"OK");
         return placed(c, p, 80, 26);
       }},
      {"check box",
       [&](TWinControl* p) {
         auto* c = new TKXCheckBox(p);
         c->SetCaption(u"Mute");
         return placed(c, p, 100, 20);
       }},
      {"radio button",
       [&](TWinControl* p) {
         auto* c = new TKXRadioButton(p);
         c->SetCaption(u"Color");
         c->SetChecked(true);
         return placed(c, p, 100, 20);
       }},
      {"edit",
       [&](TWinControl* p) {
         auto* c = new TKXEdit(p);
         c->SetText(u"Slideshow 1");
         return placed(c, p, 140, 22);
       }},
      {"drop-down list",
       [&](TWinControl* p) {
         auto* c = new TKXComboBox(p);
         c->SetStyle(csDropDownList);
         placed(c, p, 140, 24);
         c->Items()->Add(u"Slideshow 1");
         c->SetItemIndex(0);
         return c;
       }},
      {"colour box",
       [&](TWinControl* p) {
         auto* c = new TKXColorComboxEx(p);
         placed(c, p, 106, 22);
         c->SetSelected(clRed);
         return c;
       }},
      {"path field",
       [&](TWinControl* p) {
         auto* c = new TKXButtonEdit(p);
         c->SetText(u"/home/photos/beach.jpg");
         return placed(c, p, 180, 22);
       }},
      {"number field",
       [&](TWinControl* p) {
         auto* c = new TKXSpinEdit(p);
         placed(c, p, 60, 22);
         c->SetValue(12);
         return c;
       }},
      {"text",
       [&](TWinControl* p) {
         auto* c = new TKXMemo(p);
         c->SetText(u"Our holiday");
         return placed(c, p, 180, 60);
       }},
      {"pages",
       [&](TWinControl* p) {
         auto* c = new TKXPageControl(p);
         placed(c, p, 240, 120);
         for (const char16_t* caption : {u"General", u"Thumbnail"}) {
           auto* sheet = new TKXTabSheet(p);
           sheet->SetPageControl(c);
           sheet->SetCaption(caption);
         }
         c->SetActivePageIndex(0);
         return c;
       }},
      {"list box",
       [&](TWinControl* p) {
         auto* c = new TKXListBox(p);
         placed(c, p, 140, 80);
         c->Items()->Add(u"Algeria");
         c->Items()->Add(u"Albania");
         c->SetItemIndex(0);
         return c;
       }},
  };
  for (const TMarkCase& c : cases) {
    SCOPED_TRACE(c.kind);
    TForm* form = MakeForm(100, 100, 300, 200, clBtnFace);
    auto* other = new TKXButton(form);
    other->SetParent(form);
    other->SetBounds(20, 10, 80, 26);
    TWinControl* control = c.make(form);
    form->Show();
    Pump();
    other->SetFocus();
    Pump();
    const TRect area(control->Left(), control->Top(), control->Left() + control->Width(),
                     control->Top() + control->Height());
    const std::vector<DWORD> without = controlstest::Pixels(form->Handle(), area);
    // Reached with the keyboard: focus marks that wait for the keyboard's
    // first use show then.
    Headless()->Key(VK_TAB);
    Pump();
    ASSERT_EQ(FindControl(GetFocus()), control) << "Tab brings the focus";
    EXPECT_GT(controlstest::DifferingPixels(without, controlstest::Pixels(form->Handle(), area)), 0u);
  }
}

// The control each window opens with the focus on: where its user types (a
// name, a duration, a caption), chooses, or confirms; never a button that
// would take a confirming Enter for something else (a reset, a folder up).
TEST_F(DialogFocusTest, EachWindowOpensWithTheFocusWhereItsUserTypesOrConfirms) {
  auto file = [this](TFileDialogKind kind) {
    return [this, kind] {
      auto* dialog = CreateSkinned<TKXFileDialogForm>(nullptr);
      TFileDialogRequest request;
      request.Kind = kind;
      request.Folder = folder.WPath();
      request.Filter = u"Videos|*.mp4";
      dialog->Setup(request);
      return static_cast<TCustomForm*>(dialog);
    };
  };
  struct TFirstCase {
    TWindowCase window;
    const char* focused;
  };
  const TFirstCase cases[] = {
      {{"missing files", Made<TLoseDlgForm>()}, "btnOk"},
      {{"replace question", Made<TFileExistsForm>()}, "btnCancel"},
      {{"country list", Made<TFrmStandardCt>()}, "LbCounty"},
      {{"save project", Made<TSaveProjectForm>()}, "edtProjName"},
      {{"options", Made<TOptionsForm>()}, "pcSetting"},
      {{"slideshow properties", Made<TSlideshowPropertyForm>()}, "pcSlideshow"},
      {{"update settings", Made<TfrmUpdateSetting>()}, "rbNeverCheck"},
      {{"file dialog, open", file(TFileDialogKind::Open)}, "edtFileName"},
      {{"file dialog, save", file(TFileDialogKind::Save)}, "edtFileName"},
      {{"colour", Made<TColorDialogForm>()}, "Field"},
      {{"durations", Made<TDurationEditorForm>()}, "edtPhoto"},
      {{"transition", Made<TTranslationEditorForm>()}, "cbRotation"},
      {{"subtitle", Made<TTrackSubtitleEditor>()}, "mmSubtitle"},
      {{"intro and credit", MakeIntroCreditForm}, "pcIntroCredit"},
      {{"import slideshows", Made<TImportSlideshowForm>()}, "lv"},
      // No default button: the first one, which only closes the window.
      {{"update check", Made<TUpdateMainForm>()}, "btnCancel"},
      {{"analog TV", Made<TFormATV>()}, "cbxVideoSource"},
      // No device: its controls are not there; the first button (which
      // resets them) is passed over for OK.
      {{"device properties", Made<TFormDeviceProperty>()}, "btnOK"},
      {{"record settings", Made<TFormRecordSetting>()}, "cbxVideoQuality"},
      {{"sound device", Made<TfrmDeviceSetting>()}, "cbxDevice"},
      {{"disc import", Made<TFormImportDisk>()}, "cbxDevice"},
      {{"edit DVD menu", Made<TEditDVDMenuForm>()}, "pcEditMenu"},
      {{"music editor", Made<TAudioClipEditorForm>()}, "lvAudio"},
      {{"style duration", Made<TStyleDurationFormEditor>()}, "edtStyle"},
      {{"font", Made<TTextFontForm>()}, "edtFont"},
      {{"base dialog", Made<TfrmBase>()}, "btnOk"},
      {{"custom motion",
        [] { return static_cast<TCustomForm*>(TfrmCustomMotionEditor::Create(nullptr, 3, u"")); }},
       "btnOK"},
  };
  for (const TFirstCase& c : cases) {
    SCOPED_TRACE(c.window.window);
    std::unique_ptr<TCustomForm> form(c.window.make());
    form->Show();
    Pump();
    EXPECT_EQ(Focused(), c.focused);
  }
}

// What a user does at once reaches the control: a name typed into the file
// dialog, Enter in Customize Motion (OK, not Reset Begin).
TEST_F(DialogFocusTest, TypedTextAndEnterReachTheFirstFocus) {
  {
    std::unique_ptr<TKXFileDialogForm> dialog(CreateSkinned<TKXFileDialogForm>(nullptr));
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Folder = folder.WPath();
    request.Filter = u"Videos|*.mp4";
    dialog->Setup(request);
    dialog->Show();
    Pump();
    Headless()->Text(u"holiday");
    Pump();
    EXPECT_EQ(N(dialog->edtFileName->Text()), "holiday");
  }
  {
    std::unique_ptr<TfrmCustomMotionEditor> motion(TfrmCustomMotionEditor::Create(nullptr, 3, u""));
    std::string pressed;
    for (TKXButton* b : {motion->btnResetBegin, motion->btnResetAll, motion->btnResetEnd, motion->btnOK})
      b->OnClick = [&pressed, b](TObject*) { pressed += N(b->Name()); };
    motion->Show();
    Pump();
    Headless()->Key(VK_RETURN);
    Pump();
    EXPECT_EQ(pressed, "btnOK");
  }
}
