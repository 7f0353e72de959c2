#pragma once
// Inside DeviceImport.so: one opened capture device read on a thread of its
// own. The device (V4L2 through libavdevice, or the test device's lavfi
// sources) is opened on the caller's thread; Start runs the reading thread,
// which decodes each frame to 32-bit pixels, hands it to the frame target
// window and keeps it as the latest frame. When the device stops answering
// the thread posts WM_DEVICELOST once to the video window and ends.
//
// Calls come from one thread (the program's main thread); the reading
// thread shares only the latest frame, the target window and the stop flag,
// under the source's lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "companions/DeviceImport/DeviceImportInternal.h"

namespace deviceimport {

// A decoded picture: 0xAARRGGBB, rows top to bottom without padding.
struct TCaptureFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class TCaptureSource {
public:
  // The input for the device: libavdevice's format and URL.
  struct TInput {
    std::string format;
    std::string url;
  };
  static TInput InputFor(const TVideoDeviceInfo& device);

  TCaptureSource(TVideoDeviceInfo device, HWND videoWindow);
  ~TCaptureSource();
  TCaptureSource(const TCaptureSource&) = delete;
  TCaptureSource& operator=(const TCaptureSource&) = delete;

  // Opens the device and its decoder; false when it cannot be.
  bool Open();
  bool Start();
  void Stop();
  bool Running() const;
  // Frames go to the window from now on (the video window, or the full-screen one).
  void SetTarget(HWND window);
  // Each decoded picture also goes to the recorder from now on (nil: to none).
  void SetRecorder(class TRecorder* recorder);
  // The latest frame; false before the first.
  bool LatestFrame(TCaptureFrame& frame) const;
  // The device's picture size (after Open).
  int Width() const { return width_; }
  int Height() const { return height_; }
  const TVideoDeviceInfo& Device() const { return device_; }

private:
  struct TState;
  void Run();

  TVideoDeviceInfo device_;
  HWND videoWindow_;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<TState> state_;  // the media handles, used by the reading thread while it runs
  mutable std::mutex lock_;
  HWND target_;
  class TRecorder* recorder_ = nullptr;
  TCaptureFrame latest_;
  bool haveLatest_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> lostReported_{false};
  std::thread thread_;
};

}  // namespace deviceimport
