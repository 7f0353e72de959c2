// The personalize page's preview while the play-head is dragged: a generated
// 100-photo 1080p slideshow with motions and cross-fades, paused in the
// player's engine (the same playback as NvPlayer.so, in a window of the
// headless display, driven as its window drives it), and the play-head
// dragged across it at 120 moves a second, each move an accurate seek to the
// time under the play-head as the page makes it.
//
// Reported: per drag, the time from the last move to its frame shown (the
// seeks coalesce: the latest wins; aim: under 100 ms), and how many frames
// were shown for how many moves. Run by hand: bench_personalize.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/companions/Render/RenderTestSupport.h"
#include "companions/NvPlayer/Playback.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

using namespace rtest;
using Clock = std::chrono::steady_clock;

namespace {

// ==== play-head drag ======================================================================
constexpr int kPhotos = 100;
constexpr double kPhotoSeconds = 3.0;
constexpr double kFadeSeconds = 0.5;
constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kMovesPerSecond = 120;
constexpr int kMovesPerDrag = 120;  // one second of dragging
constexpr int kDrags = 8;

struct TFixture {
  TTempDir Dir;
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  bool Ok = false;

  TFixture() {
    TShow show;
    if (!show.AddPatternPhotos(Dir, kPhotos, 1920, 1080, kPhotoSeconds, kFadeId, kFadeSeconds)) return;
    show.Update();
    UnicodeString error;
    Ok = render::BuildPlan(show.Slideshow.Get(), *Plan, error);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// The engine in a headless window, as the player's window runs it.
class TDragPlayer {
public:
  explicit TDragPlayer(std::shared_ptr<const render::TSlideshowPlan> plan) {
    SetDisplay(std::make_unique<HeadlessDisplay>());
    WNDCLASSEX wc;
    wc.lpfnWndProc = &TDragPlayer::Proc;
    wc.lpszClassName = u"BenchDragPlayer";
    RegisterClassEx(&wc);
    window_ = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, nullptr, nullptr);
    self_ = this;
    nvplayer::TPlayback::THooks hooks;
    hooks.Show = [this](const render::TFrame& f) {
      SetWindowVideoFrame(window_, f.Width, f.Height, reinterpret_cast<const DWORD*>(f.Pixels.data()));
      LastShown = f.Time;
      LastShownAt = Clock::now();
      ++ShownCount;
    };
    hooks.Wake = [w = window_] { PostMessage(w, WM_USER + 1, 0, 0); };
    playback_ = std::make_unique<nvplayer::TPlayback>(hooks);
    render::TRenderSettings settings;
    settings.Width = kWidth;
    settings.Height = kHeight;
    playback_->SetRenderSettings(settings);
    playback_->SetPlan(std::move(plan));
    SetTimer(window_, 1, 10, nullptr);
  }
  ~TDragPlayer() {
    playback_.reset();
    DestroyWindow(window_);
    ProcessMessages();
    SetDisplay(nullptr);
    self_ = nullptr;
  }
  nvplayer::TPlayback& Playback() { return *playback_; }
  // Handles messages until done() or the real time is reached.
  template <class F>
  void RunUntil(F done, Clock::time_point end) {
    while (!done() && Clock::now() < end) {
      ProcessMessages();
      if (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  TMediaTime LastShown = -1;
  Clock::time_point LastShownAt;
  Int64 ShownCount = 0;

private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (self_ && (msg == WM_TIMER || msg == WM_USER + 1)) {
      self_->playback_->Step();
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  static TDragPlayer* self_;
  HWND window_ = nullptr;
  std::unique_ptr<nvplayer::TPlayback> playback_;
};
TDragPlayer* TDragPlayer::self_ = nullptr;

void BM_PlayHeadDrag(benchmark::State& state) {
  TFixture& fixture = Fixture();
  if (!fixture.Ok) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) {
    TDragPlayer player(fixture.Plan);
    auto& playback = player.Playback();
    player.RunUntil([&] { return player.ShownCount > 0; }, Clock::now() + std::chrono::seconds(10));
    const TMediaTime duration = playback.Duration();
    const auto interval = std::chrono::duration<double>(1.0 / kMovesPerSecond);
    std::vector<double> latencies;
    Int64 shownWhileDragging = 0, moves = 0, missed = 0;
    for (int drag = 0; drag < kDrags; ++drag) {
      // Each drag sweeps a stretch of the slideshow, left to right or back.
      const TMediaTime from = duration * drag / kDrags, span = duration / kDrags;
      const Int64 shownBefore = player.ShownCount;
      TMediaTime target = from;
      auto next = Clock::now();
      for (int m = 0; m < kMovesPerDrag; ++m) {
        const TMediaTime at = drag % 2 ? from + span - span * m / kMovesPerDrag : from + span * m / kMovesPerDrag;
        target = at / nvplayer::kFrameLength * nvplayer::kFrameLength;
        playback.Seek(target);
        ++moves;
        next += std::chrono::duration_cast<Clock::duration>(interval);
        player.RunUntil([] { return false; }, next);
      }
      const auto last = Clock::now();
      player.RunUntil([&] { return player.LastShown == target && player.LastShownAt >= last; },
                      last + std::chrono::seconds(5));
      if (player.LastShown == target && player.LastShownAt >= last)
        latencies.push_back(std::chrono::duration<double, std::milli>(player.LastShownAt - last).count());
      else
        ++missed;
      shownWhileDragging += player.ShownCount - shownBefore;
      player.RunUntil([] { return false; }, Clock::now() + std::chrono::milliseconds(200));
    }
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    state.counters["drags"] = double(latencies.size());
    state.counters["missed"] = double(missed);
    state.counters["last_move_mean_ms"] = latencies.empty() ? 0 : sum / double(latencies.size());
    state.counters["last_move_max_ms"] = latencies.empty() ? 0 : latencies.back();
    state.counters["frames_per_move"] = moves ? double(shownWhileDragging) / double(moves) : 0;
  }
}
BENCHMARK(BM_PlayHeadDrag)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// ==== end of play-head drag ===============================================================

}  // namespace

BENCHMARK_MAIN();
