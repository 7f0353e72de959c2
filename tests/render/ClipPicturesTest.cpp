// A video clip's pictures judged by what its file gives over the part used:
// frames drawn through the frame producer from a slideshow of one clip.
// A clip cut short and one whose frames over a stretch are garbled fail at
// the stretch, naming the file and it, instead of showing the last good
// frame frozen, whether it was damaged before or after it was added (a
// download that stopped still tells the whole length in its header), and
// the survey of Add names the stretch the build names; frames held (never
// written, an AVI's empty chunks), damage outside the part used, and whole
// clips of every container and codec the program adds, give every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "mediatime/ClipPictures.h"
#include "render/SlideshowRender.h"
#include "../mediatime/DamagedClips.h"
#include "../mediatime/HonestClips.h"

using namespace rtest;

namespace {

// Small frames, as the tests draw them.
render::TRenderSettings SmallFrames() {
  render::TRenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  return settings;
}

// The show as a build draws it: its plan, every frame in order at 25 a
// second, each handed to frameDrawn, and what the renderer then says is
// missing.
struct TDrawnShow {
  std::shared_ptr<render::TSlideshowPlan> Plan = std::make_shared<render::TSlideshowPlan>();
  Int64 Count = 0, Drawn = 0;
  bool Failed = false;
  render::TMissingPictures Missing;
  UnicodeString Error;
};
// False (the error set) when the plan cannot be built.
bool DrawShow(TShow& show, TDrawnShow& d, const std::function<void(const render::TFrame&)>& frameDrawn = nullptr) {
  if (!render::BuildPlan(show.Slideshow.Get(), *d.Plan, d.Error)) return false;
  render::TSlideshowRenderer renderer(d.Plan, SmallFrames());
  d.Count = Int64(double(d.Plan->Duration) / MediaTimeUnitsPerSecond * 25);
  render::TFrameProducer producer(renderer, {0, d.Count, 25, 1, 4});
  render::TFrame frame;
  while (producer.Next(frame, d.Error)) {
    if (frameDrawn) frameDrawn(frame);
    ++d.Drawn;
  }
  d.Failed = renderer.MissingPictures(d.Missing);
  return true;
}

enum class TDamage { None, CutShort, Skipped, Garbled };

struct TClipCase {
  const char* Name;
  const char16_t* File;
  TDamage Damage;
  double TrimIn, TrimOut;  // seconds of the file used (TrimOut 0: to its end)
  // The stretch told (seconds of the file), and how far its ends may lie
  // from it (a garbled key frame takes the frames after it along); none
  // when From < 0.
  double From, To, Slack;
  double SoundAfter = 0;  // the sound runs on this long after the last frame
};

const TClipCase kCases[] = {
    // Frames end at 5 s of 10: told from there to the end of the part.
    {"CutShortMp4", u"cut.mp4", TDamage::CutShort, 0, 0, 5, 10, 0.05},
    {"CutShortMkv", u"cut.mkv", TDamage::CutShort, 0, 0, 5, 10, 0.05},
    {"CutShortMpg", u"cut.mpg", TDamage::CutShort, 0, 0, 5, 10, 0.6},
    // Its index at the end gone with the rest: the demuxer then tells the
    // shorter length, but the clip's pictures went on to 10 s when it was
    // added.
    {"CutShortAvi", u"cut.avi", TDamage::CutShort, 0, 0, 5, 10, 0.05},
    // Trimmed to end at 7 s: told up to there.
    {"CutShortTrimmedInto", u"cut7.mp4", TDamage::CutShort, 2, 7, 5, 7, 0.05},
    // Frames from 4 s to 6 s never written: an AVI keeps an empty chunk
    // for each, the frame before held (as capture programs drop frames).
    {"HeldByEmptyChunksAvi", u"skip.avi", TDamage::Skipped, 0, 0, -1, 0, 0},
    // Their packets there are noise: nothing decodes until the next key
    // frame after the damage.
    {"GarbledMp4", u"garbled.mp4", TDamage::Garbled, 0, 0, 4, 6, 0.5},
    // Matroska times its frames freely: a frame held 2 s (no packets
    // between, as a clip made from an animated picture has) is the file's
    // own timing.
    {"HeldByTimingMkv", u"held.mkv", TDamage::Skipped, 0, 0, -1, 0, 0},
    // The damage lies outside the part used: every frame.
    {"CutShortTrimmedPast", u"cutpast.mp4", TDamage::CutShort, 1, 4, -1, 0, 0},
    {"SkippedTrimmedPast", u"skippast.avi", TDamage::Skipped, 6.5, 9, -1, 0, 0},
    // Whole clips of every kind Add takes.
    {"WholeMp4", u"whole.mp4", TDamage::None, 0, 0, -1, 0, 0},
    {"WholeMkv", u"whole.mkv", TDamage::None, 0, 0, -1, 0, 0},
    {"WholeWebm", u"whole.webm", TDamage::None, 0, 0, -1, 0, 0},
    {"WholeAvi", u"whole.avi", TDamage::None, 0, 0, -1, 0, 0},
    {"WholeMpg", u"whole.mpg", TDamage::None, 0, 0, -1, 0, 0},
    // Its sound runs on a second after its pictures (the clip's length is
    // the sound's): the pictures end where the header says.
    {"SoundLongerMp4", u"longsound.mp4", TDamage::None, 0, 0, -1, 0, 0, 1},
    {"SoundLongerCutShortMp4", u"longcut.mp4", TDamage::CutShort, 0, 0, 5, 10, 0.05, 1},
};

class ClipPicturesTest : public ::testing::TestWithParam<TClipCase> {
protected:
  TTempDir dir;
};

TEST_P(ClipPicturesTest, FramesFailWhereTheFileGivesNone) {
  const TClipCase& c = GetParam();
  const UnicodeString path = dir / c.File;
  ASSERT_TRUE(mediatest::MakeTestClip(path, 10, true, c.Damage == TDamage::Skipped ? 4 : -1,
                                      c.Damage == TDamage::Skipped ? 6 : -1, c.SoundAfter));
  TShow show;
  auto clip = show.AddClip(path);
  ASSERT_TRUE(clip);
  // Damaged after it was added (the project keeps its length).
  if (c.Damage == TDamage::CutShort) {
    ASSERT_TRUE(mediatest::CutClipAt(path, 5));
  }
  if (c.Damage == TDamage::Garbled) {
    ASSERT_TRUE(mediatest::GarbleClipPictures(path, 4, 6));
  }
  if (c.TrimIn > 0 || c.TrimOut > 0) {
    ASSERT_EQ(clip.As<IAVMedia>()->SetStartOffset(Sec(c.TrimIn)), S_OK);
    ASSERT_EQ(clip.As<IAVMedia>()->SetEndOffset(Sec(c.TrimOut)), S_OK);
    show.Update();
  }
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
  render::TRenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  render::TSlideshowRenderer renderer(plan, settings);
  const Int64 count = Int64(std::llround(double(plan->Duration) / MediaTimeUnitsPerSecond * 25));
  render::TFrameProducer producer(renderer, {0, count, 25, 1, 4});
  render::TFrame frame;
  Int64 drawn = 0;
  // Each frame differs from the one before (no frame shown frozen).
  Cardinal last = 0;
  Int64 repeats = 0;
  while (producer.Next(frame, error)) {
    const Cardinal centre = frame.Pixel(32, 24);
    if (drawn > 0 && centre == last) ++repeats;
    last = centre;
    ++drawn;
  }
  render::TMissingPictures missing;
  const bool failed = renderer.MissingPictures(missing);
  if (c.From < 0) {
    EXPECT_EQ(drawn, count) << UTF8Encode(error);
    EXPECT_FALSE(failed);
    // Over the sound that runs on, and a frame held by its timing, the
    // frame stays (the file's own).
    const double held = c.SoundAfter + (c.Damage == TDamage::Skipped && c.TrimIn < 4 ? 2 : 0);
    EXPECT_LE(repeats, count / 20 + Int64(held * 25)) << "frames repeated";
    return;
  }
  ASSERT_TRUE(failed) << drawn << " of " << count << " frames drawn";
  EXPECT_EQ(missing.Path, path);
  const double from = double(missing.Stretch.From) / MediaTimeUnitsPerSecond;
  const double to = double(missing.Stretch.To) / MediaTimeUnitsPerSecond;
  EXPECT_NEAR(from, c.From, c.Slack);
  EXPECT_NEAR(to, c.To, c.Slack);
  // It stopped at the stretch: no frame past a moment into it.
  const double stoppedAt = double(drawn) / 25 + c.TrimIn;
  EXPECT_LE(stoppedAt, c.From + c.Slack + 0.3);
  EXPECT_NE(error.find(u"No pictures in the video"), std::u16string::npos) << UTF8Encode(error);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipPicturesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TClipCase>& info) { return std::string(info.param.Name); });

// Clips damaged before they are added, in every container Add takes, made
// as cameras and encoders write them: cut short (a download that stopped,
// its header still telling 10 s) or, a WebM, its picture blocks garbled
// from 2 s on. The survey of Add lists the stretch from where the frames
// stop to the length the container tells, and the clip's build stops
// there naming that same stretch (to the hundredth its box shows). A
// program or transport stream tells no length of its own: cut, it is a
// shorter clip, every frame of which shows.
struct TDamagedBeforeAdd {
  const char* Name;
  mediatest::THonestClip Clip;
  double GarbledFrom;  // the picture blocks garbled from there on (< 0: cut at 5 s instead)
  double From, To;     // the stretch listed and told; From < 0: none, the clip as long as its frames
};

const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const TDamagedBeforeAdd kDamagedBeforeAdd[] = {
    {"CutMp4", {"cut.mp4", 25, 10, 10, mediatest::TKeptFrames::All, false,
                With(kH264, {"-c:a", "aac", "-movflags", "+faststart"})}, -1, 5, 10},
    {"CutMov", {"cut.mov", 25, 10, 10, mediatest::TKeptFrames::All, false,
                With(kH264, {"-c:a", "aac", "-movflags", "+faststart"})}, -1, 5, 10},
    {"CutMkv", {"cut.mkv", 25, 10, 10, mediatest::TKeptFrames::All, false, With(kH264, {"-c:a", "aac"})}, -1, 5, 10},
    {"CutVp9Webm", {"cut.webm", 25, 10, 10, mediatest::TKeptFrames::All, false,
                    {"-c:v", "libvpx-vp9", "-b:v", "500k", "-c:a", "libopus"}}, -1, 5, 10},
    {"GarbledVp8Webm", {"garbled.webm", 25, 10, 10, mediatest::TKeptFrames::All, false,
                        {"-c:v", "libvpx", "-b:v", "500k", "-c:a", "libopus"}}, 2, 2, 10},
    {"CutMjpegAvi", {"cut.avi", 25, 10, 10, mediatest::TKeptFrames::All, false,
                     {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "4", "-c:a", "pcm_s16le"}}, -1, 5, 10},
    {"CutMpeg4Avi", {"cut4.avi", 25, 10, 10, mediatest::TKeptFrames::All, false,
                     {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame"}}, -1, 5, 10},
    {"CutMpg", {"cut.mpg", 25, 10, 10, mediatest::TKeptFrames::All, false,
                {"-c:v", "mpeg2video", "-bf", "2", "-b:v", "3M", "-c:a", "mp2", "-f", "dvd"}}, -1, -1, 0},
    {"CutTs", {"cut.ts", 25, 10, 10, mediatest::TKeptFrames::All, false, With(kH264, {"-c:a", "mp2", "-f", "mpegts"})},
     -1, -1, 0},
};

class DamagedBeforeAddTest : public ::testing::TestWithParam<TDamagedBeforeAdd> {
protected:
  TTempDir dir;
};

TEST_P(DamagedBeforeAddTest, AddListsTheStretchTheBuildStopsOn) {
  const TDamagedBeforeAdd& c = GetParam();
  const UnicodeString path = dir / UTF8ToString(c.Clip.Name).c_str();
  ASSERT_TRUE(mediatest::MakeHonestClip(c.Clip, path)) << c.Clip.Name;
  if (c.GarbledFrom >= 0) {
    ASSERT_TRUE(mediatest::GarbleClipPictures(path, c.GarbledFrom, 1e9));
  } else {
    ASSERT_TRUE(mediatest::CutClipAt(path, 5));
  }
  const media::TClipPictureSurvey survey = media::SurveyClipPictures(UTF8Encode(path));
  EXPECT_EQ(survey.Pictures, media::TClipPictures::Decode);

  TShow show;
  ASSERT_TRUE(show.AddClip(path));
  TDrawnShow d;
  ASSERT_TRUE(DrawShow(show, d)) << UTF8Encode(d.Error);
  const auto seconds = [](TMediaTime t) { return double(t) / MediaTimeUnitsPerSecond; };
  if (c.From < 0) {
    for (const media::TPictureStretch& s : survey.Missing)
      ADD_FAILURE() << "listed at Add from " << seconds(s.From) << " to " << seconds(s.To);
    EXPECT_FALSE(d.Failed) << seconds(d.Missing.Stretch.From) << " to " << seconds(d.Missing.Stretch.To);
    EXPECT_EQ(d.Drawn, d.Count) << UTF8Encode(d.Error);
    EXPECT_NEAR(seconds(d.Plan->Duration), 5, 0.3) << "as long as its frames";
    return;
  }
  ASSERT_EQ(survey.Missing.size(), 1u) << "listed at Add";
  EXPECT_NEAR(seconds(survey.Missing[0].From), c.From, 0.2);
  EXPECT_NEAR(seconds(survey.Missing[0].To), c.To, 0.1);
  ASSERT_TRUE(d.Failed) << d.Drawn << " of " << d.Count << " frames drawn";
  EXPECT_EQ(d.Missing.Path, path);
  // One judgement: the box of Add and the build's name one stretch.
  EXPECT_NEAR(seconds(d.Missing.Stretch.From), seconds(survey.Missing[0].From), 0.005);
  EXPECT_NEAR(seconds(d.Missing.Stretch.To), seconds(survey.Missing[0].To), 0.005);
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedBeforeAddTest, ::testing::ValuesIn(kDamagedBeforeAdd),
                         [](const ::testing::TestParamInfo<TDamagedBeforeAdd>& info) { return std::string(info.param.Name); });

// The coverage's judgement of dropouts: one short is no failure, many
// within a second are, told from the first to the last.
TEST(FrameCoverageTest, ShortDropoutsFailWhenTheyAddUpWithinASecond) {
  const TMediaTime f = MediaTimeUnitsPerSecond / 25;
  const struct {
    const char* Name;
    std::vector<std::pair<double, double>> Dropouts;  // seconds without frames
    double From, To;                                  // told (From < 0: none)
  } cases[] = {
      {"one frame", {{2, 2.04}}, -1, 0},
      {"a tenth of a second", {{2, 2.1}}, -1, 0},
      {"half a second", {{2, 2.5}}, 2, 2.5},
      {"two short ones far apart", {{2, 2.2}, {5, 5.2}}, -1, 0},
      {"twelve 0.2-s dropouts 0.3 s apart", {}, 3, 3 + 11 * 0.5 + 0.2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    auto dropouts = k.Dropouts;
    if (dropouts.empty())
      for (int i = 0; i < 12; ++i) dropouts.push_back({3 + i * 0.5, 3 + i * 0.5 + 0.2});
    media::TFrameCoverage coverage;
    coverage.SetNominalLength(f);
    coverage.Restart(true);
    for (TMediaTime t = 0; t < 10 * MediaTimeUnitsPerSecond; t += f) {
      // Every frame's packet goes in; the dropped ones give nothing.
      coverage.Sent(t);
      const double s = double(t) / MediaTimeUnitsPerSecond;
      if (std::any_of(dropouts.begin(), dropouts.end(), [&](auto d) { return s >= d.first - 1e-9 && s < d.second - 1e-9; }))
        continue;
      coverage.Frame(t, f);
    }
    coverage.Ended();
    const auto missing = coverage.Missing(0, 10 * MediaTimeUnitsPerSecond);
    if (k.From < 0) {
      EXPECT_TRUE(missing.empty());
      continue;
    }
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NEAR(double(missing[0].From) / MediaTimeUnitsPerSecond, k.From, 0.05);
    EXPECT_NEAR(double(missing[0].To) / MediaTimeUnitsPerSecond, k.To, 0.05);
  }
}

// Clips as phones, screen recorders, camcorders and common encoders make
// them: the survey of an added clip finds nothing missing, every frame of
// the clip draws, and each shows the frame the file shows at that time,
// drawn in order and after seeks back and forth (into a held frame too).
class HonestClipPicturesTest : public ::testing::TestWithParam<mediatest::THonestClip> {
protected:
  TTempDir dir;
};

TEST_P(HonestClipPicturesTest, AreNeverMissingAndShowTheFilesFrames) {
  const mediatest::THonestClip& c = GetParam();
  const UnicodeString path = dir / UTF8ToString(c.Name).c_str();
  ASSERT_TRUE(mediatest::MakeHonestClip(c, path)) << c.Name;
  const media::TClipPictureSurvey survey = media::SurveyClipPictures(UTF8Encode(path));
  EXPECT_EQ(survey.Pictures, media::TClipPictures::Decode);
  for (const media::TPictureStretch& s : survey.Missing)
    ADD_FAILURE() << "listed at Add from " << double(s.From) / MediaTimeUnitsPerSecond << " to "
                  << double(s.To) / MediaTimeUnitsPerSecond;

  TShow show;
  ASSERT_TRUE(show.AddClip(path));
  // Every frame, in order, as a build draws them.
  TDrawnShow d;
  Int64 wrong = 0;
  ASSERT_TRUE(DrawShow(show, d, [&](const render::TFrame& frame) {
    const double t = double(frame.Time) / MediaTimeUnitsPerSecond;
    // The frame that starts at the time or last before it.
    const int shown = R(frame.Pixel(32, 24));
    if (std::abs(shown - mediatest::GreyOfFrame(mediatest::ShownFrame(c, t))) > 4 && wrong++ == 0)
      ADD_FAILURE() << "at " << t << " s a grey of " << shown << " where the file shows frame "
                    << mediatest::ShownFrame(c, t);
  })) << UTF8Encode(d.Error);
  EXPECT_EQ(d.Drawn, d.Count) << UTF8Encode(d.Error);
  EXPECT_FALSE(d.Failed) << double(d.Missing.Stretch.From) / MediaTimeUnitsPerSecond << " to "
                         << double(d.Missing.Stretch.To) / MediaTimeUnitsPerSecond;
  // Frames asked for out of order, as a player seeks: halfway through a
  // frame of the file, so that only that frame may show.
  render::TSlideshowRenderer renderer(d.Plan, SmallFrames());
  UnicodeString error;
  for (const double at : {9.5, 4.5, 1.5, 5.6, 3.6, 7.3, 0.5}) {
    const double t = (std::floor(at * c.Fps) + 0.5) / c.Fps;
    if (Sec(t) >= d.Plan->Duration) continue;
    SCOPED_TRACE(t);
    render::TFrame frame;
    ASSERT_TRUE(renderer.Render(Sec(t), frame, error)) << UTF8Encode(error);
    EXPECT_NEAR(R(frame.Pixel(32, 24)), mediatest::GreyOfFrame(mediatest::ShownFrame(c, t)), 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, HonestClipPicturesTest, ::testing::ValuesIn(mediatest::HonestClips()),
                         [](const ::testing::TestParamInfo<mediatest::THonestClip>& info) {
                           return testsupport::CaseIdentifier(info.param.Name);
                         });

}  // namespace
