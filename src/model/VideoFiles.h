#pragma once
// Whether a file is a video clip by its extension (the formats the video
// import offers), so that a clip refused in the standard mode can be told
// apart from a file of no known kind. Any thread.
#include "platform/rtl/System.h"

bool IsVideoFileName(const UnicodeString& file);
