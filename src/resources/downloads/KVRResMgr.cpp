// The template manager over the catalogue, the folder tables, where a
// template lives, and the dispatchers that install what was downloaded.
// Archives: KVRResMgrZip.cpp; the thumbnail overlay: KVRResMgrView.cpp.
#include "resources/downloads/KVRResMgr.h"

#include "controls/lists/KXPhotoView.h"
#include "core/net/GlobalUtils.h"
#include "core/net/HttpGet.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

namespace {

// Maps a catalogue name to its template folder. Several names may share a folder, so the mapping
// cannot be turned round.
struct TFolderEntry {
  const char16_t* name;
  const char16_t* folder;
};

// Asked before the group table. The order matters: as a category "Wedding" leads to Occasions, as
// a group it leads to a Wedding folder of its own.
constexpr TFolderEntry TemplateCategoryFolders[] = {
    {u"Dynamic", u"Dynamic"},     {u"Simple", u"Simple"},
    {u"Nature", u"Nature"},       {u"Baby and Kids", u"Baby"},
    {u"Professional", u"Professional"}, {u"Christmas", u"Occasions"},
    {u"Birthday", u"Occasions"},  {u"Wedding", u"Occasions"}};

constexpr TFolderEntry TemplateGroupFolders[] = {
    {u"Wedding", u"Wedding"},       {u"Mother's day", u"Occasions"}, {u"Valentine's Day", u"Occasions"},
    {u"Thanksgiving", u"Occasions"}, {u"New Year", u"Occasions"},     {u"Anniversary", u"Occasions"},
    {u"Birthday", u"Occasions"},    {u"School", u"School"},          {u"Sport", u"Sport"},
    {u"Travel", u"Travel"}};

template <size_t N>
UnicodeString LookUp(const TFolderEntry (&table)[N], const UnicodeString& name) {
  // Letter case is ignored and the first match wins. An unknown name gives an empty string, which
  // callers take as the sign to try something else.
  for (const auto& entry : table)
    if (SameText(name, entry.name)) return entry.folder;
  return UnicodeString();
}

UnicodeString ItemProgramFolder(const TResItem& item) {
  if (TResMgr* mgr = item.Mgr()) return mgr->ProgramFolderPath();
  // Callers append "/MenuRes", so the trailing separator is taken off here.
  return WideExcludeTrailingBackslash(ComMgrProgramFolder());
}

void DeleteIfThere(const UnicodeString& path) {
  // The empty test lets callers pass the path of a file that was not downloaded, or delete the
  // same file twice.
  if (!path.empty() && WideFileExists(path)) WideDeleteFile(path);
}

}  // namespace

UnicodeString TemplateCategoryFolder(const UnicodeString& categoryName) {
  return LookUp(TemplateCategoryFolders, categoryName);
}

UnicodeString TemplateGroupFolder(const UnicodeString& groupName) { return LookUp(TemplateGroupFolders, groupName); }

UnicodeString FindMenuCategoryByName(const UnicodeString& name, IMenuTemplateRegistry& registry) {
  const UnicodeString folder = TemplateCategoryFolder(name);
  // Empty has two meanings here: the name is not in the table, or the registry lacks the folder it
  // maps to.
  return !folder.empty() && registry.HasCategory(folder) ? folder : UnicodeString();
}

UnicodeString FindMenuResCategory(const TResItem& item, IMenuTemplateRegistry& registry) {
  UnicodeString category = item.Category ? FindMenuCategoryByName(item.Category->Name, registry) : UnicodeString();
  // The group is tried also when the category is known but its folder is not registered:
  // "Christmas" maps to Occasions, and if the registry has no such category, a group "Travel" can
  // still place the item under Travel.
  if (category.empty()) {
    const UnicodeString folder = TemplateGroupFolder(item.GroupName);
    if (!folder.empty() && registry.HasCategory(folder)) category = folder;
  }
  return category;
}

// ---- TMenuResRealPath ------------------------------------------------------------------------
TMenuResRealPath::TMenuResRealPath(const TResItem* item)
    : programFolder_(ItemProgramFolder(*item)),
      categoryName_(item->Category ? item->Category->Name : UnicodeString()),
      groupName_(item->GroupName),
      previewFile_(item->PreviewFile) {}

UnicodeString TMenuResRealPath::GetTemplateFolder() const {
  UnicodeString folder = TemplateCategoryFolder(categoryName_);
  if (folder.empty()) folder = TemplateGroupFolder(groupName_);
  // Unlike FindMenuResCategory, the path does not ask the registry and always ends in some folder.
  // An item of category "Baby and Kids" lands in MenuRes/Template/Baby/, one with no known name in
  // MenuRes/Template/Occasions/.
  if (folder.empty()) folder = u"Occasions";
  return programFolder_ + u"/MenuRes/Template/" + folder + u"/";
}

UnicodeString TMenuResRealPath::GetPreviewPath() {
  UnicodeString name = previewFile_;
  // Turns the catalogue's file name into the one used on disk: "New_Year-s.jpg" becomes "New
  // Year's.jpg". The change is made on a copy, so previewFile_ keeps its text and repeated calls
  // agree.
  for (char16_t& c : name) {
    if (c == u'_') c = u' ';
    if (c == u'-') c = u'\'';
  }
  return GetTemplateFolder() + name;
}

// The ini file shares the preview's folder and base name, so a change to the renaming in
// GetPreviewPath moves both.
UnicodeString TMenuResRealPath::GetIniPath() { return WideChangeFileExt(GetPreviewPath(), u".ini"); }

// ---- Dispatchers -----------------------------------------------------------------------------
TMenuResDispatcher::TMenuResDispatcher(TKXCustomPhotoView* view) : view_(view) {}

void TMenuResDispatcher::PreviewArrived(TResItem* item) {
  TMenuResRealPath paths(item);
  const UnicodeString downloaded = item->PreviewPath();
  if (!downloaded.empty() && WideFileExists(downloaded)) {
    WideForceDirectories(paths.GetTemplateFolder());
    const UnicodeString target = paths.GetPreviewPath();
    // A preview already in the template folder is kept; the download is then simply dropped at the
    // end.
    if (!WideFileExists(target)) WideCopyFile(downloaded, target, true);
  }
  if (view_) {
    TKXPhotoList* list = view_->Items();
    // Items are matched by pointer. The loop does not stop at a match, so an item listed twice is
    // redrawn in both places, and one that is not listed just causes no redraw.
    for (int i = 0; i < list->Count(); ++i)
      if (list->GetItem(i)->Data() == item) list->GetItem(i)->RebuildThumb();
  }
  DeleteIfThere(downloaded);
}

bool TMenuResDispatcher::Dispatch(TResItem* item) {
  // An attachment that is not a zip has nothing to unpack and counts as installed.
  bool installed = true;
  if (item->IsZipAttachment()) {
    UnicodeString reason;
    const TZipInstallResult result =
        InstallZipArchive(item->AttachmentPath(), ItemProgramFolder(*item) + u"/MenuRes", reason);
    installed = result == TZipInstallResult::Installed;
    if (!installed) LogInfo(u"Template " + item->Name + u" not installed: " + reason);
  }
  // Both files go whether or not the installation worked, so another try has to download them
  // again. This must come after InstallZipArchive, which reads the attachment.
  DeleteIfThere(item->AttachmentPath());
  DeleteIfThere(item->SrcPath());
  return installed;
}

TKVRMenuResDispatcher::TKVRMenuResDispatcher(IMenuTemplateRegistry* registry, TKXCustomPhotoView* view)
    : TMenuResDispatcher(view), registry_(registry) {}

bool TKVRMenuResDispatcher::Dispatch(TResItem* item) {
  // The files must be in place before the template is registered, so a failed installation ends
  // here.
  if (!TMenuResDispatcher::Dispatch(item)) return false;
  // Without a registry the unpacked files alone count as success, and so does an item for which no
  // registered category is found below.
  if (!registry_) return true;
  const UnicodeString category = FindMenuResCategory(*item, *registry_);
  if (!category.empty() && !registry_->HasTemplate(category, item->Name))
    registry_->AddTemplate(category, item->Name, TMenuResRealPath(item).GetIniPath());
  return true;
}

// ---- TKVRResMgr ------------------------------------------------------------------------------
TKVRResMgr::TKVRResMgr(Integer productId, const TComPtr<IKVRResDispatcher>& dispatcher,
                       const UnicodeString& programFolder)
    : catalog_(std::make_unique<TResMgr>(programFolder)),
      snapshot_(std::make_unique<TResMgr>(programFolder)),
      dispatcher_(dispatcher) {
  catalog_->ProductId = productId;
  snapshot_->ProductId = productId;
  // Only the live catalogue gets handlers. The snapshot downloads nothing here; it holds the last
  // saved state for MergeChanges to compare with.
  catalog_->OnDownloadState = MakeKXMethod(this, &TKVRResMgr::DownloadState);
  catalog_->OnDownloadProgress = MakeKXMethod(this, &TKVRResMgr::DownloadProgress);
  catalog_->OnCategoryLoaded = MakeKXMethod(this, &TKVRResMgr::CategoryLoaded);
}

TKVRResMgr::~TKVRResMgr() {
  // No download may report to a manager on its way out.
  FreeDownloadThread(catalog_.get());
  // A catalogue never read that holds nothing is not written: it would
  // empty the file on disk (the shipped catalogue among them).
  if (catalog_->Loaded || catalog_->Types.Count() > 0) SaveCatalog();
  snapshot_.reset();
  catalog_.reset();
}

// Both are read from the saved catalogue, so they start out equal and later differences come from
// changes to the live one. The constructor does not do this; the owner has to call it.
void TKVRResMgr::LoadCatalogs() {
  catalog_->LoadCatalog();
  snapshot_->LoadCatalog();
}

bool TKVRResMgr::SaveCatalog() { return catalog_->SaveCatalog(); }

TResType* TKVRResMgr::FindType(const UnicodeString& name) const { return catalog_->FindTypeByName(name); }

TResCategory* TKVRResMgr::FindCategory(const UnicodeString& name) const {
  // The dynamic type is asked for by either name and answers with its first category, whatever
  // that is called. Other names are looked up in the static type and then as a translated caption.
  if (SameText(name, DynamicTemplateTypeName) || SameText(name, u"Dynamic")) {
    TResType* type = GetDynamicTemplateType();
    return type && type->Categorys.Count() > 0 ? type->Categorys.Items(0) : nullptr;
  }
  if (TResType* type = GetStaticTemplateType())
    for (TResCategory* category : type->Categorys)
      if (SameText(category->Name, name)) return category;
  return FindCategoryByCaption(name);
}

TResCategory* TKVRResMgr::FindCategoryByCaption(const UnicodeString& caption) const {
  // The file is read again at each call. It links the caption the user sees to the catalogue's own
  // category name; if it cannot be loaded, the search ends with null.
  IXMLDocumentPtr document = LoadXmlFile(catalog_->CatalogFolder() + u"/LangMenuCategory.xml");
  if (!document || !document->GetDocumentElement()) return nullptr;
  IXMLNodePtr categories;
  IXMLNodeListPtr top = document->GetDocumentElement()->GetChildNodes();
  for (Integer i = 0; i < top->GetLength() && !categories; ++i)
    if (top->GetItem(i)->GetNodeType() == ELEMENT_NODE && SameText(top->GetItem(i)->GetNodeName(), u"category"))
      categories = top->GetItem(i);
  if (!categories) return nullptr;
  TResCategory* found = nullptr;
  IXMLNodeListPtr children = categories->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    // The node type is tested first because text and comment nodes have no attributes to read.
    if (child->GetNodeType() != ELEMENT_NODE || !SameText(child->GetAttribute(u"Caption"), caption)) continue;
    const UnicodeString name = child->GetAttribute(u"Name");
    // A dynamic entry ends the search at once, even if an earlier entry has already set found;
    // static matches let it go on.
    if (SameText(name, u"Dynamic")) {
      TResType* type = GetDynamicTemplateType();
      return type && type->Categorys.Count() > 0 ? type->Categorys.Items(0) : nullptr;
    }
    if (TResType* type = GetStaticTemplateType())
      for (TResCategory* category : type->Categorys)
        if (SameText(category->Name, name)) {
          found = category;  // a later match replaces it
          break;
        }
  }
  return found;
}

// Moves an item through its downloads: a finished resource asks for the attachment, and a finished
// attachment is installed. Requests holds what is still wanted, and 0 means nothing is.
void TKVRResMgr::DownloadState(TResItem* item, TResFileKind kind, Byte state) {
  if (state == rsDone) {
    switch (kind) {
      case TResFileKind::Preview:
        if (dispatcher_) dispatcher_->PreviewArrived(item);
        item->Requests = 0;
        break;
      case TResFileKind::Resource:
        item->Requests = rrAttachment;  // the attachment follows
        break;
      case TResFileKind::Attachment:
        // Cleared before the installation, so the item no longer counts as requested when the
        // dispatcher or the failure handler sees it.
        item->Requests = 0;
        AttachmentArrived(item);
        break;
    }
    return;
  }
  if (kind == TResFileKind::Preview) return;  // tried again
  // Tested before it is cleared below. If the request was already withdrawn, no failure is
  // reported; an attachment just gets a progress report of 0 of 0.
  if (item->Requests != 0)
    OnDownloadFailed(item, kind);
  else if (kind == TResFileKind::Attachment)
    OnDownloadProgress(item, 0, 0);
  item->Requests = 0;
}

void TKVRResMgr::AttachmentArrived(TResItem* item) {
  const bool missing = item->IsZipAttachment() && !WideFileExists(item->AttachmentPath());
  // With no dispatcher nothing can install the item, so it takes the failure path. The
  // missing-file test covers only zip attachments, the kind that has to be unpacked.
  const bool installed = !missing && dispatcher_ && dispatcher_->Dispatch(item);
  if (!installed) {
    // Not installed: offered again; what came down goes.
    DeleteIfThere(item->AttachmentPath());
    DeleteIfThere(item->SrcPath());
    OnDownloadFailed(item, TResFileKind::Attachment);
    return;
  }
  // Set only after a successful installation and saved at once, so the mark does not depend on the
  // save in the destructor.
  item->AttachExtracted = true;
  SaveCatalog();
}

void TKVRResMgr::DownloadProgress(TResItem* item, TResFileKind kind, Int64 received, Int64 total) {
  // Progress of previews and resource files is dropped; the event carries no file kind, so
  // listeners could not tell them apart.
  if (kind == TResFileKind::Attachment) OnDownloadProgress(item, received, total);
}

void TKVRResMgr::CategoryLoaded(TResCategory* category, Byte result) {
  if (result == hrDone) {
    // Merged before listeners are told, so they see items whose extraction marks are already up to
    // date.
    MergeChanges(category);
    OnCategoryLoaded(category, 0);
  } else if (category->Items.Count() == 0) {
    // A failed load is reported only if there is nothing to show; a category that still has items
    // keeps them without notice.
    OnListEmpty(this);
  }
}

void TKVRResMgr::MergeChanges(TResCategory* category) {
  // Types, categories and items are matched by id, so a changed name does not break the
  // comparison. A category absent from the snapshot has nothing to compare and goes straight to
  // the save.
  TResType* savedType = category->ResType ? snapshot_->Types.FindById(category->ResType->Id) : nullptr;
  TResCategory* saved = savedType ? savedType->Categorys.FindById(category->Id) : nullptr;
  if (saved) {
    for (TResItem* old : saved->Items) {
      TResItem* current = category->Items.FindById(old->Id);
      // Any difference in time counts, earlier or later. An item saved with 10:00 and now listed
      // with 12:00 loses its downloaded preview and its extraction mark; with 10:00 in both it is
      // left alone.
      if (!current || SameDateTimeMs(current->UpdateTime, old->UpdateTime)) continue;
      DeleteIfThere(current->PreviewPath());
      current->AttachExtracted = false;
    }
  }
  // Save first, then reload: the snapshot takes over the new times. The other way round it would
  // read the old ones, and the same items would count as changed at the next load.
  SaveCatalog();
  snapshot_->LoadCatalog();
}
