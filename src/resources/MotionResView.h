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

#include "controls/forms/SkinForm.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"

class IResourcePageHost;
class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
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

// The kinds of the motion popup: the random arrow, the apply arrow, a right
// click on empty space, a right click on an item.
enum class TMotionPopupKind { RandomArrow = 0, ApplyArrow = 1, Empty = 2, Item = 3 };

class TMotionResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TMotionResViewFrame, TSkinFrame)

public:
  // Above this many clips the apply loops show their progress window.
  static constexpr Integer kQuietClipCount = 20;

  explicit TMotionResViewFrame(TComponent* owner);
  ~TMotionResViewFrame() override;
  // Reads and translates the design, fills the source box (the favourites,
  // every preset; every preset chosen), sets the captions of the buttons and
  // the menu, sets up the list and reads the motion library's presets.
  void AfterConstruction();

  void SetHost(IResourcePageHost* host) { host_ = host; }
  void SetTimelineService(TNVTimelineService* service) { TimelineService = service; }
  void SetPlayer(TVideoPlayer* player) { Player = player; }

  // Lists the source's motions unless it is the one listed already; the
  // source box follows. Chosen while a fill runs, it is filled when that
  // fill ends.
  void SelectMotionSource(Byte code);
  // SelectMotionSource with the source box's choice (the first showing
  // lists every preset).
  void RefreshMotionSource();

  // ---- IResourceView (the panel's side)
  TCustomFrame* Frame() override { return this; }
  // Host, service and player, and the page's Play and Stop handlers (kept,
  // not called).
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte code, const UnicodeString&) override { SelectMotionSource(code); }
  void Activate() override { RefreshMotionSource(); }
  void SetDownloadLink(const UnicodeString&, const UnicodeString&) override {}

  // ---- Which motion
  // The selected item's id; 0 with no item selected.
  Integer GetSelectedMotion() const;
  // The id of an item drawn uniformly over the list; 1 in place of 0 (and
  // for an empty list).
  Integer GetRandomMotion();
  // The selected motion while UseSelectedMotion, else a new random draw.
  Integer MotionToApply();

  // ---- Commands (each answers whether it ran)
  bool ApplyToSelection();
  bool ApplyToAll();
  bool RandomToSelection();
  bool RandomToAll();
  // The motion to apply on every photo of the current main track, in order;
  // stopped by the progress window's Cancel (the clips done keep theirs).
  void ApplyToAllClips();
  // The same over the selected clips of the main row.
  void ApplyToSelectedClips();
  // Plays the one selected motion on a copy of the photo at the timeline
  // cursor, else on the sample photo.
  void PreviewMotion();
  void AddFavoriteMotions();
  void RemoveFavoriteMotions();

  // ---- The clips
  Integer MainRowCount() const;
  // A photo (or blank slide) on the current main track.
  bool TrackHasPhoto() const;
  // A photo (or blank slide) among the selected clips of the main row.
  bool SelectionHasPhoto() const;

  // Sets up the popup's items for the kind (shown, enabled).
  void PrepareMotionPopup(TMotionPopupKind kind);
  // PrepareMotionPopup, then the popup at the mouse.
  void ShowMotionPopup(TMotionPopupKind kind);
  // The enabling rules of actUpdateUpdate (also run by it).
  void UpdateCommands();

  // The id a list item carries (0 for none).
  Integer MotionIdOf(const TListItem* item) const;
  // The source box shows the favourites.
  bool ShowsFavorites() const;

  // ---- Components of the design
  TKXPhotoView* pvMotionStyle = nullptr;
  TKXButton* btnRandom = nullptr;
  TKXButton* btnRandomPop = nullptr;
  TKXButton* btnApply = nullptr;
  TKXButton* btnApplyPop = nullptr;
  TKXComboBox* cbMotionType = nullptr;
  TKXLabel* lblCategory = nullptr;
  TActionList* actUpdate = nullptr;
  TAction *actRandomPop = nullptr, *actApplyPop = nullptr;
  TPopupMenu* pmMotionType = nullptr;
  TMenuItem *miRandomToCurrent = nullptr, *miRandomToAll = nullptr, *miApplyToCurrent = nullptr,
            *miApplyToAll = nullptr, *pmiSplit = nullptr, *pmiAddOrDelete = nullptr;

  // ---- Handlers the design binds by name
  void btnApplyClick(TObject* sender);
  void miApplyToCurrentClick(TObject* sender);
  void pvMotionStyleDblClick(TObject* sender);
  void miApplyToAllClick(TObject* sender);
  void btnRandomClick(TObject* sender);
  void miRandomToCurrentClick(TObject* sender);
  void miRandomToAllClick(TObject* sender);
  void actRandomPopExecute(TObject* sender);
  void actApplyPopExecute(TObject* sender);
  void cbMotionTypeChange(TObject* sender);
  void pmiAddOrDeleteClick(TObject* sender);
  void pvMotionStyleClick(TObject* sender);
  void pvMotionStyleEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvMotionStyleKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvMotionStyleMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvMotionStyleStartDrag(TObject* sender, TDragObject*& dragObject);
  void actUpdateUpdate(TBasicAction* action, bool& handled);

  // ---- State
  std::function<void()> OnPlay, OnStop;
  Byte FavoriteMenuMode = 1;  // 1 add, 0 remove
  bool UseSelectedMotion = true;
  Byte Source = static_cast<Byte>(TMotionSource::None);
  TNVTimelineService* TimelineService = nullptr;
  TVideoPlayer* Player = nullptr;
  const TMotionObj* MotionObj() const { return motionObj_.get(); }
  // The sample photo previews use with nothing at the cursor (nil until then).
  ITimelineObj* SamplePhoto() const { return samplePhoto_.Get(); }
  // The element the last preview played (kept until the next one).
  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }

private:
  void Refill();
  bool Playing() const;
  // Gives element (a main-track element) the motion to apply and refreshes
  // its row item; false for an element that takes no motion.
  bool ApplyMotionTo(ITimelineObj* element, IUnknown* rowItem);
  // The sample photo, made on first need; nil when it cannot be made.
  ITimelineObj* SamplePhotoForPreview();

  IResourcePageHost* host_ = nullptr;
  TResourceFillGate fillGate_;
  std::unique_ptr<TMotionObj> motionObj_;
  TComPtr<ITimelineObj> samplePhoto_;
  TComPtr<ITimelineObj> previewObject_;
};

// Makes the view as a child of parent (client-aligned) with its neighbours.
TMotionResViewFrame* CreateMotionResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                              TNVTimelineService* service, TVideoPlayer* player);

// Registers the panel's maker of the motion view (part of
// RegisterResourceViews).
void RegisterMotionResView();
