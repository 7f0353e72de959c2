#include "core/IniUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/SettingsFile.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr size_t WideReadLimit = 4095;   // characters of a value (buffer of 4096)
constexpr size_t AnsiReadLimit = 2047;   // bytes of a value (buffer of 2048)
constexpr size_t SectionListLimit = 16384;

// ---- The ANSI code page (1252) ---------------------------------------------------------------
// Code points of the bytes 0x80-0x9F; the rest of the page is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

UnicodeString DecodeAnsi(std::string_view bytes) {
  UnicodeString text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes) text.push_back(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
  return text;
}

std::string EncodeAnsi(const UnicodeString& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (Cp1252High[k] == c) mapped = static_cast<char>(0x80 + k);
    // A surrogate pair is one character: one "?".
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
    bytes.push_back(mapped);
  }
  return bytes;
}

UnicodeString ThroughAnsi(const UnicodeString& text) { return DecodeAnsi(EncodeAnsi(text)); }

// ---- The file as lines -----------------------------------------------------------------------------
enum class TIniEncoding { Utf8, Utf8Mark, Utf16LE, Utf16BE };

bool ValidUtf8(std::string_view bytes) {
  return UTF8Encode(UTF8ToString(bytes)) == bytes;
}

struct IniText {
  std::vector<UnicodeString> lines;
  TIniEncoding encoding = TIniEncoding::Utf8;
  UnicodeString lineBreak = u"\r\n";
};

bool ReadBytes(const UnicodeString& file, std::string& bytes) {
  const AnsiString path = UTF8Encode(NormalizePathDelimiters(file));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

UnicodeString DecodeUtf16(std::string_view bytes, bool bigEndian) {
  UnicodeString text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
  }
  return text;
}

// False when the file cannot be read (missing, a folder...).
bool LoadIni(const UnicodeString& file, IniText& ini) {
  std::string bytes;
  if (!ReadBytes(file, bytes)) return false;
  UnicodeString text;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.encoding = TIniEncoding::Utf8Mark;
    text = UTF8ToString(std::string_view(bytes).substr(3));
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    ini.encoding = TIniEncoding::Utf16LE;
    text = DecodeUtf16(std::string_view(bytes).substr(2), false);
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    ini.encoding = TIniEncoding::Utf16BE;
    text = DecodeUtf16(std::string_view(bytes).substr(2), true);
  } else {
    ini.encoding = TIniEncoding::Utf8;
    text = ValidUtf8(bytes) ? UTF8ToString(bytes) : DecodeAnsi(bytes);
  }
  const size_t firstBreak = text.find(u'\n');
  ini.lineBreak = firstBreak != UnicodeString::npos && (firstBreak == 0 || text[firstBreak - 1] != u'\r')
                      ? UnicodeString(u"\n")
                      : UnicodeString(u"\r\n");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    ini.lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return true;
}

std::string EncodeIni(const IniText& ini) {
  UnicodeString text;
  for (const UnicodeString& line : ini.lines) text += line + ini.lineBreak;
  switch (ini.encoding) {
    case TIniEncoding::Utf16LE:
    case TIniEncoding::Utf16BE: {
      const bool big = ini.encoding == TIniEncoding::Utf16BE;
      std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        bytes.push_back(big ? hi : lo);
        bytes.push_back(big ? lo : hi);
      }
      return bytes;
    }
    case TIniEncoding::Utf8Mark:
      return "\xEF\xBB\xBF" + UTF8Encode(text);
    case TIniEncoding::Utf8:
      break;
  }
  return UTF8Encode(text);
}

// ---- Lines ---------------------------------------------------------------------------------------
bool SectionName(const UnicodeString& line, UnicodeString& name) {
  const UnicodeString t = Trim(line);
  if (t.empty() || t[0] != u'[') return false;
  const size_t close = t.find(u']');
  name = Trim(close == UnicodeString::npos ? t.substr(1) : t.substr(1, close - 1));
  return true;
}

bool KeyLine(const UnicodeString& line, UnicodeString& key, UnicodeString& value) {
  const UnicodeString t = TrimLeft(line);
  if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
  const size_t equals = t.find(u'=');
  if (equals == UnicodeString::npos) return false;
  key = Trim(t.substr(0, equals));
  value = Trim(t.substr(equals + 1));
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

// Index of the first section line of that name; -1 when none.
int FindSection(const IniText& ini, const UnicodeString& section) {
  UnicodeString name;
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (SectionName(ini.lines[i], name) && SameText(name, section)) return static_cast<int>(i);
  return -1;
}

// The end (exclusive) of the section starting at the header line start.
int SectionEnd(const IniText& ini, int start) {
  UnicodeString name;
  size_t i = static_cast<size_t>(start) + 1;
  while (i < ini.lines.size() && !SectionName(ini.lines[i], name)) ++i;
  return static_cast<int>(i);
}

bool ReadValue(const UnicodeString& file, const UnicodeString& section, const UnicodeString& key,
               UnicodeString& value) {
  IniText ini;
  if (!LoadIni(file, ini)) return false;
  const int start = FindSection(ini, section);
  if (start < 0) return false;
  const int end = SectionEnd(ini, start);
  UnicodeString k, v;
  for (int i = start + 1; i < end; ++i) {
    if (KeyLine(ini.lines[static_cast<size_t>(i)], k, v) && SameText(k, key)) {
      value = v;
      return true;
    }
  }
  return false;
}

std::vector<UnicodeString> KeyNames(const UnicodeString& file, const UnicodeString& section) {
  std::vector<UnicodeString> names;
  IniText ini;
  if (!LoadIni(file, ini)) return names;
  const int start = FindSection(ini, section);
  if (start < 0) return names;
  const int end = SectionEnd(ini, start);
  UnicodeString k, v;
  for (int i = start + 1; i < end; ++i)
    if (KeyLine(ini.lines[static_cast<size_t>(i)], k, v)) names.push_back(k);
  return names;
}

UnicodeString OneLine(const UnicodeString& text) {
  UnicodeString result = text;
  for (char16_t& c : result)
    if (c == u'\r' || c == u'\n') c = u' ';
  return result;
}

[[noreturn]] void RaiseWriteError(const UnicodeString& file) { throw Exception(u"Unable to write to %s", {file}); }

void WriteValue(const UnicodeString& file, const UnicodeString& section, const UnicodeString& key,
                const UnicodeString& value) {
  if (file.empty() || Trim(section).empty() || Trim(key).empty()) RaiseWriteError(file);
  const UnicodeString cleanSection = OneLine(section), cleanKey = OneLine(key), cleanValue = OneLine(value);
  TSettingsFileLock lock(file);
  IniText ini;
  if (!LoadIni(file, ini) && WideFileGetAttr(file) != -1) RaiseWriteError(file);  // there, but not a readable file
  int start = FindSection(ini, cleanSection);
  if (start < 0) {
    if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back(UnicodeString());
    ini.lines.push_back(u"[" + cleanSection + u"]");
    ini.lines.push_back(cleanKey + u"=" + cleanValue);
  } else {
    const int end = SectionEnd(ini, start);
    UnicodeString k, v;
    bool replaced = false;
    for (int i = start + 1; i < end && !replaced; ++i) {
      UnicodeString& line = ini.lines[static_cast<size_t>(i)];
      if (KeyLine(line, k, v) && SameText(k, cleanKey)) {
        line = k + u"=" + cleanValue;
        replaced = true;
      }
    }
    if (!replaced) {
      // After the section's last non-blank line, so blank separators stay.
      int at = end;
      while (at > start + 1 && Trim(ini.lines[static_cast<size_t>(at - 1)]).empty()) --at;
      ini.lines.insert(ini.lines.begin() + at, cleanKey + u"=" + cleanValue);
    }
  }
  if (!WriteBytesAtomically(file, EncodeIni(ini))) RaiseWriteError(file);
}

void FillList(TStrings* list, const std::vector<UnicodeString>& names, bool ansi) {
  if (!list) return;
  list->BeginUpdate();
  try {
    list->Clear();
    size_t used = 0;
    for (const UnicodeString& name : names) {
      const UnicodeString shown = ansi ? ThroughAnsi(name) : name;
      const size_t size = (ansi ? EncodeAnsi(shown).size() : shown.size()) + 1;
      // The list ends with one more terminator, which must fit as well.
      if (used + size + 1 > SectionListLimit) break;
      used += size;
      list->Add(shown);
    }
  } catch (...) {
    list->EndUpdate();
    throw;
  }
  list->EndUpdate();
}

}  // namespace

namespace {

UnicodeString AsciiLower(const UnicodeString& text) {
  UnicodeString out = text;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// A found value (or Default) cut as a wide or an ANSI read cuts it.
UnicodeString FinishRead(bool found, const UnicodeString& value, const UnicodeString& Default, bool wide) {
  UnicodeString text = found ? value : Default;
  if (wide) {
    if (text.size() > WideReadLimit) text.resize(WideReadLimit);
    return text;
  }
  std::string bytes = EncodeAnsi(text);
  if (bytes.size() > AnsiReadLimit) bytes.resize(AnsiReadLimit);
  return DecodeAnsi(bytes);
}

}  // namespace

TIniSnapshot::TIniSnapshot(const UnicodeString& File) {
  IniText ini;
  if (!LoadIni(File, ini)) return;
  std::map<UnicodeString, bool> sections;  // seen; true: the first of its name, being read
  bool reading = false;
  UnicodeString section, name, key, value;
  for (const UnicodeString& line : ini.lines) {
    if (SectionName(line, name)) {
      section = AsciiLower(name);
      reading = sections.emplace(section, true).second;
      continue;
    }
    if (reading && KeyLine(line, key, value)) values_.emplace(std::make_pair(section, AsciiLower(key)), value);
  }
}

UnicodeString TIniSnapshot::ReadString(const UnicodeString& Section, const UnicodeString& Key,
                                       const UnicodeString& Default) const {
  const auto it = values_.find({AsciiLower(Section), AsciiLower(Key)});
  return FinishRead(it != values_.end(), it == values_.end() ? UnicodeString() : it->second, Default, IsWindowsNT);
}

UnicodeString IniReadStringWide(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                                const UnicodeString& Default) {
  UnicodeString value;
  const bool found = ReadValue(File, Section, Key, value);
  return FinishRead(found, value, Default, true);
}

void IniWriteStringWide(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                        const UnicodeString& Value) {
  WriteValue(File, Section, Key, Value);
}

UnicodeString IniReadStringAnsi(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                                const UnicodeString& Default) {
  UnicodeString value;
  const bool found = ReadValue(File, Section, Key, value);
  return FinishRead(found, value, Default, false);
}

void IniWriteStringAnsi(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                        const UnicodeString& Value) {
  WriteValue(File, ThroughAnsi(Section), ThroughAnsi(Key), ThroughAnsi(Value));
}

void IniReadSectionAnsi(const UnicodeString& File, const UnicodeString& Section, TStrings* List) {
  FillList(List, KeyNames(File, ThroughAnsi(Section)), true);
}

UnicodeString IniReadString(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                            const UnicodeString& Default) {
  return IsWindowsNT ? IniReadStringWide(File, Section, Key, Default)
                     : IniReadStringAnsi(File, Section, Key, Default);
}

void IniWriteString(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                    const UnicodeString& Value) {
  if (IsWindowsNT)
    IniWriteStringWide(File, Section, Key, Value);
  else
    IniWriteStringAnsi(File, Section, Key, Value);
}

Integer IniReadInteger(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                       Integer Default) {
  UnicodeString text = IniReadString(File, Section, Key, UnicodeString());
  if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text = u"$" + text.substr(2);
  if (text.empty()) return Default;
  return StrToIntDef(text, Default);
}

bool IniReadBool(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key, bool Default) {
  return IniReadInteger(File, Section, Key, Default ? 1 : 0) != 0;
}

TDateTime IniReadDateTime(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                          TDateTime Default) {
  const UnicodeString text = IniReadString(File, Section, Key, UnicodeString());
  if (text.empty()) return Default;
  TDateTime value;
  return TryStrToDateTime(text, value) ? value : Default;
}

void IniWriteInteger(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                     Integer Value) {
  IniWriteString(File, Section, Key, IntToStr(Value));
}

void IniWriteBool(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key, bool Value) {
  IniWriteString(File, Section, Key, Value ? u"1" : u"0");
}

void IniWriteDateTime(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key,
                      TDateTime Value) {
  IniWriteString(File, Section, Key, DateTimeToStr(Value));
}

bool IniValueExists(const UnicodeString& File, const UnicodeString& Section, const UnicodeString& Key) {
  TStringList list;
  IniReadSection(File, Section, &list);
  return list.IndexOf(Key) >= 0;
}

void IniReadSection(const UnicodeString& File, const UnicodeString& Section, TStrings* List) {
  if (IsWindowsNT)
    FillList(List, KeyNames(File, Section), false);
  else
    IniReadSectionAnsi(File, Section, List);
}

void IniFlush(const UnicodeString&) {}
