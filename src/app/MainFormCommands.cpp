// The main window's project commands: the project at start-up, new, open,
// open recent, save, save as, backup, change of mode, a project handed over
// by a second start, and the close request.
#include <algorithm>
#include <memory>

#include "app/CrashRecovery.h"
#include "app/SlideshowDialogs.h"
#include "app/OptionsForm.h"
#include "app/MainForm.h"
#include "app/SingleInstance.h"
#include "controls/WebPages.h"
#include "controls/GlobalHelpers.h"
#include "app/ProgramMain.h"
#include "app/SmallDialogs.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/FileContent.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/OutputEncodeParams.h"
#include "output/BuildClaim.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"
#include "model/ProjectFrontHooks.h"

namespace {

// Sets a flag for the scope and clears it on every way out.
struct TBusyScope {
  bool& flag;
  explicit TBusyScope(bool& f) : flag(f) { flag = true; }
  ~TBusyScope() { flag = false; }
};

bool IsOldProjectFile(const UnicodeString& path) {
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  return ext == u".psa" || ext == u".xdss";
}

UnicodeString UntitledProjectFile() { return ProjectWorkFolder + u"Project" + u".kvr"; }

// A plain start leaves nothing of an earlier untitled project behind: its
// Temp folder and its turned copies go. A project saved into that folder
// keeps its turned copies.
void ClearUntitledScratch() {
  DeleteProjectTempFolder();
  if (ProjectWorkFolder.empty()) return;
  TWideSearchRec found;
  if (WideFindFirst(ProjectWorkFolder + u"*.kvr", 0, found) == 0) {
    WideFindClose(found);
    return;
  }
  ClearScratchFolder(ProjectWorkFolder + u"Rotated");
}

// The paths of one group of the recent projects, in file order.
std::vector<UnicodeString> HistoryGroup(const IXMLDocumentPtr& document, const UnicodeString& group) {
  std::vector<UnicodeString> paths;
  IXMLNodePtr history = FindSettingsSection(document, u"HistoryProjects", false);
  if (!history) return paths;
  IXMLNodePtr node = history->GetChildNodes()->FindNode(group);
  if (!node) return paths;
  IXMLNodeListPtr entries = node->GetChildNodes();
  for (Integer i = 0; i < entries->GetLength(); ++i) {
    IXMLNodePtr entry = entries->GetItem(i);
    if (entry->GetNodeName() != u"ProjectPaths" || !entry->GetAttributeNode(u"ProjectPath")) continue;
    paths.push_back(entry->GetAttribute(u"ProjectPath"));
  }
  return paths;
}

const char16_t* GroupOfMode(Integer mode) { return mode == 1 ? u"Advanced" : u"Standard"; }

}  // namespace

// ---- Start-up and new project --------------------------------------------------------------------
void TKVRMainForm::OpenStartupProject() {
  const UnicodeString recovered = GetCrashRecoveryProject();
  const UnicodeString argument = StartupProjectPath();
  if (!recovered.empty()) {
    // Should the backup not open, the new project is made in the mode the
    // crashed one was in, as the start window was skipped for it.
    if (const Integer mode = GetCrashRecoveryMode(); mode >= 0) UserMode = mode;
    OpenProject(recovered);
  } else if (!argument.empty() && WideFileExists(argument)) {
    LogInfo(u"The IsDoubleClickOpenProj function result is true");
    if (OpenProject(argument)) {
      UserMode = FProjectDoc->GetMode();
      AddProjectToHistory(argument, UserMode);
    } else if (FProjectDoc->GetSlideshowCount() == 0) {
      NewProject(UserMode);
    }
  } else {
    ClearUntitledScratch();
    NewProject(UserMode);
  }
  // The create page made now settles the paths of the project just opened.
  FProjectDoc->Settle([this] { EnsureCreatePage(); });
  FCurrentPage = stNone;
  FSwitching = false;
  btnOrgnalize->SetDown(true);
  DoNavClick(btnOrgnalize);
  RefreshAfterProjectLoad();
}

void TKVRMainForm::NewProject(Integer mode) {
  if (FBusy) return;
  StartAutoSaveTimer();
  ClearCrashRecoveryProject();
  TBusyScope busy(FBusy);
  FProjectDoc->NewProject(mode);
  TComPtr<ITimeline> slideshow;
  FProjectDoc->AddSlideshow(slideshow);
  FProjectDoc->SetCurrentSlideshowIndex(0);
}

bool TKVRMainForm::SaveMenuFirst() {
  if (FCurrentPage != stCreate || !FCreatePage) return true;
  // Saved while the create page is shown, the project holds what the page
  // shows, as when it is saved after leaving the page.
  FCreatePage->StoreIntoProject();
  return FCreatePage->SaveMenuBeforeLeave();
}

void TKVRMainForm::EnablePersonalize(bool enabled) {
  if (FPersonalizePage) FPersonalizePage->Control()->SetEnabled(enabled);
}

void TKVRMainForm::miNewClick(TObject*) {
  if (!SaveMenuFirst()) return;
  if (FPersonalizePage) FPersonalizePage->ReleaseElement();
  if (!AskSaveProject()) return;
  if (FPersonalizePage) FPersonalizePage->HideIntroAndCredit();
  DoNavClick(btnOrgnalize);
  DeleteProjectTempFolder();
  NewProject(UserMode);
  RefreshAfterProjectLoad();
  btnOrgnalize->SetDown(true);
}

bool TKVRMainForm::AskSaveProject() {
  // A change made on the create page counts before the page is left.
  if (FCurrentPage == stCreate && FCreatePage) FCreatePage->StoreIntoProject();
  bool untitled = false;
  if (!FProjectDoc || !FProjectDoc->GetDocument() || !FProjectDoc->HasUnsavedChanges(untitled)) return true;
  switch (ShowSkinMsgBoxOn(this, GetLangString(u"MainForm.SaveProjectPromp"),
                           static_cast<int>(TMsgBoxKind::QuestionCancel))) {
    case mrYes:
      return FProjectDoc->SaveOrSaveAs(untitled);
    case mrNo:
      return true;
    default:
      return false;
  }
}

// ---- Open ----------------------------------------------------------------------------------------
bool TKVRMainForm::OpenProject(const UnicodeString& path) {
  if (FBusy) return false;
  // Nothing here reads the old formats: the file is left as it is.
  if (IsOldProjectFile(path)) {
    ShowSkinMsgBox(Format(GetLangString(u"MainForm.OldFormatProject"), {path}),
                   static_cast<int>(TMsgBoxKind::Information));
    return false;
  }
  StartAutoSaveTimer();
  {
    TBusyScope busy(FBusy);
    struct TEnableAtEnd {
      TKVRMainForm* form;
      ~TEnableAtEnd() { form->EnablePersonalize(true); }
    } enableAtEnd{this};
    if (!WideFileExists(path)) {
      ShowSkinMsgBox(Format(GetLangString(u"MainForm.LoseProjectFile"), {path}), static_cast<int>(TMsgBoxKind::Error));
      return false;
    }
    EnablePersonalize(false);
    const bool recovering = !path.empty() && path == GetCrashRecoveryProject();
    if (!FProjectDoc->OpenProject(path)) {
      const bool newer = FProjectDoc->LastOpenResult() == E_PROJECT_VERSION;
      ShowSkinMsgBox(Format(GetLangString(newer ? u"MainForm.ProjectTooNew" : u"MainForm.LoadProjectLose"), {path}),
                     static_cast<int>(TMsgBoxKind::Information));
      FBusy = false;
      NewProject(UserMode);
      return false;
    }
    const Integer status = FProjectDoc->GetLoadStatus();
    if (status >= lsStyleMissing && status <= lsResourceMissing) {
      ShowSkinMsgBox(Format(GetLangString(u"INF_RespackLose"), {path}), static_cast<int>(TMsgBoxKind::Information));
      OpenPageByKey(u"open:DownloadMenuTemplate");
      FBusy = false;
      NewProject(UserMode);
      if (FOrganizePage) {
        FOrganizePage->RebuildSlideshowLists();
        FOrganizePage->ReloadMedia();
      }
      return false;
    }
    FProjectDoc->SetCurrentSlideshowIndex(0);
    if (const Integer missing = FProjectDoc->GetMissingFileCount(); missing > 0) {
      std::vector<UnicodeString> files;
      for (Integer i = 0; i < missing; ++i) files.push_back(FProjectDoc->GetMissingFile(i));
      ShowMissingProjectFiles(this, FProjectDoc->GetSlideshowMgr().Get(), files);
    }
    ClearCrashRecoveryProject();
    // The backup just opened is gone with its record: the recovered edits
    // are written again at once rather than living only in memory.
    if (recovering) SaveBackup();
    if (FProjectDoc->GetMode() == 0) {
      WordBool arrange = 0;
      FProjectDoc->GetDocument()->GetAutoArrangeStyles(&arrange);
      // Loose photos put into styles by the program: no change of the user's.
      if (arrange)
        FProjectDoc->Settle([this] {
          for (Integer i = 0; i < FProjectDoc->GetSlideshowCount(); ++i)
            if (TComPtr<ITimelineTrack> track = FProjectDoc->GetMainTrack(i, 0))
              FProjectDoc->AutoArrangeStyles(track.Get());
        });
    }
  }
  // Paths that follow the project are brought along; the user changed nothing.
  FProjectDoc->Settle([this] { SettleProjectPaths(); });
  RefreshAfterProjectLoad();
  return true;
}

void TKVRMainForm::SettleProjectPaths() {
  if (FCreatePage) FCreatePage->SettleProjectPaths();
}

void TKVRMainForm::miOpenClick(TObject*) {
  if (!AskSaveProject()) return;
  TOpenDialog dialog(nullptr);
  dialog.SetInitialDir(GetDefaultProjectSavePath());
  dialog.SetTitle(GetLangString(u"VF_ProjectOpenTitle"));
  dialog.SetFilter(GetLangString(u"VF_ProjectFilter"));
  if (!dialog.Execute(Handle())) return;
  const UnicodeString name = dialog.FileName();
  // A project that could not be opened stays out of the recent projects.
  if (!OpenProject(name)) return;
  AddToRecent(name, FProjectDoc->GetMode());
  if (FCurrentPage == stPersonalize && FPersonalizePage)
    FPersonalizePage->SelectResourceCategory(FProjectDoc->GetMode() == 1 ? 0 : 6);
  ReportUsage(u"open_prj", UnicodeString());
}

void TKVRMainForm::AddToRecent(const UnicodeString& path, Integer mode) { AddProjectToHistory(path, mode); }

// ---- Recent projects -----------------------------------------------------------------------------
void TKVRMainForm::RefreshRecentMenu() {
  for (TMenuItem* item : recentItems_) item->SetVisible(false);
  UnicodeString file;
  std::vector<UnicodeString> own, other;
  if (GetUserSettingsFile(file)) {
    TSettingsFileLock lock(file);
    TSettingsLoad result{};
    if (IXMLDocumentPtr document = LoadSettingsDocument(file, result)) {
      const Integer mode = FProjectDoc ? FProjectDoc->GetMode() : UserMode;
      own = HistoryGroup(document, GroupOfMode(mode));
      other = HistoryGroup(document, GroupOfMode(mode == 1 ? 0 : 1));
    }
  }
  // The lists keep the oldest first; the menu shows the newest first, each
  // project by its file name with the full path in its hint.
  std::reverse(own.begin(), own.end());
  std::reverse(other.begin(), other.end());
  int next = 0;
  auto show = [&](const UnicodeString& path) {
    if (next >= RecentItemCount) return;
    recentItems_[next]->SetCaption(path == u"-" ? path : WideExtractFileName(path));
    recentItems_[next]->SetHint(path == u"-" ? UnicodeString() : path);
    recentItems_[next]->SetVisible(true);
    ++next;
  };
  for (const UnicodeString& path : own) show(path);
  if (!own.empty() && !other.empty()) show(u"-");
  for (const UnicodeString& path : other) show(path);
  miOpenRecent->SetEnabled(!own.empty() || !other.empty());
}

void TKVRMainForm::miRecentClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item || item->Caption() == u"-" || item->Hint().empty()) return;
  if (!AskSaveProject()) return;
  const UnicodeString path = item->Hint();
  const UnicodeString key = LowerCase(Trim(path));
  UnicodeString file;
  bool found = false;
  Integer foundMode = 0;
  if (GetUserSettingsFile(file))
    ModifySettingsFile(file, xofIndent, [&](const IXMLDocumentPtr& document) {
      IXMLNodePtr history = FindSettingsSection(document, u"HistoryProjects", false);
      if (!history) return false;
      for (Integer mode : {1, 0}) {
        IXMLNodePtr group = history->GetChildNodes()->FindNode(GroupOfMode(mode));
        if (!group) continue;
        IXMLNodeListPtr entries = group->GetChildNodes();
        for (Integer i = 0; i < entries->GetLength(); ++i) {
          IXMLNodePtr entry = entries->GetItem(i);
          if (LowerCase(Trim(entry->GetAttribute(u"ProjectPath"))) != key) continue;
          group->RemoveChild(entry);
          IXMLNodePtr again = group->AddChild(u"ProjectPaths");
          again->SetAttribute(u"ProjectPath", path);
          found = true;
          foundMode = mode;
          return true;
        }
      }
      return false;
    });
  if (!found) return;
  OpenProject(path);
  if (FPersonalizePage) {
    const Integer category = foundMode == 1 ? 0 : 6;
    FPersonalizePage->SetResourceCategory(category);
    FPersonalizePage->SelectResourceCategory(category);
  }
  ReportUsage(u"open_recent_prj", UnicodeString());
}

// ---- Save, save as, backup -----------------------------------------------------------------------
void TKVRMainForm::miSaveClick(TObject*) {
  if (FBusy) return;
  StartAutoSaveTimer();
  ClearCrashRecoveryProject();
  TBusyScope busy(FBusy);
  if (!SaveMenuFirst()) return;
  EnablePersonalize(false);
  const UnicodeString file = FProjectDoc->GetProjectFileName();
  if (WideFileExists(file) && !WideSameFile(file, UntitledProjectFile())) {
    FProjectDoc->SaveProjectToFolder();
  } else {
    UnicodeString path;
    if (FProjectDoc->SaveProjectAs(path)) AddToRecent(path, UserMode);
  }
  UpdateTitle();
  EnablePersonalize(true);
}

// The start of save as and backup: a changed menu design is saved first
// (the user may stay instead), the personalize page waits, the auto save
// starts again and the crash backup goes.
bool TKVRMainForm::BeginSaveCommand() {
  if (!SaveMenuFirst()) return false;
  EnablePersonalize(false);
  StartAutoSaveTimer();
  ClearCrashRecoveryProject();
  return true;
}

void TKVRMainForm::miSaveAsClick(TObject*) {
  if (FBusy) return;
  TBusyScope busy(FBusy);
  if (!BeginSaveCommand()) return;
  UnicodeString path;
  if (FProjectDoc->SaveProjectAs(path)) AddToRecent(path, UserMode);
  EnablePersonalize(true);
  UpdateTitle();
}

void TKVRMainForm::miBackupProjectClick(TObject*) {
  if (FBusy) return;
  TBusyScope busy(FBusy);
  if (!BeginSaveCommand()) return;
  if (FOrganizePage) FOrganizePage->SetActionsEnabled(false);
  FProjectDoc->BackupProject();
  if (FOrganizePage) {
    FOrganizePage->RebuildSlideshowLists();
    FOrganizePage->ReloadMedia();
  }
  UpdateTitle();
  if (FOrganizePage) FOrganizePage->SetActionsEnabled(true);
  EnablePersonalize(true);
}

// ---- Change of mode ------------------------------------------------------------------------------
void TKVRMainForm::miChangeModeClick(TObject*) { SwitchMode(); }

void TKVRMainForm::SwitchMode() {
  bool untitled = false;
  bool resetAfterwards = false;
  if (FProjectDoc->HasUnsavedChanges(untitled)) {
    const int answer = ShowSkinMsgBoxOn(this, GetLangString(u"MainForm.SaveProjectPromp"),
                                        static_cast<int>(TMsgBoxKind::QuestionCancel));
    if (answer != mrYes && answer != mrNo) return;
    if (answer == mrYes && !FProjectDoc->SaveOrSaveAs(untitled)) return;
    resetAfterwards = answer == mrYes;
  } else {
    resetAfterwards = !untitled;
  }
  LogInfo(u"Change Mode");
  if (FPersonalizePage) {
    FPersonalizePage->StopPlayback();
    FPersonalizePage->ReleasePlayer();
  }
  if (FOrganizePage) FOrganizePage->StopPreview();
  if (FCreatePage) FCreatePage->StopPlayer();
  StartAutoSaveTimer();
  ClearCrashRecoveryProject();
  const TCursor cursor = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  struct TCursorBack {
    TCursor cursor;
    ~TCursorBack() { Screen->SetCursor(cursor); }
  } cursorBack{cursor};
  if (!ConvertProjectMode(false)) return;
  if (resetAfterwards) {
    // The converted project is untitled again; its file on disk stays.
    const UnicodeString untitledFile = UntitledProjectFile();
    FProjectDoc->SaveProject(untitledFile, true);
    WideDeleteFile(untitledFile);
  }
  RefreshAfterProjectLoad();
}

bool TKVRMainForm::ConvertProjectMode(bool keepVideo) {
  IProjectDocument* document = FProjectDoc->GetDocument();
  switch (FProjectDoc->GetMode()) {
    case 1:
      if (!keepVideo && FProjectDoc->HasVideoMedia() &&
          ShowSkinMsgBox(GetLangString(u"INF_MaybeLoseVideo"), static_cast<int>(TMsgBoxKind::Question)) != mrYes)
        return false;
      document->SetMode(0);
      ReportUsage(u"mode_advanced_to_standard", UnicodeString());
      for (Integer i = 0; i < FProjectDoc->GetSlideshowCount(); ++i)
        if (TComPtr<ITimelineTrack> track = FProjectDoc->GetMainTrack(i, 0)) FProjectDoc->AutoArrangeStyles(track.Get());
      return true;
    case 0:
      document->SetMode(1);
      ReportUsage(u"mode_standard_to_advanced", UnicodeString());
      for (Integer i = 0; i < FProjectDoc->GetSlideshowCount(); ++i) {
        TComPtr<ITimelineTrack> track = FProjectDoc->GetMainTrack(i, 0);
        if (!track) return false;
        TOrganizeMgr::ApplyAdvancedDefaults(track.Get());
      }
      return true;
    default:
      return true;
  }
}

// ---- A project handed over by a second start -----------------------------------------------------
void TKVRMainForm::WMOuterProj(TMessage& message) {
  LogInfo(u"receive message WM_OUTERPROJ");
  // The path is ours to take whatever happens to the request.
  const UnicodeString path = TakeHandedOverProjectPath(message.LParam);
  message.Result = 0;
  if (FBusy || !FProjectDoc || BuildDialogOpen()) return;
  if (path.empty() || SameText(path, FProjectDoc->GetProjectFileName())) return;
  if (!AskSaveProject()) return;
  if (!OpenProject(path)) return;
  AddToRecent(path, UserMode);
  if (FCurrentPage == stPersonalize && FPersonalizePage) {
    const Integer category = UserMode == 1 ? 0 : 6;
    FPersonalizePage->SetResourceCategory(category);
    FPersonalizePage->SelectResourceCategory(category);
  }
}

// ---- Close ---------------------------------------------------------------------------------------
void TKVRMainForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  // A build that goes on after its dialog was closed (a step that cannot
  // be stopped) holds the program until it ends: said before the wait.
  if (TBuildClaim::Running())
    ShowSkinMsgBox(GetLangString(u"INF_ClosingWaitsForBuild"), static_cast<int>(TMsgBoxKind::Information));
  TimerAutoSave->SetEnabled(false);
  canClose = AskSaveProject();
  if (!canClose) {
    // Staying open: the auto save goes on as before the request.
    StartAutoSaveTimer();
    return;
  }
  if (FPersonalizePage) FPersonalizePage->StopPlayer();
  if (FOrganizePage) FOrganizePage->StopPreview();
  if (FCreatePage) FCreatePage->StopPlayer();
}

void TKVRMainForm::SkinFormClose(TObject*, TCloseAction&) { ClearCrashRecoveryProject(); }

void TKVRMainForm::SkinFormDestroy(TObject*) {
  if (FCreatePage) FCreatePage->ReleaseObjects();
  if (FPersonalizePage) FPersonalizePage->ReleasePlayer();
  FOrganizePage.reset();
  SetProjectAsSavedProc(nullptr);
  FProjectDoc.reset();
}

// ---- options: the options dialog (Setting) and importing slideshows ------------------------------
void TKVRMainForm::btnSettingClick(TObject*) {
  if (!FProjectDoc || !ShowOptions(this, FProjectDoc.get(), false)) return;
  LogInfo(u"User change setting.");
  TOutputEncodeParams params;
  FProjectDoc->ReadEncodeFormat(params);
  params.Aspect = GetProjectWizardAspect();
  params.ResizeMode = GetProjectWizardResize();
  FProjectDoc->WriteEncodeFormat(params);
  // The players show the pictures as the new resize mode says.
  if (FOrganizePage) FOrganizePage->ApplyResizeMode();
  if (FPersonalizePage) FPersonalizePage->ApplyResizeMode();
  // create page: its record follows the project's.
  if (FCreatePage) FCreatePage->ReadProjectDVDSettings();
  if (TComPtr<ITimeline> slideshow = FProjectDoc->GetCurrentSlideshow()) slideshow->Changed();
}

void TKVRMainForm::miImportClick(TObject*) {
  if (FBusy || FCurrentPage == stCreate || !FProjectDoc || !HasImportSlideshowsDialog()) return;
  TBusyScope busy(FBusy);
  const Integer before = FProjectDoc->GetSlideshowCount();
  EnablePersonalize(false);
  const bool imported = ImportSlideshowsFromProject(this, *FProjectDoc);
  if (imported && FProjectDoc->GetSlideshowCount() != before) FProjectDoc->SetCurrentSlideshowIndex(before);
  if (FCurrentPage == stPersonalize && FPersonalizePage) FPersonalizePage->ApplyProjectMode();
  else if (FCurrentPage == stOrganize && FOrganizePage) FOrganizePage->ResetPage();
  EnablePersonalize(true);
}
