// The slideshow renderer and the movie encoding on a generated 60-photo
// slideshow at 1920 x 1080, 30 fps, every photo with a pan-and-zoom motion
// and a cross-fade into the next: frames drawn per second (all processors),
// and frames encoded per second into H.264 + AAC in MP4 (MPEG-4 part 2 when
// libx264 is not installed). Run by hand: bench_render. (No comparison with
// the ffmpeg command-line tool: it is not installed on the build machines.)
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/companions/Render/RenderTestSupport.h"
#include "companions/Render/MovieEncode.h"
#include "platform/gdiplus/GdiPlus.h"

using namespace rtest;

namespace {

constexpr int kPhotos = 60;
constexpr double kPhotoSeconds = 2.0;
constexpr double kFadeSeconds = 0.5;
constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";

// A 2400 x 1600 JPEG with a pattern that differs per photo (camera-sized
// pictures make the decoder scale while decoding).
bool MakePhoto(const UnicodeString& path, int seed) {
  const int w = 2400, h = 1600;
  std::vector<Cardinal> pixels(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[std::size_t(y) * w + x] =
          0xFF000000u | (Cardinal((x * 255 / w + seed * 40) & 0xFF) << 16) |
          (Cardinal((y * 255 / h + seed * 17) & 0xFF) << 8) | Cardinal(((x ^ y) >> 4) & 0xFF);
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidJPEG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

struct TFixture {
  TTempDir Dir;
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  bool Ok = false;

  TFixture() {
    TShow show;
    for (int i = 0; i < kPhotos; ++i) {
      const UnicodeString path = Dir / (u"photo" + UTF8ToString(std::to_string(i)) + u".jpg").c_str();
      if (!MakePhoto(path, i)) return;
      auto photo = show.AddPhoto(path, kPhotoSeconds);
      if (!photo) return;
      auto motion = photo.As<IMotion>();
      motion->SetPresetIndex(i % 8);
      motion->SetMotion(WordTrue);
      if (i > 0) show.SetTransition(photo.Get(), kFadeId, kFadeSeconds);
    }
    UnicodeString error;
    Ok = render::BuildPlan(show.Slideshow.Get(), *Plan, error);
  }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_RenderFrames(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  render::TRenderSettings settings;
  settings.Width = 1920;
  settings.Height = 1080;
  Int64 frames = 0;
  for (auto _ : state) {
    render::TSlideshowRenderer renderer(f.Plan, settings);
    const Int64 count = Int64(f.Plan->Duration * 30 / MediaTimeUnitsPerSecond);
    render::TFrameProducer producer(renderer, {0, count, 30, 1, 0});
    render::TFrame frame;
    UnicodeString error;
    while (producer.Next(frame, error)) ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_EncodeMovie(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError("could not make the slideshow");
  TOutputEncodeParams p;
  p.FourCC = TextToFourCC(u"MMP4");
  p.VideoEncoder = TextToFourCC(u"MP4V");
  p.AudioEncoder = TextToFourCC(u"MAAC");
  p.SampleRate = 48000;
  p.Channels = 2;
  p.AudioBitrate = 128000;
  p.VideoBitrate = 8'000'000;
  p.MaxVideoBitrate = 10'000'000;
  p.Width = 1920;
  p.Height = 1080;
  p.Aspect = 5;
  p.ResizeMode = 1;
  p.FrameRate = 30;
  const UnicodeString out = f.Dir / u"bench.mp4";
  const render::TMovieFormat format = render::FormatFromParams(p, out);
  Int64 frames = 0;
  for (auto _ : state) {
    UnicodeString error;
    if (render::RunMovieJob(f.Plan, format, 0, f.Plan->Duration, out, {}, error) != render::TMovieJobResult::Done)
      return state.SkipWithError(UTF8Encode(error).c_str());
    frames += Int64(f.Plan->Duration * 30 / MediaTimeUnitsPerSecond);
  }
  state.SetLabel(format.VideoCodec);
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RenderFrames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncodeMovie)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
