// Drop-down pop-ups on X11, beside a second X client: a pop-up whose class
// asks for a drop shadow is typed as a drop-down menu, and a pointer grab
// the display refuses or ends arrives as WM_CAPTURECHANGED, while the
// program's own release is no loss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"

namespace {

using x11test::X11Session;

int gCaptureChanges = 0;

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CAPTURECHANGED) ++gCaptureChanges;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class X11Popup : public X11Session {
protected:
  void SetUp() override {
    X11Session::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gCaptureChanges = 0;
    for (auto [name, style] : {std::pair{u"LumivoX11Popup", 0u}, std::pair{u"LumivoX11ShadowPopup", CS_DROPSHADOW}}) {
      WNDCLASSEX wc{};
      wc.cbSize = sizeof wc;
      wc.style = style;
      wc.lpfnWndProc = &PopupProc;
      wc.lpszClassName = name;
      RegisterClassEx(&wc);
    }
  }
  void TearDown() override {
    ReleaseCapture();
    for (HWND w : made) DestroyWindow(w);
    made.clear();
    X11Session::TearDown();
  }
  HWND Popup(bool shadow) {
    HWND w = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                            shadow ? u"LumivoX11ShadowPopup" : u"LumivoX11Popup", u"", WS_POPUP, 100, 100, 200, 150,
                            nullptr, nullptr, nullptr, nullptr);
    made.push_back(w);
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    display->Pump();
    return w;
  }
  // Serves both sides for a while without waiting for anything.
  void Settle() {
    int rounds = 0;
    PumpUntil([&] { return ++rounds > 5; });
  }
  std::vector<HWND> made;
};

TEST_F(X11Popup, DropShadowPopupsAreDropDownMenus) {
  HWND shadow = Popup(true);
  HWND plain = Popup(false);
  EXPECT_EQ(peer->WindowTypes(display->NativeWindow(shadow)),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"});
  EXPECT_TRUE(peer->WindowTypes(display->NativeWindow(plain)).empty());
}

// Another program holds the pointer: the capture is lost at once.
TEST_F(X11Popup, AGrabTheDisplayRefusesIsLost) {
  HWND popup = Popup(true);
  ASSERT_TRUE(peer->GrabPointer());
  SetCapture(popup);
  EXPECT_TRUE(PumpUntil([] { return gCaptureChanges > 0; }));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(gCaptureChanges, 1);
  peer->UngrabPointer();
}

// The grab ends on the server (its window was unmapped by another client).
TEST_F(X11Popup, AGrabTheServerEndsIsLost) {
  HWND popup = Popup(true);
  SetCapture(popup);
  Settle();
  ASSERT_EQ(GetCapture(), popup);
  EXPECT_EQ(gCaptureChanges, 0);
  peer->Unmap(display->NativeWindow(popup));
  EXPECT_TRUE(PumpUntil([] { return gCaptureChanges > 0; }));
  EXPECT_EQ(GetCapture(), nullptr);
}

// The program's own release is one change; the server's report of that
// ungrab, arriving later, does not take a capture set again since.
TEST_F(X11Popup, OurOwnReleaseIsNoLoss) {
  HWND popup = Popup(true);
  SetCapture(popup);
  Settle();
  ReleaseCapture();
  EXPECT_EQ(gCaptureChanges, 1);
  SetCapture(popup);
  Settle();
  EXPECT_EQ(GetCapture(), popup);
  EXPECT_EQ(gCaptureChanges, 1);
}

}  // namespace
