/*
 * Tests fill public fields with the answers and failure codes they want, hand the objects to a
 * dialog through their COM interfaces, then read back the log and the fields the calls left
 * behind. The manager gives out devices by kind and index, and the capture object keeps a small
 * state that moves between previewing, recording and scanning. The video device and the capture
 * object take the log by reference, so it must outlive them, and sharing one log keeps the order
 * of calls across objects. Most getters leave no trace in the log.
 */
#pragma once
// Scripted capture devices for the capture dialogs' tests: a video device
// (with the TV side of a tuner), audio devices with their inputs, a device
// manager listing them and a capture object with a channel list, a scan the
// test drives, frame grabs, recordings and full screen. Every call that
// changes a device is written to a shared log, so a test sees exactly what a
// dialog sent.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

#include "companions/include/DeviceImport_TLB.h"

namespace capturefake {

using TCallLog = std::vector<std::string>;

// Joins the arguments with commas and no spaces, so Str("SetExternalAudio", {2, 0}) gives
// "SetExternalAudio(2,0)". Tests that compare log entries depend on this exact text. Calls logged
// without Str, such as Close, appear as the bare name with no brackets.
inline std::string Str(const char* name, std::initializer_list<long long> args) {
  std::string s = std::string(name) + "(";
  bool first = true;
  for (long long a : args) {
    s += (first ? "" : ",") + std::to_string(a);
    first = false;
  }
  return s + ")";
}

// One row of the country table. Its position in Countries is the index the country calls use.
struct TCountry {
  std::u16string Name;
  ATV_COUNTRY_STANDARD Record;
};

// The setters only log and succeed; they leave the fields alone. After SetSource the log has the
// call, but GetSource still answers the Source field until the test changes it.
class TFakeVideoDevice : public TComObject<TFakeVideoDevice, IDevice, IDeviceATV> {
public:
  explicit TFakeVideoDevice(TCallLog& log) : log_(log) {}
  // IDevice
  HRESULT GetType(Integer* type) noexcept override { return *type = Type, S_OK; }
  HRESULT GetName(WideString* name) noexcept override { return *name = Name, S_OK; }
  // A failing InfoResult returns before the text is written, so the caller's string keeps what it
  // had.
  HRESULT GetInfo(Integer, WideString* text) noexcept override {
    if (FAILED(InfoResult)) return InfoResult;
    return *text = Info, S_OK;
  }
  // Any query other than devAudioInfoHasOwn is answered with AudioMode.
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
  // Countries must hold an entry at CountryIndex before this is called: at() throws for a bad
  // index, and an exception leaving a noexcept method ends the program.
  HRESULT GetCountry(Integer* index, ATV_COUNTRY_STANDARD* record) noexcept override {
    *index = CountryIndex;
    *record = Countries.at(CountryIndex).Record;
    // The standard in use replaces the country's own one in the caller's copy only; the table row
    // stays as it was, and GetCountryStandard still reports it.
    record->Standard = CurrentStandard;
    return S_OK;
  }
  // The size is cast to the signed Integer so that a negative index is compared as negative. Each
  // country gets the same code, so tests tell them apart by name.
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
  std::u16string Name = u"fake:video", Info = u"Fake Video";
  HRESULT InfoResult = S_OK;
  bool HasOwnAudio = false;
  Integer AudioMode = devAudioNone, ExternalDevice = 0, ExternalInput = 0;
  // The default masks have their lowest bits set without gaps: five for 0x1F and nineteen for
  // 0x7FFFF.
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
  // lineIn and microphone are positions in inputs; a negative one means the device has no such
  // input.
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
  // This overload names an input, while the one without an index names the device itself.
  HRESULT GetName(Integer index, WideString* name) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(inputs_.size())) return E_INVALIDARG;
    return *name = inputs_[index], S_OK;
  }
  // Any type but the microphone is answered with the line in. The index is written even on
  // failure: with microphone_ at -1 the caller gets -1 and E_FAIL.
  HRESULT FindByType(Integer type, Integer* index) noexcept override {
    *index = type == audioInputMicrophone ? microphone_ : lineIn_;
    return *index >= 0 ? S_OK : E_FAIL;
  }

private:
  std::u16string name_;
  std::vector<std::u16string> inputs_;
  Integer lineIn_, microphone_;
};

// Lists its video and audio devices; with a log it writes what the dialog
// asked of it.
class TFakeManager : public TComObject<TFakeManager, IDeviceManager> {
public:
  HRESULT Initialize() noexcept override { return Note("Initialize"), S_OK; }
  HRESULT Uninitialize() noexcept override { return Note("Uninitialize"), S_OK; }
  // An unknown kind counts as zero devices, in step with GetDevice, which refuses any index for
  // it.
  HRESULT GetDeviceCount(Integer kind, Integer* count) noexcept override {
    *count = static_cast<Integer>(kind == devKindAudio ? Audio.size() : kind == devKindVideo ? Video.size() : 0);
    return S_OK;
  }
  // The result is cleared first so that a refused call leaves null. On success the added reference
  // belongs to the caller, who must release it; the list keeps its own.
  HRESULT GetDevice(Integer index, Integer kind, IDevice** device) noexcept override {
    *device = nullptr;
    const auto* list = kind == devKindAudio ? &Audio : kind == devKindVideo ? &Video : nullptr;
    if (!list || index < 0 || index >= static_cast<Integer>(list->size())) return E_INVALIDARG;
    *device = (*list)[index].Get();
    (*device)->AddRef();
    return S_OK;
  }
  HRESULT SelectDevice(Integer index) noexcept override { return Note(Str("SelectDevice", {index})), S_OK; }
  HRESULT SetDataFolder(const WideString&) noexcept override { return S_OK; }

  std::vector<TComPtr<IDevice>> Audio;
  std::vector<TComPtr<IDevice>> Video;
  // Null means the calls go unrecorded, so set it before the first call a test wants to see.
  TCallLog* Log = nullptr;

private:
  void Note(const std::string& call) {
    if (Log) Log->push_back(call);
  }
};

// The capture object: its channel list, the init record it was opened
// with, and a scan whose reports the test sends (Report) on a thread of
// its own, as the component does.
class TFakeCapture : public TComObject<TFakeCapture, IDeviceCapture, IChannelList, IDeviceControls> {
public:
  // The init record points at tv_ inside this object, so what GetInitParam hands out is usable
  // only while the capture object lives. The device name and parameter text match the defaults of
  // TFakeVideoDevice.
  explicit TFakeCapture(TCallLog& log) : log_(log) {
    tv_.ParamText = u"fake:video";
    tv_.ChannelNameFormat = u"Channel %d";
    tv_.AudioMode = devAudioOwn;
    init_.DeviceName = u"fake:video";
    init_.DeviceType = devTypeTV;
    init_.AnalogTV = &tv_;
  }
  // The call is logged and its data kept even when InitResult makes it fail. A null device name is
  // stored as empty, and without a TV record InitTV keeps its earlier value.
  HRESULT Init(const DEVICE_INIT_PARAM* param) noexcept override {
    log_.push_back(Str("Init", {param->DeviceType}));
    InitName = param->DeviceName ? param->DeviceName : u"";
    InitWindow = param->VideoWindow;
    if (param->AnalogTV) InitTV = *param->AnalogTV;
    return InitResult;
  }
  HRESULT Close() noexcept override { return log_.push_back("Close"), S_OK; }
  HRESULT StartPreview() noexcept override { return log_.push_back("StartPreview"), S_OK; }
  HRESULT SetChannel(Integer index) noexcept override {
    log_.push_back(Str("SetChannel", {index}));
    return Current = index, S_OK;
  }
  HRESULT Stop() noexcept override { return S_OK; }
  HRESULT PrevChannel() noexcept override { return Step(-1); }
  HRESULT NextChannel() noexcept override { return Step(1); }
  // As the component: a recording needs a path; the file appears at StopRecord.
  HRESULT StartRecord(const RECORD_PARAM* param) noexcept override {
    // Logged before the checks, so refused attempts show up too. A missing path is reported ahead
    // of RecordResult, and State changes only when the start succeeds.
    log_.push_back(Str("StartRecord", {param->Format, param->Quality}));
    if (!param->FilePath || !*param->FilePath) return E_INVALIDARG;
    if (FAILED(RecordResult)) return RecordResult;
    RecordPath = param->FilePath;
    State = capStateRecording;
    return S_OK;
  }
  HRESULT StopRecord() noexcept override {
    log_.push_back("StopRecord");
    // S_FALSE still passes a SUCCEEDED test; it tells that nothing was being recorded, and no file
    // is written.
    if (State != capStateRecording) return S_FALSE;
    // The recording ends before StopResult is looked at, so a failed stop returns to previewing
    // and leaves no file.
    State = capStatePreviewing;
    if (FAILED(StopResult)) return StopResult;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // when the call returns.
    std::ofstream(UTF8Encode(RecordPath), std::ios::binary) << "recorded";
    return S_OK;
  }
  HRESULT GetState(Integer* state) noexcept override { return *state = State, S_OK; }
  // A FrameWidth x FrameHeight frame: the left half red, the right half blue.
  HRESULT GrabFrame(void** block, Cardinal* size) noexcept override {
    *block = nullptr;
    *size = 0;
    if (FAILED(GrabResult)) return GrabResult;
    const std::size_t pixels = static_cast<std::size_t>(FrameWidth) * FrameHeight;
    // One block holds the header followed directly by the pixels; it is passed to the caller and
    // not freed here. At 320 x 240 the pixels take 76800 * 4 = 307200 bytes.
    auto* data = static_cast<unsigned char*>(std::malloc(sizeof(BITMAPINFOHEADER) + pixels * 4));
    BITMAPINFOHEADER header;
    header.biWidth = FrameWidth;
    // A negative height marks the rows as running from the top down, which matches the order the
    // loop below fills them in.
    header.biHeight = -FrameHeight;
    header.biBitCount = 32;
    header.biSizeImage = static_cast<DWORD>(pixels * 4);
    std::memcpy(data, &header, sizeof header);
    auto* out = reinterpret_cast<std::uint32_t*>(data + sizeof header);
    // At 32 bits a row needs no padding, so pixel (x, y) lies at y * FrameWidth + x. With an odd
    // width the blue half gets the extra column: width 5 gives 2 red and 3 blue.
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x) out[y * FrameWidth + x] = x < FrameWidth / 2 ? 0xFFE02020u : 0xFF2020E0u;
    *block = data;
    *size = static_cast<Cardinal>(sizeof header + pixels * 4);
    return S_OK;
  }
  // AnalogTV must not be null here. Reinited is a plain copy whose AnalogTV still points at the
  // caller's record, so read the TV values from ReinitedTV afterwards. GetInitParam goes on
  // answering the original record.
  HRESULT Reinit(const DEVICE_INIT_PARAM* param, Integer confirmed) noexcept override {
    const ANALOG_TV_PARAM& tv = *param->AnalogTV;
    log_.push_back(Str("Reinit", {tv.CountryCode, tv.Standard, tv.ChannelPlan, tv.VideoSource, confirmed}));
    Reinited = *param;
    ReinitedTV = tv;
    return S_OK;
  }
  HRESULT GetInitParam(DEVICE_INIT_PARAM* param) noexcept override { return *param = init_, S_OK; }
  HRESULT SetVideoWindow(Integer x, Integer y, Integer w, Integer h) noexcept override {
    return log_.push_back(Str("SetVideoWindow", {x, y, w, h})), S_OK;
  }
  HRESULT SetFullScreen(Integer on) noexcept override {
    log_.push_back(Str("SetFullScreen", {on}));
    return FullScreen = on, S_OK;
  }
  HRESULT GetFullScreen(Integer* on) noexcept override { return *on = FullScreen, S_OK; }
  HRESULT ShowProperties(HWND) noexcept override { return log_.push_back("ShowProperties"), PropertiesResult; }
  // On success Notify holds the callback for the test to report through; on failure neither it nor
  // State changes.
  HRESULT StartScan(IScanNotify* notify) noexcept override {
    log_.push_back("StartScan");
    if (FAILED(StartScanResult)) return StartScanResult;
    Notify = notify;
    State = capStateScanning;
    return S_OK;
  }
  // Leaves State at scanning and Notify in place, whatever it returns; the test moves them on
  // itself.
  HRESULT StopScan() noexcept override {
    log_.push_back("StopScan");
    return StopScanResult;
  }
  HRESULT GetFileFormats(Integer* formats) noexcept override { return *formats = Formats, S_OK; }
  // IChannelList
  HRESULT GetCount(Integer* count) noexcept override {
    return *count = static_cast<Integer>(Channels.size()), S_OK;
  }
  HRESULT GetCurrent(Integer* index) noexcept override { return *index = Current, S_OK; }
  HRESULT GetItem(Integer index, CHANNEL_LIST_ITEM* item) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(Channels.size())) return E_INVALIDARG;
    item->Number = index + 1;
    // The name points into Channels, so it holds only until the test changes that list. Numbers
    // count from 1 while indexes count from 0.
    item->Name = Channels[index].first.c_str();
    item->FrequencyKHz = Channels[index].second;
    return S_OK;
  }

  // IDeviceControls
  HRESULT GetControlCount(Integer* count) noexcept override {
    return *count = static_cast<Integer>(Controls.size()), S_OK;
  }
  HRESULT GetControl(Integer index, DEVICE_CONTROL_INFO* info) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(Controls.size())) return E_INVALIDARG;
    *info = Controls[index].Info;
    // Info.Name in the table is ignored: the pointer is taken from the stored string at each call,
    // so it stays right even after Controls has grown and moved its items.
    info->Name = Controls[index].Name.c_str();
    return S_OK;
  }
  // The value is stored without a range check and GetControl then reports it. An unknown id is
  // logged as well, then refused.
  HRESULT SetControlValue(Integer id, Integer value) noexcept override {
    log_.push_back(Str("SetControlValue", {id, value}));
    for (auto& c : Controls)
      if (c.Info.Id == id) return c.Info.Value = value, S_OK;
    return E_INVALIDARG;
  }

  struct TControl {
    std::u16string Name;
    DEVICE_CONTROL_INFO Info;
  };
  std::vector<TControl> Controls;
  HRESULT PropertiesResult = S_OK;
  Integer State = capStatePreviewing;
  HRESULT StartScanResult = S_OK, StopScanResult = S_OK;
  HRESULT InitResult = S_OK, RecordResult = S_OK, StopResult = S_OK, GrabResult = S_OK;
  Integer FullScreen = 0, Current = 0, Formats = fileFormatMPEG;
  int FrameWidth = 320, FrameHeight = 240;
  std::u16string InitName, RecordPath;
  HWND InitWindow = nullptr;
  ANALOG_TV_PARAM InitTV;
  TComPtr<IScanNotify> Notify;
  std::vector<std::pair<std::u16string, Integer>> Channels;
  DEVICE_INIT_PARAM Reinited;
  ANALOG_TV_PARAM ReinitedTV;

private:
  // Moves around the list in a circle. In C++ the remainder of a negative number is negative,
  // hence the added count: from 0 back by one among 3 channels gives -1, then 2. The empty list is
  // refused first, as it would divide by zero.
  HRESULT Step(Integer by) {
    log_.push_back(by < 0 ? "PrevChannel" : "NextChannel");
    const Integer count = static_cast<Integer>(Channels.size());
    if (count == 0) return E_FAIL;
    Current = ((Current + by) % count + count) % count;
    return S_OK;
  }

  TCallLog& log_;
  ANALOG_TV_PARAM tv_;
  DEVICE_INIT_PARAM init_;
};

}  // namespace capturefake
