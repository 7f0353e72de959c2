#include "app/MediaComponents.h"

#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/TransPlugins.h"
#include "core/XmlConfig.h"
#include "platform/com/ComBase.h"
#include "project/NVProject.h"

namespace {

bool initialised = false;

// Stubs until the media layer exists: the motion manager, and the burn
// engine with the other media components.
void StartMotionManager() {}
void StopMotionManager(bool /*transPluginsReleased*/) {}
void StartOtherMediaComponents() {}
void StopOtherMediaComponents() {}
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
