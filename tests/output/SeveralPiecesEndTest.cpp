// The end of an output of several slideshows when one of them cannot be
// made, on the real components as the user starts it: the create stage's
// Start for video files, a DVD folder and a disc image, the publish page's
// Publish to an in-process video service, with the build and upload dialogs
// (their message boxes' texts and kinds recorded). The slideshow's photo
// or song was deleted, or its clip cannot be decoded. The end names that
// slideshow and the cause a build of it alone gives, says what was made
// and where, and nowhere claims a success.
#include <filesystem>
#include <fstream>
#include <map>

#include "companions/YouTubeUpload/FakeVideoService.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "core/net/SSLInterface.h"
#include "core/net/TokenStore.h"
#include "output/Convertor.h"
#include "output/CreateVideo.h"
#include "output/CreateStageTestSupport.h"
#include "output/OutputStageRules.h"
#include "output/PowerScheme.h"
#include "output/PublishTestSupport.h"
#include "output/YouTubeUpload.h"
#include "outputstage/CreateYou2B.h"
#include "platform/vcl/Forms.h"
#include "render/RenderTestSupport.h"

using namespace createstagetest;

namespace {

enum class TOutput { Files, DVDFolder, DiscImage, Publish };
enum class TBreak { Photo, Song, Clip };

const char* Name(TOutput output) {
  switch (output) {
    case TOutput::Files: return "video files";
    case TOutput::DVDFolder: return "DVD folder";
    case TOutput::DiscImage: return "disc image";
    case TOutput::Publish: return "publish";
  }
  return "";
}
const char* Name(TBreak how) {
  switch (how) {
    case TBreak::Photo: return "photo deleted";
    case TBreak::Song: return "song deleted";
    case TBreak::Clip: return "clip cannot be decoded";
  }
  return "";
}

// The media data of an MP4 overwritten with noise, its boxes left as they
// were: it opens, and none of its frames can be decoded.
void ScrambleFrames(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  const std::size_t mdat = bytes.find("mdat");
  ASSERT_TRUE(mdat != std::string::npos && mdat >= 4);
  const auto at = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
  const std::size_t size = at(mdat - 4) << 24 | at(mdat - 3) << 16 | at(mdat - 2) << 8 | at(mdat - 1);
  std::uint32_t seed = 12345;
  for (std::size_t i = mdat + 4; i < bytes.size() && i < mdat - 4 + size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 24);
  }
  file.seekp(0);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SeveralPiecesEndTest : public CreateStageTest {
protected:
  void SetUp() override {
    CreateStageTest::SetUp();
    keepAwake = SetKeepAwakeHooks({[] { return -1; }, [](int) {}, [] {}});
    std::filesystem::create_directories(folder.Sub("work"));
    UserConfig->SetString(u"ProjectPathSetting", u"TempPath", folder.WSub(u"work"));
    SetBuildComponents({});
    // Each box the build or the upload shows, as it would show it; a
    // question is answered No (or Cancel).
    SetBuildPromptProc([this](TForm*, const UnicodeString& text, TBuildPrompt kind) {
      shown.push_back({text, kind == TBuildPrompt::Success});
      return int(kind == TBuildPrompt::YesNo ? mrNo : kind == TBuildPrompt::RetryCancel ? mrCancel : mrOk);
    });
    // Publishing as the program registers it, to a service of the test's
    // own, signed in as one account.
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    auto put = [](const char16_t* key, const std::string& value) {
      ProgramConfig->SetString(u"VideoService", key, UTF8ToString(value));
    };
    put(u"AuthorizeURL", "https://auth.test/authorize");
    put(u"TokenURL", "https://auth.test/token");
    put(u"UploadURL", service.UploadUrl());
    put(u"ClientID", "lumivo-test");
    put(u"WatchURL", "https://video.example/watch?v={id}");
    SetSSLTrustStore(UTF8ToString(pki.CaFile()), u"");
    auto made = std::make_unique<publishtest::TMemoryTokenStore>();
    store = made.get();
    previousStore = SetTokenStore(std::move(made));
    SetYouTubeSignInProc([this](TSignedInAccount& account) {
      account = {u"Ada", u"ada@example.org", u"uid-1"};
      store->Save(u"uid-1", TServiceTokens{u"token-1", u"refresh-1", 0});
      return true;
    });
    RegisterPublishing();
    // The computer counts as connected (the service is on this machine);
    // the rest is the program's own.
    TUploadEnvironment environment;
    environment.IsOnline = [] { return true; };
    environment.Prompt = [this](TForm*, const UnicodeString& text, TUploadPrompt kind) {
      shown.push_back({text, false});
      if (TUploadForm* upload = ActiveUploadForm()) statuses.push_back(upload->lblStatus->Caption());
      return int(kind == TUploadPrompt::YesNo ? mrNo : kind == TUploadPrompt::RetryCancel ? mrCancel : mrOk);
    };
    environment.PublishedFile = folder.WSub(u"config/published.json");
    SetUploadEnvironment(environment);
    // The status line of the upload dialog at each state, from its start.
    // Once the video is up, the user reads the end and clicks OK.
    const TNotifyEvent boxes = Application->OnModalBegin;
    Application->OnModalBegin = [this, boxes](TObject* sender) {
      if (TUploadForm* upload = ActiveUploadForm()) {
        upload->OnState = [this, upload](TUploadForm::TState) { statuses.push_back(upload->lblStatus->Caption()); };
        auto uploaded = upload->Uploader().OnUploaded;
        upload->Uploader().OnUploaded = [this, upload, uploaded] {
          uploaded();
          statuses.push_back(upload->lblStatus->Caption());
          upload->btnOKOrCancel->Click();
        };
      }
      if (boxes) boxes(sender);
    };
  }
  void TearDown() override {
    SetUploadEnvironment({});
    SetUploadSignInProc(nullptr);
    SetYouTubeUploadProc(nullptr);
    SetYouTubeSignInProc(nullptr);
    SetBuildComponents({});
    SetBuildPromptProc(nullptr);
    SetKeepAwakeHooks(keepAwake);
    CreateStageTest::TearDown();
    SetSSLTrustStore(u"", u"");
    SetTokenStore(std::move(previousStore));
    delete ProgramConfig;
    ProgramConfig = nullptr;
  }

  // The stage and its windows gone, as between two projects.
  void Leave() {
    delete form;
    form = nullptr;
    stage = nullptr;
    delete mainWindow;
    mainWindow = nullptr;
    Pump();
  }

  // The user's name of slideshow i, or the name the program gave it when
  // the project leaves its slideshows unnamed.
  UnicodeString ShowName(int i) const { return unnamed ? GetLangString(u"INF_SlideName") + IntToStr(i + 1) : u"Show " + IntToStr(i + 1); }
  // A name that only says the slideshow's place is said once.
  UnicodeString Label(int i) const {
    return unnamed ? Format(GetLangString(u"INF_PieceLabelByName"), {ShowName(i)})
                   : Format(GetLangString(u"INF_PieceLabel"), {ShowName(i), i + 1});
  }

  // A project of count slideshows of one second, each with a photo of its
  // own; slideshow `broken` then loses its photo or its song, or shows a
  // clip that cannot be decoded. The file that breaks it.
  UnicodeString MakeProject(int count, int broken, TBreak how) {
    doc = std::make_unique<TNVProjDoc>();
    EXPECT_TRUE(doc->NewProject(pmAdvanced));
    const std::string media = folder.Sub("media" + std::to_string(++projects));
    std::filesystem::create_directories(media);
    UnicodeString culprit;
    for (int i = 0; i < count; ++i) {
      TComPtr<ITimeline> show;
      EXPECT_TRUE(doc->AddSlideshow(show));
      if (unnamed) {
        EXPECT_EQ(N(doc->GetSlideshowName(i)), N(ShowName(i))) << "the program's own name";
      } else {
        show->SetName(ShowName(i));
      }
      rtest::TShow s(show);
      const UnicodeString photo = UTF8ToString(media + "/photo" + std::to_string(i) + ".png");
      EXPECT_TRUE(rtest::MakeSolidPicture(photo, 64, 48, 0x204080 + 0x102000 * i));
      EXPECT_TRUE(s.AddPhoto(photo, 1.0));
      if (i == broken) {
        if (how == TBreak::Photo) culprit = photo;
        if (how == TBreak::Song) {
          culprit = UTF8ToString(media + "/song.wav");
          EXPECT_TRUE(rtest::MakeToneWav(culprit, 1.0));
          EXPECT_TRUE(s.AddMusic(culprit, 0, 1.0));
        }
        if (how == TBreak::Clip) {
          culprit = UTF8ToString(media + "/clip.mp4");
          EXPECT_TRUE(rtest::MakeColourClip(culprit, {0xC03020, 0x20C030}, 0.5));
          EXPECT_TRUE(s.AddClip(culprit));
          ScrambleFrames(UTF8Encode(culprit));
        }
      }
      doc->RelayoutMainTrack(doc->IndexOfSlideshow(show.Get()));
    }
    if (how != TBreak::Clip) std::filesystem::remove(UTF8Encode(culprit));
    return culprit;
  }

  // Starts the output on the stage as the user does; out is where it goes.
  void Make(TOutput output, const std::string& out) {
    EnteredStage();
    stage->SetStartFileSystem(&room);
    switch (output) {
      case TOutput::Files:
        ChooseProfile(u".mp4", UTF8ToString(out));
        stage->VideoFrame()->btnStart->Click();
        break;
      case TOutput::DVDFolder:
      case TOutput::DiscImage: {
        stage->btnToDVD->Click();
        Pump();
        const bool folderWanted = output == TOutput::DVDFolder;
        if (stage->cbGenDVDFiles->Checked() != folderWanted) stage->cbGenDVDFiles->Click();
        if (stage->cbGenIso->Checked() == folderWanted) stage->cbGenIso->Click();
        stage->beDVDPath->SetText(UTF8ToString(out));
        if (!folderWanted) stage->beIsoPath->SetText(UTF8ToString(out + "/"));
        stage->btnStart->Click();
        break;
      }
      case TOutput::Publish: {
        doc->GetPathSetting()->SetOutputFolder(UTF8ToString(out));
        UserConfig->SetString(u"ProjectPathSetting", u"OutputPath", UTF8ToString(out));
        SetAppActive(true);
        stage->btnYoutube->Click();
        Pump();
        TCreateYou2B* page = stage->You2BPage();
        ASSERT_NE(page, nullptr);
        page->SetFileSystem(&room);
        page->edtTitle->SetText(u"Holiday");
        page->btnShareToYou2B->Click();
        break;
      }
    }
    Pump();
    stage->SetStartFileSystem(nullptr);
  }

  nettest::TestPki pki;
  yttest::FakeVideoService service{pki};
  publishtest::TMemoryTokenStore* store = nullptr;
  std::unique_ptr<ITokenStore> previousStore;
  TKeepAwakeHooks keepAwake;
  TRoomAtTheStart room;
  struct TBox {
    UnicodeString Text;
    bool Success = false;  // shown as a success
  };
  std::vector<TBox> shown;
  std::vector<UnicodeString> statuses;  // the upload dialog's status line as it went
  int projects = 0;
  bool unnamed = false;  // MakeProject: the slideshows keep the names the program gives them
};

// What a build of the broken slideshow alone tells after its headline: the
// sentence the end of several must repeat for it.
TEST_F(SeveralPiecesEndTest, OneOfSeveralSlideshowsFails) {
  const UnicodeString failed = GetLangString(u"INF_ErrorConvertVideo");
  // The sentence, with the file it names written as "%file%".
  std::map<TBreak, UnicodeString> causes;
  for (TBreak how : {TBreak::Photo, TBreak::Song, TBreak::Clip}) {
    SCOPED_TRACE(std::string("alone: ") + Name(how));
    const UnicodeString culprit = MakeProject(1, 0, how);
    const std::string out = folder.Sub("alone" + std::to_string(projects));
    std::filesystem::create_directories(out);
    shown.clear();
    Make(TOutput::Files, out);
    ASSERT_EQ(shown.size(), 1u);
    const UnicodeString& text = shown[0].Text;
    ASSERT_EQ(text.substr(0, failed.size()), failed) << N(text);
    UnicodeString cause = text.size() > failed.size() + 2 ? text.substr(failed.size() + 2) : UnicodeString();
    const std::size_t named = cause.find(culprit);
    if (how != TBreak::Clip) {
      EXPECT_NE(named, UnicodeString::npos) << N(text);
    }
    if (named != UnicodeString::npos) cause.replace(named, culprit.size(), u"%file%");
    causes[how] = cause;
    Leave();
  }

  const struct {
    TOutput output;
    TBreak how;
    int count, broken;
    bool unnamed = false;  // the slideshows keep the program's names
  } cases[] = {
      {TOutput::Files, TBreak::Photo, 3, 1},     {TOutput::Files, TBreak::Song, 2, 0},
      {TOutput::Files, TBreak::Clip, 2, 1},      {TOutput::DVDFolder, TBreak::Photo, 2, 1},
      {TOutput::DVDFolder, TBreak::Song, 3, 0},  {TOutput::DVDFolder, TBreak::Clip, 2, 1},
      {TOutput::DiscImage, TBreak::Photo, 2, 0}, {TOutput::DiscImage, TBreak::Song, 2, 1},
      {TOutput::DiscImage, TBreak::Clip, 3, 2},  {TOutput::Publish, TBreak::Photo, 2, 0},
      {TOutput::Publish, TBreak::Song, 3, 1},    {TOutput::Publish, TBreak::Clip, 3, 0},
      {TOutput::Files, TBreak::Photo, 3, 1, true}, {TOutput::DVDFolder, TBreak::Song, 2, 0, true},
      {TOutput::Publish, TBreak::Photo, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.output)) + ", " + Name(c.how) + ", slideshow " + std::to_string(c.broken + 1) +
                 " of " + std::to_string(c.count) + (c.unnamed ? ", unnamed" : ""));
    unnamed = c.unnamed;
    const UnicodeString culprit = MakeProject(c.count, c.broken, c.how);
    const std::string out = folder.Sub("out" + std::to_string(projects));
    std::filesystem::create_directories(out);
    shown.clear();
    statuses.clear();
    Make(c.output, out);
    if (shown.empty()) {
      ADD_FAILURE() << "the end said nothing";
      Leave();
      continue;
    }
    const UnicodeString& end = shown.back().Text;
    const auto has = [&](const UnicodeString& part) { return end.find(part) != UnicodeString::npos; };

    // The slideshow that failed, and why.
    EXPECT_TRUE(has(Format(GetLangString(u"INF_PieceNotMade"), {Label(c.broken)}))) << N(end);
    UnicodeString cause = causes[c.how];
    if (const std::size_t file = cause.find(u"%file%"); file != UnicodeString::npos) cause.replace(file, 6, culprit);
    if (!cause.empty()) {
      EXPECT_TRUE(has(cause)) << N(end);
    }

    // What was made and where.
    switch (c.output) {
      case TOutput::Files:
        for (int i = 0; i < c.broken; ++i) {
          const std::string movie = out + "/" + N(ShowName(i)) + ".mp4";
          EXPECT_TRUE(std::filesystem::exists(movie));
          EXPECT_TRUE(has(Format(GetLangString(u"INF_PieceMade"), {Label(i), UTF8ToString(movie)}))) << N(end);
        }
        for (int i = c.broken + 1; i < c.count; ++i) {
          EXPECT_TRUE(has(Label(i))) << "not made: " << N(end);
        }
        EXPECT_EQ(end.find(GetLangString(c.broken ? u"INF_VideosPartlyMade" : u"INF_ErrorConvertVideo")), 0u)
            << N(end);
        break;
      case TOutput::DVDFolder:
      case TOutput::DiscImage:
        EXPECT_EQ(end.find(GetLangString(c.output == TOutput::DVDFolder ? u"INF_DVDAuthorError"
                                                                        : u"INF_MakeISOError")),
                  0u)
            << N(end);
        EXPECT_TRUE(has(GetLangString(u"INF_DiscNothingKept"))) << N(end);
        break;
      case TOutput::Publish: {
        const int up = c.broken == 0 ? 1 : 0;
        EXPECT_TRUE(has(c.broken == 0 ? Format(GetLangString(u"INF_PublishedInPlace"), {Label(0), Label(up)})
                                      : Format(GetLangString(u"INF_PublishedPiece"), {Label(up)})))
            << N(end);
        EXPECT_TRUE(service.Held() ==
                    std::string(std::istreambuf_iterator<char>(
                                    std::ifstream(out + "/" + N(ShowName(up)) + "[1].mp4", std::ios::binary).rdbuf()),
                                {}))
            << "the video that went up is the one named";
        if (c.count > 2) {
          EXPECT_TRUE(has(Label(c.broken == 2 ? 1 : 2))) << "kept: " << N(end);
        }
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(N(statuses.back()), N(GetLangString(u"INF_FinishUploadingPartly")));
        break;
      }
    }

    // No success anywhere.
    for (const char16_t* success :
         {u"INF_BuildFinish", u"INF_DVDAuthorFinish", u"INF_CreateImageFinish", u"INF_FinishUploading"}) {
      for (const TBox& box : shown) {
        EXPECT_EQ(box.Text.find(GetLangString(success)), UnicodeString::npos) << N(box.Text);
      }
      for (const UnicodeString& status : statuses) {
        EXPECT_NE(N(status), N(GetLangString(success)));
      }
    }
    for (const TBox& box : shown) {
      EXPECT_FALSE(box.Success) << N(box.Text);
    }
    Leave();
  }
}

}  // namespace
