// A modifier let go while another client held the keyboard (a window
// manager's own key: Alt+Space opens its window menu) never reaches the
// program as released; the next key says it is up, so that key is a plain
// one. The keys are typed by another client through XTEST.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"

namespace {

struct TKeySeen {
  UINT msg;
  WPARAM key;
  bool altHeld, ctrlHeld;
};
std::vector<TKeySeen> keysSeen;

LRESULT RecordKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)
    keysSeen.push_back(TKeySeen{msg, wParam, GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

using X11HeldModifiers = x11test::X11Session;

TEST_F(X11HeldModifiers, AModifierLetGoDuringAnotherClientsGrabIsUpForTheNextKey) {
  HWND hwnd = ShowFocusedWindow(u"X11HeldModifiersTest", &RecordKeys);
  ASSERT_NE(hwnd, nullptr);
  auto escapeSeen = [] {
    for (const TKeySeen& k : keysSeen)
      if (k.key == VK_ESCAPE) return true;
    return false;
  };
  struct TRow {
    const char* name;
    unsigned long modifier;
    UINT vk;
  };
  const TRow rows[] = {{"Alt", XK_Alt_L, VK_MENU}, {"Ctrl", XK_Control_L, VK_CONTROL}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    keysSeen.clear();
    peer->PressKey(row.modifier, true);
    ASSERT_TRUE(PumpUntil([&] { return !keysSeen.empty(); }));
    EXPECT_EQ(keysSeen.front().key, row.vk);
    ASSERT_TRUE(peer->GrabKeyboard());
    peer->PressKey(row.modifier, false);
    peer->UngrabKeyboard();
    peer->Type(XK_Escape);
    ASSERT_TRUE(PumpUntil(escapeSeen));
    const TKeySeen& escape = keysSeen.back();
    EXPECT_EQ(escape.msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_FALSE(escape.altHeld);
    EXPECT_FALSE(escape.ctrlHeld);
  }
  DestroyWindow(hwnd);
}

}  // namespace
