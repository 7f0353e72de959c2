#pragma once
// SDL's audio subsystem, started by each device user (a sound sink, a
// capture, a listing) and ended by it again; SDL counts its own starts.
// Internal to platform/media.
#include "platform/rtl/System.h"

class TSdlAudio {
public:
  // False with error set when SDL has no sound driver.
  bool Start(UnicodeString& error);
  void End();
};
