/*
 * Checks a window system from the outside: creation and destruction, mouse and keyboard routing,
 * message order, painting, moving and sizing, window regions and scroll bars. The tests make
 * windows with Make, inject input through display, move time with clock and run the queue with
 * Pump. Messages that reach the windows are recorded in seen, which Numbers and Of filter and
 * Clear empties, so a test clears just before the step it measures. A test may set handler to
 * answer a message itself; returning nullopt lets the usual handling go on. The suite names are
 * aliases of one fixture, WindowTest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/rtl/Threads.h"
#include "platform/user/ScrollHooks.h"
#include "platform/user/UserTestSupport.h"
#include "platform/user/WindowSystem.h"

using namespace usertest;

namespace {

// An overlapped window at (100, 100), 300 x 200: frame 4, caption 19, so the
// client area starts at (104, 123) on the screen.
constexpr DWORD kFramed = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// ---- Life of a window -----------------------------------------------------------------

using Lifecycle = WindowTest;

TEST_F(Lifecycle, CreationAndDestructionSendTheirMessagesInOrder) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  std::vector<UINT> created = Numbers(top);
  // Just the first six messages are compared, so whatever showing the window sends after WM_MOVE
  // is left open. The size check must stop the test here, because the iterator range below would
  // run past the end of a shorter list.
  ASSERT_GE(created.size(), 6u);
  EXPECT_EQ(std::vector<UINT>(created.begin(), created.begin() + 6),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  RECT rc;
  GetClientRect(top, &rc);
  // The frame takes 4 pixels on each side and the caption 19 more at the top: 300 - 8 = 292 wide
  // and 200 - 8 - 19 = 173 high.
  EXPECT_EQ(rc, (RECT{0, 0, 292, 173}));

  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  HWND grandChild = Make(WS_CHILD | WS_VISIBLE, 1, 1, 5, 5, child);
  EXPECT_EQ(Of(WM_PARENTNOTIFY, top).size(), 2u);  // both children tell the top window
  Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
  // WM_DESTROY runs from the parent down and WM_NCDESTROY from the innermost child up. A parent
  // can therefore still reach its children in WM_DESTROY, and they are gone by its own
  // WM_NCDESTROY.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY},
                                                       {child, WM_DESTROY},
                                                       {grandChild, WM_DESTROY},
                                                       {grandChild, WM_NCDESTROY},
                                                       {child, WM_NCDESTROY},
                                                       {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Lifecycle, FailedCreationLeavesNoWindow) {
  // Answering -1 to WM_CREATE refuses the window after WM_NCCREATE has already succeeded, so
  // creation has to be undone halfway.
  handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_CREATE) return -1;
    return std::nullopt;
  };
  HWND h = CreateWindowEx(0, u"TestWindow", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  ASSERT_FALSE(seen.empty());
  // CreateWindowEx returned null, so the first recorded message is the one place to learn which
  // handle the half-made window had. The single WM_NCDESTROY below shows that the procedure still
  // gets its chance to free what it set up.
  EXPECT_FALSE(IsWindow(seen.front().hwnd));
  EXPECT_EQ(Of(WM_NCDESTROY).size(), 1u);
  // Two refusals that come from the arguments: a class that was not registered, and a WS_CHILD
  // window without a parent.
  EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowEx(0, u"TestWindow", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Lifecycle, StaleHandlesAreDetectedNeverReused) {
  HWND gone = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(PostMessage(gone, WM_USER, 0, 0));
  ASSERT_TRUE(DestroyWindow(gone));
  Clear();
  Pump();
  EXPECT_TRUE(Of(WM_USER).empty());  // what was posted to it went with it
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(DestroyWindow(gone));
  EXPECT_FALSE(PostMessage(gone, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(gone, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtr(gone, GWL_STYLE), 0);
  EXPECT_FALSE(SetWindowText(gone, u"x"));
  EXPECT_FALSE(SetWindowPos(gone, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345678)));
  // Each round creates and destroys one window, giving its slot back before the next round asks
  // for one. Comparing every new handle with the dead one catches a slot reused without a change
  // in the handle's value.
  for (int i = 0; i < 300; ++i) {  // slots come back, the old handle does not
    HWND h = CreateWindowEx(0, u"TestWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, gone);
    DestroyWindow(h);
  }
  EXPECT_FALSE(IsWindow(gone));
}

TEST_F(Lifecycle, TextStylesDataAndPropertiesGoThroughTheirMessages) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  Clear();
  ASSERT_TRUE(SetWindowText(w, u"Hello"));
  EXPECT_EQ(Of(WM_SETTEXT).size(), 1u);
  EXPECT_EQ(GetWindowTextStr(w), u"Hello");
  WideChar small[3];
  // The buffer size counts the terminator: of 3 units, 2 hold text and the last holds the null.
  // The result is the number of characters copied, so "Hello" becomes "He" and 2.
  EXPECT_EQ(GetWindowText(w, small, 3), 2);
  EXPECT_EQ(UnicodeString(small), u"He");

  SetWindowLongPtr(w, GWL_STYLE, WS_POPUP | WS_BORDER);
  ASSERT_EQ(Of(WM_STYLECHANGED).size(), 1u);
  auto* ss = reinterpret_cast<STYLESTRUCT*>(Of(WM_STYLECHANGING).front().lParam);
  (void)ss;  // valid only during the call
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(w, GWL_STYLE)), WS_POPUP | WS_BORDER);

  SetWindowLongPtr(w, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 77);
  ATOM atom = GlobalAddAtom(u"TestProp");
  ASSERT_NE(atom, 0);
  // Atom names compare without regard to case, so the lower-case spelling finds the same atom.
  EXPECT_EQ(GlobalFindAtom(u"testprop"), atom);
  int value = 5;
  EXPECT_TRUE(SetProp(w, MAKEINTATOM(atom), &value));
  EXPECT_EQ(GetProp(w, u"TestProp"), &value);  // the name finds the atom's property
  EXPECT_EQ(RemoveProp(w, MAKEINTATOM(atom)), &value);
  EXPECT_EQ(GetProp(w, u"TestProp"), nullptr);
  // GlobalDeleteAtom answers 0 on success. The name was added once, so this drops its last
  // reference and the lookup after it finds nothing.
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalFindAtom(u"TestProp"), 0);
  // Registered messages lie from 0xC000 up, clear of the WM_USER range. The same name in another
  // case must give the same number, since that is how separate parts of a program agree on a
  // message.
  UINT m1 = RegisterWindowMessage(u"Lumivo.Test");
  EXPECT_GE(m1, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage(u"LUMIVO.TEST"), m1);
}

TEST_F(Lifecycle, StandardDialogWindowsHaveTheSystemDialogClass) {
  WNDCLASSEX wc;
  // A class name made of "#" and a decimal number stands for the integer atom of that value, so
  // "#32770" and MAKEINTATOM(32770) name one class. The loop below creates a window each way and
  // expects the same class name back.
  ASSERT_TRUE(GetClassInfoEx(nullptr, u"#32770", &wc));
  EXPECT_EQ(wc.lpfnWndProc, &DefWindowProc);
  // By name or by its atom.
  for (LPCWSTR name : {static_cast<LPCWSTR>(u"#32770"), MAKEINTATOM(32770)}) {
    HWND dialog = CreateWindowEx(0, name, u"Dialog", WS_POPUP | WS_CAPTION, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetClassNameStr(dialog), u"#32770");
    EXPECT_EQ(GetWindowTextStr(dialog), u"Dialog");
    DestroyWindow(dialog);
  }
}

TEST_F(Lifecycle, SubclassingChainsThroughCallWindowProc) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  // The subclass procedure is a lambda turned into a plain function pointer, which cannot capture,
  // so what it shares with the test has to be static. The counter is set to 0 by hand because a
  // static keeps its value when the test is repeated in one process.
  static WNDPROC previous;
  static int seenBySubclass;
  seenBySubclass = 0;
  // SetWindowLongPtr returns the procedure it replaces. The subclass has to pass each message on
  // to that one, or the recording behind Of would no longer see it.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) ++seenBySubclass;
        return CallWindowProc(previous, h, m, wp, lp);
      })));
  ASSERT_NE(previous, nullptr);
  Clear();
  SendMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(seenBySubclass, 1);
  EXPECT_EQ(Of(WM_USER).size(), 1u);  // the original procedure still saw it
}

// ---- Hit testing and mouse routing ------------------------------------------------------------

using Mouse = WindowTest;

TEST_F(Mouse, HitTestRoutesIntoClientAndNonClientMessages) {
  HWND w = Make(kFramed | WS_VSCROLL, 100, 100, 300, 200);
  Pump();
  struct Case {
    POINT pt;
    LRESULT hit;
  };
  // The window covers (100, 100) to (400, 300). The border is 4 pixels, so x = 101 is the left
  // edge and (398, 298) the bottom-right corner; the caption covers y from 104 to 122, which puts
  // y = 110 and y = 113 inside it.
  const Case cases[] = {
      {{200, 200}, HTCLIENT},      {{200, 110}, HTCAPTION},   {{101, 200}, HTLEFT},
      {{200, 101}, HTTOP},         {{398, 298}, HTBOTTOMRIGHT}, {{386, 113}, HTCLOSE},
      {{368, 113}, HTMAXBUTTON},   {{352, 113}, HTMINBUTTON}, {{110, 110}, HTSYSMENU},
      {{385, 200}, HTVSCROLL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    Clear();
    display->MouseMove(c.pt.x, c.pt.y);
    Pump();
    auto cursor = Of(WM_SETCURSOR, w);
    ASSERT_EQ(cursor.size(), 1u);
    // The low word of lParam carries the hit-test code. It is read as a signed SHORT because codes
    // such as HTTRANSPARENT are negative and would otherwise come out as large positive numbers.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(cursor[0].lParam))), c.hit);
    if (c.hit == HTCLIENT) {
      auto moves = Of(WM_MOUSEMOVE, w);
      ASSERT_EQ(moves.size(), 1u);
      // WM_MOUSEMOVE reports client coordinates, so (200, 200) arrives as (96, 77). The non-client
      // message in the other branch keeps screen coordinates and puts the hit code in wParam.
      EXPECT_EQ(PointFromLParam(moves[0].lParam), (POINT{c.pt.x - 104, c.pt.y - 123}));
    } else {
      auto moves = Of(WM_NCMOUSEMOVE, w);
      ASSERT_EQ(moves.size(), 1u);
      EXPECT_EQ(static_cast<LRESULT>(moves[0].wParam), c.hit);
      EXPECT_EQ(PointFromLParam(moves[0].lParam), c.pt);
    }
  }
  // The loop ends with the pointer on the scroll bar at (385, 200), so this is the shape shown
  // there. 32512 is the number of IDC_ARROW.
  EXPECT_EQ(display->CursorShape(), 32512);  // the class cursor over the client area
  display->MouseMove(101, 200);
  Pump();
  EXPECT_EQ(display->CursorShape(), 32644);  // IDC_SIZEWE on the left border
}

TEST_F(Mouse, TransparentAndDisabledChildrenLeaveThePointToTheirParent) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND glass = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
  HWND off = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 0, 100, 100, top);
  // The two children give up the point in different ways: glass is asked and answers
  // HTTRANSPARENT, while off is passed over because it is disabled. Both cases must end in one
  // move for the parent.
  handler = [glass](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == glass && msg == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  Pump();
  for (POINT pt : {POINT{50, 50}, POINT{150, 50}}) {
    Clear();
    display->MouseMove(pt.x, pt.y);
    Pump();
    EXPECT_EQ(Of(WM_MOUSEMOVE, top).size(), 1u);
    EXPECT_TRUE(Of(WM_MOUSEMOVE, glass).empty());
    EXPECT_TRUE(Of(WM_MOUSEMOVE, off).empty());
  }
  // WindowFromPoint and CWP_SKIPDISABLED look past a disabled child, so they give top. Plain
  // ChildWindowFromPoint goes by geometry and still returns the disabled child.
  EXPECT_EQ(WindowFromPoint(POINT{150, 50}), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{150, 50}, CWP_SKIPDISABLED), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{150, 50}), off);
}

TEST_F(Mouse, CaptureTakesTheInputQueuedAfterThePress) {
  HWND a = Make(kFramed, 100, 100, 300, 200);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 600, 600, 50, 50);
  // The capture is taken while the press is being handled, when the second move and the release
  // are already in the queue. If input were given a target window on arrival, that move would go
  // to b.
  handler = [a](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == a && msg == WM_LBUTTONDOWN) SetCapture(h);
    if (h == a && msg == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  };
  Pump();
  Clear();
  // All queued before the press is handled: the routing happens when each is reached.
  display->MouseMove(200, 200);
  display->MouseDown();
  display->MouseMove(620, 620);  // over b, but a has the mouse by then
  display->MouseUp();
  Pump();
  EXPECT_TRUE(Of(WM_MOUSEMOVE, b).empty());
  auto moves = Of(WM_MOUSEMOVE, a);
  ASSERT_EQ(moves.size(), 2u);
  // A captured move is still reported relative to a's client origin, even far outside it: (620,
  // 620) becomes (516, 497). The first of the two moves is the one made before the press.
  EXPECT_EQ(PointFromLParam(moves[1].lParam), (POINT{620 - 104, 620 - 123}));
  EXPECT_EQ(moves[1].wParam & MK_LBUTTON, MK_LBUTTON);
  ASSERT_EQ(Of(WM_LBUTTONUP, a).size(), 1u);
  auto changed = Of(WM_CAPTURECHANGED, a);
  ASSERT_EQ(changed.size(), 1u);
  // lParam names the window that takes the mouse over. On a plain release there is none, so it is
  // 0; below, where b takes the capture from a, it is b.
  EXPECT_EQ(changed[0].lParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);

  Clear();
  SetCapture(a);
  EXPECT_EQ(SetCapture(b), a);
  changed = Of(WM_CAPTURECHANGED, a);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), b);
  EXPECT_EQ(GetCapture(), b);
  ReleaseCapture();
}

TEST_F(Mouse, LeaveAndHoverTrackingInClientAndNonClientAreas) {
  HWND w = Make(kFramed, 100, 100, 300, 200);
  Pump();
  display->MouseMove(200, 200);
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE | TME_HOVER;
  tme.hwndTrack = w;
  tme.dwHoverTime = 300;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  Clear();
  // The clock moves by exactly the hover time, so the hover must be due at 300 ms and not one tick
  // later. Its point is in client coordinates: (200 - 104, 200 - 123) = (96, 77).
  clock.Advance(300);
  Pump();
  auto hover = Of(WM_MOUSEHOVER, w);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(PointFromLParam(hover[0].lParam), (POINT{96, 77}));

  display->MouseMove(210, 205);  // still in the client area
  Pump();
  EXPECT_TRUE(Of(WM_MOUSELEAVE, w).empty());
  display->MouseMove(200, 110);  // onto the caption: the client area is left
  Pump();
  EXPECT_EQ(Of(WM_MOUSELEAVE, w).size(), 1u);

  // A leave request is used up once its message is sent, so tracking must be asked for again.
  // TME_NONCLIENT now watches the caption the pointer is on and makes the answer WM_NCMOUSELEAVE.
  tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  TRACKMOUSEEVENT query;
  query.dwFlags = TME_QUERY;
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags & (TME_LEAVE | TME_NONCLIENT), TME_LEAVE | TME_NONCLIENT);
  display->MouseMove(900, 900);  // off every window
  Pump();
  EXPECT_EQ(Of(WM_NCMOUSELEAVE, w).size(), 1u);
  // There has been no Clear since the first leave, so a count of 1 means that leaving the caption
  // added no second client leave.
  EXPECT_EQ(Of(WM_MOUSELEAVE, w).size(), 1u);

  Clear();
  tme.dwFlags = TME_LEAVE;  // asked while the pointer is elsewhere: at once
  ASSERT_TRUE(TrackMouseEvent(&tme));
  Pump();
  EXPECT_EQ(Of(WM_MOUSELEAVE, w).size(), 1u);
}

TEST_F(Mouse, DoubleClicksNeedTheClassStyleTheTimeAndTheDistance) {
  struct Case {
    const char* name;
    bool classStyle;
    Int64 gapMs;
    int dx;
    UINT dblTime;
    bool expectDouble;
  };
  const Case cases[] = {
      {"quick", true, 100, 0, 500, true},
      {"too slow", true, 600, 0, 500, false},
      {"slower time set", true, 600, 0, 1000, true},
      {"too far", true, 100, 5, 500, false},
      {"class without CS_DBLCLKS", false, 100, 0, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDoubleClickTime(c.dblTime);
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, c.classStyle);
    Pump();
    Clear();
    display->Click(50, 50);
    clock.Advance(c.gapMs);
    display->Click(50 + c.dx, 50);
    // 5000 ms is longer than the longest double-click time in the table, 1000, so the third click
    // cannot pair with the second. Pump runs only after the three clicks, so the gaps must be
    // measured between the times of the input and not between the times of its retrieval.
    clock.Advance(5000);
    display->Click(50 + c.dx, 50);  // long after: a single click again
    Pump();
    EXPECT_EQ(Of(WM_LBUTTONDBLCLK, w).size(), c.expectDouble ? 1u : 0u);
    // A double click replaces the second WM_LBUTTONDOWN: the three presses arrive as down, double,
    // down. Without one, all three arrive as plain downs.
    EXPECT_EQ(Of(WM_LBUTTONDOWN, w).size(), c.expectDouble ? 2u : 3u);
    DestroyWindow(w);
    // Keeps the last click of this case from pairing with the first click of the next, which lands
    // in the same area.
    clock.Advance(5000);
  }
  // Zero puts the default of 500 ms back. The setting does not belong to a window, so a value left
  // over from the table would reach later tests.
  SetDoubleClickTime(0);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Mouse, ClickingAnInactiveWindowActivatesIt) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  // The window shown last is the active one, so the click on a has something to take activation
  // from.
  EXPECT_EQ(GetActiveWindow(), b);
  Clear();
  display->Click(50, 50);
  Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  ASSERT_EQ(Of(WM_MOUSEACTIVATE, a).size(), 1u);
  auto act = Of(WM_ACTIVATE, a);
  ASSERT_EQ(act.size(), 1u);
  // WA_CLICKACTIVE tells that the mouse caused the activation, and lParam names the window on the
  // other side of the change. The window that loses gets WA_INACTIVE, and WM_NCACTIVATE with 0 so
  // that it can draw an inactive caption.
  EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(act[0].lParam), b);
  auto lost = Of(WM_ACTIVATE, b);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(LOWORD(lost[0].wParam), WA_INACTIVE);
  EXPECT_EQ(Of(WM_NCACTIVATE, b).front().wParam, 0u);
  EXPECT_EQ(GetTopWindow(nullptr), a);  // brought to the top
  // The click that activates is also delivered as an ordinary press; it is not swallowed.
  EXPECT_EQ(Of(WM_LBUTTONDOWN, a).size(), 1u);
}

// ---- Keyboard and focus ---------------------------------------------------------------------------

using Keyboard = WindowTest;

TEST_F(Keyboard, FocusMovesWithKillAndSetFocusAndKeysFollowIt) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND c2 = Make(WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top);
  Pump();
  EXPECT_EQ(GetFocus(), top);  // the activated window took the focus
  Clear();
  EXPECT_EQ(SetFocus(c1), top);
  EXPECT_EQ(SetFocus(c2), c1);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Seen& s : seen)
    if (s.msg == WM_SETFOCUS || s.msg == WM_KILLFOCUS) order.emplace_back(s.hwnd, s.msg);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {top, WM_KILLFOCUS}, {c1, WM_SETFOCUS}, {c1, WM_KILLFOCUS}, {c2, WM_SETFOCUS}}));
  // Each message names its counterpart in wParam: WM_KILLFOCUS the window that gains the focus,
  // WM_SETFOCUS the one that lost it.
  EXPECT_EQ(reinterpret_cast<HWND>(Of(WM_KILLFOCUS, c1)[0].wParam), c2);
  EXPECT_EQ(reinterpret_cast<HWND>(Of(WM_SETFOCUS, c2)[0].wParam), c1);

  Clear();
  display->KeyDown(VK_LSHIFT);
  display->Key('A', u"A");
  display->KeyUp(VK_LSHIFT);
  display->Key(VK_RETURN);
  Pump();
  // The order is Shift down, A down, its character, A up, Shift up, then Enter down, its character
  // and Enter up. Each character comes between its key's down and up although both were queued
  // before Pump. Enter yields a carriage return without any text being passed to Key.
  EXPECT_EQ(Numbers(c2), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP, WM_KEYDOWN, WM_CHAR,
                                           WM_KEYUP}));
  auto keys = Of(WM_KEYDOWN, c2);
  EXPECT_EQ(keys[0].wParam, VK_SHIFT);  // left and right keys report the generic one
  auto chars = Of(WM_CHAR, c2);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(u'A'));
  EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>(u'\r'));
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);

  ShowWindow(c2, SW_HIDE);  // a hidden focus window hands the focus to its parent
  EXPECT_EQ(GetFocus(), top);
  // c1 does not have the focus, so destroying it must leave the focus where it is.
  DestroyWindow(c1);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(Keyboard, AltKeysAreSystemKeysAndKeyStateFollowsTheMessages) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  Pump();
  Clear();
  display->KeyDown(VK_LMENU);
  display->Key('X', u"x");
  EXPECT_NE(GetAsyncKeyState(VK_MENU) & 0x8000, 0);  // at once
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);       // not before its message
  TMsg m;
  // One message is taken by hand to stop between Alt and X. GetKeyState changes when the key
  // message is removed from the queue, whereas GetAsyncKeyState already knew of the key. The
  // message must then be dispatched, or the count of two WM_SYSKEYDOWN below would miss Alt.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSKEYDOWN);
  EXPECT_NE(GetKeyState(VK_MENU) & 0x8000, 0);
  DispatchMessage(&m);
  display->KeyUp(VK_LMENU);
  Pump();
  auto sys = Of(WM_SYSKEYDOWN, top);
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>('X'));
  EXPECT_NE(sys[1].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_EQ(Of(WM_SYSCHAR, top).size(), 1u);
  // X is released while Alt is still held, so its release is a system key too; the second one is
  // the release of Alt itself.
  EXPECT_EQ(Of(WM_SYSKEYUP, top).size(), 2u);
}

TEST_F(Keyboard, WheelGoesToTheWindowUnderThePointerAndBubblesUntilHandled) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND other = Make(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top);
  Pump();
  SetFocus(child);
  Clear();
  display->MouseMove(120, 120);  // over another window than the focus: that window gets it
  display->Wheel(-WHEEL_DELTA);
  Pump();
  auto wheel = Of(WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  EXPECT_EQ(wheel[0].hwnd, other);
  EXPECT_EQ(wheel[1].hwnd, top);  // DefWindowProc passed it on
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
  // Wheel messages carry screen coordinates. In the client coordinates of other, which starts at
  // (100, 100), the point would be (20, 20).
  EXPECT_EQ(PointFromLParam(wheel[0].lParam), (POINT{120, 120}));
  EXPECT_TRUE(Of(WM_MOUSEWHEEL, child).empty());
  EXPECT_EQ(GetFocus(), child);  // the wheel moves no focus

  // An answer from the handler keeps the message from DefWindowProc, which is what passes it to
  // the parent, so one window sees the wheel instead of two.
  handler = [other](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == other && msg == WM_MOUSEWHEEL) return 0;
    return std::nullopt;
  };
  Clear();
  display->Wheel(WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Of(WM_MOUSEWHEEL).size(), 1u);
  handler = nullptr;

  // Where no window of the program is under the pointer, or while a window
  // holds the mouse, the focus has it.
  struct Row {
    POINT at;
    bool captured;
    HWND expected;
  } rows[] = {{{500, 500}, false, child}, {{120, 120}, true, child}, {{20, 20}, false, child}};
  // (500, 500) lies outside the 200 x 200 window, (120, 120) is over other but top holds the
  // mouse, and (20, 20) is over the focus window itself. Just the first receiver is compared,
  // since an unhandled wheel goes on to the parent afterwards.
  for (const Row& row : rows) {
    if (row.captured) SetCapture(top);
    Clear();
    display->MouseMove(row.at.x, row.at.y);
    display->Wheel(-WHEEL_DELTA);
    Pump();
    wheel = Of(WM_MOUSEWHEEL);
    ASSERT_FALSE(wheel.empty()) << row.at.x;
    EXPECT_EQ(wheel[0].hwnd, row.expected) << row.at.x;
    ReleaseCapture();
  }
}

// ---- Sending and posting ----------------------------------------------------------------------------

using Messaging = WindowTest;

TEST_F(Messaging, SendAnswersAtOncePostWaitsForTheLoop) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  handler = [](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_USER + 2) return static_cast<LRESULT>(wp) * lp;
    return std::nullopt;
  };
  Clear();
  ASSERT_TRUE(PostMessage(w, WM_USER + 1, 0, 0));
  // The sent message overtakes the one posted before it, because it calls the procedure directly
  // and brings the answer back: 5 * 6 = 30. The posted one stays in the queue until Pump.
  EXPECT_EQ(SendMessage(w, WM_USER + 2, 5, 6), 30);
  EXPECT_EQ(Numbers(w), std::vector<UINT>{WM_USER + 2});
  Pump();
  EXPECT_EQ(Numbers(w), (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

TEST_F(Messaging, MessagesFromAnotherThreadRunOnTheWindowsThread) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  handler = [](HWND, UINT msg, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    // The answer depends on the thread that runs the handler: 40 + 2 = 42 on the main thread, -1
    // on any other. The value the worker receives therefore proves where its message was handled.
    if (msg == WM_USER + 3) return IsMainThread() ? static_cast<LRESULT>(wp) + lp : -1;
    return std::nullopt;
  };
  Clear();
  // The worker writes these two and the test reads them after join, which orders the accesses, so
  // they need no lock.
  LRESULT result = 0;
  bool posted = false;
  std::thread worker([&] {
    EXPECT_TRUE(IsWindow(w));
    result = SendMessage(w, WM_USER + 3, 40, 2);
    posted = PostMessage(w, WM_USER + 4, 0, 0);  // the last thing the worker does
  });
  while (Of(WM_USER + 4).empty()) HandleMessage();
  // Joining has to wait until the loop has handled both messages. The worker's SendMessage blocks
  // until this thread answers it, so an earlier join would leave each thread waiting for the
  // other.
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(posted);
  EXPECT_EQ(Numbers(w), (std::vector<UINT>{WM_USER + 3, WM_USER + 4}));
}

TEST_F(Messaging, RetrievalOrderIsPostedThenInputThenPaintThenTimers) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);  // waits for its first paint
  // The sources are made ready in nearly the reverse of the expected order: paint, timer, input,
  // then the posted message. The result can then come only from their priority and not from the
  // order of arrival.
  SetTimer(w, 1, 10, nullptr);
  clock.Advance(10);
  display->MouseMove(50, 50);
  PostMessage(w, WM_USER, 0, 0);
  Clear();
  Pump();
  auto first = [&](UINT msg) {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].msg == msg) return static_cast<int>(i);
    return -1;
  };
  int posted = first(WM_USER), input = first(WM_MOUSEMOVE), paint = first(WM_PAINT), timer = first(WM_TIMER);
  // Together with the three comparisons below this also proves that each message arrived. A
  // missing one has index -1, which cannot be greater than the index before it.
  ASSERT_GE(posted, 0);
  EXPECT_LT(posted, input);
  EXPECT_LT(input, paint);
  EXPECT_LT(paint, timer);
  EXPECT_EQ(Of(WM_PAINT).size(), 1u);  // painted once, then validated
  KillTimer(w, 1);
}

TEST_F(Messaging, WindowTimersFireIntoTheProcedureAndEndWithTheWindow) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
  Clear();
  // At 99 ms nothing is due; one more millisecond reaches the period of 100 exactly.
  clock.Advance(99);
  Pump();
  EXPECT_TRUE(Of(WM_TIMER).empty());
  clock.Advance(1);
  Pump();
  auto t = Of(WM_TIMER, w);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].wParam, 7u);
  DestroyWindow(w);
  Clear();
  clock.Advance(1000);
  Pump();
  EXPECT_TRUE(Of(WM_TIMER).empty());
  EXPECT_FALSE(KillTimer(w, 7));
}

// ---- Painting ------------------------------------------------------------------------------------------

using Painting = WindowTest;

TEST_F(Painting, InvalidRegionsCoalesceIntoOnePaint) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  Pump();
  RECT painted{};
  // The handler paints for itself so that it can keep rcPaint. BeginPaint is needed even if
  // nothing is drawn: it validates the update region, and without it WM_PAINT would be generated
  // again and again.
  handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h != w || msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    painted = ps.rcPaint;
    EndPaint(h, &ps);
    return 0;
  };
  Clear();
  RECT a{0, 0, 10, 10}, b{100, 50, 120, 60};
  InvalidateRect(w, &a, false);
  // One of the two invalidations asks for an erase, and that is enough for the shared paint to
  // send a single WM_ERASEBKGND.
  InvalidateRect(w, &b, true);
  RECT upd;
  ASSERT_TRUE(GetUpdateRect(w, &upd, false));
  // The update rectangle is the bounding box of both parts, while the region keeps them apart.
  // (50, 30) lies inside the box but in neither rectangle, so it is not in the region.
  EXPECT_EQ(upd, (RECT{0, 0, 120, 60}));
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, rgn, false), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(rgn, 105, 55));
  EXPECT_FALSE(PtInRegion(rgn, 50, 30));
  DeleteObject(rgn);
  Pump();
  EXPECT_EQ(Of(WM_PAINT, w).size(), 1u);
  EXPECT_EQ(Of(WM_ERASEBKGND, w).size(), 1u);
  EXPECT_EQ(painted, (RECT{0, 0, 120, 60}));
  EXPECT_FALSE(GetUpdateRect(w, &upd, false));

  Clear();
  InvalidateRect(w, nullptr, false);
  ValidateRect(w, nullptr);
  Pump();
  EXPECT_TRUE(Of(WM_PAINT).empty());
}

TEST_F(Painting, ClipChildrenKeepsTheParentsPaintOffItsChildren) {
  for (bool clip : {true, false}) {
    SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
    HWND top = Make(WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), 0, 0, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 20, 40, 40, top);
    Pump();
    DWORD underChild = 0;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (h != top || msg != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(ps.hdc, &rc, red);
      EndPaint(h, &ps);
      // The pixel must be read here, between the parent's painting and the child's. Once Pump is
      // done the child has repainted itself and the point is white in both cases.
      underChild = Pixel(top, 60, 30);
      return 0;
    };
    Clear();
    InvalidateRect(top, nullptr, true);
    Pump();
    // Pixel gives 0xRRGGBB, whereas a COLORREF keeps red in its low byte, so RGB(255, 0, 0) is
    // compared with 0xFF0000.
    EXPECT_EQ(Pixel(top, 5, 5), 0xFF0000u);
    EXPECT_EQ(underChild, clip ? 0xFFFFFFu : 0xFF0000u);
    // Without the style the child was painted over, so it paints again, after its parent.
    auto paints = Of(WM_PAINT);
    ASSERT_EQ(paints.size(), clip ? 1u : 2u);
    EXPECT_EQ(paints[0].hwnd, top);
    if (!clip) {
      EXPECT_EQ(paints[1].hwnd, child);
    }
    EXPECT_EQ(Pixel(top, 60, 30), 0xFFFFFFu);  // the child's own background
    // The handler refers to variables of this pass, so it must be cleared before they go out of
    // scope; creating the next window would otherwise call it.
    handler = nullptr;
    DeleteObject(red);
    DestroyWindow(top);
  }
}

TEST_F(Painting, WindowDCsAreClippedToTheVisiblePartOfTheWindow) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100);
  HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 100, 50, top);
  HWND upper = Make(WS_CHILD | WS_VISIBLE, 60, 30, 100, 50, top);
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HDC dc = GetDC(lower);
  // Larger than the window on every side, so that what limits the fill is the clipping of the DC
  // and not the rectangle.
  RECT all{-50, -50, 300, 300};
  FillRect(dc, &all, blue);
  ReleaseDC(lower, dc);
  EXPECT_EQ(Pixel(top, 20, 20), 0x0000FFu);   // inside lower
  EXPECT_EQ(Pixel(top, 5, 5), 0xFFFFFFu);     // the parent around it
  // lower covers (10, 10) to (110, 60) and upper (60, 30) to (160, 80), so (70, 40) lies in both.
  // WS_CLIPSIBLINGS on lower keeps its drawing off the window above it.
  EXPECT_EQ(Pixel(top, 70, 40), 0xFFFFFFu);   // under the sibling above it
  HDC wdc = GetWindowDC(top);
  FillRect(wdc, &all, blue);
  ReleaseDC(top, wdc);
  EXPECT_EQ(Pixel(top, 180, 90), 0x0000FFu);
  EXPECT_EQ(Pixel(top, 150, 70), 0xFFFFFFu);  // the children are clipped out
  DeleteObject(blue);
  EXPECT_GT(display->Find(top)->presents, 0);
}

// GetDC clips as the window's styles say; GetDCEx by its flags alone, so a
// line drawn on a parent with WS_CLIPCHILDREN can cross its children.
TEST_F(Painting, GetDCExClipsByItsFlagsAndGetDCByTheStyles) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100);
  Make(WS_CHILD | WS_VISIBLE, 50, 20, 100, 50, top);
  Pump();
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 200, 100};
  struct Case {
    const char* what;
    // A function and not a ready DC, because each case must get its DC after the repaint at the
    // start of its own round.
    std::function<HDC()> get;
    bool overChild;
  };
  const Case cases[] = {
      {"GetDC", [&] { return GetDC(top); }, false},
      {"GetDCEx with DCX_USESTYLE", [&] { return GetDCEx(top, nullptr, DCX_CACHE | DCX_USESTYLE); }, false},
      {"GetDCEx with DCX_CLIPCHILDREN", [&] { return GetDCEx(top, nullptr, DCX_CACHE | DCX_CLIPCHILDREN); }, false},
      {"GetDCEx without", [&] { return GetDCEx(top, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS); }, true},
  };
  for (const Case& c : cases) {
    InvalidateRect(top, nullptr, TRUE);
    // Paints the window and its child at once, without Pump, to wipe the blue of the previous
    // case. The check after it makes sure the point over the child is white again before the DC is
    // tried.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_EQ(Pixel(top, 100, 40), 0xFFFFFFu) << c.what;
    HDC dc = c.get();
    FillRect(dc, &all, blue);
    ReleaseDC(top, dc);
    EXPECT_EQ(Pixel(top, 10, 10), 0x0000FFu) << c.what;
    EXPECT_EQ(Pixel(top, 100, 40), c.overChild ? 0x0000FFu : 0xFFFFFFu) << c.what;
  }
  DeleteObject(blue);
  DestroyWindow(top);
}

TEST_F(Painting, FrameChangesRepaintTheNonClientArea) {
  HWND w = Make(kFramed, 100, 100, 300, 200);
  Pump();
  Clear();
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_NCCALCSIZE is sent during SetWindowPos itself, so it is counted before Pump; the frame's
  // painting is counted after it.
  EXPECT_EQ(Of(WM_NCCALCSIZE, w).size(), 1u);
  Pump();
  EXPECT_EQ(Of(WM_NCPAINT, w).size(), 1u);
  EXPECT_TRUE(Of(WM_ERASEBKGND, w).empty());  // the client area stays valid
  COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
  // (150, 8) is in window coordinates and lies in the caption. The system colour is a COLORREF, so
  // its red and blue must change places to match Pixel.
  EXPECT_EQ(Pixel(w, 150, 8), (GetRValue(caption) << 16u) | (GetGValue(caption) << 8u) | GetBValue(caption));
}

TEST_F(Painting, TheCaretBlinksOnItsTimerAndSurvivesPaints) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  Pump();
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_EQ(Pixel(w, 5, 5), 0xFFFFFFu);  // a new caret is hidden
  ShowCaret(w);
  EXPECT_EQ(Pixel(w, 5, 5), 0x000000u);  // drawn inverted
  // The caret starts at x = 5 and covers columns 5 and 6; column 7 keeps the background.
  EXPECT_EQ(Pixel(w, 7, 5), 0xFFFFFFu);  // two pixels wide
  clock.Advance(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(Pixel(w, 5, 5), 0xFFFFFFu);
  clock.Advance(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(Pixel(w, 5, 5), 0x000000u);
  // Moving a visible caret has to restore the pixels at the old place before it draws at the new
  // one, or a copy would stay behind.
  SetCaretPos(20, 20);
  EXPECT_EQ(Pixel(w, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(w, 20, 20), 0x000000u);
  InvalidateRect(w, nullptr, true);
  Pump();  // hidden while painting, shown again afterwards
  EXPECT_EQ(Pixel(w, 20, 20), 0x000000u);
  DestroyCaret();
  EXPECT_EQ(Pixel(w, 20, 20), 0xFFFFFFu);
}

// ---- Moving and sizing by the mouse ----------------------------------------------------------------------

using SizeMove = WindowTest;

TEST_F(SizeMove, CaptionDragAndBorderDragRunTheMoveAndSizeLoops) {
  struct Case {
    const char* name;
    POINT from;
    POINT to;
    bool escape;
    RECT expect;
  };
  // The first drag moves by (110, 80), which gives {210, 180, 510, 380}. The second moves the
  // corner by (52, 22), to (452, 322). The left drag would put the edge at 100 + 289 = 389, but
  // the minimum width of 112 stops it at 400 - 112 = 288 while the right edge stays put.
  const Case cases[] = {
      {"caption drag", {150, 110}, {260, 190}, false, {210, 180, 510, 380}},
      {"bottom-right drag", {398, 298}, {450, 320}, false, {100, 100, 452, 322}},
      {"left drag, clamped to the minimum", {101, 200}, {390, 200}, false, {288, 100, 400, 300}},
      {"escape puts it back", {150, 110}, {260, 190}, true, {100, 100, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(kFramed, 100, 100, 300, 200);
    Pump();
    Clear();
    display->MouseMove(c.from.x, c.from.y);
    display->MouseDown();
    // The whole drag is queued before Pump, and the loop started by the press takes the rest from
    // the queue. The stop halfway gives the loop two moves, hence the two WM_MOVING or WM_SIZING
    // messages expected below.
    display->MouseMove((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
    display->MouseMove(c.to.x, c.to.y);
    if (c.escape) display->Key(VK_ESCAPE);
    display->MouseUp();
    Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r, c.expect);
    EXPECT_EQ(Of(WM_ENTERSIZEMOVE, w).size(), 1u);
    EXPECT_EQ(Of(WM_EXITSIZEMOVE, w).size(), 1u);
    // In the table y = 110 belongs to the caption drags alone, so it tells moving from sizing.
    bool moving = c.from.y == 110;
    EXPECT_EQ(Of(moving ? WM_MOVING : WM_SIZING, w).size(), 2u);
    EXPECT_EQ(GetCapture(), nullptr);
    // The display must have been told the final bounds as well, including the return after Escape.
    EXPECT_EQ(display->Find(w)->desc.bounds, c.expect);
    DestroyWindow(w);
  }
}

// Move and Size picked from the system menu (no button down): the keyboard
// drives the loop. Arrows move the window, or first pick the edges to size
// and then move them, 8 pixels a press; Enter ends, Escape puts it back.
TEST_F(SizeMove, TheKeyboardMovesAndSizesWhenNoButtonIsDown) {
  struct Case {
    const char* name;
    WPARAM command;
    std::vector<UINT> keys;
    RECT expect;
  };
  // Two Lefts and a Down move by (-16, 8), which gives {84, 108, 384, 308}. When sizing, the first
  // press in a direction only picks the edge: the second Right gives 408, and the second and third
  // Down give 316.
  const Case cases[] = {
      {"move", SC_MOVE, {VK_LEFT, VK_LEFT, VK_DOWN, VK_RETURN}, {84, 108, 384, 308}},
      {"size by the right edge, then the bottom", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
       {100, 100, 408, 316}},
      {"size by the left edge", SC_SIZE, {VK_LEFT, VK_LEFT, VK_LEFT, VK_RETURN}, {84, 100, 400, 300}},
      {"escape puts it back", SC_MOVE, {VK_RIGHT, VK_ESCAPE}, {100, 100, 400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(kFramed, 100, 100, 300, 200);
    Pump();
    // The keys must be queued first, because SendMessage does not return until the loop has ended.
    // Each list therefore finishes with Enter or Escape.
    for (UINT vk : c.keys) display->Key(vk);
    SendMessage(w, WM_SYSCOMMAND, c.command, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r, c.expect);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(w);
  }
}

TEST_F(SizeMove, HandlersMayChangeTheTrackedRectangle) {
  HWND w = Make(kFramed, 100, 100, 300, 200);
  handler = [](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (msg == WM_MOVING) {
      auto* r = reinterpret_cast<RECT*>(lp);
      OffsetRect(r, -r->left, 0);  // snapped to the left edge
      return 1;
    }
    // Changes the limit in place and still returns nullopt, so the message goes on to its usual
    // handling. The window was made before the handler was set, so its creation is not affected.
    if (msg == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMaxTrackSize = POINT{320, 210};
    return std::nullopt;
  };
  Pump();
  display->MouseMove(150, 110);
  display->MouseDown();
  display->MouseMove(200, 150);
  display->MouseUp();
  Pump();
  RECT r;
  GetWindowRect(w, &r);
  // The drag moves by (50, 40), to {150, 140, 450, 340}; the handler then shifts the rectangle
  // left by 150 and keeps its size.
  EXPECT_EQ(r, (RECT{0, 140, 300, 340}));
  display->MouseMove(298, 338);  // bottom-right corner
  display->MouseDown();
  display->MouseMove(500, 500);
  display->MouseUp();
  Pump();
  GetWindowRect(w, &r);
  // The corner moves by (202, 162), which would make the window 502 x 362. The tracking limit cuts
  // that to 320 x 210, measured from the fixed top-left corner.
  EXPECT_EQ(r, (RECT{0, 140, 320, 350}));
}

TEST_F(SizeMove, ShowWindowMaximisesAndRestores) {
  HWND w = Make(kFramed, 100, 100, 300, 200);
  Pump();
  Clear();
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{-4, -4, 1284, 988}));  // the work area with the frame outside
  auto sizes = Of(WM_SIZE, w);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);
  // The maximised window starts at y = -4, so its caption covers y from 0 to 18 and y = 10 hits
  // it. The clock does not move between the presses, so the second one counts as a double click.
  display->MouseMove(500, 10);  // a double click on the caption restores
  display->MouseDown();
  display->MouseUp();
  display->MouseDown();
  display->MouseUp();
  Pump();
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_NE(GetActiveWindow(), w);
  ShowWindow(w, SW_RESTORE);
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));

  // Minimised from maximised, a restore maximises again; the next one restores.
  ShowWindow(w, SW_MAXIMIZE);
  ShowWindow(w, SW_MINIMIZE);
  ShowWindow(w, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{-4, -4, 1284, 988}));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
}

// ---- Window regions ---------------------------------------------------------------------------------------

using Regions = WindowTest;

TEST_F(Regions, AShapeLimitsHitTestingAndGoesToTheDisplay) {
  HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
  HWND shaped = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  // An L: the top half, and the bottom-left quarter.
  HRGN shape = CreateRectRgn(0, 0, 100, 50);
  HRGN corner = CreateRectRgn(0, 50, 50, 100);
  CombineRgn(shape, shape, corner, RGN_OR);
  DeleteObject(corner);
  ASSERT_NE(SetWindowRgn(shaped, shape, true), 0);  // the window owns it now
  Pump();
  struct Case {
    POINT pt;
    HWND expect;
  };
  // Relative to the window at (100, 100) the points are (50, 20) in the top half, (20, 80) in the
  // bottom-left quarter, and (75, 75) in the missing quarter, where the window below is hit
  // instead.
  for (const Case& c : {Case{{150, 120}, shaped}, Case{{120, 180}, shaped}, Case{{175, 175}, below}}) {
    Clear();
    display->MouseMove(c.pt.x, c.pt.y);
    Pump();
    auto moves = Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, c.expect);
    EXPECT_EQ(WindowFromPoint(c.pt), c.expect);
  }
  // GetWindowRgn fills a region that the caller supplies and keeps, so this one must be deleted
  // here, unlike the one handed to SetWindowRgn.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shaped, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 10, 90));
  EXPECT_FALSE(PtInRegion(copy, 90, 90));
  DeleteObject(copy);
  const HeadlessDisplay::TopLevel* t = display->Find(shaped);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->hasShape);
  EXPECT_EQ(t->shape.size(), 2u);
  // A null region removes the shape, so the quarter that was cut out belongs to the window again.
  SetWindowRgn(shaped, nullptr, true);
  EXPECT_FALSE(display->Find(shaped)->hasShape);
  EXPECT_EQ(WindowFromPoint(POINT{175, 175}), shaped);
}

// ---- Scroll bars --------------------------------------------------------------------------------------------

using ScrollBars = WindowTest;

TEST_F(ScrollBars, InformationIsClampedAndArrowClicksScroll) {
  HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 200);
  Pump();
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 95;
  // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 95 is cut to 90. SetScrollInfo
  // returns the position now in force, while SetScrollPos returns the one before the change.
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, true), 90);  // the last page starts at 90
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 90);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 20, true), 90);
  int lo, hi;
  ASSERT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
  EXPECT_EQ(hi, 99);
  // The handler drives the loop: it lets time pass and finally lets go of the button.
  int lineDowns = 0;
  // The arrow's loop runs inside Pump until the button is released, so the test can act only from
  // the messages the loop sends. Without the MouseUp at the third SB_LINEDOWN the loop would not
  // end.
  handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_VSCROLL || LOWORD(wp) != SB_LINEDOWN) return std::nullopt;
    if (++lineDowns == 1)
      clock.Advance(GetCaretBlinkTime());  // the first repeat waits a caret blink
    else if (lineDowns == 2)
      clock.Advance(50);  // then one every 50 ms
    else
      display->MouseUp();
    return 0;
  };
  Clear();
  display->Click(90, 5);  // the up arrow
  Pump();
  auto scrolls = Of(WM_VSCROLL, w);
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEUP);
  EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
  Clear();
  display->MouseMove(90, 195);  // the down arrow, held
  display->MouseDown();
  Pump();
  scrolls = Of(WM_VSCROLL, w);
  // Three SB_LINEDOWN, from the press, the first repeat and the 50 ms repeat, then one
  // SB_ENDSCROLL.
  ASSERT_EQ(scrolls.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LOWORD(scrolls[static_cast<size_t>(i)].wParam), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(scrolls[3].wParam), SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
  // A skin that paints the bars itself stands in front of SetScrollPos: it is
  // called instead, and the window system's entry still moves the thumb.
  static TSetScrollPosEntry below;
  static int painted;
  painted = 0;
  TSetScrollPosEntry skin = [](HWND h, int bar, int pos, bool redraw) {
    // A vertical bar counts 1 and any other 100, so a total of 1 means exactly one redraw, and of
    // the right bar.
    if (redraw) painted += bar == SB_VERT ? 1 : 100;
    // The position is passed down with redraw off: the entry below stores it and returns the old
    // one, and the drawing is left to the skin.
    return below(h, bar, pos, false);
  };
  below = reinterpret_cast<TSetScrollPosEntry>(
      ReplaceScrollEntry(TScrollFunction::SetScrollPos, reinterpret_cast<TScrollEntryAddress>(skin)));
  ASSERT_NE(below, nullptr);
  // The old position is still 20: the arrow clicks only sent messages, and the handler did not set
  // a new position.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 30, true), 20);
  SetScrollPos(w, SB_VERT, 31, false);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 31);
  // Puts the window system's entry back, so later calls no longer pass through the skin; the count
  // stays at 1 in the call that follows.
  EXPECT_TRUE(RestoreScrollEntry(reinterpret_cast<TScrollEntryAddress>(below)));
  SetScrollPos(w, SB_VERT, 32, true);
  EXPECT_EQ(painted, 1);
  // A range that fits the page hides the bar.
  si.fMask = SIF_RANGE;
  // Only the range is in the mask, so the page of 10 set earlier still holds. The range 0 to 5 has
  // 6 positions, which fit on one page.
  si.nMax = 5;
  SetScrollInfo(w, SB_VERT, &si, true);
  EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(ScrollBars, ACaptionChangeRepaintsOnlyTheCaption) {
  HWND w = Make(kFramed | WS_VSCROLL, 0, 0, 200, 200);
  Pump();
  RECT wr, bar{0, 0, 0, 0};
  GetWindowRect(w, &wr);
  RECT cr;
  GetClientRect(w, &cr);
  // Turns the client rectangle into screen coordinates. Subtracting the window's corner below then
  // gives window coordinates, which Pixel expects.
  MapWindowPoints(w, nullptr, &cr);
  // The bar right of the client area and the caption band above it, in
  // window coordinates.
  bar = RECT{cr.right - wr.left, cr.top - wr.top, cr.right - wr.left + GetSystemMetrics(SM_CXVSCROLL), cr.bottom - wr.top};
  POINT inBar{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
  POINT inCaption{60, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    // A skin painted the bar and someone scribbled over the caption.
    FillWindowRect(w, RECT{0, 0, 200, 200}, RGB(255, 0, 255));
    // Both steps change the caption, one through its text and the other through its active state.
    // The pixels are read without Pump, so the repaint must happen during the call, and the bar
    // must keep the marker colour. That colour has equal red and blue, so it reads the same in
    // either byte order.
    if (step == 0)
      SetWindowText(w, u"Another title");
    else
      SendMessage(w, WM_NCACTIVATE, 0, 0);
    EXPECT_EQ(Pixel(w, inBar.x, inBar.y), 0xFF00FFu);
    EXPECT_NE(Pixel(w, inCaption.x, inCaption.y), 0xFF00FFu);
  }
}

}  // namespace
