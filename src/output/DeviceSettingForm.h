#pragma once
// The voice-over recorder's device settings ("Device Setting"): the audio
// device to record from, its input line, and whether the input is heard
// while recording. Choosing a device re-opens the recorder's capture object
// on it at once (also when the dialog is then cancelled); only OK stores the
// choices in the record settings (output/RecordCfgXMLParse).
//
// Main thread only. The dialog works on the recorder's device manager,
// capture object and device, which the recorder owns; the device handed in
// by reference follows the choice.
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/forms/SkinForm.h"
#include "output/VoiceOverDevices.h"

#include <memory>

class TRecordCfgXMLParse;

class TfrmDeviceSetting : public TSkinForm {
  LUMIVO_CLASS(TfrmDeviceSetting, TSkinForm)

public:
  explicit TfrmDeviceSetting(TComponent* owner);
  ~TfrmDeviceSetting() override;

  // Called before the dialog is shown. A device chosen here tells
  // lossWindow (the recorder's) when it goes away.
  void SetDevices(IDeviceManager* manager, IDeviceCapture* capture, TRecordDevice* device,
                  HWND lossWindow = nullptr);
  // Writes the three choices (OK only).
  void SaveSettings();

  TKXGroupBox* gbSettings = nullptr;
  TKXLabel* lblDevice = nullptr;
  TKXComboBox* cbxDevice = nullptr;
  TKXLabel* lblInputType = nullptr;
  TKXComboBox* cbxInputType = nullptr;
  TKXCheckBox* cbPlaySound = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void cbxDeviceSelect(TObject* sender);

private:
  void LoadSettings();
  void OpenSelectedDevice();

  TComPtr<IDeviceManager> manager_;
  TComPtr<IDeviceCapture> capture_;
  TRecordDevice* device_ = nullptr;
  HWND lossWindow_ = nullptr;
  Integer deviceCount_ = 0;
  std::unique_ptr<TRecordCfgXMLParse> settings_;
};

// Runs the dialog modally over the recorder's objects; on OK stores the
// choices and sets input to the chosen input line. Raises when the per-user
// settings file cannot be had (the dialog is then not shown).
void ShowDeviceSettings(IDeviceManager* manager, IDeviceCapture* capture, TRecordDevice& device, Integer& input,
                        HWND lossWindow);
