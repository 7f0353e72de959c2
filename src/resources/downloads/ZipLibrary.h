#pragma once
// libzip is opened when a downloaded archive is first unpacked, not when the
// process starts: with the compression and crypto libraries it brings along
// it costs every process that maps it, and only resource downloads use it.
// The libzip functions the archive reader calls are defined inside this
// library under their own names (hidden from other libraries); the first
// call of one opens libzip and finds the real function, which later calls
// go to straight. Thread safe; libzip stays open until the process ends.
// Internal to resources/downloads.

// Whether libzip has been opened in this process (for tests of the laziness).
bool ZipLibraryLoaded();
