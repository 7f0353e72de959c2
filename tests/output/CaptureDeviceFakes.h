#pragma once
// Scripted capture devices for the capture dialogs' tests: a video device
// (with the TV side of a tuner), audio devices with their inputs, a device
// manager listing them and a capture object with a channel list and a scan
// the test drives. Every call that changes a device is written to a shared
// log, so a test sees exactly what a dialog sent.
#include <string>
#include <vector>

#include "companions/include/DeviceImport_TLB.h"

namespace capturefake {

using TCallLog = std::vector<std::string>;

inline std::string Str(const char* name, std::initializer_list<long long> args) {
  std::string s = std::string(name) + "(";
  bool first = true;
  for (long long a : args) {
    s += (first ? "" : ",") + std::to_string(a);
    first = false;
  }
  return s + ")";
}

struct TCountry {
  std::u16string Name;
  ATV_COUNTRY_STANDARD Record;
};

class TFakeVideoDevice : public TComObject<TFakeVideoDevice, IDevice, IDeviceATV> {
public:
  explicit TFakeVideoDevice(TCallLog& log) : log_(log) {}
  // IDevice
  HRESULT GetType(Integer* type) noexcept override { return *type = Type, S_OK; }
  HRESULT GetName(WideString* name) noexcept override { return *name = u"fake:video", S_OK; }
  HRESULT GetInfo(Integer, WideString* text) noexcept override { return *text = u"Fake Video", S_OK; }
  HRESULT GetAudioInfo(Integer what, Integer* value) noexcept override {
    *value = what == devAudioInfoHasOwn ? (HasOwnAudio ? 1 : 0) : AudioMode;
    return S_OK;
  }
  HRESULT SetAudioMode(Integer mode) noexcept override {
    log_.push_back(Str("SetAudioMode", {mode}));
    return S_OK;
  }
  HRESULT GetExternalAudio(Integer* device, Integer* input) noexcept override {
    *device = ExternalDevice;
    *input = ExternalInput;
    return S_OK;
  }
  HRESULT SetExternalAudio(Integer device, Integer input) noexcept override {
    log_.push_back(Str("SetExternalAudio", {device, input}));
    return S_OK;
  }
  // IDeviceATV
  HRESULT GetSources(Integer* mask) noexcept override { return *mask = SourceMask, S_OK; }
  HRESULT GetStandards(Integer* mask) noexcept override { return *mask = StandardMask, S_OK; }
  HRESULT SetCountry(Integer index) noexcept override {
    log_.push_back(Str("SetCountry", {index}));
    return S_OK;
  }
  HRESULT GetCountry(Integer* index, ATV_COUNTRY_STANDARD* record) noexcept override {
    *index = CountryIndex;
    *record = Countries.at(CountryIndex).Record;
    record->Standard = CurrentStandard;
    return S_OK;
  }
  HRESULT GetCountryName(Integer index, WideString* code, WideString* name) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(Countries.size())) return E_INVALIDARG;
    *code = u"XX";
    *name = Countries[index].Name;
    return S_OK;
  }
  HRESULT GetCountryStandard(Integer index, ATV_COUNTRY_STANDARD* record) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(Countries.size())) return E_INVALIDARG;
    *record = Countries[index].Record;
    return S_OK;
  }
  HRESULT GetCountryCount(Integer* count) noexcept override {
    return *count = static_cast<Integer>(Countries.size()), S_OK;
  }
  HRESULT GetParamText(WideString* text) noexcept override { return *text = u"fake:video", S_OK; }
  HRESULT GetSource(Integer* source) noexcept override { return *source = Source, S_OK; }
  HRESULT SetSource(Integer source) noexcept override {
    log_.push_back(Str("SetSource", {source}));
    return S_OK;
  }

  Integer Type = devTypeTV;
  bool HasOwnAudio = false;
  Integer AudioMode = devAudioNone, ExternalDevice = 0, ExternalInput = 0;
  Integer SourceMask = 0x1F, StandardMask = 0x7FFFF, Source = atvSourceAntenna;
  Integer CountryIndex = 0, CurrentStandard = 0;
  std::vector<TCountry> Countries;

private:
  TCallLog& log_;
};

// An audio device: its list text and its inputs (line in and microphone
// found by their types).
class TFakeAudioDevice : public TComObject<TFakeAudioDevice, IDevice, IAudioInputList> {
public:
  TFakeAudioDevice(std::u16string name, std::vector<std::u16string> inputs, Integer lineIn, Integer microphone)
      : name_(std::move(name)), inputs_(std::move(inputs)), lineIn_(lineIn), microphone_(microphone) {}
  HRESULT GetType(Integer* type) noexcept override { return *type = 0, S_OK; }
  HRESULT GetName(WideString* name) noexcept override { return *name = name_, S_OK; }
  HRESULT GetInfo(Integer, WideString* text) noexcept override { return *text = name_, S_OK; }
  HRESULT GetAudioInfo(Integer, Integer* value) noexcept override { return *value = 0, S_OK; }
  HRESULT SetAudioMode(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetExternalAudio(Integer*, Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT SetExternalAudio(Integer, Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetCount(Integer* count) noexcept override { return *count = static_cast<Integer>(inputs_.size()), S_OK; }
  HRESULT GetName(Integer index, WideString* name) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(inputs_.size())) return E_INVALIDARG;
    return *name = inputs_[index], S_OK;
  }
  HRESULT FindByType(Integer type, Integer* index) noexcept override {
    *index = type == audioInputMicrophone ? microphone_ : lineIn_;
    return *index >= 0 ? S_OK : E_FAIL;
  }

private:
  std::u16string name_;
  std::vector<std::u16string> inputs_;
  Integer lineIn_, microphone_;
};

class TFakeManager : public TComObject<TFakeManager, IDeviceManager> {
public:
  HRESULT Initialize() noexcept override { return S_OK; }
  HRESULT Uninitialize() noexcept override { return S_OK; }
  HRESULT GetDeviceCount(Integer kind, Integer* count) noexcept override {
    *count = kind == devKindAudio ? static_cast<Integer>(Audio.size()) : 0;
    return S_OK;
  }
  HRESULT GetDevice(Integer index, Integer kind, IDevice** device) noexcept override {
    *device = nullptr;
    if (kind != devKindAudio || index < 0 || index >= static_cast<Integer>(Audio.size())) return E_INVALIDARG;
    *device = Audio[index].Get();
    (*device)->AddRef();
    return S_OK;
  }
  HRESULT SelectDevice(Integer) noexcept override { return S_OK; }
  HRESULT SetDataFolder(const WideString&) noexcept override { return S_OK; }

  std::vector<TComPtr<IDevice>> Audio;
};

// The capture object: its channel list, the init record it was opened
// with, and a scan whose reports the test sends (Report) on a thread of
// its own, as the component does.
class TFakeCapture : public TComObject<TFakeCapture, IDeviceCapture, IChannelList> {
public:
  explicit TFakeCapture(TCallLog& log) : log_(log) {
    tv_.ParamText = u"fake:video";
    tv_.ChannelNameFormat = u"Channel %d";
    tv_.AudioMode = devAudioOwn;
    init_.DeviceName = u"fake:video";
    init_.DeviceType = devTypeTV;
    init_.AnalogTV = &tv_;
  }
  HRESULT Init(const DEVICE_INIT_PARAM*) noexcept override { return S_OK; }
  HRESULT Close() noexcept override { return S_OK; }
  HRESULT StartPreview() noexcept override { return S_OK; }
  HRESULT SetChannel(Integer) noexcept override { return S_OK; }
  HRESULT Stop() noexcept override { return S_OK; }
  HRESULT PrevChannel() noexcept override { return S_OK; }
  HRESULT NextChannel() noexcept override { return S_OK; }
  HRESULT StartRecord(const RECORD_PARAM*) noexcept override { return E_NOTIMPL; }
  HRESULT StopRecord() noexcept override { return E_NOTIMPL; }
  HRESULT GetState(Integer* state) noexcept override { return *state = State, S_OK; }
  HRESULT GrabFrame(void**, Cardinal*) noexcept override { return E_NOTIMPL; }
  HRESULT Reinit(const DEVICE_INIT_PARAM* param, Integer confirmed) noexcept override {
    const ANALOG_TV_PARAM& tv = *param->AnalogTV;
    log_.push_back(Str("Reinit", {tv.CountryCode, tv.Standard, tv.ChannelPlan, tv.VideoSource, confirmed}));
    Reinited = *param;
    ReinitedTV = tv;
    return S_OK;
  }
  HRESULT GetInitParam(DEVICE_INIT_PARAM* param) noexcept override { return *param = init_, S_OK; }
  HRESULT SetVideoWindow(Integer, Integer, Integer, Integer) noexcept override { return S_OK; }
  HRESULT SetFullScreen(Integer) noexcept override { return S_OK; }
  HRESULT GetFullScreen(Integer* on) noexcept override { return *on = 0, S_OK; }
  HRESULT ShowProperties(HWND) noexcept override { return S_OK; }
  HRESULT StartScan(IScanNotify* notify) noexcept override {
    log_.push_back("StartScan");
    if (FAILED(StartScanResult)) return StartScanResult;
    Notify = notify;
    State = capStateScanning;
    return S_OK;
  }
  HRESULT StopScan() noexcept override {
    log_.push_back("StopScan");
    return StopScanResult;
  }
  HRESULT GetFileFormats(Integer* formats) noexcept override { return *formats = fileFormatMPEG, S_OK; }
  // IChannelList
  HRESULT GetCount(Integer* count) noexcept override {
    return *count = static_cast<Integer>(Channels.size()), S_OK;
  }
  HRESULT GetCurrent(Integer* index) noexcept override { return *index = 0, S_OK; }
  HRESULT GetItem(Integer index, CHANNEL_LIST_ITEM* item) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(Channels.size())) return E_INVALIDARG;
    item->Number = index + 1;
    item->Name = Channels[index].first.c_str();
    item->FrequencyKHz = Channels[index].second;
    return S_OK;
  }

  Integer State = capStatePreviewing;
  HRESULT StartScanResult = S_OK, StopScanResult = S_OK;
  TComPtr<IScanNotify> Notify;
  std::vector<std::pair<std::u16string, Integer>> Channels;
  DEVICE_INIT_PARAM Reinited;
  ANALOG_TV_PARAM ReinitedTV;

private:
  TCallLog& log_;
  ANALOG_TV_PARAM tv_;
  DEVICE_INIT_PARAM init_;
};

}  // namespace capturefake
