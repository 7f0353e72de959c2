#pragma once
// Inside DeviceImport.so: the tuner of an opened TV device: tuning a
// frequency, reading the signal, the scanned channel list, and the scan run
// on a thread of its own (notifications come from that thread).
//
// Calls come from one thread (the program's main thread); the scan thread
// shares the channel list (under the tuner's lock) and the stop flag. Texts
// handed out for channels stay valid for the tuner's life.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "companions/DeviceImport/TvCountries.h"

namespace deviceimport {

class TTuner {
public:
  explicit TTuner(TVideoDeviceInfo device);
  ~TTuner();
  TTuner(const TTuner&) = delete;
  TTuner& operator=(const TTuner&) = delete;

  // The tuning Init or Reinit gave (source, standard, plan, channel names).
  void SetTuning(const ANALOG_TV_PARAM& param, std::u16string nameFormat);
  // Starts a scan of the plan's channels for the source; false while one runs.
  bool StartScan(IScanNotify* notify);
  // Asks a running scan to stop; it ends (code 1, value 1) on its thread.
  void StopScan();
  bool Scanning() const { return scanning_; }

  Integer Count() const;
  Integer Current() const;
  bool Item(Integer index, CHANNEL_LIST_ITEM& item) const;
  // Tunes the channel at index; false outside the list or when tuning fails.
  bool Select(Integer index);

private:
  void RunScan(IScanNotify* notify, std::vector<TTvChannel> channels, std::u16string nameFormat);
  bool Tune(Integer kHz);
  bool HasSignal(Integer kHz);
  void Join();

  struct TEntry {
    Integer number;
    Integer kHz;
    const char16_t* name;
  };
  TVideoDeviceInfo device_;
  ANALOG_TV_PARAM tuning_{};
  std::u16string nameFormat_ = u"Channel %d";
  mutable std::mutex lock_;
  std::vector<TEntry> channels_;
  std::deque<std::u16string> names_;  // every name handed out, kept
  Integer current_ = -1;
  std::atomic<bool> scanning_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// "Channel %d" with the number in place of its one %d (other % signs kept).
std::u16string ChannelName(const std::u16string& format, Integer number);

}  // namespace deviceimport
