#pragma once
// The tree view window ("SysTreeView32"): a hierarchy of items with text,
// images and state images, lines and expand buttons, one selected item,
// label editing on an "EDIT" child, check boxes, custom draw and hit tests.
// Its messages (TVM_*), notifications (TVN_*), styles (TVS_*), item fields
// and states (TVIF_*, TVIS_*), relations (TVGN_*), expansion codes (TVE_*)
// and hit-test results (TVHT_*), with the records they carry. The values
// are the platform's public ones; text is UTF-16 (the wide forms, under the
// plain names). An image index of -1 in an item asks the parent for it
// (TVN_GETDISPINFO, the I_IMAGECALLBACK of the list view's header).
//
// Records live on the caller's stack for the duration of the message. A
// notification's text pointers point into the control's own storage and are
// valid until the parent returns. Windows of the class belong to the thread
// that made them; an item handle is valid until the item is deleted.
#include "platform/user/CommCtrl.h"

class TCustomImageList;
using HIMAGELIST = TCustomImageList*;

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;

// ---- Styles
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_RTLREADING = 0x0040;
constexpr DWORD TVS_NOTOOLTIPS = 0x0080;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD TVS_TRACKSELECT = 0x0200;
constexpr DWORD TVS_SINGLEEXPAND = 0x0400;
constexpr DWORD TVS_INFOTIP = 0x0800;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_NOSCROLL = 0x2000;
constexpr DWORD TVS_NONEVENHEIGHT = 0x4000;
constexpr DWORD TVS_NOHSCROLL = 0x8000;

// ---- Item fields, states and insert positions
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIF_INTEGRAL = 0x0080;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;
constexpr UINT TVIS_OVERLAYMASK = 0x0F00;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVIS_USERMASK = 0xF000;
// The state image of an item is the 1-based index in bits 12-15 (0: none);
// with TVS_CHECKBOXES 1 is unchecked and 2 checked.
constexpr UINT TVStateImageMask(UINT index) { return index << 12; }
constexpr UINT TVStateImageIndex(UINT state) { return (state & TVIS_STATEIMAGEMASK) >> 12; }

inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  char16_t* pszText = nullptr;  // in: the text; out: a buffer of cchTextMax
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;  // 1: has children (shows a button) even before they are added
  LPARAM lParam = 0;
  int iIntegral = 1;
};
using TVITEMEX = TVITEM;

struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;       // TVI_ROOT or nil: a top item
  HTREEITEM hInsertAfter = nullptr;  // an item, TVI_FIRST, TVI_LAST or TVI_SORT
  TVITEM item;
};

// ---- Messages
constexpr UINT TVM_INSERTITEM = TV_FIRST + 50;  // lParam TVINSERTSTRUCT*; the new item or nil
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;   // lParam the item (TVI_ROOT: all)
constexpr UINT TVM_EXPAND = TV_FIRST + 2;       // wParam TVE_*, lParam the item
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;  // wParam: text only; in *(HTREEITEM*)lParam, out RECT
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;  // wParam TVSIL_*
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;  // wParam TVSIL_*, lParam HIMAGELIST; the old one
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;  // wParam TVGN_*, lParam the item
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;   // wParam TVGN_CARET / DROPHILITE / FIRSTVISIBLE
constexpr UINT TVM_GETITEM = TV_FIRST + 62;      // lParam TVITEM* (hItem, mask)
constexpr UINT TVM_SETITEM = TV_FIRST + 63;
constexpr UINT TVM_EDITLABEL = TV_FIRST + 65;    // lParam the item; the edit window
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;      // lParam TVHITTESTINFO*; the item or nil
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19; // lParam the parent (nil / TVI_ROOT: top items)
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;  // wParam: cancel
constexpr UINT TVM_SETINSERTMARK = TV_FIRST + 26;    // wParam: after, lParam the item (nil: none)
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;    // wParam the height (-1: the default); the old one
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;  // wParam the item, lParam the mask
constexpr UINT TVM_SETLINECOLOR = TV_FIRST + 40;
constexpr UINT TVM_GETLINECOLOR = TV_FIRST + 41;

constexpr WPARAM TVE_COLLAPSE = 0x0001;
constexpr WPARAM TVE_EXPAND = 0x0002;
constexpr WPARAM TVE_TOGGLE = 0x0003;
constexpr WPARAM TVE_COLLAPSERESET = 0x8000;

constexpr WPARAM TVSIL_NORMAL = 0;
constexpr WPARAM TVSIL_STATE = 2;

constexpr WPARAM TVGN_ROOT = 0x0000;
constexpr WPARAM TVGN_NEXT = 0x0001;
constexpr WPARAM TVGN_PREVIOUS = 0x0002;
constexpr WPARAM TVGN_PARENT = 0x0003;
constexpr WPARAM TVGN_CHILD = 0x0004;
constexpr WPARAM TVGN_FIRSTVISIBLE = 0x0005;
constexpr WPARAM TVGN_NEXTVISIBLE = 0x0006;
constexpr WPARAM TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr WPARAM TVGN_DROPHILITE = 0x0008;
constexpr WPARAM TVGN_CARET = 0x0009;
constexpr WPARAM TVGN_LASTVISIBLE = 0x000A;

struct TVHITTESTINFO {
  POINT pt{};  // client coordinates
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// ---- Notifications
constexpr UINT TVN_SELCHANGING = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGED = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFO = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFO = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDING = TVN_FIRST - 54;  // answer TRUE: refused
constexpr UINT TVN_ITEMEXPANDED = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAG = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAG = TVN_FIRST - 57;
constexpr UINT TVN_DELETEITEM = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDIT = TVN_FIRST - 59;  // answer TRUE: no edit
constexpr UINT TVN_ENDLABELEDIT = TVN_FIRST - 60;    // answer TRUE: the text is taken
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;

// TVC_*: what caused a selection change or an expansion (NMTREEVIEW.action).
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;  // TVC_* or, for expansion, TVE_*
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag{};
};

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;  // pszText is nil for an end of editing that was cancelled
};

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

struct NMTVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;  // dwItemSpec: the item; lItemlParam: its lParam
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iLevel = 0;
};
