// The program's start as a user meets it: the built lumivo on a fresh
// LUMIVO_HOME with a project as its argument, from the start of the process
// to the main window's first frame (the splash's 200 ms included).
//  - headless: the program writes a byte to LUMIVO_FIRST_PAINT_FD once its
//    first frame went to the display;
//  - X11 (run under xvfb-run): the benchmark asks the X server itself until
//    the caption bar's navy shows at the top of the screen.
// Projects: a small one (10 photos) and a large one (2,000 photos in four
// slideshows), both opened from the command line. The process is killed
// once the frame is there.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchWorkDir.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/WideFileUtils.h"

extern char** environ;

// bench_startup_x11.cpp
void* BenchOpenX();
void BenchCloseX(void* display);
bool BenchCaptionBarShown(void* display);

namespace {

using pm::TModelModule;
using pmtest::Make;

std::string ProgramPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lumivo").string();
}

// A project of photos (one picture file used again and again) in slideshows,
// each with the thumbnail file a saved project records (the organize page's
// strip shows those; no photo is decoded to open the project).
std::string MakeProject(const std::string& folder, const std::string& name, int slideshows, int photosEach) {
  std::filesystem::create_directories(folder + "/" + name);
  const UnicodeString photo = UTF8ToString(folder + "/photo.jpg");
  if (!WideFileExists(photo)) pmtest::MakePicture(photo, 640, 480);
  const UnicodeString thumbnail = UTF8ToString(folder + "/thumbnail.jpg");
  if (!WideFileExists(thumbnail)) pmtest::MakePicture(thumbnail, 120, 90);
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->New(UTF8ToString(folder + "/" + name + "/"));
  doc->SetMode(pmAdvanced);
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  for (int s = 0; s < slideshows; ++s) {
    TComPtr<ITimeline> show;
    manager->CreateSlideshow(show.Put());
    manager->Append(show.Get());
    TComPtr<ITrackGroup> main;
    show->GetMainGroup(main.Put());
    TComPtr<ITimelineTrack> track;
    main->GetTrack(0, track.Put());
    for (int i = 0; i < photosEach; ++i) {
      auto element = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
      element->LoadFile(photo);
      element.As<IThumbnailImage>()->SetThumbnailPath(thumbnail);
      track->Add(element.As<ITimelineObj>().Get());
    }
  }
  const std::string file = folder + "/" + name + "/" + name + ".kvr";
  doc->Save(UTF8ToString(file), nullptr);
  return file;
}

struct TProjects {
  benchtools::TBenchWorkDir work{"startup", benchtools::TWorkDirUse::Files};
  std::string folder, small, large;
  TProjects() {
    av_log_set_level(AV_LOG_QUIET);
    folder = work.Path();
    small = MakeProject(folder, "Small", 1, 10);
    large = MakeProject(folder, "Large", 4, 500);
  }
};

TProjects& Projects() {
  static TProjects projects;
  return projects;
}

pid_t Start(const std::string& project, const std::string& home, bool x11, int paintFd) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("LUMIVO_", 0) != 0) env.push_back(v);
  }
  env.push_back("LUMIVO_HOME=" + home);
  env.push_back(std::string("LUMIVO_DISPLAY=") + (x11 ? "x11" : "headless"));
  if (paintFd >= 0) env.push_back("LUMIVO_FIRST_PAINT_FD=" + std::to_string(paintFd));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = ProgramPath();
  std::string argument = project;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

void RunStartup(benchmark::State& state, bool large, bool x11) {
  const std::string project = large ? Projects().large : Projects().small;
  void* display = nullptr;
  if (x11) {
    display = BenchOpenX();
    if (!display) {
      state.SkipWithError("no X display: run under xvfb-run");
      return;
    }
  }
  for (auto _ : state) {
    const benchtools::TBenchWorkDir homeDir("home", benchtools::TWorkDirUse::Files);
    const std::string& home = homeDir.Path();
    int pipes[2] = {-1, -1};
    if (!x11 && pipe(pipes) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start(project, home, x11, x11 ? -1 : pipes[1]);
    bool shown = false;
    if (x11) {
      for (int i = 0; i < 20000 && !shown; ++i) {
        shown = BenchCaptionBarShown(display);
        if (!shown) usleep(500);
      }
    } else {
      close(pipes[1]);
      pollfd p{pipes[0], POLLIN, 0};
      char byte;
      shown = poll(&p, 1, 20000) == 1 && read(pipes[0], &byte, 1) == 1;
      close(pipes[0]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Stop(pid);
    if (x11) {
      // The next run must not find this one's frame.
      for (int i = 0; i < 2000 && BenchCaptionBarShown(display); ++i) usleep(500);
    }
    if (!shown) {
      state.SkipWithError("the main window never showed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  if (display) BenchCloseX(display);
}

void BM_StartupHeadless_SmallProject(benchmark::State& state) { RunStartup(state, false, false); }
void BM_StartupHeadless_2000Photos(benchmark::State& state) { RunStartup(state, true, false); }
void BM_StartupX11_SmallProject(benchmark::State& state) { RunStartup(state, false, true); }
void BM_StartupX11_2000Photos(benchmark::State& state) { RunStartup(state, true, true); }

BENCHMARK(BM_StartupHeadless_SmallProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupHeadless_2000Photos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupX11_SmallProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupX11_2000Photos)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
