// What the page host does to the slideshow beyond the mouse drags of the
// panel: the drops of every dragged kind as the timeline control hands them
// over (what is made, what is counted, which flags go, the feedback ended),
// the storyboard giving way to the timeline for rows it lacks, the style
// replacement's range edit of the other tracks, titles coming back from the
// intro/credit editor, a transition for every element with the progress
// window, and the snapshots when there is nothing to render.
#include "PageHostTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "resources/IntroCreditResView.h"
#include "resources/PreAudioResView.h"
#include "model/ProgressMsgForm.h"
#include "core/LogUtils.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace pagehosttest;

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PageHostEditsTest : public PageHostTest {
protected:
  void TearDown() override {
    SetShowIntroCreditEditorProc(nullptr);
    PageHostTest::TearDown();
  }

  TComPtr<ITimelineTrack> Captions() const { return doc->GetSubtitleTrack(doc->GetCurrentSlideshowIndex(), 0); }
  // Half-second captions starting at the times (seconds): marks of where the
  // range edits move the other tracks.
  void Marks(std::initializer_list<double> seconds) {
    for (double at : seconds) Place(Captions().Get(), NewSubtitle(u"mark", 0.5).Get(), at, 0.5);
  }
  // Where each mark starts now (in order of time; the taken-out ones are gone).
  std::vector<TMediaTime> MarkStarts() const {
    std::vector<TMediaTime> out;
    for (Integer i = 0; i < tlstest::Count(Captions().Get()); ++i)
      out.push_back(tlstest::Start(tlstest::Element(Captions().Get(), i).Get()));
    return out;
  }
  // The control's pixels, every other one.
  std::vector<DWORD> Shot() {
    ctrl->Repaint();
    Pump();
    std::vector<DWORD> out;
    const TPoint origin = ctrl->ClientToScreen(TPoint(0, 0));
    const TPoint formOrigin = form->ClientToScreen(TPoint(0, 0));
    for (int y = 0; y < ctrl->Height(); y += 2)
      for (int x = 0; x < ctrl->Width(); x += 2)
        out.push_back(vcltest::Pixel(form->Handle(), origin.X - formOrigin.X + x, origin.Y - formOrigin.Y + y));
    return out;
  }
  // The point on the timeline over the item of the kind, in the control's
  // client coordinates (the pointer stays there).
  TPoint Over(TTimelineItemKind kind, Integer index = -1) { return ctrl->ScreenToClient(OnTimeline(kind, index)); }
  TComPtr<IIntroCredit> Title(TMediaTime start, TMediaTime stop) {
    TComPtr<IIntroCredit> title;
    EXPECT_TRUE(CreateIntroCredit(title));
    title->SetTitleLength(stop - start);
    title.As<ITimelineObj>()->SetTimes(start, stop);
    return title;
  }
  Integer Events(const char* name) const { return static_cast<Integer>(std::count(usage.begin(), usage.end(), name)); }
  bool HasTransition(Integer index) const {
    WordBool on = 0;
    tlstest::Element(MainTrack().Get(), index).As<ITransition>()->HasTransition(&on);
    return on != 0;
  }
};

// ---- Drops ---------------------------------------------------------------------------------------

TEST_F(PageHostEditsTest, EachDraggedKindDroppedOnItsRow) {
  struct TCase {
    const char* name;
    TTimelineItemKind dragged;
    TTimelineItemKind target;
    bool readable;   // the dragged file can be made into an element
    bool confirm;    // what the editor answers
    const char* event;
  };
  const TCase cases[] = {
      {"preset music", tikPresetAudioClip, tikPresetAudioRow, true, true, "apply_audio_drag"},
      {"unreadable preset music", tikPresetAudioClip, tikPresetAudioRow, false, true, nullptr},
      {"unreadable effect", tikEffectClip, tikEffectRow, false, true, nullptr},
      {"unreadable clip art", tikClipArtClip, tikClipArtRow, false, true, nullptr},
      {"title, confirmed", tikDraggedTitle, tikMainItem, true, true, "apply_intro_drag"},
      {"title, cancelled", tikDraggedTitle, tikMainItem, true, false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page(pmAdvanced);
    Clips(2);
    usage.clear();
    const TComPtr<ITimelineObj> song = NewAudio("Song.mp3", 5);
    WideString songFile;
    song.As<IAVMedia>()->GetFileName(&songFile);
    for (const char* name : {"junk.swf", "junk.mp3"}) std::ofstream(folder.Sub(name), std::ios::binary) << "neither";
    service->DragPresetAudioFile = c.readable ? UnicodeString(songFile) : folder.WSub("junk.mp3");
    service->DragEffectFile = service->DragClipArtFile = folder.WSub("junk.swf");
    service->DragIntroCreditSet = true;
    service->DragIntroCreditIndex = 4;
    Integer editorRuns = 0;
    SetShowIntroCreditEditorProc([&](TComponent* owner, Integer aspect, TNVTimelineService* with,
                                      const TIntroCreditChangedProc& changed, Integer templateIndex,
                                      TIntroCreditKind kind) {
      ++editorRuns;
      EXPECT_EQ(owner, nullptr);
      EXPECT_EQ(aspect, 3);
      EXPECT_EQ(with, service.get());
      EXPECT_EQ(templateIndex, 4);
      EXPECT_EQ(kind, TIntroCreditKind::Intro);
      if (c.confirm) changed(Title(0, 2 * kSec).Get(), nullptr);
      return c.confirm;
    });
    Mgr()->DraggedKind = c.dragged;
    Mgr()->SetCursorTime(3 * kSec);
    const std::string before = ShownRows();
    const TComPtr<ITimelineTrack> presets = doc->GetPresetAudioTrack(doc->GetCurrentSlideshowIndex());
    const TPoint at = Over(c.target, c.target == tikMainItem ? 1 : -1);
    host->TimelineDragDrop(nullptr, at.X, at.Y);

    EXPECT_TRUE(host->GetDropped()) << "every drop sets it";
    EXPECT_EQ(Events("apply_audio_drag") + Events("apply_intro_drag"), c.event ? 1 : 0);
    if (c.event) {
      EXPECT_EQ(Events(c.event), 1);
    }
    EXPECT_TRUE(RowsMatchTracks());
    if (!c.event) {
      EXPECT_EQ(ShownRows(), before) << "nothing made";
    }
    if (c.dragged == tikPresetAudioClip && c.event) {
      ASSERT_EQ(tlstest::Count(presets.Get()), 1);
      EXPECT_EQ(tlstest::Start(tlstest::Element(presets.Get(), 0).Get()), 3 * kSec) << "at the play-head";
    }
    if (c.dragged == tikDraggedTitle) {
      EXPECT_EQ(editorRuns, 1);
      EXPECT_FALSE(service->DragIntroCreditSet);
      TComPtr<IIntroCredit> intro;
      Show()->GetIntro(intro.Put());
      EXPECT_EQ(static_cast<bool>(intro), c.confirm);
    }
    host->SetDropped(false);
  }
}

// Dragged with the mouse from the panel's preset music and title views: the
// view leaves its payload and kind, the control hands the drop to the host.
TEST_F(PageHostEditsTest, MusicAndTitlesDraggedFromTheirViews) {
  Page(pmAdvanced);
  Clips(2);
  Mgr()->SetCursorTime(2 * kSec);
  SetShowIntroCreditEditorProc([&](TComponent*, Integer, TNVTimelineService*, const TIntroCreditChangedProc& changed,
                                   Integer, TIntroCreditKind) {
    changed(Title(0, 2 * kSec).Get(), nullptr);
    return true;
  });
  const struct {
    TResourceType type;
    TTimelineItemKind target;
    const char* event;
  } cases[] = {{TResourceType::PreAudio, tikPresetAudioRow, "apply_audio_drag"},
               {TResourceType::IntroCredit, tikMainItem, "apply_intro_drag"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    usage.clear();
    panel->ShowResourceType(static_cast<Integer>(c.type));
    Pump();
    auto* music = dynamic_cast<TPreAudioResViewFrame*>(panel->View(TResourceType::PreAudio));
    auto* titles = dynamic_cast<TIntroCreditResViewFrame*>(panel->View(TResourceType::IntroCredit));
    TKXPhotoView* list = c.type == TResourceType::PreAudio ? music->pvPreAudio : titles->pvIntroCredit;
    ASSERT_GT(list->Items()->Count(), 0) << "the shipped items";
    DragTo(OnItem(list, 0), OnTimeline(c.target));
    EXPECT_EQ(Events(c.event), 1);
    EXPECT_FALSE(host->GetDropped()) << "the view's end of the drag took it";
    EXPECT_FALSE(host->ResourcePreview());
    EXPECT_TRUE(RowsMatchTracks());
  }
  EXPECT_EQ(tlstest::Count(doc->GetPresetAudioTrack(doc->GetCurrentSlideshowIndex()).Get()), 1);
  TComPtr<IIntroCredit> intro;
  Show()->GetIntro(intro.Put());
  EXPECT_TRUE(intro);
  EXPECT_FALSE(service->DragIntroCreditSet);
}

TEST_F(PageHostEditsTest, ADropEndsTheFeedbackItsDragShowed) {
  Page(pmAdvanced);
  Clips(3);
  SetShowIntroCreditEditorProc([](TComponent*, Integer, TNVTimelineService*, const TIntroCreditChangedProc&, Integer,
                                  TIntroCreditKind) { return false; });
  Mgr()->DraggedKind = tikDraggedTitle;
  const TPoint at = Over(tikMainItem, 1);
  const std::vector<DWORD> before = Shot();
  bool accept = false;
  host->TimelineDragOver(nullptr, at.X, at.Y, dsDragEnter, accept);
  EXPECT_TRUE(accept);
  EXPECT_NE(Shot(), before) << "the item under the pointer is framed";
  host->TimelineDragDrop(nullptr, at.X, at.Y);
  EXPECT_EQ(Shot(), before) << "the frame goes with the drop";
}

TEST_F(PageHostEditsTest, DraggingOverTheStoryboardOpensTheTimelineOnlyForItsOwnRows) {
  const struct {
    TResourceType shown;
    bool opens;
  } cases[] = {{TResourceType::ClipArt, true},
               {TResourceType::Effect, true},
               {TResourceType::PreAudio, true},
               {TResourceType::Transition, false},
               {TResourceType::Motion, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shown));
    Page(pmAdvanced);
    Clips(2);
    host->ShowStoryboardView();
    panel->ShowResourceType(static_cast<Integer>(c.shown));
    Mgr()->DraggedKind = tikClipArtClip;
    bool accept = true;
    host->TimelineDragOver(nullptr, 5, 5, dsDragEnter, accept);
    EXPECT_EQ(Mgr()->GetViewMode(), c.opens ? 3 : 2);
    EXPECT_EQ(N(ctrl->SkinName()), c.opens ? "TimelineBoardSkin" : "StoryBoardSkin");
  }
}

// ---- Styles --------------------------------------------------------------------------------------

// The other tracks follow the replaced segment: the range it covered (with
// the photos it took in) becomes its new length. Slots are 2 s long.
TEST_F(PageHostEditsTest, ReplacingAStyleResizesItsRangeOnTheOtherTracks) {
  struct TCase {
    const char* name;
    std::vector<std::pair<Integer, Integer>> segments;
    Integer index, newSlots;
    std::vector<Integer> counts;
    double start, oldLength, newLength;  // the range edit, seconds
  };
  const TCase cases[] = {
      {"as many slots", {{3, 3}, {2, 2}}, 0, 3, {3, 2}, 0, 6, 6},
      {"the next holds 2", {{3, 3}, {2, 2}, {2, 2}}, 0, 5, {5, 2}, 0, 10, 10},
      {"the next holds 4", {{3, 3}, {4, 4}}, 0, 5, {5, 1, 1}, 0, 10, 10},
      {"1 then 1", {{3, 3}, {1, 1}, {1, 1}, {2, 2}}, 0, 5, {5, 2}, 0, 10, 10},
      {"not enough after it", {{2, 2}, {2, 1}, {1, 1}}, 0, 5, {4}, 0, 8, 10},
      {"five into two", {{5, 5}, {2, 2}}, 0, 2, {2, 1, 1, 1, 2}, 0, 10, 10},
      {"a later segment", {{2, 2}, {3, 3}, {4, 4}, {1, 1}}, 1, 5, {2, 5, 1, 1, 1}, 4, 10, 10},
      {"a later one shrinking", {{2, 2}, {3, 3}, {1, 1}}, 1, 1, {2, 1, 1, 1, 1}, 4, 6, 6},
  };
  const std::vector<double> marks = {0.5, 3, 5, 7.5, 9, 11, 15};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page(pmStandard);
    for (const auto& [slots, photos] : c.segments) Segments({{slots, photos}});
    for (double at : marks) Marks({at});
    service->RebuildTimelineRows();
    const std::vector<ITimelineObj*> photos = Photos();
    host->ApplyStyleAtSegment(c.index, StyleFile(c.newSlots));
    EXPECT_EQ(PhotoCounts(), c.counts);
    EXPECT_EQ(Photos(), photos);
    // A mark in the range is stretched with it, one after it moves by the change.
    std::vector<TMediaTime> expected;
    const double p = c.start, oldEnd = c.start + c.oldLength;
    for (double at : marks) {
      const double moved = at >= oldEnd ? at + c.newLength - c.oldLength
                           : at >= p   ? p + (at - p) * c.newLength / c.oldLength
                                       : at;
      expected.push_back(static_cast<TMediaTime>(moved * kSec));
    }
    EXPECT_EQ(MarkStarts(), expected);
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// ---- Style repair after the organize stage ------------------------------------------------------

// The organize stage took photos out of the styles: they are poured into the
// styles again in order, the last style then takes exactly its photos (a
// random style of as many slots) or goes when it is left empty.
TEST_F(PageHostEditsTest, StylesAreFilledAgainInOrderAfterPhotosWent) {
  struct TCase {
    const char* name;
    std::vector<std::pair<Integer, Integer>> segments;  // slots, photos (all full)
    std::vector<std::pair<Integer, Integer>> removed;   // segment, slot (in this order)
    bool repaired;
    std::vector<Integer> counts;
    std::vector<Integer> randomAsked;
  };
  const TCase cases[] = {
      {"nothing went", {{3, 3}, {2, 2}}, {}, false, {3, 2}, {}},
      {"two from the first", {{3, 3}, {2, 2}, {4, 4}}, {{0, 0}, {0, 0}}, true, {3, 2, 2}, {2}},
      {"the last emptied, one from the middle", {{2, 2}, {2, 2}, {3, 3}}, {{2, 0}, {2, 0}, {2, 0}, {1, 1}}, true,
       {2, 1}, {1}},
      {"one from the last", {{2, 2}, {3, 3}}, {{1, 2}}, true, {2, 2}, {2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page(pmStandard);
    for (const auto& [slots, photos] : c.segments) Segments({{slots, photos}});
    for (const auto& [segment, slot] : c.removed)
      ASSERT_EQ(tlstest::Element(MainTrack().Get(), segment).As<IFlashSprite>()->RemovePhoto(slot), S_OK);
    const std::vector<ITimelineObj*> left = Photos();
    randomStyles.clear();
    EXPECT_EQ(host->RepairStyles(), c.repaired);
    EXPECT_EQ(PhotoCounts(), c.counts);
    EXPECT_EQ(Photos(), left) << "the photos keep their order";
    EXPECT_EQ(randomStyles, c.randomAsked);
    service->ReloadMainRow();
    service->RebuildTimelineRows();
    EXPECT_TRUE(RowsMatchTracks());
  }
  // An advanced project has no styles to repair.
  Page(pmAdvanced);
  Clips(2);
  EXPECT_FALSE(host->RepairStyles());
}

// ---- Titles from the editor ----------------------------------------------------------------------

TEST_F(PageHostEditsTest, TitlesFromTheEditorMoveTheOtherTracksByTheirRanges) {
  constexpr TMediaTime none = -1;
  struct TCase {
    const char* name;
    TMediaTime oldIntro, newIntro;                     // lengths, seconds (-1 none)
    TMediaTime oldCreditStart, oldCreditStop;          // seconds (-1 none)
    TMediaTime newCreditStart, newCreditStop;
    std::vector<double> marks;                         // where the marks at 1, 5, 11, 13, 15 s go (-1 gone)
  };
  const TCase cases[] = {
      {"an intro added", none, 2, none, none, none, none, {3, 7, 13, 15, 17}},
      {"the intro removed", 2, none, none, none, none, none, {-1, 3, 9, 11, 13}},
      {"the intro longer", 2, 4, none, none, none, none, {2, 7, 13, 15, 17}},
      {"the intro as long", 2, 2, none, none, none, none, {1, 5, 11, 13, 15}},
      {"a credit added", none, none, none, none, 12, 14, {1, 5, 11, 15, 17}},
      {"the credit removed", none, none, 12, 14, none, none, {1, 5, 11, -1, 13}},
      {"the credit longer", none, none, 12, 14, 12, 16, {1, 5, 11, 14, 17}},
      {"the credit as long, later", none, none, 12, 14, 13, 15, {1, 5, 11, 13, 15}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page(pmAdvanced);
    Clips(3);
    Marks({1, 5, 11, 13, 15});
    if (c.oldIntro != none) Show()->SetIntro(Title(0, c.oldIntro * kSec).Get());
    if (c.oldCreditStart != none) Show()->SetCredit(Title(c.oldCreditStart * kSec, c.oldCreditStop * kSec).Get());
    service->ReloadMainRow();
    service->RebuildTimelineRows();
    const TComPtr<IIntroCredit> intro = c.newIntro != none ? Title(0, c.newIntro * kSec) : nullptr;
    const TComPtr<IIntroCredit> credit =
        c.newCreditStart != none ? Title(c.newCreditStart * kSec, c.newCreditStop * kSec) : nullptr;
    // The editor hands back both titles: the one it did not touch as it was.
    TComPtr<IIntroCredit> keptIntro, keptCredit;
    Show()->GetIntro(keptIntro.Put());
    Show()->GetCredit(keptCredit.Put());
    const bool introCase = c.oldIntro != none || c.newIntro != none;
    host->IntroCreditChanged(introCase ? intro.Get() : keptIntro.Get(), introCase ? keptCredit.Get() : credit.Get());

    std::vector<TMediaTime> expected;
    for (double at : c.marks)
      if (at >= 0) expected.push_back(static_cast<TMediaTime>(at * kSec));
    EXPECT_EQ(MarkStarts(), expected);
    TComPtr<IIntroCredit> nowIntro, nowCredit;
    Show()->GetIntro(nowIntro.Put());
    Show()->GetCredit(nowCredit.Put());
    EXPECT_EQ(nowIntro.Get(), introCase ? intro.Get() : keptIntro.Get());
    EXPECT_EQ(nowCredit.Get(), introCase ? keptCredit.Get() : credit.Get());
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// ---- Transitions from the panel ------------------------------------------------------------------

TEST_F(PageHostEditsTest, ATransitionForEveryElementShowsProgressAboveAHundredAndCancels) {
  struct TCase {
    const char* name;
    Integer clips;
    Integer cancelAt;  // transitions applied when Cancel is pressed (0: never)
    bool progress;
    Integer applied;
  };
  const TCase cases[] = {
      {"a hundred, no window", 100, 0, false, 100},
      {"a hundred and fifty", 150, 0, true, 150},
      {"a hundred and fifty, cancelled", 150, 40, true, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page(pmAdvanced);
    Clips(c.clips);
    ListTransitions(1);
    Transitions()->pvResource->Items()->GetItem(0)->SetSelected(true);
    Transitions()->UseSelectedTransition = true;
    Integer applied = 0, windows = 0;
    SetReportUsageProc([&](const UnicodeString& event, const UnicodeString&) {
      if (N(event) != "apply_transition") return;
      ++applied;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) {
          ++windows;
          EXPECT_EQ(progress->Max(), c.clips);
          if (applied == c.cancelAt) progress->Canceled = true;
        }
    });
    host->ApplyTransitionToAll();
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(windows > 0, c.progress);
    Integer with = 0;
    for (Integer i = 0; i < c.clips; ++i) with += HasTransition(i) ? 1 : 0;
    EXPECT_EQ(with, c.applied);
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      EXPECT_EQ(dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i)), nullptr) << "the window is freed";
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(PageHostEditsTest, ATransitionForTheSelectedElementsOnly) {
  Page(pmAdvanced);
  Clips(5);
  ListTransitions(1);
  Transitions()->pvResource->Items()->GetItem(0)->SetSelected(true);
  Transitions()->UseSelectedTransition = true;
  host->ApplyTransitionToSelected();
  for (Integer i = 0; i < 5; ++i) EXPECT_FALSE(HasTransition(i)) << "nothing selected";
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  tlstest::Item(row.Get(), 1)->Select();
  tlstest::Item(row.Get(), 3)->Select();
  host->ApplyTransitionToSelected();
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(HasTransition(i), i == 1 || i == 3) << i;
  EXPECT_TRUE(RowsMatchTracks());
}

// ---- Snapshots -----------------------------------------------------------------------------------

// Every snapshot is the caller's own file to delete: with nothing to render
// it is a copy of the program's empty-stage picture, which stays as shipped.
TEST_F(PageHostEditsTest, WithNothingToRenderASnapshotIsACopyOfTheShippedPicture) {
  const std::filesystem::path shipped = UTF8Encode(ComMgrProgramFolder()) + "Resource/Subtitle.jpg";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << "the program ships it";
  const std::string original = Bytes(shipped);
  ASSERT_GT(original.size(), 100u);
  std::vector<std::string> logged;
  SetNvLogSink(
      [](void* context, const char16_t* text) {
        static_cast<std::vector<std::string>*>(context)->push_back(N(UnicodeString(text)));
      },
      &logged);
  Page(pmAdvanced);
  // Nothing under the play-head; then a photo whose picture is gone.
  const UnicodeString empty = host->MakeCursorSnapshot();
  // A caller that deletes what it was handed: the clip-art drop, cancelled.
  WideString clipArtFile;
  NewClipArt("Bird.swf", 3).As<IFlashClipArt>()->GetFile(&clipArtFile);
  service->DragClipArtFile = clipArtFile;
  Mgr()->DraggedKind = tikClipArtClip;
  UnicodeString background;
  SetShowClipArtEditorProc([&](IFlashClipArt*, Integer, const UnicodeString&, const UnicodeString& picture) {
    background = picture;
    EXPECT_EQ(Bytes(UTF8Encode(picture)), original);
    return false;
  });
  const TPoint row = Over(tikClipArtRow);
  host->TimelineDragDrop(nullptr, row.X, row.Y);
  EXPECT_FALSE(background.empty());
  EXPECT_FALSE(WideFileExists(background)) << "the drop deleted its copy";
  EXPECT_EQ(Bytes(shipped), original);
  Clips(1);
  const TComPtr<ITimelineObj> photo = tlstest::Element(MainTrack().Get(), 0);
  std::filesystem::remove(FileOf(photo.Get()));
  Mgr()->SetCursorTime(kSec);
  const UnicodeString failed = host->MakeCursorSnapshot();
  SetNvLogSink(nullptr, nullptr);
  for (const UnicodeString& path : {empty, failed}) {
    SCOPED_TRACE(N(path));
    EXPECT_NE(N(path), shipped.string());
    EXPECT_EQ(Bytes(UTF8Encode(path)), original);
    EXPECT_TRUE(WideDeleteFile(path));
  }
  EXPECT_NE(empty, failed);
  EXPECT_EQ(Bytes(shipped), original);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) { return line.find("could not be rendered") != std::string::npos; }),
            1);
}

}  // namespace
