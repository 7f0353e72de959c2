// Colour slides.
#include "projectmodel/Elements.h"

#include <algorithm>

#include "core/WideFileUtils.h"

namespace pm {

// ---- Colour slide ------------------------------------------------------------------------

TColorSlide::TColorSlide() { stop_ = DefaultPhotoLength; }

// IPhoto derives from IFlashPhotoChange, and the class lists only IPhoto, so a query for the base
// interface is answered here. The cast has to go through IPhoto: the result travels as void*, and
// without the cast it would not point at the interface's own part of the object.
void* TColorSlide::BaseInterface(const GUID& iid) noexcept {
  if (iid == IFlashPhotoChange::InterfaceId) return static_cast<IFlashPhotoChange*>(static_cast<IPhoto*>(this));
  return nullptr;
}

// The copy is made field by field, so a new member has to be added here as well as in Save and
// Load. The caption goes through CloneTo, since assigning its pointer would leave both slides with
// the same subtitle object.
TElement* TColorSlide::CloneElement() const {
  auto* copy = new TColorSlide;
  CopyVisualTo(*copy);
  std::copy(std::begin(colors_), std::end(colors_), copy->colors_);
  copy->direction_ = direction_;
  copy->fillType_ = fillType_;
  copy->picture_ = picture_;
  std::copy(std::begin(pictureSize_), std::end(pictureSize_), copy->pictureSize_);
  copy->edited_ = edited_;
  caption_.CloneTo(copy->caption_);
  return copy;
}

void TColorSlide::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteColor(node, u"color1", colors_[0]);
  WriteColor(node, u"color2", colors_[1]);
  WriteColor(node, u"color3", colors_[2]);
  WriteInt(node, u"direction", direction_);
  WriteInt(node, u"fill", fillType_);
  // The size describes the written picture and is stored only along with it; Load reads absent
  // values as 0 x 0.
  if (!picture_.empty()) {
    WriteText(node, u"picture", context.StorePath(picture_));
    WriteInt(node, u"width", pictureSize_[0]);
    WriteInt(node, u"height", pictureSize_[1]);
  }
  if (!edited_.empty()) WriteText(node, u"edited", context.StorePath(edited_));
  SaveVisual(node, context);
  caption_.Save(node, context);
}

void TColorSlide::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  colors_[0] = ReadColor(node, u"color1", 0xFF000000);
  colors_[1] = ReadColor(node, u"color2", 0xFF808080);
  colors_[2] = ReadColor(node, u"color3", 0xFFFFFFFF);
  // The same ranges as SetColors and SetFillType keep, but a stored value outside them is pulled
  // in where the setters refuse it: direction 15 in a file loads as 11, while SetDirection(15)
  // returns E_INVALIDARG.
  direction_ = std::clamp(ReadInt32(node, u"direction", 0), 0, 11);
  fillType_ = std::clamp(ReadInt32(node, u"fill", 1), 1, 3);
  // The pictures can be written again from the colours: a missing one is
  // not the user's missing media.
  picture_ = context.ResolveOther(ReadText(node, u"picture"));
  pictureSize_[0] = std::max(0, ReadInt32(node, u"width", 0));
  pictureSize_[1] = std::max(0, ReadInt32(node, u"height", 0));
  edited_ = context.ResolveOther(ReadText(node, u"edited"));
  LoadVisual(node, context);
  caption_.Load(node, context);
}

void TColorSlide::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!picture_.empty()) files.push_back(picture_);
  if (!edited_.empty()) files.push_back(edited_);
}

void TColorSlide::VisitPaths(const TPathVisitor& visit) {
  // This override replaces the one in TVisualObject, so the thumbnail has to be visited
  // explicitly. Unlike CollectFiles, which leaves out empty paths, this hands them to the visitor
  // too.
  VisitVisualPaths(visit);
  visit(picture_);
  visit(edited_);
  if (TElement* caption = ElementOf(caption_.Caption.Get())) caption->VisitPaths(visit);
}

// Draws from the colours alone: the time does not matter, and neither picture_ nor edited_ is
// read. That is why CreatePicture can write the picture again at another size.
bool TColorSlide::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  if (!MakeColorPicture(width, height, colors_[0], colors_[1], colors_[2], fillType_, direction_, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

HRESULT TColorSlide::GetColors(Cardinal* color1, Cardinal* color2, Cardinal* color3, Integer* direction) noexcept {
  // The pointers are tested together before the first write, so a refused call leaves none of the
  // outputs half filled.
  if (!color1 || !color2 || !color3 || !direction) return E_POINTER;
  *color1 = colors_[0];
  *color2 = colors_[1];
  *color3 = colors_[2];
  *direction = direction_;
  return S_OK;
}

HRESULT TColorSlide::SetColors(Cardinal color1, Cardinal color2, Cardinal color3, Integer direction) noexcept {
  // The direction is checked before the colours are stored, so a refused call changes nothing.
  if (direction < 0 || direction > 11) return E_INVALIDARG;
  colors_[0] = color1;
  colors_[1] = color2;
  colors_[2] = color3;
  direction_ = direction;
  return S_OK;
}

HRESULT TColorSlide::GetFillType(Integer* type) noexcept { return PutOut(type, fillType_); }

HRESULT TColorSlide::SetFillType(Integer type) noexcept {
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
  // The file is written first and remembered only when that worked; after a failure picture_ and
  // its size still describe the earlier picture. WriteElementPicture also refuses an empty path
  // and a size out of range.
  const HRESULT hr = WriteElementPicture(*this, path, width, height, 0, rmStretch);
  if (FAILED(hr)) return hr;
  return Guard([&] {
    picture_ = path;
    pictureSize_[0] = width;
    pictureSize_[1] = height;
    return S_OK;
  });
}

// ---- The photo side ----------------------------------------------------------------------

HRESULT TColorSlide::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  if (path.empty() || width <= 0 || height <= 0) return E_INVALIDARG;
  // Writes a picture as CreatePicture does, but with the default resize mode and without making
  // the new file the slide's media file.
  return WriteElementPicture(*this, path, width, height, 0, DefaultPictureResizeMode());
}

HRESULT TColorSlide::UsePicture(const WideString& path) noexcept { return LoadFile(path); }

HRESULT TColorSlide::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TProbeInfo info;
    UnicodeString error;
    // A failed probe gives two different errors: E_FAIL for a file that is there but cannot be
    // read, and the file-not-found code otherwise, which is also the answer to an empty path. The
    // members are set only after the kind has been checked.
    if (path.empty() || !ProbeMedia(path, info, error))
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (info.MediaKind != TMediaKind::Picture) return E_INVALIDARG;
    picture_ = path;
    pictureSize_[0] = info.ShownWidth();
    pictureSize_[1] = info.ShownHeight();
    return S_OK;
  });
}

HRESULT TColorSlide::GetFileName(WideString* path) noexcept { return PutOut(path, picture_); }
HRESULT TColorSlide::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(!picture_.empty())); }

HRESULT TColorSlide::GetMediaInfo(TMediaInfo* info) noexcept {
  TMediaInfo made;
  made.Width = pictureSize_[0];
  made.Height = pictureSize_[1];
  return PutOut(info, made);
}

// A slide has no source to trim: its in-point is 0, its out-point is its length on the track, and
// both setters refuse.
HRESULT TColorSlide::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, TMediaTime(0)); }
HRESULT TColorSlide::SetTrimIn(TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TColorSlide::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, Length()); }
HRESULT TColorSlide::SetTrimOut(TMediaTime) noexcept { return E_NOTIMPL; }

HRESULT TColorSlide::GetWidth(Integer* width) noexcept { return PutOut(width, pictureSize_[0]); }
HRESULT TColorSlide::GetHeight(Integer* height) noexcept { return PutOut(height, pictureSize_[1]); }

HRESULT TColorSlide::SetImagePath(const WideString& path) noexcept {
  return Guard([&] {
    // The path is taken without looking for the file; GetShownPicture tests for it each time it is
    // asked.
    edited_ = path;
    return S_OK;
  });
}

HRESULT TColorSlide::GetImagePath(WideString* path) noexcept { return PutOut(path, edited_); }
// The photo editor may write back what it read: the one value the slide reports is accepted, and
// only a real change is refused. The orientation, crop and colour setters below work the same way.
HRESULT TColorSlide::SetFixedImage(WordBool fixed) noexcept { return fixed ? S_OK : E_NOTIMPL; }
// A blank slide is never turned.
HRESULT TColorSlide::IsFixedImage(WordBool* fixed) noexcept { return PutOut(fixed, WordTrue); }

HRESULT TColorSlide::GetDateTaken(TDateTime* value) noexcept {
  if (!value) return E_POINTER;
  *value = 0;
  // S_FALSE is a success code, so FAILED() does not catch it; a caller has to compare with S_OK to
  // learn that there is no date.
  return S_FALSE;
}

HRESULT TColorSlide::CanEdit(WordBool* editable) noexcept { return PutOut(editable, WordTrue); }
HRESULT TColorSlide::SetCaption(ISubtitle* caption) noexcept { return caption_.Set(caption); }
HRESULT TColorSlide::GetCaption(ISubtitle** caption) noexcept { return PutRef(caption, caption_.Caption.Get()); }
HRESULT TColorSlide::SetOrientation(Integer value) noexcept { return value == poNone ? S_OK : E_NOTIMPL; }
HRESULT TColorSlide::GetOrientation(Integer* value) noexcept { return PutOut(value, Integer(poNone)); }
HRESULT TColorSlide::SetCropType(Integer type) noexcept { return type == 0 ? S_OK : E_NOTIMPL; }
HRESULT TColorSlide::GetCropType(Integer* type) noexcept { return PutOut(type, Integer(0)); }

HRESULT TColorSlide::SetCropRect(float left, float top, float right, float bottom, Integer, Integer) noexcept {
  // Four zeros stand for no crop, which is also what GetCropRect hands back. The picture size
  // passed along is ignored.
  return left == 0 && top == 0 && right == 0 && bottom == 0 ? S_OK : E_NOTIMPL;
}

HRESULT TColorSlide::GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                                 Integer* pictureHeight) noexcept {
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  *left = *top = *right = *bottom = 0;
  *pictureWidth = pictureSize_[0];
  *pictureHeight = pictureSize_[1];
  return S_OK;
}

HRESULT TColorSlide::SetRedEyeRegion(Integer, Integer, Integer, Integer, Integer, Integer, Integer) noexcept {
  return E_NOTIMPL;
}

HRESULT TColorSlide::GetRedEyeCount(Integer* count) noexcept { return PutOut(count, Integer(0)); }

HRESULT TColorSlide::GetRedEyeRegion(Integer, Integer* left, Integer* top, Integer* right, Integer* bottom,
                                     Integer* pictureWidth, Integer* pictureHeight) noexcept {
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  // The count of red eyes is 0, so no index can be valid, and the outputs are left as they were.
  return E_INVALIDARG;
}

HRESULT TColorSlide::ClearRedEyeRegion() noexcept { return S_OK; }

HRESULT TColorSlide::SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept {
  // 50 is the middle value that leaves the picture as it is, the one GetColorAdjust reports for
  // all four settings.
  return hue == 50 && saturation == 50 && brightness == 50 && contrast == 50 ? S_OK : E_NOTIMPL;
}

HRESULT TColorSlide::GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness,
                                    Integer* contrast) noexcept {
  if (!hue || !saturation || !brightness || !contrast) return E_POINTER;
  *hue = *saturation = *brightness = *contrast = 50;
  return S_OK;
}

// Its picture is its media file.
HRESULT TColorSlide::GetSourcePicture(WideString* path) noexcept { return PutOut(path, UnicodeString()); }

// A blank slide is its edited picture while that is there, else its written
// picture; it is never turned nor cropped.
HRESULT TColorSlide::GetShownPicture(TShownPicture* shown) noexcept {
  if (!shown) return E_POINTER;
  return Guard([&] {
    TShownPicture made;
    // The test is made at every call, so when the edited file is deleted the slide goes back to
    // picture_ by itself. The result is an empty path when no picture was ever written.
    made.File = !edited_.empty() && WideFileExists(edited_) ? edited_ : picture_;
    *shown = std::move(made);
    return S_OK;
  });
}

}  // namespace pm
