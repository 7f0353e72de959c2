// Why a build could not be made, as the user is told it: the create stage's
// Start on the real components (the movie maker, the DVD author, the image
// maker), for a video file, a DVD folder and a disc image, each with a
// fault put in its way (a file of the project gone or not decodable, a
// sound a used stretch of which does not decode, a name too long for a
// file, a folder deleted or a disk filled while the work runs). Each run ends with one message that says what could not be made
// and why, naming the file or folder, and nothing that claims success.
#include <filesystem>
#include <fstream>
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

private:
  std::function<void()> fault_;
  TComPtr<IBurnEngineManager> real_;
};

enum class TOutput { File, DVDFolder, DVDImage };
enum class TFault {
  MenuMusicGone,
  MenuMusicUndecodable,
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

  void Start() {
    TRoomAtTheStart room;
    stage->SetStartFileSystem(&room);
    hooks->prompts.clear();
    if (GetParam().output == TOutput::File)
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
    case TFault::MusicUndecodable:
    case TFault::VoiceOverUndecodable: {
      const UnicodeString sound = UndecodableSound("song.m4a");
      PutSound(sound, c.fault == TFault::MusicUndecodable ? 0 : 1);
      expected = [=, this] {
        return SaysStretch(Asked(c.output), u"INF_SoundPartCannotBeDecoded", sound, 0, 1, hooks->prompts[0]);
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
  if (c.fault == TFault::MenuMusicGone || c.fault == TFault::MenuMusicUndecodable) {
    EXPECT_EQ(BytesBelow(work, ".mpg"), 0) << "told before the slideshows were encoded";
  }
}

const TFailureCase kCases[] = {
    {"MenuMusicGoneFolder", TOutput::DVDFolder, TFault::MenuMusicGone},
    {"MenuMusicGoneImage", TOutput::DVDImage, TFault::MenuMusicGone},
    {"MenuMusicUndecodableFolder", TOutput::DVDFolder, TFault::MenuMusicUndecodable},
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
