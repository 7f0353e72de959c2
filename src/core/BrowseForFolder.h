#pragma once
// The folder dialog every "choose a folder" button opens: a title and the
// folder it starts at in, the chosen folder out. The dialog itself comes
// with the program's own folder dialog; until one is registered (and in
// tests that script the answer) the routine registered here answers. The
// default answer is "cancelled". Main thread.
#include <functional>

#include "platform/rtl/System.h"

// True with the chosen folder in chosen; false when the user cancelled.
using TBrowseForFolderProc =
    std::function<bool(const UnicodeString& title, const UnicodeString& startFolder, UnicodeString& chosen)>;

// Shows the folder dialog through the registered routine.
bool BrowseForFolder(const UnicodeString& title, const UnicodeString& startFolder, UnicodeString& chosen);
// Registers the routine BrowseForFolder calls; an empty one brings back the
// default ("cancelled"). Returns the one registered before.
TBrowseForFolderProc SetBrowseForFolderProc(TBrowseForFolderProc proc);
