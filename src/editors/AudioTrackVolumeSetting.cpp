/*
 * Shows a track's mute state and volume in a small window and writes the user's changes back to
 * that track. ShowForTrack binds the track and fills the controls, and from then on the mute box
 * and a release of the slider write to it, while slider movement alone just updates the label.
 * Losing the activation and closing both end in ReleaseOnce, whose flag lets a single release
 * through.
 */
#include "editors/AudioTrackVolumeSetting.h"

#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TAudioTrackVolumeSettingForm) {
  p.Field(u"VolumTrackBar", &TAudioTrackVolumeSettingForm::VolumTrackBar)
   .Field(u"lVolume", &TAudioTrackVolumeSettingForm::lVolume)
   .Field(u"cbMute", &TAudioTrackVolumeSettingForm::cbMute)
   .Method(u"SkinFormCreate", &TAudioTrackVolumeSettingForm::SkinFormCreate)
   .Method(u"cbMuteClick", &TAudioTrackVolumeSettingForm::cbMuteClick)
   .Method(u"VolumTrackBarChanging", &TAudioTrackVolumeSettingForm::VolumTrackBarChanging)
   .Method(u"VolumTrackBarMouseUp", &TAudioTrackVolumeSettingForm::VolumTrackBarMouseUp)
   .Method(u"SkinFormDeactivate", &TAudioTrackVolumeSettingForm::SkinFormDeactivate)
   .Method(u"SkinFormKeyUp", &TAudioTrackVolumeSettingForm::SkinFormKeyUp)
   .Method(u"SkinFormClose", &TAudioTrackVolumeSettingForm::SkinFormClose);
}

namespace {
const TClassRegistration registration{TAudioTrackVolumeSettingForm::StaticClass()};
}  // namespace

TAudioTrackVolumeSettingForm::TAudioTrackVolumeSettingForm(TComponent* owner) : TSkinForm(owner) {}

void TAudioTrackVolumeSettingForm::SkinFormCreate(TObject*) { TranslateForm(this); }

// For a pop-up 61 wide shown at x 300, 61 / 2 gives 30 and the left edge lands at 270. With the
// slider's top at 10 and its height 100, y 400 puts the window's top at 290.
void TAudioTrackVolumeSettingForm::ShowForTrack(int x, int y, IAudioTrack* track) {
  if (!track) return;
  // The slider's lower end sits on the point; the half width rounds toward zero.
  SetBounds(x - Width() / 2, y - (VolumTrackBar->Top() + VolumTrackBar->Height()), Width(), Height());
  track_ = track;
  // Unmuted and 100 are what the controls show if a getter leaves its variable unwritten.
  WordBool mute = WordFalse;
  track_->GetMute(&mute);
  cbMute->SetChecked(mute != WordFalse);
  VolumTrackBar->SetEnabled(!cbMute->Checked());
  Integer volume = 100;
  track_->GetVolume(&volume);
  VolumTrackBar->SetPosition(volume);
  VolumTrackBarChanging(VolumTrackBar);  // the label also when the position was already there
  Show();
}

void TAudioTrackVolumeSettingForm::cbMuteClick(TObject*) {
  if (track_) track_->SetMute(cbMute->Checked() ? WordTrue : WordFalse);
  VolumTrackBar->SetEnabled(!cbMute->Checked());
}

void TAudioTrackVolumeSettingForm::VolumTrackBarChanging(TObject*) {
  lVolume->SetCaption(IntToStr(VolumTrackBar->Position()));
}

void TAudioTrackVolumeSettingForm::VolumTrackBarMouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
  // Only a release over the slider sets the volume, and none once the
  // pop-up is closing (Escape pressed during a drag).
  if (releasing_ || !track_ || !Visible()) return;
  // The coordinates count from the slider's own corner: with a width of 20, x from 0 to 19 is a
  // hit and 20 is a miss.
  if (x < 0 || y < 0 || x >= VolumTrackBar->Width() || y >= VolumTrackBar->Height()) return;
  track_->SetVolume(VolumTrackBar->Position());
}

void TAudioTrackVolumeSettingForm::SkinFormDeactivate(TObject*) { ReleaseOnce(); }

void TAudioTrackVolumeSettingForm::SkinFormKeyUp(TObject*, Word& key, TShiftState) {
  if (key == VK_ESCAPE) Close();
}

void TAudioTrackVolumeSettingForm::SkinFormClose(TObject*, TCloseAction& action) {
  // Closing merely hides the window; the freeing is left to ReleaseOnce.
  action = caHide;
  ReleaseOnce();
}

void TAudioTrackVolumeSettingForm::ReleaseOnce() {
  if (releasing_) return;
  // Set before Release, so a deactivation that follows a close finds the flag and returns.
  releasing_ = true;
  Release();
}

void ShowTrackVolumeSettingPopup(TComponent* owner, int x, int y, IAudioTrack* track) {
  // Checked before the window is made, since ShowForTrack would leave it unshown and nothing but
  // its owner would then free it.
  if (!track) return;
  auto* popup = CreateSkinned<TAudioTrackVolumeSettingForm>(owner);
  popup->ShowForTrack(x, y, track);
}
