#pragma once
// The organize stage's service: how the organize page, its sort view and the
// main window change the current slideshow's main track in the project
// document. In a standard project (mode 0) the main track holds styles whose
// photo slots hold the photos; in an advanced one (mode 1) it holds the media
// elements themselves.
//
// A run of inserts is a batch (BeginInsertBatch): its first insert decides
// whether the run goes into a style's slots or stands at a boundary between
// styles, and the run's photos move the later photos along, style by style.
// New styles come from the random style source (CreateRandomStyle,
// model/ProjectFrontHooks.h) with the caller's style key. No photo is ever
// lost: where a photo cannot be placed, the call fails with nothing moved.
//
// Main thread only. The service holds the document by reference: it lives
// no longer than the document (the main window makes and frees both).
#include <memory>

#include "companions/include/AVElement_TLB.h"
#include "platform/rtl/System.h"

class TNVProjDoc;
class ITimelineTrack;

class TOrganizeMgr {
public:
  explicit TOrganizeMgr(TNVProjDoc& document) : document_(document) {}

  // The project's mode: 0 standard, 1 advanced.
  Integer GetProjectMode() const;

  // Starts a run of inserts; newStyle: the run's first photo needs a new
  // style (the page starts its runs so).
  void BeginInsertBatch(bool newStyle);

  // Adds the element to the current slideshow's main track: appended, or
  // with insert at photo index position (standard mode; the element index in
  // advanced mode). False when there is no main track, or when a new style
  // was needed and none could be made (then nothing was changed). Inserted
  // elements keep stale times until RelayoutMainTrack.
  bool AddMedia(ITimelineObj* element, bool insert, Integer styleKey, Integer position);
  // The element of a file (a photo, else a video taking the slideshow's
  // background) through AddMedia; a success is counted for the usage reports.
  // unreadable (given): set when the file is a picture that cannot be read
  // (not added, nothing told: the caller tells it with the others).
  bool AddMediaFile(const UnicodeString& path, bool insert, Integer styleKey, Integer position,
                    bool* unreadable = nullptr);

  // Puts the photo into slot slot of style styleIndex of the main track; the
  // photos from that slot on move one slot further, the last one into slot
  // 0 of the next style. When the next style is missing or full, a new style
  // (styleKey) is put after style styleIndex first. False, with nothing
  // moved, when style styleIndex does not exist or no new style can be made.
  bool InsertPhotoIntoStyle(ITimelineObj* photo, Integer styleIndex, Integer slot, Integer styleKey);

  // Which style of the track holds photo n (counting the photos of all
  // styles in order) and at which slot; false (0, 0) past the last photo.
  static bool LocatePhotoInStyles(ITimelineTrack* track, Integer n, Integer& styleIndex, Integer& slot);

  // Every element of the main track gets its start from the one before it.
  void RelayoutMainTrack();
  // The current slideshow's cover mode (1: from a picture file).
  void SetCoverMode(Integer mode);

  // A project turned advanced: every element of the track gets the default
  // photo length plus the default transition length and a transition of the
  // default length; then the track is laid out again. Nothing for nil.
  static void ApplyAdvancedDefaults(ITimelineTrack* track);

private:
  TComPtr<IFlashSprite> NewStyle(Integer styleKey) const;
  bool AppendToStyles(ITimelineTrack* track, ITimelineObj* element, Integer styleKey);
  bool InsertIntoStyles(ITimelineTrack* track, ITimelineObj* element, Integer styleKey, Integer position);
  bool AddToNewStyleAt(ITimelineTrack* track, Integer index, ITimelineObj* element, Integer styleKey);

  TNVProjDoc& document_;
  bool insideStyle_ = false;  // the batch's first insert fell inside a style
  bool newStyle_ = false;     // the next photo has no free slot to go to
  bool batchStart_ = false;   // the next insert decides insideStyle_
};

// Made by the main window with the project document.
std::unique_ptr<TOrganizeMgr> CreateOrganizeMgr(TNVProjDoc& document);
