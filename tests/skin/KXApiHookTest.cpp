// Hooks on the window system's replaceable scroll-bar entries: finding the
// function, calling on to the entry below, taking a hook out, import hooks.
#include "skin/KXApiHook.h"

#include <gtest/gtest.h>

#include "platform/user/ScrollHooks.h"
#include "platform/user/UserTestSupport.h"

namespace {

template <class F>
void* Address(F f) {
  return reinterpret_cast<void*>(f);
}

int NoPos(HWND, int, int, bool) { return 0; }

TEST(ApiHook, HookProcFindsOnlyTheScrollFunctionsOfUser32) {
  const struct {
    const char16_t* module;
    const char16_t* proc;
    bool found;
  } cases[] = {
      {u"user32.dll", u"SetScrollPos", true},    {u"USER32.DLL", u"SetScrollPos", true},
      {u"kernel32.dll", u"SetScrollPos", false}, {u"user32", u"SetScrollPos", false},
      {u"user32.dll", u"DispatchMessageW", false}, {u"user32.dll", u"setscrollpos", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(UnicodeString(c.module) + u" " + c.proc).c_str());
    void* trampoline = reinterpret_cast<void*>(1);
    TScrollEntryAddress before = CurrentScrollEntry(TScrollFunction::SetScrollPos);
    EXPECT_EQ(HookProc(c.module, c.proc, Address(&NoPos), trampoline), c.found);
    if (!c.found) {
      EXPECT_EQ(trampoline, nullptr);
      EXPECT_EQ(CurrentScrollEntry(TScrollFunction::SetScrollPos), before);
      continue;
    }
    EXPECT_EQ(trampoline, before);
    EXPECT_EQ(CurrentScrollEntry(TScrollFunction::SetScrollPos), Address(&NoPos));
    EXPECT_TRUE(RemoveInlineHook(trampoline));
    EXPECT_EQ(CurrentScrollEntry(TScrollFunction::SetScrollPos), before);
  }
  void* trampoline = nullptr;
  EXPECT_FALSE(HookProc(u"user32.dll", u"SetScrollPos", nullptr, trampoline));
  EXPECT_FALSE(InstallInlineHook(Address(&NoPos), Address(&NoPos), trampoline));  // not a scroll function
  EXPECT_EQ(trampoline, nullptr);
  EXPECT_FALSE(RemoveInlineHook(nullptr));
  EXPECT_EQ(ResolveJumpStub(Address(&NoPos)), Address(&NoPos));
  EXPECT_EQ(ResolveJumpStub(Address(&::SetScrollPos)), Address(&::SetScrollPos));
}

// Replacements of SetScrollPos that note the calls and pass them on.
int calls = 0;
void* firstNext = nullptr;
void* secondNext = nullptr;
int FirstSetScrollPos(HWND h, int bar, int pos, bool redraw) {
  calls += 1;
  return reinterpret_cast<TSetScrollPosEntry>(firstNext)(h, bar, pos + 1, redraw);
}
int SecondSetScrollPos(HWND h, int bar, int pos, bool redraw) {
  calls += 10;
  return reinterpret_cast<TSetScrollPosEntry>(secondNext)(h, bar, pos, redraw);
}

using ApiHookOnWindows = usertest::WindowTest;

TEST_F(ApiHookOnWindows, AReplacementCallsThePreviousEntryAndRemovalRestoresIt) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  SetScrollRange(w, SB_VERT, 0, 100, false);
  void* own = CurrentScrollEntry(TScrollFunction::SetScrollPos);
  ASSERT_TRUE(InstallInlineHook(Address(&::SetScrollPos), Address(&FirstSetScrollPos), firstNext));
  EXPECT_EQ(firstNext, own);
  // A second hook on the current entry stacks on the first.
  ASSERT_TRUE(InstallInlineHook(Address(&FirstSetScrollPos), Address(&SecondSetScrollPos), secondNext));
  EXPECT_EQ(secondNext, Address(&FirstSetScrollPos));
  calls = 0;
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 20, false), 0);
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 21);  // the first replacement moved it on by one
  // Only the newest comes out; the one below still answers meanwhile.
  EXPECT_FALSE(RemoveInlineHook(firstNext));
  EXPECT_TRUE(RemoveInlineHook(secondNext));
  EXPECT_FALSE(RemoveInlineHook(secondNext));
  calls = 0;
  SetScrollPos(w, SB_VERT, 30, false);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 31);
  EXPECT_TRUE(RemoveInlineHook(firstNext));
  EXPECT_EQ(CurrentScrollEntry(TScrollFunction::SetScrollPos), own);
  calls = 0;
  SetScrollPos(w, SB_VERT, 40, false);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
}

// An import replacement of SetScrollRange: it stays for the rest of the process.
void* rangeReal = nullptr;
int rangeCalls = 0;
bool ImportedSetScrollRange(HWND h, int bar, int minPos, int maxPos, bool redraw) {
  ++rangeCalls;
  return reinterpret_cast<TSetScrollRangeEntry>(rangeReal)(h, bar, minPos, maxPos, redraw);
}

TEST_F(ApiHookOnWindows, AnImportHookCountsWhatItChangedAndStays) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  // The hook stays for the process: a repeated run finds it in place.
  void* installed = ScrollEntryBelow(TScrollFunction::SetScrollRange, Address(&ImportedSetScrollRange));
  void* below = installed ? installed : CurrentScrollEntry(TScrollFunction::SetScrollRange);
  EXPECT_EQ(HookImport(Address(&::SetScrollRange), Address(&ImportedSetScrollRange), rangeReal), installed ? 0 : 1);
  EXPECT_EQ(rangeReal, below);
  // Again: nothing left to change, and the entry it calls on is the same.
  void* again = nullptr;
  EXPECT_EQ(HookImport(Address(&::SetScrollRange), Address(&ImportedSetScrollRange), again), 0);
  EXPECT_EQ(again, below);
  rangeCalls = 0;
  EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 50, false));
  EXPECT_EQ(rangeCalls, 1);
  int lo = -1, hi = -1;
  GetScrollRange(w, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 50);
  // Import hooks are not undone; a target that is no scroll function changes nothing.
  EXPECT_FALSE(RemoveInlineHook(rangeReal));
  void* real = nullptr;
  EXPECT_EQ(HookImport(Address(&NoPos), Address(&ImportedSetScrollRange), real), 0);
  EXPECT_EQ(real, Address(&NoPos));
}

}  // namespace
