#pragma once
// Style, clip-art and effect files: small XML descriptors that stand where
// the catalogues name ".swf" movies (docs/formats/style.md). A style gives
// its slot count, natural duration, the time layout of the slots and a
// preview picture; "None.swf" is the style without a design, built in when
// the file is absent.
#include <vector>

#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/SysUtils.h"

namespace pm {

struct TStyleSlot {
  TMediaTime Start = 0;
  TMediaTime Stop = 0;
};

struct TStyleInfo {
  bool Empty = false;
  UnicodeString Name;
  TMediaTime Duration = 0;
  std::vector<TStyleSlot> Slots;
  UnicodeString Preview;  // absolute path, empty when none
};

// The style without a design: one slot over its whole length (4 s).
TStyleInfo EmptyStyleInfo();
// Whether the path names the style without a design.
bool IsEmptyStyleName(const UnicodeString& path);

// Reads a style file (kept per file while it is unchanged on disk). False
// with a reason when it is missing or not a valid style.
bool LoadStyleFile(const UnicodeString& path, TStyleInfo& info, UnicodeString& error);

// A clip-art or effect file, or a plain picture standing for one.
struct TOverlayInfo {
  UnicodeString Name;
  UnicodeString Picture;  // absolute path of the picture shown
  Integer Width = 0;      // natural size (0: the picture's)
  Integer Height = 0;
  TMediaTime Duration = 0;  // natural length (0: none of its own)
};
// root: "clipart" or "effect".
bool LoadOverlayFile(const UnicodeString& path, const UnicodeString& root, TOverlayInfo& info, UnicodeString& error);

}  // namespace pm
