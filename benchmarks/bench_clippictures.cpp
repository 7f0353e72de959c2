// What judging a video clip's pictures by their times costs, on a generated
// 60-s 1280 x 720 H.264 clip with AAC sound (25 fps, a key frame every 12):
//
// - DrawClip: the clip's frames drawn at 1280 x 720, 30 fps, on four
//   threads in order, as a movie build draws them (the frame source judges
//   every frame's time against the part used): frames a second.
// - SurveyPictures: what Add reads of each clip it adds (its key frames
//   decoded, every packet's time, media::SurveyClipPictures).
// - SurveySound, Probe: what Add already read of each clip (its sound's
//   survey, its probe with the cache emptied), for scale.
//
// Run by hand: bench_clippictures.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "benchmarks/BenchWorkDir.h"
#include "mediatime/ClipPictures.h"
#include "mediatime/SoundDecoding.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/RenderTestSupport.h"
#include "render/SlideshowRender.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr double kClipSeconds = 60;

const std::string& ClipFile() {
  static const benchtools::TBenchWorkDir work("clippictures", benchtools::TWorkDirUse::Home);
  static std::string path;
  if (path.empty()) {
    path = work.Path() + "/clip.mp4";
    if (!pmtest::MakeMediaFile(UTF8ToString(path), kClipSeconds, true, true, 1280, 720).Ok) path = "/nonexistent";
  }
  return path;
}

void DrawClip(benchmark::State& state) {
  rtest::TShow show;
  if (!show.AddClip(UTF8ToString(ClipFile()))) {
    state.SkipWithError("the clip cannot be added");
    return;
  }
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  if (!render::BuildPlan(show.Slideshow.Get(), *plan, error)) {
    state.SkipWithError("no plan");
    return;
  }
  const Int64 count = Int64(double(plan->Duration) / MediaTimeUnitsPerSecond * 30);
  Int64 drawn = 0;
  for (auto _ : state) {
    render::TRenderSettings settings;
    settings.Width = 1280;
    settings.Height = 720;
    render::TSlideshowRenderer renderer(plan, settings);
    render::TFrameProducer producer(renderer, {0, count, 30, 1, 4});
    render::TFrame frame;
    while (producer.Next(frame, error)) ++drawn;
  }
  if (drawn != count * Int64(state.iterations())) state.SkipWithError("a frame failed");
  state.counters["frames/s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate);
}

void SurveyPictures(benchmark::State& state) {
  ClipFile();  // made before the timing
  for (auto _ : state) {
    const media::TClipPictureSurvey survey = media::SurveyClipPictures(ClipFile());
    if (survey.Pictures != media::TClipPictures::Decode || !survey.Missing.empty())
      state.SkipWithError("the clip's pictures are not whole");
  }
}

void SurveySound(benchmark::State& state) {
  ClipFile();  // made before the timing
  for (auto _ : state) benchmark::DoNotOptimize(media::SurveySound(ClipFile()).Undecoded.size());
}

void Probe(benchmark::State& state) {
  ClipFile();  // made before the timing
  for (auto _ : state) {
    pm::ResetProbeCache();
    pm::TProbeInfo info;
    UnicodeString error;
    if (!pm::ProbeMedia(UTF8ToString(ClipFile()), info, error)) state.SkipWithError("the clip cannot be probed");
  }
}

}  // namespace

BENCHMARK(DrawClip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SurveyPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(SurveySound)->Unit(benchmark::kMillisecond);
BENCHMARK(Probe)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
