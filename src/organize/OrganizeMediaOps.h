#pragma once
// The document side of the organize page's media commands: what a command
// does to the current slideshow of the project, apart from the lists and
// windows that show it. "Media" are the main track's media in play order
// (IMediaList): in a standard project the photos of all styles, in an
// advanced one the track's elements; media index k is the k-th of them and
// the k-th item of the page's media strip.
//
// Main thread only; the document and the organize service belong to the
// page that calls these.
#include <vector>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "platform/rtl/System.h"

class TNVProjDoc;
class TOrganizeMgr;

// The current slideshow's media list; nil without a current slideshow.
TComPtr<IMediaList> CurrentMediaList(const TNVProjDoc& doc);
Integer CurrentMediaCount(const TNVProjDoc& doc);
// Nil outside the media.
TComPtr<ITimelineObj> CurrentMediaAt(const TNVProjDoc& doc, Integer index);

// Where a run of added files takes its style keys: the key of the file at
// position p of n is drawn from 1 .. min(n - p, 8).
Integer AddRunStyleKey(Integer position, Integer count);
// Places one file with the organize service: in a standard project a
// failed placement is tried again with a key drawn from 1 .. the last key,
// up to 100 attempts in all; in an advanced one once. position: the media
// index (inserting) or 0 (appending). True when it was placed; *unreadable
// set (not tried again) when the file is a picture that cannot be read.
bool PlaceMediaFile(TOrganizeMgr& mgr, const UnicodeString& path, bool insert, Integer styleKey, Integer position,
                    bool* unreadable = nullptr);

// Puts the current slideshow's media into the order of the list (elements
// of the slideshow; others are skipped) and lays the track out again.
void ReorderCurrentMedia(TNVProjDoc& doc, const std::vector<ITimelineObj*>& order);

// The folder that keeps the turned copies of work not saved yet: "Rotated"
// in the scratch folder (ScratchFolder, the untitled project's folder; with
// a trailing "/"), made when missing. Saving the project copies the ones it
// uses into its own folder. Empty when it cannot be made.
UnicodeString RotatedPhotoFolder();
// Turns a photo element a quarter turn (op 1 right, 3 left) into its turned
// copy: made in RotatedPhotoFolder on its first turn and whenever the copy
// is a saved project's (which stays as saved), turned in place while it is
// work not saved yet, or made again from the photo as shown when it is
// gone; its orientation steps on and its thumbnail is written again.
// False, with the element unchanged, for anything but a photo that is not
// fixed, or when the picture could not be turned.
bool TurnPhotoElement(ITimelineObj* element, Integer op);

// The cover time of a clip that runs from start to stop: start, plus 2 s
// when that stays before stop, plus 1 s more when that does too.
TMediaTime ClipCoverTime(TMediaTime start, TMediaTime stop);
// Makes the element the current slideshow's cover (see the page's
// Set As Thumbnail): a photo or blank slide by the picture it shows now
// (GetPhotoImagePath), a clip by a frame at ClipCoverTime. False for other elements (cover mode still 1).
bool SetCurrentCover(TNVProjDoc& doc, TOrganizeMgr& mgr, ITimelineObj* element);
