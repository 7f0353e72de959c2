#pragma once
// Inside DeviceImport.so: the device listing (V4L2 capture nodes and the test
// devices) and the test devices' controls. Listing runs on the caller's
// thread; the test controls are read from any thread under their lock.
#include <map>
#include <memory>
#include <mutex>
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
  // TV side: bit i of sources is source 6 + i, bit j of standards is row j
  // of the standards table; the V4L2 inputs of the tuner, S-Video and
  // composite sources (-1: none).
  Integer sources = 0;
  Integer standards = 0;
  int tunerInput = -1;
  int svideoInput = -1;
  int compositeInput = -1;
};

// How a device is set (its audio); one record per device name for the
// module's life, shared by every IDevice handed out for it and read by the
// capture object, so a setting made through one is seen by the others.
struct TDeviceRecord {
  TVideoDeviceInfo info;
  std::mutex lock;
  Integer audioMode = devAudioNone;
  Integer externalDevice = 0;
  Integer externalInput = 0;
  // A tuner's country (index in the countries table), standard (V4L2 bits,
  // 0: the country's) and video source.
  Integer country = 0;
  Integer standard = 0;
  Integer source = atvSourceAntenna;
  // A test device's picture controls by V4L2 id (a V4L2 node keeps its own).
  std::map<Integer, Integer> controls;
};
// The record of the device (made with its default audio mode on first use;
// the listing's info is kept up to date).
std::shared_ptr<TDeviceRecord> DeviceRecord(const TVideoDeviceInfo& info);

// The capture nodes video* in devFolder that capture video, in node order.
std::vector<TVideoDeviceInfo> ListV4L2Devices(const std::string& devFolder);

// The device Init is given by name: a listed V4L2 node, or a test device
// while the test devices are on and it has not vanished.
bool FindVideoDevice(const std::string& name, TVideoDeviceInfo& info);

// Whether the program setting Capture/TestDevice is on.
bool TestDevicesEnabled();
// The test devices that have not vanished.
std::vector<TVideoDeviceInfo> ListTestDevices();

// Whether a test device was told to fail the call (false for other devices).
bool TestCallFails(const std::string& device, const char* call);
bool TestDeviceVanished(const std::string& device);
bool TestRecordRefused(const std::string& device);
// The kHz of the channels the test tuner finds.
std::vector<Integer> TestChannels(const std::string& device);

// A V4L2 node opened for a few calls (its capture may hold it open too);
// closed when it goes. Fd() is negative when it could not be opened.
class TNode {
public:
  explicit TNode(const std::string& path);
  ~TNode();
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;
  int Fd() const { return fd_; }

private:
  int fd_;
};

// Makes a capture object answering iid.
HRESULT CreateCapture(const GUID& iid, void** obj);

// The program's log, prefixed with the module.
void Log(const std::string& text);

}  // namespace deviceimport
