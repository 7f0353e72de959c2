// The clip-art, effect, preset-music and intro/credit views on a fake page
// host over the real project model and timeline view (advanced project of
// three photos): applying through the scripted editors and the timeline
// service, previews over the cursor snapshot, the click that pauses the
// page, drags of one item, the music view's own player playing into memory,
// the template positions the intro/credit editor gets, usage events, and
// the panel making the four views.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "controls/KXButton.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/PlayView.h"
#include "resources/ClipArtResView.h"
#include "resources/EffectResView.h"
#include "resources/IntroCreditResView.h"
#include "resources/MediaResViews.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/PreAudioResView.h"
#include "resources/RQResource.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/ResourceEditors.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/media/SoundSink.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

#include "FakeResourcePageHost.h"
#include "ResViewTestSupport.h"
#include "ResourceTestSupport.h"

namespace {

using projecttest::N;

// The path is joined as it stands: no separator is added after the program folder, and whether the
// file exists is not checked.
UnicodeString Shipped(const char16_t* rel) { return ComMgrProgramFolder() + u"Resource/" + rel; }

// Asks the element for each interface in turn and takes the file from the first that answers. An
// element with none of the three gives an empty string, so a comparison with a real path fails
// instead of crashing.
UnicodeString FileOf(ITimelineObj* element) {
  WideString file;
  if (const TComPtr<IFlashClipArt> clip = TComPtr<ITimelineObj>(element).As<IFlashClipArt>()) clip->GetFile(&file);
  else if (const TComPtr<IFlashEffect> effect = TComPtr<ITimelineObj>(element).As<IFlashEffect>()) effect->GetFile(&file);
  else if (const TComPtr<IIntroCredit> title = TComPtr<ITimelineObj>(element).As<IIntroCredit>()) title->GetFile(&file);
  return file;
}

// The four views share one host and one service, so anything a test leaves there (a playing page,
// a snapshot, a drop mark) is seen by the next view it touches. Tests drive the views by calling
// their event handlers directly and then read what reached the host, the service, the rows and the
// usage list.
class MediaResViewsTest : public tlstest::TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
    StartProject(pmAdvanced);
    // Starts 0, 4 and 8 with length 4 each, so the photos follow one another without a gap.
    for (Integer i = 0; i < 3; ++i) Place(MainTrack().Get(), NewPhoto().Get(), i * 4.0, 4.0);
    MainTrack()->Update();
    service->ReloadMainRow();
    viewForm = MakeForm(0, 320, 640, 480);
    clipArt = CreateClipArtRewViewFrame(viewForm);
    effect = CreateEffectResViewFrame(viewForm);
    music = CreatePreAudioResViewFrame(viewForm);
    intro = CreateIntroCreditResViewFrame(viewForm);
    TResourceViewDeps deps;
    deps.Host = &host;
    deps.Service = service.get();
    deps.OnIntroCreditChanged = [this](IIntroCredit*, IIntroCredit*) { ++introChanges; };
    // The views get their host and service before the form is shown, so no handler run by the
    // showing meets a view without them.
    for (IResourceView* view : Views()) view->SetDependencies(deps);
    viewForm->Show();
    Pump();
  }
  // The editor hooks are global and often capture locals of a test body that has already ended, so
  // they go first. The form and its views go next, while the host and service they point to still
  // exist, and the base fixture comes last.
  void TearDown() override {
    SetShowClipArtEditorProc(nullptr);
    SetResetClipArtElementProc(nullptr);
    SetShowIntroCreditEditorProc(nullptr);
    delete viewForm;
    // The form was deleted just above; its pointer must leave the list as well, or the base
    // teardown would come upon a dead form.
    made.erase(std::remove(made.begin(), made.end(), viewForm), made.end());
    // The hook captures this fixture, so it must not outlive it.
    SetReportUsageProc(nullptr);
    TimelineServiceTest::TearDown();
  }

  std::vector<IResourceView*> Views() const { return {clipArt, effect, music, intro}; }

  // List items of the files (captions "Item 0", ...).
  static void Items(TKXPhotoView* list, const std::vector<UnicodeString>& files) {
    // Clearing first makes positions start at 0 again, so a second call replaces the list and
    // "Item 0" is files[0] once more.
    list->Items()->ClearPhotos();
    for (size_t i = 0; i < files.size(); ++i) {
      TResourceListItem item;
      item.Caption = u"Item " + IntToStr(static_cast<int>(i));
      item.FileName = files[i];
      TPhotoViewResourceList::For(*list).AddItem(item);
    }
  }
  // Leaves exactly the given items selected and focuses the first one named; an empty list clears
  // both selection and focus. The indexes must exist in the list, so fill it first.
  static void Select(TKXPhotoView* list, std::initializer_list<int> indexes) {
    TKXPhotoList* items = list->Items();
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(false);
    for (int i : indexes) items->GetItem(i)->SetSelected(true);
    list->SetItemFocused(indexes.size() > 0 ? items->GetItem(*indexes.begin()) : nullptr);
  }
  // Tests rely on the order: 0 is the cat, 1 is the sun. The list holds the .jpg pictures, while
  // the editor, previews and drags are expected to name the .swf beside them.
  void ClipArts() {
    Items(clipArt->pvClipArt, {Shipped(u"ClipArt/Animals/Cat.jpg"), Shipped(u"ClipArt/Environment/Sun.jpg")});
  }
  void Effects() { Items(effect->pvEffect, {Shipped(u"Effects/Snow.jpg"), Shipped(u"Effects/Hearts.jpg")}); }
  // Unlike the other lists, this one holds the playable files themselves, so a drag carries the
  // same .mp3 name the list has.
  void Musics() {
    Items(music->pvPreAudio, {Shipped(u"Music/Sunny Day.mp3"), Shipped(u"Music/Quiet Lake.mp3")});
  }
  void Titles() {
    Items(intro->pvIntroCredit, {Shipped(u"IntroCredit/TheEnd.png"), Shipped(u"IntroCredit/TitleFade.png")});
  }
  Integer RowCount(const TComPtr<INVItemList>& row) const { return tlstest::Count(row.Get()); }
  // A picture file standing for the page's snapshot at the cursor.
  UnicodeString SnapshotFile() {
    // The name is fixed, so a later call writes the same file again. The bytes are no real
    // picture; the tests that use it compare its path and check whether it exists.
    const std::string path = folder.Sub("cursor-snapshot.jpg");
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the path is handed out.
    std::ofstream(path, std::ios::binary) << "jpeg";
    return UTF8ToString(path);
  }

  // The views keep a pointer to this member, which is why TearDown deletes their form while the
  // fixture is still whole.
  TFakeResourcePageHost host;
  TForm* viewForm = nullptr;
  TClipArtRewViewFrame* clipArt = nullptr;
  TEffectResViewFrame* effect = nullptr;
  TPreAudioResViewFrame* music = nullptr;
  TIntroCreditResViewFrame* intro = nullptr;
  // Event names in the order reported; the second argument of the hook is dropped.
  std::vector<std::string> usage;
  // Calls of the change handler handed to the views through their dependencies.
  int introChanges = 0;
};

TEST_F(MediaResViewsTest, ClipArtApplyPlacesOnlyWhenTheEditorConfirmsAndDeletesTheSnapshotBothWays) {
  ClipArts();
  Select(clipArt->pvClipArt, {1});
  struct TCase {
    const char* name;
    bool confirm, storyboard;
    Integer placed;
    std::vector<std::string> events;
  };
  // The row grows and the event is reported only on a confirmed editor. The timeline view is asked
  // for only when, in addition, the page stood in the storyboard, so the three cases expect 1, 0
  // and 0 showings.
  const TCase cases[] = {
      {"confirmed, from the storyboard", true, true, 1, {"apply_clipart_btn"}},
      {"cancelled", false, true, 0, {}},
      {"confirmed, on the timeline", true, false, 1, {"apply_clipart_btn"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    usage.clear();
    host.TimelineViewShown = host.MainWindowRaised = 0;
    host.StoryboardView = c.storyboard;
    // Each apply deletes the snapshot, so every case needs a fresh one.
    host.Snapshot = SnapshotFile();
    std::vector<std::string> steps;
    IFlashClipArt* reset = nullptr;
    // Both hooks write into one list of steps, which proves that the element is reset before the
    // editor opens; the stored pointer proves that it is the same element.
    SetResetClipArtElementProc([&](IFlashClipArt* element) {
      reset = element;
      steps.push_back("reset");
    });
    SetShowClipArtEditorProc([&](IFlashClipArt* element, Integer aspect, const UnicodeString& file,
                                 const UnicodeString& background) {
      steps.push_back("editor");
      EXPECT_EQ(element, reset);
      EXPECT_EQ(aspect, GetProjectWizardAspect());
      EXPECT_EQ(file, Shipped(u"ClipArt/Environment/Sun.swf"));
      EXPECT_EQ(background, host.Snapshot);
      // Checked from inside the editor hook, while the view is still waiting for its answer. The
      // check after the apply then finds the file gone, so the deletion has to come after the
      // editor returns, for either answer.
      EXPECT_TRUE(WideFileExists(background)) << "the snapshot lives while the editor runs";
      return c.confirm;
    });
    // The project is not rebuilt between cases, so the count is relative: the third case starts
    // with the clip placed by the first.
    const Integer before = RowCount(Mgr()->GetClipArtRow(0));
    clipArt->actApplyExecute(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"reset", "editor"}));
    EXPECT_EQ(RowCount(Mgr()->GetClipArtRow(0)), before + c.placed);
    EXPECT_FALSE(WideFileExists(host.Snapshot));
    EXPECT_EQ(usage, c.events);
    EXPECT_EQ(host.TimelineViewShown, c.placed && c.storyboard ? 1 : 0);
    // The main window is raised for a placed clip in either view, unlike the switch to the
    // timeline.
    EXPECT_EQ(host.MainWindowRaised, c.placed);
  }
  EXPECT_TRUE(RowsMatchTracks());
  // This hook refers to the steps and the pointer declared inside the loop, which are gone by now.
  // Left in place, the next apply would write into dead variables.
  SetResetClipArtElementProc(nullptr);
  SetShowClipArtEditorProc([](IFlashClipArt*, Integer, const UnicodeString&, const UnicodeString&) { return false; });
  // The page's placeholder picture (no element at the cursor) is the program's own: it stays.
  const std::filesystem::path placeholder = UTF8Encode(ComMgrProgramFolder()) + "Resource/Subtitle.jpg";
  // The placeholder may already lie in the resource folder. It is created only if absent and
  // removed only if created here, so a shipped copy is left as it was.
  const bool had = std::filesystem::exists(placeholder);
  if (!had) std::ofstream(placeholder, std::ios::binary) << "jpeg";
  host.Snapshot = UTF8ToString(placeholder.string());
  clipArt->actApplyExecute(nullptr);
  EXPECT_TRUE(std::filesystem::exists(placeholder));
  if (!had) std::filesystem::remove(placeholder);
  // Two selected: nothing happens.
  usage.clear();
  // Apply needs exactly one selected item. The hook fails the test if an editor opens, and the
  // empty usage list shows that nothing was reported either.
  Select(clipArt->pvClipArt, {0, 1});
  SetShowClipArtEditorProc([](IFlashClipArt*, Integer, const UnicodeString&, const UnicodeString&) -> bool {
    ADD_FAILURE() << "no editor with two selected";
    return true;
  });
  clipArt->actApplyExecute(nullptr);
  EXPECT_TRUE(usage.empty());
}

TEST_F(MediaResViewsTest, ADoubleClickRunsNoClickPreviewWhileTheEditorRuns) {
  ClipArts();
  Titles();
  Select(clipArt->pvClipArt, {0});
  Select(intro->pvIntroCredit, {0});
  // A click handled while the modal editor runs (its button-up, say).
  SetShowClipArtEditorProc([&](IFlashClipArt*, Integer, const UnicodeString&, const UnicodeString&) {
    // The flag has to be up for as long as the editor runs, because the click handler called next
    // looks the same as a user's single click and must be swallowed.
    EXPECT_TRUE(clipArt->DoubleClicking);
    clipArt->pvClipArtClick(clipArt->pvClipArt);
    return false;
  });
  int introEditors = 0;
  SetShowIntroCreditEditorProc([&](TComponent*, Integer, TNVTimelineService*, const TIntroCreditChangedProc&,
                                   Integer, TIntroCreditKind) {
    ++introEditors;
    // A double click from within the editor must return without opening another one; otherwise
    // this hook would call itself again and again. The count of 1 below confirms it.
    intro->pvIntroCreditDblClick(intro->pvIntroCredit);  // no second editor meanwhile
    EXPECT_TRUE(intro->DoubleClicking);
    intro->pvIntroCreditClick(intro->pvIntroCredit);
    return true;
  });
  clipArt->pvClipArtDblClick(clipArt->pvClipArt);
  intro->pvIntroCreditDblClick(intro->pvIntroCredit);
  EXPECT_TRUE(host.Previews.empty());
  EXPECT_EQ(introEditors, 1);
  // Only the title's editor answered true. The clip-art editor answered false, so its double click
  // leaves no event, and the nested double click adds none.
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_intro_click"}));
  EXPECT_FALSE(clipArt->DoubleClicking);
  EXPECT_FALSE(intro->DoubleClicking);
  EXPECT_FALSE(intro->Applying);
  // An editor that fails leaves neither flag set.
  SetShowClipArtEditorProc([](IFlashClipArt*, Integer, const UnicodeString&, const UnicodeString&) -> bool {
    throw std::runtime_error("editor failed");
  });
  // The exception must pass through the handler to the caller, yet the flag has to be lowered on
  // the way out. If it stayed up, the view would ignore single clicks from then on.
  EXPECT_THROW(clipArt->pvClipArtDblClick(clipArt->pvClipArt), std::runtime_error);
  EXPECT_FALSE(clipArt->DoubleClicking);
  // Afterwards a click previews again.
  clipArt->pvClipArtClick(clipArt->pvClipArt);
  intro->pvIntroCreditClick(intro->pvIntroCredit);
  // The count is asserted before the entries are read, as the next lines index into the vector.
  ASSERT_EQ(host.Previews.size(), 2u);
  EXPECT_EQ(host.Previews[0], clipArt->PreviewObject());
  EXPECT_EQ(host.Previews[1], intro->PreviewObject());
}

TEST_F(MediaResViewsTest, PreviewsPlayTheItemsSceneOverTheCursorSnapshot) {
  ClipArts();
  Effects();
  Titles();
  Select(clipArt->pvClipArt, {1});
  Select(effect->pvEffect, {0});
  Select(intro->pvIntroCredit, {1});
  const UnicodeString first = SnapshotFile();
  // Only the clip art is clicked with this temporary file as the snapshot; the host gets a shipped
  // picture before the other two. Each element's background thus tells which snapshot was current
  // at its click.
  host.Snapshot = first;
  clipArt->pvClipArtClick(clipArt->pvClipArt);
  host.Snapshot = Shipped(u"A.jpg");
  effect->pvEffectClick(effect->pvEffect);
  intro->pvIntroCreditClick(intro->pvIntroCredit);
  ASSERT_EQ(host.Previews.size(), 3u);
  struct TCase {
    const char* name;
    ITimelineObj* element;
    UnicodeString file, background;
  };
  // The title's empty background means that no picture is compared for it; its background kind is
  // checked after the loop instead.
  const TCase cases[] = {
      {"clip art", clipArt->PreviewObject(), Shipped(u"ClipArt/Environment/Sun.swf"), first},
      {"effect", effect->PreviewObject(), Shipped(u"Effects/Snow.swf"), Shipped(u"A.jpg")},
      {"title", intro->PreviewObject(), Shipped(u"IntroCredit/TitleFade.swf"), u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host.Previews[i], c.element);
    EXPECT_FALSE(host.PreviewReloads[i]);
    EXPECT_EQ(FileOf(c.element), c.file);
    // Starting from -1 makes a call that leaves the times untouched fail, since 0 is the expected
    // start.
    TMediaTime start = -1, stop = -1;
    c.element->GetTimes(&start, &stop);
    EXPECT_EQ(start, 0);
    // A previewed scene runs four seconds from zero, whatever its kind.
    EXPECT_EQ(stop, 4 * MediaTimeUnitsPerSecond);
    if (!c.background.empty()) {
      WideString background;
      TComPtr<ITimelineObj>(c.element).As<IFlashMerge>()->GetMergePicture(&background);
      EXPECT_EQ(background, c.background);
    }
  }
  Integer kind = 0;
  TComPtr<ITimelineObj>(intro->PreviewObject()).As<IIntroCredit>()->GetBackgroundKind(&kind);
  EXPECT_EQ(kind, bkTemplate);
  // The host has moved on to another snapshot, but the clip art's preview element still names this
  // file, so it must not be deleted yet.
  EXPECT_TRUE(WideFileExists(first)) << "the clip art still shows it";
  // The next preview replaces the element's picture and lets the old one go.
  clipArt->pvClipArtClick(clipArt->pvClipArt);
  // The second click gives the element the shipped picture in place of the temporary one. Nothing
  // uses the old file any more, and the view removes it.
  EXPECT_FALSE(WideFileExists(first));
  EXPECT_EQ(host.Previews.back(), clipArt->PreviewObject()) << "made once, played again";
  // Two selected: no preview.
  host.Previews.clear();
  // With two items selected there is no single scene to show, so the click is ignored.
  Select(effect->pvEffect, {0, 1});
  effect->pvEffectClick(effect->pvEffect);
  EXPECT_TRUE(host.Previews.empty());
}

// The pause happens at mouse down, and the click that follows belongs to the same press. The view
// must remember that and skip one preview, but not the one after it.
TEST_F(MediaResViewsTest, AClickWhileThePagePlaysPausesInsteadOfPreviewing) {
  ClipArts();
  Effects();
  Titles();
  Select(clipArt->pvClipArt, {0});
  Select(effect->pvEffect, {0});
  Select(intro->pvIntroCredit, {0});
  struct TCase {
    const char* name;
    std::function<void()> press, click;
  };
  // The two title cases go through the OnMouseDown properties instead of a named method, so they
  // also cover that the handler is attached both to the list and to the frame around it.
  const TCase cases[] = {
      {"clip art", [&] { clipArt->pvClipArtMouseDown(clipArt->pvClipArt, mbLeft, TShiftState(), 5, 5); },
       [&] { clipArt->pvClipArtClick(clipArt->pvClipArt); }},
      {"effect", [&] { effect->pvEffectMouseDown(effect->pvEffect, mbLeft, TShiftState(), 5, 5); },
       [&] { effect->pvEffectClick(effect->pvEffect); }},
      {"title, on the list", [&] { intro->pvIntroCredit->OnMouseDown(intro->pvIntroCredit, mbLeft, TShiftState(), 5, 5); },
       [&] { intro->pvIntroCreditClick(intro->pvIntroCredit); }},
      {"title, on the frame", [&] { intro->OnMouseDown(intro, mbLeft, TShiftState(), 5, 5); },
       [&] { intro->pvIntroCreditClick(intro->pvIntroCredit); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.Previews.clear();
    host.Pauses = 0;
    // Set once per case. The second press relies on the first having stopped the page, so it finds
    // nothing to pause and its click previews.
    host.PlayingFromPage = true;
    c.press();
    c.click();
    EXPECT_EQ(host.Pauses, 1);
    EXPECT_TRUE(host.Previews.empty());
    // The page stands paused now: the next click previews.
    c.press();
    c.click();
    EXPECT_EQ(host.Previews.size(), 1u);
  }
}

TEST_F(MediaResViewsTest, TheEndOfADragAfterADropPreviewsNothing) {
  ClipArts();
  Effects();
  Musics();
  Titles();
  Select(clipArt->pvClipArt, {0});
  Select(effect->pvEffect, {0});
  Select(music->pvPreAudio, {0});
  Select(intro->pvIntroCredit, {0});
  struct TCase {
    const char* name;
    std::function<void()> endDrag;
    // The music view plays loops in its own player and never asks the host for a preview, so it
    // expects 0 here and the others 1.
    size_t previewsWithoutDrop;
  };
  const TCase cases[] = {
      {"clip art", [&] { clipArt->pvClipArtEndDrag(clipArt->pvClipArt, nullptr, 0, 0); }, 1},
      {"effect", [&] { effect->pvEffectEndDrag(effect->pvEffect, nullptr, 0, 0); }, 1},
      {"music", [&] { music->pvPreAudioEndDrag(music->pvPreAudio, nullptr, 0, 0); }, 0},
      {"title", [&] { intro->pvIntroCreditEndDrag(intro->pvIntroCredit, nullptr, 0, 0); }, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.Previews.clear();
    // The mark stands for a drop that was accepted. The first end of drag must use it up without a
    // preview; the second finds it cleared and acts like a drag that dropped nothing.
    host.Dropped = true;
    c.endDrag();
    EXPECT_TRUE(host.Previews.empty());
    EXPECT_FALSE(host.Dropped);
    c.endDrag();
    EXPECT_EQ(host.Previews.size(), c.previewsWithoutDrop);
  }
}

TEST_F(MediaResViewsTest, ADragCarriesTheOneSelectedItem) {
  ClipArts();
  Effects();
  Musics();
  Titles();
  struct TView {
    const char* name;
    TKXPhotoView* list;
    std::function<void()> start;
    // The value the timeline manager's DraggedKind must have after the drag starts; it stays 0
    // when nothing is carried.
    Integer kind;
    // The payload the drag left (kind "file" or "index:set").
    std::function<std::string()> payload;
    // The payload expected when only item 1 is selected.
    std::string one;
  };
  // The start-drag handlers leave their payload in fields of the service, so the cases read it
  // from there and not from the drag object, which they start as null.
  TNVTimelineService& s = *service;
  const TView views[] = {
      {"clip art", clipArt->pvClipArt, [&] { TDragObject* d = nullptr; clipArt->pvClipartStartDrag(clipArt->pvClipArt, d); },
       51, [&] { return N(s.DragClipArtFile); }, N(Shipped(u"ClipArt/Environment/Sun.swf"))},
      {"effect", effect->pvEffect, [&] { TDragObject* d = nullptr; effect->pvEffectStartDrag(effect->pvEffect, d); }, 50,
       [&] { return N(s.DragEffectFile); }, N(Shipped(u"Effects/Hearts.swf"))},
      {"music", music->pvPreAudio, [&] { TDragObject* d = nullptr; music->pvPreAudioStartDrag(music->pvPreAudio, d); }, 52,
       [&] { return N(s.DragPresetAudioFile); }, N(Shipped(u"Music/Quiet Lake.mp3"))},
      {"title", intro->pvIntroCredit,
       [&] { TDragObject* d = nullptr; intro->pvIntroCreditStartDrag(intro->pvIntroCredit, d); }, 61,
       [&] { return std::to_string(s.DragIntroCreditIndex) + (s.DragIntroCreditSet ? ":set" : ":unset"); }, "1:set"},
  };
  for (const TView& v : views) {
    for (int selected : {0, 1, 2}) {
      SCOPED_TRACE(std::string(v.name) + " with " + std::to_string(selected) + " selected");
      // Everything is put back before each round, so a payload left by the previous view or
      // selection cannot pass for a new one.
      s.DragClipArtFile = s.DragEffectFile = s.DragPresetAudioFile = u"";
      s.DragIntroCreditIndex = 0;
      s.DragIntroCreditSet = false;
      Mgr()->DraggedKind = 0;
      if (selected == 0) Select(v.list, {});
      else if (selected == 1) Select(v.list, {1});
      else Select(v.list, {0, 1});
      // Read after the reset, this is what an unused payload looks like: empty for the files and
      // "0:unset" for the title. With zero or two items selected, the drag must leave it so.
      const std::string none = v.payload();
      v.start();
      EXPECT_EQ(v.payload(), selected == 1 ? v.one : none);
      EXPECT_EQ(Mgr()->DraggedKind, selected == 1 ? v.kind : 0);
    }
  }
}

TEST_F(MediaResViewsTest, ApplyFollowsTheSelectionAndThePagesPlayback) {
  ClipArts();
  Effects();
  Musics();
  Titles();
  struct TView {
    TKXPhotoView* list;
    TAction* action;
    TKXButton* button;
    // Runs the view's update handler by hand, so the result does not depend on when the
    // application gets round to updating its actions.
    std::function<void()> update;
  };
  const TView views[] = {
      {clipArt->pvClipArt, clipArt->actApply, clipArt->btnApplyClipart,
       [&] { bool h = false; clipArt->actUpdateUpdate(clipArt->actApply, h); }},
      {effect->pvEffect, effect->actApply, effect->btnApplyEffect,
       [&] { bool h = false; effect->actUpdateUpdate(effect->actApply, h); }},
      {music->pvPreAudio, music->actApply, music->btnApplyPreAudio,
       [&] { bool h = false; music->actUpdateUpdate(music->actApply, h); }},
      {intro->pvIntroCredit, intro->actApply, intro->btnApplyIntroCredit,
       [&] { bool h = false; intro->actUpdateUpdate(intro->actApply, h); }},
  };
  struct TCase {
    std::vector<int> selected;
    bool playing, enabled;
  };
  // Enabled in just one of the four cases: exactly one item selected and the page not playing. The
  // last case has the right selection and fails on playback alone.
  const TCase cases[] = {{{}, false, false}, {{0}, false, true}, {{0, 1}, false, false}, {{0}, true, false}};
  for (const TView& v : views) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(N(v.list->Name()) + " " + std::to_string(c.selected.size()) + (c.playing ? " playing" : ""));
      // Select takes a braced list and not a vector, so it only clears here and the items are
      // marked one by one. No item has the focus then, which shows that the action goes by the
      // selection.
      Select(v.list, {});
      for (int i : c.selected) v.list->Items()->GetItem(i)->SetSelected(true);
      host.PlayingFromPage = c.playing;
      v.update();
      EXPECT_EQ(v.action->Enabled(), c.enabled);
      // The button is checked apart from the action, since the user sees the button.
      EXPECT_EQ(v.button->Enabled(), c.enabled);
    }
  }
  EXPECT_EQ(N(clipArt->btnApplyClipart->Caption()), "Apply");
}

TEST_F(MediaResViewsTest, EffectAndMusicApplyReportTheirEventsPlacedOrNot) {
  Effects();
  Musics();
  Select(effect->pvEffect, {0});
  Select(music->pvPreAudio, {1});
  host.StoryboardView = true;
  effect->actApplyExecute(nullptr);
  music->pvPreAudioDblClick(music->pvPreAudio);
  EXPECT_EQ(RowCount(Mgr()->GetEffectRow(0)), 1);
  EXPECT_EQ(RowCount(Mgr()->GetPresetAudioRow(0)), 1);
  // Two items were placed after the page stood in the storyboard, yet the timeline view was asked
  // for once.
  EXPECT_EQ(host.TimelineViewShown, 1);
  EXPECT_TRUE(RowsMatchTracks());
  // Enter applies; the effect view reports nothing for it, the music view as for a double click.
  Word enter = VK_RETURN;
  effect->pvEffectKeyDown(effect->pvEffect, enter, TShiftState());
  music->pvPreAudioKeyDown(music->pvPreAudio, enter, TShiftState());
  // Enter inserts a second item in each row, although only the music view reports it.
  EXPECT_EQ(RowCount(Mgr()->GetEffectRow(0)), 2);
  EXPECT_EQ(RowCount(Mgr()->GetPresetAudioRow(0)), 2);
  // Without a timeline the insertions fail; the events are still reported.
  TResourceViewDeps noTimeline;
  // The service is left at its default here while the host stays, so the views can still talk to
  // the page but have nowhere to insert.
  noTimeline.Host = &host;
  effect->SetDependencies(noTimeline);
  music->SetDependencies(noTimeline);
  effect->pvEffectDblClick(effect->pvEffect);
  music->actApplyExecute(nullptr);
  // Six applies give five events: effect button, music double click, music Enter, effect double
  // click, music button. Enter in the effect view is the silent one, and the last two are reported
  // though nothing was placed.
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_effect_btn", "apply_audio_click", "apply_audio_click",
                                             "apply_effect_click", "apply_audio_btn"}));
  // Nothing selected: nothing applied, nothing reported.
  usage.clear();
  Select(effect->pvEffect, {});
  Select(music->pvPreAudio, {});
  effect->actApplyExecute(nullptr);
  music->actApplyExecute(nullptr);
  EXPECT_TRUE(usage.empty());
}

// The view hands the editor a number and not a file, and the editor looks it up in a list it fills
// itself. The hook repeats that lookup on its own list, so equal file names prove that both sides
// count alike.
TEST_F(MediaResViewsTest, TheEditorGetsTheTemplatePositionItsOwnFillGives) {
  intro->Activate();
  const int count = intro->pvIntroCredit->Items()->Count();
  // With three or more templates, the positions 0, count - 1 and 1 used below are all different.
  ASSERT_GE(count, 3);
  std::vector<std::string> got;
  bool confirm = true;
  SetShowIntroCreditEditorProc([&](TComponent* owner, Integer aspect, TNVTimelineService* s,
                                   const TIntroCreditChangedProc& changed, Integer index, TIntroCreditKind kind) {
    EXPECT_EQ(owner, intro);
    EXPECT_EQ(aspect, GetProjectWizardAspect());
    EXPECT_EQ(s, service.get());
    EXPECT_EQ(kind, TIntroCreditKind::Intro);
    // The editor lists the templates itself.
    restest::TMemoryResourceList own;
    TRQResource(GetSetupIniPath()).FillIntroCreditView(own);
    // Equal length comes first: if one side skipped or added a template, the positions after it
    // would shift.
    EXPECT_EQ(static_cast<int>(own.Items.size()), count);
    // A bad index is reported as a failure and cancelled, so it never reaches the vector access
    // below.
    if (index < 0 || index >= static_cast<Integer>(own.Items.size())) {
      ADD_FAILURE() << "index " << index;
      return false;
    }
    got.push_back(N(own.Items[index].FileName));
    // The change is announced through the callback before the hook returns, as a confirming editor
    // would do; a cancelled one stays silent.
    if (confirm) changed(nullptr, nullptr);
    return confirm;
  });
  std::vector<std::string> shown;
  // First, last, then back to the second, so an index that merely counts up or sticks at its first
  // value is caught.
  for (int i : {0, count - 1, 1}) {
    Select(intro->pvIntroCredit, {i});
    shown.push_back(N(intro->Kit().FileOf(intro->pvIntroCredit->Selected())));
    intro->actApplyExecute(nullptr);
  }
  EXPECT_EQ(got, shown);
  EXPECT_EQ(introChanges, 3);
  EXPECT_EQ(host.MainWindowRaised, 3);
  EXPECT_EQ(usage, (std::vector<std::string>{"apply_intro_btn", "apply_intro_btn", "apply_intro_btn"}));
  // Cancelled: no event, no change.
  usage.clear();
  // The hook captured this variable by reference, so the installed editor now cancels without
  // being set again.
  confirm = false;
  intro->actApplyExecute(nullptr);
  EXPECT_TRUE(usage.empty());
  EXPECT_EQ(introChanges, 3);
  // Filled once: a second showing keeps the list.
  intro->pvIntroCredit->Items()->ClearPhotos();
  intro->Activate();
  // The list was emptied by hand, so an unchanged count of 0 shows that Activate remembers having
  // filled it and does not go by whether it is empty.
  EXPECT_EQ(intro->pvIntroCredit->Items()->Count(), 0);
}

// The music view's own player on the real player module, its sound into memory.
class MediaResViewsSoundTest : public MediaResViewsTest {
protected:
  // The opener is replaced before the base fixture builds the views, so the music view's player
  // finds the memory sink from its first sound on.
  void SetUp() override {
    before = SetSoundSinkOpener([this](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
      auto sink = std::make_shared<TMemorySoundSink>(rate, channels);
      // The sink is shared between the player and this list, so the samples can still be read
      // whatever the player does with its own pointer.
      sinks.push_back(sink);
      return sink;
    });
    MediaResViewsTest::SetUp();
  }
  void TearDown() override {
    // The views and their player go first, while the memory opener is still installed; the former
    // opener returns only after that.
    MediaResViewsTest::TearDown();
    SetSoundSinkOpener(before);
  }
  template <class C>
  void PumpUntil(C cond) {
    // Messages are handled before the condition is looked at, and the thread sleeps until the next
    // one arrives. There is no time limit, so the condition must be one that a later message is
    // bound to follow.
    for (;;) {
      Application->ProcessMessages();
      if (cond()) return;
      WaitMessage();
    }
  }
  TSoundSinkOpener before;
  std::vector<std::shared_ptr<TMemorySoundSink>> sinks;
};

TEST_F(MediaResViewsSoundTest, AClickPlaysTheLoopInTheViewsOwnPlayer) {
  music->Activate();
  ASSERT_GE(music->pvPreAudio->Items()->Count(), 2);
  // Stays set for the whole test: the music view must play its loop without pausing the page,
  // which the check of PauseCalls at the end confirms.
  host.PlayingFromPage = true;
  for (int item : {0, 1}) {
    SCOPED_TRACE(item);
    Select(music->pvPreAudio, {item});
    music->pvPreAudioClick(music->pvPreAudio);
    // Checked before any message is pumped, so playback has to begin within the click handler
    // itself.
    EXPECT_EQ(music->AudioPlayer->State(), TPlayState::Playing);
    ASSERT_TRUE(music->AudioPlayer->GetSource());
    EXPECT_EQ(GetMediaFileName(music->AudioPlayer->GetSource().Get()),
              music->Kit().FileOf(music->pvPreAudio->Selected()));
    PumpUntil([&] { return !sinks.empty(); });
    const std::shared_ptr<TMemorySoundSink> sink = sinks.back();
    // Half a second: the shipped loops may open softly.
    sink->WaitWritten(24000);
    const std::vector<float> got = sink->WrittenSinceFlush();
    // The samples are interleaved for two channels, so 24000 frames make at least 48000 values.
    ASSERT_GE(got.size(), 24000u * 2);
    float loudest = 0;
    // The absolute value counts, as samples swing to both sides of zero; one clear peak is enough
    // to tell the loop from silence.
    for (float v : got) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.01f) << "the loop is heard";
  }
  EXPECT_EQ(host.PauseCalls, 0) << "the page's playback is not the music view's";
  EXPECT_TRUE(host.Previews.empty());
}

TEST_F(MediaResViewsTest, ClipArtCategoriesFillOnACodeChangeAndFavouritesSortByCaption) {
  // The first argument is the code that decides whether to refill; the second is the caption kept
  // for the view. Code 0 is the favourites, 1 everything and 2 the Animals group here.
  clipArt->SelectClipArtCategory(1, u"All Clip Art");
  const int all = clipArt->pvClipArt->Items()->Count();
  EXPECT_GT(all, 10);
  Items(clipArt->pvClipArt, {Shipped(u"ClipArt/Animals/Cat.jpg")});  // a marker a refill would drop
  clipArt->SelectClipArtCategory(1, u"All Clip Art");
  // One item means that the marker survived; a refill would have brought back the full list.
  EXPECT_EQ(clipArt->pvClipArt->Items()->Count(), 1) << "the same code again";
  clipArt->SelectClipArtCategory(2, u"Animals");
  EXPECT_EQ(clipArt->pvClipArt->Items()->Count(), 8);  // the shipped Animals group
  EXPECT_EQ(N(clipArt->CategoryCaption), "Animals");
  // Favourites: two added from the group, the later one first; listed by caption.
  std::string early = N(clipArt->pvClipArt->Items()->GetItem(0)->Caption());
  std::string late = N(clipArt->pvClipArt->Items()->GetItem(2)->Caption());
  // Items 0 and 2 may stand in either caption order, so the names are swapped if needed to make
  // early the smaller one.
  const bool inOrder = early < late;
  if (!inOrder) std::swap(early, late);
  // The later caption is added first. If item 0 sorts before item 2 the order is 2, 0, otherwise
  // 0, 2, so a list kept in order of adding would fail the caption checks below.
  for (int i : {inOrder ? 2 : 0, inOrder ? 0 : 2}) {
    Select(clipArt->pvClipArt, {i});
    // Has to run before the menu click: one menu item serves both adding and removing, and this
    // call sets which it is, 1 in a group and 0 in the favourites.
    clipArt->PrepareClipArtPopup();
    EXPECT_EQ(clipArt->FavoriteMenuMode, 1);
    EXPECT_TRUE(clipArt->miApply->Enabled());
    clipArt->miAddOrDeleteClick(nullptr);
  }
  EXPECT_EQ(usage, (std::vector<std::string>{"favorite_clipart", "favorite_clipart"}));
  clipArt->SelectClipArtCategory(0, u"Favorites");
  // Fetched again for the favourites and still used after the deletion below, where its count must
  // have dropped.
  TKXPhotoList* items = clipArt->pvClipArt->Items();
  ASSERT_EQ(items->Count(), 2);
  EXPECT_EQ(N(items->GetItem(0)->Caption()), early);
  EXPECT_EQ(N(items->GetItem(1)->Caption()), late);
  clipArt->PrepareClipArtPopup();
  EXPECT_EQ(clipArt->FavoriteMenuMode, 0);
  EXPECT_EQ(N(clipArt->miAddOrDelete->Caption()), "Remove From Favorite");
  // Delete in the favourites removes the selected one from the view and the settings.
  Select(clipArt->pvClipArt, {0});
  Word del = VK_DELETE;
  clipArt->pvClipArtKeyDown(clipArt->pvClipArt, del, TShiftState());
  EXPECT_EQ(items->Count(), 1);
  // Choosing the current code again would not refill the list. Going to another category and back
  // forces the favourites to be read anew, which shows that the deletion was stored and not just
  // drawn.
  clipArt->SelectClipArtCategory(1, u"All Clip Art");
  clipArt->SelectClipArtCategory(0, u"Favorites");
  EXPECT_EQ(clipArt->pvClipArt->Items()->Count(), 1);
}

TEST_F(MediaResViewsTest, ThePanelShowsEachViewFilledAndHandedItsDependencies) {
  // The panel makes its views through registered makers, so they must be in place before a type is
  // shown.
  RegisterMediaResourceViews();
  TForm* parent = MakeForm(0, 0, 600, 440);
  TResourceMgrFrame* panel = CreateResourceMgrFrame(parent, 1);
  panel->SetHost(&host);
  panel->SetTimelineService(service.get());
  int changes = 0;
  // A counter of its own, apart from the fixture's introChanges, so the title view reached below
  // must have got its handler from the panel.
  panel->SetIntroCreditHandler([&](IIntroCredit*, IIntroCredit*) { ++changes; });
  panel->Mode = 1;
  panel->ApplyProjectMode(1);
  parent->Show();
  struct TCase {
    TResourceType type;
    std::function<TKXPhotoView*(IResourceView*)> list;
  };
  const TCase cases[] = {
      {TResourceType::ClipArt, [](IResourceView* v) { return dynamic_cast<TClipArtRewViewFrame*>(v)->pvClipArt; }},
      {TResourceType::Effect, [](IResourceView* v) { return dynamic_cast<TEffectResViewFrame*>(v)->pvEffect; }},
      {TResourceType::PreAudio, [](IResourceView* v) { return dynamic_cast<TPreAudioResViewFrame*>(v)->pvPreAudio; }},
      {TResourceType::IntroCredit,
       [](IResourceView* v) { return dynamic_cast<TIntroCreditResViewFrame*>(v)->pvIntroCredit; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    panel->ShowResourceType(static_cast<Integer>(c.type));
    Pump();
    IResourceView* view = panel->View(c.type);
    // Stops here if the panel made no view, since the next lines go through the pointer.
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Frame()->Visible());
    EXPECT_GT(c.list(view)->Items()->Count(), 2) << "filled on showing";
  }
  // The title view got the page's handler: the editor's OK reaches it.
  auto* titles = dynamic_cast<TIntroCreditResViewFrame*>(panel->View(TResourceType::IntroCredit));
  Select(titles->pvIntroCredit, {0});
  SetShowIntroCreditEditorProc([](TComponent*, Integer, TNVTimelineService* s, const TIntroCreditChangedProc& changed,
                                  Integer, TIntroCreditKind) {
    changed(nullptr, nullptr);
    // The answer is OK only if the panel also passed the service on. The change has been announced
    // by then, so the count covers the handler alone.
    return s != nullptr;
  });
  titles->actApplyExecute(nullptr);
  EXPECT_EQ(changes, 1);
  // The makers are global, so they are taken out again and later tests start without them.
  for (TResourceType type :
       {TResourceType::ClipArt, TResourceType::Effect, TResourceType::PreAudio, TResourceType::IntroCredit})
    SetResourceViewMaker(type, nullptr);
}

TEST_F(MediaResViewsTest, ViewsDrawTheirThumbnails) {
  effect->Activate();
  music->Activate();
  intro->Activate();
  clipArt->SelectClipArtCategory(1, u"All Clip Art");
  // Names, lists and frames are matched by position, so the three arrays must keep the same order.
  const char* const names[] = {"clipartview", "effectview", "musicview", "introcreditview"};
  TKXPhotoView* const lists[] = {clipArt->pvClipArt, effect->pvEffect, music->pvPreAudio, intro->pvIntroCredit};
  TCustomFrame* const frames[] = {clipArt, effect, music, intro};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    // The four frames share one form; showing one at a time keeps the others from covering it
    // while its thumbnails are drawn.
    for (TCustomFrame* f : frames) f->SetVisible(f == frames[i]);
    Pump();
    EXPECT_GT(lists[i]->Items()->Count(), 2);
    // The items in sight (the first group's, for clip art under group headings).
    ASSERT_TRUE(resviewtest::WaitThumbs(lists[i], 3));
    // Three items are waited for and three are checked, which the count above 2 makes possible.
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(lists[i]->Items()->GetItem(k)->ThumbDone) << k;
    // Pictures are saved only when this variable names a folder, one PNG per view; without it the
    // test writes no files.
    if (const char* out = std::getenv("LUMIVO_SHOT_DIR"))
      SaveWindowToPng(viewForm->Handle(), UTF8ToString(std::string(out) + "/" + names[i] + ".png"));
  }
}

}  // namespace
