/*
 * Chooses a song's fade length by steps of its duration, and moves a media element's in-point and
 * out-point in an order the element accepts.
 */
#include "resources/MusicClips.h"

bool MusicFadeLength(TMediaTime d, TMediaTime& fade) {
  constexpr TMediaTime second = MediaTimeUnitsPerSecond;
  if (d <= 0) return false;
  if (d <= 2 * second) fade = 0;
  else if (d <= 6 * second) fade = second;
  else if (d < 15 * second) fade = 2 * second;
  else fade = 5 * second;
  return true;
}

bool SetMediaTrim(IAVMedia* media, TMediaTime start, TMediaTime end) {
  if (!media) return false;
  TMediaTime out = 0;
  media->GetEndOffset(&out);
  // Moving a trim of 0 to 10 s to 20 to 30 s: 20 is past the old out-point 10, so 30 is set first.
  if (start >= out) return SUCCEEDED(media->SetEndOffset(end)) && SUCCEEDED(media->SetStartOffset(start));
  return SUCCEEDED(media->SetStartOffset(start)) && SUCCEEDED(media->SetEndOffset(end));
}
