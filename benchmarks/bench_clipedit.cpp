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
#include <memory>
#include <vector>

#include "../tests/companions/ProjectModel/ModelTestSupport.h"
#include "../tests/companions/Render/RenderTestSupport.h"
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
    TDragPlayer player(fixture.Plan);
    auto& playback = player.Playback();
    playback.Pause();
    player.RunUntil([&] { return player.ShownCount > 0; }, Clock::now() + std::chrono::seconds(10));
    const TMediaTime length = playback.Duration();
    const auto interval = std::chrono::duration<double>(1.0 / kMovesPerSecond);
    std::vector<double> latencies;
    Int64 shownWhileDragging = 0, moves = 0, missed = 0;
    for (const TDrag& drag : drags) {
      const Int64 shownBefore = player.ShownCount;
      TMediaTime target = 0;
      auto next = Clock::now();
      auto last = next;
      for (int m = 0; m < kMovesPerDrag; ++m) {
        const int position = std::clamp(drag.From + drag.Steps * (m + 1) / kMovesPerDrag, 0, kBarMax);
        // As the clip editor: the bar's position as a percent, the player's
        // time rounded to the 100-ns unit.
        const double percent = position / 10.0;
        target = TMediaTime(std::llround(percent / 100.0 * double(length)));
        last = Clock::now();
        playback.Seek(target);
        ++moves;
        next += std::chrono::duration_cast<Clock::duration>(interval);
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
BENCHMARK(BM_CutHandleDrag)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// ==== end of cut-handle drag ==============================================================

}  // namespace

BENCHMARK_MAIN();
