// DeviceImport.so: a recording, encoded with libavcodec (MPEG-2 video, MP2
// sound) into libavformat's MPEG program stream.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <vector>

#include "companions/DeviceImport/Recorder.h"
#include "mediatime/MediaOwners.h"

namespace deviceimport {

namespace {
// The unit of the video time stamps: a pts of 25 is one second into the recording.
constexpr int kFrameRate = 25;  // MPEG-2 takes only the standard rates; pictures are timed by their capture time
constexpr int kSampleRate = 48000;
}  // namespace

// Zero doubles as the mark of an unknown quality; Open refuses it before it makes anything.
Int64 RecordBitRate(Integer quality) {
  switch (quality) {
    case recQualityGood: return 4000000;
    case recQualityBetter: return 6000000;
    case recQualityBest: return 8000000;
    default: return 0;
  }
}

// Open builds this completely before it becomes state_, so a null state_ means that nothing is
// being recorded. Resetting it frees the encoders and closes the file.
struct TRecorder::TState {
  // In the order made, so they go in reverse: the file last.
  media::OutputFilePtr file;
  media::CodecContextPtr video;
  media::CodecContextPtr audio;
  media::ScalerPtr scaler;
  media::FramePtr picture;
  // Shared by the picture and the sound encoder, so it is used only with the recorder's lock held.
  media::PacketPtr packet;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  // The first picture's time in the device's time base; it is subtracted from later ones so that
  // the recording starts at 0.
  Int64 firstPts = AV_NOPTS_VALUE;
  // Starts at -1 so that the first picture may take 0; a value still below 0 tells Finish that no
  // picture came.
  Int64 lastPts = -1;
  // Stays set once an encode or write fails: both sides then stop encoding and Finish removes the
  // file.
  bool failed = false;
  // The sound side, used by the sound thread only (the muxer under the lock).
  media::InputFilePtr audioInput;
  media::CodecContextPtr audioDecoder;
  int audioIndex = -1;
  media::ResamplerPtr resampler;
  media::FramePtr audioFrame;
  media::PacketPtr audioPacket;
  std::vector<int16_t> pending;  // interleaved stereo samples not yet encoded
  Integer soundChannels = 0;     // sound handed in (AddSound): its channel count
  std::vector<float> doubled;    // handed-in mono as two channels
  // The pts of the next sound frame in 1/48000 s. Sound is timed by counting samples, not by
  // capture time.
  Int64 samplesWritten = 0;
};

TRecorder::TRecorder() = default;

// A recording not finished is dropped. The sound thread is joined first because it uses state_;
// after Finish state_ is null, so the renamed file is left alone.
TRecorder::~TRecorder() {
  stop_ = true;
  if (audio_.joinable()) audio_.join();
  if (state_) {
    state_.reset();
    std::remove(partial_.c_str());
  }
}

// Everything is made in a local state, and the disk is touched only by StartOutputFile near the
// end, so an early return frees what was made and leaves no file.
bool TRecorder::Open(const std::string& path, int width, int height, Integer quality, const TRecordSound& sound) {
  const Int64 bitRate = RecordBitRate(quality);
  if (bitRate == 0 || width <= 0 || height <= 0) return false;
  path_ = path;
  partial_ = path + ".part";
  auto s = std::make_unique<TState>();
  AVFormatContext* out = nullptr;
  // The muxer is named outright, since the ending ".part" says nothing about the format.
  if (avformat_alloc_output_context2(&out, nullptr, "mpeg", partial_.c_str()) < 0 || !out) return false;
  s->file.reset(out);

  const AVCodec* mpeg2 = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!mpeg2) return false;
  s->video.reset(avcodec_alloc_context3(mpeg2));
  if (!s->video) return false;
  AVCodecContext* v = s->video.get();
  // 4:2:0 pictures hold one colour sample for each 2 x 2 pixels, so an odd size is rounded down:
  // 721 becomes 720.
  v->width = width & ~1;
  v->height = height & ~1;
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  v->time_base = {1, kFrameRate};
  v->framerate = {kFrameRate, 1};
  v->bit_rate = bitRate;
  // With the maximum equal to the average, the rate can swing only within the buffer: at 8000000
  // bits a second, 1835008 bits are about 0.23 s.
  v->rc_max_rate = bitRate;
  v->rc_buffer_size = 1835008;
  v->gop_size = 12;
  // B pictures refer to a later picture, so the encoder holds some back and gives packets out
  // late; Finish has to drain them.
  v->max_b_frames = 2;
  if (avcodec_open2(v, mpeg2, nullptr) < 0) return false;
  s->videoStream = avformat_new_stream(out, nullptr);
  if (!s->videoStream || avcodec_parameters_from_context(s->videoStream->codecpar, v) < 0) return false;
  // Only a wish: the muxer may choose another time base when the header is written, which is why
  // EncodeInto rescales each packet.
  s->videoStream->time_base = v->time_base;

  // The sound as it comes: read from a libavdevice input (decoded), or
  // handed in as interleaved floats.
  AVChannelLayout soundLayout{};
  AVSampleFormat soundFormat = AV_SAMPLE_FMT_FLT;
  int soundRate = 0;
  if (!sound.format.empty()) {
    const AVInputFormat* format = av_find_input_format(sound.format.c_str());
    AVFormatContext* raw = nullptr;
    if (!format || avformat_open_input(&raw, sound.url.c_str(), format, nullptr) < 0) {
      // A sound input that was asked for but does not open fails the whole recording; it does not
      // go on silently.
      Log("cannot open the sound input " + sound.url);
      return false;
    }
    s->audioInput.reset(raw);
    const AVCodec* decoder = nullptr;
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    s->audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (s->audioIndex < 0 || !decoder) return false;
    s->audioDecoder.reset(avcodec_alloc_context3(decoder));
    if (!s->audioDecoder ||
        avcodec_parameters_to_context(s->audioDecoder.get(), raw->streams[s->audioIndex]->codecpar) < 0 ||
        avcodec_open2(s->audioDecoder.get(), decoder, nullptr) < 0)
      return false;
    if (av_channel_layout_copy(&soundLayout, &s->audioDecoder->ch_layout) < 0) return false;
    soundFormat = s->audioDecoder->sample_fmt;
    soundRate = s->audioDecoder->sample_rate;
    s->audioFrame.reset(av_frame_alloc());
    s->audioPacket.reset(av_packet_alloc());
    if (!s->audioFrame || !s->audioPacket) return false;
  } else if (sound.rate > 0 && (sound.channels == 1 || sound.channels == 2)) {
    // Mono is handed on as two equal channels, at full level on both sides.
    av_channel_layout_default(&soundLayout, 2);
    soundRate = sound.rate;
    // Stays 0 when the sound is read from an input, which makes AddSound do nothing there.
    s->soundChannels = sound.channels;
  }
  // A rate of 0 means no sound: the audio encoder stays null, and AddSound and Finish check for
  // that.
  if (soundRate > 0) {
    const AVCodec* mp2 = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!mp2) return false;
    s->audio.reset(avcodec_alloc_context3(mp2));
    if (!s->audio) return false;
    AVCodecContext* a = s->audio.get();
    a->sample_fmt = AV_SAMPLE_FMT_S16;
    a->sample_rate = kSampleRate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = 192000;
    a->time_base = {1, kSampleRate};
    if (avcodec_open2(a, mp2, nullptr) < 0) return false;
    s->audioStream = avformat_new_stream(out, nullptr);
    if (!s->audioStream || avcodec_parameters_from_context(s->audioStream->codecpar, a) < 0) return false;
    s->audioStream->time_base = a->time_base;
    SwrContext* swr = nullptr;
    const int made = swr_alloc_set_opts2(&swr, &a->ch_layout, AV_SAMPLE_FMT_S16, kSampleRate, &soundLayout,
                                         soundFormat, soundRate, 0, nullptr);
    av_channel_layout_uninit(&soundLayout);
    if (made < 0) return false;
    s->resampler.reset(swr);
    if (swr_init(swr) < 0) return false;
  }

  s->picture.reset(av_frame_alloc());
  s->packet.reset(av_packet_alloc());
  if (!s->picture || !s->packet) return false;
  s->picture->format = AV_PIX_FMT_YUV420P;
  s->picture->width = v->width;
  s->picture->height = v->height;
  if (av_frame_get_buffer(s->picture.get(), 0) < 0) return false;
  // Comes after both streams are made, because the header describes them.
  if (!StartOutputFile(out, partial_)) return false;
  // Must be set before the thread starts, as RunAudio takes its state from here.
  state_ = std::move(s);
  if (state_->audioInput) {
    try {
      audio_ = std::thread([this] { RunAudio(); });
    } catch (...) {
      state_.reset();
      std::remove(partial_.c_str());
      return false;
    }
  }
  return true;
}

// On success the file stays open and belongs to the format context; on a failed header it is
// closed here before it is removed.
bool StartOutputFile(AVFormatContext* file, const std::string& partial) {
  if (avio_open(&file->pb, partial.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(file, nullptr) >= 0) return true;
  avio_closep(&file->pb);
  std::remove(partial.c_str());
  return false;
}

// The temporary name lies in the same folder as the final one, so the rename stays within one file
// system and replaces an older file of that name in one step.
bool NameFinishedFile(bool written, const std::string& partial, const std::string& path) {
  if (written && std::rename(partial.c_str(), path.c_str()) == 0) return true;
  std::remove(partial.c_str());
  return false;
}

// One frame may give no packet or several, so the encoder is emptied after each send. Callers hold
// the recorder's lock where two threads share the file.
bool EncodeInto(AVFormatContext* file, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame,
                AVPacket* packet) {
  if (avcodec_send_frame(encoder, frame) < 0) return false;
  for (;;) {
    const int got = avcodec_receive_packet(encoder, packet);
    // Both are normal ends: EAGAIN means the encoder wants more input, EOF that it is drained
    // after a null frame.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    // From 1/25 to a stream base of 1/90000, for example, a pts of 25 becomes 90000.
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so it can be filled
    // again in the next round.
    if (av_interleaved_write_frame(file, packet) < 0) return false;
  }
}

void TRecorder::AddVideo(const AVFrame* frame, int tbNum, int tbDen) {
  std::lock_guard<std::mutex> guard(lock_);
  TState* s = state_.get();
  if (!s || s->failed || !frame) return;
  const Int64 when = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  // Used when the picture carries no time: it simply follows the one before.
  Int64 pts = s->lastPts + 1;
  if (when != AV_NOPTS_VALUE && tbDen > 0) {
    if (s->firstPts == AV_NOPTS_VALUE) s->firstPts = when;
    // With times in ms, pictures at 0, 33, 66, 100 and 133 become 0, 1, 2, 3 and 3, so the last is
    // left out. A slower source leaves gaps in the numbers instead, and the speed stays right.
    pts = av_rescale_q(when - s->firstPts, AVRational{tbNum, tbDen}, AVRational{1, kFrameRate});
  }
  if (pts <= s->lastPts) return;  // faster than the stream's rate: this picture is left out
  AVCodecContext* v = s->video.get();
  // The call either returns the old scaler or frees it and makes a new one when the picture's size
  // or format changed, so ownership is released to it first.
  s->scaler.reset(sws_getCachedContext(s->scaler.release(), frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), v->width, v->height,
                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  // The encoder may still refer to the last picture's buffer; this gives the frame one of its own
  // before it is overwritten.
  if (!s->scaler || av_frame_make_writable(s->picture.get()) < 0) {
    s->failed = true;
    return;
  }
  sws_scale(s->scaler.get(), frame->data, frame->linesize, 0, frame->height, s->picture->data,
            s->picture->linesize);
  s->picture->pts = pts;
  s->lastPts = pts;
  if (!EncodeInto(s->file.get(), v, s->videoStream, s->picture.get(), s->packet.get())) s->failed = true;
}

// Runs on the caller's audio thread and uses the sound members without the lock; only EncodeSound
// takes it, around the encoder.
void TRecorder::AddSound(const float* samples, Integer frames) {
  TState* s = state_.get();
  if (!s || !s->audio || s->soundChannels == 0 || frames <= 0) return;
  const float* stereo = samples;
  if (s->soundChannels == 1) {
    s->doubled.resize(size_t(frames) * 2);
    for (Integer i = 0; i < frames; ++i) s->doubled[size_t(i) * 2] = s->doubled[size_t(i) * 2 + 1] = samples[i];
    stereo = s->doubled.data();
  }
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(stereo)};
  EncodeSound(in, frames);
}

// Resamples into pending, then cuts full encoder frames from its front. Input seldom fills whole
// frames, so the rest waits for the next call.
void TRecorder::EncodeSound(const uint8_t** data, int samples) {
  TState* s = state_.get();
  AVCodecContext* a = s->audio.get();
  const int frameSamples = a->frame_size > 0 ? a->frame_size : 1152;
  // An upper bound that counts what the resampler still holds; pending is grown by it and then cut
  // back to what really came.
  const int most = swr_get_out_samples(s->resampler.get(), samples);
  const size_t had = s->pending.size();
  s->pending.resize(had + static_cast<size_t>(most) * 2);
  uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(s->pending.data() + had)};
  const int got = swr_convert(s->resampler.get(), outPlanes, most, data, samples);
  s->pending.resize(had + static_cast<size_t>(got > 0 ? got : 0) * 2);
  // 1024 samples at 44100 Hz give about 1115 at 48000, too few for a frame of 1152; after a second
  // such call one frame is encoded and about 1078 samples stay.
  while (s->pending.size() >= static_cast<size_t>(frameSamples) * 2) {
    media::FramePtr out(av_frame_alloc());
    if (!out) return;
    out->format = AV_SAMPLE_FMT_S16;
    out->nb_samples = frameSamples;
    out->sample_rate = kSampleRate;
    av_channel_layout_copy(&out->ch_layout, &a->ch_layout);
    if (av_frame_get_buffer(out.get(), 0) < 0) return;
    std::copy(s->pending.begin(), s->pending.begin() + frameSamples * 2, reinterpret_cast<int16_t*>(out->data[0]));
    s->pending.erase(s->pending.begin(), s->pending.begin() + frameSamples * 2);
    out->pts = s->samplesWritten;
    s->samplesWritten += frameSamples;
    // Taken only here, so resampling does not hold up the capture thread.
    std::lock_guard<std::mutex> guard(lock_);
    if (!s->failed && !EncodeInto(s->file.get(), a, s->audioStream, out.get(), s->packet.get())) s->failed = true;
  }
}

void TRecorder::RunAudio() {
  TState* s = state_.get();
  // Looked at before each read, so a join waits for the read in progress to return.
  while (!stop_) {
    if (av_read_frame(s->audioInput.get(), s->audioPacket.get()) < 0) break;  // the sound input ended
    if (s->audioPacket->stream_index != s->audioIndex) {
      av_packet_unref(s->audioPacket.get());
      continue;
    }
    const int sent = avcodec_send_packet(s->audioDecoder.get(), s->audioPacket.get());
    av_packet_unref(s->audioPacket.get());
    // A packet the decoder refuses is skipped and the recording goes on.
    if (sent < 0) continue;
    while (avcodec_receive_frame(s->audioDecoder.get(), s->audioFrame.get()) == 0) {
      AVFrame* in = s->audioFrame.get();
      EncodeSound(const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
      av_frame_unref(in);
    }
  }
}

bool TRecorder::Finish() {
  stop_ = true;
  // Joined before the lock is taken: the sound thread needs that lock in EncodeSound, and waiting
  // for it with the lock held would never end.
  if (audio_.joinable()) audio_.join();
  std::lock_guard<std::mutex> guard(lock_);
  if (!state_) return false;
  TState* s = state_.get();
  bool ok = !s->failed && s->lastPts >= 0;  // a recording without a picture is no recording
  // The null frame makes the encoder give out the pictures it held back; both encoders are drained
  // before the trailer, after which no packet may follow.
  if (ok) ok = EncodeInto(s->file.get(), s->video.get(), s->videoStream, nullptr, s->packet.get());
  if (ok && s->audio) ok = EncodeInto(s->file.get(), s->audio.get(), s->audioStream, nullptr, s->packet.get());
  if (ok) ok = av_write_trailer(s->file.get()) == 0;
  state_.reset();  // closes the file
  // Reached only with the file closed. A second Finish returns false earlier and does not touch
  // the finished file.
  return NameFinishedFile(ok, partial_, path_);
}

}  // namespace deviceimport
