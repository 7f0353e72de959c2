// A top-level window iconified, maximised and restored by the window
// manager, beside a second X client standing in for the manager: the
// program hears of it, and its own restore later (a second start of the
// program brings the window back) maps the window again. The manager places
// the window first and writes its state after, one axis at a time or both at
// once, and on a restore takes the last state away by an empty list or by
// deleting the property, as managers differ: the program follows the whole
// change once, whatever way it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

using X11Maximized = X11Iconic;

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

TEST_F(X11Maximized, TheProgramFollowsTheManagersStateHoweverItIsWritten) {
  const std::string vert = "_NET_WM_STATE_MAXIMIZED_VERT", horz = "_NET_WM_STATE_MAXIMIZED_HORZ";
  const struct {
    const char* name;
    bool stepStateRead;  // the first axis's state is read before the second step
    bool deleted;        // the restore deletes the property
  } managers[] = {
      {"each step read, restore leaves an empty list", true, false},
      {"each step read, restore deletes the property", true, true},
      {"state read after both steps, restore deletes the property", false, true},
  };
  for (const auto& manager : managers) {
    SCOPED_TRACE(manager.name);
    window = CreateWindowEx(WS_EX_APPWINDOW, u"LumivoX11Iconic", u"Maximized", WS_OVERLAPPEDWINDOW, 100, 100, 300,
                            200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    const unsigned long xid = display->NativeWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return peer->Viewable(xid); }));

    // Maximised one axis at a time: the first step alone changes nothing.
    peer->Configure(xid, 100, 0, 300, 768);
    if (manager.stepStateRead) {
      peer->SetNetState(xid, {vert});
      display->Sync();  // the peer's changes are reported to us by now
      PumpUntil([] { return true; });
      EXPECT_FALSE(IsZoomed(window)) << "one axis is no maximise";
    }
    peer->Configure(xid, 0, 0, 1024, 768);
    peer->SetNetState(xid, {vert, horz});
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(window); }));

    // Restored: the place first, then the state goes.
    peer->Configure(xid, 100, 100, 300, 200);
    peer->SetNetState(xid, {}, manager.deleted);
    EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(window); })) << "the manager's restore reached the program";
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{100, 100, 400, 300})) << "back at the place from before either axis was maximised";
    DestroyWindow(window);
    window = nullptr;
  }
}

}  // namespace
