#pragma once
// TIFF strips compressed by liblzma and libzstd, their headers then made to
// name far larger dictionaries and windows than their data needs, as
// hostile files do (a header field of a few bytes). Header only, for the
// tests and benchmarks that link liblzma and libzstd. Any thread; no state.
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include "EncodedPictures.h"

namespace encoded {

// rows x bytes of one value, compressed as an xz stream (one block, its
// sizes in its header) whose LZMA2 dictionary is then named 2^dictionaryLog
// bytes (a header of the block's own checksum, made again).
inline Bytes XzNamingDictionary(size_t rowBytes, size_t rows, unsigned dictionaryLog) {
  const Bytes plain(rowBytes * rows, 0x60);
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 1);
  options.dict_size = 1 << 16;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes out(plain.size() / 100 + 4096);
  size_t written = 0;
  if (lzma_stream_buffer_encode(filters, LZMA_CHECK_NONE, nullptr, plain.data(), plain.size(), out.data(), &written,
                                out.size()) != LZMA_OK)
    return {};
  out.resize(written);
  // The block header after the stream's 12: its size, flags, the sizes,
  // then the filter (0x21, one byte of properties: the dictionary).
  const size_t header = 12, headerSize = (size_t{out[header]} + 1) * 4;
  size_t at = header + 2;
  auto skipVarint = [&] {
    while (out[at++] & 0x80) {
    }
  };
  if (out[header + 1] & 0x40) skipVarint();
  if (out[header + 1] & 0x80) skipVarint();
  if (out[at] != 0x21 || out[at + 1] != 1) return {};
  out[at + 2] = static_cast<std::uint8_t>((dictionaryLog - 11) * 2);  // 2^n: (2 | 0) << (bits / 2 + 11)
  const uLong crc = crc32(0, out.data() + header, static_cast<uInt>(headerSize - 4));
  for (int i = 0; i < 4; ++i) out[header + headerSize - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

// rows x bytes of one value as a zstd frame that does not say its content
// size, its window then named 2^windowLog bytes.
inline Bytes ZstdNamingWindow(size_t rowBytes, size_t rows, unsigned windowLog) {
  const Bytes plain(rowBytes * rows, 0x60);
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, 0);
  ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, 17);
  Bytes out(ZSTD_compressBound(plain.size()));
  const size_t n = ZSTD_compress2(c, out.data(), out.size(), plain.data(), plain.size());
  ZSTD_freeCCtx(c);
  if (ZSTD_isError(n) || out[4] & 0x20) return {};
  out.resize(n);
  out[5] = static_cast<std::uint8_t>((windowLog - 10) << 3);
  return out;
}

// A w x h RGB page of 16-bit samples in planes apart, each plane one strip
// (the three sharing their bytes) compressed as given (34925: LZMA, 50000:
// zstd), its header naming a dictionary or window of 2^log bytes.
inline Bytes PlanesNamingWindows(int w, int h, int compression, unsigned log) {
  const size_t row = static_cast<size_t>(w) * 2;
  const Bytes plane = compression == 34925 ? XzNamingDictionary(row, static_cast<size_t>(h), log)
                                           : ZstdNamingWindow(row, static_cast<size_t>(h), log);
  TStripTiffOptions options{16, 3, compression, 2, 0};
  options.planar = true;
  return TiffOfPieces(w, h, options, {plane}, {0, 0, 0});
}

// The little-endian bytes of a 32-bit number.
inline void PutLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An xz block header naming an LZMA2 dictionary of 2^dictionaryLog bytes
// (12 to 31), saying its compressed size when it is given.
inline Bytes XzBlockHeader(unsigned dictionaryLog, int compressed = -1) {
  Bytes h = {0, std::uint8_t(compressed >= 0 ? 0x40 : 0x00)};
  for (unsigned v = static_cast<unsigned>(compressed); compressed >= 0; v >>= 7) {
    h.push_back(static_cast<std::uint8_t>(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
    if (v < 0x80) break;
  }
  h.insert(h.end(), {0x21, 0x01, static_cast<std::uint8_t>((dictionaryLog - 12) * 2)});  // 2 << (bits / 2 + 11)
  while (h.size() % 4) h.push_back(0);
  h[0] = static_cast<std::uint8_t>((h.size() + 4) / 4 - 1);
  PutLe32(h, static_cast<std::uint32_t>(crc32(0, h.data(), static_cast<uInt>(h.size()))));
  return h;
}

// The header of an xz stream without checks.
inline Bytes XzStreamHeader() {
  Bytes h = {0xFD, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x00};
  PutLe32(h, static_cast<std::uint32_t>(crc32(0, h.data() + 6, 2)));
  return h;
}

// An xz stream of `empty` blocks of nothing, each saying its size, then one
// of `bytes` bytes of 0x60 stored as they are: a strip's decoder walks every
// block before its data (no index follows: the decoder stops once it has
// the strip).
inline Bytes XzOfEmptyBlocks(size_t empty, size_t bytes) {
  Bytes out = XzStreamHeader();
  const Bytes header = XzBlockHeader(12, 1);
  for (size_t i = 0; i < empty; ++i) {
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), {0x00, 0, 0, 0});  // the LZMA2 end, padded
  }
  const Bytes last = XzBlockHeader(12, static_cast<int>(bytes + 4));
  out.insert(out.end(), last.begin(), last.end());
  out.insert(out.end(), {0x01, std::uint8_t((bytes - 1) >> 8), std::uint8_t(bytes - 1)});
  out.insert(out.end(), bytes, 0x60);
  out.push_back(0x00);
  while (out.size() % 4) out.push_back(0);
  return out;
}

// A zstd frame (a window of 1 KiB) of `empty` stored blocks of nothing, then
// a last of `bytes` bytes of 0x60, after `skippable` skippable frames of
// nothing.
inline Bytes ZstdOfEmptyBlocks(size_t skippable, size_t empty, size_t bytes) {
  Bytes out;
  for (size_t i = 0; i < skippable; ++i) out.insert(out.end(), {0x50, 0x2A, 0x4D, 0x18, 0, 0, 0, 0});
  out.insert(out.end(), {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x00});
  for (size_t i = 0; i < empty; ++i) out.insert(out.end(), {0, 0, 0});
  const auto last = static_cast<std::uint32_t>(bytes << 3 | 1);
  out.insert(out.end(), {std::uint8_t(last), std::uint8_t(last >> 8), std::uint8_t(last >> 16)});
  out.insert(out.end(), bytes, 0x60);
  return out;
}

// A w x h grey page whose one-row strips all name the one stored stream
// given (compressed as given: 34925 LZMA, 50000 zstd, 7 JPEG).
inline Bytes SharedStreamTiff(int w, int h, int compression, const Bytes& stream, std::uint32_t rowsPerStrip = 1) {
  TStripTiffOptions options{8, 1, compression, 1, 0};
  options.rowsPerStrip = rowsPerStrip;
  return TiffOfPieces(w, h, options, {stream},
                      std::vector<size_t>(static_cast<size_t>((h + rowsPerStrip - 1) / rowsPerStrip), 0));
}

// `total` bytes of zeros (whole MiB, two or more) as an xz stream of two
// blocks that do not say their sizes: the first (a dictionary of 4 KiB)
// holds 1 MiB, the second the rest and names a dictionary of
// 2^dictionaryLog bytes. Its decoder finds the second block's header only
// where the first's data ends.
inline Bytes XzHidingDictionary(size_t total, unsigned dictionaryLog) {
  constexpr size_t kUnit = size_t(1) << 20;
  if (total % kUnit || total < 2 * kUnit) return {};
  // 1 MiB of zeros as LZMA2 chunks from a reset of the dictionary: repeated,
  // they decode to as many MiB.
  const Bytes zeros(kUnit, 0);
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 0);
  options.dict_size = 4096;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes unit(kUnit / 8);
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, zeros.data(), zeros.size(), unit.data(), &written, unit.size()) !=
          LZMA_OK ||
      written < 2 || unit[0] < 0xE0 || unit[written - 1] != 0x00)
    return {};
  unit.resize(written - 1);  // without its end
  Bytes out = XzStreamHeader();
  std::vector<std::pair<size_t, size_t>> records;  // unpadded and uncompressed sizes
  const auto block = [&](unsigned log, size_t units) {
    const size_t start = out.size();
    const Bytes header = XzBlockHeader(log);
    out.insert(out.end(), header.begin(), header.end());
    for (size_t i = 0; i < units; ++i) out.insert(out.end(), unit.begin(), unit.end());
    out.push_back(0x00);
    records.emplace_back(out.size() - start, units * kUnit);
    while (out.size() % 4) out.push_back(0);
  };
  block(12, 1);
  block(dictionaryLog, total / kUnit - 1);
  // The index of the two blocks and the stream's footer.
  Bytes index = {0x00};
  const auto varint = [&index](std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) index.push_back(static_cast<std::uint8_t>(v | 0x80));
    index.push_back(static_cast<std::uint8_t>(v));
  };
  varint(records.size());
  for (const auto& [unpadded, uncompressed] : records) {
    varint(unpadded);
    varint(uncompressed);
  }
  while (index.size() % 4) index.push_back(0);
  PutLe32(index, static_cast<std::uint32_t>(crc32(0, index.data(), static_cast<uInt>(index.size()))));
  out.insert(out.end(), index.begin(), index.end());
  Bytes footer;
  PutLe32(footer, static_cast<std::uint32_t>(index.size() / 4 - 1));
  footer.insert(footer.end(), {0x00, 0x00});
  Bytes crc;
  PutLe32(crc, static_cast<std::uint32_t>(crc32(0, footer.data(), static_cast<uInt>(footer.size()))));
  out.insert(out.end(), crc.begin(), crc.end());
  out.insert(out.end(), footer.begin(), footer.end());
  out.insert(out.end(), {'Y', 'Z'});
  return out;
}

// A w x h RGBA page of 16-bit samples in one strip of zeros stored so.
inline Bytes XzHidingDictionaryTiff(int w, int h, unsigned dictionaryLog) {
  TStripTiffOptions tiff{16, 4, 34925, 2, 0};
  return TiffOfPieces(w, h, tiff, {XzHidingDictionary(static_cast<size_t>(w) * static_cast<size_t>(h) * 8, dictionaryLog)});
}

}  // namespace encoded
