#pragma once
// Inside DeviceImport.so: the device listing (V4L2 capture nodes and the test
// devices) and the test devices' controls. Listing runs on the caller's
// thread; the test controls are read from any thread under their lock.
#include <string>
#include <vector>

#include "companions/include/DeviceImport_TLB.h"

namespace deviceimport {

// One video device as listed.
struct TVideoDeviceInfo {
  std::string name;      // what Init opens: the node path or a test name
  std::string listText;  // the card's name
  Integer type = devTypeOther;
  bool ownAudio = false;
  std::string audioCard;  // ALSA device of its own sound ("hw:N"), or the test sound
  bool test = false;
};

// The capture nodes video* in devFolder that capture video, in node order.
std::vector<TVideoDeviceInfo> ListV4L2Devices(const std::string& devFolder);

// Whether the program setting Capture/TestDevice is on.
bool TestDevicesEnabled();
// The test devices that have not vanished.
std::vector<TVideoDeviceInfo> ListTestDevices();

// Whether a test device was told to fail the call (false for other devices).
bool TestCallFails(const std::string& device, const char* call);
bool TestDeviceVanished(const std::string& device);
bool TestRecordRefused(const std::string& device);
std::vector<Integer> TestChannels(const std::string& device);

// The program's log, prefixed with the module.
void Log(const std::string& text);

}  // namespace deviceimport
