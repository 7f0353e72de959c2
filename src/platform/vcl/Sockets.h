#pragma once
// The platform's blocking TCP client component on POSIX sockets.
//
// One thread at a time drives a client (open, send, receive, close). Abort is
// the one call for any other thread: it shuts the connection down, so that a
// call blocked on the socket in the driving thread returns with a failure,
// and it makes later opens fail until ClearAbort. The socket itself is only
// ever closed by the driving thread, so a handle never changes under a call
// that is using it.
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Component.h"

using TSocket = int;
constexpr TSocket INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

enum TSocketBlockMode { bmBlocking, bmNonBlocking };

using TSocketNotifyEvent = std::function<void(TObject* sender)>;
using TSocketErrorEvent = std::function<void(TObject* sender, int socketError)>;
// The data just received or sent and its length.
using TSocketDataEvent = std::function<void(TObject* sender, const char* buf, int dataLen)>;

class TTcpClient : public TComponent {
  LUMIVO_CLASS(TTcpClient, TComponent)

public:
  explicit TTcpClient(TComponent* owner);
  ~TTcpClient() override;

  const UnicodeString& RemoteHost() const { return remoteHost_; }
  void SetRemoteHost(const UnicodeString& value) { remoteHost_ = value; }
  const UnicodeString& RemotePort() const { return remotePort_; }
  void SetRemotePort(const UnicodeString& value) { remotePort_ = value; }
  TSocketBlockMode BlockMode() const { return blockMode_; }
  void SetBlockMode(TSocketBlockMode value) { blockMode_ = value; }

  TSocket Handle() const { return handle_.load(); }
  bool Active() const { return handle_.load() != INVALID_SOCKET; }
  // Connected and not aborted; may be asked from any thread.
  bool Connected() const { return connected_.load() && !aborted_.load(); }

  // Resolves RemoteHost and RemotePort, creates the socket (DoCreateHandle
  // runs right after) and connects, trying the resolved addresses in turn.
  // True once connected; in non-blocking mode a connect that is under way
  // leaves the socket active but not yet connected. Errors go through
  // HandleError, never as exceptions.
  virtual bool Open();
  // Closes the socket; OnDisconnect when it was connected.
  virtual void Close();
  bool Connect() { return Open(); }
  void Disconnect() { Close(); }

  // The system's recv and send (send never raises SIGPIPE); the count, 0 when
  // the peer closed, SOCKET_ERROR on an error (reported through HandleError).
  int ReceiveBuf(void* buf, int len, int flags = 0);
  int SendBuf(const void* buf, int len, int flags = 0);
  int PeekBuf(void* buf, int len) { return ReceiveBuf(buf, len, PeekFlag()); }
  // Readable within timeoutMs and at least one byte can be peeked.
  bool WaitForData(int timeoutMs) { return WaitData(timeoutMs) == 1; }
  // The same with the reason: 1 data can be read, 0 timed out, -1 the peer
  // closed the connection, or no socket, or an error.
  int WaitData(int timeoutMs);
  // Readable (data or end of stream) within timeoutMs. 1 readable, 0 timed
  // out, -1 no socket or an error.
  int WaitReadable(int timeoutMs);

  // From any thread: shuts the connection down (see the top of this file).
  void Abort();
  void ClearAbort() { aborted_.store(false); }
  bool Aborted() const { return aborted_.load(); }

  static int PeekFlag();

  TSocketNotifyEvent OnCreateHandle;
  TSocketNotifyEvent OnDestroyHandle;
  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;
  TSocketErrorEvent OnError;
  TSocketDataEvent OnReceive;
  TSocketDataEvent OnSend;

protected:
  // Runs when the socket handle has been created, before it connects.
  virtual void DoCreateHandle();
  // A socket error (errno); the default calls OnError.
  virtual void HandleError(int socketError);
  // rc as it is; SOCKET_ERROR goes to HandleError with errno first.
  int ErrorCheck(int rc);
  // Blocking (false) or non-blocking (true) socket; the ioctl's result.
  int SetNonBlocking(bool on);
  // Marks the socket connected and fires OnConnect.
  void DoConnect();

private:
  void CloseHandle();

  UnicodeString remoteHost_;
  UnicodeString remotePort_;
  TSocketBlockMode blockMode_ = bmBlocking;
  std::atomic<TSocket> handle_{INVALID_SOCKET};
  std::atomic<bool> connected_{false};
  std::atomic<bool> aborted_{false};
  std::mutex handleMutex_;  // between Abort and the closing of the handle
};
