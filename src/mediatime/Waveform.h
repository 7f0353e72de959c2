#pragma once
// A song's waveform as the music editor draws it: a peak table, the loudest
// sample of every hundredth of a second of the file's first sound stream,
// decoded with FFmpeg and mixed down to one channel by libswresample.
//
// Peak tables are kept in a disk cache in the user's cache folder, keyed by
// the file's path, size and modification time, so a song opened again is
// not decoded again; a file that cannot be decoded is not remembered (it
// may be readable once it is complete). Entries are written to a temporary
// file renamed over the entry; one that cannot be read counts as missing.
//
// TPeakTableLoader reads one table on a worker thread of its own and hands
// it to the main thread (TThread::Queue) when it is done; letting the
// loader go stops the worker between two packets and drops a result not
// yet handed over, so the handler never runs after that.
//
// Threads: DecodePeakTable and LoadPeakTable may run on any thread; the
// cache folder is set on the main thread before the first load. A loader
// is made and let go on the main thread, where its handler runs.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/System.h"

struct TPeakTable {
  // Peaks a second of sound.
  static constexpr Integer kRate = 100;
  // The sound's length in 100-ns units.
  Int64 Duration = 0;
  // 0 .. 1, one per 1/kRate s from the sound's first sample on.
  std::vector<float> Peaks;
  bool Empty() const { return Peaks.empty(); }
  // The loudest peak over [from, to) (100-ns units, clipped to the table);
  // 0 where the table has none.
  float PeakBetween(Int64 from, Int64 to) const;
};

// Decodes the file. False with error set when it holds no sound that can be
// decoded, or when cancel was set (error "cancelled").
bool DecodePeakTable(const UnicodeString& path, TPeakTable& table, UnicodeString& error,
                     const std::atomic<bool>* cancel = nullptr);

// The cache folder (default: the user's cache folder + "/lumivo/waveforms";
// empty: no cache).
void SetPeakCacheFolder(const UnicodeString& folder);
UnicodeString PeakCacheFolder();

// From the cache when it holds the file as it is now (fromCache set), else
// decoded and stored.
bool LoadPeakTable(const UnicodeString& path, TPeakTable& table, UnicodeString& error, bool* fromCache = nullptr,
                   const std::atomic<bool>* cancel = nullptr);

class TPeakTableLoader {
public:
  // ok false: error tells why (the table is empty then).
  using TReady = std::function<void(const TPeakTable& table, bool ok, const UnicodeString& error)>;
  // Starts loading at once.
  TPeakTableLoader(const UnicodeString& path, TReady ready);
  ~TPeakTableLoader();
  TPeakTableLoader(const TPeakTableLoader&) = delete;
  TPeakTableLoader& operator=(const TPeakTableLoader&) = delete;

  const UnicodeString& Path() const { return path_; }

private:
  class TWorker;
  UnicodeString path_;
  std::unique_ptr<TWorker> worker_;
};
