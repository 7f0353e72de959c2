// The page's add commands.
#include "Slideshow/Slideshow.h"

bool TPersonalizeFrame::CanRecordVoice() { return false; }
