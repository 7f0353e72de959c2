// Why a build could not be made, as the user is told it: the create stage's
// Start on the real components (the movie maker, the DVD author, the image
// maker), for a video file, a DVD folder and a disc image, each with a
// fault put in its way (a file of the project gone or not decodable, a
// sound of which nothing decodes, a name too long for a file, a folder
// deleted or a disk filled while the work runs). Each run ends with one message that says what could not be made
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

  // A clip as the slideshow's first element (its photo stays after it).
  void PutClipFirst(const UnicodeString& path) {
    auto clip = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
    ASSERT_EQ(clip.As<IAVMedia>()->LoadFile(path), S_OK);
    clip->SetTimes(0, pmtest::Sec(1));
    ASSERT_EQ(doc->GetMainTrack(0, 0)->InsertAt(0, clip.Get()), S_OK);
    doc->RelayoutMainTrack(0);
  }

  // A sound over the slideshow's first second on audio track 0 (music) or
  // 1 (voice-over).
  void PutSound(const UnicodeString& path, Integer track) {
    auto sound = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
    ASSERT_EQ(sound.As<IAVMedia>()->LoadFile(path), S_OK);
    sound->SetTimes(0, pmtest::Sec(1));
    ASSERT_EQ(doc->GetAudioTrack(0, track)->Add(sound.Get()), S_OK);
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
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_MenuMusicCannotBeDecoded"), {music}));
      };
      break;
    }
    case TFault::MusicUndecodable:
    case TFault::VoiceOverUndecodable: {
      const UnicodeString sound = UndecodableSound("song.m4a");
      PutSound(sound, c.fault == TFault::MusicUndecodable ? 0 : 1);
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_SoundCannotBeDecoded"), {sound}));
      };
      break;
    }
    case TFault::ClipSoundUndecodable: {
      const UnicodeString clip = UndecodableSound("speech.mp4", true);
      PutClipFirst(clip);
      expected = [=, this] {
        return Say(Asked(c.output), Format(GetLangString(u"INF_ClipSoundCannotBeDecoded"), {clip}));
      };
      break;
    }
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
    {"NameTooLongFile", TOutput::File, TFault::NameTooLong},
    {"WorkFolderGoneImage", TOutput::DVDImage, TFault::WorkFolderGone},
    {"DiskFullFolder", TOutput::DVDFolder, TFault::DiskFull},
    {"DiskFullImage", TOutput::DVDImage, TFault::DiskFull},
};

INSTANTIATE_TEST_SUITE_P(Builds, BuildFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
