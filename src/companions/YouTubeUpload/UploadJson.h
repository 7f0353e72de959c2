#pragma once
// The texts of the upload protocol: the details sent with the first
// request and the video's id in the last answer.
#include "platform/rtl/SysUtils.h"

struct TUploadDetails {
  UnicodeString Title;
  UnicodeString Description;
  UnicodeString Category;
  UnicodeString Tags;  // separated by commas
  bool Private = false;
};

// {"snippet":{"title":…,"description":…,"tags":[…],"categoryId":…},
//  "status":{"privacyStatus":"private"|"public"}} in UTF-8; the tags
// trimmed, empty ones left out.
AnsiString UploadMetadataJson(const TUploadDetails& details);
// The string member "id" of the answer's top-level object; empty when the
// answer is no JSON object or has none.
UnicodeString ExtractVideoId(const AnsiString& json);
// The service's own words in an answer: the "message" of its "error"
// object, its "error_description" (or an "error" text), or a top-level
// "message"; without JSON, a plain-text answer's first line. Control
// characters become blanks and the text is cut at 300 characters. Empty
// when the answer carries none (an HTML page, binary junk, nothing).
UnicodeString ExtractServiceMessage(const AnsiString& body, const UnicodeString& contentType);
