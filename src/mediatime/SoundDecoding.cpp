#include "mediatime/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <fcntl.h>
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

// What the walk over an MP3 file's frames found.
struct TMp3Walk {
  bool OneBitRate = false;  // its frames of sound share one bit rate
  Int64 SoundStart = 0;     // where the bytes of its sound start
  // Its bytes from there on are all frames or tags, and the frames are as
  // many as its Xing or Info header counts: no packet is missing.
  bool Whole = false;
  // The ID3 tags among its frames: where each ends, and the bytes of tags
  // up to there.
  std::vector<std::pair<Int64, Int64>> Tags;
};

// An ID3v2 tag at b, and its size: 7-bit bytes after its 10-byte header,
// and a footer when its flags say so.
bool IsId3Tag(const unsigned char* b, std::size_t left) { return left >= 10 && std::memcmp(b, "ID3", 3) == 0; }
std::size_t Id3TagSize(const unsigned char* b) {
  return 10 + (std::size_t(b[6] & 0x7F) << 21 | std::size_t(b[7] & 0x7F) << 14 | std::size_t(b[8] & 0x7F) << 7 |
               std::size_t(b[9] & 0x7F)) +
         ((b[5] & 0x10) ? 10 : 0);
}

// A file's bytes, read through a window that each thread keeps for the
// next file (mapping a whole file costs a page fault per page; a walk over
// it reads each byte about once).
class TFileBytes {
public:
  explicit TFileBytes(const std::string& pathUtf8) : fd_(::open(pathUtf8.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st = {};
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size > 0) size_ = std::size_t(st.st_size);
  }
  ~TFileBytes() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  std::size_t Size() const { return size_; }
  // The n bytes (16 at most) at pos, pos + n <= Size(): valid until the
  // next call. Bytes the file no longer holds read as zeros.
  const unsigned char* At(std::size_t pos, std::size_t n) {
    std::vector<unsigned char>& window = Window();
    if (pos < start_ || pos + n > start_ + filled_) {
      const ssize_t got = pread(fd_, window.data(), std::min(window.size(), size_ - pos), off_t(pos));
      start_ = pos;
      filled_ = got > 0 ? std::size_t(got) : 0;
    }
    static const unsigned char kNone[16] = {};
    return pos + n <= start_ + filled_ ? window.data() + (pos - start_) : kNone;
  }

private:
  static std::vector<unsigned char>& Window() {
    static thread_local std::vector<unsigned char> window(std::size_t(1) << 18);
    return window;
  }
  int fd_ = -1;
  std::size_t size_ = 0;
  std::size_t start_ = 0, filled_ = 0;  // what the window holds of the file
};

// Whether the MP3 file is one of one bit rate, where its sound's bytes
// start, and whether it is whole. A file whose first frame holds a "Xing"
// or "VBRI" header varies in bit rate. Otherwise every frame's header is
// read (frames chained one after the other; past bytes that are none, a tag
// between two files joined or damage): the file is of one bit rate when
// they all tell the same. A first frame that holds "Info" (LAME's header
// for one bit rate) is a frame of no sound: the sound starts after it. The
// demuxer itself starts after frames it finds damaged, so the place is read
// here. The ID3 tags among the frames hold no sound: a clock of bytes does
// not count theirs.
TMp3Walk WalkMp3(const std::string& pathUtf8) {
  TMp3Walk walk;
  TFileBytes file(pathUtf8);
  const std::size_t size = file.Size();
  // ID3v2 tags first (a cover picture in one may be large).
  std::size_t at = 0;
  const auto id3At = [&](std::size_t p) {
    return p < size && IsId3Tag(file.At(p, std::min<std::size_t>(10, size - p)), size - p);
  };
  while (id3At(at)) at += Id3TagSize(file.At(at, 10));
  // The first thing that looks like a frame header (damage at the start
  // counts as sound lost, from here on).
  TMpegHeader first;
  std::size_t frame = at;
  while (frame + 4 <= size && !ReadMpegHeader(file.At(frame, 4), first)) ++frame;
  if (frame + 4 > size) return walk;
  const std::size_t vbr = frame + 4 + std::size_t(first.SideInfo);  // where a Xing or Info header lies
  const auto tagAt = [&](std::size_t offset, const char* tag) {
    return offset + 4 <= size && std::memcmp(file.At(offset, 4), tag, 4) == 0;
  };
  const bool varies = tagAt(vbr, "Xing") || tagAt(frame + 36, "VBRI");
  const bool info = tagAt(vbr, "Info");
  // How many frames of sound the Xing or Info header counts (-1: none).
  Int64 counted = -1;
  if ((tagAt(vbr, "Xing") || info) && vbr + 12 <= size) {
    const unsigned char* fields = file.At(vbr + 4, 8);
    if (AV_RB32(fields) & 1) counted = AV_RB32(fields + 4);
  }
  walk.SoundStart = Int64(frame) + (varies || info ? first.Size : 0);
  // The bit rate of every frame of sound; whether any bytes are neither
  // frames nor tags.
  int bitRate = 0;
  bool mixed = false, gaps = frame != at || tagAt(frame + 36, "VBRI");
  Int64 frames = 0, tagBytes = 0;
  TMpegHeader header, next;
  bool known = false;  // header is the frame at pos, read as the one before's next
  for (std::size_t pos = std::size_t(walk.SoundStart); pos + 4 <= size;) {
    // A frame whose next frame follows it (a header of the same version and
    // sampling right after it): a frame, not bytes of damage or of a
    // picture that look like a header.
    if ((known || ReadMpegHeader(file.At(pos, 4), header)) && pos + std::size_t(header.Size) + 4 <= size &&
        ReadMpegHeader(file.At(pos + std::size_t(header.Size), 4), next) && next.Version == header.Version &&
        next.Sampling == header.Sampling) {
      mixed = mixed || (bitRate != 0 && header.BitRate != bitRate);
      bitRate = header.BitRate;
      pos += std::size_t(header.Size);
      ++frames;
      header = next;
      known = true;
      continue;
    }
    known = false;
    if (id3At(pos)) {
      const std::size_t tag = std::min(Id3TagSize(file.At(pos, 10)), size - pos);
      tagBytes += Int64(tag);
      pos += tag;
      walk.Tags.emplace_back(Int64(pos), tagBytes);
      continue;
    }
    // Tags at the file's end (ID3v1's 128 bytes, an APE tag) end its frames.
    const auto endTag = [&](std::size_t p) {
      return (p + 128 == size && std::memcmp(file.At(p, 3), "TAG", 3) == 0) || tagAt(p, "APET");
    };
    if (endTag(pos)) break;
    // The last frame before the file's end or a tag.
    if (ReadMpegHeader(file.At(pos, 4), header)) {
      const std::size_t end = pos + std::size_t(header.Size);
      if (end == size || (end < size && (id3At(end) || endTag(end)))) {
        mixed = mixed || (bitRate != 0 && header.BitRate != bitRate);
        bitRate = header.BitRate;
        pos = end;
        ++frames;
        continue;
      }
    }
    // Bytes that are no frame (damage, the end cut off): on from the next
    // chain.
    gaps = true;
    ++pos;
  }
  walk.OneBitRate = !varies && !mixed && bitRate != 0;
  walk.Whole = !gaps && frames > 0 && (counted < 0 || counted == frames);
  return walk;
}

}  // namespace

namespace {

// A FLAC frame's header at the start of b (as the parser cuts frames, the
// header opens the packet): where the frame's sound starts, in samples, and
// how many it holds. A fixed-size stream numbers its frames (of the
// stream's block size, fixedBlock), a variable one its samples. The
// header's own checksum and what it must share with the stream (its
// sampling rate) tell it from bytes of damage.
bool ReadFlacHeader(const uint8_t* b, std::size_t size, int rate, int fixedBlock, Int64& sample, int& block) {
  if (size < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8) return false;
  const bool variable = b[1] & 1;
  const int blockCode = b[2] >> 4, rateCode = b[2] & 15, channels = b[3] >> 4;
  if (blockCode == 0 || rateCode == 15 || channels > 10 || (b[3] & 1)) return false;
  static const int kRates[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
  if (rateCode >= 1 && rateCode <= 11 && kRates[rateCode] != rate) return false;
  // The frame's (or first sample's) number, coded as UTF-8 codes a
  // character, up to 36 bits: the first byte's leading ones count its
  // bytes.
  int ones = 0;
  while (ones < 8 && (b[4] << ones & 0x80)) ++ones;
  if (ones == 1 || ones > (variable ? 7 : 6)) return false;
  Int64 number = b[4] & (0x7F >> ones);
  std::size_t at = 5;
  for (int more = ones - 1; more > 0; --more, ++at) {
    if (at >= size || (b[at] & 0xC0) != 0x80) return false;
    number = number << 6 | (b[at] & 0x3F);
  }
  // The block size and sampling rate that do not fit their codes follow.
  const std::size_t blockBytes = blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  const std::size_t rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
  if (at + blockBytes + rateBytes >= size) return false;
  block = blockCode == 1 ? 192 : blockCode <= 5 ? 576 << (blockCode - 2) : blockCode == 6 ? b[at] + 1
        : blockCode == 7 ? (b[at] << 8 | b[at + 1]) + 1 : 256 << (blockCode - 8);
  at += blockBytes + rateBytes;
  // CRC-8 (polynomial x^8 + x^2 + x + 1) of the header before it.
  uint8_t crc = 0;
  for (std::size_t i = 0; i < at; ++i) {
    crc ^= b[i];
    for (int bit = 0; bit < 8; ++bit) crc = uint8_t(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
  }
  if (crc != b[at]) return false;
  sample = variable ? number : number * (fixedBlock > 0 ? fixedBlock : block);
  return true;
}

TMp3Walk KeptMp3Walk(const std::string& pathUtf8);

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
  // A FLAC file's parser leaves the frames it finds among damage (and
  // after a seek into it) without a time: their headers tell it. A
  // fixed-size stream's frames are of the largest block size its stream
  // header tells.
  flacBlock_ = -1;
  if (std::strcmp(file->iformat->name, "flac") == 0 && s->codecpar->codec_id == AV_CODEC_ID_FLAC &&
      s->codecpar->sample_rate > 0)
    flacBlock_ = s->codecpar->extradata_size >= 4 ? AV_RB16(s->codecpar->extradata + 2) : 0;
  tags_.clear();
  if (std::strcmp(file->iformat->name, "mp3") != 0 || s->codecpar->codec_id != AV_CODEC_ID_MP3 ||
      s->codecpar->bit_rate <= 0)
    return;
  TMp3Walk walk = KeptMp3Walk(pathUtf8);
  if (!walk.OneBitRate) return;
  // The demuxer's clock starts at 0 where the sound's bytes start.
  firstPos_ = walk.SoundStart;
  firstTime_ = 0;
  bitRate_ = s->codecpar->bit_rate;
  tags_ = std::move(walk.Tags);
}

bool TPacketClock::Span(AVPacket* packet, TSoundStretch& span) {
  const AVStream* s = file_->streams[stream_];
  ForgetWrongDuration(packet, s);
  if (bitRate_ > 0 && packet->pos >= firstPos_) {
    // Bytes to the stream's clock: bits over the bit rate, in its time base.
    const auto at = [&](Int64 pos) {
      // The bytes of the tags that end before pos are no sound.
      const auto tag = std::upper_bound(tags_.begin(), tags_.end(), pos,
                                        [](Int64 p, const std::pair<Int64, Int64>& t) { return p < t.first; });
      const Int64 tagBytes = tag == tags_.begin() ? 0 : std::prev(tag)->second;
      return firstTime_ + av_rescale(pos - firstPos_ - tagBytes, 8 * Int64(s->time_base.den), bitRate_ * s->time_base.num);
    };
    packet->pts = packet->dts = at(packet->pos);
    packet->duration = std::max<Int64>(packet->duration, at(packet->pos + packet->size) - packet->pts);
  }
  Int64 sample = 0;
  int block = 0;
  if (flacBlock_ >= 0 && packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE &&
      ReadFlacHeader(packet->data, std::size_t(packet->size), s->codecpar->sample_rate, flacBlock_, sample, block)) {
    const AVRational samples{1, s->codecpar->sample_rate};
    packet->pts = packet->dts = av_rescale_q(sample, samples, s->time_base);
    packet->duration = av_rescale_q(block, samples, s->time_base);
    byHeader_ = true;
  } else {
    byHeader_ = false;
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
        // A packet its parser left without a time holds damage after the
        // frame its header times: what follows it is decoded to see.
        untimed = clock.TimedByHeader();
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

// What WalkMp3 found of the files read last, while each is unchanged:
// every run of decoding (the survey's, the probe's, the mix's) times the
// file, and its frames are read once.
struct TKeptWalk {
  std::string Path;
  struct stat Stamp = {};
  TMp3Walk Walk;
};

std::mutex& KeptWalksLock() {
  static std::mutex* lock = new std::mutex;  // lives as long as the process
  return *lock;
}

std::deque<TKeptWalk>& KeptWalks() {
  static auto* walks = new std::deque<TKeptWalk>;  // lives as long as the process
  return *walks;
}

TMp3Walk KeptMp3Walk(const std::string& pathUtf8) {
  TKeptWalk read{pathUtf8, {}, {}};
  if (stat(pathUtf8.c_str(), &read.Stamp) != 0) return {};
  {
    std::lock_guard<std::mutex> guard(KeptWalksLock());
    for (const TKeptWalk& r : KeptWalks())
      if (r.Path == pathUtf8 && SameFile(r.Stamp, read.Stamp)) return r.Walk;
  }
  read.Walk = WalkMp3(pathUtf8);
  std::lock_guard<std::mutex> guard(KeptWalksLock());
  std::deque<TKeptWalk>& walks = KeptWalks();
  std::erase_if(walks, [&](const TKeptWalk& r) { return r.Path == pathUtf8; });
  if (walks.size() >= kKeptReads) walks.pop_front();
  walks.push_back(read);
  return read.Walk;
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
  {
    TKeptStore& store = Kept();
    std::lock_guard<std::mutex> lock(store.Lock);
    store.Reads.clear();
  }
  std::lock_guard<std::mutex> guard(KeptWalksLock());
  KeptWalks().clear();
}

namespace {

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

  // How long the file says its sound lasts (0: it does not say).
  TMediaTime Length() const { return ToldLength(file_.get(), stream_); }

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
      if (step == TStep::Sound ? tracker.Heard(start, stop, stretch) : tracker.Ended(stretch)) dropouts.push_back(stretch);
      if (step != TStep::Sound || start >= until) return;
    }
  }

  // The dropouts a build meets about a stretch the places found, read in
  // order as a build reads it: until sound has played on for kDropoutJoin
  // past both the stretch and the last dropout (a build joins dropouts
  // closer than that), or to the sound's end. Where a seek lands in damage (an MP3's frames the demuxer
  // no longer finds, a FLAC parser out of step, garbled frames that decode
  // as noise) and where a place is bounded to within kSurveyPrecision, the
  // places see more or less than a play does. The reading starts where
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
      if (const TMediaTime told = ToldLength(file, stream_); !video_ && told > from) packets.Missing.push_back({from, told});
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
           KeptMp3Walk(path).Whole;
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

TSoundSurvey SurveySound(const std::string& pathUtf8) {
  TSoundSurvey survey;
  TSoundReader reader;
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
    return std::any_of(read.begin(), read.end(), [&](const TSoundStretch& r) { return m.From >= r.From && m.From < r.To; });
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

}  // namespace media
