// The companion loader: creates objects from the program's companion modules
// by class id, without any registration. A module is loaded only by its full
// path, and only from the folder this loader itself was loaded from (the
// program folder) or below it, so a name handed in can never pull code from
// the library search path or from elsewhere on the system. Modules stay
// loaded until the process ends: objects they made may outlive any caller's
// idea of when they are done.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The real path of the folder holding this module, with a trailing "/".
std::string OwnFolder() { return UTF8Encode(ModuleFolderOf(reinterpret_cast<const void*>(&OwnFolder))); }

bool HasDotDotComponent(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::mutex modulesLock;
std::map<std::string, void*>& Modules() {
  static std::map<std::string, void*> modules;
  return modules;
}

// The module's handle, loaded on first use; nil when it cannot be loaded.
void* LoadModule(const std::string& realPath) {
  std::lock_guard<std::mutex> guard(modulesLock);
  auto found = Modules().find(realPath);
  if (found != Modules().end()) return found->second;
  void* handle = ::dlopen(realPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) Modules().emplace(realPath, handle);
  return handle;
}

HRESULT Create(const GUID* clsid, const char16_t* fullPath, const GUID* iid, void** obj) {
  if (!clsid || !fullPath || !iid) return E_INVALIDARG;

  // Names written on Windows use "\"; the file system here only knows "/".
  std::string path = UTF8Encode(std::u16string_view(fullPath));
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] != '/' || HasDotDotComponent(path)) return E_ACCESSDENIED;

  const std::string folder = OwnFolder();
  if (folder.empty()) return E_UNEXPECTED;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  const std::string real(resolved);
  std::free(resolved);
  // A link inside the folder that points out of it is refused as well.
  if (real.size() <= folder.size() || real.compare(0, folder.size(), folder) != 0) return E_ACCESSDENIED;
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

  void* module = LoadModule(real);
  if (!module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  auto factory = reinterpret_cast<TDllGetClassObjectExProc>(::dlsym(module, DllGetClassObjectExExportName));
  if (!factory) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  const HRESULT hr = factory(clsid, iid, obj);
  if (SUCCEEDED(hr) && !*obj) return E_NOINTERFACE;
  if (FAILED(hr)) *obj = nullptr;
  return hr;
}

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT CreateInterface(const GUID* clsid, const char16_t* fullPath, void* reserved,
                                                DWORD clsctx, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  try {
    return Create(clsid, fullPath, iid, obj);
  } catch (...) {
    *obj = nullptr;
    return E_UNEXPECTED;
  }
}
