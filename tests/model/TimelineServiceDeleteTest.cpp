// Deletes of the timeline service on the standard and advanced fixtures:
// styles with their photos kept, photo slots, titles, clips, whole tracks,
// transitions and the whole slideshow. After each, the view must show
// exactly the document.
#include <vector>

#include "model/TimelineServiceTestSupport.h"

namespace tlstest {
namespace {

class TimelineServiceDeleteTest : public TimelineServiceTest {
protected:
  TComPtr<IFlashSprite> StyleAt(Integer index) { return Element(MainTrack().Get(), index).As<IFlashSprite>(); }
  Integer Photos(Integer style) {
    Integer n = 0;
    if (TComPtr<IFlashSprite> s = StyleAt(style)) s->GetPhotoCount(&n);
    return n;
  }
  bool IsEmptyStyle(Integer index) {
    WordBool empty = WordFalse;
    TComPtr<IFlashSprite> s = StyleAt(index);
    return s && SUCCEEDED(s->IsEmptyStyle(&empty)) && empty;
  }
  // The photos in play order, style by style.
  std::vector<ITimelineObj*> PlayOrder() {
    std::vector<ITimelineObj*> order;
    for (Integer i = 0; i < Count(MainTrack().Get()); ++i)
      for (Integer slot = 0; slot < Photos(i); ++slot) {
        TComPtr<ITimelineObj> photo;
        StyleAt(i)->GetPhoto(slot, photo.Put());
        order.push_back(photo.Get());
      }
    return order;
  }
  void Focus(INVControlItem* item) {
    item->Select();
    Mgr()->SetFocusedItem(item);
  }
  TComPtr<INVControlItem> SlotItem(Integer style, Integer slot) {
    return Item(Slots(Item(Mgr()->GetMainRow(0).Get(), style).Get()).Get(), slot);
  }
};

// A style holding photos is deleted but its photos stay, each in an empty
// style of its own in the old order, unless the style before has room.
TEST_F(TimelineServiceDeleteTest, DeletedStyleKeepsItsPhotos) {
  BuildStandard();
  // Style 1 holds three photos; the full style 0 stands before it.
  ASSERT_EQ(StyleAt(1)->AddPhoto(NewPhoto().Get()), S_OK);
  service->UpdateMainTrack(0);
  const std::vector<ITimelineObj*> before = PlayOrder();
  std::vector<TComPtr<ITimelineObj>> hold;
  for (ITimelineObj* photo : before) hold.emplace_back(photo);

  service->SelectMainItem(1);
  EXPECT_EQ(service->DeleteSelectedItems(), 1);
  ASSERT_EQ(Count(MainTrack().Get()), 5);
  for (Integer i = 1; i <= 3; ++i) {
    EXPECT_TRUE(IsEmptyStyle(i)) << i;
    EXPECT_EQ(Photos(i), 1) << i;
  }
  EXPECT_EQ(PlayOrder(), before);
  // The free fourth slot's time went with the style.
  EXPECT_EQ(Start(Element(MainTrack().Get(), 4).Get()), 12 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, DeletedStylePhotosFillTheStyleBeforeIt) {
  BuildStandard();
  const std::vector<ITimelineObj*> before = PlayOrder();
  service->SelectMainItem(2);
  service->DeleteSelectedItems();
  // Style 1 had two free slots: the photo of style 2 moved into it.
  ASSERT_EQ(Count(MainTrack().Get()), 2);
  EXPECT_EQ(Photos(1), 3);
  EXPECT_EQ(PlayOrder(), before);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, FirstStylePullsNothingBeforeIt) {
  BuildStandard();
  const std::vector<ITimelineObj*> before = PlayOrder();
  EXPECT_EQ(service->PullPhotosIntoStyle(-1), 0);
  service->SelectMainItem(0);
  EXPECT_EQ(service->DeleteSelectedItems(), 0);
  ASSERT_EQ(Count(MainTrack().Get()), 5);
  EXPECT_TRUE(IsEmptyStyle(0) && IsEmptyStyle(1) && IsEmptyStyle(2));
  EXPECT_EQ(PlayOrder(), before);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, SelectedPhotoSlotsAreRemovedWhateverTheSelectionOrder) {
  BuildStandard();
  TComPtr<ITimelineObj> kept;
  StyleAt(0)->GetPhoto(1, kept.Put());
  // Slot 2 first, then slot 0: removing slot 2 must not shift slot 0.
  SlotItem(0, 2)->Select();
  SlotItem(0, 0)->Select();
  Mgr()->SetFocusedItem(SlotItem(0, 0).Get());
  EXPECT_EQ(service->DeleteSelectedItems(), 0);
  ASSERT_EQ(Photos(0), 1);
  TComPtr<ITimelineObj> left;
  StyleAt(0)->GetPhoto(0, left.Put());
  EXPECT_EQ(left.Get(), kept.Get());
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, LastPhotoOfAStyleDeletesTheStyle) {
  BuildStandard();
  service->SelectMainSubItem(2, 0);
  service->DeleteSelectedItems();
  ASSERT_EQ(Count(MainTrack().Get()), 2);
  EXPECT_EQ(Photos(0) + Photos(1), 5);
  EXPECT_EQ(Stop(Element(MainTrack().Get(), 1).Get()), 14 * kSec);
  // The focus went to the last style left.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());
}

// A pass over the selected slots that removes nothing (the style went from
// the document behind the view's back) ends the walk.
TEST_F(TimelineServiceDeleteTest, PhotoSlotDeleteWhoseStyleIsGoneEnds) {
  BuildStandard();
  service->SelectMainSubItem(2, 0);
  ASSERT_EQ(MainTrack()->DeleteAt(2), S_OK);
  EXPECT_EQ(service->DeleteSelectedItems(), -1);
  EXPECT_EQ(Count(MainTrack().Get()), 2);
  EXPECT_EQ(Photos(0) + Photos(1), 5);
}

TEST_F(TimelineServiceDeleteTest, IntroAndCreditTakeTheirTimeWithThem) {
  BuildStandard();
  TComPtr<ITimeline> show = Show();
  for (bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "intro");
    TComPtr<IIntroCredit> title;
    ASSERT_TRUE(CreateIntroCredit(title));
    title->SetTitleLength(3 * kSec);
    title->SetCaption(nullptr);
    const TMediaTime at = credit ? Stop(Element(MainTrack().Get(), 2).Get()) : 0;
    title.As<ITimelineObj>()->SetTimes(at, at + 3 * kSec);
    if (credit) {
      show->SetCredit(title.Get());
    } else {
      show->SetIntro(title.Get());
      show->InsertRange(0, 3 * kSec);
    }
    service->UpdateMainTrack(0);
    service->RebuildTimelineRows();
    service->MirrorIntroItem();
    service->MirrorCreditItem();
    ASSERT_TRUE(RowsMatchTracks());
    const TAnchors anchors = Anchor();

    TComPtr<INVControlItem> item;
    if (credit)
      Mgr()->Timeline()->GetCreditItem(item.Put());
    else
      Mgr()->Timeline()->GetIntroItem(item.Put());
    ASSERT_TRUE(item);
    Mgr()->SetFocusedItem(item.Get());
    service->DeleteSelectedItems();

    TComPtr<IIntroCredit> gone;
    if (credit)
      show->GetCredit(gone.Put());
    else
      show->GetIntro(gone.Put());
    EXPECT_FALSE(gone);
    EXPECT_EQ(Start(Element(MainTrack().Get(), 0).Get()), 0);
    EXPECT_TRUE(MovedWithMain(anchors));
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineServiceDeleteTest, ClearSlideshowKeepsTheMusic) {
  BuildAdvanced();
  const Integer show = doc->GetCurrentSlideshowIndex();
  EXPECT_TRUE(service->ClearSlideshow());
  EXPECT_EQ(Count(MainTrack().Get()), 0);
  EXPECT_EQ(Count(doc->GetAudioTrack(show, 0).Get()), 2);
  EXPECT_EQ(Count(doc->GetAudioTrack(show, 1).Get()), 1);  // reset, not emptied
  EXPECT_EQ(Count(doc->GetSubtitleTrack(show, 0).Get()), 0);
  EXPECT_EQ(Count(doc->GetEffectTrack(show).Get()), 0);
  EXPECT_EQ(Count(doc->GetClipArtTrack(show).Get()), 0);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, SeveralMusicClipsAtOnce) {
  BuildAdvanced();
  TComPtr<INVItemList> music = Mgr()->GetAudioRow(0);
  // Selected from the back: the indices are deleted from the highest down.
  Item(music.Get(), 1)->Select();
  Item(music.Get(), 0)->Select();
  Mgr()->SetFocusedItem(Item(music.Get(), 0).Get());
  EXPECT_EQ(service->DeleteSelectedItems(), 0);
  EXPECT_EQ(Count(doc->GetAudioTrack(doc->GetCurrentSlideshowIndex(), 0).Get()), 0);
  EXPECT_TRUE(RowsMatchTracks());
}

// One clip by kind: the element and its item go together; a missing one
// changes nothing.
TEST_F(TimelineServiceDeleteTest, DeleteItemByKind) {
  BuildAdvanced();
  const Integer show = doc->GetCurrentSlideshowIndex();
  struct TCase {
    TTimelineItemKind kind;
    Integer track;
    TComPtr<ITimelineTrack> (*of)(TNVProjDoc&, Integer);
  } cases[] = {
      {tikAudioClip, 1, [](TNVProjDoc& d, Integer s) { return d.GetAudioTrack(s, 1); }},
      {tikSubtitleClip, 0, [](TNVProjDoc& d, Integer s) { return d.GetSubtitleTrack(s, 0); }},
      {tikEffectClip, 0, [](TNVProjDoc& d, Integer s) { return d.GetEffectTrack(s); }},
      {tikClipArtClip, 0, [](TNVProjDoc& d, Integer s) { return d.GetClipArtTrack(s); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.kind);
    TComPtr<ITimelineTrack> track = c.of(*doc, show);
    EXPECT_FALSE(service->DeleteItem(c.kind, 5, c.track));
    EXPECT_EQ(Count(track.Get()), 1);
    EXPECT_TRUE(service->DeleteItem(c.kind, 0, c.track));
    EXPECT_EQ(Count(track.Get()), 0);
    EXPECT_TRUE(RowsMatchTracks());
  }
  EXPECT_FALSE(service->DeleteItem(tikCreditItem, 0, 0));
}

TEST_F(TimelineServiceDeleteTest, MotionIsSwitchedOff) {
  BuildAdvanced();
  TComPtr<IMotion> motion = Element(MainTrack().Get(), 1).As<IMotion>();
  ASSERT_TRUE(motion);
  motion->SetMotion(WordTrue);
  EXPECT_TRUE(service->DeleteItem(tikMotion, 1, 0));
  WordBool on = WordTrue;
  motion->HasMotion(&on);
  EXPECT_FALSE(on);
}

TEST_F(TimelineServiceDeleteTest, AllTransitions) {
  // An empty slideshow: only the main row is refreshed.
  StartProject(pmAdvanced);
  service->DeleteAllTransitions(0);
  EXPECT_EQ(Count(Mgr()->GetMainRow(0).Get()), 0);
  EXPECT_TRUE(RowsMatchTracks());

  BuildAdvanced();
  for (Integer i = 1; i < 3; ++i) {
    TComPtr<ITransition> transition = Element(MainTrack().Get(), i).As<ITransition>();
    transition->SetTransition(WordTrue);
    transition->SetLength(kSec);
  }
  service->UpdateMainTrack(0);
  service->DeleteAllTransitions(0);
  for (Integer i = 0; i < Count(MainTrack().Get()); ++i) {
    WordBool on = WordTrue;
    Element(MainTrack().Get(), i).As<ITransition>()->HasTransition(&on);
    EXPECT_FALSE(on) << i;
  }
  EXPECT_TRUE(RowsMatchTracks());
}

// Advanced: a media element goes with its time on every track.
TEST_F(TimelineServiceDeleteTest, MediaElementTakesItsTimeAlong) {
  BuildAdvanced();
  const TAnchors anchors = Anchor();
  TComPtr<ITimelineObj> gone = Element(MainTrack().Get(), 1);
  TComPtr<ITimelineObj> art = Element(doc->GetClipArtTrack(doc->GetCurrentSlideshowIndex()).Get(), 0);
  const TMediaTime artStart = Start(art.Get());
  service->SelectMainItem(1);
  EXPECT_EQ(service->DeleteSelectedItems(), 1);
  ASSERT_EQ(Count(MainTrack().Get()), 4);
  EXPECT_EQ(Start(art.Get()), artStart - 4 * kSec);
  EXPECT_TRUE(MovedWithMain(anchors));
  EXPECT_TRUE(RowsMatchTracks());
  // The focus is on the item that took its place, the play-head at the end
  // of the one before.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 1);
  EXPECT_EQ(Mgr()->GetCursorTime(), 4 * kSec);
}

// A transition whose trim flags made room for it gives that room back when
// it is removed.
TEST_F(TimelineServiceDeleteTest, RemovedTransitionGivesItsTimeBack) {
  BuildAdvanced();
  for (Integer i : {1, 2}) Element(MainTrack().Get(), i).As<ITransition>()->SetTrimFlag(WordTrue);
  TComPtr<ITimelineObj> element = Element(MainTrack().Get(), 1);
  TComPtr<ITimelineObj> art = Element(doc->GetClipArtTrack(doc->GetCurrentSlideshowIndex()).Get(), 0);
  const TMediaTime stop = Stop(element.Get());
  const TMediaTime artStart = Start(art.Get());
  service->ApplyTransition(1, u"Fade");
  service->UpdateMainTrack(1);
  ASSERT_EQ(Stop(element.Get()), stop + 2 * kSec);
  ASSERT_EQ(Start(art.Get()), artStart + 2 * kSec);

  EXPECT_TRUE(service->DeleteItem(tikTransition, 1, 0));
  service->UpdateMainTrack(1);
  WordBool on = WordTrue;
  element.As<ITransition>()->HasTransition(&on);
  EXPECT_FALSE(on);
  EXPECT_EQ(Stop(element.Get()), stop);
  EXPECT_EQ(Start(art.Get()), artStart);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineServiceDeleteTest, WholeTracks) {
  BuildAdvanced();
  const Integer show = doc->GetCurrentSlideshowIndex();
  EXPECT_TRUE(service->DeleteAllAudio(0));
  EXPECT_TRUE(service->DeleteAllSubtitles(0));
  EXPECT_TRUE(service->DeleteAllEffects());
  EXPECT_TRUE(service->DeleteAllClipArts());
  EXPECT_TRUE(service->DeleteAllPresetAudio());
  EXPECT_EQ(Count(doc->GetAudioTrack(show, 0).Get()), 0);
  EXPECT_EQ(Count(doc->GetSubtitleTrack(show, 0).Get()), 0);
  EXPECT_EQ(Count(doc->GetEffectTrack(show).Get()), 0);
  EXPECT_EQ(Count(doc->GetClipArtTrack(show).Get()), 0);
  EXPECT_EQ(Count(doc->GetAudioTrack(show, 1).Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());
  EXPECT_FALSE(service->DeleteAllSubtitles(7));
}

TEST_F(TimelineServiceDeleteTest, RemoveAllStylesKeepsEveryPhotoInOrder) {
  BuildStandard();
  const std::vector<ITimelineObj*> before = PlayOrder();
  EXPECT_TRUE(service->RemoveAllStyles());
  ASSERT_EQ(Count(MainTrack().Get()), 6);
  for (Integer i = 0; i < 6; ++i) EXPECT_TRUE(IsEmptyStyle(i)) << i;
  EXPECT_EQ(PlayOrder(), before);
  EXPECT_TRUE(RowsMatchTracks());
}

}  // namespace
}  // namespace tlstest
