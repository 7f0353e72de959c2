#include "skin/KXApiHook.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/user/ScrollHooks.h"

namespace {

// The trampolines the inline hooks handed out: only these can be removed.
// Never freed: hooks come out in other libraries' finalisation.
std::vector<void*>& InlineTrampolines() {
  static auto* list = new std::vector<void*>();
  return *list;
}

}  // namespace

bool HookProc(const UnicodeString& moduleName, const UnicodeString& procName, void* replacement, void*& trampoline) {
  trampoline = nullptr;
  TScrollFunction f;
  if (!SameText(moduleName, u"user32.dll") || !ScrollFunctionByName(procName, &f)) return false;
  return InstallInlineHook(ScrollFunctionAddress(f), replacement, trampoline);
}

bool InstallInlineHook(void* target, void* replacement, void*& trampoline) {
  trampoline = nullptr;
  TScrollFunction f;
  if (!replacement || !ScrollFunctionByAddress(target, &f)) return false;
  trampoline = ReplaceScrollEntry(f, replacement);
  if (!trampoline) return false;
  InlineTrampolines().push_back(trampoline);
  return true;
}

bool RemoveInlineHook(void* trampoline) {
  if (!trampoline) return false;
  auto& list = InlineTrampolines();
  // The newest hook handed out this trampoline (the same entry can lie below
  // several hooks of one function over time, never below two at once).
  auto it = std::find(list.rbegin(), list.rend(), trampoline);
  if (it == list.rend() || !RestoreScrollEntry(trampoline)) return false;
  list.erase(std::next(it).base());
  return true;
}

void* ResolveJumpStub(void* address) { return address; }

int HookImport(void* target, void* replacement, void*& real) {
  real = ResolveJumpStub(target);
  TScrollFunction f;
  if (!replacement || !ScrollFunctionByAddress(target, &f)) return 0;
  if (void* below = ScrollEntryBelow(f, replacement)) {
    // Already in place (also under newer hooks): it still calls on the entry
    // below it, and a second place would make it call itself.
    real = below;
    return 0;
  }
  void* below = ReplaceScrollEntry(f, replacement);
  if (!below) return 0;
  real = below;
  return 1;
}
