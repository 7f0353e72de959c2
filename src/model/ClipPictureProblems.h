#pragma once
// A video clip whose file gives no frames over a stretch of the part used
// (cut short, frames missing or not decoding), in the user's words: the
// sentence a failed build and a stopped player tell, naming the file, the
// stretch and that it is the clip's pictures, with what the clip editor can
// do about it; and what the paths that add clips find of it. Any thread
// (reads the file), but TellMissingPictures (a box): the main thread.
#include "companions/include/NvBase_TLB.h"
#include "model/MediaFileProblems.h"
#include "platform/rtl/System.h"

// From and to on the file's clock.
UnicodeString MissingPicturesSentence(const UnicodeString& path, TMediaTime from, TMediaTime to,
                                      TMediaPlace place = TMediaPlace::Slideshow);
void TellMissingPictures(const UnicodeString& path, TMediaTime from, TMediaTime to,
                         TMediaPlace place = TMediaPlace::Slideshow);

// The stretches of a clip being added that give no frames, judged over its
// whole length as a build judges the part it uses (media::SurveyClipPictures),
// as the line that names the file and them; empty when there are none.
UnicodeString CheckAddedClipPictures(const UnicodeString& path);
