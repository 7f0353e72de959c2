// The media import dialogs and the disc and device imports.
#include "resources/ImportMgr.h"

#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/vcl/Dialogs.h"

// Labels and patterns alternate between the bars, and the label repeats the patterns for the user
// to read, so a new extension belongs in both halves.
const char16_t* const kMusicImportFilter = u"Music files (*.mp3; *.wav; *.m4a; *.wma)|*.mp3; *.wav; *.m4a; *.wma";
// Camera files (.TOD, .mod) are in the supported list: the comma between
// them separates two patterns.
const char16_t* const kVideoImportFilter =
    u"All supported Video formats|*.avi; *.mp4; *.mpg; *.mpeg; *.vob; *.3gp; *.wmv; *.asf; *.rm; *.rmvb; *.dat; "
    u"*.mov; *.flv; *.mp3; *.wav; *.m4a; *.wma; *.m2ts; *.tp; *.trp; *.ts; *.TOD, *.mod|"
    u"High-definition files ( *.ts; *.m2ts; *.tp; *.trp)|*.ts;*.m2ts; *.tp; *.trp|"
    u"AVI Video files (*.avi)|*.avi|MPEG4 files (*.mp4)|*.mp4|MPEG files (*.mpg; *.mpeg)|*.mpg; *.mpeg|"
    u"3GP files (*.3gp)|*.3gp|Windows Media Video (*.wmv; *.asf)|*.wmv; *.asf|"
    u"Real Media files (*.rm, *.rmvb)|*.rm; *.rmvb|Video CD files (*.dat)|*.dat|"
    u"Quick Time files (*.mov)|*.mov|Flash Video files (*.flv)|*.flv|"
    u"Music files (*.mp3; *.wav; *.m4a; *.wma)|*.mp3; *.wav; *.m4a; *.wma|All files (*.*)|*.*";
const char16_t* const kPhotoImportFilter = u"Photo files (*.*)";

namespace {

// Built on the first call, so a registration made during another unit's static initialisation
// finds it ready. Both members start empty, and the imports test for that before calling them.
TDeviceImport& DeviceImport() {
  static TDeviceImport procs;
  return procs;
}

TProjectModeProc& ProjectModeProc() {
  static TProjectModeProc proc;
  return proc;
}

// With no procedure installed, UserMode is read afresh on every call, so a change of the open
// project counts from the next import on.
int CurrentProjectMode() {
  const TProjectModeProc& proc = ProjectModeProc();
  return proc ? proc() : UserMode;
}

// What tells one dialog from another.
struct TImportDialog {
  // Looked up first; a text found under this identifier hides both the setting and the built-in
  // text.
  const char16_t* FilterId;
  const char16_t* SettingsKey;
  const char16_t* BuiltIn;
  const char16_t* TitleId;
  bool ShowsReadOnly;  // with multiple selection the read-only box stays
  UnicodeString (*Remembered)();
  void (*Remember)(const UnicodeString& folder);
};

// Any kind without a case of its own, Disc included, gets the photo dialog. The entries are
// static, so the returned reference stays valid.
const TImportDialog& DialogOf(TImportKind kind) {
  static const TImportDialog music{u"VF_AudioFilter", u"AudioFilterStr", kMusicImportFilter, u"VF_MusicImportTitle",
                                   true, GetMusicFolderSetting, SetMusicFolderSetting};
  static const TImportDialog video{u"VF_VideosFilter", u"VideoFilterStr", kVideoImportFilter, u"VF_VideoImportTitle",
                                   false, GetVideoFolderSetting, SetVideoFolderSetting};
  static const TImportDialog photo{u"VF_PhotoFilter", u"PhotoFilterStr", kPhotoImportFilter, u"VF_PhotoImportTitle",
                                   false, GetPhotoFolderSetting, SetPhotoFolderSetting};
  // Only the language filter and the title are its own. It shares setting, built-in text and
  // folder with the video dialog, so a text stored by either one serves both, and confirming a
  // folder here also moves the place where the video dialog opens.
  static const TImportDialog either{u"VF_VideosOrPhotoFilter", u"VideoFilterStr", kVideoImportFilter,
                                    u"VF_VideoOrPhotoImportTitle", false, GetVideoFolderSetting,
                                    SetVideoFolderSetting};
  switch (kind) {
    case TImportKind::Music: return music;
    case TImportKind::Video: return video;
    case TImportKind::VideoOrPhoto: return either;
    default: return photo;
  }
}

constexpr const char16_t* kSettingsSection = u"ImportFile";

// The Show and Select functions all end here. The caller's list and the remembered folder are
// touched only after Execute has answered true, which is what keeps a cancel free of effects; on
// OK the list is replaced, not extended.
bool RunImportDialog(TImportKind kind, HWND owner, bool multiSelect, const UnicodeString& startFolder,
                     TFileList& files) {
  const TImportDialog& d = DialogOf(kind);
  TOpenDialog dialog(nullptr);
  if (multiSelect) {
    // This set replaces the dialog's options as a whole, so hiding the read-only box has to be
    // asked for again. Single selection skips the block and keeps the options the dialog was
    // created with.
    TOpenOptions options{ofAllowMultiSelect};
    if (!d.ShowsReadOnly) options.Include(ofHideReadOnly);
    dialog.SetOptions(options);
  }
  dialog.SetFilter(GetImportFilter(kind));
  dialog.SetInitialDir(startFolder.empty() ? d.Remembered() : startFolder);
  dialog.SetTitle(GetLangString(d.TitleId));
  if (!dialog.Execute(owner)) return false;
  // Only the folder part is kept: choosing C:\Music\a.mp3 stores C:\Music.
  d.Remember(WideExtractFileDir(dialog.FileName()));
  StringsToFileList(dialog.Files(), files);
  return true;
}

// Starts at the control itself and climbs to the nearest windowed one. That one decides: if its
// handle is not allocated yet the answer is null, without looking further up and without asking
// for the handle. A null control gives null too.
HWND OwnerWindow(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (auto* win = dynamic_cast<TWinControl*>(c)) return win->HandleAllocated() ? win->Handle() : nullptr;
  return nullptr;
}

// The dialog fills a local list, so path is assigned only when there really is a first file.
bool SelectOne(TImportKind kind, TControl* owner, UnicodeString& path, const UnicodeString& startFolder) {
  TFileList files;
  if (!RunImportDialog(kind, OwnerWindow(owner), false, startFolder, files) || files.empty()) return false;
  path = files.front();
  return true;
}

}  // namespace

namespace {

// The photo kinds of a filter come from the table of picture kinds: each
// "%s" of the text stands for their patterns, so that the label and the
// pattern of every filter list the same kinds the add paths take.
UnicodeString WithPhotoPatterns(UnicodeString filter) {
  const UnicodeString patterns = PhotoFilterPatterns();
  // The search resumes behind the inserted text, so patterns that contained "%s" themselves could
  // not make it loop forever. With "Photos (%s)|%s" and the 11 characters "*.jpg;*.bmp", the hit
  // at 8 is replaced, the search goes on at 19 and finds the second one at 21.
  for (size_t at = filter.find(u"%s"); at != UnicodeString::npos; at = filter.find(u"%s", at + patterns.size()))
    filter.replace(at, 2, patterns);
  return filter;
}

}  // namespace

// Only the language text has its "%s" replaced; a setting is returned as stored. Once the built-in
// text has been written, later calls read it back from the setting, so changing the constant does
// not reach a settings store that already holds a value. Without ProgramConfig the built-in text
// is returned and nothing is written.
UnicodeString GetImportFilter(TImportKind kind) {
  const TImportDialog& d = DialogOf(kind);
  UnicodeString filter = GetLangString(d.FilterId);
  if (!filter.empty()) return WithPhotoPatterns(filter);
  if (ProgramConfig) filter = ProgramConfig->GetString(kSettingsSection, d.SettingsKey, u"");
  if (!filter.empty()) return filter;
  filter = d.BuiltIn;
  if (ProgramConfig) ProgramConfig->SetString(kSettingsSection, d.SettingsKey, filter);
  return filter;
}

// The mode is read once, before any dialog opens, and every mode but 0 counts as not standard. In
// mode 0 the codes 2, 3 and 6 all open the photo dialog; in mode 1 code 2 opens the video dialog
// and code 6 the mixed one.
void ImportMediaFiles(HWND owner, int kind, IUnknown* /*unused*/, TFileList& files) {
  const bool standard = CurrentProjectMode() == 0;
  switch (kind) {
    case 1: ShowMusicImportDialog(owner, true, u"", files); break;
    case 2:
      if (standard) ShowPhotoImportDialog(owner, true, u"", files);
      else ShowVideoImportDialog(owner, true, u"", files);
      break;
    case 3: ShowPhotoImportDialog(owner, true, u"", files); break;
    case 6:
      if (standard) ShowPhotoImportDialog(owner, true, u"", files);
      else ShowVideoOrPhotoImportDialog(owner, true, files);
      break;
    case 7: ImportFromDisc(owner, files); break;
    default: break;
  }
}

bool ShowPhotoImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files) {
  return RunImportDialog(TImportKind::Photo, owner, multiSelect, startFolder, files);
}

bool ShowVideoImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files) {
  return RunImportDialog(TImportKind::Video, owner, multiSelect, startFolder, files);
}

bool ShowMusicImportDialog(HWND owner, bool multiSelect, const UnicodeString& startFolder, TFileList& files) {
  return RunImportDialog(TImportKind::Music, owner, multiSelect, startFolder, files);
}

bool ShowVideoOrPhotoImportDialog(HWND owner, bool multiSelect, TFileList& files) {
  // This dialog takes no start folder: it opens in the video folder.
  return RunImportDialog(TImportKind::VideoOrPhoto, owner, multiSelect, u"", files);
}

bool SelectPhotoFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder) {
  return SelectOne(TImportKind::Photo, owner, path, startFolder);
}

bool SelectVideoFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder) {
  return SelectOne(TImportKind::Video, owner, path, startFolder);
}

bool SelectMusicFile(TControl* owner, UnicodeString& path, const UnicodeString& startFolder) {
  return SelectOne(TImportKind::Music, owner, path, startFolder);
}

void ImportFromDevice(HWND owner, TFileList& files) {
  // Stays false when no device window is registered, because the && below then skips the call.
  // That case and a search that finds nothing so end in the same message.
  bool found = false;
  TFileList chosen;
  const TDeviceImport& procs = DeviceImport();
  const bool ok = procs.RunDeviceWindow && procs.RunDeviceWindow(owner, found, chosen);
  if (!found) {
    ShowSkinMsgBox(GetLangString(u"INF_NoCamcorder"), static_cast<int>(TMsgBoxKind::Information));
    return;
  }
  // An OK without any file leaves the caller's list as it was, and the separate list keeps out
  // whatever a cancelled window had already collected.
  if (ok && !chosen.empty()) files = std::move(chosen);
}

void ImportFromDisc(HWND owner, TFileList& files) {
  const TDeviceImport& procs = DeviceImport();
  // Unlike the device window, this procedure gets the caller's list directly, so it alone decides
  // what the list holds after a cancel.
  if (procs.ShowImportDisk) {
    procs.ShowImportDisk(owner, CurrentProjectMode(), files);
    return;
  }
  ShowSkinMsgBox(GetLangString(u"INF_NoDevice"), static_cast<int>(TMsgBoxKind::Information));
}

// The list is cleared before the null test, so null strings give an empty list and not the old
// content.
void StringsToFileList(TStrings* strings, TFileList& files) {
  files.clear();
  if (!strings) return;
  for (int i = 0; i < strings->Count(); ++i) files.push_back(strings->Strings(i));
}

bool HasDeviceImport() { return DeviceImport().RunDeviceWindow && DeviceImport().ShowImportDisk; }

// The old procedures are moved out before the new ones go in, so a caller can put them back later
// by passing the result to this function again.
TDeviceImport SetDeviceImport(TDeviceImport procs) {
  TDeviceImport previous = std::move(DeviceImport());
  DeviceImport() = std::move(procs);
  return previous;
}

TProjectModeProc SetImportProjectModeProc(TProjectModeProc proc) {
  TProjectModeProc previous = std::move(ProjectModeProc());
  ProjectModeProc() = std::move(proc);
  return previous;
}
