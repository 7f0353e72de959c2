/*
 * Lets the user choose an audio device, its input line and whether the input is heard, working
 * directly on the caller's capture object. ShowDeviceSettings passes the objects to SetDevices
 * before the modal run, because showing the form triggers LoadSettings, which lists the devices
 * and opens the stored one. OpenSelectedDevice serves both that first load and each later choice
 * in the device box. The choices are written to the settings only after OK.
 */
#include "output/DeviceSettingForm.h"

#include "core/MultiLang.h"
#include "output/RecordCfgXMLParse.h"
#include "output/VoiceOverDevices.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_PUBLISHED(TfrmDeviceSetting) {
  p.Field(u"gbSettings", &TfrmDeviceSetting::gbSettings)
   .Field(u"lblDevice", &TfrmDeviceSetting::lblDevice)
   .Field(u"cbxDevice", &TfrmDeviceSetting::cbxDevice)
   .Field(u"lblInputType", &TfrmDeviceSetting::lblInputType)
   .Field(u"cbxInputType", &TfrmDeviceSetting::cbxInputType)
   .Field(u"cbPlaySound", &TfrmDeviceSetting::cbPlaySound)
   .Field(u"btnOK", &TfrmDeviceSetting::btnOK)
   .Field(u"btnCancel", &TfrmDeviceSetting::btnCancel)
   .Method(u"SkinFormCreate", &TfrmDeviceSetting::SkinFormCreate);
}

namespace {
const TClassRegistration registration{TfrmDeviceSetting::StaticClass()};
}  // namespace

TfrmDeviceSetting::TfrmDeviceSetting(TComponent* owner) : TSkinForm(owner) {}

// Defined here because settings_ can only be deleted where TRecordCfgXMLParse is a complete type.
TfrmDeviceSetting::~TfrmDeviceSetting() = default;

void TfrmDeviceSetting::SkinFormCreate(TObject*) {
  TranslateForm(this);
  settings_ = std::make_unique<TRecordCfgXMLParse>();
  OnShow = [this](TObject* sender) { SkinFormShow(sender); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { SkinFormKeyDown(sender, key, shift); };
  cbxDevice->OnSelect = [this](TObject* sender) { cbxDeviceSelect(sender); };
}

void TfrmDeviceSetting::SetDevices(IDeviceManager* manager, IDeviceCapture* capture, TRecordDevice* device,
                                   HWND lossWindow) {
  // The manager and capture object are held by counted references, but device stays a plain
  // pointer, so the caller's record must outlive the form.
  manager_ = manager;
  capture_ = capture;
  device_ = device;
  lossWindow_ = lossWindow;
}

void TfrmDeviceSetting::SkinFormShow(TObject*) { LoadSettings(); }

void TfrmDeviceSetting::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  // Setting the modal result ends ShowModal, and ShowDeviceSettings then returns without saving.
  if (key == VK_ESCAPE) SetModalResult(mrCancel);
}

void TfrmDeviceSetting::cbxDeviceSelect(TObject*) { OpenSelectedDevice(); }

void TfrmDeviceSetting::LoadSettings() {
  deviceCount_ = 0;
  cbxDevice->Items()->Clear();
  if (manager_ && SUCCEEDED(manager_->GetDeviceCount(devKindAudio, &deviceCount_))) {
    for (Integer i = 0; i < deviceCount_; ++i) {
      TComPtr<IDevice> device;
      WideString text;
      if (SUCCEEDED(manager_->GetDevice(i, devKindAudio, device.Put())) && device) device->GetInfo(0, &text);
      // Added even when the device could not be read, with empty text, so that an entry's position
      // stays equal to the manager's index.
      cbxDevice->Items()->Add(text);
    }
  }
  cbxDevice->SetItemIndex(StoredRecordDevice(settings_.get(), deviceCount_));
  cbPlaySound->SetChecked(settings_->ReadBool(kPlaySoundWhenRecord, false));
  OpenSelectedDevice();
  // The box says "play" and the call takes "mute", hence the negation: a checked box passes false.
  SetAudioMonitorMute(capture_.Get(), !cbPlaySound->Checked());
}

void TfrmDeviceSetting::OpenSelectedDevice() {
  const Integer index = cbxDevice->ItemIndex();
  // An index below 0 means nothing is selected, as with an empty list.
  if (index < 0 || !manager_ || !capture_) return;
  TComPtr<IDevice> device;
  if (FAILED(manager_->GetDevice(index, devKindAudio, device.Put())) || !device) return;
  // Writes through to the caller's record at once, before the inputs are read.
  if (device_) *device_ = {device, index};
  const TAudioInputs inputs = ReadAudioInputs(device.Get());
  cbxInputType->Items()->BeginUpdate();
  cbxInputType->Items()->Clear();
  for (const UnicodeString& name : inputs.Names) cbxInputType->Items()->Add(name);
  cbxInputType->Items()->EndUpdate();
  // The input is picked for this device among its own lines, so the list must be filled first; the
  // open below then reads the index back from the box.
  cbxInputType->SetItemIndex(RecordInputFor(settings_.get(), index, inputs));
  OpenAudioCaptureDevice(capture_.Get(), device.Get(), cbxInputType->ItemIndex(), true, lossWindow_);
}

void TfrmDeviceSetting::SaveSettings() {
  settings_->WriteValue(kRecordDeviceIndex, IntToStr(cbxDevice->ItemIndex()));
  settings_->WriteValue(kRecordInputTypeIndex, IntToStr(cbxInputType->ItemIndex()));
  // Stored as text, -1 for checked and 0 for unchecked, and read back with ReadBool in
  // LoadSettings.
  settings_->WriteValue(kPlaySoundWhenRecord, cbPlaySound->Checked() ? u"-1" : u"0");
}

void ShowDeviceSettings(IDeviceManager* manager, IDeviceCapture* capture, TRecordDevice& device, Integer& input,
                        HWND lossWindow) {
  std::unique_ptr<TfrmDeviceSetting> form(CreateSkinned<TfrmDeviceSetting>(nullptr));
  form->SetDevices(manager, capture, &device, lossWindow);
  // Without OK, input keeps the value it came in with.
  if (form->ShowModal() != mrOk) return;
  form->SaveSettings();
  input = form->cbxInputType->ItemIndex();
}
