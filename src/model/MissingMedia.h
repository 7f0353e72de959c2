#pragma once
// The media files a project could not find, sorted by what a build does
// about each: a photo whose picture was kept with the project (its working
// picture, or its edited picture) is shown and made into movies and discs
// from that picture; for any other file (a photo with nothing kept, a video
// clip, a sound) no movie or disc can be made until it is back. Main thread
// (reads the slideshows' elements).
#include <vector>

#include "companions/include/ProjectDoc_TLB.h"
#include "platform/rtl/System.h"

struct TMissingMedia {
  std::vector<UnicodeString> Kept;  // every photo of the file draws a picture still there
  std::vector<UnicodeString> Lost;  // anything else, in the order given
};

// Sorts missing (the files the project's load could not find) by the
// photos of slideshows' main tracks (the photos of styles included). A
// file no photo refers to is lost.
TMissingMedia SortMissingMedia(ITimelineMgr* slideshows, const std::vector<UnicodeString>& missing);
// Whether a photo or video clip of the slideshows' main tracks (the photos
// of styles included) is drawn from the file: its own file, or the picture
// a photo shows (an edited or working copy).
bool SlideshowsUseFile(ITimelineMgr* slideshows, const UnicodeString& file);
