// What the paths that add a sound read of it, on generated 5-minute songs
// (MP3 with LAME, AAC in MP4; a sine tone, 128 kbit/s):
//
// - Survey/mp3, Survey/m4a: the survey of which parts of the sound decode
//   (media::SurveySound), for a good song: the check each added song gets.
// - Survey/m4a_rest_damaged: the same for a song whose sound after its
//   first 1.5 s is garbled (a download that stopped): the damaged stretch
//   is bounded.
// - Probe/mp3, Probe/m4a: the probe every added song already gets (its
//   length from all its packets, pm::ProbeMedia, its cache emptied), for
//   scale.
// - Added/mp3, Added/m4a: all that adding a song reads of it: the survey,
//   then the probe (which takes the packets the survey read), nothing kept
//   from before.
// - Added20: the same for an Add of 20 songs at once (4-minute songs, ten
//   MP3s and ten M4As, each its own file), as a user adds an album.
//
// Run by hand: bench_soundsurvey.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchmarks/BenchWorkDir.h"
#include "mediatime/SoundDecoding.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr double kSongSeconds = 300;

// The song of the extension, made once per run (damaged: garbled after 1.5 s).
const std::string& Song(const std::string& extension, bool damaged = false) {
  static const benchtools::TBenchWorkDir work("soundsurvey", benchtools::TWorkDirUse::Home);
  static std::string paths[3];
  std::string& path = paths[extension == "mp3" ? 0 : damaged ? 2 : 1];
  if (path.empty()) {
    path = work.Path() + "/song" + (damaged ? "-damaged." : ".") + extension;
    if (!pmtest::MakeMediaFile(UTF8ToString(path), kSongSeconds, false, true).Ok ||
        (damaged && !pmtest::ScramblePackets(UTF8ToString(path), true, 1, 1.5)))
      path = "/nonexistent";
  }
  return path;
}

void Survey(benchmark::State& state, const char* extension, bool damaged) {
  const std::string& path = Song(extension, damaged);
  for (auto _ : state) {
    media::ForgetSoundPackets();
    const media::TSoundSurvey survey = media::SurveySound(path);
    if (survey.Decoding != media::TSoundDecoding::Decodes) state.SkipWithError("the song does not decode");
    benchmark::DoNotOptimize(survey.Undecoded.size());
  }
}

void Probe(benchmark::State& state, const char* extension) {
  const std::string& path = Song(extension);
  for (auto _ : state) {
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    pm::TProbeInfo info;
    UnicodeString error;
    if (!pm::ProbeMedia(UTF8ToString(path), info, error)) state.SkipWithError("the song cannot be probed");
  }
}

void Added(benchmark::State& state, const char* extension) {
  const std::string& path = Song(extension);
  for (auto _ : state) {
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    const media::TSoundSurvey survey = media::SurveySound(path);
    pm::TProbeInfo info;
    UnicodeString error;
    if (survey.Decoding != media::TSoundDecoding::Decodes || !pm::ProbeMedia(UTF8ToString(path), info, error))
      state.SkipWithError("the song cannot be added");
  }
}

void Added20(benchmark::State& state) {
  static std::vector<std::string> songs;
  if (songs.empty()) {
    static const benchtools::TBenchWorkDir work("soundsurvey-album", benchtools::TWorkDirUse::Home);
    for (int i = 0; i < 20; ++i) {
      const std::string path = work.Path() + "/song" + std::to_string(i) + (i % 2 ? ".m4a" : ".mp3");
      if (!pmtest::MakeMediaFile(UTF8ToString(path), 240 + i, false, true).Ok) {
        state.SkipWithError("the songs cannot be made");
        return;
      }
      songs.push_back(path);
    }
  }
  for (auto _ : state) {
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    for (const std::string& path : songs) {
      const media::TSoundSurvey survey = media::SurveySound(path);
      pm::TProbeInfo info;
      UnicodeString error;
      if (survey.Decoding != media::TSoundDecoding::Decodes || !pm::ProbeMedia(UTF8ToString(path), info, error))
        state.SkipWithError("a song cannot be added");
    }
  }
}

}  // namespace

BENCHMARK_CAPTURE(Survey, mp3, "mp3", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Survey, m4a, "m4a", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Survey, m4a_rest_damaged, "m4a", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Probe, mp3, "mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Probe, m4a, "m4a")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Added, mp3, "mp3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Added, m4a, "m4a")->Unit(benchmark::kMillisecond);
BENCHMARK(Added20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
