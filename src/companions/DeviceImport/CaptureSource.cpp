// DeviceImport.so: a capture device read on its own thread through
// libavdevice, its frames shown in a window and kept for grabs.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <mutex>

#include "companions/DeviceImport/CaptureSource.h"
#include "companions/DeviceImport/Recorder.h"
#include "mediatime/MediaOwners.h"
#include "core/AppMessages.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

namespace deviceimport {

// Opens a capture device through FFmpeg, decodes its pictures on a separate thread and passes them
// to the recorder, the latest-frame copy and the target window. Open must succeed before Start,
// since it fills this state, which the thread then uses without a lock. Stop joins the thread and
// leaves the device open for another Start, unless the device was lost. lock_ guards the target,
// the recorder and the latest frame, which callers touch while the thread runs. The decoder is
// declared after the file, so it is freed before it.
struct TCaptureSource::TState {
  media::InputFilePtr file;
  media::CodecContextPtr decoder;
  int stream = -1;
};

TCaptureSource::TInput TCaptureSource::InputFor(const TVideoDeviceInfo& device) {
  if (device.test) {
    // Paced to real time as a device is, so the reading thread idles between frames.
    const char* picture = device.type == devTypeTV ? "smptebars" : "testsrc2";
    return {"lavfi", std::string(picture) + "=size=320x240:rate=25,realtime"};
  }
  return {"video4linux2", device.name};
}

TCaptureSource::TCaptureSource(TVideoDeviceInfo device, HWND videoWindow)
    : device_(std::move(device)), videoWindow_(videoWindow), target_(videoWindow) {}

// The thread works on this object's members, so it has to be joined before they go; destroying a
// std::thread that is still joinable ends the program.
TCaptureSource::~TCaptureSource() { Stop(); }

bool TCaptureSource::Open() {
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });
  const TInput input = InputFor(device_);
  const AVInputFormat* format = av_find_input_format(input.format.c_str());
  if (!format) {
    Log("no input format " + input.format);
    return false;
  }
  // Everything is built in a local state and moved to state_ only at the end. A failed Open
  // therefore frees what it had opened and gives Start nothing new to run on.
  auto state = std::make_unique<TState>();
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, input.url.c_str(), format, nullptr) < 0) {
    Log("cannot open " + device_.name);
    return false;
  }
  state->file.reset(raw);
  if (avformat_find_stream_info(state->file.get(), nullptr) < 0) return false;
  const AVCodec* codec = nullptr;
  state->stream = av_find_best_stream(state->file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (state->stream < 0 || !codec) return false;
  state->decoder.reset(avcodec_alloc_context3(codec));
  if (!state->decoder ||
      avcodec_parameters_to_context(state->decoder.get(), state->file->streams[state->stream]->codecpar) < 0 ||
      avcodec_open2(state->decoder.get(), codec, nullptr) < 0)
    return false;
  width_ = state->decoder->width;
  height_ = state->decoder->height;
  if (width_ <= 0 || height_ <= 0) return false;
  state_ = std::move(state);
  return true;
}

bool TCaptureSource::Start() {
  if (!state_ || running_ || lostReported_) return false;  // a lost device stays lost
  // Assigning to a std::thread that is still joinable ends the program, so a finished thread has
  // to be joined first.
  if (thread_.joinable()) thread_.join();  // a thread that ended on its own (the device was lost)
  stop_ = false;
  // Set before the thread exists, because Run clears it when it ends; setting it afterwards could
  // overwrite that and show a dead thread as running.
  running_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    running_ = false;
    return false;
  }
  return true;
}

void TCaptureSource::Stop() {
  stop_ = true;
  // The thread checks stop_ between reads, so this waits until the av_read_frame in progress
  // returns.
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

bool TCaptureSource::Running() const { return running_; }

void TCaptureSource::SetTarget(HWND window) {
  std::lock_guard<std::mutex> guard(lock_);
  target_ = window;
}

void TCaptureSource::SetRecorder(TRecorder* recorder) {
  // Run holds this lock during AddVideo, so the call returns only when no picture is being added
  // to the previous recorder.
  std::lock_guard<std::mutex> guard(lock_);
  recorder_ = recorder;
}

bool TCaptureSource::LatestFrame(TCaptureFrame& frame) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!haveLatest_) return false;
  frame = latest_;
  return true;
}

void TCaptureSource::Run() {
  media::PacketPtr packet(av_packet_alloc());
  media::FramePtr decoded(av_frame_alloc());
  media::ScalerPtr scaler;
  int scalerW = 0, scalerH = 0, scalerFormat = -1;
  TCaptureFrame frame;
  bool lost = false;
  while (packet && decoded && !stop_) {
    if (device_.test && TestDeviceVanished(device_.name)) {
      lost = true;
      break;
    }
    const int read = av_read_frame(state_->file.get(), packet.get());
    if (read == AVERROR(EAGAIN)) continue;
    if (read < 0) {
      // A read error while a stop is under way is part of the stop and is not reported as a lost
      // device.
      lost = !stop_;
      break;
    }
    if (packet->stream_index != state_->stream) {
      av_packet_unref(packet.get());
      continue;
    }
    const int sent = avcodec_send_packet(state_->decoder.get(), packet.get());
    av_packet_unref(packet.get());
    // EAGAIN means the decoder has pictures waiting to be taken out, so it goes on to the receive
    // loop instead of skipping it.
    if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged frame; the next one may decode
    while (avcodec_receive_frame(state_->decoder.get(), decoded.get()) == 0) {
      const int w = decoded->width, h = decoded->height;
      {
        std::lock_guard<std::mutex> guard(lock_);
        const AVRational tb = state_->file->streams[state_->stream]->time_base;
        // The recorder gets the picture in the decoder's own format, before the conversion, with
        // the stream's time base for its timestamps.
        if (recorder_) recorder_->AddVideo(decoded.get(), tb.num, tb.den);
      }
      // The scaler keeps the size and only converts to BGRA. It is made anew when the size or
      // pixel format changes, as it is bound to both.
      if (!scaler || w != scalerW || h != scalerH || decoded->format != scalerFormat) {
        scaler.reset(sws_getContext(w, h, static_cast<AVPixelFormat>(decoded->format), w, h, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
        scalerW = w;
        scalerH = h;
        scalerFormat = decoded->format;
      }
      if (!scaler) {
        av_frame_unref(decoded.get());
        continue;
      }
      frame.width = w;
      frame.height = h;
      frame.pixels.resize(static_cast<size_t>(w) * h);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(frame.pixels.data())};
      // Four bytes a pixel and no padding: a row 320 pixels wide takes 1280 bytes, matching the
      // tightly sized pixel vector.
      const int strides[1] = {w * 4};
      sws_scale(scaler.get(), decoded->data, decoded->linesize, 0, h, planes, strides);
      av_frame_unref(decoded.get());
      HWND target;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // The copy is made under the lock because LatestFrame may be reading. The drawing below
        // uses the thread's own frame, so the lock is not held meanwhile.
        latest_ = frame;
        haveLatest_ = true;
        target = target_;
      }
      SetWindowVideoFrame(target, w, h, reinterpret_cast<const DWORD*>(frame.pixels.data()));
    }
  }
  // Lost and stopped before the window hears of it, so it finds the device
  // stopped and unable to start again; reported once.
  const bool report = lost && !lostReported_.exchange(true);
  running_ = false;
  if (report) {
    Log("device lost: " + device_.name);
    PostMessage(videoWindow_, WM_DEVICELOST, 0, 0);
  }
}

}  // namespace deviceimport
