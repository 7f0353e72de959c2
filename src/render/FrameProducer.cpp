#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "render/SlideshowRender.h"
#include "platform/rtl/Threads.h"

namespace render {

// ---- Frames on several threads, in order -----------------------------------------------

struct TFrameProducer::TState {
  const TSlideshowRenderer& Renderer;
  TOptions Options;
  TFinishStep Finish;
  TReadyHook OnReady;
  std::mutex Mutex;
  // Separate wake-ups for the workers (room in the window) and for Next (a
  // frame done), one worker per frame taken: waking every thread each time
  // takes processor time from the encoder the frames feed.
  std::condition_variable Room, Ready;
  Int64 NextToClaim = 0;
  Int64 NextToHand = 0;
  Int64 Window = 0;
  Integer Threads = 0;  // drawing threads
  // No picture was left to decode ahead once this frame was claimed next.
  Int64 NothingAheadAt = -1;
  bool Stop = false;
  bool Failed = false;
  UnicodeString Error;
  std::map<Int64, TFrame> Done;
  // Pixel buffers handed back through Next, drawn into again: a 1080p frame
  // is 8 MB, and a fresh one each frame costs the kernel its page clearing.
  // Never more than the frames that can be in flight at once.
  std::vector<std::vector<Cardinal>> Spare;
  std::vector<std::thread> Workers;
  // GiveWay: set once a frame came late; the idle-class workers then end
  // at their next claim.
  bool Behind = false;

  TState(const TSlideshowRenderer& r, const TOptions& o, TFinishStep f, TReadyHook ready)
      : Renderer(r), Options(o), Finish(std::move(f)), OnReady(std::move(ready)) {}

  // idle: the thread is one of the idle-class workers of a GiveWay run.
  void Work(bool idle) {
    if (idle) RunCurrentThreadWhenIdle();
    for (;;) {
      Int64 index = 0;
      TFrame frame;
      {
        std::unique_lock<std::mutex> lock(Mutex);
        SkipDrawn();
        while (!Stop && !(idle && Behind) && NextToClaim < Options.Count && NextToClaim >= NextToHand + Window) {
          if (Options.DecodeAhead && NothingAheadAt != NextToClaim) {
            const Int64 claimed = NextToClaim;
            lock.unlock();
            const bool decoded = Renderer.PrepareNextPicture(
                FrameTime(Options.First, claimed - 1, Options.RateNum, Options.RateDen));
            lock.lock();
            if (!decoded) NothingAheadAt = claimed;
            continue;
          }
          Room.wait(lock);
        }
        if (Stop || (idle && Behind) || NextToClaim >= Options.Count) return;
        index = NextToClaim++;
        if (NextToClaim >= Options.Count) Room.notify_all();  // the others can end
        if (!Spare.empty()) {
          frame.Pixels = std::move(Spare.back());
          Spare.pop_back();
        }
      }
      UnicodeString error;
      const bool ok = Renderer.Render(FrameTime(Options.First, index, Options.RateNum, Options.RateDen), frame, error) &&
                      (!Finish || Finish(index, frame, error));
      {
        std::lock_guard<std::mutex> lock(Mutex);
        if (ok && (index < NextToHand || Done.count(index))) {
          // Skipped while it was drawn, or drawn twice (a late frame drawn
          // again by another thread): nobody wants this one any more.
          if (Int64(Spare.size()) < Window) Spare.push_back(std::move(frame.Pixels));
        } else if (!ok) {
          if (!Failed) {
            Failed = true;
            Error = error;
          }
          Stop = true;
          Room.notify_all();
        } else {
          Done.emplace(index, std::move(frame));
        }
        Ready.notify_all();
      }
      if (OnReady) OnReady();
    }
  }

  // Past the frames already drawn (after the frames of late idle-class
  // workers were handed to others, some may have come in meanwhile).
  void SkipDrawn() {
    while (NextToClaim < Options.Count && Done.count(NextToClaim)) ++NextToClaim;
  }

  // GiveWay: the next frame came late, the idle class is getting no
  // processors. Threads of ordinary priority (made here, so of the calling
  // thread's class) draw from the next frame wanted on, the frames the idle
  // workers hold included; the idle workers end at their next claim.
  void FallBehind() {
    Behind = true;
    NextToClaim = NextToHand;
    SkipDrawn();
    for (Integer i = 0; i < Threads; ++i) Workers.emplace_back([this] { Work(false); });
    Room.notify_all();
  }
};

TFrameProducer::TFrameProducer(const TSlideshowRenderer& renderer, const TOptions& options, TFinishStep finish,
                               TReadyHook onReady)
    : state_(std::make_unique<TState>(renderer, options, std::move(finish), std::move(onReady))) {
  Integer threads = options.Threads > 0 ? options.Threads : Integer(UsableProcessorCount());
  // A thread beyond the window would only wait for room.
  state_->Window = options.Ahead > 0 ? Int64(options.Ahead) : Int64(threads) * 2;
  threads = Integer(std::min<Int64>(threads, state_->Window));
  state_->Threads = threads;
  const bool idle = options.GiveWay;
  for (Integer i = 0; i < threads; ++i) state_->Workers.emplace_back([s = state_.get(), idle] { s->Work(idle); });
}

TFrameProducer::~TFrameProducer() {
  Cancel();
  for (auto& w : state_->Workers) w.join();
}

void TFrameProducer::Cancel() {
  std::lock_guard<std::mutex> lock(state_->Mutex);
  state_->Stop = true;
  state_->Room.notify_all();
  state_->Ready.notify_all();
}

void TFrameProducer::SkipTo(Int64 index) {
  TState& s = *state_;
  std::lock_guard<std::mutex> lock(s.Mutex);
  index = std::min(index, s.Options.Count);
  if (index <= s.NextToHand) return;
  for (auto it = s.Done.begin(); it != s.Done.end() && it->first < index;) {
    if (Int64(s.Spare.size()) < s.Window) s.Spare.push_back(std::move(it->second.Pixels));
    it = s.Done.erase(it);
  }
  s.NextToHand = index;
  s.NextToClaim = std::max(s.NextToClaim, index);
  s.Room.notify_all();
}

bool TFrameProducer::Next(TFrame& frame, UnicodeString& error) {
  TState& s = *state_;
  std::unique_lock<std::mutex> lock(s.Mutex);
  if (s.NextToHand >= s.Options.Count) return false;
  const auto ready = [&] { return s.Done.count(s.NextToHand) || s.Stop; };
  if (s.Options.GiveWay && !s.Behind && !s.Ready.wait_for(lock, s.Options.LateAfter, ready))
    s.FallBehind();
  s.Ready.wait(lock, ready);
  return HandOut(frame, error);
}

bool TFrameProducer::TryNext(TFrame& frame, bool& ended, UnicodeString& error) {
  TState& s = *state_;
  std::unique_lock<std::mutex> lock(s.Mutex);
  ended = s.NextToHand >= s.Options.Count || (s.Stop && !s.Done.count(s.NextToHand));
  if (ended) {
    if (s.Failed) error = s.Error;
    return false;
  }
  if (!s.Done.count(s.NextToHand)) return false;
  return HandOut(frame, error);
}

bool TFrameProducer::HandOut(TFrame& frame, UnicodeString& error) {
  TState& s = *state_;
  auto it = s.Done.find(s.NextToHand);
  if (it == s.Done.end()) {
    error = s.Failed ? s.Error : UnicodeString(u"Stopped");
    return false;
  }
  // The caller's previous frame is overwritten here: its buffer goes back
  // to the workers instead of being freed.
  if (frame.Pixels.capacity() > 0 && Int64(s.Spare.size()) < s.Window) s.Spare.push_back(std::move(frame.Pixels));
  frame = std::move(it->second);
  s.Done.erase(it);
  ++s.NextToHand;
  s.Room.notify_one();
  return true;
}

}  // namespace render
