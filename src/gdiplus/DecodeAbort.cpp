#include "gdiplus/DecodeAbort.h"

namespace {

// Asked thousands of times a second (a decoder of tiny pieces asks at each):
// kept where the thread reaches it without a call (the library is loaded
// with the program).
__attribute__((tls_model("initial-exec"))) thread_local TDecodeAbortScope* innermost = nullptr;

}  // namespace

TDecodeAbortScope::TDecodeAbortScope(TProbe probe, void* data) : probe_(probe), data_(data), outer_(innermost) {
  innermost = this;
}

TDecodeAbortScope::~TDecodeAbortScope() { innermost = outer_; }

bool DecodeWasAborted() {
  for (TDecodeAbortScope* s = innermost; s; s = s->outer_)
    if (s->aborted_) return true;
  return false;
}

bool DecodeAborted() {
  // Once one said yes, none is asked again.
  if (DecodeWasAborted()) return true;
  for (TDecodeAbortScope* s = innermost; s; s = s->outer_)
    if (s->probe_ && s->probe_(s->data_)) return s->aborted_ = true;
  return false;
}
