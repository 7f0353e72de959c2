/*
 * Creates a model object for a module and class id pair and hands it out through the interface
 * asked for. CreateModelObject clears the caller's pointer, finds the class among those of the
 * given module, and passes iid and obj on to a maker. Most classes go through Make; the timeline
 * has its own maker.
 */
#include "projectmodel/ModelFactory.h"

#include "projectmodel/ProjectDocument.h"

namespace pm {

namespace {

template <class T>
HRESULT Make(const GUID& iid, void** obj) noexcept {
  return CreateComObject<T>(iid, obj);
}

HRESULT MakeSlideshow(const GUID& iid, void** obj) noexcept {
  try {
    auto* slideshow = new TSlideshow(nullptr);
    // The reference taken here keeps the slideshow alive through QueryInterface. The Release below
    // then leaves just the caller's reference, or destroys the object if the interface was
    // refused.
    slideshow->AddRef();
    const HRESULT hr = slideshow->QueryInterface(iid, obj);
    slideshow->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT CreateModelObject(TModelModule module, const GUID& clsid, const GUID& iid, void** obj) noexcept {
  // The pointer is cleared before the lookup, so an unmatched class id leaves null behind.
  if (!obj) return E_POINTER;
  *obj = nullptr;
  switch (module) {
    case TModelModule::ProjectDoc:
      if (clsid == CLSID_ProjectDocument) return Make<TProjectDocument>(iid, obj);
      break;
    case TModelModule::AVElement:
      if (clsid == CLSID_PhotoMedia) return Make<TPhoto>(iid, obj);
      if (clsid == CLSID_VideoMedia) return Make<TVideo>(iid, obj);
      if (clsid == CLSID_AudioMedia) return Make<TAudioClip>(iid, obj);
      if (clsid == CLSID_ColorMedia) return Make<TColorSlide>(iid, obj);
      if (clsid == CLSID_FlashSprite) return Make<TStyle>(iid, obj);
      if (clsid == CLSID_Subtitle) return Make<TSubtitle>(iid, obj);
      if (clsid == CLSID_MenuText) return Make<TMenuText>(iid, obj);
      if (clsid == CLSID_ClipArtObject) return Make<TClipArt>(iid, obj);
      if (clsid == CLSID_EffectObject) return Make<TEffect>(iid, obj);
      if (clsid == CLSID_OtherMedia) return Make<TOtherMedia>(iid, obj);
      if (clsid == CLSID_TransitionObject) return Make<TTransitionElement>(iid, obj);
      break;
    case TModelModule::EditService:
      if (clsid == CLSID_IntroCredit) return Make<TIntroCredit>(iid, obj);
      if (clsid == CLSID_Timeline) return MakeSlideshow(iid, obj);
      break;
    case TModelModule::MenuVideo:
      if (clsid == CLSID_MenuPage) return Make<TMenuPage>(iid, obj);
      if (clsid == CLSID_MenuButton) return Make<TMenuButton>(iid, obj);
      if (clsid == CLSID_MenuFrame) return Make<TMenuFrame>(iid, obj);
      break;
  }
  // A class id known to another module ends here too: CLSID_Subtitle asked of MenuVideo is not
  // available.
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace pm
