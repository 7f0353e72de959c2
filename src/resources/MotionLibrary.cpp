/*
 * Loads a shared library at run time and forwards calls to it through a table of function pointers
 * held in one file-level variable. A non-null handle in that table means that loading and
 * initialising both succeeded, and the forwarding functions test it before they use a pointer.
 * InitMotionMgr has to run first: a preview registration built before it stays unregistered for
 * its whole life. Each registration also notes the load it was made under, so its destructor does
 * not hand an old cookie to a newer load.
 */
#include "resources/MotionLibrary.h"

#include <dlfcn.h>

#include <vector>

#include "companions/include/MotionMgrApi.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TMotionModule {
  void* handle = nullptr;
  TInitMotionMgrProc init = nullptr;
  TDeInitMotionMgrProc deinit = nullptr;
  TGetDefaultMotionCountProc count = nullptr;
  TGetDefaultMotionNameProc name = nullptr;
  TRegisterMotionPreviewProc registerPreview = nullptr;
  TUnregisterMotionPreviewProc unregisterPreview = nullptr;
  TStopMotionProc stop = nullptr;
};
TMotionModule module;
// Counts the loads: a registration made under an earlier load is no more.
int generation = 0;

}  // namespace

bool InitMotionMgr() {
  if (module.handle) return true;
  const AnsiString path = UTF8Encode(ComMgrProgramFolder() + MotionMgrModuleName);
  // RTLD_NOW resolves the module's undefined functions here, so an unresolved one fails the load
  // and not some later call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LogCallError(u"InitMotionMgr: MotionMgr.so");
    return false;
  }
  // Filled as a local first: the shared table stays empty unless every step below succeeds.
  TMotionModule m;
  m.handle = handle;
  m.init = reinterpret_cast<TInitMotionMgrProc>(::dlsym(handle, InitMotionMgrExportName));
  m.deinit = reinterpret_cast<TDeInitMotionMgrProc>(::dlsym(handle, DeInitMotionMgrExportName));
  m.count = reinterpret_cast<TGetDefaultMotionCountProc>(::dlsym(handle, GetDefaultMotionCountExportName));
  m.name = reinterpret_cast<TGetDefaultMotionNameProc>(::dlsym(handle, GetDefaultMotionNameExportName));
  m.registerPreview = reinterpret_cast<TRegisterMotionPreviewProc>(::dlsym(handle, RegisterMotionPreviewExportName));
  m.unregisterPreview =
      reinterpret_cast<TUnregisterMotionPreviewProc>(::dlsym(handle, UnregisterMotionPreviewExportName));
  m.stop = reinterpret_cast<TStopMotionProc>(::dlsym(handle, StopMotionExportName));
  const UnicodeString presets = ComMgrProgramFolder() + MotionPresetsFileName;
  // The chain stops at the first missing export, so init is called only once all seven pointers
  // are known to be there.
  if (!m.init || !m.deinit || !m.count || !m.name || !m.registerPreview || !m.unregisterPreview || !m.stop ||
      FAILED(m.init(presets.c_str()))) {
    LogCallError(u"InitMotionMgr: " + presets);
    if (m.deinit && m.init) m.deinit();
    ::dlclose(handle);
    return false;
  }
  module = m;
  ++generation;
  return true;
}

void DeInitMotionMgr() {
  if (!module.handle) return;
  module.deinit();
  ::dlclose(module.handle);
  // The null handle puts the other functions back to their empty answers and lets InitMotionMgr
  // load afresh.
  module = TMotionModule();
}

Integer GetDefaultMotionCount() { return module.handle ? module.count() : 0; }

UnicodeString GetDefaultMotionName(Integer Index, Integer BufferChars) {
  if (!module.handle || BufferChars < 1) return UnicodeString();
  // Zero-filled, so unwritten characters end the text.
  std::vector<char16_t> buffer(static_cast<size_t>(BufferChars), u'\0');
  if (FAILED(module.name(Index, buffer.data(), BufferChars))) return UnicodeString();
  return UnicodeString(buffer.data());
}

TMotionPreviewRegistration::TMotionPreviewRegistration(std::function<void()> Stop) : stop_(std::move(Stop)) {
  // The library keeps this object's address as the context, so the object must stay where it was
  // built.
  if (module.handle && stop_) cookie_ = module.registerPreview(&TMotionPreviewRegistration::Stopped, this);
  generation_ = generation;
}

TMotionPreviewRegistration::~TMotionPreviewRegistration() {
  // A registration made under load 1 and destroyed under load 2 skips the call: its cookie means
  // nothing to the second load.
  if (cookie_ && module.handle && generation_ == generation) module.unregisterPreview(cookie_);
}

void TMotionPreviewRegistration::Stopped(void* Context) {
  auto* self = static_cast<TMotionPreviewRegistration*>(Context);
  self->cookie_ = 0;  // the library forgot it already
  // A copy runs: the stop may well free the registration.
  const std::function<void()> stop = self->stop_;
  // The object may be gone once this returns, so nothing may touch self after it.
  stop();
}

void StopMotion() {
  if (module.handle) module.stop();
}
