#include "mediatime/ContainerLength.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace media {

namespace {

// The bytes of the file at `at`; fewer at its end.
std::string ReadAt(std::ifstream& in, std::uint64_t at, std::size_t count) {
  std::string bytes(count, '\0');
  in.clear();
  in.seekg(std::streamoff(at));
  in.read(bytes.data(), std::streamsize(count));
  bytes.resize(in ? count : std::size_t(std::max<std::streamsize>(0, in.gcount())));
  return bytes;
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// An EBML number at `at` (an element's ID with its length marker kept, or
// a size without it); its length in bytes, 0 when it is none. unknown: a
// size of all ones (the writer did not know it).
int EbmlNumber(const std::string& b, std::size_t at, bool keepMarker, std::uint64_t& value, bool& unknown) {
  if (at >= b.size() || b[at] == 0) return 0;
  const std::uint8_t first = std::uint8_t(b[at]);
  int length = 1;
  while (!(first & (0x80 >> (length - 1)))) ++length;
  if (at + length > b.size()) return 0;
  value = keepMarker ? first : first & (0xFF >> length);
  bool ones = value == std::uint64_t(0xFF >> length);
  for (int i = 1; i < length; ++i) {
    value = value << 8 | std::uint8_t(b[at + i]);
    ones = ones && std::uint8_t(b[at + i]) == 0xFF;
  }
  unknown = !keepMarker && ones;
  return length;
}

// The Segment's end, past the EBML header before it; 0 when not told.
std::uint64_t MatroskaSegmentEnd(std::ifstream& in) {
  const std::string b = ReadAt(in, 0, 64);
  std::size_t at = 0;
  std::uint64_t id = 0, size = 0;
  bool unknown = false;
  for (const std::uint64_t want : {std::uint64_t(0x1A45DFA3), std::uint64_t(0x18538067)}) {
    int n = EbmlNumber(b, at, true, id, unknown);
    if (n == 0 || id != want) return 0;
    at += n;
    n = EbmlNumber(b, at, false, size, unknown);
    if (n == 0 || unknown) return 0;
    at += n;
    if (want == 0x18538067) return at + size;
    at += size;
    if (at >= b.size()) return 0;
  }
  return 0;
}

// The end of the last RIFF chunk (an OpenDML file is a run of them), or
// of the first whose end lies past the file's, without the byte that pads
// an odd chunk; 0 when it is no RIFF file.
std::uint64_t RiffEnd(std::ifstream& in, std::uint64_t fileSize) {
  std::uint64_t at = 0, end = 0;
  for (std::string b = ReadAt(in, 0, 12); b.size() == 12 && b.compare(0, 4, "RIFF") == 0; b = ReadAt(in, at, 12)) {
    const std::uint32_t size = Le32(b, 4);
    end = at + 8 + size;
    if (end + (size & 1) >= fileSize) break;
    at = end + (size & 1);
  }
  return end;
}

// The length of the pictures an AVI's main header tells: its frames (the
// OpenDML header's count where there is one, as the main one counts the
// first chunk's) at its frame time; 0 when it does not tell.
TMediaTime AviHeaderLength(std::ifstream& in) {
  const std::string b = ReadAt(in, 0, 16384);
  if (b.size() < 56 || b.compare(12, 4, "LIST") != 0 || b.compare(20, 4, "hdrl") != 0 ||
      b.compare(24, 4, "avih") != 0)
    return 0;
  const std::uint64_t frameMicroseconds = Le32(b, 32);
  std::uint64_t frames = Le32(b, 48);
  if (const std::size_t dmlh = b.find("dmlh"); dmlh != std::string::npos && dmlh + 12 <= b.size())
    frames = std::max<std::uint64_t>(frames, Le32(b, dmlh + 8));
  return TMediaTime(frameMicroseconds * frames * (MediaTimeUnitsPerSecond / 1000000));
}

}  // namespace

TMediaTime CutShortLength(const AVFormatContext* file) {
  if (!file || !file->iformat || !file->iformat->name || !file->url) return 0;
  const std::string name = file->iformat->name;
  std::error_code ec;
  const std::uint64_t fileSize = std::filesystem::file_size(file->url, ec);
  if (ec) return 0;
  std::ifstream in(file->url, std::ios::binary);
  if (!in) return 0;
  // Matroska tells one length for the file, its longest stream's (one
  // guessed from the bit rate is none).
  if (name.find("matroska") != std::string::npos)
    return MatroskaSegmentEnd(in) > fileSize && file->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
                   file->duration != AV_NOPTS_VALUE && file->duration > 0
               ? file->duration * (MediaTimeUnitsPerSecond / AV_TIME_BASE)
               : 0;
  if (name == "avi") return RiffEnd(in, fileSize) > fileSize ? AviHeaderLength(in) : 0;
  return 0;
}

}  // namespace media
