#pragma once
// What the timeline service tests share: a project of the real companion
// model (ProjectDoc, AVElement, EditService) with one slideshow, the real
// timeline view (NVTimeline.so) in its control on a headless form, the
// service wired to both and to a recording player, the two fixtures, and
// the checker that compares every row of the view with its track.
//
// Fixtures:
//   standard: three styles; style 0 full (3 of 3 slots), style 1 with 2 of
//     4 slots, style 2 with 1 of 2 slots (six photos);
//   advanced: five media (photos 0, 1, 3, 4 of 4 s, a 3 s clip at index 2),
//     music (two clips), a voice clip, a subtitle, an effect and clip art.
// Both are laid into the document first and then shown through the
// service's own reloads, so a fixture is ready only once the service can
// mirror rows.
//
// The checker (RowsMatchTracks) reads back what the view shows: per row the
// item count, and per item start, length, caption and trims as the fill
// rules give them from the element; main items also their photo slots, and
// the intro and credit items. TAnchors records where each clip of the other
// tracks sits relative to the main-track element it starts in; after an
// edit, MovedWithMain tells whether every clip whose element is still there
// kept that offset (or, when given, shifted by the expected amount).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontTestSupport.h"

namespace tlstest {

using projecttest::N;

inline constexpr TMediaTime kSec = MediaTimeUnitsPerSecond;

// The service's player: records what it is asked.
class TRecordingPlayer : public INVTimelinePlayer {
public:
  bool Showing = true;
  std::vector<double> Seeks;  // percent of each seek
  std::vector<bool> Exact;
  int Refreshes = 0;

  bool IsPlayerShowing() const override { return Showing; }
  void SeekPlayer(double percent, bool exact) override {
    Seeks.push_back(percent);
    Exact.push_back(exact);
  }
  void RefreshPlayer() override { ++Refreshes; }
  bool Called() const { return !Seeks.empty() || Refreshes != 0; }
  void Clear() {
    Seeks.clear();
    Exact.clear();
    Refreshes = 0;
  }
};

// ---- Reading tracks and rows (nil and 0 when absent)
Integer Count(ITimelineTrack* track);
Integer Count(INVItemList* row);
TComPtr<ITimelineObj> Element(ITimelineTrack* track, Integer index);
TComPtr<INVControlItem> Item(INVItemList* row, Integer index);
TMediaTime Start(ITimelineObj* element);
TMediaTime Stop(ITimelineObj* element);
// The photo slots of a style item.
TComPtr<INVItemList> Slots(INVControlItem* styleItem);

// Where a clip of a non-main track stood relative to a main element.
struct TAnchor {
  UnicodeString Track;           // "voice", "subtitle 0", "effect", ...
  ITimelineObj* Clip = nullptr;  // identity only; the entry holds a reference
  TComPtr<ITimelineObj> Hold;
  ITimelineObj* Main = nullptr;  // the main element the clip starts in
  TComPtr<ITimelineObj> MainHold;
  TMediaTime Offset = 0;         // clip start - main element start
};
using TAnchors = std::vector<TAnchor>;

class TimelineServiceTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new project of the mode (0 standard, 1 advanced) with one slideshow,
  // the view in the matching timeline mode, the service wired. SetUp makes
  // a standard one; a test may start over with another mode.
  void StartProject(Integer mode);
  // The fixtures (see above) on the current project.
  void BuildStandard();
  void BuildAdvanced();

  // ---- Makers
  // A style file of `slots` slots of 2 s each (natural duration 2 s x slots).
  UnicodeString StyleFile(Integer slots);
  TComPtr<IFlashSprite> NewStyle(Integer slots);
  // A one-second photo of a picture made for it (name unique per call).
  TComPtr<ITimelineObj> NewPhoto();
  // A clip of a video file made once per test.
  TComPtr<ITimelineObj> NewVideo(double seconds);
  // An audio element of a sound file (made once per name), its range
  // (start, start + its length).
  TComPtr<ITimelineObj> NewAudio(const std::string& name, double seconds);
  // A subtitle with the text over length seconds.
  TComPtr<ITimelineObj> NewSubtitle(const UnicodeString& text, double seconds);
  // An effect / clip art from a shipped file copied under the given name,
  // over length seconds.
  TComPtr<ITimelineObj> NewEffect(const std::string& name, double seconds);
  TComPtr<ITimelineObj> NewClipArt(const std::string& name, double seconds);
  // Adds the element to the track at (start, start + length) seconds.
  static void Place(ITimelineTrack* track, ITimelineObj* element, double start, double length);

  // Saves the project into a folder of the name, opens the file as a new
  // document that the service takes over, and shows it again.
  void SaveAndReopen(const std::string& name);

  // ---- Reading
  TNVTimeLineMgr* Mgr() const { return ctrl->TimeLineMgr(); }
  TComPtr<ITimeline> Show() const { return doc->GetCurrentSlideshow(); }
  TComPtr<ITimelineTrack> MainTrack() const { return doc->GetMainTrack(doc->GetCurrentSlideshowIndex(), 0); }
  // ---- Checking
  // Every row against its track (see above), with the first differences.
  ::testing::AssertionResult RowsMatchTracks() const;
  // Every row as the view shows it, one line per item (times, caption,
  // trims, photo slots): equal texts mean the same picture of the project.
  std::string ShownRows() const;
  TAnchors Anchor() const;
  // Clips whose main element went are skipped; `shift` is added to the
  // offset of clips whose main element stands at or after `from` (a main
  // element pointer; nil: none shifted).
  ::testing::AssertionResult MovedWithMain(const TAnchors& anchors, ITimelineObj* from = nullptr,
                                           TMediaTime shift = 0) const;

  std::unique_ptr<TNVProjDoc> doc;
  TForm* form = nullptr;
  TNVTimelineCtrl* ctrl = nullptr;
  std::unique_ptr<TNVTimelineService> service;
  TRecordingPlayer player;
  // Calls of the random-style source (photo counts asked).
  std::vector<Integer> randomStyles;
  Integer mode = 0;

private:
  void EndProject();
  int made_ = 0;
  std::map<std::string, UnicodeString> files_;
  Integer savedUserMode_ = 0;
  bool savedMoveLater_ = true;
  Int64 savedTransition_ = 0;
};

}  // namespace tlstest
