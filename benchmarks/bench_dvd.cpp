// The DVD build end to end: a generated project of two 5-minute slideshows
// (camera-sized photos drawn here, each with a motion and a cross-fade into
// the next, and synthesised music under each) and a menu page (a photo, the
// music, a frame per slideshow) built as a PAL 16:9 DVD folder by the build
// dialog's own run on the headless display: the movie maker encoding each
// slideshow and the menu page, then the DVD author writing VIDEO_TS with the
// menu's buttons. In the same run, for comparison, the ffmpeg command-line
// tool encoding as many frames with its PAL DVD target, as it stands and
// with two B-frames: frames drawn by our renderer and converted to the
// encoder's 4:2:0 picture beforehand (a cycle of them held in memory, piped
// raw), the same music from its file. Those runs are bound by the encoder
// alone: the figures ours is held against. Skipped when ffmpeg is not
// installed. Run by hand: bench_dvd (BENCH_DVD_SECONDS sets each
// slideshow's length, 300 s unless given). The last line printed is
// "ours / ffmpeg -target pal-dvd: R" for the run made.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "../tests/render/RenderTestSupport.h"
#include "skin/KXSkinEngine.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "output/Convertor.h"
#include "output/OutputEncodeFill.h"
#include "output/PowerScheme.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

// After the program's headers: fcntl.h's LOCK_* names would clash with theirs.
#include <signal.h>
#include <sys/resource.h>

#include "BenchTools.h"

using namespace rtest;

namespace {

constexpr int kShows = 2;
constexpr double kPhotoSeconds = 6.0;
constexpr double kFadeSeconds = 1.0;
constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";
// Pictures the size of a small camera's: the decoder scales while decoding.
constexpr int kPhotoWidth = 2400, kPhotoHeight = 1600;
constexpr int kFps = 25;
// The menu page's movie.
constexpr double kMenuSeconds = 30.0;
// Frames laid out square at 1024 x 576 (16:9), drawn and encoded at 720 x 576.
constexpr int kDrawWidth = 1024, kDrawHeight = 576, kDvdWidth = 720, kDvdHeight = 576;
// Distinct pictures held for the tool's run (about 0.6 MB each), sent over
// and over: twelve seconds, motions and a cross-fade among them.
constexpr int kCycleFrames = 300;

// Seconds of each slideshow: 300 unless BENCH_DVD_SECONDS says otherwise.
double ShowSeconds() {
  const char* text = std::getenv("BENCH_DVD_SECONDS");
  const double seconds = text ? std::atof(text) : 0;
  return seconds >= 10 ? seconds : 300;
}

// A short melody of sine notes with a soft attack, stereo 16-bit 48 kHz:
// music the mixer and the AC-3 encoder treat like any other.
bool MakeMusicWav(const UnicodeString& path, double seconds) {
  // A minor pentatonic walk, a note every quarter second, with a fifth below.
  constexpr int rate = 48000;
  const double notes[] = {220.0, 261.63, 293.66, 329.63, 392.0, 329.63, 293.66, 261.63};
  return MakeWav(path, seconds, rate, [&notes](std::uint32_t i) {
    const std::uint32_t note = i / (rate / 4);
    const double f = notes[(note * 3 + note / 8) % 8];
    const double t = double(i % (rate / 4)) / rate;
    const double envelope = std::min(1.0, t * 40) * std::exp(-t * 3);
    const double phase = 2 * M_PI * double(i) / rate;
    const double left = envelope * (0.5 * std::sin(phase * f) + 0.2 * std::sin(phase * f * 2 / 3));
    const double right = envelope * (0.4 * std::sin(phase * f) + 0.3 * std::sin(phase * f * 3 / 2));
    return std::pair<std::int16_t, std::int16_t>(std::int16_t(std::lrint(left * 20000)),
                                                 std::int16_t(std::lrint(right * 20000)));
  });
}

using benchtools::TTool;

// The program's surroundings as the build dialog needs them: the default
// skin and the English texts, a home folder and temporary folder of the
// run's own, the companion modules of the program folder.
class TSurroundings {
public:
  TSurroundings() {
    const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
    SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");
    LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    Application->Initialize();
    home_ = UTF8Encode(dir_.Path());
    std::filesystem::create_directories(home_ + "home");
    ::setenv("LUMIVO_HOME", (home_ + "home").c_str(), 1);
    std::filesystem::create_directories(home_ + "tmp");
    ::setenv("TMPDIR", (home_ + "tmp").c_str(), 1);
    InitComMgr();
    InitGlobalPaths();
    keepAwake_ = SetKeepAwakeHooks({[] { return -1; }, [](int) {}, [] {}});
    SetShowFileInBrowser([](const UnicodeString&) {});
    SetBuildPromptProc([this](TForm*, const UnicodeString& text, TBuildPrompt kind) {
      if (kind == TBuildPrompt::Error) lastError = UTF8Encode(text);
      return int(mrOk);
    });
  }
  ~TSurroundings() {
    SetBuildPromptProc(nullptr);
    SetShowFileInBrowser(nullptr);
    SetKeepAwakeHooks(keepAwake_);
    DoneGlobalPaths();
    FreeComMgr();
  }
  const TTempDir& Dir() const { return dir_; }
  std::string lastError;

private:
  TTempDir dir_;
  std::string home_;
  TKeepAwakeHooks keepAwake_;
};

struct TFixture {
  std::unique_ptr<TSurroundings> Env = std::make_unique<TSurroundings>();
  TNVProjDoc Doc;
  std::string Music;
  double Seconds = 0;  // of every movie encoded: the slideshows and the menu page
  // The frames piped to the tool, drawn once.
  std::vector<std::vector<std::uint8_t>> Cycle;
  bool Ok = false;
  std::string Why;

  TFixture() {
    UserMode = 1;  // the originals drawn as they are
    if (!Doc.NewProject(1)) {
      Why = "no project";
      return;
    }
    const double showSeconds = ShowSeconds();
    const int photos = int(std::ceil((showSeconds - kFadeSeconds) / (kPhotoSeconds - kFadeSeconds)));
    const double length = photos * kPhotoSeconds - (photos - 1) * kFadeSeconds;
    Music = UTF8Encode(Env->Dir() / u"music.wav");
    if (!MakeMusicWav(UTF8ToString(Music), length)) {
      Why = "no music";
      return;
    }
    for (int s = 0; s < kShows; ++s) {
      TComPtr<ITimeline> show;
      if (!Doc.AddSlideshow(show)) return;
      show->SetName(s == 0 ? u"Summer" : u"Winter");
      TComPtr<ITimelineTrack> track = Doc.GetMainTrack(s, 0);
      for (int i = 0; i < photos; ++i) {
        const int seed = s * photos + i;
        const UnicodeString path = Env->Dir() / (u"photo" + IntToStr(seed) + u".jpg").c_str();
        TComPtr<IPhoto> photo;
        if (!MakePatternJpeg(path, kPhotoWidth, kPhotoHeight, seed) || !CreatePhotoMedia(photo, path)) {
          Why = "no photo";
          return;
        }
        TComPtr<ITimelineObj> element = photo.As<ITimelineObj>();
        element->SetTimes(0, Sec(kPhotoSeconds));
        if (FAILED(track->Add(element.Get()))) return;
        TComPtr<IMotion> motion = element.As<IMotion>();
        motion->SetPresetIndex(i % 8);
        motion->SetMotion(WordTrue);
        TComPtr<ITransition> fade = element.As<ITransition>();
        fade->SetTransition(i > 0 ? WordTrue : WordFalse);
        fade->SetTransitionID(kFadeId);
        fade->SetLength(Sec(kFadeSeconds));
        fade->SetLeadIn(Sec(kFadeSeconds));
      }
      track->Update();
      TComPtr<IAudio> music;
      if (!CreateAudioMedia(music, UTF8ToString(Music))) {
        Why = "the music was refused";
        return;
      }
      TComPtr<ITimelineObj> clip = music.As<ITimelineObj>();
      clip->SetTimes(0, Doc.GetSlideshowDuration(s));
      if (FAILED(Doc.GetAudioTrack(s, 0)->Add(clip.Get()))) return;
      Seconds += double(Doc.GetSlideshowDuration(s)) / MediaTimeUnitsPerSecond;
    }
    if (!AddMenuPage()) return;
    const UnicodeString out = Env->Dir() / u"out/";
    WideForceDirectories(out);
    Doc.GetPathSetting()->SetOutputFolder(out);
    Doc.GetPathSetting()->SetProjectName(u"Bench");
    Doc.GetDVDSetting()->SetMenuEnabled(true);
    Doc.GetDVDSetting()->SetMakeFolder(true);
    Doc.GetDVDSetting()->SetMakeIso(false);
    Doc.GetDVDSetting()->SetBurn(false);
    Doc.GetDVDSetting()->SetLoop(false);
    Ok = true;
  }
  Int64 Frames() const { return std::llround(Seconds * kFps); }

  // One menu page as the designer saves it: a photo behind, the music, a
  // frame per slideshow; kMenuSeconds long.
  bool AddMenuPage() {
    const UnicodeString background = Env->Dir() / u"menu.jpg";
    TComPtr<IMenuPage> page;
    TComPtr<IPhoto> photo;
    TComPtr<IAudio> music;
    if (!MakePatternJpeg(background, kPhotoWidth, kPhotoHeight, 99) || !CreatePhotoMedia(photo, background) ||
        !CreateAudioMedia(music, UTF8ToString(Music)) || !CreateMenuPageObject(page)) {
      Why = "no menu page";
      return false;
    }
    page->SetMenuBackground(photo.As<ITimelineObj>().Get(), 0, 0);
    music.As<ITimelineObj>()->SetTimes(0, Sec(kMenuSeconds));
    page->SetMenuMusic(music.As<ITimelineObj>().Get());
    TComPtr<IMenuPageObject> object = page.As<IMenuPageObject>();
    for (int i = 0; i < kShows; ++i) {
      TComPtr<IMenuFrameObject> frame;
      if (!CreateMenuFrameObject(frame)) return false;
      frame->SetRect(60 + 360 * i, 120, 340 + 360 * i, 330);
      frame->SetSlideshowIndex(i);
      object->AddFrame(frame.Get());
    }
    if (FAILED(object->Commit()) || FAILED(page.As<ITimelineObj>()->SetTimes(0, Sec(kMenuSeconds))) ||
        FAILED(Doc.GetDVDMenuMgr()->AddPage(page.Get()))) {
      Why = "the menu page was refused";
      return false;
    }
    Seconds += kMenuSeconds;
    return true;
  }
};

// Made on first use; gone before the program's statics.
std::unique_ptr<TFixture> gFixture;
TFixture& Fixture() {
  if (!gFixture) gFixture = std::make_unique<TFixture>();
  return *gFixture;
}

// Processor seconds used so far by this process, or by its ended children.
double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The DVD record the create stage makes for PAL 16:9 at the middle quality
// (6 Mbit/s video, as the tool's target has).
TOutputEncodeParams DvdParams() {
  TOutputEncodeParams p;
  SetDVDEncodeDefaults(p, 1);
  SetVideoQuality(p, 1);
  ApplyTVStandard(p, TTVStandard::PAL, true);
  return p;
}

// The figures of this run, for the summary (0: not measured); processor
// seconds of all threads, the tools a run starts included.
double gOursSeconds = 0, gOursCpu = 0;
struct TToolFigures {
  double Seconds = 0, Cpu = 0;
};
std::map<int, TToolFigures> gTool;  // by B-frames between reference frames
std::map<std::string, double> gPhaseSeconds;

void BM_BuildDvd(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError(("could not make the project: " + f.Why).c_str());
  OutputKind = OutputKindDisc;
  TBuildRequest request;
  request.Params = DvdParams();
  request.FileExtension = u".mpg";
  for (auto _ : state) {
    std::vector<std::pair<TBuildPhase, std::chrono::steady_clock::time_point>> phases;
    const double cpuBefore = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    std::string folder;
    const Integer result = ShowConvertor(nullptr, &f.Doc, request, nullptr, [&](TConvertorForm* form) {
      form->OnPhase = [&phases, form, &folder](TBuildPhase p) {
        phases.push_back({p, std::chrono::steady_clock::now()});
        if (p == TBuildPhase::AuthorFinished) folder = UTF8Encode(form->DVDFolder());
      };
    });
    const auto end = std::chrono::steady_clock::now();
    gOursCpu += CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    if (result != mrOk) return state.SkipWithError(("the build failed: " + f.Env->lastError).c_str());
    state.PauseTiming();
    // Where the time went: each phase until the next.
    for (std::size_t i = 0; i < phases.size(); ++i) {
      const auto until = i + 1 < phases.size() ? phases[i + 1].second : end;
      const char* name = phases[i].first == TBuildPhase::Slideshow ? "slideshows"
                         : phases[i].first == TBuildPhase::Menu    ? "menu"
                         : phases[i].first == TBuildPhase::Authoring ? "authoring"
                                                                      : "finish";
      gPhaseSeconds[name] += std::chrono::duration<double>(until - phases[i].second).count();
    }
    gPhaseSeconds["start"] += phases.empty() ? 0 : std::chrono::duration<double>(phases[0].second - start).count();
    std::error_code error;
    // The disc's information, the titles and the menu's movie.
    const bool made = std::filesystem::exists(folder + "/VIDEO_TS/VIDEO_TS.IFO", error) &&
                      std::filesystem::exists(folder + "/VIDEO_TS/VTS_01_1.VOB", error) &&
                      std::filesystem::exists(folder + "/VIDEO_TS/VIDEO_TS.VOB", error);
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/VIDEO_TS", error))
      bytes += entry.file_size(error);
    std::filesystem::remove_all(folder, error);
    state.ResumeTiming();
    if (!made) return state.SkipWithError("no VIDEO_TS with its titles and menu");
    state.SetLabel(std::to_string(bytes >> 20) + " MB VIDEO_TS");
    gOursSeconds += std::chrono::duration<double>(end - start).count();
  }
  gOursSeconds /= double(state.iterations());
  gOursCpu /= double(state.iterations());
  for (auto& phase : gPhaseSeconds) phase.second /= double(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(f.Frames() * state.iterations()), benchmark::Counter::kIsRate);
}

// The first kCycleFrames frames of the first slideshow, drawn as the movie
// maker draws them (on the DVD's wide pixels) and made 4:2:0.
bool DrawCycle(TFixture& f, std::vector<std::vector<std::uint8_t>>& cycle, std::string& why) {
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  if (!render::BuildPlan(f.Doc.GetSlideshow(0).As<ITimelineObj>().Get(), *plan, error)) {
    why = UTF8Encode(error);
    return false;
  }
  render::TRenderSettings settings;
  settings.Width = kDrawWidth;
  settings.Height = kDrawHeight;
  settings.PixelWidth = kDvdWidth;
  settings.PixelHeight = kDvdHeight;
  settings.ResizeMode = DvdParams().ResizeMode;
  render::TSlideshowRenderer renderer(plan, settings);
  render::TFrameProducer producer(renderer, {0, kCycleFrames, kFps, 1, 0});
  SwsContext* sws = sws_getContext(kDvdWidth, kDvdHeight, AV_PIX_FMT_RGB32, kDvdWidth, kDvdHeight,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return false;
  render::TFrame frame;
  while (producer.Next(frame, error)) {
    std::vector<std::uint8_t>& picture = cycle.emplace_back(std::size_t(kDvdWidth) * kDvdHeight * 3 / 2);
    std::uint8_t* planes[3] = {picture.data(), picture.data() + kDvdWidth * kDvdHeight,
                               picture.data() + kDvdWidth * kDvdHeight * 5 / 4};
    const int strides[3] = {kDvdWidth, kDvdWidth / 2, kDvdWidth / 2};
    const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(frame.Pixels.data())};
    const int srcStride[1] = {frame.Width * 4};
    sws_scale(sws, src, srcStride, 0, frame.Height, planes, strides);
  }
  sws_freeContext(sws);
  if (cycle.empty()) why = UTF8Encode(error);
  return !cycle.empty();
}

// ffmpeg with its PAL DVD target as it stands (no B-frames, as ours), and
// with two B-frames between reference frames (state.range(0)).
void BM_FfmpegPalDvd(benchmark::State& state) {
  TFixture& f = Fixture();
  if (!f.Ok) return state.SkipWithError(("could not make the project: " + f.Why).c_str());
  const std::string ffmpeg = benchtools::FindTool("ffmpeg");
  if (ffmpeg.empty()) return state.SkipWithError("skipped: ffmpeg is not installed");
  std::vector<std::vector<std::uint8_t>>& cycle = f.Cycle;
  std::string why;
  if (cycle.empty() && !DrawCycle(f, cycle, why))
    return state.SkipWithError(("could not draw the frames: " + why).c_str());
  const std::string out = UTF8Encode(f.Env->Dir() / u"ffmpeg.mpg");
  const TOutputEncodeParams p = DvdParams();
  const int bFrames = int(state.range(0));
  // The music under each slideshow and the menu: the file played until the
  // frames end.
  std::vector<std::string> args = {
      "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
      std::to_string(kDvdWidth) + "x" + std::to_string(kDvdHeight), "-r", std::to_string(kFps), "-i", "-",
      "-stream_loop", "-1", "-i", f.Music, "-map", "0:v", "-map", "1:a", "-target",
      "pal-dvd", "-aspect", "16:9", "-b:a", std::to_string(p.AudioBitrate / 1000) + "k", "-shortest"};
  if (bFrames > 0) args.insert(args.end(), {"-bf", std::to_string(bFrames)});
  args.push_back(out);
  const Int64 count = f.Frames();
  TToolFigures& figures = gTool[bFrames];
  for (auto _ : state) {
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    TTool tool;
    if (!tool.Start(ffmpeg, args, true)) return state.SkipWithError("ffmpeg could not be started");
    for (Int64 i = 0; i < count; ++i) {
      const auto& picture = cycle[std::size_t(i % Int64(cycle.size()))];
      if (!tool.Write(picture.data(), picture.size())) return state.SkipWithError("ffmpeg stopped reading");
    }
    if (!tool.Wait()) return state.SkipWithError("ffmpeg failed");
    figures.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.Cpu += CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  }
  figures.Seconds /= double(state.iterations());
  figures.Cpu /= double(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(count * state.iterations()), benchmark::Counter::kIsRate);
}

void PrintSummary() {
  const TFixture& f = Fixture();
  std::printf("\nPAL 16:9 DVD of %.0f s (%lld frames, %d slideshows)\n", f.Seconds, static_cast<long long>(f.Frames()),
              kShows);
  if (gOursSeconds > 0) {
    std::printf("ours, the build dialog's run to VIDEO_TS: %.1f s (%.0f fps), processor %.1f s", gOursSeconds,
                double(f.Frames()) / gOursSeconds, gOursCpu);
    for (const auto& phase : gPhaseSeconds) std::printf("; %s %.1f s", phase.first.c_str(), phase.second);
    std::printf("\n");
  }
  for (const auto& [bFrames, tool] : gTool) {
    if (tool.Seconds <= 0) continue;
    std::printf("ffmpeg -target pal-dvd%s on our drawn frames: %.1f s (%.0f fps), processor %.1f s\n",
                bFrames > 0 ? (" -bf " + std::to_string(bFrames)).c_str() : "", tool.Seconds,
                double(f.Frames()) / tool.Seconds, tool.Cpu);
    if (gOursSeconds > 0)
      std::printf("  ours / it: %.2f (processor time %.2f)\n", gOursSeconds / tool.Seconds, gOursCpu / tool.Cpu);
  }
  // The one figure of the run, last, for scripts and logs.
  const auto target = gTool.find(0);
  if (gOursSeconds > 0 && target != gTool.end() && target->second.Seconds > 0)
    std::printf("ours / ffmpeg -target pal-dvd: %.2f\n", gOursSeconds / target->second.Seconds);
  else
    std::printf("ours / ffmpeg -target pal-dvd: not measured in this run\n");
}

}  // namespace

BENCHMARK(BM_BuildDvd)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegPalDvd)->Arg(0)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  // A tool that dies early must not take the benchmark down with its pipe.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  gFixture.reset();
  return 0;
}
