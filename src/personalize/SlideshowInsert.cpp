// TPersonalizeFrame: files and elements put on the current slideshow's
// tracks: photos and videos under the progress window with the refused ones
// listed once at the end, one element (a blank slide), a style (the paste of
// a standard project), music files, and the packing of a music row. After a
// main-track insert the other tracks move along by the time the main track
// grew, so that what lay after the insert point still plays with the same
// pictures.
#include <algorithm>
#include <memory>

#include "personalize/Slideshow.h"
#include "app/MainForm.h"
#include "model/ProgressMsgForm.h"
#include "app/SmallDialogs.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Forms.h"
#include "model/ClipPictureProblems.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/VideoFiles.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"
#include "model/SoundCheckedAdd.h"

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
// frees the progress window, on every way out of an insert. Disabling the
// main window takes the keyboard focus from it; the control that had it
// gets it back, so the keys (Delete, Ctrl+V) go on reaching the timeline.
class TInsertRun {
public:
  explicit TInsertRun(TPersonalizeFrame& page) : page_(page), focus_(GetFocus()) {
    EnableMainForm(false);
    page_.EnableSlideshowList(false);
  }
  ~TInsertRun() {
    progress_.reset();
    EnableMainForm(true);
    page_.EnableSlideshowList(true);
    if (focus_ && IsWindow(focus_) && !GetFocus()) SetFocus(focus_);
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
  HWND focus_;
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

// Main track 0 of the current slideshow as it was before an insert at a
// popup item: where the new media go and what the selection is afterwards.
struct TMainInsert {
  TComPtr<ITimelineTrack> Main;
  TComPtr<ITimeline> Show;
  TInsertPoint Point;  // advanced by the service as media go in
  Integer CountBefore = 0;
  bool AtEnd = true;
  Integer From = 0;  // the main-track index of the first new element
  Integer FirstSlot = -1;
  TMediaTime LengthBefore = 0;

  // False when the item takes no media or there is no slideshow.
  bool Begin(TNVProjDoc* document, TNVTimelineService& service, INVControlItem* item) {
    if (!document || !InsertPointOf(service, item, Point)) return false;
    Main = document->GetCurrentMainTrack();
    Show = document->GetCurrentSlideshow();
    if (!Main || !Show) return false;
    CountBefore = CountOf(Main.Get());
    AtEnd = Point.AtEnd || Point.Position < 0 || Point.Position >= CountBefore;
    From = AtEnd ? CountBefore : Point.Position;
    FirstSlot = Point.Slot;
    LengthBefore = TrackEnd(Main.Get());
    return true;
  }
  // How much longer the main track became.
  TMediaTime Grown() const { return TrackEnd(Main.Get()) - LengthBefore; }
  // The first new element (advanced, with the player on it), or the photo
  // slot of the insert point in its style (standard).
  void SelectFirst(TNVTimelineService& service) const {
    if (UserMode == 1) {
      service.SelectMainItem(From);
      service.SeekToMedia(From);
    } else {
      service.SelectMainSubItem(From, AtEnd || FirstSlot < 1 ? 0 : FirstSlot);
    }
  }
};

}  // namespace

// ---- Photos and videos ------------------------------------------------------------------------------------
void TPersonalizeFrame::InsertMediaFiles(const std::vector<UnicodeString>& files, INVControlItem* item) {
  TMainInsert insert;
  if (files.empty() || !insert.Begin(FDocument, *FTimelineService, item)) return;
  const TMediaProblemsOnce once;
  TInsertRun run(*this);
  const TMediaTime endBefore = insert.From > 0 ? StopOf(ElementAt(insert.Main.Get(), insert.From - 1).Get()) : 0;

  std::vector<UnicodeString> refused, videos, soundless, unreadable, damaged, picturesMissing;
  const Integer total = static_cast<Integer>(files.size());
  TProgressMsgForm& progress = run.ShowProgress(total);
  const bool advanced = UserMode == 1;
  TInsertPoint& at = insert.Point;
  // A clip's sound is judged before it is placed.
  const auto check = [advanced](const UnicodeString& file) {
    return RefusedByMode(file, advanced) || IsPhotoFile(file) ? TSoundCheck::None : TSoundCheck::ClipSound;
  };
  RunSoundCheckedAdd(progress, files, check, [&](size_t index, const TAddedSound& sound) {
    const Integer n = static_cast<Integer>(index);
    const UnicodeString& file = files[index];
    if (RefusedByMode(file, advanced)) {
      // A video clip in the standard mode is told apart: it needs the
      // advanced mode, it is not a bad file.
      // A file named as a photo whose bytes are no picture is a picture
      // that cannot be read.
      const bool named = IsAnsiSafeText(file);
      (!advanced && named && IsVideoFileName(file) ? videos
       : named && IsPhotoExtension(file)           ? unreadable
                                                   : refused)
          .push_back(file);
      return;
    }
    const Integer group = RandomNonZero(std::min(total - n, kMaxGroup));
    // A picture that cannot be read is left out, and named with why with
    // the others at the end: it would only show the lose picture.
    bool cannotRead = false;
    const bool placed = insert.AtEnd
                            ? FTimelineService->InsertMediaFile(file, group, 0, &cannotRead)
                            : FTimelineService->InsertMediaFileAt(file, at.Position, group, at.Slot, &cannotRead);
    const bool photo = IsPhotoFile(file);
    if (placed) ReportUsage(photo ? u"import_photo_amount" : u"import_video_amount", u"");
    else (cannotRead || IsPhotoExtension(file) ? unreadable : refused).push_back(file);
    if (placed && !photo) {
      if (sound.Undecodable) soundless.push_back(file);
      else if (!sound.DamagedLine.empty()) damaged.push_back(sound.DamagedLine);
      if (UnicodeString line = CheckAddedClipPictures(file); !line.empty()) picturesMissing.push_back(line);
    }
  });
  // One box for what the run met: the files it could not take (unreadable,
  // or of a kind it does not take) and those it took with a fault, each
  // cause with its files.
  TellAddProblems(this, unreadable, refused,
                  {{GetLangString(u"INF_VideoNeedsAdvanced"), videos},
                   {GetLangString(u"INF_ClipSoundsCannotBeDecoded"), soundless},
                   {GetLangString(u"INF_ClipSoundsPartlyUndecodable"), damaged},
                   {GetLangString(u"INF_ClipsPicturesPartlyMissing"), picturesMissing}});

  FTimelineService->UpdateMainTrack(insert.From);
  if (const TMediaTime grown = insert.Grown(); grown > 0) insert.Show->InsertRange(endBefore, grown);
  FTimelineService->RebuildTimelineRows();
  insert.Show->Changed();
  insert.SelectFirst(*FTimelineService);
  if (TNVTimeLineMgr* mgr = TimeLineMgr()) mgr->Invalidate();
  ShowTotalTime();
  UpdateButtons();
}

// ---- One element ------------------------------------------------------------------------------------------
void TPersonalizeFrame::InsertElementAt(ITimelineObj* element, INVControlItem* item) {
  TMainInsert insert;
  if (!element || !insert.Begin(FDocument, *FTimelineService, item)) return;
  TInsertRun run(*this);
  TInsertPoint& at = insert.Point;
  const bool placed = insert.AtEnd ? FTimelineService->InsertMediaObject(element, 1, 0)
                                   : FTimelineService->InsertMediaObjectAt(element, at.Position, 1, at.Slot);
  if (placed) {
    FTimelineService->UpdateMainTrack(insert.From);
    if (CountOf(insert.Main.Get()) != insert.CountBefore) {
      if (const TMediaTime grown = insert.Grown(); grown > 0)
        insert.Show->InsertRange(StartOf(element) + LeadInOf(element), grown);
      FTimelineService->RebuildTimelineRows();
      insert.Show->Changed();
    }
    insert.SelectFirst(*FTimelineService);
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
    std::vector<UnicodeString> unsupported, badNames, undecodable, damaged;
    RunSoundCheckedAdd(
        progress, files,
        [](const UnicodeString& file) { return IsAnsiSafeText(file) ? TSoundCheck::Song : TSoundCheck::None; },
        [&](size_t n, const TAddedSound& sound) {
          const UnicodeString& file = files[n];
          if (!IsAnsiSafeText(file)) badNames.push_back(file);
          else if (sound.Undecodable) undecodable.push_back(file);
          else if (!FTimelineService->InsertAudioFileAt(file, item)) unsupported.push_back(file);
          else if (!sound.DamagedLine.empty()) damaged.push_back(sound.DamagedLine);
        });
    if (!badNames.empty()) ShowMissingFiles(this, badNames, GetLangString(u"INF_NotSupportUnicodeFile"));
    if (!unsupported.empty()) ShowMissingFiles(this, unsupported, GetLangString(u"INF_NotSupport"));
    if (!undecodable.empty()) ShowMissingFiles(this, undecodable, GetLangString(u"INF_SoundsCannotBeDecoded"));
    if (!damaged.empty()) ShowMissingFiles(this, damaged, GetLangString(u"INF_SoundsPartlyUndecodable"));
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
