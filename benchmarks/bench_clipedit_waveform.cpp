// bench_clipedit, the music editor's part: a five-minute MP3's waveform.
//
// - Waveform/decode: the peak table of a generated five-minute stereo MP3
//   (a tone that swells and fades every few seconds, 44.1 kHz, 192 kbit/s)
//   decoded with the cache off, against `ffmpeg -i song.mp3 -f null -` on
//   the same file (the best of three runs, measured once): ratio_to_ffmpeg
//   is ours over the tool's time; the aim is at most 1.2.
// - Waveform/cache_hit: the same table read back from the disk cache (the
//   file unchanged); the aim is under 5 ms.
//
// Run in a scratch folder under /tmp (BenchWorkDir.h); skipped without
// `ffmpeg` on the PATH (it makes the song and gives the comparison).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "mediatime/Waveform.h"
#include "platform/rtl/SysUtils.h"
// After the program's headers (BenchTools.h).
#include "benchmarks/BenchTools.h"
#include "benchmarks/BenchWorkDir.h"

namespace {

struct TSong {
  std::string Path;
  double FfmpegSeconds = -1;
};

// Made once for both parts; an empty path when it cannot be.
const TSong& Song() {
  static TSong song;
  static bool tried = false;
  if (tried) return song;
  tried = true;
  const std::string ffmpeg = benchtools::FindTool("ffmpeg");
  static const benchtools::TBenchWorkDir work("clipedit-waveform", benchtools::TWorkDirUse::Home);
  if (ffmpeg.empty() || !work.Ok()) return song;
  const std::string path = work.Path() + "/song.mp3";
  // A 440 Hz tone whose loudness swells and fades every 8 s, on both channels.
  if (benchtools::RunToolSeconds({ffmpeg, "-v", "error", "-f", "lavfi", "-i",
                                  "aevalsrc=0.8*sin(2*PI*440*t)*(0.5+0.5*sin(2*PI*t/8)):s=44100:d=300", "-ac", "2",
                                  "-b:a", "192k", "-y", path}) < 0)
    return song;
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    const double s = benchtools::RunToolSeconds({ffmpeg, "-v", "error", "-i", path, "-f", "null", "-"});
    if (s > 0) best = best < 0 ? s : std::min(best, s);
  }
  song.Path = path;
  song.FfmpegSeconds = best;
  return song;
}

void BM_WaveformDecode(benchmark::State& state) {
  const TSong& song = Song();
  if (song.Path.empty()) {
    state.SkipWithError("ffmpeg is needed to make the song");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    TPeakTable table;
    UnicodeString error;
    const auto start = std::chrono::steady_clock::now();
    if (!DecodePeakTable(UTF8ToString(song.Path), table, error)) {
      state.SkipWithError("the song could not be decoded");
      return;
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(table.Peaks.data());
  }
  const double ours = total / double(state.iterations());
  state.counters["ms_ours"] = ours * 1000;
  state.counters["ms_ffmpeg"] = song.FfmpegSeconds * 1000;
  if (song.FfmpegSeconds > 0) state.counters["ratio_to_ffmpeg"] = ours / song.FfmpegSeconds;
}
BENCHMARK(BM_WaveformDecode)->Name("Waveform/decode")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WaveformCacheHit(benchmark::State& state) {
  const TSong& song = Song();
  if (song.Path.empty()) {
    state.SkipWithError("ffmpeg is needed to make the song");
    return;
  }
  TPeakTable table;
  UnicodeString error;
  LoadPeakTable(UTF8ToString(song.Path), table, error);  // fills the cache
  for (auto _ : state) {
    bool cached = false;
    if (!LoadPeakTable(UTF8ToString(song.Path), table, error, &cached) || !cached) {
      state.SkipWithError("the cache was not read");
      return;
    }
    benchmark::DoNotOptimize(table.Peaks.data());
  }
  state.counters["peaks"] = double(table.Peaks.size());
}
BENCHMARK(BM_WaveformCacheHit)->Name("Waveform/cache_hit")->Unit(benchmark::kMillisecond);

}  // namespace
