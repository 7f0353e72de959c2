/*
 * Draws skin bitmaps in nine slices through GDI and does the pixel work around them: regions cut
 * by colour or alpha, grey copies, rectangle copies and image loading. Slices pass from
 * DrawSlicedBitmap through DrawSlicedDC to DrawPiece, which picks an opaque, colour-keyed or alpha
 * blit. Region data is taken from a bitmap, moved to the stretched size by ScaleRegionData under
 * the same margin rules as the drawing, and given back to FreeRegionData. Direct pixel access goes
 * by scan lines with bytes in blue, green, red order, and alpha fourth in 32-bit bitmaps. No state
 * is kept between calls.
 */
#include "skin/BmpUtils.h"

#include "platform/gdi/GdiOffScreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "skin/ColorBlend.h"
#include "skin/GPGraphics.h"

namespace {

// The constant alpha of 255 adds no fading of its own, so the source pixels' alpha alone decides
// the blend.
constexpr BLENDFUNCTION kSourceAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// The lists compare by the numeric value of the part, so renumbering TSlicePart would change which
// pieces are drawn.
bool PartIn(TSlicePart part, std::initializer_list<int> parts) {
  return std::find(parts.begin(), parts.end(), static_cast<int>(part)) != parts.end();
}


// One piece by the transparency mode; a piece of zero size draws nothing.
bool DrawPiece(HDC target, int dx, int dy, int dw, int dh, HDC source, int sx, int sy, int sw, int sh,
               TSliceTransparency transparency, COLORREF key) {
  // Nothing to draw counts as success, so a skin with an empty margin does not make the whole
  // nine-slice drawing fail.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return true;
  switch (transparency) {
    case stOpaque: return StretchBlt(target, dx, dy, dw, dh, source, sx, sy, sw, sh, SRCCOPY) != FALSE;
    case stColorKey: return TransparentStretchBlt(target, dx, dy, dw, dh, source, sx, sy, sw, sh, key);
    case stAlpha: return AlphaBlendDC(target, dx, dy, dw, dh, source, sx, sy, sw, sh, kSourceAlpha);
  }
  return false;
}

// Proportional shrinking of the margins of one axis when the destination
// is smaller than its margins.
void ShrinkAxis(int destSize, int& sourceLow, int& sourceHigh, int& sourceMiddle, int& destLow, int& destHigh,
                int& destMiddle) {
  // destMiddle comes in as the destination size less both margins, so it is negative just when the
  // margins do not fit. It then gives the number of pixels to take away, shared between the two
  // margins in proportion.
  if (destMiddle >= 0 || destLow + destHigh <= 0) return;
  const double k = static_cast<double>(-destMiddle) / (destLow + destHigh);
  sourceLow -= static_cast<int>(Round(sourceLow * k));
  sourceHigh -= static_cast<int>(Round(sourceHigh * k));
  // The source middle takes over what the margins lose. For a destination of 10 with margins 10
  // and 10, k is 0.5: source margins 10 and 10 become 5 and 5, and a source middle of 20 becomes
  // 30.
  sourceMiddle += -destMiddle;
  destLow -= static_cast<int>(Round(destLow * k));
  destHigh -= static_cast<int>(Round(destHigh * k));
  destMiddle = 0;
  // Rounding can take one pixel too many, which goes back to the low side. For a destination of 5
  // with margins 4 and 4, k is 0.375 and both shrink by 2 to 2; one pixel is left, so the low
  // margin becomes 3 and 3 + 2 fills the 5.
  if (destSize - sourceLow - sourceHigh > 0) {
    sourceLow += 1;
    destLow += 1;
  }
}

const Byte* RowOf(TBitmap* bitmap, int row) { return static_cast<const Byte*>(bitmap->ScanLine(row)); }

}  // namespace

// ---- Nine-slice drawing --------------------------------------------------------------------

bool DrawSlicedDC(HDC dest, const TRect& destRect, HDC source, const TRect& sourceRect,
                  const TSliceMargins& sourceMargins, const TSliceMargins& destMargins,
                  TSliceTransparency transparency, TColor color, TSlicePart part, const TRect* clipRect) {
  const int stretchMode = COLORONCOLOR;
  // COLORONCOLOR drops pixels instead of averaging them. Averaging would mix the key colour with
  // its neighbours, and the mixed pixels would no longer match the key.
  SetStretchBltMode(dest, stretchMode);
  const int W = destRect.Width(), H = destRect.Height();
  if (W < 1 || H < 1) return false;
  if (transparency > stAlpha) return false;
  const COLORREF key = ColorToRGB(color);
  const int sw = sourceRect.Width(), sh = sourceRect.Height();

  // Without source margins the whole picture is one piece, and the destination margins are not
  // used.
  if (part == spAll && sourceMargins.Left == 0 && sourceMargins.Right == 0 && sourceMargins.Top == 0 &&
      sourceMargins.Bottom == 0) {
    if (sw <= 0 || sh <= 0) return false;
    if (transparency != stAlpha)
      return DrawPiece(dest, destRect.Left, destRect.Top, W, H, source, sourceRect.Left, sourceRect.Top, sw, sh,
                       transparency, key);
    // The destination resampled to the source size, blended 1:1, stretched back.
    TOffScreenDib off(sw, sh);
    if (!off.Ok()) return false;
    SetStretchBltMode(off.dc, stretchMode);
    bool ok = StretchBlt(off.dc, 0, 0, sw, sh, dest, destRect.Left, destRect.Top, W, H, SRCCOPY) != FALSE;
    ok = ok && AlphaBlendDC(off.dc, 0, 0, sw, sh, source, sourceRect.Left, sourceRect.Top, sw, sh, kSourceAlpha);
    ok = ok && StretchBlt(dest, destRect.Left, destRect.Top, W, H, off.dc, 0, 0, sw, sh, SRCCOPY) != FALSE;
    return ok;
  }

  int Ls = sourceMargins.Left, Rs = sourceMargins.Right, Ts = sourceMargins.Top, Bs = sourceMargins.Bottom;
  int Ld = destMargins.Left, Rd = destMargins.Right, Td = destMargins.Top, Bd = destMargins.Bottom;
  int Cw = std::max(0, sw - Ls - Rs), Ch = std::max(0, sh - Ts - Bs);
  // These go negative when the destination margins do not fit, which is the sign ShrinkAxis acts
  // on. They must therefore not be cut off at zero here.
  int Dw = W - Ld - Rd, Dh = H - Td - Bd;
  // Widths shrink for the parts that span the full width: everything, the frame and the three
  // rows. Heights shrink likewise for everything, the frame and the three columns. A lone column
  // keeps its margin width.
  if (PartIn(part, {0, 1, 6, 7, 8})) ShrinkAxis(W, Ls, Rs, Cw, Ld, Rd, Dw);
  if (PartIn(part, {0, 1, 3, 4, 5})) ShrinkAxis(H, Ts, Bs, Ch, Td, Bd, Dh);

  // The clip rectangle is in the caller's coordinates, so it must be applied before the window
  // origin of dest is moved below.
  if (clipRect) IntersectClipRect(dest, clipRect->Left, clipRect->Top, clipRect->Right, clipRect->Bottom);

  POINT sourceOrigin{0, 0};
  GetWindowOrgEx(source, &sourceOrigin);
  // Both contexts are shifted so that (0, 0) is the top left of their rectangle, and the piece
  // coordinates below count from there. With an origin of 0 and a left edge of 30, the origin
  // becomes -30 and x = 0 lands on 30.
  SetWindowOrgEx(source, sourceOrigin.x - sourceRect.Left, sourceOrigin.y - sourceRect.Top, nullptr);
  OffsetWindowOrgEx(dest, -destRect.Left, -destRect.Top, nullptr);

  bool ok = true;
  try {
    // Read down these lists, 0 draws all nine pieces, 1 the frame without the centre and 2 the
    // centre alone; 3, 4 and 5 are the left, middle and right columns, and 6, 7 and 8 the top,
    // middle and bottom rows.
    const bool tl = PartIn(part, {0, 1, 3, 6}), tr = PartIn(part, {0, 1, 5, 6});
    const bool bl = PartIn(part, {0, 1, 3, 8}), br = PartIn(part, {0, 1, 5, 8});
    const bool centre = PartIn(part, {0, 2, 4, 7}), top = PartIn(part, {0, 1, 4, 6});
    const bool left = PartIn(part, {0, 1, 3, 7}), right = PartIn(part, {0, 1, 5, 7});
    const bool bottom = PartIn(part, {0, 1, 4, 8});
    // The middle pieces leave room for a margin just when the part has pieces there. With W 100,
    // Ld 10 and Rd 20, the full drawing gives the middle a width of 70 at x 10, while the middle
    // column alone fills all 100 from x 0.
    const int cx = (tl || bl || part == spMiddleRow) ? Ld : 0;
    const int cy = (tl || tr || part == spMiddleColumn) ? Td : 0;
    const int rightReserve = (tr || br || part == spMiddleRow) ? Rd : 0;
    const int bottomReserve = (bl || br || part == spMiddleColumn) ? Bd : 0;
    const int Wd = std::max(0, W - cx - rightReserve), Hd = std::max(0, H - cy - bottomReserve);

    std::unique_ptr<TOffScreenDib> off;
    HDC target = dest;
    // The blended pieces go onto a copy of the destination, which goes back
    // through the destination's clip. Only the part of the rectangle inside
    // that clip is copied (vx0 .. vx1, vy0 .. vy1): the copy's window origin
    // puts the pieces where they are on the destination, and a piece's
    // pixels outside the copy are not worked out.
    RECT visible{0, 0, W, H};
    // When alpha drawing finds nothing inside the clip, the pieces are skipped and the call still
    // succeeds.
    const bool anyVisible = transparency != stAlpha || VisiblePart(dest, RECT{0, 0, W, H}, visible);
    const int vw = visible.right - visible.left, vh = visible.bottom - visible.top;
    if (transparency == stAlpha && anyVisible) {
      off = std::make_unique<TOffScreenDib>(vw, vh);
      // Thrown to reach the catch below, so that the window origins are put back before false is
      // returned.
      if (!off->Ok()) throw 0;
      SetStretchBltMode(off->dc, stretchMode);
      SetWindowOrgEx(off->dc, visible.left, visible.top, nullptr);
      if (!BitBlt(off->dc, visible.left, visible.top, vw, vh, dest, visible.left, visible.top, SRCCOPY)) throw 0;
      target = off->dc;
    }
    auto piece = [&](bool drawn, int sx, int sy, int pw, int ph, int dx, int dy, int dw, int dh) {
      // A failed piece does not stop the others; it makes the final result false.
      if (drawn && anyVisible && !DrawPiece(target, dx, dy, dw, dh, source, sx, sy, pw, ph, transparency, key)) ok = false;
    };
    // Source columns start at 0, Ls and Ls + Cw, and rows at 0, Ts and Ts + Ch. On the
    // destination, right and bottom pieces are placed back from the far edge, so they touch it
    // whatever the middle's size.
    piece(tl, 0, 0, Ls, Ts, 0, 0, Ld, Td);
    piece(tr, Ls + Cw, 0, Rs, Ts, W - Rd, 0, Rd, Td);
    piece(bl, 0, Ts + Ch, Ls, Bs, 0, H - Bd, Ld, Bd);
    piece(br, Ls + Cw, Ts + Ch, Rs, Bs, W - Rd, H - Bd, Rd, Bd);
    piece(centre, Ls, Ts, Cw, Ch, cx, cy, Wd, Hd);
    piece(top, Ls, 0, Cw, Ts, cx, 0, Wd, Td);
    piece(left, 0, Ts, Ls, Ch, 0, cy, Ld, Hd);
    piece(right, Ls + Cw, Ts, Rs, Ch, W - Rd, cy, Rd, Hd);
    piece(bottom, Ls, Ts + Ch, Cw, Bs, cx, H - Bd, Wd, Bd);
    if (off && !BitBlt(dest, visible.left, visible.top, vw, vh, off->dc, visible.left, visible.top, SRCCOPY))
      ok = false;
  } catch (...) {
    ok = false;
  }
  // Runs after success and failure alike. Both contexts belong to the caller, who would otherwise
  // draw everything later at a shifted place.
  SetWindowOrgEx(source, sourceOrigin.x, sourceOrigin.y, nullptr);
  OffsetWindowOrgEx(dest, destRect.Left, destRect.Top, nullptr);
  return ok;
}

bool DrawSlicedBitmap(HDC dest, const TRect& destRect, HBITMAP bitmap, const TRect& sourceRect,
                      const TSliceMargins& sourceMargins, const TSliceMargins& destMargins,
                      TSliceTransparency transparency, TColor color, TSlicePart part, const TRect* clipRect) {
  HDC memDC = CreateCompatibleDC(nullptr);
  if (!memDC) return false;
  // GDI lets a bitmap be selected into one context at a time. If the caller still has it selected
  // elsewhere, this fails and the function returns false.
  HGDIOBJ old = SelectObject(memDC, bitmap);
  bool ok = false;
  if (old)
    ok = DrawSlicedDC(dest, destRect, memDC, sourceRect, sourceMargins, destMargins, transparency, color, part,
                      clipRect);
  // The bitmap has to leave the context before that is deleted; it stays the caller's.
  if (old) SelectObject(memDC, old);
  DeleteDC(memDC);
  return ok;
}

// ---- Regions --------------------------------------------------------------------------------

HRGN CreateRegionFromBitmap(TBitmap* bitmap, const TRect& rect, TColor color) {
  if (!bitmap) return nullptr;
  const TPixelFormat format = bitmap->PixelFormat();
  if (format != pf24bit && format != pf32bit) return nullptr;
  const int bw = bitmap->Width(), bh = bitmap->Height();
  if (bw == 0 || bh == 0) return nullptr;
  // With clNone a 32-bit bitmap is cut by its alpha: pixels of alpha 0 are left out and faint ones
  // stay in. In the other cases pixels equal to the colour are left out.
  const bool alphaMode = format == pf32bit && color == clNone;
  const COLORREF key = ColorToRGB(color);
  const Byte kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
  const int bpp = format == pf32bit ? 4 : 3;
  const int rw = std::max(0, static_cast<int>(rect.Width())), rh = std::max(0, static_cast<int>(rect.Height()));

  // The region starts full and the transparent runs are cut out of it. Its coordinates count from
  // the corner of rect, not from the bitmap's, and the caller owns the result.
  HRGN region = CreateRectRgn(0, 0, rw + 1, rh + 1);
  if (!region) return nullptr;
  for (int y = 0; y < rh; ++y) {
    const int by = rect.Top + y;
    const Byte* row = (by >= 0 && by < bh) ? RowOf(bitmap, by) : nullptr;
    auto transparent = [&](int x) {
      const int bx = rect.Left + x;
      if (!row || bx < 0 || bx >= bw) return true;  // nothing to show outside the bitmap
      const Byte* p = row + static_cast<size_t>(bx) * bpp;
      if (alphaMode) return p[3] == 0;
      return p[2] == kr && p[1] == kg && p[0] == kb;
    };
    int x = 0;
    while (x < rw) {
      if (!transparent(x)) {
        ++x;
        continue;
      }
      // Neighbouring transparent pixels are removed with one rectangle, which saves region
      // operations. Pixels 3 to 7 of row 2 give the rectangle (3, 2, 8, 3), right and bottom being
      // exclusive.
      const int start = x;
      while (x < rw && transparent(x)) ++x;
      HRGN run = CreateRectRgn(start, y, x, y + 1);
      CombineRgn(region, region, run, RGN_DIFF);
      DeleteObject(run);
    }
  }
  return region;
}

RGNDATA* GetRegionDataFromBitmap(TBitmap* bitmap, const TRect& rect, TColor color) {
  HRGN region = CreateRegionFromBitmap(bitmap, rect, color);
  if (!region) return nullptr;
  RGNDATA* data = nullptr;
  // Called without a buffer, GetRegionData returns the number of bytes needed; the second call
  // fills them.
  DWORD size = GetRegionData(region, 0, nullptr);
  if (size >= sizeof(RGNDATAHEADER)) {
    // Allocated with calloc, so the caller must release it through FreeRegionData and not with
    // delete.
    data = static_cast<RGNDATA*>(std::calloc(1, std::max<size_t>(size, sizeof(RGNDATA))));
    if (data && GetRegionData(region, size, data) == 0) {
      std::free(data);
      data = nullptr;
    }
  }
  DeleteObject(region);
  return data;
}

void FreeRegionData(RGNDATA* data) { std::free(data); }

DWORD GetRegionDataSize(const RGNDATA* data) {
  if (!data || data->rdh.iType != RDH_RECTANGLES) return 0;
  // Sixteen bytes are one RECT of four 32-bit values. Null data or another type of region data
  // gives 0.
  return sizeof(RGNDATAHEADER) + 16 * data->rdh.nCount;
}

namespace {

// Maps coordinates along one axis from the source size to the target size. Both margins and the
// middle have a factor of their own, so a region's edges follow the stretched pieces.
struct AxisMap {
  int L, R, Lp, Rp, middle, targetMiddle;
  double lf = 1, mf = 1, rf = 1;

  AxisMap(int sourceSize, int l, int r, int lp, int rp, int target) : L(l), R(r), Lp(lp), Rp(rp) {
    middle = std::max(0, sourceSize - L - R);
    targetMiddle = target - Lp - Rp;
    // The same shrinking as ShrinkAxis, including the spare pixel for the low side. The two must
    // change together, or the region would no longer match the drawn picture.
    if (targetMiddle < 0 && Lp + Rp > 0) {
      const double k = static_cast<double>(-targetMiddle) / (Lp + Rp);
      L -= static_cast<int>(Round(L * k));
      R -= static_cast<int>(Round(R * k));
      middle += -targetMiddle;
      if (target - L - R < 1) {
        Lp -= static_cast<int>(Round(Lp * k));
        Rp -= static_cast<int>(Round(Rp * k));
      } else {
        Lp = Lp + 1 - static_cast<int>(Round(Lp * k));
        Rp -= static_cast<int>(Round(Rp * k));
        L += 1;
      }
      targetMiddle = 0;
    }
    // An empty source section keeps the factor 1, which avoids a division by zero.
    if (L != 0) lf = static_cast<double>(Lp) / L;
    if (middle != 0) mf = static_cast<double>(targetMiddle) / middle;
    if (R != 0) rf = static_cast<double>(Rp) / R;
  }

  // The right section is measured back from the far end, so the source's end lands exactly on the
  // target's. For a source of 30, margins of 10 on both sides and a target of 50, the middle
  // factor is 3: 15 maps to 25, 25 to 45 and 30 to 50.
  LONG Map(LONG x) const {
    if (x < L) return static_cast<LONG>(Round(x * lf));
    if (x < L + middle) return Lp + static_cast<LONG>(Round((x - L) * mf));
    return Lp + targetMiddle + Rp - static_cast<LONG>(Round((L + middle + R - x) * rf));
  }
};

}  // namespace

bool ScaleRegionData(RGNDATA* data, const TRect& sourceRect, const TSliceMargins& sourceMargins,
                     const TSliceMargins& destMargins, int width, int height) {
  // No data means no region to scale, which counts as success.
  if (!data) return true;
  const AxisMap h(sourceRect.Width(), sourceMargins.Left, sourceMargins.Right, destMargins.Left, destMargins.Right,
                  width);
  const AxisMap v(sourceRect.Height(), sourceMargins.Top, sourceMargins.Bottom, destMargins.Top,
                  destMargins.Bottom, height);
  // The rectangles are changed in place and must count from the source rectangle's corner, as
  // CreateRegionFromBitmap makes them. Scaling the same data twice would stretch it twice.
  RECT* rects = reinterpret_cast<RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    RECT& r = rects[i];
    r = RECT{h.Map(r.left), v.Map(r.top), h.Map(r.right), v.Map(r.bottom)};
  }
  // The bounding box goes through the same mapping, so it still encloses the moved rectangles.
  RECT& b = data->rdh.rcBound;
  b = RECT{h.Map(b.left), v.Map(b.top), h.Map(b.right), v.Map(b.bottom)};
  return true;
}

// ---- Blits --------------------------------------------------------------------------------------

bool TransparentStretchBlt(HDC dest, int x, int y, int destWidth, int destHeight, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, COLORREF color) {
  // Negative destination sizes are allowed and mirror the picture; a negative source size is
  // refused.
  if (destWidth == 0 || destHeight == 0 || sourceWidth <= 0 || sourceHeight <= 0) return false;
  const int dw = std::abs(destWidth), dh = std::abs(destHeight);
  // Owns a bitmap together with the memory context it is selected into, so the early returns below
  // release both. The destructor deselects first, because GDI does not delete a bitmap that is
  // still selected.
  struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    explicit Surface(HBITMAP b) : bitmap(b) {
      dc = CreateCompatibleDC(nullptr);
      if (dc && bitmap) old = SelectObject(dc, bitmap);
    }
    ~Surface() {
      if (dc) {
        if (old) SelectObject(dc, old);
        DeleteDC(dc);
      }
      if (bitmap) DeleteObject(bitmap);
    }
    bool Ok() const { return dc && bitmap && old; }
  };
  Surface copy(CreateCompatibleBitmap(nullptr, sourceWidth, sourceHeight));
  Surface mask(CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr));
  Surface stretchedMask(CreateCompatibleBitmap(nullptr, dw, dh));
  Surface stretchedCopy(CreateCompatibleBitmap(nullptr, dw, dh));
  if (!copy.Ok() || !mask.Ok() || !stretchedMask.Ok() || !stretchedCopy.Ok()) return false;

  if (!BitBlt(copy.dc, 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCCOPY)) return false;
  // Mask: 1 where the copy has the key colour.
  if (!PatBlt(mask.dc, 0, 0, sourceWidth, sourceHeight, BLACKNESS)) return false;
  // When GDI turns colour into monochrome, pixels of the background colour become 1 and the others
  // 0. The mask was cleared to 0, so the inverting blit stores exactly these bits.
  SetBkColor(copy.dc, color);
  if (!BitBlt(mask.dc, 0, 0, sourceWidth, sourceHeight, copy.dc, 0, 0, SRCINVERT)) return false;
  // Key-coloured pixels of the copy become black.
  SetBkColor(copy.dc, RGB(0, 0, 0));
  // Going back from monochrome to colour, 1 takes the background colour and 0 the text colour. The
  // key pixels are thus ANDed with black, and the others with white, which leaves them as they
  // are.
  SetTextColor(copy.dc, RGB(255, 255, 255));
  if (!BitBlt(copy.dc, 0, 0, sourceWidth, sourceHeight, mask.dc, 0, 0, SRCAND)) return false;
  // Both stretches must drop the same pixels without averaging. A blended mask would hold values
  // between black and white and spoil the AND and OR below.
  SetStretchBltMode(stretchedMask.dc, COLORONCOLOR);
  SetStretchBltMode(stretchedCopy.dc, COLORONCOLOR);
  if (!StretchBlt(stretchedMask.dc, 0, 0, dw, dh, mask.dc, 0, 0, sourceWidth, sourceHeight, SRCCOPY)) return false;
  if (!StretchBlt(stretchedCopy.dc, 0, 0, dw, dh, copy.dc, 0, 0, sourceWidth, sourceHeight, SRCCOPY)) return false;
  if (destWidth > 0 && destHeight > 0) {
    // The AND keeps the destination under key pixels and blackens it elsewhere; the OR then fills
    // in the picture. A key pixel gives (dest & white) | black, which is dest, and another gives
    // (dest & black) | colour, which is the colour.
    if (!BitBlt(dest, x, y, dw, dh, stretchedMask.dc, 0, 0, SRCAND)) return false;
    return BitBlt(dest, x, y, dw, dh, stretchedCopy.dc, 0, 0, SRCPAINT) != FALSE;
  }
  // Mirrored destinations.
  if (!StretchBlt(dest, x, y, destWidth, destHeight, stretchedMask.dc, 0, 0, dw, dh, SRCAND)) return false;
  return StretchBlt(dest, x, y, destWidth, destHeight, stretchedCopy.dc, 0, 0, dw, dh, SRCPAINT) != FALSE;
}

void StretchDrawBitmapToDC(TBitmap* bitmap, HDC dc, const TRect& rect) {
  TCanvas canvas;
  // The canvas just borrows the caller's context. The handle is taken away again on both paths, so
  // the canvas no longer holds it when it is destroyed.
  canvas.SetHandle(dc);
  try {
    canvas.StretchDraw(rect, bitmap);
  } catch (...) {
    canvas.SetHandle(nullptr);
    throw;
  }
  canvas.SetHandle(nullptr);
}

// A TGPGraphic is drawn in grey through a colour matrix; other graphics are drawn in their own
// colours by way of a bitmap copy.
void DrawGraphicOnCanvas(TCanvas* canvas, TGraphic* graphic, const TRect& rect) {
  if (!canvas || !graphic) return;
  if (auto* gp = dynamic_cast<TGPGraphic*>(graphic)) {
    TGPImage* image = gp->GetImage();
    if (!image) return;
    ColorMatrix matrix{};
    for (int column = 0; column < 3; ++column) {
      // Rows are the incoming red, green and blue, columns the outgoing ones, so all three outputs
      // get the same weighted sum. The weights add up to 1, which keeps white white.
      matrix.m[0][column] = 0.299f;
      matrix.m[1][column] = 0.587f;
      matrix.m[2][column] = 0.114f;
    }
    // Alpha passes through unchanged, so transparent parts stay transparent in the grey picture.
    matrix.m[3][3] = 1;
    matrix.m[4][4] = 1;
    TGPImageAttributes attributes;
    attributes.SetColorMatrix(matrix, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
    auto drawOn = [&](TGPGraphics& graphics) {
      TGPRect b = image->GetBounds();
      graphics.DrawImageRectRect(
          image,
          TGPRectF{static_cast<REAL>(rect.Left), static_cast<REAL>(rect.Top), static_cast<REAL>(rect.Width()),
                   static_cast<REAL>(rect.Height())},
          TGPRectF{static_cast<REAL>(b.X), static_cast<REAL>(b.Y), static_cast<REAL>(b.Width),
                   static_cast<REAL>(b.Height)},
          UnitPixel, &attributes);
    };
    auto* gpCanvas = dynamic_cast<TGPCanvas*>(canvas);
    if (gpCanvas && gpCanvas->Graphics()) {
      gpCanvas->ReleaseDC();
      drawOn(*gpCanvas->Graphics());
      return;
    }
    HDC dc = canvas->Handle();
    std::unique_ptr<TGPGraphics> graphics;
    try {
      graphics = TGPGraphics::FromHDC(dc);
    } catch (const NotImplementedException&) {
      // A context cairo cannot draw into: rendered aside and composited.
    }
    if (graphics)
      drawOn(*graphics);
    else
      DrawGPImageOnDC(dc, image, rect, &attributes);
    return;
  }
  TBitmap copy;
  // The pixel format is changed on a copy, so the caller's graphic keeps its own.
  copy.Assign(graphic);
  try {
    copy.SetPixelFormat(pf24bit);
  } catch (const Exception&) {
    // Drawn in the format it came in.
  }
  canvas->StretchDraw(rect, &copy);
}

// ---- Grey images ----------------------------------------------------------------------------------

void GrayscaleBitmap(TBitmap* bitmap, TColor keepColor) {
  if (!bitmap) return;
  // The loop below reads three or four bytes per pixel, so bitmaps in other formats are first
  // converted, in place, to 24 bits.
  if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit) bitmap->SetPixelFormat(pf24bit);
  const int bpp = bitmap->PixelFormat() == pf32bit ? 4 : 3;
  // With clNone there is no colour to spare, and all pixels turn grey despite the name.
  const bool keepAll = keepColor == clNone;
  const COLORREF keep = ColorToRGB(keepColor);
  const Byte kr = GetRValue(keep), kg = GetGValue(keep), kb = GetBValue(keep);
  for (int y = 0; y < bitmap->Height(); ++y) {
    Byte* p = static_cast<Byte*>(bitmap->ScanLine(y));
    for (int x = 0; x < bitmap->Width(); ++x, p += bpp) {
      if (!keepAll && p[2] == kr && p[1] == kg && p[0] == kb) continue;
      // The weights add up to 256, and 128 rounds before the shift. White stays 255, and pure red
      // gives (77 * 255 + 128) >> 8 = 77. The alpha byte of a 32-bit pixel is not touched.
      const Byte grey = static_cast<Byte>((77 * p[2] + 150 * p[1] + 29 * p[0] + 128) >> 8);
      p[0] = p[1] = p[2] = grey;
    }
  }
}

std::unique_ptr<TBitmap> CreateGrayBitmap(TBitmap* bitmap, const TRect& rect, int mode) {
  if (!bitmap) return nullptr;
  const int w = std::max(0, static_cast<int>(rect.Width())), h = std::max(0, static_cast<int>(rect.Height()));
  auto result = std::make_unique<TBitmap>();
  result->SetPixelFormat(mode == 2 ? pf32bit : pf24bit);
  result->SetSize(w, h);
  // Mode 2 copies the pixels directly, which carries the alpha over but needs a 32-bit source:
  // CopyBitmapRect32 copies nothing from other formats. Other modes draw through the canvas into
  // 24 bits.
  if (mode == 2) {
    CopyBitmapRect32(bitmap, result.get(), rect, 0, 0);
    GrayscaleBitmap(result.get(), clNone);
  } else {
    result->Canvas()->CopyRect(Rect(0, 0, w, h), bitmap->Canvas(), rect);
    // The copy's transparent colour is left ungreyed, so drawing by that colour can still find it.
    GrayscaleBitmap(result.get(), result->TransparentColor());
  }
  return result;
}

// ---- 32-bit pixel work ------------------------------------------------------------------------------

void SetBitmapAlpha(TBitmap* bitmap, Byte value) {
  if (bitmap) SetBitmapAlphaRect(bitmap, Rect(0, 0, bitmap->Width(), bitmap->Height()), value);
}

void SetBitmapAlphaRect(TBitmap* bitmap, const TRect& rect, Byte value) {
  if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
  TRect r;
  // The rectangle is cut to the bitmap, so it may reach outside; if nothing remains, nothing
  // changes.
  if (!IntersectRect(r, rect, Rect(0, 0, bitmap->Width(), bitmap->Height()))) return;
  for (int y = r.Top; y < r.Bottom; ++y) {
    Byte* row = static_cast<Byte*>(bitmap->ScanLine(y));
    for (int x = r.Left; x < r.Right; ++x) row[x * 4 + 3] = value;
  }
}

void CopyBitmapRect32(TBitmap* source, TBitmap* dest, const TRect& rect, int destX, int destY) {
  if (!source || !dest || source->PixelFormat() != pf32bit || dest->PixelFormat() != pf32bit) return;
  const int w = rect.Width(), h = rect.Height();
  // c0 to c1 are the columns, counted from the rectangle's left, that exist in both bitmaps; r0 to
  // r1 are the same for rows. With rect.Left -5 and destX -8, c0 is 8: source column 3 goes to
  // destination column 0.
  const int c0 = std::max({0, -static_cast<int>(rect.Left), -destX});
  const int c1 = std::min({w, source->Width() - static_cast<int>(rect.Left), dest->Width() - destX});
  const int r0 = std::max({0, -static_cast<int>(rect.Top), -destY});
  const int r1 = std::min({h, source->Height() - static_cast<int>(rect.Top), dest->Height() - destY});
  if (c0 >= c1) return;
  for (int r = r0; r < r1; ++r) {
    const Byte* s = RowOf(source, rect.Top + r) + static_cast<size_t>(rect.Left + c0) * 4;
    Byte* d = static_cast<Byte*>(dest->ScanLine(destY + r)) + static_cast<size_t>(destX + c0) * 4;
    std::memmove(d, s, static_cast<size_t>(c1 - c0) * 4);
  }
}

void CopyBitmapPixels(TBitmap* dest, TBitmap* source) {
  if (!dest || !source) return;
  const TPixelFormat format = source->PixelFormat();
  if (format != pf24bit && format != pf32bit) return;
  // Format and size must match exactly; otherwise the destination is left as it was, with no sign
  // to the caller.
  if (dest->PixelFormat() != format || dest->Width() != source->Width() || dest->Height() != source->Height())
    return;
  const size_t bytes = static_cast<size_t>(std::min(source->BytesPerScanLine(), dest->BytesPerScanLine()));
  for (int y = 0; y < source->Height(); ++y) std::memmove(dest->ScanLine(y), RowOf(source, y), bytes);
}

bool CopyBitmapRect(TBitmap* source, const TRect& rect, TBitmap* dest) {
  if (!source || !dest) return false;
  const TPixelFormat format = source->PixelFormat();
  if (format == pfDevice || format == pfCustom) return false;
  const int w = std::max(0, static_cast<int>(rect.Width())), h = std::max(0, static_cast<int>(rect.Height()));
  // The destination takes the source's format and the rectangle's size before any pixel is read,
  // so source and dest must be different bitmaps.
  dest->SetPixelFormat(format);
  dest->SetSize(w, h);
  const int bpp = format == pf32bit ? 4 : format == pf24bit ? 3 : 0;
  for (int y = 0; y < h; ++y) {
    Byte* d = static_cast<Byte*>(dest->ScanLine(y));
    // Clears the row first, so places the source does not cover end up zero: black, and fully
    // transparent where alpha is used.
    std::memset(d, 0, static_cast<size_t>(dest->BytesPerScanLine()));
    const int sy = rect.Top + y;
    if (sy < 0 || sy >= source->Height()) continue;
    const Byte* s = RowOf(source, sy);
    if (bpp == 0) {
      // Sub-byte rows: whole bytes from the start of the row.
      std::memcpy(d, s, static_cast<size_t>(std::min(source->BytesPerScanLine(), dest->BytesPerScanLine())));
      continue;
    }
    // Columns that lie inside the source. For rect.Left -4, a width of 10 and a source 20 wide, c0
    // is 4 and c1 is 10: destination columns 4 to 9 come from source columns 0 to 5.
    const int c0 = std::max(0, -static_cast<int>(rect.Left));
    const int c1 = std::min(w, source->Width() - static_cast<int>(rect.Left));
    if (c0 < c1)
      std::memcpy(d + static_cast<size_t>(c0) * bpp, s + static_cast<size_t>(rect.Left + c0) * bpp,
                  static_cast<size_t>(c1 - c0) * bpp);
  }
  return true;
}

// Copies a 32-bit GDI bitmap with its alpha bytes as they are. The result is replaced at the very
// end, so a false return leaves the caller's old image in place.
bool HBitmapToGPBitmap(HBITMAP bitmap, std::unique_ptr<TGPBitmap>& result) {
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info{};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  struct DcGuard {
    HDC dc;
    ~DcGuard() { DeleteDC(dc); }
  } guard{dc};
  BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(&info);
  if (!GetDIBits(dc, bitmap, 0, 0, nullptr, bi, DIB_RGB_COLORS)) return false;
  if (info.header.biBitCount != 32) return false;
  const int w = info.header.biWidth;
  // A negative height marks rows stored from the top down; the size itself is its absolute value.
  const int h = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
  if (w <= 0 || h <= 0) return false;
  const bool bottomUp = info.header.biHeight > 0;
  info.header.biCompression = BI_RGB;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  // biSizeImage may be zero for uncompressed bitmaps, so the buffer is never smaller than the rows
  // need.
  std::vector<Byte> pixels(std::max<size_t>(info.header.biSizeImage, rowBytes * static_cast<size_t>(h)));
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.data(), bi, DIB_RGB_COLORS) != h) return false;

  std::unique_ptr<TGPBitmap> image = TGPBitmap::CreateWithFormat(w, h, PixelFormat32bppARGB);
  BitmapData data{};
  image->LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, data);
  for (int i = 0; i < h; ++i) {
    // The target's rows run from the top, so a bottom-up source is read in reverse: for a height
    // of 3, row 0 comes from source row 2.
    const int sourceRow = bottomUp ? h - 1 - i : i;
    // Rows are placed by the locked image's own stride, which need not equal the width times four.
    std::memcpy(static_cast<Byte*>(data.Scan0) + static_cast<std::ptrdiff_t>(i) * data.Stride,
                pixels.data() + static_cast<size_t>(sourceRow) * rowBytes, rowBytes);
  }
  image->UnlockBits(data);
  result = std::move(image);
  return true;
}

// ---- Image-file loaders -----------------------------------------------------------------------------

std::unique_ptr<TGPGraphic> LoadGraphicFile(const UnicodeString& fileName) {
  try {
    auto graphic = std::make_unique<TGPGraphic>();
    graphic->SetLoadAsBitmap(true);
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    graphic->LoadFromStream(stream);
    return graphic;
  } catch (...) {
    // Any failure, from a missing file to unreadable content, comes back as null instead of an
    // exception.
    return nullptr;
  }
}

std::unique_ptr<TGraphic> LoadPngFile(const UnicodeString& fileName) {
  try {
    auto png = std::make_unique<TPNGImage>();
    png->LoadFromFile(fileName);
    TGPImage* image = png->GetImage();
    if (!image) return nullptr;
    // An image with two or more frame dimensions stays a TPNGImage; one with fewer becomes a plain
    // TBitmap. Callers must therefore not count on one type.
    if (image->GetFrameDimensionsCount() >= 2) return png;
    const bool hasAlpha = (image->GetFlags() & ImageFlagsHasAlpha) != 0;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(png.get());
    // The alpha channel survives just in 32 bits, so 24 are used when the image reports none.
    bitmap->SetPixelFormat(hasAlpha ? pf32bit : pf24bit);
    return bitmap;
  } catch (...) {
    return nullptr;
  }
}

// Unlike the two loaders above, this one lets exceptions through, so a missing or broken file must
// be handled by the caller. The result is 24-bit, whatever the file held.
std::unique_ptr<TBitmap> LoadBmpFile(const UnicodeString& fileName) {
  auto bitmap = std::make_unique<TBitmap>();
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  bitmap->LoadFromStream(stream);
  bitmap->SetPixelFormat(pf24bit);
  return bitmap;
}
