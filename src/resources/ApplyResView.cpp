/*
 * Runs the commands of a resource list against timeline clips and keeps the buttons, arrows and
 * popup in step with what can run. Clicks, menu items and list events end in a few shared
 * commands, which check the list and then call the derived view's RunOnSelection or RunOnAll, with
 * true for the selected item and false for random ones. Usage is reported only after a command has
 * run. UpdateCommands and PreparePopup work out enabling afresh from the list, the main row and
 * the view's own checks. BindParts has to come first, as the commands use the list without testing
 * it.
 */
#include "resources/ApplyResView.h"

#include <vector>

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/ResourcePageHost.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

// The strings are the names by which the design finds these members, so renaming a component or
// handler means changing both sides.
LUMIVO_PUBLISHED(TApplyResViewFrame) {
  p.Field(u"btnRandom", &TApplyResViewFrame::btnRandom)
   .Field(u"btnRandomPop", &TApplyResViewFrame::btnRandomPop)
   .Field(u"btnApply", &TApplyResViewFrame::btnApply)
   .Field(u"btnApplyPop", &TApplyResViewFrame::btnApplyPop)
   .Field(u"actUpdate", &TApplyResViewFrame::actUpdate)
   .Field(u"miRandomToCurrent", &TApplyResViewFrame::miRandomToCurrent)
   .Field(u"miRandomToAll", &TApplyResViewFrame::miRandomToAll)
   .Field(u"miApplyToCurrent", &TApplyResViewFrame::miApplyToCurrent)
   .Field(u"miApplyToAll", &TApplyResViewFrame::miApplyToAll)
   .Field(u"pmiAddOrDelete", &TApplyResViewFrame::pmiAddOrDelete)
   .Method(u"btnApplyClick", &TApplyResViewFrame::btnApplyClick)
   .Method(u"miApplyToCurrentClick", &TApplyResViewFrame::miApplyToCurrentClick)
   .Method(u"miApplyToAllClick", &TApplyResViewFrame::miApplyToAllClick)
   .Method(u"btnRandomClick", &TApplyResViewFrame::btnRandomClick)
   .Method(u"miRandomToCurrentClick", &TApplyResViewFrame::miRandomToCurrentClick)
   .Method(u"miRandomToAllClick", &TApplyResViewFrame::miRandomToAllClick)
   .Method(u"pmiAddOrDeleteClick", &TApplyResViewFrame::pmiAddOrDeleteClick)
   .Method(u"actUpdateUpdate", &TApplyResViewFrame::actUpdateUpdate);
}

TApplyResViewFrame::TApplyResViewFrame(TComponent* owner, const char16_t* usageNoun)
    : TSkinFrame(owner), usageNoun_(usageNoun) {}

TApplyResViewFrame::~TApplyResViewFrame() {
  // list_ is still null if BindParts never ran. The thumbnail thread is stopped here, before the
  // frame's parts are torn down.
  if (list_) list_->Items()->StopThumbThread();
}

// Keeps plain pointers and takes no ownership, so the parts must live as long as the frame uses
// them.
void TApplyResViewFrame::BindParts(TKXPhotoView* list, TPopupMenu* popup, TAction* randomArrow, TAction* applyArrow) {
  list_ = list;
  popup_ = popup;
  randomArrow_ = randomArrow;
  applyArrow_ = applyArrow;
}

void TApplyResViewFrame::TranslateCommands(TMenuItem* split) {
  // A caption of "-" is what makes a menu item draw as a separator line.
  split->SetCaption(u"-");
  btnRandom->SetCaption(Trim(GetLangString(u"INF_Random")));
  btnApply->SetCaption(Trim(GetLangString(u"INF_Apply")));
  miApplyToCurrent->SetCaption(GetLangString(u"INF_ApplyToCurrent"));
  miRandomToCurrent->SetCaption(GetLangString(u"INF_RandomToCurrent"));
  miApplyToAll->SetCaption(GetLangString(u"INF_ApplyToAll"));
  miRandomToAll->SetCaption(GetLangString(u"INF_RandomToAll"));
}

// Builds the event name around the noun: with "motion", prefix "apply_" and suffix "_btn" give
// "apply_motion_btn".
void TApplyResViewFrame::Report(const UnicodeString& prefix, const UnicodeString& suffix) const {
  ReportUsage(prefix + usageNoun_ + suffix, UnicodeString());
}

// ---- Commands ------------------------------------------------------------------------------------
bool TApplyResViewFrame::ApplyToSelection() {
  // Does no reporting itself, unlike the other three commands: the button, the menu item and the
  // double click each report a different name once this returns true.
  if (!list_->Selected()) return false;
  RunOnSelection(true);
  return true;
}

bool TApplyResViewFrame::ApplyToAll() {
  // A selection is needed even though every clip is the target, because the selected item is the
  // one applied.
  if (!list_->Selected()) return false;
  RunOnAll(true);
  Report(u"apply_all_");
  return true;
}

bool TApplyResViewFrame::RandomToSelection() {
  if (list_->Items()->Count() == 0) return false;
  RunOnSelection(false);
  Report(u"random_current_");
  return true;
}

bool TApplyResViewFrame::RandomToAll() {
  if (list_->Items()->Count() == 0) return false;
  RunOnAll(false);
  Report(u"random_all_");
  return true;
}

// ---- Favourites ----------------------------------------------------------------------------------
void TApplyResViewFrame::AddFavorites() {
  {
    // The inner block ends the hourglass before the usage report is made.
    TResourceHourglass hourglass;
    TKXPhotoList* items = list_->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (TKXPhotoItem* item = items->GetItem(i); item->Selected()) AddFavorite(item);
  }
  Report(u"favorite_");
}

void TApplyResViewFrame::RemoveFavorites() {
  TResourceHourglass hourglass;
  TKXPhotoList* items = list_->Items();
  std::vector<int> positions;
  // Positions are gathered from the end, so deleting one doesn't shift those still to come: with
  // items 1, 3 and 4 selected the order is 4, 3, 1. Going upwards, deleting 1 would move 3 to 2.
  for (int i = items->Count() - 1; i >= 0; --i)
    if (items->GetItem(i)->Selected()) positions.push_back(i);
  items->BeginUpdate();
  // The view decides whether the item also leaves the list; on false it stays where it is.
  for (int i : positions)
    if (TKXPhotoItem* item = items->GetItem(i); RemoveFavorite(item)) item->Delete();
  items->EndUpdate();
}

// ---- The clips -----------------------------------------------------------------------------------
Integer TApplyResViewFrame::MainRowCount() const {
  // A missing service, manager or row each counts as no clips, which in turn disables the commands
  // that need some.
  TNVTimeLineMgr* mgr = TimelineService ? TimelineService->GetTimelineMgr() : nullptr;
  const TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  return row ? nvtls::CountOf(row.Get()) : 0;
}

// Without a host nothing counts as playing.
bool TApplyResViewFrame::Playing() const { return host_ && host_->IsPlayingFromPage(); }

// ---- Popup and enabling --------------------------------------------------------------------------
void TApplyResViewFrame::PreparePopup(TResourcePopupKind kind) {
  const bool listed = list_->Items()->Count() > 0;
  const Integer clips = MainRowCount();
  const bool randomKind = kind == TResourcePopupKind::RandomArrow || kind == TResourcePopupKind::Empty;
  pmiAddOrDelete->SetVisible(kind == TResourcePopupKind::Empty || kind == TResourcePopupKind::Item);
  miRandomToCurrent->SetVisible(randomKind);
  miRandomToAll->SetVisible(randomKind);
  miApplyToCurrent->SetVisible(!randomKind);
  miApplyToAll->SetVisible(!randomKind);
  // A right click on an item offers only what applies it; random items come
  // from the arrow or a click on empty space.
  const bool usable = randomKind ? listed && (kind == TResourcePopupKind::RandomArrow || list_->SelCount() == 0)
                                 : list_->SelCount() == 1;
  TMenuItem* toCurrent = randomKind ? miRandomToCurrent : miApplyToCurrent;
  TMenuItem* toAll = randomKind ? miRandomToAll : miApplyToAll;
  toCurrent->SetEnabled(usable && SelectionTakesItems());
  // Applying to all also needs a clip on the main row, while the current entry relies on
  // SelectionTakesItems alone.
  toAll->SetEnabled(usable && clips > 0 && TrackTakesItems());
}

void TApplyResViewFrame::ShowPopup(TResourcePopupKind kind) {
  PreparePopup(kind);
  PopupAtMouse(popup_);
}

void TApplyResViewFrame::UpdateCommands() {
  const bool idle = !Playing();
  const bool listed = list_->Items()->Count() > 0;
  const bool selected = list_->Selected() != nullptr;
  const bool clips = MainRowCount() > 0;
  const bool track = TrackTakesItems();
  const bool selection = SelectionTakesItems();
  // The arrows carry their actions, so the actions hold their enabling.
  randomArrow_->SetEnabled(listed && clips && idle && track);
  applyArrow_->SetEnabled(selected && clips && idle && track);
  btnRandom->SetEnabled(listed && clips && idle && selection);
  btnApply->SetEnabled(selected && clips && idle && selection);
}

void TApplyResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  UpdateCommands();
  // Marks the update as dealt with, so the action list doesn't pass it on to further handlers.
  handled = true;
}

// ---- Handlers ------------------------------------------------------------------------------------
void TApplyResViewFrame::btnApplyClick(TObject*) {
  if (ApplyToSelection()) Report(u"apply_", u"_btn");
}
void TApplyResViewFrame::miApplyToCurrentClick(TObject*) {
  if (ApplyToSelection()) Report(u"apply_current_");
}
void TApplyResViewFrame::miApplyToAllClick(TObject*) { ApplyToAll(); }
void TApplyResViewFrame::btnRandomClick(TObject*) { RandomToSelection(); }
void TApplyResViewFrame::miRandomToCurrentClick(TObject*) { RandomToSelection(); }
void TApplyResViewFrame::miRandomToAllClick(TObject*) { RandomToAll(); }
void TApplyResViewFrame::pmiAddOrDeleteClick(TObject*) {
  // The mode was set by the right click that opened the popup, in ListMouseDown, and decides what
  // this one menu item does.
  if (FavoriteMenuMode == 1) AddFavorites();
  else RemoveFavorites();
}

void TApplyResViewFrame::ListClick() {
  // With the button still down the preview is left to ListEndDrag, which starts it if the drag
  // ends without a drop being taken.
  if (!IsLeftMouseButtonDown()) PreviewSelected();
}
void TApplyResViewFrame::ListDblClick() {
  if (ApplyToSelection()) Report(u"apply_", u"_click");
}
void TApplyResViewFrame::ListEndDrag() {
  // A drop that was taken has already used the item, so no preview follows.
  if (TakeResourceDrop(host_)) return;
  PreviewSelected();
}
void TApplyResViewFrame::ListKeyDown(Word key, TShiftState shift) {
  // Key codes for letters are the capitals, so 'A' matches with or without Shift. Delete does
  // nothing unless the favourites are shown.
  if (key == 'A' && shift.Contains(ssCtrl)) list_->SelectAll();
  else if (key == VK_DELETE && ShowsFavorites()) RemoveFavorites();
}
void TApplyResViewFrame::ListMouseDown(TMouseButton button) {
  const bool selected = list_->SelCount() > 0;
  if (button == mbLeft) {
    // The host is told whether anything is selected at the moment of the press, before any click
    // or drag handler runs.
    if (host_) host_->PauseResourcePreview(selected);
    return;
  }
  if (button != mbRight) return;
  // The favourites item is prepared before the popup opens, and the mode kept for
  // pmiAddOrDeleteClick. ShowPopup then sets the item's visibility by kind.
  FavoriteMenuMode = PrepareFavoriteMenuItem(pmiAddOrDelete, ShowsFavorites(), selected);
  ShowPopup(selected ? TResourcePopupKind::Item : TResourcePopupKind::Empty);
}
