// The photo view's thumbnails: a folder of generated photos (2,000 by
// default, BENCH_PHOTOVIEW_N to change it) shown in 120-pixel cells.
//
// - FirstScreen: the time until the first screen of thumbnails is built
//   (empty disk cache): the 35 cells a 1024 x 768 view shows (7 x 5 at the
//   default spacing), asked in paint order and built by the thumbnail worker
//   (last painted first), each stored in the main thread as the view stores
//   it; against vipsthumbnail on the same 35 files.
// - WorkerPath: every photo built into a cell through the worker's path
//   (our shell's thumbnail with scaled JPEG decoding, empty cache, the cell
//   prepared and the picture fitted) on one worker; against vipsthumbnail on
//   the same files in the same run (one process for all of them).
// - View/FirstScreen: a TKXPhotoView of 1024 x 768 on the headless display
//   holding every photo, shown with an empty cache: the time until every
//   item of its first screen has its thumbnail.
// - View/PageRepaint: a page scroll and the full repaint of the view, with
//   the page's thumbnails built, and with them still to build (requested,
//   cells blank) - what the user sees while scrolling.
// - CacheHit: the same thumbnails again from the disk cache.
// - VideoFrame: a clip's thumbnail (its frame at a tenth of its length).
//
// The vipsthumbnail halves are skipped when the tool is not installed
// (scripts/setup installs libvips-tools).
#include <benchmark/benchmark.h>
#include <cairo.h>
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
#include "benchmarks/BenchTools.h"
#include "benchmarks/BenchWorkDir.h"
#include "skin/KXSkinEngine.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "controls/lists/ThumbThread.h"
#include "gdiplus/GdiPlus.h"
#include "tests/projectmodel/ModelTestSupport.h"

namespace {

constexpr int kCell = 120;                   // the cell's picture area; 122 with the frame
constexpr int kScreenCells = 35;             // 7 x 5 cells in a 1024 x 768 view
constexpr int kPhotoW = 1600, kPhotoH = 1200;  // 2 megapixels, as small camera photos and phone exports

std::string workDir;
std::vector<std::string> photos;
std::vector<std::string> clips;
std::string vipsTool;
double oursAll = 0, vipsAll = 0, oursScreen = 0, vipsScreen = 0, viewScreen = 0;

int PhotoCount() {
  const char* n = std::getenv("BENCH_PHOTOVIEW_N");
  const int v = n ? std::atoi(n) : 2000;
  return v > kScreenCells ? v : kScreenCells;
}

// Photo-like pictures: smooth light, texture and noise; every fifth one
// upright.
void MakePhotos(int count) {
  std::vector<ARGB> pixels(static_cast<size_t>(kPhotoW) * kPhotoH);
  for (int i = 0; i < count; ++i) {
    const bool upright = i % 5 == 4;
    const int w = upright ? kPhotoH : kPhotoW, h = upright ? kPhotoW : kPhotoH;
    std::uint32_t s = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int noise = static_cast<int>(s & 31) - 16;
        const int r = (x * 255 / w + i * 37 + noise) & 0xFF;
        const int g = (y * 255 / h + ((x / 40 + y / 40) % 2) * 40 + noise) & 0xFF;
        const int b = ((x + y) * 128 / (w + h) + 64 + noise) & 0xFF;
        pixels[static_cast<size_t>(y) * w + x] =
            0xFF000000u | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | static_cast<ARGB>(b);
      }
    GpBitmap* bmp = nullptr;
    GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                              &bmp);
    char name[32];
    std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
    const std::string path = workDir + "/photos" + name;
    if (GdipSaveImageToFile(bmp, UTF8ToString(path).c_str(), &EncoderClsidJPEG, nullptr) != Ok) {
      std::fprintf(stderr, "bench_photoview: cannot write %s\n", path.c_str());
      std::exit(1);
    }
    GdipDisposeImage(bmp);
    photos.push_back(path);
  }
}

// The list a worker serves: cells built as the photo view builds them, each
// stored in the main thread (the view's image list slot).
class TBenchList : public IThumbOwner {
public:
  explicit TBenchList(const std::vector<std::string>& files) : cell_(kCell + 2, kCell + 2), slots_(files.size()) {
    for (const auto& f : files) files_.push_back(UTF8ToString(f));
    look_.Width = look_.Height = kCell + 2;
    look_.Color = static_cast<TColor>(0x00FFFFFF);
  }
  ~TBenchList() override {
    if (worker_) worker_->Stop();
  }
  void BuildThumb(TThumbThread& worker, Pointer item) override {
    const size_t index = reinterpret_cast<size_t>(item) - 1;
    const TRect rect = cell_.Prepare(look_);
    if (DrawFileThumb(cell_, files_[index], rect, 0) != TThumbFileResult::Drawn) ++failed_;
    worker.Sync([&] {
      cairo_surface_flush(cell_.Surface());
      const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(cell_.Surface()));
      slots_[index].assign(data, data + (kCell + 2) * (kCell + 2));
      ++stored_;
    });
  }
  int ThumbsPerLine() override { return 7; }
  void RedrawThumb(Pointer) override {}
  void InvalidateThumbs() override {}
  void ThumbWorkerEnded(TThumbThread* worker) override {
    if (worker == worker_) worker_ = nullptr;
  }
  // Asks for items first..last in paint order and waits until all are stored.
  void BuildAll(size_t first, size_t last, bool serveNext) {
    for (size_t i = first; i < last; ++i) TThumbThread::Request(worker_, this, reinterpret_cast<Pointer>(i + 1), serveNext);
    while (stored_ < last - first) CheckSynchronize(5);
  }
  int Failed() const { return failed_; }

private:
  std::vector<UnicodeString> files_;
  TThumbCellLook look_;
  TThumbCell cell_;
  std::vector<std::vector<std::uint32_t>> slots_;
  TThumbThread* worker_ = nullptr;
  size_t stored_ = 0;
  std::atomic<int> failed_{0};
};

void FreshCache(const char* name) {
  const std::string folder = workDir + "/cache-" + name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  SetShellThumbCacheFolder(UTF8ToString(folder));
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    FreshCache("screen");
    std::vector<std::string> screen(photos.begin(), photos.begin() + kScreenCells);
    TBenchList list(screen);
    const auto start = std::chrono::steady_clock::now();
    list.BuildAll(0, screen.size(), true);
    oursScreen = Seconds(start);
    if (list.Failed()) state.SkipWithError("a thumbnail failed");
  }
  state.counters["ms"] = oursScreen * 1000.0;
}

// ---- The view on the headless display ----------------------------------------------------------
struct TViewBench {
  TForm* form = nullptr;
  TKXPhotoView* view = nullptr;
  TViewBench() {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1024, 768);
    view = new TKXPhotoView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 1024, 768);
    view->SetThumbnailSize(ts120x90);
    view->Items()->BeginUpdate();
    for (const auto& p : photos) view->Items()->AddFile(UTF8ToString(p));
    view->Items()->EndUpdate();
  }
  ~TViewBench() { delete form; }
  // The items whose cells are on the screen now.
  std::vector<TKXPhotoItem*> Visible() {
    std::vector<TKXPhotoItem*> out;
    const TRect client = view->ClientRect();
    for (int i = 0; i < view->Items()->Count(); ++i) {
      TKXPhotoItem* item = view->Items()->GetItem(i);
      const TRect r = item->DisplayRect(drIcon);
      if (r.Bottom > client.Top && r.Top < client.Bottom) out.push_back(item);
    }
    return out;
  }
  void WaitBuilt(const std::vector<TKXPhotoItem*>& items) {
    for (;;) {
      Application->ProcessMessages();
      bool done = true;
      for (TKXPhotoItem* item : items) done = done && (item->ThumbDone || item->ThumbFailed);
      if (done) return;
      CheckSynchronize(1);
    }
  }
  void Repaint() {
    view->Invalidate();
    view->Update();
  }
};

void BM_ViewFirstScreen(benchmark::State& state) {
  size_t cells = 0;
  double shown = 0;
  for (auto _ : state) {
    FreshCache("view");
    TViewBench bench;
    const auto start = std::chrono::steady_clock::now();
    bench.form->Show();
    bench.view->Update();
    shown = Seconds(start);
    const std::vector<TKXPhotoItem*> visible = bench.Visible();
    bench.WaitBuilt(visible);
    bench.view->Update();
    viewScreen = Seconds(start);
    cells = visible.size();
  }
  state.counters["ms"] = viewScreen * 1000.0;
  state.counters["shown_ms"] = shown * 1000.0;  // the window made and first painted, cells blank
  state.counters["cells"] = static_cast<double>(cells);
}

void BM_ViewPageRepaint(benchmark::State& state, bool built) {
  SetShellThumbCacheFolder(UTF8ToString(workDir + "/cache-view"));  // the first screen's thumbnails
  TViewBench bench;
  bench.form->Show();
  bench.view->Update();
  const int page = bench.view->ClientHeight();
  int pages = 0;
  std::vector<double> times;
  for (auto _ : state) {
    ++pages;
    if (built) {
      // Down a page and back up to the built first page.
      bench.view->Scroll(0, page);
      bench.view->Update();
      bench.WaitBuilt(bench.Visible());
      bench.view->Scroll(0, -page);
      const auto start = std::chrono::steady_clock::now();
      bench.Repaint();
      times.push_back(Seconds(start));
      bench.WaitBuilt(bench.Visible());
    } else {
      // On to a page nobody has seen: its cells are asked for and blank.
      const auto start = std::chrono::steady_clock::now();
      bench.view->Scroll(0, page);
      bench.view->Update();
      times.push_back(Seconds(start));
      bench.view->Items()->StopThumbThread();  // the next page starts unbuilt too
    }
  }
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["ms_per_page"] = times.empty() ? 0 : sum * 1000.0 / times.size();
  state.counters["pages"] = pages;
}

void BM_WorkerPath(benchmark::State& state) {
  for (auto _ : state) {
    FreshCache("all");
    TBenchList list(photos);
    const auto start = std::chrono::steady_clock::now();
    list.BuildAll(0, photos.size(), false);
    oursAll = Seconds(start);
    if (list.Failed()) state.SkipWithError("a thumbnail failed");
  }
  state.counters["ms_per_photo"] = oursAll * 1000.0 / photos.size();
}

void BM_CacheHit(benchmark::State& state) {
  SetShellThumbCacheFolder(UTF8ToString(workDir + "/cache-all"));  // filled by WorkerPath
  const Int64 before = ShellThumbDecodes();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const auto& p : photos) {
      TShellThumb thumb;
      GetShellThumbnail(UTF8ToString(p), kCell, kCell, false, thumb);
      benchmark::DoNotOptimize(thumb.Pixels.data());
    }
    seconds = Seconds(start);
  }
  if (ShellThumbDecodes() != before) state.SkipWithError("an original was read again");
  state.counters["us_per_photo"] = seconds * 1e6 / photos.size();
}

void BM_VideoFrame(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    FreshCache("clips");
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : clips) {
      TShellThumb thumb;
      if (!GetShellThumbnail(UTF8ToString(c), kCell, kCell, false, thumb)) state.SkipWithError("no frame");
    }
    seconds = Seconds(start);
  }
  state.counters["ms_per_clip"] = seconds * 1000.0 / clips.size();
}

double RunVips(const std::vector<std::string>& files, const char* outName) {
  const std::string outDir = workDir + "/" + outName;
  std::filesystem::create_directories(outDir);
  std::vector<std::string> args = {vipsTool, "-s", std::to_string(kCell) + "x" + std::to_string(kCell), "-o",
                                   outDir + "/%s.jpg"};
  args.insert(args.end(), files.begin(), files.end());
  return benchtools::RunToolSeconds(std::move(args));
}

void BM_VipsFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    vipsScreen = RunVips(std::vector<std::string>(photos.begin(), photos.begin() + kScreenCells), "vips-screen");
    if (vipsScreen < 0) state.SkipWithError("vipsthumbnail failed");
  }
  state.counters["ms"] = vipsScreen * 1000.0;
}

void BM_VipsAll(benchmark::State& state) {
  for (auto _ : state) {
    vipsAll = RunVips(photos, "vips-all");
    if (vipsAll < 0) state.SkipWithError("vipsthumbnail failed");
  }
  state.counters["ms_per_photo"] = vipsAll * 1000.0 / photos.size();
}


template <class F>
void Register(const char* name, F f) {
  benchmark::RegisterBenchmark(name, f)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("photoview", benchtools::TWorkDirUse::Files);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  std::filesystem::create_directories(workDir + "/photos");
  const int count = PhotoCount();
  std::fprintf(stderr, "bench_photoview: making %d photos of %dx%d and 5 clips in %s\n", count, kPhotoW, kPhotoH, workDir.c_str());
  MakePhotos(count);
  for (int i = 0; i < 5; ++i) {
    const std::string clip = workDir + "/clip" + std::to_string(i) + ".mp4";
    if (!pmtest::MakeMediaFile(UTF8ToString(clip), 20.0, true, false, 1280, 720).Ok) {
      std::fprintf(stderr, "bench_photoview: cannot make %s\n", clip.c_str());
      return 1;
    }
    clips.push_back(clip);
  }
  vipsTool = benchtools::FindTool("vipsthumbnail");
  // The view's display and skin.
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(WideExtractFilePath(WideParamStr(0)) + u"Skin/KVRDefault");

  Register("FirstScreen/35cells", BM_FirstScreen);
  if (!vipsTool.empty()) Register("vipsthumbnail/FirstScreen/35files", BM_VipsFirstScreen);
  Register("View/FirstScreen/1024x768", BM_ViewFirstScreen);
  benchmark::RegisterBenchmark("View/PageRepaint/built", BM_ViewPageRepaint, true)
      ->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("View/PageRepaint/pending", BM_ViewPageRepaint, false)
      ->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
  Register("WorkerPath/120cells", BM_WorkerPath);
  if (!vipsTool.empty()) Register("vipsthumbnail/120x120", BM_VipsAll);
  else std::fprintf(stderr, "bench_photoview: vipsthumbnail not found, comparisons skipped\n");
  Register("CacheHit/120cells", BM_CacheHit);
  Register("VideoFrame/720p-clip", BM_VideoFrame);
  benchmark::RunSpecifiedBenchmarks();
  if (oursAll > 0 && vipsAll > 0)
    std::printf("photos: %d  worker path: %.2f ms/photo  vipsthumbnail: %.2f ms/photo  ratio (vips / ours): %.2f\n",
                count, oursAll * 1000.0 / count, vipsAll * 1000.0 / count, vipsAll / oursAll);
  if (oursScreen > 0 && vipsScreen > 0)
    std::printf("first screen (%d cells): worker %.1f ms  view %.1f ms  vipsthumbnail %.1f ms\n", kScreenCells,
                oursScreen * 1000.0, viewScreen * 1000.0, vipsScreen * 1000.0);
  benchmark::Shutdown();
  return 0;
}
