// The organize page's media commands on the headless display, default skin,
// real companion modules, an advanced project:
//
// - AddFiles: the add run of 500 generated 12-megapixel JPEGs (4000 x 3000;
//   BENCH_ORGANIZE_N to change the count) into an empty slideshow, as the
//   Add Files command runs it (progress window, each file placed by the
//   organize service, its element's thumbnail written, an item in the strip);
//   against vipsthumbnail making 160 x 120 thumbnails of the same files in
//   the same run (one process for all of them).
// - DragToFront: in a 2,000-item strip, the last item dropped in front of the
//   first (the strip's own move, then the page's drop handler writing the
//   order into the document), until the strip has painted again.
//
// The vipsthumbnail half is skipped when the tool is not installed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/lists/KXPhotoView.h"
#include "benchmarks/BenchPhotos.h"
#include "benchmarks/BenchWorkDir.h"
#include "benchmarks/BenchTools.h"
#include "skin/KXSkinEngine.h"
#include "organize/Organize.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"

namespace {

constexpr int kPhotoW = 4000, kPhotoH = 3000;
constexpr int kStripItems = 2000;

std::string workDir;
std::vector<std::string> photos;
std::string vipsTool;
double oursAll = 0, vipsAll = 0;

int PhotoCount() {
  const char* n = std::getenv("BENCH_ORGANIZE_N");
  const int v = n ? std::atoi(n) : 500;
  return v > 0 ? v : 500;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using benchphotos::MakePhotos;

// The page on a borderless form over a new advanced project.
struct TPageBench {
  TNVProjDoc doc;
  TForm* form = nullptr;
  TOrganizeFrame* page = nullptr;
  TPageBench() {
    doc.NewProject(1);
    UserMode = 1;  // as the main window keeps it for the open project
    TComPtr<ITimeline> show;
    doc.AddSlideshow(show);
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1016, 632);
    page = CreateOrganizeFrame(form, doc);
    form->Show();
    page->EnterStage();
    Application->ProcessMessages();
  }
  ~TPageBench() { delete form; }
};

void BM_AddFiles(benchmark::State& state) {
  for (auto _ : state) {
    TPageBench bench;
    std::vector<UnicodeString> files;
    for (const auto& p : photos) files.push_back(UTF8ToString(p));
    const auto start = std::chrono::steady_clock::now();
    bench.page->AddFiles(files, false);
    oursAll = Seconds(start);
    if (bench.page->pvMediaFilesShow->Items()->Count() != static_cast<int>(photos.size()))
      state.SkipWithError("not every photo was added");
  }
  state.counters["ms_per_photo"] = oursAll * 1000.0 / photos.size();
}

double RunVips(const std::vector<std::string>& files) {
  const std::string outDir = workDir + "/vips";
  std::filesystem::create_directories(outDir);
  std::vector<std::string> args = {vipsTool, "-s", "160x120", "-o", outDir + "/%s.jpg"};
  args.insert(args.end(), files.begin(), files.end());
  return benchtools::RunToolSeconds(std::move(args));
}

void BM_Vips(benchmark::State& state) {
  for (auto _ : state) {
    vipsAll = RunVips(photos);
    if (vipsAll < 0) state.SkipWithError("vipsthumbnail failed");
  }
  state.counters["ms_per_photo"] = vipsAll * 1000.0 / photos.size();
}

void BM_DragToFront(benchmark::State& state) {
  std::vector<std::string> small;
  MakePhotos(kStripItems, 64, 48, workDir + "/small", small);
  TPageBench bench;
  {
    TOrganizeMgr organize(bench.doc);
    organize.BeginInsertBatch(true);
    for (const auto& p : small) organize.AddMediaFile(UTF8ToString(p), false, 1, 0);
    organize.RelayoutMainTrack();
  }
  bench.page->ReloadMedia();
  Application->ProcessMessages();
  TKXPhotoView* strip = bench.page->pvMediaFilesShow;
  double worst = 0, total = 0;
  int runs = 0;
  for (auto _ : state) {
    const int last = strip->Items()->Count() - 1;
    const auto start = std::chrono::steady_clock::now();
    strip->Items()->Move(last, 0);
    const TRect first = strip->Items()->GetItem(0)->DisplayRect(drIcon);
    bench.page->pvMediaFilesShowDragDrop(strip, strip, first.Left + 2, first.Top + 2);
    strip->Repaint();
    const double seconds = Seconds(start);
    worst = std::max(worst, seconds);
    total += seconds;
    ++runs;
    state.SetIterationTime(seconds);
  }
  state.counters["ms_worst"] = worst * 1000.0;
  state.counters["ms_mean"] = runs ? total * 1000.0 / runs : 0;
}


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("organize", benchtools::TWorkDirUse::Home);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
  LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
  InitComMgr();
  InitGlobalPaths();
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");

  const int count = PhotoCount();
  std::fprintf(stderr, "bench_organize: making %d photos of %dx%d in %s\n", count, kPhotoW, kPhotoH, workDir.c_str());
  MakePhotos(count, kPhotoW, kPhotoH, workDir + "/photos", photos);
  vipsTool = benchtools::FindTool("vipsthumbnail");

  benchmark::RegisterBenchmark("AddFiles/12MP", BM_AddFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  if (!vipsTool.empty())
    benchmark::RegisterBenchmark("vipsthumbnail/160x120", BM_Vips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  else
    std::fprintf(stderr, "bench_organize: vipsthumbnail not found, comparison skipped\n");
  benchmark::RegisterBenchmark("DragToFront/2000items", BM_DragToFront)
      ->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  if (oursAll > 0 && vipsAll > 0)
    std::printf("photos: %d  AddFiles: %.1f ms/photo  vipsthumbnail: %.1f ms/photo  ratio (vips / ours): %.2f\n", count,
                oursAll * 1000.0 / count, vipsAll * 1000.0 / count, vipsAll / oursAll);
  benchmark::Shutdown();
  SetDisplay(nullptr);
  DoneGlobalPaths();
  FreeComMgr();
  return 0;
}
