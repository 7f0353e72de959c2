/*
 * Makes the clips by running the ffmpeg program on a generated source, and computes which source
 * frame and which grey each clip should show at a given time. A table entry from HonestClips
 * supplies the rates, lengths, kept frames and codec arguments; MakeHonestClip turns it into a
 * command line, and ShownFrame and GreyOfFrame predict the result from the same entry. The two
 * sides share no code for the frame choice or the grey, so Select must agree with Kept, and the
 * grey in the filter text with GreyOfFrame.
 */
#include "HonestClips.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "FixtureCache.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

namespace mediatest {

namespace {

const std::vector<std::string> kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
// MPEG-2 at a DVD recorder's constant rate, B-frames between (frames of a
// few bytes would share their packets and leave most frames without a time
// of their own, as no recorder writes them).
const std::vector<std::string> kDvdVideo = {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-b:v", "3M", "-minrate", "3M",
                                            "-maxrate", "3M", "-bufsize", "1835k"};

// Takes a by value and extends the copy, so the shared argument lists stay as they are.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Tells whether source frame n is in the file, by the same rule Select gives ffmpeg. Limits such
// as 3.02 and 5.99 lie between frame times, so rounding cannot move a frame across them: at 30 fps
// frame 90 (3.0 s) stays, 91 to 179 go, and 180 (6.0 s) stays. At 25 fps the half-second gap drops
// frames 101 to 112.
bool Kept(const THonestClip& clip, int n) {
  const double t = double(n) / clip.Fps;
  switch (clip.Kept) {
    case TKeptFrames::All:
      return true;
    case TKeptFrames::HalfRateFrom3To5:
      return t < 3 || t > 5 || n % 2 == 0;
    case TKeptFrames::NoneFrom3To6:
      return t < 3.02 || t > 5.99;
    case TKeptFrames::NoneAfter6:
      return t <= 6;
    case TKeptFrames::NoneFor500msAt4:
      return t < 4.02 || t > 4.51;
  }
  return true;
}

// ffmpeg's select expression for the frames kept.
std::string Select(TKeptFrames kept) {
  // Each expression begins with a comma because it is appended to a filter chain; for All nothing
  // is added. The quotes keep the commas inside the expression from ending the filter.
  switch (kept) {
    case TKeptFrames::All:
      return std::string();
    case TKeptFrames::HalfRateFrom3To5:
      return ",select='if(between(t,3,5),not(mod(n,2)),1)'";
    case TKeptFrames::NoneFrom3To6:
      return ",select='not(between(t,3.02,5.99))'";
    case TKeptFrames::NoneAfter6:
      return ",select='lte(t,6)'";
    case TKeptFrames::NoneFor500msAt4:
      return ",select='not(between(t,4.02,4.51))'";
  }
  return std::string();
}

// Puts a quarter turn into the first track header (the picture's) of an
// MP4 or QuickTime file, as a phone held upright writes it.
bool TurnFirstTrack(const std::string& file) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  const std::string bytes((std::istreambuf_iterator<char>(io)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find("tkhd");
  // The matrix ends at most 92 bytes after the tag begins, so 100 bytes are enough for either
  // header version.
  if (at == std::string::npos || at + 100 > bytes.size()) return false;
  // Skips the tag, then version and flags, then the times, track id and duration (20 bytes, or 32
  // in version 1 with its 64-bit fields), then 16 bytes up to the matrix. In version 0 that is 44
  // bytes past the start of the tag.
  const std::size_t matrix = at + 4 + 4 + (bytes[at + 4] == 1 ? 32 : 20) + 16;
  // The entries are 16.16 fixed point, where 0x00010000 is 1 and 0xFFFF0000 is -1, but the last is
  // 2.30, where 0x40000000 is 1. The file stores them high byte first.
  const std::uint32_t turn[9] = {0, 0x00010000u, 0, 0xFFFF0000u, 0, 0, 0, 0, 0x40000000u};
  char be[36];
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b) be[i * 4 + b] = char(turn[i] >> (24 - 8 * b));
  // Reading to the end can leave the stream in a state in which the seek would fail.
  io.clear();
  io.seekp(std::streamoff(matrix));
  io.write(be, sizeof be);
  return bool(io);
}

}  // namespace

const std::vector<THonestClip>& HonestClips() {
  using K = TKeptFrames;
  const std::vector<std::string> aac = {"-c:a", "aac"};
  // Built once and kept until the program ends, so the pointers FindHonestClip returns stay valid.
  static const std::vector<THonestClip> clips = {
      {"phone.mp4", 30, 10, 10, K::HalfRateFrom3To5, true, Join(kH264, aac)},
      {"phone.mov", 30, 10, 10, K::HalfRateFrom3To5, true, Join(kH264, aac)},
      {"screen.mp4", 30, 10, 10, K::NoneFrom3To6, false, Join(kH264, aac)},
      {"screen.mov", 30, 10, 0, K::NoneFrom3To6, false, kH264},
      {"held.mkv", 30, 10, 10, K::NoneFrom3To6, false, Join(kH264, aac)},
      {"hevc.mov", 30, 10, 10, K::All, false,
       {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=none", "-tag:v", "hvc1", "-c:a", "aac"}},
      {"mpeg2.mpg", 25, 10, 10, K::All, false, Join(kDvdVideo, {"-c:a", "mp2", "-f", "dvd"})},
      {"dvd.vob", 25, 10, 10, K::All, false, Join(kDvdVideo, {"-c:a", "ac3", "-f", "vob"})},
      {"camcorder.m2ts", 25, 10, 10, K::All, false,
       Join(kH264, {"-flags", "+ildct+ilme", "-x264-params", "tff=1", "-c:a", "ac3", "-f", "mpegts",
                    "-mpegts_m2ts_mode", "1"})},
      {"opengop.ts", 25, 10, 10, K::All, false,
       Join(kH264, {"-x264-params", "open-gop=1:keyint=60:min-keyint=60:scenecut=0", "-c:a", "mp2", "-f", "mpegts"})},
      {"mjpeg.avi", 25, 10, 10, K::All, false,
       {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "4", "-c:a", "pcm_s16le"}},
      {"vp8.webm", 25, 10, 10, K::All, false, {"-c:v", "libvpx", "-b:v", "500k", "-c:a", "libvorbis"}},
      {"vp9.webm", 25, 10, 10, K::All, false, {"-c:v", "libvpx-vp9", "-b:v", "500k", "-c:a", "libopus"}},
      // Sound that runs on 2 s after the pictures, and sound that stops 2 s
      // before them.
      {"longsound.mpg", 25, 8, 10, K::All, false, Join(kDvdVideo, {"-c:a", "mp2", "-f", "dvd"})},
      {"longsound.mkv", 25, 8, 10, K::All, false, Join(kH264, aac)},
      {"longsound.webm", 25, 8, 10, K::All, false, {"-c:v", "libvpx", "-b:v", "500k", "-c:a", "libvorbis"}},
      {"longsound.mp4", 25, 8, 10, K::All, false, Join(kH264, aac)},
      {"longsound.mov", 25, 8, 10, K::All, false, Join(kH264, aac)},
      {"longsound.avi", 25, 8, 10, K::All, false, {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}},
      {"heldlast.mkv", 30, 10, 10, K::NoneAfter6, false, Join(kH264, aac)},
      // A screen recording written by ffmpeg's AVI muxer and a Motion JPEG
      // capture that dropped half a second: an empty chunk for each frame
      // held or dropped.
      // (The MP3 encoder's lead-in not shifted into the pictures' times.)
      {"screen.avi", 30, 10, 10, K::NoneFrom3To6, false,
       {"-c:v", "mpeg4", "-q:v", "4", "-c:a", "libmp3lame", "-avoid_negative_ts", "disabled"}},
      {"capture.avi", 25, 10, 10, K::NoneFor500msAt4, false,
       {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "4", "-c:a", "pcm_s16le"}},
      {"shortsound.mp4", 25, 10, 8, K::All, false, Join(kH264, aac)},
      {"shortsound.mkv", 25, 10, 8, K::All, false, Join(kH264, aac)},
  };
  return clips;
}

const THonestClip* FindHonestClip(const std::string& name) {
  for (const THonestClip& clip : HonestClips())
    if (name == clip.Name) return &clip;
  return nullptr;
}

// Generates frames and tone with ffmpeg's own sources and encodes them with the clip's codecs. The
// select step has to follow geq: the grey is computed from N, the frame's number in the source,
// and dropping frames first would renumber them.
bool MakeHonestClip(const THonestClip& clip, const UnicodeString& path) {
  char source[256];
  // The text is cut off at 256 bytes, so a longer filter or select expression has to fit the
  // buffer.
  std::snprintf(source, sizeof source,
                "nullsrc=s=160x120:r=%d:d=%g,format=yuv420p,geq=lum='40+mod(N*7\\,180)':cb=128:cr=128%s", clip.Fps,
                clip.Pictures, Select(clip.Kept).c_str());
  std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i", source};
  if (clip.Sound > 0) {
    char sine[64];
    std::snprintf(sine, sizeof sine, "sine=frequency=440:sample_rate=48000:d=%g", clip.Sound);
    args.insert(args.end(), {"-f", "lavfi", "-i", sine});
  }
  args = Join(args, clip.Codecs);
  // Keeps the gaps select leaves; at a constant rate ffmpeg would fill them with repeated frames.
  if (clip.Kept != TKeptFrames::All) args.insert(args.end(), {"-fps_mode", "vfr"});
  args.insert(args.end(), {"-threads", "1"});
  // The key holds every argument and the turn, so a change to either changes the key. The path is
  // not part of it.
  std::string key = "honest clip";
  for (const std::string& a : args) key += " " + a;
  if (clip.Turned) key += " turned";
  return testsupport::MakeOnce(UTF8Encode(path), key, [&](const std::string& file) {
    std::vector<std::string> command = args;
    command.push_back(file);
    TChildProcess child;
    std::string error;
    // The header can be patched only after ffmpeg has exited with success, when the file is
    // complete.
    return child.Start({FindProgram("ffmpeg"), command}, nullptr, error) && child.Wait() == 0 &&
           (!clip.Turned || TurnFirstTrack(file));
  });
}

// Finds the frame due at that time, then steps back to the nearest one kept. In a 30-fps clip with
// none from 3 to 6 s, 4.5 s gives frame 135 and then 90. Times past the pictures give the last
// kept frame, and negative times give 0.
int ShownFrame(const THonestClip& clip, double seconds) {
  const int last = int(std::lround(clip.Pictures * clip.Fps)) - 1;
  // The small addition keeps a time meant to be exactly n / Fps from falling to n - 1 through
  // rounding.
  int n = std::min(last, int(std::floor(seconds * clip.Fps + 1e-6)));
  while (n > 0 && !Kept(clip, n)) --n;
  return std::max(0, n);
}

// Expands studio-range luma (16 to 235) to 0 to 255: frame 0 has luma 40 and gives 28. The greys
// repeat after 180 frames, so frames 0 and 180 cannot be told apart by grey alone.
int GreyOfFrame(int n) {
  const int luma = 40 + (n * 7) % 180;
  return int(std::lround((luma - 16) * 255.0 / 219));
}

}  // namespace mediatest
