// Photos.
#include "projectmodel/Elements.h"

#include <algorithm>
#include <cmath>

#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

namespace pm {

// ---- Kept caption ------------------------------------------------------------------------

HRESULT TKeptCaption::Set(ISubtitle* caption) {
  // Null is accepted and removes the caption. Any other caption must be backed by a TElement,
  // since CloneTo and Save reach it through ElementOf.
  if (caption && !ElementOf(caption)) return E_INVALIDARG;
  Caption = caption;
  return S_OK;
}

void TKeptCaption::CloneTo(TKeptCaption& copy) const {
  // The copy's caption is dropped first, so cloning from a photo without a caption leaves the copy
  // without one.
  copy.Caption.Reset();
  if (Caption)
    if (TElement* c = ElementOf(Caption.Get())) {
      // The caption is cloned rather than shared, so editing the caption of the copied photo does
      // not change the original's. The local reference holds the clone until QueryInterface has
      // stored one in the copy.
      TElementRef cloned(c->CloneElement());
      cloned->Obj()->QueryInterface(ISubtitle::InterfaceId, copy.Caption.PutVoid());
    }
}

void TKeptCaption::Save(IXMLNode& node, TSaveContext& context) const {
  if (Caption)
    if (TElement* c = ElementOf(Caption.Get())) {
      // The caption element is saved under a node of its own, which keeps it apart from the
      // photo's other child nodes. Load looks for that node by name.
      IXMLNodePtr holder = node.AddChild(u"caption");
      SaveElement(*c, *holder, context);
    }
}

void TKeptCaption::Load(IXMLNode& node, TLoadContext& context) {
  Caption.Reset();
  if (IXMLNodePtr holder = FindChild(node, u"caption")) {
    std::vector<IXMLNodePtr> children = ChildElements(*holder);
    // Only the first child element is read; further ones are ignored, and an empty caption node
    // means no caption.
    if (!children.empty()) {
      TElementRef caption = LoadElement(*children.front(), context);
      caption->Obj()->QueryInterface(ISubtitle::InterfaceId, Caption.PutVoid());
    }
  }
}

// ---- Photo -------------------------------------------------------------------------------

TPhoto::TPhoto() { stop_ = DefaultPhotoLength; }

// Going through IPhoto settles which IFlashPhotoChange part of the object is returned. Null means
// that the id is not one this class answers here.
void* TPhoto::BaseInterface(const GUID& iid) noexcept {
  if (iid == IFlashPhotoChange::InterfaceId) return static_cast<IFlashPhotoChange*>(static_cast<IPhoto*>(this));
  return nullptr;
}

// Copies the loaded source information along with the path, so the file is not read again. The
// plain arrays need std::copy because they cannot be assigned, and the caption gets its own clone.
// A new field must be added here as well as in Save and Load.
TElement* TPhoto::CloneElement() const {
  auto* copy = new TPhoto;
  CopyVisualTo(*copy);
  copy->source_ = source_;
  copy->imagePath_ = imagePath_;
  copy->usedPicture_ = usedPicture_;
  copy->fixed_ = fixed_;
  caption_.CloneTo(copy->caption_);
  copy->orientation_ = orientation_;
  copy->cropType_ = cropType_;
  std::copy(std::begin(crop_), std::end(crop_), copy->crop_);
  std::copy(std::begin(cropRef_), std::end(cropRef_), copy->cropRef_);
  copy->redEyes_ = redEyes_;
  std::copy(std::begin(adjust_), std::end(adjust_), copy->adjust_);
  copy->filters_ = filters_;
  return copy;
}

// Writes most edits only when they differ from the neutral state, and Load's fallback values stand
// for what was left out. Changing a neutral value in one of the two therefore means changing it in
// the other.
void TPhoto::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  if (!imagePath_.empty()) WriteText(node, u"edited", context.StorePath(imagePath_));
  if (!usedPicture_.empty()) WriteText(node, u"picture", context.StorePath(usedPicture_));
  if (fixed_) WriteBool(node, u"fixed", true);
  if (orientation_ != 0) WriteInt(node, u"orientation", orientation_);
  // The rectangle is saved only while a crop type is set. One kept under type 0 lasts as long as
  // the object but does not reach the project file.
  if (cropType_ != 0) {
    IXMLNodePtr crop = node.AddChild(u"crop");
    WriteInt(*crop, u"type", cropType_);
    WriteFloat(*crop, u"left", crop_[0]);
    WriteFloat(*crop, u"top", crop_[1]);
    WriteFloat(*crop, u"right", crop_[2]);
    WriteFloat(*crop, u"bottom", crop_[3]);
    WriteInt(*crop, u"width", cropRef_[0]);
    WriteInt(*crop, u"height", cropRef_[1]);
  }
  for (const TRedEye& r : redEyes_) {
    IXMLNodePtr eye = node.AddChild(u"redEye");
    WriteInt(*eye, u"left", r.Left);
    WriteInt(*eye, u"top", r.Top);
    WriteInt(*eye, u"right", r.Right);
    WriteInt(*eye, u"bottom", r.Bottom);
    WriteInt(*eye, u"width", r.Width);
    WriteInt(*eye, u"height", r.Height);
  }
  // 50 is the neutral setting of all four. If just one differs, all four are written.
  if (adjust_[0] != 50 || adjust_[1] != 50 || adjust_[2] != 50 || adjust_[3] != 50) {
    IXMLNodePtr a = node.AddChild(u"adjust");
    WriteInt(*a, u"hue", adjust_[0]);
    WriteInt(*a, u"saturation", adjust_[1]);
    WriteInt(*a, u"brightness", adjust_[2]);
    WriteInt(*a, u"contrast", adjust_[3]);
  }
  filters_.Save(node);
  SaveVisual(node, context);
  caption_.Save(node, context);
}

void TPhoto::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  imagePath_ = context.ResolveOther(ReadText(node, u"edited"));
  usedPicture_ = context.ResolveOther(ReadText(node, u"picture"));
  fixed_ = ReadBool(node, u"fixed", false);
  // Values outside the setter's range are pulled in rather than refused, so a damaged number does
  // not stop the project from opening: an orientation of 9 loads as 7.
  orientation_ = std::clamp(ReadInt32(node, u"orientation", 0), 0, 7);
  if (IXMLNodePtr crop = FindChild(node, u"crop")) {
    cropType_ = std::clamp(ReadInt32(*crop, u"type", 0), 0, 3);
    crop_[0] = static_cast<float>(ReadFloat(*crop, u"left", 0));
    crop_[1] = static_cast<float>(ReadFloat(*crop, u"top", 0));
    crop_[2] = static_cast<float>(ReadFloat(*crop, u"right", 0));
    crop_[3] = static_cast<float>(ReadFloat(*crop, u"bottom", 0));
    cropRef_[0] = ReadInt32(*crop, u"width", 0);
    cropRef_[1] = ReadInt32(*crop, u"height", 0);
  }
  // Cleared first because the loop appends; the regions keep their order in the file, which is
  // also their index in GetRedEyeRegion.
  redEyes_.clear();
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"redEye") continue;
    const TRedEye eye{ReadInt32(*child, u"left", 0),  ReadInt32(*child, u"top", 0),
                      ReadInt32(*child, u"right", 0), ReadInt32(*child, u"bottom", 0),
                      ReadInt32(*child, u"width", 0), ReadInt32(*child, u"height", 0)};
    // An eye without the size of its picture has no place on it: left out.
    if (eye.Width > 0 && eye.Height > 0) redEyes_.push_back(eye.Clamped());
  }
  if (IXMLNodePtr a = FindChild(node, u"adjust")) {
    // The same 1 to 100 range that SetColorAdjust enforces; a stored 0 becomes 1, and an absent
    // value becomes the neutral 50.
    adjust_[0] = std::clamp(ReadInt32(*a, u"hue", 50), 1, 100);
    adjust_[1] = std::clamp(ReadInt32(*a, u"saturation", 50), 1, 100);
    adjust_[2] = std::clamp(ReadInt32(*a, u"brightness", 50), 1, 100);
    adjust_[3] = std::clamp(ReadInt32(*a, u"contrast", 50), 1, 100);
  }
  filters_.Load(node);
  LoadVisual(node, context);
  caption_.Load(node, context);
}

// Lists the photo's own file, the edited picture and the working picture, leaving out empty paths.
// The caption's files are not added here.
void TPhoto::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
  if (!imagePath_.empty()) files.push_back(imagePath_);
  if (!usedPicture_.empty()) files.push_back(usedPicture_);
}

// Unlike CollectFiles, this hands over empty paths too, and it goes on into the caption, which is
// an element with paths of its own.
void TPhoto::VisitPaths(const TPathVisitor& visit) {
  VisitVisualPaths(visit);
  visit(source_.File);
  visit(imagePath_);
  visit(usedPicture_);
  if (TElement* caption = ElementOf(caption_.Caption.Get())) caption->VisitPaths(visit);
}

// Decides which file stands for the photo and which edits must still be drawn on it. An existing
// edited picture wins and needs none; next comes an existing working picture, then the source
// file, both with the edits replayed. original comes back true only for the source file, which
// RenderFrame needs for the EXIF turn.
TShownPicture TPhoto::Shown(bool& original) const {
  TShownPicture shown;
  original = false;
  // The edited picture carries every edit (its turn and crop included).
  if (!imagePath_.empty() && WideFileExists(imagePath_)) {
    shown.File = imagePath_;
    return shown;
  }
  // Otherwise the working picture, or the photo's own file, with the edits
  // replayed. An edited copy or working picture that is gone (its folder
  // emptied, the file deleted) is made up for the same way.
  const bool working = !usedPicture_.empty() && WideFileExists(usedPicture_);
  original = !working;
  shown.File = working ? usedPicture_ : source_.File;
  shown.RotateFlip = orientation_;
  shown.Replayed = WordTrue;
  // Set when the filters or the colour adjustment change anything, because ReplayedFilters joins
  // the two. RenderFrame draws from the same settings, so flag and drawing agree.
  shown.Recolored = ToWordBool(filters::AnyOn(ReplayedFilters()));
  shown.RedEyes = static_cast<Integer>(redEyes_.size());
  // The crop is kept in the pixels of the picture the editor opened (the
  // working picture or the file, before the turn).
  if (cropType_ != 0 && cropRef_[0] > 0 && cropRef_[1] > 0) {
    // Turns a pixel edge into a fraction of the reference picture, so the crop fits any size the
    // file is loaded at. With a reference width of 800, a left edge of 200 gives 0.25, and a right
    // edge of 900 is held at 1.
    const auto part = [](float value, Integer whole) { return std::clamp(value / float(whole), 0.0f, 1.0f); };
    const float l = part(crop_[0], cropRef_[0]), t = part(crop_[1], cropRef_[1]);
    const float r = part(crop_[2], cropRef_[0]), b = part(crop_[3], cropRef_[1]);
    // An empty or reversed rectangle is passed over, and the shown picture keeps the crop values
    // it started with.
    if (r > l && b > t) {
      shown.CropLeft = l;
      shown.CropTop = t;
      shown.CropRight = r;
      shown.CropBottom = b;
    }
  }
  return shown;
}

// Draws the photo by replaying the edits that Shown reports. The order is fixed by what each edit
// was measured on: red eyes and crop refer to the picture before the turn, and red eyes to the
// picture before the crop. The time is ignored.
bool TPhoto::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  bool original = false;
  const TShownPicture shown = Shown(original);
  if (shown.File.empty()) {
    error = u"the photo has no file";
    return false;
  }
  // The picture before the turn, large enough that its kept part fills the
  // size asked.
  Integer wantW = width, wantH = height;
  // The size asked is for the turned picture, but loading happens before the turn. For 300 by 200
  // with a quarter turn, the kept part has to be 200 by 300.
  if (SwapsSides(shown.RotateFlip)) std::swap(wantW, wantH);
  const float keptW = shown.CropRight - shown.CropLeft, keptH = shown.CropBottom - shown.CropTop;
  const bool crop = keptW < 1 || keptH < 1;
  if (crop) {
    // Cropping shrinks the loaded picture, so more is asked for: if half the width is kept, a
    // wanted 300 becomes 600, and the crop brings it back to 300. Rounding up keeps the result
    // from falling short.
    wantW = static_cast<Integer>(std::ceil(wantW / double(keptW)));
    wantH = static_cast<Integer>(std::ceil(wantH / double(keptH)));
  }
  // The camera's orientation is applied only to the photo's own file. Working and edited pictures
  // are loaded as they are.
  const Integer exifTurn = original ? ExifOrientationToRotateFlip(source_.Info.Orientation) : 0;
  if (!LoadPicture(shown.File, exifTurn, wantW, wantH, picture, error)) return false;
  // Red eyes are marked on the picture the editor opened, before its crop.
  if (shown.RedEyes > 0 && !CorrectRedEyes(picture, RedEyeParts())) {
    error = u"the photo's red eyes cannot be drawn";
    return false;
  }
  if (crop && !CropPicture(picture, shown.CropLeft, shown.CropTop, shown.CropRight, shown.CropBottom, 1, 1)) {
    error = u"the photo cannot be cropped";
    return false;
  }
  // The turn follows the crop, whose edges were given for the unturned picture; turning first
  // would cut away the wrong part.
  if (shown.RotateFlip != 0 && !RotateFlip(picture, shown.RotateFlip)) {
    error = u"the photo cannot be turned";
    return false;
  }
  // Its colour edits on the picture as shown, as the players and the
  // movie draw them.
  if (shown.Recolored && !FilterPicture(picture, ReplayedFilters())) {
    error = u"the photo's filters cannot be drawn";
    return false;
  }
  return true;
}

TPhoto::TRedEye TPhoto::TRedEye::Clamped() const {
  // Without a picture there is nothing to bring it into (it is never drawn).
  if (Width <= 0 || Height <= 0) return *this;
  TRedEye r = *this;
  // Each edge is held inside the picture on its own: on a picture 800 wide, -20 to 950 becomes 0
  // to 800. Reversed edges are not swapped, and the picture size is kept.
  r.Left = std::clamp(Left, 0, Width);
  r.Right = std::clamp(Right, 0, Width);
  r.Top = std::clamp(Top, 0, Height);
  r.Bottom = std::clamp(Bottom, 0, Height);
  return r;
}

// Gives the regions as fractions of the picture they were marked on, so they fit whatever size
// RenderFrame loaded: 80 to 160 on a width of 800 becomes 0.1 to 0.2. Regions without a picture
// size are left out, so the list can be shorter than redEyes_.
std::vector<filters::TRedEyePart> TPhoto::RedEyeParts() const {
  std::vector<filters::TRedEyePart> parts;
  for (const TRedEye& r : redEyes_)
    if (r.Width > 0 && r.Height > 0)
      parts.push_back({double(r.Left) / r.Width, double(r.Top) / r.Height, double(r.Right) / r.Width,
                       double(r.Bottom) / r.Height});
  return parts;
}

// Works on a local settings object and adds the four adjustments after the filters, leaving
// filters_ as it is.
filters::TFilterSettings TPhoto::ReplayedFilters() const {
  filters::TFilterSettings settings = filters_.Settings();
  filters::AddColorAdjust(settings, int(adjust_[0]), int(adjust_[1]), int(adjust_[2]), int(adjust_[3]));
  return settings;
}

HRESULT TPhoto::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  if (path.empty() || width <= 0 || height <= 0) return E_INVALIDARG;
  return WriteElementPicture(*this, path, width, height, 0, DefaultPictureResizeMode());
}

HRESULT TPhoto::UsePicture(const WideString& path) noexcept {
  return Guard([&] {
    // An empty path drops the working picture, so Shown goes back to the source file. Any other
    // path must exist now; Shown checks again at each call, since the file may disappear later.
    if (!path.empty() && !WideFileExists(path)) return E_INVALIDARG;
    usedPicture_ = path;
    return S_OK;
  });
}

// Gives the width after the user's turn: a photo shown as 4000 by 3000 reports 3000 once its
// orientation swaps the sides. The crop and the edited picture do not count here.
HRESULT TPhoto::GetWidth(Integer* width) noexcept {
  return PutOut(width, SwapsSides(orientation_) ? source_.Info.ShownHeight() : source_.Info.ShownWidth());
}

HRESULT TPhoto::GetHeight(Integer* height) noexcept {
  return PutOut(height, SwapsSides(orientation_) ? source_.Info.ShownWidth() : source_.Info.ShownHeight());
}

// Not checked for existence, unlike UsePicture. While the file exists, Shown uses it in place of
// the working picture and of all replayed edits; an empty path brings those back.
HRESULT TPhoto::SetImagePath(const WideString& path) noexcept {
  return Guard([&] {
    imagePath_ = path;
    return S_OK;
  });
}

HRESULT TPhoto::GetImagePath(WideString* path) noexcept { return PutOut(path, imagePath_); }

HRESULT TPhoto::SetFixedImage(WordBool fixed) noexcept {
  fixed_ = fixed != 0;
  return S_OK;
}

HRESULT TPhoto::IsFixedImage(WordBool* fixed) noexcept { return PutOut(fixed, ToWordBool(fixed_)); }

// A photo without a date gives 0 and S_FALSE. That still passes a SUCCEEDED test, so callers must
// compare with S_OK to tell the two apart.
HRESULT TPhoto::GetDateTaken(TDateTime* value) noexcept {
  if (!value) return E_POINTER;
  *value = source_.Info.HasDate ? source_.Info.DateTaken : 0;
  return source_.Info.HasDate ? S_OK : S_FALSE;
}

HRESULT TPhoto::CanEdit(WordBool* editable) noexcept {
  return PutOut(editable, ToWordBool(source_.Info.Format != u"gif"));
}

HRESULT TPhoto::SetCaption(ISubtitle* caption) noexcept { return caption_.Set(caption); }

HRESULT TPhoto::GetCaption(ISubtitle** caption) noexcept { return PutRef(caption, caption_.Caption.Get()); }

HRESULT TPhoto::SetOrientation(Integer value) noexcept {
  // Refuses what Load would clamp, so a caller's mistake is reported and the old orientation
  // stays.
  if (value < 0 || value > 7) return E_INVALIDARG;
  orientation_ = value;
  return S_OK;
}

HRESULT TPhoto::GetOrientation(Integer* value) noexcept { return PutOut(value, orientation_); }

// Type 0 switches the crop off in Shown but leaves the rectangle in place, so setting a type again
// brings the same crop back.
HRESULT TPhoto::SetCropType(Integer type) noexcept {
  if (type < 0 || type > 3) return E_INVALIDARG;
  cropType_ = type;
  return S_OK;
}

HRESULT TPhoto::GetCropType(Integer* type) noexcept { return PutOut(type, cropType_); }

HRESULT TPhoto::SetCropRect(float left, float top, float right, float bottom, Integer pictureWidth,
                            Integer pictureHeight) noexcept {
  // Only a negative picture size is refused. A size of zero is stored and makes Shown skip the
  // crop, and edges beyond the picture are cut there, not here. The rectangle has no effect while
  // the crop type is 0.
  if (pictureWidth < 0 || pictureHeight < 0) return E_INVALIDARG;
  crop_[0] = left;
  crop_[1] = top;
  crop_[2] = right;
  crop_[3] = bottom;
  cropRef_[0] = pictureWidth;
  cropRef_[1] = pictureHeight;
  return S_OK;
}

HRESULT TPhoto::GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                            Integer* pictureHeight) noexcept {
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  *left = crop_[0];
  *top = crop_[1];
  *right = crop_[2];
  *bottom = crop_[3];
  *pictureWidth = cropRef_[0];
  *pictureHeight = cropRef_[1];
  return S_OK;
}

HRESULT TPhoto::SetRedEyeRegion(Integer index, Integer left, Integer top, Integer right, Integer bottom,
                                Integer pictureWidth, Integer pictureHeight) noexcept {
  // An index equal to the count appends, so regions are added without gaps: with two present, 0
  // and 1 replace, 2 adds and 3 is refused.
  if (index < 0 || index > static_cast<Integer>(redEyes_.size())) return E_INVALIDARG;
  return Guard([&] {
    const TRedEye r = TRedEye{left, top, right, bottom, pictureWidth, pictureHeight}.Clamped();
    if (index == static_cast<Integer>(redEyes_.size()))
      redEyes_.push_back(r);
    else
      redEyes_[static_cast<size_t>(index)] = r;
    return S_OK;
  });
}

HRESULT TPhoto::GetRedEyeCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(redEyes_.size()));
}

HRESULT TPhoto::GetRedEyeRegion(Integer index, Integer* left, Integer* top, Integer* right, Integer* bottom,
                                Integer* pictureWidth, Integer* pictureHeight) noexcept {
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  // Stricter than the setter: here the index must name an existing region.
  if (index < 0 || index >= static_cast<Integer>(redEyes_.size())) return E_INVALIDARG;
  const TRedEye& r = redEyes_[static_cast<size_t>(index)];
  *left = r.Left;
  *top = r.Top;
  *right = r.Right;
  *bottom = r.Bottom;
  *pictureWidth = r.Width;
  *pictureHeight = r.Height;
  return S_OK;
}

HRESULT TPhoto::ClearRedEyeRegion() noexcept {
  redEyes_.clear();
  return S_OK;
}

HRESULT TPhoto::SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept {
  // All four values are checked before the first is stored, so a refused call changes nothing.
  for (Integer v : {hue, saturation, brightness, contrast})
    if (v < 1 || v > 100) return E_INVALIDARG;
  adjust_[0] = hue;
  adjust_[1] = saturation;
  adjust_[2] = brightness;
  adjust_[3] = contrast;
  return S_OK;
}

HRESULT TPhoto::GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness, Integer* contrast) noexcept {
  if (!hue || !saturation || !brightness || !contrast) return E_POINTER;
  *hue = adjust_[0];
  *saturation = adjust_[1];
  *brightness = adjust_[2];
  *contrast = adjust_[3];
  return S_OK;
}

// Gives the working picture set by UsePicture, which is empty when there is none; GetFileName
// gives the photo's own file.
HRESULT TPhoto::GetSourcePicture(WideString* path) noexcept { return PutOut(path, usedPicture_); }

HRESULT TPhoto::GetShownPicture(TShownPicture* shown) noexcept {
  if (!shown) return E_POINTER;
  return Guard([&] {
    // The flag matters only to RenderFrame and is dropped here.
    bool original = false;
    *shown = Shown(original);
    return S_OK;
  });
}

HRESULT TPhoto::GetFileName(WideString* path) noexcept { return PutOut(path, source_.File); }

// Reads into a local source, so a failed load keeps the current photo. On success the edits and
// both picture paths stay, so an edited picture that still exists goes on being shown until
// SetImagePath clears it.
HRESULT TPhoto::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TMediaSource source;
    const HRESULT hr = source.Load(path, TMediaKind::Picture);
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    // Follows the new file's format and so replaces whatever SetFixedImage set before. A gif
    // becomes fixed, and CanEdit turns it down by the same test.
    fixed_ = source_.Info.Format == u"gif";
    return S_OK;
  });
}

HRESULT TPhoto::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(source_.Open)); }

HRESULT TPhoto::GetMediaInfo(TMediaInfo* info) noexcept { return PutOut(info, ToMediaInfo(source_.Info)); }

// A photo has no material to trim: it reports a range from 0 to its current length, and both
// setters answer E_NOTIMPL.
HRESULT TPhoto::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, TMediaTime(0)); }
HRESULT TPhoto::SetTrimIn(TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TPhoto::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, Length()); }
HRESULT TPhoto::SetTrimOut(TMediaTime) noexcept { return E_NOTIMPL; }

}  // namespace pm
