#pragma once
// The window classes of the list and combo boxes: "LISTBOX" (a list of
// strings with data, selection in one of three modes, owner drawing, keys and
// type-ahead, LB_* messages and LBN_* notifications) and "COMBOBOX" (a
// selection field with a button, an optional edit child of the "EDIT" class,
// and a list that drops down in a pop-up window; CB_* messages and CBN_*
// notifications). Both are registered with the window system's own classes.
//
// A list made by a combo box (LBS_COMBOBOX) reports to the combo box through
// a hook instead of notifications: the pointer tracks over it without a
// button held, a release picks, a press outside closes it.
//
// Windows of these classes belong to the main thread; their state lives in a
// record owned by the window and freed with it (WM_NCDESTROY).
#include <functional>

#include "platform/user/OwnerDraw.h"
#include "platform/user/Windows.h"

namespace listwnd {

// Registered once per process (the window system calls it with its own classes).
void RegisterListClasses();
void RegisterListBoxClass();
void RegisterComboBoxClass();

// What a combo box's list tells its combo box.
enum class TComboListEvent {
  Pick,         // the button was released on an item (index)
  PressOutside  // a button went down outside the list (screen point in index's place: unused)
};
using TComboListHook = std::function<void(TComboListEvent event, int index, POINT screenPt)>;
// The list reports to combo from now on: notifications, owner drawing, and
// (for a pop-up list) the hook.
void AttachComboList(HWND list, HWND combo, TComboListHook hook);

// The list's rows: how many fit its client height from the top item.
int VisibleRows(HWND list);
// The height the list needs for rows rows from the top item, without its frame.
int RowsHeight(HWND list, int rows);

// The window sending WM_MEASUREITEM (its structure names no window); nil
// outside the message.
HWND MeasureItemSender();
// Sends WM_MEASUREITEM to target for the control's item.
LRESULT SendMeasureItem(HWND target, HWND control, MEASUREITEMSTRUCT* mis);

// What both classes share: the height of a font's line (nil: the default
// GUI font), and WM_PAINT / WM_PRINTCLIENT (a DC in wParam: paint on it).
int FontHeightOf(HWND hwnd, HFONT font);
LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC dc)>& paint);
// The tree view and the tab strip: WM_PAINT / WM_PRINTCLIENT as PaintMessage,
// the background erased first (WM_ERASEBKGND to the window) when a print asks
// for it (PRF_ERASEBKGND); and a rectangle filled with a colour.
LRESULT PaintOrPrint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::function<void(HDC dc)>& paint);
void FillSolid(HDC dc, const RECT& r, COLORREF color);

}  // namespace listwnd
