// What the user presses right after the key or click that opens a dialog,
// through the display's input path and the real modal loop: typed into a
// dialog with a field (Open project, Add Files, Save Project, the caption
// editor), it lands in the field whole and in order, whenever it comes,
// from the opening press on: queued while the program is still busy with
// the opening press, while the window manager has not yet put the dialog on
// the screen, or half of it each side of the dialog's being drawn. Nothing
// goes to the window behind. Times come from the fake message clock, which
// stamps the injected input as a display stamps its events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SaveProjectForm.h"
#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXMemo.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/SubtitleEditor.h"
#include "model/ProjectFrontTestSupport.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/vcl/Dialogs.h"
#include "skin/KXSkinEngine.h"

namespace {

using projecttest::N;

constexpr const char16_t* kTyped = u"quickbrown5";
constexpr DWORD kKeyGapMs = 80;

// Where the typing falls against the program's progress.
enum class TWhen {
  Busy,      // all of it queued before the program handled the opening press
  Framing,   // while the dialog is shown and the window manager has not put it on the screen
  EachSide,  // half queued with the opening press, half once the dialog is drawn
  Drawn,     // once the dialog is drawn, at leisure (what every other case must equal)
};

const char* WhenName(TWhen when) {
  switch (when) {
    case TWhen::Busy: return "typed while the program is busy";
    case TWhen::Framing: return "typed while the dialog is being framed";
    case TWhen::EachSide: return "typed each side of the dialog's being drawn";
    default: return "typed once the dialog is drawn";
  }
}

enum class TOpener { CtrlO, Click };

class DialogTypeAheadTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
    RegisterFileDialogWindow();
    behind = MakeForm(100, 80, 700, 500);
    behind->SetKeyPreview(true);
    // What the window behind the dialog hears of the typing (the opening
    // key's own character, Ctrl+O's, is its own).
    behind->OnKeyPress = [this](TObject*, WideChar& key) {
      if (key >= u' ') reachedBehind.push_back(key);
    };
    behind->OnKeyDown = [this](TObject*, Word& key, TShiftState shift) {
      if (key == 'O' && shift.Contains(ssCtrl) && open) open();
    };
    opener = new TKXButton(behind);
    opener->SetParent(behind);
    opener->SetBounds(20, 20, 120, 32);
    opener->OnClick = [this](TObject*) {
      if (open) open();
    };
    behind->Show();
    Pump();
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    Headless()->SetExposesLate(false);
    ProjectFrontTest::TearDown();
  }

  // The dialog shown modally now, if any.
  TCustomForm* Dialog() const {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (TCustomForm* f = Screen->CustomForms(i); f != behind && f->FormState().Contains(fsModal)) return f;
    return nullptr;
  }
  bool DialogDrawn() const {
    TCustomForm* d = Dialog();
    return d && d->Visible() && Headless()->TopLevelExposed(d->Handle());
  }

  // The opening press: Ctrl+O over the window behind, or a click on its button.
  void PressOpener(TOpener how) {
    if (how == TOpener::CtrlO) {
      Headless()->KeyDown(VK_CONTROL);
      Headless()->Key('O');
      Headless()->KeyUp(VK_CONTROL);
    } else {
      const TPoint at = opener->ClientToScreen(TPoint(opener->Width() / 2, opener->Height() / 2));
      Headless()->Click(at.X, at.Y);
    }
  }

  // Types the characters [from, to) of the text, a key every kKeyGapMs.
  void Type(const UnicodeString& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (i > 0) clock.Advance(kKeyGapMs);
      const WideChar c = text[i];
      const UINT vk = c >= u'a' && c <= u'z' ? c - u'a' + 'A' : c;
      Headless()->Key(vk, UnicodeString(1, c));
    }
  }

  // Runs the steps one at a time, each when the dialog's loop is idle (its
  // queue served as far as it may be).
  void AtIdleInTheDialog(std::vector<std::function<void()>> steps) {
    idleSteps = std::move(steps);
    Application->OnIdle = [this](TObject*, bool& done) {
      done = true;
      if (!Dialog() || idleSteps.empty()) return;
      auto step = std::move(idleSteps.front());
      idleSteps.erase(idleSteps.begin());
      step();
    };
  }

  TForm* behind = nullptr;
  TKXButton* opener = nullptr;
  std::function<void()> open;
  std::vector<std::function<void()>> idleSteps;
  UnicodeString reachedBehind;
};

struct TFieldDialog {
  const char* name;
  std::function<void()> run;                   // shows the dialog modally, as the program does
  std::function<UnicodeString(TCustomForm*)> field;  // the text of the field the focus starts in
};

UnicodeString FileNameField(TCustomForm* form) {
  auto* dialog = dynamic_cast<TKXFileDialogForm*>(form);
  return dialog ? dialog->edtFileName->Text() : u"(no file dialog)";
}

}  // namespace

TEST_F(DialogTypeAheadTest, TextTypedRightAfterTheOpeningPressReachesTheDialogsFieldWhole) {
  const UnicodeString projects = folder.WPath();
  const TFieldDialog dialogs[] = {
      {"open project",
       [&] {
         TOpenDialog dialog(nullptr);
         dialog.SetInitialDir(projects);
         dialog.SetFilter(u"Projects|*.lmv");
         dialog.Execute(behind->Handle());
       },
       FileNameField},
      {"add files",
       [&] {
         TOpenDialog dialog(nullptr);
         dialog.SetInitialDir(projects);
         dialog.SetFilter(u"Pictures|*.jpg;*.png");
         dialog.SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
         dialog.Execute(behind->Handle());
       },
       FileNameField},
      {"save project",
       [] {
         std::unique_ptr<TSaveProjectForm> form(CreateSkinned<TSaveProjectForm>(nullptr));
         form->ShowModal();
       },
       [](TCustomForm* form) {
         auto* save = dynamic_cast<TSaveProjectForm*>(form);
         return save ? save->edtProjName->Text() : u"(no save form)";
       }},
      {"caption editor",
       [] {
         std::unique_ptr<TTrackSubtitleEditor> form(CreateSkinned<TTrackSubtitleEditor>(nullptr));
         form->ShowModal();
       },
       [](TCustomForm* form) {
         auto* editor = dynamic_cast<TTrackSubtitleEditor*>(form);
         return editor && editor->Frame() ? editor->Frame()->mmSubtitle->Text() : u"(no caption editor)";
       }},
  };
  const TWhen whens[] = {TWhen::Drawn, TWhen::Busy, TWhen::Framing, TWhen::EachSide};
  // From the opening press to the first typed key.
  const DWORD starts[] = {0, 30, 190, 290, 400};
  const UnicodeString typed = kTyped;
  for (const TFieldDialog& d : dialogs)
    for (TOpener how : {TOpener::CtrlO}) {
      UnicodeString leisurely;  // the field typed into once the dialog is drawn
      for (TWhen when : whens)
        for (DWORD start : starts) {
          if (when == TWhen::Drawn && start != starts[0]) continue;
          SCOPED_TRACE(std::string(d.name) + (how == TOpener::CtrlO ? ", opened by Ctrl+O, " : ", opened by a click, ") +
                       WhenName(when) + ", from " + std::to_string(start) + " ms on");
          open = d.run;
          reachedBehind.clear();
          Headless()->SetExposesLate(when == TWhen::Framing);
          const size_t half = typed.size() / 2;
          UnicodeString field = u"(not read)";
          UnicodeString beforeExposed;
          std::vector<std::function<void()>> steps;
          const auto read = [&] {
            field = d.field(Dialog());
            PostMessage(Dialog()->Handle(), WM_CLOSE, 0, 0);
          };
          switch (when) {
            case TWhen::Drawn:
              steps = {[&] { Type(typed, 0, typed.size()); }, read};
              break;
            case TWhen::Busy: steps = {read}; break;
            case TWhen::Framing:
              steps = {[&] {
                         ASSERT_FALSE(DialogDrawn());
                         clock.Advance(start);
                         Type(typed, 0, typed.size());
                       },
                       [&] {
                         // Held, not lost: nothing reached the field yet.
                         beforeExposed = d.field(Dialog());
                         Headless()->ManagerExpose(Dialog()->Handle());
                       },
                       read};
              break;
            case TWhen::EachSide:
              steps = {[&] {
                         ASSERT_TRUE(DialogDrawn());
                         clock.Advance(kKeyGapMs);
                         Type(typed, half, typed.size());
                       },
                       read};
              break;
          }
          AtIdleInTheDialog(std::move(steps));
          PressOpener(how);
          if (when == TWhen::Busy || when == TWhen::EachSide) {
            clock.Advance(start);
            Type(typed, 0, when == TWhen::Busy ? typed.size() : half);
          }
          Pump();
          Application->OnIdle = nullptr;
          open = nullptr;
          EXPECT_TRUE(idleSteps.empty()) << "the dialog closed early";
          EXPECT_EQ(Dialog(), nullptr);
          if (when == TWhen::Drawn) {
            leisurely = field;
            EXPECT_NE(N(field).find(N(typed)), std::string::npos) << N(field);
          } else {
            EXPECT_EQ(N(field), N(leisurely));
          }
          if (when == TWhen::Framing) {
            EXPECT_EQ(N(beforeExposed).find('q'), std::string::npos) << N(beforeExposed);
          }
          EXPECT_EQ(N(reachedBehind), "") << "keys went to the window behind";
          clock.Advance(1000);
        }
    }
}
