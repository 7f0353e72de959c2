#pragma once
// Helpers shared by the XML tests: fixture paths, byte files, a scratch folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Common/VCLComponents/KXControls/KXxmldom.h"

namespace xmltest {

// A file below tests/data/xml (LUMIVO_TEST_DATA points to tests/data).
inline std::string DataPath(const std::string& relative) {
  const char* root = std::getenv("LUMIVO_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/xml/" + relative;
}

inline UnicodeString DataFile(const std::string& relative) { return UTF8ToString(DataPath(relative)); }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder removed with everything in it at the end of the test.
class ScratchFolder {
public:
  ScratchFolder() {
    char pattern[] = "/tmp/lumivo-xml-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ScratchFolder() { Remove(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted, one per line.
  std::string Listing() const {
    std::string names;
    if (DIR* dir = ::opendir(path_.c_str())) {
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

private:
  static void Remove(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
          std::string name = entry->d_name;
          if (name != "." && name != "..") Remove(path + "/" + name);
        }
        ::closedir(dir);
      }
      ::chmod(path.c_str(), 0700);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  std::string path_;
};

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
