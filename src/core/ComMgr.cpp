#include "core/ComMgr.h"

#include <dlfcn.h>

#include <mutex>

#include "core/CompanionModule.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::mutex folderLock;
UnicodeString testFolder;

void* loaderModule = nullptr;
TCreateInterfaceProc createInterface = nullptr;

}  // namespace

UnicodeString ComMgrProgramFolder() {
  {
    std::lock_guard<std::mutex> guard(folderLock);
    if (!testFolder.empty()) return testFolder;
  }
  return WideIncludeTrailingBackslash(WideExtractFileDir(WideParamStr(0)));
}

void SetProgramFolderForTests(const UnicodeString& folder) {
  std::lock_guard<std::mutex> guard(folderLock);
  testFolder = folder.empty() ? UnicodeString() : WideIncludeTrailingBackslash(NormalizePathDelimiters(folder));
}

void InitComMgr() {
  if (loaderModule && createInterface) return;
  const AnsiString path = UTF8Encode(ComMgrProgramFolder() + ComMngModuleName);
  // A full path: the library search path is never consulted.
  void* module = path.size() > 1 && path[0] == '/' ? ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!module) throw Exception(u"Error");
  auto proc = reinterpret_cast<TCreateInterfaceProc>(::dlsym(module, CreateInterfaceExportName));
  if (!proc) {
    ::dlclose(module);
    throw Exception(u"Error");
  }
  loaderModule = module;
  createInterface = proc;
}

void FreeComMgr() {
  createInterface = nullptr;
  if (loaderModule) ::dlclose(loaderModule);
  loaderModule = nullptr;
}

bool ComMgrLoaded() { return createInterface != nullptr; }

bool CreateComObjectFromDll(const GUID& classId, const UnicodeString& dllName, const GUID& interfaceId, void** obj) {
  if (!obj) return false;
  *obj = nullptr;
  if (!createInterface) return false;
  const UnicodeString fullPath = ComMgrProgramFolder() + dllName;
  const HRESULT hr = createInterface(&classId, fullPath.c_str(), nullptr,
                                     CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                     &interfaceId, obj);
  if (FAILED(hr)) {
    *obj = nullptr;
    return false;
  }
  return *obj != nullptr;
}
