// The list view window's interaction: item states with their notifications
// (LVN_ITEMCHANGING / LVN_ITEMCHANGED, LVN_ODSTATECHANGED for owner data),
// selection by mouse (click, Ctrl, Shift, the selection band) and keys,
// check boxes, activation, drag start, hot tracking, and label editing on an
// "EDIT" child (Enter commits the whole text, Escape cancels).
#include <algorithm>
#include <cstdlib>

#include "platform/vcl/ListViewInternal.h"

namespace lvwnd {

namespace {

// The high bit of GetKeyState means the key is down as of the message being handled, not at this
// physical instant.
bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The rectangle grows by one pixel on each side so that what is drawn just at the edge is
// repainted too. Nothing is invalidated while redraw is off.
void InvalidateItem(TState* s, int item) {
  RECT r{};
  if (s->redraw && ItemRect(s, item, LVIR_BOUNDS, r)) {
    InflateRect(&r, 1, 1);
    InvalidateRect(s->hwnd, &r, true);
  }
}

// One item's state bits: asks, changes, tells. False when refused.
bool ChangeOne(TState* s, int item, UINT state, UINT mask) {
  // Bits outside mask keep their old value: with old = LVIS_SELECTED (2) and state and mask both
  // LVIS_FOCUSED (1), now becomes 3. A request that changes nothing succeeds without any
  // notification.
  const UINT old = s->StateOf(item);
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  NMLISTVIEW nm;
  nm.iItem = item;
  nm.uChanged = LVIF_STATE;
  nm.uOldState = old;
  nm.uNewState = now;
  nm.lParam = ItemParam(s, item);
  // A nonzero answer to LVN_ITEMCHANGING refuses the change before anything is stored. Owner data
  // is not asked.
  if (!s->OwnerData() && Notify(s, nm.hdr, LVN_ITEMCHANGING) != 0) return false;
  // The handler may have deleted items during the notification, so the index is checked again
  // before the write.
  if (!s->Valid(item)) return false;
  s->SetStateBits(item, now);
  // s->focus follows the focused bit here. Only this item is dealt with; taking the bit from the
  // former focus item is up to the caller, as SetItemState does.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) s->focus = item;
  if (!(now & LVIS_FOCUSED) && s->focus == item) s->focus = -1;
  InvalidateItem(s, item);
  NMLISTVIEW changed = nm;
  Notify(s, changed.hdr, LVN_ITEMCHANGED);
  return true;
}

// Walks all items, so each call costs time in proportion to the item count.
int SelectedCount(TState* s) {
  int n = 0;
  for (int i = 0; i < s->Count(); ++i)
    if (s->StateOf(i) & LVIS_SELECTED) ++n;
  return n;
}

// item may be negative when the mouse hit nothing; the click notifications are sent in that case
// too. The modifier flags come from the keyboard state, not from a mouse message's wParam.
NMITEMACTIVATE Activation(TState* s, int item, POINT pt) {
  NMITEMACTIVATE nm;
  nm.iItem = item;
  nm.ptAction = pt;
  nm.lParam = ItemParam(s, item);
  nm.uKeyFlags = (KeyHeld(VK_SHIFT) ? LVKF_SHIFT : 0) | (KeyHeld(VK_CONTROL) ? LVKF_CONTROL : 0) |
                 (KeyHeld(VK_MENU) ? LVKF_ALT : 0);
  return nm;
}

void Activate(TState* s, int item, POINT pt) {
  if (!s->Valid(item)) return;
  NMITEMACTIVATE nm = Activation(s, item, pt);
  Notify(s, nm.hdr, LVN_ITEMACTIVATE);
}

// The selection band: items whose bounds meet the rectangle are selected
// (added to the selection before the band when Ctrl was held).
void UpdateMarquee(TState* s, POINT pt) {
  // The former rectangle is kept so that the area the band has left is repainted along with the
  // new one.
  RECT old = s->marqueeRect;
  // The corners are sorted because the pointer may move up or left of the press. The added 1 makes
  // the exclusive right and bottom edges cover the pointer's pixel: press and pointer both at
  // (10,10) give 10,10,11,11, which is not empty and can still intersect an item.
  s->marqueeRect = RECT{std::min(s->downPt.x, pt.x), std::min(s->downPt.y, pt.y), std::max(s->downPt.x, pt.x) + 1,
                        std::max(s->downPt.y, pt.y) + 1};
  for (int item : s->order) {
    RECT r{}, inter{};
    const bool inBand = ItemRect(s, item, LVIR_SELECTBOUNDS, r) && IntersectRect(&inter, &r, &s->marqueeRect);
    // Items beyond the end of the snapshot taken at the press count as not selected before.
    const bool base = item < static_cast<int>(s->marqueeBase.size()) && (s->marqueeBase[static_cast<size_t>(item)] & LVIS_SELECTED);
    // Outside the band an item gets its state from before the press back, so shrinking the band
    // undoes its effect. Inside it is selected, except that with Ctrl held an item that was
    // selected before becomes deselected.
    const bool want = inBand ? !base || !KeyHeld(VK_CONTROL) ? true : false : base;
    ChangeOne(s, item, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  if (s->redraw) {
    InflateRect(&old, 1, 1);
    InvalidateRect(s->hwnd, &old, true);
    RECT now = s->marqueeRect;
    InflateRect(&now, 1, 1);
    InvalidateRect(s->hwnd, &now, true);
  }
}

// The flags are cleared before ReleaseCapture because that call sends WM_CAPTURECHANGED at once,
// and its handler must find no press left to cancel. downItem and downPt stay as they are, since
// callers read them afterwards.
void EndPress(TState* s) {
  s->pressed = s->rightPressed = false;
  if (s->marquee) {
    s->marquee = false;
    s->marqueeBase.clear();
    Invalidate(s);
  }
  if (GetCapture() == s->hwnd) ReleaseCapture();
}

const char16_t* const kEditProcProp = u"LumivoListViewEditProc";

// The original procedure is read from a window property rather than from s->editProc, because
// EndEdit clears the state's fields before it destroys the window and messages still arrive during
// the destruction.
LRESULT EditSubclassProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The edit's own procedure, kept with the edit until it goes.
  auto proc = reinterpret_cast<WNDPROC>(GetProp(edit, kEditProcProp));
  if (!proc) return DefWindowProc(edit, msg, wParam, lParam);
  // WM_NCDESTROY is the window's last message, so the property is removed here. proc was read
  // beforehand and can still receive the message.
  if (msg == WM_NCDESTROY) {
    RemoveProp(edit, kEditProcProp);
    return CallWindowProc(proc, edit, msg, wParam, lParam);
  }
  HWND list = GetParent(edit);
  TState* s = list ? State(list) : nullptr;
  // An edit the list no longer records as its current one behaves as a plain edit and cannot end a
  // label edit.
  if (!s || s->edit != edit) return CallWindowProc(proc, edit, msg, wParam, lParam);
  switch (msg) {
    // Without this a dialog would take Enter and Escape for its default and cancel buttons before
    // the edit sees them.
    case WM_GETDLGCODE: return CallWindowProc(proc, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // EndEdit destroys this window, so the message must not be passed on afterwards.
        EndEdit(s, true);
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        EndEdit(s, false);
        return 0;
      }
      break;
    case WM_CHAR:
      // The same key presses also yield characters, at which a single-line edit would beep.
      if (wParam == u'\r' || wParam == 27) return 0;
      break;
    case WM_KILLFOCUS: {
      // The original procedure runs first because EndEdit destroys the edit. Losing the focus
      // commits the text, as Enter does.
      LRESULT r = CallWindowProc(proc, edit, msg, wParam, lParam);
      if (s->edit == edit) EndEdit(s, true);
      return r;
    }
    default: break;
  }
  return CallWindowProc(proc, edit, msg, wParam, lParam);
}

}  // namespace

// Item -1 means all items. For a single item, the selection and focus of other items are adjusted
// first where only one may hold the state.
bool SetItemState(TState* s, int item, UINT state, UINT mask) {
  if (item == -1) {
    if (s->OwnerData()) {
      // One notification for all items.
      bool any = false;
      for (int i = 0; i < s->Count(); ++i) {
        const UINT old = s->StateOf(i), now = (old & ~mask) | (state & mask);
        if (old != now) {
          s->SetStateBits(i, now);
          any = true;
        }
      }
      if (mask & LVIS_FOCUSED) s->focus = (state & LVIS_FOCUSED) ? s->focus : -1;
      if (any) {
        NMLISTVIEW nm;
        nm.iItem = -1;
        nm.uChanged = LVIF_STATE;
        // These values describe the request, not one item's real states: selecting all gives new =
        // LVIS_SELECTED and old = 0, deselecting all gives the reverse.
        nm.uNewState = state & mask;
        nm.uOldState = ~state & mask;
        Notify(s, nm.hdr, LVN_ITEMCHANGED);
        Invalidate(s);
      }
      return true;
    }
    bool all = true;
    // The focused bit is masked out because only one item can have it. ChangeOne stands left of &&
    // so that the remaining items are still changed after one refuses.
    for (int i = 0; i < s->Count(); ++i) all = ChangeOne(s, i, state, mask & ~LVIS_FOCUSED) && all;
    if ((mask & LVIS_FOCUSED) && !(state & LVIS_FOCUSED) && s->focus >= 0) ChangeOne(s, s->focus, 0, LVIS_FOCUSED);
    return all;
  }
  if (!s->Valid(item)) return false;
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && s->SingleSel()) ClearSelection(s, item);
  // The former focus item must lose its bit first: ChangeOne overwrites s->focus when the new item
  // gains it, and the old index would be lost.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && s->focus >= 0 && s->focus != item)
    ChangeOne(s, s->focus, 0, LVIS_FOCUSED);
  return ChangeOne(s, item, state, mask);
}

// Moves the focus and leaves the selection alone. A negative item removes the focus altogether.
void SetFocusItem(TState* s, int item) {
  if (item < 0) {
    if (s->focus >= 0) ChangeOne(s, s->focus, 0, LVIS_FOCUSED);
    return;
  }
  SetItemState(s, item, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Pass -1 as except to clear every item, since no index matches it. Owner data gets one
// notification for the whole change, while other lists ask and tell item by item, so single items
// may refuse.
void ClearSelection(TState* s, int except) {
  if (s->OwnerData()) {
    bool any = false;
    for (int i = 0; i < s->Count(); ++i)
      if (i != except && (s->StateOf(i) & LVIS_SELECTED)) {
        s->SetStateBits(i, s->StateOf(i) & ~LVIS_SELECTED);
        any = true;
      }
    if (any) {
      NMLISTVIEW nm;
      nm.iItem = -1;
      nm.uChanged = LVIF_STATE;
      nm.uOldState = LVIS_SELECTED;
      Notify(s, nm.hdr, LVN_ITEMCHANGED);
      Invalidate(s);
    }
    return;
  }
  for (int i = 0; i < s->Count(); ++i)
    if (i != except && (s->StateOf(i) & LVIS_SELECTED)) ChangeOne(s, i, 0, LVIS_SELECTED);
}

// from and to are item indices, but the range runs in display order: with the order 3, 1, 2, 0, a
// range from 3 to 2 covers positions 0 to 2 and selects items 3, 1 and 2. If either item has no
// display position, nothing happens.
void SelectRange(TState* s, int from, int to, bool keepOthers) {
  const int a = DisplayIndex(s, from), b = DisplayIndex(s, to);
  if (a < 0 || b < 0) return;
  const int lo = std::min(a, b), hi = std::max(a, b);
  // In this branch lo and hi are used directly as item indices, which relies on ungrouped owner
  // data being displayed in index order.
  if (s->OwnerData() && !s->GroupsShown()) {
    // Owner data: the range in one notification.
    if (!keepOthers) {
      // The selection is cleared only if something outside the range is selected, so extending a
      // range sends no needless notification.
      for (int i = 0; i < s->Count(); ++i)
        if ((i < lo || i > hi) && (s->StateOf(i) & LVIS_SELECTED)) {
          ClearSelection(s, -1);
          break;
        }
    }
    for (int i = lo; i <= hi; ++i) s->SetStateBits(i, s->StateOf(i) | LVIS_SELECTED);
    NMLVODSTATECHANGE nm;
    nm.iFrom = lo;
    nm.iTo = hi;
    nm.uNewState = LVIS_SELECTED;
    Notify(s, nm.hdr, LVN_ODSTATECHANGED);
    Invalidate(s);
    return;
  }
  for (int k = 0; k < static_cast<int>(s->order.size()); ++k) {
    const int item = s->order[static_cast<size_t>(k)];
    const bool inRange = k >= lo && k <= hi;
    if (inRange) ChangeOne(s, item, LVIS_SELECTED, LVIS_SELECTED);
    else if (!keepOthers) ChangeOne(s, item, 0, LVIS_SELECTED);
  }
}

void ToggleCheck(TState* s, int item) {
  if (!s->Valid(item)) return;
  // The check box is state image 1 when unchecked and 2 when checked. No image (0) or 1 turns to
  // 2, and 2 or higher turns to 1. As the change goes through SetItemState, LVN_ITEMCHANGING can
  // refuse it.
  const UINT index = STATEIMAGEMASKTOINDEX(s->StateOf(item));
  const UINT next = index >= 2 ? 1 : 2;
  SetItemState(s, item, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// Selects only item, focuses it and makes it the anchor of Shift ranges.
static void SelectOnly(TState* s, int item) {
  // The item itself is spared, so one that is already selected is not deselected and selected
  // again with extra notifications.
  ClearSelection(s, item);
  SetItemState(s, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  s->mark = item;
}

LRESULT MouseMessage(TState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = s->hwnd;
  const POINT pt = PointFromLParam(lParam);
  const bool multi = !s->SingleSel();
  const bool ctrl = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The commit comes before the hit test because it notifies the parent and invalidates the
      // layout, either of which can change what lies under the pointer.
      if (s->edit) EndEdit(s, true);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // A second press within the waiting time calls off the label edit that the first click had
      // scheduled.
      KillTimer(hwnd, kEditTimer);
      s->editPending = false;
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags, nullptr);
      if (msg == WM_LBUTTONDBLCLK) {
        // The second press of a quick pair arrives as a double click, so it toggles as well; two
        // fast clicks bring the check box back to where it was.
        if (hit >= 0 && s->Checkboxes() && flags == LVHT_ONITEMSTATEICON) {
          ToggleCheck(s, hit);
          return 0;
        }
        // This path returns without setting pressed, so the button release that follows is ignored
        // and sends no second NM_CLICK.
        NMITEMACTIVATE nm = Activation(s, hit, pt);
        Notify(s, nm.hdr, NM_DBLCLK);
        // With one-click activation the release of the first click has already activated the item.
        if (hit >= 0 && !(s->exStyle & LVS_EX_ONECLICKACTIVATE)) Activate(s, hit, pt);
        return 0;
      }
      s->pressed = true;
      s->downPt = pt;
      s->downItem = hit;
      s->dragSent = false;
      SetCapture(hwnd);
      if (hit >= 0 && s->Checkboxes() && flags == LVHT_ONITEMSTATEICON) {
        ToggleCheck(s, hit);
        // The value also differs from every hit test result compared on release, so the click
        // neither edits nor activates the item.
        s->downItem = -2;  // no drag, no band
        return 0;
      }
      if (hit >= 0) {
        // Must be read before the selection changes below. Only a click on the item that was
        // already focused and alone in the selection may start editing.
        const bool wasOnlySelected = (s->StateOf(hit) & LVIS_SELECTED) && s->focus == hit && SelectedCount(s) == 1;
        if (multi && ctrl && !shift) {
          ChangeOne(s, hit, (s->StateOf(hit) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
          SetFocusItem(s, hit);
          s->mark = hit;
        } else if (multi && shift) {
          // The mark is left where it is, so further Shift clicks pivot around the same item.
          // Holding Ctrl as well keeps the selection outside the range.
          SelectRange(s, s->Valid(s->mark) ? s->mark : hit, hit, ctrl);
          SetFocusItem(s, hit);
        } else if (multi && (s->StateOf(hit) & LVIS_SELECTED)) {
          // A press on a selected item keeps the selection for a drag; the release selects it alone.
          SetFocusItem(s, hit);
          s->mark = hit;
        } else {
          SelectOnly(s, hit);
        }
        // This only notes the wish to edit. The release starts the timer, and a drag or another
        // press cancels it.
        s->editPending = (s->style & LVS_EDITLABELS) && wasOnlySelected && flags == LVHT_ONITEMLABEL;
      } else {
        if (!ctrl && !shift) ClearSelection(s, -1);
        // The states are recorded after the clearing above, so they are what UpdateMarquee goes
        // back to for items outside the band.
        s->marqueeBase.clear();
        if (multi)
          for (int i = 0; i < s->Count(); ++i) s->marqueeBase.push_back(s->StateOf(i));
      }
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      if (s->edit) EndEdit(s, true);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags, nullptr);
      // A right press on a selected item keeps the whole selection, so that a context menu can
      // apply to all of it.
      if (hit >= 0 && !(s->StateOf(hit) & LVIS_SELECTED)) SelectOnly(s, hit);
      else if (hit >= 0) SetFocusItem(s, hit);
      else if (!ctrl) ClearSelection(s, -1);
      s->rightPressed = true;
      s->downPt = pt;
      s->downItem = hit;
      s->dragSent = false;
      SetCapture(hwnd);
      if (msg == WM_RBUTTONDBLCLK) {
        NMITEMACTIVATE nm = Activation(s, hit, pt);
        Notify(s, nm.hdr, NM_RDBLCLK);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if ((s->pressed || s->rightPressed) && !s->dragSent) {
        // The pointer must go beyond the system's drag distance: with a distance of 4, a move of 5
        // pixels counts and one of 4 does not.
        const bool moved = std::abs(pt.x - s->downPt.x) > GetSystemMetrics(SM_CXDRAG) ||
                           std::abs(pt.y - s->downPt.y) > GetSystemMetrics(SM_CYDRAG);
        if (moved && s->downItem >= 0) {
          s->dragSent = true;
          s->editPending = false;
          // The button is noted and the press ended before the notification, because the handler
          // may run a whole drag operation, which needs the mouse capture for itself.
          const bool right = s->rightPressed;
          EndPress(s);
          NMLISTVIEW nm;
          nm.iItem = s->downItem;
          nm.ptAction = s->downPt;
          nm.lParam = ItemParam(s, s->downItem);
          Notify(s, nm.hdr, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG);
          return 0;
        }
        // Once the band exists it keeps following the pointer, even back within the drag distance
        // of the press point.
        if (s->pressed && s->downItem == -1 && !s->SingleSel() && (moved || s->marquee)) {
          if (!s->marquee) {
            NMHDR nm;
            // A nonzero answer refuses the band; setting dragSent stops the question from being
            // repeated on each move until the next press.
            if (Notify(s, nm, LVN_MARQUEEBEGIN) != 0) {
              s->dragSent = true;
              return 0;
            }
          }
          s->marquee = true;
          UpdateMarquee(s, pt);
          return 0;
        }
      }
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags, nullptr);
      if (hit != s->hot) {
        NMLISTVIEW nm;
        nm.iItem = hit;
        nm.ptAction = pt;
        // A nonzero answer leaves s->hot unchanged, so the next move over that item asks again.
        if (Notify(s, nm.hdr, LVN_HOTTRACK) == 0) {
          if ((s->exStyle & (LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT)) != 0) {
            InvalidateItem(s, s->hot);
            InvalidateItem(s, hit);
          }
          s->hot = hit;
        }
      }
      // A tracking request is used up by the leave or hover message, whose handlers clear this
      // flag; the next move then makes a new request.
      if (!s->tracking) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = hwnd;
        tme.dwHoverTime = s->hoverTime;
        s->tracking = TrackMouseEvent(&tme);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!s->pressed) return 0;
      // EndPress clears the marquee flag, so it is read first.
      const bool band = s->marquee;
      const int down = s->downItem;
      EndPress(s);
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags, nullptr);
      // Completes the press that kept a multiple selection for a possible drag: as no drag came,
      // the clicked item is now selected alone.
      if (!band && down >= 0 && hit == down && !ctrl && !shift && (s->StateOf(hit) & LVIS_SELECTED) && SelectedCount(s) > 1)
        SelectOnly(s, hit);
      NMITEMACTIVATE nm = Activation(s, hit, pt);
      Notify(s, nm.hdr, NM_CLICK);
      // Editing waits for the double-click time so that a second press can still turn the click
      // into a double click and stop the timer.
      if (s->editPending && hit == down && hit >= 0) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
      else if (hit >= 0 && hit == down && (s->exStyle & LVS_EX_ONECLICKACTIVATE)) Activate(s, hit, pt);
      return 0;
    }
    case WM_RBUTTONUP: {
      if (!s->rightPressed) return DefWindowProc(hwnd, msg, wParam, lParam);
      EndPress(s);
      UINT flags = 0;
      const int hit = HitTest(s, pt, flags, nullptr);
      NMITEMACTIVATE nm = Activation(s, hit, pt);
      // Zero means the parent did not handle the click, so a context menu is requested. That
      // message carries screen coordinates, hence the conversion.
      if (Notify(s, nm.hdr, NM_RCLICK) == 0) {
        POINT screen = pt;
        ClientToScreen(hwnd, &screen);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      s->tracking = false;
      if (s->hot >= 0 && (s->exStyle & (LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT))) InvalidateItem(s, s->hot);
      s->hot = -1;
      return 0;
    case WM_MOUSEHOVER: {
      s->tracking = false;
      NMHDR nm;
      if (Notify(s, nm, NM_HOVER) != 0) return 0;
      if (s->Valid(s->hot) && (s->exStyle & LVS_EX_TRACKSELECT) && !(s->StateOf(s->hot) & LVIS_SELECTED))
        SelectOnly(s, s->hot);
      if (s->Valid(s->hot) && (s->exStyle & LVS_EX_INFOTIP)) {
        std::u16string buffer(1024, u'\0');
        NMLVGETINFOTIPW tip;
        tip.pszText = buffer.data();
        tip.cchTextMax = static_cast<int>(buffer.size());
        tip.iItem = s->hot;
        tip.lParam = ItemParam(s, s->hot);
        Notify(s, tip.hdr, LVN_GETINFOTIPW);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture: the press is dropped without a click or drag
      // notification, and items the band has selected stay selected.
      if (reinterpret_cast<HWND>(lParam) != hwnd && (s->pressed || s->rightPressed)) {
        s->pressed = s->rightPressed = false;
        if (s->marquee) {
          s->marquee = false;
          Invalidate(s);
        }
      }
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void KeyDown(TState* s, UINT vk) {
  NMLVKEYDOWN nk;
  nk.wVKey = static_cast<WORD>(vk);
  Notify(s, nk.hdr, LVN_KEYDOWN);
  if (s->hideFocus) {
    s->hideFocus = false;
    Invalidate(s);
  }
  // Navigation works on s->order, so the layout must be current. The handler of LVN_KEYDOWN may
  // just have changed the items.
  EnsureLayout(s);
  if (s->order.empty()) return;
  const bool ctrl = KeyHeld(VK_CONTROL), shift = KeyHeld(VK_SHIFT);
  const bool multi = !s->SingleSel();
  const int focus = s->focus;
  const int at = DisplayIndex(s, focus);
  const int last = static_cast<int>(s->order.size()) - 1;
  // Turns a display position into an item index, clamped to the ends: with last = 9, position 12
  // gives the last item and -1 the first. It needs a non-empty order, which the return above
  // ensures.
  auto byDisplay = [&](int k) { return s->order[static_cast<size_t>(std::clamp(k, 0, last))]; };
  int target = -1;
  const bool linear = s->View() == TView::Report || s->View() == TView::List;
  RECT client{};
  GetClientRect(s->hwnd, &client);
  // A list's columns hold this many items.
  const int perColumn = s->View() == TView::List
                            ? std::max(1, static_cast<int>(client.bottom) / std::max<int>(1, ItemSpacing(s, true).cy))
                            : 1;
  switch (vk) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
      if (at < 0) {
        target = byDisplay(0);
        break;
      }
      if (s->View() == TView::Report) {
        if (vk == VK_UP) target = byDisplay(at - 1);
        else if (vk == VK_DOWN) target = byDisplay(at + 1);
        else return;
      } else if (s->View() == TView::List) {
        // Left and right jump a whole column. A step past either end leaves the focus in place
        // instead of clamping: from position 3 with 10 per column, left would be -7, so nothing
        // moves.
        const int step = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_LEFT ? -perColumn : perColumn;
        if (at + step < 0 || at + step > last) target = focus;
        else target = byDisplay(at + step);
      } else {
        const UINT dir = vk == VK_UP ? LVNI_ABOVE : vk == VK_DOWN ? LVNI_BELOW : vk == VK_LEFT ? LVNI_TOLEFT : LVNI_TORIGHT;
        target = Neighbour(s, focus, dir);
        if (target < 0) target = focus;
      }
      break;
    }
    case VK_HOME: target = byDisplay(0); break;
    case VK_END: target = byDisplay(last); break;
    case VK_PRIOR:
    case VK_NEXT: {
      if (at < 0) {
        target = byDisplay(0);
        break;
      }
      if (linear) {
        // One item less than a page keeps an item of the old page in view: with 10 per page the
        // focus moves by 9.
        const int page = std::max(1, (s->View() == TView::Report ? CountPerPage(s) : perColumn) - 1);
        target = byDisplay(vk == VK_PRIOR ? at - page : at + page);
      } else {
        const int rows = std::max(1, static_cast<int>(client.bottom) / std::max<int>(1, ItemSpacing(s, s->View() == TView::SmallIcon).cy));
        target = focus;
        // Icon views have no fixed distance between rows, so the page is walked neighbour by
        // neighbour and stops at the last one found.
        for (int k = 0; k < rows; ++k) {
          const int next = Neighbour(s, target, vk == VK_PRIOR ? LVNI_ABOVE : LVNI_BELOW);
          if (next < 0) break;
          target = next;
        }
      }
      break;
    }
    case VK_SPACE:
      if (!s->Valid(focus)) return;
      if (s->Checkboxes()) {
        ToggleCheck(s, focus);
      } else if (ctrl && multi) {
        ChangeOne(s, focus, (s->StateOf(focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        s->mark = focus;
      } else if (shift && multi && s->Valid(s->mark)) {
        SelectRange(s, s->mark, focus, false);
      } else {
        SelectOnly(s, focus);
      }
      return;
    case 'A':
      if (ctrl && multi) SetItemState(s, -1, LVIS_SELECTED, LVIS_SELECTED);
      return;
    case VK_F2:
      if ((s->style & LVS_EDITLABELS) && s->Valid(focus)) EditLabel(s, focus);
      return;
    case VK_RETURN: {
      NMHDR nm;
      Notify(s, nm, NM_RETURN);
      // Activation by key has no mouse position, so the point is (0,0).
      if (s->Valid(focus)) Activate(s, focus, POINT{0, 0});
      return;
    }
    default: return;
  }
  if (!s->Valid(target)) return;
  if (shift && multi) {
    // Shift extends from the mark without moving it, so the next Shift key can shrink the range
    // again.
    SelectRange(s, s->Valid(s->mark) ? s->mark : target, target, ctrl);
    SetFocusItem(s, target);
  } else if (ctrl && multi) {
    // Ctrl alone moves only the focus; Ctrl+Space can then toggle the item reached.
    SetFocusItem(s, target);
  } else {
    SelectOnly(s, target);
  }
  EnsureVisible(s, target, false);
}

HWND EditLabel(TState* s, int item) {
  if (s->edit) EndEdit(s, true);
  // Checked after EndEdit, whose notification may have led the parent to remove items.
  if (!s->Valid(item)) return nullptr;
  HWND hwnd = s->hwnd;
  KillTimer(hwnd, kEditTimer);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Scrolling moves the label, so this comes before its rectangle is taken.
  EnsureVisible(s, item, false);
  RECT label{};
  if (!ItemRect(s, item, LVIR_LABEL, label)) return nullptr;
  const UnicodeString text = ItemText(s, item, 0);
  const int height = FontHeight(s) + 6;
  // The edit fits the label or the text plus 16, cut at the client edge but at least 24 wide: a
  // label of 50 and a text of 90 give 106, and with only 80 left to the edge the width becomes 80.
  int width = std::max<int>(label.right - label.left, TextWidth(s, text) + 16);
  RECT client{};
  GetClientRect(hwnd, &client);
  width = std::max(24, std::min<int>(width, client.right - label.left));
  // An edit taller than the label is centred on it: heights of 21 and 17 shift it up by 2. It is
  // created without WS_VISIBLE, so a refused edit does not appear.
  HWND edit = CreateWindowEx(0, u"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, label.left,
                             label.top + std::min(0, (label.bottom - label.top - height) / 2), width,
                             std::max<int>(height, label.bottom - label.top), hwnd, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), 0);
  s->edit = edit;
  s->editItem = item;
  s->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc)));
  SetProp(edit, kEditProcProp, reinterpret_cast<void*>(s->editProc));
  NMLVDISPINFOW info;
  info.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  info.item.iItem = item;
  UnicodeString copy = text;
  info.item.pszText = copy.data();
  info.item.cchTextMax = static_cast<int>(copy.size()) + 1;
  info.item.lParam = ItemParam(s, item);
  info.item.state = s->StateOf(item);
  // The second test covers a handler that ended this edit itself, in which case the window is
  // already gone.
  if (Notify(s, info.hdr, LVN_BEGINLABELEDITW) != 0 || s->edit != edit) {
    if (s->edit == edit) {
      // The state is cleared before the window is destroyed, so the subclass does not commit a
      // refused edit.
      s->edit = nullptr;
      s->editItem = -1;
      DestroyWindow(edit);
    }
    return nullptr;
  }
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
  Invalidate(s);
  return edit;
}

void EndEdit(TState* s, bool commit) {
  // Hiding or destroying the edit can take its focus away, and WM_KILLFOCUS calls EndEdit again;
  // the flag stops that inner call.
  if (!s->edit || s->endingEdit) return;
  s->endingEdit = true;
  HWND edit = s->edit;
  const int item = s->editItem;
  // The whole text, however long.
  const int length = GetWindowTextLength(edit);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowText(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  // Must be read before the edit is hidden, as hiding a focused window takes the focus from it.
  const bool hadFocus = GetFocus() == edit;
  ShowWindow(edit, SW_HIDE);
  NMLVDISPINFOW info;
  info.item.mask = LVIF_TEXT | LVIF_PARAM;
  info.item.iItem = item;
  // A null text tells the parent that the edit was cancelled.
  info.item.pszText = commit ? text.data() : nullptr;
  info.item.cchTextMax = length + 1;
  info.item.lParam = ItemParam(s, item);
  const LRESULT answer = Notify(s, info.hdr, LVN_ENDLABELEDITW);
  // The text is stored only if the parent accepts it and the item still exists. Owner data and
  // callback texts are not held here, so the parent has to store them during the notification.
  if (commit && answer != 0 && s->Valid(item) && !s->OwnerData() && !s->items[static_cast<size_t>(item)].textCallback)
    s->items[static_cast<size_t>(item)].text = UnicodeString(text.begin(), text.end());
  s->edit = nullptr;
  s->editItem = -1;
  s->editProc = nullptr;
  DestroyWindow(edit);
  // The focus returns to the list only if the edit had it; if the user moved to another window, it
  // stays there.
  if (hadFocus && IsWindow(s->hwnd)) SetFocus(s->hwnd);
  s->endingEdit = false;
  InvalidateLayout(s);
}

void Timer(TState* s, UINT_PTR id) {
  if (id != kEditTimer) return;
  // Windows timers repeat until they are killed, so this one is stopped at its first tick.
  KillTimer(s->hwnd, kEditTimer);
  if (s->editPending && s->Valid(s->focus)) EditLabel(s, s->focus);
  s->editPending = false;
}

}  // namespace lvwnd
