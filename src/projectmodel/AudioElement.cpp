// Audio clips.
#include "projectmodel/Elements.h"

#include <algorithm>

namespace pm {

// ---- Audio clip --------------------------------------------------------------------------

void TAudioClip::Reset() {
  // The out-point is clamped first and the in-point then against it, so that trimIn_ <= trimOut_
  // holds afterwards. With a source of 8000 and a trim of 9000 to 10000, both become 8000 and the
  // clip has no length. With a source length of 0 there is nothing to clamp to and the trim stays.
  const TMediaTime source = SourceLength();
  if (source > 0) {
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
  // Without a stored out-point the clip takes its own Length(), counted from the in-point, so the
  // base class has to load first. An empty trim passes the check below; stop_ then follows the
  // trim.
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

void TAudioClip::VisitPaths(const TPathVisitor& visit) { visit(source_.File); }

HRESULT TAudioClip::LoadFile(const WideString& path) noexcept {
  return Guard([&] { return TakeFile(path, TMediaKind::Audio, true); });
}

}  // namespace pm
