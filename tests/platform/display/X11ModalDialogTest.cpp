// Modal dialogs opened by the mouse on X11 under a window manager, a
// stand-in that frames every window: one that places it elsewhere than the
// program asked and follows each report with a late report of where the
// window was made, and one that takes it into a frame at the screen's corner
// and moves the frame where the window was once the program has read the
// map, reporting nothing. A dialog is opened from a click's handler, from a
// press's handler (its release comes once the dialog shows) and from a pop-up
// menu's item; shown, hidden and shown again, a click where the dialog shows
// must reach its button each time.
//
// Keys typed right after the key that opens a dialog, with the server's
// times of a user typing (through XTEST), also while the program is still
// busy with the opening key: a dialog with a field gets them all, in order;
// a question refuses what was pressed before it was drawn, and one whose Yes
// erases what was pressed in its first moment, and takes what comes after;
// a box that only tells takes what was typed ahead.
//
// The keyboard taken by another program while a focus request of the
// program's is on its way stays with that program.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/display/X11FramingManager.h"
#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/StdCtrls.h"

namespace {

using x11peer::FramingManager;
using x11test::X11Session;

// A button without a window of its own, as the program's skinned buttons.
class TPad : public TGraphicControl {
public:
  explicit TPad(TComponent* owner) : TGraphicControl(owner) {}

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clGray);
    Canvas()->FillRect(ClientRect());
  }
};

enum class TOpener { ClickHandler, PressHandler, MenuItem };

struct TOpenerCase {
  const char* name;
  FramingManager::TManner manner;
  TOpener opener;
};

void PrintTo(const TOpenerCase& c, std::ostream* os) { *os << c.name; }

class X11ModalDialog : public X11Session, public ::testing::WithParamInterface<TOpenerCase> {};

// The centre of a control, from the top left of its top-level window.
POINT CentreInWindow(TControl* control, HWND topLevel) {
  TPoint centre = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
  RECT window{};
  GetWindowRect(topLevel, &window);
  return POINT{centre.X - window.left, centre.Y - window.top};
}

POINT At(const RECT& onScreen, POINT inWindow) {
  return POINT{onScreen.left + inWindow.x, onScreen.top + inWindow.y};
}

TEST_P(X11ModalDialog, AClickWhereTheDialogShowsReachesItsButtonEveryTime) {
  const TOpener opener = GetParam().opener;
  FramingManager wm(GetParam().manner, POINT{40, 30});
  ASSERT_TRUE(wm.Ok()) << "another window manager runs";

  auto main = std::make_unique<TForm>(nullptr);
  main->SetBounds(120, 100, 420, 300);
  auto* button = new TPad(main.get());
  button->SetParent(main.get());
  button->SetBounds(20, 20, 120, 40);
  auto* dialog = new TForm(main.get());
  dialog->SetPosition(poScreenCenter);
  dialog->SetBounds(0, 0, 300, 200);
  auto* ok = new TPad(dialog);
  ok->SetParent(dialog);
  ok->SetBounds(100, 110, 100, 40);
  ok->OnClick = [&](TObject*) { dialog->SetModalResult(mrOk); };
  auto* menu = new TPopupMenu(main.get());
  auto* item = new TMenuItem(menu);
  item->SetCaption(u"Open");
  menu->Items()->Add(item);

  std::vector<TModalResult> results;
  auto openDialog = [&] { results.push_back(dialog->ShowModal()); };
  switch (opener) {
    case TOpener::ClickHandler: button->OnClick = [&](TObject*) { openDialog(); }; break;
    case TOpener::PressHandler:
      button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { openDialog(); };
      break;
    case TOpener::MenuItem:
      item->OnClick = [&](TObject*) { openDialog(); };
      button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        TPoint below = button->ClientToScreen(TPoint(0, button->Height()));
        menu->Popup(below.X, below.Y);
      };
      break;
  }

  main->Show();
  const POINT buttonAt = CentreInWindow(button, main->Handle());
  dialog->HandleNeeded();
  const POINT okAt = CentreInWindow(ok, dialog->Handle());
  RECT mainOnScreen{};
  ASSERT_TRUE(PumpUntil([&] { return wm.Framed(1, &mainOnScreen); }));

  // The dialog's loop went idle: all of it is painted.
  std::mutex idleMutex;
  std::condition_variable idled;
  int idles = 0;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = true;
    if (!dialog->FormState().Contains(fsModal)) return;
    {
      std::lock_guard lock(idleMutex);
      ++idles;
    }
    idled.notify_all();
  };
  const HWND wake = main->Handle();
  // The user: opens the dialog, clicks its button, twice.
  constexpr int kRounds = 2;
  std::atomic<bool> closedByManager{false};
  enum TLost { Nothing, Menu, Dialog };
  std::atomic<TLost> lost{Nothing};
  std::thread user([&] {
    for (int round = 0; round < kRounds; ++round) {
      const POINT on = At(mainOnScreen, buttonAt);
      if (opener == TOpener::ClickHandler) {
        wm.Click(on);
      } else {
        wm.Press(on);
      }
      if (opener == TOpener::MenuItem) {
        RECT shown{};
        if (!wm.WaitPopups(round + 1, &shown)) {
          lost = Menu;
          return;
        }
        wm.Release(on);
        wm.Click(POINT{shown.left + 20, shown.top + 10});
      }
      RECT dialogOnScreen{};
      unsigned long window = 0;
      if (!wm.WaitFramed(2 + round, &dialogOnScreen, &window)) {
        lost = Dialog;
        return;
      }
      if (opener == TOpener::PressHandler) wm.Release(on);
      // The user clicks the button once it is drawn: a dialog takes no
      // click meant for what was there before it.
      if (!wm.WaitShown(At(dialogOnScreen, okAt), 0x808080)) {
        lost = Dialog;
        return;
      }
      // ... and the whole of it has been painted since. A loop already idle
      // does not go idle again by itself: a message posted now wakes it, and
      // it goes idle once it has handled that and every paint before it.
      {
        std::unique_lock lock(idleMutex);
        const int seen = idles;
        PostMessage(wake, WM_NULL, 0, 0);
        if (!idled.wait_for(lock, std::chrono::seconds(10), [&] { return idles != seen; })) {
          lost = Dialog;
          return;
        }
      }
      wm.Click(At(dialogOnScreen, okAt));
      if (!wm.WaitWithdrawn(window)) {
        // The click was lost: the dialog is closed as a window manager
        // would, so that the test ends.
        closedByManager = true;
        wm.AskToClose(window);
        wm.WaitWithdrawn(window);
      }
    }
  });
  const bool done = PumpUntil([&] { return results.size() == kRounds || lost != Nothing; });
  user.join();
  Application->OnIdle = nullptr;
  EXPECT_TRUE(done);
  EXPECT_EQ(lost, Nothing) << "the menu (1) or the dialog (2) did not show";
  EXPECT_FALSE(closedByManager);
  EXPECT_EQ(results, std::vector<TModalResult>(kRounds, mrOk));
  main.reset();
  PumpUntil([] { return true; });
}

constexpr auto kLate = FramingManager::TManner::LateReports;
constexpr auto kSilent = FramingManager::TManner::Silent;

INSTANTIATE_TEST_SUITE_P(Openers, X11ModalDialog,
                         ::testing::Values(TOpenerCase{"LateReportsClickHandler", kLate, TOpener::ClickHandler},
                                           TOpenerCase{"LateReportsPressHandler", kLate, TOpener::PressHandler},
                                           TOpenerCase{"LateReportsMenuItem", kLate, TOpener::MenuItem},
                                           TOpenerCase{"SilentClickHandler", kSilent, TOpener::ClickHandler},
                                           TOpenerCase{"SilentPressHandler", kSilent, TOpener::PressHandler},
                                           TOpenerCase{"SilentMenuItem", kSilent, TOpener::MenuItem}),
                         [](const ::testing::TestParamInfo<TOpenerCase>& info) { return info.param.name; });


class X11TypeAhead : public X11Session {
protected:
  // The main window, with the keyboard focus; F2 opens the dialog of `open`.
  // busy: the program goes on with the opening key only once the server has
  // made every key typed so far (as a program that stalls does).
  void ShowMain() {
    main = std::make_unique<TForm>(nullptr);
    main->SetBounds(60, 60, 400, 280);
    main->SetKeyPreview(true);
    main->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
      if (key != VK_F2 || !open) return;
      if (busy) peer->Sync();
      open();
    };
    main->OnKeyPress = [this](TObject*, WideChar& key) { reachedMain.push_back(key); };
    main->Show();
    main->SetFocus();
    const unsigned long xid = display->NativeWindow(main->Handle());
    ASSERT_TRUE(PumpUntil([&] { return peer->FocusWindow() == xid; }));
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    main.reset();
    X11Session::TearDown();
  }

  std::unique_ptr<TForm> main;
  std::function<void()> open;
  bool busy = false;
  UnicodeString reachedMain;
};

std::vector<x11peer::Peer::TimedKey> Typing(const char* letters, unsigned firstMs, unsigned gapMs) {
  std::vector<x11peer::Peer::TimedKey> keys;
  for (const char* p = letters; *p; ++p)
    keys.push_back({static_cast<unsigned long>(*p), p == letters ? firstMs : gapMs});
  return keys;
}

TEST_F(X11TypeAhead, WhatIsTypedRightAfterTheOpeningKeyReachesTheDialogsFieldWhole) {
  ShowMain();
  struct Case {
    unsigned startMs;  // from the opening key to the first typed key
    bool busy;
  };
  const Case cases[] = {{0, false}, {30, false}, {190, false}, {290, false}, {400, false}, {0, true}, {190, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("typed from " + std::to_string(c.startMs) + " ms on" + (c.busy ? ", the program busy" : ""));
    busy = c.busy;
    reachedMain.clear();
    UnicodeString field = u"(not shown)";
    open = [&] {
      TForm dialog(main.get());
      dialog.SetPosition(poScreenCenter);
      dialog.SetBounds(0, 0, 300, 160);
      auto* edit = new TEdit(&dialog);
      edit->SetParent(&dialog);
      edit->SetBounds(20, 20, 240, 24);
      // The focus starts in the field (named once the form can take it).
      dialog.OnShow = [&](TObject*) { dialog.SetActiveControl(edit); };
      // Closed once the last key's release has come.
      edit->OnKeyUp = [&](TObject*, ::Word& key, TShiftState) {
        if (key == '5') dialog.SetModalResult(mrOk);
      };
      dialog.ShowModal();
      field = edit->Text();
    };
    std::vector<x11peer::Peer::TimedKey> keys{{XK_F2, 0}};
    for (const auto& k : Typing("quickbrown5", c.startMs, 80)) keys.push_back(k);
    peer->TypeTimed(keys);
    EXPECT_TRUE(PumpUntil([&] { return field != u"(not shown)"; }));
    EXPECT_EQ(UTF8Encode(field), "quickbrown5");
    EXPECT_EQ(UTF8Encode(reachedMain), "") << "keys went to the window behind";
    open = nullptr;
    PumpUntil([] { return true; });
  }
}

TEST_F(X11TypeAhead, AQuestionRefusesAReturnPressedBeforeItWasDrawnOrInItsFirstMomentABoxThatTellsTakesIt) {
  ShowMain();
  enum class TEnter { WhileBusy, OnceDrawn };
  constexpr UINT kAsks = MB_YESNO | MB_ICONQUESTION;
  constexpr UINT kTells = MB_OK | MB_ICONINFORMATION;
  struct Case {
    const char* name;
    UINT flags;    // a question (Yes, No) or a box that tells (OK)
    UINT quietMs;  // 300: its Yes erases
    TEnter enter;
    unsigned afterMs;  // after the opening key (while busy) or after the box is drawn
    int expected;
  };
  const Case cases[] = {
      {"question, Return while busy", kAsks, 0, TEnter::WhileBusy, 0, IDNO},
      {"erasing question, Return while busy", kAsks, 300, TEnter::WhileBusy, 190, IDNO},
      {"question, Return once drawn", kAsks, 0, TEnter::OnceDrawn, 0, IDYES},
      {"erasing question, Return a moment after it is drawn", kAsks, 300, TEnter::OnceDrawn, 400, IDYES},
      // Nobody answers it once drawn: only the Return typed ahead closes it.
      {"box that tells, Return while busy", kTells, 0, TEnter::WhileBusy, 190, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    busy = c.enter == TEnter::WhileBusy;
    int answer = 0;
    bool answering = false;
    open = [&] {
      TMessageBoxForm box(main.get(), u"Erase the disc?", u"Burn", c.flags);
      box.SetModalQuietTime(c.quietMs);
      answer = box.ShowModal();
    };
    // Once the box is on the screen and its loop idle: the user's Return
    // (once drawn), or the answer No chosen with Tab and Return, a moment
    // after the refused Return.
    Application->OnIdle = [&](TObject*, bool& done) {
      done = true;
      if (answering || c.flags == kTells) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i));
            box && box->Visible() && display->TopLevelExposed(box->Handle())) {
          answering = true;
          if (c.enter == TEnter::OnceDrawn)
            peer->TypeTimed({{XK_Return, c.afterMs}});
          else
            peer->TypeTimed({{XK_Tab, 400}, {XK_Return, 0}});
        }
    };
    std::vector<x11peer::Peer::TimedKey> keys{{XK_F2, 0}};
    if (c.enter == TEnter::WhileBusy) keys.push_back({XK_Return, c.afterMs});
    peer->TypeTimed(keys);
    EXPECT_TRUE(PumpUntil([&] { return answer != 0; }));
    Application->OnIdle = nullptr;
    EXPECT_EQ(answer, c.expected);
    open = nullptr;
    PumpUntil([] { return true; });
  }
}

// Return held down: its press closes a dialog with a field, and the program,
// busy a while (it tries to open a file) before it tells something in a
// box, reads the display's events meanwhile but no input. With no window
// manager the server hands the keyboard back through the window under the
// pointer (the dialog's window is gone) before the program gives it to its
// main window: the keyboard never left the program, so the key is still the
// one held, and its repeats, read by the box, leave the box open. Once let
// go, a new Return answers it. The keyboard taken by another program is
// still lost.
TEST_F(X11TypeAhead, AReturnHeldOverADialogItClosedLeavesTheBoxThatFollowsOpen) {
  ShowMain();
  RECT mainOnScreen{};
  GetWindowRect(main->Handle(), &mainOnScreen);
  peer->MovePointer(mainOnScreen.left + 40, mainOnScreen.top + 40);
  peer->SetKeyRepeat(20, 20);
  enum class TStep { Typing, DialogDrawn, BoxDrawn, LetGo } step = TStep::Typing;
  int answer = 0;
  bool sentinel = false;  // the key typed after Return was let go reached the box
  open = [&] {
    {
      TForm dialog(main.get());
      dialog.SetPosition(poScreenCenter);
      dialog.SetBounds(0, 0, 300, 160);
      dialog.SetKeyPreview(true);
      auto* edit = new TEdit(&dialog);
      edit->SetParent(&dialog);
      edit->SetBounds(20, 20, 240, 24);
      dialog.OnShow = [&](TObject*) { dialog.SetActiveControl(edit); };
      dialog.OnKeyDown = [&](TObject*, ::Word& key, TShiftState) {
        if (key == VK_RETURN) dialog.SetModalResult(mrOk);
      };
      dialog.ShowModal();
    }
    // Busy: only paints are served, until the display has read the pointer
    // moved once the server gave the keyboard to the main window.
    const unsigned long mainWindow = display->NativeWindow(main->Handle());
    PumpUntil([&] { return peer->FocusWindow() == mainWindow; });
    const POINT moved{mainOnScreen.left + 60, mainOnScreen.top + 50};
    peer->MovePointer(moved.x, moved.y);
    const DWORD since = GetTickCount();
    POINT at{};
    TMsg msg{};
    while ((GetCursorPos(&at), at.x != moved.x || at.y != moved.y) && GetTickCount() - since < 10000)
      if (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&msg);
    TMessageBoxForm box(main.get(), u"The file could not be opened.", u"Open", MB_OK | MB_ICONERROR);
    box.OnKeyDown = [&](TObject*, ::Word& key, TShiftState) {
      if (key == VK_F3) sentinel = true;
    };
    answer = box.ShowModal();
  };
  // The user acts once each window is on the screen and its loop idle.
  Application->OnIdle = [&](TObject*, bool& done) {
    done = true;
    TCustomForm* front = nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (TCustomForm* f = Screen->CustomForms(i); f != main.get() && f->Visible()) front = f;
    if (!front || !display->TopLevelExposed(front->Handle())) return;
    const bool isBox = dynamic_cast<TMessageBoxForm*>(front) != nullptr;
    if (step == TStep::Typing && !isBox) {
      step = TStep::DialogDrawn;
      peer->PressKey(XK_Return, true);
    } else if (step == TStep::DialogDrawn && isBox) {
      step = TStep::BoxDrawn;
      peer->ReleaseKeyAfter(XK_Return, 100);
      peer->TypeTimed({{XK_F3, 0}});
    } else if (step == TStep::BoxDrawn && sentinel) {
      step = TStep::LetGo;
      peer->TypeTimed({{XK_Return, 0}});
    }
  };
  peer->TypeTimed({{XK_F2, 0}});
  EXPECT_TRUE(PumpUntil([&] { return answer != 0; }));
  Application->OnIdle = nullptr;
  EXPECT_TRUE(sentinel) << "a repeat of the held Return answered the box";
  EXPECT_EQ(step, TStep::LetGo);
  EXPECT_EQ(answer, IDOK);
  open = nullptr;
  PumpUntil([] { return true; });
  // The keyboard taken by another program is lost: the program is no longer
  // the active one.
  EXPECT_TRUE(Application->Active());
  peer->TakeFocus();
  EXPECT_TRUE(PumpUntil([] { return !Application->Active(); }));
}


// The user presses a key that makes the program give the keyboard to another
// of its windows, and turns to another program before the program's request
// reaches the server (still queued when the other program takes the
// keyboard): the request, made before the user moved on, takes nothing back;
// the program ends inactive and the other program keeps the keyboard. The
// user comes back with a click on the main window: the program has it again.
// For a window on the screen already, and for one the key shows (its request
// made once the server has mapped it, after the other program took over).
TEST_F(X11TypeAhead, AFocusRequestMadeBeforeTheUserTurnedAwayDoesNotTakeTheKeyboardBack) {
  auto other = std::make_unique<TForm>(nullptr);
  other->SetBounds(560, 60, 200, 120);
  other->Show();
  ShowMain();
  const unsigned long mainWindow = display->NativeWindow(main->Handle());
  RECT mainOnScreen{};
  GetWindowRect(main->Handle(), &mainOnScreen);
  for (const bool shownAlready : {true, false}) {
    SCOPED_TRACE(shownAlready ? "a window on the screen" : "a window the key shows");
    if (!shownAlready) other->Hide();
    unsigned long taken = 0;
    open = [&] {
      if (shownAlready)
        other->SetFocus();
      else
        other->Show();
      peer->TakeFocus();
      taken = peer->FocusWindow();
    };
    peer->TypeTimed({{XK_F2, 0}});
    EXPECT_TRUE(PumpUntil([&] {
      return taken != 0 && !Application->Active() && display->TopLevelExposed(other->Handle());
    }));
    // Every request of the program's has reached the server, and every event
    // it made since has been served.
    display->Sync();
    PumpUntil([] { return true; });
    EXPECT_FALSE(Application->Active());
    EXPECT_EQ(peer->FocusWindow(), taken) << "the program took the keyboard back";
    open = nullptr;

    peer->Click(mainOnScreen.left + 40, mainOnScreen.top + 40);
    EXPECT_TRUE(PumpUntil([&] { return Application->Active() && peer->FocusWindow() == mainWindow; }));
  }
  other.reset();
}

}  // namespace
