// The jump list of the project front.
#include "project/NVProjectInternal.h"

TComPtr<IUnknown> SetUpJumpList() { return TComPtr<IUnknown>(); }
void AddToJumpList(IUnknown*, const UnicodeString&) {}
