#pragma once
// Inner workings of the drawing objects shared by the parts of our GDI+.
// Not for use outside src/gdiplus.
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/CairoOwners.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/GdiPlusTarget.h"
#include "gdiplus/StatusGuard.h"

struct GpMatrix {
  cairo_matrix_t m;  // xx = m11, yx = m12, xy = m21, yy = m22, x0 = dx, y0 = dy
};

struct GpPen {
  ARGB color = 0xFF000000u;
  REAL width = 1.0f;
  GpUnit unit = UnitWorld;
  DashStyle dash = DashStyleSolid;
  LineJoin join = LineJoinMiter;
  LineCap startCap = LineCapFlat;
  LineCap endCap = LineCapFlat;
};

struct GpBrush {
  virtual ~GpBrush() = default;
  virtual BrushType Type() const = 0;
  virtual GpBrush* Clone() const = 0;
  // Makes the brush the source of the context.
  virtual void Apply(cairo_t* cr) const = 0;
};

struct GpSolidBrush : GpBrush {
  explicit GpSolidBrush(ARGB c) : color(c) {}
  BrushType Type() const override { return BrushTypeSolidColor; }
  GpBrush* Clone() const override { return new GpSolidBrush(color); }
  void Apply(cairo_t* cr) const override;
  ARGB color;
};

struct GpImageAttributes {
  struct Adjust {
    bool matrixEnabled = false;
    ColorMatrix matrix{};
    ColorMatrixFlags matrixFlags = ColorMatrixFlagsDefault;
    bool keyEnabled = false;
    ARGB keyLow = 0;
    ARGB keyHigh = 0;
    bool Any() const { return matrixEnabled || keyEnabled; }
  };
  Adjust adjust[ColorAdjustTypeCount];
  // The settings that apply to bitmaps: their own, else the default ones.
  const Adjust& ForBitmap() const {
    return adjust[ColorAdjustTypeBitmap].Any() ? adjust[ColorAdjustTypeBitmap] : adjust[ColorAdjustTypeDefault];
  }
};

struct GpPath {
  FillMode fillMode = FillModeAlternate;
  std::vector<GpPointF> points;
  std::vector<std::uint8_t> types;
  bool startNew = true;  // the next point starts a figure

  void AddPoint(REAL x, REAL y, std::uint8_t type);
  void AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  void AddBezier(const GpPointF* p4);  // p4[0] joins the figure, then three control points
  void AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep);
  void Close();
  void Transform(const cairo_matrix_t& m);
  // Appends the path to the context's current path (in its user space).
  void AppendTo(cairo_t* cr) const;

  // What is added to a path goes in whole or not at all: unless Done is
  // called, the path is put back as it was when the addition began (a
  // failure part way, memory refused, leaves no half figure, nor more
  // points than types).
  class TAddition {
  public:
    explicit TAddition(GpPath& path) : path_(path), count_(path.points.size()), startNew_(path.startNew) {}
    ~TAddition() {
      if (done_) return;
      path_.points.resize(std::min(count_, path_.points.size()));
      path_.types.resize(std::min(count_, path_.types.size()));
      path_.startNew = startNew_;
    }
    TAddition(const TAddition&) = delete;
    TAddition& operator=(const TAddition&) = delete;
    void Done() { done_ = true; }

  private:
    GpPath& path_;
    size_t count_;
    bool startNew_;
    bool done_ = false;
  };
};

struct GpFontFamily {
  std::string name;  // the family as fontconfig knows it (UTF-8)
};

struct GpFontCollection {};

struct GpFont {
  std::string family;
  REAL emSize = 10.0f;
  std::int32_t style = FontStyleRegular;
  GpUnit unit = UnitPoint;
};

struct GpStringFormat {
  std::int32_t flags = 0;
  StringAlignment align = StringAlignmentNear;
  StringAlignment lineAlign = StringAlignmentNear;
  StringTrimming trimming = StringTrimmingCharacter;
  std::int32_t hotkeyPrefix = HotkeyPrefixNone;
  bool typographic = false;  // no leading and trailing padding
};

namespace gdip {

struct ClipItem {
  GpPath devicePath;  // in device pixels
  bool exclude = false;
};

struct GraphicsStateData {
  cairo_matrix_t world;
  cairo_matrix_t base;  // transform of the enclosing containers
  GpUnit pageUnit = UnitDisplay;
  REAL pageScale = 1.0f;
  std::vector<ClipItem> clip;
  size_t clipBase = 0;  // items that belong to enclosing containers
  InterpolationMode interpolation = InterpolationModeBilinear;
  SmoothingMode smoothing = SmoothingModeNone;
  PixelOffsetMode pixelOffset = PixelOffsetModeNone;
  TextRenderingHint textHint = TextRenderingHintSystemDefault;
  CompositingMode compositing = CompositingModeSourceOver;
};

struct SavedState {
  std::uint32_t id;
  bool container;
  GraphicsStateData data;
};

}  // namespace gdip

struct GpGraphics {
  GpGraphics() = default;
  GpGraphics(const GpGraphics&) = delete;
  GpGraphics& operator=(const GpGraphics&) = delete;
  ~GpGraphics();

  std::unique_ptr<GpTargetSurface> target;
  HDC__* heldDC = nullptr;     // given out by GdipGetDC; drawing waits for it
  cairo_matrix_t targetBase{1, 0, 0, 1, 0, 0};  // device pixels to the surface, for the current operation
  CairoPtr cr;
  cairo_surface_t* crSurface = nullptr;
  gdip::GraphicsStateData state;
  std::vector<gdip::SavedState> saved;
  std::uint32_t nextStateId = 1;
};

namespace gdip {

// BeginOp's answer when the transform maps everything to nothing.
inline constexpr GpStatus kNothingToDraw = static_cast<GpStatus>(-1);

inline bool Valid(const GpGraphics* g) { return g && g->target; }

// Device pixels per page unit.
double PageScale(const GpGraphics* g);
// World to device: world, then page scale, then the containers' transform.
cairo_matrix_t DeviceMatrix(const GpGraphics* g);
// Starts a drawing operation: context ready, clip applied, world-to-device
// matrix set; vector shapes get the pixel-offset shift. EndOp must follow
// when this returns Ok.
GpStatus BeginOp(GpGraphics* g, bool vectorShapes, cairo_t*& cr);
void EndOp(GpGraphics* g);
void SetSourceColor(cairo_t* cr, ARGB color);
// Size in world units of one em of the font drawn on the graphics (no
// graphics: as on a 96-dpi device in pixels).
double FontWorldSize(const GpFont* font, const GpGraphics* g);

}  // namespace gdip
