#include "app/MediaComponents.h"

#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/TransPlugins.h"
#include "core/XmlConfig.h"
#include "app/CrashRecovery.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "platform/com/ComBase.h"
#include "model/NVProject.h"

namespace {

bool initialised = false;

// ---- resources: the motion library and the resource library behind the
// project front's neighbours (recent projects, random styles, the generator).
void StartMotionManager() {
  InitMotionMgr();
  InstallResourceHooks();
}
void StopMotionManager(bool /*transPluginsReleased*/) { DeInitMotionMgr(); }

// The other media components: the burn engines (the result is not acted
// on: without the component there is no engine and no burner).
// The build dialog turns the computer off through the shell's routine,
// which also ends the crash record.
void StartOtherMediaComponents() {
  CreateBurnEngineManager();
  SetShutdownComputerProc([] { return ShutdownComputer(); });
}
void StopOtherMediaComponents() {
  SetShutdownComputerProc(nullptr);
  ReleaseBurnEngineManager();
}
// The media layer's shared pictures: the photo view's item and slide
// backgrounds and the picture of a thumbnail that could not be written.
void FreeMediaHelpers() { FreeMediaPictures(); }

}  // namespace

void InitMediaComponents() {
  if (initialised) return;
  initialised = true;
  CoInitialize(nullptr);
  nvInitLog(GetLogFolder(), 0);
  LogInfo(u"Initialize...");
  StartMotionManager();
  InitTransPlugins(0);
  StartOtherMediaComponents();
  LogInfo(u"Finish Initialize...");
}

void DoneMediaComponents() {
  if (!initialised) return;
  initialised = false;
  LogInfo(u"UnInitialize...");
  FreeMediaHelpers();
  StopOtherMediaComponents();
  StopMotionManager(ReleaseTransPlugins());
  delete ProgramConfig;
  ProgramConfig = nullptr;
  FreeComMgr();
  LogInfo(u"Finish UnInitialize...");
  nvUnInitLog();
  CoUninitialize();
  DebugHelperWindowLog(u"Real UnInitialize...");
}
