#pragma once
// What the files of the NVProject unit share and nobody else uses.
#include "model/NVProject.h"

// Raises ENVProjectAssertion for the unit at line when condition is false.
void NVProjectAssert(bool condition, int line);

// The jump list with the program's application id and extension; nil when
// it cannot be had.
TComPtr<IJumpList> SetUpJumpList();

// The default lengths of a photo and a transition (the settings read at start).
TMediaTime PhotoDefaultLength();
TMediaTime TransitionDefaultLength();

// Writes a 1920 x 1080 working picture of the photo to a new temp ".jpg"
// and has the photo show it; false when it cannot be written. The photo's
// edits are replayed on a working picture, so one that is turned, cropped
// or edited keeps its own picture (false).
bool UseWorkingPicture(IUnknown* photo);
// Whether a photo shown from its own picture has edits to replay on it: a
// turn, a crop, a colour adjustment or a filter.
bool HasEditsToReplay(const TShownPicture& shown);
