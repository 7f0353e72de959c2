// What the burn loop's record of a DVD folder costs: a DVD-sized folder
// (VIDEO_TS with three 1-GiB title VOBs, a fourth of 0.3 GiB and the small
// IFO and BUP files, 4.3 GiB in all, as a single-layer disc holds) written
// once in a scratch folder, then
//  - BM_ReadOnly: every file read through once (1-MiB reads), the least a
//    burn costs, since the burner reads the whole folder for each copy;
//  - BM_TakeDigests: the record taken with each file's SHA-256 digest
//    (after the folder is made; before the first copy);
//  - BM_CheckFull: the check before each copy (sizes, listing, digests);
//  - BM_CheckSizes: the sizes-only check made before a folder is told as
//    kept.
// The page cache holds the folder after the first pass, as it mostly does
// just after the DVD author wrote it; BENCH_MADE_COLD=1 drops this
// folder's pages before each pass (posix_fadvise) to read it from the disk.
// BENCH_MADE_GIB sets the folder's size (4.3 unless given). Run by hand.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchWorkDir.h"
#include "output/MadeRecord.h"
#include "platform/rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

struct TDvdFolder {
  std::string root;
  std::vector<std::string> files;
  std::int64_t bytes = 0;
};

void WriteFile(const std::string& path, std::int64_t size, std::mt19937_64& random) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  for (std::int64_t done = 0; done < size;) {
    for (auto& word : block) word = random();
    const std::int64_t n = std::min<std::int64_t>(size - done, std::int64_t(block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), n);
    done += n;
  }
}

const TDvdFolder& Folder() {
  static const benchtools::TBenchWorkDir work("maderecord", benchtools::TWorkDirUse::Home);
  static const TDvdFolder folder = [] {
    TDvdFolder made;
    made.root = work.Path() + "/Project_DVD";
    const std::string titles = made.root + "/VIDEO_TS";
    fs::create_directories(titles);
    fs::create_directories(made.root + "/AUDIO_TS");
    const char* gib = std::getenv("BENCH_MADE_GIB");
    const double total = (gib ? std::atof(gib) : 4.3) * double(1 << 30);
    std::mt19937_64 random(7);
    const std::int64_t small = 64 * 1024;
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP"}) {
      WriteFile(titles + "/" + name, small, random);
      made.files.push_back(titles + "/" + name);
      made.bytes += small;
    }
    for (int i = 1; made.bytes < std::int64_t(total); ++i) {
      const std::int64_t size = std::min<std::int64_t>(std::int64_t(1) << 30, std::int64_t(total) - made.bytes);
      const std::string path = titles + "/VTS_01_" + std::to_string(i) + ".VOB";
      WriteFile(path, size, random);
      made.files.push_back(path);
      made.bytes += size;
    }
    std::fprintf(stderr, "DVD folder of %.2f GiB in %s\n", double(made.bytes) / double(1 << 30), made.root.c_str());
    return made;
  }();
  return folder;
}

void DropCacheWhenCold() {
  const char* cold = std::getenv("BENCH_MADE_COLD");
  if (!cold || std::string(cold) != "1") return;
  for (const std::string& path : Folder().files) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

void BM_ReadOnly(benchmark::State& state) {
  const TDvdFolder& folder = Folder();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    state.PauseTiming();
    DropCacheWhenCold();
    state.ResumeTiming();
    for (const std::string& path : folder.files) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      while (::read(fd, buffer.data(), buffer.size()) > 0) {
      }
      ::close(fd);
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * folder.bytes);
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TakeDigests(benchmark::State& state) {
  const TDvdFolder& folder = Folder();
  for (auto _ : state) {
    state.PauseTiming();
    DropCacheWhenCold();
    state.ResumeTiming();
    TMadeRecord record;
    if (!record.Take(UTF8ToString(folder.root), true)) state.SkipWithError("cannot read the folder");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * folder.bytes);
}
BENCHMARK(BM_TakeDigests)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckFull(benchmark::State& state) {
  const TDvdFolder& folder = Folder();
  TMadeRecord record;
  record.Take(UTF8ToString(folder.root), true);
  for (auto _ : state) {
    state.PauseTiming();
    DropCacheWhenCold();
    state.ResumeTiming();
    if (record.FirstChanged(true)) state.SkipWithError("the folder changed");
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * folder.bytes);
}
BENCHMARK(BM_CheckFull)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckSizes(benchmark::State& state) {
  const TDvdFolder& folder = Folder();
  TMadeRecord record;
  record.Take(UTF8ToString(folder.root), false);
  for (auto _ : state)
    if (record.FirstChanged(false)) state.SkipWithError("the folder changed");
}
BENCHMARK(BM_CheckSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
