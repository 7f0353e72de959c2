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

}  // namespace encoded
