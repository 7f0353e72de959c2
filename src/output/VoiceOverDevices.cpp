/*
 * Turns the stored record settings and a device's own input lines into the line to record from,
 * and opens the capture object on it. The result of ReadAudioInputs feeds RecordInputFor, whose
 * index then goes to OpenAudioCaptureDevice or SelectAudioInput. No state is kept between calls.
 */
#include "output/VoiceOverDevices.h"

#include "output/RecordCfgXMLParse.h"

TAudioInputs ReadAudioInputs(IDevice* device) {
  TAudioInputs inputs;
  TComPtr<IAudioInputList> list = device ? TComPtr<IDevice>(device).As<IAudioInputList>() : nullptr;
  Integer count = 0;
  if (!list || FAILED(list->GetCount(&count))) return inputs;
  for (Integer i = 0; i < count; ++i) {
    WideString name;
    list->GetName(i, &name);
    inputs.Names.push_back(name);
  }
  Integer found = -1;
  // Only an index inside the list is taken: with 3 lines, 0 to 2. Otherwise Microphone stays 0.
  if (SUCCEEDED(list->FindByType(audioInputMicrophone, &found)) && found >= 0 && found < count)
    inputs.Microphone = found;
  return inputs;
}

Integer StoredRecordDevice(const TRecordCfgXMLParse* settings, Integer count) {
  const Integer stored = settings ? settings->ReadInteger(kRecordDeviceIndex, 0) : 0;
  return stored >= 0 && stored < count ? stored : 0;
}

Integer RecordInputFor(const TRecordCfgXMLParse* settings, Integer deviceIndex, const TAudioInputs& inputs) {
  if (!settings || settings->ReadInteger(kRecordDeviceIndex, 0) != deviceIndex) return inputs.Microphone;
  const Integer stored = settings->ReadInteger(kRecordInputTypeIndex, -1);
  // With two lines, a stored 2 or the default -1 gives the microphone line.
  return stored >= 0 && stored < static_cast<Integer>(inputs.Names.size()) ? stored : inputs.Microphone;
}

bool OpenAudioCaptureDevice(IDeviceCapture* capture, IDevice* device, Integer input, bool preview,
                            HWND lossWindow) {
  if (!capture || !device) return false;
  WideString name;
  // Read before Close, so a failure here leaves the current capture running.
  if (FAILED(device->GetName(&name))) return false;
  capture->Close();
  DEVICE_INIT_PARAM param;
  // Points into name, which therefore has to live until Init returns.
  param.DeviceName = name.c_str();
  param.DeviceType = devTypeAudio;
  param.VideoWindow = lossWindow;
  if (FAILED(capture->Init(&param))) return false;
  if (preview) capture->StartPreview();
  SelectAudioInput(capture, input);
  return true;
}

void SelectAudioInput(IDeviceCapture* capture, Integer input) {
  if (TComPtr<IAudioCaptureControl> control = capture ? TComPtr<IDeviceCapture>(capture).As<IAudioCaptureControl>() : nullptr)
    control->SelectInput(input);
}

void SetAudioMonitorMute(IDeviceCapture* capture, bool mute) {
  if (TComPtr<IAudioCaptureControl> control = capture ? TComPtr<IDeviceCapture>(capture).As<IAudioCaptureControl>() : nullptr)
    control->SetMonitorMute(mute ? 1 : 0);
}
