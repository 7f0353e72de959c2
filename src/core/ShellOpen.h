#pragma once
// Opening documents and addresses with the desktop's opener (xdg-open).
//
// The text that names what to open often comes from outside the program
// (language files, downloaded catalogues), so OpenDocumentSafely opens only
// what cannot run anything by being opened: http, https and mailto
// addresses, and existing documents that are neither executables (an
// execute bit, a "#!" script, an ELF or Windows program image, a name a
// desktop runs: ".exe", ".jar", ".sh", ".py" and the like) nor desktop
// launchers (".desktop" or a "[Desktop Entry]" file). A link is judged by
// its name and by the file it leads to. The target goes to the opener
// as its one argument, started directly (posix_spawn), never through a
// shell. A refusal is logged.
//
// The opener is a replaceable function (SetDesktopOpener), so that tests
// record what would be opened instead of starting anything. Any thread; the
// replacement itself is not synchronised (tests set it before use).
#include <functional>
#include <string>

#include "platform/rtl/System.h"

enum class TOpenVerdict {
  Open,        // may be opened
  Empty,       // nothing named
  Scheme,      // an address of another kind than http, https or mailto, or a malformed one
  Missing,     // no such file
  NotDocument, // a folder, device or other non-file
  Executable,  // a program or script
  Launcher,    // a desktop launcher
};

// Whether Target may be opened; with Open, Argument is what the opener gets
// (the address as given, or the document's absolute, resolved path).
TOpenVerdict CheckOpenTarget(const UnicodeString& Target, std::string& Argument);

// Opens Target when CheckOpenTarget allows it; false (and a log line) when
// it is refused or the opener could not be started.
bool OpenDocumentSafely(const UnicodeString& Target);

// Opens an existing folder (the real one behind any links) in the desktop's
// file manager through the opener; false (and a log line) otherwise.
bool OpenFolderSafely(const UnicodeString& Folder);

// Starts the opener with its one argument; true when it started.
using TDesktopOpener = std::function<bool(const std::string& Argument)>;
// Replaces the opener (nil: the desktop's again); returns the previous one.
TDesktopOpener SetDesktopOpener(TDesktopOpener Opener);

// "scheme:..." with a scheme of two or more letters, digits, "+", "-",
// ".": an address, never a path.
bool HasUrlScheme(const UnicodeString& S);

// Starts xdg-open with Target as its one argument in WorkDir (empty: the
// current folder), not waited for. 33 when started; otherwise one of the
// shell's failure codes (WideFileUtils.h: SE_ERR_OOM, SE_ERR_ACCESSDENIED,
// SE_ERR_NOASSOC).
Integer SpawnDesktopOpener(const std::string& Target, const std::string& WorkDir);
// Starts Program (looked up in PATH) with its one argument, the same way.
Integer SpawnDetached(const std::string& Program, const std::string& Argument, const std::string& WorkDir);
