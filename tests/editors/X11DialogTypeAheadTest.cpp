// The dialogs with a text field (Open project, Add Files, Save Project, the
// caption editor) on a real X display (Xvfb, ctest's
// editors_x11typeahead_xvfb): the key that opens one and the word typed
// after it come through XTEST, held back by the server so that they carry
// the server's times of a user typing, a key every 80 ms, begun from 0 to
// 400 ms after the opening key, also while the program is still busy with
// that key (it goes on only once the server has made every key) and, under
// a window manager, while the manager has yet to put the dialog on the
// screen (it maps it only after the last key). The word
// lands in the field whole, as when typed once the dialog is drawn, and
// nothing of it reaches the window behind. The program's question refuses a
// Return pressed before it was drawn (one whose Yes erases also one pressed
// in its first moment) and takes one pressed after; a box that only tells
// takes one typed ahead. Skipped elsewhere: the test owns the keyboard focus
// of the display it runs on. Each with no window manager and under a
// stand-in for one that frames each window before it is mapped, so that the
// dialog reaches the screen a while after it is shown.
#include <poll.h>

#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/FieldDialogs.h"
#include "model/ProjectFrontTestSupport.h"
#include "platform/display/X11Display.h"
#include "platform/display/X11FramingManager.h"
#include "platform/display/X11PeerClient.h"
#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"
#include "skin/KXSkinEngine.h"

namespace {

using dialogtest::FieldDialogs;
using dialogtest::ModalDialog;
using dialogtest::TFieldDialog;
using projecttest::N;

constexpr const char* kTyped = "quickbrown5";
constexpr unsigned kKeyGapMs = 80;

enum class TManager { None, Framing };
void PrintTo(TManager m, std::ostream* os) { *os << (m == TManager::None ? "no window manager" : "a framing manager"); }

class X11DialogTypeAheadTest : public projecttest::ProjectFrontTest, public ::testing::WithParamInterface<TManager> {
protected:
  void SetUp() override {
    if (!x11test::X11TestsWanted()) GTEST_SKIP() << "on an X display of its own only (xvfb-run, LUMIVO_X11_TESTS=1)";
    ProjectFrontTest::SetUp();
    set = true;
    // The dialogs here are closed by the test once read, not as soon as they show.
    Application->OnModalBegin = nullptr;
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
    RegisterFileDialogWindow();
    // The server's times judge the input: the program runs on the real clock.
    SetMessageClock(nullptr);
    display = x11test::InstallX11Display();
    ASSERT_TRUE(display) << "no X display";
    peer = std::make_unique<x11peer::Peer>();
    ASSERT_TRUE(peer->Ok());
    if (GetParam() == TManager::Framing) {
      wm = std::make_unique<x11peer::FramingManager>(x11peer::FramingManager::TManner::LateReports, POINT{40, 30});
      ASSERT_TRUE(wm->Ok()) << "another window manager runs";
    }

    // The window behind: F2 opens the dialog of `open`.
    behind = MakeForm(100, 80, 700, 500);
    behind->SetKeyPreview(true);
    behind->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
      if (key != VK_F2 || !open) return;
      if (busy) peer->Sync();
      open();
    };
    behind->OnKeyPress = [this](TObject*, WideChar& key) {
      if (key >= u' ') reachedBehind.push_back(key);
    };
    // The release of the Shift that follows the word: the whole word has
    // been read, or what was lost of it will not come.
    Application->OnMessage = [this](TMsg& m, bool&) {
      if (m.message == WM_KEYUP && m.wParam == VK_SHIFT) lastKeyUp = true;
    };
    behind->Show();
    behind->SetFocus();
    const unsigned long xid = display->NativeWindow(behind->Handle());
    ASSERT_TRUE(PumpUntil([&] { return peer->FocusWindow() == xid; }));
  }
  void TearDown() override {
    if (!set) return;
    Application->OnIdle = nullptr;
    Application->OnMessage = nullptr;
    ProjectFrontTest::TearDown();
    wm.reset();
    peer.reset();
  }

  // Serves the program's events and messages until `done` holds; false when
  // it still does not after a bounded number of waits for the display.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 400; ++round) {
      Application->ProcessMessages();
      if (done()) return true;
      pollfd fd{display->WaitFd(), POLLIN, 0};
      poll(&fd, 1, 50);
    }
    return done();
  }

  bool DialogDrawn() const {
    TCustomForm* d = ModalDialog(behind);
    return d && d->Visible() && display->TopLevelExposed(d->Handle());
  }

  bool set = false;
  X11Display* display = nullptr;
  std::unique_ptr<x11peer::Peer> peer;
  std::unique_ptr<x11peer::FramingManager> wm;
  TForm* behind = nullptr;
  std::function<void()> open;
  bool busy = false;
  bool lastKeyUp = false;
  UnicodeString reachedBehind;
};

// The word as the server is to make it: the first key `firstMs` after the
// key before, then a key every kKeyGapMs; a Shift after it marks its end.
std::vector<x11peer::Peer::TimedKey> Typing(unsigned firstMs) {
  std::vector<x11peer::Peer::TimedKey> keys;
  for (const char* p = kTyped; *p; ++p) keys.push_back({static_cast<unsigned long>(*p), p == kTyped ? firstMs : kKeyGapMs});
  keys.push_back({XK_Shift_L, kKeyGapMs});
  return keys;
}

}  // namespace

TEST_P(X11DialogTypeAheadTest, TextTypedRightAfterTheOpeningKeyReachesTheDialogsFieldWhole) {
  enum class TWhen {
    Drawn,    // typed once the dialog is drawn (what every other case must equal)
    Opening,  // typed from the opening key on
    Busy,     // the same, all of it made before the program goes on with the opening key
    Framing,  // typed from when the dialog is shown, the manager mapping it only after the last key
  };
  struct Case {
    TWhen when;
    unsigned startMs;  // from the opening key (shown: from the dialog's being shown) to the first typed key
  };
  const Case cases[] = {{TWhen::Drawn, 0},     {TWhen::Opening, 0},   {TWhen::Opening, 30}, {TWhen::Opening, 190},
                        {TWhen::Opening, 290}, {TWhen::Opening, 400}, {TWhen::Busy, 0},     {TWhen::Busy, 190},
                        {TWhen::Framing, 0},   {TWhen::Framing, 190}, {TWhen::Framing, 400}};
  const char* const whenNames[] = {"typed once drawn", "typed from the opening key", "typed while busy",
                                   "typed while the manager frames it"};
  for (const TFieldDialog& d : FieldDialogs(folder.WPath(), behind)) {
    UnicodeString leisurely;
    for (const Case& c : cases) {
      if (c.when == TWhen::Framing && !wm) continue;
      SCOPED_TRACE(std::string(d.name) + ", " + whenNames[static_cast<int>(c.when)] + ", from " +
                   std::to_string(c.startMs) + " ms on");
      busy = c.when == TWhen::Busy;
      if (wm) wm->HoldMaps(c.when == TWhen::Framing);
      lastKeyUp = false;
      reachedBehind.clear();
      UnicodeString field = u"(not read)";
      bool typing = false;
      bool marked = false;
      open = d.run;
      // Once the dialog is drawn and its loop idle: the leisurely typing;
      // once the word's end is read: the field, and the dialog closed. Typed
      // while the dialog is being framed, the word is all made before the
      // dialog shows: a Shift made once it is drawn ends it too.
      Application->OnIdle = [&](TObject*, bool& done) {
        done = true;
        TCustomForm* dialog = ModalDialog(behind);
        if (!dialog) return;
        if (c.when == TWhen::Drawn && !typing && DialogDrawn()) {
          typing = true;
          peer->TypeTimed(Typing(0));
        } else if (c.when == TWhen::Framing && !typing) {
          typing = true;
          EXPECT_FALSE(DialogDrawn());
          wm->TypeThenMap(Typing(c.startMs));
        } else if (c.when == TWhen::Framing && !marked && DialogDrawn()) {
          marked = true;
          peer->TypeTimed({{XK_Shift_L, 0}});
        } else if (lastKeyUp && field == u"(not read)") {
          field = d.field(dialog);
          PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
        }
      };
      std::vector<x11peer::Peer::TimedKey> keys{{XK_F2, 0}};
      if (c.when == TWhen::Opening || c.when == TWhen::Busy)
        for (const auto& k : Typing(c.startMs)) keys.push_back(k);
      peer->TypeTimed(keys);
      EXPECT_TRUE(PumpUntil([&] { return field != u"(not read)" && !ModalDialog(behind); }));
      Application->OnIdle = nullptr;
      open = nullptr;
      if (c.when == TWhen::Drawn) {
        leisurely = field;
        EXPECT_NE(N(field).find(kTyped), std::string::npos) << N(field);
      } else {
        EXPECT_EQ(N(field), N(leisurely));
      }
      EXPECT_EQ(N(reachedBehind), "") << "keys went to the window behind";
      PumpUntil([] { return true; });  // what is left of the case goes by
    }
  }
  if (wm) wm->HoldMaps(false);
}

TEST_P(X11DialogTypeAheadTest, AQuestionRefusesAReturnPressedBeforeItWasDrawnOrInItsFirstMomentABoxThatTellsTakesIt) {
  enum class TBox { Erases, Asks, Tells };
  enum class TEnter {
    WhileBusy,     // made before the program goes on with the opening key
    WhileFraming,  // made once the box is shown, the manager mapping it only after
    OnceDrawn,
  };
  struct Case {
    const char* name;
    TBox box;
    TEnter enter;
    unsigned afterMs;  // after the opening key (while busy), the box's being shown or drawn
    int expected;
  };
  const Case cases[] = {
      {"question, Return while busy", TBox::Asks, TEnter::WhileBusy, 0, mrNo},
      {"erasing question, Return while busy", TBox::Erases, TEnter::WhileBusy, 190, mrNo},
      {"question, Return once drawn", TBox::Asks, TEnter::OnceDrawn, 0, mrYes},
      {"erasing question, Return a moment after it is drawn", TBox::Erases, TEnter::OnceDrawn, 400, mrYes},
      // Nobody answers it once drawn: only the Return typed ahead closes it.
      {"box that tells, Return while busy", TBox::Tells, TEnter::WhileBusy, 190, mrOk},
      // Under a window manager that has yet to put the box on the screen.
      {"question, Return while framed", TBox::Asks, TEnter::WhileFraming, 190, mrNo},
      {"erasing question, Return while framed", TBox::Erases, TEnter::WhileFraming, 0, mrNo},
      {"box that tells, Return while framed", TBox::Tells, TEnter::WhileFraming, 190, mrOk},
  };
  for (const Case& c : cases) {
    if (c.enter == TEnter::WhileFraming && !wm) continue;
    SCOPED_TRACE(c.name);
    busy = c.enter == TEnter::WhileBusy;
    if (wm) wm->HoldMaps(c.enter == TEnter::WhileFraming);
    int answer = 0;
    bool framingTyped = false;
    bool answering = false;
    open = [&] {
      const int kind = static_cast<int>(c.box == TBox::Tells ? TMsgBoxKind::Information : TMsgBoxKind::Question);
      answer = ShowSkinMsgBoxOn(behind, u"Erase the disc?", kind,
                                c.box == TBox::Erases ? TMsgBoxAnswer::Destroys : TMsgBoxAnswer::Harmless);
    };
    // Once the box is on the screen and its loop idle: the user's Return
    // (once drawn), or the answer No chosen with Tab and Return a moment
    // after the refused Return.
    Application->OnIdle = [&](TObject*, bool& done) {
      done = true;
      if (c.enter == TEnter::WhileFraming && !framingTyped && ModalDialog(behind)) {
        framingTyped = true;
        EXPECT_FALSE(DialogDrawn());
        wm->TypeThenMap({{XK_Return, c.afterMs}});
        return;
      }
      if (answering || c.box == TBox::Tells || !DialogDrawn()) return;
      answering = true;
      if (c.enter == TEnter::OnceDrawn)
        peer->TypeTimed({{XK_Return, c.afterMs}});
      else
        peer->TypeTimed({{XK_Tab, kDestructiveQuietMs + 100}, {XK_Return, 0}});
    };
    std::vector<x11peer::Peer::TimedKey> keys{{XK_F2, 0}};
    if (c.enter == TEnter::WhileBusy) keys.push_back({XK_Return, c.afterMs});
    peer->TypeTimed(keys);
    EXPECT_TRUE(PumpUntil([&] { return answer != 0; }));
    Application->OnIdle = nullptr;
    open = nullptr;
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(ModalDialog(behind), nullptr) << "a second box";
    PumpUntil([] { return true; });
  }
  if (wm) wm->HoldMaps(false);
}

INSTANTIATE_TEST_SUITE_P(Managers, X11DialogTypeAheadTest, ::testing::Values(TManager::None, TManager::Framing),
                         [](const ::testing::TestParamInfo<TManager>& info) {
                           return info.param == TManager::None ? "NoManager" : "FramingManager";
                         });
