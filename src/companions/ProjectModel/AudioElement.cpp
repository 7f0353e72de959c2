// Audio clips.
#include "companions/ProjectModel/Elements.h"

#include <algorithm>

namespace pm {

// ---- Audio clip --------------------------------------------------------------------------

HRESULT TAudioClip::SetClip(TMediaTime start, TMediaTime stop) {
  // The upper bound applies when the source length is above 0; otherwise the stop goes unchecked.
  // The place on the timeline stays and the stop follows: start_ 100 with a clip of 20..50 gives
  // stop_ 130.
  if (start < 0 || stop <= start || (SourceLength() > 0 && stop > SourceLength())) return E_INVALIDARG;
  trimIn_ = start;
  trimOut_ = stop;
  stop_ = start_ + (stop - start);
  return S_OK;
}

// Keeps trimIn_ and lets the end give way: with trimIn_ 30 in a source of 100, a wanted length of
// 90 becomes 70 and trimOut_ 100.
void TAudioClip::Place(TMediaTime start, TMediaTime length) {
  if (length < 0) length = 0;
  if (SourceLength() > 0) length = std::min(length, SourceLength() - trimIn_);
  trimOut_ = trimIn_ + length;
  start_ = start;
  stop_ = start + length;
}

void TAudioClip::CutHead(TMediaTime amount) {
  // The clamp keeps trimIn_ from passing trimOut_. start_ stays, so a clip of 10..50 cut by 15
  // becomes 25..50 and ends 15 earlier.
  amount = std::clamp<TMediaTime>(amount, 0, trimOut_ - trimIn_);
  trimIn_ += amount;
  stop_ -= amount;
}

void TAudioClip::Reset() {
  const TMediaTime source = SourceLength();
  if (source > 0) {
    // The out point goes first because it bounds the in point: 120..150 in a source of 100 becomes
    // 100..100, an empty clip.
    trimOut_ = std::clamp<TMediaTime>(trimOut_, 0, source);
    trimIn_ = std::clamp<TMediaTime>(trimIn_, 0, trimOut_);
  }
  stop_ = start_ + (trimOut_ - trimIn_);
}

TElement* TAudioClip::CloneElement() const {
  auto* copy = new TAudioClip;
  CopyBaseTo(*copy);
  copy->audio_ = audio_;
  copy->source_ = source_;
  copy->trimIn_ = trimIn_;
  copy->trimOut_ = trimOut_;
  return copy;
}

void TAudioClip::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  WriteInt(node, u"trimIn", trimIn_);
  WriteInt(node, u"trimOut", trimOut_);
  IXMLNodePtr s = node.AddChild(u"sound");
  audio_.Save(*s);
}

void TAudioClip::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  const TMediaTime in = ReadInt(node, u"trimIn", 0);
  // A node without trimOut runs for Length() as it stands after the base load, so TElement::Load
  // has to come first.
  const TMediaTime out = ReadInt(node, u"trimOut", in + Length());
  if (in < 0 || out < in) throw EProjectFormat(u"bad trim of an audio clip");
  trimIn_ = in;
  trimOut_ = out;
  stop_ = start_ + (out - in);
  if (IXMLNodePtr s = FindChild(node, u"sound")) audio_.Load(*s);
}

void TAudioClip::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
}

HRESULT TAudioClip::GetFileName(WideString* path) noexcept { return PutOut(path, source_.File); }

HRESULT TAudioClip::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TMediaSource source;
    // The last argument also lets in a video that has a sound stream. Loading into a local leaves
    // the clip as it was on failure.
    const HRESULT hr = source.Load(path, TMediaKind::Audio, true);
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    trimIn_ = 0;
    trimOut_ = source_.Info.Duration;
    stop_ = start_ + trimOut_;
    return S_OK;
  });
}

HRESULT TAudioClip::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(source_.Open)); }
HRESULT TAudioClip::GetMediaInfo(TMediaInfo* info) noexcept { return PutOut(info, ToMediaInfo(source_.Info)); }
HRESULT TAudioClip::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, trimIn_); }
HRESULT TAudioClip::SetTrimIn(TMediaTime value) noexcept { return SetClip(value, trimOut_); }
HRESULT TAudioClip::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, trimOut_); }
// SetClip checks against the other end, so moving 10..20 to 30..40 needs the out point set first.
HRESULT TAudioClip::SetTrimOut(TMediaTime value) noexcept { return SetClip(trimIn_, value); }

}  // namespace pm
