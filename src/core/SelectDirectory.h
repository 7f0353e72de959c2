#pragma once
// The folder dialog with a caption, a line of text and the platform's option
// bits, for the callers that choose a folder with more than a title
// (BrowseForFolder covers the plain case). Main thread only.
#include "platform/rtl/System.h"

class TCustomForm;

// Option bits: 0 the New Folder button (without it there is none), 1 a field
// to type a path in, 2 shareable resources (no meaning here), 3 the new
// dialog style (no meaning here), 4 files listed below the folders, 5 a
// typed path that is not an existing folder is refused with a message and
// the dialog stays open.
enum : Cardinal {
  sdNewFolderButton = 1u << 0,
  sdEditBox = 1u << 1,
  sdShareable = 1u << 2,
  sdNewDialogStyle = 1u << 3,
  sdShowFiles = 1u << 4,
  sdValidate = 1u << 5,
};

// Shows the folder dialog over owner's window (nil: the active form) with
// caption as the window's caption and title as its line of text. A folder
// that does not exist is dropped before the dialog opens; the dialog does
// not go above root (empty: the whole file system). True with the chosen
// folder in folder; false (folder unchanged) when cancelled.
bool SelectDirectoryEx(TCustomForm* owner, const UnicodeString& caption, const UnicodeString& title,
                       Cardinal options, UnicodeString& folder, const UnicodeString& root);
