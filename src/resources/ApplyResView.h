#pragma once
// What the motion and transition views of the resource panel share: a list
// of items that are applied to clips of the main row, the selected one or
// one drawn at random, to the selected clips or to all of them, through two
// buttons, two arrows with their popup and the list's own clicks, drags and
// keys; and the user's favourites among the items.
//
// A view derived from TApplyResViewFrame keeps what is its own: its list's
// items and what an id is, what "apply" does to a clip, which clips can take
// an item, its preview and its drag. It names its list, popup and arrow
// actions (their design names differ) with BindParts once its design is
// read.
//
// Main thread only. The panel makes the view and hands it the host and the
// service, which outlive it.
#include <functional>

#include "controls/forms/SkinForm.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"

class IResourcePageHost;
class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXPhotoItem;
class TKXPhotoView;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// The kinds of a view's popup: the random arrow, the apply arrow, a right
// click on empty space, a right click on an item.
enum class TResourcePopupKind { RandomArrow = 0, ApplyArrow = 1, Empty = 2, Item = 3 };

class TApplyResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TApplyResViewFrame, TSkinFrame)

public:
  // usageNoun names the items in the usage events ("motion": apply_all_motion).
  TApplyResViewFrame(TComponent* owner, const char16_t* usageNoun);
  ~TApplyResViewFrame() override;

  void SetHost(IResourcePageHost* host) { host_ = host; }
  void SetTimelineService(TNVTimelineService* service) { TimelineService = service; }
  void SetPlayer(TVideoPlayer* player) { Player = player; }

  // ---- IResourceView (the panel's side)
  TCustomFrame* Frame() override { return this; }
  void SetDownloadLink(const UnicodeString&, const UnicodeString&) override {}

  // ---- Commands (each answers whether it ran): the selected item (one must
  // be selected) or random ones (the list must hold some), on the selected
  // clips or on every clip.
  bool ApplyToSelection();
  bool ApplyToAll();
  bool RandomToSelection();
  bool RandomToAll();
  // Plays the one selected item in the page's preview.
  virtual void PreviewSelected() = 0;
  void AddFavorites();
  void RemoveFavorites();

  // The clips of the main row 0 (0 without a timeline).
  Integer MainRowCount() const;

  // Sets up the popup's items for the kind (shown, enabled).
  void PreparePopup(TResourcePopupKind kind);
  // PreparePopup, then the popup at the mouse.
  void ShowPopup(TResourcePopupKind kind);
  // The enabling rules of actUpdateUpdate (also run by it).
  void UpdateCommands();
  // The list shows the favourites.
  virtual bool ShowsFavorites() const = 0;

  // ---- Components of the design both views name alike
  TKXButton* btnRandom = nullptr;
  TKXButton* btnRandomPop = nullptr;
  TKXButton* btnApply = nullptr;
  TKXButton* btnApplyPop = nullptr;
  TActionList* actUpdate = nullptr;
  TMenuItem *miRandomToCurrent = nullptr, *miRandomToAll = nullptr, *miApplyToCurrent = nullptr,
            *miApplyToAll = nullptr, *pmiAddOrDelete = nullptr;

  // ---- Handlers the designs bind by name
  void btnApplyClick(TObject* sender);
  void miApplyToCurrentClick(TObject* sender);
  void miApplyToAllClick(TObject* sender);
  void btnRandomClick(TObject* sender);
  void miRandomToCurrentClick(TObject* sender);
  void miRandomToAllClick(TObject* sender);
  void pmiAddOrDeleteClick(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);

  // ---- State
  Byte FavoriteMenuMode = 1;  // 1 add, 0 remove
  TNVTimelineService* TimelineService = nullptr;
  TVideoPlayer* Player = nullptr;
  // The element the last preview played (kept until the next one).
  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }

protected:
  // Names the parts whose design names differ; called once the design is read.
  void BindParts(TKXPhotoView* list, TPopupMenu* popup, TAction* randomArrow, TAction* applyArrow);
  // The captions of the buttons and the popup's items, the split line's too.
  void TranslateCommands(TMenuItem* split);

  // ---- The list's events, for the view's handlers of its own list.
  // A click previews unless the button is still down (a drag may start).
  void ListClick();
  void ListDblClick();
  void ListEndDrag();
  void ListKeyDown(Word key, TShiftState shift);
  void ListMouseDown(TMouseButton button);

  // What a command does to the clips: with the selected item, or random ones.
  virtual void RunOnSelection(bool useSelected) = 0;
  virtual void RunOnAll(bool useSelected) = 0;
  // Some selected clip can take an item / some clip of the track can.
  virtual bool SelectionTakesItems() const = 0;
  virtual bool TrackTakesItems() const = 0;
  // The selected item made a favourite (unless it is one); the item
  // removed from the favourites, answering whether it goes from the list.
  virtual void AddFavorite(TKXPhotoItem* item) = 0;
  virtual bool RemoveFavorite(TKXPhotoItem* item) = 0;

  bool Playing() const;
  void Refill(const std::function<void()>& fill) { fillGate_.Run(fill); }

  IResourcePageHost* host_ = nullptr;
  TComPtr<ITimelineObj> previewObject_;

private:
  void Report(const UnicodeString& prefix, const UnicodeString& suffix = UnicodeString()) const;

  const char16_t* usageNoun_;
  TKXPhotoView* list_ = nullptr;
  TPopupMenu* popup_ = nullptr;
  TAction* randomArrow_ = nullptr;
  TAction* applyArrow_ = nullptr;
  TResourceFillGate fillGate_;
};
