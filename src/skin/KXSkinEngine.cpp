// The skin engine: image paths resolved inside the skin folder, the reader of
// skin folders, the engine's lookups, reloads and image cache, and the record
// a skinned control embeds. The skin files, and the items, parts, states and
// records read from them, are in KXSkinEngineItems.cpp; states draw
// themselves in KXSkinStateDraw; the animators are in KXSkinAnimation.
#include "skin/KXSkinEngine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "skin/GPGraphics.h"
#include "skin/KXCommon.h"
#include "skin/KXSkinEngineInternal.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

LUMIVO_IMPLEMENT_CLASS(TSkinItemSlice)
LUMIVO_IMPLEMENT_CLASS(TKXSkinEngine)

TKXSkinEngine* SkinEngine = nullptr;

using kxskinengine::ExtOf;
using kxskinengine::PathPart;

namespace {

UnicodeString UpperKey(const UnicodeString& s) { return UpperCase(s); }

// ---- Paths --------------------------------------------------------------------------------------
std::string U8(const UnicodeString& s) { return std::string(UTF8Encode(s).c_str()); }

bool IsDir(const UnicodeString& path) {
  struct stat st{};
  return ::stat(U8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const UnicodeString& path) {
  struct stat st{};
  return ::stat(U8(path).c_str(), &st) == 0;
}

// One segment of a path inside dir: the exact name when it exists, else the
// first entry equal to it ignoring case; empty when none.
UnicodeString MatchEntry(const UnicodeString& dir, const UnicodeString& name) {
  if (Exists(dir + u"/" + name)) return name;
  DIR* d = ::opendir(U8(dir).c_str());
  if (!d) return {};
  UnicodeString found;
  while (dirent* e = ::readdir(d)) {
    UnicodeString entry = UTF8ToString(AnsiString(e->d_name));
    if (SameText(entry, name)) {
      found = entry;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The segments of a relative path ("/" or "\" between them, "." dropped);
// false for an absolute path, a drive name or "..".
bool SplitRelative(const UnicodeString& path, std::vector<UnicodeString>& parts) {
  parts.clear();
  if (path.empty()) return false;
  if (path[0] == u'/' || path[0] == u'\\' || path.find(u':') != UnicodeString::npos) return false;
  UnicodeString seg;
  auto flush = [&]() -> bool {
    if (seg == u"..") return false;
    if (!seg.empty() && seg != u".") parts.push_back(seg);
    seg.clear();
    return true;
  };
  for (char16_t c : path) {
    if (c == u'/' || c == u'\\') {
      if (!flush()) return false;
    } else {
      seg += c;
    }
  }
  if (!flush()) return false;
  return !parts.empty();
}

}  // namespace

// ---- Skin references ---------------------------------------------------------------------------
bool ParseSkinPartRef(const UnicodeString& text, UnicodeString& name, Integer& partNo) {
  const auto open = text.find(u'(');
  name = text.substr(0, open);
  partNo = 0;
  if (open != UnicodeString::npos) {
    const auto end = text.find_first_of(u"),", open + 1);
    partNo = StrToIntDef(text.substr(open + 1, end == UnicodeString::npos ? UnicodeString::npos : end - open - 1), 0);
  }
  if (name.empty()) {
    partNo = 0;
    return false;
  }
  return true;
}

UnicodeString FormatSkinPartRef(const UnicodeString& name, Integer partNo) {
  if (name.empty() || partNo == 0) return name;
  return name + u"(" + IntToStr(partNo) + u")";
}

// ---- Reader -------------------------------------------------------------------------------------------
UnicodeString TKXFileSkinReader::ResolveInFolder(const UnicodeString& relativeName) const {
  if (folder_.empty()) return {};
  std::vector<UnicodeString> parts;
  if (!SplitRelative(relativeName, parts)) return {};
  UnicodeString path = folder_;
  while (!path.empty() && path.back() == u'/') path.pop_back();
  for (const auto& seg : parts) {
    const UnicodeString entry = MatchEntry(path, seg);
    if (entry.empty()) return {};
    path += u"/" + entry;
  }
  return path;
}

int TKXFileSkinReader::EnumSkins(const TSkinEnumProc& callback, int a, int b) {
  const UnicodeString base = ProgramFolder + BaseFolder;
  DIR* d = ::opendir(U8(base).c_str());
  if (!d) return 0;
  std::vector<UnicodeString> names;
  while (dirent* e = ::readdir(d)) {
    const UnicodeString n = UTF8ToString(AnsiString(e->d_name));
    if (n != u"." && n != u".." && IsDir(base + u"/" + n)) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  int count = 0;
  for (const auto& n : names) {
    if (!callback || !callback(n, n, a, b)) break;
    ++count;
  }
  return count;
}

bool TKXFileSkinReader::SelectSkin(const UnicodeString& name) {
  // A skin name names a folder inside Skin, never Skin itself or its parent.
  if (name.empty() || name == u"." || name == u"..") return false;
  skinName_ = name;
  UnicodeString folder;
  if (name.find_first_of(u"/\\") == UnicodeString::npos) folder = ProgramFolder + BaseFolder + u"/" + name;
  else folder = name;
  SetFolder(folder);
  return IsDir(folder_);
}

void TKXFileSkinReader::SetFolder(const UnicodeString& folderText) {
  // Folder names from settings may use back-slashes.
  const UnicodeString folder = StringReplace(folderText, u"\\", u"/", rfReplaceAll);
  if (folder == folder_) return;
  folder_ = folder;
  if (engine_) engine_->Reload(true);
}

IXMLDocumentPtr TKXFileSkinReader::LoadXml(const UnicodeString& fileName) {
  UnicodeString name = fileName;
  const UnicodeString last = name.substr(PathPart(name).size());
  if (ExtOf(last).empty()) name += u"." + DefaultExt;
  const UnicodeString path = ResolveInFolder(name);
  if (path.empty() || IsDir(path)) return nullptr;
  try {
    return LoadXmlFile(path);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TGraphic> TKXFileSkinReader::LoadImage(const UnicodeString& name, const UnicodeString& type, int kind,
                                                       const UnicodeString& fileFolder) {
  if (name.empty()) return nullptr;
  const UnicodeString path = ResolveInFolder(fileFolder + name);
  if (path.empty() || IsDir(path)) return nullptr;
  const UnicodeString t = type.empty() ? ExtOf(name) : type;
  try {
    if (kind == 1) {
      if (t.empty() || SameText(t, u"bmp")) return LoadBmpFile(path);
      std::unique_ptr<TGraphic> g = LoadPngFile(path);
      if (g && !dynamic_cast<TBitmap*>(g.get())) return nullptr;  // several frames: not a still bitmap
      return g;
    }
    std::unique_ptr<TGPGraphic> g = LoadGraphicFile(path);
    return std::unique_ptr<TGraphic>(std::move(g));
  } catch (...) {
    return nullptr;  // an unreadable image draws nothing
  }
}

// ---- Engine -------------------------------------------------------------------------------------------
TKXSkinEngine::TKXSkinEngine(TComponent* owner)
    : TComponent(owner), reader_(std::make_unique<TKXFileSkinReader>(this)) {
  preload_.push_back(u"Controls");
}

TKXSkinEngine::~TKXSkinEngine() {
  destroying_ = true;
  files_.clear();
  index_.clear();
  images_.clear();
  reader_.reset();
}

void TKXSkinEngine::AddPreload(const UnicodeString& name) {
  for (const auto& n : preload_)
    if (SameText(n, name)) return;
  preload_.push_back(name);
}

bool TKXSkinEngine::HasItem(const UnicodeString& name) const { return index_.count(UpperKey(name)) != 0; }

bool TKXSkinEngine::RegisterItem(TSkinItem* item) {
  if (destroying_ || !item) return false;
  return index_.emplace(UpperKey(item->Name), item).second;
}

void TKXSkinEngine::UnregisterItem(TSkinItem* item) {
  if (destroying_ || !item) return;
  auto it = index_.find(UpperKey(item->Name));
  if (it != index_.end() && it->second == item) index_.erase(it);
  if (cacheItem_ == item) {
    cacheItem_ = nullptr;
    cacheName_.clear();
  }
}

TSkinItem* TKXSkinEngine::FindItem(const UnicodeString& name) {
  if (cacheItem_ && name == cacheName_) return cacheItem_;
  auto it = index_.find(UpperKey(name.empty() ? UnicodeString(u"Default") : name));
  if (it == index_.end()) return nullptr;
  cacheName_ = name;
  cacheItem_ = it->second;
  return cacheItem_;
}

TSkinItem* TKXSkinEngine::GetItem(const UnicodeString& name) {
  if (name.empty()) return nullptr;
  if (TSkinItem* item = FindItem(name)) return item;
  LoadSkinFile(name);
  return FindItem(name);
}

TSkinItemPart* TKXSkinEngine::GetPart(const UnicodeString& name, Integer partId) {
  TSkinItem* item = GetItem(name);
  return item ? item->GetPart(partId) : nullptr;
}

bool TKXSkinEngine::LoadSkinFile(const UnicodeString& fileName) {
  auto file = std::make_unique<TSkinFile>(this);
  try {
    if (!file->Load(fileName)) return false;
  } catch (...) {
    return false;  // the half-built file goes with `file`
  }
  files_.push_back(std::move(file));
  return true;
}

void TKXSkinEngine::SetSkinPath(const UnicodeString& folder) { reader_->SetFolder(folder); }

namespace {

// Pop-up menus take the colours of the skin's "PopupMenu" item, part 0:
// state 0 the menu (brush the rows, font the text, pen the outline and the
// separators), 1 the highlighted row, 3 a disabled item's text. What the
// item leaves out stays the system's.
void ApplyPopupMenuLook(TKXSkinEngine& engine) {
  TPopupMenuLook look;
  TSkinItemPart* part = engine.GetPart(u"PopupMenu", 0);
  auto take = [](TColor& into, TColor from) {
    if (from != clNone) into = from;
  };
  if (TSkinItemState* normal = part ? part->GetState(ssNormal) : nullptr) {
    take(look.Background, normal->Brush.Color);
    take(look.Text, normal->Font.Color);
    take(look.Frame, normal->Pen.Color);
    take(look.Line, normal->Pen.Color);
  }
  if (TSkinItemState* hot = part ? part->GetState(ssHot) : nullptr) {
    take(look.HotBackground, hot->Brush.Color);
    take(look.HotText, hot->Font.Color);
  }
  if (TSkinItemState* disabled = part ? part->GetState(ssDisabled) : nullptr) take(look.DisabledText, disabled->Font.Color);
  SetPopupMenuLook(look);
}

}  // namespace

void TKXSkinEngine::Reload(bool preload, const TSkinReloadCallback& callback, void* userData, int a, int b) {
  // The old skin stays alive until every listener has run.
  std::vector<std::unique_ptr<TSkinFile>> oldFiles = std::move(files_);
  std::map<UnicodeString, std::unique_ptr<TGraphic>> oldImages = std::move(images_);
  files_.clear();
  images_.clear();
  index_.clear();
  cacheItem_ = nullptr;
  cacheName_.clear();
  if (preload)
    for (const auto& name : std::vector<UnicodeString>(preload_)) LoadSkinFile(name);
  if (this == SkinEngine) ApplyPopupMenuLook(*this);
  if (callback) callback(userData, this, a, b);
  // A listener may remove itself or another one (a window freed by its
  // handler): each walks a copy, and one removed meanwhile is not called.
  for (int kind = 0; kind <= 1; ++kind) {
    const std::vector<TSkinChangeEvent> walk(ListenerSnapshot());
    for (const TSkinChangeEvent& listener : walk)
      if (listeners_.IndexOf(listener) >= 0) listener(this, kind);
  }
  destroying_ = true;  // the old files must not touch the new index
  oldFiles.clear();
  destroying_ = false;
}

bool TKXSkinEngine::AddListener(const TSkinChangeEvent& callback) {
  listeners_.Add(callback);
  return true;
}

bool TKXSkinEngine::RemoveListener(const TSkinChangeEvent& callback) { return listeners_.Remove(callback) >= 0; }

std::vector<TSkinChangeEvent> TKXSkinEngine::ListenerSnapshot() const {
  std::vector<TSkinChangeEvent> copy;
  copy.reserve(static_cast<size_t>(listeners_.Count()));
  for (int i = 0; i < listeners_.Count(); ++i) copy.push_back(listeners_.GetItem(i));
  return copy;
}

TGraphic* TKXSkinEngine::GetCachedImage(const TSkinImageRef& ref, int kind) {
  const UnicodeString key = UpperKey(ref.Folder + ref.Name);
  auto it = images_.find(key);
  if (it != images_.end()) {
    TGraphic* g = it->second.get();
    const bool suits = kind == 1 ? dynamic_cast<TBitmap*>(g) != nullptr : dynamic_cast<TGPGraphic*>(g) != nullptr;
    if (suits) return g;
    images_.erase(it);
  }
  std::unique_ptr<TGraphic> image = reader_ ? reader_->LoadImage(ref.Name, ref.Type, kind, ref.Folder) : nullptr;
  if (!image) return nullptr;
  TGraphic* result = image.get();
  images_[key] = std::move(image);
  return result;
}

// ---- Free routines -----------------------------------------------------------------------------------
void BroadcastSkinChanged(TControl* control) {
  if (!control) return;
  control->Perform(CM_SKINCHANGED, 0, 0);
  if (auto* win = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < win->ControlCount(); ++i) BroadcastSkinChanged(win->Controls(i));
}

void LoadSkinFilesAtStart(TKXSkinEngine* engine, const UnicodeString& folder, const char16_t* const* names,
                          int count) {
  if (!engine) return;
  // Files named at start come back after every later skin change.
  for (int i = 0; i < count; ++i) engine->AddPreload(names[i]);
  const bool changed = engine->Reader()->Folder() != folder;
  engine->SetSkinPath(folder);
  if (!changed)
    for (int i = 0; i < count; ++i) {
      bool loaded = false;
      for (int f = 0; f < engine->FileCount() && !loaded; ++f)
        loaded = SameText(engine->Files(f)->FileName, names[i]);
      if (!loaded) engine->LoadSkinFile(names[i]);
    }
}

namespace {
void LoadSkinAtStart(const UnicodeString& folder, const char16_t* const* names, int count) {
  LoadSkinFilesAtStart(SkinEngine, folder, names, count);
}
void LanguageSelected(Integer langId) {
  if (SkinEngine) SkinEngine->SetLangID(langId);
}
}  // namespace

void InstallSkinEngineHooks() {
  SetSkinLoader(&LoadSkinAtStart);
  SetLanguageSelectedHook(&LanguageSelected);
}

// ---- TControlSkinPart ---------------------------------------------------------------------------------
void TControlSkinPart::Init(TControl* control) {
  Control = control;
  SkinName.clear();
  PartNo = 0;
  Part = nullptr;
}

void TControlSkinPart::Done() {
  delete FrameAnimator;
  FrameAnimator = nullptr;
}

void TControlSkinPart::SetSkinText(const UnicodeString& text) {
  if (text == GetSkinText()) return;
  UnicodeString name;
  Integer no = 0;
  ParseSkinPartRef(text, name, no);
  SkinName = name;
  PartNo = no;
}

void TControlSkinPart::UpdatePart() {
  Part = SkinEngine ? SkinEngine->GetPart(SkinName, PartNo) : nullptr;
  if (Control) Control->Invalidate();
}

void TControlSkinPart::ApplyToControl(TControl* control) const {
  if (Part) Part->ApplyToControl(control);
}

void TControlSkinPart::UpdateAnimation(TSkinItemState* state, bool active) {
  if (!FrameAnimator) FrameAnimator = new TControlSkinFrameAnimator(Control, active);
  else if (state) FrameAnimator->SetActive(active);
  FrameAnimator->SetState(state);
}

// ---- Unit life ------------------------------------------------------------------------------------------
namespace {
struct TSkinEngineUnit {
  TSkinEngineUnit() {
    SkinEngine = new TKXSkinEngine(nullptr);
    SkinEngine->SetName(u"SkinEngine");
    InstallSkinEngineHooks();
  }
  ~TSkinEngineUnit() {
    // The thread must not outlive the program; the engine's bitmaps are left
    // to the process end, as the drawing layer may already be gone.
    FreeSkinAnimatorThread();
  }
} skinEngineUnit;
}  // namespace
