#pragma once
// Helpers shared by the XML tests: fixture paths, folder listings, parsing.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/xml/KXxmldom.h"

namespace xmltest {

// A file below tests/data/xml (LUMIVO_TEST_DATA points to tests/data).
inline std::string DataPath(const std::string& relative) {
  const char* root = std::getenv("LUMIVO_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/xml/" + relative;
}

inline UnicodeString DataFile(const std::string& relative) { return UTF8ToString(DataPath(relative)); }

// The names in a folder, sorted, one per line.
inline std::string Listing(const std::string& folder) {
  std::string names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    std::vector<std::string> all;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") all.push_back(name);
    }
    ::closedir(dir);
    std::sort(all.begin(), all.end());
    for (const auto& name : all) names += name + "\n";
  }
  return names;
}

// The document read from a UTF-16 string; the load must succeed.
inline IXMLDocumentPtr Parse(const UnicodeString& xml) {
  IXMLDocumentPtr document = NewXmlDocument();
  const bool loaded = document->LoadXML(xml);
  if (!loaded) {
    throw Exception(u"parse failed: " + document->GetParseError()->GetReason());
  }
  return document;
}

// The markup of a document on one line (output format 0).
inline UnicodeString Markup(const IXMLNodePtr& node) { return node->GetXML(); }

inline std::string Narrow(const UnicodeString& s) { return UTF8Encode(s); }

}  // namespace xmltest
