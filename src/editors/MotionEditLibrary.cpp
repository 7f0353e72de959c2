/*
 * Forwards five calls to a shared library that is loaded on the first of them. Each forwarder asks
 * Module() for the one static table of entry points and calls through its own pointer; a null
 * pointer gives E_FAIL, or 0 for the configuration read. The table is filled whole or stays empty.
 */
#include "editors/MotionEditLibrary.h"

#include <dlfcn.h>

#include "companions/include/MotionEditApi.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct TMotionEditModule {
  bool Tried = false;
  TInitCustomMotionEdtProc Init = nullptr;
  TNewMotionPositionProc NewPosition = nullptr;
  TResetMotionPositionProc Reset = nullptr;
  TGetCustomMotionConfigExProc GetConfig = nullptr;
  TDeInitCustomMotionEdtProc DeInit = nullptr;
};

const TMotionEditModule& Module() {
  static TMotionEditModule module;
  if (module.Tried) return module;
  // Set before the attempt, so a failed load is logged once and not repeated on every call.
  module.Tried = true;
  const AnsiString path = UTF8Encode(ComMgrProgramFolder() + MotionEditModuleName);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    LogCallError(u"MotionEdit.so");
    return module;
  }
  // The entry points are gathered in a local copy: the early return below then leaves the shared
  // table all null, never half filled. Tried is set here too, because the final assignment
  // overwrites the whole struct.
  TMotionEditModule m;
  m.Tried = true;
  m.Init = reinterpret_cast<TInitCustomMotionEdtProc>(::dlsym(handle, InitCustomMotionEdtExportName));
  m.NewPosition = reinterpret_cast<TNewMotionPositionProc>(::dlsym(handle, NewMotionPositionExportName));
  m.Reset = reinterpret_cast<TResetMotionPositionProc>(::dlsym(handle, ResetMotionPositionExportName));
  m.GetConfig = reinterpret_cast<TGetCustomMotionConfigExProc>(::dlsym(handle, GetCustomMotionConfigExExportName));
  m.DeInit = reinterpret_cast<TDeInitCustomMotionEdtProc>(::dlsym(handle, DeInitCustomMotionEdtExportName));
  if (!m.Init || !m.NewPosition || !m.Reset || !m.GetConfig || !m.DeInit) {
    LogCallError(u"MotionEdit.so: an entry point is missing");
    ::dlclose(handle);
    return module;
  }
  module = m;
  return module;
}

}  // namespace

HRESULT InitCustomMotionEdt(const UnicodeString& PictureFile, double FrameAspect) {
  const auto& m = Module();
  return m.Init ? m.Init(PictureFile.c_str(), FrameAspect) : E_FAIL;
}

HRESULT NewMotionPosition(HWND Panel, const float* Key) {
  const auto& m = Module();
  return m.NewPosition ? m.NewPosition(Panel, Key) : E_FAIL;
}

HRESULT ResetMotionPosition(int Panel) {
  const auto& m = Module();
  return m.Reset ? m.Reset(Panel) : E_FAIL;
}

int GetCustomMotionConfigEx(TCustomMotionConfig* Config) {
  const auto& m = Module();
  return m.GetConfig ? m.GetConfig(Config) : 0;
}

HRESULT DeInitCustomMotionEdt() {
  const auto& m = Module();
  return m.DeInit ? m.DeInit() : E_FAIL;
}
