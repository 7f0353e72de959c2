#pragma once
// The entry points of the motion library MotionMgr.so: the pan-and-zoom
// presets of the program, read from Resource/Motions.xml (docs/formats/
// resources.md), and the motion previews playing, which StopMotion stops.
// The module keeps one table between InitMotionMgr and DeInitMotionMgr; its
// functions never throw and are called from the main thread.
#include "platform/com/ComBase.h"

inline constexpr char16_t MotionMgrModuleName[] = u"MotionMgr.so";
// Below the program folder.
inline constexpr char16_t MotionPresetsFileName[] = u"Resource/Motions.xml";

// Reads the presets of the file (full path). E_FAIL when it cannot be read
// or holds no preset; the table is then empty.
using TInitMotionMgrProc = HRESULT (*)(const char16_t* presetsFile);
// Drops the table.
using TDeInitMotionMgrProc = HRESULT (*)();
// The number of presets.
using TGetDefaultMotionCountProc = int (*)();
// Writes preset index's name, cut to size - 1 characters and ended by a
// zero, into buffer. E_INVALIDARG for an unknown index or no buffer.
using TGetDefaultMotionNameProc = HRESULT (*)(int index, char16_t* buffer, int size);

inline constexpr char InitMotionMgrExportName[] = "InitMotionMgr";
inline constexpr char DeInitMotionMgrExportName[] = "DeInitMotionMgr";
inline constexpr char GetDefaultMotionCountExportName[] = "GetDefaultMotionCount";
inline constexpr char GetDefaultMotionNameExportName[] = "GetDefaultMotionName";

// ---- Motion previews: whoever plays a motion as a preview registers how
// to stop it while it plays; StopMotion stops every one registered.
using TMotionPreviewStop = void (*)(void* context);
// Registers a preview; its cookie (from 1), 0 without a stop function.
using TRegisterMotionPreviewProc = int (*)(TMotionPreviewStop stop, void* context);
// Forgets a preview (it stopped by itself); unknown cookies are ignored.
using TUnregisterMotionPreviewProc = void (*)(int cookie);
// Forgets every registered preview, then calls each one's stop function
// once, in the order they were registered.
using TStopMotionProc = void (*)();

inline constexpr char RegisterMotionPreviewExportName[] = "RegisterMotionPreview";
inline constexpr char UnregisterMotionPreviewExportName[] = "UnregisterMotionPreview";
inline constexpr char StopMotionExportName[] = "StopMotion";
