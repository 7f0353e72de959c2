/*
 * Builds the library of menu templates from the folders on disk and settles which template is the
 * default. LoadLibrary is the entry: it makes one category per template subfolder, moves the
 * custom category to the documents folder, then picks the default; the last step checks pictures
 * and backgrounds, so it needs the folders the first two have set. Templates are not read with
 * their categories but on the first EnsureRead of each one. Lists own their categories and
 * templates, which point back to the manager with raw pointers. A template that raises an
 * exception while loading is logged and dropped.
 */
#include "menudesign/DVDMenuResMgr.h"

#include <algorithm>

#include "resources/downloads/KVRResMgr.h"
#include "core/LogUtils.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char16_t* ConfigSection = u"CONFIG";
constexpr const char16_t* DefaultTemplateKey = u"DEFAULT_TEMPLATE_PATH";

// The names in folder matching mask, folders or files, in name order (the
// search's own).
std::vector<UnicodeString> ListFolder(const UnicodeString& folder, const UnicodeString& mask, bool folders) {
  std::vector<UnicodeString> names;
  TWideSearchRec rec;
  if (WideFindFirst(WideIncludeTrailingBackslash(folder) + mask, faDirectory, rec) == 0) {
    do {
      if (rec.Name == u"." || rec.Name == u"..") continue;
      // The search returns files and folders together, so the directory bit is compared with the
      // wanted kind: folders true keeps only directories, false only the rest.
      if (((rec.Attr & faDirectory) != 0) == folders) names.push_back(rec.Name);
    } while (WideFindNext(rec) == 0);
    WideFindClose(rec);
  }
  return names;
}

}  // namespace

// Turns an exception into false, so one damaged file cannot stop the reading of a whole folder.
// After false, tpl may hold part of its elements; the callers here throw it away.
bool LoadMenuTemplateLogged(TDVDMenuRes& tpl, const UnicodeString& path) {
  try {
    tpl.LoadFromFile(path);
    return true;
  } catch (const Exception& e) {
    LogInfo(u"Menu template " + path + u" cannot be read (" + e.Message() + u"); left out");
    return false;
  }
}

// ---- Lists -------------------------------------------------------------------------------------
void TDVDMenuResList::Remove(TDVDMenuRes* item) {
  // Matches by address and destroys the template, since the list owns it; other pointers to it are
  // dead afterwards. An item that is not in the list changes nothing.
  std::erase_if(items_, [item](const Ptr& p) { return p.get() == item; });
}

// ---- A category --------------------------------------------------------------------------------
bool TDVDMenuResCatetory::LoadTemplates() {
  // Returns whether the folder holds .ini files, not whether one loaded: two unreadable files give
  // true and an empty list.
  const std::vector<UnicodeString> names = ListFolder(Folder, u"*.ini", false);
  // Destroys the templates read before, so pointers taken from this category must not be kept
  // across a call.
  Templates.Clear();
  // Set even when the folder turns out empty, so EnsureRead does not search it again.
  Read = true;
  for (const UnicodeString& name : names) {
    auto tpl = std::make_unique<TDVDMenuRes>(Manager, UnicodeString(), this);
    if (LoadMenuTemplateLogged(*tpl, WideIncludeTrailingBackslash(Folder) + name)) Templates.Add(std::move(tpl));
  }
  return !names.empty();
}

void TDVDMenuResCatetory::EnsureRead() {
  if (!Read) LoadTemplates();
}

// ---- Folders -----------------------------------------------------------------------------------
TDVDMenuTemplateDefault::TDVDMenuTemplateDefault(TDVDMenuResMgr* manager) : Manager(manager) {}

void TDVDMenuTemplateDefault::SetRoot(const UnicodeString& root) {
  const UnicodeString base = WideIncludeTrailingBackslash(root);
  TemplateFolder = base + u"Template/";
  // A new root drops the current template, so SetCurrentTemplate has to come after this, as it
  // does in LoadLibrary.
  CurrentTemplate.clear();
  PrevButtonFolder = base + u"PrveBtn/";
  // The first spelling wins when that folder exists; otherwise the second is used without a check.
  if (!WideDirectoryExists(PrevButtonFolder)) PrevButtonFolder = base + u"PrevBtn/";
  FramesFolder = base + u"Frames/";
  PlayButtonFolder = base + u"PlayBtn/";
  NextButtonFolder = base + u"NextBtn/";
  BackgroundFolder = base + u"BackGround/";
  ThumbButtonsFolder = base + u"BtnThuml/";
  ReturnButtonFolder = base + u"ReturnBtn/";
  MenuButtonsFolder = base + u"MenuButtons/";
  // Holds only until SetupCustomFolder puts the documents folder here.
  CustomFolder = base + u"Custom/";
}

UnicodeString TDVDMenuTemplateDefault::GetBackgroundFolder() const {
  // Worked out on each call, so a changed Aspect takes effect at once. 0 (also used without a
  // manager) tries Aspect43/, 1 tries Aspect169/; other values, or a missing subfolder, give the
  // plain background folder.
  const Byte aspect = Manager ? Manager->Aspect : 0;
  const UnicodeString sub = aspect == 0 ? u"Aspect43/" : aspect == 1 ? u"Aspect169/" : u"";
  if (!sub.empty() && WideDirectoryExists(BackgroundFolder + sub)) return BackgroundFolder + sub;
  return BackgroundFolder;
}

void TDVDMenuTemplateDefault::SetCurrentTemplate(const UnicodeString& path) {
  // An empty path keeps the current template instead of clearing it.
  if (!path.empty() && path != CurrentTemplate) CurrentTemplate = path;
}

TMenuLibraryPlaces TMenuLibraryPlaces::Program() {
  TMenuLibraryPlaces places;
  // The leading :: is needed because the member of the same name hides the global. An unset folder
  // stays empty, which makes the paths built on it relative.
  places.ProgramFolder = ::ProgramFolder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(::ProgramFolder);
  places.DocumentsFolder =
      DocumentsProductFolder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(DocumentsProductFolder);
  places.UserSettings = UserConfig;
  return places;
}

// ---- The downloads' view of the library ------------------------------------------------------
class TDVDMenuResMgr::TRegistry final : public IMenuTemplateRegistry {
public:
  explicit TRegistry(TDVDMenuResMgr* owner) : owner_(owner) {}
  bool HasCategory(const UnicodeString& category) override {
    return owner_->Categories().FindByName(category) != nullptr;
  }
  bool HasTemplate(const UnicodeString& category, const UnicodeString& name) override {
    TDVDMenuResCatetory* found = owner_->Categories().FindByName(category);
    return found && found->Templates.FindByName(name);
  }
  void AddTemplate(const UnicodeString& category, const UnicodeString& name, const UnicodeString& iniPath) override {
    TDVDMenuResCatetory* found = owner_->Categories().FindByName(category);
    if (!found) return;
    auto tpl = std::make_unique<TDVDMenuRes>(owner_, name, found);
    // Read is left as it was: if the category has not been read yet, a later EnsureRead clears
    // this entry and rebuilds the list from the folder.
    if (LoadMenuTemplateLogged(*tpl, iniPath)) found->Templates.Add(std::move(tpl));
  }

private:
  TDVDMenuResMgr* owner_;
};

// ---- The library ---------------------------------------------------------------------------
TDVDMenuResMgr::TDVDMenuResMgr(const TMenuLibraryPlaces& places)
    : places_(places),
      defaults_(std::make_unique<TDVDMenuTemplateDefault>(this)),
      registry_(std::make_unique<TRegistry>(this)) {}

// Defined here because destroying registry_ needs the complete TRegistry, which is defined above.
TDVDMenuResMgr::~TDVDMenuResMgr() = default;

IMenuTemplateRegistry& TDVDMenuResMgr::Registry() { return *registry_; }

bool TDVDMenuResMgr::LoadLibrary() {
  // The result speaks only of the program's template folders; the custom category is there
  // afterwards in either case.
  const bool found = LoadCategories(places_.ProgramFolder + u"MenuRes/Template");
  SetupCustomFolder();
  defaults_->SetCurrentTemplate(GetDefaultTemplatePath());
  return found;
}

bool TDVDMenuResMgr::LoadCategories(const UnicodeString& templateFolder) {
  // Without a trailing separator, the file path part is the parent: "X/MenuRes/Template/" gives
  // the root "X/MenuRes/". With it left on, the root would be the Template folder itself and the
  // picture folders would be sought inside it.
  const UnicodeString folder = WideExcludeTrailingBackslash(templateFolder);
  defaults_->SetRoot(WideExtractFilePath(folder));
  const std::vector<UnicodeString> names = ListFolder(folder, u"*.*", true);
  for (const UnicodeString& name : names) {
    auto category = std::make_unique<TDVDMenuResCatetory>(this, name, folder + u"/" + name + u"/");
    category->Custom = SameText(name, CustomCategoryName);
    categories_.Add(std::move(category));
  }
  return !names.empty();
}

UnicodeString TDVDMenuResMgr::GetResourceFolder(TMenuResourceKind kind) const {
  switch (kind) {
    case TMenuResourceKind::Background: return defaults_->GetBackgroundFolder();
    case TMenuResourceKind::Frames: return defaults_->FramesFolder;
    case TMenuResourceKind::PrevButton: return defaults_->PrevButtonFolder;
    case TMenuResourceKind::NextButton: return defaults_->NextButtonFolder;
    case TMenuResourceKind::PlayButton: return defaults_->PlayButtonFolder;
    case TMenuResourceKind::ReturnButton: return defaults_->ReturnButtonFolder;
    case TMenuResourceKind::ThumbButtons: return defaults_->ThumbButtonsFolder;
    case TMenuResourceKind::MenuButtons: return defaults_->MenuButtonsFolder;
    default: return UnicodeString();
  }
}

TDVDMenuResCatetory* TDVDMenuResMgr::GetCustomCategory() {
  for (TDVDMenuResCatetory* category : categories_)
    if (category->Custom) return category;
  if (!fallbackCustom_)
    fallbackCustom_ =
        std::make_unique<TDVDMenuResCatetory>(this, CustomCategoryName, defaults_->TemplateFolder + u"Custom/");
  return fallbackCustom_.get();
}

TDVDMenuResCatetory* TDVDMenuResMgr::UserCustomCategory() const {
  for (TDVDMenuResCatetory* category : categories_)
    if (category->Name == CustomCategoryName) return category;
  return nullptr;
}

UnicodeString TDVDMenuResMgr::NextCustomName() const {
  // Takes the first free number, gaps included: with Custom0.ini and Custom2.ini present the
  // result is Custom1.ini. Nothing is reserved; a name counts as used only once its file exists.
  for (int n = 0;; ++n) {
    const UnicodeString name = u"Custom" + IntToStr(n) + u".ini";
    if (!WideFileExists(defaults_->CustomFolder + name)) return name;
  }
}

TDVDMenuRes* TDVDMenuResMgr::NewCustomTemplate() {
  TDVDMenuResCatetory* category = GetCustomCategory();
  if (!category) return nullptr;
  auto tpl = std::make_unique<TDVDMenuRes>(this, UnicodeString(), category);
  tpl->Name = NextCustomName();
  tpl->Folder = defaults_->CustomFolder;
  tpl->FileName = defaults_->CustomFolder + tpl->Name;
  // No file is written here. The category's list owns the new template, so the returned pointer
  // ends with Remove or the next LoadTemplates.
  return category->Templates.Add(std::move(tpl));
}

// ---- The default template --------------------------------------------------------------------
void TDVDMenuResMgr::SetupCustomFolder() {
  const UnicodeString folder = places_.DocumentsFolder + u"Custom Template/";
  TDVDMenuResCatetory* custom = UserCustomCategory();
  if (!custom) custom = categories_.Add(std::make_unique<TDVDMenuResCatetory>(this, CustomCategoryName, folder));
  // Redirects a category found under the program's templates as well. This does not reread
  // Templates, so it has to run before the category is first read.
  custom->Folder = folder;
  custom->Custom = true;
  // New custom templates go where the custom category reads them.
  defaults_->CustomFolder = folder;
}

UnicodeString TDVDMenuResMgr::GetStoredDefaultTemplatePath() const {
  return places_.UserSettings ? places_.UserSettings->GetString(ConfigSection, DefaultTemplateKey, UnicodeString())
                              : UnicodeString();
}

UnicodeString TDVDMenuResMgr::ReadFactoryDefaultTemplate() {
  const UnicodeString root = places_.ProgramFolder + u"MenuRes/";
  UnicodeString relative;
  {
    TXmlConfig config(root + u"KVRTemplate.cfg");
    config.GetInt(u"Version", u"Ver", 1);
    relative = config.GetString(ConfigSection, DefaultTemplateKey, UnicodeString());
  }
  UnicodeString path = JoinMenuResPath(root, relative);
  // An empty or refused relative path falls back to the MenuRes folder itself, so the result is
  // never empty. "Template/A/b.ini" gives root + "Template/A/b.ini", while "../b.ini" gives just
  // root.
  if (path.empty()) path = root;
  // The factory path replaces the user's stored one, so calling this changes the settings.
  if (places_.UserSettings) places_.UserSettings->SetString(ConfigSection, DefaultTemplateKey, path);
  return path;
}

UnicodeString TDVDMenuResMgr::GetDefaultTemplatePath() {
  const UnicodeString stored = GetStoredDefaultTemplatePath();
  if (!stored.empty() && WideFileExists(stored)) {
    // More than a getter: the stored template is loaded in full just to test it, and a missing or
    // unusable one is overwritten in the settings by the factory default.
    const std::unique_ptr<TDVDMenuRes> tpl = LoadTemplateFile(stored);
    if (IsTemplateUsable(tpl.get())) return stored;
  }
  return ReadFactoryDefaultTemplate();
}

void TDVDMenuResMgr::SetDefaultTemplate(const UnicodeString& path) {
  if (path == GetDefaultTemplatePath()) return;
  if (places_.UserSettings) places_.UserSettings->SetString(ConfigSection, DefaultTemplateKey, path);
  // Asked again rather than using path directly: if the new template is unusable, the factory
  // default is stored and becomes current. Without user settings nothing is stored, so the factory
  // default is chosen too.
  defaults_->SetCurrentTemplate(GetDefaultTemplatePath());
}

bool TDVDMenuResMgr::IsTemplateUsable(const TDVDMenuRes* tpl) const {
  if (!tpl) return false;
  // A page needs somewhere to show its slideshows.
  if (tpl->GetFrameCount() == 0) return false;
  // For a template in the custom folder the background must lie there as well: only the file name
  // is kept, so "BackGround/Aspect43/a.jpg" is checked as CustomFolder + "a.jpg".
  UnicodeString background = tpl->GetBackgroundFile();
  if (!background.empty() &&
      SameText(WideIncludeTrailingBackslash(tpl->Folder), WideIncludeTrailingBackslash(defaults_->CustomFolder)))
    background = defaults_->CustomFolder + WideExtractFileName(background);
  if (background.empty() || !WideFileExists(background)) return false;
  for (int i = 0; i < tpl->GetFrameCount(); ++i) {
    const UnicodeString& picture = tpl->GetFrame(i)->PicturePath;
    if (picture.empty() || !WideFileExists(picture)) return false;
  }
  // These three kinds are required, and only the first button of each is checked. Other button
  // kinds, labels and the title page do not affect the result.
  for (TMenuButtonKind kind : {TMenuButtonKind::Prev, TMenuButtonKind::Next, TMenuButtonKind::Play}) {
    const TDVDMenuResButton* button = tpl->FindButton(kind);
    if (!button || button->PicturePath.empty() || !WideFileExists(button->PicturePath)) return false;
  }
  return true;
}

std::unique_ptr<TDVDMenuRes> TDVDMenuResMgr::LoadTemplateFile(const UnicodeString& path) {
  // Belongs to no category and to the caller alone, but gets the manager so that its picture names
  // resolve to the library folders.
  auto tpl = std::make_unique<TDVDMenuRes>(this, UnicodeString(), nullptr);
  if (!LoadMenuTemplateLogged(*tpl, path)) return nullptr;
  return tpl;
}

std::unique_ptr<TDVDMenuRes> TDVDMenuResMgr::LoadDefaultTemplate() {
  // Needs LoadLibrary to have set the current template. Each call reads a fresh copy, so changing
  // it leaves the library's own templates alone; the result is null when the file cannot be read.
  return LoadTemplateFile(defaults_->CurrentTemplate);
}
