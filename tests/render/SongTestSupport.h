#pragma once
// What the tests of added songs share: songs made by ffmpeg (the encoders
// users' files come from), and a song mixed as a build mixes it.
#include <string>
#include <vector>

#include "render/AudioMix.h"

namespace rtest {

// Runs a program (found on the path) with its arguments: true when it
// ended well.
bool RunTool(const std::vector<std::string>& command);

// The mix of the song over [trimIn, trimIn + seconds) of it, from 0 on
// the timeline: its first channel's samples, and the mix's failure.
std::vector<float> MixedSong(const UnicodeString& path, bool video, double trimIn, double seconds,
                             render::TUndecodedClip& failure, bool& failed);

}  // namespace rtest
