/*
 * Implements the project document of a slideshow program: its settings, its slideshow list, and
 * opening, saving, importing and backing up. Everything that belongs to one open project sits in a
 * TDocumentState, while options and the scratch folder stay in TProjectDocument and outlive it.
 * New and Open fill a fresh state and move it into place at the end, so a failure leaves the
 * current project as it was. Save, SaveTempCopy and Backup turn the state into bytes with
 * SerializeProject. The interface methods are noexcept, so work that may throw runs inside Guard,
 * which gives back an HRESULT.
 */
#include "projectmodel/ProjectDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/DiskSpace.h"
#include "core/FileContent.h"
#include "projectmodel/MediaProbe.h"
#include "core/WideFileUtils.h"

namespace pm {

namespace {

HRESULT SetString(UnicodeString& field, const WideString& value) {
  return Guard([&] {
    field = value;
    return S_OK;
  });
}

HRESULT SetFlag(bool& field, WordBool value) {
  field = value != 0;
  return S_OK;
}

// Stores the value lowest byte first whatever the machine's own byte order: 258 becomes the bytes
// 2, 1, 0, 0. The offset is not checked, so offset + 3 must lie inside the record.
void PutInt32(std::array<Byte, EncodeFormatRecordSize>& record, size_t offset, Integer value) {
  // Shifting an unsigned copy gives a negative value its plain two's complement bytes.
  const auto v = static_cast<std::uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<Byte>(v >> (8 * i));
}

UnicodeString FolderOf(const UnicodeString& path) { return WideIncludeTrailingBackslash(WideExtractFileDir(path)); }

// A project's own file, which names the project by its place; other files
// (auto-save and recovery copies) are copies of a project that lives elsewhere.
bool IsProjectFile(const UnicodeString& path) { return SameText(WideExtractFileExt(path), u".kvr"); }

// What a failed write of the project says: a full disk apart from the rest.
HRESULT WriteFailure(int error) { return IsDiskFullError(error) ? E_PROJECT_DISKFULL : E_FAIL; }

// Gives -1 for a path that is missing or is not a regular file, so a caller that adds sizes up has
// to filter that value first, as GetBackupInfo does.
Int64 SizeOf(const UnicodeString& path) {
  struct stat st;
  if (::stat(UTF8Encode(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------------

TProjectSettings::TProjectSettings() {
  PutInt32(Encode, 32, 3);  // aspect 16:9
  PutInt32(Encode, 60, 1);  // resize mode: fit
}

HRESULT TProjectSettings::GetProjectName(WideString* name) noexcept { return PutOut(name, Name); }

HRESULT TProjectSettings::SetProjectName(const WideString& name) noexcept {
  if (!IsValidFileName(name)) return E_INVALIDARG;
  return SetString(Name, name);
}

HRESULT TProjectSettings::GetProjectFolder(WideString* folder) noexcept { return PutOut(folder, Folder); }

// The stored folder is either empty or ends in a delimiter. GetTempFolder relies on this when it
// appends "Temp/" directly.
HRESULT TProjectSettings::SetProjectFolder(const WideString& folder) noexcept {
  return Guard([&] {
    Folder = folder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(NormalizePathDelimiters(folder));
    return S_OK;
  });
}

// A chosen temp folder wins. Without one the answer is derived from the project folder, so
// "/home/p/" gives "/home/p/Temp/", and with neither set it is empty. The derived value is not
// stored, so it follows the project when Save changes the folder.
HRESULT TProjectSettings::GetTempFolder(WideString* folder) noexcept {
  if (!folder) return E_POINTER;
  return Guard([&] {
    *folder = !TempFolder.empty() ? TempFolder : Folder.empty() ? UnicodeString() : Folder + u"Temp/";
    return S_OK;
  });
}

HRESULT TProjectSettings::SetTempFolder(const WideString& folder) noexcept {
  return Guard([&] {
    TempFolder = folder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(NormalizePathDelimiters(folder));
    return S_OK;
  });
}

HRESULT TProjectSettings::GetOutputFolder(WideString* folder) noexcept { return PutOut(folder, OutputFolder); }
// Kept exactly as given, unlike the project and temp folders: no delimiter is added, so code that
// joins a file name to it must not count on one.
HRESULT TProjectSettings::SetOutputFolder(const WideString& folder) noexcept { return SetString(OutputFolder, folder); }
HRESULT TProjectSettings::GetIsoFile(WideString* path) noexcept { return PutOut(path, IsoFile); }
HRESULT TProjectSettings::SetIsoFile(const WideString& path) noexcept { return SetString(IsoFile, path); }

// The record crosses the interface as raw bytes with no length, so the caller's buffer must hold
// at least Encode.size() bytes. The same goes for SetEncodeFormat, which reads that many.
HRESULT TProjectSettings::GetEncodeFormat(void* record) noexcept {
  if (!record) return E_POINTER;
  std::memcpy(record, Encode.data(), Encode.size());
  return S_OK;
}

HRESULT TProjectSettings::SetEncodeFormat(const void* record) noexcept {
  if (!record) return E_POINTER;
  std::memcpy(Encode.data(), record, Encode.size());
  return S_OK;
}

HRESULT TProjectSettings::GetMenuEnabled(WordBool* on) noexcept { return PutOut(on, ToWordBool(MenuEnabled)); }
HRESULT TProjectSettings::SetMenuEnabled(WordBool on) noexcept { return SetFlag(MenuEnabled, on); }
HRESULT TProjectSettings::GetLoop(WordBool* on) noexcept { return PutOut(on, ToWordBool(Loop)); }
HRESULT TProjectSettings::SetLoop(WordBool on) noexcept { return SetFlag(Loop, on); }
HRESULT TProjectSettings::GetMakeIso(WordBool* on) noexcept { return PutOut(on, ToWordBool(MakeIso)); }
HRESULT TProjectSettings::SetMakeIso(WordBool on) noexcept { return SetFlag(MakeIso, on); }
HRESULT TProjectSettings::GetBurn(WordBool* on) noexcept { return PutOut(on, ToWordBool(Burn)); }
HRESULT TProjectSettings::SetBurn(WordBool on) noexcept { return SetFlag(Burn, on); }
HRESULT TProjectSettings::GetVolumeLabel(WideString* label) noexcept { return PutOut(label, VolumeLabel); }
HRESULT TProjectSettings::SetVolumeLabel(const WideString& label) noexcept { return SetString(VolumeLabel, label); }
HRESULT TProjectSettings::SetBurnerName(const WideString& name) noexcept { return SetString(BurnerName, name); }
HRESULT TProjectSettings::GetBurnerName(WideString* name) noexcept { return PutOut(name, BurnerName); }
HRESULT TProjectSettings::GetMakeFolder(WordBool* on) noexcept { return PutOut(on, ToWordBool(MakeFolder)); }
HRESULT TProjectSettings::SetMakeFolder(WordBool on) noexcept { return SetFlag(MakeFolder, on); }
HRESULT TProjectSettings::GetCopies(Integer* copies) noexcept { return PutOut(copies, Copies); }

// A value outside 1 to 99 is refused and the old one stays. Load pulls such a value from a file
// into the range instead, so a file with odd numbers still opens.
HRESULT TProjectSettings::SetCopies(Integer copies) noexcept {
  if (copies < 1 || copies > 99) return E_INVALIDARG;
  Copies = copies;
  return S_OK;
}

HRESULT TProjectSettings::GetTVStandard(Integer* norm) noexcept { return PutOut(norm, TVStandard); }

HRESULT TProjectSettings::SetTVStandard(Integer norm) noexcept {
  if (norm < 0 || norm > 2) return E_INVALIDARG;
  TVStandard = norm;
  return S_OK;
}

// Writes three groups, "paths", "encode" and "disc", which Load looks up by the same names. The
// project's name and folder are not among them: SerializeProject gets those separately as the
// place of the project.
void TProjectSettings::Save(IXMLNode& node, TSaveContext& context) const {
  IXMLNodePtr paths = node.AddChild(u"paths");
  // This path goes through the context, which Load undoes with ResolveOther. The output folder and
  // the iso path are written as they stand, and each pair must stay matched.
  WriteText(*paths, u"temp", context.StorePath(TempFolder));
  WriteText(*paths, u"output", OutputFolder);
  WriteText(*paths, u"iso", IsoFile);
  IXMLNodePtr encode = node.AddChild(u"encode");
  UnicodeString hex;
  static const char16_t digits[] = u"0123456789ABCDEF";
  // Two digits a byte, high half first: 0x3C gives 3 and 12, written as "3C". Load rebuilds it as
  // 3 * 16 + 12.
  for (Byte b : Encode) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  WriteText(*encode, u"record", hex);
  IXMLNodePtr disc = node.AddChild(u"disc");
  WriteBool(*disc, u"menu", MenuEnabled);
  WriteBool(*disc, u"loop", Loop);
  WriteBool(*disc, u"iso", MakeIso);
  WriteBool(*disc, u"burn", Burn);
  WriteText(*disc, u"label", VolumeLabel);
  WriteText(*disc, u"burner", BurnerName);
  WriteBool(*disc, u"folder", MakeFolder);
  WriteInt(*disc, u"copies", Copies);
  // Written once chosen: a project without it reads as before.
  if (TVStandard != 0) WriteInt(*disc, u"norm", TVStandard);
}

// A group missing from the file leaves its fields at the values they had, which for a new object
// are the constructor's. Inside a group that is present, a missing entry of "disc" takes the
// default given in its read call.
void TProjectSettings::Load(IXMLNode& node, TLoadContext& context) {
  if (IXMLNodePtr paths = FindChild(node, u"paths")) {
    const UnicodeString temp = ReadText(*paths, u"temp");
    // An empty entry must stay empty, since GetTempFolder takes that as the sign to derive the
    // folder; adding a delimiter to it would make it look chosen.
    TempFolder = temp.empty() ? temp : WideIncludeTrailingBackslash(context.ResolveOther(temp));
    OutputFolder = ReadText(*paths, u"output");
    IsoFile = ReadText(*paths, u"iso");
  }
  if (IXMLNodePtr encode = FindChild(node, u"encode")) {
    const UnicodeString hex = ReadText(*encode, u"record");
    // The length must match exactly before the loop below indexes two digits for each byte. A
    // shorter text would be read past its end.
    if (hex.size() != Encode.size() * 2) throw EProjectFormat(u"bad output settings record");
    auto nibble = [](char16_t c) -> int {
      if (c >= u'0' && c <= u'9') return c - u'0';
      if (c >= u'A' && c <= u'F') return c - u'A' + 10;
      if (c >= u'a' && c <= u'f') return c - u'a' + 10;
      throw EProjectFormat(u"bad output settings record");
    };
    for (size_t i = 0; i < Encode.size(); ++i)
      Encode[i] = static_cast<Byte>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  }
  if (IXMLNodePtr disc = FindChild(node, u"disc")) {
    MenuEnabled = ReadBool(*disc, u"menu", true);
    Loop = ReadBool(*disc, u"loop", false);
    MakeIso = ReadBool(*disc, u"iso", false);
    Burn = ReadBool(*disc, u"burn", true);
    VolumeLabel = ReadText(*disc, u"label");
    BurnerName = ReadText(*disc, u"burner");
    MakeFolder = ReadBool(*disc, u"folder", false);
    Copies = std::clamp(ReadInt32(*disc, u"copies", 1), 1, 99);
    TVStandard = ReadInt32(*disc, u"norm", 0);
    // An unknown value falls back to 0, the value for which Save writes no entry, rather than to
    // the nearest limit as with the copies.
    if (TVStandard < 0 || TVStandard > 2) TVStandard = 0;
  }
}

// ---- Slideshow list ------------------------------------------------------------------------

TTimelineMgr::~TTimelineMgr() {
  // Slideshows are counted references and can outlive the list in a caller's hands. Clearing the
  // back pointer keeps them from pointing at a destroyed manager and lets another list take them
  // in.
  for (auto& slideshow : slideshows_) slideshow->SetManager(nullptr);
}

// Compares by identity, not content, and gives -1 when the slideshow is not in this list.
Integer TTimelineMgr::IndexOfSlideshow(const TSlideshow* slideshow) const {
  for (size_t i = 0; i < slideshows_.size(); ++i)
    if (slideshows_[i].Get() == slideshow) return static_cast<Integer>(i);
  return -1;
}

HRESULT TTimelineMgr::GetCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(slideshows_.size()));
}

HRESULT TTimelineMgr::GetCurrentIndex(Integer* index) noexcept { return PutOut(index, current_); }

HRESULT TTimelineMgr::SetCurrentIndex(Integer index) noexcept {
  // The value -1 is allowed and means that no slideshow is current, which is the one valid choice
  // for an empty list.
  if (index < -1 || index >= static_cast<Integer>(slideshows_.size())) return E_INVALIDARG;
  current_ = index;
  return S_OK;
}

HRESULT TTimelineMgr::GetItem(Integer index, ITimeline** slideshow) noexcept {
  if (!slideshow) return E_POINTER;
  *slideshow = nullptr;
  if (index < 0 || index >= static_cast<Integer>(slideshows_.size())) return E_INVALIDARG;
  return PutRef<ITimeline>(slideshow, slideshows_[static_cast<size_t>(index)].Get());
}

HRESULT TTimelineMgr::Append(ITimeline* slideshow) noexcept {
  return Insert(static_cast<Integer>(slideshows_.size()), slideshow);
}

// The index may equal the count, which appends. A slideshow that already has a manager is refused,
// so it sits in one list at a time; to move it between lists, Delete it from the old one first.
HRESULT TTimelineMgr::Insert(Integer index, ITimeline* slideshow) noexcept {
  TSlideshow* s = SlideshowOf(slideshow);
  if (!s || s->Manager() || index < 0 || index > static_cast<Integer>(slideshows_.size())) return E_INVALIDARG;
  return Guard([&] {
    // The insertion comes first because it can throw. If it does, the slideshow has not yet been
    // marked as belonging here.
    slideshows_.insert(slideshows_.begin() + index, TComPtr<TSlideshow>(s));
    s->SetManager(this);
    s->SetContext(context_);  // a slideshow of another project joins this one
    // Keeps the same slideshow current after the shift: with 2 current, inserting at 1 makes it 3.
    // A current index of -1 stays, as index is at least 0 here.
    if (current_ >= index) ++current_;
    return S_OK;
  });
}

HRESULT TTimelineMgr::Delete(Integer index) noexcept {
  const Integer count = static_cast<Integer>(slideshows_.size());
  if (index < 0 || index >= count) return E_INVALIDARG;
  // Has to come before the erase, which may drop the last reference to the slideshow.
  slideshows_[static_cast<size_t>(index)]->SetManager(nullptr);
  slideshows_.erase(slideshows_.begin() + index);
  // When the current slideshow goes, its successor takes over, or the new last one if there is
  // none. The count is from before the erase, so count - 2 is the new last index: deleting 2 of
  // three gives min(2, 1) = 1, and deleting the sole slideshow gives min(0, -1) = -1.
  if (current_ == index)
    current_ = std::min(index, count - 2);
  else if (current_ > index)
    --current_;
  return S_OK;
}

// The target is the position in the finished list, not in the list before removal. Moving 0 to 2
// in A, B, C leaves B, C after the erase and gives B, C, A.
HRESULT TTimelineMgr::Move(Integer from, Integer to) noexcept {
  const Integer count = static_cast<Integer>(slideshows_.size());
  if (from < 0 || from >= count || to < 0 || to >= count) return E_INVALIDARG;
  if (from == to) return S_OK;
  // Remembers which slideshow is current rather than its index, so the index can be looked up
  // again however the move shifted it.
  TSlideshow* currentShow = current_ >= 0 ? slideshows_[static_cast<size_t>(current_)].Get() : nullptr;
  // This reference keeps the slideshow alive between the erase and the insert.
  TComPtr<TSlideshow> moved = slideshows_[static_cast<size_t>(from)];
  slideshows_.erase(slideshows_.begin() + from);
  slideshows_.insert(slideshows_.begin() + to, moved);
  if (currentShow) current_ = IndexOfSlideshow(currentShow);
  return S_OK;
}

HRESULT TTimelineMgr::IndexOf(ITimeline* slideshow, Integer* index) noexcept {
  return PutOut(index, IndexOfSlideshow(SlideshowOf(slideshow)));
}

// The new slideshow shares this project's context but is not put in the list. The caller does that
// with Append or Insert.
HRESULT TTimelineMgr::CreateSlideshow(ITimeline** slideshow) noexcept {
  if (!slideshow) return E_POINTER;
  *slideshow = nullptr;
  return Guard([&] { return CreateFromObject(new TSlideshow(context_), slideshow); });
}

void TTimelineMgr::Save(IXMLNode& node, TSaveContext& context) const {
  WriteInt(node, u"current", current_);
  for (const auto& slideshow : slideshows_) slideshow->Save(*node.AddChild(u"slideshow"), context);
}

// Appends to the list in file order and returns false when the sink asks to stop. The list is then
// partly filled and the current index not yet read, so the caller has to discard the whole state.
bool TTimelineMgr::Load(IXMLNode& node, TLoadContext& context, IProgressSink* sink) {
  // The slideshows are gathered first because the sink needs their number before the first step.
  std::vector<IXMLNodePtr> children;
  for (const IXMLNodePtr& child : ChildElements(node))
    if (child->GetNodeName() == u"slideshow") children.push_back(child);
  if (sink) sink->BeginProgress(static_cast<Integer>(children.size()));
  for (size_t i = 0; i < children.size(); ++i) {
    TComPtr<TSlideshow> slideshow(new TSlideshow(context_));
    slideshow->Load(*children[i], context);
    slideshow->SetManager(this);
    slideshows_.push_back(slideshow);
    if (sink && sink->StepProgress(static_cast<Integer>(i + 1)) != S_OK) return false;
  }
  current_ = ReadInt32(node, u"current", slideshows_.empty() ? -1 : 0);
  // An index that does not fit the slideshows read falls back to the first one, or to -1 when
  // there are none.
  if (current_ < -1 || current_ >= static_cast<Integer>(slideshows_.size())) current_ = slideshows_.empty() ? -1 : 0;
  return true;
}

// ---- Document state ------------------------------------------------------------------------

TDocumentState::TDocumentState(const TModelContext& options)
    : Context(std::make_shared<TModelContext>(options)),
      Settings(new TProjectSettings),
      Timelines(new TTimelineMgr(Context)),
      Menus(new TDVDMenuMgr) {
  // The options are copied, so the count of changes they carry must be reset for this document.
  // The context is shared with the slideshow list, whose initializer uses it, so the Context
  // member has to be declared before Timelines.
  Context->ChangeCount = 0;
}

// A file used several times can appear several times here. Callers that need each file once filter
// the list themselves.
std::vector<UnicodeString> TDocumentState::Files() const {
  std::vector<UnicodeString> files;
  for (const auto& slideshow : Timelines->Slideshows()) slideshow->CollectFiles(files);
  Menus->CollectFiles(files);
  return files;
}

// The visitor gets a reference to the stored path and may rewrite it. CopyWorkingFiles uses this
// to collect paths, and Save uses it to point them at their copies.
void TDocumentState::VisitPaths(const TPathVisitor& visit) {
  visit(Settings->TempFolder);
  for (const auto& slideshow : Timelines->Slideshows()) slideshow->VisitPaths(visit);
  Menus->VisitPaths(visit);
}

// After Open, this pairs the folder where the project is now with the name and folder its file
// recorded. A file that recorded "Trip" in "/a/" and was opened as "/b/Tour.kvr" gives "/b/",
// "Trip", "/a/". Once Save has written a project file, the recorded place is cleared and the
// current one is used throughout.
TFilePlace TDocumentState::Place() const {
  if (OpenedPlace) return {Settings->Folder, OpenedPlace->Name, OpenedPlace->Folder};
  return {Settings->Folder, Settings->Name, Settings->Folder};
}

// True in standard mode as soon as one main track holds an item that is not a style. It reads
// Mode, so the mode must be set before asking.
bool TDocumentState::WantsArranging() const {
  if (Mode != pmStandard) return false;
  for (const auto& slideshow : Timelines->Slideshows())
    for (const TElementRef& e : slideshow->MainTrack()->Items())
      if (e->Type() != mtStyle) return true;
  return false;
}

// ---- Document ------------------------------------------------------------------------------

TProjectDocument::TProjectDocument() : state_(options_) {}

HRESULT TProjectDocument::New(const WideString& projectFolder) noexcept {
  return Guard([&] {
    TDocumentState fresh(options_);
    if (!projectFolder.empty()) fresh.Settings->SetProjectFolder(projectFolder);
    // CopyWorkingFiles later looks in this folder for files to take along, so it follows the
    // folder the project works in.
    fresh.WorkFolder = fresh.Settings->Folder;
    state_ = std::move(fresh);
    return S_OK;
  });
}

HRESULT TProjectDocument::Open(const WideString& path, IProgressSink* sink) noexcept {
  return Guard([&] {
    TDocumentState loaded(options_);
    const HRESULT hr = ParseProject(path, fileOptions_, sink, loaded);
    if (sink) sink->EndProgress(hr);
    if (FAILED(hr)) return hr;
    // The recorded folder and name must be caught before the lines below replace them, since Place
    // still needs them.
    loaded.OpenedPlace = TDocumentState::TOpenedPlace{loaded.Settings->Folder, loaded.Settings->Name};
    // A project file names its own folder and name; copies elsewhere
    // (recovery files) keep the ones they were saved with.
    if (IsProjectFile(path)) {
      loaded.Settings->Folder = FolderOf(path);
      loaded.Settings->Name = WideChangeFileExt(WideExtractFileName(path), u"");
    }
    loaded.WorkFolder = loaded.Settings->Folder;
    state_ = std::move(loaded);
    return S_OK;
  });
}

// The folder and name change before the project is serialized and are put back if copying or
// writing fails. Working files are copied before the write because the written paths must name the
// copies. The paths in memory change last, so a failed save leaves the project using its old
// files.
HRESULT TProjectDocument::Save(const WideString& path, IProgressSink* sink) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    if (sink) sink->BeginProgress(1);
    const UnicodeString folder = FolderOf(path);
    const UnicodeString name = WideChangeFileExt(WideExtractFileName(path), u"");
    const UnicodeString oldFolder = state_.Settings->Folder, oldName = state_.Settings->Name;
    state_.Settings->Folder = folder;
    state_.Settings->Name = name;
    UnicodeString error;
    HRESULT hr = S_OK;
    if (!WideDirectoryExists(folder)) WideForceDirectories(folder);
    // A project file in another folder stands on its own: the working files
    // of its old folder go along (copied: the old project may still use them).
    std::map<UnicodeString, UnicodeString> moved;
    if (IsProjectFile(path) && !CopyWorkingFiles(folder, moved)) hr = WriteFailure(errno);
    if (SUCCEEDED(hr)) {
      const std::string bytes = SerializeProject(state_, {folder, name, folder}, fileOptions_.RelativePaths, moved);
      if (!WriteFileAtomic(path, bytes, error)) {
        // The error code is read before logging, which could overwrite it.
        hr = WriteFailure(errno);
        ModelLog(u"cannot save the project \"" + path + u"\": " + error);
      }
    }
    if (FAILED(hr)) {
      // Removes the copies this call made; the originals were never touched.
      for (const auto& [from, to] : moved) WideDeleteFile(to);
      state_.Settings->Folder = oldFolder;
      state_.Settings->Name = oldName;
    } else if (IsProjectFile(path)) {
      // A copy holds what its file held: what was found out about the file
      // holds for the copy, and the next copy of the project records it.
      for (const auto& [from, to] : moved) {
        TFileStamp stamp;
        TProbeInfo probed;
        if (CachedProbe(from, stamp, probed)) RememberProbe(to, stamp, probed);
      }
      state_.OpenedPlace.reset();  // its file records where the project is now
      // Exchanges each path that was copied for its copy. Paths not in the map, such as media
      // outside the working folders, stay as they are.
      state_.VisitPaths([&](UnicodeString& file) {
        if (auto it = moved.find(file); it != moved.end()) file = it->second;
      });
      state_.WorkFolder = folder;
    }
    if (sink) {
      if (SUCCEEDED(hr)) sink->StepProgress(1);
      sink->EndProgress(hr);
    }
    return hr;
  });
}

// Copies the files under "Temp/" and "Rotated/" of the old work folder and the scratch folder to
// the same place below the new one: "/old/Temp/a.png" becomes "/new/Temp/a.png". On failure the
// map still lists the copies already made, which Save needs to delete them.
bool TProjectDocument::CopyWorkingFiles(const UnicodeString& folder, std::map<UnicodeString, UnicodeString>& copied) {
  // The folders the working files may lie in, each by what it is (a folder
  // reached through a link is the same folder).
  std::vector<UnicodeString> sources;
  for (const UnicodeString& from : {state_.WorkFolder, scratch_}) {
    // Saving into the folder already in use needs no copies from it, so that folder is no source.
    if (from.empty() || WideSameFile(from, folder)) continue;
    bool known = false;
    for (const UnicodeString& source : sources) known = known || WideSameFile(source, from);
    if (!known) sources.push_back(WideIncludeTrailingBackslash(from));
  }
  if (sources.empty()) return true;
  std::vector<UnicodeString> files;
  state_.VisitPaths([&](UnicodeString& file) { files.push_back(file); });
  std::set<UnicodeString> taken;
  for (const UnicodeString& file : files) {
    // A file the project uses in several places is copied once and shares one entry in the map.
    if (file.empty() || copied.count(file)) continue;
    UnicodeString sub;
    // The part below the source must be longer than the folder name itself, so the path "Temp/"
    // alone, as a temp folder setting may be, is not taken for a file.
    for (const UnicodeString& from : sources) {
      const UnicodeString below = WidePathBelow(file, from);
      for (const char16_t* name : {u"Temp/", u"Rotated/"})
        if (below.size() > std::char_traits<char16_t>::length(name) && StartsText(name, below)) sub = below;
      if (!sub.empty()) break;
    }
    if (sub.empty() || !WideFileExists(file)) continue;
    UnicodeString target = folder + sub;
    // Never over a file of the folder's own.
    const UnicodeString base = WideChangeFileExt(target, u""), ext = WideExtractFileExt(target);
    // The condition both tests and reserves the name: a target that exists on disk or was given
    // out in this call gets the next number, as in "a (2).png".
    for (int n = 2; WideFileExists(target) || !taken.insert(target).second; ++n)
      target = base + u" (" + IntToStr(n) + u")" + ext;
    WideForceDirectories(WideExtractFilePath(target));
    if (!WideCopyFile(file, target, true)) {
      // Save turns errno into its result to tell a full disk from other failures, so it has to
      // survive the logging.
      const int error = errno;
      ModelLog(u"cannot copy the working file \"" + file + u"\" to \"" + target + u"\"");
      errno = error;
      return false;
    }
    copied[file] = target;
  }
  return true;
}

// Writes the project without changing the document: folder, name and paths stay, no working files
// are copied, and the recorded place remains in force.
HRESULT TProjectDocument::SaveTempCopy(const WideString& path) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    UnicodeString error;
    const std::string bytes = SerializeProject(state_, state_.Place(), fileOptions_.RelativePaths);
    if (!WriteFileAtomic(path, bytes, error)) {
      ModelLog(u"cannot save the project copy \"" + path + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

// Splits the project's files by whether they exist, each path once and in order of first use.
// GetBackupInfo and Backup share it, so they agree on what counts as a file to copy.
void TProjectDocument::BackupFiles(std::vector<UnicodeString>& files, std::vector<UnicodeString>& missing) const {
  std::set<UnicodeString> seen;
  for (const UnicodeString& file : state_.Files()) {
    if (!seen.insert(file).second) continue;
    (WideFileExists(file) ? files : missing).push_back(file);
  }
}

HRESULT TProjectDocument::GetBackupInfo(TProjectBackupInfo* info) noexcept {
  if (!info) return E_POINTER;
  return Guard([&] {
    std::vector<UnicodeString> files, missing;
    BackupFiles(files, missing);
    TProjectBackupInfo result;
    result.FileCount = static_cast<Integer>(files.size());
    result.MissingCount = static_cast<Integer>(missing.size());
    // A file can vanish after the check for its existence; its size of -1 then counts as 0 instead
    // of lowering the sum.
    for (const UnicodeString& file : files) result.MediaBytes += std::max<Int64>(0, SizeOf(file));
    // Measured by serializing the project with its present paths. Backup writes other paths, so
    // its file may differ somewhat in size.
    result.ProjectBytes =
        static_cast<Int64>(SerializeProject(state_, state_.Place(), fileOptions_.RelativePaths).size());
    result.TotalBytes = result.MediaBytes + result.ProjectBytes;
    *info = result;
    return S_OK;
  });
}

// Copies the media into a folder beside the backup file, so "/b/Trip.kvr" gets "/b/Trip Media/",
// then writes a project that refers to the copies. The open document itself keeps its own paths,
// and missing files are left out of the copying.
HRESULT TProjectDocument::Backup(const WideString& path, IProgressSink* sink) noexcept {
  if (path.empty()) return E_INVALIDARG;
  return Guard([&] {
    std::vector<UnicodeString> files, missing;
    BackupFiles(files, missing);
    const UnicodeString folder = FolderOf(path);
    const UnicodeString mediaName = WideChangeFileExt(WideExtractFileName(path), u"") + u" Media";
    const UnicodeString mediaFolder = folder + mediaName + u"/";
    if (!WideForceDirectories(mediaFolder)) {
      ModelLog(u"cannot create the backup folder \"" + mediaFolder + u"\"");
      if (sink) sink->EndProgress(E_FAIL);
      return E_FAIL;
    }
    // One step for each file and a last one for the project file.
    if (sink) sink->BeginProgress(static_cast<Integer>(files.size()) + 1);
    std::map<UnicodeString, UnicodeString> remap;
    std::vector<UnicodeString> copies;
    // Names are kept in lower case, so "A.jpg" and "a.jpg" count as a clash and the backup does
    // not depend on a file system that tells them apart.
    std::set<UnicodeString> names;
    // Files in the media folder already (a backup backed up in place) stay
    // where they are, and their names are taken.
    for (const UnicodeString& file : files)
      if (WideSameFile(FolderOf(file), mediaFolder)) {
        names.insert(LowerCase(WideExtractFileName(file)));
        remap[file] = file;
      }
    HRESULT hr = S_OK;
    for (size_t i = 0; i < files.size() && SUCCEEDED(hr); ++i) {
      if (remap.count(files[i]) == 0) {
        // Files of the same name from different folders get numbered names;
        // a file already in the folder is never written over, and one that
        // holds the same bytes (an earlier backup's copy) serves again.
        const UnicodeString base = WideChangeFileExt(WideExtractFileName(files[i]), u"");
        const UnicodeString ext = WideExtractFileExt(files[i]);
        UnicodeString name = base + ext;
        bool reused = false;
        // With "/x/pic.jpg" and "/y/pic.jpg" and an empty media folder, the first keeps "pic.jpg"
        // and the second becomes "pic (2).jpg". A name given out in this run is passed over
        // without comparing contents.
        for (int n = 2;; ++n) {
          if (!names.count(LowerCase(name))) {
            if (!WideFileExists(mediaFolder + name)) break;
            if (WideSameFileContent(files[i], mediaFolder + name)) {
              reused = true;
              break;
            }
          }
          name = base + u" (" + IntToStr(n) + u")" + ext;
        }
        names.insert(LowerCase(name));
        const UnicodeString target = mediaFolder + name;
        if (!reused && !WideCopyFile(files[i], target, true)) {
          ModelLog(u"cannot copy \"" + files[i] + u"\" into the backup");
          hr = E_FAIL;
          break;
        }
        remap[files[i]] = target;
        // Reused files stay off this list, because a failed run deletes what is on it and they
        // belong to an earlier backup.
        if (!reused) copies.push_back(target);
      }
      // Any answer other than S_OK cancels. The loop condition then ends the run, and the cleanup
      // below treats it like a failure.
      if (sink && sink->StepProgress(static_cast<Integer>(i + 1)) != S_OK) hr = E_ABORT;
    }
    if (SUCCEEDED(hr)) {
      UnicodeString error;
      // Relative paths are asked for here whatever the user's option says, so that the backup can
      // be moved along with its media folder.
      const std::string bytes = SerializeProject(state_, {folder, state_.Settings->Name, folder}, true, remap);
      if (!WriteFileAtomic(path, bytes, error)) {
        ModelLog(u"cannot write the backup \"" + path + u"\": " + error);
        hr = E_FAIL;
      } else if (sink) {
        sink->StepProgress(static_cast<Integer>(files.size()) + 1);
      }
    }
    if (FAILED(hr)) {
      // The copies go first because a folder must be empty before it can be removed.
      for (const UnicodeString& copy : copies) WideDeleteFile(copy);
      WideRemoveDir(mediaFolder);
    }
    if (sink) sink->EndProgress(hr);
    return hr;
  });
}

// The objects handed out by this and the next two methods belong to the current state. New and
// Open replace that state, so a caller must fetch them again afterwards or it keeps working on the
// old project's objects.
HRESULT TProjectDocument::GetSettings(IUnknown** settings) noexcept {
  return PutRef<IUnknown>(settings, static_cast<IPathSetting*>(state_.Settings.Get()));
}

HRESULT TProjectDocument::GetTimelineMgr(ITimelineMgr** manager) noexcept {
  return PutRef<ITimelineMgr>(manager, state_.Timelines.Get());
}

HRESULT TProjectDocument::GetDVDMenuMgr(IDVDMenuMgr** manager) noexcept {
  return PutRef<IDVDMenuMgr>(manager, state_.Menus.Get());
}

// Reads another project without replacing the open one and hands out its slideshow list. Its
// slideshows still belong to that list, and Insert refuses them until they are deleted from it or
// the list is released. Insert then gives them this project's context.
HRESULT TProjectDocument::OpenForImport(const WideString& path, IProgressSink* sink, ITimelineMgr** slideshows,
                                        Integer* mode) noexcept {
  if (!slideshows || !mode) return E_POINTER;
  *slideshows = nullptr;
  *mode = 0;
  return Guard([&] {
    TDocumentState other(options_);
    const HRESULT hr = ParseProject(path, fileOptions_, sink, other);
    if (sink) sink->EndProgress(hr);
    if (FAILED(hr)) return hr;
    // What the program asks next (missing media, styles to arrange) is
    // about the slideshows it is about to take in.
    state_.Missing = std::move(other.Missing);
    state_.AutoArrange = other.AutoArrange;
    *mode = other.Mode;
    return PutRef<ITimelineMgr>(slideshows, other.Timelines.Get());
  });
}

HRESULT TProjectDocument::GetMissingFile(Integer index, WideString* path) noexcept {
  if (!path) return E_POINTER;
  if (index < 0 || index >= static_cast<Integer>(state_.Missing.size())) return E_INVALIDARG;
  return PutOut(path, state_.Missing[static_cast<size_t>(index)]);
}

HRESULT TProjectDocument::GetMissingFileCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(state_.Missing.size()));
}

HRESULT TProjectDocument::SetMode(Integer mode) noexcept {
  if (mode != pmStandard && mode != pmAdvanced) return E_INVALIDARG;
  state_.Mode = mode;
  // Must follow the assignment above, as the answer depends on the new mode.
  state_.AutoArrange = state_.WantsArranging();
  return S_OK;
}

HRESULT TProjectDocument::GetMode(Integer* mode) noexcept { return PutOut(mode, state_.Mode); }

// Set in two places: the context serves the open project, and the options are copied into each
// project that New or Open creates later. SetMinimumLength does the same.
HRESULT TProjectDocument::SetMusicSynchronize(WordBool on) noexcept {
  state_.Context->MusicSync = on != 0;
  options_.MusicSync = on != 0;
  return S_OK;
}

HRESULT TProjectDocument::GetMusicSynchronize(WordBool* on) noexcept {
  return PutOut(on, ToWordBool(state_.Context->MusicSync));
}

HRESULT TProjectDocument::GetAutoArrangeStyles(WordBool* arrange) noexcept {
  return PutOut(arrange, ToWordBool(state_.AutoArrange));
}

HRESULT TProjectDocument::GetLoadStatus(Integer* status) noexcept { return PutOut(status, state_.LoadStatus); }

// Builds a text with two lines a file: the path, then its size and modification time, or "-" when
// no stamp can be had. Comparing two such texts shows whether the set of files or one of their
// stamps has changed, without reading the contents.
HRESULT TProjectDocument::GetMediaStamp(WideString* stamp) noexcept {
  if (!stamp) return E_POINTER;
  return Guard([&] {
    // The ordered set drops repeats and sorts the paths, so rearranging the slides does not change
    // the stamp.
    std::set<UnicodeString> files;
    for (const UnicodeString& file : state_.Files()) files.insert(file);
    UnicodeString text;
    for (const UnicodeString& file : files) {
      TFileStamp made;
      text += file + u'\n';
      text += GetFileStamp(file, made) ? IntToStr(made.Size) + u' ' + IntToStr(made.ModifiedNs) : UnicodeString(u"-");
      text += u'\n';
    }
    return PutOut(stamp, text);
  });
}

HRESULT TProjectDocument::SetMinimumLength(TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  options_.MinimumLength = length;
  state_.Context->MinimumLength = length;
  return S_OK;
}

// The file options lie outside the document state and survive New and Open. This one and the
// search depth reach the next project that is parsed, not the one already open.
HRESULT TProjectDocument::SetVerifyMedia(Integer on) noexcept {
  fileOptions_.VerifyMedia = on != 0;
  return S_OK;
}

HRESULT TProjectDocument::SetSearchDepth(Integer levels) noexcept {
  if (levels < 0 || levels > 32) return E_INVALIDARG;
  fileOptions_.SearchDepth = levels;
  return S_OK;
}

HRESULT TProjectDocument::SetRelativePaths(Integer on) noexcept {
  fileOptions_.RelativePaths = on != 0;
  return S_OK;
}

// Reads the option rather than the open project's context, whereas GetMusicSynchronize reads the
// context.
HRESULT TProjectDocument::GetMinimumLength(TMediaTime* length) noexcept {
  return PutOut(length, options_.MinimumLength);
}

// The second place where CopyWorkingFiles looks for working files, beside the project's work
// folder. An empty value takes it out of the search.
HRESULT TProjectDocument::SetScratchFolder(const WideString& folder) noexcept {
  return Guard([&] {
    scratch_ = folder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(NormalizePathDelimiters(folder));
    return S_OK;
  });
}

// Passes the mode on as the default for pictures and keeps nothing in the document or its options.
// The range check relies on the modes from rmStretch to rmFill being consecutive numbers.
HRESULT TProjectDocument::SetPictureResizeMode(Integer mode) noexcept {
  if (mode < rmStretch || mode > rmFill) return E_INVALIDARG;
  SetDefaultPictureResizeMode(mode);
  return S_OK;
}

}  // namespace pm
