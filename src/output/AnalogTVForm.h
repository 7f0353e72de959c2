#pragma once
// The analog TV settings dialog of a capture device with a tuner: the video
// source (tuner on antenna or cable, radio, S-Video, composite), the country
// and the TV standard, and the channel scan, whose channels the capture
// object keeps in its channel list. The capture dialog opens it through
// ShowAnalogTVSettings and reads afterwards whether a scan ran.
//
// Threads: the dialog is used on the main thread only. The capture object
// reports a scan from its own thread through IScanNotify; the dialog only
// posts those reports (WM_SCANCHANNEL) to a message window of its own and
// handles them there, on the main thread. The form's own window would not
// do: taking the close box away while scanning makes the form a new window.
//
// Lifetimes: the dialog holds references to the device, its IDeviceATV, the
// capture object and its IChannelList until it is freed; a scan still
// running then is stopped first. The notify object the scan is given lives
// as long as the capture object keeps it and forgets the dialog when the
// dialog goes.
#include "controls/KXButton.h"
#include "controls/lists/KXComCtrls.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXProgressBar.h"
#include "controls/KXRadioButton.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/DeviceImport_TLB.h"

class TScanNotifyRelay;

class TFormATV : public TSkinForm {
  LUMIVO_CLASS(TFormATV, TSkinForm)

public:
  explicit TFormATV(TComponent* owner);
  ~TFormATV() override;

  void SetDevice(IDevice* device);
  void SetCapture(IDeviceCapture* capture);
  // Whether the scan button was used while the dialog was open.
  bool Scanned = false;

  void ApplySettings(bool confirmed);
  void UpdateScanControls();
  void EnableSettings(bool enable);

  TKXGroupBox* gbxSettings = nullptr;
  TKXLabel* lblVideoSource = nullptr;
  TKXComboBox* cbxVideoSource = nullptr;
  TKXLabel* lblCountry = nullptr;
  TKXComboBox* cbxCountry = nullptr;
  TKXLabel* lblTVType = nullptr;
  TKXRadioButton* rbAntenna = nullptr;
  TKXRadioButton* rbCable = nullptr;
  TKXLabel* lblStandard = nullptr;
  TKXComboBox* cbxStandard = nullptr;
  TKXListView* lvChannelList = nullptr;
  TKXButton* btnScan = nullptr;
  TKXProgressBar* pbScanProgress = nullptr;
  TKXLabel* lbScanInfo = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void cbxVideoSourceChange(TObject* sender);
  void cbxCountryChange(TObject* sender);
  void btnScanClick(TObject* sender);
  void btnOKClick(TObject* sender);

private:
  void OnScanChannelMsg(Integer code, Integer value);
  Integer SelectedValue(TKXComboBox* box) const;
  void StopRunningScan();

  TComPtr<IDevice> device_;
  TComPtr<IDeviceATV> atv_;
  TComPtr<IDeviceCapture> capture_;
  TComPtr<IChannelList> channels_;
  TComPtr<TScanNotifyRelay> relay_;
  HWND notifyWindow_ = nullptr;
  ATV_COUNTRY_STANDARD country_{};
  Integer countryIndex_ = -1;
  Integer source_ = 0;
  Integer foundCount_ = 0;
  Integer lastFrequency_ = 0;
};

// What the TV settings dialog leaves for its caller.
struct TAnalogTVSettingsResult {
  Integer ModalResult = 0;  // mrOk or mrCancel
  bool Scanned = false;     // a scan ran (the channel list may have changed)
};

// Runs the TV settings dialog modally for device (a type 2 device) over the
// capture object that has it open.
TAnalogTVSettingsResult ShowAnalogTVSettings(IDevice* device, IDeviceCapture* capture);
