#pragma once
// Video clips as phones, screen recorders, camcorders, DVD recorders and
// common encoders write them every day, none of them damaged: a frame rate
// that drops in low light (B-frames and a turn in the header, as a phone
// writes them), a frame held while the screen does not change, HEVC,
// MPEG-2 with B-frames in program streams with MP2 or AC-3 sound, a
// camcorder's interlaced M2TS, an open-GOP transport stream, Motion JPEG,
// VP8 and VP9, an AVI's held and dropped frames (empty chunks, as screen
// recorders and capture programs write them), and sound that runs on after
// the pictures or stops before them. Made with the ffmpeg program, once per build (FixtureCache.h).
//
// Every frame is a flat grey that tells the frame of the source it is:
// the grey of source frame n is GreyOfFrame(n), so that what a frame drawn
// from the clip shows can be checked against the frame the file shows then.
#include <string>
#include <vector>

#include "platform/rtl/System.h"

namespace mediatest {

// Which frames of the source, timed n / Fps, the file keeps.
enum class TKeptFrames {
  All,
  HalfRateFrom3To5,  // only every other frame from 3 s to 5 s (a phone in low light)
  NoneFrom3To6,      // none after the one at 3 s until 6 s (a screen recording's held frame)
  NoneAfter6,        // none after the one at 6 s: the last frame is held while the sound runs on
  NoneFor500msAt4,   // none after the one at 4 s for half a second (a capture that dropped frames)
};

struct THonestClip {
  const char* Name;  // the file's name, its extension naming the container
  int Fps;
  double Pictures, Sound;  // seconds of each (Sound 0: none)
  TKeptFrames Kept;
  bool Turned;  // the header turns the picture a quarter (a phone held upright)
  // The ffmpeg arguments that choose the codecs and the muxer.
  std::vector<std::string> Codecs;
};

// The clips of every kind the table tests take.
const std::vector<THonestClip>& HonestClips();
const THonestClip* FindHonestClip(const std::string& name);

// Writes clip at path; false when ffmpeg cannot make it.
bool MakeHonestClip(const THonestClip& clip, const UnicodeString& path);

// The source frame the file shows at seconds from its start (its last
// frame after its pictures end).
int ShownFrame(const THonestClip& clip, double seconds);
// The grey (0..255, as the picture is shown in RGB) of source frame n.
int GreyOfFrame(int n);

}  // namespace mediatest
