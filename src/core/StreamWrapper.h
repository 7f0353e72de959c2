#pragma once
// A stream that forwards to another stream and folds the position/size
// queries of the run-time library into one, so that asking a wrapped stream
// for its size does not move it to the end and back.
#include "platform/rtl/Classes.h"

class TXtStreamWrapper : public TStream {
public:
  // Does not take ownership: the wrapped stream must outlive the wrapper.
  explicit TXtStreamWrapper(TStream* stream);

  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;

  // Without a pending seek, Seek(0, soCurrent) answers the wrapped stream's
  // position (less what was read ahead) and is held back as a pending seek.
  // While that query is pending, a seek relative to the end answers the
  // wrapped stream's size (plus the offset) and becomes the pending seek; a
  // following seek from the beginning back to the recorded position cancels
  // it. Nothing moved the wrapped stream.
  // Any other seek first applies what is pending, then goes to the wrapped
  // stream.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override;
  void SetSize(Int64 newSize) override;

  // Where reading or writing goes on in the wrapped stream (its position
  // less what was read ahead), with any pending seek applied first.
  virtual Int64 StreamPosition();
  // Moves the wrapped stream; drops any pending seek.
  virtual void SetStreamPosition(Int64 position);
  // A seek of the wrapped stream that bypasses the folding.
  virtual Int64 StreamSeek(Int64 offset, TSeekOrigin origin);
  // Performs a pending seek that would move the wrapped stream; clears it.
  virtual void ApplyDelayedSeek();

  TStream* Stream() const { return stream_; }
  bool SeekPending() const { return pending_; }

protected:
  // Called right before the wrapped stream is moved by a seek of this
  // wrapper, so that state belonging to the old place can be settled.
  virtual void BeforeStreamMove() {}
  // Bytes taken from the wrapped stream ahead of what was handed on. The
  // positions this wrapper reports and the seeks relative to the current
  // position count from before them.
  virtual Int64 ReadAhead() const { return 0; }

  TStream* stream_;

private:
  bool pending_ = false;
  Int64 pendingOffset_ = 0;
  TSeekOrigin pendingOrigin_ = soCurrent;
  Int64 recordedPosition_ = 0;
};
