/*
 * Binds the encoder module at run time and keeps its start and stop calls paired. Start() loads
 * the module if needed, resolves the entry points and stores a non-zero result, which later calls
 * return at once. Stop() swaps that result for 0, so one start gets at most one stop. Unload(),
 * which the destructor also runs, clears the handle and the pointers, and a later Start() loads
 * afresh.
 */
#include "output/EncoderLibrary.h"

#include <dlfcn.h>

#include <cerrno>

#include "core/ComMgr.h"
#include "platform/rtl/SysUtils.h"

TEncoderLibrary::TEncoderLibrary(UnicodeString modulePath) : path_(std::move(modulePath)) {}

TEncoderLibrary::~TEncoderLibrary() { Unload(); }

void TEncoderLibrary::Load() {
  if (module_) return;
  const AnsiString path = UTF8Encode(path_);
  errno = 0;
  // A full path: the library search path is never consulted.
  void* module = path.size() > 1 && path[0] == '/' ? ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!module) {
    // The loader tells why in words; its error number, when it left none,
    // is that of a file that cannot be found.
    const int code = errno ? errno : ENOENT;
    const char* why = ::dlerror();
    const UnicodeString text = why ? UTF8ToString(why) : SysErrorMessage(code);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is shown.
    throw EOSError(Format(u"System Error.  Code: %d.\r\n%s", {code, text}) + u"\r\n" + path_.substr(path_.rfind(u'/') + 1),
                   DWORD(code));
  }
  module_ = module;
  start_ = reinterpret_cast<TEncMgrStartProc>(::dlsym(module, EncMgrStartExportName));
  stop_ = reinterpret_cast<TEncMgrStopProc>(::dlsym(module, EncMgrStopExportName));
  table_ = reinterpret_cast<TEncMgrGetEncoderTableProc>(::dlsym(module, EncMgrGetEncoderTableExportName));
}

Integer TEncoderLibrary::Start() {
  if (const Integer result = started_.load()) return result;
  Load();
  if (!start_) return 0;
  const Integer result = start_();
  started_.store(result);
  return result;
}

void TEncoderLibrary::Stop() {
  if (started_.exchange(0) != 0 && stop_) stop_();
}

void TEncoderLibrary::Unload() {
  if (!module_) return;
  // Must come before dlclose: stop_ points into the module's code.
  Stop();
  ::dlclose(module_);
  module_ = nullptr;
  start_ = nullptr;
  stop_ = nullptr;
  table_ = nullptr;
}

const TEncContainerRecord* TEncoderLibrary::GetEncoderTable() const { return table_ ? table_() : nullptr; }

TEncoderLibrary& EncoderLibrary() {
  static TEncoderLibrary library(ComMgrProgramFolder() + EncMgrModuleName);
  return library;
}
