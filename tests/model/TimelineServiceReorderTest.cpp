// Reordering the main row through the timeline service: media and styles
// dragged to new places, photos dragged between styles, a selection of
// photos dropped on a slot (checked as a property over random fixtures).
#include <algorithm>
#include <random>
#include <vector>

#include "model/TimelineServiceTestSupport.h"

namespace tlstest {
namespace {

// Builds a main track, drives one reordering call on the service and compares the resulting play
// order with an order worked out from a snapshot taken before it. Elements and PlayOrder supply
// those snapshots as object addresses; the random test compares caption texts instead. Items to
// drag are looked up in the view's rows, while results are read from the document's tracks, so
// RowsMatchTracks closes the tests by checking that both still agree. Dragged and destination
// items are handed over by reference, and the service is expected to leave those pointers null.
class TimelineServiceReorderTest : public TimelineServiceTest {
protected:
  TComPtr<INVItemList> MainRow() { return Mgr()->GetMainRow(0); }
  TComPtr<IFlashSprite> StyleAt(Integer index) { return Element(MainTrack().Get(), index).As<IFlashSprite>(); }
  // An element that is not an IFlashSprite counts as 0 photos, so PlayOrder passes over it.
  Integer Photos(Integer style) {
    Integer n = 0;
    if (TComPtr<IFlashSprite> s = StyleAt(style)) s->GetPhotoCount(&n);
    return n;
  }
  TComPtr<ITimelineObj> PhotoOf(Integer style, Integer slot) {
    TComPtr<ITimelineObj> photo;
    if (TComPtr<IFlashSprite> s = StyleAt(style)) s->GetPhoto(slot, photo.Put());
    return photo;
  }
  // Goes through the view: the style's item in the main row, then its slot row. The slot may lie
  // beyond the style's photos, which the random test uses to drop on unfilled slots.
  TComPtr<INVControlItem> SlotItem(Integer style, Integer slot) {
    return Item(Slots(Item(MainRow().Get(), style).Get()).Get(), slot);
  }
  // The elements of the main track, or the photos of the styles, in play order.
  std::vector<ITimelineObj*> Elements() {
    // The pointers are borrowed: each TComPtr is gone after its statement. They serve to compare
    // identity and rely on the track keeping its elements.
    std::vector<ITimelineObj*> order;
    for (Integer i = 0; i < Count(MainTrack().Get()); ++i) order.push_back(Element(MainTrack().Get(), i).Get());
    return order;
  }
  std::vector<ITimelineObj*> PlayOrder() {
    std::vector<ITimelineObj*> order;
    for (Integer i = 0; i < Count(MainTrack().Get()); ++i)
      for (Integer slot = 0; slot < Photos(i); ++slot) order.push_back(PhotoOf(i, slot).Get());
    return order;
  }
  bool Reorder(INVControlItem* dragged, INVControlItem* onto) {
    // Local copies, because the service clears the pointers it is given, whether or not anything
    // moved. The caller's own pointers stay as they were.
    TComPtr<INVControlItem> a(dragged), b(onto);
    const bool moved = service->ReorderMainItems(a, b, tctReorder, 0, 0);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    return moved;
  }
};

// Advanced media dragged onto another item (or the row: the end).
TEST_F(TimelineServiceReorderTest, MediaChangePlaces) {
  // A drop puts the element before its target: 3 onto 0 gives 3 0 1 2 4, and 1 onto 2 changes
  // nothing since 1 already stands there. The last item differs: 3 onto 4 lands behind it, giving
  // 0 1 2 4 3.
  struct TCase {
    const char* name;
    Integer from, onto;  // onto -1: the main row itself
    bool moves;
    std::vector<int> order;
    bool contentFollows;  // no clip straddles the moved element
  } cases[] = {
      {"second-to-last onto the last", 3, 4, true, {0, 1, 2, 4, 3}, true},
      {"onto the next item", 1, 2, false, {0, 1, 2, 3, 4}, true},
      {"onto itself", 1, 1, false, {0, 1, 2, 3, 4}, true},
      {"to the front", 3, 0, true, {3, 0, 1, 2, 4}, true},
      {"to the end", 0, -1, true, {1, 2, 3, 4, 0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project for each case, so that the indices in the table do not depend on the previous
    // case's drop.
    StartProject(pmStandard);
    BuildAdvanced();
    const std::vector<ITimelineObj*> before = Elements();
    const TAnchors anchors = Anchor();
    TComPtr<INVControlItem> onto = c.onto < 0 ? TComPtr<INVControlItem>(MainRow().As<INVControlItem>())
                                              : Item(MainRow().Get(), c.onto);
    EXPECT_EQ(Reorder(Item(MainRow().Get(), c.from).Get(), onto.Get()), c.moves);
    std::vector<ITimelineObj*> want;
    for (int i : c.order) want.push_back(before[static_cast<size_t>(i)]);
    EXPECT_EQ(Elements(), want);
    if (c.contentFollows) {
      EXPECT_TRUE(MovedWithMain(anchors));
    }
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// Style 1 has four slots and two photos, so it takes the third photo without pushing any out.
TEST_F(TimelineServiceReorderTest, OnlyPhotoOfAStyleIntoAnotherStyle) {
  BuildStandard();
  TComPtr<ITimelineObj> moved = PhotoOf(2, 0);
  EXPECT_TRUE(Reorder(SlotItem(2, 0).Get(), SlotItem(1, 0).Get()));
  // The emptied style went with its time.
  ASSERT_EQ(Count(MainTrack().Get()), 2);
  EXPECT_EQ(PhotoOf(1, 0).Get(), moved.Get());
  EXPECT_EQ(Photos(1), 3);
  // Style 1 keeps its 8 s and now ends the track at 14 s; the incoming photo fills a free slot and
  // adds no time.
  EXPECT_EQ(Stop(Element(MainTrack().Get(), 1).Get()), 14 * kSec);
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 0);
  EXPECT_TRUE(RowsMatchTracks());
}

// Style 0 has no free slot, so p3 dropped on its slot 1 leaves p0 p3 p1 there and p2 comes out
// behind it. The track grows from three styles to four; p4 keeps its old style alive.
TEST_F(TimelineServiceReorderTest, PhotoIntoAFullStylePushesItsLastPhotoOn) {
  BuildStandard();
  std::vector<ITimelineObj*> order = PlayOrder();  // p0 p1 p2 | p3 p4 | p5
  EXPECT_TRUE(Reorder(SlotItem(1, 0).Get(), SlotItem(0, 1).Get()));
  ASSERT_EQ(Count(MainTrack().Get()), 4);
  // Starts false, so a call that fails to write the flag also fails the test.
  WordBool empty = WordFalse;
  StyleAt(1)->IsEmptyStyle(&empty);
  EXPECT_TRUE(empty);
  std::vector<ITimelineObj*> want = {order[0], order[3], order[1], order[2], order[4], order[5]};
  EXPECT_EQ(PlayOrder(), want);
  EXPECT_TRUE(RowsMatchTracks());
}

// Within one style the photo ends up at the target's slot: with p0 taken out, p1 and p2 move down
// and p0 follows them at slot 2.
TEST_F(TimelineServiceReorderTest, PhotoWithinItsStyle) {
  BuildStandard();
  std::vector<ITimelineObj*> order = PlayOrder();
  EXPECT_TRUE(Reorder(SlotItem(0, 0).Get(), SlotItem(0, 2).Get()));
  std::vector<ITimelineObj*> want = {order[1], order[2], order[0], order[3], order[4], order[5]};
  EXPECT_EQ(PlayOrder(), want);
  EXPECT_TRUE(RowsMatchTracks());
}

// Item 2 is selected before item 0, so they arrive before item 4 as 2, 0 and not in track order.
TEST_F(TimelineServiceReorderTest, SelectedMediaKeepTheirSelectionOrder) {
  BuildAdvanced();
  const std::vector<ITimelineObj*> before = Elements();
  Item(MainRow().Get(), 2)->Select();
  Item(MainRow().Get(), 0)->Select();
  TComPtr<INVControlItem> destination = Item(MainRow().Get(), 4);
  // The result is false here although the elements do move; the order below is what shows the
  // move.
  EXPECT_FALSE(service->MoveSelectedMainItems(destination));
  EXPECT_FALSE(destination);
  std::vector<ITimelineObj*> want = {before[1], before[3], before[2], before[0], before[4]};
  EXPECT_EQ(Elements(), want);
  EXPECT_TRUE(RowsMatchTracks());
}

// Whole styles move the same way, their photos with them.
TEST_F(TimelineServiceReorderTest, SelectedStylesKeepTheirSelectionOrder) {
  BuildStandard();
  const std::vector<ITimelineObj*> styles = Elements();
  const std::vector<ITimelineObj*> photos = PlayOrder();  // p0 p1 p2 | p3 p4 | p5
  Item(MainRow().Get(), 2)->Select();
  Item(MainRow().Get(), 0)->Select();
  TComPtr<INVControlItem> destination = Item(MainRow().Get(), 1);
  service->MoveSelectedMainItems(destination);
  EXPECT_EQ(Elements(), (std::vector<ITimelineObj*>{styles[2], styles[0], styles[1]}));
  EXPECT_EQ(PlayOrder(), (std::vector<ITimelineObj*>{photos[5], photos[0], photos[1], photos[2], photos[3], photos[4]}));
  EXPECT_TRUE(RowsMatchTracks());
}

// ---- MoveSelectedPhotos over random fixtures ------------------------------------------------------

class TimelineServiceMovePhotosTest : public TimelineServiceReorderTest {
protected:
  // Styles of the given slot and photo counts; every photo carries a
  // caption naming it.
  void BuildStyles(const std::vector<std::pair<Integer, Integer>>& styles) {
    TComPtr<ITimelineTrack> main = MainTrack();
    TMediaTime at = 0;
    int n = 0;
    for (const auto& [slots, photos] : styles) {
      TComPtr<IFlashSprite> style = NewStyle(slots);
      ASSERT_TRUE(style);
      for (Integer p = 0; p < photos; ++p) {
        TComPtr<ITimelineObj> photo = NewPhoto();
        TComPtr<ISubtitle> caption;
        ASSERT_TRUE(CreateSubtitle(caption, false));
        // The counter runs on across styles, so the captions read P0, P1, P2 in the original play
        // order.
        caption->SetText(u"P" + UTF8ToString(std::to_string(n++)));
        photo.As<IPhoto>()->SetCaption(caption.Get());
        ASSERT_EQ(style->AddPhoto(photo.Get()), S_OK);
      }
      TComPtr<ITimelineObj> element = style.As<ITimelineObj>();
      // Time follows the slots, not the photos: four slots holding one photo still take 8 s.
      // Styles lie end to end from 0.
      element->SetTimes(at, at + slots * 2 * kSec);
      ASSERT_EQ(main->Add(element.Get()), S_OK);
      at += slots * 2 * kSec;
    }
    // The track is updated first, because the rows are then built from it.
    main->Update();
    service->ReloadMainRow();
    service->RebuildTimelineRows();
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> names;
    for (ITimelineObj* photo : PlayOrder()) {
      TComPtr<ISubtitle> caption;
      WideString text;
      if (TComPtr<IPhoto> p = TComPtr<ITimelineObj>(photo).As<IPhoto>(); p && SUCCEEDED(p->GetCaption(caption.Put())) && caption)
        caption->GetText(&text);
      // A photo without a caption still adds an entry, so positions in the list stay those of
      // PlayOrder.
      names.push_back(N(text));
    }
    return names;
  }
};

TEST_F(TimelineServiceMovePhotosTest, SelectedPhotosStandTogetherFromTheDestination) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seed fixes the whole fixture, so a failing seed can be run again, though the standard
    // distributions and shuffle may draw differently under another library.
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    StartProject(pmStandard);
    std::vector<std::pair<Integer, Integer>> shape;
    for (int s = pick(1, 4); s > 0; --s) {
      const int slots = pick(1, 4);
      // Between one photo and a full style, so no style starts out empty or overfilled.
      shape.emplace_back(slots, pick(1, slots));
    }
    BuildStyles(shape);
    ASSERT_TRUE(RowsMatchTracks());
    const std::vector<std::string> before = Captions();

    // Photos selected in a random order; styles enumerate in the order
    // they were first selected, each style's slots in theirs.
    struct TPick {
      Integer Style, Slot;
    };
    std::vector<TPick> all;
    for (Integer s = 0; s < static_cast<Integer>(shape.size()); ++s)
      for (Integer p = 0; p < shape[static_cast<size_t>(s)].second; ++p) all.push_back({s, p});
    std::shuffle(all.begin(), all.end(), random);
    all.resize(static_cast<size_t>(pick(1, static_cast<int>(all.size()))));
    std::vector<Integer> styleOrder;
    for (const TPick& p : all) {
      // The style's own item is selected just before the first of its slots, which sets its place
      // in styleOrder.
      if (std::find(styleOrder.begin(), styleOrder.end(), p.Style) == styleOrder.end()) {
        styleOrder.push_back(p.Style);
        Item(MainRow().Get(), p.Style)->Select();
      }
      SlotItem(p.Style, p.Slot)->Select();
    }
    std::vector<std::string> moved;
    std::vector<Integer> globalIndex;
    // Turns style and slot into a position in the original play order: with 3 photos in style 0,
    // style 1 slot 1 is 3 + 1 = 4.
    auto global = [&](Integer style, Integer slot) {
      Integer g = slot;
      for (Integer s = 0; s < style; ++s) g += shape[static_cast<size_t>(s)].second;
      return g;
    };
    // Regroups the picks by style. Picks 1/0, 0/2, 1/1 give styles 1, 0 and therefore the order
    // 1/0, 1/1, 0/2.
    for (Integer style : styleOrder)
      for (const TPick& p : all)
        if (p.Style == style) {
          moved.push_back(before[static_cast<size_t>(global(p.Style, p.Slot))]);
          globalIndex.push_back(global(p.Style, p.Slot));
        }
    const Integer destinationStyle = pick(0, static_cast<int>(shape.size()) - 1);
    const Integer destinationSlot = pick(0, shape[static_cast<size_t>(destinationStyle)].first - 1);

    // What the drop is to give: the selection taken out and put, in
    // selection order, where the destination slot stood.
    const Integer at = global(destinationStyle, std::min(destinationSlot, shape[static_cast<size_t>(destinationStyle)].second));
    std::vector<std::string> want;
    for (Integer g = 0; g < static_cast<Integer>(before.size()); ++g)
      if (std::find(globalIndex.begin(), globalIndex.end(), g) == globalIndex.end()) want.push_back(before[static_cast<size_t>(g)]);
    // Selected photos ahead of the destination are already gone from want, so the insertion point
    // moves back by their number. With P0 to P4, P1 and P4 selected and at = 3, it is 3 - 1 = 2,
    // giving P0 P2 P1 P4 P3.
    const auto selectedBefore = std::count_if(globalIndex.begin(), globalIndex.end(), [&](Integer g) { return g < at; });
    want.insert(want.begin() + (at - selectedBefore), moved.begin(), moved.end());

    TComPtr<INVControlItem> destination = SlotItem(destinationStyle, destinationSlot);
    // True is expected for every seed, even where the selection lands where it already stood.
    EXPECT_TRUE(service->MoveSelectedPhotos(destination));
    EXPECT_FALSE(destination);
    EXPECT_EQ(Captions(), want) << ::testing::PrintToString(shape) << " dest " << destinationStyle << "/"
                                << destinationSlot << " moved " << ::testing::PrintToString(moved);
    // Styles emptied by the move must be gone, and any style added for overflow must hold a photo.
    for (Integer s = 0; s < Count(MainTrack().Get()); ++s) EXPECT_GT(Photos(s), 0) << "style " << s;
    EXPECT_TRUE(RowsMatchTracks());
  }
}

}  // namespace
}  // namespace tlstest
