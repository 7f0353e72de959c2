#pragma once
// The transport under the HTTP client: a blocking TCP socket with tunable
// options (TTcpClientEx), a proxy negotiator that reaches the target
// directly, through an HTTP CONNECT tunnel or through a SOCKS5 proxy
// (TKXTCPProxy), an optional TLS session (TSSLClient), and the client that
// ties them together with line and block reads and writes (TKXTCPClient).
//
// One thread drives a client; Abort may come from any other thread and makes
// the driving thread's blocked call return (see platform/vcl/Sockets.h).
// Socket errors never raise: failing calls return their error result and the
// error code goes to OnError. SOCKS5 failures raise ESocksProxyError.
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Sockets.h"

class TSSLClient;
class TKXTCPClient;

LUMIVO_EXCEPTION_CLASS(ESocksProxyError, Exception)

class TTcpClientEx : public TTcpClient {
public:
  explicit TTcpClientEx(TComponent* owner);

  // All set before the socket is opened. Times in milliseconds; 0 = the
  // system's behaviour (an ordinary blocking connect; no send or receive
  // time-out).
  Integer ConnectTimeout = 0;
  Integer SendTimeout = 0;
  Integer ReceiveTimeout = 0;
  Integer SendBufferSize = 8192;
  Integer ReceiveBufferSize = 8192;
  bool NoDelay = false;
  Word LingerOnOff = 0;
  Word LingerSeconds = 0;

  // Sets the linger option again on an open socket.
  void ApplyLinger();
  // With a ConnectTimeout the connect runs non-blocking and is given that
  // long; a connect that fails or does not finish in time leaves the client
  // closed.
  bool Open() override;

protected:
  void DoCreateHandle() override;  // ApplySocketOptions
  // Records whether the error said "in progress / would block"; such an
  // error is ignored while a timed connect is pending.
  void HandleError(int socketError) override;
  void ApplySocketOptions();

private:
  bool connectPending_ = false;
  bool wouldBlock_ = false;
};

// How reading a message head ended.
enum class THeadRead { Done, Failed, TooLarge };

// 0 direct, 1 HTTP CONNECT, 2 SOCKS5.
struct TKXProxyInfo {
  Byte Kind = 0;
  UnicodeString Host;
  UnicodeString Port;
  UnicodeString User;
  UnicodeString Password;
  UnicodeString Reserved;  // read by nothing
};

// Copied by every new TKXTCPClient; all connections are direct unless the
// embedding program sets it before making clients.
extern TKXProxyInfo DefaultProxyInfo;

class TKXTCPProxy : public TObject {
public:
  explicit TKXTCPProxy(TKXTCPClient* owner) : owner_(owner) {}

  void SetProxyInfo(const TKXProxyInfo& info);
  bool HasCredentials() const { return !user_.empty(); }
  Byte Kind() const { return kind_; }

  // Opens the owner's socket to the target, through the proxy when there is
  // one. False on failure (the socket is then closed).
  bool Connect(const UnicodeString& host, const UnicodeString& port);
  // The CONNECT request on the open socket: true on a 200 reply. The
  // credentials go in this request only.
  bool HttpConnect(const UnicodeString& host, const UnicodeString& port);
  // RFC 1928 / RFC 1929 on the open socket; raises ESocksProxyError with the
  // server's reason, false on a short reply.
  bool Socks5Connect(const UnicodeString& host, const UnicodeString& port);
  void DoConnected();

  Integer HandshakeTimeout = 10000;

private:
  void WaitOrRaise();

  TKXTCPClient* owner_;
  Byte kind_ = 0;
  UnicodeString host_;
  UnicodeString port_;
  UnicodeString user_;
  UnicodeString password_;
};

class TKXTCPClient : public TObject {
public:
  TKXTCPClient();
  ~TKXTCPClient() override;

  // Connects to Host and Port (through the proxy), then TLS when UseSSL.
  bool Connect();
  // Frees the TLS session, then closes the socket.
  void Close();
  bool Connected() const;

  const UnicodeString& Host() const { return host_; }
  void SetHost(const UnicodeString& value);  // a different text closes the connection
  const UnicodeString& Port() const { return port_; }
  void SetPort(const UnicodeString& value);
  bool UseSSL() const { return useSSL_; }
  // On an open connection, on starts TLS at once (UseSSL keeps the result)
  // and off stops it.
  void SetUseSSL(bool value);
  bool StartSSL();
  void StopSSL();
  TSSLClient* SSL() const { return ssl_.get(); }

  // Through TLS when a session exists. Receive and Send set LastActivity.
  // Send writes every byte unless the connection fails; the count, or 0 or
  // less on close or error.
  int Receive(void* buffer, int count);
  int Peek(void* buffer, int count);
  int Send(const void* buffer, int count);
  int SendText(const AnsiString& text, const AnsiString& suffix = AnsiString());
  // From the stream's position to its end in pieces of 512 bytes; the total
  // sent, or the negative result of a failed send.
  Int64 SendStream(TStream& stream);
  // A line up to the delimiter (not included) within timeoutMs per wait;
  // with maxLength above 0, false once the line grows longer than that.
  bool ReadLn(AnsiString& line, int timeoutMs, const AnsiString& delimiter = "\r\n", int maxLength = 0);
  // The lines of a message head (a status line and header lines, or a
  // trailer section) up to the empty line that ends it, which is consumed
  // but not listed; timeoutMs per wait. Whatever the peer sends, at most
  // MaxHeadLine bytes make a line and MaxHead bytes a head (line ends
  // counted): beyond either the head is refused (TooLarge) and the rest is
  // left unread.
  static constexpr int MaxHeadLine = 64 * 1024;
  static constexpr int MaxHead = 1024 * 1024;
  THeadRead ReadHead(std::vector<AnsiString>& lines, int timeoutMs);
  // Data can be read within timeoutMs (decrypted data with TLS).
  bool WaitForData(int timeoutMs) { return WaitData(timeoutMs) == 1; }
  // 1 data can be read, 0 timed out, -1 the connection closed or failed.
  int WaitData(int timeoutMs);
  // The result of the last WaitData (and so of the waits of ReadLn).
  int LastWait() const { return lastWait_; }

  bool UsesProxy() const { return proxy_->Kind() != 0; }
  bool UsesHttpProxy() const { return proxy_->Kind() == 1; }
  Integer GetConnectTimeout() const { return socket_->ConnectTimeout; }

  // From any thread: stops the connection (see the top of this file).
  void Abort() { socket_->Abort(); }
  // In the driving thread, before new work: a connection that was stopped
  // is closed, and opening is allowed again.
  void ClearAbort();

  TTcpClientEx* Socket() const { return socket_.get(); }
  TKXTCPProxy* Proxy() const { return proxy_.get(); }

  TDateTime LastActivity = 0;
  // The time LastActivity is taken from; nil: Now.
  TDateTime (*Clock)() = nullptr;

  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;
  TSocketErrorEvent OnError;
  TSocketDataEvent OnReceive;
  TSocketDataEvent OnSend;

private:
  friend class TKXTCPProxy;
  TDateTime ClockNow() const;
  int WaitDataNow(int timeoutMs);

  std::unique_ptr<TTcpClientEx> socket_;
  std::unique_ptr<TSSLClient> ssl_;
  std::unique_ptr<TKXTCPProxy> proxy_;
  UnicodeString host_;
  UnicodeString port_;
  bool useSSL_ = false;
  int lastWait_ = 1;
};
