#pragma once
// Makes the model's objects by class id for the companion modules that hand
// them out (ProjectDoc.so, AVElement.so, EditService.so, MenuVideo.so).
#include "platform/com/ComBase.h"

namespace pm {

enum class TModelModule { ProjectDoc, AVElement, EditService, MenuVideo };

// An object of the class clsid of that module, queried for iid into *obj;
// CLASS_E_CLASSNOTAVAILABLE (and nil) for a class the module does not have.
HRESULT CreateModelObject(TModelModule module, const GUID& clsid, const GUID& iid, void** obj) noexcept;

}  // namespace pm
