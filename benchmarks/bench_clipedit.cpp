// The clip editor's cut handles: a generated two-minute 1080p H.264 clip
// with a key frame every 5 s, played by the player's engine as the clip
// editor's player plays it (the whole source at its own times, in a window
// of the headless display at the preview's 512 x 288), paused, and a cut
// handle dragged across it at 120 moves a second, each move a seek to the
// time under the handle as the clip editor makes it (the bar's thousandths
// of the source).
//
// Reported: per drag, the time from the last move to the frame at that very
// time shown (the seeks coalesce: the latest wins; aim: under 100 ms), and
// how many frames were shown for how many moves. Drags go forward and back,
// short (a hand's small correction near the trim) and long (across a
// minute). Run by hand: bench_clipedit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "../tests/projectmodel/ModelTestSupport.h"
#include "../tests/render/RenderTestSupport.h"
#include "BenchPlayback.h"

using Clock = std::chrono::steady_clock;

namespace {

// ==== cut-handle drag =====================================================================
constexpr int kClipSeconds = 120, kFps = 30, kKeySeconds = 5;
constexpr int kWidth = 512, kHeight = 288;
constexpr double kMovesPerSecond = 120;
constexpr int kMovesPerDrag = 60;  // half a second of dragging
constexpr int kBarMax = 1000;

struct TClipFixture {
  TClipFixture() {
    pmtest::TVideoLook look;
    look.Fps = kFps;
    look.Gop = kFps * kKeySeconds;
    // A picture that differs from frame to frame, as filmed motion does.
    look.Paint = [](std::int64_t n, std::uint8_t* luma, int stride, int w, int h) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) luma[y * stride + x] = std::uint8_t((x / 8 + y / 8) * 3 + n * 5);
    };
    const UnicodeString file = Dir / u"clip.mp4";
    if (!pmtest::MakeMediaFile(file, kClipSeconds, true, false, 1920, 1080, look).Ok) return;
    const TComPtr<ITimelineObj> clip = Show.AddClip(file);
    if (!clip) return;
    Show.Update();
    UnicodeString error;
    Ok = render::BuildElementPlan(clip.Get(), *Plan, error, true);
  }
  rtest::TTempDir Dir;
  rtest::TShow Show;
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  bool Ok = false;
};

TClipFixture& Fixture() {
  static TClipFixture fixture;
  return fixture;
}

void BM_CutHandleDrag(benchmark::State& state) {
  TClipFixture& fixture = Fixture();
  if (!fixture.Ok) {
    state.SkipWithError("fixture");
    return;
  }
  // Each drag: from a bar position over a number of bar steps (negative:
  // back), the handle's moves spread evenly over them.
  struct TDrag {
    int From, Steps;
  };
  const TDrag drags[] = {{100, 12},  {500, -10}, {250, 400}, {900, -500}, {333, 3},
                         {620, -40}, {50, 200},  {980, -8},  {410, 60},   {770, -250}};
  for (auto _ : state) {
    benchplayback::TDragPlayer player(fixture.Plan, kWidth, kHeight);
    auto& playback = player.Playback();
    render::TRenderSettings settings = playback.RenderSettings();
    settings.DecoderThreads = nvplayer::kEditDecoderThreads;  // as the clip editor's player
    playback.SetRenderSettings(settings);
    playback.Pause();
    player.RunUntil([&] { return player.ShownCount > 0; }, Clock::now() + std::chrono::seconds(10));
    const TMediaTime length = playback.Duration();
    std::vector<std::vector<TMediaTime>> targets;
    for (const TDrag& drag : drags) {
      std::vector<TMediaTime>& moves = targets.emplace_back();
      for (int m = 0; m < kMovesPerDrag; ++m) {
        const int position = std::clamp(drag.From + drag.Steps * (m + 1) / kMovesPerDrag, 0, kBarMax);
        // As the clip editor: the bar's position as a percent, the player's
        // time rounded to the 100-ns unit.
        const double percent = position / 10.0;
        moves.push_back(TMediaTime(std::llround(percent / 100.0 * double(length))));
      }
    }
    const benchplayback::TDragStats stats = benchplayback::RunDrags(player, targets, kMovesPerSecond);
    state.counters["drags"] = double(stats.LatenciesMs.size());
    state.counters["missed"] = double(stats.Missed);
    state.counters["last_move_mean_ms"] = stats.MeanMs();
    state.counters["last_move_max_ms"] = stats.MaxMs();
    state.counters["frames_per_move"] = stats.FramesPerMove();
  }
}
BENCHMARK(BM_CutHandleDrag)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// ==== end of cut-handle drag ==============================================================

}  // namespace

BENCHMARK_MAIN();
