#pragma once
// What the disk says about a folder written to: the room left, and the
// system error numbers that mean a full disk or a folder gone. Every writer
// that tells the user why a write failed (a movie, a DVD folder, a project)
// reads these, so the same failure is named the same way. Any thread.
#include "platform/rtl/System.h"

// Bytes available to the user on the volume of Path; -1 when it cannot be
// asked (a missing path).
Int64 GetDiskFreeBytes(const UnicodeString& Path);
// A system error number (errno) that says the disk is full: no space, or
// the user's quota used up.
bool IsDiskFullError(int error);
// A system error number that says a folder written to is not there (any
// more) or may not be written.
bool IsFolderGoneError(int error);
