#pragma once
// Loopback servers for the network tests: 127.0.0.1 on an ephemeral port,
// one thread per accepted connection running the test's handler, optional
// TLS with certificates made at run time. Every wait is bounded (a few
// seconds), so a broken test fails instead of hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;
struct evp_pkey_st;
struct x509_st;

namespace testsupport {
class TTempFolder;
}

namespace nettest {

// A one-way signal between threads; Wait gives up after waitMs.
class Gate {
public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cond_.notify_all();
  }
  bool Wait(int waitMs = 5000) {
    std::unique_lock lock(mutex_);
    return cond_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool open_ = false;
};

struct Request {
  std::string method;
  std::string path;
  std::string head;  // request line and header lines, as received
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string Header(const std::string& lowerName) const;
  bool Has(const std::string& lowerName) const { return headers.count(lowerName) > 0; }
};

// One accepted connection (TLS when the server has a context).
class Conn {
public:
  Conn(int fd, ssl_st* ssl) : fd_(fd), ssl_(ssl) {}
  ~Conn();
  // Bytes as they come; empty on close, error or after waitMs without data.
  std::string Receive(int waitMs = 5000);
  bool ReadExact(std::string& out, size_t count);
  // A request head (up to the empty line) and a body by Content-Length.
  bool ReadRequest(Request& request);
  bool Send(const std::string& data);
  // Closes the connection now (the handler may go on).
  void Close();
  // The host name the client sent in the TLS handshake.
  std::string ServerName() const;

private:
  int fd_;
  ssl_st* ssl_;
  std::string pending_;  // read ahead of a request head
};

class Server {
public:
  using Handler = std::function<void(Conn&)>;
  // context: a TLS server context (owned by the caller), or nil.
  explicit Server(Handler handler, ssl_ctx_st* context = nullptr);
  ~Server();

  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  // "http://127.0.0.1:<port><path>" (or https with TLS).
  std::string Url(const std::string& path = "/") const;
  int Accepts() const { return accepts_.load(); }
  // Closes every connection and stops; waits for the handlers to end.
  void Stop();

private:
  void AcceptLoop();

  Handler handler_;
  ssl_ctx_st* context_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepts_{0};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> connThreads_;
  std::vector<int> openFds_;
  bool stopped_ = false;
};

// An HTTP response with a Content-Length body.
std::string Response(int status, const std::string& body, const std::string& extraHeaders = std::string());
// The same with "Connection: Keep-Alive" and "Keep-Alive: timeout=15".
std::string KeepAliveResponse(const std::string& body, const std::string& extraHeaders = std::string());
// gzip (RFC 1952, with the file name flag when name is given) and zlib
// (RFC 1950) coding of data.
std::string Gzip(const std::string& data, const std::string& name = std::string());
std::string Deflate(const std::string& data);

// Certificates made at run time: a trusted CA, a second CA nobody trusts,
// and server contexts with certificates for given names.
class TestPki {
public:
  TestPki();
  ~TestPki();
  // PEM file of the trusted CA.
  const std::string& CaFile() const { return caFile_; }
  // A server context whose certificate names the DNS names and IP
  // addresses, issued by the trusted CA or by the unknown one.
  ssl_ctx_st* ServerContext(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ips,
                            bool trustedIssuer = true);

private:
  evp_pkey_st* caKey_;
  x509_st* caCert_;
  evp_pkey_st* otherKey_;
  x509_st* otherCert_;
  std::unique_ptr<testsupport::TTempFolder> dir_;
  std::string caFile_;
  std::vector<ssl_ctx_st*> contexts_;
};

bool FileExists(const std::string& path);
// Names in a folder (without "." and "..").
std::vector<std::string> ListFolder(const std::string& path);

}  // namespace nettest
