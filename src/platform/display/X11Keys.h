#pragma once
// Key events of the X display turned into the window system's key input: the
// virtual key of a keysym and the text a key press types. What Xlib reported
// of an event (keysyms, modifier state, the characters looked up, whether an
// input method took it) goes in, the key or text to inject comes out: a pure
// function, so that every case can be tried without a server. No Xlib header
// comes here (its global names clash with the program's).
#include <string>

#include "platform/rtl/WinTypes.h"

// Of the window system (platform/user/WindowSystem.h, which Xlib users cannot include).
struct THeldModifiers;

namespace xkeys {

// How the characters of a key press were looked up.
enum class TKeyLookup {
  Plain,    // XLookupString, no input context: Latin-1 bytes
  Context,  // Xutf8LookupString through the window's input context: UTF-8
};

// What a lookup through an input context found (Xutf8LookupString's status).
enum class TLookupStatus { Nothing, Chars, KeySym, Both };

// X modifier bits the translation looks at.
constexpr unsigned kShiftMask = 1u << 0;
constexpr unsigned kControlMask = 1u << 2;
constexpr unsigned kMod1Mask = 1u << 3;  // Alt and Meta
constexpr unsigned kMod5Mask = 1u << 7;  // the third level's shift (AltGr): no modifier of the window system

struct TKeyEvent {
  bool press = true;
  bool filtered = false;          // the input method took the event (XFilterEvent)
  unsigned keycode = 0;           // 0: made up by an input method to hand over committed text
  unsigned state = 0;             // X modifier mask
  unsigned long baseKeysym = 0;   // the key's keysym without modifiers (column 0)
  unsigned long keysym = 0;       // the keysym the lookup gave (0: none)
  TKeyLookup lookup = TKeyLookup::Plain;
  TLookupStatus status = TLookupStatus::Both;  // Context lookups only
  std::string chars;              // the characters the lookup gave
};

struct TKeyInput {
  enum class Kind {
    Nothing,  // nothing reaches the window system
    Key,      // a key went down or up (WM_KEYDOWN / WM_KEYUP); a key-down's text comes as WM_CHAR
    Text,     // text without a key (committed by an input method): WM_CHAR only
  };
  Kind kind = Kind::Nothing;
  UINT vk = 0;
  bool down = false;
  std::u16string text;  // UTF-16: above U+FFFF as a surrogate pair
};

TKeyInput TranslateKeyEvent(const TKeyEvent& e);

// The virtual key of a keysym; 0 when it has none.
UINT VkFromKeysym(unsigned long keysym);

// The modifiers an event's X state says are held. The lock bits (Caps Lock,
// Num Lock on Mod2) and the logo key are no modifier of the window system.
THeldModifiers HeldModifiers(unsigned state);

}  // namespace xkeys
