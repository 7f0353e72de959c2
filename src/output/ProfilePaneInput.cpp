// The profile chooser's input and state: hit testing and the mouse, keys,
// scrolling, choosing, the recent category, showing and closing.
#include <algorithm>
#include <cstdlib>

#include "output/ProfilePane.h"

namespace {

// The high word holds a signed distance, and the cast to short keeps its sign: 0xFF88 reads as
// -120, not 65416.
int WheelDelta(WPARAM wParam) { return static_cast<short>(HIWORD(wParam)); }

}  // namespace

// ---- Hit testing and the mouse ------------------------------------------------------------------------------

int TProfilePane::HitTest(int X, int Y, bool Apply) {
  const TPoint p(X, Y);
  // The result is 0 outside the client area, 1 inside it but on no row, 2 on a category and 3 on
  // an item. Without Apply nothing is highlighted, which lets the wheel ask where the pointer is
  // and leave the hot rows alone.
  int result = ClientRect().Contains(p) ? 1 : 0;
  if (result && showCategory_ && categoryRowHeight_ > 0 && CategoryRect().Contains(p)) {
    // Adding the scroll offset turns the client position into one within the whole list. With rows
    // 20 high and a scroll of 30, a point 15 below the top gives (15 + 30) / 20 = row 2. The space
    // under the last category fails the count check and stays 1.
    const int index = (Y + categoryScroll_ - CategoryRect().Top) / categoryRowHeight_;
    if (index < categories_.Count()) {
      result = 2;
      if (Apply) SetHotCategory(index);
    }
  }
  TProfileCategory* category = ActiveCategoryObject();
  if (result == 1 && category && ItemsRect().Contains(p)) {
    // Item rows differ in height, so their bottom edges are summed until one lies below Y. With a
    // scroll of 10 and heights 20 and 30, the edges are 10 and 40 below the area's top, and a
    // point at 15 is in row 1.
    int bottom = ItemsRect().Top - vertScroll_;
    for (int i = 0; i < category->Items.Count(); ++i) {
      bottom += RowHeight(i);
      if (bottom > Y) {
        result = 3;
        if (Apply) SetHotItem(i);
        break;
      }
    }
  }
  if (Apply && result != 3) SetHotItem(-1);
  return result;
}

void TProfilePane::WMMouseMove(TMessage& m) {
  const TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  const TPoint screen = ClientToScreen(p);
  // Windows also sends mouse moves when the pointer has not moved, for instance after a window
  // appears beneath it. Dropping them keeps a row made hot by the keyboard from being replaced.
  // PopupAt and DeleteItem set lastCursor_ far off the screen so that the next move gets through.
  if (screen.X == lastCursor_.x && screen.Y == lastCursor_.y) return;
  lastCursor_ = POINT{screen.X, screen.Y};
  // While the pane holds the capture, the mouse arrives as client messages even over the border
  // and scroll bar, so the non-client messages are sent from here. mouseInside_ limits the leave
  // message to one for each time the pointer goes out.
  if (GetCapture() == WindowHandle()) {
    RECT wr;
    GetWindowRect(WindowHandle(), &wr);
    const bool inWindow = PtInRect(&wr, POINT{screen.X, screen.Y});
    if (inWindow) {
      mouseInside_ = true;
      if (!ClientRect().Contains(p)) {
        const LPARAM at = PointToLParam(POINT{screen.X, screen.Y});
        const LRESULT code = SendMessage(WindowHandle(), WM_NCHITTEST, 0, at);
        SendMessage(WindowHandle(), WM_NCMOUSEMOVE, static_cast<WPARAM>(code), at);
      }
    } else if (mouseInside_) {
      mouseInside_ = false;
      // The 1 marks this leave as the pane's own, which WMNCMouseLeave hands on although the
      // capture is held.
      SendMessage(WindowHandle(), WM_NCMOUSELEAVE, 1, 0);
    }
  }
  const int hit = HitTest(p.X, p.Y, true);
  if (hit == 2) {
    // Setting a timer with the same id restarts it, so a category opens once the pointer has
    // stopped moving over the list for kHoverDelay.
    SetTimer(WindowHandle(), kHoverTimer, kHoverDelay, nullptr);
  } else if (hit == 3) {
    // Crossing into the items takes back a category change still waiting on the timer: when it
    // fires, the hot category is the active one and SetActiveCategory returns at once.
    SetHotCategory(activeCategory_);
  }
}

void TProfilePane::WMTimer(TMessage& m) {
  if (m.WParam != kHoverTimer) {
    InheritedMessage(m);
    return;
  }
  // A window timer repeats until it is killed; this one is to act once per hover.
  KillTimer(WindowHandle(), kHoverTimer);
  SetActiveCategory(hotCategory_);
}

void TProfilePane::WMLButtonDown(TMessage& m) { LeftButton(m, false); }
void TProfilePane::WMLButtonUp(TMessage& m) { LeftButton(m, m.Msg == WM_LBUTTONUP); }

void TProfilePane::LeftButton(TMessage& m, bool Up) {
  if (ComponentState().Contains(csDesigning)) return;
  const TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  const TPoint screen = ClientToScreen(p);
  const bool down = m.Msg == WM_LBUTTONDOWN;
  if (ClientRect().Contains(p)) {
    const int hit = HitTest(p.X, p.Y, true);
    if (hit == 2) {
      KillTimer(WindowHandle(), kHoverTimer);
      SetActiveCategory(hotCategory_);
    } else if (hit == 3) {
      // The press only records the row. The choice comes with the release, if that finds the
      // recorded row under the pointer, so sliding to another row before letting go chooses
      // nothing.
      if (down)
        pressedItem_ = hotItem_;
      else if (pressedItem_ == hotItem_)
        Choose(hotItem_, true);
    }
    return;
  }
  RECT wr;
  GetWindowRect(WindowHandle(), &wr);
  if (PtInRect(&wr, POINT{screen.X, screen.Y})) {
    if (Up) return;
    // The border or the scroll bar: the window's own non-client handling
    // (the bar's arrows, track and thumb) runs without the pane's capture.
    ncClick_ = true;
    // Releasing the capture sends WM_CAPTURECHANGED before the call returns. ncClick_ must be set
    // by then, or WMCaptureChanged would close the pane in the middle of the click.
    ReleaseCapture();
    pressedItem_ = -1;
    const LPARAM at = PointToLParam(POINT{screen.X, screen.Y});
    const LRESULT code = SendMessage(WindowHandle(), WM_NCHITTEST, 0, at);
    SendMessage(WindowHandle(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(code), at);
    // The scroll bar's handling can run its own message loop until the button is let go. The
    // capture is taken back only if the pane is still up after that, and ncClick_ is cleared last
    // so that it covers this change too.
    if (poppedUp_ && HandleAllocated()) SetCapture(WindowHandle());
    ncClick_ = false;
    return;
  }
  // A press outside the window dismisses the pane. A release there does not, so the button that
  // opened the pane can be let go elsewhere.
  if (!Up) CloseUp();
}

void TProfilePane::Choose(int Row, bool AskCanSelect) {
  TProfileCategory* category = ActiveCategoryObject();
  if (!category || Row < 0 || Row >= category->Items.Count()) return;
  TProfileItem* item = category->Items.Items(Row);
  bool allow = item->Enabled;
  // The item's Enabled is the starting answer, which the handler may change either way.
  if (AskCanSelect && OnCanSelect) OnCanSelect(this, item, allow);
  if (!allow) return;
  // The order matters: AddToRecent works on the selected profile, so the selection is set first.
  // OnSelect runs while the pane is still up, and OnCloseUp follows from CloseUp.
  SetItemIndex(Row);
  AddToRecent();
  if (OnSelect) OnSelect(this);
  CloseUp();
}

void TProfilePane::WMMouseWheel(TMessage& m) {
  POINT screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  const TPoint p = ScreenToClient(TPoint(screen.x, screen.y));
  const int hit = HitTest(p.X, p.Y, false);
  // Turning the wheel away from the user gives a positive delta and must lower the scroll
  // position, hence the minus in both calls. The delta is used as pixels: one notch of 120 moves
  // the list by 120.
  const int delta = WheelDelta(m.WParam);
  if (hit == 2)
    SetCategoryScroll(categoryScroll_ - delta);
  else if (hit == 3)
    ScrollItemsBy(0, -delta);
  m.Result = 0;
}

void TProfilePane::WMCaptureChanged(TMessage& m) {
  InheritedMessage(m);
  // Losing the capture to another window closes the pane. The exceptions are a pane already
  // closing, a scroll bar click passed on by LeftButton, and a change during the pane's own mouse
  // handling.
  if (!poppedUp_ || ncClick_ || mouseMessageDepth_ > 0) return;
  if (reinterpret_cast<HWND>(m.LParam) == WindowHandle()) return;
  CloseUp();
}

void TProfilePane::WMNCMouseLeave(TMessage& m) {
  SetHotItem(-1);
  // While the pane has the capture, only a leave sent by WMMouseMove, with a nonzero WParam, goes
  // on to the base class.
  if (m.WParam != 0 || GetCapture() != WindowHandle()) InheritedMessage(m);
}

// ---- Keys ------------------------------------------------------------------------------------------------

void TProfilePane::WMKeyDown(TMessage& m) {
  TProfileCategory* category = ActiveCategoryObject();
  const int rows = category ? category->Items.Count() : 0;
  switch (m.WParam) {
    case VK_RETURN:
      // With no row hot, Enter just closes the pane and the selection stays as it was.
      if (hotItem_ >= 0 && hotItem_ < rows) {
        SetItemIndex(hotItem_);
        AddToRecent();
        if (OnSelect) OnSelect(this);
      }
      CloseUp();
      break;
    case VK_ESCAPE: CloseUp(); break;
    // A hot item of -1 means that the keys work on the category list; Left goes there, and Right
    // enters the items at the first row.
    case VK_LEFT: SetHotItem(-1); break;
    case VK_RIGHT:
      if (category && hotItem_ < 0 && rows > 0) SetHotItem(0);
      break;
    case VK_UP:
    case VK_DOWN: {
      const int step = m.WParam == VK_UP ? -1 : 1;
      if (hotItem_ < 0) {
        // Switching category leaves hotItem_ at -1, so the next Up or Down moves through the
        // categories again. At either end the clamp returns the active index and nothing happens.
        if (showCategory_ && activeCategory_ >= 0)
          SetActiveCategory(std::clamp(activeCategory_ + step, 0, categories_.Count() - 1));
      } else if (rows > 0) {
        SetHotItem(std::clamp(hotItem_ + step, 0, rows - 1));
        ScrollIntoView(hotItem_);
      }
      break;
    }
    default: InheritedMessage(m); return;
  }
  m.Result = 0;
}

// ---- Scrolling -------------------------------------------------------------------------------------------

void TProfilePane::SetCategoryScroll(int Value) {
  const int visible = VisibleCategoryRows();
  // The furthest position shows the last category at the bottom: 12 categories with 8 visible at
  // 20 pixels each allow 0 to 80. When all of them fit, the inner max makes the range 0 to 0.
  Value = std::clamp(Value, 0, std::max(0, (categories_.Count() - visible) * categoryRowHeight_));
  if (Value == categoryScroll_) return;
  categoryScroll_ = Value;
  UpdateArrowButtons();
  Invalidate();
}

void TProfilePane::SetScrollPosition(int Position) {
  Position = std::clamp(Position, 0, ScrollMax());
  const int dy = Position - vertScroll_;
  if (dy == 0) return;
  vertScroll_ = Position;
  if (HandleAllocated()) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = Position;
    SetScrollInfo(WindowHandle(), SB_VERT, &si, true);
    const RECT area = ItemsRect();
    // A short move shifts the pixels already drawn and repaints just the uncovered strip; from
    // half the area's height on, all of it is repainted. In an area 300 high, a move of 100 shifts
    // and one of 150 repaints.
    if (std::abs(dy) < (area.bottom - area.top) / 2)
      ScrollWindowEx(WindowHandle(), 0, -dy, &area, &area, nullptr, nullptr, SW_ERASE | SW_INVALIDATE);
    else
      InvalidateRect(WindowHandle(), &area, false);
  }
  // The delete button follows its row.
  PlaceDeleteButton();
  // Painting now, not when the queue gets to it, keeps the rows in step with a thumb being
  // dragged.
  if (HandleAllocated()) UpdateWindow(WindowHandle());
}

void TProfilePane::ScrollItemsBy(int DX, int DY) {
  if (DX == 0 && DY == 0) return;
  if (DX != 0) horzScroll_ = std::max(0, std::min(horzScroll_ + DX, 0));  // no horizontal range
  if (DY != 0) SetScrollPosition(std::max(0, std::min(vertScroll_ + DY, ScrollMax())));
}

void TProfilePane::ScrollIntoView(int Row) {
  TProfileCategory* category = ActiveCategoryObject();
  if (!category || Row < 0 || Row >= category->Items.Count()) return;
  const TRect area = ItemsRect();
  // Row edges are taken relative to the visible area. In an area 200 high, a row from 190 to 220
  // scrolls down by 20, and one starting at -15 scrolls up by 15. A row fully in view causes no
  // scrolling.
  const int top = RowTop(Row) - area.Top;
  const int bottom = top + RowHeight(Row);
  if (bottom > area.Height())
    ScrollItemsBy(0, bottom - area.Height());
  else if (top < 0)
    ScrollItemsBy(0, top);
}

void TProfilePane::WMVScroll(TMessage& m) {
  const int code = LOWORD(m.WParam);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(WindowHandle(), SB_VERT, &si);
  int position = vertScroll_;
  // At least one pixel, so that the arrows still move when no row height is known.
  const int line = std::max(1, largestRowHeight_);
  switch (code) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= ScrollPage(); break;
    case SB_PAGEDOWN: position += ScrollPage(); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = ScrollMax(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The message carries only 16 bits of the thumb's position, so with a range of 65536 or more
      // the tracking position comes from GetScrollInfo instead.
      position = (si.nMax >= 65536 && code == SB_THUMBTRACK) ? si.nTrackPos : HIWORD(m.WParam) + si.nMin;
      break;
    default: return;
  }
  SetScrollPosition(position);
  m.Result = 0;
}

// ---- Selecting ----------------------------------------------------------------------------------------------

void TProfilePane::SetHotCategory(int Value) {
  if (Value == hotCategory_) return;
  hotCategory_ = Value;
  if (HandleAllocated()) {
    const RECT r = CategoryRect();
    InvalidateRect(WindowHandle(), &r, false);
  }
}

void TProfilePane::SetActiveCategory(int Value) {
  if (!showCategory_ || Value == activeCategory_) return;
  // A value of -1 is accepted and means that no category is active.
  if (Value < -1 || Value >= categories_.Count()) return;
  activeCategory_ = Value;
  hotCategory_ = Value;
  // The hot row, the selected row and the scroll offset all refer to the old category's rows and
  // must go before the new one is laid out. The selected profile's id stays, and the row is looked
  // up from it below, giving -1 if this category does not list it.
  hotItem_ = -1;
  itemIndex_ = -1;
  vertScroll_ = 0;
  if (TProfileCategory* category = ActiveCategoryObject()) {
    category->Fill();
    itemIndex_ = category->Items.IndexOfID(selectedProfileId_);
    // The width is fitted once per category. Without a window handle the category is only laid out
    // and stays unsized, so a later activation can still fit it.
    if (autoWidth_ && !category->Sized && HandleAllocated()) {
      RecalcSize();
      category->Sized = true;
    } else {
      LayoutItems();
    }
  }
  PlaceDeleteButton();
  Invalidate();
}

void TProfilePane::SetItemIndex(int Value) {
  if (Value == itemIndex_) return;
  itemIndex_ = Value;
  TProfileCategory* category = ActiveCategoryObject();
  // This setter goes from row to profile id, and SetSelectedProfileID goes from id to row. An id
  // of 0 stands for no selection.
  selectedProfileId_ =
      category && Value >= 0 && Value < category->Items.Count() ? category->Items.Items(Value)->ProfileID() : 0;
  RepaintItems();
  if (OnChange) OnChange(this);
}

void TProfilePane::SetHotItem(int Value) {
  if (Value == hotItem_) return;
  hotItem_ = Value;
  RepaintItems();
  PlaceDeleteButton();
}

void TProfilePane::ActivateCategoryOf(TProfileItem* Item) {
  if (!showCategory_ || !Item) return;
  int index = -1;
  // Each step is tried only if the one before found nothing: the custom category for a custom
  // item, the item's own category, then the one for all. If none exists, -1 leaves no category
  // active.
  if (Item->Custom) index = categories_.IndexOfKind(TProfileCategoryKind::Custom);
  if (index < 0) index = categories_.IndexOfID(Item->categoryid);
  if (index < 0) index = categories_.IndexOfKind(TProfileCategoryKind::All);
  SetActiveCategory(index);
}

void TProfilePane::SetSelectedProfileID(Integer Value) {
  if (Value == selectedProfileId_) return;
  // Custom profiles are searched first, so they win when an id occurs in both lists.
  TProfileItem* item = custom_.FindByID(Value);
  if (!item) item = profiles_.FindByID(Value);
  if (item) {
    TProfileCategory* active = ActiveCategoryObject();
    // The active category is kept only if it is the item's own and lists it. One that merely lists
    // it, such as the recent one, is left.
    if (showCategory_ && (!active || active->id != item->categoryid || active->Items.IndexOf(item) < 0))
      ActivateCategoryOf(item);
  }
  TProfileCategory* active = ActiveCategoryObject();
  const int row = item && active ? active->Items.IndexOf(item) : -1;
  selectedProfileId_ = Value;
  // Set after any category change, because SetActiveCategory looked the row up by the previous id.
  itemIndex_ = row;
  RepaintItems();
  ScrollIntoView(row);
  // A hidden pane may be given another size before it shows, so PopupAt scrolls to the row again.
  if (!poppedUp_) pendingScroll_ = true;
  if (OnChange) OnChange(this);
}

void TProfilePane::AddToRecent() {
  TProfileItem* item = SelectedProfile();
  const int recent = categories_.IndexOfKind(TProfileCategoryKind::Recent);
  if (!item || recent < 0) return;
  TProfileCategory* category = categories_.Items(recent);
  category->Fill();
  const int at = category->Items.IndexOf(item);
  // A new profile goes to the front and the last ones drop off beyond kRecentLimit; one already
  // listed moves to the front, so it never appears twice.
  if (at < 0) {
    category->Items.Insert(0, item);
    while (category->Items.Count() > kRecentLimit) category->Items.Delete(category->Items.Count() - 1);
    category->ResetLayout();
  } else {
    category->Items.Move(at, 0);
  }
  if (recent == activeCategory_) {
    // The chosen profile is now the first row. Only the row number changed, so itemIndex_ is set
    // directly and OnChange is not raised.
    itemIndex_ = 0;
    LayoutItems();
    Invalidate();
  }
}

void TProfilePane::DeleteItem(int Row) {
  TProfileCategory* category = ActiveCategoryObject();
  if (Row == -1 || !category) return;
  const bool custom = category->Kind == TProfileCategoryKind::Custom;
  if (!custom && category->Kind != TProfileCategoryKind::Recent) return;
  if (Row < 0 || Row >= category->Items.Count()) return;
  TProfileItem* item = category->Items.Items(Row);
  category->Items.Delete(Row);
  // Holds a custom item until OnDeleteItem has returned, since the handler receives a pointer to
  // it. For a recent item it stays empty: only the entry goes, not the profile.
  std::unique_ptr<TProfileItem> owned;
  if (custom) {
    // Out of the custom list without freeing it: the handler still sees it.
    auto handler = custom_.OnChange;
    // Silenced so that the list's change handler does not run halfway through the deletion; it is
    // put back right after.
    custom_.OnChange = nullptr;
    owned.reset(custom_.Extract(item));
    custom_.OnChange = handler;
  }
  if (OnDeleteItem) OnDeleteItem(this, category, item);
  owned.reset();
  if (Row == hotItem_) SetHotItem(-1);
  if (Row == itemIndex_) {
    itemIndex_ = -1;
    if (category->Items.Count() == 0) {
      if (profiles_.Count() > 0) {
        selectedProfileId_ = 0;  // chosen again, even when it is the same profile
        SetSelectedProfileID(profiles_.Items(0)->ProfileID());
      } else {
        SetItemIndex(-1);
      }
    } else {
      // The row that moved up into the gap is selected, or the new last one: deleting row 2 of 3
      // gives min(2, 1) = 1.
      TProfileItem* next = category->Items.Items(std::min(Row, category->Items.Count() - 1));
      // Clearing the id first gets past the early return in SetSelectedProfileID for an unchanged
      // id.
      selectedProfileId_ = 0;
      SetSelectedProfileID(next->ProfileID());
    }
  }
  category->ResetLayout();
  // Selecting another profile may have switched the category, and then this one is not on show.
  if (category == ActiveCategoryObject()) LayoutItems();
  // The row under the pointer is hot again.
  if (HandleAllocated() && poppedUp_) {
    POINT cursor;
    GetCursorPos(&cursor);
    lastCursor_ = POINT{-100000, -100000};
    const TPoint p = ScreenToClient(TPoint(cursor.x, cursor.y));
    SendMessage(WindowHandle(), WM_MOUSEMOVE, 0, PointToLParam(POINT{p.X, p.Y}));
  }
  Invalidate();
}

// ---- Showing ------------------------------------------------------------------------------------------------

void TProfilePane::PopupAt(int X, int Y) { PopupAt(X, Y, Width(), Height()); }

void TProfilePane::PopupAt(int X, int Y, int AWidth, int AHeight) {
  if (TProfileItem* chosen = SelectedProfile()) {
    ActivateCategoryOf(chosen);
    if (TProfileCategory* active = ActiveCategoryObject()) itemIndex_ = active->Items.IndexOf(chosen);
  }
  HandleNeeded();
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  int left = X, top = Y;
  // The right and bottom edges are corrected before the left and top, so a pane larger than the
  // desktop keeps its top left corner in view. On a desktop 1080 high, a pane of 300 asked for at
  // 900 opens at 780.
  if (top + AHeight > desktop.bottom) top = desktop.bottom - AHeight;
  if (left + AWidth > desktop.right) left = desktop.right - AWidth;
  if (left < desktop.left) left = desktop.left;
  if (top < desktop.top) top = desktop.top;
  SetBounds(left, top, AWidth, AHeight);
  SetWindowPos(WindowHandle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_NOACTIVATE);
  // A pane already up is only moved and resized; its focus, capture and mouse state stay.
  if (poppedUp_) return;
  poppedUp_ = true;
  SetVisible(true);
  mouseInside_ = false;
  pressedItem_ = -1;
  lastCursor_ = POINT{-100000, -100000};
  // Read before the pane takes the focus, so that CloseUp can give it back.
  focusBefore_ = GetFocus();
  if (!ComponentState().Contains(csDesigning)) {
    ::SetFocus(WindowHandle());
    SetCapture(WindowHandle());
  }
  if (pendingScroll_) {
    pendingScroll_ = false;
    // Scrolled only now because the row's place depends on the bounds set above.
    ScrollIntoView(itemIndex_);
  }
  Invalidate();
}

void TProfilePane::CloseUp() {
  if (!poppedUp_) return;
  // Cleared first: releasing the capture below sends WM_CAPTURECHANGED, and WMCaptureChanged would
  // otherwise call CloseUp again.
  poppedUp_ = false;
  KillTimer(WindowHandle(), kHoverTimer);
  pressedItem_ = -1;
  SetHotItem(-1);
  if (GetCapture() == WindowHandle()) ReleaseCapture();
  // Asked before hiding, since a hidden window loses the focus. It is handed back only if the pane
  // had it and the earlier window still exists.
  const bool hadFocus = GetFocus() == WindowHandle();
  SetVisible(false);
  if (hadFocus && focusBefore_ && IsWindow(focusBefore_)) ::SetFocus(focusBefore_);
  focusBefore_ = nullptr;
  // Raised last, when the pane's state is settled, so a handler may show it again.
  if (OnCloseUp) OnCloseUp(this);
}
