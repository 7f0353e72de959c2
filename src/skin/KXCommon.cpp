/*
 * Geometry, text and GDI helpers for custom-drawn controls. Layout functions turn sizes into
 * positions; the drawing functions take a device context from the caller, or borrow one and
 * release it again. The control painters come together in DrawParentBackground, which has the
 * parent paint itself into the child's context before the child draws on top. That works by
 * shifting the window origin, so the order of saving, shifting, clipping and restoring matters
 * throughout. State kept between calls is limited to the DPI override and the cached DPI behind
 * ScreenDPI.
 */
#include "skin/KXCommon.h"

#include <atomic>
#include <cstdio>

#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Forms.h"
#include "skin/GDIPOBJ.h"

// The picture keeps its own size unless stretch is set, or proportional is set and it exceeds the
// box. A 200x100 picture fitted proportionally into a 100x30 box first gets w = 100, h = 50; 50
// exceeds 30, so it becomes h = 30, w = 60, with 20 free on either side. An unresized picture
// wider than the box gets a left edge outside it, because the centring offset turns negative.
void CalcFitRect(const TRect& b, int picWidth, int picHeight, TRect& dest, bool centerVertically, bool proportional,
                 bool stretch) {
  const int bw = b.Width(), bh = b.Height();
  int w = picWidth, h = picHeight;
  const bool resize = stretch || (proportional && (picWidth > bw || picHeight > bh));
  if (resize) {
    // The test for positive sizes also guards the ratio's division; a picture with a zero side
    // takes the whole box instead.
    if (proportional && picWidth > 0 && picHeight > 0) {
      const double ratio = static_cast<double>(picWidth) / picHeight;
      if (picHeight < picWidth) {
        w = bw;
        h = static_cast<int>(bw / ratio);
        if (h > bh) {
          h = bh;
          w = static_cast<int>(ratio * bh);
        }
      } else {
        h = bh;
        w = static_cast<int>(ratio * bh);
        if (w > bw) {
          w = bw;
          h = static_cast<int>(bw / ratio);
        }
      }
    } else {
      w = bw;
      h = bh;
    }
  }
  const int left = b.Left + (bw - w) / 2;
  const int top = centerVertically ? b.Top + (bh - h) / 2 : b.Top;
  dest = TRect(left, top, left + w, top + h);
}

void CalcButtonGlyphLayout(TKXButtonLayout layout, TAlignment alignment, TVerticalAlignment va, int S, int M, int P,
                           int TH, int TW, int GH, int GW, int H, int W, int& textX, int& textY, int& glyphX,
                           int& glyphY) {
  if (layout == blGlyphLeft || layout == blGlyphRight) {
    switch (va) {
      case taAlignTop: textY = M + P; glyphY = M + P; break;
      case taAlignBottom: textY = H - TH - M + P; glyphY = H - GH - M + P; break;
      default: textY = (H - TH) / 2 + P; glyphY = (H - GH) / 2 + P; break;
    }
    // C centres glyph, gap and text as one group. With W = 100, TW = 40, GW = 16, S = 4 and P = 0,
    // C is 20: a left glyph starts at 20, the text at 40 and ends at 80, leaving 20 on the right.
    const int C = (W - TW - GW - S) / 2;
    const bool left = layout == blGlyphLeft;
    switch (alignment) {
      case taLeftJustify:
        glyphX = left ? M + P : M + P + TW + S;
        textX = left ? M + P + GW + S : M + P;
        break;
      case taRightJustify:
        glyphX = left ? W - TW - M + P - GW - S : W - GW - M + P;
        textX = left ? W - TW - M + P : W - TW - M + P - GW - S;
        break;
      default:
        glyphX = left ? C + P : C + P + TW + S;
        textX = left ? C + P + GW + S : C + P;
        break;
    }
    return;
  }
  // The same centring, now down the height: H = 60, TH = 13, GH = 16 and S = 4 give B = 13, the
  // odd pixel staying below the group.
  const int B = (H - TH - GH - S) / 2;
  const bool top = layout == blGlyphTop;
  switch (va) {
    case taAlignTop:
      glyphY = top ? M : M + TH + S + P;
      textY = top ? M + GH + S + P : M + P;
      break;
    case taAlignBottom:
      glyphY = top ? H - TH - GH - S - M + P : H - GH - M + P;
      textY = top ? H - TH - M + P : H - GH - TH - S - M + P;
      break;
    default:
      glyphY = top ? B + P : B + TH + S + P;
      textY = top ? B + GH + S + P : B + P;
      break;
  }
  // Stacked one above the other, glyph and text don't compete for width, so they are aligned
  // independently and S plays no part here.
  switch (alignment) {
    case taLeftJustify: glyphX = textX = M + P; break;
    case taRightJustify: glyphX = W - GW - M + P; textX = W - TW - M + P; break;
    default: glyphX = (W - GW) / 2 + P; textX = (W - TW) / 2 + P; break;
  }
}

namespace {
// Zero means no override, so storing 0 returns ScreenDPI to the real value.
std::atomic<int> dpiOverride{0};
// Zero means not measured yet. Two threads may both measure at first, which merely stores the
// value twice.
std::atomic<int> cachedDpi{0};
}  // namespace

void SetScreenDPIOverride(int dpi) { dpiOverride.store(dpi); }

int ScreenDPI() {
  if (int o = dpiOverride.load()) return o;
  // While Screen exists its value is used and the cache is neither read nor filled; the cache
  // serves calls made without a Screen.
  if (Screen) return Screen->PixelsPerInch();
  int c = cachedDpi.load();
  if (c == 0) {
    HDC dc = GetDC(nullptr);
    c = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    if (c <= 0) c = 96;
    cachedDpi.store(c);
  }
  return c;
}

// MulDiv rounds to the nearest integer: 5 at 144 DPI is 7.5 and becomes 8. The value is changed in
// place, so scaling it twice compounds.
void ScaleForScreenDPI(int& value) { value = MulDiv(value, ScreenDPI(), 96); }

// Units step by 1024 and carry at most one decimal: 1023 gives "1023B", 1536 "1.5KB", 2048 "2KB".
// Zero has no unit. Rounding happens after the unit is chosen, so 1048575 gives "1024KB".
UnicodeString FormatByteSize(std::uint64_t size) {
  if (size == 0) return u"0";
  char buf[64];
  if (size < 1024) {
    std::snprintf(buf, sizeof buf, "%dB", static_cast<int>(size));
    return UTF8ToString(AnsiString(buf));
  }
  static const char* units[] = {"KB", "MB", "GB", "TB"};
  int u = 0;
  double v;
  if (size < (1ULL << 20)) { v = size / 1024.0; u = 0; }
  else if (size < (1ULL << 30)) { v = size / 1048576.0; u = 1; }
  else if (size < (1ULL << 40)) { v = size / 1073741824.0; u = 2; }
  else { v = size / 1099511627776.0; u = 3; }
  std::snprintf(buf, sizeof buf, "%.*f", 1, v);
  std::string s(buf);
  // Trimming zeros stops at the point, so "10.0" becomes "10." and then "10", not "1".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && (s.back() == '0' || s.back() == ' ')) s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  s += units[u];
  return UTF8ToString(AnsiString(s.c_str()));
}

// Channels are judged separately: up to 180 becomes 255, above that 0. RGB(200, 100, 0) thus gives
// RGB(0, 255, 255). ColorToRGB comes first because a system colour holds an index, not channels.
TColor GetContrastColor(TColor color) {
  const COLORREF c = ColorToRGB(color);
  auto ch = [](BYTE v) -> BYTE { return v <= 180 ? 255 : 0; };
  return static_cast<TColor>(RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c))));
}

void DrawFrameRect(HDC dc, const TRect& rect, TColor outer, TColor inner, bool shadow) {
  if (outer != clNone) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(outer));
    RECT r = rect;
    FrameRect(dc, &r, b);
    DeleteObject(b);
  }
  if (inner != clNone && inner != clWindowFrame) {
    const TRect in(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    HBRUSH b = CreateSolidBrush(ColorToRGB(inner));
    RECT r = in;
    FrameRect(dc, &r, b);
    DeleteObject(b);
    // The shadow thickens the inner frame's left and top sides to two pixels. LineTo leaves out
    // its end point, so the top line stops just short of the frame's right column.
    if (shadow) {
      HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(inner));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, in.Left + 1, in.Bottom - 2, nullptr);
      LineTo(dc, in.Left + 1, in.Top + 1);
      LineTo(dc, in.Right - 1, in.Top + 1);
      // The pen must be selected out before it is deleted, since GDI does not delete an object
      // still in use by a context.
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
}

void DrawFocusRectDC(HDC dc, const TRect& rect) {
  const int saved = SaveDC(dc);
  // The focus pattern depends on the context's colours; fixing them to black on white makes it
  // independent of what was drawn before.
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  RECT r = rect;
  DrawFocusRect(dc, &r);
  RestoreDC(dc, saved);
}

bool ClientRectToWindowRect(HWND window, TRect& rect) {
  RECT wr;
  if (!GetWindowRect(window, &wr)) return false;
  // The client origin in screen coordinates minus the window's corner is the width of the frame:
  // corner (100, 100) and origin (108, 131) shift the rectangle by (8, 31).
  POINT p{0, 0};
  ClientToScreen(window, &p);
  rect.Offset(p.x - wr.left, p.y - wr.top);
  return true;
}

TPoint ScreenToWindowPoint(HWND window, const TPoint& p) {
  // Starting from zeros means the point comes back unchanged if the window's rectangle cannot be
  // read.
  RECT wr{};
  GetWindowRect(window, &wr);
  return TPoint(p.X - wr.left, p.Y - wr.top);
}

TPoint WindowToScreenPoint(HWND window, const TPoint& p) {
  RECT wr{};
  GetWindowRect(window, &wr);
  return TPoint(p.X + wr.left, p.Y + wr.top);
}

void DrawParentBackground(TControl* control, HDC dc) {
  if (!control || !control->Parent()) return;
  const int saved = SaveDC(dc);
  POINT old;
  // For a control at (20, 30) the parent's point (20, 30) now lands where the control's (0, 0)
  // was. The clip below is given in these shifted coordinates, so it must follow the shift; it
  // confines the parent's painting to the control's area.
  OffsetWindowOrgEx(dc, control->Left(), control->Top(), &old);
  IntersectClipRect(dc, control->Left(), control->Top(), control->Left() + control->Width(),
                    control->Top() + control->Height());
  TWinControl* parent = control->Parent();
  parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
  RestoreDC(dc, saved);
}

// ---- Window helpers -------------------------------------------------------------------------------

int AddCustomCursor(HCURSOR handle) {
  if (!Screen) return 1;
  // A slot yielding the same handle as cursor 0 counts as free. Negative numbers are tried first,
  // from -3 down, then the positive ones.
  const HCURSOR def = Screen->Cursors(0);
  for (int i = -3; i >= -32768; --i)
    if (Screen->Cursors(i) == def) {
      Screen->SetCursors(i, handle);
      return i;
    }
  for (int i = 1; i <= 32767; ++i)
    if (Screen->Cursors(i) == def) {
      Screen->SetCursors(i, handle);
      return i;
    }
  return 1;
}

// The message reports what is hidden, so a clear bit means shown: bit 1 covers focus rectangles,
// bit 2 accelerator underlines.
bool IsFocusRectShown(HWND window) { return (SendMessage(window, WM_QUERYUISTATE, 0, 0) & 1) == 0; }
bool IsAcceleratorShown(HWND window) { return (SendMessage(window, WM_QUERYUISTATE, 0, 0) & 2) == 0; }

bool IsKeyboardCuesOn() {
  BOOL on = FALSE;
  SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &on, 0);
  return on != FALSE;
}

// With outer 0..100 and inner 0..80 of equal height, just the strip 80..100 is redrawn.
// RedrawWindow does not take over the region, so both are deleted here.
void RedrawRectDifference(HWND window, const TRect& outer, const TRect& inner, UINT flags) {
  HRGN a = CreateRectRgn(outer.Left, outer.Top, outer.Right, outer.Bottom);
  HRGN b = CreateRectRgn(inner.Left, inner.Top, inner.Right, inner.Bottom);
  CombineRgn(a, a, b, RGN_DIFF);
  RedrawWindow(window, nullptr, a, flags);
  DeleteObject(b);
  DeleteObject(a);
}

void CopyScreenRect(HDC dc, const TRect& rect) {
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  BitBlt(dc, 0, 0, rect.Width(), rect.Height(), screen, rect.Left, rect.Top, SRCCOPY);
  ReleaseDC(nullptr, screen);
}

void PrintChildControls(TWinControl* form, TMessage& message) {
  if (!form) return;
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  for (int i = 0; i < form->ControlCount(); ++i) {
    // Controls without a window of their own are skipped, as they are not TWinControls.
    auto* child = dynamic_cast<TWinControl*>(form->Controls(i));
    if (!child) continue;
    if ((message.LParam & PRF_CHECKVISIBLE) && !child->Visible()) continue;
    const int saved = SaveDC(dc);
    const bool buffered = child->DoubleBuffered();
    try {
      POINT old;
      // Opposite in sign to DrawParentBackground: a child at (10, 40) draws its (0, 0) at the
      // form's (10, 40).
      OffsetWindowOrgEx(dc, -child->Left(), -child->Top(), &old);
      IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
      // Buffering is off during the print so that the child paints directly into the given
      // context; both the normal and the exception path put the former setting back.
      child->SetDoubleBuffered(false);
      child->Perform(WM_PRINT, message.WParam, message.LParam | PRF_NONCLIENT | PRF_ERASEBKGND);
    } catch (...) {
      child->SetDoubleBuffered(buffered);
      RestoreDC(dc, saved);
      throw;
    }
    child->SetDoubleBuffered(buffered);
    RestoreDC(dc, saved);
  }
}

HDC GetNonClientDC(HWND window, HRGN region) {
  // Region values 0 and 1 are not handles (WM_NCPAINT passes 1 for the whole frame), so they get
  // the unclipped window context.
  if (reinterpret_cast<uintptr_t>(region) > 1)
    return GetDCEx(window, region, DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN | 0x10000 | 0x40000);
  return GetWindowDC(window);
}

void DrawWindowFrame(HWND window, HRGN region, TColor outer, TColor inner, bool shadow) {
  if (outer == clNone && inner == clNone) return;
  RECT wr;
  if (!GetWindowRect(window, &wr)) return;
  HDC dc = GetNonClientDC(window, region);
  if (!dc) return;
  DrawFrameRect(dc, TRect(0, 0, wr.right - wr.left, wr.bottom - wr.top), outer, inner, shadow);
  ReleaseDC(window, dc);
}

void DrawFocusRectCanvas(TCanvas* canvas, const TRect& rect) {
  if (canvas) DrawFocusRectDC(canvas->Handle(), rect);
}

namespace {
void PaintParentFirst(TControl* control, HDC dc, bool transparent) {
  if (transparent && control) DrawParentBackground(control, dc);
}
}  // namespace

void AdjustSkinnedButtonClass(TControl* control, TCreateParams& params) {
  params.WindowClass.style |= CS_PARENTDC;
  // Without CS_DBLCLKS the second of two quick clicks arrives as an ordinary button press, so
  // rapid clicking presses the button each time. The designer keeps double clicks.
  if (!control->ComponentState().Contains(csDesigning)) params.WindowClass.style &= ~CS_DBLCLKS;
}

void EraseWithParentBackground(TWinControl* control, TMessage& message) {
  // Equal parameters mark an explicit request to erase into that context, the form
  // DrawParentBackground sends. A double-buffered control ignores other erase messages; the result
  // of 1 reports the background as handled either way.
  if (!control->DoubleBuffered() || message.WParam == static_cast<WPARAM>(message.LParam))
    DrawParentBackground(control, reinterpret_cast<HDC>(message.WParam));
  message.Result = 1;
}

TRect CalcTextRectOnScreen(TFont* font, const UnicodeString& text, const TRect& bounds, UINT format) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFontHandle(*font));
  RECT r = bounds;
  // DT_CALCRECT measures without drawing; the width of bounds matters when the format asks for
  // word breaks.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return TRect(r);
}

void DrawThemedCheckBox(TControl* control, HDC dc, const TRect& rect, bool transparent, bool checked, bool pressed,
                        bool hot, bool enabled) {
  (void)hot;
  PaintParentFirst(control, dc, transparent);
  UINT state = DFCS_BUTTONCHECK;
  // The transparent flag leaves the surroundings of the box unfilled, which is why the parent was
  // painted first.
  if (transparent) state |= DFCS_TRANSPARENT;
  if (!enabled) state |= DFCS_INACTIVE;
  else if (pressed) state |= DFCS_PUSHED;
  // A disabled box still shows whether it is checked (the mark in grey).
  if (checked) state |= DFCS_CHECKED;
  RECT r = rect;
  DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

void DrawThemedButtonFace(TControl* control, HDC dc, const TRect& rect, bool transparent, bool isDefault,
                          bool focused, bool pressed, bool hot, bool enabled) {
  (void)isDefault;
  (void)focused;
  (void)hot;
  (void)enabled;
  PaintParentFirst(control, dc, transparent);
  RECT r = rect;
  DrawFrameControl(dc, &r, DFC_BUTTON, pressed ? (DFCS_BUTTONPUSH | DFCS_PUSHED) : DFCS_BUTTONPUSH);
}

void ApplyTransparentStyle(TControl* control, bool transparent, bool parentBackground) {
  TControlStyle style = control->ControlStyle();
  if (transparent) style.Exclude(csOpaque);
  else style.Include(csOpaque);
  // With parentBackground false, csParentBackground keeps whatever state it had.
  if (parentBackground && transparent) style.Include(csParentBackground);
  else if (parentBackground) style.Exclude(csParentBackground);
  control->SetControlStyle(style);
}

void DrawDesignTimeFrame(TControl* control, TCanvas* canvas) {
  if (!control || !canvas || !control->ComponentState().Contains(csDesigning)) return;
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetStyle(psDash);
  // A clear brush keeps Rectangle from filling over the control's content. The pen and brush stay
  // changed afterwards.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Rectangle(0, 0, control->Width(), control->Height());
}

void GetIconSize(HICON icon, int& width, int& height) {
  width = height = 0;
  if (!icon) return;
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return;
  if (info.hbmColor) {
    BITMAP bm{};
    if (GetObject(info.hbmColor, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
  }
  // GetIconInfo creates both bitmaps for the caller, so they are deleted even when the size could
  // not be read.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// The caller owns the font. Size is in pixels, 0 standing for 8, and the mask keeps the bold,
// italic, underline and strikeout bits. If the family or font cannot be made, generic sans serif
// replaces it; a failure there reaches the caller.
TGPFont* CreateGPFontSafe(const UnicodeString& familyName, int style, float size) {
  if (size == 0) size = 8;
  try {
    TGPFontFamily family(familyName);
    return new TGPFont(family, size, style & 15, UnitPixel);
  } catch (...) {
    return new TGPFont(*TGPFontFamily::GenericSansSerif(), size, style & 15, UnitPixel);
  }
}
