// A top-level window iconified by the window manager, beside a second X
// client standing in for the manager: the program hears of it, and its own
// restore later (a second start of the program brings the window back)
// maps the window again.
#include <gtest/gtest.h>

#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"

namespace {

using x11test::X11Session;

class X11Iconic : public X11Session {
protected:
  void SetUp() override {
    X11Session::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = u"LumivoX11Iconic";
    RegisterClassEx(&wc);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
    X11Session::TearDown();
  }
  HWND window = nullptr;
};

TEST_F(X11Iconic, ARestoreMapsAWindowTheManagerIconified) {
  window = CreateWindowEx(WS_EX_APPWINDOW, u"LumivoX11Iconic", u"Iconic", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                          nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  const unsigned long xid = display->NativeWindow(window);
  ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xid); }));

  peer->Iconify(xid);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(window); })) << "the program heard of the manager's iconify";
  EXPECT_FALSE(peer->Viewable(xid));

  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] { return peer->Viewable(xid); })) << "the restore maps the window again";
  EXPECT_FALSE(IsIconic(window));
}

}  // namespace
