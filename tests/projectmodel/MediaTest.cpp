// Media probing, pictures and thumbnails of elements, media clips under
// range operations, and the companion modules through the loader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "../gdiplus/EncodedPictures.h"
#include "ExifFixtures.h"
#include "ModelTestSupport.h"
#include "mediatime/LateStartClip.h"
#include "../mediatime/DamagedClips.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/MediaRender.h"
#include "projectmodel/ModelBase.h"
#include "core/ComMgr.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

using namespace pmtest;
using pm::TModelModule;

namespace {

// The fixtures, made once for every test of this file.
struct TMediaFiles {
  // Dir comes first because members are initialised in the order they are declared and each path
  // below is built from it. It is also destroyed last.
  TTempFolder Dir{"lumivo-model"};
  UnicodeString Jpeg = Dir.WSub(u"rotated.jpg");
  UnicodeString Png = Dir.WSub(u"plain.png");
  UnicodeString Clip = Dir.WSub(u"clip.mp4");
  UnicodeString Silent = Dir.WSub(u"silent.mp4");
  UnicodeString Wav = Dir.WSub(u"tone.wav");
  UnicodeString Mp3 = Dir.WSub(u"tone.mp3");
  std::string VideoEncoder;

  // EXPECT rather than ASSERT, as the latter returns from its function and cannot stand in a
  // constructor. A fixture that fails is reported in the test that first calls Files(), and the
  // remaining ones are still made.
  TMediaFiles() {
    EXPECT_TRUE(MakeJpegWithExif(Jpeg, 80, 60, 6, "2021:05:06 07:08:09"));
    EXPECT_TRUE(MakePicture(Png, 64, 48));
    const TMadeMedia clip = MakeMediaFile(Clip, 2, true, true);
    EXPECT_TRUE(clip.Ok);
    VideoEncoder = clip.VideoEncoder;
    EXPECT_TRUE(MakeMediaFile(Silent, 2, true, false).Ok);
    EXPECT_TRUE(MakeMediaFile(Wav, 2, false, true).Ok);
    EXPECT_TRUE(MakeMediaFile(Mp3, 2, false, true).Ok);
  }
};

// Built at the first call, so a run whose chosen tests need no fixtures encodes nothing. All later
// callers share the same files and must leave them as they are; a test that damages or rewrites a
// file makes its own in a folder of its own.
const TMediaFiles& Files() {
  static TMediaFiles files;
  return files;
}

std::mutex logLock;
std::vector<UnicodeString> logLines;
// Handed to SetModelLogSink as a plain function, which can carry no state of its own; hence the
// lines gather in a variable of the namespace, and the lock covers calls from more than one
// thread.
void KeepLog(const UnicodeString& line) {
  std::lock_guard<std::mutex> lock(logLock);
  logLines.push_back(line);
}

// The size of a picture file as the imaging layer reads it.
std::pair<int, int> PictureSize(const UnicodeString& path) {
  GpImage* image = nullptr;
  // A file that does not load gives 0 x 0, which equals no size asked for in these tests, so the
  // comparison in the caller fails with a readable message.
  if (GdipLoadImageFromFile(path.c_str(), &image) != Ok) return {0, 0};
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  GdipDisposeImage(image);
  return {static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

TEST(MediaProbe, ReadsPicturesVideosAndSound) {
  const TMediaFiles& f = Files();
  // Made with libx264 where installed (MPEG-4 part 2 otherwise).
  RecordProperty("video_encoder", f.VideoEncoder);

  // Loading goes through IAVMedia for each kind of element; the kind's own interface, asked of the
  // same object, then gives the details.
  auto jpeg = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
  ASSERT_EQ(jpeg->LoadFile(f.Jpeg), S_OK);
  Integer width = 0, height = 0;
  // The pixels are stored 80 wide and 60 high. Orientation 6 stands for a quarter turn, so the two
  // sides change places and the element reports 60 x 80.
  jpeg.As<IPhoto>()->GetWidth(&width);
  jpeg.As<IPhoto>()->GetHeight(&height);
  EXPECT_EQ(width, 60);  // orientation 6: shown turned
  EXPECT_EQ(height, 80);
  TDateTime taken = 0;
  EXPECT_EQ(jpeg.As<IPhoto>()->GetDateTaken(&taken), S_OK);
  // A TDateTime counts days, so 1e-6 is about 0.09 s. One second is about 1.16e-5 days: a time
  // wrong by a single second would fail.
  EXPECT_NEAR(taken, EncodeDateTime(2021, 5, 6, 7, 8, 9, 0), 1e-6);

  auto png = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
  ASSERT_EQ(png->LoadFile(f.Png), S_OK);
  png.As<IPhoto>()->GetWidth(&width);
  png.As<IPhoto>()->GetHeight(&height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // S_FALSE is a success code: a picture without a date is no error, and a caller that tests with
  // FAILED alone would take the date as present.
  EXPECT_EQ(png.As<IPhoto>()->GetDateTaken(&taken), S_FALSE);

  // The references bind to the fixture's strings and to the class constants, which all outlive the
  // table, so no path is copied.
  struct {
    const UnicodeString& File;
    const GUID& Class;
    bool Video;
    Integer AudioStreams;
  } clips[] = {{f.Clip, CLSID_VideoMedia, true, 1},
               {f.Silent, CLSID_VideoMedia, true, 0},
               {f.Wav, CLSID_AudioMedia, false, 1},
               {f.Mp3, CLSID_AudioMedia, false, 1}};
  for (const auto& c : clips) {
    SCOPED_TRACE(UTF8Encode(c.File));
    auto media = Make<IAVMedia>(TModelModule::AVElement, c.Class);
    ASSERT_EQ(media->LoadFile(c.File), S_OK);
    TMediaInfo info;
    media->GetMediaInfo(&info);
    // Lengths count units of 100 ns, 1e7 to the second. The tolerance leaves room for codecs that
    // work in whole frames: an MP3 frame of 1152 samples at 44100 Hz lasts about 26 ms.
    EXPECT_NEAR(info.Duration / 1e7, 2.0, 0.1);
    EXPECT_EQ(info.AudioStreams, c.AudioStreams);
    TMediaTime duration = 0;
    media.As<ITimelineObj>()->GetDuration(&duration);
    // An element that has not been trimmed takes exactly the probed length on the timeline, so
    // this comparison needs no tolerance.
    EXPECT_EQ(duration, info.Duration);
    if (c.Video) {
      auto video = media.As<IVideo>();
      video->GetWidth(&width);
      video->GetHeight(&height);
      // The fixture asked for no size and no frame rate, so 160 x 120 and 25 are the defaults of
      // MakeMediaFile and its look. Changing those defaults means changing these numbers.
      EXPECT_EQ(width, 160);
      EXPECT_EQ(height, 120);
      double rate = 0;
      video->GetFrameRate(&rate);
      EXPECT_NEAR(rate, 25.0, 0.01);
      TComPtr<IAudio> sound;
      video->GetAudio(sound.Put());
      // The pointer is what counts here: a clip with a sound stream hands out an audio object, the
      // silent one leaves the pointer empty.
      EXPECT_EQ(static_cast<bool>(sound), c.AudioStreams > 0);
    } else {
      EXPECT_EQ(info.SampleRate, 44100);
      EXPECT_EQ(info.Channels, 2);
    }
  }
}

TEST(MediaProbe, UnreadableFilesFailWithALogLineAndChangeNothing) {
  const TMediaFiles& f = Files();
  TTempFolder dir{"lumivo-model"};
  const UnicodeString noise = dir.WSub(u"noise.mp4"), cut = dir.WSub(u"cut.jpg"), text = dir.WSub(u"text.png"),
                      huge = dir.WSub(u"huge.gif");
  // One byte repeated 4096 times, under a name that promises a video: the extension alone must not
  // be enough for the load to succeed.
  WriteBytes(noise, std::string(4096, '\x5A'));
  WriteBytes(cut, "\xFF\xD8\xFF\xE0\x00\x10JFIF");
  WriteBytes(text, "not a picture at all");
  // 35 bytes declaring 16000 x 10000: above the decoding budget, so refused
  // when added rather than failing later at every drawing.
  WriteBytes(huge, std::string("GIF89a\x80\x3e\x10\x27\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                               ",\x00\x00\x00\x00\x80\x3e\x10\x27\x00\x02\x02\x44\x01\x00;",
                               35));
  // Set before the first load so that the failures below are caught; it has to be taken away again
  // before the test ends, see the call with nullptr.
  pm::SetModelLogSink(KeepLog);
  // Two kinds of failure are mixed here. The damaged files cannot be read at all, while the PNG
  // and the silent clip are good files given to the wrong class: a picture as a video, and a clip
  // without sound as audio.
  const struct {
    const UnicodeString& File;
    const GUID& Class;
  } cases[] = {{noise, CLSID_VideoMedia}, {cut, CLSID_PhotoMedia}, {text, CLSID_PhotoMedia},
               {noise, CLSID_AudioMedia}, {f.Png, CLSID_VideoMedia}, {f.Silent, CLSID_AudioMedia},
               {huge, CLSID_PhotoMedia}};
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.File));
    // The noise file appears twice, once as video and once as audio. Without clearing, the line
    // from its first failure would satisfy the search in the second.
    logLines.clear();
    auto media = Make<IAVMedia>(TModelModule::AVElement, c.Class);
    EXPECT_TRUE(FAILED(media->LoadFile(c.File)));
    WideString file;
    media->GetFileName(&file);
    // A new element has no file name, and after the failed load it must still have none: nothing
    // of the refused file may stick.
    EXPECT_TRUE(file.empty());
    bool named = false;
    // Some line has to contain the full path. The wording around it is left open, so messages can
    // change without touching this test.
    for (const UnicodeString& line : logLines) named = named || line.find(c.File) != UnicodeString::npos;
    EXPECT_TRUE(named);
  }
  // Otherwise KeepLog would go on collecting the lines of whatever tests run after this one in the
  // same process.
  pm::SetModelLogSink(nullptr);
  auto missing = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
  // A file that does not exist gets its own code, so a caller can tell it from one that exists but
  // cannot be read.
  EXPECT_EQ(missing->LoadFile(dir.WSub(u"absent.jpg")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// A BMP's height is negative for rows stored top-down; its size is the
// height without the sign. The most negative height has no such size: the
// header is refused as unreadable, not turned into a size by an overflow.
TEST(MediaProbe, BmpHeightsOfEitherSignAndTheOneWithoutACounterpart) {
  TTempFolder dir{"lumivo-model"};
  const UnicodeString unreadable = u"the picture's header cannot be read";
  // INT32_MIN + 1 has the counterpart 2147483647, so it is a valid height that is merely too
  // large. INT32_MIN would need 2147483648, which a 32-bit integer cannot hold, and it ends with 0
  // among the unreadable ones. An empty Error means that the probe succeeds.
  const struct {
    std::int32_t Height;
    UnicodeString Error;
  } cases[] = {{48, u""},
               {-48, u""},
               {INT32_MIN + 1, u"the picture is larger than the program decodes"},
               {INT32_MIN, unreadable},
               {0, unreadable}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Height);
    // 41 bytes: the file header and the start of a 40-byte info header
    // (width 64, the height, planes, bits a pixel and zeros).
    std::string bmp = std::string("BM") + std::string(12, '\0') + std::string("\x28\0\0\0\x40\0\0\0", 8);
    // BMP fields are little-endian. The cast to unsigned comes before the shift so that negative
    // heights give their plain bit pattern: -48 is 0xFFFFFFD0 and is written as D0 FF FF FF.
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(static_cast<std::uint32_t>(c.Height) >> (8 * i)));
    bmp += std::string("\x01\0\x18\0", 4);  // one plane, 24 bits a pixel
    // So far there are 14 bytes of file header, 8 of info header, 4 of height and 4 of planes and
    // bits, 30 together; 11 zeros fill it up to 41.
    bmp.resize(41, '\0');
    ASSERT_EQ(bmp.size(), 41u);
    const UnicodeString path = dir.WSub(u"picture.bmp");
    WriteBytes(path, bmp);
    // The cases share one path and one length and follow each other quickly, so a result kept from
    // the case before could otherwise answer for this one.
    pm::ResetProbeCache();
    pm::TProbeInfo info;
    UnicodeString error;
    EXPECT_EQ(pm::ProbeMedia(path, info, error), c.Error.empty());
    EXPECT_EQ(error, c.Error) << UTF8Encode(error);
    if (c.Error.empty()) {
      // The same size is expected for 48 and -48: the sign tells the order of the rows and must
      // not show in the result.
      EXPECT_EQ(info.Width, 64);
      EXPECT_EQ(info.Height, 48);
    }
  }
}

// A TIFF's size comes from its first directory alone, as every other
// picture's from its header: the pixels are neither decoded nor read (here
// they are not even in the file).
TEST(MediaProbe, TiffsAreReadByTheirDirectoryAlone) {
  TTempFolder dir{"lumivo-model"};
  auto headerOnly = [](int w, int h) {
    // The painter does nothing, and what comes back is short enough to hold no pixels at all; the
    // length check in the loop below makes sure of it.
    const encoded::Bytes b = encoded::EncodeTiff(w, h, {0, 0, false, false}, [](int, std::uint8_t*) {});
    return std::string(b.begin(), b.end());
  };
  std::string badDirectory = headerOnly(64, 48);
  // Bytes 4 to 7 of a TIFF header give the place of the first directory, so changing one of them
  // is enough to lose it.
  badDirectory[4] = '\xF0';  // the directory lies beyond the end
  // The first case has 1804 x 32811 = 59,191,044 pixels and passes; the second has 9000 x 9000 =
  // 81,000,000 and is refused although its longer side is far shorter. The refusal therefore does
  // not follow from the longer side.
  const struct {
    const char* Name;
    std::string Bytes;
    UnicodeString Error;
    Integer Width, Height;
  } cases[] = {{"tall", headerOnly(1804, 32811), u"", 1804, 32811},
               {"over the budget", headerOnly(9000, 9000), u"the picture is larger than the program decodes", 0, 0},
               {"no directory", badDirectory, u"the picture's header cannot be read", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Guards the point of the test: tens of millions of pixels cannot lie in fewer than 400 bytes,
    // so a probe that succeeds cannot have read them.
    ASSERT_LT(c.Bytes.size(), 400u);
    const UnicodeString path = dir.WSub(u"picture.tif");
    WriteBytes(path, c.Bytes);
    pm::ResetProbeCache();
    pm::TProbeInfo info;
    UnicodeString error;
    EXPECT_EQ(pm::ProbeMedia(path, info, error), c.Error.empty());
    EXPECT_EQ(error, c.Error) << UTF8Encode(error);
    // The structure is new in each round, so for a refused file this shows that the probe left no
    // half-filled size or format behind.
    EXPECT_EQ(info.Width, c.Width);
    EXPECT_EQ(info.Height, c.Height);
    EXPECT_EQ(info.Format, c.Error.empty() ? u"tiff" : u"");
  }
}

TEST(MediaProbe, ResultsAreKeptWhileTheFileIsUnchanged) {
  TTempFolder dir{"lumivo-model"};
  const UnicodeString png = dir.WSub(u"kept.png");
  ASSERT_TRUE(MakePicture(png, 30, 20));
  pm::TProbeInfo info;
  UnicodeString error;
  // The counters run on through the whole process and other tests add to them, so only differences
  // from this snapshot mean anything.
  const pm::TProbeStats before = pm::GetProbeStats();
  ASSERT_TRUE(pm::ProbeMedia(png, info, error));
  ASSERT_TRUE(pm::ProbeMedia(png, info, error));
  pm::TProbeStats after = pm::GetProbeStats();
  EXPECT_EQ(after.HeaderReads - before.HeaderReads, 1);
  EXPECT_EQ(after.CacheHits - before.CacheHits, 1);
  // A new picture under the same name is read again.
  ASSERT_TRUE(MakePicture(png, 31, 20));
  // Both pictures may be written within one tick of the file system's clock, and could then carry
  // the same time. Setting a time 12345 s after the epoch makes sure that it differs from the
  // first one's.
  struct utimbuf times {0, 12345};
  utime(UTF8Encode(png).c_str(), &times);
  ASSERT_TRUE(pm::ProbeMedia(png, info, error));
  EXPECT_EQ(info.Width, 31);
  // Still counted from the first snapshot: one read for the old picture and one for the new, 2 in
  // all. The hit in between added none.
  EXPECT_EQ(pm::GetProbeStats().HeaderReads - before.HeaderReads, 2);
}

TEST(MediaProbe, ReopenedProjectTrustsRecordedInformation) {
  const TMediaFiles& f = Files();
  TTempFolder dir{"lumivo-model"};
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->New(dir.WPath() + u"/");
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  manager->CreateSlideshow(show.Put());
  manager->Append(show.Get());
  TComPtr<ITrackGroup> main, audio;
  show->GetMainGroup(main.Put());
  show->GetAudioGroup(audio.Put());
  TComPtr<ITimelineTrack> track, music;
  main->GetTrack(0, track.Put());
  audio->GetTrack(0, music.Put());
  // The two photos and the clip go onto the main track and the tone onto the audio track, so the
  // saved project holds pictures, video and sound.
  for (const UnicodeString* file : {&f.Jpeg, &f.Png}) {
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    photo->LoadFile(*file);
    track->Add(photo.As<ITimelineObj>().Get());
  }
  auto clip = Make<IAVMedia>(TModelModule::AVElement, CLSID_VideoMedia);
  clip->LoadFile(f.Clip);
  track->Add(clip.As<ITimelineObj>().Get());
  auto tone = Make<IAVMedia>(TModelModule::AVElement, CLSID_AudioMedia);
  tone->LoadFile(f.Mp3);
  music->Add(tone.As<ITimelineObj>().Get());
  ASSERT_EQ(doc->Save(dir.WSub(u"media.kvr"), nullptr), S_OK);

  // The loads above have left results in the cache, and these would hide a probe made while
  // reopening. The counters below are compared with 0 rather than with a snapshot, so the test
  // also relies on this call to reset them.
  pm::ResetProbeCache();
  auto reopened = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(reopened->Open(dir.WSub(u"media.kvr"), nullptr), S_OK);
  const pm::TProbeStats stats = pm::GetProbeStats();
  // Both counters must stay at 0: neither a picture's header nor a container may be opened, since
  // the project file already holds what is needed.
  EXPECT_EQ(stats.HeaderReads, 0);
  EXPECT_EQ(stats.ContainerOpens, 0);
  const UnicodeString copy = dir.WSub(u"copy.kvr");
  reopened->SaveTempCopy(copy);
  // Comparing the whole files byte for byte covers each recorded value at once: anything lost or
  // rounded in reading the project would show up in the copy.
  EXPECT_EQ(ReadBytes(copy), ReadBytes(dir.WSub(u"media.kvr")));
}

namespace {

// The main track of the document's first slideshow, made first when make
// is set.
TComPtr<ITimelineTrack> MainTrackOf(IProjectDocument* doc, bool make = true) {
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  // With make unset the document is expected to hold a slideshow already, as after Open, and its
  // first one is taken.
  if (make) {
    manager->CreateSlideshow(show.Put());
    manager->Append(show.Get());
  } else {
    manager->GetItem(0, show.Put());
  }
  TComPtr<ITrackGroup> main;
  // Each step is guarded, so a document without a slideshow gives an empty pointer instead of a
  // crash; the caller that reopens a project checks for it.
  if (show) show->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  if (main) main->GetTrack(0, track.Put());
  return track;
}

}  // namespace

// Where a clip's pictures end in its file (its sound runs on 2 s after
// them) is recorded as it is added, and kept in the project: when the file
// has lost frames since, the clip's pictures must still cover that end; a
// project written before the end was recorded opens with it unknown while
// the file is as it was, and once the file is cut short its pictures must
// cover as far as they went (the container's word, else the clip's
// recorded length), the clip keeping its length.
TEST(MediaProbe, AClipKeepsWhereItsPicturesEndedWhenAdded) {
  TTempFolder dir{"lumivo-model"};
  for (const char16_t* name : {u"clip.mp4", u"clip.mkv", u"clip.webm", u"clip.mpg", u"clip.avi"}) {
    SCOPED_TRACE(UTF8Encode(name));
    const UnicodeString file = dir.WSub(name);
    // Eight seconds of pictures with sound running 2 s longer: the file lasts 10 s while its
    // pictures end at 8 s, which lets the checks below tell the two values apart.
    ASSERT_TRUE(mediatest::MakeTestClip(file, 8, true, -1, -1, 2));
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    doc->New(dir.WPath() + u"/");
    auto clip = Make<IAVMedia>(TModelModule::AVElement, CLSID_VideoMedia);
    ASSERT_EQ(clip->LoadFile(file), S_OK);
    MainTrackOf(doc.Get())->Add(clip.As<ITimelineObj>().Get());
    TMediaInfo added;
    clip->GetMediaInfo(&added);
    // An AVI's length is its pictures'.
    if (!file.ends_with(u".avi")) {
      EXPECT_NEAR(added.Duration / 1e7, 10, 0.1);
    }
    EXPECT_NEAR(added.PicturesEnd / 1e7, 8, 0.2);
    const UnicodeString project = dir.WSub(u"clip.kvr");
    ASSERT_EQ(doc->Save(project, nullptr), S_OK);

    // Replaces the project file by the given bytes and opens it afresh, with the cache emptied so
    // that the clip is judged by its present state. If a step fails, the information comes back
    // with its initial values.
    const auto reopen = [&](const std::string& bytes) {
      WriteBytes(project, bytes);
      pm::ResetProbeCache();
      auto reopened = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
      EXPECT_EQ(reopened->Open(project, nullptr), S_OK);
      TComPtr<ITimelineObj> item;
      if (auto track = MainTrackOf(reopened.Get(), false)) track->GetItem(0, item.Put());
      TMediaInfo info;
      if (auto media = item.As<IAVMedia>()) media->GetMediaInfo(&info);
      return info;
    };
    const std::string saved = ReadBytes(project);
    std::string old = saved;
    const std::size_t at = old.find(" picturesEnd=\"");
    ASSERT_NE(at, std::string::npos);
    // The search text is 14 characters long, leading space included, so the search for the closing
    // quote starts at the value. What goes is the whole attribute: in ' picturesEnd="80"' all 17
    // characters, leaving well-formed XML as an older project would have it.
    old.erase(at, old.find('"', at + 14) + 1 - at);
    // Must run before the clip is cut: with the file still whole, the missing end has to stay 0,
    // meaning unknown.
    EXPECT_EQ(reopen(old).PicturesEnd, 0);
    // From here on the file holds less than the project says. Both versions of the project are
    // opened again to see what they make of that.
    ASSERT_TRUE(mediatest::CutClipAt(file, 4));
    const TMediaInfo recorded = reopen(saved);
    EXPECT_EQ(recorded.PicturesEnd, added.PicturesEnd);
    const TMediaInfo older = reopen(old);
    // Only a lower bound: without a recorded end the value may be an estimate that reaches too
    // far, but it must not fall short of the true end by more than 0.05 s.
    EXPECT_GE(older.PicturesEnd / 1e7, added.PicturesEnd / 1e7 - 0.05);
    for (const TMediaInfo& info : {recorded, older}) EXPECT_NEAR(info.Duration / 1e7, added.Duration / 1e7, 0.05);
  }
}

TEST(Pictures, ThumbnailsHaveTheAskedSize) {
  const TMediaFiles& f = Files();
  TTempFolder dir{"lumivo-model"};
  auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
  photo->LoadFile(f.Jpeg);
  auto clip = Make<IAVMedia>(TModelModule::AVElement, CLSID_VideoMedia);
  clip->LoadFile(f.Clip);
  auto color = Make<IColorMedia>(TModelModule::AVElement, CLSID_ColorMedia);
  color->SetColors(0xFF000000, 0xFF808080, static_cast<Cardinal>(-1), 0);
  color->SetFillType(3);

  // The bare interface pointers stay valid because photo, clip and color hold their objects to the
  // end of the test. The second case's width follows from the upright 60 x 80 photo: at 90 rows it
  // is 67.5 wide, rounded to 68.
  const struct {
    const char* Name;
    IThumbnailImage* Element;
    TMediaTime Time;
    Integer Mode;
    const char16_t* File;
    int Width, Height;
  } cases[] = {
      {"photo letterboxed", photo.As<IThumbnailImage>().Get(), 0, rmFit, u"p1.jpg", 120, 90},
      {"photo fitted inside, turned upright", photo.As<IThumbnailImage>().Get(), 0, rmFitInside, u"p2.png", 68, 90},
      {"photo filled", photo.As<IThumbnailImage>().Get(), 0, rmFill, u"p3.jpg", 160, 90},
      {"video frame at 1 s", clip.As<IThumbnailImage>().Get(), Sec(1), rmFit, u"v1.jpg", 120, 90},
      {"video frame past its end", clip.As<IThumbnailImage>().Get(), Sec(30), rmStretch, u"v2.png", 256, 144},
      {"colour slide", color.As<IThumbnailImage>().Get(), 0, rmStretch, u"c1.jpg", 800, 450},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString path = dir.WSub(c.File);
    // The clip lasts 2 s, so the case at 30 s asks for a time with no frame; it must still succeed
    // and write a picture.
    ASSERT_EQ(c.Element->WriteThumbnail(path, c.Width, c.Height, c.Time, c.Mode), S_OK);
    EXPECT_EQ(PictureSize(path), std::make_pair(c.Width, c.Height));
  }
  // Different times give different frames.
  clip.As<IThumbnailImage>()->WriteThumbnail(dir.WSub(u"v0.png"), 120, 90, 0, rmFit);
  clip.As<IThumbnailImage>()->WriteThumbnail(dir.WSub(u"v1.png"), 120, 90, Sec(1), rmFit);
  // The fixture's brightness grows by 8 with each frame, so 25 frames later it has moved by 200.
  // PNG is lossless, so this difference reaches the files.
  EXPECT_NE(ReadBytes(dir.WSub(u"v0.png")), ReadBytes(dir.WSub(u"v1.png")));
  EXPECT_EQ(photo.As<IThumbnailImage>()->WriteThumbnail(dir.WSub(u"bad.jpg"), 0, 90, 0, rmFit), E_INVALIDARG);

  // Working pictures and slideshow frames.
  ASSERT_EQ(photo.As<IPhoto>()->SavePicture(1920, 1080, dir.WSub(u"work.jpg")), S_OK);
  // The size given is a box to fit into, not the result: the 60 x 80 photo grows by 1080 / 80 =
  // 13.5, which makes it 810 wide.
  EXPECT_EQ(PictureSize(dir.WSub(u"work.jpg")), std::make_pair(810, 1080));
  ASSERT_EQ(color->CreatePicture(dir.WSub(u"slide.jpg"), 800, 600), S_OK);
  // The colour slide has no shape of its own to keep, so it fills the asked size exactly.
  EXPECT_EQ(PictureSize(dir.WSub(u"slide.jpg")), std::make_pair(800, 600));
  auto show = Make<ITimeline>(TModelModule::EditService, CLSID_Timeline);
  TComPtr<ITrackGroup> main;
  show->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  track->Add(photo.As<ITimelineObj>().Get());
  track->Add(clip.As<ITimelineObj>().Get());
  track->Relayout(0);
  ASSERT_EQ(show->RenderThumbnail(Sec(5), 120, 90, rmFit, dir.WSub(u"show.jpg")), S_OK);
  EXPECT_EQ(PictureSize(dir.WSub(u"show.jpg")), std::make_pair(120, 90));
}

// Camcorder and broadcast files keep the recording's clock (here from 10 s)
// and have no index, so a seek lands near the time, often after it; the
// picture at a time is still the frame a movie of the clip shows then: the
// last one starting at or before it (the file's last past its end).
TEST(Pictures, VideoFramesOfStreamsWithoutAnIndexAreTheFramesShownAtTheTime) {
  TTempFolder dir{"lumivo-model"};
  // The colour of the picture's centre: 'r', 'g' or 'b' when one channel
  // plainly leads, '?' otherwise.
  auto colourOf = [](const pm::TPicture& picture) {
    ARGB p = 0;
    GdipBitmapGetPixel(picture.Bitmap(), picture.Width() / 2, picture.Height() / 2, &p);
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // The wide gap between 160 and 100 absorbs the losses of video coding and colour conversion. A
    // mixed or grey pixel falls through to '?', which no case expects, so it fails.
    if (r > 160 && g < 100 && b < 100) return 'r';
    if (g > 160 && r < 100 && b < 100) return 'g';
    if (b > 160 && r < 100 && g < 100) return 'b';
    return '?';
  };
  const struct {
    const char16_t* File;
    const char* Muxer;
  } files[] = {{u"late.ts", "mpegts"}, {u"late.mpg", "mpeg"}};
  // A program stream stamps only the first frame that starts in each of its
  // packets; after a seek the others' times are guessed and can be a frame
  // off, so the times within a frame of a change are checked in the
  // transport stream only.
  const struct {
    double Time;  // seconds from the clip's start
    char Colour;
    bool FrameExact;
  } frames[] = {
      {0, 'r', false},    {0.2, 'r', false}, {0.99, 'r', true}, {1.01, 'g', false}, {1.5, 'g', false},
      {1.97, 'g', true}, {2.02, 'b', false}, {2.5, 'b', false}, {30, 'b', false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.Muxer);
    const UnicodeString path = dir.WSub(f.File);
    // The last argument is the second at which the stream's clock starts. Times asked for below
    // count from the clip's start, so 1.5 s lies near 11.5 s on that clock.
    ASSERT_TRUE(mediatest::MakeLateStartClip(path, f.Muxer, 10));
    const bool programStream = std::string(f.Muxer) == "mpeg";
    // The expected colours put the changes at 1 s and 2 s: 0.99 is still red and 1.01 green, 1.97
    // still green and 2.02 blue. The time of 30 s is past the end and must give the last, blue
    // frame.
    for (const auto& frame : frames) {
      if (frame.FrameExact && programStream) continue;
      SCOPED_TRACE(frame.Time);
      // A new picture for each time, so that a failed decode cannot pass with the frame of the
      // time before.
      pm::TPicture picture;
      UnicodeString error;
      EXPECT_TRUE(pm::DecodeVideoFrame(path, Sec(frame.Time), 0, 0, picture, error)) << UTF8Encode(error);
      EXPECT_EQ(colourOf(picture), frame.Colour);
    }
  }
}

TEST(MediaClips, RangeOperationsPlayMoreOrLessOfTheSource) {
  const TMediaFiles& f = Files();
  // The clip starts as 0 to 1 s on the track, playing 0.5 to 1.5 s of a 2 s source. Removing 0.2
  // to 0.4 takes 0.2 s off: stop 0.8, out 1.3. Removing the first 0.25 s moves the in-point to
  // 0.75 and keeps the out-point. Resizing to 1.2 s gives 0.5 + 1.2 = 1.7 as the out-point.
  const struct {
    const char* Name;
    std::function<void(ITimelineTrack*)> Operation;
    double Start, Stop, TrimIn, TrimOut;  // seconds; -1: up to the source's end
  } cases[] = {
      {"stretch stops at the source's end", [](ITimelineTrack* t) { t->InsertRange(Sec(0.5), Sec(5)); }, 0, -1, 0.5, -1},
      {"spanning removal shortens the end", [](ITimelineTrack* t) { t->RemoveRange(Sec(0.2), Sec(0.4)); }, 0, 0.8, 0.5, 1.3},
      {"head removal advances the in-point", [](ITimelineTrack* t) { t->RemoveRange(0, Sec(0.25)); }, 0, 0.75, 0.75, 1.5},
      {"resize scales with the clip", [](ITimelineTrack* t) { t->ResizeRange(0, Sec(1), Sec(1.2)); }, 0, 1.2, 0.5, 1.7},
  };
  // Each case builds its own timeline and clip, so no operation sees the trims left by the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto show = Make<ITimeline>(TModelModule::EditService, CLSID_Timeline);
    TComPtr<ITrackGroup> audio;
    show->GetAudioGroup(audio.Put());
    TComPtr<ITimelineTrack> music;
    audio->GetTrack(0, music.Put());
    auto tone = Make<IAVMedia>(TModelModule::AVElement, CLSID_AudioMedia);
    ASSERT_EQ(tone->LoadFile(f.Wav), S_OK);
    // Both trims are set before the clip is added, so that it enters the track with its 1 s
    // length.
    ASSERT_EQ(tone->SetTrimIn(Sec(0.5)), S_OK);
    ASSERT_EQ(tone->SetTrimOut(Sec(1.5)), S_OK);
    music->Add(tone.As<ITimelineObj>().Get());
    c.Operation(music.Get());
    TMediaTime start, stop, in, out;
    tone.As<ITimelineObj>()->GetTimes(&start, &stop);
    tone->GetTrimIn(&in);
    tone->GetTrimOut(&out);
    TMediaTime source = 0;
    tone->GetSourceLength(&source);
    EXPECT_EQ(start, Sec(c.Start));
    EXPECT_EQ(in, Sec(c.TrimIn));
    // The source's own length is asked for instead of assuming 2 s, because the comparison is
    // exact.
    EXPECT_EQ(out, c.TrimOut < 0 ? source : Sec(c.TrimOut));
    // The clip cannot play beyond its source: stretched past the end it stops at the source's
    // length less the in-point, here 2 - 0.5 = 1.5 s.
    EXPECT_EQ(stop, c.Stop < 0 ? source - in : Sec(c.Stop));
  }
}

TEST(Modules, HandOutTheirClassesThroughTheLoader) {
  // The loader has to be set up before the first object is asked of it.
  InitComMgr();
  const struct {
    const char16_t* Module;
    const GUID& Class;
    const GUID& Interface;
  } cases[] = {{ProjectDocModuleName, CLSID_ProjectDocument, IProjectDocument::InterfaceId},
               {AVElementModuleName, CLSID_PhotoMedia, IPhoto::InterfaceId},
               {AVElementModuleName, CLSID_VideoMedia, IVideo::InterfaceId},
               {AVElementModuleName, CLSID_AudioMedia, IAudio::InterfaceId},
               {AVElementModuleName, CLSID_ColorMedia, IColorMedia::InterfaceId},
               {AVElementModuleName, CLSID_FlashSprite, IFlashSprite::InterfaceId},
               {AVElementModuleName, CLSID_Subtitle, ISubtitle::InterfaceId},
               {AVElementModuleName, CLSID_MenuText, IMenuText::InterfaceId},
               {AVElementModuleName, CLSID_ClipArtObject, IFlashClipArt::InterfaceId},
               {AVElementModuleName, CLSID_EffectObject, IFlashEffect::InterfaceId},
               {EditServiceModuleName, CLSID_IntroCredit, IIntroCredit::InterfaceId},
               {EditServiceModuleName, CLSID_Timeline, ITimeline::InterfaceId},
               {MenuVideoModuleName, CLSID_MenuPage, IMenuPage::InterfaceId},
               {MenuVideoModuleName, CLSID_MenuFrame, IMenuFrameObject::InterfaceId},
               {MenuVideoModuleName, CLSID_MenuButton, IMenuButtonObject::InterfaceId}};
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(GUIDToString(c.Class)));
    TComPtr<IUnknown> object;
    // The pointer's declared type is IUnknown, but the interface asked for is the one in the
    // table; here it is only tested for being set.
    EXPECT_TRUE(CreateComObjectFromDll(c.Class, c.Module, c.Interface, object.PutVoid()));
    EXPECT_TRUE(object);
  }
  TComPtr<IUnknown> none;
  // The counterpart of the table: a module must refuse a class that belongs to another one instead
  // of handing out something else.
  EXPECT_FALSE(CreateComObjectFromDll(CLSID_PhotoMedia, ProjectDocModuleName, IPhoto::InterfaceId, none.PutVoid()));
  // Elements made by one module go into slideshows made by another.
  TComPtr<ITimeline> show;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_Timeline, EditServiceModuleName, show));
  TComPtr<ITimelineObj> caption;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_Subtitle, AVElementModuleName, caption));
  TComPtr<ITrackGroup> subtitles;
  show->GetSubtitleGroup(subtitles.Put());
  TComPtr<ITimelineTrack> track;
  subtitles->GetTrack(0, track.Put());
  // The caption and the track come from different modules and meet only through their interfaces,
  // so adding one to the other must not depend on who made it.
  EXPECT_EQ(track->Add(caption.Get()), S_OK);
}

TEST(Overlays, ClipArtAndEffectsLoadPicturesOrTheirFiles) {
  TTempFolder dir{"lumivo-model"};
  // Made first, since both descriptors below name this picture by its bare file name, next to
  // themselves.
  ASSERT_TRUE(MakePicture(dir.WSub(u"Balloon.png"), 50, 40));
  WriteBytes(dir.WSub(u"Balloon.swf"),
             "<clipart version=\"1\" name=\"Red balloon\" picture=\"Balloon.png\" width=\"200\" height=\"150\" duration=\"4.5\"/>");
  WriteBytes(dir.WSub(u"Snow.swf"), "<effect version=\"1\" name=\"Snow\" picture=\"Balloon.png\" duration=\"6\"/>");
  // It begins with the three letters that open an uncompressed Flash movie, but it is no
  // descriptor, and the extension alone must not get it accepted.
  WriteBytes(dir.WSub(u"Junk.swf"), "FWS\x09 not a descriptor");

  auto clip = Make<IFlashClipArt>(TModelModule::AVElement, CLSID_ClipArtObject);
  ASSERT_EQ(clip->LoadFile(dir.WSub(u"Balloon.png")), S_OK);
  Integer w = 0, h = 0;
  clip->GetNaturalSize(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(50, 40));
  ASSERT_EQ(clip->LoadFile(dir.WSub(u"Balloon.swf")), S_OK);
  clip->GetNaturalSize(&w, &h);
  // The size written in the descriptor counts, not the 50 x 40 of the picture it names.
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(200, 150));
  TMediaTime length = 0;
  clip->GetNaturalDuration(&length);
  EXPECT_EQ(length, Sec(4.5));
  EXPECT_EQ(clip->LoadFile(dir.WSub(u"Junk.swf")), E_FAIL);
  WideString file;
  clip->GetFile(&file);
  // The failed load must leave the element as it was, still naming the last file that loaded.
  EXPECT_EQ(file, dir.WSub(u"Balloon.swf"));
  EXPECT_EQ(clip->LoadFile(dir.WSub(u"Snow.swf")), E_FAIL);  // an effect is no clip art

  auto effect = Make<IFlashEffect>(TModelModule::AVElement, CLSID_EffectObject);
  ASSERT_EQ(effect->LoadFile(dir.WSub(u"Snow.swf")), S_OK);
  WideString name;
  effect->GetName(&name);
  EXPECT_EQ(name, u"Snow");
  EXPECT_EQ(effect->SetAlpha(1.5), E_INVALIDARG);
  EXPECT_EQ(effect->LoadFile(dir.WSub(u"absent.swf")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}
