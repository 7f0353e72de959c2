#pragma once
// What the editors of songs share (the music editor, the DVD menu's music
// tab): the fade lengths that follow a song's trimmed length, and setting a
// trim in an order the element accepts.
//
// Main thread only, like the elements.
#include "companions/include/AVElement_TLB.h"

// The length of both fades of a song trimmed to d: none up to 2 s, 1 s up
// to 6 s, 2 s below 15 s, 5 s from 15 s on; false when d <= 0 (nothing is
// set then).
bool MusicFadeLength(TMediaTime d, TMediaTime& fade);

// The used part of an element's source as [start, end). An element refuses
// an in-point at or after its out-point, so the out-point goes first then;
// false when the element refuses either.
bool SetMediaTrim(IAVMedia* media, TMediaTime start, TMediaTime end);
