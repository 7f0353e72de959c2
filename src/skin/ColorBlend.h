#pragma once
// Blending of 32-bit pixels for the skin engine. Pixels are B, G, R, A in
// memory (the value 0xAARRGGBB) with straight (not premultiplied) alpha.
//
// Every row routine has two implementations with one interface: a plain one
// (integer arithmetic, rounding each product) and a vector one (the four
// channels in 16-bit lanes, one rounding). They agree in the colour channels
// to within 1; callers rely on the colour channels only. Start-up picks the
// vector routines when the processor has them and fills the routine table,
// through which BlendRow and BlendRowMaster go.
#include "platform/gdi/Gdi.h"
#include "platform/rtl/System.h"

class TBitmap;

using TBlendRowProc = void (*)(const Cardinal* source, Cardinal* dest, Integer count);
using TBlendRowMasterProc = void (*)(const Cardinal* source, Cardinal* dest, Integer count, Integer master);

struct TBlendFunctions {
  TBlendRowProc BlendRow;
  TBlendRowMasterProc BlendRowMaster;
};

// The vector instructions are present (set by InitBlendFunctions).
extern bool HasMMX;
// The routine table; the plain routines until start-up.
extern TBlendFunctions BlendFunctions;

// Detects the vector instructions and fills the routine table (useVector
// false forces the plain routines).
void InitBlendFunctions(bool useVector = true);
// The 16-bit lane weights of the vector routines (entry i holds i four
// times; entry 128 is the rounding bias). Built by start-up.
void InitAlphaTable();

// Each source pixel over its destination pixel with the source alpha A:
// A = 0 keeps the destination, A = 255 copies the source (alpha included).
// Nothing for a count of 0 or less.
inline void BlendRow(const Cardinal* source, Cardinal* dest, Integer count) {
  BlendFunctions.BlendRow(source, dest, count);
}
// The same with the source alpha scaled by the master opacity (0 .. 255);
// the alpha byte written is not meaningful.
inline void BlendRowMaster(const Cardinal* source, Cardinal* dest, Integer count, Integer master) {
  BlendFunctions.BlendRowMaster(source, dest, count, master);
}

// The two implementations, for callers (and tests) that want one of them.
// Plain: channel = (s x A + 128) div 256 + (d x (256 - A) + 128) div 256.
void BlendRowPlain(const Cardinal* source, Cardinal* dest, Integer count);
// Plain with W = ((M + 1) x A) div 256 for A; the alpha byte becomes 0.
void BlendRowMasterPlain(const Cardinal* source, Cardinal* dest, Integer count, Integer master);
// Vector: channel = ((s - d) x w + d x 256 + 128) div 256 with w = A.
void BlendRowVector(const Cardinal* source, Cardinal* dest, Integer count);
// Vector with the same weight W, all four channels.
void BlendRowMasterVector(const Cardinal* source, Cardinal* dest, Integer count, Integer master);

// A constant-opacity blend of every channel (alpha included):
// x = ((s - d) x C + d x 256) div 256, then bias added to x - 128 with signed
// 16-bit saturation, 128 added back, clamped to 0 .. 255. With bias 0 this is
// (s x C + d x (256 - C)) div 256. Always the vector routine.
void BlendLineConstant(const Cardinal* source, Cardinal* dest, Integer count, Integer constantAlpha,
                       Integer bias);
// The same formula in plain arithmetic.
void BlendLineConstantPlain(const Cardinal* source, Cardinal* dest, Integer count, Integer constantAlpha,
                            Integer bias);

// A replacement for AlphaBlend working on the 32-bit DIB sections selected
// into both contexts: AlphaFormat 0 blends with the constant alpha
// (BlendLineConstant), AC_SRC_ALPHA with the source alpha (BlendRow when the
// constant alpha is 255, else BlendRowMaster). Coordinates are logical (the
// contexts' window and viewport origins apply); rows of top-down and
// bottom-up sections alike. Only the pixels inside both bitmaps are touched.
// Different sizes, or contexts without 32-bit DIB sections, go through
// AlphaBlendDCStretched. False when the source width or height is 0 or less;
// an AlphaFormat other than 0 and 1 draws nothing and gives true.
bool AlphaBlendDC(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
// The part of the logical rectangle area inside the context's clip box
// (the whole area when the box cannot be had); false when nothing of it is.
bool VisiblePart(HDC dc, const RECT& area, RECT& part);
// Through two 32-bit bitmaps the size of the part of the destination area
// inside the destination's clip: that part copied into one, the source area
// stretched over the whole destination area into the other (only the part
// kept), blended with AlphaBlendDC, copied back. True without drawing when
// nothing of the area is inside the clip; false when a GDI call fails.
bool AlphaBlendDCStretched(HDC dest, int destX, int destY, int destWidth, int destHeight, HDC source,
                           int sourceX, int sourceY, int sourceWidth, int sourceHeight, BLENDFUNCTION blend);

// BlendRowMaster of rows source scan line sourceY + r from pixel sourceX
// onto dest scan line destY + r from pixel destX, for r < rows, columns
// pixels each (the argument order is the program's own). Clipped to both
// bitmaps. False unless both are pf32bit bitmaps.
bool BlendBitmapMaster(TBitmap* dest, TBitmap* source, int destX, int sourceY, int columns, int rows, int sourceX,
                       int destY, Byte master);
