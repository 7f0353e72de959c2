// TPersonalizeFrame: files and elements put on the current slideshow's
// tracks: photos and videos under the progress window with the refused ones
// listed once at the end, one element (a blank slide), a style (the paste of
// a standard project), music files, and the packing of a music row. After a
// main-track insert the other tracks move along by the time the main track
// grew, so that what lay after the insert point still plays with the same
// pictures.
#include <algorithm>
#include <memory>

#include "Slideshow/Slideshow.h"
#include "app/MainForm.h"
#include "app/ProgressMsgForm.h"
#include "app/SmallDialogs.h"
#include "core/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Forms.h"
#include "project/NVProject.h"
#include "project/NVTimelineService.h"
#include "project/NVTimelineServiceInternal.h"
#include "project/ProjectFrontHooks.h"

using namespace nvtls;

namespace {

// Files of one insert run that may fall into the same new style.
constexpr Integer kMaxGroup = 8;

// Where an insert goes: the end of main track 0, or before main position
// Position (and, in a standard project, at photo Slot of that style; -1
// after the style before).
struct TInsertPoint {
  bool AtEnd = true;
  Integer Position = -1;
  Integer Slot = -1;
};

// The insert point of a popup item; false when the item's kind takes no
// media or its position cannot be found.
bool InsertPointOf(TNVTimelineService& service, INVControlItem* item, TInsertPoint& point) {
  point = {};
  if (!item) return true;
  switch (KindOf(item)) {
    case tikMainRow:
    case tikMainRowEmpty: return true;
    case tikPhotoSlot:
      point.AtEnd = false;
      return service.GetStyleSubItemPosition(item, point.Position, point.Slot);
    case tikMainItem:
    case tikTransition:
      point.AtEnd = false;
      return service.GetMainItemPosition(item, point.Position);
    default: return false;
  }
}

// A file the current mode cannot take: an advanced project takes photos and
// videos, a name the system code page cannot hold only for a photo; a
// standard project photos only, with such names.
bool RefusedByMode(const UnicodeString& file, bool advanced) {
  const bool photo = IsPhotoFile(file);
  if (advanced) return !photo && !IsAnsiSafeText(file);
  return !photo || !IsAnsiSafeText(file);
}

// Gives the main window, the slideshow list and the page's input back, and
// frees the progress window, on every way out of an insert.
class TInsertRun {
public:
  explicit TInsertRun(TPersonalizeFrame& page) : page_(page) {
    EnableMainForm(false);
    page_.EnableSlideshowList(false);
  }
  ~TInsertRun() {
    progress_.reset();
    EnableMainForm(true);
    page_.EnableSlideshowList(true);
  }
  TInsertRun(const TInsertRun&) = delete;
  TInsertRun& operator=(const TInsertRun&) = delete;

  TProgressMsgForm& ShowProgress(Integer steps) {
    progress_.reset(TProgressMsgForm::CreateForOwner(&page_, 0));
    progress_->SetMax(steps);
    progress_->Show();
    return *progress_;
  }

private:
  TPersonalizeFrame& page_;
  std::unique_ptr<TProgressMsgForm> progress_;
};

// The trimmed length of a clip: its media's trim-out less trim-in, else
// its length on the track.
TMediaTime TrimmedLength(ITimelineObj* clip) {
  if (const TComPtr<IAVMedia> media = As<IAVMedia>(clip)) {
    TMediaTime in = 0, out = 0;
    if (SUCCEEDED(media->GetTrimIn(&in)) && SUCCEEDED(media->GetTrimOut(&out)) && out > in) return out - in;
  }
  return StopOf(clip) - StartOf(clip);
}

}  // namespace

// ---- Photos and videos ------------------------------------------------------------------------------------
void TPersonalizeFrame::InsertMediaFiles(const std::vector<UnicodeString>& files, INVControlItem* item) {
  if (files.empty() || !FDocument) return;
  TInsertPoint point;
  if (!InsertPointOf(*FTimelineService, item, point)) return;
  const TComPtr<ITimelineTrack> main = CurrentMainTrack();
  const TComPtr<ITimeline> show = FDocument->GetCurrentSlideshow();
  if (!main || !show) return;

  TInsertRun run(*this);
  const Integer countBefore = CountOf(main.Get());
  const bool atEnd = point.AtEnd || point.Position < 0 || point.Position >= countBefore;
  const Integer from = atEnd ? countBefore : point.Position;
  const Integer firstSlot = point.Slot;
  const TMediaTime endBefore = from > 0 ? StopOf(ElementAt(main.Get(), from - 1).Get()) : 0;
  const TMediaTime lengthBefore = TrackEnd(main.Get());

  std::vector<UnicodeString> refused;
  const Integer total = static_cast<Integer>(files.size());
  TProgressMsgForm& progress = run.ShowProgress(total);
  const bool advanced = UserMode == 1;
  for (Integer n = 0; n < total; ++n) {
    Application->ProcessMessages();
    progress.SetPosition(n + 1);
    const UnicodeString& file = files[static_cast<size_t>(n)];
    if (RefusedByMode(file, advanced)) {
      refused.push_back(file);
    } else {
      const Integer group = RandomNonZero(std::min(total - n, kMaxGroup));
      const bool placed = atEnd ? FTimelineService->InsertMediaFile(file, group, 0)
                                : FTimelineService->InsertMediaFileAt(file, point.Position, group, point.Slot);
      if (placed) ReportUsage(IsPhotoFile(file) ? u"import_photo_amount" : u"import_video_amount", u"");
      else refused.push_back(file);
    }
    if (progress.Canceled) break;
  }
  if (!refused.empty()) ShowMissingFiles(this, refused, GetLangString(u"INF_NotSupport"));

  FTimelineService->UpdateMainTrack(from);
  const TMediaTime grown = TrackEnd(main.Get()) - lengthBefore;
  if (grown > 0) show->InsertRange(endBefore, grown);
  FTimelineService->RebuildTimelineRows();
  show->Changed();
  if (advanced) {
    FTimelineService->SelectMainItem(from);
    FTimelineService->SeekToMedia(from);
  } else {
    FTimelineService->SelectMainSubItem(from, atEnd || firstSlot < 1 ? 0 : firstSlot);
  }
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  ShowTotalTime();
  UpdateButtons();
}

// ---- One element ------------------------------------------------------------------------------------------
void TPersonalizeFrame::InsertElementAt(ITimelineObj* element, INVControlItem* item) {
  if (!element || !FDocument) return;
  TInsertPoint point;
  if (!InsertPointOf(*FTimelineService, item, point)) return;
  const TComPtr<ITimelineTrack> main = CurrentMainTrack();
  const TComPtr<ITimeline> show = FDocument->GetCurrentSlideshow();
  if (!main || !show) return;

  TInsertRun run(*this);
  const Integer countBefore = CountOf(main.Get());
  const bool atEnd = point.AtEnd || point.Position < 0 || point.Position >= countBefore;
  const Integer from = atEnd ? countBefore : point.Position;
  const Integer firstSlot = point.Slot;
  const TMediaTime lengthBefore = TrackEnd(main.Get());
  const bool placed = atEnd ? FTimelineService->InsertMediaObject(element, 1, 0)
                            : FTimelineService->InsertMediaObjectAt(element, point.Position, 1, point.Slot);
  if (placed) {
    FTimelineService->UpdateMainTrack(from);
    if (CountOf(main.Get()) != countBefore) {
      const TMediaTime grown = TrackEnd(main.Get()) - lengthBefore;
      if (grown > 0) show->InsertRange(StartOf(element) + LeadInOf(element), grown);
      FTimelineService->RebuildTimelineRows();
      show->Changed();
    }
    if (UserMode == 1) {
      FTimelineService->SelectMainItem(from);
      FTimelineService->SeekToMedia(from);
    } else {
      FTimelineService->SelectMainSubItem(from, atEnd || firstSlot < 1 ? 0 : firstSlot);
    }
  }
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  UpdateButtons();
  ShowTotalTime();
}

void TPersonalizeFrame::InsertStyleElementAt(Integer index, ITimelineObj* element) {
  if (UserMode != 0 || !element || !FDocument) return;
  const TComPtr<ITimelineTrack> main = CurrentMainTrack();
  const TComPtr<ITimeline> show = FDocument->GetCurrentSlideshow();
  if (!main || !show) return;
  const Integer count = CountOf(main.Get());
  const Integer at = index < 0 || index >= count ? count : index;
  if (FAILED(at == count ? main->Add(element) : main->InsertAt(at, element))) return;
  // The main row follows the track from the new style on.
  FTimelineService->UpdateMainTrack(at);
  show->InsertRange(StartOf(element), StopOf(element) - StartOf(element));
  FTimelineService->RebuildTimelineRows();
  show->Changed();
}

// ---- Music ------------------------------------------------------------------------------------------------
void TPersonalizeFrame::InsertAudioFiles(const std::vector<UnicodeString>& files, INVControlItem* item) {
  if (files.empty()) return;
  ClearClipboard();
  {
    TInsertRun run(*this);
    TProgressMsgForm& progress = run.ShowProgress(static_cast<Integer>(files.size()));
    std::vector<UnicodeString> unsupported, badNames;
    for (size_t n = 0; n < files.size(); ++n) {
      Application->ProcessMessages();
      if (progress.Canceled) break;
      progress.SetPosition(static_cast<Integer>(n + 1));
      const UnicodeString& file = files[n];
      if (!IsAnsiSafeText(file)) badNames.push_back(file);
      else if (!FTimelineService->InsertAudioFileAt(file, item)) unsupported.push_back(file);
    }
    if (!badNames.empty()) ShowMissingFiles(this, badNames, GetLangString(u"INF_NotSupportUnicodeFile"));
    if (!unsupported.empty()) ShowMissingFiles(this, unsupported, GetLangString(u"INF_NotSupport"));
  }
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  if (MoveLaterMusic) {
    const bool isRow = KindOf(item) == tikAudioRow;
    const Integer row = TNVTimeLineMgr::GetRowIndexOfItem(isRow ? item : ParentOf(item).Get());
    PackAudioTrack(row, isRow ? -1 : TNVTimeLineMgr::GetItemIndex(item));
  }
  ShowTotalTime();
}

void TPersonalizeFrame::PackAudioTrack(Integer row, Integer first) {
  const TComPtr<ITimelineTrack> track =
      FDocument ? FDocument->GetAudioTrack(FDocument->GetCurrentSlideshowIndex(), row) : nullptr;
  const Integer count = CountOf(track.Get());
  if (count <= 0 || first >= count) return;
  TNVTimeLineMgr* mgr = TimeLineMgr();
  const TComPtr<INVItemList> items = mgr ? mgr->GetAudioRow(row) : nullptr;
  // The clip's new times, and its item filled from it.
  auto place = [&](Integer index, TMediaTime start) {
    const TComPtr<ITimelineObj> clip = ElementAt(track.Get(), index);
    if (!clip) return start;
    const TMediaTime stop = start + TrimmedLength(clip.Get());
    clip->SetTimes(start, stop);
    if (const TComPtr<INVControlItem> item = ItemAt(items.Get(), index))
      FTimelineService->FillAudioItem(TNVTimeLineMgr::GetItemInfo(item.Get()).Get(), clip.Get());
    return stop;
  };
  TMediaTime time = 0;
  Integer index = 0;
  if (first - 1 >= 0) {
    time = place(first - 1, StartOf(ElementAt(track.Get(), first - 1).Get()));
    index = first;
  }
  for (; index < count; ++index) time = place(index, time);
  track->Update();
  if (mgr) mgr->Invalidate();
  ShowTotalTime();
}
