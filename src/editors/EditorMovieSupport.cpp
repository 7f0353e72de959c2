/*
 * Gives the title editors' movies their common base and the helpers that turn XML text and image
 * files into things to draw. Requests enter through CallFunction and mouse input through
 * MouseMessage; both end in virtual methods that the concrete movie supplies, and Report carries
 * its answers back to the host. Draw records the host area's size, which MouseMessage then uses to
 * turn mouse points into stage pixels, so the two must keep using the same scale. Caption effects
 * are held in one unlocked map shared by all movies.
 */
#include "editors/EditorMovieSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "controls/lists/ShellExtractThumb.h"
#include "editors/EditorMovies.h"
#include "editors/FlashBridge.h"
#include "core/ComMgr.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/SysUtils.h"

namespace editormovie {

namespace {

// The caption effects read so far, by file name (null: none to draw).
std::map<UnicodeString, std::shared_ptr<const render::TScene>>& LoadedEffects() {
  static std::map<UnicodeString, std::shared_ptr<const render::TScene>> effects;
  return effects;
}

std::shared_ptr<const render::TScene> CaptionEffect(const UnicodeString& xml) {
  const UnicodeString file = render::CaptionEffectFileName(xml);
  if (file.empty()) return nullptr;
  const UnicodeString path = ComMgrProgramFolder() + u"Resource/CaptionEffects/" + file;
  auto& loaded = LoadedEffects();
  // Null results are stored too, so an effect that gave no scene is not read from disk again.
  // Entries are not removed, and a file changed later is not noticed.
  auto found = loaded.find(path);
  if (found != loaded.end()) return found->second;
  return loaded.emplace(path, render::LoadCaptionEffect(path)).first->second;
}

Integer IntAttribute(IXMLNode& node, const char16_t* name, Integer def) {
  const double value = NumberAttribute(node, name, def);
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined. NaN fails both comparisons and gives def; a fraction is cut towards zero.
  return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<Integer>(value) : def;
}

}  // namespace

TPicture LoadPicture(const UnicodeString& path, int maxW, int maxH) {
  TShellThumb thumb;
  if (path.empty() || !GetShellThumbnail(path, maxW, maxH, true, thumb) || thumb.Empty()) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, thumb.Width, thumb.Height);
  // The owner is made before the status test, so a failed surface is released on that return as
  // well.
  TPicture picture(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo decides the stride, which need not equal four bytes times the
  // width. The pixels go in unconverted, so they must already be in cairo's premultiplied ARGB32
  // layout.
  for (int y = 0; y < thumb.Height; ++y)
    std::memcpy(data + std::ptrdiff_t(y) * stride, thumb.Pixels.data() + std::size_t(y) * std::size_t(thumb.Width),
                std::size_t(thumb.Width) * 4);
  // Pairs with the flush above: cairo must be told that its pixels were changed behind its back.
  cairo_surface_mark_dirty(surface);
  return picture;
}

void PaintStretched(cairo_t* cr, cairo_surface_t* picture, double w, double h) {
  const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  // Clipped before scaling, so the limits are in the caller's units. Without the clip, cairo_paint
  // would spread the padded edge pixels over the rest of the surface.
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  cairo_scale(cr, w / pw, h / ph);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The edge pixels continue outwards, so the scaled edges do not fade.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

Cardinal ColorAttribute(IXMLNode& node, const char16_t* name, Cardinal def) {
  const UnicodeString text = node.GetAttribute(name);
  // More than eight digits would not fit in 32 bits. One bad character rejects the whole text, and
  // short texts fill from the low end: "FF8000" gives 0x00FF8000, with a top byte of 0.
  if (text.empty() || text.size() > 8) return def;
  Cardinal value = 0;
  for (char16_t c : text) {
    int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (digit < 0) return def;
    value = value << 4 | Cardinal(digit);
  }
  return value;
}

double NumberAttribute(IXMLNode& node, const char16_t* name, double def) {
  double value = 0;
  return ReadMovieNumber(node.GetAttribute(name), value) ? value : def;
}

IXMLNodePtr ReadRoot(const UnicodeString& xml) {
  try {
    IXMLDocumentPtr document = LoadXmlFromString(xml);
    // A document without an error object counts as parsed. Exceptions, a missing document and a
    // non-zero error code all end as null, so callers have one case to test.
    if (!document || (document->GetParseError() && document->GetParseError()->GetErrorCode() != 0)) return nullptr;
    return document->GetDocumentElement();
  } catch (const Exception&) {
    return nullptr;
  }
}

IXMLNodePtr ChildElement(IXMLNode& parent, const UnicodeString& name) {
  // Looks at direct children, not deeper ones, and compares names with case.
  for (IXMLNodePtr child = parent.GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE && child->GetNodeName() == name) return child;
  return nullptr;
}

render::TCaptionLook ReadTextLook(IXMLNode& text, Int64 start, Int64 stop) {
  render::TCaptionLook c;
  c.Start = start;
  c.Stop = stop;
  c.Text = text.GetAttribute(u"text");
  c.FontName = text.GetAttribute(u"font");
  // Most fields pass their own initial value as the default, so a missing or unreadable attribute
  // leaves what TCaptionLook starts with. The size is also kept at 1 or more.
  c.FontSize = std::max(IntAttribute(text, u"size", c.FontSize), Integer(1));
  c.FontStyle = IntAttribute(text, u"style", c.FontStyle);
  c.Color = ColorAttribute(text, u"color", c.Color);
  c.Alignment = IntAttribute(text, u"align", c.Alignment);
  c.Shadow = text.GetAttribute(u"shadow") == u"1";
  c.ShadowColor = ColorAttribute(text, u"shadowColor", c.ShadowColor);
  c.ShadowOpacity = IntAttribute(text, u"shadowOpacity", c.ShadowOpacity);
  c.ShadowBlur = IntAttribute(text, u"shadowBlur", c.ShadowBlur);
  c.ShadowAngle = IntAttribute(text, u"shadowAngle", c.ShadowAngle);
  c.ShadowDistance = IntAttribute(text, u"shadowDistance", c.ShadowDistance);
  c.Glow = text.GetAttribute(u"halation") == u"1";
  c.GlowColor = ColorAttribute(text, u"halationColor", c.GlowColor);
  c.GlowWidth = IntAttribute(text, u"halationValue", c.GlowWidth);
  c.X = float(NumberAttribute(text, u"x", 0));
  c.Y = float(NumberAttribute(text, u"y", 0));
  c.SpaceHeight = render::CaptionSpaceHeight(IntAttribute(text, u"aspect", 2));
  render::ClampCaptionLook(c);
  if (IXMLNodePtr effect = ChildElement(text, u"effect")) c.Effect = CaptionEffect(effect->GetXML());
  return c;
}

// ---- TEditorMovie -------------------------------------------------------------------------------------------

void TEditorMovie::Draw(cairo_t* cr, int width, int height) {
  // Stored before anything else because StageWidth and StageHeight fall back on these when no
  // stage is set, which makes the scale 1. The minimum of 1 keeps the scale from becoming 0, which
  // cairo treats as an error.
  viewW_ = std::max(width, 1);
  viewH_ = std::max(height, 1);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  // The stage is drawn in its own pixels, stretched onto the host's area
  // when the two differ.
  cairo_scale(cr, viewW_ / StageWidth(), viewH_ / StageHeight());
  cairo_rectangle(cr, 0, 0, StageWidth(), StageHeight());
  cairo_clip(cr);
  DrawStage(cr);
  cairo_restore(cr);
}

UnicodeString TEditorMovie::CallFunction(const UnicodeString& request) {
  TInvokeRequest r;
  if (!ReadInvokeRequest(request, r)) return {};
  // A setEditData with any other number of arguments falls through to the empty answer.
  if (r.Name == u"setEditData" && r.Arguments.size() == 1) {
    SetEditData(r.Arguments[0].Value);
    return kInvokeUndefined;
  }
  if (r.Name == u"startEffect" && StartEffect()) return kInvokeUndefined;
  return {};
}

void TEditorMovie::MouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The coordinates are signed 16-bit values: without the cast, a point 5 pixels left of the area
  // would arrive as 65531.
  double x = static_cast<short>(LOWORD(lParam));
  double y = static_cast<short>(HIWORD(lParam));
  if (viewW_ > 0 && viewH_ > 0) {
    // Undoes the scale of Draw: with an 800-wide stage shown 400 wide, 100 becomes 200. Before the
    // first Draw points pass unchanged.
    x *= StageWidth() / viewW_;
    y *= StageHeight() / viewH_;
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      Press(x, y);
      break;
    case WM_MOUSEMOVE:
      if (wParam & MK_LBUTTON) Drag(x, y);
      break;
    case WM_LBUTTONUP:
      Release(x, y);
      break;
  }
}

void TEditorMovie::Report(const UnicodeString& name, const std::vector<TInvokeArgument>& arguments) {
  if (Site()) Site()->CallOut(InvokeRequestXml({name, arguments}));
}

void TEditorMovie::PaintCaption(cairo_t* cr, const render::TCaptionLook& look, bool playing, Int64 time) const {
  const int w = int(std::lround(StageWidth())), h = int(std::lround(StageHeight()));
  if (playing) {
    // Nothing is drawn once the span is over: from 30,000,000 to 80,000,000, a time of 50,000,000
    // is already past the end.
    if (time < look.Stop - look.Start) render::DrawCaption(cr, look, look.Start + time, w, h);
    return;
  }
  // Works on a copy so that dropping the effect does not take it from the caller's caption.
  render::TCaptionLook still = look;
  still.Effect = nullptr;
  render::DrawCaption(cr, still, still.Start, w, h);
}

bool TEditorMovie::CaptionAt(const render::TCaptionLook& look, double x, double y) const {
  // The one-pixel surface is there to provide a context for measuring the text. Right and bottom
  // edges count as outside.
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  CairoPtr cr(cairo_create(surface.get()));
  const render::TCaptionBox box =
      render::CaptionBox(cr.get(), look, int(std::lround(StageWidth())), int(std::lround(StageHeight())));
  return x >= box.Left && x < box.Left + box.Width && y >= box.Top && y < box.Top + box.Height;
}

void TEditorMovie::GrabCaption(const render::TCaptionLook& look, double x, double y) {
  // Keeps the distance from the caption's place to the press, so the caption does not jump to the
  // mouse. On a 400-wide stage a caption at X 100 lies at 50 pixels; a press at 60 stores 10, and
  // DragCaption at 110 then gives (110 - 10) * 800 / 400 = 200.
  grabX_ = x - look.X * StageWidth() / 800;
  grabY_ = y - look.Y * StageHeight() / look.SpaceHeight;
}

bool TEditorMovie::DragCaption(render::TCaptionLook& look, double x, double y) const {
  const float nx = float((x - grabX_) * 800 / StageWidth());
  const float ny = float((y - grabY_) * look.SpaceHeight / StageHeight());
  // Compared after narrowing to float, the type that is stored, so an unmoved mouse is not taken
  // for a move through rounding.
  if (nx == look.X && ny == look.Y) return false;
  look.X = nx;
  look.Y = ny;
  return true;
}

}  // namespace editormovie

// ---- Registration -------------------------------------------------------------------------------------------

namespace {

// The empty movie the editors load before their own.
class TNoneMovie : public TFlashMovie {
public:
  UnicodeString CallFunction(const UnicodeString&) override { return {}; }
  void Draw(cairo_t* cr, int width, int height) override {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
  }
};

}  // namespace

void RegisterEditorMovies() {
  // Registers functions that create movies rather than finished objects, since each editor movie
  // holds its own stage size and drag state.
  RegisterFlashMovieClass(kCaptionEditorMovie, editormovie::NewCaptionEditMovie);
  RegisterFlashMovieClass(kClipArtEditorMovie, editormovie::NewClipArtEditMovie);
  RegisterFlashMovieClass(kTitleEditorMovie, editormovie::NewTitleEditMovie);
  RegisterFlashMovieClass(kNoneMovie, [] { return std::make_unique<TNoneMovie>(); });
}
