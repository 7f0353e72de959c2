// The timeline service's inserts: the append family (an element at a time
// on its track), the position family (media before a main-track position or
// into a style's slot) and the row-drop family (at the play-head on a row,
// before the clip found there, the later clips pushed behind it).
#include <algorithm>

#include "controls/GlobalHelpers.h"
#include "core/StartupPaths.h"
#include "controls/ZLMProductClient.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

// The result is 0 when the element is nil, because both readers answer 0 then. Callers read the
// length before SetTimes, since setting new times would overwrite the range it comes from.
TMediaTime LengthOf(ITimelineObj* element) { return StopOf(element) - StartOf(element); }

// The track's range follows its elements in our document; a document that
// keeps it separately is told.
void SetTrackRange(ITimelineTrack* track, TMediaTime stop) {
  if (TComPtr<ITimelineObj> range = As<ITimelineObj>(track)) range->SetTimes(0, stop);
}

// Takes the element added last off the track again (its item could not be
// made): the document stays as the view shows it.
void TakeBack(ITimelineTrack* track, ITimelineObj* element) {
  // The element is looked up instead of taking the last index, so this also works after an insert
  // in the middle of the track. The index starts at -1, so a failed lookup deletes nothing.
  Integer index = -1;
  if (SUCCEEDED(track->IndexOf(element, &index)) && index >= 0) track->DeleteAt(index);
}

// A photo, scene or video element of the file; the photo or video side is
// kept for the usage report.
struct TMediaOfFile {
  // Element is the same object as Photo or Video seen through its timeline interface, and nil
  // means nothing could be made. A scene fills Element alone.
  TComPtr<ITimelineObj> Element;
  TComPtr<IPhoto> Photo;
  TComPtr<IVideo> Video;
};

// unreadable: set when the file is a picture that cannot be read.
TMediaOfFile MediaOfFile(const UnicodeString& file, ITimeline* show, bool scenes, bool* unreadable) {
  // The file is tested as a photo first, then as a scene if the caller allows scenes, and whatever
  // remains is tried as a video. With scenes false, a Flash file therefore also reaches the video
  // attempt.
  TMediaOfFile made;
  if (IsPhotoFile(file)) {
    bool cannotRead = false;
    if (CreateAddedPhotoMedia(made.Photo, file, cannotRead)) made.Element = made.Photo.As<ITimelineObj>();
    // This is written for picture files only, so a caller that passes the flag must set it to
    // false beforehand.
    if (unreadable) *unreadable = cannotRead;
  } else if (scenes && IsFlashFile(file)) {
    TComPtr<IOtherMedia> scene;
    if (CreateOtherMedia(scene, file)) made.Element = scene.As<ITimelineObj>();
  } else if (CreateVideoMedia(made.Video, file)) {
    UseSlideshowBackground(made.Video.Get(), show);
    made.Element = made.Video.As<ITimelineObj>();
  }
  return made;
}

void ReportImport(const UnicodeString& file, const TMediaOfFile& made) {
  // A scene has neither side set, so nothing is reported for it. Callers come here only after the
  // insert has succeeded, which keeps refused files out of the usage report.
  if (made.Photo) ReportPhotoUsageTo(ReportUsage, file, made.Photo.Get());
  else if (made.Video) ReportVideoUsageTo(ReportUsage, file, made.Video.Get());
}

// A sound element of the file; nil for a path the ANSI code page cannot hold.
TComPtr<ITimelineObj> AudioOfFile(const UnicodeString& file) {
  if (!IsAnsiSafeText(file)) return nullptr;
  TComPtr<IAudio> audio;
  if (!CreateAudioMedia(audio, file)) return nullptr;
  return audio.As<ITimelineObj>();
}

}  // namespace

// ---- Append family --------------------------------------------------------------------------------

bool TNVTimelineService::InsertAudioObject(ITimelineObj* element, Integer track, TMediaTime time) {
  // Track and row must both exist before anything changes, because the element needs a place in
  // the document and an item in the view. The same track number selects both.
  TComPtr<ITimelineTrack> audio = AudioTrack(track);
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetAudioRow(track) : nullptr;
  if (!audio || !row || !element) return false;
  // Length and track end are read before the element is timed and added, as both steps can change
  // what these readers answer.
  const TMediaTime length = LengthOf(element), end = TrackEnd(audio.Get());
  if (FAILED(element->SetTimes(time, time + length)) || FAILED(audio->Add(element))) return false;
  // The item is made after the element is on the track. If that fails the element comes off again,
  // and the track's range has not been touched yet.
  if (!MirrorAudioItem(element, track)) {
    TakeBack(audio.Get(), element);
    return false;
  }
  SetTrackRange(audio.Get(), std::max(end, time) + length);
  return true;
}

namespace {

// The overlay and preset tracks: an element asked for inside the used part
// of the track goes to the track's end, one asked for past it to its time.
bool AppendAtEnd(ITimelineTrack* track, ITimelineObj* element, TMediaTime time,
                        bool update, const std::function<bool()>& mirror) {
  const TMediaTime length = LengthOf(element);
  // With a track end of 8000, a request for 5000 starts at 8000, while a request for 12000 starts
  // at 12000 and leaves a gap of 4000. Either way the new element is the last in time, which is
  // why a plain Add keeps the track in order.
  const TMediaTime at = std::max(TrackEnd(track), time);
  if (FAILED(element->SetTimes(at, at + length)) || FAILED(track->Add(element))) return false;
  SetTrackRange(track, at + length);
  if (update) track->Update();
  // The callback makes the row's item, and is the one step that differs between the kinds of clip.
  // Its failure takes the element off the track and is passed on, so the callers do not reach
  // Changed().
  if (!mirror()) {
    TakeBack(track, element);
    return false;
  }
  return true;
}

}  // namespace

bool TNVTimelineService::InsertPresetAudioObject(ITimelineObj* element, TMediaTime time) {
  TComPtr<ITimelineTrack> track = PresetAudioTrack();
  // The row is checked before the track is touched, so a missing row refuses the insert with the
  // document unchanged.
  if (!track || !element || !mgr_ || !mgr_->GetPresetAudioRow(0)) return false;
  if (!AppendAtEnd(track.Get(), element, time, true, [&] { return MirrorPresetAudioItem(element); }))
    return false;
  Changed();
  return true;
}

bool TNVTimelineService::InsertEffectObject(ITimelineObj* element, TMediaTime time) {
  TComPtr<ITimelineTrack> track = EffectTrack();
  if (!track || !element || !mgr_ || !mgr_->GetEffectRow(0)) return false;
  if (!AppendAtEnd(track.Get(), element, time, true, [&] { return MirrorEffectItem(element); })) return false;
  // The change is announced here once track and row both hold the clip. InsertOverlayAt relies on
  // this and does not announce it again when it appends.
  Changed();
  return true;
}

bool TNVTimelineService::InsertClipArtObject(ITimelineObj* element, TMediaTime time) {
  TComPtr<ITimelineTrack> track = ClipArtTrack();
  if (!track || !element || !mgr_ || !mgr_->GetClipArtRow(0)) return false;
  if (!AppendAtEnd(track.Get(), element, time, true, [&] { return MirrorClipArtItem(element); }))
    return false;
  Changed();
  return true;
}

bool TNVTimelineService::InsertSubtitleObject(ITimelineObj* element, Integer track, TMediaTime time) {
  TComPtr<ITimelineTrack> subtitles = SubtitleTrack(track);
  if (!subtitles || !element || !mgr_ || !mgr_->GetSubtitleRow(track)) return false;
  // An element without length is refused before it reaches the track. Times that cannot be read
  // count as 0 and are refused as well.
  if (LengthOf(element) == 0) return false;
  if (!AppendAtEnd(subtitles.Get(), element, time, false,
                   [&] { return MirrorSubtitleItem(element, track); }))
    return false;
  Changed();
  return true;
}

bool TNVTimelineService::InsertMediaObject(ITimelineObj* element, Integer photoCount, Integer track) {
  // In an advanced project the element itself becomes an entry of the main track. In a standard
  // project it becomes a photo inside a style, either the last style or a fresh one appended for
  // it.
  if (!IsStandardMode() && !IsAdvancedMode()) return false;
  TComPtr<ITimelineTrack> main =
      Slideshow() ? document_->GetMainTrack(document_->GetCurrentSlideshowIndex(), track) : nullptr;
  if (!main || !element || !mgr_ || !mgr_->GetMainRow(0)) return false;
  // On an empty track the count is 0, so index -1 is asked for, the reader answers nil and the end
  // is 0: the first element starts at time 0.
  const Integer count = CountOf(main.Get());
  TComPtr<ITimelineObj> last = ElementAt(main.Get(), count - 1);
  const TMediaTime end = last ? StopOf(last.Get()) : 0;
  if (IsAdvancedMode()) {
    const TMediaTime length = LengthOf(element);
    if (FAILED(element->SetTimes(end, end + length)) || FAILED(main->Add(element))) return false;
    SetTrackRange(main.Get(), end + length);
    if (!MirrorMainItem(element)) {
      TakeBack(main.Get(), element);
      return false;
    }
    return true;
  }
  // The cast gives nil on an empty track or when the last element is no style, and both cases go
  // on to a fresh style.
  TComPtr<IFlashSprite> style = As<IFlashSprite>(last.Get());
  // A free slot ends the work here: the track gets no new element, and neither its range nor the
  // main row is touched by this method.
  if (style && !IsStyleFull(style.Get())) return SUCCEEDED(style->AddPhoto(element));
  TComPtr<IFlashSprite> fresh;
  if (!CreateRandomStyle(1, photoCount, fresh) || !fresh) return false;
  TComPtr<ITimelineObj> styleElement = fresh.As<ITimelineObj>();
  if (!styleElement) return false;
  const TMediaTime length = LengthOf(styleElement.Get());
  // The photo goes into the style while the style is still off the track, so a refused photo
  // leaves nothing to undo there.
  if (FAILED(styleElement->SetTimes(end, end + length)) || FAILED(fresh->AddPhoto(element))) return false;
  if (FAILED(main->Add(styleElement.Get()))) return false;
  SetTrackRange(main.Get(), end + length);
  if (!MirrorMainItem(styleElement.Get())) {
    TakeBack(main.Get(), styleElement.Get());
    return false;
  }
  return true;
}

bool TNVTimelineService::InsertAudioFile(const UnicodeString& file, Integer track, TMediaTime time) {
  TComPtr<ITimelineObj> element = AudioOfFile(file);
  return element && InsertAudioObject(element.Get(), track, time);
}

// The row number is accepted but not used, since InsertPresetAudioObject works with a single
// preset audio track.
bool TNVTimelineService::InsertPresetAudioFile(const UnicodeString& file, Integer, TMediaTime time) {
  TComPtr<ITimelineObj> element = AudioOfFile(file);
  return element && InsertPresetAudioObject(element.Get(), time);
}

bool TNVTimelineService::InsertMediaFile(const UnicodeString& file, Integer photoCount, Integer track,
                                         bool* unreadable) {
  // Scenes are not allowed on this path, unlike in InsertMediaFileAt. The unreadable flag is set
  // even when the insert then fails, so the caller can tell a bad picture from a refused insert.
  const TMediaOfFile made = MediaOfFile(file, Slideshow().Get(), false, unreadable);
  if (!made.Element || !InsertMediaObject(made.Element.Get(), photoCount, track)) return false;
  ReportImport(file, made);
  return true;
}

bool TNVTimelineService::AddSubtitle(Integer row, TComPtr<ISubtitle>& subtitle, TMediaTime time) {
  TComPtr<ISubtitle> caption;
  if (!CreateSubtitle(caption) || !caption) return false;
  TComPtr<ITimelineObj> element = caption.As<ITimelineObj>();
  if (!element || !InsertSubtitleObject(element.Get(), row, time)) return false;
  // The caller's reference is written only after the caption stands on its track; on failure it
  // keeps what it held.
  subtitle = caption;
  return true;
}

// ---- Position family --------------------------------------------------------------------------------

bool TNVTimelineService::InsertMediaObjectAt(ITimelineObj* element, Integer& position, Integer photoCount,
                                             Integer& slot) {
  // Position and slot work as a cursor that is moved on after an insert, so a caller can pass them
  // back for the next file. A slot below 0 means between styles, before the element at position; 0
  // or more means that slot of the style at position.
  TComPtr<ITimelineTrack> main = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!main || !row || !element) return false;
  const Integer count = CountOf(main.Get());
  // A position outside the existing elements turns into an append, which leaves the caller's
  // position and slot as they were.
  if (position < 0 || position >= count) return InsertMediaObject(element, 1, 0);
  const Integer p = position;
  // A new element (or style) at index `at` of track and row.
  auto place = [&](ITimelineObj* placed, Integer at) {
    const TMediaTime length = LengthOf(placed);
    // The new element starts where its predecessor stops, or at 0 at the front of the track.
    const TMediaTime start = at > 0 ? StopOf(ElementAt(main.Get(), at - 1).Get()) : 0;
    if (FAILED(placed->SetTimes(start, start + length)) || FAILED(main->InsertAt(at, placed))) return false;
    if (!AddMainItem(placed, at)) {
      TakeBack(main.Get(), placed);
      return false;
    }
    return true;
  };
  auto newStyle = [&](TComPtr<IFlashSprite>& style) {
    // Success also guarantees the style's timeline side, so the callers below can hand it to place
    // without testing it again.
    return CreateRandomStyle(1, photoCount, style) && style && style.As<ITimelineObj>();
  };

  if (IsAdvancedMode()) {
    if (!place(element, p)) return false;
    // The cursor steps past the new element; without this the next file would land in front of it
    // and a series would come out reversed.
    ++position;
    return true;
  }
  if (!IsStandardMode()) return false;

  if (slot < 0) {
    // After the style before the position: into its free slot, else into a
    // new style placed at the position.
    TComPtr<IFlashSprite> style = As<IFlashSprite>(ElementAt(main.Get(), p - 1).Get());
    // Filling a free slot moves no element, so position stays. Say the style before position 2 has
    // one slot free: the first file fills it, the second opens a new style at 2 and position
    // becomes 3, and the third then looks into that new style first.
    if (style && !IsStyleFull(style.Get())) return SUCCEEDED(style->AddPhoto(element));
    TComPtr<IFlashSprite> fresh;
    // The photo is put in before the style is placed, so a style that refuses it never reaches the
    // track.
    if (!newStyle(fresh) || FAILED(fresh->AddPhoto(element))) return false;
    if (!place(fresh.As<ITimelineObj>().Get(), p)) return false;
    ++position;
    return true;
  }

  TComPtr<IFlashSprite> style = As<IFlashSprite>(ElementAt(main.Get(), p).Get());
  if (!style) return false;
  // The count is taken before a photo is removed; photos - 1 below is both the index of the last
  // photo and the number left once it is out.
  const Integer photos = PhotoCountOf(style.Get());
  if (IsStyleFull(style.Get())) {
    // The style passes its last photo on to the next style, or to a new one
    // after it when the next is full too.
    TComPtr<IFlashSprite> next = As<IFlashSprite>(ElementAt(main.Get(), p + 1).Get());
    // Room for the passed photo is secured before it is taken, so a failure to make the new style
    // leaves this style's photos alone. A following element that is missing or no style counts as
    // no room.
    if (!next || IsStyleFull(next.Get())) {
      next.Reset();
      if (!newStyle(next) || !place(next.As<ITimelineObj>().Get(), p + 1)) return false;
    }
    TComPtr<ITimelineObj> passed;
    if (FAILED(style->TakePhoto(photos - 1, passed.Put())) || !passed) return false;
    // With four photos and slot 1, photo 3 is taken out, the new one goes in at 1 and the old 1
    // and 2 become 2 and 3. With slot 3 only three photos remain, so the new one is added behind
    // them.
    const HRESULT put = slot >= photos - 1 ? style->AddPhoto(element) : style->InsertPhoto(slot, element);
    if (FAILED(put)) {
      // The last photo returns to the end of its style, where it came from.
      style->AddPhoto(passed.Get());
      return false;
    }
    // It goes to the front of the next style because it played directly before that style's first
    // photo, which keeps the play order.
    next->InsertPhoto(0, passed.Get());
  } else {
    // A slot behind the last photo of a partly filled style gets the photo appended, so no empty
    // slot is left between photos.
    const HRESULT put = slot >= photos ? style->AddPhoto(element) : style->InsertPhoto(slot, element);
    if (FAILED(put)) return false;
  }
  ++slot;
  // In a style of four slots, an insert at slot 3 makes the slot 4, which does not exist. The
  // cursor then becomes the next position with slot -1, and the following call starts with the
  // style just filled as the one before its position.
  if (slot >= SlotCountOf(style.Get())) {
    ++position;
    slot = -1;
  }
  return true;
}

bool TNVTimelineService::InsertMediaFileAt(const UnicodeString& file, Integer& position, Integer photoCount,
                                           Integer& slot, bool* unreadable) {
  // Scenes are allowed here, so a Flash file becomes a scene element instead of being tried as a
  // video.
  const TMediaOfFile made = MediaOfFile(file, Slideshow().Get(), true, unreadable);
  if (!made.Element || !InsertMediaObjectAt(made.Element.Get(), position, photoCount, slot)) return false;
  ReportImport(file, made);
  return true;
}

// ---- Row-drop family --------------------------------------------------------------------------------

TComPtr<INVItemList> TNVTimelineService::DropRow(INVControlItem* rowOrClip, TTimelineItemKind rowKind,
                                                 TTimelineItemKind clipKind) {
  // A drop may hit the row itself or a clip lying on it, and both lead to the same row. Other
  // kinds give nil, which the callers treat as a refused drop.
  const TTimelineItemKind kind = KindOf(rowOrClip);
  if (kind == rowKind) return As<INVItemList>(rowOrClip);
  if (kind == clipKind) return TNVTimeLineMgr::GetItemList(rowOrClip);
  return nullptr;
}

namespace {

// Where a drop at the time goes on the row: before the first clip that ends
// after it, -1 past the last clip.
Integer DropIndex(INVItemList* row, TMediaTime time) { return TNVTimeLineMgr::GetItemIndexAtTime(row, time); }

}  // namespace

TComPtr<INVControlItem> TNVTimelineService::PlaceDroppedClip(INVItemList* row, ITimelineTrack* track,
                                                             TTimelineItemKind clipKind, ITimelineObj* element,
                                                             TMediaTime time, Integer index) {
  // One index serves row and track, so both must hold the same clips in the same order. The clip
  // starts at the given time even if it then overlaps the one behind it; callers lay the row out
  // again afterwards.
  const TMediaTime length = LengthOf(element);
  if (FAILED(element->SetTimes(time, time + length))) return nullptr;
  TComPtr<INVControlItem> item = AddClipItem(row, clipKind, element, index);
  if (!item) return nullptr;
  // The item is already in the row at this point, so a refusal by the track removes it again at
  // the same index.
  if (FAILED(track->InsertAt(index, element))) {
    row->Delete(index);
    return nullptr;
  }
  return item;
}

bool TNVTimelineService::InsertOverlayAt(ITimelineObj* element, INVControlItem* rowOrClip, bool clipArt) {
  TComPtr<INVItemList> row = clipArt ? DropRow(rowOrClip, tikClipArtRow, tikClipArtClip)
                                     : DropRow(rowOrClip, tikEffectRow, tikEffectClip);
  TComPtr<ITimelineTrack> track = clipArt ? ClipArtTrack() : EffectTrack();
  if (!row || !track || !element || !mgr_) return false;
  const TMediaTime time = mgr_->GetCursorTime();
  // If a clip runs from 4000 to 9000 and the play-head is at 6000, this answers that clip's index:
  // the new clip goes in front of it and starts at 6000.
  const Integer i = DropIndex(row.Get(), time);
  if (i < 0) {
    // Behind the last clip the append methods do the whole insert, including Changed(), so only
    // the item limits remain to be set.
    if (!(clipArt ? InsertClipArtObject(element, time) : InsertEffectObject(element, time))) return false;
    if (clipArt) SetClipArtItemLimits(row.Get());
    else SetEffectItemLimits(row.Get());
    return true;
  }
  if (!PlaceDroppedClip(row.Get(), track.Get(), clipArt ? tikClipArtClip : tikEffectClip, element, time, i))
    return false;
  // PlaceDroppedClip does not announce the change itself. The layout that follows starts at i + 1,
  // because the new clip now holds index i and must keep its drop time.
  Changed();
  if (clipArt) RelayoutClipArtRow(i + 1);
  else RelayoutEffectRow(i + 1);
  return true;
}

bool TNVTimelineService::InsertClipArtAt(ITimelineObj* element, INVControlItem* rowOrClip) {
  return InsertOverlayAt(element, rowOrClip, true);
}

bool TNVTimelineService::InsertEffectAt(ITimelineObj* element, INVControlItem* rowOrClip) {
  return InsertOverlayAt(element, rowOrClip, false);
}

bool TNVTimelineService::InsertPresetAudioAt(const UnicodeString& file, INVControlItem* rowOrClip, TMediaTime,
                                             TMediaTime, TMediaTime) {
  TComPtr<INVItemList> row = DropRow(rowOrClip, tikPresetAudioRow, tikPresetAudioClip);
  TComPtr<ITimelineTrack> track = PresetAudioTrack();
  if (!row || !track || !mgr_) return false;
  // The time comes from the play-head; the three times passed in are not used.
  const TMediaTime time = mgr_->GetCursorTime();
  const Integer i = DropIndex(row.Get(), time);
  if (i < 0) {
    // The append path makes its own element from the file, so the one for the middle of the row is
    // created only further down.
    if (!InsertPresetAudioFile(file, TNVTimeLineMgr::GetRowIndexOfItem(row.Get()), time)) return false;
    SetAudioItemLimits(row.Get());
    return true;
  }
  TComPtr<ITimelineObj> element = AudioOfFile(file);
  if (!element || !PlaceDroppedClip(row.Get(), track.Get(), tikPresetAudioClip, element.Get(), time, i)) return false;
  RelayoutAudioRow(i + 1, tlaPresetAudio);
  return true;
}

bool TNVTimelineService::InsertAudioFileAt(const UnicodeString& file, INVControlItem* rowOrClip) {
  TComPtr<INVItemList> row = DropRow(rowOrClip, tikAudioRow, tikAudioClip);
  if (!row || !mgr_) return false;
  // The row's index also selects the audio track, so the clip goes to the track that belongs to
  // the row it was dropped on.
  const Integer n = TNVTimeLineMgr::GetRowIndexOfItem(row.Get());
  TComPtr<ITimelineTrack> track = AudioTrack(n);
  if (!track) return false;
  TMediaTime time = mgr_->GetCursorTime();
  // The index is found with the play-head's time, before closing up may replace that time. With
  // three clips, index 2 then starts the new clip at the stop of clip 1, index -1 at the stop of
  // clip 2, and index 0 at time 0 because there is no clip before it.
  const Integer i = DropIndex(row.Get(), time);
  // Clips that close up: behind the clip before the drop point, and past
  // the last clip behind the last one.
  if (MoveLaterMusic) time = StopOf(ElementAt(track.Get(), (i < 0 ? CountOf(track.Get()) : i) - 1).Get());
  if (i < 0) {
    if (!InsertAudioFile(file, n, time)) return false;
    SetAudioItemLimits(row.Get());
    return true;
  }
  TComPtr<ITimelineObj> element = AudioOfFile(file);
  if (!element || !PlaceDroppedClip(row.Get(), track.Get(), tikAudioClip, element.Get(), time, i)) return false;
  // The layout starts at the new clip itself, not behind it as in the overlay rows.
  RelayoutRowFrom(tlgAudio, i, n, tllMusic);
  return true;
}

bool TNVTimelineService::InsertSubtitleAt(ITimelineObj* element, INVControlItem* rowOrClip) {
  TComPtr<INVItemList> row = DropRow(rowOrClip, tikSubtitleRow, tikSubtitleClip);
  if (!row || !element || !mgr_) return false;
  const Integer n = TNVTimeLineMgr::GetRowIndexOfItem(row.Get());
  TComPtr<ITimelineTrack> track = SubtitleTrack(n);
  // The length is tested here because PlaceDroppedClip does not do it; the append path has its own
  // test.
  if (!track || LengthOf(element) == 0) return false;
  const TMediaTime time = mgr_->GetCursorTime();
  const Integer i = DropIndex(row.Get(), time);
  if (i < 0) return InsertSubtitleObject(element, n, time);
  TComPtr<INVControlItem> item = PlaceDroppedClip(row.Get(), track.Get(), tikSubtitleClip, element, time, i);
  if (!item) return false;
  item->Select();
  RelayoutRowFrom(tlgSubtitle, i, n, tllSubtitle);
  return true;
}

bool TNVTimelineService::InsertRecordedAudio(ITimelineObj* element, TMediaTime time) {
  // Recordings go to audio track 1.
  TComPtr<ITimelineTrack> voice = AudioTrack(1);
  if (!voice || !element) return false;
  Integer index = -1;
  if (FAILED(voice->IndexAtTime(time, &index))) return false;
  // A successful lookup with a negative index means no clip was found for that time, and
  // InsertRecordObject takes over. A failed lookup has already ended the method, so it is not
  // mistaken for a free spot.
  if (index < 0) return InsertRecordObject(element, time);
  // In front of a found clip only the track is changed here, and the element keeps the times it
  // came with.
  return SUCCEEDED(voice->InsertAt(index, element));
}
