#pragma once
// Sound out: a sink takes interleaved float samples at one rate and channel
// count and plays them in order; it tells how many sample frames it has
// played, so that a player can show its pictures in step with the sound.
//
// OpenSoundSink opens the sound device through the installed opener (by
// default SDL2's audio subsystem); tests and benchmarks install an opener
// that makes TMemorySoundSink, which keeps what it was given and plays as it
// is told (or paced by a clock, like a device).
//
// Threads: a sink is used by one feeding thread and read (Played, Queued)
// from any thread; every operation is safe from any thread. Close happens
// when the last owner lets it go.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/System.h"

class IClock;

class ISoundSink {
public:
  virtual ~ISoundSink() = default;
  virtual Integer Rate() const = 0;
  virtual Integer Channels() const = 0;
  // Queues frames sample frames (Channels() values each) behind what is
  // queued; false when the device failed.
  virtual bool Write(const float* samples, Integer frames) = 0;
  // Sample frames played since the sink was opened or last flushed.
  virtual Int64 Played() const = 0;
  // Sample frames written but not yet played.
  virtual Int64 Queued() const = 0;
  // Holds (true) or resumes playing; a new sink plays at once.
  virtual void Pause(bool paused) = 0;
  // Drops what is queued; Played starts again from 0.
  virtual void Flush() = 0;
};

using TSoundSinkPtr = std::shared_ptr<ISoundSink>;
// Opens a sink; nil with error set when there is no sound device.
using TSoundSinkOpener = std::function<TSoundSinkPtr(Integer rate, Integer channels, UnicodeString& error)>;

// Opens a sink through the installed opener. What is written to it is
// scaled by the program's playback gain at the time of writing.
TSoundSinkPtr OpenSoundSink(Integer rate, Integer channels, UnicodeString& error);
// The program's own playback volume: the gain (0 silent, 1 as written,
// clipped to that range) of every sink OpenSoundSink hands out; the
// desktop's volume is left alone. Any thread.
void SetSoundOutputGain(double gain);
double SoundOutputGain();
// Installs the opener (an empty one: the sound device); returns the one before.
TSoundSinkOpener SetSoundSinkOpener(TSoundSinkOpener opener);
// The sound device through SDL2.
TSoundSinkPtr OpenDeviceSoundSink(Integer rate, Integer channels, UnicodeString& error);

// Keeps every sample written. Played moves only through PlayFrames, or,
// with a pacing clock, as that clock's time passes while it is not paused
// (never beyond what was written).
class TMemorySoundSink : public ISoundSink {
public:
  TMemorySoundSink(Integer rate, Integer channels, const IClock* pacing = nullptr);
  Integer Rate() const override { return rate_; }
  Integer Channels() const override { return channels_; }
  bool Write(const float* samples, Integer frames) override;
  Int64 Played() const override;
  Int64 Queued() const override;
  void Pause(bool paused) override;
  void Flush() override;

  // Plays up to frames more (no more than is queued); returns how many.
  Int64 PlayFrames(Int64 frames);
  // Waits until frames sample frames were written since the last flush.
  void WaitWritten(Int64 frames) const;
  // Everything written since the sink was opened (flushed samples too).
  std::vector<float> Written() const;
  // The samples written since the last flush.
  std::vector<float> WrittenSinceFlush() const;
  bool Paused() const;
  Integer Flushes() const;

private:
  Int64 PlayedLocked() const;

  Integer rate_, channels_;
  const IClock* pacing_;
  mutable std::mutex mutex_;
  mutable std::condition_variable writtenCv_;
  std::vector<float> all_;
  std::size_t flushedAt_ = 0;  // index into all_ where the current run began
  Int64 written_ = 0;          // frames since the last flush
  Int64 played_ = 0;           // frames played by PlayFrames, or when paced up to pacedFrom_
  bool paused_ = false;
  Int64 pacedFrom_ = 0;        // the pacing clock's time (ms) when played_ was last taken
  Integer flushes_ = 0;
};
