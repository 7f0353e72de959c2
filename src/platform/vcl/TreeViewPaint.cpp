// The tree view window's painting: the rows in view with their lines,
// buttons, check boxes or state images, images, labels, selection, the
// insert mark, and the custom-draw notifications around them.
#include <algorithm>

#include "platform/vcl/Canvas.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/TreeViewInternal.h"

namespace treewnd {

namespace {

using listwnd::FillSolid;

// Paint first sends the parent a custom-draw notification for the whole window, then calls
// PaintRow for the rows from the first shown down to the window's bottom edge. PaintRow takes its
// rectangles from Layout, already scrolled, and draws back to front: lines, button, check box or
// state image, image, label, focus rectangle, insert mark. Later parts may cover earlier ones, so
// that order matters. The colours travel in a record the parent may change before they are used.
void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  // The step of 2 leaves gaps and the far end is left out: a line from 10 to 15 sets pixels 10, 12
  // and 14.
  if (x1 == x2)
    for (int y = std::min(y1, y2); y < std::max(y1, y2); y += 2) SetPixel(dc, x1, y, color);
  else
    for (int x = std::min(x1, x2); x < std::max(x1, x2); x += 2) SetPixel(dc, x, y1, color);
}

// Draws the row's own elbow, then a vertical piece for each ancestor whose line runs on below.
// With root lines, an indent of 19 and no scrolling, a level 1 item has its content at 38 and its
// line at 38 - 9 = 29.
void DrawLines(TTreeState* s, HDC dc, TNode* n, const TRowLayout& l) {
  COLORREF color = Colour(s->lineColor, COLOR_GRAYTEXT);
  int h = l.row.bottom - l.row.top;
  int cy = l.row.top + h / 2;
  int contentLeft = ContentLeft(s, n) - s->scrollX;
  if (n->level > 0 || RootLines(s)) {
    int cx = contentLeft - s->indent / 2;
    DottedLine(dc, cx, cy, contentLeft, cy, color);
    // Nothing stands above the very first top item, so its vertical line starts at the middle of
    // the row.
    bool firstTop = n->parent == &s->root && !n->prev;
    // Without a following sibling the line stops at the elbow; the + 1 is there because the end is
    // excluded.
    DottedLine(dc, cx, firstTop ? cy : l.row.top, cx, n->next ? l.row.bottom : cy + 1, color);
  }
  // The lines of the ancestors that have siblings below.
  for (TNode* p = n->parent; p && p != &s->root; p = p->parent) {
    // The last child's line has already ended at its own elbow.
    if (!p->next) continue;
    if (p->level == 0 && !RootLines(s)) continue;
    // The same column as the ancestor's own elbow, so the pieces of successive rows join up.
    int px = ContentLeft(s, p) - s->scrollX - s->indent / 2;
    DottedLine(dc, px, l.row.top, px, l.row.bottom, color);
  }
}

void DrawButton(HDC dc, const RECT& r, bool expanded) {
  FillSolid(dc, r, GetSysColor(COLOR_WINDOW));
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  MoveToEx(dc, r.left + 2, cy, nullptr);
  LineTo(dc, r.right - 2, cy);
  // The horizontal stroke alone reads as minus; a collapsed item gets the upright stroke that
  // makes it a plus.
  if (!expanded) {
    MoveToEx(dc, cx, r.top + 2, nullptr);
    LineTo(dc, cx, r.bottom - 2);
  }
  // A pen still selected into a DC can't be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Centres the box in the row: with a height of 18 it starts (18 - 13) / 2 = 2 pixels down.
void DrawCheck(HDC dc, const RECT& cell, bool checked) {
  int h = cell.bottom - cell.top;
  RECT box{cell.left + 1, cell.top + (h - kCheckSize) / 2, cell.left + 1 + kCheckSize,
           cell.top + (h - kCheckSize) / 2 + kCheckSize};
  FillSolid(dc, box, GetSysColor(COLOR_WINDOW));
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  if (!checked) return;
  HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
  LineTo(dc, box.left + 5, box.top + 9);
  LineTo(dc, box.left + 10, box.top + 3);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintRow(TTreeState* s, HDC dc, TCanvas& canvas, TNode* n, int row, bool customItems) {
  TRowLayout l = Layout(s, n, row);
  // Without focus the selection is hidden unless TVS_SHOWSELALWAYS is set; a drop target is
  // highlighted in either case.
  bool selected = (n == s->selected && (s->focused || s->Has(TVS_SHOWSELALWAYS))) || n == s->dropHilite;
  bool active = s->focused || n == s->dropHilite;
  NMTVCUSTOMDRAW cd;
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = l.row;
  cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(n);
  cd.nmcd.lItemlParam = n->param;
  cd.nmcd.uItemState = (n == s->selected ? CDIS_SELECTED : 0) | (n == s->selected && s->focused ? CDIS_FOCUS : 0);
  cd.iLevel = n->level;
  cd.clrText = selected ? GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                        : Colour(s->textColor, COLOR_WINDOWTEXT);
  cd.clrTextBk = selected ? GetSysColor(active ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : Colour(s->bkColor, COLOR_WINDOW);
  LRESULT itemAnswer = CDRF_DODEFAULT;
  if (customItems) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    itemAnswer = SendNotify(s->hwnd, cd.nmcd.hdr);
    // The parent has drawn the row itself, and no post-paint notification follows.
    if (itemAnswer & CDRF_SKIPDEFAULT) return;
  }
  if (s->Has(TVS_HASLINES)) DrawLines(s, dc, n, l);
  if (!IsRectEmpty(&l.button)) DrawButton(dc, l.button, n->Expanded());
  if (!IsRectEmpty(&l.check)) {
    UINT index = StateIndexShown(s, n);
    if (s->stateImages) {
      int y = l.check.top + (l.check.bottom - l.check.top - s->stateImages->Height()) / 2;
      // State image indexes count from 1, the list from 0: index 1 draws picture 0.
      s->stateImages->Draw(&canvas, l.check.left, y, static_cast<int>(index) - 1, IsWindowEnabled(s->hwnd));
    } else {
      DrawCheck(dc, l.check, index == 2);
    }
  }
  if (s->images) {
    int index = ImageOf(s, n, n == s->selected);
    int y = l.image.top + (l.image.bottom - l.image.top - s->images->Height()) / 2;
    s->images->Draw(&canvas, l.image.left, y, index, IsWindowEnabled(s->hwnd));
  }
  RECT label = l.label;
  // Full-row selection widens the fill and the focus rectangle; the text keeps its own rectangle.
  if (s->Has(TVS_FULLROWSELECT) && selected) label.right = l.row.right;
  if (selected) FillSolid(dc, label, cd.clrTextBk);
  HGDIOBJ oldFont = nullptr;
  // With CDRF_NEWFONT the parent has put its own font into the DC, so it stays and there is
  // nothing to restore.
  if (!(itemAnswer & CDRF_NEWFONT))
    oldFont = SelectObject(dc, (n->state & TVIS_BOLD) && s->boldFont ? s->boldFont
                               : s->font                            ? s->font
                                                                    : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(s->hwnd) ? cd.clrText : GetSysColor(COLOR_GRAYTEXT));
  RECT text = l.label;
  text.left += 3;
  DrawText(dc, n->text.c_str(), static_cast<int>(n->text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (oldFont) SelectObject(dc, oldFont);
  if (n == s->selected && s->focused) DrawFocusRect(dc, &label);
  if (n == s->insertMark) {
    // The bar straddles this line: for a row from 36 to 54 it covers 35 to 37 before the item and
    // 52 to 54 after it.
    int y = s->insertAfter ? l.row.bottom - 1 : l.row.top;
    RECT mark{l.label.left, y - 1, std::max<LONG>(l.label.right, l.label.left + 40), y + 1};
    FillSolid(dc, mark, GetSysColor(COLOR_WINDOWTEXT));
  }
  if (customItems && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(s->hwnd, cd.nmcd.hdr);
  }
}

}  // namespace

// The background is the erase's (WM_ERASEBKGND): a control that paints its
// parent's picture there instead shows through.
void Paint(TTreeState* s, HDC dc) {
  RECT client = Client(s);
  NMCUSTOMDRAW cd;
  cd.hdr.code = NM_CUSTOMDRAW;
  cd.dwDrawStage = CDDS_PREPAINT;
  cd.hdc = dc;
  cd.rc = client;
  LRESULT answer = SendNotify(s->hwnd, cd.hdr);
  if (answer & CDRF_SKIPDEFAULT) return;
  TCanvas canvas;
  // The image lists draw on a TCanvas, so the DC is lent to one for the loop and taken back
  // afterwards.
  canvas.SetHandle(dc);
  const auto& rows = Rows(s);
  int h = ItemHeight(s);
  // A row cut off by the bottom edge is still painted: with a height of 18 and 100 pixels, the
  // sixth row starts at 90 and counts.
  for (int row = s->top; row < static_cast<int>(rows.size()) && (row - s->top) * h < client.bottom; ++row)
    PaintRow(s, dc, canvas, rows[static_cast<size_t>(row)], row, (answer & CDRF_NOTIFYITEMDRAW) != 0);
  canvas.SetHandle(nullptr);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(s->hwnd, cd.hdr);
  }
}


}  // namespace treewnd
