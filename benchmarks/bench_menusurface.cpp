// The design surface on the headless display: a 757 x 568 menu page fitted
// into a 760 x 570 panel (designing, centred) with 20 elements: eight framed
// thumbnails (a 160 x 120 picture scaled into an outlined frame), six
// buttons (picture and caption) and six labels drawn as text outlines with a
// shadow and a glow. The mouse drags the selection in 3-pixel steps.
//
// - Paint/full: the whole panel repainted (for comparison).
// - Drag/one: one selected thumbnail dragged about.
// - Drag/five: five selected elements (Ctrl-clicked) dragged together.
//
// Each timed step runs from the injected mouse move to the repainted area
// (the move handled, the items moved, the invalidated area painted);
// ms_per_step is the mean, ms_max the slowest step.
//
// The designer (the DVD menu stage over a real project, the shipped
// templates, the default skin and the English texts):
// - Designer/drag: a thumbnail frame dragged about on a page of the shipped
//   6-frame template, the page hooked to the frame's tools (selection,
//   moves, the texts following their labels).
// - Designer/enter50 (first): entering the stage for 50 slideshows without
//   a stored menu (frame contexts with their thumbnails rendered, pages from
//   the template, the menu written into the project).
// - Designer/enter50 (again): entering it again, the menu read back from the
//   project and brought in step with the slideshows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "BenchWorkDir.h"
#include "skin/GDIPOBJ.h"
#include "skin/KXSkinEngine.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/Diagrams.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/display/HeadlessDisplay.h"
#include "gdiplus/GdiPlus.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

// A stand-in thumbnail picture: stripes in a colour of its own.
std::unique_ptr<TGPBitmap> MakePicture(ARGB base) {
  auto bitmap = TGPBitmap::CreateWithFormat(160, 120);
  TGPGraphics g(bitmap.get());
  g.Clear(base);
  TGPSolidBrush stripe(0x40FFFFFF);
  for (int x = 0; x < 160; x += 20) g.FillRectangleI(&stripe, TGPRect{x, 0, 10, 120});
  return bitmap;
}

class TThumbItem : public TDiagramItem {
public:
  TThumbItem(TComponent* owner, ARGB base) : TDiagramItem(owner), picture_(MakePicture(base)) {}

protected:
  void PaintContent(TGPGraphics& g) override {
    const REAL w = BoundsF().Width, h = BoundsF().Height;
    g.DrawImageRectF(picture_.get(), TGPRectF{6, 6, w - 12, h - 12});
    TGPPen frame(0xFFF2E6C8, 6.0f);
    g.DrawRectangleF(&frame, TGPRectF{3, 3, w - 6, h - 6});
  }

private:
  std::unique_ptr<TGPBitmap> picture_;
};

class TButtonItem : public TDiagramItem {
public:
  TButtonItem(TComponent* owner, const UnicodeString& caption) : TDiagramItem(owner), caption_(caption) {}

protected:
  void PaintContent(TGPGraphics& g) override {
    const TGPRectF r{0, 0, BoundsF().Width, BoundsF().Height};
    TGPSolidBrush face(0xFF3A6EA5);
    g.FillEllipseI(&face, TGPRect{0, 0, static_cast<int>(r.Height), static_cast<int>(r.Height)});
    g.FillRectangleF(&face, TGPRectF{r.Height / 2, 0, r.Width - r.Height, r.Height});
    auto font = TGPFont::CreateFromName(u"Sans", static_cast<REAL>(14 * GetZoom()), FontStyleBold, UnitPixel);
    TGPStringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    TGPSolidBrush ink(0xFFFFFFFF);
    g.DrawString(caption_, font.get(), r, &format, &ink);
  }

private:
  UnicodeString caption_;
};

// Text as an outline path: a soft glow (wide translucent strokes), a shadow
// (the path filled offset) and the face.
class TLabelItem : public TDiagramItem {
public:
  TLabelItem(TComponent* owner, const UnicodeString& text) : TDiagramItem(owner), text_(text) {}

protected:
  void PaintContent(TGPGraphics& g) override {
    TGPGraphicsPath path;
    TGPStringFormat format;
    path.AddString(text_, TGPFontFamily::GenericSansSerif(), FontStyleBold, static_cast<REAL>(26 * GetZoom()),
                   TGPRectF{0, 0, BoundsF().Width, BoundsF().Height}, &format);
    for (int i = 4; i >= 1; --i) {
      TGPPen glow(0x30FFD070, static_cast<REAL>(i * 2.5));
      g.DrawPath(&glow, &path);
    }
    const GraphicsState state = g.Save();
    g.TranslateTransform(2, 2);
    TGPSolidBrush shadow(0x90000000);
    g.FillPath(&shadow, &path);
    g.Restore(state);
    TGPSolidBrush face(0xFFFFFFFF);
    g.FillPath(&face, &path);
  }

private:
  UnicodeString text_;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TSurfaceBench {
  TSurfaceBench() {
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 800, 600);
    panel = new TDiagramPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBorderStyle(bsNone);
    panel->SetBounds(20, 15, 760, 570);
    panel->SetDoubleBuffered(true);
    for (TDiagramPanelOption option : {TDiagramPanelOption::ZoomToFit, TDiagramPanelOption::CenterPage,
                                       TDiagramPanelOption::Designing, TDiagramPanelOption::RubberBand})
      panel->SetPanelOption(option, true);
    panel->SetPageWidth(757);
    panel->SetPageHeight(568);
    for (int i = 0; i < 8; ++i) {
      auto* thumb = new TThumbItem(form.get(), 0xFF000000u | ((i * 2654435761u) & 0x00FFFFFFu));
      thumb->SetParent(panel);
      thumb->SetLogicalBounds(Bounds(40 + (i % 4) * 175, 90 + (i / 4) * 170, 160, 120));
      items.push_back(thumb);
    }
    for (int i = 0; i < 6; ++i) {
      auto* button = new TButtonItem(form.get(), i % 2 ? u"Next" : u"Play");
      button->SetParent(panel);
      button->SetLogicalBounds(Bounds(40 + i * 115, 500, 100, 36));
      items.push_back(button);
    }
    for (int i = 0; i < 6; ++i) {
      auto* label = new TLabelItem(form.get(), u"Slideshow " + IntToStr(i + 1));
      label->SetParent(panel);
      label->SetLogicalBounds(Bounds(40 + (i % 3) * 230, 20 + (i / 3) * 200 + (i < 3 ? 0 : 215), 220, 40));
      items.push_back(label);
    }
    form->Show();
    Application->ProcessMessages();
    UpdateWindow(panel->Handle());
  }
  TPoint Centre(TDiagramItem* item) {
    return panel->ClientToScreen(TPoint(item->Left() + item->Width() / 2, item->Top() + item->Height() / 2));
  }
  void Settle() {
    Application->ProcessMessages();
    UpdateWindow(panel->Handle());
  }
  // Selects n items spread over the page (every third one), as Ctrl-clicks would.
  void Select(int n) {
    panel->SelectItem(items[0]);
    for (int i = 1; i < n; ++i) items[static_cast<size_t>(i * 3 % items.size())]->SetState(TDiagramItemState::Selected, true);
    Settle();
  }
  // The whole panel painted now.
  double Repaint();
  std::unique_ptr<TForm> form;
  TDiagramPanel* panel = nullptr;
  std::vector<TDiagramItem*> items;
};


double TSurfaceBench::Repaint() {
  const auto start = std::chrono::steady_clock::now();
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return Seconds(start);
}

// The mouse, pressed at `at`, moved back and forth along a diagonal in
// 3-pixel steps, one step a timed iteration (settle: the step handled and
// painted; moved: whether the first step moved what is dragged); then
// released.
void TimedDrag(benchmark::State& state, TPoint at, const std::function<void()>& settle,
               const std::function<bool()>& moved) {
  Headless()->MouseMove(at.X, at.Y);
  Headless()->MouseDown();
  settle();
  std::vector<double> times;
  int step = 0;
  for (auto _ : state) {
    const int dir = (step / 20) % 2 ? -3 : 3;
    ++step;
    at = TPoint(at.X + dir, at.Y + dir / 3);
    const auto start = std::chrono::steady_clock::now();
    Headless()->MouseMove(at.X, at.Y);
    settle();
    times.push_back(Seconds(start));
    if (step == 1 && !moved()) state.SkipWithError("the drag did not move the item");
  }
  Headless()->MouseUp();
  settle();
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["ms_per_step"] = times.empty() ? 0 : sum * 1000 / times.size();
  state.counters["ms_max"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end()) * 1000;
}

void DragSteps(benchmark::State& state, int selected) {
  TSurfaceBench bench;
  bench.Select(selected);
  if (bench.panel->SelectedCount() != selected) state.SkipWithError("the selection did not take");
  const TDiagramRectF before = bench.items[0]->BoundsF();
  TimedDrag(state, bench.Centre(bench.items[0]), [&] { bench.Settle(); },
            [&] { return bench.items[0]->BoundsF().X != before.X; });
}

void BM_FullPaint(benchmark::State& state) {
  TSurfaceBench bench;
  bench.Select(1);
  std::vector<double> times;
  for (auto _ : state) times.push_back(bench.Repaint());
  double sum = 0;
  for (double t : times) sum += t;
  state.counters["ms_per_paint"] = times.empty() ? 0 : sum * 1000 / times.size();
}

void BM_DragOne(benchmark::State& state) { DragSteps(state, 1); }
void BM_DragFive(benchmark::State& state) { DragSteps(state, 5); }

// ---- The designer ------------------------------------------------------------------------------

std::string workDir;
UnicodeString photoFile;

// A landscape-ish photo the slideshows share.
bool WritePhoto(const UnicodeString& path) {
  constexpr int w = 320, h = 240;
  std::vector<std::uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = 0xFF000000u | ((y < 150 ? 0x7FB2E5u : 0x4E8A3Cu) ^ (x & 16));
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()), &bitmap) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

std::unique_ptr<TNVProjDoc> MakeProject(int slideshows) {
  auto doc = std::make_unique<TNVProjDoc>();
  if (!doc->NewProject(pmAdvanced)) return nullptr;
  for (int i = 0; i < slideshows; ++i) {
    TComPtr<ITimeline> show;
    if (!doc->AddSlideshow(show)) return nullptr;
    TComPtr<IPhoto> photo;
    if (!CreatePhotoMedia(photo, photoFile)) return nullptr;
    doc->GetMainTrack(i, 0)->Add(photo.As<ITimelineObj>().Get());
    doc->RelayoutMainTrack(i);
  }
  return doc;
}

struct TDesignerBench {
  explicit TDesignerBench(int slideshows) : doc(MakeProject(slideshows)) {
    form.reset(CreateSkinned<TSkinForm>(nullptr));
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 820, 500);
    form->Show();
    if (!doc) return;
    frame = CreateDVDMenuDesignFrame(form.get(), doc.get());
    frame->SetLibraryPlaces(TMenuLibraryPlaces::Program());
    Application->ProcessMessages();
  }
  void Settle() {
    Application->ProcessMessages();
    if (TDVDMenuPageEx* page = frame->GetCurrentPage()) UpdateWindow(page->Handle());
  }
  std::unique_ptr<TNVProjDoc> doc;
  std::unique_ptr<TSkinForm> form;
  TDVDMenuDesignFrame* frame = nullptr;
};

void BM_DesignerDrag(benchmark::State& state) {
  TDesignerBench bench(6);
  if (!bench.frame) return state.SkipWithError("no project");
  bench.frame->EnterMenuModule();
  bench.Settle();
  TDVDMenuPageEx* page = bench.frame->GetCurrentPage();
  if (!page || page->VisibleFrameCount() != 6) return state.SkipWithError("no page of six frames");
  TDVDMenuFrame* item = page->GetFrame(0);
  page->SelectItem(item);
  bench.frame->OnSelectionChange(item);
  bench.Settle();
  const TRect before = item->GetLogicalRect();
  TimedDrag(state, page->ClientToScreen(TPoint(item->Left() + item->Width() / 2, item->Top() + item->Height() / 2)),
            [&] { bench.Settle(); }, [&] { return item->GetLogicalRect() != before; });
  if (!bench.frame->Modified()) state.SkipWithError("the tools did not hear the drag");
}

void EnterSteps(benchmark::State& state, bool stored) {
  TDesignerBench bench(50);
  if (!bench.frame) return state.SkipWithError("no project");
  bench.frame->EnterMenuModule();
  bench.Settle();
  if (bench.frame->Pages()->Count() != 9) return state.SkipWithError("50 slideshows need 9 pages of six frames");
  for (auto _ : state) {
    if (!stored) bench.doc->ClearDVDMenus();
    const auto start = std::chrono::steady_clock::now();
    bench.frame->EnterMenuModule();
    bench.Settle();
    state.SetIterationTime(Seconds(start));
  }
  if (bench.doc->GetDVDMenuCount() != 9) state.SkipWithError("the menu was not written");
}

void BM_EnterFirst(benchmark::State& state) { EnterSteps(state, false); }
void BM_EnterAgain(benchmark::State& state) { EnterSteps(state, true); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("menusurface", benchtools::TWorkDirUse::Home);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  const UnicodeString bin = WideExtractFilePath(WideParamStr(0));
  LoadLanguages(bin + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
  InitComMgr();
  InitGlobalPaths();
  SetDisplay(std::make_unique<HeadlessDisplay>());
  SkinEngine->SetSkinPath(bin + u"Skin/KVRDefault");
  // The designer's pages come from the shipped 6-frame template.
  if (UserConfig)
    UserConfig->SetString(u"CONFIG", u"DEFAULT_TEMPLATE_PATH",
                          ProgramFolder + u"MenuRes/Template/Simple/Simple Slate.ini");
  photoFile = UTF8ToString(workDir) + u"/photo.png";
  if (!WritePhoto(photoFile)) std::fprintf(stderr, "bench_menusurface: could not write %s\n", UTF8Encode(photoFile).c_str());
  benchmark::RegisterBenchmark("Paint/full", BM_FullPaint)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Drag/one", BM_DragOne)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Drag/five", BM_DragFive)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Designer/drag", BM_DesignerDrag)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Designer/enter50/first", BM_EnterFirst)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RegisterBenchmark("Designer/enter50/again", BM_EnterAgain)
      ->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
