// DeviceImport.so: audio devices, their inputs, and an opened one heard,
// monitored and recorded.
#include "companions/DeviceImport/AudioCapture.h"

#include <algorithm>
#include <cmath>

#include "companions/DeviceImport/SoundRecorder.h"
#include "core/AppMessages.h"
#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

namespace deviceimport {

namespace {

// Only the name is lowered, so the part looked for must be given in lower case.
bool NameHas(const UnicodeString& name, const char16_t* part) {
  return LowerCase(name).find(part) != UnicodeString::npos;
}

// An audio device as the manager hands it out.
class TAudioDevice : public TComObject<TAudioDevice, IDevice, IAudioInputList> {
public:
  // The inputs are listed once, here, so the count, the names and the indexes handed out stay the
  // same for this object's whole life.
  explicit TAudioDevice(const TSoundCaptureDevice& device) : device_(device), inputs_(AudioInputsOf(device)) {}

  HRESULT GetType(Integer* Type) noexcept override {
    if (!Type) return E_POINTER;
    *Type = devTypeAudio;
    return S_OK;
  }
  HRESULT GetName(WideString* Name) noexcept override { return Text(device_.Name, Name); }
  HRESULT GetInfo(Integer What, WideString* Text) noexcept override {
    // The device name is the one piece of information kept, under the number 0.
    if (What != 0) return E_INVALIDARG;
    return this->Text(device_.Name, Text);
  }
  // An audio device records no sound of another device.
  HRESULT GetAudioInfo(Integer, Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT SetAudioMode(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetExternalAudio(Integer*, Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT SetExternalAudio(Integer, Integer) noexcept override { return E_NOTIMPL; }

  HRESULT GetCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = static_cast<Integer>(inputs_.size());
    return S_OK;
  }
  HRESULT GetName(Integer Index, WideString* Name) noexcept override {
    if (Index < 0 || Index >= static_cast<Integer>(inputs_.size())) return E_INVALIDARG;
    return Text(inputs_[static_cast<size_t>(Index)].name, Name);
  }
  // A device without an input of the type asked for answers its first input
  // with S_FALSE: the best guess a caller can still select.
  HRESULT FindByType(Integer Type, Integer* Index) noexcept override {
    if (!Index) return E_POINTER;
    if (Type != audioInputLineIn && Type != audioInputMicrophone) return E_INVALIDARG;
    *Index = FindAudioInput(inputs_, Type);
    if (*Index >= 0) return S_OK;
    if (inputs_.empty()) return E_FAIL;
    *Index = 0;
    return S_FALSE;
  }

private:
  // The methods calling this are noexcept, so an exception from copying the string has to end here
  // as a result code; leaving it would terminate the program.
  static HRESULT Text(const UnicodeString& text, WideString* out) noexcept {
    if (!out) return E_POINTER;
    try {
      *out = text;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  TSoundCaptureDevice device_;
  std::vector<TAudioInput> inputs_;
};

}  // namespace

// The list is never empty, and an input's position in it is the index SelectInput later passes to
// the sound layer, so the order must be kept.
std::vector<TAudioInput> AudioInputsOf(const TSoundCaptureDevice& device) {
  std::vector<TAudioInput> inputs;
  for (const UnicodeString& name : SoundCaptureInputs(device.Name)) {
    TAudioInput input;
    input.name = name;
    // The microphone test comes first, so a name holding both words, such as "Line/Mic", counts as
    // a microphone. 0 means neither was recognised.
    input.type = NameHas(name, u"mic") ? audioInputMicrophone : NameHas(name, u"line") ? audioInputLineIn : 0;
    inputs.push_back(std::move(input));
  }
  // A device that lists no inputs gets one entry bearing its own name; its anyType flag makes it
  // match whatever type is searched for.
  if (inputs.empty()) inputs.push_back({device.Name, 0, true});
  return inputs;
}

// The first match wins; -1 when there is none, which FindByType turns into its S_FALSE answer.
Integer FindAudioInput(const std::vector<TAudioInput>& inputs, Integer type) {
  for (size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i].anyType || inputs[i].type == type) return static_cast<Integer>(i);
  return -1;
}

HRESULT CreateAudioDevice(const TSoundCaptureDevice& device, IDevice** out) {
  try {
    // The pointer owns the object until Detach passes that reference to the caller, who must
    // release it.
    TComPtr<IDevice> made(new TAudioDevice(device));
    *out = made.Detach();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// The name must match exactly, case included. Without a match, device is left as it was.
bool FindAudioDevice(const UnicodeString& name, TSoundCaptureDevice& device) {
  for (const TSoundCaptureDevice& listed : SoundCaptureDevices())
    if (listed.Name == name) {
      device = listed;
      return true;
    }
  return false;
}

// ---- the opened device ----------------------------------------------------------------

TAudioSession::TAudioSession(TSoundCaptureDevice device, HWND videoWindow)
    : device_(std::move(device)), videoWindow_(videoWindow), inputs_(AudioInputsOf(device_)) {}

// The recording is finished while the capture still exists. The capture must be closed before the
// members go, because its handlers hold this object's bare pointer.
TAudioSession::~TAudioSession() {
  StopRecord();
  if (capture_) capture_->Close();  // no sample arrives after this
}

bool TAudioSession::Open() {
  // A device that does not tell its format is asked for the usual one; MP3
  // takes one or two channels, so more are mixed down by the sound layer.
  const Integer rate = device_.Rate > 0 ? device_.Rate : 48000;
  // An unknown count (0) becomes 2, 6 becomes 2, and 1 stays 1.
  const Integer channels = std::clamp<Integer>(device_.Channels > 0 ? device_.Channels : 2, 1, 2);
  // Set before the capture is opened, since Heard multiplies by channels_ and may be called as
  // soon as the handlers are in place.
  rate_ = rate;
  channels_ = channels;
  UnicodeString error;
  TSoundCaptureHandlers handlers;
  handlers.Samples = [this](const float* samples, Integer frames) { Heard(samples, frames); };
  handlers.Lost = [this] { DeviceLost(); };
  capture_ = OpenSoundCapture(device_.Name, rate, channels, std::move(handlers), error);
  if (!capture_) Log("cannot open the sound input: " + UTF8Encode(error));
  return capture_ != nullptr;
}

bool TAudioSession::Start() {
  if (!capture_ || lost_) return false;  // a lost device stays lost
  capture_->Pause(false);
  running_ = true;
  return true;
}

void TAudioSession::Stop() {
  if (capture_) capture_->Pause(true);
  running_ = false;
}

void TAudioSession::SetMonitor(bool on) {
  TSoundSinkPtr sink;
  if (on && capture_) {
    // The lock is held while the output opens, so two calls cannot both open one; Heard waits for
    // it meanwhile.
    std::lock_guard<std::mutex> guard(monitorLock_);
    if (monitor_) return;
    UnicodeString error;
    sink = OpenSoundSink(capture_->Rate(), capture_->Channels(), error);
    if (!sink) Log("no sound output to monitor the input: " + UTF8Encode(error));
    monitor_ = std::move(sink);
    return;
  }
  // The guard is declared after sink and so is destroyed first: the output closes only once the
  // lock is free.
  std::lock_guard<std::mutex> guard(monitorLock_);
  sink = std::move(monitor_);  // let go outside the audio thread's way
}

bool TAudioSession::SelectInput(Integer index) {
  if (index < 0 || index >= static_cast<Integer>(inputs_.size())) return false;
  if (inputs_[static_cast<size_t>(index)].anyType) return true;  // the device's one input
  return SelectSoundCaptureInput(device_.Name, index);
}

// Reading also resets, so each call gives the loudest level since the one before.
Integer TAudioSession::TakePeak() { return peak_.exchange(0); }

void TAudioSession::Heard(const float* samples, Integer frames) {
  if (lost_.load()) {
    // The sound layer goes on with silence of its own for a device that is
    // gone: a voice take ends where the device went. A video capture's sound
    // keeps its pace beside the frames.
    std::lock_guard<std::mutex> guard(recordLock_);
    if (taker_) taker_(samples, frames);
    return;
  }
  // Samples are interleaved: 480 frames of two channels make 960 values.
  const size_t count = size_t(frames) * size_t(channels_);
  float loudest = 0;
  for (size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
  const Integer level = static_cast<Integer>(std::lround(std::min(loudest, 1.0f) * kAudioPeakFullScale));
  Integer was = peak_.load();
  // A failed exchange reloads was, so the loop ends once the level is stored or a louder one is
  // found. A plain store could overwrite a higher peak.
  while (level > was && !peak_.compare_exchange_weak(was, level)) {
  }
  {
    std::lock_guard<std::mutex> guard(monitorLock_);
    if (monitor_) monitor_->Write(samples, frames);
  }
  // The taker runs under this lock, which is not recursive: it must not call SetTaker,
  // StartRecord, StopRecord or Recording.
  std::lock_guard<std::mutex> guard(recordLock_);
  if (recorder_) recorder_->Add(samples, frames);
  if (taker_) taker_(samples, frames);
}

// Waits for a running call to end, so the old taker is not called again after this returns. An
// empty function removes it.
void TAudioSession::SetTaker(std::function<void(const float*, Integer)> taker) {
  std::lock_guard<std::mutex> guard(recordLock_);
  taker_ = std::move(taker);
}

void TAudioSession::DeviceLost() {
  // The exchange lets only the first report through, so the window gets one message however often
  // the loss is reported.
  if (lost_.exchange(true)) return;
  running_ = false;
  Log("sound input lost: " + UTF8Encode(device_.Name));
  if (videoWindow_) PostMessage(videoWindow_, WM_DEVICELOST, 0, 0);
}

bool TAudioSession::StartRecord(const std::string& path, Integer quality) {
  if (!capture_ || Recording()) return false;
  if (!running_ && !Start()) return false;
  auto recorder = std::make_unique<TSoundRecorder>();
  // The file is opened before the lock is taken, so the audio thread never waits for the disk
  // here.
  if (!recorder->Open(path, capture_->Rate(), capture_->Channels(), quality)) return false;
  std::lock_guard<std::mutex> guard(recordLock_);
  recorder_ = std::move(recorder);
  return true;
}

HRESULT TAudioSession::StopRecord() {
  std::unique_ptr<TSoundRecorder> recorder;
  {
    std::lock_guard<std::mutex> guard(recordLock_);
    // Once the recorder is moved out, Heard no longer reaches it, and Finish can take its time
    // without holding up the audio thread. S_FALSE tells that nothing was being recorded.
    recorder = std::move(recorder_);
  }
  if (!recorder) return S_FALSE;
  return recorder->Finish() ? S_OK : E_FAIL;
}

bool TAudioSession::Recording() const {
  std::lock_guard<std::mutex> guard(recordLock_);
  return recorder_ != nullptr;
}

}  // namespace deviceimport
