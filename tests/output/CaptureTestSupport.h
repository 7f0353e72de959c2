#pragma once
// What the capture dialogs' tests share beside the scripted devices: a wait
// for what the capture component does on its own threads in real time
// (frames, scans), bounded by a watchdog, and a control's box in its form's
// window for pixel probes. Main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/vcl/Forms.h"

namespace capturetest {

// Handles messages until cond holds; false when 30 s of real time ran out
// first. wake is a window of the main thread the watchdog posts to.
template <class C>
bool PumpUntil(HWND wake, C cond) {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  std::atomic<bool> timedOut{false};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(lock);
    if (!done.wait_for(guard, std::chrono::seconds(30), [&] { return finished; })) {
      timedOut = true;
      PostMessage(wake, WM_NULL, 0, 0);
    }
  });
  bool met = false;
  for (;;) {
    Application->ProcessMessages();
    if ((met = cond()) || timedOut) break;
    WaitMessage();
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    finished = true;
  }
  done.notify_all();
  watchdog.join();
  return met;
}

// A control's box in its form's window coordinates.
inline TRect WindowBox(TCustomForm* form, TControl* c) {
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  const TPoint p = c->ClientToScreen(TPoint(0, 0));
  return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + c->Width(), p.Y - wr.top + c->Height());
}

}  // namespace capturetest
