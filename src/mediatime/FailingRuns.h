#pragma once
// What a reading of a file left out that a build refuses it for: the one
// rule the mixer, the pictures' coverage and the survey at Add apply to the
// stretches of sound or pictures a reading in order found missing, so that
// what Add tells is what Start fails on. Plain functions, any thread.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "companions/include/NvBase_TLB.h"

namespace media {

// A missing stretch longer than this, or missing stretches adding up to more
// than this within kDropoutJoin, fail a build that uses them: a frame or a
// packet lost here and there (a click, a frame held) is not worth refusing
// a movie for. Missing stretches closer than kDropoutJoin are one (a
// stutter).
inline constexpr TMediaTime kSoundMoment = MediaTimeUnitsPerSecond / 4;
inline constexpr TMediaTime kDropoutJoin = MediaTimeUnitsPerSecond;

// The stretches a use fails on, of the missing ones found in it (in the
// order of the file's clock, apart from each other): each a run of them
// less than kDropoutJoin apart, from its first one's start to its last
// one's end, where those of some second of it add up to more than
// kSoundMoment. TStretch: From, To (100-ns units).
template <class TStretch>
std::vector<TStretch> FailingRuns(const std::vector<TStretch>& missing) {
  std::vector<TStretch> failing;
  for (std::size_t first = 0; first < missing.size();) {
    std::size_t end = first + 1;
    while (end < missing.size() && missing[end].From - missing[end - 1].To < kDropoutJoin) ++end;
    bool fails = false;
    for (std::size_t i = first; i < end && !fails; ++i) {
      TMediaTime sum = 0;
      for (std::size_t j = i; j < end && missing[j].From < missing[i].From + kDropoutJoin; ++j)
        sum += std::min(missing[j].To, missing[i].From + kDropoutJoin) - missing[j].From;
      fails = sum > kSoundMoment;
    }
    if (fails) failing.push_back({missing[first].From, missing[end - 1].To});
    first = end;
  }
  return failing;
}

}  // namespace media
