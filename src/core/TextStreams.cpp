#include "core/TextStreams.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// Text in memory is UTF-16 in the machine's order; files hold little-endian
// UTF-16, so the two are copied byte for byte.
static_assert(std::endian::native == std::endian::little, "UTF-16 text is handled as little-endian");

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// The most an ANSI read takes from the stream at once.
constexpr size_t kMaxReadAhead = 64 * 1024;
// The bytes the Unicode encodings read and decode at once, and the ends of
// the units decoded from them: an offset, and the flag of one byte more.
constexpr size_t kReadBlock = 8192;
constexpr std::uint16_t kEndMask = 0x7FFF;
constexpr size_t kLookedFurther = 0x8000;
static_assert(kReadBlock <= kEndMask);

struct TCodePage {
  const char16_t* Name;
  Word CodePage;
};

constexpr TCodePage kCodePages[23] = {
    {u"shift-jis", 932},     {u"utf-16", 1200},       {u"windows-1250", 1250}, {u"windows-1251", 1251},
    {u"windows-1252", 1252}, {u"windows-1253", 1253}, {u"windows-1254", 1254}, {u"windows-1255", 1255},
    {u"windows-1256", 1256}, {u"windows-1257", 1257}, {u"windows-1258", 1258}, {u"iso-8859-1", 28591},
    {u"iso-8859-2", 28592},  {u"iso-8859-3", 28593},  {u"iso-8859-4", 28594},  {u"iso-8859-5", 28595},
    {u"iso-8859-6", 28596},  {u"iso-8859-7", 28597},  {u"iso-8859-8", 28598},  {u"iso-8859-9", 28599},
    {u"iso-2022-jp", 50220}, {u"euc-jp", 51932},      {u"utf-8", 65001},
};

// The converter name the C library knows for a Windows code page number.
std::string CharsetName(Word codePage) {
  if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
  if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
  switch (codePage) {
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 936: return "GBK";
    case 950: return "BIG5";
    default: return "CP" + std::to_string(codePage);  // 932, 949, 874, 437 and the other OEM pages
  }
}

inline bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Non-spacing marks that an ANSI code page cannot hold are dropped rather
// than turned into the default character.
bool IsNonSpacingMark(char16_t u) {
  return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
         (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F);
}

inline char16_t UnitAt(const Byte* p) {
  char16_t u;
  std::memcpy(&u, p, 2);
  return u;
}

inline void PutUnit(Byte* out, Integer index, char16_t u) { std::memcpy(out + 2 * static_cast<size_t>(index), &u, 2); }

// Appends the UTF-8 form of a code point (U+0000 as the single byte 00).
size_t EncodeUtf8(char32_t c, Byte* p) {
  if (c < 0x80) {
    p[0] = static_cast<Byte>(c);
    return 1;
  }
  if (c < 0x800) {
    p[0] = static_cast<Byte>(0xC0 | (c >> 6));
    p[1] = static_cast<Byte>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    p[0] = static_cast<Byte>(0xE0 | (c >> 12));
    p[1] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<Byte>(0x80 | (c & 0x3F));
    return 3;
  }
  p[0] = static_cast<Byte>(0xF0 | (c >> 18));
  p[1] = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
  p[2] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
  p[3] = static_cast<Byte>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

Word GetLocaleAnsiCodePage() { return 1252; }

bool LookupCodePage(const UnicodeString& name, Word& codePage) {
  for (const TCodePage& entry : kCodePages) {
    if (SameText(name, entry.Name)) {
      codePage = entry.CodePage;
      return true;
    }
  }
  return false;
}

// A conversion descriptor of the C library.
class TXtTextStream::Converter {
public:
  Converter(iconv_t cd, bool holdsBack) : cd(cd), holdsBack(holdsBack) {}
  ~Converter() { iconv_close(cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  void Reset() { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

  iconv_t cd;
  // The converter keeps the last character back to combine it with a mark
  // that may follow; it must be flushed at the end of every read.
  bool holdsBack;
};

TXtTextStream::TXtTextStream(TStream* stream, Word codePage, Byte createFlags, Byte access)
    : TXtStreamWrapper(stream), access_(access), flags_(createFlags) {
  if ((createFlags & xtsUnicode) && codePage != CP_UTF8 && codePage != CP_UTF32) codePage = CP_UTF16;
  SetCodePage(codePage);
  block_ = std::make_unique<Byte[]>(ConversionBlockSize);
  PrepareStream();
}

TXtTextStream::~TXtTextStream() {
  try {
    FlushPendingHigh();
  } catch (...) {
    // A destructor cannot report a failed write of the last character.
  }
  try {
    // The wrapped stream is left where reading stopped.
    GiveBackReadAhead();
  } catch (...) {
    // Nor a failed seek.
  }
}

bool TXtTextStream::IsUnicodeCodePage(Word codePage) {
  return codePage == CP_UTF16 || codePage == CP_UTF32 || codePage == CP_UTF8;
}

void TXtTextStream::SetCodePage(Word codePage) {
  if (codePage == 0 && !(flags_ & xtsUnicode)) codePage = GetLocaleAnsiCodePage();
  if (codePage != codePage_) {
    // A surrogate pair cut by a change of encoding cannot be joined any more.
    FlushPendingHigh();
    // Text read ahead was decoded the old way: its bytes are read again.
    GiveBackReadAhead();
  }
  codePage_ = codePage;
  if (IsUnicodeCodePage(codePage))
    flags_ |= xtsUnicode;
  else
    flags_ &= static_cast<Byte>(~xtsUnicode);
  decoder_.reset();
  encoder_.reset();
}

Byte* TXtTextStream::GetBuffer(Integer size) {
  if (size <= ConversionBlockSize) return block_.get();
  return new Byte[static_cast<size_t>(size)];
}

void TXtTextStream::FreeBuffer(Byte* buffer) {
  if (buffer != block_.get()) delete[] buffer;
}

UnicodeString TXtTextStream::FormatStreamName(const UnicodeString& operation) const {
  UnicodeString name = u"TXtTextStream";
  if (!operation.empty()) name += u"." + operation;
  return name;
}

void TXtTextStream::RaiseError(int code, const UnicodeString& operation, int value) {
  UnicodeString message = FormatStreamName(operation);
  switch (code) {
    case xtsErrAppendReversed: message += u":Cannot append reversed Unicode stream."; break;
    case xtsErrWriteReversed: message += u":Cannot write to reversed Unicode stream."; break;
    case xtsErrOddBytes: message += u":Cannot convert odd number of bytes: " + IntToStr(value); break;
    default: break;
  }
  throw EXtTextStream(message, code);
}

void TXtTextStream::RaiseOSError(const UnicodeString& operation, int error) {
  lastError_ = error;
  UnicodeString message = FormatStreamName(operation) + u" failed. ";
  if (error == 0) throw EXtTextStream(message + u"A call to an OS function failed", xtsErrOS);
  message += u"System Error.  Code: " + IntToStr(error) + u".\r\n" + SysErrorMessage(error);
  throw EXtTextStream(message, xtsErrOSCode);
}

std::unique_ptr<TXtTextStream::Converter> TXtTextStream::OpenConverter(bool decoding,
                                                                       const UnicodeString& operation) {
  const Word codePage = codePage_ != 0 ? codePage_ : GetLocaleAnsiCodePage();
  const std::string name = CharsetName(codePage);
  errno = 0;
  iconv_t cd = decoding ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) RaiseOSError(operation, errno);
  return std::make_unique<Converter>(cd, codePage == 1255 || codePage == 1258);
}

// ---- Preparing the stream ---------------------------------------------------

void TXtTextStream::DetectMark() {
  flags_ = 0;
  const Int64 size = stream_->Size();
  Byte head[4] = {};
  Integer got = 0;
  stream_->Seek(0, soBeginning);
  if (size > 1) got = stream_->Read(head, size > 3 ? 4 : static_cast<Integer>(size));

  Word markCodePage = 0;
  Byte markFlags = 0;
  Integer markLength = 0;
  if (size > 3 && got >= 4 && head[2] == 0 && head[3] == 0) {
    if (head[0] == 0xFF && head[1] == 0xFE) {
      markCodePage = CP_UTF32, markFlags = xtsUnicode, markLength = 4;
    } else if (head[0] == 0xFE && head[1] == 0xFF) {
      markCodePage = CP_UTF32, markFlags = xtsUnicode | xtsReversed, markLength = 4;
    }
  }
  if (size > 1 && got >= 2 && (markLength ? markCodePage : codePage_) != CP_UTF32) {
    if (head[0] == 0xFF && head[1] == 0xFE) {
      markCodePage = CP_UTF16, markFlags = xtsUnicode, markLength = 2;
    } else if (head[0] == 0xFE && head[1] == 0xFF) {
      markCodePage = CP_UTF16, markFlags = xtsUnicode | xtsReversed, markLength = 2;
    } else if (head[0] == 0xEF && head[1] == 0xBB && got >= 3 && head[2] == 0xBF) {
      markCodePage = CP_UTF8, markFlags = xtsUnicode, markLength = 3;
    }
  }

  if (markLength > 0) {
    SetCodePage(markCodePage);
    flags_ = markFlags;
  } else if (IsUnicodeCodePage(codePage_)) {
    flags_ |= xtsUnicode;
  }
  stream_->Seek(markLength, soBeginning);
}

void TXtTextStream::WriteMark() {
  static const Byte kUtf32[] = {0xFF, 0xFE, 0x00, 0x00};
  static const Byte kUtf16[] = {0xFF, 0xFE};
  static const Byte kUtf8[] = {0xEF, 0xBB, 0xBF};
  if (codePage_ == CP_UTF32)
    stream_->WriteBuffer(kUtf32, sizeof kUtf32);
  else if (codePage_ == CP_UTF8) {
    if (flags_ & xtsUtf8Mark) stream_->WriteBuffer(kUtf8, sizeof kUtf8);
  } else
    stream_->WriteBuffer(kUtf16, sizeof kUtf16);
}

void TXtTextStream::PrepareStream() {
  switch (access_) {
    case xtsRead:
      DetectMark();
      break;
    case xtsWrite:
      if (IsUnicodeCodePage(codePage_)) flags_ |= xtsUnicode;
      if (flags_ & xtsReversed) RaiseError(xtsErrWriteReversed, u"");
      stream_->SetSize(0);
      stream_->Seek(0, soBeginning);
      if (IsUnicode()) WriteMark();
      break;
    case xtsAppend:
      if (IsUnicodeCodePage(codePage_)) flags_ |= xtsUnicode;
      if (flags_ & xtsReversed) RaiseError(xtsErrAppendReversed, u"");
      // Appending means after what is there, wherever the caller left the stream.
      if (stream_->Seek(0, soEnd) == 0 && IsUnicode()) WriteMark();
      break;
    case xtsReadWrite: {
      DetectMark();
      const Int64 size = stream_->Seek(0, soEnd);
      if (IsUnicodeCodePage(codePage_)) flags_ |= xtsUnicode;
      if (flags_ & xtsReversed) RaiseError(xtsErrAppendReversed, u"");
      if (size == 0 && IsUnicode()) WriteMark();
      break;
    }
    default:
      break;
  }
}

// ---- Moving and pending state -----------------------------------------------

void TXtTextStream::FlushPendingHigh() {
  if (pendingHigh_ == 0) return;
  pendingHigh_ = 0;
  static const Byte kReplacementUtf8[] = {0xEF, 0xBF, 0xBD};
  stream_->Write(kReplacementUtf8, sizeof kReplacementUtf8);
}

void TXtTextStream::ResetDecoding() {
  rawHead_ = 0;
  rawLen_ = 0;
  unitHead_ = 0;
  unitCount_ = 0;
  examined_ = 0;
  hasPendingUnit_ = false;
  if (decoder_) decoder_->Reset();
}

void TXtTextStream::BeforeStreamMove() {
  // What was read ahead or held back belongs to the old place.
  FlushPendingHigh();
  ResetDecoding();
}

Int64 TXtTextStream::ReadAhead() const { return static_cast<Int64>(rawLen_ - ExaminedEnd()); }

// The reading position within raw_: where the bytes of the last unit handed
// out end, counting the byte looked at beyond a broken sequence.
size_t TXtTextStream::ExaminedEnd() const {
  if (unitHead_ == 0) return examined_;
  const std::uint16_t end = ends_[unitHead_ - 1];
  return (end & kEndMask) + (end >> 15);
}

void TXtTextStream::ReserveRaw(size_t size) {
  if (size <= rawCapacity_) return;
  const size_t capacity = std::max(size, kReadBlock);
  auto bigger = std::make_unique_for_overwrite<Byte[]>(capacity);
  if (rawLen_ > 0) std::memcpy(bigger.get(), raw_.get(), rawLen_);
  raw_ = std::move(bigger);
  rawCapacity_ = capacity;
}

// Moves the bytes not decoded yet to the front of raw_. No decoded unit may
// be waiting, as their ends count from the front.
void TXtTextStream::CompactRaw() {
  if (rawHead_ == 0) return;
  std::memmove(raw_.get(), raw_.get() + rawHead_, rawLen_ - rawHead_);
  rawLen_ -= rawHead_;
  examined_ = examined_ > rawHead_ ? examined_ - rawHead_ : 0;
  rawHead_ = 0;
}

// Drops the decoded units not handed out yet; their bytes are decoded again
// by the next read. The low half of a pair whose high half was handed out
// cannot be taken back: it waits on its own.
void TXtTextStream::DropUnreadUnits() {
  if (unitCount_ == 0) return;
  const size_t examined = ExaminedEnd();
  size_t consumed = 0;  // a block is always decoded from the front of raw_
  if (unitHead_ > 0) {
    const std::uint16_t end = ends_[unitHead_ - 1];
    consumed = end & kEndMask;
    if (unitHead_ < unitCount_ && ends_[unitHead_] == end && IsLowSurrogate(units_[unitHead_])) {
      pendingUnit_ = units_[unitHead_];
      hasPendingUnit_ = true;
    }
  }
  rawHead_ = consumed;
  examined_ = examined;
  unitHead_ = 0;
  unitCount_ = 0;
}

// Returns the bytes read ahead to the wrapped stream, which then stands
// where it would if nothing had been read ahead.
void TXtTextStream::GiveBackReadAhead() {
  DropUnreadUnits();
  const size_t ahead = rawLen_ - examined_;
  if (ahead == 0) return;
  stream_->Seek(-static_cast<Int64>(ahead), soCurrent);
  rawLen_ = examined_;
}

void TXtTextStream::SetSize(Int64 newSize) {
  GiveBackReadAhead();
  TXtStreamWrapper::SetSize(newSize);
}

// ---- Reading ------------------------------------------------------------------

TXtTextStream::TDecoding TXtTextStream::Decoding() const {
  const bool reversed = (flags_ & xtsReversed) != 0;
  if (codePage_ == CP_UTF8) return TDecoding::Utf8;
  if (codePage_ == CP_UTF32) return reversed ? TDecoding::Utf32BigEndian : TDecoding::Utf32;
  if (IsUnicode() || codePage_ == CP_UTF16) return reversed ? TDecoding::Utf16BigEndian : TDecoding::Utf16;
  return TDecoding::Ansi;
}

Integer TXtTextStream::Read(void* buffer, Integer count) {
  ApplyDelayedSeek();
  if (count <= 0) return 0;
  Byte* out = static_cast<Byte*>(buffer);
  const TDecoding decoding = Decoding();
  if (decoding == TDecoding::Utf16) return ReadRaw(out, count);
  if (decoding != TDecoding::Ansi) return ReadUnits(out, count / 2) * 2;
  if (count & 1) RaiseError(xtsErrOddBytes, u"Read", count);
  return ReadAnsi(out, count / 2) * 2;
}

// Hands out up to `room` units of the Unicode encodings, decoding block after
// block as needed.
Integer TXtTextStream::ReadUnits(Byte* out, Integer room) {
  Integer units = 0;
  if (room <= 0) return 0;
  if (hasPendingUnit_) {
    PutUnit(out, units++, pendingUnit_);
    hasPendingUnit_ = false;
  }
  while (units < room) {
    const size_t available = unitCount_ - unitHead_;
    if (available == 0) {
      if (!DecodeNextBlock(units > 0)) break;
      continue;
    }
    const size_t n = std::min(available, static_cast<size_t>(room - units));
    std::memcpy(out + 2 * static_cast<size_t>(units), units_.get() + unitHead_, 2 * n);
    unitHead_ += n;
    units += static_cast<Integer>(n);
  }
  return units;
}

// UTF-16 in the machine's order is handed out as the bytes are: a read of an
// odd count, or of the odd byte at the end of the input, gives single bytes.
Integer TXtTextStream::ReadRaw(Byte* out, Integer count) {
  Integer done = 0;
  if (hasPendingUnit_ && count >= 2) {
    PutUnit(out, 0, pendingUnit_);
    hasPendingUnit_ = false;
    done = 2;
  }
  while (count - done >= 2) {
    const size_t available = unitCount_ - unitHead_;
    if (available == 0) {
      if (!DecodeNextBlock(done > 0)) break;
      continue;
    }
    const size_t n = std::min(available, static_cast<size_t>(count - done) / 2);
    std::memcpy(out + done, units_.get() + unitHead_, 2 * n);
    unitHead_ += n;
    done += static_cast<Integer>(2 * n);
  }
  if (done < count) {
    // Less than a unit to go: the bytes themselves.
    DropUnreadUnits();
    if (rawHead_ == rawLen_) {
      CompactRaw();
      ReserveRaw(kReadBlock);
      const Integer got = stream_->Read(raw_.get() + rawLen_, static_cast<Integer>(kReadBlock - rawLen_));
      if (got > 0) rawLen_ += static_cast<size_t>(got);
    }
    const size_t n = std::min(rawLen_ - rawHead_, static_cast<size_t>(count - done));
    if (n > 0) std::memcpy(out + done, raw_.get() + rawHead_, n);
    rawHead_ += n;
    done += static_cast<Integer>(n);
    examined_ = std::max(examined_, rawHead_);
  }
  return done;
}

// Decodes the next block once every unit decoded before was handed out,
// reading more while only an incomplete character is left. At the end of
// the input that character waits for the next read when this one delivered
// something, else it is decoded as broken. False when nothing was decoded.
bool TXtTextStream::DecodeNextBlock(bool delivered) {
  if (!units_) {
    units_ = std::make_unique_for_overwrite<char16_t[]>(kReadBlock);
    ends_ = std::make_unique_for_overwrite<std::uint16_t[]>(kReadBlock);
  }
  ReserveRaw(kReadBlock);
  examined_ = ExaminedEnd();
  unitHead_ = 0;
  unitCount_ = 0;
  CompactRaw();
  const TDecoding decoding = Decoding();
  for (;;) {
    DecodeBlock(decoding, false);
    if (unitCount_ > 0) return true;
    const size_t room = rawLen_ < kReadBlock ? kReadBlock - rawLen_ : 0;
    const Integer got = room > 0 ? stream_->Read(raw_.get() + rawLen_, static_cast<Integer>(room)) : 0;
    if (got > 0) {
      rawLen_ += static_cast<size_t>(got);
      continue;
    }
    if (delivered) return false;
    DecodeBlock(decoding, true);
    return unitCount_ > 0;
  }
}

void TXtTextStream::DecodeBlock(TDecoding decoding, bool atEnd) {
  switch (decoding) {
    case TDecoding::Utf8: DecodeUtf8Block(atEnd); break;
    case TDecoding::Utf16: DecodeUtf16Block(); break;
    case TDecoding::Utf16BigEndian: DecodeFixedBlock(atEnd, 2, true); break;
    case TDecoding::Utf32: DecodeFixedBlock(atEnd, 4, false); break;
    case TDecoding::Utf32BigEndian: DecodeFixedBlock(atEnd, 4, true); break;
    case TDecoding::Ansi: break;
  }
}

// The decoders below turn raw_ from rawHead_ into units_ with their ends,
// stopping before a character that continues beyond the bytes read so far.
// units_ has room for one unit per byte, more than any of them makes.

void TXtTextStream::DecodeUtf8Block(bool atEnd) {
  const Byte* p = raw_.get();
  const size_t n = rawLen_;
  size_t i = rawHead_;
  char16_t* const units = units_.get();
  std::uint16_t* const ends = ends_.get();
  size_t k = unitCount_;
  auto put = [&](char32_t unit, size_t end) {
    units[k] = static_cast<char16_t>(unit);
    ends[k] = static_cast<std::uint16_t>(end);
    ++k;
  };
  while (i < n) {
    const Byte lead = p[i];
    if (lead < 0x80) {
      ++i;
      put(lead, i);
      continue;
    }
    size_t need;
    char32_t c;
    Byte low = 0x80, high = 0xBF;  // range of the next continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      ++i;
      put(kReplacement, i);
      continue;
    }
    size_t j = 1;
    bool broken = false;
    for (; j <= need && i + j < n; ++j) {
      const Byte next = p[i + j];
      if (next < low || next > high) {
        broken = true;
        break;
      }
      c = (c << 6) | (next & 0x3F);
      low = 0x80, high = 0xBF;
    }
    if (broken) {
      // The valid start of a sequence becomes one replacement character;
      // the offending byte, looked at already, is read again on its own.
      i += j;
      put(kReplacement, i | kLookedFurther);
      continue;
    }
    if (j <= need) {  // the sequence continues beyond the bytes read so far
      if (!atEnd) break;
      i = n;
      put(kReplacement, i);
      continue;
    }
    i += need + 1;
    if (c < 0x10000) {
      put(c, i);
    } else {
      c -= 0x10000;
      put(0xD800 + (c >> 10), i);
      put(0xDC00 + (c & 0x3FF), i);
    }
  }
  unitCount_ = k;
  rawHead_ = i;
}

// UTF-16 big-endian and UTF-32 units in either byte order. UTF-32 values up
// to U+FFFF are taken as they are, so surrogates written one per unit pair up
// again; a unit cut off by the end of the input is a broken character.
void TXtTextStream::DecodeFixedBlock(bool atEnd, int width, bool bigEndian) {
  const Byte* p = raw_.get();
  const size_t n = rawLen_;
  const auto step = static_cast<size_t>(width);
  size_t i = rawHead_;
  size_t k = unitCount_;
  auto put = [&](char32_t unit, size_t end) {
    units_[k] = static_cast<char16_t>(unit);
    ends_[k] = static_cast<std::uint16_t>(end);
    ++k;
  };
  while (n - i >= step) {
    char32_t value = 0;
    for (size_t b = 0; b < step; ++b) value = (value << 8) | p[i + (bigEndian ? b : step - 1 - b)];
    i += step;
    if (value > 0x10FFFF) value = kReplacement;
    if (value < 0x10000) {
      put(value, i);
    } else {
      value -= 0x10000;
      put(0xD800 + (value >> 10), i);
      put(0xDC00 + (value & 0x3FF), i);
    }
  }
  if (atEnd && i < n) {
    i = n;
    put(kReplacement, i);
  }
  unitCount_ = k;
  rawHead_ = i;
}

void TXtTextStream::DecodeUtf16Block() {
  const size_t count = (rawLen_ - rawHead_) / 2;
  std::memcpy(units_.get() + unitCount_, raw_.get() + rawHead_, 2 * count);
  for (size_t m = 0; m < count; ++m) ends_[unitCount_ + m] = static_cast<std::uint16_t>(rawHead_ + 2 * (m + 1));
  unitCount_ += count;
  rawHead_ += 2 * count;
}

// An ANSI code page reads no more bytes than units asked for, so that a
// character made of several bytes is never read beyond; an incomplete one
// waits in raw_ for the next read.
Integer TXtTextStream::ReadAnsi(Byte* out, Integer room) {
  Integer units = 0;
  if (room <= 0) return 0;
  if (hasPendingUnit_) {
    PutUnit(out, units++, pendingUnit_);
    hasPendingUnit_ = false;
  }
  bool atEnd = false;
  while (units < room) {
    DecodeAnsi(out, room, units, atEnd);
    if (units >= room || atEnd) break;
    const size_t wanted = std::min(static_cast<size_t>(room - units), kMaxReadAhead);
    CompactRaw();
    ReserveRaw(rawLen_ + wanted);
    const Integer got = stream_->Read(raw_.get() + rawLen_, static_cast<Integer>(wanted));
    if (got > 0) {
      rawLen_ += static_cast<size_t>(got);
      examined_ = rawLen_;
    } else {
      // The end of the input: an incomplete character waits for the next
      // call when this one delivers something, else it is decoded as broken.
      if (units > 0) break;
      atEnd = true;
    }
  }
  return units;
}

// Converts what raw_ holds into the units left of the caller's buffer. A
// replacement character is written only where a unit of room is left: a
// broken character met with the buffer full is replaced by the next read.
void TXtTextStream::DecodeAnsi(Byte* out, Integer room, Integer& units, bool atEnd) {
  if (!decoder_) decoder_ = OpenConverter(true, u"Read");
  Converter& conv = *decoder_;
  Byte* const start = out + 2 * static_cast<size_t>(units);
  char* o = reinterpret_cast<char*>(start);
  size_t outLeft = 2 * static_cast<size_t>(room - units);
  auto put = [&](const char* unit) {
    std::memcpy(o, unit, 2);
    o += 2;
    outLeft -= 2;
  };

  if (conv.holdsBack) iconv(conv.cd, nullptr, nullptr, &o, &outLeft);  // held back by the last call
  char* in = reinterpret_cast<char*>(raw_.get() + rawHead_);
  size_t inLeft = rawLen_ - rawHead_;
  while (inLeft > 0 && outLeft >= 2) {
    errno = 0;
    if (iconv(conv.cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
    const int error = errno;
    if (error == E2BIG) {
      // The buffer is full, or one unit of room is left and the next
      // character needs a pair: its low half waits for the next read.
      if (outLeft >= 2) {
        char pair[4];
        char* p = pair;
        size_t pairLeft = sizeof pair;
        iconv(conv.cd, &in, &inLeft, &p, &pairLeft);
        if (p - pair == 4) {
          put(pair);
          std::memcpy(&pendingUnit_, pair + 2, 2);
          hasPendingUnit_ = true;
        }
      }
      break;
    }
    if (error != EINVAL && error != EILSEQ) RaiseOSError(u"Read", error);
    // A multi-byte character continues in the next bytes: it waits for them.
    if (error == EINVAL && !atEnd) break;
    if (outLeft < 2) break;
    const char16_t replacement = kReplacement;
    put(reinterpret_cast<const char*>(&replacement));
    // A character cut off by the end of the input is replaced whole; a
    // broken one by its first byte, the next ones are looked at again.
    const size_t skip = error == EINVAL ? inLeft : 1;
    in += skip;
    inLeft -= skip;
  }
  if (conv.holdsBack) iconv(conv.cd, nullptr, nullptr, &o, &outLeft);
  rawHead_ = rawLen_ - inLeft;
  units += static_cast<Integer>((reinterpret_cast<Byte*>(o) - start) / 2);
}

// ---- Writing ------------------------------------------------------------------

Integer TXtTextStream::Write(const void* buffer, Integer count) {
  ApplyDelayedSeek();
  if (count <= 0) return 0;
  GiveBackReadAhead();
  const Byte* text = static_cast<const Byte*>(buffer);
  if (codePage_ == CP_UTF8) return WriteUtf8(text, count);
  if (codePage_ == CP_UTF32) return WriteUtf32(text, count);
  if (IsUnicode() || codePage_ == CP_UTF16) return stream_->Write(buffer, count);
  if (count & 1) RaiseError(xtsErrOddBytes, u"Write", count);
  return WriteAnsi(text, count);
}

bool TXtTextStream::WriteString(const UnicodeString& text) {
  if (text.empty()) return true;
  const auto count = static_cast<Integer>(text.size() * 2);
  return Write(text.data(), count) == count;
}

bool TXtTextStream::WriteBytes(const Byte* bytes, size_t count, Int64& written) {
  if (count == 0) return true;
  const Integer done = stream_->Write(bytes, static_cast<Integer>(count));
  if (done > 0) written += done;
  return done == static_cast<Integer>(count);
}

Integer TXtTextStream::WriteUtf8(const Byte* text, Integer count) {
  Byte* block = block_.get();
  size_t used = 0;
  Int64 written = 0;
  const Integer units = count / 2;
  for (Integer k = 0; k < units; ++k) {
    if (used + 8 > static_cast<size_t>(ConversionBlockSize)) {
      if (!WriteBytes(block, used, written)) return 0;
      used = 0;
    }
    const char16_t u = UnitAt(text + 2 * static_cast<size_t>(k));
    if (pendingHigh_ != 0) {
      const char16_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (IsLowSurrogate(u)) {
        used += EncodeUtf8(0x10000 + ((char32_t(high) - 0xD800) << 10) + (u - 0xDC00), block + used);
        continue;
      }
      used += EncodeUtf8(kReplacement, block + used);
    }
    if (IsHighSurrogate(u))
      pendingHigh_ = u;  // its low half may come with the next call
    else if (IsLowSurrogate(u))
      used += EncodeUtf8(kReplacement, block + used);
    else
      used += EncodeUtf8(u, block + used);
  }
  return WriteBytes(block, used, written) ? count : 0;
}

Integer TXtTextStream::WriteUtf32(const Byte* text, Integer count) {
  Byte* block = block_.get();
  size_t used = 0;
  Int64 written = 0;
  const Integer units = count / 2;
  for (Integer k = 0; k < units; ++k) {
    if (used + 4 > static_cast<size_t>(ConversionBlockSize)) {
      if (!WriteBytes(block, used, written)) return static_cast<Integer>(written / 2);
      used = 0;
    }
    const char16_t u = UnitAt(text + 2 * static_cast<size_t>(k));
    block[used++] = static_cast<Byte>(u & 0xFF);
    block[used++] = static_cast<Byte>(u >> 8);
    block[used++] = 0;
    block[used++] = 0;
  }
  WriteBytes(block, used, written);
  return static_cast<Integer>(written / 2);
}

Integer TXtTextStream::WriteAnsi(const Byte* text, Integer count) {
  if (!encoder_) encoder_ = OpenConverter(false, u"Write");
  Converter& conv = *encoder_;
  Byte* block = block_.get();
  char* o = reinterpret_cast<char*>(block);
  size_t outLeft = ConversionBlockSize;
  Int64 written = 0;
  auto flushBlock = [&] {
    const bool ok = WriteBytes(block, static_cast<size_t>(reinterpret_cast<Byte*>(o) - block), written);
    o = reinterpret_cast<char*>(block);
    outLeft = ConversionBlockSize;
    return ok;
  };
  // Converts the given units (nullptr: returns to the initial shift state),
  // emptying the block into the stream whenever it is full.
  auto convert = [&](char** in, size_t* inLeft) -> int {
    for (;;) {
      errno = 0;
      if (iconv(conv.cd, in, inLeft, &o, &outLeft) != static_cast<size_t>(-1)) return 0;
      const int error = errno;
      if (error != E2BIG) return error;
      if (!flushBlock()) return -1;
    }
  };

  char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
  size_t inLeft = static_cast<size_t>(count);
  while (inLeft > 0) {
    const int error = convert(&in, &inLeft);
    if (error == 0) break;
    if (error < 0) return 0;
    if (error != EILSEQ && error != EINVAL) RaiseOSError(u"Write", error);
    // A character the code page cannot hold: the default character, one for
    // a whole surrogate pair; non-spacing marks are dropped.
    const char16_t u = UnitAt(reinterpret_cast<const Byte*>(in));
    size_t skip = 2;
    if (IsHighSurrogate(u) && inLeft >= 4 && IsLowSurrogate(UnitAt(reinterpret_cast<const Byte*>(in) + 2))) skip = 4;
    in += skip;
    inLeft -= skip;
    if (IsNonSpacingMark(u)) continue;
    char16_t question = u'?';
    char* q = reinterpret_cast<char*>(&question);
    size_t qLeft = 2;
    const int qError = convert(&q, &qLeft);
    if (qError < 0) return 0;
  }
  const int error = convert(nullptr, nullptr);
  if (error < 0) return 0;
  if (error != 0) RaiseOSError(u"Write", error);
  return flushBlock() ? count : 0;
}
