// The forwarding definitions of the libtiff functions the TIFF codec calls
// (see the header).
#include "gdiplus/TiffLibrary.h"

#include <tiffio.h>

#include <algorithm>
#include <limits>

#include "platform/rtl/LazyLibrary.h"

namespace gdip {

namespace {

// Forwards libtiff's functions to a copy opened at run time. One lazily opened library object,
// shared by everything here, stands behind both the load check and the forwarders, which the
// macros at the end define at global scope under libtiff's own names, so codec code calls them as
// usual. The allocation ceiling alone is looked up by hand, because an installed libtiff may lack
// it.
TLazyLibrary& Library() {
  // A function's static is built once, on the first call, even when several threads arrive
  // together.
  static TLazyLibrary library(LUMIVO_TIFF_SONAME);
  return library;
}

}  // namespace

bool TiffLibraryLoaded() { return Library().Loaded(); }

// Must run on the options before the file is opened with them. The caller gets no sign of whether
// the ceiling took effect.
void SetTiffAllocationCeiling(TIFFOpenOptions* options, std::uint64_t bytes) {
  using TSetCeiling = void (*)(TIFFOpenOptions*, tmsize_t);
  // The lookup runs once and its result is kept, a null one too. The compiler cannot check the
  // cast, so the type above has to match libtiff's own declaration.
  static const auto set = reinterpret_cast<TSetCeiling>(Library().FunctionIfAny("TIFFOpenOptionsSetMaxSingleMemAlloc"));
  if (!set) return;
  // tmsize_t is signed, so a larger count would turn negative in the cast: with 64 bits, 2^63 is
  // held to 2^63 - 1. Zero passes through, which libtiff takes as no limit.
  const auto most = static_cast<std::uint64_t>(std::numeric_limits<tmsize_t>::max());
  set(options, static_cast<tmsize_t>(std::min(bytes, most)));
}

}  // namespace gdip

#pragma GCC visibility push(hidden)

// Parameters and arguments each come in their own parentheses, so that their commas do not split
// them into further macro arguments.
#define LUMIVO_TIFF(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(gdip::Library(), result, name, parameters, arguments)

// libtiff takes the ceiling and the message handlers from options while it opens the file, so
// setting them afterwards does not change this one.
LUMIVO_TIFF(TIFF*, TIFFClientOpenExt,
            (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read, TIFFReadWriteProc write,
             TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map, TIFFUnmapFileProc unmap,
             TIFFOpenOptions* options),
            (name, mode, handle, read, write, seek, close, size, map, unmap, options))
LUMIVO_TIFF(void, TIFFClose, (TIFF * tif), (tif))
LUMIVO_TIFF(uint32_t, TIFFDefaultStripSize, (TIFF * tif, uint32_t request), (tif, request))
LUMIVO_TIFF(tdir_t, TIFFNumberOfDirectories, (TIFF * tif), (tif))
LUMIVO_TIFF(TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
LUMIVO_TIFF(void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
LUMIVO_TIFF(void, TIFFOpenOptionsSetErrorHandlerExtR,
            (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
LUMIVO_TIFF(void, TIFFOpenOptionsSetWarningHandlerExtR,
            (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
LUMIVO_TIFF(int, TIFFSetDirectory, (TIFF * tif, tdir_t directory), (tif, directory))
LUMIVO_TIFF(int, TIFFIsTiled, (TIFF * tif), (tif))
LUMIVO_TIFF(int, TIFFRGBAImageOK, (TIFF * tif, char message[1024]), (tif, message))
LUMIVO_TIFF(int, TIFFRGBAImageBegin, (TIFFRGBAImage * img, TIFF* tif, int stop, char message[1024]),
            (img, tif, stop, message))
LUMIVO_TIFF(int, TIFFRGBAImageGet, (TIFFRGBAImage * img, uint32_t* raster, uint32_t width, uint32_t height),
            (img, raster, width, height))
LUMIVO_TIFF(void, TIFFRGBAImageEnd, (TIFFRGBAImage * img), (img))
LUMIVO_TIFF(int, TIFFReadScanline, (TIFF * tif, void* buf, uint32_t row, uint16_t sample), (tif, buf, row, sample))
LUMIVO_TIFF(tmsize_t, TIFFScanlineSize, (TIFF * tif), (tif))
LUMIVO_TIFF(uint64_t, TIFFStripSize64, (TIFF * tif), (tif))
LUMIVO_TIFF(uint64_t, TIFFTileSize64, (TIFF * tif), (tif))
LUMIVO_TIFF(uint32_t, TIFFNumberOfStrips, (TIFF * tif), (tif))
LUMIVO_TIFF(uint32_t, TIFFNumberOfTiles, (TIFF * tif), (tif))
LUMIVO_TIFF(uint64_t, TIFFGetStrileOffset, (TIFF * tif, uint32_t strile), (tif, strile))
LUMIVO_TIFF(uint64_t, TIFFGetStrileByteCount, (TIFF * tif, uint32_t strile), (tif, strile))
LUMIVO_TIFF(int, TIFFWriteDirectory, (TIFF * tif), (tif))
LUMIVO_TIFF(int, TIFFWriteScanline, (TIFF * tif, void* buf, uint32_t row, uint16_t sample), (tif, buf, row, sample))

// The variadic field calls go to their va_list forms.
LUMIVO_LAZY_VARIADIC(gdip::Library(), int, TIFFGetField, TIFFVGetField, (TIFF * tif, uint32_t tag, ...), tag,
                     (tif, tag, values))
LUMIVO_LAZY_VARIADIC(gdip::Library(), int, TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted,
                     (TIFF * tif, uint32_t tag, ...), tag, (tif, tag, values))
LUMIVO_LAZY_VARIADIC(gdip::Library(), int, TIFFSetField, TIFFVSetField, (TIFF * tif, uint32_t tag, ...), tag,
                     (tif, tag, values))

#pragma GCC visibility pop
