#pragma once
// The small routines every part of the program calls: time and size texts,
// decimal input, message and folder dialogs, opening documents and web
// pages, versions and the product id, the agent settings, file and folder
// utilities, the sound volume, main-window state changes and a few tests.
//
// The routines keep no state beyond the start-up paths (ProgramFolder) and
// the first-show flag below. The formatting and file routines may be called
// from any thread; the dialogs, the opener replacements and the main-window
// routines belong to the main thread.
//
// Opening: every document, folder or address goes to the desktop's opener
// (ShellOpen.h) with one fixed argument, never through a shell; executables,
// desktop launchers and addresses other than http and https are refused.
#include <functional>

#include "platform/rtl/System.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

class TControl;
class TPopupMenu;
class TWinControl;

// ---- Formatting and input ------------------------------------------------------------------------
// "hh:mm:ss" of whole seconds (100-ns units), two digits each at least.
UnicodeString FormatDuration100ns(Int64 Duration);
UnicodeString FormatTime100ns(Int64 Time);
// "hh:mm:ss.cc": the same with the hundredths (truncated), as the editors
// show trims.
UnicodeString FormatTimeHundredths(Int64 Time);
// "1023Bytes", "1.5KB", "1.0MB", "1.0GB" with the process-wide decimal separator.
UnicodeString FormatFileSize(Int64 Size);
// Every "." replaced by the process-wide decimal separator.
UnicodeString NormalizeDecimalSeparator(const UnicodeString& Text);
// Only digits, "." and the decimal separator kept, then normalised.
UnicodeString FilterDecimalText(const UnicodeString& Text);
// The number of FilterDecimalText; EConvertError on an empty or malformed number.
double DecimalTextToFloat(const UnicodeString& Text);
// DecimalTextToFloat truncated toward zero.
Integer DecimalTextToInt(const UnicodeString& Text);
// Whether the text survives the system code page and back. The system code
// page is UTF-8, which holds every character: only unpaired surrogates fail.
bool IsAnsiSafeText(const UnicodeString& Text);
// A new random GUID (CreateGUID) in braces followed by Suffix (unique file
// names); EOleSysError when the system has no random source.
UnicodeString NewGuidName(const UnicodeString& Suffix);
// False when the text holds any of ! # $ % & ( ) * + / : < = > ? @ ^ ~ |.
bool IsValidName(const UnicodeString& Text);

// ---- Dialogs -------------------------------------------------------------------------------------
// The window system's plain message box (platform/vcl/MessageBox.h); its result.
int MessageBoxWithCaption(HWND Owner, const UnicodeString& Text, const UnicodeString& Caption, UINT Flags);
// The caption from the icon flags: "Warning", "Error", "Confirm" or "Information".
int MessageBoxByIcon(HWND Owner, const UnicodeString& Text, UINT Flags);
// False, after the program's error box with "INF_IsDriver", "INF_Invalid" or
// "INF_Folder_UnExists", for a folder on a disc (a CD or DVD file system), a
// path starting with "\" or not starting with "/" (relative), or a folder
// that does not exist.
bool CheckTargetFolder(const UnicodeString& Path);
// Pops Menu up at the screen point of Button's bottom-left corner.
void PopupMenuBelow(TControl* Button, TPopupMenu* Menu);
// A frame made by Make, owned and parented by Parent, aligned to its whole
// client area and shown.
TCustomFrame* EmbedFrame(TWinControl* Parent, const std::function<TCustomFrame*(TComponent* Owner)>& Make);
template <class TFrameClass>
TFrameClass* EmbedFrame(TWinControl* Parent) {
  return static_cast<TFrameClass*>(
      EmbedFrame(Parent, [](TComponent* owner) -> TCustomFrame* { return new TFrameClass(owner); }));
}

// ---- Opening things ------------------------------------------------------------------------------
// An existing document or folder, or an http, https or mailto address, in the
// desktop's opener; false for an empty text, a refused target or an opener
// that could not be started.
bool ShellOpen(const UnicodeString& Target);
// An http or https address in the desktop's opener, else in the system's
// default browser ("x-www-browser"); false for anything else or when neither
// starts. ShowToolBar has no meaning for a desktop browser.
bool OpenUrlInBrowser(const UnicodeString& Url, bool ShowToolBar);
// Starts the browser with the address as its one argument; true when it started.
using TBrowserStarter = std::function<bool(const std::string& Url)>;
// Replaces the fallback browser (nil: "x-www-browser" again); returns the previous one.
TBrowserStarter SetBrowserStarter(TBrowserStarter Starter);
// Downloads Url into FileName (written whole or not at all); true on success.
bool DownloadUrlToFile(const UnicodeString& Url, const UnicodeString& FileName);

// ---- Versions and identity -----------------------------------------------------------------------
// The program's own version for its executable; "0.0.0" for files without one.
UnicodeString GetFileVersionShort(const UnicodeString& File);
UnicodeString GetProgramVersionShort();  // "major.minor.release"
UnicodeString GetProgramVersion();       // "major.minor.release.build"
// The Id of the current language ("ENU"); empty when none is selected.
UnicodeString GetCurrentLanguageCode();
// The agent's "ProductID" (or "ProductID_" + the language code when it is not
// ENU); when empty, the program setting System/ProductID.
UnicodeString GetProductID();
// The value of Key in section "Agent" of Agent.ini in the program folder
// (ComMgrProgramFolder, so tests can give their own), trimmed. The file holds
// plain values, no secrets.
UnicodeString ReadAgentValue(const UnicodeString& Key);
// The agent's "AutoUpdate" as a Boolean; true when it is not a Boolean text.
bool IsAutoUpdateEnabled();

// ---- Files and folders ---------------------------------------------------------------------------
// Same size and the same bytes, compared piece by piece. EFOpenError when a
// file cannot be opened.
bool SameFileContent(const UnicodeString& File1, const UnicodeString& File2);
// The file's size, in megabytes when asked; 0 when there is no such file.
double FileSizeOf(const UnicodeString& Path, bool InMegabytes);
// Deletes every file below Folder whose extension is Ext (with or without the
// dot; ".*" every file), in any case, read-only ones included; folders stay.
// Links are never followed. False at the first file that cannot be deleted,
// and for an empty folder name or the root.
bool DeleteFilesByExt(const UnicodeString& Folder, const UnicodeString& Ext);
// The absolute form of an existing path; empty when it does not exist.
UnicodeString GetLongFileName(const UnicodeString& Path);
// Whether the path lies on a file system other than a CD or DVD one.
bool IsNotCDRomDrive(const UnicodeString& RootPath);
bool HasNoLeadingBackslash(const UnicodeString& Path);
// The extension is ".swf" in any case.
bool IsFlashFile(const UnicodeString& File);
// The program folder (the companions' folder, ComMgrProgramFolder) +
// "Resource/Setup.ini"; the file need not exist.
UnicodeString GetSetupIniPath();
// bInstalled of InstallResource in Resource/ResInstallCfg.xml; false when missing.
bool IsResourcePackInstalled();

// ---- System state --------------------------------------------------------------------------------
// A tracer (debugger) is attached to the process.
bool IsDebuggerAttached();
// The text to standard error, only when a debugger is attached.
void DebugOutput(const UnicodeString& Text);
// A network interface other than loopback is up.
bool IsOnline();
bool IsLeftMouseButtonDown();
// The program's own playback volume (the gain of its sound sinks) as 0 to
// 255; the desktop's volume is left alone.
Integer GetWaveVolume();
void SetWaveVolume(Integer Volume);

// Set by the start-up before the main window is first shown; cleared by the
// first RestoreMainForm, which centres the window then.
extern bool MainFormFirstShow;
// Only when the form exists, Sender is a control and the state differs.
void SetMainFormState(TForm* Form, TObject* Sender, TWindowState State);
void MaximizeMainForm(TForm* Form, TObject* Sender);
void RestoreMainForm(TForm* Form, TObject* Sender);
void MinimizeMainForm(TForm* Form, TObject* Sender);
