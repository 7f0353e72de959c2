// Sound capture: the device list, SDL2's capture devices with their ALSA
// input selector, and the memory devices tests register.
#include "platform/media/SoundCapture.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <numbers>
#include <thread>

#include "platform/media/SdlAudio.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The memory devices, and whether the system's are listed. Taken before a
// memory device's own lock, never while it is held.
std::mutex registryMutex;
// Borrowed pointers in order of registration. A device takes itself out in its destructor, so an
// entry found under registryMutex stays valid for as long as that lock is held.
std::vector<TMemoryCaptureDevice*> registered;
bool systemListed = true;

// The caller holds registryMutex but not a device's own lock, because Vanished() takes that one.
// Vanished devices are passed over, so they can't be opened again by name.
TMemoryCaptureDevice* FindRegistered(const UnicodeString& name) {
  for (TMemoryCaptureDevice* device : registered)
    if (device->Name() == name && !device->Vanished()) return device;
  return nullptr;
}

// Takes registryMutex itself, so it must not be called with that lock held.
bool SystemListed() {
  std::lock_guard<std::mutex> lock(registryMutex);
  return systemListed;
}

// ---- SDL's capture devices ------------------------------------------------------------

std::vector<TSoundCaptureDevice> SdlCaptureDevices() {
  std::vector<TSoundCaptureDevice> devices;
  TSdlAudio audio;
  UnicodeString error;
  if (!audio.Start(error)) return devices;
  // The count also refreshes the list that the indexes below refer to. A negative count, for an
  // unknown list, simply skips the loop.
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 1);
    if (!name) continue;
    TSoundCaptureDevice device;
    device.Name = UTF8ToString(name);
    SDL_AudioSpec spec{};
    // A device whose format can't be read is still listed, with the rate and channels it was
    // constructed with.
    if (SDL_GetAudioDeviceSpec(i, 1, &spec) == 0) {
      device.Rate = spec.freq;
      device.Channels = spec.channels;
    }
    devices.push_back(std::move(device));
  }
  audio.End();
  return devices;
}

// An opened SDL capture device. SDL calls back on its audio thread; a
// watcher notices the device going away (SDL then stops the device).
class TSdlCapture : public ISoundCapture {
public:
  TSdlCapture(Integer rate, Integer channels, TSoundCaptureHandlers handlers)
      : rate_(rate), channels_(channels), handlers_(std::move(handlers)) {}
  ~TSdlCapture() override { Close(); }

  bool Open(const UnicodeString& name, UnicodeString& error) {
    if (!audio_.Start(error)) return false;
    // Remembered apart from device_, so that Close() gives back the audio start even when opening
    // the device fails below.
    started_ = true;
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    // The cast loses nothing, as OpenSoundCapture lets through only 1 to 8 channels.
    want.channels = Uint8(channels_);
    // Counted in frames, not bytes: at 48000 Hz a block of 1024 is about 21 ms.
    want.samples = 1024;
    want.callback = &TSdlCapture::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No change allowed: SDL converts from what the device gives.
    const std::string utf8 = UTF8Encode(name);
    // A null name would ask SDL for its default device; c_str() is never null, so the device is
    // always asked for by name. SDL opens it paused, and no samples come until Pause(false).
    device_ = SDL_OpenAudioDevice(utf8.c_str(), 1, &want, &have, 0);
    if (device_ == 0) {
      error = u"No capture device: " + UTF8ToString(SDL_GetError());
      return false;
    }
    // Started last, so that device_ is already set when the watcher first reads it.
    watcher_ = std::thread([this] { Watch(); });
    return true;
  }
  Integer Rate() const override { return rate_; }
  Integer Channels() const override { return channels_; }
  void Pause(bool paused) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }
  // Can be called again without effect, and the destructor relies on that. The order matters: the
  // watcher ends first, then the device closes, and only then is the audio subsystem given back.
  void Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    // Joined without the lock, since the watcher needs mutex_ to wake up and see closing_. The
    // Lost handler runs on that thread, so it must not call Close() itself.
    if (watcher_.joinable()) watcher_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_) SDL_CloseAudioDevice(device_);  // waits for SDL's audio thread
    device_ = 0;
    if (started_) audio_.End();
    started_ = false;
  }
  bool Lost() const override { return lost_; }

private:
  // Runs on SDL's audio thread and takes no lock, because Close() holds mutex_ while SDL waits for
  // this call to finish. The byte count becomes whole frames: 8192 bytes of stereo floats are 8192
  // / 8 = 1024 frames.
  static void Callback(void* self, Uint8* stream, int bytes) {
    auto* capture = static_cast<TSdlCapture*>(self);
    const int frames = bytes / int(capture->channels_ * sizeof(float));
    if (frames > 0 && capture->handlers_.Samples)
      capture->handlers_.Samples(reinterpret_cast<const float*>(stream), frames);
  }
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!closing_) {
      // Gives up mutex_ while waiting, so Pause() can get in. An early wake-up does no harm: it
      // only brings the next status check forward.
      wake_.wait_for(lock, std::chrono::milliseconds(250));
      if (closing_) break;
      // A paused device has a status of its own, so pausing is not taken for a loss.
      if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        // Set before the handler runs, so that Lost() is already true inside it. The return below
        // ends the watcher, so a loss is reported once.
        lost_ = true;
        // The handler runs unlocked and may therefore call Pause(), which takes the same mutex.
        lock.unlock();
        if (handlers_.Lost) handlers_.Lost();
        return;
      }
    }
  }

  Integer rate_, channels_;
  TSoundCaptureHandlers handlers_;
  TSdlAudio audio_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::atomic<bool> lost_{false};
  std::thread watcher_;
};

// ---- the ALSA input selector ----------------------------------------------------------

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The card's mixer, closed when it goes.
class TAlsaMixer {
public:
  // Card 1 is opened as "hw:1". If a step fails, mixer_ ends up null and Selector() then finds
  // nothing, so callers need no separate check.
  explicit TAlsaMixer(int card) {
    snd_lib_error_set_handler(&QuietAlsa);
    const std::string name = "hw:" + std::to_string(card);
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    if (snd_mixer_attach(mixer_, name.c_str()) < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
      snd_mixer_close(mixer_);
      mixer_ = nullptr;
    }
  }
  ~TAlsaMixer() {
    if (mixer_) snd_mixer_close(mixer_);
  }
  // A copy would close the same mixer twice.
  TAlsaMixer(const TAlsaMixer&) = delete;
  TAlsaMixer& operator=(const TAlsaMixer&) = delete;

  // The capture-source control (a capture enumeration), or nil.
  snd_mixer_elem_t* Selector() const {
    if (!mixer_) return nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e))
      if (snd_mixer_selem_is_active(e) && snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e))
        return e;
    return nullptr;
  }

private:
  snd_mixer_t* mixer_ = nullptr;
};

// The ALSA card a capture device's name belongs to (SDL names a card's
// devices after it), or -1.
int AlsaCardOf(const UnicodeString& device) {
  snd_lib_error_set_handler(&QuietAlsa);
  const std::string name = UTF8Encode(device);
  int found = -1;
  size_t longest = 0;
  // Starting from -1 asks for the first card; ALSA sets card back to -1 after the last one, which
  // ends the loop.
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
    char* cardName = nullptr;
    if (snd_card_get_name(card, &cardName) < 0 || !cardName) continue;
    const std::string text(cardName);
    // ALSA allocates the name for the caller, who must free it.
    std::free(cardName);
    // The longest matching name wins: "HDA Intel PCH, Analog" begins with both "HDA Intel" (9) and
    // "HDA Intel PCH" (13), and the second is taken. Among cards with equal names the first one
    // stays.
    if (!text.empty() && name.compare(0, text.size(), text) == 0 && text.size() > longest) {
      found = card;
      longest = text.size();
    }
  }
  return found;
}

std::vector<UnicodeString> AlsaInputs(const UnicodeString& device) {
  std::vector<UnicodeString> inputs;
  const int card = AlsaCardOf(device);
  if (card < 0) return inputs;
  TAlsaMixer mixer(card);
  snd_mixer_elem_t* selector = mixer.Selector();
  if (!selector) return inputs;
  const int items = snd_mixer_selem_get_enum_items(selector);
  for (int i = 0; i < items; ++i) {
    char text[128] = {};
    // Stops at the first failure instead of skipping the item, so that a position in the list is
    // always the index AlsaSelectInput expects. The size passed leaves the last byte of the buffer
    // zero.
    if (snd_mixer_selem_get_enum_item_name(selector, unsigned(i), sizeof text - 1, text) < 0) break;
    inputs.push_back(UTF8ToString(text));
  }
  return inputs;
}

bool AlsaSelectInput(const UnicodeString& device, Integer index) {
  const int card = AlsaCardOf(device);
  if (card < 0) return false;
  TAlsaMixer mixer(card);
  snd_mixer_elem_t* selector = mixer.Selector();
  // An error from the item count is negative, so it refuses every index as well.
  if (!selector || index < 0 || index >= snd_mixer_selem_get_enum_items(selector)) return false;
  bool set = false;
  // The selector may have only some of these channels. Each is tried, refusals are ignored, and
  // one accepted channel counts as success.
  for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel)
    if (snd_mixer_selem_set_enum_item(selector, snd_mixer_selem_channel_id_t(channel), unsigned(index)) == 0)
      set = true;
  return set;
}

}  // namespace

// ---- memory devices -------------------------------------------------------------------

class TMemoryCapture : public ISoundCapture {
public:
  TMemoryCapture(TMemoryCaptureDevice* device, Integer rate, Integer channels, TSoundCaptureHandlers handlers)
      : device_(device), rate_(rate), channels_(channels), handlers_(std::move(handlers)) {}
  ~TMemoryCapture() override { Close(); }
  Integer Rate() const override { return rate_; }
  Integer Channels() const override { return channels_; }
  void Pause(bool paused) override { paused_ = paused; }
  // registryMutex keeps the device from being destroyed meanwhile, as its destructor needs that
  // lock too. Once this returns, no handler is running or will be called. A handler must not call
  // it, since Feed() and Vanish() hold the device's lock around their handlers.
  void Close() override {
    std::lock_guard<std::mutex> registry(registryMutex);
    if (!device_) return;
    std::lock_guard<std::mutex> lock(device_->mutex_);  // waits for a delivery under way
    if (device_->open_ == this) device_->open_ = nullptr;
    device_ = nullptr;
  }
  bool Lost() const override { return lost_; }

private:
  friend class TMemoryCaptureDevice;
  TMemoryCaptureDevice* device_;  // under registryMutex; nil once closed or the device is gone
  Integer rate_, channels_;
  TSoundCaptureHandlers handlers_;
  // Starts paused, as an SDL device does, so Feed() delivers nothing until Pause(false).
  std::atomic<bool> paused_{true};
  std::atomic<bool> lost_{false};
};

TMemoryCaptureDevice::TMemoryCaptureDevice(UnicodeString name, Integer rate, Integer channels,
                                           std::vector<UnicodeString> inputs)
    : name_(std::move(name)), rate_(rate), channels_(channels), inputs_(std::move(inputs)) {}

// Cuts the link to a capture that is still open, whose later Close() then finds nil and does
// nothing.
TMemoryCaptureDevice::~TMemoryCaptureDevice() {
  std::lock_guard<std::mutex> registry(registryMutex);
  std::erase(registered, this);
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_) open_->device_ = nullptr;
}

void TMemoryCaptureDevice::AddTone(double hz, double amplitude, double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back({hz, amplitude, seconds});
}

void TMemoryCaptureDevice::AddSilence(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back({0, 0, seconds});
}

// The caller holds mutex_. Each tone's sine starts afresh at its own beginning: at 8000 Hz frame
// 10000 is t = 1.25, so after a one-second segment the next is read at 0.25 s. A segment ends just
// before its last instant, and past the script there is silence.
float TMemoryCaptureDevice::SampleAt(Int64 frame, Integer rate) const {
  const double t = double(frame) / rate;
  double start = 0;
  for (const TSegment& segment : script_) {
    if (t < start + segment.seconds) {
      if (segment.amplitude == 0) return 0.0f;
      return float(segment.amplitude * std::sin(2 * std::numbers::pi * segment.hz * (t - start)));
    }
    start += segment.seconds;
  }
  return 0.0f;
}

// Returns the frames delivered, or 0 when closed, paused or asked for none; the script then stays
// where it is. The handler runs on the caller's thread with mutex_ held, so it must not call back
// into this device.
Int64 TMemoryCaptureDevice::Feed(Int64 frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || open_->paused_ || frames <= 0) return 0;
  if (vanished_ && afterLoss_ == TAfterLoss::Nothing) return 0;
  const Integer rate = open_->rate_, channels = open_->channels_;
  std::vector<float> samples(size_t(frames) * size_t(channels));
  // After a loss the loop is skipped and the zeros from the vector go out as silence, unless
  // afterLoss_ is Nothing, which has returned above.
  for (Int64 i = 0; i < frames && !vanished_; ++i) {
    const float value = SampleAt(position_ + i, rate);
    // Samples are interleaved and each channel gets the same value: in stereo, frame 3 fills
    // places 6 and 7.
    std::fill_n(samples.begin() + std::ptrdiff_t(i * channels), channels, value);
  }
  position_ += frames;
  if (open_->handlers_.Samples) open_->handlers_.Samples(samples.data(), Integer(frames));
  return frames;
}

// Only the first call counts, and its choice of what follows is kept. An open capture stays
// attached to the device, so Feed() can still reach it. The Lost handler runs under mutex_, with
// the same limits as in Feed().
void TMemoryCaptureDevice::Vanish(TAfterLoss after) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (vanished_) return;
  vanished_ = true;
  afterLoss_ = after;
  if (open_ && !open_->lost_.exchange(true) && open_->handlers_.Lost) open_->handlers_.Lost();
}

Integer TMemoryCaptureDevice::SelectedInput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return selected_;
}

Integer TMemoryCaptureDevice::OpenedRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // open_ can be followed here because Close() clears it under this same lock. With nothing open
  // the answer is 0.
  return open_ ? open_->rate_ : 0;
}

Integer TMemoryCaptureDevice::OpenedChannels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_ ? open_->channels_ : 0;
}

bool TMemoryCaptureDevice::Vanished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return vanished_;
}

// Null and repeated registrations are ignored, so no device is listed twice. The caller keeps
// ownership.
void RegisterSoundCaptureDevice(TMemoryCaptureDevice* device) {
  std::lock_guard<std::mutex> lock(registryMutex);
  if (device && std::find(registered.begin(), registered.end(), device) == registered.end())
    registered.push_back(device);
}

// Only hides the device from lookups and the list; a capture already open on it goes on working.
void UnregisterSoundCaptureDevice(TMemoryCaptureDevice* device) {
  std::lock_guard<std::mutex> lock(registryMutex);
  std::erase(registered, device);
}

// ---- the list and the entry points ----------------------------------------------------

void SetSystemSoundCapture(bool listed) {
  std::lock_guard<std::mutex> lock(registryMutex);
  systemListed = listed;
}

std::vector<TSoundCaptureDevice> SoundCaptureDevices() {
  std::vector<TSoundCaptureDevice> devices;
  // The system's devices are listed before registryMutex is taken, so the lock isn't held during
  // SDL's work, nor taken twice by SystemListed().
  if (SystemListed()) devices = SdlCaptureDevices();
  std::lock_guard<std::mutex> lock(registryMutex);
  for (TMemoryCaptureDevice* device : registered)
    if (!device->Vanished()) devices.push_back({device->Name(), device->Rate(), device->Channels()});
  return devices;
}

// Memory devices are looked up first, so one of them hides a system device of the same name. The
// capture returned is paused, whichever kind it is.
TSoundCapturePtr OpenSoundCapture(const UnicodeString& device, Integer rate, Integer channels,
                                  TSoundCaptureHandlers handlers, UnicodeString& error) {
  if (rate <= 0 || channels <= 0 || channels > 8) {
    error = u"Bad sound format";
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> registry(registryMutex);
    if (TMemoryCaptureDevice* memory = FindRegistered(device)) {
      std::lock_guard<std::mutex> lock(memory->mutex_);
      // A memory device has room for one capture at a time; closing that one frees it.
      if (memory->open_) {
        error = u"The capture device is in use";
        return nullptr;
      }
      auto capture = std::make_shared<TMemoryCapture>(memory, rate, channels, std::move(handlers));
      memory->open_ = capture.get();
      // Each opening plays the script from its beginning.
      memory->position_ = 0;
      return capture;
    }
  }
  if (!SystemListed()) {
    error = u"No capture device " + device;
    return nullptr;
  }
  auto capture = std::make_shared<TSdlCapture>(rate, channels, std::move(handlers));
  // On failure the capture is dropped here, and its destructor gives back the audio start that
  // Open() made.
  if (!capture->Open(device, error)) return nullptr;
  return capture;
}

std::vector<UnicodeString> SoundCaptureInputs(const UnicodeString& device) {
  {
    std::lock_guard<std::mutex> registry(registryMutex);
    // The result is built before the guard is released, so the device can't go away while its
    // inputs are read.
    if (TMemoryCaptureDevice* memory = FindRegistered(device)) return memory->Inputs();
  }
  return SystemListed() ? AlsaInputs(device) : std::vector<UnicodeString>{};
}

bool SelectSoundCaptureInput(const UnicodeString& device, Integer index) {
  {
    std::lock_guard<std::mutex> registry(registryMutex);
    if (TMemoryCaptureDevice* memory = FindRegistered(device)) {
      // A device without inputs refuses every index, since the size is 0.
      if (index < 0 || index >= Integer(memory->Inputs().size())) return false;
      std::lock_guard<std::mutex> lock(memory->mutex_);
      memory->selected_ = index;
      return true;
    }
  }
  return SystemListed() && AlsaSelectInput(device, index);
}
