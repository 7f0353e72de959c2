// Graphics: state (transforms, clip, containers, quality modes) and drawing
// of shapes and images through cairo.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdiplus/GdiPlusInternal.h"
#include "platform/gdiplus/GdiPlusObjects.h"

using namespace gdip;

namespace {

// Converts degrees to the radians cairo expects; GdipRotateWorldTransform multiplies by kPi / 180,
// so 90 degrees becomes about 1.5708.
constexpr double kPi = 3.14159265358979323846;
// BeginOp's answer when the transform maps everything to nothing.
constexpr GpStatus kNothingToDraw = static_cast<GpStatus>(-1);

// The target of a graphics made on a bitmap: the bitmap's premultiplied
// surface, which becomes the current copy of its pixels while drawing.
class BitmapTarget : public GpTargetSurface {
public:
  // The image is held as a bare pointer and not owned, so it has to stay alive for as long as the
  // graphics that holds this target.
  explicit BitmapTarget(GpImage* image) : image_(image) {}
  cairo_surface_t* BeginDraw() override {
    // While the bitmap is locked the target offers no surface. BeginOp turns the null into
    // WrongState, and GetDC passes it on so that GdipGetDC answers GenericError.
    if (image_->lock.active) return nullptr;
    if (EnsureSurface(image_) != Ok) return nullptr;
    // Reported before the surface is handed out, because the caller writes to it right after this
    // returns.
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
    cairo_surface_t* surface = BeginDraw();
    if (!surface) return nullptr;
    return CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
  }
  void ReleaseDC(HDC dc) override {
    // The context goes first, so GDI is finished with the surface before cairo is told about the
    // new pixels below.
    DeleteDC(dc);
    if (image_->surface) {
      // GDI wrote the pixels directly. Without this cairo could go on using state it cached before
      // the GDI drawing.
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
  explicit DCTarget(HDC dc) : dc_(dc) {}
  cairo_surface_t* BeginDraw() override {
    // The surface is looked up again for each operation. BeginOp compares it with the one its
    // cairo context was made for and makes a new context if the two differ.
    cairo_surface_t* surface = GetDCSurface(dc_);
    // GDI may have written the pixels behind cairo's back.
    if (surface) cairo_surface_mark_dirty(surface);
    return surface;
  }
  void EndDraw() override {
    if (cairo_surface_t* surface = GetDCSurface(dc_)) cairo_surface_flush(surface);
  }
  // Puts the context's own placement and clip on cr before any graphics transform. BeginOp reads
  // the resulting matrix back as targetBase, so everything the graphics draws lands relative to
  // it.
  bool PrepareContext(cairo_t* cr) override { return ApplyDCStateToCairo(dc_, cr) != FALSE; }
  void Bounds(double& x1, double& y1, double& x2, double& y2) const override {
    // Starts out as an empty box, so a region that can't be created leaves zero bounds instead of
    // random ones.
    RECT box{};
    // GetDCDrawableRgn fills a region that already exists, so an empty one is made here just to
    // receive the result.
    if (HRGN region = CreateRectRgn(0, 0, 0, 0)) {
      GetDCDrawableRgn(dc_, region);
      GetRgnBox(region, &box);
      DeleteObject(region);
    }
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    // The box is in device coordinates, but the graphics' own pixels are the context's logical
    // ones, since PrepareContext has already applied the context's mapping. The clip code needs
    // both in the same space.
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
    // Flushes cairo's pending drawing before GDI touches the same pixels. The caller gets back the
    // very context the graphics was made on.
    EndDraw();
    return dc_;
  }
  // Nothing to free: the context belongs to whoever created the graphics. Pixels GDI changed in
  // the meantime are picked up by the next BeginDraw, which marks the surface dirty.
  void ReleaseDC(HDC) override {}

private:
  HDC dc_;
};

// Gives the device pixels per page unit on each axis, page scale included. With millimetres, a
// page scale of 2 and 96 dpi this is 96 / 25.4 * 2, about 7.56. Units without a case here count as
// one pixel, so only the page scale matters for them.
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

// Takes ownership of the target. Both matrices start as identity, so until a caller changes
// something DeviceMatrix is just the page scaling. Allocation failure is left to the callers,
// which turn bad_alloc into OutOfMemory.
GpGraphics* NewGraphics(std::unique_ptr<GpTargetSurface> target) {
  auto* g = new GpGraphics;
  g->target = std::move(target);
  cairo_matrix_init_identity(&g->state.world);
  cairo_matrix_init_identity(&g->state.base);
  return g;
}

bool Valid(const GpGraphics* g) { return g && g->target; }

// Intersects cr's clip with every item in turn; cairo_clip can only shrink a clip, so the order of
// the items doesn't alter the area. The paths are already in device pixels, so cr must still carry
// the target's base matrix here and not the world transform.
void ApplyClip(cairo_t* cr, const GraphicsStateData& s) {
  for (const auto& item : s.clip) {
    cairo_new_path(cr);
    item.devicePath.AppendTo(cr);
    if (item.exclude) {
      // An excluded path is clipped to its outside. Under the even-odd rule a point inside a
      // simple path lies in both the path and this huge rectangle, counts two and drops out, while
      // a point outside the path counts one and stays.
      cairo_rectangle(cr, -4e6, -4e6, 8e6, 8e6);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    } else {
      cairo_set_fill_rule(cr, item.devicePath.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING
                                                                          : CAIRO_FILL_RULE_EVEN_ODD);
    }
    cairo_clip(cr);
  }
  // Leaves no leftover path behind, so the shape built next starts from nothing.
  cairo_new_path(cr);
}

bool AntiAliased(SmoothingMode m) {
  return m == SmoothingModeAntiAlias || m == SmoothingModeHighQuality || m == SmoothingModeAntiAlias8x4;
}

// Device clip bounds (within the target), on a throw-away recording surface.
void ClipExtents(const GpGraphics* g, double& x1, double& y1, double& x2, double& y2) {
  double bx1, by1, bx2, by2;
  g->target->Bounds(bx1, by1, bx2, by2);
  // The extents are limited to the target's bounds. The max keeps a reversed box from giving a
  // negative size, which becomes an empty one instead.
  cairo_rectangle_t r{bx1, by1, std::max(0.0, bx2 - bx1), std::max(0.0, by2 - by1)};
  CairoSurfacePtr s(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, &r));
  CairoPtr cr(cairo_create(s.get()));
  // Matches BeginOp, which also clips without antialiasing, so the measured area agrees with the
  // one used for drawing.
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
  ApplyClip(cr.get(), g->state);
  cairo_clip_extents(cr.get(), &x1, &y1, &x2, &y2);
}

// Maps all four corners and takes their smallest and largest coordinates, because a rotation can
// make any corner the extreme one. A 10 by 20 rectangle at the origin turned by 90 degrees gives x
// from -20 to 0 and y from 0 to 10. Negative sizes also come out with x1 <= x2 and y1 <= y2.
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

// A context still held from GdipGetDC is given back while the target exists, so a bitmap target
// can delete the context it created.
GpGraphics::~GpGraphics() {
  if (heldDC && target) target->ReleaseDC(heldDC);
}

namespace gdip {

// Builds the path from world coordinates to the graphics' device pixels. cairo_matrix_multiply
// applies its first operand first, so a point goes through world, then page, then the base left by
// enclosing containers. With a world shift of 10 and inches at 96 dpi, x = 1 becomes 11 and then
// 1056.
cairo_matrix_t DeviceMatrix(const GpGraphics* g) {
  double sx, sy;
  PageFactors(g, sx, sy);
  cairo_matrix_t page, r, out;
  cairo_matrix_init_scale(&page, sx, sy);
  cairo_matrix_multiply(&r, &g->state.world, &page);
  cairo_matrix_multiply(&out, &r, &g->state.base);
  return out;
}

// Reports the vertical factor only; on a target with different horizontal and vertical dpi the
// horizontal one would differ.
double PageScale(const GpGraphics* g) {
  double sx, sy;
  PageFactors(g, sx, sy);
  return sy;
}

// The colour is passed with its alpha unmultiplied, as cairo expects here. 0x80FF0000 gives red
// 1.0 and alpha 128 / 255, about 0.5.
void SetSourceColor(cairo_t* cr, ARGB c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        (c >> 24) / 255.0);
}

// Opens one drawing operation and hands out a cairo context with clip, transform, antialiasing and
// operator set from the state. On Ok the caller must finish with EndOp. On any other answer,
// kNothingToDraw included, everything has already been undone and EndOp must not be called.
GpStatus BeginOp(GpGraphics* g, bool vectorShapes, cairo_t*& cr) {
  // While a caller holds the context from GdipGetDC, GDI owns the pixels, so drawing is refused
  // until GdipReleaseDC.
  if (g->heldDC) return ObjectBusy;
  cairo_surface_t* surface = g->target->BeginDraw();
  if (!surface) return WrongState;
  // The cairo context is kept between operations and replaced only when the target presents
  // another surface. A context tied to the former surface would draw into the wrong pixels.
  if (!g->cr || g->crSurface != surface) {
    g->cr.reset(cairo_create(surface));
    g->crSurface = surface;
  }
  cr = g->cr.get();
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    g->target->EndDraw();
    return OutOfMemory;
  }
  // Paired with the restore in EndOp. Since the context is reused, any clip, matrix or dash set
  // during one operation would otherwise leak into the next.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (!g->target->PrepareContext(cr)) {
    cairo_restore(cr);
    g->target->EndDraw();
    return WrongState;
  }
  // The graphics' device pixels as the target places them on its surface.
  cairo_get_matrix(cr, &g->targetBase);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Must come before the world transform is set, because clip items were converted to device
  // pixels when they were added. The disabled antialiasing above gives the clip hard pixel edges.
  ApplyClip(cr, g->state);
  cairo_matrix_t m = DeviceMatrix(g);
  cairo_matrix_t inv = m;
  // A transform that flattens an axis, such as a scale by 0, has no inverse. Setting it would put
  // the cached cairo context into an error state that stays, so the operation ends here and shape
  // and image calls report Ok with nothing drawn.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) {
    cairo_restore(cr);
    g->target->EndDraw();
    return kNothingToDraw;
  }
  PixelOffsetMode po = g->state.pixelOffset;
  // Only shapes are shifted; images and clearing pass false. A horizontal line one pixel wide at y
  // = 10 spans 9.5 to 10.5, and half a pixel further down it covers exactly the row from 10 to 11.
  // The two half-pixel modes ask for cairo's own placement and skip the shift.
  if (vectorShapes && po != PixelOffsetModeHalf && po != PixelOffsetModeHighQuality) {
    // Pixel centres sit on whole coordinates, half a pixel off cairo's.
    m.x0 += 0.5;
    m.y0 += 0.5;
  }
  cairo_matrix_t full;
  // The target's placement is applied last, after world, page and base, so the half pixel added
  // above is in the graphics' device pixels.
  cairo_matrix_multiply(&full, &m, &g->targetBase);
  cairo_set_matrix(cr, &full);
  cairo_set_antialias(cr, AntiAliased(g->state.smoothing) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  // Source copy replaces the destination, alpha included, while the other mode blends over it.
  cairo_set_operator(cr, g->state.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE
                                                                            : CAIRO_OPERATOR_OVER);
  return Ok;
}

// Closes what a successful BeginOp opened. The restore drops the operation's clip, matrix and
// source, and EndDraw then lets the target flush its surface.
void EndOp(GpGraphics* g) {
  cairo_restore(g->cr.get());
  g->target->EndDraw();
}

}  // namespace gdip

// ---- Creation ----------------------------------------------------------------------------

GpStatus GdipCreateFromTarget(std::unique_ptr<GpTargetSurface> target, GpGraphics** graphics) {
  // The target is taken by value, so it is destroyed on every failing path and the caller has
  // nothing to clean up.
  if (!target || !graphics) return InvalidParameter;
  try {
    *graphics = NewGraphics(std::move(target));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!image || !graphics) return InvalidParameter;
  *graphics = nullptr;
  if (image->type != ImageTypeBitmap) return NotImplemented;
  // As GDI+: no graphics on indexed pixels.
  if (IsIndexedPixelFormat(image->format)) return OutOfMemory;
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  // The format was checked before decoding; this checks how the decoded pixels are really stored,
  // which has to be non-indexed too.
  if (image->pixels.storage == Storage::Indexed) return OutOfMemory;
  try {
    *graphics = NewGraphics(std::make_unique<BitmapTarget>(image));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!graphics) return InvalidParameter;
  *graphics = nullptr;
  POINT origin;
  // The origin itself isn't used. The call serves to tell whether the handle is a known device
  // context, which gives InvalidParameter, while a known context without a surface to draw on
  // gives NotImplemented below.
  if (!hdc || !GetDCSurfaceOrigin(hdc, &origin)) return InvalidParameter;
  if (!GetDCSurface(hdc)) return NotImplemented;
  try {
    *graphics = NewGraphics(std::make_unique<DCTarget>(hdc));
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  return Ok;
}

// Hands the target's pixels over to GDI. From here until GdipReleaseDC, BeginOp answers
// ObjectBusy, and so does a second call of this function.
GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc) {
  if (!Valid(graphics) || !hdc) return InvalidParameter;
  *hdc = nullptr;
  if (graphics->heldDC) return ObjectBusy;
  HDC dc = graphics->target->GetDC();
  if (!dc) return GenericError;
  graphics->heldDC = dc;
  *hdc = dc;
  return Ok;
}

GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc) {
  // Only the exact context handed out by GdipGetDC is accepted. With none held, heldDC is null and
  // every handle fails here.
  if (!Valid(graphics) || !hdc || hdc != graphics->heldDC) return InvalidParameter;
  graphics->heldDC = nullptr;
  graphics->target->ReleaseDC(hdc);
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

// There is no batch to send: the bitmap and device context targets flush in EndDraw, at the end of
// each operation. Only the graphics is checked.
GpStatus GdipFlush(GpGraphics* graphics, std::int32_t) { return Valid(graphics) ? Ok : InvalidParameter; }

GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi) {
  if (!Valid(graphics) || !dpi) return InvalidParameter;
  *dpi = graphics->target->DpiX();
  return Ok;
}

GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi) {
  if (!Valid(graphics) || !dpi) return InvalidParameter;
  *dpi = graphics->target->DpiY();
  return Ok;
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

// Each use makes a setter and a getter for one field of the state. The setter refuses values
// outside the given first and last mode and leaves the field as it was. As the fields live in the
// state, GdipSaveGraphics and GdipRestoreGraphics cover them as well.
LUMIVO_MODE_ACCESSORS(SmoothingMode, SmoothingMode, smoothing, SmoothingModeDefault, SmoothingModeAntiAlias8x4)
LUMIVO_MODE_ACCESSORS(PixelOffsetMode, PixelOffsetMode, pixelOffset, PixelOffsetModeDefault, PixelOffsetModeHalf)
LUMIVO_MODE_ACCESSORS(TextRenderingHint, TextRenderingHint, textHint, TextRenderingHintSystemDefault,
                      TextRenderingHintClearTypeGridFit)
LUMIVO_MODE_ACCESSORS(CompositingMode, CompositingMode, compositing, CompositingModeSourceOver,
                      CompositingModeSourceCopy)
#undef LUMIVO_MODE_ACCESSORS

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
  if (!Valid(graphics) || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
    return InvalidParameter;
  // As GDI+: the default and low quality mean bilinear, high quality bicubic.
  if (mode == InterpolationModeDefault || mode == InterpolationModeLowQuality) mode = InterpolationModeBilinear;
  if (mode == InterpolationModeHighQuality) mode = InterpolationModeHighQualityBicubic;
  // The replaced mode is what gets stored, so a caller that sets the default mode reads bilinear
  // back.
  graphics->state.interpolation = mode;
  return Ok;
}

GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode) {
  if (!Valid(graphics) || !mode) return InvalidParameter;
  *mode = graphics->state.interpolation;
  return Ok;
}

GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit) {
  // World units are refused: the page unit says what the world transform's results are measured
  // in, so it can't be the world itself.
  if (!Valid(graphics) || unit <= UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  graphics->state.pageUnit = unit;
  return Ok;
}

GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit) {
  if (!Valid(graphics) || !unit) return InvalidParameter;
  *unit = graphics->state.pageUnit;
  return Ok;
}

GpStatus GdipSetPageScale(GpGraphics* graphics, REAL scale) {
  // Written as a negation so that NaN is refused along with zero and negative scales. A zero scale
  // would leave DeviceMatrix without an inverse.
  if (!Valid(graphics) || !(scale > 0)) return InvalidParameter;
  graphics->state.pageScale = scale;
  return Ok;
}

GpStatus GdipGetPageScale(GpGraphics* graphics, REAL* scale) {
  if (!Valid(graphics) || !scale) return InvalidParameter;
  *scale = graphics->state.pageScale;
  return Ok;
}

// ---- World transform ---------------------------------------------------------------------

namespace {

// Appending applies op after the present transform, prepending applies it before. With a world
// that scales by 2, prepending a shift of 10 sends x = 0 to 20, while appending it sends x = 0 to
// 10.
void CombineWorld(GpGraphics* g, const cairo_matrix_t& op, MatrixOrder order) {
  cairo_matrix_t r;
  if (order == MatrixOrderAppend)
    cairo_matrix_multiply(&r, &g->state.world, &op);
  else
    cairo_matrix_multiply(&r, &op, &g->state.world);
  g->state.world = r;
}

bool ValidOrder(MatrixOrder order) { return order == MatrixOrderPrepend || order == MatrixOrderAppend; }

}  // namespace

GpStatus GdipSetWorldTransform(GpGraphics* graphics, const GpMatrix* matrix) {
  if (!Valid(graphics) || !matrix) return InvalidParameter;
  // Any matrix is accepted, even one without an inverse. BeginOp finds that out later, and shapes
  // and images then draw nothing.
  graphics->state.world = matrix->m;
  return Ok;
}

GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
  if (!Valid(graphics) || !matrix) return InvalidParameter;
  matrix->m = graphics->state.world;
  return Ok;
}

GpStatus GdipResetWorldTransform(GpGraphics* graphics) {
  if (!Valid(graphics)) return InvalidParameter;
  cairo_matrix_init_identity(&graphics->state.world);
  return Ok;
}

GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order) {
  if (!Valid(graphics) || !matrix || !ValidOrder(order)) return InvalidParameter;
  CombineWorld(graphics, matrix->m, order);
  return Ok;
}

GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) {
  if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
  cairo_matrix_t op;
  cairo_matrix_init_translate(&op, dx, dy);
  CombineWorld(graphics, op, order);
  return Ok;
}

GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order) {
  if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
  cairo_matrix_t op;
  cairo_matrix_init_scale(&op, sx, sy);
  CombineWorld(graphics, op, order);
  return Ok;
}

GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) {
  if (!Valid(graphics) || !ValidOrder(order)) return InvalidParameter;
  cairo_matrix_t op;
  // The angle comes in degrees. A positive one turns the x axis towards the y axis, which is
  // clockwise on a target whose y grows downwards.
  cairo_matrix_init_rotate(&op, angle * kPi / 180.0);
  CombineWorld(graphics, op, order);
  return Ok;
}

// ---- Clip ----------------------------------------------------------------------------------

namespace {

// Adds a path in world coordinates to the clip. The clip is a list of items that are all
// intersected when applied, so only modes that can be written as a further item, or as dropping
// earlier ones, are carried out. The path is consumed.
GpStatus CombineClip(GpGraphics* g, GpPath&& worldPath, CombineMode mode) {
  GraphicsStateData& s = g->state;
  ClipItem item;
  item.devicePath = std::move(worldPath);
  // Converted with the transform in force now, so later changes to the world, page unit or page
  // scale don't move a clip already set.
  item.devicePath.Transform(DeviceMatrix(g));
  switch (mode) {
    case CombineModeReplace:
      // Only items added since the current container began are dropped. Those below clipBase
      // belong to the surrounding graphics and go on limiting everything drawn inside.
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
  if (!Valid(graphics)) return InvalidParameter;
  GpPath p;
  // Negative sizes are turned into the same area with positive ones: x = 10 with width -4 becomes
  // x = 6 with width 4.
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
}

GpStatus GdipSetClipRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, CombineMode mode) {
  return GdipSetClipRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height), mode);
}

GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode) {
  if (!Valid(graphics) || !path) return InvalidParameter;
  // CombineClip moves the path away and transforms it, so it gets a copy and the caller's path
  // stays as it was.
  GpPath copy = *path;
  return CombineClip(graphics, std::move(copy), mode);
}

// Goes back to the clip the current container started with. Outside any container clipBase marks
// the start of the list, unless a caller of this state says otherwise, so what is left is whatever
// was inherited.
GpStatus GdipResetClip(GpGraphics* graphics) {
  if (!Valid(graphics)) return InvalidParameter;
  graphics->state.clip.resize(graphics->state.clipBase);
  return Ok;
}

GpStatus GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect) {
  if (!Valid(graphics) || !rect) return InvalidParameter;
  double x1, y1, x2, y2;
  // Only an entirely empty list means unbounded. Inside a container, inherited items still count
  // even when the container has set no clip of its own.
  if (graphics->state.clip.empty()) {
    // Unbounded: GDI+ reports a huge rectangle.
    x1 = y1 = -4194304;
    x2 = y2 = 4194304;
  } else {
    ClipExtents(graphics, x1, y1, x2, y2);
  }
  cairo_matrix_t inv = DeviceMatrix(graphics);
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  double a1, b1, a2, b2;
  // The bounds are in device pixels and are mapped back to world coordinates. Under a rotated
  // world the result is the upright box around the turned area, so it can be larger than the clip
  // itself.
  TransformedBounds(inv, x1, y1, x2 - x1, y2 - y1, a1, b1, a2, b2);
  *rect = GpRectF{static_cast<REAL>(a1), static_cast<REAL>(b1), static_cast<REAL>(a2 - a1),
                  static_cast<REAL>(b2 - b1)};
  return Ok;
}

GpStatus GdipIsClipEmpty(GpGraphics* graphics, bool* result) {
  if (!Valid(graphics) || !result) return InvalidParameter;
  // No items means no limit, which is the opposite of an empty clip, so the answer is false
  // without measuring anything.
  if (graphics->state.clip.empty()) {
    *result = false;
    return Ok;
  }
  double x1, y1, x2, y2;
  ClipExtents(graphics, x1, y1, x2, y2);
  *result = !(x2 > x1 && y2 > y1);
  return Ok;
}

// Compares bounding boxes in device pixels and not exact shapes, so a rectangle can count as
// visible when only the boxes overlap. Boxes that merely touch don't count, since the comparison
// is strict.
GpStatus GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, bool* result) {
  if (!Valid(graphics) || !result) return InvalidParameter;
  double x1, y1, x2, y2;
  TransformedBounds(DeviceMatrix(graphics), x, y, width, height, x1, y1, x2, y2);
  double cx1, cy1, cx2, cy2;
  // Measured even without clip items, because the extents then are the target's bounds and a
  // rectangle beyond the target isn't visible.
  ClipExtents(graphics, cx1, cy1, cx2, cy2);
  *result = std::max(x1, cx1) < std::min(x2, cx2) && std::max(y1, cy1) < std::min(y2, cy2);
  return Ok;
}

GpStatus GdipIsVisibleRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, bool* result) {
  return GdipIsVisibleRect(graphics, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height), result);
}

// ---- Saved states and containers -------------------------------------------------------------

GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state) {
  if (!Valid(graphics) || !state) return InvalidParameter;
  // Saved states and containers draw their ids from one counter and lie on one stack, so an id
  // names exactly one entry whichever call made it.
  std::uint32_t id = graphics->nextStateId++;
  graphics->saved.push_back(SavedState{id, false, graphics->state});
  *state = id;
  return Ok;
}

static GpStatus RestoreTo(GpGraphics* g, std::uint32_t id) {
  // Searches from the newest entry down. Restoring an entry also removes it and everything saved
  // after it: with 1, 2 and 3 on the stack, restoring 2 leaves only 1, and a later restore of 3
  // does nothing.
  for (size_t i = g->saved.size(); i-- > 0;) {
    if (g->saved[i].id == id) {
      // Copied before the resize below, which destroys the entry.
      g->state = g->saved[i].data;
      g->saved.resize(i);
      return Ok;
    }
  }
  return Ok;  // unknown states are ignored, as GDI+ does
}

GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state) {
  if (!Valid(graphics)) return InvalidParameter;
  return RestoreTo(graphics, state);
}

// Saves the whole state and starts a fresh coordinate system on top of it. The old transform
// becomes the base, so drawing inside the container is still placed by what surrounded it. Modes
// such as smoothing carry over unchanged.
GpStatus GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state) {
  if (!Valid(graphics) || !state) return InvalidParameter;
  std::uint32_t id = graphics->nextStateId++;
  graphics->saved.push_back(SavedState{id, true, graphics->state});
  GraphicsStateData& s = graphics->state;
  // Has to be computed before world, page unit and page scale are reset, as DeviceMatrix is made
  // from all of them.
  s.base = DeviceMatrix(graphics);
  cairo_matrix_init_identity(&s.world);
  s.pageUnit = UnitDisplay;
  s.pageScale = 1.0f;
  // Freezes the present clip: replacing or resetting the clip inside the container can't reach
  // below this mark.
  s.clipBase = s.clip.size();
  *state = id;
  return Ok;
}

GpStatus GdipBeginContainer(GpGraphics* graphics, const GpRectF* dstRect, const GpRectF* srcRect, GpUnit unit,
                            GraphicsContainer* state) {
  // A source side of zero is refused because the mapping divides by it.
  if (!Valid(graphics) || !dstRect || !srcRect || !(srcRect->Width != 0) || !(srcRect->Height != 0))
    return InvalidParameter;
  if (unit < UnitWorld || unit > UnitMillimeter) return InvalidParameter;
  // Also checks the state pointer, before anything is saved, so a failure here leaves the graphics
  // untouched.
  GpStatus st = GdipBeginContainer2(graphics, state);
  if (st != Ok) return st;
  // Source rectangle onto destination rectangle, then the outer transform.
  cairo_matrix_t map, r;
  cairo_matrix_init_translate(&map, dstRect->X, dstRect->Y);
  cairo_matrix_scale(&map, dstRect->Width / srcRect->Width, dstRect->Height / srcRect->Height);
  // cairo puts each added step in front, so a point is first moved by the negative source origin,
  // then scaled, then moved to the destination. With source x 10, width 100 and destination x 50,
  // width 200, x = 20 gives 10, then 20, then 70.
  cairo_matrix_translate(&map, -srcRect->X, -srcRect->Y);
  cairo_matrix_multiply(&r, &map, &graphics->state.base);
  graphics->state.base = r;
  return Ok;
}

GpStatus GdipEndContainer(GpGraphics* graphics, GraphicsContainer state) {
  if (!Valid(graphics)) return InvalidParameter;
  return RestoreTo(graphics, state);
}

// ---- Shapes --------------------------------------------------------------------------------

namespace {

// Pixels per unit for pen widths. A 3 point pen on a 96 dpi target is 3 * 96 / 72 = 4 pixels wide.
double DevicePerUnit(const GpGraphics* g, GpUnit unit) {
  double d = g->target->DpiY();
  switch (unit) {
    case UnitPoint: return d / 72.0;
    case UnitInch: return d;
    case UnitDocument: return d / 300.0;
    case UnitMillimeter: return d / 25.4;
    default: return 1.0;
  }
}

// Strokes the current path with the pen.
void Stroke(GpGraphics* g, cairo_t* cr, const GpPen* pen) {
  SetSourceColor(cr, pen->color);
  double width = pen->width;
  if (pen->unit != UnitWorld || width <= 0) {
    // The width is in device pixels (at least one): stroke in device space.
    // The path itself was already made under the world transform.
    width = width <= 0 ? 1.0 : width * DevicePerUnit(g, pen->unit);
    // cairo stores path points already transformed, so changing the matrix now leaves the shape in
    // place and affects only the pen. Width and dashes then ignore the world transform, while a
    // pen in world units grows and shears with it.
    cairo_set_matrix(cr, &g->targetBase);
  }
  cairo_set_line_width(cr, width);
  static const double dash[] = {3, 1}, dot[] = {1, 1}, dashDot[] = {3, 1, 1, 1}, dashDotDot[] = {3, 1, 1, 1, 1, 1};
  const double* pattern = nullptr;
  int count = 0;
  switch (pen->dash) {
    case DashStyleDash: pattern = dash; count = 2; break;
    case DashStyleDot: pattern = dot; count = 2; break;
    case DashStyleDashDot: pattern = dashDot; count = 4; break;
    case DashStyleDashDotDot: pattern = dashDotDot; count = 6; break;
    default: break;
  }
  if (pattern) {
    double scaled[6];
    // Dash lengths are multiples of the pen width: the dash style at width 2 gives 6 on and 2 off.
    // For pens not in world units the width is already in device pixels here.
    for (int i = 0; i < count; ++i) scaled[i] = pattern[i] * width;
    cairo_set_dash(cr, scaled, count, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  switch (pen->startCap) {
    case LineCapSquare: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case LineCapRound: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
  }
  switch (pen->join) {
    case LineJoinBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case LineJoinRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
  }
  cairo_stroke(cr);
}

// Shared frame of the outline calls: check, open the operation, let build add the path, stroke,
// close. build runs after BeginOp has set the transform, so it can use plain world coordinates. It
// isn't called when the arguments are bad or nothing can be drawn.
template <typename BuildPath>
GpStatus DrawShape(GpGraphics* g, const GpPen* pen, BuildPath build) {
  if (!Valid(g) || !pen) return InvalidParameter;
  cairo_t* cr;
  GpStatus st = BeginOp(g, true, cr);
  // Not a failure to the caller: the shape has no area on the target. BeginOp has already closed
  // the operation, so EndOp is skipped.
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  build(cr);
  Stroke(g, cr, pen);
  EndOp(g);
  return Ok;
}

// The filling twin of DrawShape. The brush sets cairo's source, and mode decides how overlapping
// parts of the path count; for a single rectangle or ellipse both rules fill the same area.
template <typename BuildPath>
GpStatus FillShape(GpGraphics* g, const GpBrush* brush, FillMode mode, BuildPath build) {
  if (!Valid(g) || !brush) return InvalidParameter;
  cairo_t* cr;
  GpStatus st = BeginOp(g, true, cr);
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  build(cr);
  brush->Apply(cr);
  cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  EndOp(g);
  return Ok;
}

// Goes through GpPath, so the ellipse is made by the same arc code as ellipses in paths. The arc
// covers the full 360 degrees of the given box and is closed, so an outline has a join and no two
// loose ends.
void Ellipse(cairo_t* cr, double x, double y, double w, double h) {
  GpPath p;
  p.AddArc(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h), 0, 360);
  p.Close();
  p.AppendTo(cr);
}

}  // namespace

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
  if (!Valid(graphics)) return InvalidParameter;
  cairo_t* cr;
  GpStatus st = BeginOp(graphics, false, cr);
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  // The paint covers the whole clip, so no world transform is needed. The clip set by BeginOp
  // still holds, which means that only the clipped area is cleared.
  cairo_set_matrix(cr, &graphics->targetBase);
  // Replaces the pixels whatever compositing mode is set, so clearing to a transparent colour
  // really leaves transparent pixels and doesn't blend into nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(cr, color);
  cairo_paint(cr);
  EndOp(graphics);
  return Ok;
}

GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  return DrawShape(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
  });
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2) {
  return GdipDrawLine(graphics, pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                      static_cast<REAL>(y2));
}

GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, std::int32_t count) {
  // Checked before the lambda reads points[0]; a single point makes no line.
  if (!points || count < 2) return InvalidParameter;
  return DrawShape(graphics, pen, [&](cairo_t* cr) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (std::int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
  });
}

GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, std::int32_t count) {
  // Repeated here because the vector below is sized by count and must not see a negative one.
  if (!points || count < 2) return InvalidParameter;
  std::vector<GpPointF> f(count);
  for (std::int32_t i = 0; i < count; ++i)
    f[i] = GpPointF{static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y)};
  return GdipDrawLines(graphics, pen, f.data(), count);
}

GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return DrawShape(graphics, pen, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
  return DrawShape(graphics, pen, [&](cairo_t* cr) { Ellipse(cr, x, y, width, height); });
}

GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  return GdipDrawEllipse(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
  // Checked here since DrawShape knows nothing of the path and the lambda would go through the
  // null pointer.
  if (!path) return InvalidParameter;
  return DrawShape(graphics, pen, [&](cairo_t* cr) { path->AppendTo(cr); });
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return FillShape(graphics, brush, FillModeAlternate,
                   [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return FillShape(graphics, brush, FillModeAlternate, [&](cairo_t* cr) { Ellipse(cr, x, y, width, height); });
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) {
  return GdipFillEllipse(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
  if (!path) return InvalidParameter;
  // The path's own fill mode decides whether overlapping parts are holes.
  return FillShape(graphics, brush, path->fillMode, [&](cairo_t* cr) { path->AppendTo(cr); });
}

// ---- Images ---------------------------------------------------------------------------------

namespace {

// Rounds to the nearest value and limits it to a byte: 127.5 gives 128, 300 gives 255 and -4 gives
// 0.
inline std::uint8_t Clamp255(double v) { return static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }

// The source pixels of a rectangle with the colour key and colour matrix of
// the attributes applied, as a premultiplied surface.
cairo_surface_t* AdjustedSurface(GpImage* image, int x, int y, int w, int h, const GpImageAttributes::Adjust& a) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // The failed surface is returned as it is; DrawImageCore checks the status and answers
  // OutOfMemory.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint32_t> row(w);
  const ColorMatrix& m = a.matrix;
  for (int j = 0; j < h; ++j) {
    ReadArgbRow(image->pixels, y + j, x, w, row.data());
    // Rows are found through cairo's stride, which may be larger than w * 4.
    auto* d = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(j) * stride);
    for (int i = 0; i < w; ++i) {
      std::uint32_t c = row[i];
      std::uint32_t A = c >> 24, R = (c >> 16) & 0xFF, G = (c >> 8) & 0xFF, B = c & 0xFF;
      if (a.keyEnabled) {
        auto in = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; };
        // The key matches when red, green and blue each lie within their own low and high limits,
        // both ends included. Alpha plays no part. A match becomes fully transparent and skips the
        // colour matrix.
        if (in(R, (a.keyLow >> 16) & 0xFF, (a.keyHigh >> 16) & 0xFF) &&
            in(G, (a.keyLow >> 8) & 0xFF, (a.keyHigh >> 8) & 0xFF) && in(B, a.keyLow & 0xFF, a.keyHigh & 0xFF)) {
          d[i] = 0;
          continue;
        }
      }
      // With the skip-grays flag, pixels whose three colours are equal keep their values, alpha
      // included.
      if (a.matrixEnabled && !(a.matrixFlags == ColorMatrixFlagsSkipGrays && R == G && G == B)) {
        // The pixel is a row vector times the matrix: each output channel sums its column over the
        // four inputs, and row 4 adds a constant. An opaque pixel under a matrix whose only alpha
        // term is m[3][3] = 0.5 gets alpha 0.5 * 255 = 127.5, stored as 128.
        double v[4] = {R / 255.0, G / 255.0, B / 255.0, A / 255.0};
        double o[4];
        for (int k = 0; k < 4; ++k)
          o[k] = v[0] * m.m[0][k] + v[1] * m.m[1][k] + v[2] * m.m[2][k] + v[3] * m.m[3][k] + m.m[4][k];
        R = Clamp255(o[0] * 255);
        G = Clamp255(o[1] * 255);
        B = Clamp255(o[2] * 255);
        A = Clamp255(o[3] * 255);
      }
      // Multiplied by alpha only now, because the key and the matrix work on the unmultiplied
      // colours while the cairo surface holds premultiplied ones.
      d[i] = Premultiply((A << 24) | (R << 16) | (G << 8) | B);
    }
  }
  // The pixels were written past cairo, which must be told before the surface is used as a source.
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_filter_t FilterFor(InterpolationMode m) {
  switch (m) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

// Uses the image's own dpi and not the target's, since source rectangles are measured on the
// image. One inch of a 300 dpi image is 300 pixels.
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

// All image calls end here. The source rectangle is turned into pixels, made positive, cut to the
// image and painted through a pattern whose matrix maps destination points back to source points.
// Empty rectangles and sources that miss the image give Ok with nothing drawn.
GpStatus DrawImageCore(GpGraphics* g, GpImage* image, double dx, double dy, double dw, double dh, double sx,
                       double sy, double sw, double sh, GpUnit srcUnit, const GpImageAttributes* attrs,
                       DrawImageAbort callback, void* callbackData) {
  if (!Valid(g) || !image) return InvalidParameter;
  if (srcUnit < UnitWorld || srcUnit > UnitMillimeter) return InvalidParameter;
  if (image->lock.active) return WrongState;
  // Asked once, before any drawing, so an abort never leaves a half-drawn image.
  if (callback && callback(callbackData)) return Aborted;
  if (image->type == ImageTypeMetafile) return Ok;  // metafiles render blank
  double kx = PixelsPerUnit(image, srcUnit, false), ky = PixelsPerUnit(image, srcUnit, true);
  sx *= kx;
  sw *= kx;
  sy *= ky;
  sh *= ky;
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return Ok;
  // Source and destination are flipped together. Source x 10, width -10 onto x 0, width 10 becomes
  // source x 0, width 10 onto x 10, width -10; the scale below is then -1, and destination x = 0
  // reads source 10.
  if (sw < 0) {  // a negative source extent mirrors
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
  GpStatus st = EnsureDecoded(image);
  if (st != Ok) return st;
  // The crop is widened to whole pixels and then held within the image. Source x 2.5 with width 5
  // ends at 7.5 and so takes columns 2 to 7, six in all; the clip below trims the surplus.
  int cx0 = std::max(0, static_cast<int>(std::floor(sx))), cy0 = std::max(0, static_cast<int>(std::floor(sy)));
  int cx1 = std::min(image->width, static_cast<int>(std::ceil(sx + sw)));
  int cy1 = std::min(image->height, static_cast<int>(std::ceil(sy + sh)));
  if (cx1 <= cx0 || cy1 <= cy0) return Ok;
  int cw = cx1 - cx0, ch = cy1 - cy0;

  CairoSurfacePtr src;
  const GpImageAttributes::Adjust* adjust = attrs ? &attrs->ForBitmap() : nullptr;
  if (adjust && adjust->Any()) {
    // AdjustedSurface reads image->pixels and not the cairo surface, so this branch asks for the
    // pixels and the other one for the surface.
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
      cairo_set_operator(c.get(), CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(c.get(), image->surface.get(), -cx0, -cy0);
      cairo_paint(c.get());
    } else if (cw == image->width && ch == image->height) {
      // src releases its surface at the end, so it takes a reference of its own and the image's
      // stays intact.
      src.reset(cairo_surface_reference(image->surface.get()));
    } else {
      // A view onto part of the image's surface, so cropping copies no pixels.
      src.reset(cairo_surface_create_for_rectangle(image->surface.get(), cx0, cy0, cw, ch));
    }
  }
  // Checked before BeginOp, so this return has no operation to close.
  if (cairo_surface_status(src.get()) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
  cairo_t* cr;
  st = BeginOp(g, false, cr);
  if (st == kNothingToDraw) return Ok;
  if (st != Ok) return st;
  // User space (destination) to pattern space (the cropped source).
  double scaleX = sw / dw, scaleY = sh / dh;
  cairo_matrix_t pm;
  // Later steps act first: a destination point loses dx, is scaled to source size, then moves by
  // the source's offset within the crop. Drawing 100 source pixels from x 0 onto x 50, width 200
  // has scale 0.5, so x = 150 reads pixel (150 - 50) * 0.5 = 50.
  cairo_matrix_init_translate(&pm, sx - cx0, sy - cy0);
  cairo_matrix_scale(&pm, scaleX, scaleY);
  cairo_matrix_translate(&pm, -dx, -dy);
  CairoPatternPtr pattern(cairo_pattern_create_for_surface(src.get()));
  cairo_pattern_set_matrix(pattern.get(), &pm);
  cairo_pattern_set_filter(pattern.get(), FilterFor(g->state.interpolation));
  // Filtering at the border repeats the edge pixels. Otherwise it would mix in transparency and
  // leave a faint seam around the image.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern.get());
  // The destination rectangle, less what lies outside the image.
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  // Where the crop lies in the destination. With source x -10, width 120, on an image 100 wide
  // drawn at 0 with width 240, the scale is 0.5: fx is 10 / 0.5 = 20 and the width 200, so the
  // strips beside the image stay untouched and aren't filled with padded edge pixels.
  double fx = dx + (cx0 - sx) / scaleX, fy = dy + (cy0 - sy) / scaleY;
  cairo_rectangle(cr, fx, fy, cw / scaleX, ch / scaleY);
  cairo_fill(cr);
  EndOp(g);
  return Ok;
}

}  // namespace

GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y) {
  if (!image) return InvalidParameter;
  // At the image's physical size on the target.
  double w = image->width, h = image->height;
  // A 600 pixel wide image at 300 dpi is drawn 600 * 96 / 300 = 192 wide on a 96 dpi target. An
  // image without a usable dpi keeps its pixel size, and a bad graphics falls through to the check
  // in DrawImageCore.
  if (Valid(graphics) && image->dpiX > 0 && image->dpiY > 0) {
    w = w * graphics->target->DpiX() / image->dpiX;
    h = h * graphics->target->DpiY() / image->dpiY;
  }
  return DrawImageCore(graphics, image, x, y, w, h, 0, 0, image->width, image->height, UnitPixel, nullptr, nullptr,
                       nullptr);
}

GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y) {
  return GdipDrawImage(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height) {
  if (!image) return InvalidParameter;
  return DrawImageCore(graphics, image, x, y, width, height, 0, 0, image->width, image->height, UnitPixel, nullptr,
                       nullptr, nullptr);
}

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  return GdipDrawImageRect(graphics, image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                           static_cast<REAL>(height));
}

GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, GpUnit srcUnit,
                               const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                               void* callbackData) {
  return DrawImageCore(graphics, image, dstx, dsty, dstwidth, dstheight, srcx, srcy, srcwidth, srcheight, srcUnit,
                       imageAttributes, callback, callbackData);
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, std::int32_t dstx, std::int32_t dsty,
                                std::int32_t dstwidth, std::int32_t dstheight, std::int32_t srcx, std::int32_t srcy,
                                std::int32_t srcwidth, std::int32_t srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback,
                                void* callbackData) {
  // The integers convert straight to double, which holds each of them exactly, so this doesn't go
  // by way of the REAL version.
  return DrawImageCore(graphics, image, dstx, dsty, dstwidth, dstheight, srcx, srcy, srcwidth, srcheight, srcUnit,
                       imageAttributes, callback, callbackData);
}

// ---- Bitmaps from GDI ----------------------------------------------------------------------

namespace {

// Top-down 32-bit rows of a GDI bitmap, as a bitmap of the format.
GpStatus BitmapFromRows(HBITMAP source, int width, int height, PixelFormat format, GpBitmap** bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // A negative height asks GDI for the top row first, the order in which the bitmap is built from
  // these rows.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  // Multiplied as size_t, since 30000 by 30000 pixels at 4 bytes each would overflow an int. Rows
  // of 32-bit pixels need no padding, so width * 4 is the stride.
  std::vector<std::uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // GetDIBits returns the number of rows it copied; anything short of the full height counts as a
  // failure.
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
  // The 32-bit bitmap was only a step on the way and is released whether or not the conversion
  // worked.
  GdipDisposeImage(rgb);
  if (st == Ok) *bitmap = converted;
  return st;
}

}  // namespace

GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  BITMAP info{};
  // For a bitmap handle GetObject fills the structure and returns its size, so any other result
  // means the handle isn't a bitmap.
  if (!hbm || GetObject(hbm, sizeof info, &info) != static_cast<int>(sizeof info)) return InvalidParameter;
  if (info.bmWidth <= 0 || info.bmHeight <= 0) return InvalidParameter;
  // Only a 24-bit source keeps its depth; all others come out as 32-bit without alpha.
  const PixelFormat format = info.bmBitsPixel == 24 ? PixelFormat24bppRGB : PixelFormat32bppRGB;
  try {
    return BitmapFromRows(hbm, info.bmWidth, info.bmHeight, format, bitmap);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap) {
  if (!bitmap) return InvalidParameter;
  *bitmap = nullptr;
  if (!info || !bits) return InvalidParameter;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height marks a top-down source. Only its size is needed here, as SetDIBits reads
  // the row order from info itself.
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
  GpStatus st = GenericError;
  // Caught here and not around the whole function, so that the temporary section below is deleted
  // even when memory runs out.
  try {
    // GDI converts the caller's layout into the 32-bit section. Unless every row was taken, st
    // keeps GenericError and the output stays null.
    if (SetDIBits(nullptr, dib, 0, static_cast<UINT>(height), bits, info, DIB_RGB_COLORS) == height)
      st = BitmapFromRows(dib, width, height, format, bitmap);
  } catch (const std::bad_alloc&) {
    st = OutOfMemory;
  }
  DeleteObject(dib);
  return st;
}
