// The project document: creation, new, open, save, save as, backup and the
// unsaved-changes test, with the progress sink they report to.
#include "model/NVProject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "model/ProgramMainMessages.h"
#include "model/ProgressMsgForm.h"
#include "core/DiskSpace.h"
#include "core/OutputEncodeParams.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/FileContent.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "model/NVProjectInternal.h"
#include "model/ProjectFrontHooks.h"

Integer OutputKind = 0;

namespace {

constexpr char16_t UnitName[] = u"NVProject";
constexpr char16_t ProjectExt[] = u".kvr";

TDiskSpaceCheck diskSpaceCheck;
TShowFileProc showFile;

// The nearest folder of path that exists (the backup's folder may not yet).
UnicodeString ExistingFolderOf(UnicodeString path) {
  while (!path.empty() && !WideDirectoryExists(path)) {
    const UnicodeString parent = WideExtractFileDir(WideExcludeTrailingBackslash(path));
    if (parent == path) break;
    path = parent;
  }
  return path;
}

bool HasRoomFor(const UnicodeString& path, Int64 bytes) {
  if (diskSpaceCheck) return diskSpaceCheck(path, bytes);
  return HasEnoughDiskSpace(ExistingFolderOf(path), bytes);
}

// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const UnicodeString& path) {
  std::ifstream in(UTF8Encode(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file system refusal of writing: read-only, no right, or in the way.
bool IsWriteRefusal(int error) {
  return error == EROFS || error == EACCES || error == EPERM || error == ENOTDIR || error == EEXIST;
}

// The nearest existing folder of path refuses new files.
bool FolderRefusesWriting(const UnicodeString& path) {
  const UnicodeString folder = ExistingFolderOf(path);
  return !folder.empty() && ::access(UTF8Encode(folder).c_str(), W_OK) != 0 && IsWriteRefusal(errno);
}

// Removes folder and the folders below it that hold nothing (a failed save's
// own); a file anywhere keeps its folders, and links are not followed.
void RemoveEmptyFolders(const UnicodeString& folder) {
  const UnicodeString at = WideIncludeTrailingBackslash(folder);
  struct stat own {};
  if (::lstat(UTF8Encode(WideExcludeTrailingBackslash(at)).c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return;
  std::vector<UnicodeString> below;
  TWideSearchRec found;
  if (WideFindFirst(at + u"*", faDirectory, found) == 0) {
    do
      if (found.Name != u"." && found.Name != u".." && (found.Attr & faDirectory)) below.push_back(at + found.Name);
    while (WideFindNext(found) == 0);
    WideFindClose(found);
  }
  for (const UnicodeString& sub : below) RemoveEmptyFolders(sub);
  WideRemoveDir(WideExcludeTrailingBackslash(at));
}

// The project's name, folder and temp folder, to be put back after a failed save.
struct TProjectPlace {
  WideString name, folder, temp;
  UnicodeString tempFolder;
  explicit TProjectPlace(IPathSetting* paths) : tempFolder(TempFolder) {
    if (!paths) return;
    paths->GetProjectName(&name);
    paths->GetProjectFolder(&folder);
    paths->GetTempFolder(&temp);
  }
  void Restore(IPathSetting* paths) const {
    TempFolder = tempFolder;
    if (!paths) return;
    paths->SetProjectName(name);
    paths->SetProjectFolder(folder);
    paths->SetTempFolder(temp);
  }
};

// The ProjectWizard and MusicSetting values of the per-user settings file.
struct TWizardSettings {
  Integer Resize = 1;
  Integer Aspect = 2;
  bool SynchronizeMusic = true;
};

TWizardSettings ReadWizardSettings() {
  TWizardSettings settings;
  settings.Aspect = GetScreenAspectKind();
  UnicodeString path;
  if (!GetUserSettingsFile(path)) return settings;
  IXMLDocumentPtr document;
  {
    TSettingsFileLock lock(path);
    TSettingsLoad load;
    document = LoadSettingsDocument(path, load);
  }
  if (!document) return settings;
  if (IXMLNodePtr wizard = FindSettingsSection(document, u"ProjectWizard", false)) {
    settings.Aspect = 2;
    UnicodeString text;
    Integer value = 0;
    if (ReadSettingsAttribute(document, u"ProjectWizard", u"resize", text) && TryTextToSettingInt(text, value))
      settings.Resize = value;
    if (ReadSettingsAttribute(document, u"ProjectWizard", u"aspect", text) && TryTextToSettingInt(text, value))
      settings.Aspect = value;
  }
  UnicodeString sync;
  bool on = true;
  if (ReadSettingsAttribute(document, u"MusicSetting", u"Synchronize", sync) && TryTextToSettingBool(sync, on))
    settings.SynchronizeMusic = on;
  return settings;
}

}  // namespace

// ---- Assertions -----------------------------------------------------------------------------------
ENVProjectAssertion::ENVProjectAssertion(const UnicodeString& unit, int line)
    : EAssertionFailed(u"Assertion failure (" + unit + u", line " + IntToStr(line) + u")"), unit_(unit), line_(line) {}

void NVProjectAssert(bool condition, int line) {
  if (!condition) throw ENVProjectAssertion(UnitName, line);
}

// ---- Replaceable steps ----------------------------------------------------------------------------
TDiskSpaceCheck SetDiskSpaceCheck(TDiskSpaceCheck check) { return std::exchange(diskSpaceCheck, std::move(check)); }
TShowFileProc SetShowFileInBrowser(TShowFileProc show) { return std::exchange(showFile, std::move(show)); }

void ShowInFileBrowser(const UnicodeString& path) {
  if (showFile) {
    showFile(path);
    return;
  }
  ShowFileInExplorer(nullptr, path);
}

// ---- TLoadProcess ---------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TLoadProcess)

TLoadProcess::TLoadProcess(TComponent* owner) : TComponent(owner) {
  form_ = TProgressMsgForm::CreateForOwner(nullptr, 0);
  form_->SetNotCancelable();
}

// The held input is routed once the window has given the focus back.
TLoadProcess::~TLoadProcess() { delete form_; }

void TLoadProcess::Show() { form_->Show(); }

HRESULT TLoadProcess::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (iid != IUnknown::InterfaceId && iid != IProgressSink::InterfaceId) return E_NOINTERFACE;
  *obj = static_cast<IProgressSink*>(this);
  return S_OK;
}

HRESULT TLoadProcess::BeginProgress(Integer total) noexcept {
  form_->SetMax(total);
  return S_OK;
}

HRESULT TLoadProcess::StepProgress(Integer done) noexcept {
  try {
    form_->SetPosition(done);
    Application->ProcessMessages();
  } catch (const std::exception& e) {
    // Nothing may leave a sink call; the operation goes on.
    LogInfo(u"progress: " + UTF8ToString(e.what()));
  }
  return S_OK;
}

HRESULT TLoadProcess::EndProgress(HRESULT) noexcept { return S_OK; }

// ---- TNVProjDoc: creation -----------------------------------------------------------------------
TNVProjDoc::TNVProjDoc() {
  UnicodeString settingsFile;
  if (!GetUserSettingsFile(settingsFile)) return;
  if (!CreateComObjectFromDll(CLSID_ProjectDocument, ProjectDocModuleName, document_))
    throw ENVProjectAssertion(UnitName, 281);
  SetUpDocument();
}

TNVProjDoc::TNVProjDoc(TComPtr<IProjectDocument> document) : document_(std::move(document)) {
  NVProjectAssert(static_cast<bool>(document_), 281);
  SetUpDocument();
}

void TNVProjDoc::SetUpDocument() {
  const TWizardSettings settings = ReadWizardSettings();
  TOutputEncodeParams params;
  ReadEncodeFormat(params);
  params.Aspect = settings.Aspect;
  params.ResizeMode = settings.Resize;
  WriteEncodeFormat(params);
  if (TComPtr<IDocumentOptions> options = document_.As<IDocumentOptions>()) {
    options->SetVerifyMedia(1);
    options->SetSearchDepth(5);
    options->SetRelativePaths(1);
    options->SetPictureResizeMode(2);
    options->SetMinimumLength(2'000'000);
  }
  document_->SetMusicSynchronize(settings.SynchronizeMusic ? WordTrue : WordFalse);
  jumpList_ = SetUpJumpList();
}

TNVProjDoc::~TNVProjDoc() = default;

TComPtr<IJumpList> TNVProjDoc::GetJumpList() const { return jumpList_; }

// ---- Settings ----------------------------------------------------------------------------------
TComPtr<IUnknown> TNVProjDoc::GetSettings() const {
  TComPtr<IUnknown> settings;
  if (document_) document_->GetSettings(settings.Put());
  return settings;
}

TComPtr<IPathSetting> TNVProjDoc::GetPathSetting() const { return GetSettings().As<IPathSetting>(); }
TComPtr<IEncodeFormatSetting> TNVProjDoc::GetEncodeFormatSetting() const {
  return GetSettings().As<IEncodeFormatSetting>();
}
TComPtr<IDVDSetting> TNVProjDoc::GetDVDSetting() const { return GetSettings().As<IDVDSetting>(); }

void TNVProjDoc::ReadEncodeFormat(TOutputEncodeParams& params) const {
  params = TOutputEncodeParams();
  unsigned char block[OutputEncodeParamsSize] = {};
  if (TComPtr<IEncodeFormatSetting> setting = GetEncodeFormatSetting())
    if (SUCCEEDED(setting->GetEncodeFormat(block))) ReadOutputEncodeParams(block, sizeof block, params);
}

void TNVProjDoc::WriteEncodeFormat(const TOutputEncodeParams& params) {
  unsigned char block[OutputEncodeParamsSize] = {};
  WriteOutputEncodeParams(params, block);
  if (TComPtr<IEncodeFormatSetting> setting = GetEncodeFormatSetting()) setting->SetEncodeFormat(block);
}

Integer TNVProjDoc::GetResizeMode() const {
  TOutputEncodeParams params;
  ReadEncodeFormat(params);
  return params.ResizeMode;
}

Integer TNVProjDoc::GetAspectSetting() const { return GetProjectWizardAspect(); }
bool TNVProjDoc::IsWideAspect() const { return GetAspectSetting() == 3; }

Integer TNVProjDoc::GetMode() const {
  Integer mode = pmStandard;
  if (document_) document_->GetMode(&mode);
  return mode;
}

// ---- Project file ------------------------------------------------------------------------------
UnicodeString TNVProjDoc::GetProjectFileName() const {
  TComPtr<IPathSetting> paths = GetPathSetting();
  if (!paths) return UnicodeString();
  WideString folder, name;
  paths->GetProjectFolder(&folder);
  paths->GetProjectName(&name);
  return WideIncludeTrailingBackslash(folder) + name + ProjectExt;
}

bool TNVProjDoc::IsUntitled(UnicodeString& name) const {
  name.clear();
  if (TComPtr<IPathSetting> paths = GetPathSetting()) paths->GetProjectName(&name);
  return !WideFileExists(GetProjectFileName());
}

bool TNVProjDoc::HasUnsavedChanges(bool& untitled) {
  const UnicodeString tempCopy = TempFolder + u"TempPrj" + u".tempxdss";
  const UnicodeString file = GetProjectFileName();
  if (!file.empty() && WideFileExists(file)) {
    untitled = false;
    // A copy that cannot be written counts as a change: the user is asked.
    if (FAILED(document_->SaveTempCopy(tempCopy))) return true;
    if (!settled_.empty()) return ReadFileBytes(tempCopy) != settled_;
    return !WideSameFileContent(file, tempCopy);
  }
  untitled = true;
  return !IsProjectEmpty();
}

bool TNVProjDoc::ReadContent(std::string& bytes) {
  const UnicodeString tempCopy = TempFolder + u"TempPrj" + u".tempxdss";
  if (!document_ || FAILED(document_->SaveTempCopy(tempCopy))) return false;
  bytes = ReadFileBytes(tempCopy);
  return !bytes.empty();
}

void TNVProjDoc::Settle(const std::function<void()>& settle) {
  bool untitled = false;
  const bool clean = document_ && !HasUnsavedChanges(untitled) && !untitled;
  settle();
  std::string settled;
  if (clean && ReadContent(settled)) settled_ = std::move(settled);
}

bool TNVProjDoc::ApplyProjectPaths(IPathSetting* pathSetting, const UnicodeString& filePath) {
  const UnicodeString name = WideChangeFileExt(WideExtractFileName(filePath), UnicodeString());
  const UnicodeString folder = WideExtractFilePath(filePath);
  if (pathSetting) {
    pathSetting->SetProjectName(name);
    pathSetting->SetProjectFolder(folder);
  }
  if (pathSetting) pathSetting->SetTempFolder(folder + u"Temp/");
  // What the program makes for work not saved yet (turned copies,
  // thumbnails, edited pictures) goes to the scratch folder, the untitled
  // project's folder: nothing in a saved project's folder changes until it
  // is saved, and the save takes along what the project uses.
  const UnicodeString scratch = ProjectWorkFolder.empty() ? folder : ProjectWorkFolder;
  TempFolder = scratch + u"Temp/";
  if (document_)
    if (TComPtr<IDocumentOptions> options = document_.As<IDocumentOptions>()) options->SetScratchFolder(scratch);
  if (!WideDirectoryExists(TempFolder)) {
    const int error = WideForceDirectories(TempFolder) ? 0 : errno;
    if (!WideDirectoryExists(TempFolder)) {
      ShowErrorWithHResult(GetLangString(u"INF_CreatDirectory"),
                           HResultFromErrno(error), TempFolder);
      return false;
    }
  }
  return true;
}

bool TNVProjDoc::NewProject(Integer mode) {
  NVProjectAssert(static_cast<bool>(document_), 1287);
  NVProjectAssert(!ProjectWorkFolder.empty(), 1288);
  settled_.clear();
  bool ok = SUCCEEDED(document_->New(ProjectWorkFolder));
  if (ok) {
    TComPtr<IPathSetting> paths = GetPathSetting();
    const UnicodeString output = DocumentsProductFolder + u"Output/";
    if (paths) {
      paths->SetOutputFolder(output);
      paths->SetIsoFile(output + u"Project" + u".iso");
    }
    ok = ApplyProjectPaths(paths.Get(), ProjectWorkFolder + u"Project" + ProjectExt);
  }
  document_->SetMode(mode);
  slideNameCounter_ = 1;
  // Without its folders the project could not be saved: the caller stops.
  return ok;
}

bool TNVProjDoc::OpenProject(const UnicodeString& path) {
  TLoadProcess progress(nullptr);
  progress.Show();
  settled_.clear();
  lastOpen_ = document_->Open(path, &progress);
  const bool ok = SUCCEEDED(lastOpen_);
  if (ok) {
    if (jumpList_) jumpList_->AddRecentPath(WideExpandFileName(path));
    ApplyProjectPaths(GetPathSetting().Get(), path);
  }
  slideNameCounter_ = GetSlideshowCount() + 1;
  return ok;
}

HRESULT TNVProjDoc::WriteProjectAt(const UnicodeString& path, bool showProgress, bool& folderRefused) {
  folderRefused = false;
  TLoadProcess progress(nullptr);
  if (showProgress) progress.Show();
  TComPtr<IPathSetting> paths = GetPathSetting();
  const TProjectPlace before(paths.Get());
  auto placeBack = [&] {
    before.Restore(paths.Get());
    if (onPlaced_) onPlaced_();
  };
  const UnicodeString folder = WideExtractFilePath(path);
  // A save that fails leaves no folder of its own behind.
  const bool folderMade = !WideDirectoryExists(folder);
  auto removeMade = [&] {
    if (folderMade) RemoveEmptyFolders(folder);
  };
  errno = 0;
  if (!WideForceDirectories(folder + u"Temp/") || !WideDirectoryExists(folder + u"Temp/")) {
    const int error = errno ? errno : EACCES;
    folderRefused = IsWriteRefusal(error) || FolderRefusesWriting(folder);
    removeMade();
    if (IsDiskFullError(error)) return E_PROJECT_DISKFULL;
    return HResultFromErrno(error);
  }
  if (!ApplyProjectPaths(paths.Get(), path)) {
    placeBack();
    removeMade();
    return E_FAIL;
  }
  if (onPlaced_) onPlaced_();
  const HRESULT hr = document_->Save(path, &progress);
  if (FAILED(hr)) {
    folderRefused = FolderRefusesWriting(folder);
    placeBack();
    removeMade();
    return hr;
  }
  settled_.clear();
  return S_OK;
}

void TNVProjDoc::ShowSaveFailure(HRESULT hr, const UnicodeString& path, bool folderRefused) const {
  if (hr == E_PROJECT_DISKFULL) {
    // Where the project was to go, and how much room is left there.
    const UnicodeString chosen = ExistingFolderOf(WideExtractFilePath(path));
    const Int64 free = FreeDiskBytes(chosen);
    ShowSkinMsgBox(Format(GetLangString(u"SaveProject.DiskFull"), {chosen, FormatFileSize(std::max<Int64>(free, 0))}),
                   static_cast<int>(TMsgBoxKind::Error));
    return;
  }
  if (folderRefused) {
    // The folder the user chose for the project, and what to do.
    const UnicodeString chosen = WideExtractFileDir(WideExcludeTrailingBackslash(WideExtractFilePath(path)));
    ShowSkinMsgBox(Format(GetLangString(u"SaveProject.FolderNotWritable"), {chosen}),
                   static_cast<int>(TMsgBoxKind::Error));
    return;
  }
  ShowErrorWithHResult(GetLangString(u"INF_SaveProjectLose"), hr, path);
}

bool TNVProjDoc::SaveProject(const UnicodeString& path, bool showProgress) {
  bool folderRefused = false;
  const HRESULT hr = WriteProjectAt(path, showProgress, folderRefused);
  if (SUCCEEDED(hr)) return true;
  ShowSaveFailure(hr, path, folderRefused);
  return false;
}

bool TNVProjDoc::SaveProjectAs(UnicodeString& path) {
  const Integer mode = GetMode();
  path.clear();
  for (;;) {
    // The dialog remembers the folder it gives; a save that fails there
    // leaves the last folder that took a project. Asked again, it shows the
    // name the user typed (path still holds it).
    const UnicodeString lastFolder = GetDefaultProjectSavePath();
    const UnicodeString lastSaveFolder = ProjectSaveFolder;
    if (!ShowSaveProject(mode, UnicodeString(), path)) return false;
    path += ProjectExt;
    bool folderRefused = false;
    const HRESULT hr = WriteProjectAt(path, true, folderRefused);
    if (SUCCEEDED(hr)) {
      AddProjectToHistory(path, mode);
      return true;
    }
    SetDefaultProjectSavePath(lastFolder);
    ProjectSaveFolder = lastSaveFolder;
    ShowSaveFailure(hr, path, folderRefused);
    // Another folder may take it.
    if (!folderRefused && hr != E_PROJECT_DISKFULL) return false;
  }
}

bool TNVProjDoc::SaveProjectToFolder() {
  TLoadProcess progress(nullptr);
  progress.Show();
  const UnicodeString path = GetProjectFileName();
  const HRESULT hr = document_->Save(path, nullptr);
  if (FAILED(hr)) {
    ShowSaveFailure(hr, path, FolderRefusesWriting(WideExtractFilePath(path)));
    return false;
  }
  settled_.clear();
  return true;
}

bool TNVProjDoc::SaveOrSaveAs(bool untitled) {
  if (!untitled) return SaveProjectToFolder();
  UnicodeString path;
  return SaveProjectAs(path);
}

HRESULT TNVProjDoc::SaveCopyTo(const UnicodeString& path) {
  // The document takes the place of every file it saves; a copy must not
  // move the project there, or the next save would go into the copy.
  TComPtr<IPathSetting> paths = GetPathSetting();
  WideString name, folder, temp;
  if (paths) {
    paths->GetProjectName(&name);
    paths->GetProjectFolder(&folder);
    paths->GetTempFolder(&temp);
  }
  const HRESULT hr = document_->Save(path, nullptr);
  if (paths) {
    paths->SetProjectName(name);
    paths->SetProjectFolder(folder);
    paths->SetTempFolder(temp);
  }
  return hr;
}

bool TNVProjDoc::BackupProject() {
  UnicodeString path;
  for (;;) {
    if (!ShowSaveProject(GetMode(), GetLangString(u"INF_BackUpProject"), path)) return false;
    path += ProjectExt;
    // A backup written over the open project's file would leave it pointing
    // at the backup's copies of its media: the user picks another place.
    // The same file however its path is written (a folder reached through
    // a link included).
    if (!WideSameFile(path, GetProjectFileName())) break;
    ShowSkinMsgBox(Format(GetLangString(u"SaveProject.OpenProjectBackup"), {path}),
                   static_cast<int>(TMsgBoxKind::Information));
  }
  TProjectBackupInfo info;
  document_->GetBackupInfo(&info);
  if (!HasRoomFor(WideExtractFilePath(path), info.TotalBytes)) {
    ShowSkinMsgBox(GetLangString(u"INF_OutputDirInsufficientSpace"), static_cast<int>(TMsgBoxKind::Error));
    return false;
  }
  TLoadProcess progress(nullptr);
  progress.Show();
  const HRESULT hr = document_->Backup(path, &progress);
  if (FAILED(hr)) {
    ShowErrorWithHResult(GetLangString(u"INF_SaveProjectLose"), hr, WideExtractFilePath(path));
    return false;
  }
  ShowSkinMsgBox(GetLangString(u"INF_BackupSuccessful"), static_cast<int>(TMsgBoxKind::Success));
  ShowInFileBrowser(path);
  return true;
}

bool TNVProjDoc::RunDocumentOperation(const UnicodeString& path, TComPtr<ITimelineMgr>& slideshows) {
  slideshows.Reset();
  TLoadProcess progress(nullptr);
  progress.Show();
  Integer mode = pmStandard;
  if (FAILED(document_->OpenForImport(path, &progress, slideshows.Put(), &mode))) {
    slideshows.Reset();
    return false;
  }
  // The caller reports a project of the other mode.
  if (mode != GetMode()) slideshows.Reset();
  return true;
}

Integer TNVProjDoc::GetLoadStatus() const {
  Integer status = lsOK;
  if (document_) document_->GetLoadStatus(&status);
  return status;
}

Integer TNVProjDoc::GetMissingFileCount() const {
  Integer count = 0;
  if (document_) document_->GetMissingFileCount(&count);
  return count;
}

UnicodeString TNVProjDoc::GetMissingFile(Integer index) const {
  WideString path;
  if (document_) document_->GetMissingFile(index, &path);
  return path;
}

bool TNVProjDoc::IsProjectEmpty() {
  if (GetSlideshowCount() != 1) return false;
  const Integer current = GetCurrentSlideshowIndex();
  auto empty = [](const TComPtr<ITimelineTrack>& track) {
    Integer count = 0;
    if (track) track->GetCount(&count);
    return count == 0;
  };
  if (!empty(GetMainTrack(current, 0))) return false;
  for (Integer i = 0; i < 3; ++i)
    if (!empty(GetAudioTrack(current, i))) return false;
  TComPtr<ITimelineTrack> subtitles = GetSubtitleTrack(current, 0);
  return !subtitles || empty(subtitles);
}
