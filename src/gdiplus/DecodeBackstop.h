#pragma once
// The backstop behind every modelled limit on a picture's work. The limits a
// decoder works out from a picture's header (its size, its scans, its
// strips and tiles) model what reading it will cost, and a model can miss a
// layout; this one rests on the real measure instead: the processor time the
// reading thread has spent on the read.
//
// A reader opens a TDecodeBackstopScope around one read of one picture (its
// metadata, its header, its pixels). The decoders and metadata walks that run
// on the same thread call DecodeBackstopPassed where the work is done:
// libjpeg's progress calls, between strips, tiles and rows, at each
// directory and entry of a metadata walk. Once the read's processor time is
// past the backstop it says yes, and the decoder refuses the picture as too
// costly to read (not as damaged: DecodeBackstopWasPassed tells which).
//
// Threads and lifetimes: scopes belong to the thread that opens them and
// live on its stack for the length of the read. They nest: an inner scope
// (a decoder opened inside a reader that opened one already) joins the
// outermost, so the read is measured from its start however many layers
// open one. The clock and the limit are the process's (tests set them).
#include <cstdint>

// The processor time one read of a picture may take, in nanoseconds: a
// floor for every read, and an allowance for each pixel of the picture read
// (up to the picture size limit, GdipSetPictureSizeLimit), since a real
// photo's cost grows with its pixels. A real photo costs far less here: a
// full read of a 64-megapixel photo (the size limit) 1.5 s with its page
// faults (2.5 s with the machine loaded three times over), where it may
// take 2.9 s; its reduced read for a frame 0.7 s; a 12-megapixel photo's
// full read 0.3 s, where it may take 1.36 s. So a slower machine refuses
// none. A picture whose layout slips past every modelled limit is stopped
// here: within 1 s for a small picture, 2.9 s for one of the size limit.
inline constexpr std::uint64_t kDecodeBackstopNs = std::uint64_t(1000) * 1000 * 1000;
inline constexpr std::uint64_t kDecodeBackstopNsPerPixel = 30;

// The clock the backstop reads: processor time of the calling thread, in
// nanoseconds (CLOCK_THREAD_CPUTIME_ID unless a test set another).
using TDecodeClock = std::uint64_t (*)();
std::uint64_t ThreadProcessorNs();

class TDecodeBackstopScope {
public:
  // A read given the floor alone (metadata, headers), or with the
  // allowance of a picture of that many pixels. An inner scope adds
  // nothing to the read it joins.
  TDecodeBackstopScope();
  explicit TDecodeBackstopScope(std::uint64_t pixels);
  ~TDecodeBackstopScope();
  TDecodeBackstopScope(const TDecodeBackstopScope&) = delete;
  TDecodeBackstopScope& operator=(const TDecodeBackstopScope&) = delete;

private:
  friend bool DecodeBackstopPassed();
  friend bool DecodeBackstopWasPassed();
  // The scope of the read open on this thread (its outermost), or null.
  static TDecodeBackstopScope* Read();
  TDecodeBackstopScope* outer_;
  std::uint64_t start_ = 0;
  std::uint64_t allowance_ = 0;  // beyond the floor
  bool passed_ = false;
};

// Whether the read open on this thread has spent more processor time than
// the backstop; stays yes once said until its scope closes. Reads the clock
// (a system call, about a quarter of a microsecond): call it a row, a strip,
// a directory entry at a time, never a pixel. No scope open: false, at the
// cost of one thread-local read.
bool DecodeBackstopPassed();
// Whether DecodeBackstopPassed has said yes in the read open on this thread
// (reads no clock): for a decoder that failed, whether the read was stopped
// as too costly rather than meeting damage.
bool DecodeBackstopWasPassed();

// For tests: sets the clock (null: the thread's processor time), the
// backstop's floor and its allowance a pixel; each returns the one before.
TDecodeClock SetDecodeBackstopClock(TDecodeClock clock);
std::uint64_t SetDecodeBackstopLimit(std::uint64_t ns);
std::uint64_t SetDecodeBackstopAllowance(std::uint64_t nsPerPixel);
