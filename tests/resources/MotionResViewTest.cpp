// The motion view on a fake page host over the real project model and
// timeline view (advanced project): Apply and Random to the selected clips
// and to all of them (photos and blank slides only), the progress window
// above 20 clips with its Cancel, random draws, previews that never change
// the project, the buttons' and the popup's enabling, drags, the sources
// and favourites, and the panel's maker.
#include "resources/MotionResView.h"

#include <set>

#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/lists/KXPhotoView.h"
#include "resources/Favorites.h"
#include "resources/MotionLibrary.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResEditUtils.h"
#include "resources/TransMotionLists.h"
#include "resources/TransitionResView.h"
#include "model/ProgressMsgForm.h"
#include "companions/include/AVElement_TLB.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

#include "FakeResourcePageHost.h"
#include "ResViewTestSupport.h"

namespace {

using projecttest::N;

// The progress window alive now (nil when none).
TProgressMsgForm* LiveProgress() {
  // Looks through the application's open forms instead of asking the view, so the tests can find
  // the window in the middle of a command and afterwards prove that it is gone.
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) return progress;
  return nullptr;
}

// A clip's motion as the model keeps it: "" when it has none applied, else
// its id, with "*" when it is not marked as a preset.
std::string MotionOf(ITimelineObj* element) {
  // An element without the motion interface reads "-", which keeps it apart from "", an element
  // that could carry a motion but has none.
  const TComPtr<IMotion> motion = TComPtr<ITimelineObj>(element).As<IMotion>();
  if (!motion) return "-";
  WordBool on = 0, custom = 0;
  WideString id;
  motion->HasMotion(&on);
  motion->IsCustom(&custom);
  motion->GetMotionID(&id);
  // The applied flag decides before the id counts, so an id still stored on an element whose
  // motion is off reads as "". An applied motion 7 reads "7", or "7*" when the model reports it as
  // custom.
  if (!on) return "";
  return N(id) + (custom ? "*" : "");
}

// Sets up an advanced project with the motion view on its own form, between a fake host and the
// real timeline service. Tests call the view's handlers directly, then read the result back from
// the main track, the host's records and the usage events. The events also serve as a probe:
// onUsage runs while a command is still working, which is how a test sees or disturbs its middle.
class MotionResViewTest : public tlstest::TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    // Each event is stored before onUsage runs, so a probe finds its own event already in usage.
    // The lambda captures the fixture, hence the reset in TearDown.
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) {
      usage.push_back(N(event));
      if (onUsage) onUsage(N(event));
    });
    StartProject(pmAdvanced);
    viewForm = MakeForm(0, 320, 640, 480);
    view = CreateMotionResViewFrame(viewForm, &host, service.get(), nullptr);
    viewForm->Show();
    Pump();
  }
  void TearDown() override {
    // Only the form is deleted here, never the view made on it. The next line takes the pointer
    // out of the inherited list, comparing addresses only, so that the base TearDown does not meet
    // a deleted form.
    delete viewForm;
    made.erase(std::remove(made.begin(), made.end(), viewForm), made.end());
    SetReportUsageProc(nullptr);
    TimelineServiceTest::TearDown();
  }

  // The main track of the kinds ('p' photo, 'v' video, 'c' blank slide),
  // shown in the main row.
  void Clips(const std::string& kinds) {
    // A test may call this once per case: clips left by the case before mean a new project, while
    // an empty track is used as it is. The service pointer is read again for the view afterwards.
    if (tlstest::Count(MainTrack().Get()) > 0) StartProject(pmAdvanced);
    view->SetTimelineService(service.get());
    double at = 0;
    // Clips lie end to end, two seconds each: "pvp" puts a photo at 0, a video at 2 and a photo at
    // 4. A letter other than 'v' or 'c' makes a photo.
    for (char kind : kinds) {
      TComPtr<ITimelineObj> element;
      if (kind == 'v') element = NewVideo(2);
      else if (kind == 'c') EXPECT_TRUE(CreateColorMedia(element));
      else element = NewPhoto();
      // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
      // clips placed so far.
      ASSERT_TRUE(element);
      Place(MainTrack().Get(), element.Get(), at, 2.0);
      at += 2.0;
    }
    MainTrack()->Update();
    // SelectClips picks from the main row, not from the track, so the row has to be reloaded once
    // the clips are placed.
    service->ReloadMainRow();
  }
  void Photos(int count) { Clips(std::string(static_cast<size_t>(count), 'p')); }
  void SelectClips(const std::vector<Integer>& indexes) {
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    // Clearing first makes an empty list mean "no clip selected" and keeps a selection from an
    // earlier case out of this one.
    row->ClearSelection();
    for (Integer i : indexes) tlstest::Item(row.Get(), i)->Select();
  }
  // Every clip's motion (see MotionOf).
  std::vector<std::string> TrackMotions() {
    std::vector<std::string> motions;
    // Videos keep their place in the result, so its entries line up with the letters given to
    // Clips.
    for (Integer i = 0; i < tlstest::Count(MainTrack().Get()); ++i)
      motions.push_back(MotionOf(tlstest::Element(MainTrack().Get(), i).Get()));
    return motions;
  }
  // List items carrying those ids.
  void Motions(const std::vector<Integer>& ids) {
    // Replaces the whole list. The motion is carried by Data alone; the picture is the same for
    // every item, so nothing here may tell items apart by it.
    view->pvMotionStyle->Items()->ClearPhotos();
    for (Integer id : ids) {
      TResourceListItem item;
      item.Caption = u"Motion " + IntToStr(id);
      item.FileName = MotionPicturePath(u"ZoomIn");
      item.Data = id;
      TPhotoViewResourceList::For(*view->pvMotionStyle).AddItem(item);
    }
  }
  // Indexes are positions in the list, not motion ids: with Motions({2, 4, 6}), position 1 is
  // motion 4. A negative focused leaves the focus where it was.
  void SelectItems(std::initializer_list<int> indexes, int focused = -1) {
    TKXPhotoList* items = view->pvMotionStyle->Items();
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
    for (int i : indexes) items->GetItem(i)->SetSelected(true);
    if (focused >= 0) view->pvMotionStyle->SetItemFocused(items->GetItem(focused));
  }
  int UsageCount(const std::string& event) const { return static_cast<int>(std::count(usage.begin(), usage.end(), event)); }

  TFakeResourcePageHost host;
  TForm* viewForm = nullptr;
  TMotionResViewFrame* view = nullptr;
  std::vector<std::string> usage;
  // Called synchronously from the usage proc. A probe that captures a test's locals must be reset
  // before they go out of scope.
  std::function<void(const std::string&)> onUsage;
};

// Runs each command on photo, video, photo, blank slide with motion 4 selected, and checks both
// the clips changed and the exact order of events.
TEST_F(MotionResViewTest, ApplyGivesPhotosAndBlankSlidesTheMotionVideosKeepTheirs) {
  struct TCase {
    const char* name;
    std::vector<Integer> selectedClips;
    void (TMotionResViewFrame::*command)(TObject*);
    std::vector<std::string> motions;
    std::vector<std::string> events;
  };
  // Every clip that takes the motion reports one apply_motion, and the command's own event follows
  // last. Apply to all therefore gives three plus one; the double click with only the video
  // selected gives its own event alone.
  const TCase cases[] = {
      {"apply to all", {}, &TMotionResViewFrame::miApplyToAllClick, {"4", "", "4", "4"},
       {"apply_motion", "apply_motion", "apply_motion", "apply_all_motion"}},
      {"apply button, a video and a photo selected", {1, 2}, &TMotionResViewFrame::btnApplyClick, {"", "", "4", ""},
       {"apply_motion", "apply_motion_btn"}},
      {"apply to current", {0, 3}, &TMotionResViewFrame::miApplyToCurrentClick, {"4", "", "", "4"},
       {"apply_motion", "apply_motion", "apply_current_motion"}},
      {"double click, only the video selected", {1}, &TMotionResViewFrame::pvMotionStyleDblClick, {"", "", "", ""},
       {"apply_motion_click"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clips("pvpc");
    SelectClips(c.selectedClips);
    Motions({2, 4, 6});
    SelectItems({1}, 1);
    // Cleared after the setup, so the comparison below sees the command's events and nothing else.
    usage.clear();
    (view->*c.command)(nullptr);
    EXPECT_EQ(TrackMotions(), c.motions);
    EXPECT_EQ(usage, c.events);
    EXPECT_TRUE(RowsMatchTracks());
    // Holds even in the case where no clip took the motion; the random commands leave this flag
    // false.
    EXPECT_TRUE(view->UseSelectedMotion);
  }
  // Without a selected motion nothing runs.
  Clips("pp");
  Motions({2});
  SelectItems({});
  // The commands must stop before reporting anything, so both the track and the event list are
  // checked.
  usage.clear();
  view->miApplyToAllClick(nullptr);
  view->btnApplyClick(nullptr);
  EXPECT_EQ(TrackMotions(), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(usage.empty());
}

// Covers both sides of the limit, 20 and 21 clips, for the whole track and for a selection, with
// and without a cancel.
TEST_F(MotionResViewTest, TheProgressWindowShowsAbove20ClipsCancelsAndIsFreed) {
  struct TCase {
    const char* name;
    int clips;
    bool selection;
    int cancelAfter;  // 0: never
    bool shown;
    Integer max;
    int applied;
  };
  // The bar's maximum differs by command: over the whole track it is the last index, 20 for 21
  // clips, while over a selection it is the count, 21.
  const TCase cases[] = {
      {"20 clips", 20, false, 0, false, 0, 20},
      {"21 clips", 21, false, 0, true, 20, 21},
      {"21 clips, cancelled after 5", 21, false, 5, true, 20, 5},
      {"20 selected", 20, true, 0, false, 0, 20},
      {"21 selected", 21, true, 0, true, 21, 21},
      {"21 selected, cancelled after 1", 21, true, 1, true, 21, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Photos(c.clips);
    std::vector<Integer> all;
    for (Integer i = 0; i < c.clips; ++i) all.push_back(i);
    SelectClips(c.selection ? all : std::vector<Integer>{});
    Motions({3});
    SelectItems({0}, 0);
    bool shown = false, ownerDisabled = false;
    Integer max = -1;
    int applied = 0;
    // The window lives only while the command runs, so its state is sampled here, once per clip
    // that took the motion. Other events are ignored to keep the count exact.
    onUsage = [&](const std::string& event) {
      if (event != "apply_motion") return;
      ++applied;
      if (TProgressMsgForm* progress = LiveProgress()) {
        shown = shown || progress->Visible();
        max = progress->Max();
        // Read during the command, because the view is enabled again by the time the command
        // returns.
        ownerDisabled = !IsWindowEnabled(view->Handle());
        // Presses Cancel from inside the command. With cancelAfter 5, the fifth clip already has
        // its motion when this runs and the sixth must not get one, so 5 remain. A cancelAfter of
        // 0 never matches, since applied is at least 1 here.
        if (applied == c.cancelAfter) progress->btnCancelClick(progress->btnCancel);
      }
    };
    if (c.selection) view->miApplyToCurrentClick(nullptr);
    else view->miApplyToAllClick(nullptr);
    // The probe refers to locals of this loop pass, so it is dropped before they end.
    onUsage = nullptr;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ownerDisabled, c.shown) << "the view is disabled while the window shows";
    if (c.shown) {
      EXPECT_EQ(max, c.max);
    }
    const std::vector<std::string> motions = TrackMotions();
    // The total alone would accept any five clips after a cancel; the next check also requires
    // them to be the first five, so a cancel neither undoes work nor leaves gaps.
    EXPECT_EQ(std::count(motions.begin(), motions.end(), "3"), c.applied);
    EXPECT_EQ(std::count(motions.begin(), motions.begin() + c.applied, "3"), c.applied) << "the first ones keep theirs";
    EXPECT_EQ(LiveProgress(), nullptr) << "the progress window is freed";
    EXPECT_TRUE(IsWindowEnabled(view->Handle()));
    EXPECT_TRUE(RowsMatchTracks());
  }
  // Over every clip the bar shows the clip's index: a video's is skipped.
  Clips("pv" + std::string(20, 'p'));
  // Here are 22 clips with indexes 0 to 21, of which 21 are photos. The expected positions run 0,
  // 2, 3 and so on up to 21. Motion 3 is still listed and selected from the last case above.
  std::vector<Integer> positions;
  onUsage = [&](const std::string& event) {
    if (TProgressMsgForm* progress = LiveProgress(); progress && event == "apply_motion")
      positions.push_back(progress->Position());
  };
  view->miApplyToAllClick(nullptr);
  onUsage = nullptr;
  // An ASSERT, because the lines below index into the vector and would read past its end if no
  // window had appeared.
  ASSERT_EQ(positions.size(), 21u);
  EXPECT_EQ(positions[0], 0);
  EXPECT_EQ(positions[1], 2);
  EXPECT_EQ(positions.back(), 21);
}

TEST_F(MotionResViewTest, RandomMotionsDrawOverTheWholeListAndTakeOneForZero) {
  // A fixed seed makes the draws repeatable, so the checks on drawn sets give the same result on
  // every run.
  SetResourceRandomSeed(11);
  Motions({0});
  // The list holds motion 0 alone, so every draw meets the zero case and must come back as 1.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(view->GetRandomMotion(), 1);
  Motions({0, 3, 5});
  std::set<Integer> drawn;
  // Two hundred draws over three items are meant to reach each one; the exact set also shows that
  // 0 never comes through and that 1 stands in its place.
  for (int i = 0; i < 200; ++i) drawn.insert(view->GetRandomMotion());
  EXPECT_EQ(drawn, (std::set<Integer>{1, 3, 5}));

  // Random to All draws anew per clip; a list of motion 0 alone gives 1.
  Clips("pvp");
  Motions({0});
  usage.clear();
  view->miRandomToAllClick(nullptr);
  EXPECT_EQ(TrackMotions(), (std::vector<std::string>{"1", "", "1"}));
  EXPECT_FALSE(view->UseSelectedMotion);
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_motion", "apply_motion", "random_all_motion"}));
  // Eight clips share two motions. Finding both among them proves the draw is made per clip and
  // not once for the command, and a clip left without a motion would add "" to the set and fail.
  Clips("pppppppp");
  Motions({3, 5});
  SelectClips({0, 1, 2, 3, 4, 5, 6, 7});
  usage.clear();
  view->btnRandomClick(nullptr);
  const std::vector<std::string> motions = TrackMotions();
  EXPECT_EQ(std::set<std::string>(motions.begin(), motions.end()), (std::set<std::string>{"3", "5"}));
  EXPECT_EQ(usage.back(), "random_current_motion");
  // An empty list runs nothing.
  Motions({});
  usage.clear();
  view->miRandomToAllClick(nullptr);
  view->btnRandomClick(nullptr);
  EXPECT_TRUE(usage.empty());
}

// Moves the cursor over a photo, over a video and past the end, and checks what the host is given
// to play and that the project's rows stay unchanged.
TEST_F(MotionResViewTest, APreviewPlaysACopyOrTheSamplePhotoAndLeavesTheProjectAsItWas) {
  Clips("pv");
  Motions({2, 7});
  SelectItems({1}, 1);
  // Taken before the first preview and compared after the last, so a change made by any of the
  // cases shows up.
  const std::string before = ShownRows();
  struct TCase {
    const char* name;
    double cursor;  // seconds
    bool sample;
  };
  // The photo covers seconds 0 to 2 and the video 2 to 4, so 9 lies past both.
  const TCase cases[] = {
      {"a photo at the cursor", 1.0, false},
      {"a video at the cursor", 3.0, true},
      {"nothing at the cursor", 9.0, true},
  };
  // Kept across cases: the video case stores the sample and the case after it must be given the
  // same object.
  ITimelineObj* sample = nullptr;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Mgr()->SetCursorTime(static_cast<TMediaTime>(c.cursor * tlstest::kSec));
    host.Previews.clear();
    view->PreviewMotion();
    ASSERT_EQ(host.Previews.size(), 1u);
    ITimelineObj* shown = host.Previews[0];
    EXPECT_EQ(shown, view->PreviewObject());
    EXPECT_FALSE(host.PreviewReloads[0]);
    EXPECT_EQ(MotionOf(shown), "7");
    EXPECT_EQ(N(GetMediaFileName(shown)) == N(ComMgrProgramFolder() + u"Resource/A.jpg"), c.sample);
    // Checked by object as well as by file name, in both directions: the photo case must not use
    // the sample, and the other two must.
    EXPECT_EQ(shown == view->SamplePhoto(), c.sample);
    // Even when the photo at the cursor is previewed, the host must get an object that is not on
    // the track; otherwise the preview's motion would land in the project.
    for (Integer i = 0; i < 2; ++i) EXPECT_NE(shown, tlstest::Element(MainTrack().Get(), i).Get());
    if (c.sample && sample) {
      EXPECT_EQ(shown, sample) << "one sample photo per view";
    }
    if (c.sample) sample = shown;
  }
  EXPECT_EQ(TrackMotions(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(ShownRows(), before);

  // Several selected: no preview; the end of a drag after a drop neither.
  host.Previews.clear();
  SelectItems({0, 1}, 1);
  view->PreviewMotion();
  SelectItems({1}, 1);
  host.Dropped = true;
  view->pvMotionStyleEndDrag(view->pvMotionStyle, nullptr, 0, 0);
  // The end of the drag uses up the host's flag. The same call made again below therefore finds no
  // drop and previews.
  EXPECT_FALSE(host.Dropped);
  // Covers both calls above: PreviewMotion with two items selected, and the drag that ended in a
  // drop.
  EXPECT_TRUE(host.Previews.empty());
  view->pvMotionStyleEndDrag(view->pvMotionStyle, nullptr, 0, 0);
  EXPECT_EQ(host.Previews.size(), 1u) << "a drag that ended elsewhere previews";
}

// Checks the four buttons through UpdateCommands, then the matching popup items against the same
// expected values.
TEST_F(MotionResViewTest, ButtonsAndPopupFollowTheListTheClipsAndPlayback) {
  struct TCase {
    const char* name;
    std::string clips;
    std::vector<Integer> selectedClips;
    int listed;        // items in the list
    bool itemSelected;
    bool playing;
    // Random needs a listed motion and a selected photo or blank slide; its arrow needs only that
    // the track has such a clip. The two Apply flags add the condition of a selected item.
    bool random, randomArrow, apply, applyArrow;
  };
  // With only the video of "pv" selected, both main buttons are off, but both arrows stay on
  // because the photo can still be reached through the commands for all clips.
  const TCase cases[] = {
      {"a photo selected", "pv", {0}, 2, true, false, true, true, true, true},
      {"only a video selected", "pv", {1}, 2, true, false, false, true, false, true},
      {"no clip selected", "pv", {}, 2, true, false, false, true, false, true},
      {"no item selected", "pv", {0}, 2, false, false, true, true, false, false},
      {"an empty list", "pv", {0}, 0, false, false, false, false, false, false},
      {"videos only", "vv", {0, 1}, 2, true, false, false, false, false, false},
      {"a blank slide", "c", {0}, 2, true, false, true, true, true, true},
      {"no clips", "", {}, 2, true, false, false, false, false, false},
      {"playing", "pv", {0}, 2, true, true, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clips(c.clips);
    SelectClips(c.selectedClips);
    std::vector<Integer> ids;
    for (int i = 0; i < c.listed; ++i) ids.push_back(i + 1);
    Motions(ids);
    if (c.itemSelected) SelectItems({0}, 0);
    else SelectItems({});
    host.PlayingFromPage = c.playing;
    // Called by hand, since the host's playing flag is a plain assignment that tells the view
    // nothing.
    view->UpdateCommands();
    EXPECT_EQ(view->btnRandom->Enabled(), c.random);
    EXPECT_EQ(view->actRandomPop->Enabled(), c.randomArrow);
    EXPECT_EQ(view->btnRandomPop->Enabled(), c.randomArrow);
    EXPECT_EQ(view->btnApply->Enabled(), c.apply);
    EXPECT_EQ(view->actApplyPop->Enabled(), c.applyArrow);
    // The popup's items follow the same rules, playing or not.
    if (c.playing) continue;
    view->PrepareMotionPopup(TMotionPopupKind::RandomArrow);
    EXPECT_EQ(view->miRandomToCurrent->Enabled(), c.random);
    EXPECT_EQ(view->miRandomToAll->Enabled(), c.randomArrow);
    view->PrepareMotionPopup(TMotionPopupKind::ApplyArrow);
    EXPECT_EQ(view->miApplyToCurrent->Enabled(), c.apply);
    EXPECT_EQ(view->miApplyToAll->Enabled(), c.applyArrow);
  }
  // The last case left the host playing; it is put back before the view is torn down.
  host.PlayingFromPage = false;
  host.Pauses = 0;
}

// First checks which commands each popup kind shows, then how the item selection enables them.
TEST_F(MotionResViewTest, PopupKindsShowTheirItems) {
  Clips("pp");
  SelectClips({0});
  Motions({1, 2});
  SelectItems({0}, 0);
  struct TCase {
    TMotionPopupKind kind;
    bool favorite, random, apply;
  };
  const TCase cases[] = {
      {TMotionPopupKind::RandomArrow, false, true, false},
      {TMotionPopupKind::ApplyArrow, false, false, true},
      {TMotionPopupKind::Empty, true, true, false},
      {TMotionPopupKind::Item, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    view->PrepareMotionPopup(c.kind);
    EXPECT_EQ(view->pmiAddOrDelete->Visible(), c.favorite);
    EXPECT_EQ(view->miRandomToCurrent->Visible(), c.random);
    EXPECT_EQ(view->miRandomToAll->Visible(), c.random);
    EXPECT_EQ(view->miApplyToCurrent->Visible(), c.apply);
    EXPECT_EQ(view->miApplyToAll->Visible(), c.apply);
  }
  // A right click on empty space offers the random commands only with no item selected.
  view->PrepareMotionPopup(TMotionPopupKind::Empty);
  // Item 0 is still selected from the setup, so the random commands are shown but disabled,
  // although clip 0 could take a motion.
  EXPECT_FALSE(view->miRandomToCurrent->Enabled());
  EXPECT_FALSE(view->miRandomToAll->Enabled());
  SelectItems({});
  view->PrepareMotionPopup(TMotionPopupKind::Empty);
  EXPECT_TRUE(view->miRandomToCurrent->Enabled());
  EXPECT_TRUE(view->miRandomToAll->Enabled());
  // Apply to Current and to All want exactly one item.
  SelectItems({0, 1}, 0);
  view->PrepareMotionPopup(TMotionPopupKind::Item);
  // Clip 0 is still selected, so it is the second selected item alone that disables these.
  EXPECT_FALSE(view->miApplyToCurrent->Enabled());
  EXPECT_FALSE(view->miApplyToAll->Enabled());
}

// Starts a drag with none, one and two items selected and looks at what the service and the
// timeline manager were told.
TEST_F(MotionResViewTest, ADragCarriesTheOneSelectedMotion) {
  Motions({4, 8});
  struct TCase {
    const char* name;
    std::vector<int> selected;
    bool dragged;
  };
  const TCase cases[] = {
      {"none selected", {}, false},
      {"one selected", {1}, true},
      {"two selected", {0, 1}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for every case: the single selection leaves its values behind, and the two-item case
    // after it would otherwise see them.
    service->DragMotionSet = false;
    service->DragMotionID = 0;
    Mgr()->DraggedKind = 0;
    TKXPhotoList* items = view->pvMotionStyle->Items();
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
    for (int i : c.selected) items->GetItem(i)->SetSelected(true);
    // The focus sits on item 1 in every case, so the first case proves that focus without
    // selection does not start a motion drag.
    view->pvMotionStyle->SetItemFocused(items->GetItem(1));
    TDragObject* drag = nullptr;
    view->pvMotionStyleStartDrag(view->pvMotionStyle, drag);
    EXPECT_EQ(service->DragMotionSet, c.dragged);
    EXPECT_EQ(service->DragMotionID, c.dragged ? 8 : 0);
    EXPECT_EQ(Mgr()->DraggedKind, c.dragged ? 46 : 0);
    EXPECT_EQ(view->pvMotionStyle->SelCount(), static_cast<int>(c.selected.size())) << "the selection stays";
  }
}

// Follows the source from none, through the presets, to the favourites and back, with adding and
// removing on the way.
TEST_F(MotionResViewTest, SourcesListThePresetsOrTheFavouritesOnce) {
  ASSERT_TRUE(InitMotionMgr());
  const int presets = GetDefaultMotionCount();
  // The steps below use list positions 1 and 2, so at least three presets must exist.
  ASSERT_GT(presets, 2);
  EXPECT_EQ(view->Source, static_cast<Byte>(TMotionSource::None));
  view->Activate();  // the panel's first showing: every preset
  ASSERT_EQ(view->pvMotionStyle->Items()->Count(), presets);
  EXPECT_EQ(view->MotionIdOf(view->pvMotionStyle->Items()->GetItem(2)), 2);
  EXPECT_EQ(view->cbMotionType->ItemIndex(), 1);
  view->pvMotionStyle->Items()->GetItem(0)->Delete();  // a marker a refill would undo
  view->SelectCategory(1, u"All Motions");
  view->Activate();
  EXPECT_EQ(view->pvMotionStyle->Items()->Count(), presets - 1) << "the same source again";

  // Favourites: two added (one twice), listed by the favourites source.
  SelectItems({1, 2});
  // With item 0 deleted above, positions 1 and 2 now hold motions 2 and 3. The second click finds
  // both already added, so the count of events stays at two.
  view->pmiAddOrDeleteClick(nullptr);
  view->pmiAddOrDeleteClick(nullptr);
  EXPECT_EQ(UsageCount("favorite_motion"), 2);
  view->SelectCategory(0, u"Favorites");
  EXPECT_EQ(view->cbMotionType->ItemIndex(), 0);
  ASSERT_EQ(view->pvMotionStyle->Items()->Count(), 2);
  EXPECT_EQ(view->MotionIdOf(view->pvMotionStyle->Items()->GetItem(0)), 2);
  EXPECT_EQ(view->MotionIdOf(view->pvMotionStyle->Items()->GetItem(1)), 3);
  // Removing: the items go even when the settings file no longer holds them.
  ASSERT_TRUE(RemoveFavoriteMotion(3));
  // Motion 3 was just removed behind the view's back and the list still shows it. Delete must
  // clear both items, not only the one still stored.
  SelectItems({0, 1});
  Word del = VK_DELETE;
  view->pvMotionStyleKeyDown(view->pvMotionStyle, del, TShiftState());
  EXPECT_EQ(view->pvMotionStyle->Items()->Count(), 0);
  EXPECT_FALSE(IsFavoriteMotion(2));
  // Delete outside the favourites does nothing; Ctrl+A selects all.
  view->SelectCategory(1, u"All Motions");
  Word a = 'A';
  view->pvMotionStyleKeyDown(view->pvMotionStyle, a, TShiftState{ssCtrl});
  // The full number again: coming back from the favourites refills the list, including the item
  // deleted earlier as a marker.
  EXPECT_EQ(view->pvMotionStyle->SelCount(), presets);
  view->pvMotionStyleKeyDown(view->pvMotionStyle, del, TShiftState());
  EXPECT_EQ(view->pvMotionStyle->Items()->Count(), presets);
  ASSERT_TRUE(resviewtest::WaitThumbs(view->pvMotionStyle, presets));
  // The picture is written only when the environment variable is set; no check depends on it.
  if (const char* out = std::getenv("LUMIVO_SHOT_DIR"))
    SaveWindowToPng(viewForm->Handle(), UTF8ToString(std::string(out) + "/motionview.png"));
  view->pvMotionStyle->Items()->ClearPhotos();
  DeInitMotionMgr();
}

// A cell shows two lines of a caption, so longer names are cut there and
// some read alike ("Zoom Out from Bottom"): resting on an item names it
// whole, ahead of the list's hint.
TEST_F(MotionResViewTest, EveryItemsTipNamesItWhole) {
  ASSERT_TRUE(InitMotionMgr());
  view->Activate();
  TKXPhotoList* items = view->pvMotionStyle->Items();
  ASSERT_EQ(items->Count(), GetDefaultMotionCount());
  ASSERT_TRUE(view->pvMotionStyle->OnInfoTip);
  std::set<UnicodeString> firstLines;
  for (int i = 0; i < items->Count(); ++i) {
    TKXPhotoItem* item = items->GetItem(i);
    // The handler changes this string in place. It starts as the caption and must end as the
    // caption, a line break and the list's hint.
    UnicodeString tip = item->Caption();  // what the list hands its handler
    view->pvMotionStyle->OnInfoTip(view->pvMotionStyle, item, tip);
    const auto lineEnd = tip.find(u'\n');
    ASSERT_NE(lineEnd, UnicodeString::npos) << N(tip);
    EXPECT_EQ(tip.substr(0, lineEnd), item->Caption());
    EXPECT_EQ(tip.substr(lineEnd + 1), GetLangString(u"MotionResTips"));
    firstLines.insert(tip.substr(0, lineEnd));
  }
  // A set drops duplicates, so equal sizes mean that no two motions share a first line.
  EXPECT_EQ(static_cast<int>(firstLines.size()), items->Count()) << "every motion told apart";
  DeInitMotionMgr();
}

// The list's events reach the view: a click previews, a double click
// applies to the selected clips, a click while the page plays pauses it.
TEST_F(MotionResViewTest, ClicksOnTheListPreviewApplyAndPause) {
  Clips("pp");
  SelectClips({1});
  Motions({2, 7});
  Pump();
  // The click goes to the centre of the item's icon. The rectangle is in the list's client
  // coordinates, hence the conversion to screen coordinates.
  const TRect r = view->pvMotionStyle->Items()->GetItem(1)->DisplayRect(drIcon);
  const TPoint at = view->pvMotionStyle->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  vcltest::Click(at.X, at.Y);
  Pump();
  ASSERT_EQ(host.Previews.size(), 1u);
  EXPECT_EQ(MotionOf(host.Previews[0]), "7");
  EXPECT_EQ(view->pvMotionStyle->Selected(), view->pvMotionStyle->Items()->GetItem(1));
  usage.clear();
  // With the click above, three clicks land on one point while the test clock stands still, yet
  // exactly one of them may count as a double click. Only clip 1 is selected, so only it takes
  // motion 7.
  vcltest::Click(at.X, at.Y);
  vcltest::Click(at.X, at.Y);
  Pump();
  EXPECT_EQ(TrackMotions(), (std::vector<std::string>{"", "7"}));
  EXPECT_EQ(UsageCount("apply_motion_click"), 1);
  host.PlayingFromPage = true;
  host.Previews.clear();
  clock.Advance(1000);  // no double click with the last one
  vcltest::Click(at.X, at.Y);
  Pump();
  EXPECT_EQ(host.Pauses, 1);
  EXPECT_FALSE(host.PlayingFromPage);
}

// Chooses another source from within a running fill and checks that the list holds the later
// choice alone, with nothing added by the interrupted fill.
TEST_F(MotionResViewTest, ASourceChosenDuringAFillYieldsOnlyThatSourcesItems) {
  ASSERT_TRUE(InitMotionMgr());
  ASSERT_TRUE(AddFavoriteMotion(4));
  view->SelectCategory(0, u"Favorites");
  // The user picks the favourites while every preset is being listed.
  constexpr UINT kChoose = WM_APP + 28;
  int nested = 0;
  // This window exists only to run code when its message is dispatched; nested counts how often
  // that happened.
  HWND chooser = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != kChoose) return;
    ++nested;
    view->SelectCategory(0, u"Favorites");
  });
  // Posted and not sent: a sent message would run at once, before the fill begins, while this one
  // waits until the fill lets messages through.
  PostMessage(chooser, kChoose, 0, 0);
  view->SelectCategory(1, u"All Motions");
  DeallocateHWnd(chooser);
  // Guards the test itself. Nothing pumps messages between the fill and this point, so a count of
  // 1 means the choice really came in the middle.
  EXPECT_EQ(nested, 1) << "the choice came during the fill";
  EXPECT_EQ(view->Source, static_cast<Byte>(TMotionSource::Favorite));
  EXPECT_TRUE(view->ShowsFavorites()) << "the source box shows what is listed";
  // Motion 4 is the only favourite. A larger count would mean that the outer fill went on adding
  // presets after the nested one.
  ASSERT_EQ(view->pvMotionStyle->Items()->Count(), 1);
  EXPECT_EQ(view->MotionIdOf(view->pvMotionStyle->Items()->GetItem(0)), 4);
  view->pvMotionStyle->Items()->ClearPhotos();
  DeInitMotionMgr();
}

// Builds a second view the way the panel does, through the registered maker, and checks that it
// works once its host and service are handed over.
TEST_F(MotionResViewTest, ThePanelMakesTheViewAndHandsItItsNeighbours) {
  RegisterResourceViews();
  TForm* panel = MakeForm(700, 0, 300, 300);
  // This local hides the fixture's list of the same name until the test ends.
  IResourceView* made = MakeResourceView(TResourceType::Motion, panel);
  auto* frame = dynamic_cast<TMotionResViewFrame*>(made);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pvMotionStyle->HoverTime(), 6) << "from the design";
  TResourceViewDeps deps;
  deps.Host = &host;
  deps.Service = service.get();
  made->SetDependencies(deps);
  // Clips hands the service to the fixture's own view, not to this frame, which relies on the
  // dependencies set above. The track is still empty, so no new project is started in between.
  Clips("p");
  frame->pvMotionStyle->Items()->ClearPhotos();
  TResourceListItem item;
  item.Data = 5;
  TPhotoViewResourceList::For(*frame->pvMotionStyle).AddItem(item);
  frame->RandomToAll();
  // The list has a single motion, so the random draw can only give 5.
  EXPECT_EQ(TrackMotions(), (std::vector<std::string>{"5"}));
  // The makers are registered globally and would outlive the test, so they are taken out again
  // here.
  for (TResourceType type : {TResourceType::Transition, TResourceType::Motion, TResourceType::Style})
    SetResourceViewMaker(type, nullptr);
}

}  // namespace
