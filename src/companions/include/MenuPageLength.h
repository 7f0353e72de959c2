#pragma once
// How long a DVD menu page plays before it starts again: at least a minute
// and at most six, however long its background and music. The designer
// gives a page its length within these; the menu renderer keeps to them.
#include "companions/include/NvBase_TLB.h"

inline constexpr TMediaTime kMenuMinLength = 60 * MediaTimeUnitsPerSecond;
inline constexpr TMediaTime kMenuMaxLength = 360 * MediaTimeUnitsPerSecond;
