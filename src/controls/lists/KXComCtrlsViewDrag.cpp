// The skinned list view's drag and drop (drag cursors, auto-scrolling, the
// insert mark) and its custom in-place editors.
#include "controls/lists/KXComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

// ---- Drag and drop ----------------------------------------------------------------------------------------------
void TKXCustomListView::DoStartDrag(TDragObject*& dragObject) {
  // One item drags with the view's drag cursor, several with the stack of
  // pages; that cursor is remembered for when the pointer leaves a scroll zone.
  originalDragCursor_ = DragCursor();
  savedDragCursor_ = SelCount() > 1 ? KXListCursor(TKXListCursor::DragMultiIcon) : originalDragCursor_;
  SetDragCursor(savedDragCursor_);
  TCustomListView::DoStartDrag(dragObject);
}

TDragImageList* TKXCustomListView::GetDragImages() {
  // A drag image only for a single item.
  if (SelCount() != 1) return nullptr;
  return TCustomListView::GetDragImages();
}

void TKXCustomListView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  TCustomListView::DragOver(source, x, y, state, accept);
  if (state == dsDragLeave) {
    autoScroller_.Stop();
    return;
  }
  const bool horizontal = IconOptions()->Arrangement() == iaLeft;
  // A scroll bar that way: more to see than the page.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE;
  const bool canScroll = HandleAllocated() && GetScrollInfo(WindowHandle(), horizontal ? SB_HORZ : SB_VERT, &si) &&
                         si.nMax - si.nMin + 1 > static_cast<int>(si.nPage) && si.nPage > 0;
  const TKXAutoScroll zone = autoScroller_.DragOver(TPoint(x, y), horizontal, canScroll);
  TDragObject* drag = CurrentDragObject();
  auto* own = dynamic_cast<TBaseDragControlObject*>(drag);
  const bool fromHere = own && own->Control() == this;
  // The cursor shows the zone's way (while this view is the one dragged).
  if (fromHere) SetDragCursor(zone.Dir != TKXAutoScrollDir::None ? AutoScrollCursor(zone.Dir) : savedDragCursor_);
  if (drag) {
    if (zone.Dir != TKXAutoScrollDir::None)
      drag->HideDragImage();
    else
      drag->ShowDragImage();
  }
  // Dragging over itself in owner data: the item under the mouse is highlighted.
  if (fromHere && OwnerData())
    if (TListItem* item = GetItemAt(x, y)) SetDropTarget(item);
}

void TKXCustomListView::DoEndDrag(TObject* target, int x, int y) {
  autoScroller_.Stop();
  SetDragCursor(originalDragCursor_);
  TCustomListView::DoEndDrag(target, x, y);
}

// ---- The insert mark -----------------------------------------------------------------------------------------------
int TKXCustomListView::InsertMarkHitTest(int x, int y, bool& after) {
  after = false;
  if (!HandleAllocated()) return -1;
  LVHITTESTINFO hit;
  hit.pt = POINT{x, y};
  int index = static_cast<int>(SendMessage(WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (index >= 0) {
    // On an item: before it in its first half, after it in its second.
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessage(WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    after = IconOptions()->Arrangement() == iaLeft ? y > (r.top + r.bottom) / 2 : x > (r.left + r.right) / 2;
    return index;
  }
  // Off the items: the nearest one, the mark after it when it lies before the point.
  TListItem* nearest = GetNearestItem(TPoint(x, y), sdAll);
  if (!nearest) return -1;
  index = nearest->Index();
  if (index < 0 || index >= Items()->Count()) return -1;
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessage(WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  const bool before = IconOptions()->Arrangement() == iaLeft ? r.bottom <= y : (r.right <= x || r.bottom <= y);
  after = true;
  if (!before && index > 0) return index - 1;
  return index;
}

TRect TKXCustomListView::InsertMarkRect() {
  if (insertIndex_ < 0 || !HandleAllocated() || insertIndex_ >= Items()->Count()) return TRect();
  RECT item{}, first{};
  item.left = LVIR_BOUNDS;
  first.left = LVIR_SELECTBOUNDS;
  SendMessage(WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(insertIndex_), reinterpret_cast<LPARAM>(&item));
  SendMessage(WindowHandle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  const TPoint p = InsertCaretPos(TRect(item.left, item.top, item.right, item.bottom), insertAfter_,
                                  IconOptions()->Arrangement() == iaLeft, ClientWidth());
  // The mark is centred on its place.
  const int x = p.X - kInsertCaretWidth / 2;
  return TRect(x, p.Y, x + kInsertCaretWidth, p.Y + std::max<int>(1, first.bottom - first.top));
}

void TKXCustomListView::SetInsertMark(int index, DWORD flags, TDragImageList* dragImages) {
  const bool after = (flags & LVIM_AFTER) != 0;
  if (index == insertIndex_ && after == insertAfter_) return;
  const bool imageShown = dragImages && dragImages->Dragging();
  if (imageShown) dragImages->HideDragImage();
  InvalidateInsertMark(true);
  if (index < 0) {
    RemoveInsertCaret();
  } else {
    // The mark blinks as a caret does, at a steady 500 ms while it shows;
    // the user's blink time comes back when it goes.
    if (insertIndex_ < 0) {
      savedBlinkTime_ = GetCaretBlinkTime();
      SetCaretBlinkTime(kInsertCaretBlink);
    }
    insertIndex_ = index;
    insertAfter_ = after;
    // A new place shows the mark at once and starts its blink again.
    caretShown_ = true;
    if (HandleAllocated()) SetTimer(WindowHandle(), kInsertCaretTimer, GetCaretBlinkTime(), nullptr);
    InvalidateInsertMark(false);
  }
  if (HandleAllocated()) UpdateWindow(WindowHandle());
  if (imageShown) dragImages->ShowDragImage();
}

void TKXCustomListView::InvalidateInsertMark(bool erase) {
  if (!HandleAllocated()) return;
  const TRect r = InsertMarkRect();
  if (!r.IsEmpty()) InvalidateRect(WindowHandle(), reinterpret_cast<const RECT*>(&r), erase);
}

void TKXCustomListView::BlinkInsertCaret() {
  if (insertIndex_ < 0) return;
  caretShown_ = !caretShown_;
  InvalidateInsertMark(!caretShown_);
}

void TKXCustomListView::RemoveInsertCaret() {
  if (insertIndex_ >= 0) SetCaretBlinkTime(savedBlinkTime_);
  if (HandleAllocated()) KillTimer(WindowHandle(), kInsertCaretTimer);
  insertIndex_ = -1;
  insertAfter_ = false;
  caretShown_ = false;
}

void TKXCustomListView::PaintInsertMark(HDC dc) {
  const TRect r = caretShown_ ? InsertMarkRect() : TRect();
  if (r.IsEmpty()) return;
  // A 2-pixel bar with serifs stepping in over three rows at both ends.
  HBRUSH brush = CreateSolidBrush(0x00FFFF00);
  const int mid = r.Left + kInsertCaretWidth / 2 - 1;
  const RECT bar{mid, r.Top, mid + 2, r.Bottom};
  FillRect(dc, &bar, brush);
  for (int step = 0; step < 3; ++step) {
    const int inset = step + 1;
    const RECT top{r.Left + inset, r.Top + step, r.Right - inset, r.Top + step + 1};
    const RECT bottom{r.Left + inset, r.Bottom - 1 - step, r.Right - inset, r.Bottom - step};
    FillRect(dc, &top, brush);
    FillRect(dc, &bottom, brush);
  }
  DeleteObject(brush);
}

// ---- Custom in-place editors ---------------------------------------------------------------------------------------
namespace {
constexpr const char16_t* kEditorProp = u"KXListViewEditor";
}  // namespace

LRESULT TKXCustomListView::LabelEditNotify(UINT code, int index, char16_t* text, int length) {
  NMLVDISPINFOW info{};
  info.hdr.hwndFrom = WindowHandle();
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(WindowHandle()));
  info.hdr.code = code;
  info.item.iItem = index;
  info.item.lParam = OwnerData() ? 0 : reinterpret_cast<LPARAM>(Items()->Item(index));
  info.item.mask = LVIF_TEXT;
  info.item.pszText = text;
  info.item.cchTextMax = length;
  TMessage m{CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), 0};
  TCustomListView::CNNotify(m);
  return m.Result;
}

void TKXCustomListView::StartCustomEdit(int index) {
  HWND editor = customEditor_;
  if (!editor || index < 0 || index >= Items()->Count()) {
    customEditor_ = nullptr;
    editIndex_ = -1;
    return;
  }
  TListItem* item = Items()->Item(index);
  // The view's own begin notification decides, as for the control's editor.
  if (LabelEditNotify(LVN_BEGINLABELEDITW, index, nullptr, 0) != 0) {
    customEditor_ = nullptr;
    editIndex_ = -1;
    ShowWindow(editor, SW_HIDE);
    DestroyWindow(editor);
    return;
  }
  SetWindowLongPtr(editor, GWLP_ID, 1);
  const UnicodeString text = item->Caption();
  SetWindowText(editor, text.c_str());
  // On the label, 3 pixels in, at least as high as it and at most 4 narrower.
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessage(WindowHandle(), LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&label));
  RECT own{};
  GetWindowRect(editor, &own);
  const int w = std::max<int>(own.right - own.left, label.right - label.left - 4);
  const int h = std::max<int>(own.bottom - own.top, label.bottom - label.top);
  SetWindowPos(editor, HWND_TOP, label.left + 3, label.top, w, h, SWP_SHOWWINDOW);
  SetProp(editor, kEditorProp, this);
  customEditorProc_ =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CustomEditProc)));
  ::SetFocus(editor);
}

void TKXCustomListView::EndCustomEdit(bool commit) {
  HWND editor = customEditor_;
  if (!editor) return;
  const int index = editIndex_;
  customEditor_ = nullptr;
  editIndex_ = -1;
  // The editor's own procedure again, then its text whole, however long.
  if (customEditorProc_) {
    SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(customEditorProc_));
    customEditorProc_ = nullptr;
  }
  UnicodeString text;
  if (commit) {
    const int n = GetWindowTextLength(editor);
    text.resize(static_cast<size_t>(n) + 1);
    GetWindowText(editor, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
  }
  RemoveProp(editor, kEditorProp);
  ShowWindow(editor, SW_HIDE);
  if (index >= 0 && index < Items()->Count())
    LabelEditNotify(LVN_ENDLABELEDITW, index, commit ? text.data() : nullptr, static_cast<int>(text.size()));
  DestroyWindow(editor);
}

LRESULT TKXCustomListView::CustomEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* view = static_cast<TKXCustomListView*>(GetProp(hwnd, kEditorProp));
  if (!view || view->customEditor_ != hwnd) return DefWindowProc(hwnd, msg, wParam, lParam);
  WNDPROC proc = view->customEditorProc_;
  try {
    switch (msg) {
      case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
          view->EndCustomEdit(true);
          return 0;
        }
        if (wParam == VK_ESCAPE) {
          view->EndCustomEdit(false);
          return 0;
        }
        break;
      case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
      case WM_KILLFOCUS: {
        // Focus going to another window cancels.
        const LRESULT r = CallWindowProc(proc, hwnd, msg, wParam, lParam);
        if (reinterpret_cast<HWND>(wParam) != hwnd) view->EndCustomEdit(false);
        return r;
      }
      default: break;
    }
  } catch (const std::exception&) {
    if (Application) Application->HandleException(view);
    return 0;
  }
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

void TKXCustomListView::EditWndProc(TMessage& message) {
  // The colour messages of the editor go to the default procedure.
  TCustomListView::EditWndProc(message);
}
