// Enter and Esc in every dialog that has a default or a cancel button, or a
// key handler of its own: each dialog is made from its design, shown modally
// with the focus where it puts it, and the key comes through the display as a
// keyboard's would. What the key pressed, and the result the dialog closed
// with, are held against the dialog's design. The buttons' own handlers are
// replaced by a recorder (the press still sets the button's result), so no
// dialog acts on a project or a file here.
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
#include "controls/dialogs/ColorDialogForm.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/AudioClipEditor.h"
#include "editors/CustomMotionEditor.h"
#include "editors/DurationEditor.h"
#include "editors/StyleDurationEditor.h"
#include "editors/SubtitleEditor.h"
#include "editors/TextFontEditor.h"
#include "editors/TranslationEditor.h"
#include "menudesign/EditDVDMenuForm.h"
#include "model/ProgressMsgForm.h"
#include "model/ProjectFrontTestSupport.h"
#include "output/AnalogTVForm.h"
#include "output/DeviceImportForm.h"
#include "output/DevicePropertyForm.h"
#include "output/DeviceSettingForm.h"
#include "output/ImportDiskForm.h"
#include "output/RecordSettingForm.h"
#include "platform/display/HeadlessDisplay.h"
#include "skin/KXSkinEngine.h"

// In a file of its own: its header and the slideshow properties' both
// define a TPreviewFit.
TCustomForm* MakeIntroCreditForm();

namespace {

using projecttest::N;

// The dialog went on without closing after the key: no press, no result.
constexpr TModalResult kStillOpen = 1000;

struct TKeyCase {
  const char* dialog;
  std::function<TCustomForm*()> make;
  UINT key;
  const char* pressed;  // the button the key pressed; "" none
  TModalResult result;  // what the dialog closed with
  UINT before = 0;      // a key pressed first (Tab: the focus moves on)
  bool modal = true;    // false: a window the caller shows and pumps itself
  std::function<void()> first = nullptr;  // what the user does before everything else
};

template <class T>
std::function<TCustomForm*()> Made() {
  return [] { return static_cast<TCustomForm*>(CreateSkinned<T>(nullptr)); };
}

// A message box of one kind, as ShowSkinMsgBoxOn lays it out.
std::function<TCustomForm*()> Box(TMsgBoxKind kind) {
  return [kind] {
    auto* box = CreateSkinned<TGenerateMsgboxForm>(nullptr);
    box->LayoutForKind(static_cast<int>(kind));
    box->SetText(u"Do it?");
    return static_cast<TCustomForm*>(box);
  };
}

// The file dialog saving a proposed name into a folder.
std::function<TCustomForm*()> SaveDialog(UnicodeString folder) {
  return [folder] {
    auto* dialog = CreateSkinned<TKXFileDialogForm>(nullptr);
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Folder = folder;
    request.FileName = u"movie.mp4";
    request.Filter = u"Videos|*.mp4";
    dialog->Setup(request);
    return static_cast<TCustomForm*>(dialog);
  };
}

TCustomForm* CustomMotion() { return TfrmCustomMotionEditor::Create(nullptr, 3, u""); }

class DialogKeysTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
  }

  // Every button of the dialog, at any depth, records its press instead of
  // acting.
  void RecordPresses(TComponent* owner, std::string& pressed) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      if (auto* button = dynamic_cast<TKXCustomButton*>(c))
        button->OnClick = [&pressed, button](TObject*) { pressed += (pressed.empty() ? "" : ",") + N(button->Name()); };
      RecordPresses(c, pressed);
    }
  }

  // Shows the dialog modally; once its loop runs, the key comes from the
  // display to whatever has the focus.
  void Run(const TKeyCase& c) {
    std::unique_ptr<TCustomForm> form(c.make());
    std::string pressed, focused;
    RecordPresses(form.get(), pressed);
    // The result the key gave, read before the dialog's own close checks
    // (which may keep it open, as the disc import does without a choice).
    TModalResult result = kStillOpen;
    auto press = [&] {
      if (c.first) {
        c.first();
        Application->ProcessMessages();
      }
      if (c.before) {
        Headless()->Key(c.before);
        Application->ProcessMessages();
      }
      if (TWinControl* active = form->ActiveControl()) focused = N(active->Name());
      Headless()->Key(c.key);
      Application->ProcessMessages();
      if (form->ModalResult() != mrNone) result = form->ModalResult();
    };
    if (c.modal) {
      // A dialog that pumps messages while it is being shown hears of the
      // hook early: the user's key comes once it is up.
      HWND user = nullptr;
      bool shown = false, deferred = false;
      TNotifyEvent onShow = form->OnShow;
      form->OnShow = [&, onShow](TObject* sender) {
        if (onShow) onShow(sender);
        shown = true;
        if (deferred) PostMessage(user, WM_APP + 9, 0, 0);
      };
      user = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_APP + 9) {
          if (!shown) {
            deferred = true;
            return;
          }
          // A dialog takes keys once it is drawn: its first paint comes first.
          Application->ProcessMessages();
          press();
          form->OnCloseQuery = nullptr;
          if (form->ModalResult() == mrNone) form->SetModalResult(kStillOpen);
        }
      });
      Application->OnModalBegin = [&user](TObject*) { PostMessage(user, WM_APP + 9, 0, 0); };
      form->ShowModal();
      Application->OnModalBegin = nullptr;
      DeallocateHWnd(user);
    } else {
      form->Show();
      Application->ProcessMessages();
      press();
    }
    EXPECT_EQ(pressed, c.pressed) << "focus on " << focused;
    EXPECT_EQ(result, c.result) << "focus on " << focused;
  }
};

}  // namespace

TEST_F(DialogKeysTest, EnterAndEscDoWhatEachDialogsDesignSays) {
  const TKeyCase cases[] = {
      // The missing files: both keys close the window with OK, whichever
      // control has the focus.
      {"missing files", Made<TLoseDlgForm>(), VK_RETURN, "btnOk", mrOk},
      {"missing files", Made<TLoseDlgForm>(), VK_ESCAPE, "btnOk", mrOk},
      {"missing files, Tab into the list", Made<TLoseDlgForm>(), VK_RETURN, "btnOk", mrOk, VK_TAB},
      // The replace question: Cancel is the default; a key never replaces.
      {"replace question", Made<TFileExistsForm>(), VK_RETURN, "btnCancel", mrCancel},
      {"replace question", Made<TFileExistsForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      // Replace chosen with the keyboard first: the focused button takes Enter.
      {"replace question, Tab to Replace", Made<TFileExistsForm>(), VK_RETURN, "btnReplace", mrOk, VK_TAB},
      {"country list", Made<TFrmStandardCt>(), VK_RETURN, "btnOK", kStillOpen},
      {"country list", Made<TFrmStandardCt>(), VK_ESCAPE, "btnOK", kStillOpen},
      {"about box", Made<TAboutForm>(), VK_RETURN, "", mrOk},
      {"about box", Made<TAboutForm>(), VK_ESCAPE, "", mrOk},
      {"base dialog", Made<TfrmBase>(), VK_RETURN, "", mrOk},
      {"base dialog", Made<TfrmBase>(), VK_ESCAPE, "", mrCancel},
      {"information box", Box(TMsgBoxKind::Information), VK_RETURN, "btnOk2", kStillOpen},
      {"information box", Box(TMsgBoxKind::Information), VK_ESCAPE, "", mrCancel},
      {"question box", Box(TMsgBoxKind::Question), VK_RETURN, "btnYes1", kStillOpen},
      {"question box", Box(TMsgBoxKind::Question), VK_ESCAPE, "", mrCancel},
      {"question box with cancel", Box(TMsgBoxKind::QuestionCancel), VK_RETURN, "btnYes2", kStillOpen},
      {"question box with cancel", Box(TMsgBoxKind::QuestionCancel), VK_ESCAPE, "", mrCancel},
      {"save project", Made<TSaveProjectForm>(), VK_RETURN, "btnOK", mrOk},
      {"save project", Made<TSaveProjectForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"options", Made<TOptionsForm>(), VK_RETURN, "btnOK", mrOk},
      {"options", Made<TOptionsForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"slideshow properties", Made<TSlideshowPropertyForm>(), VK_RETURN, "btnOK", mrOk},
      {"slideshow properties", Made<TSlideshowPropertyForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"import slideshows", Made<TImportSlideshowForm>(), VK_RETURN, "btnOK", kStillOpen},
      {"import slideshows", Made<TImportSlideshowForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"update settings", Made<TfrmUpdateSetting>(), VK_RETURN, "btnCancel", mrCancel},
      {"update settings", Made<TfrmUpdateSetting>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"update check", Made<TUpdateMainForm>(), VK_RETURN, "btnCancel", kStillOpen},
      {"update check", Made<TUpdateMainForm>(), VK_ESCAPE, "btnCancel", kStillOpen},
      // The file dialog's own keys: Enter accepts the name, Esc cancels.
      {"file dialog", SaveDialog(folder.WPath()), VK_RETURN, "", mrOk},
      {"file dialog", SaveDialog(folder.WPath()), VK_ESCAPE, "", mrCancel},
      {"colour", Made<TColorDialogForm>(), VK_RETURN, "btnOk", mrOk},
      {"colour", Made<TColorDialogForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"progress", Made<TProgressMsgForm>(), VK_RETURN, "btnCancel", kStillOpen, 0, false},
      {"progress", Made<TProgressMsgForm>(), VK_ESCAPE, "btnCancel", kStillOpen, 0, false},
      {"analog TV", Made<TFormATV>(), VK_RETURN, "btnOK", mrOk},
      {"analog TV", Made<TFormATV>(), VK_ESCAPE, "btnCancel", mrCancel},
      // No device: its controls are not there; the focus is on OK, not on
      // the button that resets them.
      {"device properties", Made<TFormDeviceProperty>(), VK_RETURN, "btnOK", mrOk},
      {"device properties", Made<TFormDeviceProperty>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"record settings", Made<TFormRecordSetting>(), VK_RETURN, "btnOK", mrOk},
      {"record settings", Made<TFormRecordSetting>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"sound device", Made<TfrmDeviceSetting>(), VK_RETURN, "btnOK", mrOk},
      {"sound device", Made<TfrmDeviceSetting>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"disc import", Made<TFormImportDisk>(), VK_RETURN, "btnImport", mrOk},
      {"disc import", Made<TFormImportDisk>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"edit DVD menu", Made<TEditDVDMenuForm>(), VK_RETURN, "btnOK", mrOk},
      {"edit DVD menu", Made<TEditDVDMenuForm>(), VK_ESCAPE, "", mrCancel},
      {"music editor", Made<TAudioClipEditorForm>(), VK_RETURN, "btnOK", mrOk},
      {"music editor", Made<TAudioClipEditorForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"durations", Made<TDurationEditorForm>(), VK_RETURN, "btnOK", mrOk},
      {"durations", Made<TDurationEditorForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"style duration", Made<TStyleDurationFormEditor>(), VK_RETURN, "btnOK", kStillOpen},
      {"style duration", Made<TStyleDurationFormEditor>(), VK_ESCAPE, "btnCancel", kStillOpen},
      {"transition", Made<TTranslationEditorForm>(), VK_RETURN, "btnOK", mrOk},
      {"transition", Made<TTranslationEditorForm>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"font", Made<TTextFontForm>(), VK_RETURN, "btnOK", kStillOpen},
      {"font", Made<TTextFontForm>(), VK_ESCAPE, "btnCancel", kStillOpen},
      // The focus in the caption's text: Enter is a line break there.
      {"subtitle", Made<TTrackSubtitleEditor>(), VK_RETURN, "", kStillOpen},
      {"subtitle", Made<TTrackSubtitleEditor>(), VK_ESCAPE, "btnCancel", mrCancel},
      {"intro and credit", MakeIntroCreditForm, VK_RETURN, "btnOK", kStillOpen},
      {"intro and credit", MakeIntroCreditForm, VK_ESCAPE, "btnCancel", kStillOpen},
      {"custom motion", CustomMotion, VK_RETURN, "btnOK", kStillOpen},
      {"custom motion", CustomMotion, VK_ESCAPE, "btnCancel", mrCancel},
      {"device import", Made<TFormDeviceImport>(), VK_ESCAPE, "btnCancel", mrCancel},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + (c.key == VK_RETURN ? ", Enter" : ", Esc"));
    Run(c);
  }
}

// The user asks the window manager for something with one of its Alt keys
// (Alt+Space for its window menu, Alt+F10 to maximise): the manager holds
// the keyboard while Alt is let go, so the program hears Alt go down and
// never come up. The keys that follow are plain Enter and Esc.
TEST_F(DialogKeysTest, EnterAndEscAfterTheWindowManagerTookAnAltKey) {
  auto managerAltKey = [] {
    Headless()->KeyDown(VK_LMENU);
    Application->ProcessMessages();
    Headless()->ManagerShortcut();
  };
  const TKeyCase cases[] = {
      {"options", Made<TOptionsForm>(), VK_ESCAPE, "btnCancel", mrCancel, 0, true, managerAltKey},
      {"options", Made<TOptionsForm>(), VK_RETURN, "btnOK", mrOk, 0, true, managerAltKey},
      {"options, Tab to the folder", Made<TOptionsForm>(), VK_ESCAPE, "btnCancel", mrCancel, VK_TAB, true,
       managerAltKey},
      {"save project", Made<TSaveProjectForm>(), VK_ESCAPE, "btnCancel", mrCancel, 0, true, managerAltKey},
      {"base dialog", Made<TfrmBase>(), VK_ESCAPE, "", mrCancel, 0, true, managerAltKey},
      {"question box", Box(TMsgBoxKind::Question), VK_ESCAPE, "", mrCancel, 0, true, managerAltKey},
      {"file dialog", SaveDialog(folder.WPath()), VK_ESCAPE, "", mrCancel, 0, true, managerAltKey},
      {"file dialog", SaveDialog(folder.WPath()), VK_RETURN, "", mrOk, 0, true, managerAltKey},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + (c.key == VK_RETURN ? ", Enter" : ", Esc"));
    Run(c);
  }
}
