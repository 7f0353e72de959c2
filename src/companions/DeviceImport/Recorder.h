#pragma once
// Inside DeviceImport.so: one recording into an MPEG program stream (MPEG-2
// video at the device's size, MP2 sound at 48 kHz stereo), written under a
// temporary name and renamed to its own when finished.
//
// Threads: AddVideo is called by the capture thread with each decoded frame;
// the sound, when recorded, is read by the recorder's own thread from its
// input (the device's sound card through ALSA, or the test device's lavfi
// tone), or handed in by AddSound on the audio thread of a separate audio
// device. The muxer is shared under the recorder's lock. Open and Finish run
// on the caller's thread; AddSound is not called once Finish began.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "companions/DeviceImport/DeviceImportInternal.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace deviceimport {

// Opens partial (the temporary name of a recording) for the output file and
// writes its header; false, and no file left, when either fails.
bool StartOutputFile(AVFormatContext* file, const std::string& partial);
// Gives a finished recording its name; a recording not written, or not
// renamed, is removed. True when path now holds it.
bool NameFinishedFile(bool written, const std::string& partial, const std::string& path);
// Sends frame (nil: the end) to the encoder and writes what comes out into
// the stream of file; false when either fails.
bool EncodeInto(AVFormatContext* file, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame,
                AVPacket* packet);

// The video bit rate of a quality (0, 1, 2); 0 for another value.
Int64 RecordBitRate(Integer quality);

// Where a recording's sound comes from: an input libavdevice reads (format
// and URL), or samples handed in through AddSound (rate and channels);
// neither: no sound.
struct TRecordSound {
  std::string format, url;
  Integer rate = 0, channels = 0;
};

class TRecorder {
public:
  TRecorder();
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Starts writing path's temporary file for width x height pictures with
  // the sound given. False, and nothing left behind, when it cannot start.
  bool Open(const std::string& path, int width, int height, Integer quality, const TRecordSound& sound);
  // One decoded picture; its time in the stream's time base tb (num/den).
  void AddVideo(const AVFrame* frame, int tbNum, int tbDen);
  // Interleaved samples of the sound handed in.
  void AddSound(const float* samples, Integer frames);
  // Ends the file and gives it its name; false (and no file) when it failed.
  bool Finish();

private:
  struct TState;
  void RunAudio();
  // Resamples the sound to the stream's format and encodes whole frames.
  void EncodeSound(const uint8_t** data, int samples);
  std::unique_ptr<TState> state_;
  std::string path_;
  std::string partial_;
  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread audio_;
};

}  // namespace deviceimport
