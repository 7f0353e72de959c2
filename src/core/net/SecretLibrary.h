#pragma once
// libsecret is opened when the token store first asks the desktop keyring,
// not when the process starts: with libgcrypt it costs every process that
// maps it, and only signing in to the video service uses it. The libsecret
// functions the token store calls are defined inside this library under
// their own names (hidden from other libraries); the first call of one
// opens libsecret and finds the real function, which later calls go to
// straight. Thread safe; libsecret stays open until the process ends.
// Internal to core/net.

namespace net {

// Whether libsecret has been opened in this process (for tests of the laziness).
bool SecretLibraryLoaded();

}  // namespace net
