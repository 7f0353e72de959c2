#pragma once
// What the common controls of the window system share: the notification
// header every WM_NOTIFY carries, the generic notification codes, custom
// draw, the message and notification ranges of each control and the class
// names. Each control family keeps its own numbers (messages, styles,
// notifications, item records) in its own header beside this one
// (CommCtrlListView.h, CommCtrlHeader.h, CommCtrlTreeView.h,
// CommCtrlTab.h). The values are the platform's public ones, so that code
// and data written against them keep their meaning. Notifications are sent
// synchronously to the parent on the thread that owns the control.
#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"

using UINT_PTR = std::uintptr_t;

// The header of every notification (lParam of WM_NOTIFY).
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

// Generic notification codes (negative numbers carried in an unsigned field).
constexpr UINT NM_FIRST = 0U;
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;
constexpr UINT NM_HOVER = NM_FIRST - 13;

// Ranges of each control's notification codes.
constexpr UINT LVN_FIRST = 0U - 100;
constexpr UINT HDN_FIRST = 0U - 300;
constexpr UINT TVN_FIRST = 0U - 400;
constexpr UINT TCN_FIRST = 0U - 550;

// First message number of each control.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT CCM_FIRST = 0x2000;
constexpr UINT CCM_SETBKCOLOR = CCM_FIRST + 1;
constexpr UINT CCM_SETUNICODEFORMAT = CCM_FIRST + 5;
constexpr UINT CCM_GETUNICODEFORMAT = CCM_FIRST + 6;

// Custom draw: the stages a control reports and what the parent answers.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc{};
  DWORD_PTR dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};

constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_PREERASE = 0x00000003;
constexpr DWORD CDDS_POSTERASE = 0x00000004;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr DWORD CDDS_ITEMPREERASE = CDDS_ITEM | CDDS_PREERASE;
constexpr DWORD CDDS_ITEMPOSTERASE = CDDS_ITEM | CDDS_POSTERASE;
constexpr DWORD CDDS_SUBITEM = 0x00020000;

constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;

constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;
constexpr UINT CDIS_MARKED = 0x0080;
constexpr UINT CDIS_INDETERMINATE = 0x0100;

// Class names of the common controls.
constexpr const char16_t* WC_LISTVIEW = u"SysListView32";
constexpr const char16_t* WC_HEADER = u"SysHeader32";
constexpr const char16_t* WC_TREEVIEW = u"SysTreeView32";
constexpr const char16_t* WC_TABCONTROL = u"SysTabControl32";

// Sends a notification with the header filled from the control; returns
// the parent's answer (0 without a parent).
inline LRESULT SendNotify(HWND control, NMHDR& header) {
  header.hwndFrom = control;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  HWND parent = GetParent(control);
  return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) : 0;
}
