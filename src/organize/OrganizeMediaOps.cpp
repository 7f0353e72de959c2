/*
 * Carries out the media commands on the current slideshow's main track and keeps nothing between
 * calls. Counting, fetching and reordering each go through CurrentMediaList, which asks the
 * document afresh, so they follow a change of current slideshow. Placing a file goes through the
 * organize service instead, and turning a photo works on the element alone, with its picture
 * written to the scratch folder.
 */
#include "organize/OrganizeMediaOps.h"

#include <algorithm>

#include "resources/ResEditUtils.h"
#include "controls/GlobalHelpers.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"
#include "model/ProjectFrontHooks.h"

namespace {

constexpr Integer kMaxStyleKey = 8;
constexpr Integer kPlaceAttempts = 100;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

Integer TypeOf(ITimelineObj* element) {
  Integer type = 0;
  if (element) element->GetType(&type);
  return type;
}

}  // namespace

TComPtr<IMediaList> CurrentMediaList(const TNVProjDoc& doc) {
  TComPtr<IMediaList> list;
  if (TComPtr<ITimelineTrack> track = doc.FindCurrentMainTrack())
    if (TComPtr<IMainTrack> main = track.As<IMainTrack>()) main->GetMediaList(list.Put());
  return list;
}

Integer CurrentMediaCount(const TNVProjDoc& doc) {
  Integer count = 0;
  if (TComPtr<IMediaList> list = CurrentMediaList(doc)) list->GetCount(&count);
  return count;
}

TComPtr<ITimelineObj> CurrentMediaAt(const TNVProjDoc& doc, Integer index) {
  TComPtr<ITimelineObj> element;
  if (index < 0) return element;
  if (TComPtr<IMediaList> list = CurrentMediaList(doc)) list->GetItem(index, element.Put());
  return element;
}

// Expects position below count. In a run of 10 files the first draws from 1 .. 8, the one at
// position 7 from 1 .. 3 and the last can only get 1.
Integer AddRunStyleKey(Integer position, Integer count) {
  return RandomNonZero(std::min(count - position, kMaxStyleKey));
}

bool PlaceMediaFile(TOrganizeMgr& mgr, const UnicodeString& path, bool insert, Integer styleKey, Integer position,
                    bool* unreadable) {
  bool cannotRead = false;
  const Integer attempts = mgr.GetProjectMode() == 0 ? kPlaceAttempts : 1;
  Integer key = styleKey;
  for (Integer attempt = 0; attempt < attempts && !cannotRead; ++attempt) {
    // The bound is the key that just failed, so it can shrink but not grow: after 8 fails and 5 is
    // drawn, the next draw is from 1 .. 5.
    if (attempt > 0) key = RandomNonZero(key);
    if (mgr.AddMediaFile(path, insert, key, position, &cannotRead)) return true;
  }
  // Written only on failure; after a success the caller's flag keeps the value it had.
  if (unreadable) *unreadable = cannotRead;
  return false;
}

void ReorderCurrentMedia(TNVProjDoc& doc, const std::vector<ITimelineObj*>& order) {
  TComPtr<IMediaList> list = CurrentMediaList(doc);
  if (!list) return;
  Integer count = 0;
  list->GetCount(&count);
  Integer target = 0;
  for (ITimelineObj* element : order) {
    if (target >= count) break;
    Integer found = -1;
    // Places before target are final, so the search starts at target. An element listed twice is
    // not found the second time and is skipped, and media missing from the list end up behind the
    // listed ones.
    for (Integer j = target; j < count && found < 0; ++j) {
      TComPtr<ITimelineObj> at;
      list->GetItem(j, at.Put());
      if (at.Get() == element) found = j;
    }
    if (found < 0) continue;  // not a medium of this slideshow
    if (found != target) list->Move(target, found);
    ++target;
  }
  doc.RelayoutMainTrack(-1);
}

UnicodeString RotatedPhotoFolder() {
  const UnicodeString folder = ScratchFolder();
  if (folder.empty()) return UnicodeString();
  const UnicodeString rotated = folder + u"Rotated/";
  return WideForceDirectories(rotated) ? rotated : UnicodeString();
}

bool TurnPhotoElement(ITimelineObj* element, Integer op) {
  TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(element).As<IPhoto>();
  if (!photo || (op != 1 && op != 3)) return false;
  WordBool fixed = 0;
  photo->IsFixedImage(&fixed);
  if (fixed) return false;
  WideString current;
  photo->GetImagePath(&current);
  UnicodeString copy = current;
  // The first turn starts from the photo's own file; a turned copy that is
  // gone is turned on from the photo as it is shown now (its turn replayed).
  UnicodeString source = current.empty() ? GetMediaFileName(element) : UnicodeString(current);
  if (!current.empty() && !WideFileExists(current)) source = GetPhotoImagePath(element);
  // Only a copy of work not saved yet is turned in place: a saved
  // project's copy stays as saved, and the turn goes into a new copy in the
  // scratch folder that the next save takes along.
  if (current.empty() || !IsScratchFile(current)) {
    const UnicodeString folder = RotatedPhotoFolder();
    if (folder.empty()) return false;
    // A new name for each copy keeps the saved picture and earlier copies from being overwritten.
    copy = folder + NewGuidName(u".jpg");
  } else {
    // The copy may be gone together with its folder, so the folder is made again before writing.
    WideForceDirectories(WideExtractFilePath(copy));
  }
  // Nothing on the element has been written up to here, which is what leaves it unchanged when the
  // turn fails.
  if (!RotateImage(source, copy, op)) return false;
  Integer orientation = 0;
  photo->GetOrientation(&orientation);
  photo->SetOrientation(NextOrientation(orientation, op));
  photo->SetImagePath(copy);
  SaveObjectThumbnail(element);
  return true;
}

TMediaTime ClipCoverTime(TMediaTime start, TMediaTime stop) {
  TMediaTime t = start;
  if (t + 2 * kSecond < stop) t += 2 * kSecond;
  // Tested even when the first step did not fit. From 0, a stop at 10 s gives 3 s, at 3 s gives 2
  // s, at 2 s gives 1 s and at 1 s gives 0.
  if (t + kSecond < stop) t += kSecond;
  return t;
}

bool SetCurrentCover(TNVProjDoc& doc, TOrganizeMgr& mgr, ITimelineObj* element) {
  mgr.SetCoverMode(1);
  const Integer index = doc.GetCurrentSlideshowIndex();
  switch (TypeOf(element)) {
    case mtPhoto:
    case mtColor:
      doc.SetSlideshowThumbPath(GetPhotoImagePath(element), index);
      return true;
    case mtVideo: {
      doc.SetSlideshowThumbMode(0, index);
      TMediaTime start = 0, stop = 0;
      element->GetTimes(&start, &stop);
      doc.SetSlideshowThumbTime(doc.GetCurrentSlideshow().Get(), ClipCoverTime(start, stop), stop);
      return true;
    }
    default:
      return false;
  }
}
