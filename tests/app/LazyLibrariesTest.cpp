// The system libraries that only some work needs (TLS and digests, the
// keyring, the system bus, TIFF pictures, archives, sound cards) are not
// mapped when a process of the layers starts: each is opened by the first
// call into it, and only the library that call lives in.
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <vector>

#include "core/net/OpenSslLibraries.h"
#include "core/net/SecretLibrary.h"
#include "gdiplus/TiffLibrary.h"
#include "output/SystemdLibrary.h"
#include "platform/media/AlsaLibrary.h"
#include "platform/rtl/MappedLibraries.h"
#include "resources/downloads/ZipLibrary.h"

namespace {

bool CryptoLoaded() { return net::OpenSslLibraryLoaded(net::OpenSslLibrary::Crypto); }
bool SslLoaded() { return net::OpenSslLibraryLoaded(net::OpenSslLibrary::Ssl); }

struct TLazy {
  const char* file;
  bool (*loaded)();
};

const TLazy kLazy[] = {
    {"libcrypto.so", CryptoLoaded},
    {"libssl.so", SslLoaded},
    {"libsecret-1.so", net::SecretLibraryLoaded},
    {"libsystemd.so", SystemdLibraryLoaded},
    {"libtiff.so", gdip::TiffLibraryLoaded},
    {"libzip.so", ZipLibraryLoaded},
    {"libasound.so", sound::AlsaLibraryLoaded},
};

// Taken before any test runs: run as a whole, the program's earlier tests
// may open some of them.
struct TAtStart {
  bool mapped;
  bool loaded;
};
std::vector<TAtStart> TakeAtStart() {
  std::vector<TAtStart> state;
  for (const TLazy& lazy : kLazy) state.push_back({LibraryMapped(lazy.file), lazy.loaded()});
  return state;
}
const std::vector<TAtStart> kAtStart = TakeAtStart();

TEST(LazyLibraries, AProcessOfTheLayersStartsWithoutThem) {
  ASSERT_EQ(kAtStart.size(), std::size(kLazy));
  for (std::size_t i = 0; i < kAtStart.size(); ++i) {
    SCOPED_TRACE(kLazy[i].file);
    EXPECT_FALSE(kAtStart[i].mapped) << "came with the process";
    EXPECT_FALSE(kAtStart[i].loaded);
  }
}

TEST(LazyLibraries, TheFirstCallOpensTheLibraryItLivesIn) {
  if (CryptoLoaded() || SslLoaded() || SystemdLibraryLoaded())
    GTEST_SKIP() << "an earlier test in this process opened them";
  ASSERT_FALSE(LibraryMapped("libcrypto.so"));
  const EVP_MD* sha256 = EVP_sha256();
  ASSERT_NE(sha256, nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest("abc", 3, digest, &size, sha256, nullptr), 1);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(digest[0], 0xba);  // SHA-256("abc") = ba7816bf...
  EXPECT_EQ(digest[31], 0xad);
  EXPECT_TRUE(CryptoLoaded());
  EXPECT_TRUE(LibraryMapped("libcrypto.so"));
  EXPECT_FALSE(LibraryMapped("libssl.so")) << "a digest opened the TLS library too";

  EXPECT_NE(TLS_client_method(), nullptr);
  EXPECT_TRUE(SslLoaded());
  EXPECT_TRUE(LibraryMapped("libssl.so"));

  // Whether or not this machine has a system bus to connect to.
  EXPECT_FALSE(LibraryMapped("libsystemd.so"));
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) >= 0) sd_bus_flush_close_unref(bus);
  EXPECT_TRUE(SystemdLibraryLoaded());
  EXPECT_TRUE(LibraryMapped("libsystemd.so"));
}

}  // namespace
