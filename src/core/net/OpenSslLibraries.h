#pragma once
// OpenSSL is opened when the process first needs it (a TLS connection, a
// digest, random bytes), not when it starts: libcrypto alone costs every
// process that maps it some hundred written pages of relocations, and most
// processes (tests, the program until it signs in, checks a download or
// hashes a file) never call it. The OpenSSL functions our libraries and
// companions call are defined by this unit under their own names, exported
// from this library for the layers above; the first call of one opens
// libcrypto or libssl and finds the real function, which later calls go to
// straight. Thread safe; the libraries stay open until the process ends. A
// module that links OpenSSL itself (the tests' TLS server) shares the same
// loaded libraries.
//
// A function missing from OpenSslLibraries.cpp shows as an undefined symbol
// when a layer library or companion is linked: add it there.

namespace net {

enum class OpenSslLibrary { Crypto, Ssl };

// Whether `library` has been opened in this process (for tests of the laziness).
bool OpenSslLibraryLoaded(OpenSslLibrary library);

}  // namespace net
