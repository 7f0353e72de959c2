// DeviceImport.so: the capture object: one device opened by name, its
// preview in the video window or full screen, and frame grabs.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "companions/DeviceImport/AudioCapture.h"
#include "companions/DeviceImport/CaptureSource.h"
#include "companions/DeviceImport/DeviceControls.h"
#include "companions/DeviceImport/DeviceImportInternal.h"
#include "companions/DeviceImport/Recorder.h"
#include "companions/DeviceImport/SoundRecorder.h"
#include "companions/DeviceImport/Tuning.h"
#include "core/CompanionModule.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

namespace deviceimport {

namespace {

// Implements a capture object that opens a video or an audio device by name, previews it, grabs
// frames and records it, and for a TV device steps through channels and scans. Init fills either
// source_ or audio_, and the later calls branch on which one is set; with neither set the object
// counts as closed. Pictures go from the source's reading thread to the target window and, during
// a recording, to recorder_, whose sound may come from a second audio session. Close takes this
// apart in a fixed order: recording, full screen, then the devices.
constexpr char16_t kFullScreenClass[] = u"LumivoCaptureFullScreen";

// The full-screen window hands every key to the video window it stands in
// for (kept in its user data), which decides what a key does.
LRESULT FullScreenProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
    const HWND panel = reinterpret_cast<HWND>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    // SendMessage waits for the video window's answer, so the key's result is that window's own.
    // When that window is gone the key is swallowed with 0 and gets no default handling.
    if (panel && IsWindow(panel)) return SendMessage(panel, msg, wParam, lParam);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreateFullScreenWindow(HWND panel) {
  WNDCLASSEX wc;
  wc.lpfnWndProc = &FullScreenProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kFullScreenClass;
  RegisterClassEx(&wc);  // already registered by an earlier full screen: kept
  const HWND window = CreateWindowEx(WS_EX_TOPMOST, kFullScreenClass, u"", WS_POPUP | WS_VISIBLE, 0, 0,
                                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                     nullptr, nullptr);
  if (!window) return nullptr;
  // Messages sent while the window is being created find no user data yet, which is why
  // FullScreenProc tests panel for null. The focus is set only after this line, so the keys it
  // brings already have a window to go to.
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));
  SetFocus(window);
  return window;
}

// At most one of source_ and audio_ is set: both Init paths call Close before they fill theirs.
// tuner_, recorder_ and recordSound_ go with source_ only, as an audio device records inside its
// own session. The methods are noexcept, so an exception leaving one would end the program; calls
// that may throw are wrapped and answered with a failure code.
class TCapture
    : public TComObject<TCapture, IDeviceCapture, IChannelList, IDeviceControls, IAudioCaptureControl> {
public:
  ~TCapture() override { Close(); }

  HRESULT Init(const DEVICE_INIT_PARAM* Param) noexcept override {
    if (!Param) return E_POINTER;
    if (Param->DeviceName && Param->DeviceType == devTypeAudio) return InitAudio(*Param);
    // A video device needs a window to draw in, while the audio path above is taken with or
    // without one.
    if (!Param->DeviceName || !Param->VideoWindow) return E_INVALIDARG;
    try {
      // The arguments are checked before this line, so a call refused with E_INVALIDARG leaves the
      // open device as it was. From here on the old device is closed, and a failure to find or
      // open the new one leaves the object closed.
      Close();
      TVideoDeviceInfo device;
      if (!FindVideoDevice(UTF8Encode(std::u16string_view(Param->DeviceName)), device)) return E_FAIL;
      if (device.test && TestCallFails(device.name, "Init")) return E_FAIL;
      auto source = std::make_unique<TCaptureSource>(device, Param->VideoWindow);
      if (!source->Open()) return E_FAIL;
      // The tuner has to exist before KeepTuning runs below, since that call passes the tuning on
      // only when there is a tuner.
      if (device.type == devTypeTV) tuner_ = std::make_unique<TTuner>(device);
      source_ = std::move(source);
      name_ = Param->DeviceName;
      window_ = Param->VideoWindow;
      type_ = Param->DeviceType;
      KeepTuning(Param->AnalogTV);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT Close() noexcept override {
    // The recording ends while source_ or audio_ still exists, because StopRecord goes through
    // them. SetFullScreen(0) then also needs source_, to point the frames back at window_ before
    // the full-screen window is destroyed. monitor_ is left alone, so the monitor choice carries
    // over to the next audio device.
    StopRecord();
    SetFullScreen(0);
    tuner_.reset();
    source_.reset();
    audio_.reset();
    window_ = nullptr;
    hasAnalog_ = false;
    return S_OK;
  }
  HRESULT StartPreview() noexcept override {
    if (audio_) return audio_->Running() ? S_FALSE : audio_->Start() ? S_OK : E_FAIL;
    if (!source_) return E_UNEXPECTED;
    if (Fails("StartPreview")) return E_FAIL;
    // S_FALSE tells the caller that the preview was already running and nothing was changed; it
    // still passes as a success code.
    if (source_->Running()) return S_FALSE;
    return source_->Start() ? S_OK : E_FAIL;
  }
  HRESULT Stop() noexcept override {
    if (audio_) {
      StopRecord();
      audio_->Stop();
      return S_OK;
    }
    if (!source_) return E_UNEXPECTED;
    // The recorder is detached and its file finished before the reading thread is stopped. The
    // device stays open, so StartPreview can run it again.
    StopRecord();
    source_->Stop();
    return S_OK;
  }
  HRESULT GetState(Integer* State) noexcept override {
    if (!State) return E_POINTER;
    if (Fails("GetState")) return E_FAIL;
    if (audio_) {
      *State = audio_->Recording() ? capStateRecording : audio_->Running() ? capStatePreviewing : capStateStopped;
      return S_OK;
    }
    *State = !source_            ? capStateClosed
             : recorder_         ? capStateRecording
             : tuner_ && tuner_->Scanning() ? capStateScanning
             : source_->Running() ? capStatePreviewing
                                  : capStateStopped;
    return S_OK;
  }
  HRESULT GrabFrame(void** Block, Cardinal* Size) noexcept override {
    if (!Block || !Size) return E_POINTER;
    *Block = nullptr;
    *Size = 0;
    if (!source_) return E_UNEXPECTED;
    if (Fails("GrabFrame")) return E_FAIL;
    try {
      TCaptureFrame frame;
      if (!source_->LatestFrame(frame)) return E_FAIL;
      const size_t bytes = frame.pixels.size() * 4;
      // The block is one allocation, the header followed directly by the pixels. A 320x240 frame
      // has 76800 pixels, so 307200 bytes of pixels come after the header.
      const size_t total = sizeof(BITMAPINFOHEADER) + bytes;
      // The block comes from malloc and no pointer to it is kept here, so it belongs to the caller
      // once S_OK is returned. On failure the caller sees the null and 0 set at the start.
      auto* block = static_cast<unsigned char*>(std::malloc(total));
      if (!block) return E_OUTOFMEMORY;
      BITMAPINFOHEADER header;
      header.biWidth = frame.width;
      header.biHeight = -frame.height;  // top-down
      header.biBitCount = 32;
      header.biSizeImage = static_cast<DWORD>(bytes);
      std::memcpy(block, &header, sizeof header);
      std::memcpy(block + sizeof header, frame.pixels.data(), bytes);
      *Block = block;
      *Size = static_cast<Cardinal>(total);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT GetInitParam(DEVICE_INIT_PARAM* Param) noexcept override {
    if (!Param) return E_POINTER;
    if (!source_ && !audio_) return E_UNEXPECTED;
    // The name and the tuning are handed out as pointers into this object, not as copies. They
    // hold only until the next Init or Reinit replaces name_, analog_ or the tuning texts.
    Param->DeviceName = name_.c_str();
    Param->VideoWindow = window_;
    Param->DeviceType = type_;
    Param->AnalogTV = hasAnalog_ ? &analog_ : nullptr;
    return S_OK;
  }
  HRESULT StartRecord(const RECORD_PARAM* Param) noexcept override {
    if (!Param) return E_POINTER;
    if (audio_) return StartSoundRecord(*Param);
    if (!source_) return E_UNEXPECTED;
    // A second recording is refused rather than replacing the first; StopRecord has to come
    // between them.
    if (recorder_) return E_UNEXPECTED;
    // Sound only is recorded from an audio device (Init type 3).
    if (Param->Format != recFormatMPEG || RecordBitRate(Param->Quality) == 0) return E_INVALIDARG;
    // A recording needs a file (a caller whose first grab failed has none).
    if (!Param->FilePath || !*Param->FilePath) return E_INVALIDARG;
    const TVideoDeviceInfo& device = source_->Device();
    if (device.test && (TestCallFails(device.name, "StartRecord") || TestRecordRefused(device.name))) return E_FAIL;
    try {
      TRecordSound sound;
      std::unique_ptr<TAudioSession> external;
      const auto record = DeviceRecord(device);
      Integer mode;
      {
        // The mode is copied out under the record's own lock, so the lock is not held while
        // devices are opened below.
        std::lock_guard<std::mutex> guard(record->lock);
        mode = record->audioMode;
      }
      // A named external device wins over the device's audio mode. Without a name,
      // devAudioExternal is an error, devAudioOwn uses the device's own sound if it has any, and
      // in the remaining cases sound keeps its initial values.
      if (Param->ExternalAudioDevice && *Param->ExternalAudioDevice) {
        // The sound of a separate audio device, from the input asked for.
        TSoundCaptureDevice audio;
        if (!FindAudioDevice(Param->ExternalAudioDevice, audio)) return E_FAIL;
        external = std::make_unique<TAudioSession>(audio, nullptr);
        if (!external->Open()) return E_FAIL;
        if (!external->SelectInput(Param->AudioInput)) return E_INVALIDARG;
        // The recorder is told the rate and channel count the session was opened with, so Open has
        // to come before these lines.
        sound.rate = external->Rate();
        sound.channels = external->Channels();
      } else if (mode == devAudioExternal) {
        return E_INVALIDARG;  // the audio device must be named
      } else if (mode == devAudioOwn && device.ownAudio) {
        sound.format = device.test ? "lavfi" : "alsa";
        sound.url = device.test ? device.audioCard + ",arealtime" : device.audioCard;
      }
      // Pictures reach the recorder from the reading thread only, so a recording started without a
      // preview starts the source itself.
      if (!source_->Running() && !source_->Start()) return E_FAIL;
      auto recorder = std::make_unique<TRecorder>();
      if (!recorder->Open(UTF8Encode(std::u16string_view(Param->FilePath)), source_->Width(), source_->Height(),
                          Param->Quality, sound))
        return E_FAIL;
      // Stored before the external sound starts, so that StopRecord can finish and drop the
      // recorder if that start fails.
      recorder_ = std::move(recorder);
      if (external) {
        TRecorder* taker = recorder_.get();
        // The taker holds a bare pointer to the recorder and runs on the audio thread. It relies
        // on StopRecord destroying the audio session before the recorder.
        external->SetTaker([taker](const float* samples, Integer frames) { taker->AddSound(samples, frames); });
        if (!external->Start()) {
          StopRecord();
          return E_FAIL;
        }
        recordSound_ = std::move(external);
      }
      // Pictures are let in last, when the file is open and any external sound is already running.
      source_->SetRecorder(recorder_.get());
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT StopRecord() noexcept override {
    if (audio_) return audio_->StopRecord();
    if (!recorder_) return S_FALSE;
    // SetRecorder takes the lock the reading thread holds during AddVideo. When it returns, no
    // picture is being added and none will follow, so the recorder can be finished.
    if (source_) source_->SetRecorder(nullptr);
    recordSound_.reset();  // no sound is handed in once it is closed
    const bool written = recorder_->Finish();
    // The recorder is dropped whether or not Finish succeeded, so a failed take does not block the
    // next StartRecord.
    recorder_.reset();
    return written ? S_OK : E_FAIL;
  }
  HRESULT GetFileFormats(Integer* Formats) noexcept override {
    if (!Formats) return E_POINTER;
    *Formats = fileFormatMPEG;
    return S_OK;
  }
  HRESULT SetVideoWindow(Integer X, Integer Y, Integer Width, Integer Height) noexcept override {
    // The window system fits each frame into the video window's client area
    // with its aspect kept; the area asked for must be one.
    if (!source_) return E_UNEXPECTED;
    if (X < 0 || Y < 0 || Width <= 0 || Height <= 0) return E_INVALIDARG;
    return S_OK;
  }
  HRESULT SetFullScreen(Integer On) noexcept override {
    // On follows the -1 for true, 0 for false convention; 1 is refused. GetFullScreen answers with
    // the same two values.
    if (On != 0 && On != -1) return E_INVALIDARG;
    if (On && !source_) return E_UNEXPECTED;
    if (On && !fullScreen_) {
      const HWND window = CreateFullScreenWindow(window_);
      if (!window) return E_FAIL;
      fullScreen_ = window;
      // The source is redirected only once the new window exists, so a failed creation leaves the
      // frames in the video window.
      source_->SetTarget(window);
    } else if (!On && fullScreen_) {
      if (source_) source_->SetTarget(window_);
      DestroyWindow(fullScreen_);
      fullScreen_ = nullptr;
    }
    return S_OK;
  }
  HRESULT GetFullScreen(Integer* On) noexcept override {
    if (!On) return E_POINTER;
    *On = fullScreen_ ? -1 : 0;
    return S_OK;
  }

  // ---- TV ----
  HRESULT SetChannel(Integer Index) noexcept override {
    if (!tuner_) return E_UNEXPECTED;
    if (Fails("SetChannel")) return E_FAIL;
    return tuner_->Select(Index) ? S_OK : E_INVALIDARG;
  }
  HRESULT PrevChannel() noexcept override { return Step(-1); }
  HRESULT NextChannel() noexcept override { return Step(1); }
  // Takes the new tuning; another device is opened afresh (previewing again
  // when it was).
  HRESULT Reinit(const DEVICE_INIT_PARAM* Param, Integer) noexcept override {
    if (!Param) return E_POINTER;
    if (!source_) return E_UNEXPECTED;
    if (Fails("Reinit")) return E_FAIL;
    if (tuner_ && tuner_->Scanning()) return E_UNEXPECTED;
    try {
      // The same name changes only the type and the tuning and keeps the device open. A null name
      // goes to Init, which refuses it before closing anything, so the current device survives.
      if (!Param->DeviceName || name_ != Param->DeviceName) {
        // Read before Init, because Init closes the source that knows the answer.
        const bool previewing = source_->Running();
        const HRESULT opened = Init(Param);
        if (FAILED(opened) || !previewing) return opened;
        return StartPreview();
      }
      type_ = Param->DeviceType;
      KeepTuning(Param->AnalogTV);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT StartScan(IScanNotify* Notify) noexcept override {
    if (!tuner_) return E_UNEXPECTED;
    if (Fails("StartScan")) return E_FAIL;
    return tuner_->StartScan(Notify) ? S_OK : E_FAIL;
  }
  HRESULT StopScan() noexcept override {
    if (!tuner_ || !tuner_->Scanning()) return S_FALSE;
    if (Fails("StopScan")) return E_FAIL;
    tuner_->StopScan();
    return S_OK;
  }
  HRESULT GetCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = tuner_ ? tuner_->Count() : 0;
    return S_OK;
  }
  HRESULT GetCurrent(Integer* Index) noexcept override {
    // -1 means no tuner here; Step likewise takes a negative index as no current channel.
    if (!Index) return E_POINTER;
    *Index = tuner_ ? tuner_->Current() : -1;
    return S_OK;
  }
  HRESULT GetItem(Integer Index, CHANNEL_LIST_ITEM* Item) noexcept override {
    if (!Item) return E_POINTER;
    return tuner_ && tuner_->Item(Index, *Item) ? S_OK : E_INVALIDARG;
  }

  // The component shows no window of its own: the program shows the
  // device's controls (IDeviceControls) in its own dialog.
  HRESULT ShowProperties(HWND) noexcept override { return E_NOTIMPL; }

  // ---- device controls ----
  HRESULT GetControlCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = 0;
    // The list is emptied first, so after a failure or with no video device open GetControl
    // refuses every index. GetControl reads this list only, so GetControlCount has to be called
    // before it.
    controls_.clear();
    if (!source_) return S_OK;
    if (Fails("GetControlCount")) return E_FAIL;
    try {
      if (!ListDeviceControls(source_->Device(), controls_)) return E_FAIL;
      *Count = static_cast<Integer>(controls_.size());
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT GetControl(Integer Index, DEVICE_CONTROL_INFO* Info) noexcept override {
    if (!Info) return E_POINTER;
    if (Index < 0 || Index >= static_cast<Integer>(controls_.size())) return E_INVALIDARG;
    const TDeviceControl& c = controls_[static_cast<size_t>(Index)];
    Info->Id = c.id;
    // The name points into controls_, which the next GetControlCount clears and fills again.
    Info->Name = c.name.c_str();
    Info->Minimum = c.minimum;
    Info->Maximum = c.maximum;
    Info->Step = c.step;
    Info->Default = c.def;
    Info->Value = c.value;
    return S_OK;
  }
  HRESULT SetControlValue(Integer Id, Integer Value) noexcept override {
    if (!source_) return E_UNEXPECTED;
    if (Fails("SetControlValue")) return E_FAIL;
    try {
      // Id is the Id reported by GetControl, not a list index. controls_ is not updated, so
      // GetControl reports the old value until the controls are listed again.
      return SetDeviceControl(source_->Device(), Id, Value) ? S_OK : E_INVALIDARG;
    } catch (...) {
      return E_FAIL;
    }
  }

  // ---- audio capture ----
  HRESULT SetMonitorMute(Integer Mute) noexcept override {
    // The choice is kept even with no audio device open; InitAudio applies it to the next one.
    monitor_ = Mute == 0;
    if (audio_) audio_->SetMonitor(monitor_);
    return S_OK;
  }
  HRESULT SelectInput(Integer Index) noexcept override {
    if (!audio_) return E_UNEXPECTED;
    try {
      return audio_->SelectInput(Index) ? S_OK : E_INVALIDARG;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT GetPeakLevel(Integer* Level) noexcept override {
    if (!Level) return E_POINTER;
    *Level = 0;
    if (!audio_) return E_UNEXPECTED;
    *Level = audio_->TakePeak();
    return S_OK;
  }

private:
  // Opens an audio device by name to record sound only; the video window
  // may be nil (it hears WM_DEVICELOST when there is one).
  HRESULT InitAudio(const DEVICE_INIT_PARAM& param) noexcept {
    try {
      Close();
      TSoundCaptureDevice device;
      if (!FindAudioDevice(param.DeviceName, device)) return E_FAIL;  // not listed (any more)
      auto audio = std::make_unique<TAudioSession>(device, param.VideoWindow);
      if (!audio->Open()) return E_FAIL;
      // Applied before the session is stored or started, so a monitor setting made earlier holds
      // from the first sample.
      audio->SetMonitor(monitor_);
      audio_ = std::move(audio);
      name_ = param.DeviceName;
      window_ = param.VideoWindow;
      type_ = param.DeviceType;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT StartSoundRecord(const RECORD_PARAM& param) noexcept {
    if (audio_->Recording()) return E_UNEXPECTED;
    if (param.Format != recFormatVoiceOver || SoundBitRate(param.Quality) == 0) return E_INVALIDARG;
    if (!param.FilePath || !*param.FilePath) return E_INVALIDARG;
    try {
      return audio_->StartRecord(UTF8Encode(std::u16string_view(param.FilePath)), param.Quality) ? S_OK : E_FAIL;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT Step(Integer by) noexcept {
    if (!tuner_) return E_UNEXPECTED;
    const Integer count = tuner_->Count();
    if (count == 0) return E_FAIL;
    const Integer current = tuner_->Current();
    // The second addition of count keeps the remainder from being negative, as % in C++ keeps the
    // sign. With 5 channels, stepping back from 0 gives (-1 + 5) % 5 = 4, and stepping on from 4
    // gives 5 % 5 = 0. With no current channel, either direction selects 0.
    const Integer next = current < 0 ? 0 : ((current + by) % count + count) % count;
    return tuner_->Select(next) ? S_OK : E_FAIL;
  }
  // Keeps a copy of the tuning (with its texts) for GetInitParam and gives
  // it to the tuner.
  void KeepTuning(const ANALOG_TV_PARAM* param) {
    // No tuning given means the earlier one stays. After Init there is none to keep, since Close
    // cleared hasAnalog_, and GetInitParam then reports null.
    if (!param) return;
    analog_ = *param;
    paramText_ = param->ParamText ? param->ParamText : u"";
    nameFormat_ = param->ChannelNameFormat ? param->ChannelNameFormat : u"";
    // The structure copy above still carries the caller's text pointers. They are redirected to
    // the copies held here, so the caller may release its texts after the call.
    analog_.ParamText = paramText_.c_str();
    analog_.ChannelNameFormat = nameFormat_.c_str();
    hasAnalog_ = true;
    if (tuner_) tuner_->SetTuning(analog_, nameFormat_);
  }
  bool Fails(const char* call) const {
    // Only test devices can be made to fail a named call; for a real device, an audio device or a
    // closed object this is false.
    return source_ && source_->Device().test && TestCallFails(source_->Device().name, call);
  }

  std::unique_ptr<TCaptureSource> source_;
  std::unique_ptr<TRecorder> recorder_;  // while recording; declared after the source it is fed by
  std::unique_ptr<TAudioSession> recordSound_;  // a separate audio device recorded with the video
  std::unique_ptr<TAudioSession> audio_;        // an audio device opened instead of a video one
  bool monitor_ = false;                  // the input is heard through the sound output
  std::u16string name_;
  HWND window_ = nullptr;
  Integer type_ = 0;
  HWND fullScreen_ = nullptr;
  std::unique_ptr<TTuner> tuner_;  // TV devices only
  ANALOG_TV_PARAM analog_{};
  std::u16string paramText_, nameFormat_;
  bool hasAnalog_ = false;
  // As last listed (their names stay valid while the object lives).
  std::vector<TDeviceControl> controls_;
};

}  // namespace

HRESULT CreateCapture(const GUID& iid, void** obj) { return CreateComObject<TCapture>(iid, obj); }

}  // namespace deviceimport
