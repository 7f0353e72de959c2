// The skinned list view's header: its window procedure, its picture from the
// skin and its notifications (sort marks, resizing and its limits).
#include "controls/lists/KXComCtrls.h"
#include "skin/KXSkinEngine.h"
#include "platform/user/CommCtrlHeader.h"
#include "platform/vcl/Forms.h"

namespace {

// The column order of the header: indexes in position order.
std::vector<int> HeaderOrder(HWND header) {
  const int n = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  // A failed count query answers -1; without the clamp to 0 it would become a huge vector size.
  std::vector<int> order(static_cast<size_t>(std::max(0, n)));
  if (n > 0) SendMessage(header, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data()));
  return order;
}

HDHITTESTINFO HeaderHit(HWND header, POINT pt) {
  HDHITTESTINFO hit;
  hit.pt = pt;
  SendMessage(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return hit;
}

}  // namespace

// Cells come in position order, while hot and pressed are matched by column index, so a column
// keeps its state when the user moves it. Without a header the result is empty.
std::vector<TKXHeaderCell> TKXCustomListView::HeaderCells() {
  std::vector<TKXHeaderCell> cells;
  HWND header = HeaderHandle();
  if (!header) return cells;
  for (int index : HeaderOrder(header)) {
    TKXHeaderCell cell;
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    cell.Rect = TRect(r.left, r.top, r.right, r.bottom);
    if (TKXListColumn* column = ColumnOfSubItem(index)) {
      cell.Caption = column->Caption();
      cell.Alignment = column->Alignment();
      cell.SortMark = column->SortMark();
    }
    cell.Hot = index == hotColumn_;
    cell.Pressed = index == pressedColumn_;
    cells.push_back(cell);
  }
  return cells;
}

// Widths are summed from 0 in position order, each column owning its left edge but not its right.
// With widths 100 and 50, x = 100 falls in the second column, and x = 150 or a negative x gives
// -1. The result is a column index, not a position.
int TKXCustomListView::HeaderColumnAt(int x) {
  HWND header = HeaderHandle();
  if (!header) return -1;
  int left = 0;
  for (int index : HeaderOrder(header)) {
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const int right = left + (r.right - r.left);
    if (x >= left && x < right) return index;
    left = right;
  }
  return -1;
}

void TKXCustomListView::PaintHeader(TCanvas* canvas) {
  HWND header = HeaderHandle();
  if (!header) return;
  RECT client{};
  GetClientRect(header, &client);
  PaintKXHeader(canvas, TRect(client.left, client.top, client.right, client.bottom), HeaderCells(),
                ownerDrawHeader_ ? headerSkin_ : nullptr, Font(), showSortMark_);
}

void TKXCustomListView::InvalidateHeader() {
  if (HWND header = HeaderHandle()) InvalidateRect(header, nullptr, false);
}

void TKXCustomListView::HeaderLayout(TMessage& message) {
  TCustomListView::HeaderWndProc(message);
  auto* layout = reinterpret_cast<HDLAYOUT*>(message.LParam);
  if (!layout || !layout->prc || !layout->pwpos || !ShowColumnHeaders()) return;
  // A negative headerHeight_ means no fixed height: part 0 of the skin decides, and without one
  // the inherited layout stands.
  int height = headerHeight_;
  if (height < 0 && ownerDrawHeader_ && headerSkin_)
    if (TSkinItemPart* part = headerSkin_->GetPart(0)) height = part->GetHeight();
  if (height < 0 || height == layout->pwpos->cy) return;
  // The list's area gives up what the header gains. This reads the old cy, so it must come before
  // cy is overwritten: going from 24 to 30 pixels moves top down by 6.
  layout->prc->top += height - layout->pwpos->cy;
  layout->pwpos->cy = height;
  InvalidateHeader();
}

// Cases that break still reach the inherited procedure at the end; those that return have answered
// the message in full.
void TKXCustomListView::HeaderWndProc(TMessage& message) {
  HWND header = HeaderHandle();
  try {
    switch (message.Msg) {
      case WM_PAINT:
        if (ownerDrawHeader_ || showSortMark_) {
          PAINTSTRUCT ps;
          HDC dc = BeginPaint(header, &ps);
          RECT client{};
          GetClientRect(header, &client);
          // Painted off-screen, then copied in one go.
          TBitmap buffer;
          buffer.SetPixelFormat(pf24bit);
          buffer.SetSize(std::max<int>(1, client.right), std::max<int>(1, client.bottom));
          PaintHeader(buffer.Canvas());
          BitBlt(dc, 0, 0, client.right, client.bottom, buffer.Canvas()->Handle(), 0, 0, SRCCOPY);
          EndPaint(header, &ps);
          message.Result = 0;
          return;
        }
        break;
      case WM_ERASEBKGND:
        if (ownerDrawHeader_ && headerSkin_) {
          // 1 tells the system the background is done. WM_PAINT copies its buffer over the whole
          // client area, so erasing first would just flicker.
          message.Result = 1;
          return;
        }
        break;
      case WM_SETCURSOR:
        if (!allowColumnResize_) {
          // The message carries no mouse position, so it is fetched in screen coordinates and
          // converted for the hit test.
          POINT pt{};
          GetCursorPos(&pt);
          ::ScreenToClient(header, &pt);
          if (HeaderHit(header, pt).flags & (HHT_ONDIVIDER | HHT_ONDIVOPENED)) {
            ::SetCursor(Screen->Cursors(crDefault));
            message.Result = 1;
            return;
          }
        }
        break;
      case WM_MOUSEMOVE: {
        const int hot = HeaderColumnAt(GET_X_LPARAM(message.LParam));
        if (hot != hotColumn_) {
          hotColumn_ = hot;
          InvalidateHeader();
        }
        break;
      }
      case WM_MOUSELEAVE:
        if (hotColumn_ != -1) {
          hotColumn_ = -1;
          InvalidateHeader();
        }
        break;
      case WM_LBUTTONDOWN: {
        const HDHITTESTINFO hit = HeaderHit(header, PointFromLParam(message.LParam));
        // A press on a divider belongs to resizing and comes without HHT_ONHEADER, so no column is
        // shown pressed for it.
        if (hit.iItem >= 0 && (hit.flags & HHT_ONHEADER)) {
          pressedColumn_ = hit.iItem;
          InvalidateHeader();
        }
        break;
      }
      case WM_LBUTTONUP:
        if (pressedColumn_ != -1) {
          pressedColumn_ = -1;
          InvalidateHeader();
        }
        break;
      case HDM_LAYOUT:
        // HeaderLayout calls the inherited procedure itself; a break here would run it twice.
        HeaderLayout(message);
        return;
      default: break;
    }
    TCustomListView::HeaderWndProc(message);
  } catch (const std::exception& e) {
    // The message counts as handled.
    if (Application) Application->HandleException(this);
    message.Result = 0;
  }
}

// True means the notification is settled here, with result as its answer; false leaves it to the
// caller.
bool TKXCustomListView::HeaderNotify(NMHEADERW& nm, LRESULT& result) {
  switch (nm.hdr.code) {
    case HDN_BEGINTRACKW:
      // The in-place editor is placed once, when the edit starts, and would not follow a column
      // being resized, so the edit is cancelled.
      if (customEditor_) EndCustomEdit(false);
      if (!allowColumnResize_) {
        result = 1;
        return true;
      }
      return false;
    case HDN_TRACKW:
      if (customEditor_) EndCustomEdit(false);
      return false;
    case HDN_DIVIDERDBLCLICKW:
      if (!allowColumnResize_) {
        result = 0;
        return true;
      }
      if (TKXListColumn* column = ColumnOfSubItem(nm.iItem)) {
        SendMessage(WindowHandle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nm.iItem), LVSCW_AUTOSIZE);
        // Autosizing knows nothing of the column's own limits, so the width it chose is brought
        // back within them.
        column->SetWidth(ClampColumnWidth(column->Width(), column->MinWidth(), column->MaxWidth()));
        if (IsCustomDrawn(dtControl, cdPrePaint) || IsCustomDrawn(dtItem, cdPrePaint)) Invalidate();
      }
      return true;
    case HDN_ENDTRACKW: {
      // The inherited procedure takes the notification first and the limits are applied after it;
      // its answer is the one passed on.
      TMessage pass{WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm), 0};
      TCustomListView::WndProc(pass);
      if (TKXListColumn* column = ColumnOfSubItem(nm.iItem))
        column->SetWidth(ClampColumnWidth(column->Width(), column->MinWidth(), column->MaxWidth()));
      result = pass.Result;
      return true;
    }
    case HDN_ITEMCHANGEDW:
      // pitem may be null, and its mask tells whether the width is among the changes. Grid lines
      // depend on the column widths, so the whole view is repainted.
      if (nm.pitem && (nm.pitem->mask & HDI_WIDTH) && ViewStyle() == vsReport && (colLines_ || rowLines_) &&
          !DoubleBuffered())
        Invalidate();
      return false;
    default: return false;
  }
}
