// Win7Utils.so: the jump list, kept in the desktop's list of recently used
// files (the freedesktop "recently-used.xbel"; see Win7Utils_TLB.h).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "core/xml/KXxmldom.h"
#include "core/TextStreams.h"
#include "companions/include/Win7Utils_TLB.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Marks the metadata block shared by desktop programs. Applications looks for exactly this owner,
// so a different text would start a second block beside the existing one.
constexpr char16_t kOwner[] = u"http://freedesktop.org";
constexpr char16_t kBookmarkNs[] = u"http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr char16_t kMimeNs[] = u"http://www.freedesktop.org/standards/shared-mime-info";
// A list larger than this is not read (nor, then, written).
constexpr std::streamoff kMaxListBytes = 16 << 20;

void Log(const UnicodeString& text) { NvLog(u"Win7Utils: " + text); }

// The file is shared with other programs, which is why the code below edits it in place and never
// rebuilds it from its own data.
UnicodeString ListFile() { return GetKnownFolder(kfUserAppData) + u"/recently-used.xbel"; }

// The time as the list writes it: UTC with microseconds.
UnicodeString NowText() {
  // Both parts come from a single clock reading. Two readings could straddle a second and pair the
  // old second with the new fraction.
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto micro =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1'000'000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  // Every field is padded to a fixed width, so that comparing two of these texts compares their
  // times; Trim relies on this. Months count from 0 and years from 1900 in std::tm, and 42
  // microseconds are written as .000042.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micro));
  return UTF8ToString(text);
}

// The file URI of an absolute path, escaped as the desktop's own libraries
// escape it, so that an entry they made for the same file is found.
UnicodeString FileUri(const UnicodeString& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Works on UTF-8 bytes, not characters, so one letter may give several escapes: a space becomes
  // %20 and é, the bytes C3 A9, becomes %C3%A9. The slash is kept, so the folders of the path stay
  // readable.
  for (unsigned char c : UTF8Encode(path)) {
    constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
    if (std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The high four bits come first, then the low four: C3 gives C and then 3.
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return UTF8ToString(uri);
}

// The program's executable, for the entry's command line.
UnicodeString ProgramFile() {
  char buffer[4096];
  // readlink writes no terminating zero, so the text is built from the returned length. When the
  // link cannot be read, the bare program name is used.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? UTF8ToString(std::string(buffer, static_cast<size_t>(n))) : UnicodeString(u"lumivo");
}

// Collects the matches before anyone acts on them, so Trim can remove nodes from the parent
// without disturbing a walk along its siblings. Names must match exactly, prefix and case
// included.
std::vector<IXMLNodePtr> Children(IXMLNode& parent, const UnicodeString& name) {
  std::vector<IXMLNodePtr> found;
  for (IXMLNodePtr node = parent.GetFirstChild(); node; node = node->GetNextSibling())
    if (node->GetNodeType() == ELEMENT_NODE && node->GetNodeName() == name) found.push_back(node);
  return found;
}

// The first child of that name, or the first whose attribute has the given value. Without an
// attribute the value is ignored.
IXMLNodePtr FindChild(IXMLNode& parent, const UnicodeString& name, const char16_t* attribute = nullptr,
                      const UnicodeString& value = {}) {
  for (const IXMLNodePtr& node : Children(parent, name))
    if (!attribute || node->GetAttribute(attribute) == value) return node;
  return nullptr;
}

// Adds the child only when FindChild finds none, so repeated calls do not pile up duplicates. A
// new child gets the attribute it was searched by, and so is found next time.
IXMLNodePtr EnsureChild(IXMLNode& parent, const UnicodeString& name, const char16_t* attribute = nullptr,
                        const UnicodeString& value = {}) {
  if (IXMLNodePtr found = FindChild(parent, name, attribute, value)) return found;
  IXMLNodePtr node = parent.AddChild(name);
  if (attribute) node->SetAttribute(attribute, value);
  return node;
}

// The applications list of a bookmark (made when asked to).
IXMLNodePtr Applications(IXMLNode& bookmark, bool make) {
  // Walks from the bookmark through info and the owner's metadata to the applications. With make
  // false nothing is added and a missing step gives nil, so Trim can inspect other programs'
  // entries without altering them.
  IXMLNodePtr info = make ? EnsureChild(bookmark, u"info") : FindChild(bookmark, u"info");
  IXMLNodePtr metadata = !info ? nullptr
                         : make ? EnsureChild(*info, u"metadata", u"owner", kOwner)
                                : FindChild(*info, u"metadata", u"owner", kOwner);
  if (!metadata) return nullptr;
  return make ? EnsureChild(*metadata, u"bookmark:applications") : FindChild(*metadata, u"bookmark:applications");
}

// The list in the file; a new empty one when there is no file. Nil, with
// the reason, when there is a file that is no such list: it is not ours to
// replace.
IXMLDocumentPtr ReadList(const UnicodeString& file, UnicodeString& why) {
  // Only a file that does not exist leads to a new list. One that exists but cannot be used gives
  // nil below, since a fresh list would wipe out other programs' entries when saved.
  if (!WideFileExists(file)) {
    IXMLDocumentPtr document = NewXmlDocument();
    document->SetVersion(u"1.0");
    document->SetEncoding(u"UTF-8");
    IXMLNodePtr root = document->CreateElement(u"xbel");
    document->SetDocumentElement(root);
    root->SetAttribute(u"version", u"1.0");
    // Later code writes names with the bookmark and mime prefixes, so a new list must declare both
    // on its root.
    root->SetAttribute(u"xmlns:bookmark", kBookmarkNs);
    root->SetAttribute(u"xmlns:mime", kMimeNs);
    return document;
  }
  // Opened at its end, so that the position is the size; -1 stands for a file that did not open.
  // The size is checked before memory is taken for it.
  std::ifstream in(UTF8Encode(file), std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0 || size > kMaxListBytes) {
    why = size < 0 ? u"it cannot be read" : u"it is too large";
    return nullptr;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    why = u"it cannot be read";
    return nullptr;
  }
  try {
    IXMLDocumentPtr document = LoadXmlFromUtf8(bytes);
    IXMLParseErrorPtr error = document ? document->GetParseError() : nullptr;
    if (!document || (error && error->GetErrorCode() != 0)) {
      why = u"it is not XML" + (error ? u" (" + error->GetReason() + u")" : UnicodeString());
      return nullptr;
    }
    IXMLNodePtr root = document->GetDocumentElement();
    if (!root || root->GetNodeName() != u"xbel") {
      why = u"it is no bookmark list";
      return nullptr;
    }
    // The parser takes a file that stops short (a writer that crashed) as if
    // it were closed there: only a list that ends is whole.
    const size_t last = bytes.find_last_not_of(" \t\r\n");
    const std::string_view tail = std::string_view(bytes).substr(0, last == std::string::npos ? 0 : last + 1);
    // Ignoring trailing blanks, the text must end with the root's closing tag. A self-closed root
    // is accepted only when it has no children: otherwise the final "/>" may belong to an inner
    // element of a list cut short.
    const bool closed = tail.ends_with("</xbel>") || (tail.ends_with("/>") && Children(*root, u"bookmark").empty() &&
                                                      !root->HasChildNodes());
    if (!closed) {
      why = u"it ends before its last entry does";
      return nullptr;
    }
    return document;
  } catch (const Exception& e) {
    why = u"it is not XML (" + e.Message() + u")";
    return nullptr;
  }
}

// Drops the program from its oldest entries beyond max; an entry no other
// program uses goes with it.
void Trim(IXMLNode& root, const UnicodeString& appId, Integer max) {
  // One entry of this program, with the nodes needed to remove either the program's mark or the
  // whole bookmark.
  struct TOwn {
    UnicodeString Modified;
    IXMLNodePtr Bookmark, Applications, Application;
  };
  std::vector<TOwn> own;
  for (const IXMLNodePtr& bookmark : Children(root, u"bookmark"))
    if (IXMLNodePtr apps = Applications(*bookmark, false))
      if (IXMLNodePtr app = FindChild(*apps, u"bookmark:application", u"name", appId))
        own.push_back({app->GetAttribute(u"modified"), bookmark, apps, app});
  if (static_cast<Integer>(own.size()) <= max) return;
  // Newest first; of two used at the same time, the later in the file
  // (entries are added at the end) counts as newer.
  std::reverse(own.begin(), own.end());
  // The times are compared as text. The stable sort keeps the reversed file order for equal times,
  // which the tie rule needs.
  std::stable_sort(own.begin(), own.end(), [](const TOwn& a, const TOwn& b) { return a.Modified > b.Modified; });
  // With a max of 2 and entries of 10:00, 12:00 and 11:00, the order is 12:00, 11:00, 10:00 and
  // only the last is dropped.
  for (size_t i = static_cast<size_t>(max); i < own.size(); ++i) {
    own[i].Applications->RemoveChild(own[i].Application);
    // Checked after the program's own mark is gone, so a bookmark that another program still lists
    // stays in the file.
    if (Children(*own[i].Applications, u"bookmark:application").empty()) root.RemoveChild(own[i].Bookmark);
  }
}

class TJumpList : public TComObject<TJumpList, IJumpList> {
public:
  // Must come before AddRecentPath, which refuses to work without an id. The extension may come
  // with or without its dot and in any case: ".ABC" and "abc" both give
  // application/x-extension-abc.
  HRESULT RegisterApplication(const WideString& appId, const WideString& extension) noexcept override {
    if (appId.empty() || extension.empty()) return E_INVALIDARG;
    try {
      appId_ = appId;
      UnicodeString ext = LowerCase(extension);
      if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
      mimeType_ = u"application/x-extension-" + ext;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  // Reads the list, adds or refreshes the path's bookmark, trims the program's entries and writes
  // everything back. Nothing reaches the disk before the final write, so an earlier failure leaves
  // the file untouched.
  HRESULT AddRecentPath(const WideString& path) noexcept override {
    if (appId_.empty()) return E_UNEXPECTED;
    try {
      const UnicodeString file = NormalizePathDelimiters(path);
      // A file URI needs an absolute path, so relative ones are refused.
      if (file.empty() || file[0] != u'/') return E_INVALIDARG;
      const UnicodeString list = ListFile();
      UnicodeString why;
      IXMLDocumentPtr document = ReadList(list, why);
      if (!document) {
        Log(u"\"" + list + u"\" is left as it is and \"" + file + u"\" not added: " + why);
        return E_FAIL;
      }
      IXMLNodePtr root = document->GetDocumentElement();
      const UnicodeString now = NowText();
      const UnicodeString href = FileUri(file);
      // The path is found by its escaped address, so adding it again updates one bookmark instead
      // of making a second.
      IXMLNodePtr bookmark = FindChild(*root, u"bookmark", u"href", href);
      if (!bookmark) {
        bookmark = root->AddChild(u"bookmark");
        bookmark->SetAttribute(u"href", href);
        bookmark->SetAttribute(u"added", now);
        IXMLNodePtr metadata = EnsureChild(*EnsureChild(*bookmark, u"info"), u"metadata", u"owner", kOwner);
        // The type is set only on a new bookmark; one that another program made keeps its own.
        EnsureChild(*metadata, u"mime:mime-type")->SetAttribute(u"type", mimeType_);
      }
      bookmark->SetAttribute(u"modified", now);
      bookmark->SetAttribute(u"visited", now);
      IXMLNodePtr apps = Applications(*bookmark, true);
      IXMLNodePtr app = FindChild(*apps, u"bookmark:application", u"name", appId_);
      // A count that is missing or no number starts from 0, and a negative one is raised to 0
      // below, so the first use is written as 1.
      const Integer count = app ? StrToIntDef(app->GetAttribute(u"count"), 0) : 0;
      if (!app) {
        app = apps->AddChild(u"bookmark:application");
        app->SetAttribute(u"name", appId_);
        app->SetAttribute(u"exec", u"'" + ProgramFile() + u"' %u");
      }
      app->SetAttribute(u"modified", now);
      app->SetAttribute(u"count", IntToStr(std::max<Integer>(count, 0) + 1));
      // Runs after the new time is set, so the path just added ranks among the newest when old
      // entries are dropped.
      Trim(*root, appId_, JumpListMaxPaths);

      TStringStream stream;
      document->SaveToStream(stream, xofIndent, CP_UTF8);
      std::string bytes = stream.DataString();
      if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);  // the desktop's readers take no byte-order mark
      // The folder may not exist yet for a new user, so it is made first. The atomic write keeps
      // other readers from meeting a half-written list.
      if (!WideForceDirectories(WideExtractFileDir(list)) || !WriteBytesAtomically(list, bytes)) {
        Log(u"cannot write \"" + list + u"\"");
        return E_FAIL;
      }
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

private:
  UnicodeString appId_;
  UnicodeString mimeType_;
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid != CLSID_JumpList) return CLASS_E_CLASSNOTAVAILABLE;
  return CreateComObject<TJumpList>(*iid, obj);
}
