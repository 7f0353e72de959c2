#pragma once
// The motion view of the resource panel (TMotionResViewFrame, design
// data/xforms/TMotionResViewFrame.xfm), offered in advanced projects. A
// motion is a pan-and-zoom preset of the motion library (MotionLibrary.h)
// named by an integer: a preset's index, or a favourite's stored id. The
// view lists every preset or the user's favourite motions, previews the
// clicked motion on a copy of the photo at the timeline cursor (or on the
// program's sample photo), and applies the selected motion, or random ones,
// to the selected clips or to every clip itself: only photos and blank
// slides take motions, videos keep theirs.
//
// Items carry the motion's id as their data (the resource lists,
// TransMotionLists.h).
//
// Main thread only. The panel makes the view and hands it the host and the
// service, which outlive it. The apply loops let pending messages run
// before every clip; above 20 clips they show a progress window (with
// Cancel) that they free on every way out. A preview never changes the
// project: it plays a copy, or the sample photo made once per view.
#include <functional>
#include <memory>

#include "resources/ApplyResView.h"

class IResourcePageHost;
class TAction;
class TKXComboBox;
class TKXLabel;
class TKXPhotoView;
class TListItem;
class TMenuItem;
class TMotionObj;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// Where the listed motions come from (the items of cbMotionType and the
// codes of the panel's tree): the favourites or every preset. None: nothing
// listed yet.
enum class TMotionSource : Byte { Favorite = 0, All = 1, None = 2 };

using TMotionPopupKind = TResourcePopupKind;

class TMotionResViewFrame : public TApplyResViewFrame {
  LUMIVO_CLASS(TMotionResViewFrame, TApplyResViewFrame)

public:
  // Above this many clips the apply loops show their progress window.
  static constexpr Integer kQuietClipCount = 20;

  explicit TMotionResViewFrame(TComponent* owner);
  // Reads and translates the design, fills the source box (the favourites,
  // every preset; every preset chosen), sets the captions of the buttons and
  // the menu, sets up the list and reads the motion library's presets.
  void AfterConstruction();

  // Lists the source's motions unless it is the one listed already; the
  // source box follows. Chosen while a fill runs, it is filled when that
  // fill ends.
  void SelectMotionSource(Byte code);
  // SelectMotionSource with the source box's choice (the first showing
  // lists every preset).
  void RefreshMotionSource();

  // ---- IResourceView (the panel's side)
  // Host, service and player, and the page's Play and Stop handlers (kept,
  // not called).
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte code, const UnicodeString&) override { SelectMotionSource(code); }
  void Activate() override { RefreshMotionSource(); }

  // ---- Which motion
  // The selected item's id; 0 with no item selected.
  Integer GetSelectedMotion() const;
  // The id of an item drawn uniformly over the list; 1 in place of 0 (and
  // for an empty list).
  Integer GetRandomMotion();
  // The selected motion while UseSelectedMotion, else a new random draw.
  Integer MotionToApply();

  // The motion to apply on every photo of the current main track, in order;
  // stopped by the progress window's Cancel (the clips done keep theirs).
  void ApplyToAllClips();
  // The same over the selected clips of the main row.
  void ApplyToSelectedClips();
  // Plays the one selected motion on a copy of the photo at the timeline
  // cursor, else on the sample photo.
  void PreviewMotion();
  void PreviewSelected() override { PreviewMotion(); }
  void AddFavoriteMotions() { AddFavorites(); }
  void RemoveFavoriteMotions() { RemoveFavorites(); }

  // ---- The clips
  // A photo (or blank slide) on the current main track.
  bool TrackHasPhoto() const;
  // A photo (or blank slide) among the selected clips of the main row.
  bool SelectionHasPhoto() const;

  void PrepareMotionPopup(TMotionPopupKind kind) { PreparePopup(kind); }
  void ShowMotionPopup(TMotionPopupKind kind) { ShowPopup(kind); }

  // The id a list item carries (0 for none).
  Integer MotionIdOf(const TListItem* item) const;
  // The source box shows the favourites.
  bool ShowsFavorites() const override;

  // ---- Components of the design
  TKXPhotoView* pvMotionStyle = nullptr;
  TKXComboBox* cbMotionType = nullptr;
  TKXLabel* lblCategory = nullptr;
  TAction *actRandomPop = nullptr, *actApplyPop = nullptr;
  TPopupMenu* pmMotionType = nullptr;
  TMenuItem* pmiSplit = nullptr;

  // ---- Handlers the design binds by name
  void pvMotionStyleDblClick(TObject*) { ListDblClick(); }
  void actRandomPopExecute(TObject* sender);
  void actApplyPopExecute(TObject* sender);
  void cbMotionTypeChange(TObject* sender);
  void pvMotionStyleClick(TObject*) { ListClick(); }
  void pvMotionStyleEndDrag(TObject*, TObject*, int, int) { ListEndDrag(); }
  void pvMotionStyleKeyDown(TObject*, Word& key, TShiftState shift) { ListKeyDown(key, shift); }
  void pvMotionStyleMouseDown(TObject*, TMouseButton button, TShiftState, int, int) { ListMouseDown(button); }
  void pvMotionStyleStartDrag(TObject* sender, TDragObject*& dragObject);

  // ---- State
  std::function<void()> OnPlay, OnStop;
  bool UseSelectedMotion = true;
  Byte Source = static_cast<Byte>(TMotionSource::None);
  const TMotionObj* MotionObj() const { return motionObj_.get(); }
  // The sample photo previews use with nothing at the cursor (nil until then).
  ITimelineObj* SamplePhoto() const { return samplePhoto_.Get(); }

protected:
  void RunOnSelection(bool useSelected) override;
  void RunOnAll(bool useSelected) override;
  bool SelectionTakesItems() const override { return SelectionHasPhoto(); }
  bool TrackTakesItems() const override { return TrackHasPhoto(); }
  void AddFavorite(TKXPhotoItem* item) override;
  bool RemoveFavorite(TKXPhotoItem* item) override;

private:
  void Refill();
  // Gives element (a main-track element) the motion to apply and refreshes
  // its row item; false for an element that takes no motion.
  bool ApplyMotionTo(ITimelineObj* element, IUnknown* rowItem);
  // The sample photo, made on first need; nil when it cannot be made.
  ITimelineObj* SamplePhotoForPreview();

  std::unique_ptr<TMotionObj> motionObj_;
  TComPtr<ITimelineObj> samplePhoto_;
};

// Makes the view as a child of parent (client-aligned) with its neighbours.
TMotionResViewFrame* CreateMotionResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                              TNVTimelineService* service, TVideoPlayer* player);

// Registers the panel's maker of the motion view (part of
// RegisterResourceViews).
void RegisterMotionResView();
