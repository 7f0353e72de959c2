#pragma once
// libexif is opened when a photo's EXIF data is first read, not when the
// process starts: its tables cost every process that maps it some twenty
// written pages, and many never probe a photo. The libexif functions the
// media probe calls are defined inside this library under their own names
// (hidden from other libraries); the first call of one opens libexif and
// finds the real function, which later calls go to straight. Thread safe;
// libexif stays open until the process ends. Internal to projectmodel.

namespace pm {

// Whether libexif has been opened in this process (for tests of the laziness).
bool ExifLibraryLoaded();

}  // namespace pm
