// The common controls' shared type information.
#include "platform/vcl/ComCtrlsTypes.h"

namespace {
const char16_t* const kSortTypeNames[] = {u"stNone", u"stData", u"stText", u"stBoth"};
}  // namespace

const TEnumTypeInfo SortTypeTypeInfo(u"TSortType", kSortTypeNames);
