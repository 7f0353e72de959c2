// The survey of which parts of an added file's sound decode (SurveySound,
// SoundDecoding.h): places decoded across the sound, and each damaged
// stretch they find read again in order as a build reads it.
#include "mediatime/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"

namespace media {

namespace {

constexpr TMediaTime kNever = std::numeric_limits<TMediaTime>::max();

// Thrown where the survey's progress stops it, taken at its entry.
struct TSurveyStopped {};

// One sound stream opened for decoding from chosen places.
class TSoundReader {
public:
  TSoundDecoding Open(const std::string& path) {
    path_ = path;
    if (OpenInputFile(file_, path.c_str()) < 0 || avformat_find_stream_info(file_.get(), nullptr) < 0)
      return TSoundDecoding::NoSound;
    stream_ = av_find_best_stream(file_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec_, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return TSoundDecoding::NoSound;
    if (stream_ < 0 || !codec_) return TSoundDecoding::Undecodable;
    for (unsigned i = 0; i < file_->nb_streams; ++i)
      file_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (!OpenDecoder()) return TSoundDecoding::Undecodable;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) return TSoundDecoding::NoSound;  // not the file's fault: nothing is said about it
    origin_ = FileOrigin(file_.get());
    clock_.Open(file_.get(), stream_, origin_, path);
    for (unsigned i = 0; i < file_->nb_streams; ++i)
      video_ = video_ || (file_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                          !(file_->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC));
    return TSoundDecoding::Decodes;
  }

  // Asked before each read from now on (it outlives the reader).
  void Report(const TSurveyProgress& progress) { progress_ = &progress; }

  // How long the file says its sound lasts (0: it does not say).
  TMediaTime Length() const { return ToldSoundLength(file_.get(), stream_); }

  // Where a video clip's file ends, as long as it is used at most (0: not
  // a clip, or its file does not say).
  TMediaTime ClipEnd() const {
    return video_ && file_->duration > 0 ? file_->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE) : 0;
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
  // none. Packets from `limit` on are not read. As in the mix, sound
  // heard before `from` (a seek lands before it) makes a jump of the clock
  // past `from` a stretch missing.
  TPlace PlaysFrom(TMediaTime from, TMediaTime limit, TMediaTime run, TMediaTime gap) {
    Begin(from);
    TUndecodedSound tracker;
    tracker.Restart(from);
    TSoundStretch stretch;
    bool heard = false;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      switch (const TStep step = Next(start, stop, tracker, limit)) {
        case TStep::Sound:
          if (tracker.Heard(start, stop, stretch) && stretch.Length() > gap) return TPlace::Damaged;
          if (stop <= from) continue;
          heard = true;
          if (tracker.HeardUntil() >= from + run) return TPlace::Plays;
          continue;
        case TStep::Limit:
        case TStep::End:
          // Packets that gave nothing after the last sound: damage; none,
          // a sound that ends (or pauses) there. The sound goes on past
          // the limit when packets read before it gave none from `from`
          // on: they are damage the decoder found no frame in, or
          // frames without a time.
          if (tracker.Ended(stretch) && stretch.Length() > gap) return TPlace::Damaged;
          if (!heard && step == TStep::Limit && readInRun_) return TPlace::Damaged;
          return heard ? TPlace::Plays : TPlace::End;
      }
    }
  }

  // Decodes on from `from` as the mix does, every dropout found going to
  // dropouts, until sound that starts at `until` or later is heard (or the
  // sound ends).
  void DecodeDropouts(TMediaTime from, TMediaTime until, std::vector<TSoundStretch>& dropouts) {
    // From a little before: a decoder's first packet after a seek may give
    // nothing (Vorbis' blocks overlap).
    Begin(std::max<TMediaTime>(0, from - kSoundMoment));
    TUndecodedSound tracker;
    tracker.Restart(from);
    TSoundStretch stretch;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      const TStep step = Next(start, stop, tracker, kNever);
      if (step == TStep::Sound ? tracker.Heard(start, stop, stretch) : tracker.Ended(stretch))
        dropouts.push_back(stretch);
      if (step != TStep::Sound || start >= until) return;
    }
  }

  // The dropouts a build meets about a stretch the places found, read in
  // order as a build reads it: until sound has played on for kDropoutJoin
  // past both the stretch and the last dropout (a build joins dropouts
  // closer than that), or to the sound's end. Where a seek lands in damage
  // (an MP3's frames the demuxer no longer finds, a FLAC parser out of
  // step, garbled frames that decode as noise) and where a place bounds a
  // stretch only to within kSurveyPrecision, the places see more or less
  // than a play does. The reading starts where
  // sound plays for kDropoutJoin before the first stretch that fails, as
  // far back as notBefore (where the reading of the stretch before
  // stopped). Returns the stretch read (to the end of its last packet,
  // where it met the sound's end).
  TSoundStretch Follow(const TSoundStretch& found, TMediaTime notBefore, std::vector<TSoundStretch>& dropouts) {
    TMediaTime from = std::max(notBefore, found.From - kDropoutJoin - kSoundMoment);
    for (;;) {
      std::vector<TSoundStretch> met;
      const TMediaTime stopped = FollowFrom(from, found, met);
      const std::vector<TSoundStretch> failing = FailingStretches(met);
      if (from <= notBefore || failing.empty() || failing.front().From - from >= kDropoutJoin) {
        dropouts.insert(dropouts.end(), met.begin(), met.end());
        return {from, stopped};
      }
      from = std::max(notBefore, from - 2 * kDropoutJoin);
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

  // Whether a seek to `at` gives packets from about there on (a garbled
  // MP3's seek by the index its reading built may land far later).
  bool SeekLands(TMediaTime at) {
    Begin(at);
    TUndecodedSound tracker;
    TMediaTime start = 0, stop = 0;
    while (Next(start, stop, tracker, at + 2 * kSoundMoment) == TStep::Sound) {
    }
    return readInRun_;
  }

  // What is missing of the sound where no packet covers the clock, or
  // packets without a time fill it (decoded here to see), goes to missing:
  // from every packet read, or from the probe's read of them.
  void FindMissing(const std::string& path, std::vector<TSoundStretch>& missing) {
    TSoundPackets packets;
    if (!TakeSoundPackets(path, stream_, TPacketReader::Survey, packets) && !IndexedMissing(path, packets) &&
        !WholeMp3(path)) {
      Begin(0);
      packets = ReadSoundPackets(file_.get(), stream_, path);
      atEnd_ = true;
      // A clip's sound is not probed for its length: nothing would take it.
      if (!video_) KeepSoundPackets(path, stream_, TPacketReader::Survey, packets);
    }
    missing.insert(missing.end(), packets.Missing.begin(), packets.Missing.end());
    // Packets that do not say when they play (a FLAC parser's run of good
    // frames and damage around it) fill what their sound follows on to:
    // such a gap is decoded to see what is missing of it.
    for (const TSoundStretch& gap : packets.Untimed) {
      std::vector<TSoundStretch> found;
      DecodeDropouts(gap.From, gap.To, found);
      for (const TSoundStretch& stretch : found)
        if (stretch.To > gap.From && stretch.From < gap.To) missing.push_back(stretch);
    }
  }

private:
  enum class TStep { Sound, Limit, End };

  // The dropouts of a reading in order from `from` (see Follow), with a new
  // decoder as a build's reading from the start has: one a garbled packet
  // has put out of order (Vorbis takes one that looks like its first
  // header for one, and decodes nothing after it) decodes nothing more
  // after a flush. Where it has heard nothing for kDropoutJoin inside a
  // long stretch the places found, it goes on from a little before the
  // stretch's end: the places heard nothing in between either, and the
  // damaged rest of a long song is not decoded whole.
  TMediaTime FollowFrom(TMediaTime from, const TSoundStretch& found, std::vector<TSoundStretch>& dropouts) {
    const TMediaTime resume = found.To - 2 * kDropoutJoin;
    TMediaTime limit =
        resume > found.From + 2 * kDropoutJoin && SeekLands(resume) ? found.From + 2 * kDropoutJoin : kNever;
    // Sought a little earlier: what a decoder gives first after a seek (an
    // MP3's frames whose reservoir lies before it) is not judged.
    Begin(std::max<TMediaTime>(0, from - kSoundMoment), true);
    TUndecodedSound tracker;
    tracker.Restart(from);
    TSoundStretch stretch;
    TMediaTime until = found.To;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      const TStep step = Next(start, stop, tracker, limit);
      if (step == TStep::Limit) {
        // Nothing heard for kDropoutJoin: on from near the stretch's end.
        if (limit < resume) Begin(resume);
        limit = kNever;
        continue;
      }
      if (step == TStep::End) {
        if (tracker.Ended(stretch)) dropouts.push_back(stretch);
        return std::max(tracker.HeardUntil(), sentUntil_);
      }
      if (tracker.Heard(start, stop, stretch)) {
        dropouts.push_back(stretch);
        until = std::max(until, stretch.To);
      }
      if (limit != kNever) limit = std::max(limit, tracker.HeardUntil() + kDropoutJoin);
      if (tracker.HeardUntil() >= until + kDropoutJoin) return tracker.HeardUntil();
    }
  }

  // What is missing of a sound whose every packet the file's index lists
  // (an MP4's): the packets whose bytes lie past the file's end (a
  // download that stopped), from the index alone, no packet read. False
  // for a file without such an index.
  bool IndexedMissing(const std::string& path, TSoundPackets& packets) const {
    const AVFormatContext* file = file_.get();
    AVStream* s = file->streams[stream_];
    const int count = avformat_index_get_entries_count(s);
    struct stat st = {};
    if (std::strcmp(file->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0 || count <= 0 ||
        s->nb_frames != count || stat(path.c_str(), &st) != 0)
      return false;
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(s, i);
      if (!entry || entry->pos + entry->size <= st.st_size) continue;
      const TMediaTime from = std::max<TMediaTime>(0, ClipTime(file, stream_, entry->timestamp, origin_));
      if (const TMediaTime told = ToldSoundLength(file, stream_); !video_ && told > from)
        packets.Missing.push_back({from, told});
      break;
    }
    return true;
  }

  // Whether the file is an MP3 whose bytes are all frames (or tags), as
  // many as its header counts: none of it is missing, and its packets need
  // not be read to see.
  bool WholeMp3(const std::string& path) const {
    const AVStream* s = file_->streams[stream_];
    return std::strcmp(file_->iformat->name, "mp3") == 0 && s->codecpar->codec_id == AV_CODEC_ID_MP3 &&
           WholeMp3File(path);
  }

  // A new run of decoding from `from`; reading anew (newReading) with a new
  // decoder, and the file opened anew where a read has met its end: a
  // demuxer that has may give nothing after a seek (Matroska's, seeking
  // on a clip's sound).
  void Begin(TMediaTime from, bool newReading = false) {
    sought_ = fresh_ ? -1 : from;
    back_ = 0;
    if (!fresh_ && newReading) {
      if (atEnd_) Reopen();
      if (!OpenDecoder()) avcodec_flush_buffers(decoder_.get());
    }
    if (!fresh_) SeekBefore();
    fresh_ = false;
  }

  bool OpenDecoder() {
    CodecContextPtr decoder(avcodec_alloc_context3(codec_));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), file_->streams[stream_]->codecpar) < 0) return false;
    decoder->pkt_timebase = file_->streams[stream_]->time_base;
    if (avcodec_open2(decoder.get(), codec_, nullptr) < 0) return false;
    decoder_ = std::move(decoder);
    return true;
  }

  void Reopen() {
    InputFilePtr file;
    if (OpenInputFile(file, path_.c_str()) < 0 || avformat_find_stream_info(file.get(), nullptr) < 0 ||
        unsigned(stream_) >= file->nb_streams)
      return;
    for (unsigned i = 0; i < file->nb_streams; ++i)
      file->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    file_ = std::move(file);
    clock_.Reopened(file_.get());
    atEnd_ = false;
  }

  // Seeks back_ before the time sought (the mix seeks alike), not before
  // the sound's start (an MP3 demuxer's seek to a time before it lands
  // anywhere).
  void SeekBefore() {
    const TMediaTime at = std::max<TMediaTime>(0, sought_ - back_);
    av_seek_frame(file_.get(), stream_, StreamTime(file_.get(), stream_, at, origin_), AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    clock_.Restart(true);
    ended_ = false;
    lastStop_ = -1;
    sentUntil_ = -1;
    readInRun_ = false;
    landed_ = false;
  }

  // Whether a seek landed too late: its first timed packet (at, clip time)
  // lies after the time sought (a FLAC file's search among damage may land
  // past it). Then it seeks further back, until it lands before the time or
  // has gone back past the file's start.
  bool LandedTooLate(TMediaTime at) {
    if (landed_) return false;
    landed_ = true;
    if (sought_ < 0 || at - sought_ <= kClockJitter || sought_ - back_ <= 0) return false;
    back_ = FurtherBack(back_);
    SeekBefore();
    return true;
  }

  // The next piece of sound the decoder gives ([start, stop) on the file's
  // clock), the packets handed to it told to tracker; Limit when a packet
  // from limit on came first, End when the sound ended.
  TStep Next(TMediaTime& start, TMediaTime& stop, TUndecodedSound& tracker, TMediaTime limit) {
    for (;;) {
      const int r = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (r == 0) {
        const int rate = frame_->sample_rate > 0 ? frame_->sample_rate : decoder_->sample_rate;
        // A frame without a time of its own after timed ones (FLAC frames
        // the parser found inside a damaged stretch) follows on from them.
        const bool stamped = frame_->pts != AV_NOPTS_VALUE;
        const bool timed = (stamped || lastStop_ >= 0) && rate > 0 && frame_->nb_samples > 0;
        start = !timed ? 0 : stamped ? clock_.FrameStart(ClipTime(file_.get(), stream_, frame_->pts, origin_)) : lastStop_;
        stop = start + (timed ? av_rescale(frame_->nb_samples, MediaTimeUnitsPerSecond, rate) : 0);
        av_frame_unref(frame_.get());
        if (!timed) continue;
        lastStop_ = stop;
        return TStep::Sound;
      }
      if (r == AVERROR_EOF || ended_) return TStep::End;
      AskProgress();
      if (av_read_frame(file_.get(), packet_.get()) < 0) {
        avcodec_send_packet(decoder_.get(), nullptr);
        ended_ = true;
        atEnd_ = true;
        continue;
      }
      if (packet_->stream_index == stream_) {
        TSoundStretch span;
        const bool timed = clock_.Span(packet_.get(), span);
        if (timed && LandedTooLate(span.From)) {
          av_packet_unref(packet_.get());
          continue;
        }
        if (timed && span.From >= limit) {
          av_packet_unref(packet_.get());
          return TStep::Limit;
        }
        if (timed) tracker.Sent(span.From, span.To);
        if (timed) sentUntil_ = std::max(sentUntil_, span.To);
        readInRun_ = true;
        avcodec_send_packet(decoder_.get(), packet_.get());  // a damaged packet gives nothing
      }
      av_packet_unref(packet_.get());
    }
  }

  // Tells the progress how far into the file's bytes the next read lies;
  // TSurveyStopped when it says stop.
  void AskProgress() {
    if (!progress_ || !*progress_) return;
    struct stat st = {};
    if (bytes_ < 0) bytes_ = stat(path_.c_str(), &st) == 0 ? st.st_size : 0;
    // Where the buffer's reading stands (the bytes after its end not read).
    const AVIOContext* io = file_->pb;
    const std::int64_t at = io ? io->pos - (io->buf_end - io->buf_ptr) : 0;
    if (!(*progress_)(bytes_ > 0 ? static_cast<int>(std::clamp<std::int64_t>(at * 100 / bytes_, 0, 100)) : 0))
      throw TSurveyStopped();
  }

  std::string path_;
  const TSurveyProgress* progress_ = nullptr;
  std::int64_t bytes_ = -1;  // the file's size (-1: not asked yet)
  const AVCodec* codec_ = nullptr;
  InputFilePtr file_;
  CodecContextPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  int stream_ = -1;
  TMediaTime origin_ = 0;
  bool fresh_ = true;  // nothing read yet: decoding starts at the file's start
  TPacketClock clock_;
  bool video_ = false;  // the file has pictures: its sound may start after them
  TMediaTime lastStop_ = -1;  // where the last sound of this run ended (-1: none yet)
  TMediaTime sentUntil_ = -1;  // where the last packet sent in this run ended (-1: none yet)
  bool ended_ = false;  // the file was read to its end
  bool atEnd_ = false;  // a read met the file's end since it was opened
  bool readInRun_ = false;  // a packet of the sound was read since the last seek
  TMediaTime sought_ = -1;  // the time the last seek was for (-1: read from the file's start)
  TMediaTime back_ = 0;     // how far before it the seek went
  bool landed_ = false;     // the run's first timed packet was read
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

}  // namespace

namespace {

TSoundSurvey Survey(const std::string& pathUtf8, const TSurveyProgress& progress) {
  TSoundSurvey survey;
  TSoundReader reader;
  reader.Report(progress);
  survey.Decoding = reader.Open(pathUtf8);
  if (survey.Decoding != TSoundDecoding::Decodes) return survey;
  std::vector<TSoundStretch> undecoded;
  std::vector<TSoundStretch> read;  // the stretches read in order, as a build reads them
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
    // Each stretch found is judged as a build judges it, read in order
    // (see Follow): places between the dropouts of a stutter may play, and
    // a place bounds a stretch only to within kSurveyPrecision. What the
    // packets leave of the sound before the length the file tells is
    // found with what is missing: the length a file tells may count an
    // encoder's delay and padding (an MP3's).
    if (heard) {
      std::vector<TSoundStretch> dropouts;
      for (const TSoundStretch& found : undecoded)
        if (read.empty() || found.To > read.back().To)
          read.push_back(reader.Follow(found, read.empty() ? 0 : read.back().To, dropouts));
      undecoded = std::move(dropouts);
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
  // What no packet covers joins what the places found, in the clock's order.
  // Packets missing inside a stretch read in order were judged there as a
  // build judges them (a decoder that stamps its frames late places the
  // sound after them where a build does, not where the packets lie).
  std::vector<TSoundStretch> missing;
  reader.FindMissing(pathUtf8, missing);
  std::erase_if(missing, [&](const TSoundStretch& m) {
    return std::any_of(read.begin(), read.end(),
                       [&](const TSoundStretch& r) { return m.From >= r.From && m.From < r.To; });
  });
  undecoded.insert(undecoded.end(), missing.begin(), missing.end());
  std::sort(undecoded.begin(), undecoded.end(),
            [](const TSoundStretch& a, const TSoundStretch& b) { return a.From < b.From; });
  // A packet here and there that gives sound (a garbled MP3 frame may) in
  // a damaged stretch does not make two of it: sound between two stretches
  // shorter than both does not part them (as in the mix). What is left is
  // judged as the mix judges it.
  std::vector<TSoundStretch> joined;
  for (const TSoundStretch& stretch : undecoded) {
    TSoundStretch* last = joined.empty() ? nullptr : &joined.back();
    if (last && stretch.From - last->To < std::min(last->Length(), stretch.Length()))
      last->To = std::max(last->To, stretch.To);
    else
      joined.push_back(stretch);
  }
  survey.Undecoded = FailingStretches(joined);
  // A clip is used to the end of its file, its sound's packets may run on
  // past it.
  if (const TMediaTime end = reader.ClipEnd(); end > 0) {
    for (TSoundStretch& stretch : survey.Undecoded) stretch.To = std::min(stretch.To, end);
    std::erase_if(survey.Undecoded, [](const TSoundStretch& s) { return s.To <= s.From; });
  }
  return survey;
}

}  // namespace

TSoundSurvey SurveySound(const std::string& pathUtf8, const TSurveyProgress& progress) {
  try {
    return Survey(pathUtf8, progress);
  } catch (const TSurveyStopped&) {
    TSoundSurvey stopped;
    stopped.Cancelled = true;
    return stopped;
  }
}

}  // namespace media
