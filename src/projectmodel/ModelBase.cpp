/*
 * Gives the model its common ground: logging, the timing and ownership of elements, strict
 * conversion between XML attributes and values, and the translation of file paths. On saving,
 * StorePath shortens an absolute path to the most portable form that fits; on loading,
 * ResolveMedia goes the other way, trying the likely places first, then a search by name, and at
 * last noting the file as missing. The attribute readers throw EProjectFormat, which has to be
 * caught before it reaches an interface. The log sink and the default resize mode are shared by
 * the whole process; path state belongs to one context and has no lock.
 */
#include "projectmodel/ModelBase.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>

#include "projectmodel/Elements.h"
#include "projectmodel/Timeline.h"
#include "core/ComMgr.h"
#include "core/FileContent.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

namespace pm {

// ---- Log ---------------------------------------------------------------------------------

namespace {
std::atomic<TModelLogSink> logSink{nullptr};
}

void ModelLog(const UnicodeString& text) {
  // The sink gets the prefix too: ModelLog(u"x") hands it "ProjectModel: x".
  const UnicodeString line = u"ProjectModel: " + text;
  NvLog(line);
  // Loaded once into a local, so the pointer tested is the pointer called even when another thread
  // clears the sink in between. A call already under way can still reach the old sink after
  // SetModelLogSink returns.
  if (TModelLogSink sink = logSink.load()) sink(line);
}

void SetModelLogSink(TModelLogSink sink) { logSink.store(sink); }

namespace {
// One value for the process, separate from the PictureResizeMode in each TModelContext; setting
// one here does not change the other.
std::atomic<Integer> pictureResizeMode{rmFitInside};
}

Integer DefaultPictureResizeMode() { return pictureResizeMode.load(); }
void SetDefaultPictureResizeMode(Integer mode) { pictureResizeMode.store(mode); }

// ---- Elements ----------------------------------------------------------------------------

void TElement::Place(TMediaTime start, TMediaTime length) {
  // Keeps stop_ from falling before start_: Place(50, -10) gives 50 to 50. The project's minimum
  // length is not applied here; SetTimes raises the length before it calls.
  if (length < 0) length = 0;
  start_ = start;
  stop_ = start + length;
}

void TElement::CutHead(TMediaTime amount) {
  if (amount <= 0) return;
  // The start stays, so the time comes off the stop: 100 to 400 cut by 50 becomes 100 to 350, and
  // cut by 500 it ends empty at 100.
  stop_ = std::max(start_, stop_ - amount);
}

// Climbs from an element inside a style to the style's own owner until a track is found. A style
// that is not placed itself ends the climb with nil.
TModelContext* TElement::Context() const {
  if (ownerTrack_) return ownerTrack_->Context();
  if (ownerStyle_) return static_cast<const TElement*>(ownerStyle_)->Context();
  return nullptr;
}

// Without a context there is no lower limit, so SetTimes lets an element outside a slideshow have
// length 0.
TMediaTime TElement::MinimumLength() const {
  const TModelContext* context = Context();
  return context ? context->MinimumLength : 0;
}

// The owner is left out on purpose: a copy is not placed until something places it.
void TElement::CopyBaseTo(TElement& copy) const {
  copy.start_ = start_;
  copy.stop_ = stop_;
  copy.tag_ = tag_;
}

void TElement::Save(IXMLNode& node, TSaveContext&) const {
  WriteInt(node, u"start", start_);
  WriteInt(node, u"stop", stop_);
  if (!tag_.empty()) WriteText(node, u"tag", tag_);
}

void TElement::Load(IXMLNode& node, TLoadContext&) {
  const TMediaTime start = ReadInt(node, u"start", 0);
  // A missing stop falls back to the start, giving an empty element. Both times are checked as
  // locals first, so a refused node leaves the element's old times alone.
  const TMediaTime stop = ReadInt(node, u"stop", start);
  if (stop < start) throw EProjectFormat(u"an element stops before it starts");
  start_ = start;
  stop_ = stop;
  tag_ = ReadText(node, u"tag");
}

// An element inside a style has no track of its own, so the style's track is given. With no track
// at all the result is nil and still S_OK.
HRESULT OwnerTrackOf(const TElement& element, ITimelineTrack** track) noexcept {
  TTrack* owner = element.OwnerTrack();
  if (!owner && element.OwnerStyle()) owner = static_cast<const TElement*>(element.OwnerStyle())->OwnerTrack();
  return PutRef<ITimelineTrack>(track, owner);
}

// The result is not counted: it lives only as long as the caller's reference to object. Wrap it in
// a TElementRef to keep it.
TElement* ElementOf(IUnknown* object) noexcept {
  if (!object) return nullptr;
  void* found = nullptr;
  if (FAILED(object->QueryInterface(IID_ModelObject, &found)) || !found) return nullptr;
  // This cast from void* is right only because TElementObject::QueryInterface stores the pointer
  // already converted to TElement*. With several base classes, a plain this pointer would be a
  // different address.
  TElement* element = static_cast<TElement*>(found);
  element->Drop();  // the caller's own reference keeps it alive
  return element;
}

// ---- Numbers and texts -------------------------------------------------------------------

UnicodeString FloatText(double value) {
  char buffer[64];
  // Writes the shortest text that reads back as the same double, whatever the locale: 0.1 becomes
  // "0.1", never "0,1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return u"0";
  return UTF8ToString(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

UnicodeString ColorText(Cardinal color) {
  char buffer[16];
  // Padded to the eight digits ReadColor insists on: 255 becomes "000000FF".
  std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(color));
  return UTF8ToString(buffer);
}

namespace {

bool Present(IXMLNode& node, const char16_t* name, UnicodeString& text) {
  // Tells a missing attribute from an empty one. Only the missing one gets the default; an empty
  // number is refused as a bad value.
  if (!node.GetAttributeNode(name)) return false;
  text = node.GetAttribute(name);
  return true;
}

[[noreturn]] void BadValue(IXMLNode& node, const char16_t* name, const UnicodeString& text) {
  throw EProjectFormat(u"bad value '" + text + u"' of " + node.GetNodeName() + u"." + name);
}

}  // namespace

Int64 ReadInt(IXMLNode& node, const char16_t* name, Int64 def) {
  UnicodeString text;
  if (!Present(node, name, text)) return def;
  const std::string utf8 = UTF8Encode(text);
  Int64 value = 0;
  auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
  // The end test refuses trailing characters: "12x" reads as 12 but stops at the x. Leading spaces
  // and a plus sign fail as well, and a number too large for 64 bits sets ec.
  if (ec != std::errc() || end != utf8.data() + utf8.size() || utf8.empty()) BadValue(node, name, text);
  return value;
}

Integer ReadInt32(IXMLNode& node, const char16_t* name, Integer def) {
  const Int64 value = ReadInt(node, name, def);
  // Checked while still 64 bits wide, because the cast would silently change a number such as
  // 3000000000.
  if (value < INT32_MIN || value > INT32_MAX) BadValue(node, name, IntToStr(value));
  return static_cast<Integer>(value);
}

double ReadFloat(IXMLNode& node, const char16_t* name, double def) {
  UnicodeString text;
  if (!Present(node, name, text)) return def;
  const std::string utf8 = UTF8Encode(text);
  double value = 0;
  auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
  if (ec != std::errc() || end != utf8.data() + utf8.size() || utf8.empty()) BadValue(node, name, text);
  return value;
}

bool ReadBool(IXMLNode& node, const char16_t* name, bool def) {
  UnicodeString text;
  if (!Present(node, name, text)) return def;
  if (text == u"1") return true;
  if (text == u"0") return false;
  // BadValue does not return, so no value is needed after it. Texts such as "true" end here.
  BadValue(node, name, text);
}

Cardinal ReadColor(IXMLNode& node, const char16_t* name, Cardinal def) {
  UnicodeString text;
  if (!Present(node, name, text)) return def;
  const std::string utf8 = UTF8Encode(text);
  Cardinal value = 0;
  auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value, 16);
  // Exactly eight digits without a "0x": "FF" is refused although it is a valid hexadecimal
  // number.
  if (ec != std::errc() || end != utf8.data() + utf8.size() || utf8.size() != 8) BadValue(node, name, text);
  return value;
}

UnicodeString ReadText(IXMLNode& node, const char16_t* name, const UnicodeString& def) {
  UnicodeString text;
  return Present(node, name, text) ? text : def;
}

void WriteInt(IXMLNode& node, const char16_t* name, Int64 value) { node.SetAttribute(name, IntToStr(value)); }
void WriteFloat(IXMLNode& node, const char16_t* name, double value) { node.SetAttribute(name, FloatText(value)); }
void WriteBool(IXMLNode& node, const char16_t* name, bool value) { node.SetAttribute(name, value ? u"1" : u"0"); }
void WriteColor(IXMLNode& node, const char16_t* name, Cardinal value) { node.SetAttribute(name, ColorText(value)); }
void WriteText(IXMLNode& node, const char16_t* name, const UnicodeString& value) { node.SetAttribute(name, value); }

std::vector<IXMLNodePtr> ChildElements(IXMLNode& node) {
  std::vector<IXMLNodePtr> result;
  // Line breaks and comments between tags are nodes as well, so the type test keeps them out of
  // the list.
  for (IXMLNodePtr child = node.GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE) result.push_back(child);
  return result;
}

IXMLNodePtr FindChild(IXMLNode& node, const UnicodeString& name) {
  for (IXMLNodePtr child = node.GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE && child->GetNodeName() == name) return child;
  return nullptr;
}

// ---- Paths -------------------------------------------------------------------------------

namespace {

UnicodeString FolderWithSlash(const UnicodeString& folder) {
  // The slash makes the prefix test in Below stop at a folder name: "/p/show" without it would
  // also claim "/p/show2/a.jpg". An empty folder stays empty and so matches nothing.
  return folder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(folder);
}

// path relative to folder when it lies below it; "" otherwise.
UnicodeString Below(const UnicodeString& folder, const UnicodeString& path) {
  // A folder of one character is the root "/", which would make every absolute path relative. The
  // folder itself is no match either, so "" can only mean "not below". With "/p/show/", the path
  // "/p/show/img/a.jpg" gives "img/a.jpg".
  if (folder.size() > 1 && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
    return path.substr(folder.size());
  return UnicodeString();
}

// The shipped resources (styles, clip art, effects, title and menu
// templates) live in these folders of the program's folder. The project
// file names them from there ("library:Resource/StyleRes/x.swf"), so that a
// project still finds them once the program is installed elsewhere.
constexpr char16_t kLibraryMark[] = u"library:";
constexpr const char16_t* kLibraryFolders[] = {u"Resource/", u"MenuRes/", u"OLRes/"};

UnicodeString BelowLibrary(const UnicodeString& path) {
  const UnicodeString rest = Below(FolderWithSlash(ComMgrProgramFolder()), path);
  for (const char16_t* folder : kLibraryFolders)
    if (rest.rfind(folder, 0) == 0) return rest;
  return UnicodeString();
}

// A resource recorded by the absolute path of another installation: the
// same file below this program's library folders, "" when there is none.
UnicodeString InThisLibrary(const UnicodeString& path) {
  for (const char16_t* folder : kLibraryFolders) {
    // The last match counts, since the other installation may itself lie below a folder of that
    // name: "/x/Resource/app/Resource/StyleRes/a.swf" gives "Resource/StyleRes/a.swf". One is
    // added to the position to drop the slash that the program folder already ends with.
    const size_t at = path.rfind(UnicodeString(u"/") + folder);
    if (at == UnicodeString::npos) continue;
    const UnicodeString here = FolderWithSlash(ComMgrProgramFolder()) + path.substr(at + 1);
    if (WideFileExists(here)) return here;
  }
  return UnicodeString();
}

}  // namespace

TSaveContext::TSaveContext(const UnicodeString& projectFolder, bool relative, const UnicodeString& recordedFolder)
    : folder_(FolderWithSlash(projectFolder)), relative_(relative), recorded_(FolderWithSlash(recordedFolder)) {
  // Both already end in a slash, so "/p/show" and "/p/show/" count as the same folder here.
  if (recorded_ == folder_) recorded_.clear();
  // The folder by what it is: files reached through another spelling of it
  // (a link to it, or the real path of a folder named through a link) lie
  // below it too.
  if (relative_ && !folder_.empty()) realFolder_ = FolderWithSlash(WideCanonicalPath(folder_));
}

UnicodeString TSaveContext::StorePath(const UnicodeString& path) const {
  if (path.empty()) return path;
  UnicodeString normal = NormalizePathDelimiters(path);
  if (!remap_.empty()) {
    // The keys have to be in normalised form to match. The replacement is made before the relative
    // test, so it holds for absolute storing too.
    auto it = remap_.find(normal);
    if (it != remap_.end()) normal = it->second;
  }
  if (!relative_) return normal;
  UnicodeString stored = Below(folder_, normal);
  // Tried only after the plain comparison fails; both sides are canonical, so a link in either one
  // does not hide the match.
  if (stored.empty() && !realFolder_.empty()) stored = Below(realFolder_, WideCanonicalPath(normal));
  // Works on loading because Candidate tries savedFolder_ when the file is not beside the project
  // file.
  if (stored.empty()) stored = Below(recorded_, normal);
  if (stored.empty())
    if (const UnicodeString shipped = BelowLibrary(normal); !shipped.empty()) stored = kLibraryMark + shipped;
  return stored.empty() ? normal : stored;
}

struct TLoadContext::TNameIndex {
  // A multimap, as the same file name may turn up in several folders; Search then chooses by size.
  std::multimap<UnicodeString, UnicodeString> byName;  // file name -> full path
};

TLoadContext::TLoadContext(const UnicodeString& fileFolder, const UnicodeString& savedFolder, bool verify,
                           int searchDepth)
    : fileFolder_(WideIncludeTrailingBackslash(fileFolder)),
      savedFolder_(savedFolder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(savedFolder)),
      verify_(verify),
      searchDepth_(searchDepth) {}

// Defined here, where TNameIndex is complete; the unique_ptr could not delete it from the header.
TLoadContext::~TLoadContext() = default;

namespace {
bool IsAbsolute(const UnicodeString& path) { return !path.empty() && path[0] == u'/'; }

Int64 FileSizeOf(const UnicodeString& path) {
  struct stat st;
  // -1 for a folder or a missing file never equals a known size, whereas 0 is a real size.
  if (::stat(UTF8Encode(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}
}  // namespace

UnicodeString TLoadContext::Candidate(const UnicodeString& stored, bool& found) const {
  const UnicodeString path = NormalizePathDelimiters(stored);
  found = false;
  if (path.rfind(kLibraryMark, 0) == 0) {
    // std::size counts the closing zero of the array, so 9 - 1 skips the eight characters of
    // "library:".
    const UnicodeString shipped = FolderWithSlash(ComMgrProgramFolder()) + path.substr(std::size(kLibraryMark) - 1);
    found = !verify_ || WideFileExists(shipped);
    return shipped;
  }
  if (IsAbsolute(path)) {
    found = !verify_ || WideFileExists(path);
    if (!found)
      if (const UnicodeString here = InThisLibrary(path); !here.empty()) {
        found = true;
        return here;
      }
    return path;
  }
  const UnicodeString here = fileFolder_ + path;
  // Without verify_ the first guess is taken and the disk is left alone, so the saved folder is
  // tried only when verifying.
  if (!verify_ || WideFileExists(here)) {
    found = true;
    return here;
  }
  if (!savedFolder_.empty()) {
    const UnicodeString there = savedFolder_ + path;
    if (WideFileExists(there)) {
      found = true;
      return there;
    }
  }
  return here;
}

UnicodeString TLoadContext::Search(const UnicodeString& name, Int64 size) {
  if (searchDepth_ <= 0 || name.empty()) return UnicodeString();
  // Built at the first file not found and kept for the whole load, so a file that appears later is
  // not seen.
  if (!index_) {
    index_ = std::make_unique<TNameIndex>();
    // A bounded walk: deep or huge trees are not searched further.
    constexpr size_t kMaxEntries = 50000;
    // Used as a stack of folders with their depth. A searchDepth_ of 1 covers the file folder and
    // its direct subfolders.
    std::vector<std::pair<UnicodeString, int>> folders{{fileFolder_, 0}};
    size_t seen = 0;
    while (!folders.empty() && seen < kMaxEntries) {
      auto [folder, depth] = folders.back();
      folders.pop_back();
      TWideSearchRec rec;
      if (WideFindFirst(folder + u"*", faDirectory, rec) != 0) continue;
      do {
        if (rec.Name == u"." || rec.Name == u"..") continue;
        ++seen;
        if (rec.Attr & faDirectory) {
          if (depth + 1 <= searchDepth_) folders.push_back({folder + rec.Name + u"/", depth + 1});
        } else {
          index_->byName.emplace(rec.Name, folder + rec.Name);
        }
      } while (WideFindNext(rec) == 0 && seen < kMaxEntries);
      // Also reached when the entry limit ends the loop early, so the open search is closed either
      // way.
      WideFindClose(rec);
    }
  }
  // The name must match exactly. With a known size a file of the same name but other length is
  // passed over; with a negative size the first one indexed wins.
  auto [first, last] = index_->byName.equal_range(name);
  for (auto it = first; it != last; ++it)
    if (size < 0 || FileSizeOf(it->second) == size) return it->second;
  return UnicodeString();
}

UnicodeString TLoadContext::ResolveMedia(const UnicodeString& stored, Int64 knownSize) {
  if (stored.empty()) return stored;
  bool found;
  UnicodeString path = Candidate(stored, found);
  if (found) return path;
  const UnicodeString moved = Search(WideExtractFileName(path), knownSize);
  if (!moved.empty()) {
    ModelLog(u"media file found in another folder: " + moved);
    return moved;
  }
  // A picture the program made (a photo as it is shown, with its edits,
  // kept in the Temp or Rotated folder of the project) is made again from
  // the photo's own file when it is gone: nothing of the user's is missing.
  for (const UnicodeString& folder : {fileFolder_, savedFolder_}) {
    // A stored absolute path can still point into the folder the project was saved from, so both
    // folders are tested.
    const UnicodeString below = WidePathBelow(path, folder);
    if (StartsText(u"Temp/", below) || StartsText(u"Rotated/", below)) {
      ModelLog(u"working picture gone: " + path);
      return path;
    }
  }
  // A photo used ten times is listed and logged once, in the order files were first missed.
  for (const UnicodeString& m : missing_)
    if (m == path) return path;
  missing_.push_back(path);
  ModelLog(u"media file missing: " + path);
  return path;
}

UnicodeString TLoadContext::ResolveOther(const UnicodeString& stored) {
  if (stored.empty()) return stored;
  bool found;
  // The found flag is dropped: no search by name and no entry in missing_, just the first guess or
  // a better one.
  return Candidate(stored, found);
}

void TLoadContext::NoteMissingResource(Integer status, const UnicodeString& path) {
  // The first problem decides the status; later ones are only logged.
  if (status_ == lsOK) status_ = status;
  ModelLog(u"resource missing: " + path);
}

}  // namespace pm
