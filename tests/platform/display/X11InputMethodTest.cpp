// Keys typed on X11 reach the focus window as WM_KEYDOWN / WM_CHAR through
// the input method: Xlib's built-in compose handling here (no method server
// runs under Xvfb), with the compose sequences of tests/data/x11input. The
// keys are typed by another client through XTEST.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/X11SessionSupport.h"
#include "platform/user/Windows.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM wParam;
};
std::vector<Seen> seen;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) seen.push_back(Seen{msg, wParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Stroke {
  unsigned long keysym;
  bool shift = false;
};

struct Row {
  const char* name;
  std::vector<Stroke> keys;
  std::u16string chars;         // the WM_CHARs
  std::vector<UINT> keyDowns;   // the WM_KEYDOWNs
};

const Row kRows[] = {
    {"plain keys", {{XK_a}, {XK_b, true}, {XK_Return}, {XK_Left}}, u"aB\r", {'A', VK_SHIFT, 'B', VK_RETURN, VK_LEFT}},
    // The keys of a compose sequence are the method's: no key-downs.
    {"compose e acute", {{XK_Multi_key}, {XK_apostrophe}, {XK_e}}, u"\u00e9", {}},
    {"compose beyond U+FFFF", {{XK_Multi_key}, {XK_g}, {XK_c}}, u"\U0001D11E", {}},
    {"compose longer than a first lookup",
     {{XK_Multi_key}, {XK_l}, {XK_l}},
     u"\u00dcn\u00efc\u00f6d\u00e9 text committed at once, longer than sixty-four bytes of UTF-8: \U0001D11E \u2026",
     {}},
    {"sequence broken off", {{XK_Multi_key}, {XK_apostrophe}, {XK_Left}}, u"", {}},
};

// XMODIFIERS naming no method, or one whose server does not run: both end
// with the built-in compose handling.
class X11InputMethod : public x11test::X11Session, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    setenv("XMODIFIERS", GetParam(), 1);
    const char* data = std::getenv("LUMIVO_TEST_DATA");
    setenv("XCOMPOSEFILE", (std::string(data ? data : "tests/data") + "/x11input/Compose").c_str(), 1);
    X11Session::SetUp();
  }
};

TEST_P(X11InputMethod, KeysBecomeCharsAtTheFocusWindow) {
  HWND hwnd = ShowFocusedWindow(u"X11InputMethodTest", &Record);
  ASSERT_NE(hwnd, nullptr);

  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    seen.clear();
    for (const Stroke& k : row.keys) peer->Type(k.keysym, k.shift);
    peer->Type(XK_F5);  // the end: its key-up comes after everything above
    ASSERT_TRUE(PumpUntil([] { return !seen.empty() && seen.back().msg == WM_KEYUP && seen.back().wParam == VK_F5; }));
    std::u16string chars;
    std::vector<UINT> downs;
    for (const Seen& s : seen) {
      if (s.msg == WM_CHAR) chars += static_cast<char16_t>(s.wParam);
      if (s.msg == WM_KEYDOWN && s.wParam != VK_F5) downs.push_back(static_cast<UINT>(s.wParam));
    }
    EXPECT_EQ(chars, row.chars);
    EXPECT_EQ(downs, row.keyDowns);
  }
  DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Methods, X11InputMethod, ::testing::Values("@im=none", "@im=lumivo-absent"));

}  // namespace
