// The list view window's geometry: metrics, the cells of the four views
// (with group bands), item and sub-item rectangles, hit tests, the insert
// mark's place, and scrolling with the window's scroll bars.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListViewInternal.h"
#include "platform/vcl/ListWindows.h"

namespace lvwnd {

namespace {
constexpr int kIconPad = 2;      // around an icon in its cell
constexpr int kLabelPad = 2;     // text inside its label rectangle
constexpr int kCellPad = 4;      // between a small icon and its label
// Stands in for the measured text width when the items are owner data, so WidestItem never asks
// the parent for the text of every row.
constexpr int kDefaultListWidth = 100;
constexpr int kIconLabelLines = 2;

// The client the layout fills: the window's, or the one the scroll bars
// are being worked out for.
int ClientWidth(TState* s) {
  // A layoutClient of 0 or more wins over the real client. UpdateScrollBars sets it while it tries
  // out scroll bars and puts it back to -1 when done.
  if (s->layoutClient.cx >= 0) return s->layoutClient.cx;
  RECT r{};
  GetClientRect(s->hwnd, &r);
  return r.right;
}
int ClientHeight(TState* s) {
  // The height still includes the header; callers that want the item area subtract HeaderHeight
  // and clamp the result at 0.
  if (s->layoutClient.cy >= 0) return s->layoutClient.cy;
  RECT r{};
  GetClientRect(s->hwnd, &r);
  return r.bottom;
}

bool LabelsHidden(TState* s) { return (s->exStyle & LVS_EX_HIDELABELS) != 0 && s->View() == TView::Icon; }

int StateWidth(TState* s) {
  // A state image list wins over the check box style. The 16 used without a list is also the box
  // height in CheckBoxRect.
  if (s->stateImages) return s->stateImages->Width();
  return s->Checkboxes() ? 16 : 0;
}

// The widest item (state image, small icon, text) of list and small-icon views.
int WidestItem(TState* s) {
  int icon = s->small ? s->small->Width() + kCellPad : 0;
  int widest = 0;
  if (s->OwnerData()) return kDefaultListWidth + icon + StateWidth(s);
  // ItemText may ask the parent for callback text, so measuring can run the parent's code in the
  // middle of a layout.
  for (int i = 0; i < s->Count(); ++i) widest = std::max(widest, TextWidth(s, ItemText(s, i, 0)));
  // With 16 for the state image, a 16-pixel icon plus its gap of 4 and a text of 50, the cell is
  // 16 + 20 + 50 + 4 + 4 = 94 wide.
  return StateWidth(s) + icon + widest + 2 * kLabelPad + kCellPad;
}

int GroupBandHeight(TState* s) { return FontHeight(s) + 12; }

// Items in display order: the groups' items group by group, else all.
void BuildOrder(TState* s) {
  // Groups of ids 7 and 3 with items of groups 3, 7, 3 give the order 1, 0, 2. Items whose groupId
  // matches no group are left out, while those of a collapsed group stay in. Bands are only
  // emptied here; EnsureLayout fills them.
  s->order.clear();
  s->bands.clear();
  const int n = s->Count();
  if (!s->GroupsShown()) {
    s->order.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s->order[static_cast<size_t>(i)] = i;
    return;
  }
  for (size_t g = 0; g < s->groups.size(); ++g)
    for (int i = 0; i < n; ++i)
      if (s->items[static_cast<size_t>(i)].groupId == s->groups[g].id) s->order.push_back(i);
}

// Places count cells of size cell in a grid from (x0, y0): row by row
// across width, or column by column down height. Returns the bottom (rows)
// or right (columns) edge of the grid.
int PlaceGrid(TState* s, const std::vector<int>& items, SIZE cell, int x0, int y0, bool byColumns, int extent) {
  const int perLine = std::max(1, byColumns ? extent / std::max<int>(1, cell.cy) : extent / std::max<int>(1, cell.cx));
  int end = byColumns ? x0 : y0;
  for (size_t k = 0; k < items.size(); ++k) {
    const int line = static_cast<int>(k) / perLine, at = static_cast<int>(k) % perLine;
    RECT r;
    if (byColumns) r = RECT{x0 + line * cell.cx, y0 + at * cell.cy, 0, 0};
    else r = RECT{x0 + at * cell.cx, y0 + line * cell.cy, 0, 0};
    const int item = items[k];
    // An item with its own place leaves the grid but still uses up its slot, because k counts it,
    // so the items after it do not shift. Auto-arrange ignores such places. They are content
    // coordinates, so x0 and y0 are not added.
    if (!s->OwnerData() && !(s->style & LVS_AUTOARRANGE) && s->items[static_cast<size_t>(item)].hasPos) {
      r.left = s->items[static_cast<size_t>(item)].pos.x;
      r.top = s->items[static_cast<size_t>(item)].pos.y;
    }
    r.right = r.left + cell.cx;
    r.bottom = r.top + cell.cy;
    s->cells[static_cast<size_t>(item)] = r;
    // Moved items count too, so the edge returned may lie beyond the regular grid. With no items
    // it is the starting edge.
    end = std::max<int>(end, byColumns ? r.right : r.bottom);
  }
  return end;
}
}  // namespace

// ---- Metrics ------------------------------------------------------------------------------------------
int FontHeight(TState* s) { return listwnd::FontHeightOf(s->hwnd, s->font); }

SIZE ImageSize(HIMAGELIST list, int fallback) {
  return list ? SIZE{list->Width(), list->Height()} : SIZE{fallback, fallback};
}

int RowHeight(TState* s) {
  // The font sets the least height and images can only raise it: a font of 13 gives 17, and small
  // images 24 high make it 25.
  int h = FontHeight(s) + 4;
  if (s->small) h = std::max(h, s->small->Height() + 1);
  if (s->stateImages) h = std::max(h, s->stateImages->Height() + 1);
  else if (s->Checkboxes()) h = std::max(h, 17);
  return h;
}

int HeaderHeight(TState* s) {
  // The header's own style bit is tested rather than IsWindowVisible, which would also say no
  // while the list or a parent is hidden and so shift every row.
  if (s->View() != TView::Report || !s->header || !(GetWindowLong(s->header, GWL_STYLE) & WS_VISIBLE)) return 0;
  RECT r{};
  GetWindowRect(s->header, &r);
  return r.bottom - r.top;
}

SIZE ItemSpacing(TState* s, bool small) {
  if (small) {
    // A set column width skips WidestItem, and with it the measuring of every item's text.
    if (s->View() == TView::List) return SIZE{s->columnWidth > 0 ? s->columnWidth : WidestItem(s), RowHeight(s)};
    return SIZE{std::max(WidestItem(s), 48), RowHeight(s)};
  }
  const SIZE icon = ImageSize(s->normal, 32);
  // A set spacing is taken as it is. Otherwise the system spacing is the minimum: where it is 75,
  // an icon of 32 needs only 44 and gets 75, while one of 96 gets 108.
  int cx = s->spacingX > 0 ? s->spacingX : std::max<int>(GetSystemMetrics(SM_CXICONSPACING), icon.cx + 2 * kIconPad + 8);
  int cy = s->spacingY > 0 ? s->spacingY
                           : std::max<int>(GetSystemMetrics(SM_CYICONSPACING),
                                           icon.cy + 2 * kIconPad + kIconLabelLines * FontHeight(s) + 6);
  return SIZE{std::max(cx, 1), std::max(cy, 1)};
}

int TextWidth(TState* s, const UnicodeString& text) {
  if (text.empty()) return 0;
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old font goes back before the release, since a DC must not be returned with the list's
  // font still selected.
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
  return size.cx;
}

void Invalidate(TState* s) {
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, true);
}

void InvalidateLayout(TState* s) {
  // The flag is set even with redraw off, so the next EnsureLayout rebuilds. With redraw on the
  // layout is not put off: UpdateScrollBars runs it at once.
  s->layoutDirty = true;
  if (s->redraw) {
    UpdateScrollBars(s);
    InvalidateRect(s->hwnd, nullptr, true);
  }
}

// ---- Layout -------------------------------------------------------------------------------------------
void EnsureLayout(TState* s) {
  if (!s->layoutDirty) return;
  // Cleared before the work, because measuring can call out to the parent: a nested call then
  // returns instead of recursing, and finds cells and order already sized. An InvalidateLayout
  // made meanwhile sets the flag again and is not lost.
  s->layoutDirty = false;
  const int n = s->Count();
  // Every cell starts empty, and stays so for items of no group and for those of a collapsed
  // group.
  s->cells.assign(static_cast<size_t>(n), RECT{0, 0, 0, 0});
  BuildOrder(s);
  const int clientW = ClientWidth(s), clientH = std::max(0, ClientHeight(s) - HeaderHeight(s));
  const bool alignLeft = (s->style & LVS_ALIGNMASK) == LVS_ALIGNLEFT;
  s->content = SIZE{0, 0};
  switch (s->View()) {
    case TView::Report: {
      const int rowH = RowHeight(s), width = TotalColumnsWidth(s);
      int y = 0;
      auto rows = [&](const std::vector<int>& items) {
        for (int item : items) {
          s->cells[static_cast<size_t>(item)] = RECT{0, y, width, y + rowH};
          y += rowH;
        }
      };
      if (s->GroupsShown()) {
        for (size_t g = 0; g < s->groups.size(); ++g) {
          std::vector<int> members;
          for (int i : s->order)
            if (s->items[static_cast<size_t>(i)].groupId == s->groups[g].id) members.push_back(i);
          if (members.empty()) continue;
          // The band reaches across the client even when the columns are narrower. Groups without
          // members were skipped above and take no space.
          s->bands.push_back({static_cast<int>(g), RECT{0, y, std::max(width, clientW), y + GroupBandHeight(s)}});
          y += GroupBandHeight(s);
          // A collapsed group keeps its band, but its members get no rows and y does not advance
          // for them.
          if (!(s->groups[g].state & LVGS_COLLAPSED)) rows(members);
        }
      } else {
        rows(s->order);
      }
      s->content = SIZE{width, y};
      break;
    }
    case TView::List: {
      const SIZE cell = ItemSpacing(s, true);
      // Items run down the client and then into the next column, so the view grows to the right.
      // The extent is at least one cell high, even in a very low window.
      s->content.cx = PlaceGrid(s, s->order, cell, 0, 0, true, std::max<int>(clientH, cell.cy));
      // Capped at the client height, so a list view does not ask for a vertical scroll bar.
      s->content.cy = std::min<int>(clientH, static_cast<int>(s->order.size()) * cell.cy);
      break;
    }
    case TView::Icon:
    case TView::SmallIcon: {
      const SIZE cell = ItemSpacing(s, s->View() == TView::SmallIcon);
      // The direction in which a line of cells fills up: down the height with left alignment, else
      // across the width.
      const int extent = alignLeft ? std::max<int>(clientH, cell.cy) : std::max<int>(clientW, cell.cx);
      if (s->GroupsShown()) {
        int y = 0;
        for (size_t g = 0; g < s->groups.size(); ++g) {
          std::vector<int> members;
          for (int i : s->order)
            if (s->items[static_cast<size_t>(i)].groupId == s->groups[g].id) members.push_back(i);
          if (members.empty()) continue;
          s->bands.push_back({static_cast<int>(g), RECT{0, y, std::max<int>(clientW, cell.cx), y + GroupBandHeight(s)}});
          y += GroupBandHeight(s);
          // Within groups the cells go row by row whatever the alignment. The grid's bottom
          // becomes the top of the next band.
          if (!(s->groups[g].state & LVGS_COLLAPSED)) y = PlaceGrid(s, members, cell, 0, y, false, std::max<int>(clientW, cell.cx));
        }
        s->content.cy = y;
      } else {
        PlaceGrid(s, s->order, cell, 0, 0, alignLeft, extent);
      }
      // The size comes from the cells rather than from the grid's edge, so items with their own
      // place widen the scroll range on both axes.
      for (int i : s->order) {
        const RECT& r = s->cells[static_cast<size_t>(i)];
        s->content.cx = std::max<int>(s->content.cx, r.right);
        s->content.cy = std::max<int>(s->content.cy, r.bottom);
      }
      break;
    }
  }
}

// A cheap test that measures no text, fit to run before ItemRect. An item with an empty cell gives
// false, as IntersectRect finds no area in it.
bool CellMeets(TState* s, int item, const RECT& area) {
  EnsureLayout(s);
  if (!s->Valid(item)) return false;
  RECT cell = ContentToClient(s, s->cells[static_cast<size_t>(item)]);
  // An icon's label may wrap below its cell.
  if (s->View() == TView::Icon) cell.bottom += kIconLabelLines * FontHeight(s);
  RECT inter{};
  return IntersectRect(&inter, &cell, &area);
}

POINT ContentToClient(TState* s, POINT p) {
  // With the origin at y 40 and a header of 20, content y 100 shows at client y 80.
  return POINT{p.x - s->origin.x, p.y - s->origin.y + HeaderHeight(s)};
}

RECT ContentToClient(TState* s, RECT r) {
  const POINT d = ContentToClient(s, POINT{0, 0});
  return RECT{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
}

// ---- Columns ------------------------------------------------------------------------------------------
std::vector<int> ColumnOrder(TState* s) {
  std::vector<int> order;
  const int n = static_cast<int>(s->columns.size());
  if (s->header && n > 0) {
    order.resize(static_cast<size_t>(n));
    // The header holds the order the user may have dragged the columns into. Without a header, or
    // when it answers 0, the columns count in index order.
    if (SendMessage(s->header, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data())))
      return order;
  }
  order.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  return order;
}

int ColumnWidth(TState* s, int column) {
  // A column that does not exist has width 0, which lets the rectangle code ask for column 0 of a
  // report without columns.
  if (column < 0 || column >= static_cast<int>(s->columns.size())) return 0;
  return s->columns[static_cast<size_t>(column)].cx;
}

int ColumnLeft(TState* s, int column) {
  int x = 0;
  // Widths add up in display order: columns 0, 1, 2 of 100, 50 and 80 shown as 2, 0, 1 put column
  // 1 at 180. An unknown column gives the total width. Each call asks the header again.
  for (int c : ColumnOrder(s)) {
    if (c == column) return x;
    x += ColumnWidth(s, c);
  }
  return x;
}

int TotalColumnsWidth(TState* s) {
  int w = 0;
  for (const TColumn& c : s->columns) w += c.cx;
  return w;
}

// ---- Rectangles ---------------------------------------------------------------------------------------
RECT CheckBoxRect(TState* s, int item) {
  RECT r{};
  // Empty when the list has neither state images nor check boxes, or when the item has no
  // rectangle. Callers test right > left before using it.
  if (!StateWidth(s) || !ItemRect(s, item, LVIR_BOUNDS, r)) return RECT{0, 0, 0, 0};
  const int w = StateWidth(s), h = s->stateImages ? s->stateImages->Height() : 16;
  if (s->View() == TView::Icon) {
    RECT icon{};
    ItemRect(s, item, LVIR_ICON, icon);
    // The box stands just left of the centred image, level with its foot. In a cell 75 wide an
    // image of 32 starts at 21, so a box of 16 takes 5 to 21.
    const int x = icon.left + (icon.right - icon.left - ImageSize(s->normal, 32).cx) / 2 - w;
    return RECT{x, icon.bottom - h - kIconPad, x + w, icon.bottom - kIconPad};
  }
  int x = r.left + kLabelPad;
  if (s->View() == TView::Report) x = ContentToClient(s, POINT{ColumnLeft(s, 0), 0}).x + kLabelPad;
  // These steps must match those in ItemRect. At indent 1 with 16-pixel images the box runs from
  // 18 to 34 past the cell or column edge, and ItemRect starts the icon at 34.
  x += ItemIndent(s, item) * ImageSize(s->small, 16).cx;
  const int y = r.top + (r.bottom - r.top - h) / 2;
  return RECT{x, y, x + w, y + h};
}

bool ItemRect(TState* s, int item, int code, RECT& out) {
  // The parts are worked out anew from the cell on each call, and the text is measured again. When
  // the result is false, out is left as it was.
  EnsureLayout(s);
  if (!s->Valid(item)) return false;
  const RECT cell = s->cells[static_cast<size_t>(item)];
  if (cell.right <= cell.left && cell.bottom <= cell.top && s->View() != TView::Report) return false;
  // Items of no group are missing from order and so have no rectangle. The search makes each call
  // linear in the item count while groups show.
  if (s->GroupsShown() && std::find(s->order.begin(), s->order.end(), item) == s->order.end()) return false;
  const RECT c = ContentToClient(s, cell);
  const int textW = LabelsHidden(s) ? 0 : TextWidth(s, ItemText(s, item, 0));
  RECT icon{}, label{};
  if (s->View() == TView::Icon) {
    const SIZE img = ImageSize(s->normal, 32);
    icon = RECT{c.left, c.top, c.right, c.top + img.cy + 2 * kIconPad};
    if (LabelsHidden(s)) {
      // A label of no height under the icon, so that the joined rectangles below come out as the
      // icon's alone.
      label = RECT{icon.left, icon.bottom, icon.right, icon.bottom};
    } else {
      const int maxW = c.right - c.left - 2;
      // In a cell 75 wide the label may take 73. A text of 60 gives one line of 64 starting at 5;
      // a text of 100 is cut to 73 and gets two lines.
      const int lw = std::min(textW + 2 * kLabelPad, maxW);
      const int lines = textW + 2 * kLabelPad > maxW ? kIconLabelLines : 1;
      const int left = c.left + (c.right - c.left - lw) / 2;
      label = RECT{left, icon.bottom, left + lw, icon.bottom + lines * FontHeight(s) + 2};
    }
  } else {
    int x = c.left;
    int right = c.right;
    if (s->View() == TView::Report) {
      // Column 0 may have been dragged away from the left edge, so a report's icon and label
      // follow that column and not the row.
      x = ContentToClient(s, POINT{ColumnLeft(s, 0), 0}).x;
      right = x + ColumnWidth(s, 0);
    }
    x += ItemIndent(s, item) * ImageSize(s->small, 16).cx;
    x += StateWidth(s) ? StateWidth(s) + kLabelPad : 0;
    const int iconW = s->small ? s->small->Width() : 0;
    icon = RECT{x, c.top, x + iconW, c.bottom};
    const int labelLeft = icon.right + (iconW ? kLabelPad : 0);
    // In a report the label fills the column to its edge, however short the text. Elsewhere it
    // ends just after the text, but not past the cell.
    int labelRight = s->View() == TView::Report ? right : std::min<int>(right, labelLeft + textW + 2 * kLabelPad + 2);
    // The right edge is held at labelLeft or beyond, since a narrow column can end before the
    // indent and images do.
    label = RECT{labelLeft, c.top, std::max(labelLeft, labelRight), c.bottom};
  }
  switch (code) {
    case LVIR_ICON: out = icon; return true;
    case LVIR_LABEL: out = label; return true;
    case LVIR_SELECTBOUNDS:
      if (s->View() == TView::Report && (s->exStyle & LVS_EX_FULLROWSELECT)) {
        out = RECT{c.left, c.top, c.left + TotalColumnsWidth(s), c.bottom};
        return true;
      }
      out = RECT{std::min(icon.left, label.left), std::min(icon.top, label.top), std::max(icon.right, label.right),
                 std::max(icon.bottom, label.bottom)};
      return true;
    case LVIR_BOUNDS:
      if (s->View() == TView::Report) {
        out = RECT{c.left, c.top, c.left + TotalColumnsWidth(s), c.bottom};
      } else if (s->View() == TView::Icon) {
        // Bounds may reach below the cell when a label wraps, which is why CellMeets adds the
        // label lines to the cell.
        out = RECT{c.left, c.top, c.right, std::max(icon.bottom, label.bottom)};
      } else {
        // Bounds stop at the end of the label, so the blank rest of a list column does not belong
        // to the item.
        out = RECT{c.left, c.top, std::max(label.right, icon.right), c.bottom};
      }
      return true;
    default: return false;
  }
}

bool SubItemRect(TState* s, int item, int sub, int code, RECT& out) {
  if (s->View() != TView::Report) return sub == 0 && ItemRect(s, item, code, out);
  // Sub-item 0 is accepted even when there are no columns.
  if (sub < 0 || sub >= std::max<int>(1, static_cast<int>(s->columns.size()))) return false;
  RECT row{};
  if (!ItemRect(s, item, LVIR_BOUNDS, row)) return false;
  // For sub-item 0 the bounds are those of the whole row, not just of the first column; only the
  // label and icon codes narrow it.
  if (sub == 0 && code != LVIR_LABEL && code != LVIR_ICON) {
    out = row;
    return true;
  }
  if (sub == 0) return ItemRect(s, item, code, out);
  const int left = ContentToClient(s, POINT{ColumnLeft(s, sub), 0}).x;
  out = RECT{left, row.top, left + ColumnWidth(s, sub), row.bottom};
  if (code == LVIR_ICON) {
    // Without sub-item images the icon rectangle has no width and sits at the column's left edge.
    const int w = (s->exStyle & LVS_EX_SUBITEMIMAGES) && s->small ? s->small->Width() : 0;
    out.right = out.left + w;
  }
  return true;
}

// ---- Hit tests ----------------------------------------------------------------------------------------
int HitTest(TState* s, POINT pt, UINT& flags, int* subItem) {
  EnsureLayout(s);
  flags = 0;
  if (subItem) *subItem = 0;
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // Outside the client the flags add up, so a point off the top left corner gives both LVHT_ABOVE
  // and LVHT_TOLEFT.
  if (pt.y < 0) flags |= LVHT_ABOVE;
  if (pt.y >= client.bottom) flags |= LVHT_BELOW;
  if (pt.x < 0) flags |= LVHT_TOLEFT;
  if (pt.x >= client.right) flags |= LVHT_TORIGHT;
  if (flags) return -1;
  if (pt.y < HeaderHeight(s)) {
    flags = LVHT_NOWHERE;
    return -1;
  }
  const RECT spot{pt.x, pt.y, pt.x + 1, pt.y + 1};
  for (int item : s->order) {
    RECT bounds{};
    // CellMeets goes first because ItemRect fetches and measures text; this way only items near
    // the point pay for that. Where items overlap, the first in display order is tried first.
    if (!CellMeets(s, item, spot) || !ItemRect(s, item, LVIR_BOUNDS, bounds) || !PtInRect(&bounds, pt)) continue;
    RECT icon{}, label{};
    ItemRect(s, item, LVIR_ICON, icon);
    ItemRect(s, item, LVIR_LABEL, label);
    const RECT check = CheckBoxRect(s, item);
    // The box is tested before the icon because in icon view the icon rectangle spans the whole
    // cell and contains the box.
    if (check.right > check.left && PtInRect(&check, pt)) flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&icon, pt)) flags = LVHT_ONITEMICON;
    else if (PtInRect(&label, pt)) flags = LVHT_ONITEMLABEL;
    if (s->View() == TView::Report) {
      int sub = 0;
      for (int c : ColumnOrder(s)) {
        RECT r{};
        // Column 0 is left out, so sub stays 0 there and also where the row has no column under
        // the point.
        if (SubItemRect(s, item, c, LVIR_LABEL, r) && pt.x >= r.left && pt.x < r.right && c != 0) sub = c;
      }
      if (subItem) *subItem = sub;
      if (!flags && (s->exStyle & LVS_EX_FULLROWSELECT)) flags = LVHT_ONITEMLABEL;
      // Only a caller that asked for the sub-item gets a hit here; for the others the point is
      // empty space unless full-row select is on.
      if (!flags && subItem && sub > 0) flags = LVHT_ONITEMLABEL;  // a sub-item hit
    } else if (!flags) {
      // The point is inside the bounds but on no part of this item. Another item placed over it
      // may still be hit, so the search goes on.
      continue;
    }
    if (!flags) {
      flags = LVHT_NOWHERE;
      return -1;
    }
    return item;
  }
  flags = LVHT_NOWHERE;
  return -1;
}

int InsertMarkHitTest(TState* s, POINT pt, DWORD& markFlags) {
  EnsureLayout(s);
  markFlags = 0;
  int best = -1;
  long bestDistance = LONG_MAX;
  for (int item : s->order) {
    const RECT r = ContentToClient(s, s->cells[static_cast<size_t>(item)]);
    // The distance is 0 inside the cell and counts from 1 outside: for a cell from 0 to 75, x 75
    // is already 1 away, as the right edge is exclusive. Squares are compared, so no root is
    // needed, and a tie keeps the earlier item.
    const long dx = pt.x < r.left ? r.left - pt.x : pt.x >= r.right ? pt.x - r.right + 1 : 0;
    const long dy = pt.y < r.top ? r.top - pt.y : pt.y >= r.bottom ? pt.y - r.bottom + 1 : 0;
    const long d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = item;
    }
  }
  if (best < 0) return -1;
  const RECT r = ContentToClient(s, s->cells[static_cast<size_t>(best)]);
  const bool vertical = s->View() == TView::Report || s->View() == TView::List ||
                        (s->style & LVS_ALIGNMASK) == LVS_ALIGNLEFT;
  // The half of the cell decides. A row from 34 to 51 has its middle at 42, so y 42 and below it
  // counts as after.
  const bool after = vertical ? pt.y >= (r.top + r.bottom) / 2 : pt.x >= (r.left + r.right) / 2;
  if (after) markFlags = LVIM_AFTER;
  return best;
}

bool InsertMarkRect(TState* s, RECT& out) {
  const int item = s->insertMark.iItem;
  RECT r{};
  // An insert mark whose item is out of range fails here, so there is then no bar to draw.
  if (!ItemRect(s, item, LVIR_BOUNDS, r)) return false;
  const bool after = (s->insertMark.dwFlags & LVIM_AFTER) != 0;
  const bool horizontalBar = s->View() == TView::Report || s->View() == TView::List;
  if (horizontalBar) {
    const int y = after ? r.bottom : r.top;
    // The bar is two pixels thick and straddles the edge: a bottom of 51 gives 50 to 52.
    out = RECT{r.left, y - 1, r.right, y + 1};
  } else {
    const int x = after ? r.right : r.left;
    out = RECT{x - 1, r.top, x + 1, r.bottom};
  }
  return true;
}

// ---- Pages and views -----------------------------------------------------------------------------------
int CountPerPage(TState* s) {
  const int clientH = std::max(0, ClientHeight(s) - HeaderHeight(s));
  switch (s->View()) {
    // Only whole rows count: 100 pixels with rows of 17 hold 5.
    case TView::Report: return std::max(0, clientH / RowHeight(s));
    case TView::List: {
      const SIZE cell = ItemSpacing(s, true);
      // Rows per column times whole columns, each at least 1: 5 rows and 3 columns make a page of
      // 15.
      return std::max(1, clientH / std::max<int>(1, cell.cy)) * std::max(1, ClientWidth(s) / std::max<int>(1, cell.cx));
    }
    default: return s->Count();
  }
}

int TopIndex(TState* s) {
  EnsureLayout(s);
  if (s->View() == TView::Icon || s->View() == TView::SmallIcon) return 0;
  for (int item : s->order) {
    const RECT& r = s->cells[static_cast<size_t>(item)];
    // An item cut off by the edge still counts as the top one. At origin 34 with rows of 17, the
    // row ending at 34 is passed over and the one ending at 51 is returned.
    if (s->View() == TView::Report ? r.bottom > s->origin.y : r.right > s->origin.x) return item;
  }
  return 0;
}

RECT ViewRect(TState* s) {
  EnsureLayout(s);
  return RECT{-s->origin.x, -s->origin.y, s->content.cx - s->origin.x, s->content.cy - s->origin.y};
}

int DisplayIndex(TState* s, int item) {
  EnsureLayout(s);
  auto it = std::find(s->order.begin(), s->order.end(), item);
  // Gives -1 for an item that is not in the display order, such as one of no group.
  return it == s->order.end() ? -1 : static_cast<int>(it - s->order.begin());
}

int Neighbour(TState* s, int item, UINT direction) {
  EnsureLayout(s);
  if (s->order.empty()) return -1;
  const int at = DisplayIndex(s, item);
  // Starting from an item that is not shown, or from -1, the first shown item is the answer
  // whatever the direction.
  if (at < 0) return s->order.front();
  if (s->View() == TView::Report) {
    // Rows follow display order, so groups are crossed in the order they appear. Left and right
    // have no neighbour in a report.
    if (direction == LVNI_ABOVE) return at > 0 ? s->order[static_cast<size_t>(at - 1)] : -1;
    if (direction == LVNI_BELOW) return at + 1 < static_cast<int>(s->order.size()) ? s->order[static_cast<size_t>(at + 1)] : -1;
    return -1;
  }
  // The nearest cell whose centre lies in the direction, preferring the same row or column.
  const RECT& from = s->cells[static_cast<size_t>(item)];
  const int fx = (from.left + from.right) / 2, fy = (from.top + from.bottom) / 2;
  int best = -1;
  long bestScore = LONG_MAX;
  for (int other : s->order) {
    if (other == item) continue;
    const RECT& r = s->cells[static_cast<size_t>(other)];
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    long along = 0, across = 0;
    switch (direction) {
      case LVNI_ABOVE: along = fy - cy; across = std::labs(cx - fx); break;
      case LVNI_BELOW: along = cy - fy; across = std::labs(cx - fx); break;
      case LVNI_TOLEFT: along = fx - cx; across = std::labs(cy - fy); break;
      case LVNI_TORIGHT: along = cx - fx; across = std::labs(cy - fy); break;
      // The direction must be exactly one flag; a combination gives no neighbour.
      default: return -1;
    }
    if (along <= 0) continue;
    // One pixel sideways outweighs 4095 pixels ahead. A cell 300 straight below scores 300 and
    // beats one 60 below but 10 aside, which scores 41020.
    const long score = across * 4096 + along;
    if (score < bestScore) {
      bestScore = score;
      best = other;
    }
  }
  return best;
}

// ---- Scrolling ----------------------------------------------------------------------------------------
namespace {
// Pixels per scroll-bar unit on each axis: rows of a report, columns of a list.
int UnitX(TState* s) { return s->View() == TView::List ? std::max<int>(1, ItemSpacing(s, true).cx) : 1; }
// With groups shown a report scrolls by pixels, because the bands are not one row high and would
// break a count in rows.
int UnitY(TState* s) { return s->View() == TView::Report && !s->GroupsShown() ? RowHeight(s) : 1; }

int MaxOrigin(int content, int client, int unit) {
  if (unit > 1) {
    // Part units round up in the content and down in the page, so the last row can be shown whole.
    // Twelve rows of 17 in a client of 100 give (12 - 5) * 17 = 119, where plain pixels would give
    // 104.
    const int units = (content + unit - 1) / unit, page = std::max(1, client / unit);
    return std::max(0, units - page) * unit;
  }
  return std::max(0, content - client);
}
}  // namespace

void UpdateScrollBars(TState* s) {
  // Setting the bars can resize the client and send WM_SIZE before the call returns; the flag
  // makes a nested call from there return at once.
  if (s->inScrollUpdate || !s->redraw) return;
  s->inScrollUpdate = true;
  // The header must be shown and sized first, since the trial layouts below subtract its height.
  LayoutHeader(s);
  // Which bars the content needs: laid out in the client without bars, then
  // narrowed by each bar it needs (one bar may bring the other).
  const DWORD shown = static_cast<DWORD>(GetWindowLong(s->hwnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
  RECT client{};
  GetClientRect(s->hwnd, &client);
  const int barW = GetSystemMetrics(SM_CXVSCROLL), barH = GetSystemMetrics(SM_CYHSCROLL);
  // The bars now on screen are added back, so each run starts from the client without bars and can
  // also drop one no longer needed.
  const int fullW = client.right + ((shown & WS_VSCROLL) ? barW : 0);
  const int fullH = client.bottom + ((shown & WS_HSCROLL) ? barH : 0);
  const bool noScroll = (s->style & LVS_NOSCROLL) != 0;
  bool needH = false, needV = false;
  for (int round = 0; round < 3; ++round) {
    // Content of 290 by 500 in 300 by 200 with bars of 17: the first round asks for the vertical
    // bar, the second finds 290 over 283 and adds the horizontal one, the third confirms both. A
    // need once found is kept, so the rounds cannot swing back and forth.
    s->layoutClient = SIZE{fullW - (needV ? barW : 0), fullH - (needH ? barH : 0)};
    s->layoutDirty = true;
    EnsureLayout(s);
    if (noScroll) break;
    const bool v = s->content.cy > std::max(0, static_cast<int>(s->layoutClient.cy) - HeaderHeight(s));
    const bool h = s->content.cx > s->layoutClient.cx;
    if (v == needV && h == needH) break;
    needV = needV || v;
    needH = needH || h;
  }
  const int clientW = std::max(0, static_cast<int>(s->layoutClient.cx));
  const int clientH = std::max(0, static_cast<int>(s->layoutClient.cy) - HeaderHeight(s));
  const int ux = UnitX(s), uy = UnitY(s);
  // From here ClientWidth and ClientHeight read the real window again; the trial size had to be
  // copied before this.
  s->layoutClient = SIZE{-1, -1};
  // Content that shrank or a client that grew may leave the origin past the end, so it is pulled
  // back here.
  s->origin.x = std::clamp<int>(s->origin.x, 0, MaxOrigin(s->content.cx, clientW, ux));
  s->origin.y = std::clamp<int>(s->origin.y, 0, MaxOrigin(s->content.cy, clientH, uy));
  // A bar shows when its range is larger than its page: the page covers a range not needed.
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The bar counts units, not pixels. Twelve rows of 17 give a maximum of 11; with a page of 5 the
  // last position is 7, which matches the origin limit of 119.
  si.nMax = noScroll ? 0 : std::max(0, (s->content.cx + ux - 1) / ux - 1);
  si.nPage = static_cast<UINT>(std::max(1, clientW / ux));
  si.nPos = s->origin.x / ux;
  // A page as long as the range makes Windows hide the bar.
  if (noScroll || !needH) si.nPage = static_cast<UINT>(si.nMax + 1);
  SetScrollInfo(s->hwnd, SB_HORZ, &si, true);
  si.nMax = noScroll ? 0 : std::max(0, (s->content.cy + uy - 1) / uy - 1);
  si.nPage = static_cast<UINT>(std::max(1, clientH / uy));
  si.nPos = s->origin.y / uy;
  if (noScroll || !needV) si.nPage = static_cast<UINT>(si.nMax + 1);
  SetScrollInfo(s->hwnd, SB_VERT, &si, true);
  // The window's client now is the one laid out for.
  s->layoutDirty = true;
  LayoutHeader(s);
  EnsureLayout(s);
  s->inScrollUpdate = false;
}

bool ScrollBy(TState* s, int dx, int dy) {
  EnsureLayout(s);
  const int ux = UnitX(s), uy = UnitY(s);
  // A report scrolls whole rows, a list whole columns: partial steps round away from zero.
  auto snap = [](int d, int unit) { return unit > 1 ? (d > 0 ? (d + unit - 1) / unit : -((-d + unit - 1) / unit)) * unit : d; };
  const int clientW = ClientWidth(s), clientH = std::max(0, ClientHeight(s) - HeaderHeight(s));
  const POINT old = s->origin;
  // The step is rounded to whole units before the clamp: with rows of 17, a dy of 5 becomes 17 and
  // -5 becomes -17, so a small step still moves and rows stay aligned.
  s->origin.x = std::clamp<int>(s->origin.x + snap(dx, ux), 0, MaxOrigin(s->content.cx, clientW, ux));
  s->origin.y = std::clamp<int>(s->origin.y + snap(dy, uy), 0, MaxOrigin(s->content.cy, clientH, uy));
  if (old.x == s->origin.x && old.y == s->origin.y) return false;
  // The edit window is not moved along with the content, so an open label edit is ended without a
  // commit.
  if (s->edit) EndEdit(s, false);
  UpdateScrollBars(s);
  // UpdateScrollBars does nothing while redraw is off, so the header is moved here to keep it in
  // line with the origin.
  LayoutHeader(s);
  Invalidate(s);
  return true;
}

void ScrollMessage(TState* s, bool horz, WORD code, int thumb) {
  EnsureLayout(s);
  const int unit = horz ? UnitX(s) : UnitY(s);
  const int client = horz ? ClientWidth(s) : std::max(0, ClientHeight(s) - HeaderHeight(s));
  const int line = unit > 1 ? unit : (s->View() == TView::Icon ? std::max(1, ItemSpacing(s, false).cy / 4) : RowHeight(s));
  // A page is the whole units that fit, at least one: a client of 100 with rows of 17 moves by 85.
  const int page = std::max(unit, client / unit * unit);
  const int pos = horz ? s->origin.x : s->origin.y;
  int target = pos;
  switch (code) {
    case SB_LINEUP: target = pos - line; break;
    case SB_LINEDOWN: target = pos + line; break;
    case SB_PAGEUP: target = pos - page; break;
    case SB_PAGEDOWN: target = pos + page; break;
    case SB_THUMBTRACK:
    // The thumb position is in the bar's units, as UpdateScrollBars set them, and becomes pixels
    // here.
    case SB_THUMBPOSITION: target = thumb * unit; break;
    case SB_TOP: target = 0; break;
    // Any value past the end will do, as ScrollBy clamps it. Half of INT_MAX leaves room for the
    // rounding and adding done there.
    case SB_BOTTOM: target = INT_MAX / 2; break;
    default: return;
  }
  if (horz) ScrollBy(s, target - pos, 0);
  else ScrollBy(s, 0, target - pos);
}

void EnsureVisible(TState* s, int item, bool partialOk) {
  RECT r{};
  if (!ItemRect(s, item, LVIR_BOUNDS, r)) return;
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // Rows under the header count as out of view.
  client.top += HeaderHeight(s);
  if (s->View() == TView::Report) r.right = r.left + 1;  // only the rows count in a report
  int dx = 0, dy = 0;
  if (partialOk) {
    RECT inter{};
    if (IntersectRect(&inter, &r, &client)) return;
  }
  if (r.bottom > client.bottom) dy = r.bottom - client.bottom;
  // Checked second so that the top edge wins for an item taller than the client. For a view from
  // 20 to 120, an item from 130 to 147 gives dy 27, which ScrollBy rounds up to 34 with rows of
  // 17.
  if (r.top - dy < client.top) dy = r.top - client.top;
  if (s->View() != TView::Report) {
    if (r.right > client.right) dx = r.right - client.right;
    if (r.left - dx < client.left) dx = r.left - client.left;
  }
  if (dx || dy) ScrollBy(s, dx, dy);
}

void LayoutHeader(TState* s) {
  if (!s->header) return;
  const bool show = s->View() == TView::Report && !(s->style & LVS_NOCOLUMNHEADER);
  RECT client{};
  GetClientRect(s->hwnd, &client);
  if (!show) {
    if (GetWindowLong(s->header, GWL_STYLE) & WS_VISIBLE) ShowWindow(s->header, SW_HIDE);
    return;
  }
  RECT area = client;
  WINDOWPOS wp{};
  HDLAYOUT layout{&area, &wp};
  // The header fills wp with the place it wants in area; only the height is used below.
  SendMessage(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  // The header is shifted left by the origin, so it is made wider than the client to still reach
  // the right edge. A client of 300, columns of 400 and an origin of 100 give 700, from -100 to
  // 600.
  const int width = std::max<int>(client.right + s->origin.x, TotalColumnsWidth(s) + client.right);
  SetWindowPos(s->header, nullptr, -s->origin.x, 0, width, wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

}  // namespace lvwnd
