#pragma once
// The memory that decoding large pictures may take at once, for the whole
// process. Each decode of a large picture holds a share of one budget while
// it runs, measured by its full pixels (a reduced decode of a progressive
// JPEG or an interlaced PNG buffers about as much first); one that does not
// fit waits until others are done. Pictures decoded side by side (the
// drawing threads of a build, photos clicked one after another in a
// preview, the thumbnail worker beside a player) so never add up past the
// budget, and a decode alone always runs, however large. A wait ends early,
// without a share, once the asker's cancel flag is set, or a probe of the
// thread's abort scopes (DecodeAbort.h) says stop, and CancelDecodeWaits is
// called: a decode nobody waits for any more is never begun.
//
// Threads: any thread.
#include <atomic>
#include <cstdint>

// Pictures of at most this many bytes (4 a pixel: 8 Mpx) decode without a share.
inline constexpr std::uint64_t kSmallDecodeBytes = std::uint64_t(32) << 20;
// The budget unless set otherwise.
inline constexpr std::uint64_t kDefaultDecodeBudget = std::uint64_t(256) << 20;

// The measure of a decode of a width x height picture.
inline std::uint64_t DecodeBytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * 4;
}

// A share of the budget, held for its lifetime.
class TDecodeShare {
public:
  // Waits for bytes of the budget (at once for a small picture). Held()
  // tells whether it came: false when cancelled was set, or the thread's
  // abort scopes said stop, first.
  explicit TDecodeShare(std::uint64_t bytes, const std::atomic<bool>* cancelled = nullptr);
  ~TDecodeShare();
  TDecodeShare(const TDecodeShare&) = delete;
  TDecodeShare& operator=(const TDecodeShare&) = delete;
  bool Held() const { return held_; }

private:
  std::uint64_t bytes_ = 0;  // taken from the budget (0: a small picture, or none came)
  bool held_ = false;
};

// Wakes every decode waiting for its share, so that those whose cancel
// flag is set leave.
void CancelDecodeWaits();
// Sets the budget; the one before (tests).
std::uint64_t SetDecodeBudget(std::uint64_t bytes);
// The bytes held now (tests).
std::uint64_t DecodeBytesHeld();
