/*
 * Puts photos and videos on the current slideshow's main track. AddMediaFile makes an element from
 * a file and hands it to AddMedia, which in mode 1 puts it on the track itself and otherwise into
 * the photo slots of the track's styles. Inserts into styles share three flags: BeginInsertBatch
 * sets them up for a run, and each insert leaves behind whether the next photo needs a new style.
 * Inserting does not settle start times, so a run of inserts is followed by RelayoutMainTrack.
 */
#include "model/OrganizeSlideshowServer.h"

#include "companions/include/EditService_TLB.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "controls/ZLMProductClient.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"

namespace {

// Styles come from every category.
constexpr Integer AllStyleCategories = 1;

template <class I>
TComPtr<I> As(IUnknown* object) {
  TComPtr<I> result;
  if (object) object->QueryInterface(I::InterfaceId, result.PutVoid());
  return result;
}

Integer CountOf(ITimelineTrack* track) {
  Integer count = 0;
  if (track) track->GetCount(&count);
  return count;
}

// A negative index gives null, so callers may ask for CountOf - 1 on an empty track or for the
// element before index 0 without a check of their own.
TComPtr<ITimelineObj> ItemAt(ITimelineTrack* track, Integer index) {
  TComPtr<ITimelineObj> item;
  if (track && index >= 0) track->GetItem(index, item.Put());
  return item;
}

TComPtr<IFlashSprite> StyleAt(ITimelineTrack* track, Integer index) {
  return As<IFlashSprite>(ItemAt(track, index).Get());
}

Integer PhotoCount(IFlashSprite* style) {
  Integer count = 0;
  if (style) style->GetPhotoCount(&count);
  return count;
}

Integer SlotCount(IFlashSprite* style) {
  Integer count = 0;
  if (style) style->GetSlotCount(&count);
  return count;
}

// Where the track's last element stops (0 when it has none).
TMediaTime TrackEnd(ITimelineTrack* track) {
  TMediaTime start = 0, stop = 0;
  if (auto last = ItemAt(track, CountOf(track) - 1)) last->GetTimes(&start, &stop);
  return stop;
}

TMediaTime LengthOf(ITimelineObj* element) {
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  return stop - start;
}

// Places element at the track's end and stretches the track over it.
void PlaceAtEnd(ITimelineTrack* track, TMediaTime end, ITimelineObj* element) {
  // Only the element's length survives, not its old start: with end 100, an element at 30 to 50
  // moves to 100 to 120 and the track then spans 0 to 120.
  const TMediaTime length = LengthOf(element);
  element->SetTimes(end, end + length);
  if (auto whole = As<ITimelineObj>(track)) whole->SetTimes(0, end + length);
}

// ---- The usage events of an added file.

// Index of the first limit the value stays within, counted from 1 (one past

}  // namespace

std::unique_ptr<TOrganizeMgr> CreateOrganizeMgr(TNVProjDoc& document) {
  return std::make_unique<TOrganizeMgr>(document);
}

Integer TOrganizeMgr::GetProjectMode() const { return document_.GetMode(); }

// insideStyle_ is not reset here; the first insert into styles decides it while batchStart_ is
// set. Without this call a run would go on with the flags of the run before.
void TOrganizeMgr::BeginInsertBatch(bool newStyle) {
  newStyle_ = newStyle;
  batchStart_ = true;
}

TComPtr<IFlashSprite> TOrganizeMgr::NewStyle(Integer styleKey) const {
  TComPtr<IFlashSprite> style;
  // A style without slots counts as a failure, since it could never take the photo it is made for.
  if (!CreateRandomStyle(AllStyleCategories, styleKey, style) || !style || SlotCount(style.Get()) < 1)
    return TComPtr<IFlashSprite>();
  return style;
}

bool TOrganizeMgr::AddMedia(ITimelineObj* element, bool insert, Integer styleKey, Integer position) {
  if (!element) return false;
  TComPtr<ITimelineTrack> track = document_.FindCurrentMainTrack();
  if (!track) return false;
  if (GetProjectMode() == 1) {
    // Read before the element goes in: after an append the last element would be the new one, and
    // its own stop would be taken for the track's end.
    const TMediaTime end = TrackEnd(track.Get());
    if (FAILED(insert ? track->InsertAt(position, element) : track->Add(element))) return false;
    PlaceAtEnd(track.Get(), end, element);
    return true;
  }
  return insert ? InsertIntoStyles(track.Get(), element, styleKey, position)
                : AppendToStyles(track.Get(), element, styleKey);
}

bool TOrganizeMgr::AppendToStyles(ITimelineTrack* track, ITimelineObj* element, Integer styleKey) {
  // On an empty track the index is -1, so last is null and a first style is made.
  TComPtr<IFlashSprite> last = StyleAt(track, CountOf(track) - 1);
  if (last && !IsStyleFull(last.Get())) return SUCCEEDED(last->AddPhoto(element));
  TComPtr<IFlashSprite> style = NewStyle(styleKey);
  if (!style) return false;
  auto styleObj = style.As<ITimelineObj>();
  const TMediaTime end = TrackEnd(track);
  if (FAILED(track->Add(styleObj.Get()))) return false;
  PlaceAtEnd(track, end, styleObj.Get());
  if (SUCCEEDED(style->AddPhoto(element))) return true;
  track->DeleteAt(CountOf(track) - 1);
  return false;
}

bool TOrganizeMgr::AddToNewStyleAt(ITimelineTrack* track, Integer index, ITimelineObj* element, Integer styleKey) {
  TComPtr<IFlashSprite> style = NewStyle(styleKey);
  if (!style || FAILED(track->InsertAt(index, style.As<ITimelineObj>().Get()))) return false;
  if (FAILED(style->AddPhoto(element))) {
    track->DeleteAt(index);
    return false;
  }
  // A style with a single slot is full at once, so the next photo needs another one; otherwise the
  // next photo of the run can join this style.
  newStyle_ = IsStyleFull(style.Get());
  return true;
}

bool TOrganizeMgr::InsertIntoStyles(ITimelineTrack* track, ITimelineObj* element, Integer styleKey,
                                    Integer position) {
  Integer i = 0, s = 0;
  // Past the last photo is the boundary after the last style.
  if (!LocatePhotoInStyles(track, position, i, s)) i = CountOf(track), s = 0;
  // Decided once per run. With styles of 3 and 4 photos, position 4 is slot 1 of the second style
  // and so inside, while position 3 is its slot 0 and so a boundary. Later inserts keep the choice
  // even when their own slot is 0.
  if (batchStart_) {
    insideStyle_ = s != 0;
    batchStart_ = false;
  }
  TComPtr<IFlashSprite> style = StyleAt(track, i);
  if (insideStyle_ && style) {
    const Integer c = PhotoCount(style.Get()), k = SlotCount(style.Get());
    if (c < k) {
      if (FAILED(style->InsertPhoto(s, element))) return false;
      // c was counted before the insert, so k - 1 means that this photo took the last free slot.
      if (c == k - 1) newStyle_ = true;
      return true;
    }
    // The fresh style goes directly after the full one, so that the photo pushed out lands there
    // and not in the style that followed, whose photos stay together.
    if (newStyle_) {
      TComPtr<IFlashSprite> next = NewStyle(styleKey);
      if (!next || FAILED(track->InsertAt(i + 1, next.As<ITimelineObj>().Get()))) return false;
      newStyle_ = false;
    }
    return InsertPhotoIntoStyle(element, i, s, styleKey);
  }
  // At a boundary between styles: into a new style when one is due, else
  // after the photos of the style before; when that one is full (or there is
  // none) a new style starts here, so the photo is never dropped.
  if (newStyle_) return AddToNewStyleAt(track, i, element, styleKey);
  // At i = 0 there is no style before, and the photo gets a new one at the front.
  TComPtr<IFlashSprite> before = StyleAt(track, i - 1);
  if (before && !IsStyleFull(before.Get())) {
    if (FAILED(before->AddPhoto(element))) return false;
    if (IsStyleFull(before.Get())) newStyle_ = true;
    return true;
  }
  return AddToNewStyleAt(track, i, element, styleKey);
}

// Example with three slots holding A, B, C and a photo X for slot 1: C is taken out, X goes in to
// give A, X, B, and C becomes the first photo of the next style. Only one photo is carried,
// because the next style is sure to have room by then.
bool TOrganizeMgr::InsertPhotoIntoStyle(ITimelineObj* photo, Integer styleIndex, Integer slot, Integer styleKey) {
  TComPtr<ITimelineTrack> track = document_.FindCurrentMainTrack();
  TComPtr<IFlashSprite> style = StyleAt(track.Get(), styleIndex);
  if (!photo || !style) return false;
  const Integer k = SlotCount(style.Get());
  if (PhotoCount(style.Get()) < k) return SUCCEEDED(style->InsertPhoto(slot, photo));
  // The photo of the last slot moves on into the next style: room for it
  // there comes first, so that a failure leaves every photo where it was.
  TComPtr<IFlashSprite> next = StyleAt(track.Get(), styleIndex + 1);
  bool added = false;
  if (!next || IsStyleFull(next.Get())) {
    next = NewStyle(styleKey);
    if (!next || FAILED(track->InsertAt(styleIndex + 1, next.As<ITimelineObj>().Get()))) return false;
    added = true;
  }
  TComPtr<ITimelineObj> carried;
  // The last photo has to leave first, as a full style has no slot for the new one.
  if (FAILED(style->TakePhoto(k - 1, carried.Put())) || !carried) {
    if (added) track->DeleteAt(styleIndex + 1);
    return false;
  }
  if (FAILED(style->InsertPhoto(slot, photo))) {
    style->AddPhoto(carried.Get());
    if (added) track->DeleteAt(styleIndex + 1);
    return false;
  }
  if (FAILED(next->InsertPhoto(0, carried.Get()))) {
    TComPtr<ITimelineObj> back;
    // Undone in reverse: the new photo leaves its slot, which closes the gap, and the carried one
    // returns to the end, restoring the old order.
    style->TakePhoto(slot, back.Put());
    style->AddPhoto(carried.Get());
    if (added) track->DeleteAt(styleIndex + 1);
    return false;
  }
  if (IsStyleFull(next.Get())) newStyle_ = true;
  return true;
}

bool TOrganizeMgr::LocatePhotoInStyles(ITimelineTrack* track, Integer n, Integer& styleIndex, Integer& slot) {
  styleIndex = 0;
  slot = 0;
  Integer sum = 0;
  const Integer count = CountOf(track);
  for (Integer index = 0; index < count; ++index) {
    TComPtr<ITimelineObj> element = ItemAt(track, index);
    if (!element) continue;
    // An element that is no style counts as 0 photos, so it is passed over like an empty style.
    const Integer c = PhotoCount(As<IFlashSprite>(element.Get()).Get());
    sum += c;
    if (n < sum) {
      styleIndex = index;
      // sum already includes this style's c photos, so sum - c is the number of its first one. For
      // styles of 3 and 4 photos and n = 4, sum is 7 and the slot is 4 + 4 - 7 = 1.
      slot = n + c - sum;
      return true;
    }
  }
  return false;
}

void TOrganizeMgr::RelayoutMainTrack() {
  if (TComPtr<ITimelineTrack> track = document_.FindCurrentMainTrack()) track->Relayout(0);
}

void TOrganizeMgr::SetCoverMode(Integer mode) {
  document_.SetSlideshowThumbMode(mode, document_.GetCurrentSlideshowIndex());
}

void TOrganizeMgr::ApplyAdvancedDefaults(ITimelineTrack* track) {
  if (!track) return;
  const Integer count = CountOf(track);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element = ItemAt(track, i);
    if (!element) continue;
    // Just the length matters here; the start of 0 is provisional until the Relayout below lines
    // the elements up.
    element->SetTimes(0, DefaultPhotoDuration + DefaultTransitionDuration);
    if (auto transition = element.As<ITransition>()) {
      transition->SetTransition(WordTrue);
      transition->SetLength(DefaultTransitionDuration);
    }
  }
  track->Relayout(0);
}

bool TOrganizeMgr::AddMediaFile(const UnicodeString& path, bool insert, Integer styleKey, Integer position,
                                bool* unreadable) {
  TComPtr<ITimelineObj> element;
  TComPtr<IPhoto> photo;
  TComPtr<IVideo> video;
  if (IsPhotoFile(path)) {
    bool cannotRead = false;
    const bool made = CreateAddedPhotoMedia(photo, path, cannotRead);
    // Written before the failure return, so the caller learns why no photo was made. For a file
    // taken as a video it is never written, and the caller must give it a starting value.
    if (unreadable) *unreadable = cannotRead;
    if (!made) return false;
    element = photo.As<ITimelineObj>();
  } else {
    if (!CreateVideoMedia(video, path)) return false;
    element = video.As<ITimelineObj>();
    // A clip that does not fill the frame shows the slideshow's background.
    UseSlideshowBackground(video.Get(), document_.GetCurrentSlideshow().Get());
  }
  if (!element || !AddMedia(element.Get(), insert, styleKey, insert ? position : 0)) return false;
  // Reached only once the element is on the track, so failed files are not counted; photo is set
  // only on the picture path and tells the two kinds apart.
  if (photo)
    ReportPhotoUsageTo(ReportUsage, path, photo.Get());
  else
    ReportVideoUsageTo(ReportUsage, path, video.Get());
  return true;
}
