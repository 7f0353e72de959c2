#pragma once
// Sound in: the capture devices (microphones, line inputs) listed by name,
// and one of them opened at a rate and channel count, delivering
// interleaved float samples to its handler as the device hears them.
//
// The devices are the system's (SDL2's audio capture; their input selector,
// where the card has one, is its ALSA capture-source control) and the
// memory devices tests register: a TMemoryCaptureDevice plays a script of
// generated tones and silences, fed by hand (TMemoryCaptureDevice::Feed),
// and can vanish like an unplugged device. Without a device the list is
// empty. Tests may leave the system's devices out (SetSystemSoundCapture).
//
// Threads: listing, opening, Pause and Close may be called from any thread.
// The Samples handler runs on the audio thread (SDL's, or the thread that
// feeds a memory device); Lost runs once, on a thread of the capture side,
// when the device goes away. A handler must not call back into its capture.
// Once Close returns (or the last owner lets the capture go) no handler runs.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/System.h"

struct TSoundCaptureDevice {
  UnicodeString Name;
  Integer Rate = 0;      // the device's own rate and channel count (0: not told)
  Integer Channels = 0;
};

struct TSoundCaptureHandlers {
  // Frames sample frames (Channels() values each), -1.0 to 1.0.
  std::function<void(const float* samples, Integer frames)> Samples;
  std::function<void()> Lost;
};

class ISoundCapture {
public:
  virtual ~ISoundCapture() = default;
  virtual Integer Rate() const = 0;
  virtual Integer Channels() const = 0;
  // Holds (true) or resumes delivering; a new capture is held.
  virtual void Pause(bool paused) = 0;
  // Ends delivering for good; no handler runs once it returns.
  virtual void Close() = 0;
  // Whether the device went away.
  virtual bool Lost() const = 0;
};

using TSoundCapturePtr = std::shared_ptr<ISoundCapture>;

// The capture devices: the system's (unless left out), then the memory
// devices in the order registered.
std::vector<TSoundCaptureDevice> SoundCaptureDevices();
// Opens the named device; nil with error set when it is not listed or cannot
// be opened.
TSoundCapturePtr OpenSoundCapture(const UnicodeString& device, Integer rate, Integer channels,
                                  TSoundCaptureHandlers handlers, UnicodeString& error);
// The items of the device's input selector (empty: it has none).
std::vector<UnicodeString> SoundCaptureInputs(const UnicodeString& device);
// Makes item index of the device's input selector the one recorded.
bool SelectSoundCaptureInput(const UnicodeString& device, Integer index);
// Whether the system's devices are listed (they are unless a test says no).
void SetSystemSoundCapture(bool listed);

// A device that hears what its script says: tones and silences one after
// the other, silence once the script has run out. Samples are generated at
// the rate the device was opened with.
class TMemoryCaptureDevice {
public:
  TMemoryCaptureDevice(UnicodeString name, Integer rate, Integer channels, std::vector<UnicodeString> inputs = {});
  ~TMemoryCaptureDevice();
  TMemoryCaptureDevice(const TMemoryCaptureDevice&) = delete;
  TMemoryCaptureDevice& operator=(const TMemoryCaptureDevice&) = delete;

  const UnicodeString& Name() const { return name_; }
  Integer Rate() const { return rate_; }
  Integer Channels() const { return channels_; }
  const std::vector<UnicodeString>& Inputs() const { return inputs_; }

  // Appends to the script: a sine of hz at amplitude (peak), or silence.
  void AddTone(double hz, double amplitude, double seconds);
  void AddSilence(double seconds);
  // Hands the next frames of the script to the open capture's handler on the
  // calling thread; returns the frames handed (0 while none is open and
  // delivering, or once the device vanished, unless it vanished with
  // TAfterLoss::Silence).
  Int64 Feed(Int64 frames);
  // What an open capture hears after its device went: nothing, or silence
  // at the pace it is fed, as the system's sound layer keeps the stream of
  // a disconnected device going.
  enum class TAfterLoss { Nothing, Silence };
  // The device goes away: it is no longer listed or opened, and the open
  // capture hears Lost (on the calling thread).
  void Vanish(TAfterLoss after = TAfterLoss::Nothing);

  Integer SelectedInput() const;
  // The rate and channels of the open capture (0 while none is).
  Integer OpenedRate() const;
  Integer OpenedChannels() const;
  bool Vanished() const;

private:
  friend class TMemoryCapture;
  friend TSoundCapturePtr OpenSoundCapture(const UnicodeString&, Integer, Integer, TSoundCaptureHandlers,
                                           UnicodeString&);
  friend bool SelectSoundCaptureInput(const UnicodeString&, Integer);
  struct TSegment {
    double hz = 0, amplitude = 0, seconds = 0;
  };
  float SampleAt(Int64 frame, Integer rate) const;

  UnicodeString name_;
  Integer rate_, channels_;
  std::vector<UnicodeString> inputs_;
  mutable std::mutex mutex_;  // held while feeding, so Close waits for a delivery under way
  std::vector<TSegment> script_;
  Int64 position_ = 0;  // frames fed at the open capture's rate
  class TMemoryCapture* open_ = nullptr;
  Integer selected_ = 0;
  bool vanished_ = false;
  TAfterLoss afterLoss_ = TAfterLoss::Nothing;
};

// Lists the device (after the ones registered before) until it vanishes or
// is unregistered; the caller keeps it alive meanwhile.
void RegisterSoundCaptureDevice(TMemoryCaptureDevice* device);
void UnregisterSoundCaptureDevice(TMemoryCaptureDevice* device);
