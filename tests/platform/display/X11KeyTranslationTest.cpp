// X key events -> the window system's key input: virtual key and typed text,
// looked up without an input context (XLookupString, Latin-1) and through one
// (Xutf8LookupString), including what an input method commits.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/display/X11Keys.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/Windows.h"

namespace {

using xkeys::TKeyEvent;
using xkeys::TKeyInput;
using xkeys::TKeyLookup;
using xkeys::TLookupStatus;
using Kind = TKeyInput::Kind;

struct Row {
  const char* name;
  TKeyEvent event;
  Kind kind;
  UINT vk;
  bool down;
  std::u16string text;
};

constexpr unsigned kKeyA = 38, kKey1 = 10, kKeyReturn = 36, kKeyDelete = 119, kKeyLeft = 113, kKeyShift = 50;
constexpr unsigned kKeyE = 26, kKeyAcute = 48;
constexpr unsigned long kNoSymbol = 0;

TKeyEvent Plain(unsigned keycode, unsigned long base, unsigned long sym, std::string chars, unsigned state = 0,
                bool press = true) {
  TKeyEvent e;
  e.press = press;
  e.keycode = keycode;
  e.baseKeysym = base;
  e.keysym = sym;
  e.chars = std::move(chars);
  e.state = state;
  e.lookup = TKeyLookup::Plain;
  return e;
}

TKeyEvent Context(unsigned keycode, unsigned long base, unsigned long sym, TLookupStatus status, std::string chars,
                  unsigned state = 0) {
  TKeyEvent e = Plain(keycode, base, sym, std::move(chars), state);
  e.lookup = TKeyLookup::Context;
  e.status = status;
  return e;
}

TKeyEvent Filtered(TKeyEvent e) {
  e.filtered = true;
  return e;
}

const Row kRows[] = {
    // Without an input context.
    {"letter", Plain(kKeyA, XK_a, XK_a, "a"), Kind::Key, 'A', true, u"a"},
    {"shifted letter", Plain(kKeyA, XK_a, XK_A, "A", xkeys::kShiftMask), Kind::Key, 'A', true, u"A"},
    {"control letter", Plain(kKeyA, XK_a, XK_a, "\x01", xkeys::kControlMask), Kind::Key, 'A', true, u"\x01"},
    {"control digit is a shortcut", Plain(kKey1, XK_1, XK_1, "1", xkeys::kControlMask), Kind::Key, '1', true, u""},
    {"return", Plain(kKeyReturn, XK_Return, XK_Return, "\r"), Kind::Key, VK_RETURN, true, u"\r"},
    {"delete types nothing", Plain(kKeyDelete, XK_Delete, XK_Delete, "\x7f"), Kind::Key, VK_DELETE, true, u""},
    {"arrow", Plain(kKeyLeft, XK_Left, XK_Left, ""), Kind::Key, VK_LEFT, true, u""},
    {"key of a layout without virtual key", Plain(kKeyE, XK_eacute, XK_eacute, "\xe9"), Kind::Text, 0, true, u"\u00e9"},
    {"keysym beyond U+FFFF", Plain(kKeyE, 0x0101D11E, 0x0101D11E, ""), Kind::Text, 0, true, u"\U0001D11E"},
    {"dead key alone", Plain(kKeyAcute, XK_dead_acute, XK_dead_acute, ""), Kind::Nothing, 0, true, u""},
    {"release", Plain(kKeyA, XK_a, XK_a, "a", 0, false), Kind::Key, 'A', false, u""},
    {"modifier", Plain(kKeyShift, XK_Shift_L, XK_Shift_L, ""), Kind::Key, VK_LSHIFT, true, u""},
    // Through an input context.
    {"context letter", Context(kKeyA, XK_a, XK_a, TLookupStatus::Both, "a"), Kind::Key, 'A', true, u"a"},
    {"context control letter", Context(kKeyA, XK_a, XK_a, TLookupStatus::Both, "\x03", xkeys::kControlMask), Kind::Key,
     'A', true, u"\x03"},
    {"context control digit", Context(kKey1, XK_1, XK_1, TLookupStatus::Both, "1", xkeys::kControlMask), Kind::Key, '1',
     true, u""},
    {"context arrow", Context(kKeyLeft, XK_Left, XK_Left, TLookupStatus::KeySym, ""), Kind::Key, VK_LEFT, true, u""},
    {"context Latin-1 key is UTF-8", Context(kKeyE, XK_eacute, XK_eacute, TLookupStatus::Both, "\xc3\xa9"), Kind::Text,
     0, true, u"\u00e9"},
    {"composed text", Context(0, kNoSymbol, kNoSymbol, TLookupStatus::Chars, "\xc3\xa9"), Kind::Text, 0, true, u"\u00e9"},
    {"committed beyond U+FFFF", Context(0, kNoSymbol, kNoSymbol, TLookupStatus::Chars, "\xf0\x9d\x84\x9e"), Kind::Text, 0,
     true, u"\U0001D11E"},
    {"committed with control held", Context(0, kNoSymbol, kNoSymbol, TLookupStatus::Chars, "\xe4\xb8\xad\xe6\x96\x87",
                                            xkeys::kControlMask),
     Kind::Text, 0, true, u"\u4e2d\u6587"},
    {"chars ignored when the status has none", Context(kKeyA, XK_a, XK_a, TLookupStatus::KeySym, "a"), Kind::Key, 'A',
     true, u""},
    {"nothing looked up", Context(kKeyAcute, XK_dead_acute, kNoSymbol, TLookupStatus::Nothing, ""), Kind::Nothing, 0,
     true, u""},
    // Taken by the input method: neither key nor text.
    {"filtered press", Filtered(Context(kKeyE, XK_e, XK_e, TLookupStatus::Both, "e")), Kind::Nothing, 0, false, u""},
    {"filtered release", Filtered(Plain(kKeyE, XK_e, XK_e, "", 0, false)), Kind::Nothing, 0, false, u""},
};

TEST(X11KeyTranslation, EventsBecomeKeysAndText) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TKeyInput in = xkeys::TranslateKeyEvent(row.event);
    EXPECT_EQ(in.kind, row.kind);
    if (row.kind == Kind::Nothing) continue;
    EXPECT_EQ(in.vk, row.vk);
    EXPECT_EQ(in.down, row.down);
    EXPECT_EQ(in.text, row.text);
  }
}

// AltGr chooses the third (with Shift the fourth) level of the key pressed
// with it: the character that level gives is typed as text, whatever the
// lookup, and the key is no key of its first level (AltGr+Q is "@", not a
// Q for a shortcut). AltGr alone is no key of the window system. Alt keeps
// its keys: Alt+F is the key F with Alt (a menu's shortcut). The keycodes
// and keysyms are those the layouts give (xkeyboard-config).
TEST(X11KeyTranslation, TheThirdLevelIsTextInEveryLayout) {
  constexpr unsigned kAltGr = xkeys::kMod5Mask, kShift = xkeys::kShiftMask;
  constexpr unsigned kRightAlt = 108, kAD01 = 24, kAD03 = 26, kAC01 = 38, kAC02 = 39, kAE03 = 12, kAE05 = 14,
                     kAE07 = 16, kAE08 = 17, kAE09 = 18, kAE10 = 19, kAE11 = 20, kAD04 = 27;
  struct TLevelRow {
    const char* name;
    unsigned keycode;
    unsigned long base, sym;
    unsigned state;
    std::string plainChars, utf8;  // what XLookupString and Xutf8LookupString give
    std::u16string text;
  };
  const TLevelRow rows[] = {
      {"de AltGr+Q", kAD01, XK_q, XK_at, kAltGr, "@", "@", u"@"},
      {"de AltGr+E", kAD03, XK_e, XK_EuroSign, kAltGr, "", "\xe2\x82\xac", u"\u20ac"},
      {"de AltGr+7", kAE07, XK_7, XK_braceleft, kAltGr, "{", "{", u"{"},
      {"de AltGr+8", kAE08, XK_8, XK_bracketleft, kAltGr, "[", "[", u"["},
      {"de AltGr+9", kAE09, XK_9, XK_bracketright, kAltGr, "]", "]", u"]"},
      {"de AltGr+0", kAE10, XK_0, XK_braceright, kAltGr, "}", "}", u"}"},
      {"de AltGr+sharp s", kAE11, XK_ssharp, XK_backslash, kAltGr, "\\", "\\", u"\\"},
      {"fr AltGr+a grave", kAE10, XK_agrave, XK_at, kAltGr, "@", "@", u"@"},
      {"fr AltGr+3", kAE03, XK_quotedbl, XK_numbersign, kAltGr, "#", "#", u"#"},
      {"fr Shift+AltGr+3", kAE03, XK_quotedbl, XK_sterling, kAltGr | kShift, "\xa3", "\xc2\xa3", u"\u00a3"},
      {"fr Shift+AltGr+a grave", kAE10, XK_agrave, XK_degree, kAltGr | kShift, "\xb0", "\xc2\xb0", u"\u00b0"},
      {"pl AltGr+A", kAC01, XK_a, XK_aogonek, kAltGr, "", "\xc4\x85", u"\u0105"},
      {"pl Shift+AltGr+E", kAD03, XK_e, XK_Eogonek, kAltGr | kShift, "", "\xc4\x98", u"\u0118"},
      {"us-intl AltGr+S", kAC02, XK_s, XK_ssharp, kAltGr, "\xdf", "\xc3\x9f", u"\u00df"},
      {"us-intl AltGr+5", kAE05, XK_5, XK_EuroSign, kAltGr, "", "\xe2\x82\xac", u"\u20ac"},
      {"us-intl AltGr+Q", kAD01, XK_q, XK_adiaeresis, kAltGr, "\xe4", "\xc3\xa4", u"\u00e4"},
      {"ru, a key of the Cyrillic group", kAD04, XK_r, XK_Cyrillic_ka, 0, "", "\xd0\xba", u"\u043a"},
  };
  for (const TLevelRow& row : rows) {
    for (bool context : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (context ? ", input context" : ", no input context"));
      const TKeyEvent e = context ? Context(row.keycode, row.base, row.sym, TLookupStatus::Both, row.utf8, row.state)
                                  : Plain(row.keycode, row.base, row.sym, row.plainChars, row.state);
      const TKeyInput in = xkeys::TranslateKeyEvent(e);
      EXPECT_EQ(in.kind, row.state & kAltGr ? Kind::Text : Kind::Key);
      EXPECT_EQ(in.text, row.text);
      EXPECT_FALSE(xkeys::HeldModifiers(row.state).alt);
    }
  }
  // AltGr alone, pressed and let go.
  for (bool press : {true, false}) {
    const TKeyInput in = xkeys::TranslateKeyEvent(Plain(kRightAlt, XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, "", 0, press));
    EXPECT_EQ(in.kind, Kind::Nothing);
  }
  // Alt (Mod1) and the right Alt of a layout without a third level stay Alt.
  EXPECT_EQ(xkeys::TranslateKeyEvent(Plain(kRightAlt, XK_Alt_R, XK_Alt_R, "")).vk, static_cast<UINT>(VK_RMENU));
  const TKeyInput altF = xkeys::TranslateKeyEvent(Plain(41, XK_f, XK_f, "f", xkeys::kMod1Mask));
  EXPECT_EQ(altF.kind, Kind::Key);
  EXPECT_EQ(altF.vk, static_cast<UINT>('F'));
  EXPECT_TRUE(xkeys::HeldModifiers(xkeys::kMod1Mask).alt);
  // AltGr with a key that types nothing there is that key.
  EXPECT_EQ(xkeys::TranslateKeyEvent(Plain(kKeyLeft, XK_Left, XK_Left, "", kAltGr)).vk, static_cast<UINT>(VK_LEFT));
}

// The modifiers an event's state reports, which release what the program
// still holds and the display does not: the lock keys and the logo key are
// none of them, so a tester's Num Lock or Caps Lock changes nothing.
TEST(X11KeyTranslation, TheStateOfAnEventSaysWhichModifiersAreHeld) {
  constexpr unsigned kLock = 1u << 1, kMod2 = 1u << 4, kMod4 = 1u << 6;
  struct TStateRow {
    const char* name;
    unsigned state;
    bool shift, control, alt;
  };
  const TStateRow rows[] = {
      {"none", 0, false, false, false},
      {"Num Lock and Caps Lock on", kMod2 | kLock, false, false, false},
      {"the logo key", kMod4, false, false, false},
      {"Shift", xkeys::kShiftMask, true, false, false},
      {"Ctrl with Num Lock on", xkeys::kControlMask | kMod2, false, true, false},
      {"Alt", xkeys::kMod1Mask, false, false, true},
      {"AltGr, the third level's shift: no Alt", xkeys::kMod5Mask, false, false, false},
      {"Alt with AltGr", xkeys::kMod1Mask | xkeys::kMod5Mask, false, false, true},
      {"Ctrl+Alt+Shift", xkeys::kShiftMask | xkeys::kControlMask | xkeys::kMod1Mask, true, true, true},
  };
  for (const TStateRow& row : rows) {
    SCOPED_TRACE(row.name);
    const THeldModifiers held = xkeys::HeldModifiers(row.state);
    EXPECT_EQ(held.shift, row.shift);
    EXPECT_EQ(held.control, row.control);
    EXPECT_EQ(held.alt, row.alt);
  }
}

}  // namespace
