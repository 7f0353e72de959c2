#include "render/AudioMix.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"
#include "platform/rtl/SysUtils.h"

namespace render {

using media::FileOrigin;
using media::StreamTime;

namespace {

Int64 ToFrames(TMediaTime t, Integer rate) {
  return Int64(std::llround(double(t) * rate / double(MediaTimeUnitsPerSecond)));
}

}  // namespace

// One clip: its decoder, opened when the mix first reaches it and closed
// after it.
struct TAudioMixer::TClip {
  TPlanAudio Info;
  TMediaTime RangeStop = 0;  // the end of the range mixed, on the timeline
  Int64 StartFrame = 0, EndFrame = 0;  // in the range, sample frames
  Int64 FadeInFrames = 0, FadeOutFrames = 0, LengthFrames = 0;
  Integer Rate = 0, Channels = 0;

  // Made in this order and freed in the reverse one, the file last.
  media::InputFilePtr Format;
  media::CodecContextPtr Codec;
  media::ResamplerPtr Swr;
  media::PacketPtr Packet;
  media::FramePtr Frame;
  int Stream = -1;
  bool Opened = false, Closed = false, Eof = false;
  bool Ended = false;    // the decoder gave all the file held
  bool Timed = false;    // a frame of this run had a time of its own
  bool Flushed = false;  // the file was read to its end: the decoder gives what it holds
  // Where packets went in and no sound came out; the stretches found, within
  // the part of the file used (up to UsedTo), go to Undecoded.
  media::TUndecodedSound Tracker;
  media::TPacketClock Clock;
  TMediaTime UsedTo = 0;
  std::vector<TUndecodedClip>* Undecoded = nullptr;
  std::vector<std::size_t>* UndecodedClip = nullptr;  // which clip each of Undecoded is
  std::size_t Index = 0;                              // this clip's
  Int64 Noted = -1;         // the clip's last stretch in Undecoded
  bool NotedOpen = false;   // and whether a stretch found later may still join it
  Int64 Discard = 0;           // output frames still to drop after the seek
  Int64 Silence = 0;           // frames of silence still to play before the sound starts
  TMediaTime Origin = 0;       // the clip's start on the file's clock
  TMediaTime SeekTarget = 0;   // clip time wanted first
  TMediaTime SeekBack = -1;    // how far before it the last seek went; -1: none (read from the start)
  bool FirstFrame = true;
  TMediaTime Placed = -1;      // where the sound of this run is placed up to, on the file's clock (-1: none yet)
  bool SwrDrained = false;     // the resampler gave what it held at the file's end
  std::vector<float> Buffer;   // resampled, interleaved, not yet used
  std::size_t BufferPos = 0;

  ~TClip() { Close(); }

  void Close() {
    NotedOpen = false;
    Frame.reset();
    Packet.reset();
    Swr.reset();
    Codec.reset();
    Format.reset();
    Buffer.clear();
    BufferPos = 0;
    Closed = true;
  }

  bool Open(Int64 skipFrames, UnicodeString& error) {
    Opened = true;
    const std::string path = UTF8Encode(Info.Path);
    if (media::OpenInputFile(Format, path.c_str()) < 0 || avformat_find_stream_info(Format.get(), nullptr) < 0) {
      error = (Info.IsVideo ? u"Cannot open the video " : u"Cannot open the sound file ") + Info.Path;
      return false;
    }
    const AVCodec* decoder = nullptr;
    Stream = av_find_best_stream(Format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (Stream < 0 || !decoder) {
      error = u"No sound in " + Info.Path;
      return false;
    }
    Codec.reset(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(Codec.get(), Format->streams[Stream]->codecpar);
    // The decoder times what it drops at the start (an encoder's delay) on
    // the stream's clock: without it the sound after the delay would count
    // as early and lose its first milliseconds to the seek's trimming.
    Codec->pkt_timebase = Format->streams[Stream]->time_base;
    if (avcodec_open2(Codec.get(), decoder, nullptr) < 0) {
      error = u"Cannot decode the sound of " + Info.Path;
      return false;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, Channels);
    if (Codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&Codec->ch_layout, Codec->ch_layout.nb_channels > 0 ? Codec->ch_layout.nb_channels : 2);
    SwrContext* resampler = nullptr;
    const bool made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_FLT, Rate, &Codec->ch_layout,
                                          Codec->sample_fmt, Codec->sample_rate, 0, nullptr) >= 0;
    Swr.reset(resampler);
    if (!made || swr_init(Swr.get()) < 0) {
      av_channel_layout_uninit(&outLayout);
      error = u"Cannot resample the sound of " + Info.Path;
      return false;
    }
    av_channel_layout_uninit(&outLayout);
    Packet.reset(av_packet_alloc());
    Frame.reset(av_frame_alloc());
    Origin = FileOrigin(Format.get());
    Clock.Open(Format.get(), Stream, Origin, path);
    SeekTarget = Info.TrimIn + TMediaTime(double(skipFrames) * MediaTimeUnitsPerSecond / Rate);
    // Only what the range plays of it is used: a song that runs on past the
    // end of the movie is not judged there.
    UsedTo = Info.TrimIn + (std::min(Info.Stop, RangeStop) - Info.Start);
    Tracker.Restart(SeekTarget, StartCounts());
    const Int64 first = Format->streams[Stream]->start_time;
    // A part starts its reading a little before where its codec needs it
    // (media::DecodeLeadIn: an MP3's), and what comes before the part is
    // dropped.
    if (first == AV_NOPTS_VALUE ? SeekTarget > 0 : StreamTime(Format.get(), Stream, SeekTarget, Origin) > first)
      SeekBefore(std::min<TMediaTime>(SeekTarget, media::DecodeLeadIn(Codec->codec_id)));
    return true;
  }

  // Seeks to back before the wanted time.
  void SeekBefore(TMediaTime back) {
    SeekBack = back;
    av_seek_frame(Format.get(), Stream, StreamTime(Format.get(), Stream, SeekTarget - back, Origin),
                  AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(Codec.get());
    Tracker.Restart(SeekTarget, StartCounts());
    Clock.Restart();
    Flushed = false;
    Timed = false;
    Placed = -1;
  }

  // Whether a song's sound that starts after the time wanted (once a seek
  // has landed before it, or gone back past the file's start) is missing
  // there: a video clip's sound may start after its pictures.
  bool StartCounts() const { return !Info.IsVideo; }

  // Where the sound should go on until, for a file that ends early: the
  // part used, for a song; a video clip's sound may end before its
  // pictures, whose own end is theirs to tell.
  TMediaTime SoundEnd() const { return Info.IsVideo ? 0 : UsedTo; }

  // Notes a stretch that gave no sound, as far as the mix uses it, joined
  // to the one before as the survey joins them (media::JoinDropout).
  void NoteUndecoded(media::TSoundStretch stretch) {
    stretch.To = std::min(stretch.To, UsedTo);
    if (stretch.To <= stretch.From) return;
    NotedOpen = true;
    if (Noted >= 0 && media::JoinDropout((*Undecoded)[std::size_t(Noted)].Stretch, stretch)) return;
    Noted = Int64(Undecoded->size());
    Undecoded->push_back({Info.Path, Info.IsVideo, stretch});
    UndecodedClip->push_back(Index);
  }

  // The last stretch noted is whole once no later one can join it
  // (media::DropoutWhole) or the part used is over.
  void SettleNoted() {
    if (!NotedOpen) return;
    const TMediaTime heard = Tracker.HeardUntil();
    if (media::DropoutWhole((*Undecoded)[std::size_t(Noted)].Stretch, heard) || heard >= UsedTo) NotedOpen = false;
  }

  // Whether the first sound after a seek (at, clip time; nothing: the end)
  // came too late: files without an index land near the time, not before
  // it. Then the seek goes further back, until it has gone back past the
  // start (where a later sound is the file's own).
  bool SoughtTooFar(const TMediaTime* at) {
    if (SeekBack < 0 || SeekTarget - SeekBack < 0 || (at && *at <= SeekTarget)) return false;
    SeekBefore(media::FurtherBack(SeekBack));
    return true;
  }

  // Decodes one more piece into Buffer; false at the end of the file.
  bool DecodeMore(UnicodeString& error) {
    for (;;) {
      int r = avcodec_receive_frame(Codec.get(), Frame.get());
      // An error while the decoder gives what it still holds ends it.
      if (r < 0 && r != AVERROR(EAGAIN) && Flushed) r = AVERROR_EOF;
      if (r == 0) {
        const int rate = Frame->sample_rate > 0 ? Frame->sample_rate : Codec->sample_rate;
        // A frame without a time of its own after timed ones (FLAC frames
        // the parser found inside a damaged stretch, a garbled packet's)
        // follows on from them.
        TMediaTime at = 0;
        const bool stamped = Clock.FrameStart(Frame->pts, at);
        const bool timed = stamped || Timed;
        if (!stamped) at = timed ? Tracker.HeardUntil() : 0;
        Timed = Timed || stamped;
        if (FirstFrame && timed && SoughtTooFar(&at)) {
          av_frame_unref(Frame.get());
          continue;
        }
        if (timed && rate > 0 && Frame->nb_samples > 0) {
          const TMediaTime length = av_rescale(Frame->nb_samples, MediaTimeUnitsPerSecond, rate);
          media::TSoundStretch undecoded;
          if (Tracker.Heard(at, at + length, undecoded)) NoteUndecoded(undecoded);
          // Sound whose clock follows on from what was placed, give or take
          // the clock's jitter (Vorbis' blocks, timestamps in whole
          // milliseconds), follows on sample by sample.
          const TMediaTime start = Placed >= 0 && std::abs(at - Placed) <= media::kClockJitter ? Placed : at;
          // The sound is wanted from the time wanted on, and after what was
          // placed: what lies before is dropped (a seek lands before the
          // time; frames timed wrongly overlap), and what is missing before
          // it (what could not be decoded or is not there, or a video's
          // sound that starts after its pictures) plays as silence, so the
          // rest stays where its clock puts it.
          const TMediaTime from = Placed >= 0 ? std::max(Placed, SeekTarget) : SeekTarget;
          if (start > from)
            Silence += ToFrames(start - from, Rate);
          else if (start < from)
            Discard += std::min(ToFrames(from - start, Rate), ToFrames(length, Rate));
          Placed = std::max(Placed, start + length);
          SettleNoted();
        }
        FirstFrame = false;
        const Int64 kept = Convert(const_cast<const uint8_t**>(Frame->extended_data), Frame->nb_samples);
        av_frame_unref(Frame.get());
        if (kept > 0 || Silence > 0) return true;
        continue;
      }
      if (r == AVERROR_EOF) {
        if (FirstFrame && SoughtTooFar(nullptr)) continue;
        if (media::TSoundStretch undecoded; !Ended && Tracker.Ended(undecoded, SoundEnd())) NoteUndecoded(undecoded);
        NotedOpen = false;
        Ended = true;
        return Drained();
      }
      // Any other answer is the decoder's error over a damaged packet: what
      // that packet held is missing, as the sound after it shows, and the
      // packets after it are decoded on.
      r = av_read_frame(Format.get(), Packet.get());
      if (r < 0) {
        avcodec_send_packet(Codec.get(), nullptr);
        Flushed = true;
        continue;
      }
      if (Packet->stream_index == Stream) {
        media::TSoundStretch span;
        if (Clock.Span(Packet.get(), span)) Tracker.Sent(span.From, span.To);
        // A damaged packet gives nothing: the stretch it covers is noted
        // when sound comes out after it.
        avcodec_send_packet(Codec.get(), Packet.get());
      }
      av_packet_unref(Packet.get());
    }
  }

  // Resamples count frames of the decoder's (nil: the sound the resampler
  // still holds) into Buffer, less what is still to be dropped; the frames
  // kept.
  Int64 Convert(const uint8_t** in, int count) {
    const int outMax = swr_get_out_samples(Swr.get(), count);
    if (outMax <= 0) return 0;
    std::vector<float> tmp(std::size_t(outMax) * std::size_t(Channels));
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(tmp.data())};
    const int got = swr_convert(Swr.get(), outPlanes, outMax, in, count);
    if (got <= 0) return 0;
    const Int64 skip = std::min<Int64>(Discard, got);
    Discard -= skip;
    Buffer.insert(Buffer.end(), tmp.begin() + skip * Channels, tmp.begin() + Int64(got) * Channels);
    return Int64(got) - skip;
  }

  // At the file's end the resampler still holds the last few milliseconds
  // for its filter: a play that ended without them would fall silent just
  // before the next one starts. False when nothing was left.
  bool Drained() {
    if (SwrDrained) return false;
    SwrDrained = true;
    return Convert(nullptr, 0) > 0;
  }

  // Adds n frames of the clip, from clip frame c0 on, into out.
  bool MixInto(float* out, Int64 c0, Int64 n, UnicodeString& error) {
    for (Int64 k = 0; k < n; ++k) {
      if (Silence == 0 && BufferPos >= Buffer.size()) {
        Buffer.clear();
        BufferPos = 0;
        if (Eof || !DecodeMore(error)) {
          Eof = true;
          if (!error.empty()) return false;
          return true;  // the source ended: the rest is silence (noted, for a song, where it is used)
        }
      }
      if (Silence > 0) {
        --Silence;
        continue;
      }
      const Int64 c = c0 + k;
      double gain = Info.Volume;
      if (FadeInFrames > 0 && c < FadeInFrames) gain *= double(c) / double(FadeInFrames);
      if (FadeOutFrames > 0 && LengthFrames - c < FadeOutFrames)
        gain *= std::max(0.0, double(LengthFrames - c) / double(FadeOutFrames));
      for (Integer ch = 0; ch < Channels; ++ch) out[k * Channels + ch] += float(Buffer[BufferPos + std::size_t(ch)] * gain);
      BufferPos += std::size_t(Channels);
    }
    return true;
  }
};

TAudioMixer::TAudioMixer(const TSlideshowPlan& plan, TMediaTime rangeStart, TMediaTime rangeStop, Integer sampleRate,
                         Integer channels)
    : rate_(sampleRate), channels_(channels) {
  total_ = std::max<Int64>(0, ToFrames(rangeStop - rangeStart, rate_));
  for (const auto& a : plan.Audio) {
    if (a.Stop <= rangeStart || a.Start >= rangeStop) continue;
    auto clip = std::make_unique<TClip>();
    clip->Info = a;
    clip->RangeStop = rangeStop;
    clip->Rate = rate_;
    clip->Channels = channels_;
    clip->StartFrame = ToFrames(a.Start - rangeStart, rate_);
    clip->EndFrame = ToFrames(a.Stop - rangeStart, rate_);
    clip->LengthFrames = clip->EndFrame - clip->StartFrame;
    clip->FadeInFrames = ToFrames(a.FadeIn, rate_);
    clip->FadeOutFrames = ToFrames(a.FadeOut, rate_);
    clip->Undecoded = &undecoded_;
    clip->UndecodedClip = &undecodedClip_;
    clip->Index = clips_.size();
    clips_.push_back(std::move(clip));
  }
}

TAudioMixer::~TAudioMixer() = default;

bool TAudioMixer::Read(float* out, Integer frames, UnicodeString& error) {
  std::fill(out, out + Int64(frames) * channels_, 0.0f);
  const Int64 a = position_, b = position_ + frames;
  bool ok = true;
  for (auto& clip : clips_) {
    if (clip->Closed) continue;
    const Int64 from = std::max(a, clip->StartFrame), to = std::min(b, clip->EndFrame);
    if (to <= from) {
      if (clip->EndFrame <= a) clip->Close();
      continue;
    }
    UnicodeString why;
    if ((!clip->Opened && !clip->Open(from - clip->StartFrame, why)) ||
        !clip->MixInto(out + (from - a) * channels_, from - clip->StartFrame, to - from, why)) {
      // The other clips still play; the first failure is the one told.
      if (!failed_) {
        failure_ = {clip->Info.Path, clip->Info.IsVideo, {}};
        failedFrame_ = from;
      }
      failed_ = true;
      if (ok) error = why;
      ok = false;
      clip->Close();
      continue;
    }
    if (clip->EndFrame <= b) clip->Close();
  }
  for (Int64 i = 0; i < Int64(frames) * channels_; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  position_ = b;
  return ok;
}

UnicodeString UndecodedText(const TUndecodedClip& clip) {
  const auto seconds = [](TMediaTime t) { return Format(u"%.2f", {double(t) / MediaTimeUnitsPerSecond}); };
  return u"The sound of " + clip.Path + u" cannot be decoded from " + seconds(clip.Stretch.From) + u" s to " +
         seconds(clip.Stretch.To) + u" s";
}

bool CheckPlanSound(const TSlideshowPlan& plan, TMediaTime rangeStart, TMediaTime rangeStop, Integer sampleRate,
                    Integer channels, TUndecodedClip& failure, UnicodeString& error) {
  if (plan.Audio.empty()) return true;
  TAudioMixer mixer(plan, rangeStart, rangeStop, sampleRate, channels);
  constexpr Integer kChunk = 4096;
  std::vector<float> samples(std::size_t(kChunk) * std::size_t(channels));
  // Read on until the failure is known whole (the range's end at the latest).
  while (!mixer.Failure(failure) && mixer.Position() < mixer.TotalFrames()) mixer.Read(samples.data(), kChunk, error);
  if (!mixer.Failure(failure)) return true;
  if (failure.Stretch.Length() > 0) error = UndecodedText(failure);
  return false;
}

bool TAudioMixer::FailureComing() const {
  if (failed_) return true;
  for (std::size_t k = 0; k < clips_.size(); ++k) {
    std::vector<media::TSoundStretch> dropouts;
    for (std::size_t i = 0; i < undecoded_.size(); ++i)
      if (undecodedClip_[i] == k) dropouts.push_back(undecoded_[i].Stretch);
    if (!media::FailingStretches(dropouts).empty()) return true;
  }
  return false;
}

bool TAudioMixer::Failure(TUndecodedClip& failure) const {
  Int64 frame = 0;
  return Failure(failure, frame);
}

bool TAudioMixer::Failure(TUndecodedClip& failure, Int64& frame) const {
  if (failed_) {
    failure = failure_;
    frame = failedFrame_;
    return true;
  }
  // Each clip's dropouts judged as the survey judges them; a stretch that
  // may still grow (a dropout less than kDropoutJoin after it may come, or
  // garbled frames decoding as noise here and there within it) is told once
  // whole, or at the end of the range. Of those, the one found first.
  const bool done = position_ >= total_;
  bool found = false;
  std::size_t firstFound = 0;
  for (std::size_t k = 0; k < clips_.size(); ++k) {
    const TClip& clip = *clips_[k];
    std::vector<media::TSoundStretch> dropouts;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < undecoded_.size(); ++i)
      if (undecodedClip_[i] == k) {
        dropouts.push_back(undecoded_[i].Stretch);
        where.push_back(i);
      }
    if (dropouts.empty()) continue;
    const TMediaTime heard = clip.Tracker.HeardUntil();
    const bool over = done || clip.Closed || clip.Ended || heard >= clip.UsedTo;
    for (const media::TSoundStretch& stretch : media::FailingStretches(dropouts)) {
      const bool growing = !over && (clip.NotedOpen || !media::FailingWhole(stretch, heard));
      if (growing) continue;
      // The first dropout of the stretch: where it was found.
      std::size_t at = 0;
      while (at < dropouts.size() && dropouts[at].From != stretch.From) ++at;
      const std::size_t index = where[std::min(at, where.size() - 1)];
      if (!found || index < firstFound) {
        found = true;
        firstFound = index;
        failure = {clip.Info.Path, clip.Info.IsVideo, stretch};
        // The stretch is on the file's clock, where the clip's trim-in
        // meets its start on the timeline.
        frame = std::max<Int64>(0, clip.StartFrame + ToFrames(stretch.From - clip.Info.TrimIn, rate_));
      }
      break;
    }
  }
  return found;
}

}  // namespace render
