#pragma once
// The companion loader as the program sees it: ComMng.so in the program
// folder and its CreateInterface, through which every companion object is
// made from a module file by class id.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// Loads ComMng.so from the program folder and finds CreateInterface; raises
// Exception "Error" when either fails (the program cannot start without
// them). A second call while the loader is loaded does nothing.
void InitComMgr();
// Forgets CreateInterface and unloads ComMng.so.
void FreeComMgr();
// Whether InitComMgr succeeded and FreeComMgr has not run since.
bool ComMgrLoaded();

// Creates an object of classId from the module dllName (a plain file name of
// a module in the program folder) and queries it for interfaceId into *obj.
// True when the loader reports success; otherwise *obj is nil (also when the
// loader is not loaded).
bool CreateComObjectFromDll(const GUID& classId, const UnicodeString& dllName, const GUID& interfaceId, void** obj);

// The same into a counted reference of interface I (its InterfaceId).
template <class I>
bool CreateComObjectFromDll(const GUID& classId, const UnicodeString& dllName, TComPtr<I>& obj) {
  return CreateComObjectFromDll(classId, dllName, I::InterfaceId, obj.PutVoid());
}

// The program folder the loader and the companion modules are found in, with
// a trailing "/": the executable's folder unless a test set another one.
UnicodeString ComMgrProgramFolder();

// For tests: the folder (with or without a trailing "/") that stands for the
// program folder from now on; an empty text goes back to the executable's
// folder. Call it before InitComMgr; the companion modules must be copied
// into that folder for anything to load (each module only loads modules that
// lie beside it).
void SetProgramFolderForTests(const UnicodeString& folder);
