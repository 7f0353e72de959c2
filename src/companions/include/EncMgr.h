#pragma once
// The encoder library QZ_EncMgr.so: which encoders of the code table
// (EncoderCodes.h) each container can hold with this build of FFmpeg, as a
// table of fixed layout. The program loads the module by full path from the
// program folder and calls its three entry points, exported by name (they
// stand for the ordinals 5, 6 and 7 of the library's calling convention;
// ordinals 1 to 4 are never called and not exported). None takes arguments.
//
//   EncMgrStart            builds the table from FFmpeg; 1 when started (also
//                          when it already was), 0 when it could not be
//   EncMgrStop             frees the table; the pointers handed out go with it
//   EncMgrGetEncoderTable  the table while started, else nil
//
// The table (owned by the library, read-only to the program) is an array of
// container records ending with a record whose code is 0; each names its
// audio and video encoders through arrays of pointers to encoder records,
// in the code table's order (docs/formats/movie-maker.md). The fields keep
// the order of the library's original 32-bit layout; the two array pointers
// are native pointers, so a container record is 432 bytes on 64-bit builds.
// Calls come from the main thread; the library also serialises them.
#include <cstddef>

#include "platform/rtl/System.h"

inline constexpr char16_t EncMgrModuleName[] = u"QZ_EncMgr.so";
inline constexpr char EncMgrStartExportName[] = "EncMgrStart";                      // ordinal 5
inline constexpr char EncMgrStopExportName[] = "EncMgrStop";                        // ordinal 6
inline constexpr char EncMgrGetEncoderTableExportName[] = "EncMgrGetEncoderTable";  // ordinal 7

inline constexpr int EncMgrNameLength = 64;

struct TEncEncoderRecord {
  Cardinal Code;                       // four-character code, first character in the lowest byte
  char16_t Name[EncMgrNameLength];     // display name, NUL-ended when shorter
};

struct TEncContainerRecord {
  Cardinal Code;                       // container code; 0 ends the table
  Byte Unused[404];                    // zero
  Integer AudioCount;
  Integer VideoCount;
  TEncEncoderRecord** AudioEncoders;   // AudioCount pointers
  TEncEncoderRecord** VideoEncoders;   // VideoCount pointers
};

static_assert(offsetof(TEncEncoderRecord, Name) == 4);
static_assert(offsetof(TEncContainerRecord, AudioCount) == 408);
static_assert(offsetof(TEncContainerRecord, VideoCount) == 412);
static_assert(offsetof(TEncContainerRecord, AudioEncoders) == 416);
static_assert(offsetof(TEncContainerRecord, VideoEncoders) == 416 + sizeof(void*));

using TEncMgrStartProc = Integer (*)();
using TEncMgrStopProc = void (*)();
using TEncMgrGetEncoderTableProc = const TEncContainerRecord* (*)();
