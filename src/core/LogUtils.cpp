#include "core/LogUtils.h"

#include <dlfcn.h>

#include <mutex>

#include "core/ComMgr.h"
#include "core/CompanionModule.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct NvLogModule {
  void* handle = nullptr;
  bool tried = false;
  TNvInitLogProc init = nullptr;
  TNvLogProc log = nullptr;
  TNvSetExceptionFilterProc setFilter = nullptr;
  TNvUnInitLogProc uninit = nullptr;
  TDebugHelperWindowLogProc debugWindow = nullptr;
  TNvSetLogSinkProc setSink = nullptr;
};

std::mutex moduleLock;
NvLogModule module;

template <class T>
T Bind(void* handle, const char* name) {
  return reinterpret_cast<T>(::dlsym(handle, name));
}

// The module's entry points, loaded on first use (one attempt until
// FreeNvLogLibrary).
NvLogModule Module() {
  std::lock_guard<std::mutex> guard(moduleLock);
  if (!module.tried) {
    module.tried = true;
    const AnsiString path = UTF8Encode(ComMgrProgramFolder() + NvLogModuleName);
    if (path.size() > 1 && path[0] == '/') module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle) {
      module.init = Bind<TNvInitLogProc>(module.handle, NvInitLogExportName);
      module.log = Bind<TNvLogProc>(module.handle, NvLogExportName);
      module.setFilter = Bind<TNvSetExceptionFilterProc>(module.handle, NvSetExceptionFilterExportName);
      module.uninit = Bind<TNvUnInitLogProc>(module.handle, NvUnInitLogExportName);
      module.debugWindow = Bind<TDebugHelperWindowLogProc>(module.handle, DebugHelperWindowLogExportName);
      module.setSink = Bind<TNvSetLogSinkProc>(module.handle, NvSetLogSinkExportName);
    }
  }
  return module;
}

void Send(const char16_t* prefix, const UnicodeString& text) noexcept {
  try {
    NvLog(prefix + text);
  } catch (...) {
  }
}

}  // namespace

void LogCallError(const UnicodeString& Text) { Send(u"Error: [KVR] Fail to Call Function: ", Text); }
void LogInfo(const UnicodeString& Text) { Send(u"Info: [KVR] ", Text); }
void LogException(const UnicodeString& Text) { Send(u"Exception: [KVR] ", Text); }
void LogDebug(const UnicodeString&) {}

UnicodeString GetLogFolder() {
  return GetKnownFolder(kfLocalAppData) + u"/Corvane/KVR/Log/";
}

bool nvInitLog(const UnicodeString& Folder, Integer Flags) {
  try {
    const NvLogModule m = Module();
    return m.init && SUCCEEDED(m.init(Folder.c_str(), Flags));
  } catch (...) {
    return false;
  }
}

void NvLog(const UnicodeString& Text) {
  try {
    const NvLogModule m = Module();
    if (m.log) m.log(Text.c_str());
  } catch (...) {
  }
}

void nvSetExceptionFilter(bool Enable) {
  try {
    const NvLogModule m = Module();
    if (m.setFilter) m.setFilter(Enable ? 1 : 0);
  } catch (...) {
  }
}

void nvUnInitLog() {
  try {
    const NvLogModule m = Module();
    if (m.uninit) m.uninit();
  } catch (...) {
  }
}

void DebugHelperWindowLog(const UnicodeString& Text) {
  try {
    const NvLogModule m = Module();
    if (m.debugWindow) m.debugWindow(Text.c_str());
  } catch (...) {
  }
}

bool SetNvLogSink(TNvLogSink Sink, void* Context) {
  try {
    const NvLogModule m = Module();
    if (!m.setSink) return false;
    m.setSink(Sink, Context);
    return true;
  } catch (...) {
    return false;
  }
}

void FreeNvLogLibrary() {
  std::lock_guard<std::mutex> guard(moduleLock);
  if (module.handle) {
    if (module.setSink) module.setSink(nullptr, nullptr);
    if (module.uninit) module.uninit();
    ::dlclose(module.handle);
  }
  module = NvLogModule();
}
