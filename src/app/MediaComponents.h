#pragma once
// Start and stop of the media layer: COM for the main thread, the log, the
// motion manager, the transition plug-ins and the other media components;
// and the debug flag, which adds to the stop a report of the memory left
// allocated (the heap's in-use figures, the windows, forms and components
// still alive), the last lines before the log closes.
#include "platform/rtl/System.h"

// Runs once per program run (later calls return at once).
void InitMediaComponents();
// Does nothing unless InitMediaComponents ran; frees the program settings,
// unloads the companion loader and closes the log.
void DoneMediaComponents();

// The debug flag: "debug.txt" stands in the program folder, or a debugger is
// attached to the program.
bool ReadDebugFlag(const UnicodeString& programFolder);
void SetDebugFlag(bool on);
bool DebugFlag();
