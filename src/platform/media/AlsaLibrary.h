#pragma once
// ALSA is opened when sound is first played, recorded or its inputs listed,
// not when the process starts: most processes (tests, the program until its
// player runs) never touch a sound card. The ALSA functions platform/media
// calls are defined inside this library under their own names (hidden from
// other libraries); the first call of one opens libasound (the one SDL's
// sound backend uses too) and finds the real function, which later calls go
// to straight. Thread safe; ALSA stays open until the process ends.
// Internal to platform/media.

namespace sound {

// Whether ALSA has been opened in this process (for tests of the laziness).
bool AlsaLibraryLoaded();

}  // namespace sound
