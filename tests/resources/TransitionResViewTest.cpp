// The transition view on a fake page host over the real project model and
// timeline view (advanced project): when a transition can be applied and
// the buttons' enabling, random draws over the whole list, which transition
// the page's handlers get, drags of the focused item, previews between the
// cursor pictures or the samples, the fill on first showing and category
// changes, and the panel's maker.
#include "resources/TransitionResView.h"

#include <map>
#include <set>

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResEditUtils.h"
#include "resources/StyleResView.h"
#include "resources/TransMotionLists.h"
#include "companions/include/AVElement_TLB.h"
#include "core/TransPlugins.h"
#include "platform/display/Display.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

#include "FakeResourcePageHost.h"
#include "ResViewTestSupport.h"

namespace {

using projecttest::N;

class TransitionResViewTest : public tlstest::TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
    StartProject(pmAdvanced);
    viewForm = MakeForm(0, 320, 640, 480);
    view = CreateTranslationResViewFrame(viewForm, &host, service.get(), nullptr);
    view->Filled = true;  // the tests list their own items; a test of the fill clears it
    viewForm->Show();
    Pump();
  }
  void TearDown() override {
    delete viewForm;
    made.erase(std::remove(made.begin(), made.end(), viewForm), made.end());
    SetReportUsageProc(nullptr);
    TimelineServiceTest::TearDown();
  }

  // `count` photos on the main track, shown in the main row.
  void Clips(Integer count) {
    if (tlstest::Count(MainTrack().Get()) > 0) StartProject(pmAdvanced);
    view->SetTimelineService(service.get());
    for (Integer i = 0; i < count; ++i) Place(MainTrack().Get(), NewPhoto().Get(), i * 4.0, 4.0);
    MainTrack()->Update();
    service->ReloadMainRow();
  }
  // Selects the clips of the main row at the indexes (none: no selection).
  void SelectClips(std::initializer_list<Integer> indexes) {
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    row->ClearSelection();
    for (Integer i : indexes) tlstest::Item(row.Get(), i)->Select();
  }
  // List items "t0", "t1", ... with those identifiers.
  void Transitions(int count) {
    TKXPhotoList* items = view->pvResource->Items();
    items->ClearPhotos();
    for (int i = 0; i < count; ++i) {
      TResourceListItem item;
      item.Caption = u"Transition " + IntToStr(i);
      item.FileName = TransitionPicturePath(u"Fade");
      item.Data = reinterpret_cast<Int64>(FavoriteTransitionId(u"t" + IntToStr(i)));
      TPhotoViewResourceList::For(*view->pvResource).AddItem(item);
    }
  }
  void SelectItems(std::initializer_list<int> indexes, int focused = -1) {
    TKXPhotoList* items = view->pvResource->Items();
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
    for (int i : indexes) items->GetItem(i)->SetSelected(true);
    if (focused >= 0) view->pvResource->SetItemFocused(items->GetItem(focused));
  }

  TFakeResourcePageHost host;
  TForm* viewForm = nullptr;
  TTranslationResViewFrame* view = nullptr;
  std::vector<std::string> usage;
};

TEST_F(TransitionResViewTest, ApplyAndRandomFollowTheSelectedClipsTheirArrowsTheClipCount) {
  struct TCase {
    const char* name;
    Integer clips;
    std::vector<Integer> selected;
    bool playing;
    bool can, apply, applyArrow, random, randomArrow;
  };
  const TCase cases[] = {
      {"no clip selected", 2, {}, false, false, false, true, false, true},
      {"the last clip", 2, {1}, false, false, false, true, false, true},
      {"a clip before the last", 2, {0}, false, true, true, true, true, true},
      {"several clips", 2, {0, 1}, false, true, true, true, true, true},
      {"the only clip", 1, {0}, false, false, false, false, false, false},
      {"playing", 2, {0}, true, true, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clips(c.clips);
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    row->ClearSelection();
    for (Integer i : c.selected) tlstest::Item(row.Get(), i)->Select();
    Transitions(3);
    SelectItems({0}, 0);
    host.PlayingFromPage = c.playing;
    EXPECT_EQ(view->CanApplyTransition(), c.can);
    EXPECT_EQ(view->HasSelectedClips(), !c.selected.empty());
    view->UpdateCommands();
    EXPECT_EQ(view->btnApply->Enabled(), c.apply);
    EXPECT_EQ(view->actApply->Enabled(), c.applyArrow);
    EXPECT_EQ(view->btnApplyPop->Enabled(), c.applyArrow);
    EXPECT_EQ(view->btnRandom->Enabled(), c.random);
    EXPECT_EQ(view->actRandom->Enabled(), c.randomArrow);
  }
}

TEST_F(TransitionResViewTest, PopupItemsByKind) {
  Clips(3);
  SelectClips({0});
  Transitions(2);
  SelectItems({0}, 0);
  view->PrepareTransitionPopup(TTransitionPopupKind::ApplyArrow);
  EXPECT_FALSE(view->pmiAddOrDelete->Visible());
  EXPECT_TRUE(view->miApplyToCurrent->Visible() && view->miApplyToCurrent->Enabled());
  EXPECT_TRUE(view->miApplyToAll->Visible() && view->miApplyToAll->Enabled());
  EXPECT_FALSE(view->miRandomToCurrent->Visible());
  view->PrepareTransitionPopup(TTransitionPopupKind::Item);
  EXPECT_TRUE(view->pmiAddOrDelete->Visible());
  view->PrepareTransitionPopup(TTransitionPopupKind::Empty);
  EXPECT_TRUE(view->miRandomToCurrent->Visible());
  EXPECT_FALSE(view->miRandomToCurrent->Enabled()) << "a transition is selected";
  EXPECT_FALSE(view->miApplyToCurrent->Visible());
  view->PrepareTransitionPopup(TTransitionPopupKind::RandomArrow);
  EXPECT_FALSE(view->pmiAddOrDelete->Visible());
  EXPECT_TRUE(view->miRandomToCurrent->Enabled());
  EXPECT_TRUE(view->miRandomToAll->Enabled());
  SelectClips({2});  // the last clip
  view->PrepareTransitionPopup(TTransitionPopupKind::RandomArrow);
  EXPECT_FALSE(view->miRandomToCurrent->Enabled());
  EXPECT_TRUE(view->miRandomToAll->Enabled());
}

TEST_F(TransitionResViewTest, RandomDrawsReachEveryItemTheLastToo) {
  SetResourceRandomSeed(17);
  for (int count : {1, 2, 5}) {
    SCOPED_TRACE(count);
    Transitions(count);
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(N(view->GetRandomTransition()));
    std::set<std::string> all;
    for (int i = 0; i < count; ++i) all.insert("t" + std::to_string(i));
    EXPECT_EQ(drawn, all);
  }
  Transitions(0);
  EXPECT_EQ(view->GetRandomTransition(), u"");
}

TEST_F(TransitionResViewTest, ThePageHandlersGetTheSelectedOrARandomTransition) {
  Clips(3);
  SelectClips({0, 1});
  Transitions(3);
  std::vector<std::string> got;
  view->OnApplyTransitionToSelection = [&] { got.push_back("sel:" + N(view->GetTransitionToApply())); };
  view->OnApplyTransitionToAll = [&] { got.push_back("all:" + N(view->GetTransitionToApply())); };

  view->btnApplyClick(nullptr);  // nothing selected: nothing happens
  view->miApplyToAllClick(nullptr);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(usage.empty());

  SelectItems({2}, 2);
  view->btnApplyClick(nullptr);
  view->miApplyToAllClick(nullptr);
  EXPECT_EQ(got, (std::vector<std::string>{"sel:t2", "all:t2"}));
  got.clear();
  SetResourceRandomSeed(4);
  view->btnRandomClick(nullptr);
  view->miRandomToAllClick(nullptr);
  ASSERT_EQ(got.size(), 2u);
  for (const std::string& g : got) EXPECT_TRUE(g == "sel:t0" || g == "sel:t1" || g == "sel:t2" ||
                                               g == "all:t0" || g == "all:t1" || g == "all:t2") << g;
  EXPECT_FALSE(view->UseSelectedTransition);
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_transition_btn", "apply_all_transition",
                                             "random_current_transition", "random_all_transition"}));
  // Without a selected item the selected mode gives nothing.
  SelectItems({});
  view->UseSelectedTransition = true;
  EXPECT_EQ(view->GetTransitionToApply(), u"");
}

TEST_F(TransitionResViewTest, DragWithSeveralSelectedDragsTheFocusedOneAlone) {
  Transitions(4);
  SelectItems({0, 1, 2}, 1);
  TDragObject* drag = nullptr;
  view->pvResourceStartDrag(view->pvResource, drag);
  EXPECT_EQ(view->pvResource->SelCount(), 1);
  EXPECT_EQ(view->pvResource->Selected(), view->pvResource->Items()->GetItem(1));
  EXPECT_TRUE(service->DragTransitionSet);
  EXPECT_EQ(service->DragTransitionID, u"t1");
  EXPECT_EQ(Mgr()->DraggedKind, 45);
}

// The preview plays between the pictures the page made at the cursor, or
// the samples for those it could not make. The page's files are the view's:
// those of a preview stay while it is shown and go once the next one has
// taken their place, and with the view.
TEST_F(TransitionResViewTest, PreviewPlaysBetweenTheCursorPicturesOrTheSamples) {
  Transitions(2);
  SelectItems({1}, 1);
  struct TCase {
    bool madeA, madeB;
    const char16_t *first, *second;
    bool reload;
  };
  const TCase cases[] = {
      {false, false, u"A.jpg", u"B.jpg", false},
      {true, false, u"cursor-a2.jpg", u"B.jpg", true},
      {true, true, u"cursor-a3.jpg", u"cursor-b3.jpg", true},
  };
  std::vector<UnicodeString> before;  // the files of the last preview
  int n = 0;
  for (const TCase& c : cases) {
    ++n;
    host.SnapshotA = folder.WSub("cursor-a" + std::to_string(n) + ".jpg");
    host.SnapshotB = folder.WSub("cursor-b" + std::to_string(n) + ".jpg");
    // A picture that could not be made may have left a file where it was planned.
    for (const UnicodeString& file : {host.SnapshotA, host.SnapshotB}) testsupport::WriteBytes(file, "picture");
    host.MadeA = c.madeA;
    host.MadeB = c.madeB;
    host.Previews.clear();
    host.PreviewReloads.clear();
    view->PreviewTransition();
    ASSERT_EQ(host.Previews.size(), 1u);
    EXPECT_EQ(host.Previews[0], view->PreviewObject());
    EXPECT_EQ(host.PreviewReloads[0], c.reload);
    WideString first, second, id;
    TComPtr<ITimelineObj>(view->PreviewObject()).As<ITransitionPictures>()->GetPictures(&first, &second);
    EXPECT_EQ(N(WideExtractFileName(first)), N(c.first));
    EXPECT_EQ(N(WideExtractFileName(second)), N(c.second));
    TComPtr<ITimelineObj>(view->PreviewObject()).As<ITransition>()->GetTransitionID(&id);
    EXPECT_EQ(id, u"t1");
    // Held until the next preview, made or not.
    EXPECT_TRUE(WideFileExists(host.SnapshotA) && WideFileExists(host.SnapshotB));
    for (const UnicodeString& file : before) EXPECT_FALSE(WideFileExists(file)) << N(file);
    before = {host.SnapshotA, host.SnapshotB};
  }
  // End of a drag after a drop: no preview, the flag cleared.
  host.Previews.clear();
  host.Dropped = true;
  view->pvResourceEndDrag(view->pvResource, nullptr, 0, 0);
  EXPECT_TRUE(host.Previews.empty());
  EXPECT_FALSE(host.Dropped);

  delete viewForm;
  made.erase(std::remove(made.begin(), made.end(), viewForm), made.end());
  viewForm = nullptr;
  for (const UnicodeString& file : before) EXPECT_FALSE(WideFileExists(file)) << N(file) << " left when the view went";
}

TEST_F(TransitionResViewTest, FilledOnFirstShowingAndOnlyOnACategoryChange) {
  ASSERT_TRUE(InitTransPlugins(0));
  viewForm->SetVisible(false);
  view->Filled = false;
  view->pvResource->Items()->ClearPhotos();
  viewForm->Show();
  Pump();
  const int all = view->pvResource->Items()->Count();
  EXPECT_GT(all, 0) << "every transition under kind headings";
  EXPECT_TRUE(view->Filled);
  Transitions(1);  // a marker a refill would drop
  viewForm->SetVisible(false);
  viewForm->Show();
  EXPECT_EQ(view->pvResource->Items()->Count(), 1) << "filled once";
  view->SelectTransitionCategory(7, view->CategoryCaption);
  view->SelectTransitionCategory(7, UpperCase(view->CategoryCaption));
  EXPECT_EQ(view->pvResource->Items()->Count(), 1) << "the same caption again";
  view->SelectTransitionCategory(static_cast<Byte>(TTransitionCategory::All), u"Everything");
  EXPECT_EQ(view->pvResource->Items()->Count(), all);
  SelectItems({});
  Word del = VK_DELETE;
  view->pvResourceKeyDown(view->pvResource, del, TShiftState());
  EXPECT_EQ(view->pvResource->Items()->Count(), all) << "Delete outside the favourites";
  ASSERT_TRUE(resviewtest::WaitThumbs(view->pvResource, 12));
  if (const char* out = std::getenv("LUMIVO_SHOT_DIR"))
    SaveWindowToPng(viewForm->Handle(), UTF8ToString(std::string(out) + "/transitionview.png"));
  view->pvResource->Items()->ClearPhotos();
  ReleaseTransPlugins();
}

TEST_F(TransitionResViewTest, ThePanelMakesBothViewsOnceRegistered) {
  RegisterResourceViews();
  TForm* panel = MakeForm(700, 0, 300, 300);
  IResourceView* transitions = MakeResourceView(TResourceType::Transition, panel);
  IResourceView* styles = MakeResourceView(TResourceType::Style, panel);
  EXPECT_TRUE(dynamic_cast<TTranslationResViewFrame*>(transitions));
  EXPECT_TRUE(dynamic_cast<TStyleResViewFrame*>(styles));
  TResourceViewDeps deps;
  deps.Host = &host;
  deps.Service = service.get();
  bool applied = false;
  deps.OnApplyTransitionToAll = [&] { applied = true; };
  transitions->SetDependencies(deps);
  auto* frame = static_cast<TTranslationResViewFrame*>(transitions);
  frame->Filled = true;
  frame->pvResource->Items()->ClearPhotos();
  TResourceListItem item;
  item.Data = reinterpret_cast<Int64>(FavoriteTransitionId(u"t0"));
  TPhotoViewResourceList::For(*frame->pvResource).AddItem(item);
  frame->RandomToAll();
  EXPECT_TRUE(applied);
  for (TResourceType type : {TResourceType::Transition, TResourceType::Style}) SetResourceViewMaker(type, nullptr);
}

}  // namespace

namespace {

// The program's windows are not freed when it ends: a snapshot a view still
// holds then is deleted as the program ends, not left in the temporary folder.
TEST(CursorSnapshot, OneStillHeldWhenTheProgramEndsIsDeleted) {
  // The program's end is a child's that runs this test again up to it: the
  // names are the same in both.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string temp = std::filesystem::temp_directory_path().string();
  const UnicodeString held = UTF8ToString(temp + "/held-snapshot.jpg");
  const UnicodeString let = UTF8ToString(temp + "/let-go-snapshot.jpg");
  testsupport::WriteBytes(held, "picture");
  testsupport::WriteBytes(let, "picture");
  EXPECT_EXIT(
      {
        new TCursorSnapshot(held);  // held by a view that is never freed
        TCursorSnapshot(let).Reset();
        testsupport::WriteBytes(let, "a file of the same name made since");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(WideFileExists(held));
  EXPECT_TRUE(WideFileExists(let)) << "a snapshot let go is no longer the program's";
  WideDeleteFile(held);
  WideDeleteFile(let);
}

}  // namespace
