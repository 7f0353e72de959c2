#pragma once
// Inside DeviceImport.so: the adjustable controls of a capture device. A
// V4L2 node's are read and set through a descriptor of its own (the node may
// be open for capture at the same time); the test devices have a brightness
// and a contrast kept in their device record. Called on the capture
// object's caller's thread.
#include <string>
#include <vector>

#include "companions/DeviceImport/DeviceImportInternal.h"

namespace deviceimport {

struct TDeviceControl {
  Integer id = 0;
  std::u16string name;
  Integer minimum = 0, maximum = 0, step = 1, def = 0, value = 0;
};

// The device's integer and on/off controls that can be set, in the
// device's order; false when the device cannot be asked.
bool ListDeviceControls(const TVideoDeviceInfo& device, std::vector<TDeviceControl>& controls);
// Sets the control (the value clamped to its range and step); false for a
// control the device has not, or when the device refuses.
bool SetDeviceControl(const TVideoDeviceInfo& device, Integer id, Integer value);

// A value brought into the control's range and onto its steps from the minimum.
Integer ClampControlValue(const TDeviceControl& control, Integer value);

}  // namespace deviceimport
