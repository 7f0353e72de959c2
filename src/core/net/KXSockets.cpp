/*
 * Carries bytes to and from a remote host over TCP, optionally through a proxy and under TLS.
 * TKXTCPClient::Connect has TKXTCPProxy open the TTcpClientEx socket and negotiate any tunnel,
 * then starts the TLS session on the same handle. While ssl_ is set, reads, writes and waits go to
 * the session, otherwise to the plain socket, so the line readers above them serve both. The proxy
 * keeps a plain pointer to its client and talks through it. Closing frees the session before the
 * socket.
 */
#include "core/net/KXSockets.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/net/Base64.h"
#include "core/net/GlobalUtils.h"
#include "core/net/SSLClient.h"

TKXProxyInfo DefaultProxyInfo;

namespace {

bool IsInProgress(int error) {
  return error == EINPROGRESS || error == EALREADY || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

// ---- TTcpClientEx --------------------------------------------------------------

TTcpClientEx::TTcpClientEx(TComponent* owner) : TTcpClient(owner) {}

// The base call makes the handle the options need. They must be in place before the connect: TCP
// settles window scaling in its handshake, and a timed connect has to find the socket already
// non-blocking.
void TTcpClientEx::DoCreateHandle() {
  TTcpClient::DoCreateHandle();
  ApplySocketOptions();
}

void TTcpClientEx::ApplySocketOptions() {
  const int fd = Handle();
  // Splits milliseconds for timeval: 1500 becomes 1 second and 500000 microseconds.
  auto setTimeout = [&](int option, Integer ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ErrorCheck(::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv));
  };
  if (SendTimeout != 0) setTimeout(SO_SNDTIMEO, SendTimeout);
  if (ReceiveTimeout != 0) setTimeout(SO_RCVTIMEO, ReceiveTimeout);
  // The buffer sizes are minimums. Setting a buffer on Linux switches off the
  // kernel's window autotuning, and an 8 KiB receive buffer caps a download
  // at a few hundred KB/s over an ordinary internet round trip; so a size is
  // applied only when it is larger than what the system already gives.
  auto raiseBuffer = [&](int option, Integer wanted) {
    int current = 0;
    socklen_t len = sizeof current;
    if (::getsockopt(fd, SOL_SOCKET, option, &current, &len) == 0 && current >= wanted) return;
    int value = wanted;
    ErrorCheck(::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value));
  };
  raiseBuffer(SO_SNDBUF, SendBufferSize);
  raiseBuffer(SO_RCVBUF, ReceiveBufferSize);
  int value = NoDelay ? 1 : 0;
  ErrorCheck(::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value));
  ApplyLinger();
  if (connectPending_ && BlockMode() == bmBlocking) SetNonBlocking(true);
}

void TTcpClientEx::ApplyLinger() {
  if (!Active()) return;
  linger l{};
  l.l_onoff = LingerOnOff;
  l.l_linger = LingerSeconds;
  ErrorCheck(::setsockopt(Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof l));
}

// wouldBlock_ tells Open, once the base connect returns, that the attempt is still running and has
// not failed. Such an error stops here while a timed connect is pending; others go on to the base
// class.
void TTcpClientEx::HandleError(int socketError) {
  wouldBlock_ = IsInProgress(socketError);
  if (wouldBlock_ && connectPending_) return;
  TTcpClient::HandleError(socketError);
}

// A timed connect leaves the base Open in one of three states: still running, which is waited for
// here; connected at once, which needs only blocking mode back; or failed, which the last check
// closes.
bool TTcpClientEx::Open() {
  connectPending_ = ConnectTimeout != 0;
  wouldBlock_ = false;
  TTcpClient::Open();
  if (connectPending_ && wouldBlock_ && Active() && !Connected()) {
    connectPending_ = false;
    // Waited for in slices so that an Abort from another thread is noticed
    // even where shutting a connecting socket down does not wake the wait.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeout);
    bool writable = false;
    while (!Aborted()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{Handle(), POLLOUT, 0};
      // With 250 ms left the slices are 100, 100 and 50, so an abort is noticed within about 100
      // ms.
      const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
      if (rc > 0) {
        writable = true;
        break;
      }
      if (rc < 0 && errno != EINTR) break;
    }
    // Writable also means a connect that failed: the socket's error tells.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (!writable || Aborted() || ::getsockopt(Handle(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 ||
        soError != 0) {
      // After a time-out or an abort getsockopt is skipped and soError stays 0, so the client
      // closes without reporting an error code.
      if (soError != 0) TTcpClient::HandleError(soError);
      Close();
      return false;
    }
    // Blocking mode comes back before DoConnect, so the proxy handshake that follows runs on a
    // blocking socket. If the switch fails, DoConnect is skipped and the check below closes the
    // socket.
    if (SetNonBlocking(false) == 0) DoConnect();
  } else if (connectPending_ && Connected() && BlockMode() == bmBlocking) {
    SetNonBlocking(false);  // connected at once: back to blocking all the same
  }
  connectPending_ = false;
  if (!Connected() && Active()) Close();
  return Connected();
}

// ---- TKXTCPProxy ------------------------------------------------------------------

void TKXTCPProxy::SetProxyInfo(const TKXProxyInfo& info) {
  kind_ = info.Kind;
  host_ = info.Host;
  port_ = info.Port;
  user_ = info.User;
  password_ = info.Password;
}

// Raised once the tunnel stands; a direct connection gets its event from the socket's own
// OnConnect handler instead.
void TKXTCPProxy::DoConnected() {
  if (owner_->OnConnect) owner_->OnConnect(owner_);
}

// Kind 0 opens the socket straight to the target; kinds 1 and 2 open it to the proxy and send the
// target inside the handshake. HandshakeTimeout is set anew on each call, so a value assigned
// earlier does not last.
bool TKXTCPProxy::Connect(const UnicodeString& host, const UnicodeString& port) {
  TTcpClientEx& socket = *owner_->Socket();
  HandshakeTimeout = socket.ConnectTimeout != 0 ? socket.ConnectTimeout : 10000;
  if (kind_ == 0) {
    socket.SetRemoteHost(host);
    socket.SetRemotePort(port);
    return socket.Open();
  }
  if (kind_ != 1 && kind_ != 2) return false;
  socket.SetRemoteHost(host_);
  socket.SetRemotePort(port_);
  if (!socket.Open()) return false;
  bool ok;
  try {
    ok = kind_ == 1 ? HttpConnect(host, port) : Socks5Connect(host, port);
  } catch (...) {
    owner_->Close();
    throw;
  }
  if (ok) {
    DoConnected();
    return true;
  }
  owner_->Close();
  return false;
}

bool TKXTCPProxy::HttpConnect(const UnicodeString& host, const UnicodeString& port) {
  if (!owner_->Connected()) return false;
  AnsiString request = StringToAnsi(u"CONNECT " + host + u":" + port + u" HTTP/1.0") + "\r\n";
  if (HasCredentials()) request += "Proxy-Authorization: Basic " + Base64Encode(user_ + u":" + password_) + "\r\n";
  request += "\r\n";
  if (owner_->SendText(request) <= 0 || !owner_->WaitForData(HandshakeTimeout)) return false;
  // The whole reply head belongs to the proxy: whatever follows it is the
  // tunnel.
  std::vector<AnsiString> head;
  // ReadHead takes nothing past the empty line, so the tunnel's first bytes stay unread for
  // whoever uses it next.
  if (owner_->ReadHead(head, HandshakeTimeout) != THeadRead::Done || head.empty()) return false;
  const AnsiString& line = head[0];
  const auto space = line.find(' ');
  if (space == AnsiString::npos) return false;
  // Starting after the first space skips the version's digits. In "HTTP/1.1 200 OK" the digits
  // begin at 9 and end is 12, giving "200". The whole run is compared, so 2000 fails, as does 204.
  auto digits = line.find_first_of("0123456789", space + 1);
  if (digits == AnsiString::npos) return false;
  const auto end = line.find_first_not_of("0123456789", digits);
  return line.substr(digits, end == AnsiString::npos ? AnsiString::npos : end - digits) == "200";
}

void TKXTCPProxy::WaitOrRaise() {
  if (!owner_->WaitForData(HandshakeTimeout)) throw ESocksProxyError(u"timeout");
}

// Up to three rounds: agree on a method, log in when there is a user name, ask for the target.
// Each sends, waits, then reads a counted reply, which keeps tunnel data out of the handshake.
bool TKXTCPProxy::Socks5Connect(const UnicodeString& host, const UnicodeString& port) {
  if (!owner_->Connected()) return false;
  // Reads count bytes, waiting for each piece; false when the connection
  // ends first.
  auto receive = [&](Byte* buffer, int count) {
    int got = 0;
    while (got < count) {
      if (got > 0) WaitOrRaise();
      const int n = owner_->Receive(buffer + got, count - got);
      if (n <= 0) return false;
      got += n;
    }
    return true;
  };
  auto send = [&](const AnsiString& bytes) {
    return owner_->Send(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  };
  auto counted = [](const UnicodeString& text) {
    AnsiString bytes = StringToAnsi(text);
    if (bytes.size() > 255) bytes.resize(255);
    return AnsiString(1, static_cast<char>(bytes.size())) + bytes;
  };

  // Method 2 is user name and password, 0 is no login. Only one is offered, so the server must
  // answer with the same number; 255 means it accepts none.
  const char method = HasCredentials() ? 2 : 0;
  if (!send(AnsiString{5, 1, method})) return false;
  WaitOrRaise();
  Byte reply[256];
  if (!receive(reply, 2)) return false;
  if (reply[1] != static_cast<Byte>(method) || reply[1] == 255)
    throw ESocksProxyError(u"Invalid socks authentication method.");

  if (HasCredentials()) {
    if (!send(AnsiString(1, 1) + counted(user_) + counted(password_))) return false;
    WaitOrRaise();
    if (!receive(reply, 2)) return false;
    if (reply[1] != 0) throw ESocksProxyError(u"Authentication error to socks server.");
  }

  const int portNumber = StrToIntDef(port, 0);
  // Version 5, command 1 (connect), a reserved 0 and address type 3 (a name). The host goes as
  // text, so the proxy looks it up and not this machine.
  AnsiString request{5, 1, 0, 3};
  request += counted(host);
  // High byte first: port 443 is 0x01BB and goes out as 1, then 187.
  request += static_cast<char>(portNumber >> 8 & 0xFF);
  request += static_cast<char>(portNumber & 0xFF);
  if (!send(request)) return false;
  WaitOrRaise();
  // Four fixed fields and the first address byte, which for type 3 is the length of the name.
  if (!receive(reply, 5)) return false;
  switch (reply[1]) {
    case 0: {
      // The rest of the bound address and port must be read, or it would pass for tunnel data.
      // IPv4 has 4 + 2 bytes, one already read, so 5 remain; IPv6 leaves 16 + 2 - 1 = 17.
      int rest = 0;
      if (reply[3] == 1)
        rest = 5;
      else if (reply[3] == 3)
        rest = reply[4] + 2;
      else if (reply[3] == 4)
        rest = 17;
      if (rest > 0) {
        WaitOrRaise();
        if (!receive(reply, rest)) return false;
      }
      return true;
    }
    case 1: throw ESocksProxyError(u"General SOCKS server failure.");
    case 2: throw ESocksProxyError(u"Connection not allowed by ruleset.");
    case 3: throw ESocksProxyError(u"Network unreachable.");
    case 4: throw ESocksProxyError(u"Host unreachable.");
    case 5: throw ESocksProxyError(u"Connection refused.");
    case 6: throw ESocksProxyError(u"TTL expired.");
    case 7: throw ESocksProxyError(u"Command not supported.");
    case 8: throw ESocksProxyError(u"Address type not supported.");
    default: throw ESocksProxyError(u"Unknown socks error.");
  }
}

// ---- TKXTCPClient ----------------------------------------------------------------------

TKXTCPClient::TKXTCPClient()
    : socket_(std::make_unique<TTcpClientEx>(nullptr)), proxy_(std::make_unique<TKXTCPProxy>(this)) {
  // With a proxy, an open socket means only that the proxy was reached, so the event waits for
  // DoConnected. Either way it comes before Connect starts TLS.
  socket_->OnConnect = [this](TObject*) {
    if (proxy_->Kind() == 0 && OnConnect) OnConnect(this);
  };
  socket_->OnDisconnect = [this](TObject*) {
    if (OnDisconnect) OnDisconnect(this);
  };
  socket_->OnError = [this](TObject*, int error) {
    if (OnError) OnError(this, error);
  };
  socket_->OnReceive = [this](TObject*, const char* buf, int len) {
    if (OnReceive) OnReceive(this, buf, len);
  };
  socket_->OnSend = [this](TObject*, const char* buf, int len) {
    if (OnSend) OnSend(this, buf, len);
  };
  proxy_->SetProxyInfo(DefaultProxyInfo);
}

TKXTCPClient::~TKXTCPClient() { Close(); }

TDateTime TKXTCPClient::ClockNow() const { return Clock ? Clock() : Now(); }

bool TKXTCPClient::Connect() {
  if (Connected()) return true;
  if (socket_->Active()) Close();  // a connection stopped by Abort
  if (!proxy_->Connect(host_, port_)) return false;
  // A client that asked for TLS is not left on a plain connection when the session fails to start.
  if (useSSL_ && !StartSSL()) {
    Close();
    return false;
  }
  return true;
}

void TKXTCPClient::ClearAbort() {
  if (socket_->Aborted()) {
    Close();
    socket_->ClearAbort();
  }
}

void TKXTCPClient::Close() {
  // The session was built on the socket's handle, so it goes first; after the close the system may
  // give that number to another socket.
  ssl_.reset();
  if (socket_->Active()) socket_->Close();
}

bool TKXTCPClient::Connected() const { return socket_->Connected(); }

void TKXTCPClient::SetHost(const UnicodeString& value) {
  if (value == host_) return;
  Close();
  host_ = value;
}

void TKXTCPClient::SetPort(const UnicodeString& value) {
  if (value == port_) return;
  Close();
  port_ = value;
}

void TKXTCPClient::SetUseSSL(bool value) {
  if (value == useSSL_) return;
  useSSL_ = value;
  if (Connected()) {
    if (value)
      useSSL_ = StartSSL();
    else
      StopSSL();
  }
}

// A second call keeps the running session. The session gets the target's name even behind a proxy,
// since the tunnel ends at the target. A failure leaves the socket open for the caller to deal
// with.
bool TKXTCPClient::StartSSL() {
  if (ssl_) return true;
  if (!socket_->Active()) return false;
  ssl_ = std::make_unique<TSSLClient>(socket_->Handle(), host_);
  if (!ssl_->Connect()) {
    ssl_.reset();
    return false;
  }
  return true;
}

void TKXTCPClient::StopSSL() {
  ssl_.reset();
  useSSL_ = false;
}

int TKXTCPClient::Receive(void* buffer, int count) {
  const int n = ssl_ ? ssl_->Read(buffer, count) : socket_->ReceiveBuf(buffer, count, 0);
  LastActivity = ClockNow();
  return n;
}

int TKXTCPClient::Peek(void* buffer, int count) {
  return ssl_ ? ssl_->Peek(buffer, count) : socket_->PeekBuf(buffer, count);
}

// Short writes continue where they stopped. A failure after some bytes reports the bytes: 600 of
// 1000 sent and then -1 gives 600, while -1 at the first write gives -1. Compare the result with
// count to know everything went out.
int TKXTCPClient::Send(const void* buffer, int count) {
  const char* p = static_cast<const char*>(buffer);
  int sent = 0;
  while (sent < count) {
    const int n = ssl_ ? ssl_->Write(p + sent, count - sent) : socket_->SendBuf(p + sent, count - sent, 0);
    if (n <= 0) {
      sent = sent > 0 ? sent : n;
      break;
    }
    sent += n;
  }
  LastActivity = ClockNow();
  return sent;
}

int TKXTCPClient::SendText(const AnsiString& text, const AnsiString& suffix) {
  const AnsiString all = text + suffix;
  return Send(all.data(), static_cast<int>(all.size()));
}

Int64 TKXTCPClient::SendStream(TStream& stream) {
  char piece[512];
  Int64 total = 0;
  for (;;) {
    const Integer n = stream.Read(piece, sizeof piece);
    if (n <= 0) break;
    const int sent = Send(piece, n);
    if (sent <= 0) return sent < 0 ? sent : total;
    total += sent;
    if (sent < n) break;
  }
  return total;
}

int TKXTCPClient::WaitData(int timeoutMs) {
  lastWait_ = WaitDataNow(timeoutMs);
  return lastWait_;
}

int TKXTCPClient::WaitDataNow(int timeoutMs) {
  if (!socket_->Active()) return -1;
  if (!ssl_) return socket_->WaitData(timeoutMs);
  // Decrypted data may wait inside the session while the socket is quiet,
  // and a readable socket may carry nothing but protocol records.
  using Clock = std::chrono::steady_clock;
  // One deadline covers all rounds, so protocol records cannot stretch the wait: with 1000 ms and
  // a record after 300, the next wait gets at most 700. A negative timeout counts as 0 here.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const int data = ssl_->PollData();
    if (data != 0) return data;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    const int ready = socket_->WaitReadable(static_cast<int>(left));
    if (ready < 0) return -1;
    if (ready == 0) return 0;
  }
}

// Peeks at the incoming bytes, looks for the delimiter, then takes only the bytes through it, so
// what follows the line stays unread. On failure the bytes already taken are gone from the
// connection.
bool TKXTCPClient::ReadLn(AnsiString& line, int timeoutMs, const AnsiString& delimiter, int maxLength) {
  line.clear();
  if (delimiter.empty()) return false;
  const size_t keep = delimiter.size() - 1;
  char buffer[512];
  for (;;) {
    if (!WaitForData(timeoutMs)) return false;
    const int n = Peek(buffer, 511);
    if (n <= 0) return false;
    // The delimiter may begin in what the line already holds.
    const size_t tail = std::min(keep, line.size());
    AnsiString window = line.substr(line.size() - tail);
    window.append(buffer, static_cast<size_t>(n));
    const auto found = window.find(delimiter);
    // With "abc\r" in line and "\nxyz" peeked, tail is 1, the window is "\r\nxyz", found is 0 and
    // take is 0 + 2 - 1 = 1, just the newline.
    const int take = found == AnsiString::npos ? n : static_cast<int>(found + delimiter.size() - tail);
    const int got = Receive(buffer, take);
    if (got <= 0) return false;
    line.append(buffer, static_cast<size_t>(got));
    if (found != AnsiString::npos && got == take) {
      line.resize(line.size() - delimiter.size());
      return maxLength <= 0 || static_cast<int>(line.size()) <= maxLength;
    }
    // Up to keep extra bytes may be the start of a delimiter, so they are not yet held against the
    // limit.
    if (maxLength > 0 && static_cast<int>(line.size()) > maxLength + static_cast<int>(keep)) return false;
  }
}

THeadRead TKXTCPClient::ReadHead(std::vector<AnsiString>& lines, int timeoutMs) {
  lines.clear();
  size_t used = 0;
  for (;;) {
    // Room for this line and its end, within both limits.
    if (used + 2 > static_cast<size_t>(MaxHead)) return THeadRead::TooLarge;
    const size_t room = std::min<size_t>(MaxHeadLine, MaxHead - used - 2);
    AnsiString line;
    // ReadLn takes 0 as "no limit": ask for at least 1 and judge here.
    const bool read = ReadLn(line, timeoutMs, "\r\n", static_cast<int>(std::max<size_t>(room, 1)));
    // Tested before read, because ReadLn also returns false for an overlong line, which must come
    // out as TooLarge and not Failed. With room 0 a one-byte line is refused here, while the empty
    // line still ends the head.
    if (line.size() > room) return THeadRead::TooLarge;
    if (!read) return THeadRead::Failed;
    if (line.empty()) return THeadRead::Done;
    used += line.size() + 2;
    lines.push_back(std::move(line));
  }
}
