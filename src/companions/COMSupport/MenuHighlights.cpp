// Menu buttons on the video frame and their highlight pictures: the areas
// follow the movie maker's page rule, the pictures hold at most three
// colours (transparent, the highlight colour, its contrast and a see-through
// fill of the colour), as a DVD subpicture allows four.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "companions/COMSupport/DVDAuthorInternal.h"
#include "render/RenderInternal.h"
#include "platform/rtl/SysUtils.h"

namespace comsupport {

int FrameWidth(const TAuthorSettings&) { return 720; }
int FrameHeight(const TAuthorSettings& settings) { return settings.Standard == dvdStandardNTSC ? 480 : 576; }
int MenuPageHeight(const TAuthorSettings& settings) {
  return render::MenuPageHeightFor(settings.Aspect == 3 ? 16.0 / 9.0 : 4.0 / 3.0);
}

TPixelRect MenuButtonArea(const TAuthorButton& button, const TAuthorSettings& settings) {
  const int W = FrameWidth(settings), H = FrameHeight(settings);
  const double pageW = render::MenuPageWidth, pageH = MenuPageHeight(settings);
  const auto edge = [](double value, double page, int size) {
    return int(std::lround(std::clamp(value / page, 0.0, 1.0) * size));
  };
  TPixelRect r{edge(button.Left, pageW, W), edge(button.Top, pageH, H), edge(button.Right, pageW, W),
               edge(button.Bottom, pageH, H)};
  if (r.Empty()) return TPixelRect();
  r.Top &= ~1;
  r.Bottom = std::min(H, (r.Bottom + 1) & ~1);
  return r;
}

Cardinal HighlightColor(Integer styleA) {
  const Cardinal rgb = Cardinal(styleA) & 0xFFFFFF;
  return rgb == 0 ? kDefaultHighlight : rgb;
}

TButtonForm HighlightForm(Integer styleB) {
  switch (styleB) {
    case 1: return TButtonForm::Outline;
    case 2: return TButtonForm::Filled;
    default: return TButtonForm::Automatic;
  }
}

Cardinal ContrastColor(Cardinal rgb) {
  const double luma = 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
  return luma >= 128 ? 0x000000 : 0xFFFFFF;
}

namespace {

// Pixel kinds of a highlight picture.
enum : unsigned char { kClear = 0, kColor = 1, kContrast = 2, kFill = 3 };

constexpr int kRing = 6;      // an outline's width
constexpr int kEdge = 2;      // the contrast edge around a shape
constexpr Cardinal kFillAlpha = 0x99;

class TCanvas {
public:
  TCanvas(int width, int height) : w_(width), h_(height), kinds_(std::size_t(width) * height, kClear) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  unsigned char& At(int x, int y) { return kinds_[std::size_t(y) * w_ + x]; }

private:
  int w_, h_;
  std::vector<unsigned char> kinds_;
};

// A ring inside the area: its outer edge the contrast, then the colour.
void DrawOutline(TCanvas& canvas, const TPixelRect& a) {
  for (int y = a.Top; y < a.Bottom; ++y)
    for (int x = a.Left; x < a.Right; ++x) {
      const int d = std::min({x - a.Left, a.Right - 1 - x, y - a.Top, a.Bottom - 1 - y});
      if (d < kEdge)
        canvas.At(x, y) = kContrast;
      else if (d < kRing)
        canvas.At(x, y) = kColor;
    }
}

void DrawFilled(TCanvas& canvas, const TPixelRect& a) {
  DrawOutline(canvas, a);
  for (int y = a.Top + kRing; y < a.Bottom - kRing; ++y)
    for (int x = a.Left + kRing; x < a.Right - kRing; ++x) canvas.At(x, y) = kFill;
}

// The opaque part of the button's picture, stretched over its exact page
// rectangle as the movie maker draws it, in the colour, with a contrast
// edge around it; all inside the button's area. False when the picture
// cannot be read or shows nothing there.
bool DrawShape(TCanvas& canvas, const TAuthorButton& button, const TAuthorSettings& settings, const TPixelRect& a) {
  const int W = canvas.Width(), H = canvas.Height();
  render::TDecoded picture = render::DecodePicture(UTF8ToString(button.Picture), 0, W, H);
  if (!picture.Surface) return false;
  CairoSurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return false;
  {
    CairoPtr cr(cairo_create(mask.get()));
    cairo_surface_t* s = picture.Surface.get();
    const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    const double pageW = render::MenuPageWidth, pageH = MenuPageHeight(settings);
    const double x0 = button.Left / pageW * W, y0 = button.Top / pageH * H;
    const double x1 = button.Right / pageW * W, y1 = button.Bottom / pageH * H;
    if (sw <= 0 || sh <= 0 || x1 <= x0 || y1 <= y0) return false;
    cairo_translate(cr.get(), x0, y0);
    cairo_scale(cr.get(), (x1 - x0) / sw, (y1 - y0) / sh);
    cairo_set_source_surface(cr.get(), s, 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(mask.get());
  const unsigned char* data = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  const auto opaque = [&](int x, int y) {
    return (reinterpret_cast<const Cardinal*>(data + std::size_t(y) * stride)[x] >> 24) >= 128;
  };
  bool any = false;
  for (int y = a.Top; y < a.Bottom; ++y)
    for (int x = a.Left; x < a.Right; ++x)
      if (opaque(x, y)) {
        canvas.At(x, y) = kColor;
        any = true;
      }
  if (!any) return false;
  for (int y = a.Top; y < a.Bottom; ++y)
    for (int x = a.Left; x < a.Right; ++x) {
      if (canvas.At(x, y) != kClear) continue;
      bool near = false;
      for (int dy = -kEdge; dy <= kEdge && !near; ++dy)
        for (int dx = -kEdge; dx <= kEdge && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          near = nx >= a.Left && nx < a.Right && ny >= a.Top && ny < a.Bottom && canvas.At(nx, ny) == kColor;
        }
      if (near) canvas.At(x, y) = kContrast;
    }
  return true;
}

bool WritePicture(TCanvas& canvas, Cardinal color, Cardinal contrast, const std::string& path, std::string& error) {
  const int W = canvas.Width(), H = canvas.Height();
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot make a highlight picture";
    return false;
  }
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // Premultiplied pixels, as cairo keeps them.
  const auto premultiplied = [](Cardinal rgb, Cardinal alpha) {
    const auto channel = [&](int shift) { return (((rgb >> shift) & 0xFF) * alpha + 127) / 255 << shift; };
    return alpha << 24 | channel(16) | channel(8) | channel(0);
  };
  const Cardinal pixels[4] = {0, premultiplied(color, 0xFF), premultiplied(contrast, 0xFF),
                              premultiplied(color, kFillAlpha)};
  for (int y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<Cardinal*>(data + std::size_t(y) * stride);
    for (int x = 0; x < W; ++x) row[x] = pixels[canvas.At(x, y)];
  }
  cairo_surface_mark_dirty(surface.get());
  if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteMenuHighlights(const TAuthorSettings& settings, const TAuthorMenu& menu, const std::string& highlightPng,
                         const std::string& selectPng, std::string& error) {
  TCanvas canvas(FrameWidth(settings), FrameHeight(settings));
  // One colour per picture: the first button's style colours the menu (a
  // subpicture's highlight shares one colour set).
  Cardinal color = kDefaultHighlight;
  bool first = true;
  for (const TAuthorButton& button : menu.Buttons) {
    const TPixelRect area = MenuButtonArea(button, settings);
    if (area.Empty()) continue;
    if (first) color = HighlightColor(button.StyleA);
    first = false;
    const TButtonForm form = HighlightForm(button.StyleB);
    if (form == TButtonForm::Filled) {
      DrawFilled(canvas, area);
    } else if (form == TButtonForm::Outline || button.Kind == dvdButtonFrame || button.Picture.empty() ||
               !DrawShape(canvas, button, settings, area)) {
      DrawOutline(canvas, area);
    }
  }
  const Cardinal contrast = ContrastColor(color);
  // Chosen: the colour; activated: colour and contrast change places.
  return WritePicture(canvas, color, contrast, highlightPng, error) &&
         WritePicture(canvas, contrast, color, selectPng, error);
}

}  // namespace comsupport
