// The forwarding definitions of the OpenSSL functions Lumivo calls (see the
// header); each opens its library on first use.
#include "core/net/OpenSslLibraries.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "platform/rtl/LazyLibrary.h"

#include <array>
#include <cstddef>

namespace net {

namespace {

// Hands out the one TLazyLibrary object per OpenSSL library, shared by OpenSslLibraryLoaded and
// the forwarding definitions below. It sits in an unnamed namespace inside net, which keeps it
// private to this unit while the macro at global scope can still name it as net::Library.
TLazyLibrary& Library(OpenSslLibrary library) {
  // Built on the first call, not at program start, so a forwarder works even when it is called
  // from another unit's static initialiser; the language makes that first construction thread
  // safe. Entries stand in the order of the enumerators: Crypto is 0 and takes the libcrypto name,
  // Ssl is 1 and takes the libssl name. A new enumerator needs its entry at the same position and
  // a larger array size.
  static std::array<TLazyLibrary, 2> libraries{
      TLazyLibrary(LUMIVO_CRYPTO_SONAME),
      TLazyLibrary(LUMIVO_SSL_SONAME),
  };
  // A scoped enum does not convert to an index by itself, hence the cast. The index is not
  // checked, so the argument has to be one of the declared enumerators; OpenSslLibrary::Ssl gives
  // libraries[1].
  return libraries[static_cast<std::size_t>(library)];
}

}  // namespace

// Asks the same object the forwarders use; Crypto and Ssl are separate objects, so each has its
// own answer.
bool OpenSslLibraryLoaded(OpenSslLibrary library) { return Library(library).Loaded(); }

}  // namespace net

// Defines one forwarder. The first argument is a bare enumerator, completed here to
// net::OpenSslLibrary::Ssl, for example; parameters and arguments each come in their own
// parentheses, so their commas do not split them, and arguments must repeat the parameter names in
// order. The signature has to agree with the OpenSSL header included above, but nothing at compile
// time checks that the chosen library is the right one. Several calls in our code are OpenSSL
// macros, so the list holds what they expand to: SSL_CTX_set_min_proto_version needs SSL_CTX_ctrl,
// and BIO_set_retry_read needs BIO_set_flags.
#define LUMIVO_OPENSSL(library, result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(net::Library(net::OpenSslLibrary::library), result, name, parameters, arguments)

// libcrypto
LUMIVO_OPENSSL(Crypto, void, BIO_clear_flags, (BIO* b, int flags), (b, flags))
LUMIVO_OPENSSL(Crypto, void*, BIO_get_data, (BIO* a), (a))
LUMIVO_OPENSSL(Crypto, int, BIO_get_new_index, (void), ())
LUMIVO_OPENSSL(Crypto, BIO_METHOD*, BIO_meth_new, (int type, const char* name), (type, name))
LUMIVO_OPENSSL(Crypto, int, BIO_meth_set_create, (BIO_METHOD* biom, int (*create)(BIO*)), (biom, create))
LUMIVO_OPENSSL(Crypto, int, BIO_meth_set_ctrl, (BIO_METHOD* biom, long (*ctrl)(BIO*, int, long, void*)), (biom, ctrl))
LUMIVO_OPENSSL(Crypto, int, BIO_meth_set_puts, (BIO_METHOD* biom, int (*puts)(BIO*, const char*)), (biom, puts))
LUMIVO_OPENSSL(Crypto, int, BIO_meth_set_read, (BIO_METHOD* biom, int (*read)(BIO*, char*, int)), (biom, read))
LUMIVO_OPENSSL(Crypto, int, BIO_meth_set_write, (BIO_METHOD* biom, int (*write)(BIO*, const char*, int)), (biom, write))
LUMIVO_OPENSSL(Crypto, BIO*, BIO_new, (const BIO_METHOD* type), (type))
LUMIVO_OPENSSL(Crypto, void, BIO_set_data, (BIO* a, void* ptr), (a, ptr))
LUMIVO_OPENSSL(Crypto, void, BIO_set_flags, (BIO* b, int flags), (b, flags))
LUMIVO_OPENSSL(Crypto, void, BIO_set_init, (BIO* a, int init), (a, init))
LUMIVO_OPENSSL(Crypto, void, ERR_clear_error, (void), ())
LUMIVO_OPENSSL(Crypto, int, EVP_Digest, (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl), (data, count, md, size, type, impl))
LUMIVO_OPENSSL(Crypto, int, EVP_DigestFinal_ex, (EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s), (ctx, md, s))
LUMIVO_OPENSSL(Crypto, int, EVP_DigestInit_ex, (EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl), (ctx, type, impl))
LUMIVO_OPENSSL(Crypto, int, EVP_DigestUpdate, (EVP_MD_CTX* ctx, const void* d, size_t cnt), (ctx, d, cnt))
LUMIVO_OPENSSL(Crypto, void, EVP_MD_CTX_free, (EVP_MD_CTX* ctx), (ctx))
LUMIVO_OPENSSL(Crypto, EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
LUMIVO_OPENSSL(Crypto, const EVP_MD*, EVP_md5, (void), ())
LUMIVO_OPENSSL(Crypto, const EVP_MD*, EVP_sha256, (void), ())
LUMIVO_OPENSSL(Crypto, int, RAND_bytes, (unsigned char* buf, int num), (buf, num))
LUMIVO_OPENSSL(Crypto, int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM* param, const char* ipasc), (param, ipasc))
LUMIVO_OPENSSL(Crypto, const char*, X509_verify_cert_error_string, (long n), (n))
// libssl
LUMIVO_OPENSSL(Ssl, int, OPENSSL_init_ssl, (uint64_t opts, const OPENSSL_INIT_SETTINGS* settings), (opts, settings))
LUMIVO_OPENSSL(Ssl, long, SSL_CTX_ctrl, (SSL_CTX* ctx, int cmd, long larg, void* parg), (ctx, cmd, larg, parg))
LUMIVO_OPENSSL(Ssl, void, SSL_CTX_free, (SSL_CTX* ctx), (ctx))
LUMIVO_OPENSSL(Ssl, int, SSL_CTX_load_verify_locations, (SSL_CTX* ctx, const char* CAfile, const char* CApath), (ctx, CAfile, CApath))
LUMIVO_OPENSSL(Ssl, SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* meth), (meth))
LUMIVO_OPENSSL(Ssl, int, SSL_CTX_set_default_verify_paths, (SSL_CTX* ctx), (ctx))
LUMIVO_OPENSSL(Ssl, void, SSL_CTX_set_verify, (SSL_CTX* ctx, int mode, SSL_verify_cb callback), (ctx, mode, callback))
LUMIVO_OPENSSL(Ssl, int, SSL_CTX_up_ref, (SSL_CTX* ctx), (ctx))
LUMIVO_OPENSSL(Ssl, int, SSL_connect, (SSL* ssl), (ssl))
LUMIVO_OPENSSL(Ssl, long, SSL_ctrl, (SSL* ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))
LUMIVO_OPENSSL(Ssl, void, SSL_free, (SSL* ssl), (ssl))
LUMIVO_OPENSSL(Ssl, X509_VERIFY_PARAM*, SSL_get0_param, (SSL* ssl), (ssl))
LUMIVO_OPENSSL(Ssl, X509*, SSL_get0_peer_certificate, (const SSL* s), (s))
LUMIVO_OPENSSL(Ssl, int, SSL_get_error, (const SSL* s, int ret_code), (s, ret_code))
LUMIVO_OPENSSL(Ssl, long, SSL_get_verify_result, (const SSL* ssl), (ssl))
LUMIVO_OPENSSL(Ssl, int, SSL_is_init_finished, (const SSL* s), (s))
LUMIVO_OPENSSL(Ssl, SSL*, SSL_new, (SSL_CTX* ctx), (ctx))
LUMIVO_OPENSSL(Ssl, int, SSL_peek, (SSL* ssl, void* buf, int num), (ssl, buf, num))
LUMIVO_OPENSSL(Ssl, int, SSL_pending, (const SSL* s), (s))
LUMIVO_OPENSSL(Ssl, int, SSL_read, (SSL* ssl, void* buf, int num), (ssl, buf, num))
LUMIVO_OPENSSL(Ssl, int, SSL_set1_host, (SSL* s, const char* hostname), (s, hostname))
LUMIVO_OPENSSL(Ssl, void, SSL_set_bio, (SSL* s, BIO* rbio, BIO* wbio), (s, rbio, wbio))
LUMIVO_OPENSSL(Ssl, void, SSL_set_hostflags, (SSL* s, unsigned int flags), (s, flags))
LUMIVO_OPENSSL(Ssl, int, SSL_shutdown, (SSL* s), (s))
LUMIVO_OPENSSL(Ssl, int, SSL_write, (SSL* ssl, const void* buf, int num), (ssl, buf, num))
LUMIVO_OPENSSL(Ssl, const SSL_METHOD*, TLS_client_method, (void), ())
