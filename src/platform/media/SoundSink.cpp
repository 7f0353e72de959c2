// Sound sinks: the opener in use, SDL's audio subsystem, the SDL2 device
// sink and the memory sink.
#include "platform/media/SoundSink.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>

#include "platform/media/SdlAudio.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Messages.h"

namespace {

// Guards installedOpener, and is held just long enough to swap or copy it, so an opener runs
// without this lock.
std::mutex openerMutex;
TSoundSinkOpener installedOpener;

// ALSA's library writes its complaints (no card, no "default" device) to
// standard error while SDL probes it; the player says "no sound" itself.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// SDL counts the starts of a subsystem, so a successful Start needs one matching End; a failed one
// sets error and needs none.
bool TSdlAudio::Start(UnicodeString& error) {
  snd_lib_error_set_handler(&QuietAlsa);
  // SDL would otherwise catch SIGINT and SIGTERM to queue a quit event
  // nobody reads: the program could then not be ended by its session.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  error = u"No sound: " + UTF8ToString(SDL_GetError());
  return false;
}

void TSdlAudio::End() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

namespace {

// The device fed through SDL's queue: what is queued and not yet taken by
// the device counts as not played.
class TDeviceSoundSink : public ISoundSink {
public:
  // Takes over the open device and one successful TSdlAudio::Start, both given back by the
  // destructor.
  TDeviceSoundSink(SDL_AudioDeviceID device, Integer rate, Integer channels)
      : device_(device), rate_(rate), channels_(channels) {}
  ~TDeviceSoundSink() override {
    // The device goes first, while the audio subsystem it belongs to is still up.
    SDL_CloseAudioDevice(device_);
    TSdlAudio().End();
  }
  Integer Rate() const override { return rate_; }
  Integer Channels() const override { return channels_; }
  bool Write(const float* samples, Integer frames) override {
    if (frames <= 0) return true;
    // Bytes, not frames: 1024 stereo frames make 1024 * 2 * 4 = 8192.
    const Uint32 bytes = Uint32(frames) * Uint32(channels_) * sizeof(float);
    std::lock_guard<std::mutex> lock(mutex_);
    // Queueing and counting share one lock; otherwise Played could see samples in the queue that
    // written_ lacks and come out too low.
    if (SDL_QueueAudio(device_, samples, bytes) != 0) return false;
    written_ += frames;
    return true;
  }
  Int64 Played() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    // With 4800 frames written and 1200 still queued, 3600 count as played.
    return written_ - QueuedLocked();
  }
  Int64 Queued() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return QueuedLocked();
  }
  void Pause(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
  void Flush() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the queue and the count under one lock keeps Played at 0 afterwards, never
    // negative.
    SDL_ClearQueuedAudio(device_);
    written_ = 0;
  }

private:
  Int64 QueuedLocked() const {
    // Turns SDL's byte count back into frames: 8192 bytes in stereo are 8192 / 8 = 1024. The
    // caller holds mutex_.
    return Int64(SDL_GetQueuedAudioSize(device_)) / (Int64(channels_) * Int64(sizeof(float)));
  }

  SDL_AudioDeviceID device_;
  Integer rate_, channels_;
  mutable std::mutex mutex_;
  Int64 written_ = 0;
};

}  // namespace

TSoundSinkPtr OpenDeviceSoundSink(Integer rate, Integer channels, UnicodeString& error) {
  if (rate <= 0 || channels <= 0 || channels > 8) {
    error = u"Bad sound format";
    return nullptr;
  }
  TSdlAudio audio;
  if (!audio.Start(error)) return nullptr;
  // Zeroing leaves the callback null, which puts the device in SDL's queue mode; SDL_QueueAudio
  // works only then.
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(channels);
  want.samples = 1024;
  SDL_AudioSpec have{};
  // No change allowed: SDL converts to what the device takes.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = u"No sound device: " + UTF8ToString(SDL_GetError());
    // Balances the Start above, since no sink exists whose destructor would do it.
    audio.End();
    return nullptr;
  }
  // SDL opens devices paused, while a new sink has to play at once.
  SDL_PauseAudioDevice(device, 0);
  return std::make_shared<TDeviceSoundSink>(device, rate, channels);
}

// After the swap the parameter holds the former opener, which the caller can install again later.
TSoundSinkOpener SetSoundSinkOpener(TSoundSinkOpener opener) {
  std::lock_guard<std::mutex> lock(openerMutex);
  std::swap(installedOpener, opener);
  return opener;
}

namespace {

// Read at each Write, so a change affects samples written afterwards; those already queued keep
// their old gain.
std::atomic<double> outputGain{1.0};

// A sink handed out by OpenSoundSink: the opened one, fed through the
// program's playback gain.
class TGainSoundSink : public ISoundSink {
public:
  explicit TGainSoundSink(TSoundSinkPtr inner) : inner_(std::move(inner)) {}
  Integer Rate() const override { return inner_->Rate(); }
  Integer Channels() const override { return inner_->Channels(); }
  bool Write(const float* samples, Integer frames) override {
    const double gain = outputGain.load();
    // At full gain the caller's buffer goes straight through, without copy or lock.
    if (gain == 1.0 || frames <= 0) return inner_->Write(samples, frames);
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller's samples are const, so they are scaled in a copy. mutex_ is held until the inner
    // Write returns, since another writer would overwrite scaled_.
    scaled_.assign(samples, samples + std::size_t(frames) * std::size_t(inner_->Channels()));
    for (float& v : scaled_) v = float(v * gain);
    return inner_->Write(scaled_.data(), frames);
  }
  Int64 Played() const override { return inner_->Played(); }
  Int64 Queued() const override { return inner_->Queued(); }
  void Pause(bool paused) override { inner_->Pause(paused); }
  void Flush() override { inner_->Flush(); }

private:
  TSoundSinkPtr inner_;
  std::mutex mutex_;
  std::vector<float> scaled_;
};

}  // namespace

// Out-of-range gains are clipped: 1.7 is stored as 1, -0.2 as 0.
void SetSoundOutputGain(double gain) { outputGain.store(std::clamp(gain, 0.0, 1.0)); }

double SoundOutputGain() { return outputGain.load(); }

TSoundSinkPtr OpenSoundSink(Integer rate, Integer channels, UnicodeString& error) {
  TSoundSinkOpener opener;
  {
    std::lock_guard<std::mutex> lock(openerMutex);
    // Copied so that the call below happens unlocked; an opener that itself calls
    // SetSoundSinkOpener would otherwise deadlock.
    opener = installedOpener;
  }
  TSoundSinkPtr sink = opener ? opener(rate, channels, error) : OpenDeviceSoundSink(rate, channels, error);
  // A failed open passes on as null, with error as the opener left it.
  return sink ? std::make_shared<TGainSoundSink>(std::move(sink)) : nullptr;
}

// ---- The memory sink --------------------------------------------------------------------

TMemorySoundSink::TMemorySoundSink(Integer rate, Integer channels, const IClock* pacing)
    : rate_(rate), channels_(channels), pacing_(pacing) {
  if (pacing_) pacedFrom_ = pacing_->NowMs();
}

bool TMemorySoundSink::Write(const float* samples, Integer frames) {
  if (frames <= 0) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    all_.insert(all_.end(), samples, samples + std::size_t(frames) * std::size_t(channels_));
    written_ += frames;
  }
  writtenCv_.notify_all();
  return true;
}

// Blocks with no time limit until Write has brought written_ to frames. A Flush meanwhile sets the
// count back to 0, so the wait then needs the full number again.
void TMemorySoundSink::WaitWritten(Int64 frames) const {
  std::unique_lock<std::mutex> lock(mutex_);
  writtenCv_.wait(lock, [&] { return written_ >= frames; });
}

// The caller holds mutex_. Adds the clock time since pacedFrom_ to played_: with 480 played and 20
// ms gone at 48000 Hz, 480 + 960 = 1440, capped at written_.
Int64 TMemorySoundSink::PlayedLocked() const {
  Int64 played = played_;
  if (pacing_ && !paused_) played += (pacing_->NowMs() - pacedFrom_) * rate_ / 1000;
  return std::min(played, written_);
}

Int64 TMemorySoundSink::Played() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return PlayedLocked();
}

Int64 TMemorySoundSink::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_ - PlayedLocked();
}

void TMemorySoundSink::Pause(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused == paused_) return;
  // Must come before paused_ changes, because PlayedLocked leaves out the clock once paused.
  // Restarting pacedFrom_ then keeps that time from counting twice and, on resuming, skips the
  // time spent held.
  played_ = PlayedLocked();
  if (pacing_) pacedFrom_ = pacing_->NowMs();
  paused_ = paused;
}

void TMemorySoundSink::Flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The samples stay in all_; just the start of the current run moves. A paused sink stays paused.
  flushedAt_ = all_.size();
  written_ = 0;
  played_ = 0;
  if (pacing_) pacedFrom_ = pacing_->NowMs();
  ++flushes_;
}

Int64 TMemorySoundSink::PlayFrames(Int64 frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // PlayedLocked never exceeds written_, so the upper bound is never negative. Asking for 500 with
  // 300 queued plays 300; a negative request plays none.
  const Int64 n = std::clamp<Int64>(frames, 0, written_ - PlayedLocked());
  played_ += n;
  return n;
}

std::vector<float> TMemorySoundSink::Written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return all_;
}

std::vector<float> TMemorySoundSink::WrittenSinceFlush() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // flushedAt_ counts single samples, not frames, so it needs no channel factor.
  return std::vector<float>(all_.begin() + std::ptrdiff_t(flushedAt_), all_.end());
}

bool TMemorySoundSink::Paused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paused_;
}

Integer TMemorySoundSink::Flushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushes_;
}
