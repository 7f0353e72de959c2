// Keeping the computer and the display awake during a build (PowerScheme.h).
#include "output/PowerScheme.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "core/KXClasses.h"
#include "core/LogUtils.h"
#include "platform/display/Display.h"
#include "platform/rtl/SysUtils.h"

namespace {

// One set of hooks serves the whole process. The destructor releases through the hooks in force at
// that moment, so swapping them while a TPowerScheme lives hands its descriptor to a different
// Release.
TKeepAwakeHooks gHooks;

// logind's Inhibit: the answer carries a descriptor whose life is the
// inhibitor's; ours is a duplicate, the message's own goes with it.
int InhibitIdleAndSleep() {
  sd_bus* bus = nullptr;
  // Failing to reach the bus gives -1 and the build goes on without the inhibitor.
  if (sd_bus_open_system(&bus) < 0) return -1;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int fd = -1;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", "idle:sleep", "Lumivo", "Building a movie",
                         "block") >= 0) {
    int held = -1;
    // The duplicate is numbered 3 or higher, clear of the standard streams, and closes on exec, so
    // a started program cannot prolong the inhibitor.
    if (sd_bus_message_read(reply, "h", &held) >= 0 && held >= 0) fd = ::fcntl(held, F_DUPFD_CLOEXEC, 3);
  } else {
    LogInfo(u"Sleep not held off: " + UTF8ToString(error.message ? error.message : "no answer"));
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return fd;
}

int DoInhibit() { return gHooks.Inhibit ? gHooks.Inhibit() : InhibitIdleAndSleep(); }

void DoRelease(int fd) {
  // A hook is also told of -1; the system's own step skips it.
  if (gHooks.Release) gHooks.Release(fd);
  else if (fd >= 0) ::close(fd);
}

void DoTick() {
  if (gHooks.Tick) gHooks.Tick();
  else if (HasDisplay()) Display().ResetScreenSaver();
}

}  // namespace

TKeepAwakeHooks SetKeepAwakeHooks(TKeepAwakeHooks hooks) { return std::exchange(gHooks, std::move(hooks)); }

TPowerScheme::TPowerScheme() : timer_(std::make_unique<TKXTimer>(nullptr)) {
  inhibitor_ = DoInhibit();
  timer_->SetInterval(PowerSchemeTickMs);
  timer_->SetOnTimer([](TObject*) { DoTick(); });
  timer_->SetEnabled(true);
}

TPowerScheme::~TPowerScheme() {
  // Ticks stop before the inhibitor is let go.
  timer_->SetEnabled(false);
  DoRelease(inhibitor_);
}
