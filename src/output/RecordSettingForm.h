#pragma once
// The record settings dialog of the capture dialog: the recording quality
// (good, better, best) and the sound a capture device records with its
// video: none, the device's own, or an input of a separate audio device.
// The audio choice goes to the device on OK; the quality is handed back to
// the caller, who passes it with the next recording.
//
// Main thread only. The dialog holds references to the device and the
// manager while it lives.
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/DeviceImport_TLB.h"

class TFormRecordSetting : public TSkinForm {
  LUMIVO_CLASS(TFormRecordSetting, TSkinForm)

public:
  explicit TFormRecordSetting(TComponent* owner);

  // Called in this order before the dialog is shown.
  void SetDevice(IDevice* device);
  void SetManager(IDeviceManager* manager);
  void SetQuality(Integer quality);
  Integer Quality() const;

  TKXLabel* lblVideoQuality = nullptr;
  TKXComboBox* cbxVideoQuality = nullptr;
  TKXLabel* lblbAudioDevice = nullptr;
  TKXComboBox* cbxAudioDevice = nullptr;
  TKXLabel* lblAudioInput = nullptr;
  TKXComboBox* cbxAudioInput = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void cbxAudioDeviceChange(TObject* sender);
  void btnOKClick(TObject* sender);

private:
  // The manager's index of the audio device of an entry of cbxAudioDevice.
  Integer AudioDeviceIndex(Integer entry) const;

  TComPtr<IDevice> device_;
  TComPtr<IDeviceManager> manager_;
  Integer quality_ = recQualityBetter;
  bool hasInternal_ = false;
};

// Runs the record settings dialog modally for device; on OK the device's
// audio is set, quality takes the chosen quality and true is returned.
bool ShowRecordSettings(IDevice* device, IDeviceManager* manager, Integer& quality);
