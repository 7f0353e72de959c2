// The main window's auto save and crash backup: a silent copy of a changed
// project beside it, written on the timer, on entering the create stage and
// for an exception nothing caught.
#include "core/KXClasses.h"
#include "app/CrashRecovery.h"
#include "app/MainForm.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

TCustomForm* TKVRMainForm::BuildDialog() {
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (Screen->CustomForms(i)->ClassNameIs(u"TConvertorForm")) return Screen->CustomForms(i);
  return nullptr;
}

bool TKVRMainForm::BuildDialogOpen() { return BuildDialog() != nullptr; }

void TKVRMainForm::StartAutoSaveTimer() {
  if (!TimerAutoSave) return;
  TimerAutoSave->SetInterval(AutoSaveIntervalMs());
  // Disabling first restarts the count.
  TimerAutoSave->SetEnabled(false);
  TimerAutoSave->SetEnabled(true);
}

void TKVRMainForm::ResumeAutoSaveTimer() {
  // A running count goes on: a user who moves between the stages more often
  // than the interval still gets the backup of changes not yet copied.
  if (TimerAutoSave && !TimerAutoSave->Enabled()) StartAutoSaveTimer();
}

void TKVRMainForm::AutoSave() {
  if (FBusy) {
    TimerAutoSave->SetInterval(60000);
    return;
  }
  if (BuildDialogOpen()) return;
  FBusy = true;
  struct TBusyEnd {
    bool& flag;
    ~TBusyEnd() { flag = false; }
  } busyEnd{FBusy};
  StartAutoSaveTimer();
  LogInfo(u" Start auto save. ");
  SaveBackup();
}

HRESULT TKVRMainForm::SaveBackup() {
  if (!FProjectDoc || !FProjectDoc->GetDocument()) return S_OK;
  bool untitled = false;
  if (!FProjectDoc->HasUnsavedChanges(untitled)) return S_OK;
  UnicodeString name;
  FProjectDoc->IsUntitled(name);
  const UnicodeString path = WideExtractFilePath(FProjectDoc->GetProjectFileName()) + name + u".bak";
  const HRESULT result = FProjectDoc->SaveCopyTo(path);
  SetCrashRecoveryProject(path, FProjectDoc->GetMode());
  return result;
}

void TKVRMainForm::SaveProjectOnCrash() {
  if (!FProjectDoc || !FProjectDoc->GetDocument()) return;
  LogInfo(u"Exception save...........");
  if (FCurrentPage == stCreate && FCreatePage) FCreatePage->SaveChangedMenuSilently();
  const HRESULT result = SaveBackup();
  LogInfo(FAILED(result) ? u"Failed to save project after exception!" : u"succeeded to save project after exception!");
}
