/*
 * Runs a verified TLS client session over a socket the caller owns and keeps open. The constructor
 * takes a reference to the shared client context, Connect builds the session and does the
 * handshake, and reads and writes then pass through OpenSSL to BioRead and BioWrite, which do the
 * socket calls. Both share a TSSLBioState, through which PollData makes its own peek non-blocking.
 * Results of Read, Write and Peek go through Keep, which records a failure and empties the
 * thread's error queue. Shutdown ends the session and frees that state.
 */
#include "core/net/SSLClient.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/net/SSLInterface.h"
#include "platform/rtl/SysUtils.h"

// The session talks to the socket through a BIO of our own: sends with
// MSG_NOSIGNAL (a peer that went away must not kill the process) and reads
// that can be made non-blocking for one call (PollData) without touching
// the socket's own mode.
struct TSSLBioState {
  int fd;
  bool dontWait = false;
};

namespace {

int BioWrite(BIO* bio, const char* data, int len) {
  auto* s = static_cast<TSSLBioState*>(BIO_get_data(bio));
  // A retry flag left from an earlier call would make OpenSSL take a real failure now for a wait.
  BIO_clear_retry_flags(bio);
  ssize_t n;
  do {
    n = ::send(s->fd, data, static_cast<size_t>(len), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int BioRead(BIO* bio, char* data, int len) {
  auto* s = static_cast<TSSLBioState*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  ssize_t n;
  do {
    n = ::recv(s->fd, data, static_cast<size_t>(len), s->dontWait ? MSG_DONTWAIT : 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

int BioPuts(BIO* bio, const char* text) { return BioWrite(bio, text, static_cast<int>(strlen(text))); }

long BioCtrl(BIO*, int cmd, long, void*) {
  switch (cmd) {
    // OpenSSL flushes the BIO during the handshake and takes 0 for a failure, so this must answer
    // 1.
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_PUSH:
    case BIO_CTRL_POP:
      return 1;
    default:
      return 0;
  }
}

int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "lumivo socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_puts(m, BioPuts);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

bool IsIpAddress(const AnsiString& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

TSSLClient::TSSLClient(int socket, const UnicodeString& host) : socket_(socket), host_(host) {
  context_ = AcquireSSLClientContext();
}

TSSLClient::~TSSLClient() {
  Shutdown();
  if (context_) SSL_CTX_free(context_);
}

bool TSSLClient::Connect() {
  if (!context_ || session_) return false;
  session_ = SSL_new(context_);
  if (!session_) return false;
  // Stays ours: freeing the BIO does not free it, Shutdown does.
  bio_ = new TSSLBioState{socket_};
  BIO* bio = BIO_new(SocketBioMethod());
  if (!bio) return false;
  BIO_set_data(bio, bio_);
  // One BIO serves both directions; SSL_set_bio then takes over a single reference, which SSL_free
  // gives back.
  SSL_set_bio(session_, bio, bio);

  // Host name: sent for SNI and required in the certificate.
  AnsiString host = UTF8Encode(host_);
  // An IPv6 literal from a URL loses its brackets, which inet_pton does not accept: "[::1]"
  // becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return false;
  if (IsIpAddress(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session_), host.c_str()) != 1) return false;
  } else {
    SSL_set_tlsext_host_name(session_, host.c_str());
    SSL_set_hostflags(session_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(session_, host.c_str()) != 1) return false;
  }

  ERR_clear_error();
  int rc = SSL_connect(session_);
  if (rc <= 0) {
    // A handshake that ends with 0 is kept as -1, so LastError is not left at 0.
    lastError_ = rc < 0 ? rc : -1;
    long verify = SSL_get_verify_result(session_);
    if (verify != X509_V_OK) verifyError_ = UTF8ToString(X509_verify_cert_error_string(verify));
    ERR_clear_error();
    return false;
  }
  // A handshake that ends without the check (cannot happen with
  // SSL_VERIFY_PEER, kept as a guard) is no connection either.
  if (SSL_get_verify_result(session_) != X509_V_OK || !SSL_get0_peer_certificate(session_)) return false;
  return true;
}

int TSSLClient::Keep(int result) {
  if (result < 0) lastError_ = result;
  if (result <= 0) ERR_clear_error();
  return result;
}

int TSSLClient::Read(void* buffer, int count) {
  if (!session_) return -1;
  return Keep(SSL_read(session_, buffer, count));
}

int TSSLClient::Write(const void* buffer, int count) {
  if (!session_) return -1;
  if (count == 0) return 0;
  return Keep(SSL_write(session_, buffer, count));
}

int TSSLClient::Peek(void* buffer, int count) {
  if (!session_) return -1;
  return Keep(SSL_peek(session_, buffer, count));
}

int TSSLClient::Pending() { return session_ ? SSL_pending(session_) : 0; }

int TSSLClient::PollData() {
  if (!session_) return -1;
  if (SSL_pending(session_) > 0) return 1;
  char c;
  // The peek may take in records that carry no application data and then look for more; with the
  // flag set, BioRead returns instead of waiting. Left set, it would make later reads stop with a
  // retry too.
  bio_->dontWait = true;
  int n = SSL_peek(session_, &c, 1);
  bio_->dontWait = false;
  if (n > 0) return 1;
  // Must come before the queue is cleared: SSL_get_error looks there too.
  int err = SSL_get_error(session_, n);
  ERR_clear_error();
  return err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE ? 0 : -1;
}

void TSSLClient::Shutdown() {
  if (session_) {
    // Only over a finished handshake; the peer may be gone already.
    if (SSL_is_init_finished(session_)) SSL_shutdown(session_);
    ERR_clear_error();
    SSL_free(session_);  // frees the BIO too
    session_ = nullptr;
  }
  // Only now, since the closing alert and SSL_free may still use the BIO that points to it.
  delete bio_;
  bio_ = nullptr;
}
