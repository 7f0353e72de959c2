/*
 * Runs window tests against a headless display and a fake clock and logs what the window procedure
 * receives. SetUp installs both, Make creates windows of the recording classes, Pump dispatches
 * what is queued, and Of, Numbers and Pixel read the results, until TearDown destroys the windows
 * and detaches both. The log and the handler are static because the window procedure is a free
 * function with no fixture to reach them through.
 */
#include "platform/user/UserTestSupport.h"

#include <cairo.h>

#include "platform/user/WindowSystem.h"

namespace usertest {

namespace {

// Logs before the handler runs, so messages the handler answers are in seen too; std::nullopt
// passes a message on to DefWindowProc.
LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (WindowTest::recording) WindowTest::seen.push_back(Seen{hwnd, msg, wParam, lParam});
  if (WindowTest::handler)
    if (std::optional<LRESULT> r = WindowTest::handler(hwnd, msg, wParam, lParam)) return *r;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterClasses() {
  // The classes outlast a test while SetUp runs for each one, so they are registered once per
  // process.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEX wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &Record;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = u"TestWindow";
  ASSERT_NE(RegisterClassEx(&wc), 0);
  wc.style = 0;
  wc.lpszClassName = u"TestWindowNoDbl";
  ASSERT_NE(RegisterClassEx(&wc), 0);
}

}  // namespace

void WindowTest::SetUp() {
  SetMessageClock(&clock);
  auto d = std::make_unique<HeadlessDisplay>();
  display = d.get();
  SetDisplay(std::move(d));
  RegisterClasses();
  seen.clear();
  handler = nullptr;
  recording = true;
  FlushInputEvents();
  ProcessMessages();
}

void WindowTest::TearDown() {
  // Has to come first: the handler may refer to the ending test's objects, and DestroyWindow still
  // sends messages.
  handler = nullptr;
  ReleaseCapture();
  for (HWND h : made)
    if (IsWindow(h)) DestroyWindow(h);
  ProcessMessages();
  FlushInputEvents();
  // Release every button and key so that the next test starts clean.
  BYTE none[256] = {};
  SetKeyboardState(none);
  SetDisplay(nullptr);
  // The clock is a member of the fixture, so it must be detached before the fixture goes.
  SetMessageClock(nullptr);
  seen.clear();
}

HWND WindowTest::Make(DWORD style, int x, int y, int w, int h, HWND parent, DWORD exStyle, bool dblClks) {
  HWND hwnd = CreateWindowEx(exStyle, dblClks ? u"TestWindow" : u"TestWindowNoDbl", u"Test", style, x, y, w, h, parent,
                             nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  made.push_back(hwnd);
  return hwnd;
}

void WindowTest::Pump() {
  TMsg m;
  // A handler that answers WM_PAINT must validate the window, or PeekMessage keeps returning the
  // message and the loop never ends.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

std::vector<Seen> WindowTest::Of(UINT msg, HWND hwnd) const {
  std::vector<Seen> out;
  for (const Seen& s : seen)
    if (s.msg == msg && (!hwnd || s.hwnd == hwnd)) out.push_back(s);
  return out;
}

std::vector<UINT> WindowTest::Numbers(HWND hwnd) const {
  std::vector<UINT> out;
  for (const Seen& s : seen)
    if (!hwnd || s.hwnd == hwnd) out.push_back(s.msg);
  return out;
}

DWORD WindowTest::Pixel(HWND topLevel, int x, int y) {
  cairo_surface_t* s = GetTopLevelSurface(topLevel);
  // No real pixel can equal this value, as the mask below clears the top byte.
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  auto v = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  return v & 0x00FFFFFF;
}

void WindowTest::FillWindowRect(HWND hwnd, RECT rect, COLORREF color) {
  HDC dc = GetWindowDC(hwnd);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, dc);
}

}  // namespace usertest
