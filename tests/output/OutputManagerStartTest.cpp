// The create stage's Start as the stage runs it: the folder a file
// target's edit names is the one checked, a refusal shows one message and
// sends no render bracket, and on the real components Start writes a movie
// file that plays and a DVD folder, each inside one render bracket; a disk
// that fills during the build is told as such and leaves nothing behind.
#include <filesystem>
#include <fstream>
#include <memory>

#include "controls/GlobalHelpers.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "render/RenderTestSupport.h"
#include "skin/KXCommon.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "output/OutputProfiles.h"
#include "output/OutputStageRules.h"
#include "output/BuildRunHooks.h"
#include "output/ProfilePane.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "companions/include/TaviBurn_TLB.h"

// Last: it defines names the platform headers above use for their own.
#include "SmallDisk.h"

using namespace createstagetest;
using testsupport::TSmallDisk;

namespace {

class CreateStageStartTest : public CreateStageTest {
protected:
  void SetUp() override {
    CreateStageTest::SetUp();
    // A build folder of the test's own.
    std::filesystem::create_directories(folder.Sub("work"));
    hooks = std::make_unique<TBuildRunHooks>(folder.WSub(u"work"));
  }
  void TearDown() override {
    hooks.reset();
    CreateStageTest::TearDown();
  }

  std::unique_ptr<TBuildRunHooks> hooks;
  std::vector<std::string>& prompts() { return hooks->prompts; }
};

// The mend: a file target's edit names its folder (as the folder dialog
// gives it, without a trailing separator, or with one); that folder is
// checked for room, not its parent. A stick mounted there with too little
// room refuses the Start although its parent has plenty.
TEST_F(CreateStageStartTest, AFileTargetsFolderIsTheOneChecked) {
  EnteredStage();
  ChooseProfile(u".mp4", folder.WSub(u"out"));
  for (const char16_t* edit : {u"/media/stick", u"/media/stick/"}) {
    SCOPED_TRACE(N(edit));
    TTableFileSystem files;
    files.Folders = {{"/media", Int64{1} << 40}, {"/media/stick", 1000}};
    stage->SetStartFileSystem(&files);
    stage->VideoFrame()->edtOutPut->SetText(edit);
    boxes.clear();
    bracket.clear();
    stage->VideoFrame()->btnStart->Click();
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(GetLangString(u"NV.VideoPathNotEnoughSpace")));
    ASSERT_FALSE(files.Asked.empty());
    EXPECT_EQ(files.Asked.back(), "/media/stick");
    EXPECT_EQ(bracket, "") << "a refusal sends no render bracket";
  }
  stage->SetStartFileSystem(nullptr);
}

// After a Start refused for want of room the page shows the room there is
// now, not what it read before.
TEST_F(CreateStageStartTest, AStartRefusedForRoomShowsTheRoomThereIsNow) {
  // A disk of its own: its free room stays as the test reads it.
  const std::string out = folder.Sub("stick");
  TSmallDisk disk(out, "1m");
  if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (it needs CAP_SYS_ADMIN)";
  EnteredStage();
  ChooseProfile(u".mp4", UTF8ToString(out));
  stage->VideoFrame()->lblDiskFree->SetCaption(u"stale");
  TTableFileSystem files;
  files.Folders = {{out, 1000}};
  stage->SetStartFileSystem(&files);
  boxes.clear();
  stage->VideoFrame()->btnStart->Click();
  Pump();
  stage->SetStartFileSystem(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(GetLangString(u"NV.VideoPathNotEnoughSpace")));
  EXPECT_EQ(N(stage->VideoFrame()->lblDiskFree->Caption()),
            N(FormatByteSize(std::uint64_t(GetDiskFreeBytes(UTF8ToString(out))))));
}

// A DVD Start refused for the system temporary folder's room shows one
// message, runs no build and sends no bracket; the record and the project's
// DVD choices written before the checks stay written.
TEST_F(CreateStageStartTest, ARefusedDVDStartShowsOneMessageAndBuildsNothing) {
  EnteredStage();
  const TStartState state = stage->ReadStartState();
  TTableFileSystem files;
  files.Folders = {{N(EditFolder(state.SystemTempFolder)), 0},
                   {N(EditFolder(state.WorkingFolder)), Int64{1} << 40},
                   {N(EditFolder(stage->beDVDPath->Text())), Int64{1} << 40}};
  stage->SetStartFileSystem(&files);
  stage->edtVolume->SetText(u"TRIP");
  stage->btnStart->Click();
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(bracket, "");
  EXPECT_TRUE(prompts().empty()) << "no build ran";
  WideString label;
  doc->GetDVDSetting()->GetVolumeLabel(&label);
  EXPECT_EQ(N(label), "TRIP");
  stage->SetStartFileSystem(nullptr);
}

// End to end on the real components: an MP4 profile writes a movie that
// plays into the chosen folder; the DVD target with "Create DVD Folder"
// writes a VIDEO_TS. Each build sits in one render bracket.
TEST_F(CreateStageStartTest, StartMakesAMovieFileAndADVDFolder) {
  EnteredStage({}, 1);
  const std::string out = folder.Sub("movies");
  std::filesystem::create_directories(out);
  ChooseProfile(u".mp4", UTF8ToString(out));
  stage->VideoFrame()->btnStart->Click();
  Pump();
  EXPECT_EQ(bracket, "BE");
  std::vector<std::string> movies;
  for (const auto& entry : std::filesystem::directory_iterator(out))
    if (entry.path().extension() == ".mp4") movies.push_back(entry.path().string());
  ASSERT_EQ(movies.size(), 1u) << (prompts().empty() ? "" : prompts().back());
  const rtest::TProbe probe = rtest::ProbeMovie(UTF8ToString(movies[0]));
  ASSERT_TRUE(probe.Ok);
  EXPECT_GT(probe.VideoFrames, 0);
  EXPECT_NEAR(probe.Duration, doc->EstimateOutputDuration(), 0.5);

  const std::string discs = folder.Sub("discs");
  std::filesystem::create_directories(discs);
  stage->btnToDVD->Click();
  Pump();
  stage->beDVDPath->SetText(UTF8ToString(discs));
  if (stage->cbGenIso->Checked()) stage->cbGenIso->Click();
  ASSERT_TRUE(stage->cbGenDVDFiles->Checked());
  bracket.clear();
  prompts().clear();
  stage->btnStart->Click();
  Pump();
  EXPECT_EQ(bracket, "BE");
  bool videoTs = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(discs))
    if (entry.is_directory() && entry.path().filename() == "VIDEO_TS" &&
        std::filesystem::exists(entry.path() / "VIDEO_TS.IFO"))
      videoTs = true;
  EXPECT_TRUE(videoTs) << (prompts().empty() ? "" : prompts().back());
}

// A disk that fills up while the movie is written: the message names the
// output folder with the room the movie needs and the room there is, nothing of the movie is left behind, and the
// page shows the space free afterwards.
TEST_F(CreateStageStartTest, ADiskThatFillsDuringTheBuildIsToldAsSuch) {
  const std::string stick = folder.Sub("stick");
  TSmallDisk disk(stick, "1m");
  if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (it needs CAP_SYS_ADMIN)";
  EnteredStage({}, 1);
  ChooseProfile(u".mp4", UTF8ToString(stick));
  const UnicodeString shownBefore = stage->VideoFrame()->lblDiskFree->Caption();
  // Another program takes most of the stick before Start.
  std::ofstream(stick + "/other.bin", std::ios::binary) << std::string(1024 * 1024 - 16 * 1024, 'x');
  TRoomAtTheStart room;
  stage->SetStartFileSystem(&room);
  stage->VideoFrame()->btnStart->Click();
  Pump();
  stage->SetStartFileSystem(nullptr);
  ASSERT_EQ(prompts().size(), 1u);
  // The folder, what the movie needs by the record Start filled, and what
  // the disk has.
  const TOutputEncodeParams& params = stage->Params();
  EXPECT_EQ(prompts()[0],
            N(GetLangString(u"INF_ErrorConvertVideo") + u"\n\n" +
              Format(GetLangString(u"INF_VideoDiskFull"),
                     {UTF8ToString(stick),
                      FormatFileSize(doc->EstimateSlideshowSize(0, params.VideoBitrate, params.AudioBitrate)),
                      FormatFileSize(GetDiskFreeBytes(UTF8ToString(stick)))})));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(stick)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"other.bin"}) << "nothing of the movie stays";
  const UnicodeString shown = stage->VideoFrame()->lblDiskFree->Caption();
  EXPECT_EQ(shown, FormatByteSize(std::uint64_t(GetDiskFreeBytes(UTF8ToString(stick)))));
  EXPECT_NE(shown, shownBefore);
}

// One press of Start makes one build, however the press comes: a
// double-click (its second click reaches the page before the build dialog
// is modal), or Enter held on the focused Start (it repeats all through the
// build, and on after its end). For a video file no second movie is made
// beside the first; for a disc, the disc just burned is neither asked
// about nor erased and burned again.
TEST_F(CreateStageStartTest, OnePressOfStartMakesOneBuild) {
  enum class TTarget { VideoFile, Disc };
  enum class TPress { DoubleClick, EnterHeld };
  const struct {
    const char* name;
    TTarget target;
    TPress press;
  } cases[] = {
      {"video file, double-click", TTarget::VideoFile, TPress::DoubleClick},
      {"video file, Enter held", TTarget::VideoFile, TPress::EnterHeld},
      {"disc, double-click", TTarget::Disc, TPress::DoubleClick},
      {"disc, Enter held", TTarget::Disc, TPress::EnterHeld},
  };
  EnteredStage({}, 1);
  const std::string out = folder.Sub("movies");
  TRoomAtTheStart room;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    TComPtr<TFakeBurner> drive(new TFakeBurner(u"Kept disc"));
    drive->InsertRewritable();
    TKXButton* start = nullptr;
    if (c.target == TTarget::VideoFile) {
      ChooseProfile(u".mp4", UTF8ToString(out));
      start = stage->VideoFrame()->btnStart;
    } else {
      TComPtr<TFakeEngines> kept(new TFakeEngines);
      kept->Engines = {TComPtr<TFakeEngine>(new TFakeEngine(u"Engine", {u"Kept disc"}))};
      kept->Engines[0]->Drive = drive;
      stage->SetBurnEngines(TComPtr<IBurnEngineManager>(kept.Get()));
      stage->FillBurnEngines();
      stage->btnToDVD->Click();
      Pump();
      if (!stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
      if (stage->cbGenDVDFiles->Checked()) stage->cbGenDVDFiles->Click();
      if (stage->cbGenIso->Checked()) stage->cbGenIso->Click();
      if (!stage->cbBurnSetting->Checked()) stage->cbBurnSetting->Click();
      stage->UpdateBurnControls();
      Pump();
      ASSERT_TRUE(stage->cbBurnSetting->Checked());
      start = stage->btnStart;
    }
    stage->SetStartFileSystem(&room);
    // Every question answered as the unseen key would: Yes, and Retry.
    std::vector<std::string> asked;
    SetBuildPromptProc([&](TForm*, const UnicodeString& text, TBuildPrompt kind) {
      asked.push_back(N(text));
      return kind == TBuildPrompt::YesNo ? int(mrYes) : kind == TBuildPrompt::RetryCancel ? int(mrRetry) : int(mrOk);
    });
    // Enter still held once the build dialog is gone: it goes on repeating
    // on the page, where Start is back.
    Application->OnModalEnd = [&](TObject*) {
      if (c.press == TPress::EnterHeld)
        for (int i = 0; i < 3; ++i) vcltest::KeyDown(VK_RETURN);
    };
    bracket.clear();
    const TPoint centre = start->ClientToScreen(TPoint{start->Width() / 2, start->Height() / 2});
    if (c.press == TPress::DoubleClick) {
      vcltest::MouseMove(centre.X, centre.Y);
      for (int i = 0; i < 2; ++i) {
        vcltest::LeftDown();
        vcltest::LeftUp();
      }
    } else {
      start->SetFocus();
      Pump();
      for (int i = 0; i < 4; ++i) vcltest::KeyDown(VK_RETURN);
    }
    Pump();
    Application->OnModalEnd = nullptr;
    if (c.press == TPress::EnterHeld) {
      vcltest::KeyUp(VK_RETURN);
      Pump();
    }
    SetBuildPromptProc([this](TForm*, const UnicodeString& text, TBuildPrompt) {
      prompts().push_back(N(text));
      return int(mrOk);
    });
    stage->SetStartFileSystem(nullptr);
    EXPECT_EQ(bracket, "BE") << "one build";
    if (c.target == TTarget::VideoFile) {
      int movies = 0;
      for (const auto& entry : std::filesystem::directory_iterator(out)) movies += entry.path().extension() == ".mp4";
      EXPECT_EQ(movies, 1);
    } else {
      EXPECT_EQ(drive->Burns(), 1);
      for (const std::string& text : asked) EXPECT_NE(text, N(GetLangString(u"INF_DISCNOTBLANK")));
    }
    EXPECT_TRUE(start->Enabled()) << "Start is back once the build ended";
  }
}

}  // namespace
