#pragma once
// UTF-16 text over a byte stream in a chosen code page: UTF-16, UTF-32,
// UTF-8 or an ANSI code page, with byte-order marks detected on reading and
// written on output. The XML reader and writer make one per load or save.
#include <cstdint>
#include <memory>

#include "core/StreamWrapper.h"
#include "platform/rtl/SysUtils.h"

LUMIVO_EXCEPTION_CLASS(EXtTextStream, Exception)  // the code is the help context

// Error codes of EXtTextStream.
constexpr int xtsErrOSCode = 3001;         // a system call failed with an error code
constexpr int xtsErrOS = 3002;             // a system call failed without one
constexpr int xtsErrAppendReversed = 3003;
constexpr int xtsErrWriteReversed = 3004;
constexpr int xtsErrOddBytes = 3005;

// Access modes.
constexpr Byte xtsRead = 0;
constexpr Byte xtsWrite = 1;       // the stream is emptied first
constexpr Byte xtsAppend = 2;      // written at the end
constexpr Byte xtsReadWrite = 3;   // examined for a mark, then written at the end

// Create flags (a bit set).
constexpr Byte xtsUnicode = 0x01;   // the code page is 1200, 12000 or 65001
constexpr Byte xtsReversed = 0x02;  // big-endian byte-order mark
constexpr Byte xtsUtf8Mark = 0x10;  // write a UTF-8 byte-order mark

constexpr Word CP_UTF16 = 1200;
constexpr Word CP_UTF32 = 12000;
constexpr Word CP_UTF8 = 65001;

// The default ANSI code page (code page 0): 1252 on this platform.
Word GetLocaleAnsiCodePage();

// An encoding name of the code-page table ("utf-8", "windows-1252", ...),
// compared ignoring the case of A-Z.
bool LookupCodePage(const UnicodeString& name, Word& codePage);

class TXtTextStream : public TXtStreamWrapper {
public:
  // The Unicode flag with a code page other than 65001 or 12000 means 1200.
  // Raises EXtTextStream 3003/3004 for a reversed stream opened for writing.
  TXtTextStream(TStream* stream, Word codePage, Byte createFlags, Byte access);
  ~TXtTextStream() override;

  // Byte counts of UTF-16 text: Read delivers up to count bytes (count/2
  // units), Write consumes count bytes.
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  // True when every byte was accepted; an empty string writes nothing.
  bool WriteString(const UnicodeString& text);

  // The last system error (errno) of a failed conversion, 0 for none.
  virtual int LastError() const { return lastError_; }
  // Switches decoding and encoding from the next byte on. 0 on a non-Unicode
  // stream means the default ANSI code page.
  virtual void SetCodePage(Word codePage);

  // One unit, as Read(&unit, 2) == 2 would give it, without a virtual call
  // while decoded text is at hand (the XML reader takes its text this way).
  bool ReadUnit(WideChar& unit) {
    if (unitHead_ < unitCount_ && !SeekPending()) {
      unit = units_[unitHead_++];
      return true;
    }
    return Read(&unit, 2) == 2;
  }

  // What was read ahead goes back to the wrapped stream first.
  void SetSize(Int64 newSize) override;

  Word CodePage() const { return codePage_; }
  Byte Flags() const { return flags_; }
  Byte Access() const { return access_; }
  bool IsUnicode() const { return (flags_ & xtsUnicode) != 0; }
  static bool IsUnicodeCodePage(Word codePage);

  static constexpr Integer ConversionBlockSize = 2048;

protected:
  // A conversion buffer: the block made at creation when it is big enough,
  // else a block for this call that FreeBuffer releases.
  virtual Byte* GetBuffer(Integer size);
  virtual void FreeBuffer(Byte* buffer);
  // Detects the byte-order mark, empties the stream or writes the mark, as
  // the access mode asks.
  virtual void PrepareStream();
  // "TXtTextStream" or "TXtTextStream.<operation>".
  virtual UnicodeString FormatStreamName(const UnicodeString& operation) const;

  void BeforeStreamMove() override;
  Int64 ReadAhead() const override;

private:
  class Converter;
  enum class TDecoding : Byte { Utf8, Utf16, Utf16BigEndian, Utf32, Utf32BigEndian, Ansi };

  [[noreturn]] void RaiseError(int code, const UnicodeString& operation, int value = 0);
  [[noreturn]] void RaiseOSError(const UnicodeString& operation, int error);
  std::unique_ptr<Converter> OpenConverter(bool decoding, const UnicodeString& operation);
  void DetectMark();
  void WriteMark();
  void FlushPendingHigh();
  void ResetDecoding();

  TDecoding Decoding() const;
  void ReserveRaw(size_t size);
  void CompactRaw();
  size_t ExaminedEnd() const;
  void DropUnreadUnits();
  void GiveBackReadAhead();

  Integer ReadUnits(Byte* out, Integer room);
  Integer ReadRaw(Byte* out, Integer count);
  bool DecodeNextBlock(bool delivered);
  void DecodeBlock(TDecoding decoding, bool atEnd);
  void DecodeUtf8Block(bool atEnd);
  void DecodeFixedBlock(bool atEnd, int width, bool bigEndian);
  void DecodeUtf16Block();
  Integer ReadAnsi(Byte* out, Integer room);
  void DecodeAnsi(Byte* out, Integer room, Integer& units, bool atEnd);

  Integer WriteUtf8(const Byte* text, Integer count);
  Integer WriteUtf32(const Byte* text, Integer count);
  Integer WriteAnsi(const Byte* text, Integer count);
  bool WriteBytes(const Byte* bytes, size_t count, Int64& written);

  Byte access_;
  Byte flags_;
  Word codePage_ = 0;
  int lastError_ = 0;
  std::unique_ptr<Byte[]> block_;

  // Reading. Bytes come from the wrapped stream a block at a time into raw_;
  // the Unicode encodings decode a whole block into units_ at once, with
  // ends_ giving, per unit, the end of its bytes in raw_ (the top bit: one
  // more byte was looked at to find that a sequence was broken). The
  // position reported to callers is the end of the last unit handed out, so
  // it is the same as if the stream had been read only as far as needed.
  // ANSI code pages decode straight into the caller's buffer and read no
  // further than asked.
  std::unique_ptr<Byte[]> raw_;
  size_t rawCapacity_ = 0;
  size_t rawHead_ = 0;  // the first byte not decoded yet
  size_t rawLen_ = 0;
  std::unique_ptr<char16_t[]> units_;
  std::unique_ptr<std::uint16_t[]> ends_;
  size_t unitHead_ = 0;  // the next unit to hand out
  size_t unitCount_ = 0;
  // Where the last unit handed out ended, in raw_, while none of units_ is.
  size_t examined_ = 0;
  // The low half of a pair whose high half was handed out, when the units
  // decoded after it had to be dropped (or an ANSI pair did not fit).
  WideChar pendingUnit_ = 0;
  bool hasPendingUnit_ = false;
  // A high surrogate written at the end of a Write, waiting for its low half.
  WideChar pendingHigh_ = 0;
  std::unique_ptr<Converter> decoder_;
  std::unique_ptr<Converter> encoder_;
};
