#include "mediatime/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <limits>

#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"

namespace media {

namespace {

// Stretches this short are the rounding of two clocks, not damage.
constexpr TMediaTime kClockSlack = MediaTimeUnitsPerSecond / 500;
constexpr TMediaTime kNever = std::numeric_limits<TMediaTime>::max();

}  // namespace

void TUndecodedSound::Restart(TMediaTime from) {
  next_ = from;
  sent_.clear();
}

void TUndecodedSound::Sent(TMediaTime start, TMediaTime stop) {
  if (stop > start && stop > next_) sent_.push_back({start, stop});
}

bool TUndecodedSound::Undecoded(TMediaTime until, TSoundStretch& undecoded) const {
  TMediaTime from = kNever, to = std::numeric_limits<TMediaTime>::min();
  for (const TSoundStretch& packet : sent_) {
    const TMediaTime a = std::max(packet.From, next_), b = std::min(packet.To, until);
    if (b <= a) continue;
    from = std::min(from, a);
    to = std::max(to, b);
  }
  // (No stretch found: from is still kNever, and to - from would overflow.)
  if (from == kNever || to - from <= kClockSlack) return false;
  undecoded = {from, to};
  return true;
}

bool TUndecodedSound::Heard(TMediaTime start, TMediaTime stop, TSoundStretch& undecoded) {
  const bool found = Undecoded(start, undecoded);
  next_ = std::max(next_, stop);
  while (!sent_.empty() && sent_.front().To <= next_) sent_.pop_front();
  return found;
}

bool TUndecodedSound::Ended(TSoundStretch& undecoded) {
  const bool found = Undecoded(kNever, undecoded);
  sent_.clear();
  return found;
}

bool PacketSpan(const AVFormatContext* file, int stream, const AVPacket* packet, TMediaTime origin,
                      Int64& skipLeft, TSoundStretch& span) {
  const Int64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (at == AV_NOPTS_VALUE || packet->duration <= 0) return false;
  span = {ClipTime(file, stream, at, origin), ClipTime(file, stream, at + packet->duration, origin)};
  // What the decoder drops at the start (an encoder's delay, over one
  // packet or more) and at the end (its padding) is no sound of the file.
  const AVStream* s = file->streams[stream];
  const int rate = s->codecpar->sample_rate;
  if (rate <= 0) return true;
  std::size_t size = 0;
  Int64 dropEnd = 0;
  if (const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 8) {
    skipLeft = AV_RL32(skip);
    dropEnd = AV_RL32(skip + 4);
  }
  const Int64 samples = av_rescale_q(packet->duration, s->time_base, AVRational{1, rate});
  const Int64 dropStart = std::min(skipLeft, samples);
  skipLeft -= dropStart;
  span.From += av_rescale(dropStart, MediaTimeUnitsPerSecond, rate);
  span.To -= av_rescale(dropEnd, MediaTimeUnitsPerSecond, rate);
  return true;
}

namespace {

// One sound stream opened for decoding from chosen places.
class TSoundReader {
public:
  TSoundDecoding Open(const std::string& path) {
    if (OpenInputFile(file_, path.c_str()) < 0 || avformat_find_stream_info(file_.get(), nullptr) < 0)
      return TSoundDecoding::NoSound;
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(file_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return TSoundDecoding::NoSound;
    if (stream_ < 0 || !codec) return TSoundDecoding::Undecodable;
    for (unsigned i = 0; i < file_->nb_streams; ++i)
      file_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), file_->streams[stream_]->codecpar) < 0)
      return TSoundDecoding::Undecodable;
    decoder_->pkt_timebase = file_->streams[stream_]->time_base;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) return TSoundDecoding::Undecodable;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return TSoundDecoding::NoSound;  // not the file's fault: nothing is said about it
    origin_ = FileOrigin(file_.get());
    return TSoundDecoding::Decodes;
  }

  // How long the file says its sound lasts (0: it does not say).
  TMediaTime Length() const {
    const AVStream* s = file_->streams[stream_];
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
      return av_rescale_q(s->duration, s->time_base, AVRational{1, int(MediaTimeUnitsPerSecond)});
    return file_->duration > 0 ? file_->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE) : 0;
  }

  enum class TPlace {
    Plays,    // sound plays from the place on (or to the sound's end)
    Damaged,  // packets from the place on gave no sound, or not enough
    End,      // the sound ended before the place
  };

  // Whether sound plays right from `from` (a seek before it; the first
  // time, from the file's start): decoded from there, it comes out for
  // `run` (or to the sound's end) with no stretch of packets before it or
  // among it that gave nothing for longer than `gap`. A garbled frame that
  // decodes as noise inside a damaged stretch gives a frame of sound, not a
  // run; with a gap, a damaged packet here and there (a scratch) breaks
  // none. Packets from `limit` on are not read.
  TPlace PlaysFrom(TMediaTime from, TMediaTime limit, TMediaTime run, TMediaTime gap) {
    Begin(from);
    TUndecodedSound tracker;
    tracker.Restart(from);
    TSoundStretch stretch;
    bool heard = false;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      switch (Next(start, stop, tracker, limit)) {
        case TStep::Sound:
          if (stop <= from) continue;
          if (tracker.Heard(start, stop, stretch) && stretch.Length() > gap) return TPlace::Damaged;
          heard = true;
          if (tracker.HeardUntil() >= from + run) return TPlace::Plays;
          continue;
        case TStep::Limit:
        case TStep::End:
          // Packets that gave nothing after the last sound: damage; none,
          // a sound that ends (or pauses) there.
          if (tracker.Ended(stretch) && stretch.Length() > gap) return TPlace::Damaged;
          return heard ? TPlace::Plays : TPlace::End;
      }
    }
  }

  // Decodes the whole sound from its start: true when any of it was heard;
  // every stretch that gave nothing goes to undecoded.
  bool DecodeWhole(std::vector<TSoundStretch>& undecoded) {
    Begin(0);
    TUndecodedSound tracker;
    tracker.Restart(0);
    TSoundStretch stretch;
    bool heard = false;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      if (Next(start, stop, tracker, kNever) != TStep::Sound) break;
      if (tracker.Heard(start, stop, stretch)) undecoded.push_back(stretch);
      heard = true;
    }
    if (tracker.Ended(stretch)) undecoded.push_back(stretch);
    return heard;
  }

private:
  enum class TStep { Sound, Limit, End };

  void Begin(TMediaTime from) {
    if (!fresh_) {
      av_seek_frame(file_.get(), stream_, StreamTime(file_.get(), stream_, from, origin_), AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(decoder_.get());
    }
    fresh_ = false;
    skipLeft_ = 0;
    ended_ = false;
  }

  // The next piece of sound the decoder gives ([start, stop) on the file's
  // clock), the packets handed to it told to tracker; Limit when a packet
  // from limit on came first, End when the sound ended.
  TStep Next(TMediaTime& start, TMediaTime& stop, TUndecodedSound& tracker, TMediaTime limit) {
    for (;;) {
      const int r = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (r == 0) {
        const int rate = frame_->sample_rate > 0 ? frame_->sample_rate : decoder_->sample_rate;
        const bool timed = frame_->pts != AV_NOPTS_VALUE && rate > 0 && frame_->nb_samples > 0;
        start = timed ? ClipTime(file_.get(), stream_, frame_->pts, origin_) : 0;
        stop = start + (timed ? av_rescale(frame_->nb_samples, MediaTimeUnitsPerSecond, rate) : 0);
        av_frame_unref(frame_.get());
        if (timed) return TStep::Sound;
        continue;
      }
      if (r == AVERROR_EOF || ended_) return TStep::End;
      if (av_read_frame(file_.get(), packet_.get()) < 0) {
        avcodec_send_packet(decoder_.get(), nullptr);
        ended_ = true;
        continue;
      }
      if (packet_->stream_index == stream_) {
        TSoundStretch span;
        const bool timed = PacketSpan(file_.get(), stream_, packet_.get(), origin_, skipLeft_, span);
        if (timed && span.From >= limit) {
          av_packet_unref(packet_.get());
          return TStep::Limit;
        }
        if (timed) tracker.Sent(span.From, span.To);
        avcodec_send_packet(decoder_.get(), packet_.get());  // a damaged packet gives nothing
      }
      av_packet_unref(packet_.get());
    }
  }

  InputFilePtr file_;
  CodecContextPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  int stream_ = -1;
  TMediaTime origin_ = 0;
  bool fresh_ = true;  // nothing read yet: decoding starts at the file's start
  Int64 skipLeft_ = 0;  // of the decoder's delay, still to come (PacketSpan)
  bool ended_ = false;  // the file was read to its end
};

// Places a survey decodes at, at most; and how closely it bounds a stretch.
constexpr int kSurveyPlaces = 48;
constexpr TMediaTime kSurveyPrecision = MediaTimeUnitsPerSecond / 20;
// How long sound must play on from a place to count as playing there, and
// the stretch that gave nothing short enough to break no such run (a
// damaged packet or two); where a stretch is bounded, a shorter run and no
// stretch at all.
constexpr TMediaTime kPlaceRun = kSoundMoment / 5;
constexpr TMediaTime kPlaceGap = kSoundMoment / 4;
constexpr TMediaTime kBoundRun = kSoundMoment / 5;
// Damaged stretches closer than this are told as one.
constexpr TMediaTime kSurveyJoin = MediaTimeUnitsPerSecond;

}  // namespace

TSoundSurvey SurveySound(const std::string& pathUtf8) {
  TSoundSurvey survey;
  TSoundReader reader;
  survey.Decoding = reader.Open(pathUtf8);
  if (survey.Decoding != TSoundDecoding::Decodes) return survey;
  std::vector<TSoundStretch> undecoded;
  bool heard = false;
  using TPlace = TSoundReader::TPlace;
  const TMediaTime length = reader.Length();
  if (length > 0) {
    const TMediaTime step = std::max<TMediaTime>(kSoundMoment, (length + kSurveyPlaces - 1) / kSurveyPlaces);
    // How far on from a place its packets are decoded, at most: a damaged
    // place costs no more than a good one.
    const TMediaTime look = std::min<TMediaTime>(step, 2 * kSoundMoment);
    const auto plays = [&](TMediaTime t) { return reader.PlaysFrom(t, t + look, kBoundRun, 0) == TPlace::Plays; };
    // Where a change between good (playing) and bad lies between the two,
    // to within kSurveyPrecision: the good time next to it (a stretch told
    // from and to such times is left out by a trim to them).
    const auto narrow = [&](TMediaTime good, TMediaTime bad) {
      while (std::abs(bad - good) > kSurveyPrecision) {
        const TMediaTime middle = good + (bad - good) / 2;
        (plays(middle) ? good : bad) = middle;
      }
      return good;
    };
    TMediaTime lastGood = -1, lastBad = -1;
    bool open = false;  // a stretch is open: its end is not found yet
    TSoundStretch stretch;
    for (TMediaTime place = 0;; place += step) {
      const TPlace got = reader.PlaysFrom(place, place + look, kPlaceRun, kPlaceGap);
      if (got == TPlace::Plays) {
        heard = true;
        // An open stretch ended between the last damaged place and this.
        if (open) {
          stretch.To = narrow(place, lastBad);
          undecoded.push_back(stretch);
          open = false;
        }
        lastGood = place;
      } else if (got == TPlace::Damaged) {
        // Damage starts after the last place that played.
        if (!open) stretch.From = lastGood >= 0 ? narrow(lastGood, place) : place;
        open = true;
        lastBad = place;
      }
      if (got == TPlace::End || place + step >= length) break;
    }
    if (open) {
      // Damaged to the end of the sound.
      stretch.To = length;
      undecoded.push_back(stretch);
    }
  }
  if (!heard) {
    // No place played: the whole sound is decoded before it is refused.
    undecoded.clear();
    heard = reader.DecodeWhole(undecoded);
  }
  if (!heard) {
    survey.Decoding = TSoundDecoding::Undecodable;
    return survey;
  }
  // A packet here and there that gives sound (a garbled MP3 frame may) in
  // a damaged stretch does not make two of it: sound between two stretches
  // shorter than both does not part them (as in the mix). Of what is left,
  // stretches no longer than a moment (a click) go, and those closer than
  // kSurveyJoin are told as one.
  std::vector<TSoundStretch> joined;
  for (const TSoundStretch& stretch : undecoded) {
    TSoundStretch* last = joined.empty() ? nullptr : &joined.back();
    if (last && stretch.From - last->To < std::min(last->Length(), stretch.Length()))
      last->To = std::max(last->To, stretch.To);
    else
      joined.push_back(stretch);
  }
  for (const TSoundStretch& stretch : joined) {
    if (stretch.Length() <= kSoundMoment) continue;
    if (!survey.Undecoded.empty() && stretch.From - survey.Undecoded.back().To < kSurveyJoin)
      survey.Undecoded.back().To = std::max(survey.Undecoded.back().To, stretch.To);
    else
      survey.Undecoded.push_back(stretch);
  }
  return survey;
}

}  // namespace media
