#pragma once
// The drawing layer: device contexts, bitmaps, regions, pens, brushes, fonts,
// text and blits with the platform's graphics-device semantics, drawn by our
// own raster code on cairo, pango, fontconfig and pixman.
//
// Conventions every function keeps:
// - Handles are opaque 32-bit values kept in a handle table; a stale, deleted
//   or wrong-kind handle makes a call fail (FALSE, 0, ERROR or nil), it is
//   never dereferenced. Handles may be used from any thread; one device
//   context must not be drawn on by two threads at once.
// - Rectangles exclude their right and bottom edges: FillRect (0, 0, 2, 2)
//   paints four pixels.
// - COLORREF is 0x00BBGGRR.
// - Logical coordinates map to device pixels as device = logical - window
//   origin + viewport origin (the text mapping mode only). Clip regions are in
//   device coordinates.
// - Pixels of bitmaps: 32 bits are B, G, R, A in memory (the value 0xAARRGGBB);
//   24 bits are B, G, R; 1 bit is monochrome (0 black, 1 white). Rows of every
//   bitmap are padded to 4 bytes.
// - The alpha byte of 32-bit bitmaps: drawing with pens, brushes and text, and
//   converting a 24-bit or monochrome source, writes alpha 0 into the pixels it
//   touches (as the platform's graphics device does); pixels it does not touch
//   keep their alpha. Blits with a 32-bit source combine all 32 bits by the
//   raster operation, so SRCCOPY copies alpha. AlphaBlend writes the blended
//   alpha. Surfaces of the window system that carry alpha (cairo ARGB32) stay
//   opaque: every pixel written there gets alpha 255.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rtl/WinTypes.h"

// ---- Handles --------------------------------------------------------------------------
struct HDC__;
struct HBITMAP__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HRGN__;
struct HPALETTE__;
struct HICON__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HGDIOBJ = void*;
using HANDLE = void*;

using COLORREF = DWORD;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using ULONG_PTR = std::uintptr_t;

// ---- Colours --------------------------------------------------------------------------
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// System colour indexes (GetSysColor, GetSysColorBrush).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_BTNHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;

// The classic light scheme; 0 for an index outside the table.
DWORD GetSysColor(int index);
// A brush of that colour owned by the system (DeleteObject leaves it alone);
// nil for an index outside the table.
HBRUSH GetSysColorBrush(int index);
// Changes entries of the table (the system brushes follow).
BOOL SetSysColors(int count, const int* indexes, const COLORREF* values);

// ---- Object kinds and stock objects ----------------------------------------------------
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_MEMDC = 10;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

HGDIOBJ GetStockObject(int index);
// The kind of a live handle (OBJ_*), 0 otherwise.
DWORD GetObjectType(HGDIOBJ object);
// Selects a pen, brush, font or bitmap and returns the one it replaces (nil on
// failure). A bitmap can be in one device context at a time and must suit it
// (monochrome, or any format for a colour context). A region is copied as the
// clip region and the result is its complexity (as an HGDIOBJ).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// False for a stock object or a bitmap that is selected into a device context.
// A pen, brush or font still selected somewhere stays alive until it is
// replaced there; its handle is invalid at once.
BOOL DeleteObject(HGDIOBJ object);
// Fills the object's description (BITMAP or DIBSECTION, LOGPEN, LOGBRUSH,
// LOGFONTW, palette entry count as a WORD) and returns the bytes written, or
// the bytes needed when buffer is nil; 0 on failure.
int GetObjectW(HGDIOBJ object, int size, void* buffer);
inline int GetObject(HGDIOBJ object, int size, void* buffer) { return GetObjectW(object, size, buffer); }
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// Drawing is synchronous; kept for callers that flush before touching bits.
BOOL GdiFlush();

// ---- Device contexts -------------------------------------------------------------------
// A memory context with the platform's 1 x 1 monochrome bitmap selected; dc
// may be nil (compatible with the screen) or any context.
HDC CreateCompatibleDC(HDC dc);
// Frees a memory context (its selected objects stay alive) or a context of
// the window system. Objects selected into it are released, not deleted.
BOOL DeleteDC(HDC dc);
// The saved-state number (1 for the first), 0 on failure.
int SaveDC(HDC dc);
// Negative: that many levels back from the top; positive: the state SaveDC
// returned that number for (later states are dropped).
BOOL RestoreDC(HDC dc, int savedDC);

constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int TECHNOLOGY = 2;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int COLORRES = 108;
constexpr int SHADEBLENDCAPS = 45;
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 1;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr int SB_CONST_ALPHA = 1;
constexpr int SB_PIXEL_ALPHA = 2;
// LOGPIXELSX/Y: the logical resolution (96 unless changed through
// GdiSurface.h); BITSPIXEL 32; HORZRES/VERTRES: the size of the context's
// surface or selected bitmap.
int GetDeviceCaps(HDC dc, int index);

// ---- Coordinates -------------------------------------------------------------------------
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Attributes -------------------------------------------------------------------------
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

COLORREF SetTextColor(HDC dc, COLORREF color);  // CLR_INVALID on failure
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);  // 0 on failure
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);  // GDI_ERROR on failure
UINT GetTextAlign(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
// COLORONCOLOR samples the nearest source pixel (pixel centres map onto pixel
// centres: 2x up repeats each pixel, 3 -> 2 takes the first and the last);
// HALFTONE filters (area average when shrinking, bilinear when enlarging);
// BLACKONWHITE and WHITEONBLACK sample like COLORONCOLOR.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* origin);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);

// ---- Pens and brushes ------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_STYLE_MASK = 0x0F;

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;  // x is the width
  COLORREF lopnColor = 0;
};

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  ULONG_PTR lbHatch = 0;  // hatch style, or the HBITMAP of a pattern brush
};

// Widths above 1 draw every style solid, as the platform's cosmetic pens.
// PS_DOT is 3 on / 3 off, PS_DASH 18 on / 6 off.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 hatch in the colour over the context's background colour (left
// alone in TRANSPARENT background mode).
HBRUSH CreateHatchBrush(int style, COLORREF color);
// The bitmap is copied. A monochrome pattern paints its 0 bits in the text
// colour and its 1 bits in the background colour of the context.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Regions ------------------------------------------------------------------------------
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize = sizeof(RGNDATAHEADER);
  DWORD iType = RDH_RECTANGLES;
  DWORD nCount = 0;    // rectangles that follow
  DWORD nRgnSize = 0;  // bytes of the rectangles (0 allowed)
  RECT rcBound;
};
// A header followed by nCount RECTs (32 + 16 x nCount bytes).
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
static_assert(sizeof(RGNDATAHEADER) == 32, "region data layout");

struct XFORM {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The round rectangle and the ellipse fill the box (left, top, right - 1,
// bottom - 1), as the platform's regions do.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// Pixels whose centres are inside the polygon (ALTERNATE or WINDING).
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dest may be one of the sources. Result: the complexity of dest, or ERROR.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// Bytes needed when data is nil or size is too small (nothing written then);
// otherwise the rectangles (top-to-bottom bands, left to right) and size.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
// From region data (RDH_RECTANGLES); transform may be nil (only scale and
// offset are honoured). Empty or inverted rectangles are skipped.
HRGN ExtCreateRegion(const XFORM* transform, DWORD size, const RGNDATA* data);
// Region in logical coordinates.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);

// ---- Clipping -------------------------------------------------------------------------------
// The region (device coordinates) is copied; nil removes the clip region.
int SelectClipRgn(HDC dc, HRGN region);
// With no clip region yet, the current clip counts as the whole surface.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// Logical coordinates.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The bounds of what can be drawn (clip region, visible region and surface),
// in logical coordinates.
int GetClipBox(HDC dc, RECT* rect);
// 1 with the clip region copied into region, 0 when there is none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Bitmaps ---------------------------------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;  // bytes per row: 2-byte aligned, 4-byte aligned for DIB sections
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // DIB sections only
};

struct BITMAPINFOHEADER {
  DWORD biSize = sizeof(BITMAPINFOHEADER);
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = BI_RGB;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "DIB header layout");

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType = 0x4D42;  // "BM"
  DWORD bfSize = 0;
  WORD bfReserved1 = 0;
  WORD bfReserved2 = 0;
  DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "file header layout");

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3] = {0, 0, 0};
  HANDLE dshSection = nullptr;
  DWORD dsOffset = 0;
};

// The format of the bitmap selected into dc (monochrome for a fresh memory
// context; a DIB section of the same header when a DIB section is selected),
// 32 bits for the window system's contexts and for a nil dc. Black pixels.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1, 24 or 32 bits per pixel, one plane; bits (rows 2-byte aligned) may be nil.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// 1, 24 or 32 bits per pixel, BI_RGB (or BI_BITFIELDS with the masks of
// 0x00RRGGBB). *bits receives the pixel memory, zero-filled, rows in the
// header's order (bottom-up for a positive height). That memory is the
// bitmap itself: what is written there shows in every drawing and drawing
// shows there at once (GdiFlush is not needed). section and offset must be
// nil and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Copies rows of the bitmap into bits in the format of info (1, 24 or 32 bits;
// start counts from the bottom for a bottom-up request). With bits nil and
// biBitCount 0 it fills the header with the bitmap's own format (and the
// three masks after it for BI_BITFIELDS). Result: rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// The reverse, from 1, 8, 24 or 32-bit rows (colour tables of 1- and 8-bit
// rows taken from info).
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// Rows 2-byte aligned, top-down; bytes copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// Draws rows of memory (formats as SetDIBits) through the raster operation.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size);

// ---- Raster operations -----------------------------------------------------------------------
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD NOMIRRORBITMAP = 0x80000000;
constexpr DWORD CAPTUREBLT = 0x40000000;
// MaskBlt's pair: fore where the mask is 1, back where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000) | fore; }

// The raster operation works on all 32 bits of 32-bit pixels; a 24-bit or
// monochrome source, the brush and the colours count with alpha 0. Between
// colour and monochrome: a colour source turns into 1 where it equals the
// source context's background colour, else 0; a monochrome source paints 0 in
// the destination context's text colour and 1 in its background colour.
// Negative widths or heights mirror. Source pixels outside the source bitmap
// leave their destination pixels alone.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// mask: a monochrome bitmap read at (xMask, yMask) + the pixel's offset; nil
// draws with the foreground operation everywhere.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop);

constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};
// Per channel (alpha included), C = SourceConstantAlpha, results rounded:
// without AC_SRC_ALPHA dst = (src x C + dst x (255 - C)) / 255; with
// AC_SRC_ALPHA the source is premultiplied: s = src x C / 255, then
// dst = s + dst x (255 - s.alpha) / 255. Sizes may differ (sampled by the
// destination's stretch mode). False when the source rectangle leaves the
// source bitmap or a size is not positive.
BOOL AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, BLENDFUNCTION blend);

// ---- Shapes ------------------------------------------------------------------------------------
// FillRect paints with PATCOPY whatever SetROP2 says; a brush may also be a
// system colour index + 1 cast to HBRUSH, as the platform allows.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the clip
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// Shapes draw their outline with the pen and their inside with the brush,
// both through the ROP2 mode. A one-pixel pen lies inside the box: Rectangle
// (0, 0, 10, 10) outlines columns 0 and 9; with the null pen the brush fills
// (left, top, right - 1, bottom - 1).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* pos);
// The end point itself is not drawn.
BOOL LineTo(HDC dc, int x, int y);

// ---- Fonts and text -----------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_REGULAR = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// The character-set numbers (ANSI_CHARSET, DEFAULT_CHARSET ...) are the ones of
// platform/vcl/Graphics.h; they only steer font matching here.

struct LOGFONTW {
  LONG lfHeight = 0;  // negative: character height; positive: cell height; 0: default
  LONG lfWidth = 0;   // not used
  LONG lfEscapement = 0;  // tenths of a degree counter-clockwise; 900 and 2700 draw vertical text
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 1;
  BYTE lfOutPrecision = OUT_DEFAULT_PRECIS;
  BYTE lfClipPrecision = CLIP_DEFAULT_PRECIS;
  BYTE lfQuality = DEFAULT_QUALITY;
  BYTE lfPitchAndFamily = DEFAULT_PITCH;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;

struct TEXTMETRICW {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  WCHAR tmFirstChar = 0;
  WCHAR tmLastChar = 0;
  WCHAR tmDefaultChar = 0;
  WCHAR tmBreakChar = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICW;

// The face is matched through fontconfig; a face that is not installed falls
// back to the sans-serif family (fixed-pitch requests to monospace).
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
inline HFONT CreateFontIndirect(const LOGFONTW* font) { return CreateFontIndirectW(font); }

// count -1: up to the terminating NUL (for every text function below).
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// The family that the selected font was matched to: characters copied
// (without the NUL, which is added), or the length with the NUL when buffer
// is nil.
int GetTextFaceW(HDC dc, int count, LPWSTR buffer);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
// Draws at the reference point given by the text alignment; in OPAQUE
// background mode the text's cell is filled with the background colour first.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// ETO_OPAQUE fills rect with the background colour, ETO_CLIPPED clips to it;
// dx (may be nil) gives the advance of each UTF-16 unit.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);

constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

// Lines break at CR, LF and CR LF unless DT_SINGLELINE; "&x" underlines x and
// "&&" is "&" unless DT_NOPREFIX (DT_HIDEPREFIX hides the underline). Vertical
// alignment applies to DT_SINGLELINE text. Each line is as high as the font's
// tmHeight (plus tmExternalLeading with DT_EXTERNALLEADING). DT_CALCRECT only
// measures: right becomes left + the widest line, bottom top + the height.
// DT_WORDBREAK breaks at blanks to fit the width (a word longer than a line
// stays whole, or is broken between characters with DT_EDITCONTROL, which also
// leaves out a partly visible last line). The ellipsis flags shorten a line
// that is too wide: at its end, in the middle of a path (keeping the last
// "\" or "/" part), or, for DT_WORD_ELLIPSIS, at its end. DT_MODIFYSTRING is
// ignored. Result: the height of the text (DT_VCENTER, DT_BOTTOM: the offset
// from rect.top to the bottom of the text), 0 on failure.
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);

// Where a caret may stand in one line of text drawn with the context's font
// (ours, for the edit window): stops receives count + 1 entries, for each
// UTF-16 index the distance in pixels from the line's start to a caret
// before it, or -1 where the index lies inside a cluster (the second half
// of a surrogate pair, a combining mark after its base), as the text engine
// groups the text. False for a bad context.
BOOL GetTextCaretStops(HDC dc, LPCWSTR text, int count, std::vector<int>* stops);

inline BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentPoint32W(dc, text, count, size);
}
inline BOOL GetTextMetrics(HDC dc, TEXTMETRICW* metrics) { return GetTextMetricsW(dc, metrics); }
inline int GetTextFace(HDC dc, int count, LPWSTR buffer) { return GetTextFaceW(dc, count, buffer); }
inline BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int count) { return TextOutW(dc, x, y, text, count); }
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                       const INT* dx) {
  return ExtTextOutW(dc, x, y, options, rect, text, count, dx);
}
inline int DrawText(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  return DrawTextW(dc, text, count, rect, format);
}

// ---- Frames, edges and classic controls ---------------------------------------------------------
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT BDR_RAISED = 0x0005;
constexpr UINT BDR_SUNKEN = 0x000A;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;

constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_TOPRIGHT = BF_TOP | BF_RIGHT;
constexpr UINT BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_DIAGONAL = 0x0010;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_SOFT = 0x1000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

// The platform's classic 3-D borders (BF_DIAGONAL is not drawn). BF_ADJUST
// shrinks rect by the borders drawn; BF_MIDDLE fills the inside.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// A dotted frame (every other pixel) XORed with the text and background
// colours; drawing it twice restores the pixels.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;

constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_CAPTIONHELP = 0x0004;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_SCROLLSIZEGRIPRIGHT = 0x0010;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;

// The classic look of check boxes, radio buttons, push buttons, caption
// buttons (close, minimise, maximise, restore, help) and scroll arrows.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);

// ---- Icons ----------------------------------------------------------------------------------------
// An icon is a colour bitmap with an AND mask (monochrome, as large as the
// colour bitmap; without a colour bitmap the mask is twice as high: AND half
// on top, XOR half below). A 32-bit colour bitmap with any alpha above 0 is
// drawn by its (straight) alpha instead of the mask.
struct ICONINFO {
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};
// The bitmaps are copied.
HICON CreateIconIndirect(const ICONINFO* info);
// Fresh copies of the bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
constexpr UINT DI_NOMIRROR = 0x0010;
// width/height 0: the icon's own size (32 x 32 with DI_DEFAULTSIZE); a brush
// fills the rectangle first when flickerFreeBrush is given.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_COLOR = 0x0002;
constexpr UINT LR_COPYRETURNORG = 0x0004;
constexpr UINT LR_COPYDELETEORG = 0x0008;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_COPYFROMRESOURCE = 0x4000;
// A copy of a bitmap or icon, resized (filtered) to width x height when they
// are not 0. LR_COPYDELETEORG deletes the original; LR_COPYFROMRESOURCE and
// LR_COLOR change nothing here.
HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags);
