#pragma once
// The program on a real X display (Xvfb under xvfb-run: ctest's
// edits_x11input_xvfb), beside a second X client. Skipped elsewhere: the
// tests own the clipboard and the keyboard focus of the display they run on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/display/X11Display.h"
#include "platform/display/X11PeerClient.h"

namespace x11test {

// Whether the tests on a real X display run here (LUMIVO_X11_TESTS set).
bool X11TestsWanted();
// The X display the tests run on, opened and made the program's display;
// nil when it cannot be opened.
X11Display* InstallX11Display();

class X11Session : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Serves the program's events and messages until `done` holds; false when
  // it still does not after a bounded number of waits for either client.
  bool PumpUntil(const std::function<bool()>& done);
  // A top-level window of a class of its own (registered here, handled by
  // proc), shown with the keyboard focus, once the X server has given it the
  // focus; nil when it did not get it.
  HWND ShowFocusedWindow(const char16_t* className, WNDPROC proc);

  X11Display* display = nullptr;
  std::unique_ptr<x11peer::Peer> peer;
};

}  // namespace x11test
