#pragma once
// Inside DeviceImport.so: the audio devices (the media layer's capture
// devices) with their inputs, and one of them opened by the capture object
// to be heard (its peak level), monitored through the program's sound
// output and recorded into an MP3 file.
//
// Threads: calls come from the program's main thread; the samples arrive on
// the audio thread, which keeps the peak, feeds the monitor sink and queues
// them for the recording (or hands them to a taker: a video recording's
// sound), each under its own lock. When the device goes
// away WM_DEVICELOST is posted once to the video window (when there is one).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "platform/media/SoundCapture.h"
#include "platform/media/SoundSink.h"

namespace deviceimport {

class TSoundRecorder;

// One input of an audio device: microphone (4099), line in (4098) or 0
// (another kind). A device without an input selector has one input, of
// both kinds.
struct TAudioInput {
  UnicodeString name;
  Integer type = 0;
  bool anyType = false;
};
// The inputs of the device: its selector's items typed by their names, or
// the one input named like the device.
std::vector<TAudioInput> AudioInputsOf(const TSoundCaptureDevice& device);
// The index of the first input of that type; -1 when there is none.
Integer FindAudioInput(const std::vector<TAudioInput>& inputs, Integer type);

// Makes the IDevice (with IAudioInputList) of an audio device.
HRESULT CreateAudioDevice(const TSoundCaptureDevice& device, IDevice** out);

// The audio device the name stands for, when it is listed.
bool FindAudioDevice(const UnicodeString& name, TSoundCaptureDevice& device);

class TAudioSession {
public:
  TAudioSession(TSoundCaptureDevice device, HWND videoWindow);
  ~TAudioSession();
  TAudioSession(const TAudioSession&) = delete;
  TAudioSession& operator=(const TAudioSession&) = delete;

  // Opens the device at its own rate and channel count (at most two), held.
  bool Open();
  bool Start();
  void Stop();
  bool Running() const { return running_; }
  const TSoundCaptureDevice& Device() const { return device_; }
  // As opened.
  Integer Rate() const { return rate_; }
  Integer Channels() const { return channels_; }
  // Everything heard also goes to taker (on the audio thread); nil: to none.
  void SetTaker(std::function<void(const float* samples, Integer frames)> taker);

  // Plays what is heard through the sound output (a sink opened for it).
  void SetMonitor(bool on);
  bool SelectInput(Integer index);
  // The loudest sample since the last call, 0 to 32767.
  Integer TakePeak();

  bool StartRecord(const std::string& path, Integer quality);
  // S_OK when the take was written, S_FALSE when none was running.
  HRESULT StopRecord();
  bool Recording() const;

private:
  void Heard(const float* samples, Integer frames);
  void DeviceLost();

  TSoundCaptureDevice device_;
  HWND videoWindow_;
  std::vector<TAudioInput> inputs_;
  Integer rate_ = 0, channels_ = 0;  // as opened, set before the first sample arrives
  TSoundCapturePtr capture_;
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};
  std::atomic<Integer> peak_{0};
  mutable std::mutex monitorLock_;
  TSoundSinkPtr monitor_;
  mutable std::mutex recordLock_;
  std::unique_ptr<TSoundRecorder> recorder_;
  std::function<void(const float*, Integer)> taker_;
};

}  // namespace deviceimport
