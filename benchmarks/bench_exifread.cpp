// What reading a photo's Exif block costs: the walk's unit costs (entries
// read and stored as property items, value bytes copied) on the layouts
// the tests use, and a camera's block read as each reader reads it: the
// imaging layer's header load (its property items), the facts the media
// probe and the photo editor take, and, for comparison in the same run,
// libexif's reading of the same block (how those two read it before).
//
//   bench_exifread [--benchmark_filter=...]
#include <benchmark/benchmark.h>

extern "C" {
#include <libexif/exif-data.h>
}

#include <vector>

#include "gdiplus/ExifWalk.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/Classes.h"
#include "tests/gdiplus/ExifLayouts.h"

namespace {

using exiflayouts::Bytes;

// The walk alone, every entry's value copied as the imaging layer keeps it.
void BM_ExifWalk(benchmark::State& state, const Bytes& block) {
  gdip::TExifWalk walk;
  for (auto _ : state) {
    std::vector<Bytes> values;
    values.reserve(256);
    walk = gdip::WalkExif(block.data(), block.size(), [&](const gdip::TExifEntry& e) {
      if (values.size() == 256) values.clear();
      values.emplace_back(e.value, e.value + e.size);
    });
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["entries"] = static_cast<double>(walk.entries);
  state.counters["work"] = static_cast<double>(walk.work);
  state.counters["entries_per_s"] =
      benchmark::Counter(static_cast<double>(walk.entries * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["value_bytes_per_s"] =
      benchmark::Counter(static_cast<double>(walk.valueBytes * state.iterations()), benchmark::Counter::kIsRate);
}

// A JPEG's header read by the imaging layer (its pixels are decoded only
// when first needed), its Exif block made property items.
void BM_ImagingHeader(benchmark::State& state, const Bytes& jpeg) {
  for (auto _ : state) {
    TPointerStream in(jpeg.data(), static_cast<Int64>(jpeg.size()));
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(&in, &image) != Ok) {
      state.SkipWithError("not read");
      return;
    }
    GdipDisposeImage(image);
  }
}

void BM_Facts(benchmark::State& state, const Bytes& block) {
  for (auto _ : state) benchmark::DoNotOptimize(gdip::ReadExifFacts(block.data(), block.size()));
}

// The media probe's and photo editor's reading of the same block before:
// libexif's whole load, then the orientation and dates looked up.
void BM_Libexif(benchmark::State& state, const Bytes& block) {
  Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), block.begin(), block.end());
  for (auto _ : state) {
    ExifData* exif = exif_data_new_from_data(app1.data(), static_cast<unsigned>(app1.size()));
    benchmark::DoNotOptimize(exif_data_get_entry(exif, EXIF_TAG_ORIENTATION));
    for (ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_DATE_TIME})
      benchmark::DoNotOptimize(exif_data_get_entry(exif, tag));
    exif_data_unref(exif);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::uintptr_t token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  using namespace exiflayouts;
  static const Bytes camera = Camera(), honest = Honest(), loop = DirectoriesInALoop(3, 1000),
                     large = DirectoriesInALoop(3, 1000, 16384);
  static const Bytes cameraJpeg = JpegWithExif(camera), plainJpeg = JpegWithExif({});
  benchmark::RegisterBenchmark("ExifWalk/camera", BM_ExifWalk, camera);
  benchmark::RegisterBenchmark("ExifWalk/honest", BM_ExifWalk, honest);
  benchmark::RegisterBenchmark("ExifWalk/loop-3x1000", BM_ExifWalk, loop);
  benchmark::RegisterBenchmark("ExifWalk/loop-3x1000-values-16k", BM_ExifWalk, large);
  benchmark::RegisterBenchmark("ImagingHeader/camera", BM_ImagingHeader, cameraJpeg);
  benchmark::RegisterBenchmark("ImagingHeader/no-exif", BM_ImagingHeader, plainJpeg);
  benchmark::RegisterBenchmark("Facts/camera", BM_Facts, camera);
  benchmark::RegisterBenchmark("Libexif/camera", BM_Libexif, camera);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  GdiplusShutdown(token);
  return 0;
}
