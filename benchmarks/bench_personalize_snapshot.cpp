// The personalize page's snapshot at the play-head (what the editors show
// behind what they edit), through the page host over the real project
// model, timeline control and companion modules on the headless display: a
// generated advanced slideshow of 100 photos of 1920 x 1080, 4 s each, every
// one with a pan-and-zoom motion and a transition into the next.
//
// - Snapshot/16x9 and Snapshot/4x3: the play-head at a different photo each
//   time (its middle, so the motion is half-way), one snapshot made and its
//   file deleted; the picture is 720 x 405 or 720 x 540.
// - Snapshot/empty: nothing under the play-head: the copy of the program's
//   empty-stage picture.
//
// Each figure is the mean of the timed snapshots (ms_per_snapshot); the
// target is under 150 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "benchmarks/BenchPhotos.h"
#include "benchmarks/BenchWorkDir.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/TimelinePageHost.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

constexpr int kPhotos = 100, kPhotoW = 1920, kPhotoH = 1080;
constexpr TMediaTime kSecond = 10000000, kPhotoLength = 4 * kSecond;
const char16_t kTransition[] = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";  // Fade

std::string workDir;
std::vector<UnicodeString> photos;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MakePhotos() {
  std::vector<std::string> paths;
  benchphotos::MakePhotos(kPhotos, kPhotoW, kPhotoH, workDir + "/photos", paths);
  for (const std::string& path : paths) photos.push_back(UTF8ToString(path));
}

// The slideshow in the document, the timeline control showing it, and the
// page host over both.
struct TPageBench {
  TNVProjDoc doc;
  std::unique_ptr<TForm> form;
  TNVTimelineCtrl* ctrl = nullptr;
  std::unique_ptr<TNVTimelineService> service;
  std::unique_ptr<TTimelinePageHost> host;

  TPageBench() {
    doc.NewProject(1);
    UserMode = 1;
    TComPtr<ITimeline> show;
    doc.AddSlideshow(show);
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1280, 300);
    ctrl = new TNVTimelineCtrl(form.get());
    ctrl->SetParent(form.get());
    ctrl->SetAlign(alClient);
    ctrl->SetSkinName(u"TimelineBoardSkin");
    ctrl->SetSecondSkinName(u"CommonScrollBar");
    ctrl->TimeLineMgr()->SetViewMode(3);
    form->Show();
    Application->ProcessMessages();
    service = std::make_unique<TNVTimelineService>(ctrl->TimeLineMgr());
    service->SetDocument(&doc);
    const TComPtr<ITimelineTrack> track = doc.GetCurrentMainTrack();
    for (int i = 0; i < kPhotos; ++i) {
      TComPtr<IPhoto> photo;
      if (!CreatePhotoMedia(photo, photos[static_cast<size_t>(i)])) {
        std::fprintf(stderr, "bench_personalize_snapshot: no photo element\n");
        std::exit(1);
      }
      const TComPtr<ITimelineObj> element = photo.As<ITimelineObj>();
      element->SetTimes(i * kPhotoLength, (i + 1) * kPhotoLength);
      if (const TComPtr<IMotion> motion = photo.As<IMotion>()) {
        motion->SetPresetIndex(i % 4);
        motion->SetMotion(-1);
      }
      track->Add(element.Get());
    }
    track->Update();
    for (int i = 0; i + 1 < kPhotos; ++i) service->ApplyTransition(i, kTransition);
    service->ReloadMainRow();
    service->RebuildTimelineRows();
    host = std::make_unique<TTimelinePageHost>(nullptr, ctrl, nullptr, service.get());
    Application->ProcessMessages();
  }
  TMediaTime MiddleOf(int index) const {
    TMediaTime start = 0, stop = 0;
    TComPtr<ITimelineObj> element;
    doc.GetCurrentMainTrack()->GetItem(index, element.Put());
    if (element) element->GetTimes(&start, &stop);
    return start + (stop - start) / 2;
  }
};

TPageBench* bench = nullptr;

// One snapshot per iteration; its time, the file checked (a rendered frame,
// or the empty-stage copy where asked) and deleted.
void Measure(benchmark::State& state, const std::function<TMediaTime(int)>& cursorFor, bool rendered) {
  TNVTimeLineMgr* mgr = bench->ctrl->TimeLineMgr();
  const auto emptySize = std::filesystem::file_size(UTF8Encode(ComMgrProgramFolder()) + "Resource/Subtitle.jpg");
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    mgr->SetCursorTime(cursorFor(runs));
    const auto start = std::chrono::steady_clock::now();
    const UnicodeString path = bench->host->MakeCursorSnapshot();
    const double seconds = Seconds(start);
    std::error_code error;
    const auto size = std::filesystem::file_size(UTF8Encode(path), error);
    if (error) state.SkipWithError("no snapshot file");
    else if ((size != emptySize) != rendered) state.SkipWithError(rendered ? "the frame was not rendered" : "not the empty stage");
    WideDeleteFile(path);
    total += seconds;
    ++runs;
    state.SetIterationTime(seconds);
  }
  state.counters["ms_per_snapshot"] = runs ? total * 1000.0 / runs : 0;
}

void BM_Snapshot(benchmark::State& state) {
  bench->host->SetWideAspect(state.range(0) != 0);
  Measure(state, [](int run) { return bench->MiddleOf((run * 37) % kPhotos); }, true);
}

void BM_SnapshotEmpty(benchmark::State& state) {
  bench->host->SetWideAspect(true);
  Measure(state, [](int) { return kPhotos * kPhotoLength + 10 * kSecond; }, false);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("snapshot", benchtools::TWorkDirUse::HomeAndTemp);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
  LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
  InitComMgr();
  InitGlobalPaths();
  InitTransPlugins(0);
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");
  std::fprintf(stderr, "bench_personalize_snapshot: making %d photos of %dx%d in %s\n", kPhotos, kPhotoW, kPhotoH, workDir.c_str());
  MakePhotos();
  {
    TPageBench page;
    bench = &page;
    benchmark::RegisterBenchmark("Snapshot/16x9", BM_Snapshot)
        ->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("Snapshot/4x3", BM_Snapshot)
        ->Arg(0)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RegisterBenchmark("Snapshot/empty", BM_SnapshotEmpty)
        ->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    bench = nullptr;
  }
  benchmark::Shutdown();
  SetDisplay(nullptr);
  ReleaseTransPlugins();
  DoneGlobalPaths();
  FreeComMgr();
  return 0;
}
