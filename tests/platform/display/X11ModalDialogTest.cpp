// Modal dialogs opened by the mouse on X11 under a window manager, a
// stand-in that frames every window: one that places it elsewhere than the
// program asked and follows each report with a late report of where the
// window was made, and one that takes it into a frame at the screen's corner
// and moves the frame where the window was once the program has read the
// map, reporting nothing. A dialog is opened from a click's handler, from a
// press's handler (its release comes once the dialog shows) and from a pop-up
// menu's item; shown, hidden and shown again, a click where the dialog shows
// must reach its button each time.
#include <gtest/gtest.h>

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

}  // namespace
