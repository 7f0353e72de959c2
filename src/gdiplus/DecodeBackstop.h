#pragma once
// The backstop behind every modelled limit on a picture's work. The limits a
// decoder works out from a picture's header (its size, its scans, its
// strips and tiles) model what reading it will cost, and a model can miss a
// layout; this one rests on the real measure instead: the processor time the
// reading thread has spent on the read.
//
// A reader opens a TDecodeBackstopScope around one read of one picture (its
// metadata, its header, its pixels); a decoder that learns the picture's
// size only from its header (a load that decodes the pixels at once) opens
// one of the picture's pixels there, which gives the read their allowance.
// The decoders and metadata walks that run on the same thread call
// DecodeBackstopPassed where the work is done: libjpeg's progress calls,
// between strips, tiles and rows, at each directory and entry of a
// metadata walk. Once the read's processor time is past the backstop it
// says yes, and the decoder refuses the picture as too costly to read (not
// as damaged: DecodeBackstopWasPassed tells which).
//
// Threads and lifetimes: scopes belong to the thread that opens them and
// live on its stack for the length of the read. They nest: an inner scope
// (a decoder opened inside a reader that opened one already) joins the
// outermost, so the read is measured from its start however many layers
// open one, and is allowed the largest picture any of them names. The
// clocks and the limit are the process's (tests set them).
//
// Reading the thread's processor time is a system call (one to six
// microseconds on a virtual machine), and a decoder of many small pieces
// asks thousands of times a second. A thread spends no more processor time
// than the time that passes, so between readings the backstop looks only at
// a coarse monotonic clock (a few nanoseconds, no system call), every few
// asks: the processor time is read again only once enough time has passed
// that the read might be past its allowance. The verdict comes a few asks
// (a few rows, tiles or steps of a decoder) later at most than it would
// reading the processor time at every ask.
#include <cstdint>

// The processor time one read of a picture may take, in nanoseconds: a
// floor for every read, and an allowance for each pixel of the picture read
// (up to the picture size limit, GdipSetPictureSizeLimit), since a real
// photo's cost grows with its pixels. The backstop guards against a read
// that never ends, not against cost: the work counts the decoders work out
// from a header are the precise limit for that. So it sits well above what
// the slowest honest picture of every kind costs on a slow, busy machine.
// Measured on grainy pictures of the size limit with the machine loaded
// three to four times over (the picture-cost benchmark), a read in a
// process of its own costs up to 15 s (225 ns a pixel) for a 16-bit PNG or
// a 16-bit LZW TIFF, 10 s for a progressive arithmetic-coded JPEG read
// reduced, 8 to 10 s for a BMP, 7.6 s for a Paeth-filtered PNG, 4.7 s for a
// GIF. A read of a picture of the size limit may take 35 s, more than twice
// the slowest of them; a read that slips past every modelled limit is
// stopped within 1 s for a small picture, 35 s for one of the limit.
inline constexpr std::uint64_t kDecodeBackstopNs = std::uint64_t(1000) * 1000 * 1000;
inline constexpr std::uint64_t kDecodeBackstopNsPerPixel = 500;

// What the backstop allows a read of a picture of that many pixels: the
// floor and the allowance of its pixels, as set now.
std::uint64_t DecodeBackstopAllowanceNs(std::uint64_t pixels);

// The clock the backstop reads: processor time of the calling thread, in
// nanoseconds (CLOCK_THREAD_CPUTIME_ID unless a test set another).
using TDecodeClock = std::uint64_t (*)();
std::uint64_t ThreadProcessorNs();

class TDecodeBackstopScope {
public:
  // A read given the floor alone (metadata, headers), or with the
  // allowance of a picture of that many pixels. An inner scope of a picture
  // gives the read it joins that picture's allowance where it is larger
  // (never more than a picture of the size limit's).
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
  // Reads the processor time and says whether the read has passed.
  void Look();
  TDecodeBackstopScope* outer_;
  std::uint64_t start_ = 0;
  std::uint64_t allowance_ = 0;  // beyond the floor
  // Until when the cheap clock may run before the processor time is read
  // again (quiet_: there is a cheap clock, and time left).
  std::uint64_t quietUntil_ = 0;
  unsigned asks_ = 0;
  bool quiet_ = false;
  bool looked_ = false;
  bool passed_ = false;
};

// Whether the read open on this thread has spent more processor time than
// the backstop; stays yes once said until its scope closes. Looks at the
// cheap clock every few asks (a few nanoseconds), and reads the processor
// time only once the read may be past its allowance: call it a row, a
// strip, a tile, a directory entry at a time, never a pixel. No scope
// open: false, at the cost of one thread-local read.
bool DecodeBackstopPassed();
// Whether DecodeBackstopPassed has said yes in the read open on this thread
// (reads no clock): for a decoder that failed, whether the read was stopped
// as too costly rather than meeting damage.
bool DecodeBackstopWasPassed();

// For tests: sets the clock (null: the thread's processor time), the
// backstop's floor and its allowance a pixel; each returns the one before.
// A clock set without a cheap clock is read at every ask; the cheap clock
// (null: the coarse monotonic one, or none while a test's processor clock
// is set) is set apart, and is taken to lag by nothing.
TDecodeClock SetDecodeBackstopClock(TDecodeClock clock);
TDecodeClock SetDecodeBackstopCheapClock(TDecodeClock clock);
std::uint64_t SetDecodeBackstopLimit(std::uint64_t ns);
std::uint64_t SetDecodeBackstopAllowance(std::uint64_t nsPerPixel);
