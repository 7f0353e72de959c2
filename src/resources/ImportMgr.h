#pragma once
// Asking the user for media files: the open dialogs for photos, videos,
// music, and videos or photos together, the single-file pickers of the
// editors, and the imports from a disc or a capture device.
//
// Each dialog's filter is the language file's text of its string, else the
// program setting under "ImportFile", else a built-in text (which is then
// written to that setting). Each kind starts in its remembered folder (the
// per-user photo, video and music folders) unless the caller gives one, and
// on OK the folder of the first chosen file becomes the remembered one.
// Results keep the dialog's order; a cancelled dialog changes nothing.
//
// In a standard project (mode 0) only photos can be added: a request for
// videos, or for videos or photos, opens the photo dialog.
//
// The disc and device imports come with the device import windows; until
// those register themselves (SetDeviceImport) no device is ever found and
// the user is told so. Main thread only.
#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/user/Messages.h"

class TControl;
class IUnknown;

using TFileList = std::vector<UnicodeString>;

enum class TImportKind { Music = 1, Video = 2, Photo = 3, VideoOrPhoto = 6, Disc = 7 };

// The built-in filters (used when neither the language nor the settings hold one).
extern const char16_t* const kMusicImportFilter;
extern const char16_t* const kVideoImportFilter;
extern const char16_t* const kPhotoImportFilter;

// The filter a dialog of the kind shows (Music, Video, Photo, VideoOrPhoto),
// with the write-back of the built-in text described above.
UnicodeString GetImportFilter(TImportKind kind);

// The dialog of the kind code (1 music, 2 video, 3 photo, 6 video or photo,
// 7 disc; any other code does nothing) with multiple selection; the list is
// left unchanged on cancel. The third argument is not used.
void ImportMediaFiles(HWND owner, int kind, IUnknown* unused, TFileList& files);

// One open dialog each; startFolder empty: the remembered folder. True on OK.
bool ShowPhotoImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files);
bool ShowVideoImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files);
bool ShowMusicImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files);
bool ShowVideoOrPhotoImportDialog(HWND owner, bool multiSelect, TFileList& files);

// Single selection; true with the first chosen path, else path unchanged.
bool SelectPhotoFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder);
bool SelectVideoFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder);
bool SelectMusicFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder);

// The capture-device import: the device window when a device is found (its
// chosen files on OK), else the message of "INF_NoCamcorder".
void ImportFromDevice(HWND owner, TFileList& files);
// The disc and device import for the current project mode.
void ImportFromDisc(HWND owner, TFileList& files);

void StringsToFileList(TStrings* strings, TFileList& files);

// ---- Seams -----------------------------------------------------------------------------------------

// What the device import windows provide. RunDeviceWindow looks for devices
// (found: whether there was one) and, when there is one, shows the device
// window modally: true with the chosen files on OK. ShowImportDisk runs the
// disc and device window for the project mode and fills files on OK. An
// empty member keeps its default: no device found (ShowImportDisk then shows
// the message of "INF_NoDevice").
struct TDeviceImport {
  std::function<bool(HWND owner, bool& found, TFileList& files)> RunDeviceWindow;
  std::function<void(HWND owner, int projectMode, TFileList& files)> ShowImportDisk;
};
// Returns the one set before.
TDeviceImport SetDeviceImport(TDeviceImport procs);
// Whether the device import windows registered both members: callers keep
// their device commands hidden until then.
bool HasDeviceImport();

// The current project mode (0 standard, 1 advanced); the default answers
// UserMode, the mode of the project the program has open.
using TProjectModeProc = std::function<int()>;
TProjectModeProc SetImportProjectModeProc(TProjectModeProc proc);
