#include "companions/YouTubeUpload/UploadJson.h"

#include <cstdio>

namespace {

void AppendString(AnsiString& out, const UnicodeString& text) {
  const AnsiString utf8 = UTF8Encode(text);
  out += '"';
  for (const unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A JSON string at json[pos] (the opening quote), its escapes resolved;
// pos ends after the closing quote. False when it does not end.
bool ReadString(const AnsiString& json, size_t& pos, AnsiString& value) {
  value.clear();
  for (++pos; pos < json.size(); ++pos) {
    const char c = json[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      value += c;
      continue;
    }
    if (++pos >= json.size()) return false;
    switch (json[pos]) {
      case 'n': value += '\n'; break;
      case 't': value += '\t'; break;
      case 'r': value += '\r'; break;
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'u': return false;  // an id never needs one; refuse rather than guess
      default: value += json[pos];
    }
  }
  return false;
}

}  // namespace

AnsiString UploadMetadataJson(const TUploadDetails& details) {
  AnsiString out = "{\"snippet\":{\"title\":";
  AppendString(out, details.Title);
  out += ",\"description\":";
  AppendString(out, details.Description);
  out += ",\"tags\":[";
  bool first = true;
  UnicodeString rest = details.Tags;
  while (!rest.empty()) {
    const auto comma = rest.find(u',');
    const UnicodeString tag = Trim(rest.substr(0, comma));
    rest = comma == UnicodeString::npos ? UnicodeString() : rest.substr(comma + 1);
    if (tag.empty()) continue;
    if (!first) out += ',';
    first = false;
    AppendString(out, tag);
  }
  out += "],\"categoryId\":";
  AppendString(out, details.Category);
  out += "},\"status\":{\"privacyStatus\":";
  out += details.Private ? "\"private\"" : "\"public\"";
  out += "}}";
  return out;
}

UnicodeString ExtractVideoId(const AnsiString& json) {
  size_t pos = json.find_first_not_of(" \t\r\n");
  if (pos == AnsiString::npos || json[pos] != '{') return UnicodeString();
  // Walks the members of the top-level object; nested values are skipped
  // by counting brackets outside strings.
  int depth = 0;
  bool expectKey = false;
  for (; pos < json.size();) {
    const char c = json[pos];
    if (c == '"') {
      AnsiString text;
      const bool key = depth == 1 && expectKey;
      if (!ReadString(json, pos, text)) return UnicodeString();
      if (!key) continue;
      expectKey = false;
      const size_t colon = json.find_first_not_of(" \t\r\n", pos);
      if (colon == AnsiString::npos || json[colon] != ':') return UnicodeString();
      pos = colon + 1;
      if (text != "id") continue;
      const size_t value = json.find_first_not_of(" \t\r\n", pos);
      if (value == AnsiString::npos || json[value] != '"') return UnicodeString();
      pos = value;
      AnsiString id;
      if (!ReadString(json, pos, id)) return UnicodeString();
      return UTF8ToString(id);
    }
    if (c == '{' || c == '[') {
      ++depth;
      expectKey = depth == 1;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return UnicodeString();
    } else if (c == ',' && depth == 1) {
      expectKey = true;
    }
    ++pos;
  }
  return UnicodeString();
}

UnicodeString WatchAddress(const UnicodeString& pattern, const UnicodeString& id) {
  const auto at = pattern.find(u"%s");
  if (at == UnicodeString::npos) return pattern + id;
  return pattern.substr(0, at) + id + pattern.substr(at + 2);
}
