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
class TSoundFeeder {
public:
  TSoundFeeder(TSoundSinkPtr sink, std::shared_ptr<const render::TSlideshowPlan> plan, TMediaTime from,
               TMediaTime to)
      : sink_(std::move(sink)), plan_(std::move(plan)), from_(from), to_(to) {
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

private:
  void Run() {
    render::TAudioMixer mixer(*plan_, from_, to_, kSampleRate, kChannels);
    const Int64 total = mixer.TotalFrames();
    const Int64 ahead = kSampleRate / 2;
    constexpr Integer kChunk = 1024;
    std::vector<float> buffer(std::size_t(kChunk) * kChannels);
    Int64 written = 0;
    bool failed = false;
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
      if (failed || !mixer.Read(buffer.data(), n, error)) {
        // A clip that cannot be decoded: the rest plays silent, keeping time.
        if (!failed) LogCallError(u"NvPlayer: " + error);
        failed = true;
        std::fill(buffer.begin(), buffer.end(), 0.0f);
      }
      if (!sink_->Write(buffer.data(), n)) {
        LogCallError(u"NvPlayer: the sound device failed");
        break;
      }
      written += n;
    }
    done_ = true;
  }

  TSoundSinkPtr sink_;
  std::shared_ptr<const render::TSlideshowPlan> plan_;
  TMediaTime from_, to_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::atomic<bool> done_{false};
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({std::move(producer), std::move(renderer)});
    }
    cv_.notify_all();
  }

private:
  struct TItem {
    std::unique_ptr<render::TFrameProducer> Producer;  // freed before the renderer it draws with
    std::shared_ptr<render::TSlideshowRenderer> Renderer;
  };
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      TItem item = std::move(queue_.front());
      queue_.erase(queue_.begin());
      lock.unlock();
      item.Producer.reset();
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
  if (plan_) DrawStill(0);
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
    feeder_ = std::make_unique<TSoundFeeder>(sink_, plan_, from, stop);
  }
  render::TFrameProducer::TOptions options;
  options.First = from;
  options.Count = std::max<Int64>(1, (stop - from + kFrameLength - 1) / kFrameLength);
  options.RateNum = kFrameRate;
  options.RateDen = 1;
  // A few drawing threads keep well ahead of 30 frames a second; more
  // would only compete with the first frame after a seek.
  options.Threads = std::clamp<Integer>(Integer(UsableProcessorCount() / 4), 2, 4);
  producer_ = std::make_unique<render::TFrameProducer>(*renderer_, options, nullptr, hooks_.Wake);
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
      if (!error.empty()) LogCallError(u"NvPlayer: " + error);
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
        LogCallError(u"NvPlayer: " + error);
        Halt();
        state_ = TState::Paused;
      }
      if (pending_) StartClock();
    }
    if (clockRunning_) {
      const TMediaTime now = ClockNow();
      for (;;) {
        if (!pending_) {
          render::TFrame frame;
          bool ended = false;
          if (!producer_->TryNext(frame, ended, error)) {
            if (ended && !error.empty()) LogCallError(u"NvPlayer: " + error);
            break;
          }
          pending_ = std::make_unique<render::TFrame>(std::move(frame));
        }
        if (pending_->Time > now) break;
        if (pending_->Time + kFrameLength <= now) {
          ++dropped_;  // its time is over: never shown late
        } else {
          shownTime_ = pending_->Time;
          ++shown_;
          if (hooks_.Show) hooks_.Show(*pending_);
        }
        pending_.reset();
      }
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
