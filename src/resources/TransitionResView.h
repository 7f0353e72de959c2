#pragma once
// The transition view of the resource panel (TTranslationResViewFrame,
// design data/xforms/TTranslationResViewFrame.xfm), offered in advanced
// projects. It lists the installed transitions of a kind, all of them under
// kind headings, or the favourite ones; previews the clicked transition
// between two pictures in the page's player; and decides which transition
// the page applies: the selected one or a random one, to the selected clips
// or to every clip. The applying is the page's: its two handlers walk the
// clips and ask GetTransitionToApply once per clip.
//
// Items carry the transition's identifier (TTransitionId text) as their data
// (the resource lists, TransMotionLists.h).
//
// Main thread only. The panel makes the view and hands it the host and the
// service, which outlive it. The list is filled on the first showing and
// then only on a category change; the preview element is made once.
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
class TKXPhotoView;
class TListItem;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// The transition categories: the favourites, every kind, then one kind each.
enum class TTransitionCategory : Byte { Favorite = 0, All = 1, FirstKind = 2 };

// The kinds of the transition popup: the random arrow, the apply arrow, a
// right click on empty space, a right click on an item.
enum class TTransitionPopupKind { RandomArrow = 0, ApplyArrow = 1, Empty = 2, Item = 3 };

class TTranslationResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TTranslationResViewFrame, TSkinFrame)
  LUMIVO_MESSAGES(TTranslationResViewFrame)

public:
  explicit TTranslationResViewFrame(TComponent* owner);
  ~TTranslationResViewFrame() override;
  // Reads and translates the design, sets the captions of the buttons and
  // the menu and sets up the list (60 x 45 thumbnails, dragging, no reorder).
  void AfterConstruction();

  void SetHost(IResourcePageHost* host) { host_ = host; }
  void SetTimelineService(TNVTimelineService* service) { TimelineService = service; }
  void SetPlayer(TVideoPlayer* player) { Player = player; }

  // The identifier the page applies to the next clip: the selected item's
  // ("" when none) while UseSelectedTransition, else a random one.
  UnicodeString GetTransitionToApply();
  // An item drawn uniformly over the whole list ("" for an empty list).
  UnicodeString GetRandomTransition();
  // Refills the list unless the caption is the current one (A-Z case
  // ignored). Chosen while a fill runs, it is filled when that fill ends.
  void SelectTransitionCategory(Byte code, const UnicodeString& caption);
  // Fills the list for the current category once.
  void FillOnce();

  // ---- IResourceView (the panel's side)
  TCustomFrame* Frame() override { return this; }
  // Host, service, player and the page's two apply handlers.
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte code, const UnicodeString& caption) override { SelectTransitionCategory(code, caption); }
  void Activate() override { FillOnce(); }
  void SetDownloadLink(const UnicodeString&, const UnicodeString&) override {}

  // ---- Commands (each answers whether it ran)
  bool ApplyToSelection();
  bool ApplyToAll();
  bool RandomToSelection();
  bool RandomToAll();
  // Plays the one selected transition between the pictures at the timeline
  // cursor (or the program's two sample pictures).
  void PreviewTransition();
  void AddFavoriteTransitions();
  void RemoveFavoriteTransitions();

  // ---- The clips of the main row
  // More than one clip selected, or one that is not the track's last.
  bool CanApplyTransition() const;
  bool HasSelectedClips() const;
  Integer MainRowCount() const;

  // Sets up the popup's items for the kind (shown, enabled).
  void PrepareTransitionPopup(TTransitionPopupKind kind);
  // PrepareTransitionPopup, then the popup at the mouse.
  void ShowTransitionPopup(TTransitionPopupKind kind);
  // The enabling rules of actUpdateUpdate (also run by it).
  void UpdateCommands();

  // The identifier text of a list item ("" for none).
  UnicodeString TransitionIdOf(TListItem* item) const;

  // ---- Components of the design
  TKXPhotoView* pvResource = nullptr;
  TKXButton* btnRandom = nullptr;
  TKXButton* btnRandomPop = nullptr;
  TKXButton* btnApply = nullptr;
  TKXButton* btnApplyPop = nullptr;
  TActionList* actUpdate = nullptr;
  TAction *actRandom = nullptr, *actApply = nullptr;
  TPopupMenu* pmTransition = nullptr;
  TMenuItem *miRandomToCurrent = nullptr, *miRandomToAll = nullptr, *miApplyToCurrent = nullptr,
            *miApplyToAll = nullptr, *miSplit = nullptr, *pmiAddOrDelete = nullptr;

  // ---- Handlers the design binds by name
  void btnApplyClick(TObject* sender);
  void miApplyToCurrentClick(TObject* sender);
  void pvResourceDblClick(TObject* sender);
  void miApplyToAllClick(TObject* sender);
  void btnRandomClick(TObject* sender);
  void miRandomToCurrentClick(TObject* sender);
  void miRandomToAllClick(TObject* sender);
  void actRandomExecute(TObject* sender);
  void actApplyExecute(TObject* sender);
  void pmiAddOrDeleteClick(TObject* sender);
  void pvResourceClick(TObject* sender);
  void pvResourceEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvResourceKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvResourceMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvResourceStartDrag(TObject* sender, TDragObject*& dragObject);
  void actUpdateUpdate(TBasicAction* action, bool& handled);

  // ---- State
  // The page's handlers: they walk the clips and call GetTransitionToApply.
  std::function<void()> OnApplyTransitionToSelection;
  std::function<void()> OnApplyTransitionToAll;
  bool UseSelectedTransition = true;
  Byte FavoriteMenuMode = 1;  // 1 add, 0 remove
  Byte Category = static_cast<Byte>(TTransitionCategory::All);
  UnicodeString CategoryCaption;
  TNVTimelineService* TimelineService = nullptr;
  TVideoPlayer* Player = nullptr;
  bool Filled = false;
  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }

private:
  void CMShowingChanged(TMessage& m);
  void Refill();
  bool Playing() const;
  // The selected clips of main row 0 (their indexes) and the main track's element count.
  Integer SelectedClips(std::vector<Integer>& indexes) const;
  Integer MainTrackCount() const;

  IResourcePageHost* host_ = nullptr;
  TResourceFillGate fillGate_;
  TComPtr<ITimelineObj> previewObject_;
};

// Makes the view as a child of parent (client-aligned) with its neighbours.
TTranslationResViewFrame* CreateTranslationResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                                        TNVTimelineService* service, TVideoPlayer* player);

// Registers the makers of the panel's views (ResourceViews.h); part of
// InstallResourceHooks.
void RegisterResourceViews();
