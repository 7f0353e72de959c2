// Video clips and their filters.
#include "companions/ProjectModel/Elements.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/GdiPlus.h"

namespace pm {

// ---- Video -------------------------------------------------------------------------------

namespace {

// Fixed description of one filter. The first ParamCount entries of each array are in use; the rest
// stay null or 0 through aggregate initialization.
struct TFilterInfo {
  const char16_t* Name;
  Integer ParamCount;
  const char16_t* ParamNames[3];
  double Min[3];
  double Max[3];
  double Default[3];
};

// A row's position is the filter index taken by the interface methods and shared with filters_.
// Project files store the Name instead, so reordering rows keeps old files readable but shifts the
// callers' indexes, while renaming a row makes Load pass over filters saved under the old name.
const TFilterInfo kFilters[] = {
    {u"Brightness", 1, {u"Level"}, {-1}, {1}, {0}},
    {u"Contrast", 1, {u"Level"}, {0}, {2}, {1}},
    {u"Saturation", 1, {u"Level"}, {0}, {2}, {1}},
    {u"Sharpen", 1, {u"Amount"}, {0}, {1}, {0.5}},
    {u"Blur", 1, {u"Radius"}, {0}, {10}, {2}},
    {u"Denoise", 1, {u"Strength"}, {0}, {1}, {0.5}},
    {u"Gray", 0, {}, {}, {}, {}},
    {u"Sepia", 0, {}, {}, {}, {}},
    {u"Color balance", 3, {u"Red", u"Green", u"Blue"}, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
};
constexpr Integer kFilterCount = static_cast<Integer>(sizeof kFilters / sizeof kFilters[0]);

}  // namespace

// Gives filters_ one state per row of kFilters. The other methods index it after checking against
// kFilterCount alone, so its size must stay equal to that count.
TVideo::TVideo() {
  filters_.resize(kFilterCount);
  for (Integer i = 0; i < kFilterCount; ++i)
    for (int j = 0; j < 3; ++j) filters_[static_cast<size_t>(i)].Values[j] = kFilters[i].Default[j];
}

// Matches sound_ to the streams of the current source. An existing sound object is kept when the
// new file also has audio, so its settings survive a change of file.
void TVideo::ResetSound() {
  if (source_.Info.AudioStreams <= 0) {
    sound_.Reset();
  } else if (!sound_) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
  }
}

TElement* TVideo::CloneElement() const {
  auto* copy = new TVideo;
  CopyVisualTo(*copy);
  copy->source_ = source_;
  copy->trimIn_ = trimIn_;
  copy->trimOut_ = trimOut_;
  copy->cropMode_ = cropMode_;
  std::copy(std::begin(cropRect_), std::end(cropRect_), copy->cropRect_);
  copy->rotateFlip_ = rotateFlip_;
  copy->backgroundPicture_ = backgroundPicture_;
  copy->backgroundColor_ = backgroundColor_;
  copy->filters_ = filters_;
  // The copy gets its own sound object holding the same settings; sharing the pointer would let
  // edits of one clip's sound change the other's.
  if (sound_) {
    copy->sound_ = TComPtr<TVideoSound>(new TVideoSound);
    copy->sound_->audio_ = sound_->audio_;
  }
  return copy;
}

void TVideo::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  WriteInt(node, u"trimIn", trimIn_);
  WriteInt(node, u"trimOut", trimOut_);
  if (rotateFlip_ != 0) WriteInt(node, u"rotateFlip", rotateFlip_);
  // Testing right and bottom is enough to notice a rectangle set through SetCropRect, because
  // there both must exceed a left and top of at least 0.
  if (cropMode_ != 0 || cropRect_[2] != 0 || cropRect_[3] != 0) {
    IXMLNodePtr crop = node.AddChild(u"crop");
    WriteInt(*crop, u"mode", cropMode_);
    WriteInt(*crop, u"left", cropRect_[0]);
    WriteInt(*crop, u"top", cropRect_[1]);
    WriteInt(*crop, u"right", cropRect_[2]);
    WriteInt(*crop, u"bottom", cropRect_[3]);
  }
  IXMLNodePtr bg = node.AddChild(u"background");
  WriteText(*bg, u"picture", context.StorePath(backgroundPicture_));
  WriteColor(*bg, u"color", backgroundColor_);
  for (Integer i = 0; i < kFilterCount; ++i) {
    const TFilterState& f = filters_[static_cast<size_t>(i)];
    // A filter that is off is still written when a parameter differs from its default, so the
    // user's setting is not lost. Blur off with radius 5 is saved; Blur off with radius 2 is
    // skipped, and Load then leaves the constructor's values in place.
    bool changed = f.Enabled;
    for (int j = 0; j < kFilters[i].ParamCount; ++j) changed = changed || f.Values[j] != kFilters[i].Default[j];
    if (!changed) continue;
    IXMLNodePtr filter = node.AddChild(u"filter");
    WriteText(*filter, u"name", kFilters[i].Name);
    WriteBool(*filter, u"on", f.Enabled);
    // Parameters are stored by position, not by ParamNames, so Load must use the same three names
    // and the order of parameters within a filter is part of the file format.
    static const char16_t* names[3] = {u"p0", u"p1", u"p2"};
    for (int j = 0; j < kFilters[i].ParamCount; ++j) WriteFloat(*filter, names[j], f.Values[j]);
  }
  if (sound_) {
    IXMLNodePtr s = node.AddChild(u"sound");
    sound_->audio_.Save(*s);
  }
  SaveVisual(node, context);
}

void TVideo::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  const TMediaTime in = ReadInt(node, u"trimIn", 0);
  // Without a saved trimOut the clip runs from trimIn for the element's present length.
  const TMediaTime out = ReadInt(node, u"trimOut", in + Length());
  // Equal trim points are accepted and give a clip of length 0. The test comes before the trim
  // members are assigned, so a refused pair leaves them unchanged.
  if (in < 0 || out < in) throw EProjectFormat(u"bad trim of a video");
  trimIn_ = in;
  trimOut_ = out;
  // The end on the timeline is derived again from the trim, so the two lengths agree: start 1000
  // with trim 200 to 700 gives stop 1500.
  stop_ = start_ + (out - in);
  // Out-of-range values from a file are pulled into range, where SetRotateFlip would refuse them.
  rotateFlip_ = std::clamp(ReadInt32(node, u"rotateFlip", 0), 0, 7);
  if (IXMLNodePtr crop = FindChild(node, u"crop")) {
    cropMode_ = std::clamp(ReadInt32(*crop, u"mode", 0), 0, 3);
    cropRect_[0] = ReadInt32(*crop, u"left", 0);
    cropRect_[1] = ReadInt32(*crop, u"top", 0);
    cropRect_[2] = ReadInt32(*crop, u"right", 0);
    cropRect_[3] = ReadInt32(*crop, u"bottom", 0);
  }
  if (IXMLNodePtr bg = FindChild(node, u"background")) {
    backgroundPicture_ = context.ResolveOther(ReadText(*bg, u"picture"));
    backgroundColor_ = ReadColor(*bg, u"color", 0xFF000000);
  }
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"filter") continue;
    const UnicodeString name = ReadText(*child, u"name");
    for (Integer i = 0; i < kFilterCount; ++i) {
      // A name that matches no row is ignored, and if a filter appears twice the later node wins.
      if (name != kFilters[i].Name) continue;
      TFilterState& f = filters_[static_cast<size_t>(i)];
      f.Enabled = ReadBool(*child, u"on", false);
      static const char16_t* names[3] = {u"p0", u"p1", u"p2"};
      for (int j = 0; j < kFilters[i].ParamCount; ++j)
        f.Values[j] = std::clamp(ReadFloat(*child, names[j], kFilters[i].Default[j]), kFilters[i].Min[j],
                                 kFilters[i].Max[j]);
    }
  }
  // Here the saved node decides whether there is a sound object, not the stream count that
  // ResetSound uses.
  sound_.Reset();
  if (IXMLNodePtr s = FindChild(node, u"sound")) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
    sound_->audio_.Load(*s);
  }
  LoadVisual(node, context);
}

void TVideo::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
  if (!backgroundPicture_.empty()) files.push_back(backgroundPicture_);
}

// Renders the frame at a time counted from the clip's start: with trimIn_ at 5 s, time 2 s reads
// the file at 7 s. Trim, crop rectangle and rotation are applied here; filters and background are
// not.
bool TVideo::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  if (source_.File.empty()) {
    error = u"the video has no file";
    return false;
  }
  // An empty or inverted rectangle, including the all-zero one, means no crop.
  const bool crop = cropRect_[2] > cropRect_[0] && cropRect_[3] > cropRect_[1];
  // Cropped frames are decoded at full size and cut afterwards.
  const Integer maxW = crop ? 0 : (SwapsSides(rotateFlip_) ? height : width);
  // The limits apply before turning, so they are exchanged when the turn swaps the sides: a 640 by
  // 360 target decodes within 360 by 640.
  const Integer maxH = crop ? 0 : (SwapsSides(rotateFlip_) ? width : height);
  if (!DecodeVideoFrame(source_.File, trimIn_ + time, maxW, maxH, picture, error)) return false;
  // Cropping precedes rotation because the rectangle refers to the frame as stored in the file,
  // not as shown.
  if (crop) CropPicture(picture, cropRect_[0], cropRect_[1], cropRect_[2], cropRect_[3], source_.Info.Width,
                        source_.Info.Height);
  if (rotateFlip_ != 0) RotateFlip(picture, rotateFlip_);
  return true;
}

HRESULT TVideo::GetWidth(Integer* width) noexcept { return PutOut(width, source_.Info.Width); }
HRESULT TVideo::GetHeight(Integer* height) noexcept { return PutOut(height, source_.Info.Height); }

HRESULT TVideo::GetAudio(IAudio** audio) noexcept { return PutRef<IAudio>(audio, sound_.Get()); }

HRESULT TVideo::GetCropMode(Integer* mode) noexcept { return PutOut(mode, cropMode_); }

HRESULT TVideo::GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept {
  // All four pointers are checked before the first write, so a failed call leaves the caller's
  // variables untouched.
  if (!left || !top || !right || !bottom) return E_POINTER;
  *left = cropRect_[0];
  *top = cropRect_[1];
  *right = cropRect_[2];
  *bottom = cropRect_[3];
  return S_OK;
}

HRESULT TVideo::SetCropMode(Integer mode) noexcept {
  if (mode < 0 || mode > 3) return E_INVALIDARG;
  cropMode_ = mode;
  return S_OK;
}

// Four zeros remove the crop. Otherwise the rectangle must have a positive area and no negative
// corner: 10, 10, 10, 50 is refused because its width is 0.
HRESULT TVideo::SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept {
  const bool none = left == 0 && top == 0 && right == 0 && bottom == 0;
  if (!none && (left < 0 || top < 0 || right <= left || bottom <= top)) return E_INVALIDARG;
  cropRect_[0] = left;
  cropRect_[1] = top;
  cropRect_[2] = right;
  cropRect_[3] = bottom;
  return S_OK;
}

HRESULT TVideo::GetFrameRate(double* rate) noexcept { return PutOut(rate, source_.Info.FrameRate); }
HRESULT TVideo::GetAudioStreamCount(Integer* count) noexcept { return PutOut(count, source_.Info.AudioStreams); }

HRESULT TVideo::SetRotateFlip(Integer value) noexcept {
  if (value < 0 || value > 7) return E_INVALIDARG;
  rotateFlip_ = value;
  return S_OK;
}

HRESULT TVideo::GetRotateFlip(Integer* value) noexcept { return PutOut(value, rotateFlip_); }
HRESULT TVideo::HasAudio(WordBool* has) noexcept { return PutOut(has, ToWordBool(source_.Info.AudioStreams > 0)); }
HRESULT TVideo::GetBackgroundPicture(WideString* path) noexcept { return PutOut(path, backgroundPicture_); }

HRESULT TVideo::SetBackgroundPicture(const WideString& path) noexcept {
  // Assigning the string can allocate and throw, and an exception leaving a noexcept method would
  // end the program, so the work runs inside Guard.
  return Guard([&] {
    backgroundPicture_ = path;
    return S_OK;
  });
}

HRESULT TVideo::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

HRESULT TVideo::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  return S_OK;
}

HRESULT TVideo::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    const HRESULT hr = TakeFile(path, TMediaKind::Video);
    // Runs after a successful TakeFile, as ResetSound reads source_.Info; on failure the present
    // sound object stays.
    if (SUCCEEDED(hr)) ResetSound();
    return hr;
  });
}

HRESULT TVideo::GetCount(Integer* count) noexcept { return PutOut(count, kFilterCount); }

HRESULT TVideo::GetName(Integer index, WideString* name) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(kFilters[index].Name));
}

HRESULT TVideo::IsEnabled(Integer index, WordBool* enabled) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(enabled, ToWordBool(filters_[static_cast<size_t>(index)].Enabled));
}

HRESULT TVideo::GetParamCount(Integer index, Integer* count) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(count, kFilters[index].ParamCount);
}

// Returns three values whatever the filter; those beyond paramCount are 0. An untouched Blur gives
// count 1 and values 2, 0, 0.
HRESULT TVideo::GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) noexcept {
  if (!paramCount || !p0 || !p1 || !p2) return E_POINTER;
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  const TFilterState& f = filters_[static_cast<size_t>(index)];
  *paramCount = kFilters[index].ParamCount;
  *p0 = f.Values[0];
  *p1 = f.Values[1];
  *p2 = f.Values[2];
  return S_OK;
}

HRESULT TVideo::GetParamName(Integer index, Integer param, WideString* name) noexcept {
  // The index is tested first because the last condition reads kFilters[index]. Filters without
  // parameters, such as Gray, refuse every param.
  if (index < 0 || index >= kFilterCount || param < 0 || param >= kFilters[index].ParamCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(kFilters[index].ParamNames[param]));
}

HRESULT TVideo::Enable(Integer index, WordBool enabled) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  // Any nonzero value turns the filter on; its parameters are kept either way.
  filters_[static_cast<size_t>(index)].Enabled = enabled != 0;
  return S_OK;
}

// Arguments beyond the filter's ParamCount are ignored, which keeps the unused values at 0.
HRESULT TVideo::SetParams(Integer index, double p0, double p1, double p2) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  const double values[3] = {p0, p1, p2};
  TFilterState& f = filters_[static_cast<size_t>(index)];
  for (int j = 0; j < kFilters[index].ParamCount; ++j) {
    // NaN would pass through std::clamp unchanged, so values that are not finite become the
    // default first. For Blur, 25 is clamped to 10, but infinity gives 2.
    const double v = std::isfinite(values[j]) ? values[j] : kFilters[index].Default[j];
    f.Values[j] = std::clamp(v, kFilters[index].Min[j], kFilters[index].Max[j]);
  }
  return S_OK;
}

}  // namespace pm
