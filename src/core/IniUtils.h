#pragma once
// Typed reads and writes of INI files, each call naming the file, the
// section and the key. Every call goes to the file itself (nothing is
// cached), so IniFlush has nothing to do.
//
// Files are read as UTF-8 (with or without a byte-order mark), UTF-16 with a
// mark, or, when they are not valid UTF-8, as the ANSI code page (1252).
// Section and key names compare without regard to A-Z case; the first
// section and the first key of a name count. Lines starting with ";" are
// comments. A value is the text after "=", trimmed, without one pair of
// enclosing quotes. A write rewrites the file atomically (a crash leaves the
// old or the new file), keeping every other line, comments included, and
// the file's encoding (an ANSI file is written back as UTF-8) and line
// breaks; a line break inside a written value becomes a blank, so a value can
// never add lines of its own.
#include <map>

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// The value cut at 4095 characters; Default when the file, section or key is missing.
UnicodeString IniReadString(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                            const UnicodeString& Default);
// Decimal, or hexadecimal after "0x"/"0X" (at least three characters) or
// "$"; Default when the text is empty or not a number.
Integer IniReadInteger(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                       Integer Default);
// IniReadInteger with Default as 0 or 1; true when the result is not 0.
bool IniReadBool(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key, bool Default);
// The text read with the current format settings; Default when it is empty or cannot be read.
TDateTime IniReadDateTime(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                          TDateTime Default);

// Writes raise Exception "Unable to write to %s" (the file name) when the
// file cannot be written.
void IniWriteString(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                    const UnicodeString& Value);
void IniWriteInteger(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                     Integer Value);
void IniWriteBool(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                  bool Value);  // "0" / "1"
void IniWriteDateTime(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                      TDateTime Value);  // DateTimeToStr

// Key is among the key names of Section (A-Z case ignored).
bool IniValueExists(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key);
// Clears List and fills it with the key names of Section in file order
// (between BeginUpdate and EndUpdate); empty for a missing file or section.
// Names past 16,384 characters in all (each counted with a terminator) are cut off.
void IniReadSection(const UnicodeString& File, const UnicodeString& Section, TStrings* List);
// Nothing is held back from the file: does nothing.
void IniFlush(const UnicodeString& File);

// The same string read and write (wide: full Unicode).
UnicodeString IniReadStringWide(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                                const UnicodeString& Default);
void IniWriteStringWide(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                        const UnicodeString& Value);
// The 8-bit halves: text passes through the ANSI code page (characters it
// lacks become "?"); reads are cut at 2047 bytes, section lists at 16,384.
UnicodeString IniReadStringAnsi(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                                const UnicodeString& Default);
void IniWriteStringAnsi(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                        const UnicodeString& Value);
void IniReadSectionAnsi(const UnicodeString& File, const UnicodeString& Section, TStrings* List);

// One INI file read once, for a reader that asks for many keys: the same
// rules and results as IniReadString, without reading the file per key.
// A missing or unreadable file reads as empty.
class TIniSnapshot {
public:
  explicit TIniSnapshot(const UnicodeString& File);
  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Key, const UnicodeString& Default) const;

private:
  // By A-Z-lowered section and key; the first section and key of a name.
  std::map<std::pair<UnicodeString, UnicodeString>, UnicodeString> values_;
};
