#pragma once
// The one rule of the imaging layer's entry points: whatever fails inside
// one comes back as its status, never as an exception. A picture is the
// user's data; a decoder that runs out of memory on it, a container asked
// for a size it cannot hold or a library below that raises must leave the
// caller with a status it can tell the user about ("this picture cannot be
// read"), not end the program or a dialog's close.
//
// Every Gdip* function runs its body through Guarded; code inside the layer
// that must tidy up after a failure (a lock's buffer, a stream's position)
// runs just that part through it too and carries on with the status. So
// does every callback a C library calls (an encoder's writer): an exception
// unwinding through the library's frames would leave what the library made
// (its handle, its buffers) unreleased, so the callback tells the library
// it failed and keeps the status for the encoder to return.
// Not for use outside src/gdiplus. Any thread.
#include <new>
#include <stdexcept>

#include "gdiplus/GdiPlus.h"

namespace gdip {

template <class Body>
GpStatus Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const std::length_error&) {
    // A size no container can hold: memory the picture asks for and cannot have.
    return OutOfMemory;
  } catch (const std::logic_error&) {
    // An argument or range a part of the work refused.
    return InvalidParameter;
  } catch (...) {
    return GenericError;
  }
}

}  // namespace gdip
