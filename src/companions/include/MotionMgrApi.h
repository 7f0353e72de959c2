#pragma once
// The entry points of the motion library MotionMgr.so: the pan-and-zoom
// presets of the program, read from Resource/Motions.xml (docs/formats/
// resources.md). The module keeps one table between InitMotionMgr and
// DeInitMotionMgr; its functions never throw and are called from the main
// thread.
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
