// Why a build could not be made, as the user is told it: the create stage's
// Start on the real components (the movie maker, the DVD author, the image
// maker), for a video file, a DVD folder and a disc image, each with a
// fault put in its way (a file of the project gone or not decodable, a
// sound a used stretch of which does not decode, a name too long for a
// file, a folder deleted or a disk filled while the work runs). Each run ends with one message that says what could not be made
// and why, naming the file or folder, and nothing that claims success.
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/GlobalHelpers.h"
#include "controls/KXSkinButton.h"
#include "core/ComMgr.h"
#include "core/DiskSpace.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "projectmodel/ModelTestSupport.h"

// Last: it defines names the platform headers above use for their own.
#include "SmallDisk.h"

using namespace createstagetest;
using projecttest::DamagedSongs;
using projecttest::kDamagedSongSeconds;
using projecttest::TDamagedSongCase;
using testsupport::TSmallDisk;

namespace {

// The image maker of the burner component, with something done to the
// disk just before it runs.
class TImageMakerWithFault : public TComObject<TImageMakerWithFault, IBurnEngineManager, IIsoMaker> {
public:
  explicit TImageMakerWithFault(std::function<void()> fault) : fault_(std::move(fault)) {
    CreateComObjectFromDll(CLSID_BurnEngineManager, u"TaviBurn.so", real_);
  }
  HRESULT Initialize() noexcept override { return S_OK; }
  HRESULT GetEngineCount(Integer* count) noexcept override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetEngine(Integer, IBurnEngine** engine) noexcept override {
    *engine = nullptr;
    return E_INVALIDARG;
  }
  HRESULT MakeIsoImage(const WideString& folder, const WideString& image, const WideString& label,
                       IIsoProgressSink* sink) noexcept override {
    if (fault_) fault_();
    TComPtr<IIsoMaker> maker = real_ ? real_.As<IIsoMaker>() : TComPtr<IIsoMaker>();
    return maker ? maker->MakeIsoImage(folder, image, label, sink) : E_NOINTERFACE;
  }
  HRESULT GetLeftOutFile(WideString* path) noexcept override {
    TComPtr<IIsoMaker> maker = real_ ? real_.As<IIsoMaker>() : TComPtr<IIsoMaker>();
    return maker ? maker->GetLeftOutFile(path) : E_NOINTERFACE;
  }

private:
  std::function<void()> fault_;
  TComPtr<IBurnEngineManager> real_;
};

enum class TOutput { File, DVDFolder, DVDImage };
enum class TFault {
  MenuMusicGone,
  MenuMusicUndecodable,
  MenuMusicFramesDropped,
  MenuMusicNowAPicture,
  ClipGone,
  ClipUndecodable,
  MusicUndecodable,
  VoiceOverUndecodable,
  ClipSoundUndecodable,
  MusicRestGone,
  ClipSoundGoneWhereTrimmed,
  MusicStartGoneTrimmedPast,
  Mp3StartGarbled,
  Mp3StartGarbledTrimmedPast,
  ClipSoundStartGoneTrimmedPast,
  NameTooLong,
  WorkFolderGone,
  DiskFull
};

struct TFailureCase {
  const char* name;
  TOutput output;
  TFault fault;
};

std::int64_t BytesBelow(const std::string& folder, const char* extension = nullptr) {
  std::int64_t total = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file() && (!extension || it->path().extension() == extension)) total += it->file_size();
  return total;
}

// The build's one message for a song: the stretch it names, in seconds of
// the file, parsed from the sentence of id (-1 when it is not that
// sentence for that file).
std::pair<double, double> ToldStretch(const std::string& prompt, const char16_t* id, const UnicodeString& path) {
  const std::string sentence = N(Format(GetLangString(id), {u"\x01", u"\x02", path}));
  const std::size_t a = sentence.find('\x01'), b = sentence.find('\x02');
  const std::string before = sentence.substr(0, a), between = sentence.substr(a + 1, b - a - 1),
                    after = sentence.substr(b + 1);
  // Each time as "hh:mm:ss.cc".
  constexpr std::size_t kTime = 11;
  const auto seconds = [&](std::size_t from) {
    int h = 0, m = 0;
    double sec = 0;
    if (std::sscanf(prompt.substr(from, kTime).c_str(), "%d:%d:%lf", &h, &m, &sec) != 3) return -1.0;
    return h * 3600 + m * 60 + sec;
  };
  const std::size_t first = prompt.find(before);
  if (first == std::string::npos) return {-1, -1};
  const std::size_t second = first + before.size() + kTime + between.size();
  if (prompt.compare(first + before.size() + kTime, between.size(), between) != 0 ||
      prompt.compare(second + kTime, after.size(), after) != 0)
    return {-1, -1};
  return {seconds(first + before.size()), seconds(second)};
}

class BuildFailureTest : public CreateStageTest, public ::testing::WithParamInterface<TFailureCase> {
protected:
  void SetUp() override {
    CreateStageTest::SetUp();
    std::filesystem::create_directories(work);
    hooks = std::make_unique<TBuildRunHooks>(UTF8ToString(work));
  }
  void TearDown() override {
    hooks.reset();
    CreateStageTest::TearDown();
  }

  // The target chosen as the user chooses it, its folder the one given.
  void ChooseOutput(TOutput output, const std::string& where) {
    if (output == TOutput::File) {
      ChooseProfile(u".mp4", UTF8ToString(where));
      return;
    }
    stage->btnToDVD->Click();
    Pump();
    const bool image = output == TOutput::DVDImage;
    if (stage->cbGenDVDFiles->Checked() == image) stage->cbGenDVDFiles->Click();
    if (image) stage->beIsoPath->SetText(UTF8ToString(where + "/Trip.iso"));
    else stage->beDVDPath->SetText(UTF8ToString(where));
    if (stage->cbGenIso->Checked() != image) stage->cbGenIso->Click();
    if (stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
    Pump();
  }

  void Start() { Start(GetParam().output); }
  void Start(TOutput output) {
    TRoomAtTheStart room;
    stage->SetStartFileSystem(&room);
    hooks->prompts.clear();
    if (output == TOutput::File)
      stage->VideoFrame()->btnStart->Click();
    else
      stage->btnStart->Click();
    Pump();
    stage->SetStartFileSystem(nullptr);
  }

  // A clip as the slideshow's first element for a second, from trimIn
  // seconds of its file (its photo stays after it).
  void PutClipFirst(const UnicodeString& path, double trimIn = 0) {
    auto clip = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
    ASSERT_EQ(clip.As<IAVMedia>()->LoadFile(path), S_OK);
    if (trimIn > 0) {
      ASSERT_EQ(clip.As<IAVMedia>()->SetStartOffset(pmtest::Sec(trimIn)), S_OK);
      ASSERT_EQ(clip.As<IAVMedia>()->SetEndOffset(pmtest::Sec(trimIn + 1)), S_OK);
    }
    clip->SetTimes(0, pmtest::Sec(1));
    ASSERT_EQ(doc->GetMainTrack(0, 0)->InsertAt(0, clip.Get()), S_OK);
    doc->RelayoutMainTrack(0);
  }

  // A sound over the slideshow's first seconds on audio track 0 (music) or
  // 1 (voice-over), played from trimIn seconds of its file.
  void PutSound(const UnicodeString& path, Integer track, double seconds = 1, double trimIn = 0) {
    auto sound = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
    ASSERT_EQ(sound.As<IAVMedia>()->LoadFile(path), S_OK);
    ASSERT_EQ(sound.As<IAVMedia>()->SetStartOffset(pmtest::Sec(trimIn)), S_OK);
    ASSERT_EQ(sound.As<IAVMedia>()->SetEndOffset(pmtest::Sec(trimIn + seconds)), S_OK);
    sound->SetTimes(0, pmtest::Sec(seconds));
    ASSERT_EQ(doc->GetAudioTrack(0, track)->Add(sound.Get()), S_OK);
  }

  // A stretch of a sound told as the build tells it (from and to seconds
  // of its file, the end known to a hundredth or so: where its last
  // packet ends).
  std::string SaysStretch(const char16_t* what, const char16_t* id, const UnicodeString& path, double from,
                          double to, const std::string& told) {
    for (double end = to - 0.05; end <= to + 0.05; end += 0.01) {
      const std::string said = Say(what, Format(GetLangString(id), {FormatTimeHundredths(pmtest::Sec(from)),
                                                                    FormatTimeHundredths(pmtest::Sec(end)), path}));
      if (said == told) return said;
    }
    return Say(what, Format(GetLangString(id), {FormatTimeHundredths(pmtest::Sec(from)),
                                                FormatTimeHundredths(pmtest::Sec(to)), path}));
  }

  std::string Say(const char16_t* what, const UnicodeString& why) { return N(GetLangString(what) + u"\n\n" + why); }
  // The heading of a failure: what the user asked for.
  static const char16_t* Asked(TOutput output) {
    switch (output) {
      case TOutput::File: return u"INF_ErrorConvertVideo";
      case TOutput::DVDFolder: return u"INF_DVDAuthorError";
      case TOutput::DVDImage: return u"INF_MakeISOError";
    }
    return u"";
  }

  const std::string work = folder.Sub("work");
  std::unique_ptr<TBuildRunHooks> hooks;
};

TEST_P(BuildFailureTest, SaysWhatCouldNotBeMadeAndWhy) {
  const TFailureCase& c = GetParam();
  EnteredStage({}, 1);
  const std::string out = folder.Sub("out");
  std::filesystem::create_directories(out);
  std::string where = out;
  std::unique_ptr<TSmallDisk> disk;
  if (c.fault == TFault::DiskFull) {
    where = folder.Sub("stick");
    disk = std::make_unique<TSmallDisk>(where, "1m");
    if (!disk->Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (it needs CAP_SYS_ADMIN)";
  }
  std::function<std::string()> expected;
  switch (c.fault) {
    case TFault::MenuMusicGone: {
      ASSERT_GT(doc->GetDVDMenuCount(), 0);
      const UnicodeString music = folder.WSub("media/music.wav");
      ASSERT_TRUE(pmtest::MakeMediaFile(music, 2.0, false, true).Ok);
      auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
      ASSERT_EQ(element.As<IAVMedia>()->LoadFile(music), S_OK);
      ASSERT_EQ(doc->GetDVDMenu(0)->SetMenuMusic(element.Get()), S_OK);
      WideDeleteFile(music);
      expected = [=, this] { return Say(Asked(c.output), Format(GetLangString(u"INF_MenuFileMissing"), {music})); };
      break;
    }
    case TFault::MenuMusicUndecodable: {
      ASSERT_GT(doc->GetDVDMenuCount(), 0);
      const UnicodeString music = UndecodableSound("menu.m4a");
      auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
      ASSERT_EQ(element.As<IAVMedia>()->LoadFile(music), S_OK);
      ASSERT_EQ(doc->GetDVDMenu(0)->SetMenuMusic(element.Get()), S_OK);
      // The menu's music, 2 s, all of it.
      expected = [=, this] {
        return SaysStretch(Asked(c.output), u"INF_MenuMusicPartCannotBeDecoded", music, 0, 2, hooks->prompts[0]);
      };
      break;
    }
    case TFault::MenuMusicFramesDropped: {
      // FLAC frames dropped for their checksum (its decoder reports errors
      // on what is left of them): the stretch is told, with what the menu's
      // own music tab can do, not the slideshow's.
      ASSERT_GT(doc->GetDVDMenuCount(), 0);
      const UnicodeString music = folder.WSub("media/menu.flac");
      ASSERT_TRUE(pmtest::MakeMarkedSong(music, 3));
      ASSERT_TRUE(pmtest::ScramblePackets(music, true, 1, 1, 2));
      auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
      ASSERT_EQ(element.As<IAVMedia>()->LoadFile(music), S_OK);
      ASSERT_EQ(doc->GetDVDMenu(0)->SetMenuMusic(element.Get()), S_OK);
      expected = [=, this] {
        const auto [from, to] = ToldStretch(hooks->prompts[0], u"INF_MenuMusicPartCannotBeDecoded", music);
        EXPECT_NEAR(from, 1, 0.15);
        EXPECT_NEAR(to, 2, 0.15);
        return SaysStretch(Asked(c.output), u"INF_MenuMusicPartCannotBeDecoded", music, from, to, hooks->prompts[0]);
      };
      break;
    }
    case TFault::MenuMusicNowAPicture: {
      // The menu's music, its file since overwritten with a picture: told
      // as the music it is, with the menu's music tab, not as a picture.
      ASSERT_GT(doc->GetDVDMenuCount(), 0);
      const UnicodeString music = folder.WSub("media/menu-now.wav");
      ASSERT_TRUE(pmtest::MakeMediaFile(music, 2.0, false, true).Ok);
      auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
      ASSERT_EQ(element.As<IAVMedia>()->LoadFile(music), S_OK);
      ASSERT_EQ(doc->GetDVDMenu(0)->SetMenuMusic(element.Get()), S_OK);
      ASSERT_TRUE(pmtest::MakePicture(folder.WSub("media/picture.png"), 16, 16));
      std::filesystem::copy_file(folder.Sub("media/picture.png"), UTF8Encode(music),
                                 std::filesystem::copy_options::overwrite_existing);
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_MenuMusicCannotBeDecoded"), {music}));
      };
      break;
    }
    case TFault::MusicUndecodable:
    case TFault::VoiceOverUndecodable: {
      // Each told with what its own editor can do: a song trimmed in the
      // music editor, a voice-over recorded again.
      const bool music = c.fault == TFault::MusicUndecodable;
      const UnicodeString sound = UndecodableSound("song.m4a");
      PutSound(sound, music ? 0 : 1);
      expected = [=, this] {
        return SaysStretch(Asked(c.output), music ? u"INF_SoundPartCannotBeDecoded" : u"INF_VoiceOverPartCannotBeDecoded",
                           sound, 0, 1, hooks->prompts[0]);
      };
      break;
    }
    case TFault::ClipSoundUndecodable: {
      const UnicodeString clip = UndecodableSound("speech.mp4", true);
      PutClipFirst(clip);
      expected = [=, this] {
        return SaysStretch(Asked(c.output), u"INF_ClipSoundPartCannotBeDecoded", clip, 0, 1, hooks->prompts[0]);
      };
      break;
    }
    case TFault::MusicRestGone:
    case TFault::Mp3StartGarbled: {
      // Over the first 3 s, a song whose first 1.5 s decode and whose rest
      // does not: the stretch from 1.5 s to 3 s is told. An MP3 whose first
      // 7 s are garbled, frame headers whole (a garbled frame here and there
      // decodes as noise): the stretch is told whole as far as the movie
      // uses it, from 0 s to 3 s, not up to the first noise.
      const bool mp3 = c.fault == TFault::Mp3StartGarbled;
      const UnicodeString sound = mp3 ? DamagedSound("start.mp3", 10, 0, 7) : DamagedSound("rest.m4a", 4, 1.5, 1e9);
      const double from = mp3 ? 0 : 1.5;
      PutSound(sound, 0, 3);
      expected = [=, this] {
        return SaysStretch(Asked(c.output), u"INF_SoundPartCannotBeDecoded", sound, from, 3, hooks->prompts[0]);
      };
      break;
    }
    case TFault::ClipSoundGoneWhereTrimmed: {
      // A clip whose sound goes bad after 1.5 s, trimmed in to 2 s: its
      // sound is what fails, from 2 s on.
      const UnicodeString clip = DamagedSound("trimmed.mp4", 4, 1.5, 1e9, true);
      PutClipFirst(clip, 2);
      expected = [=, this] {
        return SaysStretch(Asked(c.output), u"INF_ClipSoundPartCannotBeDecoded", clip, 2, 3, hooks->prompts[0]);
      };
      break;
    }
    case TFault::MusicStartGoneTrimmedPast:
      // A song whose first 7 s do not decode, played from 8 s to 10 s: the
      // movie is made, with its music.
      PutSound(DamagedSound("start.m4a", 10, 0, 7), 0, 2, 8);
      break;
    case TFault::Mp3StartGarbledTrimmedPast:
      PutSound(DamagedSound("start.mp3", 10, 0, 7), 0, 2, 8);
      break;
    case TFault::ClipSoundStartGoneTrimmedPast:
      PutClipFirst(DamagedSound("start.mp4", 4, 0, 1.5, true), 2);
      break;
    case TFault::ClipGone: {
      const UnicodeString clip = Clip("gone.mp4", 1.0);
      PutClipFirst(clip);
      WideDeleteFile(clip);
      expected = [=, this] { return Say(Asked(c.output), Format(GetLangString(u"INF_MediaFileMissing"), {clip})); };
      break;
    }
    case TFault::ClipUndecodable: {
      const UnicodeString clip = UndecodableClip("noise.mp4");
      PutClipFirst(clip);
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_VideoCannotBeDecoded"), {clip}));
      };
      break;
    }
    case TFault::NameTooLong: {
      const UnicodeString name(260, u'a');
      doc->GetSlideshow(0)->SetName(name);
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_SlideshowNameTooLong"), {name}));
      };
      break;
    }
    case TFault::WorkFolderGone:
      stage->SetBurnEngines(TComPtr<IBurnEngineManager>(
          new TImageMakerWithFault([this] { std::filesystem::remove_all(work); })));
      expected = [=, this] {
        return Say(u"INF_MakeISOError", Format(GetLangString(u"INF_WorkFolderGone"), {UTF8ToString(work)}));
      };
      break;
    case TFault::DiskFull:
      if (c.output == TOutput::DVDImage) {
        stage->SetBurnEngines(TComPtr<IBurnEngineManager>(new TImageMakerWithFault(nullptr)));
        // What the image needs: the DVD folder it is made of, in the working folder.
        expected = [=, this] {
          return Say(u"INF_MakeISOError",
                     Format(GetLangString(u"INF_ImageDiskFull"),
                            {UTF8ToString(where), FormatFileSize(BytesBelow(N(BuildTempFolder()))),
                             FormatFileSize(GetDiskFreeBytes(UTF8ToString(where)))}));
        };
      } else {
        // What the DVD folder needs: the movies it is made of.
        expected = [=, this] {
          return Say(u"INF_DVDAuthorError",
                     Format(GetLangString(u"INF_DiskFull"),
                            {UTF8ToString(where), FormatFileSize(BytesBelow(N(BuildTempFolder()), ".mpg")),
                             FormatFileSize(GetDiskFreeBytes(UTF8ToString(where)))}));
        };
      }
      break;
  }
  ChooseOutput(c.output, where);
  Start();
  ASSERT_EQ(hooks->prompts.size(), 1u) << (hooks->prompts.empty() ? "" : hooks->prompts.back());
  if (!expected) {
    // Damage the movie does not use is no failure.
    EXPECT_NE(hooks->prompts[0].find(N(GetLangString(u"INF_BuildFinish"))), std::string::npos) << hooks->prompts[0];
    return;
  }
  EXPECT_EQ(hooks->prompts[0], expected());
  for (const char16_t* success : {u"INF_BuildFinish", u"INF_DVDAuthorFinish", u"INF_CreateImageFinish"}) {
    EXPECT_EQ(hooks->prompts[0].find(N(GetLangString(success))), std::string::npos) << N(success);
  }
  if (!boxes.empty()) ADD_FAILURE() << "a box besides the build's: " << N(boxes.front().Text);
  // A file of a menu page, gone or music that does not decode, is told
  // before the slideshows are encoded.
  if (c.fault == TFault::MenuMusicGone || c.fault == TFault::MenuMusicUndecodable ||
      c.fault == TFault::MenuMusicFramesDropped) {
    EXPECT_EQ(BytesBelow(work, ".mpg"), 0) << "told before the slideshows were encoded";
  }
}

// Each damaged song of the shared table, added and then played over the
// slideshow's first 3 s: the build fails naming the song and the stretch of
// it that the used part misses (as Add lists it), whatever the kind of
// damage; not one of them is made "successfully" over silence. The same
// with the song changed after it was added (cut short as a download that
// stopped, put back shorter, or a picture put in its place) and played
// from inside a damaged start; one played from past it, and a WAV that
// stopped in the middle of its last sample, are made.
class DamagedSongBuildTest : public BuildFailureTest {
protected:
  // One Start of the slideshow over the sound; its one message.
  std::string Built(const UnicodeString& sound, Integer track, double seconds, double trimIn,
                    const std::function<void()>& afterAdd = nullptr) {
    doc->GetAudioTrack(0, 0)->Clear();
    doc->GetAudioTrack(0, 1)->Clear();
    PutSound(sound, track, seconds, trimIn);
    if (afterAdd) afterAdd();
    Start(TOutput::File);
    EXPECT_EQ(hooks->prompts.size(), 1u);
    return hooks->prompts.empty() ? std::string() : hooks->prompts.back();
  }
  bool Succeeded(const std::string& prompt) { return prompt.find(N(GetLangString(u"INF_BuildFinish"))) != std::string::npos; }
};

TEST_F(DamagedSongBuildTest, FailsOnTheStretchOfEachDamagedSongItUses) {
  EnteredStage({}, 1);
  const std::string out = folder.Sub("out");
  std::filesystem::create_directories(out);
  ChooseProfile(u".mp4", UTF8ToString(out));
  constexpr double kUsed = 3;
  for (const TDamagedSongCase& song : DamagedSongs()) {
    // One cut short before it is added is taken as the shorter song it is
    // (cut short after, below).
    if (song.EndsEarly) continue;
    SCOPED_TRACE(song.Name);
    const UnicodeString path = MakeDamagedSong(song);
    const std::string told = Built(path, 0, kUsed, 0);
    const auto [from, to] = ToldStretch(told, u"INF_SoundPartCannotBeDecoded", path);
    EXPECT_NEAR(from, song.MissingFrom, song.Slack) << told;
    EXPECT_NEAR(to, std::min(song.MissingTo, kUsed), song.Slack) << told;
    EXPECT_FALSE(Succeeded(told)) << told;
  }
  const struct {
    const char* Name;
    const char* File;
    double TrimIn;
    std::function<void(const UnicodeString&)> AfterAdd;
    const char16_t* Id;  // nullptr: the movie is made
    double From, To;     // seconds of the file told
  } cases[] = {
      {"cut short after Add", "late-cut.mp3", 0, [](const UnicodeString& p) { pmtest::CutShort(p, 1.5); },
       u"INF_SoundPartCannotBeDecoded", 1.5, 3},
      {"put back shorter after Add", "shorter.m4a", 0,
       [](const UnicodeString& p) { pmtest::MakeMediaFile(p, 1, false, true); }, u"INF_SoundPartCannotBeDecoded", 1,
       3},
      {"an MP3 played from inside its damaged start", "inside.mp3", 1,
       [](const UnicodeString& p) { pmtest::ScramblePackets(p, true, 1, 0, 2); }, u"INF_SoundPartCannotBeDecoded", 1,
       2},
      {"an MP3 played from past its damaged start", "past.mp3", 2.5,
       [](const UnicodeString& p) { pmtest::ScramblePackets(p, true, 1, 0, 2); }, nullptr, 0, 0},
      {"a WAV cut in the middle of a sample", "stopped.wav", 0,
       [](const UnicodeString& p) { pmtest::CutShort(p, 2.9, 203); }, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString path = folder.WSub(std::string("media/") + c.File);
    ASSERT_TRUE(pmtest::MakeMarkedSong(path, c.File == std::string("stopped.wav") ? 3 : kDamagedSongSeconds));
    const std::string told = Built(path, 0, kUsed, c.TrimIn, [&] { c.AfterAdd(path); });
    if (!c.Id) {
      EXPECT_TRUE(Succeeded(told)) << told;
      continue;
    }
    const auto [from, to] = ToldStretch(told, c.Id, path);
    EXPECT_NEAR(from, c.From, 0.15) << told;
    EXPECT_NEAR(to, c.To, 0.15) << told;
  }
  // A song whose file now holds a picture is told as the sound it is.
  const UnicodeString photo = folder.WSub("media/photo-now.mp3");
  ASSERT_TRUE(pmtest::MakeMarkedSong(photo, kDamagedSongSeconds));
  const std::string told = Built(photo, 0, kUsed, 0, [&] {
    ASSERT_TRUE(pmtest::MakePicture(folder.WSub("media/picture.png"), 16, 16));
    std::filesystem::copy_file(folder.Sub("media/picture.png"), UTF8Encode(photo),
                               std::filesystem::copy_options::overwrite_existing);
  });
  EXPECT_EQ(told, Say(u"INF_ErrorConvertVideo", Format(GetLangString(u"INF_SoundCannotBeDecoded"), {photo})));
  if (!boxes.empty()) ADD_FAILURE() << "a box besides the build's: " << N(boxes.front().Text);
}

// Good songs of every kind the program takes (the Add dialog's filter, and
// OGG and FLAC through "All files") are made into the movie whole.
TEST_F(DamagedSongBuildTest, BuildsGoodSongsOfEveryKind) {
  EnteredStage({}, 1);
  const std::string out = folder.Sub("out");
  std::filesystem::create_directories(out);
  ChooseProfile(u".mp4", UTF8ToString(out));
  for (const char* file : {"good.mp3", "good.wav", "good.m4a", "good.wma", "good.ogg", "good.flac"}) {
    SCOPED_TRACE(file);
    const UnicodeString path = folder.WSub(std::string("media/") + file);
    ASSERT_TRUE(pmtest::MakeMarkedSong(path, 3));
    const std::string told = Built(path, 0, 2.5, 0);
    EXPECT_TRUE(Succeeded(told)) << told;
  }
}

const TFailureCase kCases[] = {
    {"MenuMusicGoneFolder", TOutput::DVDFolder, TFault::MenuMusicGone},
    {"MenuMusicGoneImage", TOutput::DVDImage, TFault::MenuMusicGone},
    {"MenuMusicUndecodableFolder", TOutput::DVDFolder, TFault::MenuMusicUndecodable},
    {"MenuMusicFramesDroppedFolder", TOutput::DVDFolder, TFault::MenuMusicFramesDropped},
    {"MenuMusicNowAPictureFolder", TOutput::DVDFolder, TFault::MenuMusicNowAPicture},
    {"ClipGoneFile", TOutput::File, TFault::ClipGone},
    {"ClipGoneFolder", TOutput::DVDFolder, TFault::ClipGone},
    {"ClipUndecodableFile", TOutput::File, TFault::ClipUndecodable},
    {"ClipUndecodableFolder", TOutput::DVDFolder, TFault::ClipUndecodable},
    {"ClipUndecodableImage", TOutput::DVDImage, TFault::ClipUndecodable},
    {"MusicUndecodableFile", TOutput::File, TFault::MusicUndecodable},
    {"MusicUndecodableFolder", TOutput::DVDFolder, TFault::MusicUndecodable},
    {"VoiceOverUndecodableFile", TOutput::File, TFault::VoiceOverUndecodable},
    {"ClipSoundUndecodableFile", TOutput::File, TFault::ClipSoundUndecodable},
    {"ClipSoundUndecodableImage", TOutput::DVDImage, TFault::ClipSoundUndecodable},
    {"MusicRestGoneFile", TOutput::File, TFault::MusicRestGone},
    {"MusicRestGoneFolder", TOutput::DVDFolder, TFault::MusicRestGone},
    {"ClipSoundGoneWhereTrimmedFile", TOutput::File, TFault::ClipSoundGoneWhereTrimmed},
    {"MusicStartGoneTrimmedPastFile", TOutput::File, TFault::MusicStartGoneTrimmedPast},
    {"Mp3StartGarbledFile", TOutput::File, TFault::Mp3StartGarbled},
    {"Mp3StartGarbledTrimmedPastFile", TOutput::File, TFault::Mp3StartGarbledTrimmedPast},
    {"ClipSoundStartGoneTrimmedPastFile", TOutput::File, TFault::ClipSoundStartGoneTrimmedPast},
    {"NameTooLongFile", TOutput::File, TFault::NameTooLong},
    {"WorkFolderGoneImage", TOutput::DVDImage, TFault::WorkFolderGone},
    {"DiskFullFolder", TOutput::DVDFolder, TFault::DiskFull},
    {"DiskFullImage", TOutput::DVDImage, TFault::DiskFull},
};

INSTANTIATE_TEST_SUITE_P(Builds, BuildFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
