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

#include "../tests/render/RenderTestSupport.h"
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

void BM_PlayHeadDrag(benchmark::State& state) {
  benchplayback::TPatternPlan& fixture = Fixture();
  if (!fixture.Ok) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) {
    benchplayback::TDragPlayer player(fixture.Plan, kWidth, kHeight);
    player.RunUntil([&] { return player.ShownCount > 0; }, Clock::now() + std::chrono::seconds(10));
    const TMediaTime duration = player.Playback().Duration();
    std::vector<std::vector<TMediaTime>> drags;
    for (int drag = 0; drag < kDrags; ++drag) {
      // Each drag sweeps a stretch of the slideshow, left to right or back.
      const TMediaTime from = duration * drag / kDrags, span = duration / kDrags;
      std::vector<TMediaTime>& targets = drags.emplace_back();
      for (int m = 0; m < kMovesPerDrag; ++m) {
        const TMediaTime at = drag % 2 ? from + span - span * m / kMovesPerDrag : from + span * m / kMovesPerDrag;
        targets.push_back(at / nvplayer::kFrameLength * nvplayer::kFrameLength);
      }
    }
    const benchplayback::TDragStats stats = benchplayback::RunDrags(player, drags, kMovesPerSecond);
    state.counters["drags"] = double(stats.LatenciesMs.size());
    state.counters["missed"] = double(stats.Missed);
    state.counters["last_move_mean_ms"] = stats.MeanMs();
    state.counters["last_move_max_ms"] = stats.MaxMs();
    state.counters["frames_per_move"] = stats.FramesPerMove();
  }
}
BENCHMARK(BM_PlayHeadDrag)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// ==== end of play-head drag ===============================================================

}  // namespace

BENCHMARK_MAIN();
