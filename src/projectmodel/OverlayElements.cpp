// Clip art and effects.
#include "projectmodel/Elements.h"

#include <algorithm>
#include <cmath>

#include "core/WideFileUtils.h"

namespace pm {

// ---- Clip art and effects ----------------------------------------------------------------

namespace {
// Clip art and effects are overlays described by a resource file; these are
// the parts they share.

void SaveOverlaySource(IXMLNode& node, TSaveContext& context, const UnicodeString& file, const UnicodeString& merge) {
  // The file node is written even for an empty path, while merge appears only when a merge picture
  // is set. Both paths go through StorePath, the counterpart of ResolveOther in LoadOverlaySource.
  WriteText(node, u"file", context.StorePath(file));
  if (!merge.empty()) WriteText(node, u"merge", context.StorePath(merge));
}

// A resource file that cannot be read is noted with the missing status and
// leaves an empty description; the project still opens.
void LoadOverlaySource(IXMLNode& node, TLoadContext& context, const char16_t* kind, Integer missingStatus,
                       UnicodeString& file, TOverlayInfo& info, UnicodeString& merge) {
  // The resolved path stays in file even if reading it fails below, so a project saved again still
  // names the missing resource.
  file = context.ResolveOther(ReadText(node, u"file"));
  UnicodeString error;
  if (!file.empty() && !LoadOverlayFile(file, kind, info, error)) {
    NoteResource(context, missingStatus, file);
    info = TOverlayInfo();
  }
  merge = context.ResolveOther(ReadText(node, u"merge"));
}

// Loads into locals first, so a failed load leaves the element's previous file and description as
// they were. LoadOverlaySource differs here: it keeps the new path and empties the description.
HRESULT LoadOverlayInto(const WideString& path, const char16_t* kind, const char16_t* what, UnicodeString& file,
                        TOverlayInfo& info) {
  return Guard([&] {
    TOverlayInfo loaded;
    UnicodeString error;
    if (!LoadOverlayFile(path, kind, loaded, error)) {
      ModelLog(u"cannot load the " + UnicodeString(what) + u" \"" + path + u"\": " + error);
      // The result tells a path with no file from a file that exists but cannot be read as this
      // kind, which gives E_FAIL.
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    file = path;
    info = std::move(loaded);
    return S_OK;
  });
}

// Draws the overlay's still picture from its description. The 0 passed to LoadPicture is the turn,
// which TPhoto::RenderFrame fills from EXIF; overlays have none.
bool RenderOverlayPicture(const TOverlayInfo& info, const char16_t* what, Integer width, Integer height,
                          TPicture& picture, UnicodeString& error) {
  if (info.Picture.empty()) {
    error = u"the " + UnicodeString(what) + u" has no picture";
    return false;
  }
  return LoadPicture(info.Picture, 0, width, height, picture, error);
}

// The path is stored without a check that the file exists. An empty path removes the merge
// picture, and SaveOverlaySource then writes no node for it.
HRESULT SetMergePictureOf(UnicodeString& merge, const WideString& path) {
  return Guard([&] {
    merge = path;
    return S_OK;
  });
}

HRESULT SetUnitAlpha(double& field, double value) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused along
  // with -0.1 and 1.1. The ends 0 and 1 are accepted.
  if (!(value >= 0 && value <= 1)) return E_INVALIDARG;
  field = value;
  return S_OK;
}

HRESULT SetFinite(double& field, double value) {
  if (!std::isfinite(value)) return E_INVALIDARG;
  field = value;
  return S_OK;
}
}  // namespace

// New clip art gets the same default length as a new photo. LoadFile does not touch stop_, so the
// resource's own duration is reported but not adopted.
TClipArt::TClipArt() { stop_ = DefaultPhotoLength; }

// Returns a new object that the caller must take over. CopyBaseTo covers the TElement part; a
// field added to TClipArt has to be copied here by hand, and also belongs in Save and Load.
TElement* TClipArt::CloneElement() const {
  auto* copy = new TClipArt;
  CopyBaseTo(*copy);
  copy->file_ = file_;
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  copy->x_ = x_;
  copy->y_ = y_;
  copy->scaleX_ = scaleX_;
  copy->scaleY_ = scaleY_;
  copy->rotation_ = rotation_;
  copy->alpha_ = alpha_;
  return copy;
}

void TClipArt::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  SaveOverlaySource(node, context, file_, mergePicture_);
  WriteFloat(node, u"x", x_);
  WriteFloat(node, u"y", y_);
  WriteFloat(node, u"scaleX", scaleX_);
  WriteFloat(node, u"scaleY", scaleY_);
  WriteFloat(node, u"rotation", rotation_);
  WriteFloat(node, u"alpha", alpha_);
}

void TClipArt::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  LoadOverlaySource(node, context, u"clipart", lsClipArtMissing, file_, info_, mergePicture_);
  // The fallbacks for absent values place the clip art at 400, 300 in its own size, unturned and
  // opaque.
  x_ = ReadFloat(node, u"x", 400);
  y_ = ReadFloat(node, u"y", 300);
  scaleX_ = ReadFloat(node, u"scaleX", 1);
  scaleY_ = ReadFloat(node, u"scaleY", 1);
  rotation_ = ReadFloat(node, u"rotation", 0);
  // An alpha outside the range is pulled in instead of failing the load: 1.5 becomes 1. SetAlpha
  // refuses the same value.
  alpha_ = std::clamp(ReadFloat(node, u"alpha", 1), 0.0, 1.0);
}

// Adds nothing to the list, unlike TPhoto, which lists its files. The overlay's paths are reached
// through VisitPaths instead.
void TClipArt::CollectFiles(std::vector<UnicodeString>&) const {}

// The time is ignored, so each moment gives the same picture. Position, scale, rotation and alpha
// are not applied here either; this is the bare resource picture.
bool TClipArt::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  return RenderOverlayPicture(info_, u"clip art", width, height, picture, error);
}

// Both paths are passed on even when empty, so a visitor has to cope with empty strings.
void TClipArt::VisitPaths(const TPathVisitor& visit) {
  visit(file_);
  visit(mergePicture_);
}

HRESULT TClipArt::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TClipArt::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TClipArt::SetMergePicture(const WideString& path) noexcept { return SetMergePictureOf(mergePicture_, path); }

// The size comes from the resource description and does not include scaleX_ and scaleY_. Both
// pointers are checked before either is written.
HRESULT TClipArt::GetNaturalSize(Integer* width, Integer* height) noexcept {
  if (!width || !height) return E_POINTER;
  *width = info_.Width;
  *height = info_.Height;
  return S_OK;
}

HRESULT TClipArt::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Picture); }
HRESULT TClipArt::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }
HRESULT TClipArt::GetX(double* value) noexcept { return PutOut(value, x_); }
HRESULT TClipArt::GetY(double* value) noexcept { return PutOut(value, y_); }
HRESULT TClipArt::GetScaleX(double* value) noexcept { return PutOut(value, scaleX_); }
HRESULT TClipArt::GetScaleY(double* value) noexcept { return PutOut(value, scaleY_); }
HRESULT TClipArt::GetRotation(double* value) noexcept { return PutOut(value, rotation_); }
HRESULT TClipArt::GetAlpha(double* value) noexcept { return PutOut(value, alpha_); }

HRESULT TClipArt::SetX(double value) noexcept { return SetFinite(x_, value); }
HRESULT TClipArt::SetY(double value) noexcept { return SetFinite(y_, value); }
// The comparison refuses zero, negative values and NaN; positive infinity passes it and is caught
// by SetFinite.
HRESULT TClipArt::SetScaleX(double value) noexcept { return value > 0 ? SetFinite(scaleX_, value) : E_INVALIDARG; }
HRESULT TClipArt::SetScaleY(double value) noexcept { return value > 0 ? SetFinite(scaleY_, value) : E_INVALIDARG; }
// Angles are kept as given and not wrapped, so 720 stays 720.
HRESULT TClipArt::SetRotation(double value) noexcept { return SetFinite(rotation_, value); }

HRESULT TClipArt::SetAlpha(double value) noexcept { return SetUnitAlpha(alpha_, value); }

// Replaces only the file and its description. Placement, alpha and merge picture carry over to the
// new resource.
HRESULT TClipArt::LoadFile(const WideString& path) noexcept {
  return LoadOverlayInto(path, u"clipart", u"clip art", file_, info_);
}

HRESULT TClipArt::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

TEffect::TEffect() { stop_ = DefaultPhotoLength; }

// The effect has no placement, so alpha is the only setting copied beside the source fields. As
// with clip art, the caller takes over the new object.
TElement* TEffect::CloneElement() const {
  auto* copy = new TEffect;
  CopyBaseTo(*copy);
  copy->file_ = file_;
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  copy->alpha_ = alpha_;
  return copy;
}

void TEffect::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  SaveOverlaySource(node, context, file_, mergePicture_);
  WriteFloat(node, u"alpha", alpha_);
}

void TEffect::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // The kind and the missing status must both be the effect ones: the first selects what
  // LoadOverlayFile reads, the second what is noted when it fails.
  LoadOverlaySource(node, context, u"effect", lsEffectMissing, file_, info_, mergePicture_);
  alpha_ = std::clamp(ReadFloat(node, u"alpha", 1), 0.0, 1.0);
}

void TEffect::CollectFiles(std::vector<UnicodeString>&) const {}

// Gives the effect's picture from its description, whatever the time. It fails with an error text
// when the description is empty, as it is after a missing resource.
bool TEffect::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  return RenderOverlayPicture(info_, u"effect", width, height, picture, error);
}

void TEffect::VisitPaths(const TPathVisitor& visit) {
  visit(file_);
  visit(mergePicture_);
}

HRESULT TEffect::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TEffect::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TEffect::SetMergePicture(const WideString& path) noexcept { return SetMergePictureOf(mergePicture_, path); }

HRESULT TEffect::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }
HRESULT TEffect::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Picture); }
// The name comes from the resource description, so it changes with LoadFile and is not written by
// Save.
HRESULT TEffect::GetName(WideString* name) noexcept { return PutOut(name, info_.Name); }
HRESULT TEffect::GetAlpha(double* value) noexcept { return PutOut(value, alpha_); }

HRESULT TEffect::SetAlpha(double value) noexcept { return SetUnitAlpha(alpha_, value); }

HRESULT TEffect::LoadFile(const WideString& path) noexcept {
  return LoadOverlayInto(path, u"effect", u"effect", file_, info_);
}

HRESULT TEffect::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

}  // namespace pm
