// Honest songs of every kind users add, made by the encoders users' files
// come from: none is told as damaged when it is added, and each one's sound
// lands in the mix where FFmpeg's own decoder, reading the file from its
// start, puts it (a click in the song is the mark), trimmed and whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FixtureCache.h"
#include "RenderTestSupport.h"
#include "SongTestSupport.h"
#include "TestSupport.h"
#include "mediatime/SoundDecoding.h"
#include "platform/rtl/ChildProcess.h"
#include "projectmodel/MediaProbe.h"
#include "render/AudioMix.h"

using namespace rtest;

namespace {

// The song of a kind: a quiet tone with bursts of noise (which make a
// variable bit rate vary), a click at kClick s, seconds long.
constexpr double kClick = 3.2;
std::string Source(double seconds, bool silentStart = false) {
  char source[400];
  std::snprintf(source, sizeof source,
                "aevalsrc=%s(0.05*sin(2*PI*440*t)+if(gt(mod(t\\,1)\\,0.6)*lt(mod(t\\,1)\\,0.9)\\,"
                "0.25*(2*random(0)-1)\\,0))+if(between(t\\,%g\\,%g)\\,0.9\\,0):s=44100:c=stereo:d=%g",
                silentStart ? "if(lt(t\\,2.5)\\,0\\,1)*" : "", kClick, kClick + 0.002, seconds);
  return source;
}

struct TKind {
  const char* Name;
  const char* File;
  std::vector<std::string> Encode;  // ffmpeg's options after the source
  double Seconds = 6;
  bool SilentStart = false;
  // The sound's own frame, within which the click is to land.
  double Frame = 0.03;
  // Two files joined end to end (parts of a podcast): the first half of
  // the song made with Encode, the second with these.
  std::vector<std::string> Joined = {};
};

// Makes the song (through a pipe when the kind's file is streamed: no
// length or index written back; in two halves joined when it is joined).
bool MakeSong(const TKind& kind, const std::string& path) {
  const std::string source = Source(kind.Seconds, kind.SilentStart);
  const std::string key = "honest song " + source + " " + [&] {
    std::string all;
    for (const std::string& o : kind.Encode) all += o + " ";
    for (const std::string& o : kind.Joined) all += "joined " + o + " ";
    return all;
  }();
  if (!kind.Joined.empty())
    return testsupport::MakeOnce(path, key, [&](const std::string& file) {
      char half[64];
      std::snprintf(half, sizeof half, "%g", kind.Seconds / 2);
      const std::string first = file + ".1.mp3", second = file + ".2.mp3";
      std::vector<std::string> one{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source + ",atrim=end=" + half};
      std::vector<std::string> two{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   source + ",atrim=start=" + half + ",asetpts=PTS-STARTPTS"};
      one.insert(one.end(), kind.Encode.begin(), kind.Encode.end());
      two.insert(two.end(), kind.Joined.begin(), kind.Joined.end());
      one.push_back(first);
      two.push_back(second);
      if (!RunTool(one) || !RunTool(two)) return false;
      testsupport::WriteBytes(file, testsupport::ReadBytes(first) + testsupport::ReadBytes(second));
      return true;
    });
  return testsupport::MakeOnce(path, key, [&](const std::string& file) {
    std::vector<std::string> command{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source};
    command.insert(command.end(), kind.Encode.begin(), kind.Encode.end());
    const bool streamed = !kind.Encode.empty() && kind.Encode.back() == "pipe";
    if (!streamed) {
      command.push_back(file);
      return RunTool(command);
    }
    command.back() = "-";
    std::string line = "'" + FindProgram("ffmpeg") + "'";
    for (std::size_t i = 1; i < command.size(); ++i) line += " '" + command[i] + "'";
    return RunTool({"sh", "-c", line + " > '" + file + "'"});
  });
}

// The first channel of the file as FFmpeg's decoder gives it from the
// start, at 48 kHz.
std::vector<float> Decoded(const std::string& path, const std::string& raw) {
  if (!RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-map", "0:a:0", "-af", "pan=mono|c0=c0", "-ar", "48000",
                "-f", "f32le", raw}))
    return {};
  const std::string bytes = testsupport::ReadBytes(raw);
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// The loudest sample's time (seconds).
double Loudest(const std::vector<float>& samples, int channels, int rate) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < samples.size(); i += std::size_t(channels))
    if (std::fabs(samples[i]) > std::fabs(samples[best])) best = i;
  return double(best / std::size_t(channels)) / rate;
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"MP3, constant bit rate, LAME's Info header", "cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
      {"MP3, constant bit rate, no header", "cbr-bare.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}},
      {"MP3, variable bit rate, Xing header", "vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
      {"MP3, variable bit rate, no header", "vbr-bare.mp3", {"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"}},
      {"MP3, average bit rate", "abr.mp3", {"-c:a", "libmp3lame", "-abr", "1", "-b:a", "128k"}},
      {"MP3, average bit rate, no header", "abr-bare.mp3",
       {"-c:a", "libmp3lame", "-abr", "1", "-b:a", "128k", "-write_xing", "0"}},
      {"MP3, MPEG-2 (22.05 kHz)", "mpeg2.mp3", {"-ar", "22050", "-c:a", "libmp3lame", "-b:a", "64k"}, 6, false, 0.06},
      {"MP3, MPEG-2 variable, no header", "mpeg2-vbr.mp3",
       {"-ar", "22050", "-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}, 6, false, 0.06},
      {"MP3, MPEG-2.5 (11.025 kHz)", "mpeg25.mp3", {"-ar", "11025", "-c:a", "libmp3lame", "-b:a", "32k"}, 6, false,
       0.11},
      {"AAC in MP4 with an edit list, its index at the end", "edit.m4a", {"-c:a", "aac", "-b:a", "128k"}},
      {"AAC in MP4 without an edit list", "no-edit.m4a", {"-c:a", "aac", "-b:a", "128k", "-use_editlist", "0"}},
      {"AAC in MP4, its index first", "faststart.m4a", {"-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"}},
      {"AAC, raw ADTS", "raw.aac", {"-c:a", "aac", "-b:a", "128k"}},
      {"ALAC in MP4", "alac.m4a", {"-c:a", "alac"}, 6, false, 0.1},
      {"Ogg Vorbis", "song.ogg", {"-c:a", "libvorbis", "-q:a", "4"}},
      {"Opus", "song.opus", {"-c:a", "libopus", "-b:a", "96k"}},
      {"FLAC, 16 bits", "16.flac", {"-c:a", "flac"}, 6, false, 0.1},
      {"FLAC, 24 bits", "24.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, 6, false,
       0.1},
      {"FLAC, streamed (no length, no seek table)", "streamed.flac", {"-c:a", "flac", "-f", "flac", "pipe"}, 6, false,
       0.1},
      {"WMA version 1", "v1.wma", {"-c:a", "wmav1", "-b:a", "128k"}, 6, false, 0.05},
      {"WMA version 2", "v2.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 6, false, 0.05},
      {"WAV, 8-bit", "u8.wav", {"-c:a", "pcm_u8"}},
      {"WAV, 24-bit", "s24.wav", {"-c:a", "pcm_s24le"}},
      {"WAV, float", "float.wav", {"-c:a", "pcm_f32le"}},
      {"WAV, 8 kHz mono", "8k.wav", {"-ar", "8000", "-ac", "1", "-c:a", "pcm_s16le"}},
      {"WAV, streamed", "streamed.wav", {"-c:a", "pcm_s16le", "-f", "wav", "pipe"}},
      {"MP2 in an MPEG program stream", "sound.mpg", {"-c:a", "mp2", "-b:a", "192k", "-f", "mpeg"}},
      {"MP3 with a large cover picture", "cover.mp3",
       {"-f", "lavfi", "-i", "nullsrc=s=800x800:d=0.04,geq=random(1)*255:128:128", "-map", "0:a", "-map", "1:v",
        "-frames:v", "1", "-c:v", "png", "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-b:a", "128k",
        "-id3v2_version", "3"}},
      {"MP2 and MPEG-2 pictures with B-frames in a program stream", "clip.mpg",
       {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25", "-map", "1:v", "-map", "0:a", "-c:v", "mpeg2video", "-bf", "2",
        "-g", "12", "-c:a", "mp2", "-b:a", "192k", "-shortest", "-f", "mpeg"}},
      {"MP2 and MPEG-2 pictures in a DVD's VOB", "clip.vob",
       {"-f", "lavfi", "-i", "testsrc2=s=720x576:r=25", "-map", "1:v", "-map", "0:a", "-c:v", "mpeg2video", "-bf", "2",
        "-g", "15", "-c:a", "mp2", "-b:a", "192k", "-ar", "48000", "-shortest", "-f", "vob"}},
      {"Two MP3s of different bit rates joined", "joined.mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}, 6, false, 0.03,
       {"-c:a", "libmp3lame", "-b:a", "192k"}},
      {"Two MP3s of one bit rate, each with its JPEG cover, joined", "joined-covers.mp3",
       {"-f", "lavfi", "-i", "testsrc2=s=600x600:d=0.04", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-c:v",
        "mjpeg", "-q:v", "2", "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version",
        "3"},
       6, false, 0.03,
       {"-f", "lavfi", "-i", "smptebars=s=600x600:d=0.04", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-c:v",
        "mjpeg", "-q:v", "2", "-disposition:v", "attached_pic", "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version",
        "3"}},
      {"MP3 under a second", "short.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 0.5},
      {"AAC under a second", "short.m4a", {"-c:a", "aac", "-b:a", "128k"}, 0.5},
      {"WMA under a second", "short.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 0.8},
      {"Ogg Vorbis under a second", "short.ogg", {"-c:a", "libvorbis"}, 0.6},
      {"MP3 starting with digital silence", "silent-start.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 6, true},
      {"AAC starting with digital silence", "silent-start.m4a", {"-c:a", "aac", "-b:a", "128k"}, 6, true},
  };
  return kinds;
}

TEST(HonestSounds, AreNeitherToldNorMoved) {
  TTempDir dir;
  for (const TKind& kind : Kinds()) {
    SCOPED_TRACE(kind.Name);
    const UnicodeString path = dir / UTF8ToString(kind.File).c_str();
    const std::string file = UTF8Encode(path);
    ASSERT_TRUE(MakeSong(kind, file));
    const std::vector<float> reference = Decoded(file, file + ".raw");
    ASSERT_FALSE(reference.empty());
    const bool marked = kind.Seconds > kClick;
    const double click = marked ? Loudest(reference, 1, 48000) : 0;
    if (marked) {
      ASSERT_NEAR(click, kClick, 0.1);
    }

    // Added: the survey, then the probe of its length.
    media::ForgetSoundPackets();
    pm::ResetProbeCache();
    const media::TSoundSurvey survey = media::SurveySound(file);
    EXPECT_EQ(survey.Decoding, media::TSoundDecoding::Decodes);
    for (const media::TSoundStretch& s : survey.Undecoded)
      ADD_FAILURE() << "told at Add: " << s.From / 1e7 << " to " << s.To / 1e7;
    pm::TProbeInfo info;
    UnicodeString error;
    ASSERT_TRUE(pm::ProbeMedia(path, info, error)) << UTF8Encode(error);
    const double length = info.Duration / 1e7;
    if (!info.HasVideo) {
      EXPECT_NEAR(length, double(reference.size()) / 48000, 0.05) << "the length the song plays";
    }

    for (const double trimIn : {0.0, 1.0, 2.5}) {
      if (trimIn >= length) break;
      SCOPED_TRACE(testing::Message() << "trimmed in at " << trimIn);
      render::TUndecodedClip failure;
      bool failed = false;
      const std::vector<float> mix = MixedSong(path, info.HasVideo, trimIn, length - trimIn, failure, failed);
      EXPECT_FALSE(failed) << UTF8Encode(render::UndecodedText(failure));
      if (marked) {
        EXPECT_NEAR(trimIn + Loudest(mix, 1, 48000), click, kind.Frame) << "where the click lands";
      }
      // The part plays from its first moment (the tone runs all through a
      // song that does not start silent), not after a stretch of silence
      // the decoder needed to find its feet after a seek.
      if (trimIn > 0 && !kind.SilentStart) {
        std::size_t first = 0;
        while (first < mix.size() && std::fabs(mix[first]) < 0.005f) ++first;
        EXPECT_LT(double(first) / 48000, kind.Frame) << "silence at the start of the part";
      }
    }
  }
}

}  // namespace
