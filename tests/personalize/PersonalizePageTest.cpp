// The personalize page in the real main window: made on the first visit of
// the stage, its mode and views, the slideshow chooser, button states, zoom,
// the splitter and another language's layout.
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXSkinButton.h"
#include "controls/KXSplitter.h"
#include "controls/KXTrackBar.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/ResourcePanelLayout.h"
#include "resources/TimelinePageHost.h"
#include "app/MainForm.h"
#include "app/StagePages.h"
#include "core/MultiLang.h"
#include "platform/vcl/Menus.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;

class PersonalizePageTest : public PersonalizeTest {
protected:
  void Close() {
    delete form;
    form = nullptr;
    page = nullptr;
    Pump();
  }
  void Click(TKXSkinButton* button) {
    form->ClickButton(button);
    Pump();
  }
};

TEST_F(PersonalizePageTest, RegistrationFillsTheMainWindowsPersonalizeSlot) {
  const TCreatePersonalizePageProc before = SetCreatePersonalizePageProc(nullptr);
  RegisterPersonalizePage();
  const TCreatePersonalizePageProc registered = SetCreatePersonalizePageProc(before);
  EXPECT_TRUE(static_cast<bool>(registered));
}

// The first visit makes the page inside the main window, its player
// attached to the window it shows its pictures in.
TEST_F(PersonalizePageTest, TheFirstVisitMakesThePageWithItsPlayerAttached) {
  Open(1);
  ASSERT_NE(Enter(), nullptr);
  EXPECT_EQ(page->Parent(), form);
  EXPECT_EQ(page->MainWindow(), form);
  EXPECT_EQ(Player().attachedTo, page->Player->Handle());
}

// Standard and advanced projects, each in the storyboard and (after a click
// on the Timeline button) the timeline: the control's skin, the resource
// type shown, the menu items of motions, transitions and durations, the
// captions of the add items and the zoom controls.
TEST_F(PersonalizePageTest, ModeAndViewTable) {
  struct Case {
    Integer mode;
    bool timeline;
    const char16_t* skin;
    Integer viewMode;
    TResourceType type;
    bool advancedItems;
    const char16_t* addCaption;
  };
  const Case cases[] = {
      {0, false, u"StaStoryBoardSkin", 0, TResourceType::Style, false, u"PM_AddPhoto"},
      {0, true, u"StaTimelineBoardSkin", 1, TResourceType::Style, false, u"PM_AddPhoto"},
      {1, false, u"StoryBoardSkin", 2, TResourceType::Transition, true, u"PM_AddFromPhotoVideo"},
      {1, true, u"TimelineBoardSkin", 3, TResourceType::Transition, true, u"PM_AddFromPhotoVideo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.timeline ? " timeline" : " storyboard"));
    Open(c.mode);
    ASSERT_NE(Enter(), nullptr);
    usage.clear();
    if (c.timeline) Click(page->btnTimeline_TimelineView);
    EXPECT_EQ(N(page->FTimelineCtrl->SkinName()), N(c.skin));
    EXPECT_EQ(page->ViewMode(), c.viewMode);
    EXPECT_EQ(page->IsStoryboardView(), !c.timeline);
    EXPECT_EQ(page->IsStandardView(), c.mode == 0);
    EXPECT_EQ(page->ResourcePanel()->ResourceType(), c.type);
    EXPECT_EQ(page->btnTimeline_TimelineView->Down(), c.timeline);
    EXPECT_EQ(page->btnTimeline_StoryboardView->Down(), !c.timeline);
    for (TMenuItem* item : {page->miMediasegMotion, page->miDelMotion, page->miDelAllMotion, page->miMediasegTransition,
                            page->miDelTran, page->miDelAllTran, page->miEditCustomMotion, page->miSetDuration,
                            page->miAddFromDevice, page->miFormDevice, page->miMediaSegInsertDV,
                            page->miBlankSegAddDV})
      EXPECT_EQ(item->Visible(), c.advancedItems) << N(item->Name());
    EXPECT_EQ(N(page->miAddMedia->Caption()), N(GetLangString(c.addCaption)));
    for (TControl* zoom : std::initializer_list<TControl*>{page->BtnZoomIn, page->BtnZoomOut, page->pbTimeline_Zoom})
      EXPECT_EQ(zoom->Visible(), c.timeline) << N(zoom->Name());
    if (c.timeline) { EXPECT_EQ(usage, std::vector<std::string>{"timelin_btn"}); }
    // Every entry starts again in the storyboard.
    form->DoNavClick(form->btnOrgnalize);
    Pump();
    Enter();
    EXPECT_TRUE(page->IsStoryboardView());
    EXPECT_TRUE(page->btnTimeline_StoryboardView->Down());
    Close();
  }
}

// Every menu item has its caption from the language file: none is left
// with the design's text or empty.
TEST_F(PersonalizePageTest, EveryMenuItemIsCaptionedFromTheLanguageFile) {
  Open(1);
  Enter();
  for (TPopupMenu* menu : {page->ppmTrack, page->ppmSelected, page->ppmMediaSeg, page->ppmBlankSeg, page->ppmStyle,
                           page->ppmMusic, page->pmDeleteIntroCredit}) {
    std::vector<TMenuItem*> items;
    for (int i = 0; i < menu->Items()->Count(); ++i) items.push_back(menu->Items()->Items(i));
    for (std::size_t i = 0; i < items.size(); ++i) {
      for (int k = 0; k < items[i]->Count(); ++k) items.push_back(items[i]->Items(k));
      EXPECT_FALSE(items[i]->Caption().empty()) << N(items[i]->Name());
    }
  }
  const std::pair<TMenuItem*, const char16_t*> sample[] = {
      {page->miDelAllTran, u"PM_DeleteAllTransition"}, {page->miTrackVolumn, u"PM_SetVolume"},
      {page->miStyleDelAll, u"PM_DeleteAllStyle"},     {page->miMediaSegEditTrans, u"PM_EditTransition"},
      {page->miStyleCopy, u"PM_Copy"},                 {page->miMusicDel, u"PM_DeleteAudio"}};
  for (const auto& [item, id] : sample) EXPECT_EQ(N(item->Caption()), N(GetLangString(id))) << N(item->Name());
}

// The type shown when leaving is the one shown on the next entry; an empty
// slideshow leaves everything else as it is.
TEST_F(PersonalizePageTest, LeavingRemembersTheResourceType) {
  Open(1);
  Enter();
  page->ResourcePanel()->btnEffect->Click();
  form->DoNavClick(form->btnOrgnalize);
  Pump();
  EXPECT_EQ(page->ResourceCategory(), static_cast<Integer>(TResourceType::Effect));
  Enter();
  EXPECT_EQ(page->ResourcePanel()->ResourceType(), TResourceType::Effect);
}

// The chooser lists the slideshows and makes the chosen one current; an
// index past the last makes slideshow 0 current and the list follows.
TEST_F(PersonalizePageTest, TheSlideshowListChoosesTheCurrentSlideshow) {
  Open(1, 3);
  Doc()->SetCurrentSlideshowIndex(1);
  Enter();
  ASSERT_EQ(page->cbxSlideshowList->Items()->Count(), 3);
  EXPECT_EQ(N(page->cbxSlideshowList->Items()->Strings(2)), N(Doc()->GetSlideshowName(2)));
  EXPECT_EQ(page->cbxSlideshowList->ItemIndex(), 1);
  page->SelectSlideshow(2);
  EXPECT_EQ(Doc()->GetCurrentSlideshowIndex(), 2);
  page->cbxSlideshowList->Items()->Add(u"stray");
  page->SelectSlideshow(3);
  EXPECT_EQ(Doc()->GetCurrentSlideshowIndex(), 0);
  EXPECT_EQ(page->cbxSlideshowList->ItemIndex(), 0);
}

// The splitter snaps the left column to a multiple of 128: down below a
// remainder of 55, else up.
TEST_F(PersonalizePageTest, TheSplitterSnapsTheColumnWidth) {
  Open(1);
  Enter();
  const std::pair<int, int> cases[] = {{401, 384}, {438, 384}, {439, 512}, {384, 384}, {520, 512}};
  for (const auto& [asked, snapped] : cases) {
    int size = asked;
    bool accept = false;
    page->spHorzCanResize(page->spHorz, size, accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(size, snapped) << asked;
  }
}

// Zoom In and Out step the slider, the timeline zooms one step per tick,
// and the buttons are disabled at the ends.
TEST_F(PersonalizePageTest, ZoomStepsTheTimelineAndDisablesAtTheEnds) {
  Open(1);
  Enter();
  Clips(3);
  Click(page->btnTimeline_TimelineView);
  TNVTimeLineMgr* mgr = page->TimeLineMgr();
  EXPECT_EQ(page->pbTimeline_Zoom->Position(), 4);
  for (int i = 0; i < 4; ++i) Click(page->BtnZoomIn);
  EXPECT_EQ(page->pbTimeline_Zoom->Position(), 8);
  EXPECT_FALSE(mgr->CanZoomIn());
  EXPECT_FALSE(page->BtnZoomIn->Enabled());
  EXPECT_TRUE(page->BtnZoomOut->Enabled());
  Click(page->BtnZoomIn);  // nothing past the end
  EXPECT_EQ(page->pbTimeline_Zoom->Position(), 8);
  for (int i = 0; i < 8; ++i) Click(page->BtnZoomOut);
  EXPECT_EQ(page->pbTimeline_Zoom->Position(), 0);
  EXPECT_FALSE(mgr->CanZoomOut());
  EXPECT_TRUE(page->BtnZoomIn->Enabled());
  EXPECT_FALSE(page->BtnZoomOut->Enabled());
  // A jump of several ticks zooms as many steps.
  page->pbTimeline_Zoom->SetPosition(3);
  EXPECT_EQ(page->pbTimeline_Zoom->Tag(), 3);
  EXPECT_TRUE(page->BtnZoomIn->Enabled());
  EXPECT_TRUE(page->BtnZoomOut->Enabled());
  for (int i = 0; i < 5; ++i) mgr->ZoomIn();
  EXPECT_FALSE(mgr->CanZoomIn());
}

// Button states: {player state, slider held, focused item, empty slideshow, source} →
// Play, Stop, slider, Edit, Delete, Music and Subtitle.
TEST_F(PersonalizePageTest, ButtonStatesTable) {
  struct Case {
    const char* name;
    bool clips;
    const char* player;
    bool focusClip;
    bool play, stop, edit, del, music;
  };
  // player: "stopped", "playing", "paused", "held" (the slider's thumb held
  // while playing), "preview" or "preview stopped".
  const Case cases[] = {
      {"empty", false, "stopped", false, false, false, false, false, true},
      {"clips, stopped", true, "stopped", false, true, false, false, false, true},
      {"clips, focused", true, "stopped", true, true, false, true, true, true},
      {"playing", true, "playing", true, true, true, false, false, false},
      {"paused", true, "paused", true, true, true, true, true, true},
      {"slider held while playing", true, "held", true, true, true, false, false, false},
      // A photo previewed on its own over an empty slideshow: Play stays
      // for the slideshow, Stop follows the preview's own state.
      {"preview playing", false, "preview", false, true, true, false, false, false},
      {"preview stopped", false, "preview stopped", false, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(1);
    Enter();
    if (c.clips) Clips(2);
    page->UpdateButtons();
    TNVTimeLineMgr* mgr = page->TimeLineMgr();
    if (c.focusClip) mgr->SetFocusedItem(mgr->GetMainRow(0) ? nvtls::ItemAt(mgr->GetMainRow(0).Get(), 0).Get() : nullptr);
    const std::string player = c.player;
    if (player.rfind("preview", 0) == 0) {
      page->PageHost()->PreviewResourceObject(NewPhoto().Get(), true);
      if (player == "preview stopped") page->Player->Stop();
    } else if (player != "stopped") {
      page->FBtnPlayClick(page->btnPlay);
    }
    if (player == "paused") page->FBtnPlayClick(page->btnPlay);
    if (player == "held") page->PBTrackButtonDown(page->PB);
    page->UpdateButtons();
    EXPECT_EQ(page->btnPlay->Enabled(), c.play);
    EXPECT_EQ(page->PB->Enabled(), c.play);
    EXPECT_EQ(page->btnStop->Enabled(), c.stop);
    EXPECT_EQ(page->btnTimeline_Edit->Enabled(), c.edit);
    EXPECT_EQ(page->btnTimeline_Delete->Enabled(), c.del);
    EXPECT_EQ(page->btnTimeline_AddMusic->Enabled(), c.music);
    EXPECT_EQ(page->btnTimeline_AddText->Enabled(), c.music);
    Close();
  }
}

// A language other than English moves the slideshow list to make room for
// a longer label.
TEST_F(PersonalizePageTest, AnotherLanguageMovesTheSlideshowList) {
  Open(1);
  Enter();
  EXPECT_EQ(page->cbxSlideshowList->Left(), 105);
  Close();
  SelectEnglishAs("DEU");
  Open(1);
  Enter();
  EXPECT_EQ(page->cbxSlideshowList->Left(), 129);
  EXPECT_EQ(page->cbxSlideshowList->Width(), 324);
}

}  // namespace

namespace {

using namespace perstest;

class PersonalizeRepairTest : public PersonalizeTest {
protected:
  // Per style of main track 0: its slots and photos; and every photo in order.
  std::vector<std::pair<Integer, Integer>> Counts(std::vector<ITimelineObj*>* photos = nullptr) {
    std::vector<std::pair<Integer, Integer>> out;
    const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
    Integer n = 0;
    main->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> element;
      main->GetItem(i, element.Put());
      const TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
      Integer slots = 0, count = 0;
      style->GetSlotCount(&slots);
      style->GetPhotoCount(&count);
      out.emplace_back(slots, count);
      for (Integer p = 0; photos && p < count; ++p) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(p, photo.Put());
        photos->push_back(photo.Get());
      }
    }
    return out;
  }
};

// After the organize stage took photos out of a standard slideshow, the
// first visit pours the photos into the styles again in their order, and
// the last style is one of exactly as many slots as it keeps photos; the
// rows show the repaired track.
TEST_F(PersonalizeRepairTest, StylesAreFilledAgainAfterTheOrganizeStageRemovedPhotos) {
  Open(0);
  Styles({3, 2, 2});
  std::vector<ITimelineObj*> before;
  Counts(&before);
  // Two photos of the first style and one of the last go.
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  TComPtr<ITimelineObj> first, last;
  main->GetItem(0, first.Put());
  main->GetItem(2, last.Put());
  first.As<IFlashSprite>()->RemovePhoto(2);
  first.As<IFlashSprite>()->RemovePhoto(0);
  last.As<IFlashSprite>()->RemovePhoto(1);
  const std::vector<ITimelineObj*> kept = {before[1], before[3], before[4], before[5]};
  ASSERT_NE(Enter(), nullptr);
  std::vector<ITimelineObj*> after;
  EXPECT_EQ(Counts(&after), (std::vector<std::pair<Integer, Integer>>{{3, 3}, {1, 1}}));
  EXPECT_EQ(after, kept);
  TNVTimeLineMgr* mgr = page->TimeLineMgr();
  EXPECT_EQ(nvtls::CountOf(mgr->GetMainRow(0).Get()), 2);
}

}  // namespace

namespace {

using namespace perstest;

class PersonalizeTitlesTest : public PersonalizeTest {};

// Before a new project the main window has the page hide the intro and
// credit items that the slideshow's titles show.
TEST_F(PersonalizeTitlesTest, TheMainWindowHidesTheTitlesItems) {
  Open(1);
  Enter();
  Clips(2);
  TComPtr<IIntroCredit> intro, credit;
  ASSERT_TRUE(CreateIntroCredit(intro));
  ASSERT_TRUE(CreateIntroCredit(credit));
  Doc()->GetCurrentSlideshow()->SetIntro(intro.Get());
  Doc()->GetCurrentSlideshow()->SetCredit(credit.Get());
  page->TimelineService()->MirrorIntroItem();
  page->TimelineService()->MirrorCreditItem();
  INVTimelineMgr* view = page->TimeLineMgr()->Timeline();
  TComPtr<INVControlItem> item;
  ASSERT_EQ(view->GetIntroItem(item.Put()), S_OK);
  ASSERT_TRUE(item);
  form->PersonalizePage()->HideIntroAndCredit();
  item = nullptr;
  view->GetIntroItem(item.Put());
  EXPECT_FALSE(item);
  item = nullptr;
  view->GetCreditItem(item.Put());
  EXPECT_FALSE(item);
}

}  // namespace
