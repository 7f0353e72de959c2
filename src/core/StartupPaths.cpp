/*
 * Works out the program's folders at start-up and keeps them in globals, picks language and skin,
 * and reads and writes the per-user settings file. InitGlobalPaths fills the globals in order of
 * dependence: product folder, project save folder, work and temp folders, shared settings folder,
 * then UserConfig and the durations read through it. Settings travel two ways: the duration and
 * wizard getters ask UserConfig, while the folder settings and the setters go to the file itself
 * under its lock. Until InitGlobalPaths has run, and after DoneGlobalPaths, UserConfig is null and
 * its getters give their defaults. The last part measures disk space and empties the scratch
 * folder, deleting only files whose names it recognises.
 */
#include "core/StartupPaths.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"

UnicodeString ProgramFolder;
UnicodeString DocumentsProductFolder;
UnicodeString UserDataFolder;
UnicodeString ProjectSaveFolder;
UnicodeString ProjectWorkFolder;
UnicodeString TempFolder;
UnicodeString SharedSettingsFolder;
bool MoveLaterMusic = true;
Integer UserMode = 0;
// The same number stands in DoneGlobalPaths and as the fallback in GetDefaultPhotoDuration, and
// the next one likewise for transitions; change them together.
Int64 DefaultPhotoDuration = 40000000;
Int64 DefaultTransitionDuration = 20000000;
// Owned here: made by InitGlobalPaths, deleted by DoneGlobalPaths. Null at other times, which
// UserSetting allows for.
TXmlConfig* UserConfig = nullptr;

namespace {

constexpr char16_t ProductFolderName[] = u"Corvane Lumivo";

// Null until SetSkinLoader is called; LoadSkin then loads nothing but still reports by the name
// alone.
TSkinLoaderProc skinLoader = nullptr;
TScreenSizeProc screenSize = nullptr;

UnicodeString ProgramSetting(const char16_t* section, const char16_t* key, const UnicodeString& def) {
  return ProgramConfig ? ProgramConfig->GetString(section, key, def) : def;
}

Integer UserSetting(const char16_t* section, const char16_t* key, Integer def) {
  return UserConfig ? UserConfig->GetInt(section, key, def) : def;
}

// The known folder with a trailing "/"; "" when there is none.
UnicodeString KnownFolder(TKnownFolder folder) {
  // The trailing "/" lets callers append names directly. An empty path stays empty, so that they
  // can test for a missing folder.
  const UnicodeString path = GetKnownFolder(folder);
  return path.empty() ? UnicodeString() : WideIncludeTrailingBackslash(path);
}

// Fills the folder only when it is still empty, so each start-up step can call it first and none
// depends on InitGlobalPaths having run.
void EnsureProgramFolder() {
  if (ProgramFolder.empty()) ProgramFolder = ComMgrProgramFolder();
}

// The per-user file as it is now, read under its lock; nil when there is no
// file or it did not parse (then it was kept aside). False when the file
// cannot be had at all.
bool ReadUserSettings(IXMLDocumentPtr& document) {
  UnicodeString path;
  if (!GetUserSettingsFile(path)) return false;
  // Taken only after GetUserSettingsFile has returned and let go of its own lock on the same path.
  // The document is a snapshot: once this lock is released the file may change, so changes have to
  // go through ModifySettingsFile and not through this copy.
  TSettingsFileLock lock(path);
  TSettingsLoad load;
  // The load result goes no further: a caller sees only a nil document, not why it is nil.
  document = LoadSettingsDocument(path, load);
  return true;
}

void WriteUserSetting(const char16_t* section, const char16_t* key, const UnicodeString& value) {
  UnicodeString path;
  if (!GetUserSettingsFile(path)) return;
  // A refused name makes the lambda return false, and then nothing is saved. The outcome is
  // dropped here, so the setters built on this cannot tell their callers of a failure.
  ModifySettingsFile(path, xofIndent, [&](const IXMLDocumentPtr& document) {
    return WriteSettingsAttribute(document, section, key, value);
  });
}

// The attribute of a Generate folder setting, or the user folder when the
// value is missing, empty or no existing folder.
UnicodeString FolderSetting(const char16_t* key, const UnicodeString& fallback) {
  IXMLDocumentPtr document;
  if (!ReadUserSettings(document)) return fallback;
  UnicodeString value;
  // A stored folder that has since been removed or unmounted gives the fallback, but the stored
  // value is left alone and counts again once the folder is back.
  if (!ReadSettingsAttribute(document, u"Generate", key, value) || value.empty() || !WideDirectoryExists(value))
    return fallback;
  return value;
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------

bool InitApplication() {
  EnsureProgramFolder();
  // The main form's own task-bar button is the window layer's business.
  LoadLanguageFiles();
  // The order matters from here on: a language can be selected only once the files are loaded, the
  // copy takes its source folder from the selected language, and the skin is loaded last so that
  // it finds the copied files. Only the skin step decides the result.
  SelectDefaultLanguage();
  CopyLanguageSkinFiles();
  return LoadDefaultSkin();
}

void LoadLanguageFiles() {
  EnsureProgramFolder();
  LoadLanguages(ProgramFolder + u"Resource/KVRLanguages/*.dat");
}

bool SelectDefaultLanguage() { return SelectLanguage(ProgramSetting(u"System", u"DefLanguage", u"ENU")); }

// Puts the current language's own skin files into the default skin's folder. For a language file
// "ENU.dat" the source is "Skin/ENU/" and the target "Skin/KVRDefault/". A language without such a
// folder is normal and ends quietly. Nothing thrown here gets out, so start-up goes on without the
// files.
void CopyLanguageSkinFiles() {
  try {
    EnsureProgramFolder();
    TLanguageItem* current = LanguageMgr()->CurrentItem();
    if (!current) return;
    const UnicodeString source = ProgramFolder + u"Skin/" +
                                 WideChangeFileExt(WideExtractFileName(current->FileName()), UnicodeString()) + u"/";
    if (!WideDirectoryExists(source)) return;
    const UnicodeString target = ProgramFolder + u"Skin/KVRDefault/";
    // The names are gathered first, so the search is closed before any file is written, and an
    // empty source folder does not cause the target to be made.
    std::vector<UnicodeString> names;
    TWideSearchRec search;
    if (WideFindFirst(source + u"*", faAnyFile & ~faDirectory, search) == 0) {
      do {
        if (!(search.Attr & faDirectory)) names.push_back(search.Name);
      } while (WideFindNext(search) == 0);
      WideFindClose(search);
    }
    if (names.empty()) return;
    if (!WideDirectoryExists(target) && !WideCreateDir(WideExcludeTrailingBackslash(target))) {
      LogInfo(u"Language skin files not copied, cannot create " + target);
      return;
    }
    for (const UnicodeString& name : names) {
      // One failed copy is logged and the rest are still tried.
      if (!WideCopyFile(source + name, target + name, false)) {
        // A program folder the user cannot write to: the skin stays as shipped.
        LogInfo(u"Language skin file not copied: " + source + name + u" -> " + target + name + u" (" +
                SysErrorMessage(GetLastError()) + u")");
      }
    }
  } catch (const Exception& e) {
    LogInfo(u"Language skin files not copied: " + e.Message());
  } catch (...) {
    LogInfo(u"Language skin files not copied");
  }
}

bool LoadDefaultSkin() { return LoadSkin(ProgramSetting(u"System", u"DefSkin", u"KVRDefault")); }

bool LoadSkin(const UnicodeString& Name) {
  EnsureProgramFolder();
  const UnicodeString folder = ProgramFolder + ProgramSetting(u"System", u"SkinPath", u"Skin") + u"/" + Name;
  if (skinLoader) skinLoader(folder, SkinFilesAtStart, SkinFilesAtStartCount);
  // Tells only whether a name was given; what the loader made of the folder is not reflected.
  return !Name.empty();
}

void SetSkinLoader(TSkinLoaderProc Proc) { skinLoader = Proc; }

void InitGlobalPaths() {
  // A fresh account may have no documents folder yet; it is made the way the
  // desktop would make it (never in a home folder that is not there).
  const UnicodeString documents = GetMyDocumentsFolder();
  if (!documents.empty() && !WideDirectoryExists(documents) &&
      WideDirectoryExists(WideExtractFilePath(WideExcludeTrailingBackslash(documents)))) {
    // A failure needs no handling here, as the test that follows looks for the folder again.
    try {
      WideForceDirectories(WideExcludeTrailingBackslash(documents));
    } catch (const Exception&) {
    }
  }
  if (documents.empty() || !WideDirectoryExists(documents)) {
    LogInfo(u"No documents folder: " + documents);
    // Leaves the globals as they were and UserConfig unmade, so the settings getters go on giving
    // defaults.
    return;
  }

  // Has to be set before LoadProjectFolderSettings, which builds its default folder from it.
  DocumentsProductFolder = documents + ProductFolderName + u"/";
  ProgramFolder = ComMgrProgramFolder();

  LoadProjectFolderSettings(ProjectSaveFolder, MoveLaterMusic);

  // The save folder may come from the settings file without a trailing "/", so one is added before
  // appending. With the save folder "/data/films" the work folder is "/data/films/Project/" and
  // the temp folder "/data/films/Project/Temp/".
  ProjectWorkFolder = WideIncludeTrailingBackslash(ProjectSaveFolder) + u"Project/";
  UserDataFolder = DocumentsProductFolder;
  TempFolder = ProjectWorkFolder + u"Temp/";
  try {
    if (!WideDirectoryExists(TempFolder)) WideForceDirectories(WideExcludeTrailingBackslash(TempFolder));
  } catch (const Exception& e) {
    LogInfo(u"Failed to create directory: " + TempFolder + u" (" + e.Message() + u")");
  }

  SharedSettingsFolder = GetSharedSettingsFolder();
  try {
    if (!WideDirectoryExists(SharedSettingsFolder))
      WideForceDirectories(WideExcludeTrailingBackslash(SharedSettingsFolder));
  } catch (const Exception& e) {
    LogInfo(u"Failed to create directory: " + SharedSettingsFolder + u" (" + e.Message() + u")");
  }

  // (The long-path function of the system has no counterpart here: paths are long already.)
  UserMode = 0;

  // The name must stay the same as the one GetUserSettingsFile builds, or the two ways of reading
  // settings would use different files. An existing object is kept when this runs again, along
  // with the path it was made with.
  if (!UserConfig) UserConfig = new TXmlConfig(SharedSettingsFolder + GetWindowsUserName() + u"Adv" + u".xml");

  // Read only now because both getters go through UserConfig.
  DefaultPhotoDuration = GetDefaultPhotoDuration();
  DefaultTransitionDuration = GetDefaultTransitionDuration();
}

// Puts the globals back to their initial values, so that InitGlobalPaths can run afresh. The skin
// loader and the screen size provider stay set.
void DoneGlobalPaths() {
  delete UserConfig;
  UserConfig = nullptr;
  ProgramFolder.clear();
  DocumentsProductFolder.clear();
  UserDataFolder.clear();
  ProjectSaveFolder.clear();
  ProjectWorkFolder.clear();
  TempFolder.clear();
  SharedSettingsFolder.clear();
  MoveLaterMusic = true;
  UserMode = 0;
  DefaultPhotoDuration = 40000000;
  DefaultTransitionDuration = 20000000;
}

// ---- Folders -----------------------------------------------------------------------------------

UnicodeString GetMyDocumentsFolder() { return KnownFolder(kfDocuments); }
UnicodeString GetCommonAppDataFolder() { return KnownFolder(kfCommonAppData); }
UnicodeString GetMyPicturesFolder() { return KnownFolder(kfPictures); }
UnicodeString GetMyVideosFolder() { return KnownFolder(kfVideos); }
UnicodeString GetMyMusicFolder() { return KnownFolder(kfMusic); }

UnicodeString GetSharedSettingsFolder() {
  const UnicodeString common = GetCommonAppDataFolder();
  return common.empty() ? UnicodeString() : common + u"Corvane/KVR/";
}

// Unlike the folder getters above, the result has no trailing "/". A failed creation is not
// reported: the path comes back whether or not the folder exists. Without a documents folder the
// program folder stands in.
UnicodeString GetProductDocumentsFolder(bool Create) {
  const UnicodeString documents = GetMyDocumentsFolder();
  if (documents.empty()) {
    EnsureProgramFolder();
    return WideExcludeTrailingBackslash(ProgramFolder);
  }
  const UnicodeString folder = documents + ProductFolderName;
  if (Create && !WideDirectoryExists(folder)) {
    try {
      WideForceDirectories(folder);
    } catch (const Exception&) {
    }
  }
  return folder;
}

UnicodeString GetProductName(bool Full) {
  return Full ? ProgramSetting(u"System", u"FullName", u"Corvane Lumivo")
              : ProgramSetting(u"System", u"Name", u"Lumivo");
}

UnicodeString GetWindowsUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an account entry is no error to getpwuid_r, which then returns 0 and leaves
  // found null. The empty name returned makes the settings file plain "Adv.xml".
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return UnicodeString();
  UnicodeString name = UTF8ToString(found->pw_name);
  if (name.size() > 255) name.resize(255);
  return name;
}

// ---- The per-user settings file --------------------------------------------------------------

bool GetUserSettingsFile(UnicodeString& Path) {
  // Makes the folder and the file when they are missing. Path is assigned only on success.
  const UnicodeString folder = GetSharedSettingsFolder();
  bool haveFolder = !folder.empty() && WideDirectoryExists(folder);
  if (!haveFolder && !folder.empty()) {
    try {
      haveFolder = WideForceDirectories(WideExcludeTrailingBackslash(folder));
    } catch (const Exception&) {
      haveFolder = false;
    }
  }
  if (!haveFolder) {
    LogInfo(u"Failed to create directory: " + folder);
    return false;
  }
  const UnicodeString path = folder + GetWindowsUserName() + u"Adv" + u".xml";
  // Covers both the test and the creation; otherwise another thread could create and fill the file
  // in between, and the empty document would replace its settings.
  TSettingsFileLock lock(path);
  if (!WideFileExists(path)) {
    try {
      SaveSettingsDocument(NewSettingsDocument(), path, xofNone);
    } catch (const Exception&) {
      LogInfo(Format(u"Failed to create file, [FileName: %s]", {path}));
      return false;
    }
  }
  Path = path;
  return true;
}

void LoadProjectFolderSettings(UnicodeString& Folder, bool& MoveLater) {
  // The defaults go in first, so every early return leaves both outputs usable.
  Folder = DocumentsProductFolder + u"Projects/";
  MoveLater = true;
  IXMLDocumentPtr document;
  if (!ReadUserSettings(document)) return;
  UnicodeString value;
  if (ReadSettingsAttribute(document, u"ProjectPathSetting", u"DefProjectSavePath", value)) Folder = value;
  if (ReadSettingsAttribute(document, u"MoveLaterMusic", u"MoveLater", value)) {
    bool flag = true;
    // "False" or "0" turns the flag off; a text that is no Boolean counts as true.
    MoveLater = TryTextToSettingBool(value, flag) ? flag : true;
  }
}

UnicodeString GetDefaultProjectSavePath() {
  IXMLDocumentPtr document;
  if (!ReadUserSettings(document)) return ProjectSaveFolder;
  IXMLNodePtr element = FindSettingsSection(document, u"ProjectPathSetting", false);
  if (!element) return ProjectSaveFolder;
  return element->GetAttribute(u"DefProjectSavePath");
}

UnicodeString GetPhotoFolderSetting() { return FolderSetting(u"PhotoPath", GetMyPicturesFolder()); }
UnicodeString GetVideoFolderSetting() { return FolderSetting(u"VideoPath", GetMyVideosFolder()); }
UnicodeString GetMusicFolderSetting() { return FolderSetting(u"MusicPath", GetMyMusicFolder()); }

void SetDefaultProjectSavePath(const UnicodeString& Path) {
  WriteUserSetting(u"ProjectPathSetting", u"DefProjectSavePath", Path);
}
void SetPhotoFolderSetting(const UnicodeString& Path) { WriteUserSetting(u"Generate", u"PhotoPath", Path); }
void SetVideoFolderSetting(const UnicodeString& Path) { WriteUserSetting(u"Generate", u"VideoPath", Path); }
void SetMusicFolderSetting(const UnicodeString& Path) { WriteUserSetting(u"Generate", u"MusicPath", Path); }
void SaveProjectWizardAspect(Integer Aspect) { WriteUserSetting(u"ProjectWizard", u"aspect", IntToStr(Aspect)); }

bool LoadProjectWizardAspect(Integer& Kind) {
  // This value stands when false is returned, that is, when no wizard section has been saved. With
  // a section whose aspect is no integer, Kind becomes 3 and the result is still true.
  Kind = GetScreenAspectKind();
  IXMLDocumentPtr document;
  if (!ReadUserSettings(document)) return false;
  IXMLNodePtr element = FindSettingsSection(document, u"ProjectWizard", false);
  if (!element) return false;
  Integer aspect = 3;
  Kind = TryTextToSettingInt(element->GetAttribute(u"aspect"), aspect) ? aspect : 3;
  return true;
}

Integer GetDefaultPhotoDuration() { return UserSetting(u"Duration", u"PhotoDefault", 40000000); }
Integer GetDefaultTransitionDuration() { return UserSetting(u"Duration", u"TransitionDefault", 20000000); }
Integer GetProjectWizardResize() { return UserSetting(u"ProjectWizard", u"resize", 1); }
Integer GetProjectWizardAspect() { return UserSetting(u"ProjectWizard", u"aspect", 3); }

Integer GetScreenAspectKindFor(Integer Width, Integer Height) {
  // 3 for screens wider than 4:3, otherwise 2. 1920x1080: 1080 is below 1440, so 3. 1024x768: 768
  // is not below 768, so 2.
  return Height < Round(Width * 3.0 / 4.0) ? 3 : 2;
}

Integer GetScreenAspectKind() {
  Integer width = 0, height = 0;
  // With no provider, a failed query or a size that is not positive, the wide kind is assumed.
  if (!screenSize || !screenSize(width, height) || width <= 0 || height <= 0) return 3;
  return GetScreenAspectKindFor(width, height);
}

void SetScreenSizeProvider(TScreenSizeProc Proc) { screenSize = Proc; }

// ---- Other ---------------------------------------------------------------------------------------

bool HasEnoughFreeBytes(Int64 FreeBytes, Int64 NeededBytes) {
  // Widened so that no pair of 64-bit values can overflow the difference.
  return static_cast<__int128>(FreeBytes) - NeededBytes > 4096;
}

Int64 FreeDiskBytes(const UnicodeString& Path) {
  struct statvfs st {};
  // -1 marks a failed query, such as a path that does not exist, and so differs from 0 for a full
  // disk.
  if (::statvfs(UTF8Encode(NormalizePathDelimiters(Path)).c_str(), &st) != 0) return -1;
  // The bytes this user may still write (blocks kept for the administrator excluded).
  return static_cast<Int64>(st.f_bavail) * static_cast<Int64>(st.f_frsize);
}

bool HasEnoughDiskSpace(const UnicodeString& Path, Int64 NeededBytes) {
  const Int64 freeBytes = FreeDiskBytes(Path);
  // A failed query counts as too little space. More than 4096 bytes must remain over: for 1000
  // needed bytes, 5096 free are refused and 5097 accepted.
  return freeBytes >= 0 && HasEnoughFreeBytes(freeBytes, NeededBytes);
}

namespace {

bool HexDigits(const UnicodeString& text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  for (size_t i = from; i < from + count; ++i) {
    const char16_t c = text[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

// "{8-4-4-4-12 hex digits}" followed by the extension.
bool IsGuidName(const UnicodeString& name, const char16_t* extension) {
  const UnicodeString ext(extension);
  // 38 is two braces, 32 digits and four dashes. The length is tested first so that the fixed
  // indexes stay within the name.
  if (name.size() != 38 + ext.size() || name[0] != u'{' || name[37] != u'}' || !SameText(name.substr(38), ext))
    return false;
  for (size_t dash : {9u, 14u, 19u, 24u})
    if (name[dash] != u'-') return false;
  return HexDigits(name, 1, 8) && HexDigits(name, 10, 4) && HexDigits(name, 15, 4) && HexDigits(name, 20, 4) &&
         HexDigits(name, 25, 12);
}

// The names the program gives what it writes for work not saved yet: new
// pictures (edited, turned, blank slides, thumbnails, menu backgrounds) by a
// GUID, a photo's replayed look by a hash, the menu colours by their look,
// the copy a change check compares.
bool IsWorkFileName(const UnicodeString& name) {
  if (IsGuidName(name, u".jpg")) return true;
  if (name == u"TempPrj.tempxdss" || name == u"PreviewColor.jpg") return true;
  // "shown-", 16 hex digits and the extension, 26 characters in all, so the extension starts at
  // 22.
  if (name.size() == 6 + 16 + 4 && StartsText(u"shown-", name) && HexDigits(name, 6, 16) &&
      SameText(name.substr(22), u".jpg"))
    return true;
  // At least one character must stand between "MenuColor" and the extension, each a hex digit, "_"
  // or "x", as in "MenuColor1_2x3.jpg".
  if (name.size() > 9 + 4 && name.compare(0, 9, u"MenuColor") == 0 && SameText(name.substr(name.size() - 4), u".jpg")) {
    for (size_t i = 9; i < name.size() - 4; ++i)
      if (!HexDigits(name, i, 1) && name[i] != u'_' && name[i] != u'x') return false;
    return true;
  }
  return false;
}

// A write left half done: "." + the name + "." + a number + ".tmp".
bool IsLeftoverOfWorkFile(const UnicodeString& name) {
  if (name.size() < 7 || name[0] != u'.' || !SameText(name.substr(name.size() - 4), u".tmp")) return false;
  // The search starts just before ".tmp", so it finds the dot ahead of the number. In
  // ".PreviewColor.jpg.123.tmp" that is index 17, the digits run from 18 to 20, and the 16
  // characters from index 1 are the work file's name.
  const size_t dot = name.rfind(u'.', name.size() - 5);
  // Refuses a missing inner name and a missing number.
  if (dot == UnicodeString::npos || dot < 2 || dot + 1 == name.size() - 4) return false;
  for (size_t i = dot + 1; i < name.size() - 4; ++i)
    if (name[i] < u'0' || name[i] > u'9') return false;
  return IsWorkFileName(name.substr(1, dot - 1));
}

bool IsProjectFileName(const UnicodeString& name) {
  const UnicodeString ext = WideExtractFileExt(name);
  return SameText(ext, u".kvr") || SameText(ext, u".psa") || SameText(ext, u".xdss");
}

}  // namespace

bool ClearScratchFolder(const UnicodeString& Folder) {
  if (Folder.empty()) return false;
  const UnicodeString folder = WideIncludeTrailingBackslash(NormalizePathDelimiters(Folder));
  // Deleting waits until the whole folder has been listed, so a project file found last still
  // saves everything listed before it.
  std::vector<UnicodeString> made;
  TWideSearchRec found;
  if (WideFindFirst(folder + u"*", faAnyFile, found) == 0) {
    do {
      if (found.Name == u"." || found.Name == u"..") continue;
      if (IsProjectFileName(found.Name)) {
        // A project lives here: nothing of the folder is the scratch's.
        WideFindClose(found);
        LogInfo(u"Kept the folder " + folder + u": it holds the project file " + found.Name);
        return false;
      }
      // Subfolders and files with other names are left alone, and either one keeps the folder in
      // place.
      if (!(found.Attr & faDirectory) && (IsWorkFileName(found.Name) || IsLeftoverOfWorkFile(found.Name)))
        made.push_back(folder + found.Name);
    } while (WideFindNext(found) == 0);
    WideFindClose(found);
  }
  // Single failures are not looked at, since a file left behind shows in the result below. A
  // folder that was never there counts as cleared.
  for (const UnicodeString& file : made) WideDeleteFile(file);
  // Gone only when nothing else was in it.
  return WideRemoveDir(WideExcludeTrailingBackslash(folder)) || !WideDirectoryExists(folder);
}

// Has to run before DoneGlobalPaths, which empties ProjectWorkFolder and would make this do
// nothing.
void DeleteProjectTempFolder() {
  // Without the project folder the name would be relative to the current folder.
  if (ProjectWorkFolder.empty()) return;
  ClearScratchFolder(ProjectWorkFolder + u"Temp");
}
