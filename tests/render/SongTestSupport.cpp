/*
 * Starts command-line tools for the tests, and drains an audio mixer over a one-song plan in 10 ms
 * blocks.
 */
#include "SongTestSupport.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "platform/rtl/ChildProcess.h"

namespace rtest {

// The command must hold at least the program's name, since its first item is read unchecked.
bool RunTool(const std::vector<std::string>& command) {
  TChildProcess child;
  std::string error;
  std::vector<std::string> args(command.begin() + 1, command.end());
  return child.Start({FindProgram(command[0]), args}, nullptr, error) && child.Wait() == 0;
}

std::vector<float> MixedSong(const UnicodeString& path, bool video, double trimIn, double seconds,
                             render::TUndecodedClip& failure, bool& failed) {
  render::TPlanAudio song;
  song.Path = path;
  song.IsVideo = video;
  song.TrimIn = Sec(trimIn);
  song.Stop = Sec(seconds);
  render::TSlideshowPlan plan;
  plan.Audio = {song};
  render::TAudioMixer mixer(plan, 0, song.Stop, 48000, 2);
  std::vector<float> block(480 * 2), samples;
  UnicodeString error;
  while (mixer.Position() < mixer.TotalFrames()) {
    EXPECT_TRUE(mixer.Read(block.data(), 480, error)) << UTF8Encode(error);
    // Samples are interleaved in stereo, so a step of 2 keeps the first channel. Each block adds
    // 480 samples, making the result's length a multiple of 480.
    for (std::size_t i = 0; i < block.size(); i += 2) samples.push_back(block[i]);
  }
  failed = mixer.Failure(failure);
  return samples;
}

}  // namespace rtest
