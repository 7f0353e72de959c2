// The program's peak memory while it works on large pictures. Each case runs
// in a process of its own (this program started again with "--case NAME
// PROJECT"), which reports its resident size just before the work and its
// peak after it:
//   build     the MP4 a build makes of the project's first slideshow (1920
//             x 1080, H.264 and AAC, a cross-fade between the pictures),
//             through the project document and the movie maker modules as
//             the program loads them;
//   photos    the same of its second slideshow, the 48-Mpx photos alone;
//   organize  three large progressive photos clicked one after another in
//             the organize preview (a click every 200 ms): the player's
//             engine given each photo at the preview's 1280 x 720, until the
//             last one shows.
// The first slideshow holds the costly pictures of bench_picturecost that
// the model takes (the BMP whose height is the most negative number is
// refused by every reader) and three 48-Mpx photos. The program itself is then
// started (headless, on a fresh home) with that project and left 10 s to
// show it and make its thumbnails: its peak then, and what it holds after
// (a user builds or clicks after the project shows). What it holds plus a
// case's increase is the program's peak during that work; the process-wide
// decode budget keeps a case's large decodes from running beside
// thumbnails still being made. The aim: at most 700 MiB, both peaks.
//
//   bench_programpeak                            the table
//   BENCH_PROGRAMPEAK_KEEP=1 bench_programpeak   the same, the project kept
//   bench_programpeak --case NAME PROJECT        one case
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchTools.h"
#include "BenchWorkDir.h"
#include "CostlyPictures.h"
#include "companions/NvPlayer/Playback.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/ComMgr.h"
#include "core/OutputEncodeParams.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/RenderTestSupport.h"

extern char** environ;

namespace {

using namespace costly;
using pm::TModelModule;
using pmtest::Make;

constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";
constexpr double kPhotoSeconds = 3, kFadeSeconds = 1;
// The 48-Mpx photos, by name.
const char* const kPhotos[] = {"photo-48mpx-1.jpg", "photo-48mpx-2.jpg", "photo-48mpx-3.jpg"};
// What the organize case clicks: the large progressive photos, whose
// decoding, even reduced, buffers the whole picture.
const char* const kClicked[] = {"progressive-444-8000x6000.jpg", "progressive-8192.jpg", "progressive-444-8192.jpg"};

// A value of a process's status in KiB (VmRSS, VmHWM).
long StatusKiB(const char* key, const std::string& file = "/proc/self/status") {
  std::ifstream status(file);
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return 0;
}

// ---- The cases -------------------------------------------------------------------------------

// The project's slideshow number index; nil when it cannot be opened.
TComPtr<ITimelineObj> OpenSlideshow(const std::string& project, Integer index, TComPtr<IProjectDocument>& doc) {
  doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  if (!doc || FAILED(doc->Open(UTF8ToString(project), nullptr))) return nullptr;
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> slideshow;
  if (manager) manager->GetItem(index, slideshow.Put());
  return slideshow.As<ITimelineObj>();
}

std::string CaseBuild(const std::string& project, Integer slideshow) {
  TComPtr<IProjectDocument> doc;
  TComPtr<ITimelineObj> source = OpenSlideshow(project, slideshow, doc);
  if (!source) return "the project cannot be opened";
  TComPtr<IMovieMaker> maker;
  if (!CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker)) return "no movie maker";
  std::vector<Byte> record(72);
  WriteOutputEncodeParams(rtest::Mp4Params(1920, 1080, 30), record.data());
  TMediaTime duration = 0;
  source->GetDuration(&duration);
  const std::string out = std::filesystem::path(project).parent_path() / "movie.mp4";
  std::printf("before %ld\n", StatusKiB("VmRSS"));
  maker->SetParams(record.data());
  maker->SetSource(source.Get());
  maker->SetRange(0, duration);
  maker->SetOutputFile(UTF8ToString(out));
  maker->SetStartOption(WordTrue);
  const HRESULT started = maker->Start();
  const HRESULT done = maker->WaitDone();
  if (FAILED(started) || FAILED(done)) return "the build failed";
  return "MP4 of " + std::to_string(duration / MediaTimeUnitsPerSecond) + " s, " +
         std::to_string(std::filesystem::file_size(out) >> 10) + " KiB";
}

std::string CaseOrganize(const std::string& project) {
  const std::filesystem::path folder = std::filesystem::path(project).parent_path().parent_path();
  std::mutex mutex;
  std::condition_variable woken;
  bool wake = false;
  nvplayer::TPlayback::THooks hooks;
  hooks.Wake = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      wake = true;
    }
    woken.notify_all();
  };
  nvplayer::TPlayback playback(hooks);
  render::TRenderSettings settings;
  settings.Width = 1280;  // the organize preview's picture size
  settings.Height = 720;
  playback.SetRenderSettings(settings);
  // Steps the player as its threads ask until the time is up or done holds.
  auto stepFor = [&](std::chrono::steady_clock::duration span, auto done) {
    const auto until = std::chrono::steady_clock::now() + span;
    for (;;) {
      playback.Step();
      if (done()) return true;
      std::unique_lock<std::mutex> lock(mutex);
      if (!woken.wait_until(lock, until, [&] { return wake; })) return false;
      wake = false;
    }
  };
  std::printf("before %ld\n", StatusKiB("VmRSS"));
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : kClicked) {
    auto plan = std::make_shared<render::TSlideshowPlan>();
    render::TPlanPicture p;
    p.Stop = plan->Duration = rtest::Sec(4);
    p.Path = UTF8ToString((folder / name).string());
    plan->Pictures.push_back(p);
    playback.SetPlan(plan);
    if (name != kClicked[2]) stepFor(std::chrono::milliseconds(200), [] { return false; });
  }
  if (!stepFor(std::chrono::seconds(60), [&] { return playback.Shown() > 0; })) return "the last photo never showed";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return "the last photo shown " + std::to_string(seconds).substr(0, 4) + " s after the first click";
}

int RunCase(const std::string& name, const std::string& project) {
  av_log_set_level(AV_LOG_QUIET);
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  InitComMgr();
  const std::string result = name == "build"      ? CaseBuild(project, 0)
                             : name == "photos"   ? CaseBuild(project, 1)
                             : name == "organize" ? CaseOrganize(project)
                                                  : "no such case";
  std::printf("peak %ld\n%s\n", StatusKiB("VmHWM"), result.c_str());
  std::fflush(stdout);
  return 0;
}

// ---- The table -------------------------------------------------------------------------------

struct TRun {
  double beforeMiB = 0, peakMiB = 0, seconds = 0;
  std::string result;
};

TRun Measure(const std::string& self, const std::string& name, const std::string& project) {
  TRun run;
  const benchtools::TChildRun child = benchtools::RunChild({self, "--case", name, project});
  run.peakMiB = child.PeakMiB;
  run.seconds = child.Seconds;
  std::string out = child.Out;
  if (!child.Ok) out += "\nended abnormally";
  long before = 0, peak = 0;
  std::string line;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    line = out.substr(at, end - at);
    if (std::sscanf(line.c_str(), "before %ld", &before) == 1 || std::sscanf(line.c_str(), "peak %ld", &peak) == 1) {
    } else if (!line.empty()) {
      run.result += (run.result.empty() ? "" : "; ") + line;
    }
    at = end + 1;
  }
  run.beforeMiB = before / 1024.0;
  if (peak > 0) run.peakMiB = peak / 1024.0;
  return run;
}

struct TProgramMemory {
  double PeakMiB = 0, HeldMiB = 0;  // 0: it did not show
};

// The program started headless on a fresh home with the project, left
// seconds to show it: its peak resident size, and its resident size at the
// end.
TProgramMemory ProgramMemory(const std::string& program, const std::string& project, const std::string& home,
                             int seconds) {
  int pipes[2];
  if (pipe(pipes) != 0) return {};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LUMIVO_", 0) != 0) env.push_back(*e);
  env.push_back("LUMIVO_HOME=" + home);
  env.push_back("LUMIVO_DISPLAY=headless");
  env.push_back("LUMIVO_FIRST_PAINT_FD=" + std::to_string(pipes[1]));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string path = program, argument = project;
  char* argv[] = {path.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  pollfd p{pipes[0], POLLIN, 0};
  char byte;
  const bool shown = pid > 0 && poll(&p, 1, 30000) == 1 && read(pipes[0], &byte, 1) == 1;
  close(pipes[0]);
  if (pid <= 0) return {};
  TProgramMemory memory;
  if (shown) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    memory.HeldMiB = StatusKiB("VmRSS", "/proc/" + std::to_string(pid) + "/status") / 1024.0;
  }
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (shown) memory.PeakMiB = usage.ru_maxrss / 1024.0;
  return memory;
}

// The project: a slideshow of the costly pictures the model takes, then
// the 48-Mpx photos, and a second one of the 48-Mpx photos alone; each
// picture kPhotoSeconds with a cross-fade into it.
std::string MakeProject(const std::string& folder) {
  std::vector<Picture> pictures = CostlyPictures();
  for (const char* name : kPhotos) pictures.push_back({name, MakeJpeg(8000, 6000, false, false, true)});
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->New(UTF8ToString(folder + "/Peak/"));
  doc->SetMode(pmAdvanced);
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  // Returns whether the model took the picture.
  auto addAll = [&](const std::vector<std::string>& paths, std::vector<bool>* taken) {
    TComPtr<ITimeline> slideshow;
    manager->CreateSlideshow(slideshow.Put());
    manager->Append(slideshow.Get());
    rtest::TShow show(slideshow);
    for (const std::string& path : paths) {
      TComPtr<ITimelineObj> photo = show.AddPhoto(UTF8ToString(path), kPhotoSeconds);
      if (photo && show.Main) {
        Integer count = 0;
        show.Main->GetCount(&count);
        if (count > 1) show.SetTransition(photo.Get(), kFadeId, kFadeSeconds);
      }
      if (taken) taken->push_back(bool(photo));
    }
    show.Update();
  };
  std::vector<std::string> all, photos;
  for (const Picture& p : pictures) {
    all.push_back(folder + "/" + p.name);
    if (std::FILE* f = std::fopen(all.back().c_str(), "wb")) {
      std::fwrite(p.bytes.data(), 1, p.bytes.size(), f);
      std::fclose(f);
    }
  }
  for (const char* name : kPhotos) photos.push_back(folder + "/" + name);
  std::vector<bool> taken;
  addAll(all, &taken);
  addAll(photos, nullptr);
  std::printf("%-31s %10s  %s\n", "picture", "bytes", "in the first slideshow");
  for (std::size_t i = 0; i < pictures.size(); ++i)
    std::printf("%-31s %10zu  %s\n", pictures[i].name.c_str(), pictures[i].bytes.size(),
                taken[i] ? "yes" : "refused by the model");
  const std::string file = folder + "/Peak/Peak.kvr";
  doc->Save(UTF8ToString(file), nullptr);
  return file;
}

int Table(const std::string& self) {
  av_log_set_level(AV_LOG_QUIET);
  InitComMgr();
  benchtools::TBenchWorkDir workDir("programpeak", benchtools::TWorkDirUse::HomeAndTemp);
  if (!workDir.Ok()) return 1;
  const std::string work = workDir.Path();
  const std::string project = MakeProject(work);
  const TProgramMemory program = ProgramMemory((std::filesystem::path(self).parent_path() / "lumivo").string(),
                                               project, work + "/program-home", 10);
  std::printf("\nthe program with the project open, 10 s: peak %.0f MiB, then holding %.0f MiB\n\n",
              program.PeakMiB, program.HeldMiB);
  std::printf("%-9s %10s %9s %9s %13s %8s  %s\n", "case", "before MiB", "peak MiB", "increase", "program MiB",
              "seconds", "result");
  for (const char* name : {"build", "photos", "organize"}) {
    const TRun run = Measure(self, name, project);
    const double increase = run.peakMiB - run.beforeMiB;
    std::printf("%-9s %10.0f %9.0f %9.0f %13.0f %8.1f  %s\n", name, run.beforeMiB, run.peakMiB, increase,
                program.HeldMiB + increase, run.seconds, run.result.c_str());
    std::fflush(stdout);
  }
  const char* keep = std::getenv("BENCH_PROGRAMPEAK_KEEP");
  if (keep && std::strcmp(keep, "1") == 0) {
    workDir.Keep();
    std::printf("\nkept: %s\n", project.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--case") == 0) return RunCase(argv[2], argv[3]);
  const std::string self = benchtools::SelfPath();
  return self.empty() ? 1 : Table(self);
}
