// What the window system tells the display about top-level windows and what
// it does with the window manager's reports: minimised windows iconified in
// place, restores and minimises from the window manager as system commands,
// moves coming back without an echo, the task-bar button rule and the icon.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/UserTestSupport.h"
#include "platform/user/WindowSystem.h"

using namespace usertest;

namespace {

using TopLevels = WindowTest;

constexpr DWORD kFramed = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

std::vector<WPARAM> SystemCommands() {
  std::vector<WPARAM> out;
  for (const Seen& s : WindowTest::seen)
    if (s.msg == WM_SYSCOMMAND) out.push_back(s.wParam & 0xFFF0);
  return out;
}

TEST_F(TopLevels, MinimisedWindowsAreIconifiedWhereTheyAreAndTheWindowManagerAsksThroughSystemCommands) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  const RECT placed{100, 100, 400, 300};
  ShowWindow(top, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(top));
  const HeadlessDisplay::TopLevel* t = display->Find(top);
  EXPECT_TRUE(t->iconic);
  EXPECT_EQ(t->desc.bounds, placed);  // never parked off screen on the display
  for (const RECT& r : t->moves) EXPECT_GT(r.left, -1000);

  // The display telling back what it was told is no request.
  Clear();
  display->ManagerIconify(top, true);
  Pump();
  EXPECT_TRUE(SystemCommands().empty());

  // Brought back from the task bar: the program restores it through SC_RESTORE.
  display->ManagerIconify(top, false);
  Pump();
  EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_RESTORE});
  EXPECT_FALSE(IsIconic(top));
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r, placed);
  EXPECT_FALSE(display->Find(top)->iconic);
  EXPECT_EQ(display->Find(top)->desc.bounds, placed);

  // Iconified by the window manager: SC_MINIMIZE.
  Clear();
  display->ManagerIconify(top, true);
  Pump();
  EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_MINIMIZE});
  EXPECT_TRUE(IsIconic(top));
  EXPECT_TRUE(display->Find(top)->iconic);

  // A program that keeps its window minimised is not overruled.
  handler = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) return 0;
    return std::nullopt;
  };
  display->ManagerIconify(top, false);
  Pump();
  EXPECT_TRUE(IsIconic(top));
  EXPECT_TRUE(display->Find(top)->iconic) << "the display shows what the program decided";
}

// Between the window manager's report and the program's answer the window
// may be moved, redrawn or raised (a modal loop runs, the caption repaints):
// none of it may take the display back to the state the manager just left.
TEST_F(TopLevels, TheWindowManagersStateHoldsUntilTheProgramAnswers) {
  struct Step {
    const char* name;
    void (*act)(HWND);
  };
  const Step steps[] = {
      {"frame changed", [](HWND h) { SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED); }},
      {"moved", [](HWND h) { SetWindowPos(h, nullptr, 130, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"brought to the top", [](HWND h) { BringWindowToTop(h); }},
  };
  for (const Step& step : steps) {
    for (const bool restoring : {true, false}) {
      SCOPED_TRACE(std::string(step.name) + (restoring ? ", restored" : ", iconified"));
      HWND top = Make(kFramed, 100, 100, 300, 200);
      if (restoring) ShowWindow(top, SW_MINIMIZE);
      Clear();
      display->ManagerIconify(top, !restoring);
      step.act(top);
      EXPECT_EQ(display->Find(top)->iconic, !restoring) << "before the answer";
      Pump();
      EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{static_cast<WPARAM>(restoring ? SC_RESTORE : SC_MINIMIZE)});
      EXPECT_EQ(IsIconic(top), !restoring);
      EXPECT_EQ(display->Find(top)->iconic, !restoring) << "after the answer";
      // Later changes of the program's own reach the display again.
      ShowWindow(top, restoring ? SW_MINIMIZE : SW_RESTORE);
      EXPECT_EQ(display->Find(top)->iconic, restoring);
      DestroyWindow(top);
    }
  }
}

TEST_F(TopLevels, WindowManagerMovesReachTheWindowWithoutComingBackToTheDisplay) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  size_t told = display->Find(top)->moves.size();

  display->ManagerMove(top, RECT{200, 150, 500, 350});
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{200, 150, 500, 350}));
  EXPECT_EQ(display->Find(top)->moves.size(), told);  // no echo

  // Our own move reported back changes nothing.
  MoveWindow(top, 10, 20, 300, 200, true);
  told = display->Find(top)->moves.size();
  Clear();
  display->ManagerMove(top, RECT{10, 20, 310, 220});
  EXPECT_TRUE(Of(WM_WINDOWPOSCHANGING).empty());

  // A handler that keeps the window on screen: the display gets the corrected place.
  handler = [](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_WINDOWPOSCHANGING) {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      wp->x = std::max(wp->x, 0);
      wp->y = std::max(wp->y, 0);
    }
    return std::nullopt;
  };
  display->ManagerMove(top, RECT{-50, 30, 250, 230});
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{0, 30, 300, 230}));
  ASSERT_EQ(display->Find(top)->moves.size(), told + 1);
  EXPECT_EQ(display->Find(top)->moves.back(), r);

  // A minimised window keeps its own idea of its place.
  handler = nullptr;
  ShowWindow(top, SW_MINIMIZE);
  display->ManagerMove(top, RECT{400, 400, 700, 600});
  ShowWindow(top, SW_RESTORE);
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{0, 30, 300, 230}));
}

TEST_F(TopLevels, FocusTheDisplayReportsActivatesWithoutBeingToldBack) {
  HWND a = Make(kFramed, 0, 0, 100, 100);
  HWND b = Make(kFramed, 200, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), b);
  ASSERT_EQ(display->LastActivated(), b);
  // Reports lag behind requests: one told back would take the focus again.
  DisplayFocusChanged(a, true);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(display->LastActivated(), b);
  // The program's own activation still goes to the display.
  SetActiveWindow(b);
  EXPECT_EQ(display->LastActivated(), b);
  SetActiveWindow(a);
  EXPECT_EQ(display->LastActivated(), a);
}

// The window manager may report the focus on a window the program has
// disabled (a modal dialog's owner, reported late): the dialog stays active
// and in front, where the next click finds it, and the display hears so.
TEST_F(TopLevels, AFocusReportOnADisabledOwnerLeavesTheDialogActiveInFront) {
  HWND owner = Make(kFramed, 0, 0, 200, 200);
  HWND dialog = Make(kFramed, 50, 50, 100, 100, owner);
  ASSERT_EQ(GetActiveWindow(), dialog);
  EnableWindow(owner, false);
  DisplayFocusChanged(owner, true);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(WindowFromPoint(POINT{100, 100}), dialog);
  EXPECT_EQ(display->LastActivated(), dialog);

  // Activated elsewhere meanwhile (another window of the program), the
  // report on the disabled owner hands the activation to its dialog.
  HWND other = Make(kFramed, 300, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), other);
  DisplayFocusChanged(owner, true);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(WindowFromPoint(POINT{100, 100}), dialog);

  // Enabled again, the owner takes a reported focus as any window does.
  EnableWindow(owner, true);
  DisplayFocusChanged(owner, true);
  EXPECT_EQ(GetActiveWindow(), owner);
}

// Iconified and brought back before the program read its first command:
// that minimise, still queued, answers nothing of the restore that followed.
TEST_F(TopLevels, AMinimiseQueuedBeforeARestoreDoesNotIconifyAgain) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  display->ManagerIconify(top, true);  // SC_MINIMIZE queued
  ShowWindow(top, SW_MINIMIZE);        // the program minimised it meanwhile (a dialog's minimise)
  display->ManagerIconify(top, false);  // SC_RESTORE queued behind it
  TMsg m;
  ASSERT_TRUE(PeekMessage(&m, top, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  ASSERT_EQ(m.wParam & 0xFFF0, static_cast<WPARAM>(SC_MINIMIZE));
  DispatchMessage(&m);
  EXPECT_FALSE(display->Find(top)->iconic) << "the manager's restore holds";
  Pump();
  EXPECT_FALSE(IsIconic(top));
  EXPECT_FALSE(display->Find(top)->iconic);
}

// The user minimised a modal dialog (a window manager that iconifies it
// alone, or none at all): reaching its disabled owner, by the task bar or a
// click, asks the dialog back, or nothing of the program could be used.
TEST_F(TopLevels, ReachingADisabledOwnerAsksItsMinimisedDialogBack) {
  for (const bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "a click on the owner" : "the owner focused by the window manager");
    HWND owner = Make(kFramed, 0, 0, 200, 200);
    HWND dialog = Make(kFramed, 50, 50, 100, 100, owner);
    EnableWindow(owner, false);
    ShowWindow(dialog, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(dialog));
    Clear();
    if (byClick)
      display->Click(150, 150);
    else
      DisplayFocusChanged(owner, true);
    Pump();
    EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_RESTORE});
    EXPECT_FALSE(IsIconic(dialog));
    EXPECT_FALSE(IsWindowEnabled(owner));
    DestroyWindow(dialog);
    DestroyWindow(owner);
  }
}

TEST_F(TopLevels, TaskbarButtonFollowsTheExtendedStyleAndTheOwner) {
  HWND owner = Make(kFramed, 0, 0, 100, 100);
  struct Case {
    DWORD exStyle;
    bool owned;
    bool button;
  };
  const Case cases[] = {
      {0, false, true},
      {WS_EX_TOOLWINDOW, false, false},
      {0, true, false},
      {WS_EX_APPWINDOW, true, true},
      {WS_EX_APPWINDOW | WS_EX_TOOLWINDOW, false, true},
  };
  for (const Case& c : cases) {
    HWND w = Make(kFramed, 10, 10, 100, 100, c.owned ? owner : nullptr, c.exStyle);
    EXPECT_EQ(display->Find(w)->desc.taskbar, c.button) << "exStyle " << c.exStyle << " owned " << c.owned;
  }

  // Changes of the style and of the owner are followed.
  HWND w = Make(kFramed, 10, 10, 100, 100);
  SetWindowLongPtr(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  EXPECT_FALSE(display->Find(w)->desc.taskbar);
  SetWindowLongPtr(w, GWL_EXSTYLE, WS_EX_APPWINDOW);
  EXPECT_TRUE(display->Find(w)->desc.taskbar);
  SetWindowLongPtr(w, GWL_EXSTYLE, 0);
  EXPECT_FALSE(display->Find(w)->desc.taskbar);
  SetWindowLongPtr(w, GWLP_HWNDPARENT, 0);
  EXPECT_TRUE(display->Find(w)->desc.taskbar);
  SetWindowLongPtr(w, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  EXPECT_FALSE(display->Find(w)->desc.taskbar);
}

// A borderless pop-up is not managed by the window manager unless it has a
// task-bar button of its own. A form that asks for the button after its
// window was made (still hidden) is made again as a managed window, so its
// dialogs stack above it; a window already shown keeps its kind.
TEST_F(TopLevels, AHiddenPopupGivenATaskbarButtonBecomesManaged) {
  HWND w = Make(WS_POPUP, 10, 10, 300, 200);
  ASSERT_TRUE(display->Find(w)->desc.popup);
  SetWindowLongPtr(w, GWL_EXSTYLE, WS_EX_APPWINDOW);
  ASSERT_NE(display->Find(w), nullptr);
  EXPECT_FALSE(display->Find(w)->desc.popup);
  EXPECT_TRUE(display->Find(w)->desc.taskbar);
  EXPECT_EQ(display->Find(w)->desc.bounds.right - display->Find(w)->desc.bounds.left, 300);

  HWND shown = Make(WS_POPUP | WS_VISIBLE, 10, 10, 300, 200);
  SetWindowLongPtr(shown, GWL_EXSTYLE, WS_EX_APPWINDOW);
  EXPECT_TRUE(display->Find(shown)->desc.popup) << "a shown window is never made again";
  EXPECT_TRUE(display->Find(shown)->shown);
}

// Window managers maximise and restore in their own orders: the place first
// or the state first, or one axis at a time with a place and a state for
// each step. Whatever the order, the program follows the whole change once,
// and its normal place is the one the window had before any axis was
// maximised, never a step on the way.
TEST_F(TopLevels, TheNormalPlaceSurvivesEveryManagersOrderOfMaximising) {
  const RECT work{0, 0, 1280, 984};
  // A window as wide as the work area covers it on one axis already.
  const RECT normals[] = {RECT{150, 120, 450, 320}, RECT{0, 120, 1280, 320}};
  for (const RECT& normal : normals) {
    for (const auto& manager : HeadlessDisplay::ManagerOrders()) {
      SCOPED_TRACE(manager.name + std::string(normal.left ? "" : ", as wide as the work area"));
      HWND top = Make(kFramed, normal.left, 100, normal.right - normal.left, 200);
      display->ManagerMove(top, normal);  // the user drags it first
      RECT r;

      // The manager's maximise, undone by the program.
      Clear();
      display->ManagerMaximize(top, true, work, manager.order);
      Pump();
      EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_MAXIMIZE});
      EXPECT_TRUE(IsZoomed(top));
      ShowWindow(top, SW_RESTORE);
      GetWindowRect(top, &r);
      EXPECT_EQ(r, normal) << "the program's restore";
      EXPECT_FALSE(display->Find(top)->maximized);

      // The manager's maximise, undone by the manager.
      display->ManagerMaximize(top, true, work, manager.order);
      Pump();
      Clear();
      display->ManagerMaximize(top, false, normal, manager.order);
      Pump();
      EXPECT_EQ(SystemCommands(), std::vector<WPARAM>{SC_RESTORE});
      EXPECT_FALSE(IsZoomed(top));
      GetWindowRect(top, &r);
      EXPECT_EQ(r, normal) << "the manager's restore";

      // The program's own maximise and restore, answered by the manager in its
      // order: neither is turned back on the way.
      Clear();
      ShowWindow(top, SW_MAXIMIZE);
      display->ManagerMaximize(top, true, work, manager.order);
      Pump();
      EXPECT_TRUE(IsZoomed(top));
      ShowWindow(top, SW_RESTORE);
      display->ManagerMaximize(top, false, normal, manager.order);
      Pump();
      EXPECT_TRUE(SystemCommands().empty());
      EXPECT_FALSE(IsZoomed(top));
      GetWindowRect(top, &r);
      EXPECT_EQ(r, normal);
      DestroyWindow(top);
    }
  }
}

// A window the manager maximised on one axis only stays normal for the
// program; maximised and restored by the program later, it comes back to
// where it was before that axis was maximised.
TEST_F(TopLevels, OneAxisMaximisedLeavesTheWindowNormalWithItsPlaceKept) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  const RECT tall{100, 0, 400, 984};
  display->ManagerMove(top, tall);
  Clear();
  DisplayMaximizedChanged(top, true, false);
  Pump();
  EXPECT_TRUE(SystemCommands().empty());
  EXPECT_FALSE(IsZoomed(top));
  ShowWindow(top, SW_MAXIMIZE);
  ShowWindow(top, SW_RESTORE);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
}

// What the window manager may do follows the window's style: only a
// sizeable border lets it size the window, only a maximise box lets it
// maximise.
TEST_F(TopLevels, TheManagerMaySizeAndMaximiseOnlyWhatTheStyleAllows) {
  const struct {
    const char* name;
    DWORD style;
    bool sizeable, maximizable;
  } cases[] = {
      {"sizeable with a maximise box", WS_OVERLAPPEDWINDOW, true, true},
      {"fixed border", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false, false},
      {"fixed border with a maximise box", WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX, false, true},
      {"sizeable without a maximise box", WS_CAPTION | WS_THICKFRAME, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(c.style, 10, 10, 300, 200);
    EXPECT_EQ(display->Find(w)->desc.sizeable, c.sizeable);
    EXPECT_EQ(display->Find(w)->desc.maximizable, c.maximizable);
  }
  // A style changed later is told again.
  HWND w = Make(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
  SetWindowLongPtr(w, GWL_STYLE, WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(display->Find(w)->desc.sizeable);
  EXPECT_FALSE(display->Find(w)->desc.maximizable);
}

// A manager that maximises whatever the window told it (a key of its own
// acting before it reads the window's functions) does not get a window
// without a maximise box maximised: it stays normal, back at its place with
// its size, and the manager hears that it is not maximised.
TEST_F(TopLevels, AWindowWithoutAMaximiseBoxRefusesTheManagersMaximise) {
  const RECT placed{100, 100, 400, 300};
  for (const auto& manager : HeadlessDisplay::ManagerOrders()) {
    // A manager that says the state first moves the window after the
    // program's refusal, and brings it back when it reads that refusal: the
    // headless manager reads nothing back.
    if (manager.order == HeadlessDisplay::TManagerOrder::StateThenMove) continue;
    SCOPED_TRACE(manager.name);
    HWND top = Make(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 100, 100, 300, 200);
    Clear();
    display->ManagerMaximize(top, true, RECT{0, 0, 1280, 984}, manager.order);
    Pump();
    EXPECT_TRUE(SystemCommands().empty());
    EXPECT_FALSE(IsZoomed(top));
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r, placed);
    EXPECT_EQ(display->Find(top)->desc.bounds, placed);
    EXPECT_FALSE(display->Find(top)->maximized) << "the manager was told";
    DestroyWindow(top);
  }
}

// An icon whose left half is masked out (transparent) and whose colour is
// one value; with alpha the colour bitmap's own alpha counts instead.
HICON MakeIcon(int size, DWORD color) {
  std::vector<DWORD> pixels(static_cast<size_t>(size * size), color);
  int rowBytes = ((size + 15) / 16) * 2;
  std::vector<BYTE> maskBits(static_cast<size_t>(rowBytes * size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size / 2; ++x) maskBits[static_cast<size_t>(y * rowBytes + x / 8)] |= 0x80 >> (x % 8);
  return CreateIcon(nullptr, size, size, 1, 32, maskBits.data(), reinterpret_cast<const BYTE*>(pixels.data()));
}

TEST_F(TopLevels, TheIconGoesToTheDisplayLargestFirstWithTransparency) {
  const BYTE bits[64] = {};
  EXPECT_EQ(CreateIcon(nullptr, 0, 4, 1, 32, bits, bits), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 4, 4, 2, 32, bits, bits), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 4, 4, 1, 32, nullptr, bits), nullptr);
  EXPECT_EQ(CreateIcon(nullptr, 4, 4, 1, 32, bits, nullptr), nullptr);
  HWND top = Make(kFramed, 0, 0, 200, 100);
  EXPECT_TRUE(display->Find(top)->icons.empty());
  HICON small = MakeIcon(16, 0x00FF0000);
  HICON big = MakeIcon(32, 0x800000FF);  // alpha of its own
  SendMessage(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  const std::vector<TDisplayIcon>& icons = display->Find(top)->icons;
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].width, 32);
  EXPECT_EQ(icons[1].height, 16);
  EXPECT_EQ(icons[1].argb[0], 0x00FF0000u);       // masked out
  EXPECT_EQ(icons[1].argb[15], 0xFFFF0000u);      // opaque by the mask
  EXPECT_EQ(icons[0].argb[0], 0x800000FFu);       // the colour's own alpha wins
  // Without icons of its own the window shows its class's.
  SendMessage(top, WM_SETICON, ICON_BIG, 0);
  SendMessage(top, WM_SETICON, ICON_SMALL, 0);
  EXPECT_TRUE(display->Find(top)->icons.empty());
  SetClassLongPtr(top, GCLP_HICON, reinterpret_cast<LONG_PTR>(small));
  ASSERT_EQ(display->Find(top)->icons.size(), 1u);
  EXPECT_EQ(display->Find(top)->icons[0].width, 16);
  SetClassLongPtr(top, GCLP_HICON, 0);
  DestroyIcon(small);
  DestroyIcon(big);
}

}  // namespace
