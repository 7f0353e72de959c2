#pragma once
// Stopping a decode that is already running once nobody wants its picture.
// A caller opens a TDecodeAbortScope with a probe (the abort callback of
// GdipGetImageThumbnail or GdipDrawImage, or a reader's own cancel flag);
// every decoder of the imaging layer running on the same thread asks
// DecodeAborted between small steps of its work (a row, a band, an input
// step of a progressive JPEG, a frame), and once a probe says yes it stops,
// frees what it took and fails with Aborted.
//
// Threads and lifetimes: scopes belong to the thread that opens them and
// nest (the innermost first; any probe saying yes stops the decode); each
// lives on the stack for the length of the work it watches. A probe that
// said yes stays yes while its scope is open, and then no probe is asked.

class TDecodeAbortScope {
public:
  using TProbe = bool (*)(void* data);
  // A null probe watches nothing (the scope only passes the outer ones on).
  TDecodeAbortScope(TProbe probe, void* data);
  ~TDecodeAbortScope();
  TDecodeAbortScope(const TDecodeAbortScope&) = delete;
  TDecodeAbortScope& operator=(const TDecodeAbortScope&) = delete;

private:
  friend bool DecodeAborted();
  friend bool DecodeWasAborted();
  TProbe probe_;
  void* data_;
  TDecodeAbortScope* outer_;
  bool aborted_ = false;
};

// Whether the work on this thread is to stop: asks the probes of the open
// scopes. Cheap (no scope: one thread-local read); called a row or a step at
// a time, never a pixel.
bool DecodeAborted();
// Whether a probe of an open scope has already said yes (asks none): for a
// decoder that failed, whether it was stopped rather than met damage.
bool DecodeWasAborted();
