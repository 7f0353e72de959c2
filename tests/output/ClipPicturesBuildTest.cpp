// A video clip whose file gives no frames over a stretch of the part the
// slideshow uses, through the create stage's Start on the real components:
// a clip cut short before or after it was added (a download that stopped),
// and one with frames garbled in the middle, fail the video file and the
// DVD folder with one message naming the clip, the stretch and that it is
// its pictures, the stretch Add lists for the file; trimmed past the
// damage, the movie is made. Clips as phones,
// screen recorders, camcorders and encoders make them are built whole,
// each frame of the movie showing the clip's frame of that time.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "controls/GlobalHelpers.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXSkinButton.h"
#include "core/MultiLang.h"
#include "mediatime/ClipPictures.h"
#include "model/ClipPictureProblems.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "projectmodel/ModelTestSupport.h"
#include "../mediatime/DamagedClips.h"
#include "../mediatime/HonestClips.h"
#include "platform/rtl/ChildProcess.h"

using namespace createstagetest;

namespace {

enum class TOutput { File, DVDFolder };

enum class TDamage {
  CutAfterAdd,   // cut at 5 s after it was added (a download replaced by a part of it)
  CutBeforeAdd,  // cut at 5 s before (a download that stopped; its header still tells 10 s)
  Garbled,       // its frames from 4 s to 6 s garbled before it was added
};

struct TClipCase {
  const char* Name;
  TOutput Output;
  const char* File;
  TDamage Damage;
  double TrimIn, TrimOut;  // seconds used (TrimOut 0: all 10)
  double From, To;         // the stretch told; From < 0: the movie is made
};

const TClipCase kCases[] = {
    {"CutShortFile", TOutput::File, "cut.mp4", TDamage::CutAfterAdd, 0, 0, 5, 10},
    {"CutShortFolder", TOutput::DVDFolder, "cut.mp4", TDamage::CutAfterAdd, 0, 0, 5, 10},
    // Its index at the end is gone with the rest: the demuxer then tells
    // the shorter length, the file's header the whole one.
    {"CutShortAviFile", TOutput::File, "cut.avi", TDamage::CutAfterAdd, 0, 0, 5, 10},
    {"CutShortAviFolder", TOutput::DVDFolder, "cut.avi", TDamage::CutAfterAdd, 0, 0, 5, 10},
    // A Matroska or WebM file's demuxer meets its end early, as at the end
    // of pictures that stop before their sound: its Segment tells more.
    {"CutBeforeAddMkvFile", TOutput::File, "cut.mkv", TDamage::CutBeforeAdd, 0, 0, 5, 10},
    {"CutBeforeAddMkvFolder", TOutput::DVDFolder, "cut.mkv", TDamage::CutBeforeAdd, 0, 0, 5, 10},
    {"CutBeforeAddWebmFile", TOutput::File, "cut.webm", TDamage::CutBeforeAdd, 0, 0, 5, 10},
    {"CutBeforeAddAviFolder", TOutput::DVDFolder, "cut.avi", TDamage::CutBeforeAdd, 0, 0, 5, 10},
    {"MiddleGarbledFile", TOutput::File, "gap.avi", TDamage::Garbled, 0, 0, 4, 6},
    {"CutShortTrimmedPastFile", TOutput::File, "cut.mp4", TDamage::CutAfterAdd, 1, 4, -1, 0},
    {"MiddleGarbledTrimmedPastFile", TOutput::File, "gap.avi", TDamage::Garbled, 6.5, 9.5, -1, 0},
};

class ClipBuildTest : public CreateStageTest {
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

  // The clip put after the slideshow's first photo, as Add puts it.
  TComPtr<ITimelineObj> InsertClip(const UnicodeString& clip) {
    auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
    if (element.As<IAVMedia>()->LoadFile(clip) != S_OK) return nullptr;
    Integer count = 0;
    doc->GetMainTrack(0, 0)->GetCount(&count);
    if (doc->GetMainTrack(0, 0)->InsertAt(std::min<Integer>(count, 1), element.Get()) != S_OK) return nullptr;
    doc->RelayoutMainTrack(0);
    return element;
  }

  const std::string work = folder.Sub("work");
  std::unique_ptr<TBuildRunHooks> hooks;
};

class ClipPicturesBuildTest : public ClipBuildTest, public ::testing::WithParamInterface<TClipCase> {};

TEST_P(ClipPicturesBuildTest, AClipWithoutFramesWhereItIsUsedFailsTheBuildNamingTheStretch) {
  const TClipCase& c = GetParam();
  EnteredStage({}, 1);
  const std::string out = folder.Sub("out");
  std::filesystem::create_directories(out);
  const UnicodeString clip = folder.WSub(std::string("media/") + c.File);
  std::filesystem::create_directories(folder.Sub("media"));
  ASSERT_TRUE(mediatest::MakeTestClip(clip, 10, true));
  if (c.Damage == TDamage::CutBeforeAdd) {
    ASSERT_TRUE(mediatest::CutClipAt(clip, 5));
  }
  if (c.Damage == TDamage::Garbled) {
    ASSERT_TRUE(mediatest::GarbleClipPictures(clip, 4, 6));
  }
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
  if (c.Damage == TDamage::CutAfterAdd) {
    ASSERT_TRUE(mediatest::CutClipAt(clip, 5));
  }

  ChooseOutput(c.Output, out);
  Start(c.Output);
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
  // Add, asked of the file as it is at Start, lists that very stretch.
  if (c.TrimIn == 0 && c.TrimOut == 0) {
    const media::TClipPictureSurvey survey = media::SurveyClipPictures(UTF8Encode(clip));
    ASSERT_EQ(survey.Missing.size(), 1u);
    EXPECT_EQ(told, N(GetLangString(asked) + u"\n\n" +
                      MissingPicturesSentence(clip, survey.Missing[0].From, survey.Missing[0].To)));
  }
  for (const char16_t* success : {u"INF_BuildFinish", u"INF_DVDAuthorFinish"})
    EXPECT_EQ(told.find(N(GetLangString(success))), std::string::npos);
  if (!boxes.empty()) ADD_FAILURE() << "a box besides the build's: " << N(boxes.front().Text);
}

INSTANTIATE_TEST_SUITE_P(Builds, ClipPicturesBuildTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TClipCase>& info) { return std::string(info.param.Name); });

// The centre of each frame of a movie, a tenth of a second apart (as the
// ffmpeg program decodes it): its grey.
std::vector<int> MovieGreys(const std::string& movie, const std::string& raw) {
  TChildProcess child;
  std::string error;
  if (!child.Start({FindProgram("ffmpeg"),
                    {"-v", "error", "-y", "-i", movie, "-vf", "fps=10,crop=iw/16:ih/16:iw*15/32:ih*15/32,scale=1:1,format=gray",
                     "-f", "rawvideo", raw}},
                   nullptr, error) ||
      child.Wait() != 0)
    return {};
  std::ifstream in(raw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> greys;
  for (const char b : bytes) greys.push_back(static_cast<unsigned char>(b));
  return greys;
}

// Every kind of honest clip after one another in a slideshow: the video
// file and the DVD folder are made, no box or failure told, and the video
// file's frames show each clip's frame of the time (its held frames held,
// its last frame while its sound runs on).
TEST_F(ClipBuildTest, HonestClipsOfEveryKindAreBuiltWholeAndShowTheirFrames) {
  EnteredStage({}, 1);
  std::filesystem::create_directories(folder.Sub("media"));
  struct TPlaced {
    const mediatest::THonestClip* Clip;
    TComPtr<ITimelineObj> Element;
  };
  std::vector<TPlaced> placed;
  // Inserted after the first photo, each before the one inserted before it.
  for (auto it = mediatest::HonestClips().rbegin(); it != mediatest::HonestClips().rend(); ++it) {
    const UnicodeString path = folder.WSub(std::string("media/") + it->Name);
    ASSERT_TRUE(mediatest::MakeHonestClip(*it, path)) << it->Name;
    auto element = InsertClip(path);
    ASSERT_TRUE(element) << it->Name;
    placed.push_back({&*it, element});
  }
  for (const TOutput output : {TOutput::File, TOutput::DVDFolder}) {
    SCOPED_TRACE(output == TOutput::File ? "video file" : "DVD folder");
    const std::string out = folder.Sub(output == TOutput::File ? "out" : "dvd");
    std::filesystem::create_directories(out);
    ChooseOutput(output, out);
    // The video file as small as its profile offers (the frames' greys are
    // all that is read of it).
    if (output == TOutput::File)
      for (int i = 0; i < stage->VideoFrame()->cbbResolution->Items()->Count(); ++i)
        if (stage->VideoFrame()->cbbResolution->Items()->Strings(i) == u"640*360")
          stage->VideoFrame()->cbbResolution->SetItemIndex(i);
    Start(output);
    ASSERT_EQ(hooks->prompts.size(), 1u);
    EXPECT_EQ(hooks->prompts[0],
              N(GetLangString(output == TOutput::File ? u"INF_BuildFinish" : u"INF_DVDAuthorFinish")));
    for (const auto& box : boxes) ADD_FAILURE() << "a box: " << N(box.Text);
    boxes.clear();
    if (output != TOutput::File) continue;
    std::string movie;
    for (const auto& entry : std::filesystem::directory_iterator(out))
      if (entry.path().extension() == ".mp4") movie = entry.path().string();
    const std::vector<int> greys = MovieGreys(movie, folder.Sub("greys.raw"));
    ASSERT_FALSE(greys.empty()) << movie;
    for (const TPlaced& p : placed) {
      const mediatest::THonestClip& c = *p.Clip;
      TMediaTime start = 0, stop = 0;
      p.Element->GetTimes(&start, &stop);
      for (const double at : {1.5, 3.5, 4.5, 5.5, 7.3, 9.0}) {
        const double t = double(start) / MediaTimeUnitsPerSecond + at;
        const std::size_t k = std::size_t(std::lround(t * 10));
        if (pmtest::Sec(at + 0.5) > stop - start || k >= greys.size()) continue;
        // The movie's frame lies within half a frame of the time either way.
        bool shown = false;
        for (const double d : {-0.06, -0.03, 0.0, 0.03, 0.06})
          shown = shown || std::abs(greys[k] - mediatest::GreyOfFrame(mediatest::ShownFrame(c, double(k) / 10 - (t - at) + d))) <= 6;
        EXPECT_TRUE(shown) << c.Name << " at " << at << " s: a grey of " << greys[k] << " where the clip shows frame "
                           << mediatest::ShownFrame(c, at);
      }
    }
  }
}

}  // namespace
