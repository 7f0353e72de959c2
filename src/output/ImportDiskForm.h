#pragma once
// The disc import dialog: photos (and, in an advanced project, videos) from a
// disc or another removable drive. The user picks the drive, its "Photo" or
// "Video" node and files in a thumbnail view, and by default has them copied
// into a local folder first, so that the project does not depend on the
// drive. A DVD-Video disc lists its titles as videos; a title is no file on
// the disc, so it is always remuxed into the local folder.
//
// Copies go to a temporary name beside the target and are renamed when
// complete, to a numbered variant when the name is taken; each chosen item
// hands back the file its copy made, else (not copied, copy failed) its path
// on the drive. A title that was not remuxed is not handed back at all.
// Cancel in the copy's progress window keeps the dialog open; files already
// copied stay and are not copied again by the next Import.
//
// Threads: main thread only. The device component reports a removed drive on
// its own thread; the dialog only posts that report to its own window and
// acts on it there.
//
// Lifetimes: the dialog holds the device manager (uninitialized when the
// dialog goes) and the current drive. The notify object the manager is given
// forgets the dialog when the dialog goes.
#include <functional>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/DeviceImport_TLB.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

class TDriveNotifyRelay;

// The file kinds of the tree's nodes (node data is kind + 1).
enum class TDiskFileKind { Photo = 0, Video = 1 };

// ---- Copying into the local folder ------------------------------------------------------------
enum class TDiskCopyResult { Done, Failed, Cancelled };
// Called after each block with the bytes written so far; false cancels.
using TDiskCopyProgress = std::function<bool(Int64 done)>;
// Copies source into folder (with a trailing "/") under its file name. The
// bytes go to a temporary file beside the target, which becomes the target
// only when complete and never replaces a file: when the name is taken, the
// first free numbered variant ("name(1).ext", ...) is used. made: the file
// made (Done only). A failed or cancelled copy leaves nothing behind.
TDiskCopyResult CopyFileIntoFolder(const UnicodeString& source, const UnicodeString& folder,
                                   const TDiskCopyProgress& progress, UnicodeString& made);
// The disc title at path (as the drive lists it) remuxed into folder under
// the title's file name, the same way: never replacing a file, nothing left
// behind when it fails or is cancelled. progress gets the percent done.
TDiskCopyResult RemuxTitleIntoFolder(IDiscTitles* titles, const UnicodeString& path, const UnicodeString& folder,
                                     const std::function<bool(Integer percent)>& progress, UnicodeString& made);
// Free bytes of the volume of a folder (-1 when it cannot be asked).
using TFreeBytesQuery = std::function<Int64(const UnicodeString& folder)>;

class TFormImportDisk : public TSkinForm {
  LUMIVO_CLASS(TFormImportDisk, TSkinForm)

public:
  // mode: 0 photos only, 1 photos and videos. Create makes the dialog
  // complete (design, texts, drives); the constructor alone is for the
  // form loader.
  explicit TFormImportDisk(TComponent* owner, Integer mode = 0);
  ~TFormImportDisk() override;
  static TFormImportDisk* Create(TComponent* owner, Integer mode);

  // How the free space of the output folder is asked (tests script it).
  TFreeBytesQuery FreeBytes;

  // The drives the device component listed (0 when it could not be asked).
  Integer DriveCount = 0;

  // Fills the drive box and selects as the drive selection rule says.
  void FillDrives();
  // The files of the current kind on the current drive into the view.
  void LoadFiles();
  // Whether the output folder's volume has more free bytes than the
  // selected items take (titles counted whole); else the message.
  bool CheckSpace();
  // Copies (remuxes titles of) the selected items into the output folder
  // under the progress window; false when cancelled. Names the failures.
  bool CopyFiles();
  // For each selected item in view order: the file its copy made; else,
  // unless it is a disc title, its path on the drive.
  void GetSelectedFiles(std::vector<UnicodeString>& files) const;

  // The local folder, with a trailing "/".
  UnicodeString OutputFolder() const { return outputFolder_; }
  // The source path of an item of the view (empty for none).
  UnicodeString ItemPath(TListItem* item) const;
  TDiskFileKind Kind() const { return kind_; }
  IDevice* CurrentDrive() const { return drive_.Get(); }

  // Components of the design.
  TLabel* lblFileName = nullptr;
  TComboBox* cbxDevice = nullptr;
  TKXTreeView* tvCatalog = nullptr;
  TCustomImageList* imgList = nullptr;
  TKXPhotoView* pvFileList = nullptr;
  TKXSkinButton* btnViewMode = nullptr;
  TKXSkinButton* btnSort = nullptr;
  TPopupMenu* pmViewStyle = nullptr;
  TMenuItem* miList = nullptr;
  TMenuItem* miSmall = nullptr;
  TMenuItem* miNormal = nullptr;
  TMenuItem* miLarge = nullptr;
  TPopupMenu* pmsort = nullptr;
  TMenuItem* miFileName = nullptr;
  TMenuItem* miFileType = nullptr;
  TMenuItem* miFileSize = nullptr;
  TMenuItem* miModifyTime = nullptr;
  TKXLabel* Label2 = nullptr;
  TKXComboBox* cbxFileName = nullptr;
  TKXCheckBox* ckbSaveTo = nullptr;
  TKXButtonEdit* edOutputFolder = nullptr;
  TKXLabel* lblWarning = nullptr;
  TKXButton* btnImport = nullptr;
  TKXButton* btnCancel = nullptr;

  // Handlers the design binds by name.
  void SkinFormCreate(TObject* sender);
  void cbxDeviceChange(TObject* sender);
  void tvCatalogChange(TObject* sender, TTreeNode* node);
  void pvFileListSelectChange(TObject* sender);
  void pvFileListDblClick(TObject* sender);
  void btnViewModeClick(TObject* sender);
  void btnSortClick(TObject* sender);
  void miViewStyleClick(TObject* sender);
  void miSortClick(TObject* sender);
  void ckbSaveToClick(TObject* sender);
  void edOutputFolderButtonClick(TObject* sender);
  void btnImportClick(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);

private:
  void SelectDrive();
  void UpdateSaveTo();
  void OnDriveRemoved(const UnicodeString& mountPoint);
  bool IsTitle(const UnicodeString& path) const;
  bool DriveHasTitles() const;
  Int64 ItemBytes(const UnicodeString& path) const;
  void AddVideo(const UnicodeString& path, Integer tag);
  // Import's copy step (when "Save file to" is checked); false keeps the
  // dialog open.
  bool ImportSelected();

  Integer mode_ = 0;
  TDiskFileKind kind_ = TDiskFileKind::Photo;
  TComPtr<IDeviceManager2> manager_;
  TComPtr<IDevice> drive_;
  TComPtr<IDiscTitles> titles_;
  TComPtr<TDriveNotifyRelay> relay_;
  HWND notifyWindow_ = nullptr;
  UnicodeString outputFolder_;
  // Per item (its UserTag): the path on the drive and the file its copy
  // made (empty until then).
  std::vector<UnicodeString> paths_;
  std::vector<UnicodeString> copied_;
  // The node whose files the view shows.
  TTreeNode* loadedNode_ = nullptr;
  // Raised by each load: a load that finds it changed after pumping ends.
  int loadGeneration_ = 0;
};

// Runs the disc import dialog for the project mode (0 standard, 1 advanced)
// and, on OK, fills files with the chosen files; without a drive it shows
// "INF_NoDevice" instead. files is left unchanged otherwise.
void ShowImportDisk(HWND owner, int mode, std::vector<UnicodeString>& files);
