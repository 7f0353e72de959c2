// The transition element: a transition between two pictures.
#include <algorithm>

#include "projectmodel/Elements.h"

namespace pm {

// A new element is as long as a default photo.
TTransitionElement::TTransitionElement() {
  stop_ = DefaultPhotoLength;
  transition_.On = true;  // the element is its transition
}

// CopyBaseTo covers the inherited state only. A field added to this class has to be copied here
// and handled in Save and Load too.
TElement* TTransitionElement::CloneElement() const {
  auto* copy = new TTransitionElement;
  CopyBaseTo(*copy);
  copy->transition_ = transition_;
  copy->first_ = first_;
  copy->second_ = second_;
  return copy;
}

void TTransitionElement::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteText(node, u"first", context.StorePath(first_));
  WriteText(node, u"second", context.StorePath(second_));
  SaveTransitionSide(node, transition_);
}

void TTransitionElement::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // Preview pictures are working files, not the project's media.
  first_ = context.ResolveOther(ReadText(node, u"first"));
  second_ = context.ResolveOther(ReadText(node, u"second"));
  LoadTransitionSide(node, transition_);
}

HRESULT TTransitionElement::SetPictures(const WideString& first, const WideString& second) noexcept {
  return Guard([&] {
    first_ = first;
    second_ = second;
    return S_OK;
  });
}

HRESULT TTransitionElement::GetPictures(WideString* first, WideString* second) noexcept {
  // Both pointers are checked before either is written, so a failed call leaves no half answer.
  if (!first || !second) return E_POINTER;
  return Guard([&] {
    *first = first_;
    *second = second_;
    return S_OK;
  });
}

// Centres the transition within the element and cuts it to the element's length. The times count
// from the element's own start: a length of 5000 with a transition of 2000 gives 1500 to 3500, and
// a transition of 8000 gives 0 to 5000.
HRESULT TTransitionElement::GetTransitionSpan(TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  const TMediaTime length = std::clamp<TMediaTime>(transition_.Length, 0, Length());
  *start = (Length() - length) / 2;
  *stop = *start + length;
  return S_OK;
}

}  // namespace pm
