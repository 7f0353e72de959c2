// The disc preview frame over a recording player, on a project of the real
// project model: digit entry, key enabling, titles and menu pages, the end
// of a title, menu clicks, the render messages and the default skin.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayerTestSupport.h"
#include "model/players/Preview.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using playertest::FakePlayerFactory;
using playertest::TFakePlayer;

// Tests build a project first and a frame on it second. Loops that need a fresh start delete the
// frame at the end of each round, before the next MakeProject replaces the document that the frame
// was made on.
class PreviewTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    form = MakeForm(0, 0, 700, 440);
  }
  void TearDown() override {
    doc.reset();
    ProjectFrontTest::TearDown();
  }
  // A project of `titles` slideshows and `pages` menu pages, and the frame
  // on it.
  void MakeProject(int titles, int pages) {
    // Assigning drops the previous document, so a loop can call this again and start each time
    // from a new project.
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(pmAdvanced));
    for (int i = 0; i < titles; ++i) {
      TComPtr<ITimeline> show;
      ASSERT_TRUE(doc->AddSlideshow(show));
    }
    for (int i = 0; i < pages; ++i) {
      TComPtr<IMenuPage> page;
      ASSERT_TRUE(CreateComObjectFromDll(CLSID_MenuPage, MenuVideoModuleName, page));
      ASSERT_EQ(doc->GetDVDMenuMgr()->AddPage(page.Get()), S_OK);
    }
  }
  TPreviewFrame* MakeFrame() {
    frame = CreatePreviewFrame(form, doc.get());
    // The factory's last player is the one the new frame was given. The pointer is renewed here
    // because a second frame comes with a player of its own.
    player = &players.Last();
    return frame;
  }
  // The frame entered as the designer enters it.
  TPreviewFrame* Enter() {
    MakeFrame();
    // The order matters: entering loads the first menu page, and the playing state set last starts
    // what has been loaded.
    frame->PreparePreview();
    frame->EnterPreview();
    frame->UpdateNavAndSeekBar();
    frame->SetPlayState(TPlayState::Playing);
    return frame;
  }
  void Key(int digit) {
    // Zero has a handler of its own; 1 to 9 share one and are told apart by the button passed as
    // the sender.
    if (digit == 0) frame->btnNum0Click(frame->btnNum0);
    else frame->btnNumClick(frame->DigitKey(digit));
  }
  // Titles count from 1 and slideshows from 0, so Title(2) is slideshow 1. The document keeps the
  // object alive after the temporary references are gone; the tests use the pointer for comparing
  // identity only.
  ITimelineObj* Title(int number) { return doc->GetSlideshow(number - 1).As<ITimelineObj>().Get(); }
  ITimelineObj* Page(int index) { return doc->GetDVDMenu(index).As<ITimelineObj>().Get(); }
  Integer CurrentPage() {
    // Stays -1 if the menu manager does not write an index.
    Integer index = -1;
    doc->GetDVDMenuMgr()->GetCurrentIndex(&index);
    return index;
  }

  FakePlayerFactory players;
  std::unique_ptr<TNVProjDoc> doc;
  TForm* form = nullptr;
  TPreviewFrame* frame = nullptr;
  TFakePlayer* player = nullptr;
};

// 599'999'999 is one unit short of 60 seconds and must not round up. 3661 seconds are 3600 + 60 +
// 1. Hours run past 99 without being cut to two digits, and a negative time shows as zero.
TEST(PreviewTime, WholeSecondsTruncated) {
  const struct {
    TMediaTime time;
    const char16_t* text;
  } cases[] = {
      {0, u"00:00:00"},
      {599'999'999, u"00:00:59"},
      {3661 * MediaTimeUnitsPerSecond, u"01:01:01"},
      {100 * 3600 * MediaTimeUnitsPerSecond, u"100:00:00"},
      {-5 * MediaTimeUnitsPerSecond, u"00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPreviewTime(c.time), c.text) << c.time;
}

// Two digits are read as tens and units. 1 then 5 makes 15, more than the 12 titles, so the first
// digit alone counts; 0 then 7 makes 7; 0 then 0 makes no title number, and no source is loaded.
TEST_F(PreviewTest, DigitEntry) {
  MakeProject(12, 1);
  struct Case {
    const char* name;
    bool twoDigits;
    std::vector<int> keys;
    int playing;  // the title played, -1 none
  };
  const Case cases[] = {
      {"1 then 5 of 12: above the count, so title 1", true, {1, 5}, 1},
      {"0 then 7", true, {0, 7}, 7},
      {"0 then 0: nothing", true, {0, 0}, -1},
      {"one digit: 3", false, {3}, 3},
      {"one digit entry ignores 0", false, {0}, -1},
  };
  // A new frame for each case, so no digit or entry mode carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enter();
    // A new frame takes one digit, and one click on this key switches it to two.
    if (c.twoDigits) frame->btnNum10Click(frame->btnNum10);
    EXPECT_EQ(frame->OneDigitEntry(), !c.twoDigits);
    // A caption that no key would produce here, so the zero time expected below proves that the
    // entry reset the label.
    frame->lblMinLen->SetCaption(u"00:00:42");
    // Empties the record of calls made while entering; the counts below then cover the digit keys
    // alone.
    player->Take();
    for (int key : c.keys) Key(key);
    EXPECT_EQ(frame->PlayingTitle(), c.playing);
    if (c.playing > 0) {
      EXPECT_EQ(player->source.Get(), Title(c.playing));
      EXPECT_EQ(frame->SelectedTitle(), c.playing);
      EXPECT_EQ(player->Count("Play"), 1);
    } else {
      EXPECT_EQ(player->Count("SetSource"), 0);
    }
    // A lone 0 in one digit entry is ignored altogether, so neither the mode nor the label
    // changes. 0 then 0 plays nothing either, yet it still leaves the menu for title mode and
    // resets the time.
    if (!(c.keys.size() == 1 && c.keys[0] == 0)) {
      EXPECT_EQ(frame->Mode(), TPreviewMode::Title);
      EXPECT_EQ(frame->lblMinLen->Caption(), u"00:00:00");
    }
    // A digit is held only while a second one is awaited. Each case here ends with its entry
    // complete, so -1 is expected.
    EXPECT_EQ(frame->FirstDigit(), c.keys.size() == 1 && c.twoDigits ? c.keys[0] : -1);
    delete frame;
  }
}

TEST_F(PreviewTest, TheTwoDigitSwitchChangesGlyphAndHint) {
  MakeProject(12, 1);
  MakeFrame();
  EXPECT_EQ(frame->btnNum10->GlyphSkinName(), u"Button10_");
  EXPECT_EQ(frame->btnNum10->Hint(), GetLangString(u"INF_SingleChannel"));
  // Pressed in one digit mode, this 1 must not survive the switch as the first half of a two digit
  // number.
  Key(1);
  frame->btnNum10Click(frame->btnNum10);
  EXPECT_EQ(frame->btnNum10->GlyphSkinName(), u"Button10_ _");
  EXPECT_EQ(frame->btnNum10->Hint(), GetLangString(u"INF_Dual_Channel"));
  EXPECT_EQ(frame->FirstDigit(), -1);
  // The name alone proves little: it must also be found as a part in the skin.
  ASSERT_NE(frame->btnNum10->GlyphSkinPart(), nullptr);
}

TEST_F(PreviewTest, KeysFollowTheNumberOfTitles) {
  // 9 and 10 lie on either side of the limit where one digit no longer reaches every title. With 9
  // titles all of 1 to 9 are on while 0 and the two digit switch are off; with 10 those two come
  // on as well.
  for (int titles : {9, 10, 0}) {
    SCOPED_TRACE(titles);
    MakeProject(titles, 1);
    Enter();
    for (int digit = 1; digit <= 9; ++digit) EXPECT_EQ(frame->DigitKey(digit)->Enabled(), titles >= digit) << digit;
    EXPECT_EQ(frame->btnNum0->Enabled(), titles >= 10);
    EXPECT_EQ(frame->btnNum10->Enabled(), titles >= 10);
    // Without titles the transport keys are all off.
    EXPECT_EQ(frame->btnPlay->Enabled() || frame->btnPause->Enabled() || frame->btnStop->Enabled(), titles > 0);
    EXPECT_TRUE(frame->btnMenu->Enabled());
    delete frame;
  }
}

TEST_F(PreviewTest, NextAndPreviousTitles) {
  MakeProject(5, 1);
  Enter();
  // The same pair of keys steps through menu pages in menu mode and through titles in title mode,
  // and the hints change with it.
  EXPECT_EQ(frame->btnPrevious->Hint(), GetLangString(u"INF_PreviousMenu"));
  Key(4);
  EXPECT_EQ(frame->btnNext->Hint(), GetLangString(u"INF_NextSlide"));
  EXPECT_TRUE(frame->btnNext->Enabled());
  EXPECT_TRUE(frame->btnPrevious->Enabled());
  frame->btnNextClick(frame->btnNext);
  EXPECT_EQ(frame->PlayingTitle(), 5);
  EXPECT_EQ(player->source.Get(), Title(5));
  EXPECT_FALSE(frame->btnNext->Enabled());
  // Calling the handler directly gets past the disabled button, so the handler has to stop at
  // title 5 by itself.
  frame->btnNextClick(frame->btnNext);  // the last title: nothing
  EXPECT_EQ(frame->SelectedTitle(), 5);
  frame->btnPreviousClick(frame->btnPrevious);
  EXPECT_EQ(frame->PlayingTitle(), 4);
  Key(1);
  EXPECT_FALSE(frame->btnPrevious->Enabled());
}

TEST_F(PreviewTest, TheEndOfATitle) {
  struct Case {
    const char* name;
    int title;
    bool loop;
    int next;  // the title played next, -1: the menu page
  };
  // With looping on, title 2 is followed by 2 + 1 = 3, but after title 3 there is no 4 and the
  // menu returns. With looping off the menu returns after title 2 already.
  const Case cases[] = {
      {"title 2 of 3, titles one after another", 2, true, 3},
      {"title 3 of 3, titles one after another: no title 4", 3, true, -1},
      {"title 2 of 3, back to the menu", 2, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProject(3, 2);
    ASSERT_EQ(doc->GetDVDSetting()->SetLoop(c.loop ? -1 : 0), S_OK);
    Enter();
    // In menu mode this steps from page 0 to page 1. Coming back to page 1 later shows that the
    // end of a title returns to the current page and not to the first.
    frame->btnNextClick(frame->btnNext);  // menu page 1 is the current one
    ASSERT_EQ(CurrentPage(), 1);
    Key(c.title);
    // Removes the Play of the title just chosen, so that the single Play counted at the end
    // belongs to what follows the title.
    player->Take();
    player->Send(npeComplete);
    if (c.next > 0) {
      EXPECT_EQ(frame->PlayingTitle(), c.next);
      EXPECT_EQ(player->source.Get(), Title(c.next));
      EXPECT_EQ(frame->Mode(), TPreviewMode::Title);
    } else {
      EXPECT_EQ(frame->PlayingTitle(), -1);
      EXPECT_EQ(player->source.Get(), Page(1));
      EXPECT_EQ(frame->Mode(), TPreviewMode::Menu);
      // The seek bar belongs to titles and is hidden while a menu page is shown.
      EXPECT_FALSE(frame->vtbPlayProcess->Visible());
    }
    // A source loaded into a playing view is started.
    EXPECT_EQ(player->Count("Play"), 1);
    delete frame;
  }
}

TEST_F(PreviewTest, MenuPagesAndMenuClicks) {
  // Targets number the titles first and the pages after them. With 2 titles, targets 0 and 1 are
  // titles 1 and 2, and targets 2 to 4 are pages 0 to 2; target 4 is therefore page 4 - 2 = 2.
  MakeProject(2, 3);
  Enter();
  // The first entry loaded page 0, and Play plays it.
  EXPECT_TRUE(frame->Started());
  EXPECT_EQ(player->source.Get(), Page(0));
  EXPECT_EQ(frame->Mode(), TPreviewMode::Menu);
  EXPECT_FALSE(frame->btnPrevious->Enabled());
  frame->btnPreviousClick(frame->btnPrevious);  // the first page: nothing
  EXPECT_EQ(CurrentPage(), 0);

  // A click on a frame leading to title 2 (target 1).
  player->SendTarget(1);
  EXPECT_EQ(frame->Mode(), TPreviewMode::Title);
  EXPECT_EQ(frame->PlayingTitle(), 2);
  EXPECT_EQ(frame->SelectedTitle(), 2);
  EXPECT_EQ(player->source.Get(), Title(2));
  EXPECT_TRUE(frame->vtbPlayProcess->Visible());

  // A click on a button leading to page 2 (target c + 2).
  player->SendTarget(4);
  EXPECT_EQ(frame->Mode(), TPreviewMode::Menu);
  EXPECT_EQ(CurrentPage(), 2);
  EXPECT_EQ(frame->PlayingTitle(), -1);
  EXPECT_EQ(player->source.Get(), Page(2));
  EXPECT_FALSE(frame->btnNext->Enabled());
  frame->btnNextClick(frame->btnNext);  // the last page: nothing
  EXPECT_EQ(CurrentPage(), 2);
  // A page that is not there leads nowhere.
  player->Take();
  // 9 - 2 would be page 7 of three, so the player must receive no call at all.
  player->SendTarget(9);
  EXPECT_TRUE(player->Take().empty());

  frame->btnPreviousClick(frame->btnPrevious);
  EXPECT_EQ(CurrentPage(), 1);
  EXPECT_EQ(player->source.Get(), Page(1));
  // The menu key goes to page 0 even from another menu page; it does not stay on the current one.
  frame->btnMenuClick(frame->btnMenu);
  EXPECT_EQ(CurrentPage(), 0);
  EXPECT_EQ(player->source.Get(), Page(0));
}

TEST_F(PreviewTest, AProjectWithoutMenuPages) {
  MakeProject(2, 0);
  Enter();
  Key(2);
  // With no page to go to, the key must leave title 2 as the source and the frame in title mode.
  frame->btnMenuClick(frame->btnMenu);
  EXPECT_EQ(frame->Mode(), TPreviewMode::Title);
  EXPECT_EQ(player->source.Get(), Title(2));
}

TEST_F(PreviewTest, TransportKeysAndTheSeekBar) {
  MakeProject(3, 1);
  Enter();
  EXPECT_FALSE(frame->btnPlay->Enabled());
  EXPECT_TRUE(frame->btnPause->Enabled());
  Key(2);
  frame->btnPauseClick(frame->btnPause);
  EXPECT_TRUE(frame->btnPlay->Enabled());
  EXPECT_FALSE(frame->btnPause->Enabled());
  player->Take();
  frame->btnPlayClick(frame->btnPlay);  // on from the pause
  // Play alone, without a new source or a seek, so the title goes on from where it was paused.
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"Play"}));

  // 50 on the bar of a 120 second title is half of it, 60 seconds, shown as 00:01:00.
  player->SendProgress(50, 120);
  EXPECT_EQ(frame->vtbPlayProcess->Position(), 50);
  EXPECT_EQ(frame->lblMinLen->Caption(), u"00:01:00");

  // Pressing the bar's button pauses the player, a change seeks to the bar's position and
  // releasing plays on. The position is set before OnChange is called because the handler reads it
  // from the bar.
  frame->vtbPlayProcess->OnTrackButtonDown(frame->vtbPlayProcess);
  EXPECT_TRUE(frame->Seeking());
  frame->vtbPlayProcess->SetPosition(25);
  frame->vtbPlayProcess->OnChange(frame->vtbPlayProcess);
  frame->vtbPlayProcess->OnTrackButtonUp(frame->vtbPlayProcess);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"Pause", "Seek 25", "Play"}));

  // Stopped from outside (the main window), then Play: the title plays again.
  frame->SetPlayState(TPlayState::Stopped);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"Stop", "Seek 0 exact"}));
  EXPECT_EQ(frame->vtbPlayProcess->Position(), 0);
  frame->btnPlayClick(frame->btnPlay);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"Play"}));

  // The stop key clears the playing title as well, and then turns itself off.
  frame->btnStopClick(frame->btnStop);
  EXPECT_EQ(frame->PlayingTitle(), -1);
  EXPECT_FALSE(frame->btnStop->Enabled());
}

TEST_F(PreviewTest, RenderMessagesGoToTheMainForm) {
  MakeProject(1, 1);
  TForm* main = MakeForm(0, 0, 200, 100);
  std::vector<UINT> received;
  // Kept so that the hook can pass each message on and be taken out again at the end.
  const TWndMethod inherited = main->WindowProc;
  main->WindowProc = [&received, inherited](TMessage& m) {
    if (m.Msg == WM_RENDER_BEGIN || m.Msg == WM_RENDER_END) received.push_back(m.Msg);
    inherited(m);
  };
  // The window must exist before the frame is entered, as the begin message is sent to it at once.
  main->HandleNeeded();
  Application->SetMainForm(main);
  MakeFrame();
  frame->EnterPreview();
  EXPECT_EQ(received, (std::vector<UINT>{WM_RENDER_BEGIN}));  // sent: there already
  frame->SetPlayState(TPlayState::Playing);
  frame->LeavePreview();
  EXPECT_FALSE(frame->Visible());
  EXPECT_EQ(received.size(), 1u);  // posted: not yet
  // Only now does the queue deliver the posted end message.
  Pump();
  EXPECT_EQ(received, (std::vector<UINT>{WM_RENDER_BEGIN, WM_RENDER_END}));
  // The application object outlives this test, and the hook refers to the local vector, so both
  // are undone before the test returns.
  Application->SetMainForm(nullptr);
  main->WindowProc = inherited;
}

TEST_F(PreviewTest, TheDefaultSkin) {
  MakeProject(3, 1);
  form->Show();
  Enter();
  // Lets the pending paint messages run, since the checks below read pixels from the window.
  Pump();
  const HWND window = form->Handle();
  const TRect remote = frame->pnlControl->BoundsRect();
  // Pixels are read in the form's coordinates, so each control's corner is converted to them
  // first.
  const TPoint origin = frame->pnlControl->ClientToParent(TPoint(0, 0), form);
  // The remote's dark body between the keys, a key's face, the player's black.
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(window, origin.X + 4, origin.Y + remote.Height() / 2), 0x2B313A));
  const TPoint key = frame->btnNum1->ClientToParent(TPoint(0, 0), form);
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(window, key.X + 8, key.Y + 15), 0x434C58));
  const TPoint off = frame->btnNum9->ClientToParent(TPoint(0, 0), form);  // only 3 titles
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(window, off.X + 8, off.Y + 15), 0x383E46));
  const TPoint view = frame->PreviewPlayer->ClientToParent(TPoint(0, 0), form);
  EXPECT_EQ(vcltest::Pixel(window, view.X + 20, view.Y + 100), 0x000000u);
  // The note's bulb and its text.
  const TPoint bulb = frame->imgHint->ClientToParent(TPoint(0, 0), form);
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(window, bulb.X + 8, bulb.Y + 7), 0xFFD54A, 40));
  EXPECT_EQ(frame->lblHint->Caption(), GetLangString(u"INF_PreviewLowFrameRate"));
  EXPECT_EQ(frame->btnback->Caption(), u"Back");
  // The remote stays centred on the player area.
  EXPECT_EQ(frame->pnlControl->Top(), frame->pnlClient->Height() / 2 - frame->pnlControl->Height() / 2);
}

}  // namespace

namespace {

// The frame over the player module itself: a click on a frame of the menu
// page, as the player draws it, plays that frame's title; the digits pick
// titles.
class PreviewWithPlayerTest : public projecttest::ProjectFrontTest {
protected:
  void TearDown() override {
    // The frame was made on the document and goes before it. If the test stopped early the pointer
    // is still null, which delete accepts.
    delete frame;
    doc.reset();
    ProjectFrontTest::TearDown();
  }
  template <class C>
  void PumpUntil(C cond) {
    // The condition is tested after the waiting messages are handled, and WaitMessage then sleeps
    // until another arrives. There is no time limit, so the condition must be one that a later
    // message brings about.
    for (;;) {
      Pump();
      if (cond()) return;
      WaitMessage();
    }
  }
  UINT FramesShown(HWND view) {
    TWindowVideoInfo info;
    // No information yet counts as no frames, which keeps a wait for the first frame going.
    return GetWindowVideoFrameInfo(view, &info) ? info.frames : 0;
  }

  std::unique_ptr<TNVProjDoc> doc;
  TPreviewFrame* frame = nullptr;
};

TEST_F(PreviewWithPlayerTest, AMenuFrameLeadsToItsTitleAndDigitsPickTitles) {
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->NewProject(pmAdvanced));
  for (int i = 0; i < 2; ++i) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    // The track fetched below is that of the current slideshow, so the new one must be made
    // current first.
    doc->SetCurrentSlideshowIndex(i);
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p" + std::to_string(i) + ".png", 160, 90)));
    ASSERT_EQ(doc->GetCurrentMainTrack()->Add(photo.As<ITimelineObj>().Get()), S_OK);
    doc->RelayoutMainTrack(i);
  }
  TComPtr<IMenuPage> page;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_MenuPage, MenuVideoModuleName, page));
  ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, 5 * MediaTimeUnitsPerSecond), S_OK);
  for (int i = 0; i < 2; ++i) {  // page units 757 x 568
    TComPtr<IMenuFrameObject> menuFrame;
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_MenuFrame, MenuVideoModuleName, menuFrame));
    // The second frame is shifted by 310: the two cover 90 to 360 and 400 to 670, leaving 40 units
    // between them.
    menuFrame->SetRect(90 + i * 310, 200, 360 + i * 310, 352);
    menuFrame->SetPicturePath(Photo("cover" + std::to_string(i) + ".png", 64, 48));
    // The index counts from 0, so the first frame leads to title 1.
    menuFrame->SetSlideshowIndex(i);
    ASSERT_EQ(page.As<IMenuPageObject>()->AddFrame(menuFrame.Get()), S_OK);
  }
  // Committed once both frames are on the page and before the page joins the project.
  ASSERT_EQ(page.As<IMenuPageObject>()->Commit(), S_OK);
  ASSERT_EQ(doc->GetDVDMenuMgr()->AddPage(page.Get()), S_OK);

  TForm* form = MakeForm(0, 0, 700, 440);
  form->Show();
  frame = CreatePreviewFrame(form, doc.get());
  // The waits below depend on a real player showing frames, so the test stops here without one.
  ASSERT_NE(frame->PreviewPlayer->Player(), nullptr) << "the player module is missing";
  frame->PreparePreview();
  frame->EnterPreview();
  frame->UpdateNavAndSeekBar();
  frame->SetPlayState(TPlayState::Playing);
  // The picture is shown in a child window of the player control; frames are counted and the click
  // is placed there.
  const HWND view = GetWindow(frame->PreviewPlayer->Handle(), GW_CHILD);
  ASSERT_NE(view, nullptr);
  PumpUntil([&] { return FramesShown(view) > 0; });

  // A point well inside the first frame (page units 90..360 x 200..352 on
  // the 757-unit-wide page that fills the picture).
  POINT at{160, 150};
  ClientToScreen(view, &at);
  vcltest::Click(at.x, at.y);
  // The click arrives through the message queue, so the title changes only while messages are
  // pumped.
  PumpUntil([&] { return frame->PlayingTitle() == 1; });
  EXPECT_EQ(frame->Mode(), TPreviewMode::Title);
  EXPECT_EQ(frame->PreviewPlayer->GetSource().Get(), doc->GetSlideshow(0).As<ITimelineObj>().Get());
  EXPECT_TRUE(frame->vtbPlayProcess->Visible());

  // The digit handler is called directly and changes the source before it returns, so no pumping
  // is needed.
  frame->btnNumClick(frame->btnNum2);
  EXPECT_EQ(frame->PreviewPlayer->GetSource().Get(), doc->GetSlideshow(1).As<ITimelineObj>().Get());
  EXPECT_EQ(frame->lblMaxLen->Caption(), u"/ " + FormatPreviewTime(doc->GetSlideshowDuration(1)));
}

}  // namespace
