// The jump list of the project front: the program's recent projects where
// the desktop shows them.
#include "core/ComMgr.h"
#include "model/NVProjectInternal.h"

namespace {
constexpr char16_t ApplicationId[] = u"Tavimere.Pellastro.Advanced";
constexpr char16_t ProjectExtension[] = u".kvr";
}  // namespace

bool CreateJumpList(TComPtr<IJumpList>& jumpList) {
  jumpList.Reset();
  return CreateComObjectFromDll(CLSID_JumpList, Win7UtilsModuleName, jumpList) && jumpList;
}

TComPtr<IJumpList> SetUpJumpList() {
  TComPtr<IJumpList> jumpList;
  if (!CreateJumpList(jumpList) || FAILED(jumpList->RegisterApplication(ApplicationId, ProjectExtension)))
    jumpList.Reset();
  return jumpList;
}
