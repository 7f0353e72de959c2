#include "companions/YouTubeUpload/UploadJson.h"

#include "core/Json.h"

AnsiString UploadMetadataJson(const TUploadDetails& details) {
  TJsonValue tags = TJsonValue::Array();
  UnicodeString rest = details.Tags;
  while (!rest.empty()) {
    const auto comma = rest.find(u',');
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
