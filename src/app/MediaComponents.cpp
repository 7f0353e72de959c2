#include "app/MediaComponents.h"

#include <malloc.h>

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
#include "controls/GlobalHelpers.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {

bool initialised = false;
bool debugFlag = false;

bool CountWindow(HWND hwnd, LPARAM data) {
  auto* count = reinterpret_cast<Int64*>(data);
  ++*count;
  EnumChildWindows(hwnd, CountWindow, data);
  return true;
}

// What is still allocated now: the heap's figures as the C library keeps
// them, and the objects the window system and the application can count.
void LogMemoryLeft() {
  const struct mallinfo2 heap = ::mallinfo2();
  const Int64 inUse = static_cast<Int64>(heap.uordblks + heap.hblkhd);
  LogInfo(Format(u"Memory left at exit: %d bytes in use on the heap (%d in %d mapped blocks), %d bytes held free",
                 {inUse, static_cast<Int64>(heap.hblkhd), static_cast<Int64>(heap.hblks),
                  static_cast<Int64>(heap.fordblks)}));
  Int64 windows = 0;
  EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
  const Integer forms = Screen ? Screen->CustomFormCount() : 0;
  const Integer components = Application ? Application->ComponentCount() : 0;
  LogInfo(Format(u"Objects left at exit: %d windows, %d forms, %d components of the application",
                 {windows, forms, components}));
}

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
  if (debugFlag) LogMemoryLeft();
  LogInfo(u"Finish UnInitialize...");
  nvUnInitLog();
  CoUninitialize();
  DebugHelperWindowLog(u"Real UnInitialize...");
}

bool ReadDebugFlag(const UnicodeString& programFolder) {
  return WideFileExists(WideIncludeTrailingBackslash(programFolder) + u"debug.txt") || IsDebuggerAttached();
}

void SetDebugFlag(bool on) { debugFlag = on; }
bool DebugFlag() { return debugFlag; }
