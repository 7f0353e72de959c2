#include "Slideshow/Resource/TimelinePageHost.h"

#include <memory>
#include <vector>

#include "Common/VCLComponents/KXControls/KXSkinButton.h"
#include "NVControls/PlayView.h"
#include "Slideshow/Resource/ResControlUtils.h"
#include "Slideshow/Resource/ResourceMgrFrame.h"
#include "Slideshow/Resource/StyleResView.h"
#include "Slideshow/Resource/TransitionResView.h"
#include "app/ProgressMsgForm.h"
#include "core/ComMgr.h"
#include "core/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"
#include "project/NVProject.h"
#include "project/NVTimelineService.h"
#include "project/NVTimelineServiceInternal.h"
#include "project/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

constexpr TTimelineItemKind kDragTransitionOrStyle = 45, kDragMotion = 46, kDragEffect = 50, kDragClipArt = 51,
                            kDragPresetAudio = 52, kDragTitle = 61;
// Snapshot sizes: 720 wide, 16:9 or 4:3.
constexpr Integer kSnapshotWidth = 720, kSnapshotHeightWide = 405, kSnapshotHeightNarrow = 540;
// More elements than this get a progress window when a transition goes to all.
constexpr Integer kProgressThreshold = 100;
// Where a default intro caption stands (aspect code, x, y) and how it is aligned.
constexpr Integer kDefaultCaptionAlignment = 1, kDefaultCaptionAspect = 2;
constexpr float kDefaultCaptionX = 190.0f, kDefaultCaptionY = 200.0f;

bool IsStyle(ITimelineObj* element) { return static_cast<bool>(As<IFlashSprite>(element)); }

// Lengths of photos as they stand in their style.
TMediaTime LengthOf(ITimelineObj* element) {
  TMediaTime start = 0, stop = 0;
  return TimesOf(element, start, stop) ? stop - start : 0;
}

bool Accepts(INVControlItem* item, TTimelineItemKind dragged) {
  std::int16_t accepts = 0;
  return item && SUCCEEDED(item->AcceptsDrop(dragged, &accepts)) && accepts != 0;
}

// An item of the view (not one of its own parts, nor "no item").
bool IsDropTarget(INVControlItem* item) {
  const TTimelineItemKind kind = KindOf(item);
  return item && kind != -1 && !IsTimelineViewPart(kind);
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TTimelinePageHost)

UnicodeString TimelineSkinForViewMode(Integer ViewMode) {
  switch (ViewMode) {
    case 0: return u"StaStoryBoardSkin";
    case 1: return u"StaTimelineBoardSkin";
    case 2: return u"StoryBoardSkin";
    default: return u"TimelineBoardSkin";
  }
}

TTimelinePageHost::TTimelinePageHost(TComponent* Owner, TNVTimelineCtrl* Timeline, TVideoPlayer* Player,
                                     TNVTimelineService* Service)
    : TComponent(Owner), timeline_(Timeline), player_(Player), service_(Service) {
  Watch(timeline_);
  Watch(player_);
}

TTimelinePageHost::~TTimelinePageHost() {
  if (!attached_) return;
  if (timeline_) {
    timeline_->OnDragOver = nullptr;
    timeline_->OnDragDrop = nullptr;
  }
  if (player_) {
    player_->OnProgress = nullptr;
    player_->OnPlayComplete = nullptr;
  }
}

void TTimelinePageHost::Attach() {
  attached_ = true;
  if (timeline_) {
    timeline_->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
      (void)sender;
      TimelineDragOver(source, x, y, state, accept);
    };
    timeline_->OnDragDrop = [this](TObject*, TObject* source, int x, int y) { TimelineDragDrop(source, x, y); };
  }
  if (player_) {
    player_->OnProgress = [this](TObject*) { PlayerPosition(); };
    player_->OnPlayComplete = [this](TObject*) { PlayerEnd(); };
  }
}

void TTimelinePageHost::Watch(TComponent* Component) {
  if (Component) Component->FreeNotification(this);
}

void TTimelinePageHost::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != opRemove) return;
  if (Component == timeline_) timeline_ = nullptr;
  if (Component == player_) player_ = nullptr;
  if (Component == panel_) panel_ = nullptr;
  if (Component == play_) play_ = nullptr;
  if (Component == stop_) stop_ = nullptr;
  if (Component == mainWindow_) mainWindow_ = nullptr;
}

void TTimelinePageHost::SetMainWindow(TWinControl* Window) {
  mainWindow_ = Window;
  Watch(Window);
}

void TTimelinePageHost::SetResourcePanel(TResourceMgrFrame* Panel) {
  panel_ = Panel;
  Watch(Panel);
  if (!panel_) return;
  panel_->SetHost(this);
  panel_->SetTimelineService(service_);
  panel_->SetPlayer(player_, [this] { PlayClick(); }, [this] { StopClick(); });
  panel_->SetTimeChangedHandler([this] {
    if (OnTotalTimeChanged) OnTotalTimeChanged();
  });
  panel_->SetApplyTransitionToAllHandler([this] { ApplyTransitionToAll(); });
  panel_->SetApplyTransitionToSelectionHandler([this] { ApplyTransitionToSelected(); });
  panel_->SetIntroCreditHandler([this](IIntroCredit* intro, IIntroCredit* credit) { IntroCreditChanged(intro, credit); });
}

void TTimelinePageHost::SetPlayButtons(TKXSkinButton* Play, TKXSkinButton* Stop) {
  play_ = Play;
  stop_ = Stop;
  Watch(Play);
  Watch(Stop);
  SetPlayLook(false);
  UpdateButtons();
}

// ---- Readers -------------------------------------------------------------------------------------
TNVTimeLineMgr* TTimelinePageHost::Mgr() const { return timeline_ ? timeline_->TimeLineMgr() : nullptr; }

TComPtr<ITimeline> TTimelinePageHost::Slideshow() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentSlideshow() : nullptr;
}

TComPtr<ITimelineTrack> TTimelinePageHost::MainTrack() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetCurrentMainTrack() : nullptr;
}

TMediaTime TTimelinePageHost::SlideshowDuration() const {
  TMediaTime duration = 0;
  if (const TComPtr<ITimeline> show = Slideshow()) show->GetDuration(&duration);
  return duration;
}

Integer TTimelinePageHost::DocumentMode() const {
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  return doc ? doc->GetMode() : 0;
}

TComPtr<INVControlItem> TTimelinePageHost::FocusedSegment() const {
  TNVTimeLineMgr* mgr = Mgr();
  const TComPtr<INVControlItem> focused = mgr ? mgr->GetFocusedItem() : nullptr;
  switch (KindOf(focused.Get())) {
    case tikMainItem: return focused;
    case tikPhotoSlot: return ParentOf(focused.Get());
    default: return nullptr;
  }
}

// ---- Views ---------------------------------------------------------------------------------------
bool TTimelinePageHost::IsStandardView() {
  TNVTimeLineMgr* mgr = Mgr();
  return mgr && mgr->GetViewMode() < 2;
}

bool TTimelinePageHost::IsStoryboardView() {
  TNVTimeLineMgr* mgr = Mgr();
  const Integer mode = mgr ? mgr->GetViewMode() : 0;
  return mode == 0 || mode == 2;
}

void TTimelinePageHost::ShowView(bool Timeline) {
  TNVTimeLineMgr* mgr = Mgr();
  const Integer mode = DocumentMode();
  if (!mgr || (mode != 0 && mode != 1)) return;
  // Standard: 0 storyboard, 1 timeline; advanced: 2 and 3.
  const Integer view = (mode == 1 ? 2 : 0) + (Timeline ? 1 : 0);
  if (mgr->GetViewMode() == view) return;
  mgr->SetViewMode(view);
  timeline_->SetSkinName(TimelineSkinForViewMode(view));
}

void TTimelinePageHost::ShowStoryboardView() { ShowView(false); }
void TTimelinePageHost::ShowTimelineView() { ShowView(true); }

// ---- Playback ------------------------------------------------------------------------------------
void TTimelinePageHost::SetPlayLook(bool Playing) {
  if (!play_) return;
  play_->SetSkinName(Playing ? u"btnNewPause" : u"btnNewPlay");
  play_->SetHint(GetLangString(Playing ? u"INF_PauseHint" : u"INF_PlayHint"));
}

void TTimelinePageHost::UpdateButtons() {
  const bool empty = SlideshowDuration() == 0;
  const bool otherSource = player_ && player_->GetSource() && player_->GetSource().Get() !=
                                                                     Slideshow().As<ITimelineObj>().Get();
  if (play_) play_->SetEnabled(!empty || otherSource);
  if (stop_) {
    const bool playing = player_ && player_->IsPlaying();
    stop_->SetEnabled(playing || (player_ && !player_->IsStopped() && (!empty || otherSource)));
  }
}

void TTimelinePageHost::StartPlayback() {
  if (!player_ || player_->IsPlaying()) return;
  player_->Play();
  SetPlayLook(true);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StartPlayback();
}

void TTimelinePageHost::PausePlayback() {
  if (!player_ || player_->State() == TPlayState::Paused) return;
  player_->Pause();
  SetPlayLook(false);
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
}

void TTimelinePageHost::StopPlayback() {
  if (!player_ || player_->IsStopped()) return;
  player_->Stop();
  SetPlayLook(false);
  if (OnTotalTimeChanged) OnTotalTimeChanged();
  UpdateButtons();
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && mgr->Timeline()) mgr->Timeline()->StopPlayback();
  resourcePreview_ = false;
}

void TTimelinePageHost::EnsurePlayerOnSlideshow() {
  const TComPtr<ITimeline> show = Slideshow();
  if (!player_ || !show) return;
  const TComPtr<ITimelineObj> source = show.As<ITimelineObj>();
  if (player_->GetSource().Get() == source.Get()) return;
  player_->Stop();
  player_->LoadSource(source.Get());
  resourcePreview_ = false;
}

void TTimelinePageHost::PlayClick() {
  if (!player_) return;
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime duration = SlideshowDuration();
  const TMediaTime cursor = mgr ? mgr->GetCursorTime() : 0;
  if (resourcePreview_) {
    EnsurePlayerOnSlideshow();
    if (duration == 0) return;
    player_->Seek(static_cast<double>(cursor) * 100.0 / static_cast<double>(duration), true);
    resourcePreview_ = false;
    StartPlayback();
    playingFromPage_ = true;
    return;
  }
  if (player_->IsPlaying()) {
    PausePlayback();
    playingFromPage_ = false;
    return;
  }
  if (cursor >= duration) {
    player_->Pause();
    player_->Seek(0, true);
  }
  EnsurePlayerOnSlideshow();
  StartPlayback();
  playingFromPage_ = true;
}

void TTimelinePageHost::StopClick() {
  StopPlayback();
  if (player_) {
    player_->Pause();
    player_->Seek(0, true);
  }
  if (TNVTimeLineMgr* mgr = Mgr(); mgr && player_ && player_->GetSource().Get() == Slideshow().As<ITimelineObj>().Get()) {
    mgr->SetCursorTime(0);
    mgr->Invalidate();
    mgr->EnsureFocusedItem();
  }
  playingFromPage_ = false;
  UpdateButtons();
}

void TTimelinePageHost::PlayerPosition() {
  if (resourcePreview_ || !player_) return;
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr || player_->GetSource().Get() != Slideshow().As<ITimelineObj>().Get()) return;
  mgr->SetCursorTime(player_->GetPosition());
  mgr->ScrollToCursor();
}

void TTimelinePageHost::PlayerEnd() {
  if (!player_) return;
  if (resourcePreview_) {
    player_->Stop();
    player_->Pause();
    player_->Seek(0, true);
    SetPlayLook(false);
    UpdateButtons();
  } else {
    const double at = player_->Position();
    StopPlayback();
    if (at < 99.9) {
      player_->Seek(at, true);
    } else {
      player_->Pause();
      player_->Seek(0, true);
      if (TNVTimeLineMgr* mgr = Mgr()) {
        mgr->SetCursorTime(0);
        mgr->Invalidate();
      }
    }
  }
  playingFromPage_ = false;
}

// ---- Previews ------------------------------------------------------------------------------------
void TTimelinePageHost::PreviewResourceObject(ITimelineObj* Element, bool Reload) {
  if (!Element || !player_) return;
  if (const TComPtr<IIntroCredit> title = As<IIntroCredit>(Element)) {
    // A title previews with the slideshow's own caption, else a default one.
    const TComPtr<ITimeline> show = Slideshow();
    TComPtr<IIntroCredit> existing;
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
      Element->SetTimes(0, titleLength + captionLength);
    }
  }
  resourcePreview_ = true;
  UpdateButtons();
  if (Reload || player_->GetSource().Get() != Element) {
    player_->Stop();
    player_->LoadSource(Element);
  } else {
    player_->Seek(0, true);
  }
  player_->Play();
  SetPlayLook(false);
  UpdateButtons();
}

bool TTimelinePageHost::PauseResourcePreview(bool ViewHasSelection) {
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
  if (service_) service_->DragTransitionSet = false;
  TMediaTime start = 0, stop = 0;
  if (!element || !player_ || !TimesOf(element.Get(), start, stop)) return;
  const TMediaTime length = TransitionLengthOf(element.Get());
  if (length <= 0) return;
  EnsurePlayerOnSlideshow();
  player_->SetPlayRange(stop - length, stop);
  StartPlayback();
}

// ---- Snapshots -----------------------------------------------------------------------------------
bool TTimelinePageHost::RenderSnapshot(TMediaTime Time, UnicodeString& Path) {
  const TComPtr<ITimeline> show = Slideshow();
  UnicodeString folder = GetKnownFolder(kfTemp);
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  Path = folder + NewGuidName(u".jpg");
  TNVProjDoc* doc = service_ ? service_->GetDocument() : nullptr;
  const Integer height = wideAspect_ ? kSnapshotHeightWide : kSnapshotHeightNarrow;
  return show && SUCCEEDED(show->RenderThumbnail(Time, kSnapshotWidth, height, doc ? doc->GetResizeMode() : rmFit, Path));
}

UnicodeString TTimelinePageHost::MakeCursorSnapshot() {
  TNVTimeLineMgr* mgr = Mgr();
  const TMediaTime at = mgr ? mgr->GetCursorTime() : 0;
  const TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<ITimelineObj> element;
  if (!track || FAILED(track->GetItemAtTime(at, element.Put())) || !element)
    return ComMgrProgramFolder() + u"Resource/Subtitle.jpg";
  UnicodeString path;
  RenderSnapshot(at, path);
  return path;
}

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
  if (FAILED(track->GetCoveringItem(at, covering.Put())) || !covering) covering = element;
  TimesOf(covering.Get(), start, stop);
  // The middle, to the nearest whole unit.
  MadeB = RenderSnapshot(start + (stop - start + 1) / 2, PathB);
}

// ---- Styles --------------------------------------------------------------------------------------
void TTimelinePageHost::ApplyStyleAtSegment(Integer Index, const UnicodeString& StylePath) {
  const TComPtr<ITimelineTrack> track = MainTrack();
  TComPtr<IFlashSprite> probe;
  if (!track || !CreateFlashSprite(probe) || FAILED(probe->Load(StylePath))) return;
  const Integer slots = SlotCountOf(probe.Get());
  const TComPtr<IFlashSprite> segment = As<IFlashSprite>(ElementAt(track.Get(), Index).Get());
  if (!segment) return;
  const TComPtr<ITimelineObj> segmentElement = segment.As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  TimesOf(segmentElement.Get(), start, stop);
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

  if (slots == photos) {
    segment->Load(StylePath);
    TimesOf(segmentElement.Get(), start, stop);
    if (operate) operate->ResizeRange(start, oldLength, stop - start);
  } else if (slots > photos) {
    Integer need = slots - photos;
    TMediaTime moved = oldLength;
    segment->Load(StylePath);
    while (need > 0) {
      const TComPtr<ITimelineObj> next = ElementAt(track.Get(), Index + 1);
      const TComPtr<IFlashSprite> donor = As<IFlashSprite>(next.Get());
      if (!donor) break;
      const Integer held = PhotoCountOf(donor.Get());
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
    if (operate) operate->ResizeRange(start, oldLength, LengthOf(segmentElement.Get()) + moved);
  }
  track->Update();
  service_->RebuildTimelineRows();
  service_->UpdateMainTrack(Index);
  if (TNVTimeLineMgr* mgr = Mgr()) {
    if (const TComPtr<INVControlItem> item = ItemAt(mgr->GetMainRow(0).Get(), Index)) mgr->SetFocusedItem(item.Get());
    mgr->Invalidate();
  }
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
      if (FAILED(style->GetPhoto(slot, photo.Put())) || !photo || FAILED(photo->Clone(copy.Put())) || !copy) continue;
      List.AddObject(IntToStr(List.Count()), new TStyleObjectInfo(slot, copy.Get()));
    }
  }
  // Fewer photos than asked: copies of the ones found, in order.
  const Integer found = List.Count();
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
  if (count > kProgressThreshold) {
    progress.reset(TProgressMsgForm::CreateForOwner(mainWindow_, 0));
    progress->SetMax(count);
    progress->Show();
  }
  for (Integer k = 0; k < count; ++k) {
    Application->ProcessMessages();
    if (progress && progress->Canceled) break;
    service_->ApplyTransition(Indexes[static_cast<size_t>(k)], view->GetTransitionToApply());
    if (progress) progress->SetPosition(k + 1);
  }
  progress.reset();
  service_->UpdateMainTrack(Indexes.front());
  if (TNVTimeLineMgr* mgr = Mgr()) mgr->Invalidate();
  if (OnTotalTimeChanged) OnTotalTimeChanged();
}

void TTimelinePageHost::ApplyTransitionToAll() {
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
    if (before != after) {
      show->ResizeRange(0, before, after);
      service_->UpdateMainTrack(0);
      service_->RebuildTimelineRows();
    }
    show->Changed();
  }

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
}

// ---- Drops ---------------------------------------------------------------------------------------
void TTimelinePageHost::TrackPointer(int X, int Y) {
  // A drag holds the mouse elsewhere: the view hears the pointer from here.
  if (timeline_ && timeline_->HandleAllocated())
    SendMessage(timeline_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(X, Y));
}

void TTimelinePageHost::TimelineDragOver(TObject*, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr) return;
  if (IsStoryboardView() && panel_) {
    // Those rows exist only in the timeline view.
    const TResourceType type = panel_->ResourceType();
    if (type == TResourceType::ClipArt || type == TResourceType::Effect || type == TResourceType::PreAudio)
      ShowTimelineView();
  }
  TrackPointer(X, Y);
  const TComPtr<INVControlItem> hot = mgr->GetHotItem();
  const bool onItem = IsDropTarget(hot.Get());
  const TTimelineItemKind hotKind = KindOf(hot.Get());
  const TTimelineItemKind dragged = mgr->DraggedKind;
  INVTimelineMgr* view = mgr->Timeline();
  switch (dragged) {
    case kDragTransitionOrStyle:
    case kDragMotion:
      if (onItem && Accepts(hot.Get(), dragged)) {
        StopPlayback();
        Accept = true;
        if (hotKind != tikTransition && view) view->DragOver(hotKind, X, Y, State);
      } else if (!onItem && (State == dsDragEnter || State == dsDragLeave) && view) {
        view->DragOver(-1, X, Y, State);
      }
      break;
    case kDragEffect:
    case kDragClipArt:
    case kDragPresetAudio:
    case kDragTitle:
      if (onItem) {
        StopPlayback();
        Accept = true;
        if (view) view->DragOver(hotKind, X, Y, State);
      }
      break;
    default:
      break;
  }
}

void TTimelinePageHost::TimelineDragDrop(TObject*, int X, int Y) {
  dropped_ = true;
  EnsurePlayerOnSlideshow();
  TNVTimeLineMgr* mgr = Mgr();
  if (!mgr || !service_) return;
  TrackPointer(X, Y);
  const TComPtr<INVControlItem> target = mgr->GetHotItem();
  if (!IsDropTarget(target.Get())) return;
  const TTimelineItemKind targetKind = KindOf(target.Get());
  playingFromPage_ = false;
  switch (mgr->DraggedKind) {
    case kDragTransitionOrStyle:
      StopPlayback();
      if (service_->DragStyleSet) {
        // A photo slot or a transition stands for its segment.
        Integer position = -1;
        if (service_->GetMainItemPosition(target.Get(), position) && position >= 0)
          ApplyStyleAtSegment(position, service_->DragStyleFile);
        service_->DragStyleSet = false;
        UpdateStopButton();
        ReportUsage(u"apply_style_drag", UnicodeString());
      } else {
        PreviewTransitionAt(service_->ApplyDraggedTransition(target.Get()));
        if (OnTotalTimeChanged) OnTotalTimeChanged();
        service_->DragTransitionSet = false;
        ReportUsage(u"apply_transition_drag", UnicodeString());
      }
      break;
    case kDragMotion:
      StopPlayback();
      ApplyDraggedMotion(target.Get());
      ReportUsage(u"apply_motion_drag", UnicodeString());
      break;
    case kDragEffect: {
      StopPlayback();
      TComPtr<IFlashEffect> effect;
      if (!CreateEffectObject(effect) || FAILED(effect->LoadFile(service_->DragEffectFile))) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create effect");
        return;
      }
      effect->SetAlpha(1.0);
      // The player shows the frame at the play-head with the effect.
      if (service_->InsertEffectAt(effect.As<ITimelineObj>().Get(),
                                   TNVTimeLineMgr::GetControlItem(mgr->GetEffectRow(0).Get()).Get()))
        service_->SeekPlayerToTime(mgr->GetCursorTime());
      mgr->Invalidate();
      ReportUsage(u"apply_effect_drag", UnicodeString());
      break;
    }
    case kDragClipArt: {
      StopPlayback();
      TComPtr<IFlashClipArt> clipArt;
      if (!CreateClipArtObject(clipArt) || FAILED(clipArt->LoadFile(service_->DragClipArtFile))) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create clipart");
        return;
      }
      ResetClipArtElement(clipArt.Get());
      const UnicodeString snapshot = MakeCursorSnapshot();
      const Integer aspect = wideAspect_ ? 3 : 2;
      if (ShowClipArtEditor(clipArt.Get(), aspect, service_->DragClipArtFile, snapshot)) {
        if (service_->InsertClipArtAt(clipArt.As<ITimelineObj>().Get(),
                                      TNVTimeLineMgr::GetControlItem(mgr->GetClipArtRow(0).Get()).Get()))
          service_->SeekPlayerToTime(mgr->GetCursorTime());
        ReportUsage(u"apply_clipart_drag", UnicodeString());
      }
      BringMainWindowToFront();
      mgr->Invalidate();
      // The placeholder picture of the program is not ours to delete.
      if (snapshot != ComMgrProgramFolder() + u"Resource/Subtitle.jpg" && WideFileExists(snapshot))
        WideDeleteFile(snapshot);
      break;
    }
    case kDragPresetAudio: {
      StopPlayback();
      TComPtr<IAudio> audio;
      if (!CreateAudioMedia(audio, service_->DragPresetAudioFile)) {
        LogDebug(u"Slideshow-DragDrop-Effect: failed to create PreAudio");
        return;
      }
      TMediaTime start = 0, stop = 0;
      TimesOf(audio.Get(), start, stop);
      service_->InsertPresetAudioAt(service_->DragPresetAudioFile,
                                    TNVTimeLineMgr::GetControlItem(mgr->GetPresetAudioRow(0).Get()).Get(), start, stop,
                                    mgr->GetCursorTime());
      ReportUsage(u"apply_audio_drag", UnicodeString());
      break;
    }
    case kDragTitle: {
      StopPlayback();
      const Integer aspect = wideAspect_ ? 3 : 2;
      const bool accepted = ShowIntroCreditEditor(
          nullptr, aspect, service_, [this](IIntroCredit* intro, IIntroCredit* credit) { IntroCreditChanged(intro, credit); },
          service_->DragIntroCreditIndex, TIntroCreditKind::Intro);
      if (accepted) {
        if (const TComPtr<INVItemList> row = mgr->GetMainRow(0)) row->ClearSelection();
        mgr->EnsureFocusedItem();
        mgr->Invalidate();
        ReportUsage(u"apply_intro_drag", UnicodeString());
      }
      BringMainWindowToFront();
      service_->DragIntroCreditSet = false;
      break;
    }
    default:
      break;
  }
  if (INVTimelineMgr* view = mgr->Timeline()) view->DragDrop(targetKind, X, Y);
}

void TTimelinePageHost::ApplyDraggedMotion(INVControlItem* Target) {
  if (!service_) return;
  // A motion item stands for its clip.
  const TComPtr<INVControlItem> clip = KindOf(Target) == tikMotion ? ParentOf(Target) : TComPtr<INVControlItem>(Target);
  const Integer index = TNVTimeLineMgr::GetItemIndex(clip.Get());
  const TComPtr<ITimelineObj> element = ElementAt(MainTrack().Get(), index);
  const TComPtr<IMotion> motion = As<IMotion>(element.Get());
  if (element && As<IPhoto>(element.Get()) && motion) {
    motion->SetMotionID(IntToStr(service_->DragMotionID));
    motion->SetMotion(-1);
    motion->SetCustom(0);
    if (TNVTimeLineMgr* mgr = Mgr()) {
      const TComPtr<INVControlItem> item = ItemAt(mgr->GetMainRow(0).Get(), index);
      if (item) service_->FillMainItem(TNVTimeLineMgr::GetVideoItemInfo(item.Get()).Get(), element.Get());
      mgr->Invalidate();
    }
    TMediaTime start = 0, stop = 0;
    TimesOf(element.Get(), start, stop);
    EnsurePlayerOnSlideshow();
    if (player_) player_->SetPlayRange(start, stop);
    StartPlayback();
  }
  service_->DragMotionSet = false;
}

void TTimelinePageHost::BringMainWindowToFront() {
  if (mainWindow_ && mainWindow_->HandleAllocated())
    SetWindowPos(mainWindow_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
