#pragma once
// Inside DeviceImport.so: one sound-only recording, MP3 through libavcodec's
// LAME encoder at the input's rate and channel count, into an MP3 file with
// a Xing header (so players read its exact length). Written under a
// temporary name and renamed to its own when finished.
//
// Threads: Add is called on the audio thread with each run of samples and
// only queues them; the recorder's own thread encodes and writes. Open and
// Finish run on the caller's thread; Finish writes what is still queued.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/System.h"

namespace deviceimport {

// The MP3 bit rate of a quality (0, 1, 2); 0 for another value.
Int64 SoundBitRate(Integer quality);

class TSoundRecorder {
public:
  TSoundRecorder();
  ~TSoundRecorder();
  TSoundRecorder(const TSoundRecorder&) = delete;
  TSoundRecorder& operator=(const TSoundRecorder&) = delete;

  // Starts writing path's temporary file; false, and nothing left behind,
  // when it cannot start.
  bool Open(const std::string& path, Integer rate, Integer channels, Integer quality);
  // Interleaved samples as heard (channels values per frame).
  void Add(const float* samples, Integer frames);
  // Ends the file and gives it its name; false (and no file) when it failed
  // or heard nothing.
  bool Finish();

private:
  struct TState;
  void Run();
  // Encodes whole frames of what is held (and, at the end, the rest).
  bool EncodeHeld(bool last);

  std::unique_ptr<TState> state_;  // used by the writing thread while it runs
  std::string path_, partial_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<float> queued_;  // under lock_
  bool stop_ = false;          // under lock_
  std::thread writer_;
};

}  // namespace deviceimport
