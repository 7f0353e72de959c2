/*
 * Builds the JSON text that opens an upload and picks single values out of the service's answers.
 * Both readers go through ParseJson and return an empty text when they find nothing usable, so an
 * empty result is the sign to test for. Nothing is kept between calls.
 */
#include "companions/YouTubeUpload/UploadJson.h"

#include "core/Json.h"

AnsiString UploadMetadataJson(const TUploadDetails& details) {
  TJsonValue tags = TJsonValue::Array();
  UnicodeString rest = details.Tags;
  while (!rest.empty()) {
    const auto comma = rest.find(u',');
    // Without a comma the whole remainder is taken and rest becomes empty, which ends the loop.
    // "a, ,b" gives "a" and "b".
    const UnicodeString tag = Trim(rest.substr(0, comma));
    rest = comma == UnicodeString::npos ? UnicodeString() : rest.substr(comma + 1);
    if (!tag.empty()) tags.Append(tag);
  }
  TJsonValue snippet = TJsonValue::Object();
  snippet.Set(u"title", details.Title)
      .Set(u"description", details.Description)
      .Set(u"tags", tags)
      .Set(u"categoryId", details.Category);
  TJsonValue status = TJsonValue::Object();
  status.Set(u"privacyStatus", details.Private ? u"private" : u"public");
  TJsonValue root = TJsonValue::Object();
  root.Set(u"snippet", snippet).Set(u"status", status);
  return root.ToJson();
}

UnicodeString ExtractVideoId(const AnsiString& json) {
  TJsonValue answer;
  if (!ParseJson(std::string(json), answer) || !answer.IsObject()) return UnicodeString();
  return answer[u"id"].AsString();
}

namespace {
constexpr std::size_t kLongestMessage = 300;

UnicodeString Tidy(const UnicodeString& text) {
  UnicodeString out;
  for (char16_t c : text) out += c < 32 || c == 127 ? u' ' : c;
  out = Trim(out);
  // The ellipsis comes on top of the limit, so a cut text can reach 301 characters.
  if (out.size() > kLongestMessage) out = Trim(out.substr(0, kLongestMessage)) + u"\u2026";
  return out;
}
}  // namespace

UnicodeString ExtractServiceMessage(const AnsiString& body, const UnicodeString& contentType) {
  TJsonValue answer;
  if (ParseJson(std::string(body), answer)) {
    // JSON that is no object, such as an array, yields nothing even when labelled as plain text.
    if (!answer.IsObject()) return UnicodeString();
    const TJsonValue& error = answer[u"error"];
    if (error.IsObject() && error[u"message"].IsString()) return Tidy(error[u"message"].AsString());
    if (answer[u"error_description"].IsString()) return Tidy(answer[u"error_description"].AsString());
    if (error.IsString()) return Tidy(error.AsString());
    if (answer[u"message"].IsString()) return Tidy(answer[u"message"].AsString());
    return UnicodeString();
  }
  // Only the start is compared, so a charset after the type does no harm.
  if (!StartsText(u"text/plain", Trim(contentType))) return UnicodeString();
  const UnicodeString text = UTF8ToString(std::string(body));
  return Tidy(text.substr(0, text.find_first_of(u"\r\n")));
}
