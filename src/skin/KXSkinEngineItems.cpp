// Skin records, images, states, parts, slices and items, and the skin files they are read from.
#include "skin/KXSkinEngine.h"

#include "skin/KXCommon.h"
#include "skin/KXSkinEngineInternal.h"
#include "platform/vcl/Controls.h"

namespace {

// ---- Reading helpers --------------------------------------------------------------------------
bool HasAttr(IXMLNode& node, const char16_t* name) { return node.GetAttributeNode(name).get() != nullptr; }
UnicodeString Attr(IXMLNode& node, const char16_t* name) { return node.GetAttribute(name); }
// Text that is not a whole number yields def, so a mistyped number in a skin reads the same as one
// left out.
Integer IntAttr(IXMLNode& node, const char16_t* name, Integer def) { return StrToIntDef(Attr(node, name), def); }
bool BoolAttr(IXMLNode& node, const char16_t* name, bool def) { return StrToBoolDef(Attr(node, name), def); }
// StringToColor throws on text it cannot convert. The catch turns that into def, so one bad colour
// does not stop the rest of the skin from being read.
TColor ColorText(const UnicodeString& text, TColor def) {
  if (text.empty()) return def;
  try {
    return StringToColor(text);
  } catch (...) {
    return def;
  }
}
TColor ColorAttr(IXMLNode& node, const char16_t* name, TColor def) { return ColorText(Attr(node, name), def); }
bool IsElement(IXMLNode& node) { return node.GetNodeType() == ELEMENT_NODE; }
bool NameIs(IXMLNode& node, const char16_t* name) { return SameText(node.GetNodeName(), name); }

// Every element child, in document order.
template <class F>
void ForEachElement(IXMLNode& parent, F&& f) {
  // The next sibling is taken from child after f has run, so f must not detach the node it is
  // given. Text and comment nodes are skipped.
  for (IXMLNodePtr child = parent.GetFirstChild(); child; child = child->GetNextSibling())
    if (IsElement(*child)) f(*child);
}

// Callers cast the returned position straight to a style or kind code, so the order of the words
// is part of the contract: a word inserted in the middle shifts the codes after it. Unknown and
// empty text both give def.
int WordIndex(const UnicodeString& text, std::initializer_list<const char16_t*> words, int def) {
  int i = 0;
  for (const char16_t* w : words) {
    if (SameText(text, w)) return i;
    ++i;
  }
  return def;
}

// One table serves two attributes, FillMode with its words and Stretch with True or False:
// Stretch="True" becomes 2, just like FillMode="stretch". Unknown text gives 0, which stays
// distinct from an explicit "none", which is 1.
int FillModeCode(const UnicodeString& t) {
  if (SameText(t, u"none") || SameText(t, u"False")) return 1;
  if (SameText(t, u"stretch") || SameText(t, u"True")) return 2;
  if (SameText(t, u"center")) return 3;
  if (SameText(t, u"tile")) return 4;
  if (SameText(t, u"HCenterTile")) return 5;
  if (SameText(t, u"VCenterTile")) return 6;
  return 0;
}

// Attributes that are absent leave the part as it was. The colour is handled first because it
// implies mode 1, which an explicit TransparentMode may then replace: a colour together with
// "Alpha" ends as mode 2 with the colour still stored.
void ReadTransparency(IXMLNode& node, TSkinItemPart& part) {
  if (HasAttr(node, u"TransparentColor")) {
    part.TransparentColor = ColorAttr(node, u"TransparentColor", 0xFF00FF);
    part.TransparentMode = 1;
  }
  if (HasAttr(node, u"TransparentMode")) {
    const UnicodeString m = Attr(node, u"TransparentMode");
    part.TransparentMode = SameText(m, u"Mask") ? 1 : SameText(m, u"Alpha") ? 2 : 0;
  }
}

// Only records where the image is to be found; the image is asked for later, through
// TSkinImageRef::GetImage.
void ReadImageRef(IXMLNode& node, TSkinImageRef& ref, TKXSkinEngine* engine, const UnicodeString& folder) {
  ref.Name = Attr(node, u"Name");
  ref.Type = Attr(node, u"Type");
  ref.Engine = engine;
  ref.Folder = folder;
}

// ScaleForScreenDPI changes its argument in place. v is a by-value parameter, so the caller's
// number is untouched and the result has to be taken from the return value.
int Scaled(int v, bool scale) {
  if (scale) ScaleForScreenDPI(v);
  return v;
}

}  // namespace

using kxskinengine::ExtOf;
using kxskinengine::PathPart;

// ---- Records --------------------------------------------------------------------------------------
void TBorderMargins::Read(IXMLNode& node) {
  // Scale has to be read before the edges, since each of them is scaled according to it. When the
  // attribute is absent, DefaultScale decides, so it must be set before Read is called.
  Scale = BoolAttr(node, u"Scale", DefaultScale);
  Left = Scaled(IntAttr(node, u"Left", 0), Scale);
  Top = Scaled(IntAttr(node, u"Top", 0), Scale);
  Right = Scaled(IntAttr(node, u"Right", 0), Scale);
  Bottom = Scaled(IntAttr(node, u"Bottom", 0), Scale);
}

void TSkinItemPos::Read(IXMLNode& node) {
  // The default 9 lies outside the placements 0 to 8. ApplyToControl then leaves the control's
  // position alone, while CalcRect falls back to the top left corner.
  RelPos = static_cast<Byte>(IntAttr(node, u"RelPos", 9));
  Scale = BoolAttr(node, u"Scale", true);
  X = Scaled(IntAttr(node, u"X", 0), Scale);
  Y = Scaled(IntAttr(node, u"Y", 0), Scale);
  X2 = Scaled(IntAttr(node, u"X2", 0), Scale);
  Y2 = Scaled(IntAttr(node, u"Y2", 0), Scale);
  Width = Scaled(IntAttr(node, u"Width", 0), Scale);
  Height = Scaled(IntAttr(node, u"Height", 0), Scale);
}

// X and Y are distances from the edges the placement is tied to, and X2 and Y2 are the distances
// on the far side when it stretches. Codes 0 to 3 are the corners, 4 to 7 stretch in one direction
// and 8 in both. In a 200 by 100 parent at the origin, RelPos 3 with X 10, Y 5, Width 50 and
// Height 20 gives (140, 75, 190, 95). Nothing is clamped, so a parent smaller than the two
// distances yields an inverted rectangle.
TRect TSkinItemPos::CalcRect(const TRect& p) const {
  const int W = Width, H = Height;
  switch (RelPos) {
    case 1: return TRect(p.Right - X - W, p.Top + Y, p.Right - X, p.Top + Y + H);
    case 2: return TRect(p.Left + X, p.Bottom - Y - H, p.Left + X + W, p.Bottom - Y);
    case 3: return TRect(p.Right - X - W, p.Bottom - Y - H, p.Right - X, p.Bottom - Y);
    case 4: return TRect(p.Left + X, p.Top + Y, p.Left + X + W, p.Bottom - Y2);
    case 5: return TRect(p.Left + X, p.Top + Y, p.Right - X2, p.Top + Y + H);
    case 6: return TRect(p.Right - X - W, p.Top + Y, p.Right - X, p.Bottom - Y2);
    case 7: return TRect(p.Left + X, p.Bottom - Y - H, p.Right - X2, p.Bottom - Y);
    case 8: return TRect(p.Left + X, p.Top + Y, p.Right - X2, p.Bottom - Y2);
    default: return TRect(p.Left + X, p.Top + Y, p.Left + X + W, p.Top + Y + H);
  }
}

void TSkinItemPos::ApplyToControl(TControl* control) const {
  if (!control) return;
  TWinControl* parent = control->Parent();
  // A zero Width or Height means not given, and the control keeps its own size in that direction.
  int w = Width ? Width : control->Width();
  int h = Height ? Height : control->Height();
  // Without a parent or a usable placement there is nothing to align to, so at most the size
  // changes. The test on RelPos also keeps the index into the nine-entry table below in range.
  if (!parent || !IsDefined() || RelPos > 8) {
    if (Width || Height) control->SetBounds(control->Left(), control->Top(), w, h);
    return;
  }
  // Indexed by RelPos, so the order must match the cases of CalcRect. An axis with both of its
  // anchors is one that stretches.
  static const TAnchors anchors[9] = {
      {akLeft, akTop},          {akTop, akRight},         {akLeft, akBottom},
      {akRight, akBottom},      {akLeft, akTop, akBottom}, {akLeft, akTop, akRight},
      {akTop, akRight, akBottom}, {akLeft, akRight, akBottom}, {akLeft, akTop, akRight, akBottom}};
  const TAnchors a = anchors[RelPos];
  control->SetAnchors(a);
  int left = control->Left(), top = control->Top();
  if (a.Contains(akLeft)) left = X;
  if (a.Contains(akTop)) top = Y;
  const int cw = parent->ClientWidth(), ch = parent->ClientHeight();
  // With a client width of 300, X 10 and X2 20, a control anchored on both sides gets left 10 and
  // width 270. Anchored on the right alone with width 80 it gets left 210, because X is then
  // counted from the right edge.
  if (a.Contains(akRight)) {
    if (a.Contains(akLeft)) {
      left = X;
      w = cw - X2 - X;
    } else {
      left = cw - w - X;
    }
  }
  // The same rule vertically: Y counts from the bottom when only akBottom is set, and Y2 matters
  // only when the height stretches.
  if (a.Contains(akBottom)) {
    if (a.Contains(akTop)) {
      top = Y;
      h = ch - Y2 - Y;
    } else {
      top = ch - h - Y;
    }
  }
  control->SetBounds(left, top, w, h);
}

void TSkinFont::Read(IXMLNode& node) {
  Name = Attr(node, u"Name");
  Size = IntAttr(node, u"Size", 0);
  Color = ColorAttr(node, u"Color", clNone);
  Integer cs = 0;
  const UnicodeString csText = Attr(node, u"Charset");
  // The charset may be given as the name of a constant or as a number. Anything else ends as 0,
  // which AssignToFont takes as not set.
  if (!IdentToCharset(csText, cs)) cs = StrToIntDef(csText, 0);
  Charset = static_cast<Byte>(cs);
  // The styles are found as substrings of the lowercased text, so separators, brackets and
  // prefixes do not matter: "[fsBold, fsItalic]" sets both.
  const UnicodeString st = LowerCase(Attr(node, u"Style"));
  Style = TFontStyles();
  if (st.find(u"bold") != UnicodeString::npos) Style.Include(fsBold);
  if (st.find(u"italic") != UnicodeString::npos) Style.Include(fsItalic);
  if (st.find(u"underline") != UnicodeString::npos) Style.Include(fsUnderline);
  if (st.find(u"strikeout") != UnicodeString::npos) Style.Include(fsStrikeOut);
  // Set even when the node has no Style attribute, so a font that was read also switches styles
  // off on its target. Only a font that was never read leaves the target's style alone.
  StyleSet = true;
  // TSkinItemState::Read checks this flag to decide whether a state still needs the font of its
  // part.
  Loaded = true;
}

// Fields at their unset value (empty name, clNone, size 0, charset 0) are passed over, so the
// target keeps its own setting for them.
void TSkinFont::AssignToFont(TFont* font) const {
  if (!font) return;
  if (!Name.empty()) font->SetName(Name);
  if (Color != clNone) font->SetColor(Color);
  if (Size != 0) font->SetSize(Size);
  if (StyleSet) font->SetStyle(Style);
  if (Charset != 0) font->SetCharset(Charset);
}

void TSkinPen::Read(IXMLNode& node) {
  Color = ColorAttr(node, u"Color", clNone);
  // The words stand in the order of TPenStyle, because AssignTo casts the index back to that type.
  // Unknown text means solid.
  Style = static_cast<Byte>(WordIndex(Attr(node, u"Style"),
                                      {u"solid", u"dash", u"dot", u"dashdot", u"dashdotdot", u"clear",
                                       u"insideframe", u"userstyle", u"alternate"},
                                      0));
  Width = IntAttr(node, u"Width", 1);
}

void TSkinPen::AssignTo(TPen* pen) const {
  if (!pen) return;
  if (Color != clNone) pen->SetColor(Color);
  // Unlike the colour, style and width have no unset value and are written on each call.
  pen->SetStyle(static_cast<TPenStyle>(Style));
  pen->SetWidth(Width);
}

void TSkinBrush::Read(IXMLNode& node) {
  Color = ColorAttr(node, u"Color", clNone);
  // Same scheme as the pen: the word order follows TBrushStyle, and the index is cast back in
  // AssignTo.
  Style = static_cast<Byte>(WordIndex(
      Attr(node, u"Style"),
      {u"solid", u"clear", u"horizontal", u"vertical", u"fdiagonal", u"bdiagonal", u"cross", u"diagcross"}, 0));
}

void TSkinBrush::AssignTo(TBrush* brush) const {
  if (!brush) return;
  if (Color != clNone) brush->SetColor(Color);
  brush->SetStyle(static_cast<TBrushStyle>(Style));
}

void TSkinFrames::Read(IXMLNode& node) {
  Left = BoolAttr(node, u"left", false);
  Top = BoolAttr(node, u"top", false);
  Right = BoolAttr(node, u"right", false);
  Bottom = BoolAttr(node, u"bottom", false);
}

void TSkinShadow::Read(IXMLNode& node) {
  const UnicodeString st = Attr(node, u"style");
  // A missing style counts as "offset" and gives 1, "double" gives 2, and a word that is neither
  // gives 0.
  Style = (st.empty() || SameText(st, u"offset")) ? 1 : SameText(st, u"double") ? 2 : 0;
  X = IntAttr(node, u"X", 0);
  Y = IntAttr(node, u"Y", 0);
  X2 = IntAttr(node, u"X2", 0);
  Y2 = IntAttr(node, u"Y2", 0);
  Color = ColorAttr(node, u"Color", clNone);
  Color2 = ColorAttr(node, u"Color2", clNone);
}

void TSkinControlShape::Read(IXMLNode& node) {
  const UnicodeString t = Attr(node, u"type");
  ShapeType = SameText(t, u"Rect")        ? kxtRect
              : SameText(t, u"RoundRect") ? kxtRoundRect
              : SameText(t, u"Ellipse")   ? kxtEllipse
              : SameText(t, u"Auto")      ? kxtAuto
                                          : kxtNormal;
  // Width and height are read for the rounded rectangle alone; for the other shapes the fields
  // keep the values they had.
  if (ShapeType == kxtRoundRect) {
    Width = IntAttr(node, u"width", 0);
    Height = IntAttr(node, u"height", 0);
  }
}

void TSkinAnimation::Read(IXMLNode& node) {
  FrameCount = IntAttr(node, u"FrameCount", 1);
  FrameDelay = IntAttr(node, u"FrameDelay", 10);
  const UnicodeString a = Attr(node, u"Arrange");
  // Only an absent Arrange or "Horizontal" means horizontal; other text counts as vertical.
  Vertical = !(a.empty() || SameText(a, u"Horizontal"));
}

// ---- Images -------------------------------------------------------------------------------------------
TGraphic* TSkinImageRef::GetImage(int kind) const {
  if (Name.empty() || !Engine) return nullptr;
  return Engine->GetCachedImage(*this, kind);
}

// Null when there is no image, and also when the graphic found is not a TBitmap, so callers have
// to test the result.
TBitmap* TSkinImageRef::GetBitmap() const { return dynamic_cast<TBitmap*>(GetImage(1)); }

// ---- States -------------------------------------------------------------------------------------------
TSkinItemState::TSkinItemState(TSkinItem* item, TSkinItemPart* part) : item_(item), part_(part) {}

// Copies the look of a state onto another part. The item comes from the new part, so the copy
// resolves through its new owner. regionData_ is left out on purpose of ownership: each state
// frees its own in the destructor, and a shared pointer would be freed twice.
TSkinItemState::TSkinItemState(const TSkinItemState& o, TSkinItemPart* part)
    : SourceMargins(o.SourceMargins), DestMargins(o.DestMargins), Spaces(o.Spaces), Font(o.Font), Pen(o.Pen),
      Brush(o.Brush), Frames(o.Frames), Shadow(o.Shadow), Animation(o.Animation), Left(o.Left), Top(o.Top),
      Right(o.Right), Bottom(o.Bottom), Color(o.Color), Alignment(o.Alignment), DrawKind(o.DrawKind),
      Gray(o.Gray), item_(part ? part->Item() : o.item_), part_(part) {}

TSkinItemState::~TSkinItemState() { FreeRegionData(regionData_); }

// Reads one state of a part. prev is the state read just before it, or null for the first; it
// supplies margins and font as starting values, and the position where this state begins in the
// image.
void TSkinItemState::Read(IXMLNode& node, const TSkinItemState* prev) {
  DrawKind = static_cast<Byte>(WordIndex(Attr(node, u"type"),
                                         {u"image", u"box", u"roundrect", u"ellipse", u"horizontalline",
                                          u"verticalline"},
                                         0));
  // "rectangle" is a second word for "box". It is not in the list above, where it comes out as 0,
  // so it has to be corrected afterwards.
  if (SameText(Attr(node, u"type"), u"rectangle")) DrawKind = 1;
  if (prev) {
    Left = prev->Left;
    Top = prev->Top;
    Right = prev->Right;
    Bottom = prev->Bottom;
    SourceMargins = prev->SourceMargins;
    Font = prev->Font;
  }
  // A missing Left continues at the right edge of the previous state, and a missing Top at its
  // bottom edge. After a state covering (0, 0, 20, 10), a node with Top="0", Width="20" and
  // Height="10" covers (20, 0, 40, 10); a horizontal strip therefore has to state Top.
  const int left = HasAttr(node, u"Left") ? IntAttr(node, u"Left", 0) : (prev ? prev->Right : 0);
  const int top = HasAttr(node, u"Top") ? IntAttr(node, u"Top", 0) : (prev ? prev->Bottom : 0);
  const int right = IntAttr(node, u"Right", 0);
  const int bottom = IntAttr(node, u"Bottom", 0);
  Left = left;
  Top = top;
  // A nonzero Right wins over Width, and 0 counts as not given: Left 20 with Width 15 ends at 35.
  Right = right != 0 ? right : left + IntAttr(node, u"Width", 0);
  Bottom = bottom != 0 ? bottom : top + IntAttr(node, u"Height", 0);
  // Transparency is stored on the part, not the state, so attributes on one state apply to the
  // whole part, and the last state that carries them wins.
  if (part_) ReadTransparency(node, *part_);

  int margins = 0;
  bool fontRead = false;
  ForEachElement(node, [&](IXMLNode& child) {
    if (NameIs(child, u"Color")) {
      Color = ColorText(child.GetText(), Color);
    } else if (NameIs(child, u"Margins")) {
      // Position tells the two kinds apart: the first Margins element is for the source image, the
      // second for the destination, and further ones are ignored.
      if (margins == 0) SourceMargins.Read(child);
      else if (margins == 1) DestMargins.Read(child);
      ++margins;
    } else if (NameIs(child, u"Spaces")) {
      Spaces.Read(child);
    } else if (NameIs(child, u"Alignment")) {
      Alignment = static_cast<Byte>(StrToIntDef(child.GetText(), 0));
    } else if (NameIs(child, u"Font")) {
      if (!fontRead) Font.Read(child);
      fontRead = true;
    } else if (NameIs(child, u"Pen")) {
      Pen.Read(child);
    } else if (NameIs(child, u"Brush")) {
      Brush.Read(child);
    } else if (NameIs(child, u"Shadow")) {
      Shadow.Read(child);
    } else if (NameIs(child, u"Frame")) {
      Frames.Read(child);
    } else if (NameIs(child, u"Animation")) {
      Animation.Read(child);
    }
  });
  // A single Margins element serves both sides. DefaultScale is put back after the copy because it
  // is a setting of DestMargins for later reads, not a value from the skin.
  if (margins == 1) {
    const bool scale = DestMargins.DefaultScale;
    DestMargins = SourceMargins;
    DestMargins.DefaultScale = scale;
  }
  // Runs last, so a font of the state's own or one carried over from prev goes first. The part's
  // font is taken as it stands now, which means a Font element must precede the State elements
  // that rely on it.
  if (!Font.Loaded && part_) Font = part_->Font;
}

// ---- Parts --------------------------------------------------------------------------------------------
TSkinItemPart::TSkinItemPart(TSkinItem* item) : item_(item) {}
TSkinItemPart::~TSkinItemPart() = default;

// An index out of range gives null instead of failing. SelectStateFocused relies on this for parts
// that define fewer states than there are state codes.
TSkinItemState* TSkinItemPart::GetState(int index) const {
  if (index < 0 || index >= GetStateCount()) return nullptr;
  return states_[index].get();
}

TSkinItemState* TSkinItemPart::AddState() {
  states_.push_back(std::make_unique<TSkinItemState>(item_, this));
  // A part with a state has content of its own, so InheritFrom must no longer overwrite it.
  Placeholder = false;
  return states_.back().get();
}

// The first state stands for the whole part in its size and colour; a part without states reports
// 0 and clNone.
int TSkinItemPart::GetWidth() const { return states_.empty() ? 0 : states_[0]->GetWidth(); }
int TSkinItemPart::GetHeight() const { return states_.empty() ? 0 : states_[0]->GetHeight(); }
TSize TSkinItemPart::GetSize() const { return TSize(GetWidth(), GetHeight()); }
TColor TSkinItemPart::GetColor() const { return states_.empty() ? clNone : states_[0]->Color; }

// Disabled outranks down, then hot, then focused. If the chosen state is missing or empty, a
// disabled part falls back to a grayed copy of state 0. An enabled part returns the empty state if
// it exists, otherwise state 0. The result belongs to the part and is null when there are no
// states.
TSkinItemState* TSkinItemPart::SelectStateFocused(bool enabled, bool hot, bool down, bool focused) {
  const int index = !enabled ? ssDisabled : down ? ssDown : hot ? ssHot : focused ? ssFocused : ssNormal;
  TSkinItemState* s = GetState(index);
  if (s && !s->IsEmpty()) return s;
  if (!enabled) {
    // The grayed copy is made once and kept, so later changes to state 0 do not reach it; CopyFrom
    // drops it when the states are replaced.
    if (!disabled_ && !states_.empty()) {
      disabled_ = std::make_unique<TSkinItemState>(*states_[0], this);
      disabled_->Gray = true;
    }
    return disabled_.get();
  }
  return s ? s : GetState(0);
}

// The nearest named image wins: the part's own, then the item's, then the one of the skin file.
const TSkinImageRef* TSkinItemPart::ImageRef() const {
  if (!Graphic.Name.empty()) return &Graphic;
  return item_ ? item_->ImageRef() : nullptr;
}

void TSkinItemPart::ApplyToControl(TControl* control) const {
  if (!control) return;
  // In the form designer the skin is applied only while Ctrl is held down; the high bit of
  // GetKeyState means the key is pressed.
  if (control->ComponentState().Contains(csDesigning) && !(GetKeyState(VK_CONTROL) & 0x8000)) return;
  Position.ApplyToControl(control);
  const TColor c = GetColor();
  if (c != clNone) control->SetColor(c);
  // The skin can only switch these off. A control that the program has disabled or hidden is not
  // switched back on by a part with the default true.
  if (!Enabled) control->SetEnabled(false);
  if (!Visible) control->SetVisible(false);
  Font.AssignToFont(control->Font());
}

// item_ stays as it is, and the states are rebuilt with this part as owner rather than shared. The
// source must be a different part, because the own states are cleared before the copying starts.
void TSkinItemPart::CopyFrom(const TSkinItemPart& o) {
  Id = o.Id;
  Name = o.Name;
  Position = o.Position;
  Font = o.Font;
  Margins = o.Margins;
  Padding = o.Padding;
  Graphic = o.Graphic;
  Shape = o.Shape;
  Enabled = o.Enabled;
  Visible = o.Visible;
  FillMode = o.FillMode;
  TransparentMode = o.TransparentMode;
  TransparentColor = o.TransparentColor;
  LangID = o.LangID;
  Placeholder = o.Placeholder;
  KeepingSize = o.KeepingSize;
  states_.clear();
  disabled_.reset();
  for (const auto& s : o.states_) states_.push_back(std::make_unique<TSkinItemState>(*s, this));
}

void TSkinItemPart::Read(IXMLNode& node) {
  const IXMLNamedNodeMapPtr attrs = node.GetAttributes();
  const bool hasAttrs = attrs && attrs->GetLength() > 0;
  Name = Attr(node, u"Name");
  Visible = BoolAttr(node, u"Visible", true);
  Enabled = BoolAttr(node, u"Enabled", true);
  LangID = IntAttr(node, u"LangID", 0);
  KeepingSize = SameText(Attr(node, u"KeepingSize"), u"Window") ? kstWindow : kstClient;
  // FillMode wins when both attributes are present; with neither, the field keeps its value.
  if (HasAttr(node, u"FillMode")) FillMode = static_cast<Byte>(FillModeCode(Attr(node, u"FillMode")));
  else if (HasAttr(node, u"Stretch")) FillMode = static_cast<Byte>(FillModeCode(Attr(node, u"Stretch")));
  ReadTransparency(node, *this);
  Position.Read(node);
  bool fontRead = false, hasChildren = false;
  ForEachElement(node, [&](IXMLNode& child) {
    hasChildren = true;
    if (NameIs(child, u"State")) {
      // prev stays valid while states_ grows, because the vector holds pointers to the states and
      // not the states themselves.
      const TSkinItemState* prev = states_.empty() ? nullptr : states_.back().get();
      auto state = std::make_unique<TSkinItemState>(item_, this);
      state->Read(child, prev);
      states_.push_back(std::move(state));
    } else if (NameIs(child, u"Position")) {
      // A Position element replaces what was read from the part's own attributes as a whole:
      // fields it leaves out return to their defaults.
      Position.Read(child);
    } else if (NameIs(child, u"Margins")) {
      Margins.Read(child);
    } else if (NameIs(child, u"Padding")) {
      Padding.Read(child);
    } else if (NameIs(child, u"Graphic")) {
      ReadImageRef(child, Graphic, item_->Engine(), item_->File() ? item_->File()->Folder : UnicodeString());
    } else if (NameIs(child, u"Shape")) {
      Shape.Read(child);
    } else if (NameIs(child, u"Font")) {
      if (!fontRead) Font.Read(child);
      fontRead = true;
    }
  });
  // Only a bare Part element is a placeholder, a slot that InheritFrom may fill. One attribute is
  // enough to prevent that, even the id.
  Placeholder = !hasAttrs && !hasChildren;
}

// ---- Slices -------------------------------------------------------------------------------------------
void TSkinItemSlice::SetSize(int width, int height) {
  Rect.Right = Rect.Left + width;
  Rect.Bottom = Rect.Top + height;
}

// Compares class, id without regard to case, owner and rectangle; margins and transparent colour
// are not part of the comparison.
bool TSkinItemSlice::Equals(const TSkinItemSlice& o) const {
  return o.ClassType() == ClassType() && SameText(o.Id, Id) && o.item_ == item_ && o.Rect == Rect;
}

void TSkinItemSlice::Draw(TCanvas* canvas, const TRect& rect) {
  const TSkinImageRef* ref = item_ ? item_->ImageRef() : nullptr;
  TBitmap* bmp = ref ? ref->GetBitmap() : nullptr;
  if (!bmp || !canvas || Rect.Width() < 1 || Rect.Height() < 1) return;
  const bool keyed = TransparentColor != clDefault && TransparentColor != clNone;
  // SetBitmapAlphaRect changes the source bitmap itself, so alphaDone_ limits it to the first
  // keyed draw of this slice.
  if (keyed && !alphaDone_) {
    alphaDone_ = true;
    SetBitmapAlphaRect(bmp, Rect, 255);
  }
  // A colour key takes precedence over the alpha channel, and a bitmap without either is drawn
  // opaque. The same margins are passed for source and destination.
  const TSliceTransparency tr = keyed ? stColorKey : bmp->PixelFormat() == pf32bit ? stAlpha : stOpaque;
  DrawSlicedDC(canvas->Handle(), rect, bmp->Canvas()->Handle(), Rect, Margins.ToSlice(), Margins.ToSlice(), tr,
               TransparentColor, spAll, nullptr);
}

void TSkinItemSlice::AssignTo(TPersistent* dest) {
  // A bitmap receives just this slice's rectangle of the image; other targets go to the base
  // class. With no source image the target is left unchanged.
  auto* bmp = dynamic_cast<TBitmap*>(dest);
  if (!bmp) {
    TGraphic::AssignTo(dest);
    return;
  }
  const TSkinImageRef* ref = item_ ? item_->ImageRef() : nullptr;
  TBitmap* src = ref ? ref->GetBitmap() : nullptr;
  if (!src) return;
  CopyBitmapRect(src, Rect, bmp);
  if (TransparentColor != clDefault && TransparentColor != clNone) bmp->SetTransparentColor(TransparentColor);
}

void TSkinItemSlice::Read(IXMLNode& node) {
  Id = Attr(node, u"Id");
  const int l = IntAttr(node, u"Left", 0), t = IntAttr(node, u"Top", 0);
  Rect = TRect(l, t, l + IntAttr(node, u"Width", 0), t + IntAttr(node, u"Height", 0));
  TransparentColor = ColorAttr(node, u"TransparentColor", clDefault);
  // The compact form is used only when the separate attributes give an empty rectangle. Its last
  // two numbers are width and height: "10,20,30,40" becomes left 10, top 20, right 40, bottom 60.
  // This is why the edges must be filled in this order.
  if (Rect.IsEmpty() && HasAttr(node, u"rect")) {
    const UnicodeString text = Attr(node, u"rect");
    LONG* edges[4] = {&Rect.Left, &Rect.Top, &Rect.Right, &Rect.Bottom};
    size_t pos = 0;
    for (int i = 0; i < 4 && pos <= text.size(); ++i) {
      const auto comma = text.find(u',', pos);
      const int v = StrToIntDef(Trim(text.substr(pos, comma == UnicodeString::npos ? UnicodeString::npos : comma - pos)), -1);
      // -1 marks text that is not a number, so a literal -1 ends the list as well. Values stored
      // before that stay. After a trailing comma the remaining text is empty and ends the loop
      // here.
      if (v == -1) break;
      if (i == 2) Rect.Right = Rect.Left + v;
      else if (i == 3) Rect.Bottom = Rect.Top + v;
      else *edges[i] = v;
      if (comma == UnicodeString::npos) break;
      pos = comma + 1;
    }
  }
  ForEachElement(node, [&](IXMLNode& child) {
    if (NameIs(child, u"Margins")) Margins.Read(child);
  });
}

// ---- Items --------------------------------------------------------------------------------------------
TSkinItem::TSkinItem(TKXSkinEngine* engine, TSkinFile* file) : engine_(engine), file_(file) {}
TSkinItem::~TSkinItem() = default;

// The pointer stays valid as more parts are added, since parts_ owns each one separately. The
// caller has to set the Id.
TSkinItemPart* TSkinItem::AddPart() {
  parts_.push_back(std::make_unique<TSkinItemPart>(this));
  return parts_.back().get();
}

// Translates the id through the map list, if there is one, and then searches the parts. An entry
// for the engine's current language beats one with LangId 0. With an entry from 3 to 7, GetPart(3)
// returns part 7, or part 3 if there is no 7. Among equal ids the first part wins.
TSkinItemPart* TSkinItem::GetPart(Integer id) const {
  Integer mapped = id;
  if (mapList_) {
    const Integer lang = engine_ ? engine_->LangID() : 0;
    bool found = false;
    for (const auto& m : *mapList_)
      if (m.Id == id && m.LangId == lang) {
        mapped = m.Mapto;
        found = true;
        break;
      }
    if (!found && lang != 0)
      for (const auto& m : *mapList_)
        if (m.Id == id && m.LangId == 0) {
          mapped = m.Mapto;
          break;
        }
  }
  for (const auto& p : parts_)
    if (p->Id == mapped) return p.get();
  if (mapped != id)
    for (const auto& p : parts_)
      if (p->Id == id) return p.get();
  return nullptr;
}

TSkinItemPart* TSkinItem::GetPartByIndex(int index) const {
  return index >= 0 && index < GetPartCount() ? parts_[index].get() : nullptr;
}

TSkinItemPart* TSkinItem::PartByName(const UnicodeString& name) const {
  for (const auto& p : parts_)
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

TSkinItemState* TSkinItem::GetPartState(Integer id, int index) const {
  if (id < 0 || id >= GetPartCount()) return nullptr;
  TSkinItemPart* p = GetPart(id);
  return p ? p->GetState(index) : nullptr;
}

TSkinItemState* TSkinItem::GetPartStateByName(const UnicodeString& name, int index) const {
  TSkinItemPart* p = PartByName(name);
  return p ? p->GetState(index) : nullptr;
}

TSkinItemState* TSkinItem::SelectPartState(Integer id, bool enabled, bool hot, bool down) const {
  return SelectPartStateFocused(id, enabled, hot, down, false);
}

TSkinItemState* TSkinItem::SelectPartStateFocused(Integer id, bool enabled, bool hot, bool down,
                                                  bool focused) const {
  TSkinItemPart* p = GetPart(id);
  return p ? p->SelectStateFocused(enabled, hot, down, focused) : nullptr;
}

TSkinItemSlice* TSkinItem::GetSlice(const UnicodeString& id) const {
  for (const auto& s : slices_)
    if (SameText(s->Id, id)) return s.get();
  return nullptr;
}

// Judged by the first part alone: states in later parts do not count.
bool TSkinItem::HasParts() const { return !parts_.empty() && parts_[0]->GetStateCount() > 0; }

const TSkinImageRef* TSkinItem::ImageRef() const {
  if (!Graphic.Name.empty()) return &Graphic;
  if (file_ && !file_->Graphic.Name.empty()) return &file_->Graphic;
  return nullptr;
}

// Fills gaps from another item: parts it has and this one lacks are added, placeholders are
// filled, and parts with content of their own stay. Slices are not taken over.
void TSkinItem::InheritFrom(const TSkinItem* other) {
  if (!other || other == this) return;
  Graphic = other->Graphic;
  for (const auto& op : other->parts_) {
    TSkinItemPart* p = GetPart(op->Id);
    if (!p) {
      p = AddPart();
      // Marks the new part so that the copy below runs for it too; CopyFrom then brings in the Id
      // and replaces this flag with the source's.
      p->Placeholder = true;
    }
    if (p->Placeholder) p->CopyFrom(*op);
  }
}

void TSkinItem::Read(IXMLNode& node) {
  // Only the name is kept here; the copying happens when InheritFrom is called with the item
  // itself.
  InheritFromName = Attr(node, u"InheritFrom");
  PartIdStart = IntAttr(node, u"PartIdStart", 0);
  Integer nextId = PartIdStart;
  const UnicodeString folder = file_ ? file_->Folder : UnicodeString();
  ForEachElement(node, [&](IXMLNode& child) {
    if (NameIs(child, u"Part")) {
      TSkinItemPart* p = AddPart();
      // Numbering continues from the last id. With PartIdStart 10, two parts without an id get 10
      // and 11; if the next one says 20, the one after it gets 21.
      p->Id = HasAttr(child, u"id") ? IntAttr(child, u"id", nextId) : nextId;
      nextId = p->Id + 1;
      p->Read(child);
    } else if (NameIs(child, u"Slice")) {
      auto s = std::make_unique<TSkinItemSlice>(this);
      s->Read(child);
      slices_.push_back(std::move(s));
    } else if (NameIs(child, u"Graphic")) {
      ReadImageRef(child, Graphic, engine_, folder);
    } else if (NameIs(child, u"MapList")) {
      // A further MapList element starts a new list, so entries from an earlier one are dropped.
      mapList_ = std::make_unique<std::vector<TSkinMapItem>>();
      ForEachElement(child, [&](IXMLNode& e) {
        mapList_->push_back(TSkinMapItem{IntAttr(e, u"Id", 0), IntAttr(e, u"Mapto", 0), IntAttr(e, u"LangId", 0)});
      });
    }
  });
}

// ---- Files --------------------------------------------------------------------------------------------
TSkinFile::~TSkinFile() { Clear(); }

// The engine was handed plain pointers to these items, so they must be unregistered before items_
// destroys them.
void TSkinFile::Clear() {
  if (engine_)
    for (auto& item : items_) engine_->UnregisterItem(item.get());
  items_.clear();
}

// Returns true if the document has at least one Item element, even when its name was already taken
// and it was skipped.
bool TSkinFile::Load(const UnicodeString& fileName) {
  IXMLDocumentPtr doc = engine_ && engine_->Reader() ? engine_->Reader()->LoadXml(fileName) : nullptr;
  if (!doc) return false;
  IXMLNodePtr root = doc->GetDocumentElement();
  if (!root) return false;
  // Comes after the checks, so a file that cannot be read leaves the previous content in place. It
  // comes before the items are read, so that on a reload HasItem does not find this file's own old
  // entries and skip the new ones.
  Clear();
  FileName = fileName;
  Folder = PathPart(fileName);
  bool anyItem = false;
  ForEachElement(*root, [&](IXMLNode& child) {
    if (NameIs(child, u"Item")) {
      anyItem = true;
      UnicodeString name = Attr(child, u"name");
      if (name.empty()) {
        // An item without a name is called after its file: "Skins\Button.xml" gives "Button". A
        // name ending in a bare dot has no extension and is kept whole.
        name = fileName.substr(Folder.size());
        const auto dot = name.rfind(u'.');
        if (dot != UnicodeString::npos && !ExtOf(name).empty()) name.resize(dot);
      }
      if (engine_->HasItem(name)) return;  // the first definition wins
      auto item = std::make_unique<TSkinItem>(engine_, this);
      item->Name = name;
      item->Read(child);
      items_.push_back(std::move(item));
      // Registered only once it is fully read and owned by items_, so the pointer stays good until
      // Clear.
      engine_->RegisterItem(items_.back().get());
    } else if (NameIs(child, u"Graphic")) {
      // May stand before or after the items, because TSkinItem::ImageRef looks at the file's image
      // at the time of use.
      ReadImageRef(child, Graphic, engine_, Folder);
    }
  });
  return anyItem;
}
