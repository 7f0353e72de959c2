/*
 * Carries out what the resource panel asks of the timeline: previewing an element, taking
 * snapshots, and applying styles, transitions and titles. Previews load an element into the player
 * and set resourcePreview_, so the playback code knows the slideshow is not showing. Edits change
 * the main track or the slideshow first, then have the service refresh the affected rows, and
 * finish with ShowSlideshowAtCursor so that the player reads the result. Where an edit changes
 * lengths, the time range it covers is inserted, removed or resized along with it.
 */
#include "resources/TimelinePageHost.h"

#include <memory>
#include <vector>

#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "resources/ResControlUtils.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/StyleResView.h"
#include "resources/TransitionResView.h"
#include "model/ProgressMsgForm.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"

using namespace nvtls;
#include "resources/TimelinePageHostInternal.h"

using namespace nvtls;
using namespace pagehost;

// ---- Previews ------------------------------------------------------------------------------------
void TTimelinePageHost::PreviewResourceObject(ITimelineObj* Element, bool Reload) {
  if (!Element || !player_) return;
  if (const TComPtr<IIntroCredit> title = As<IIntroCredit>(Element)) {
    // A title previews with the slideshow's own caption, else a default one.
    const TComPtr<ITimeline> show = Slideshow();
    TComPtr<IIntroCredit> existing;
    // The intro's caption comes first and the credit's is the fallback. The default text is used
    // only when the slideshow has neither title.
    if (show && (FAILED(show->GetIntro(existing.Put())) || !existing)) show->GetCredit(existing.Put());
    TComPtr<ISubtitle> caption;
    if (existing) {
      existing->GetCaption(caption.Put());
    } else if (CreateSubtitle(caption)) {
      caption->SetText(GetLangString(u"INF_SUBTITLE_DEFINTROTEXT"));
      caption->SetAlignment(kDefaultCaptionAlignment);
      caption->SetPosition(kDefaultCaptionAspect, kDefaultCaptionX, kDefaultCaptionY);
    }
    if (caption) {
      title->SetCaption(caption.Get());
      TMediaTime titleLength = 0, captionLength = 0;
      title->GetTitleLength(&titleLength);
      caption->GetNaturalDuration(&captionLength);
      // The preview lasts for the title's own length plus the caption's: 3 s and 5 s give an
      // element from 0 to 8 s.
      Element->SetTimes(0, titleLength + captionLength);
    }
    // A template's photo slot shows what the title will show in the
    // slideshow: its first photo; a sample photo while it has none.
    title->SetMode(1);
    title->SetPath(TitlePreviewPhoto(MainTrack().Get()));
  }
  // Set before the player starts, so that PlayerPosition leaves the slider and the play-head alone
  // during the preview.
  resourcePreview_ = true;
  UpdateButtons();
  if (Reload || player_->GetSource().Get() != Element) {
    player_->Stop();
    player_->LoadSource(Element);
  } else {
    // The player read the element when it loaded it; the view has changed
    // it since (another transition, another motion), so it reads it again.
    player_->Refresh();
    player_->Seek(0, true);
  }
  // The player is started directly, not through StartPlayback, so the timeline's own playback
  // stays off and the button keeps its Play look. Pressing it then leads back to the slideshow.
  player_->Play();
  SetPlayLook(false);
  UpdateButtons();
}

bool TTimelinePageHost::PauseResourcePreview(bool ViewHasSelection) {
  // Acts only on playback begun with the Play button, which is what playingFromPage_ records. The
  // result tells the caller whether anything was paused.
  if (!ViewHasSelection || !playingFromPage_) return false;
  PausePlayback();
  playingFromPage_ = false;
  return true;
}

void TTimelinePageHost::UpdateStopButton() {
  if (!stop_) return;
  stop_->SetEnabled(player_ && player_->GetSource() && player_->Position() > 0);
}

void TTimelinePageHost::PreviewTransitionAt(Integer Index) {
  const TComPtr<ITimelineObj> element = ElementAt(MainTrack().Get(), Index);
  // Cleared ahead of the checks, so the flag is reset even when there is no transition to play.
  if (service_) service_->DragTransitionSet = false;
  TMediaTime start = 0, stop = 0;
  if (!element || !player_ || !TimesOf(element.Get(), start, stop)) return;
  const TMediaTime length = TransitionLengthOf(element.Get());
  if (length <= 0) return;
  // The player reads the slideshow with the transition before it plays it.
  ReloadPlayerSlideshow();
  // The transition occupies the end of its element: for an element from 0 to 5 s with a 1 s
  // transition, 4 s to 5 s is played. PlayerEnd lifts the limit afterwards.
  player_->SetPlayRange(stop - length, stop);
  StartPlayback();
}

// ---- Snapshots -----------------------------------------------------------------------------------
UnicodeString TTimelinePageHost::NewSnapshotPath() {
  UnicodeString folder = GetKnownFolder(kfTemp);
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder + NewGuidName(u".jpg");
}

bool TTimelinePageHost::RenderSnapshot(TMediaTime Time, UnicodeString& Path) {
  const TComPtr<ITimeline> show = Slideshow();
  // Path is filled in before anything can fail, and MakeCursorSnapshot relies on that to put the
  // substitute picture under the same name.
  Path = NewSnapshotPath();
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  const Integer height = wideAspect_ ? kSnapshotHeightWide : kSnapshotHeightNarrow;
  return show && SUCCEEDED(show->RenderThumbnail(Time, kSnapshotWidth, height, doc ? doc->GetResizeMode() : rmFit, Path));
}

void TTimelinePageHost::CopyEmptySnapshot(const UnicodeString& Path) {
  // A copy: the caller deletes what it was handed, never the program's file.
  const UnicodeString shipped = ComMgrProgramFolder() + kEmptySnapshotFile;
  if (!WideCopyFile(shipped, Path, false)) LogInfo(u"Snapshot: cannot copy " + shipped + u" to " + Path);
}

// Hands back a path in every case. With no element under the play-head, or when rendering fails,
// the shipped picture is copied there; a failed copy is only logged.
UnicodeString TTimelinePageHost::MakeCursorSnapshot() {
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime at = mgr ? mgr->GetCursorTime() : 0;
  const TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<ITimelineObj> element;
  if (!track || FAILED(track->GetItemAtTime(at, element.Put())) || !element) {
    const UnicodeString path = NewSnapshotPath();
    CopyEmptySnapshot(path);
    return path;
  }
  UnicodeString path;
  if (!RenderSnapshot(at, path)) {
    LogInfo(u"Snapshot: the frame at " + IntToStr(at) + u" could not be rendered to " + path);
    CopyEmptySnapshot(path);
  }
  return path;
}

// Takes two pictures: A at the play-head and B at the middle of the item covering it. There is no
// substitute picture here, and a failed render still leaves its path filled, so callers must go by
// MadeA and MadeB rather than by the paths.
void TTimelinePageHost::MakeCursorSnapshotEx(UnicodeString& PathA, UnicodeString& PathB, bool& MadeA, bool& MadeB) {
  PathA.clear();
  PathB.clear();
  MadeA = MadeB = false;
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime at = mgr ? mgr->GetCursorTime() : 0;
  const TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<ITimelineObj> element;
  if (!track || FAILED(track->GetItemAtTime(at, element.Put())) || !element) return;
  MadeA = RenderSnapshot(at, PathA);
  TComPtr<ITimelineObj> covering;
  TMediaTime start = 0, stop = 0;
  // Without a covering item the element found at the play-head is used for the middle as well.
  if (FAILED(track->GetCoveringItem(at, covering.Put())) || !covering) covering = element;
  TimesOf(covering.Get(), start, stop);
  // The middle, to the nearest whole unit.
  MadeB = RenderSnapshot(start + (stop - start + 1) / 2, PathB);
}

// ---- Styles --------------------------------------------------------------------------------------
void TTimelinePageHost::ApplyStyleAtSegment(Integer Index, const UnicodeString& StylePath) {
  const TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<IFlashSprite> probe;
  // The style is loaded into a separate sprite first, to learn its slot count. If it cannot be
  // loaded, the segment and the track are still as they were.
  if (!track || !CreateFlashSprite(probe) || FAILED(probe->Load(StylePath))) return;
  const Integer slots = SlotCountOf(probe.Get());
  const TComPtr<IFlashSprite> segment = As<IFlashSprite>(ElementAt(track.Get(), Index).Get());
  if (!segment) return;
  const TComPtr<ITimelineObj> segmentElement = segment.As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  TimesOf(segmentElement.Get(), start, stop);
  // Taken before the segment loads the new style, because that load can change its length and
  // ResizeRange needs the old one.
  const TMediaTime oldLength = stop - start;
  const Integer photos = PhotoCountOf(segment.Get());
  const TComPtr<ITimelineOperate> operate = Slideshow().As<ITimelineOperate>();

  // The photo at `slot` of `from` taken out and wrapped into a style of its
  // own at main-track position `at`; its length.
  auto wrapOut = [&](IFlashSprite* from, Integer slot, Integer at) -> TMediaTime {
    TComPtr<ITimelineObj> photo;
    if (FAILED(from->GetPhoto(slot, photo.Put())) || !photo) return 0;
    const TMediaTime length = LengthOf(photo.Get());
    TComPtr<ITimelineObj> taken;
    TComPtr<IFlashSprite> single;
    if (FAILED(from->TakePhoto(slot, taken.Put())) || !taken || !WrapInEmptyStyle(single, taken.Get())) return 0;
    track->InsertAt(at, single.As<ITimelineObj>().Get());
    return length;
  };
  // The first photo of the donor moved into the segment; its length.
  auto takeFrom = [&](IFlashSprite* donor) -> TMediaTime {
    TComPtr<ITimelineObj> photo;
    if (FAILED(donor->TakePhoto(0, photo.Put())) || !photo) return 0;
    const TMediaTime length = LengthOf(photo.Get());
    segment->AddPhoto(photo.Get());
    return length;
  };

  // As many slots as photos: no photo moves, and only the time range is fitted to the length the
  // new style gives the segment.
  if (slots == photos) {
    segment->Load(StylePath);
    TimesOf(segmentElement.Get(), start, stop);
    if (operate) operate->ResizeRange(start, oldLength, stop - start);
  } else if (slots > photos) {
    // The segment is short of photos and takes them from those that follow. With 5 slots and 2
    // photos, need is 3: a next segment holding 2 is emptied and removed, leaving 1 to take from
    // the one after it.
    Integer need = slots - photos;
    TMediaTime moved = oldLength;
    segment->Load(StylePath);
    while (need > 0) {
      const TComPtr<ITimelineObj> next = ElementAt(track.Get(), Index + 1);
      const TComPtr<IFlashSprite> donor = As<IFlashSprite>(next.Get());
      // The end of the track, or an element that is not a style, ends the search; the remaining
      // slots then get no photo.
      if (!donor) break;
      const Integer held = PhotoCountOf(donor.Get());
      // Once a used-up donor is removed, the next segment moves up to Index + 1, so the loop looks
      // at the same position each time.
      if (held <= need) {
        for (Integer k = 0; k < held; ++k) moved += takeFrom(donor.Get());
        TComPtr<ITimelineObj> removed;
        track->RemoveAt(Index + 1, removed.Put());
        need -= held;
        continue;
      }
      for (Integer k = 0; k < need; ++k) moved += takeFrom(donor.Get());
      // The donor's other photos become single-photo segments before it.
      const Integer rest = PhotoCountOf(donor.Get());
      // Slot 0 is taken each time because the remaining photos move down. With 3 left over, the
      // new segments go to Index + 1, + 2 and + 3, which pushes the donor to Index + 4, where it
      // is removed.
      for (Integer k = 0; k < rest; ++k) wrapOut(donor.Get(), 0, Index + 1 + k);
      TComPtr<ITimelineObj> removed;
      track->RemoveAt(Index + 1 + rest, removed.Put());
      need = 0;
    }
    if (operate) operate->ResizeRange(start, moved, LengthOf(probe.As<ITimelineObj>().Get()));
  } else {
    TMediaTime moved = 0;
    // Photos slots .. photos - 1 follow the segment in slot order.
    for (Integer k = 0; k < photos - slots; ++k) moved += wrapOut(segment.Get(), slots, Index + 1 + k);
    segment->Load(StylePath);
    // The old range now holds the restyled segment and the photos split off from it: a 20 s
    // segment that becomes 8 s plus 9 s of single photos shrinks to 17 s.
    if (operate) operate->ResizeRange(start, oldLength, LengthOf(segmentElement.Get()) + moved);
  }
  track->Update();
  service_->RebuildTimelineRows();
  service_->UpdateMainTrack(Index);
  if (TNVTimeLineMgr* mgr = Mgr()) {
    // The item is looked up only after the rows have been rebuilt, so that the focus goes to the
    // one now standing at Index.
    if (const TComPtr<INVControlItem> item = ItemAt(mgr->GetMainRow(0).Get(), Index)) mgr->SetFocusedItem(item.Get());
    mgr->Invalidate();
  }
  ShowSlideshowAtCursor();
}

void TTimelinePageHost::ApplyStyleToSelection(const UnicodeString& StylePath) {
  const TComPtr<INVControlItem> segment = FocusedSegment();
  Integer position = -1;
  if (!segment || !service_ || !service_->GetMainItemPosition(segment.Get(), position) || position < 0) return;
  ApplyStyleAtSegment(position, StylePath);
}

Integer TTimelinePageHost::GetSelectedSegmentPhotoCount() {
  const TComPtr<INVControlItem> segment = FocusedSegment();
  Integer position = -1;
  if (!segment || !service_ || !service_->GetMainItemPosition(segment.Get(), position) || position < 0) return 0;
  return PhotoCountOf(As<IFlashSprite>(ElementAt(MainTrack().Get(), position).Get()).Get());
}

// Fills List with up to Count cloned photos, reading on from the focused segment, or from the one
// at the play-head when nothing is focused. If no segment can be determined it starts at the
// first. List stays empty when the track yields no photo.
void TTimelinePageHost::CollectPhotosFromSelection(Integer Count, TStringList& List) {
  List.Clear();
  const TComPtr<ITimelineTrack> track = MainTrack();
  if (!track || Count <= 0) return;
  Integer first = 0;
  TNVTimeLineMgr* mgr = Mgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  if (focused) {
    const TComPtr<INVControlItem> segment = FocusedSegment();
    if (!segment || !service_->GetMainItemPosition(segment.Get(), first) || first < 0) first = 0;
  } else if (FAILED(track->IndexAtTime(mgr ? mgr->GetCursorTime() : 0, &first)) || first < 0) {
    first = 0;
  }
  const Integer segments = CountOf(track.Get());
  for (Integer s = first; s < segments && List.Count() < Count; ++s) {
    const TComPtr<IFlashSprite> style = As<IFlashSprite>(ElementAt(track.Get(), s).Get());
    const Integer photos = PhotoCountOf(style.Get());
    for (Integer slot = 0; slot < photos && List.Count() < Count; ++slot) {
      // A copy: a photo stays in its own segment while a preview holds it.
      TComPtr<ITimelineObj> photo, copy;
      // A photo that is missing or cannot be cloned is skipped, and later ones take its place in
      // the list.
      if (FAILED(style->GetPhoto(slot, photo.Put())) || !photo || FAILED(photo->Clone(copy.Put())) || !copy) continue;
      List.AddObject(IntToStr(List.Count()), new TStyleObjectInfo(slot, copy.Get()));
    }
  }
  // Fewer photos than asked: copies of the ones found, in order.
  const Integer found = List.Count();
  // With 2 found and 5 wanted, copies of entries 0, 1 and 0 are added. The test on found also
  // keeps the modulo from dividing by zero, and a failed clone ends the filling early.
  for (Integer k = 0; found > 0 && List.Count() < Count; ++k) {
    auto* info = static_cast<TStyleObjectInfo*>(List.Objects(k % found));
    TComPtr<ITimelineObj> copy;
    if (!info->Photo || FAILED(info->Photo->Clone(copy.Put())) || !copy) break;
    const Integer number = List.Count();
    List.AddObject(IntToStr(number), new TStyleObjectInfo(number, copy.Get()));
  }
}

// ---- Transitions from the panel ------------------------------------------------------------------
void TTimelinePageHost::ApplyTransitionTo(const std::vector<Integer>& Indexes) {
  auto* view = panel_ ? dynamic_cast<TTranslationResViewFrame*>(panel_->View(TResourceType::Transition)) : nullptr;
  if (!view || !service_ || Indexes.empty()) return;
  const Integer count = static_cast<Integer>(Indexes.size());
  std::unique_ptr<TProgressMsgForm> progress;
  // Exactly 100 elements still run without the window; 101 bring it up.
  if (count > kProgressThreshold) {
    progress.reset(TProgressMsgForm::CreateForOwner(mainWindow_, 0));
    progress->SetMax(count);
    progress->Show();
  }
  for (Integer k = 0; k < count; ++k) {
    // Lets the window handle its messages between elements, without which a click on Cancel would
    // not be noticed. Cancelling keeps the transitions already applied, and the refresh below
    // still runs.
    Application->ProcessMessages();
    if (progress && progress->Canceled) break;
    // The view is asked again for every element, so the transition may differ from one to the
    // next.
    service_->ApplyTransition(Indexes[static_cast<size_t>(k)], view->GetTransitionToApply());
    if (progress) progress->SetPosition(k + 1);
  }
  progress.reset();
  service_->UpdateMainTrack(Indexes.front());
  if (TNVTimeLineMgr* mgr = Mgr()) mgr->Invalidate();
  if (OnTotalTimeChanged) OnTotalTimeChanged();
  ShowSlideshowAtCursor();
}

void TTimelinePageHost::ApplyTransitionToAll() {
  // The lower bound of 0 keeps a negative count from turning into a huge size. An empty track
  // gives an empty list, which ApplyTransitionTo ignores.
  std::vector<Integer> all(static_cast<size_t>(std::max<Integer>(0, CountOf(MainTrack().Get()))));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Integer>(i);
  ApplyTransitionTo(all);
}

void TTimelinePageHost::ApplyTransitionToSelected() {
  TNVTimeLineMgr* mgr = Mgr();
  TArrayInteger indexes;
  if (!mgr || CollectVideoItemIndexes(mgr->GetMainRow(0).Get(), indexes) <= 0) return;
  ApplyTransitionTo(std::vector<Integer>(indexes.begin(), indexes.end()));
}

// ---- Titles --------------------------------------------------------------------------------------
void TTimelinePageHost::IntroCreditChanged(IIntroCredit* Intro, IIntroCredit* Credit) {
  const TComPtr<ITimeline> show = Slideshow();
  const TComPtr<ITimelineTrack> track = MainTrack();
  if (!show || !service_) return;
  auto lengthOf = [](IIntroCredit* title) { return title ? LengthOf(As<ITimelineObj>(title).Get()) : 0; };

  TComPtr<IIntroCredit> oldIntro;
  show->GetIntro(oldIntro.Put());
  if (!oldIntro && Intro) {
    show->SetIntro(Intro);
    // The intro stands at time 0, so a 5 s intro opens a 5 s range at the very start.
    show->InsertRange(0, lengthOf(Intro));
    service_->UpdateMainTrack(0);
    show->Changed();
    service_->RebuildTimelineRows();
  } else if (oldIntro && !Intro) {
    show->SetIntro(nullptr);
    show->RemoveRange(0, lengthOf(oldIntro.Get()));
    service_->UpdateMainTrack(0);
    show->Changed();
    service_->RebuildTimelineRows();
  } else if (oldIntro && Intro) {
    show->SetIntro(Intro);
    const TMediaTime before = lengthOf(oldIntro.Get()), after = lengthOf(Intro);
    // Replacing an intro by one of equal length moves nothing, so the range and the rows are left
    // alone and only the change is announced.
    if (before != after) {
      show->ResizeRange(0, before, after);
      service_->UpdateMainTrack(0);
      service_->RebuildTimelineRows();
    }
    show->Changed();
  }

  // The credit comes after the last element, so its updates use the element count as their index.
  const Integer n = CountOf(track.Get());
  TComPtr<IIntroCredit> oldCredit;
  show->GetCredit(oldCredit.Put());
  if (!oldCredit && Credit) {
    show->SetCredit(Credit);
    service_->UpdateMainTrack(n);
    TMediaTime s = 0, e = 0;
    TimesOf(Credit, s, e);
    show->InsertRange(s, e - s);
    show->Changed();
    service_->RebuildTimelineRows();
  } else if (oldCredit && !Credit) {
    TMediaTime s = 0, e = 0;
    TimesOf(oldCredit.Get(), s, e);
    show->SetCredit(nullptr);
    show->RemoveRange(s, e);
    service_->UpdateMainTrack(n);
    show->Changed();
    service_->RebuildTimelineRows();
  } else if (oldCredit && Credit) {
    TMediaTime oldStart = 0, oldStop = 0, newStart = 0, newStop = 0;
    TimesOf(oldCredit.Get(), oldStart, oldStop);
    // Both pairs of times are read before SetCredit, so they show the titles as they stood before
    // the exchange.
    TimesOf(Credit, newStart, newStop);
    show->SetCredit(Credit);
    if (oldStop - oldStart != newStop - newStart) {
      show->ResizeRange(oldStart, oldStop - oldStart, newStop - newStart);
      service_->UpdateMainTrack(n);
      service_->RebuildTimelineRows();
    } else if (oldStart != newStart && track) {
      track->Relayout(n);
    }
    show->Changed();
  }
  if (OnTotalTimeChanged) OnTotalTimeChanged();
  // The preview may still show a template previewed from the panel with its
  // stand-in text, or the titles as they were: it shows them as made now.
  ShowSlideshowAtCursor();
}
