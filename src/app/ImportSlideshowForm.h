#pragma once
// Importing slideshows from another project: the user picks a project file,
// the project document opens it for import (a project of the other working
// mode is refused with a message), the dialog lists its slideshows with a
// check box each and "Select All", and the ticked ones are appended to the
// open project in list order after a Yes to the confirmation (arranged into
// styles first when the project does that by itself). The media files the
// imported project misses are listed once, when the dialog first shows.
//
// Main thread only. RunImportSlideshowsDialog makes, runs and frees the
// dialog; the document is the caller's.
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/lists/KXComCtrls.h"
#include "controls/forms/SkinForm.h"
#include "platform/com/ComBase.h"

class TNVProjDoc;
class ITimelineMgr;

class TImportSlideshowForm : public TSkinForm {
  LUMIVO_CLASS(TImportSlideshowForm, TSkinForm)

public:
  explicit TImportSlideshowForm(TComponent* owner);
  ~TImportSlideshowForm() override;

  void SetDocument(TNVProjDoc* document) { document_ = document; }
  void SetSlideshows(ITimelineMgr* slideshows);

  TKXListView* lv = nullptr;
  TKXCheckBox* cbxSelectAll = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormActivate(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void btnOKClick(TObject* sender);
  void cbxSelectAllClick(TObject* sender);
  void lvCheckItem(TObject* sender, TListItem* item, bool checked);

  // One item per slideshow of the imported project, in order.
  void FillList();
  // Asks, then appends the ticked slideshows; the number appended.
  int ImportChecked();
  int CheckedCount() const;
  bool MissingFilesShown() const { return missingShown_; }

private:
  TNVProjDoc* document_ = nullptr;
  TComPtr<ITimelineMgr> slideshows_;
  bool quiet_ = false;
  bool missingShown_ = false;
};

// The filter of the project file dialog: "VF_ProjectFilterAdv", else the
// program setting ImportFile/ProjectFilterStr.
UnicodeString GetProjectFilter();
// The whole command; true when the dialog closed with Import (even when the
// confirmation was answered No). Registered as the import of
// app/SlideshowDialogs.h by InstallSlideshowDialogs.
bool RunImportSlideshowsDialog(TWinControl* owner, TNVProjDoc& document);
