// The personalize page's insert of photo files, in the real main window over
// the real project model, timeline view and companion modules on the
// headless display, default skin:
//
// - Insert/standard and Insert/advanced: 1,000 generated 12-megapixel JPEGs
//   (4000 x 3000; BENCH_INSERT_N to change the count) inserted at the end of
//   an empty slideshow by the page's InsertMediaFiles, under its progress
//   window: each file made into an element by the timeline service, placed
//   (in a standard project into styles), its item mirrored with its
//   thumbnail; then the main track updated, the rows rebuilt and the first
//   new element selected.
// - Model/standard and Model/advanced: the project model making the same
//   photo elements with their thumbnails alone (CreatePhotoMedia and the
//   thumbnail file), in the same mode.
//
// The ratio page / model is printed per mode; the page's share (progress,
// rows, ranges) is what lies above 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "resources/ResourceHooks.h"
#include "resources/TransitionResView.h"
#include "personalize/Slideshow.h"
#include "app/MainForm.h"
#include "app/StagePages.h"
#include "benchmarks/BenchPhotos.h"
#include "benchmarks/BenchWorkDir.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kPhotoW = 4000, kPhotoH = 3000;

std::string workDir;
std::vector<UnicodeString> photos;
std::map<int, double> pageSeconds, modelSeconds;

int PhotoCount() {
  const char* n = std::getenv("BENCH_INSERT_N");
  const int v = n ? std::atoi(n) : 1000;
  return v > 0 ? v : 1000;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const char* ModeName(int mode) { return mode == 0 ? "standard" : "advanced"; }

// The main window with a new project of the mode, on the personalize stage.
struct TPageBench {
  TKVRMainForm* form = nullptr;
  TPersonalizeFrame* page = nullptr;
  explicit TPageBench(int mode) {
    form = CreateSkinned<TKVRMainForm>(nullptr);
    form->Show();
    Application->ProcessMessages();
    TNVProjDoc* doc = form->ProjectDoc();
    doc->NewProject(mode);
    UserMode = mode;
    if (doc->GetSlideshowCount() == 0) {
      TComPtr<ITimeline> show;
      doc->AddSlideshow(show);
    }
    doc->SetCurrentSlideshowIndex(0);
    form->DoNavClick(form->btnSliderShow);
    Application->ProcessMessages();
    page = form->PersonalizePage() ? dynamic_cast<TPersonalizeFrame*>(form->PersonalizePage()->Control()) : nullptr;
  }
  ~TPageBench() {
    delete form;
    Application->ProcessMessages();
  }
  int MediaCount() const {
    const TComPtr<ITimelineTrack> main = form->ProjectDoc()->GetCurrentMainTrack();
    Integer count = 0;
    main->GetCount(&count);
    if (UserMode != 0) return count;
    int photosIn = 0;
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> element;
      main->GetItem(i, element.Put());
      Integer n = 0;
      if (const TComPtr<IFlashSprite> style = element.As<IFlashSprite>()) style->GetPhotoCount(&n);
      photosIn += n;
    }
    return photosIn;
  }
};

void BM_Page(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TPageBench bench(mode);
    if (!bench.page) {
      state.SkipWithError("no personalize page");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    bench.page->InsertMediaFiles(photos, nullptr);
    pageSeconds[mode] = Seconds(start);
    if (bench.MediaCount() != static_cast<int>(photos.size())) state.SkipWithError("not every photo was inserted");
  }
  state.counters["ms_per_photo"] = pageSeconds[mode] * 1000.0 / photos.size();
}

void BM_Model(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    UserMode = mode;
    // Closing the main window took the project's temp folder with it.
    WideForceDirectories(TempFolder);
    std::vector<TComPtr<IPhoto>> made;
    made.reserve(photos.size());
    const auto start = std::chrono::steady_clock::now();
    for (const UnicodeString& file : photos) {
      TComPtr<IPhoto> photo;
      if (!CreatePhotoMedia(photo, file) || GetObjectThumbnailPath(photo.Get()).empty()) {
        state.SkipWithError("no photo element");
        return;
      }
      made.push_back(photo);
    }
    modelSeconds[mode] = Seconds(start);
  }
  state.counters["ms_per_photo"] = modelSeconds[mode] * 1000.0 / photos.size();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("insert", benchtools::TWorkDirUse::HomeAndTemp);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
  LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
  InitComMgr();
  InitGlobalPaths();
  ProgramConfig = new TXmlConfig(UTF8ToString(workDir + "/lumivo.xml"));
  InitTransPlugins(0);
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");
  InstallResourceHooks();
  RegisterResourceViews();
  RegisterPersonalizePage();

  const int count = PhotoCount();
  std::fprintf(stderr, "bench_insert: making %d photos of %dx%d in %s\n", count, kPhotoW, kPhotoH, workDir.c_str());
  std::vector<std::string> paths;
  benchphotos::MakePhotos(count, kPhotoW, kPhotoH, workDir + "/photos", paths);
  for (const std::string& path : paths) photos.push_back(UTF8ToString(path));

  for (int mode : {0, 1}) {
    const std::string name = ModeName(mode);
    benchmark::RegisterBenchmark(("Insert/" + name).c_str(), BM_Page)
        ->Arg(mode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("Model/" + name).c_str(), BM_Model)
        ->Arg(mode)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  for (int mode : {0, 1})
    if (pageSeconds[mode] > 0 && modelSeconds[mode] > 0)
      std::printf("%s, %d photos: page %.1f ms/photo  model %.1f ms/photo  ratio (page / model): %.2f\n",
                  ModeName(mode), count, pageSeconds[mode] * 1000.0 / count, modelSeconds[mode] * 1000.0 / count,
                  pageSeconds[mode] / modelSeconds[mode]);
  benchmark::Shutdown();
  SetDisplay(nullptr);
  ReleaseTransPlugins();
  delete ProgramConfig;
  ProgramConfig = nullptr;
  DoneGlobalPaths();
  FreeComMgr();
  return 0;
}
