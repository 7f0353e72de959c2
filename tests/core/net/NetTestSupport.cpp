/*
 * Gives the network tests their other side: loopback servers in plain TCP or TLS, HTTP responses
 * and codings, certificates made on the spot, and small file helpers. A Server accepts on one
 * thread and runs the test's handler on a further thread per connection, handing it a Conn to read
 * requests and send bytes. For TLS it borrows a context made and owned by TestPki, which therefore
 * has to outlive it. Server::Stop shuts the sockets down, joins the threads and only then closes
 * the descriptors, so what a handler stored can be read once Stop has returned.
 */
#include "core/net/NetTestSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "TestSupport.h"

namespace nettest {

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for header names.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Also takes off the "\r" that getline leaves at the end of a CRLF line. Text of nothing but
// blanks gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// True also when the peer has closed or the socket has failed, since poll reports those too; the
// read that follows then finds the end. A signal restarts the wait with the full time.
bool WaitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// The server's threads write to clients that may have gone: they get EPIPE
// instead of the signal (the client side keeps the default, so a client
// that forgot to guard its sends would still fail loudly).
void BlockSigpipeInThisThread() {
  // MSG_NOSIGNAL covers only the plain send; SSL_write writes to the socket without it. The mask
  // belongs to the calling thread, so each connection thread sets its own.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Throws so that a failed set-up step stops the test there instead of showing up later as a
// puzzling network error.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

// The name must be given in lower case, as ReadRequest stores it. A missing header and an empty
// one both give an empty string.
std::string Request::Header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

// ---- Conn -----------------------------------------------------------------------------------

Conn::~Conn() { Close(); }

// The TLS goodbye has to go out while the socket still works, so it comes before the shutdown.
// Resetting both members makes a second call, such as the destructor's, do nothing.
void Conn::Close() {
  if (ssl_) {
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    // The descriptor itself is closed by the server, which tracks it.
    fd_ = -1;
  }
}

// The SNI name the client sent; empty on a plain connection or when it sent none.
std::string Conn::ServerName() const {
  if (!ssl_) return std::string();
  const char* name = SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name);
  return name ? name : "";
}

// Returns bytes left over from an earlier read first, without waiting. An empty result can mean a
// timeout, the end of the connection or an error; callers treat them alike.
std::string Conn::Receive(int waitMs) {
  if (!pending_.empty()) {
    std::string out;
    out.swap(pending_);
    return out;
  }
  if (fd_ < 0) return std::string();
  char buffer[16384];
  if (ssl_) {
    // OpenSSL may hold decrypted bytes from a record it has already read. Polling the socket would
    // not see them and could wait in vain, so SSL_pending is asked first.
    if (SSL_pending(ssl_) == 0 && !WaitReadable(fd_, waitMs)) return std::string();
    const int n = SSL_read(ssl_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  if (!WaitReadable(fd_, waitMs)) return std::string();
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Takes from pending_ and refills it through Receive when it runs dry. If 2 bytes are wanted and
// 12 arrive, 10 stay in pending_ for the next call. On failure out keeps the part that did arrive.
bool Conn::ReadExact(std::string& out, size_t count) {
  out.clear();
  while (out.size() < count) {
    if (!pending_.empty()) {
      const size_t take = std::min(count - out.size(), pending_.size());
      out += pending_.substr(0, take);
      pending_.erase(0, take);
      continue;
    }
    std::string piece = Receive();
    if (piece.empty()) return false;
    pending_ = piece;
  }
  return true;
}

bool Conn::ReadRequest(Request& request) {
  request = Request();
  std::string data;
  size_t end;
  // Searches all the data so far each time, so an empty line split between two pieces is still
  // found.
  for (int pieces = 0; (end = data.find("\r\n\r\n")) == std::string::npos; ++pieces) {
    // Ends the loop for a peer that keeps sending without ever finishing its head.
    if (pieces > 10000) return false;
    std::string piece = Receive();
    if (piece.empty()) return false;
    data += piece;
  }
  // Keeps the CRLF of the last header but not the empty line; tests compare head in this form.
  request.head = data.substr(0, end + 2);
  // Whatever came after the head goes back for the body below or the next request on this
  // connection.
  pending_ = data.substr(end + 4) + pending_;
  std::istringstream lines(request.head);
  std::string line;
  std::getline(lines, line);
  line = Trim(line);
  const size_t s1 = line.find(' ');
  const size_t s2 = line.find(' ', s1 + 1);
  request.method = line.substr(0, s1);
  // For "GET /page HTTP/1.1" the spaces are at 3 and 9, so this takes 9 - 3 - 1 = 5 characters
  // from position 4: "/page".
  request.path = line.substr(s1 + 1, s2 - s1 - 1);
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Splits at the first colon only, so "Host: origin.test:8080" keeps its port. When a name is
    // repeated, the last value wins.
    request.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
  }
  const std::string length = request.Header("content-length");
  // A body is read only when Content-Length announces one; otherwise the request ends with its
  // head.
  if (!length.empty()) return ReadExact(request.body, static_cast<size_t>(std::stoul(length)));
  return true;
}

// Repeats until everything is written, as one call may take only part of the data. False means the
// connection is closed or the write failed, perhaps after some bytes went out.
bool Conn::Send(const std::string& data) {
  if (fd_ < 0) return false;
  size_t sent = 0;
  while (sent < data.size()) {
    int n;
    if (ssl_)
      n = SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent));
    else
      n = static_cast<int>(::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL));
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// ---- Server ---------------------------------------------------------------------------------

Server::Server(Handler handler, ssl_ctx_st* context) : handler_(std::move(handler)), context_(context) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(listenFd_ >= 0, "socket");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free one, which getsockname reads back below, so servers in
  // parallel tests do not collide.
  addr.sin_port = 0;
  Check(::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
  Check(::listen(listenFd_, 64) == 0, "listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  Check(::pipe2(wakePipe_, O_CLOEXEC) == 0, "pipe");
  // Started last, because the loop uses the listening socket and the pipe at once. The socket
  // already listens, so a client may connect as soon as the constructor returns.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

Server::~Server() { Stop(); }

// Names the address and not localhost, so over TLS the certificate has to list the IP 127.0.0.1.
std::string Server::Url(const std::string& path) const {
  return std::string(context_ ? "https" : "http") + "://127.0.0.1:" + PortText() + path;
}

void Server::AcceptLoop() {
  for (;;) {
    // The pipe is polled next to the listener so that Stop can end a wait that has no time limit.
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    const int rc = ::poll(p, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || (p[1].revents & POLLIN)) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Checking stopped_, recording the descriptor and starting the thread happen under one lock.
    // Either Stop finds the new descriptor in openFds_ and shuts it down, or this loop sees
    // stopped_ and drops the connection.
    std::lock_guard lock(mutex_);
    if (stopped_) {
      ::close(fd);
      return;
    }
    // Counts before any TLS handshake, so connections whose handshake fails are included although
    // the handler never runs for them.
    accepts_.fetch_add(1);
    // The descriptor stays open until Stop even after its Conn is done. Its number thus cannot be
    // given to another socket that Stop would then shut down by mistake.
    openFds_.push_back(fd);
    connThreads_.emplace_back([this, fd] {
      BlockSigpipeInThisThread();
      ssl_st* ssl = nullptr;
      if (context_) {
        ssl = SSL_new(context_);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
          // The client refused the certificate (or the other way round).
          SSL_free(ssl);
          ERR_clear_error();
          ::shutdown(fd, SHUT_RDWR);
          return;
        }
      }
      // Takes over ssl and frees it when the handler returns, which also shuts the connection
      // down.
      Conn conn(fd, ssl);
      handler_(conn);
    });
  }
}

// Safe to repeat from one thread: the destructor calls it again after a test has, and stopped_
// makes that call return at once.
void Server::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    // Wakes handlers blocked in a read, which then see the end of the connection; otherwise the
    // joins below would have to wait for their timeouts.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  const char c = 'x';
  (void)!::write(wakePipe_[1], &c, 1);
  // Joined first: once the accept loop has ended, nothing adds to connThreads_ or openFds_, so
  // both can be walked without the lock.
  acceptThread_.join();
  // A handler must not call Stop itself, as its thread would then be joining itself here.
  for (auto& t : connThreads_) t.join();
  for (int fd : openFds_) ::close(fd);
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
}

// ---- Responses and codings ----------------------------------------------------------------------

std::string Response(int status, const std::string& body, const std::string& extraHeaders) {
  // The caller ends each extra header with its own CRLF; the "\r\n" after them is the empty line
  // before the body.
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extraHeaders + "\r\n" + body;
}

// Content-Length, added by Response, tells the client where the body ends while the connection
// stays open.
std::string KeepAliveResponse(const std::string& body, const std::string& extraHeaders) {
  return Response(200, body, "Connection: Keep-Alive\r\nKeep-Alive: timeout=15, max=100\r\n" + extraHeaders);
}

// Produces the zlib format with its header and checksum, not the bare deflate data that Gzip
// wraps. compress2 sets size to the length really used, and the buffer is cut to it.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

std::string Gzip(const std::string& data, const std::string& name) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);  // raw deflate
  std::string raw(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(raw.data());
  z.avail_out = static_cast<uInt>(raw.size());
  // One call is enough, because deflateBound made the buffer large enough for the whole result.
  deflate(&z, Z_FINISH);
  raw.resize(z.total_out);
  deflateEnd(&z);
  // The ten-byte gzip header: two magic bytes, method 8 for deflate, the flags, four bytes of
  // time, extra flags and the system. Flag 8 announces a file name, which must then follow and end
  // with a zero byte.
  std::string out = {'\x1f', '\x8b', 8, static_cast<char>(name.empty() ? 0 : 8), 0, 0, 0, 0, 0, 3};
  if (!name.empty()) out += name + std::string(1, '\0');
  out += raw;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  for (int i = 0; i < 4; ++i) out += static_cast<char>(crc >> (8 * i) & 0xFF);
  // Like the CRC above, the uncompressed length goes out lowest byte first: 300 is 0x12C and
  // becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>(data.size() >> (8 * i) & 0xFF);
  return out;
}

// ---- TestPki ----------------------------------------------------------------------------------------

namespace {

// Gives each certificate its own serial, since issuer and serial together identify one. Atomic, so
// threads may share it.
int NextSerial() {
  static std::atomic<int> serial{1};
  return serial.fetch_add(1);
}

// The context lets OpenSSL derive values from the certificates: "hash" is computed from the public
// key, so that must be set beforehand. X509_add_ext stores a copy, which is why ext is freed here.
void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Without an issuer it makes a self-signed CA, with one a server certificate signed by issuerKey.
// The caller owns the result.
X509* MakeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
               const std::string& altNames) {
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), NextSerial());
  // Valid from an hour ago until a day ahead, which leaves room for small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  // A CA names itself as issuer, so its subject has to be filled in before this line.
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  if (!issuer) {
    AddExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert, signer, NID_ext_key_usage, "serverAuth");
    if (!altNames.empty()) AddExt(cert, signer, NID_subject_alt_name, altNames);
  }
  AddExt(cert, signer, NID_subject_key_identifier, "hash");
  // Signing comes last, because the signature covers every field and extension set above.
  X509_sign(cert, issuer ? issuerKey : key, EVP_sha256());
  return cert;
}

}  // namespace

// Makes two CAs but writes only the first to ca.pem. Certificates from the second are well formed
// yet lead to no issuer a client with that file knows.
TestPki::TestPki() {
  caKey_ = EVP_EC_gen("P-256");
  caCert_ = MakeCert(caKey_, "Lumivo Test CA", nullptr, nullptr, "");
  otherKey_ = EVP_EC_gen("P-256");
  otherCert_ = MakeCert(otherKey_, "Unknown Test CA", nullptr, nullptr, "");
  dir_ = std::make_unique<testsupport::TTempFolder>("lumivo-pki");
  caFile_ = dir_->Sub("ca.pem");
  FILE* f = std::fopen(caFile_.c_str(), "w");
  Check(f != nullptr, "ca file");
  PEM_write_X509(f, caCert_);
  std::fclose(f);
}

// Frees the contexts as well, so servers using them must be stopped by then.
TestPki::~TestPki() {
  for (SSL_CTX* ctx : contexts_) SSL_CTX_free(ctx);
  X509_free(caCert_);
  X509_free(otherCert_);
  EVP_PKEY_free(caKey_);
  EVP_PKEY_free(otherKey_);
}

ssl_ctx_st* TestPki::ServerContext(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ips,
                                   bool trustedIssuer) {
  std::string alt;
  for (const auto& n : dnsNames) alt += (alt.empty() ? "DNS:" : ",DNS:") + n;
  for (const auto& ip : ips) alt += (alt.empty() ? "IP:" : ",IP:") + ip;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = MakeCert(key, dnsNames.empty() ? "server" : dnsNames[0], trustedIssuer ? caCert_ : otherCert_,
                        trustedIssuer ? caKey_ : otherKey_, alt);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  // The context holds its own references to certificate and key, so these can be released at once.
  X509_free(cert);
  EVP_PKEY_free(key);
  contexts_.push_back(ctx);
  return ctx;
}

// ---- Files ------------------------------------------------------------------------------------------

bool FileExists(const std::string& path) {
  // True for folders as well. stat follows links, so one that points nowhere counts as missing.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Names come in whatever order the file system gives, so sort them before comparing. A folder that
// cannot be opened looks the same as an empty one.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace nettest
