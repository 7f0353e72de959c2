// Colour slides.
#include "companions/ProjectModel/Elements.h"

#include <algorithm>

namespace pm {

// ---- Colour slide ------------------------------------------------------------------------

TColorSlide::TColorSlide() { stop_ = DefaultPhotoLength; }

TElement* TColorSlide::CloneElement() const {
  auto* copy = new TColorSlide;
  // Brings over what the visual elements share; the fields below belong to the colour slide alone.
  CopyVisualTo(*copy);
  std::copy(std::begin(colors_), std::end(colors_), copy->colors_);
  copy->direction_ = direction_;
  copy->fillType_ = fillType_;
  return copy;
}

void TColorSlide::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteColor(node, u"color1", colors_[0]);
  WriteColor(node, u"color2", colors_[1]);
  WriteColor(node, u"color3", colors_[2]);
  WriteInt(node, u"direction", direction_);
  WriteInt(node, u"fill", fillType_);
  SaveVisual(node, context);
}

void TColorSlide::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // A node without colours gives black, grey and white.
  colors_[0] = ReadColor(node, u"color1", 0xFF000000);
  colors_[1] = ReadColor(node, u"color2", 0xFF808080);
  colors_[2] = ReadColor(node, u"color3", 0xFFFFFFFF);
  // Numbers out of range in a file are pulled in, so a direction of 15 loads as 11, while the
  // setters refuse such values with E_INVALIDARG.
  direction_ = std::clamp(ReadInt32(node, u"direction", 0), 0, 11);
  fillType_ = std::clamp(ReadInt32(node, u"fill", 1), 1, 3);
  LoadVisual(node, context);
}

// The time is ignored: the picture depends on the size and the stored fields alone, so a slide
// looks the same throughout its length.
bool TColorSlide::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  if (!MakeColorPicture(width, height, colors_[0], colors_[1], colors_[2], fillType_, direction_, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

HRESULT TColorSlide::GetColors(Cardinal* color1, Cardinal* color2, Cardinal* color3, Integer* direction) noexcept {
  // The four pointers are checked before the first write, so a refused call fills none of them.
  if (!color1 || !color2 || !color3 || !direction) return E_POINTER;
  *color1 = colors_[0];
  *color2 = colors_[1];
  *color3 = colors_[2];
  *direction = direction_;
  return S_OK;
}

HRESULT TColorSlide::SetColors(Cardinal color1, Cardinal color2, Cardinal color3, Integer direction) noexcept {
  // Tested before the colours are stored; a bad direction therefore leaves the old colours in
  // place too.
  if (direction < 0 || direction > 11) return E_INVALIDARG;
  colors_[0] = color1;
  colors_[1] = color2;
  colors_[2] = color3;
  direction_ = direction;
  return S_OK;
}

HRESULT TColorSlide::GetFillType(Integer* type) noexcept { return PutOut(type, fillType_); }

HRESULT TColorSlide::SetFillType(Integer type) noexcept {
  // The same 1..3 that Load clamps to.
  if (type < 1 || type > 3) return E_INVALIDARG;
  fillType_ = type;
  return S_OK;
}

HRESULT TColorSlide::SetDirection(Integer direction) noexcept {
  if (direction < 0 || direction > 11) return E_INVALIDARG;
  direction_ = direction;
  return S_OK;
}

HRESULT TColorSlide::CreatePicture(const WideString& path, Integer width, Integer height) noexcept {
  // A slide has no moving content, so time 0 serves. WriteElementPicture checks the path and the
  // size.
  return WriteElementPicture(*this, path, width, height, 0, rmStretch);
}

}  // namespace pm
