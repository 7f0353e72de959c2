// The "SysHeader32" window class: items (text, width, format, image,
// parameter) in a display order, divider dragging with its tracking and
// change notifications, divider double clicks, item clicks, reordering by
// drag (HDS_DRAGDROP), hit tests, layout, hot tracking, owner drawing
// (HDF_OWNERDRAW: WM_DRAWITEM to the parent) and custom drawing.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/user/CommCtrlHeader.h"
#include "platform/user/OwnerDraw.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/WindowStateProp.h"

namespace {

// The pointer is on a divider within this distance of an item's right edge.
constexpr int kDividerZone = 4;

// One column of the header. The defaults are what a fresh item holds before HDM_INSERTITEMW copies
// in the fields named by the caller's mask: 100 pixels wide, left aligned text, no image.
struct THeaderItem {
  UnicodeString text;
  int cxy = 100;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int image = -1;
};

// What the held left button is doing. A press on an item's body starts as Item and may turn into
// Drag; a press on a divider is Divider until it ends. None means no press is being followed, and
// only then is an item drawn hot.
enum class TPress { None, Item, Divider, Drag };

// Everything one header window knows, created in WM_NCCREATE and freed in WM_NCDESTROY. Items are
// addressed by index throughout; where an item stands on screen comes from the order vector alone,
// so each change to the item count has to update both vectors.
struct THeaderState {
  HWND hwnd = nullptr;
  DWORD style = 0;
  std::vector<THeaderItem> items;
  // Holds each index from 0 to Count() - 1 exactly once. The erase(find(...)) calls rely on this,
  // since find returning end() would make the erase undefined.
  std::vector<int> order;  // item indexes left to right
  // Borrowed, like the font: the window stores the handle it was given and does not free it.
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  // Index of the item whose body is under the pointer, or -1; a pointer on a divider counts as no
  // item.
  int hot = -1;
  // True while a WM_MOUSELEAVE request is pending, so that moves do not ask for it again.
  bool tracking = false;
  TPress press = TPress::None;
  int pressItem = -1;
  // Client x of the button press: the base for the drag threshold and for the width while a
  // divider is tracked.
  int pressX = 0;
  int startWidth = 0;
  // Client x of the place marker that Paint draws during a drag.
  int dragX = 0;
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

const TWindowStateProp<THeaderState> kState(u"LumivoHeaderState");
THeaderState* HState(HWND hwnd) { return kState.Get(hwnd); }

// Adds up the widths of the items shown before this one. An index that is not in the order yields
// the total width of the row.
int LeftOf(THeaderState* s, int item) {
  int x = 0;
  for (int i : s->order) {
    if (i == item) return x;
    x += s->items[static_cast<size_t>(i)].cxy;
  }
  return x;
}

// Client rectangle of an item over the full window height. The index must be valid, as it is used
// to read the width unchecked.
RECT ItemRect(THeaderState* s, int item) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  const int left = LeftOf(s, item);
  return RECT{left, 0, left + s->items[static_cast<size_t>(item)].cxy, client.bottom};
}

// Sends a header notification and returns the parent's answer. Callers read a non-zero answer to
// the asking codes (changing, begin track, track, begin drag, end drag) as a refusal. The handler
// gets a pointer to the caller's own HDITEMW, so what it writes there is seen after the call.
LRESULT NotifyItem(THeaderState* s, UINT code, int item, int button, HDITEMW* hd) {
  NMHEADERW nm;
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = hd;
  nm.hdr.code = code;
  return SendNotify(s->hwnd, nm.hdr);
}

// The hit test of the window: the item, on it or on its divider.
int HitTest(THeaderState* s, POINT pt, UINT& flags) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  flags = 0;
  if (pt.y < 0) flags |= HHT_ABOVE;
  if (pt.y >= client.bottom) flags |= HHT_BELOW;
  if (pt.x < 0) flags |= HHT_TOLEFT;
  if (pt.x >= client.right) flags |= HHT_TORIGHT;
  // Outside the client area the flags may combine, such as HHT_ABOVE with HHT_TORIGHT, and no item
  // is reported. With the mouse captured, a button released out there therefore matches no item.
  if (flags) return -1;
  // Dividers first, from the right: a zero-width item's divider lies under its left neighbour's.
  int x = 0;
  std::vector<std::pair<int, int>> edges;  // right edge, item
  for (int i : s->order) {
    x += s->items[static_cast<size_t>(i)].cxy;
    edges.emplace_back(x, i);
  }
  // With widths 100, 0 and 80 the edges are 100, 100 and 180. At x = 102 the search from the right
  // meets the zero-width item before its neighbour, so a column closed to nothing can be pulled
  // open again.
  for (auto it = edges.rbegin(); it != edges.rend(); ++it)
    if (std::abs(pt.x - it->first) <= kDividerZone) {
      flags = HHT_ONDIVIDER;
      return it->second;
    }
  // Reached only when no divider is near, so an item's body excludes the few pixels around its
  // edges.
  for (int i : s->order) {
    RECT r = ItemRect(s, i);
    if (pt.x >= r.left && pt.x < r.right) {
      flags = HHT_ONHEADER;
      return i;
    }
  }
  flags = HHT_NOWHERE;
  return -1;
}

// Sets an item's fields with HDN_ITEMCHANGING (refusable) and HDN_ITEMCHANGED.
bool SetItem(THeaderState* s, int item, HDITEMW hd, bool notify) {
  // hd is a copy: a handler of the changing notification can adjust the values about to be stored
  // without touching the caller's structure.
  if (!s->Valid(item)) return false;
  if (notify && NotifyItem(s, HDN_ITEMCHANGINGW, item, 0, &hd) != 0) return false;
  // Taken after the notification has returned, because a handler that inserts an item may move the
  // vector's storage.
  THeaderItem& it = s->items[static_cast<size_t>(item)];
  if (hd.mask & HDI_WIDTH) it.cxy = std::max(0, hd.cxy);
  if (hd.mask & HDI_TEXT) it.text = hd.pszText ? UnicodeString(hd.pszText) : UnicodeString();
  if (hd.mask & HDI_FORMAT) it.fmt = hd.fmt;
  if (hd.mask & HDI_LPARAM) it.lParam = hd.lParam;
  if (hd.mask & HDI_IMAGE) it.image = hd.iImage;
  if (hd.mask & HDI_ORDER) {
    // The position counts in the order without the item, as it is erased first. Moving item 0 to 2
    // in {0, 1, 2} leaves {1, 2} and then gives {1, 2, 0}; a larger position is clamped to the
    // same end.
    const int to = std::clamp(hd.iOrder, 0, s->Count() - 1);
    s->order.erase(std::find(s->order.begin(), s->order.end(), item));
    s->order.insert(s->order.begin() + to, item);
  }
  InvalidateRect(s->hwnd, nullptr, true);
  if (notify) {
    HDITEMW done = hd;
    // Reports the width really stored, which differs from the requested one when that was
    // negative.
    done.cxy = it.cxy;
    NotifyItem(s, HDN_ITEMCHANGEDW, item, 0, &done);
  }
  return true;
}

// Fills just the fields named in the mask. The caller must have checked the index.
void GetItem(THeaderState* s, int item, HDITEMW& hd) {
  const THeaderItem& it = s->items[static_cast<size_t>(item)];
  if (hd.mask & HDI_WIDTH) hd.cxy = it.cxy;
  if ((hd.mask & HDI_TEXT) && hd.pszText && hd.cchTextMax > 0) {
    // Leaves room for the terminator: with cchTextMax 10, a text of 12 characters is cut to 9 plus
    // the zero.
    const int n = std::min(static_cast<int>(it.text.size()), hd.cchTextMax - 1);
    std::copy_n(it.text.data(), n, hd.pszText);
    hd.pszText[n] = 0;
  }
  if (hd.mask & HDI_FORMAT) hd.fmt = it.fmt;
  if (hd.mask & HDI_LPARAM) hd.lParam = it.lParam;
  if (hd.mask & HDI_IMAGE) hd.iImage = it.image;
  // The reverse lookup of the order vector: from item index to position.
  if (hd.mask & HDI_ORDER) hd.iOrder = static_cast<int>(std::find(s->order.begin(), s->order.end(), item) - s->order.begin());
}

// A filled triangle 8 pixels wide whose left corner is x and whose height is centred on cy. The
// point is at cy - 2 for up and at cy + 2 for down.
void DrawArrow(HDC dc, int x, int cy, bool up) {
  POINT p[3];
  if (up) p[0] = {x, cy + 2}, p[1] = {x + 8, cy + 2}, p[2] = {x + 4, cy - 2};
  else p[0] = {x, cy - 2}, p[1] = {x + 8, cy - 2}, p[2] = {x + 4, cy + 2};
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  // The old objects go back in before the deletes, as a GDI object must not be deleted while
  // selected into a device context.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Draws one cell in layers: custom draw question, face, edge, image, text, sort arrow, custom draw
// follow-up. controlAnswer is the parent's reply to the CDDS_PREPAINT of the whole control; the
// item stages are sent only if it contains CDRF_NOTIFYITEMDRAW.
void DrawItem(THeaderState* s, HDC dc, TCanvas& canvas, int item, LRESULT controlAnswer) {
  const THeaderItem& it = s->items[static_cast<size_t>(item)];
  RECT r = ItemRect(s, item);
  const bool pressed = s->press == TPress::Item && s->pressItem == item;
  const bool hot = (s->style & HDS_HOTTRACK) && s->hot == item && s->press == TPress::None;
  NMCUSTOMDRAW cd;
  cd.hdc = dc;
  cd.rc = r;
  cd.dwItemSpec = static_cast<DWORD_PTR>(item);
  cd.uItemState = (pressed ? CDIS_SELECTED : 0) | (hot ? CDIS_HOT : 0);
  cd.lItemlParam = it.lParam;
  if (controlAnswer & CDRF_NOTIFYITEMDRAW) {
    cd.dwDrawStage = CDDS_ITEMPREPAINT;
    // The comma expression sets the code before the header is passed on. CDRF_SKIPDEFAULT ends the
    // item here, so it gets no post-paint stage either.
    if (SendNotify(s->hwnd, (cd.hdr.code = NM_CUSTOMDRAW, cd.hdr)) & CDRF_SKIPDEFAULT) return;
  }
  // An owner-drawn item is left wholly to the parent: neither face nor edge is painted first, and
  // the post-paint stage is not sent.
  if (it.fmt & HDF_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_HEADER;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->hwnd));
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = pressed ? ODS_SELECTED : 0;
    dis.hwndItem = s->hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<ULONG_PTR>(it.lParam);
    if (HWND parent = GetParent(s->hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  HBRUSH face = CreateSolidBrush(hot ? RGB(229, 241, 251) : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  RECT edge = r;
  if (s->style & HDS_BUTTONS) DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (pressed ? BF_FLAT : 0));
  else DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
  // From here on this rectangle is the space still free; the image and the sort arrow each take
  // their share before the text is drawn in the remainder.
  RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
  // Moves image and text one pixel right and down, so that a pressed button seems to sink.
  if (pressed) OffsetRect(&text, 1, 1);
  if ((it.fmt & HDF_IMAGE) && s->images && it.image >= 0) {
    // Centres the image: a 16 pixel image in a 20 pixel row starts 2 pixels below the top.
    const int y = text.top + (text.bottom - text.top - s->images->Height()) / 2;
    if (it.fmt & HDF_BITMAP_ON_RIGHT) {
      s->images->Draw(&canvas, text.right - s->images->Width(), y, it.image);
      text.right -= s->images->Width() + 4;
    } else {
      s->images->Draw(&canvas, text.left, y, it.image);
      text.left += s->images->Width() + 4;
    }
  }
  const bool sorted = (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
  // Keeps the text off the arrow. In an unpressed item with text only, the text ends 20 pixels
  // before the item's right edge, while the arrow starts 16 before it and is 8 wide.
  if (sorted) text.right -= 14;
  UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // In a narrow column the insets, image and arrow can use up the whole width; the text is then
  // left out.
  if (!it.text.empty() && text.right > text.left)
    DrawTextW(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  // An item 20 pixels wide or less shows no arrow, even though room was reserved for it.
  if (sorted && r.right - r.left > 20) DrawArrow(dc, r.right - 16, (r.top + r.bottom) / 2, (it.fmt & HDF_SORTUP) != 0);
  if (controlAnswer & CDRF_NOTIFYITEMDRAW) {
    cd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    cd.hdr.code = NM_CUSTOMDRAW;
    SendNotify(s->hwnd, cd.hdr);
  }
}

// Paints the whole row into dc, whether for the screen or for WM_PRINTCLIENT. The parent is asked
// first, and its answer steers both the default drawing and the later stages.
void Paint(THeaderState* s, HDC dc) {
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // Stays selected for all the items and is undone at the end, so the device context goes back
  // with its own font.
  HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
  NMCUSTOMDRAW cd;
  cd.hdc = dc;
  cd.rc = client;
  cd.dwDrawStage = CDDS_PREPAINT;
  cd.hdr.code = NM_CUSTOMDRAW;
  const LRESULT answer = SendNotify(s->hwnd, cd.hdr);
  if (!(answer & CDRF_SKIPDEFAULT)) {
    TCanvas canvas;
    TCanvasPaintScope scope(canvas, dc);
    // Collects the right end of the last item, where the filler cell begins. When the items are
    // wider than the window, the filler rectangle is empty and is not drawn.
    int right = 0;
    for (int i : s->order) {
      DrawItem(s, dc, canvas, i, answer);
      right = std::max<int>(right, ItemRect(s, i).right);
    }
    // The rest of the row is an empty cell.
    RECT rest{right, 0, client.right, client.bottom};
    if (rest.right > rest.left) {
      FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    // The index is checked again because an item can be deleted while it is being dragged.
    if (s->press == TPress::Drag && s->Valid(s->pressItem)) {
      // The dragged item's place marker.
      RECT mark{s->dragX - 1, 0, s->dragX + 1, client.bottom};
      FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  // Sent even if the parent skipped the default drawing, as the two answer bits are independent.
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    cd.hdr.code = NM_CUSTOMDRAW;
    SendNotify(s->hwnd, cd.hdr);
  }
  SelectObject(dc, oldFont);
}

// The order position a drag dropped at x lands on.
int DropOrder(THeaderState* s, int x) {
  int left = 0;
  for (size_t k = 0; k < s->order.size(); ++k) {
    const int w = s->items[static_cast<size_t>(s->order[k])].cxy;
    if (x < left + w / 2) return static_cast<int>(k);
    left += w;
  }
  return std::max(0, s->Count() - 1);
}

// The order a dragged item takes when dropped at x: the slot it lands in
// front of (the end past the last middle), one less when that slot lies
// beyond the item's own, which leaves its place.
int DroppedOrder(THeaderState* s, int item, int x) {
  // Unlike DropOrder, the start value is one past the last position, so a drop behind the last
  // middle can be told from one in front of the last item.
  int slot = static_cast<int>(s->order.size());
  int left = 0;
  for (size_t k = 0; k < s->order.size(); ++k) {
    const int w = s->items[static_cast<size_t>(s->order[k])].cxy;
    if (x < left + w / 2) {
      slot = static_cast<int>(k);
      break;
    }
    left += w;
  }
  const auto own = std::find(s->order.begin(), s->order.end(), item) - s->order.begin();
  // Matches SetItem, which erases before it inserts. With three items of 100, item 0 dropped at
  // 160 finds slot 2 and takes position 1, giving {1, 0, 2}. Dropped at 120 it finds slot 1, which
  // becomes 0: nothing moves.
  return slot > own ? slot - 1 : slot;
}

// Follows the pointer while a divider is held. HDN_TRACKW can refuse the step or change the width
// in hd.
void TrackTo(THeaderState* s, int x) {
  HDITEMW hd;
  hd.mask = HDI_WIDTH;
  // Reckoned from the width at the press, not from the last move, so clamping leaves no lasting
  // offset. A 100 pixel item pressed at x = 98 is 132 wide at x = 130 and 0 wide at x = -10, and
  // is back at 100 when the pointer returns.
  hd.cxy = std::max(0, s->startWidth + x - s->pressX);
  if (NotifyItem(s, HDN_TRACKW, s->pressItem, 0, &hd) != 0) return;
  // An unchanged width sends no change notifications and causes no repaint.
  if (s->items[static_cast<size_t>(s->pressItem)].cxy != hd.cxy) SetItem(s, s->pressItem, hd, true);
}

// Runs the press from button down to button up or loss of capture. Button down picks Divider or
// Item, a move can turn Item into Drag, and either ending puts press back to None. Points are in
// client coordinates and may be negative while captured.
LRESULT Mouse(THeaderState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = s->hwnd;
  POINT pt = PointFromLParam(lParam);
  switch (msg) {
    case WM_LBUTTONDOWN: {
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags);
      if (hit < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        HDITEMW hd;
        hd.mask = HDI_WIDTH;
        hd.cxy = s->items[static_cast<size_t>(hit)].cxy;
        // A refused track leaves press at None and takes no capture, so the following moves only
        // update the hot item.
        if (NotifyItem(s, HDN_BEGINTRACKW, hit, 0, &hd) != 0) return 0;
        s->press = TPress::Divider;
        s->startWidth = s->items[static_cast<size_t>(hit)].cxy;
      } else {
        // Without buttons or drag and drop, a press on an item's body could lead to nothing, so it
        // is not followed.
        if (!(s->style & (HDS_BUTTONS | HDS_DRAGDROP))) return 0;
        s->press = TPress::Item;
      }
      s->pressItem = hit;
      s->pressX = pt.x;
      // Brings the moves and the button release here even when the pointer has left the window.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    }
    // With CS_DBLCLKS the second press arrives here in place of WM_LBUTTONDOWN, so no press
    // begins. The button release that follows finds pressItem at -1 and stops early.
    case WM_LBUTTONDBLCLK: {
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags);
      if (hit < 0) return 0;
      if (flags == HHT_ONDIVIDER) NotifyItem(s, HDN_DIVIDERDBLCLICKW, hit, 0, nullptr);
      else NotifyItem(s, HDN_ITEMDBLCLICKW, hit, 0, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (s->press == TPress::Divider) {
        TrackTo(s, pt.x);
        return 0;
      }
      if (s->press == TPress::Item && (s->style & HDS_DRAGDROP) &&
          std::abs(pt.x - s->pressX) > GetSystemMetrics(SM_CXDRAG)) {
        // If the parent refuses, the press stays an item press and can still end as a click. If it
        // agrees, the branch below runs in this same message and shows the marker at once.
        if (NotifyItem(s, HDN_BEGINDRAG, s->pressItem, 0, nullptr) == 0) s->press = TPress::Drag;
      }
      if (s->press == TPress::Drag) {
        s->dragX = LeftOf(s, s->order[static_cast<size_t>(DropOrder(s, pt.x))]);
        InvalidateRect(hwnd, nullptr, true);
        return 0;
      }
      UINT flags = 0;
      int hit = HitTest(s, pt, flags);
      // HitTest also names an item when the pointer is on its divider; that must not light the
      // item up.
      if (flags != HHT_ONHEADER) hit = -1;
      if (hit != s->hot) {
        s->hot = hit;
        if (s->style & HDS_HOTTRACK) InvalidateRect(hwnd, nullptr, true);
      }
      // TrackMouseEvent reports one leave and then expires, so it is armed again on the first move
      // after each WM_MOUSELEAVE.
      if (!s->tracking) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd;
        s->tracking = TrackMouseEvent(&tme);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // The press is copied and cleared before the capture is released. ReleaseCapture sends
      // WM_CAPTURECHANGED at once, and that branch would otherwise announce the end of tracking a
      // second time.
      const TPress press = s->press;
      const int item = s->pressItem;
      s->press = TPress::None;
      s->pressItem = -1;
      // A drag lets the capture go only after its end is told and the new
      // order set, so the owner's capture-changed sees the final order.
      if (press != TPress::Drag && GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, true);
      // True when no press was being followed, or when the item index no longer exists.
      if (!s->Valid(item)) {
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
      }
      if (press == TPress::Divider) {
        HDITEMW hd;
        hd.mask = HDI_WIDTH;
        // The moves have already applied the width; the end notification just reports it.
        hd.cxy = s->items[static_cast<size_t>(item)].cxy;
        NotifyItem(s, HDN_ENDTRACKW, item, 0, &hd);
      } else if (press == TPress::Item) {
        UINT flags = 0;
        // Counts as a click only if the button is released on the body of the item it went down
        // on; a release on a divider or another item sends nothing.
        if (HitTest(s, pt, flags) == item && flags == HHT_ONHEADER && (s->style & HDS_BUTTONS))
          NotifyItem(s, HDN_ITEMCLICKW, item, 0, nullptr);
      } else if (press == TPress::Drag) {
        HDITEMW hd;
        hd.mask = HDI_ORDER;
        hd.iOrder = DroppedOrder(s, item, pt.x);
        // The parent can refuse the move or set another position in hd. SetItem then asks once
        // more through the changing notification.
        if (NotifyItem(s, HDN_ENDDRAG, item, 0, &hd) == 0) SetItem(s, item, hd, true);
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      s->tracking = false;
      if (s->hot >= 0) {
        s->hot = -1;
        if (s->style & HDS_HOTTRACK) InvalidateRect(hwnd, nullptr, true);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window that gains the capture. If another one takes it, the press is given
      // up: tracking still gets its end notification, while an item press or a drag stops with the
      // order unchanged.
      if (reinterpret_cast<HWND>(lParam) != hwnd && s->press != TPress::None) {
        if (s->press == TPress::Divider && s->Valid(s->pressItem)) {
          HDITEMW hd;
          hd.mask = HDI_WIDTH;
          hd.cxy = s->items[static_cast<size_t>(s->pressItem)].cxy;
          NotifyItem(s, HDN_ENDTRACKW, s->pressItem, 0, &hd);
        }
        s->press = TPress::None;
        s->pressItem = -1;
        InvalidateRect(hwnd, nullptr, true);
      }
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The window procedure: fetches the state attached to the window, keeps it in step with style,
// font and item messages, and hands mouse input to Mouse.
LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  THeaderState* s = HState(hwnd);
  if (msg == WM_NCCREATE) {
    auto state = std::make_unique<THeaderState>();
    state->hwnd = hwnd;
    // The style is cached here and refreshed in WM_STYLECHANGED, so drawing and mouse code read it
    // from the state.
    state->style = static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lParam)->style);
    kState.Attach(hwnd, std::move(state));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Messages can arrive before WM_NCCREATE or after the state was detached; they get the default
  // handling.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY: {
      // Holds the state until the return value has been computed, then frees it. Since it is
      // already detached, a message sent in between finds no state.
      const std::unique_ptr<THeaderState> owned = kState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE)) s->style = reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew;
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Claims the background as erased, as Paint fills the items and the rest of the row itself;
    // erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return listwnd::PaintMessage(hwnd, msg, wParam, [s](HDC dc) { Paint(s, dc); });
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries a hit code but no position, so the pointer is looked up and converted
      // to client coordinates.
      POINT pt{};
      GetCursorPos(&pt);
      ScreenToClient(hwnd, &pt);
      UINT flags = 0;
      HitTest(s, pt, flags);
      if (LOWORD(lParam) == HTCLIENT && flags == HHT_ONDIVIDER) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return 1;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_CAPTURECHANGED: return Mouse(s, msg, wParam, lParam);
    case HDM_GETITEMCOUNT: return s->Count();
    case HDM_INSERTITEMW: {
      auto* hd = reinterpret_cast<HDITEMW*>(lParam);
      if (!hd) return -1;
      // An index beyond the end appends the item.
      const int at = std::clamp(static_cast<int>(wParam), 0, s->Count());
      // Existing entries must go on naming the same items after the insertion. With order {1, 0},
      // inserting at 1 first makes it {2, 0}; placing the new index at position 1 then gives {2,
      // 1, 0}.
      for (int& i : s->order)
        if (i >= at) ++i;
      s->items.insert(s->items.begin() + at, THeaderItem{});
      // Count() already includes the new item, so the highest position allowed is the end of the
      // order vector, which does not hold it yet.
      int orderAt = (hd->mask & HDI_ORDER) ? std::clamp(hd->iOrder, 0, s->Count() - 1) : at;
      orderAt = std::min(orderAt, static_cast<int>(s->order.size()));
      s->order.insert(s->order.begin() + orderAt, at);
      HDITEMW copy = *hd;
      // The position has just been set, so SetItem must not move the item again. It runs without
      // notifications, so inserting does not ask or tell the parent.
      copy.mask &= ~HDI_ORDER;
      SetItem(s, at, copy, false);
      return at;
    }
    case HDM_DELETEITEM: {
      const int item = static_cast<int>(wParam);
      if (!s->Valid(item)) return 0;
      s->items.erase(s->items.begin() + item);
      // The item's own entry has to go before the others are renumbered. Deleting item 0 from {2,
      // 0, 1} leaves {2, 1}, which becomes {1, 0}.
      s->order.erase(std::find(s->order.begin(), s->order.end(), item));
      for (int& i : s->order)
        if (i > item) --i;
      // Indexes may have shifted; the next mouse move finds the hot item anew.
      s->hot = -1;
      InvalidateRect(hwnd, nullptr, true);
      return 1;
    }
    case HDM_GETITEMW: {
      auto* hd = reinterpret_cast<HDITEMW*>(lParam);
      if (!hd || !s->Valid(static_cast<int>(wParam))) return 0;
      GetItem(s, static_cast<int>(wParam), *hd);
      return 1;
    }
    case HDM_SETITEMW: {
      auto* hd = reinterpret_cast<HDITEMW*>(lParam);
      return hd && SetItem(s, static_cast<int>(wParam), *hd, true);
    }
    // Works out where the header belongs at the top of the given rectangle and shrinks that
    // rectangle by its height. It moves nothing itself: the sender applies the WINDOWPOS.
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return 0;
      // A font height of 16 gives 24; an image list 32 high raises that to 36. A hidden header
      // takes 0, so the rectangle keeps its full height.
      int height = listwnd::FontHeightOf(hwnd, s->font) + 8;
      if (s->images) height = std::max(height, s->images->Height() + 4);
      if (s->style & HDS_HIDDEN) height = 0;
      RECT* r = layout->prc;
      *layout->pwpos = WINDOWPOS{};
      layout->pwpos->hwnd = hwnd;
      layout->pwpos->x = r->left;
      layout->pwpos->y = r->top;
      layout->pwpos->cx = r->right - r->left;
      layout->pwpos->cy = height;
      r->top += height;
      return 1;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(s, info->pt, info->flags);
      return info->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !s->Valid(static_cast<int>(wParam))) return 0;
      *r = ItemRect(s, static_cast<int>(wParam));
      return 1;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case HDM_ORDERTOINDEX: {
      const int k = static_cast<int>(wParam);
      // A position out of range is returned unchanged.
      return k >= 0 && k < static_cast<int>(s->order.size()) ? s->order[static_cast<size_t>(k)] : k;
    }
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      // wParam is the room in the caller's array; if it is too small, nothing is written.
      if (!out || static_cast<size_t>(wParam) < s->order.size()) return 0;
      std::copy(s->order.begin(), s->order.end(), out);
      return 1;
    }
    case HDM_SETORDERARRAY: {
      auto* in = reinterpret_cast<const int*>(lParam);
      if (!in || static_cast<int>(wParam) != s->Count()) return 0;
      std::vector<int> order(in, in + wParam);
      // Accepts only a permutation of the item indexes: sorted, it must read 0, 1, 2 and so on.
      // {0, 2, 2} fails at k = 1, and the old order stays in place.
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < s->Count(); ++k)
        if (sorted[static_cast<size_t>(k)] != k) return 0;
      s->order = order;
      InvalidateRect(hwnd, nullptr, true);
      return 1;
    }
    case HDM_SETHOTDIVIDER: return -1;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace headerwnd {
// Must run before the first header window is created. CS_DBLCLKS is what makes the system send
// WM_LBUTTONDBLCLK to this class.
void RegisterHeaderClass() {
  WNDCLASSEX wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &HeaderProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_HEADER;
  RegisterClassEx(&wc);
}
}  // namespace headerwnd
