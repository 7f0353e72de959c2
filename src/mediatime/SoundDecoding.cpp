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

constexpr TMediaTime kNever = std::numeric_limits<TMediaTime>::max();
constexpr AVRational kMediaTimeBase{1, int(MediaTimeUnitsPerSecond)};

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

std::vector<TSoundStretch> FailingStretches(const std::vector<TSoundStretch>& dropouts) { return FailingRuns(dropouts); }

bool JoinDropout(TSoundStretch& last, const TSoundStretch& next) {
  if (next.From - last.To >= std::min(last.Length(), next.Length())) return false;
  last.To = std::max(last.To, next.To);
  return true;
}

TMediaTime DecodeLeadIn(int codecId) {
  if (codecId == AV_CODEC_ID_MP3) return kSeekBackStep;
  return av_get_bits_per_sample(AVCodecID(codecId)) > 0 ? 0 : kSoundMoment;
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
  // Where the first bytes that are neither frames nor tags lie (-1: none).
  Int64 FirstGap = -1;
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
  // The n bytes (kMostAt at most) at pos, pos + n <= Size(): valid until
  // the next call. Bytes the file no longer holds read as zeros.
  static constexpr std::size_t kMostAt = 4096;
  const unsigned char* At(std::size_t pos, std::size_t n) {
    std::vector<unsigned char>& window = Window();
    if (pos < start_ || pos + n > start_ + filled_) {
      const ssize_t got = pread(fd_, window.data(), std::min(window.size(), size_ - pos), off_t(pos));
      start_ = pos;
      filled_ = got > 0 ? std::size_t(got) : 0;
    }
    static const unsigned char kNone[kMostAt] = {};
    return pos + n <= start_ + filled_ ? window.data() + (pos - start_) : kNone;
  }

  // The first place in [pos, end) whose byte may open a frame (0xFF) or a
  // tag ("ID3", "APETAGEX"), else end.
  std::size_t NextMark(std::size_t pos, std::size_t end) {
    while (pos < end) {
      const std::size_t n = std::min(kMostAt, end - pos);
      const unsigned char* b = At(pos, n);
      for (std::size_t i = 0; i < n; ++i)
        if (b[i] == 0xFF || b[i] == 'I' || b[i] == 'A') return pos + i;
      pos += n;
    }
    return end;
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
  if (gaps) walk.FirstGap = Int64(at);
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
    // byte that may open a frame or a tag (a hole of zeros read through
    // at the speed of a search).
    if (!gaps) walk.FirstGap = Int64(pos);
    gaps = true;
    const std::size_t endTagAt = size >= 128 && pos + 1 < size - 128 ? size - 128 : size;
    pos = file.NextMark(pos + 1, endTagAt);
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
  holdable_ = HoldableSoundLength(file, stream);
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
  // A time the file cannot hold is garbled (a damaged packet's, a FLAC
  // header's number among damage): the packet plays where its sound
  // follows on.
  if (!Holds(at, span.From)) {
    packet->pts = packet->dts = AV_NOPTS_VALUE;
    byHeader_ = false;
    return false;
  }
  // (A time within what the file holds, and a duration of a minute at
  // most, add up without overflow.)
  span.To = ClipTime(file_, stream_, at + packet->duration, origin_);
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

bool TPacketClock::Holds(Int64 timestamp, TMediaTime& time) const {
  if (timestamp == AV_NOPTS_VALUE) return false;
  // av_rescale_q answers an overflow with INT64_MIN.
  const TMediaTime t = av_rescale_q(timestamp, file_->streams[stream_]->time_base, kMediaTimeBase);
  if (t < -holdable_ || t > holdable_ + origin_) return false;
  time = t - origin_;
  return time <= holdable_;
}

bool TPacketClock::FrameStart(Int64 pts, TMediaTime& start) {
  if (!Holds(pts, start)) return false;
  if (!lagging_ || runStart_ == kUnknown) return true;
  // Its first frame of a run is the sound of the run's first packet.
  if (lag_ == kUnknown) lag_ = std::max<TMediaTime>(0, start - runStart_);
  start -= lag_;
  return true;
}

namespace {

bool HasPictures(const AVFormatContext* file) {
  for (unsigned i = 0; i < file->nb_streams; ++i)
    if (file->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(file->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return true;
  return false;
}

}  // namespace

TMediaTime HoldableSoundLength(const AVFormatContext* file, int stream) {
  // Ten years: longer than any sound, short enough that sums of such
  // times stay far from overflowing.
  constexpr TMediaTime kLongest = TMediaTime(3650) * 86400 * MediaTimeUnitsPerSecond;
  const AVCodecParameters* p = file->streams[stream]->codecpar;
  const Int64 bytes = file->pb ? avio_size(file->pb) : -1;
  const int rate = p->sample_rate, channels = p->ch_layout.nb_channels;
  if (bytes <= 0 || rate <= 0) return kLongest;
  // What a byte plays at most, in seconds: num / den.
  Int64 num = 8192, den = rate;  // a FLAC frame of silence: some 8 bytes for up to 65,535 samples
  if (const int bits = av_get_bits_per_sample(p->codec_id); bits > 0 && channels > 0) {
    num = 8;  // samples as they lie
    den = Int64(bits) * channels * rate;
  } else if (p->codec_id == AV_CODEC_ID_MP3 || p->codec_id == AV_CODEC_ID_MP2 || p->codec_id == AV_CODEC_ID_MP1) {
    num = 1;  // MPEG audio's lowest bit rate, 8 kbit/s
    den = 1000;
  } else if (p->codec_id == AV_CODEC_ID_WMAV1 || p->codec_id == AV_CODEC_ID_WMAV2) {
    num = 1;  // below WMA's lowest, 5 kbit/s
    den = 500;
  }
  const TMediaTime held = av_rescale(bytes, num * MediaTimeUnitsPerSecond, den);  // INT64_MIN: overflow
  return held < 0 ? kLongest : std::min(kLongest, held + kDropoutJoin);
}

TMediaTime ToldSoundLength(const AVFormatContext* file, int stream) {
  if (file->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 0;
  const AVStream* s = file->streams[stream];
  const TMediaTime told = s->duration != AV_NOPTS_VALUE && s->duration > 0
                              ? av_rescale_q(s->duration, s->time_base, kMediaTimeBase)
                          : file->duration > 0 ? av_rescale(file->duration, MediaTimeUnitsPerSecond, AV_TIME_BASE)
                                               : 0;
  return told > 0 && told <= HoldableSoundLength(file, stream) ? told : 0;
}

TSoundPackets ReadSoundPackets(AVFormatContext* file, int stream, const std::string& pathUtf8) {
  TSoundPackets read;
  PacketPtr packet(av_packet_alloc());
  if (!packet) return read;
  const AVStream* s = file->streams[stream];
  const int rate = s->codecpar->sample_rate;
  const bool video = HasPictures(file);
  TPacketClock clock;
  clock.Open(file, stream, FileOrigin(file), pathUtf8);
  // Where an MP3's bytes that are no frame start (damage the demuxer
  // steps over: frames lost there leave no mark on its clock).
  Int64 firstGap = -1;
  if (std::strcmp(file->iformat->name, "mp3") == 0 && s->codecpar->codec_id == AV_CODEC_ID_MP3)
    firstGap = KeptMp3Walk(pathUtf8).FirstGap;
  TMediaTime next = 0;
  Int64 samples = 0;
  bool any = false, untimed = false, anyUntimed = false, counted = rate > 0;
  const auto doubt = [&](TMediaTime at) { read.Doubt = read.Doubt < 0 ? at : std::min(read.Doubt, at); };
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
      if (firstGap >= 0 && packet->pos >= firstGap) {
        doubt(next);
        firstGap = -1;
      }
      TSoundStretch span;
      if (clock.Span(packet.get(), span)) {
        if ((any || !video) && span.From - next > kClockJitter) {
          (untimed ? read.Untimed : read.Missing).push_back({next, span.From});
          doubt(next);
        }
        next = std::max(next, span.To);
        any = true;
        // A packet its parser left without a time holds damage after the
        // frame its header times: what follows it is decoded to see.
        untimed = clock.TimedByHeader();
      } else {
        untimed = anyUntimed = true;
      }
      if (untimed) doubt(next);
    }
    av_packet_unref(packet.get());
  }
  const TMediaTime told = ToldSoundLength(file, stream);
  if (!video && told - next > kClockSlack) read.Missing.push_back({next, told});
  if (counted && samples > 0)
    read.Played = PlayedLength(av_rescale(samples, MediaTimeUnitsPerSecond, rate), next, told, anyUntimed);
  return read;
}

TMediaTime PlayedLength(TMediaTime fromSamples, TMediaTime packetsEnd, TMediaTime told, bool untimed) {
  const TMediaTime played = std::max(fromSamples, told > 0 ? std::min(packetsEnd, told) : packetsEnd);
  return untimed ? std::max(played, told) : played;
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

bool WholeMp3File(const std::string& pathUtf8) { return KeptMp3Walk(pathUtf8).Whole; }

void ForgetSoundPackets() {
  {
    TKeptStore& store = Kept();
    std::lock_guard<std::mutex> lock(store.Lock);
    store.Reads.clear();
  }
  std::lock_guard<std::mutex> guard(KeptWalksLock());
  KeptWalks().clear();
}

}  // namespace media
