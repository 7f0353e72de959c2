#pragma once
// The log wrappers, which prefix a text and hand it to the log module
// NvLog.so, and the program's binding of that module's entry points.
//
// NvLog.so is loaded from the program folder on first use. Nothing here ever
// raises: a missing module, or any failure inside it, drops the line.
#include "core/NvLogApi.h"
#include "platform/rtl/System.h"

// "Error: [KVR] Fail to Call Function: " + Text.
void LogCallError(const UnicodeString& Text);
// "Info: [KVR] " + Text.
void LogInfo(const UnicodeString& Text);
// "Exception: [KVR] " + Text.
void LogException(const UnicodeString& Text);
// The entry point for debug messages: writes nothing.
void LogDebug(const UnicodeString& Text);

// The folder the log files of the program go to, with a trailing "/".
UnicodeString GetLogFolder();

// ---- The log module's entry points --------------------------------------------------------
// Each forwards to the export of the same name (NvLogApi.h); without the
// module they do nothing. nvInitLog is true when the log is open afterwards
// (also when it already was: the open file is kept).
bool nvInitLog(const UnicodeString& Folder, Integer Flags);
void NvLog(const UnicodeString& Text);
void nvSetExceptionFilter(bool Enable);
void nvUnInitLog();
void DebugHelperWindowLog(const UnicodeString& Text);

// For tests: every text the module logs is also handed to Sink (nil stops
// it). False when the module is not there.
bool SetNvLogSink(TNvLogSink Sink, void* Context);
// For tests: unloads the module, so the next call loads it again from the
// program folder as it is then.
void FreeNvLogLibrary();
