// The page's duration commands.
#include "Slideshow/Slideshow.h"

// Duration commands with empty bodies: each call returns at once and leaves photo, transition and
// style lengths as they were.
void TPersonalizeFrame::SetTransitionDuration(Integer, TMediaTime) {}
void TPersonalizeFrame::SetPhotoDuration(Integer, TMediaTime) {}
void TPersonalizeFrame::ApplyTransitionDurationToAll(TMediaTime) {}
void TPersonalizeFrame::ApplyPhotoDurationToAll(TMediaTime) {}
void TPersonalizeFrame::EditDuration() {}
void TPersonalizeFrame::EditStyleDuration() {}
