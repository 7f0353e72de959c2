// Files dropped from other programs: the drops handed to windows as HDROP
// objects, and the text/uri-list the displays bring them in.
#include "platform/user/ShellApi.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "platform/user/WindowImpl.h"

using namespace wsys;

namespace {

// Turns a text/uri-list dropped at a screen point into a stored list of paths that a window reads
// through an HDROP. DisplayDropUris finds the accepting window, parses the list, stores a DropData
// in the map behind Drops and posts WM_DROPFILES with the new handle. The receiver reads it with
// the DragQuery functions and releases it with DragFinish. The map has no lock of its own, so
// calls that use it must not overlap.
struct DropData {
  HWND window = nullptr;
  POINT point{};      // client coordinates of the window
  bool inClient = false;
  std::vector<UnicodeString> files;
};

std::map<HDROP, std::unique_ptr<DropData>>& Drops() {
  static std::map<HDROP, std::unique_ptr<DropData>> drops;
  return drops;
}

DropData* FindDrop(HDROP drop) {
  auto it = Drops().find(drop);
  return it == Drops().end() ? nullptr : it->second.get();
}

// Drops whose window is gone can never be finished.
void SweepDrops() {
  auto& drops = Drops();
  for (auto it = drops.begin(); it != drops.end();)
    it = IsWindow(it->second->window) ? std::next(it) : drops.erase(it);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(const std::string& s) {
  // Smallest code point for each number of continuation bytes, indexed by n; a lower value is an
  // overlong form. C3 A9 gives n = 1 and (3 << 6) | 0x29 = 0xE9, which passes; C0 80 gives 0,
  // below 0x80, and fails.
  static const unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned cp = b;
    if (b >= 0x80) {
      if ((b >> 5) == 6) n = 1, cp = b & 0x1F;
      else if ((b >> 4) == 14) n = 2, cp = b & 0x0F;
      else if ((b >> 3) == 30) n = 3, cp = b & 0x07;
      else return false;
    }
    // i + n is the index of the sequence's last byte, so a character cut off by the end of the
    // string fails before it is read.
    if (n > 0 && i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// The path of a local file URI; false for anything else.
bool FileUriPath(const std::string& uri, std::string* path) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size()) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return false;
  std::string rest = uri.substr(kScheme.size());
  if (rest.rfind("//", 0) == 0) {
    size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return false;
    std::string host = rest.substr(2, slash - 2);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!host.empty() && host != "localhost") return false;
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return false;
  // A query or fragment has no place in a file's name.
  if (rest.find_first_of("?#") != std::string::npos) return false;
  path->clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path->push_back(rest[i]);
      continue;
    }
    // Both digits must lie inside the string: %41 gives 4 * 16 + 1 = 65, 'A', while a trailing %4
    // fails the whole URI.
    int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') return false;
    path->push_back(c);
    i += 2;
  }
  // Checked after decoding, because escapes can spell out bytes that are not UTF-8, such as a lone
  // %FF.
  return IsUtf8(*path);
}

// The window that takes files dropped on `under`: it or its nearest ancestor
// with WS_EX_ACCEPTFILES.
Window* AcceptingWindow(Window* under) {
  for (Window* w = under; w && !w->desktop; w = w->parent)
    if (w->exStyle & WS_EX_ACCEPTFILES) return w;
  return nullptr;
}

Window* AcceptingWindowAt(POINT screenPt) { return AcceptingWindow(Find(WindowFromPoint(screenPt))); }

// Searches the whole subtree, because the display is told about top-level windows while the style
// may sit on any descendant.
bool AnyAccepts(const Window* w) {
  if (w->exStyle & WS_EX_ACCEPTFILES) return true;
  return std::any_of(w->children.begin(), w->children.end(), [](const Window* c) { return AnyAccepts(c); });
}

}  // namespace

namespace wsys {

void DisplayDropAwareness(Window* top) {
  if (top && top->displayCreated && HasDisplay()) Display().SetTopLevelAcceptsFiles(top->handle, AnyAccepts(top));
}

}  // namespace wsys

void DragAcceptFiles(HWND hwnd, bool accept) {
  Window* w = Find(hwnd);
  if (!w) return;
  DWORD ex = accept ? (w->exStyle | WS_EX_ACCEPTFILES) : (w->exStyle & ~WS_EX_ACCEPTFILES);
  if (ex != w->exStyle) SetWindowLongPtr(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ex));
  // The display's flag depends on the whole tree: clearing the style here leaves it set while
  // another window under the same top-level one still accepts files.
  DisplayDropAwareness(TopLevelOf(w));
}

UINT DragQueryFile(HDROP drop, UINT index, char16_t* buffer, UINT size) {
  DropData* d = FindDrop(drop);
  if (!d) return 0;
  // This index asks for the number of files and has to be tested before the range check, which
  // would reject it.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(d->files.size());
  if (index >= d->files.size()) return 0;
  const UnicodeString& name = d->files[index];
  if (!buffer) return static_cast<UINT>(name.size());
  // The terminator needs room too: a 5-character name takes a size of at least 6. A smaller buffer
  // gets an empty string, not a cut name.
  if (size <= name.size()) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  return static_cast<UINT>(name.size());
}

UnicodeString DragQueryFileName(HDROP drop, UINT index) {
  DropData* d = FindDrop(drop);
  if (!d || index >= d->files.size()) return UnicodeString();
  return d->files[index];
}

bool DragQueryPoint(HDROP drop, POINT* pt) {
  DropData* d = FindDrop(drop);
  if (!d) return false;
  // For a known drop the point is filled in even when the result is false, which then means it
  // lies outside the client area.
  if (pt) *pt = d->point;
  return d->inClient;
}

void DragFinish(HDROP drop) { Drops().erase(drop); }

std::vector<UnicodeString> FileUrisToPaths(const std::string& uriList) {
  std::vector<UnicodeString> paths;
  size_t start = 0;
  while (start < uriList.size()) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string path;
    if (FileUriPath(line.substr(first), &path)) paths.push_back(UTF8ToString(path));
  }
  return paths;
}

bool DisplayDropAccepted(POINT screenPt) { return AcceptingWindowAt(screenPt) != nullptr; }

bool DisplayDropUris(POINT screenPt, const std::string& uriList) {
  Window* target = AcceptingWindowAt(screenPt);
  if (!target) return false;
  std::vector<UnicodeString> files = FileUrisToPaths(uriList);
  if (files.empty()) return false;
  SweepDrops();
  auto data = std::make_unique<DropData>();
  data->window = target->handle;
  POINT pt = screenPt;
  ScreenToClient(target->handle, &pt);
  data->point = pt;
  RECT client = ClientRectOf(target);
  data->inClient = PtInRect(&client, pt);
  data->files = std::move(files);
  // Handles are never reused: a stale one finds nothing.
  static std::uintptr_t lastHandle = 0;
  // The increment comes first, so the first handle is 1 and not null.
  auto drop = reinterpret_cast<HDROP>(++lastHandle);
  // Stored before the message is posted, so the receiver can find the drop as soon as it handles
  // the message.
  Drops()[drop] = std::move(data);
  PostMessage(target->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  return true;
}
