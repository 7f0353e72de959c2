// DeviceImport.so: tuning a TV device (V4L2 tuner frequencies and signal;
// the test tuner finds the channels its test names) and the channel scan.
#include "companions/DeviceImport/Tuning.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

namespace deviceimport {

namespace {

// The FM band for the radio source: 87.5 to 108 MHz in 100 kHz steps.
std::vector<TTvChannel> RadioChannels() {
  std::vector<TTvChannel> channels;
  // The index runs from 0 to 205, which gives 206 channels numbered from 1; the last is 87500 +
  // 205 * 100 = 108000 kHz.
  for (Integer i = 0; 87500 + i * 100 <= 108000; ++i) channels.push_back({i + 1, 87500 + i * 100});
  return channels;
}

}  // namespace

// "TV %d" with 7 gives "TV 7"; an empty format gives "7"; a format without %d is used as it stands
// for every channel. Only the first %d is replaced.
std::u16string ChannelName(const std::u16string& format, Integer number) {
  std::u16string name = format;
  const size_t at = name.find(u"%d");
  const std::string digits = std::to_string(number);
  if (at == std::u16string::npos) return name.empty() ? std::u16string(digits.begin(), digits.end()) : name;
  return name.replace(at, 2, std::u16string(digits.begin(), digits.end()));
}

TTuner::TTuner(TVideoDeviceInfo device) : device_(std::move(device)) {}

// The scan thread works on this object, so it must have ended before the members go.
TTuner::~TTuner() {
  StopScan();
  Join();
}

// Also needed before a new scan: assigning to a thread that is still joinable ends the program.
void TTuner::Join() {
  if (thread_.joinable()) thread_.join();
}

void TTuner::SetTuning(const ANALOG_TV_PARAM& param, std::u16string nameFormat) {
  tuning_ = param;
  // The caller's text pointers are not kept; the name format lives on as the string nameFormat_,
  // and an empty one leaves the earlier format in force.
  tuning_.ParamText = nullptr;
  tuning_.ChannelNameFormat = nullptr;
  if (!nameFormat.empty()) nameFormat_ = std::move(nameFormat);
  if (device_.test) return;
  TNode node(device_.name);
  if (node.Fd() < 0) return;
  // Every source other than S-Video and composite, radio included, uses the tuner input. A
  // negative number means the input is not switched.
  int input = tuning_.VideoSource == atvSourceSVideo      ? device_.svideoInput
              : tuning_.VideoSource == atvSourceComposite ? device_.compositeInput
                                                          : device_.tunerInput;
  if (input >= 0) ioctl(node.Fd(), VIDIOC_S_INPUT, &input);
  if (tuning_.Standard != 0) {
    // Passing through 32 unsigned bits keeps a set top bit from spreading into the upper half of
    // the 64-bit standard mask.
    v4l2_std_id standard = static_cast<std::uint32_t>(tuning_.Standard);
    ioctl(node.Fd(), VIDIOC_S_STD, &standard);
  }
}

bool TTuner::Tune(Integer kHz) {
  if (device_.test) return true;
  TNode node(device_.name);
  if (node.Fd() < 0) return false;
  v4l2_tuner tuner{};
  tuner.index = 0;
  // Asked first because the tuner's type and its frequency unit are needed for the request below.
  if (ioctl(node.Fd(), VIDIOC_G_TUNER, &tuner) != 0) return false;
  // 87500 kHz becomes 1400000 in units of 62.5 Hz, or 1400 in units of 62.5 kHz.
  v4l2_frequency frequency{};
  frequency.tuner = 0;
  frequency.type = tuner.type;
  // Units of 62.5 Hz for a tuner that says so, else of 62.5 kHz.
  frequency.frequency = (tuner.capability & V4L2_TUNER_CAP_LOW) ? static_cast<__u32>(kHz) * 16
                                                                 : static_cast<__u32>(kHz) * 16 / 1000;
  return ioctl(node.Fd(), VIDIOC_S_FREQUENCY, &frequency) == 0;
}

// For a real device kHz is not looked at: the answer is about the frequency tuned last, so Tune
// must come first.
bool TTuner::HasSignal(Integer kHz) {
  if (device_.test) {
    for (Integer found : TestChannels(device_.name))
      if (found == kHz) return true;
    return false;
  }
  // The tuner needs a moment to lock onto a carrier before it reports it.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  TNode node(device_.name);
  v4l2_tuner tuner{};
  tuner.index = 0;
  // The signal runs from 0 to 65535, so at least about half strength counts as a channel.
  return node.Fd() >= 0 && ioctl(node.Fd(), VIDIOC_G_TUNER, &tuner) == 0 && tuner.signal >= 0x8000;
}

bool TTuner::StartScan(IScanNotify* notify) {
  if (scanning_) return false;
  // An earlier scan that ended by itself still leaves a thread to be joined.
  Join();
  std::vector<TTvChannel> channels = tuning_.VideoSource == atvSourceRadio
                                         ? RadioChannels()
                                         : PlanChannels(tuning_.ChannelPlan, tuning_.VideoSource);
  // The count must fit the upper 16 bits of the scanRange value that RunScan reports.
  if (channels.empty() || channels.size() > 0xFFFF) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    channels_.clear();
    current_ = -1;
  }
  stop_ = false;
  // Set here and not in the thread, so that a second call is refused at once.
  scanning_ = true;
  // This reference belongs to the scan thread: RunScan releases it after its last notification, or
  // the handler below does when no thread could start.
  if (notify) notify->AddRef();
  try {
    // The thread gets its own channel list and name format, so a later SetTuning does not change
    // the names of a running scan.
    thread_ = std::thread([this, notify, channels = std::move(channels), format = nameFormat_] {
      RunScan(notify, channels, format);
    });
  } catch (...) {
    scanning_ = false;
    if (notify) notify->Release();
    return false;
  }
  return true;
}

// Only a request: the scan finishes the channel it is on and still reports scanEnded.
void TTuner::StopScan() { stop_ = true; }

void TTuner::RunScan(IScanNotify* notify, std::vector<TTvChannel> channels, std::u16string nameFormat) {
  const auto tell = [&](Integer code, Integer value) {
    if (notify) notify->OnScanNotify(code, value, 0);
  };
  tell(scanStarted, 0);
  // The lower half holds the first number, 1, and the upper half the last: 206 channels give 1 +
  // 206 * 65536 = 13500417.
  tell(scanRange, 1 | (static_cast<Integer>(channels.size()) << 16));
  Integer found = 0;
  for (const TTvChannel& channel : channels) {
    if (stop_) break;
    tell(scanTrying, channel.kHz);
    if (!Tune(channel.kHz) || !HasSignal(channel.kHz)) continue;
    // Found channels are numbered in the order they turn up, not by their number in the plan.
    ++found;
    {
      std::lock_guard<std::mutex> guard(lock_);
      names_.push_back(ChannelName(nameFormat, found));
      // The entry points at the text held in names_, so that string must stay in place as long as
      // the entry is used.
      channels_.push_back({found, channel.kHz, names_.back().c_str()});
    }
    // Told after the lock is released, so the receiver can call Count or Item from the
    // notification.
    tell(scanFound, channel.kHz);
  }
  const bool stopped = stop_;
  scanning_ = false;
  tell(scanEnded, stopped ? 1 : 0);
  if (notify) notify->Release();
}

Integer TTuner::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<Integer>(channels_.size());
}

Integer TTuner::Current() const {
  std::lock_guard<std::mutex> guard(lock_);
  return current_;
}

bool TTuner::Item(Integer index, CHANNEL_LIST_ITEM& item) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (index < 0 || static_cast<size_t>(index) >= channels_.size()) return false;
  item = CHANNEL_LIST_ITEM{};
  item.Number = channels_[index].number;
  item.Name = channels_[index].name;
  item.FrequencyKHz = channels_[index].kHz;
  return true;
}

// The lock is not held while the device is tuned. A failed Tune leaves the earlier selection as it
// was.
bool TTuner::Select(Integer index) {
  Integer kHz;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (index < 0 || static_cast<size_t>(index) >= channels_.size()) return false;
    kHz = channels_[index].kHz;
  }
  if (!Tune(kHz)) return false;
  std::lock_guard<std::mutex> guard(lock_);
  current_ = index;
  return true;
}

}  // namespace deviceimport
