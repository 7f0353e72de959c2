#pragma once
// What the voice-over recorder and its device settings share about the
// capture component's audio side: an audio device's input lines, which line
// a recording uses, and opening the capture object on a device.
//
// The input rule: the stored device's stored input line when it has one
// (and the device has that line), otherwise the device's microphone line.
// A user who chose another device, or never chose one, records from the
// microphone of the device that is opened.
//
// Main thread only; the interfaces are the caller's.
#include <vector>

#include "companions/include/DeviceImport_TLB.h"

class TRecordCfgXMLParse;

// The audio device the recorder's capture object is opened on, and its
// index in the manager's audio devices.
struct TRecordDevice {
  TComPtr<IDevice> Device;
  Integer Index = 0;
};

struct TAudioInputs {
  std::vector<UnicodeString> Names;
  Integer Microphone = 0;  // the microphone line's index (0 when not told)
};
// The device's input lines; none when it answers no input list.
TAudioInputs ReadAudioInputs(IDevice* device);

// The stored device index (0 when absent, negative or not listed among
// count devices).
Integer StoredRecordDevice(const TRecordCfgXMLParse* settings, Integer count);
// The input line to record device deviceIndex from, by the rule above.
Integer RecordInputFor(const TRecordCfgXMLParse* settings, Integer deviceIndex, const TAudioInputs& inputs);

// Closes the capture object and opens it on the device (type 3); on
// success starts reading when preview is set and selects the input line.
// The capture object posts WM_DEVICELOST to lossWindow (when there is one)
// if the device goes away. False when the device could not be opened.
bool OpenAudioCaptureDevice(IDeviceCapture* capture, IDevice* device, Integer input, bool preview,
                            HWND lossWindow);
// The capture object's IAudioCaptureControl.SelectInput (nothing without one).
void SelectAudioInput(IDeviceCapture* capture, Integer input);
// The capture object's IAudioCaptureControl.SetMonitorMute (0: the input is
// heard through the speakers).
void SetAudioMonitorMute(IDeviceCapture* capture, bool mute);
