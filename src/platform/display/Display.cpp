#include "platform/display/Display.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/display/HeadlessDisplay.h"
#include "platform/display/X11Display.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

namespace {

// Never destroyed: windows may still tell the display about their end while
// static objects go away.
std::unique_ptr<IDisplayBackend>& Current() {
  static auto* current = new std::unique_ptr<IDisplayBackend>;
  return *current;
}

std::recursive_mutex& DisplayMutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// The display's events are served by the main thread's loop; a display first
// asked for on another thread is attached when the main thread asks.
bool sourceAttached = false;

void AttachSource(IDisplayBackend& display) {
  IMessageSource* source = display.EventSource();
  if (!source || sourceAttached || !IsMainThread()) return;
  SetThreadMessageSource(source);
  sourceAttached = true;
}

std::unique_ptr<IDisplayBackend> Choose() {
  const char* forced = std::getenv("LUMIVO_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  if (forced && std::strcmp(forced, "headless") == 0) return std::make_unique<HeadlessDisplay>();
  if (forced && std::strcmp(forced, "x11") == 0) {
    auto d = X11Display::Open(nullptr);
    if (!d) throw Exception(u"LUMIVO_DISPLAY=x11: the X display cannot be opened");
    return d;
  }
  if (x && *x)
    if (auto d = X11Display::Open(nullptr)) return d;
  return std::make_unique<HeadlessDisplay>();
}

}  // namespace

IDisplayBackend& Display() {
  std::lock_guard lock(DisplayMutex());
  auto& current = Current();
  if (!current) current = Choose();
  AttachSource(*current);
  return *current;
}

void SetDisplay(std::unique_ptr<IDisplayBackend> display) {
  std::lock_guard lock(DisplayMutex());
  auto& current = Current();
  if (current && sourceAttached) {
    // Detached by the thread that serves it.
    if (IsMainThread()) SetThreadMessageSource(nullptr);
    sourceAttached = false;
  }
  current = std::move(display);
  if (current) AttachSource(*current);
  DisplayMonitorsChanged();
}

bool HasDisplay() {
  std::lock_guard lock(DisplayMutex());
  return Current() != nullptr;
}
