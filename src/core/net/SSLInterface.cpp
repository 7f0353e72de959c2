/*
 * Holds one client context for the whole process and lends it to TLS sessions.
 * AcquireSSLClientContext builds it on demand from the current trust store settings and adds a
 * reference for the caller; SetSSLTrustStore changes the settings and drops it, so the next call
 * builds a new one. One mutex guards settings and context together.
 */
#include "core/net/SSLInterface.h"

#include <openssl/ssl.h>

#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace {

struct TrustStore {
  std::mutex mutex;
  AnsiString caFile;
  AnsiString caDir;
  SSL_CTX* context = nullptr;  // made for the settings above; one reference held here

  ~TrustStore() {
    if (context) SSL_CTX_free(context);
  }
};

TrustStore& Store() {
  static TrustStore store;
  return store;
}

SSL_CTX* NewContext(const AnsiString& caFile, const AnsiString& caDir) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
  int ok;
  if (caFile.empty() && caDir.empty())
    ok = SSL_CTX_set_default_verify_paths(ctx);
  else
    ok = SSL_CTX_load_verify_locations(ctx, caFile.empty() ? nullptr : caFile.c_str(),
                                       caDir.empty() ? nullptr : caDir.c_str());
  if (ok != 1) {
    // Without a trust store no server can be verified: every handshake
    // fails, which is the right outcome; keep the context.
  }
  return ctx;
}

}  // namespace

bool LoadSSLLibrary() { return true; }

int InitSSLLibrary() {
  static const int ok = OPENSSL_init_ssl(0, nullptr) == 1 ? 1 : 0;
  return ok;
}

void UnloadSSLLibrary() {}

void SetSSLTrustStore(const UnicodeString& caFile, const UnicodeString& caDir) {
  TrustStore& s = Store();
  std::lock_guard lock(s.mutex);
  s.caFile = UTF8Encode(caFile);
  s.caDir = UTF8Encode(caDir);
  // Gives up the store's reference only: sessions that acquired this context keep using it until
  // they release theirs.
  if (s.context) SSL_CTX_free(s.context);
  s.context = nullptr;
}

ssl_ctx_st* AcquireSSLClientContext() {
  if (!InitSSLLibrary()) return nullptr;
  TrustStore& s = Store();
  std::lock_guard lock(s.mutex);
  if (!s.context) s.context = NewContext(s.caFile, s.caDir);
  if (!s.context) return nullptr;
  // Taken while the mutex is held, or a SetSSLTrustStore in between could free the context first.
  SSL_CTX_up_ref(s.context);
  return s.context;
}
