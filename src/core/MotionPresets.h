#pragma once
// The pan-and-zoom presets of Resource/Motions.xml, read by the motion
// library (names for the lists) and by the renderer (key rectangles), so
// both see one table. A preset is a name and two to eight key rectangles
// in fractions of the picture (left, top, right, bottom), from the start of
// the element to its stop.
#include <array>
#include <string>
#include <vector>

#include "platform/rtl/System.h"

struct TMotionPreset {
  UnicodeString Name;
  std::vector<std::array<float, 4>> Keys;
};

// The presets of the file, in file order; empty when it cannot be read.
// Presets with fewer than two usable keys (right > left, bottom > top) are
// left out; keys past the eighth are ignored.
std::vector<TMotionPreset> ReadMotionPresets(const UnicodeString& Path);
