#pragma once
// The pixel module: the photo filters, the blank slides' fills and the
// quarter turns and flips, shared by the picture-editing library, the
// project model and the renderer, so that an editor's preview, a player's
// picture and the movie agree pixel for pixel in what they mean.
//
// Pictures are 32-bit pixels in native 0xAARRGGBB order (B, G, R, A bytes
// on this little-endian machine), as cairo's ARGB32 and our GDI+'s 32bpp
// formats keep them. Filters leave alpha alone.
//
// A filter sees the picture it changes through a geometry: the whole
// picture's size at the buffer's scale and where the buffer lies in it. So a
// preview at a reduced size, a visible part of a zoomed preview and one
// band of a full-size save all give the same picture: radii and positions
// follow the whole picture, never the buffer. Filters that look at their
// neighbours need Margin(...) pixels of the whole picture around the part
// they are to get right; a caller working in bands reads that much more.
//
// Parameters are 1..100 (a value outside takes the parameter's default).
// The filters' order and names are fixed: the editor's list, the project
// files and the captions of the resource library name them.
//
// Pure functions without state; any thread.
#include <array>
#include <cstdint>
#include <vector>

namespace filters {

// The filters, in their fixed order. The first sixteen are offered in the
// photo editor's list; the last three the editor drives from its own
// controls (colour sliders and the automatic repair, always last).
enum class TFilterId : int {
  Monochrome,
  Blur,
  Carve,
  Embossment,
  Flash,
  Inverse,
  Canvas,
  Wood,
  Sharpen,
  Tint,
  RedGreenBlue,
  Levels,
  Ribbon,
  Grid3D,
  Mosaic,
  OldPhoto,
  HueSaturationLightness,
  BrightnessContrast,
  AutoAdjust,
};
inline constexpr int FilterCount = 19;
inline constexpr int ShownFilterCount = 16;
inline constexpr int MaxFilterParams = 3;

struct TFilterInfo {
  const char16_t* Name;                        // "Blur", "3D Grid", ...
  int ParamCount;                              // 0..3
  const char16_t* ParamNames[MaxFilterParams];  // "Radius", "X", ...
  int Defaults[MaxFilterParams];               // 1..100; what an enabled filter starts with
};

// The filter of an index 0..FilterCount - 1 (nullptr outside).
const TFilterInfo* FilterInfo(int index);
inline const TFilterInfo& FilterInfo(TFilterId id) { return *FilterInfo(static_cast<int>(id)); }
// The index of an exact name, -1 for none.
int FilterIndexOf(const char16_t* name);

using TFilterParams = std::array<int, MaxFilterParams>;
// Each value brought to 1..100; an outside value becomes the default.
TFilterParams NormalizedParams(TFilterId id, const TFilterParams& params);
// True when the filter with these parameters changes no pixel (the colour
// sliders at 50, for one).
bool IsNeutral(TFilterId id, const TFilterParams& params);

struct TPixelBuffer {
  std::uint8_t* Data = nullptr;
  int Width = 0, Height = 0;
  int Stride = 0;  // bytes per row
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(Data + std::ptrdiff_t(y) * Stride); }
};

// Where a buffer lies in the whole picture, in the buffer's pixels.
struct TFilterGeometry {
  int FullWidth = 0, FullHeight = 0;  // the whole picture at the buffer's scale
  int Left = 0, Top = 0;              // the buffer's first pixel in it
};
// The whole picture is the buffer.
inline TFilterGeometry WholePicture(const TPixelBuffer& b) { return {b.Width, b.Height, 0, 0}; }

// The levels the automatic repair stretches to, measured once over a whole
// picture (a preview of it is enough) and then applied to every part of it.
struct TAutoLevels {
  std::array<std::uint8_t, 3> Low{0, 0, 0};     // red, green, blue
  std::array<std::uint8_t, 3> High{255, 255, 255};
};
TAutoLevels MeasureAutoLevels(const TPixelBuffer& picture);

// How many pixels of the whole picture around a part the filter reads.
int Margin(TFilterId id, const TFilterParams& params, const TFilterGeometry& geometry);

// Applies the filter in place. AutoAdjust uses levels when given, otherwise
// it measures the buffer itself.
void ApplyFilter(TFilterId id, const TFilterParams& params, const TPixelBuffer& buffer,
                 const TFilterGeometry& geometry, const TAutoLevels* levels = nullptr);

// ---- Lists of filters ------------------------------------------------------------------------
// One entry per filter, indexed by TFilterId: switched on or off, with its
// parameters. When several are on they apply in one fixed order: the
// automatic repair, the colour adjustment (hue, saturation, lightness; then
// contrast), then the rest in the list's order.
struct TFilterSetting {
  bool On = false;
  TFilterParams Params{0, 0, 0};
  bool operator==(const TFilterSetting&) const = default;
};
using TFilterSettings = std::array<TFilterSetting, FilterCount>;
// Every filter off, with its default parameters.
TFilterSettings DefaultFilterSettings();
bool AnyOn(const TFilterSettings& settings);
// A photo's colour adjustment (hue, saturation, brightness, contrast;
// 1..100, 50 leaves it) as the photo editor draws it: with the colour
// filters, switched on in settings where it changes anything.
void AddColorAdjust(TFilterSettings& settings, int hue, int saturation, int brightness, int contrast);
// The margin the switched-on filters read together.
int TotalMargin(const TFilterSettings& settings, const TFilterGeometry& geometry);
void ApplyFilters(const TFilterSettings& settings, const TPixelBuffer& buffer, const TFilterGeometry& geometry,
                  const TAutoLevels* levels = nullptr);

// ---- Blank slides --------------------------------------------------------------------------
// The twelve gradient patterns by their stored codes. The editor's list
// shows them in the order of the codes except that its seventh and eighth
// items swap codes 6 and 7 (ListItemOfDirection / DirectionOfListItem).
enum class TFillDirection : int {
  LeftToRight,
  RightToLeft,
  TopToBottom,
  BottomToTop,
  TopLeftToBottomRight,
  BottomRightToTopLeft,
  TopRightToBottomLeft,
  BottomLeftToTopRight,
  OutsideInSquare,
  InsideOutSquare,
  OutsideInCircle,
  InsideOutCircle,
};
inline constexpr int FillDirectionCount = 12;
enum class TFillType : int { Solid = 1, Gradient = 3 };
int DirectionOfListItem(int item);
int ListItemOfDirection(int direction);

struct TFill {
  std::uint32_t Colors[3] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};  // ARGB, opaque
  int Direction = 0;                                               // TFillDirection code; others read as 0
  TFillType Type = TFillType::Solid;
  bool operator==(const TFill&) const = default;
};
// Fills the buffer's part of the whole picture: solid with colour 1, or a
// gradient from colour 1 through colour 2 to colour 3 along the direction.
void FillBlank(const TFill& fill, const TPixelBuffer& buffer, const TFilterGeometry& geometry);

// ---- Turns and flips -----------------------------------------------------------------------
// Codes 0..7: the rotate-flip types (1 a quarter turn right, 3 left, 4 a
// mirror left to right, 6 top to bottom, the others their compositions).
// (A picture of EXIF orientation 1..8 is shown upright by the code
// ExifOrientationToRotateFlip of gdiplus/GdiPlus.h gives; SwapsSides
// there tells whether a code swaps width and height.)
int ComposeRotateFlip(int state, int operation);  // operation applied after state
// Dest must be Width x Height of Source, or Height x Width when the code swaps sides.
void RotateFlipPixels(const TPixelBuffer& source, int rotateFlip, const TPixelBuffer& dest);
// Where a point of the unturned W x H picture lands in the turned one, and back.
void RotateFlipPoint(int rotateFlip, double width, double height, double& x, double& y);
void UnrotateFlipPoint(int rotateFlip, double width, double height, double& x, double& y);

// ---- Red eyes -------------------------------------------------------------------------------
// Takes the red out of the pupils inside the ellipse of the rectangle
// (buffer pixels, right and bottom excluded); nothing outside it changes.
// Any rectangle is taken, however large or far outside the buffer.
void CorrectRedEye(const TPixelBuffer& buffer, double left, double top, double right, double bottom);
// A red eye marked on a picture: its rectangle as fractions of the
// picture's width and height, before the picture is turned.
struct TRedEyePart {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Corrects the marked eyes on a buffer that shows the picture turned by
// rotateFlip (0..7) and of that only the part shown (fractions of the
// turned picture: left, top, right, bottom).
void CorrectRedEyeParts(const TPixelBuffer& buffer, const std::vector<TRedEyePart>& eyes, int rotateFlip,
                        double shownLeft = 0, double shownTop = 0, double shownRight = 1, double shownBottom = 1);

}  // namespace filters
