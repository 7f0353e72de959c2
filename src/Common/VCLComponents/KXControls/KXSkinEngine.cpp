/*
 * Turns skin descriptions in XML into a tree of files, items, parts and states, finds parts by
 * name and number, and draws their states with GDI calls. A lookup goes through the engine's index
 * of upper-cased names; a miss loads the skin file of that name and looks again, and bitmaps come
 * from the engine's image cache when a state first needs them. The engine owns the whole tree and
 * the images, so pointers to parts and states end with a reload, and its listeners must fetch them
 * again while they are being called. The last part animates skins: a worker thread ticks the
 * registered animators under a read lock and posts a message, and the main thread then runs their
 * change handlers. Lock order matters there, because a tick takes an animator's own lock while the
 * list lock is held.
 */
#include "Common/VCLComponents/KXControls/KXSkinEngine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Common/VCLComponents/KXControls/ColorBlend.h"
#include "Common/VCLComponents/KXControls/GPGraphics.h"
#include "Common/VCLComponents/KXControls/KXCommon.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

LUMIVO_IMPLEMENT_CLASS(TSkinItemSlice)
LUMIVO_IMPLEMENT_CLASS(TKXSkinEngine)

TKXSkinEngine* SkinEngine = nullptr;

namespace {

// ---- Reading helpers --------------------------------------------------------------------------
bool HasAttr(IXMLNode& node, const char16_t* name) { return node.GetAttributeNode(name).get() != nullptr; }
UnicodeString Attr(IXMLNode& node, const char16_t* name) { return node.GetAttribute(name); }
// Missing, empty or non-numeric text gives def, so a bad number in a skin does not stop the load.
Integer IntAttr(IXMLNode& node, const char16_t* name, Integer def) { return StrToIntDef(Attr(node, name), def); }
bool BoolAttr(IXMLNode& node, const char16_t* name, bool def) { return StrToBoolDef(Attr(node, name), def); }
// Empty text and text that StringToColor rejects by throwing both give def, so one bad colour
// leaves the rest of the skin readable.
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
  for (IXMLNodePtr child = parent.GetFirstChild(); child; child = child->GetNextSibling())
    if (IsElement(*child)) f(*child);
}

// Returns the position of text in words, ignoring case. Callers cast that position straight to a
// style or draw code, so the order of their word lists is the encoding: in the pen list "dot" is
// the third word and gives 2. Reordering a list changes what skins mean.
int WordIndex(const UnicodeString& text, std::initializer_list<const char16_t*> words, int def) {
  int i = 0;
  for (const char16_t* w : words) {
    if (SameText(text, w)) return i;
    ++i;
  }
  return def;
}

// These codes are the cases DrawImage switches on: 3 centres, 4 tiles both ways, 5 repeats the
// middle column and 6 the middle row. Codes 0, 1 and 2 have no case of their own there and take
// its default, one sliced drawing over the whole target. "True" and "False" serve the Stretch
// attribute.
int FillModeCode(const UnicodeString& t) {
  if (SameText(t, u"none") || SameText(t, u"False")) return 1;
  if (SameText(t, u"stretch") || SameText(t, u"True")) return 2;
  if (SameText(t, u"center")) return 3;
  if (SameText(t, u"tile")) return 4;
  if (SameText(t, u"HCenterTile")) return 5;
  if (SameText(t, u"VCenterTile")) return 6;
  return 0;
}

// A key colour alone switches the part to mode 1; an explicit TransparentMode is read afterwards
// and so overrides it, with an unknown word giving 0. States call this too and write into their
// part, so the last state that carries these attributes decides for all states of the part.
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

// Stores only where the image is to be found; the file is read when GetImage first asks for it.
// The folder is that of the skin file, which makes image names relative to the file that mentions
// them.
void ReadImageRef(IXMLNode& node, TSkinImageRef& ref, TKXSkinEngine* engine, const UnicodeString& folder) {
  ref.Name = Attr(node, u"Name");
  ref.Type = Attr(node, u"Type");
  ref.Engine = engine;
  ref.Folder = folder;
}

// Scaling happens once, while reading, so the margins and positions kept in the records are
// already in screen pixels and must not be scaled again when drawing.
int Scaled(int v, bool scale) {
  if (scale) ScaleForScreenDPI(v);
  return v;
}

// Both the item index and the image cache use this key, on storing and on looking up alike, which
// is what makes skin names independent of case.
UnicodeString UpperKey(const UnicodeString& s) { return UpperCase(s); }

// ---- Paths --------------------------------------------------------------------------------------
std::string U8(const UnicodeString& s) { return std::string(UTF8Encode(s).c_str()); }

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// read counts as no folder.
bool IsDir(const UnicodeString& path) {
  struct stat st{};
  return ::stat(U8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const UnicodeString& path) {
  struct stat st{};
  return ::stat(U8(path).c_str(), &st) == 0;
}

// One segment of a path inside dir: the exact name when it exists, else the
// first entry equal to it ignoring case; empty when none.
UnicodeString MatchEntry(const UnicodeString& dir, const UnicodeString& name) {
  // The exact name is tried first: it saves reading the directory, and it wins where two entries
  // differ in case alone.
  if (Exists(dir + u"/" + name)) return name;
  DIR* d = ::opendir(U8(dir).c_str());
  if (!d) return {};
  UnicodeString found;
  while (dirent* e = ::readdir(d)) {
    UnicodeString entry = UTF8ToString(AnsiString(e->d_name));
    if (SameText(entry, name)) {
      found = entry;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The segments of a relative path ("/" or "\" between them, "." dropped);
// false for an absolute path, a drive name or "..".
bool SplitRelative(const UnicodeString& path, std::vector<UnicodeString>& parts) {
  // For example "a\.\b//c" gives a, b, c, while "a/../b" is refused as a whole. A path that leaves
  // no segment, such as ".", is false as well.
  parts.clear();
  if (path.empty()) return false;
  if (path[0] == u'/' || path[0] == u'\\' || path.find(u':') != UnicodeString::npos) return false;
  UnicodeString seg;
  // Ends the segment collected so far. It runs at each separator and once more after the loop,
  // because the last segment has no separator behind it.
  auto flush = [&]() -> bool {
    if (seg == u"..") return false;
    if (!seg.empty() && seg != u".") parts.push_back(seg);
    seg.clear();
    return true;
  };
  for (char16_t c : path) {
    if (c == u'/' || c == u'\\') {
      if (!flush()) return false;
    } else {
      seg += c;
    }
  }
  if (!flush()) return false;
  return !parts.empty();
}

// The text after the last dot, unless a separator or colon follows that dot, which then belongs to
// a folder name: "base.xml" gives "xml", "v1.2/base" gives nothing.
UnicodeString ExtOf(const UnicodeString& name) {
  const auto dot = name.rfind(u'.');
  if (dot == UnicodeString::npos) return {};
  const UnicodeString rest = name.substr(dot + 1);
  if (rest.find(u'\\') != UnicodeString::npos || rest.find(u':') != UnicodeString::npos ||
      rest.find(u'/') != UnicodeString::npos)
    return {};
  return rest;
}

// Keeps the trailing separator, so a folder and a name can simply be joined: "sub/b.xml" gives
// "sub/", and a bare "b.xml" gives an empty text.
UnicodeString PathPart(const UnicodeString& name) {
  const auto p = name.find_last_of(u"/\\");
  return p == UnicodeString::npos ? UnicodeString() : name.substr(0, p + 1);
}

}  // namespace

// ---- Skin references ---------------------------------------------------------------------------
bool ParseSkinPartRef(const UnicodeString& text, UnicodeString& name, Integer& partNo) {
  // "Button(3)" gives Button and 3, plain "Button" gives part 0. The number ends at a closing
  // bracket, a comma or the end of the text, so "Button(3,7)" and "Button(3" also give 3. Text
  // that is no number gives 0, and a reference without a name, such as "(3)", is false with part
  // 0.
  const auto open = text.find(u'(');
  name = text.substr(0, open);
  partNo = 0;
  if (open != UnicodeString::npos) {
    const auto end = text.find_first_of(u"),", open + 1);
    partNo = StrToIntDef(text.substr(open + 1, end == UnicodeString::npos ? UnicodeString::npos : end - open - 1), 0);
  }
  if (name.empty()) {
    partNo = 0;
    return false;
  }
  return true;
}

// Part 0 is left out, matching ParseSkinPartRef, which reads a missing number as 0. "Button(0)"
// therefore comes back as "Button" after a round trip.
UnicodeString FormatSkinPartRef(const UnicodeString& name, Integer partNo) {
  if (name.empty() || partNo == 0) return name;
  return name + u"(" + IntToStr(partNo) + u")";
}

// ---- Records --------------------------------------------------------------------------------------
void TBorderMargins::Read(IXMLNode& node) {
  // Scale has to be read before the four edges, because it decides whether they are converted as
  // they come in.
  Scale = BoolAttr(node, u"Scale", DefaultScale);
  Left = Scaled(IntAttr(node, u"Left", 0), Scale);
  Top = Scaled(IntAttr(node, u"Top", 0), Scale);
  Right = Scaled(IntAttr(node, u"Right", 0), Scale);
  Bottom = Scaled(IntAttr(node, u"Bottom", 0), Scale);
}

void TSkinItemPos::Read(IXMLNode& node) {
  // A missing RelPos becomes 9, outside the nine placements 0 to 8: ApplyToControl then leaves the
  // control's place alone, while CalcRect treats it like 0.
  RelPos = static_cast<Byte>(IntAttr(node, u"RelPos", 9));
  Scale = BoolAttr(node, u"Scale", true);
  X = Scaled(IntAttr(node, u"X", 0), Scale);
  Y = Scaled(IntAttr(node, u"Y", 0), Scale);
  X2 = Scaled(IntAttr(node, u"X2", 0), Scale);
  Y2 = Scaled(IntAttr(node, u"Y2", 0), Scale);
  Width = Scaled(IntAttr(node, u"Width", 0), Scale);
  Height = Scaled(IntAttr(node, u"Height", 0), Scale);
}

// RelPos names the corner or edges of p that the offsets count from: 0 top left, 1 top right, 2
// bottom left, 3 bottom right, 4 to 7 stretched along the left, top, right and bottom edge, 8
// stretched both ways. X2 and Y2 are the gaps at the far side when stretching. In a p of 200 x 100
// at 0,0, RelPos 1 with X 10, Y 5, width 30 and height 20 gives 160,5 to 190,25.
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
  // A width or height of 0 in the skin means not given, and the control keeps its own.
  int w = Width ? Width : control->Width();
  int h = Height ? Height : control->Height();
  // Without a parent or a usable placement there is nothing to count offsets from, so the control
  // stays where it is and takes on a new size if the skin names one.
  if (!parent || !IsDefined() || RelPos > 8) {
    if (Width || Height) control->SetBounds(control->Left(), control->Top(), w, h);
    return;
  }
  // Indexed by RelPos; the order must agree with the cases in CalcRect, so that a control keeps to
  // the same edges its rectangle was computed from.
  static const TAnchors anchors[9] = {
      {akLeft, akTop},          {akTop, akRight},         {akLeft, akBottom},
      {akRight, akBottom},      {akLeft, akTop, akBottom}, {akLeft, akTop, akRight},
      {akTop, akRight, akBottom}, {akLeft, akRight, akBottom}, {akLeft, akTop, akRight, akBottom}};
  const TAnchors a = anchors[RelPos];
  control->SetAnchors(a);
  int left = control->Left(), top = control->Top();
  if (a.Contains(akLeft)) left = X;
  if (a.Contains(akTop)) top = Y;
  // Offsets count inside the parent's client area. Anchored on both sides the size follows from
  // the gaps: client width 300, X 10 and X2 20 give a width of 270. Anchored on the right alone, X
  // is the gap to the right edge and the control's own width is kept.
  const int cw = parent->ClientWidth(), ch = parent->ClientHeight();
  if (a.Contains(akRight)) {
    if (a.Contains(akLeft)) {
      left = X;
      w = cw - X2 - X;
    } else {
      left = cw - w - X;
    }
  }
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
  // The charset may be a known identifier or a plain number; anything else becomes 0, which
  // AssignToFont takes as not given.
  if (!IdentToCharset(csText, cs)) cs = StrToIntDef(csText, 0);
  Charset = static_cast<Byte>(cs);
  const UnicodeString st = LowerCase(Attr(node, u"Style"));
  Style = TFontStyles();
  // Styles are found by searching the lower-cased text, so "Bold, Italic" sets both whatever
  // stands between the words.
  if (st.find(u"bold") != UnicodeString::npos) Style.Include(fsBold);
  if (st.find(u"italic") != UnicodeString::npos) Style.Include(fsItalic);
  if (st.find(u"underline") != UnicodeString::npos) Style.Include(fsUnderline);
  if (st.find(u"strikeout") != UnicodeString::npos) Style.Include(fsStrikeOut);
  // Set even when the node has no Style, so AssignToFont then clears the styles of the target
  // font. Loaded tells a state that it need not fall back to its part's font.
  StyleSet = true;
  Loaded = true;
}

// Copies just the values the skin gave: an empty name, clNone, size 0 and charset 0 leave the
// target font as it was, so a skin font can change a single property.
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
  // The position of the word is the index into kPenStyles, so both lists must keep the same order.
  // A missing or unknown word is solid.
  Style = static_cast<Byte>(WordIndex(Attr(node, u"Style"),
                                      {u"solid", u"dash", u"dot", u"dashdot", u"dashdotdot", u"clear",
                                       u"insideframe", u"userstyle", u"alternate"},
                                      0));
  Width = IntAttr(node, u"Width", 1);
}

void TSkinPen::AssignTo(TPen* pen) const {
  if (!pen) return;
  if (Color != clNone) pen->SetColor(Color);
  pen->SetStyle(static_cast<TPenStyle>(Style));
  pen->SetWidth(Width);
}

void TSkinBrush::Read(IXMLNode& node) {
  Color = ColorAttr(node, u"Color", clNone);
  // DrawShape relies on this order: 0 makes a solid brush, 1 makes none, and 2 to 7 are counted up
  // from HS_HORIZONTAL.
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
  // A shadow node without a style counts as "offset", code 1; an unknown word gives 0. DrawDC uses
  // the second offset and colour for code 2 alone.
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
  // The size is read for rounded rectangles only; for the other shapes these attributes are
  // ignored.
  if (ShapeType == kxtRoundRect) {
    Width = IntAttr(node, u"width", 0);
    Height = IntAttr(node, u"height", 0);
  }
}

void TSkinAnimation::Read(IXMLNode& node) {
  // One frame means a still picture. Frames lie side by side unless Arrange holds some word other
  // than "Horizontal"; FrameRect steps through the bitmap in that direction.
  FrameCount = IntAttr(node, u"FrameCount", 1);
  FrameDelay = IntAttr(node, u"FrameDelay", 10);
  const UnicodeString a = Attr(node, u"Arrange");
  Vertical = !(a.empty() || SameText(a, u"Horizontal"));
}

// ---- Images -------------------------------------------------------------------------------------------
TGraphic* TSkinImageRef::GetImage(int kind) const {
  // A reference without a name or engine has no image. Otherwise the engine loads or finds it and
  // stays its owner: callers must not free the result or keep it across a reload.
  if (Name.empty() || !Engine) return nullptr;
  return Engine->GetCachedImage(*this, kind);
}

TBitmap* TSkinImageRef::GetBitmap() const { return dynamic_cast<TBitmap*>(GetImage(1)); }

// ---- States -------------------------------------------------------------------------------------------
TSkinItemState::TSkinItemState(TSkinItem* item, TSkinItemPart* part) : item_(item), part_(part) {}

// Copies the description but not the region data, which the destructor frees and which two states
// must therefore not share, nor the marks of the one-time checks. The copy belongs to the part
// passed in and takes image and transparency from there.
TSkinItemState::TSkinItemState(const TSkinItemState& o, TSkinItemPart* part)
    : SourceMargins(o.SourceMargins), DestMargins(o.DestMargins), Spaces(o.Spaces), Font(o.Font), Pen(o.Pen),
      Brush(o.Brush), Frames(o.Frames), Shadow(o.Shadow), Animation(o.Animation), Left(o.Left), Top(o.Top),
      Right(o.Right), Bottom(o.Bottom), Color(o.Color), Alignment(o.Alignment), DrawKind(o.DrawKind),
      Gray(o.Gray), item_(part ? part->Item() : o.item_), part_(part) {}

TSkinItemState::~TSkinItemState() { FreeRegionData(regionData_); }

void TSkinItemState::Read(IXMLNode& node, const TSkinItemState* prev) {
  DrawKind = static_cast<Byte>(WordIndex(Attr(node, u"type"),
                                         {u"image", u"box", u"roundrect", u"ellipse", u"horizontalline",
                                          u"verticalline"},
                                         0));
  // A second word for a box; WordIndex does not know it and would have given 0, an image.
  if (SameText(Attr(node, u"type"), u"rectangle")) DrawKind = 1;
  // The source margins and the font of the state before carry over unless this node brings its
  // own. Pen, brush, frames, shadow and animation do not.
  if (prev) {
    Left = prev->Left;
    Top = prev->Top;
    Right = prev->Right;
    Bottom = prev->Bottom;
    SourceMargins = prev->SourceMargins;
    Font = prev->Font;
  }
  // A missing Left or Top continues at the right or bottom edge of the state before, which lets a
  // skin list a strip of pictures without repeating offsets. After a state at 0,0 to 20,10, a node
  // with Top 0, Width 20 and Height 10 gets 20,0 to 40,10.
  const int left = HasAttr(node, u"Left") ? IntAttr(node, u"Left", 0) : (prev ? prev->Right : 0);
  const int top = HasAttr(node, u"Top") ? IntAttr(node, u"Top", 0) : (prev ? prev->Bottom : 0);
  const int right = IntAttr(node, u"Right", 0);
  const int bottom = IntAttr(node, u"Bottom", 0);
  Left = left;
  Top = top;
  // A Right or Bottom of 0 counts as not given; the edge then follows from Width or Height.
  Right = right != 0 ? right : left + IntAttr(node, u"Width", 0);
  Bottom = bottom != 0 ? bottom : top + IntAttr(node, u"Height", 0);
  if (part_) ReadTransparency(node, *part_);

  int margins = 0;
  bool fontRead = false;
  ForEachElement(node, [&](IXMLNode& child) {
    if (NameIs(child, u"Color")) {
      Color = ColorText(child.GetText(), Color);
    } else if (NameIs(child, u"Margins")) {
      // The first Margins child describes the source picture, the second the target; further ones
      // are counted but not read.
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
  // A single Margins child serves both sides, so borders keep their size when drawn. The target's
  // own default for scaling is put back afterwards, as the assignment overwrites it.
  if (margins == 1) {
    const bool scale = DestMargins.DefaultScale;
    DestMargins = SourceMargins;
    DestMargins.DefaultScale = scale;
  }
  // The part's font is taken as it stands at this moment, so a Font child reaches only those
  // states that come after it in the part.
  if (!Font.Loaded && part_) Font = part_->Font;
}

// Frames follow each other at the distance of the state's own size. With four horizontal frames
// and a state at 0,0 to 16,16, frame 2 is 32,0 to 48,16. An index out of range gives the first
// frame.
TRect TSkinItemState::FrameRect(int frameIndex) const {
  TRect r = Rect();
  if (Animation.FrameCount > 1 && frameIndex > 0 && frameIndex < Animation.FrameCount) {
    if (Animation.Vertical) r.Offset(0, frameIndex * r.Height());
    else r.Offset(frameIndex * r.Width(), 0);
  }
  return r;
}

// Gets the bitmap ready for drawing or returns null when there is none. The two checks below each
// run once per state, and only after a bitmap was found, so a state whose image is missing keeps
// its rectangle as read.
TBitmap* TSkinItemState::PrepareImage() {
  const TSkinImageRef* ref = part_ ? part_->ImageRef() : nullptr;
  TBitmap* bmp = ref ? ref->GetBitmap() : nullptr;
  if (!bmp || bmp->Empty()) return nullptr;
  if (!rectChecked_) {
    rectChecked_ = true;
    // A rectangle that reaches outside the bitmap is emptied as a whole rather than cut, and an
    // image state with an empty rectangle draws nothing.
    if (Left < 0 || Top < 0 || Right > bmp->Width() || Bottom > bmp->Height()) Left = Top = Right = Bottom = 0;
  }
  if (!alphaDone_) {
    alphaDone_ = true;
    // Unless the part uses real alpha, the alpha bytes of its pixels carry no meaning and are set
    // to 255, opaque. With an animation the area runs from the first to the last frame. This
    // writes into the cached bitmap that other states share, so it is confined to this state's
    // area.
    if (part_->TransparentMode != 2) {
      TRect all = Rect();
      if (Animation.FrameCount > 1) {
        const TRect last = FrameRect(Animation.FrameCount - 1);
        all = TRect(all.Left, all.Top, last.Right, last.Bottom);
      }
      SetBitmapAlphaRect(bmp, all, 255);
    }
  }
  return bmp;
}

int TSkinItemState::GetWidth() {
  // The check may empty the rectangle, so it has to run before the size is given out.
  if (!rectChecked_) PrepareImage();
  return Right - Left;
}

int TSkinItemState::GetHeight() {
  if (!rectChecked_) PrepareImage();
  return Bottom - Top;
}

// An image state is empty without an area, a shape without both pen and brush. SelectStateFocused
// uses this to decide whether a state can be shown.
bool TSkinItemState::IsEmpty() {
  if (DrawKind == 0) return Rect().IsEmpty();
  return !Pen.IsDefined() && !Brush.IsDefined();
}

bool TSkinItemState::Draw(TCanvas* canvas, const TRect& rect, int frameIndex, TSlicePart sliceMode,
                          const TRect* clipRect, bool center, bool skipIfLarger) {
  if (!canvas) return false;
  return DrawDC(canvas->Handle(), rect, frameIndex, sliceMode, clipRect, center, skipIfLarger);
}

bool TSkinItemState::DrawAt(TCanvas* canvas, int x, int y, int frameIndex, TSlicePart sliceMode,
                            const TRect* clipRect) {
  const TRect r(x, y, x + GetWidth(), y + GetHeight());
  return Draw(canvas, r, frameIndex, sliceMode, clipRect, false, false);
}

namespace {
// Indexed by TSkinPen's Style; the entries must stay in the order of the words TSkinPen::Read
// knows.
const int kPenStyles[] = {PS_SOLID, PS_DASH, 2 /*PS_DOT*/, 3 /*PS_DASHDOT*/, 4 /*PS_DASHDOTDOT*/, PS_NULL,
                          6 /*PS_INSIDEFRAME*/, 7 /*PS_USERSTYLE*/, 8 /*PS_ALTERNATE*/};
}

// Draws the state's shape, or its shadow when colorOverride is a colour: the same outline with pen
// and brush in that one colour. asBox lets the shadow of an image be drawn as a box, since an
// image has no outline of its own. lastDx and lastDy are the offsets of the last shadow.
bool TSkinItemState::DrawShape(HDC dc, const TRect& d, TColor colorOverride, bool asBox, int lastDx, int lastDy) {
  const bool shadow = colorOverride != clNone;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  if (Pen.IsDefined()) {
    const TColor c = shadow ? colorOverride : Pen.Color;
    // A pen given without a colour draws black. The style is limited to the last table entry, so
    // the index cannot run past the table.
    pen = CreatePen(kPenStyles[std::min<int>(Pen.Style, 8)], Pen.Width, ColorToRGB(c == clNone ? clBlack : c));
  }
  if ((DrawKind != 0 || shadow) && Brush.IsDefined()) {
    const COLORREF c = ColorToRGB(shadow ? colorOverride : Brush.Color);
    // A clear brush, code 1, and codes above 7 make no brush here, and the stock null brush
    // selected below leaves the inside untouched.
    if (Brush.Style == 0) brush = CreateSolidBrush(c);
    else if (Brush.Style >= 2 && Brush.Style <= 7) brush = CreateHatchBrush(HS_HORIZONTAL + Brush.Style - 2, c);
  }
  HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  // Rectangle, RoundRect and Ellipse leave out the right and bottom edge, so the shape is made one
  // pixel larger to reach them. Where a shadow was moved right or down by at least one pixel that
  // is not done: a right edge of 100 is passed as 101 without a shadow and as 100 with one 2 to
  // the right.
  const int r = d.Right + (lastDx < 1 ? 1 : 0);
  const int b = d.Bottom + (lastDy < 1 ? 1 : 0);
  bool ok = true;
  const int kind = asBox ? 1 : DrawKind;
  switch (kind) {
    case 1:
      if (Frames.IsFull()) {
        ok = Rectangle(dc, d.Left, d.Top, r, b);
      } else {
        // With some edges missing Rectangle cannot be used, so the inside is filled first and the
        // wanted edges are drawn over it one by one.
        if (Brush.Style != 1 && brush) {
          RECT fr = d;
          FillRect(dc, &fr, brush);
        }
        if (Frames.Left) {
          // LineTo leaves out its end point, so each line aims one pixel past the last one wanted:
          // from Bottom - 1 to Top - 1 colours the rows Top to Bottom - 1.
          MoveToEx(dc, d.Left, d.Bottom - 1, nullptr);
          LineTo(dc, d.Left, d.Top - 1);
        }
        if (Frames.Top) {
          MoveToEx(dc, d.Left, d.Top, nullptr);
          LineTo(dc, d.Right, d.Top);
        }
        if (Frames.Right) {
          MoveToEx(dc, d.Right - 1, d.Top, nullptr);
          LineTo(dc, d.Right - 1, d.Bottom);
        }
        if (Frames.Bottom) {
          MoveToEx(dc, d.Right - 1, d.Bottom - 1, nullptr);
          LineTo(dc, d.Left - 1, d.Bottom - 1);
        }
      }
      break;
    // For a rounded rectangle the state's own rectangle gives the size of the corner ellipse, not
    // a place in a bitmap.
    case 2: ok = RoundRect(dc, d.Left, d.Top, r, b, Right - Left, Bottom - Top); break;
    case 3: ok = Ellipse(dc, d.Left, d.Top, r, b); break;
    case 4:
      MoveToEx(dc, d.Left, d.Top, nullptr);
      ok = LineTo(dc, d.Right, d.Top);
      break;
    case 5:
      MoveToEx(dc, d.Left, d.Top, nullptr);
      ok = LineTo(dc, d.Left, d.Bottom);
      break;
    default: break;
  }
  // The old objects go back first, because GDI must not delete a pen or brush that is still
  // selected. Stock objects are not deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  return ok;
}

bool TSkinItemState::DrawImage(HDC dc, const TRect& d, int frameIndex, TSlicePart sliceMode, const TRect* clipRect,
                               bool center, bool skipIfLarger, int transparency) {
  TBitmap* bmp = PrepareImage();
  if (!bmp || Rect().IsEmpty()) return false;
  const int W = Right - Left, H = Bottom - Top;
  // The source is the picture of the wanted frame; the gray path below replaces it with a
  // rectangle in its own small copy.
  TRect s = FrameRect(frameIndex);
  std::unique_ptr<TBitmap> grayCopy;
  if (Gray) {
    // The key colour of the part stays as it is so that it keeps working.
    grayCopy = std::make_unique<TBitmap>();
    // Graying works on a copy of the one frame, because the cached bitmap is shared with the
    // states that show it in colour. The copy starts at 0,0, so the source rectangle moves there.
    // Without real alpha it is made 24 bit.
    if (!CopyBitmapRect(bmp, s, grayCopy.get())) return false;
    if (transparency != 2 && grayCopy->PixelFormat() != pf24bit) grayCopy->SetPixelFormat(pf24bit);
    GrayscaleBitmap(grayCopy.get(), transparency == 1 ? part_->TransparentColor : clNone);
    bmp = grayCopy.get();
    s = TRect(0, 0, W, H);
  }
  // The cast requires TSliceTransparency to number its values as TransparentMode does: 0 opaque, 1
  // key colour, 2 alpha.
  const TSliceTransparency tr = static_cast<TSliceTransparency>(transparency);
  const TColor key = part_->TransparentColor;
  // The bitmap stays selected in its own canvas's context: blit from there.
  HDC sourceDC = bmp->Canvas()->Handle();
  auto stretch = [&](const TRect& dest, const TRect& src, TSlicePart piece) {
    return DrawSlicedDC(dc, dest, sourceDC, src, SourceMargins.ToSlice(), DestMargins.ToSlice(), tr, key, piece,
                        clipRect);
  };
  // A caller that asks for centring gets it whatever fill mode the skin names.
  const int mode = center ? 3 : part_->FillMode;
  const TRect own = Gray ? s : Rect();
  switch (mode) {
    case 3:
      // Centring keeps the picture's own size if it fits both ways: a picture 40 wide in a target
      // 100 wide starts 30 from the left.
      if (d.Width() >= W && d.Height() >= H) {
        const int x = d.Left + static_cast<int>(Round((d.Width() - W) / 2.0));
        const int y = d.Top + static_cast<int>(Round((d.Height() - H) / 2.0));
        return stretch(TRect(x, y, x + W, y + H), s, sliceMode);
      }
      // Too large in either direction: the caller chooses between drawing nothing and squeezing
      // the picture into the target less one pixel all round.
      if (skipIfLarger) return false;
      return stretch(TRect(d.Left + 1, d.Top + 1, d.Right - 1, d.Bottom - 1), s, sliceMode);
    case 4: {
      if (W <= 0 || H <= 0) return false;  // nothing to repeat
      bool ok = true;
      // The loops run one tile further than the division says, to cover the remainder: a height of
      // 50 with tiles of 20 takes three rows, 60 pixels. The overhang is not cut here, so clipRect
      // or a clip already in dc has to do it.
      for (int r = 0; r <= d.Height() / H; ++r)
        for (int c = 0; c <= d.Width() / W; ++c) {
          const int x = d.Left + c * W, y = d.Top + r * H;
          ok = stretch(TRect(x, y, x + W, y + H), own, sliceMode) && ok;
        }
      return ok;
    }
    // The middle column is repeated between the fixed side columns. The count is rounded up, so
    // the strips may run into the right column, which is why that one is drawn last. With a target
    // 100 wide, a picture 50 wide and margins of 10, three strips of 30 start at 10, 40 and 70 and
    // end at 100; the right column then covers 90 to 100.
    case 5: {
      const int mid = W - SourceMargins.Left - SourceMargins.Right;
      bool ok = stretch(d, own, spLeftColumn);
      if (mid > 0) {
        const int destMid = d.Width() - DestMargins.Left - DestMargins.Right;
        const int n = (destMid > 0 ? destMid / mid : 0) + 1;
        for (int i = 0; i < n; ++i) {
          const int x = d.Left + DestMargins.Left + i * mid;
          ok = stretch(TRect(x, d.Top, x + mid, d.Bottom), own, spMiddleColumn) && ok;
        }
      }
      return stretch(d, own, spRightColumn) && ok;
    }
    // The same as the case above, turned by a quarter: the middle row is repeated downwards and
    // the bottom row is drawn last, over any overhang.
    case 6: {
      const int mid = H - SourceMargins.Top - SourceMargins.Bottom;
      bool ok = stretch(d, own, spTopRow);
      if (mid > 0) {
        const int destMid = d.Height() - DestMargins.Top - DestMargins.Bottom;
        const int n = (destMid > 0 ? destMid / mid : 0) + 1;
        for (int i = 0; i < n; ++i) {
          const int y = d.Top + DestMargins.Top + i * mid;
          ok = stretch(TRect(d.Left, y, d.Right, y + mid), own, spMiddleRow) && ok;
        }
      }
      return stretch(d, own, spBottomRow) && ok;
    }
    default: return stretch(d, s, sliceMode);
  }
}

bool TSkinItemState::DrawDC(HDC dc, const TRect& rect, int frameIndex, TSlicePart sliceMode,
                            const TRect* clipRect, bool center, bool skipIfLarger) {
  if (!dc || !part_) return false;
  // An opaque part ignores its key colour and alpha, and its pixels are copied as they are.
  const int transparency = part_->Opaque ? 0 : part_->TransparentMode;
  int lastDx = 0, lastDy = 0;
  if (Shadow.IsDefined()) {
    // The clip region moves with the shadow, so the shadow is cut at the same place relative to
    // the shape as the shape itself, and is moved back before anything else is drawn. The offsets
    // are noted even for a shadow without a colour, as DrawShape sizes the shape by them.
    auto drawShadow = [&](int dx, int dy, TColor color) {
      lastDx = dx;
      lastDy = dy;
      if (color == clNone) return;  // a shadow without a colour shows nothing
      TRect s = rect;
      s.Offset(dx, dy);
      OffsetClipRgn(dc, dx, dy);
      DrawShape(dc, s, color, DrawKind == 0, dx, dy);
      OffsetClipRgn(dc, -dx, -dy);
    };
    // Drawn from back to front: the second shadow of a double one, then the first, then the state
    // itself. The offsets that remain for DrawShape are therefore those of the first shadow.
    if (Shadow.Style == 2 && (Shadow.X2 != 0 || Shadow.Y2 != 0)) drawShadow(Shadow.X2, Shadow.Y2, Shadow.Color2);
    drawShadow(Shadow.X, Shadow.Y, Shadow.Color);
  }
  if (DrawKind != 0) return DrawShape(dc, rect, clNone, false, lastDx, lastDy);
  if (GetWidth() <= 0 && GetHeight() <= 0) return false;
  return DrawImage(dc, rect, frameIndex, sliceMode, clipRect, center, skipIfLarger, transparency);
}

// Makes a region in the outline of the state's picture, at the wanted size; the caller owns the
// handle. The outline is traced from the bitmap once, at its natural size, and kept for later
// calls. Null when there is no picture or no outline.
HRGN TSkinItemState::CreateRegion(int width, int height) {
  if (Rect().IsEmpty()) return nullptr;
  TBitmap* bmp = PrepareImage();
  // The rectangle is tested again because PrepareImage may just have emptied it.
  if (!bmp || Rect().IsEmpty()) return nullptr;
  if (!regionData_) {
    const TColor key = part_->TransparentMode == 2 ? clNone : part_->TransparentColor;
    regionData_ = GetRegionDataFromBitmap(bmp, Rect(), key);
    if (!regionData_) return nullptr;
  }
  const DWORD size = GetRegionDataSize(regionData_);
  if (width == GetWidth() && height == GetHeight()) return ExtCreateRegion(nullptr, size, regionData_);
  // Scaling changes the data in place, so it works on a copy; otherwise the next size would be
  // computed from an outline already scaled.
  std::vector<Byte> copy(reinterpret_cast<const Byte*>(regionData_), reinterpret_cast<const Byte*>(regionData_) + size);
  RGNDATA* data = reinterpret_cast<RGNDATA*>(copy.data());
  ScaleRegionData(data, Rect(), SourceMargins.ToSlice(), DestMargins.ToSlice(), width, height);
  return ExtCreateRegion(nullptr, size, data);
}

// ---- Progress bar -----------------------------------------------------------------------------------
namespace {
// Text is drawn without a background, so that the bar below stays visible between the letters. The
// dc's background mode is put back afterwards.
void ProgressText(TCanvas* canvas, const TRect& rect, const UnicodeString& text) {
  if (text.empty()) return;
  HDC dc = canvas->Handle();
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TRect r = rect;
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
  SetBkMode(dc, oldMode);
}
}  // namespace

// Draws a bar with state 0 of the part as the empty track and state 1 as the filled bar. Both are
// drawn over the whole rectangle, text included, each clipped to its side of the split, so a digit
// lying across the split changes colour in the middle. Without both states, or when the rectangle
// is narrower than either, a plain two-colour bar is drawn instead.
void DrawSkinProgressBar(TCanvas* canvas, const TRect& rect, TSkinItemPart* part, int position, int min, int max,
                         bool showText) {
  if (!canvas) return;
  // An empty range shows an empty bar (nothing to divide by).
  const int range = max - min;
  // A position outside the range counts as its nearest end. With a range of 0 to 200, position 50
  // gives 50 done and the text 25%.
  const int done = range > 0 ? std::clamp(position - min, 0, range) : 0;
  const UnicodeString text = showText ? IntToStr(range > 0 ? MulDiv(done, 100, range) : 0) + u"%" : UnicodeString();
  HDC dc = canvas->Handle();
  TSkinItemState* track = part ? part->GetState(0) : nullptr;
  TSkinItemState* bar = part ? part->GetState(1) : nullptr;
  const int w = rect.Width();
  if (track && bar && w >= track->GetWidth() && w >= bar->GetWidth()) {
    // The split moves between the track's left space and the bar's right space. With a width of
    // 104, spaces of 2 each and 50 of 200 done, inner is 100 and the split lies at 25 + 2 = 27.
    const int inner = w - track->Spaces.Left - bar->Spaces.Right;
    const int split =
        static_cast<int>(Round(range > 0 ? static_cast<double>(inner) * done / range : 0.0)) + track->Spaces.Left;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.Left, rect.Top, rect.Left + split, rect.Bottom);
    bar->Draw(canvas, rect);
    if (!text.empty()) {
      bar->Font.AssignToFont(canvas->Font());
      ProgressText(canvas, rect, text);
    }
    // IntersectClipRect can only make the clip smaller, so the first half's clip has to be undone
    // before the second half can set its own.
    RestoreDC(dc, saved);
    saved = SaveDC(dc);
    IntersectClipRect(dc, rect.Left + split, rect.Top, rect.Right, rect.Bottom);
    track->Draw(canvas, rect);
    if (!text.empty()) {
      track->Font.AssignToFont(canvas->Font());
      ProgressText(canvas, rect, text);
    }
    RestoreDC(dc, saved);
    return;
  }
  // Classic look.
  const int split = range > 0 ? MulDiv(w - 2, done, range) : 0;
  HBRUSH frame = CreateSolidBrush(ColorToRGB(clWindowFrame));
  RECT fr = rect;
  FrameRect(dc, &fr, frame);
  DeleteObject(frame);
  // Fills one half and draws the text clipped to it. The half is shrunk by one pixel all round to
  // spare the frame, which also makes the left half empty at a split of 0, so nothing is drawn for
  // it.
  auto half = [&](const TRect& r, TColor fill, TColor ink) {
    const TRect in(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (in.IsEmpty()) return;
    HBRUSH b = CreateSolidBrush(ColorToRGB(fill));
    RECT fr2 = in;
    FillRect(dc, &fr2, b);
    DeleteObject(b);
    if (text.empty()) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, in.Left, in.Top, in.Right, in.Bottom);
    canvas->Font()->SetColor(ink);
    ProgressText(canvas, rect, text);
    RestoreDC(dc, saved);
  };
  // The left half is passed two pixels wider because shrinking takes one from each side: it then
  // ends at Left + split + 1, exactly where the shrunken right half begins.
  half(TRect(rect.Left, rect.Top, rect.Left + split + 2, rect.Bottom), clBlue, clWhite);
  half(TRect(rect.Left + split, rect.Top, rect.Right, rect.Bottom), clWhite, clBlack);
}

// ---- Parts --------------------------------------------------------------------------------------------
TSkinItemPart::TSkinItemPart(TSkinItem* item) : item_(item) {}
TSkinItemPart::~TSkinItemPart() = default;

TSkinItemState* TSkinItemPart::GetState(int index) const {
  if (index < 0 || index >= GetStateCount()) return nullptr;
  return states_[index].get();
}

TSkinItemState* TSkinItemPart::AddState() {
  // States are held by pointer, so the one returned stays valid while more are added. A part with
  // a state has content of its own and is no longer filled by InheritFrom.
  states_.push_back(std::make_unique<TSkinItemState>(item_, this));
  Placeholder = false;
  return states_.back().get();
}

// A part has the size of its first state, measured after that state's check against the bitmap; a
// part without states measures 0.
int TSkinItemPart::GetWidth() const { return states_.empty() ? 0 : states_[0]->GetWidth(); }
int TSkinItemPart::GetHeight() const { return states_.empty() ? 0 : states_[0]->GetHeight(); }
TSize TSkinItemPart::GetSize() const { return TSize(GetWidth(), GetHeight()); }
TColor TSkinItemPart::GetColor() const { return states_.empty() ? clNone : states_[0]->Color; }

// Picks the state for a control's condition, the strongest first: disabled, pressed, hot, focused,
// normal. A disabled control without a usable state gets a gray copy of state 0. In the other
// cases a state that does not exist is replaced by state 0. The result is null when the part has
// no states.
TSkinItemState* TSkinItemPart::SelectStateFocused(bool enabled, bool hot, bool down, bool focused) {
  const int index = !enabled ? ssDisabled : down ? ssDown : hot ? ssHot : focused ? ssFocused : ssNormal;
  TSkinItemState* s = GetState(index);
  if (s && !s->IsEmpty()) return s;
  if (!enabled) {
    if (!disabled_ && !states_.empty()) {
      // Made once and kept with the part; CopyFrom drops it, because it was made from a state that
      // is then replaced.
      disabled_ = std::make_unique<TSkinItemState>(*states_[0], this);
      disabled_->Gray = true;
    }
    return disabled_.get();
  }
  return s ? s : GetState(0);
}

// The nearest image wins: the part's own, then the item's, then the one of the skin file. One
// picture can thus serve a whole file.
const TSkinImageRef* TSkinItemPart::ImageRef() const {
  if (!Graphic.Name.empty()) return &Graphic;
  return item_ ? item_->ImageRef() : nullptr;
}

void TSkinItemPart::ApplyToControl(TControl* control) const {
  if (!control) return;
  // While a form is being designed the skin is applied only with Ctrl held down, so that it does
  // not overwrite the designer's settings.
  if (control->ComponentState().Contains(csDesigning) && !(GetKeyState(VK_CONTROL) & 0x8000)) return;
  Position.ApplyToControl(control);
  const TColor c = GetColor();
  if (c != clNone) control->SetColor(c);
  // The skin can disable or hide a control but does not enable or show one the program has
  // switched off.
  if (!Enabled) control->SetEnabled(false);
  if (!Visible) control->SetVisible(false);
  Font.AssignToFont(control->Font());
}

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
  // The states are copied anew with this part as owner, because each state takes its image, fill
  // mode and transparency from the part it points to.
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
  // FillMode goes before Stretch; with neither attribute the part keeps the mode it had.
  if (HasAttr(node, u"FillMode")) FillMode = static_cast<Byte>(FillModeCode(Attr(node, u"FillMode")));
  else if (HasAttr(node, u"Stretch")) FillMode = static_cast<Byte>(FillModeCode(Attr(node, u"Stretch")));
  ReadTransparency(node, *this);
  Position.Read(node);
  bool fontRead = false, hasChildren = false;
  ForEachElement(node, [&](IXMLNode& child) {
    hasChildren = true;
    if (NameIs(child, u"State")) {
      // Each state is read with the one before it, whose edges, source margins and font it may
      // continue.
      const TSkinItemState* prev = states_.empty() ? nullptr : states_.back().get();
      auto state = std::make_unique<TSkinItemState>(item_, this);
      state->Read(child, prev);
      states_.push_back(std::move(state));
    } else if (NameIs(child, u"Position")) {
      // Reads all values anew: what the part's own attributes said about the position is replaced,
      // and values the child leaves out fall back to their defaults.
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
  // An element with no attributes and no children merely takes up a number and is filled by
  // InheritFrom. An id attribute alone already makes it a real part.
  Placeholder = !hasAttrs && !hasChildren;
}

// ---- Slices -------------------------------------------------------------------------------------------
void TSkinItemSlice::SetSize(int width, int height) {
  Rect.Right = Rect.Left + width;
  Rect.Bottom = Rect.Top + height;
}

bool TSkinItemSlice::Equals(const TSkinItemSlice& o) const {
  return o.ClassType() == ClassType() && SameText(o.Id, Id) && o.item_ == item_ && o.Rect == Rect;
}

void TSkinItemSlice::Draw(TCanvas* canvas, const TRect& rect) {
  const TSkinImageRef* ref = item_ ? item_->ImageRef() : nullptr;
  TBitmap* bmp = ref ? ref->GetBitmap() : nullptr;
  if (!bmp || !canvas || Rect.Width() < 1 || Rect.Height() < 1) return;
  // A missing attribute reads as clDefault; that and clNone both mean the slice has no key colour.
  const bool keyed = TransparentColor != clDefault && TransparentColor != clNone;
  if (keyed && !alphaDone_) {
    alphaDone_ = true;
    // Done once per slice: with a key colour the alpha bytes have no say and are made opaque in
    // the shared bitmap.
    SetBitmapAlphaRect(bmp, Rect, 255);
  }
  const TSliceTransparency tr = keyed ? stColorKey : bmp->PixelFormat() == pf32bit ? stAlpha : stOpaque;
  // The slice's margins serve as source and target margins alike, so its borders keep their size
  // while the middle stretches.
  DrawSlicedDC(canvas->Handle(), rect, bmp->Canvas()->Handle(), Rect, Margins.ToSlice(), Margins.ToSlice(), tr,
               TransparentColor, spAll, nullptr);
}

void TSkinItemSlice::AssignTo(TPersistent* dest) const {
  auto* bmp = dynamic_cast<TBitmap*>(dest);
  const TSkinImageRef* ref = item_ ? item_->ImageRef() : nullptr;
  TBitmap* src = ref ? ref->GetBitmap() : nullptr;
  if (!bmp || !src) return;
  CopyBitmapRect(src, Rect, bmp);
  if (TransparentColor != clDefault && TransparentColor != clNone) bmp->SetTransparentColor(TransparentColor);
}

void TSkinItemSlice::Read(IXMLNode& node) {
  Id = Attr(node, u"Id");
  const int l = IntAttr(node, u"Left", 0), t = IntAttr(node, u"Top", 0);
  Rect = TRect(l, t, l + IntAttr(node, u"Width", 0), t + IntAttr(node, u"Height", 0));
  TransparentColor = ColorAttr(node, u"TransparentColor", clDefault);
  // The single rect attribute is used when the separate ones give no area. It holds left, top,
  // width and height: "10,20,30,40" gives 10,20 to 40,60. Reading stops at the first piece that is
  // no number, or is -1, and what was read until then stays.
  if (Rect.IsEmpty() && HasAttr(node, u"rect")) {
    const UnicodeString text = Attr(node, u"rect");
    LONG* edges[4] = {&Rect.Left, &Rect.Top, &Rect.Right, &Rect.Bottom};
    size_t pos = 0;
    for (int i = 0; i < 4 && pos <= text.size(); ++i) {
      const auto comma = text.find(u',', pos);
      const int v = StrToIntDef(Trim(text.substr(pos, comma == UnicodeString::npos ? UnicodeString::npos : comma - pos)), -1);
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

TSkinItemPart* TSkinItem::AddPart() {
  // Parts are held by pointer, so a part returned here stays where it is when the list grows.
  parts_.push_back(std::make_unique<TSkinItemPart>(this));
  return parts_.back().get();
}

// Finds a part by its number, which the map list may redirect by language. An entry for the
// current language goes first, then one for language 0, then the number itself. With an entry from
// 5 to 12 for language 2, language 2 gets part 12 and the others part 5. If the item has no part
// with the redirected number, the original number is tried.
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

bool TSkinItem::HasParts() const { return !parts_.empty() && parts_[0]->GetStateCount() > 0; }

const TSkinImageRef* TSkinItem::ImageRef() const {
  if (!Graphic.Name.empty()) return &Graphic;
  if (file_ && !file_->Graphic.Name.empty()) return &file_->Graphic;
  return nullptr;
}

// Takes over from other what this item leaves open: a part that is missing or a placeholder
// becomes a copy of the other's, while a part with content of its own stays as it is.
void TSkinItem::InheritFrom(const TSkinItem* other) {
  if (!other || other == this) return;
  Graphic = other->Graphic;
  for (const auto& op : other->parts_) {
    TSkinItemPart* p = GetPart(op->Id);
    if (!p) {
      p = AddPart();
      p->Placeholder = true;
    }
    if (p->Placeholder) p->CopyFrom(*op);
  }
}

void TSkinItem::Read(IXMLNode& node) {
  InheritFromName = Attr(node, u"InheritFrom");
  PartIdStart = IntAttr(node, u"PartIdStart", 0);
  Integer nextId = PartIdStart;
  const UnicodeString folder = file_ ? file_->Folder : UnicodeString();
  ForEachElement(node, [&](IXMLNode& child) {
    if (NameIs(child, u"Part")) {
      TSkinItemPart* p = AddPart();
      // A part without an id takes the number after the part before it. With PartIdStart 10, two
      // such parts get 10 and 11; a following id of 20 makes the next one 21.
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
      // A further MapList element starts a new list and so replaces the entries of the one before.
      mapList_ = std::make_unique<std::vector<TSkinMapItem>>();
      ForEachElement(child, [&](IXMLNode& e) {
        mapList_->push_back(TSkinMapItem{IntAttr(e, u"Id", 0), IntAttr(e, u"Mapto", 0), IntAttr(e, u"LangId", 0)});
      });
    }
  });
}

// ---- Files --------------------------------------------------------------------------------------------
TSkinFile::~TSkinFile() { Clear(); }

// Items must leave the index before they are freed: the index holds plain pointers, and
// UnregisterItem still reads the item's name.
void TSkinFile::Clear() {
  if (engine_)
    for (auto& item : items_) engine_->UnregisterItem(item.get());
  items_.clear();
}

// Reads the file's items and registers each with the engine. A file that cannot be read returns
// false before Clear, so the present contents stay. The result tells whether the file has an Item
// element at all, even if every one was passed over because its name was taken.
bool TSkinFile::Load(const UnicodeString& fileName) {
  IXMLDocumentPtr doc = engine_ && engine_->Reader() ? engine_->Reader()->LoadXml(fileName) : nullptr;
  if (!doc) return false;
  IXMLNodePtr root = doc->GetDocumentElement();
  if (!root) return false;
  Clear();
  FileName = fileName;
  Folder = PathPart(fileName);
  bool anyItem = false;
  ForEachElement(*root, [&](IXMLNode& child) {
    if (NameIs(child, u"Item")) {
      anyItem = true;
      UnicodeString name = Attr(child, u"name");
      if (name.empty()) {
        // An item without a name takes that of the file, without folder and extension:
        // "sub/Button.xml" gives "Button". This is what lets GetItem find it by loading the file
        // named after it.
        name = fileName.substr(Folder.size());
        const auto dot = name.rfind(u'.');
        if (dot != UnicodeString::npos && !ExtOf(name).empty()) name.resize(dot);
      }
      // The name is already in the index, so an earlier file, or an earlier item of this one,
      // keeps it. The order in which files are loaded therefore decides.
      if (engine_->HasItem(name)) return;  // the first definition wins
      auto item = std::make_unique<TSkinItem>(engine_, this);
      item->Name = name;
      item->Read(child);
      items_.push_back(std::move(item));
      engine_->RegisterItem(items_.back().get());
    } else if (NameIs(child, u"Graphic")) {
      ReadImageRef(child, Graphic, engine_, Folder);
    }
  });
  return anyItem;
}

// ---- Reader -------------------------------------------------------------------------------------------
UnicodeString TKXFileSkinReader::ResolveInFolder(const UnicodeString& relativeName) const {
  // Turns a relative name into a real path by looking up one segment after the other, ignoring
  // case, because skins may spell names differently from the file system. "images\BTN.png" finds
  // "Images/btn.png". The result is empty when no folder is set, when SplitRelative refuses the
  // name or when a segment does not exist.
  if (folder_.empty()) return {};
  std::vector<UnicodeString> parts;
  if (!SplitRelative(relativeName, parts)) return {};
  UnicodeString path = folder_;
  while (!path.empty() && path.back() == u'/') path.pop_back();
  for (const auto& seg : parts) {
    const UnicodeString entry = MatchEntry(path, seg);
    if (entry.empty()) return {};
    path += u"/" + entry;
  }
  return path;
}

int TKXFileSkinReader::EnumSkins(const TSkinEnumProc& callback, int a, int b) {
  const UnicodeString base = ProgramFolder + BaseFolder;
  DIR* d = ::opendir(U8(base).c_str());
  if (!d) return 0;
  // The names are collected and the directory closed before any callback runs; sorting is needed
  // because readdir gives no particular order.
  std::vector<UnicodeString> names;
  while (dirent* e = ::readdir(d)) {
    const UnicodeString n = UTF8ToString(AnsiString(e->d_name));
    if (n != u"." && n != u".." && IsDir(base + u"/" + n)) names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  int count = 0;
  for (const auto& n : names) {
    // A callback that returns false ends the listing, and the skin it refused is not counted.
    if (!callback || !callback(n, n, a, b)) break;
    ++count;
  }
  return count;
}

bool TKXFileSkinReader::SelectSkin(const UnicodeString& name) {
  // A skin name names a folder inside Skin, never Skin itself or its parent.
  if (name.empty() || name == u"." || name == u"..") return false;
  skinName_ = name;
  UnicodeString folder;
  // A plain name is a folder below the base folder; a name with a separator is taken as the
  // folder's path itself.
  if (name.find_first_of(u"/\\") == UnicodeString::npos) folder = ProgramFolder + BaseFolder + u"/" + name;
  else folder = name;
  // This switches the folder, and reloads the skin, before the folder is looked for. A false
  // result thus means the reader already points to a folder that is not there.
  SetFolder(folder);
  return IsDir(folder_);
}

void TKXFileSkinReader::SetFolder(const UnicodeString& folderText) {
  // Folder names from settings may use back-slashes.
  const UnicodeString folder = StringReplace(folderText, u"\\", u"/", {rfReplaceAll});
  // The same folder again does nothing, which saves reloading the skin and calling the listeners.
  // The new folder has to be stored before the reload, as the reload reads its files through it.
  if (folder == folder_) return;
  folder_ = folder;
  if (engine_) engine_->Reload(true);
}

IXMLDocumentPtr TKXFileSkinReader::LoadXml(const UnicodeString& fileName) {
  UnicodeString name = fileName;
  // Only the last segment is searched for an extension, so a dot in a folder name does not keep
  // the default extension from being added.
  const UnicodeString last = name.substr(PathPart(name).size());
  if (ExtOf(last).empty()) name += u"." + DefaultExt;
  const UnicodeString path = ResolveInFolder(name);
  if (path.empty() || IsDir(path)) return nullptr;
  // A file that cannot be parsed is treated like a missing one, and the caller sees null for both.
  try {
    return LoadXmlFile(path);
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<TGraphic> TKXFileSkinReader::LoadImage(const UnicodeString& name, const UnicodeString& type, int kind,
                                                       const UnicodeString& fileFolder) {
  if (name.empty()) return nullptr;
  const UnicodeString path = ResolveInFolder(fileFolder + name);
  if (path.empty() || IsDir(path)) return nullptr;
  // A type given in the skin goes before the extension of the name.
  const UnicodeString t = type.empty() ? ExtOf(name) : type;
  try {
    // Kind 1 asks for a still bitmap, read as BMP when the type is empty or "bmp" and by the PNG
    // loader otherwise. Other kinds go through the general graphic loader.
    if (kind == 1) {
      if (t.empty() || SameText(t, u"bmp")) return LoadBmpFile(path);
      std::unique_ptr<TGraphic> g = LoadPngFile(path);
      if (g && !dynamic_cast<TBitmap*>(g.get())) return nullptr;  // several frames: not a still bitmap
      return g;
    }
    std::unique_ptr<TGPGraphic> g = LoadGraphicFile(path);
    return std::unique_ptr<TGraphic>(std::move(g));
  } catch (...) {
    return nullptr;  // an unreadable image draws nothing
  }
}

// ---- Engine -------------------------------------------------------------------------------------------
TKXSkinEngine::TKXSkinEngine(TComponent* owner)
    : TComponent(owner), reader_(std::make_unique<TKXFileSkinReader>(this)) {
  // First in the list, so at each preloading its items are registered before those of the other
  // files and keep their names against them.
  preload_.push_back(u"Controls");
}

TKXSkinEngine::~TKXSkinEngine() {
  // Set first, so that the items leaving with their files return at once from UnregisterItem
  // instead of searching the index.
  destroying_ = true;
  files_.clear();
  index_.clear();
  images_.clear();
  reader_.reset();
}

void TKXSkinEngine::AddPreload(const UnicodeString& name) {
  for (const auto& n : preload_)
    if (SameText(n, name)) return;
  preload_.push_back(name);
}

bool TKXSkinEngine::HasItem(const UnicodeString& name) const { return index_.count(UpperKey(name)) != 0; }

bool TKXSkinEngine::RegisterItem(TSkinItem* item) {
  if (destroying_ || !item) return false;
  // emplace does not replace an entry: when the name is taken, the older item stays and the result
  // is false.
  return index_.emplace(UpperKey(item->Name), item).second;
}

void TKXSkinEngine::UnregisterItem(TSkinItem* item) {
  if (destroying_ || !item) return;
  auto it = index_.find(UpperKey(item->Name));
  // The entry is removed only if it is this very item, since another item may hold the same name.
  // The one-item cache needs clearing too, or FindItem would hand out a freed item.
  if (it != index_.end() && it->second == item) index_.erase(it);
  if (cacheItem_ == item) {
    cacheItem_ = nullptr;
    cacheName_.clear();
  }
}

// Remembers the last item found, because controls tend to ask for the same name repeatedly. The
// cache compares the exact spelling; another spelling goes to the index, which ignores case. An
// empty name means "Default". Names not found are not remembered.
TSkinItem* TKXSkinEngine::FindItem(const UnicodeString& name) {
  if (cacheItem_ && name == cacheName_) return cacheItem_;
  auto it = index_.find(UpperKey(name.empty() ? UnicodeString(u"Default") : name));
  if (it == index_.end()) return nullptr;
  cacheName_ = name;
  cacheItem_ = it->second;
  return cacheItem_;
}

// Loads items on demand: an unknown name is taken as a skin file name and looked up again after
// loading. If that fails too the result is null, and the next call tries the file again.
TSkinItem* TKXSkinEngine::GetItem(const UnicodeString& name) {
  if (name.empty()) return nullptr;
  if (TSkinItem* item = FindItem(name)) return item;
  LoadSkinFile(name);
  return FindItem(name);
}

TSkinItemPart* TKXSkinEngine::GetPart(const UnicodeString& name, Integer partId) {
  TSkinItem* item = GetItem(name);
  return item ? item->GetPart(partId) : nullptr;
}

// A file joins the list only after it was read. If reading throws half-way, the destructor of the
// file takes the items it had registered out of the index again.
bool TKXSkinEngine::LoadSkinFile(const UnicodeString& fileName) {
  auto file = std::make_unique<TSkinFile>(this);
  try {
    if (!file->Load(fileName)) return false;
  } catch (...) {
    return false;  // the half-built file goes with `file`
  }
  files_.push_back(std::move(file));
  return true;
}

void TKXSkinEngine::SetSkinPath(const UnicodeString& folder) { reader_->SetFolder(folder); }

// Replaces the whole skin: the old files and images are set aside, index and cache emptied, the
// preload files read from the present folder, then the callback and the listeners run, and the old
// files are freed last. Pointers to old items, parts and states are still valid inside the
// listeners but not after this returns, so listeners must fetch new ones.
void TKXSkinEngine::Reload(bool preload, const TSkinReloadCallback& callback, void* userData, int a, int b) {
  // The old skin stays alive until every listener has run.
  std::vector<std::unique_ptr<TSkinFile>> oldFiles = std::move(files_);
  // The old images live until the end of the function, longer than the old files, so nothing a
  // listener still draws loses its picture early.
  std::map<UnicodeString, std::unique_ptr<TGraphic>> oldImages = std::move(images_);
  files_.clear();
  images_.clear();
  index_.clear();
  cacheItem_ = nullptr;
  cacheName_.clear();
  if (preload)
    for (const auto& name : std::vector<UnicodeString>(preload_)) LoadSkinFile(name);
  if (callback) callback(userData, this, a, b);
  // Every listener gets kind 0 before any gets kind 1, which gives them two phases. Count is asked
  // anew at each step, so a listener added during the round is reached as well.
  for (int kind = 0; kind <= 1; ++kind)
    for (int i = 0; i < listeners_.Count(); ++i) listeners_.GetItem(i)(this, kind);
  destroying_ = true;  // the old files must not touch the new index
  oldFiles.clear();
  destroying_ = false;
}

bool TKXSkinEngine::AddListener(const TSkinChangeEvent& callback) {
  listeners_.Add(callback);
  return true;
}

bool TKXSkinEngine::RemoveListener(const TSkinChangeEvent& callback) { return listeners_.Remove(callback) >= 0; }

// Images are kept under folder plus name, ignoring case. One that is cached in the wrong class for
// the wanted kind is freed and loaded again, which ends pointers handed out for it before. An
// image that fails to load is not remembered, so each call tries again.
TGraphic* TKXSkinEngine::GetCachedImage(const TSkinImageRef& ref, int kind) {
  const UnicodeString key = UpperKey(ref.Folder + ref.Name);
  auto it = images_.find(key);
  if (it != images_.end()) {
    TGraphic* g = it->second.get();
    const bool suits = kind == 1 ? dynamic_cast<TBitmap*>(g) != nullptr : dynamic_cast<TGPGraphic*>(g) != nullptr;
    if (suits) return g;
    images_.erase(it);
  }
  std::unique_ptr<TGraphic> image = reader_ ? reader_->LoadImage(ref.Name, ref.Type, kind, ref.Folder) : nullptr;
  if (!image) return nullptr;
  TGraphic* result = image.get();
  images_[key] = std::move(image);
  return result;
}

// ---- Free routines -----------------------------------------------------------------------------------
void BroadcastSkinChanged(TControl* control) {
  // Tells the control first and then its children, level by level down the tree, so a parent has
  // taken on the new skin before its children are told.
  if (!control) return;
  control->Perform(CM_SKINCHANGED, 0, 0);
  if (auto* win = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < win->ControlCount(); ++i) BroadcastSkinChanged(win->Controls(i));
}

void LoadSkinFilesAtStart(TKXSkinEngine* engine, const UnicodeString& folder, const char16_t* const* names,
                          int count) {
  if (!engine) return;
  // Files named at start come back after every later skin change.
  for (int i = 0; i < count; ++i) engine->AddPreload(names[i]);
  // When the folder changes, SetSkinPath reloads the engine, and the names just added to the
  // preload list come in with it. With the folder unchanged nothing is reloaded, so files that are
  // not there yet are loaded one by one below.
  const bool changed = engine->Reader()->Folder() != folder;
  engine->SetSkinPath(folder);
  if (!changed)
    for (int i = 0; i < count; ++i) {
      bool loaded = false;
      for (int f = 0; f < engine->FileCount() && !loaded; ++f)
        loaded = SameText(engine->Files(f)->FileName, names[i]);
      if (!loaded) engine->LoadSkinFile(names[i]);
    }
}

namespace {
void LoadSkinAtStart(const UnicodeString& folder, const char16_t* const* names, int count) {
  LoadSkinFilesAtStart(SkinEngine, folder, names, count);
}
void LanguageSelected(Integer langId) {
  if (SkinEngine) SkinEngine->SetLangID(langId);
}
}  // namespace

void InstallSkinEngineHooks() {
  SetSkinLoader(&LoadSkinAtStart);
  SetLanguageSelectedHook(&LanguageSelected);
}

// ---- TControlSkinPart ---------------------------------------------------------------------------------
void TControlSkinPart::Init(TControl* control) {
  Control = control;
  SkinName.clear();
  PartNo = 0;
  Part = nullptr;
}

void TControlSkinPart::Done() {
  // The animator is owned here. Deleting it also takes it off the worker thread, so this must run
  // while the control it redraws still exists.
  delete FrameAnimator;
  FrameAnimator = nullptr;
}

// Stores name and number only; Part still points to the old part until UpdatePart looks the new
// one up.
void TControlSkinPart::SetSkinText(const UnicodeString& text) {
  if (text == GetSkinText()) return;
  UnicodeString name;
  Integer no = 0;
  ParseSkinPartRef(text, name, no);
  SkinName = name;
  PartNo = no;
}

void TControlSkinPart::UpdatePart() {
  // Must also run whenever the skin is reloaded, because Part points into the engine's tree and
  // the old tree is freed at the end of a reload.
  Part = SkinEngine ? SkinEngine->GetPart(SkinName, PartNo) : nullptr;
  if (Control) Control->Invalidate();
}

void TControlSkinPart::ApplyToControl(TControl* control) const {
  if (Part) Part->ApplyToControl(control);
}

// Called with the state about to be shown; the animator is made at the first call. The active flag
// goes in before the state, since SetState starts an animator only when it is active. A null state
// stops the animation.
void TControlSkinPart::UpdateAnimation(TSkinItemState* state, bool active) {
  if (!FrameAnimator) FrameAnimator = new TControlSkinFrameAnimator(Control, active);
  else if (state) FrameAnimator->SetActive(active);
  FrameAnimator->SetState(state);
}

// ---- Animation -----------------------------------------------------------------------------------------
namespace {

DWORD SystemClock() { return GetTickCount(); }
// Atomic because the worker reads the clock at each tick while the main thread may replace it.
std::atomic<TSkinClock> clock_{&SystemClock};
std::atomic<TSkinAnimatePoster> poster_{nullptr};
// A registered animator changed since the main thread last notified.
std::atomic<bool> changesPending{false};

// The notification rounds running on the main thread (a handler may pump
// messages, so rounds nest): copies of the list, in which an animator that
// leaves the thread meanwhile is blanked out.
std::vector<std::vector<TSkinAnimator*>*> notifyRounds;

// Entries are blanked rather than erased, because NotifyAll may be in the middle of walking these
// lists and erasing would shift what it walks over.
void ForgetInNotifications(TSkinAnimator* animator) {
  for (std::vector<TSkinAnimator*>* round : notifyRounds)
    std::replace(round->begin(), round->end(), animator, static_cast<TSkinAnimator*>(nullptr));
}

void PostToApplication(UINT msg, WPARAM wParam) {
  // Loaded once into a local, so that a poster taken away in between cannot turn null between test
  // and call.
  if (TSkinAnimatePoster p = poster_.load()) {
    p(msg, wParam);
    return;
  }
  // No hook on the application window yet: the main thread's synchronisation
  // queue delivers the message to the same handler.
  TThread::Queue(nullptr, [msg, wParam]() { HandleSkinAnimateMessage(msg, wParam); });
}

// Leaving the scope releases the lock, also when a tick throws or a loop is left early.
class ReadLock {
public:
  explicit ReadLock(TMREWSync& sync) : sync_(sync) { sync_.BeginRead(); }
  ~ReadLock() { sync_.EndRead(); }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

private:
  TMREWSync& sync_;
};

class WriteLock {
public:
  explicit WriteLock(TMREWSync& sync) : sync_(sync) { sync_.BeginWrite(); }
  ~WriteLock() { sync_.EndWrite(); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

private:
  TMREWSync& sync_;
};

}  // namespace

// The animators being ticked, and the thread that ticks them. The list is
// changed under the write lock, which also waits for a round of ticks
// running under the read lock: an animator removed is never ticked again.
class TSkinAnimatorThread : public TKXThread {
public:
  TSkinAnimatorThread() : TKXThread(true), event_(true, false) {}
  // Called once the thread has ended. Animators still in the list are let
  // go: starting again registers them with a new thread.
  ~TSkinAnimatorThread() override {
    WriteLock lock(lock_);
    for (TSkinAnimator* a : list_) a->registered_.store(false);
    list_.clear();
  }

  // False when the thread is ending (idle too long or terminated): the
  // caller then makes a new thread, so no animator waits on a dead one.
  bool Add(TSkinAnimator* a) {
    {
      WriteLock lock(lock_);
      if (ending_.load() || Terminated()) return false;
      list_.push_back(a);
      a->registered_.store(true);
    }
    // The first animator starts the thread, later ones wake it from its wait. This comes after the
    // lock is released, so the thread can take it at once.
    if (Suspended()) Start();
    else event_.SetEvent();
    return true;
  }
  bool Ending() const { return ending_.load(); }
  void Remove(TSkinAnimator* a) {
    WriteLock lock(lock_);
    list_.erase(std::remove(list_.begin(), list_.end(), a), list_.end());
    a->registered_.store(false);
  }
  // The pointer is compared, not followed, so it may be asked about an animator that has been
  // freed.
  bool Contains(TSkinAnimator* a) {
    ReadLock lock(lock_);
    return std::find(list_.begin(), list_.end(), a) != list_.end();
  }
  std::vector<TSkinAnimator*> Animators() {
    ReadLock lock(lock_);
    return list_;
  }
  void Wake() { event_.SetEvent(); }
  // Ticks run while the list is being walked under the read lock, so a Tick must not add or remove
  // animators. It notes a change, and the notification follows later on the main thread.
  void TickAll() {
    ReadLock lock(lock_);
    for (TSkinAnimator* a : list_) {
      if (Terminated()) break;
      a->Tick();
    }
  }
  bool Empty() {
    ReadLock lock(lock_);
    return list_.empty();
  }

protected:
  void Execute() override {
    try {
      // The inner loop ticks as long as there are animators; the outer one waits for new ones and
      // ends the thread when none come.
      while (!Terminated()) {
        while (!Terminated() && !Empty()) {
          TickAll();
          // The flag stays up until NotifyAll lowers it, so the message is posted again in each
          // round while the main thread is busy.
          if (changesPending.load()) PostToApplication(WM_SKINANIMATE_TICK, 0);
          // One round takes about 50 ms unless something wakes it, so this is the finest step an
          // animation gets from the thread: a frame delay of 10 still advances about every 50 ms.
          event_.WaitFor(50);  // also woken early on termination
          event_.ResetEvent();
        }
        if (Terminated()) break;
        // Up to 8 seconds of rest before the thread gives up; adding an animator ends the wait at
        // once.
        event_.WaitFor(8000);
        // Idle too long: end. Decided under the write lock, so an animator
        // being added either made it in or sees the end and makes a new thread.
        bool idle;
        {
          WriteLock lock(lock_);
          idle = list_.empty();
          if (idle) ending_.store(true);
        }
        if (idle) break;
        // The tests at the head of the loops come after this reset, so a wake that arrives just
        // before it is not lost: the new animator or the termination is already visible there.
        event_.ResetEvent();
      }
    } catch (...) {
    }
    // Also reached after an exception, so EnsureThread replaces a thread that broke off.
    ending_.store(true);
  }

private:
  TMREWSync lock_;
  std::vector<TSkinAnimator*> list_;
  TEvent event_;
  std::atomic<bool> ending_{false};
};

namespace {

TSkinAnimatorThread* animatorThread = nullptr;  // main thread only

TSkinAnimatorThread* EnsureThread() {
  if (animatorThread && animatorThread->Ending()) {
    // It ends by itself; its animators were all gone. Make a fresh one.
    animatorThread->WaitFor();
    delete animatorThread;
    animatorThread = nullptr;
  }
  if (!animatorThread) animatorThread = new TSkinAnimatorThread();
  return animatorThread;
}

// The change notifications of the registered animators (main thread). A
// handler may free or start animators: each runs only while still registered.
void NotifyAll() {
  // The flag is lowered before the handlers run, so a change reported meanwhile raises it again
  // and gets a round of its own.
  if (!animatorThread || !changesPending.exchange(false)) return;
  std::vector<TSkinAnimator*> round = animatorThread->Animators();
  notifyRounds.push_back(&round);
  // Removes this round even when a handler throws. Rounds nest strictly, so the last entry is the
  // one pushed here.
  struct Done {
    ~Done() { notifyRounds.pop_back(); }
  } done;
  // Goes by reference over the copied list, so an entry blanked by ForgetInNotifications during an
  // earlier handler is seen as null and passed over.
  for (TSkinAnimator*& a : round)
    if (a) a->Changed();
}

}  // namespace

// Null brings the system clock back. With another clock in place TickSkinAnimators can step
// animations without waiting.
void SetSkinAnimatorClock(TSkinClock clock) { clock_.store(clock ? clock : &SystemClock); }
DWORD SkinAnimatorNow() { return clock_.load()(); }
void SetSkinAnimatePoster(TSkinAnimatePoster poster) { poster_.store(poster); }

bool HandleSkinAnimateMessage(UINT msg, WPARAM wParam) {
  if (msg == WM_SKINANIMATE_TICK) {
    if (animatorThread && !animatorThread->Terminated()) NotifyAll();
    return false;
  }
  if (msg == WM_SKINANIMATE_CALL) {
    // Only an animator still registered: the message may outlive the one it names.
    auto* a = reinterpret_cast<TSkinAnimator*>(wParam);
    if (animatorThread && !animatorThread->Terminated() && a && animatorThread->Contains(a)) a->Changed();
    return false;
  }
  return false;
}

// Does one round of the worker's job on the calling thread and then notifies, so it belongs on the
// main thread like NotifyAll. Animators whose delay has not passed by the clock stay as they are.
void TickSkinAnimators() {
  if (!animatorThread) return;
  animatorThread->TickAll();
  NotifyAll();
}

void FreeSkinAnimatorThread() {
  if (!animatorThread) return;
  try {
    // Terminate comes before Wake, so the woken thread finds the flag set. A thread that was not
    // started yet is started so that it can end, as WaitFor has to see it finish. Animators still
    // registered are released by the destructor and can be started again later.
    animatorThread->Terminate();
    animatorThread->Wake();
    if (animatorThread->Suspended()) animatorThread->Start();
    animatorThread->WaitFor();
  } catch (...) {
  }
  delete animatorThread;
  animatorThread = nullptr;
}

TSkinAnimator::TSkinAnimator(void* target, bool active, TSkinAnimatorEvent onChange)
    : OnChange(std::move(onChange)), target_(target), active_(active) {}

TSkinAnimator::~TSkinAnimator() { Unregister(); }

// Switching off takes the animator off the thread but leaves its animating flag, so switching on
// again carries on from the same frame.
void TSkinAnimator::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) Start();
  else Unregister();
}

void TSkinAnimator::Start() {
  // There is nothing to start without a running animation, and an animator already registered must
  // not enter the list twice.
  if (!animating_.load() || registered_.load()) return;
  // Add refuses when the thread is just ending. EnsureThread then waits for that thread, frees it
  // and makes a new one, which the second try uses.
  if (!EnsureThread()->Add(this)) EnsureThread()->Add(this);
}

void TSkinAnimator::Unregister() {
  // Remove waits for a running round of ticks, so no tick is under way once it returns. The
  // notification rounds are cleared in any case, as a copied list may still hold an animator that
  // has already left the thread.
  if (registered_.load() && animatorThread) animatorThread->Remove(this);
  registered_.store(false);
  ForgetInNotifications(this);
}

void TSkinAnimator::NotifyChange() {
  if (!animating_.load()) return;
  changePending_.store(true);
  // A registered animator is ticked by the thread: the main thread is woken
  // to notify. One not registered notifies at once (on the main thread).
  if (registered_.load()) changesPending.store(true);
  else Changed();
}

void TSkinAnimator::Changed() {
  if (changePending_.load() && OnChange) OnChange(this);
  changePending_.store(false);
}

void TSkinAnimator::Reset() { animating_.store(false); }

// The worker calls the virtual Tick until the animator is off its list, so this has to happen
// while the derived part still exists; the base destructor would be too late. Each derived class
// therefore unregisters in its own destructor, and doing so twice changes nothing.
TSkinFrameAnimator::~TSkinFrameAnimator() { Unregister(); }

int TSkinFrameAnimator::FrameCount() const {
  std::lock_guard lock(state_);
  return frameCount_;
}

void TSkinFrameAnimator::SetState(TSkinItemState* state) {
  {
    std::lock_guard lock(state_);
    if (state) {
      frameCount_ = state->Animation.FrameCount;
      frameDelay_ = state->Animation.FrameDelay;
      // The first frame is shown for its whole delay; controls hand the state
      // over on every paint, so only a new start takes the time.
      if (frameCount_ > 1 && !animating_.load()) lastTick_ = SkinAnimatorNow();
      animating_.store(frameCount_ > 1);
    } else {
      // Without a state there is nothing to animate; the index goes back to 0 so the next state
      // starts with its first frame.
      animating_.store(false);
      frameIndex_.store(0);
      frameCount_ = 1;
    }
  }
  // Called after the state lock is released. Start takes the list's write lock, while a tick holds
  // the read lock and then asks for the state lock; taking them here in the opposite order could
  // leave both threads waiting for each other.
  if (state && active_) Start();
}

// The caller holds the state lock. The present frame and an index outside the frame count change
// nothing and give false, so no redraw is asked for.
bool TSkinFrameAnimator::SetFrameLocked(int index) {
  if (index == frameIndex_.load() || index < 0 || index >= frameCount_) return false;
  frameIndex_.store(index);
  return true;
}

void TSkinFrameAnimator::SetFrame(int index) {
  bool changed;
  {
    std::lock_guard lock(state_);
    changed = SetFrameLocked(index);
  }
  // Outside the lock, since an animator that is not registered runs its handler right here.
  if (changed) NotifyChange();
}

void TSkinFrameAnimator::Tick() {
  bool changed = false;
  {
    std::lock_guard lock(state_);
    if (!animating_.load()) return;
    const DWORD now = SkinAnimatorNow();
    // The difference is taken unsigned, so it stays right when the tick count wraps round: now at
    // 5 and the last tick 5 before the wrap give 10.
    if (static_cast<int>(now - lastTick_) < frameDelay_) return;
    // Counts from now, not from when the frame was due, so after a delay the animation goes on at
    // its normal pace instead of catching up.
    lastTick_ = now;
    const int next = frameIndex_.load() + 1;
    // After the last frame it starts again at 0.
    changed = SetFrameLocked(next < frameCount_ ? next : 0);
  }
  if (changed) NotifyChange();
}

void TSkinFrameAnimator::Reset() {
  std::lock_guard lock(state_);
  TSkinAnimator::Reset();
  changePending_.store(false);
  frameIndex_.store(0);
}

TSkinFadeAnimator::TSkinFadeAnimator(void* target, bool active, TSkinAnimatorEvent onChange)
    : TSkinAnimator(target, active, std::move(onChange)),
      hotLook_(std::make_unique<TBitmap>()),
      normalLook_(std::make_unique<TBitmap>()) {
  // Both looks need 32 bits, because their alpha channel is written and then used when they are
  // blended.
  hotLook_->SetPixelFormat(pf32bit);
  normalLook_->SetPixelFormat(pf32bit);
}

TSkinFadeAnimator::~TSkinFadeAnimator() {
  Unregister();
  ReleaseMemDC();
}

void TSkinFadeAnimator::ReleaseMemDC() {
  if (!memDC_) return;
  // The old bitmap goes back into the context first, which frees the look's bitmap for drawing,
  // and only then is the context deleted.
  SelectObject(memDC_, memOld_);
  DeleteDC(memDC_);
  memDC_ = nullptr;
  memOld_ = nullptr;
}

// The look being left, with the look being entered blended over it at the
// current alpha, drawn into the paint rectangle.
void TSkinFadeAnimator::DrawBlend(TBitmap* leaving, TBitmap* entering) {
  const int w = paintRect_.Width(), h = paintRect_.Height();
  // The two looks can be blended only at the size of the paint rectangle. If one differs, for
  // example because the control was resized or a look was not painted yet, the new look is shown
  // at once.
  if (w <= 0 || h <= 0 || leaving->Width() != w || entering->Width() != w || leaving->Height() != h ||
      entering->Height() != h) {
    StretchDrawBitmapToDC(entering, realDC_, paintRect_);
    return;
  }
  // The blend goes into a bitmap of its own, because both looks are needed unchanged for the next
  // step.
  TBitmap mix;
  mix.SetPixelFormat(pf32bit);
  mix.SetSize(w, h);
  CopyBitmapPixels(&mix, leaving);
  BlendBitmapMaster(&mix, entering, 0, 0, w, h, 0, 0, Alpha());
  SetBitmapAlpha(&mix, 255);
  StretchDrawBitmapToDC(&mix, realDC_, paintRect_);
}

// Opens a paint of the control. True tells the caller to paint its look, which may go to a memory
// bitmap through the same canvas; false means there is nothing left for it to paint. EndPaint has
// to follow, as it gives the canvas its own handle back and clears the state kept between the two.
bool TSkinFadeAnimator::BeginPaint(TCanvas* canvas, const TRect& rect) {
  if (!canvas) return true;
  canvas->Lock();
  realDC_ = canvas->Handle();
  canvas->Unlock();
  canvas_ = canvas;
  paintRect_ = rect;
  if (NeverAnimate) return true;
  if (!realDC_) return false;
  ReleaseMemDC();
  const int w = rect.Width(), h = rect.Height();
  // The look has to be painted afresh when the hot state changed since the last paint, when a new
  // picture was asked for, or when no fade is running. Otherwise the two stored looks suffice.
  if (hot_ != lastPaintedHot_ || needSnapshot_ || !animating_.load()) {
    if (w <= 0 || h <= 0) return true;
    TBitmap* look = hot_ ? hotLook_.get() : normalLook_.get();
    look->SetSize(w, h);
    SetBitmapAlpha(look, 0);
    memDC_ = CreateCompatibleDC(realDC_);
    if (!memDC_) return true;
    memOld_ = SelectObject(memDC_, look->Handle());
    // The background on screen is copied in first, so that transparent places of the skin show it.
    // Moving the window origin lets the caller keep its coordinates: with a rectangle at 40,10,
    // drawing at 40,10 reaches pixel 0,0 of the bitmap.
    BitBlt(memDC_, 0, 0, w, h, realDC_, rect.Left, rect.Top, SRCCOPY);
    SetWindowOrgEx(memDC_, rect.Left, rect.Top, nullptr);
    offscreen_ = true;
    canvas->Lock();
    canvas->SetHandle(memDC_);
    canvas->Unlock();
    return true;
  }
  // In the middle of a fade the step is mixed from the stored looks, and the control need not
  // paint. Fading out leaves the hot look, fading in the normal one.
  if (animating_.load() && !hotLook_->Empty() && !normalLook_->Empty()) {
    TBitmap* leaving = fadingOut_ ? hotLook_.get() : normalLook_.get();
    TBitmap* entering = fadingOut_ ? normalLook_.get() : hotLook_.get();
    DrawBlend(leaving, entering);
    return false;
  }
  return true;
}

bool TSkinFadeAnimator::EndPaint(bool commit) {
  const bool hadDC = realDC_ != nullptr;
  if (hadDC && canvas_ && offscreen_) {
    // The canvas gets its real handle back before ReleaseMemDC deletes the one it was using.
    canvas_->Lock();
    canvas_->SetHandle(realDC_);
    canvas_->Unlock();
  }
  ReleaseMemDC();
  if (commit && offscreen_ && realDC_) {
    TBitmap* painted = hot_ ? hotLook_.get() : normalLook_.get();
    // Painting may have left any values in the alpha channel, so the finished look is made opaque
    // as a whole.
    SetBitmapAlpha(painted, 255);
    // With the hot state unchanged the look goes to the screen as it is. After a change the first
    // picture shown is already a blend with the look being left, so there is no jump.
    if (lastPaintedHot_ == hot_) {
      StretchDrawBitmapToDC(painted, realDC_, paintRect_);
    } else {
      TBitmap* leaving = hot_ ? normalLook_.get() : hotLook_.get();
      DrawBlend(leaving, painted);
    }
  }
  needSnapshot_ = false;
  lastPaintedHot_ = hot_;
  offscreen_ = false;
  realDC_ = nullptr;
  canvas_ = nullptr;
  return hadDC;
}

int TSkinFadeAnimator::StepCount() const {
  std::lock_guard lock(state_);
  return stepCount_;
}

// The share of the entering look, from the first step above 0 to the last at 255: four steps give
// 64, 128, 191 and 255. Without steps it is 255, the entering look alone.
Byte TSkinFadeAnimator::Alpha() const {
  std::lock_guard lock(state_);
  if (stepCount_ <= 0) return 255;
  return static_cast<Byte>(MulDiv(step_.load() + 1, 255, stepCount_));
}

// The caller holds the state lock. The animator stays in the thread's list, as this also runs
// inside a tick, where the list must not change; its ticks return at once from now on.
void TSkinFadeAnimator::StopLocked() {
  if (!animating_.load()) return;
  animating_.store(false);
  step_.store(0);
  stepCount_ = 0;
  changePending_.store(false);
}

void TSkinFadeAnimator::Stop() {
  std::lock_guard lock(state_);
  StopLocked();
}

// Begins a fade towards the hot look or back from it, starting over at step 0 even if another fade
// was running. The step values change under the lock because the worker reads them in Tick.
void TSkinFadeAnimator::Fade(bool in) {
  bool start;
  {
    std::lock_guard lock(state_);
    animating_.store(false);
    changePending_.store(false);
    stepCount_ = in ? FadeInSteps : FadeOutSteps;
    stepDelay_ = in ? FadeInDelay : FadeOutDelay;
    step_.store(0);
    lastTick_ = SkinAnimatorNow();
    animating_.store(true);
    start = stepCount_ > 0;
  }
  // Read and written by the painting and state calls but not by Tick, so they need no lock. Start
  // follows outside the lock for the same reason as in the frame animator.
  hot_ = in;
  fadingOut_ = !in;
  if (active_ && start) Start();
}

// A change of enabled, pressed or focused goes first: it ends a running fade, and a hot change in
// the same call is left for the next one. The first call has nothing to compare with and looks at
// hot alone.
void TSkinFadeAnimator::UpdateState(bool enabled, bool hot, bool down, bool focused) {
  if (seen_ && (enabled != lastEnabled_ || down != lastDown_ || focused != lastFocused_)) {
    Stop();
  } else if (hot && !hot_) {
    Fade(true);
  } else if (!hot && hot_) {
    Fade(false);
  }
  seen_ = true;
  lastEnabled_ = enabled;
  lastDown_ = down;
  lastFocused_ = focused;
}

void TSkinFadeAnimator::UpdateHot(bool hot, bool flag1, bool flag2) { UpdateState(flag1, hot, flag2, false); }

void TSkinFadeAnimator::Tick() {
  bool changed = false;
  {
    std::lock_guard lock(state_);
    if (!animating_.load()) return;
    const DWORD now = SkinAnimatorNow();
    if (static_cast<int>(now - lastTick_) < stepDelay_) return;
    lastTick_ = now;
    // The last step is stepCount_ - 1. With four steps three ticks advance the blend, the fourth
    // ends the fade, and that end asks for no further redraw.
    if (step_.load() < stepCount_ - 1) {
      step_.fetch_add(1);
      changed = true;
    } else {
      StopLocked();
    }
  }
  if (changed) NotifyChange();
}

TControlSkinFrameAnimator::TControlSkinFrameAnimator(TControl* control, bool active)
    : TSkinFrameAnimator(control, active, nullptr) {}

TControlSkinFrameAnimator::~TControlSkinFrameAnimator() { Unregister(); }

// Asks the control for a repaint, which shows the new frame, in place of calling OnChange. Without
// a control the base class handles the change.
void TControlSkinFrameAnimator::Changed() {
  if (target_ && changePending_.load()) {
    static_cast<TControl*>(target_)->Invalidate();
    changePending_.store(false);
    return;
  }
  TSkinFrameAnimator::Changed();
}

TControlSkinFadeAnimator::TControlSkinFadeAnimator(TControl* control, bool active)
    : TSkinFadeAnimator(control, active, nullptr) {
  // In the designer the control is painted directly, without stored looks or fades.
  if (control && control->ComponentState().Contains(csDesigning)) {
    NeverAnimate = true;
    SetActive(false);
  }
}

TControlSkinFadeAnimator::~TControlSkinFadeAnimator() { Unregister(); }

void TControlSkinFadeAnimator::Changed() {
  if (changePending_.load() && target_) static_cast<TControl*>(target_)->Invalidate();
  changePending_.store(false);
}

// ---- Unit life ------------------------------------------------------------------------------------------
namespace {
// The single object below sets the unit up during static initialisation and ends it at program
// exit: the global engine is made first, and then the hooks that use it are installed.
struct TSkinEngineUnit {
  TSkinEngineUnit() {
    SkinEngine = new TKXSkinEngine(nullptr);
    SkinEngine->SetName(u"SkinEngine");
    InstallSkinEngineHooks();
  }
  ~TSkinEngineUnit() {
    // The thread must not outlive the program; the engine's bitmaps are left
    // to the process end, as the drawing layer may already be gone.
    FreeSkinAnimatorThread();
  }
} skinEngineUnit;
}  // namespace
