#pragma once
// The program's binding of the encoder library QZ_EncMgr.so
// (companions/include/EncMgr.h): the module, loaded by full path from the
// program folder on first start, its three entry points and the start
// result (0: not started), read and swapped atomically. One binding serves
// the program (EncoderLibrary()); tests make their own for other paths.
// Main thread.
#include <atomic>

#include "companions/include/EncMgr.h"
#include "platform/rtl/System.h"

class TEncoderLibrary {
public:
  // The module file, by full path.
  explicit TEncoderLibrary(UnicodeString modulePath);
  ~TEncoderLibrary();
  TEncoderLibrary(const TEncoderLibrary&) = delete;
  TEncoderLibrary& operator=(const TEncoderLibrary&) = delete;

  // The start result when started; otherwise loads the module and calls its
  // start entry point (when it has one). A module that cannot be loaded
  // raises EOSError: "System Error.  Code: %d.\r\n%s" with the error number
  // and the loader's text, then a line break and the module's name.
  Integer Start();
  // Calls the stop entry point when started; the start result goes back to 0.
  void Stop();
  // Stops, unloads and forgets the module.
  void Unload();
  // The library's table; nil when not loaded or without that entry point.
  const TEncContainerRecord* GetEncoderTable() const;
  bool Loaded() const { return module_ != nullptr; }

private:
  void Load();

  UnicodeString path_;
  void* module_ = nullptr;
  TEncMgrStartProc start_ = nullptr;
  TEncMgrStopProc stop_ = nullptr;
  TEncMgrGetEncoderTableProc table_ = nullptr;
  std::atomic<Integer> started_{0};
};

// The program's binding: QZ_EncMgr.so in the program folder; unloaded when
// the program ends.
TEncoderLibrary& EncoderLibrary();
