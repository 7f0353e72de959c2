/*
 * Fixture plumbing that lets one test thread serve the program's window messages while a second X
 * client acts on the same server. SetUp installs the display before creating the peer, and
 * TearDown undoes both in reverse. PumpUntil drives all waiting, including ShowFocusedWindow's
 * wait for focus.
 */
#include "platform/display/X11SessionSupport.h"

#include <poll.h>

#include <cstdlib>

#include "platform/user/Windows.h"

namespace x11test {

bool X11TestsWanted() {
  const char* wanted = std::getenv("LUMIVO_X11_TESTS");
  return wanted && *wanted;
}

X11Display* InstallX11Display() {
  std::unique_ptr<X11Display> d = X11Display::Open(nullptr);
  // Taken before the move empties d; stays null when opening failed.
  X11Display* display = d.get();
  if (d) SetDisplay(std::move(d));
  return display;
}

void X11Session::SetUp() {
  if (!X11TestsWanted()) GTEST_SKIP() << "on an X display of its own only (xvfb-run, LUMIVO_X11_TESTS=1)";
  display = InstallX11Display();
  ASSERT_TRUE(display) << "no X display";
  peer = std::make_unique<x11peer::Peer>();
  ASSERT_TRUE(peer->Ok());
}

void X11Session::TearDown() {
  peer.reset();
  // After a skipped SetUp display is still null, so the program's display is left alone.
  if (display) SetDisplay(nullptr);
  display = nullptr;
}

bool X11Session::PumpUntil(const std::function<bool()>& done) {
  // 400 rounds of at most 50 ms bound the polling to about 20 seconds; events shorten it.
  for (int round = 0; round < 400; ++round) {
    display->Pump();
    TMsg m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done()) return true;
    pollfd fds[2] = {{display->WaitFd(), POLLIN, 0}, {peer->DoneFd(), POLLIN, 0}};
    // The timeout rechecks conditions that neither descriptor signals.
    poll(fds, 2, 50);
  }
  return done();
}

HWND X11Session::ShowFocusedWindow(const char16_t* className, WNDPROC proc) {
  WNDCLASSEX wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassEx(&wc);
  HWND hwnd = CreateWindowEx(0, className, className, WS_OVERLAPPED, 20, 20, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  const unsigned long xid = display->NativeWindow(hwnd);
  if (PumpUntil([&] { return peer->FocusWindow() == xid; })) return hwnd;
  DestroyWindow(hwnd);
  return nullptr;
}

}  // namespace x11test
