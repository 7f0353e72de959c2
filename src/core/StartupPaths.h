#pragma once
// What the start-up code runs before the main window exists, and the folders
// and per-user settings every other part of the program reads afterwards.
//
// The per-user settings file is SharedSettingsFolder + the user's account
// name + "Adv.xml": a settings file (core/SettingsFile.h) that the per-user
// settings store UserConfig and the direct readers and writers below share.
// Both go through the file's one lock and reload-modify-save, so neither
// overwrites what the other wrote; a file that does not parse is kept aside
// as "<file>.bad" rather than replaced by an empty one.
//
// Folder values end with "/". Main thread only.
#include "platform/rtl/System.h"

class TXmlConfig;

// ---- Process-wide values -----------------------------------------------------------------
extern UnicodeString ProgramFolder;           // the executable's folder (see ComMgrProgramFolder)
extern UnicodeString DocumentsProductFolder;  // documents folder + "Corvane Lumivo/"
extern UnicodeString UserDataFolder;          // the same as DocumentsProductFolder
extern UnicodeString ProjectSaveFolder;       // ProjectPathSetting/DefProjectSavePath, else DocumentsProductFolder + "Projects/"
extern UnicodeString ProjectWorkFolder;       // ProjectSaveFolder + "Project/"
extern UnicodeString TempFolder;              // ProjectWorkFolder + "Temp/"
extern UnicodeString SharedSettingsFolder;    // common application data + "Corvane/KVR/"
extern bool MoveLaterMusic;                   // MoveLaterMusic/MoveLater, default true
extern Integer UserMode;                      // 0 standard, 1 advanced
extern Int64 DefaultPhotoDuration;            // 100-ns units
extern Int64 DefaultTransitionDuration;       // 100-ns units
extern TXmlConfig* UserConfig;                // the per-user settings store; nil until InitGlobalPaths

// ---- Start-up -------------------------------------------------------------------------------
// Language files, the default language, the language's skin files and the
// default skin; the result is LoadDefaultSkin's.
bool InitApplication();
// Scans ProgramFolder + "Resource/KVRLanguages/*.dat".
void LoadLanguageFiles();
// Selects the language System/DefLanguage (default "ENU").
bool SelectDefaultLanguage();
// Copies the files (not sub-folders) of ProgramFolder + "Skin/" + <the current
// language file's name without extension> into ProgramFolder +
// "Skin/KVRDefault", replacing files of the same name. A missing source, or a
// program folder that cannot be written, copies what it can, logs the rest
// and never fails the start.
void CopyLanguageSkinFiles();
// LoadSkin(System/DefSkin, default "KVRDefault").
bool LoadDefaultSkin();
// The skin folder ProgramFolder + System/SkinPath (default "Skin") + "/" +
// Name goes to the skin loader with the files of SkinFilesAtStart; true when
// Name is not empty.
bool LoadSkin(const UnicodeString& Name);

// The skin files loaded by name at start, in order.
inline constexpr const char16_t* SkinFilesAtStart[] = {
    u"OutputManagerFrame", u"ProjectWizardForm", u"CommonControls", u"NVTimelineCtrl", u"Personalize",
    u"OrganizeFrame",      u"SlideshowFrame",    u"CreateFrame",    u"SplashForm",     u"MainForm"};
constexpr int SkinFilesAtStartCount = sizeof(SkinFilesAtStart) / sizeof(SkinFilesAtStart[0]);

// The skin engine installs its loader here: it is handed the skin folder and
// then loads the named skin files in order. Without one, LoadSkin only works
// out the folder.
using TSkinLoaderProc = void (*)(const UnicodeString& SkinFolder, const char16_t* const* FileNames, int Count);
void SetSkinLoader(TSkinLoaderProc Proc);

// Sets the folders, creates the project temp folder and the shared settings
// folder, opens the per-user settings store and reads the default durations.
// Ends early, setting nothing more, when there is no documents folder.
void InitGlobalPaths();
// Frees the per-user settings store and clears the values above (program end).
void DoneGlobalPaths();

// ---- Folders ---------------------------------------------------------------------------------
// The user's folders with a trailing "/"; "" when the system has none.
UnicodeString GetMyDocumentsFolder();
UnicodeString GetCommonAppDataFolder();
UnicodeString GetMyPicturesFolder();
UnicodeString GetMyVideosFolder();
UnicodeString GetMyMusicFolder();
// GetCommonAppDataFolder + "Corvane/KVR/".
UnicodeString GetSharedSettingsFolder();
// The documents folder + "Corvane Lumivo" (no trailing "/"), created when
// Create is set (the documents folder too); the program folder (without "/")
// when there is no documents folder.
UnicodeString GetProductDocumentsFolder(bool Create);
// System/FullName (default "Corvane Lumivo") or System/Name (default "Lumivo").
UnicodeString GetProductName(bool Full);
// The account name of the current user (at most 255 characters); "" when
// the system cannot tell.
UnicodeString GetWindowsUserName();

// ---- The per-user settings file --------------------------------------------------------------
// The file's path; creates the shared settings folder and a new file holding
// only the root element "xml" when missing. False (logged) when either
// cannot be created.
bool GetUserSettingsFile(UnicodeString& Path);
// Folder := ProjectPathSetting/DefProjectSavePath, default DocumentsProductFolder
// + "Projects/"; MoveLater := MoveLaterMusic/MoveLater, default true (also for
// a text that is no Boolean).
void LoadProjectFolderSettings(UnicodeString& Folder, bool& MoveLater);
// ProjectPathSetting/DefProjectSavePath ("" when the element has no such
// attribute); ProjectSaveFolder when the element is missing.
UnicodeString GetDefaultProjectSavePath();
// Generate/PhotoPath, VideoPath, MusicPath; the matching user folder when the
// element is missing, the value empty or not an existing folder.
UnicodeString GetPhotoFolderSetting();
UnicodeString GetVideoFolderSetting();
UnicodeString GetMusicFolderSetting();
// Write one attribute into the file (the section element appended when missing).
void SetDefaultProjectSavePath(const UnicodeString& Path);
void SetPhotoFolderSetting(const UnicodeString& Path);
void SetVideoFolderSetting(const UnicodeString& Path);
void SetMusicFolderSetting(const UnicodeString& Path);
void SaveProjectWizardAspect(Integer Aspect);
// Kind := GetScreenAspectKind; when the file has a ProjectWizard element,
// Kind := its aspect attribute (3 when it is no number) and true.
bool LoadProjectWizardAspect(Integer& Kind);

// Through the settings store (defaults without it).
Integer GetDefaultPhotoDuration();       // Duration/PhotoDefault, 40000000
Integer GetDefaultTransitionDuration();  // Duration/TransitionDefault, 20000000
Integer GetProjectWizardResize();        // ProjectWizard/resize, 1
Integer GetProjectWizardAspect();        // ProjectWizard/aspect, 3

// 3 for a screen wider than 4:3 (height below round(width * 3 / 4)), else 2.
Integer GetScreenAspectKindFor(Integer Width, Integer Height);
// The same for the screen the display layer reports; 3 when it reports none.
Integer GetScreenAspectKind();
using TScreenSizeProc = bool (*)(Integer& Width, Integer& Height);
void SetScreenSizeProvider(TScreenSizeProc Proc);

// ---- Other -----------------------------------------------------------------------------------
// True when the free bytes of Path's file system minus NeededBytes exceed
// 4096; false when the query fails.
bool HasEnoughDiskSpace(const UnicodeString& Path, Int64 NeededBytes);
// The bytes this user may still write on the disk of Path (an existing
// folder or file); -1 when that cannot be told.
Int64 FreeDiskBytes(const UnicodeString& Path);
// The rule itself: FreeBytes - NeededBytes > 4096.
bool HasEnoughFreeBytes(Int64 FreeBytes, Int64 NeededBytes);
// Deletes from a folder of the scratch folder (its Temp, its turned copies)
// what the program wrote there for work not saved yet, known by the names
// it gives such files, and then the folder when nothing else is left in it.
// Sub-folders and files of other names stay, and a folder holding a project
// file (.kvr, or an older project's) is left as it is. True when the folder
// is gone.
bool ClearScratchFolder(const UnicodeString& Folder);
// ClearScratchFolder(ProjectWorkFolder + "Temp"), silently; does nothing
// while ProjectWorkFolder is not set.
void DeleteProjectTempFolder();
