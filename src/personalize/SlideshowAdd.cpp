// TPersonalizeFrame: the add commands of the buttons, menus and
// double-clicks (photos and videos, blank slides, music, voice-over and
// subtitles), and where new content goes. Files and elements are put on the
// tracks by SlideshowInsert.cpp; the timeline service does the inserting.
#include <algorithm>

#include "controls/KXSkinButton.h"
#include "resources/ImportMgr.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceEditors.h"
#include "personalize/Slideshow.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

using namespace nvtls;

namespace {

// The add command codes.
enum class TAddCommand : Integer {
  Camcorder = 0,
  MusicAtEnd = 1,
  VoiceOver = 4,
  BlankSlide = 5,
  MediaFiles = 6,
  Device = 7,
};

// A new subtitle lasts at most this long before the next one, and is not
// made when less than a second is left before it.
constexpr TMediaTime kSubtitleRoom = MediaTimeUnitsPerSecond;
constexpr TMediaTime kSubtitleLength = 4 * MediaTimeUnitsPerSecond;

// The blank slide's picture: 800 wide, the height of the project's shape.
constexpr Integer kBlankWidth = 800, kBlankHeightWide = 450, kBlankHeightNarrow = 600;
// The same value 3 stands for the wide shape when RecordVoiceOverAt passes an aspect to the
// recorder; there 2 stands for the other one.
constexpr Integer kWideAspect = 3;

// Clears a busy flag on every way out of a command.
class TBusyFlag {
public:
  // Sets the flag without testing it, so a command must check the flag and leave before it builds
  // this object. A nested guard on the same flag would clear it while the outer command is still
  // running.
  explicit TBusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TBusyFlag() { flag_ = false; }
  // A copy would clear the flag when it died, ahead of the command that set it.
  TBusyFlag(const TBusyFlag&) = delete;
  TBusyFlag& operator=(const TBusyFlag&) = delete;

private:
  // Held by reference: the flag must outlive the guard.
  bool& flag_;
};

// A missing subtitle or a failed read counts as empty; a text of spaces alone does not.
bool SubtitleTextEmpty(ISubtitle* subtitle) {
  WideString text;
  return !subtitle || FAILED(subtitle->GetText(&text)) || text.empty();
}

}  // namespace

// ---- Add commands -----------------------------------------------------------------------------------------
void TPersonalizeFrame::AddByCommand(Integer code) {
  if (IsPreviewPlaying()) return;
  EnsurePlayerOnSlideshow();
  std::vector<UnicodeString> files;
  // A code with no enumerator, such as 2 or 3, matches no case and only reaches UpdatePlayButton.
  switch (static_cast<TAddCommand>(code)) {
    case TAddCommand::Camcorder:
      ImportFromDevice(Handle(), files);
      ClearClipboard();
      InsertMediaFiles(files, nullptr);
      break;
    case TAddCommand::MusicAtEnd: {
      const TComPtr<ITimelineTrack> music =
          FDocument ? FDocument->GetAudioTrack(FDocument->GetCurrentSlideshowIndex(), 0) : nullptr;
      // The play-head moves before InsertAtItem runs: with music ending at 30 s, it stands at 30 s
      // by then. It moves even when no audio row is found and nothing is inserted.
      if (music) SetCursorPosition(TrackEnd(music.Get()));
      TNVTimeLineMgr* mgr = TimeLineMgr();
      if (const TComPtr<INVItemList> row = mgr ? mgr->GetAudioRow(0) : nullptr)
        InsertAtItem(TNVTimeLineMgr::GetControlItem(row.Get()).Get());
      break;
    }
    case TAddCommand::VoiceOver: AddVoiceOver(); break;
    case TAddCommand::BlankSlide:
      // The clipboard is cleared only once the slide exists, so a failed creation leaves a pending
      // cut or copy in place.
      if (const TComPtr<ITimelineObj> slide = CreateBlankSlide()) {
        ClearClipboard();
        InsertElementAt(slide.Get(), nullptr);
        // The user captions the new slide at once.
        if (TNVTimeLineMgr* mgr = TimeLineMgr()) EditItem(mgr->GetFocusedItem().Get());
      }
      break;
    case TAddCommand::MediaFiles:
      ImportMediaFiles(Handle(), static_cast<int>(TImportKind::VideoOrPhoto), nullptr, files);
      ClearClipboard();
      InsertMediaFiles(files, nullptr);
      break;
    case TAddCommand::Device:
      ImportMediaFiles(Handle(), static_cast<int>(TImportKind::Disc), nullptr, files);
      ClearClipboard();
      InsertMediaFiles(files, nullptr);
      break;
  }
  UpdatePlayButton();
}

// True only when a new subtitle was made. The media and audio cases return false even if files
// went in, so false does not mean that nothing changed.
bool TPersonalizeFrame::InsertAtItem(INVControlItem* item) {
  const TTimelineItemKind kind = KindOf(item);
  if (!item || kind == -1) return false;
  ClearClipboard();
  // Every case below ends in break rather than return, so that UpdateButtons runs after Play has
  // been disabled here. Keep that when adding a kind.
  btnPlay->SetEnabled(false);
  bool added = false;
  std::vector<UnicodeString> files;
  switch (kind) {
    case tikMainRow:
    case tikMainItem:
    case tikPhotoSlot:
    case tikTransition:
    case tikMainRowEmpty:
      ImportMediaFiles(Handle(), static_cast<int>(TImportKind::VideoOrPhoto), nullptr, files);
      InsertMediaFiles(files, item);
      break;
    case tikAudioRow:
    case tikAudioClip:
      ImportMediaFiles(Handle(), static_cast<int>(TImportKind::Music), nullptr, files);
      InsertAudioFiles(files, item);
      break;
    case tikSubtitleRow:
    case tikSubtitleClip: added = InsertSubtitleAtCursor(item); break;
    default: break;
  }
  UpdateButtons();
  return added;
}

// ---- Blank slides -----------------------------------------------------------------------------------------
TComPtr<ITimelineObj> TPersonalizeFrame::CreateBlankSlide() {
  TComPtr<ITimelineObj> element;
  if (!CreateColorMedia(element) || !element) return nullptr;
  const TComPtr<IColorMedia> colours = element.As<IColorMedia>();
  if (!colours) return nullptr;
  // Without a document the slide gets the narrow shape.
  const bool wide = FDocument && FDocument->GetAspectSetting() == kWideAspect;
  WideForceDirectories(TempFolder);
  // 800 by 450 is 16:9 and 800 by 600 is 4:3. On failure the element is dropped, so callers see
  // either a slide with its picture or null.
  if (FAILED(colours->CreatePicture(NewTempJpegName(), kBlankWidth, wide ? kBlankHeightWide : kBlankHeightNarrow)))
    return nullptr;
  return element;
}

// ---- Voice-over -------------------------------------------------------------------------------------------
bool TPersonalizeFrame::CanRecordVoice() {
  if (!HasVoiceOverRecorder() || !FDocument || !HasTimelineContent(FDocument->GetCurrentSlideshow().Get()))
    return false;
  // A playing preview blocks recording only when ResourcePreview() returns false.
  return ResourcePreview() || !IsPreviewPlaying();
}

// Takes the start of the focused item on a storyboard and the play-head on a timeline, then falls
// back to 0 if that is not inside the show.
TMediaTime TPersonalizeFrame::GetInsertTime() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr) return 0;
  TMediaTime time = 0;
  if (IsStoryboardView()) {
    if (const TComPtr<INVControlItem> focused = mgr->GetFocusedItem())
      time = TNVTimeLineMgr::GetItemStart(focused.Get());
  } else {
    time = mgr->GetCursorTime();
  }
  TMediaTime end = 0;
  if (const TComPtr<ITimeline> show = FDocument ? FDocument->GetCurrentSlideshow() : nullptr)
    show->GetDuration(&end);
  // The end itself is outside: in a 20 s show, 19 s stays 19 s but 20 s becomes 0. With no current
  // slideshow the end is 0, so the result is 0 too.
  return time < end ? time : 0;
}

bool TPersonalizeFrame::RecordVoiceOverAt(INVControlItem*, TMediaTime time) {
  // This check also guarantees the document that is dereferenced below.
  if (!CanRecordVoice()) return false;
  if (!HasAudioRecordingDevice()) {
    ShowSkinMsgBoxOn(this, GetLangString(u"INF_NoRecordingDevice"), static_cast<int>(TMsgBoxKind::Information));
    return false;
  }
  ClearClipboard();
  ShowVoiceOverRecorder(FDocument->GetCurrentSlideshow().Get(), FTimelineService.get(), FWideAspect ? 3 : 2, time);
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  ShowTotalTime();
  // True means the recorder was opened, not that a recording was made.
  return true;
}

void TPersonalizeFrame::AddVoiceOver() {
  // Must come before the guard: a second call arriving while the recorder is open would otherwise
  // clear the flag for the first.
  if (FVoiceOverBusy) return;
  const TBusyFlag busy(FVoiceOverBusy);
  const TMediaTime time = GetInsertTime();
  SetCursorPosition(time);
  TNVTimeLineMgr* mgr = TimeLineMgr();
  // Voice-over uses audio row 1; music is on row 0.
  const TComPtr<INVItemList> row = mgr ? mgr->GetAudioRow(1) : nullptr;
  RecordVoiceOverAt(row ? TNVTimeLineMgr::GetControlItem(row.Get()).Get() : nullptr, time);
  // Puts the play-head back to where the recording began, wherever it was left meanwhile.
  SetCursorPosition(time);
}

// ---- Subtitles at the play-head ---------------------------------------------------------------------------
bool TPersonalizeFrame::InsertSubtitleAtCursor(INVControlItem* item) {
  const TTimelineItemKind kind = KindOf(item);
  if (FSubtitleBusy || (kind != tikSubtitleRow && kind != tikSubtitleClip)) return false;
  const TBusyFlag busy(FSubtitleBusy);
  TNVTimeLineMgr* mgr = TimeLineMgr();
  if (!mgr || !FDocument) return false;
  // A clip does not carry the row index itself here, so its parent row is asked instead.
  const Integer rowIndex = TNVTimeLineMgr::GetRowIndexOfItem(kind == tikSubtitleRow ? item : ParentOf(item).Get());
  const TComPtr<ITimelineTrack> track = FDocument->GetSubtitleTrack(FDocument->GetCurrentSlideshowIndex(), rowIndex);
  const TComPtr<ITimeline> show = FDocument->GetCurrentSlideshow();
  if (!track || !show) return false;

  const TMediaTime t = mgr->GetCursorTime();
  Integer i = -1;
  track->IndexAtTime(t, &i);
  // Either the subtitle under the play-head or the one that follows it; the start time s tells
  // which. Null means there is neither.
  const TComPtr<ITimelineObj> next = ElementAt(track.Get(), i);
  const TMediaTime s = next ? StartOf(next.Get()) : 0;
  // With the play-head at 10 s, a subtitle starting at 10.5 s refuses the new one, while one
  // starting at 11 s leaves just enough room.
  if (next && t < s && s < t + kSubtitleRoom) {
    ShowSkinMsgBoxOn(this, Format(GetLangString(u"Slideshow.SubtitleInsertNoTime"), {1}),
                     static_cast<int>(TMsgBoxKind::Information));
    return false;
  }
  const Integer aspect = GetProjectWizardAspect();

  if (next && s <= t) {
    // The play-head lies in subtitle i: edit it; a cleared text removes it.
    ClearClipboard();
    const TComPtr<ISubtitle> subtitle = next.As<ISubtitle>();
    RunSubtitleEditor(subtitle.Get(), aspect);
    if (!SubtitleTextEmpty(subtitle.Get())) {
      if (const TComPtr<INVControlItem> clip = ItemAt(mgr->GetSubtitleRow(rowIndex).Get(), i))
        FTimelineService->FillSubtitleItem(TNVTimeLineMgr::GetItemInfo(clip.Get()).Get(), next.Get());
    } else {
      // Only the edited subtitle goes, whatever else is selected.
      FTimelineService->DeleteItem(tikSubtitleClip, i, rowIndex);
    }
    mgr->Invalidate();
    show->Changed();
    ShowSlideshowAtCursor();
    // Editing or removing an existing subtitle adds none, hence false.
    return false;
  }

  ClearClipboard();
  TComPtr<ISubtitle> subtitle;
  if (!CreateSubtitle(subtitle) || !subtitle) return false;
  const TComPtr<ITimelineObj> element = subtitle.As<ITimelineObj>();
  if (!element) return false;
  // With t at 10 s, a next subtitle at 12 s gives 10 to 12 s, and one at 20 s gives 10 to 14 s.
  // With no subtitle following, no times are set here.
  if (next) element->SetTimes(t, std::min(s, t + kSubtitleLength));
  bool added = false;
  RunSubtitleEditor(subtitle.Get(), aspect);
  // The text is tested first, so closing the editor with no text discards the new subtitle without
  // touching the track.
  if (!SubtitleTextEmpty(subtitle.Get()) && FTimelineService->InsertSubtitleAt(element.Get(), item)) {
    ShowTimelineView();
    show->Changed();
    added = true;
  }
  show->Changed();
  mgr->Invalidate();
  ShowTotalTime();
  // The preview shows the new caption at the play-head.
  if (added) ShowSlideshowAtCursor();
  return added;
}
