#pragma once
// Comparing files by their bytes: whether a copy already there can stand for
// a file, or a project differs from what its file holds. Plain functions
// without state; any thread.
#include "platform/rtl/System.h"

// Both files can be read and hold the same bytes.
bool WideSameFileContent(const UnicodeString& A, const UnicodeString& B);
