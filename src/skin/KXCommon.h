#pragma once
// Small drawing, geometry and layout routines shared by the skinned
// controls: glyph and caption placement in buttons, fitting a picture into a
// rectangle, frames, window/screen coordinate conversions, DPI scaling and
// byte-size texts. Stateless apart from the cached screen DPI.
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/System.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

enum TKXButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }

// Where a picture of the size goes inside Bounds (see the controls' picture
// fitting): resized when Stretch, or when Proportional and it does not fit.
void CalcFitRect(const TRect& bounds, int picWidth, int picHeight, TRect& dest, bool centerVertically,
                 bool proportional, bool stretch);

// Caption and glyph positions inside a button of Width x Height. Spacing is
// 0 unless there are both a caption and a glyph; Offset is 1 while pressed.
void CalcButtonGlyphLayout(TKXButtonLayout layout, TAlignment alignment, TVerticalAlignment verticalAlignment,
                           int spacing, int margin, int offset, int textHeight, int textWidth, int glyphHeight,
                           int glyphWidth, int height, int width, int& textX, int& textY, int& glyphX, int& glyphY);

// Value x DPI / 96; the DPI is the screen's (read once from the screen DC
// before the screen object exists).
void ScaleForScreenDPI(int& value);
int ScreenDPI();
// Fixes the DPI used by ScaleForScreenDPI (0 goes back to the screen's).
void SetScreenDPIOverride(int dpi);

// "0", "%dB", else one decimal with KB, MB, GB or TB ("1.5KB", "1MB").
UnicodeString FormatByteSize(std::uint64_t size);
// Per channel 255 when it is at most 180, else 0.
TColor GetContrastColor(TColor color);

// A one-pixel frame in Outer around Rect, and one in Inner inside it (unless
// clNone or clWindowFrame); Shadow adds an inner line left and top.
void DrawFrameRect(HDC dc, const TRect& rect, TColor outer, TColor inner, bool shadow);
// The system focus rectangle (white background, black text colour).
void DrawFocusRectDC(HDC dc, const TRect& rect);

// Client coordinates to coordinates relative to the window's outer rectangle.
bool ClientRectToWindowRect(HWND window, TRect& rect);
TPoint ScreenToWindowPoint(HWND window, const TPoint& p);
TPoint WindowToScreenPoint(HWND window, const TPoint& p);

// The parent's background and paint behind the control, into dc (in the
// control's coordinates).
void DrawParentBackground(TControl* control, HDC dc);

// ---- Window helpers -------------------------------------------------------------------------------
class TCanvas;
class TCustomForm;
class TGPFont;
struct TMessage;

// Registers the cursor with the screen at a free index (one still holding
// the default cursor: -3 downwards, then 1 upwards) and returns it; 1 when
// none is free.
int AddCustomCursor(HCURSOR handle);
bool IsFocusRectShown(HWND window);
bool IsAcceleratorShown(HWND window);
bool IsKeyboardCuesOn();
// Redraws Outer minus Inner with the RDW_ flags.
void RedrawRectDifference(HWND window, const TRect& outer, const TRect& inner, UINT flags);
// Copies that screen rectangle into dc at 0,0.
void CopyScreenRect(HDC dc, const TRect& rect);
// WM_PRINT of a form: prints each windowed child into the same DC.
void PrintChildControls(TWinControl* form, TMessage& message);
// The window DC, clipped to region when it is a handle above 1. Released
// with ReleaseDC(window, dc).
HDC GetNonClientDC(HWND window, HRGN region);
// DrawFrameRect over the whole window rectangle on its non-client DC.
void DrawWindowFrame(HWND window, HRGN region, TColor outer, TColor inner, bool shadow);
void DrawFocusRectCanvas(TCanvas* canvas, const TRect& rect);
// Check boxes and push-button faces. The platform draws the classic frame
// controls (there is no theme engine); Transparent paints the parent first.
void DrawThemedCheckBox(TControl* control, HDC dc, const TRect& rect, bool transparent, bool checked, bool pressed,
                        bool hot, bool enabled);
void DrawThemedButtonFace(TControl* control, HDC dc, const TRect& rect, bool transparent, bool isDefault,
                          bool focused, bool pressed, bool hot, bool enabled);
// Stores a changed look setting and repaints; an unchanged one does nothing.
template <class T>
void SetAndInvalidate(TControl* control, T& field, T value) {
  if (field == value) return;
  field = value;
  control->Invalidate();
}
// The control styles of a see-through control: csOpaque off while
// transparent, on otherwise; with parentBackground (a windowed control that
// paints its parent under itself) csParentBackground the other way round.
void ApplyTransparentStyle(TControl* control, bool transparent, bool parentBackground);
// A black dashed frame over the control while it is being designed.
void DrawDesignTimeFrame(TControl* control, TCanvas* canvas);
// The window class of a skinned button-like control: drawn on its parent's
// clipping (CS_PARENTDC), and at run time without double clicks (a quick
// second click is a click of its own).
void AdjustSkinnedButtonClass(TControl* control, TCreateParams& params);
// WM_ERASEBKGND of a control that shows its parent: the parent's picture is
// painted into the DC (into the buffer only, when double-buffered) and the
// message answered 1.
void EraseWithParentBackground(TWinControl* control, TMessage& message);
// The rectangle DrawText (DT_CALCRECT added to format) measures for the text
// in the font within bounds, on a screen context: for sizing outside painting.
TRect CalcTextRectOnScreen(TFont* font, const UnicodeString& text, const TRect& bounds, UINT format);
// The size of the icon's colour bitmap; 0 x 0 when it cannot be read.
void GetIconSize(HICON icon, int& width, int& height);
// A GDI+ font of the family (style: low four bits; size in pixels, 0 -> 8);
// the generic sans-serif family when the family cannot be made.
TGPFont* CreateGPFontSafe(const UnicodeString& familyName, int style, float size);
