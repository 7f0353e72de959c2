#pragma once
// Menus of windows inside the platform layer: the window system keeps the
// menus (items, states) and the control library shows them (its pop-up menu
// runs TrackPopupMenuEx). Menus belong to the thread of their window, like
// windows; the table itself is locked.
#include <vector>

#include "platform/user/Windows.h"

namespace wsys {

struct Window;

struct MenuItemData {
  UINT id = 0;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_DEFAULT
  UnicodeString text;  // "&" accelerators, the shortcut text after a tab
};

// A copy of the menu's items; false for a menu that does not exist.
// systemOf: the window whose system menu it is (nil for other menus).
bool MenuContents(HMENU menu, std::vector<MenuItemData>* items, HWND* systemOf);
// Enables and grays a system menu's items by its window's state (restore
// only when minimised or maximised, move not when maximised, size only when
// restored with a sizing frame, minimise and maximise by the boxes and the
// state); the default item and other items are left as they are.
void PrepareSystemMenu(HMENU menu);
// The window's system menu at the point (screen): a picked command becomes
// WM_SYSCOMMAND to the window.
void TrackSystemMenu(Window* w, POINT screenPt);
// Frees the window's system menu (revert, or the window's end).
void FreeSystemMenu(Window* w);

}  // namespace wsys
