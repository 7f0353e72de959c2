#pragma once
// Inside DeviceImport.so: one recording into an MPEG program stream (MPEG-2
// video at the device's size, MP2 sound at 48 kHz stereo), written under a
// temporary name and renamed to its own when finished.
//
// Threads: AddVideo is called by the capture thread with each decoded frame;
// the sound, when recorded, is read by the recorder's own thread from its
// input (the device's sound card through ALSA, or the test device's lavfi
// tone). The muxer is shared under the recorder's lock. Open and Finish run
// on the caller's thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "companions/DeviceImport/DeviceImportInternal.h"

struct AVFrame;

namespace deviceimport {

// The video bit rate of a quality (0, 1, 2); 0 for another value.
Int64 RecordBitRate(Integer quality);

class TRecorder {
public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Starts writing path's temporary file for width x height pictures; sound
  // from the audio input (libavdevice's format and URL) when audioFormat is
  // not empty. False, and nothing left behind, when it cannot start.
  bool Open(const std::string& path, int width, int height, Integer quality, const std::string& audioFormat,
            const std::string& audioUrl);
  // One decoded picture; its time in the stream's time base tb (num/den).
  void AddVideo(const AVFrame* frame, int tbNum, int tbDen);
  // Ends the file and gives it its name; false (and no file) when it failed.
  bool Finish();

private:
  struct TState;
  void RunAudio();
  std::unique_ptr<TState> state_;
  std::string path_;
  std::string partial_;
  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread audio_;
};

}  // namespace deviceimport
