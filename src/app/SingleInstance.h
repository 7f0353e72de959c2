#pragma once
// One running program per user and product name. The first start takes an
// exclusive lock (flock) on "<name>.lock" in the user's runtime folder and
// listens on the Unix-domain socket "<name>.sock" beside it; a second start
// finds the lock taken, connects, hands over what it was given and ends.
//
// The kernel drops the lock with the process that held it, so a killed
// instance never blocks the next start: the next holder replaces the socket
// file it left behind. The running instance answers only connections of its
// own user (SO_PEERCRED).
//
// Requests: "FRONT\n" (bring the window to the front) or "OPEN <path>\n"
// (the same, then open that project; path in UTF-8, absolute). Answer: "OK\n"
// once the request is queued on the main thread.
//
// Threads: TInstanceLock is made and freed on the main thread; it listens on
// a thread of its own and hands every request to the main thread through a
// window of its own (WM_SECONDINSTANCE), where the handler runs.
#include <functional>
#include <memory>
#include <thread>

#include "platform/rtl/System.h"
#include "platform/user/Windows.h"

// The runtime folder's file names for a product name: characters other than
// letters, digits, ".", "-" and "_" become "_"; at most 64 characters.
UnicodeString InstanceFileStem(const UnicodeString& name);
UnicodeString InstanceLockPath(const UnicodeString& name);
UnicodeString InstanceSocketPath(const UnicodeString& name);

// Project paths handed over by second starts, waiting for the main window:
// the message WM_OUTERPROJ carries the ticket, so a path of any length the
// file system allows travels whole (a global atom holds 255 characters).
// Main thread only. A ticket is taken once; an unknown one gives "".
LPARAM HandOverProjectPath(const UnicodeString& path);
UnicodeString TakeHandedOverProjectPath(LPARAM ticket);

class TInstanceLock {
public:
  using TRequestHandler = std::function<void(const UnicodeString& path)>;

  // The lock for name, or nil when another process holds it. The runtime
  // folder is made (mode 0700) when missing.
  static std::unique_ptr<TInstanceLock> TryAcquire(const UnicodeString& name);
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Replaces a socket file left behind and starts answering second starts;
  // handler gets each request's path ("" for "to front") on the main thread.
  // False when the socket cannot be made (the program runs on without it).
  bool Listen(TRequestHandler handler);

private:
  TInstanceLock(int lockFd, UnicodeString name);
  void Serve();
  void Answer(int client);

  int lockFd_ = -1;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  UnicodeString name_;
  HWND window_ = nullptr;
  TRequestHandler handler_;
  std::thread server_;
};

// What a second start gets back from the running instance.
enum class THandOverResult {
  Delivered,   // the running instance queued the request
  NoInstance,  // nobody holds the lock
  NoAnswer,    // the lock is held but nobody answered
};

// The second start: asks the running instance to come to the front, and to
// open path when it names an existing file (made absolute first). Waits for
// the answer (a few seconds at most while the running instance is still
// setting up its socket).
THandOverResult HandOverToRunningInstance(const UnicodeString& name, const UnicodeString& path);
