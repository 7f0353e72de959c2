/*
 * Makes the files the model tests work on and damages them in repeatable ways. Pictures are built
 * in memory and saved through the imaging layer; sound and video are encoded with FFmpeg by one
 * function, which the public makers reach through a cache keyed by their arguments. The damaging
 * functions either look up the packets' places first and overwrite those bytes, or read the whole
 * file, change it in memory and write it back. Their noise starts from fixed seeds, so the same
 * input gives the same damage, and their results tell whether something was changed.
 */
#include "ModelTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

#include "../FixtureCache.h"

namespace pmtest {

void WriteStyleFile(const UnicodeString& path, double duration, const std::vector<std::pair<double, double>>& slots,
                    bool empty) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<style version=\"1\" name=\"Test\" duration=\"" +
                    std::to_string(duration) + "\"" + (empty ? " empty=\"1\"" : "") + ">\n";
  // std::to_string writes six decimals, so a slot from 0.5 becomes start="0.500000"; anything
  // finer than a millionth of a second is lost.
  for (auto [a, b] : slots) xml += "  <slot start=\"" + std::to_string(a) + "\" stop=\"" + std::to_string(b) + "\"/>\n";
  xml += "</style>\n";
  WriteBytes(path, xml);
}

bool SavePixels(const UnicodeString& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  // The imaging layer reads width x height pixels from the bare pointer, so a shorter vector would
  // be read past its end. The cast makes the product be computed in size_t instead of int.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  WideForceDirectories(WideExtractFileDir(path));
  GpBitmap* bitmap = nullptr;
  // A row takes width * 4 bytes, without padding. The bitmap is disposed of before the function
  // returns, so the caller's vector outlives it even if it refers to that memory.
  if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                reinterpret_cast<const std::uint8_t*>(pixels.data()), &bitmap) != Ok)
    return false;
  // Any extension other than .png, in either case of letters, gives a JPEG.
  const bool png = LowerCase(WideExtractFileExt(path)) == u".png";
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), png ? &EncoderClsidPNG : &EncoderClsidJPEG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

bool MakePicture(const UnicodeString& path, int width, int height) {
  // Negative sizes count as 0 here, so the vector stays empty instead of becoming huge, and
  // SavePixels then refuses the size.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
  // Red rises from left to right and green from top to bottom, with blue constant, so a turned or
  // mirrored picture can be told from an upright one. At width 64, column 0 has red 0 and column
  // 63 has 255. The divisor is kept at 1 or more for pictures one pixel wide or high.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1)) << 16) |
          (static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1)) << 8) | 0x40;
  return SavePixels(path, width, height, pixels);
}

namespace {

// Owns the codec context and the frame, and frees them on each way out of the encoding function,
// also when they were never allocated. The stream belongs to the format context and is not freed
// here.
struct TEncoder {
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVFrame* Frame = nullptr;
  Int64 Next = 0;  // next pts in the codec's time base
  ~TEncoder() {
    av_frame_free(&Frame);
    avcodec_free_context(&Codec);
  }
};

bool Drain(AVFormatContext* format, TEncoder& enc, AVFrame* frame) {
  // A null frame tells the encoder that no more will come; the loop below then fetches the packets
  // it was still holding back. In other calls the loop ends when the encoder wants more input.
  if (avcodec_send_frame(enc.Codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(enc.Codec, packet) == 0) {
    // The muxer may choose another time base for the stream when the header is written. If it
    // picks 1/12800 for video at 25 frames a second, frame 1 goes from time 1 to 512.
    av_packet_rescale_ts(packet, enc.Codec->time_base, enc.Stream->time_base);
    packet->stream_index = enc.Stream->index;
    // This call takes over the packet's data and leaves the packet blank, so it can be filled
    // again in the next round without being released here.
    av_interleaved_write_frame(format, packet);
  }
  av_packet_free(&packet);
  return true;
}

// The video encoder MakeMediaFile uses.
const AVCodec* VideoCodec() {
  // Falls back from libx264 to any H.264 encoder and then to MPEG-4, so the result depends on the
  // machine; null when there is none.
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  return codec;
}

// Declared ahead because the public functions above the definition call it. The defaults for the
// silence leave it empty: no time is both at least -1 and below -1.
TMadeMedia EncodeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                           const TVideoLook& look, double silentFrom = -1, double silentTo = -1);

// Where each sound packet of the file lies: its time (seconds), its bytes'
// place and count. Empty when the file cannot be read.
struct TPacketPlace {
  double At;
  std::int64_t Pos;
  int Size;
};
std::vector<TPacketPlace> SoundPackets(const std::string& file) {
  std::vector<TPacketPlace> places;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return places;
  AVPacket* packet = av_packet_alloc();
  const bool read = avformat_find_stream_info(format, nullptr) >= 0;
  while (read && av_read_frame(format, packet) >= 0) {
    const AVStream* stream = format->streams[packet->stream_index];
    // A packet without a time counts as lying at 0, the start of the file.
    const double at = packet->pts == AV_NOPTS_VALUE ? 0 : double(packet->pts) * av_q2d(stream->time_base);
    // A negative position means that the demuxer does not know where the bytes lie, and such a
    // packet could not be overwritten.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet->pos >= 0)
      places.push_back({at, packet->pos, packet->size});
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return places;
}

}  // namespace

bool CutShort(const UnicodeString& path, double seconds, int extra) {
  const std::string file = UTF8Encode(path);
  for (const TPacketPlace& p : SoundPackets(file)) {
    // The cut falls in the first sound packet at or after the given time, keeping `extra` bytes of
    // it: with the packet at byte 5000 and extra 10, the file is left 5010 bytes long. Without a
    // packet that late nothing is cut and the result is false.
    if (p.At < seconds) continue;
    std::error_code error;
    std::filesystem::resize_file(file, std::uintmax_t(p.Pos + extra), error);
    return !error;
  }
  return false;
}

bool ScrambleBursts(const UnicodeString& path, double from, double to, double period, double burst) {
  const std::string file = UTF8Encode(path);
  // Opening for both reading and writing keeps the existing contents; for writing alone the file
  // would be emptied.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  std::uint32_t noise = 0x2545F491u;
  bool any = false;
  for (const TPacketPlace& p : SoundPackets(file)) {
    // Picks the packets in the first `burst` seconds of each period. With from 1, period 0.5 and
    // burst 0.1, those from 1.0 to 1.1 and from 1.5 to 1.6 are hit. The period must not be 0.
    if (p.At < from || p.At >= to || std::fmod(p.At - from, period) >= burst) continue;
    std::string bytes(static_cast<std::size_t>(p.Size), '\0');
    for (char& b : bytes) {
      noise = noise * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after a few steps.
      b = static_cast<char>(noise >> 24);
    }
    out.seekp(p.Pos);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    any = true;
  }
  return any && static_cast<bool>(out);
}

namespace {

// The file's bytes, changed by `change`, written back; false when it
// cannot be read or `change` finds nothing to change.
bool ChangeBytes(const UnicodeString& path, const std::function<bool(std::string&)>& change) {
  std::string bytes = ReadBytes(path);
  // An empty file is treated like an unreadable one. When `change` returns false, the file on disk
  // is not written at all.
  if (bytes.empty() || !change(bytes)) return false;
  WriteBytes(path, bytes);
  return true;
}

}  // namespace

bool ZeroFill(const UnicodeString& path, double from, double to) {
  return ChangeBytes(path, [&](std::string& bytes) {
    // The bounds are fractions of the file's length, between 0 and 1: for 1000 bytes, 0.25 to 0.5
    // covers bytes 250 to 499.
    const std::size_t a = std::size_t(double(bytes.size()) * from), b = std::size_t(double(bytes.size()) * to);
    if (b <= a) return false;
    std::fill(bytes.begin() + std::ptrdiff_t(a), bytes.begin() + std::ptrdiff_t(b), '\0');
    return true;
  });
}

bool ScatterByteErrors(const UnicodeString& path, double from, double to, int every) {
  return ChangeBytes(path, [&](std::string& bytes) {
    std::uint32_t noise = 0x1B873593u;
    const std::size_t a = std::size_t(double(bytes.size()) * from), b = std::size_t(double(bytes.size()) * to);
    // `every` has to be above 0, or the loop would not move on.
    for (std::size_t i = a; i < b; i += std::size_t(every)) {
      noise = noise * 1664525u + 1013904223u;
      // The value combined with the byte lies between 1 and 255. It is not 0, so each byte hit
      // really changes.
      bytes[i] = char(std::uint8_t(bytes[i]) ^ std::uint8_t(1 + (noise >> 24) % 255));
    }
    return b > a;
  });
}

bool ZeroPacketHeads(const UnicodeString& path, int bytes, const std::function<bool(int, double)>& hit) {
  const std::vector<TPacketPlace> packets = SoundPackets(UTF8Encode(path));
  return ChangeBytes(path, [&](std::string& file) {
    bool any = false;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const TPacketPlace& p = packets[i];
      // `hit` gets the packet's number among the sound packets and its time in seconds. A head
      // that would reach past the end of the file is left out.
      if (!hit(int(i), p.At) || std::size_t(p.Pos) + std::size_t(bytes) > file.size()) continue;
      std::fill_n(file.begin() + std::ptrdiff_t(p.Pos), bytes, '\0');
      any = true;
    }
    return any;
  });
}

bool SetMp3FrameCount(const UnicodeString& path, std::uint32_t frames) {
  return ChangeBytes(path, [&](std::string& bytes) {
    for (const char* tag : {"Xing", "Info"}) {
      // The tag stands near the start of the file, so a match beyond 4096 is taken for chance
      // letters in the sound data. After its 4 letters come 4 bytes of flags, whose lowest bit, in
      // the byte at + 7, says that a frame count follows at + 8.
      const std::size_t at = bytes.find(tag);
      // The flags, then the frame count when its flag is set.
      if (at == std::string::npos || at > 4096 || at + 12 > bytes.size() || !(bytes[at + 7] & 1)) continue;
      // The count is stored with its highest byte first: 1000 becomes 00 00 03 E8.
      for (int i = 0; i < 4; ++i) bytes[at + 8 + std::size_t(i)] = char(frames >> (24 - 8 * i));
      return true;
    }
    return false;
  });
}

namespace {

// The checksum that closes a FLAC frame's header: polynomial 0x07, starting at 0, highest bit
// first.
std::uint8_t FlacCrc8(const std::uint8_t* b, std::size_t n) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= b[i];
    for (int bit = 0; bit < 8; ++bit) crc = std::uint8_t(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
  }
  return crc;
}

// Adds one byte to a running checksum with polynomial 0x8005. Fed with a whole frame including its
// own stored checksum, the result is 0, which RenumberFlacFrames uses to find where a frame ends.
std::uint16_t FlacCrc16(std::uint16_t crc, std::uint8_t byte) {
  crc ^= std::uint16_t(byte << 8);
  for (int bit = 0; bit < 8; ++bit) crc = std::uint16_t(crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1);
  return crc;
}

// A FLAC frame header at b, its checksum right: its size, where its number
// lies and how many bytes code it; 0 when there is none.
std::size_t FlacHeader(const std::uint8_t* b, std::size_t left, std::size_t& numberBytes) {
  // The mask leaves out the lowest bit, which tells fixed from variable block sizes, so both FF F8
  // and FF F9 are taken as a start.
  if (left < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8) return 0;
  const int blockCode = b[2] >> 4, rateCode = b[2] & 15;
  if (blockCode == 0 || rateCode == 15) return 0;
  // The leading one bits of the fifth byte give the length of the number, as in UTF-8: none means
  // 1 byte, and 0xE2 with three means 3. A single one marks a continuation byte, which cannot come
  // first.
  int ones = 0;
  while (ones < 8 && (b[4] << ones & 0x80)) ++ones;
  if (ones == 1 || ones > 7) return 0;
  numberBytes = ones == 0 ? 1 : std::size_t(ones);
  std::size_t at = 4 + numberBytes;
  // Some codes put the block size or the sample rate itself, in 1 or 2 bytes, after the number;
  // the checksum follows those.
  at += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  at += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
  if (at >= left || FlacCrc8(b, at) != b[at]) return 0;
  return at + 1;
}

}  // namespace

bool RenumberFlacFrames(const UnicodeString& path, double from, std::uint32_t number) {
  return ChangeBytes(path, [&](std::string& text) {
    const std::vector<std::uint8_t> in(text.begin(), text.end());
    // The frames: after the stream's header and metadata blocks, each
    // runs to the next header its own checksum closes on.
    std::size_t pos = 4;
    while (pos + 4 <= in.size()) {
      const bool last = in[pos] & 0x80;
      // Each metadata block has a 4-byte head: the last-block flag with the type, then a 24-bit
      // length. A first block of 34 bytes leads from 4 to 42.
      pos += 4 + (std::size_t(in[pos + 1]) << 16 | std::size_t(in[pos + 2]) << 8 | in[pos + 3]);
      if (last) break;
    }
    std::vector<std::size_t> frames;
    std::size_t numberBytes = 0;
    if (pos >= in.size() || !FlacHeader(in.data() + pos, in.size() - pos, numberBytes)) return false;
    frames.push_back(pos);
    std::uint16_t crc = 0;
    for (std::size_t p = pos; p < in.size(); ++p) {
      // Both conditions are needed. The bytes of a header can turn up by chance inside the sound
      // data, and a running checksum can be 0 by chance. The test looks at the checksum up to the
      // byte before p, hence it stands before the update.
      if (p > frames.back() + 2 && crc == 0 && FlacHeader(in.data() + p, in.size() - p, numberBytes)) frames.push_back(p);
      crc = p == frames.back() ? FlacCrc16(0, in[p]) : FlacCrc16(crc, in[p]);
    }
    // The end of the file closes the list, so that each frame runs from its entry to the next.
    frames.push_back(in.size());
    // The number coded as UTF-8 codes a character.
    std::vector<std::uint8_t> coded;
    int more = number < 0x80 ? 0 : number < 0x800 ? 1 : number < 0x10000 ? 2 : number < 0x200000 ? 3
             : number < 0x4000000 ? 4 : 5;
    // For 300, `more` is 1: the first byte is 0xC0 | 4 = 0xC4 and the second 0x80 | 44 = 0xAC.
    coded.push_back(more == 0 ? std::uint8_t(number) : std::uint8_t((0xFF00 >> (more + 1)) | (number >> (6 * more))));
    for (int k = more - 1; k >= 0; --k) coded.push_back(std::uint8_t(0x80 | ((number >> (6 * k)) & 0x3F)));
    std::vector<std::uint8_t> out(in.begin(), in.begin() + std::ptrdiff_t(frames.front()));
    bool any = false;
    for (std::size_t f = 0; f + 1 < frames.size(); ++f) {
      const std::size_t a = frames[f], b = frames[f + 1];
      // Frames that start before the given fraction of the file are copied unchanged. All later
      // ones get the same number.
      if (double(a) < from * double(in.size())) {
        out.insert(out.end(), in.begin() + std::ptrdiff_t(a), in.begin() + std::ptrdiff_t(b));
        continue;
      }
      // Called again for this frame because numberBytes still holds the length from another
      // header, and the copying below depends on it.
      const std::size_t header = FlacHeader(in.data() + a, b - a, numberBytes);
      std::vector<std::uint8_t> frame(in.begin() + std::ptrdiff_t(a), in.begin() + std::ptrdiff_t(a + 4));
      frame.insert(frame.end(), coded.begin(), coded.end());
      frame.insert(frame.end(), in.begin() + std::ptrdiff_t(a + 4 + numberBytes), in.begin() + std::ptrdiff_t(a + header - 1));
      frame.push_back(FlacCrc8(frame.data(), frame.size()));
      // The old checksum, the last two bytes, is left out. Both checksums are worked out anew,
      // since a decoder would otherwise reject the frame for them and not for its number.
      frame.insert(frame.end(), in.begin() + std::ptrdiff_t(a + header), in.begin() + std::ptrdiff_t(b - 2));
      std::uint16_t sum = 0;
      for (const std::uint8_t byte : frame) sum = FlacCrc16(sum, byte);
      frame.push_back(std::uint8_t(sum >> 8));
      frame.push_back(std::uint8_t(sum));
      out.insert(out.end(), frame.begin(), frame.end());
      any = true;
    }
    text.assign(out.begin(), out.end());
    return any;
  });
}

bool MakeMarkedSong(const UnicodeString& path, double seconds, double silentFrom, double silentTo) {
  const std::string extension = UTF8Encode(LowerCase(WideExtractFileExt(path)));
  char key[256];
  // 17 significant digits tell any two doubles apart, so songs with different times do not share a
  // key. The extension is part of it because it selects the codec.
  std::snprintf(key, sizeof key, "marked song %s %.17g %.17g %.17g", extension.c_str(), seconds, silentFrom, silentTo);
  return testsupport::MakeOnce(UTF8Encode(path), key, [&](const std::string& file) {
    return EncodeMediaFile(UTF8ToString(file), seconds, false, true, 0, 0, TVideoLook{}, silentFrom, silentTo).Ok;
  });
}

bool ScramblePackets(const UnicodeString& path, bool sound, int every, double from, double to, int keep) {
  const std::string file = UTF8Encode(path);
  std::vector<std::pair<std::int64_t, int>> spans;  // where each packet's bytes lie, and how many
  {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    const AVMediaType kind = sound ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    const bool read = avformat_find_stream_info(format, nullptr) >= 0;
    for (int n = 0; read && av_read_frame(format, packet) >= 0;) {
      const AVStream* stream = format->streams[packet->stream_index];
      const double at = packet->pts == AV_NOPTS_VALUE ? 0 : double(packet->pts) * av_q2d(stream->time_base);
      // The order of the tests matters: n counts just the packets of the wanted kind within the
      // time span, and also those too short to be hit. With every = 3, packets 0, 3 and 6 are
      // chosen. The first `keep` bytes of each stay as they are.
      if (stream->codecpar->codec_type == kind && packet->pos >= 0 && at >= from && at < to && n++ % every == 0 &&
          packet->size > keep)
        spans.emplace_back(packet->pos + keep, packet->size - keep);
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
  }
  if (spans.empty()) return false;
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  std::uint32_t noise = 0x9E3779B9u;
  for (const auto& [at, size] : spans) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (char& b : bytes) {
      noise = noise * 1664525u + 1013904223u;
      b = static_cast<char>(noise >> 24);
    }
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<bool>(out);
}

TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height) {
  return MakeMediaFile(path, seconds, video, audio, width, height, TVideoLook{});
}

TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                         const TVideoLook& look) {
  // The plain look is the same file for the same arguments: encoded once
  // per build (a painted look cannot be told apart by its arguments).
  if (look.Paint) return EncodeMediaFile(path, seconds, video, audio, width, height, look);
  TMadeMedia result;
  if (video) {
    const AVCodec* codec = VideoCodec();
    if (!codec) return result;
    // Part of the key as well, so a file encoded by one encoder is not handed out once another is
    // in use.
    result.VideoEncoder = codec->name;
  }
  const std::string extension = UTF8Encode(LowerCase(WideExtractFileExt(path)));
  char key[256];
  std::snprintf(key, sizeof key, "media %s %.17g %d %d %dx%d %d %d %s", extension.c_str(), seconds, int(video),
                int(audio), width, height, look.Fps, look.Gop, result.VideoEncoder.c_str());
  result.Ok = testsupport::MakeOnce(UTF8Encode(path), key, [&](const std::string& file) {
    return EncodeMediaFile(UTF8ToString(file), seconds, video, audio, width, height, look).Ok;
  });
  return result;
}

namespace {

TMadeMedia EncodeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                           const TVideoLook& look, double silentFrom, double silentTo) {
  TMadeMedia result;
  const int fps = look.Fps;
  av_log_set_level(AV_LOG_FATAL);  // the encoders' reports are of no interest here
  const std::string file = UTF8Encode(path);
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, nullptr, file.c_str()) < 0 || !format) return result;
  TEncoder v, a;
  bool ok = true;
  if (video) {
    const AVCodec* codec = VideoCodec();
    v.Codec = avcodec_alloc_context3(codec);
    v.Codec->width = width;
    v.Codec->height = height;
    // One tick per frame, so a frame's time stamp is simply its number.
    v.Codec->time_base = AVRational{1, fps};
    v.Codec->framerate = AVRational{fps, 1};
    v.Codec->pix_fmt = AV_PIX_FMT_YUV420P;
    v.Codec->gop_size = look.Gop;
    // Containers such as MP4 keep the codec's setup in their own header instead of in the packets.
    // The encoder must know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) v.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::strcmp(codec->name, "libx264") == 0) av_opt_set(v.Codec->priv_data, "preset", "ultrafast", 0);
    if (look.Paint) {
      // A painted picture keeps its key frames where asked: none added at a change of scene.
      v.Codec->keyint_min = look.Gop;
      if (std::strcmp(codec->name, "libx264") == 0) av_opt_set(v.Codec->priv_data, "x264-params", "scenecut=0", 0);
    }
    ok = ok && avcodec_open2(v.Codec, codec, nullptr) >= 0;
    v.Stream = avformat_new_stream(format, nullptr);
    ok = ok && v.Stream && avcodec_parameters_from_context(v.Stream->codecpar, v.Codec) >= 0;
    if (ok) v.Stream->time_base = v.Codec->time_base;
    result.VideoEncoder = codec->name;
    v.Frame = av_frame_alloc();
    v.Frame->format = v.Codec->pix_fmt;
    v.Frame->width = width;
    v.Frame->height = height;
    ok = ok && av_frame_get_buffer(v.Frame, 0) >= 0;
  }
  if (audio && ok) {
    const AVCodec* codec = ext == u".wav"    ? avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE)
                           : ext == u".mp3"  ? avcodec_find_encoder_by_name("libmp3lame")
                           : ext == u".flac" ? avcodec_find_encoder(AV_CODEC_ID_FLAC)
                           : ext == u".ogg"  ? avcodec_find_encoder_by_name("libvorbis")
                           : ext == u".wma"  ? avcodec_find_encoder(AV_CODEC_ID_WMAV2)
                                             : avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
      avformat_free_context(format);
      return result;
    }
    a.Codec = avcodec_alloc_context3(codec);
    a.Codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    a.Codec->sample_rate = 44100;
    av_channel_layout_default(&a.Codec->ch_layout, 2);
    a.Codec->time_base = AVRational{1, 44100};
    a.Codec->bit_rate = 128000;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) a.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(a.Codec, codec, nullptr) >= 0;
    a.Stream = avformat_new_stream(format, nullptr);
    ok = ok && a.Stream && avcodec_parameters_from_context(a.Stream->codecpar, a.Codec) >= 0;
    if (ok) a.Stream->time_base = a.Codec->time_base;
    a.Frame = av_frame_alloc();
    a.Frame->format = a.Codec->sample_fmt;
    av_channel_layout_copy(&a.Frame->ch_layout, &a.Codec->ch_layout);
    a.Frame->sample_rate = 44100;
    // PCM encoders have no fixed frame size and report 0; then 1024 samples are used at a time.
    a.Frame->nb_samples = a.Codec->frame_size > 0 ? a.Codec->frame_size : 1024;
    ok = ok && av_frame_get_buffer(a.Frame, 0) >= 0;
  }
  // The header can be written only after all streams have been added and described.
  ok = ok && avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
  const Int64 frames = video ? static_cast<Int64>(seconds * fps + 0.5) : 0;
  const Int64 samples = audio ? static_cast<Int64>(seconds * 44100 + 0.5) : 0;
  while (ok) {
    // 1e9 marks a stream that is finished or not wanted. Whichever stream is behind goes next,
    // video first on a tie: with 1024-sample sound frames the order is picture 0, sound at 0 and
    // 0.023, picture at 0.04, sound at 0.046.
    const double vt = video && v.Next < frames ? double(v.Next) / fps : 1e9;
    const double at = audio && a.Next < samples ? a.Next / 44100.0 : 1e9;
    if (vt >= 1e9 && at >= 1e9) break;
    if (vt <= at) {
      // The encoder may still hold the buffer of the frame sent last, so drawing must go into a
      // private copy.
      av_frame_make_writable(v.Frame);
      if (look.Paint) {
        look.Paint(v.Next, v.Frame->data[0], v.Frame->linesize[0], width, height);
      } else {
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x)
            v.Frame->data[0][y * v.Frame->linesize[0] + x] = static_cast<std::uint8_t>(x + y + v.Next * 8);
      }
      // The two colour planes have half the size each way, and 128 is neutral, so the pictures are
      // grey, painted ones too.
      for (int p = 1; p < 3; ++p)
        for (int y = 0; y < height / 2; ++y) std::memset(v.Frame->data[p] + y * v.Frame->linesize[p], 128, width / 2);
      v.Frame->pts = v.Next++;
      ok = Drain(format, v, v.Frame);
    } else {
      av_frame_make_writable(a.Frame);
      // The last frame holds what is left where the encoder allows it.
      const bool shortLast = a.Codec->codec->capabilities &
                             (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME);
      // At 2 s there are 88200 samples: 86 frames of 1024 take 88064, and the last is cut to 136.
      // Other encoders get a full last frame.
      if (shortLast && samples - a.Next < a.Frame->nb_samples) a.Frame->nb_samples = static_cast<int>(samples - a.Next);
      const int n = a.Frame->nb_samples;
      for (int i = 0; i < n; ++i) {
        const double t = double(a.Next + i) / 44100;
        const double s = t >= silentFrom && t < silentTo ? 0 : std::sin(2 * M_PI * 440 * t) * 0.3;
        for (int c = 0; c < 2; ++c) {
          // Planar formats have one buffer per channel; the packed one puts both channels by turns
          // into the first buffer.
          switch (a.Codec->sample_fmt) {
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(a.Frame->data[c])[i] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(a.Frame->data[c])[i] = static_cast<int16_t>(s * 32767); break;
            case AV_SAMPLE_FMT_S32P: reinterpret_cast<int32_t*>(a.Frame->data[c])[i] = static_cast<int32_t>(s * 2147483647.0); break;
            case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(a.Frame->data[0])[2 * i + c] = static_cast<int16_t>(s * 32767); break;
            default: break;
          }
        }
      }
      a.Frame->pts = a.Next;
      a.Next += n;
      ok = Drain(format, a, a.Frame);
    }
  }
  // Both encoders must be emptied before the trailer, or the frames they still hold would be
  // missing from the file.
  if (ok && video) ok = Drain(format, v, nullptr);
  if (ok && audio) ok = Drain(format, a, nullptr);
  if (ok) ok = av_write_trailer(format) >= 0;
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  result.Ok = ok;
  return result;
}

}  // namespace

}  // namespace pmtest
