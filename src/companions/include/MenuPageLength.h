#pragma once
// How long a DVD menu page plays before it starts again. The designer gives
// a page a length of at least a minute and at most six, however long its
// background and music. Music shorter than the page plays again and again,
// and the page's movie then lasts whole plays of it when they fit in six
// minutes, so that the menu's loop starts again where its music does. The
// menu renderer makes the movie that long and the disc estimate counts it
// so. Pure functions over the page's interfaces; any thread that may call
// them.
#include "companions/include/ProjectDoc_TLB.h"

inline constexpr TMediaTime kMenuMinLength = 60 * MediaTimeUnitsPerSecond;
inline constexpr TMediaTime kMenuMaxLength = 360 * MediaTimeUnitsPerSecond;
// A sound shorter than this plays once: repeats of a click would flood the mix.
inline constexpr TMediaTime kMenuShortestMusicRepeat = MediaTimeUnitsPerSecond / 10;

// One play of a menu's music: from its in-point to its out-point, or to the
// file's end without one; 0 when there is none or it is not known.
inline TMediaTime MenuMusicPlayLength(ITimelineObj* music) {
  const TComPtr<IAVMedia> media = TComPtr<IUnknown>(music).As<IAVMedia>();
  if (!media) return 0;
  TMediaTime in = 0, out = 0, source = 0;
  media->GetTrimIn(&in);
  media->GetTrimOut(&out);
  media->GetSourceLength(&source);
  const TMediaTime length = out > in ? out - in : source - in;
  return length > 0 ? length : 0;
}

// The movie's length for a page of the given length and its music's play.
inline TMediaTime MenuLoopLength(TMediaTime page, TMediaTime music) {
  if (music < kMenuShortestMusicRepeat || music >= page || page > kMenuMaxLength) return page;
  const TMediaTime whole = (page + music - 1) / music * music;
  return whole <= kMenuMaxLength ? whole : page;
}

// The movie's length for a menu page (IMenuPage with its ITimelineObj
// times); 0 when it is none.
inline TMediaTime MenuPageMovieLength(IUnknown* page) {
  const TComPtr<IUnknown> object(page);
  const TComPtr<ITimelineObj> times = object.As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  if (!times || FAILED(times->GetTimes(&start, &stop)) || stop <= start) return 0;
  TComPtr<ITimelineObj> music;
  if (const TComPtr<IMenuPage> menu = object.As<IMenuPage>()) menu->GetMenuMusic(music.Put());
  return MenuLoopLength(stop - start, music ? MenuMusicPlayLength(music.Get()) : 0);
}
