#include "mediatime/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"

namespace media {

namespace {

// Stretches this short are the rounding of two clocks, not damage.
constexpr TMediaTime kClockSlack = MediaTimeUnitsPerSecond / 500;
constexpr TMediaTime kNever = std::numeric_limits<TMediaTime>::max();

}  // namespace

void TUndecodedSound::Restart(TMediaTime from, bool startCounts) {
  next_ = from;
  startCounts_ = startCounts;
  heard_ = false;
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
  bool found = Undecoded(start, undecoded);
  // The clock jumped past packets that are not there (an OGG page or a
  // FLAC frame dropped for its checksum, a file cut out of).
  if ((heard_ || startCounts_) && start - next_ > kClockJitter) {
    undecoded = found ? TSoundStretch{std::min(undecoded.From, next_), std::max(undecoded.To, start)}
                      : TSoundStretch{next_, start};
    found = true;
  }
  heard_ = true;
  next_ = std::max(next_, stop);
  while (!sent_.empty() && sent_.front().To <= next_) sent_.pop_front();
  return found;
}

bool TUndecodedSound::Ended(TSoundStretch& undecoded, TMediaTime soundEnd) {
  bool found = Undecoded(kNever, undecoded);
  sent_.clear();
  // The file ended (or gave nothing more) before the sound should have.
  if (soundEnd - next_ > kClockSlack) {
    undecoded = found ? TSoundStretch{std::min(undecoded.From, next_), std::max(undecoded.To, soundEnd)}
                      : TSoundStretch{next_, soundEnd};
    found = true;
  }
  return found;
}

std::vector<TSoundStretch> FailingStretches(const std::vector<TSoundStretch>& dropouts) {
  std::vector<TSoundStretch> failing;
  for (std::size_t first = 0; first < dropouts.size();) {
    // The run of dropouts less than kDropoutJoin apart from this one on.
    std::size_t end = first + 1;
    while (end < dropouts.size() && dropouts[end].From - dropouts[end - 1].To < kDropoutJoin) ++end;
    // Told when the dropouts of some second of it add up to more than a moment.
    bool fails = false;
    for (std::size_t i = first; i < end && !fails; ++i) {
      TMediaTime missing = 0;
      for (std::size_t j = i; j < end && dropouts[j].From < dropouts[i].From + kDropoutJoin; ++j)
        missing += std::min(dropouts[j].To, dropouts[i].From + kDropoutJoin) - dropouts[j].From;
      fails = missing > kSoundMoment;
    }
    if (fails) failing.push_back({dropouts[first].From, dropouts[end - 1].To});
    first = end;
  }
  return failing;
}

namespace {

// An MPEG audio layer III frame header: what the walk over a file's frames
// compares and how far the next frame lies.
struct TMpegHeader {
  int Version = 0, Sampling = 0;  // as coded: frames of one stream share them
  int BitRate = 0;                // kbit/s
  int SideInfo = 0, Size = 0;     // bytes
};

bool ReadMpegHeader(const unsigned char* b, TMpegHeader& header) {
  static const int kRates[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int kSampling[3] = {44100, 48000, 32000};
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  const int version = (b[1] >> 3) & 3, layer = (b[1] >> 1) & 3, rate = (b[2] >> 4) & 15, sampling = (b[2] >> 2) & 3;
  if (version == 1 || layer != 1 || rate == 0 || rate == 15 || sampling == 3) return false;  // layer III only
  const bool mpeg1 = version == 3, mono = (b[3] >> 6) == 3;
  header.Version = version;
  header.Sampling = sampling;
  header.BitRate = kRates[mpeg1 ? 0 : 1][rate];
  header.SideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  // MPEG 2 halves the sampling rates of MPEG 1, MPEG 2.5 quarters them.
  const int samplingRate = kSampling[sampling] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  header.Size = (mpeg1 ? 144 : 72) * header.BitRate * 1000 / samplingRate + ((b[2] >> 1) & 1);
  return true;
}

// An ID3v2 tag at b, and its size: 7-bit bytes after its 10-byte header,
// and a footer when its flags say so.
bool IsId3Tag(const unsigned char* b, std::size_t left) { return left >= 10 && std::memcmp(b, "ID3", 3) == 0; }
std::size_t Id3TagSize(const unsigned char* b) {
  return 10 + (std::size_t(b[6] & 0x7F) << 21 | std::size_t(b[7] & 0x7F) << 14 | std::size_t(b[8] & 0x7F) << 7 |
               std::size_t(b[9] & 0x7F)) +
         ((b[5] & 0x10) ? 10 : 0);
}

// A file's bytes, mapped for reading.
class TMappedFile {
public:
  explicit TMappedFile(const std::string& pathUtf8) {
    const int fd = ::open(pathUtf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st = {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* at = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        bytes_ = static_cast<const unsigned char*>(at);
        size_ = std::size_t(st.st_size);
      }
    }
    ::close(fd);
  }
  ~TMappedFile() {
    if (bytes_) munmap(const_cast<unsigned char*>(bytes_), size_);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  const unsigned char* Bytes() const { return bytes_; }
  std::size_t Size() const { return size_; }

private:
  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// A frame of the stream at `at` whose next frame follows it (a header of
// the same version and sampling right after it): a frame, not bytes of
// damage or of a picture that look like a header.
bool ChainedFrame(const TMappedFile& file, std::size_t at, TMpegHeader& header) {
  const unsigned char* b = file.Bytes();
  TMpegHeader next;
  return at + 4 <= file.Size() && ReadMpegHeader(b + at, header) && at + std::size_t(header.Size) + 4 <= file.Size() &&
         ReadMpegHeader(b + at + header.Size, next) && next.Version == header.Version &&
         next.Sampling == header.Sampling;
}

// Whether the MP3 file is one of one bit rate, and where its sound's bytes
// start. A file whose first frame holds a "Xing" or "VBRI" header varies in
// bit rate. Otherwise every frame's header is read (frames chained one
// after the other; past bytes that are none, a tag between two files
// joined or damage): the file is of one bit rate when they all tell the
// same. A first frame that holds "Info" (LAME's header for one bit rate)
// is a frame of no sound: the sound starts after it. The demuxer itself
// starts after frames it finds damaged, so the place is read here.
bool Mp3OfOneBitRate(const std::string& pathUtf8, Int64& soundStart) {
  const TMappedFile file(pathUtf8);
  const unsigned char* b = file.Bytes();
  const std::size_t size = file.Size();
  // ID3v2 tags first (a cover picture in one may be large).
  std::size_t at = 0;
  while (at < size && IsId3Tag(b + at, size - at)) at += Id3TagSize(b + at);
  // The first thing that looks like a frame header (damage at the start
  // counts as sound lost, from here on).
  TMpegHeader first;
  std::size_t frame = at;
  while (frame + 4 <= size && !ReadMpegHeader(b + frame, first)) ++frame;
  if (frame + 4 > size) return false;
  const auto tagAt = [&](std::size_t offset, const char* tag) {
    return frame + offset + 4 <= size && std::memcmp(b + frame + offset, tag, 4) == 0;
  };
  if (tagAt(4 + std::size_t(first.SideInfo), "Xing") || tagAt(36, "VBRI")) return false;
  const bool info = tagAt(4 + std::size_t(first.SideInfo), "Info");
  soundStart = Int64(frame) + (info ? first.Size : 0);
  // The bit rate of every frame of sound.
  int bitRate = 0;
  for (std::size_t pos = std::size_t(soundStart); pos + 4 <= size;) {
    TMpegHeader header;
    if (ChainedFrame(file, pos, header)) {
      if (bitRate != 0 && header.BitRate != bitRate) return false;
      bitRate = header.BitRate;
      pos += std::size_t(header.Size);
      continue;
    }
    // Bytes that are no frame (a tag between two files joined, damage, the
    // end): on from the next chain.
    pos = IsId3Tag(b + pos, size - pos) ? pos + Id3TagSize(b + pos) : pos + 1;
  }
  return bitRate != 0;
}

}  // namespace

namespace {

bool KeptMp3OfOneBitRate(const std::string& pathUtf8, Int64& soundStart);

// The demuxer may give a packet a duration no packet has (the OGG demuxer
// gives the last one after a seek a negative count of samples as unsigned):
// such a packet does not say how long it plays.
void ForgetWrongDuration(AVPacket* packet, const AVStream* stream) {
  constexpr Int64 kLongestPacket = 60;  // seconds
  if (packet->duration > 0 && av_rescale_q(packet->duration, stream->time_base, AVRational{1, 1}) > kLongestPacket)
    packet->duration = 0;
}

}  // namespace

void TPacketClock::Open(AVFormatContext* file, int stream, TMediaTime origin, const std::string& pathUtf8) {
  file_ = file;
  stream_ = stream;
  origin_ = origin;
  Restart();
  bitRate_ = 0;
  const AVStream* s = file->streams[stream];
  lagging_ = s->codecpar->codec_id == AV_CODEC_ID_WMAV1 || s->codecpar->codec_id == AV_CODEC_ID_WMAV2;
  if (std::strcmp(file->iformat->name, "mp3") != 0 || s->codecpar->codec_id != AV_CODEC_ID_MP3 ||
      s->codecpar->bit_rate <= 0 || !KeptMp3OfOneBitRate(pathUtf8, firstPos_))
    return;
  // The demuxer's clock starts at 0 where the sound's bytes start.
  firstTime_ = 0;
  bitRate_ = s->codecpar->bit_rate;
}

bool TPacketClock::Span(AVPacket* packet, TSoundStretch& span) {
  const AVStream* s = file_->streams[stream_];
  ForgetWrongDuration(packet, s);
  if (bitRate_ > 0 && packet->pos >= firstPos_) {
    // Bytes to the stream's clock: bits over the bit rate, in its time base.
    const auto at = [&](Int64 pos) {
      return firstTime_ + av_rescale(pos - firstPos_, 8 * Int64(s->time_base.den), bitRate_ * s->time_base.num);
    };
    packet->pts = packet->dts = at(packet->pos);
    packet->duration = std::max<Int64>(packet->duration, at(packet->pos + packet->size) - packet->pts);
  }
  const Int64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (at == AV_NOPTS_VALUE || packet->duration <= 0) return false;
  span = {ClipTime(file_, stream_, at, origin_), ClipTime(file_, stream_, at + packet->duration, origin_)};
  // What the decoder drops at the start (an encoder's delay, over one
  // packet or more) and at the end (its padding) is no sound of the file.
  if (runStart_ == kUnknown) runStart_ = span.From;
  const int rate = s->codecpar->sample_rate;
  if (rate <= 0) return true;
  std::size_t size = 0;
  Int64 dropEnd = 0;
  if (const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 8) {
    skipLeft_ = AV_RL32(skip);
    dropEnd = AV_RL32(skip + 4);
  }
  const Int64 samples = av_rescale_q(packet->duration, s->time_base, AVRational{1, rate});
  const Int64 dropStart = std::min(skipLeft_, samples);
  skipLeft_ -= dropStart;
  span.From += av_rescale(dropStart, MediaTimeUnitsPerSecond, rate);
  span.To -= av_rescale(dropEnd, MediaTimeUnitsPerSecond, rate);
  return true;
}

TMediaTime TPacketClock::FrameStart(TMediaTime stamped) {
  if (!lagging_ || runStart_ == kUnknown) return stamped;
  // Its first frame of a run is the sound of the run's first packet.
  if (lag_ == kUnknown) lag_ = std::max<TMediaTime>(0, stamped - runStart_);
  return stamped - lag_;
}

namespace {

bool HasPictures(const AVFormatContext* file) {
  for (unsigned i = 0; i < file->nb_streams; ++i)
    if (file->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(file->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return true;
  return false;
}

// How long the file says its sound stream lasts (0: it does not say). A
// length the demuxer guessed from the bit rate (a raw AAC or MP3 stream
// without a header that counts its frames) is no word of the file's.
TMediaTime ToldLength(const AVFormatContext* file, int stream) {
  if (file->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0;
  const AVStream* s = file->streams[stream];
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
    return av_rescale_q(s->duration, s->time_base, AVRational{1, int(MediaTimeUnitsPerSecond)});
  return file->duration > 0 ? file->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE) : 0;
}

}  // namespace

TSoundPackets ReadSoundPackets(AVFormatContext* file, int stream, const std::string& pathUtf8) {
  TSoundPackets read;
  PacketPtr packet(av_packet_alloc());
  if (!packet) return read;
  const AVStream* s = file->streams[stream];
  const int rate = s->codecpar->sample_rate;
  const bool video = HasPictures(file);
  TPacketClock clock;
  clock.Open(file, stream, FileOrigin(file), pathUtf8);
  TMediaTime next = 0;
  Int64 samples = 0;
  bool any = false, untimed = false, counted = rate > 0;
  while (av_read_frame(file, packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      // The samples it plays, as its container tells (before its time is
      // set from its bytes).
      ForgetWrongDuration(packet.get(), s);
      Int64 n = counted ? av_rescale_q(packet->duration, s->time_base, AVRational{1, rate}) : 0;
      std::size_t size = 0;
      if (const uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size); skip && size >= 8)
        n -= Int64(AV_RL32(skip)) + Int64(AV_RL32(skip + 4));
      counted = counted && packet->duration > 0;
      samples += std::max<Int64>(n, 0);
      TSoundStretch span;
      if (clock.Span(packet.get(), span)) {
        if ((any || !video) && span.From - next > kClockJitter)
          (untimed ? read.Untimed : read.Missing).push_back({next, span.From});
        next = std::max(next, span.To);
        any = true;
        untimed = false;
      } else {
        untimed = true;
      }
    }
    av_packet_unref(packet.get());
  }
  if (const TMediaTime told = ToldLength(file, stream); !video && told - next > kClockSlack)
    read.Missing.push_back({next, told});
  // Packets whose times run on past their durations (Vorbis' blocks of two
  // sizes, packets missing) play on to where the last one ends.
  read.Played = counted && samples > 0 ? std::max(TMediaTime(av_rescale(samples, MediaTimeUnitsPerSecond, rate)), next) : 0;
  return read;
}

namespace {

struct TKeptPackets {
  std::string Path;
  int Stream = -1;
  TPacketReader By = TPacketReader::Probe;
  struct stat Stamp = {};
  TSoundPackets Packets;
};

// Packets read are kept only to be handed over at once (a probe and a
// survey of the same added file): a few suffice.
constexpr std::size_t kKeptReads = 8;

struct TKeptStore {
  std::mutex Lock;
  std::deque<TKeptPackets> Reads;
};

TKeptStore& Kept() {
  static TKeptStore* store = new TKeptStore;  // lives as long as the process
  return *store;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// What Mp3OfOneBitRate read of the files read last, while each is
// unchanged: every run of decoding (the survey's, the probe's, the mix's)
// times the file, and its frames are read once.
bool KeptMp3OfOneBitRate(const std::string& pathUtf8, Int64& soundStart) {
  struct TRead {
    std::string Path;
    struct stat Stamp = {};
    bool OneBitRate = false;
    Int64 SoundStart = 0;
  };
  static std::mutex lock;
  static auto* reads = new std::deque<TRead>;  // lives as long as the process
  TRead read{pathUtf8};
  if (stat(pathUtf8.c_str(), &read.Stamp) != 0) return false;
  {
    std::lock_guard<std::mutex> guard(lock);
    for (const TRead& r : *reads)
      if (r.Path == pathUtf8 && SameFile(r.Stamp, read.Stamp)) {
        soundStart = r.SoundStart;
        return r.OneBitRate;
      }
  }
  read.OneBitRate = Mp3OfOneBitRate(pathUtf8, read.SoundStart);
  soundStart = read.SoundStart;
  std::lock_guard<std::mutex> guard(lock);
  std::erase_if(*reads, [&](const TRead& r) { return r.Path == pathUtf8; });
  if (reads->size() >= kKeptReads) reads->pop_front();
  reads->push_back(read);
  return read.OneBitRate;
}

}  // namespace

void KeepSoundPackets(const std::string& pathUtf8, int stream, TPacketReader by, TSoundPackets packets) {
  TKeptPackets kept{pathUtf8, stream, by, {}, std::move(packets)};
  if (stat(pathUtf8.c_str(), &kept.Stamp) != 0) return;
  TKeptStore& store = Kept();
  std::lock_guard<std::mutex> lock(store.Lock);
  std::erase_if(store.Reads, [&](const TKeptPackets& k) { return k.Path == pathUtf8 && k.Stream == stream; });
  if (store.Reads.size() >= kKeptReads) store.Reads.pop_front();
  store.Reads.push_back(std::move(kept));
}

bool TakeSoundPackets(const std::string& pathUtf8, int stream, TPacketReader by, TSoundPackets& packets) {
  struct stat now = {};
  if (stat(pathUtf8.c_str(), &now) != 0) return false;
  TKeptStore& store = Kept();
  std::lock_guard<std::mutex> lock(store.Lock);
  for (auto it = store.Reads.begin(); it != store.Reads.end(); ++it) {
    if (it->Path != pathUtf8 || it->Stream != stream) continue;
    const bool fits = it->By != by && SameFile(it->Stamp, now);
    if (fits) packets = std::move(it->Packets);
    store.Reads.erase(it);
    return fits;
  }
  return false;
}

void ForgetSoundPackets() {
  TKeptStore& store = Kept();
  std::lock_guard<std::mutex> lock(store.Lock);
  store.Reads.clear();
}

namespace {

// One sound stream opened for decoding from chosen places.
class TSoundReader {
public:
  TSoundDecoding Open(const std::string& path) {
    path_ = path;
    if (OpenInputFile(file_, path.c_str()) < 0 || avformat_find_stream_info(file_.get(), nullptr) < 0)
      return TSoundDecoding::NoSound;
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(file_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return TSoundDecoding::NoSound;
    if (stream_ < 0 || !codec) return TSoundDecoding::Undecodable;
    for (unsigned i = 0; i < file_->nb_streams; ++i)
      file_->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    codec_ = codec;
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

  bool Video() const { return video_; }

  // How long the file says its sound lasts (0: it does not say).
  TMediaTime Length() const { return ToldLength(file_.get(), stream_); }

  enum class TPlace {
    Plays,    // sound plays from the place on (or to the sound's end)
    Damaged,  // packets from the place on gave no sound, or not enough
    End,      // the sound ended before the place
    Gap,      // no packet from the place on to the limit, and more after it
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
      const TStep step = Next(start, stop, tracker, limit);
      switch (step) {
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
          if (heard) return TPlace::Plays;
          return step == TStep::Limit && !sentInRun_ ? TPlace::Gap : TPlace::End;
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

  // The dropouts a build meets about a stretch the places found: decoded
  // in order as a build decodes it, until sound has played on for
  // kDropoutJoin past both the stretch and the last dropout (a build joins
  // dropouts closer than that), or to the sound's end (soundEnd: the
  // length the file tells). Where a seek lands in damage (a garbled MP3's
  // frames the demuxer no longer finds, a FLAC parser out of sync, garbled
  // packets that decode as noise) the places see more or less than a play
  // does. The reading starts where sound plays for kDropoutJoin before the
  // first stretch that fails, as far back as notBefore (where the reading
  // of the stretch before stopped). Returns where the reading stopped
  // (kNever: at the end).
  TMediaTime Follow(const TSoundStretch& found, TMediaTime notBefore, TMediaTime soundEnd,
                    std::vector<TSoundStretch>& dropouts) {
    TMediaTime from = std::max(notBefore, found.From - kDropoutJoin - kSoundMoment);
    for (;;) {
      std::vector<TSoundStretch> met;
      const TMediaTime stopped = FollowFrom(from, found, soundEnd, met);
      const std::vector<TSoundStretch> failing = FailingStretches(met);
      if (from <= notBefore || failing.empty() || failing.front().From - from >= kDropoutJoin) {
        dropouts.insert(dropouts.end(), met.begin(), met.end());
        return stopped;
      }
      from = std::max(notBefore, from - 2 * kDropoutJoin);
    }
  }

  // The dropouts of a reading in order from `from` (see Follow). Where it
  // has heard nothing for kDropoutJoin inside a long stretch the places
  // found, it goes on from a little before the stretch's end: the places
  // heard nothing in between either, and the damaged rest of a long song
  // is not decoded whole.
  TMediaTime FollowFrom(TMediaTime from, const TSoundStretch& found, TMediaTime soundEnd,
                        std::vector<TSoundStretch>& dropouts) {
    // Sought a little earlier: what a decoder gives first after a seek
    // (an MP3's frames whose reservoir lies before it) is not judged. A
    // new decoder: one a garbled packet has put out of order (Vorbis takes
    // one that looks like its first header for one, and decodes nothing
    // after it) decodes nothing more after a flush, and a build's reading
    // from the start has a new one.
    const TMediaTime resume = found.To - 2 * kDropoutJoin;
    TMediaTime limit = resume > found.From + 2 * kDropoutJoin && SeekLands(resume) ? found.From + 2 * kDropoutJoin : kNever;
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
        if (tracker.Ended(stretch, soundEnd)) dropouts.push_back(stretch);
        return kNever;
      }
      if (stop <= from) continue;
      if (tracker.Heard(start, stop, stretch)) {
        dropouts.push_back(stretch);
        until = std::max(until, stretch.To);
      }
      if (limit != kNever) limit = std::max(limit, tracker.HeardUntil() + kDropoutJoin);
      if (tracker.HeardUntil() >= until + kDropoutJoin) return tracker.HeardUntil();
    }
  }

  // Whether a seek to `at` gives packets from about there on (a garbled
  // MP3's seek by the index its reading built may land far later).
  bool SeekLands(TMediaTime at) {
    Begin(at);
    TUndecodedSound tracker;
    TMediaTime start = 0, stop = 0;
    while (Next(start, stop, tracker, at + 2 * kSoundMoment) == TStep::Sound) {
    }
    return sentInRun_;
  }

  // What is missing of the sound where no packet covers the clock, or
  // packets without a time fill it (decoded here to see), goes to missing:
  // from every packet read, or from the probe's read of them.
  void FindMissing(const std::string& path, std::vector<TSoundStretch>& missing) {
    TSoundPackets packets;
    if (!TakeSoundPackets(path, stream_, TPacketReader::Survey, packets) && !IndexedMissing(path, packets)) {
      Begin(0);
      packets = ReadSoundPackets(file_.get(), stream_, path);
      atEnd_ = true;
      // A clip's sound is not probed for its length: nothing would take it.
      if (!video_) KeepSoundPackets(path, stream_, TPacketReader::Survey, packets);
    }
    missing.insert(missing.end(), packets.Missing.begin(), packets.Missing.end());
    const std::vector<TSoundStretch>& filled = packets.Untimed;
    // Packets that do not say when they play (a FLAC parser's run of good
    // frames and damage around it) fill what their sound follows on to:
    // such a gap is decoded to see what is missing of it.
    for (const TSoundStretch& gap : filled) {
      const TMediaTime from = std::max<TMediaTime>(0, gap.From - kSoundMoment);
      Begin(from);
      TUndecodedSound tracker;
      tracker.Restart(from);
      TSoundStretch stretch;
      for (;;) {
        TMediaTime start = 0, stop = 0;
        const TStep step = Next(start, stop, tracker, kNever);
        const bool found = step == TStep::Sound ? tracker.Heard(start, stop, stretch) : tracker.Ended(stretch);
        if (found && stretch.To > gap.From && stretch.From < gap.To) missing.push_back(stretch);
        if (step != TStep::Sound || start >= gap.To) break;
      }
    }
  }

private:
  enum class TStep { Sound, Limit, End };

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
      if (const TMediaTime told = ToldLength(file, stream_); !video_ && told > from) packets.Missing.push_back({from, told});
      break;
    }
    return true;
  }

  // A new run of decoding from `from` (newDecoder: with a new decoder).
  void Begin(TMediaTime from, bool newDecoder = false) {
    if (!fresh_) {
      // A demuxer that has read to the end may not read again after a seek
      // (Matroska's, seeking on a clip's sound): the file is opened anew,
      // standing at its start.
      const bool reopened = atEnd_ && Reopen();
      if (!reopened || from > 0)
        av_seek_frame(file_.get(), stream_, StreamTime(file_.get(), stream_, from, origin_), AVSEEK_FLAG_BACKWARD);
      if (!newDecoder || !OpenDecoder()) avcodec_flush_buffers(decoder_.get());
    }
    fresh_ = false;
    clock_.Restart();
    ended_ = false;
    sentInRun_ = false;
    lastStop_ = -1;
  }

  bool OpenDecoder() {
    CodecContextPtr decoder(avcodec_alloc_context3(codec_));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), file_->streams[stream_]->codecpar) < 0) return false;
    decoder->pkt_timebase = file_->streams[stream_]->time_base;
    if (avcodec_open2(decoder.get(), codec_, nullptr) < 0) return false;
    decoder_ = std::move(decoder);
    return true;
  }

  bool Reopen() {
    InputFilePtr file;
    if (OpenInputFile(file, path_.c_str()) < 0 || avformat_find_stream_info(file.get(), nullptr) < 0 ||
        unsigned(stream_) >= file->nb_streams)
      return false;
    for (unsigned i = 0; i < file->nb_streams; ++i)
      file->streams[i]->discard = static_cast<int>(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    file_ = std::move(file);
    clock_.Open(file_.get(), stream_, origin_, path_);
    atEnd_ = false;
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
      if (av_read_frame(file_.get(), packet_.get()) < 0) {
        atEnd_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        ended_ = true;
        continue;
      }
      if (packet_->stream_index == stream_) {
        TSoundStretch span;
        const bool timed = clock_.Span(packet_.get(), span);
        if (timed && span.From >= limit) {
          av_packet_unref(packet_.get());
          return TStep::Limit;
        }
        if (timed) tracker.Sent(span.From, span.To);
        sentInRun_ = true;
        avcodec_send_packet(decoder_.get(), packet_.get());  // a damaged packet gives nothing
      }
      av_packet_unref(packet_.get());
    }
  }

  std::string path_;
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
  bool ended_ = false;  // the file was read to its end
  bool atEnd_ = false;  // a read met the file's end since it was opened
  bool sentInRun_ = false;  // a packet of the sound went to the decoder since the last seek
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
      TPlace got = reader.PlaysFrom(place, place + look, kPlaceRun, kPlaceGap);
      // No packet at the place, and sound after it: packets lost there (the
      // frames of a garbled stretch the demuxer no longer finds, which a
      // play from the start meets as packets that give nothing). A video
      // clip's sound may start after its pictures: before the first sound
      // there, a gap is the file's own.
      if (got == TPlace::Gap && (heard || !reader.Video())) got = TPlace::Damaged;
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
  if (heard) {
    // Each stretch found is judged as a build judges it.
    std::vector<TSoundStretch> dropouts;
    TMediaTime read = 0;
    for (const TSoundStretch& found : undecoded)
      if (found.To > read) read = reader.Follow(found, read, length, dropouts);
    undecoded = std::move(dropouts);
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
  reader.FindMissing(pathUtf8, undecoded);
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
  return survey;
}

}  // namespace media
