#pragma once
// Keeps the computer and the display awake while a build runs: a logind
// inhibitor of idle and sleep ("block") is held for the object's life, and
// the display's screen saver is reset on every 45-second tick of the message
// clock. The build dialog owns one for exactly as long as it exists.
//
// Both system steps are replaceable (SetKeepAwakeHooks) so tests record them
// instead of asking the system. Main thread only.
#include <functional>
#include <memory>

#include "platform/rtl/System.h"

class TKXTimer;

constexpr Cardinal PowerSchemeTickMs = 45000;

struct TKeepAwakeHooks {
  // Takes the inhibitor: a descriptor that holds it, -1 when none was had.
  std::function<int()> Inhibit;
  // Lets the inhibitor go (the descriptor Inhibit gave).
  std::function<void(int fd)> Release;
  // One tick: the display is in use.
  std::function<void()> Tick;
};
// Replaces the steps (empty members: the system's own); returns the previous ones.
TKeepAwakeHooks SetKeepAwakeHooks(TKeepAwakeHooks hooks);

class TPowerScheme {
public:
  TPowerScheme();
  ~TPowerScheme();
  TPowerScheme(const TPowerScheme&) = delete;
  TPowerScheme& operator=(const TPowerScheme&) = delete;

private:
  std::unique_ptr<TKXTimer> timer_;
  int inhibitor_ = -1;
};
