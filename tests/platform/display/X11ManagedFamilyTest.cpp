// A main window with a modal dialog (a build running) under a window-manager
// stand-in that minimises and brings back a dialog together with the window
// it belongs to, as managers do. The program answers as the build dialog
// does: the dialog's minimise takes the whole program to the task bar (the
// main window enabled, both minimised); the main window coming back is
// disabled again, the dialog shown above it. Whatever window the user
// minimises and whichever one the task bar brings back, at the main window's
// normal size, maximised or moved, the program must end shown: nothing of
// its own may iconify a window again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/display/X11FramingManager.h"
#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {

using x11peer::FramingManager;
using x11test::X11Session;

constexpr UINT kOpenDialog = WM_APP + 1;  // to the main window: runs the dialog modally
constexpr UINT kLook = WM_APP + 2;        // to the main window: notes what the program shows
constexpr UINT kCloseDialog = WM_APP + 3;

// What the program's thread saw, for the user's thread.
struct TSeen {
  std::atomic<int> restores{0};   // SC_RESTORE answered by the main window
  std::atomic<int> minimises{0};  // SC_MINIMIZE answered by the dialog
  std::atomic<int> looks{0};
  std::atomic<bool> mainShown{false}, mainEnabled{false}, dialogShown{false}, dialogAbove{false};
  std::mutex mutex;
  std::condition_variable changed;

  void Note(std::atomic<int>& counter) {
    std::lock_guard lock(mutex);
    ++counter;
    changed.notify_all();
  }
  // Waits (as patiently as the manager) until the counter passes `before`.
  bool WaitPast(const std::atomic<int>& counter, int before) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return counter > before; });
  }
};

class TBuildDialog;

class TMainWindow : public TForm {
public:
  TMainWindow(TSeen& seen, X11Display* display) : TForm(nullptr), seen_(seen), display_(display) {}
  TBuildDialog* dialog = nullptr;
  bool dialogOpen = false;
  TModalResult result = mrNone;

protected:
  void WndProc(TMessage& m) override;

private:
  TSeen& seen_;
  X11Display* display_;
};

class TBuildDialog : public TForm {
public:
  TBuildDialog(TMainWindow* main, TSeen& seen) : TForm(main), main_(main), seen_(seen) {}

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_MINIMIZE) {
      // The whole program goes to the task bar.
      EnableWindow(main_->Handle(), true);
      ShowWindow(main_->Handle(), SW_MINIMIZE);
      TForm::WndProc(m);
      seen_.Note(seen_.minimises);
      return;
    }
    if (m.Msg == kCloseDialog) {
      SetModalResult(mrOk);
      return;
    }
    TForm::WndProc(m);
  }

private:
  TMainWindow* main_;
  TSeen& seen_;
};

void TMainWindow::WndProc(TMessage& m) {
  if (m.Msg == kOpenDialog) {
    dialogOpen = true;
    result = static_cast<TModalResult>(dialog->ShowModal());
    dialogOpen = false;
    return;
  }
  if (m.Msg == kLook) {
    display_->Sync();  // what the program asked has reached the server
    const HWND d = dialog->Handle();
    seen_.mainShown = IsWindowVisible(Handle()) && !IsIconic(Handle());
    seen_.mainEnabled = IsWindowEnabled(Handle()) != 0;
    seen_.dialogShown = IsWindowVisible(d) && !IsIconic(d);
    // The dialog is above the main window in the window system's order.
    bool above = false;
    for (HWND h = GetWindow(Handle(), GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) above = above || h == d;
    seen_.dialogAbove = above;
    seen_.Note(seen_.looks);
    return;
  }
  const bool restore = m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_RESTORE;
  TForm::WndProc(m);
  if (!restore) return;
  if (dialogOpen) {
    // Back from the task bar during the build: disabled, the dialog above it.
    EnableWindow(Handle(), false);
    ShowWindow(dialog->Handle(), SW_RESTORE);
  }
  seen_.Note(seen_.restores);
}

enum class TPlace { Normal, Maximised, Moved };
enum class TWho { Dialog, Main };

struct TFamilyCase {
  const char* name;
  TPlace place;
  TWho minimised;  // the window the user minimises
  TWho activated;  // the one the task bar (or the window list) brings back
  FramingManager::TAnnounce announce = FramingManager::TAnnounce::Selection;
  FramingManager::TIconify iconify = FramingManager::TIconify::Family;
};

void PrintTo(const TFamilyCase& c, std::ostream* os) { *os << c.name; }

class X11ManagedFamily : public X11Session, public ::testing::WithParamInterface<TFamilyCase> {};

TEST_P(X11ManagedFamily, MinimiseAndRestoreDuringAModalRunNeverLeaveTheProgramHidden) {
  const TFamilyCase& param = GetParam();
  FramingManager wm(FramingManager::TManner::LateReports, POINT{0, 0}, param.announce, param.iconify);
  ASSERT_TRUE(wm.Ok()) << "another window manager runs";

  TSeen seen;
  auto main = std::make_unique<TMainWindow>(seen, display);
  main->SetBounds(100, 80, 480, 320);
  main->dialog = new TBuildDialog(main.get(), seen);
  main->dialog->SetPosition(poScreenCenter);
  main->dialog->SetPopupMode(pmExplicit);  // owned by the main window: transient for it on the display
  main->dialog->SetPopupParent(main.get());
  main->dialog->SetBounds(0, 0, 260, 180);
  main->Show();
  if (param.place == TPlace::Maximised) ShowWindow(main->Handle(), SW_SHOWMAXIMIZED);
  if (param.place == TPlace::Moved) main->SetBounds(240, 190, 480, 320);
  main->dialog->HandleNeeded();
  const HWND mainWnd = main->Handle(), dialogWnd = main->dialog->Handle();
  const unsigned long mainX = display->NativeWindow(mainWnd);
  const unsigned long dialogX = display->NativeWindow(dialogWnd);
  ASSERT_TRUE(PumpUntil([&] { return wm.Framed(1, nullptr); }));
  PostMessage(mainWnd, kOpenDialog, 0, 0);

  constexpr int kRounds = 3;
  enum TLost { Nothing, DialogNotShown, NotIconified, NotAnswered, NotBack, NoLook };
  std::atomic<TLost> lost{Nothing};
  std::atomic<int> failedRound{-1};
  std::atomic<bool> done{false};
  struct TRound {
    int extraIconifications = 0;
    bool mainIconic = false, dialogIconic = false;
    bool mainShown = false, mainEnabled = true, dialogShown = false, dialogAbove = false;
  };
  TRound rounds[kRounds];
  std::thread user([&] {
    auto finish = [&](TLost why, int round) {
      lost = why;
      failedRound = round;
      PostMessage(dialogWnd, kCloseDialog, 0, 0);  // the run ends either way
      done = true;
    };
    if (!wm.WaitFramed(2, nullptr)) return finish(DialogNotShown, 0);
    for (int round = 0; round < kRounds; ++round) {
      const int minimisesBefore = seen.minimises, restoresBefore = seen.restores, looksBefore = seen.looks;
      wm.Minimise(param.minimised == TWho::Dialog ? dialogX : mainX);
      if (!wm.WaitIconic(mainX, true) || !wm.WaitIconic(dialogX, true)) return finish(NotIconified, round);
      if (!seen.WaitPast(seen.minimises, minimisesBefore)) return finish(NotAnswered, round);
      const int iconifications = wm.Iconifications();
      wm.Activate(param.activated == TWho::Dialog ? dialogX : mainX);
      if (!wm.WaitIconic(mainX, false)) return finish(NotBack, round);
      if (!seen.WaitPast(seen.restores, restoresBefore)) return finish(NotAnswered, round);
      PostMessage(mainWnd, kLook, 0, 0);
      if (!seen.WaitPast(seen.looks, looksBefore)) return finish(NoLook, round);
      wm.Fence();  // the manager has heard every request the program made
      TRound& r = rounds[round];
      r.extraIconifications = wm.Iconifications() - iconifications;
      r.mainIconic = wm.Iconic(mainX);
      r.dialogIconic = wm.Iconic(dialogX);
      r.mainShown = seen.mainShown;
      r.mainEnabled = seen.mainEnabled;
      r.dialogShown = seen.dialogShown;
      r.dialogAbove = seen.dialogAbove;
    }
    finish(Nothing, -1);
  });
  const bool ended = PumpUntil([&] { return done && main->result != mrNone; });
  user.join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(lost, Nothing) << "in round " << failedRound;
  for (int i = 0; i < kRounds; ++i) {
    SCOPED_TRACE(::testing::Message() << "round " << i);
    EXPECT_EQ(rounds[i].extraIconifications, 0) << "the program iconified a window again";
    EXPECT_FALSE(rounds[i].mainIconic);
    EXPECT_FALSE(rounds[i].dialogIconic);
    EXPECT_TRUE(rounds[i].mainShown);
    EXPECT_FALSE(rounds[i].mainEnabled) << "the main window waits for the build";
    EXPECT_TRUE(rounds[i].dialogShown);
    EXPECT_TRUE(rounds[i].dialogAbove);
  }
  EXPECT_EQ(main->result, mrOk);
  // The run over: the main window is enabled and shown.
  EXPECT_TRUE(IsWindowEnabled(mainWnd));
  EXPECT_TRUE(IsWindowVisible(mainWnd) && !IsIconic(mainWnd));
  main.reset();
  PumpUntil([] { return true; });
}

INSTANTIATE_TEST_SUITE_P(
    States, X11ManagedFamily,
    ::testing::Values(TFamilyCase{"NormalDialogMinimisedMainActivated", TPlace::Normal, TWho::Dialog, TWho::Main},
                      TFamilyCase{"NormalMainMinimisedDialogActivated", TPlace::Normal, TWho::Main, TWho::Dialog},
                      TFamilyCase{"MaximisedDialogMinimisedMainActivated", TPlace::Maximised, TWho::Dialog, TWho::Main},
                      TFamilyCase{"MaximisedMainMinimisedDialogActivated", TPlace::Maximised, TWho::Main, TWho::Dialog},
                      TFamilyCase{"MovedDialogMinimisedMainActivated", TPlace::Moved, TWho::Dialog, TWho::Main},
                      TFamilyCase{"MovedMainMinimisedDialogActivated", TPlace::Moved, TWho::Main, TWho::Dialog},
                      // A manager that iconifies a window alone, known only by its
                      // _NET_SUPPORTING_WM_CHECK window: the program itself takes
                      // the main window to the task bar and the dialog back.
                      TFamilyCase{"AloneDialogMinimisedMainActivated", TPlace::Normal, TWho::Dialog, TWho::Main,
                                  FramingManager::TAnnounce::SupportingCheck, FramingManager::TIconify::Alone}),
    [](const ::testing::TestParamInfo<TFamilyCase>& info) { return info.param.name; });

}  // namespace
