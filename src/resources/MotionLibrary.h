#pragma once
// The program's binding of the motion library MotionMgr.so: the pan-and-zoom
// presets (names and key rectangles) read from the program folder's
// Resource/Motions.xml, and the motion previews playing (StopMotion). The module is loaded by full path from the program
// folder by InitMotionMgr; without it (or before it) there are no presets.
//
// Main thread only.
#include <functional>

#include "platform/rtl/System.h"

// Loads the module and its presets; true when both are there. A second call
// while it is loaded changes nothing and answers true.
bool InitMotionMgr();
// Releases the presets and unloads the module.
void DeInitMotionMgr();
// The number of presets (0 without the module).
Integer GetDefaultMotionCount();
// The name of preset Index, cut to BufferChars - 1 characters as the
// library writes it into a buffer of that size; "" for an unknown index or
// without the module.
UnicodeString GetDefaultMotionName(Integer Index, Integer BufferChars = 255);

// A motion preview playing: Stop runs when the motion library stops every
// preview (StopMotion). Registered from construction until Stop ran or the
// object goes; nothing is registered without the module.
class TMotionPreviewRegistration {
public:
  explicit TMotionPreviewRegistration(std::function<void()> Stop);
  ~TMotionPreviewRegistration();
  TMotionPreviewRegistration(const TMotionPreviewRegistration&) = delete;
  TMotionPreviewRegistration& operator=(const TMotionPreviewRegistration&) = delete;
  bool Registered() const { return cookie_ != 0; }

private:
  static void Stopped(void* Context);
  std::function<void()> stop_;
  int cookie_ = 0;
  int generation_ = 0;
};
// Stops every motion preview registered (nothing without the module).
void StopMotion();
