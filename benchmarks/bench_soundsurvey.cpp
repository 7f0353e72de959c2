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
// - Damaged/<song> beside Decode/<song>: the survey of a damaged song
//   beside FFmpeg's own decoding of the whole file with one thread
//   (`ffmpeg -threads 1 -i f -f null -`, its processor time): whatever the
//   damage, the survey costs no more. The songs (a sine tone): hole400 and
//   hole100, a 10-minute 128-kbit/s MP3 zero-filled from 100 s to 500 s
//   or to 200 s; stutter, a 480-s 16-kbit/s MP3 one frame header in four
//   zeroed except near the survey's places; flac_hole, a 10-minute FLAC
//   whose bytes from 1/6 to 2/6 are zeros.
//
// Run by hand: bench_soundsurvey.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/BenchWorkDir.h"
#include "mediatime/SoundDecoding.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/rtl/SysUtils.h"
// After the program's headers (see BenchTools.h).
#include "benchmarks/BenchTools.h"

namespace {

constexpr double kSongSeconds = 300;

// The run's work folder, removed when the run ends.
const benchtools::TBenchWorkDir& WorkDir() {
  static const benchtools::TBenchWorkDir work("soundsurvey", benchtools::TWorkDirUse::Home);
  return work;
}

// The song of the extension, made once per run (damaged: garbled after 1.5 s).
const std::string& Song(const std::string& extension, bool damaged = false) {
  const benchtools::TBenchWorkDir& work = WorkDir();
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

// The damaged song of the name, made once per run ("" when it cannot be).
const std::string& DamagedSong(const std::string& name) {
  static std::map<std::string, std::string> made;
  auto [it, fresh] = made.try_emplace(name);
  if (!fresh) return it->second;
  const std::string& work = WorkDir().Path();
  const bool flac = name == "flac_hole", stutter = name == "stutter";
  const double seconds = stutter ? 480 : 600;
  const std::string path = work + "/" + name + (flac ? ".flac" : ".mp3");
  const UnicodeString file = UTF8ToString(path);
  const std::string ffmpeg = benchtools::FindTool("ffmpeg");
  std::vector<std::string> command{ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=f=440:d=" + std::to_string(int(seconds))};
  for (const char* o : flac ? std::vector<const char*>{"-c:a", "flac"}
                            : std::vector<const char*>{"-c:a", "libmp3lame", "-b:a", stutter ? "16k" : "128k"})
    command.push_back(o);
  command.push_back(path);
  const auto nearPlace = [&](double at) { return std::fabs(at / 10 - std::round(at / 10)) < 0.05; };
  const bool damaged =
      !ffmpeg.empty() && benchtools::RunChild(command).Ok &&
      (name == "hole400"   ? pmtest::ZeroFill(file, 100 / seconds, 500 / seconds)
       : name == "hole100" ? pmtest::ZeroFill(file, 100 / seconds, 200 / seconds)
       : flac              ? pmtest::ZeroFill(file, 1.0 / 6, 2.0 / 6)
                           : pmtest::ZeroPacketHeads(file, 4, [&](int i, double at) { return i % 4 == 0 && !nearPlace(at); }));
  if (damaged) it->second = path;
  return it->second;
}

void Damaged(benchmark::State& state, const char* name) {
  const std::string& path = DamagedSong(name);
  if (path.empty()) {
    state.SkipWithError("the song cannot be made");
    return;
  }
  for (auto _ : state) {
    media::ForgetSoundPackets();
    const media::TSoundSurvey survey = media::SurveySound(path);
    if (survey.Undecoded.empty()) state.SkipWithError("the damage is not told");
  }
}

// FFmpeg's decoding of the whole song with one thread: its processor time.
void Decode(benchmark::State& state, const char* name) {
  const std::string& path = DamagedSong(name);
  const std::string ffmpeg = benchtools::FindTool("ffmpeg");
  if (path.empty() || ffmpeg.empty()) {
    state.SkipWithError("the song cannot be made");
    return;
  }
  for (auto _ : state) {
    const benchtools::TChildRun run =
        benchtools::RunChild({ffmpeg, "-v", "quiet", "-threads", "1", "-i", path, "-f", "null", "-"});
    if (!run.Ok) state.SkipWithError("ffmpeg failed");
    state.SetIterationTime(run.CpuSeconds);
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
BENCHMARK_CAPTURE(Damaged, hole400, "hole400")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, hole400, "hole400")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Damaged, hole100, "hole100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, hole100, "hole100")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Damaged, stutter, "stutter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, stutter, "stutter")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Damaged, flac_hole, "flac_hole")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, flac_hole, "flac_hole")->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
