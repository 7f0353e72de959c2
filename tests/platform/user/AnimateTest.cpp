// AnimateWindow on the headless display: the steps a slide and a fade show
// on the display, the final state, and the calls it refuses. Another thread
// advances the message clock while the animation runs on this one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/user/UserTestSupport.h"

using namespace usertest;

namespace {

class Animation : public WindowTest {
protected:
  // Runs the call while a helper moves the clock on until it returns.
  template <class Call>
  auto Ticking(Call call) {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done.load()) {
        clock.Advance(10);
        std::this_thread::yield();
      }
    });
    auto result = call();
    done = true;
    ticker.join();
    return result;
  }
  bool Animate(HWND h, DWORD timeMs, DWORD flags) {
    return Ticking([&] { return AnimateWindow(h, timeMs, flags); });
  }
  static std::vector<LONG> Lefts(const std::vector<RECT>& moves, size_t from) {
    std::vector<LONG> out;
    for (size_t i = from; i < moves.size(); ++i) out.push_back(moves[i].left);
    return out;
  }
  static std::vector<LONG> Tops(const std::vector<RECT>& moves, size_t from) {
    std::vector<LONG> out;
    for (size_t i = from; i < moves.size(); ++i) out.push_back(moves[i].top);
    return out;
  }
};

TEST_F(Animation, ASlideMovesThePictureInStepsToAndFromTheWindowsPlace) {
  HWND top = Make(WS_POPUP, 100, 100, 300, 200);
  const RECT place{100, 100, 400, 300};
  // Shown left to right over 40 ms: from one width to the left, in four steps.
  ASSERT_TRUE(Animate(top, 40, AW_SLIDE | AW_HOR_POSITIVE | AW_ACTIVATE));
  const HeadlessDisplay::TopLevel* t = display->Find(top);
  EXPECT_EQ(Lefts(t->moves, 0), (std::vector<LONG>{-200, -125, -50, 25, 100}));
  EXPECT_EQ(Tops(t->moves, 0), (std::vector<LONG>(5, 100)));
  EXPECT_TRUE(t->shown);
  EXPECT_EQ(t->desc.bounds, place);
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_TRUE(Of(WM_SHOWWINDOW, top).empty());  // handlers of it may animate
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r, place);  // the window itself never moved

  // Hidden upward: out of its place, then hidden and put back.
  size_t before = t->moves.size();
  ASSERT_TRUE(Animate(top, 20, AW_SLIDE | AW_VER_NEGATIVE | AW_HIDE));
  t = display->Find(top);
  EXPECT_EQ(Tops(t->moves, before), (std::vector<LONG>{0, -100, 100}));
  EXPECT_FALSE(t->shown);
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_EQ(t->desc.bounds, place);

  // A centred slide, or no time, is immediate.
  before = t->moves.size();
  ASSERT_TRUE(Animate(top, 200, AW_SLIDE | AW_CENTER));
  EXPECT_TRUE(IsWindowVisible(top));
  ASSERT_TRUE(Animate(top, 0, AW_SLIDE | AW_HOR_NEGATIVE | AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_EQ(display->Find(top)->moves.size(), before);
}

TEST_F(Animation, ABlendFadesWhereTheDisplayCompositesAndIsImmediateElsewhere) {
  HWND top = Make(WS_POPUP, 0, 0, 100, 100);
  ASSERT_TRUE(Animate(top, 30, AW_BLEND));
  EXPECT_TRUE(display->Find(top)->opacities.empty());
  EXPECT_TRUE(IsWindowVisible(top));
  ASSERT_TRUE(Animate(top, 30, AW_BLEND | AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(top));

  display->SetComposites(true);
  ASSERT_TRUE(Animate(top, 30, AW_BLEND));
  EXPECT_EQ(display->Find(top)->opacities, (std::vector<BYTE>{0, 85, 170, 255, 255}));
  EXPECT_TRUE(display->Find(top)->shown);
  ASSERT_TRUE(Animate(top, 30, AW_BLEND | AW_HIDE));
  EXPECT_EQ(display->Find(top)->opacities,
            (std::vector<BYTE>{0, 85, 170, 255, 255, 170, 85, 0, 255}));  // back to opaque once hidden
  EXPECT_FALSE(display->Find(top)->shown);

  // A layered window fades up to its own opacity.
  HWND layered = Make(WS_POPUP, 0, 0, 100, 100, nullptr, WS_EX_LAYERED);
  SetLayeredWindowAttributes(layered, 0, 200, LWA_ALPHA);
  ASSERT_TRUE(Animate(layered, 20, AW_BLEND));
  EXPECT_EQ(display->Find(layered)->opacities, (std::vector<BYTE>{200, 0, 100, 200, 200}));
}

TEST_F(Animation, AHandlerOfWmShowWindowMayAnimateTheShowAndTheHide) {
  display->SetComposites(true);
  HWND top = Make(WS_POPUP, 0, 0, 100, 100);
  handler = [](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_SHOWWINDOW) AnimateWindow(h, 20, AW_BLEND | (wParam ? AW_ACTIVATE : AW_HIDE));
    return std::nullopt;
  };
  Ticking([&] { return ShowWindow(top, SW_SHOW); });
  EXPECT_EQ(Of(WM_SHOWWINDOW, top).size(), 1u);
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(display->Find(top)->opacities, (std::vector<BYTE>{0, 128, 255, 255}));
  Ticking([&] { return ShowWindow(top, SW_HIDE); });
  EXPECT_EQ(Of(WM_SHOWWINDOW, top).size(), 2u);
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_FALSE(display->Find(top)->shown);
  EXPECT_NE(GetActiveWindow(), top);
}

TEST_F(Animation, RefusedCallsDoNothing) {
  HWND shown = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND hidden = Make(WS_POPUP, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD, 0, 0, 10, 10, shown);
  struct Case {
    HWND hwnd;
    DWORD flags;
  };
  const Case cases[] = {
      {reinterpret_cast<HWND>(0x7777), AW_BLEND},
      {shown, AW_SLIDE | AW_HOR_POSITIVE},             // shown already
      {hidden, AW_SLIDE | AW_HOR_POSITIVE | AW_HIDE},  // hidden already
      {shown, AW_HIDE | AW_ACTIVATE},
      {hidden, AW_SLIDE | AW_HOR_POSITIVE | AW_HOR_NEGATIVE},
      {hidden, AW_SLIDE | AW_VER_POSITIVE | AW_VER_NEGATIVE},
      {child, AW_BLEND},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(AnimateWindow(c.hwnd, 50, c.flags)) << std::hex << c.flags;
  }
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_FALSE(IsWindowVisible(child));
  // A child slides nowhere: it is shown at once.
  EXPECT_TRUE(AnimateWindow(child, 50, AW_SLIDE | AW_HOR_POSITIVE));
  EXPECT_TRUE(IsWindowVisible(child));
}

}  // namespace
