// The forwarding definitions of the sd-bus functions Lumivo calls (see the
// header).
#include "output/SystemdLibrary.h"

#include <systemd/sd-bus.h>

#include "platform/rtl/LazyLibrary.h"

namespace {

// A function-local static: the object is made on the first call, and C++ lets only one of several
// concurrent first callers construct it. The forwarders below and SystemdLibraryLoaded share this
// one object, so they agree on whether the library is open.
TLazyLibrary& Library() {
  static TLazyLibrary library(LUMIVO_SYSTEMD_SONAME);
  return library;
}

}  // namespace

bool SystemdLibraryLoaded() { return Library().Loaded(); }

// parameters and arguments are passed with their own parentheses, which lets a list containing
// commas travel through the macro as one argument.
#define LUMIVO_SYSTEMD(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(Library(), result, name, parameters, arguments)

// Each signature has to agree with the declaration in sd-bus.h, whose name it defines.
LUMIVO_SYSTEMD(int, sd_bus_open_system, (sd_bus * *ret), (ret))
LUMIVO_SYSTEMD(void, sd_bus_error_free, (sd_bus_error * e), (e))
LUMIVO_SYSTEMD(sd_bus*, sd_bus_flush_close_unref, (sd_bus * bus), (bus))
LUMIVO_SYSTEMD(sd_bus_message*, sd_bus_message_unref, (sd_bus_message * m), (m))

// The variadic calls go to their va_list forms.
LUMIVO_LAZY_VARIADIC(Library(), int, sd_bus_call_method, sd_bus_call_methodv,
                     (sd_bus * bus, const char* destination, const char* path, const char* interface,
                      const char* member, sd_bus_error* ret_error, sd_bus_message** reply, const char* types, ...),
                     types, (bus, destination, path, interface, member, ret_error, reply, types, values))
LUMIVO_LAZY_VARIADIC(Library(), int, sd_bus_message_read, sd_bus_message_readv,
                     (sd_bus_message * m, const char* types, ...), types, (m, types, values))
