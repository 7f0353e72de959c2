#pragma once
// What the player benchmarks share: their generated slideshow as a render
// plan, and the player's engine (the same playback as NvPlayer.so) in a
// window of the headless display, driven the way the player's window drives
// it: a 10 ms tick and the drawing threads' wake-ups. Each frame shown goes
// to the window and then to the benchmark's handler. One window at a time
// (the window procedure finds it through a static); main thread only.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/render/RenderTestSupport.h"
#include "companions/NvPlayer/Playback.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

namespace benchplayback {

using Clock = std::chrono::steady_clock;

// The benchmarks' slideshow: count 1080p pattern photos (as a camera's
// scaled for the screen) of `seconds` each with preset motions and
// cross-fades of fadeSeconds, with music under them when asked, as a plan.
class TPatternPlan {
public:
  TPatternPlan(int count, double seconds, double fadeSeconds, bool music) {
    rtest::TShow show;
    if (!show.AddPatternPhotos(Dir, count, 1920, 1080, seconds, u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}",
                               fadeSeconds))
      return;
    show.Update();
    if (music) {
      TMediaTime length = 0;
      show.Slideshow->GetDuration(&length);
      const double total = double(length) / MediaTimeUnitsPerSecond;
      if (!rtest::MakeToneWav(Dir / u"music.wav", total + 1) || !show.AddMusic(Dir / u"music.wav", 0, total)) return;
    }
    UnicodeString error;
    Ok = render::BuildPlan(show.Slideshow.Get(), *Plan, error);
  }

  rtest::TTempDir Dir;
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  bool Ok = false;
};

class TPlaybackWindow {
public:
  // openSound: the sink the sound goes to; nil plays on the message clock.
  TPlaybackWindow(std::shared_ptr<const render::TSlideshowPlan> plan, int width, int height,
                  std::function<void(const render::TFrame&)> shown,
                  std::function<TSoundSinkPtr()> openSound = nullptr)
      : shown_(std::move(shown)) {
    SetDisplay(std::make_unique<HeadlessDisplay>());
    WNDCLASSEX wc;
    wc.lpfnWndProc = &TPlaybackWindow::Proc;
    wc.lpszClassName = u"BenchPlayback";
    RegisterClassEx(&wc);
    window_ = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    self_ = this;
    nvplayer::TPlayback::THooks hooks;
    hooks.Show = [this](const render::TFrame& f) {
      SetWindowVideoFrame(window_, f.Width, f.Height, reinterpret_cast<const DWORD*>(f.Pixels.data()));
      if (shown_) shown_(f);
    };
    hooks.Wake = [w = window_] { PostMessage(w, WM_USER + 1, 0, 0); };
    if (openSound) hooks.OpenSound = std::move(openSound);
    playback_ = std::make_unique<nvplayer::TPlayback>(hooks);
    render::TRenderSettings settings;
    settings.Width = width;
    settings.Height = height;
    playback_->SetRenderSettings(settings);
    playback_->SetPlan(std::move(plan));
    SetTimer(window_, 1, 10, nullptr);
  }
  ~TPlaybackWindow() {
    playback_.reset();
    DestroyWindow(window_);
    ProcessMessages();
    SetDisplay(nullptr);
    self_ = nullptr;
  }
  TPlaybackWindow(const TPlaybackWindow&) = delete;
  TPlaybackWindow& operator=(const TPlaybackWindow&) = delete;

  nvplayer::TPlayback& Playback() { return *playback_; }
  // Handles messages until done() or the real time limit, sleeping in
  // WaitMessage between them.
  template <class F>
  void RunUntil(F done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!done() && Clock::now() < end) {
      ProcessMessages();
      if (!done()) WaitMessage();
    }
  }
  // The same up to a point in time, looking every half millisecond (for
  // steps paced finer than the 10 ms tick).
  template <class F>
  void RunUntilTime(F done, Clock::time_point end) {
    while (!done() && Clock::now() < end) {
      ProcessMessages();
      if (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (self_ && (msg == WM_TIMER || msg == WM_USER + 1)) {
      self_->playback_->Step();
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  static inline TPlaybackWindow* self_ = nullptr;
  std::function<void(const render::TFrame&)> shown_;
  HWND window_ = nullptr;
  std::unique_ptr<nvplayer::TPlayback> playback_;
};

// The engine in a window at width x height with the last frame shown and
// when: what the drag benchmarks watch.
struct TDragPlayer {
  TDragPlayer(std::shared_ptr<const render::TSlideshowPlan> plan, int width, int height)
      : Window(std::move(plan), width, height, [this](const render::TFrame& f) {
          LastShown = f.Time;
          LastShownAt = Clock::now();
          ++ShownCount;
        }) {}
  nvplayer::TPlayback& Playback() { return Window.Playback(); }
  template <class F>
  void RunUntil(F done, Clock::time_point end) {
    Window.RunUntilTime(done, end);
  }

  TMediaTime LastShown = -1;
  Clock::time_point LastShownAt;
  Int64 ShownCount = 0;
  TPlaybackWindow Window;
};

// What dragging measured: per drag the time from its last move's seek to
// that time's frame shown (sorted), the drags whose frame never came, and
// the frames shown while the moves came.
struct TDragStats {
  std::vector<double> LatenciesMs;
  Int64 Missed = 0, Moves = 0, ShownWhileDragging = 0;
  double MeanMs() const {
    double sum = 0;
    for (double l : LatenciesMs) sum += l;
    return LatenciesMs.empty() ? 0 : sum / double(LatenciesMs.size());
  }
  double MaxMs() const { return LatenciesMs.empty() ? 0 : LatenciesMs.back(); }
  double FramesPerMove() const { return Moves ? double(ShownWhileDragging) / double(Moves) : 0; }
};

// Drags: each a run of seek targets made at movesPerSecond, the last one
// waited for (5 s at the most), then a pause of 200 ms.
inline TDragStats RunDrags(TDragPlayer& player, const std::vector<std::vector<TMediaTime>>& drags,
                           double movesPerSecond) {
  TDragStats stats;
  const auto interval = std::chrono::duration<double>(1.0 / movesPerSecond);
  for (const std::vector<TMediaTime>& targets : drags) {
    if (targets.empty()) continue;
    const Int64 shownBefore = player.ShownCount;
    auto next = Clock::now();
    auto last = next;  // when the last move's seek was made
    for (std::size_t m = 0; m < targets.size(); ++m) {
      last = Clock::now();
      player.Playback().Seek(targets[m]);
      ++stats.Moves;
      next += std::chrono::duration_cast<Clock::duration>(interval);
      // The pause between moves; the last one waits for its frame below.
      if (m + 1 < targets.size()) player.RunUntil([] { return false; }, next);
    }
    const TMediaTime target = targets.back();
    auto done = [&] { return player.LastShown == target && player.LastShownAt >= last; };
    player.RunUntil(done, last + std::chrono::seconds(5));
    if (done())
      stats.LatenciesMs.push_back(std::chrono::duration<double, std::milli>(player.LastShownAt - last).count());
    else
      ++stats.Missed;
    stats.ShownWhileDragging += player.ShownCount - shownBefore;
    player.RunUntil([] { return false; }, Clock::now() + std::chrono::milliseconds(200));
  }
  std::sort(stats.LatenciesMs.begin(), stats.LatenciesMs.end());
  return stats;
}

}  // namespace benchplayback
