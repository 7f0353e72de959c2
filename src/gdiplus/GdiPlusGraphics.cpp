// Graphics: creation and state (quality modes, transforms, clip, saved states
// and containers). Shapes are drawn in GdiPlusGraphicsShapes.cpp, images in
// GdiPlusGraphicsImages.cpp.
#include <algorithm>
#include <new>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/GdiPlusObjects.h"

using namespace gdip;

namespace {

// Wraps a drawing target, either a bitmap's surface or a device context, in a graphics object that
// carries modes, transforms and a clip. BeginOp turns that state into a ready cairo context and
// EndOp unwinds it; the setters only edit the state, so a change takes effect at the next BeginOp.
// Points pass through world, page and base matrices and then the target's own placement. Clip
// paths are stored in device coordinates and replayed on each BeginOp. Saving pushes a copy of the
// whole state, and containers do the same before starting a fresh coordinate system on top of the
// current one.
constexpr double kPi = 3.14159265358979323846;

// The target of a graphics made on a bitmap: the bitmap's premultiplied
// surface, which becomes the current copy of its pixels while drawing.
class BitmapTarget : public GpTargetSurface {
public:
  // The image is borrowed, not owned, so it has to outlive the graphics that draws on it.
  explicit BitmapTarget(GpImage* image) : image_(image) {}
  cairo_surface_t* BeginDraw() override {
    // Locked bits and drawing exclude each other: while a lock is active this returns null, which
    // BeginOp reports as WrongState and GdipGetDC as GenericError.
    if (image_->lock.active) return nullptr;
    if (EnsureSurface(image_) != Ok) return nullptr;
    // Announced before anything is drawn, because the caller writes to the surface as soon as it
    // has the pointer.
    SurfaceChanged(image_);
    return image_->surface.get();
  }
  void EndDraw() override {
    if (image_->surface) cairo_surface_flush(image_->surface.get());
  }
  int Width() const override { return image_->width; }
  int Height() const override { return image_->height; }
  float DpiX() const override { return image_->dpiX; }
  float DpiY() const override { return image_->dpiY; }
  // A context over the bitmap's surface: what GDI draws there becomes the
  // bitmap's pixels.
  HDC GetDC() override {
    // Going through BeginDraw gives GDI the same lock check and surface preparation as a cairo
    // operation.
    cairo_surface_t* surface = BeginDraw();
    if (!surface) return nullptr;
    return CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
  }
  void ReleaseDC(HDC dc) override {
    // The context was created in GetDC over this surface, so it is destroyed here before the
    // surface goes back to cairo.
    DeleteDC(dc);
    if (image_->surface) {
      // GDI wrote the pixels without cairo knowing; marking the surface dirty makes cairo drop
      // whatever it had cached about them.
      cairo_surface_mark_dirty(image_->surface.get());
      SurfaceChanged(image_);
    }
    EndDraw();
  }

private:
  GpImage* image_;
};

// The target of a graphics made on a device context: the context's surface,
// under the context's origin, logical-to-device translation and clip.
class DCTarget : public GpTargetSurface {
public:
  // Keeps only the handle. The surface is looked up again on each use, so the target follows
  // whatever surface the context has at that moment.
  explicit DCTarget(HDC dc) : dc_(dc) {}
  cairo_surface_t* BeginDraw() override {
    cairo_surface_t* surface = GetDCSurface(dc_);
    // GDI may have written the pixels behind cairo's back.
    if (surface) cairo_surface_mark_dirty(surface);
    return surface;
  }
  void EndDraw() override {
    // Pushes pending cairo output into the pixels, so that GDI calls made afterwards see it.
    if (cairo_surface_t* surface = GetDCSurface(dc_)) cairo_surface_flush(surface);
  }
  bool PrepareContext(cairo_t* cr) override { return ApplyDCStateToCairo(dc_, cr) != FALSE; }
  void Bounds(double& x1, double& y1, double& x2, double& y2) const override {
    RECT box{};
    // The empty region is just a container for GetDCDrawableRgn to fill. If it can't be created,
    // box stays all zero and the bounds come out empty.
    if (HRGN region = CreateRectRgn(0, 0, 0, 0)) {
      GetDCDrawableRgn(dc_, region);
      GetRgnBox(region, &box);
      DeleteObject(region);
    }
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    // The region is in device units, while the graphics works in the context's logical units,
    // which PrepareContext maps to the device. Converting both corners puts the bounds in the same
    // space as the stored clip paths.
    DPtoLP(dc_, corners, 2);
    x1 = corners[0].x;
    y1 = corners[0].y;
    x2 = corners[1].x;
    y2 = corners[1].y;
  }
  int Width() const override {
    double x1, y1, x2, y2;
    Bounds(x1, y1, x2, y2);
    return static_cast<int>(x2);
  }
  int Height() const override {
    double x1, y1, x2, y2;
    Bounds(x1, y1, x2, y2);
    return static_cast<int>(y2);
  }
  float DpiX() const override { return static_cast<float>(GetDeviceCaps(dc_, LOGPIXELSX)); }
  float DpiY() const override { return static_cast<float>(GetDeviceCaps(dc_, LOGPIXELSY)); }
  HDC GetDC() override {
    // Flushes first, since the caller gets the very context the graphics draws on and may read or
    // write its pixels at once.
    EndDraw();
    return dc_;
  }
  // Nothing to free, as GetDC handed out the caller's own context. The next BeginDraw marks the
  // surface dirty and so picks up what GDI drew.
  void ReleaseDC(HDC) override {}

private:
  HDC dc_;
};

// Computes device pixels per page unit from the target's resolution, times the page scale. At 96
// dpi a point is 96 / 72 = 1.333 pixels; millimetres with a page scale of 2 give 96 / 25.4 * 2 =
// 7.559. Units without a case of their own, such as UnitDisplay, count as one pixel.
void PageFactors(const GpGraphics* g, double& sx, double& sy) {
  double kx, ky;
  double dx = g->target->DpiX(), dy = g->target->DpiY();
  switch (g->state.pageUnit) {
    case UnitPoint: kx = dx / 72.0; ky = dy / 72.0; break;
    case UnitInch: kx = dx; ky = dy; break;
    case UnitDocument: kx = dx / 300.0; ky = dy / 300.0; break;
    case UnitMillimeter: kx = dx / 25.4; ky = dy / 25.4; break;
    default: kx = ky = 1.0; break;
  }
  sx = kx * g->state.pageScale;
  sy = ky * g->state.pageScale;
}

// Takes over the target and returns a raw pointer that the caller must free through
// GdipDeleteGraphics. cairo_matrix_t is a plain C struct with no constructor, hence the explicit
// identity matrices.
GpGraphics* NewGraphics(std::unique_ptr<GpTargetSurface> target) {
  auto* g = new GpGraphics;
  g->target = std::move(target);
  cairo_matrix_init_identity(&g->state.world);
  cairo_matrix_init_identity(&g->state.base);
  return g;
}

// Intersects the context's clip with each stored item in turn, since cairo_clip can only narrow.
// The paths are already in device coordinates, so this must run before the world matrix is set on
// the context, or they would be transformed twice.
void ApplyClip(cairo_t* cr, const GraphicsStateData& s) {
  for (const auto& item : s.clip) {
    cairo_new_path(cr);
    item.devicePath.AppendTo(cr);
    if (item.exclude) {
      // Excluding is done by clipping to the outside: with a huge rectangle around a simple path,
      // the even-odd rule counts points inside the path twice and drops them, and points outside
      // it once and keeps them.
      cairo_rectangle(cr, -4e6, -4e6, 8e6, 8e6);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    } else {
      cairo_set_fill_rule(cr, item.devicePath.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                          : CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_clip(cr);
  }
  // With an empty clip list the loop never clears the path, so leftovers are dropped here.
  cairo_new_path(cr);
}

bool AntiAliased(SmoothingMode m) {
  return m == SmoothingModeAntiAlias || m == SmoothingModeHighQuality || m == SmoothingModeAntiAlias8x4;
}

// Device clip bounds (within the target), on a throw-away recording surface.
void ClipExtents(const GpGraphics* g, double& x1, double& y1, double& x2, double& y2) {
  double bx1, by1, bx2, by2;
  g->target->Bounds(bx1, by1, bx2, by2);
  // Sizes are held at zero or above, so inverted bounds become an empty rectangle instead of one
  // with negative extents.
  cairo_rectangle_t r{bx1, by1, std::max(0.0, bx2 - bx1), std::max(0.0, by2 - by1)};
  // A recording surface has no pixels and the real one is not touched, so the clip can be measured
  // even while a DC is held.
  CairoSurfacePtr s(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, &r));
  CairoPtr cr(cairo_create(s.get()));
  // Matches the setting BeginOp uses for clipping, so the extents agree with the clip used for
  // drawing.
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  ApplyClip(cr.get(), g->state);
  cairo_clip_extents(cr.get(), &x1, &y1, &x2, &y2);
}

// Maps all four corners, because under rotation any of them can become an extreme. A quarter turn
// taking (x, y) to (-y, x) sends the rectangle 0, 0, 10, 4 to x from -4 to 0 and y from 0 to 10.
// Negative widths and heights work too, as min and max sort the results.
void TransformedBounds(const cairo_matrix_t& m, double x, double y, double w, double h, double& x1, double& y1,
                       double& x2, double& y2) {
  double xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  x1 = y1 = 1e300;
  x2 = y2 = -1e300;
  for (int i = 0; i < 4; ++i) {
    double px = xs[i], py = ys[i];
    cairo_matrix_transform_point(&m, &px, &py);
    x1 = std::min(x1, px);
    y1 = std::min(y1, py);
    x2 = std::max(x2, px);
    y2 = std::max(y2, py);
  }
}

}  // namespace

GpGraphics::~GpGraphics() {
  // Covers a graphics deleted between GdipGetDC and GdipReleaseDC. The destructor body runs before
  // the members are destroyed, so the target still exists here.
  if (heldDC && target) target->ReleaseDC(heldDC);
}

namespace gdip {

// Combines world, then page, then base; cairo_matrix_multiply applies its first operand first.
// With a world translation of (10, 0), inches at 96 dpi and an identity base, the point (1, 0)
// goes to (11, 0) and then to (1056, 0).
cairo_matrix_t DeviceMatrix(const GpGraphics* g) {
  double sx, sy;
  PageFactors(g, sx, sy);
  cairo_matrix_t page, r, out;
  cairo_matrix_init_scale(&page, sx, sy);
  cairo_matrix_multiply(&r, &g->state.world, &page);
  cairo_matrix_multiply(&out, &r, &g->state.base);
  return out;
}

// Gives the vertical page factor only; the world and base matrices play no part in it.
double PageScale(const GpGraphics* g) {
  double sx, sy;
  PageFactors(g, sx, sy);
  return sy;
}

void SetSourceColor(cairo_t* cr, ARGB c) {
  // Splits 0xAARRGGBB into fractions, so 0x80FF0000 becomes red 1.0 with alpha 128 / 255, about
  // 0.502. The colour is passed unpremultiplied, as cairo multiplies by alpha itself.
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        (c >> 24) / 255.0);
}

// Opens one drawing operation. After Ok the caller must finish with EndOp; after any other result
// everything has been unwound already and EndOp must not be called.
GpStatus BeginOp(GpGraphics* g, bool vectorShapes, cairo_t*& cr) {
  if (g->heldDC) return ObjectBusy;
  cairo_surface_t* surface = g->target->BeginDraw();
  if (!surface) return WrongState;
  // The context is reused until the target presents another surface. A cairo context holds a
  // reference to its surface, so the old address can't be recycled while it is being compared.
  if (!g->cr || g->crSurface != surface) {
    g->cr.reset(cairo_create(surface));
    g->crSurface = surface;
  }
  cr = g->cr.get();
  // cairo_create doesn't return null on failure but a context in an error state, so the status has
  // to be checked.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    g->target->EndDraw();
    return OutOfMemory;
  }
  // Everything set from here on, clip included, is undone by the restore in EndOp, so no operation
  // inherits the previous one's settings.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (!g->target->PrepareContext(cr)) {
    cairo_restore(cr);
    g->target->EndDraw();
    return WrongState;
  }
  // The graphics' device pixels as the target places them on its surface.
  cairo_get_matrix(cr, &g->targetBase);
  // Clip edges are kept hard whatever the smoothing mode; the mode is applied only after the clip
  // is in place.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ApplyClip(cr, g->state);
  cairo_matrix_t m = DeviceMatrix(g);
  cairo_matrix_t inv = m;
  // A world scale of zero, for example, can't be inverted. Setting such a matrix would leave the
  // cached context in a lasting error state, so the operation ends here with its own status.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) {
    cairo_restore(cr);
    g->target->EndDraw();
    return kNothingToDraw;
  }
  PixelOffsetMode po = g->state.pixelOffset;
  // The half-pixel shift is added to the finished device matrix, so the world and page scales
  // don't enlarge it: a line at device y 3 lands on 3.5, the centre of cairo's pixel row 3. The
  // two half-offset modes already match cairo's grid and need no shift.
  if (vectorShapes && po != PixelOffsetModeHalf && po != PixelOffsetModeHighQuality) {
    // Pixel centres sit on whole coordinates, half a pixel off cairo's.
    m.x0 += 0.5;
    m.y0 += 0.5;
  }
  cairo_matrix_t full;
  // The target's placement comes last, after the half-pixel shift.
  cairo_matrix_multiply(&full, &m, &g->targetBase);
  cairo_set_matrix(cr, &full);
  cairo_set_antialias(cr, AntiAliased(g->state.smoothing) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // SourceCopy replaces the destination, alpha included, where SourceOver blends with it.
  cairo_set_operator(cr, g->state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                            : CAIRO_OPERATOR_OVER);
  return Ok;
}

void EndOp(GpGraphics* g) {
  cairo_restore(g->cr.get());
  g->target->EndDraw();
}

}  // namespace gdip

// ---- Creation ----------------------------------------------------------------------------

GpStatus GdipCreateFromTarget(std::unique_ptr<GpTargetSurface> target, GpGraphics** graphics) {
  return Guarded([&] {
    if (!target || !graphics) return InvalidParameter;
    *graphics = NewGraphics(std::move(target));
    return Ok;
  });
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  return Guarded([&] {
    if (!image || !graphics) return InvalidParameter;
    *graphics = nullptr;
    // The checks run from cheap to costly: type and declared format come first, decoding only
    // afterwards.
    if (image->type != ImageTypeBitmap) return NotImplemented;
    // As GDI+: no graphics on indexed pixels.
    if (IsIndexedPixelFormat(image->format)) return OutOfMemory;
    GpStatus st = EnsureDecoded(image);
    if (st != Ok) return st;
    // Looks at how the decoded pixels are really stored, whereas the test above saw only the
    // declared format.
    if (image->pixels.storage == Storage::Indexed) return OutOfMemory;
    *graphics = NewGraphics(std::make_unique<BitmapTarget>(image));
    return Ok;
  });
}

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  return Guarded([&] {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    POINT origin;
    // The call serves as a validity test for the handle; the origin itself is not used. A valid
    // context without a surface gets NotImplemented instead.
    if (!hdc || !GetDCSurfaceOrigin(hdc, &origin)) return InvalidParameter;
    if (!GetDCSurface(hdc)) return NotImplemented;
    *graphics = NewGraphics(std::make_unique<DCTarget>(hdc));
    return Ok;
  });
}

GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc) {
  return Guarded([&] {
    if (!Valid(graphics) || !hdc) return InvalidParameter;
    *hdc = nullptr;
    // Only one DC can be out at a time. Until it is released, BeginOp refuses to draw with
    // ObjectBusy.
    if (graphics->heldDC) return ObjectBusy;
    HDC dc = graphics->target->GetDC();
    if (!dc) return GenericError;
    graphics->heldDC = dc;
    *hdc = dc;
    return Ok;
  });
}

GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc) {
  return Guarded([&] {
    if (!Valid(graphics) || !hdc || hdc != graphics->heldDC) return InvalidParameter;
    // Cleared before the release, so the destructor can't release the same DC a second time.
    graphics->heldDC = nullptr;
    graphics->target->ReleaseDC(hdc);
    return Ok;
  });
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  return Guarded([&] {
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
  });
}

GpStatus GdipFlush(GpGraphics* graphics, std::int32_t) {
  // Nothing is queued at this level: EndOp calls EndDraw, which flushes the surface in both
  // targets defined above. The intention argument is ignored.
  return Guarded([&] { return Valid(graphics) ? Ok : InvalidParameter; });
}

GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  return Guarded([&] {
    if (!Valid(graphics) || !dpi) return InvalidParameter;
    *dpi = graphics->target->DpiX();
    return Ok;
  });
}

GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi) {
  return Guarded([&] {
    if (!Valid(graphics) || !dpi) return InvalidParameter;
    *dpi = graphics->target->DpiY();
    return Ok;
  });
}

// ---- Modes -------------------------------------------------------------------------------

#define LUMIVO_MODE_ACCESSORS(Name, Type, field, lo, hi)          \
  GpStatus GdipSet##Name(GpGraphics* graphics, Type mode) {       \
    if (!Valid(graphics) || mode < (lo) || mode > (hi)) return InvalidParameter; \
    graphics->state.field = mode;                                 \
    return Ok;                                                    \
  }                                                               \
  GpStatus GdipGet##Name(GpGraphics* graphics, Type* mode) {      \
    if (!Valid(graphics) || !mode) return InvalidParameter;       \
    *mode = graphics->state.field;                                \
    return Ok;                                                    \
  }

// Each line generates a setter and a getter for one state field. The setter refuses values outside
// the given range and leaves the old mode in place; the getter returns the value exactly as it was
// set.
LUMIVO_MODE_ACCESSORS(SmoothingMode, SmoothingMode, smoothing, SmoothingModeDefault, SmoothingModeAntiAlias8x4)
LUMIVO_MODE_ACCESSORS(PixelOffsetMode, PixelOffsetMode, pixelOffset, PixelOffsetModeDefault, PixelOffsetModeHalf)
LUMIVO_MODE_ACCESSORS(TextRenderingHint, TextRenderingHint, textHint, TextRenderingHintSystemDefault,
                      TextRenderingHintClearTypeGridFit)
LUMIVO_MODE_ACCESSORS(CompositingMode, CompositingMode, compositing, CompositingModeSourceOver,
                      CompositingModeSourceCopy)
#undef LUMIVO_MODE_ACCESSORS

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
  return Guarded([&] {
    if (!Valid(graphics) || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
      return InvalidParameter;
    // As GDI+: the default and low quality mean bilinear, high quality bicubic.
    if (mode == InterpolationModeDefault || mode == InterpolationModeLowQuality) mode = InterpolationModeBilinear;
    if (mode == InterpolationModeHighQuality) mode = InterpolationModeHighQualityBicubic;
    // The resolved mode is stored, so a caller that sets HighQuality reads back
    // HighQualityBicubic.
    graphics->state.interpolation = mode;
    return Ok;
  });
}

GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode) {
  return Guarded([&] {
    if (!Valid(graphics) || !mode) return InvalidParameter;
    *mode = graphics->state.interpolation;
    return Ok;
  });
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  return Guarded([&] {
    if (!Valid(graphics) || unit <= UnitWorld || unit > UnitMillimeter) return InvalidParameter;
    graphics->state.pageUnit = unit;
    return Ok;
  });
}

GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit) {
  return Guarded([&] {
    if (!Valid(graphics) || !unit) return InvalidParameter;
    *unit = graphics->state.pageUnit;
    return Ok;
  });
}

GpStatus GdipSetPageScale(GpGraphics* graphics, REAL scale) {
  return Guarded([&] {
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!Valid(graphics) || !(scale > 0)) return InvalidParameter;
    graphics->state.pageScale = scale;
    return Ok;
  });
}

GpStatus GdipGetPageScale(GpGraphics* graphics, REAL* scale) {
  return Guarded([&] {
    if (!Valid(graphics) || !scale) return InvalidParameter;
    *scale = graphics->state.pageScale;
    return Ok;
  });
}

// ---- World transform ---------------------------------------------------------------------

namespace {

// Prepend makes op act on points before the existing world matrix, append after it. With a world
// scale of 2 and a translation by 10, x = 0 ends at 20 when prepended and at 10 when appended.
void CombineWorld(GpGraphics* g, const cairo_matrix_t& op, MatrixOrder order) {
  cairo_matrix_t r;
  if (order == MatrixOrderAppend)
    cairo_matrix_multiply(&r, &g->state.world, &op);
  else
    cairo_matrix_multiply(&r, &op, &g->state.world);
  g->state.world = r;
}

// Needed because CombineWorld treats everything other than append as prepend.
bool ValidOrder(MatrixOrder order) { return order == MatrixOrderPrepend || order == MatrixOrderAppend; }

}  // namespace

GpStatus GdipSetWorldTransform(GpGraphics* graphics, const GpMatrix* matrix) {
  return Guarded([&] {
    if (!Valid(graphics) || !matrix) return InvalidParameter;
    // Copies the matrix without testing whether it can be inverted; BeginOp deals with a singular
    // one when drawing.
    graphics->state.world = matrix->m;
    return Ok;
  });
}

GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  return Guarded([&] {
    if (!Valid(graphics) || !matrix) return InvalidParameter;
    matrix->m = graphics->state.world;
    return Ok;
  });
}

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    // Only the world part is reset. Page settings stay, and so does the base matrix, which holds
    // the mapping of an open container.
    cairo_matrix_init_identity(&graphics->state.world);
    return Ok;
  });
}

GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order) {
  return Guarded([&] {
    if (!Valid(graphics) || !matrix || !ValidOrder(order)) return InvalidParameter;
    CombineWorld(graphics, matrix->m, order);
    return Ok;
  });
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) {
  return Guarded([&] {
    if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_translate(&op, dx, dy);
    CombineWorld(graphics, op, order);
    return Ok;
  });
}

GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) {
  return Guarded([&] {
    if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
    cairo_matrix_t op;
    cairo_matrix_init_scale(&op, sx, sy);
    CombineWorld(graphics, op, order);
    return Ok;
  });
}

GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) {
  return Guarded([&] {
    if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
    cairo_matrix_t op;
    // Cairo expects radians, so 90 degrees becomes 1.5708. Positive angles turn the x axis towards
    // the y axis, which is clockwise when y points down.
    cairo_matrix_init_rotate(&op, angle * kPi / 180.0);
    CombineWorld(graphics, op, order);
    return Ok;
  });
}

// ---- Clip ----------------------------------------------------------------------------------

namespace {

GpStatus CombineClip(GpGraphics* g, GpPath&& worldPath, CombineMode mode) {
  GraphicsStateData& s = g->state;
  ClipItem item;
  item.devicePath = std::move(worldPath);
  // The path is fixed in device space now, so later changes to the transform don't move an
  // existing clip.
  item.devicePath.Transform(DeviceMatrix(g));
  switch (mode) {
    case CombineModeReplace:
      // Items below clipBase were inherited when the container began. Replacing drops only the
      // items above it, so a container can't widen the clip it was opened under.
      s.clip.resize(s.clipBase);
      s.clip.push_back(std::move(item));
      return Ok;
    case CombineModeIntersect:
      s.clip.push_back(std::move(item));
      return Ok;
    case CombineModeExclude:
      item.exclude = true;
      s.clip.push_back(std::move(item));
      return Ok;
    case CombineModeUnion:
      // The union with an unbounded clip stays unbounded.
      if (s.clip.size() == s.clipBase) return Ok;
      // The list can express only intersections, possibly with excluded paths, so a union with a
      // bounded clip has no form in it.
      return NotImplemented;
    case CombineModeXor:
    case CombineModeComplement:
      return NotImplemented;
    default:
      return InvalidParameter;
  }
}

}  // namespace

GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    GpPath p;
    // Negative sizes are turned into the same area with positive ones: x = 10 with width -4
    // becomes x = 6 with width 4.
    if (width < 0) {
      x += width;
      width = -width;
    }
    if (height < 0) {
      y += height;
      height = -height;
    }
    p.AddPoint(x, y, PathPointTypeStart);
    p.AddPoint(x + width, y, PathPointTypeLine);
    p.AddPoint(x + width, y + height, PathPointTypeLine);
    p.AddPoint(x, y + height, PathPointTypeLine);
    p.Close();
    return CombineClip(graphics, std::move(p), mode);
  });
}

GpStatus GdipSetClipRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, CombineMode mode) {
  return Guarded([&] {
    return GdipSetClipRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height), mode);
  });
}

GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  return Guarded([&] {
    if (!Valid(graphics) || !path) return InvalidParameter;
    // CombineClip transforms and consumes its path, so the caller's path is copied first.
    GpPath copy = *path;
    return CombineClip(graphics, std::move(copy), mode);
  });
}

GpStatus GdipResetClip(GpGraphics* graphics) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    // Inside a container this returns to the inherited clip, not to an unbounded one.
    graphics->state.clip.resize(graphics->state.clipBase);
    return Ok;
  });
}

GpStatus GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect) {
  return Guarded([&] {
    if (!Valid(graphics) || !rect) return InvalidParameter;
    double x1, y1, x2, y2;
    // Tests the whole list, not just the part above clipBase, so a clip inherited by a container
    // counts as a bound.
    if (graphics->state.clip.empty()) {
      // Unbounded: GDI+ reports a huge rectangle.
      x1 = y1 = -4194304;
      x2 = y2 = 4194304;
    } else {
      ClipExtents(graphics, x1, y1, x2, y2);
    }
    // The box was measured in device space and callers expect world units, so it is mapped back.
    // Under rotation the result is the box around the turned rectangle and can be larger than the
    // clip.
    cairo_matrix_t inv = DeviceMatrix(graphics);
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
    double a1, b1, a2, b2;
    TransformedBounds(inv, x1, y1, x2 - x1, y2 - y1, a1, b1, a2, b2);
    *rect = GpRectF{static_cast<REAL>(a1), static_cast<REAL>(b1), static_cast<REAL>(a2 - a1),
                    static_cast<REAL>(b2 - b1)};
    return Ok;
  });
}

GpStatus GdipIsClipEmpty(GpGraphics* graphics, bool* result) {
  return Guarded([&] {
    if (!Valid(graphics) || !result) return InvalidParameter;
    if (graphics->state.clip.empty()) {
      *result = false;
      return Ok;
    }
    double x1, y1, x2, y2;
    // Cairo reports all zeros when nothing is left of the clip, which fails both comparisons
    // below.
    ClipExtents(graphics, x1, y1, x2, y2);
    *result = !(x2 > x1 && y2 > y1);
    return Ok;
  });
}

GpStatus GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, bool* result) {
  return Guarded([&] {
    if (!Valid(graphics) || !result) return InvalidParameter;
    double x1, y1, x2, y2;
    TransformedBounds(DeviceMatrix(graphics), x, y, width, height, x1, y1, x2, y2);
    double cx1, cy1, cx2, cy2;
    // Even without clip items this yields the target's bounds, so a rectangle wholly off the
    // target isn't visible. The comparison is strict: boxes that merely touch, or have no width or
    // height, don't count.
    ClipExtents(graphics, cx1, cy1, cx2, cy2);
    *result = std::max(x1, cx1) < std::min(x2, cx2) && std::max(y1, cy1) < std::min(y2, cy2);
    return Ok;
  });
}

GpStatus GdipIsVisibleRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, bool* result) {
  return Guarded([&] {
    return GdipIsVisibleRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                             static_cast<REAL>(height), result);
  });
}

// ---- Saved states and containers -------------------------------------------------------------

GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
  return Guarded([&] {
    if (!Valid(graphics) || !state) return InvalidParameter;
    // Saved states and containers draw their ids from the same counter, so one search by id serves
    // both.
    std::uint32_t id = graphics->nextStateId++;
    graphics->saved.push_back(SavedState{id, false, graphics->state});
    *state = id;
    return Ok;
  });
}

static GpStatus RestoreTo(GpGraphics* g, std::uint32_t id) {
  // Searches from the newest entry and, on a match, drops it together with all later ones. With 1,
  // 2 and 3 saved, restoring 2 leaves only 1, and a later restore of 3 changes nothing. The
  // decrement inside the test lets the unsigned index stop at zero without wrapping.
  for (size_t i = g->saved.size(); i-- > 0;) {
    if (g->saved[i].id == id) {
      g->state = g->saved[i].data;
      g->saved.resize(i);
      return Ok;
    }
  }
  return Ok;  // unknown states are ignored, as GDI+ does
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    return RestoreTo(graphics, state);
  });
}

GpStatus GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state) {
  return Guarded([&] {
    if (!Valid(graphics) || !state) return InvalidParameter;
    std::uint32_t id = graphics->nextStateId++;
    // The outer state is saved before any of it is changed, so ending the container brings back
    // its transform, modes and clip.
    graphics->saved.push_back(SavedState{id, true, graphics->state});
    GraphicsStateData& s = graphics->state;
    // Must come before the resets below, because DeviceMatrix reads the world, unit and scale they
    // overwrite. Afterwards the new base alone gives the same mapping as before.
    s.base = DeviceMatrix(graphics);
    cairo_matrix_init_identity(&s.world);
    s.pageUnit = UnitDisplay;
    s.pageScale = 1.0f;
    // Marks the present items as the floor that GdipResetClip and CombineModeReplace can't go
    // below.
    s.clipBase = s.clip.size();
    *state = id;
    return Ok;
  });
}

GpStatus GdipBeginContainer(GpGraphics* graphics, const GpRectF* dstRect, const GpRectF* srcRect, GpUnit unit,
                            GraphicsContainer* state) {
  return Guarded([&] {
    // A source side of zero would make the scale below divide by zero.
    if (!Valid(graphics) || !dstRect || !srcRect || !(srcRect->Width != 0) || !(srcRect->Height != 0))
      return InvalidParameter;
    if (unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
    // Also checks the state pointer, and does so before saving anything, so a failure leaves the
    // graphics unchanged.
    GpStatus st = GdipBeginContainer2(graphics, state);
    if (st != Ok) return st;
    // Source rectangle onto destination rectangle, then the outer transform.
    cairo_matrix_t map, r;
    // Cairo's scale and translate calls take effect before what the matrix already holds, so the
    // steps read backwards. With source 10, 0, 100, 50 and destination 20, 5, 200, 100, the point
    // (60, 25) becomes (50, 25), then (100, 50), then (120, 55).
    cairo_matrix_init_translate(&map, dstRect->X, dstRect->Y);
    cairo_matrix_scale(&map, dstRect->Width / srcRect->Width, dstRect->Height / srcRect->Height);
    cairo_matrix_translate(&map, -srcRect->X, -srcRect->Y);
    cairo_matrix_multiply(&r, &map, &graphics->state.base);
    graphics->state.base = r;
    return Ok;
  });
}

GpStatus GdipEndContainer(GpGraphics* graphics, GraphicsContainer state) {
  return Guarded([&] {
    if (!Valid(graphics)) return InvalidParameter;
    // States saved inside the container and not yet restored are discarded with it.
    return RestoreTo(graphics, state);
  });
}
