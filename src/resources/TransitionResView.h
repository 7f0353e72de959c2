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
// then only on a category change; the preview element is made once. The
// two snapshots a preview plays between stay until the next preview has
// taken their place, or the view goes.
#include <functional>

#include "resources/ApplyResView.h"
#include "resources/ResMediaViewKit.h"

class IResourcePageHost;
class TAction;
class TKXPhotoView;
class TListItem;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// The transition categories: the favourites, every kind, then one kind each.
enum class TTransitionCategory : Byte { Favorite = 0, All = 1, FirstKind = 2 };

using TTransitionPopupKind = TResourcePopupKind;

class TTranslationResViewFrame : public TApplyResViewFrame {
  LUMIVO_CLASS(TTranslationResViewFrame, TApplyResViewFrame)
  LUMIVO_MESSAGES(TTranslationResViewFrame)

public:
  explicit TTranslationResViewFrame(TComponent* owner);
  // Reads and translates the design, sets the captions of the buttons and
  // the menu and sets up the list (60 x 45 thumbnails, dragging, no reorder).
  void AfterConstruction();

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
  // Host, service, player and the page's two apply handlers.
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte code, const UnicodeString& caption) override { SelectTransitionCategory(code, caption); }
  void Activate() override { FillOnce(); }

  // Plays the one selected transition between the pictures at the timeline
  // cursor (or the program's two sample pictures).
  void PreviewTransition();
  void PreviewSelected() override { PreviewTransition(); }
  void AddFavoriteTransitions() { AddFavorites(); }
  void RemoveFavoriteTransitions() { RemoveFavorites(); }

  // ---- The clips of the main row
  // More than one clip selected, or one that is not the track's last.
  bool CanApplyTransition() const;
  bool HasSelectedClips() const;

  void PrepareTransitionPopup(TTransitionPopupKind kind) { PreparePopup(kind); }
  void ShowTransitionPopup(TTransitionPopupKind kind) { ShowPopup(kind); }
  bool ShowsFavorites() const override { return Category == static_cast<Byte>(TTransitionCategory::Favorite); }

  // The identifier text of a list item ("" for none).
  UnicodeString TransitionIdOf(TListItem* item) const;

  // ---- Components of the design
  TKXPhotoView* pvResource = nullptr;
  TAction *actRandom = nullptr, *actApply = nullptr;
  TPopupMenu* pmTransition = nullptr;
  TMenuItem* miSplit = nullptr;

  // ---- Handlers the design binds by name
  void pvResourceDblClick(TObject*) { ListDblClick(); }
  void actRandomExecute(TObject* sender);
  void actApplyExecute(TObject* sender);
  void pvResourceClick(TObject*) { ListClick(); }
  void pvResourceEndDrag(TObject*, TObject*, int, int) { ListEndDrag(); }
  void pvResourceKeyDown(TObject*, Word& key, TShiftState shift) { ListKeyDown(key, shift); }
  void pvResourceMouseDown(TObject*, TMouseButton button, TShiftState, int, int) { ListMouseDown(button); }
  void pvResourceStartDrag(TObject* sender, TDragObject*& dragObject);

  // ---- State
  // The page's handlers: they walk the clips and call GetTransitionToApply.
  std::function<void()> OnApplyTransitionToSelection;
  std::function<void()> OnApplyTransitionToAll;
  bool UseSelectedTransition = true;
  Byte Category = static_cast<Byte>(TTransitionCategory::All);
  UnicodeString CategoryCaption;
  bool Filled = false;

protected:
  void RunOnSelection(bool useSelected) override;
  void RunOnAll(bool useSelected) override;
  bool SelectionTakesItems() const override { return CanApplyTransition(); }
  bool TrackTakesItems() const override { return MainRowCount() > 1; }
  void AddFavorite(TKXPhotoItem* item) override;
  bool RemoveFavorite(TKXPhotoItem* item) override;

private:
  void CMShowingChanged(TMessage& m);
  void Refill();
  // The selected clips of main row 0 (their indexes) and the main track's element count.
  Integer SelectedClips(std::vector<Integer>& indexes) const;
  Integer MainTrackCount() const;
  // The pictures at the cursor the preview element plays between.
  TCursorSnapshot firstShown_, secondShown_;

};

// Makes the view as a child of parent (client-aligned) with its neighbours.
TTranslationResViewFrame* CreateTranslationResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                                        TNVTimelineService* service, TVideoPlayer* player);

// Registers the makers of the panel's views (ResourceViews.h); part of
// InstallResourceHooks.
void RegisterResourceViews();
