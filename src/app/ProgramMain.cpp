#include "app/ProgramMain.h"

#include <cstdio>

#include "LumivoVersion.h"
#include "app/MediaComponents.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

namespace {

// What `lumivo --help` prints (the version goes in for %s).
constexpr char kUsage[] =
    "Usage: lumivo [--help | -MakeLangRes[:file] | -MakeFormRes[:file]]\n"
    "\n"
    "Lumivo %s turns photos, video clips and music into slideshow movies.\n"
    "This build has no main window yet: it starts its core services (companion\n"
    "modules, program settings, languages, skin, per-user folders and settings,\n"
    "media layer, log), reports what it found and exits.\n"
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
    "                   display named by DISPLAY, else headless)\n";

bool AsksForUsage() {
  for (int i = 1; i <= WideParamCount(); ++i) {
    const UnicodeString arg = WideParamStr(i);
    if (arg == u"--help" || arg == u"-h") return true;
  }
  return false;
}

// Thrown once a developer resource dump is written: the program ends there.
struct TResourceDumpWritten {};

// The dump's report; the skinned message box takes it over once it exists.
void ResourceDumpWritten(const UnicodeString& FileName) {
  std::printf("Information: %s\n",
              UTF8Encode(u"Make language resource file successfully complete.\r\n" + FileName).c_str());
  throw TResourceDumpWritten();
}

void Report() {
  std::printf("Lumivo %s\n", LUMIVO_VERSION_STRING);
  std::printf("Program folder: %s\n", UTF8Encode(ComMgrProgramFolder()).c_str());
  std::printf("Program settings: %s%s\n", UTF8Encode(ProgramConfig ? ProgramConfig->FileName() : u"").c_str(),
              ProgramConfig && ProgramConfig->HasObject() ? "" : " (no settings object)");
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  std::printf("Language: %s\n", language ? UTF8Encode(language->Id() + u" (" + language->Name() + u")").c_str()
                                          : "none");
  std::printf("Per-user settings: %s\n", UserConfig ? UTF8Encode(UserConfig->FileName()).c_str() : "none");
  std::printf("Transitions: %d in %d groups\n", GetTransPluginCount(), GetTransPluginGroupCount());
  std::printf("The main window is not built yet; exiting.\n");
}

// The primary screen's size as the display in use reports it.
bool DisplayScreenSize(Integer& Width, Integer& Height) {
  Width = GetSystemMetrics(SM_CXSCREEN);
  Height = GetSystemMetrics(SM_CYSCREEN);
  return Width > 0 && Height > 0;
}

}  // namespace

static void ApplyPictureSizeLimit() {
  // In megapixels; 0 or none: the built-in bound, above any camera's photos.
  const Integer megapixels = ProgramConfig ? ProgramConfig->GetInt(u"System", u"PictureSizeLimit", 0) : 0;
  GdipSetPictureSizeLimit(megapixels > 0 ? static_cast<std::uint64_t>(megapixels) * 1000000u : 0);
}

void StartApplication() {
  // The project wizard offers the shape of the screen the program shows on.
  SetScreenSizeProvider(DisplayScreenSize);
  ApplyPictureSizeLimit();
  InitApplication();
  InitGlobalPaths();
  // The usage client (product id, version) starts here once it exists.
}

int ProgramMain() {
  if (AsksForUsage()) {
    std::printf(kUsage, LUMIVO_VERSION_STRING);
    return 0;
  }
  try {
    InitComMgr();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s could not be loaded from %s\n", e.what(), "ComMng.so",
                 UTF8Encode(ComMgrProgramFolder()).c_str());
    return 1;
  }
  ProgramConfig = new TXmlConfig(WideChangeFileExt(WideParamStr(0), u".xml"));
  LogInfo(u"Program start, version " + U(LUMIVO_VERSION_STRING) + u", settings " + ProgramConfig->FileName());

  // "-MakeLangRes" and "-MakeFormRes" are answered while the languages load.
  SetResourceDumpHandler(ResourceDumpWritten);
  try {
    StartApplication();
  } catch (const TResourceDumpWritten&) {
    SetResourceDumpHandler(nullptr);
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
    DoneGlobalPaths();
    return 0;
  }
  SetResourceDumpHandler(nullptr);
  InitMediaComponents();
  Report();

  DoneMediaComponents();
  // Normally DoneMediaComponents has freed them; a start that ended early has not.
  delete ProgramConfig;
  ProgramConfig = nullptr;
  FreeComMgr();
  DoneGlobalPaths();
  return 0;
}
