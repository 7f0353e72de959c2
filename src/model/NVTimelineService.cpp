// The timeline service: wiring, the fills of each item kind, the row
// rebuilds (reload, refresh, relayout, packing), the limits handed to the
// view, clearing, selection and position queries, and seeking.
#include "model/NVTimelineService.h"

#include <algorithm>

#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"
#include "model/NVTimelineServiceInternal.h"
#include "platform/rtl/SysUtils.h"

using namespace nvtls;

// ---- Shared readers ------------------------------------------------------------------------------

namespace nvtls {

// Both times are zeroed before the query, so StartOf, StopOf and TrackEnd can ignore the result
// and give 0 for an object without times. A real range may also be 0..0; only the return value
// tells the two apart.
bool TimesOf(IUnknown* object, TMediaTime& start, TMediaTime& stop) {
  start = stop = 0;
  TComPtr<ITimelineObj> timed = As<ITimelineObj>(object);
  return timed && SUCCEEDED(timed->GetTimes(&start, &stop));
}
TMediaTime StartOf(ITimelineObj* element) {
  TMediaTime start = 0, stop = 0;
  TimesOf(element, start, stop);
  return start;
}
TMediaTime StopOf(ITimelineObj* element) {
  TMediaTime start = 0, stop = 0;
  TimesOf(element, start, stop);
  return stop;
}
// A failed call gives 0 even if it wrote something into count, so loops over a track in a bad
// state do not run.
Integer CountOf(ITimelineTrack* track) {
  Integer count = 0;
  if (!track || FAILED(track->GetCount(&count))) return 0;
  return count;
}
// A negative index is stopped here, which lets callers pass the result of a failed search straight
// in. An index past the end is left to the track, so the returned pointer must still be tested.
TComPtr<ITimelineObj> ElementAt(ITimelineTrack* track, Integer index) {
  TComPtr<ITimelineObj> element;
  if (track && index >= 0) track->GetItem(index, element.Put());
  return element;
}
// This is the end of the track's own range, as the last layout left it, and not a value worked out
// from its elements.
TMediaTime TrackEnd(ITimelineTrack* track) {
  TMediaTime start = 0, stop = 0;
  TimesOf(track, start, stop);
  return stop;
}
Integer TypeOf(IUnknown* element) {
  Integer type = 0;
  if (TComPtr<ITimelineObj> timed = As<ITimelineObj>(element)) timed->GetType(&type);
  return type;
}
// An element can have the transition interface while its transition is off. The lead-in counts
// only when it is on; otherwise the result is 0, as in TransitionLengthOf.
TMediaTime LeadInOf(IUnknown* element) {
  TMediaTime length = 0;
  TComPtr<ITransition> transition = As<ITransition>(element);
  WordBool on = WordFalse;
  if (transition && SUCCEEDED(transition->HasTransition(&on)) && on) transition->GetLeadIn(&length);
  return length;
}
TMediaTime TransitionLengthOf(IUnknown* element) {
  TMediaTime length = 0;
  TComPtr<ITransition> transition = As<ITransition>(element);
  WordBool on = WordFalse;
  if (transition && SUCCEEDED(transition->HasTransition(&on)) && on) transition->GetLength(&length);
  return length;
}
// Counts the photos a style holds, where SlotCountOf counts the places it offers: a style with 5
// places and 3 photos gives 3 here and 5 there. Positions among photos use this one, while the
// item's sub-items are laid out by slots.
Integer PhotoCountOf(IFlashSprite* style) {
  Integer count = 0;
  if (style) style->GetPhotoCount(&count);
  return count;
}
Integer SlotCountOf(IFlashSprite* style) {
  Integer count = 0;
  if (style) style->GetSlotCount(&count);
  return count;
}
Integer CountOf(INVItemList* row) {
  Integer count = 0;
  if (!row || FAILED(row->GetCount(&count))) return 0;
  return count;
}
TComPtr<INVControlItem> ItemAt(INVItemList* row, Integer index) {
  TComPtr<INVControlItem> item;
  if (row && index >= 0) row->GetItem(index, item.Put());
  return item;
}
TTimelineItemKind KindOf(INVControlItem* item) {
  Integer kind = 0;
  if (item) item->GetKind(&kind);
  return kind;
}
// The pointer is reset on failure, so a caller sees either a parent from a successful call or
// null.
TComPtr<INVControlItem> ParentOf(INVControlItem* item) {
  TComPtr<INVControlItem> parent;
  if (item && FAILED(item->GetParent(parent.Put()))) parent.Reset();
  return parent;
}
Integer IndexIn(INVItemList* list, INVControlItem* item) {
  Integer index = -1;
  if (!list || !item || FAILED(list->IndexOf(item, &index))) return -1;
  return index;
}
// The state is compared as a whole and not tested as a bit, so an item in any other state counts
// as not selected.
bool IsSelected(INVControlItem* item) {
  Integer state = 0;
  return item && SUCCEEDED(item->GetState(&state)) && state == 4;
}
bool IsStandardMode() { return UserMode == pmStandard; }
bool IsAdvancedMode() { return UserMode == pmAdvanced; }

}  // namespace nvtls

// ---- Motion preset names ---------------------------------------------------------------------------

namespace {

// The static sits inside a function so that it is built on first use. Code that sets the proc
// during start-up then works in whatever order the program's files are initialised.
TDefaultMotionNameProc& MotionNameProc() {
  static TDefaultMotionNameProc proc;
  return proc;
}

// The name without folder, every `ext` taken out (exact case).
UnicodeString CaptionOfFile(const UnicodeString& path, const UnicodeString& ext) {
  UnicodeString name = WideExtractFileName(path);
  // After an erase the rest moves up, so the search goes on from the same place: "a.swf.swf"
  // becomes "a", and "a.SWF" stays whole. `ext` must not be empty, because an empty text is found
  // at the same place again and the loop would not end.
  for (auto at = name.find(ext); at != UnicodeString::npos; at = name.find(ext, at)) name.erase(at, ext.size());
  return name;
}

UnicodeString EffectImageFolder() { return ComMgrProgramFolder() + u"Resource/EffectImage/"; }

// Elements keep a start and a stop, while items keep a start and a length; the fills that take an
// item's length from the element's range convert it here.
void SetItemLength(INVItemBaseInfo* info, TMediaTime start, TMediaTime stop) {
  info->SetStart(start);
  info->SetLength(stop - start);
}

}  // namespace

// The previous proc is returned so that the caller can put it back later. Moving it out is fine
// because the slot is overwritten on the next line.
TDefaultMotionNameProc SetDefaultMotionNameProc(TDefaultMotionNameProc proc) {
  TDefaultMotionNameProc old = std::move(MotionNameProc());
  MotionNameProc() = std::move(proc);
  return old;
}

// The limit is handed to the proc and then enforced again here, so a proc that ignores it cannot
// return an overlong name. A negative maxChars means no cut. Without a proc the name is empty.
UnicodeString TimelineMotionName(Integer presetIndex, Integer maxChars) {
  if (!MotionNameProc()) return UnicodeString();
  UnicodeString name = MotionNameProc()(presetIndex, maxChars);
  if (maxChars >= 0 && name.size() > static_cast<size_t>(maxChars)) name.resize(static_cast<size_t>(maxChars));
  return name;
}

// ---- Creation and the current slideshow ---------------------------------------------------------------

TNVTimelineService::TNVTimelineService(TNVTimeLineMgr* timelineMgr) : mgr_(timelineMgr) {}

TNVTimelineService::~TNVTimelineService() { player_ = nullptr; }

// The other track accessors test this result before they use document_: a slideshow can come only
// from a document, so a non-null result proves that the pointer is set.
TComPtr<ITimeline> TNVTimelineService::Slideshow() const {
  return document_ ? document_->GetCurrentSlideshow() : TComPtr<ITimeline>();
}
TComPtr<ITimelineTrack> TNVTimelineService::MainTrack() const {
  // The quiet lookup is used on purpose: it neither asserts nor resets the current index, so the
  // row code can ask while there is no slideshow and simply gets no track.
  return document_ ? document_->FindCurrentMainTrack() : TComPtr<ITimelineTrack>();
}
TComPtr<ITimelineTrack> TNVTimelineService::AudioTrack(Integer index) const {
  // Besides guarding document_, this test returns early when there is no current slideshow;
  // GetAudioTrack would treat the missing group as a broken invariant.
  if (!Slideshow()) return nullptr;
  return document_->GetAudioTrack(document_->GetCurrentSlideshowIndex(), index);
}
TComPtr<ITimelineTrack> TNVTimelineService::PresetAudioTrack() const { return AudioTrack(2); }
TComPtr<ITimelineTrack> TNVTimelineService::SubtitleTrack(Integer index) const {
  if (!Slideshow()) return nullptr;
  return document_->GetSubtitleTrack(document_->GetCurrentSlideshowIndex(), index);
}
TComPtr<ITimelineTrack> TNVTimelineService::EffectTrack() const {
  if (!Slideshow()) return nullptr;
  return document_->GetEffectTrack(document_->GetCurrentSlideshowIndex());
}
TComPtr<ITimelineTrack> TNVTimelineService::ClipArtTrack() const {
  if (!Slideshow()) return nullptr;
  return document_->GetClipArtTrack(document_->GetCurrentSlideshowIndex());
}
// Reports a change to the slideshow in the document, where Invalidate addresses only the view. A
// method that moves elements and shows the result needs both.
void TNVTimelineService::Changed() const {
  if (TComPtr<ITimeline> show = Slideshow()) show->Changed();
}
void TNVTimelineService::Invalidate() const {
  if (mgr_) mgr_->Invalidate();
}

// ---- Fills ---------------------------------------------------------------------------------------------

UnicodeString TNVTimelineService::ThumbnailOf(IUnknown* element) {
  UnicodeString path = GetObjectThumbnailPath(element);
  // A filled slot always gets some picture path this way. FillMainItem relies on the difference,
  // because it gives an empty path to a slot that has no photo.
  if (path.empty()) path = ComMgrProgramFolder() + LoseBitmapName;
  return path;
}

// Fills the item in one of two shapes. A style gets a sub-item for each slot and returns early;
// any other element gets one thumbnail plus the pictures of its transition and motion. Missing
// arguments give true, as there is nothing to fill.
bool TNVTimelineService::FillMainItem(INVVideoItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  if (TypeOf(element) == mtStyle) {
    TComPtr<IFlashSprite> style = As<IFlashSprite>(element);
    SetItemLength(info, start, stop);
    const Integer slots = SlotCountOf(style.Get());
    // The number of sub-items has to be set first, since the times and thumbnails below are set by
    // slot index.
    info->SetSubItemCount(slots);
    // Empty slots share what the filled ones leave, in equal parts.
    TMediaTime left = stop - start, end = 0;
    // `end` is where the next slot begins, counted from the style's own start, and `left` is the
    // time not yet given out. Take a style of 12 with 3 slots, the first one filled and running
    // 0..6: the second gets 6/2 = 3 and runs 6..9, and the third gets 3/1 = 3 and runs 9..12. An
    // empty last slot divides by 1, so it takes up the rounding remainder.
    for (Integer i = 0; i < slots; ++i) {
      TComPtr<ITimelineObj> photo;
      if (style) style->GetPhoto(i, photo.Put());
      TMediaTime a = end, b = end;
      UnicodeString thumbnail;
      if (photo) {
        style->GetSlotTime(i, &a, &b);
        thumbnail = ThumbnailOf(photo.Get());
      } else {
        b = a + left / (slots - i);
      }
      info->SetSubItemTimes(i, a, b);
      info->SetThumbnail(i, thumbnail);
      left -= b - a;
      end = b;
    }
    // An empty style gets the fixed limits that titles have. A filled one may run between half and
    // twice its natural duration: 8 gives 4 to 16.
    WordBool empty = WordFalse;
    if (style && SUCCEEDED(style->IsEmptyStyle(&empty)) && empty) {
      info->SetMinLength(TimelineMinClipLength);
      info->SetMaxLength(TimelineMaxTitleLength);
    } else {
      TMediaTime natural = 0;
      if (style) style->GetNaturalDuration(&natural);
      info->SetMinLength(natural / 2);
      info->SetMaxLength(natural * 2);
    }
    WideString file;
    if (style) style->GetFile(&file);
    // The picture is looked for beside the style's file under the same name, with the extension
    // changed to .jpg. A style without a file gets no picture.
    info->SetHeadImage(file.empty() ? UnicodeString() : WideChangeFileExt(file, u".jpg"));
    return true;
  }
  if (TypeOf(element) == mtVideo) {
    info->SetVideoOffset(0);
    info->SetMediaKind(2);
  } else {
    info->SetMediaKind(1);
  }
  TMediaTime length = stop - start;
  // For an element with trims, the length shown is the part of the source in use and not its range
  // on the track: a trim-in of 2 and a trim-out of 7 give 5. The two can differ, so code that
  // reads the item's length must not take it for stop minus start.
  if (TComPtr<IAVMedia> media = As<IAVMedia>(element)) {
    TMediaTime in = 0, out = 0;
    media->GetTrimIn(&in);
    media->GetTrimOut(&out);
    length = out - in;
  }
  info->SetStart(start);
  info->SetLength(length);
  info->SetThumbnail(0, ThumbnailOf(element));
  UnicodeString head;
  if (TComPtr<ITransition> transition = As<ITransition>(element)) {
    WordBool on = WordFalse;
    if (SUCCEEDED(transition->HasTransition(&on)) && on) {
      WideString name;
      transition->GetName(&name);
      head = EffectImageFolder() + u"Transition/" + name;
    }
  }
  // The image is set even when it is empty. Items are refilled in place by RefreshMainItems, so a
  // transition that was removed must wipe its old picture; the motion image below follows the same
  // rule.
  info->SetHeadImage(head);
  UnicodeString motionImage;
  if (TComPtr<IMotion> motion = As<IMotion>(element)) {
    WordBool on = WordFalse, custom = WordFalse;
    if (SUCCEEDED(motion->HasMotion(&on)) && on) {
      Integer preset = 0;
      motion->IsCustom(&custom);
      motion->GetPresetIndex(&preset);
      // A custom motion has no preset to name it, so it shares one picture called "default". For a
      // preset, the name becomes part of the file name, cut to 64 characters.
      const UnicodeString name = custom ? UnicodeString(u"default") : TimelineMotionName(preset, 64);
      motionImage = EffectImageFolder() + u"Effect/" + name + u".png";
    }
  }
  info->SetMotionImage(motionImage);
  return true;
}

namespace {

// Start, length and the media's trims; the lowest start where its source begins.
void FillAudioTimes(INVItemInfo* info, ITimelineObj* element, TComPtr<IAVMedia>& media) {
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  SetItemLength(info, start, stop);
  // The media side is handed back so that the caller can read the file name without a second
  // query. It can be null, and the trims and source length are then 0.
  media = As<IAVMedia>(element);
  TMediaTime in = 0, out = 0, source = 0;
  if (media) {
    media->GetTrimIn(&in);
    media->GetTrimOut(&out);
    media->GetSourceLength(&source);
  }
  info->SetTrimIn(in);
  info->SetTrimOut(out);
  info->SetSourceLength(source);
  // An element that starts at 10 with a trim-in of 3 can be opened to the left as far as 7, where
  // its source would begin. Without media the trim is 0 and the limit is the present start.
  info->SetMinStart(start - in);
}

// Effects and clip art show their own range as trims of a 4 s source.
void FillOverlay(INVItemInfo* info, ITimelineObj* element, const UnicodeString& file) {
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  SetItemLength(info, start, stop);
  info->SetCaption(CaptionOfFile(file, u".swf"));
  info->SetTrimIn(start);
  info->SetTrimOut(stop);
  info->SetSourceLength(TimelineOverlaySourceLength);
}

}  // namespace

bool TNVTimelineService::FillAudioItem(INVItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  TComPtr<IAVMedia> media;
  FillAudioTimes(info, element, media);
  WideString file;
  if (media) media->GetFileName(&file);
  // The file's name reads on a short item; its folder does not.
  info->SetCaption(WideExtractFileName(file));
  return true;
}

bool TNVTimelineService::FillPresetAudioItem(INVItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  TComPtr<IAVMedia> media;
  FillAudioTimes(info, element, media);
  WideString file;
  if (media) media->GetFileName(&file);
  // Preset music is shown without its extension, while FillAudioItem keeps the file's full name
  // with the extension.
  info->SetCaption(CaptionOfFile(file, u".mp3"));
  return true;
}

bool TNVTimelineService::FillEffectItem(INVItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  WideString file;
  if (TComPtr<IFlashEffect> effect = As<IFlashEffect>(element)) effect->GetFile(&file);
  FillOverlay(info, element, file);
  return true;
}

bool TNVTimelineService::FillClipArtItem(INVItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  WideString file;
  if (TComPtr<IFlashClipArt> art = As<IFlashClipArt>(element)) art->GetFile(&file);
  FillOverlay(info, element, file);
  return true;
}

bool TNVTimelineService::FillSubtitleItem(INVItemInfo* info, ITimelineObj* element) {
  if (!info || !element) return true;
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  SetItemLength(info, start, stop);
  WideString text;
  // A subtitle has no source, so no trims or source length are set for it. Its limits come from
  // the neighbouring subtitles instead, in SetSubtitleItemLimits.
  if (TComPtr<ISubtitle> caption = As<ISubtitle>(element)) caption->GetText(&text);
  info->SetCaption(text);
  return true;
}

// New items and refreshed ones both pass through here, so a row shows the same data either way.
// Main row items are not handled, because they need the video item info that FillMainItem takes;
// an unknown kind gives false.
bool TNVTimelineService::FillClipItem(TTimelineItemKind clipKind, INVControlItem* item, ITimelineObj* element) {
  TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item);
  if (!info) return false;
  switch (clipKind) {
    case tikAudioClip:
      return FillAudioItem(info.Get(), element);
    case tikPresetAudioClip:
      return FillPresetAudioItem(info.Get(), element);
    case tikEffectClip:
      return FillEffectItem(info.Get(), element);
    case tikClipArtClip:
      return FillClipArtItem(info.Get(), element);
    case tikSubtitleClip:
      return FillSubtitleItem(info.Get(), element);
    default:
      return false;
  }
}

// ---- Mirroring ---------------------------------------------------------------------------------------

TComPtr<INVControlItem> TNVTimelineService::AddClipItem(INVItemList* row, TTimelineItemKind clipKind,
                                                        ITimelineObj* element, Integer at) {
  if (!mgr_ || !row || !element) return nullptr;
  TComPtr<INVControlItem> item = mgr_->CreateItem(clipKind, row);
  if (!item) return nullptr;
  // A negative `at` appends. The item joins its row before it is filled, and if that fails it is
  // let go with its pointer and the caller gets null.
  const HRESULT added = at < 0 ? row->Add(item.Get()) : row->Insert(item.Get(), at);
  if (FAILED(added)) return nullptr;
  // The music and voice rows have the same item kind, so the voice flag is derived from the row:
  // the last audio row is the voice one. It is set here because the fill below is not told which
  // row it works for.
  if (clipKind == tikAudioClip)
    if (TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item.Get()))
      info->SetIsVoice(mgr_->IsLastAudioRow(row) ? 1 : 0);
  FillClipItem(clipKind, item.Get(), element);
  return item;
}

// The main row needs its own path: its items are made by CreateMainItem and filled through the
// video item info, which AddClipItem does not use.
TComPtr<INVControlItem> TNVTimelineService::AddMainItem(ITimelineObj* element, Integer at) {
  if (!mgr_ || !element) return nullptr;
  TComPtr<INVItemList> row = mgr_->GetMainRow(0);
  if (!row) return nullptr;
  TComPtr<INVControlItem> item = mgr_->CreateMainItem(row.Get());
  if (!item) return nullptr;
  if (FAILED(at < 0 ? row->Add(item.Get()) : row->Insert(item.Get(), at))) return nullptr;
  FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(item.Get()).Get(), element);
  return item;
}

bool TNVTimelineService::MirrorMainItem(ITimelineObj* element) { return static_cast<bool>(AddMainItem(element)); }

bool TNVTimelineService::MirrorAudioItem(ITimelineObj* element, Integer row) {
  if (!mgr_) return false;
  return static_cast<bool>(AddClipItem(mgr_->GetAudioRow(row).Get(), tikAudioClip, element));
}

bool TNVTimelineService::MirrorPresetAudioItem(ITimelineObj* element) {
  if (!mgr_) return false;
  return static_cast<bool>(AddClipItem(mgr_->GetPresetAudioRow(0).Get(), tikPresetAudioClip, element));
}

bool TNVTimelineService::MirrorEffectItem(ITimelineObj* element) {
  if (!mgr_) return false;
  return static_cast<bool>(AddClipItem(mgr_->GetEffectRow(0).Get(), tikEffectClip, element));
}

bool TNVTimelineService::MirrorClipArtItem(ITimelineObj* element) {
  if (!mgr_) return false;
  return static_cast<bool>(AddClipItem(mgr_->GetClipArtRow(0).Get(), tikClipArtClip, element));
}

bool TNVTimelineService::MirrorSubtitleItem(ITimelineObj* element, Integer row) {
  if (!mgr_) return false;
  TComPtr<INVControlItem> item = AddClipItem(mgr_->GetSubtitleRow(row).Get(), tikSubtitleClip, element);
  // The new subtitle is selected, which the audio, effect and clip art Mirror methods do not do.
  // This is why a whole row is rebuilt with AddClipItem and not with this method.
  if (item) item->Select();
  return static_cast<bool>(item);
}

// Differs from MirrorEffectItem only in that the new item is selected; AppendClipArtItem stands in
// the same relation to MirrorClipArtItem.
bool TNVTimelineService::AppendEffectItem(ITimelineObj* element) {
  if (!mgr_) return false;
  TComPtr<INVControlItem> item = AddClipItem(mgr_->GetEffectRow(0).Get(), tikEffectClip, element);
  if (item) item->Select();
  return static_cast<bool>(item);
}

bool TNVTimelineService::AppendClipArtItem(ITimelineObj* element) {
  if (!mgr_) return false;
  TComPtr<INVControlItem> item = AddClipItem(mgr_->GetClipArtRow(0).Get(), tikClipArtClip, element);
  if (item) item->Select();
  return static_cast<bool>(item);
}

namespace {

// The title item recreated and filled, or hidden when the slideshow has no title.
void MirrorTitle(TNVTimeLineMgr* mgr, IIntroCredit* title, bool credit) {
  INVTimelineMgr* view = mgr ? mgr->Timeline() : nullptr;
  if (!view) return;
  // The flags are COM booleans, so true is passed as -1 and not as 1. The lambda lets intro and
  // credit share the sequence below.
  auto show = [&](std::int16_t on) { return credit ? view->ShowCreditItem(on) : view->ShowIntroItem(on); };
  // The item is hidden in every case before the title is looked at, so nothing of the previous
  // slideshow's title stays behind when the new one has none.
  show(0);
  if (!title) return;
  show(-1);
  TComPtr<INVControlItem> item;
  if (FAILED(credit ? view->GetCreditItem(item.Put()) : view->GetIntroItem(item.Put())) || !item) return;
  TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get());
  if (!info) return;
  TMediaTime start = 0, stop = 0;
  TimesOf(title, start, stop);
  // The intro is placed at 0 whatever its own start says, while the credit keeps the start it has
  // in the slideshow.
  info->SetStart(credit ? start : 0);
  info->SetLength(stop - start);
  info->SetMinLength(TimelineMinClipLength);
  info->SetMaxLength(TimelineMaxTitleLength);
}

}  // namespace

void TNVTimelineService::MirrorIntroItem() {
  TComPtr<IIntroCredit> title;
  if (TComPtr<ITimeline> show = Slideshow()) show->GetIntro(title.Put());
  MirrorTitle(mgr_, title.Get(), false);
}

void TNVTimelineService::MirrorCreditItem() {
  TComPtr<IIntroCredit> title;
  if (TComPtr<ITimeline> show = Slideshow()) show->GetCredit(title.Put());
  MirrorTitle(mgr_, title.Get(), true);
}

// ---- Reloading rows ----------------------------------------------------------------------------------

namespace {

// The clip kind is derived from the row's own kind, so reloading, refreshing and setting limits
// share one mapping. A row that does not hold clips, such as the main row, gives 0, and the
// callers take that as nothing to do.
TTimelineItemKind ClipKindOfRow(INVItemList* row) {
  switch (KindOf(TNVTimeLineMgr::GetControlItem(row).Get())) {
    case tikAudioRow:
      return tikAudioClip;
    case tikSubtitleRow:
      return tikSubtitleClip;
    case tikEffectRow:
      return tikEffectClip;
    case tikClipArtRow:
      return tikClipArtClip;
    case tikPresetAudioRow:
      return tikPresetAudioClip;
    default:
      return 0;
  }
}

}  // namespace

// Limits are worked out from the starts and lengths of the items in the row, so they go stale when
// an item moves, and this has to run after the items have their new times.
void TNVTimelineService::ResetRowLimits(INVItemList* row) {
  switch (ClipKindOfRow(row)) {
    case tikAudioClip:
      SetAudioItemLimits(row);
      break;
    case tikPresetAudioClip:
      SetPresetAudioItemLimits(row);
      break;
    case tikSubtitleClip:
      SetSubtitleItemLimits(row);
      break;
    case tikEffectClip:
      SetEffectItemLimits(row);
      break;
    case tikClipArtClip:
      SetClipArtItemLimits(row);
      break;
    default:
      break;
  }
}

void TNVTimelineService::ReloadClipRow(INVItemList* row, ITimelineTrack* track) {
  const TTimelineItemKind kind = ClipKindOfRow(row);
  // The test comes before Clear, so a row whose track cannot be found keeps the items it shows.
  if (!row || !track || kind == 0) return;
  row->Clear();
  // Reloaded clips are not selected: a selection left on a whole row would
  // make the next Delete take every clip of it.
  for (Integer i = 0; i < CountOf(track); ++i) AddClipItem(row, kind, ElementAt(track, i).Get());
  ResetRowLimits(row);
}

void TNVTimelineService::ReloadMainRow() {
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!track || !row) return;
  // The focus is dropped before the row is cleared, so the manager is not left with a focused item
  // that no longer belongs to the row.
  mgr_->SetFocusedItem(nullptr);
  row->Clear();
  // The items are made again in timeline order: the intro, then the track's elements, then the
  // credit.
  MirrorIntroItem();
  for (Integer i = 0; i < CountOf(track.Get()); ++i) MirrorMainItem(ElementAt(track.Get(), i).Get());
  MirrorCreditItem();
  Invalidate();
}

void TNVTimelineService::ReloadAudioRow(Integer index) {
  if (!mgr_) return;
  ReloadClipRow(mgr_->GetAudioRow(index).Get(), AudioTrack(index).Get());
  Invalidate();
}

void TNVTimelineService::ReloadPresetAudioRow() {
  if (!mgr_) return;
  ReloadClipRow(mgr_->GetPresetAudioRow(0).Get(), PresetAudioTrack().Get());
  Invalidate();
}

void TNVTimelineService::ReloadSubtitleRow(Integer index) {
  if (!mgr_) return;
  ReloadClipRow(mgr_->GetSubtitleRow(index).Get(), SubtitleTrack(index).Get());
  Invalidate();
}

void TNVTimelineService::ReloadEffectRow() {
  if (!mgr_) return;
  ReloadClipRow(mgr_->GetEffectRow(0).Get(), EffectTrack().Get());
  Invalidate();
}

void TNVTimelineService::ReloadClipArtRow() {
  if (!mgr_) return;
  ReloadClipRow(mgr_->GetClipArtRow(0).Get(), ClipArtTrack().Get());
  Invalidate();
}

// Unlike ReloadAudioRow, this resets the music track first and does not redraw the view, so the
// caller has to invalidate it.
void TNVTimelineService::ReloadAudioTrackRow(Integer index) {
  TComPtr<ITimelineTrack> track = AudioTrack(index);
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetAudioRow(index) : nullptr;
  if (!track || !row) return;
  // The reset works on the track, so it has to come before the reload for the row to show its
  // result. The voice track is not reset.
  if (index == 0)
    if (TComPtr<IAudioTrack> audio = track.As<IAudioTrack>()) audio->Reset(-1);
  ReloadClipRow(row.Get(), track.Get());
}

// Rebuilds the rows below the main one; the main row itself is left to ReloadMainRow. The audio,
// effect and clip art rows are fixed in number, while the subtitle rows follow the number of
// tracks in the slideshow.
void TNVTimelineService::RebuildTimelineRows() {
  ReloadAudioRow(0);
  ReloadAudioRow(1);
  ReloadPresetAudioRow();
  if (TComPtr<ITimeline> show = Slideshow()) {
    TComPtr<ITrackGroup> group;
    Integer count = 0;
    if (SUCCEEDED(show->GetSubtitleGroup(group.Put())) && group && SUCCEEDED(group->GetTrackCount(&count)))
      for (Integer i = 0; i < count; ++i) ReloadSubtitleRow(i);
  }
  ReloadClipArtRow();
  ReloadEffectRow();
  Changed();
  Invalidate();
}

// ---- Refreshing rows ---------------------------------------------------------------------------------

bool TNVTimelineService::RefreshClipItems(INVItemList* row, ITimelineTrack* track, Integer from) {
  const TTimelineItemKind kind = ClipKindOfRow(row);
  if (!row || !track || kind == 0) return false;
  // With fewer items than elements the row cannot be refilled in place, so it is rebuilt. False
  // then tells the caller that the items were replaced, and that item pointers taken earlier no
  // longer belong to the row.
  if (CountOf(row) < CountOf(track)) {
    ReloadClipRow(row, track);
    Invalidate();
    return false;
  }
  // Filling begins one item before `from`, so the neighbour of the changed item is brought up to
  // date too. A `from` of 4 starts at 3; 0 and 1 both start at 0.
  for (Integer i = std::max(from - 1, 0); i < CountOf(track); ++i)
    FillClipItem(kind, ItemAt(row, i).Get(), ElementAt(track, i).Get());
  Invalidate();
  return true;
}

bool TNVTimelineService::RefreshMainItems(Integer from) {
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!track || !row) return false;
  if (CountOf(row.Get()) < CountOf(track.Get())) {
    ReloadMainRow();
    return false;
  }
  // Intro and credit are redone even when `from` lies late in the row, because the credit's start
  // is read from the slideshow and can move when an element before it changes its length.
  MirrorIntroItem();
  for (Integer i = std::max(from - 1, 0); i < CountOf(track.Get()); ++i)
    FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(ItemAt(row.Get(), i).Get()).Get(), ElementAt(track.Get(), i).Get());
  MirrorCreditItem();
  Invalidate();
  return true;
}

bool TNVTimelineService::RefreshAudioItems(Integer from, Integer index) {
  return mgr_ && RefreshClipItems(mgr_->GetAudioRow(index).Get(), AudioTrack(index).Get(), from);
}
bool TNVTimelineService::RefreshPresetAudioItems(Integer from) {
  return mgr_ && RefreshClipItems(mgr_->GetPresetAudioRow(0).Get(), PresetAudioTrack().Get(), from);
}
bool TNVTimelineService::RefreshSubtitleItems(Integer from, Integer index) {
  return mgr_ && RefreshClipItems(mgr_->GetSubtitleRow(index).Get(), SubtitleTrack(index).Get(), from);
}
bool TNVTimelineService::RefreshEffectItems(Integer from) {
  return mgr_ && RefreshClipItems(mgr_->GetEffectRow(0).Get(), EffectTrack().Get(), from);
}
bool TNVTimelineService::RefreshClipArtItems(Integer from) {
  return mgr_ && RefreshClipItems(mgr_->GetClipArtRow(0).Get(), ClipArtTrack().Get(), from);
}

bool TNVTimelineService::UpdateMainTrack(Integer from, bool) {
  TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  if (!track || !row) return false;
  // The track is laid out first, since the refresh below copies its times into the items. The
  // slideshow is told of the change even when the layout fails, but the row is then left as it
  // was.
  const HRESULT laidOut = track->Relayout(from);
  Changed();
  if (FAILED(laidOut)) return false;
  // Items and elements are paired by index, so refilling in place is right only when both counts
  // agree. After an element was added or removed the row is rebuilt.
  if (CountOf(track.Get()) == CountOf(row.Get())) RefreshMainItems(from);
  else ReloadMainRow();
  return true;
}

// ---- Relayout ---------------------------------------------------------------------------------------

bool TNVTimelineService::RelayoutAudioRow(Integer from, Integer which) {
  if (!mgr_) return false;
  // `which` is either the preset audio constant or an audio row number. Row and track must be
  // picked by the same rule, or one track's times would be shown on another row.
  TComPtr<INVItemList> row = which == tlaPresetAudio ? mgr_->GetPresetAudioRow(0) : mgr_->GetAudioRow(which);
  TComPtr<ITimelineTrack> track = which == tlaPresetAudio ? PresetAudioTrack() : AudioTrack(which);
  if (!row || !track) return false;
  RelayoutClipRow(row.Get(), track.Get(), from, false);
  return true;
}

// Carries times from the document to the view: the track is laid out, the slideshow is told, the
// items are refilled or rebuilt, and the limits are computed last from the new item times. Row and
// track must not be null; the callers check both.
void TNVTimelineService::RelayoutClipRow(INVItemList* row, ITimelineTrack* track, Integer from, bool overlay) {
  const HRESULT laidOut = track->Relayout(from);
  Changed();
  if (SUCCEEDED(laidOut)) {
    if (CountOf(track) == CountOf(row)) RefreshClipItems(row, track, from);
    else ReloadClipRow(row, track);
  }
  // After a failed layout the limits are still set again, from the times the items already had.
  ResetRowLimits(row);
  if (overlay) Changed();
  Invalidate();
}

// The result is true even when there is no row or track to lay out, so it does not prove that
// anything was done. RelayoutAudioRow returns false in that case.
bool TNVTimelineService::RelayoutSubtitleRow(Integer from, Integer) {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetSubtitleRow(0) : nullptr;
  TComPtr<ITimelineTrack> track = SubtitleTrack(0);
  if (row && track) RelayoutClipRow(row.Get(), track.Get(), from, true);
  return true;
}

bool TNVTimelineService::RelayoutEffectRow(Integer from, Integer) {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetEffectRow(0) : nullptr;
  TComPtr<ITimelineTrack> track = EffectTrack();
  if (row && track) RelayoutClipRow(row.Get(), track.Get(), from, true);
  return true;
}

bool TNVTimelineService::RelayoutClipArtRow(Integer from, Integer) {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetClipArtRow(0) : nullptr;
  TComPtr<ITimelineTrack> track = ClipArtTrack();
  if (row && track) RelayoutClipRow(row.Get(), track.Get(), from, true);
  return true;
}

// Picks the row and its track from the group and lane, then has PackRowItems write the view's
// positions into the document. The row number matters only for music, voice and subtitles, and the
// lane is ignored for subtitles. A combination that is not listed gives false.
bool TNVTimelineService::RelayoutRowFrom(Integer group, Integer from, Integer row, Integer lane) {
  if (!mgr_) return false;
  TComPtr<INVItemList> list;
  TComPtr<ITimelineTrack> track;
  if (group == tlgAudio && (lane == tllMusic || lane == tllVoice)) {
    list = mgr_->GetAudioRow(row);
    track = AudioTrack(row);
  } else if (group == tlgAudio && lane == tllPresetAudio) {
    list = mgr_->GetPresetAudioRow(0);
    track = PresetAudioTrack();
  } else if (group == tlgSubtitle) {
    list = mgr_->GetSubtitleRow(row);
    track = SubtitleTrack(row);
  } else if (group == tlgOverlay && lane == tllEffect) {
    list = mgr_->GetEffectRow(0);
    track = EffectTrack();
  } else if (group == tlgOverlay && lane == tllClipArt) {
    list = mgr_->GetClipArtRow(0);
    track = ClipArtTrack();
  }
  if (!list || !track) return false;
  return PackRowItems(list.Get(), track.Get(), from);
}

// Carries times from the view to the document, the opposite direction of RelayoutClipRow: each
// item's start and length are written into its element. On the way an item that overlaps the one
// before is pushed back. False means that the row was rebuilt from the track, or that there was
// nothing to work on.
bool TNVTimelineService::PackRowItems(INVItemList* row, ITimelineTrack* track, Integer from) {
  if (!row || !track) return false;
  Integer kind = -1;
  track->GetKind(&kind);
  if (kind == tkSubtitle || kind == tkOverlay) Changed();
  // A row out of step with its track is shown again from the track; the
  // user's clips stay where the document has them.
  const Integer count = CountOf(track);
  if (CountOf(row) != count || count == 0) {
    ReloadClipRow(row, track);
    Invalidate();
    return false;
  }
  // a is the anchor, the last item that keeps its place. With `from` at 0 or below there is none
  // before it, so item 0 becomes the anchor and its element takes over the item's times. With a
  // later `from` the anchor is only read.
  Integer a = from - 1;
  TMediaTime start = 0, length = 0;
  if (a < 0) {
    TComPtr<INVControlItem> item = ItemAt(row, 0);
    TComPtr<ITimelineObj> element = ElementAt(track, 0);
    if (!item || !element) {
      ReloadClipRow(row, track);
      Invalidate();
      return false;
    }
    start = TNVTimeLineMgr::GetItemStart(item.Get());
    length = TNVTimeLineMgr::GetItemLength(item.Get());
    element->SetTimes(start, start + length);
    a = 0;
  } else {
    // A `from` past the end reads the last item, and because a itself is not lowered the loop
    // below does not run.
    TComPtr<INVControlItem> item = ItemAt(row, std::min(a, count - 1));
    start = TNVTimeLineMgr::GetItemStart(item.Get());
    length = TNVTimeLineMgr::GetItemLength(item.Get());
  }
  TMediaTime end = start + length;
  for (Integer i = a + 1; i < count; ++i) {
    TComPtr<INVControlItem> item = ItemAt(row, i);
    TComPtr<ITimelineObj> element = ElementAt(track, i);
    // Elements handled before this point keep the times they were given; the track is still
    // updated and the limits set.
    if (!item || !element) break;
    const TMediaTime elementStart = StartOf(element.Get());
    const TMediaTime itemStart = TNVTimeLineMgr::GetItemStart(item.Get());
    const TMediaTime itemLength = TNVTimeLineMgr::GetItemLength(item.Get());
    // Take an end of 10. An item at 8 moves to 10. An item at 12 whose element stood at 15 stays
    // at 12, and so does one whose element stood at 11. An item at 12 whose element stood at 7,
    // before the end, is closed up to 10.
    TMediaTime newStart = itemStart;
    if (!(itemStart >= end && elementStart >= itemStart)) {
      // An item that overlaps the one before starts at its end, wherever
      // its element stood before.
      newStart = elementStart < end || itemStart < end ? end : itemStart;
      TNVTimeLineMgr::SetItemStart(item.Get(), newStart);
    }
    // The length comes from the item, so an edge the user dragged reaches the element here. `end`
    // then moves on, which lets one push carry through the items that follow.
    element->SetTimes(newStart, newStart + itemLength);
    end = newStart + itemLength;
  }
  // The track is updated once, after all elements have their new times and before the limits are
  // set.
  track->Update();
  if (kind == tkAudio) SetAudioItemLimits(row);
  else if (kind == tkSubtitle) SetSubtitleItemLimits(row);
  else if (kind == tkOverlay) SetClipArtItemLimits(row);
  return true;
}

// ---- Limits ----------------------------------------------------------------------------------------

void TNVTimelineService::SetItemLimits(Integer, INVItemList* row) {
  TMediaTime previousEnd = 0;
  for (Integer i = 0; i < CountOf(row); ++i) {
    TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(ItemAt(row, i).Get());
    if (!info) continue;
    Int64 start = 0, length = 0, source = 0, in = 0;
    info->GetStart(&start);
    info->GetLength(&length);
    info->GetSourceLength(&source);
    info->GetTrimIn(&in);
    info->SetMinLength(TimelineMinClipLength);
    // An item can grow only as far as its source lasts behind the trim-in: a source of 60 with a
    // trim-in of 10 allows 50.
    info->SetMaxLength(source - in);
    // The start may not go back past the end of the item before, nor so far forward that less than
    // the minimum length remains. With a start of 20, a length of 8 and a minimum of 1, the latest
    // start is 27.
    info->SetMinStart(previousEnd);
    info->SetMaxStart(start + length - TimelineMinClipLength);
    previousEnd = start + length;
  }
}

// A subtitle is limited by its neighbours, as it has no source to run out of. No maximum length is
// set here for that reason.
void TNVTimelineService::SetSubtitleItemLimits(INVItemList* row) {
  TMediaTime previousEnd = 0;
  const Integer count = CountOf(row);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<INVControlItem> item = ItemAt(row, i);
    TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item.Get());
    if (!info) continue;
    Int64 start = 0, length = 0;
    info->GetStart(&start);
    info->GetLength(&length);
    const TMediaTime nextStart = i + 1 < count ? TNVTimeLineMgr::GetItemStart(ItemAt(row, i + 1).Get()) : 0;
    info->SetMinStart(previousEnd);
    // The whole subtitle is kept in front of the next one: when the next starts at 30 and this one
    // is 4 long, it can start at 26 at the latest.
    info->SetMaxStart(nextStart - length);
    info->SetMinLength(TimelineMinClipLength);
    previousEnd = start + length;
  }
}

// ---- Clearing the view -------------------------------------------------------------------------------

void TNVTimelineService::ClearTrackRows(INVTrackItem* track) {
  TComPtr<INVItemList> rows;
  if (!track || FAILED(track->GetRows(rows.Put())) || !rows) return;
  // A track item holds rows, and each row is itself an item with a list of clips. Only those inner
  // lists are emptied; the rows stay in place for the next reload.
  for (Integer i = 0; i < CountOf(rows.Get()); ++i)
    if (TComPtr<INVItemList> row = TNVTimeLineMgr::GetItemList(ItemAt(rows.Get(), i).Get())) row->Clear();
}

void TNVTimelineService::ClearOtherRows() {
  if (!mgr_) return;
  ClearTrackRows(mgr_->GetAudioTrack().Get());
  ClearTrackRows(mgr_->GetPresetAudioTrack().Get());
  ClearTrackRows(mgr_->GetSubtitleTrack().Get());
  ClearTrackRows(mgr_->GetClipArtTrack().Get());
  ClearTrackRows(mgr_->GetEffectTrack().Get());
  // The focused item may be one of those just cleared. ClearTimelineView relies on this line as
  // well, since it calls this method after it has emptied the main track's rows.
  mgr_->SetFocusedItem(nullptr);
}

// Only the view is emptied. The document's tracks keep their elements, and the Reload methods can
// show them again.
void TNVTimelineService::ClearTimelineView() {
  if (!mgr_) return;
  ClearTrackRows(mgr_->GetMainTrack().Get());
  ClearOtherRows();
}

// ---- Elements -------------------------------------------------------------------------------------

TComPtr<ITimelineObj> TNVTimelineService::GetMainElement(Integer index) const {
  return ElementAt(MainTrack().Get(), index);
}
// Gives the full path of an audio clip's file, where the item's caption shows only the file name.
// Any other kind of item has an empty hint.
UnicodeString TNVTimelineService::ItemHint(INVControlItem* item) const {
  Integer kind = 0;
  if (!mgr_ || !item || FAILED(item->GetKind(&kind)) || kind != tikAudioClip) return UnicodeString();
  const Integer index = TNVTimeLineMgr::GetItemIndex(item);
  const TComPtr<INVItemList> list = TNVTimeLineMgr::GetItemList(item);
  // An item does not tell its row number, so its list is compared with the music row and the voice
  // row. The row number found is also the audio track number. An item without a valid index skips
  // the loop.
  for (Integer row = 0; row < 2 && index >= 0; ++row) {
    if (mgr_->GetAudioRow(row).Get() != list.Get()) continue;
    WideString file;
    if (const TComPtr<IAVMedia> media = GetAudioElement(index, row)) media->GetFileName(&file);
    return file;
  }
  return UnicodeString();
}

TComPtr<IAVMedia> TNVTimelineService::GetAudioElement(Integer index, Integer track) const {
  return As<IAVMedia>(ElementAt(AudioTrack(track).Get(), index).Get());
}
TComPtr<IAVMedia> TNVTimelineService::GetPresetAudioElement(Integer index) const {
  return As<IAVMedia>(ElementAt(PresetAudioTrack().Get(), index).Get());
}
TComPtr<IFlashEffect> TNVTimelineService::GetEffectElement(Integer index, Integer) const {
  return As<IFlashEffect>(ElementAt(EffectTrack().Get(), index).Get());
}
TComPtr<IFlashClipArt> TNVTimelineService::GetClipArtElement(Integer index, Integer) const {
  return As<IFlashClipArt>(ElementAt(ClipArtTrack().Get(), index).Get());
}

// ---- Selection and positions ---------------------------------------------------------------------------

TComPtr<INVItemList> TNVTimelineService::GetFocusedList() const {
  if (!mgr_) return nullptr;
  TComPtr<INVControlItem> item = mgr_->GetFocusedItem();
  if (!item) return nullptr;
  const TTimelineItemKind kind = KindOf(item.Get());
  // Transition and motion marks are children of a main item. One step up leads to the item whose
  // list is meant, so focusing such a mark counts as focusing the main row.
  if (kind == tikTransition || kind == tikMotion) item = ParentOf(item.Get());
  return TNVTimeLineMgr::GetItemList(item.Get());
}

Integer TNVTimelineService::GetFocusedListCount() const { return CountOf(GetFocusedList().Get()); }

Integer TNVTimelineService::GetSelectedItemCount() const {
  TComPtr<INVItemList> list = GetFocusedList();
  Integer selected = 0;
  for (Integer i = 0; i < CountOf(list.Get()); ++i) {
    TComPtr<INVControlItem> item = ItemAt(list.Get(), i);
    if (IsSelected(item.Get())) ++selected;
    // In standard mode the photo slots inside a style can be selected one by one, and they add to
    // the total: a selected style with two selected slots counts as 3.
    if (IsStandardMode() && KindOf(item.Get()) == tikMainItem) {
      TComPtr<INVItemList> slots;
      if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get())) info->GetSubItems(slots.Put());
      for (Integer s = 0; s < CountOf(slots.Get()); ++s)
        if (IsSelected(ItemAt(slots.Get(), s).Get())) ++selected;
    }
  }
  return selected;
}

bool TNVTimelineService::IsRowEmpty(INVControlItem* item) const {
  return CountOf(TNVTimeLineMgr::GetItemList(item).Get()) == 0;
}

// Maps whatever was hit in the main row to a position: a main item gives its own, a photo slot or
// a transition that of its parent. Other kinds give false and -1.
bool TNVTimelineService::GetMainItemPosition(INVControlItem* item, Integer& position) const {
  position = -1;
  if (!item) return false;
  switch (KindOf(item)) {
    case tikMainRow: {
      TComPtr<INVItemList> list = TNVTimeLineMgr::GetItemList(item);
      if (!list) return false;
      // For the row itself the position is whatever the list reports for a null item. True
      // therefore does not promise a position of 0 or more, and callers must look at the value
      // too.
      list->IndexOf(nullptr, &position);
      return true;
    }
    case tikMainItem:
      position = TNVTimeLineMgr::GetItemIndex(item);
      return true;
    case tikPhotoSlot:
    case tikTransition: {
      TComPtr<INVControlItem> parent;
      if (FAILED(item->GetParent(parent.Put())) || !parent) return false;
      position = TNVTimeLineMgr::GetItemIndex(parent.Get());
      return true;
    }
    default:
      return false;
  }
}

// Both outputs are set to -1 first and stay so for anything but a photo slot. The style's position
// is searched for in main row 0, so it can be -1 with a true result when the parent is not in that
// row.
bool TNVTimelineService::GetStyleSubItemPosition(INVControlItem* item, Integer& stylePosition, Integer& slot) const {
  stylePosition = slot = -1;
  if (!mgr_ || KindOf(item) != tikPhotoSlot) return false;
  TComPtr<INVControlItem> parent = ParentOf(item);
  if (!parent) return false;
  stylePosition = IndexIn(mgr_->GetMainRow(0).Get(), parent.Get());
  slot = TNVTimeLineMgr::GetItemIndex(item);
  return true;
}

Integer TNVTimelineService::GetSubItemIndex(INVControlItem* item) const {
  return KindOf(item) == tikPhotoSlot ? TNVTimeLineMgr::GetItemIndex(item) : -1;
}

Integer TNVTimelineService::GetPhotoIndex(Integer styleIndex, Integer slot) const {
  TComPtr<ITimelineTrack> track = MainTrack();
  // The style index must exist, and a wrong one throws instead of giving a plausible photo number.
  // The slot is not checked.
  if (styleIndex < 0 || styleIndex >= CountOf(track.Get())) throw ENVProjectAssertion(u"NVTimelineService", __LINE__);
  Integer photos = 0;
  // Photos are numbered through all styles: when styles 0 and 1 hold 3 and 2 photos, slot 1 of
  // style 2 is photo 3 + 2 + 1 = 6. An element that is not a style adds nothing.
  for (Integer i = 0; i < styleIndex; ++i) photos += PhotoCountOf(As<IFlashSprite>(ElementAt(track.Get(), i).Get()).Get());
  return photos + slot;
}

void TNVTimelineService::SelectMainItem(Integer index) {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  TComPtr<INVControlItem> item = ItemAt(row.Get(), index);
  // ItemAt gives null for a missing row, so this one test covers both pointers. It also keeps the
  // old selection when the index is bad, because clearing comes after it.
  if (!item) return;
  row->ClearSelection();
  item->Select();
  mgr_->SetFocusedItem(item.Get());
}

void TNVTimelineService::SelectMainSubItem(Integer index, Integer slot) {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  TComPtr<INVControlItem> style = ItemAt(row.Get(), index);
  TComPtr<INVItemList> slots;
  if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(style.Get())) info->GetSubItems(slots.Put());
  TComPtr<INVControlItem> item = ItemAt(slots.Get(), slot);
  if (!item) return;
  // The row and the slot list keep separate selections. Both are cleared, so a selected style is
  // not left to be counted beside the slot in GetSelectedItemCount.
  row->ClearSelection();
  slots->ClearSelection();
  item->Select();
  mgr_->SetFocusedItem(item.Get());
}

void TNVTimelineService::SelectLastItem() {
  TComPtr<INVItemList> row = mgr_ ? mgr_->GetMainRow(0) : nullptr;
  const Integer last = CountOf(row.Get()) - 1;
  if (last < 0) return;
  TComPtr<IFlashSprite> style = As<IFlashSprite>(GetMainElement(last).Get());
  // The last photo is chosen and not the last slot, so empty slots behind it are passed over. A
  // style without photos gives slot -1, for which SelectMainSubItem finds no item and leaves the
  // selection as it is.
  if (style) SelectMainSubItem(last, PhotoCountOf(style.Get()) - 1);
  else SelectMainItem(last);
}

// ---- Seeking ---------------------------------------------------------------------------------------

void TNVTimelineService::SeekToMedia(Integer index) {
  LogDebug(Format(u"seek to %dth media.", {index}));
  if (!player_ || !document_) return;
  // The start time is one unit after the item before stops, so the seek lands in the wanted item
  // and not on the end of its predecessor. Index 0 goes to the beginning.
  SeekPlayerToTime(document_->GetMediaStartTime(MainTrack().Get(), index));
}

void TNVTimelineService::SeekPlayerToTime(TMediaTime time) {
  if (!player_ || !player_->IsPlayerShowing()) return;
  TMediaTime duration = 0;
  if (TComPtr<ITimeline> show = Slideshow()) show->GetDuration(&duration);
  // A slideshow without length has no percent to work out, and the division below would be by
  // zero, so the player is sent to its beginning.
  if (duration == 0) {
    player_->SeekPlayer(0, true);
    return;
  }
  // The player keeps its own copy of the slideshow until it is refreshed,
  // and takes the percent of that copy's length: after an edit that changed
  // the length it must read the slideshow first, or it lands elsewhere.
  player_->RefreshPlayer();
  // A time of 30 in a slideshow of 120 gives 25 percent. The value is not cut to 100, so callers
  // must pass a time within the slideshow.
  player_->SeekPlayer(static_cast<double>(time * 100) / static_cast<double>(duration), true);
}
