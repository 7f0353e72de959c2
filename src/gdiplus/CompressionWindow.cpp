#include "gdiplus/CompressionWindow.h"

#include <algorithm>

namespace gdip {

namespace {

// A multibyte number of an xz header (seven bits a byte, the low first);
// false when it runs past the end or past nine bytes.
bool ReadVarint(const std::uint8_t* data, std::size_t end, std::size_t& at, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9 && at < end; ++i) {
    const std::uint8_t b = data[at++];
    value |= std::uint64_t(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return true;
  }
  return false;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The bytes of an xz stream's check, by its kind.
std::size_t CheckBytes(std::uint8_t kind) {
  static const std::size_t sizes[16] = {0, 4, 4, 4, 8, 8, 8, 16, 16, 16, 32, 32, 32, 64, 64, 64};
  return sizes[kind & 15];
}

// What one xz block header says: the dictionary its LZMA2 or LZMA filter
// names, and whether its last filter is LZMA2 (whose data says where it ends).
struct BlockFilters {
  std::uint64_t dictionary = 0;
  bool lzma2Last = false;
};

BlockFilters ReadBlockFilters(const std::uint8_t* data, std::size_t at, std::size_t end, int filters) {
  BlockFilters read;
  for (int f = 0; f < filters; ++f) {
    std::uint64_t id = 0, propsSize = 0;
    if (!ReadVarint(data, end, at, id) || !ReadVarint(data, end, at, propsSize) || propsSize > end - at) {
      read.lzma2Last = false;
      break;
    }
    const std::uint8_t* props = data + at;
    read.lzma2Last = id == 0x21;
    if (id == 0x21 && propsSize >= 1) {
      const unsigned bits = props[0] & 0x3F;
      if (bits <= 40)
        read.dictionary = std::max<std::uint64_t>(
            read.dictionary, bits == 40 ? 0xFFFFFFFFu : std::uint64_t(2 | (bits & 1)) << (bits / 2 + 11));
    } else if (id == 0x4000000000000001ull && propsSize >= 5) {
      read.dictionary = std::max<std::uint64_t>(read.dictionary, Le32(props + 1));
    }
    at += static_cast<std::size_t>(propsSize);
  }
  return read;
}

// Where the LZMA2 data of a block starting at `at` ends (after its end
// marker), walked by its chunk headers as its decoder reads them, each
// chunk saying its size; false when a chunk header is not valid or the data
// runs past `size` (its decoder stops there, reading no further block).
bool Lzma2End(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t& end) {
  while (at < size) {
    const std::uint8_t control = data[at];
    if (control == 0x00) {
      end = at + 1;
      return true;
    }
    std::size_t chunk;
    if (control == 0x01 || control == 0x02) {  // stored as it is
      if (size - at < 3) return false;
      chunk = 3 + ((std::size_t{data[at + 1]} << 8) | data[at + 2]) + 1;
    } else if (control >= 0x80) {  // LZMA: its compressed size, after the uncompressed one
      const std::size_t head = control >= 0xC0 ? 6 : 5;
      if (size - at < head) return false;
      chunk = head + ((std::size_t{data[at + 3]} << 8) | data[at + 4]) + 1;
    } else {
      return false;
    }
    if (chunk > size - at) return false;
    at += chunk;
  }
  return false;
}

}  // namespace

std::uint64_t XzDictionaryBytes(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
  if (!data || size < 12 || !std::equal(magic, magic + 6, data)) return 0;
  const std::size_t check = CheckBytes(data[7]);
  std::uint64_t dictionary = 0;
  std::size_t at = 12;
  // Each block: its header (a size byte, 0 for the index), then its data.
  // The decoder reads the next block's header (and takes its dictionary)
  // wherever the data ends: said in the header, or found by the LZMA2 data's
  // own chunk headers. A block whose end cannot be found so (data of another
  // last filter) may hide any dictionary after it: the most.
  while (at + 2 <= size && data[at] != 0) {
    const std::size_t headerSize = (std::size_t{data[at]} + 1) * 4;
    if (headerSize > size - at) break;
    const std::size_t end = at + headerSize - 4;  // before the header's CRC
    const std::uint8_t flags = data[at + 1];
    std::size_t p = at + 2;
    std::uint64_t compressed = 0, ignored = 0;
    const bool sized = flags & 0x40;
    if (sized && !ReadVarint(data, end, p, compressed)) break;
    if ((flags & 0x80) && !ReadVarint(data, end, p, ignored)) break;
    const BlockFilters filters = ReadBlockFilters(data, p, end, (flags & 3) + 1);
    dictionary = std::max(dictionary, filters.dictionary);
    std::uint64_t dataEnd = 0;
    if (sized) {
      dataEnd = at + headerSize + compressed;
    } else if (filters.lzma2Last) {
      std::size_t lzma2End = 0;
      if (!Lzma2End(data, size, at + headerSize, lzma2End)) break;
      dataEnd = lzma2End;
    } else {
      return 0xFFFFFFFFu;
    }
    // (Blocks are padded to four bytes from the stream's start.)
    const std::uint64_t next = ((dataEnd + 3) & ~std::uint64_t{3}) + check;
    if (next >= size) break;
    at = static_cast<std::size_t>(next);
  }
  return dictionary;
}

std::uint64_t ZstdWindowBytes(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kMostWindow = std::uint64_t(1) << 27;
  if (!data) return 0;
  std::uint64_t window = 0;
  std::size_t at = 0;
  while (at + 5 <= size) {
    const std::uint32_t magic = Le32(data + at);
    if ((magic & 0xFFFFFFF0u) == 0x184D2A50u) {  // a skippable frame
      if (at + 8 > size) break;
      at += 8 + std::size_t{Le32(data + at + 4)};
      continue;
    }
    if (magic != 0xFD2FB528u) break;
    const std::uint8_t descriptor = data[at + 4];
    const bool single = descriptor & 0x20;
    std::size_t p = at + 5;
    std::uint64_t frameWindow = 0;
    if (!single) {
      if (p >= size) break;
      const std::uint8_t w = data[p++];
      const std::uint64_t base = std::uint64_t(1) << (10 + (w >> 3));
      frameWindow = base + base / 8 * (w & 7);
    }
    static const std::size_t dictionaryIds[4] = {0, 1, 2, 4};
    p += dictionaryIds[descriptor & 3];
    const unsigned sizeFlag = descriptor >> 6;
    const std::size_t contentBytes = sizeFlag == 0 ? (single ? 1 : 0) : std::size_t{1} << sizeFlag;
    if (p + contentBytes > size) break;
    if (contentBytes > 0) {
      std::uint64_t content = 0;
      for (std::size_t i = 0; i < contentBytes; ++i) content |= std::uint64_t(data[p + i]) << (8 * i);
      if (contentBytes == 2) content += 256;
      frameWindow = single ? content : std::min(frameWindow, content);
    }
    p += contentBytes;
    window = std::max(window, std::min(frameWindow, kMostWindow));
    // The frame's blocks, each saying its size, to the next frame.
    for (;;) {
      if (p + 3 > size) return window;
      const std::uint32_t header = data[p] | std::uint32_t(data[p + 1]) << 8 | std::uint32_t(data[p + 2]) << 16;
      const std::size_t body = ((header >> 1) & 3) == 1 ? 1 : header >> 3;
      p += 3 + body;
      if (header & 1) break;
    }
    at = p + ((descriptor & 0x04) ? 4 : 0);
  }
  return window;
}

}  // namespace gdip
