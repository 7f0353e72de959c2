/*
 * Waits on a loopback port for a browser to be redirected there and passes the code or error in
 * the query to a handler. Start opens the listener and a thread running Run, which gives each
 * accepted connection its own thread in Serve. Serve reads one request, checks it with
 * MatchRedirect, answers with a page and calls the handler for the first match. The threads share
 * the stop pipe, which is in all their polls, so one byte from Stop wakes them together. Stop
 * returns after they have been joined.
 */
#include "core/net/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "core/LogUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A browser's request line and headers fit easily; anything longer is no
// redirect of ours.
constexpr size_t kMaxHead = 16 * 1024;
// How long one connection may take to send its request.
constexpr int kRequestWaitMs = 5000;
// How long a finished connection is drained at most per read.
constexpr int kDrainWaitMs = 250;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding of one query component; false on a malformed escape.
bool Unescape(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '+') {
      out += ' ';
    } else if (in[i] == '%') {
      // Two characters must follow the percent sign: "%41" gives 4 * 16 + 1 = 65, 'A', while "%4"
      // at the end is malformed.
      if (i + 2 >= in.size()) return false;
      const int hi = HexValue(in[i + 1]);
      const int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += in[i];
    }
  }
  return true;
}

// The query's parameters; a name given twice makes the query ambiguous.
bool ParseQuery(const std::string& query, std::map<std::string, std::string>& params) {
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      std::string name, value;
      if (!Unescape(pair.substr(0, eq), name)) return false;
      if (eq != std::string::npos && !Unescape(pair.substr(eq + 1), value)) return false;
      // Names are compared after decoding, so "code" and "c%6Fde" count as the same name given
      // twice.
      if (!params.emplace(name, value).second) return false;
    }
    start = end + 1;
  }
  return true;
}

std::string HttpResponse(int status, const char* reason, const std::string& body) {
  // no-referrer keeps the page's address, with the code in its query, out of later requests.
  // Content-Length counts bytes, as size() does, so text beyond ASCII comes out right.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n" + body;
}

void SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole process.
    const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TLoopbackRedirect::TLoopbackRedirect() = default;

TLoopbackRedirect::~TLoopbackRedirect() { Stop(); }

bool TLoopbackRedirect::MatchRedirect(const std::string& target, const std::string& path, const std::string& state,
                                      TRedirectResult& result) {
  const size_t q = target.find('?');
  if (target.substr(0, q) != path || q == std::string::npos) return false;
  std::map<std::string, std::string> params;
  if (!ParseQuery(target.substr(q + 1), params)) return false;
  const auto it = params.find("state");
  if (it == params.end() || state.empty() || it->second != state) return false;
  const auto code = params.find("code");
  const auto error = params.find("error");
  // Exactly one of a code and an error.
  if ((code == params.end()) == (error == params.end())) return false;
  result = TRedirectResult();
  if (code != params.end()) {
    if (code->second.empty()) return false;
    result.Code = UTF8ToString(code->second);
  } else {
    result.Error = UTF8ToString(error->second);
    const auto description = params.find("error_description");
    if (description != params.end()) result.ErrorDescription = UTF8ToString(description->second);
  }
  return true;
}

bool TLoopbackRedirect::Start(const std::string& path, const std::string& state, TRedirectPages pages,
                              THandler handler) {
  if (thread_.joinable() || path.empty() || path[0] != '/' || state.empty()) return false;
  path_ = path;
  state_ = state;
  pages_ = std::move(pages);
  handler_ = std::move(handler);
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Port 0 lets the system pick a free one, which getsockname then writes into address. The pipe
  // comes last in the chain, so on a failure the listener is the one descriptor to close.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 8) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wakePipe_, O_CLOEXEC) != 0) {
    close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  stopping_ = false;
  // Started last, because the threads read the path, state, pages and handler without a lock.
  thread_ = std::thread([this] { Run(); });
  return true;
}

UnicodeString TLoopbackRedirect::RedirectUri() const {
  if (port_ == 0) return UnicodeString();
  return UTF8ToString("http://127.0.0.1:" + std::to_string(port_) + path_);
}

// Stop runs the hook under the same lock, so once this returns the previous hook is not running
// and will not be called again.
void TLoopbackRedirect::SetStopHook(std::function<void()> hook) {
  std::lock_guard lock(hookMutex_);
  stopHook_ = std::move(hook);
}

// The flag is set before the byte is written, so a woken thread already sees it. The byte is never
// read, which keeps the pipe readable for every poll. The descriptors are closed after the join,
// as the threads poll them until then. Do not call this from the handler: the join would wait for
// the handler's own thread.
void TLoopbackRedirect::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  {
    std::lock_guard lock(hookMutex_);
    if (stopHook_) stopHook_();
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wakePipe_[1], &byte, 1);
  thread_.join();
  close(listenFd_);
  close(wakePipe_[0]);
  close(wakePipe_[1]);
  listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

void TLoopbackRedirect::Run() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents || stopping_) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) Accept(fd);
  }
  // The connections' waits end on the stop pipe too (or within their
  // bounds, when the listener itself failed).
  for (const auto& connection : connections_) connection->thread.join();
  connections_.clear();
}

// Takes over fd: either it is closed here or the connection's thread closes it. Finished threads
// are joined first, which frees their places under the limit; done is their last step, so those
// joins are short.
void TLoopbackRedirect::Accept(int fd) {
  connections_.remove_if([](const std::unique_ptr<TConnection>& connection) {
    if (!connection->done) return false;
    connection->thread.join();
    return true;
  });
  if (connections_.size() >= static_cast<size_t>(kMaxLoopbackConnections)) {
    close(fd);
    return;
  }
  auto connection = std::make_unique<TConnection>();
  TConnection* self = connection.get();
  connections_.push_back(std::move(connection));
  try {
    self->thread = std::thread([this, fd, self] {
      Serve(fd);
      close(fd);
      self->done = true;
    });
  } catch (const std::system_error&) {
    // An entry without a running thread must not stay in the list, since joining it later would
    // throw.
    connections_.pop_back();
    close(fd);
  }
}

void TLoopbackRedirect::Serve(int fd) {
  // The request head, within a size and a time; the stop pipe ends the wait.
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, kRequestWaitMs);
    if (ready <= 0 || fds[1].revents) return;
    char buffer[2048];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
    if (head.size() > kMaxHead) break;
  }
  // Connections that closed, timed out or were stopped before a full head are not counted; an
  // oversized head is, and gets the 400 below.
  answered_++;
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  // "GET <target> HTTP/1.x"
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  TRedirectResult result;
  const bool valid = head.size() <= kMaxHead && sp2 != std::string::npos && line.substr(0, sp1) == "GET" &&
                     line.compare(sp2 + 1, 7, "HTTP/1.") == 0 &&
                     MatchRedirect(line.substr(sp1 + 1, sp2 - sp1 - 1), path_, state_, result);
  // Only the first right redirect counts; a repeat is refused like any stranger.
  if (!valid || taken_.exchange(true)) {
    rejected_++;
    SendAll(fd, HttpResponse(400, "Bad Request", pages_.Rejected));
    Finish(fd);
    return;
  }
  SendAll(fd, HttpResponse(200, "OK", pages_.Done));
  Finish(fd);
  // The handler runs in this connection's thread after the page has been sent, so slow work there
  // does not keep the browser waiting for its answer.
  if (!stopping_ && handler_) handler_(result);
}

void TLoopbackRedirect::Finish(int fd) {
  // Our side is done; what the client still sends is read and dropped (a
  // little, briefly), so that closing does not reset the connection before
  // the client has read the answer.
  shutdown(fd, SHUT_WR);
  size_t drained = 0;
  // The limit is 65536 bytes, tested before each read, so the last read may pass it by up to 4095.
  while (drained < kMaxHead * 4) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (poll(fds, 2, kDrainWaitMs) <= 0 || fds[1].revents) return;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    drained += static_cast<size_t>(n);
  }
}
