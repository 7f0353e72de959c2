#pragma once
// TLS support of the socket client.
//
// The TLS functions once came from a companion library loaded at run time
// through a table of function pointers. OpenSSL is linked directly here, so
// LoadSSLLibrary is a no-op that always succeeds, InitSSLLibrary only
// initialises OpenSSL and UnloadSSLLibrary does nothing; TSSLClient
// (SSLClient.h) calls OpenSSL itself.
//
// Every connection verifies the server: the certificate chain against the
// trust store and the certificate against the host name the client asked
// for. The trust store is the system's unless SetSSLTrustStore names one.
#include "platform/rtl/System.h"

struct ssl_ctx_st;

// Always true.
bool LoadSSLLibrary();
// Initialises OpenSSL once; 1 (0 would mean TLS is unavailable).
int InitSSLLibrary();
void UnloadSSLLibrary();

// The CA certificates connections are checked against: a PEM file and/or a
// folder of hashed certificates (OpenSSL's c_rehash layout). Both empty (the
// default) means the system's trust store. Applies to connections started
// afterwards.
void SetSSLTrustStore(const UnicodeString& caFile, const UnicodeString& caDir);

// The client context for the current trust store, with a reference for the
// caller (release it with SSL_CTX_free); nil when it cannot be made.
ssl_ctx_st* AcquireSSLClientContext();
