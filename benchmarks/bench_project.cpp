// Opening and saving a large project: 2,000 photos and 50 video clips over
// four slideshows, with captions. Opening takes the media information the
// project file recorded; no photo is decoded (the counters say so), and the
// variant with every recorded stamp outdated shows the header-only probing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "BenchWorkDir.h"
#include "projectmodel/ModelTestSupport.h"
#include "projectmodel/MediaProbe.h"
#include "core/WideFileUtils.h"

namespace {

using pm::TModelModule;
using pmtest::Make;
using pmtest::ReadBytes;
using pmtest::WriteBytes;

// All work happens in the constructor, and the members keep only the paths. Work is declared
// first, so the folder exists before the body asks for its path and outlives the strings when the
// fixture goes away.
struct TBenchProject {
  benchtools::TBenchWorkDir Work{"project", benchtools::TWorkDirUse::Files};
  UnicodeString Folder;
  UnicodeString File;
  UnicodeString Outdated;  // the same project with every recorded stamp outdated

  TBenchProject() {
    av_log_set_level(AV_LOG_QUIET);
    Folder = UTF8ToString(Work.Path()) + u"/";
    WideForceDirectories(Folder + u"Photos");
    WideForceDirectories(Folder + u"Clips");
    File = Folder + u"Big.kvr";
    Outdated = Folder + u"Outdated.kvr";
    // The clip is encoded once and its bytes kept in memory. Each project clip is then a plain
    // file copy of them, which spares 49 further encodings, and the source is deleted because no
    // slideshow refers to it.
    const UnicodeString clip = Folder + u"clip.mp4";
    pmtest::MakeMediaFile(clip, 3, true, true);
    const std::string clipBytes = ReadBytes(clip);
    WideDeleteFile(clip);

    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    doc->New(Folder);
    doc->SetMode(pmAdvanced);
    TComPtr<ITimelineMgr> manager;
    doc->GetTimelineMgr(manager.Put());
    for (int s = 0; s < 4; ++s) {
      TComPtr<ITimeline> show;
      manager->CreateSlideshow(show.Put());
      show->SetName(u"Slideshow " + IntToStr(s + 1));
      manager->Append(show.Get());
      TComPtr<ITrackGroup> main, subtitles;
      show->GetMainGroup(main.Put());
      show->GetSubtitleGroup(subtitles.Put());
      TComPtr<ITimelineTrack> track, captions;
      main->GetTrack(0, track.Put());
      subtitles->GetTrack(0, captions.Put());
      // s * 500 + i numbers the photos through all four slideshows, so no two share a file: s = 2,
      // i = 7 gives IMG_1007.jpg. The same number varies the width from 96 to 112 pixels.
      for (int i = 0; i < 500; ++i) {
        const UnicodeString path = Folder + u"Photos/IMG_" + IntToStr(s * 500 + i) + u".jpg";
        pmtest::MakePicture(path, 96 + (s * 500 + i) % 17, 64);
        auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
        photo->LoadFile(path);
        photo.As<ITransition>()->SetTransition(WordTrue);
        photo.As<ITransition>()->SetTransitionID(u"Fade");
        photo.As<ITransition>()->SetLeadIn(DefaultTransitionLength / 2);
        track->Add(photo.As<ITimelineObj>().Get());
        // i = 0, 10, ..., 490 gives clip0 to clip49, each added right after the photo of that i.
        if (s == 0 && i % 10 == 0) {  // 50 clips in the first slideshow
          const UnicodeString clipPath = Folder + u"Clips/clip" + IntToStr(i / 10) + u".mp4";
          WriteBytes(clipPath, clipBytes);
          auto video = Make<IAVMedia>(TModelModule::AVElement, CLSID_VideoMedia);
          video->LoadFile(clipPath);
          track->Add(video.As<ITimelineObj>().Get());
        }
        // Every tenth photo index gets a caption, 50 per slideshow. Its times count default photo
        // lengths, not the track's real layout: i = 20 runs from 20 to 21 lengths, whatever clips
        // stand before that photo.
        if (i % 10 == 0) {
          auto caption = Make<ITimelineObj>(TModelModule::AVElement, CLSID_Subtitle);
          caption.As<ISubtitle>()->SetText(u"Caption " + IntToStr(i));
          caption->SetTimes(DefaultPhotoLength * i, DefaultPhotoLength * (i + 1));
          captions->Add(caption.Get());
        }
      }
      track->Relayout(0);
    }
    doc->Save(File, nullptr);
    const std::string bytes = ReadBytes(File);
    const std::string key = " modified=\"";
    std::string outdated;
    size_t from = 0;
    // Each pass copies the text up to and including the opening quote, writes 1 as the new value
    // and moves from to the old closing quote, so modified="1234" becomes modified="1". The space
    // that begins the key keeps longer attribute names ending in the same word from matching.
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, from)) {
      outdated.append(bytes, from, at + key.size() - from);
      outdated += '1';
      from = bytes.find('"', at + key.size());
    }
    // The text after the last stamp; with no stamp found, from is still 0 and this copies the
    // whole file.
    outdated.append(bytes, from, std::string::npos);
    WriteBytes(Outdated, outdated);
  }
};

// Built on the first call and shared by the benchmarks. They call it before their timed loops, so
// making the media files is never measured.
TBenchProject& Project() {
  static TBenchProject project;
  return project;
}

void Open(benchmark::State& state, const UnicodeString& file) {
  for (auto _ : state) {
    state.PauseTiming();
    pm::ResetProbeCache();  // nothing known from earlier opens
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    state.ResumeTiming();
    if (FAILED(doc->Open(file, nullptr))) state.SkipWithError("open failed");
    state.PauseTiming();
    // Timing has to run again by the end of the body, because the next pass starts by pausing it.
    doc.Reset();  // freeing 2,000 elements is not opening
    state.ResumeTiming();
  }
  const pm::TProbeStats stats = pm::GetProbeStats();
  state.counters["header_reads"] = static_cast<double>(stats.HeaderReads);
  state.counters["container_opens"] = static_cast<double>(stats.ContainerOpens);
  state.counters["bytes"] = static_cast<double>(ReadBytes(file).size());
}

void BM_OpenProject(benchmark::State& state) {
  Open(state, Project().File);
  // Open only reports the counters; here a nonzero one makes the run an error, since its time
  // would then include reading media.
  if (pm::GetProbeStats().HeaderReads != 0 || pm::GetProbeStats().ContainerOpens != 0)
    state.SkipWithError("opening read media files");
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

void BM_OpenProjectMediaChanged(benchmark::State& state) { Open(state, Project().Outdated); }
BENCHMARK(BM_OpenProjectMediaChanged)->Unit(benchmark::kMillisecond);

// The document is opened once, outside the timing. Saving goes to a separate file, overwritten
// from the second pass on, so the project the other benchmarks open stays as built.
void BM_SaveProject(benchmark::State& state) {
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->Open(Project().File, nullptr);
  const UnicodeString target = Project().Folder + u"Saved.kvr";
  for (auto _ : state)
    if (FAILED(doc->Save(target, nullptr))) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_SaveTempCopy(benchmark::State& state) {
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->Open(Project().File, nullptr);
  const UnicodeString target = Project().Folder + u"TempPrj.tempxdss";
  for (auto _ : state)
    if (FAILED(doc->SaveTempCopy(target))) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveTempCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
