#include "gdiplus/DecodeAbort.h"

namespace {

thread_local TDecodeAbortScope* innermost = nullptr;

}  // namespace

TDecodeAbortScope::TDecodeAbortScope(TProbe probe, void* data) : probe_(probe), data_(data), outer_(innermost) {
  innermost = this;
}

TDecodeAbortScope::~TDecodeAbortScope() { innermost = outer_; }

bool DecodeAborted() {
  for (TDecodeAbortScope* s = innermost; s; s = s->outer_) {
    if (!s->aborted_ && s->probe_ && s->probe_(s->data_)) s->aborted_ = true;
    if (s->aborted_) return true;
  }
  return false;
}

bool DecodeWasAborted() {
  for (TDecodeAbortScope* s = innermost; s; s = s->outer_)
    if (s->aborted_) return true;
  return false;
}
