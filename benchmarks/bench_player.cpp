// The player's playback in real time: a generated 60-photo 1080p slideshow
// with motions and cross-fades and a music track, played at 30 fps into a
// 1280 x 720 picture in a window of the headless display, its sound going
// into a memory sink that plays at a device's pace (the real clock). The
// same engine as NvPlayer.so (its playback, frame producer and sound
// feeder), driven the way its window drives it: a 10 ms tick and the
// drawing threads' wake-ups.
//
// Reported: frames shown and dropped (late) over 20 s of play, the share of
// one processor used meanwhile, the offset between a frame's time and the
// sound played when it is shown, and the time from a seek to its frame
// shown over random seeks while playing. Run by hand: bench_player.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/render/RenderTestSupport.h"
#include "BenchPlayback.h"

using namespace rtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPhotos = 60;
constexpr double kPhotoSeconds = 2.0;
constexpr double kFadeSeconds = 0.5;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kPlaySeconds = 20;
constexpr int kSeeks = 20;

benchplayback::TPatternPlan& Fixture() {
  static benchplayback::TPatternPlan fixture(kPhotos, kPhotoSeconds, kFadeSeconds, true);
  return fixture;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The player's engine in a headless window, its sound paced by the real clock.
class TBenchPlayer {
public:
  explicit TBenchPlayer(std::shared_ptr<const render::TSlideshowPlan> plan)
      : window_(std::move(plan), kWidth, kHeight, [this](const render::TFrame& f) { Shown(f); }, [this] {
          sink_ = std::make_shared<TMemorySoundSink>(nvplayer::kSampleRate, nvplayer::kChannels, &MessageClock());
          return sink_;
        }) {}
  nvplayer::TPlayback& Playback() { return window_.Playback(); }
  // Handles messages until done() or the real time limit.
  template <class F>
  void RunUntil(F done, double seconds) {
    window_.RunUntil(done, seconds);
  }
  // Offsets (ms) between the sound played and each frame shown since the last reset.
  std::vector<double> Offsets;
  TMediaTime LastShown = -1;
  Clock::time_point LastShownAt;
  Int64 ShownCount = 0;
  TMediaTime SoundStart = 0;  // the position the sound's run began at

private:
  void Shown(const render::TFrame& f) {
    LastShown = f.Time;
    LastShownAt = Clock::now();
    ++ShownCount;
    if (sink_ && Playback().Playing()) {
      const double sound = double(SoundStart) / 1e4 + double(sink_->Played()) * 1000.0 / nvplayer::kSampleRate;
      Offsets.push_back(sound - double(f.Time) / 1e4);
    }
  }

  std::shared_ptr<TMemorySoundSink> sink_;
  benchplayback::TPlaybackWindow window_;
};

void BM_PlayInRealTime(benchmark::State& state) {
  benchplayback::TPatternPlan& fixture = Fixture();
  if (!fixture.Ok) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) {
    TBenchPlayer player(fixture.Plan);
    auto& playback = player.Playback();
    playback.SetRange(0, TMediaTime(kPlaySeconds * MediaTimeUnitsPerSecond));
    player.RunUntil([&] { return player.ShownCount > 0; }, 10);
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    player.ShownCount = 0;
    playback.Play();
    player.RunUntil([&] { return !playback.Playing(); }, kPlaySeconds + 10);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    std::vector<double> offsets = player.Offsets;
    double maxOffset = 0, sum = 0;
    for (double o : offsets) {
      maxOffset = std::max(maxOffset, std::abs(o));
      sum += std::abs(o);
    }
    state.counters["shown"] = double(player.ShownCount);
    state.counters["dropped"] = double(playback.Dropped());
    state.counters["cores"] = cpu / wall;
    state.counters["av_mean_ms"] = offsets.empty() ? 0 : sum / double(offsets.size());
    state.counters["av_max_ms"] = maxOffset;
    state.counters["wall_s"] = wall;
  }
}
BENCHMARK(BM_PlayInRealTime)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_SeekWhilePlaying(benchmark::State& state) {
  benchplayback::TPatternPlan& fixture = Fixture();
  if (!fixture.Ok) {
    state.SkipWithError("fixture");
    return;
  }
  for (auto _ : state) {
    TBenchPlayer player(fixture.Plan);
    auto& playback = player.Playback();
    playback.Play();
    player.RunUntil([&] { return player.ShownCount > 0; }, 10);
    std::mt19937 random(7);
    std::uniform_int_distribution<Int64> frame(0, fixture.Plan->Duration / nvplayer::kFrameLength - 60);
    std::vector<double> latencies;
    for (int i = 0; i < kSeeks; ++i) {
      const TMediaTime target = frame(random) * nvplayer::kFrameLength;
      const auto t0 = Clock::now();
      player.SoundStart = target;
      playback.Seek(target);
      player.RunUntil([&] { return player.LastShown == target; }, 10);
      if (player.LastShown == target)
        latencies.push_back(std::chrono::duration<double, std::milli>(player.LastShownAt - t0).count());
      player.RunUntil([] { return false; }, 0.3);  // plays on a little
    }
    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    state.counters["seeks"] = double(latencies.size());
    state.counters["mean_ms"] = latencies.empty() ? 0 : sum / double(latencies.size());
    state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
  }
}
BENCHMARK(BM_SeekWhilePlaying)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
