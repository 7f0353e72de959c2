// Video clips and their filters.
#include "projectmodel/Elements.h"

#include <algorithm>
#include <cmath>

#include "gdiplus/GdiPlus.h"

namespace pm {

// ---- Video -------------------------------------------------------------------------------

TVideo::TVideo() = default;

// Keeps a sound object only while the file has audio streams. One that exists already is kept, so
// its settings and references held elsewhere survive a change to another file with sound.
void TVideo::ResetSound() {
  if (source_.Info.AudioStreams <= 0) {
    sound_.Reset();
  } else if (!sound_) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
  }
}

// The copy gets a sound object of its own with the same settings; sharing the pointer would let a
// change to one clip's sound reach the other.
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
  // Left and top need no test: SetCropRect accepts either all zeros or a rectangle whose right and
  // bottom are above zero.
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
  filters_.Save(node);
  if (sound_) {
    IXMLNodePtr s = node.AddChild(u"sound");
    sound_->audio_.Save(*s);
  }
  SaveVisual(node, context);
}

// The base part is read first, because the trim below relies on the start and length it sets.
void TVideo::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  const TMediaTime in = ReadInt(node, u"trimIn", 0);
  // Without a stored end the clip plays its stored length: a trim-in of 2000 and a length of 5000
  // give 7000.
  const TMediaTime out = ReadInt(node, u"trimOut", in + Length());
  if (in < 0 || out < in) throw EProjectFormat(u"bad trim of a video");
  trimIn_ = in;
  trimOut_ = out;
  // The trim decides the length and overrides the stop read by the base: a start of 1000 with a
  // trim from 2000 to 7000 stops at 6000.
  stop_ = start_ + (out - in);
  // Pulled into the range SetRotateFlip accepts, so a stray value in the file does not end the
  // load; the crop mode is treated alike.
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
  filters_.Load(node);
  // Here the sound follows the stored node, not the file's stream count; dropping the old object
  // first means that no node leaves no sound.
  sound_.Reset();
  if (IXMLNodePtr s = FindChild(node, u"sound")) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
    sound_->audio_.Load(*s);
  }
  LoadVisual(node, context);
}

// Lists only paths that are set, while VisitPaths hands over both members even when empty, and
// also covers the paths of the visual base.
void TVideo::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
  if (!backgroundPicture_.empty()) files.push_back(backgroundPicture_);
}

void TVideo::VisitPaths(const TPathVisitor& visit) {
  VisitVisualPaths(visit);
  visit(source_.File);
  visit(backgroundPicture_);
}

// The time counts from the clip's start, so the trim-in is added to find the place in the file.
// The picture is decoded, then cropped, then turned; the crop rectangle therefore refers to the
// picture before it is turned.
bool TVideo::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  if (source_.File.empty()) {
    error = u"the video has no file";
    return false;
  }
  // A rectangle without area, such as the all-zero one, means no crop. The crop mode plays no part
  // here.
  const bool crop = cropRect_[2] > cropRect_[0] && cropRect_[3] > cropRect_[1];
  // Cropped frames are decoded at full size and cut afterwards.
  const Integer maxW = crop ? 0 : (SwapsSides(rotateFlip_) ? height : width);
  // Turning comes after decoding, so the limits are exchanged when it swaps the sides: for an
  // output of 1920 by 1080 the frame is decoded within 1080 by 1920 and fits once turned.
  const Integer maxH = crop ? 0 : (SwapsSides(rotateFlip_) ? width : height);
  if (!DecodeVideoFrame(source_.File, trimIn_ + time, maxW, maxH, picture, error)) return false;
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

// Four zeros remove the crop. Anything else must start at or above zero and have an area, so 0, 0,
// 0, 100 is refused and the old rectangle stays.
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
// Goes by the file's streams, whereas GetAudio hands out the sound object.
HRESULT TVideo::HasAudio(WordBool* has) noexcept { return PutOut(has, ToWordBool(source_.Info.AudioStreams > 0)); }
HRESULT TVideo::GetBackgroundPicture(WideString* path) noexcept { return PutOut(path, backgroundPicture_); }

HRESULT TVideo::SetBackgroundPicture(const WideString& path) noexcept {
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
    // ResetSound reads the stream count of the current source, so it runs only after the new file
    // was taken; a failed load leaves the sound object untouched.
    if (SUCCEEDED(hr)) ResetSound();
    return hr;
  });
}

}  // namespace pm
