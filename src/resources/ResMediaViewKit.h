#pragma once
// What the clip-art, effect, preset-music and intro/credit views of the
// resource panel share: each lists installed items as thumbnails, previews
// the clicked item, applies it with an Apply button bound to an action, a
// double click or a drop on the timeline, and starts drags of one item.
// TResMediaViewKit holds their common state (the page host, the timeline
// service and the page's player they were handed) and the steps they take
// alike; each view owns one and attaches its list and Apply action to it
// once its design is read.
//
// TCursorSnapshot owns a snapshot picture the page made at the timeline
// cursor and deletes it when it goes, or when the program ends while it is
// still held, unless the page answered with a picture of the program's own
// (its placeholder when nothing lies at the cursor), which must stay.
//
// Main thread only. The host, the service and the player outlive the views.
#include <functional>
#include <memory>

#include "controls/forms/SkinForm.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/System.h"

class IResourcePageHost;
class TAction;
class TKXPhotoView;
class TListItem;
class TNVTimeLineMgr;
class TNVTimelineService;
class TRQResource;
class TVideoPlayer;

// A preview element plays 4 s from 0.
inline constexpr Int64 kResourcePreviewLength = 40000000;

class TCursorSnapshot {
public:
  TCursorSnapshot() = default;
  explicit TCursorSnapshot(UnicodeString path);
  ~TCursorSnapshot() { Delete(); }
  TCursorSnapshot(const TCursorSnapshot&) = delete;
  TCursorSnapshot& operator=(const TCursorSnapshot&) = delete;
  // Deletes the picture held and holds path instead.
  void Reset(UnicodeString path = UnicodeString());
  const UnicodeString& Path() const { return path_; }

private:
  void Delete();
  UnicodeString path_;
};

// Sets a flag while it lives and then puts back what it was (also when
// what runs meanwhile fails, and when a nested scope set it too).
class TFlagScope {
public:
  explicit TFlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = before_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
  bool before_;
};

class TResMediaViewKit {
public:
  // The list and the Apply action of the view's design.
  void Attach(TKXPhotoView* list, TAction* apply) {
    List = list;
    Apply = apply;
  }
  // Keeps the host, the service and the page's player (the panel hands
  // the music view no player).
  void Take(const TResourceViewDeps& deps);

  TKXPhotoView* List = nullptr;
  TAction* Apply = nullptr;
  IResourcePageHost* Host = nullptr;
  TNVTimelineService* Service = nullptr;
  TVideoPlayer* Player = nullptr;

  // The item's file as the catalogue lists it ("" for none), and that file
  // with its extension changed to the scene file's ".swf".
  UnicodeString FileOf(TListItem* item) const;
  UnicodeString SceneOf(TListItem* item) const;
  TListItem* Selected() const;
  int SelCount() const;

  // The page plays its slideshow from its Play button.
  bool Playing() const;
  // The page's aspect code: its player's, else the user's project setting.
  Integer AspectCode() const;
  void PausePlayer();
  void StopPlayer();

  // actUpdate's rule: Apply enabled exactly when one item is selected and
  // the page does not play its slideshow.
  void UpdateApply();
  // A change of the selection: Apply enabled when any item is selected.
  void SelectionChanged();

  // The left button went down on the list: the page pauses its slideshow
  // when it plays (and the view has a selection). The click that follows a
  // pause previews nothing; ClickPreviews answers and forgets that.
  bool PauseOnMouseDown();
  bool ClickPreviews();

  // A drag carries one item: some item selected, one focused, at most one
  // selected.
  bool CanStartDrag() const;
  // The timeline manager's dragged kind (nothing without a manager).
  void SetDraggedKind(Integer kind) const;
  TNVTimeLineMgr* Mgr() const;

  // After an insertion: the page leaves its storyboard for the timeline
  // and the timeline repaints.
  void ShowInserted() const;
  // The timeline repaints.
  void RepaintTimeline() const;

  // The view's preview element: made by create on first need, playing 4 s
  // from 0; false (logged) when it cannot be made.
  static bool MakePreviewElement(TComPtr<ITimelineObj>& element, bool (*create)(TComPtr<ITimelineObj>&));

  // The installed library, read on first use (the set-up file beside the
  // program).
  TRQResource& Library();
  // Fills the list; a fill never overlaps another: one asked for while a
  // fill runs is done when that fill ends (the fill reads the latest choice).
  void Fill(const std::function<void()>& fill);
  // Fill, the first time only (the first showing).
  void FillOnce(const std::function<void()>& fill);
  bool Filled = false;

private:
  bool pausedByMouseDown_ = false;
  std::shared_ptr<TRQResource> library_;
  TResourceFillGate fillGate_;
};
