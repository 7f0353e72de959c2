/*
 * Asks for a project's name and parent folder and keeps the dialog open on OK until its checks on
 * both pass. ShowSaveProjectDialog hands the form its mode, caption and earlier name before
 * ShowModal, because SkinFormShow fills the edits from them. On OK, SkinFormCloseQuery tests the
 * texts and makes the parent folder; ShowSaveProjectDialog then reads the same edits back to build
 * the caller's path. The accepted folder goes into ProjectSaveFolder and the saved default path,
 * where GetSaveProjectPath finds it the next time.
 */
#include "app/SaveProjectForm.h"

#include <dirent.h>

#include <memory>

#include "core/BrowseForFolder.h"
#include "core/FileContent.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/ProjectFrontHooks.h"
#include "output/Convertor.h"
#include "platform/rtl/CacheEntries.h"

// The click of bePath is not listed here: SkinFormCreate attaches it by hand.
LUMIVO_PUBLISHED(TSaveProjectForm) {
  p.Field(u"lblProjName", &TSaveProjectForm::lblProjName)
   .Field(u"edtProjName", &TSaveProjectForm::edtProjName)
   .Field(u"lblPath", &TSaveProjectForm::lblPath)
   .Field(u"bePath", &TSaveProjectForm::bePath)
   .Field(u"btnOK", &TSaveProjectForm::btnOK)
   .Field(u"btnCancel", &TSaveProjectForm::btnCancel)
   .Method(u"SkinFormCreate", &TSaveProjectForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TSaveProjectForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TSaveProjectForm::SkinFormCloseQuery);
}

namespace {
const TClassRegistration registration{TSaveProjectForm::StaticClass()};

int Box(const char16_t* id, TMsgBoxKind kind) { return ShowSkinMsgBox(GetLangString(id), static_cast<int>(kind)); }
}  // namespace

// A blank name passes, so that SkinFormCloseQuery can answer it with a message of its own. "..."
// is refused, "a.b" is accepted.
bool IsValidProjectName(const UnicodeString& name) {
  static const UnicodeString refused = u"!#$%&()*+/:<=>?@^|~\\";
  if (name.find_first_of(refused) != UnicodeString::npos) return false;
  const UnicodeString trimmed = Trim(name);
  return trimmed.empty() || trimmed.find_first_not_of(u'.') != UnicodeString::npos;
}

// With a ProjectWorkFolder of "/d/Work/", the name "Work" is refused in every folder. The second
// test compares the places themselves, which also finds the scratch folder under another spelling
// of its path.
bool IsScratchProjectPlace(const UnicodeString& folder, const UnicodeString& name) {
  if (ProjectWorkFolder.empty()) return false;
  // The folder chosen here becomes the default one, and the scratch folder
  // of the next start is the one of that name below it.
  if (name == WideExtractFileName(WideExcludeTrailingBackslash(ProjectWorkFolder))) return true;
  return WideSameFile(WideIncludeTrailingBackslash(folder) + name, ProjectWorkFolder);
}

UnicodeString EmptiedFolderAround(const UnicodeString& place) {
  // Walked up by its real path, so that a link into such a folder, or a
  // ".." out of one, is seen through.
  UnicodeString at = WideCanonicalPath(place);
  const UnicodeString caches = cacheentry::ProgramCacheFolder();
  while (!at.empty()) {
    const UnicodeString name = WideExtractFileName(at);
    // The first two tests compare places, the last two only names, in any case: "/m/video_ts/Trip"
    // yields "/m/video_ts" at the second step.
    if ((!ProjectWorkFolder.empty() && WideSameFile(at, ProjectWorkFolder)) || WideSameFile(at, caches) ||
        IsBuildFolder(at) || SameText(name, u"VIDEO_TS") || SameText(name, u"AUDIO_TS"))
      return at;
    const UnicodeString parent = WideExtractFileDir(at);
    // The root has no parent other than itself or "", so the walk ends there.
    if (parent == at || parent.empty()) break;
    at = parent;
  }
  return UnicodeString();
}

TSaveProjectForm::TSaveProjectForm(TComponent* owner) : TSkinForm(owner) {}

void TSaveProjectForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  bePath->OnButtonClick = [this](TObject* sender) { bePathButtonClick(sender); };
}

UnicodeString TSaveProjectForm::GetSaveProjectPath() const {
  return WideIncludeTrailingBackslash(GetDefaultProjectSavePath());
}

// The entries are read one by one because the file system may tell "Trip" from "trip", while here
// both count as the same name. A plain file of that name does not count, and a folder that cannot
// be opened has no sub-folders.
bool TSaveProjectForm::HasSubFolder(const UnicodeString& folder, const UnicodeString& name) {
  DIR* dir = opendir(UTF8Encode(folder).c_str());
  if (!dir) return false;
  bool found = false;
  const UnicodeString wanted = AnsiUpperCase(name);
  while (dirent* entry = readdir(dir)) {
    const UnicodeString entryName = UTF8ToString(entry->d_name);
    if (AnsiUpperCase(entryName) == wanted && WideDirectoryExists(WideIncludeTrailingBackslash(folder) + entryName)) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

// A mode other than 0 and 1 proposes the bare number. With "KVRStandard1" and "kvrstandard2"
// present, mode 0 gives "KVRStandard3".
UnicodeString TSaveProjectForm::ProposeName(const UnicodeString& folder, Integer mode) {
  const UnicodeString base = mode == 0 ? u"KVRStandard" : mode == 1 ? u"KVRAdvanced" : u"";
  for (int n = 1; n <= 998; ++n) {
    const UnicodeString candidate = base + IntToStr(n);
    if (!HasSubFolder(folder, candidate)) return candidate;
  }
  return base + u"1";
}

void TSaveProjectForm::SkinFormShow(TObject*) {
  bePath->SetText(GetSaveProjectPath());
  edtProjName->SetText(typedName_.empty() ? ProposeName(bePath->Text(), mode_) : typedName_);
  if (!caption_.empty()) SetCaption(caption_);
}

void TSaveProjectForm::bePathButtonClick(TObject*) {
  UnicodeString chosen;
  if (BrowseForFolder(GetLangString(u"INF_SelectFolder"), bePath->Text(), chosen))
    bePath->SetText(WideIncludeTrailingBackslash(chosen));
}

// Cancel closes without checks. On OK canClose stays false until the last line, so each early
// return keeps the dialog open with the texts as typed.
void TSaveProjectForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  if (ModalResult() != mrOk) return;
  canClose = false;
  const UnicodeString name = edtProjName->Text();
  if (!IsValidProjectName(name)) {
    Box(u"INF_ErrorProjectName", TMsgBoxKind::Information);
    if (edtProjName->CanFocus()) edtProjName->SetFocus();
    return;
  }
  const UnicodeString trimmed = Trim(name);
  if (trimmed.empty()) {
    Box(u"INF_AddProjectName", TMsgBoxKind::Information);
    return;
  }
  const UnicodeString folder = bePath->Text();
  if (IsScratchProjectPlace(folder, trimmed)) {
    ShowSkinMsgBox(Format(GetLangString(u"INF_ScratchProjectName"), {trimmed}),
                   static_cast<int>(TMsgBoxKind::Information));
    if (edtProjName->CanFocus()) edtProjName->SetFocus();
    return;
  }
  // Tested with the name appended, since the project's own folder may be the one that gets
  // emptied, as with the name "VIDEO_TS".
  if (const UnicodeString emptied = EmptiedFolderAround(WideIncludeTrailingBackslash(folder) + trimmed);
      !emptied.empty()) {
    ShowSkinMsgBox(Format(GetLangString(u"INF_EmptiedProjectPlace"), {emptied}),
                   static_cast<int>(TMsgBoxKind::Information));
    if (bePath->CanFocus()) bePath->SetFocus();
    return;
  }
  if (!WideFileExists(folder)) {
    WideForceDirectories(WideExcludeTrailingBackslash(folder));
    // The folder being there decides, not the result of the call that makes it.
    if (!WideDirectoryExists(folder)) {
      ShowSkinMsgBox(Format(GetLangString(u"INF_InvalidSavePath"), {folder}),
                     static_cast<int>(TMsgBoxKind::Information));
      if (bePath->CanFocus()) bePath->SetFocus();
      return;
    }
    if (HasSubFolder(folder, trimmed) &&
        ShowSkinMsgBox(GetLangString(u"INF_ExistProjectName"), static_cast<int>(TMsgBoxKind::Question),
                       TMsgBoxAnswer::Destroys) != mrYes)
      return;
  }
  // This default holds the project's own folder only briefly: ShowSaveProjectDialog replaces it
  // with the parent folder once ShowModal returns.
  SetDefaultProjectSavePath(WideIncludeTrailingBackslash(folder) + trimmed);
  canClose = true;
}

// The path is cleared once its name is taken, so a cancelled dialog leaves it empty.
// "/p/Trip/Trip.kvr" on entry shows "Trip" again; OK with the folder "/q" gives "/q/Trip/Trip".
bool ShowSaveProjectDialog(Integer mode, const UnicodeString& caption, UnicodeString& path) {
  const UnicodeString typed = path.empty() ? UnicodeString() : WideChangeFileExt(WideExtractFileName(path), u"");
  path.clear();
  // The form has no owner: the unique_ptr frees it, after its edits have been read.
  std::unique_ptr<TSaveProjectForm> form(CreateSkinned<TSaveProjectForm>(nullptr));
  form->SetMode(mode);
  form->SetTypedName(typed);
  if (!caption.empty()) form->SetWindowCaption(caption);
  if (form->ShowModal() != mrOk) return false;
  const UnicodeString folder = WideIncludeTrailingBackslash(form->bePath->Text());
  // Trimmed again, because the check trimmed only its own copy and the edit still holds the text
  // as typed.
  const UnicodeString name = Trim(form->edtProjName->Text());
  path = folder + name + u"/" + name;
  ProjectSaveFolder = folder;
  // The folder is the default next time (when the settings file can be had).
  SetDefaultProjectSavePath(folder);
  return true;
}

void InstallSaveProjectDialog() { SetShowSaveProjectProc(ShowSaveProjectDialog); }
