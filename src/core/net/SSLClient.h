#pragma once
// A TLS session over a connected socket (OpenSSL, see SSLInterface.h).
//
// Connect sends the host name (SNI, for names that are not IP addresses)
// and fails unless the server's chain leads to the trust store and its
// certificate is for that host name (or IP address). Sends never raise
// SIGPIPE.
#include "platform/rtl/System.h"

struct ssl_ctx_st;
struct ssl_st;
struct TSSLBioState;

class TSSLClient : public TObject {
public:
  // The socket must stay open while the session exists.
  TSSLClient(int socket, const UnicodeString& host);
  ~TSSLClient() override;  // Shutdown, then the context is released

  // The handshake with verification; true when it succeeded.
  bool Connect();
  // OpenSSL's read, write and peek: the byte count, or 0 or less when the
  // connection closed or failed (a negative result is kept in LastError).
  int Read(void* buffer, int count);
  int Write(const void* buffer, int count);
  int Peek(void* buffer, int count);
  // Decrypted bytes waiting inside the session.
  int Pending();
  // Whether application data can be read without blocking: 1 yes, 0 not
  // yet (wait for the socket), -1 the connection closed or failed.
  int PollData();
  // Sends the closing alert and frees the session.
  void Shutdown();

  int LastError() const { return lastError_; }
  // Why the server's certificate was refused; empty when it was not.
  UnicodeString VerifyError() const { return verifyError_; }
  bool HasSession() const { return session_ != nullptr; }

private:
  int Keep(int result);

  int socket_;
  UnicodeString host_;
  ssl_st* session_ = nullptr;
  ssl_ctx_st* context_ = nullptr;
  int lastError_ = 0;
  UnicodeString verifyError_;
  TSSLBioState* bio_ = nullptr;
};
