#pragma once
// What the program and its companion modules agree on at the module
// boundary: the file names of the modules, the exported entry points and how
// a module marks its exports. Each module is a shared object beside the
// executable, loaded by full path; objects come out of it as interfaces
// (platform/com/ComBase.h) and no exception ever crosses the boundary.
#include <new>

#include "platform/com/ComBase.h"

// Marks an entry point a module exports (modules are built with hidden
// symbols otherwise).
#define LUMIVO_COMPANION_EXPORT extern "C" __attribute__((visibility("default")))

// Runs an operation of a module's object, turning an exception into a failing
// status code (E_OUTOFMEMORY for an allocation, otherwise Other): nothing
// thrown crosses the boundary.
template <class F>
HRESULT CompanionGuard(F&& f, HRESULT Other = E_FAIL) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return Other;
  }
}

// ---- Module files, in the program folder -------------------------------------------
inline constexpr char16_t ComMngModuleName[] = u"ComMng.so";
inline constexpr char16_t ParseXmlModuleName[] = u"ParseXml.so";
inline constexpr char16_t NvLogModuleName[] = u"NvLog.so";
inline constexpr char16_t TransPluginsMgrModuleName[] = u"TransPluginsMgr.so";

// ---- The companion loader (ComMng.so) -------------------------------------------------
// Creates an object of the class clsid from the module at fullPath (a file in
// the program folder or below it, given by absolute path without ".."
// components) and queries it for iid into *obj. reserved is 0; clsctx is
// accepted and not used. On failure *obj is nil and the result tells why:
// E_POINTER / E_INVALIDARG for missing arguments, E_ACCESSDENIED for a path
// outside the program folder, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) for a
// module that is missing or cannot be loaded, HRESULT_FROM_WIN32
// (ERROR_PROC_NOT_FOUND) for a file without a class factory, and the
// factory's own result (CLASS_E_CLASSNOTAVAILABLE for an unknown class).
using TCreateInterfaceProc = HRESULT (*)(const GUID* clsid, const char16_t* fullPath, void* reserved, DWORD clsctx,
                                         const GUID* iid, void** obj);
inline constexpr char CreateInterfaceExportName[] = "CreateInterface";

// ---- The class factory every object module exports ----------------------------------------
// Creates an object of the class clsid and queries it for iid into *obj;
// CLASS_E_CLASSNOTAVAILABLE (and nil) when the module has no such class.
using TDllGetClassObjectExProc = HRESULT (*)(const GUID* clsid, const GUID* iid, void** obj);
inline constexpr char DllGetClassObjectExExportName[] = "DllGetClassObjectEx";
