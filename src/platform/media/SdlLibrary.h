#pragma once
// SDL is opened when sound is first played, recorded or listed, not when the
// process starts: most processes (tests, the program until its player runs)
// never touch a sound device, and SDL brings some fifty libraries along.
// The SDL functions platform/media calls are defined inside this library
// under their own names (hidden from other libraries); the first call of one
// opens SDL and finds the real function, which later calls go to straight.
// Thread safe; SDL stays open until the process ends. Internal to
// platform/media.

namespace sdl {

// Whether SDL has been opened in this process (for tests of the laziness).
bool SdlLibraryLoaded();

}  // namespace sdl
