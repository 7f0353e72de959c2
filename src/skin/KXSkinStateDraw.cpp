// Skin states draw themselves: the cell of a frame strip, nine-slice images
// with their fill modes and key colour, shapes with shadows and frames, the
// grey disabled look, regions; and the skinned progress bar.
#include <algorithm>
#include <memory>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "platform/user/Windows.h"

// ---- States -------------------------------------------------------------------------------------------
TRect TSkinItemState::FrameRect(int frameIndex) const {
  TRect r = Rect();
  // Frame 0 and an index out of range both fall back to the first cell. With a cell of 0,0,16,16
  // and four horizontal frames, index 2 gives 32,0,48,16.
  if (Animation.FrameCount > 1 && frameIndex > 0 && frameIndex < Animation.FrameCount) {
    if (Animation.Vertical) r.Offset(0, frameIndex * r.Height());
    else r.Offset(frameIndex * r.Width(), 0);
  }
  return r;
}

// Returns null while the part has no usable bitmap. The two one-time steps are flagged only once a
// bitmap is there, so an image that arrives later still gets them. The bounds check must come
// first because the alpha step works from the checked rectangle.
TBitmap* TSkinItemState::PrepareImage() {
  const TSkinImageRef* ref = part_ ? part_->ImageRef() : nullptr;
  TBitmap* bmp = ref ? ref->GetBitmap() : nullptr;
  if (!bmp || bmp->Empty()) return nullptr;
  if (!rectChecked_) {
    rectChecked_ = true;
    // A cell that reaches outside the bitmap is emptied for good, and the empty-rectangle tests in
    // DrawImage and CreateRegion then refuse it.
    if (Left < 0 || Top < 0 || Right > bmp->Width() || Bottom > bmp->Height()) Left = Top = Right = Bottom = 0;
  }
  if (!alphaDone_) {
    alphaDone_ = true;
    if (part_->TransparentMode != 2) {
      TRect all = Rect();
      // The first and last frames together span the whole strip, so one call covers every frame.
      if (Animation.FrameCount > 1) {
        const TRect last = FrameRect(Animation.FrameCount - 1);
        all = TRect(all.Left, all.Top, last.Right, last.Bottom);
      }
      SetBitmapAlphaRect(bmp, all, 255);
    }
  }
  return bmp;
}

int TSkinItemState::GetWidth() {
  // Measuring before the bounds check could report the size of a cell that is about to be emptied.
  // Without a bitmap the stored size is returned unchecked.
  if (!rectChecked_) PrepareImage();
  return Right - Left;
}

int TSkinItemState::GetHeight() {
  if (!rectChecked_) PrepareImage();
  return Bottom - Top;
}

bool TSkinItemState::IsEmpty() {
  if (DrawKind == 0) return Rect().IsEmpty();
  return !Pen.IsDefined() && !Brush.IsDefined();
}

bool TSkinItemState::Draw(TCanvas* canvas, const TRect& rect, int frameIndex, TSlicePart sliceMode,
                          const TRect* clipRect, bool center, bool skipIfLarger) {
  if (!canvas) return false;
  return DrawDC(canvas->Handle(), rect, frameIndex, sliceMode, clipRect, center, skipIfLarger);
}

bool TSkinItemState::DrawAt(TCanvas* canvas, int x, int y, int frameIndex, TSlicePart sliceMode,
                            const TRect* clipRect) {
  const TRect r(x, y, x + GetWidth(), y + GetHeight());
  return Draw(canvas, r, frameIndex, sliceMode, clipRect, false, false);
}

namespace {
// Indexed by Pen.Style, so the order matters; DrawShape caps the index at 8, the last entry.
const int kPenStyles[] = {PS_SOLID, PS_DASH, 2 /*PS_DOT*/, 3 /*PS_DASHDOT*/, 4 /*PS_DASHDOTDOT*/, PS_NULL,
                          6 /*PS_INSIDEFRAME*/, 7 /*PS_USERSTYLE*/, 8 /*PS_ALTERNATE*/};
}

// A colorOverride other than clNone marks a shadow pass, which paints pen and brush in that one
// colour. asBox forces a rectangle, used for the shadow of image states. lastDx and lastDy are the
// offset of the shadow drawn last and only affect the far edges.
bool TSkinItemState::DrawShape(HDC dc, const TRect& d, TColor colorOverride, bool asBox, int lastDx, int lastDy) {
  const bool shadow = colorOverride != clNone;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  if (Pen.IsDefined()) {
    const TColor c = shadow ? colorOverride : Pen.Color;
    pen = CreatePen(kPenStyles[std::min<int>(Pen.Style, 8)], Pen.Width, ColorToRGB(c == clNone ? clBlack : c));
  }
  if ((DrawKind != 0 || shadow) && Brush.IsDefined()) {
    const COLORREF c = ColorToRGB(shadow ? colorOverride : Brush.Color);
    // Styles 2 to 7 map onto the six GDI hatches in order, so style 4 becomes HS_FDIAGONAL. Any
    // other style leaves the brush null and the inside unpainted.
    if (Brush.Style == 0) brush = CreateSolidBrush(c);
    else if (Brush.Style >= 2 && Brush.Style <= 7) brush = CreateHatchBrush(HS_HORIZONTAL + Brush.Style - 2, c);
  }
  HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  // GDI leaves out the right and bottom edges of these shapes. Without a positive shadow offset
  // the shape grows by one pixel: a right edge of 100 is passed as 101, but stays 100 with a
  // shadow offset of 2.
  const int r = d.Right + (lastDx < 1 ? 1 : 0);
  const int b = d.Bottom + (lastDy < 1 ? 1 : 0);
  bool ok = true;
  const int kind = asBox ? 1 : DrawKind;
  switch (kind) {
    case 1:
      if (Frames.IsFull()) {
        ok = Rectangle(dc, d.Left, d.Top, r, b);
      } else {
        if (Brush.Style != 1 && brush) {
          RECT fr = d;
          FillRect(dc, &fr, brush);
        }
        if (Frames.Left) {
          // LineTo does not paint its end point, so the line runs one pixel past the last one
          // wanted. From top 0 to bottom 10 it starts at 9, aims at -1 and paints 9 down to 0.
          MoveToEx(dc, d.Left, d.Bottom - 1, nullptr);
          LineTo(dc, d.Left, d.Top - 1);
        }
        if (Frames.Top) {
          MoveToEx(dc, d.Left, d.Top, nullptr);
          LineTo(dc, d.Right, d.Top);
        }
        if (Frames.Right) {
          MoveToEx(dc, d.Right - 1, d.Top, nullptr);
          LineTo(dc, d.Right - 1, d.Bottom);
        }
        if (Frames.Bottom) {
          MoveToEx(dc, d.Right - 1, d.Bottom - 1, nullptr);
          LineTo(dc, d.Left - 1, d.Bottom - 1);
        }
      }
      break;
    // Shape states need no image cell, so the size of their own rectangle serves as the corner
    // ellipse.
    case 2: ok = RoundRect(dc, d.Left, d.Top, r, b, Right - Left, Bottom - Top); break;
    case 3: ok = Ellipse(dc, d.Left, d.Top, r, b); break;
    case 4:
      MoveToEx(dc, d.Left, d.Top, nullptr);
      ok = LineTo(dc, d.Right, d.Top);
      break;
    case 5:
      MoveToEx(dc, d.Left, d.Top, nullptr);
      ok = LineTo(dc, d.Left, d.Bottom);
      break;
    default: break;
  }
  // The old objects go back first, since a pen or brush must not be deleted while it is selected
  // in a context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
  return ok;
}

bool TSkinItemState::DrawImage(HDC dc, const TRect& d, int frameIndex, TSlicePart sliceMode, const TRect* clipRect,
                               bool center, bool skipIfLarger, int transparency) {
  TBitmap* bmp = PrepareImage();
  if (!bmp || Rect().IsEmpty()) return false;
  const int W = Right - Left, H = Bottom - Top;
  TRect s = FrameRect(frameIndex);
  std::unique_ptr<TBitmap> grayCopy;
  if (Gray) {
    // The key colour of the part stays as it is so that it keeps working.
    grayCopy = std::make_unique<TBitmap>();
    if (!CopyBitmapRect(bmp, s, grayCopy.get())) return false;
    if (transparency != 2 && grayCopy->PixelFormat() != pf24bit) grayCopy->SetPixelFormat(pf24bit);
    GrayscaleBitmap(grayCopy.get(), transparency == 1 ? part_->TransparentColor : clNone);
    bmp = grayCopy.get();
    // The grey copy holds just the chosen frame, so the source rectangle moves to its origin.
    s = TRect(0, 0, W, H);
  }
  const TSliceTransparency tr = static_cast<TSliceTransparency>(transparency);
  const TColor key = part_->TransparentColor;
  // The bitmap stays selected in its own canvas's context: blit from there.
  HDC sourceDC = bmp->Canvas()->Handle();
  auto stretch = [&](const TRect& dest, const TRect& src, TSlicePart piece) {
    return DrawSlicedDC(dc, dest, sourceDC, src, SourceMargins.ToSlice(), DestMargins.ToSlice(), tr, key, piece,
                        clipRect);
  };
  // Centring overrides the fill mode of the part.
  const int mode = center ? 3 : part_->FillMode;
  const TRect own = Gray ? s : Rect();
  switch (mode) {
    case 3:
      if (d.Width() >= W && d.Height() >= H) {
        // A cell 40 wide in a target 100 wide starts 30 pixels in and keeps its size.
        const int x = d.Left + static_cast<int>(Round((d.Width() - W) / 2.0));
        const int y = d.Top + static_cast<int>(Round((d.Height() - H) / 2.0));
        return stretch(TRect(x, y, x + W, y + H), s, sliceMode);
      }
      // The cell does not fit: either nothing is drawn, or it is squeezed into the target less one
      // pixel on each side.
      if (skipIfLarger) return false;
      return stretch(TRect(d.Left + 1, d.Top + 1, d.Right - 1, d.Bottom - 1), s, sliceMode);
    case 4: {
      if (W <= 0 || H <= 0) return false;  // nothing to repeat
      bool ok = true;
      // The inclusive bounds add a tile for the remainder. A width of 100 with tiles of 30 gives
      // 100 / 30 = 3, so columns 0 to 3 are drawn and end at 120.
      for (int r = 0; r <= d.Height() / H; ++r)
        for (int c = 0; c <= d.Width() / W; ++c) {
          const int x = d.Left + c * W, y = d.Top + r * H;
          // The tile is drawn before ok is tested, so one failure is reported without stopping the
          // rest.
          ok = stretch(TRect(x, y, x + W, y + H), own, sliceMode) && ok;
        }
      return ok;
    }
    case 5: {
      const int mid = W - SourceMargins.Left - SourceMargins.Right;
      bool ok = stretch(d, own, spLeftColumn);
      // Margins that use up the whole cell leave no middle to repeat, and the division below would
      // fail on zero.
      if (mid > 0) {
        const int destMid = d.Width() - DestMargins.Left - DestMargins.Right;
        // Rounds up with at least one copy. A middle of 20 in a gap of 90 gives 4 + 1 = 5 copies,
        // covering 100. The right column is drawn afterwards and so lies over the overrun.
        const int n = (destMid > 0 ? destMid / mid : 0) + 1;
        for (int i = 0; i < n; ++i) {
          const int x = d.Left + DestMargins.Left + i * mid;
          ok = stretch(TRect(x, d.Top, x + mid, d.Bottom), own, spMiddleColumn) && ok;
        }
      }
      return stretch(d, own, spRightColumn) && ok;
    }
    case 6: {
      // The same scheme as mode 5 turned on its side: the rows repeat downwards and the bottom row
      // is drawn last.
      const int mid = H - SourceMargins.Top - SourceMargins.Bottom;
      bool ok = stretch(d, own, spTopRow);
      if (mid > 0) {
        const int destMid = d.Height() - DestMargins.Top - DestMargins.Bottom;
        const int n = (destMid > 0 ? destMid / mid : 0) + 1;
        for (int i = 0; i < n; ++i) {
          const int y = d.Top + DestMargins.Top + i * mid;
          ok = stretch(TRect(d.Left, y, d.Right, y + mid), own, spMiddleRow) && ok;
        }
      }
      return stretch(d, own, spBottomRow) && ok;
    }
    default: return stretch(d, s, sliceMode);
  }
}

bool TSkinItemState::DrawDC(HDC dc, const TRect& rect, int frameIndex, TSlicePart sliceMode,
                            const TRect* clipRect, bool center, bool skipIfLarger) {
  if (!dc || !part_) return false;
  const int transparency = part_->Opaque ? 0 : part_->TransparentMode;
  int lastDx = 0, lastDy = 0;
  if (Shadow.IsDefined()) {
    // The offset is recorded before the colour test, so even a shadow without a colour affects the
    // edge adjustment in DrawShape.
    auto drawShadow = [&](int dx, int dy, TColor color) {
      lastDx = dx;
      lastDy = dy;
      if (color == clNone) return;  // a shadow without a colour shows nothing
      TRect s = rect;
      s.Offset(dx, dy);
      // The clip region travels with the shadow, otherwise a clip fitted to the state would cut
      // the shadow off. It is moved back by the same amount afterwards.
      OffsetClipRgn(dc, dx, dy);
      DrawShape(dc, s, color, DrawKind == 0, dx, dy);
      OffsetClipRgn(dc, -dx, -dy);
    };
    // Painted from back to front: the second shadow, the first one, then the state itself. The
    // first shadow's offset is therefore the one handed to DrawShape.
    if (Shadow.Style == 2 && (Shadow.X2 != 0 || Shadow.Y2 != 0)) drawShadow(Shadow.X2, Shadow.Y2, Shadow.Color2);
    drawShadow(Shadow.X, Shadow.Y, Shadow.Color);
  }
  if (DrawKind != 0) return DrawShape(dc, rect, clNone, false, lastDx, lastDy);
  if (GetWidth() <= 0 && GetHeight() <= 0) return false;
  return DrawImage(dc, rect, frameIndex, sliceMode, clipRect, center, skipIfLarger, transparency);
}

// The caller owns the returned region and must delete it; null means none could be made. The
// rectangle is tested again after PrepareImage because that call can empty it.
HRGN TSkinItemState::CreateRegion(int width, int height) {
  if (Rect().IsEmpty()) return nullptr;
  TBitmap* bmp = PrepareImage();
  if (!bmp || Rect().IsEmpty()) return nullptr;
  // The outline is worked out once at the cell's own size and kept for later calls.
  if (!regionData_) {
    const TColor key = part_->TransparentMode == 2 ? clNone : part_->TransparentColor;
    regionData_ = GetRegionDataFromBitmap(bmp, Rect(), key);
    if (!regionData_) return nullptr;
  }
  const DWORD size = GetRegionDataSize(regionData_);
  if (width == GetWidth() && height == GetHeight()) return ExtCreateRegion(nullptr, size, regionData_);
  // Scaling changes the data in place, so it works on a copy. Scaling the kept data would make
  // each new size start from the previous one.
  std::vector<Byte> copy(reinterpret_cast<const Byte*>(regionData_), reinterpret_cast<const Byte*>(regionData_) + size);
  RGNDATA* data = reinterpret_cast<RGNDATA*>(copy.data());
  ScaleRegionData(data, Rect(), SourceMargins.ToSlice(), DestMargins.ToSlice(), width, height);
  return ExtCreateRegion(nullptr, size, data);
}

// ---- Progress bar -----------------------------------------------------------------------------------
namespace {
void ProgressText(TCanvas* canvas, const TRect& rect, const UnicodeString& text) {
  if (text.empty()) return;
  HDC dc = canvas->Handle();
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TRect r = rect;
  // A clear brush keeps TextRect from filling over the bar already drawn beneath the text.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
  SetBkMode(dc, oldMode);
}
}  // namespace

void DrawSkinProgressBar(TCanvas* canvas, const TRect& rect, TSkinItemPart* part, int position, int min, int max,
                         bool showText) {
  if (!canvas) return;
  // An empty range shows an empty bar (nothing to divide by).
  const int range = max - min;
  // With min 0, max 200 and position 50, done is 50 and the text reads 25%. Positions outside the
  // range count as its nearest end.
  const int done = range > 0 ? std::clamp(position - min, 0, range) : 0;
  const UnicodeString text = showText ? IntToStr(range > 0 ? MulDiv(done, 100, range) : 0) + u"%" : UnicodeString();
  HDC dc = canvas->Handle();
  TSkinItemState* track = part ? part->GetState(0) : nullptr;
  TSkinItemState* bar = part ? part->GetState(1) : nullptr;
  const int w = rect.Width();
  // State 0 is the track and state 1 the filled bar. A missing state, or a target narrower than
  // either, leads to the classic look.
  if (track && bar && w >= track->GetWidth() && w >= bar->GetWidth()) {
    const int inner = w - track->Spaces.Left - bar->Spaces.Right;
    // With a width of 200, spaces of 5 on both sides and half the range done, inner is 190 and the
    // split falls at 95 + 5 = 100.
    const int split =
        static_cast<int>(Round(range > 0 ? static_cast<double>(inner) * done / range : 0.0)) + track->Spaces.Left;
    // Bar and track are each drawn at full size, clipped to their side of the split, so the text
    // changes font exactly at the split.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.Left, rect.Top, rect.Left + split, rect.Bottom);
    bar->Draw(canvas, rect);
    if (!text.empty()) {
      bar->Font.AssignToFont(canvas->Font());
      ProgressText(canvas, rect, text);
    }
    RestoreDC(dc, saved);
    // IntersectClipRect can only narrow the clip, so the first half's clip has to be restored
    // before the second is set.
    saved = SaveDC(dc);
    IntersectClipRect(dc, rect.Left + split, rect.Top, rect.Right, rect.Bottom);
    track->Draw(canvas, rect);
    if (!text.empty()) {
      track->Font.AssignToFont(canvas->Font());
      ProgressText(canvas, rect, text);
    }
    RestoreDC(dc, saved);
    return;
  }
  // Classic look.
  const int split = range > 0 ? MulDiv(w - 2, done, range) : 0;
  HBRUSH frame = CreateSolidBrush(ColorToRGB(clWindowFrame));
  RECT fr = rect;
  FrameRect(dc, &fr, frame);
  DeleteObject(frame);
  auto half = [&](const TRect& r, TColor fill, TColor ink) {
    const TRect in(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    // At zero progress the left half is two pixels wide, has no inside and is skipped.
    if (in.IsEmpty()) return;
    HBRUSH b = CreateSolidBrush(ColorToRGB(fill));
    RECT fr2 = in;
    FillRect(dc, &fr2, b);
    DeleteObject(b);
    if (text.empty()) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, in.Left, in.Top, in.Right, in.Bottom);
    canvas->Font()->SetColor(ink);
    ProgressText(canvas, rect, text);
    RestoreDC(dc, saved);
  };
  // Both halves lose a pixel at each side, so they overlap by two to meet without a gap. With a
  // width of 100 and a split of 49 the insides are 1 to 50 and 50 to 99.
  half(TRect(rect.Left, rect.Top, rect.Left + split + 2, rect.Bottom), clBlue, clWhite);
  half(TRect(rect.Left + split, rect.Top, rect.Right, rect.Bottom), clWhite, clBlack);
}
