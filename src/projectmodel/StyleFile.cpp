/*
 * Reads the small XML descriptors of styles and overlays into plain structs. Both loaders go
 * through LoadRoot, which checks that the file exists, parses, has the expected root element and
 * carries a known version; Seconds and SiblingPath then turn its times and file names into model
 * values. Parsed styles are kept in one locked, process-wide cache keyed by path and checked
 * against the file's stamp, while overlays are read again on each call. Helpers may throw; the two
 * loaders catch Exception and answer false with its message.
 */
#include "projectmodel/StyleFile.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "core/xml/KXxmldom.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/ModelBase.h"
#include "core/WideFileUtils.h"

namespace pm {

namespace {

constexpr TMediaTime kMaxStyleLength = 3600LL * MediaTimeUnitsPerSecond;
// Compared after the push in ParseStyle, so 200 slots pass and the 201st fails the file.
constexpr size_t kMaxSlots = 200;

// Seconds with a decimal point, as the descriptors write times.
TMediaTime Seconds(IXMLNode& node, const char16_t* name, double def) {
  const double seconds = ReadFloat(node, name, def);
  // Tested before the rounding, because llround has no defined result for NaN or a value too large
  // for its type. 0 and 3600 themselves pass.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 3600)
    throw EProjectFormat(UnicodeString(u"time out of range: ") + name);
  return static_cast<TMediaTime>(std::llround(seconds * MediaTimeUnitsPerSecond));
}

// The descriptor's root element when the file is one of that kind.
IXMLNodePtr LoadRoot(const UnicodeString& path, const UnicodeString& root, UnicodeString& error) {
  if (!WideFileExists(path)) {
    error = u"the file does not exist";
    return nullptr;
  }
  IXMLDocumentPtr document = LoadXmlFile(path);
  IXMLNodePtr top = document ? document->GetDocumentElement() : nullptr;
  // An error object with code 0 counts as a clean parse, so its mere presence is no failure.
  if (!document || (document->GetParseError() && document->GetParseError()->GetErrorCode() != 0) || !top ||
      top->GetNodeName() != root) {
    error = u"not a " + root + u" file";
    return nullptr;
  }
  if (ReadInt32(*top, u"version", 1) != 1) {
    error = u"unknown " + root + u" file version";
    return nullptr;
  }
  return top;
}

UnicodeString SiblingPath(const UnicodeString& file, const UnicodeString& name) {
  // An absent name must stay empty; joined below, it would become the bare folder of the
  // descriptor.
  if (name.empty()) return name;
  const UnicodeString normal = NormalizePathDelimiters(name);
  if (normal[0] == u'/') return normal;
  return WideExtractFilePath(file) + normal;
}

struct TStyleCache {
  std::mutex Lock;
  struct Entry {
    TFileStamp Stamp;
    TStyleInfo Info;
  };
  std::unordered_map<UnicodeString, Entry> Entries;
};

TStyleCache& StyleCache() {
  // Never deleted, so the cache stays usable while other static objects are destroyed at exit.
  static TStyleCache* cache = new TStyleCache;
  return *cache;
}

bool ParseStyle(const UnicodeString& path, TStyleInfo& info, UnicodeString& error) {
  IXMLNodePtr top = LoadRoot(path, u"style", error);
  if (!top) return false;
  info = TStyleInfo();
  info.Empty = ReadBool(*top, u"empty", false);
  info.Name = ReadText(*top, u"name", WideChangeFileExt(WideExtractFileName(path), u""));
  info.Duration = Seconds(*top, u"duration", 0);
  info.Preview = SiblingPath(path, ReadText(*top, u"preview"));
  if (info.Duration <= 0 || info.Duration > kMaxStyleLength) {
    error = u"the style has no length";
    return false;
  }
  for (const IXMLNodePtr& child : ChildElements(*top)) {
    if (child->GetNodeName() != u"slot") continue;
    TStyleSlot slot;
    slot.Start = Seconds(*child, u"start", 0);
    slot.Stop = Seconds(*child, u"stop", 0);
    // With a duration of 10 s, a slot from 0 to 4 passes, while 4 to 4 and 8 to 12 fail. An absent
    // stop reads as 0 and fails too.
    if (slot.Stop <= slot.Start || slot.Stop > info.Duration) {
      error = u"a slot lies outside the style";
      return false;
    }
    info.Slots.push_back(slot);
    if (info.Slots.size() > kMaxSlots) {
      error = u"too many slots";
      return false;
    }
  }
  if (info.Slots.empty()) {
    error = u"the style has no photo slot";
    return false;
  }
  return true;
}

}  // namespace

TStyleInfo EmptyStyleInfo() {
  TStyleInfo info;
  info.Empty = true;
  info.Name = u"None";
  info.Duration = DefaultPhotoLength;
  info.Slots.push_back(TStyleSlot{0, DefaultPhotoLength});
  return info;
}

bool IsEmptyStyleName(const UnicodeString& path) {
  return path.empty() || SameText(WideExtractFileName(NormalizePathDelimiters(path)), u"None.swf");
}

bool LoadStyleFile(const UnicodeString& path, TStyleInfo& info, UnicodeString& error) {
  error.clear();
  TFileStamp stamp;
  // The stamp is taken before parsing: if the file changes meanwhile, the entry carries the older
  // stamp and the next call parses again.
  if (!GetFileStamp(path, stamp)) {
    if (IsEmptyStyleName(path)) {
      info = EmptyStyleInfo();
      return true;
    }
    error = u"the style file does not exist";
    return false;
  }
  TStyleCache& cache = StyleCache();
  {
    // Held for the lookup only. Two threads may parse the same file at once; the later one simply
    // replaces the entry.
    std::lock_guard<std::mutex> lock(cache.Lock);
    auto it = cache.Entries.find(path);
    if (it != cache.Entries.end() && it->second.Stamp == stamp) {
      info = it->second.Info;
      return true;
    }
  }
  // Parsed into a local, so a failure leaves the caller's info untouched and caches nothing.
  TStyleInfo parsed;
  try {
    if (!ParseStyle(path, parsed, error)) return false;
  } catch (const Exception& e) {
    error = e.Message();
    return false;
  }
  info = parsed;
  std::lock_guard<std::mutex> lock(cache.Lock);
  cache.Entries[path] = TStyleCache::Entry{stamp, std::move(parsed)};
  return true;
}

bool LoadOverlayFile(const UnicodeString& path, const UnicodeString& root, TOverlayInfo& info, UnicodeString& error) {
  error.clear();
  info = TOverlayInfo();
  if (IsPictureName(path)) {
    TProbeInfo probe;
    if (!ProbeMedia(path, probe, error) || probe.MediaKind != TMediaKind::Picture) {
      // The probe can succeed on media of another kind and leave no reason, so one is supplied
      // here.
      if (error.empty()) error = u"not a picture";
      return false;
    }
    info.Name = WideChangeFileExt(WideExtractFileName(path), u"");
    info.Picture = path;
    info.Width = probe.ShownWidth();
    info.Height = probe.ShownHeight();
    return true;
  }
  try {
    IXMLNodePtr top = LoadRoot(path, root, error);
    if (!top) return false;
    info.Name = ReadText(*top, u"name", WideChangeFileExt(WideExtractFileName(path), u""));
    info.Picture = SiblingPath(path, ReadText(*top, u"picture"));
    info.Width = ReadInt32(*top, u"width", 0);
    info.Height = ReadInt32(*top, u"height", 0);
    info.Duration = Seconds(*top, u"duration", 0);
    if (info.Width < 0 || info.Height < 0) {
      error = u"bad natural size";
      return false;
    }
  } catch (const Exception& e) {
    error = e.Message();
    return false;
  }
  return true;
}

}  // namespace pm
