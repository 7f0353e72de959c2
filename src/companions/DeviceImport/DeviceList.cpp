// DeviceImport.so: which capture devices there are. V4L2 nodes are asked
// for their capabilities and inputs; a camera's own sound is the sound card
// on the same USB device, found through udev. The test devices come from
// FFmpeg's lavfi sources and are steered by the test controls.
#include <fcntl.h>
#include <libudev.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace deviceimport {

void Log(const std::string& text) { NvLog(UTF8ToString("DeviceImport: " + text)); }

namespace {

// Deleter for a descriptor kept on the heap. A failed open leaves -1 there, which must not be
// closed, but the integer still has to be freed.
struct TFdCloser {
  void operator()(const int* fd) const {
    if (*fd >= 0) ::close(*fd);
    delete fd;
  }
};

struct TUdevRelease {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
template <class T>
using TUdevPtr = std::unique_ptr<T, TUdevRelease>;

// The USB device (its sys path) a device of subsystem/sysname sits on; ""
// when it is not on USB.
std::string UsbParentPath(udev* u, const char* subsystem, const std::string& sysname) {
  TUdevPtr<udev_device> device(udev_device_new_from_subsystem_sysname(u, subsystem, sysname.c_str()));
  if (!device) return {};
  // The parent is owned by the child: not released on its own.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
  const char* path = usb ? udev_device_get_syspath(usb) : nullptr;
  // The path belongs to the device, which is released on return; it is copied into the returned
  // string before that happens.
  return path ? path : "";
}

// The ALSA device of the sound card on the USB device at usbPath; "" when
// there is none.
std::string SoundCardOn(udev* u, const std::string& usbPath) {
  TUdevPtr<udev_enumerate> cards(udev_enumerate_new(u));
  if (!cards) return {};
  udev_enumerate_add_match_subsystem(cards.get(), "sound");
  // Keeps to the card entries; the sound subsystem also lists PCM and control nodes, which have no
  // card number after the prefix.
  udev_enumerate_add_match_sysname(cards.get(), "card*");
  udev_enumerate_scan_devices(cards.get());
  for (udev_list_entry* e = udev_enumerate_get_list_entry(cards.get()); e; e = udev_list_entry_get_next(e)) {
    const std::string sysname = std::filesystem::path(udev_list_entry_get_name(e)).filename();
    // The first card on the same USB device wins. Dropping the four letters of "card" leaves the
    // number: card2 becomes hw:2.
    if (UsbParentPath(u, "sound", sysname) == usbPath) return "hw:" + sysname.substr(4);
  }
  return {};
}

// Lowers just the name, so the part must be given in lower case to be found.
bool NameHas(const char* name, const char* part) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(part) != std::string::npos;
}

// The type, sources and standards of a capture node from its inputs, bus
// and capabilities.
void ReadNodeInputs(int fd, const char* busInfo, __u32 caps, TVideoDeviceInfo& info) {
  // Drivers number their inputs from 0 and refuse the first index past the end, which ends the
  // loop; 64 bounds it for a driver that never refuses.
  for (__u32 i = 0; i < 64; ++i) {
    v4l2_input input{};
    input.index = i;
    if (ioctl(fd, VIDIOC_ENUMINPUT, &input) != 0) break;
    const char* name = reinterpret_cast<const char*>(input.name);
    // The first input of each kind is kept; a later one of the same kind changes neither the index
    // nor the mask. The type decides for a tuner, the name for S-Video and composite.
    if (input.type == V4L2_INPUT_TYPE_TUNER && info.tunerInput < 0) {
      info.tunerInput = static_cast<int>(i);
      info.sources |= 0x3;  // cable and antenna
    } else if ((NameHas(name, "s-video") || NameHas(name, "svideo")) && info.svideoInput < 0) {
      info.svideoInput = static_cast<int>(i);
      info.sources |= 0x8;
    } else if (NameHas(name, "composite") && info.compositeInput < 0) {
      info.compositeInput = static_cast<int>(i);
      info.sources |= 0x10;
    }
  }
  // A radio is known from the capabilities and has no input index of its own.
  if (caps & V4L2_CAP_RADIO) info.sources |= 0x4;
  v4l2_std_id offered = 0;
  for (__u32 i = 0; i < 64; ++i) {
    v4l2_standard standard{};
    standard.index = i;
    if (ioctl(fd, VIDIOC_ENUMSTD, &standard) != 0) break;
    offered |= standard.id;
  }
  // Turns the union of the driver's standards into a mask of table rows: if rows 0 and 2 share a
  // bit with it, the result is 1 + 4 = 5.
  for (size_t j = 0; j < std::size(kAtvStandards); ++j)
    if (offered & kAtvStandards[j].Standard) info.standards |= 1 << j;
  // The tuner is tested before the bus, so a TV stick on USB is a TV device and not a camera.
  info.type = info.tunerInput >= 0                       ? devTypeTV
              : std::strncmp(busInfo, "usb-", 4) == 0 ? devTypeCamera
                                                        : devTypeOther;
}

}  // namespace

std::vector<TVideoDeviceInfo> ListV4L2Devices(const std::string& devFolder) {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code error;
  // A folder that cannot be opened sets the error and gives no entries, so the list is simply
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator(devFolder, error)) {
    const std::string file = entry.path().filename();
    // A bare "video" has to go here: its empty rest would pass the digit test below and std::stoi
    // would throw on it.
    if (file.rfind("video", 0) != 0 || file.size() == 5) continue;
    const std::string digits = file.substr(5);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    nodes.emplace_back(std::stoi(digits), file);
  }
  // Sorted by number, since by text video10 would come before video2.
  std::sort(nodes.begin(), nodes.end());
  TUdevPtr<udev> u(udev_new());
  std::vector<TVideoDeviceInfo> devices;
  for (const auto& [number, file] : nodes) {
    const std::string path = devFolder + "/" + file;
    std::unique_ptr<int, TFdCloser> fd(new int(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)));
    // A node that cannot be opened, or that does not answer the capability request, is left out
    // without failing the listing.
    if (*fd < 0) continue;
    v4l2_capability cap{};
    if (ioctl(*fd, VIDIOC_QUERYCAP, &cap) != 0) continue;
    // capabilities describes the whole device and device_caps this one node. Without the choice, a
    // camera's metadata node would pass for a capture node because its sibling captures video.
    const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
    TVideoDeviceInfo info;
    info.name = path;
    info.listText = std::string(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
    const std::string bus(reinterpret_cast<const char*>(cap.bus_info), strnlen(reinterpret_cast<const char*>(cap.bus_info), sizeof cap.bus_info));
    ReadNodeInputs(*fd, bus.c_str(), caps, info);
    if (u) {
      const std::string usb = UsbParentPath(u.get(), "video4linux", file);
      // The test for an empty path matters: a sound card that is not on USB also has an empty
      // parent path, so a node off USB would be given the first such card as its own sound.
      if (!usb.empty()) info.audioCard = SoundCardOn(u.get(), usb);
      info.ownAudio = !info.audioCard.empty();
    }
    devices.push_back(std::move(info));
  }
  return devices;
}

// Lists the devices again instead of trusting an earlier listing, so a node unplugged since is not
// found. The prefix chooses the listing, and the whole name must then match. When nothing matches,
// info is left as it was.
bool FindVideoDevice(const std::string& name, TVideoDeviceInfo& info) {
  std::vector<TVideoDeviceInfo> devices;
  if (name.rfind("test:", 0) == 0) {
    if (TestDevicesEnabled()) devices = ListTestDevices();
  } else if (name.rfind("/dev/", 0) == 0) {
    devices = ListV4L2Devices(std::filesystem::path(name).parent_path());
  }
  for (TVideoDeviceInfo& device : devices)
    if (device.name == name) {
      info = std::move(device);
      return true;
    }
  return false;
}

namespace {
// Guards the table of records. Locks nest in one order: gTestLock, then this one, then a record's
// own lock. DeviceImportTestControl takes the first two and DeviceRecord the last two; taking them
// the other way round could deadlock.
std::mutex gRecordLock;
std::vector<std::shared_ptr<TDeviceRecord>>& Records() {
  static std::vector<std::shared_ptr<TDeviceRecord>> records;
  return records;
}
}  // namespace

// Finds the record by name under the table's lock, so two threads asking for one device cannot
// each make a record. A known record gets the new info but keeps its settings: a changed audio
// mode survives a new listing, even if the sound card has gone.
std::shared_ptr<TDeviceRecord> DeviceRecord(const TVideoDeviceInfo& info) {
  std::lock_guard<std::mutex> guard(gRecordLock);
  std::vector<std::shared_ptr<TDeviceRecord>>& records = Records();
  for (const auto& record : records)
    if (record->info.name == info.name) {
      std::lock_guard<std::mutex> recordGuard(record->lock);
      record->info = info;
      return record;
    }
  auto record = std::make_shared<TDeviceRecord>();
  record->info = info;
  record->audioMode = info.ownAudio ? devAudioOwn : devAudioNone;
  if (!(info.sources & 0x3)) {
    // Without a tuner the first source it has.
    for (Integer i = 2; i < 5; ++i)
      if (info.sources & (1 << i)) {
        // For sources 0x18 the first bit found is 3, so the source becomes atvSourceCable + 3,
        // S-Video. With no bit set, as for a plain camera, the record keeps its initial antenna.
        record->source = atvSourceCable + i;
        break;
      }
  }
  records.push_back(record);
  return record;
}

// ---- test devices ---------------------------------------------------------------------------

namespace {

// What the test control has asked of one device. A device without an entry behaves normally, the
// same as with an entry in this initial state.
struct TTestState {
  std::set<std::string> failing;
  bool vanished = false;
  bool refuseRecord = false;
  std::vector<Integer> channels;
};

std::mutex gTestLock;
std::map<std::string, TTestState>& TestStates() {
  static std::map<std::string, TTestState> states;
  return states;
}

std::string TestName(const char16_t* name) { return UTF8Encode(std::u16string_view(name)); }

}  // namespace

// Off as well when the program has no configuration loaded.
bool TestDevicesEnabled() { return ProgramConfig && ProgramConfig->GetBool(u"Capture", u"TestDevice", false); }

std::vector<TVideoDeviceInfo> ListTestDevices() {
  std::vector<TVideoDeviceInfo> devices;
  TVideoDeviceInfo camera;
  camera.name = TestName(DeviceImportTestCamera);
  camera.listText = "Test Camera";
  camera.type = devTypeCamera;
  camera.ownAudio = true;
  // Not an ALSA name here but the description of a lavfi source: a 440 Hz tone at 48 kHz.
  camera.audioCard = "sine=frequency=440:sample_rate=48000";
  camera.test = true;
  TVideoDeviceInfo tuner;
  tuner.name = TestName(DeviceImportTestTuner);
  tuner.listText = "Test Tuner";
  tuner.type = devTypeTV;
  tuner.test = true;
  // Bits 0 to 4, so the test tuner offers every source that ReadNodeInputs can report.
  tuner.sources = 0x1F;
  // Sets one bit for each row of the table: three rows would give (1 << 3) - 1 = 7.
  tuner.standards = (1 << std::size(kAtvStandards)) - 1;
  for (TVideoDeviceInfo* info : {&camera, &tuner})
    if (!TestDeviceVanished(info->name)) devices.push_back(*info);
  return devices;
}

// A failed open is kept as a negative descriptor instead of thrown, so callers have to look at
// Fd() first. Close-on-exec keeps the node from staying open in a program started meanwhile.
TNode::TNode(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}

TNode::~TNode() {
  if (fd_ >= 0) ::close(fd_);
}

// Searches with find, here and in the functions below, because indexing the map would add an entry
// for each name merely asked about.
bool TestCallFails(const std::string& device, const char* call) {
  std::lock_guard<std::mutex> guard(gTestLock);
  const auto found = TestStates().find(device);
  return found != TestStates().end() && found->second.failing.count(call) != 0;
}

bool TestDeviceVanished(const std::string& device) {
  std::lock_guard<std::mutex> guard(gTestLock);
  const auto found = TestStates().find(device);
  return found != TestStates().end() && found->second.vanished;
}

bool TestRecordRefused(const std::string& device) {
  std::lock_guard<std::mutex> guard(gTestLock);
  const auto found = TestStates().find(device);
  return found != TestStates().end() && found->second.refuseRecord;
}

// Returns a copy made under the lock, so the caller can walk it while the test control sets
// another list.
std::vector<Integer> TestChannels(const std::string& device) {
  std::lock_guard<std::mutex> guard(gTestLock);
  const auto found = TestStates().find(device);
  return found != TestStates().end() ? found->second.channels : std::vector<Integer>();
}

}  // namespace deviceimport

LUMIVO_COMPANION_EXPORT HRESULT DeviceImportTestControl(Integer Command, const char* Device, const char* Argument) {
  using namespace deviceimport;
  try {
    std::lock_guard<std::mutex> guard(gTestLock);
    if (Command == devTestReset) {
      TestStates().clear();
      // The test devices' settings go back to their defaults.
      std::lock_guard<std::mutex> records(gRecordLock);
      auto& all = Records();
      // Devices already handed out hold on to their old record; the next DeviceRecord call for the
      // name makes a fresh one, which the two then no longer share.
      all.erase(std::remove_if(all.begin(), all.end(), [](const auto& r) { return r->info.test; }), all.end());
      return S_OK;
    }
    if (!Device || (Device != TestName(DeviceImportTestCamera) && Device != TestName(DeviceImportTestTuner)))
      return E_INVALIDARG;
    // Makes the entry on the first command for the device. It stays even if the argument is
    // refused below, which changes nothing, as an entry in its initial state means normal
    // behaviour.
    TTestState& state = TestStates()[Device];
    switch (Command) {
      case devTestFailCall:
        if (!Argument || !*Argument) return E_INVALIDARG;
        state.failing.insert(Argument);
        return S_OK;
      case devTestVanish:
        state.vanished = true;
        return S_OK;
      case devTestRefuseRecord:
        state.refuseRecord = true;
        return S_OK;
      case devTestChannels: {
        std::vector<Integer> channels;
        // No argument counts as an empty list, which takes the device's channels away.
        std::stringstream list(Argument ? Argument : "");
        std::string item;
        while (std::getline(list, item, ',')) {
          if (item.empty()) continue;
          size_t used = 0;
          const long kHz = std::stol(item, &used);
          // The number must fill the whole item, so "48250x" is refused, and it must fit an
          // Integer. One bad item refuses the command; since the list is built aside, the former
          // channels stay.
          if (used != item.size() || kHz <= 0 || kHz > 0x7FFFFFFF) return E_INVALIDARG;
          channels.push_back(static_cast<Integer>(kHz));
        }
        state.channels = std::move(channels);
        return S_OK;
      }
      default:
        return E_INVALIDARG;
    }
  } catch (...) {
    // std::stol throws on text without a number and on one too large for a long; both end here as
    // a bad argument.
    return E_INVALIDARG;
  }
}
