/*
 * Checks how TXtTextStream turns UTF-16 text into the bytes of a wrapped stream and back, and how
 * TXtStreamWrapper delays seeks. The tests work on memory streams: Fill loads the bytes and
 * rewinds, ReadAll drains a text stream in reads of a chosen size, and Bytes shows what was
 * written. Many checks run with one unit per read as well as with a large buffer, because a
 * character split between calls needs state carried over. Writers often live in an inner block,
 * since a waiting half of a surrogate pair is settled only when the text stream is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/StreamWrapper.h"
#include "core/TextStreams.h"

namespace {

// Writing leaves the position at the end, so the last step rewinds; a reader put on the stream
// then starts at the first byte. An empty string skips the write and leaves an empty stream.
void Fill(TMemoryStream& stream, const std::string& bytes) {
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.SetPosition(0);
}

// Taken from the memory block and its size, so the position of the stream neither matters nor
// moves, and zero bytes are kept.
std::string Bytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Reads to the end, asking for `units` UTF-16 units per call.
UnicodeString ReadAll(TXtTextStream& text, int units) {
  UnicodeString result;
  std::vector<char16_t> buffer(static_cast<size_t>(units));
  for (;;) {
    // Read counts in bytes while the buffer holds 16-bit units, hence the factor of two here and
    // the division below. With one unit per call the two halves of a surrogate pair arrive in
    // separate calls.
    const Integer got = text.Read(buffer.data(), units * 2);
    if (got <= 0) break;
    result.append(buffer.data(), static_cast<size_t>(got / 2));
  }
  return result;
}

// ---- Byte-order marks on reading -----------------------------------------------

struct MarkCase {
  const char* name;
  std::string bytes;
  // This is the code page passed to the constructor; the next two fields are what the stream must
  // report once it has looked at the mark.
  Word givenCodePage;
  Word codePage;
  Byte flags;
  UnicodeString text;
};

class ReadMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ReadMarkTest, DetectsMarkAndReadsAfterIt) {
  const MarkCase& c = GetParam();
  for (int units : {1, 64}) {
    TMemoryStream stream;
    Fill(stream, c.bytes);
    TXtTextStream text(&stream, c.givenCodePage, 0, xtsRead);
    // Both values are checked before the first read, so the constructor itself has to examine the
    // mark.
    EXPECT_EQ(text.CodePage(), c.codePage);
    EXPECT_EQ(text.Flags(), c.flags);
    EXPECT_EQ(ReadAll(text, units), c.text) << "units per read: " << units;
  }
}

// The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so two bytes are not enough to
// decide. A mark wins over the code page given; without one, a given code page of 0 means 1252.
// Literals are split after an escape because a following "A" would be read as another hexadecimal
// digit, and explicit lengths keep the zero bytes.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, ReadMarkTest,
    ::testing::Values(
        MarkCase{"Utf16", std::string("\xFF\xFE" "A\0", 4), 1252, 1200, xtsUnicode, u"A"},
        MarkCase{"Utf32", std::string("\xFF\xFE\0\0" "A\0\0\0", 8), 1252, 12000, xtsUnicode, u"A"},
        MarkCase{"Utf8OverAnsi", "\xEF\xBB\xBF" "hi", 1252, 65001, xtsUnicode, u"hi"},
        MarkCase{"Utf8OverUtf16", "\xEF\xBB\xBF" "hi", 1200, 65001, xtsUnicode, u"hi"},
        // Two bytes of a UTF-8 mark are no mark: text in the given code page.
        MarkCase{"HalfUtf8Mark", "\xEF\xBB", 1252, 1252, 0, u"\u00EF\u00BB"},
        MarkCase{"NoMarkUnicodeGiven", "AB", 65001, 65001, xtsUnicode, u"AB"},
        MarkCase{"NoMarkAnsi", "AB", 0, 1252, 0, u"AB"},
        MarkCase{"Utf16BigEndian", std::string("\xFE\xFF\0A\0B", 6), 1252, 1200, xtsUnicode | xtsReversed, u"AB"},
        MarkCase{"Utf32BigEndian", std::string("\xFE\xFF\0\0\0\0\0A", 8), 1252, 12000, xtsUnicode | xtsReversed,
                 u"A"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Byte-order marks and modes on writing ---------------------------------------

struct WriteCase {
  const char* name;
  Word codePage;
  Byte createFlags;
  Byte access;
  std::string before;
  std::string after;  // after writing "A"
};

class WriteMarkTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteMarkTest, WritesMarkAsModeAsks) {
  const WriteCase& c = GetParam();
  TMemoryStream stream;
  Fill(stream, c.before);
  {
    // The inner block destroys the writer before the bytes are compared, so whatever it still
    // holds has been settled by then.
    TXtTextStream text(&stream, c.codePage, c.createFlags, c.access);
    EXPECT_TRUE(text.WriteString(u"A"));
  }
  EXPECT_EQ(Bytes(stream), c.after);
}

// UTF-16 and UTF-32 get their mark unasked, UTF-8 only with xtsUtf8Mark. Appending and read-write
// access mark an empty stream only: "B" with its mark is 4 bytes and grows to 6 with "A", without
// a second mark. In read-write access a mark found in the stream overrules the code page given, so
// 1252 still writes UTF-16 there.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, WriteMarkTest,
    ::testing::Values(
        WriteCase{"Utf8WithMark", 65001, xtsUtf8Mark, xtsWrite, "", "\xEF\xBB\xBF" "A"},
        WriteCase{"Utf8WithoutMark", 65001, 0, xtsWrite, "", "A"},
        WriteCase{"Utf32", 12000, 0, xtsWrite, "", std::string("\xFF\xFE\0\0" "A\0\0\0", 8)},
        WriteCase{"Utf16", 1200, 0, xtsWrite, "", std::string("\xFF\xFE" "A\0", 4)},
        WriteCase{"UnicodeFlagMeansUtf16", 1252, xtsUnicode, xtsWrite, "", std::string("\xFF\xFE" "A\0", 4)},
        WriteCase{"AnsiNoMark", 1252, 0, xtsWrite, "", "A"},
        WriteCase{"WriteEmptiesStream", 1252, 0, xtsWrite, "old text", "A"},
        WriteCase{"AppendMarksEmptyStream", 1200, 0, xtsAppend, "", std::string("\xFF\xFE" "A\0", 4)},
        WriteCase{"AppendAtEndWithoutMark", 1200, 0, xtsAppend, std::string("\xFF\xFE" "B\0", 4),
                  std::string("\xFF\xFE" "B\0" "A\0", 6)},
        WriteCase{"ReadWriteMarksEmptyStream", 1200, 0, xtsReadWrite, "", std::string("\xFF\xFE" "A\0", 4)},
        WriteCase{"ReadWriteTakesMarkFromStream", 1252, 0, xtsReadWrite, std::string("\xFF\xFE" "B\0", 4),
                  std::string("\xFF\xFE" "B\0" "A\0", 6)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Errors ---------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  Word codePage;
  Byte createFlags;
  Byte access;
  std::string before;
  int code;
  UnicodeString message;
};

class OpenErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OpenErrorTest, RaisesBeforeAnythingIsWritten) {
  const ErrorCase& c = GetParam();
  TMemoryStream stream;
  Fill(stream, c.before);
  try {
    // The constructor must refuse before it changes the stream. That matters most for xtsWrite,
    // which otherwise empties it: "keep" has to survive the failed opening.
    TXtTextStream text(&stream, c.codePage, c.createFlags, c.access);
    FAIL() << "no exception";
  } catch (const EXtTextStream& e) {
    EXPECT_EQ(e.HelpContext(), c.code);
    EXPECT_EQ(e.Message(), c.message);
  }
  EXPECT_EQ(Bytes(stream), c.before);
}

// The last case passes no reversed flag; the byte order is found from the mark FE FF in the stream
// itself. It gives 3003, the code for appending, since read-write access keeps the existing text.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, OpenErrorTest,
    ::testing::Values(
        ErrorCase{"WriteReversed", 1200, xtsUnicode | xtsReversed, xtsWrite, "keep", 3004,
                  u"TXtTextStream:Cannot write to reversed Unicode stream."},
        ErrorCase{"AppendReversed", 1200, xtsUnicode | xtsReversed, xtsAppend, "keep", 3003,
                  u"TXtTextStream:Cannot append reversed Unicode stream."},
        ErrorCase{"ReadWriteBigEndianMark", 1252, 0, xtsReadWrite, std::string("\xFE\xFF\0A", 4), 3003,
                  u"TXtTextStream:Cannot append reversed Unicode stream."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextStreams, OddByteCountInAnsiRaises3005) {
  TMemoryStream stream;
  Fill(stream, "abc");
  TXtTextStream reader(&stream, 1252, 0, xtsRead);
  char16_t buffer[4];
  try {
    // Counts are in bytes of UTF-16, so 3 bytes would be one and a half units.
    reader.Read(buffer, 3);
    FAIL() << "no exception";
  } catch (const EXtTextStream& e) {
    EXPECT_EQ(e.HelpContext(), 3005);
    EXPECT_EQ(e.Message(), u"TXtTextStream.Read:Cannot convert odd number of bytes: 3");
  }
  // Opening for writing has already emptied the stream. The size of 0 at the end therefore shows
  // that the refused write put nothing in, not even its two whole units.
  TXtTextStream writer(&stream, 1252, 0, xtsWrite);
  try {
    writer.Write(u"abc", 5);
    FAIL() << "no exception";
  } catch (const EXtTextStream& e) {
    EXPECT_EQ(e.HelpContext(), 3005);
    EXPECT_EQ(e.Message(), u"TXtTextStream.Write:Cannot convert odd number of bytes: 5");
  }
  EXPECT_EQ(stream.Size(), 0);
}

TEST(TextStreams, UnknownCodePageRaisesSystemError) {
  TMemoryStream stream;
  // Opening with a code page the system does not know succeeds, and the construction stands
  // outside the try block for that reason. The error comes with the first text to convert.
  TXtTextStream text(&stream, 1, 0, xtsWrite);
  try {
    text.WriteString(u"x");
    FAIL() << "no exception";
  } catch (const EXtTextStream& e) {
    EXPECT_EQ(e.HelpContext(), 3001);
    EXPECT_EQ(text.LastError(), EINVAL);
    EXPECT_EQ(e.Message(), u"TXtTextStream.Write failed. System Error.  Code: " + IntToStr(EINVAL) + u".\r\n" +
                               SysErrorMessage(EINVAL));
  }
}

// ---- Code-page names ------------------------------------------------------------

TEST(TextStreams, LookupCodePageTable) {
  // The last three rows repeat names in another case, so the lookup must ignore case.
  const std::vector<std::pair<UnicodeString, Word>> table = {
      {u"shift-jis", 932},     {u"utf-16", 1200},       {u"windows-1250", 1250}, {u"windows-1251", 1251},
      {u"windows-1252", 1252}, {u"windows-1253", 1253}, {u"windows-1254", 1254}, {u"windows-1255", 1255},
      {u"windows-1256", 1256}, {u"windows-1257", 1257}, {u"windows-1258", 1258}, {u"iso-8859-1", 28591},
      {u"iso-8859-2", 28592},  {u"iso-8859-3", 28593},  {u"iso-8859-4", 28594},  {u"iso-8859-5", 28595},
      {u"iso-8859-6", 28596},  {u"iso-8859-7", 28597},  {u"iso-8859-8", 28598},  {u"iso-8859-9", 28599},
      {u"iso-2022-jp", 50220}, {u"euc-jp", 51932},      {u"utf-8", 65001},
      {u"UTF-8", 65001},       {u"WINDOWS-1252", 1252}, {u"Shift-JIS", 932}};
  for (const auto& [name, expected] : table) {
    Word codePage = 0;
    EXPECT_TRUE(LookupCodePage(name, codePage)) << UTF8Encode(name);
    EXPECT_EQ(codePage, expected) << UTF8Encode(name);
  }
  // Near misses are refused: other spellings of a known name, the empty name, and a trailing
  // blank. The 7 put in beforehand must survive, so a failed lookup leaves the caller's code page
  // alone.
  for (const UnicodeString name : {u"latin1", u"utf8", u"", u"utf-8 "}) {
    Word codePage = 7;
    EXPECT_FALSE(LookupCodePage(name, codePage)) << UTF8Encode(name);
    EXPECT_EQ(codePage, 7);
  }
}

// ---- UTF-8 ----------------------------------------------------------------------

// "a", U+1F600, "b", U+10FFFF, "€", U+0000
const UnicodeString kAstral = u"a\U0001F600b\U0010FFFF\u20AC" + UnicodeString(1, u'\0');
// The lengths are 1 + 4 + 1 + 4 + 3 + 1 = 14 bytes. The explicit count keeps the final zero byte,
// and the literal is split before "b", which would otherwise belong to the escape.
const std::string kAstralUtf8("a\xF0\x9F\x98\x80" "b\xF4\x8F\xBF\xBF\xE2\x82\xAC\0", 14);

TEST(TextStreams, Utf8WritesCharactersAboveFFFFAsFourBytes) {
  TMemoryStream whole;
  {
    TXtTextStream text(&whole, 65001, 0, xtsWrite);
    EXPECT_TRUE(text.WriteString(kAstral));
  }
  EXPECT_EQ(Bytes(whole), kAstralUtf8);

  // Unit by unit, as the XML writer may: pairs split across calls still join.
  TMemoryStream split;
  {
    TXtTextStream text(&split, 65001, 0, xtsWrite);
    // The first half of a pair cannot be encoded alone, so that call has to report success while
    // the unit waits for its partner.
    for (char16_t unit : kAstral) EXPECT_TRUE(text.WriteString(UnicodeString(1, unit)));
  }
  EXPECT_EQ(Bytes(split), kAstralUtf8);
}

TEST(TextStreams, Utf8WritesLoneSurrogatesAsReplacement) {
  struct Case {
    UnicodeString text;
    std::string bytes;
  };
  // In the third case DBFF is followed by another high half, so it becomes a replacement character
  // by itself, while D800 must still pair with DC00 to give U+10000, the bytes F0 90 80 80.
  const Case cases[] = {
      {u"\xD800x", "\xEF\xBF\xBDx"},
      {u"x\xDC00", "x\xEF\xBF\xBD"},
      {u"\xDBFF\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {u"x\xD800", "x\xEF\xBF\xBD"},  // the high half is settled when the stream is freed
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    {
      TXtTextStream text(&stream, 65001, 0, xtsWrite);
      text.WriteString(c.text);
    }
    EXPECT_EQ(Bytes(stream), c.bytes);
  }
}

TEST(TextStreams, Utf8ReadsFourByteSequencesAsSurrogatePairs) {
  // The sizes move the cuts through the 8 units. With 2 the first pair is split and the second
  // stays whole, with 3 both stay whole, and with 5 only the second is split. The U+0000 at the
  // end must arrive as text and not be taken for the end of the input.
  for (int units : {1, 2, 3, 5, 64}) {
    TMemoryStream stream;
    Fill(stream, kAstralUtf8);
    TXtTextStream text(&stream, 65001, 0, xtsRead);
    EXPECT_EQ(ReadAll(text, units), kAstral) << "units per read: " << units;
  }
}

TEST(TextStreams, Utf8ReadsMalformedSequencesAsReplacement) {
  struct Case {
    std::string bytes;
    UnicodeString text;
  };
  // Bytes that can start no valid sequence are replaced one by one, so ED A0 80 gives three
  // replacements. A valid beginning that is cut off gives one for all its bytes, as F0 9F 98 does.
  // A byte that breaks a sequence is kept when it is valid itself, like the "(" after C3.
  const Case cases[] = {
      {"\xC3(", u"\uFFFD("},                    // missing continuation byte
      {"\x80x", u"\uFFFDx"},                    // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong form
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // overlong U+0000
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"x\xE2\x82", u"x\uFFFD"},                // cut off by the end of the input
      {"\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    for (int units : {1, 64}) {
      TMemoryStream stream;
      Fill(stream, c.bytes);
      TXtTextStream text(&stream, 65001, 0, xtsRead);
      EXPECT_EQ(ReadAll(text, units), c.text) << "units per read: " << units;
    }
  }
}

// ---- UTF-32 ---------------------------------------------------------------------

TEST(TextStreams, Utf32RoundTripsPairsAndReadsCodePointsAboveFFFF) {
  TMemoryStream stream;
  {
    TXtTextStream text(&stream, 12000, 0, xtsWrite);
    EXPECT_TRUE(text.WriteString(u"a\U0001F600"));
  }
  // Each UTF-16 unit becomes one 32-bit unit.
  EXPECT_EQ(Bytes(stream), std::string("\xFF\xFE\0\0" "a\0\0\0" "\x3D\xD8\0\0" "\x00\xDE\0\0", 16));
  {
    // The code page given is 0, so the mark has to identify UTF-32. The stream was not rewound
    // after writing, so opening for reading must itself begin at the start.
    TXtTextStream text(&stream, 0, 0, xtsRead);
    EXPECT_EQ(ReadAll(text, 1), u"a\U0001F600");
  }
  // Read as little-endian 32-bit values after the mark, these are 1F600, which becomes a surrogate
  // pair, then 110000, one above the highest code point and so replaced, then "A".
  Fill(stream, std::string("\xFF\xFE\0\0" "\x00\xF6\x01\0" "\0\0\x11\0" "A\0\0\0", 16));
  for (int units : {1, 64}) {
    stream.SetPosition(0);
    TXtTextStream text(&stream, 0, 0, xtsRead);
    EXPECT_EQ(ReadAll(text, units), u"\U0001F600\uFFFDA");
  }
}

// ---- ANSI code pages --------------------------------------------------------------

struct AnsiCase {
  const char* name;
  Word codePage;
  UnicodeString text;
  std::string bytes;
};

class AnsiRoundTripTest : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiRoundTripTest, WritesAndReadsBack) {
  const AnsiCase& c = GetParam();
  TMemoryStream stream;
  {
    TXtTextStream text(&stream, c.codePage, 0, xtsWrite);
    EXPECT_TRUE(text.WriteString(c.text));
  }
  EXPECT_EQ(Bytes(stream), c.bytes);
  for (int units : {1, 64}) {
    stream.SetPosition(0);
    TXtTextStream text(&stream, c.codePage, 0, xtsRead);
    EXPECT_EQ(ReadAll(text, units), c.text) << "units per read: " << units;
  }
}

// Code page 0 must give the same bytes as 1252. In the ISO-2022-JP case ESC $ B switches to the
// two-byte set, where "F|" is the Japanese character, and the writer must add ESC ( B at the end
// to switch back although no text follows.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, AnsiRoundTripTest,
    ::testing::Values(AnsiCase{"Cp1252", 1252, u"café €", "caf\xE9 \x80"},
                      AnsiCase{"DefaultIs1252", 0, u"café €", "caf\xE9 \x80"},
                      AnsiCase{"Cp1251", 1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
                      AnsiCase{"Latin2", 28592, u"Łódź", "\xA3\xF3\x64\xBC"},
                      AnsiCase{"Cp1258", 1258, u"abc", "abc"},
                      // Double-byte characters read one unit at a time stay whole.
                      AnsiCase{"Cp932", 932, u"a日本", "a\x93\xFA\x96\x7B"},
                      AnsiCase{"Iso2022Jp", 50220, u"a日", "a\x1B$BF|\x1B(B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextStreams, AnsiWritesDefaultCharacterForWhatTheCodePageLacks) {
  TMemoryStream stream;
  {
    TXtTextStream text(&stream, 1252, 0, xtsWrite);
    // A pair is one character; an unmappable non-spacing mark is dropped.
    EXPECT_TRUE(text.WriteString(u"a\U0001F600ñ日\xD800" u"e\u0301"));
  }
  // One "?" stands for the whole emoji pair, the n with tilde is F1 in 1252, the Japanese
  // character and the lone half give one "?" each, and the accent after "e" leaves nothing.
  EXPECT_EQ(Bytes(stream), "a?\xF1??e");
}

// ---- Reading ahead ----------------------------------------------------------------

// Characters of every length, repeated far beyond one block of reading, in an
// encoding; with the byte offset at which each unit's character ends.
struct EncodedText {
  std::string bytes;
  UnicodeString text;
  // Counted from the start of the stream, mark included. In UTF-8 with a mark, "a" ends at 4, the
  // next two characters at 6 and 9, both halves of the emoji at 13 and the line break at 14.
  std::vector<Int64> ends;
};

EncodedText Encode(const std::string& mark, Word codePage, bool bigEndian) {
  EncodedText e{mark, {}, {}};
  auto put = [&](uint32_t value, int width) {
    for (int b = 0; b < width; ++b) {
      // The shift picks the byte to write next. For a big-endian value of width 2 the shifts are 8
      // and then 0, high byte first; for little-endian they are 0 and then 8.
      const int shift = 8 * (bigEndian ? width - 1 - b : b);
      e.bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  const char32_t kPattern[] = {U'a', U'\u00E9', U'\u20AC', U'\U0001F600', U'\n'};
  // One round is 5 characters in 6 units and takes 11 bytes in UTF-8, so 2000 rounds make 22000
  // bytes. As 11 divides no power of two, blocks of such a size end at different places in the
  // pattern.
  for (int round = 0; round < 2000; ++round) {
    for (char32_t c : kPattern) {
      UnicodeString units;
      if (c < 0x10000) {
        units.push_back(static_cast<char16_t>(c));
      } else {
        // For U+1F600 the remainder after 10000 is F600. Its upper bits give 3D and so D83D, its
        // lower ten bits give 200 and so DE00.
        units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      }
      if (codePage == 65001) e.bytes += UTF8Encode(units);
      if (codePage == 12000) put(c, 4);
      for (char16_t u : units) {
        if (codePage == 1200) put(u, 2);  // each unit has bytes of its own
        e.text.push_back(u);
        e.ends.push_back(static_cast<Int64>(e.bytes.size()));
      }
    }
  }
  return e;
}

struct AheadCase {
  const char* name;
  std::string mark;
  Word codePage;
  bool bigEndian;
};

class ReadAheadTest : public ::testing::TestWithParam<AheadCase> {};

TEST_P(ReadAheadTest, PositionsCountOnlyTheTextHandedOut) {
  const AheadCase& c = GetParam();
  const EncodedText e = Encode(c.mark, c.codePage, c.bigEndian);
  TMemoryStream stream;
  Fill(stream, e.bytes);
  const size_t stop = e.text.size() - 7;  // inside a pair, short of the end
  {
    TXtTextStream text(&stream, c.codePage, 0, xtsRead);
    for (size_t k = 0; k < stop; ++k) {
      char16_t unit = 0;
      // ReadUnit and Read take turns and must share what was read ahead. The pattern has 6 units,
      // so the high half of a pair always comes from ReadUnit and the low half from Read. The
      // position is checked after each unit: in UTF-8 and UTF-32 it already lies behind the whole
      // character when only the high half is out.
      if (k % 2)
        ASSERT_TRUE(text.ReadUnit(unit));
      else
        ASSERT_EQ(text.Read(&unit, 2), 2);
      ASSERT_EQ(unit, e.text[k]) << "unit " << k;
      ASSERT_EQ(text.Position(), e.ends[k]) << "unit " << k;
    }
  }
  // The wrapped stream is left where the reading stopped.
  EXPECT_EQ(stream.Position(), e.ends[stop - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    TextStreams, ReadAheadTest,
    ::testing::Values(AheadCase{"Utf8", "\xEF\xBB\xBF", 65001, false}, AheadCase{"Utf8NoMark", "", 65001, false},
                      AheadCase{"Utf16", "\xFF\xFE", 1200, false}, AheadCase{"Utf16BigEndian", "\xFE\xFF", 1200, true},
                      AheadCase{"Utf32", std::string("\xFF\xFE\0\0", 4), 12000, false},
                      AheadCase{"Utf32BigEndian", std::string("\xFE\xFF\0\0", 4), 12000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextStreams, CodePageSwitchDecodesWhatWasReadAheadAgain) {
  // As after an XML declaration: UTF-8 up to a point, then another code page.
  std::string tail;
  UnicodeString expected;
  for (int i = 0; i < 5000; ++i) {
    tail += "\xC3\xA9";
    expected += u"\u00C3\u00A9";
  }
  TMemoryStream stream;
  Fill(stream, "<a>" + tail);
  {
    TXtTextStream text(&stream, 65001, 0, xtsRead);
    char16_t units[3];
    ASSERT_EQ(text.Read(units, 6), 6);
    // Only "<a>" has been handed out, but more may have been read ahead as UTF-8. From here on the
    // same bytes count as 1252, so each C3 A9 gives two characters instead of one; anything
    // already decoded has to be dropped and its bytes decoded again.
    text.SetCodePage(1252);
    EXPECT_EQ(ReadAll(text, 1), expected);
  }

  // The low half of a pair already begun still comes first.
  Fill(stream, "\xF0\x9F\x98\x80\xE9");
  TXtTextStream text(&stream, 65001, 0, xtsRead);
  char16_t unit = 0;
  ASSERT_TRUE(text.ReadUnit(unit));
  EXPECT_EQ(unit, 0xD83D);
  // All four bytes of the emoji are used up at this point, so its low half DE00 cannot be decoded
  // again and must be kept over the switch. E9 was not handed out yet and is read as 1252.
  text.SetCodePage(1252);
  EXPECT_EQ(ReadAll(text, 1), u"\xDE00\u00E9");
}

TEST(TextStreams, RelativeSeeksAndWritesCountFromTheTextHandedOut) {
  TMemoryStream stream;
  Fill(stream, std::string("\xFF\xFE" "a\0b\0c\0d\0", 10));
  TXtTextStream text(&stream, 0, 0, xtsRead);
  char16_t unit = 0;
  ASSERT_TRUE(text.ReadUnit(unit));
  ASSERT_TRUE(text.ReadUnit(unit));
  // The mark takes bytes 0 and 1, "a" ends at 4 and "b" at 6. Two bytes back from 6 is 4, where
  // "b" is read once more. Counting from the end of what was read ahead would land elsewhere.
  EXPECT_EQ(text.Seek(-2, soCurrent), 4);
  ASSERT_TRUE(text.ReadUnit(unit));
  EXPECT_EQ(unit, u'b');
  // The write goes to byte 6, just behind the "b" handed out, and replaces "c" in place. Reading
  // then continues at byte 8 with "d", so the old "c" must not come out of what was read ahead.
  EXPECT_TRUE(text.WriteString(u"X"));
  EXPECT_EQ(Bytes(stream), std::string("\xFF\xFE" "a\0b\0X\0d\0", 10));
  EXPECT_EQ(ReadAll(text, 1), u"d");
}

TEST(TextStreams, AnsiReadUnitByUnitKeepsEveryCharacterInsideTheBuffer) {
  // ISO-2022-JP turns an unknown escape into several characters, more than
  // the bytes read for one unit.
  TMemoryStream stream;
  Fill(stream, "\x1B$xyz");
  // The read in large pieces serves as the expected value, so this test fixes only that
  // single-unit reads give the same text.
  UnicodeString whole;
  {
    TXtTextStream text(&stream, 50220, 0, xtsRead);
    whole = ReadAll(text, 64);
  }
  stream.SetPosition(0);
  TXtTextStream text(&stream, 50220, 0, xtsRead);
  UnicodeString split;
  for (;;) {
    // One unit is asked for; the "#" behind it must stay untouched.
    char16_t buffer[2] = {0, u'#'};
    const Integer got = text.Read(buffer, 2);
    ASSERT_EQ(buffer[1], u'#') << "written past the buffer";
    if (got <= 0) break;
    ASSERT_EQ(got, 2);
    split.push_back(buffer[0]);
  }
  EXPECT_EQ(split, whole);
}

// Code pages whose characters take one to several bytes, with broken bytes
// among them, read in pieces of every size: nothing is written past the
// piece asked for and every character comes out once, in order.
struct PiecesCase {
  const char* name;
  Word codePage;
  std::string bytes;
  UnicodeString text;
};

class AnsiPiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(AnsiPiecesTest, EveryReadSizeStaysInsideTheBufferAndLosesNothing) {
  const PiecesCase& c = GetParam();
  constexpr char16_t kGuard = u'#';
  // The bound on the calls keeps a reader that never reports the end from looping for ever. One
  // unit per call needs one call per unit and a last one for the end, which the loop below allows.
  const int most = static_cast<int>(c.text.size()) + 2;
  for (int units = 1; units <= most; ++units) {
    TMemoryStream stream;
    Fill(stream, c.bytes);
    TXtTextStream text(&stream, c.codePage, 0, xtsRead);
    UnicodeString read;
    for (int calls = 0; calls <= most; ++calls) {
      // The 16 units behind the piece are filled with the guard, so a character that decodes to
      // more units than asked for shows up as a changed guard instead of damaging other memory.
      std::vector<char16_t> buffer(static_cast<size_t>(units) + 16, kGuard);
      const Integer got = text.Read(buffer.data(), units * 2);
      ASSERT_LE(got, units * 2) << "units per read: " << units;
      for (size_t k = static_cast<size_t>(units); k < buffer.size(); ++k)
        ASSERT_EQ(buffer[k], kGuard) << "written past the buffer, units per read: " << units;
      if (got <= 0) break;
      read.append(buffer.data(), static_cast<size_t>(got / 2));
    }
    EXPECT_EQ(read, c.text) << "units per read: " << units;
  }
}

// A broken character must not swallow its valid neighbours: in the second case 81 is followed by a
// blank, which gives one replacement and keeps the blank. A lead byte at the very end, such as the
// 93 there, still comes out as a replacement instead of vanishing.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, AnsiPiecesTest,
    ::testing::Values(
        PiecesCase{"ShiftJis", 932, "a\x93\xFA\x96\x7B" "bc", u"a日本bc"},
        // A bad lead byte, a lead byte without its trail byte, a cut-off end.
        PiecesCase{"ShiftJisBroken", 932, "\x93\xFA" "a\xFF" "b\xFF\xFF" "\x96\x7B" "c\xA0\x81 d\x93",
                   u"日a\uFFFDb\uFFFD\uFFFD本c\uFFFD\uFFFD d\uFFFD"},
        // A lead byte left over by a broken character, then text and a bad byte.
        PiecesCase{"ShiftJisLeadLeftOver", 932, "a\x85\x81 \xFF", u"a\uFFFD\uFFFD \uFFFD"},
        PiecesCase{"EucJp", 51932, "a\xA4\xA2\xA4\xA4", u"aあい"},
        PiecesCase{"EucJpBroken", 51932, "a\xA4" "b\xFF\xA4\xA2" "c\xFF\x8E", u"a\uFFFDb\uFFFDあc\uFFFD\uFFFD"},
        PiecesCase{"EucJpLeadLeftOver", 51932, "a\xA4\x8F|\xFF", u"a\uFFFD\uFFFD|\uFFFD"},
        // Escapes switch the character set and give no text of their own.
        PiecesCase{"Iso2022Jp", 50220, "a\x1B$BF|K\\\x1B(Bb", u"a日本b"},
        // Bytes with the top bit set are never valid; an escape that is none
        // is text, and a broken byte may follow it.
        PiecesCase{"Iso2022JpBroken", 50220, "\xA4\x93" "a\xFA" "F\x1B\x93|", u"\uFFFD\uFFFDa\uFFFDF\x1B\uFFFD|"},
        PiecesCase{"Iso2022JpBrokenInTwoByteSet", 50220, "\x1B$BF|\xFF!\x1B(Bx\x1B\xA4y\x1B$",
                   u"日\uFFFD\uFFFDx\x1B\uFFFDy\uFFFD"},
        PiecesCase{"Iso2022JpUnknownEscape", 50220, "\x1B$xyz", u"\x1B$xyz"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Folded seeks of the wrapper ------------------------------------------------

// Records every seek that reaches it.
class CountingStream : public TMemoryStream {
public:
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    seeks.emplace_back(offset, origin);
    return TMemoryStream::Seek(offset, origin);
  }
  std::vector<std::pair<Int64, TSeekOrigin>> seeks;
};

TEST(TextStreams, WrapperFoldsSizeQueryIntoOneQuery) {
  CountingStream inner;
  Fill(inner, "0123456789");
  inner.SetPosition(4);
  // Cleared after the set-up, so that the list holds only seeks the wrapper passes on.
  inner.seeks.clear();
  TXtStreamWrapper wrapper(&inner);

  // The run-time library's own size query: position, end, back.
  EXPECT_EQ(wrapper.TStream::Size(), 10);
  // The qualified call runs the base class's size query, which is three seeks. Only the first
  // reaches the inner stream; the seek to the end is answered without moving, and the one back to
  // 4 cancels it. The next read therefore gives "4" as if nothing had happened.
  ASSERT_EQ(inner.seeks.size(), 1u);
  EXPECT_EQ(inner.seeks[0], std::make_pair(Int64{0}, soCurrent));
  EXPECT_FALSE(wrapper.SeekPending());

  char c = 0;
  ASSERT_EQ(wrapper.Read(&c, 1), 1);
  EXPECT_EQ(c, '4');
}

TEST(TextStreams, WrapperDelaysSeekToEndUntilItIsUsed) {
  CountingStream inner;
  Fill(inner, "0123456789");
  inner.seeks.clear();
  TXtStreamWrapper wrapper(&inner);

  // A position query followed by a seek to the end looks just like the start of a size query, so
  // the wrapper answers 10 and leaves the inner stream at 0. The write shows that the end was
  // really meant, so the delayed seek must be carried out first: "!" lands at offset 10 and not
  // over the "0".
  EXPECT_EQ(wrapper.Position(), 0);
  EXPECT_EQ(wrapper.Seek(0, soEnd), 10);
  EXPECT_EQ(inner.Position(), 0);  // not moved yet
  EXPECT_EQ(wrapper.Write("!", 1), 1);
  EXPECT_EQ(Bytes(inner), "0123456789!");
}

TEST(TextStreams, WrapperSeekElsewhereCancelsPendingSeekToEnd) {
  CountingStream inner;
  Fill(inner, "0123456789");
  inner.SetPosition(2);
  TXtStreamWrapper wrapper(&inner);

  EXPECT_EQ(wrapper.Position(), 2);
  EXPECT_EQ(wrapper.Seek(0, soEnd), 10);
  // This target replaces the waiting seek to the end. If that one were still carried out before
  // the read, no byte would be left to read.
  EXPECT_EQ(wrapper.Seek(5, soBeginning), 5);
  char c = 0;
  ASSERT_EQ(wrapper.Read(&c, 1), 1);
  EXPECT_EQ(c, '5');
}

TEST(TextStreams, TextStreamSizeQueryKeepsReadingInPlace) {
  TMemoryStream stream;
  Fill(stream, "\xEF\xBB\xBF" "a\xF0\x9F\x98\x80" "b");
  TXtTextStream text(&stream, 0, 0, xtsRead);
  char16_t unit = 0;
  ASSERT_EQ(text.Read(&unit, 2), 2);
  ASSERT_EQ(text.Read(&unit, 2), 2);  // the high half; the low half waits
  EXPECT_EQ(unit, 0xD83D);
  // The size is 3 + 1 + 4 + 1 = 9 bytes. The query goes to the end and comes back to the same
  // place, so it must not count as a move: the low half that is waiting has to come out next.
  EXPECT_EQ(text.TStream::Size(), 9);
  EXPECT_EQ(ReadAll(text, 1), u"\xDE00" u"b");

  // A real move drops what was read ahead for the old place.
  ASSERT_EQ(text.Read(&unit, 2), 0);
  text.SetPosition(4);
  ASSERT_EQ(text.Read(&unit, 2), 2);
  // Position 4 is the start of the emoji, and the read there leaves its low half waiting again.
  // Going back to 3, the "a" behind the mark, must discard that half, or DE00 would come out
  // before the "a".
  text.SetPosition(3);
  EXPECT_EQ(ReadAll(text, 1), u"a\U0001F600b");
}

}  // namespace
