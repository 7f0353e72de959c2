// The dialogs with a text field (Open project, Add Files, Save Project, the
// caption editor) on a real X display (Xvfb, ctest's
// editors_x11typeahead_xvfb): the key that opens one and the word typed
// after it come through XTEST, held back by the server so that they carry
// the server's times of a user typing, a key every 80 ms, begun from 0 to
// 400 ms after the opening key, also while the program is still busy with
// that key (it goes on only once the server has made every key). The word
// lands in the field whole, as when typed once the dialog is drawn, and
// nothing of it reaches the window behind. The program's question refuses a
// Return pressed before it was drawn (one whose Yes erases also one pressed
// in its first moment) and takes one pressed after; a box that only tells
// takes one typed ahead. Skipped elsewhere: the test owns the keyboard focus
// of the display it runs on.
#include <poll.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/dialogs/KXFileDialog.h"
#include "core/StartupPaths.h"
#include "editors/FieldDialogs.h"
#include "model/ProjectFrontTestSupport.h"
#include "platform/display/X11Display.h"
#include "platform/display/X11PeerClient.h"
#include "platform/user/Windows.h"
#include "skin/KXSkinEngine.h"

namespace {

using dialogtest::FieldDialogs;
using dialogtest::ModalDialog;
using dialogtest::TFieldDialog;
using projecttest::N;

constexpr const char* kTyped = "quickbrown5";
constexpr unsigned kKeyGapMs = 80;

class X11DialogTypeAheadTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    const char* wanted = std::getenv("LUMIVO_X11_TESTS");
    if (!wanted || !*wanted) GTEST_SKIP() << "on an X display of its own only (xvfb-run, LUMIVO_X11_TESTS=1)";
    ProjectFrontTest::SetUp();
    set = true;
    // The dialogs here are closed by the test once read, not as soon as they show.
    Application->OnModalBegin = nullptr;
    LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
    RegisterFileDialogWindow();
    // The server's times judge the input: the program runs on the real clock.
    SetMessageClock(nullptr);
    std::unique_ptr<X11Display> d = X11Display::Open(nullptr);
    ASSERT_TRUE(d) << "no X display";
    display = d.get();
    SetDisplay(std::move(d));
    peer = std::make_unique<x11peer::Peer>();
    ASSERT_TRUE(peer->Ok());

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
    // The last key's release: the whole word has been read.
    Application->OnMessage = [this](TMsg& m, bool&) {
      if (m.message == WM_KEYUP && m.wParam == '5') lastKeyUp = true;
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
    peer.reset();
    ProjectFrontTest::TearDown();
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
  TForm* behind = nullptr;
  std::function<void()> open;
  bool busy = false;
  bool lastKeyUp = false;
  UnicodeString reachedBehind;
};

// The word as the server is to make it: the first key `firstMs` after the
// key before, then a key every kKeyGapMs.
std::vector<x11peer::Peer::TimedKey> Typing(unsigned firstMs) {
  std::vector<x11peer::Peer::TimedKey> keys;
  for (const char* p = kTyped; *p; ++p) keys.push_back({static_cast<unsigned long>(*p), p == kTyped ? firstMs : kKeyGapMs});
  return keys;
}

}  // namespace

TEST_F(X11DialogTypeAheadTest, TextTypedRightAfterTheOpeningKeyReachesTheDialogsFieldWhole) {
  struct Case {
    bool leisurely;    // typed once the dialog is drawn (what every other case must equal)
    unsigned startMs;  // from the opening key to the first typed key
    bool busy;
  };
  const Case cases[] = {{true, 0, false},  {false, 0, false},   {false, 30, false}, {false, 190, false},
                        {false, 290, false}, {false, 400, false}, {false, 0, true},   {false, 190, true}};
  for (const TFieldDialog& d : FieldDialogs(folder.WPath(), behind)) {
    UnicodeString leisurely;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(d.name) +
                   (c.leisurely ? ", typed once drawn"
                                : ", typed from " + std::to_string(c.startMs) + " ms on" +
                                      (c.busy ? ", the program busy" : "")));
      busy = c.busy;
      lastKeyUp = false;
      reachedBehind.clear();
      UnicodeString field = u"(not read)";
      bool typing = false;
      open = d.run;
      // Once the dialog is drawn and its loop idle: the leisurely typing;
      // once the word's last key is read: the field, and the dialog closed.
      Application->OnIdle = [&](TObject*, bool& done) {
        done = true;
        TCustomForm* dialog = ModalDialog(behind);
        if (!dialog) return;
        if (c.leisurely && !typing && DialogDrawn()) {
          typing = true;
          peer->TypeTimed(Typing(0));
        } else if (lastKeyUp && field == u"(not read)") {
          field = d.field(dialog);
          PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
        }
      };
      std::vector<x11peer::Peer::TimedKey> keys{{XK_F2, 0}};
      if (!c.leisurely)
        for (const auto& k : Typing(c.startMs)) keys.push_back(k);
      peer->TypeTimed(keys);
      EXPECT_TRUE(PumpUntil([&] { return field != u"(not read)" && !ModalDialog(behind); }));
      Application->OnIdle = nullptr;
      open = nullptr;
      if (c.leisurely) {
        leisurely = field;
        EXPECT_NE(N(field).find(kTyped), std::string::npos) << N(field);
      } else {
        EXPECT_EQ(N(field), N(leisurely));
      }
      EXPECT_EQ(N(reachedBehind), "") << "keys went to the window behind";
      PumpUntil([] { return true; });  // what is left of the case goes by
    }
  }
}

TEST_F(X11DialogTypeAheadTest, AQuestionRefusesAReturnPressedBeforeItWasDrawnOrInItsFirstMomentABoxThatTellsTakesIt) {
  enum class TBox { Erases, Asks, Tells };
  enum class TEnter { WhileBusy, OnceDrawn };
  struct Case {
    const char* name;
    TBox box;
    TEnter enter;
    unsigned afterMs;  // after the opening key (while busy) or after the box is drawn
    int expected;
  };
  const Case cases[] = {
      {"question, Return while busy", TBox::Asks, TEnter::WhileBusy, 0, mrNo},
      {"erasing question, Return while busy", TBox::Erases, TEnter::WhileBusy, 190, mrNo},
      {"question, Return once drawn", TBox::Asks, TEnter::OnceDrawn, 0, mrYes},
      {"erasing question, Return a moment after it is drawn", TBox::Erases, TEnter::OnceDrawn, 400, mrYes},
      // Nobody answers it once drawn: only the Return typed ahead closes it.
      {"box that tells, Return while busy", TBox::Tells, TEnter::WhileBusy, 190, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    busy = c.enter == TEnter::WhileBusy;
    int answer = 0;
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
}
