// Graphics: drawing images, and bitmaps made from device contexts and bitmap handles.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/GdiPlusObjects.h"

using namespace gdip;

// ---- Images ---------------------------------------------------------------------------------

namespace {

// Draws images onto a graphics through cairo, and builds bitmaps from GDI bitmap handles and
// device-independent bitmaps. The drawing entry points only fill in missing arguments and end in
// DrawImageCore, which puts the rectangles in order, chooses between a reduced decode and the full
// pixels, prepares a cropped source surface and paints it between BeginOp and EndOp. Images with a
// colour key or matrix go through AdjustedSurface, which works on ARGB pixels; the others use the
// image's cairo surface. Both bitmap creators end in BitmapFromRows, which reads 32-bit rows from
// GDI and converts them to the wanted format.
inline std::uint8_t Clamp255(double v) { return static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }

// The source pixels of a rectangle with the colour key and colour matrix of
// the attributes applied, as a premultiplied surface.
cairo_surface_t* AdjustedSurface(GpImage* image, int x, int y, int w, int h, const GpImageAttributes::Adjust& a) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // A failed surface is returned as it is, not as null; DrawImageCore tests the status and reports
  // OutOfMemory.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint32_t> row(w);
  const ColorMatrix& m = a.matrix;
  for (int j = 0; j < h; ++j) {
    ReadArgbRow(image->pixels, y + j, x, w, row.data());
    // Rows are found by the stride, which cairo may make larger than w * 4. The cast comes before
    // the product so that a tall surface does not overflow int.
    auto* d = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(j) * stride);
    for (int i = 0; i < w; ++i) {
      std::uint32_t c = row[i];
      std::uint32_t A = c >> 24, R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
      if (a.keyEnabled) {
        // The key is a box with both bounds included, and alpha plays no part. With keyLow
        // 0xF0F0F0 and keyHigh 0xFFFFFF, the colour F5F5F5 becomes transparent, while EFF5F5 stays
        // because its red is below F0.
        auto in = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; };
        if (in(R, (a.keyLow >> 16) & 0xFF, (a.keyHigh >> 16) & 0xFF) &&
            in(G, (a.keyLow >> 8) & 0xFF, (a.keyHigh >> 8) & 0xFF) && in(B, a.keyLow & 0xFF, a.keyHigh & 0xFF)) {
          // Zero is transparent black and needs no premultiplying. Leaving the loop step here also
          // means that the key is matched against the source colour, before the matrix could
          // change it.
          d[i] = 0;
          continue;
        }
      }
      // With the skip-grays flag, pixels whose three channels are equal keep their colour and
      // alpha.
      if (a.matrixEnabled && !(a.matrixFlags == ColorMatrixFlagsSkipGrays && R == G && G == B)) {
        // The pixel is a row vector in the range 0 to 1, and row 4 of the matrix is added as an
        // offset. The four results are worked out before R, G, B and A are overwritten, since each
        // one reads the four inputs. With an identity matrix whose m[3][3] is 0.5, alpha 255 gives
        // 127.5, which Clamp255 rounds to 128.
        double v[4] = {R / 255.0, G / 255.0, B / 255.0, A / 255.0};
        double o[4];
        for (int k = 0; k < 4; ++k)
          o[k] = v[0] * m.m[0][k] + v[1] * m.m[1][k] + v[2] * m.m[2][k] + v[3] * m.m[3][k] + m.m[4][k];
        R = Clamp255(o[0] * 255);
        G = Clamp255(o[1] * 255);
        B = Clamp255(o[2] * 255);
        A = Clamp255(o[3] * 255);
      }
      // The key and matrix work on straight colours, but cairo's ARGB32 holds premultiplied ones,
      // so the conversion has to come last.
      d[i] = Premultiply((A << 24) | (R << 16) | (G << 8) | B);
    }
  }
  // Cairo must be told that its memory was written directly, or it may go on using what it knew of
  // the surface before.
  cairo_surface_mark_dirty(s);
  return s;
}

// Folds the interpolation modes into three cairo filters. Modes not named here, plain bilinear
// among them, get the bilinear filter.
cairo_filter_t FilterFor(InterpolationMode m) {
  switch (m) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

// Source units are measured at the image's own resolution, not the target's: at 96 dpi, 1 inch, 72
// points and 25.4 millimetres each give 96 pixels. The remaining units count as pixels.
double PixelsPerUnit(const GpImage* image, GpUnit unit, bool vertical) {
  double dpi = vertical ? image->dpiY : image->dpiX;
  switch (unit) {
    case UnitPoint: return dpi / 72.0;
    case UnitInch: return dpi;
    case UnitDocument: return dpi / 300.0;
    case UnitMillimeter: return dpi / 25.4;
    default: return 1.0;
  }
}

// The picture an undecoded image is drawn from when the destination on the
// device is at most half its source in both directions: frame 0 reduced
// while decoding, so that a picture too large to hold whole (or just large)
// is drawn without its full pixels, as its thumbnail is made. Null when the
// image is drawn from its own pixels; status tells a reduced decode's
// failure.
GpImage* ReducedForDrawing(GpGraphics* g, GpImage* image, double dw, double dh, double sw, double sh,
                           GpStatus& status) {
  status = Ok;
  // A decoded image gains nothing from a reduced decode, and DecodeScaled takes no frame number,
  // so another active frame must go through the full decode.
  if (image->decoded || !image->source || image->activeFrame != 0) return nullptr;
  const cairo_matrix_t m = DeviceMatrix(g);
  // The hypotenuses are the device lengths of one unit along each axis, so a rotation does not
  // change the estimate: turned by 90 degrees, xx is 0 and yx is 1, which still gives 1.
  const double deviceW = std::abs(dw) * std::hypot(m.xx, m.yx), deviceH = std::abs(dh) * std::hypot(m.xy, m.yy);
  // The size needed is that of the whole picture, even when just a part is drawn. For a 4000 pixel
  // wide image whose 2000 pixel part covers 500 device pixels, it is 4000 * 500 / 2000 = 1000.
  const double needW = std::ceil(image->width * deviceW / sw), needH = std::ceil(image->height * deviceH / sh);
  // The test is negated so that a NaN also leaves here, before the casts to int.
  if (!(needW * 2 <= image->width && needH * 2 <= image->height)) return nullptr;
  const int minW = std::max(1, static_cast<int>(needW)), minH = std::max(1, static_cast<int>(needH));
  // An earlier reduced picture serves again if it is big enough; a larger drawing decodes anew and
  // replaces it.
  if (image->reduced && image->reduced->width >= minW && image->reduced->height >= minH) return image->reduced.get();
  Pixels px;
  {
    const TDecodeBackstopScope read(PixelsOf(*image));
    status = image->source->DecodeScaled(minW, minH, px);
  }
  NoteFileRead(image->file, image->fileIdentity, status, true);
  // The decoder cannot reduce this picture. That is no failure, so the status goes back to Ok and
  // the caller falls back to the full decode.
  if (status == NotImplemented) {
    status = Ok;
    return nullptr;
  }
  if (status != Ok) return nullptr;
  auto reduced = std::make_unique<GpImage>();
  reduced->format = image->format;
  reduced->dpiX = image->dpiX;
  reduced->dpiY = image->dpiY;
  // SetPixels takes the size from the pixels and marks the picture decoded, so the caller's
  // EnsureDecoded has nothing left to do for it.
  SetPixels(reduced.get(), std::move(px));
  // The image owns the reduced picture; the pointer returned lasts until a new one replaces it or
  // SetPixels on the image drops it.
  image->reduced = std::move(reduced);
  return image->reduced.get();
}

// The source rectangle is in srcUnit and the destination in world units. An empty rectangle, or a
// source wholly outside the image, draws nothing and is still Ok.
GpStatus DrawImageCore(GpGraphics* g, GpImage* image, double dx, double dy, double dw, double dh, double sx,
                       double sy, double sw, double sh, GpUnit srcUnit, const GpImageAttributes* attrs,
                       DrawImageAbort callback, void* callbackData) {
  if (!Valid(g) || !image) return InvalidParameter;
  if (srcUnit < UnitWorld || srcUnit > UnitMillimeter) return InvalidParameter;
  if (image->lock.active) return WrongState;
  // The callback is asked by the decoders as they go, too.
  const TDecodeAbortScope watch(callback, callbackData);
  if (DecodeAborted()) return Aborted;
  if (image->type == ImageTypeMetafile) return Ok;  // metafiles render blank
  double kx = PixelsPerUnit(image, srcUnit, false), ky = PixelsPerUnit(image, srcUnit, true);
  sx *= kx;
  sw *= kx;
  sy *= ky;
  sh *= ky;
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return Ok;
  if (sw < 0) {  // a negative source extent mirrors
    // The edge is moved and both extents change sign, so the source runs forwards and the
    // destination backwards. A source at 100 of width -100 drawn at 0 with width 50 becomes source
    // 0 to 100 drawn at 50 with width -50, and scaleX is then -2.
    sx += sw;
    sw = -sw;
    dx += dw;
    dw = -dw;
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
    dy += dh;
    dh = -dh;
  }
  GpStatus st = Ok;
  if (GpImage* reduced = ReducedForDrawing(g, image, dw, dh, sw, sh, st)) {
    // The source rectangle in the reduced picture's pixels.
    const double kx = double(reduced->width) / image->width, ky = double(reduced->height) / image->height;
    sx *= kx;
    sw *= kx;
    sy *= ky;
    sh *= ky;
    image = reduced;
  }
  // A null from ReducedForDrawing can mean either no reduction or a failed decode; the status
  // tells them apart.
  if (st != Ok) return st;
  st = EnsureDecoded(image);
  if (st != Ok) return st;
  // The crop grows outwards to whole pixels and is then held inside the image: for sx -2.5, sw 10
  // and width 6 it runs from 0 to 6. It follows EnsureDecoded because decoding can set the width
  // and height.
  int cx0 = std::max(0, static_cast<int>(std::floor(sx))), cy0 = std::max(0, static_cast<int>(std::floor(sy)));
  int cx1 = std::min(image->width, static_cast<int>(std::ceil(sx + sw)));
  int cy1 = std::min(image->height, static_cast<int>(std::ceil(sy + sh)));
  if (cx1 <= cx0 || cy1 <= cy0) return Ok;
  int cw = cx1 - cx0, ch = cy1 - cy0;

  CairoSurfacePtr src;
  const GpImageAttributes::Adjust* adjust = attrs ? &attrs->ForBitmap() : nullptr;
  if (adjust && adjust->Any()) {
    st = EnsurePixels(image);
    if (st != Ok) return st;
    src.reset(AdjustedSurface(image, cx0, cy0, cw, ch, *adjust));
  } else {
    st = EnsureSurface(image);
    if (st != Ok) return st;
    if (image->surface.get() == g->crSurface) {
      // Drawing a bitmap onto itself: draw from a copy.
      src.reset(cairo_image_surface_create(cairo_image_surface_get_format(image->surface.get()), cw, ch));
      CairoPtr c(cairo_create(src.get()));
      // The source operator copies colour and alpha as they are, with no blending.
      cairo_set_operator(c.get(), CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(c.get(), image->surface.get(), -cx0, -cy0);
      cairo_paint(c.get());
    } else if (cw == image->width && ch == image->height) {
      // The extra reference is released with src, and the image keeps its own.
      src.reset(cairo_surface_reference(image->surface.get()));
    } else {
      // This surface shares the image's pixels, so cropping copies nothing.
      src.reset(cairo_surface_create_for_rectangle(image->surface.get(), cx0, cy0, cw, ch));
    }
  }
  if (cairo_surface_status(src.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  cairo_t* cr;
  // The operation begins once the source is ready, so the early returns above leave none open.
  // From here to EndOp there is no return after a successful BeginOp.
  st = BeginOp(g, false, cr);
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  // User space (destination) to pattern space (the cropped source).
  double scaleX = sw / dw, scaleY = sh / dh;
  cairo_matrix_t pm;
  // The step added last applies first: a point is moved by -dx, -dy, then scaled, then moved to
  // the crop. With dx 10, dw 50, sx 20, sw 100 and cx0 20, x = 35 gives 25, then 50, then 50 in
  // the crop, which is image column 70.
  cairo_matrix_init_translate(&pm, sx - cx0, sy - cy0);
  cairo_matrix_scale(&pm, scaleX, scaleY);
  cairo_matrix_translate(&pm, -dx, -dy);
  CairoPatternPtr pattern(cairo_pattern_create_for_surface(src.get()));
  cairo_pattern_set_matrix(pattern.get(), &pm);
  cairo_pattern_set_filter(pattern.get(), FilterFor(g->state.interpolation));
  // Filtering at the border then repeats the edge pixels; otherwise it would mix in transparency
  // and fade the edges.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern.get());
  // The destination rectangle, less what lies outside the image.
  cairo_rectangle(cr, dx, dy, dw, dh);
  // The crop was rounded outwards and may reach past the destination, so the clip trims it.
  cairo_clip(cr);
  // The crop's corner is taken back to the destination. With sx -10, cx0 0 and scaleX 2, painting
  // starts 5 units right of dx, and the part with no source pixels stays untouched.
  double fx = dx + (cx0 - sx) / scaleX, fy = dy + (cy0 - sy) / scaleY;
  cairo_rectangle(cr, fx, fy, cw / scaleX, ch / scaleY);
  cairo_fill(cr);
  EndOp(g);
  return Ok;
}

}  // namespace

GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
  return Guarded([&] {
    // The image's size is read here, ahead of the null check in DrawImageCore.
    if (!image) return InvalidParameter;
    // At the image's physical size on the target.
    double w = image->width, h = image->height;
    // An image 300 pixels wide at 300 dpi becomes 300 * 96 / 300 = 96 wide on a 96 dpi target. An
    // invalid graphics skips this step and is refused by DrawImageCore.
    if (Valid(graphics) && image->dpiX > 0 && image->dpiY > 0) {
      w = w * graphics->target->DpiX() / image->dpiX;
      h = h * graphics->target->DpiY() / image->dpiY;
    }
    return DrawImageCore(graphics, image, x, y, w, h, 0, 0, image->width, image->height, UnitPixel, nullptr, nullptr,
                         nullptr);
  });
}

GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y) {
  return Guarded([&] {
    return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
  });
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  return Guarded([&] {
    if (!image) return InvalidParameter;
    return DrawImageCore(graphics, image, x, y, width, height, 0, 0, image->width, image->height, UnitPixel, nullptr,
                         nullptr, nullptr);
  });
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return Guarded([&] {
    return GdipDrawImageRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height));
  });
}

GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                               void* callbackData) {
  return Guarded([&] {
    return DrawImageCore(graphics, image, dstx, dsty, dstwidth, dstheight, srcx, srcy, srcwidth, srcheight, srcUnit,
                         imageAttributes, callback, callbackData);
  });
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, std::int32_t dstx, std::int32_t dsty,
                                std::int32_t dstwidth, std::int32_t dstheight, std::int32_t srcx, std::int32_t srcy,
                                std::int32_t srcwidth, std::int32_t srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                                void* callbackData) {
  return Guarded([&] {
    // The integers go straight to the core's doubles, which hold them exactly, without the
    // rounding that REAL brings to large values.
    return DrawImageCore(graphics, image, dstx, dsty, dstwidth, dstheight, srcx, srcy, srcwidth, srcheight, srcUnit,
                         imageAttributes, callback, callbackData);
  });
}

// ---- Bitmaps from GDI ----------------------------------------------------------------------

namespace {

// Top-down 32-bit rows of a GDI bitmap, as a bitmap of the format.
GpStatus BitmapFromRows(HBITMAP source, int width, int height, PixelFormat format, GpBitmap** bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows, which suit the positive stride given below.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  // At 4 bytes a pixel the rows need no padding, so the stride is exactly width * 4.
  std::vector<std::uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (GetDIBits(nullptr, source, 0, static_cast<UINT>(height), rows.data(), &info, DIB_RGB_COLORS) != height)
    return GenericError;
  GpBitmap* rgb = nullptr;
  GpStatus st = GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppRGB, rows.data(), &rgb);
  if (st != Ok || format == PixelFormat32bppRGB) {
    *bitmap = rgb;
    return st;
  }
  GpBitmap* converted = nullptr;
  st = GdipCloneBitmapAreaI(0, 0, width, height, format, rgb, &converted);
  // The intermediate bitmap is released whether or not the conversion worked; on failure the
  // caller's pointer is left as it was.
  GdipDisposeImage(rgb);
  if (st == Ok) *bitmap = converted;
  return st;
}

}  // namespace

// The palette is ignored. A 24-bit bitmap stays 24-bit and other depths become 32-bit RGB, a
// format without alpha.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
  return Guarded([&] {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    BITMAP info{};
    // A handle whose description does not have the size of a BITMAP is refused.
    if (!hbm || GetObject(hbm, sizeof info, &info) != static_cast<int>(sizeof info)) return InvalidParameter;
    if (info.bmWidth <= 0 || info.bmHeight <= 0) return InvalidParameter;
    const PixelFormat format = info.bmBitsPixel == 24 ? PixelFormat24bppRGB : PixelFormat32bppRGB;
    return BitmapFromRows(hbm, info.bmWidth, info.bmHeight, format, bitmap);
  });
}

GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap) {
  return Guarded([&] {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (!info || !bits) return InvalidParameter;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative height marks top-down rows. Only its magnitude matters here, since SetDIBits gets
    // the caller's header and sees the row order itself.
    const int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (width <= 0 || height <= 0) return InvalidParameter;
    const PixelFormat format = h.biBitCount == 24 ? PixelFormat24bppRGB : PixelFormat32bppRGB;
    // The rows go through a 32-bit bitmap, which reads every layout GDI knows.
    BITMAPINFO rgb{};
    rgb.bmiHeader.biWidth = width;
    rgb.bmiHeader.biHeight = -height;
    rgb.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &rgb, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!dib) return OutOfMemory;
    // The inner guard lets a failure in BitmapFromRows, such as its row buffer not fitting in
    // memory, still reach DeleteObject.
    const GpStatus st = Guarded([&] {
      return SetDIBits(nullptr, dib, 0, static_cast<UINT>(height), bits, info, DIB_RGB_COLORS) == height
                 ? BitmapFromRows(dib, width, height, format, bitmap)
                 : GenericError;
    });
    DeleteObject(dib);
    return st;
  });
}
