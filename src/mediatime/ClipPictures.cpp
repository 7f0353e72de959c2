#include "mediatime/ClipPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "mediatime/ContainerLength.h"
#include "mediatime/FailingRuns.h"
#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"

namespace media {

namespace {

constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

// Adds [from, to) to the ordered stretches, joining those it touches.
void AddStretch(std::vector<TPictureStretch>& stretches, TPictureStretch s) {
  auto it = std::lower_bound(stretches.begin(), stretches.end(), s,
                             [](const TPictureStretch& a, const TPictureStretch& b) { return a.To < b.From; });
  while (it != stretches.end() && it->From <= s.To) {
    s.From = std::min(s.From, it->From);
    s.To = std::max(s.To, it->To);
    it = stretches.erase(it);
  }
  stretches.insert(it, s);
}

// Where the pictures were to end when the file's index lists key frames of
// the stream past where its packets end (a Matroska file's cues, loaded by
// a seek, name blocks its demuxer never reached: garbled, or lost): as
// long as its header tells; else where the packets end.
TMediaTime IndexedPicturesEnd(AVFormatContext* file, int stream, TMediaTime origin, TMediaTime packetsEnd) {
  AVStream* const s = file->streams[stream];
  const int entries = avformat_index_get_entries_count(s);
  const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(s, entries - 1) : nullptr;
  if (!last || ClipTime(file, stream, last->timestamp, origin) <= packetsEnd + kPictureMoment) return packetsEnd;
  TMediaTime end = ClipTime(file, stream, last->timestamp, origin);
  if (file->duration != AV_NOPTS_VALUE && file->duration > 0) {
    const TMediaTime start =
        file->start_time == AV_NOPTS_VALUE ? 0 : file->start_time * (MediaTimeUnitsPerSecond / AV_TIME_BASE);
    end = std::max(end, start + file->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE) - origin);
  }
  return std::max(end, packetsEnd);
}

}  // namespace

void TFrameCoverage::Restart(bool fromStart) {
  sent_.clear();
  prevStart_ = -1;
  prevEnd_ = fromStart ? 0 : -1;
}

void TFrameCoverage::Sent(TMediaTime at) {
  if (at > prevStart_) sent_.push_back(at);
}

void TFrameCoverage::Frame(TMediaTime start, TMediaTime length) {
  if (prevStart_ >= 0 && start > prevStart_)
    minStep_ = minStep_ > 0 ? std::min(minStep_, start - prevStart_) : start - prevStart_;
  // How long a frame lasts when the file does not say: the stream's rate,
  // or the shortest step between its frames (a rate told wrong, as a
  // field rate, makes no dropouts of every other frame).
  const TMediaTime expected = std::max({length, nominal_, minStep_});
  // A frame lasts at least what it says; a step longer than half a frame
  // more is frames missing, the run's start included, where a packet sent
  // inside it gave no frame (without packets it is a frame held).
  const bool packetsInside =
      std::any_of(sent_.begin(), sent_.end(), [&](TMediaTime at) { return at >= prevEnd_ && at < start; });
  if (prevEnd_ >= 0 && start - prevEnd_ > (prevStart_ >= 0 ? expected / 2 : expected) && packetsInside)
    AddStretch(gaps_, {prevEnd_, start});
  sent_.erase(std::remove_if(sent_.begin(), sent_.end(), [&](TMediaTime at) { return at <= start; }), sent_.end());
  prevStart_ = start;
  prevEnd_ = std::max(prevEnd_, start + expected);
}

void TFrameCoverage::Ended() {
  if (prevEnd_ >= 0) end_ = prevEnd_;
  prevStart_ = prevEnd_ = -1;
  sent_.clear();
}

std::vector<TPictureStretch> TFrameCoverage::Missing(TMediaTime from, TMediaTime to) const {
  // Every frame drawn asks: nothing to look at in a clip met whole so far.
  if (gaps_.empty() && (end_ < 0 || end_ >= to)) return {};
  // The gaps within the part, and the part after the frames' end.
  std::vector<TPictureStretch> gaps;
  for (const TPictureStretch& g : gaps_) {
    const TPictureStretch in{std::max(g.From, from), std::min(g.To, to)};
    if (in.Length() > 0) gaps.push_back(in);
  }
  if (end_ >= 0 && end_ < to) AddStretch(gaps, {std::max(end_, from), to});
  return FailingRuns(gaps);
}

bool TFrameCoverage::MissingAt(TMediaTime from, TMediaTime to, TMediaTime at, TPictureStretch& missing) const {
  for (const TPictureStretch& s : Missing(from, to))
    if (s.From <= at && at < s.To) {
      missing = s;
      return true;
    }
  return false;
}

TMediaTime DeclaredPicturesEnd(const AVFormatContext* file, int stream, TMediaTime origin) {
  const AVStream* s = file->streams[stream];
  TMediaTime end = 0;
  if (file->duration_estimation_method == AVFMT_DURATION_FROM_STREAM && s->duration != AV_NOPTS_VALUE &&
      s->duration > 0) {
    const Int64 start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    end = std::max<TMediaTime>(0, ClipTime(file, stream, start + s->duration, origin));
  }
  // A file whose bytes stop before its container says they do: its
  // pictures were to go on as long as its header tells (whatever its
  // demuxer made of what is left).
  if (const TMediaTime cut = CutShortLength(file); cut > 0) {
    const TMediaTime start =
        file->start_time == AV_NOPTS_VALUE ? 0 : file->start_time * (MediaTimeUnitsPerSecond / AV_TIME_BASE);
    end = std::max(end, start + cut - origin);
  }
  return end;
}

TMediaTime FilePicturesEnd(AVFormatContext* file, int stream, TMediaTime origin) {
  if (const TMediaTime declared = DeclaredPicturesEnd(file, stream, origin); declared > 0) return declared;
  const AVStream* s = file->streams[stream];
  // Program and transport streams: the demuxer timed each stream by its
  // last packets in the file's end.
  if (file->duration_estimation_method == AVFMT_DURATION_FROM_PTS && s->duration != AV_NOPTS_VALUE &&
      s->duration > 0) {
    const Int64 start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    return std::max<TMediaTime>(0, ClipTime(file, stream, start + s->duration, origin));
  }
  // Others (Matroska, WebM): the picture packets of the file's last
  // seconds, or of all of it when the pictures end before those, unless
  // its index names pictures past them.
  if (file->duration == AV_NOPTS_VALUE || file->duration <= 0) return 0;
  const Int64 start = file->start_time == AV_NOPTS_VALUE ? 0 : file->start_time;
  PacketPtr packet(av_packet_alloc());
  for (const Int64 back : {Int64(10) * AV_TIME_BASE, file->duration}) {
    const Int64 at = start + std::max<Int64>(0, file->duration - back);
    if (!packet || av_seek_frame(file, -1, at, AVSEEK_FLAG_BACKWARD) < 0) return 0;
    TMediaTime end = 0;
    while (av_read_frame(file, packet.get()) >= 0) {
      const Int64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (packet->stream_index == stream && ts != AV_NOPTS_VALUE)
        end = std::max(end, ClipTime(file, stream, ts + std::max<Int64>(0, packet->duration), origin));
      av_packet_unref(packet.get());
    }
    if (end > 0 || back >= file->duration) return IndexedPicturesEnd(file, stream, origin, end);
  }
  return 0;
}

TMediaTime ClipLength(const AVFormatContext* file, TMediaTime picturesEnd) {
  TMediaTime length = 0;
  if (file->duration != AV_NOPTS_VALUE && file->duration > 0) {
    length = file->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE);
  } else {
    for (unsigned i = 0; i < file->nb_streams; ++i) {
      const AVStream* s = file->streams[i];
      if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        length = std::max<TMediaTime>(length, av_rescale_q(s->duration, s->time_base, AVRational{1, int(kSecond)}));
    }
  }
  // A cut AVI's demuxer tells only the frames it found.
  return CutShortLength(file) > 0 ? std::max(length, picturesEnd) : length;
}

TClipPictureSurvey SurveyClipPictures(const std::string& pathUtf8) {
  TClipPictureSurvey survey;
  InputFilePtr file;
  if (OpenInputFile(file, pathUtf8.c_str()) < 0 || avformat_find_stream_info(file.get(), nullptr) < 0) return survey;
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0) return survey;
  AVStream* const s = file->streams[stream];
  if (s->disposition & AV_DISPOSITION_ATTACHED_PIC) return survey;
  if (file->duration != AV_NOPTS_VALUE && file->duration > 0)
    survey.Length = file->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE);
  survey.Pictures = TClipPictures::Undecodable;
  CodecContextPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
  if (!codec || avcodec_parameters_to_context(codec.get(), s->codecpar) < 0) return survey;
  // Every packet's time is read; of the key frames (the frames after one
  // depend on it) only those at up to kPlaces spread-out places are
  // decoded, as small as the decoder can make them: a clip of an hour is
  // read in about the time its file takes to read.
  codec->skip_frame = AVDISCARD_NONKEY;
  codec->lowres = std::min(3, int(decoder->max_lowres));
  codec->thread_count = 1;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return survey;
  const TMediaTime origin = FileOrigin(file.get());

  struct TPacketSpan {
    TMediaTime Start, Length;
    bool Key;
    Int64 Tried;  // a key frame that was decoded: its number among those (else -1)
  };
  constexpr int kPlaces = 48;
  const TMediaTime every = survey.Length > 0 ? survey.Length / kPlaces : 0;
  TMediaTime nextPlace = 0;
  std::vector<TPacketSpan> packets;
  // The key frames that gave a picture, by their numbers: each is handed
  // to the decoder with its number for its time, and its picture comes back
  // with it (a packet need not tell its own time: a program stream's key
  // frames before B-frames often tell only when they are decoded).
  std::set<Int64> decoded;
  Int64 tried = 0;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  const auto receive = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      if (frame->pts != AV_NOPTS_VALUE) decoded.insert(frame->pts);
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(file.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      const Int64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (ts != AV_NOPTS_VALUE) {
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        const TMediaTime at = ClipTime(file.get(), stream, ts, origin);
        const bool tryIt = key && at >= nextPlace;
        packets.push_back({at,
                           packet->duration > 0 ? av_rescale_q(packet->duration, s->time_base, AVRational{1, int(kSecond)})
                                                : 0,
                           key, tryIt ? tried : -1});
        // A key frame's packet must give its picture; one that gives an
        // error gives none.
        if (tryIt) {
          nextPlace = at + every;
          packet->pts = tried++;
          packet->dts = AV_NOPTS_VALUE;
          if (avcodec_send_packet(codec.get(), packet.get()) >= 0) receive();
        }
      }
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(codec.get(), nullptr);
  receive();
  if (decoded.empty()) return survey;
  // Between a place whose key frame gave no picture and the good places
  // either side of it, every key frame is decoded, as a build meets them:
  // a stretch of damaged frames is told where it begins and ends, not at
  // the places that happened to fall in it.
  std::vector<std::pair<TMediaTime, bool>> places;
  for (const TPacketSpan& p : packets)
    if (p.Tried >= 0) places.push_back({p.Start, decoded.count(p.Tried) > 0});
  std::sort(places.begin(), places.end());
  std::vector<TPictureStretch> doubtful;
  for (std::size_t i = 0; i < places.size(); ++i)
    if (!places[i].second)
      AddStretch(doubtful, {i > 0 ? places[i - 1].first : 0,
                            i + 1 < places.size() ? places[i + 1].first : std::numeric_limits<TMediaTime>::max()});
  std::map<TMediaTime, bool> keyFrames;  // the key frames decoded there: whether each gave its picture
  for (const TPictureStretch& d : doubtful) {
    avcodec_flush_buffers(codec.get());
    if (av_seek_frame(file.get(), stream, StreamTime(file.get(), stream, d.From, origin), AVSEEK_FLAG_BACKWARD) < 0)
      continue;
    std::map<Int64, TMediaTime> sent;  // by its number, the time of each key frame handed to the decoder
    decoded.clear();
    while (av_read_frame(file.get(), packet.get()) >= 0) {
      const Int64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const TMediaTime at = ts == AV_NOPTS_VALUE ? -1 : ClipTime(file.get(), stream, ts, origin);
      const bool inside = packet->stream_index == stream && at >= d.From;
      if (inside && at >= d.To) {
        av_packet_unref(packet.get());
        break;
      }
      if (inside && (packet->flags & AV_PKT_FLAG_KEY)) {
        const Int64 number = Int64(sent.size());
        sent[number] = at;
        packet->pts = number;
        packet->dts = AV_NOPTS_VALUE;
        if (avcodec_send_packet(codec.get(), packet.get()) >= 0) receive();
      }
      av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    for (const auto& [number, at] : sent) keyFrames[at] = decoded.count(number) > 0;
  }
  // A seek loads the index of a file that keeps it at its end.
  TMediaTime packetsEnd = 0;
  for (const TPacketSpan& p : packets) packetsEnd = std::max(packetsEnd, p.Start + p.Length);
  av_seek_frame(file.get(), -1, file->start_time == AV_NOPTS_VALUE ? 0 : file->start_time, AVSEEK_FLAG_BACKWARD);
  survey.Pictures = TClipPictures::Decode;

  // The packets in the order they show; each stands for its frame unless
  // the key frame it follows was decoded and gave no picture.
  std::stable_sort(packets.begin(), packets.end(),
                   [](const TPacketSpan& a, const TPacketSpan& b) { return a.Start < b.Start; });
  TFrameCoverage coverage;
  const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) coverage.SetNominalLength(av_rescale(kSecond, rate.den, rate.num));
  // Judged from the first frame on, as the renderer judges a run after a
  // seek.
  coverage.Restart(false);
  bool keyDecoded = false;
  for (const TPacketSpan& p : packets) {
    coverage.Sent(p.Start);
    if (p.Key) {
      const auto found = keyFrames.find(p.Start);
      keyDecoded = found != keyFrames.end()
                       ? found->second
                       : p.Tried < 0 || std::binary_search(places.begin(), places.end(), std::pair{p.Start, true});
    }
    if (keyDecoded) coverage.Frame(p.Start, p.Length);
  }
  coverage.Ended();
  // As far as the header says the pictures go, else the index (as
  // FilePicturesEnd judges them), else to their last frame: a clip's sound
  // may run on after its pictures.
  const TMediaTime declared = DeclaredPicturesEnd(file.get(), stream, origin);
  const TMediaTime indexed = declared > 0 ? 0 : IndexedPicturesEnd(file.get(), stream, origin, packetsEnd);
  TMediaTime end = std::max({declared, coverage.End(), indexed > packetsEnd ? indexed : 0});
  // A clip added whole uses no more than its length.
  survey.Length = ClipLength(file.get(), end);
  if (survey.Length > 0) end = std::min(end, survey.Length);
  survey.Missing = coverage.Missing(0, end);
  return survey;
}

}  // namespace media
