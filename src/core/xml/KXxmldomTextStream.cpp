// TXMLTextStream: the text the parser reads and the writer writes, with the
// line and column of the reading position.
#include "core/xml/KXxmldom.h"

#include "core/xml/KXxmldomInternal.h"
#include "core/TextStreams.h"

using kxxmldom::AppendEscaped;

// ============================================================================
// TXMLTextStream
// ============================================================================

TXMLTextStream::TXMLTextStream(TStream& stream, Word codePage, Byte mode) : stream_(stream), mode_(mode) {
  buffer_.reserve(256);
  if (mode == ModeWrite) {
    // Only UTF-8 output asks for a byte-order mark here; for other code pages no flag is passed.
    text_ = std::make_unique<TXtTextStream>(&stream, codePage, codePage == CP_UTF8 ? xtsUtf8Mark : 0, xtsWrite);
    out_.reserve(16384);
  } else {
    text_ = std::make_unique<TXtTextStream>(&stream, codePage, 0, xtsRead);
  }
  // After the byte-order mark: the first line starts where the text does.
  lineStart_ = stream_.Position();
}

TXMLTextStream::~TXMLTextStream() {
  // Last chance for text that is still buffered. An exception must not leave a destructor, so a
  // failure is swallowed.
  if (mode_ == ModeWrite && !out_.empty()) {
    try {
      Flush();
    } catch (...) {
      // Callers flush themselves to see write errors; nothing to report here.
    }
  }
}

Word TXMLTextStream::GetCodePage() { return text_->CodePage(); }

void TXMLTextStream::SetCodePage(Word codePage) {
  // Text already collected belongs to the old code page and has to be written before the switch.
  if (mode_ == ModeWrite) Flush();
  text_->SetCodePage(codePage);
}

void TXMLTextStream::IncIndent() {
  // TopLevel is a marker, not a depth, so it becomes 0 before counting. Going in from it gives 1,
  // and DecIndent turns 1 back into TopLevel.
  if (indent_ == TopLevel) indent_ = 0;
  ++indent_;
}

void TXMLTextStream::DecIndent() {
  if (indent_ == 1)
    indent_ = TopLevel;
  else if (indent_ == TopLevel)
    indent_ = -1;  // below the top level, as from level 0
  else
    --indent_;
}

void TXMLTextStream::WriteLineBreak(bool force) {
  // With xofNone even a forced break is dropped; force only overrides the level test that follows.
  if (outputFormat_ == xofNone) return;
  if (!force && indent_ <= 0) return;
  out_.append(u"\r\n");
  // Two spaces for each level, so level 3 gives six. The marker is excluded because it is no real
  // depth.
  if (outputFormat_ == xofIndent && indent_ > 0 && indent_ != TopLevel)
    out_.append(static_cast<size_t>(indent_) * 2, u' ');
  FlushIfFull();
}

void TXMLTextStream::UnreadChar() {
  // The stream remembers just one unit, so something must have been read before it can be put
  // back.
  if (!canPushBack_) throw EXMLException(INVALID_CHARACTER_ERR, 23, {u"Only one undo level is supported"});
  readFromPushBack_ = true;
}

bool TXMLTextStream::ReadFromText(WideChar& c) {
  WideChar unit;
  if (!text_->ReadUnit(unit)) return false;
  previous_ = unit;
  hasPrevious_ = true;
  canPushBack_ = true;
  // Only LF starts a new line. A CR counts as a column like other units, which keeps column_ equal
  // to the units read since lineStart_.
  if (unit == u'\n') {
    ++line_;
    column_ = 0;
    // The text stream reads ahead: its position is where the text goes on.
    lineStart_ = text_->StreamPosition();
  } else {
    ++column_;
  }
  c = unit;
  return true;
}

bool TXMLTextStream::ReadString(Integer count, UnicodeString& s) {
  s.clear();
  WideChar c;
  for (Integer i = 0; i < count; ++i) {
    // When the input ends early, s keeps the units read so far and the result is false.
    if (!Next(c)) return false;
    s.push_back(c);
  }
  return true;
}

UnicodeString TXMLTextStream::TakeBuffer() { return TakeBufferRef(); }

const UnicodeString& TXMLTextStream::TakeBufferRef() {
  // Swapping hands over the text without copying it, and both strings keep their memory for reuse.
  // The returned reference is overwritten by the next take; TakeBuffer returns a copy for callers
  // that need to keep it.
  previousBuffer_.swap(buffer_);
  buffer_.clear();
  return previousBuffer_;
}

void TXMLTextStream::WriteText(std::u16string_view text) {
  out_.append(text);
  FlushIfFull();
}

void TXMLTextStream::WriteEscapedText(std::u16string_view text, bool escapeApostrophes, bool expandLineFeeds) {
  AppendEscaped(out_, text, escapeApostrophes, expandLineFeeds, keepCarriageReturns_);
  FlushIfFull();
}

void TXMLTextStream::FlushIfFull() {
  // The limit counts UTF-16 units and equals the space reserved for writing.
  if (out_.size() >= 16384) Flush();
}

void TXMLTextStream::Flush() {
  if (out_.empty()) return;
  const auto bytes = static_cast<Integer>(out_.size() * sizeof(WideChar));
  const Integer written = text_->Write(out_.data(), bytes);
  // Cleared before the check, so that after a short write the destructor does not send the same
  // text a second time.
  out_.clear();
  if (written != bytes) throw EWriteError(u"Stream write error");
}

Int64 TXMLTextStream::GetPosition() { return text_->StreamPosition() - (readFromPushBack_ ? 1 : 0); }

UnicodeString TXMLTextStream::GetCurrentLineText() {
  // At the start of a line there is nothing to show yet.
  if (column_ <= 0) return UnicodeString();
  const Int64 saved = text_->StreamPosition();
  UnicodeString line(static_cast<size_t>(column_), u'\0');
  text_->Seek(lineStart_, soBeginning);
  // Reads again as many units as the column counts, two bytes each, so the line ends at the
  // reading position. A shorter result shrinks the string, and the saved position is restored
  // afterwards.
  const Integer got = text_->Read(line.data(), column_ * 2);
  line.resize(got > 0 ? static_cast<size_t>(got / 2) : 0);
  text_->Seek(saved, soBeginning);
  return line;
}
