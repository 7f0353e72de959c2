// The forwarding definitions of the libzip functions the archive reader
// calls (see the header).
#include "resources/downloads/ZipLibrary.h"

#include <zip.h>

#include "platform/rtl/LazyLibrary.h"

namespace {

// The static inside the function is built on the first call, under a lock the language provides,
// so the forwarders and ZipLibraryLoaded share one library object.
TLazyLibrary& Library() {
  static TLazyLibrary library(LUMIVO_ZIP_SONAME);
  return library;
}

}  // namespace

// Asks the same object the forwarders use, so the answer follows their calls.
bool ZipLibraryLoaded() { return Library().Loaded(); }

#pragma GCC visibility push(hidden)

// Parameters and arguments come as parenthesised lists, which keeps their commas from splitting
// them into further macro arguments.
#define LUMIVO_ZIP(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(Library(), result, name, parameters, arguments)

// The signatures must agree with the declarations in zip.h, included above, and the second list
// must repeat the parameter names in order.
LUMIVO_ZIP(void, zip_discard, (zip_t * archive), (archive))
LUMIVO_ZIP(int, zip_fclose, (zip_file_t * file), (file))
LUMIVO_ZIP(int, zip_file_get_external_attributes,
           (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* opsys, zip_uint32_t* attributes),
           (archive, index, flags, opsys, attributes))
LUMIVO_ZIP(zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
           (archive, index, flags))
LUMIVO_ZIP(zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length), (file, buffer, length))
LUMIVO_ZIP(zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags), (archive, flags))
LUMIVO_ZIP(zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))
LUMIVO_ZIP(int, zip_stat_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat),
           (archive, index, flags, stat))
LUMIVO_ZIP(void, zip_stat_init, (zip_stat_t * stat), (stat))

#pragma GCC visibility pop
