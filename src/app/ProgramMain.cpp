#include "app/ProgramMain.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/KXClasses.h"
#include "LumivoVersion.h"
#include "app/CrashRecovery.h"
#include "app/MainForm.h"
#include "app/MediaComponents.h"
#include "app/SaveProjectForm.h"
#include "app/SingleInstance.h"
#include "app/SlideshowPropertyForm.h"
#include "app/SplashForm.h"
#include "app/StartWindow.h"
#include "controls/GlobalHelpers.h"
#include "controls/ZLMProductClient.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/OutputProfiles.h"
#include "output/YouTubeSettings.h"
#include "platform/display/Display.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"
#include "platform/vcl/ExceptionPresenter.h"
#include "platform/vcl/Forms.h"

namespace {

// What `lumivo --help` prints (the version goes in for %s).
constexpr char kUsage[] =
    "Usage: lumivo [project.kvr] [--help | -MakeLangRes[:file] | -MakeFormRes[:file]]\n"
    "\n"
    "Lumivo %s turns photos, video clips and music into slideshow movies.\n"
    "One Lumivo runs per user: starting it again brings the running window to the\n"
    "front and hands it the project named on the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help            print this text and exit\n"
    "  -MakeLangRes[:file]   write every translatable text of the built-in windows\n"
    "                        to a language file (default MakeNewLang.dat) and exit\n"
    "  -MakeFormRes[:file]   write the built-in window designs to a file (default\n"
    "                        MakeForms.xml) and exit\n"
    "  These two switches may also begin with \"/\".\n"
    "\n"
    "Environment:\n"
    "  LUMIVO_HOME      keep the per-user folders and settings under this folder\n"
    "                   instead of your home folder\n"
    "  LUMIVO_DISPLAY   \"headless\" or \"x11\": the display to use (default: the X\n"
    "                   display named by DISPLAY)\n";

constexpr char kNoDisplay[] =
    "lumivo: no X display to open the window on (DISPLAY is not set or cannot be opened).\n"
    "Start it on an X display, or set LUMIVO_DISPLAY=headless to run without one.\n";

UnicodeString startupProject;
bool startupProjectSet = false;
Cardinal splashHoldMs = 200;
TSplashForm* splash = nullptr;
TDiskFreeBytesProc diskFreeBytes;

bool HasArgument(std::initializer_list<const char16_t*> names) {
  for (int i = 1; i <= WideParamCount(); ++i) {
    const UnicodeString arg = WideParamStr(i);
    for (const char16_t* name : names)
      if (StartsText(name, arg)) return true;
  }
  return false;
}

bool AsksForUsage() {
  for (int i = 1; i <= WideParamCount(); ++i) {
    const UnicodeString arg = WideParamStr(i);
    if (arg == u"--help" || arg == u"-h") return true;
  }
  return false;
}

bool AsksForResourceDump() {
  return HasArgument({u"-MakeLangRes", u"/MakeLangRes", u"-MakeFormRes", u"/MakeFormRes"});
}

// A display to show windows on: a real one, or headless when asked for.
bool DisplayUsable() {
  const char* forced = std::getenv("LUMIVO_DISPLAY");
  if (forced && *forced) return true;
  try {
    return std::string(Display().Name()) != "headless";
  } catch (const Exception&) {
    return false;
  }
}

// Thrown once a developer resource dump is written: the program ends there.
struct TResourceDumpWritten {};

void ResourceDumpWritten(const UnicodeString& FileName) {
  std::printf("Information: %s\n",
              UTF8Encode(u"Make language resource file successfully complete.\r\n" + FileName).c_str());
  throw TResourceDumpWritten();
}

// The primary screen's size as the display in use reports it.
bool DisplayScreenSize(Integer& Width, Integer& Height) {
  Width = GetSystemMetrics(SM_CXSCREEN);
  Height = GetSystemMetrics(SM_CYSCREEN);
  return Width > 0 && Height > 0;
}

void ApplyPictureSizeLimit() {
  // In megapixels; 0 or none: the built-in bound, above any camera's photos.
  const Integer megapixels = ProgramConfig ? ProgramConfig->GetInt(u"System", u"PictureSizeLimit", 0) : 0;
  GdipSetPictureSizeLimit(megapixels > 0 ? static_cast<std::uint64_t>(megapixels) * 1000000u : 0);
}

// The start-up's closing part on every way out.
struct TStartEnd {
  ~TStartEnd() { LogInfo(u"Exit Application Program..."); }
};

}  // namespace

UnicodeString StartupProjectPath() { return startupProjectSet ? startupProject : WideParamStr(1); }
void SetStartupProjectPath(const UnicodeString& path) {
  startupProject = path;
  startupProjectSet = true;
}

// A second start: the running window comes to the front, restored and
// maximised, and opens the project it was handed.
void TakeSecondStart(const UnicodeString& path) {
  auto* main = dynamic_cast<TKVRMainForm*>(Application->MainForm());
  if (!main) return;
  main->ComeBackForSecondStart();
  if (path.empty() || !WideFileExists(path)) return;
  const LPARAM ticket = HandOverProjectPath(path);
  if (!PostMessage(main->Handle(), WM_OUTERPROJ, 0, ticket)) TakeHandedOverProjectPath(ticket);
}

void SetSplashHoldMs(Cardinal ms) { splashHoldMs = ms; }

TDiskFreeBytesProc SetDiskFreeBytesProc(TDiskFreeBytesProc proc) {
  TDiskFreeBytesProc old = std::move(diskFreeBytes);
  diskFreeBytes = std::move(proc);
  return old;
}

namespace {

// The free bytes for the project folder, which may not exist yet: those of
// the nearest existing folder up its path.
Int64 ProjectFolderFreeBytes(const UnicodeString& folder) {
  if (diskFreeBytes) return diskFreeBytes(folder);
  UnicodeString probe = WideExcludeTrailingBackslash(folder);
  while (!probe.empty() && !WideDirectoryExists(probe)) probe = WideExcludeTrailingBackslash(WideExtractFilePath(probe));
  return GetDiskFreeBytes(probe.empty() ? UnicodeString(u"/") : probe);
}

}  // namespace

bool CheckDocumentsAndFreeSpace() {
  if (GetMyDocumentsFolder().empty() || !WideDirectoryExists(GetMyDocumentsFolder())) {
    ShowSkinMsgBox(GetLangString(u"INF_DocumentNotExists"), static_cast<int>(TMsgBoxKind::Error));
    return false;
  }
  const Integer neededMiB = ProgramConfig ? ProgramConfig->GetInt(u"NeedFreeSpaceM", u"Size", 24) : 24;
  const Int64 needed = static_cast<Int64>(neededMiB) * 1048576;
  const Int64 free = ProjectFolderFreeBytes(ProjectWorkFolder);
  if (free >= needed) return true;
  // The "drive" of a folder here is the mount point's path as the user named it.
  const UnicodeString drive = ProjectWorkFolder;
  ShowSkinMsgBox(Format(GetLangString(u"INF_SpaceDeficient"), {drive, neededMiB, free < 0 ? Int64(0) : free / 1024 / 1024}),
                 static_cast<int>(TMsgBoxKind::Error));
  return false;
}

bool EnsureDirectory(const UnicodeString& path) {
  errno = 0;
  WideForceDirectories(WideExcludeTrailingBackslash(path));
  const int error = errno;
  if (WideDirectoryExists(path)) return true;
  ShowErrorWithHResult(GetLangString(u"INF_CreatDirectory"),
                       HResultFromErrno(error), path);
  return false;
}

bool LoadProjectPathSetting() {
  UnicodeString file;
  if (!GetUserSettingsFile(file)) return false;
  const UnicodeString output = DocumentsProductFolder + u"Output/";
  ModifySettingsFile(file, xofIndent, [&](const IXMLDocumentPtr& document) {
    UnicodeString current;
    ReadSettingsAttribute(document, u"ProjectPathSetting", u"DefProjectSavePath", current);
    const bool missing = !FindSettingsSection(document, u"ProjectPathSetting", false);
    if (!missing && Trim(current) == Trim(ProjectSaveFolder)) return false;
    WriteSettingsAttribute(document, u"ProjectPathSetting", u"DefProjectSavePath", ProjectSaveFolder);
    WriteSettingsAttribute(document, u"ProjectPathSetting", u"ProjectName", u"Project");
    WriteSettingsAttribute(document, u"ProjectPathSetting", u"OutputPath", output);
    WriteSettingsAttribute(document, u"ProjectPathSetting", u"RecordPath", DocumentsProductFolder + u"Record/");
    WriteSettingsAttribute(document, u"ProjectPathSetting", u"ISOImageFile", output + u"Project.iso");
    return true;
  });
  return EnsureDirectory(ProjectWorkFolder + u"Temp/") && EnsureDirectory(output) &&
         EnsureDirectory(DocumentsProductFolder + u"Projects/");
}

UnicodeString AskCrashRecovery() {
  const UnicodeString backup = Trim(GetCrashRecoveryProject());
  if (backup.empty()) return backup;
  // No window of the program is left to own the question: the splash has
  // just closed and goes once the next messages are handled.
  if (ShowSkinMsgBoxOn(nullptr, GetLangString(u"INF_ExceptionOut"), static_cast<int>(TMsgBoxKind::Question)) == mrYes)
    return backup;
  ClearCrashRecoveryProject();
  return UnicodeString();
}

UnicodeString ShowSplashAndAskCrashRecovery() {
  ShowSplash();
  InitMediaComponents();
  if (splash && splashHoldMs > 0) {
    // The splash stays at least its time, its window handling input meanwhile.
    TKXTimer hold(nullptr);
    hold.SetInterval(splashHoldMs);
    bool held = false;
    hold.SetOnTimer([&held](TObject*) { held = true; });
    hold.SetEnabled(true);
    while (!held && splash) Application->HandleMessage();
  }
  CloseSplash();
  return AskCrashRecovery();
}

bool NeedsModeChooser(const UnicodeString& recoveredBackup) {
  const UnicodeString argument = StartupProjectPath();
  return !(!argument.empty() && WideFileExists(argument)) && recoveredBackup.empty();
}

void ShowSplash() {
  if (splash) return;
  splash = TSplashForm::CreateWithMode(Application, 1);
  splash->Show();
  splash->Update();
}

void CloseSplash() {
  TSplashForm* form = splash;
  splash = nullptr;
  if (!form) return;
  // It may be its own click that closes it: the form goes once the
  // messages waiting now are handled.
  form->Hide();
  form->Release();
}

bool SplashShown() { return splash != nullptr; }

void StartCoreServices() {
  SetScreenSizeProvider(DisplayScreenSize);
  ApplyPictureSizeLimit();
  InitApplication();
  InitGlobalPaths();
  // The usage client: our in-process component logs each report and sends
  // it on only where the program settings name a service.
  SetProductInfo(StrToIntDef(GetProductID(), 18), GetProgramVersion(), UnicodeString());
  GetZLMProductClient()->Start();
}

bool StartApplication() {
  TStartEnd end;
  HideApplicationTaskButton();
  Application->Initialize();
  StartCoreServices();
  if (!CheckDocumentsAndFreeSpace()) return false;
  if (!LoadProjectPathSetting()) return false;
  // From here on the texts and the skin are loaded: an exception nothing
  // caught is told in the program's own box.
  SetExceptionPresenter(ShowExceptionMsgBox);
  struct TPresenterEnd {
    ~TPresenterEnd() { SetExceptionPresenter(nullptr); }
  } presenterEnd;
  const UnicodeString backup = ShowSplashAndAskCrashRecovery();
  if (NeedsModeChooser(backup) && !ShowModeChooser()) {
    Application->Terminate();
    return false;
  }
  // An exception nothing caught reaches the application on the main thread:
  // the project's changes go to the crash backup before it is reported.
  // Fatal signals are left alone: a kill costs the edits since the last
  // auto save, never a half-written file.
  Application->OnException = [](TObject*, const Exception& e) {
    if (MainForm) MainForm->SaveProjectOnCrash();
    Application->ShowException(e);
  };
  InstallSaveProjectDialog();
  InstallSlideshowDialogs();
  // The video service's categories are fetched once in the background; the
  // start-up does not wait for them.
  StartYouTubeCategoryDownload();
  MainFormFirstShow = true;
  Application->CreateForm<TKVRMainForm>();
  Application->Run();
  Application->OnException = nullptr;
  return true;
}

int ProgramMain() {
  if (AsksForUsage()) {
    std::printf(kUsage, LUMIVO_VERSION_STRING);
    return 0;
  }
  const bool dump = AsksForResourceDump();
  if (!dump && !DisplayUsable()) {
    std::fprintf(stderr, "%s", kNoDisplay);
    return 2;
  }
  SetDebugFlag(ReadDebugFlag(ExeFolderPath(UnicodeString())));
  try {
    InitComMgr();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s could not be loaded from %s\n", e.what(), "ComMng.so",
                 UTF8Encode(ComMgrProgramFolder()).c_str());
    return 1;
  }
  ProgramConfig = new TXmlConfig(WideChangeFileExt(WideParamStr(0), u".xml"));
  LogInfo(u"Program start, version " + U(LUMIVO_VERSION_STRING) + u", settings " + ProgramConfig->FileName());

  std::unique_ptr<TInstanceLock> instance;
  if (!dump) {
    const UnicodeString name = ProgramConfig->GetString(u"System", u"Name", u"Lumivo");
    instance = TInstanceLock::TryAcquire(name);
    if (!instance) {
      // Another start of ours runs: it gets the project, this one ends.
      delete ProgramConfig;
      ProgramConfig = nullptr;
      FreeComMgr();
      HandOverToRunningInstance(name, StartupProjectPath());
      return 0;
    }
    instance->Listen(TakeSecondStart);
  }

  // "-MakeLangRes" and "-MakeFormRes" are answered while the languages load.
  SetResourceDumpHandler(ResourceDumpWritten);
  try {
    StartApplication();
  } catch (const TResourceDumpWritten&) {
  }
  SetResourceDumpHandler(nullptr);
  CloseSplash();
  FreeZLMProductClient();
  DoneMediaComponents();
  // Normally DoneMediaComponents has freed them; a start that ended early has not.
  delete ProgramConfig;
  ProgramConfig = nullptr;
  FreeComMgr();
  DoneGlobalPaths();
  instance.reset();
  return 0;
}
