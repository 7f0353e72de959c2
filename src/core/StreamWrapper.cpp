#include "core/StreamWrapper.h"

TXtStreamWrapper::TXtStreamWrapper(TStream* stream) : stream_(stream) {}

Integer TXtStreamWrapper::Read(void* buffer, Integer count) {
  ApplyDelayedSeek();
  return stream_->Read(buffer, count);
}

Integer TXtStreamWrapper::Write(const void* buffer, Integer count) {
  ApplyDelayedSeek();
  return stream_->Write(buffer, count);
}

Int64 TXtStreamWrapper::Seek(Int64 offset, TSeekOrigin origin) {
  if (pending_) {
    const bool queryPending = pendingOrigin_ == soCurrent && pendingOffset_ == 0;
    if (queryPending && origin == soEnd) {
      // Second step of a size query: answer from the size, move nothing yet.
      pendingOffset_ = offset;
      pendingOrigin_ = soEnd;
      return stream_->Size() + offset;
    }
    if (queryPending && origin == soCurrent && offset == 0) return recordedPosition_;
    if (pendingOrigin_ == soEnd && origin == soBeginning && offset == recordedPosition_) {
      // Last step of a size query: back where we were, which we never left.
      pending_ = false;
      return recordedPosition_;
    }
    // Anything else must see the position the caller believes in; leaving
    // the pending seek for later would undo this seek on the next read.
    ApplyDelayedSeek();
  }
  if (offset == 0 && origin == soCurrent) {
    recordedPosition_ = stream_->Seek(0, soCurrent) - ReadAhead();
    pending_ = true;
    pendingOffset_ = 0;
    pendingOrigin_ = soCurrent;
    return recordedPosition_;
  }
  if (origin == soCurrent) offset -= ReadAhead();
  BeforeStreamMove();
  return stream_->Seek(offset, origin);
}

Int64 TXtStreamWrapper::Size() { return stream_->Size(); }

void TXtStreamWrapper::SetSize(Int64 newSize) { stream_->SetSize(newSize); }

Int64 TXtStreamWrapper::StreamPosition() {
  ApplyDelayedSeek();
  return stream_->Position() - ReadAhead();
}

void TXtStreamWrapper::SetStreamPosition(Int64 position) {
  pending_ = false;
  BeforeStreamMove();
  stream_->SetPosition(position);
}

Int64 TXtStreamWrapper::StreamSeek(Int64 offset, TSeekOrigin origin) {
  ApplyDelayedSeek();
  if (offset == 0 && origin == soCurrent) return stream_->Seek(0, soCurrent) - ReadAhead();
  if (origin == soCurrent) offset -= ReadAhead();
  BeforeStreamMove();
  return stream_->Seek(offset, origin);
}

void TXtStreamWrapper::ApplyDelayedSeek() {
  if (!pending_) return;
  pending_ = false;
  if (pendingOffset_ != 0 || pendingOrigin_ != soCurrent) {
    BeforeStreamMove();
    stream_->Seek(pendingOffset_, pendingOrigin_);
  }
}
