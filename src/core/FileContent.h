#pragma once
// Comparing files by their bytes and by their identity: whether a copy
// already there can stand for a file, whether a project differs from what
// its file holds, and whether two paths (one of them perhaps through a
// symbolic link) name the same file or folder. Plain functions without
// state; any thread.
#include "platform/rtl/System.h"

// Both files can be read and hold the same bytes.
bool WideSameFileContent(const UnicodeString& A, const UnicodeString& B);

// The path with every link, "." and ".." of its existing part resolved and
// the part that does not exist yet appended as written; no trailing "/"
// (but for the root). The path as given when nothing of it can be resolved.
UnicodeString WideCanonicalPath(const UnicodeString& Path);
// A and B name the same file or folder: one device and inode when both
// exist, else the same canonical path (so also for files yet to be made).
bool WideSameFile(const UnicodeString& A, const UnicodeString& B);
// The part of File below Folder ("Temp/a.jpg"), found by the text of the
// paths or else by their canonical paths; empty when File is not below it.
UnicodeString WidePathBelow(const UnicodeString& File, const UnicodeString& Folder);
