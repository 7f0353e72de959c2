#pragma once
// The entry points of the log module NvLog.so, as the program binds them.
// Every entry point is safe to call from any thread and before nvInitLog
// (lines logged before it are kept and written once the log file is open).
#include "platform/com/ComBase.h"

// Opens the log file of this run in folder (created when missing): one file
// per run, named after the date and time it started. flags is 0. S_FALSE
// when the log is already open (the open file is kept).
using TNvInitLogProc = HRESULT (*)(const char16_t* folder, int flags);
// Appends one line: the local date and time, the thread and the text.
using TNvLogProc = void (*)(const char16_t* text);
// Switches the writing of a last line for fatal signals on or off.
using TNvSetExceptionFilterProc = void (*)(int enable);
// Closes the log file; later lines are dropped until the next nvInitLog.
using TNvUnInitLogProc = void (*)();
// A text for the developer's debug output (standard error when
// LUMIVO_DEBUG_LOG is set), also after the log is closed.
using TDebugHelperWindowLogProc = void (*)(const char16_t* text);
// For tests: every text given to NvLog and DebugHelperWindowLog is also
// passed to sink (nil stops it), on the logging thread, under the log's lock.
using TNvLogSink = void (*)(void* context, const char16_t* text);
using TNvSetLogSinkProc = void (*)(TNvLogSink sink, void* context);

inline constexpr char NvInitLogExportName[] = "nvInitLog";
inline constexpr char NvLogExportName[] = "NvLog";
inline constexpr char NvSetExceptionFilterExportName[] = "nvSetExceptionFilter";
inline constexpr char NvUnInitLogExportName[] = "nvUnInitLog";
inline constexpr char DebugHelperWindowLogExportName[] = "DebugHelperWindowLog";
inline constexpr char NvSetLogSinkExportName[] = "nvSetLogSink";
