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
#include <vector>

#include "../tests/companions/Render/RenderTestSupport.h"
#include "BenchPlayback.h"

using namespace rtest;
using Clock = std::chrono::steady_clock;

namespace {

// ==== play-head drag ======================================================================
constexpr int kPhotos = 100;
constexpr double kPhotoSeconds = 3.0;
constexpr double kFadeSeconds = 0.5;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kMovesPerSecond = 120;
constexpr int kMovesPerDrag = 120;  // one second of dragging
constexpr int kDrags = 8;

benchplayback::TPatternPlan& Fixture() {
  static benchplayback::TPatternPlan fixture(kPhotos, kPhotoSeconds, kFadeSeconds, false);
  return fixture;
}

// The engine in a headless window, as the player's window runs it, with the
// last frame shown and when.
struct TDragPlayer {
  explicit TDragPlayer(std::shared_ptr<const render::TSlideshowPlan> plan)
      : Window(std::move(plan), kWidth, kHeight, [this](const render::TFrame& f) {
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
  benchplayback::TPlaybackWindow Window;
};

void BM_PlayHeadDrag(benchmark::State& state) {
  benchplayback::TPatternPlan& fixture = Fixture();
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
      auto last = next;  // when the last move's seek was made
      for (int m = 0; m < kMovesPerDrag; ++m) {
        const TMediaTime at = drag % 2 ? from + span - span * m / kMovesPerDrag : from + span * m / kMovesPerDrag;
        target = at / nvplayer::kFrameLength * nvplayer::kFrameLength;
        last = Clock::now();
        playback.Seek(target);
        ++moves;
        next += std::chrono::duration_cast<Clock::duration>(interval);
        // The pause between moves; the last one waits for its frame below.
        if (m + 1 < kMovesPerDrag) player.RunUntil([] { return false; }, next);
      }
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
