// Keys typed on the keyboard layouts of several countries reach the focus
// window as the user types them: AltGr with a key, with Shift or without,
// is the character that layout puts there, handed over as typed text
// (WM_CHAR), never as Alt with the key; Alt with a key stays a system key
// (a menu's shortcut). The layout is set on the X server (setxkbmap) and
// the keys are pressed by key code through XTEST by another client, as
// a user's keyboard presses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/X11SessionSupport.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/user/Windows.h"

namespace {

struct TSeen {
  UINT msg;
  WPARAM wParam;
};
std::vector<TSeen> seen;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSCHAR)
    seen.push_back(TSeen{msg, wParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Key codes of the server's keyboard (evdev), the same in every layout.
constexpr unsigned kLeftAlt = 64, kRightAlt = 108, kLeftShift = 50, kF5 = 71;
constexpr unsigned kAE03 = 12, kAE05 = 14, kAE07 = 16, kAE08 = 17, kAE09 = 18, kAE10 = 19, kAE11 = 20;
constexpr unsigned kAD01 = 24, kAD03 = 26, kAC01 = 38, kAC02 = 39, kAC04 = 41;

struct TChordRow {
  std::vector<unsigned> keys;
  std::u16string typed;
};

struct TLayoutRow {
  const char* name;
  std::vector<std::string> setxkbmap;
  std::vector<TChordRow> chords;
};

const TLayoutRow kLayouts[] = {
    {"German",
     {"de"},
     {{{kRightAlt, kAD01}, u"@"},
      {{kRightAlt, kAD03}, u"\u20ac"},
      {{kRightAlt, kAE07}, u"{"},
      {{kRightAlt, kAE08}, u"["},
      {{kRightAlt, kAE09}, u"]"},
      {{kRightAlt, kAE10}, u"}"},
      {{kRightAlt, kAE11}, u"\\"}}},
    {"French",
     {"fr"},
     {{{kRightAlt, kAE10}, u"@"},
      {{kRightAlt, kAD03}, u"\u20ac"},
      {{kRightAlt, kLeftShift, kAE03}, u"\u00a3"},
      {{kRightAlt, kLeftShift, kAE10}, u"\u00b0"}}},
    {"Polish", {"pl"}, {{{kRightAlt, kAC01}, u"\u0105"}, {{kRightAlt, kLeftShift, kAD03}, u"\u0118"}}},
    {"US international", {"us", "-variant", "intl"}, {{{kRightAlt, kAC02}, u"\u00df"}, {{kRightAlt, kAE05}, u"\u20ac"}}},
};

class X11Layouts : public x11test::X11Session {
protected:
  // The server's layout; false when setxkbmap is missing or refused it.
  bool SetLayout(const std::vector<std::string>& arguments) {
    const std::string program = FindProgram("setxkbmap");
    if (program.empty()) return false;
    TChildProcess child;
    std::string error;
    if (!child.Start(TChildOptions(program, arguments), [](const std::string&) {}, error)) return false;
    return child.Wait() == 0;
  }
  // Types the chord, then F5 as the end: everything up to F5's key-up.
  std::vector<TSeen> Typed(const std::vector<unsigned>& keys) {
    seen.clear();
    peer->TypeChord(keys);
    peer->TypeChord({kF5});
    const bool ended = PumpUntil([] { return !seen.empty() && seen.back().msg == WM_KEYUP && seen.back().wParam == VK_F5; });
    EXPECT_TRUE(ended);
    return seen;
  }
  void TearDown() override {
    SetLayout({"us"});
    X11Session::TearDown();
  }
};

TEST_F(X11Layouts, AltGrTypesTheLayoutsCharactersAndAltStaysAlt) {
  if (FindProgram("setxkbmap").empty()) GTEST_SKIP() << "setxkbmap is not installed";
  HWND hwnd = ShowFocusedWindow(u"X11LayoutsTest", &Record);
  ASSERT_NE(hwnd, nullptr);
  for (const TLayoutRow& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(SetLayout(layout.setxkbmap));
    Typed({kF5});  // the program has heard of the new layout
    for (const TChordRow& chord : layout.chords) {
      SCOPED_TRACE(std::string("typed: ") + std::to_string(static_cast<int>(chord.typed[0])));
      std::u16string chars;
      for (const TSeen& s : Typed(chord.keys)) {
        EXPECT_NE(s.msg, static_cast<UINT>(WM_SYSKEYDOWN));
        EXPECT_NE(s.msg, static_cast<UINT>(WM_SYSCHAR));
        if (s.msg == WM_CHAR) chars += static_cast<char16_t>(s.wParam);
      }
      EXPECT_EQ(chars, chord.typed);
    }
    // Alt+F: the key F with Alt, as a menu's shortcut takes it.
    bool sysKey = false, sysChar = false;
    std::u16string chars;
    for (const TSeen& s : Typed({kLeftAlt, kAC04})) {
      sysKey = sysKey || (s.msg == WM_SYSKEYDOWN && s.wParam == 'F');
      sysChar = sysChar || (s.msg == WM_SYSCHAR && s.wParam == 'f');
      if (s.msg == WM_CHAR) chars += static_cast<char16_t>(s.wParam);
    }
    EXPECT_TRUE(sysKey);
    EXPECT_TRUE(sysChar);
    EXPECT_EQ(chars, u"");
  }
  DestroyWindow(hwnd);
}

}  // namespace
