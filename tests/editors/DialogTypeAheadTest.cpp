// What the user presses right after the key or click that opens a dialog,
// through the display's input path and the real modal loop: typed into a
// dialog with a field (Open project, Add Files, Save Project, the caption
// editor), it lands in the field whole and in order, whenever it comes,
// from the opening press on: queued while the program is still busy with
// the opening press, while the window manager has not yet put the dialog on
// the screen, or half of it each side of the dialog's being drawn. Nothing
// goes to the window behind. A question refuses a press made before it was
// drawn, and one whose Yes erases also one made in its first moment; an
// ordinary question takes a press made once it is drawn, and a box that only
// tells takes one typed ahead. The dialogs are opened from a key's handler
// and from a click's, as the program opens them. Times come from the fake
// message clock, which stamps the injected input as a display stamps its
// events.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/FieldDialogs.h"
#include "model/ProjectFrontTestSupport.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/vcl/MessageBox.h"
#include "skin/KXSkinEngine.h"

namespace {

using dialogtest::FieldDialogs;
using dialogtest::ModalDialog;
using dialogtest::TFieldDialog;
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

// The opening press: a key's handler (Ctrl+O, or Delete, which erases a
// slide in the program) or a click's.
enum class TOpener { CtrlO, Delete, Click };

const char* OpenerName(TOpener how) {
  switch (how) {
    case TOpener::CtrlO: return ", opened by Ctrl+O, ";
    case TOpener::Delete: return ", opened by Delete, ";
    default: return ", opened by a click, ";
  }
}

class DialogTypeAheadTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    // The boxes here are answered by the keys under test, not closed as
    // soon as they show.
    Application->OnModalBegin = nullptr;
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
      if (((key == 'O' && shift.Contains(ssCtrl)) || (key == VK_DELETE && shift.Empty())) && open) open();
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
  TCustomForm* Dialog() const { return ModalDialog(behind); }
  bool DialogDrawn() const {
    TCustomForm* d = Dialog();
    return d && d->Visible() && Headless()->TopLevelExposed(d->Handle());
  }

  // The opening press, over the window behind or on its button.
  void PressOpener(TOpener how) {
    if (how == TOpener::CtrlO) {
      Headless()->KeyDown(VK_CONTROL);
      Headless()->Key('O');
      Headless()->KeyUp(VK_CONTROL);
    } else if (how == TOpener::Delete) {
      Headless()->Key(VK_DELETE);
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
      // The next step at the loop's next idle moment: what a step does need
      // not wake the loop (input held for a dialog not yet drawn does not).
      done = idleSteps.empty();
    };
  }

  TForm* behind = nullptr;
  TKXButton* opener = nullptr;
  std::function<void()> open;
  std::vector<std::function<void()>> idleSteps;
  UnicodeString reachedBehind;
};

}  // namespace

TEST_F(DialogTypeAheadTest, TextTypedRightAfterTheOpeningPressReachesTheDialogsFieldWhole) {
  const std::vector<TFieldDialog> dialogs = FieldDialogs(folder.WPath(), behind);
  const TWhen whens[] = {TWhen::Drawn, TWhen::Busy, TWhen::Framing, TWhen::EachSide};
  // From the opening press to the first typed key.
  const DWORD starts[] = {0, 30, 190, 290, 400};
  const UnicodeString typed = kTyped;
  for (const TFieldDialog& d : dialogs)
    for (TOpener how : {TOpener::CtrlO, TOpener::Click}) {
      UnicodeString leisurely;  // the field typed into once the dialog is drawn
      for (TWhen when : whens)
        for (DWORD start : starts) {
          if (when == TWhen::Drawn && start != starts[0]) continue;
          SCOPED_TRACE(std::string(d.name) + OpenerName(how) +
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

// A question and a box that only tells, opened by a key or a click; an Enter
// comes at some moment after the opening press, and once the box is drawn
// the user answers No with Tab and Enter a moment later if the box is still
// there. The answer, and whether the user had to give it, tell whether the
// early Enter counted.
TEST_F(DialogTypeAheadTest, OnlyAQuestionRefusesAPressMadeBeforeItWasDrawnAndAnErasingOneItsFirstMoment) {
  enum class TBox { Erases, Asks, Tells };
  enum class TEnter { Busy, Framing, Drawn };
  struct Case {
    TBox box;
    TEnter enter;
    DWORD afterMs;  // after the opening press (Busy, Framing) or after the box was drawn
    bool counts;    // the early Enter answers the box
  };
  const Case cases[] = {
      // Before it was drawn: no question takes it, however long ago it was.
      {TBox::Erases, TEnter::Busy, 0, false},
      {TBox::Erases, TEnter::Busy, 400, false},
      {TBox::Erases, TEnter::Framing, 400, false},
      {TBox::Asks, TEnter::Busy, 30, false},
      {TBox::Asks, TEnter::Framing, 400, false},
      // Drawn: an ordinary question takes it at once, an erasing one only
      // after its first moment.
      {TBox::Asks, TEnter::Drawn, 0, true},
      {TBox::Erases, TEnter::Drawn, 0, false},
      {TBox::Erases, TEnter::Drawn, kDestructiveQuietMs - 1, false},
      {TBox::Erases, TEnter::Drawn, kDestructiveQuietMs, true},
      // A box that only tells takes what was typed ahead: its OK closes it.
      {TBox::Tells, TEnter::Busy, 30, true},
      {TBox::Tells, TEnter::Framing, 190, true},
      {TBox::Tells, TEnter::Drawn, 0, true},
  };
  for (TOpener how : {TOpener::CtrlO, TOpener::Delete, TOpener::Click})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.box == TBox::Erases ? "erasing question"
                               : c.box == TBox::Asks ? "question"
                                                     : "telling box") +
                   OpenerName(how) +
                   (c.enter == TEnter::Busy      ? "Enter queued "
                    : c.enter == TEnter::Framing ? "Enter while framed "
                                                 : "Enter drawn + ") +
                   std::to_string(c.afterMs) + " ms");
      std::vector<int> answers;
      open = [&] {
        const int kind = static_cast<int>(c.box == TBox::Tells ? TMsgBoxKind::Information : TMsgBoxKind::Question);
        answers.push_back(ShowSkinMsgBoxOn(behind, u"Erase the disc?", kind,
                                           c.box == TBox::Erases ? TMsgBoxAnswer::Destroys : TMsgBoxAnswer::Harmless));
      };
      Headless()->SetExposesLate(c.enter == TEnter::Framing);
      bool userAnswered = false;
      std::vector<std::function<void()>> steps;
      if (c.enter == TEnter::Framing)
        steps = {[&] {
                   ASSERT_FALSE(DialogDrawn());
                   clock.Advance(c.afterMs);
                   Headless()->Key(VK_RETURN);
                 },
                 [&] { Headless()->ManagerExpose(Dialog()->Handle()); }};
      if (c.enter == TEnter::Drawn)
        steps = {[&] {
          ASSERT_TRUE(DialogDrawn());
          clock.Advance(c.afterMs);
          Headless()->Key(VK_RETURN);
        }};
      // The user's own answer, when the box is still there.
      steps.push_back([&] {
        ASSERT_TRUE(DialogDrawn());
        userAnswered = true;
        clock.Advance(kDestructiveQuietMs);
        Headless()->Key(VK_TAB);
        Headless()->Key(VK_RETURN);
      });
      AtIdleInTheDialog(std::move(steps));
      PressOpener(how);
      if (c.enter == TEnter::Busy) {
        clock.Advance(c.afterMs);
        Headless()->Key(VK_RETURN);
      }
      Pump();
      Application->OnIdle = nullptr;
      open = nullptr;
      // A refused Enter goes nowhere: it answers no box, and it does not
      // reach the window behind to open another.
      EXPECT_EQ(answers, std::vector<int>{c.box == TBox::Tells ? IDOK : c.counts ? IDYES : IDNO});
      EXPECT_EQ(userAnswered, !c.counts);
      EXPECT_EQ(Dialog(), nullptr);
      Pump();
      clock.Advance(1000);
    }
}
