// Menus of windows: the system menu's items and states as handles, and menus
// tracked in the pop-up menu window with keyboard and mouse input injected
// while the menu waits (WM_ENTERIDLE), as the owner sees them.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/user/UserTestSupport.h"

using namespace usertest;

namespace {

constexpr DWORD kFramed = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
constexpr UINT kNone = static_cast<UINT>(-1);

using Menus = WindowTest;

TEST_F(Menus, SystemMenuItemsStatesAndDefaultItem) {
  HWND top = Make(kFramed, 100, 100, 300, 200);
  HMENU menu = GetSystemMenu(top, false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetSystemMenu(top, false), menu);  // one per window
  ASSERT_EQ(GetMenuItemCount(menu), 7);
  const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
  EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(GetMenuDefaultItem(menu, false, 0), static_cast<UINT>(SC_CLOSE));

  // Enabling answers the previous state; by command or by position.
  EXPECT_EQ(EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_DISABLED), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), MF_DISABLED);
  EXPECT_EQ(EnableMenuItem(menu, SC_MOVE, MF_ENABLED), MF_DISABLED);
  EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), MF_ENABLED);

  // One default item at most; a disabled default counts only when asked to.
  ASSERT_TRUE(SetMenuDefaultItem(menu, SC_MAXIMIZE, false));
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_ENABLED);
  EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), MF_DEFAULT);
  EXPECT_EQ(GetMenuDefaultItem(menu, true, 0), 4u);
  EnableMenuItem(menu, SC_MAXIMIZE, MF_GRAYED);
  EXPECT_EQ(GetMenuDefaultItem(menu, false, 0), kNone);
  EXPECT_EQ(GetMenuDefaultItem(menu, false, GMDI_USEDISABLED), static_cast<UINT>(SC_MAXIMIZE));
  EXPECT_FALSE(SetMenuDefaultItem(menu, 5, true));  // a separator
  ASSERT_TRUE(SetMenuDefaultItem(menu, kNone, false));
  EXPECT_EQ(GetMenuDefaultItem(menu, false, GMDI_USEDISABLED), kNone);

  // Missing items and menus.
  EXPECT_EQ(EnableMenuItem(menu, 0x1234, MF_GRAYED), kNone);
  EXPECT_EQ(GetMenuState(menu, 7, MF_BYPOSITION), kNone);
  EXPECT_EQ(GetMenuItemID(menu, 7), kNone);
  EXPECT_FALSE(ModifyMenu(menu, 0x1234, MF_STRING, 1, u"x"));

  // New captions keep the item's place; the state comes from the flags.
  ASSERT_TRUE(ModifyMenu(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING | MF_GRAYED, SC_CLOSE, u"&Schließen\tAlt+F4"));
  EXPECT_EQ(GetMenuItemID(menu, 6), static_cast<UINT>(SC_CLOSE));
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_GRAYED);

  // Revert drops the copy; the next ask makes a fresh default one.
  EXPECT_EQ(GetSystemMenu(top, true), nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  HMENU fresh = GetSystemMenu(top, false);
  EXPECT_EQ(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND), MF_DEFAULT);
  // Only top-level windows have one; it goes with its window.
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_SYSMENU, 0, 0, 10, 10, top);
  EXPECT_EQ(GetSystemMenu(child, false), nullptr);
  DestroyWindow(top);
  EXPECT_EQ(GetMenuItemCount(fresh), -1);
}

class TrackedMenus : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    top = Make(kFramed, 100, 100, 300, 200);
    menu = GetSystemMenu(top, false);
    // Each wait of the menu runs the next step; with none left, Escape.
    handler = [this](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (msg != WM_ENTERIDLE || h != top) return std::nullopt;
      menuWindow = reinterpret_cast<HWND>(lParam);
      GetWindowRect(menuWindow, &menuRect);
      if (steps.empty()) {
        display->Key(VK_ESCAPE);
      } else {
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
      }
      return 0;
    };
  }
  // The screen point in the middle of the item at that position.
  POINT ItemPoint(int pos) const {
    int y = menuRect.top + 2;
    for (int i = 0; i < pos; ++i) y += GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR ? 8 : 22;
    return POINT{menuRect.left + 40, y + 11};
  }
  void ClickItem(int pos) {
    POINT p = ItemPoint(pos);
    display->Click(p.x, p.y);
  }
  std::vector<UINT> MenuMessages() const {
    std::vector<UINT> out;
    for (const Seen& s : seen)
      if (s.hwnd == top && (s.msg == WM_INITMENU || s.msg == WM_INITMENUPOPUP || s.msg == WM_ENTERIDLE ||
                            s.msg == WM_UNINITMENUPOPUP || s.msg == WM_COMMAND) &&
          (out.empty() || out.back() != s.msg))
        out.push_back(s.msg);
    return out;
  }

  HWND top = nullptr;
  HMENU menu = nullptr;
  HWND menuWindow = nullptr;
  RECT menuRect{};
  std::deque<std::function<void()>> steps;
};

TEST_F(TrackedMenus, KeyboardAndMousePickAndTheOwnerHearsInOrder) {
  // The keyboard: down to "Minimize", past the grayed "Restore".
  for (int i = 0; i < 4; ++i) steps.push_back([this] { display->Key(VK_DOWN); });
  steps.push_back([this] { display->Key(VK_RETURN); });
  UINT picked = TrackPopupMenuEx(menu, TPM_RETURNCMD, 150, 160, top, nullptr);
  EXPECT_EQ(picked, static_cast<UINT>(SC_MINIMIZE));
  EXPECT_EQ(menuRect.left, 150);  // the menu's top-left corner at the point
  EXPECT_EQ(menuRect.top, 160);
  EXPECT_FALSE(IsWindow(menuWindow));  // gone when it returns
  auto init = Of(WM_INITMENUPOPUP, top);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].wParam, reinterpret_cast<WPARAM>(menu));
  EXPECT_EQ(init[0].lParam, MAKELPARAM(0, 1));  // a system menu
  EXPECT_EQ(Of(WM_ENTERIDLE, top).front().wParam, MSGF_MENU);
  EXPECT_TRUE(Of(WM_COMMAND, top).empty());  // returned, not posted

  // The mouse, without TPM_RETURNCMD: the command is posted.
  Clear();
  steps.push_back([this] { ClickItem(6); });
  EXPECT_NE(TrackPopupMenuEx(menu, 0, 150, 160, top, nullptr), 0u);
  Pump();
  EXPECT_EQ(MenuMessages(), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_ENTERIDLE, WM_UNINITMENUPOPUP,
                                               WM_COMMAND}));
  ASSERT_EQ(Of(WM_COMMAND, top).size(), 1u);
  EXPECT_EQ(Of(WM_COMMAND, top)[0].wParam, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(Of(WM_INITMENU, top)[0].wParam, reinterpret_cast<WPARAM>(menu));
  EXPECT_EQ(Of(WM_UNINITMENUPOPUP, top)[0].wParam, reinterpret_cast<WPARAM>(menu));

  // Escape picks nothing.
  Clear();
  steps.push_back([this] { display->Key(VK_ESCAPE); });
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 150, 160, top, nullptr), 0u);
  EXPECT_EQ(TrackPopupMenuEx(menu, 0, 150, 160, top, nullptr), 0u);
  Pump();
  EXPECT_TRUE(Of(WM_COMMAND, top).empty());
}

TEST_F(TrackedMenus, StatesFollowTheWindowAndTheOwnersChangesAndGrayedItemsCannotBePicked) {
  ShowWindow(top, SW_MAXIMIZE);
  // The owner grays "Close" while the menu is prepared.
  Handler idle = handler;
  handler = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wParam), SC_CLOSE, MF_GRAYED);
    return idle(h, msg, wParam, lParam);
  };
  steps.push_back([this] { ClickItem(6); });              // grayed by the owner
  steps.push_back([this] { display->Key('X', u"x"); });   // "Ma&ximize": grayed while maximised
  steps.push_back([this] { ClickItem(4); });              // nor by the mouse
  steps.push_back([this] { display->Key(VK_RETURN); });   // nor by Return on it
  steps.push_back([this] { ClickItem(0); });              // "Restore"
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 150, 160, top, nullptr), static_cast<UINT>(SC_RESTORE));
  EXPECT_EQ(GetMenuState(menu, SC_RESTORE, MF_BYCOMMAND), MF_ENABLED);
  EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), MF_GRAYED);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), MF_GRAYED | MF_DEFAULT);

  // Without notifications the owner hears nothing (the input waits beforehand).
  Clear();
  display->Key(VK_ESCAPE);
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 150, 160, top, nullptr), 0u);
  EXPECT_TRUE(MenuMessages().empty());
}

TEST_F(TrackedMenus, AltSpaceAndACaptionRightClickOpenTheSystemMenuOfAPlainWindow) {
  SetActiveWindow(top);
  Pump();
  // Alt+Space: below the caption's left end; "Mi&nimize" by its accelerator.
  steps.push_back([this] {
    display->KeyUp(VK_SPACE);
    display->KeyUp(VK_LMENU);
    display->Key('N', u"n");
  });
  Clear();
  display->KeyDown(VK_LMENU);
  display->Key(VK_SPACE, u" ");
  Pump();
  EXPECT_EQ(menuRect.left, 104);  // frame 4, caption 19
  EXPECT_EQ(menuRect.top, 123);
  ASSERT_FALSE(Of(WM_SYSCOMMAND, top).empty());
  EXPECT_EQ(Of(WM_SYSCOMMAND, top).back().wParam, static_cast<WPARAM>(SC_MINIMIZE));
  EXPECT_TRUE(IsIconic(top));

  // A right click on the caption opens it where the pointer is.
  ShowWindow(top, SW_RESTORE);
  Clear();
  steps.push_back([this] { ClickItem(4); });  // "Maximize"
  display->MouseMove(200, 110);
  display->MouseDown(TInputButton::Right);
  display->MouseUp(TInputButton::Right);
  Pump();
  EXPECT_EQ(menuRect.left, 200);
  EXPECT_EQ(menuRect.top, 110);
  EXPECT_TRUE(IsZoomed(top));

  // In the client area it does not.
  Clear();
  display->MouseMove(200, 200);
  display->MouseDown(TInputButton::Right);
  display->MouseUp(TInputButton::Right);
  Pump();
  EXPECT_TRUE(Of(WM_ENTERIDLE).empty());
}

}  // namespace
