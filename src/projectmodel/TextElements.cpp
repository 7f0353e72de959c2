// Subtitles and menu texts.
#include "projectmodel/Elements.h"

#include <algorithm>

namespace pm {

// ---- Text --------------------------------------------------------------------------------

bool ParseEffectLength(const UnicodeString& xml, TMediaTime& length) {
  length = 0;
  try {
    IXMLDocumentPtr document = LoadXmlFromString(xml);
    IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
    if (!root || root->GetNodeName() != u"effect") return false;
    // An absent length counts as 0 and passes; a negative one makes the result false.
    length = ReadInt(*root, u"length", 0);
    return length >= 0;
  } catch (const Exception&) {
    // Malformed XML becomes a plain false, which TTextData::Load turns into its own
    // EProjectFormat.
    return false;
  }
}

UnicodeString TTextData::EditXml(Integer aspect, Integer width, Integer height) const {
  auto attr = [](const char16_t* name, const UnicodeString& value) {
    return UnicodeString(u" ") + name + u"=\"" + EscapeXmlText(value, true) + u"\"";
  };
  // The place in the caption space of the aspect asked for: 800 wide, 600
  // high for code 2, 450 for every other; a place kept for the other space
  // keeps its share of the height.
  auto spaceHeight = [](Integer code) { return code == 2 ? 600.0 : 450.0; };
  // A Y of 60 kept for code 2 and asked for with code 3 gives 60 * 450 / 600 = 45. X needs no such
  // step, as both spaces are 800 wide.
  const double y = Y * spaceHeight(aspect) / spaceHeight(Aspect);
  UnicodeString xml = u"<text";
  xml += attr(u"text", Text);
  xml += attr(u"aspect", IntToStr(aspect));
  xml += attr(u"x", FloatText(X));
  xml += attr(u"y", FloatText(float(y)));
  xml += attr(u"stageWidth", IntToStr(width));
  xml += attr(u"stageHeight", IntToStr(height));
  xml += attr(u"background", EditorPicture);
  xml += attr(u"font", FontName);
  xml += attr(u"size", IntToStr(FontSize));
  xml += attr(u"style", IntToStr(FontStyle));
  xml += attr(u"autoSize", AutoSize ? u"1" : u"0");
  xml += attr(u"color", ColorText(FontColor));
  xml += attr(u"wrap", WordWrap ? u"1" : u"0");
  xml += attr(u"align", IntToStr(Alignment));
  xml += attr(u"shadow", Shadow ? u"1" : u"0");
  xml += attr(u"shadowColor", ColorText(ShadowColor));
  xml += attr(u"shadowOpacity", IntToStr(ShadowOpacity));
  xml += attr(u"shadowBlur", IntToStr(ShadowBlur));
  xml += attr(u"shadowAngle", IntToStr(ShadowAngle));
  xml += attr(u"shadowDistance", IntToStr(ShadowDistance));
  xml += attr(u"halation", Halation ? u"1" : u"0");
  xml += attr(u"halationColor", ColorText(HalationColor));
  xml += attr(u"halationValue", IntToStr(HalationValue));
  if (Effect.empty()) return xml + u"/>";
  // The effect is XML itself, so it goes in as a child element without escaping; escaped, it would
  // arrive as mere text.
  return xml + u">" + Effect + u"</text>";
}

TMediaTime TTextData::NaturalDuration() const {
  if (Text.empty()) return EffectLength;
  // Ten characters give the effect's length plus 2 seconds plus 5,000,000 time units. An empty
  // text adds nothing, not even the 2 seconds.
  return EffectLength + 2 * MediaTimeUnitsPerSecond + static_cast<TMediaTime>(Text.size()) * 500'000;
}

// EffectLength is not written, because Load works it out again from Effect. Empty picture paths
// and an empty effect are left out and read back as empty. A new field needs a line here and one
// in Load under the same name.
void TTextData::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"text", Text);
  if (!EditorPicture.empty()) WriteText(node, u"editorPicture", context.StorePath(EditorPicture));
  if (!MergePicture.empty()) WriteText(node, u"merge", context.StorePath(MergePicture));
  WriteInt(node, u"aspect", Aspect);
  WriteFloat(node, u"x", X);
  WriteFloat(node, u"y", Y);
  WriteText(node, u"font", FontName);
  WriteInt(node, u"size", FontSize);
  WriteInt(node, u"style", FontStyle);
  WriteBool(node, u"autoSize", AutoSize);
  WriteColor(node, u"color", FontColor);
  WriteBool(node, u"wrap", WordWrap);
  WriteInt(node, u"align", Alignment);
  WriteBool(node, u"shadow", Shadow);
  WriteColor(node, u"shadowColor", ShadowColor);
  WriteInt(node, u"shadowOpacity", ShadowOpacity);
  WriteInt(node, u"shadowBlur", ShadowBlur);
  WriteInt(node, u"shadowAngle", ShadowAngle);
  WriteInt(node, u"shadowDistance", ShadowDistance);
  WriteBool(node, u"halation", Halation);
  WriteColor(node, u"halationColor", HalationColor);
  WriteInt(node, u"halationValue", HalationValue);
  if (!Effect.empty()) WriteText(node, u"effect", Effect);
}

// Each value has a default, so a node that lacks some of them still loads. Picture paths pass
// through ResolveOther, the counterpart of StorePath in Save.
void TTextData::Load(IXMLNode& node, TLoadContext& context) {
  Text = ReadText(node, u"text");
  EditorPicture = context.ResolveOther(ReadText(node, u"editorPicture"));
  MergePicture = context.ResolveOther(ReadText(node, u"merge"));
  Aspect = ReadInt32(node, u"aspect", 2);
  X = static_cast<float>(ReadFloat(node, u"x", 320));
  Y = static_cast<float>(ReadFloat(node, u"y", 10));
  FontName = ReadText(node, u"font", u"Arial");
  FontSize = std::max(1, ReadInt32(node, u"size", 24));
  // Numbers outside the range are pulled to its nearest end instead of failing the project: a
  // style of 20 becomes 15, and a size of 0 above becomes 1.
  FontStyle = std::clamp(ReadInt32(node, u"style", 0), 0, 15);
  AutoSize = ReadBool(node, u"autoSize", true);
  FontColor = ReadColor(node, u"color", 0xFFFFFFFF);
  WordWrap = ReadBool(node, u"wrap", true);
  Alignment = std::clamp(ReadInt32(node, u"align", 0), 0, 2);
  Shadow = ReadBool(node, u"shadow", false);
  ShadowColor = ReadColor(node, u"shadowColor", 0xFF000000);
  ShadowOpacity = ReadInt32(node, u"shadowOpacity", 50);
  ShadowBlur = ReadInt32(node, u"shadowBlur", 2);
  ShadowAngle = ReadInt32(node, u"shadowAngle", 45);
  ShadowDistance = ReadInt32(node, u"shadowDistance", 3);
  Halation = ReadBool(node, u"halation", false);
  HalationColor = ReadColor(node, u"halationColor", 0xFF000000);
  HalationValue = ReadInt32(node, u"halationValue", 0);
  Effect = ReadText(node, u"effect");
  // Cleared first, since the parser is not called for an empty effect and a length from an earlier
  // load would otherwise remain.
  EffectLength = 0;
  // No effect at all is fine, but one that cannot be read stops the load of this element with an
  // exception.
  if (!Effect.empty() && !ParseEffectLength(Effect, EffectLength)) throw EProjectFormat(u"bad text effect");
}

TElement* TSubtitle::CloneElement() const {
  auto* copy = new TSubtitle;
  // CopyBaseTo covers what TElement holds; what the subclass adds has to be copied by hand, here
  // the text together with its effect length.
  CopyBaseTo(*copy);
  copy->text_ = text_;
  return copy;
}

void TSubtitle::Save(IXMLNode& node, TSaveContext& context) const {
  // The base and the text write into the same node, so their names must not collide. Load reads
  // them back in the same order.
  TElement::Save(node, context);
  text_.Save(node, context);
}

void TSubtitle::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  text_.Load(node, context);
}

// Reports nothing: the editor and merge pictures of the text do not appear among the collected
// files.
void TSubtitle::CollectFiles(std::vector<UnicodeString>&) const {}

TElement* TMenuText::CloneElement() const {
  auto* copy = new TMenuText;
  CopyBaseTo(*copy);
  copy->text_ = text_;
  // A further field of this class has to be added here as well as in Save and Load, or copies and
  // saved projects lose it.
  copy->textKind_ = textKind_;
  return copy;
}

void TMenuText::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  text_.Save(node, context);
  WriteInt(node, u"textKind", textKind_);
}

void TMenuText::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  text_.Load(node, context);
  // A stored kind outside 0 to 2 is pulled into range, whereas SetTextKind refuses such a value
  // with E_INVALIDARG and keeps the old one.
  textKind_ = std::clamp(ReadInt32(node, u"textKind", 0), 0, 2);
}

void TMenuText::CollectFiles(std::vector<UnicodeString>&) const {}

HRESULT TMenuText::SetTextKind(Integer kind) noexcept {
  if (kind < 0 || kind > 2) return E_INVALIDARG;
  textKind_ = kind;
  return S_OK;
}

HRESULT TMenuText::GetTextKind(Integer* kind) noexcept { return PutOut(kind, textKind_); }

}  // namespace pm
