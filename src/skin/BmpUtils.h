#pragma once
// Pixel and device-context routines the skin engine draws with: nine-slice
// drawing with separate source and destination margins, window regions from
// a bitmap's transparent pixels (rescaled through the same margins),
// transparent blits, grey images for disabled controls, 32-bit pixel
// copying, and the image-file loaders of the skin reader. No state; every
// routine works on what it is given and stays inside the bitmaps it gets.
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/vcl/Canvas.h"

class TGPBitmap;
class TGPGraphic;

// Widths in pixels measured inward from each edge.
struct TSliceMargins {
  Integer Left = 0;
  Integer Right = 0;
  Integer Top = 0;
  Integer Bottom = 0;
};

// Which pieces of the 3 x 3 grid are drawn.
enum TSlicePart : Byte {
  spAll = 0,           // all nine
  spFrame = 1,         // corners and edges
  spCenter = 2,        // the centre over the whole rectangle
  spLeftColumn = 3,    // top-left, left edge, bottom-left
  spMiddleColumn = 4,  // top edge, centre, bottom edge over the full width
  spRightColumn = 5,   // top-right, right edge, bottom-right
  spTopRow = 6,        // top-left, top edge, top-right
  spMiddleRow = 7,     // left edge, centre, right edge over the full height
  spBottomRow = 8,     // bottom-left, bottom edge, bottom-right
};

// How pieces are put on the destination.
enum TSliceTransparency : Byte {
  stOpaque = 0,    // StretchBlt SRCCOPY
  stColorKey = 1,  // TransparentStretchBlt with the colour
  stAlpha = 2,     // AlphaBlendDC with the source alpha
};

// ---- Nine-slice drawing --------------------------------------------------------------------
// Every piece stretched (COLORONCOLOR) from its source rectangle to its
// destination rectangle; margins shrink proportionally when the destination
// is narrower than its margins. Pieces of zero size are skipped. The clip
// rectangle (destination coordinates) is intersected with the destination's
// clip region and stays there. True when every GDI call made succeeded;
// false for a destination under 1 pixel or an unknown transparency.
bool DrawSlicedDC(HDC dest, const TRect& destRect, HDC source, const TRect& sourceRect,
                  const TSliceMargins& sourceMargins, const TSliceMargins& destMargins,
                  TSliceTransparency transparency, TColor color, TSlicePart part, const TRect* clipRect = nullptr);
// The same from a bitmap (selected into a memory context for the call).
bool DrawSlicedBitmap(HDC dest, const TRect& destRect, HBITMAP bitmap, const TRect& sourceRect,
                      const TSliceMargins& sourceMargins, const TSliceMargins& destMargins,
                      TSliceTransparency transparency, TColor color, TSlicePart part,
                      const TRect* clipRect = nullptr);

// ---- Regions --------------------------------------------------------------------------------
// The opaque pixels of the rectangle of a 24- or 32-bit bitmap, relative to
// the rectangle's top-left. Transparent: alpha 0 when the bitmap is 32-bit
// and colour is clNone, else R, G, B equal to the colour. The region starts
// one pixel wider and higher than the rectangle (that extra column and row
// stay in it). Pixels of the rectangle outside the bitmap count as
// transparent. 0 for nil, other formats or an empty bitmap; the caller
// deletes the region.
HRGN CreateRegionFromBitmap(TBitmap* bitmap, const TRect& rect, TColor color);
// That region as region data (freed with FreeRegionData); nil when none.
RGNDATA* GetRegionDataFromBitmap(TBitmap* bitmap, const TRect& rect, TColor color);
void FreeRegionData(RGNDATA* data);
// 32 + 16 x nCount for RDH_RECTANGLES data, else 0 (0 for nil).
DWORD GetRegionDataSize(const RGNDATA* data);
// Maps every rectangle of region data made at the source size to a target
// of width x height through the margins, in place. Always true.
bool ScaleRegionData(RGNDATA* data, const TRect& sourceRect, const TSliceMargins& sourceMargins,
                     const TSliceMargins& destMargins, int width, int height);

// ---- Blits and drawing ------------------------------------------------------------------------
// The classic mask blit: source pixels of the colour (COLORREF) leave the
// destination alone, the others are stretched onto it. False for a zero
// destination size, a source size of 0 or less, or a failed GDI call.
bool TransparentStretchBlt(HDC dest, int x, int y, int destWidth, int destHeight, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, COLORREF color);
// The platform's StretchDraw of the bitmap on a temporary canvas over dc.
void StretchDrawBitmapToDC(TBitmap* bitmap, HDC dc, const TRect& rect);
// A picture greyed into the rectangle (disabled look): a TGPGraphic through
// GDI+ with a grey colour matrix (0.299, 0.587, 0.114); any other graphic
// through a 24-bit bitmap copy, in colour.
void DrawGraphicOnCanvas(TCanvas* canvas, TGraphic* graphic, const TRect& rect);

// ---- Grey images ------------------------------------------------------------------------------
// Makes the bitmap 24-bit unless it is 24- or 32-bit; every pixel not of the
// keep colour (all for clNone) gets R = G = B = (77 R + 150 G + 29 B + 128)
// div 256. Alpha stays.
void GrayscaleBitmap(TBitmap* bitmap, TColor keepColor);
// A greyed copy of the rectangle: mode 2 a 32-bit copy with every pixel
// grey; other modes a 24-bit copy grey except its transparent colour. Nil
// for a nil bitmap.
std::unique_ptr<TBitmap> CreateGrayBitmap(TBitmap* bitmap, const TRect& rect, int mode);

// ---- 32-bit pixel work (nothing unless the bitmaps are 32-bit) --------------------------------
void SetBitmapAlpha(TBitmap* bitmap, Byte value);
// Inside the rectangle (clipped to the bitmap).
void SetBitmapAlphaRect(TBitmap* bitmap, const TRect& rect, Byte value);
// The rectangle's pixels to (destX, destY); clipped to both bitmaps.
void CopyBitmapRect32(TBitmap* source, TBitmap* dest, const TRect& rect, int destX, int destY);
// Every row, when both have one size and one 24- or 32-bit format.
void CopyBitmapPixels(TBitmap* dest, TBitmap* source);
// dest gets the source's pixel format and the rectangle's size and its rows
// (whole bytes from Left x bytes per pixel; 1-bit rows from their first
// byte). Parts of the rectangle outside the source stay zero. False for
// pfDevice and pfCustom sources.
bool CopyBitmapRect(TBitmap* source, const TRect& rect, TBitmap* dest);
// A 32-bit bitmap (top-down or bottom-up) as an upright 32-bit ARGB GDI+
// bitmap, alpha as it is. False for other depths; GDI+ failures raise.
bool HBitmapToGPBitmap(HBITMAP bitmap, std::unique_ptr<TGPBitmap>& result);

// ---- Image-file loaders -----------------------------------------------------------------------
// A TGPGraphic read as a bitmap through a file stream; nil on any failure.
std::unique_ptr<TGPGraphic> LoadGraphicFile(const UnicodeString& fileName);
// A PNG: a platform bitmap (32-bit with alpha, else 24-bit) for a still
// image, the TPNGImage itself for one with several frame dimensions; nil on
// any failure.
std::unique_ptr<TGraphic> LoadPngFile(const UnicodeString& fileName);
// A 24-bit platform bitmap from a BMP file; exceptions propagate.
std::unique_ptr<TBitmap> LoadBmpFile(const UnicodeString& fileName);
