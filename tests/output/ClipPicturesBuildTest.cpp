// A video clip whose file gives no frames over a stretch of the part the
// slideshow uses, through the create stage's Start on the real components:
// a clip cut short after it was added (a download that stopped), and one
// with frames missing in the middle, fail the video file and the DVD folder
// with one message naming the clip, the stretch and that it is its
// pictures; trimmed past the damage, the movie is made.
#include <filesystem>
#include <memory>

#include "controls/GlobalHelpers.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXSkinButton.h"
#include "core/MultiLang.h"
#include "model/ClipPictureProblems.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "projectmodel/ModelTestSupport.h"
#include "../mediatime/DamagedClips.h"

using namespace createstagetest;

namespace {

enum class TOutput { File, DVDFolder };

struct TClipCase {
  const char* Name;
  TOutput Output;
  const char* File;
  bool CutShort;          // cut at 5 s after it was added; else frames from 4 s to 6 s never written
  double TrimIn, TrimOut;  // seconds used (TrimOut 0: all 10)
  double From, To;         // the stretch told; From < 0: the movie is made
};

const TClipCase kCases[] = {
    {"CutShortFile", TOutput::File, "cut.mp4", true, 0, 0, 5, 10},
    {"CutShortFolder", TOutput::DVDFolder, "cut.mp4", true, 0, 0, 5, 10},
    {"MiddleMissingFile", TOutput::File, "gap.avi", false, 0, 0, 4, 6},
    {"CutShortTrimmedPastFile", TOutput::File, "cut.mp4", true, 1, 4, -1, 0},
    {"MiddleMissingTrimmedPastFile", TOutput::File, "gap.avi", false, 6.5, 9.5, -1, 0},
};

class ClipPicturesBuildTest : public CreateStageTest, public ::testing::WithParamInterface<TClipCase> {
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

  void ChooseOutput(TOutput output, const std::string& where) {
    if (output == TOutput::File) {
      ChooseProfile(u".mp4", UTF8ToString(where));
      return;
    }
    stage->btnToDVD->Click();
    Pump();
    if (!stage->cbGenDVDFiles->Checked()) stage->cbGenDVDFiles->Click();
    stage->beDVDPath->SetText(UTF8ToString(where));
    if (stage->cbGenIso->Checked()) stage->cbGenIso->Click();
    if (!stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
    Pump();
  }

  void Start() {
    TRoomAtTheStart room;
    stage->SetStartFileSystem(&room);
    hooks->prompts.clear();
    if (GetParam().Output == TOutput::File)
      stage->VideoFrame()->btnStart->Click();
    else
      stage->btnStart->Click();
    Pump();
    stage->SetStartFileSystem(nullptr);
  }

  const std::string work = folder.Sub("work");
  std::unique_ptr<TBuildRunHooks> hooks;
};

TEST_P(ClipPicturesBuildTest, AClipWithoutFramesWhereItIsUsedFailsTheBuildNamingTheStretch) {
  const TClipCase& c = GetParam();
  EnteredStage({}, 1);
  const std::string out = folder.Sub("out");
  std::filesystem::create_directories(out);
  const UnicodeString clip = folder.WSub(std::string("media/") + c.File);
  std::filesystem::create_directories(folder.Sub("media"));
  ASSERT_TRUE(mediatest::MakeTestClip(clip, 10, true, c.CutShort ? -1 : 4, c.CutShort ? -1 : 6));
  // After the slideshow's first photo, as Add puts it.
  auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
  ASSERT_EQ(element.As<IAVMedia>()->LoadFile(clip), S_OK);
  const double length = (c.TrimOut > 0 ? c.TrimOut : 10) - c.TrimIn;
  if (c.TrimIn > 0 || c.TrimOut > 0) {
    ASSERT_EQ(element.As<IAVMedia>()->SetStartOffset(pmtest::Sec(c.TrimIn)), S_OK);
    ASSERT_EQ(element.As<IAVMedia>()->SetEndOffset(pmtest::Sec(c.TrimIn + length)), S_OK);
  }
  element->SetTimes(0, pmtest::Sec(length));
  Integer count = 0;
  doc->GetMainTrack(0, 0)->GetCount(&count);
  ASSERT_EQ(doc->GetMainTrack(0, 0)->InsertAt(std::min<Integer>(count, 1), element.Get()), S_OK);
  doc->RelayoutMainTrack(0);
  if (c.CutShort) {
    ASSERT_TRUE(mediatest::CutClipAt(clip, 5));
  }

  ChooseOutput(c.Output, out);
  Start();
  ASSERT_EQ(hooks->prompts.size(), 1u) << (hooks->prompts.empty() ? "" : hooks->prompts.back());
  const std::string& told = hooks->prompts[0];
  if (c.From < 0) {
    EXPECT_NE(told.find(N(GetLangString(u"INF_BuildFinish"))), std::string::npos) << told;
    return;
  }
  const char16_t* asked = c.Output == TOutput::File ? u"INF_ErrorConvertVideo" : u"INF_DVDAuthorError";
  // The ends known to a frame or so: where the frames around it lie.
  bool said = false;
  for (double from = c.From - 0.08; from <= c.From + 0.08 && !said; from += 0.01)
    for (double to = c.To - 0.08; to <= c.To + 0.08 && !said; to += 0.01)
      said = told == N(GetLangString(asked) + u"\n\n" +
                       MissingPicturesSentence(clip, pmtest::Sec(from), pmtest::Sec(to)));
  EXPECT_TRUE(said) << told;
  for (const char16_t* success : {u"INF_BuildFinish", u"INF_DVDAuthorFinish"})
    EXPECT_EQ(told.find(N(GetLangString(success))), std::string::npos);
  if (!boxes.empty()) ADD_FAILURE() << "a box besides the build's: " << N(boxes.front().Text);
}

INSTANTIATE_TEST_SUITE_P(Builds, ClipPicturesBuildTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TClipCase>& info) { return std::string(info.param.Name); });

}  // namespace
