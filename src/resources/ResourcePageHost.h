#pragma once
// What the resource views ask of the page that hosts the resource panel
// (the personalize page): applying a style to the selected segment, the
// photos a style preview takes, snapshots at the timeline cursor, playing a
// preview in the page's player, the page's playing and dropped state, and
// switching to the timeline view.
//
// The page implements it and outlives the panel; the views keep a plain
// pointer. Tests use in-memory fakes. Main thread only.
#include "platform/rtl/System.h"

class ITimelineObj;
class TStringList;

class IResourcePageHost {
public:
  virtual ~IResourcePageHost() = default;

  // ---- Styles (standard projects) ----
  // Puts the style file on the segment of the focused item (a style segment
  // or a photo inside one); nothing without a focused segment.
  virtual void ApplyStyleToSelection(const UnicodeString& StylePath) = 0;
  // The photo count of the focused segment; 0 when there is none.
  virtual Integer GetSelectedSegmentPhotoCount() = 0;
  // Clears List and fills it with Count photos from the focused segment (or
  // the one at the play-head) onward, repeating copies when fewer exist: the
  // entries' texts are running numbers, their objects style photo records
  // owned by the list's holder. An empty track leaves the list empty.
  virtual void CollectPhotosFromSelection(Integer Count, TStringList& List) = 0;

  // ---- Snapshots at the timeline cursor (the caller deletes the files) ----
  // A new picture of the frame at the play-head; a copy of the program's
  // empty-stage picture when no element lies there or the frame cannot be
  // rendered. The caller deletes the file in every case.
  virtual UnicodeString MakeCursorSnapshot() = 0;
  // The frame at the play-head (A) and at the middle of the element there
  // (B); each flag tells whether its picture was made. Paths empty and flags
  // false when no element lies at the play-head.
  virtual void MakeCursorSnapshotEx(UnicodeString& PathA, UnicodeString& PathB, bool& MadeA, bool& MadeB) = 0;

  // ---- Previews in the page's player ----
  // Plays a resource element (style, transition, photo with a motion, clip
  // art, effect, title); Reload makes the player load it again.
  virtual void PreviewResourceObject(ITimelineObj* Element, bool Reload) = 0;
  // Called before a view previews: when the view has a selected item and the
  // page plays its slideshow, the page pauses and answers true (the view
  // then previews nothing).
  virtual bool PauseResourcePreview(bool ViewHasSelection) = 0;
  // Stop enabled exactly when the player has a source and a position above 0.
  virtual void UpdateStopButton() = 0;

  // ---- The page's state and views ----
  virtual bool IsStandardView() = 0;   // a standard-mode skin
  virtual bool IsStoryboardView() = 0; // the storyboard, not the timeline, shows
  virtual void ShowTimelineView() = 0; // presses the timeline view button
  // Playback was started with the page's Play button (apply commands stay
  // disabled meanwhile).
  virtual bool IsPlayingFromPage() = 0;
  // Set by every drop onto the timeline; the view whose drag ends next
  // clears it and previews nothing.
  virtual bool GetDropped() = 0;
  virtual void SetDropped(bool Dropped) = 0;
  // Brings the main window to the top of the window order.
  virtual void BringMainWindowToFront() = 0;
};
