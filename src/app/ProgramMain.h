#pragma once
// The program's main block and its start-up body.
//
// ProgramMain: "--help"; the developer dumps (-MakeLangRes, -MakeFormRes);
// without a display (and none forced with LUMIVO_DISPLAY) it says so and
// ends; otherwise the single-instance rule (SingleInstance.h): a second
// start hands its first argument over and ends, the first runs
// StartApplication and shuts everything down in order.
//
// StartApplication: languages and skin, folders and per-user settings, the
// documents folder and the free space, the project path settings, the
// splash, the media layer, the question about a project saved during a
// crash, the start window, the fetch of the video service's categories (not
// waited for), then the main window and the message loop.
//
// Main thread only.
#include <functional>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"
#include "model/ProgramMainMessages.h"

// Returns the process exit code: 0, 1 when the companion loader is missing,
// 2 when there is no display.
int ProgramMain();
// The first steps of the start-up: the screen size from the display in use
// for the project wizard, the bound on picture sizes from the program
// settings (System/PictureSizeLimit, in megapixels), language files and
// skin, then the folders and the per-user settings.
void StartCoreServices();
// The start-up body; returns when the message loop ends or the start-up is
// abandoned. False when it was abandoned before the main window.
bool StartApplication();

// The project named on the command line (its first argument); tests set it.
UnicodeString StartupProjectPath();
void SetStartupProjectPath(const UnicodeString& path);
// What the running program does for a second start handed the path (empty:
// none): its window comes back, and the project is opened when it exists.
void TakeSecondStart(const UnicodeString& path);

// How long the splash stays at least (ms of the message clock); tests set 0.
void SetSplashHoldMs(Cardinal ms);

// The documents folder exists ("INF_DocumentNotExists" otherwise) and the
// drive of the project folder has the program setting NeedFreeSpaceM/Size
// (MiB, default 24) free ("INF_SpaceDeficient" with drive, needed and free
// MiB otherwise).
bool CheckDocumentsAndFreeSpace();
// The free bytes the start-up check sees for the project folder (default:
// GetDiskFreeBytes of its nearest existing folder; -1 when unknown). Tests
// replace it; returns the one replaced, nil: the default.
using TDiskFreeBytesProc = std::function<Int64(const UnicodeString& folder)>;
TDiskFreeBytesProc SetDiskFreeBytesProc(TDiskFreeBytesProc proc);

// Reads or writes the ProjectPathSetting element of the per-user settings
// (written only when its DefProjectSavePath differs from the default) and
// makes the working folders; false when the file cannot be had or a folder
// cannot be made.
bool LoadProjectPathSetting();
// Makes the folder with its parents; on failure the error box and false.
bool EnsureDirectory(const UnicodeString& path);

// The crash question of the start-up: a recorded backup that still exists is
// offered ("INF_ExceptionOut", Yes/No); any answer but Yes deletes it with
// its record. The backup path that remains, or "".
UnicodeString AskCrashRecovery();
// The start-up from the splash to the crash question, in the order the
// program runs them: the splash shown, the media layer started, the splash
// held for its time and closed, then AskCrashRecovery. Its answer.
UnicodeString ShowSplashAndAskCrashRecovery();
// Whether the start window runs: no existing file on the command line and
// no backup left to open.
bool NeedsModeChooser(const UnicodeString& recoveredBackup);

// The splash of the start-up.
void ShowSplash();
void CloseSplash();
bool SplashShown();

