// The dictionary an xz stream's blocks name, as liblzma will allocate it
// for a TIFF strip: written as libtiff writes (one block whose header does
// not say its size, the stream made a piece at a time), as a buffer
// encoder writes (sizes said), and blocks hiding a later block's
// dictionary behind data whose end only its LZMA2 chunks say.
#include <gtest/gtest.h>

#include "CompressedStrips.h"
#include "gdiplus/CompressionWindow.h"

namespace {

using encoded::Bytes;

// Noisy bytes, so that the encoder writes chunks of both kinds.
Bytes Noise(size_t n) {
  Bytes b(n);
  std::uint32_t x = 12345;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::uint8_t>((x >> 16) & 0x3F);
  }
  return b;
}

// The bytes through liblzma's stream encoder at the preset, a piece at a
// time (its block header then cannot say the sizes).
Bytes StreamEncoded(const Bytes& plain, std::uint32_t preset) {
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_easy_encoder(&s, preset, LZMA_CHECK_CRC64) != LZMA_OK) return {};
  Bytes out(plain.size() + 65536);
  s.next_out = out.data();
  s.avail_out = out.size();
  for (size_t at = 0; at < plain.size(); at += 4096) {
    s.next_in = plain.data() + at;
    s.avail_in = std::min<size_t>(4096, plain.size() - at);
    while (s.avail_in > 0 && lzma_code(&s, LZMA_RUN) == LZMA_OK) {
    }
  }
  lzma_ret ret;
  while ((ret = lzma_code(&s, LZMA_FINISH)) == LZMA_OK) {
  }
  out.resize(ret == LZMA_STREAM_END ? s.total_out : 0);
  lzma_end(&s);
  return out;
}

Bytes BufferEncoded(const Bytes& plain, std::uint32_t preset) {
  Bytes out(plain.size() + 65536);
  size_t written = 0;
  if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC32, nullptr, plain.data(), plain.size(), out.data(), &written,
                              out.size()) != LZMA_OK)
    return {};
  out.resize(written);
  return out;
}

}  // namespace

TEST(CompressionWindow, AnXzStreamCountsTheDictionaryOfEveryBlockItsDecoderReaches) {
  const Bytes noise = Noise(300000);
  Bytes damaged = encoded::XzHidingDictionary(3 << 20, 28);
  // The first block's first chunk header broken: its decoder
  // stops there and reads no further block.
  damaged[12 + 12] = 0x05;
  const struct {
    const char* name;
    Bytes stream;
    std::uint64_t dictionary;
  } cases[] = {
      {"one block, sizes unsaid, preset 6", StreamEncoded(noise, 6), 8u << 20},
      {"one block, sizes unsaid, preset 1", StreamEncoded(noise, 1), 1u << 20},
      {"one block, sizes said, preset 6", BufferEncoded(noise, 6), 8u << 20},
      {"a second block after one whose size is unsaid", encoded::XzHidingDictionary(3 << 20, 28), 1u << 28},
      {"a broken first block", damaged, 4096},
      {"not an xz stream", Bytes(64, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.stream.empty());
    EXPECT_EQ(gdip::XzDictionaryBytes(c.stream.data(), c.stream.size()), c.dictionary);
  }
  // A block whose last filter's data does not say where it ends (LZMA1, no
  // sizes): any dictionary may follow it.
  Bytes lzma1 = encoded::XzStreamHeader();
  Bytes header = {0, 0x00, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x40, 0x05};  // the LZMA1 filter
  header.insert(header.end(), {0x5D, 0x00, 0x10, 0x00, 0x00});  // LZMA1 properties: 1 MiB
  while (header.size() % 4) header.push_back(0);
  header[0] = static_cast<std::uint8_t>((header.size() + 4) / 4 - 1);
  encoded::PutLe32(header, static_cast<std::uint32_t>(crc32(0, header.data(), static_cast<uInt>(header.size()))));
  lzma1.insert(lzma1.end(), header.begin(), header.end());
  lzma1.insert(lzma1.end(), 64, 0x00);
  EXPECT_EQ(gdip::XzDictionaryBytes(lzma1.data(), lzma1.size()), 0xFFFFFFFFu);
}
