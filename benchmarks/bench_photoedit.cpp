// The photo editor's picture library on a generated 6000 x 4000 JPEG with a
// 4:3 crop, its view 1280 x 720 on the headless display:
//   - a colour-slider change (the hue through "Hue Saturation Lightness",
//     as the editor's slider sends it) to the view's new pixels painted, at
//     zoom 100 and at zoom 300 (aim: under 50 ms);
//   - a full-size save with the crop, a quarter turn, the colour
//     adjustment and a filter, against ImageMagick's `convert` making the
//     same crop and modulation and writing it (aim: no slower).
// The `convert` half is skipped when the tool is not installed.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "companions/include/PictureEdit.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/Windows.h"

#include "BenchTools.h"
#include "BenchWorkDir.h"

namespace {

// Drives the picture library PictureEdit.so through functions looked up at run time, on a photo
// generated at start-up. main prepares everything in a fixed order: photo, display, library,
// parent window, view, opened picture, crop. The library's functions take no handle, so the
// benchmarks all work on that one open picture, and what one applies is still there for the next.
// ImageMagick's convert then works from the same photo file, with the crop rectangle read from the
// library.
constexpr int kWidth = 6000, kHeight = 4000;

std::string workDir, photo, convertTool;
// Both are set once in main; Paint needs view, so it must not run before the library has created
// its window.
HWND parent = nullptr, view = nullptr;

// Filled by Load in main, which gives up if an entry is missing, so the benchmarks call through
// these pointers without checking them.
struct TLibrary {
  TpeCreatePictureEditView CreateView = nullptr;
  TpeOpenPictureFile Open = nullptr;
  TpeSaveEditedPictrue Save = nullptr;
  TpeSetCropType SetCropType = nullptr;
  TpeCropImage Crop = nullptr;
  TpeApplyFilterEffect Apply = nullptr;
  TpeZoomInZoomOutPicture Zoom = nullptr;
  TpeRotateImage2 Turn = nullptr;
  TpeGetImageCropRect CropRect = nullptr;
} pe;

template <class F>
bool Load(void* module, const char* name, F& f) {
  // The cast takes the type from the field passed in and nothing checks it against the library, so
  // the field's type must match the exported function.
  f = reinterpret_cast<F>(dlsym(module, name));
  if (!f) std::fprintf(stderr, "bench_photoedit: %s missing\n", name);
  return f != nullptr;
}

// A landscape-like picture with fine detail, so the JPEG is of a photo's size.
bool MakePhoto(const std::string& path) {
  std::vector<unsigned char> rgb(std::size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* p = &rgb[(std::size_t(y) * kWidth + x) * 3];
      const double u = double(x) / kWidth, v = double(y) / kHeight;
      // Gives a grain of 0 to 15 computed from the position alone, so the picture is the same on
      // every run.
      const int grain = ((x * 7 + y * 13) ^ (x * y)) & 15;
      // The constants keep each channel within a byte: red peaks below 60 + 150 + 15 = 225, green
      // stays between 60 and 235, and blue between 60 and 215. Larger factors could wrap around
      // and leave hard edges.
      p[0] = (unsigned char)std::lround(60 + 150 * u + grain);
      p[1] = (unsigned char)std::lround(80 + 120 * v + 20 * std::sin(x * 0.01) + grain);
      p[2] = (unsigned char)std::lround(200 - 140 * v + grain);
    }
  tjhandle h = tjInitCompress();
  // A null buffer with size 0 makes tjCompress2 allocate the output itself, which is why tjFree
  // releases it.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = tjCompress2(h, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) == 0;
  if (ok) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(size));
  tjFree(out);
  tjDestroy(h);
  return ok;
}

void Paint() {
  InvalidateRect(view, nullptr, FALSE);
  // UpdateWindow has the invalidated view painted before it returns, so the painting falls inside
  // the timed iteration.
  UpdateWindow(view);
}

void BM_SliderChange(benchmark::State& state) {
  pe.Zoom(int(state.range(0)));
  int hue = 40;
  const int warm[4] = {hue, 50, 50, 0};
  pe.Apply(16, warm);
  Paint();  // the zoom's proxy decoded before the timing
  for (auto _ : state) {
    // The hue goes 60, 40, 60 and so on, starting from the 40 applied above, so every iteration
    // sends a real change and not the values already set.
    hue = hue == 60 ? 40 : 60;
    const int values[4] = {hue, 55, 50, 0};
    pe.Apply(16, values);
    Paint();
  }
}

void BM_Save(benchmark::State& state) {
  const int adjust[4] = {55, 60, 55, 0}, contrast[4] = {60, 0, 0, 0}, oldPhoto[4] = {60, 0, 0, 0};
  // The turn and the three effects are set up before the loop, so the iterations time just the
  // save.
  pe.Zoom(100);
  pe.Turn(1);
  pe.Apply(16, adjust);
  pe.Apply(17, contrast);
  pe.Apply(15, oldPhoto);
  const std::string target = workDir + "/saved.jpg";
  for (auto _ : state)
    if (!pe.Save(UTF8ToString(target).c_str())) state.SkipWithError("the save failed");
}

void BM_Convert(benchmark::State& state) {
  float l = 0, t = 0, r = 0, b = 0;
  pe.CropRect(&l, &t, &r, &b);
  // Builds ImageMagick's WxH+X+Y form, with fractions cut off: a rectangle from (333.4, 0) to
  // (5666.7, 4000) becomes 5333x4000+333+0.
  const std::string geometry = std::to_string(int(r - l)) + "x" + std::to_string(int(b - t)) + "+" +
                               std::to_string(int(l)) + "+" + std::to_string(int(t));
  for (auto _ : state) {
    const double s = benchtools::RunToolSeconds({convertTool, photo, "-crop", geometry, "+repage", "-modulate",
                                                 "110,120,105", "-quality", "92", workDir + "/convert.jpg"});
    if (s < 0) state.SkipWithError("convert failed");
    state.SetIterationTime(s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const benchtools::TBenchWorkDir work("photoedit", benchtools::TWorkDirUse::HomeAndTemp);
  if (!work.Ok()) return 1;
  workDir = work.Path();
  photo = workDir + "/photo.jpg";
  if (!MakePhoto(photo)) return 1;
  SetDisplay(std::make_unique<HeadlessDisplay>());
  const std::string module = UTF8Encode(WideExtractFilePath(WideParamStr(0))) + "PictureEdit.so";
  // RTLD_NOW resolves the library's functions at load, so an unresolved one is reported here and
  // not in the middle of a measurement. The library is never closed, which keeps the pointers in
  // pe valid.
  void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "bench_photoedit: %s\n", dlerror());
    return 1;
  }
  // The chain stops at the first function not found, so one name is printed even if several are
  // missing.
  if (!Load(library, "peCreatePictureEditView", pe.CreateView) || !Load(library, "peOpenPictureFile", pe.Open) ||
      !Load(library, "peSaveEditedPictrue", pe.Save) || !Load(library, "peSetCropType", pe.SetCropType) ||
      !Load(library, "peCropImage", pe.Crop) || !Load(library, "peApplyFilterEffect", pe.Apply) ||
      !Load(library, "peZoomInZoomOutPicture", pe.Zoom) || !Load(library, "peRotateImage2", pe.Turn) ||
      !Load(library, "peGetImageCropRect", pe.CropRect))
    return 1;
  WNDCLASSEX wc;
  wc.lpfnWndProc = &DefWindowProc;
  wc.lpszClassName = u"BenchPhotoEdit";
  RegisterClassEx(&wc);
  parent = CreateWindowEx(0, u"BenchPhotoEdit", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 720, nullptr, nullptr,
                          nullptr, nullptr);
  if (!pe.CreateView(parent, 0, 0, 1280, 720) || !pe.Open(UTF8ToString(photo).c_str())) {
    std::fprintf(stderr, "bench_photoedit: the view or the photo did not open\n");
    return 1;
  }
  // CreateView's result is used just as success or failure, so the view's handle is fetched as the
  // parent's child window. This has to come after CreateView.
  view = GetWindow(parent, GW_CHILD);
  // Cropping once here, before any benchmark, gives the slider, the save and convert the same crop
  // to work with.
  pe.SetCropType(2);
  pe.Crop();
  convertTool = benchtools::FindTool("convert");
  // Benchmarks run in the order registered, so the slider is timed before BM_Save adds its turn
  // and filters to the shared picture.
  benchmark::RegisterBenchmark("SliderChange/zoom", BM_SliderChange)
      ->Arg(100)->Arg(300)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Save/crop+turn+adjust+filter", BM_Save)
      ->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
  // Manual time, because BM_Convert passes on the seconds measured by RunToolSeconds.
  if (!convertTool.empty())
    benchmark::RegisterBenchmark("convert/crop+modulate", BM_Convert)
        ->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
  else
    std::fprintf(stderr, "bench_photoedit: convert not found, the comparison is skipped\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
