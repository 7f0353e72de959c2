// TPersonalizeFrame: what the mouse and the keyboard do on the timeline
// control. The view selects, drags, trims and moves the play-head itself;
// the page hears of it afterwards (the control raises its events once the
// view has handled the input) and turns it into the service's edits, the
// player's position and the popup menus.
#include "personalize/Slideshow.h"

#include "controls/KXTrackBar.h"
#include "core/StartupPaths.h"
#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Menus.h"
#include "model/players/PlayView.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

// The control's Tag while a double-click edit runs: changes and moves that
// the edit causes are not gestures.
constexpr NativeInt kEditBusy = 1;
constexpr Word kKeyDelete = 46, kKeyA = 65;
constexpr TEnHandlerType kDropOnItem = static_cast<TEnHandlerType>(TNVChangeType::DropOnItem);

bool IsTrim(TEnHandlerType type) { return type == tctLeftEdge || type == tctRightEdge || type == tctMove; }
bool IsDurationChange(TEnHandlerType type) { return type == tctLength || type == tctOverlap; }
bool IsTitle(TTimelineItemKind kind) { return kind == tikIntroItem || kind == tikCreditItem; }
bool IsRowClip(TTimelineItemKind kind) { return kind >= tikAudioClip && kind <= tikPresetAudioClip; }

}  // namespace

void TPersonalizeFrame::WireTimelineEvents() {
  TNVTimelineCtrl* ctrl = FTimelineCtrl;
  ctrl->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FTimelineCtrlMouseDown(sender, button, shift, x, y);
  };
  ctrl->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    FTimelineCtrlMouseMove(sender, shift, x, y);
  };
  ctrl->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FTimelineCtrlMouseUp(sender, button, shift, x, y);
  };
  ctrl->OnDblClick = [this](TObject* sender) { FTimelineCtrlDblClick(sender); };
  ctrl->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { FTimelineCtrlKeyDown(sender, key, shift); };
  ctrl->OnKeyUp = [this](TObject* sender, Word& key, TShiftState shift) { FTimelineCtrlKeyUp(sender, key, shift); };
  ctrl->OnChanging = [this](TObject* sender, INVControlItem* item, TEnHandlerType type, Int64 value, Int64 before) {
    FTimelineCtrlChanging(sender, item, type, value, before);
  };
  ctrl->OnChanged = [this](TObject* sender, TComPtr<INVControlItem>& item, TEnHandlerType type, Int64 value,
                           Int64 before) { FTimelineCtrlChanged(sender, item, type, value, before); };
  ctrl->OnMoved = [this](TObject* sender, TComPtr<INVControlItem>& item, TComPtr<INVItemList>& list) {
    FTimelineCtrlMoved(sender, item, list);
  };
}

void TPersonalizeFrame::ClearTimelineEvents() {
  TNVTimelineCtrl* ctrl = FTimelineCtrl;
  if (!ctrl) return;
  ctrl->OnMouseDown = nullptr;
  ctrl->OnMouseMove = nullptr;
  ctrl->OnMouseUp = nullptr;
  ctrl->OnDblClick = nullptr;
  ctrl->OnKeyDown = nullptr;
  ctrl->OnKeyUp = nullptr;
  ctrl->OnChanging = nullptr;
  ctrl->OnChanged = nullptr;
  ctrl->OnMoved = nullptr;
}

// ---- Shared readers -------------------------------------------------------------------------------
bool TPersonalizeFrame::IsPreviewPlaying() const { return Player && Player->IsPlaying(); }

bool TPersonalizeFrame::HotItemIsItem() const {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> hot = mgr ? mgr->GetHotItem() : nullptr;
  // The play-head handle counts: pressing it starts a drag of the play-head.
  return hot && !IsTimelineViewPart(KindOf(hot.Get()));
}

void TPersonalizeFrame::MoveCursorToItem(ITimelineTrack* track, Integer index) {
  const TComPtr<ITimelineObj> element = ElementAt(track, index);
  if (!element) return;
  TMediaTime time = StartOf(element.Get());
  if (index > 0) time += TransitionLengthOf(ElementAt(track, index - 1).Get());
  SetCursorPosition(time + 1);
}

Integer TPersonalizeFrame::FocusedMainIndex() const {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  // A transition or motion stands for the element it belongs to.
  const TTimelineItemKind kind = KindOf(focused.Get());
  if (kind == tikTransition || kind == tikMotion) focused = ParentOf(focused.Get());
  return focused ? TNVTimeLineMgr::GetItemIndex(focused.Get()) : -1;
}

TComPtr<ITimelineTrack> TPersonalizeFrame::CurrentMainTrack() const {
  return FDocument ? FDocument->GetCurrentMainTrack() : nullptr;
}

TPopupMenu* TPersonalizeFrame::PopupMenuForKind(TTimelineItemKind kind) const {
  switch (kind) {
    case tikMainRow:
    case tikMainRowEmpty: return ppmBlankSeg;
    case tikAudioRow:
    case tikSubtitleRow: return ppmTrack;
    case tikEffectRow:
    case tikClipArtRow:
    case tikPresetAudioRow:
    case tikTransition:
    case tikAudioClip:
    case tikSubtitleClip:
    case tikEffectClip:
    case tikClipArtClip:
    case tikPresetAudioClip: return ppmSelected;
    // A main element is a medium in an advanced project, a style segment in a standard one.
    case tikMainItem: return UserMode == 1 ? ppmMediaSeg : ppmStyle;
    case tikPhotoSlot: return ppmMediaSeg;
    case tikIntroItem:
    case tikCreditItem: return pmDeleteIntroCredit;
    default: return nullptr;
  }
}

// ---- Mouse ----------------------------------------------------------------------------------------
void TPersonalizeFrame::FTimelineCtrlMouseDown(TObject*, TMouseButton button, TShiftState shift, int, int) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr) return;
  const TComPtr<INVControlItem> hot = mgr->GetHotItem();
  if (button == mbLeft) {
    // What a trim of a music clip is compared with when it ends.
    FDownItemStart = TNVTimeLineMgr::GetItemStart(hot.Get());
    FDownItemLength = TNVTimeLineMgr::GetItemLength(hot.Get());
  }
  if (shift.Contains(ssShift)) {
    // Ranges belong to the keyboard handler, which extends them on every
    // keystroke while Shift is held. Held modifiers do not repeat here, so
    // a Shift+click extends the range at once, as that keystroke would.
    if (mgr->IsRangeSelecting() && HotItemIsItem() && !IsPreviewPlaying()) ExtendRange(hot.Get());
    return;
  }
  if (shift.Contains(ssRight)) FPopupItem = hot;
  // A left press on the ruler has put the play-head there (the view acts
  // first) and drags it on as its handle would: the preview follows.
  const bool onRuler = button == mbLeft && KindOf(hot.Get()) == tikRuler;
  if (!FDocument || FDocument->IsCurrentSlideshowEmpty() || (!HotItemIsItem() && !onRuler)) return;
  EnsurePlayerOnSlideshow();
  if (button == mbLeft) {
    // As when the slider is grabbed: paused now, resumed on release.
    PBTrackButtonDown(PB);
    SyncPlayerToCursor();
    if (onRuler || KindOf(hot.Get()) == tikPlayHeadHandle) FCursorDragging = true;
  }
  UpdateButtons();
}

void TPersonalizeFrame::FTimelineCtrlMouseMove(TObject*, TShiftState, int, int) {
  if (FCursorDragging) SyncPlayerToCursor();
}

void TPersonalizeFrame::FTimelineCtrlMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button == mbLeft) {
    PBTrackButtonUp(PB);
    FCursorDragging = false;
  }
  UpdateButtons();
  if (!HotItemIsItem()) return;
  // No menu over a playing preview.
  if (button != mbRight || IsPreviewPlaying()) return;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  FPopupItem = mgr ? mgr->GetHotItem() : nullptr;
  TPopupMenu* menu = PopupMenuForKind(KindOf(FPopupItem.Get()));
  if (!menu) return;
  ShowPopupMenu(menu, FTimelineCtrl->ClientToScreen(TPoint(x, y)));
}

void TPersonalizeFrame::FTimelineCtrlDblClick(TObject*) {
  if (FTimelineCtrl->Tag() == kEditBusy || !HotItemIsItem()) return;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVControlItem> hot = mgr->GetHotItem();
  FTimelineCtrl->SetTag(kEditBusy);
  // The mark goes whatever the edit does.
  struct TTagReset {
    TNVTimelineCtrl* Ctrl;
    ~TTagReset() { Ctrl->SetTag(0); }
  } reset{FTimelineCtrl};
  EnsurePlayerOnSlideshow();
  FEditCaption = false;
  // A row header of the effect, clip-art or preset-audio row shows those resources.
  SelectResourceTypeForRow(KindOf(hot.Get()));
  EditItem(hot.Get());
}

// ---- Keyboard -------------------------------------------------------------------------------------
void TPersonalizeFrame::FTimelineCtrlKeyDown(TObject*, Word& key, TShiftState shift) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr || IsPreviewPlaying()) return;
  if (key == kKeyDelete) {
    DeleteSelection();
    return;
  }
  const TComPtr<INVControlItem> focused = mgr->GetFocusedItem();
  if (!focused) return;
  if (key == kKeyA && shift.Contains(ssCtrl)) {
    SelectAllLike(focused.Get());
    return;
  }
  if (shift.Contains(ssShift)) ExtendRange(focused.Get());
}

void TPersonalizeFrame::SelectAllLike(INVControlItem* focused) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TTimelineItemKind kind = KindOf(focused);
  if (kind == tikPhotoSlot) {
    // The photos of every style of the row.
    const TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(ParentOf(focused).Get());
    for (Integer i = 0; i < CountOf(row.Get()); ++i) {
      const TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(ItemAt(row.Get(), i).Get());
      TComPtr<INVItemList> slots;
      if (info && SUCCEEDED(info->GetSubItems(slots.Put())) && slots) slots->SelectAll();
    }
  } else if (const TComPtr<INVItemList> list = TNVTimeLineMgr::GetItemList(focused)) {
    list->SelectAll();
    if (IsTitle(kind)) {
      // The titles stand beside the main row, not in it: they stay out and
      // the row's first item takes the focus.
      TComPtr<INVControlItem> intro, credit;
      if (SUCCEEDED(mgr->Timeline()->GetIntroItem(intro.Put())) && intro) intro->Deselect();
      if (SUCCEEDED(mgr->Timeline()->GetCreditItem(credit.Put())) && credit) credit->Deselect();
      if (const TComPtr<INVControlItem> first = ItemAt(list.Get(), 0)) mgr->SetFocusedItem(first.Get());
    }
  }
  mgr->Invalidate();
}

void TPersonalizeFrame::ExtendRange(INVControlItem* item) {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TTimelineItemKind kind = KindOf(item);
  Integer index = -1, slot = -1;
  TComPtr<INVItemList> list;
  if (kind == tikPhotoSlot) {
    // A photo is placed by its style's index in the row and its own in the style.
    const TComPtr<INVControlItem> style = ParentOf(item);
    list = TNVTimeLineMgr::GetItemList(style.Get());
    index = TNVTimeLineMgr::GetItemIndex(style.Get());
    slot = TNVTimeLineMgr::GetItemIndex(item);
    if (!list || index < 0 || slot < 0) return;
  } else {
    list = TNVTimeLineMgr::GetItemList(item);
    index = TNVTimeLineMgr::GetItemIndex(item);
  }
  if (!mgr->IsRangeSelecting()) {
    mgr->RangeAnchorIndex = index;
    mgr->RangeAnchorSubIndex = slot;
    mgr->RangeAnchorKind = kind;
    mgr->BeginRangeSelect();
    return;
  }
  if (kind != mgr->RangeAnchorKind) return;
  if (kind == tikPhotoSlot)
    mgr->SelectSubItemRange(list.Get(), mgr->RangeAnchorIndex, mgr->RangeAnchorSubIndex, index, slot);
  else
    mgr->SelectItemRange(list.Get(), mgr->RangeAnchorIndex, index);
}

void TPersonalizeFrame::FTimelineCtrlKeyUp(TObject*, Word&, TShiftState) {
  if (TNVTimeLineMgr* mgr = TimeLineMgr(); mgr && mgr->IsRangeSelecting()) mgr->EndRangeSelect();
  UpdateButtons();
}

// ---- Changes made in the view ----------------------------------------------------------------------
void TPersonalizeFrame::FTimelineCtrlChanging(TObject*, INVControlItem* item, TEnHandlerType type, Int64 value,
                                              Int64 before) {
  // A gesture over a playing preview (or one that the slider paused) waits.
  if (IsPreviewPlaying() || StateBeforeSeek() == 1 || value == 0 || !FTimelineService) return;
  TNVTimelineService& service = *FTimelineService;
  if (IsDurationChange(type)) {
    if (!IsTitle(KindOf(item))) {
      service.MainItemChanging(item, type, value, before);
      return;
    }
    service.IntroCreditItemChanging(item, type, value, before);
  }
  // The other tracks follow the item's new place.
  service.AudioItemChanging(item, type, value, before);
  service.OverlayItemChanging(item, type, value, before);
  ShowTotalTime();
}

void TPersonalizeFrame::FTimelineCtrlChanged(TObject*, TComPtr<INVControlItem>& item, TEnHandlerType type,
                                             Int64 value, Int64 before) {
  if (IsPreviewPlaying() || !item || FTimelineCtrl->Tag() == kEditBusy || !FTimelineService) return;
  TNVTimelineService& service = *FTimelineService;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  TComPtr<INVControlItem> hover = mgr ? mgr->GetHotItem() : nullptr;
  const TTimelineItemKind kind = KindOf(item.Get());
  const TMediaTime start = TNVTimeLineMgr::GetItemStart(item.Get());
  const TMediaTime length = TNVTimeLineMgr::GetItemLength(item.Get());

  if (MoveLaterMusic && kind == tikAudioClip && IsTrim(type)) {
    // A music clip let go where it was pressed changed nothing.
    if (start == FDownItemStart && length == FDownItemLength) return;
    service.CloseMusicGaps(item.Get(), type);
    ShowTotalTime();
    // The player keeps the slideshow it read: it reads the edit.
    ShowSlideshowAtCursor();
    ReportUsage(u"trim_music_timeline", UnicodeString());
    return;
  }
  if (IsDurationChange(type)) {
    service.MainItemChanged(item.Get(), type);
    ShowTotalTime();
    ShowSlideshowAtCursor();
    ReportUsage(u"set_duration_timeline", UnicodeString());
    return;
  }
  // Dropped on an item of its own (its transition, motion or photo): nothing moves.
  if (type == kDropOnItem && (!hover || ParentOf(hover.Get()).Get() == item.Get())) return;

  if (kind == tikMainItem || kind == tikPhotoSlot) {
    TComPtr<INVControlItem> dragged = item;
    // A reorder reads the slideshow into the player as it seeks it.
    if (service.ReorderMainItems(dragged, hover, type, value, before) && UserMode == 1)
      MoveCursorToItem(CurrentMainTrack().Get(), FocusedMainIndex());
    ShowTotalTime();
  } else if (IsRowClip(kind)) {
    if (service.RowItemMoved(item.Get(), hover.Get(), type, value, before)) {
      const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
      SetCursorPosition(TNVTimeLineMgr::GetItemStart(focused.Get()));
    }
    ShowTotalTime();
    // The clip's times were written while it was dragged.
    ShowSlideshowAtCursor();
  }
}

void TPersonalizeFrame::FTimelineCtrlMoved(TObject*, TComPtr<INVControlItem>& destination,
                                           TComPtr<INVItemList>& destinationList) {
  if (IsPreviewPlaying() || FTimelineCtrl->Tag() == kEditBusy || !destinationList || !FTimelineService) return;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  TComPtr<INVControlItem> target = destination;
  FPopupItem = nullptr;
  bool mainItemsMoved = false;
  if (UserMode == 0 && KindOf(target.Get()) == tikPhotoSlot) {
    // Photos dropped into another style: the photo now under the mouse takes the focus.
    FTimelineService->MoveSelectedPhotos(target);
    FocusItemUnderMouse();
    UpdateEditButtons();
    UpdateVoiceOverButton();
  } else {
    FTimelineService->MoveSelectedMainItems(target);
    mainItemsMoved = true;
  }
  ShowTotalTime();
  if (UserMode == 1 && mgr) MoveCursorToItem(CurrentMainTrack().Get(), FocusedMainIndex());
  // Photos moved into another style were read into the player as it sought
  // them; main items moved, here.
  if (mainItemsMoved) ShowSlideshowAtCursor();
}

void TPersonalizeFrame::FocusItemUnderMouse() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr || !FTimelineCtrl->HandleAllocated()) return;
  // The view takes the item under a screen point as its hot item.
  POINT at{};
  GetCursorPos(&at);
  SendMessage(FTimelineCtrl->Handle(), WM_NCHITTEST, 0,
              static_cast<LPARAM>(MAKELONG(static_cast<WORD>(at.x), static_cast<WORD>(at.y))));
  if (HotItemIsItem()) mgr->SetFocusedItem(mgr->GetHotItem().Get());
}
