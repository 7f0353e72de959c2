#pragma once
// Replaceable entries behind the window system's scroll-bar functions.
//
// SetScrollInfo, SetScrollPos, SetScrollRange and GetScrollInfo (Windows.h)
// repaint a window's standard scroll bars without any message the window
// could intercept. A skin that paints the bars itself therefore needs to
// stand between the callers and the window system: each of the four public
// functions calls its current entry, which is the window system's own code
// until a replacement is installed. A replacement receives the entry it
// replaced and may call it (with redraw switched off, say); taking the
// newest replacement out makes that entry current again.
//
// Replacements stack: each one calls on the entry below it, so only the
// newest of a function can be taken out (the others still call through it).
// Entries are read on every call from any thread; they are changed on the
// main thread, in practice once at start and once at the end.
#include "platform/user/Windows.h"

// The functions that can be replaced.
enum class TScrollFunction { SetScrollInfo, SetScrollPos, SetScrollRange, GetScrollInfo };

// The entries, with the public functions' signatures.
using TSetScrollInfoEntry = int (*)(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw);
using TSetScrollPosEntry = int (*)(HWND hwnd, int bar, int pos, bool redraw);
using TSetScrollRangeEntry = bool (*)(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
using TGetScrollInfoEntry = bool (*)(HWND hwnd, int bar, SCROLLINFO* si);

// An entry or a public function as a plain address.
using TScrollEntryAddress = void*;

// Replacements one function can hold at a time.
constexpr int kMaxScrollReplacements = 16;

// The function of a name ("SetScrollInfo", case-sensitive as the platform's
// export names); false for any other name.
bool ScrollFunctionByName(const UnicodeString& name, TScrollFunction* function);
// The function whose public address or current entry the address is; false
// for anything else.
bool ScrollFunctionByAddress(TScrollEntryAddress address, TScrollFunction* function);
// The public function's own address (&::SetScrollInfo, ...).
TScrollEntryAddress ScrollFunctionAddress(TScrollFunction function);
// The entry the public function calls now.
TScrollEntryAddress CurrentScrollEntry(TScrollFunction function);
// The entry a replacement installed for the function calls on; nil when the
// replacement is not installed there.
TScrollEntryAddress ScrollEntryBelow(TScrollFunction function, TScrollEntryAddress replacement);

// Makes the replacement the function's current entry and returns the entry it
// replaced (what the replacement calls on); nil for a nil replacement, one
// already installed for the function (it keeps one entry to call on, so a
// second place in the chain would call round in a circle), or when the
// function holds kMaxScrollReplacements already.
TScrollEntryAddress ReplaceScrollEntry(TScrollFunction function, TScrollEntryAddress replacement);
// Takes out the newest replacement of the function whose entry below is
// `previous`, which becomes current again; false when no function's newest
// replacement calls on it.
bool RestoreScrollEntry(TScrollEntryAddress previous);
