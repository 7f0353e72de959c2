#pragma once
// File, folder, path, command-line and shell operations on UTF-16 strings:
// the program's road to the file system besides the stream classes.
//
// Paths use "/". Names read from data files may use "\": the splitters treat
// both characters as delimiters, and every function that touches the file
// system turns "\" into "/" first (a backslash is never part of a file name
// the program handles). There are no drive letters; the root "/" takes their
// place in the rules that keep a root's delimiter.
//
// Failures are reported the way the system call reports them (false, -1, 0,
// an empty string) with errno set for GetLastError; only WideForceDirectories
// raises.
#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/user/WinMessages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

// ---- Platform flags ------------------------------------------------------------
// Read by the views that draw differently per Windows version; on this
// platform the answers never change.
inline constexpr bool IsWindowsNT = true;
inline constexpr bool IsWindowsXPOrLater = true;
inline constexpr bool IsWindows6 = false;

// ---- File attributes -------------------------------------------------------------
constexpr Integer faReadOnly = 0x01;   // not writable by its owner
constexpr Integer faHidden = 0x02;     // the name starts with "."
constexpr Integer faSysFile = 0x04;    // never set here; kept for attribute masks
constexpr Integer faVolumeID = 0x08;   // never set here
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;    // a plain file
constexpr Integer faAnyFile = 0x3F;

// ---- Path functions (1-based positions) ------------------------------------------
// Position of the last character of S that occurs in Delimiters; 0 when none.
// A NUL character in S never matches.
int WideLastDelimiter(const UnicodeString& Delimiters, const UnicodeString& S);
// S with "/" appended unless it already ends with "/" or "\"; "" gives "/".
UnicodeString WideIncludeTrailingBackslash(const UnicodeString& S);
// S without one final "/" or "\".
UnicodeString WideExcludeTrailingBackslash(const UnicodeString& S);
// S up to and including its last delimiter.
UnicodeString WideExtractFilePath(const UnicodeString& S);
// S up to its last delimiter, which is dropped unless it is the root (or
// follows another delimiter): "/a/b/c.txt" -> "/a/b", "/a" -> "/", "/" -> "/".
UnicodeString WideExtractFileDir(const UnicodeString& S);
// The text after the last delimiter.
UnicodeString WideExtractFileName(const UnicodeString& S);
// From the last "." on, dot included, when it comes after the last delimiter.
UnicodeString WideExtractFileExt(const UnicodeString& S);
// S without its extension, followed by Ext.
UnicodeString WideChangeFileExt(const UnicodeString& S, const UnicodeString& Ext);
// "\" -> "/" (names read from data files written on Windows).
UnicodeString NormalizePathDelimiters(const UnicodeString& S);
// A usable single file name: not empty, no control characters other than
// backspace (8), none of " * / : < > ? \ |.
bool IsValidFileName(const UnicodeString& S);
// The extension is one of the picture formats the program loads (JPEG, PNG,
// GIF, TIFF, bitmap, icon, metafiles: core/PictureKinds.h); case is ignored.
bool IsGraphicFileExt(const UnicodeString& FileName);
// Image type code by extension: bmp/dib 1, jpg/jpeg 2, gif 3, png 4, jp2 5,
// tif/tiff 6, ico 7, wmf 8, emf 9; anything else (and none) 2.
Integer GetImageTypeByExt(const UnicodeString& FileName);

// Absolute path of FileName, worked out from the current folder without
// touching the file system ("." and ".." folded, repeated "/" merged, a final
// "/" kept). Returns the length of FullPath, 0 on failure (empty name, no
// current folder). FilePart, when given, receives the 1-based position of the
// file-name part, 0 when the path ends with "/".
DWORD WideGetFullPathName(const UnicodeString& FileName, UnicodeString& FullPath, int* FilePart = nullptr);
// The same returning the path; "" on failure.
UnicodeString WideExpandFileName(const UnicodeString& FileName);

// ---- Files and folders ---------------------------------------------------------------
bool WideCreateDir(const UnicodeString& Dir);     // one folder, mode 0755
bool WideRemoveDir(const UnicodeString& Dir);     // an empty folder
bool WideDeleteFile(const UnicodeString& FileName);

// File descriptors; -1 is the invalid handle. Sharing maps to the advisory
// locks (flock) the file streams of Classes.h take, so the program's openers
// respect each other: exclusive takes an exclusive lock; deny-write an
// exclusive one when writing and a shared one when reading; compatible,
// deny-read and deny-none take none. A lock held elsewhere makes the open
// fail (errno EWOULDBLOCK).
// Creates or truncates the file for reading and writing, exclusively.
int WideFileCreate(const UnicodeString& FileName);
// Opens an existing file (not a folder): access by Mode bits 0-1 (0 read,
// 1 write, 2 both), sharing by bits 4-7 (0 compatible, 1 exclusive, 2 deny
// write, 3 deny read, 4 deny none): fmOpenRead... and fmShare... of Classes.h.
int WideFileOpen(const UnicodeString& FileName, Word Mode);
void WideFileClose(int Handle);

// Attributes (fa...), -1 when the path does not exist.
Integer WideFileGetAttr(const UnicodeString& FileName);
bool WideFileExists(const UnicodeString& FileName);       // exists and is not a folder
bool WideDirectoryExists(const UnicodeString& Directory);  // exists and is a folder
// Whether the path's last part stands for a name on disk that is not UTF-8
// text (an old camera's or archive's Latin-1 name): its folder holds an
// entry whose name is not UTF-8 and reads as that part (each byte that is
// not text read as U+FFFD). Paths are text here, so such a file cannot be
// opened by the path that names it.
bool WideFileNameIsNotText(const UnicodeString& FileName);

// ---- Folder search -------------------------------------------------------------------
// File times: 100-ns ticks since 1601-01-01 UTC.
struct TWideFindData {
  Int64 CreationTime = 0;  // birth time where the file system keeps one, else last write
  Int64 LastAccessTime = 0;
  Int64 LastWriteTime = 0;
};

struct TWideFindState;  // the open folder of a search

struct TWideSearchRec {
  Integer Time = 0;  // last write, local time, as a DOS date (high word) and time (low word)
  Int64 Size = 0;
  Integer Attr = 0;
  UnicodeString Name;
  Integer ExcludeAttr = 0;
  std::shared_ptr<TWideFindState> FindHandle;  // empty when no search is open
  TWideFindData FindData;
};

// Path is a folder plus a mask: "*" any run of characters, "?" one character,
// "*.*" everything; letters A-Z match either case. Attr names the special
// entries wanted: hidden, system and folder entries (0x16) not in Attr are
// skipped. "." and ".." are returned like any folder. Entries come in name
// order, letters A-Z compared without case (names equal but for case in
// code-unit order), whatever order the disk keeps them in. The result is 0 or the
// error (ENOENT when nothing (more) matches); a failed WideFindFirst leaves no
// search open.
Integer WideFindFirst(const UnicodeString& Path, Integer Attr, TWideSearchRec& F);
Integer WideFindNext(TWideSearchRec& F);
void WideFindClose(TWideSearchRec& F);

// ---- Temporary files, moving ----------------------------------------------------------
// The temporary folder with a trailing "/".
UnicodeString WideGetTempPath();
// Folder/ + the first three characters of Prefix + four hex digits + ".tmp".
// With Unique 0 a free number is chosen and the file is created (empty, mode
// 0600) so the name is reserved; otherwise the name is only built from
// Unique. "" on failure.
UnicodeString WideGetTempFileName(const UnicodeString& Folder, const UnicodeString& Prefix, Cardinal Unique);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 2;
// Renames; an existing target is replaced only with MOVEFILE_REPLACE_EXISTING.
// Across file systems a file is copied and the source deleted when
// MOVEFILE_COPY_ALLOWED is given (folders are not moved that way).
bool WideMoveFileEx(const UnicodeString& ExistingName, const UnicodeString& NewName, DWORD Flags);

// ---- Shell ---------------------------------------------------------------------------------
// SW_SHOWNORMAL and the other show commands come from the window system.
// Results below 33 are failures.
constexpr Integer SE_ERR_FNF = 2;
constexpr Integer SE_ERR_ACCESSDENIED = 5;
constexpr Integer SE_ERR_OOM = 8;
constexpr Integer SE_ERR_NOASSOC = 31;

// "open" (also "" and "explore") of a file, folder or URL hands it to the
// desktop's opener (xdg-open), started directly with an argument vector and
// not waited for. Parameters are not passed on (the opener takes one
// target); Directory is the opener's working folder and the base of a
// relative FileName. Returns 33 when started; SE_ERR_FNF for a missing file,
// SE_ERR_NOASSOC for another operation or when no opener can be started.
// Wnd and ShowCmd are accepted for the callers' sake and not used.
Integer WideShellExecute(Pointer Wnd, const WideChar* Operation, const WideChar* FileName,
                         const WideChar* Parameters, const WideChar* Directory, Integer ShowCmd);
// The same with strings; an empty string passes no pointer.
Integer WideShellExecuteStr(Pointer Wnd, const UnicodeString& Operation, const UnicodeString& FileName,
                            const UnicodeString& Parameters, const UnicodeString& Directory, Integer ShowCmd);
// Opens the folder holding FileName in the file manager; the result as above.
Integer ShowFileInExplorer(Pointer Wnd, const UnicodeString& FileName);

// ---- Version information ------------------------------------------------------------
// The version block of a file: only the program's own executable and the
// shared modules beside it carry one (the build's version); other files have
// none.
struct TVSFixedFileInfo {
  DWORD Signature = 0xFEEF04BD;
  DWORD FileVersionMS = 0;  // major << 16 | minor
  DWORD FileVersionLS = 0;  // release << 16 | build
  DWORD ProductVersionMS = 0;
  DWORD ProductVersionLS = 0;
};
// Size of the file's version block (sizeof(TVSFixedFileInfo)), 0 when it has
// none; Handle is set to 0.
DWORD WideGetFileVersionInfoSize(const UnicodeString& FileName, DWORD& Handle);
// Copies the version block (a TVSFixedFileInfo) into Data; false when the file
// has none or Len is too small.
bool WideGetFileVersionInfo(const UnicodeString& FileName, DWORD Handle, DWORD Len, void* Data);
// The fixed file version: FileVersionMS in the high 32 bits, FileVersionLS in
// the low 32 bits; 0 when the file has no version block.
UInt64 GetFileVersion64(const UnicodeString& FileName);

// The run-time library's Format.
UnicodeString FormatWide(const UnicodeString& Pattern, std::initializer_list<TVarRec> Args);

// ---- Program folder ----------------------------------------------------------------
// The executable's folder with a trailing "/" followed by Name.
UnicodeString AppRelativePath(const UnicodeString& Name);
// Folder := executable folder + SubFolder; Path := Folder with a trailing "/" + Name.
void AppRelativeSubPath(const UnicodeString& SubFolder, const UnicodeString& Name, UnicodeString& Folder,
                        UnicodeString& Path);
UnicodeString ExeFolderPath(const UnicodeString& Name);
void ExeFolderSubPath(const UnicodeString& SubFolder, const UnicodeString& Name, UnicodeString& Folder,
                      UnicodeString& Path);

// ---- Command line ----------------------------------------------------------------------
// Keeps the process's arguments (UTF-8); main calls it first. Until then, and
// after a call with argc 0, the arguments are read from /proc/self/cmdline.
void WideSetCommandLine(int argc, char** argv);
// Splits a raw command line the way the platform does (blanks separate,
// double quotes group and are dropped, at most 8192 characters a token) and
// takes its parameters from it; the first token is the program name.
void WideSetCommandLineText(const UnicodeString& CommandLine);
// The number of parameters after the program name.
int WideParamCount();
// 0: the full path of the running executable; 1..WideParamCount: that
// parameter; "" beyond.
UnicodeString WideParamStr(int Index);
// Finds the first parameter that starts with one of Chars (any parameter when
// Chars is empty) and continues, from its second character, with Switch
// (case ignored when IgnoreCase); Value is the rest after the switch.
bool WideFindCmdLineSwitch(const UnicodeString& Switch, const UnicodeString& Chars, bool IgnoreCase,
                           UnicodeString& Value);
bool WideFindCmdLineSwitch(const UnicodeString& Switch, const UnicodeString& Chars, bool IgnoreCase);

// ---- File times and helpers ---------------------------------------------------------
// UTC file time (100-ns ticks since 1601) -> local calendar value; 0 when it
// cannot be converted (negative, beyond year 9999).
TDateTime FileTimeToLocalDateTime(Int64 FileTime);
// Local calendar value -> UTC file time; 0 when it cannot be converted.
Int64 DateTimeToFileTime(TDateTime DateTime);
// Local times of the file; false when Name does not exist or is a folder.
// Linux files have no creation time everywhere: the birth time where the
// file system keeps it, else the last write.
bool WideGetFileTimes(const UnicodeString& Name, TDateTime& Created, TDateTime& Accessed, TDateTime& Written);
// Sets the given local times (nil leaves a time unchanged; the creation time
// cannot be set on Linux and is ignored); false when Name is missing, is a
// folder, or the times cannot be set.
bool WideSetFileTimes(const UnicodeString& Name, const TDateTime* Created, const TDateTime* Accessed,
                      const TDateTime* Written);
// True when the file exists and cannot be opened for reading alongside its
// other users: another opener holds it exclusively (or it cannot be opened).
bool IsFileLocked(const UnicodeString& Name);
// Copies a file (mode and last write time included); into an existing folder
// under the source's name. FailIfExists refuses an existing target. Copying a
// file onto itself fails and leaves it intact.
bool WideCopyFile(const UnicodeString& Source, const UnicodeString& Dest, bool FailIfExists);
// Replaces the file with the bytes through a temporary file beside it,
// flushed to disk and renamed over it: a crash leaves the old file or the
// new one. A link is followed (the file it names is replaced); a target that
// is no regular file is refused. False when anything fails (the file is then
// as it was).
bool WriteBytesAtomically(const UnicodeString& file, const std::string& bytes);

// Creates Dir and every missing folder above it; true when Dir exists at the
// end. An empty Dir raises EInOutError "Unable to create directory" (code 3).
bool WideForceDirectories(const UnicodeString& Dir);
// Deletes the files of Folder, and when Recurse its sub-folders with their
// contents. Symbolic links are deleted themselves, never followed. True when
// every deletion succeeded (also when Folder is empty or not a folder).
bool WideDeleteFolderFiles(const UnicodeString& Folder, bool Recurse);
// Deletes Folder's files (sub-folders when Recurse) and then Folder, in up to
// Retries + 1 attempts 500 ms apart; true when Folder was removed. False when
// Folder is empty, not a folder, or a symbolic link.
bool WideDeleteFolder(const UnicodeString& Folder, int Retries, bool Recurse);

// The wait between WideDeleteFolder's attempts (a test replaces it). An
// empty function restores the real sleep. Returns the previous one.
using TWideSleepProc = std::function<void(Cardinal Milliseconds)>;
TWideSleepProc SetWideDeleteFolderSleep(TWideSleepProc Proc);
