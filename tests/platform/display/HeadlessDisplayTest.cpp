/*
 * Runs windows against a display held in memory and checks what it records: painted pixels saved
 * as PNG, the state of top-level windows, and monitor geometry. The last test leaves the fixture
 * aside and blocks a message loop on its own thread, then wakes it through a pipe and through
 * posted messages. There PipeSource turns bytes into thread messages, and events order the two
 * threads.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <thread>

#include "platform/rtl/Threads.h"
#include "platform/user/UserTestSupport.h"

using namespace usertest;

namespace {

using HeadlessDisplayTest = WindowTest;

// The process id keeps test processes that run at the same time from overwriting each other's
// files.
std::string TempPng(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("lumivo_user_") + name + "_" +
                                                    std::to_string(::getpid()) + ".png"))
      .string();
}

// Steps by the stride because rows may be padded. The mask drops the top byte, alpha or unused,
// and leaves 0xRRGGBB, so blue reads 0x0000FF although the COLORREF made by RGB(0, 0, 255) is
// 0xFF0000. The point must lie inside the image.
DWORD PngPixel(cairo_surface_t* png, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(png);
  return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(png) + x * 4) & 0xFFFFFF;
}

TEST_F(HeadlessDisplayTest, SavesWhatWasPaintedToPng) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 10, 10, 40, 30);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 5, 10, 10, top);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h != child || msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    // BeginPaint also validates the window; without it WM_PAINT would keep coming back.
    BeginPaint(h, &ps);
    RECT rc{0, 0, 10, 10};
    FillRect(ps.hdc, &rc, blue);
    EndPaint(h, &ps);
    return 0;
  };
  Pump();
  std::string whole = TempPng("whole"), part = TempPng("part");
  ASSERT_TRUE(SaveWindowToPng(top, UTF8ToString(whole)));
  ASSERT_TRUE(SaveWindowToPng(child, UTF8ToString(part)));
  cairo_surface_t* png = cairo_image_surface_create_from_png(whole.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 40);
  EXPECT_EQ(cairo_image_surface_get_height(png), 30);
  EXPECT_EQ(PngPixel(png, 2, 2), 0xFFFFFFu);   // the class background
  // The child covers x 20 to 29 and y 5 to 14 of its parent, so (25, 10) is inside it and (2, 2)
  // is not. Saved alone below, its own corner becomes (0, 0).
  EXPECT_EQ(PngPixel(png, 25, 10), 0x0000FFu);  // the child's paint
  cairo_surface_destroy(png);
  png = cairo_image_surface_create_from_png(part.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 10);
  EXPECT_EQ(PngPixel(png, 0, 0), 0x0000FFu);
  cairo_surface_destroy(png);
  std::remove(whole.c_str());
  std::remove(part.c_str());
  DeleteObject(blue);
  EXPECT_FALSE(SaveWindowToPng(reinterpret_cast<HWND>(0x7777), UTF8ToString(part)));
}

TEST_F(HeadlessDisplayTest, FollowsTheTopLevelWindows) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 100);
  const HeadlessDisplay::TopLevel* t = display->Find(owner);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->shown);
  EXPECT_FALSE(t->desc.popup);
  ShowWindow(owner, SW_SHOW);
  EXPECT_TRUE(display->Find(owner)->shown);
  EXPECT_EQ(display->LastActivated(), owner);
  MoveWindow(owner, 30, 40, 220, 120, true);
  // MoveWindow takes a size but the record keeps edges: 30 + 220 = 250 and 40 + 120 = 160.
  EXPECT_EQ(display->Find(owner)->desc.bounds, (RECT{30, 40, 250, 160}));
  SetWindowText(owner, u"Title");
  EXPECT_EQ(display->Find(owner)->desc.title, u"Title");

  HWND popup = Make(WS_POPUP, 0, 0, 50, 50, owner);
  EXPECT_TRUE(display->Find(popup)->desc.popup);
  HWND menuLike = Make(WS_POPUP | WS_BORDER, 0, 0, 50, 50, owner);
  EXPECT_TRUE(display->Find(menuLike)->desc.popup);  // a thin border is no caption
  // WS_CAPTION is two bits, one of them WS_BORDER. A test for any common bit would take the
  // bordered popup above for a captioned window, so both bits have to be present.
  HWND captioned = Make(WS_POPUP | WS_CAPTION, 0, 0, 50, 50, owner);
  EXPECT_FALSE(display->Find(captioned)->desc.popup);
  EXPECT_EQ(display->Find(popup)->desc.owner, owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  HWND child = Make(WS_CHILD, 0, 0, 5, 5, owner);
  EXPECT_EQ(display->Find(child), nullptr);  // children live inside their top-level's surface
  DestroyWindow(owner);  // owned windows go with their owner
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(display->TopLevelCount(), 0u);
}

TEST_F(HeadlessDisplayTest, MonitorsAndWorkAreasCanBeConfigured) {
  TDisplayMonitor left, right;
  left.bounds = RECT{0, 0, 1000, 800};
  left.workArea = RECT{0, 0, 1000, 770};
  left.primary = true;
  right.bounds = RECT{1000, 0, 1800, 600};
  right.workArea = RECT{1000, 20, 1800, 600};
  display->SetMonitors({left, right});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1000);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1800);
  RECT work;
  // This query knows no window or point and answers for the primary monitor.
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, left.workArea);
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{1500, 300}, MONITOR_DEFAULTTONULL), &mi));
  EXPECT_EQ(mi.rcWork, right.workArea);
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
  // The point is 3200 pixels beyond the right monitor's edge and 4000 beyond the left one's, so
  // the right one is nearest.
  ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{5000, 300}, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor, right.bounds);

  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1100, 100, 300, 200);
  ShowWindow(w, SW_MAXIMIZE);
  RECT r;
  GetWindowRect(w, &r);
  // The frame is four pixels wide here: the work area 1000, 20, 1800, 600 grows to 996, 16, 1804,
  // 604.
  EXPECT_EQ(r, (RECT{996, 16, 1804, 604}));  // that monitor's work area, frame outside
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcMonitor, right.bounds);
}

// A source of outside events, as the X connection is: a pipe the loop waits on.
class PipeSource : public IMessageSource {
public:
  PipeSource() { EXPECT_EQ(::pipe(fds_), 0); }
  ~PipeSource() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Signal() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
  // Posts to the calling thread, so it has to run on the thread whose loop is being fed. The zero
  // timeout keeps it from blocking when the pipe is empty. It drains every waiting byte, one
  // message each, since a byte left behind would keep the descriptor readable.
  void Pump() override {
    pollfd p{fds_[0], POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char c;
      if (::read(fds_[0], &c, 1) == 1) PostThreadMessage(GetCurrentThreadId(), WM_APP + 1, 0, 0);
    }
  }
  int WaitFd() const override { return fds_[0]; }

private:
  int fds_[2] = {-1, -1};
};

TEST(MessageSource, AWaitingLoopWakesForItsSourceAndForPosts) {
  PipeSource source;
  TSimpleEvent ready, sawSource;
  std::atomic<TThreadID> id{0};
  std::atomic<bool> sawPost{false};
  std::thread loop([&] {
    SetThreadMessageSource(&source);
    id = GetCurrentThreadId();
    // Set only after the source is installed and id is stored, so the main thread can signal and
    // post as soon as its wait returns.
    ready.SetEvent();
    TMsg m;
    while (GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == WM_APP + 1) sawSource.SetEvent();
      if (m.message == WM_APP + 2) sawPost = true;
    }
    SetThreadMessageSource(nullptr);
  });
  ready.WaitFor();
  source.Signal();  // nothing else is queued: only the source's descriptor can wake the loop
  EXPECT_EQ(sawSource.WaitFor(), wrSignaled);
  EXPECT_TRUE(PostThreadMessage(id, WM_APP + 2, 0, 0));  // a post wakes a loop waiting on its source too
  // Queued behind WM_APP + 2, so the loop sees that message before GetMessage returns zero.
  // Joining then makes sawPost final and ends the loop's use of source before it is destroyed.
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 0, 0));
  loop.join();
  EXPECT_TRUE(sawPost);
}

}  // namespace
