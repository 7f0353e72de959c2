// The slideshow renderer and the movie encoding on a generated 60-photo
// slideshow at 1920 x 1080, 30 fps, every photo with a pan-and-zoom motion
// and a cross-fade into the next: frames drawn per second (all processors),
// and frames encoded per second into H.264 + AAC in MP4 (MPEG-4 part 2 when
// libx264 is not installed), and into a PAL 16:9 DVD title (MPEG-2 + AC-3,
// 720 x 576 at 25 fps). In the same run, for comparison:
//   - the ffmpeg command-line tool making the equivalent slideshow from the
//     same photos (zoompan per photo, xfade between consecutive photos,
//     libx264 with our preset and rates);
//   - the x264 command-line tool encoding the same number of frames already
//     drawn by our renderer (a cycle of them held in memory, piped raw): the
//     encoder-bound limit.
// A comparison is skipped when its tool is not installed. The MP4 build
// runs first, so that the process's peak memory after it (in the summary)
// is the build's, beside the photos' fixture. Run by hand: bench_render;
// the MP4 build against the encoder-bound limit alone:
// bench_render --benchmark_filter='EncodeMovie|X264Limit'.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/render/RenderTestSupport.h"
#include "render/MovieEncode.h"
#include "gdiplus/GdiPlus.h"
#include "BenchTools.h"

extern char** environ;

using namespace rtest;

namespace {

constexpr int kPhotos = 60;
constexpr double kPhotoSeconds = 2.0;
constexpr double kFadeSeconds = 0.5;
constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";
constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;
// What our encoder is given (MovieEncode.cpp): the same for the tools.
constexpr const char* kPreset = "veryfast";
constexpr int kVideoKbps = 8000, kMaxVideoKbps = 10000, kKeyInterval = 2 * kFps;
// Distinct drawn frames held in memory for the encoder-bound run (about
// 3 MB each as 4:2:0), sent over and over.
constexpr int kCycleFrames = 150;

struct TFixture {
  TTempDir Dir;
  std::vector<std::string> Photos;  // UTF-8 paths, in play order
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  bool Ok = false;

  TFixture() {
    TShow show;
    // 2400 x 1600: camera-sized pictures make the decoder scale while decoding.
    if (!show.AddPatternPhotos(Dir, kPhotos, 2400, 1600, kPhotoSeconds, kFadeId, kFadeSeconds, &Photos)) return;
    UnicodeString error;
    Ok = render::BuildPlan(show.Slideshow.Get(), *Plan, error);
  }
  Int64 FrameCount() const { return std::llround(double(Plan->Duration) * kFps / MediaTimeUnitsPerSecond); }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// The figures of this run, for the summary (0: not measured).
double gOursFps = 0, gFfmpegFps = 0, gX264Fps = 0, gPeakAfterMovieMiB = 0;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The full path of a program found on PATH; empty when there is none.
std::string FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

using benchtools::TTool;

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

void BM_RenderFrames(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  render::TRenderSettings settings;
  settings.Width = kWidth;
  settings.Height = kHeight;
  Int64 frames = 0;
  for (auto _ : state) {
    render::TSlideshowRenderer renderer(f.Plan, settings);
    render::TFrameProducer producer(renderer, {0, f.FrameCount(), kFps, 1, 0});
    render::TFrame frame;
    UnicodeString error;
    while (producer.Next(frame, error)) ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// The same slideshow encoded as asked, counted in frames per second.
void EncodeAs(benchmark::State& state, const TOutputEncodeParams& p, const char16_t* name) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  const UnicodeString out = f.Dir / name;
  const render::TMovieFormat format = render::FormatFromParams(p);
  Int64 frames = 0;
  for (auto _ : state) {
    UnicodeString error;
    if (render::RunMovieJob(f.Plan, format, 0, f.Plan->Duration, out, {}, error) != render::TMovieJobResult::Done)
      return state.SkipWithError(UTF8Encode(error).c_str());
    frames += std::llround(double(f.Plan->Duration) * format.RateNum / format.RateDen / MediaTimeUnitsPerSecond);
  }
  state.SetLabel(format.VideoCodec);
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_EncodeMovie(benchmark::State& state) {
  TOutputEncodeParams p;
  p.FourCC = TextToFourCC(u"MMP4");
  p.VideoEncoder = TextToFourCC(u"H264");
  p.AudioEncoder = TextToFourCC(u"MAAC");
  p.SampleRate = 48000;
  p.Channels = 2;
  p.AudioBitrate = 128000;
  p.VideoBitrate = kVideoKbps * 1000;
  p.MaxVideoBitrate = kMaxVideoKbps * 1000;
  p.Width = kWidth;
  p.Height = kHeight;
  p.Aspect = oaAspectAsSize;
  p.ResizeMode = 1;
  p.FrameRate = kFps;
  EncodeAs(state, p, u"bench.mp4");
  gPeakAfterMovieMiB = PeakMiB();
}

// A PAL 16:9 DVD title of the same slideshow: frames laid out square at
// 1024 x 576 and drawn straight into the 720-wide MPEG-2 picture.
void BM_EncodeDvd(benchmark::State& state) {
  TOutputEncodeParams p;
  p.FourCC = TextToFourCC(u"mpg2");
  p.Format = 8;
  p.VideoEncoder = TextToFourCC(u"MP2V");
  p.AudioEncoder = TextToFourCC(u"AC3");
  p.SampleRate = 48000;
  p.Channels = 2;
  p.AudioBitrate = 192000;
  p.VideoBitrate = 6000000;
  p.MaxVideoBitrate = 8000000;
  p.Width = 720;
  p.Height = 576;
  p.Norm = onNormPAL;
  p.Aspect = oaAspect16x9;
  p.ResizeMode = 1;
  p.FrameRate = 25;
  EncodeAs(state, p, u"bench.mpg");
}

// ffmpeg making the same slideshow: every photo shown for D seconds (so that
// 60 photos with 59 cross-fades of F seconds last as long as ours), cut to
// 16:9, zooming in or out by 20 % over its time, and cross-faded into the
// next with xfade.
std::vector<std::string> FfmpegArgs(const TFixture& f, const std::string& out) {
  const double total = double(f.Plan->Duration) / MediaTimeUnitsPerSecond;
  const double each = (total + (kPhotos - 1) * kFadeSeconds) / kPhotos;
  const long perInput = std::lround(each * kFps);
  std::vector<std::string> args = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  for (const std::string& photo : f.Photos)
    for (const std::string& a : {std::string("-loop"), std::string("1"), std::string("-framerate"),
                                 std::to_string(kFps), std::string("-t"), Num(each), std::string("-i"), photo})
      args.push_back(a);
  std::string graph;
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  for (int i = 0; i < kPhotos; ++i) {
    const std::string zoom = i % 2 == 0 ? "1+0.2*on/" + std::to_string(perInput)
                                        : "1.2-0.2*on/" + std::to_string(perInput);
    graph += "[" + std::to_string(i) + ":v]crop=iw:iw*9/16,zoompan=z='" + zoom +
             "':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':d=1:s=" + size + ":fps=" + std::to_string(kFps) +
             ",format=yuv420p,setsar=1[v" + std::to_string(i) + "];";
  }
  std::string last = "v0";
  for (int i = 1; i < kPhotos; ++i) {
    const std::string next = "x" + std::to_string(i);
    graph += "[" + last + "][v" + std::to_string(i) + "]xfade=transition=fade:duration=" + Num(kFadeSeconds) +
             ":offset=" + Num(i * (each - kFadeSeconds)) + "[" + next + "]" + (i + 1 < kPhotos ? ";" : "");
    last = next;
  }
  for (const std::string& a :
       {std::string("-filter_complex"), graph, std::string("-map"), "[" + last + "]", std::string("-c:v"),
        std::string("libx264"), std::string("-preset"), std::string(kPreset), std::string("-b:v"),
        std::to_string(kVideoKbps) + "k", std::string("-maxrate"), std::to_string(kMaxVideoKbps) + "k",
        std::string("-bufsize"), std::to_string(2 * kMaxVideoKbps) + "k", std::string("-g"),
        std::to_string(kKeyInterval), std::string("-pix_fmt"), std::string("yuv420p"), std::string("-an"), out})
    args.push_back(a);
  return args;
}

void BM_FfmpegTool(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  const std::string ffmpeg = FindTool("ffmpeg");
  if (ffmpeg.empty()) return state.SkipWithError("skipped: ffmpeg is not installed");
  const UnicodeString out = f.Dir / u"ffmpeg.mp4";
  const std::vector<std::string> args = FfmpegArgs(f, UTF8Encode(out));
  Int64 frames = 0;
  for (auto _ : state) {
    TTool tool;
    if (!tool.Start(ffmpeg, args, false) || !tool.Wait()) return state.SkipWithError("ffmpeg failed");
    state.PauseTiming();
    const TProbe probe = ProbeMovie(out);
    state.ResumeTiming();
    if (!probe.Ok) return state.SkipWithError("ffmpeg wrote no readable movie");
    frames += probe.VideoFrames;
  }
  state.SetLabel("frames " + std::to_string(frames / state.iterations()));
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// Converts a drawn frame (0xAARRGGBB, even sizes) to 4:2:0 (BT.601, limited
// range, chroma the mean of each 2 x 2 pixels), as the movie encoding gives
// it to libx264.
void ToI420(const render::TFrame& frame, std::vector<std::uint8_t>& out) {
  const int w = frame.Width, h = frame.Height;
  out.resize(std::size_t(w) * h * 3 / 2);
  std::uint8_t* y = out.data();
  std::uint8_t* u = y + std::size_t(w) * h;
  std::uint8_t* v = u + std::size_t(w / 2) * (h / 2);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const Cardinal p = frame.Pixels[std::size_t(row) * w + col];
      const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
      y[std::size_t(row) * w + col] = std::uint8_t((16829 * r + 33039 * g + 6416 * b + (16 << 16) + 32768) >> 16);
    }
  for (int row = 0; row < h / 2; ++row)
    for (int col = 0; col < w / 2; ++col) {
      int r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        const Cardinal p = frame.Pixels[std::size_t(2 * row + k / 2) * w + 2 * col + k % 2];
        r += int((p >> 16) & 0xFF);
        g += int((p >> 8) & 0xFF);
        b += int(p & 0xFF);
      }
      const std::size_t c = std::size_t(row) * (w / 2) + col;
      u[c] = std::uint8_t((-9714 * r - 19070 * g + 28784 * b + (128 << 18) + (1 << 17)) >> 18);
      v[c] = std::uint8_t((28784 * r - 24103 * g - 4681 * b + (128 << 18) + (1 << 17)) >> 18);
    }
}

void BM_X264Limit(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  const std::string x264 = FindTool("x264");
  if (x264.empty()) return state.SkipWithError("skipped: x264 is not installed");
  // The first drawn frames of the slideshow (a motion and a cross-fade).
  std::vector<std::vector<std::uint8_t>> cycle;
  {
    render::TRenderSettings settings;
    settings.Width = kWidth;
    settings.Height = kHeight;
    render::TSlideshowRenderer renderer(f.Plan, settings);
    render::TFrameProducer producer(renderer, {0, kCycleFrames, kFps, 1, 0});
    render::TFrame frame;
    UnicodeString error;
    while (producer.Next(frame, error)) {
      cycle.emplace_back();
      ToI420(frame, cycle.back());
    }
    if (cycle.empty()) return state.SkipWithError(UTF8Encode(error).c_str());
  }
  const std::string out = UTF8Encode(f.Dir / u"x264.264");
  const std::vector<std::string> args = {
      "--quiet", "--no-progress", "--log-level", "error", "--preset", kPreset, "--bitrate", std::to_string(kVideoKbps),
      "--vbv-maxrate", std::to_string(kMaxVideoKbps), "--vbv-bufsize", std::to_string(2 * kMaxVideoKbps),
      "--keyint", std::to_string(kKeyInterval), "--demuxer", "raw", "--input-csp", "i420", "--input-res",
      std::to_string(kWidth) + "x" + std::to_string(kHeight), "--fps", std::to_string(kFps), "-o", out, "-"};
  const Int64 count = f.FrameCount();
  Int64 frames = 0;
  for (auto _ : state) {
    TTool tool;
    if (!tool.Start(x264, args, true)) return state.SkipWithError("x264 could not be started");
    for (Int64 i = 0; i < count; ++i) {
      const auto& picture = cycle[std::size_t(i % Int64(cycle.size()))];
      if (!tool.Write(picture.data(), picture.size())) return state.SkipWithError("x264 stopped reading");
    }
    if (!tool.Wait()) return state.SkipWithError("x264 failed");
    frames += count;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// Keeps the frames per second of each run for the summary.
class TReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto fps = run.counters.find("fps");
      if (fps == run.counters.end()) continue;
      const double rate = fps->second.value;  // already per second in the report
      const std::string name = run.benchmark_name();
      if (name.rfind("BM_EncodeMovie", 0) == 0) gOursFps = rate;
      if (name.rfind("BM_FfmpegTool", 0) == 0) gFfmpegFps = rate;
      if (name.rfind("BM_X264Limit", 0) == 0) gX264Fps = rate;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void PrintSummary() {
  auto figure = [](double fps) {
    char text[32] = "n/a";
    if (fps > 0) std::snprintf(text, sizeof text, "%.1f fps", fps);
    return std::string(text);
  };
  std::printf("\nH.264 1080p30, %d photos: ours %s; ffmpeg tool %s; x264 on drawn frames %s\n", kPhotos,
              figure(gOursFps).c_str(), figure(gFfmpegFps).c_str(), figure(gX264Fps).c_str());
  if (gOursFps > 0 && gFfmpegFps > 0) std::printf("ours / ffmpeg tool: %.2f\n", gOursFps / gFfmpegFps);
  if (gOursFps > 0 && gX264Fps > 0) std::printf("ours / x264 limit: %.2f\n", gOursFps / gX264Fps);
  if (gPeakAfterMovieMiB > 0) std::printf("the process's peak after the MP4 build: %.0f MiB\n", gPeakAfterMovieMiB);
}

}  // namespace

BENCHMARK(BM_EncodeMovie)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RenderFrames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncodeDvd)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegTool)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_X264Limit)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  // A tool that dies early must not take the benchmark down with its pipe.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}
