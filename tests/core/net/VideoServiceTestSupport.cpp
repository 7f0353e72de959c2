/*
 * Plays the video service's token endpoint over loopback HTTPS and offers small plain HTTP client
 * helpers. A test sets the answer with Reply, hands Settings to the code it tests and then reads
 * Requests, while server threads record each posted form under the mutex that also guards the
 * answer. The endpoint's lifetime also governs the TLS trust store, set on construction and
 * cleared on destruction, so two endpoints must not overlap.
 */
#include "core/net/VideoServiceTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/SSLInterface.h"
#include "platform/rtl/SysUtils.h"

namespace videotest {

namespace {

// A character that is no hex digit counts as 0.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

std::string Decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The plus is tested on the raw text, so %2B, decoded to 2 * 16 + 11 = 43, stays a plus. A
    // percent sign without two characters after it is copied as it is.
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else out += s[i];
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> DecodeForm(const std::string& text) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    // Splits on the raw separators before decoding, so an escaped ampersand or equals sign stays
    // inside its value.
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    // A name without an equals sign gets an empty value, and a repeated name keeps its last one.
    fields[Decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : Decode(pair.substr(eq + 1));
    start = end + 1;
  }
  return fields;
}

std::string IdToken(const std::string& claimsJson) {
  // 14 is the length of the header text. The final dot leaves the signature part empty.
  return Base64UrlEncode("{\"alg\":\"none\"}", 14) + "." + Base64UrlEncode(claimsJson.data(), claimsJson.size()) +
         ".";
}

FakeTokenEndpoint::FakeTokenEndpoint() {
  SetSSLTrustStore(UTF8ToString(pki_.CaFile()), u"");
  server_ = std::make_unique<nettest::Server>(
      [this](nettest::Conn& conn) {
        nettest::Request request;
        // Serves further requests on a kept-alive connection until reading one fails.
        while (conn.ReadRequest(request)) {
          int status;
          std::string body, headers;
          {
            // The lock ends before the wait and the send, so a test can call Reply or Requests
            // while an answer is held back.
            std::lock_guard lock(mutex_);
            requests_.push_back({request.method, request.path, DecodeForm(request.body)});
            status = status_;
            body = body_;
            headers = headers_;
          }
          // Opened after the request is recorded, so a test woken by it finds the request in the
          // list.
          arrived_.Open();
          if (hold_) release_.Wait();
          if (!conn.Send(nettest::Response(status, body, "Content-Type: application/json\r\n" + headers))) return;
        }
      },
      pki_.ServerContext({}, {"127.0.0.1"}));
}

FakeTokenEndpoint::~FakeTokenEndpoint() {
  // Stop waits for the handlers, so a held one is released first.
  release_.Open();
  server_->Stop();
  SetSSLTrustStore(u"", u"");
}

// Stays in force for all later requests until the next call.
void FakeTokenEndpoint::Reply(int status, const std::string& body, const std::string& headers) {
  std::lock_guard lock(mutex_);
  status_ = status;
  body_ = body;
  headers_ = headers;
}

std::vector<FormRequest> FakeTokenEndpoint::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

TVideoServiceSettings FakeTokenEndpoint::Settings() const {
  TVideoServiceSettings s;
  s.AuthorizeURL = UTF8ToString(Url("/authorize"));
  s.TokenURL = UTF8ToString(Url("/token"));
  s.RevokeURL = UTF8ToString(Url("/revoke"));
  s.UploadURL = UTF8ToString(Url("/upload"));
  s.WatchURL = UTF8ToString(Url("/watch?v={id}"));
  s.ClientID = u"lumivo-test-client";
  s.Scopes = u"openid email upload";
  return s;
}

// The caller closes the returned socket; -1 means no connection. Reads give up after 5 seconds.
int LoopbackConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

std::string LoopbackExchange(int port, const std::string& request) {
  const int fd = LoopbackConnect(port);
  std::string response;
  if (fd >= 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) response.append(buffer, static_cast<size_t>(n));
    close(fd);
  }
  return response;
}

// Returns the status code, or 0 for another kind of address or no usable answer. The address needs
// a path after the port.
int LoopbackGet(const std::string& address) {
  const std::string prefix = "http://127.0.0.1:";
  if (address.rfind(prefix, 0) != 0) return 0;
  const size_t slash = address.find('/', prefix.size());
  const int port = std::stoi(address.substr(prefix.size(), slash - prefix.size()));
  const std::string response =
      LoopbackExchange(port, "GET " + address.substr(slash) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // In "HTTP/1.1 200 OK" the code is the three characters from index 9.
  return response.size() > 12 ? std::stoi(response.substr(9, 3)) : 0;
}

std::string ClosedPortUrl(const std::string& path) {
  // A port that was free a moment ago: bound, then closed again.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system pick a free port, which getsockname then reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  close(fd);
  return "https://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace videotest
