#include "model/MissingMedia.h"

#include <map>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/WideFileUtils.h"
#include "platform/com/ComBase.h"
#include "platform/rtl/SysUtils.h"

namespace {

// What the photos of one missing file have: some draw a picture still
// there, some draw nothing.
struct TUse {
  bool Kept = false;
  bool Lost = false;
};

UnicodeString MediaFileOf(ITimelineObj* element) {
  WideString path;
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(element).As<IAVMedia>()) media->GetFileName(&path);
  return path;
}

void NotePhoto(ITimelineObj* element, std::map<UnicodeString, TUse>& uses) {
  const TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(element).As<IPhoto>();
  if (!photo) return;
  const auto it = uses.find(MediaFileOf(element));
  if (it == uses.end()) return;
  TShownPicture shown;
  const bool kept = SUCCEEDED(photo->GetShownPicture(&shown)) && !shown.File.empty() &&
                    !SameText(shown.File, it->first) && WideFileExists(shown.File);
  (kept ? it->second.Kept : it->second.Lost) = true;
}

}  // namespace

namespace {

// Each photo and video clip of the slideshows' main tracks, the photos of
// styles included.
template <class Visit>
void VisitMainMedia(ITimelineMgr* slideshows, Visit visit) {
  Integer count = 0;
  if (slideshows) slideshows->GetCount(&count);
  for (Integer s = 0; s < count; ++s) {
    TComPtr<ITimeline> slideshow;
    TComPtr<ITrackGroup> group;
    TComPtr<ITimelineTrack> track;
    if (FAILED(slideshows->GetItem(s, slideshow.Put())) || !slideshow ||
        FAILED(slideshow->GetMainGroup(group.Put())) || !group || FAILED(group->GetTrack(0, track.Put())) || !track)
      continue;
    Integer elements = 0;
    track->GetCount(&elements);
    for (Integer e = 0; e < elements; ++e) {
      TComPtr<ITimelineObj> element;
      if (FAILED(track->GetItem(e, element.Put())) || !element) continue;
      visit(element.Get());
      const TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
      Integer photos = 0;
      if (style) style->GetPhotoCount(&photos);
      for (Integer p = 0; p < photos; ++p) {
        TComPtr<ITimelineObj> photo;
        if (SUCCEEDED(style->GetPhoto(p, photo.Put())) && photo) visit(photo.Get());
      }
    }
  }
}

}  // namespace

TMissingMedia SortMissingMedia(ITimelineMgr* slideshows, const std::vector<UnicodeString>& missing) {
  std::map<UnicodeString, TUse> uses;
  for (const UnicodeString& file : missing) uses[file];
  VisitMainMedia(slideshows, [&](ITimelineObj* element) { NotePhoto(element, uses); });
  TMissingMedia sorted;
  for (const UnicodeString& file : missing) {
    const TUse& use = uses[file];
    (use.Kept && !use.Lost ? sorted.Kept : sorted.Lost).push_back(file);
  }
  return sorted;
}

bool SlideshowsUseFile(ITimelineMgr* slideshows, const UnicodeString& file) {
  bool used = false;
  VisitMainMedia(slideshows, [&](ITimelineObj* element) {
    if (used) return;
    used = SameText(MediaFileOf(element), file);
    TShownPicture shown;
    if (const TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(element).As<IPhoto>(); photo && !used)
      used = SUCCEEDED(photo->GetShownPicture(&shown)) && SameText(shown.File, file);
  });
  return used;
}
