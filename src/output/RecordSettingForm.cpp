/*
 * Shows a dialog for a capture device's video quality and its sound source and input.
 * ShowRecordSettings hands over the device before the manager, because filling the audio list
 * needs both. The audio list starts with no sound, then the device's own audio if it has any, then
 * the manager's audio devices; picking one of those refills the input list. On OK the audio choice
 * goes straight to the device, while the quality returns to the caller.
 */
#include "output/RecordSettingForm.h"

#include <memory>

#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_PUBLISHED(TFormRecordSetting) {
  p.Field(u"lblVideoQuality", &TFormRecordSetting::lblVideoQuality)
   .Field(u"cbxVideoQuality", &TFormRecordSetting::cbxVideoQuality)
   .Field(u"lblbAudioDevice", &TFormRecordSetting::lblbAudioDevice)
   .Field(u"cbxAudioDevice", &TFormRecordSetting::cbxAudioDevice)
   .Field(u"lblAudioInput", &TFormRecordSetting::lblAudioInput)
   .Field(u"cbxAudioInput", &TFormRecordSetting::cbxAudioInput)
   .Field(u"btnOK", &TFormRecordSetting::btnOK)
   .Field(u"btnCancel", &TFormRecordSetting::btnCancel)
   .Method(u"SkinFormCreate", &TFormRecordSetting::SkinFormCreate)
   .Method(u"cbxAudioDeviceChange", &TFormRecordSetting::cbxAudioDeviceChange)
   .Method(u"btnOKClick", &TFormRecordSetting::btnOKClick);
}

namespace {
const TClassRegistration registration{TFormRecordSetting::StaticClass()};
}  // namespace

TFormRecordSetting::TFormRecordSetting(TComponent* owner) : TSkinForm(owner) {}

void TFormRecordSetting::SkinFormCreate(TObject*) {
  TranslateForm(this);
  // The order fixes the quality numbers: 0 is good, 1 better and 2 best, passed in and out as the
  // list index.
  for (const char16_t* id : {u"INF_Good", u"INF_Better", u"INF_Best"})
    cbxVideoQuality->Items()->Add(GetLangStringDef(id, u""));
  cbxAudioDevice->OnChange = [this](TObject* sender) { cbxAudioDeviceChange(sender); };
  btnOK->OnClick = [this](TObject* sender) { btnOKClick(sender); };
}

void TFormRecordSetting::SetDevice(IDevice* device) { device_ = device; }

void TFormRecordSetting::SetQuality(Integer quality) {
  quality_ = quality;
  cbxVideoQuality->SetItemIndex(quality);
}

Integer TFormRecordSetting::Quality() const { return cbxVideoQuality->ItemIndex(); }

// Takes off the fixed entries at the top. With the device's own audio listed, entry 3 is audio
// device 1; without it, entry 3 is device 2.
Integer TFormRecordSetting::AudioDeviceIndex(Integer entry) const { return entry - (hasInternal_ ? 2 : 1); }

void TFormRecordSetting::SetManager(IDeviceManager* manager) {
  manager_ = manager;
  Integer count = 0;
  // Leaving here keeps the audio list empty, and btnOKClick then changes nothing.
  if (!manager_ || FAILED(manager_->GetDeviceCount(devKindAudio, &count)) || count < 1 || !device_) return;
  cbxAudioDevice->Items()->Add(GetLangString(u"RecordSetting.AudioNone"));
  Integer hasOwn = 0;
  if (SUCCEEDED(device_->GetAudioInfo(devAudioInfoHasOwn, &hasOwn)) && hasOwn == 1) {
    cbxAudioDevice->Items()->Add(GetLangString(u"RecordSetting.AudioInternal"));
    hasInternal_ = true;
  }
  for (Integer i = 0; i < count; ++i) {
    TComPtr<IDevice> audio;
    WideString text;
    if (SUCCEEDED(manager_->GetDevice(i, devKindAudio, audio.Put())) && audio &&
        SUCCEEDED(audio->GetInfo(0, &text)))
      cbxAudioDevice->Items()->Add(text);
  }
  Integer mode = 0;
  device_->GetAudioInfo(devAudioInfoMode, &mode);
  if (mode == devAudioNone) {
    cbxAudioDevice->SetItemIndex(0);
  } else if (mode == devAudioOwn) {
    cbxAudioDevice->SetItemIndex(1);
  } else {
    Integer external = 0, input = 0;
    device_->GetExternalAudio(&external, &input);
    // The reverse of AudioDeviceIndex: device 1 is entry 3 when the device's own audio is listed,
    // otherwise entry 2.
    cbxAudioDevice->SetItemIndex((hasInternal_ ? 2 : 1) + external);
  }
  // Brings the input list in line with the entry just set from code.
  cbxAudioDeviceChange(cbxAudioDevice);
}

void TFormRecordSetting::cbxAudioDeviceChange(TObject*) {
  const int entry = cbxAudioDevice->ItemIndex();
  // No sound and the device's own audio have no input to choose, so the list is disabled, with its
  // content left alone.
  if (entry <= 0 || (hasInternal_ && entry == 1)) {
    cbxAudioInput->SetEnabled(false);
    return;
  }
  cbxAudioInput->SetEnabled(true);
  const Integer index = AudioDeviceIndex(entry);
  TComPtr<IDevice> audio;
  if (!manager_ || FAILED(manager_->GetDevice(index, devKindAudio, audio.Put())) || !audio) return;
  TComPtr<IAudioInputList> inputs = audio.As<IAudioInputList>();
  Integer count = 0;
  if (!inputs || FAILED(inputs->GetCount(&count)) || count < 1) return;
  cbxAudioInput->Items()->Clear();
  for (Integer i = 0; i < count; ++i) {
    WideString name;
    inputs->GetName(i, &name);
    cbxAudioInput->Items()->Add(name);
  }
  Integer mode = 0, external = -1, input = -1;
  device_->GetAudioInfo(devAudioInfoMode, &mode);
  // The stored input belongs to one audio device, so it is shown only when that device is the one
  // picked.
  if (mode == devAudioExternal && SUCCEEDED(device_->GetExternalAudio(&external, &input)) && external == index) {
    cbxAudioInput->SetItemIndex(input);
    return;
  }
  Integer type = devTypeOther, found = -1;
  device_->GetType(&type);
  // For any other audio device an input is suggested by the kind of video device: the microphone
  // for a camera, line-in for the rest. If there is none of that type, nothing is preselected.
  if (SUCCEEDED(inputs->FindByType(type == devTypeCamera ? audioInputMicrophone : audioInputLineIn, &found)))
    cbxAudioInput->SetItemIndex(found);
}

void TFormRecordSetting::btnOKClick(TObject*) {
  const int entry = cbxAudioDevice->ItemIndex();
  // Without audio devices nothing was offered, so nothing is changed.
  if (!device_ || entry < 0) return;
  if (entry == 0) {
    device_->SetAudioMode(devAudioNone);
  } else if (hasInternal_ && entry == 1) {
    device_->SetAudioMode(devAudioOwn);
  } else {
    device_->SetAudioMode(devAudioExternal);
    device_->SetExternalAudio(AudioDeviceIndex(entry), cbxAudioInput->ItemIndex());
  }
}

bool ShowRecordSettings(IDevice* device, IDeviceManager* manager, Integer& quality) {
  std::unique_ptr<TFormRecordSetting> form(CreateSkinned<TFormRecordSetting>(nullptr));
  form->SetDevice(device);
  form->SetManager(manager);
  form->SetQuality(quality);
  // Cancelling leaves the caller's quality as it was.
  if (form->ShowModal() != mrOk) return false;
  quality = form->Quality();
  return true;
}
