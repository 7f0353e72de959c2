#include "platform/display/X11Keys.h"

// keysym.h only defines the XK_ numbers; X.h would bring names that clash.
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/rtl/SysUtils.h"
#include "platform/user/WindowSystem.h"

namespace xkeys {

namespace {

using KeySym = unsigned long;

// Virtual-key numbers of the window system (its public values).
enum : UINT {
  kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20,
  kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
  kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E, kLWin = 0x5B, kRWin = 0x5C, kApps = 0x5D, kNumpad0 = 0x60,
  kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70, kNumLock = 0x90,
  kScroll = 0x91, kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2, kRControl = 0xA3, kLMenu = 0xA4, kRMenu = 0xA5,
  kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0,
  kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE
};


UINT VkOf(KeySym k) {
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(kF1 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<UINT>(kNumpad0 + (k - XK_KP_0));
  switch (k) {
    case XK_Return:
    case XK_KP_Enter: return kReturn;
    case XK_BackSpace: return kBack;
    case XK_Tab:
    case XK_ISO_Left_Tab: return kTab;
    case XK_Escape: return kEscape;
    case XK_space: return kSpace;
    case XK_Left: case XK_KP_Left: return kLeft;
    case XK_Right: case XK_KP_Right: return kRight;
    case XK_Up: case XK_KP_Up: return kUp;
    case XK_Down: case XK_KP_Down: return kDown;
    case XK_Home: case XK_KP_Home: return kHome;
    case XK_End: case XK_KP_End: return kEnd;
    case XK_Prior: case XK_KP_Prior: return kPrior;
    case XK_Next: case XK_KP_Next: return kNext;
    case XK_Insert: case XK_KP_Insert: return kInsert;
    case XK_Delete: case XK_KP_Delete: return kDelete;
    case XK_Shift_L: return kLShift;
    case XK_Shift_R: return kRShift;
    case XK_Control_L: return kLControl;
    case XK_Control_R: return kRControl;
    case XK_Alt_L: case XK_Meta_L: return kLMenu;
    // AltGr (ISO_Level3_Shift) is no Alt: it chooses the characters of the
    // key pressed with it, so it has no virtual key of its own.
    case XK_Alt_R: case XK_Meta_R: return kRMenu;
    case XK_Caps_Lock: return kCapital;
    case XK_Num_Lock: return kNumLock;
    case XK_Scroll_Lock: return kScroll;
    case XK_Pause: return kPause;
    case XK_Print: return kSnapshot;
    case XK_Menu: return kApps;
    case XK_Super_L: return kLWin;
    case XK_Super_R: return kRWin;
    case XK_KP_Multiply: return kMultiply;
    case XK_KP_Add: return kAdd;
    case XK_KP_Subtract: return kSubtract;
    case XK_KP_Decimal: return kDecimal;
    case XK_KP_Divide: return kDivide;
    case XK_semicolon: return kOem1;
    case XK_equal: return kOemPlus;
    case XK_comma: return kOemComma;
    case XK_minus: return kOemMinus;
    case XK_period: return kOemPeriod;
    case XK_slash: return kOem2;
    case XK_grave: return kOem3;
    case XK_bracketleft: return kOem4;
    case XK_backslash: return kOem5;
    case XK_bracketright: return kOem6;
    case XK_apostrophe: return kOem7;
    default: return 0;
  }
}

// The character a key types without an input context, from its keysym
// (every keysym that stands for a character: Latin-1, the Unicode range and
// the older sets, Latin-2 to Latin-9, Greek, Cyrillic, the euro sign...); a
// control character from the lookup.
std::u16string TextFromKeysym(KeySym k, const std::string& lookup) {
  if (lookup.size() == 1 && static_cast<unsigned char>(lookup[0]) < 0x20) return std::u16string(1, static_cast<char16_t>(lookup[0]));
  unsigned long cp = 0;
  if (k == XK_KP_Space)
    cp = ' ';
  else if (k >= XK_KP_0 && k <= XK_KP_9)
    cp = '0' + (k - XK_KP_0);
  else if (k <= 0x1FFFFFFF)
    cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(k));
  // Keys that act (Return, Tab, Delete, the keypad's operators as keys)
  // give control characters through the lookup above, not here.
  if (cp < 0x20 || cp == 0x7F) return {};
  std::u16string s;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    s += static_cast<char16_t>(0xD800 + (cp >> 10));
    s += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    s += static_cast<char16_t>(cp);
  }
  return s;
}

// What a key press types, as a window of the platform gets it: no character
// for Delete, and with Control only the control characters (Ctrl+A gives
// 0x01): a printable character typed with Control is a shortcut.
std::u16string Typed(std::u16string text, unsigned state) {
  if (text == u"\x7f") return {};
  bool printable = false;
  for (char16_t c : text) printable = printable || c >= 0x20;
  if ((state & kControlMask) && printable) return {};
  return text;
}

}  // namespace

UINT VkFromKeysym(unsigned long keysym) { return VkOf(static_cast<KeySym>(keysym)); }

THeldModifiers HeldModifiers(unsigned state) {
  THeldModifiers held;
  held.shift = (state & kShiftMask) != 0;
  held.control = (state & kControlMask) != 0;
  // The third level's shift (Mod5, AltGr) is not Alt.
  held.alt = (state & kMod1Mask) != 0;
  return held;
}

TKeyInput TranslateKeyEvent(const TKeyEvent& e) {
  TKeyInput out;
  if (e.filtered) return out;  // the input method's: it hands back what it makes of it
  out.vk = e.keycode ? VkOf(e.baseKeysym) : 0;
  if (!out.vk && e.keycode) out.vk = VkOf(e.keysym);
  out.down = e.press;
  if (e.press) {
    std::u16string text;
    if (e.lookup == TKeyLookup::Plain)
      text = TextFromKeysym(e.keysym, e.chars);
    else if (e.status == TLookupStatus::Chars || e.status == TLookupStatus::Both)
      text = UTF8ToString(e.chars);
    // Text an input method committed is the user's whatever the modifiers.
    out.text = e.keycode ? Typed(std::move(text), e.state) : std::move(text);
  }
  // A character of the third level (AltGr with the key) is text where
  // text is typed, not the key of its first level: AltGr+Q on a German
  // keyboard types "@" and is no Q for a shortcut to take.
  if (e.press && e.keycode && (e.state & kMod5Mask) && !out.text.empty() && out.text[0] >= 0x20) out.vk = 0;
  if (out.vk)
    out.kind = TKeyInput::Kind::Key;
  else if (!out.text.empty())
    out.kind = TKeyInput::Kind::Text;
  return out;
}

}  // namespace xkeys
