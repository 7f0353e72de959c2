#pragma once
// The one reading of the per-user aspect code that every media and title
// editor shares: 2 is a 4:3 movie, every other value a 16:9 one. Editors
// that show a picture in a fixed-aspect area fit it as the largest
// rectangle of that aspect, centred in the area.
//
// Pure functions; any thread.
#include "platform/rtl/System.h"
#include "platform/vcl/Types.h"

// True for a 16:9 movie (every code but 2).
bool IsWideAspectCode(Integer AspectCode);

// The movie's frame proportions as width and height (16, 9 or 4, 3).
TSize AspectRatioOfCode(Integer AspectCode);

// The largest rectangle of the code's aspect inside Area, centred; empty
// when Area is.
TRect FitAspectRect(const TRect& Area, Integer AspectCode);
