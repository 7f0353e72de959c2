// Thumbnails of 12-megapixel photos: our GDI+ (GdipLoadImageFromFile and
// GdipGetImageThumbnail to 160 x 120, as the thumbnail worker does) against
// vipsthumbnail on the same files in the same run.
//
// BENCH_THUMBS_N photos (default 20; use 200 for a real comparison) are
// made in a temporary folder first. The vipsthumbnail half is skipped when
// the tool is not installed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchWorkDir.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"

// Makes a set of JPEG photos, times two ways of thumbnailing them and prints how they compare.
// main fills workDir and photos before it registers the benchmarks, since both benchmark bodies
// read these globals. Each body leaves its wall-clock seconds for the whole set in oursSeconds or
// vipsSeconds, and main reads both after the run. A value still at zero means that half was never
// timed, and the closing line is then left out.
extern char** environ;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;  // 12 megapixels
constexpr unsigned kThumbW = 160, kThumbH = 120;

std::string workDir;
std::vector<std::string> photos;
double oursSeconds = 0, vipsSeconds = 0;

// atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all end at 20, just as an
// unset variable does.
int PhotoCount() {
  const char* n = std::getenv("BENCH_THUMBS_N");
  int v = n ? std::atoi(n) : 20;
  return v > 0 ? v : 20;
}

// A photo-like picture: smooth light, texture and noise, different per seed.
void MakePhotos(int count) {
  // One buffer of 12,000,000 pixels (48 MB) serves all the photos. It outlives each bitmap made
  // over it in the loop.
  std::vector<ARGB> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int i = 0; i < count; ++i) {
    // Counting from i + 1 keeps the seed from being zero, a state the xorshift steps below could
    // never leave. The seed depends on i alone, so every run makes the same pictures.
    std::uint32_t s = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The low five bits give 0 to 31, so the noise runs from -16 to 15.
        int noise = static_cast<int>(s & 31) - 16;
        // The mask wraps round instead of clamping: at x = 0 in photo 0, a noise of -3 gives 253.
        int r = (x * 255 / kWidth + i * 37 + noise) & 0xFF;
        // Squares of 40 x 40 pixels get 0 or 40 added by turns, which puts hard edges over the
        // smooth ramp.
        int g = (y * 255 / kHeight + ((x / 40 + y / 40) % 2) * 40 + noise) & 0xFF;
        int b = ((x + y) * 128 / (kWidth + kHeight) + 64 + noise) & 0xFF;
        pixels[static_cast<size_t>(y) * kWidth + x] =
            0xFF000000u | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | static_cast<ARGB>(b);
      }
    }
    GpBitmap* bmp = nullptr;
    GdipCreateBitmapFromScan0(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                              reinterpret_cast<const std::uint8_t*>(pixels.data()), &bmp);
    std::string path = workDir + "/photo" + std::to_string(i) + ".jpg";
    if (GdipSaveImageToFile(bmp, UTF8ToString(path).c_str(), &EncoderClsidJPEG, nullptr) != Ok) {
      std::fprintf(stderr, "bench_thumbs: cannot write %s\n", path.c_str());
      std::exit(1);
    }
    GdipDisposeImage(bmp);
    photos.push_back(path);
  }
}

// Loads, scales and frees one photo after another on the calling thread, so the time covers the
// JPEG decode as well as the scaling. It keeps a clock of its own because main needs the seconds
// after the run.
void BM_GdipThumbnails(benchmark::State& state) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& path : photos) {
      GpImage* image = nullptr;
      GpImage* thumb = nullptr;
      // The order matters: a thumbnail is only asked of an image that did load.
      if (GdipLoadImageFromFile(UTF8ToString(path).c_str(), &image) != Ok ||
          GdipGetImageThumbnail(image, kThumbW, kThumbH, &thumb, nullptr, nullptr) != Ok) {
        state.SkipWithError("thumbnail failed");
        return;
      }
      benchmark::DoNotOptimize(thumb);
      GdipDisposeImage(thumb);
      GdipDisposeImage(image);
    }
    oursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The seconds cover the whole set: 1.5 s for 20 photos gives 75 ms.
  state.counters["ms_per_photo"] = oursSeconds * 1000.0 / photos.size();
}

// Tries each PATH folder in order and returns the first executable match, or an empty string,
// which main takes as not installed.
std::string FindVips() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/vipsthumbnail";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    // Steps past the colon. With "/usr/bin:/bin" the starts are 0 and 9, then 14, which is beyond
    // the length of 13 and ends the loop.
    at = end + 1;
  }
  return "";
}

void BM_VipsThumbnail(benchmark::State& state, const std::string& tool) {
  // A folder of its own keeps the thumbnails, named after their photos, from overwriting the
  // sources.
  std::string outDir = workDir + "/vips";
  mkdir(outDir.c_str(), 0700);
  // One process for all the photos, as a batch tool is used.
  std::vector<std::string> args = {tool, "-s", std::to_string(kThumbW) + "x" + std::to_string(kThumbH), "-o",
                                   outDir + "/%s.jpg"};
  args.insert(args.end(), photos.begin(), photos.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change from here until the last
  // spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start vipsthumbnail");
      return;
    }
    int status = 0;
    // Waiting for the exit puts the process start and all file writing into the measured time.
    waitpid(pid, &status, 0);
    vipsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("vipsthumbnail failed");
      return;
    }
  }
  state.counters["ms_per_photo"] = vipsSeconds * 1000.0 / photos.size();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("thumbs", benchtools::TWorkDirUse::Files);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  int count = PhotoCount();
  std::fprintf(stderr, "bench_thumbs: making %d photos of %dx%d in %s\n", count, kWidth, kHeight, workDir.c_str());
  MakePhotos(count);

  benchmark::RegisterBenchmark("GdipGetImageThumbnail/160x120", BM_GdipThumbnails)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  std::string tool = FindVips();
  if (!tool.empty()) {
    // Real time is needed here: the work is done in a child process, whose CPU time does not count
    // as this one's.
    benchmark::RegisterBenchmark("vipsthumbnail/160x120", BM_VipsThumbnail, tool)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  } else {
    std::fprintf(stderr, "bench_thumbs: vipsthumbnail not found, comparison skipped\n");
  }
  benchmark::RunSpecifiedBenchmarks();
  // A ratio above 1 means ours was faster: 3.0 s against 1.5 s prints 2.00. The test also keeps
  // the division from meeting a zero.
  if (oursSeconds > 0 && vipsSeconds > 0)
    std::printf("photos: %d  ours: %.1f ms/photo  vipsthumbnail: %.1f ms/photo  ratio (vips / ours): %.2f\n",
                count, oursSeconds * 1000.0 / count, vipsSeconds * 1000.0 / count, vipsSeconds / oursSeconds);
  benchmark::Shutdown();
  return 0;
}
