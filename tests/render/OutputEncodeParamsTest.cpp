/*
 * Tests the conversion between a 72-byte little-endian block and TOutputEncodeParams, and the
 * packing of text into four-character codes. One table drives the layout test: its raw values
 * build the input block, and its predicates check the record decoded from it. Writing that record
 * back must reproduce the same bytes, so reader and writer are checked against the table as well
 * as each other.
 */
#include "core/OutputEncodeParams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

using Block = std::array<Byte, OutputEncodeParamsSize>;

// Stores the low byte first whatever the host's byte order: 48000 (0xBB80) at width 4 becomes 80
// BB 00 00. The index is unchecked, so offset + width must stay within the block.
void PutLE(Block& b, std::size_t offset, std::size_t width, UInt64 value) {
  for (std::size_t i = 0; i < width; ++i) b[offset + i] = Byte(value >> (8 * i));
}

struct FieldCase {
  const char* Name;
  std::size_t Offset;
  std::size_t Width;
  UInt64 Raw;  // the bytes as a little-endian number
  // Tests the decoded value, including its sign: raw 0xFFFE in two bytes must read as -2, not
  // 65534.
  std::function<bool(const TOutputEncodeParams&)> Check;
};

// Every field at its offset, each with a value that has distinct bytes so a
// shifted or swapped field shows.
const FieldCase kFields[] = {
    {"FourCC", 0, 4, 0x3267706D, [](auto& p) { return FourCCToText(p.FourCC) == u"mpg2"; }},
    {"AudioEncoder", 4, 4, 0x20334341, [](auto& p) { return FourCCToText(p.AudioEncoder) == u"AC3 "; }},
    {"SampleRate", 8, 4, 48000, [](auto& p) { return p.SampleRate == 48000; }},
    {"Channels", 12, 4, 2, [](auto& p) { return p.Channels == 2; }},
    {"BitsPerSample", 16, 4, 16, [](auto& p) { return p.BitsPerSample == 16; }},
    {"AudioBitrate", 20, 4, 192000, [](auto& p) { return p.AudioBitrate == 192000; }},
    {"ExtraA", 24, 2, 0xFFFF, [](auto& p) { return p.ExtraA == -1; }},
    {"ExtraB", 26, 2, 0xFFFE, [](auto& p) { return p.ExtraB == -2; }},
    {"Format", 28, 4, 8, [](auto& p) { return p.Format == 8; }},
    {"Aspect", 32, 4, 3, [](auto& p) { return p.Aspect == 3; }},
    {"Norm", 36, 4, 1, [](auto& p) { return p.Norm == 1; }},
    {"VideoEncoder", 40, 4, 0x5632504D, [](auto& p) { return FourCCToText(p.VideoEncoder) == u"MP2V"; }},
    {"VideoBitrate", 44, 4, 8000000, [](auto& p) { return p.VideoBitrate == 8000000; }},
    {"MaxVideoBitrate", 48, 4, 10000000, [](auto& p) { return p.MaxVideoBitrate == 10000000; }},
    {"Width", 52, 4, 720, [](auto& p) { return p.Width == 720; }},
    {"Height", 56, 4, 576, [](auto& p) { return p.Height == 576; }},
    {"ResizeMode", 60, 4, 0xFFFFFFFF, [](auto& p) { return p.ResizeMode == -1; }},
    {"FrameRate", 64, 8, 0x403DF851EB851EB8ull, [](auto& p) { return p.FrameRate == 29.97; }},
};

Block FilledBlock() {
  Block b{};
  for (const auto& f : kFields) PutLE(b, f.Offset, f.Width, f.Raw);
  return b;
}

TEST(OutputEncodeParams, FieldsSitAtTheirOffsetsAndRoundTrip) {
  // The table covers the whole block without gaps or overlaps.
  std::size_t next = 0;
  // Relies on the table being in ascending offset order, so a new field must be inserted at its
  // place, not appended.
  for (const auto& f : kFields) {
    EXPECT_EQ(f.Offset, next) << f.Name;
    next = f.Offset + f.Width;
  }
  EXPECT_EQ(next, OutputEncodeParamsSize);

  const Block b = FilledBlock();
  TOutputEncodeParams p;
  // Fatal on failure, since the field checks below mean nothing on a record that was not filled.
  ASSERT_TRUE(ReadOutputEncodeParams(b.data(), b.size(), p));
  for (const auto& f : kFields) EXPECT_TRUE(f.Check(p)) << f.Name;

  Block out{};
  WriteOutputEncodeParams(p, out.data());
  EXPECT_EQ(out, b);
}

TEST(OutputEncodeParams, WrongSizeIsRefusedAndLeavesTheRecord) {
  const Block b = FilledBlock();
  TOutputEncodeParams p;
  // Differs from the 720 in the block, so a read that fails after storing Width would show.
  p.Width = 123;
  // One byte short; the next call has the right size but no data.
  EXPECT_FALSE(ReadOutputEncodeParams(b.data(), 71, p));
  EXPECT_FALSE(ReadOutputEncodeParams(nullptr, 72, p));
  EXPECT_EQ(p.Width, 123);
}

TEST(OutputEncodeParams, FourCCFromText) {
  const struct {
    const char16_t* Text;
    const char* Bytes;
  } cases[] = {{u"AC3", "AC3 "}, {u"", "    "}, {u"MP2V", "MP2V"}, {u"MAACX", "MAAC"}};
  // Short text is padded with spaces and long text cut to four characters. The first character
  // belongs in the lowest byte, hence the shifts from low to high.
  for (const auto& c : cases) {
    const Cardinal code = TextToFourCC(c.Text);
    Byte bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = Byte(code >> (8 * i));
    EXPECT_EQ(std::memcmp(bytes, c.Bytes, 4), 0) << c.Bytes;
  }
}

}  // namespace
