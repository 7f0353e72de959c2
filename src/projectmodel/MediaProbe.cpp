/*
 * Finds out what a media file is (picture, video or sound), its size, length and date, and
 * remembers the answer per path. ProbeMedia stamps the file, looks in the cache and on a miss runs
 * ProbeUncached, which first tries the picture header and opens the file with FFmpeg only if it is
 * not a picture. Failures are cached with their error text just like successes. An entry counts
 * for ProbeMedia only while the file's stamp equals the stored one. One mutex guards the cache and
 * is not held while a file is probed; the counters are atomics because they change outside it.
 */
#include "projectmodel/MediaProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/intreadwrite.h>
}

#include "mediatime/ClipPictures.h"
#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"
#include "mediatime/SoundDecoding.h"
#include "projectmodel/ModelBase.h"
#include "core/WideFileUtils.h"
#include "gdiplus/ExifWalk.h"
#include "gdiplus/GdiPlus.h"

namespace pm {

namespace {

struct TCacheEntry {
  TFileStamp Stamp;
  bool Ok = false;
  TProbeInfo Info;
  UnicodeString Error;
};

// Entries are keyed by the path exactly as given, so two spellings of one file's path are probed
// and stored separately.
struct TProbeCache {
  std::mutex Lock;
  std::unordered_map<UnicodeString, TCacheEntry> Entries;
};

// The cache is never destroyed, so a thread or static destructor still running at process exit can
// use it.
TProbeCache& Cache() {
  static TProbeCache* cache = new TProbeCache;  // lives as long as the process
  return *cache;
}

std::atomic<Int64> headerReads{0}, containerOpens{0}, cacheHits{0}, failures{0};

// ---- Reading a file's head -------------------------------------------------------------

class TFileReader {
public:
  // The object owns the descriptor. Pass it by reference: a copy would close the same descriptor a
  // second time.
  explicit TFileReader(const UnicodeString& path) : fd_(::open(UTF8Encode(path).c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TFileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }
  // Reads exactly count bytes at offset; false at the end or on an error.
  bool ReadAt(Int64 offset, void* buffer, size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    // pread may deliver less than asked, so the loop goes on until count is used up. It takes an
    // explicit offset and leaves the file position alone, so reads can come in any order. After a
    // false the buffer may be partly filled.
    while (count > 0) {
      const ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      offset += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

private:
  int fd_;
};

// These helpers assemble numbers byte by byte, so they need neither alignment nor a certain host
// byte order: the bytes 01 2C are 300 to Be16, and 2C 01 are 300 to Le16. The casts before the
// shifts keep a high byte of 0x80 or more from overflowing a signed int.
unsigned Be16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
unsigned Le16(const std::uint8_t* p) { return p[0] | (unsigned(p[1]) << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// "YYYY:MM:DD HH:MM:SS" as the camera wrote it (local time).
bool ParseExifDate(const char* text, TDateTime& value) {
  int y, mo, d, h, mi, s;
  // All six numbers must be read, so a date field left blank is refused; text after the seconds is
  // ignored.
  if (std::sscanf(text, "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  TDateTime date, time;
  // The year is tested before the cast to the unsigned Word could hide a negative one; this also
  // refuses the "0000:00:00 00:00:00" of an unset clock.
  if (y < 1 || !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date)) return false;
  if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), 0, time)) return false;
  // A TDateTime counts days, with the time of day as the fraction, so the sum is the full moment.
  // The value is written only when both halves are valid.
  value = date + time;
  return true;
}

// The first date that parses wins, in the order ReadExifFacts lists them. An orientation of 0
// means none was found and leaves the default.
void ReadExif(const std::uint8_t* data, size_t size, TProbeInfo& info) {
  const gdip::TExifFacts facts = gdip::ReadExifFacts(data, size);
  if (facts.orientation) info.Orientation = facts.orientation;
  for (const std::string& text : facts.dates) {
    if (!text.empty() && ParseExifDate(text.c_str(), info.DateTaken)) {
      info.HasDate = true;
      break;
    }
  }
}

// Walks the JPEG markers up to the frame header for the size; the Exif
// block is the one every reader of the program takes (FindJpegExif: the
// first before the scan, wherever the frame header lies).
bool ProbeJpeg(TFileReader& file, TProbeInfo& info) {
  Int64 pos = 2;
  std::uint8_t head[4];
  bool sized = false;
  // The guard bounds the work on a file made of endless tiny segments.
  for (int guard = 0; guard < 4096 && !sized; ++guard) {
    if (!file.ReadAt(pos, head, 2)) return false;
    if (head[0] != 0xFF) return false;
    std::uint8_t marker = head[1];
    ++pos;
    while (marker == 0xFF) {  // fill bytes
      if (!file.ReadAt(pos, &marker, 1)) return false;
      ++pos;
    }
    ++pos;
    // These markers stand alone (start of image, TEM, restarts) and have no length field to skip.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    if (!file.ReadAt(pos, head, 2)) return false;
    const unsigned length = Be16(head);
    // The length counts its own two bytes, so a smaller value cannot be right.
    if (length < 2) return false;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      std::uint8_t sof[5];
      // The five bytes after the length are the sample precision, the height and the width, hence
      // the minimum of 2 + 5 = 7. For example 08 04 38 07 80 gives a height of 1080 and a width of
      // 1920.
      if (length < 7 || !file.ReadAt(pos + 2, sof, 5)) return false;
      info.Height = static_cast<Integer>(Be16(sof + 1));
      info.Width = static_cast<Integer>(Be16(sof + 3));
      if (info.Width <= 0 || info.Height <= 0) return false;
      sized = true;
    }
    pos += length;
  }
  if (!sized) return false;
  // The callback refuses offsets that would turn negative in the cast to Int64.
  const gdip::TJpegExifPlace exif = gdip::FindJpegExif([&file](std::uint64_t at, std::uint8_t* to, std::size_t n) {
    return at <= std::uint64_t(INT64_MAX) && file.ReadAt(static_cast<Int64>(at), to, n);
  });
  // EXIF data is optional: if there is none or its read fails, the probe still succeeds with the
  // size alone.
  if (exif.size > 0) {
    std::vector<std::uint8_t> block(exif.size);
    if (file.ReadAt(static_cast<Int64>(exif.at), block.data(), block.size())) ReadExif(block.data(), block.size(), info);
  }
  return true;
}

// Reads the size of a TIFF's first page from its first directory: a few
// hundred bytes, whatever the picture. (Its orientation tag is not applied
// by the readers, which show the rows as stored, flipped at most.)
bool ProbeTiff(TFileReader& file, const std::uint8_t* head, TProbeInfo& info) {
  // The caller has already matched the whole byte order mark, so the first letter decides between
  // big and little endian.
  const bool big = head[0] == 'M';
  auto u16 = [big](const std::uint8_t* p) { return big ? Be16(p) : Le16(p); };
  auto u32 = [big](const std::uint8_t* p) { return big ? Be32(p) : Le32(p); };
  const Int64 directory = u32(head + 4);
  std::uint8_t count[2];
  // The header takes the first 8 bytes, so a directory cannot start before offset 8.
  if (directory < 8 || !file.ReadAt(directory, count, 2)) return false;
  const unsigned entries = u16(count);
  // With at most 4096 entries of 12 bytes the table stays within 49152 bytes, whatever the file
  // claims.
  if (entries == 0 || entries > 4096) return false;
  std::vector<std::uint8_t> table(size_t{entries} * 12);
  if (!file.ReadAt(directory + 2, table.data(), table.size())) return false;
  for (unsigned i = 0; i < entries; ++i) {
    const std::uint8_t* e = table.data() + size_t{i} * 12;
    const unsigned tag = u16(e), type = u16(e + 2);
    if (u32(e + 4) != 1 || (type != 3 && type != 4)) continue;  // one SHORT or LONG
    // A SHORT fills only the first two bytes of the four-byte value field. Read as a LONG in a
    // big-endian file, 07 80 00 00 would be 125829120 instead of 1920.
    const std::uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    // Tags 256 and 257 are the width and height. Capping at INT32_MAX keeps a huge value from
    // turning negative in the cast.
    if (tag == 256) info.Width = static_cast<Integer>(std::min<std::uint32_t>(value, INT32_MAX));
    if (tag == 257) info.Height = static_cast<Integer>(std::min<std::uint32_t>(value, INT32_MAX));
  }
  return info.Width > 0 && info.Height > 0;
}

// The two results are read together: false with isPicture set means a picture whose header is
// unusable, false without it means the file is not a picture and may be tried as a container.
bool ProbePictureHeader(const UnicodeString& path, TProbeInfo& info, bool& isPicture) {
  isPicture = false;
  TFileReader file(path);
  if (!file.IsOpen()) return false;
  std::uint8_t head[32] = {};
  // A file of 8 to 31 bytes can still be recognized by its signature; the PNG and BMP branches,
  // which need more of the head, test full.
  const bool full = file.ReadAt(0, head, sizeof head);
  if (!full && !file.ReadAt(0, head, 8)) return false;
  info.MediaKind = TMediaKind::Picture;
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    isPicture = true;
    info.Format = u"jpeg";
    return ProbeJpeg(file, info);
  }
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) {
    isPicture = true;
    info.Format = u"png";
    // IHDR must be the first chunk, which puts its type at offset 12, the width at 16 and the
    // height at 20.
    if (!full || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    // A size of 2^31 or more turns negative in the cast and is refused by the test below.
    info.Width = static_cast<Integer>(Be32(head + 16));
    info.Height = static_cast<Integer>(Be32(head + 20));
    return info.Width > 0 && info.Height > 0;
  }
  if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0) {
    isPicture = true;
    info.Format = u"gif";
    info.Width = static_cast<Integer>(Le16(head + 6));
    info.Height = static_cast<Integer>(Le16(head + 8));
    return info.Width > 0 && info.Height > 0;
  }
  if (head[0] == 'B' && head[1] == 'M') {
    isPicture = true;
    info.Format = u"bmp";
    if (!full) return false;
    // The size of the info header tells the layouts apart: the 12-byte one has 16-bit dimensions,
    // the others 32-bit ones.
    const std::uint32_t headerSize = Le32(head + 14);
    if (headerSize == 12) {
      info.Width = static_cast<Integer>(Le16(head + 18));
      info.Height = static_cast<Integer>(Le16(head + 20));
    } else {
      info.Width = static_cast<Integer>(Le32(head + 18));
      // Negative: rows stored top-down. The most negative height has no
      // positive counterpart (its negation overflows) and is refused.
      const std::int32_t h = static_cast<std::int32_t>(Le32(head + 22));
      info.Height = h == INT32_MIN ? 0 : h < 0 ? -h : h;
    }
    return info.Width > 0 && info.Height > 0;
  }
  if ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
      (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42)) {
    isPicture = true;
    info.Format = u"tiff";
    return ProbeTiff(file, head, info);
  }
  // The extension is consulted only after all signatures have failed, so a JPEG with a wrong
  // extension is still read as a JPEG.
  if (IsPictureName(path)) {
    // Other formats: the imaging layer reads their header.
    isPicture = true;
    // The leading dot is dropped, so ".webp" gives "webp"; the min keeps substr in range should
    // the extension be empty.
    info.Format = WideExtractFileExt(path).substr(std::min<size_t>(1, WideExtractFileExt(path).size()));
    GpImage* image = nullptr;
    if (GdipLoadImageFromFile(path.c_str(), &image) != Ok || !image) return false;
    // Both start at 0, so a getter that fails without writing its value ends in the refusal below.
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    GdipDisposeImage(image);
    info.Width = static_cast<Integer>(w);
    info.Height = static_cast<Integer>(h);
    return w > 0 && h > 0;
  }
  return false;
}

UnicodeString AvErrorText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return UTF8ToString(buffer);
}

// How long a sound file plays: the samples of its packets less those its
// decoder drops (an encoder's delay at the start, its padding at the end).
// A container's own length counts whole coded frames, delay and padding
// included, or is guessed from the bit rate: a menu's music looped by it
// would fall silent before each new play. 0 when a packet leaves its
// length unknown. The packets read are kept for the survey of what is
// missing of the sound (the check of an added song), or taken from it
// where it read them first: an added song is read once.
TMediaTime PlayedSoundLength(const std::string& file, int stream) {
  media::TSoundPackets packets;
  if (media::TakeSoundPackets(file, stream, media::TPacketReader::Probe, packets)) return packets.Played;
  media::InputFilePtr owner;
  // The file is opened afresh here, so the stream index from the caller's context is checked again
  // before it is used.
  if (media::OpenInputFile(owner, file.c_str()) < 0 || avformat_find_stream_info(owner.get(), nullptr) < 0 ||
      stream >= int(owner->nb_streams) || owner->streams[stream]->codecpar->sample_rate <= 0)
    return 0;
  packets = media::ReadSoundPackets(owner.get(), stream, file);
  // The length is taken out before the packets are moved away on the next line.
  const TMediaTime played = packets.Played;
  media::KeepSoundPackets(file, stream, media::TPacketReader::Probe, std::move(packets));
  return played;
}

// Each failing return sets error, which ProbeMedia relies on for its own result. The context
// belongs to owner, which closes it on every way out.
bool ProbeContainer(const UnicodeString& path, TProbeInfo& info, UnicodeString& error) {
  media::InputFilePtr owner;
  const std::string file = UTF8Encode(path);
  int rc = media::OpenInputFile(owner, file.c_str());
  if (rc < 0) {
    error = u"not a media file the program can read (" + AvErrorText(rc) + u")";
    return false;
  }
  AVFormatContext* const context = owner.get();
  rc = avformat_find_stream_info(context, nullptr);
  if (rc < 0) {
    error = u"the media file's streams cannot be read (" + AvErrorText(rc) + u")";
    return false;
  }
  info.Format = UTF8ToString(context->iformat && context->iformat->name ? context->iformat->name : "");
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    const AVCodecParameters* par = stream->codecpar;
    // Cover art appears as a video stream with the attached picture flag; skipping it lets a song
    // with a cover count as sound.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      // Only the first video stream with a usable size fills in the fields; later ones are
      // ignored.
      if (!info.HasVideo && par->width > 0 && par->height > 0) {
        info.HasVideo = true;
        info.Width = par->width;
        info.Height = par->height;
        const AVRational rate = av_guess_frame_rate(context, stream, nullptr);
        // A rate of 30000/1001 gives about 29.97; 0 stands for an unknown rate.
        info.FrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
      }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      // All sound streams are counted, but the sample rate and channels are those of the first.
      if (info.AudioStreams++ == 0) {
        info.SampleRate = par->sample_rate;
        info.Channels = par->ch_layout.nb_channels;
      }
    }
  }
  info.Duration = media::ClipLength(context, 0);
  if (info.HasVideo) {
    info.MediaKind = TMediaKind::Video;
    // PicturesEnd has to be found before the length is worked out again, because ClipLength takes
    // it as an argument. If no stream is chosen it keeps its default.
    const int pictures = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (pictures >= 0)
      info.PicturesEnd = media::FilePicturesEnd(context, pictures, media::FileOrigin(context));
    info.Duration = media::ClipLength(context, info.PicturesEnd);
  } else if (info.AudioStreams > 0) {
    info.MediaKind = TMediaKind::Audio;
    const int sound = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // The length measured from the packets is preferred. Without one the container's length
    // stands, unless it exceeds what the stream can hold: a claimed ten hours where three minutes
    // fit becomes 0, and the test at the end then refuses the file.
    if (const TMediaTime played = sound >= 0 ? PlayedSoundLength(file, sound) : 0; played > 0)
      info.Duration = played;
    else if (sound >= 0 && info.Duration > media::HoldableSoundLength(context, sound))
      info.Duration = 0;  // garbled (a frame count its bytes cannot hold): no length
  } else {
    error = u"the file holds neither pictures nor sound";
    return false;
  }
  if (info.Duration <= 0) {
    error = u"the media file's length is unknown";
    return false;
  }
  return true;
}

// The picture header is tried first because it usually takes a few small reads, while a container
// needs its streams analysed. On failure error is always set.
bool ProbeUncached(const UnicodeString& path, TProbeInfo& info, UnicodeString& error) {
  info = TProbeInfo();
  bool isPicture = false;
  ++headerReads;
  // The area below is multiplied in 64 bits: 65535 by 65535 is 4294836225, more than an Integer
  // holds.
  if (ProbePictureHeader(path, info, isPicture)) {
    // A picture above the decoding budget could never be drawn at its size
    // (working picture, preview, movie): it is refused like a damaged one.
    if (std::uint64_t(info.Width) * std::uint64_t(info.Height) <= GdipGetPictureSizeLimit()) return true;
    info = TProbeInfo();
    error = u"the picture is larger than the program decodes";
    return false;
  }
  // A file recognized as a picture is not passed on to the container probe, so its error speaks of
  // the picture.
  if (isPicture) {
    info = TProbeInfo();
    error = u"the picture's header cannot be read";
    return false;
  }
  // The header read is counted in advance and taken back here, so a file counts either as a header
  // read or as a container open.
  --headerReads;
  ++containerOpens;
  // ProbePictureHeader may already have set the kind to Picture, so the container probe needs a
  // fresh info.
  info = TProbeInfo();
  return ProbeContainer(path, info, error);
}

}  // namespace

// Only regular files get a stamp, though stat follows symbolic links to them; directories and
// devices fail. The time is in nanoseconds, so 1.5 seconds is stored as 1500000000. On failure
// stamp is left untouched.
bool GetFileStamp(const UnicodeString& path, TFileStamp& stamp) {
  struct stat st;
  if (::stat(UTF8Encode(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp.Size = st.st_size;
  stamp.ModifiedNs = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool ProbeMedia(const UnicodeString& path, TProbeInfo& info, UnicodeString& error) {
  error.clear();
  // The stamp is taken before the file is read. If the file changes during the probe, the entry
  // carries the old stamp and the next call probes again.
  TFileStamp stamp;
  if (path.empty() || !GetFileStamp(path, stamp)) {
    error = u"the file does not exist";
    ++failures;
    ModelLog(u"cannot read media file \"" + path + u"\": " + error);
    return false;
  }
  TProbeCache& cache = Cache();
  {
    std::lock_guard<std::mutex> lock(cache.Lock);
    auto it = cache.Entries.find(path);
    // An unchanged file that failed before fails again without being opened, and is counted and
    // logged anew.
    if (it != cache.Entries.end() && it->second.Stamp == stamp) {
      ++cacheHits;
      info = it->second.Info;
      error = it->second.Error;
      if (!it->second.Ok) {
        ++failures;
        ModelLog(u"cannot read media file \"" + path + u"\": " + error);
      }
      return it->second.Ok;
    }
  }
  // The lock is released by now, so a slow file does not hold up other probes. Two threads may
  // probe the same path at once; the later one to finish overwrites the entry.
  TCacheEntry entry;
  entry.Stamp = stamp;
  entry.Ok = ProbeUncached(path, entry.Info, entry.Error);
  if (!entry.Ok) {
    ++failures;
    ModelLog(u"cannot read media file \"" + path + u"\": " + entry.Error);
  }
  // These copies must come before the entry is moved into the cache.
  info = entry.Info;
  error = entry.Error;
  {
    std::lock_guard<std::mutex> lock(cache.Lock);
    cache.Entries[path] = std::move(entry);
  }
  // The entry has been moved from, so the result is derived from the text: each failure in
  // ProbeUncached sets one and success leaves it empty. A new failure path without a text would be
  // returned as success.
  return !error.size();
}

bool RememberProbe(const UnicodeString& path, const TFileStamp& stamp, const TProbeInfo& info) {
  TFileStamp now;
  // A result obtained elsewhere is accepted only if the file still has the stamp it was made
  // under; otherwise the cache stays as it is.
  if (!GetFileStamp(path, now) || !(now == stamp)) return false;
  TProbeCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Lock);
  TCacheEntry& entry = cache.Entries[path];
  entry.Stamp = stamp;
  entry.Ok = true;
  entry.Info = info;
  entry.Error.clear();
  return true;
}

// The file itself is not looked at, so the entry may be out of date: the caller has to compare the
// returned stamp with a current one. A cached failure is reported like a missing entry, and no hit
// is counted.
bool CachedProbe(const UnicodeString& path, TFileStamp& stamp, TProbeInfo& info) {
  TProbeCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Lock);
  auto it = cache.Entries.find(path);
  if (it == cache.Entries.end() || !it->second.Ok) return false;
  stamp = it->second.Stamp;
  info = it->second.Info;
  return true;
}

// The counters are loaded one after another, so during a running probe they need not belong to the
// same moment.
TProbeStats GetProbeStats() {
  TProbeStats s;
  s.HeaderReads = headerReads.load();
  s.ContainerOpens = containerOpens.load();
  s.CacheHits = cacheHits.load();
  s.Failures = failures.load();
  return s;
}

// The counters are changed elsewhere without this lock, so they start from a clean zero only if no
// probe is running; one that is may still add its entry afterwards.
void ResetProbeCache() {
  TProbeCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Lock);
  cache.Entries.clear();
  headerReads = 0;
  containerOpens = 0;
  cacheHits = 0;
  failures = 0;
}

bool IsPictureName(const UnicodeString& path) { return IsGraphicFileExt(path); }

}  // namespace pm
