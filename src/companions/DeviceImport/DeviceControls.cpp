// DeviceImport.so: the adjustable controls of a capture device.
#include "companions/DeviceImport/DeviceControls.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace deviceimport {

namespace {

// The test devices' controls: id, name, range, step, default.
struct TTestControl {
  Integer id;
  const char16_t* name;
  Integer minimum, maximum, step, def;
};
constexpr TTestControl kTestControls[] = {
    {V4L2_CID_BRIGHTNESS, u"Brightness", 0, 255, 1, 128},
    {V4L2_CID_CONTRAST, u"Contrast", 0, 127, 1, 64},
};

// The request on the node, tried again when a signal interrupted it.
bool Ioctl(const TNode& node, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(node.Fd(), request, arg);
  while (r < 0 && errno == EINTR);
  return r == 0;
}

bool ListNodeControls(const std::string& path, std::vector<TDeviceControl>& controls) {
  TNode node(path);
  if (node.Fd() < 0) return false;
  v4l2_queryctrl query;
  std::memset(&query, 0, sizeof query);
  // With this flag the driver answers with the next control above the given id, so starting from 0
  // walks all of them in rising order until the request fails.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (Ioctl(node, VIDIOC_QUERYCTRL, &query)) {
    const bool settable = !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY));
    const bool slider = query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN;
    if (settable && slider && query.maximum > query.minimum) {
      // Preset to the default, so a control whose value cannot be read is still listed, with its
      // default as the value.
      v4l2_control current{query.id, query.default_value};
      Ioctl(node, VIDIOC_G_CTRL, &current);
      TDeviceControl c;
      c.id = static_cast<Integer>(query.id);
      const char* name = reinterpret_cast<const char*>(query.name);
      // The name is a fixed array; strnlen bounds the read should no terminator be in it.
      c.name = UTF8ToString(std::string(name, strnlen(name, sizeof query.name)));
      c.minimum = query.minimum;
      c.maximum = query.maximum;
      // ClampControlValue divides by the step, so a step of 0 must not get through.
      c.step = query.step > 0 ? query.step : 1;
      c.def = query.default_value;
      c.value = current.value;
      controls.push_back(std::move(c));
    }
    // The driver has replaced the id with that of the control it found; without the flag the next
    // request would ask for that same control again.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  return true;
}

}  // namespace

// Rounds to the nearest step counted from the minimum. With range 0 to 19 and step 10, 13 gives
// (13 + 5) / 10 = 1 step, so 10, while 16 gives 2 steps, so 20, which is cut to 19. The sums are
// 64-bit because a range may span more than an Integer holds.
Integer ClampControlValue(const TDeviceControl& control, Integer value) {
  if (value <= control.minimum) return control.minimum;
  if (value >= control.maximum) return control.maximum;
  const Int64 steps = (static_cast<Int64>(value) - control.minimum + control.step / 2) / control.step;
  const Int64 snapped = control.minimum + steps * control.step;
  return static_cast<Integer>(snapped > control.maximum ? control.maximum : snapped);
}

bool ListDeviceControls(const TVideoDeviceInfo& device, std::vector<TDeviceControl>& controls) {
  controls.clear();
  if (!device.test) return ListNodeControls(device.name, controls);
  // DeviceRecord locks the record itself for a moment, so it has to be called before the guard
  // below is taken; the mutex is not recursive.
  const auto record = DeviceRecord(device);
  std::lock_guard<std::mutex> guard(record->lock);
  for (const TTestControl& t : kTestControls) {
    const auto kept = record->controls.find(t.id);
    controls.push_back({t.id, t.name, t.minimum, t.maximum, t.step, t.def,
                        kept != record->controls.end() ? kept->second : t.def});
  }
  return true;
}

// Lists the controls afresh to get the range for the clamping, so an id that the listing left out,
// such as a read-only control, ends in false.
bool SetDeviceControl(const TVideoDeviceInfo& device, Integer id, Integer value) {
  std::vector<TDeviceControl> controls;
  if (!ListDeviceControls(device, controls)) return false;
  for (const TDeviceControl& c : controls) {
    if (c.id != id) continue;
    const Integer clamped = ClampControlValue(c, value);
    if (device.test) {
      const auto record = DeviceRecord(device);
      std::lock_guard<std::mutex> guard(record->lock);
      record->controls[id] = clamped;
      return true;
    }
    TNode node(device.name);
    v4l2_control set{static_cast<__u32>(id), clamped};
    return node.Fd() >= 0 && Ioctl(node, VIDIOC_S_CTRL, &set);
  }
  return false;
}

}  // namespace deviceimport
