#pragma once
// The tab strip window ("SysTabControl32"): a row of tabs (one line with
// scroll arrows, or several rows) on any side of a page area, with text and
// images, the selected tab joined to the page, highlighted tabs, hit tests
// and owner drawing. Its messages (TCM_*), notifications (TCN_*), styles
// (TCS_*), item fields and states (TCIF_*, TCIS_*) and hit-test results
// (TCHT_*), with the records they carry. The values are the platform's
// public ones; text is UTF-16 (the wide forms, under the plain names).
// Left tabs read upward (text turned 90 degrees), right tabs downward.
//
// Records live on the caller's stack for the duration of the message.
// Windows of the class belong to the thread that made them.
#include "platform/user/CommCtrl.h"

class TCustomImageList;
using HIMAGELIST = TCustomImageList*;

// ---- Styles
constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001;
constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_RIGHT = 0x0002;
constexpr DWORD TCS_MULTISELECT = 0x0004;
constexpr DWORD TCS_FLATBUTTONS = 0x0008;
constexpr DWORD TCS_FORCEICONLEFT = 0x0010;
constexpr DWORD TCS_FORCELABELLEFT = 0x0020;
constexpr DWORD TCS_HOTTRACK = 0x0040;
constexpr DWORD TCS_VERTICAL = 0x0080;
constexpr DWORD TCS_TABS = 0x0000;
constexpr DWORD TCS_BUTTONS = 0x0100;
constexpr DWORD TCS_SINGLELINE = 0x0000;
constexpr DWORD TCS_MULTILINE = 0x0200;
constexpr DWORD TCS_RIGHTJUSTIFY = 0x0000;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr DWORD TCS_RAGGEDRIGHT = 0x0800;
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000;
constexpr DWORD TCS_OWNERDRAWFIXED = 0x2000;
constexpr DWORD TCS_TOOLTIPS = 0x4000;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// ---- Items
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_RTLREADING = 0x0004;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

constexpr DWORD TCIS_BUTTONPRESSED = 0x0001;
constexpr DWORD TCIS_HIGHLIGHTED = 0x0002;

struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char16_t* pszText = nullptr;  // in: the text; out: a buffer of cchTextMax
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

// Owner-drawn tabs (TCS_OWNERDRAWFIXED): WM_DRAWITEM with this control type.
constexpr UINT ODT_TAB = 101;

// ---- Messages
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;   // lParam HIMAGELIST; the old one
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;   // wParam the index, lParam RECT*
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;     // no notification; the old selection
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;       // lParam TCHITTESTINFO*; the index or -1
constexpr UINT TCM_SETITEMEXTRA = TCM_FIRST + 14;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;    // wParam: larger; lParam RECT* (client coordinates)
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;   // lParam MAKELPARAM(cx, cy); the old size
constexpr UINT TCM_REMOVEIMAGE = TCM_FIRST + 42;
constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;    // lParam MAKELPARAM(cx, cy)
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
constexpr UINT TCM_SETMINTABWIDTH = TCM_FIRST + 49;
constexpr UINT TCM_DESELECTALL = TCM_FIRST + 50;
constexpr UINT TCM_HIGHLIGHTITEM = TCM_FIRST + 51;  // wParam the index, lParam MAKELONG(highlight, 0)
constexpr UINT TCM_GETITEM = TCM_FIRST + 60;        // wParam the index, lParam TCITEM*
constexpr UINT TCM_SETITEM = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEM = TCM_FIRST + 62;     // wParam the index; the index given or -1

struct TCHITTESTINFO {
  POINT pt{};  // client coordinates
  UINT flags = 0;
};
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEMICON = 0x0002;
constexpr UINT TCHT_ONITEMLABEL = 0x0004;
constexpr UINT TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;

// ---- Notifications
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;  // answer TRUE: refused

struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};
