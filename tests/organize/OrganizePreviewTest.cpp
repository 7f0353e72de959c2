// The organize page's preview on the real player module (fake clock, sound
// into memory): the bar for clips only, play and pause, stop, seeking while
// playing, the player made again for a new aspect, and the slideshow's
// background behind the picture.
#include <gtest/gtest.h>

#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "organize/OrganizeCommandsSupport.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/media/SoundSink.h"

namespace {

using namespace organizetest;

// Drives the preview player through the page's buttons, its track bar and the media strip, and
// reads the outcome from the player's state and the widgets. Start must come first, because it
// creates the project, the page and the two media the tests rely on: item 0 is a photo, item 1 a
// clip. Selecting an item loads it into the player, and the bar and buttons follow from its kind.
// The sound opener is global state, so it is swapped for each test and restored afterwards.
class OrganizePreviewTest : public OrganizeCommandsTest {
protected:
  void SetUp() override {
    OrganizeCommandsTest::SetUp();
    // The setter returns the opener in use until now, which is kept for TearDown.
    before = SetSoundSinkOpener([](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
      return std::make_shared<TMemorySoundSink>(rate, channels);
    });
  }
  void TearDown() override {
    OrganizeCommandsTest::TearDown();
    // Restored only after the base has been torn down, so a sink opened during the teardown still
    // goes to memory.
    SetSoundSinkOpener(before);
  }
  // An advanced slideshow of a photo and a clip, the page entered.
  void Start() {
    NewProject(1);
    AddMedia({Photo("a.png", 64, 48), Clip("b.mp4", 4)});
    Page()->EnterStage();
    Pump();
  }
  void SelectItem(int index) {
    // Clearing first leaves the new index as the only selected item; Pump then lets the messages
    // run that the change has queued.
    page->pvMediaFilesShow->ClearSelection();
    page->pvMediaFilesShow->SetItemIndex(index);
    Pump();
  }
  bool BarShown() const { return page->pnlPlayerBar->Visible(); }
  TSoundSinkOpener before;
};

TEST_F(OrganizePreviewTest, APhotoHidesTheBarAClipShowsIt) {
  Start();
  struct Case {
    int item;
    bool bar, play, stop;
  } const cases[] = {{1, true, true, false}, {0, false, false, false}, {1, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    SelectItem(c.item);
    EXPECT_EQ(BarShown(), c.bar);
    EXPECT_EQ(page->btnPlay->Enabled(), c.play);
    EXPECT_EQ(page->btnStop->Enabled(), c.stop);
    EXPECT_EQ(page->CurrentMediaIndex(), c.item);
    // Asserted, not expected, because the next line reads the file name from this source.
    ASSERT_TRUE(page->OrganizePlayer->GetSource());
    EXPECT_EQ(N(WideExtractFileName(GetMediaFileName(page->OrganizePlayer->GetSource().Get()))),
              c.item == 0 ? "a.png" : "b.mp4");
  }
}

TEST_F(OrganizePreviewTest, PlayTwicePausesStopRewinds) {
  Start();
  SelectItem(1);
  page->btnPlay->Click();
  EXPECT_TRUE(page->OrganizePlayer->IsPlaying());
  EXPECT_TRUE(page->btnStop->Enabled());
  EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPause");
  EXPECT_EQ(N(page->btnPlay->Hint()), N(GetLangString(u"INF_PauseHint")));
  // The same button toggles between playing and pausing, and its skin and hint name what the next
  // click will do.
  page->btnPlay->Click();
  EXPECT_EQ(page->OrganizePlayer->State(), TPlayState::Paused);
  EXPECT_EQ(N(page->btnPlay->SkinName()), "btnNewPlay");
  EXPECT_EQ(N(page->btnPlay->Hint()), N(GetLangString(u"INF_PlayHint")));
  page->btnPlay->Click();
  // The slider is moved away from 0 so that the zero checked after the stop proves a rewind.
  page->PB->SetPosition(40);
  page->btnStop->Click();
  EXPECT_FALSE(page->OrganizePlayer->IsPlaying());
  EXPECT_EQ(page->PB->Position(), 0);
  EXPECT_FALSE(page->btnStop->Enabled());
  EXPECT_EQ(page->OrganizePlayer->GetPosition(), 0) << "the first frame of the used part";
}

TEST_F(OrganizePreviewTest, ASeekWhilePlayingResumesWhilePausedStaysPaused) {
  Start();
  SelectItem(1);
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    page->btnPlay->Click();
    // The first click starts playing and a second one pauses, which gives the two states a seek
    // can begin in.
    if (!playing) page->btnPlay->Click();
    // Grabbing the slider pauses the player in both cases; the page has to remember whether it was
    // playing, since releasing resumes only then.
    page->PBTrackButtonDown(page->PB);
    EXPECT_EQ(page->OrganizePlayer->State(), TPlayState::Paused);
    page->PB->SetPosition(50);
    // The handlers are called in the order of a real drag: button down, move, button up.
    page->PBMouseMove(page->PB, TShiftState(), 0, 0);
    page->PBTrackButtonUp(page->PB);
    EXPECT_EQ(page->OrganizePlayer->IsPlaying(), playing);
    // Stopping brings the player back to a known state, so the next round's first click means play
    // again.
    page->btnStop->Click();
  }
}

TEST_F(OrganizePreviewTest, ANewAspectOrResizeModeMakesThePlayerAgain) {
  Start();
  // Held, so that a new player cannot take the old one's address.
  TComPtr<INvPlayer> first(page->OrganizePlayer->Player());
  ASSERT_TRUE(first);
  // Leaving and entering with unchanged settings must keep the player.
  page->LeaveStage();
  page->EnterStage();
  EXPECT_EQ(page->OrganizePlayer->Player(), first.Get()) << "nothing changed";
  UserConfig->SetInt(u"ProjectWizard", u"aspect", 2);
  // The aspect is taken from the settings when the stage is entered, so the change shows only
  // after this call.
  page->EnterStage();
  EXPECT_NE(page->OrganizePlayer->Player(), first.Get());
  EXPECT_EQ(page->OrganizePlayer->GetAspectMode(), 2);
  UserConfig->SetInt(u"ProjectWizard", u"aspect", 3);
}

TEST_F(OrganizePreviewTest, TheSlideshowsBackgroundPictureStandsBehind) {
  Start();
  const UnicodeString picture = Photo("back.png", 32, 24);
  doc->GetCurrentSlideshow()->SetBackgroundPicture(picture);
  // Setting the picture on the slideshow is followed by an explicit update, which hands it to the
  // player.
  page->UpdatePlayerBackground();
  TComPtr<INvPlayerBackground> background;
  ASSERT_EQ(page->OrganizePlayer->Player()->QueryInterface(INvPlayerBackground::InterfaceId, background.PutVoid()),
            S_OK);
  TComPtr<ITimelineObj> shown;
  background->GetBackground(shown.Put());
  // Without a background the pointer is null, and the file name below could not be read.
  ASSERT_TRUE(shown);
  EXPECT_EQ(GetMediaFileName(shown.Get()), picture);
}

}  // namespace
