#include "platform/rtl/Persistent.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TPersistent)
LUMIVO_IMPLEMENT_CLASS(TFiler)
LUMIVO_IMPLEMENT_CLASS(TReader)
LUMIVO_IMPLEMENT_CLASS(TWriter)

void TPersistent::Assign(TPersistent* source) {
  if (source)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  UnicodeString sourceName = source ? source->ClassName() : UnicodeString(u"nil");
  throw EConvertError(u"Cannot assign a %s to a %s", {sourceName, ClassName()});
}

UnicodeString TPersistent::GetNamePath() {
  UnicodeString result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    UnicodeString ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) result = ownerPath + u"." + result;
  }
  return result;
}
