// The timeline service applying the view's gestures: the clamps, main item
// lengths and overlaps, trims and moves of clips. Gestures are handed to
// the service as the view reports them (change, position before it).
#include "core/StartupPaths.h"
#include "model/TimelineServiceTestSupport.h"

namespace tlstest {
namespace {

// ---- Clamps ---------------------------------------------------------------------------------------

struct TClampCase {
  const char* name;
  TMediaTime change, low, high, before, value;
  TMediaTime moved, lower, upper;  // ClampMove, ClampMoveLower, ClampMoveUpper
};

TEST(TimelineServiceClamp, Table) {
  const TClampCase cases[] = {
      // Inside the range: the value moves by the change, up to the bound.
      {"inside", 3, 0, 100, 50, 50, 53, 53, 53},
      {"stops at high", 30, 0, 60, 50, 50, 60, 80, 60},
      {"stops at low", -70, 0, 100, 50, 50, 0, 0, -20},
      // The mouse was below L: the way back up to L does not move the value.
      {"B below L", 15, 40, 100, 30, 40, 45, 45, 55},
      // The mouse was above H: the way back down to H does not move it.
      {"B above H", -15, 0, 60, 70, 60, 55, 45, 55},
      // Both (L above H): the upper correction wins, then H caps.
      {"both", -5, 80, 60, 70, 60, 60, 80, 60},
      // 64-bit values.
      {"wide", 1, 0, 1'000'000'000'000, 500'000'000'000, 500'000'000'000, 500'000'000'001, 500'000'000'001,
       500'000'000'001},
  };
  for (const TClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TNVTimelineService::ClampMove(c.change, c.low, c.high, c.before, c.value), c.moved);
    EXPECT_EQ(TNVTimelineService::ClampMoveLower(c.change, c.low, c.before, c.value), c.lower);
    EXPECT_EQ(TNVTimelineService::ClampMoveUpper(c.change, c.high, c.before, c.value), c.upper);
  }
}

class TimelineServiceEditTest : public TimelineServiceTest {
protected:
  TComPtr<INVItemList> MainRow() { return Mgr()->GetMainRow(0); }
  TComPtr<ITimelineTrack> Music() { return doc->GetAudioTrack(doc->GetCurrentSlideshowIndex(), 0); }
  TComPtr<ITimelineTrack> ClipArt() { return doc->GetClipArtTrack(doc->GetCurrentSlideshowIndex()); }
  static TMediaTime End(INVControlItem* item) {
    return TNVTimeLineMgr::GetItemStart(item) + TNVTimeLineMgr::GetItemLength(item);
  }
  // The element's transition switched on with the length (and trim flag).
  void GiveTransition(Integer index, TMediaTime length) {
    TComPtr<ITransition> transition = Element(MainTrack().Get(), index).As<ITransition>();
    ASSERT_TRUE(transition);
    transition->SetTransition(WordTrue);
    transition->SetLength(length);
  }
};

// ---- Main items -------------------------------------------------------------------------------------

// Shortening a main item in advanced mode stops at the previous item's end
// plus its transition plus 0.2 s; the later items follow the shift.
TEST_F(TimelineServiceEditTest, AdvancedLowerBound) {
  BuildAdvanced();
  GiveTransition(1, kSec);
  TComPtr<INVControlItem> item = Item(MainRow().Get(), 1);
  TComPtr<INVControlItem> next = Item(MainRow().Get(), 2);
  const TMediaTime nextStart = TNVTimeLineMgr::GetItemStart(next.Get());
  const TMediaTime end = End(item.Get());
  service->MainItemChanging(item.Get(), tctLength, -10 * kSec, end);
  const TMediaTime lower = End(Item(MainRow().Get(), 0).Get()) + kSec + TimelineMainGap;
  EXPECT_EQ(End(item.Get()), lower);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(next.Get()), nextStart + lower - end);
}

// Dragging the boundary of two items: the next item's start stays between
// 0.2 s after the previous item and the current item's end, and leaves room
// for the default transition before the item after it.
TEST_F(TimelineServiceEditTest, OverlapDragIsClamped) {
  BuildAdvanced();
  TComPtr<INVControlItem> item = Item(MainRow().Get(), 1);   // 4 s to 8 s
  TComPtr<INVControlItem> next = Item(MainRow().Get(), 2);   // 8 s to 11 s, then 11 s
  TComPtr<INVControlItem> last = Item(MainRow().Get(), 4);
  const TMediaTime lastStart = TNVTimeLineMgr::GetItemStart(last.Get());
  service->MainItemChanging(item.Get(), tctOverlap, kSec, 8 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(next.Get()), 8 * kSec);
  service->MainItemChanging(item.Get(), tctOverlap, -5 * kSec, 8 * kSec);
  const TMediaTime lower = 8 * kSec + 8 * kSec - 11 * kSec + TimelineMainGap;
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(next.Get()), lower);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(last.Get()), lastStart + lower - 8 * kSec);
}

// The intro's length changes live; everything after it moves along.
TEST_F(TimelineServiceEditTest, IntroLengthMovesTheMainRow) {
  BuildAdvanced();
  TComPtr<IIntroCredit> intro, credit;
  ASSERT_TRUE(CreateIntroCredit(intro));
  ASSERT_TRUE(CreateIntroCredit(credit));
  for (IIntroCredit* title : {intro.Get(), credit.Get()}) {
    title->SetCaption(nullptr);
    title->SetTitleLength(3 * kSec);
  }
  Show()->SetIntro(intro.Get());
  Show()->SetCredit(credit.Get());
  service->UpdateMainTrack(0);
  TComPtr<INVControlItem> introItem, creditItem;
  Mgr()->Timeline()->GetIntroItem(introItem.Put());
  Mgr()->Timeline()->GetCreditItem(creditItem.Put());
  ASSERT_TRUE(introItem && creditItem);
  const TMediaTime first = TNVTimeLineMgr::GetItemStart(Item(MainRow().Get(), 0).Get());
  const TMediaTime creditStart = TNVTimeLineMgr::GetItemStart(creditItem.Get());
  service->IntroCreditItemChanging(introItem.Get(), tctLength, 2 * kSec, 3 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemLength(introItem.Get()), 5 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(Item(MainRow().Get(), 0).Get()), first + 2 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(creditItem.Get()), creditStart + 2 * kSec);
  // Not shorter than its minimum.
  service->IntroCreditItemChanging(introItem.Get(), tctLength, -20 * kSec, 5 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemLength(introItem.Get()), TimelineMinClipLength);
  // At the end the document takes the length.
  service->MainItemChanged(introItem.Get(), tctLength);
  TComPtr<ITimelineObj> title = intro.As<ITimelineObj>();
  EXPECT_EQ(Stop(title.Get()) - Start(title.Get()), TimelineMinClipLength);
  EXPECT_TRUE(RowsMatchTracks());
}

// The maximum length 2,147,483,647 means no upper bound; any other caps.
TEST_F(TimelineServiceEditTest, MaximumLengthSentinel) {
  BuildAdvanced();
  struct {
    TMediaTime maxLength, expectedGrowth;
  } cases[] = {{TimelineNoMaxLength, 100 * kSec}, {6 * kSec, 2 * kSec}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxLength);
    service->ReloadMainRow();
    TComPtr<INVControlItem> item = Item(MainRow().Get(), 1);
    TNVTimeLineMgr::GetVideoItemInfo(item.Get())->SetMaxLength(c.maxLength);
    const TMediaTime end = End(item.Get());
    service->MainItemChanging(item.Get(), tctLength, 100 * kSec, end);
    EXPECT_EQ(End(item.Get()), end + c.expectedGrowth);
  }
}

// The document takes the view's length at the end of the gesture; a length
// the element already has changes nothing and rebuilds no row.
TEST_F(TimelineServiceEditTest, LengthChangedAtTheEnd) {
  BuildAdvanced();
  // The effect row out of step with its track: a rebuild would mend it.
  TComPtr<INVItemList> effects = Mgr()->GetEffectRow(0);
  ASSERT_EQ(effects->Delete(0), S_OK);
  TComPtr<INVControlItem> item = Item(MainRow().Get(), 3);
  service->MainItemChanged(item.Get(), tctLength);
  EXPECT_EQ(Count(effects.Get()), 0);

  // One second more for element 1 (4 s to 8 s): what lies after it on the
  // other tracks moves by that second.
  item = Item(MainRow().Get(), 1);
  TComPtr<ITimelineObj> element = Element(MainTrack().Get(), 1);
  TComPtr<ITimelineObj> art = Element(ClipArt().Get(), 0);
  const TMediaTime artStart = Start(art.Get());
  service->MainItemChanging(item.Get(), tctLength, kSec, End(item.Get()));
  service->MainItemChanged(item.Get(), tctLength);
  EXPECT_EQ(Stop(element.Get()) - Start(element.Get()), 5 * kSec);
  EXPECT_EQ(Start(art.Get()), artStart + kSec);
  EXPECT_EQ(Count(effects.Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());
}

// Lengthening the overlap of two items by 1 s takes 1 s out of the other
// tracks at the element's end; shortening it puts the second back.
TEST_F(TimelineServiceEditTest, OverlapChangeMovesEveryTrack) {
  BuildAdvanced();
  GiveTransition(1, kSec);
  TComPtr<ITransition> second = Element(MainTrack().Get(), 2).As<ITransition>();
  second->SetTransition(WordTrue);
  second->SetLeadIn(kSec);
  service->UpdateMainTrack(0);
  ASSERT_TRUE(RowsMatchTracks());
  TComPtr<ITimelineObj> art = Element(ClipArt().Get(), 0);
  const TMediaTime artStart = Start(art.Get());

  for (TMediaTime step : {kSec, -kSec}) {
    SCOPED_TRACE(step);
    const TAnchors anchors = Anchor();
    TComPtr<INVControlItem> item = Item(MainRow().Get(), 1);
    TComPtr<INVControlItem> next = Item(MainRow().Get(), 2);
    // The view moved the next item's start (the overlap's edge).
    TNVTimeLineMgr::SetItemStart(next.Get(), TNVTimeLineMgr::GetItemStart(next.Get()) - step);
    service->MainItemChanged(item.Get(), tctOverlap);
    TMediaTime length = 0;
    Element(MainTrack().Get(), 1).As<ITransition>()->GetLength(&length);
    EXPECT_EQ(length, kSec + (step > 0 ? step : 0));
    EXPECT_EQ(Start(art.Get()), artStart - (step > 0 ? step : 0));
    EXPECT_TRUE(MovedWithMain(anchors));
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineServiceEditTest, StandardResizeScalesTheSlots) {
  BuildStandard();
  TComPtr<INVControlItem> item = Item(MainRow().Get(), 1);  // 8 s, four slots of 2 s
  service->ResizeMainItemTo(item.Get(), 12 * kSec);
  TComPtr<INVItemList> slots = Slots(item.Get());
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_EQ(TNVTimeLineMgr::GetItemStart(Item(slots.Get(), i).Get()), i * 3 * kSec) << i;
    EXPECT_EQ(TNVTimeLineMgr::GetItemLength(Item(slots.Get(), i).Get()), 3 * kSec) << i;
  }
}

// ---- Clips ------------------------------------------------------------------------------------------

// The left edge of a music clip with trim-in 1 s dragged 3 s earlier stops
// 1 s earlier: its source begins there.
TEST_F(TimelineServiceEditTest, MusicLeftEdgeStopsAtTheSourceStart) {
  BuildAdvanced();
  TComPtr<ITimelineObj> tune = Element(Music().Get(), 1);  // 10 s to 16 s
  ASSERT_EQ(tune->SetClipTimes(kSec, 6 * kSec), S_OK);
  ASSERT_EQ(tune->SetTimes(11 * kSec, 16 * kSec), S_OK);
  service->RebuildTimelineRows();
  ASSERT_TRUE(RowsMatchTracks());
  TComPtr<INVControlItem> item = Item(Mgr()->GetAudioRow(0).Get(), 1);
  service->AudioItemChanging(item.Get(), tctLeftEdge, -3 * kSec, 11 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(item.Get()), 10 * kSec);
  EXPECT_EQ(Start(tune.Get()), 10 * kSec);
  TMediaTime trimIn = -1;
  tune.As<IAVMedia>()->GetTrimIn(&trimIn);
  EXPECT_EQ(trimIn, 0);
  EXPECT_TRUE(RowsMatchTracks());
}

// A clip moved right until it meets the next one stops there; at the end of
// the gesture, blocked by its neighbour, the two change places.
TEST_F(TimelineServiceEditTest, ClipMoveStopsAtTheNextClipThenSwaps) {
  BuildAdvanced();
  TComPtr<INVItemList> row = Mgr()->GetAudioRow(0);
  TComPtr<INVControlItem> song = Item(row.Get(), 0);  // 0 s to 8 s, next at 10 s
  TComPtr<INVControlItem> tune = Item(row.Get(), 1);
  TComPtr<ITimelineObj> songElement = Element(Music().Get(), 0);
  service->AudioItemChanging(song.Get(), tctMove, 5 * kSec, 4 * kSec);
  EXPECT_EQ(End(song.Get()), TNVTimeLineMgr::GetItemStart(tune.Get()));
  EXPECT_EQ(Start(songElement.Get()), 2 * kSec);
  EXPECT_TRUE(RowsMatchTracks());

  EXPECT_FALSE(service->RowItemMoved(song.Get(), nullptr, tctMove, 5 * kSec, 4 * kSec));
  EXPECT_TRUE(service->RowItemMoved(song.Get(), tune.Get(), tctMove, 5 * kSec, 4 * kSec));
  EXPECT_EQ(Element(Music().Get(), 1).Get(), songElement.Get());
  EXPECT_EQ(Start(Element(Music().Get(), 0).Get()), 2 * kSec);
  EXPECT_EQ(Start(songElement.Get()), 8 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
}

// Overlay clips: trims and moves write the element's range; the row stays
// without overlaps.
TEST_F(TimelineServiceEditTest, OverlayTrimsAndMoves) {
  BuildAdvanced();
  TComPtr<ITimelineObj> effect = Element(doc->GetEffectTrack(doc->GetCurrentSlideshowIndex()).Get(), 0);  // 6-10 s
  TComPtr<INVControlItem> item = Item(Mgr()->GetEffectRow(0).Get(), 0);
  struct {
    TEnHandlerType type;
    TMediaTime change, before;
    TMediaTime start, stop;
  } steps[] = {
      {tctLeftEdge, -2 * kSec, 6 * kSec, 4 * kSec, 10 * kSec},
      {tctRightEdge, kSec, 10 * kSec, 4 * kSec, 11 * kSec},
      {tctLeftEdge, -9 * kSec, 4 * kSec, 0, 11 * kSec},  // not before 0
      {tctRightEdge, -20 * kSec, 11 * kSec, 0, TimelineMinClipLength},
      {tctMove, 3 * kSec, kSec, 3 * kSec, 3 * kSec + TimelineMinClipLength},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.type);
    service->OverlayItemChanging(item.Get(), s.type, s.change, s.before);
    EXPECT_EQ(Start(effect.Get()), s.start);
    EXPECT_EQ(Stop(effect.Get()), s.stop);
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineServiceEditTest, MusicGapsCloseOnlyWithMoveLater) {
  BuildAdvanced();
  TComPtr<INVControlItem> tune = Item(Mgr()->GetAudioRow(0).Get(), 1);
  MoveLaterMusic = false;
  service->CloseMusicGaps(tune.Get(), tctMove);
  EXPECT_EQ(Start(Element(Music().Get(), 1).Get()), 10 * kSec);
  MoveLaterMusic = true;
  service->CloseMusicGaps(tune.Get(), tctMove);
  EXPECT_EQ(Start(Element(Music().Get(), 1).Get()), 8 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
}

}  // namespace
}  // namespace tlstest
