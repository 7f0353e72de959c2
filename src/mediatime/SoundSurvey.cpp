// The survey of which parts of an added file's sound decode (SurveySound,
// SoundDecoding.h): places decoded across the sound, and where they or the
// packets tell of damage, the rest read once in order as a build reads it.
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
    if (OpenInputFile(file_, path.c_str(), &Interrupted, this) < 0 || avformat_find_stream_info(file_.get(), nullptr) < 0)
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

  // The file's size (0: not known).
  Int64 Bytes() const { return file_->pb ? std::max<Int64>(0, avio_size(file_->pb)) : 0; }

  // Whether the file is a video clip's (its sound may start after its
  // pictures and end before them, and no length is probed of it).
  bool IsClip() const { return video_; }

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
  // `run` (or to the sound's end) with no stretch of packets among it
  // that gave nothing, and none before it longer than `gap` (what a
  // decoder needs to find its feet after a seek). Packets from `limit` on
  // are not read. As in the mix, sound heard before `from` (a seek lands
  // before it) makes a jump of the clock past `from` a stretch missing.
  // A place reads at most `bytes` of the file (what the place's sound
  // takes, many times over): a seek into a long hole (zeros, which the
  // demuxer reads through looking for a frame) ends the place there.
  TPlace PlaysFrom(TMediaTime from, TMediaTime limit, TMediaTime run, TMediaTime gap, Int64 bytes) {
    Begin(from);
    TByteBudget budget(*this, bytes);
    TUndecodedSound tracker;
    tracker.Restart(from);
    TSoundStretch stretch;
    bool heard = false;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      switch (const TStep step = Next(start, stop, tracker, limit)) {
        case TStep::Sound:
          if (tracker.Heard(start, stop, stretch) && (heard || stretch.Length() > gap)) return TPlace::Damaged;
          if (stop <= from) continue;
          heard = true;
          if (tracker.HeardUntil() >= from + run) return TPlace::Plays;
          continue;
        case TStep::Limit:
        case TStep::End:
          // Packets that gave nothing after the last sound: damage (the
          // last ones read may still be in the decoder); none, a sound
          // that ends (or pauses) there. The sound goes on past the limit
          // when packets read before it gave none from `from` on: they are
          // damage the decoder found no frame in, or frames without a
          // time.
          if (tracker.Ended(stretch) && stretch.Length() > gap) return TPlace::Damaged;
          if (!heard && step == TStep::Limit && readInRun_) return TPlace::Damaged;
          return heard ? TPlace::Plays : TPlace::End;
      }
    }
  }

  // Reads the sound from its start to its end in order with a new decoder,
  // the file opened anew (not sought), as a build that plays it whole
  // reads it: every dropout to dropouts as a build notes it (joined,
  // JoinDropout), up to played, the length a song is added with (told:
  // the file's word of it), which a build plays it to. True when any
  // sound was heard.
  bool ReadWhole(TMediaTime told, std::vector<TSoundStretch>& dropouts, TMediaTime& played) {
    if (!fresh_) BeginAtStart();
    fresh_ = false;
    TUndecodedSound tracker;
    tracker.Restart(0, !video_);
    const auto note = [&](const TSoundStretch& stretch) {
      if (dropouts.empty() || !JoinDropout(dropouts.back(), stretch)) dropouts.push_back(stretch);
    };
    TSoundStretch stretch;
    bool heard = false;
    for (;;) {
      TMediaTime start = 0, stop = 0;
      if (Next(start, stop, tracker, kNever) != TStep::Sound) break;
      if (tracker.Heard(start, stop, stretch)) note(stretch);
      heard = true;
    }
    // The length the song is added with, as its packets tell it (the
    // probe's, PlayedLength): a build plays it that long.
    played = video_ ? 0 : PlayedLength(0, sentUntil_, told, untimedRun_);
    if (tracker.Ended(stretch, played)) note(stretch);
    if (played > 0) {
      std::erase_if(dropouts, [&](const TSoundStretch& s) { return s.From >= played; });
      for (TSoundStretch& s : dropouts) s.To = std::min(s.To, played);
    }
    return heard;
  }

  // What every packet of the sound tells (none decoded): from the probe's
  // read of them, from an MP4's index, from an MP3 whose bytes are all
  // frames (nothing is missing), or read here.
  TSoundPackets Packets(const std::string& path) {
    TSoundPackets packets;
    if (!TakeSoundPackets(path, stream_, TPacketReader::Survey, packets) && !IndexedMissing(path, packets) &&
        !WholeMp3(path)) {
      Begin(0);
      packets = ReadSoundPackets(file_.get(), stream_, path);
      atEnd_ = true;
      // A clip's sound is not probed for its length: nothing would take it.
      if (!video_) KeepSoundPackets(path, stream_, TPacketReader::Survey, packets);
    }
    return packets;
  }

private:
  enum class TStep { Sound, Limit, End };

  // libavformat's interrupt callback: a read past the byte limit stops.
  static int Interrupted(void* self) {
    const TSoundReader& reader = *static_cast<const TSoundReader*>(self);
    const AVIOContext* io = reader.file_ ? reader.file_->pb : nullptr;
    return reader.byteLimit_ >= 0 && io && io->pos > reader.byteLimit_;
  }

  // A byte limit `bytes` on from where the file's reading stands, for the
  // guard's life.
  class TByteBudget {
  public:
    TByteBudget(TSoundReader& reader, Int64 bytes) : reader_(reader) {
      const AVIOContext* io = reader.file_ ? reader.file_->pb : nullptr;
      reader.byteLimit_ = io && bytes > 0 ? io->pos + bytes : -1;
    }
    ~TByteBudget() { reader_.byteLimit_ = -1; }
    TByteBudget(const TByteBudget&) = delete;
    TByteBudget& operator=(const TByteBudget&) = delete;

  private:
    TSoundReader& reader_;
  };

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

  // A new run of decoding for sound from `from` on (the first, from the
  // file's start), the file opened anew where a read was stopped by its
  // byte budget.
  void Begin(TMediaTime from) {
    sought_ = fresh_ ? -1 : from;
    back_ = 0;
    if (broken_) Reopen();
    if (!fresh_) SeekBefore();
    fresh_ = false;
  }

  // A new reading from the file's start with a new decoder.
  void BeginAtStart() {
    Reopen();
    if (!OpenDecoder()) avcodec_flush_buffers(decoder_.get());
    clock_.Restart();
    sought_ = -1;
    back_ = 0;
    ended_ = false;
    timedRun_ = untimedRun_ = false;
    sentUntil_ = 0;
    readInRun_ = false;
    landed_ = false;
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
    broken_ = false;
    InputFilePtr file;
    if (OpenInputFile(file, path_.c_str(), &Interrupted, this) < 0 ||
        avformat_find_stream_info(file.get(), nullptr) < 0 || unsigned(stream_) >= file->nb_streams)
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
    timedRun_ = untimedRun_ = false;
    sentUntil_ = 0;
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
        // the parser found inside a damaged stretch, a garbled packet's)
        // follows on from them, as in the mix.
        const bool stamped = clock_.FrameStart(frame_->pts, start);
        timedRun_ = timedRun_ || stamped;
        if (!stamped) start = tracker.HeardUntil();
        const bool timed = timedRun_ && rate > 0 && frame_->nb_samples > 0;
        stop = start + (timed ? av_rescale(frame_->nb_samples, MediaTimeUnitsPerSecond, rate) : 0);
        av_frame_unref(frame_.get());
        if (!timed) continue;
        return TStep::Sound;
      }
      if (r == AVERROR_EOF || ended_) return TStep::End;
      AskProgress();
      if (const int read = av_read_frame(file_.get(), packet_.get()); read < 0) {
        avcodec_send_packet(decoder_.get(), nullptr);
        ended_ = true;
        atEnd_ = true;
        // A read stopped by its byte budget leaves the file's reading in
        // error: the next run opens it anew.
        broken_ = broken_ || read == AVERROR_EXIT;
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
        untimedRun_ = untimedRun_ || !timed;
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
    if (bytes_ < 0) bytes_ = Bytes();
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
  bool timedRun_ = false;  // a frame of this run had a time of its own
  bool untimedRun_ = false;  // a packet of this run said nothing of its time
  TMediaTime sentUntil_ = 0;  // where the packets sent in this run end
  bool broken_ = false;  // a read stopped by the byte budget: the file is opened anew
  Int64 byteLimit_ = -1;  // reads past this byte of the file stop (-1: none)
  bool ended_ = false;  // the file was read to its end
  bool atEnd_ = false;  // a read met the file's end since it was opened
  bool readInRun_ = false;  // a packet of the sound was read since the last seek
  TMediaTime sought_ = -1;  // the time the last seek was for (-1: read from the file's start)
  TMediaTime back_ = 0;     // how far before it the seek went
  bool landed_ = false;     // the run's first timed packet was read
};

// Places a survey decodes at, at most.
constexpr int kSurveyPlaces = 48;
// How long sound must play on from a place to count as playing there, and
// the stretch that gave nothing short enough to break no such run at its
// start (a packet or two a decoder needs after a seek).
constexpr TMediaTime kPlaceRun = kSoundMoment / 5;
constexpr TMediaTime kPlaceGap = kSoundMoment / 4;
// The bytes a place may read: this, and this many times the file's share
// of what it decodes.
constexpr Int64 kPlaceBytes = 1 << 16;
constexpr Int64 kPlaceBytesOver = 8;

}  // namespace

namespace {

TSoundSurvey Survey(const std::string& pathUtf8, const TSurveyProgress& progress) {
  // A damaged sound's decoder complains of every damaged frame: the survey
  // is there to find them.
  TQuietMediaLog quiet;
  TSoundSurvey survey;
  TSoundReader reader;
  reader.Report(progress);
  survey.Decoding = reader.Open(pathUtf8);
  if (survey.Decoding != TSoundDecoding::Decodes) return survey;
  using TPlace = TSoundReader::TPlace;
  // The length the places spread over: the file's word, else what its
  // packets play.
  TMediaTime length = reader.Length();
  TSoundPackets packets;
  bool read = false;
  if (length <= 0) {
    packets = reader.Packets(pathUtf8);
    read = true;
    length = packets.Played;
  }
  // Where the places first find damage (or the sound ended before the
  // length).
  TMediaTime doubt = length > 0 ? -1 : 0;
  if (length > 0) {
    const TMediaTime step = std::max<TMediaTime>(kSoundMoment, (length + kSurveyPlaces - 1) / kSurveyPlaces);
    // How far on from a place its packets are decoded, at most, and the
    // bytes it reads, at most: a damaged place costs no more than a good
    // one.
    const TMediaTime look = std::min<TMediaTime>(step, 2 * kSoundMoment);
    const Int64 bytes = kPlaceBytes + av_rescale(reader.Bytes(), kPlaceBytesOver * (look + kSoundMoment), length);
    for (TMediaTime place = 0; doubt < 0; place += step) {
      const TPlace got = reader.PlaysFrom(place, place + look, kPlaceRun, kPlaceGap, bytes);
      if (got == TPlace::Damaged || (got == TPlace::End && place + kSoundMoment < length)) doubt = place;
      if (got == TPlace::End || place + step >= length) break;
    }
  }
  // Where the places found none, the packets may tell of some.
  if (doubt < 0 && !read) packets = reader.Packets(pathUtf8);
  if (doubt < 0) doubt = packets.Doubt;
  std::vector<TSoundStretch> dropouts;
  if (doubt >= 0) {
    // Read in order from the start, as a build of the whole song reads it
    // (a place may play where a reading in order does not: a seek may land
    // past a hole), to the length the song is added with (what its
    // packets play; a build plays it that long).
    TMediaTime played = 0;
    if (!reader.ReadWhole(length, dropouts, played)) {
      survey.Decoding = TSoundDecoding::Undecodable;
      return survey;
    }
    // Past it, what the file tells is missing (a download that stopped;
    // not the odd frame a damaged file's header counts on).
    if (!reader.IsClip() && length - played > kClockJitter) dropouts.push_back({played, length});
  } else {
    // Nothing damaged before the packets' end: what the file tells is
    // missing after it (a download that stopped).
    for (const TSoundStretch& missing : packets.Missing)
      if (dropouts.empty() || !JoinDropout(dropouts.back(), missing)) dropouts.push_back(missing);
  }
  survey.Undecoded = FailingStretches(dropouts);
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
