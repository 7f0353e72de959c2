// The disc import dialog: drives, their photo and video nodes, the files of
// the chosen kind, the local folder, and the import with its copies.
#include "output/ImportDiskForm.h"

#include <memory>
#include <mutex>

#include "skin/KXSkinEngine.h"
#include "resources/ImportMgr.h"
#include "model/ProgressMsgForm.h"
#include "core/BrowseForFolder.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/OutputProfiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/MessageBox.h"
#include "model/NVProject.h"

// Ties the controls and handlers to the names they are looked up by. The tree's change handler,
// the list's selection and double-click handlers and the folder button's handler are not here;
// SkinFormCreate connects those in code.
LUMIVO_PUBLISHED(TFormImportDisk) {
  p.Field(u"lblFileName", &TFormImportDisk::lblFileName)
   .Field(u"cbxDevice", &TFormImportDisk::cbxDevice)
   .Field(u"tvCatalog", &TFormImportDisk::tvCatalog)
   .Field(u"pvFileList", &TFormImportDisk::pvFileList)
   .Field(u"btnViewMode", &TFormImportDisk::btnViewMode)
   .Field(u"btnSort", &TFormImportDisk::btnSort)
   .Field(u"pmViewStyle", &TFormImportDisk::pmViewStyle)
   .Field(u"miList", &TFormImportDisk::miList)
   .Field(u"miSmall", &TFormImportDisk::miSmall)
   .Field(u"miNormal", &TFormImportDisk::miNormal)
   .Field(u"miLarge", &TFormImportDisk::miLarge)
   .Field(u"pmsort", &TFormImportDisk::pmsort)
   .Field(u"miFileName", &TFormImportDisk::miFileName)
   .Field(u"miFileType", &TFormImportDisk::miFileType)
   .Field(u"miFileSize", &TFormImportDisk::miFileSize)
   .Field(u"miModifyTime", &TFormImportDisk::miModifyTime)
   .Field(u"Label2", &TFormImportDisk::Label2)
   .Field(u"cbxFileName", &TFormImportDisk::cbxFileName)
   .Field(u"ckbSaveTo", &TFormImportDisk::ckbSaveTo)
   .Field(u"edOutputFolder", &TFormImportDisk::edOutputFolder)
   .Field(u"lblWarning", &TFormImportDisk::lblWarning)
   .Field(u"btnImport", &TFormImportDisk::btnImport)
   .Field(u"btnCancel", &TFormImportDisk::btnCancel)
   .Method(u"SkinFormCreate", &TFormImportDisk::SkinFormCreate)
   .Method(u"SkinFormCloseQuery", &TFormImportDisk::SkinFormCloseQuery)
   .Method(u"cbxDeviceChange", &TFormImportDisk::cbxDeviceChange)
   .Method(u"btnViewModeClick", &TFormImportDisk::btnViewModeClick)
   .Method(u"btnSortClick", &TFormImportDisk::btnSortClick)
   .Method(u"miViewStyleClick", &TFormImportDisk::miViewStyleClick)
   .Method(u"miSortClick", &TFormImportDisk::miSortClick)
   .Method(u"ckbSaveToClick", &TFormImportDisk::ckbSaveToClick)
   .Method(u"btnImportClick", &TFormImportDisk::btnImportClick);
}

namespace {

const TClassRegistration registration{TFormImportDisk::StaticClass()};

// Private to the dialog's message window. LParam carries a heap UnicodeString that belongs to
// whoever takes the message from the queue.
constexpr UINT WM_DRIVENOTIFY = WM_APP + 0x1D1;

// The tree's images: the drive and the kind nodes.
constexpr int kTreeIcon = 16;
// Positions in the list that TreeImages() fills, in the order of the icons in the picture.
constexpr int kDriveImage = 0, kKindImage = 1;

constexpr TColor kFrameColor = static_cast<TColor>(0xD2C7BF);

// The thumbnail sizes of "Small", "Normal" and "Large" (the menu items' tags).
constexpr int kNormalThumbs = 1;

// Node data: the kind + 1.
Pointer KindData(TDiskFileKind kind) { return reinterpret_cast<Pointer>(static_cast<std::intptr_t>(kind) + 1); }

// The tree's two icons, from the default skin's picture; one list for the
// program's life, filled once the skin can give it.
TCustomImageList* TreeImages() {
  static const std::unique_ptr<TCustomImageList> list =
      std::make_unique<TCustomImageList>(kTreeIcon, kTreeIcon);
  // Without a skin engine the list is returned empty and a later call tries again; once it holds
  // images it is never filled twice.
  if (list->Count() > 0 || !SkinEngine) return list.get();
  TSkinImageRef ref;
  ref.Name = u"DiscImport.png";
  ref.Engine = SkinEngine;
  auto* skin = dynamic_cast<TBitmap*>(ref.GetImage(1));
  // Both icons lie side by side from the top left corner, so the picture must be at least 32 by 16
  // pixels; a smaller one leaves the list empty.
  if (skin && skin->Height() >= kTreeIcon && skin->Width() >= 2 * kTreeIcon) {
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    strip.SetSize(2 * kTreeIcon, kTreeIcon);
    strip.Canvas()->CopyRect(TRect(0, 0, 2 * kTreeIcon, kTreeIcon), skin->Canvas(),
                             TRect(0, 0, 2 * kTreeIcon, kTreeIcon));
    // One 32 by 16 strip goes in, and the list cuts it by its own width of 16 into images 0 and 1.
    list->Add(&strip, nullptr);
  }
  return list.get();
}

// Blank input stays empty instead of turning into a lone slash, so a caller can still test for "no
// folder", as SkinFormCreate does before taking its fallback.
UnicodeString WithSlash(const UnicodeString& folder) {
  const UnicodeString trimmed = Trim(folder);
  return trimmed.empty() ? trimmed : WideIncludeTrailingBackslash(NormalizePathDelimiters(trimmed));
}

}  // namespace

// Hands the component's drive reports from its thread to the dialog's
// message window. The component may hold it after the dialog is gone, so the
// dialog detaches it when it goes.
class TDriveNotifyRelay : public TComObject<TDriveNotifyRelay, IDriveNotify> {
public:
  // Takes the same lock as OnDriveNotify, so once Attach(nullptr) has returned no report can still
  // be posting to the old window.
  void Attach(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
  }
  // Runs on the component's thread, so it touches no control and only posts. Events other than a
  // removal are dropped, as are reports that come while no window is attached.
  HRESULT OnDriveNotify(Integer event, const WideString& letter, Integer) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window_ && event == driveRemoved) {
      // The text travels in a block the window frees.
      auto* text = new UnicodeString(letter);
      // A failed post leaves nobody to take the text, so it is freed here.
      if (!PostMessage(window_, WM_DRIVENOTIFY, 0, reinterpret_cast<LPARAM>(text))) delete text;
    }
    return S_OK;
  }

private:
  std::mutex mutex_;
  HWND window_ = nullptr;
};

// ---- Making and freeing -------------------------------------------------------------------------

TFormImportDisk::TFormImportDisk(TComponent* owner, Integer mode)
    : TSkinForm(owner), FreeBytes(GetDiskFreeBytes), mode_(mode), relay_(new TDriveNotifyRelay) {
  // The handler runs on the thread that made this window, which is how a report from the
  // component's thread reaches the controls.
  notifyWindow_ = AllocateHWnd([this](TMessage& message) {
    if (message.Msg != WM_DRIVENOTIFY) return;
    // Ownership is taken before anything else, so the text is freed however the handling ends.
    std::unique_ptr<UnicodeString> letter(reinterpret_cast<UnicodeString*>(message.LParam));
    OnDriveRemoved(*letter);
  });
  // Only now can reports arrive: the window they are posted to has to exist first.
  relay_->Attach(notifyWindow_);
}

// The order matters. The relay is detached first so that nothing new is posted, then the
// interfaces got from the manager are released, then the manager is shut down. The window goes
// last, after its queue is emptied.
TFormImportDisk::~TFormImportDisk() {
  relay_->Attach(nullptr);
  drive_.Reset();
  titles_.Reset();
  if (manager_) {
    manager_->Uninitialize();
    manager_.Reset();
  }
  // Reports posted before the manager stopped are dropped with the window.
  TMsg pending;
  // Each message still queued owns its text; destroying the window alone would leak it.
  while (PeekMessage(&pending, notifyWindow_, WM_DRIVENOTIFY, WM_DRIVENOTIFY, PM_REMOVE))
    delete reinterpret_cast<UnicodeString*>(pending.lParam);
  DeallocateHWnd(notifyWindow_);
}

// The form is held by a smart pointer until AfterConstruction has finished, so an exception there
// frees it. The caller gets a raw pointer; ShowImportDisk puts it straight into a unique_ptr.
TFormImportDisk* TFormImportDisk::Create(TComponent* owner, Integer mode) {
  std::unique_ptr<TFormImportDisk> form(new TFormImportDisk(owner, mode));
  form->AfterConstruction();
  return form.release();
}

void TFormImportDisk::SkinFormCreate(TObject*) {
  // The flat frames of the skin's lists (flat in the design).
  tvCatalog->SetBorderColor(kFrameColor);
  pvFileList->SetBorderColor(kFrameColor);
  TranslateForm(this);
  cbxDevice->OnChange = [this](TObject* sender) { cbxDeviceChange(sender); };
  tvCatalog->OnChange = [this](TObject* sender, TTreeNode* node) { tvCatalogChange(sender, node); };
  pvFileList->OnSelectItem = [this](TObject* sender, TListItem*, bool) { pvFileListSelectChange(sender); };
  pvFileList->OnDblClick = [this](TObject* sender) { pvFileListDblClick(sender); };
  edOutputFolder->OnButtonClick = [this](TObject* sender) { edOutputFolderButtonClick(sender); };
  imgList = TreeImages();
  tvCatalog->SetImages(imgList);
  pvFileList->SetReadOnly(true);
  pvFileList->SetHideSelection(false);
  pvFileList->SetMultiSelect(true);
  pvFileList->SetCanDragPhoto(true);
  pvFileList->SetCanChangeOrder(true);
  pvFileList->SetThumbnailSize(kNormalThumbs);

  // The fallback serves twice: when there is no configuration or no stored value, and when the
  // stored value is blank, which WithSlash turns into an empty string.
  const UnicodeString fallback = WithSlash(GetProductDocumentsFolder(false)) + u"DVFiles/";
  outputFolder_ = WithSlash(UserConfig ? UserConfig->GetString(u"ProjectPathSetting", u"DvImportFile", fallback)
                                       : fallback);
  if (outputFolder_.empty()) outputFolder_ = fallback;
  if (!WideDirectoryExists(outputFolder_)) WideForceDirectories(outputFolder_);
  edOutputFolder->SetText(outputFolder_);

  // Filters and the relay are set before the drives are opened, so they are in place for whatever
  // opening them sets off. If the module cannot be created or the drives cannot be opened,
  // FillDrives is not reached and the box gets no entries.
  if (CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, manager_)) {
    manager_->SetFileFilter(0, GetImportFilter(TImportKind::Photo));
    manager_->SetFileFilter(1, GetImportFilter(TImportKind::Video));
    manager_->SetNotify(relay_.Get());
    if (SUCCEEDED(manager_->OpenDrives(driveKindsRemovable))) FillDrives();
  }
  UpdateSaveTo();
}

// ---- Drives --------------------------------------------------------------------------------------

void TFormImportDisk::FillDrives() {
  // With one drive the box holds just that drive. With more, a prompt comes first and moves each
  // drive one place down; SelectDrive undoes that shift.
  cbxDevice->Items()->Clear();
  DriveCount = 0;
  Integer count = 0;
  if (!manager_ || FAILED(manager_->GetDriveCount(devKindDrive, &count)) || count <= 0) {
    SelectDrive();
    return;
  }
  if (count > 1) cbxDevice->Items()->Add(GetLangString(u"ImportDisk.ChooseDevice"));
  for (Integer i = 0; i < count; ++i) {
    TComPtr<IDevice> drive;
    WideString name;
    if (SUCCEEDED(manager_->GetDrive(devKindDrive, i, drive.Put()))) drive->GetName(&name);
    // A drive that cannot be fetched still gets an entry, with an empty name, because positions in
    // the box must match the manager's drive numbers.
    cbxDevice->Items()->Add(name);
  }
  // With several drives this picks the prompt, so nothing is loaded until the user chooses one.
  cbxDevice->SetItemIndex(0);
  // Set before SelectDrive, which returns early while the count is 0 and uses it to work out the
  // drive number.
  DriveCount = count;
  SelectDrive();
}

void TFormImportDisk::cbxDeviceChange(TObject*) { SelectDrive(); }

void TFormImportDisk::SelectDrive() {
  // A LoadFiles loop may be further up the stack, since it pumps messages; the new number makes it
  // stop instead of adding files of the old drive.
  ++loadGeneration_;
  // Cleared together with the nodes: a new node could get the old one's address, and
  // tvCatalogChange would take it for already loaded.
  loadedNode_ = nullptr;
  tvCatalog->Items()->Clear();
  pvFileList->Items()->ClearPhotos();
  paths_.clear();
  copied_.clear();
  if (DriveCount <= 0) return;
  drive_.Reset();
  titles_.Reset();
  // Takes the prompt out of the count. With three drives, box entry 2 is drive 1 and entry 0 gives
  // -1, no drive; with a single drive, entry 0 is drive 0.
  const int index = DriveCount == 1 ? cbxDevice->ItemIndex() : cbxDevice->ItemIndex() - 1;
  if (index < 0) {
    UpdateSaveTo();
    return;
  }
  if (SUCCEEDED(manager_->GetDrive(devKindDrive, index, drive_.Put()))) {
    manager_->SelectDevice(index);
    // Null when the drive offers no titles. The other methods test titles_ before asking it
    // anything.
    titles_ = drive_.As<IDiscTitles>();
    WideString name;
    drive_->GetName(&name);
    TTreeNodes* nodes = tvCatalog->Items();
    // The root carries no data, so selecting it loads nothing.
    TTreeNode* root = nodes->Add(nullptr, name);
    root->SetImageIndex(kDriveImage);
    root->SetSelectedIndex(kDriveImage);
    TTreeNode* selected = nullptr;
    // Mode 1 offers both kinds and opens on the videos; any other mode offers photos alone.
    if (mode_ == 1) {
      selected = nodes->AddChildObject(root, GetLangString(u"ImportDisk.Video"), KindData(TDiskFileKind::Video));
      nodes->AddChildObject(root, GetLangString(u"ImportDisk.Photo"), KindData(TDiskFileKind::Photo));
    } else {
      selected = nodes->AddChildObject(root, GetLangString(u"ImportDisk.Photo"), KindData(TDiskFileKind::Photo));
    }
    for (int i = 0; i < root->Count(); ++i) {
      root->Item(i)->SetImageIndex(kKindImage);
      root->Item(i)->SetSelectedIndex(kKindImage);
    }
    root->SetExpanded(true);
    selected->SetSelected(true);
    // Loaded now: the tree reports a selection only while it has its
    // window, and its report of this node then finds it loaded.
    tvCatalogChange(tvCatalog, selected);
  } else {
    drive_.Reset();
  }
  UpdateSaveTo();
}

void TFormImportDisk::tvCatalogChange(TObject*, TTreeNode* node) {
  // Skips the root, which has no kind, and a second report of the node whose files are already
  // shown.
  if (!node || !node->Data() || node == loadedNode_) return;
  loadedNode_ = node;
  // Takes off the 1 that KindData added; the offset keeps a kind of value 0 distinct from a node
  // without data.
  kind_ = static_cast<TDiskFileKind>(reinterpret_cast<std::intptr_t>(node->Data()) - 1);
  pvFileList->Items()->ClearPhotos();
  LoadFiles();
}

// Reports come for any removed drive, so the mount point is compared with the root of the open
// one. The delimiter is added first: "/media/disc" has to match "/media/disc/".
void TFormImportDisk::OnDriveRemoved(const UnicodeString& mountPoint) {
  if (!drive_) return;
  WideString root;
  if (FAILED(drive_->GetInfo(0, &root)) || root != WideIncludeTrailingBackslash(mountPoint)) return;
  MessageBox(Handle(), GetLangString(u"ImportDisk.DriveRemoved"), Caption(), MB_OK | MB_ICONWARNING);
  // The files listed are gone with the drive, so the dialog ends as cancelled and ShowImportDisk
  // leaves its caller's list alone.
  SetModalResult(mrCancel);
}

// ---- Files ---------------------------------------------------------------------------------------

void TFormImportDisk::LoadFiles() {
  // The number identifies this load. If load 5 pumps messages and the user picks another node,
  // load 6 runs to its end inside that call; back in load 5 the numbers differ and its loop
  // breaks.
  const int generation = ++loadGeneration_;
  // paths_ and copied_ run in parallel: entry n of each belongs to the item whose UserTag is n.
  // They are cleared and extended together.
  paths_.clear();
  copied_.clear();
  if (!drive_) return;
  TComPtr<IDeviceFileList> list = drive_.As<IDeviceFileList>();
  Integer count = 0;
  if (!list || FAILED(list->GetCount(&count)) || count <= 0) return;
  TKXPhotoList* items = pvFileList->Items();
  items->BeginUpdate();
  const TCursor cursor = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  for (Integer i = 0; i < count; ++i) {
    // Keeps the dialog responsive during a long load. Any handler may run here, including one that
    // starts another load, so the generation is checked right afterwards.
    Application->ProcessMessages();
    // Another drive or node, or the dialog's end, meanwhile: that load is the one that counts.
    if (generation != loadGeneration_) break;
    WideString path;
    Integer kind = -1;
    if (FAILED(list->GetFile(i, &path, &kind)) || kind != static_cast<Integer>(kind_)) continue;
    // The index the next path will get. A file that is skipped, or a video that AddVideo gives up
    // on, uses none, so the tags have no gaps.
    const Integer tag = static_cast<Integer>(paths_.size());
    if (kind_ == TDiskFileKind::Photo) {
      TKXPhotoItem* item = items->AddFileItem(WideExtractFileName(path), path);
      item->UserTag = tag;
      paths_.push_back(path);
      copied_.emplace_back();
    } else {
      AddVideo(path, tag);
    }
  }
  // Reached after a break too, so each BeginUpdate gets its EndUpdate and the cursor is put back.
  Screen->SetCursor(cursor);
  items->EndUpdate();
  pvFileListSelectChange(pvFileList);
  // Whether a copy is compulsory depends on titles among the paths just loaded, so this has to
  // follow the loop.
  UpdateSaveTo();
}

// Adds one video, or nothing at all when its details, preview or media cannot be had. The path is
// stored only at the end, so a video given up on leaves the two lists untouched.
void TFormImportDisk::AddVideo(const UnicodeString& path, Integer tag) {
  UnicodeString media = path;
  Int64 bytes = 0;
  if (IsTitle(path)) {
    // A title is no file: its preview, remuxed into the component's cache, gives the picture.
    WideString preview;
    Int64 duration = 0;
    if (FAILED(titles_->GetTitleInfo(path, &duration, &bytes)) || FAILED(titles_->GetTitlePreview(path, &preview)))
      return;
    media = preview;
  }
  TComPtr<IVideo> video;
  if (!CreateVideoMedia(video, media)) return;
  // A title is named after its own path, because the media opened for it is the cached preview,
  // whose name would mean nothing to the user.
  const UnicodeString caption = WideExtractFileName(media == path ? GetMediaFileName(video.Get()) : path);
  TKXPhotoItem* item = pvFileList->Items()->AddFileItem(caption, GetObjectThumbnailPath(video.Get()));
  // Sorting goes by the video, not by its thumbnail.
  TPhotoItemData source;
  source.SetFileName(path);
  // For a title there is no file to read, so the size the component gave is used.
  if (!source.ReadFileInfo()) source.FileSize = bytes;
  item->FileSize = source.FileSize;
  item->FileExt = source.FileExt;
  item->FileTime = source.FileTime;
  // With no date taken, sorting by date falls back on the file's time.
  item->DateTaken = 0;
  item->UserTag = tag;
  paths_.push_back(path);
  copied_.emplace_back();
}

// The component decides, not the look of the path: a path is a title when it can give information
// on it. Each call asks again.
bool TFormImportDisk::IsTitle(const UnicodeString& path) const {
  Int64 duration = 0, bytes = 0;
  return titles_ && SUCCEEDED(titles_->GetTitleInfo(path, &duration, &bytes));
}

// The component is asked first, since a title has no file size. A file that cannot be read counts
// as 0 bytes.
Int64 TFormImportDisk::ItemBytes(const UnicodeString& path) const {
  Int64 duration = 0, bytes = 0;
  if (titles_ && SUCCEEDED(titles_->GetTitleInfo(path, &duration, &bytes))) return bytes;
  TPhotoItemData data;
  data.SetFileName(path);
  return data.ReadFileInfo() ? data.FileSize : 0;
}

// Goes by the tag and not by the item's place in the list, because sorting and dragging move items
// while paths_ stays as loaded. An item of another type or a tag out of range gives an empty path.
UnicodeString TFormImportDisk::ItemPath(TListItem* item) const {
  auto* photo = dynamic_cast<TKXPhotoItem*>(item);
  if (!photo || photo->UserTag < 0 || photo->UserTag >= static_cast<Integer>(paths_.size())) return {};
  return paths_[photo->UserTag];
}

void TFormImportDisk::pvFileListSelectChange(TObject*) {
  UnicodeString names;
  // Two selected files read as "A.jpg" "B.jpg", with a space before each, the first included.
  for (TKXPhotoItem* item : pvFileList->GetSelectedList()) names += u" \"" + item->Caption() + u"\"";
  cbxFileName->SetText(names);
}

// ---- View and sort -------------------------------------------------------------------------------

void TFormImportDisk::btnViewModeClick(TObject*) {
  // The menu opens at the button's lower left corner, in screen coordinates.
  const TPoint below = btnViewMode->ClientToScreen(TPoint(0, btnViewMode->Height()));
  pmViewStyle->Popup(below.X, below.Y);
}

void TFormImportDisk::btnSortClick(TObject*) {
  const TPoint below = btnSort->ClientToScreen(TPoint(0, btnSort->Height()));
  pmsort->Popup(below.X, below.Y);
}

void TFormImportDisk::miViewStyleClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  item->SetChecked(true);
  // The list view has no thumbnail size, so it returns before one is set.
  if (item == miList) {
    pvFileList->SetPhotoViewStyle(kxwList);
    return;
  }
  pvFileList->SetPhotoViewStyle(kxwThumbnail);
  pvFileList->SetThumbnailSize(item == miSmall ? 0 : item == miNormal ? 1 : 2);
}

void TFormImportDisk::miSortClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  item->SetChecked(true);
  // Caption, file type, file size, date taken (else the file's time).
  const TKXPhotoSortKey key = item == miFileName ? 2 : item == miFileType ? 5 : item == miFileSize ? 3 : 6;
  // Only the items are reordered; their tags still lead to the right paths.
  pvFileList->Items()->Sort(key, true);
}

// ---- The local folder ----------------------------------------------------------------------------

bool TFormImportDisk::DriveHasTitles() const {
  // Looks at the files now listed, not the whole disc, so the answer changes with the chosen node.
  // It asks the component about each path until one is a title.
  for (const UnicodeString& path : paths_)
    if (IsTitle(path)) return true;
  return false;
}

void TFormImportDisk::UpdateSaveTo() {
  // A title is no file on the disc: it can only be imported through a copy.
  if (titles_ && kind_ == TDiskFileKind::Video && DriveHasTitles()) {
    // Checked and locked, so the user cannot choose an import that has no file to offer.
    ckbSaveTo->SetChecked(true);
    ckbSaveTo->SetEnabled(false);
  } else {
    // Only the lock is lifted; a check mark that was forced on stays until the user clears it.
    ckbSaveTo->SetEnabled(true);
  }
  const bool save = ckbSaveTo->Checked();
  edOutputFolder->SetEnabled(save);
  lblWarning->SetVisible(!save);
}

void TFormImportDisk::ckbSaveToClick(TObject*) { UpdateSaveTo(); }

void TFormImportDisk::edOutputFolderButtonClick(TObject*) {
  UnicodeString folder = outputFolder_;
  UnicodeString chosen;
  if (BrowseForFolder(GetLangString(u"INF_SelectFolder"), folder, chosen) && !Trim(chosen).empty()) {
    // outputFolder_ is kept with its trailing delimiter. It is what the copies and the space check
    // use; the edit box only shows it.
    folder = WithSlash(chosen);
    outputFolder_ = folder;
    edOutputFolder->SetText(outputFolder_);
  }
  if (UserConfig) UserConfig->SetString(u"ProjectPathSetting", u"DvImportFile", folder);
}

// ---- Import --------------------------------------------------------------------------------------

bool TFormImportDisk::CheckSpace() {
  Integer count = 0;
  TComPtr<IDeviceFileList> list = drive_ ? drive_.As<IDeviceFileList>() : TComPtr<IDeviceFileList>();
  // Without a readable file list there is nothing to measure, and the answer is false with no
  // message.
  if (!list || FAILED(list->GetCount(&count)) || count <= 0) return false;
  Int64 total = 0;
  for (TKXPhotoItem* item : pvFileList->GetSelectedList()) total += ItemBytes(ItemPath(item));
  // Free space that cannot be asked for is -1, which fails the test below even for a total of 0.
  const Int64 free = FreeBytes ? FreeBytes(outputFolder_) : -1;
  // Strictly more is needed: 500 bytes free do not pass for 500 bytes of files.
  if (free > total) return true;
  ShowSkinMsgBoxOn(this, GetLangString(u"INF_OutputDirInsufficientSpace"), static_cast<int>(TMsgBoxKind::Information));
  return false;
}

// Returns false only when the user cancels. Files that fail are collected and named in one message
// at the end, and the rest are still copied.
bool TFormImportDisk::CopyFiles() {
  // What this import still has to copy: items copied by an earlier try keep their files.
  struct TJob {
    Integer tag;
    Int64 bytes;
  };
  std::vector<TJob> jobs;
  Int64 total = 0;
  for (TKXPhotoItem* item : pvFileList->GetSelectedList()) {
    const Integer tag = item->UserTag;
    if (tag < 0 || tag >= static_cast<Integer>(paths_.size())) continue;
    // The copy must still be on disk: if it was deleted since, the entry is cleared and the file
    // becomes a job again.
    if (!copied_[tag].empty() && WideFileExists(copied_[tag])) continue;
    copied_[tag].clear();
    jobs.push_back({tag, ItemBytes(paths_[tag])});
    total += jobs.back().bytes;
  }
  if (jobs.empty()) return true;
  if (!WideDirectoryExists(outputFolder_)) WideForceDirectories(outputFolder_);

  std::unique_ptr<TProgressMsgForm> progress(TProgressMsgForm::CreateForOwner(this, 0));
  progress->SetCaption(GetLangString(u"ImportDisk.CopyFiles"));
  progress->lblTip->SetCaption(GetLangString(u"ImportDisk.CopyFiles"));
  progress->SetMax(100);
  progress->Show();
  Int64 before = 0;
  // The bar by bytes over the whole import; pending messages run between blocks.
  auto step = [&](Int64 done) {
    const Int64 reached = before + done;
    // With 300 bytes in all, 100 from finished jobs and 50 of the current one, the bar stands at
    // 150 * 100 / 300 = 50. A total of 0 shows 100 and avoids the division; the limit covers files
    // that turn out larger than they were measured.
    progress->SetPosition(total > 0 ? static_cast<Integer>(std::min<Int64>(100, reached * 100 / total)) : 100);
    Application->ProcessMessages();
    // False tells the copy to stop; it then removes its temporary file and reports Cancelled.
    return !progress->Canceled;
  };
  std::vector<UnicodeString> failed;
  bool cancelled = false;
  for (const TJob& job : jobs) {
    const UnicodeString& source = paths_[job.tag];
    TDiskCopyResult result;
    UnicodeString made;
    if (IsTitle(source)) {
      // The remux reports percent, while the bar counts bytes: 25 percent of a title of 200 bytes
      // is passed on as 50.
      result = RemuxTitleIntoFolder(titles_.Get(), source, outputFolder_,
                                    [&](Integer percent) { return step(job.bytes * percent / 100); }, made);
    } else {
      result = CopyFileIntoFolder(source, outputFolder_, step, made);
    }
    // Added whether or not the copy worked, so the next job starts from the right place on the
    // bar.
    before += job.bytes;
    if (result == TDiskCopyResult::Cancelled) {
      // Copies finished before this stay recorded in copied_, so another try goes on with what is
      // left.
      cancelled = true;
      break;
    }
    if (result == TDiskCopyResult::Done)
      copied_[job.tag] = made;
    else
      failed.push_back(WideExtractFileName(source));
  }
  // The progress window is closed before the message box is shown.
  progress.reset();
  if (!failed.empty()) {
    UnicodeString names;
    for (const UnicodeString& name : failed) names += u"\n" + name;
    ShowSkinMsgBoxOn(this, GetLangString(u"ImportDisk.CopyFailed") + names, static_cast<int>(TMsgBoxKind::Error));
  }
  return !cancelled;
}

// True lets the dialog finish, false keeps it open. An empty selection and a cancelled copy give
// false; without the save option there is nothing to copy, so it is true at once.
bool TFormImportDisk::ImportSelected() {
  if (pvFileList->GetSelectedList().empty()) return false;
  if (!ckbSaveTo->Checked()) return true;
  if (!CheckSpace()) return true;
  return CopyFiles();
}

void TFormImportDisk::btnImportClick(TObject*) {
  // Takes back any modal result, so the dialog stays open for another choice.
  if (!ImportSelected()) SetModalResult(mrNone);
}

void TFormImportDisk::pvFileListDblClick(TObject*) {
  // A double click on empty space selects nothing and must not end the dialog.
  if (pvFileList->GetSelectedList().empty()) return;
  // A title can only come through its copy; files are taken from the drive as they are.
  if (titles_ && kind_ == TDiskFileKind::Video && DriveHasTitles() && !ImportSelected()) return;
  SetModalResult(mrOk);
}

void TFormImportDisk::SkinFormCloseQuery(TObject*, bool& canClose) {
  // Guards each way of closing with OK; cancelling is possible with nothing selected.
  if (ModalResult() == mrOk && pvFileList->GetSelectedList().empty()) canClose = false;
}

// The copy is preferred when saving is on and the copy is still there; otherwise the path on the
// drive is given. A title without a copy is left out, since its path names no file. Call it while
// the form still exists: it reads the controls.
void TFormImportDisk::GetSelectedFiles(std::vector<UnicodeString>& files) const {
  files.clear();
  const bool save = ckbSaveTo->Checked();
  for (TKXPhotoItem* item : pvFileList->GetSelectedList()) {
    const Integer tag = item->UserTag;
    if (tag < 0 || tag >= static_cast<Integer>(paths_.size())) continue;
    if (save && !copied_[tag].empty() && WideFileExists(copied_[tag]))
      files.push_back(copied_[tag]);
    else if (!IsTitle(paths_[tag]))
      files.push_back(paths_[tag]);
  }
}

// ---- The entry -----------------------------------------------------------------------------------

void ShowImportDisk(HWND owner, int mode, std::vector<UnicodeString>& files) {
  // Centred on the form of the window asking (a page is a frame in its form).
  TWinControl* ownerControl = owner ? FindControl(owner) : nullptr;
  // Without an owner window, or when no control belongs to it, the dialog is made with no owner.
  std::unique_ptr<TFormImportDisk> form(
      TFormImportDisk::Create(ownerControl ? GetParentForm(ownerControl) : nullptr, mode));
  // The form has to be made first, because making it is what looks for drives. It is freed again
  // before the message appears.
  if (form->DriveCount == 0) {
    form.reset();
    ShowSkinMsgBox(GetLangString(u"INF_NoDevice"), static_cast<int>(TMsgBoxKind::Information));
    return;
  }
  // When the dialog is cancelled, files keeps what the caller had in it; it is replaced only after
  // OK.
  if (form->ShowModal() != mrOk) return;
  std::vector<UnicodeString> chosen;
  form->GetSelectedFiles(chosen);
  files = std::move(chosen);
}
