// TCustomListView: the window's notifications (CN_NOTIFY) turned into the
// view's events: display information, item changes and selection, inserts
// and deletions, label editing, column clicks, owner data, info tips and
// custom drawing.
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrlsListView.h"
// CopyOut: texts into a notification's buffer as the window does.
#include "platform/vcl/ListViewInternal.h"

namespace {
// Translates the item-state bits of a custom-draw notification into the set the draw events
// receive. Bits combine freely, so CDIS_SELECTED | CDIS_FOCUS gives both cdsSelected and
// cdsFocused; a bit without a line here is dropped.
TCustomDrawState DrawStateOf(UINT bits) {
  TCustomDrawState state;
  if (bits & CDIS_SELECTED) state.Include(cdsSelected);
  if (bits & CDIS_GRAYED) state.Include(cdsGrayed);
  if (bits & CDIS_DISABLED) state.Include(cdsDisabled);
  if (bits & CDIS_CHECKED) state.Include(cdsChecked);
  if (bits & CDIS_FOCUS) state.Include(cdsFocused);
  if (bits & CDIS_DEFAULT) state.Include(cdsDefault);
  if (bits & CDIS_HOT) state.Include(cdsHot);
  if (bits & CDIS_MARKED) state.Include(cdsMarked);
  if (bits & CDIS_INDETERMINATE) state.Include(cdsIndeterminate);
  return state;
}

// Counterpart of DrawStateOf for LVIS_ bits. The owner-data state notification runs it on the old
// and the new bits separately, so a handler finds what changed by comparing the two sets.
// State-image bits are not carried over.
TItemStates StatesOf(UINT bits) {
  TItemStates states;
  if (bits & LVIS_CUT) states.Include(isCut);
  if (bits & LVIS_DROPHILITED) states.Include(isDropHilited);
  if (bits & LVIS_FOCUSED) states.Include(isFocused);
  if (bits & LVIS_SELECTED) states.Include(isSelected);
  if (bits & LVIS_ACTIVATING) states.Include(isActivating);
  return states;
}

}  // namespace

// Finds the item object a notification is about; a null result means there is nothing to act on,
// and callers must test for it. In owner-data mode param is ignored and the row is known only by
// the index stamped on the temporary item, so a handler should not keep that pointer as the
// identity of a row.
TListItem* TCustomListView::ItemOfNotify(int index, LPARAM param) {
  if (ownerData_) {
    if (index < 0) return nullptr;
    TListItem* item = TempItem();
    item->temporaryIndex_ = index;
    return item;
  }
  // The window stores the item object's address as the row's lParam, so a nonzero param is already
  // the answer. Notifications that carry only an index go on to ask the window, which needs an
  // existing handle.
  if (param) return reinterpret_cast<TListItem*>(param);
  if (index < 0 || !HandleAllocated()) return nullptr;
  LVITEMW lv;
  lv.mask = LVIF_PARAM;
  lv.iItem = index;
  SendMessage(WindowHandle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
  return reinterpret_cast<TListItem*>(lv.lParam);
}

void TCustomListView::CNNotify(TMessage& message) {
  auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
  message.Result = 0;
  // While the window is being destroyed, or when there is no item list, no event is raised and no
  // item is freed. Answering 1 to LVN_DELETEALLITEMS also stops the window from sending
  // LVN_DELETEITEM for every row, so the item objects outlive the window.
  if (!hdr || destroyingWindow_ || !items_) {
    if (hdr && hdr->code == LVN_DELETEALLITEMS) message.Result = 1;
    return;
  }
  switch (hdr->code) {
    case LVN_GETDISPINFOW: GetDispInfo(*reinterpret_cast<NMLVDISPINFOW*>(hdr)); break;
    case LVN_ITEMCHANGING: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      TListItem* item = ItemOfNotify(nm->iItem, nm->lParam);
      // A result of 1 vetoes the change; 0 lets it through.
      if (item && !CanChange(item, static_cast<int>(nm->uChanged))) message.Result = 1;
      break;
    }
    case LVN_ITEMCHANGED: ItemChanged(*reinterpret_cast<NMLISTVIEW*>(hdr)); break;
    case LVN_INSERTITEM: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // Inserts made while restoring_ is set raise no OnInsert.
      if (!restoring_) InsertItem(ItemOfNotify(nm->iItem, nm->lParam));
      break;
    }
    case LVN_DELETEITEM: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // The pointer is taken straight from lParam, without ItemOfNotify, because this case may
      // free it and must never be given the temporary item. Owner-data rows have no objects of
      // their own to free, hence the early exit.
      auto* item = reinterpret_cast<TListItem*>(nm->lParam);
      if (!item || ownerData_) break;
      Delete(item);
      // OnDeletion has run by now, while the object was still whole. The flag is set before the
      // delete so that a notification arriving from within the destructor cannot delete the same
      // object again; if it was set already, whoever set it keeps the job of freeing.
      if (!item->deleting_) {
        item->deleting_ = true;
        delete item;
      }
      break;
    }
    // Zero asks the window to go on and send LVN_DELETEITEM for each row, which is what frees the
    // item objects in the case above.
    case LVN_DELETEALLITEMS: message.Result = 0; break;
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (TListColumn* column = ColumnOfSubItem(nm->iSubItem)) ColClick(column);
      break;
    }
    case LVN_BEGINLABELEDITW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      TListItem* item = ItemOfNotify(info->item.iItem, info->item.lParam);
      // A result of 1 stops the edit from starting. The editor is subclassed only once the edit is
      // allowed.
      if (!item || !CanEdit(item)) {
        message.Result = 1;
        break;
      }
      SubclassEditor();
      break;
    }
    case LVN_ENDLABELEDITW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
      Edit(info->item);
      // Zero keeps the window from storing the typed text itself; Edit has already set the caption
      // through the item.
      message.Result = 0;
      break;
    }
    case LVN_ODCACHEHINT: {
      auto* nm = reinterpret_cast<NMLVCACHEHINT*>(hdr);
      OwnerDataHint(nm->iFrom, nm->iTo);
      break;
    }
    case LVN_ODFINDITEMW: {
      auto* nm = reinterpret_cast<NMLVFINDITEMW*>(hdr);
      TItemFind find = ifData;
      // The order of the tests matters: a prefix search may carry LVFI_STRING together with
      // LVFI_PARTIAL, and testing for the exact string first would lose the partial match.
      if (nm->lvfi.flags & LVFI_PARAM) find = ifData;
      else if (nm->lvfi.flags & LVFI_PARTIAL) find = ifPartialString;
      else if (nm->lvfi.flags & LVFI_STRING) find = ifExactString;
      else if (nm->lvfi.flags & LVFI_NEARESTXY) find = ifNearest;
      // A direction key other than the four arrows, including zero, becomes sdAll.
      const TSearchDirection direction = nm->lvfi.vkDirection == VK_UP ? sdAbove : nm->lvfi.vkDirection == VK_DOWN ? sdBelow
                                         : nm->lvfi.vkDirection == VK_LEFT ? sdLeft : nm->lvfi.vkDirection == VK_RIGHT ? sdRight : sdAll;
      message.Result = OwnerDataFind(find, nm->lvfi.psz ? UnicodeString(nm->lvfi.psz) : UnicodeString(),
                                     TPoint(nm->lvfi.pt.x, nm->lvfi.pt.y), reinterpret_cast<Pointer>(nm->lvfi.lParam),
                                     nm->iStart, direction, (nm->lvfi.flags & LVFI_WRAP) != 0);
      break;
    }
    case LVN_ODSTATECHANGED: {
      auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(hdr);
      OwnerDataStateChange(nm->iFrom, nm->iTo, StatesOf(nm->uOldState), StatesOf(nm->uNewState));
      break;
    }
    case LVN_GETINFOTIPW: {
      auto* nm = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
      TListItem* item = ItemOfNotify(nm->iItem, nm->lParam);
      if (!item) break;
      // The handler starts from the text the window already put in the buffer, may edit it, and
      // the result is copied back within cchTextMax characters.
      UnicodeString tip = nm->pszText ? UnicodeString(nm->pszText) : UnicodeString();
      DoInfoTip(item, tip);
      lvwnd::CopyOut(tip, nm->pszText, nm->cchTextMax);
      break;
    }
    case NM_CUSTOMDRAW: message.Result = CustomDrawNotify(*reinterpret_cast<NMLVCUSTOMDRAW*>(hdr)); break;
    case LVN_BEGINDRAG:
      // The window has seen the pointer move past the threshold: the drag starts now.
      if (DragMode() == dmAutomatic) BeginDrag(true);
      break;
    case NM_CLICK: Click(); break;
    case NM_DBLCLK: DblClick(); break;
    default: break;
  }
}

void TCustomListView::ItemChanged(const NMLISTVIEW& nm) {
  if (nm.iItem < 0) {
    // Every item at once (owner data): the selection changed.
    if ((nm.uChanged & LVIF_STATE) && ((nm.uOldState ^ nm.uNewState) & LVIS_SELECTED))
      DoSelectItem(nullptr, (nm.uNewState & LVIS_SELECTED) != 0);
    return;
  }
  TListItem* item = ItemOfNotify(nm.iItem, nm.lParam);
  if (!item) return;
  // One notification can report several kinds of change, and each gets its own OnChange, in the
  // order text, image, state. CanChange differs: it asks once for the whole mask.
  if (nm.uChanged & LVIF_TEXT) Change(item, LVIF_TEXT);
  if (nm.uChanged & LVIF_IMAGE) Change(item, LVIF_IMAGE);
  if (nm.uChanged & LVIF_STATE) {
    Change(item, LVIF_STATE);
    // The XOR keeps only bits that differ, so a focus change on a row that stays selected raises
    // no OnSelectItem.
    if ((nm.uOldState ^ nm.uNewState) & LVIS_SELECTED) DoSelectItem(item, (nm.uNewState & LVIS_SELECTED) != 0);
    // The state image index sits in bits 12 to 15. A row first given its check box goes from index
    // 0 to 1 (0x0000 to 0x1000) and is ignored; a later 0x1000 to 0x2000 raises the event.
    // Unchecking raises it too, so the handler must read the item to learn which way it went.
    if (((nm.uOldState ^ nm.uNewState) & LVIS_STATEIMAGEMASK) && STATEIMAGEMASKTOINDEX(nm.uOldState) != 0 && OnItemChecked)
      OnItemChecked(this, item);
  }
}

void TCustomListView::GetDispInfo(NMLVDISPINFOW& info) {
  TListItem* item = ItemOfNotify(info.item.iItem, info.item.lParam);
  if (!item) return;
  // The temporary item holds nothing of this row until OnData fills it, so the fetch must come
  // before any field is read below.
  if (ownerData_) {
    TItemRequest request;
    if (info.item.mask & LVIF_TEXT) request.Include(irText);
    if (info.item.mask & LVIF_IMAGE) request.Include(irImage);
    if (info.item.mask & LVIF_INDENT) request.Include(irIndent);
    if (info.item.mask & LVIF_STATE) request.Include(irState);
    OwnerDataFetch(item, request);
  }
  const int sub = info.item.iSubItem;
  if (info.item.mask & LVIF_TEXT) {
    UnicodeString text;
    // Column 0 is the caption and later columns are shifted by one: subitem 2 reads
    // SubItems()->Get(1). A row with fewer strings than columns answers with empty text.
    if (sub == 0) text = item->Caption();
    else if (sub - 1 < item->SubItems()->Count()) text = item->SubItems()->Get(sub - 1);
    lvwnd::CopyOut(text, info.item.pszText, info.item.cchTextMax);
  }
  if (info.item.mask & LVIF_IMAGE) {
    if (sub == 0) {
      // The event runs first so that a handler can set the image index on the item just before it
      // is read. Only column 0 gets this chance.
      GetImageIndex(item);
      info.item.iImage = item->ImageIndex();
    } else {
      info.item.iImage = item->SubItemImages(sub - 1);
    }
  }
  if (info.item.mask & LVIF_INDENT) info.item.iIndent = item->Indent();
}

void TCustomListView::GetImageIndex(TListItem* item) {
  if (OnGetImageIndex) OnGetImageIndex(this, item);
}

// Returns whether a handler was there to fill the item, not whether it supplied anything. OnData
// is not told which fields were requested, so a handler should fill in whatever the row may need.
bool TCustomListView::OwnerDataFetch(TListItem* item, TItemRequest request) {
  if (!OnData) return false;
  OnData(this, item);
  return true;
}

int TCustomListView::OwnerDataFind(TItemFind find, const UnicodeString& findString, const TPoint& findPosition,
                                   Pointer findData, int startIndex, TSearchDirection direction, bool wrap) {
  // -1 is the window's answer for "not found", and it stands when there is no handler or the
  // handler leaves index alone.
  int index = -1;
  if (OnDataFind) OnDataFind(this, find, findString, findPosition, findData, startIndex, direction, wrap, index);
  return index;
}

bool TCustomListView::OwnerDataHint(int startIndex, int endIndex) {
  if (!OnDataHint) return false;
  OnDataHint(this, startIndex, endIndex);
  return true;
}

bool TCustomListView::OwnerDataStateChange(int startIndex, int endIndex, TItemStates oldState, TItemStates newState) {
  if (!OnDataStateChange) return false;
  OnDataStateChange(this, startIndex, endIndex, oldState, newState);
  return true;
}

void TCustomListView::DoInfoTip(TListItem* item, UnicodeString& infoTip) {
  if (OnInfoTip) OnInfoTip(this, item, infoTip);
}

bool TCustomListView::CanChange(TListItem* item, int change) {
  bool allow = true;
  if (OnChanging) {
    // One kind is reported for the whole mask, text before image before state: LVIF_TEXT |
    // LVIF_STATE arrives as ctText. Any other mask counts as ctState.
    const TItemChange kind = change & LVIF_TEXT ? ctText : change & LVIF_IMAGE ? ctImage : ctState;
    OnChanging(this, item, kind, allow);
  }
  return allow;
}

void TCustomListView::Change(TListItem* item, int change) {
  if (!OnChange) return;
  const TItemChange kind = change & LVIF_TEXT ? ctText : change & LVIF_IMAGE ? ctImage : ctState;
  OnChange(this, item, kind);
}

bool TCustomListView::CanEdit(TListItem* item) {
  // A read-only view refuses without asking OnEditing, so a handler can forbid an edit but cannot
  // permit one there.
  bool allow = !readOnly_;
  if (allow && OnEditing) OnEditing(this, item, allow);
  return allow;
}

void TCustomListView::Edit(const LVITEMW& lv) {
  TListItem* item = ItemOfNotify(lv.iItem, lv.lParam);
  if (!item || !lv.pszText) return;  // cancelled
  // The whole text, whatever its length.
  UnicodeString text(lv.pszText);
  // The handler runs before SetCaption, so the item's caption has not yet been replaced by the new
  // text at that point.
  if (OnEdited) OnEdited(this, item, text);
  item->SetCaption(text);
}

void TCustomListView::ColClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

void TCustomListView::ColRightClick(TListColumn* column, const TPoint& point) {
  if (OnColumnRightClick) OnColumnRightClick(this, column, point);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::InsertItem(TListItem* item) {
  if (OnInsert && item) OnInsert(this, item);
}

void TCustomListView::Delete(TListItem* item) {
  if (OnDeletion && item) OnDeletion(this, item);
}

// ---- Custom drawing -------------------------------------------------------------------------------------
bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  switch (target) {
    // The plain events exist only for the stage before painting, while the advanced ones cover
    // every stage. The same rule holds for all three targets, and CustomDrawNotify uses it to
    // decide which further notifications to request.
    case dtControl: return stage == cdPrePaint ? (OnCustomDraw || OnAdvancedCustomDraw) : static_cast<bool>(OnAdvancedCustomDraw);
    case dtItem:
      return stage == cdPrePaint ? (OnCustomDrawItem || OnAdvancedCustomDrawItem) : static_cast<bool>(OnAdvancedCustomDrawItem);
    case dtSubItem:
      return stage == cdPrePaint ? (OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem)
                                 : static_cast<bool>(OnAdvancedCustomDrawSubItem);
  }
  return false;
}

// When both handlers are set they share defaultDraw: the advanced one runs second, sees the plain
// one's choice and has the last word. False means the handler did the drawing. The item and
// subitem versions work alike.
bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
  return defaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
  return defaultDraw;
}

bool TCustomListView::CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
  if (OnAdvancedCustomDrawSubItem) OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
  return defaultDraw;
}

// The window asks in steps: first for the whole control, then for items, then for subitems. Each
// step comes only if the answer to an earlier one requested it, so a missing flag in the result
// silences the events further down.
LRESULT TCustomListView::CustomDrawNotify(NMLVCUSTOMDRAW& cd) {
  const DWORD stage = cd.nmcd.dwDrawStage;
  LRESULT result = CDRF_DODEFAULT;
  TCanvasPaintScope scope(*canvas_, cd.nmcd.hdc);
  const TRect rect(cd.nmcd.rc.left, cd.nmcd.rc.top, cd.nmcd.rc.right, cd.nmcd.rc.bottom);
  if (stage == CDDS_PREPAINT || stage == CDDS_POSTPAINT) {
    const TCustomDrawStage s = stage == CDDS_PREPAINT ? cdPrePaint : cdPostPaint;
    if (IsCustomDrawn(dtControl, s)) {
      canvas_->SetFont(Font());
      canvas_->Brush()->SetColor(Color());
      // Skipping here returns before any flag is added, so a handler that paints the whole control
      // gets no item or subitem events.
      if (!CustomDraw(rect, s)) return CDRF_SKIPDEFAULT;
    }
    if (stage == CDDS_PREPAINT) {
      // Subitem handlers need item notifications as well, because subitem drawing can be requested
      // only from the answer to an item's prepaint.
      if (IsCustomDrawn(dtItem, cdPrePaint) || IsCustomDrawn(dtSubItem, cdPrePaint) || IsCustomDrawn(dtItem, cdPostPaint))
        result |= CDRF_NOTIFYITEMDRAW;
      if (IsCustomDrawn(dtControl, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
    }
    return result;
  }
  const bool sub = (stage & CDDS_SUBITEM) != 0;
  // Removing the item and subitem bits leaves the bare stage: CDDS_ITEM | CDDS_SUBITEM |
  // CDDS_PREPAINT becomes CDDS_PREPAINT, thus cdPrePaint. Whatever else remains counts as
  // cdPostPaint.
  const TCustomDrawStage s = (stage & ~(CDDS_ITEM | CDDS_SUBITEM)) == CDDS_PREPAINT ? cdPrePaint : cdPostPaint;
  TListItem* item = ItemOfNotify(static_cast<int>(cd.nmcd.dwItemSpec), ownerData_ ? 0 : cd.nmcd.lItemlParam);
  if (!item) return CDRF_DODEFAULT;
  // Handlers may look at the item, so the row's data is fetched before they run.
  if (ownerData_) OwnerDataFetch(item, TItemRequest{irText, irImage, irState});
  const TCustomDrawState state = DrawStateOf(cd.nmcd.uItemState);
  const bool wanted = sub ? IsCustomDrawn(dtSubItem, s) : IsCustomDrawn(dtItem, s);
  if (wanted) {
    // Resetting font and brush to the control's own keeps one row's choices from leaking into the
    // next, and gives the comparisons after the handler a known baseline.
    canvas_->SetFont(Font());
    canvas_->Brush()->SetColor(Color());
    HFONT before = GetFontHandle(*canvas_->Font());
    const bool defaultDraw = sub ? CustomDrawSubItem(item, cd.iSubItem, state, s) : CustomDrawItem(item, state, s);
    if (!defaultDraw) return CDRF_SKIPDEFAULT;
    if (s == cdPrePaint) {
      // What the handler chose is what the control draws with.
      if (canvas_->Font()->Color() != Font()->Color()) cd.clrText = ColorToRGB(canvas_->Font()->Color());
      if (canvas_->Brush()->Color() != Color()) cd.clrTextBk = ColorToRGB(canvas_->Brush()->Color());
      HFONT after = GetFontHandle(*canvas_->Font());
      // Selecting the font into the device context is not enough; CDRF_NEWFONT tells the control
      // that the font has changed. The flag is added only for a different handle.
      if (after != before) {
        SelectObject(cd.nmcd.hdc, after);
        result |= CDRF_NEWFONT;
      }
    }
  }
  if (!sub && s == cdPrePaint) {
    // Subitems are drawn separately only in report view, so no other style asks for them.
    if (viewStyle_ == vsReport && IsCustomDrawn(dtSubItem, cdPrePaint)) result |= CDRF_NOTIFYSUBITEMDRAW;
    if (IsCustomDrawn(dtItem, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
  }
  if (sub && s == cdPrePaint && IsCustomDrawn(dtSubItem, cdPostPaint)) result |= CDRF_NOTIFYPOSTPAINT;
  return result;
}
