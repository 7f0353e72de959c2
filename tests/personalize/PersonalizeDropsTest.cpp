// Drops onto the personalize page's timeline from its own resource panel,
// in the real main window: the page's control hands the drag to the page's
// engine, which applies and previews what was dropped, and a drag over the
// storyboard that needs the timeline's rows turns the page to its timeline.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/KXSkinButton.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/ClipArtResView.h"
#include "resources/ResourceMgrFrame.h"

#include "PersonalizeTestSupport.h"
#include "../resources/TimelineDragSupport.h"

namespace {

using namespace perstest;

class PersonalizeDropsTest : public PersonalizeTest {
protected:
  // The page entered on a slideshow of three clips, its transition view
  // listing two transitions; nil when that cannot be made.
  TTranslationResViewFrame* ThreeClipsAndTwoTransitions() {
    Open(1);
    if (!Enter()) return nullptr;
    Clips(3);
    auto* view = dynamic_cast<TTranslationResViewFrame*>(page->ResourcePanel()->View(TResourceType::Transition));
    if (view) dragtest::ListTransitions(view, 2);
    return view;
  }
};

TEST_F(PersonalizeDropsTest, ATransitionFromThePanelLandsOnTheClipAndPlaysItsStretch) {
  TTranslationResViewFrame* view = ThreeClipsAndTwoTransitions();
  ASSERT_TRUE(view);
  page->EnsurePlayerOnSlideshow();
  Player().Take();
  const TPoint target = dragtest::OnTimeline(page->FTimelineCtrl, tikMainItem, 1);
  dragtest::DragTo(clock, dragtest::OnItem(view->pvResource, 1), target);
  // The player reads the slideshow with the transition before it plays it.
  const std::vector<std::string> calls = Player().Take();
  const auto reread = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c == "Refresh" || c == "SetSource"; });
  const auto play = std::find(calls.begin(), calls.end(), "Play");
  EXPECT_TRUE(play != calls.end() && reread < play) << "read again before it plays";

  TComPtr<ITimelineObj> clip;
  Doc()->GetCurrentMainTrack()->GetItem(1, clip.Put());
  WordBool on = 0;
  WideString id;
  TMediaTime length = 0, start = 0, stop = 0;
  clip.As<ITransition>()->HasTransition(&on);
  clip.As<ITransition>()->GetTransitionID(&id);
  clip.As<ITransition>()->GetLength(&length);
  clip->GetTimes(&start, &stop);
  EXPECT_TRUE(on);
  EXPECT_EQ(N(id), "t1");
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_transition_drag"), 1);
  EXPECT_EQ(Player().rangeStart, stop - length);
  EXPECT_EQ(Player().rangeStop, stop);
  EXPECT_FALSE(page->Dropped()) << "the view's end of the drag took it";
  EXPECT_FALSE(page->ResourcePreview());
}

// The stretch a dropped transition plays is a preview of it alone: when it
// has played, or when the user plays or takes the slider, the whole
// slideshow plays again.
TEST_F(PersonalizeDropsTest, ATransitionsPreviewRangeLastsOnlyForThePreview) {
  TTranslationResViewFrame* view = ThreeClipsAndTwoTransitions();
  ASSERT_TRUE(view);
  const struct {
    const char* Name;
    std::function<void()> After;
  } cases[] = {
      {"the preview ends", [this] { Player().Send(npeComplete); }},
      {"pause, then play",
       [this] {
         page->FBtnPlayClick(page->btnPlay);
         page->FBtnPlayClick(page->btnPlay);
       }},
      {"the slider taken", [this] { page->PBTrackButtonDown(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPoint target = dragtest::OnTimeline(page->FTimelineCtrl, tikMainItem, 1);
    dragtest::DragTo(clock, dragtest::OnItem(view->pvResource, 1), target);
    ASSERT_TRUE(Player().range) << "the transition's stretch plays";
    c.After();
    EXPECT_FALSE(Player().range);
  }
}

TEST_F(PersonalizeDropsTest, ClipArtOverTheStoryboardTurnsThePageToItsTimeline) {
  Open(1);
  ASSERT_NE(Enter(), nullptr);
  Clips(2);
  ASSERT_TRUE(page->IsStoryboardView());
  page->ResourcePanel()->ShowResourceType(static_cast<Integer>(TResourceType::ClipArt));
  auto* clipArts = dynamic_cast<TClipArtRewViewFrame*>(page->ResourcePanel()->View(TResourceType::ClipArt));
  ASSERT_TRUE(clipArts);
  ASSERT_GT(clipArts->pvClipArt->Items()->Count(), 0) << "the shipped clip art";
  const TPoint from = dragtest::OnItem(clipArts->pvClipArt, 0);
  clock.Advance(1000);
  vcltest::MouseMove(from.X, from.Y);
  vcltest::LeftDown();
  dragtest::Pump();
  vcltest::MouseMove(from.X + 10, from.Y + 10);
  dragtest::Pump();
  const TPoint over = page->FTimelineCtrl->ClientToScreen(TPoint(page->FTimelineCtrl->Width() / 2, 60));
  vcltest::MouseMove(over.X, over.Y);
  dragtest::Pump();
  EXPECT_EQ(page->ViewMode(), 3);
  EXPECT_EQ(N(page->FTimelineCtrl->SkinName()), "TimelineBoardSkin");
  EXPECT_TRUE(page->btnTimeline_TimelineView->Down());
  vcltest::Key(VK_ESCAPE);
  vcltest::LeftUp();
  dragtest::Pump();
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_clipart_drag"), 0);
  TComPtr<ITimelineTrack> clipArtTrack = Doc()->GetClipArtTrack(Doc()->GetCurrentSlideshowIndex());
  Integer count = -1;
  clipArtTrack->GetCount(&count);
  EXPECT_EQ(count, 0);
}

}  // namespace
