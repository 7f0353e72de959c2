#pragma once
// libtiff is opened when a TIFF picture is first read or written, not when
// the process starts: with the half-dozen codec libraries it brings along
// it costs every process that maps it, and few pictures are TIFFs. The
// libtiff functions the TIFF codec calls are defined inside this library
// under their own names (hidden from other libraries); the first call of
// one opens libtiff and finds the real function, which later calls go to
// straight. Thread safe; libtiff stays open until the process ends.
// Internal to gdiplus.
#include <cstdint>

struct TIFFOpenOptions;

namespace gdip {

// Whether libtiff has been opened in this process (for tests of the laziness).
bool TiffLibraryLoaded();

// Sets the most bytes libtiff may ask for in one allocation of a file opened
// with these options (its codecs' working buffers too), where the libtiff
// installed can hold one (4.5 and later); otherwise does nothing.
void SetTiffAllocationCeiling(TIFFOpenOptions* options, std::uint64_t bytes);

}  // namespace gdip
