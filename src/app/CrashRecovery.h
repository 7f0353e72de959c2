#pragma once
// The crash backup's record and the auto-save interval, shared by the
// start-up, the main window and its commands.
//
// The main window keeps a silent copy of a changed project beside it (its
// folder + its name + ".bak") and records the copy's path in the per-user
// setting Exception/ProjectPath. The next start offers a recorded copy that
// still exists; saving, opening, a new project, a change of mode, a backup
// and a normal close delete it with its record.
//
// Main thread only.
#include <functional>

#include "platform/rtl/System.h"

// The recorded backup when that file exists; "" otherwise.
UnicodeString GetCrashRecoveryProject();
// Deletes the recorded backup (when it exists) and empties the record.
void ClearCrashRecoveryProject();
// Records path as the crash backup, with the project's mode (-1: not known).
void SetCrashRecoveryProject(const UnicodeString& path, Integer mode = -1);
// The mode recorded with the backup (0 standard, 1 advanced), or -1. A backup
// that cannot be read still tells the mode its project was in.
Integer GetCrashRecoveryMode();

// The auto-save interval in milliseconds for the program setting
// AutoSave/SaveInterval (minutes): a whole number from 1 to 10080 (a week)
// counts; any other text ("", "abc", "0", "-3", "1.5") means 15 minutes.
Cardinal AutoSaveIntervalMs(const UnicodeString& minutes);
// The same for the value in the program settings (default "15").
Cardinal AutoSaveIntervalMs();

// Ends the crash record and asks the system (logind) to power off. True when
// the request was accepted.
bool ShutdownComputer();
// The power-off request itself (default: logind's PowerOff over the system
// bus); tests record it. Returns the one it replaced; nil puts the default back.
using TPowerOffProc = std::function<bool()>;
TPowerOffProc SetPowerOffProc(TPowerOffProc proc);
