// The track volume pop-up over a real slideshow's audio tracks: what it
// opens with and where, the slider and the mute box acting on the track,
// Escape during a drag, and how it goes away: after a click elsewhere,
// through a posted release. Also opened from the page's Volume entry.
#include "controls/KXExtCtrls.h"
#include "model/players/NVTimelineCtrl.h"
#include "editors/AudioTrackVolumeSetting.h"
#include "resources/ResourceEditors.h"
#include "app/MainForm.h"
#include "platform/vcl/VclTestSupport.h"

#include "EditorDialogsTestSupport.h"

namespace {

using namespace dialogstest;

class VolumePopupTest : public EditorDialogsTest {
protected:
  void SetUp() override {
    EditorDialogsTest::SetUp();
    Advanced(2);
    form->Show();
    Pump();
    music = nvtls::As<IAudioTrack>(Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0).Get());
    ASSERT_TRUE(music);
  }
  TAudioTrackVolumeSettingForm* Open(int x = 400, int y = 500) {
    ShowTrackVolumePopup(page, x, y, music.Get());
    Pump();
    return Showing<TAudioTrackVolumeSettingForm>();
  }
  Integer Volume() const {
    Integer volume = -1;
    music->GetVolume(&volume);
    return volume;
  }
  bool Muted() const {
    WordBool mute = WordFalse;
    music->GetMute(&mute);
    return mute != WordFalse;
  }
  // The screen point of the slider at y (its own coordinates), mid-width.
  static TPoint OnSlider(TAudioTrackVolumeSettingForm* popup, int y) {
    return popup->VolumTrackBar->ClientToScreen(TPoint(popup->VolumTrackBar->Width() / 2, y));
  }
  static int Count() {
    int n = 0;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TAudioTrackVolumeSettingForm*>(Screen->CustomForms(i))) ++n;
    return n;
  }

  TComPtr<IAudioTrack> music;
};

}  // namespace

// It opens centred on the point with the slider's end on it (near the left
// edge it simply starts left of the screen), showing the track as it is:
// a muted track ticked, its slider disabled but at the volume.
TEST_F(VolumePopupTest, OpensAtThePointShowingTheTrack) {
  const struct {
    bool Mute;
    Integer Volume;
    int X;
  } cases[] = {{true, 150, 400}, {false, 80, 10}, {false, 200, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Volume);
    music->SetMute(c.Mute ? WordTrue : WordFalse);
    music->SetVolume(c.Volume);
    TAudioTrackVolumeSettingForm* popup = Open(c.X, 500);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Owner(), page);
    EXPECT_EQ(popup->Left(), c.X - 40);
    const TPoint sliderEnd = popup->VolumTrackBar->ClientToScreen(TPoint(0, popup->VolumTrackBar->Height()));
    EXPECT_EQ(sliderEnd.Y, 500);
    EXPECT_EQ(popup->cbMute->Checked(), c.Mute);
    EXPECT_EQ(popup->VolumTrackBar->Enabled(), !c.Mute);
    EXPECT_EQ(popup->VolumTrackBar->Position(), c.Volume);
    EXPECT_EQ(N(popup->lVolume->Caption()), std::to_string(c.Volume));
    popup->Close();
    Pump();
    EXPECT_EQ(Count(), 0);
  }
}

// A released drag sets the volume; the mute box acts at once and takes the
// slider with it; a drag abandoned with Escape leaves the volume as it was.
TEST_F(VolumePopupTest, AReleasedDragSetsTheVolumeAndEscapeKeepsIt) {
  music->SetVolume(100);
  TAudioTrackVolumeSettingForm* popup = Open();
  ASSERT_TRUE(popup);
  const int h = popup->VolumTrackBar->Height();
  TPoint at = OnSlider(popup, h / 2);
  vcltest::MouseMove(at.X, at.Y);
  vcltest::LeftDown();
  Pump();
  at = OnSlider(popup, h / 4);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  const Integer dragged = popup->VolumTrackBar->Position();
  EXPECT_GT(dragged, 100);
  EXPECT_EQ(N(popup->lVolume->Caption()), std::to_string(dragged)) << "the label follows the drag";
  EXPECT_EQ(Volume(), 100) << "nothing before the release";
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(Volume(), dragged);

  popup->cbMute->Click();
  EXPECT_TRUE(Muted());
  EXPECT_FALSE(popup->VolumTrackBar->Enabled());
  popup->cbMute->Click();
  EXPECT_FALSE(Muted());
  EXPECT_TRUE(popup->VolumTrackBar->Enabled());

  at = OnSlider(popup, h / 2);
  vcltest::MouseMove(at.X, at.Y);
  vcltest::LeftDown();
  Pump();
  at = OnSlider(popup, h - 2);
  vcltest::MouseMove(at.X, at.Y);
  Pump();
  vcltest::Key(VK_ESCAPE);
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(Volume(), dragged);
  EXPECT_EQ(Count(), 0) << "Escape closed it";
}

// Losing the activation frees it, but only once the deactivation has been
// handled: the release is posted, the pop-up still there right after.
TEST_F(VolumePopupTest, AClickElsewhereFreesItAfterTheDeactivation) {
  TAudioTrackVolumeSettingForm* popup = Open();
  ASSERT_TRUE(popup);
  Pump();
  bool deactivated = false;
  const TNotifyEvent handler = popup->OnDeactivate;
  popup->OnDeactivate = [&](TObject* sender) {
    handler(sender);
    deactivated = true;
    EXPECT_EQ(Count(), 1) << "still there inside its handler";
    EXPECT_TRUE(popup->Releasing());
  };
  const TPoint elsewhere = form->ClientToScreen(TPoint(20, form->ClientHeight() - 20));
  vcltest::Click(elsewhere.X, elsewhere.Y);
  Pump();
  EXPECT_TRUE(deactivated);
  EXPECT_EQ(Count(), 0);
}

// The page's Volume entry of a music row opens the real pop-up for the
// slideshow's music track; what it sets is the document's.
TEST_F(VolumePopupTest, ThePagesVolumeEntryOpensItForTheRowsTrack) {
  TNVTimeLineMgr* mgr = page->TimeLineMgr();
  page->SetPopupItem(TNVTimeLineMgr::GetControlItem(mgr->GetAudioRow(0).Get()).Get());
  page->miTrackVolumnClick(nullptr);
  Pump();
  TAudioTrackVolumeSettingForm* popup = Showing<TAudioTrackVolumeSettingForm>();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->Track(), music.Get());
  popup->cbMute->Click();
  EXPECT_TRUE(Muted());
  popup->Close();
  Pump();
}

// In the default skin a muted track shows the ticked box (filled with the
// accent blue) over the pop-up's body, and the slider's fill still at the
// volume.
TEST_F(VolumePopupTest, TheMutedPictureShowsTheTickAndTheVolume) {
  for (bool mute : {false, true}) {
    SCOPED_TRACE(mute);
    music->SetMute(mute ? WordTrue : WordFalse);
    music->SetVolume(150);
    TAudioTrackVolumeSettingForm* popup = Open();
    ASSERT_TRUE(popup);
    Pump();
    HWND wnd = popup->Handle();
    auto at = [&](TControl* control, int x, int y) {
      const TPoint p = control->ClientToScreen(TPoint(x, y));
      return vcltest::Pixel(wnd, p.X - popup->Left(), p.Y - popup->Top());
    };
    auto accent = [](DWORD rgb) { return int(rgb & 0xFF) - int((rgb >> 16) & 0xFF) > 0x50; };
    int filled = 0;
    for (int x = 0; x < 18; ++x)
      for (int y = 0; y < popup->cbMute->Height(); ++y)
        if (accent(at(popup->cbMute, x, y))) ++filled;
    EXPECT_EQ(filled > 40, mute) << filled << " accent pixels in the box";
    // The fill reaches three quarters of the way up (150 of 200).
    TNVVolumTrackBar* bar = popup->VolumTrackBar;
    const TRect thumb = bar->ThumbRect();
    const DWORD fill = at(bar, bar->Width() / 2, thumb.Bottom + 10);
    const DWORD track = at(bar, bar->Width() / 2, thumb.Top - 10);
    EXPECT_TRUE(accent(fill)) << std::hex << fill << " is the blue fill";
    EXPECT_NE(fill, track);
    // Nothing of the frame's corner is drawn again behind the box.
    EXPECT_EQ(at(popup->cbMute, popup->cbMute->Width() - 2, 1),
              at(popup, popup->cbMute->Left() - 4, popup->cbMute->Top() + 1));
    popup->Close();
    Pump();
  }
}
