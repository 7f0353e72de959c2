// Video frames shown in a window: handed over from another thread, drawn
// fitted over the window's own painting, and forgotten with the window.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/user/UserTestSupport.h"
#include "platform/user/WindowVideo.h"

using namespace usertest;

namespace {

constexpr DWORD kLeft = 0x00FF0000;   // alpha 0: the frame's alpha is ignored
constexpr DWORD kRight = 0xFF00FF00;
constexpr DWORD kOwn = 0xFFFF00;      // what the panel paints itself (0x00RRGGBB)
constexpr DWORD kBlack = 0x000000;
constexpr DWORD kBackground = 0xFFFFFF;

// A frame whose left half is kLeft and right half kRight.
std::vector<DWORD> Halves(int width, int height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? kLeft : kRight;
  return pixels;
}

// A 200 x 100 top-level with a 120 x 60 panel at (20, 10) that paints
// itself kOwn; pixels are read in the top-level's coordinates.
class WindowVideo : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100);
    panel = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 20, 10, 120, 60, top);
    own = CreateSolidBrush(RGB(0xFF, 0xFF, 0x00));
    handler = [this](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (h != panel || msg != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(ps.hdc, &rc, own);
      EndPaint(h, &ps);
      return 0;
    };
    Pump();
    Clear();
  }
  void TearDown() override {
    WindowTest::TearDown();
    DeleteObject(own);
  }

  // Sets the frames on a thread of their own, as a player or an encoder does.
  static void SetFromAnotherThread(HWND hwnd, const std::vector<std::vector<DWORD>>& frames, int width, int height,
                                   std::vector<bool>* results) {
    std::thread worker([&] {
      for (const auto& f : frames) results->push_back(SetWindowVideoFrame(hwnd, width, height, f.data()));
    });
    worker.join();
  }

  HWND top = nullptr;
  HWND panel = nullptr;
  HBRUSH own = nullptr;
};

TEST_F(WindowVideo, FramesFromAnotherThreadAreDrawnFittedOverTheWindowsOwnPainting) {
  struct Case {
    const char* name;
    int width, height;     // of the frame
    int leftX, rightX;     // top-level x inside the picture's left and right halves
    POINT bar1, bar2;      // black bars around the picture, inside the panel
    int pictureY;
  };
  const Case cases[] = {
      // 40 x 40 in 120 x 60: 60 x 60 at x 50..110, bars left and right.
      {"narrower than the panel", 40, 40, 60, 100, {30, 40}, {130, 40}, 40},
      // 80 x 10 in 120 x 60: 120 x 15 at y 32..47, bars above and below.
      {"wider than the panel", 80, 10, 30, 130, {80, 20}, {80, 60}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    int presentsBefore = display->Find(top)->presents;
    std::vector<DWORD> frame = Halves(c.width, c.height);
    std::vector<bool> results;
    // Three frames before the window's thread looks: one repaint, the latest frame.
    std::vector<DWORD> stale(frame.size(), 0xFF0000FF);
    SetFromAnotherThread(panel, {stale, stale, frame}, c.width, c.height, &results);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    TWindowVideoInfo info;
    ASSERT_TRUE(GetWindowVideoFrameInfo(panel, &info));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    Pump();
    EXPECT_EQ(Of(WM_PAINT, panel).size(), 1u);
    EXPECT_TRUE(Of(WM_PAINT, top).empty());
    EXPECT_EQ(Pixel(top, c.leftX, c.pictureY), kLeft & 0xFFFFFF);
    EXPECT_EQ(Pixel(top, c.rightX, c.pictureY), kRight & 0xFFFFFF);
    EXPECT_EQ(Pixel(top, c.bar1.x, c.bar1.y), kBlack);
    EXPECT_EQ(Pixel(top, c.bar2.x, c.bar2.y), kBlack);
    EXPECT_EQ(Pixel(top, 10, 40), kBackground);  // beside the panel
    EXPECT_EQ(Pixel(top, 80, 80), kBackground);  // below it
    // The panel's own painting and the frame reach the display together.
    EXPECT_EQ(display->Find(top)->presents, presentsBefore + 1);
  }
  TWindowVideoInfo info;
  ASSERT_TRUE(GetWindowVideoFrameInfo(panel, &info));
  EXPECT_EQ(info.frames, 6u);

  // A repaint for another reason shows the frame again.
  InvalidateRect(panel, nullptr, true);
  Pump();
  EXPECT_EQ(Pixel(top, 30, 40), kLeft & 0xFFFFFF);
  EXPECT_EQ(Pixel(top, 80, 20), kBlack);
}

TEST_F(WindowVideo, SiblingsAboveThePanelStayOnTopOfTheFrame) {
  HWND cover = Make(WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, top);  // over the panel's right part
  SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  std::vector<DWORD> frame = Halves(120, 60);
  ASSERT_TRUE(SetWindowVideoFrame(panel, 120, 60, frame.data()));  // from the window's own thread
  Pump();
  EXPECT_EQ(Pixel(top, 40, 40), kLeft & 0xFFFFFF);
  EXPECT_EQ(Pixel(top, 90, 40), kRight & 0xFFFFFF);
  EXPECT_EQ(Pixel(top, 120, 40), kBackground);  // the cover's own background
}

TEST_F(WindowVideo, ClearingGivesThePanelItsOwnPaintingBack) {
  std::vector<DWORD> frame = Halves(4, 4);
  std::vector<bool> results;
  SetFromAnotherThread(panel, {frame}, 4, 4, &results);
  Pump();
  ASSERT_EQ(Pixel(top, 30, 40), kBlack);
  std::thread([&] { EXPECT_TRUE(ClearWindowVideoFrame(panel)); }).join();
  EXPECT_FALSE(ClearWindowVideoFrame(panel));
  EXPECT_FALSE(GetWindowVideoFrameInfo(panel, nullptr));
  Pump();
  EXPECT_EQ(Pixel(top, 30, 40), kOwn);
  EXPECT_EQ(Pixel(top, 60, 40), kOwn);

  // What cannot be a frame changes nothing.
  EXPECT_FALSE(SetWindowVideoFrame(panel, 4, 4, nullptr));
  EXPECT_FALSE(SetWindowVideoFrame(panel, 0, 4, frame.data()));
  EXPECT_FALSE(SetWindowVideoFrame(panel, 4, -1, frame.data()));
  EXPECT_FALSE(SetWindowVideoFrame(panel, 40000, 1, frame.data()));
  EXPECT_FALSE(SetWindowVideoFrame(GetDesktopWindow(), 4, 4, frame.data()));
  EXPECT_FALSE(GetWindowVideoFrameInfo(panel, nullptr));
}

TEST_F(WindowVideo, FramesForAWindowThatIsGoneAreRefused) {
  std::vector<DWORD> frame = Halves(8, 8);
  std::vector<bool> results;
  // A repaint still waits in the queue when the panel goes.
  SetFromAnotherThread(panel, {frame}, 8, 8, &results);
  HWND gone = panel;
  ASSERT_TRUE(DestroyWindow(gone));
  EXPECT_FALSE(GetWindowVideoFrameInfo(gone, nullptr));
  Pump();
  SetFromAnotherThread(gone, {frame, frame}, 8, 8, &results);
  EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(ClearWindowVideoFrame(gone));
  Pump();
  // A new window (possibly in the freed slot) starts without a frame.
  HWND next = Make(WS_CHILD | WS_VISIBLE, 20, 10, 120, 60, top);
  EXPECT_FALSE(GetWindowVideoFrameInfo(next, nullptr));
  Pump();
  EXPECT_EQ(Pixel(top, 30, 40), kBackground);
}

}  // namespace
