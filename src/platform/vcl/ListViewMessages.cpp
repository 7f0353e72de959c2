// The list view window's messages (LVM_*): items and sub-items, states and
// searches, columns (kept in step with the header child), groups, sorting,
// rectangles, hit tests and the insert mark, and the header's notifications.
#include <algorithm>
#include <numeric>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListViewInternal.h"

namespace lvwnd {

namespace {

// Adjusts one stored row index after rows change at position at. With at = 3, an insert turns 3
// into 4 and 5 into 6; a delete turns 3 into -1 and 5 into 4. An index of -1 passes through
// unchanged both ways, because it lies below every valid at. The delete branch clears just the row
// at itself, so it fits the removal of one row per call, not of a range.
void ShiftIndex(int& index, int at, int delta) {
  if (delta > 0 && index >= at) index += delta;
  if (delta < 0) {
    if (index == at) index = -1;
    else if (index > at) index += delta;
  }
}

// InsertItem and DeleteItem call this after they have changed the storage, so that focus,
// selection mark, hot item, insert mark and edited row keep pointing at the same items. A row
// index added to the state that must survive inserts and deletes belongs here too. Deleting the
// focused row leaves the focus at -1 and does not hand it to a neighbour.
void ItemsMoved(TState* s, int at, int delta) {
  ShiftIndex(s->focus, at, delta);
  ShiftIndex(s->mark, at, delta);
  ShiftIndex(s->hot, at, delta);
  ShiftIndex(s->insertMark.iItem, at, delta);
  if (s->editItem >= 0) {
    // An edit on the row that just went away is ended without saving, since there is no item left
    // to take the text. An edit on another row goes on, with its index shifted.
    if (delta < 0 && s->editItem == at) EndEdit(s, false);
    else ShiftIndex(s->editItem, at, delta);
  }
  InvalidateLayout(s);
}

// Returns the row the item really got, which can differ from lv.iItem, or -1 for an owner-data
// list or a sub-item index. The order matters: the item is built and placed, the stored indices
// are shifted, and the parent is told last, when the new row can already be queried.
int InsertItem(TState* s, const LVITEMW& lv) {
  if (s->OwnerData() || lv.iSubItem != 0) return -1;
  TItem item;
  if (lv.mask & LVIF_TEXT) {
    item.textCallback = lv.pszText == LPSTR_TEXTCALLBACK;
    item.text = TextFrom(lv.pszText);
  }
  if (lv.mask & LVIF_IMAGE) item.image = lv.iImage;
  if (lv.mask & LVIF_PARAM) item.param = lv.lParam;
  if (lv.mask & LVIF_INDENT) item.indent = lv.iIndent;
  if (lv.mask & LVIF_GROUPID) item.groupId = lv.iGroupId;
  // The focus bit is held back here because one item at most may own it, and s->focus has to
  // agree. SetFocusItem grants it further down, once the row number is final.
  if (lv.mask & LVIF_STATE) item.state = lv.state & lv.stateMask & ~LVIS_FOCUSED;
  // State image 1 is the unchecked box. An item inserted with a state image of its own keeps it.
  if (s->Checkboxes() && !(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
  int at = std::clamp(lv.iItem, 0, s->Count());
  // In a sorted list the requested index is ignored and a linear scan finds the place. The scan
  // stops at the first strictly greater text (strictly smaller when descending), so equal texts
  // keep their order of insertion: "c" put into "b", "c", "d" lands at row 2.
  if (s->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    const bool descending = (s->style & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < s->Count()) {
      const int c = CompareText(item.text, s->items[static_cast<size_t>(at)].text);
      if (descending ? c > 0 : c < 0) break;
      ++at;
    }
  }
  // A single-selection list has to drop its old selection before a selected item comes in, or two
  // rows would be selected at once.
  if (s->SingleSel() && (item.state & LVIS_SELECTED)) ClearSelection(s, -1);
  s->items.insert(s->items.begin() + at, std::move(item));
  ItemsMoved(s, at, 1);
  if ((lv.mask & LVIF_STATE) && (lv.stateMask & lv.state & LVIS_FOCUSED)) SetFocusItem(s, at);
  NMLISTVIEW nm;
  nm.iItem = at;
  nm.lParam = s->items[static_cast<size_t>(at)].param;
  Notify(s, nm.hdr, LVN_INSERTITEM);
  return at;
}

// Normal lists tell the parent before the erase, so it can still read the item and free what param
// refers to. Owner-data lists have no stored items; there the count and the state array shrink
// together and no notification is sent.
bool DeleteItem(TState* s, int item) {
  if (!s->Valid(item)) return false;
  if (!s->OwnerData()) {
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.lParam = s->items[static_cast<size_t>(item)].param;
    Notify(s, nm.hdr, LVN_DELETEITEM);
    // The handler may have deleted rows itself, so the index is checked again before it is used
    // for the erase.
    if (!s->Valid(item)) return false;  // the parent changed the list meanwhile
    s->items.erase(s->items.begin() + item);
  } else {
    --s->ownerCount;
    s->ownerStates.erase(s->ownerStates.begin() + item);
  }
  ItemsMoved(s, item, -1);
  return true;
}

// Empties the list and resets whatever refers to a row, including the scroll origin. An open edit
// is ended first, while its item still exists.
void DeleteAll(TState* s) {
  if (s->edit) EndEdit(s, false);
  NMLISTVIEW nm;
  nm.iItem = -1;
  // A nonzero answer to LVN_DELETEALLITEMS means the parent does not want a notification per item.
  // An owner-data list has no items to report, so it skips the loop too.
  const bool quiet = Notify(s, nm.hdr, LVN_DELETEALLITEMS) != 0 || s->OwnerData();
  if (!quiet) {
    // Last to first: each item leaves from the end, so emptying a list of
    // n items moves no other item (front first would move them n times).
    while (!s->items.empty()) {
      const size_t before = s->items.size();
      NMLISTVIEW one;
      one.iItem = static_cast<int>(before - 1);
      one.lParam = s->items.back().param;
      Notify(s, one.hdr, LVN_DELETEITEM);
      // If the handler changed the number of items during the notification, nothing is popped and
      // the loop starts again from the new last item. Popping regardless would drop an item that
      // was not announced.
      if (s->items.size() == before) s->items.pop_back();
    }
  }
  s->items.clear();
  s->ownerCount = 0;
  s->ownerStates.clear();
  s->focus = s->mark = s->hot = -1;
  s->insertMark.iItem = -1;
  s->origin = POINT{0, 0};
  InvalidateLayout(s);
}

// Updates the fields named in the mask. Sub-items take text and image and return early; the item
// itself also takes param, indent, group and state. State goes through SetItemState last, so its
// result becomes the return value.
bool SetItem(TState* s, const LVITEMW& lv) {
  if (!s->Valid(lv.iItem)) return false;
  // For an owner-data list the parent holds the content, so the state is the one thing stored
  // here. Other fields are accepted and ignored.
  if (s->OwnerData()) {
    if (lv.mask & LVIF_STATE) return SetItemState(s, lv.iItem, lv.state, lv.stateMask);
    return true;
  }
  const int i = lv.iItem;
  if (lv.iSubItem > 0) {
    // With columns present, the sub-item must belong to one of them: with 3 columns, 1 and 2 pass
    // and 3 is refused. With no columns yet, a positive index is accepted, so texts can be set
    // before the columns are inserted.
    if (lv.iSubItem >= std::max<int>(1, static_cast<int>(s->columns.size())) && !s->columns.empty()) return false;
    TSub* sub = SubOf(s, i, lv.iSubItem, true);
    if (lv.mask & LVIF_TEXT) {
      sub->callback = lv.pszText == LPSTR_TEXTCALLBACK;
      sub->text = TextFrom(lv.pszText);
    }
    if (lv.mask & LVIF_IMAGE) sub->image = lv.iImage;
    Invalidate(s);
    return true;
  }
  TItem& it = s->items[static_cast<size_t>(i)];
  UINT changed = 0;
  if (lv.mask & LVIF_TEXT) {
    it.textCallback = lv.pszText == LPSTR_TEXTCALLBACK;
    it.text = TextFrom(lv.pszText);
    changed |= LVIF_TEXT;
  }
  if (lv.mask & LVIF_IMAGE) {
    it.image = lv.iImage;
    changed |= LVIF_IMAGE;
  }
  if (lv.mask & LVIF_PARAM) {
    it.param = lv.lParam;
    changed |= LVIF_PARAM;
  }
  if (lv.mask & LVIF_INDENT) it.indent = lv.iIndent;
  if (lv.mask & LVIF_GROUPID) {
    it.groupId = lv.iGroupId;
    InvalidateLayout(s);
  }
  // One LVN_ITEMCHANGED covers text, image and param together; indent and group changes send none
  // from here. The handler may alter the list, so the reference it must not be used after Notify.
  if (changed) {
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.uChanged = changed;
    nm.lParam = it.param;
    Notify(s, nm.hdr, LVN_ITEMCHANGED);
    // New text can change the item's measurements, so the layout has to be redone. For an image or
    // param a repaint is enough.
    if (changed & LVIF_TEXT) InvalidateLayout(s);
    else Invalidate(s);
  }
  if (lv.mask & LVIF_STATE) return SetItemState(s, i, lv.state, lv.stateMask);
  return true;
}

// Fills the fields the mask asks for through the Item* helpers rather than from s->items, because
// an owner-data list has no stored items to read. State bits outside stateMask come back as 0.
bool GetItem(TState* s, LVITEMW& lv) {
  if (!s->Valid(lv.iItem)) return false;
  const int i = lv.iItem;
  if (lv.mask & LVIF_TEXT) CopyOut(ItemText(s, i, lv.iSubItem), lv.pszText, lv.cchTextMax);
  if (lv.mask & LVIF_IMAGE) lv.iImage = ItemImage(s, i, lv.iSubItem);
  if (lv.mask & LVIF_PARAM) lv.lParam = ItemParam(s, i);
  if (lv.mask & LVIF_STATE) lv.state = s->StateOf(i) & lv.stateMask;
  if (lv.mask & LVIF_INDENT) lv.iIndent = ItemIndent(s, i);
  if (lv.mask & LVIF_GROUPID) lv.iGroupId = ItemGroup(s, i);
  return true;
}

// Finds the next row after start that has every requested state, or -1. A start of -1 searches
// from row 0, and start itself is not tested. With no state flags any row matches, so the call
// simply steps through the list.
int NextItem(TState* s, int start, UINT flags) {
  const UINT stateFlags = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  const UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  auto matches = [&](int i) {
    const UINT st = s->StateOf(i);
    if ((stateFlags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) return false;
    if ((stateFlags & LVNI_SELECTED) && !(st & LVIS_SELECTED)) return false;
    if ((stateFlags & LVNI_CUT) && !(st & LVIS_CUT)) return false;
    if ((stateFlags & LVNI_DROPHILITED) && !(st & LVIS_DROPHILITED)) return false;
    return true;
  };
  if (direction) {
    // A direction flag replaces index order with geometry: Neighbour is followed from row to row
    // until one matches or it returns a negative index.
    for (int i = Neighbour(s, start, direction); i >= 0; i = Neighbour(s, i, direction))
      if (matches(i)) return i;
    return -1;
  }
  // Asking for the focused item alone needs no scan, as s->focus already holds its row. It counts
  // only when it lies after start: with focus 4, start 2 gives 4 and start 4 gives -1.
  if (stateFlags == LVNI_FOCUSED) return start < s->focus ? s->focus : -1;
  for (int i = std::max(0, start + 1); i < s->Count(); ++i)
    if (matches(i)) return i;
  return -1;
}

// Searches from the row after start, so -1 begins at the top. Owner-data lists hand the whole
// search to the parent, and its answer is the result. Otherwise a nearest-point search comes
// first, then param, then text; if several flags are set, the earlier kind decides.
int FindItem(TState* s, int start, const LVFINDINFOW& find) {
  if (s->OwnerData()) {
    NMLVFINDITEMW nm;
    nm.iStart = start + 1;
    nm.lvfi = find;
    return static_cast<int>(Notify(s, nm.hdr, LVN_ODFINDITEMW));
  }
  const int n = s->Count();
  if (find.flags & LVFI_NEARESTXY) {
    UINT flags = 0;
    // A point that hits no item falls back to the insert mark's hit test. The side it reports in
    // after is not needed here.
    int hit = HitTest(s, find.pt, flags, nullptr);
    if (hit >= 0) return hit;
    DWORD after = 0;
    return InsertMarkHitTest(s, find.pt, after);
  }
  const UnicodeString wanted = TextFrom(find.psz);
  for (int k = 0; k < n; ++k) {
    // With 5 rows, start 3 and LVFI_WRAP, the rows are visited in the order 4, 0, 1, 2, 3: the
    // start row comes last and no row twice. Without the flag the search ends at the last row.
    int i = start + 1 + k;
    if (i >= n) {
      if (!(find.flags & LVFI_WRAP)) break;
      i -= n;
    }
    if (find.flags & LVFI_PARAM) {
      if (ItemParam(s, i) == find.lParam) return i;
      continue;
    }
    if (find.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const UnicodeString text = ItemText(s, i, 0);
      if (find.flags & LVFI_PARTIAL) {
        // The length is compared first so that a text shorter than the wanted prefix cannot match.
        // An empty prefix matches the first row visited.
        if (text.size() >= wanted.size() && CompareText(text.substr(0, wanted.size()), wanted) == 0) return i;
      } else if (CompareText(text, wanted) == 0) {
        return i;
      }
    }
  }
  return -1;
}

// Sorts a list of row numbers first and moves the items afterwards. The compare callback can
// therefore look at rows in their old places during the whole sort, which the byIndex form relies
// on, as it passes row numbers instead of params. Equal items keep their order.
void SortItems(TState* s, PFNLVCOMPARE compare, LPARAM data, bool byIndex) {
  if (s->OwnerData() || !compare || s->items.size() < 2) return;
  if (s->edit) EndEdit(s, false);
  std::vector<int> idx(s->items.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
    const LPARAM pa = byIndex ? a : s->items[static_cast<size_t>(a)].param;
    const LPARAM pb = byIndex ? b : s->items[static_cast<size_t>(b)].param;
    return compare(pa, pb, data) < 0;
  });
  std::vector<TItem> sorted;
  sorted.reserve(s->items.size());
  for (int i : idx) sorted.push_back(std::move(s->items[static_cast<size_t>(i)]));
  s->items = std::move(sorted);
  // idx lists the old row for each new position, so the new row of an item is the place where its
  // old number stands. With idx = {2, 0, 1}, a focus on old row 0 moves to row 1. Selection needs
  // no such step because the state bits travel inside TItem.
  auto moved = [&](int old) {
    if (old < 0) return old;
    return static_cast<int>(std::find(idx.begin(), idx.end(), old) - idx.begin());
  };
  s->focus = moved(s->focus);
  s->mark = moved(s->mark);
  // The hot item and the insert mark belong to a place on screen rather than to an item, so they
  // are cleared instead of moved.
  s->hot = -1;
  s->insertMark.iItem = -1;
  InvalidateLayout(s);
}

// ---- Columns
void SyncHeaderItem(TState* s, int column, bool insert) {
  if (!s->header) return;
  const TColumn& c = s->columns[static_cast<size_t>(column)];
  HDITEMW hd;
  hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
  hd.cxy = c.cx;
  // pszText needs a writable buffer, so the header gets a local copy. SendMessage returns only
  // after the header has handled the message, so the copy lives long enough.
  UnicodeString text = c.text;
  hd.pszText = text.data();
  // The justify bits have the same values in LVCFMT_ and HDF_, so they can be carried over with a
  // mask.
  hd.fmt = (c.fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  if (c.image >= 0 && (c.fmt & LVCFMT_IMAGE)) {
    hd.mask |= HDI_IMAGE;
    hd.iImage = c.image;
    hd.fmt |= HDF_IMAGE;
    if (c.fmt & LVCFMT_BITMAP_ON_RIGHT) hd.fmt |= HDF_BITMAP_ON_RIGHT;
  }
  SendMessage(s->header, insert ? HDM_INSERTITEMW : HDM_SETITEMW, static_cast<WPARAM>(column),
              reinterpret_cast<LPARAM>(&hd));
}

// Merges the masked fields into a column; fields not in the mask keep their value, or their
// default for a new column.
void ApplyColumn(TColumn& c, const LVCOLUMNW& lc) {
  if (lc.mask & LVCF_FMT) c.fmt = lc.fmt;
  if (lc.mask & LVCF_WIDTH) c.cx = std::max(0, lc.cx);
  if (lc.mask & LVCF_TEXT) c.text = TextFrom(lc.pszText);
  if (lc.mask & LVCF_SUBITEM) c.subItem = lc.iSubItem;
  if (lc.mask & LVCF_IMAGE) c.image = lc.iImage;
  if (lc.mask & LVCF_MINWIDTH) c.cxMin = std::max(0, lc.cxMin);
  // The minimum is applied last, whichever field changed. Raising cxMin to 50 on a column 20 wide
  // therefore widens it to 50, even when no width was passed.
  c.cx = std::max(c.cx, c.cxMin);
}

// Returns the width that fits the widest text of a column plus 12 for margins. Every row is
// measured, so the cost grows with the item count. An empty list gives 0 unless the header is
// included; SetColumnWidth then applies the column's minimum.
int AutoWidth(TState* s, int column, bool useHeader) {
  int widest = 0;
  for (int i = 0; i < s->Count(); ++i) {
    int w = TextWidth(s, ItemText(s, i, column)) + 2 * 6;
    if (column == 0) {
      RECT label{}, bounds{};
      // In the first column the label starts further right than the cell, so the space in front of
      // it is added to the text width.
      if (ItemRect(s, i, LVIR_LABEL, label) && ItemRect(s, i, LVIR_BOUNDS, bounds))
        w += label.left - (bounds.left + ColumnLeft(s, 0) - 0);
      w = std::max(w, 0);
    }
    widest = std::max(widest, w);
  }
  if (useHeader) {
    const TColumn& c = s->columns[static_cast<size_t>(column)];
    widest = std::max(widest, TextWidth(s, c.text) + 2 * 6 + 6);
    // The last column fills the rest of the client.
    if (column == static_cast<int>(s->columns.size()) - 1 && ColumnOrder(s).back() == column) {
      RECT client{};
      GetClientRect(s->hwnd, &client);
      widest = std::max(widest, static_cast<int>(client.right) - ColumnLeft(s, column));
    }
  }
  return widest;
}

// In list view there is one width shared by all columns, so the column number is ignored and
// negative values become 0. In the other views the width goes to the column, then to the header,
// and the layout is redone.
bool SetColumnWidth(TState* s, int column, int cx) {
  if (s->View() == TView::List) {
    s->columnWidth = std::max(0, cx);
    InvalidateLayout(s);
    return true;
  }
  if (column < 0 || column >= static_cast<int>(s->columns.size())) return false;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) cx = AutoWidth(s, column, cx == LVSCW_AUTOSIZE_USEHEADER);
  TColumn& c = s->columns[static_cast<size_t>(column)];
  c.cx = std::max(std::max(0, cx), c.cxMin);
  SyncHeaderItem(s, column, false);
  InvalidateLayout(s);
  return true;
}

// ---- Groups
int GroupIndex(TState* s, int id) {
  for (size_t g = 0; g < s->groups.size(); ++g)
    if (s->groups[g].id == id) return static_cast<int>(g);
  return -1;
}

void ApplyGroup(TGroup& g, const LVGROUP& lg) {
  if (lg.mask & LVGF_HEADER) g.header = TextFrom(lg.pszHeader);
  if (lg.mask & LVGF_FOOTER) g.footer = TextFrom(lg.pszFooter);
  // Only bits in stateMask change: state 1 with lg.state 2 and stateMask 2 becomes 3, while
  // stateMask 3 would give 2.
  if (lg.mask & LVGF_STATE) g.state = (g.state & ~lg.stateMask) | (lg.state & lg.stateMask);
  if (lg.mask & LVGF_ALIGN) g.align = lg.uAlign;
  if (lg.mask & LVGF_GROUPID) g.id = lg.iGroupId;
}

void GroupOut(const TGroup& g, LVGROUP& lg) {
  if (lg.mask & LVGF_HEADER) CopyOut(g.header, lg.pszHeader, lg.cchHeader);
  if (lg.mask & LVGF_FOOTER) CopyOut(g.footer, lg.pszFooter, lg.cchFooter);
  if (lg.mask & LVGF_STATE) lg.state = g.state & lg.stateMask;
  if (lg.mask & LVGF_ALIGN) lg.uAlign = g.align;
  if (lg.mask & LVGF_GROUPID) lg.iGroupId = g.id;
}

}  // namespace

// Keeps s->columns in step with what the user does to the header. A nonzero answer on entry means
// the notification has been dealt with already, and the default reaction to clicks and divider
// double-clicks is skipped.
void HeaderNotify(TState* s, NMHDR* hdr, LRESULT& answer) {
  auto* nm = reinterpret_cast<NMHEADERW*>(hdr);
  switch (hdr->code) {
    case HDN_ITEMCHANGINGW:
      if (nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->iItem >= 0 && nm->iItem < static_cast<int>(s->columns.size()))
        nm->pitem->cxy = std::max(nm->pitem->cxy, s->columns[static_cast<size_t>(nm->iItem)].cxMin);
      break;
    case HDN_ITEMCHANGEDW:
      if (nm->iItem >= 0 && nm->iItem < static_cast<int>(s->columns.size())) {
        HDITEMW hd;
        hd.mask = HDI_WIDTH;
        // The final width is read back from the header instead of from the notification, whose
        // pitem need not carry a width. The header is the source here, so nothing is sent back to
        // it.
        SendMessage(s->header, HDM_GETITEMW, static_cast<WPARAM>(nm->iItem), reinterpret_cast<LPARAM>(&hd));
        s->columns[static_cast<size_t>(nm->iItem)].cx = hd.cxy;
      }
      if (s->edit) EndEdit(s, false);
      InvalidateLayout(s);
      break;
    case HDN_ITEMCLICKW:
      if (!(s->style & LVS_NOSORTHEADER) && answer == 0) {
        NMLISTVIEW lv;
        // A column click concerns no row, so iItem is -1 and the column number travels in
        // iSubItem.
        lv.iItem = -1;
        lv.iSubItem = nm->iItem;
        Notify(s, lv.hdr, LVN_COLUMNCLICK);
      }
      break;
    case HDN_DIVIDERDBLCLICKW:
      if (answer == 0) SetColumnWidth(s, nm->iItem, LVSCW_AUTOSIZE);
      break;
    case HDN_BEGINTRACKW:
    case HDN_TRACKW:
      if (s->edit) EndEdit(s, false);
      break;
    default: break;
  }
}

// Dispatches the list view messages. Getters read the state, and small setters change it and call
// Invalidate for a repaint or InvalidateLayout when positions may change. Larger jobs go to the
// functions above. Unknown messages go to DefWindowProc.
LRESULT ListMessage(TState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = s->hwnd;
  switch (msg) {
    case LVM_GETBKCOLOR: return s->bk;
    case LVM_SETBKCOLOR: s->bk = static_cast<COLORREF>(lParam); Invalidate(s); return 1;
    case LVM_GETTEXTCOLOR: return s->text;
    case LVM_SETTEXTCOLOR: s->text = static_cast<COLORREF>(lParam); Invalidate(s); return 1;
    case LVM_GETTEXTBKCOLOR: return s->textBk;
    case LVM_SETTEXTBKCOLOR: s->textBk = static_cast<COLORREF>(lParam); Invalidate(s); return 1;
    case LVM_GETIMAGELIST:
      switch (static_cast<int>(wParam)) {
        case LVSIL_NORMAL: return reinterpret_cast<LRESULT>(s->normal);
        case LVSIL_SMALL: return reinterpret_cast<LRESULT>(s->small);
        case LVSIL_STATE: return reinterpret_cast<LRESULT>(s->stateImages);
        default: return 0;
      }
    case LVM_SETIMAGELIST: {
      // The previous image list is handed back to the caller and not destroyed here. An unknown
      // list kind returns 0 and changes nothing.
      HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &s->normal : wParam == LVSIL_SMALL ? &s->small
                         : wParam == LVSIL_STATE ? &s->stateImages : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateLayout(s);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return s->Count();
    case LVM_GETITEMW: return GetItem(s, *reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(s, *reinterpret_cast<LVITEMW*>(lParam));
    case LVM_INSERTITEMW: return InsertItem(s, *reinterpret_cast<LVITEMW*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(s, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: DeleteAll(s); return 1;
    case LVM_GETCALLBACKMASK: return s->callbackMask;
    case LVM_SETCALLBACKMASK: s->callbackMask = static_cast<UINT>(wParam); return 1;
    case LVM_GETNEXTITEM: return NextItem(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<UINT>(lParam));
    case LVM_FINDITEMW:
      return FindItem(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), *reinterpret_cast<LVFINDINFOW*>(lParam));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The caller's rectangle works in both directions: left carries the LVIR_ code in, and the
      // result comes back in the same structure. The sub-item form below also takes the sub-item
      // index in top.
      return r && ItemRect(s, static_cast<int>(wParam), r->left, *r);
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      return r && SubItemRect(s, static_cast<int>(wParam), r->top, r->left, *r);
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
      const int i = static_cast<int>(wParam);
      // Report and list views place their rows by index, so a position given by hand is refused
      // there, as it is for owner-data lists, which have no TItem to hold it.
      if (!s->Valid(i) || s->OwnerData() || s->View() == TView::Report || s->View() == TView::List) return 0;
      // The older message packs x and y as 16-bit values into lParam; the 32 form passes a pointer
      // to a POINT.
      POINT p = msg == LVM_SETITEMPOSITION ? PointFromLParam(lParam) : *reinterpret_cast<POINT*>(lParam);
      s->items[static_cast<size_t>(i)].pos = p;
      s->items[static_cast<size_t>(i)].hasPos = true;
      InvalidateLayout(s);
      return 1;
    }
    case LVM_GETITEMPOSITION: {
      const int i = static_cast<int>(wParam);
      auto* p = reinterpret_cast<POINT*>(lParam);
      // The cells are valid only after a layout, so this must run before s->cells is read.
      EnsureLayout(s);
      if (!s->Valid(i) || !p) return 0;
      const RECT& cell = s->cells[static_cast<size_t>(i)];
      // Icon views report the position in content coordinates, without the scroll offset; the
      // other views convert it to client coordinates.
      if (s->View() == TView::Icon || s->View() == TView::SmallIcon) *p = POINT{cell.left, cell.top};
      else *p = ContentToClient(s, POINT{cell.left, cell.top});
      return 1;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = 0;
      // The plain hit test passes no sub-item pointer, so iSubItem comes back as 0.
      info->iItem = HitTest(s, info->pt, info->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
      info->iSubItem = sub;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(s, static_cast<int>(wParam), lParam != 0); return 1;
    case LVM_SCROLL: ScrollBy(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam)); return 1;
    case LVM_REDRAWITEMS: {
      // The range is cut to the existing rows, so a last index past the end does no harm and an
      // empty list runs no step.
      const int first = std::max(0, static_cast<int>(wParam)), last = std::min(s->Count() - 1, static_cast<int>(lParam));
      for (int i = first; i <= last && s->redraw; ++i) {
        RECT r{};
        if (ItemRect(s, i, LVIR_BOUNDS, r)) InvalidateRect(hwnd, &r, true);
      }
      return 1;
    }
    case LVM_UPDATE: {
      RECT r{};
      if (ItemRect(s, static_cast<int>(wParam), LVIR_BOUNDS, r) && s->redraw) InvalidateRect(hwnd, &r, true);
      UpdateWindow(hwnd);
      return 1;
    }
    case LVM_ARRANGE:
      // Forgetting that positions were set by hand lets the next layout place the icons itself.
      for (TItem& it : s->items) it.hasPos = false;
      InvalidateLayout(s);
      return 1;
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s->edit);
    case LVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabel(s, static_cast<int>(static_cast<std::intptr_t>(wParam))));
    case LVM_CANCELEDITLABEL: EndEdit(s, false); return 0;
    case LVM_GETCOLUMNW: {
      auto* lc = reinterpret_cast<LVCOLUMNW*>(lParam);
      const int c = static_cast<int>(wParam);
      if (!lc || c < 0 || c >= static_cast<int>(s->columns.size())) return 0;
      const TColumn& col = s->columns[static_cast<size_t>(c)];
      if (lc->mask & LVCF_FMT) lc->fmt = col.fmt;
      if (lc->mask & LVCF_WIDTH) lc->cx = col.cx;
      if (lc->mask & LVCF_TEXT) CopyOut(col.text, lc->pszText, lc->cchTextMax);
      if (lc->mask & LVCF_SUBITEM) lc->iSubItem = col.subItem;
      if (lc->mask & LVCF_IMAGE) lc->iImage = col.image;
      if (lc->mask & LVCF_MINWIDTH) lc->cxMin = col.cxMin;
      if (lc->mask & LVCF_ORDER) {
        const std::vector<int> order = ColumnOrder(s);
        // The order is the column's place on screen: with display order {2, 0, 1}, column 0
        // reports 1.
        lc->iOrder = static_cast<int>(std::find(order.begin(), order.end(), c) - order.begin());
      }
      return 1;
    }
    case LVM_SETCOLUMNW: {
      auto* lc = reinterpret_cast<LVCOLUMNW*>(lParam);
      const int c = static_cast<int>(wParam);
      if (!lc || c < 0 || c >= static_cast<int>(s->columns.size())) return 0;
      ApplyColumn(s->columns[static_cast<size_t>(c)], *lc);
      SyncHeaderItem(s, c, false);
      InvalidateLayout(s);
      return 1;
    }
    case LVM_INSERTCOLUMNW: {
      auto* lc = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!lc) return -1;
      const int c = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(s->columns.size()));
      TColumn col;
      // The sub-item defaults to the column's own index. It is set before ApplyColumn so that a
      // value passed with LVCF_SUBITEM can replace it.
      col.subItem = c;
      ApplyColumn(col, *lc);
      // The first column is always left-aligned, as the platform draws it.
      if (c == 0) col.fmt &= ~LVCFMT_JUSTIFYMASK;
      s->columns.insert(s->columns.begin() + c, col);
      for (TItem& it : s->items)
        if (c > 0 && static_cast<int>(it.subs.size()) >= c) it.subs.insert(it.subs.begin() + (c - 1), TSub{});
      // The header item is inserted after s->columns has grown, since SyncHeaderItem reads the
      // column from there.
      SyncHeaderItem(s, c, true);
      InvalidateLayout(s);
      return c;
    }
    case LVM_DELETECOLUMN: {
      const int c = static_cast<int>(wParam);
      if (c < 0 || c >= static_cast<int>(s->columns.size())) return 0;
      s->columns.erase(s->columns.begin() + c);
      for (TItem& it : s->items)
        if (c > 0 && static_cast<int>(it.subs.size()) >= c) it.subs.erase(it.subs.begin() + (c - 1));
      if (s->header) SendMessage(s->header, HDM_DELETEITEM, static_cast<WPARAM>(c), 0);
      InvalidateLayout(s);
      return 1;
    }
    case LVM_GETCOLUMNWIDTH:
      if (s->View() == TView::List) return ItemSpacing(s, true).cx;
      return ColumnWidth(s, static_cast<int>(wParam));
    // The width sits in the low word and is sign-extended, so that 0xFFFF arrives as -1
    // (LVSCW_AUTOSIZE) and 0xFFFE as -2 (LVSCW_AUTOSIZE_USEHEADER).
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(s, static_cast<int>(wParam), static_cast<int>(static_cast<SHORT>(LOWORD(lParam))));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);
    case LVM_SETCOLUMNORDERARRAY:
      if (!s->header) return 0;
      // The display order is kept by the header; s->columns stays in index order, so column
      // numbers do not change when columns are dragged.
      SendMessage(s->header, HDM_SETORDERARRAY, wParam, lParam);
      InvalidateLayout(s);
      return 1;
    case LVM_GETCOLUMNORDERARRAY: {
      const std::vector<int> order = ColumnOrder(s);
      auto* out = reinterpret_cast<int*>(lParam);
      // The caller's array must have room for all columns. With 5 columns and room for 3, nothing
      // is written and 0 is returned.
      if (!out || static_cast<size_t>(wParam) < order.size()) return 0;
      std::copy(order.begin(), order.end(), out);
      return 1;
    }
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || s->View() == TView::Report || s->View() == TView::List) return 0;
      *r = ViewRect(s);
      return 1;
    }
    case LVM_GETTOPINDEX: return TopIndex(s);
    case LVM_GETCOUNTPERPAGE: return CountPerPage(s);
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (!p) return 0;
      if (s->View() == TView::Report || s->View() == TView::List) {
        *p = POINT{0, 0};
        return 0;
      }
      *p = s->origin;
      return 1;
    }
    case LVM_SETITEMSTATE: {
      auto* lv = reinterpret_cast<LVITEMW*>(lParam);
      return lv && SetItemState(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), lv->state, lv->stateMask);
    }
    case LVM_GETITEMSTATE: return s->StateOf(static_cast<int>(wParam)) & static_cast<UINT>(lParam);
    case LVM_GETITEMTEXTW: {
      auto* lv = reinterpret_cast<LVITEMW*>(lParam);
      if (!lv) return 0;
      return CopyOut(ItemText(s, static_cast<int>(wParam), lv->iSubItem), lv->pszText, lv->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
      auto* lv = reinterpret_cast<LVITEMW*>(lParam);
      if (!lv) return 0;
      // Working on a copy leaves the caller's structure untouched and lets the row come from
      // wParam. The mask is cut down to the text, so other fields, which may be unset, are not
      // applied.
      LVITEMW item = *lv;
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(wParam);
      return SetItem(s, item);
    }
    case LVM_SETITEMCOUNT: {
      const int n = std::max(0, static_cast<int>(wParam));
      if (!s->OwnerData()) {
        // For a list that stores its items the count is just a hint: memory is reserved and no
        // rows appear.
        s->items.reserve(static_cast<size_t>(n));
        return 1;
      }
      if (s->edit) EndEdit(s, false);
      s->ownerCount = n;
      // Rows that stay keep their state, and new ones start unchecked when check boxes are on.
      // ownerStates must have ownerCount entries, as deletion and state access index it by row.
      s->ownerStates.resize(static_cast<size_t>(n), s->Checkboxes() ? INDEXTOSTATEIMAGEMASK(1) : 0);
      // When the list shrinks, indices past the new end are cleared: going from 5 rows to 3, a
      // focus on 4 becomes -1 and one on 2 stays.
      for (int* index : {&s->focus, &s->mark, &s->hot, &s->insertMark.iItem})
        if (*index >= n) *index = -1;
      s->layoutDirty = true;
      if (!(lParam & LVSICF_NOSCROLL)) UpdateScrollBars(s);
      else if (s->redraw) UpdateScrollBars(s);
      if (!(lParam & LVSICF_NOINVALIDATEALL)) Invalidate(s);
      return 1;
    }
    // The sort messages carry the compare function in lParam and its user data in wParam.
    case LVM_SORTITEMS: SortItems(s, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), false); return 1;
    case LVM_SORTITEMSEX: SortItems(s, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam), true); return 1;
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (int i = 0; i < s->Count(); ++i)
        if (s->StateOf(i) & LVIS_SELECTED) ++n;
      return n;
    }
    case LVM_GETITEMSPACING: {
      const SIZE sp = ItemSpacing(s, wParam != 0);
      return MAKELONG(sp.cx, sp.cy);
    }
    case LVM_SETICONSPACING: {
      const SIZE old = ItemSpacing(s, false);
      const int cx = static_cast<SHORT>(LOWORD(lParam)), cy = static_cast<SHORT>(HIWORD(lParam));
      // Negative spacings, such as the -1 a caller may pass, are stored as 0. The return value is
      // the spacing that was in force before, read before the change.
      s->spacingX = cx < 0 ? 0 : cx;
      s->spacingY = cy < 0 ? 0 : cy;
      InvalidateLayout(s);
      return MAKELONG(old.cx, old.cy);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->exStyle;
      // A mask of 0 means that every style bit is replaced. With old style 1 and lParam 4, mask 4
      // gives 5 and mask 0 gives 4.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // The XOR shows which bits really changed, so setting the check box style again does not
      // touch the states.
      if ((s->exStyle ^ old) & LVS_EX_CHECKBOXES) {
        // Check boxes on: every item starts unchecked (state image 1).
        for (int i = 0; i < s->Count(); ++i) {
          UINT st = s->StateOf(i);
          if (s->Checkboxes() && !(st & LVIS_STATEIMAGEMASK)) st |= INDEXTOSTATEIMAGEMASK(1);
          // Check boxes off: the state image is removed from each row, and the selection and focus
          // bits stay as they are.
          if (!s->Checkboxes()) st &= ~LVIS_STATEIMAGEMASK;
          s->SetStateBits(i, st);
        }
      }
      if (s->header && ((s->exStyle ^ old) & LVS_EX_HEADERDRAGDROP)) {
        DWORD hs = static_cast<DWORD>(GetWindowLong(s->header, GWL_STYLE));
        // Dragging columns is done by the header window, so the list's extended style is mirrored
        // in the header's own style.
        hs = (s->exStyle & LVS_EX_HEADERDRAGDROP) ? hs | HDS_DRAGDROP : hs & ~HDS_DRAGDROP;
        SetWindowLong(s->header, GWL_STYLE, static_cast<LONG>(hs));
      }
      InvalidateLayout(s);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->exStyle;
    case LVM_SETHOTITEM: {
      const int old = s->hot;
      s->hot = static_cast<int>(static_cast<std::intptr_t>(wParam));
      Invalidate(s);
      return old;
    }
    case LVM_GETHOTITEM: return s->hot;
    case LVM_GETSELECTIONMARK: return s->mark;
    case LVM_SETSELECTIONMARK: {
      const int old = s->mark;
      s->mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_SETHOVERTIME: {
      const DWORD old = s->hoverTime;
      s->hoverTime = static_cast<DWORD>(lParam);
      return old;
    }
    case LVM_GETHOVERTIME: return s->hoverTime;
    case LVM_GETSTRINGWIDTHW: return TextWidth(s, TextFrom(reinterpret_cast<LPCWSTR>(lParam)));
    case LVM_SETVIEW: {
      // The LV_VIEW_ values up to LV_VIEW_LIST equal the LVS_ type bits, so wParam can go straight
      // into the window style. Higher ones, such as the tile view, have no type bits and are
      // refused.
      if (wParam > LV_VIEW_LIST) return -1;
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((GetWindowLong(hwnd, GWL_STYLE) & ~LVS_TYPEMASK) | wParam));
      return 1;
    }
    case LVM_GETVIEW: return s->style & LVS_TYPEMASK;
    case LVM_INSERTGROUP: {
      auto* lg = reinterpret_cast<LVGROUP*>(lParam);
      // A group must have an id, and one not yet in use, because items and later messages refer to
      // groups by id.
      if (!lg || !(lg->mask & LVGF_GROUPID) || GroupIndex(s, lg->iGroupId) >= 0) return -1;
      TGroup g;
      ApplyGroup(g, *lg);
      const int at = static_cast<int>(static_cast<std::intptr_t>(wParam));
      // A negative index or one past the end appends: with 3 groups, both -1 and 7 give position
      // 3.
      const int pos = at < 0 || at > static_cast<int>(s->groups.size()) ? static_cast<int>(s->groups.size()) : at;
      s->groups.insert(s->groups.begin() + pos, g);
      InvalidateLayout(s);
      return pos;
    }
    case LVM_SETGROUPINFO: {
      auto* lg = reinterpret_cast<LVGROUP*>(lParam);
      const int g = GroupIndex(s, static_cast<int>(wParam));
      if (!lg || g < 0) return -1;
      const int oldId = s->groups[static_cast<size_t>(g)].id;
      // Passing the group's current id again is allowed; changing it to one that another group
      // holds is refused before anything is applied.
      if ((lg->mask & LVGF_GROUPID) && lg->iGroupId != oldId && GroupIndex(s, lg->iGroupId) >= 0) return -1;
      ApplyGroup(s->groups[static_cast<size_t>(g)], *lg);
      InvalidateLayout(s);
      return s->groups[static_cast<size_t>(g)].id;
    }
    case LVM_GETGROUPINFO: {
      auto* lg = reinterpret_cast<LVGROUP*>(lParam);
      const int g = GroupIndex(s, static_cast<int>(wParam));
      if (!lg || g < 0) return -1;
      GroupOut(s->groups[static_cast<size_t>(g)], *lg);
      return s->groups[static_cast<size_t>(g)].id;
    }
    case LVM_GETGROUPINFOBYINDEX: {
      auto* lg = reinterpret_cast<LVGROUP*>(lParam);
      const int g = static_cast<int>(wParam);
      if (!lg || g < 0 || g >= static_cast<int>(s->groups.size())) return 0;
      GroupOut(s->groups[static_cast<size_t>(g)], *lg);
      return 1;
    }
    case LVM_REMOVEGROUP: {
      const int g = GroupIndex(s, static_cast<int>(wParam));
      if (g < 0) return -1;
      // Items keep the id of the removed group; only the group entry goes.
      s->groups.erase(s->groups.begin() + g);
      InvalidateLayout(s);
      return g;
    }
    case LVM_GETGROUPCOUNT: return static_cast<LRESULT>(s->groups.size());
    case LVM_REMOVEALLGROUPS: s->groups.clear(); InvalidateLayout(s); return 1;
    case LVM_HASGROUP: return GroupIndex(s, static_cast<int>(wParam)) >= 0;
    case LVM_ENABLEGROUPVIEW: {
      const bool on = wParam != 0;
      // The return value tells whether anything changed, so 0 here means the view was already in
      // the requested mode.
      if (on == s->groupView) return 0;
      s->groupView = on;
      InvalidateLayout(s);
      return 1;
    }
    case LVM_ISGROUPVIEWENABLED: return s->groupView;
    case LVM_SETINSERTMARK: {
      auto* im = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (!im) return 0;
      RECT before{};
      // The old mark's rectangle has to be taken before insertMark changes, or its image would
      // stay on screen. Both rectangles are grown by 2 pixels on each side before they are
      // invalidated.
      const bool had = InsertMarkRect(s, before);
      // A row that does not exist, including -1, removes the mark.
      s->insertMark.iItem = s->Valid(im->iItem) ? im->iItem : -1;
      s->insertMark.dwFlags = im->dwFlags;
      RECT after{};
      if (s->redraw) {
        if (had) InflateRect(&before, 2, 2), InvalidateRect(hwnd, &before, true);
        if (InsertMarkRect(s, after)) InflateRect(&after, 2, 2), InvalidateRect(hwnd, &after, true);
      }
      return 1;
    }
    case LVM_GETINSERTMARK: {
      auto* im = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (!im) return 0;
      im->iItem = s->insertMark.iItem;
      im->dwFlags = s->insertMark.dwFlags;
      return 1;
    }
    case LVM_INSERTMARKHITTEST: {
      auto* p = reinterpret_cast<POINT*>(wParam);
      auto* im = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (!p || !im) return 0;
      im->iItem = InsertMarkHitTest(s, *p, im->dwFlags);
      return 1;
    }
    case LVM_GETINSERTMARKRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      return r && InsertMarkRect(s, *r) ? 1 : 0;
    }
    case LVM_SETINSERTMARKCOLOR: {
      const COLORREF old = s->insertMarkColor;
      s->insertMarkColor = static_cast<COLORREF>(lParam);
      return old;
    }
    case LVM_GETINSERTMARKCOLOR: return s->insertMarkColor;
    case LVM_GETOUTLINECOLOR: return s->outline;
    case LVM_SETOUTLINECOLOR: {
      const COLORREF old = s->outline;
      s->outline = static_cast<COLORREF>(lParam);
      return old;
    }
    case LVM_ISITEMVISIBLE: {
      RECT r{}, client{}, inter{};
      GetClientRect(hwnd, &client);
      // An item counts as visible as soon as part of it lies in the client area, since
      // IntersectRect fails only for an empty intersection.
      return ItemRect(s, static_cast<int>(wParam), LVIR_BOUNDS, r) && IntersectRect(&inter, &r, &client);
    }
    case CCM_SETUNICODEFORMAT:
    case CCM_GETUNICODEFORMAT: return 1;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace lvwnd
