#pragma once
// The texts of the upload protocol: the details sent with the first
// request, the video's id in the last answer, and the watch address.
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
// answer is no such object.
UnicodeString ExtractVideoId(const AnsiString& json);
// pattern with its "%s" replaced by the id, or the id appended when the
// pattern has none.
UnicodeString WatchAddress(const UnicodeString& pattern, const UnicodeString& id);
