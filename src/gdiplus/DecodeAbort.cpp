#include "gdiplus/DecodeAbort.h"

namespace {

thread_local TDecodeAbortScope* innermost = nullptr;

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
