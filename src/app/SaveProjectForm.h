#pragma once
// The save-project dialog: the name and the parent folder of a project
// before it is saved under a new name or backed up. A project lives in a
// folder of its own named like it, so the answer is folder + name + "/" +
// name (the caller adds ".kvr"). It proposes a free name, refuses names that
// are no plain folder names or would be the scratch folder, and places the
// program empties by itself (saying why),
// makes the parent folder when needed and keeps the folder as the default
// for the next time.
//
// The project front calls it through SetShowSaveProjectProc
// (model/ProjectFrontHooks.h); InstallSaveProjectDialog registers it.
// Main thread only.
#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/forms/SkinForm.h"

class TSaveProjectForm : public TSkinForm {
  LUMIVO_CLASS(TSaveProjectForm, TSkinForm)

public:
  explicit TSaveProjectForm(TComponent* owner);

  void SetMode(Integer mode) { mode_ = mode; }
  void SetWindowCaption(const UnicodeString& caption) { caption_ = caption; }
  // The name shown instead of a proposed one ("" proposes one).
  void SetTypedName(const UnicodeString& name) { typedName_ = name; }
  // The folder to start in, with a trailing "/".
  UnicodeString GetSaveProjectPath() const;
  // "KVRStandard<n>" (mode 0) or "KVRAdvanced<n>" (mode 1), the first n from
  // 1 to 998 that names no sub-folder of folder (case ignored); n 1 when all
  // are taken.
  static UnicodeString ProposeName(const UnicodeString& folder, Integer mode);
  static bool HasSubFolder(const UnicodeString& folder, const UnicodeString& name);

  TKXLabel* lblProjName = nullptr;
  TKXEdit* edtProjName = nullptr;
  TKXLabel* lblPath = nullptr;
  TKXButtonEdit* bePath = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void bePathButtonClick(TObject* sender);

private:
  Integer mode_ = 0;
  UnicodeString caption_;
  UnicodeString typedName_;
};

// A name the file system and the project's folder can take: none of
// ! # $ % & ( ) * + / : < = > ? @ ^ | ~ and no "\", and not only dots
// (".", ".." would leave the chosen folder).
bool IsValidProjectName(const UnicodeString& name);

// A project named name in folder would be the scratch folder, where the
// work not saved yet is kept and which every start clears: the current one
// (by what it is, also through a link), or the one a later start makes
// below the folder, which the dialog keeps as the default.
bool IsScratchProjectPlace(const UnicodeString& folder, const UnicodeString& name);

// The folder that the program empties by itself and place (a project's
// folder to be) would lie in, or be: the scratch folder, a build folder of
// the working folder, a disc folder's VIDEO_TS or AUDIO_TS, the program's
// caches. "" when place is in none of them.
UnicodeString EmptiedFolderAround(const UnicodeString& place);

// The dialog's run: true with path (folder + name + "/" + name) on OK. A
// path given on entry (of a save that failed) has its name shown again.
bool ShowSaveProjectDialog(Integer mode, const UnicodeString& caption, UnicodeString& path);
// Registers the dialog with the project front.
void InstallSaveProjectDialog();
