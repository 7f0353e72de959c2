// A sizeable window under a window-manager stand-in: a press on any of its
// sizing bands hands the resize to the manager (_NET_WM_MOVERESIZE with the
// band's direction, the press's root point and button), and the manager is
// told the window's size limits first, so a resize it drives keeps them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/display/X11FramingManager.h"
#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {

using x11peer::FramingManager;
using x11test::X11Session;

using X11ManagerResize = X11Session;

// A form whose size limits are its own.
class TLimitedForm : public TForm {
public:
  TLimitedForm() : TForm(nullptr) {}

protected:
  void WndProc(TMessage& m) override {
    TForm::WndProc(m);
    if (m.Msg != WM_GETMINMAXINFO) return;
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    info->ptMinTrackSize = POINT{320, 240};
    info->ptMaxTrackSize = POINT{800, 600};
  }
};

TEST_F(X11ManagerResize, APressOnEachSizingBandHandsTheResizeToTheManager) {
  FramingManager wm(FramingManager::TManner::LateReports, POINT{0, 0});
  ASSERT_TRUE(wm.Ok()) << "another window manager runs";

  auto form = std::make_unique<TLimitedForm>();
  form->SetBorderStyle(bsSizeable);
  form->SetBounds(200, 150, 400, 300);
  form->Show();
  const unsigned long xid = display->NativeWindow(form->Handle());
  RECT onScreen{};
  ASSERT_TRUE(PumpUntil([&] { return wm.Framed(1, &onScreen); }));
  const LONG w = onScreen.right - onScreen.left, h = onScreen.bottom - onScreen.top;

  struct Band {
    const char* name;
    POINT inWindow;
    long direction;  // _NET_WM_MOVERESIZE_SIZE_*
  };
  const std::vector<Band> bands = {
      {"top left", {1, 1}, 0},          {"top", {w / 2, 1}, 1},         {"top right", {w - 2, 1}, 2},
      {"right", {w - 2, h / 2}, 3},     {"bottom right", {w - 2, h - 2}, 4}, {"bottom", {w / 2, h - 2}, 5},
      {"bottom left", {1, h - 2}, 6},   {"left", {1, h / 2}, 7},
  };
  std::vector<FramingManager::MoveResize> asked(bands.size());
  std::atomic<int> lostAt{-1};
  std::atomic<bool> done{false};
  std::thread user([&] {
    for (size_t i = 0; i < bands.size(); ++i) {
      const POINT at{onScreen.left + bands[i].inWindow.x, onScreen.top + bands[i].inWindow.y};
      wm.Press(at);
      const bool got = wm.WaitMoveResize(static_cast<int>(i) + 1, &asked[i]);
      wm.Release(at);
      if (!got) {
        lostAt = static_cast<int>(i);
        break;
      }
    }
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  user.join();
  EXPECT_EQ(lostAt, -1) << "no request for a press on that band";
  for (size_t i = 0; i < bands.size() && lostAt < 0; ++i) {
    SCOPED_TRACE(bands[i].name);
    EXPECT_EQ(asked[i].window, xid);
    EXPECT_EQ(asked[i].direction, bands[i].direction);
    EXPECT_EQ(asked[i].at, (POINT{onScreen.left + bands[i].inWindow.x, onScreen.top + bands[i].inWindow.y}));
    EXPECT_EQ(asked[i].button, 1);
    EXPECT_EQ(asked[i].minSize.cx, 320);
    EXPECT_EQ(asked[i].minSize.cy, 240);
    EXPECT_EQ(asked[i].maxSize.cx, 800);
    EXPECT_EQ(asked[i].maxSize.cy, 600);
  }
  // The manager has the press: the program is left with no button down.
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
  form.reset();
  PumpUntil([] { return true; });
}

// A window whose border is not sizeable tells any window manager that its
// size is its only one, and that it may be moved, minimised and closed but
// neither sized nor maximised; when the program sizes it itself, the size
// it tells goes along. A sizeable window leaves every function to the
// manager. None asks for the manager's decorations.
TEST_F(X11ManagerResize, AFixedBorderIsToldToTheManagerAndFollowsTheProgramsResizes) {
  const struct {
    const char* name;
    TFormBorderStyle border;
    TBorderIcons icons;
    bool fixed;
  } cases[] = {{"fixed", bsSingle, TBorderIcons{biSystemMenu, biMinimize}, true},
               {"sizeable", bsSizeable, TBorderIcons{biSystemMenu, biMinimize, biMaximize}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(c.border);
    form->SetBorderIcons(c.icons);
    form->SetBounds(200, 150, 400, 300);
    form->Show();
    PumpUntil([] { return true; });
    const unsigned long xid = display->NativeWindow(form->Handle());
    x11peer::Peer::ManagerHints hints = peer->Hints(xid);
    EXPECT_EQ(hints.decorations, 0);
    if (!c.fixed) {
      EXPECT_FALSE(hints.minSize || hints.maxSize);
      EXPECT_TRUE(!hints.functions || (hints.functionBits & 18) == 18) << "resize and maximise left to the manager";
      continue;
    }
    ASSERT_TRUE(hints.minSize && hints.maxSize);
    EXPECT_EQ(hints.minWidth, 400);
    EXPECT_EQ(hints.minHeight, 300);
    EXPECT_EQ(hints.maxWidth, 400);
    EXPECT_EQ(hints.maxHeight, 300);
    EXPECT_TRUE(hints.functions);
    EXPECT_EQ(hints.functionBits, 4 | 8 | 32) << "move, minimise and close only";

    form->SetBounds(220, 160, 480, 320);
    PumpUntil([] { return true; });
    hints = peer->Hints(xid);
    EXPECT_EQ(hints.minWidth, 480);
    EXPECT_EQ(hints.maxWidth, 480);
    EXPECT_EQ(hints.minHeight, 320);
    EXPECT_EQ(hints.maxHeight, 320);
  }
}

}  // namespace
