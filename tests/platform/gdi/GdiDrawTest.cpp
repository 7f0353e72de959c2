// Device contexts, clipping, fills, shapes, raster operations, blits, alpha
// blending, DIB sections and surface contexts, checked pixel by pixel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/GdiFixtures.h"
#include "platform/gdi/GdiSurface.h"

using namespace gditest;

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

void FillWhole(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rc{l, t, r, b};
  Obj brush(CreateSolidBrush(c));
  FillRect(dc, &rc, brush.as<HBRUSH>());
}

TEST(Fill, RightAndBottomEdgesAreExcluded) {
  Dib d(4, 4);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(1, FillRect(d.dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
  EXPECT_EQ(4, d.Count(kWhite));
  EXPECT_EQ(kWhite, d.At(1, 1));
  EXPECT_EQ(0u, d.At(2, 1));
  // A system colour index + 1 works as a brush.
  RECT all{0, 0, 4, 4};
  FillRect(d.dc, &all, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(16, d.Count(Px(GetSysColor(COLOR_BTNFACE))));
  // An inverted rectangle paints nothing.
  RECT inverted{3, 3, 1, 1};
  FillRect(d.dc, &inverted, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(0, d.Count(0));
}

TEST(Fill, DrawingWritesAlphaZeroAndLeavesOtherPixelsAlone) {
  Dib d(4, 1, false, 0xAB102030);
  FillWhole(d.dc, 0, 0, 2, 1, RGB(1, 2, 3));
  EXPECT_EQ(0x00010203u, d.At(0, 0));
  EXPECT_EQ(0xAB102030u, d.At(2, 0));
}

struct ClipCase {
  const char* name;
  std::function<int(HDC)> setup;  // returns the last clip call's result
  int result;
  int painted;
  POINT inside, outside;
  RECT box;  // GetClipBox, logical
};

TEST(Clip, ClipOperationsLimitFillRect) {
  const ClipCase cases[] = {
      {"intersect", [](HDC dc) { return IntersectClipRect(dc, 2, 2, 5, 5); }, SIMPLEREGION, 9, {2, 2}, {5, 5},
       {2, 2, 5, 5}},
      {"exclude", [](HDC dc) { return ExcludeClipRect(dc, 2, 2, 5, 5); }, COMPLEXREGION, 91, {5, 5}, {4, 4},
       {0, 0, 10, 10}},
      {"select",
       [](HDC dc) {
         Obj r(CreateRectRgn(0, 0, 3, 10));
         return SelectClipRgn(dc, r.as<HRGN>());
       },
       SIMPLEREGION, 30, {2, 9}, {3, 0}, {0, 0, 3, 10}},
      {"intersect then exclude all",
       [](HDC dc) {
         IntersectClipRect(dc, 2, 2, 5, 5);
         return ExcludeClipRect(dc, 0, 0, 10, 10);
       },
       NULLREGION, 0, {-1, -1}, {3, 3}, {0, 0, 0, 0}},
      {"or of two corners",
       [](HDC dc) {
         Obj a(CreateRectRgn(0, 0, 2, 2)), b(CreateRectRgn(8, 8, 10, 10));
         SelectClipRgn(dc, a.as<HRGN>());
         return ExtSelectClipRgn(dc, b.as<HRGN>(), RGN_OR);
       },
       COMPLEXREGION, 8, {9, 9}, {5, 5}, {0, 0, 10, 10}},
      {"and without a clip region counts the whole surface",
       [](HDC dc) {
         Obj a(CreateRectRgn(-5, -5, 3, 3));
         return ExtSelectClipRgn(dc, a.as<HRGN>(), RGN_AND);
       },
       SIMPLEREGION, 9, {0, 0}, {3, 3}, {0, 0, 3, 3}},
      {"diff without a clip region",
       [](HDC dc) {
         Obj a(CreateRectRgn(0, 0, 10, 5));
         return ExtSelectClipRgn(dc, a.as<HRGN>(), RGN_DIFF);
       },
       SIMPLEREGION, 50, {0, 5}, {0, 4}, {0, 5, 10, 10}},
      {"select nil removes the clip",
       [](HDC dc) {
         IntersectClipRect(dc, 2, 2, 5, 5);
         return SelectClipRgn(dc, nullptr);
       },
       SIMPLEREGION, 100, {9, 9}, {-1, -1}, {0, 0, 10, 10}},
      {"logical rectangles, device regions",
       [](HDC dc) {
         SetWindowOrgEx(dc, -2, -2, nullptr);  // logical (0, 0) is device (2, 2)
         IntersectClipRect(dc, 0, 0, 3, 3);     // device (2, 2, 5, 5)
         SetWindowOrgEx(dc, 0, 0, nullptr);
         Obj r(CreateRectRgn(0, 0, 4, 4));     // device coordinates
         return ExtSelectClipRgn(dc, r.as<HRGN>(), RGN_AND);
       },
       SIMPLEREGION, 4, {3, 3}, {4, 4}, {2, 2, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dib d(10, 10);
    EXPECT_EQ(c.result, c.setup(d.dc));
    FillWhole(d.dc, 0, 0, 10, 10, RGB(255, 255, 255));
    EXPECT_EQ(c.painted, d.Count(kWhite));
    if (c.inside.x >= 0) {
      EXPECT_EQ(kWhite, d.At(c.inside.x, c.inside.y));
    }
    if (c.outside.x >= 0) {
      EXPECT_EQ(0u, d.At(c.outside.x, c.outside.y));
    }
    RECT box;
    GetClipBox(d.dc, &box);
    EXPECT_EQ(c.box, box);
  }
}

TEST(Clip, GetClipRgnAndSavedStates) {
  Dib d(10, 10);
  Obj r(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(0, GetClipRgn(d.dc, r.as<HRGN>()));
  int saved = SaveDC(d.dc);
  EXPECT_EQ(1, saved);
  IntersectClipRect(d.dc, 1, 1, 3, 3);
  SetWindowOrgEx(d.dc, 5, 5, nullptr);
  EXPECT_EQ(2, SaveDC(d.dc));
  ExcludeClipRect(d.dc, 0, 0, 100, 100);
  EXPECT_EQ(1, GetClipRgn(d.dc, r.as<HRGN>()));
  EXPECT_TRUE(RestoreDC(d.dc, -1));
  RECT box;
  GetRgnBox(r.as<HRGN>(), &box);
  EXPECT_EQ((RECT{0, 0, 0, 0}), box);  // the copy taken before the restore
  GetClipRgn(d.dc, r.as<HRGN>());
  GetRgnBox(r.as<HRGN>(), &box);
  EXPECT_EQ((RECT{1, 1, 3, 3}), box);
  EXPECT_TRUE(RestoreDC(d.dc, saved));
  POINT org;
  GetWindowOrgEx(d.dc, &org);
  EXPECT_EQ((POINT{0, 0}), org);
  EXPECT_EQ(0, GetClipRgn(d.dc, r.as<HRGN>()));
  EXPECT_FALSE(RestoreDC(d.dc, -1));  // nothing left
  EXPECT_FALSE(RestoreDC(d.dc, 0));
}

TEST(Origin, WindowAndViewportOriginsMoveDrawing) {
  Dib d(10, 10);
  POINT old;
  EXPECT_TRUE(SetWindowOrgEx(d.dc, 10, 10, &old));
  EXPECT_EQ((POINT{0, 0}), old);
  FillWhole(d.dc, 10, 10, 12, 12, RGB(255, 255, 255));
  EXPECT_EQ(kWhite, d.At(0, 0));
  EXPECT_EQ(kWhite, d.At(1, 1));
  EXPECT_EQ(4, d.Count(kWhite));

  EXPECT_TRUE(OffsetWindowOrgEx(d.dc, -5, -2, &old));
  EXPECT_EQ((POINT{10, 10}), old);
  POINT now;
  GetWindowOrgEx(d.dc, &now);
  EXPECT_EQ((POINT{5, 8}), now);
  SetViewportOrgEx(d.dc, 1, 0, nullptr);
  POINT p{5, 8};
  LPtoDP(d.dc, &p, 1);
  EXPECT_EQ((POINT{1, 0}), p);
  DPtoLP(d.dc, &p, 1);
  EXPECT_EQ((POINT{5, 8}), p);
  EXPECT_TRUE(SetPixelV(d.dc, 5, 8, RGB(1, 2, 3)));
  EXPECT_EQ(0x00010203u, d.At(1, 0));
  EXPECT_EQ(RGB(1, 2, 3), GetPixel(d.dc, 5, 8));
  EXPECT_EQ(CLR_INVALID, GetPixel(d.dc, 100, 100));
}

TEST(Shapes, OnePixelPensLieInsideTheBox) {
  Dib d(12, 12);
  SelectObject(d.dc, GetStockObject(WHITE_PEN));
  Obj red(CreateSolidBrush(RGB(255, 0, 0)));
  HGDIOBJ oldBrush = SelectObject(d.dc, red.h);
  EXPECT_TRUE(Rectangle(d.dc, 0, 0, 10, 10));
  EXPECT_EQ(kWhite, d.At(0, 0));
  EXPECT_EQ(kWhite, d.At(9, 9));
  EXPECT_EQ(kWhite, d.At(9, 0));
  EXPECT_EQ(0x00FF0000u, d.At(1, 1));
  EXPECT_EQ(0x00FF0000u, d.At(8, 8));
  EXPECT_EQ(0u, d.At(10, 10));
  EXPECT_EQ(36, d.Count(kWhite));
  EXPECT_EQ(64, d.Count(0x00FF0000));

  // Without a pen the brush covers (left, top, right - 1, bottom - 1).
  d.Fill(0);
  SelectObject(d.dc, GetStockObject(NULL_PEN));
  Rectangle(d.dc, 0, 0, 10, 10);
  EXPECT_EQ(81, d.Count(0x00FF0000));

  // Ellipses stay inside the box as well.
  d.Fill(0);
  SelectObject(d.dc, GetStockObject(WHITE_PEN));
  Ellipse(d.dc, 1, 1, 11, 11);
  RECT ink = d.InkBox(0);
  EXPECT_EQ((RECT{1, 1, 11, 11}), ink);
  SelectObject(d.dc, oldBrush);
}

TEST(Shapes, LinesLeaveOutTheirEndPointAndHonourRop2) {
  Dib d(10, 3);
  SelectObject(d.dc, GetStockObject(WHITE_PEN));
  MoveToEx(d.dc, 0, 1, nullptr);
  EXPECT_TRUE(LineTo(d.dc, 5, 1));
  EXPECT_EQ(5, d.Count(kWhite));
  EXPECT_EQ(0u, d.At(5, 1));
  POINT cp;
  GetCurrentPositionEx(d.dc, &cp);
  EXPECT_EQ((POINT{5, 1}), cp);
  // XOR twice restores; the polyline's corners are not drawn twice.
  SetROP2(d.dc, R2_XORPEN);
  const POINT pts[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
  Polyline(d.dc, pts, 4);
  EXPECT_EQ(kWhite, d.At(4, 0));
  EXPECT_EQ(0u, d.At(4, 1));  // white before, XORed to black
  Polyline(d.dc, pts, 4);
  EXPECT_EQ(5, d.Count(kWhite));
  EXPECT_EQ(R2_XORPEN, SetROP2(d.dc, R2_COPYPEN));
}

TEST(Shapes, DottedPensAndHatchBrushes) {
  Dib d(12, 3);
  Obj dot(CreatePen(PS_DOT, 1, RGB(255, 255, 255)));
  SelectObject(d.dc, dot.h);
  SetBkMode(d.dc, TRANSPARENT);
  MoveToEx(d.dc, 0, 0, nullptr);
  LineTo(d.dc, 12, 0);
  // 3 on, 3 off.
  const std::uint32_t expect[12] = {kWhite, kWhite, kWhite, 0, 0, 0, kWhite, kWhite, kWhite, 0, 0, 0};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(expect[x], d.At(x, 0)) << x;
  SelectObject(d.dc, GetStockObject(BLACK_PEN));

  // A hatch leaves its background alone in TRANSPARENT mode.
  Dib h(8, 8, false, 0x00123456);
  Obj hatch(CreateHatchBrush(HS_CROSS, RGB(255, 255, 255)));
  SetBkMode(h.dc, TRANSPARENT);
  RECT r{0, 0, 8, 8};
  FillRect(h.dc, &r, hatch.as<HBRUSH>());
  EXPECT_EQ(15, h.Count(kWhite));
  EXPECT_EQ(49, h.Count(0x00123456));
  SetBkMode(h.dc, OPAQUE);
  SetBkColor(h.dc, RGB(0, 0, 0));
  FillRect(h.dc, &r, hatch.as<HBRUSH>());
  EXPECT_EQ(49, h.Count(0));
}

TEST(Shapes, FocusRectangleIsAnXorOfEveryOtherPixel) {
  Dib d(6, 6, false, 0x00404040);
  SetTextColor(d.dc, RGB(0, 0, 0));
  SetBkColor(d.dc, RGB(255, 255, 255));
  RECT r{0, 0, 6, 6};
  EXPECT_TRUE(DrawFocusRect(d.dc, &r));
  EXPECT_EQ(10, d.Count(0x00BFBFBF));  // 20 frame pixels, every other inverted
  EXPECT_NE(d.At(0, 0), d.At(1, 0));
  EXPECT_EQ(0x00404040u, d.At(2, 2));
  DrawFocusRect(d.dc, &r);
  EXPECT_EQ(36, d.Count(0x00404040));
}

TEST(Shapes, DrawEdgeColoursAndAdjust) {
  Dib d(10, 10);
  RECT r{0, 0, 10, 10};
  EXPECT_TRUE(DrawEdge(d.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ((RECT{2, 2, 8, 8}), r);
  EXPECT_EQ(Px(GetSysColor(COLOR_BTNSHADOW)), d.At(0, 0));
  EXPECT_EQ(Px(GetSysColor(COLOR_BTNHIGHLIGHT)), d.At(9, 9));
  EXPECT_EQ(Px(GetSysColor(COLOR_BTNHIGHLIGHT)), d.At(9, 0));  // top-right corner belongs to the bottom-right colour
  EXPECT_EQ(Px(GetSysColor(COLOR_3DDKSHADOW)), d.At(1, 1));
  EXPECT_EQ(Px(GetSysColor(COLOR_BTNFACE)), d.At(5, 5));
  RECT flat{0, 0, 4, 4};
  DrawEdge(d.dc, &flat, BDR_OUTER, BF_RECT | BF_MONO | BF_ADJUST);
  EXPECT_EQ((RECT{1, 1, 3, 3}), flat);
  EXPECT_EQ(Px(GetSysColor(COLOR_WINDOWFRAME)), d.At(3, 0));
}

TEST(Shapes, FrameControlsDrawInsideTheirRectangle) {
  const UINT cases[][2] = {{DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
                           {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED},
                           {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED},
                           {DFC_CAPTION, DFCS_CAPTIONCLOSE},
                           {DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_INACTIVE},
                           {DFC_CAPTION, DFCS_CAPTIONRESTORE},
                           {DFC_SCROLL, DFCS_SCROLLDOWN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[1]);
    Dib d(30, 30, false, 0x00ABCDEF);
    RECT r{5, 5, 21, 21};
    EXPECT_TRUE(DrawFrameControl(d.dc, &r, c[0], c[1]));
    RECT ink = d.InkBox(0x00ABCDEF);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 21);
    EXPECT_LE(ink.bottom, 21);
    EXPECT_GT(ink.right - ink.left, 8);
  }
}

// A transparent frame control leaves its face alone: frame and glyph only.
TEST(Shapes, TransparentFrameControlKeepsWhatIsUnderItsFace) {
  for (UINT extra : {0u, static_cast<UINT>(DFCS_TRANSPARENT)}) {
    SCOPED_TRACE(extra);
    Dib d(30, 30, false, 0x00ABCDEF);
    RECT r{5, 5, 21, 21};
    EXPECT_TRUE(DrawFrameControl(d.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT | extra));
    // Inside the frame, beside the cross.
    EXPECT_EQ(d.At(8, 13), extra ? 0x00ABCDEFu : Px(GetSysColor(COLOR_BTNFACE)));
  }
}

// ---- Raster operations ----------------------------------------------------------------------
TEST(Rop, EachRasterOperationOnATwoColourFixture) {
  const std::uint32_t S[2] = {0x11223344u, 0xFF00FF00u};
  const std::uint32_t D = 0x0F0F0F0Fu;
  const std::uint32_t P = 0x00123456u;  // the brush RGB(0x12, 0x34, 0x56), alpha 0
  struct Case {
    const char* name;
    DWORD rop;
    std::function<std::uint32_t(std::uint32_t p, std::uint32_t s, std::uint32_t d)> f;
  };
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
      {"SRCPAINT", SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
      {"SRCAND", SRCAND, [](auto, auto s, auto d) { return s & d; }},
      {"SRCINVERT", SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
      {"SRCERASE", SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
      {"NOTSRCCOPY", NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
      {"NOTSRCERASE", NOTSRCERASE, [](auto, auto s, auto d) { return ~(s | d); }},
      {"MERGECOPY", MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
      {"MERGEPAINT", MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
      {"PATCOPY", PATCOPY, [](auto p, auto, auto) { return p; }},
      {"PATPAINT", PATPAINT, [](auto p, auto s, auto d) { return p | ~s | d; }},
      {"PATINVERT", PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
      {"DSTINVERT", DSTINVERT, [](auto, auto, auto d) { return ~d; }},
      {"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
      {"WHITENESS", WHITENESS, [](auto, auto, auto) { return 0xFFFFFFFFu; }},
      {"DSPDxax", 0x00E20746, [](auto p, auto s, auto d) { return d ^ (s & (p ^ d)); }},
  };
  Dib src(2, 1);
  src.At(0, 0) = S[0];
  src.At(1, 0) = S[1];
  Obj brush(CreateSolidBrush(RGB(0x12, 0x34, 0x56)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dib dst(2, 1, false, D);
    SelectObject(dst.dc, brush.h);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, c.rop));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c.f(P, S[i], D), dst.At(i, 0)) << i;
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  }
}

TEST(Rop, PatBltRefusesSourceOperations) {
  Dib d(2, 2, false, 0x01020304);
  EXPECT_FALSE(PatBlt(d.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(PatBlt(d.dc, 0, 0, 1, 2, DSTINVERT));
  EXPECT_EQ(~0x01020304u, d.At(0, 1));
  EXPECT_EQ(0x01020304u, d.At(1, 1));
  EXPECT_FALSE(BitBlt(d.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(Rop, MonochromeConversionsUseTheContextColours) {
  // Colour to monochrome: the source's background colour becomes 1.
  Dib src(3, 1);
  src.At(0, 0) = Px(RGB(255, 0, 255));
  src.At(1, 0) = Px(RGB(10, 20, 30));
  src.At(2, 0) = Px(RGB(255, 0, 255));
  HDC monoDC = CreateCompatibleDC(nullptr);
  Obj mono(CreateBitmap(3, 1, 1, 1, nullptr));
  HGDIOBJ old = SelectObject(monoDC, mono.h);
  SetBkColor(src.dc, RGB(255, 0, 255));
  EXPECT_TRUE(BitBlt(monoDC, 0, 0, 3, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(monoDC, 0, 0));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(monoDC, 1, 0));
  unsigned char bits[2] = {0, 0};
  EXPECT_EQ(2, GetBitmapBits(mono.as<HBITMAP>(), 2, bits));
  EXPECT_EQ(0xA0, bits[0]);  // 1 0 1, most significant bit first

  // Monochrome to colour: 0 takes the text colour, 1 the background colour.
  Dib dst(3, 1);
  SetTextColor(dst.dc, RGB(255, 0, 0));
  SetBkColor(dst.dc, RGB(0, 0, 255));
  BitBlt(dst.dc, 0, 0, 3, 1, monoDC, 0, 0, SRCCOPY);
  EXPECT_EQ(Px(RGB(0, 0, 255)), dst.At(0, 0));
  EXPECT_EQ(Px(RGB(255, 0, 0)), dst.At(1, 0));
  SelectObject(monoDC, old);
  DeleteDC(monoDC);
}

TEST(Rop, MaskBltCopiesWhereTheMaskIsBlack) {
  Dib src(4, 1, false, 0x00AAAAAA);
  Dib dst(4, 1, false, 0x00555555);
  // Mask bits 1 0 0 1: keep, copy, copy, keep.
  const unsigned char maskBits[2] = {0x90, 0};
  Obj mask(CreateBitmap(4, 1, 1, 1, maskBits));
  EXPECT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask.as<HBITMAP>(), 0, 0, 0xCCAA0000));
  EXPECT_EQ(0x00555555u, dst.At(0, 0));
  EXPECT_EQ(0x00AAAAAAu, dst.At(1, 0));
  EXPECT_EQ(0x00AAAAAAu, dst.At(2, 0));
  EXPECT_EQ(0x00555555u, dst.At(3, 0));
  EXPECT_EQ(MAKEROP4(0x00AA0029, SRCCOPY), 0xCCAA0029u);
  Obj colour(CreateCompatibleBitmap(nullptr, 4, 1));
  EXPECT_FALSE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, colour.as<HBITMAP>(), 0, 0, 0xCCAA0000));
}

// ---- Stretching -----------------------------------------------------------------------------
TEST(Stretch, NearestNeighbourMapsPixelCentres) {
  struct Case {
    const char* name;
    int srcW, dstW;
    bool mirror;
    std::vector<int> expect;  // source column of each destination column
  };
  const Case cases[] = {
      {"2x up", 3, 6, false, {0, 0, 1, 1, 2, 2}},
      {"3 -> 2", 3, 2, false, {0, 2}},
      {"4 -> 2", 4, 2, false, {1, 3}},
      {"2 -> 5", 2, 5, false, {0, 0, 1, 1, 1}},
      {"mirrored", 3, 3, true, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dib src(c.srcW, c.srcW);
    for (int y = 0; y < c.srcW; ++y)
      for (int x = 0; x < c.srcW; ++x) src.At(x, y) = static_cast<std::uint32_t>(x + 16 * y);
    Dib dst(c.dstW, c.dstW, false, 0xFFFFFFFF);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    if (c.mirror)
      EXPECT_TRUE(StretchBlt(dst.dc, c.dstW, 0, -c.dstW, c.dstW, src.dc, 0, 0, c.srcW, c.srcW, SRCCOPY));
    else
      EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, c.dstW, c.dstW, src.dc, 0, 0, c.srcW, c.srcW, SRCCOPY));
    for (int x = 0; x < c.dstW; ++x) EXPECT_EQ(static_cast<std::uint32_t>(c.expect[x]), dst.At(x, 0) & 0xF) << x;
    // Rows map the same way (mirroring is horizontal only here).
    for (int y = 0; y < c.dstW && !c.mirror; ++y)
      EXPECT_EQ(static_cast<std::uint32_t>(c.expect[y]), dst.At(0, y) >> 4) << y;
  }
}

// Wide stretches both ways land each destination column on the source
// column under its centre: floor((2i + 1) x source width / (2 x destination
// width)), mirrored when the widths' signs differ.
TEST(Stretch, NearestNeighbourHoldsForWideStretches) {
  struct Case {
    int srcW, dstW;
    bool mirror;
  };
  for (const Case c : {Case{7, 1000, false}, Case{1000, 7, false}, Case{640, 1023, false}, Case{1023, 640, true},
                       Case{3, 2048, true}, Case{999, 1000, false}}) {
    SCOPED_TRACE(testing::Message() << c.srcW << " -> " << c.dstW << (c.mirror ? " mirrored" : ""));
    Dib src(c.srcW, 1);
    for (int x = 0; x < c.srcW; ++x) src.At(x, 0) = static_cast<std::uint32_t>(x);
    Dib dst(c.dstW, 1, false, 0xFFFFFFFF);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    if (c.mirror)
      ASSERT_TRUE(StretchBlt(dst.dc, c.dstW, 0, -c.dstW, 1, src.dc, 0, 0, c.srcW, 1, SRCCOPY));
    else
      ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, c.dstW, 1, src.dc, 0, 0, c.srcW, 1, SRCCOPY));
    for (int x = 0; x < c.dstW; ++x) {
      const std::int64_t column = ((2 * static_cast<std::int64_t>(x) + 1) * c.srcW) / (2 * c.dstW);
      const std::uint32_t expected = static_cast<std::uint32_t>(c.mirror ? c.srcW - 1 - column : column);
      ASSERT_EQ(expected, dst.At(x, 0) & 0xFFFFFF) << "column " << x;
    }
  }
}

TEST(Stretch, HalftoneAveragesWhenShrinking) {
  Dib src(2, 1);
  src.At(0, 0) = 0x00000000;
  src.At(1, 0) = 0x000000C8;
  Dib dst(1, 1);
  SetStretchBltMode(dst.dc, HALFTONE);
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(0x00000064u, dst.At(0, 0));
  Dib big(4, 4);
  SetStretchBltMode(big.dc, HALFTONE);
  StretchBlt(big.dc, 0, 0, 4, 4, dst.dc, 0, 0, 1, 1, SRCCOPY);
  EXPECT_EQ(16, big.Count(0x00000064));
}

TEST(Stretch, SourceOutsideItsBitmapLeavesTheDestination) {
  Dib src(2, 2, false, 0x00111111);
  Dib dst(4, 4, false, 0x00999999);
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
  EXPECT_EQ(0x00999999u, dst.At(0, 0));
  EXPECT_EQ(0x00111111u, dst.At(1, 1));
  EXPECT_EQ(0x00111111u, dst.At(2, 2));
  EXPECT_EQ(0x00999999u, dst.At(3, 3));
  EXPECT_EQ(4, dst.Count(0x00111111));
}

TEST(Stretch, OverlappingBlitOnOneBitmap) {
  Dib d(5, 1);
  for (int x = 0; x < 5; ++x) d.At(x, 0) = static_cast<std::uint32_t>(x);
  EXPECT_TRUE(BitBlt(d.dc, 1, 0, 4, 1, d.dc, 0, 0, SRCCOPY));
  const std::uint32_t expect[5] = {0, 0, 1, 2, 3};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(expect[x], d.At(x, 0));
}

// ---- Alpha blending -------------------------------------------------------------------------
TEST(Alpha, ConstantAndPerPixelFormulas) {
  struct Case {
    const char* name;
    std::uint32_t src, dst;
    BYTE constant, format;
    std::uint32_t expect;
  };
  const Case cases[] = {
      {"constant half", 0x00FF0000, 0x00000000, 128, 0, 0x00800000},
      {"constant full", 0x12345678, 0x00000000, 255, 0, 0x12345678},
      {"constant zero", 0x12345678, 0x9ABCDEF0, 0, 0, 0x9ABCDEF0},
      {"per pixel", 0x80800000, 0x000000FF, 255, AC_SRC_ALPHA, 0x8080007F},
      {"per pixel opaque", 0xFF102030, 0x00FFFFFF, 255, AC_SRC_ALPHA, 0xFF102030},
      {"per pixel transparent", 0x00000000, 0x00405060, 255, AC_SRC_ALPHA, 0x00405060},
      {"per pixel and constant", 0x80800000, 0x000000FF, 128, AC_SRC_ALPHA, 0x404000BF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dib src(1, 1, false, c.src), dst(1, 1, false, c.dst);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constant, c.format};
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
    EXPECT_EQ(c.expect, dst.At(0, 0));
  }
}

TEST(Alpha, StretchesAndRefusesBadRectangles) {
  Dib src(1, 1, false, 0xFF00FF00);
  Dib dst(3, 3, false, 0x00000000);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 1, 1, bf));
  EXPECT_EQ(4, dst.Count(0xFF00FF00));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 1, bf));  // leaves the source
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 0, 2, src.dc, 0, 0, 1, 1, bf));
  Obj rgb(CreateBitmap(1, 1, 1, 24, nullptr));
  HDC dc24 = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc24, rgb.h);
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, dc24, 0, 0, 1, 1, bf));  // per-pixel alpha needs 32 bits
  SelectObject(dc24, old);
  DeleteDC(dc24);
}

TEST(Alpha, BlitsCarryAlphaBetween32BitBitmaps) {
  Dib src(2, 1, false, 0x80112233);
  Dib dst(2, 1, false, 0);
  BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(2, dst.Count(0x80112233));
}

// ---- Bitmaps --------------------------------------------------------------------------------
TEST(Dib, BitsPointerIsThePixelMemoryInTheHeadersOrder) {
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    Dib d(4, 3, bottomUp);
    FillWhole(d.dc, 0, 0, 4, 1, RGB(255, 255, 255));  // the top row
    const std::uint32_t* topRow = bottomUp ? d.bits + 2 * 4 : d.bits;
    const std::uint32_t* bottomRow = bottomUp ? d.bits : d.bits + 2 * 4;
    EXPECT_EQ(kWhite, topRow[0]);
    EXPECT_EQ(0u, bottomRow[0]);
    // Writes through the pointer show at once.
    const_cast<std::uint32_t*>(bottomRow)[3] = Px(RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(d.dc, 3, 2));

    DIBSECTION ds;
    ASSERT_EQ(static_cast<int>(sizeof(ds)), GetObject(d.bitmap, sizeof(ds), &ds));
    EXPECT_EQ(d.bits, ds.dsBm.bmBits);
    EXPECT_EQ(16, ds.dsBm.bmWidthBytes);
    EXPECT_EQ(bottomUp ? 3 : -3, ds.dsBmih.biHeight);
    BITMAP bm;
    EXPECT_EQ(static_cast<int>(sizeof(bm)), GetObject(d.bitmap, sizeof(bm), &bm));
    EXPECT_EQ(32, bm.bmBitsPixel);

    // GetDIBits in the other order, and the header query.
    BITMAPINFO bi{};
    EXPECT_EQ(3, GetDIBits(d.dc, d.bitmap, 0, 0, nullptr, &bi, DIB_RGB_COLORS));
    EXPECT_EQ(32, bi.bmiHeader.biBitCount);
    EXPECT_EQ(bottomUp ? 3 : -3, bi.bmiHeader.biHeight);
    bi.bmiHeader.biHeight = bottomUp ? -3 : 3;
    std::uint32_t rows[12] = {};
    EXPECT_EQ(3, GetDIBits(d.dc, d.bitmap, 0, 3, rows, &bi, DIB_RGB_COLORS));
    const std::uint32_t* top = bottomUp ? rows : rows + 8;
    EXPECT_EQ(kWhite, top[0]);
  }
}

TEST(Dib, FormatsAndConversions) {
  // 24-bit DIB sections: rows padded to 4 bytes.
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = 3;
  bi.bmiHeader.biHeight = -2;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  Obj b24(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_NE(nullptr, bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b24.h);
  SetPixel(dc, 2, 1, RGB(0x11, 0x22, 0x33));
  const auto* p = static_cast<const unsigned char*>(bits) + 12 + 6;  // row 1 starts at 12
  EXPECT_EQ(0x33, p[0]);
  EXPECT_EQ(0x22, p[1]);
  EXPECT_EQ(0x11, p[2]);
  SelectObject(dc, old);

  // SetDIBits from 8-bit rows with a colour table.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info8;
  info8.h.biWidth = 2;
  info8.h.biHeight = 1;
  info8.h.biBitCount = 8;
  info8.h.biClrUsed = 2;
  info8.colors[0] = RGBQUAD{1, 2, 3, 0};
  info8.colors[1] = RGBQUAD{4, 5, 6, 0};
  const unsigned char row8[4] = {1, 0, 0, 0};
  Obj b32(CreateCompatibleBitmap(nullptr, 2, 1));
  EXPECT_EQ(1, SetDIBits(nullptr, b32.as<HBITMAP>(), 0, 1, row8, reinterpret_cast<BITMAPINFO*>(&info8),
                         DIB_RGB_COLORS));
  SelectObject(dc, b32.h);
  EXPECT_EQ(RGB(6, 5, 4), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(3, 2, 1), GetPixel(dc, 1, 0));

  // Compatible bitmaps follow the selected bitmap's format.
  HDC fresh = CreateCompatibleDC(nullptr);
  Obj mono(CreateCompatibleBitmap(fresh, 8, 8));
  BITMAP bm;
  GetObject(mono.h, sizeof(bm), &bm);
  EXPECT_EQ(1, bm.bmBitsPixel);
  EXPECT_EQ(2, bm.bmWidthBytes);
  Dib dib(2, 2, true);
  Obj like(CreateCompatibleBitmap(dib.dc, 5, 5));
  DIBSECTION ds;
  EXPECT_EQ(static_cast<int>(sizeof(ds)), GetObject(like.h, sizeof(ds), &ds));
  EXPECT_EQ(5, ds.dsBmih.biHeight);
  SelectObject(dc, old);
  DeleteDC(fresh);
  DeleteDC(dc);
  EXPECT_EQ(nullptr, CreateBitmap(4, 4, 1, 16, nullptr));
}

// ---- Surfaces -------------------------------------------------------------------------------
TEST(Surface, OriginVisibleRegionAndOpaqueAlpha) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 30, 30);
  Obj vis(CreateRectRgn(0, 0, 5, 5));
  HDC dc = CreateSurfaceDC(s, POINT{10, 10}, vis.as<HRGN>());
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(32, GetDeviceCaps(dc, BITSPIXEL));
  EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
  EXPECT_EQ(30, GetDeviceCaps(dc, HORZRES));
  SetGdiLogPixels(120, 120);
  EXPECT_EQ(120, GetDeviceCaps(dc, LOGPIXELSX));
  SetGdiLogPixels(96, 96);
  FillWhole(dc, -100, -100, 100, 100, RGB(255, 0, 0));
  cairo_surface_flush(s);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
  int stride = cairo_image_surface_get_stride(s) / 4;
  int painted = 0;
  for (int i = 0; i < 30 * stride; ++i)
    if (data[i] == 0xFFFF0000u) ++painted;
  EXPECT_EQ(25, painted);
  EXPECT_EQ(0xFFFF0000u, data[10 * stride + 10]);
  EXPECT_EQ(0u, data[15 * stride + 15]);
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetClipBox(dc, &box));
  EXPECT_EQ((RECT{0, 0, 5, 5}), box);

  // Moving the origin and dropping the visible region.
  EXPECT_TRUE(SetSurfaceDCClip(dc, POINT{0, 0}, nullptr));
  FillWhole(dc, 0, 0, 1, 1, RGB(0, 0, 255));
  cairo_surface_flush(s);
  EXPECT_EQ(0xFF0000FFu, data[0]);
  EXPECT_EQ(s, GetDCSurface(dc));
  EXPECT_TRUE(DeleteDC(dc));
  cairo_surface_destroy(s);
}

TEST(Surface, CairoDrawsIntoTheBitmapsOwnMemory) {
  for (bool bottomUp : {false, true}) {
    SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
    Dib d(8, 8, bottomUp);
    SetWindowOrgEx(d.dc, -2, -2, nullptr);
    IntersectClipRect(d.dc, 0, 0, 3, 3);  // device (2, 2, 5, 5)
    cairo_surface_t* s = GetDCSurface(d.dc);
    ASSERT_NE(nullptr, s);
    cairo_t* cr = cairo_create(s);
    ASSERT_TRUE(ApplyDCStateToCairo(d.dc, cr));
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 100, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    EXPECT_EQ(0xFFFF0000u, d.At(2, 2));
    EXPECT_EQ(0xFFFF0000u, d.At(4, 4));
    EXPECT_EQ(0u, d.At(5, 5));
    EXPECT_EQ(9, d.Count(0xFFFF0000));
  }
}

TEST(Surface, BitmapsOverSurfacesShareThePixels) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  Obj b(CreateBitmapFromSurface(s));
  ASSERT_NE(nullptr, b.h);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b.h);
  FillWhole(dc, 1, 1, 2, 2, RGB(0, 255, 0));
  cairo_surface_flush(s);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
  EXPECT_EQ(0x0000FF00u, data[cairo_image_surface_get_stride(s) / 4 + 1] & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b.h);
  b.h = nullptr;
  cairo_surface_destroy(s);
}

// ---- Icons ----------------------------------------------------------------------------------
TEST(Icons, MaskAndImageAndAlpha) {
  // 2 x 1: left pixel transparent (mask 1, colour 0), right pixel opaque red.
  const unsigned char maskBits[2] = {0x80, 0};
  Obj mask(CreateBitmap(2, 1, 1, 1, maskBits));
  Obj colour(CreateCompatibleBitmap(nullptr, 2, 1));
  HDC tmp = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(tmp, colour.h);
  SetPixel(tmp, 1, 0, RGB(255, 0, 0));
  SelectObject(tmp, old);
  DeleteDC(tmp);
  ICONINFO ii;
  ii.hbmMask = mask.as<HBITMAP>();
  ii.hbmColor = colour.as<HBITMAP>();
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(nullptr, icon);
  Dib d(2, 1, false, 0x00123456);
  EXPECT_TRUE(DrawIconEx(d.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(0x00123456u, d.At(0, 0) & 0xFFFFFF);
  EXPECT_EQ(0x00FF0000u, d.At(1, 0) & 0xFFFFFF);

  ICONINFO back;
  ASSERT_TRUE(GetIconInfo(icon, &back));
  BITMAP bm;
  GetObject(back.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(2, bm.bmWidth);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  HICON big = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(nullptr, big);
  GetIconInfo(big, &back);
  GetObject(back.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(16, bm.bmWidth);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  EXPECT_TRUE(DestroyIcon(big));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
}

}  // namespace
