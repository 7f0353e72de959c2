#include "companions/NvPlayer/Playback.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/LogUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Messages.h"

namespace nvplayer {

// ---- The sound feeder ---------------------------------------------------------------------

// Keeps a sink fed from a mixer of the plan's sound over [from, to), about
// half a second ahead of what the sink has played, on a thread of its own.
// Where the mix meets what a file does not give, the sink is fed up to
// where that stretch begins and no further; the failure is told once the
// sink has played up to there, so that a player stops where its sound
// stops, not the feeder's lead before it.
class TSoundFeeder {
public:
  TSoundFeeder(TSoundSinkPtr sink, std::shared_ptr<const render::TSlideshowPlan> plan, TMediaTime from,
               TMediaTime to, std::function<void()> wake)
      : sink_(std::move(sink)), plan_(std::move(plan)), from_(from), to_(to), wake_(std::move(wake)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TSoundFeeder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // Everything up to the end was written.
  bool Done() const { return done_.load(); }
  // The mix failed (a sound that cannot be opened, or a stretch of one the
  // file does not give, as a movie of it would fail) and the sink has
  // played up to where it fails: nothing more is fed.
  bool Failed(render::TUndecodedClip& failure) const {
    if (!failing_.load() || sink_->Played() < failAt_) return false;
    failure = failure_;  // written before failing_ was set, never after
    return true;
  }

private:
  void Run() {
    render::TAudioMixer mixer(*plan_, from_, to_, kSampleRate, kChannels);
    const Int64 total = mixer.TotalFrames();
    const Int64 ahead = kSampleRate / 2;
    constexpr Integer kChunk = 1024;
    std::vector<float> buffer(std::size_t(kChunk) * kChannels);
    Int64 written = 0;
    while (written < total) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_) return;
        if (sink_->Queued() >= ahead) {
          // Short real-time pauses while the sink plays what it has.
          cv_.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop_; });
          continue;
        }
      }
      const Integer n = Integer(std::min<Int64>(kChunk, total - written));
      UnicodeString error;
      // A clip that cannot be decoded (told once) stays silent, keeping
      // time; the others play on.
      if (!mixer.Read(buffer.data(), n, error)) LogCallError(u"NvPlayer: " + error);
      // A stretch that fails already is known whole by mixing on at once
      // (none of that is played), so that the whole of it is named.
      for (std::vector<float> ahead(buffer.size());
           mixer.FailureComing() && !mixer.Failure(failure_) && mixer.Position() < total;) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (stop_) return;
        }
        mixer.Read(ahead.data(), kChunk, error);
      }
      // A run that would play over silence the file does not give stops
      // where that begins (the player's thread holds it there and names
      // the sound).
      if (Int64 at = 0; mixer.Failure(failure_, at)) {
        const Integer before = Integer(std::clamp<Int64>(at - written, 0, n));
        if (before > 0 && !sink_->Write(buffer.data(), before)) {
          LogCallError(u"NvPlayer: the sound device failed");
          break;
        }
        written += before;
        failAt_ = std::min(at, written);
        failing_ = true;
        TellWhenPlayed();
        return;
      }
      if (!sink_->Write(buffer.data(), n)) {
        LogCallError(u"NvPlayer: the sound device failed");
        break;
      }
      written += n;
    }
    done_ = true;
  }

  // Wakes the player's thread once the sink has played up to the failure
  // (it may be paused meanwhile; it plays nothing past the failure).
  void TellWhenPlayed() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stop_ && sink_->Played() < failAt_)
        cv_.wait_for(lock, std::chrono::milliseconds(10), [&] { return stop_; });
      if (stop_) return;
    }
    if (wake_) wake_();
  }

  TSoundSinkPtr sink_;
  std::shared_ptr<const render::TSlideshowPlan> plan_;
  TMediaTime from_, to_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<bool> done_{false};
  // The feeder's thread's until failing_ is set.
  render::TUndecodedClip failure_;
  Int64 failAt_ = 0;  // the sink's frame where the failure begins
  std::atomic<bool> failing_{false};
  std::thread thread_;
};

// ---- Pictures prepared ahead ------------------------------------------------------------------

// Decodes, on a thread of its own, the next pictures of the plan after the
// position at the size the frames draw them (into the renderer's cache), so
// that a large photo is ready when its turn comes instead of holding up the
// frames of its slot. Only a few ahead: the cache keeps what it holds.
class TPicturePreparer {
public:
  TPicturePreparer(std::shared_ptr<render::TSlideshowRenderer> renderer, TMediaTime from)
      : renderer_(std::move(renderer)), position_(from) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TPicturePreparer() {
    Cancel();
    thread_.join();
  }
  // The position played now.
  void MoveTo(TMediaTime position) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (position == position_) return;
      position_ = position;
    }
    cv_.notify_all();
  }
  void Cancel() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
  }

private:
  static constexpr std::size_t kAhead = 3;

  // The first picture starting after the position, among the next kAhead,
  // that is not prepared yet; the plan's size when there is none.
  std::size_t NextWanted() const {
    const auto& pictures = renderer_->Plan().Pictures;
    std::size_t ahead = 0;
    for (std::size_t i = 0; i < pictures.size() && ahead < kAhead; ++i) {
      if (pictures[i].Start <= position_) continue;
      ++ahead;
      if (!prepared_[i]) return i;
    }
    return pictures.size();
  }

  void Run() {
    const std::size_t count = renderer_->Plan().Pictures.size();
    prepared_.assign(count, false);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      std::size_t i = count;
      cv_.wait(lock, [&] { return stop_ || (i = NextWanted()) < count; });
      if (stop_) return;
      prepared_[i] = true;
      lock.unlock();
      // A picture that cannot be read is reported by the frames that draw it.
      UnicodeString ignored;
      renderer_->PreparePicture(i, ignored);
      lock.lock();
    }
  }

  std::shared_ptr<render::TSlideshowRenderer> renderer_;
  std::mutex mutex_;
  std::condition_variable cv_;
  TMediaTime position_;
  std::vector<bool> prepared_;
  bool stop_ = false;
  std::thread thread_;
};

// ---- Producers let go ----------------------------------------------------------------------

// Frees producers on a thread of its own: their destructors join drawing
// threads that may be in the middle of a frame. Each keeps the renderer it
// draws with until then. The destructor frees what is left and joins.
class TProducerReaper {
public:
  TProducerReaper() : thread_([this] { Run(); }) {}
  ~TProducerReaper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Drop(std::unique_ptr<render::TFrameProducer> producer, std::shared_ptr<render::TSlideshowRenderer> renderer) {
    producer->Cancel();
    Queue({std::move(producer), nullptr, std::move(renderer)});
  }
  void Drop(std::unique_ptr<TPicturePreparer> preparer) {
    preparer->Cancel();
    Queue({nullptr, std::move(preparer), nullptr});
  }

private:
  struct TItem {
    std::unique_ptr<render::TFrameProducer> Producer;  // freed before the renderer it draws with
    std::unique_ptr<TPicturePreparer> Preparer;
    std::shared_ptr<render::TSlideshowRenderer> Renderer;
  };
  void Queue(TItem item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(item));
    }
    cv_.notify_all();
  }
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      TItem item = std::move(queue_.front());
      queue_.erase(queue_.begin());
      lock.unlock();
      item.Producer.reset();
      item.Preparer.reset();
      item.Renderer.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<TItem> queue_;
  bool stop_ = false;
  std::thread thread_;
};

// ---- Playback -------------------------------------------------------------------------------

TPlayback::TPlayback(THooks hooks) : hooks_(std::move(hooks)), reaper_(std::make_unique<TProducerReaper>()) {}

TPlayback::~TPlayback() {
  Halt();
  still_.reset();
  reaper_.reset();  // joins every producer let go
}

void TPlayback::Drop(std::unique_ptr<render::TFrameProducer>& producer) {
  if (producer) reaper_->Drop(std::move(producer), renderer_);
}

TMediaTime TPlayback::RangeStart() const { return hasRange_ ? rangeStart_ : 0; }

TMediaTime TPlayback::RangeStop() const { return hasRange_ ? rangeStop_ : Duration(); }

TMediaTime TPlayback::ClockNow() const {
  if (!clockRunning_) return clockBase_;
  if (sink_) return clockBase_ + (sink_->Played() - playedMark_) * MediaTimeUnitsPerSecond / kSampleRate;
  return clockBase_ + (MessageClock().NowMs() - msMark_) * (MediaTimeUnitsPerSecond / 1000);
}

void TPlayback::Halt() {
  Drop(producer_);
  if (preparer_) reaper_->Drop(std::move(preparer_));
  pending_.reset();
  feeder_.reset();
  if (sink_) {
    sink_->Pause(true);
    sink_->Flush();
  }
  clockRunning_ = false;
  runClockStarted_ = false;
}

void TPlayback::MakeRenderer() {
  Drop(still_);
  stillWaiting_ = false;
  Halt();
  if (renderer_) renderer_->CancelDecodes();
  renderer_.reset();
  if (plan_) renderer_ = std::make_shared<render::TSlideshowRenderer>(plan_, settings_);
}

void TPlayback::SetPlan(std::shared_ptr<const render::TSlideshowPlan> plan) {
  plan_ = std::move(plan);
  state_ = TState::Stopped;
  hasRange_ = false;
  position_ = 0;
  shownTime_ = -1;
  dropped_ = shown_ = 0;
  MakeRenderer();
  if (!plan_) return;
  DrawStill(0);
  // The pictures after the first are decoded while the user has not
  // pressed Play yet.
  preparer_ = std::make_unique<TPicturePreparer>(renderer_, 0);
}

void TPlayback::SetRenderSettings(const render::TRenderSettings& settings) {
  settings_ = settings;
  const bool playing = state_ == TState::Playing;
  MakeRenderer();
  if (!plan_) return;
  if (playing)
    StartRun(position_);
  else
    DrawStill(position_);
}

void TPlayback::SetRange(TMediaTime start, TMediaTime stop) {
  const TMediaTime d = Duration();
  rangeStart_ = std::clamp<TMediaTime>(start, 0, d);
  rangeStop_ = std::clamp<TMediaTime>(stop, rangeStart_, d);
  hasRange_ = true;
  if (position_ < rangeStart_ || position_ >= rangeStop_) Seek(rangeStart_);
}

void TPlayback::ClearRange() { hasRange_ = false; }

void TPlayback::StartRun(TMediaTime from) {
  Halt();
  if (!renderer_) return;
  // A picture that failed before (read ahead, for a still, or by a run) is
  // read again: the user may have mended the file since.
  renderer_->ForgetFailedPictures();
  const TMediaTime stop = RangeStop();
  if (from >= stop) from = RangeStart();
  position_ = from;
  clockBase_ = from;
  if (!soundTried_) {
    soundTried_ = true;
    if (hooks_.OpenSound) sink_ = hooks_.OpenSound();
  }
  if (sink_) {
    sink_->Pause(true);
    sink_->Flush();
    playedMark_ = 0;
    feeder_ = std::make_unique<TSoundFeeder>(sink_, plan_, from, stop, hooks_.Wake);
  }
  render::TFrameProducer::TOptions options;
  options.First = from;
  options.Count = std::max<Int64>(1, (stop - from + kFrameLength - 1) / kFrameLength);
  options.RateNum = kFrameRate;
  options.RateDen = 1;
  // A few drawing threads keep well ahead of 30 frames a second; more
  // would only compete with the first frame after a seek.
  options.Threads = std::clamp<Integer>(Integer(UsableProcessorCount() / 4), 2, 4);
  runFirst_ = from;
  catchUpFrom_ = -1;
  producer_ = std::make_unique<render::TFrameProducer>(*renderer_, options, nullptr, hooks_.Wake);
  preparer_ = std::make_unique<TPicturePreparer>(renderer_, from);
}

void TPlayback::StartClock() {
  clockRunning_ = true;
  runClockStarted_ = true;
  msMark_ = MessageClock().NowMs();
  if (sink_) {
    playedMark_ = sink_->Played();
    sink_->Pause(false);
  }
}

void TPlayback::DrawStill(TMediaTime t) {
  if (still_) {
    // Its drawing cannot be cut short: the new time waits for it.
    stillWaiting_ = true;
    stillAt_ = t;
    return;
  }
  StartStill(t);
}

void TPlayback::StartStill(TMediaTime t) {
  stillWaiting_ = false;
  if (!renderer_) return;
  renderer_->ForgetFailedPictures();
  render::TFrameProducer::TOptions options;
  options.First = std::min(t, std::max<TMediaTime>(0, Duration() - 1));
  options.Count = 1;
  options.Threads = 1;
  still_ = std::make_unique<render::TFrameProducer>(*renderer_, options, nullptr, hooks_.Wake);
}

void TPlayback::Play() {
  if (state_ == TState::Playing || !plan_) return;
  if (state_ == TState::Paused && producer_) {
    // Frames drawn ahead stay good: the clock goes on from where it held.
    state_ = TState::Playing;
    if (runClockStarted_) StartClock();
    return;
  }
  state_ = TState::Playing;
  Drop(still_);
  stillWaiting_ = false;
  StartRun(position_);
}

void TPlayback::Pause() {
  if (state_ != TState::Playing) {
    if (state_ == TState::Stopped && plan_) state_ = TState::Paused;
    return;
  }
  state_ = TState::Paused;
  if (clockRunning_) {
    clockBase_ = ClockNow();
    clockRunning_ = false;
  }
  if (sink_) sink_->Pause(true);
}

void TPlayback::Stop() {
  Halt();
  state_ = TState::Stopped;
  position_ = RangeStart();
  movedSinceStep_ = true;
}

void TPlayback::Seek(TMediaTime t) {
  const TMediaTime stop = RangeStop();
  t = std::clamp<TMediaTime>(t, RangeStart(), std::max(RangeStart(), stop));
  position_ = t;
  movedSinceStep_ = true;
  if (state_ == TState::Playing) {
    StartRun(t);
  } else {
    Halt();
    DrawStill(t);
  }
}

void TPlayback::Refresh() {
  if (state_ == TState::Playing)
    StartRun(position_);
  else
    DrawStill(position_);
}

void TPlayback::FailRun(const UnicodeString& error, TStepResult& result) {
  LogCallError(u"NvPlayer: " + error);
  Halt();
  // A clip that gives no frames there is what the host names.
  failedPictures_ = {};
  failedSound_ = {};
  if (renderer_) renderer_->MissingPictures(failedPictures_);
  // Play again reads the files again: one mended meanwhile then plays.
  if (renderer_) renderer_->ForgetFailedPictures();
  state_ = TState::Paused;
  result.Failed = true;
  result.Moved = movedSinceStep_;
  movedSinceStep_ = false;
}

TPlayback::TStepResult TPlayback::Step() {
  TStepResult result;
  UnicodeString error;
  if (still_) {
    render::TFrame frame;
    bool ended = false;
    if (still_->TryNext(frame, ended, error)) {
      still_.reset();
      shownTime_ = frame.Time;
      ++shown_;
      if (hooks_.Show) hooks_.Show(frame);
    } else if (ended) {
      if (!error.empty()) {
        LogCallError(u"NvPlayer: " + error);
        if (renderer_) renderer_->ForgetFailedPictures();
      }
      still_.reset();
    }
    if (!still_ && stillWaiting_) StartStill(stillAt_);
  }
  if (state_ == TState::Playing && producer_) {
    if (!clockRunning_ && !pending_) {
      // Waiting for the first frame of a run.
      render::TFrame frame;
      bool ended = false;
      if (producer_->TryNext(frame, ended, error)) {
        pending_ = std::make_unique<render::TFrame>(std::move(frame));
      } else if (ended && !error.empty()) {
        FailRun(error, result);
        return result;
      }
      if (pending_) StartClock();
    }
    if (clockRunning_) {
      const TMediaTime now = ClockNow();
      if (render::TUndecodedClip sound; feeder_ && feeder_->Failed(sound)) {
        // The sound has played up to what its file does not give: the run
        // holds there, as for a picture, and the host names it.
        const TMediaTime was = position_;
        position_ = std::min(now, RangeStop());
        if (position_ != was) movedSinceStep_ = true;
        FailRun(u"a sound cannot be played: " + sound.Path, result);
        failedSound_ = sound;
        return result;
      }
      // The newest frame drawn whose time has come shows; a frame whose
      // time is over is dropped. When the drawing has fallen behind the
      // clock (a picture slow to decode, a slow machine), it goes on from
      // the clock, skipping the frames it has no time for, and the first
      // frame drawn then shows even if it is late: each picture shows as
      // soon as it is ready while the time goes on.
      std::unique_ptr<render::TFrame> due;
      bool behind = false;
      for (;;) {
        if (!pending_) {
          render::TFrame frame;
          bool ended = false;
          if (!producer_->TryNext(frame, ended, error)) {
            if (ended && !error.empty()) {
              // The frames shown so far stay; the run holds where it could
              // not go on instead of letting the clock run over a frozen
              // picture, and Play starts again from there.
              const TMediaTime was = position_;
              position_ = std::min(now, RangeStop());
              if (position_ != was) movedSinceStep_ = true;
              FailRun(error, result);
              return result;
            }
            break;
          }
          pending_ = std::make_unique<render::TFrame>(std::move(frame));
        }
        if (pending_->Time > now) {
          behind = false;
          break;
        }
        const bool late = pending_->Time + kFrameLength <= now;
        if (late && !(catchUpFrom_ >= 0 && pending_->Time >= catchUpFrom_)) {
          ++dropped_;
          pending_.reset();
          behind = true;
          continue;
        }
        if (due) ++dropped_;
        due = std::move(pending_);
        behind = false;
      }
      if (due) {
        shownTime_ = due->Time;
        ++shown_;
        if (hooks_.Show) hooks_.Show(*due);
        catchUpFrom_ = -1;
        behind = due->Time + kFrameLength <= now;
      }
      if (behind) {
        // The frame of now, and those after it, are drawn next.
        const Int64 index = (now - runFirst_) * kFrameRate / MediaTimeUnitsPerSecond;
        producer_->SkipTo(index);
        catchUpFrom_ = render::FrameTime(runFirst_, index, kFrameRate, 1);
      }
      if (preparer_) preparer_->MoveTo(now);
      const TMediaTime stop = RangeStop();
      const TMediaTime was = position_;
      position_ = std::min(now, stop);
      if (position_ != was) movedSinceStep_ = true;
      const bool soundOver = sink_ && feeder_ && feeder_->Done() && sink_->Queued() == 0;
      if (now >= stop || soundOver) {
        Halt();
        position_ = stop;
        state_ = TState::Stopped;
        result.Completed = true;
        movedSinceStep_ = true;
      }
    }
  }
  result.Moved = movedSinceStep_;
  movedSinceStep_ = false;
  return result;
}

}  // namespace nvplayer
