// The mixed sound of a slideshow: clips placed on the timeline with their
// in-points, volumes and fades, resampled, silent where nothing plays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/WideFileUtils.h"
#include "TestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/AudioMix.h"
#include "render/MovieEncode.h"

using namespace rtest;

namespace {

// The loudest sample of each 10 ms block of the mix of plan over [0, seconds).
std::vector<float> Peaks(const render::TSlideshowPlan& plan, double seconds) {
  render::TAudioMixer mixer(plan, 0, Sec(seconds), 48000, 2);
  std::vector<float> peaks;
  std::vector<float> block(480 * 2);
  UnicodeString error;
  while (mixer.Position() < mixer.TotalFrames()) {
    EXPECT_TRUE(mixer.Read(block.data(), 480, error)) << UTF8Encode(error);
    float peak = 0;
    for (float v : block) peak = std::max(peak, std::fabs(v));
    peaks.push_back(peak);
  }
  return peaks;
}

TEST(AudioMix, ClipsArePlacedScaledAndFaded) {
  TTempDir dir;
  ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 3, 44100));  // amplitude 12000 / 32768
  const float full = 12000.0f / 32768;
  render::TPlanAudio clip;
  clip.Path = dir / u"tone.wav";
  clip.Start = Sec(0.5);
  clip.Stop = Sec(1.5);
  clip.TrimIn = Sec(1);

  render::TSlideshowPlan plan;
  plan.Audio = {clip};
  auto peaks = Peaks(plan, 2);
  ASSERT_EQ(peaks.size(), 200u);
  EXPECT_EQ(peaks[10], 0.0f);                  // before the clip
  EXPECT_NEAR(peaks[100], full, 0.02);         // inside it
  EXPECT_EQ(peaks[160], 0.0f);                 // after it

  plan.Audio[0].Volume = 0.5;
  plan.Audio[0].FadeIn = Sec(0.5);
  peaks = Peaks(plan, 2);
  EXPECT_LT(peaks[55], full * 0.5f * 0.2f);    // early in the fade-in
  EXPECT_NEAR(peaks[140], full * 0.5f, 0.02);  // after it, at half volume

  // An in-point beyond the file's end leaves silence (which the mix
  // tells: see KnowsTheStretchesItCannotDecode).
  plan.Audio[0] = clip;
  plan.Audio[0].TrimIn = Sec(10);
  peaks = Peaks(plan, 2);
  EXPECT_EQ(peaks[100], 0.0f);
}

TEST(AudioMix, MovieCarriesTheMixedMusic) {
  TTempDir dir;
  ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 3, 44100));
  const float full = 12000.0f / 32768;
  auto plan = std::make_shared<render::TSlideshowPlan>();
  plan->Duration = Sec(2);
  render::TPlanAudio music;
  music.Path = dir / u"tone.wav";
  music.Start = Sec(0.5);
  music.Stop = Sec(1.5);
  plan->Audio = {music};
  const UnicodeString movie = dir / u"movie.mp4";
  UnicodeString error;
  ASSERT_EQ(render::RunMovieJob(plan, render::FormatFromParams(Mp4Params(64, 48, 25)), 0, Sec(2), movie, {}, error),
            render::TMovieJobResult::Done)
      << UTF8Encode(error);

  // The movie's own sound, read back through the mixer (AAC in MP4).
  render::TSlideshowPlan back;
  render::TPlanAudio clip;
  clip.Path = movie;
  clip.Stop = Sec(2);
  back.Audio = {clip};
  const auto peaks = Peaks(back, 2);
  EXPECT_LT(peaks[10], 0.01f);
  EXPECT_NEAR(peaks[100], full, 0.05);
  EXPECT_LT(peaks[180], 0.01f);
}

// The sound of camcorder and broadcast files, whose clock starts late, is
// timed from the stream's start like their pictures.
TEST(AudioMix, SoundOfAStreamStartingLateIsTimedFromItsStart) {
  TTempDir dir;
  const struct {
    const char* Muxer;
    const char16_t* File;
  } files[] = {{"mpegts", u"late.ts"}, {"mpeg", u"late.mpg"}};
  // The clip sounds during its second second only.
  const struct {
    double InPoint;
    std::vector<std::pair<double, bool>> Probes;  // time, whether the tone sounds then
  } cases[] = {
      {0, {{0.5, false}, {1.5, true}, {2.5, false}}},
      {1, {{0.5, true}, {1.5, false}}},
      {0.5, {{0.25, false}, {0.75, true}, {1.75, false}}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.Muxer);
    ASSERT_TRUE(MakeLateStartClip(dir / f.File, f.Muxer, 10));
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "in-point " << c.InPoint);
      render::TPlanAudio clip;
      clip.Path = dir / f.File;
      clip.Stop = Sec(3 - c.InPoint);
      clip.TrimIn = Sec(c.InPoint);
      render::TSlideshowPlan plan;
      plan.Audio = {clip};
      const auto peaks = Peaks(plan, 3 - c.InPoint);
      for (const auto& [time, sounds] : c.Probes) {
        const float peak = peaks.at(std::size_t(time * 100));
        if (sounds)
          EXPECT_GT(peak, 0.25f) << "at " << time;
        else
          EXPECT_LT(peak, 0.02f) << "at " << time;
      }
    }
  }
}

TEST(AudioMix, UnreadableClipFails) {
  TTempDir dir;
  ASSERT_TRUE(MakeSolidPicture(dir / u"not-sound.png", 8, 8, 0));
  render::TSlideshowPlan plan;
  render::TPlanAudio clip;
  clip.Path = dir / u"not-sound.png";
  clip.Stop = Sec(1);
  plan.Audio = {clip};
  render::TAudioMixer mixer(plan, 0, Sec(1), 48000, 2);
  std::vector<float> block(480 * 2);
  UnicodeString error;
  EXPECT_FALSE(mixer.Read(block.data(), 480, error));
  EXPECT_NE(error.find(u"not-sound.png"), UnicodeString::npos);
}

// The sound of a video clip whose file was damaged after it was added: the
// error names the file as the video it is.
TEST(AudioMix, DamagedVideoClipIsNamedAVideo) {
  TTempDir dir;
  const UnicodeString clipPath = dir / u"clip.mp4";
  ASSERT_TRUE(MakeColourClip(clipPath, {0x00FF00}, 1));
  TShow show;
  ASSERT_TRUE(show.AddClip(clipPath));
  render::TSlideshowPlan plan;
  UnicodeString error;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), plan, error)) << UTF8Encode(error);
  ASSERT_EQ(plan.Audio.size(), 1u);
  testsupport::WriteBytes(clipPath, std::string(4096, '\x5A'));
  render::TAudioMixer mixer(plan, 0, Sec(1), 48000, 2);
  std::vector<float> block(480 * 2);
  EXPECT_FALSE(mixer.Read(block.data(), 480, error));
  EXPECT_NE(error.find(clipPath), UnicodeString::npos) << UTF8Encode(error);
  EXPECT_NE(error.find(u"video"), UnicodeString::npos) << UTF8Encode(error);
  EXPECT_EQ(error.find(u"sound file"), UnicodeString::npos) << UTF8Encode(error);
}

// The mixer knows the stretches of each sound it could not decode (every
// packet damaged, the rest of a download gone, the start gone, a stretch
// in the middle), within the part of the file the mix uses, for songs and
// a clip's own sound alike: such a stretch plays as silence with the rest
// of the clip in time, one longer than a moment is the mix's failure, and
// the other clips play on. A damaged packet here and there is no failure.
TEST(AudioMix, KnowsTheStretchesItCannotDecode) {
  TTempDir dir;
  ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 3, 44100));
  const float full = 12000.0f / 32768;
  constexpr double kEnd = 1e9;
  const struct {
    const char* Name;
    const char16_t* File;
    bool Video;
    double DamageFrom, DamageTo;
    int Every, Keep;
    double TrimIn;                                // the clip plays 3 s from here, from 0 s on the timeline
    std::vector<std::pair<double, double>> Told;  // stretches known, seconds of the file
    bool Fails;
    std::vector<std::pair<double, bool>> Probes;  // timeline second, whether the clip sounds then
  } cases[] = {
      {"song, every packet damaged", u"all.m4a", false, 0, kEnd, 1, 0, 0, {{0, 3}}, true, {{1, false}}},
      {"song, the rest gone after 1.5 s", u"rest.m4a", false, 1.5, kEnd, 1, 0, 0, {{1.5, 3}}, true,
       {{1, true}, {2, false}}},
      {"MP3, its frames garbled after 1.5 s", u"rest.mp3", false, 1.5, kEnd, 1, 4, 0, {{1.5, 3}}, true, {{1, true}}},
      // Past the file's end (10 s) the clip is silent, and that is told.
      {"song, its first 7 s gone, played from 7.5 s", u"start.m4a", false, 0, 7, 1, 0, 7.5, {{10, 10.5}}, true,
       {{0.3, true}, {2.3, true}, {2.8, false}}},
      {"song, its first 7 s gone, played from 5 s", u"start5.m4a", false, 0, 7, 1, 0, 5, {{5, 7}}, true,
       {{1, false}, {2.5, true}}},
      {"song, 1 s to 1.5 s gone: the rest in time", u"middle.m4a", false, 1, 1.5, 1, 0, 0, {{1, 1.5}}, true,
       {{0.5, true}, {1.25, false}, {2.9, true}}},
      {"clip's sound, bad after 1.5 s, trimmed in to 2 s", u"clip.mp4", true, 1.5, kEnd, 1, 0, 2, {{2, 5}}, true,
       {{1, false}}},
      {"song, every tenth packet damaged", u"scratched.m4a", false, 0, kEnd, 10, 0, 0, {}, false,
       {{0.5, true}, {2.5, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString path = dir / c.File;
    ASSERT_TRUE(pmtest::MakeMediaFile(path, 10, c.Video, true).Ok);
    ASSERT_TRUE(pmtest::ScramblePackets(path, true, c.Every, c.DamageFrom, c.DamageTo, c.Keep));
    // The damaged clip over the first 3 s, a good one after its first second.
    render::TPlanAudio damaged, good;
    damaged.Path = path;
    damaged.IsVideo = c.Video;
    damaged.TrimIn = Sec(c.TrimIn);
    damaged.Stop = Sec(3);
    good.Path = dir / u"tone.wav";
    good.Start = Sec(3);
    good.Stop = Sec(4);
    render::TSlideshowPlan plan;
    plan.Audio = {damaged, good};
    render::TAudioMixer mixer(plan, 0, Sec(4), 48000, 2);
    std::vector<float> block(480 * 2);
    std::vector<float> peaks;
    UnicodeString error;
    while (mixer.Position() < mixer.TotalFrames()) {
      EXPECT_TRUE(mixer.Read(block.data(), 480, error)) << UTF8Encode(error);
      float peak = 0;
      for (float v : block) peak = std::max(peak, std::fabs(v));
      peaks.push_back(peak);
    }
    // Stretches of a damaged packet or two are known too; those longer
    // than a moment are the ones told.
    std::vector<std::pair<double, double>> told;
    for (const render::TUndecodedClip& u : mixer.Undecoded()) {
      EXPECT_EQ(u.Path, path);
      EXPECT_EQ(u.IsVideo, c.Video);
      if (u.Stretch.Length() > media::kSoundMoment) told.emplace_back(u.Stretch.From / 1e7, u.Stretch.To / 1e7);
    }
    // A garbled MP3 frame here and there still gives sound: the first
    // stretch is told.
    if (c.Keep > 0 && !told.empty()) told.resize(1);
    std::string stretches;
    for (const auto& [from, to] : told) stretches += std::to_string(from) + "-" + std::to_string(to) + " ";
    ASSERT_EQ(told.size(), c.Told.size()) << stretches;
    for (std::size_t i = 0; i < told.size(); ++i) {
      EXPECT_NEAR(told[i].first, c.Told[i].first, 0.05);
      if (c.Keep == 0) {
        EXPECT_NEAR(told[i].second, c.Told[i].second, 0.05);
      }
    }
    render::TUndecodedClip failure;
    EXPECT_EQ(mixer.Failure(failure), c.Fails);
    if (c.Fails) {
      EXPECT_EQ(failure.Path, path);
      EXPECT_NEAR(failure.Stretch.From / 1e7, c.Told.front().first, 0.05);
    }
    for (const auto& [time, sounds] : c.Probes) {
      const float peak = peaks.at(std::size_t(time * 100));
      if (sounds)
        EXPECT_GT(peak, 0.1f) << "at " << time;
      else
        EXPECT_LT(peak, 0.02f) << "at " << time;
    }
    EXPECT_GT(peaks.at(350), full * 0.9f) << "the other clip plays on";
  }
}

// Each song's sound is placed where its file's clock puts it, whatever is
// missing before it: a mark of silence in the song (3 s to 3.5 s of the
// file) is heard where the trim puts it, after OGG pages or FLAC frames
// dropped for their checksum, after MP3 frames whose headers were lost (an
// MP3 is timed by its bytes), and after an AAC stretch its decoder reports
// errors on; the sound goes on after the damage, and the damage is told.
TEST(AudioMix, SoundStaysWhereTheFileClockPutsIt) {
  TTempDir dir;
  const struct {
    const char16_t* File;
    double DamageFrom, DamageTo, TrimIn;
    bool Told;  // the damage lies in the part used
  } cases[] = {
      {u"pages.ogg", 1, 2, 0, true},   {u"frames.flac", 1, 2, 0, true}, {u"start.mp3", 0, 2, 0, true},
      {u"start-past.mp3", 0, 2, 2.5, false}, {u"errors.m4a", 1, 2, 0, true}, {u"good.wma", 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.File));
    const UnicodeString path = dir / c.File;
    ASSERT_TRUE(pmtest::MakeMarkedSong(path, 6, 3, 3.5));
    if (c.DamageTo > c.DamageFrom) {
      ASSERT_TRUE(pmtest::ScramblePackets(path, true, 1, c.DamageFrom, c.DamageTo));
    }
    render::TPlanAudio song;
    song.Path = path;
    song.TrimIn = Sec(c.TrimIn);
    song.Stop = Sec(6 - c.TrimIn);
    render::TSlideshowPlan plan;
    plan.Audio = {song};
    render::TAudioMixer mixer(plan, 0, song.Stop, 48000, 2);
    std::vector<float> block(480 * 2);
    std::vector<float> peaks;
    UnicodeString error;
    while (mixer.Position() < mixer.TotalFrames()) {
      EXPECT_TRUE(mixer.Read(block.data(), 480, error)) << UTF8Encode(error);
      float peak = 0;
      for (float v : block) peak = std::max(peak, std::fabs(v));
      peaks.push_back(peak);
    }
    const auto at = [&](double fileSecond) { return peaks.at(std::size_t((fileSecond - c.TrimIn) * 100)); };
    EXPECT_LT(at(3.25), 0.02f) << "the mark";
    EXPECT_GT(at(2.8), 0.2f) << "before the mark";
    EXPECT_GT(at(3.7), 0.2f) << "after the mark";
    EXPECT_GT(at(5.5), 0.2f) << "to the end";
    render::TUndecodedClip failure;
    EXPECT_EQ(mixer.Failure(failure), c.Told);
    if (c.Told) {
      EXPECT_NEAR(failure.Stretch.From / 1e7, c.DamageFrom, 0.3);
      EXPECT_NEAR(failure.Stretch.To / 1e7, c.DamageTo, 0.3);
    }
  }
}

// A stutter (a 0.2-s dropout every 0.5 s from 10 s to 16 s of a 30-s song:
// packets garbled as a scratch or a lossy link leaves them) is judged alike
// at Add (the survey) and at Start (the mix), in every kind of song: one
// stretch, the same one. Places of the survey land inside dropouts, where
// a parser has lost the frames' time (FLAC's, after a seek into damage),
// and between them, where sound plays. A part trimmed in inside the
// stutter fails from its in-point to the same end; one trimmed in past it
// builds.
TEST(AudioMix, AddAndStartJudgeAStutterAlike) {
  TTempDir dir;
  const auto failing = [](const UnicodeString& path, double trimIn, media::TSoundStretch& stretch) {
    render::TPlanAudio song;
    song.Path = path;
    song.TrimIn = Sec(trimIn);
    song.Stop = Sec(30 - trimIn);
    render::TSlideshowPlan plan;
    plan.Audio = {song};
    render::TAudioMixer mixer(plan, 0, song.Stop, 48000, 2);
    std::vector<float> block(4800 * 2);
    UnicodeString error;
    while (mixer.Position() < mixer.TotalFrames()) EXPECT_TRUE(mixer.Read(block.data(), 4800, error)) << UTF8Encode(error);
    render::TUndecodedClip failure;
    const bool fails = mixer.Failure(failure);
    stretch = failure.Stretch;
    return fails;
  };
  for (const char16_t* file : {u"stutter.flac", u"stutter.mp3", u"stutter.m4a", u"stutter.ogg", u"stutter.wma"}) {
    SCOPED_TRACE(UTF8Encode(file));
    const UnicodeString path = dir / file;
    ASSERT_TRUE(pmtest::MakeMarkedSong(path, 30));
    ASSERT_TRUE(pmtest::ScrambleBursts(path, 10, 16, 0.5, 0.2));
    const media::TSoundSurvey survey = media::SurveySound(UTF8Encode(path));
    std::string listed;
    for (const media::TSoundStretch& s : survey.Undecoded)
      listed += std::to_string(s.From / 1e7) + "-" + std::to_string(s.To / 1e7) + " ";
    ASSERT_EQ(survey.Undecoded.size(), 1u) << listed;
    const media::TSoundStretch added = survey.Undecoded.front();
    media::TSoundStretch whole, inside, past;
    ASSERT_TRUE(failing(path, 0, whole));
    // Where a kind's packets put the first and last dropout (an OGG page
    // holds several packets).
    EXPECT_GT(whole.From / 1e7, 9);
    EXPECT_LT(whole.From / 1e7, 10.2);
    EXPECT_GT(whole.To / 1e7, 15.5);
    EXPECT_LT(whole.To / 1e7, 16.5);
    EXPECT_NEAR(added.From / 1e7, whole.From / 1e7, 0.005) << listed;
    EXPECT_NEAR(added.To / 1e7, whole.To / 1e7, 0.005) << listed;
    ASSERT_TRUE(failing(path, 12, inside));
    EXPECT_NEAR(inside.From / 1e7, 12, 0.15);
    EXPECT_NEAR(inside.To / 1e7, whole.To / 1e7, 0.15);
    EXPECT_FALSE(failing(path, 17, past));
  }
}

// A song that runs on past the end of the movie is judged by the part the
// movie plays: damage after it, or less than a moment of it before the
// end, fails nothing, and a stretch that does fail ends where the movie
// does.
TEST(AudioMix, OnlyThePartOfASongTheMoviePlaysIsJudged) {
  TTempDir dir;
  const UnicodeString path = dir / u"song.m4a";
  ASSERT_TRUE(pmtest::MakeMediaFile(path, 20, false, true).Ok);
  ASSERT_TRUE(pmtest::ScramblePackets(path, true, 1, 11.9));
  const struct {
    double MovieEnd;
    bool Fails;
  } cases[] = {{11.5, false}, {12, false}, {14, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a movie of " << c.MovieEnd << " s");
    render::TPlanAudio song;
    song.Path = path;
    song.Stop = Sec(18);
    render::TSlideshowPlan plan;
    plan.Audio = {song};
    render::TUndecodedClip failure;
    UnicodeString error;
    EXPECT_EQ(!render::CheckPlanSound(plan, 0, Sec(c.MovieEnd), 48000, 2, failure, error), c.Fails);
    if (c.Fails) {
      EXPECT_NEAR(failure.Stretch.From / 1e7, 11.9, 0.05);
      EXPECT_NEAR(failure.Stretch.To / 1e7, c.MovieEnd, 0.01);
    }
  }
}

// A movie over a sound of which nothing decodes is not made: the encoding
// fails and tells its owner the file, and nothing is left under the name.
TEST(AudioMix, AMovieOverASoundOfWhichNothingDecodesFailsNamingIt) {
  TTempDir dir;
  const UnicodeString song = dir / u"song.m4a";
  ASSERT_TRUE(pmtest::MakeMediaFile(song, 2, false, true).Ok);
  ASSERT_TRUE(pmtest::ScramblePackets(song, true));
  auto plan = std::make_shared<render::TSlideshowPlan>();
  plan->Duration = Sec(2);
  render::TPlanAudio music;
  music.Path = song;
  music.Start = Sec(0.5);
  music.Stop = Sec(2);
  plan->Audio = {music};
  const UnicodeString movie = dir / u"movie.mp4";
  std::vector<UnicodeString> told;
  media::TSoundStretch stretch;
  render::TMovieJobHooks hooks;
  hooks.SoundFailed = [&](const render::TUndecodedClip& sound) {
    told.push_back(sound.Path);
    stretch = sound.Stretch;
  };
  UnicodeString error;
  EXPECT_EQ(render::RunMovieJob(plan, render::FormatFromParams(Mp4Params(64, 48, 25)), 0, Sec(2), movie, hooks, error),
            render::TMovieJobResult::Failed);
  EXPECT_EQ(told, std::vector<UnicodeString>{song});
  EXPECT_EQ(stretch.From, 0);
  EXPECT_NEAR(stretch.To / 1e7, 1.5, 0.01) << "the part used";
  EXPECT_NE(error.find(song), UnicodeString::npos) << UTF8Encode(error);
  EXPECT_FALSE(WideFileExists(movie));
}

// The project's "fit the background music" switch, measured in the mixed
// sound of its slideshow: on, a short song plays again until the slideshow
// ends and a long one stops with its fade-out at the end; off, the song
// plays once as it lies and then there is silence.
TEST(AudioMix, MusicIsFittedToTheSlideshowWhileTheProjectAsks) {
  TTempDir dir;
  ASSERT_TRUE(MakeSolidPicture(dir / u"photo.png", 64, 48, 0x336699));
  ASSERT_TRUE(MakeToneWav(dir / u"song.wav", 3, 44100));
  const float full = 12000.0f / 32768;
  const struct {
    bool Fit;
    double Photo, SongStart, SongStop, FadeOut;
    std::vector<std::pair<double, bool>> Probes;  // time, whether the song sounds at full level then
  } cases[] = {
      // A 2-s song starting at 0.5 s in an 8-s slideshow: after it, the song again and again.
      {true, 8, 0.5, 2.5, 0, {{0.2, false}, {1, true}, {2.7, true}, {4.6, true}, {6.6, true}, {7.9, true}}},
      {false, 8, 0.5, 2.5, 0, {{1, true}, {2.7, false}, {4.6, false}, {7.9, false}}},
      // A 3-s song in a 2-s slideshow: its 1-s fade-out ends with the slideshow.
      {true, 2, 0, 3, 1, {{0.5, true}, {1.95, false}}},
      {false, 2, 0, 3, 1, {{0.5, true}, {1.95, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fit " << c.Fit << ", slideshow " << c.Photo << " s");
    TComPtr<IProjectDocument> project;
    pm::CreateModelObject(pm::TModelModule::ProjectDoc, CLSID_ProjectDocument, IProjectDocument::InterfaceId,
                          project.PutVoid());
    ASSERT_TRUE(project);
    ASSERT_EQ(project->SetMusicSynchronize(c.Fit ? WordTrue : WordFalse), S_OK);
    TComPtr<ITimelineMgr> slideshows;
    ASSERT_EQ(project->GetTimelineMgr(slideshows.Put()), S_OK);
    TComPtr<ITimeline> slideshow;
    ASSERT_EQ(slideshows->CreateSlideshow(slideshow.Put()), S_OK);
    ASSERT_EQ(slideshows->Append(slideshow.Get()), S_OK);
    TShow show(slideshow);
    ASSERT_TRUE(show.AddPhoto(dir / u"photo.png", c.Photo));
    auto song = show.AddMusic(dir / u"song.wav", c.SongStart, c.SongStop);
    ASSERT_TRUE(song);
    if (c.FadeOut > 0) {
      song.As<IAudio>()->SetFadeOut(WordTrue);
      song.As<IAudio>()->SetFadeOutLength(Sec(c.FadeOut));
    }
    render::TSlideshowPlan plan;
    UnicodeString error;
    ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), plan, error)) << UTF8Encode(error);
    ASSERT_EQ(plan.Duration, Sec(c.Photo));
    const auto peaks = Peaks(plan, c.Photo);
    for (const auto& [time, sounds] : c.Probes) {
      const float peak = peaks.at(std::size_t(time * 100));
      if (sounds)
        EXPECT_NEAR(peak, full, 0.02) << "at " << time;
      else
        EXPECT_LT(peak, full * 0.2f) << "at " << time;
    }
  }
}

}  // namespace
