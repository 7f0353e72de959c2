// DeviceImport.so: a sound-only recording, encoded by libavcodec's LAME
// encoder into libavformat's MP3 muxer (which writes the Xing header).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdio>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "companions/DeviceImport/Recorder.h"
#include "companions/DeviceImport/SoundRecorder.h"
#include "mediatime/MediaOwners.h"

namespace deviceimport {

// As with the video rates, 0 marks an unknown quality and Open refuses it.
Int64 SoundBitRate(Integer quality) {
  switch (quality) {
    case recQualityGood: return 128000;
    case recQualityBetter: return 160000;
    case recQualityBest: return 192000;
    default: return 0;
  }
}

// Samples go from Add into queued_, from there through Run into held, and from held through
// EncodeHeld into the file. Only the first step needs the lock.
struct TSoundRecorder::TState {
  // In the order made, so they go in reverse: the file last.
  media::OutputFilePtr file;
  media::CodecContextPtr encoder;
  media::FramePtr frame;
  media::PacketPtr packet;
  AVStream* stream = nullptr;
  Integer channels = 0;
  int frameSamples = 0;
  std::vector<float> held;  // interleaved samples not yet encoded
  Int64 samplesWritten = 0;
  bool failed = false;
};

TSoundRecorder::TSoundRecorder() = default;

TSoundRecorder::~TSoundRecorder() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Set under the lock so that the writer cannot miss it between testing its condition and going
    // to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (state_) {
    state_.reset();
    std::remove(partial_.c_str());
  }
}

bool TSoundRecorder::Open(const std::string& path, Integer rate, Integer channels, Integer quality) {
  const Int64 bitRate = SoundBitRate(quality);
  if (bitRate == 0 || rate <= 0 || channels < 1 || channels > 2 || path.empty()) return false;
  path_ = path;
  partial_ = path + ".part";
  auto s = std::make_unique<TState>();
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mp3", partial_.c_str()) < 0 || !out) return false;
  s->file.reset(out);
  // Asked for by name because the frames are set up for this encoder's planar floats; a libavcodec
  // built without it ends in the log line below.
  const AVCodec* lame = avcodec_find_encoder_by_name("libmp3lame");
  if (!lame) {
    Log("no MP3 encoder");
    return false;
  }
  s->encoder.reset(avcodec_alloc_context3(lame));
  if (!s->encoder) return false;
  AVCodecContext* a = s->encoder.get();
  a->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // There is no resampler here, so a rate that MP3 does not know is refused when the encoder
  // opens.
  a->sample_rate = rate;
  av_channel_layout_default(&a->ch_layout, channels);
  a->bit_rate = bitRate;
  a->time_base = {1, rate};
  if (avcodec_open2(a, lame, nullptr) < 0) {
    Log("the MP3 encoder refuses " + std::to_string(rate) + " Hz");
    return false;
  }
  s->stream = avformat_new_stream(out, nullptr);
  if (!s->stream || avcodec_parameters_from_context(s->stream->codecpar, a) < 0) return false;
  s->stream->time_base = a->time_base;
  s->channels = channels;
  s->frameSamples = a->frame_size > 0 ? a->frame_size : 1152;
  s->frame.reset(av_frame_alloc());
  s->packet.reset(av_packet_alloc());
  if (!s->frame || !s->packet) return false;
  if (!StartOutputFile(out, partial_)) return false;
  // Set before the thread starts, since Run and Add both read it.
  state_ = std::move(s);
  try {
    writer_ = std::thread([this] { Run(); });
  } catch (...) {
    state_.reset();
    std::remove(partial_.c_str());
    return false;
  }
  return true;
}

// Only copies, so the audio thread does not wait for encoding or the disk. 480 stereo frames add
// 960 values; what comes after the stop is dropped.
void TSoundRecorder::Add(const float* samples, Integer frames) {
  if (frames <= 0 || !samples) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stop_ || !state_) return;
    queued_.insert(queued_.end(), samples, samples + size_t(frames) * size_t(state_->channels));
  }
  wake_.notify_one();
}

void TSoundRecorder::Run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return stop_ || !queued_.empty(); });
    // Stopping alone is not enough: the queue must be empty too, so the last samples still reach
    // held.
    if (queued_.empty() && stop_) return;
    std::vector<float> taken;
    // Takes the whole queue at once and leaves an empty one, which keeps the lock short; encoding
    // then runs unlocked.
    taken.swap(queued_);
    guard.unlock();
    TState* s = state_.get();
    s->held.insert(s->held.end(), taken.begin(), taken.end());
    if (!s->failed && !EncodeHeld(false)) s->failed = true;
    guard.lock();
  }
}

// Called by the writer with last false, and by Finish with last true once the writer has been
// joined, so the two calls never overlap.
bool TSoundRecorder::EncodeHeld(bool last) {
  TState* s = state_.get();
  AVCodecContext* a = s->encoder.get();
  const size_t channels = size_t(s->channels);
  size_t used = 0;
  for (;;) {
    // Counted in frames, not values: 6000 stereo values are 3000 frames. With 1152 to an encoder
    // frame, two are encoded and 696 frames stay, or go out as a short third when last is true.
    const size_t left = (s->held.size() - used) / channels;
    if (left == 0 || (left < size_t(s->frameSamples) && !last)) break;
    // The encoder takes a short frame only as the last one.
    const int n = int(std::min(left, size_t(s->frameSamples)));
    AVFrame* f = s->frame.get();
    // The encoder may keep a reference to the previous buffer, so each round drops it and
    // allocates a new one.
    av_frame_unref(f);
    f->format = AV_SAMPLE_FMT_FLTP;
    f->nb_samples = n;
    f->sample_rate = a->sample_rate;
    if (av_channel_layout_copy(&f->ch_layout, &a->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) return false;
    for (size_t c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(f->data[c]);
      // Picks channel c out of the interleaved run and limits it to full scale, which float
      // samples may exceed.
      for (int i = 0; i < n; ++i) plane[i] = std::clamp(s->held[used + size_t(i) * channels + c], -1.0f, 1.0f);
    }
    f->pts = s->samplesWritten;
    s->samplesWritten += n;
    used += size_t(n) * channels;
    if (!EncodeInto(s->file.get(), a, s->stream, f, s->packet.get())) return false;
  }
  // Removed once after the loop, so the remainder is moved only one time.
  s->held.erase(s->held.begin(), s->held.begin() + std::ptrdiff_t(used));
  return true;
}

bool TSoundRecorder::Finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();  // it writes everything queued before it ends
  if (!state_) return false;
  TState* s = state_.get();
  // The order matters: after a failure nothing more is encoded, and samplesWritten is tested only
  // once the rest has been added to it.
  bool ok = !s->failed && EncodeHeld(true) && s->samplesWritten > 0;  // a take that heard nothing is none
  if (ok) ok = EncodeInto(s->file.get(), s->encoder.get(), s->stream, nullptr, s->packet.get());
  if (ok) ok = av_write_trailer(s->file.get()) == 0;
  state_.reset();  // closes the file
  return NameFinishedFile(ok, partial_, path_);
}

}  // namespace deviceimport
