// The list view window's painting: background, group bands, items and
// sub-items with their images, check boxes, selection and focus, grid lines,
// the insert mark and the selection band, with the custom-draw stages
// (NM_CUSTOMDRAW) around the control, each item and each sub-item.
#include <algorithm>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListViewInternal.h"

namespace lvwnd {

namespace {

// Carries one paint pass from Paint to the drawing helpers. It borrows everything it points to and
// frees nothing: Paint owns the canvas and puts the old font back at the end. dc and canvas reach
// the same surface, so a state change made through one shows in the other.
struct TPaintContext {
  TState* s;
  HDC dc;
  TCanvas* canvas;
  // The parent's answer to CDDS_PREPAINT. DrawItem sends item stages only if it holds
  // CDRF_NOTIFYITEMDRAW.
  LRESULT controlAnswer = CDRF_DODEFAULT;
  HFONT font;
};

// Only CLR_DEFAULT is replaced. CLR_NONE passes through unchanged, so a caller that can hold it
// must test for it before making a brush.
COLORREF Resolve(COLORREF c, int sysColor) { return c == CLR_DEFAULT ? GetSysColor(sysColor) : c; }

// The parent writes its colours straight into cd, so callers read clrText and clrTextBk back after
// the call. The return value is a set of CDRF_ flags, not a single choice.
LRESULT CustomDraw(TPaintContext& pc, NMLVCUSTOMDRAW& cd, DWORD stage) {
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = pc.dc;
  return Notify(pc.s, cd.nmcd.hdr, NM_CUSTOMDRAW);
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void DrawImage(TPaintContext& pc, HIMAGELIST list, int index, int x, int y, bool selected) {
  // I_IMAGENONE and I_IMAGECALLBACK are both negative, so neither draws, and the DC is then left
  // as it was.
  if (!list || index < 0 || index >= list->Count()) return;
  list->Draw(pc.canvas, x, y, index, selected ? dsSelected : dsNormal, itImage, IsWindowEnabled(pc.s->hwnd));
  // The canvas may have put its own font and background mode in: the view's
  // font again for the texts, which go over the backgrounds the view fills.
  SelectObject(pc.dc, pc.font);
  SetBkMode(pc.dc, TRANSPARENT);
}

void DrawCheck(TPaintContext& pc, int item) {
  TState* s = pc.s;
  const RECT box = CheckBoxRect(s, item);
  if (box.right <= box.left) return;
  // State images count from one and 0 means no box: index 1 draws image 0 of the state list, index
  // 2 draws image 1.
  const UINT index = STATEIMAGEMASKTOINDEX(s->StateOf(item));
  if (s->stateImages) {
    if (index > 0) DrawImage(pc, s->stateImages, static_cast<int>(index) - 1, box.left, box.top, false);
    return;
  }
  if (index == 0) return;
  RECT r{box.left + 1, box.top + 1, box.left + 14, box.top + 14};
  // Without a state image list the system draws the box: index 1 is unchecked, 2 and above are
  // checked.
  DrawFrameControl(pc.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | (index >= 2 ? DFCS_CHECKED : 0));
}

void DrawText(TPaintContext& pc, const UnicodeString& text, RECT r, UINT format) {
  // Insets can turn a narrow cell inside out: a column 10 wide, cut by 6 on both sides, runs from
  // 6 to 4 and draws nothing.
  if (text.empty() || r.right <= r.left) return;
  ::DrawTextW(pc.dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

UINT AlignFormat(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return DT_RIGHT;
    case LVCFMT_CENTER: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// One sub-item of a report row (0: the item's own column).
void DrawSubItem(TPaintContext& pc, int item, int sub, bool selectedLook, COLORREF text, COLORREF back) {
  TState* s = pc.s;
  RECT cell{};
  if (!SubItemRect(s, item, sub, LVIR_LABEL, cell)) return;
  const bool fullRow = (s->exStyle & LVS_EX_FULLROWSELECT) != 0;
  if (sub == 0) {
    DrawCheck(pc, item);
    RECT icon{};
    ItemRect(s, item, LVIR_ICON, icon);
    // Centred in the row's height: an image 16 high in a cell 20 high starts 2 pixels down.
    if (s->small) DrawImage(pc, s->small, ItemImage(s, item, 0), icon.left, icon.top + (icon.bottom - icon.top - s->small->Height()) / 2, selectedLook);
  } else if ((s->exStyle & LVS_EX_SUBITEMIMAGES) && s->small) {
    const int image = ItemImage(s, item, sub);
    if (image >= 0) {
      DrawImage(pc, s->small, image, cell.left + 2, cell.top + (cell.bottom - cell.top - s->small->Height()) / 2, selectedLook && fullRow);
      // Moving the cell's left edge shifts both the fill and the caption, so the background drawn
      // next does not cover the image.
      cell.left += s->small->Width() + 2;
    }
  }
  const UnicodeString caption = ItemText(s, item, sub);
  RECT label = cell;
  if ((selectedLook && (sub == 0 || fullRow)) || back != CLR_NONE) {
    RECT fill = label;
    // Without full-row select the fill hugs the caption: text 40 wide gives 52, which is the 6
    // pixel inset on either side. DrawItem uses the same sum for the focus rectangle, so change
    // both together.
    if (sub == 0 && !fullRow) fill.right = std::min<int>(fill.right, fill.left + TextWidth(s, caption) + 12);
    if (selectedLook && (sub == 0 || fullRow)) FillSolid(pc.dc, fill, back == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : back);
    else if (back != CLR_NONE) FillSolid(pc.dc, fill, back);
  }
  SetTextColor(pc.dc, (sub == 0 || fullRow) ? text : Resolve(s->text, COLOR_WINDOWTEXT));
  label.left += 6;
  label.right -= 6;
  const int column = std::min<int>(sub, static_cast<int>(s->columns.size()) - 1);
  // Column 0 is left-aligned whatever its format says. A sub-item beyond the last column takes
  // that column's format, and with no columns the index is -1 and left is used.
  const int fmt = sub > 0 && column >= 0 ? s->columns[static_cast<size_t>(column)].fmt : LVCFMT_LEFT;
  DrawText(pc, caption, label, AlignFormat(fmt) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void DrawItem(TPaintContext& pc, int item) {
  TState* s = pc.s;
  RECT bounds{};
  if (!ItemRect(s, item, LVIR_BOUNDS, bounds)) return;
  const UINT state = s->StateOf(item);
  const bool windowFocused = s->focused;
  const bool selected = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
  // Being selected and looking selected differ: in an unfocused window without LVS_SHOWSELALWAYS
  // the item is drawn plain, yet CDIS_SELECTED is still reported below. A drop target looks
  // selected regardless of focus.
  const bool selectedLook = selected && (windowFocused || (s->style & LVS_SHOWSELALWAYS) || (state & LVIS_DROPHILITED));
  COLORREF text = Resolve(s->text, COLOR_WINDOWTEXT);
  // From here on CLR_NONE means that no text background is filled.
  COLORREF back = s->textBk == CLR_DEFAULT ? CLR_NONE : s->textBk;
  if (selectedLook) {
    text = windowFocused || (state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    back = windowFocused || (state & LVIS_DROPHILITED) ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  }
  NMLVCUSTOMDRAW cd;
  cd.nmcd.rc = bounds;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
  cd.nmcd.lItemlParam = ItemParam(s, item);
  cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0) |
                       (item == s->hot ? CDIS_HOT : 0) |
                       (STATEIMAGEMASKTOINDEX(state) >= 2 ? CDIS_CHECKED : 0);
  cd.clrText = text;
  cd.clrTextBk = back;
  LRESULT itemAnswer = CDRF_DODEFAULT;
  // Selected again for each item, because the parent may have left another font in the DC while
  // handling the previous one.
  SelectObject(pc.dc, pc.font);
  if (pc.controlAnswer & CDRF_NOTIFYITEMDRAW) {
    itemAnswer = CustomDraw(pc, cd, CDDS_ITEMPREPAINT);
    // Leaves before the focus rectangle and the post-paint stage, so a parent that skips an item
    // gets no CDDS_ITEMPOSTPAINT for it.
    if (itemAnswer & CDRF_SKIPDEFAULT) return;
    text = cd.clrText;
    back = cd.clrTextBk;
  }
  SetBkMode(pc.dc, TRANSPARENT);
  if (s->View() == TView::Report) {
    const bool subDraw = (itemAnswer & CDRF_NOTIFYSUBITEMDRAW) != 0;
    const std::vector<int> order = ColumnOrder(s);
    // A report without columns still makes one pass, for sub-item 0.
    const int columns = std::max<int>(1, static_cast<int>(order.size()));
    for (int k = 0; k < columns; ++k) {
      const int sub = order.empty() ? 0 : order[static_cast<size_t>(k)];
      COLORREF subText = text, subBack = back;
      LRESULT subAnswer = CDRF_DODEFAULT;
      if (subDraw) {
        // A fresh copy for each column: it starts from the item's colours, and what the parent
        // changes for one cell does not reach the next.
        NMLVCUSTOMDRAW scd = cd;
        scd.iSubItem = sub;
        SubItemRect(s, item, sub, LVIR_LABEL, scd.nmcd.rc);
        subAnswer = CustomDraw(pc, scd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
        if (subAnswer & CDRF_SKIPDEFAULT) continue;
        subText = scd.clrText;
        subBack = scd.clrTextBk;
        // The view's font goes back unless the answer says that the parent selected its own.
        if (!(subAnswer & CDRF_NEWFONT)) SelectObject(pc.dc, pc.font);
        if (subAnswer & CDRF_NOTIFYPOSTPAINT) {
          DrawSubItem(pc, item, sub, selectedLook, subText, subBack);
          CustomDraw(pc, scd, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
          continue;
        }
      }
      DrawSubItem(pc, item, sub, selectedLook, subText, subBack);
    }
  } else {
    DrawCheck(pc, item);
    RECT icon{}, label{};
    ItemRect(s, item, LVIR_ICON, icon);
    ItemRect(s, item, LVIR_LABEL, label);
    const UnicodeString caption = ItemText(s, item, 0);
    if (s->View() == TView::Icon) {
      if (s->normal) {
        const int x = icon.left + (icon.right - icon.left - s->normal->Width()) / 2;
        DrawImage(pc, s->normal, ItemImage(s, item, 0), x, icon.top + 2, selectedLook);
        if ((s->exStyle & LVS_EX_BORDERSELECT) && selectedLook) {
          // One pixel outside the image on all sides. The image starts at icon.top + 2, so the
          // frame runs from icon.top + 1 to one pixel below the image.
          RECT frame{x - 1, icon.top + 1, x + s->normal->Width() + 1, icon.top + s->normal->Height() + 3};
          HBRUSH brush = CreateSolidBrush(back);
          FrameRect(pc.dc, &frame, brush);
          DeleteObject(brush);
        }
      }
      if (label.bottom > label.top) {
        if (back != CLR_NONE && (selectedLook || s->textBk != CLR_DEFAULT)) FillSolid(pc.dc, label, back);
        SetTextColor(pc.dc, text);
        RECT t = label;
        InflateRect(&t, -2, -1);
        DrawText(pc, caption, t, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
      }
    } else {
      if (s->small) DrawImage(pc, s->small, ItemImage(s, item, 0), icon.left, icon.top + (icon.bottom - icon.top - s->small->Height()) / 2, selectedLook);
      if (back != CLR_NONE && (selectedLook || s->textBk != CLR_DEFAULT)) FillSolid(pc.dc, label, back);
      SetTextColor(pc.dc, text);
      RECT t = label;
      t.left += 2;
      DrawText(pc, caption, t, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
  }
  // Needs the item's focus state, a focused window and visible focus cues. The item being edited
  // gets no rectangle.
  if ((state & LVIS_FOCUSED) && windowFocused && !s->hideFocus && item != s->editItem) {
    RECT focus{};
    ItemRect(s, item, s->View() == TView::Report ? LVIR_SELECTBOUNDS : LVIR_LABEL, focus);
    if (s->View() == TView::Report && !(s->exStyle & LVS_EX_FULLROWSELECT)) {
      RECT label{};
      ItemRect(s, item, LVIR_LABEL, label);
      focus = label;
      focus.right = std::min<int>(focus.right, focus.left + TextWidth(s, ItemText(s, item, 0)) + 12);
    }
    DrawFocusRect(pc.dc, &focus);
  }
  // cd still holds the colours the parent set in the pre-paint stage.
  if (itemAnswer & CDRF_NOTIFYPOSTPAINT) CustomDraw(pc, cd, CDDS_ITEMPOSTPAINT);
}

void DrawGroupBands(TPaintContext& pc) {
  TState* s = pc.s;
  for (const TState::TGroupBand& band : s->bands) {
    const RECT r = ContentToClient(s, band.rect);
    // band.group is used as an index without a check, so the bands must be rebuilt whenever
    // s->groups changes.
    const TGroup& g = s->groups[static_cast<size_t>(band.group)];
    SetBkMode(pc.dc, TRANSPARENT);
    SetTextColor(pc.dc, GetSysColor(COLOR_HOTLIGHT));
    RECT t{r.left + 8, r.top + 2, r.right - 8, r.bottom - 4};
    UINT align = g.align & LVGA_HEADER_CENTER ? DT_CENTER : g.align & LVGA_HEADER_RIGHT ? DT_RIGHT : DT_LEFT;
    DrawText(pc, g.header, t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // A one pixel rule in the strip the caption leaves free: with r.bottom at 30 the text ends at
    // 26 and the rule fills row 26.
    RECT line{r.left + 8, r.bottom - 4, r.right - 8, r.bottom - 3};
    FillSolid(pc.dc, line, GetSysColor(COLOR_HOTLIGHT));
  }
}

void DrawGridLines(TPaintContext& pc, const RECT& client) {
  TState* s = pc.s;
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(pc.dc, pen);
  const int top = HeaderHeight(s);
  int x = -s->origin.x;
  for (int c : ColumnOrder(s)) {
    x += ColumnWidth(s, c);
    // The line takes the column's last pixel: unscrolled, a first column 100 wide has it at x =
    // 99.
    MoveToEx(pc.dc, x - 1, top, nullptr);
    LineTo(pc.dc, x - 1, client.bottom);
  }
  const int rowH = RowHeight(s);
  const int width = TotalColumnsWidth(s) - s->origin.x;
  // Starts at the last pixel of the first row in view. With top 20, rows of 18 and a scroll of 25,
  // the remainder is 7 and the first line falls at 20 - 7 + 18 - 1 = 30. RowHeight must not be
  // zero, since it is the divisor and the step.
  for (int y = top - s->origin.y % rowH + rowH - 1; y < client.bottom; y += rowH) {
    if (y < top) continue;
    MoveToEx(pc.dc, -s->origin.x, y, nullptr);
    LineTo(pc.dc, width, y);
  }
  // The pen has to leave the DC before it can be deleted.
  SelectObject(pc.dc, old);
  DeleteObject(pen);
}

}  // namespace

COLORREF BkColor(TState* s) { return Resolve(s->bk, COLOR_WINDOW); }

void Paint(TState* s, HDC dc, const RECT& client) {
  // Must come before the rectangles and bands are read below.
  EnsureLayout(s);
  // With CLR_NONE nothing is filled here. The window is sent WM_ERASEBKGND with this DC instead;
  // ListViewProc only answers 1, so a subclass that handles the message supplies the background.
  if (s->bk == CLR_NONE) SendMessage(s->hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  else FillSolid(dc, client, BkColor(s));
  TCanvas canvas;
  TCanvasPaintScope scope(canvas, dc);
  HFONT font = s->font ? s->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ oldFont = SelectObject(dc, font);
  TPaintContext pc{s, dc, &canvas, CDRF_DODEFAULT, font};
  NMLVCUSTOMDRAW cd;
  cd.nmcd.rc = client;
  pc.controlAnswer = CustomDraw(pc, cd, CDDS_PREPAINT);
  if (!(pc.controlAnswer & CDRF_SKIPDEFAULT)) {
    // The items in view, in display order; owner data hears the range first.
    std::vector<int> visible;
    // Collected before any drawing, so that the cache hint reaches the parent ahead of the text
    // and image requests DrawItem causes.
    for (int item : s->order)
      if (CellMeets(s, item, client)) visible.push_back(item);
    if (s->OwnerData() && !visible.empty()) {
      NMLVCACHEHINT hint;
      // The hint is one range covering all visible items: 7, 3 and 5 give 3 to 7.
      hint.iFrom = *std::min_element(visible.begin(), visible.end());
      hint.iTo = *std::max_element(visible.begin(), visible.end());
      Notify(s, hint.hdr, LVN_ODCACHEHINT);
    }
    DrawGroupBands(pc);
    for (int item : visible) DrawItem(pc, item);
    // Drawn after the items, otherwise their background fills would cover the lines.
    if (s->View() == TView::Report && (s->exStyle & LVS_EX_GRIDLINES)) DrawGridLines(pc, client);
    RECT mark{};
    if (InsertMarkRect(s, mark)) FillSolid(dc, mark, s->insertMarkColor == CLR_DEFAULT ? 0 : s->insertMarkColor);
    if (s->marquee) DrawFocusRect(dc, &s->marqueeRect);
  }
  // Sent even if the parent skipped the default drawing, as long as it asked for it.
  if (pc.controlAnswer & CDRF_NOTIFYPOSTPAINT) CustomDraw(pc, cd, CDDS_POSTPAINT);
  SelectObject(dc, oldFont);
}

}  // namespace lvwnd
