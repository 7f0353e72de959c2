// The file dialog's window listing a large folder: 10,000 generated files
// (BENCH_FILEDIALOG_N to change it) of mixed kinds and 50 folders, in the
// skinned form on the headless display with the default skin.
//
// - Open/List and Open/Thumbnails: going to the folder (read, filtered,
//   sorted, every entry put in the view) and the view's first paint, in the
//   list style (names and kind icons) and the thumbnail style (cells asked
//   for, thumbnails still pending), every file shown ("All files").
// - FilterChange: the type filter switched between pictures and videos, the
//   view filled again and painted.
// - ListFolderEntries: the folder read, filtered and sorted alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchWorkDir.h"
#include "controls/KXComboBox.h"
#include "controls/dialogs/KXFileDialog.h"
#include "controls/lists/KXPhotoView.h"
#include "skin/KXSkinEngine.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"

namespace {

std::string workDir;
UnicodeString folder;
int fileCount = 0;

int FileCount() {
  const char* n = std::getenv("BENCH_FILEDIALOG_N");
  const int v = n ? std::atoi(n) : 10000;
  return v > 0 ? v : 10000;
}

void MakeFolder() {
  static const char* const kExts[] = {"jpg", "JPG", "png", "mp4", "mov", "mp3", "txt", "pdf"};
  const std::string dir = workDir + "/media";
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 50; ++i) std::filesystem::create_directories(dir + "/Folder " + std::to_string(i));
  for (int i = 0; i < fileCount; ++i) {
    // Names in no particular order, as cameras and downloads make them.
    const unsigned key = (static_cast<unsigned>(i) * 2654435761u) % 1000003u;
    std::ofstream(dir + "/IMG_" + std::to_string(key) + "_" + std::to_string(i) + "." + kExts[i % 8]);
  }
  folder = UTF8ToString(dir);
}

TKXFileDialogForm* MakeForm(const char16_t* filter, int filterIndex) {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Filter = filter;
  request.FilterIndex = filterIndex;
  request.Folder = UTF8ToString(workDir);
  request.Options = {ofAllowMultiSelect, ofHideReadOnly};
  TKXFileDialogForm* form = CreateSkinned<TKXFileDialogForm>(nullptr);
  form->Setup(request);
  form->Show();
  Application->ProcessMessages();
  return form;
}

void BM_Open(benchmark::State& state, bool thumbnails) {
  TKXFileDialogForm* form = MakeForm(u"All files|*.*", 1);
  form->SetThumbnailView(thumbnails);
  int entries = 0;
  for (auto _ : state) {
    form->Navigate(folder);
    form->Repaint();
    state.PauseTiming();
    entries = form->pvFiles->Items()->Count();
    form->Navigate(UTF8ToString(workDir));
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["entries"] = entries;
  delete form;
  Application->ProcessMessages();
}

void BM_FilterChange(benchmark::State& state) {
  TKXFileDialogForm* form = MakeForm(u"Pictures|*.jpg;*.png|Videos|*.mp4;*.mov", 1);
  form->SetThumbnailView(false);
  form->Navigate(folder);
  Application->ProcessMessages();
  int index = 0;
  for (auto _ : state) {
    index = 1 - index;
    form->cbbFilter->SetItemIndex(index);
    form->cbbFilter->OnChange(form->cbbFilter);
    form->Repaint();
  }
  state.counters["entries"] = form->pvFiles->Items()->Count();
  delete form;
  Application->ProcessMessages();
}

void BM_ListEntries(benchmark::State& state) {
  const std::vector<TFileFilter> filters = ParseFileFilter(u"Pictures|*.jpg;*.png");
  for (auto _ : state) benchmark::DoNotOptimize(ListFolderEntries(folder, &filters[0], true));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("filedialog", benchtools::TWorkDirUse::Home);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  fileCount = FileCount();
  std::fprintf(stderr, "bench_filedialog: making %d files and 50 folders in %s\n", fileCount, workDir.c_str());
  MakeFolder();
  SetDisplay(std::make_unique<HeadlessDisplay>());
  const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
  SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");
  LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
  SetShellSkinFolder(bin + u"Skin/KVRDefault");
  SetShellThumbCacheFolder(UTF8ToString(workDir + "/cache"));

  benchmark::RegisterBenchmark("Open/List", BM_Open, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Open/Thumbnails", BM_Open, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("FilterChange", BM_FilterChange)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ListFolderEntries", BM_ListEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
