#pragma once
// Notifications of the companion timeline component to the window hosting
// it. They travel under a private number of the application range rather
// than 1124, the number of WM_LANGUAGECHANGED (core/MultiLang.h), which a
// language change sends through every control of a window: the host can
// never take that broadcast (whose parameters are a language identifier and
// a language item) for a notification whose parameters are interfaces.
#include "platform/rtl/System.h"

// WM_APP + 1124; WParam and LParam as the timeline component sends them.
constexpr Cardinal WM_TIMELINENOTIFY = 0x8000 + 1124;
