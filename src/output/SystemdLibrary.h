#pragma once
// libsystemd is opened when the process first asks the system bus (the
// keep-awake object taking its lock, crash recovery asking whether the
// session is ending), not when it starts: with its compression and crypto
// libraries it costs every process that maps it, and most never ask. The
// sd-bus functions our libraries call are defined by this unit under their
// own names, exported from this library for the layers above; the first
// call of one opens libsystemd and finds the real function, which later
// calls go to straight. Thread safe; libsystemd stays open until the
// process ends.
//
// A function missing from SystemdLibrary.cpp shows as an undefined symbol
// when a layer library is linked: add it there.

// Whether libsystemd has been opened in this process (for tests of the laziness).
bool SystemdLibraryLoaded();
