// The style view on a fake page host over the real project model and
// timeline view: Random to All (sizes, order, discarded sprites, the
// favourites' fallback, the error box), the enabling of the popup and the
// buttons, previews from the samples and from the project, category
// changes, drags and favourites.
#include "resources/StyleResView.h"

#include <filesystem>
#include <map>

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceList.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

#include "FakeResourcePageHost.h"
#include "ResViewTestSupport.h"

namespace {

using projecttest::N;

// The page, whose photos of the selection come from a track: every photo of
// its styles in order, again from the first when more are asked for.
class TPhotoSourceHost : public TFakeResourcePageHost {
public:
  // While this is null the selection yields no photos from here.
  TComPtr<ITimelineTrack> PhotoSource;

  // Offers copies of the track's photos, wrapping round when count exceeds them: with six photos,
  // a count of 8 gives photos 0 to 5 and then 0 and 1 again. The base is called first and gets the
  // same count and list.
  void CollectPhotosFromSelection(Integer count, TStringList& list) override {
    TFakeResourcePageHost::CollectPhotosFromSelection(count, list);
    std::vector<TComPtr<ITimelineObj>> photos;
    Integer segments = 0;
    if (PhotoSource) PhotoSource->GetCount(&segments);
    for (Integer s = 0; s < segments; ++s) {
      TComPtr<ITimelineObj> element;
      PhotoSource->GetItem(s, element.Put());
      // An element that is not a sprite gives a null style; n then stays 0 and the element adds no
      // photos.
      const TComPtr<IFlashSprite> style = element ? element.As<IFlashSprite>() : nullptr;
      Integer n = 0;
      if (style) style->GetPhotoCount(&n);
      for (Integer p = 0; p < n; ++p) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(p, photo.Put());
        photos.push_back(photo);
      }
    }
    // The test for an empty vector also keeps the modulus below from dividing by zero.
    for (Integer k = 0; k < count && !photos.empty(); ++k) {
      TComPtr<ITimelineObj> copy;
      // Clones are handed out so that the photos in the track's own styles are not put into a
      // second style.
      photos[k % photos.size()]->Clone(copy.Put());
      list.AddObject(IntToStr(k), new TStyleObjectInfo(k, copy.Get()));
    }
  }
};

// One ask of the random-style source.
struct TStyleAsk {
  // Photos is the size that was asked for, which can differ from the slot count of the sprite
  // handed back.
  Integer Category, Photos;
};

// Puts the style view in a real form over the test project, with two sources replaced: usage
// reports go to `usage`, and requests for random styles go to a lambda that logs them in `asks`
// and builds a sprite with the slot count `slotsFor` chooses. Tests steer failures through
// `slotsFor` and read the outcome from the track, `host` and `boxes`.
class StyleResViewTest : public tlstest::TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
    // The random styles: as many slots as asked unless a test says otherwise.
    SetCreateRandomStyleProc([this](Integer category, Integer photos, TComPtr<IFlashSprite>& style) {
      // Logged before the outcome is known, so refused and wrongly sized requests count as well.
      asks.push_back({category, photos});
      Integer slots = photos;
      if (slotsFor) slots = slotsFor(photos);
      // A negative slot count stands for a source that has no style to give; `style` is left as it
      // came.
      if (slots < 0) return false;
      style = NewStyle(slots);
      return static_cast<bool>(style);
    });
    viewForm = MakeForm(0, 320, 640, 480);
    view = CreateStyleResViewFrame(viewForm, &host, service.get(), nullptr);
    viewForm->Show();
    Pump();
  }
  void TearDown() override {
    // The view goes before the project it previews from.
    delete viewForm;
    // Takes the pointer of the form just deleted out of the inherited list, so that nothing there
    // refers to it any more. Only the pointer's value is compared.
    made.erase(std::remove(made.begin(), made.end(), viewForm), made.end());
    // The installed lambda captures this fixture and must not outlive it.
    SetReportUsageProc(nullptr);
    TimelineServiceTest::TearDown();
  }

  // A list item of a style of `slots` slots (its picture beside its file).
  void AddStyleItem(Integer slots) { resviewtest::AddStyleItem(view->List(), slots, StyleFile(slots)); }
  // Replaces the whole selection and focuses the first index given. An empty list only clears the
  // selection and leaves the item focus where it was.
  void Select(std::initializer_list<int> indexes) {
    TKXPhotoList* items = view->pvStyle->Items();
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
    for (int i : indexes) items->GetItem(i)->SetSelected(true);
    if (indexes.size() > 0) view->pvStyle->SetItemFocused(items->GetItem(*indexes.begin()));
  }
  // An index of -1, or a missing main row, leaves `item` null, which takes the focus away.
  void FocusMainItem(Integer index) {
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    TComPtr<INVControlItem> item;
    if (index >= 0 && row) row->GetItem(index, item.Put());
    Mgr()->SetFocusedItem(item.Get());
  }
  // The photos of the main track, segment by segment, and each segment's slot count.
  std::vector<ITimelineObj*> TrackPhotos(std::vector<Integer>* capacities = nullptr) {
    // These are plain pointers without a reference of their own. They serve to compare identity
    // and order while the project keeps the photos alive.
    std::vector<ITimelineObj*> photos;
    const TComPtr<ITimelineTrack> track = MainTrack();
    for (Integer s = 0; s < tlstest::Count(track.Get()); ++s) {
      const TComPtr<IFlashSprite> style = tlstest::Element(track.Get(), s).As<IFlashSprite>();
      Integer n = 0, slots = 0;
      style->GetPhotoCount(&n);
      style->GetSlotCount(&slots);
      // Capacities are appended, so a caller passes an empty vector.
      if (capacities) capacities->push_back(slots);
      for (Integer p = 0; p < n; ++p) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(p, photo.Put());
        photos.push_back(photo.Get());
      }
    }
    return photos;
  }
  // The pictures of the photos of a style, by file name.
  static std::vector<std::string> PhotoNames(IFlashSprite* style) {
    // Read in slot order, so a comparison also checks which photo went into which slot.
    std::vector<std::string> names;
    Integer n = 0;
    style->GetPhotoCount(&n);
    for (Integer p = 0; p < n; ++p) {
      TComPtr<ITimelineObj> photo;
      style->GetPhoto(p, photo.Put());
      names.push_back(N(WideExtractFileName(GetMediaFileName(photo.Get()))));
    }
    return names;
  }

  TPhotoSourceHost host;
  TForm* viewForm = nullptr;
  TStyleResViewFrame* view = nullptr;
  std::vector<std::string> usage;
  std::vector<TStyleAsk> asks;
  std::function<Integer(Integer photos)> slotsFor;  // -1: no style
};

// ---- Random to All ---------------------------------------------------------------------------------

TEST_F(StyleResViewTest, RandomToAllGroupsEveryPhotoInOrderWithinWhatIsLeft) {
  BuildStandard();  // six photos in three styles
  // Pointers are remembered rather than names: the very same photo objects must come back in the
  // same order, and clones would fail the comparison.
  const std::vector<ITimelineObj*> before = TrackPhotos();
  ASSERT_EQ(before.size(), 6u);
  view->Category = static_cast<Byte>(TStyleCategory::General);
  // The sizes are drawn at random, so several seeds are tried. The project is not rebuilt between
  // them: each round regroups what the previous one left.
  for (Cardinal seed : {1u, 2u, 3u, 7u, 11u, 42u, 99u, 1234u}) {
    SCOPED_TRACE(seed);
    SetResourceRandomSeed(seed);
    asks.clear();
    ASSERT_TRUE(view->RandomStylesToAll());
    std::vector<Integer> capacities;
    EXPECT_EQ(TrackPhotos(&capacities), before) << "photo order kept";
    Integer left = 6;
    for (const TStyleAsk& ask : asks) {
      EXPECT_EQ(ask.Category, 2);
      EXPECT_GE(ask.Photos, 1);
      EXPECT_LE(ask.Photos, left) << "never more than the photos left";
      // Each request uses up its photos; requests of 2, 3 and 1, for example, leave 4, 1 and 0.
      // Ending at 0 shows that the six photos were covered exactly once.
      left -= ask.Photos;
    }
    EXPECT_EQ(left, 0);
    for (Integer slots : capacities) EXPECT_GE(slots, 1);
    // The rows of the timeline view must have followed the changed segments.
    EXPECT_TRUE(RowsMatchTracks());
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StyleResViewTest, RandomToAllDiscardsASpriteOfTheWrongCapacity) {
  BuildStandard();
  SetResourceRandomSeed(5);
  int wrong = 2;  // the first two sprites come with one slot too many
  // The post-decrement is true for the counter values 2 and 1 and false from 0 on, so exactly the
  // first two requests get an extra slot.
  slotsFor = [&wrong](Integer photos) { return wrong-- > 0 ? photos + 1 : photos; };
  ASSERT_TRUE(view->RandomStylesToAll());
  std::vector<Integer> capacities;
  EXPECT_EQ(TrackPhotos(&capacities).size(), 6u);
  Integer total = 0;
  for (Integer slots : capacities) total += slots;
  // With six photos, a sprite kept despite its extra slot would raise the total above 6.
  EXPECT_EQ(total, 6) << "no segment of a discarded sprite";
  // Each segment answers one request, and the two discarded sprites account for the other two.
  EXPECT_EQ(asks.size(), capacities.size() + 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StyleResViewTest, RandomToAllEndsWithAnErrorBoxWhenASizeIsMissing) {
  struct TCase {
    const char* name;
    std::function<Integer(Integer)> slots;
  };
  // Two ways for a size to be unobtainable: the source refuses outright, or it answers each time
  // with a sprite that has to be thrown away.
  const TCase cases[] = {
      {"no style at all", [](Integer) { return -1; }},
      {"always the wrong capacity", [](Integer photos) { return photos + 1; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because a failed run leaves the track without its styles.
    BuildStandard();
    boxes.clear();
    asks.clear();
    slotsFor = c.slots;
    EXPECT_FALSE(view->RandomStylesToAll());
    // However many attempts were made, the user sees one box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), "Failed to create Flash Sprite, Please check your resource!");
    EXPECT_FALSE(asks.empty());
    // The limit is 242 requests. Without a bound, a source that never delivers the right size
    // would keep the command running for good.
    EXPECT_LE(asks.size(), 11u * 22u) << "bounded";
    // The styles stay removed: one photo per segment.
    std::vector<Integer> capacities;
    EXPECT_EQ(TrackPhotos(&capacities).size(), 6u);
    EXPECT_EQ(capacities.size(), 6u);
    StartProject(pmStandard);
    // The view works on the service it was given, so after a new project is started it is handed
    // the current one again.
    view->SetTimelineService(service.get());
  }
}

TEST_F(StyleResViewTest, RandomToAllInFavouritesFallsBackToAllCategoriesForWhatIsLeft) {
  BuildStandard();
  view->Category = static_cast<Byte>(TStyleCategory::Favorite);
  // Both sizes exceed the six photos, so no favourite can be used and the fallback has to cover
  // everything.
  view->FavoriteTypes->Add(u"7");  // every favourite wants more photos than the six there are
  view->FavoriteTypes->Add(u"8");
  SetResourceRandomSeed(3);
  ASSERT_TRUE(view->RandomStylesToAll());
  // One request for all six photos goes out with category 1, every category, not with the
  // favourites' own code. The track ends up as a single segment of six slots.
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].Category, 1);
  EXPECT_EQ(asks[0].Photos, 6);
  std::vector<Integer> capacities;
  TrackPhotos(&capacities);
  EXPECT_EQ(capacities, std::vector<Integer>{6});
}

TEST_F(StyleResViewTest, RandomToAllOnAnEmptyTrackDoesNothing) {
  // False without an error box means there was nothing to do; a failure to get a style also
  // returns false but shows a box.
  EXPECT_FALSE(view->RandomStylesToAll());
  EXPECT_TRUE(asks.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(tlstest::Count(MainTrack().Get()), 0);
}

TEST_F(StyleResViewTest, RandomToAllCommandFocusesTheLastMainItemAndReports) {
  BuildStandard();
  SetResourceRandomSeed(9);
  view->Category = static_cast<Byte>(TStyleCategory::All);
  // Goes through the menu handler, which adds the focus change, the stop button update and the
  // usage report to the regrouping itself.
  view->miRandomToAllClick(nullptr);
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const Integer count = tlstest::Count(row.Get());
  // Guards the index count - 1 used below.
  ASSERT_GT(count, 0);
  EXPECT_EQ(Mgr()->GetFocusedItem().Get(), tlstest::Item(row.Get(), count - 1).Get());
  EXPECT_EQ(host.StopButtonUpdates, 1);
  EXPECT_EQ(usage, std::vector<std::string>{"random_all_style"});
}

// ---- Enabling ----------------------------------------------------------------------------------------

TEST_F(StyleResViewTest, PopupAndButtonsFollowFocusListSelectionAndPlaying) {
  BuildStandard();
  struct TCase {
    const char* name;
    bool focusSegment, styles, selectOne, playing;
    // popup kind Arrow: random to current / to all; buttons: apply, random, arrow
    bool current, all, apply, random, arrow;
  };
  // Read down the columns: the arrow button depends only on not playing. Random to all also needs
  // a filled list, random to current needs a focused segment as well, and apply needs a selected
  // style on top of that.
  const TCase cases[] = {
      {"idle with a focused segment", true, true, true, false, true, true, true, true, true},
      {"nothing focused", false, true, true, false, false, true, false, false, true},
      {"empty list", true, false, false, false, false, false, false, false, true},
      {"no style selected", true, true, false, false, true, true, false, true, true},
      {"playing", true, true, true, true, false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case with fresh items, so no selection carries over from the case before.
    view->pvStyle->Items()->ClearPhotos();
    if (c.styles) {
      AddStyleItem(2);
      AddStyleItem(3);
    }
    // The case with an empty list has selectOne false, so item 0 is never asked for when there is
    // none.
    if (c.selectOne) Select({0});
    // Index 1 focuses the second item of the main row, and -1 focuses nothing.
    FocusMainItem(c.focusSegment ? 1 : -1);
    host.PlayingFromPage = c.playing;
    view->PrepareStylePopup(TStylePopupKind::Arrow);
    EXPECT_EQ(view->miRandomToCurrent->Enabled(), c.current);
    EXPECT_EQ(view->miRandomToAll->Enabled(), c.all);
    // The arrow's popup is only for the random commands; the favourite and apply entries stay
    // hidden.
    EXPECT_FALSE(view->miAddOrDeleteFavorite->Visible());
    EXPECT_FALSE(view->miApply->Visible());
    // The popup entries are set by PrepareStylePopup and the buttons by UpdateCommands, so both
    // are called for the same state.
    view->UpdateCommands();
    EXPECT_EQ(view->btnApplyStyle->Enabled(), c.apply);
    EXPECT_EQ(view->btnRandomStyle->Enabled(), c.random);
    EXPECT_EQ(view->btnRmdPopup->Enabled(), c.arrow);
  }
}

TEST_F(StyleResViewTest, PopupOnAnItemOffersApplyAndOnEmptySpaceOnlyWithoutSelection) {
  BuildStandard();
  AddStyleItem(2);
  AddStyleItem(3);
  FocusMainItem(0);
  Select({0});
  view->PrepareStylePopup(TStylePopupKind::Item);
  EXPECT_TRUE(view->miApply->Visible());
  EXPECT_TRUE(view->miApply->Enabled());
  EXPECT_FALSE(view->miRandomToCurrent->Visible());
  EXPECT_FALSE(view->miRandomToAll->Visible());
  // The entry stays visible with two styles selected and is only disabled.
  Select({0, 1});
  view->PrepareStylePopup(TStylePopupKind::Item);
  EXPECT_FALSE(view->miApply->Enabled()) << "apply takes exactly one style";
  // Both items are still selected here. That alone disables the random entries, since a segment is
  // focused and the list is filled.
  view->PrepareStylePopup(TStylePopupKind::Empty);
  EXPECT_TRUE(view->miAddOrDeleteFavorite->Visible());
  EXPECT_FALSE(view->miRandomToCurrent->Enabled());
  EXPECT_FALSE(view->miRandomToAll->Enabled());
  // With nothing else changed, clearing the selection enables both entries again.
  Select({});
  view->PrepareStylePopup(TStylePopupKind::Empty);
  EXPECT_TRUE(view->miRandomToCurrent->Enabled());
  EXPECT_TRUE(view->miRandomToAll->Enabled());
}

// ---- Preview -------------------------------------------------------------------------------------------

TEST_F(StyleResViewTest, PreviewWithoutProjectPhotosTakesTheSamplesAgainFromTheFirst) {
  struct TCase {
    Integer slots;
    std::vector<std::string> names;
  };
  // There are twelve samples. Three slots take the first three, while fourteen use up all twelve
  // and then start over, so the last two slots get 1.jpg and 2.jpg again.
  const TCase cases[] = {
      {3, {"1.jpg", "2.jpg", "3.jpg"}},
      {14, {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg", "7.jpg", "8.jpg", "9.jpg", "10.jpg", "11.jpg",
            "12.jpg", "1.jpg", "2.jpg"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.slots);
    view->pvStyle->Items()->ClearPhotos();
    AddStyleItem(c.slots);
    Select({0});
    host.Previews.clear();
    view->PreviewStyle();
    ASSERT_EQ(host.Previews.size(), 1u);
    // The sprite is converted to ITimelineObj first, because the pointers to two interfaces of one
    // object need not be equal.
    EXPECT_EQ(host.Previews[0], TComPtr<IFlashSprite>(view->PreviewSprite()).As<ITimelineObj>().Get());
    EXPECT_EQ(PhotoNames(view->PreviewSprite()), c.names);
    // With no photos in the project, the page is not asked for any.
    EXPECT_TRUE(host.CollectCounts.empty());
    ASSERT_TRUE(view->SamplePhotos());
    // The sample list keeps its twelve entries whatever the style's slot count, even for a style
    // of three slots.
    EXPECT_EQ(view->SamplePhotos()->Count(), 12);
  }
  EXPECT_TRUE(view->btnApplyStyle->Enabled());
}

TEST_F(StyleResViewTest, PreviewWithStyledPhotosAsksThePageForTheSlotCount) {
  BuildStandard();
  // Gives the page the project's own six photos to hand out, so the samples are not needed.
  host.PhotoSource = MainTrack();
  AddStyleItem(4);
  Select({0});
  view->PreviewStyle();
  // The page is asked for as many photos as the style has slots, 4, not for the six available.
  EXPECT_EQ(host.CollectCounts, std::vector<Integer>{4});
  ASSERT_EQ(host.Previews.size(), 1u);
  Integer photos = 0;
  view->PreviewSprite()->GetPhotoCount(&photos);
  EXPECT_EQ(photos, 4);
  EXPECT_FALSE(view->SamplePhotos()) << "samples made only when needed";
  // A second preview empties the sprite first.
  view->PreviewStyle();
  view->PreviewSprite()->GetPhotoCount(&photos);
  EXPECT_EQ(photos, 4);
}

TEST_F(StyleResViewTest, PreviewNeedsExactlyOneSelectedStyle) {
  AddStyleItem(2);
  AddStyleItem(3);
  // Tries both sides of the rule: no style selected, and two.
  for (auto selection : {std::vector<int>{}, std::vector<int>{0, 1}}) {
    Select({});
    // Selected by hand because Select takes an initializer list, not a vector.
    for (int i : selection) view->pvStyle->Items()->GetItem(i)->SetSelected(true);
    view->PreviewStyle();
    EXPECT_TRUE(host.Previews.empty());
  }
}

TEST_F(StyleResViewTest, EndOfDragAfterADropPreviewsNothingAndClearsTheFlag) {
  AddStyleItem(2);
  Select({0});
  host.Dropped = true;
  // The drop has already used the style, so this call only resets the flag.
  view->pvStyleEndDrag(view->pvStyle, nullptr, 0, 0);
  EXPECT_FALSE(host.Dropped);
  EXPECT_TRUE(host.Previews.empty());
  // The same call with the flag cleared does preview, which shows that the flag suppresses one
  // drag end and not the later ones.
  view->pvStyleEndDrag(view->pvStyle, nullptr, 0, 0);
  EXPECT_EQ(host.Previews.size(), 1u);
}

// ---- Applying, dragging, categories, favourites ---------------------------------------------------

TEST_F(StyleResViewTest, ApplyHandsThePageTheStyleFileOfTheOneSelectedItem) {
  AddStyleItem(2);
  AddStyleItem(3);
  Select({0, 1});
  // With two styles selected nothing is applied, but the click is still reported, as the usage
  // list at the end shows.
  view->btnApplyStyleClick(nullptr);
  EXPECT_TRUE(host.AppliedStyles.empty());
  Select({1});
  // A double click applies the one selected style just as the button does. Index 1 is the item
  // added second, the style of three slots.
  view->pvStyleDblClick(nullptr);
  ASSERT_EQ(host.AppliedStyles.size(), 1u);
  EXPECT_EQ(host.AppliedStyles[0], StyleFile(3));
  // Only the successful apply updates the stop button; the refused click before it did not.
  EXPECT_EQ(host.StopButtonUpdates, 1);
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_style_btn", "apply_style_click"}));
}

TEST_F(StyleResViewTest, DragCarriesTheStyleFileOfASingleSelection) {
  AddStyleItem(2);
  AddStyleItem(3);
  TDragObject* drag = nullptr;
  // The refused drag has to come first: its checks rely on the service and the manager still being
  // untouched.
  Select({0, 1});
  view->pvStyleStartDrag(view->pvStyle, drag);
  EXPECT_FALSE(service->DragStyleSet);
  EXPECT_EQ(Mgr()->DraggedKind, 0);
  Select({1});
  view->pvStyleStartDrag(view->pvStyle, drag);
  EXPECT_TRUE(service->DragStyleSet);
  EXPECT_EQ(service->DragStyleFile, StyleFile(3));
  EXPECT_EQ(Mgr()->DraggedKind, 45);
}

TEST_F(StyleResViewTest, SameCategoryAgainKeepsTheList) {
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  // Taken from the catalogue that comes with the build, so the test compares against this count
  // instead of a fixed number.
  const int shipped = view->pvStyle->Items()->Count();
  ASSERT_GT(shipped, 0) << "the shipped catalogue";
  AddStyleItem(2);  // a marker a refill would drop
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  // The added item is still there, so choosing the same category did not refill the list.
  EXPECT_EQ(view->pvStyle->Items()->Count(), shipped + 1);
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::Favorite), u"Favorite");
  EXPECT_EQ(view->pvStyle->Items()->Count(), 0) << "no favourites yet";
  // Coming from another category the list is filled again, and the added item is gone.
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  EXPECT_EQ(view->pvStyle->Items()->Count(), shipped);
}

TEST_F(StyleResViewTest, ACategoryChosenDuringAFillYieldsOnlyThatCategorysItems) {
  auto captions = [this] {
    std::vector<std::string> out;
    TKXPhotoList* items = view->pvStyle->Items();
    for (int i = 0; i < items->Count(); ++i) out.push_back(N(items->GetItem(i)->Caption()));
    return out;
  };
  const Byte collage = static_cast<Byte>(TStyleCategory::Collage);
  view->SelectStyleCategory(collage, u"Collage");
  // What Collage shows when nothing interferes; the interrupted fill must end with exactly this.
  const std::vector<std::string> alone = captions();
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  const size_t all = captions().size();
  ASSERT_FALSE(alone.empty());
  // Collage must be a true part of the whole, or a list left with items of other categories could
  // not be told from the right one.
  ASSERT_LT(alone.size(), all);
  // Moves away from All first, because choosing the current category again would not fill the list
  // and there would be nothing to interrupt.
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::Favorite), u"Favorite");

  // The user picks Collage while the list of every style is being filled.
  constexpr UINT kChoose = WM_APP + 27;
  int nested = 0;
  // A hidden window whose handler makes the nested choice. It filters on its own message, as other
  // messages may reach it too.
  HWND chooser = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != kChoose) return;
    ++nested;
    view->SelectStyleCategory(collage, u"Collage");
  });
  // Posted, not sent: the message waits in the queue until someone pumps it. As the test does not
  // pump before or after the next call, the handler can only run if the fill itself processes
  // messages.
  PostMessage(chooser, kChoose, 0, 0);
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  // The handler refers to locals of this test, so the window goes before they do.
  DeallocateHWnd(chooser);
  EXPECT_EQ(nested, 1) << "the choice came during the fill";
  EXPECT_EQ(view->Category, collage);
  // Once the nested choice has filled the list, the outer fill must give up; carrying on would add
  // styles of other categories behind Collage's.
  EXPECT_EQ(captions(), alone);
}

TEST_F(StyleResViewTest, FavouritesAreAddedAndRemovedOnlyInTheFavouritesCategory) {
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  ASSERT_GE(view->pvStyle->Items()->Count(), 2);
  Select({0, 1});
  // Mode 1 makes the command add the selected styles to the favourites; mode 0, used further down,
  // makes it remove them.
  view->FavoriteMenuMode = 1;
  view->miAddOrDeleteFavoriteClick(nullptr);
  // Adding two styles in one command is reported once.
  EXPECT_EQ(usage, std::vector<std::string>{"favorite_style"});
  // The key is passed by reference, so it needs a variable.
  Word del = VK_DELETE;
  view->pvStyleKeyDown(view->pvStyle, del, TShiftState());
  EXPECT_GE(view->pvStyle->Items()->Count(), 2) << "Delete outside the favourites does nothing";

  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::Favorite), u"Favorite");
  ASSERT_EQ(view->pvStyle->Items()->Count(), 2);
  // At least one, not two, because both styles may take the same number of photos and then share
  // an entry.
  EXPECT_GE(view->FavoriteTypes->Count(), 1);
  Select({1});
  view->pvStyleKeyDown(view->pvStyle, del, TShiftState());
  EXPECT_EQ(view->pvStyle->Items()->Count(), 1);
  Select({0});
  view->FavoriteMenuMode = 0;
  view->miAddOrDeleteFavoriteClick(nullptr);
  EXPECT_EQ(view->pvStyle->Items()->Count(), 0);
  // The photo counts follow the removals, so the last favourite takes the last entry with it.
  EXPECT_EQ(view->FavoriteTypes->Count(), 0);
}

// ---- The view as drawn ------------------------------------------------------------------------------

TEST_F(StyleResViewTest, DrawsGroupsWithThumbnailsAndTheButtons) {
  BuildStandard();
  view->SelectStyleCategory(static_cast<Byte>(TStyleCategory::All), u"All Styles");
  FocusMainItem(0);
  Select({0});
  view->UpdateCommands();
  // Fades and thumbnails have to be finished before pixels are read, or the picture would depend
  // on timing.
  SettleFades();
  ASSERT_TRUE(resviewtest::WaitThumbs(view->pvStyle, 2));
  // The screenshot is written only when the environment names a folder; the checks below run
  // either way.
  const char* out = std::getenv("LUMIVO_SHOT_DIR");
  if (out) SaveWindowToPng(viewForm->Handle(), UTF8ToString(std::string(out) + "/styleview.png"));
  EXPECT_TRUE(view->btnApplyStyle->Enabled());
  // Thumbnails: something other than the background inside the list.
  // A thumbnail: the first style's cell holds picture, not only the list's
  // background (read where the first group's row stays empty).
  const DWORD background = vcltest::Pixel(viewForm->Handle(), 590, 60);
  // A part of the first cell, 56 by 44 pixels.
  const TRect firstThumb(20, 36, 76, 80);
  const TRect picture =
      vcltest::PixelBox(viewForm->Handle(), firstThumb, [background](DWORD rgb) { return rgb != background; });
  // Measures the box around all pixels that differ from the background, not their number. It must
  // exceed 1200 of the 2464 pixels looked at, so a few stray pixels close together do not pass for
  // a thumbnail.
  EXPECT_GT(picture.Width() * picture.Height(), 40 * 30);
}

}  // namespace
