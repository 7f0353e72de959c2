// The designer frame's page editing tools: the selection, alignment, frames
// added and deleted, texts deleted, and the page's keys.
#include <algorithm>

#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Menus.h"

namespace {

bool IsKind(const TDVDMenuItem* item, TDVDMenuItemKind kind) { return item && item->Kind() == Byte(kind); }

// The list of the page frees the element; nothing may hold it afterwards.
void FreeElement(TDVDMenuPageEx* page, TDVDMenuItem* item, std::vector<TDVDMenuItem*>& selection) {
  // Elements not picked leave the selection as it was, and the order of the others is kept, which
  // matters because the last entry is used as the alignment reference.
  selection.erase(std::remove(selection.begin(), selection.end(), item), selection.end());
  page->Items()->Remove(item);
}

void ShowToolMessage(const char16_t* id, TMsgBoxKind kind) {
  ShowSkinMsgBox(GetLangString(id), int(kind));
}

}  // namespace

// ---- Selection ---------------------------------------------------------------------------------

void TDVDMenuDesignFrame::ClearSelection() { selection_.clear(); }

// Keeps selection_ in step with what the page shows as selected. With two or more selected, the
// order of picking is kept, because the last entry becomes the focused item that AlignSelection
// measures against. With one or none, the list is rebuilt to hold at most one element and the
// alignment buttons go off.
void TDVDMenuDesignFrame::OnSelectionChange(TDVDMenuItem* element) {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (!page) return;
  if (page->SelectedCount() > 1) {
    // No particular element was named, as after Ctrl+A, so the list is rebuilt from the page in
    // list order.
    if (!element) {
      selection_.clear();
      for (TDVDMenuItem* item : *page->Items())
        if (item->Visible() && item->Selected()) selection_.push_back(item);
    } else if (ctrlHeld_) {
      // The two tests below exclude each other, so the iterator is not used after the erase. An
      // element that is already listed is not added a second time.
      const auto at = std::find(selection_.begin(), selection_.end(), element);
      if (!element->Selected() && at != selection_.end()) selection_.erase(at);
      if (element->Selected() && at == selection_.end()) selection_.push_back(element);
    }
    if (!selection_.empty()) page->SetFocusedItem(selection_.back());
    UpdateAlignButtons(true);
    page->Invalidate();
    return;
  }
  selection_.clear();
  if (element && element->Selected()) {
    selection_.push_back(element);
  } else {
    // At most one element is selected on this path, so the search can stop at the first hit.
    for (TDVDMenuItem* item : *page->Items())
      if (item->Selected()) {
        selection_.push_back(item);
        page->SetFocusedItem(item);
        break;
      }
  }
  UpdateAlignButtons(false);
}

// Moves the focus within a multiple selection without changing selection_. An element that is
// itself selected becomes the new alignment reference; otherwise the one picked last takes that
// place.
void TDVDMenuDesignFrame::OnItemSelect(TDVDMenuItem* element) {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (!page) return;
  if (page->SelectedCount() < 2) {
    page->Invalidate();
    return;
  }
  TDVDMenuItem* focused = element && element->Selected() ? element : nullptr;
  if (!focused && !selection_.empty()) focused = selection_.back();
  if (focused) page->SetFocusedItem(focused);
  page->Invalidate();
  UpdateAlignButtons(true);
}

void TDVDMenuDesignFrame::OnPageMouseDown() { UpdateAlignButtons(false); }

// Writes the selected labels back into the page's stored texts. Label n belongs to text n, so the
// two lists must keep the same order; a label whose index has no text is passed over.
void TDVDMenuDesignFrame::OnItemsChanged() {
  TDVDMenuPageEx* page = GetCurrentPage();
  TDVDMenuPageProperty* property = properties_->Items(pageIndex_);
  if (!page || !property) return;
  for (TDVDMenuItem* item : selection_) {
    auto* label = dynamic_cast<TDVDMenuLabel*>(item);
    const int index = label ? page->IndexOfLabel(label) : -1;
    if (index >= 0 && index < property->Texts.GetCount()) CopyLabelToMenuText(property->Texts.GetItem(index), label);
  }
  SetModified(true);
}

// Buttons are found by the start of their component name, so a new alignment button joins in as
// soon as its name begins with btnAlign.
void TDVDMenuDesignFrame::UpdateAlignButtons(bool enable) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->Name().starts_with(u"btnAlign"))
      control->SetEnabled(enable);
  if (!enable) return;
  // Same width and height only make sense among elements of one kind, and
  // a text's size follows its font.
  bool sameSize = !selection_.empty();
  // Two frames leave the size buttons on. A frame and a button, or a selection with a text in it,
  // turn them off even though the other alignment buttons stay on.
  for (TDVDMenuItem* item : selection_)
    if (IsKind(item, TDVDMenuItemKind::Label) || item->Kind() != selection_.front()->Kind()) sameSize = false;
  if (btnAlignWidthLarge) btnAlignWidthLarge->SetEnabled(sameSize);
  if (btnAlignHeightLarge) btnAlignHeightLarge->SetEnabled(sameSize);
}

// ---- Alignment ---------------------------------------------------------------------------------

bool TDVDMenuDesignFrame::IsOutOfPage(const TRect& bounds, const TRect& page) {
  // Touching an edge still counts as inside: on a page 768 wide a right edge of 768 passes and 769
  // does not.
  return bounds.Left < page.Left || bounds.Top < page.Top || bounds.Right > page.Right ||
         bounds.Bottom > page.Bottom;
}

// The mode comes from the sender's Tag and not from the handler's name. The range is checked first
// because any integer could be cast to the enum.
void TDVDMenuDesignFrame::btnAlignRightClick(TObject* sender) {
  if (auto* component = dynamic_cast<TComponent*>(sender))
    if (component->Tag() >= 0 && component->Tag() <= Integer(TAlignMode::SameHeight))
      AlignSelection(TAlignMode(component->Tag()));
}

// Moves or resizes the selected elements one after another, measured against the focused element.
// Nothing is rolled back: if one would leave the page the run stops there, and those handled
// before keep their new place.
void TDVDMenuDesignFrame::AlignSelection(TAlignMode mode) {
  TDVDMenuPageEx* page = GetCurrentPage();
  auto* focused = page ? dynamic_cast<TDVDMenuItem*>(page->FocusedItem()) : nullptr;
  if (!focused) return;
  // Read once before the loop, so every element is measured against the same rectangle even when
  // the focused one is in the selection and moves too.
  const TRect reference = focused->GetLogicalRect();
  const TRect pageRect(0, 0, page->PageWidth(), page->PageHeight());
  // A copy: an element may leave the page's selection while it moves.
  const std::vector<TDVDMenuItem*> elements = selection_;
  for (TDVDMenuItem* item : elements) {
    const TRect r = item->GetLogicalRect();
    const int w = r.Width(), h = r.Height();
    const bool label = IsKind(item, TDVDMenuItemKind::Label);
    TRect next = r;
    switch (mode) {
      case TAlignMode::Right: next = TRect(reference.Right - w, r.Top, reference.Right, r.Bottom); break;
      case TAlignMode::Left: next = TRect(reference.Left, r.Top, reference.Left + w, r.Bottom); break;
      case TAlignMode::Top: next = TRect(r.Left, reference.Top, r.Right, reference.Top + h); break;
      case TAlignMode::Bottom: next = TRect(r.Left, reference.Bottom - h, r.Right, reference.Bottom); break;
      case TAlignMode::Middle: {
        // Both halves are rounded down separately. With a reference at top 100 and height 50, an
        // element 31 high gets 100 + 25 - 15 = 110 as its top.
        const int top = reference.Top + reference.Height() / 2 - h / 2;
        next = TRect(r.Left, top, r.Right, top + h);
        break;
      }
      // Only this mode ignores the reference and uses the page width: on a page 768 wide an
      // element 201 wide gets its left edge at 384 - 100 = 284. The vertical position stays.
      case TAlignMode::PageCenter: {
        const int left = pageRect.Width() / 2 - w / 2;
        next = TRect(left, r.Top, left + w, r.Bottom);
        break;
      }
      // The left edge stays and the right edge moves. An element at 600 given a width of 200 would
      // end at 800, which a page 768 wide refuses below.
      case TAlignMode::SameWidth:
        if (!label) next.Right = r.Left + reference.Width();
        break;
      case TAlignMode::SameHeight:
        if (!label) next.Bottom = r.Top + reference.Height();
        break;
    }
    if (IsOutOfPage(next, pageRect)) {
      ShowToolMessage(u"DVDMenuDesignFrame.OutRangleMessage", TMsgBoxKind::Error);
      break;
    }
    if (next != r) item->SetLogicalBounds(next);
  }
  page->Invalidate();
  SetModified(true);
}

// ---- Frames ------------------------------------------------------------------------------------

void TDVDMenuDesignFrame::SetupAllPageItems() {
  // Each page is told how many frames the pages before it hold. A frame added or deleted on one
  // page shifts that number for the later ones, so all pages are set up again and not just the
  // changed one.
  for (int p = 0; p < pages_->Count(); ++p) SetupPageItems(FramesUpTo(p - 1), p, true);
}

void TDVDMenuDesignFrame::AddFrameAtPoint(TDVDMenuPageEx* page) {
  const int index = pages_->IndexOf(page);
  // An unknown page gives -1 and is refused together with the last page. PmPopup greys the menu
  // item on the last page by the same limit.
  if (index < 0 || index >= pages_->Count() - 1) return;
  TDVDMenuFrame* model = page->GetFrame(0);
  if (!model) return;
  const TRect size = model->GetLogicalRect();
  TDVDMenuFrame* frame = page->AddFrame();
  frame->SetResFolder(model->ResFolder());
  frame->SetAltResFolder(model->AltResFolder());
  frame->LoadPicture(model->PictureFile());
  // At the popup point, moved left and up as far as the page needs.
  const double zoom = page->Zoom() > 0 ? page->Zoom() : 1.0;
  // The stored point is in screen pixels. Client position plus scroll offset, divided by the zoom,
  // gives page units: 150 plus a scroll of 50 at zoom 0.5 becomes 400.
  const TPoint client = page->ScreenToClient(popupPoint_);
  const TDiagramPageInfo info = frame->GetPageInfo();
  int left = int((client.X + info.ScrollX) / zoom);
  int top = int((client.Y + info.ScrollY) / zoom);
  // A frame 200 wide dropped at 700 on a page 768 wide moves back to 568. The max comes last, so a
  // frame wider than the page starts at 0 and not at a negative place.
  left = std::max(0, std::min(left, page->PageWidth() - size.Width()));
  top = std::max(0, std::min(top, page->PageHeight() - size.Height()));
  frame->SetLogicalBounds(TRect(left, top, left + size.Width(), top + size.Height()));
  frame->Show();
  // One slideshow moved onto this page: a last page left without any
  // slideshow goes.
  const Integer slideshows = contexts_->Count();
  // Counts the frames on all pages but the last. With 8 slideshows and 8 such frames the last page
  // has nothing to show; the first test keeps the only page from being deleted.
  if (pages_->Count() > 1 && FramesUpTo(pages_->Count() - 2) >= slideshows) {
    DeletePage(pages_->Count() - 1);
    // Count has already dropped by one here, so this asks whether the current page has just become
    // the last.
    if (pageIndex_ == pages_->Count() - 1) SetButtonVisible(GetCurrentPage(), 5, false);
  }
  SetupAllPageItems();
  UpdateNavButtons();
  SetModified(true);
}

void TDVDMenuDesignFrame::RemoveTrailingHiddenFrames(TDVDMenuPageEx* page) {
  // Works from the end and stops at the first visible frame, so a hidden frame between visible
  // ones stays. Visible, hidden, visible, hidden loses just its final frame.
  while (page && page->FrameCount() > 0) {
    TDVDMenuFrame* last = page->GetFrame(page->FrameCount() - 1);
    if (last->Visible()) return;
    FreeElement(page, last, selection_);
  }
}

// Returns true only when the frame has been freed, after which the caller must not touch it.
// Marking the menu modified and repainting are left to the callers; a refusal shows its own
// message and changes nothing.
bool TDVDMenuDesignFrame::DeleteFrame(TDVDMenuPageEx* page, TDVDMenuFrame* frame) {
  if (!page || !frame) return false;
  // Hidden frames still count in FrameCount, so the visible ones are tested as well: one visible
  // frame beside two hidden ones may not be deleted.
  if (page->FrameCount() <= 1 || page->LeadingVisibleFrames() <= 1) {
    ShowToolMessage(u"DVDMenuDesignFrame.ForbiddenDeleteLastFrame", TMsgBoxKind::Information);
    return false;
  }
  FreeElement(page, frame, selection_);
  // Every frame numbered again, so the last page knows which ones are spare.
  RenumberFrames();
  RemoveTrailingHiddenFrames(pages_->LastPage());
  // With 8 slideshows and 7 frames left, one slideshow has lost its place and pages are added for
  // it. The button is set first, while LastPage still means the page that is about to get a
  // successor.
  if (FramesUpTo(pages_->Count() - 1) < contexts_->Count()) {
    SetButtonVisible(pages_->LastPage(), 5, true);
    AddPagesForUnshownSlideshows();
  }
  SetupAllPageItems();
  UpdateNavButtons();
  return true;
}

void TDVDMenuDesignFrame::miAddFrameClick(TObject*) { AddFrameAtPoint(GetCurrentPage()); }

void TDVDMenuDesignFrame::miDeleteFrameClick(TObject*) {
  TDVDMenuPageEx* page = GetCurrentPage();
  auto* frame = page ? dynamic_cast<TDVDMenuFrame*>(page->FocusedItem()) : nullptr;
  if (!frame || !DeleteFrame(page, frame)) return;
  page->Invalidate();
  SetModified(true);
}

// ---- Deleting the selection --------------------------------------------------------------------

void TDVDMenuDesignFrame::DeleteSelectedItems(TDVDMenuPageEx* page) {
  if (!page) return;
  // May be null; then the labels are still deleted but there are no stored texts to go with them.
  TDVDMenuPageProperty* property = properties_->Items(pages_->IndexOf(page));
  bool deleted = false;
  // Each pass either takes an element out of selection_ or leaves the loop. FreeElement does the
  // taking out for frames and labels, so they need no pop here.
  while (!selection_.empty()) {
    TDVDMenuItem* item = selection_.back();
    // A button ends the deletion. Elements picked after it are already gone, since the list is
    // worked from the back, and those picked before it stay selected.
    if (IsKind(item, TDVDMenuItemKind::Button)) {
      ShowToolMessage(u"DVDMenuDesignFrame.ForbiddenDeleteBotton", TMsgBoxKind::Information);
      break;
    }
    if (auto* frame = dynamic_cast<TDVDMenuFrame*>(item)) {
      if (!DeleteFrame(page, frame)) break;
    } else if (auto* label = dynamic_cast<TDVDMenuLabel*>(item)) {
      // The index must be read before the label is freed. Text and label go together, so the later
      // texts still match the later labels.
      const int index = page->IndexOfLabel(label);
      if (property && index >= 0 && index < property->Texts.GetCount()) property->Texts.Delete(index);
      FreeElement(page, label, selection_);
    } else {
      // Other kinds stay on the page and merely lose their place in the selection; without the pop
      // the loop would meet the same element for ever.
      selection_.pop_back();
      continue;
    }
    deleted = true;
  }
  // Any deletion is a change to save.
  if (deleted) SetModified(true);
  if (selection_.size() < 2) {
    UpdateAlignButtons(false);
  } else {
    page->SetFocusedItem(selection_.back());
    UpdateAlignButtons(true);
  }
  page->Invalidate();
}

void TDVDMenuDesignFrame::miDeleteTextClick(TObject*) { DeleteSelectedItems(GetCurrentPage()); }

void TDVDMenuDesignFrame::miSaveAsTemplateClick(TObject*) {
  if (templateList_) templateList_->SaveAsTemplate();
}

// ---- Popup menu --------------------------------------------------------------------------------

void TDVDMenuDesignFrame::PmPopup(TObject*) {
  POINT cursor{};
  // Kept now because the cursor will have moved to the menu item by the time AddFrameAtPoint needs
  // the place. If the call fails the previous point stays.
  if (GetCursorPos(&cursor)) popupPoint_ = TPoint(cursor.x, cursor.y);
  TDVDMenuPageEx* page = GetCurrentPage();
  auto* focused = page ? dynamic_cast<TDVDMenuItem*>(page->FocusedItem()) : nullptr;
  const bool single = page && page->SelectedCount() == 1;
  const bool notLast = pageIndex_ >= 0 && pageIndex_ < pages_->Count() - 1;
  const bool label = single && IsKind(focused, TDVDMenuItemKind::Label);
  const bool frame = single && IsKind(focused, TDVDMenuItemKind::Frame);
  const bool button = single && IsKind(focused, TDVDMenuItemKind::Button);
  for (TMenuItem* item : {miEditText, miDeleteText})
    if (item) item->SetVisible(label);
  for (TMenuItem* item : {miChangeFrame, miEditFrameContext, miFrameEditorStyle, miFrameEditorContent})
    if (item) item->SetVisible(frame);
  if (miChangeButtonStyle) miChangeButtonStyle->SetVisible(button);
  if (miAddText) miAddText->SetVisible(!focused);
  if (miAddFrame) {
    miAddFrame->SetEnabled(notLast && !focused);
    // The pattern is the translated caption, kept on each language change.
    const Integer frames = page ? FramesUpTo(pageIndex_) : 0;
    // The caption carries the number the new frame would get: with 7 frames up to and including
    // this page it shows 8.
    miAddFrame->SetCaption(Format(addFramePattern_, {Integer(frames + 1)}));
  }
  if (miDeleteFrame)
    miDeleteFrame->SetEnabled(page && page->LeadingVisibleFrames() > 1 && single &&
                              IsKind(focused, TDVDMenuItemKind::Frame));
  if (miSave) miSave->SetEnabled(modified_);
  if (miSaveAsTemplate) miSaveAsTemplate->SetEnabled(templateList_ != nullptr);
}

// ---- Keys --------------------------------------------------------------------------------------

void TDVDMenuDesignFrame::OnPageKeyDown(TObject*, Word& key, TShiftState shift) {
  TDVDMenuPageEx* page = GetCurrentPage();
  // Noted before the checks below, so the key state is right even when the page is not in design
  // mode. OnSelectionChange reads it to tell adding to a selection from other changes.
  if (key == VK_CONTROL) ctrlHeld_ = true;
  if (!page || !page->HasPanelOption(TDiagramPanelOption::Designing)) return;
  // Escape cancels a drag in the page itself.
  if (key == VK_DELETE) {
    DeleteSelectedItems(page);
  } else if (key == 'A' && shift.Contains(ssCtrl)) {
    page->SelectAllItems(true);
    // Passing null makes the handler read the whole selection from the page instead of adding one
    // element.
    OnSelectionChange(nullptr);
  }
}

void TDVDMenuDesignFrame::OnPageKeyUp(TObject*, Word& key, TShiftState) {
  if (key == VK_CONTROL) ctrlHeld_ = false;
}
