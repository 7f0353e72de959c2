// The file dialog's places, folder entries and typed names.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "controls/dialogs/KXFileDialog.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// "/home/u/Music" gives "Music", and a path without a slash comes back whole. The root "/" gives
// an empty text, which callers must be ready for.
UnicodeString LastName(const UnicodeString& path) {
  const size_t slash = path.rfind(u'/');
  return slash == UnicodeString::npos ? path : path.substr(slash + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%20" and friends; a broken escape is kept as it is.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the very end fails this test and is
    // copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%C3" becomes 12 * 16 + 3 = 195, a single byte. A letter outside ASCII takes several
        // such bytes, so the caller converts from UTF-8 only after the whole text is decoded.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::vector<TFileDialogPlace> ReadGtkBookmarks(const UnicodeString& fileName) {
  std::vector<TFileDialogPlace> out;
  std::ifstream in(UTF8Encode(fileName));
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    constexpr std::string_view kScheme = "file://";
    if (line.compare(0, kScheme.size(), kScheme) != 0) continue;
    std::string rest = line.substr(kScheme.size());
    std::string label;
    // The label is cut off before the escapes are decoded: a space inside the path is written
    // "%20", so the first plain space ends the path. Decoding first would cut such a path short.
    if (const size_t space = rest.find(' '); space != std::string::npos) {
      label = rest.substr(space + 1);
      rest.resize(space);
    }
    // "file://host/path": only the local host (empty or "localhost").
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') continue;
    const std::string decoded = PercentDecode(rest);
    // "%00" would give a folder name with a NUL in it: no such folder exists.
    if (decoded.find('\0') != std::string::npos || label.find('\0') != std::string::npos) continue;
    // Normalising drops a trailing slash and any "..", so "/home/u/Music/" becomes
    // "/home/u/Music". FileDialogPlaces compares folders as plain text and would otherwise list
    // this one twice.
    const UnicodeString folder = ResolveTypedPath(u"/", UTF8ToString(decoded));
    if (!WideDirectoryExists(folder)) continue;
    TFileDialogPlace place;
    place.Folder = folder;
    place.Caption = label.empty() ? LastName(folder) : UTF8ToString(label);
    if (place.Caption.empty()) place.Caption = folder;
    place.Icon = TPlaceIcon::Bookmark;
    out.push_back(std::move(place));
  }
  return out;
}

std::vector<TFileDialogPlace> FileDialogPlaces() {
  struct TKnown {
    TKnownFolder Folder;
    const char16_t* CaptionId;
    TPlaceIcon Icon;
  };
  static const TKnown kKnown[] = {
      {kfHome, u"FileDialog_PlaceHome", TPlaceIcon::Home},
      {kfDesktop, u"FileDialog_PlaceDesktop", TPlaceIcon::Desktop},
      {kfDocuments, u"FileDialog_PlaceDocuments", TPlaceIcon::Documents},
      {kfDownloads, u"FileDialog_PlaceDownloads", TPlaceIcon::Downloads},
      {kfMusic, u"FileDialog_PlaceMusic", TPlaceIcon::Music},
      {kfPictures, u"FileDialog_PlacePictures", TPlaceIcon::Pictures},
      {kfVideos, u"FileDialog_PlaceVideos", TPlaceIcon::Videos},
  };
  std::vector<TFileDialogPlace> out;
  // The first place with a folder wins. Known folders that share one path therefore appear once,
  // under the caption that comes first in the table.
  auto listed = [&out](const UnicodeString& folder) {
    return std::any_of(out.begin(), out.end(), [&](const TFileDialogPlace& p) { return p.Folder == folder; });
  };
  for (const TKnown& k : kKnown) {
    const UnicodeString folder = GetKnownFolder(k.Folder);
    if (!WideDirectoryExists(folder) || listed(folder)) continue;
    TFileDialogPlace place{GetLangString(k.CaptionId), folder, k.Icon};
    if (place.Caption.empty()) place.Caption = LastName(folder);
    out.push_back(std::move(place));
  }
  // Bookmarks follow the known folders. The list grows while it is being checked, so a folder
  // bookmarked twice is also added only once.
  for (TFileDialogPlace& bookmark : ReadGtkBookmarks(GetKnownFolder(kfConfig) + u"/gtk-3.0/bookmarks"))
    if (!listed(bookmark.Folder)) out.push_back(std::move(bookmark));
  return out;
}

// A folder that cannot be opened gives an empty list, just like one without entries. The filter
// applies to files alone, and a null filter lets every file through.
std::vector<TFolderEntry> ListFolderEntries(const UnicodeString& folder, const TFileFilter* filter, bool files) {
  std::vector<TFolderEntry> out;
  const std::string base = UTF8Encode(folder);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir.get())) {
    if (e->d_name[0] == '.') continue;  // hidden, "." and ".."
    bool isFolder = e->d_type == DT_DIR;
    // Some file systems report no type, and a link's own type says nothing about its target. The
    // stat call follows the link, so a link to a folder is listed as a folder.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      const std::string path = base + "/" + e->d_name;
      if (::stat(path.c_str(), &st) != 0) continue;  // a dangling link
      isFolder = S_ISDIR(st.st_mode);
    }
    if (!isFolder && !files) continue;
    UnicodeString name = UTF8ToString(e->d_name);
    if (!isFolder && filter && !FileFilterMatches(*filter, name)) continue;
    out.push_back(TFolderEntry{std::move(name), isFolder});
  }
  // Folders first, then by name without regard to case (ties by the exact name).
  std::vector<std::pair<UnicodeString, size_t>> keys;
  keys.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) keys.emplace_back(AnsiLowerCase(out[i].Name), i);
  // The keys carry the lower-case name, made once per entry, and an index into the unsorted list.
  // The comparison still reads that list, so names may be moved out of it only after the sort.
  std::sort(keys.begin(), keys.end(), [&out](const auto& a, const auto& b) {
    const TFolderEntry &x = out[a.second], &y = out[b.second];
    if (x.Folder != y.Folder) return x.Folder;
    if (a.first != b.first) return a.first < b.first;
    return x.Name < y.Name;
  });
  std::vector<TFolderEntry> sorted;
  sorted.reserve(out.size());
  for (const auto& k : keys) sorted.push_back(std::move(out[k.second]));
  return sorted;
}

// Works on the text alone: links are not followed and the result need not exist. "../b/./x" typed
// in "/home/a" gives "/home/b/x", and an empty text gives the folder itself.
UnicodeString ResolveTypedPath(const UnicodeString& folder, const UnicodeString& typed) {
  UnicodeString text = Trim(typed);
  UnicodeString full;
  if (text == u"~" || StartsText(u"~/", text)) full = GetKnownFolder(kfHome) + text.substr(1);
  else if (!text.empty() && text[0] == u'/') full = text;
  else full = (folder == u"/" ? UnicodeString() : folder) + u"/" + text;
  std::vector<UnicodeString> parts;
  size_t start = 0;
  while (start <= full.size()) {
    const size_t slash = full.find(u'/', start);
    const size_t end = slash == UnicodeString::npos ? full.size() : slash;
    const UnicodeString part = full.substr(start, end - start);
    // At the root there is nothing left to remove, so "/../etc" becomes "/etc".
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    if (slash == UnicodeString::npos) break;
    start = slash + 1;
  }
  UnicodeString out;
  for (const UnicodeString& part : parts) out += u"/" + part;
  return out.empty() ? UnicodeString(u"/") : out;
}

// Without a quote the whole text is one name, inner spaces included. With quotes only the quoted
// parts count: "a b.txt" "c.txt" gives two names, and whatever stands between them is ignored.
std::vector<UnicodeString> SplitTypedNames(const UnicodeString& text) {
  std::vector<UnicodeString> names;
  if (text.find(u'"') == UnicodeString::npos) {
    const UnicodeString one = Trim(text);
    if (!one.empty()) names.push_back(one);
    return names;
  }
  size_t pos = 0;
  while ((pos = text.find(u'"', pos)) != UnicodeString::npos) {
    const size_t close = text.find(u'"', pos + 1);
    // A missing closing quote makes the rest of the text the last name.
    const UnicodeString name = text.substr(pos + 1, close == UnicodeString::npos ? UnicodeString::npos : close - pos - 1);
    if (!Trim(name).empty()) names.push_back(name);
    if (close == UnicodeString::npos) break;
    pos = close + 1;
  }
  return names;
}
