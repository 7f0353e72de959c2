// Transitions applied through the timeline service: to an element with or
// without one, by trim flags, to the last element, and dropped from the
// transition view. The default transition length is 2 s in these tests.
#include "model/TimelineServiceTestSupport.h"

namespace tlstest {
namespace {

class TimelineServiceTransitionTest : public TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    BuildAdvanced();
  }
  TComPtr<ITransition> TransitionOf(Integer index) { return Element(MainTrack().Get(), index).As<ITransition>(); }
  TComPtr<ITimelineObj> ClipArt() { return Element(doc->GetClipArtTrack(doc->GetCurrentSlideshowIndex()).Get(), 0); }
  UnicodeString IdOf(Integer index) {
    WideString id;
    TransitionOf(index)->GetTransitionID(&id);
    return id;
  }
  TMediaTime LengthOf(Integer index) {
    TMediaTime length = 0;
    TransitionOf(index)->GetLength(&length);
    return length;
  }
};

TEST_F(TimelineServiceTransitionTest, ExistingLongerTransitionOnlyChangesItsId) {
  TComPtr<ITransition> transition = TransitionOf(1);
  transition->SetTransition(WordTrue);
  transition->SetLength(3 * kSec);
  const TMediaTime stop = Stop(Element(MainTrack().Get(), 1).Get());
  const TMediaTime artStart = Start(ClipArt().Get());
  service->ApplyTransition(1, u"Wipe");
  service->UpdateMainTrack(1);
  EXPECT_EQ(IdOf(1), u"Wipe");
  EXPECT_EQ(LengthOf(1), 3 * kSec);
  EXPECT_EQ(Stop(Element(MainTrack().Get(), 1).Get()), stop);
  EXPECT_EQ(Start(ClipArt().Get()), artStart);
  EXPECT_TRUE(RowsMatchTracks());
}

// A new transition gets the default length; by the trim flags the element
// grows by it or keeps its length, and the other tracks move exactly as the
// main elements after it do (the clip art lies over element 3).
TEST_F(TimelineServiceTransitionTest, NewTransitionByTrimFlags) {
  struct TCase {
    const char* name;
    Integer index;
    bool trimHere, trimNext;
    TMediaTime elementGrowth, artShift;
  } cases[] = {
      {"both set", 1, true, true, 2 * kSec, 2 * kSec},
      {"mixed", 1, true, false, 2 * kSec, 2 * kSec},
      {"clear here, set next", 1, false, true, 0, 0},
      {"both clear", 1, false, false, 0, 0},
      // Behind the last element the next flag counts as set; the clip art
      // lies before it.
      {"the last element", 4, true, false, 2 * kSec, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartProject(pmStandard);
    BuildAdvanced();
    TransitionOf(c.index)->SetTrimFlag(c.trimHere ? WordTrue : WordFalse);
    if (TComPtr<ITransition> next = TransitionOf(c.index + 1)) next->SetTrimFlag(c.trimNext ? WordTrue : WordFalse);
    TComPtr<ITimelineObj> element = Element(MainTrack().Get(), c.index);
    TComPtr<ITimelineObj> underArt = Element(MainTrack().Get(), 3);
    const TMediaTime length = Stop(element.Get()) - Start(element.Get());
    const TMediaTime artStart = Start(ClipArt().Get());
    const TMediaTime artOffset = artStart - Start(underArt.Get());
    service->ApplyTransition(c.index, u"Fade");
    service->UpdateMainTrack(c.index);
    WordBool on = WordFalse;
    TransitionOf(c.index)->HasTransition(&on);
    EXPECT_TRUE(on);
    EXPECT_EQ(IdOf(c.index), u"Fade");
    EXPECT_EQ(LengthOf(c.index), 2 * kSec);
    EXPECT_EQ(Stop(element.Get()) - Start(element.Get()), length + c.elementGrowth);
    EXPECT_EQ(Start(ClipArt().Get()), artStart + c.artShift);
    EXPECT_EQ(Start(ClipArt().Get()) - Start(underArt.Get()), artOffset);
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// Photos keep their lengths under a new transition (trim flags clear, as
// they are made): music laid under the whole slideshow still ends with it
// and an effect keeps its place and length.
TEST_F(TimelineServiceTransitionTest, DroppedTransitionLeavesMusicEndingWithTheShow) {
  StartProject(pmAdvanced);
  TComPtr<ITimelineTrack> main = MainTrack();
  for (int i = 0; i < 3; ++i) {
    TComPtr<ITimelineObj> photo = NewPhoto();
    ASSERT_TRUE(photo);
    photo.As<ITransition>()->SetTransition(WordFalse);
    ASSERT_EQ(photo->SetTimes(0, 4 * kSec), S_OK);
    ASSERT_EQ(main->Add(photo.Get()), S_OK);
  }
  ASSERT_EQ(main->Update(), S_OK);
  const Integer show = doc->GetCurrentSlideshowIndex();
  TComPtr<ITimelineObj> music = NewAudio("Theme.mp3", 12), effect = NewEffect("Snow.swf", 2);
  Place(doc->GetAudioTrack(show, 0).Get(), music.Get(), 0, 12);
  Place(doc->GetEffectTrack(show).Get(), effect.Get(), 5, 2);
  service->ReloadMainRow();
  service->RebuildTimelineRows();
  const TAnchors anchors = Anchor();

  service->DragTransitionID = u"Cube";
  service->DragTransitionSet = true;
  ASSERT_EQ(service->ApplyDraggedTransition(Item(Mgr()->GetMainRow(0).Get(), 1).Get()), 1);
  EXPECT_EQ(IdOf(1), u"Cube");
  EXPECT_EQ(Stop(Element(main.Get(), 2).Get()), 12 * kSec);
  EXPECT_EQ(Start(music.Get()), 0);
  EXPECT_EQ(Stop(music.Get()), 12 * kSec);
  EXPECT_EQ(Start(effect.Get()), 5 * kSec);
  EXPECT_EQ(Stop(effect.Get()), 7 * kSec);
  EXPECT_TRUE(MovedWithMain(anchors));
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceTransitionTest, DraggedTransition) {
  TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  // Onto nothing: the drag ends, nothing changes.
  service->DragTransitionID = u"Wipe";
  service->DragTransitionSet = true;
  EXPECT_EQ(service->ApplyDraggedTransition(nullptr), -1);
  EXPECT_FALSE(service->DragTransitionSet);
  WordBool on = WordTrue;
  TransitionOf(2)->HasTransition(&on);
  EXPECT_FALSE(on);
  // Without a drag under way a drop does nothing.
  EXPECT_EQ(service->ApplyDraggedTransition(Item(row.Get(), 2).Get()), -1);
  // Onto a clip: not a place for it.
  service->DragTransitionSet = true;
  EXPECT_EQ(service->ApplyDraggedTransition(Item(Mgr()->GetAudioRow(0).Get(), 0).Get()), -1);
  EXPECT_FALSE(service->DragTransitionSet);
  // Onto a main item.
  service->DragTransitionSet = true;
  EXPECT_EQ(service->ApplyDraggedTransition(Item(row.Get(), 2).Get()), 2);
  EXPECT_FALSE(service->DragTransitionSet);
  EXPECT_EQ(IdOf(2), u"Wipe");
  EXPECT_TRUE(RowsMatchTracks());
}

}  // namespace
}  // namespace tlstest
