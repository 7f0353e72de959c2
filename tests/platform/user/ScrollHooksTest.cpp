#include "platform/user/ScrollHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/user/UserTestSupport.h"

namespace {

using usertest::WindowTest;

template <class F>
TScrollEntryAddress Address(F f) {
  return reinterpret_cast<TScrollEntryAddress>(f);
}

TEST(ScrollHooks, NamesAndAddressesLeadToTheirFunction) {
  struct Case {
    const char16_t* name;
    TScrollEntryAddress publicAddress;
    TScrollFunction function;
  };
  const Case cases[] = {
      {u"SetScrollInfo", Address(&::SetScrollInfo), TScrollFunction::SetScrollInfo},
      {u"SetScrollPos", Address(&::SetScrollPos), TScrollFunction::SetScrollPos},
      {u"SetScrollRange", Address(&::SetScrollRange), TScrollFunction::SetScrollRange},
      {u"GetScrollInfo", Address(&::GetScrollInfo), TScrollFunction::GetScrollInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.name).c_str());
    TScrollFunction f{};
    ASSERT_TRUE(ScrollFunctionByName(c.name, &f));
    EXPECT_EQ(f, c.function);
    EXPECT_EQ(ScrollFunctionAddress(c.function), c.publicAddress);
    // The public function and its current entry (the window system's own
    // code here) both name the function; they are different addresses.
    TScrollEntryAddress own = CurrentScrollEntry(c.function);
    EXPECT_NE(own, c.publicAddress);
    f = TScrollFunction{};
    ASSERT_TRUE(ScrollFunctionByAddress(c.publicAddress, &f));
    EXPECT_EQ(f, c.function);
    f = TScrollFunction{};
    ASSERT_TRUE(ScrollFunctionByAddress(own, &f));
    EXPECT_EQ(f, c.function);
  }
  for (const char16_t* other : {u"setscrollinfo", u"DispatchMessageW", u"GetScrollPos", u""})
    EXPECT_FALSE(ScrollFunctionByName(other, nullptr)) << UTF8Encode(other).c_str();
  EXPECT_FALSE(ScrollFunctionByAddress(nullptr, nullptr));
  EXPECT_FALSE(ScrollFunctionByAddress(Address(&::ShowScrollBar), nullptr));
}

// Two replacements of GetScrollInfo that note their call and pass it on.
std::string trace;
TGetScrollInfoEntry belowA = nullptr, belowB = nullptr;
bool ReplacementA(HWND h, int bar, SCROLLINFO* si) {
  trace += 'A';
  return belowA(h, bar, si);
}
bool ReplacementB(HWND h, int bar, SCROLLINFO* si) {
  trace += 'B';
  return belowB(h, bar, si);
}

// Distinct replacements, as many as asked for.
template <size_t N>
bool Filler(HWND, int, SCROLLINFO*) {
  return false;
}
template <size_t... N>
std::vector<TScrollEntryAddress> Fillers(std::index_sequence<N...>) {
  return {Address(&Filler<N>)...};
}

TEST(ScrollHooks, ReplacementsStackAndComeOutNewestFirst) {
  constexpr TScrollFunction f = TScrollFunction::GetScrollInfo;
  TScrollEntryAddress own = CurrentScrollEntry(f);
  belowA = reinterpret_cast<TGetScrollInfoEntry>(ReplaceScrollEntry(f, Address(&ReplacementA)));
  belowB = reinterpret_cast<TGetScrollInfoEntry>(ReplaceScrollEntry(f, Address(&ReplacementB)));
  EXPECT_EQ(Address(belowA), own);
  EXPECT_EQ(belowB, &ReplacementA);
  EXPECT_EQ(CurrentScrollEntry(f), Address(&ReplacementB));
  EXPECT_EQ(ScrollEntryBelow(f, Address(&ReplacementB)), Address(&ReplacementA));
  EXPECT_EQ(ScrollEntryBelow(f, Address(&ReplacementA)), own);
  EXPECT_EQ(ScrollEntryBelow(f, own), nullptr);
  trace.clear();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  EXPECT_FALSE(GetScrollInfo(nullptr, SB_VERT, &si));  // the window system's answer for no window
  EXPECT_EQ(trace, "BA");
  // A is not the newest: B still calls on it.
  EXPECT_FALSE(RestoreScrollEntry(Address(belowA)));
  EXPECT_TRUE(RestoreScrollEntry(Address(belowB)));
  EXPECT_EQ(CurrentScrollEntry(f), Address(&ReplacementA));
  EXPECT_TRUE(RestoreScrollEntry(Address(belowA)));
  EXPECT_EQ(CurrentScrollEntry(f), own);
  EXPECT_FALSE(RestoreScrollEntry(own));
  EXPECT_FALSE(RestoreScrollEntry(nullptr));
  trace.clear();
  GetScrollInfo(nullptr, SB_VERT, &si);
  EXPECT_EQ(trace, "");

  // A replacement stands once in a function's chain: it has one entry to call
  // on, so a second place would have it call itself for ever.
  belowA = reinterpret_cast<TGetScrollInfoEntry>(ReplaceScrollEntry(f, Address(&ReplacementA)));
  belowB = reinterpret_cast<TGetScrollInfoEntry>(ReplaceScrollEntry(f, Address(&ReplacementB)));
  EXPECT_EQ(ReplaceScrollEntry(f, Address(&ReplacementA)), nullptr);
  EXPECT_EQ(ReplaceScrollEntry(f, Address(&ReplacementB)), nullptr);
  trace.clear();
  GetScrollInfo(nullptr, SB_VERT, &si);
  EXPECT_EQ(trace, "BA");
  EXPECT_TRUE(RestoreScrollEntry(Address(belowB)));
  EXPECT_TRUE(RestoreScrollEntry(Address(belowA)));

  // A function holds a bounded number of replacements.
  EXPECT_EQ(ReplaceScrollEntry(f, nullptr), nullptr);
  const std::vector<TScrollEntryAddress> fillers = Fillers(std::make_index_sequence<kMaxScrollReplacements + 1>());
  std::vector<TScrollEntryAddress> belows;
  for (int i = 0; i < kMaxScrollReplacements; ++i) belows.push_back(ReplaceScrollEntry(f, fillers[i]));
  EXPECT_EQ(ReplaceScrollEntry(f, fillers.back()), nullptr);
  for (auto it = belows.rbegin(); it != belows.rend(); ++it) EXPECT_TRUE(RestoreScrollEntry(*it));
  EXPECT_EQ(CurrentScrollEntry(f), own);
}

// A replacement that keeps the window system from repainting the bars.
TSetScrollInfoEntry belowQuiet = nullptr;
int QuietSetScrollInfo(HWND h, int bar, const SCROLLINFO* si, bool) { return belowQuiet(h, bar, si, false); }

using ScrollHooksOnWindows = WindowTest;

TEST_F(ScrollHooksOnWindows, AReplacementDecidesWhetherTheSystemPaintsTheBar) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  Pump();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 99;
  si.nPage = 10;
  SetScrollInfo(w, SB_VERT, &si, true);
  // A marker over the bar's track shows whether anything painted there.
  FillWindowRect(w, RECT{83, 30, 100, 170}, RGB(255, 0, 255));
  ASSERT_EQ(Pixel(w, 90, 150), 0xFF00FFu);
  belowQuiet = reinterpret_cast<TSetScrollInfoEntry>(
      ReplaceScrollEntry(TScrollFunction::SetScrollInfo, Address(&QuietSetScrollInfo)));
  si.fMask = SIF_POS;
  si.nPos = 50;
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, true), 50);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 50);
  EXPECT_EQ(Pixel(w, 90, 150), 0xFF00FFu);
  ASSERT_TRUE(RestoreScrollEntry(Address(belowQuiet)));
  si.nPos = 40;
  SetScrollInfo(w, SB_VERT, &si, true);
  EXPECT_NE(Pixel(w, 90, 150), 0xFF00FFu);
}

}  // namespace
