#pragma once
// Redirecting a function of the window system to a replacement of the
// program's own, for the skinned scroll bars, which must repaint after the
// calls that repaint a window's standard bars without a message.
//
// The functions that can be redirected are the window system's replaceable
// scroll-bar entries (platform/user/ScrollHooks.h), the "user32.dll"
// functions SetScrollInfo, SetScrollPos, SetScrollRange and GetScrollInfo.
// Two ways lead there:
// - an inline hook puts the replacement in front of the function and hands
//   back the trampoline: the entry the replacement calls on to run the
//   function's own code. Removing it makes that entry current again.
// - an import hook does the same for good (it is never undone) and counts
//   the entries it changed: one, or none when the replacement is there already.
// Addresses are plain pointers: a public function's (&::SetScrollInfo) or an
// entry's. Main thread only, as the entries are changed.
#include "platform/rtl/System.h"

// The module must be "user32.dll" (any case) and the name one of the four
// functions; then InstallInlineHook on the function. False, and a nil
// trampoline, for anything else.
bool HookProc(const UnicodeString& moduleName, const UnicodeString& procName, void* replacement, void*& trampoline);
// Target: a public function's address or the current entry of one. False,
// and a nil trampoline, for another target, a nil replacement, a replacement
// already installed for the function, or when the function holds as many
// replacements as it can.
bool InstallInlineHook(void* target, void* replacement, void*& trampoline);
// Takes out the inline hook whose trampoline this is, restoring the entry.
// False for nil, for a trampoline no inline hook handed out, and while a
// newer replacement of the same function still calls on the hook.
bool RemoveInlineHook(void* trampoline);
// There are no jump stubs in front of our functions: the address itself.
void* ResolveJumpStub(void* address);
// Real := the entry the replacement calls on (also when it was installed
// before); the replacement becomes the function's entry for good. Returns 1,
// or 0 when the replacement is installed already (current or under newer
// hooks) or the target is not a replaceable function (Real is then the
// target itself).
int HookImport(void* target, void* replacement, void*& real);
