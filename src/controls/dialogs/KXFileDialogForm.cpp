// The file dialog's form: navigation, listing, choosing, and its
// registration as the window of the file dialogs.
#include <algorithm>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/dialogs/KXFileDialog.h"
#include "controls/lists/KXPhotoView.h"
#include "skin/KXSkinEngine.h"
#include "core/BrowseForFolder.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/CommCtrlListView.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

namespace {

// Column width in pixels for the list view, sent by SetThumbnailView each time the list style is
// chosen while the view has a window.
constexpr int kListColumnWidth = 200;
constexpr TColor kFrameColor = static_cast<TColor>(0xD2C7BF);

// Type-ahead starts over after this pause (milliseconds).
constexpr DWORD kTypeAheadPause = 1000;

// True for a file or a folder, so a new folder's name is taken, and a typed file name exists,
// whichever of the two holds it.
bool PathExists(const UnicodeString& path) { return WideFileExists(path) || WideDirectoryExists(path); }

// Works on the text alone: "/home/ann" gives "/home", "/home" gives "/", and "/" gives itself.
// Callers compare the result with their input to see that there is no way up, so the top must keep
// returning itself.
UnicodeString ParentOf(const UnicodeString& folder) {
  const size_t slash = folder.rfind(u'/');
  if (slash == UnicodeString::npos || folder == u"/") return folder;
  return slash == 0 ? UnicodeString(u"/") : folder.substr(0, slash);
}

// The root is the one folder that ends in a slash, so it is dropped before joining: "/" and "etc"
// give "/etc", not "//etc". ItemPath results are compared with paths built here, so both must keep
// one spelling.
UnicodeString JoinPath(const UnicodeString& folder, const UnicodeString& name) {
  return (folder == u"/" ? UnicodeString() : folder) + u"/" + name;
}

UnicodeString Lang(const char16_t* id) { return GetLangString(id); }

// The view style the user chose last, kept for the next dialog of this run.
bool& RememberedThumbnails() {
  // Handed out by reference: SetThumbnailView writes it and Setup reads it for the next form. It
  // begins with thumbnails in each run, as nothing here stores it.
  static bool thumbnails = true;
  return thumbnails;
}

}  // namespace

// ---- The place icons -------------------------------------------------------------------------------

TCustomImageList* FileDialogPlaceImages() {
  constexpr int kEdge = 16;
  // One list for the program's life (trees keep pointing at it), filled once
  // the skin can give the picture.
  static const std::unique_ptr<TCustomImageList> list = std::make_unique<TCustomImageList>(kEdge, kEdge);
  // A filled list is never filled again, which keeps the image indexes equal to the TPlaceIcon
  // values. An empty one means the picture was not available on an earlier call, so this call
  // tries again.
  if (list->Count() > 0) return list.get();
  TBitmap* skin = nullptr;
  if (SkinEngine) {
    TSkinImageRef ref;
    ref.Name = u"FileDialogPlaces.png";
    ref.Engine = SkinEngine;
    skin = dynamic_cast<TBitmap*>(ref.GetImage(1));
  }
  // A missing picture, or one smaller than a single icon, leaves the list empty. The caller still
  // gets a valid list and the places show without icons.
  if (skin && skin->Height() >= kEdge && skin->Width() >= kEdge) {
    // The strip is a copy, so the change of pixel format does not touch the bitmap the skin engine
    // handed out. Add cuts it into 16-pixel images from the left: Documents, value 2, comes from
    // columns 32 to 47.
    TBitmap strip;
    strip.Assign(skin);
    strip.SetPixelFormat(pf32bit);
    list->Add(&strip, nullptr);
  }
  return list.get();
}

// ---- The form --------------------------------------------------------------------------------------

LUMIVO_PUBLISHED(TKXFileDialogForm) {
  // The names here must equal those in the design, or a component pointer stays null and a later
  // use of it fails. The handlers of the places tree, the photo view and the filter box are not in
  // the table because FormCreate assigns them in code.
  p.Field(u"btnUp", &TKXFileDialogForm::btnUp)
   .Field(u"btnNewFolder", &TKXFileDialogForm::btnNewFolder)
   .Field(u"btnView", &TKXFileDialogForm::btnView)
   .Field(u"lblFolder", &TKXFileDialogForm::lblFolder)
   .Field(u"tvPlaces", &TKXFileDialogForm::tvPlaces)
   .Field(u"pvFiles", &TKXFileDialogForm::pvFiles)
   .Field(u"chkReadOnly", &TKXFileDialogForm::chkReadOnly)
   .Field(u"lblFileName", &TKXFileDialogForm::lblFileName)
   .Field(u"edtFileName", &TKXFileDialogForm::edtFileName)
   .Field(u"lblFilter", &TKXFileDialogForm::lblFilter)
   .Field(u"cbbFilter", &TKXFileDialogForm::cbbFilter)
   .Field(u"lblText", &TKXFileDialogForm::lblText)
   .Field(u"btnOk", &TKXFileDialogForm::btnOk)
   .Field(u"btnCancel", &TKXFileDialogForm::btnCancel)
   .Method(u"FormCreate", &TKXFileDialogForm::FormCreate)
   .Method(u"FormKeyDown", &TKXFileDialogForm::FormKeyDown)
   .Method(u"btnUpClick", &TKXFileDialogForm::btnUpClick)
   .Method(u"btnNewFolderClick", &TKXFileDialogForm::btnNewFolderClick)
   .Method(u"btnViewClick", &TKXFileDialogForm::btnViewClick)
   .Method(u"btnOkClick", &TKXFileDialogForm::btnOkClick);
}

// Assigns the views' events and their fixed look. It has to run before Setup, which fills the tree
// and the view and counts on filling_ to silence the handlers assigned here.
void TKXFileDialogForm::FormCreate(TObject*) {
  tvPlaces->OnChange = [this](TObject* s, TTreeNode* node) { tvPlacesChange(s, node); };
  pvFiles->OnDblClick = [this](TObject* s) { pvFilesDblClick(s); };
  pvFiles->OnKeyPress = [this](TObject* s, WideChar& key) { pvFilesKeyPress(s, key); };
  pvFiles->OnSelectItem = [this](TObject* s, TListItem* item, bool selected) { pvFilesSelectItem(s, item, selected); };
  cbbFilter->OnChange = [this](TObject* s) { cbbFilterChange(s); };
  // The flat frames of the skin's list views.
  tvPlaces->SetCtl3D(false);
  tvPlaces->SetBorderColor(kFrameColor);
  pvFiles->SetCtl3D(false);
  pvFiles->SetBorderColor(kFrameColor);
  // The names cannot be edited in place, so a caption and the path stored in its item stay in
  // step.
  pvFiles->SetReadOnly(true);
  // The selection stays visible when the focus moves to the name field or a button, so the user
  // still sees what OK will take.
  pvFiles->SetHideSelection(false);
  pvFiles->SetUseSystemImages(true);
  pvFiles->SetThumbnailSize(ts80x60);
}

TKXFileDialogForm::TKXFileDialogForm(TComponent* owner) : TSkinForm(owner) {}

// pvFiles is tested because it is null when the design was not bound.
TKXFileDialogForm::~TKXFileDialogForm() {
  // The worker's items go before the view.
  if (pvFiles) pvFiles->Items()->ClearPhotos();
}

// The request is copied first, since IsFolderDialog, MultiSelect, CurrentFilter and WithinRoot
// read request_ and not the parameter. Navigate comes last because it fills the view, which needs
// the filter, the view style and the places to be ready.
void TKXFileDialogForm::Setup(const TFileDialogRequest& request) {
  request_ = request;
  const bool folderDialog = IsFolderDialog();
  const bool save = request.Kind == TFileDialogKind::Save;
  UnicodeString caption = request.Title;
  if (caption.empty())
    caption = Lang(folderDialog ? u"FileDialog_TitleFolder" : save ? u"FileDialog_TitleSave" : u"FileDialog_TitleOpen");
  SetCaption(caption);
  btnUp->SetCaption(Lang(u"FileDialog_Up"));
  btnNewFolder->SetCaption(Lang(u"FileDialog_NewFolder"));
  lblFileName->SetCaption(Lang(folderDialog ? u"FileDialog_FolderLabel" : u"FileDialog_FileNameLabel"));
  lblFilter->SetCaption(Lang(u"FileDialog_FilterLabel"));
  chkReadOnly->SetCaption(Lang(u"FileDialog_ReadOnly"));
  btnOk->SetCaption(Lang(folderDialog ? u"FileDialog_Select" : save ? u"FileDialog_Save" : u"FileDialog_Open"));
  btnCancel->SetCaption(Lang(u"FileDialog_Cancel"));

  // The parts each kind shows.
  btnNewFolder->SetVisible(!folderDialog || request.FolderOptions.Contains(foNewFolderButton));
  chkReadOnly->SetVisible(!folderDialog && !save && !request.Options.Contains(ofHideReadOnly));
  // Set even when the box is hidden. Finish reads the check only from a visible box, so a hidden
  // one never reports read-only.
  chkReadOnly->SetChecked(request.Options.Contains(ofReadOnly));
  const bool nameField = !folderDialog || request.FolderOptions.Contains(foEditBox);
  lblFileName->SetVisible(nameField);
  edtFileName->SetVisible(nameField);
  lblFilter->SetVisible(!folderDialog);
  cbbFilter->SetVisible(!folderDialog);
  lblText->SetVisible(folderDialog && !request.Text.empty());
  lblText->SetCaption(request.Text);
  pvFiles->SetMultiSelect(MultiSelect());

  filters_ = ParseFileFilter(request.Filter);
  cbbFilter->Items()->Clear();
  for (const TFileFilter& f : filters_) cbbFilter->Items()->Add(f.Description);
  // The request counts filters from 1 and the box from 0. With three filters, a FilterIndex of 0
  // becomes 1 and selects item 0, and 7 becomes 3 and selects item 2. The test for an empty list
  // is needed because clamp requires its upper bound to be no less than 1.
  if (!filters_.empty())
    cbbFilter->SetItemIndex(std::clamp(request.FilterIndex, 1, static_cast<int>(filters_.size())) - 1);

  places_ = FileDialogPlaces();
  // While filling_ is set, tvPlacesChange returns at once, so building the tree cannot start a
  // navigation.
  filling_ = true;
  tvPlaces->SetImages(FileDialogPlaceImages());
  tvPlaces->Items()->Clear();
  for (size_t i = 0; i < places_.size(); ++i) {
    // The node carries the index of its place in places_, not a pointer. tvPlacesChange and
    // SelectPlaceOf look it up, so places_ must not be reordered without rebuilding the tree.
    TTreeNode* node = tvPlaces->Items()->AddObject(nullptr, places_[i].Caption, reinterpret_cast<Pointer>(i));
    node->SetImageIndex(static_cast<int>(places_[i].Icon));
    node->SetSelectedIndex(static_cast<int>(places_[i].Icon));
  }
  filling_ = false;

  SetThumbnailView(RememberedThumbnails());
  // Only the name part goes into the field; the folder shown comes from request.Folder.
  if (!folderDialog && !request.FileName.empty()) edtFileName->SetText(WideExtractFileName(request.FileName));
  Navigate(request.Folder);
}

// Only an open dialog can take several files. Save and folder dialogs get false even if the option
// is set, and AcceptFiles then keeps the first name alone.
bool TKXFileDialogForm::MultiSelect() const {
  return !IsFolderDialog() && request_.Kind == TFileDialogKind::Open && request_.Options.Contains(ofAllowMultiSelect);
}

// The pointer refers into filters_ and holds until Setup fills it again. With no filter chosen the
// result is null, which lists every file.
const TFileFilter* TKXFileDialogForm::CurrentFilter() const {
  const int index = cbbFilter->ItemIndex();
  return index >= 0 && index < static_cast<int>(filters_.size()) ? &filters_[index] : nullptr;
}

// Limits folder dialogs only, and only with a root other than "/". The character after the root
// must be a slash: with root "/home/ann", "/home/ann/docs" passes but "/home/anna" does not,
// although it begins with the same text.
bool TKXFileDialogForm::WithinRoot(const UnicodeString& folder) const {
  const UnicodeString& root = request_.Root;
  if (!IsFolderDialog() || root.empty() || root == u"/" || folder == root) return true;
  return folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 && folder[root.size()] == u'/';
}

// The one place that changes folder_. A folder that does not exist or lies outside the root is
// refused silently and the view stays as it was, so callers need no check of their own.
void TKXFileDialogForm::Navigate(const UnicodeString& folder) {
  if (!WideDirectoryExists(folder) || !WithinRoot(folder)) return;
  folder_ = folder;
  lblFolder->SetCaption(folder_);
  // Up is enabled under the same conditions GoUp tests, so the button is grey at "/" and at the
  // root of a folder dialog.
  btnUp->SetEnabled(folder_ != u"/" && WithinRoot(ParentOf(folder_)) && ParentOf(folder_) != folder_);
  // Letters typed in the previous folder must not become the start of a search in the new one.
  typed_.clear();
  Fill();
  SelectPlaceOf(folder_);
}

void TKXFileDialogForm::GoUp() {
  const UnicodeString parent = ParentOf(folder_);
  if (parent == folder_ || !WithinRoot(parent)) return;
  // Copied because Navigate overwrites folder_, and the loop below still needs the old path.
  const UnicodeString from = folder_;
  Navigate(parent);
  // The folder we came from stays selected, so Up and Enter go back.
  for (int i = 0; i < pvFiles->Items()->Count(); ++i) {
    TListItem* item = pvFiles->Items()->Item(i);
    if (ItemIsFolder(item) && ItemPath(item) == from) {
      pvFiles->SetSelected(item);
      pvFiles->SetItemFocused(item);
      item->MakeVisible(false);
      break;
    }
  }
}

// Rebuilds the view from folder_ and the current filter, and drops the selection with the old
// items. It leaves folder_ and the name field alone, so it also serves a changed filter and a
// newly made folder.
void TKXFileDialogForm::Fill() {
  const bool files = !IsFolderDialog() || request_.FolderOptions.Contains(foShowFiles);
  const std::vector<TFolderEntry> entries = ListFolderEntries(folder_, CurrentFilter(), files);
  // A folder's thumbnail is the folder icon (a folder has no picture of its own).
  TShellThumb folderIcon;
  // Fetched once per fill and shared by all folder items, so folders need no picture built for
  // each of them.
  GetShellIcon(u"/", FileKindIconSize, folderIcon);
  // Selection events raised while items are removed and added must not reach the name field;
  // pvFilesSelectItem ignores them while this is set.
  filling_ = true;
  TKXPhotoList* list = pvFiles->Items();
  list->BeginUpdate();
  list->ClearPhotos();
  for (const TFolderEntry& e : entries) {
    TKXPhotoItem* item = list->NewItem(-1);
    item->SetCaption(e.Name);
    // A folder's name ends in "/": our shell gives it the folder's kind icon.
    item->SetFileName(JoinPath(folder_, e.Name) + (e.Folder ? u"/" : u""));
    if (e.Folder && !folderIcon.Empty()) item->SetGraphic(folderIcon);
  }
  list->EndUpdate();
  filling_ = false;
  // The first item gets the focus but is not selected, so Enter right after a folder change goes
  // to Accept and does not open that item.
  if (list->Count() > 0) pvFiles->SetItemFocused(list->Item(0));
}

// Marks the place whose folder is exactly the one shown, or clears the mark when there is none; a
// subfolder of a place does not count. filling_ keeps tvPlacesChange from answering this selection
// with another Navigate.
void TKXFileDialogForm::SelectPlaceOf(const UnicodeString& folder) {
  filling_ = true;
  TTreeNode* match = nullptr;
  for (int i = 0; i < tvPlaces->Items()->Count(); ++i) {
    TTreeNode* node = tvPlaces->Items()->Item(i);
    if (places_[reinterpret_cast<size_t>(node->Data())].Folder == folder) match = node;
  }
  tvPlaces->SetSelected(match);
  filling_ = false;
}

// Removes the slash that Fill adds to mark folders, so the result compares equal to folder_ and to
// JoinPath paths. A lone "/" is kept, as it would otherwise become empty.
UnicodeString TKXFileDialogForm::ItemPath(TListItem* item) const {
  UnicodeString path = static_cast<TKXPhotoItem*>(item)->FileName;
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// The trailing slash set by Fill is the only mark of a folder; the disk is not asked again.
bool TKXFileDialogForm::ItemIsFolder(TListItem* item) const {
  const UnicodeString& name = static_cast<TKXPhotoItem*>(item)->FileName;
  return !name.empty() && name.back() == u'/';
}

bool TKXFileDialogForm::ThumbnailView() const { return pvFiles->PhotoViewStyle() == kxwThumbnail; }

void TKXFileDialogForm::SetThumbnailView(bool value) {
  RememberedThumbnails() = value;
  pvFiles->SetPhotoViewStyle(value ? kxwThumbnail : kxwList);
  // Columns of a fixed width: the list does not measure every name (a large
  // folder would be measured name by name on each fill).
  if (!value && pvFiles->HandleAllocated()) SendMessage(pvFiles->WindowHandle(), LVM_SETCOLUMNWIDTH, 0, kListColumnWidth);
  // The button names the view a click leads to, not the one shown.
  btnView->SetCaption(Lang(value ? u"FileDialog_ViewList" : u"FileDialog_ViewThumbnails"));
}

UnicodeString TKXFileDialogForm::MakeNewFolder() {
  const UnicodeString base = Lang(u"FileDialog_NewFolderName");
  UnicodeString path = JoinPath(folder_, base);
  // Tries the plain name, then " (2)", " (3)" and so on up to " (999)". If that last one is taken
  // too, the test below reports the failure.
  for (int n = 2; PathExists(path) && n < 1000; ++n) path = JoinPath(folder_, base + Format(u" (%d)", {n}));
  if (PathExists(path) || !WideCreateDir(path)) {
    ShowSkinMsgBoxOn(this, Lang(u"FileDialog_CannotCreateFolder"), static_cast<int>(TMsgBoxKind::Error));
    return UnicodeString();
  }
  // The new item exists only after the list is rebuilt. It is then found by its full path, as its
  // position depends on the sorting.
  Fill();
  for (int i = 0; i < pvFiles->Items()->Count(); ++i) {
    TListItem* item = pvFiles->Items()->Item(i);
    if (ItemPath(item) == path) {
      pvFiles->ClearSelection();
      pvFiles->SetSelected(item);
      pvFiles->SetItemFocused(item);
      item->MakeVisible(false);
    }
  }
  return path;
}

// In a folder dialog a double-clicked file does nothing. In a file dialog Accept reads the name
// field, which pvFilesSelectItem filled when the file was selected.
void TKXFileDialogForm::OpenItem(TListItem* item) {
  if (!item) return;
  if (ItemIsFolder(item)) {
    Navigate(ItemPath(item));
    return;
  }
  if (!IsFolderDialog()) Accept();
}

// The name field decides, not the selection in the view; a selected folder counts only when the
// field is empty. False means the form stays open, also when the call moved to another folder.
bool TKXFileDialogForm::Accept() {
  if (IsFolderDialog()) return AcceptFolder();
  const std::vector<UnicodeString> names = SplitTypedNames(edtFileName->Text());
  std::vector<UnicodeString> paths;
  if (names.empty()) {
    // Nothing typed: a selected folder opens.
    if (TListItem* item = pvFiles->Selected(); item && ItemIsFolder(item)) Navigate(ItemPath(item));
    return false;
  }
  for (const UnicodeString& name : names) paths.push_back(ResolveTypedPath(folder_, name));
  // One name that is a folder: go there.
  if (paths.size() == 1 && WideDirectoryExists(paths[0])) {
    // The typed text was relative to the folder being left, so it is cleared before moving on.
    edtFileName->SetText(u"");
    Navigate(paths[0]);
    return false;
  }
  return AcceptFiles(paths);
}

// Checks the paths in order and stops at the first refusal, so the answer holds either all of them
// or none. It works on a copy because a default extension may be added.
bool TKXFileDialogForm::AcceptFiles(const std::vector<UnicodeString>& typedPaths) {
  std::vector<UnicodeString> paths = typedPaths;
  if (!MultiSelect() && paths.size() > 1) paths.resize(1);
  const bool save = request_.Kind == TFileDialogKind::Save;
  for (UnicodeString& path : paths) {
    // Only a saved name without an extension gets one, and DefaultExt may have its dot or not:
    // "notes" becomes "notes.txt" with "txt" and with ".txt". This must precede the checks below,
    // so that existence and overwriting are tested on the final name.
    if (save && !request_.DefaultExt.empty() && WideExtractFileExt(path).empty())
      path += u"." + (request_.DefaultExt[0] == u'.' ? request_.DefaultExt.substr(1) : request_.DefaultExt);
    if (WideDirectoryExists(path)) return false;
    const bool exists = PathExists(path);
    if (!save && !exists && request_.Options.Contains(ofFileMustExist)) {
      ShowSkinMsgBoxOn(this, Format(Lang(u"FileDialog_FileNotFound"), {WideExtractFileName(path)}),
                       static_cast<int>(TMsgBoxKind::Error));
      return false;
    }
    // The file itself may be new, but the folder it goes into must exist, for opening as well as
    // saving.
    if (!WideDirectoryExists(WideExtractFileDir(path))) {
      ShowSkinMsgBoxOn(this, Format(Lang(u"FileDialog_InvalidPath"), {path}), static_cast<int>(TMsgBoxKind::Error));
      return false;
    }
    // Any answer but Yes, closing the box included, keeps the dialog open with the name still in
    // the field.
    if (save && exists && request_.Options.Contains(ofOverwritePrompt) &&
        ShowSkinMsgBoxOn(this, Format(Lang(u"FileDialog_Overwrite"), {WideExtractFileName(path)}),
                         static_cast<int>(TMsgBoxKind::Question), TMsgBoxAnswer::Destroys) != mrYes)
      return false;
  }
  Finish(std::move(paths));
  return true;
}

// A valid typed path wins over the folder selected in the view, which wins over the folder shown.
// With nothing typed or selected, OK therefore returns the folder the user is in.
bool TKXFileDialogForm::AcceptFolder() {
  UnicodeString chosen = folder_;
  if (TListItem* item = pvFiles->Selected(); item && ItemIsFolder(item)) chosen = ItemPath(item);
  // A hidden name field counts as empty, so dialogs without the edit box go by the view alone.
  const UnicodeString typed = edtFileName->Visible() ? Trim(edtFileName->Text()) : UnicodeString();
  if (!typed.empty()) {
    const UnicodeString path = ResolveTypedPath(folder_, typed);
    if (WideDirectoryExists(path) && WithinRoot(path)) {
      chosen = path;
    } else if (request_.FolderOptions.Contains(foValidate)) {
      // Refused with a message; the dialog stays open. Without validation
      // the folder selected in the view is taken instead.
      ShowSkinMsgBoxOn(this, Format(Lang(u"FileDialog_InvalidPath"), {typed}), static_cast<int>(TMsgBoxKind::Error));
      return false;
    }
  }
  Finish({chosen});
  return true;
}

// The answer must be complete before the modal result is set, as that ends ShowModal and
// ShowFileDialogWindow then copies it. The filter is counted from 1 again; with none chosen, -1 +
// 1 gives 0 and the requested index is returned.
void TKXFileDialogForm::Finish(std::vector<UnicodeString> paths) {
  answer_.Files = std::move(paths);
  answer_.FilterIndex = cbbFilter->ItemIndex() + 1;
  if (answer_.FilterIndex < 1) answer_.FilterIndex = request_.FilterIndex;
  answer_.ReadOnly = chkReadOnly->Visible() && chkReadOnly->Checked();
  SetModalResult(mrOk);
}

// ---- Handlers --------------------------------------------------------------------------------------

void TKXFileDialogForm::FormKeyDown(TObject* /*sender*/, Word& key, TShiftState shift) {
  const bool inList = ActiveControl() == pvFiles || ActiveControl() == tvPlaces;
  if (key == VK_ESCAPE) {
    SetModalResult(mrCancel);
    key = 0;
  } else if (key == VK_UP && shift.Contains(ssAlt)) {
    GoUp();
    key = 0;
  } else if (key == VK_BACK && inList) {
    GoUp();
    key = 0;
  } else if (key == VK_RETURN) {
    // Enter opens a folder only when it is the single selected item in the focused view. This
    // holds in folder dialogs too, where choosing the selected folder takes the OK button.
    TListItem* focused = pvFiles->Selected();
    if (ActiveControl() == pvFiles && focused && ItemIsFolder(focused) && pvFiles->SelCount() == 1)
      Navigate(ItemPath(focused));
    else
      Accept();
    key = 0;
  } else if (key == 'A' && shift.Contains(ssCtrl) && ActiveControl() == pvFiles && MultiSelect()) {
    // Every file; folders are not chosen with them.
    filling_ = true;
    for (int i = 0; i < pvFiles->Items()->Count(); ++i) {
      TListItem* item = pvFiles->Items()->Item(i);
      item->SetSelected(!ItemIsFolder(item));
    }
    filling_ = false;
    pvFilesSelectItem(pvFiles, nullptr, true);
    key = 0;
  }
}

void TKXFileDialogForm::btnUpClick(TObject*) { GoUp(); }

void TKXFileDialogForm::btnNewFolderClick(TObject*) { MakeNewFolder(); }

void TKXFileDialogForm::btnViewClick(TObject*) { SetThumbnailView(!ThumbnailView()); }

void TKXFileDialogForm::btnOkClick(TObject*) { Accept(); }

void TKXFileDialogForm::tvPlacesChange(TObject*, TTreeNode* node) {
  if (filling_ || !node) return;
  const size_t index = reinterpret_cast<size_t>(node->Data());
  if (index < places_.size()) Navigate(places_[index].Folder);
}

void TKXFileDialogForm::pvFilesDblClick(TObject*) { OpenItem(pvFiles->Selected()); }

void TKXFileDialogForm::pvFilesKeyPress(TObject*, WideChar& key) {
  // Control characters and Delete stay with the view; a space passes, as names may contain one.
  if (key < u' ' || key == 127) return;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps round to 0.
  if (now - typedAt_ > kTypeAheadPause) typed_.clear();
  typedAt_ = now;
  typed_ += key;
  // The view must not run its own search on the same letter. The loop then uses all letters so
  // far: "r" followed quickly by "e" looks for "re".
  key = 0;
  const UnicodeString prefix = AnsiLowerCase(typed_);
  for (int i = 0; i < pvFiles->Items()->Count(); ++i) {
    TListItem* item = pvFiles->Items()->Item(i);
    if (StartsText(prefix, AnsiLowerCase(item->Caption()))) {
      pvFiles->ClearSelection();
      pvFiles->SetSelected(item);
      pvFiles->SetItemFocused(item);
      item->MakeVisible(false);
      return;
    }
  }
}

// Reads the whole selection anew on each event and ignores the arguments, so the order in which
// items change does not matter.
void TKXFileDialogForm::pvFilesSelectItem(TObject*, TListItem*, bool) {
  if (filling_ || IsFolderDialog()) return;
  // The chosen files' names into the name field (folders are opened, not chosen).
  std::vector<UnicodeString> names;
  for (int i = 0; i < pvFiles->Items()->Count(); ++i) {
    TListItem* item = pvFiles->Items()->Item(i);
    if (item->Selected() && !ItemIsFolder(item)) names.push_back(item->Caption());
  }
  // Selecting only a folder, or nothing, leaves the field alone, so a name typed for saving
  // survives a walk through folders.
  if (names.empty()) return;
  if (names.size() == 1) {
    edtFileName->SetText(names[0]);
    return;
  }
  // Two files give "a.txt" "b.txt", each in double quotes with a space between, the form
  // SplitTypedNames takes apart again in Accept.
  UnicodeString text;
  for (const UnicodeString& name : names) text += (text.empty() ? u"\"" : u" \"") + name + u"\"";
  edtFileName->SetText(text);
}

void TKXFileDialogForm::cbbFilterChange(TObject*) {
  if (filling_) return;
  Fill();
}

// ---- Registration ----------------------------------------------------------------------------------

bool ShowFileDialogWindow(const TFileDialogRequest& request, TFileDialogAnswer& answer) {
  TCustomForm* owner = nullptr;
  if (request.Owner)
    if (TWinControl* control = FindControl(request.Owner)) owner = GetParentForm(control);
  if (!owner && Screen) owner = Screen->ActiveCustomForm();
  std::unique_ptr<TKXFileDialogForm> form(CreateSkinned<TKXFileDialogForm>(owner));
  // The dialog's window is owned by its caller's, so it stays above it.
  if (owner) {
    form->SetPopupMode(pmExplicit);
    form->SetPopupParent(owner);
    // The owner window is fixed when a window is created, so one that already exists has to be
    // made again to take the new parent.
    if (form->HandleAllocated()) form->RecreateWnd();
  }
  form->Setup(request);
  if (form->ShowModal() != mrOk) return false;
  answer = form->Answer();
  return true;
}

// Must run before the first dialog is shown. BrowseForFolder gets no form of its own: it runs a
// TFolderDialog, which comes back to ShowFileDialogWindow through the first registration.
void RegisterFileDialogWindow() {
  SetFileDialogWindow(&ShowFileDialogWindow);
  SetBrowseForFolderProc([](const UnicodeString& title, const UnicodeString& startFolder, UnicodeString& chosen) {
    TFolderDialog dialog(nullptr);
    dialog.SetTitle(title);
    dialog.SetFolder(startFolder);
    // foValidate is not among the options, so a typed path that does not exist brings no message
    // and AcceptFolder falls back to the selected or shown folder.
    dialog.SetOptions({foNewFolderButton, foEditBox, foNewStyle});
    if (!dialog.Execute()) return false;
    chosen = dialog.Folder();
    return true;
  });
}
