// The forwarding definitions of the libexif functions the media probe calls
// (see the header).
#include "projectmodel/ExifLibrary.h"

extern "C" {
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
}

#include "platform/rtl/LazyLibrary.h"

namespace pm {

namespace {

// The static is built on the first call, and C++ makes that initialization thread safe, so
// ExifLibraryLoaded and the forwarders below share one instance.
TLazyLibrary& Library() {
  static TLazyLibrary library(LUMIVO_EXIF_SONAME);
  return library;
}

}  // namespace

bool ExifLibraryLoaded() { return Library().Loaded(); }

}  // namespace pm

#pragma GCC visibility push(hidden)

// The macro expands at global scope, after namespace pm has closed, so it must spell out
// pm::Library(); the unnamed namespace stays reachable that way within this file.
#define LUMIVO_EXIF(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(pm::Library(), result, name, parameters, arguments)

LUMIVO_EXIF(ExifEntry*, exif_content_get_entry, (ExifContent * content, ExifTag tag), (content, tag))
LUMIVO_EXIF(ExifByteOrder, exif_data_get_byte_order, (ExifData * data), (data))
LUMIVO_EXIF(ExifData*, exif_data_new_from_data, (const unsigned char* data, unsigned int size), (data, size))
LUMIVO_EXIF(void, exif_data_unref, (ExifData * data), (data))
LUMIVO_EXIF(ExifShort, exif_get_short, (const unsigned char* b, ExifByteOrder order), (b, order))

#pragma GCC visibility pop
