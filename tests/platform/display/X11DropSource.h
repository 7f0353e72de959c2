#pragma once
// A file manager for the tests of drops on the X11 display: a second X
// client, written straight on Xlib and independent of the display's code,
// that drags a text/uri-list onto a window through XDND (version 5) on a
// thread of its own: XdndEnter, XdndPosition, and XdndDrop when the target
// accepted (else XdndLeave), serving the XdndSelection request for the list
// and waiting for XdndFinished.
#include <atomic>
#include <memory>
#include <string>

namespace x11drop {

struct Result {
  bool aware = false;            // the target carried XdndAware
  bool statusCame = false;       // it answered the position
  bool accepted = false;         // ... taking the drop
  bool listAsked = false;        // it asked the selection for text/uri-list
  bool finished = false;         // XdndFinished came
  bool finishedAccepted = false; // ... saying the drop was taken
};

class Source {
public:
  Source();  // Ok() tells whether the display opened
  ~Source();
  bool Ok() const;
  // Starts the drag onto the X window at the root point; Done() becomes
  // readable when it is over (or the source's own time limit passed).
  void StartDrop(unsigned long target, int rootX, int rootY, std::string uriList);
  int DoneFd() const;
  bool Done() const;
  Result TakeResult();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace x11drop
