#pragma once
// Which version of a file a path holds, as cheaply as the system tells it:
// its size and modification time. Something remembered about a file's
// content (a read that failed, a picture made of it) is kept under the
// identity it was learned for, and counts for nothing once the file shows
// another one (it was saved again, replaced or mended).
//
// Threads: any; nothing is kept.
#include <string>

#include "platform/rtl/System.h"

struct TFileIdentity {
  Int64 Size = -1;  // -1: no file there (or none that could be asked)
  Int64 ModifiedNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path now; Size -1 when there is none.
TFileIdentity FileIdentityOf(const std::u16string& path);
// The identity of an open file (that of the bytes read from it).
TFileIdentity FileIdentityOf(int fd);
