#pragma once
// The volume pop-up of an audio track (music, voice-over or preset sound):
// a small borderless window with a vertical slider (0..200, 100 leaves the
// sound as it is) and a Mute box, opened at the mouse by the personalize
// page's Volume entries. It works on the track directly: the mute box at
// once, the slider's value when the mouse button is released over it, so a
// drag abandoned with Escape changes nothing.
//
// Lifetime: made for one showing; it frees itself once it has lost the
// activation (a click elsewhere, Escape), through a posted release, never
// inside its own deactivation handler. Its owner (the page) frees it
// earlier when it goes first. It keeps a reference to its track until then.
// Main thread only.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXCheckBox.h"
#include "controls/forms/SkinForm.h"
#include "controls/VolumeTrackBar.h"
#include "companions/include/EditService_TLB.h"
#include "platform/com/ComBase.h"

class TAudioTrackVolumeSettingForm : public TSkinForm {
  LUMIVO_CLASS(TAudioTrackVolumeSettingForm, TSkinForm)

public:
  explicit TAudioTrackVolumeSettingForm(TComponent* owner);

  // Places the pop-up so that it is centred on x and the slider's lower end
  // is at y (screen coordinates; nothing moves it back onto the screen),
  // binds the track, shows its mute state and volume, and shows itself
  // (not modal). Nothing is shown for a nil track.
  void ShowForTrack(int x, int y, IAudioTrack* track);
  IAudioTrack* Track() const { return track_.Get(); }
  // The posted release is on its way.
  bool Releasing() const { return releasing_; }

  TNVVolumTrackBar* VolumTrackBar = nullptr;
  TKXLabel* lVolume = nullptr;
  TKXCheckBox* cbMute = nullptr;

  void SkinFormCreate(TObject* sender);
  void cbMuteClick(TObject* sender);
  void VolumTrackBarChanging(TObject* sender);
  void VolumTrackBarMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SkinFormDeactivate(TObject* sender);
  void SkinFormKeyUp(TObject* sender, Word& key, TShiftState shift);
  void SkinFormClose(TObject* sender, TCloseAction& action);

private:
  void ReleaseOnce();

  TComPtr<IAudioTrack> track_;
  bool releasing_ = false;
};

// The entry point's work: the pop-up for the track, owned by owner.
void ShowTrackVolumeSettingPopup(TComponent* owner, int x, int y, IAudioTrack* track);
