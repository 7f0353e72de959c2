// The replaceable entries behind the scroll-bar functions, and the public
// functions that call them.
#include "platform/user/ScrollHooks.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/user/WindowImpl.h"

namespace {

// Each public scroll function calls through an atomic pointer in a registry built on first use, so
// code can be put in front of the window system's own without touching the callers. The registry
// keeps one stack of entries per function: ReplaceScrollEntry pushes and RestoreScrollEntry pops,
// both changing the stack and the pointer under the lock. Calls read just the pointer and hold no
// lock, so a running entry may itself use these functions. The lookups turn a name or an address
// into a TScrollFunction, whose value is the index of its chain.
constexpr int kFunctionCount = 4;

// With own code O and replacements A, then B, entries is {O, A, B}, count is 2, current is B, and
// the entry below B is A.
struct Chain {
  const char16_t* name = nullptr;
  TScrollEntryAddress publicAddress = nullptr;
  // entries[0] is the window system's own code, entries[1..count] the
  // replacements, oldest first; current mirrors entries[count].
  std::array<TScrollEntryAddress, kMaxScrollReplacements + 1> entries{};
  int count = 0;
  std::atomic<TScrollEntryAddress> current{nullptr};
};

template <class F>
TScrollEntryAddress AddressOf(F f) {
  return reinterpret_cast<TScrollEntryAddress>(f);
}

struct Registry {
  std::mutex lock;  // changes only; calls read `current`
  // Indexed by the numeric value of TScrollFunction, so kFunctionCount has to match the number of
  // enumerators; a fifth one would index past the end.
  std::array<Chain, kFunctionCount> chains;

  Registry() {
    Set(TScrollFunction::SetScrollInfo, u"SetScrollInfo", AddressOf(&::SetScrollInfo), AddressOf(&wsys::OwnSetScrollInfo));
    Set(TScrollFunction::SetScrollPos, u"SetScrollPos", AddressOf(&::SetScrollPos), AddressOf(&wsys::OwnSetScrollPos));
    Set(TScrollFunction::SetScrollRange, u"SetScrollRange", AddressOf(&::SetScrollRange),
        AddressOf(&wsys::OwnSetScrollRange));
    Set(TScrollFunction::GetScrollInfo, u"GetScrollInfo", AddressOf(&::GetScrollInfo), AddressOf(&wsys::OwnGetScrollInfo));
  }
  // Runs only while the registry is being constructed, before another thread can reach it, so it
  // takes no lock.
  void Set(TScrollFunction f, const char16_t* name, TScrollEntryAddress publicAddress, TScrollEntryAddress own) {
    Chain& c = chains[static_cast<size_t>(f)];
    c.name = name;
    c.publicAddress = publicAddress;
    c.entries[0] = own;
    c.current.store(own);
  }
  Chain& Of(TScrollFunction f) { return chains[static_cast<size_t>(f)]; }
};

// Made on first use and never freed: the entries are called until the very
// end, also from other libraries' finalisation.
Registry& Reg() {
  static Registry* registry = new Registry();
  return *registry;
}

// The acquire load pairs with the release store in ReplaceScrollEntry, so what the installing
// thread wrote beforehand is visible to the entry. Entry must be the type the address was made
// from; nothing checks the cast.
template <class Entry>
Entry Current(TScrollFunction f) {
  return reinterpret_cast<Entry>(Reg().Of(f).current.load(std::memory_order_acquire));
}

}  // namespace

bool ScrollFunctionByName(const UnicodeString& name, TScrollFunction* function) {
  // No lock here: the names are set in the constructor and don't change afterwards.
  Registry& r = Reg();
  for (size_t i = 0; i < r.chains.size(); ++i)
    if (name == r.chains[i].name) {
      if (function) *function = static_cast<TScrollFunction>(i);
      return true;
    }
  return false;
}

bool ScrollFunctionByAddress(TScrollEntryAddress address, TScrollFunction* function) {
  if (!address) return false;
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  for (size_t i = 0; i < r.chains.size(); ++i) {
    const Chain& c = r.chains[i];
    // While count is 0 this matches entries[0], the window system's own code; a replacement
    // covered by a newer one is not matched.
    if (address == c.publicAddress || address == c.entries[static_cast<size_t>(c.count)]) {
      if (function) *function = static_cast<TScrollFunction>(i);
      return true;
    }
  }
  return false;
}

TScrollEntryAddress ScrollFunctionAddress(TScrollFunction function) { return Reg().Of(function).publicAddress; }

TScrollEntryAddress CurrentScrollEntry(TScrollFunction function) {
  return Reg().Of(function).current.load(std::memory_order_acquire);
}

TScrollEntryAddress ScrollEntryBelow(TScrollFunction function, TScrollEntryAddress replacement) {
  if (!replacement) return nullptr;
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  const Chain& c = r.Of(function);
  // Starts at 1 because the window system's own entry has nothing below it.
  for (int i = 1; i <= c.count; ++i)
    if (c.entries[static_cast<size_t>(i)] == replacement) return c.entries[static_cast<size_t>(i - 1)];
  return nullptr;
}

TScrollEntryAddress ReplaceScrollEntry(TScrollFunction function, TScrollEntryAddress replacement) {
  if (!replacement) return nullptr;
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  Chain& c = r.Of(function);
  if (c.count >= kMaxScrollReplacements) return nullptr;
  for (int i = 1; i <= c.count; ++i)
    if (c.entries[static_cast<size_t>(i)] == replacement) return nullptr;
  TScrollEntryAddress previous = c.entries[static_cast<size_t>(c.count)];
  c.entries[static_cast<size_t>(++c.count)] = replacement;
  c.current.store(replacement, std::memory_order_release);
  return previous;
}

bool RestoreScrollEntry(TScrollEntryAddress previous) {
  if (!previous) return false;
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  for (Chain& c : r.chains) {
    // Only the top of a chain is tested: in {O, A, B}, passing A removes B, while O matches only
    // once B is out. An empty chain is skipped first, as count - 1 would be negative.
    if (c.count == 0 || c.entries[static_cast<size_t>(c.count - 1)] != previous) continue;
    c.entries[static_cast<size_t>(c.count--)] = nullptr;
    c.current.store(previous, std::memory_order_release);
    return true;
  }
  return false;
}

// ---- The public functions ----------------------------------------------------------------------------------

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw) {
  return Current<TSetScrollInfoEntry>(TScrollFunction::SetScrollInfo)(hwnd, bar, si, redraw);
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
  return Current<TSetScrollPosEntry>(TScrollFunction::SetScrollPos)(hwnd, bar, pos, redraw);
}

bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
  return Current<TSetScrollRangeEntry>(TScrollFunction::SetScrollRange)(hwnd, bar, minPos, maxPos, redraw);
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  return Current<TGetScrollInfoEntry>(TScrollFunction::GetScrollInfo)(hwnd, bar, si);
}
