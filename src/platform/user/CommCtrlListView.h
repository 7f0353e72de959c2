/*
 * Gives callers, the list view and its parent one shared vocabulary: numbers and plain records,
 * with three small functions that pack and unpack image indexes in an item's state. A caller fills
 * a record, marks the fields that count in its mask, and sends it with an LVM_ message. The
 * control reports back with LVN_ codes through WM_NOTIFY, where each notification record begins
 * with an NMHDR, so the parent reads the code first and then casts to the full record. Several
 * number families reuse the same bits, so a value only has meaning together with the field or
 * message it travels in.
 */
#pragma once
// The list view window ("SysListView32"): items with sub-items shown as large
// icons, small icons, a list or a report with a header. Its messages
// (LVM_*), notifications (LVN_*), styles (LVS_*, LVS_EX_*), item fields and
// states (LVIF_*, LVIS_*), searches (LVNI_*, LVFI_*), hit-test results
// (LVHT_*), rectangles (LVIR_*), columns (LVCF_*, LVCFMT_*), groups (LVGF_*)
// and the records they carry. The values are the platform's public ones.
// Text is UTF-16 (the wide forms); the plain names stand for them.
//
// Records live on the caller's stack for the duration of the message. A
// notification's text pointers point into the control's own storage and are
// valid until the parent returns.
#include "platform/user/CommCtrlHeader.h"

// ---- Styles
constexpr DWORD LVS_ICON = 0x0000;
// The lowest two style bits hold a number, not two flags: LVS_LIST (3) equals LVS_REPORT |
// LVS_SMALLICON. Testing style & LVS_REPORT is therefore also true for a list view in list mode;
// compare (style & LVS_TYPEMASK) with LVS_REPORT instead.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_ALIGNTOP = 0x0000;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;
// The mask also spans 0x0400, the bit of LVS_OWNERDRAWFIXED. A left-aligned, owner-drawn list
// gives 0x0c00 under it, not LVS_ALIGNLEFT, so test the 0x0800 bit when only the alignment
// matters.
constexpr DWORD LVS_ALIGNMASK = 0x0c00;
// With this style the items' contents stay with the parent, which supplies them through
// LVN_GETDISPINFO when the control needs them.
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// These travel in LVM_SETEXTENDEDLISTVIEWSTYLE, apart from the window style, and the two sets
// overlap: 0x0004 is LVS_EX_CHECKBOXES here but LVS_SINGLESEL there. Putting one into the other's
// word turns on an unrelated feature.
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x00000002;
constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x00000010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;
constexpr DWORD LVS_EX_TWOCLICKACTIVATE = 0x00000080;
constexpr DWORD LVS_EX_FLATSB = 0x00000100;
constexpr DWORD LVS_EX_REGIONAL = 0x00000200;
constexpr DWORD LVS_EX_INFOTIP = 0x00000400;
constexpr DWORD LVS_EX_UNDERLINEHOT = 0x00000800;
constexpr DWORD LVS_EX_UNDERLINECOLD = 0x00001000;
constexpr DWORD LVS_EX_MULTIWORKAREAS = 0x00002000;
constexpr DWORD LVS_EX_LABELTIP = 0x00004000;
constexpr DWORD LVS_EX_BORDERSELECT = 0x00008000;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;
constexpr DWORD LVS_EX_HIDELABELS = 0x00020000;
constexpr DWORD LVS_EX_SINGLEROW = 0x00040000;
constexpr DWORD LVS_EX_SNAPTOGRID = 0x00080000;
constexpr DWORD LVS_EX_SIMPLESELECT = 0x00100000;

// ---- Messages
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETCALLBACKMASK = LVM_FIRST + 10;
constexpr UINT LVM_SETCALLBACKMASK = LVM_FIRST + 11;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_SETITEMPOSITION = LVM_FIRST + 15;
constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETVIEWRECT = LVM_FIRST + 34;
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
// Takes the position through a POINT, where LVM_SETITEMPOSITION packs both coordinates into 16-bit
// halves of lParam; large views need this one.
constexpr UINT LVM_SETITEMPOSITION32 = LVM_FIRST + 49;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_GETITEMSPACING = LVM_FIRST + 51;
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;
constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;
constexpr UINT LVM_SETHOVERTIME = LVM_FIRST + 71;
constexpr UINT LVM_GETHOVERTIME = LVM_FIRST + 72;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_SORTITEMSEX = LVM_FIRST + 81;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
constexpr UINT LVM_GETSTRINGWIDTHW = LVM_FIRST + 87;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_EDITLABELW = LVM_FIRST + 118;
constexpr UINT LVM_SETVIEW = LVM_FIRST + 142;
constexpr UINT LVM_GETVIEW = LVM_FIRST + 143;
constexpr UINT LVM_INSERTGROUP = LVM_FIRST + 145;
constexpr UINT LVM_SETGROUPINFO = LVM_FIRST + 147;
constexpr UINT LVM_GETGROUPINFO = LVM_FIRST + 149;
constexpr UINT LVM_REMOVEGROUP = LVM_FIRST + 150;
constexpr UINT LVM_GETGROUPCOUNT = LVM_FIRST + 152;
constexpr UINT LVM_GETGROUPINFOBYINDEX = LVM_FIRST + 153;
constexpr UINT LVM_ENABLEGROUPVIEW = LVM_FIRST + 157;
constexpr UINT LVM_REMOVEALLGROUPS = LVM_FIRST + 160;
constexpr UINT LVM_HASGROUP = LVM_FIRST + 161;
constexpr UINT LVM_SETINSERTMARK = LVM_FIRST + 166;
constexpr UINT LVM_GETINSERTMARK = LVM_FIRST + 167;
constexpr UINT LVM_INSERTMARKHITTEST = LVM_FIRST + 168;
constexpr UINT LVM_GETINSERTMARKRECT = LVM_FIRST + 169;
constexpr UINT LVM_SETINSERTMARKCOLOR = LVM_FIRST + 170;
constexpr UINT LVM_GETINSERTMARKCOLOR = LVM_FIRST + 171;
constexpr UINT LVM_ISGROUPVIEWENABLED = LVM_FIRST + 175;
constexpr UINT LVM_GETOUTLINECOLOR = LVM_FIRST + 176;
constexpr UINT LVM_SETOUTLINECOLOR = LVM_FIRST + 177;
constexpr UINT LVM_CANCELEDITLABEL = LVM_FIRST + 179;
// The highest offset in use: 0x1000 + 182 = 0x10B6, still below TV_FIRST (0x1100), where the tree
// view's messages begin. A new offset must stay under 256 to keep the ranges apart.
constexpr UINT LVM_ISITEMVISIBLE = LVM_FIRST + 182;
// The plain names are the same numbers as the wide ones, so a switch can name only one of each
// pair; listing both is a duplicate case and does not compile.
constexpr UINT LVM_GETITEM = LVM_GETITEMW;
constexpr UINT LVM_SETITEM = LVM_SETITEMW;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMW;
constexpr UINT LVM_FINDITEM = LVM_FINDITEMW;
constexpr UINT LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHW;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNW;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNW;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNW;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTW;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTW;
constexpr UINT LVM_EDITLABEL = LVM_EDITLABELW;

// ---- Notifications
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
// The codes count downwards in an unsigned type and wrap: 0 - 100 - 1 is 0xFFFFFF9B, or -101 when
// read as signed. Compare them as UINT, and remember that a later code is a smaller number when
// testing a range.
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_BEGINRDRAG = LVN_FIRST - 11;
constexpr UINT LVN_ODCACHEHINT = LVN_FIRST - 13;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_ODSTATECHANGED = LVN_FIRST - 15;
constexpr UINT LVN_HOTTRACK = LVN_FIRST - 21;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_MARQUEEBEGIN = LVN_FIRST - 56;
constexpr UINT LVN_GETINFOTIPW = LVN_FIRST - 58;
constexpr UINT LVN_BEGINLABELEDITW = LVN_FIRST - 75;
constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;
constexpr UINT LVN_GETDISPINFOW = LVN_FIRST - 77;
constexpr UINT LVN_SETDISPINFOW = LVN_FIRST - 78;
constexpr UINT LVN_ODFINDITEMW = LVN_FIRST - 79;
constexpr UINT LVN_BEGINSCROLL = LVN_FIRST - 80;
// The lowest code here is 0 - 181, well above HDN_FIRST (0 - 300), so list view and header
// notifications stay distinct in one handler.
constexpr UINT LVN_ENDSCROLL = LVN_FIRST - 81;
constexpr UINT LVN_GETINFOTIP = LVN_GETINFOTIPW;
constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITW;
constexpr UINT LVN_ENDLABELEDIT = LVN_ENDLABELEDITW;
constexpr UINT LVN_GETDISPINFO = LVN_GETDISPINFOW;
constexpr UINT LVN_SETDISPINFO = LVN_SETDISPINFOW;
constexpr UINT LVN_ODFINDITEM = LVN_ODFINDITEMW;

// ---- Item fields, states, callbacks
constexpr UINT LVIF_TEXT = 0x0001;
// Each bit names the LVITEM members that count in a message; members whose bit is missing from
// mask are not part of the request, whatever they hold.
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIF_GROUPID = 0x0100;
constexpr UINT LVIF_COLUMNS = 0x0200;
constexpr UINT LVIF_NORECOMPUTE = 0x0800;
// Set by the parent in its answer to LVN_GETDISPINFO to have the control keep the supplied data
// instead of asking again.
constexpr UINT LVIF_DI_SETITEM = 0x1000;

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_GLOW = 0x0010;
constexpr UINT LVIS_ACTIVATING = 0x0020;
// The state word holds three things: single flags in the low byte, an overlay image index in bits
// 8 to 11 and a state image index in bits 12 to 15. Each index therefore ranges from 0 to 15.
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Index 2 becomes 0x2000. State images count from 1, with 0 for none. The index is not masked, so
// 16 gives 0x10000, outside LVIS_STATEIMAGEMASK.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// Index 3 becomes 0x0300. An index above 15 spills into the state image bits: 16 gives 0x1000,
// which reads as state image 1.
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }
// Masks before shifting, so the other state bits drop out: 0x2003 (state image 2, focused and
// selected) gives 0x2000 and then 2.
constexpr UINT STATEIMAGEMASKTOINDEX(UINT state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }

// A marker with every bit set, not an address: compare a pszText with it before reading any text
// through it. It tells the control to ask the parent for the text with LVN_GETDISPINFO. It is
// const rather than constexpr because a reinterpret_cast cannot appear in a constant expression.
inline LPWSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1));
constexpr int I_IMAGECALLBACK = -1;
// Differs from I_IMAGECALLBACK: -2 means there is no image, while -1 means the parent is to be
// asked for one. An LVITEM's default of 0 is neither; it is the first image of the list.
constexpr int I_IMAGENONE = -2;
constexpr int I_GROUPIDCALLBACK = -1;
constexpr int I_GROUPIDNONE = -2;
constexpr int I_INDENTCALLBACK = -1;

// ---- Searching
constexpr UINT LVNI_ALL = 0x0000;
// The four state criteria have the same values as LVIS_FOCUSED, LVIS_SELECTED, LVIS_CUT and
// LVIS_DROPHILITED, so they can be matched directly against an item's state. The directions sit
// higher, from 0x0100 up. LVNI_ALL is zero and cannot be detected with a bit test.
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVNI_TOLEFT = 0x0400;
constexpr UINT LVNI_TORIGHT = 0x0800;

// The flags choose which LVFINDINFO members are the key: lParam here, psz for the string searches,
// pt with vkDirection for LVFI_NEARESTXY.
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;
constexpr UINT LVFI_NEARESTXY = 0x0040;

// ---- Hit tests and rectangles
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
// Shares its value with LVHT_ONITEMSTATEICON, so a point above the list also passes a test against
// LVHT_ONITEM (0x000E & 0x0008 is not zero). Check iItem for -1 before trusting the flags.
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

// The caller writes one of these into the RECT's left member before sending LVM_GETITEMRECT; the
// same rectangle then comes back with the answer, so it must be set again for each request.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

// ---- Arranging, image lists, column widths, redraw flags
constexpr UINT LVA_DEFAULT = 0x0000;
constexpr UINT LVA_ALIGNLEFT = 0x0001;
constexpr UINT LVA_ALIGNTOP = 0x0002;
constexpr UINT LVA_SNAPTOGRID = 0x0005;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// Negative, so neither value can be mistaken for a width in pixels.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

constexpr DWORD LVSICF_NOINVALIDATEALL = 0x0001;
constexpr DWORD LVSICF_NOSCROLL = 0x0002;

// LVM_SETVIEW / LVM_GETVIEW: the LVS_ type numbers.
constexpr DWORD LV_VIEW_ICON = 0x0000;
constexpr DWORD LV_VIEW_DETAILS = 0x0001;
constexpr DWORD LV_VIEW_SMALLICON = 0x0002;
constexpr DWORD LV_VIEW_LIST = 0x0003;

// The background and text colours "none" (LVM_SETBKCOLOR, LVM_SETTEXTBKCOLOR).
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
// Ordinary colours use only the low 24 bits. The filled top byte keeps both markers apart from
// real ones: black is 0x00000000 and white 0x00FFFFFF.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// ---- Columns
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
constexpr UINT LVCF_MINWIDTH = 0x0040;

constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
// Alignment is a number in the low two bits, so mask before comparing; LVCFMT_LEFT is zero and has
// no bit to test. These values equal the HDF_ alignment formats of the header.
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr int LVCFMT_IMAGE = 0x0800;
constexpr int LVCFMT_BITMAP_ON_RIGHT = 0x1000;
// The same bit is HDF_OWNERDRAW in a header item's format, so a column's fmt cannot be copied
// there unmasked.
constexpr int LVCFMT_COL_HAS_IMAGES = 0x8000;

// ---- Groups
constexpr UINT LVGF_NONE = 0x0000;
constexpr UINT LVGF_HEADER = 0x0001;
constexpr UINT LVGF_FOOTER = 0x0002;
constexpr UINT LVGF_STATE = 0x0004;
constexpr UINT LVGF_ALIGN = 0x0008;
constexpr UINT LVGF_GROUPID = 0x0010;

constexpr UINT LVGS_NORMAL = 0x0000;
constexpr UINT LVGS_COLLAPSED = 0x0001;
constexpr UINT LVGS_HIDDEN = 0x0002;

constexpr UINT LVGA_HEADER_LEFT = 0x0001;
constexpr UINT LVGA_HEADER_CENTER = 0x0002;
constexpr UINT LVGA_HEADER_RIGHT = 0x0004;

// ---- Insert mark
constexpr DWORD LVIM_AFTER = 0x00000001;

// ---- Custom draw: the item type of a list view's NMLVCUSTOMDRAW.
constexpr DWORD LVCDI_ITEM = 0x00000000;
constexpr DWORD LVCDI_GROUP = 0x00000001;

// The owner-draw control type a list view reports in WM_DRAWITEM.
constexpr UINT ODT_LISTVIEW = 102;

// ---- Records
struct LVITEMW {
  // Starts at zero, which selects no field: a record with members filled but no LVIF_ bits set
  // asks for nothing.
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  // Names the bits of state that count. To deselect an item, use state 0 with stateMask
  // LVIS_SELECTED; its focus and image bits then stay as they are.
  UINT stateMask = 0;
  LPWSTR pszText = nullptr;
  // The size of the caller's buffer in UTF-16 units, not bytes, when text is fetched.
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
  int iGroupId = 0;
  UINT cColumns = 0;
  UINT* puColumns = nullptr;
  int* piColFmt = nullptr;
  int iGroup = 0;
};
using LVITEM = LVITEMW;

struct LVCOLUMNW {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
  int cxMin = 0;
  int cxDefault = 0;
  int cxIdeal = 0;
};
using LVCOLUMN = LVCOLUMNW;

struct LVGROUP {
  // The class counts as complete inside a member initializer, so this is the size of the whole
  // record, including the members below it.
  UINT cbSize = sizeof(LVGROUP);
  UINT mask = 0;
  LPWSTR pszHeader = nullptr;
  int cchHeader = 0;
  LPWSTR pszFooter = nullptr;
  int cchFooter = 0;
  int iGroupId = 0;
  UINT stateMask = 0;
  UINT state = 0;
  UINT uAlign = 0;
};

struct LVHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  // Starts at -1, the value for no item, because 0 is a valid index.
  int iItem = -1;
  int iSubItem = 0;
  int iGroup = 0;
};

struct LVINSERTMARK {
  UINT cbSize = sizeof(LVINSERTMARK);
  DWORD dwFlags = 0;
  int iItem = -1;
  DWORD dwReserved = 0;
};

struct LVFINDINFOW {
  UINT flags = 0;
  LPCWSTR psz = nullptr;
  LPARAM lParam = 0;
  POINT pt{};
  UINT vkDirection = 0;
};
using LVFINDINFO = LVFINDINFOW;

// The header must stay first: WM_NOTIFY passes a pointer to it, and the parent casts that pointer
// to this record. Comparing the two states shows what changed: old 0x0001 and new 0x0003 mean that
// a focused item has just become selected.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
};

// Repeats NMLISTVIEW member for member and adds the key flags at the end; keep the two in step,
// since handlers may read one as the other.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

// Key flags of NMITEMACTIVATE.
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

// Works in both directions: for LVN_GETDISPINFO, item.mask says what the control wants and the
// parent writes the answer into the same item. At the end of a label edit, a null pszText means
// that the edit was cancelled.
struct NMLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
};
using NMLVDISPINFO = NMLVDISPINFOW;
using LV_DISPINFO = NMLVDISPINFOW;

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

// Both ends are included: iFrom 10 and iTo 19 announce ten items.
struct NMLVCACHEHINT {
  NMHDR hdr;
  int iFrom = 0;
  int iTo = 0;
};

struct NMLVFINDITEMW {
  NMHDR hdr;
  int iStart = 0;
  LVFINDINFOW lvfi;
};
using NMLVFINDITEM = NMLVFINDITEMW;

struct NMLVODSTATECHANGE {
  NMHDR hdr;
  int iFrom = 0;
  int iTo = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
};

// The parent writes the tip into the buffer at pszText and must stay within cchTextMax units, the
// terminator included.
struct NMLVGETINFOTIPW {
  NMHDR hdr;
  DWORD dwFlags = 0;
  LPWSTR pszText = nullptr;
  int cchTextMax = 0;
  int iItem = -1;
  int iSubItem = 0;
  LPARAM lParam = 0;
};
using NMLVGETINFOTIP = NMLVGETINFOTIPW;

// Nested so that one pointer serves as NMHDR, NMCUSTOMDRAW and this record; nmcd must stay first.
// iSubItem matters at the sub-item stage, where dwDrawStage is CDDS_SUBITEM | CDDS_ITEMPREPAINT,
// or 0x00030001.
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iSubItem = 0;
  DWORD dwItemType = LVCDI_ITEM;
  COLORREF clrFace = 0;
  int iIconEffect = 0;
  int iIconPhase = 0;
  int iPartId = 0;
  int iStateId = 0;
  RECT rcText{};
  UINT uAlign = 0;
};

// Sort callbacks: LVM_SORTITEMS hands the items' lParam, LVM_SORTITEMSEX
// their indexes; negative, zero or positive as the first sorts before,
// with or after the second.
using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortData);

// The list view's procedure, for a control that makes the window itself.
namespace listviewwnd {
// Registers "SysListView32" (the window system calls it with its own classes).
void RegisterListViewClass();
}  // namespace listviewwnd
