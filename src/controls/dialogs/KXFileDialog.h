#pragma once
// The window of the program's file and folder dialogs (platform/vcl/
// Dialogs.h asks for it): a skinned form (design data/xforms/
// TKXFileDialogForm.xfm) with the places on the left, the folder's entries
// in a photo view (a list with kind icons, or thumbnails built by the view's
// thumbnail worker), the folder shown, Up, New Folder, the view switch, the
// name field and the type filter.
//
// - Places: home, the user folders that exist (desktop, documents,
//   downloads, music, pictures, videos), then the file manager's bookmarks
//   ($XDG_CONFIG_HOME/gtk-3.0/bookmarks: "file://" addresses only, folders
//   that are gone left out).
// - Entries: folders first, then the files the chosen type takes, each by
//   name without regard to case; names starting with "." are hidden. The
//   folder dialog lists files only when asked to, and never lets them be
//   chosen; it does not go above its root.
// - The name field takes a name or path relative to the folder shown, an
//   absolute path, or "~/..."; naming a folder goes there. With multiple
//   selection it shows the chosen names in double quotes and takes them so.
// - Keys: Enter opens the selected folder or accepts; Backspace (outside the
//   name field) and Alt+Up go to the parent; Ctrl+A selects every file; Esc
//   cancels; letters typed in the list select the first entry starting with
//   them (the typed text starts again after a second's pause).
// - Saving over an existing file with the overwrite prompt asks first.
//
// RegisterFileDialogWindow makes this form the window of every file dialog
// and of BrowseForFolder; the program and the demo call it at start-up.
//
// Main thread only. A form exists while its dialog runs.
#include <vector>

#include "controls/forms/SkinForm.h"
#include "platform/vcl/Dialogs.h"

class TKXButton;
class TKXCheckBox;
class TKXComboBox;
class TKXEdit;
class TKXLabel;
class TKXPhotoView;
class TKXTreeView;
class TListItem;
class TTreeNode;
class TCustomImageList;

// ---- Places and folder entries (no window) ---------------------------------------------------------

// The icons of the places in the skin picture "FileDialogPlaces.png" (a row
// of 16-pixel icons in this order).
enum class TPlaceIcon { Home, Desktop, Documents, Downloads, Music, Pictures, Videos, Bookmark, Folder };

struct TFileDialogPlace {
  UnicodeString Caption;
  UnicodeString Folder;  // absolute, without a trailing "/"
  TPlaceIcon Icon = TPlaceIcon::Folder;
};

// Home, then the user folders that exist and are not home itself, then the
// bookmarks; a folder is listed once.
std::vector<TFileDialogPlace> FileDialogPlaces();
// The bookmarks of a GTK bookmarks file: "file://" lines (percent-escapes
// decoded) with an optional label after a space; other schemes, and folders
// that do not exist, are left out. Captions are the label, else the folder's
// name.
std::vector<TFileDialogPlace> ReadGtkBookmarks(const UnicodeString& fileName);

struct TFolderEntry {
  UnicodeString Name;
  bool Folder = false;
};
// The entries of a folder as the dialog lists them (see above). filter: the
// chosen type (nil: every file); files: whether files are listed at all.
std::vector<TFolderEntry> ListFolderEntries(const UnicodeString& folder, const TFileFilter* filter, bool files);

// A typed name or path made absolute against the folder shown ("~" is home;
// "." and ".." steps are resolved; a trailing "/" goes).
UnicodeString ResolveTypedPath(const UnicodeString& folder, const UnicodeString& typed);
// The names of a name field: several double-quoted names, or the whole text
// (trimmed) as one name.
std::vector<UnicodeString> SplitTypedNames(const UnicodeString& text);

// ---- The form --------------------------------------------------------------------------------------

class TKXFileDialogForm : public TSkinForm {
  LUMIVO_CLASS(TKXFileDialogForm, TSkinForm)

public:
  explicit TKXFileDialogForm(TComponent* owner);
  ~TKXFileDialogForm() override;

  // Prepares the form for the request: texts, places, filters, the folder.
  void Setup(const TFileDialogRequest& request);
  // The answer once the form closed with OK.
  const TFileDialogAnswer& Answer() const { return answer_; }

  // What the form shows now.
  const UnicodeString& Folder() const { return folder_; }
  void Navigate(const UnicodeString& folder);
  void GoUp();
  const std::vector<TFileDialogPlace>& Places() const { return places_; }
  // Creates a folder named like the text of "FileDialog_NewFolderName" (with
  // a number when taken) and selects it; the path made, "" on failure.
  UnicodeString MakeNewFolder();
  // Accepts like the OK button: true when the form closes with OK.
  bool Accept();
  bool ThumbnailView() const;
  void SetThumbnailView(bool value);

  // Components of the design.
  TKXButton* btnUp = nullptr;
  TKXButton* btnNewFolder = nullptr;
  TKXButton* btnView = nullptr;
  TKXLabel* lblFolder = nullptr;
  TKXTreeView* tvPlaces = nullptr;
  TKXPhotoView* pvFiles = nullptr;
  TKXCheckBox* chkReadOnly = nullptr;
  TKXLabel* lblFileName = nullptr;
  TKXEdit* edtFileName = nullptr;
  TKXLabel* lblFilter = nullptr;
  TKXComboBox* cbbFilter = nullptr;
  TKXLabel* lblText = nullptr;
  TKXButton* btnOk = nullptr;
  TKXButton* btnCancel = nullptr;

  // Handlers the design binds by name (FormCreate binds the views' own).
  void FormCreate(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnUpClick(TObject* sender);
  void btnNewFolderClick(TObject* sender);
  void btnViewClick(TObject* sender);
  void btnOkClick(TObject* sender);
  void tvPlacesChange(TObject* sender, TTreeNode* node);
  void pvFilesDblClick(TObject* sender);
  void pvFilesKeyPress(TObject* sender, WideChar& key);
  void pvFilesSelectItem(TObject* sender, TListItem* item, bool selected);
  void cbbFilterChange(TObject* sender);

private:
  bool IsFolderDialog() const { return request_.Kind == TFileDialogKind::Folder; }
  bool MultiSelect() const;
  const TFileFilter* CurrentFilter() const;
  void Fill();
  void SelectPlaceOf(const UnicodeString& folder);
  void OpenItem(TListItem* item);
  bool AcceptFiles(const std::vector<UnicodeString>& paths);
  bool AcceptFolder();
  void Finish(std::vector<UnicodeString> paths);
  UnicodeString ItemPath(TListItem* item) const;
  bool ItemIsFolder(TListItem* item) const;
  bool WithinRoot(const UnicodeString& folder) const;

  TFileDialogRequest request_;
  TFileDialogAnswer answer_;
  std::vector<TFileFilter> filters_;
  std::vector<TFileDialogPlace> places_;
  UnicodeString folder_;
  bool filling_ = false;
  UnicodeString typed_;  // type-ahead
  DWORD typedAt_ = 0;
};

// The place icons as a 16-pixel image list: one list for the program's life,
// filled from the default skin's picture once the skin is loaded.
TCustomImageList* FileDialogPlaceImages();

// Makes TKXFileDialogForm the window of the file dialogs and BrowseForFolder.
void RegisterFileDialogWindow();
// Shows the form for a request (what RegisterFileDialogWindow registers).
bool ShowFileDialogWindow(const TFileDialogRequest& request, TFileDialogAnswer& answer);
