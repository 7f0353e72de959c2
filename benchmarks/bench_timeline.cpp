// The timeline view painted through its host control on the headless
// display, 1280 x 400 in the default skin: 1,000 main items (photos, each
// with a thumbnail file of its own) and 1,000 clips spread over the other
// rows, in the advanced timeline.
//
// - FirstPaint/emptyCache: a new view's first full paint, every visible
//   thumbnail decoded at its shown size.
// - PageScroll/repaint: a page to the right (a click in the scroll bar's
//   track), then the full repaint that is timed; thumbnails cached (the
//   pages were visited once before).
// - Zoom/repaint: one zoom step (in and out by turns), then the full
//   repaint that is timed; thumbnails cached at the heights they are shown.
//
// Each figure is the mean of the timed repaints (ms_per_paint).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchWorkDir.h"
#include "skin/KXSkinEngine.h"
#include "model/players/NVTimelineCtrl.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "gdiplus/GdiPlus.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 1280, kHeight = 400;
constexpr int kMainItems = 1000, kClips = 1000;
constexpr Int64 kSecond = 10000000;

std::string workDir;
std::vector<UnicodeString> pictures;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Photos of 320 x 240 in a colour of their own, as JPEG.
void MakePictures() {
  std::vector<std::uint32_t> pixels(320 * 240);
  for (int i = 0; i < kMainItems; ++i) {
    const std::uint32_t base = 0xFF000000u | ((i * 2654435761u) & 0x00FFFFFFu);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) pixels[static_cast<size_t>(y) * 320 + x] = base ^ ((x / 40 + y / 40) & 1 ? 0x202020u : 0);
    GpBitmap* bitmap = nullptr;
    GdipCreateBitmapFromScan0(320, 240, 320 * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                              &bitmap);
    const UnicodeString path = UTF8ToString(workDir + "/photo" + std::to_string(i) + ".jpg");
    GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidJPEG, nullptr);
    GdipDisposeImage(bitmap);
    pictures.push_back(path);
  }
}

struct TTimelineBench {
  TTimelineBench() {
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, kWidth, kHeight);
    ctrl = new TNVTimelineCtrl(form.get());
    ctrl->SetParent(form.get());
    ctrl->SetAlign(alClient);
    ctrl->SetSkinName(u"TimelineBoardSkin");
    ctrl->SetSecondSkinName(u"CommonScrollBar");
    TNVTimeLineMgr* mgr = ctrl->TimeLineMgr();
    mgr->SetViewMode(3);
    form->Show();
    Application->ProcessMessages();
    TComPtr<INVItemList> main = mgr->GetMainRow(0);
    for (int i = 0; i < kMainItems; ++i) {
      TComPtr<INVControlItem> item = mgr->CreateMainItem(main.Get());
      main->Add(item.Get());
      TNVTimeLineMgr::SetItemStart(item.Get(), i * 4 * kSecond);
      TNVTimeLineMgr::SetItemLength(item.Get(), 4 * kSecond);
      TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get());
      info->SetMediaKind(1);
      info->SetThumbnail(0, pictures[static_cast<size_t>(i)]);
    }
    const TComPtr<INVItemList> rows[] = {mgr->GetAudioRow(0),    mgr->GetAudioRow(1),   mgr->GetSubtitleRow(0),
                                         mgr->GetEffectRow(0),   mgr->GetClipArtRow(0), mgr->GetPresetAudioRow(0)};
    const TTimelineItemKind kinds[] = {tikAudioClip, tikAudioClip, tikSubtitleClip,
                                       tikEffectClip, tikClipArtClip, tikPresetAudioClip};
    for (int i = 0; i < kClips; ++i) {
      const int lane = i % 6;
      TComPtr<INVControlItem> clip = mgr->CreateItem(kinds[lane], rows[lane].Get());
      rows[lane]->Add(clip.Get());
      TNVTimeLineMgr::SetItemStart(clip.Get(), (i / 6) * 24 * kSecond + lane * kSecond);
      TNVTimeLineMgr::SetItemLength(clip.Get(), 20 * kSecond);
      if (TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(clip.Get())) info->SetCaption(u"Clip " + IntToStr(i));
    }
  }
  HWND View() const { return ctrl->Handle(); }
  // The whole view painted now.
  double Repaint() {
    const auto start = std::chrono::steady_clock::now();
    RedrawWindow(View(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return Seconds(start);
  }
  // A click in the scroll bar's track right of the thumb: a page on.
  void PageRight() {
    RECT client{};
    GetClientRect(View(), &client);
    const LPARAM at = MAKELPARAM(client.right - 20, client.bottom - 8);
    SendMessage(View(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(View(), WM_LBUTTONUP, 0, at);
  }
  // The index of the main item under the middle of the main row.
  Integer MainItemInView() {
    POINT pt{kWidth / 2, 70};
    ClientToScreen(View(), &pt);
    SendMessage(View(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    return TNVTimeLineMgr::GetItemIndex(ctrl->TimeLineMgr()->GetHotItem().Get());
  }
  void Home() {
    ctrl->TimeLineMgr()->SetCursorTime(0);
    ctrl->TimeLineMgr()->ScrollToCursor();
  }
  std::unique_ptr<TForm> form;
  TNVTimelineCtrl* ctrl = nullptr;
};

void Report(benchmark::State& state, const std::vector<double>& times) {
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["ms_per_paint"] = times.empty() ? 0 : sum * 1000.0 / times.size();
}

void BM_FirstPaint(benchmark::State& state) {
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    TTimelineBench bench;  // a new view: nothing decoded yet
    state.ResumeTiming();
    times.push_back(bench.Repaint());
  }
  Report(state, times);
}

void BM_PageScroll(benchmark::State& state) {
  TTimelineBench bench;
  // Every page visited once: the thumbnails are cached.
  for (int i = 0; i < 40; ++i) {
    bench.PageRight();
    bench.Repaint();
  }
  bench.Home();
  bench.Repaint();
  std::vector<double> times;
  for (auto _ : state) {
    const Integer before = bench.MainItemInView();
    bench.PageRight();
    times.push_back(bench.Repaint());
    if (bench.MainItemInView() <= before) state.SkipWithError("the view did not scroll a page");
  }
  Report(state, times);
}

void BM_Zoom(benchmark::State& state) {
  TTimelineBench bench;
  TNVTimeLineMgr* mgr = bench.ctrl->TimeLineMgr();
  mgr->SetCursorTime(600 * kSecond);
  mgr->ScrollToCursor();
  // Both zoom levels painted once: the thumbnails are cached at both heights.
  mgr->ZoomIn();
  bench.Repaint();
  mgr->ZoomOut();
  bench.Repaint();
  std::vector<double> times;
  bool in = true;
  for (auto _ : state) {
    if (in)
      mgr->ZoomIn();
    else
      mgr->ZoomOut();
    in = !in;
    times.push_back(bench.Repaint());
  }
  Report(state, times);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("timeline", benchtools::TWorkDirUse::Files);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  std::fprintf(stderr, "bench_timeline: making %d photos in %s\n", kMainItems, workDir.c_str());
  MakePictures();
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(WideExtractFilePath(WideParamStr(0)) + u"Skin/KVRDefault");
  benchmark::RegisterBenchmark("FirstPaint/emptyCache", BM_FirstPaint)
      ->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("PageScroll/repaint", BM_PageScroll)
      ->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Zoom/repaint", BM_Zoom)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
