#pragma once
// What a list or combo box tells its parent when its items are drawn by the
// parent (owner draw): WM_MEASUREITEM asks an item's height, WM_DRAWITEM
// hands over a device context and the item's rectangle. Both structures live
// on the sender's stack for the duration of the message.
#include "platform/user/Windows.h"

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;  // ODT_LISTBOX, ODT_COMBOBOX
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;      // (UINT)-1: no item (an empty list's focus, an empty combo's face)
  UINT itemAction = 0;  // ODA_*
  UINT itemState = 0;   // ODS_*
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem{};
  ULONG_PTR itemData = 0;
};
