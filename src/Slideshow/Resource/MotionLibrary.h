#pragma once
// The program's binding of the motion library MotionMgr.so: the pan-and-zoom
// presets (names and key rectangles) read from the program folder's
// Resource/Motions.xml. The module is loaded by full path from the program
// folder by InitMotionMgr; without it (or before it) there are no presets.
//
// Main thread only.
#include "platform/rtl/System.h"

// Loads the module and its presets; true when both are there. A second call
// while it is loaded changes nothing and answers true.
bool InitMotionMgr();
// Releases the presets and unloads the module.
void DeInitMotionMgr();
// The number of presets (0 without the module).
Integer GetDefaultMotionCount();
// The name of preset Index, cut to BufferChars - 1 characters as the
// library writes it into a buffer of that size; "" for an unknown index or
// without the module.
UnicodeString GetDefaultMotionName(Integer Index, Integer BufferChars = 255);
