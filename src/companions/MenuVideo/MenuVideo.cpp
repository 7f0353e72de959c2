// MenuVideo.so: hands out DVD menu pages, frames and buttons of the project model.
#include "projectmodel/ModelFactory.h"
#include "core/CompanionModule.h"

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  return pm::CreateModelObject(pm::TModelModule::MenuVideo, *clsid, *iid, obj);
}
