// The default window procedure: non-client sizes, hit testing and painting,
// caption buttons, system commands, activation defaults, text, printing, and
// the window scroll bars (the move and size loop is in SizeLoop.cpp).
#include <algorithm>
#include <cstring>

#include "platform/rtl/Threads.h"
#include "platform/user/MenuData.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

// Scales a by b / c, rounding to the nearest integer with halves away from zero: 7 * 1 / 2 gives 4
// and -7 * 1 / 2 gives -4. The product is formed in 64 bits so that a large scroll range times a
// pixel length can't overflow. A zero divisor gives 0, and the rounding assumes that c is
// positive.
int MulDivInt(int a, int b, int c) {
  if (c == 0) return 0;
  long long r = static_cast<long long>(a) * b;
  return static_cast<int>(r >= 0 ? (r + c / 2) / c : (r - c / 2) / c);
}

// The client rectangle measured from the window's own top left corner. The frame rectangles below
// use this space too, and it matches a whole-window DC.
RECT ClientInWindow(const Window* w) {
  RECT c = w->client;
  OffsetRect(&c, -w->rect.left, -w->rect.top);
  return c;
}

// The caption button that is drawn pushed, or a null hwnd for none. TrackCaptionButton sets it and
// DrawCaptionButton compares against it.
struct PressedButton {
  HWND hwnd = nullptr;
  LRESULT ht = 0;
} pressed;

}  // namespace

// Takes one message for the nested tracking loops. When WM_QUIT arrives it is posted again with
// its exit code, so the loop outside also gets to see it; false tells the caller to leave its own
// loop.
bool PumpOne(TMsg* msg) {
  if (!GetMessage(msg, nullptr, 0, 0)) {
    PostQuitMessage(static_cast<int>(msg->wParam));
    return false;
  }
  return true;
}

// The caption band in window coordinates, between the side borders and below the top border. It is
// empty when the style has no caption, which callers test with IsRectEmpty.
RECT CaptionRect(const Window* w) {
  FrameMetrics f = FrameFor(w->style, w->exStyle);
  if (!f.caption) return RECT{0, 0, 0, 0};
  return RECT{f.left, f.top, w->Width() - f.right, f.top + f.caption};
}

// Lays the buttons out from the right end of the caption. With a band from y 4 to 22 ending at x
// 200 and SM_CXSIZE 18, close is 182..198, maximize 164..180 and minimize 148..164, all from y 6
// to 20. Maximize and minimize touch, while close stands 2 pixels apart. An empty rectangle means
// the window doesn't have that button; painting and hit testing both rely on this.
RECT CaptionButtonRect(const Window* w, LRESULT ht) {
  RECT cap = CaptionRect(w);
  if (IsRectEmpty(&cap) || !(w->style & WS_SYSMENU)) return RECT{0, 0, 0, 0};
  bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
  int bh = std::max(1, static_cast<int>(cap.bottom - cap.top) - 4);
  int bw = tool ? bh : Metric(SM_CXSIZE) - 2;
  int top = cap.top + 2;
  if (ht == HTSYSMENU) {
    if (tool) return RECT{0, 0, 0, 0};
    int size = std::min(Metric(SM_CXSMICON), static_cast<int>(cap.bottom - cap.top) - 2);
    return RECT{cap.left + 2, cap.top + 1, cap.left + 2 + size, cap.top + 1 + size};
  }
  RECT close{cap.right - 2 - bw, top, cap.right - 2, top + bh};
  if (ht == HTCLOSE) return close;
  // Either box style reserves the place of both buttons. The one whose style is absent still gets
  // a rectangle and is drawn inactive by DrawCaptionButton.
  if (tool || !(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) return RECT{0, 0, 0, 0};
  RECT max{close.left - 2 - bw, top, close.left - 2, top + bh};
  if (ht == HTMAXBUTTON) return max;
  if (ht == HTMINBUTTON) return RECT{max.left - bw, top, max.left, top + bh};
  return RECT{0, 0, 0, 0};
}

// The bars lie just outside the client rectangle, so their place follows from the client size and
// isn't stored.
RECT ScrollBarRect(const Window* w, int bar) {
  RECT c = ClientInWindow(w);
  RECT r{0, 0, 0, 0};
  if (bar == SB_VERT && (w->style & WS_VSCROLL)) {
    int width = Metric(SM_CXVSCROLL);
    if (w->exStyle & WS_EX_LEFTSCROLLBAR)
      r = RECT{c.left - width, c.top, c.left, c.bottom};
    else
      r = RECT{c.right, c.top, c.right + width, c.bottom};
  } else if (bar == SB_HORZ && (w->style & WS_HSCROLL)) {
    r = RECT{c.left, c.bottom, c.right, c.bottom + Metric(SM_CYHSCROLL)};
  }
  // A bar that would reach past the window's edges is treated as absent, not cut off. Painting,
  // hit testing and tracking then agree that it isn't there.
  RECT all{0, 0, w->Width(), w->Height()};
  RECT inside;
  if (!IntersectRect(&inside, &r, &all) || !EqualRect(&inside, &r)) return RECT{0, 0, 0, 0};
  return r;
}

// Maps a screen point to an HT* code. The order matters: the client area comes first, then the
// borders, the caption buttons before the caption that contains them, and last the scroll bars.
LRESULT DefaultHitTest(Window* w, POINT pt) {
  RECT wr = ScreenRect(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  POINT p{pt.x - wr.left, pt.y - wr.top};
  if (w->shape && !w->shape->Contains(p)) return HTNOWHERE;
  // A minimized window counts as caption all over, so any spot of it can be dragged or
  // double-clicked to restore it.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  RECT c = ClientInWindow(w);
  if (PtInRect(&c, p)) return HTCLIENT;
  FrameMetrics f = FrameFor(w->style, w->exStyle);
  int W = w->Width(), H = w->Height();
  bool inBorder = p.x < f.left || p.x >= W - f.right || p.y < f.top || p.y >= H - f.bottom;
  if (inBorder) {
    // A window that can't be sized, or is maximized at the moment, answers HTBORDER, for which
    // WM_NCLBUTTONDOWN does nothing.
    if (!(w->style & WS_THICKFRAME) || (w->style & WS_MAXIMIZE)) return HTBORDER;
    // The diagonal grips reach along the edges by a caption height plus the border. With a caption
    // metric of 18 and a top border of 4, the first 22 pixels of an edge size both directions.
    int corner = Metric(SM_CYCAPTION) + f.top;
    bool left = p.x < f.left, right = p.x >= W - f.right, top = p.y < f.top, bottom = p.y >= H - f.bottom;
    if (top) return p.x < corner ? HTTOPLEFT : p.x >= W - corner ? HTTOPRIGHT : HTTOP;
    if (bottom) return p.x < corner ? HTBOTTOMLEFT : p.x >= W - corner ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left) return p.y < corner ? HTTOPLEFT : p.y >= H - corner ? HTBOTTOMLEFT : HTLEFT;
    if (right) return p.y < corner ? HTTOPRIGHT : p.y >= H - corner ? HTBOTTOMRIGHT : HTRIGHT;
  }
  RECT cap = CaptionRect(w);
  if (PtInRect(&cap, p)) {
    for (LRESULT ht : {HTSYSMENU, HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
      RECT b = CaptionButtonRect(w, ht);
      if (PtInRect(&b, p)) return ht;
    }
    return HTCAPTION;
  }
  RECT v = ScrollBarRect(w, SB_VERT), h = ScrollBarRect(w, SB_HORZ);
  if (PtInRect(&v, p)) return HTVSCROLL;
  if (PtInRect(&h, p)) return HTHSCROLL;
  // The square where the two bars meet belongs to neither of them. In a sizable window it works as
  // a grip for the bottom right corner.
  if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
    RECT grip{v.left, h.top, v.right, h.bottom};
    if (PtInRect(&grip, p)) return (w->style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTNOWHERE;
  }
  return HTNOWHERE;
}

// ---- Scroll bars --------------------------------------------------------------------------------------

namespace {

// The measures of one bar along its axis: arrow, track, arrow, with the thumb inside the track. It
// is computed afresh for each use, so it can't go stale when the range or the window size changes.
struct BarGeometry {
  RECT bar{};
  bool vertical = true;
  int length = 0;
  int arrow = 0;
  int track = 0;
  int thumb = 0;
  int thumbPos = 0;  // offset of the thumb within the track
  // False when there is nothing to scroll, both arrows are disabled or the thumb has no room to
  // move. No thumb is drawn then, and the arrows look inactive.
  bool scrollable = false;
};

// Turns range, page and position into pixels. For a bar of 200 with arrows of 16 the track is 168;
// with range 0..99 and page 10 the thumb is 168 * 10 / 100, rounded to 17. Position 45 of the 90
// possible steps puts it at 45 * 151 / 90, rounded to 76.
BarGeometry Geometry(const Window* w, int bar) {
  BarGeometry g;
  g.bar = ScrollBarRect(w, bar);
  g.vertical = bar == SB_VERT;
  g.length = g.vertical ? g.bar.bottom - g.bar.top : g.bar.right - g.bar.left;
  int sys = g.vertical ? Metric(SM_CYVSCROLL) : Metric(SM_CXHSCROLL);
  // On a short bar the arrows share the length and the track shrinks to nothing: a length of 20
  // gives two arrows of 10 and a track of 0.
  g.arrow = std::min(sys, g.length / 2);
  g.track = std::max(0, g.length - 2 * g.arrow);
  const ScrollBarState& s = w->bars[bar];
  int range = s.max - s.min + 1;
  g.scrollable = range > 0 && static_cast<int>(s.page) < range && s.disabledArrows != ESB_DISABLE_BOTH;
  if (!g.scrollable) return g;
  // A proportional thumb keeps at least 8 pixels so that it can still be grabbed in a very long
  // range, unless the track itself is shorter.
  int minThumb = std::min(8, g.track);
  g.thumb = s.page ? std::max(MulDivInt(static_cast<int>(s.page), g.track, range), minThumb)
                   : (g.vertical ? Metric(SM_CYVTHUMB) : Metric(SM_CXHTHUMB));
  g.thumb = std::min(g.thumb, g.track);
  // The number of steps the position can take. A page of 0 counts as 1, so range 0..99 without a
  // page has 99 steps.
  int span = range - std::max<int>(static_cast<int>(s.page), 1);
  // During a drag the thumb follows the mouse through trackPos, even if the window hasn't taken
  // over the new position yet.
  int pos = s.tracking ? s.trackPos : s.pos;
  g.thumbPos = span > 0 ? MulDivInt(pos - s.min, g.track - g.thumb, span) : 0;
  g.thumbPos = std::clamp(g.thumbPos, 0, g.track - g.thumb);
  // With no room left for the thumb there is nothing to drag, and the arrows are shown inactive as
  // well.
  if (g.track - g.thumb <= 0) g.scrollable = false;
  return g;
}

enum class BarPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Finds the part under a point in window coordinates. With the figures given at Geometry, 100
// pixels from the start is 84 into the track, which falls in the thumb's 76..92. The arrows are
// reported even on a bar that can't scroll, so the caller has to check scrollable for them.
BarPart PartAt(const BarGeometry& g, POINT windowPt) {
  if (!PtInRect(&g.bar, windowPt)) return BarPart::None;
  int c = g.vertical ? windowPt.y - g.bar.top : windowPt.x - g.bar.left;
  if (c < g.arrow) return BarPart::LineUp;
  if (c >= g.length - g.arrow) return BarPart::LineDown;
  if (!g.scrollable) return BarPart::None;
  c -= g.arrow;
  if (c < g.thumbPos) return BarPart::PageUp;
  if (c < g.thumbPos + g.thumb) return BarPart::Thumb;
  return BarPart::PageDown;
}

// The vertical codes serve horizontal bars too, because SB_LINELEFT and its relatives have the
// same values. The thumb has no code here, since a drag sends SB_THUMBTRACK and SB_THUMBPOSITION
// itself.
WORD CodeOf(BarPart p) {
  switch (p) {
    case BarPart::LineUp: return SB_LINEUP;
    case BarPart::PageUp: return SB_PAGEUP;
    case BarPart::PageDown: return SB_PAGEDOWN;
    case BarPart::LineDown: return SB_LINEDOWN;
    default: return SB_ENDSCROLL;
  }
}

// Draws one bar from its current geometry. A pressed part shows on the arrows alone; a pressed
// page area or thumb looks the same as at rest.
void PaintBar(Window* w, HDC dc, int bar, BarPart pressedPart) {
  BarGeometry g = Geometry(w, bar);
  if (IsRectEmpty(&g.bar)) return;
  HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
  FillRect(dc, &g.bar, track);
  RECT a1 = g.bar, a2 = g.bar;
  if (g.vertical) {
    a1.bottom = a1.top + g.arrow;
    a2.top = a2.bottom - g.arrow;
  } else {
    a1.right = a1.left + g.arrow;
    a2.left = a2.right - g.arrow;
  }
  UINT inactive = g.scrollable ? 0 : DFCS_INACTIVE;
  UINT s1 = (g.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive | (pressedPart == BarPart::LineUp ? DFCS_PUSHED : 0);
  UINT s2 = (g.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive | (pressedPart == BarPart::LineDown ? DFCS_PUSHED : 0);
  DrawFrameControl(dc, &a1, DFC_SCROLL, s1);
  DrawFrameControl(dc, &a2, DFC_SCROLL, s2);
  if (g.scrollable && g.thumb > 0) {
    RECT t = g.bar;
    if (g.vertical) {
      t.top = g.bar.top + g.arrow + g.thumbPos;
      t.bottom = t.top + g.thumb;
    } else {
      t.left = g.bar.left + g.arrow + g.thumbPos;
      t.right = t.left + g.thumb;
    }
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

// The part being held by the mouse, kept for painting. One set is enough because the mouse capture
// allows one tracked bar at a time. The dragged position is kept apart from it, in the window's
// ScrollBarState.
BarPart trackingPart = BarPart::None;
HWND trackingWnd = nullptr;
int trackingBar = -1;

// Paints one bar at once, without waiting for WM_NCPAINT, so that arrows and thumb keep up with
// the mouse.
void RepaintBar(Window* w, int bar) {
  if (!IsVisible(w)) return;
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  PaintBar(w, dc, bar, trackingWnd == w->handle && trackingBar == bar ? trackingPart : BarPart::None);
  ReleaseDC(w->handle, dc);
}

// A minimize or maximize button turns into the restore glyph while the window is in that state.
void DrawCaptionButton(Window* w, HDC dc, LRESULT ht) {
  RECT r = CaptionButtonRect(w, ht);
  if (IsRectEmpty(&r)) return;
  UINT state = 0;
  switch (ht) {
    case HTCLOSE: state = DFCS_CAPTIONCLOSE; break;
    case HTMAXBUTTON:
      state = (w->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
      if (!(w->style & WS_MAXIMIZEBOX)) state |= DFCS_INACTIVE;
      break;
    case HTMINBUTTON:
      state = (w->style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
      if (!(w->style & WS_MINIMIZEBOX)) state |= DFCS_INACTIVE;
      break;
    default: return;
  }
  if (pressed.hwnd == w->handle && pressed.ht == ht) state |= DFCS_PUSHED;
  DrawFrameControl(dc, &r, DFC_CAPTION, state);
}

// Paints the frame from the outside in: border, client edge, caption, scroll bars. It works on any
// DC whose origin is the window's corner, so WM_NCPAINT and WM_PRINT share it. Clip and colour
// changes are undone by the RestoreDC at the end.
void PaintFrameInto(Window* w, HDC dc) {
  int W = w->Width(), H = w->Height();
  RECT all{0, 0, W, H};
  RECT client = ClientInWindow(w);
  SaveDC(dc);
  // The border fill below covers the whole window rectangle; without this exclusion it would wipe
  // out the client area.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  // Scroll bars and client edges are masked out of the styles so that the left measure is the
  // outer border alone.
  int border = FrameFor(w->style & ~(WS_HSCROLL | WS_VSCROLL), w->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)).left;
  RECT inner = all;
  if (border > 0) {
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    if (border == 1) {
      FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else {
      RECT e = all;
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    }
    InflateRect(&inner, -border, -border);
  }
  if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
    // The sunken edge encloses the client area together with its scroll bars. A client of {6, 26,
    // 180, 150} with a 16 pixel vertical bar and an edge of 2 gives {4, 24, 198, 152}.
    RECT e = client;
    int edge = (w->exStyle & WS_EX_CLIENTEDGE) ? Metric(SM_CXEDGE) : 1;
    if (w->style & WS_VSCROLL) e.right += Metric(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) e.bottom += Metric(SM_CYHSCROLL);
    InflateRect(&e, edge, edge);
    DrawEdge(dc, &e, (w->exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
  }
  RECT cap = CaptionRect(w);
  if (!IsRectEmpty(&cap)) {
    FillRect(dc, &cap, GetSysColorBrush(w->ncActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT text = cap;
    text.left += 4;
    RECT icon = CaptionButtonRect(w, HTSYSMENU);
    // The window's own small icon goes first, then the class's small icon, then the class's large
    // one scaled down.
    HICON ic = w->iconSmall ? w->iconSmall : (w->cls ? (w->cls->iconSm ? w->cls->iconSm : w->cls->icon) : nullptr);
    if (!IsRectEmpty(&icon) && ic) {
      DrawIconEx(dc, icon.left, icon.top, ic, icon.right - icon.left, icon.bottom - icon.top, 0, nullptr, DI_NORMAL);
      text.left = icon.right + 3;
    }
    // The title ends 2 pixels before the leftmost button present, and longer text gets an
    // ellipsis.
    for (LRESULT ht : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
      RECT b = CaptionButtonRect(w, ht);
      if (!IsRectEmpty(&b)) text.right = std::min(text.right, b.left - 2);
    }
    if (!w->text.empty() && text.right > text.left) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(w->ncActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      SelectObject(dc, oldFont);
    }
    for (LRESULT ht : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) DrawCaptionButton(w, dc, ht);
  }
  PaintScrollBars(w, dc);
  RestoreDC(dc, -1);
}

// The position travels in the high word of wParam and is cut to 16 bits: 70000 arrives as 4464. A
// window with a larger range reads the full value through SIF_TRACKPOS during the drag. The zero
// lParam marks a window's own bar as opposed to a scroll bar control.
void DoScroll(HWND hwnd, UINT msg, WORD code, int pos) {
  SendMessage(hwnd, msg, MAKEWPARAM(code, pos), 0);
}

}  // namespace

void PaintScrollBars(Window* w, HDC dc) {
  for (int bar : {SB_HORZ, SB_VERT})
    PaintBar(w, dc, bar, trackingWnd == w->handle && trackingBar == bar ? trackingPart : BarPart::None);
  RECT v = ScrollBarRect(w, SB_VERT), h = ScrollBarRect(w, SB_HORZ);
  // With both bars shown, neither of them paints the corner between them, so it is filled here.
  if (!IsRectEmpty(&v) && !IsRectEmpty(&h)) {
    RECT grip{v.left, h.top, v.right, h.bottom};
    FillRect(dc, &grip, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void PaintNonClient(Window* w, HRGN region) {
  if (!IsVisible(w)) return;
  // In WM_NCPAINT a region value of 1 means the entire frame and is no real handle, so it must not
  // reach GetDCEx as one.
  bool useRegion = region && reinterpret_cast<std::uintptr_t>(region) > 1;
  HDC dc = GetDCEx(w->handle, useRegion ? region : nullptr, DCX_WINDOW | DCX_USESTYLE | (useRegion ? DCX_INTERSECTRGN : 0));
  if (!dc) return;
  PaintFrameInto(w, dc);
  ReleaseDC(w->handle, dc);
}

// The caption changed (activation, text, a pressed button): only its band is
// painted again, so that a window painting its own scroll bars or frame
// parts keeps them.
void PaintCaption(Window* w) {
  RECT cap = CaptionRect(w);
  if (IsRectEmpty(&cap)) return;
  // The clip region is expected in screen coordinates, while CaptionRect is relative to the
  // window.
  POINT o = WindowOrigin(w);
  OffsetRect(&cap, o.x, o.y);
  HRGN band = CreateRectRgnIndirect(&cap);
  PaintNonClient(w, band);
  DeleteObject(band);
}

// The last position is the one that shows the final page: range 0..99 with page 10 ends at 90, so
// 95 becomes 90. When the page exceeds the range the upper bound would drop below min; the inner
// max keeps the clamp's bounds in order.
int ScrollPageClamp(const ScrollBarState& s, int pos) {
  int top = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
  return std::clamp(pos, s.min, std::max(s.min, top));
}

// Runs a nested message loop from the button press on a bar until the button is released, the
// capture is lost, WM_QUIT arrives or the window is destroyed. Arrows and page areas repeat by
// timer, while the thumb sends SB_THUMBTRACK and finally SB_THUMBPOSITION. The window's handlers
// run inside DoScroll and may destroy the window, so it is looked up by handle again after
// messages have been handled.
void TrackScrollBar(Window* w, int bar, POINT screenPt) {
  HWND h = w->handle;
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  POINT origin = WindowOrigin(w);
  POINT p{screenPt.x - origin.x, screenPt.y - origin.y};
  BarGeometry g = Geometry(w, bar);
  BarPart part = PartAt(g, p);
  if (part == BarPart::None) return;
  // PartAt reports arrows on a bar that can't scroll as well; pressing those does nothing.
  if ((part == BarPart::LineUp || part == BarPart::LineDown) && !g.scrollable) return;
  trackingWnd = h;
  trackingBar = bar;
  trackingPart = part;
  // The capture brings mouse messages here even outside the window. It is also the way to stop:
  // the loop ends once another window takes it.
  SetCapture(h);
  RepaintBar(w, bar);
  constexpr UINT_PTR kRepeatTimer = 0xFFFF7003;
  int startOffset = g.thumbPos;
  int startCoord = g.vertical ? p.y : p.x;
  int lastPos = w->bars[bar].pos;
  if (part == BarPart::Thumb) {
    // From here on Geometry and OwnGetScrollInfo report trackPos. It starts at the current
    // position so that the thumb doesn't jump when pressed.
    w->bars[bar].tracking = true;
    w->bars[bar].trackPos = lastPos;
  } else {
    SetTimer(h, kRepeatTimer, GetCaretBlinkTime(), nullptr);  // the first repeat waits a caret blink
    DoScroll(h, msg, CodeOf(part), 0);
  }
  TMsg m;
  while (Find(h) && GetCapture() == h) {
    if (!PumpOne(&m)) break;
    if (!Find(h)) return;
    if (m.message == WM_TIMER && m.hwnd == h && m.wParam == kRepeatTimer) {
      POINT now;
      GetCursorPos(&now);
      BarGeometry ng = Geometry(w, bar);
      // Setting the same timer again replaces its interval, so after the first longer wait the
      // repeats come every 50 ms.
      SetTimer(h, kRepeatTimer, 50, nullptr);
      // The geometry is fresh each time. Holding a page area therefore stops scrolling once the
      // thumb has arrived under the cursor, and resumes if the cursor moves off it.
      if (PartAt(ng, POINT{now.x - origin.x, now.y - origin.y}) == part) DoScroll(h, msg, CodeOf(part), 0);
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      if (part == BarPart::Thumb) {
        Window* cur = Find(h);
        if (!cur) return;
        // The window may change its range or page in answer to SB_THUMBTRACK, so the thumb is
        // measured again for each move.
        BarGeometry ng = Geometry(cur, bar);
        int coord = g.vertical ? m.pt.y - origin.y : m.pt.x - origin.x;
        int offset = std::clamp(startOffset + coord - startCoord, 0, std::max(0, ng.track - ng.thumb));
        const ScrollBarState& s = cur->bars[bar];
        int top = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
        // The reverse of the thumb placement in Geometry: offset 76 of 151 free pixels with a top
        // position of 90 gives 76 * 90 / 151, which rounds to 45.
        int pos = ng.track - ng.thumb > 0 ? s.min + MulDivInt(offset, top - s.min, ng.track - ng.thumb) : s.min;
        pos = std::clamp(pos, s.min, std::max(s.min, top));
        // Several pixels can stand for one position; the window hears of a move only when the
        // position really changes.
        if (pos != cur->bars[bar].trackPos) {
          cur->bars[bar].trackPos = pos;
          lastPos = pos;
          DoScroll(h, msg, SB_THUMBTRACK, pos);
          if (Window* again = Find(h)) RepaintBar(again, bar);
        }
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
    // Other mouse messages are swallowed while the bar is held, so that no window reacts to them.
    // The rest, such as painting and other timers, is dispatched and keeps the program alive.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
      continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (!Find(h)) return;
  KillTimer(h, kRepeatTimer);
  // Cleared before the closing messages, so that a repaint they cause already shows the bar
  // released.
  trackingWnd = nullptr;
  trackingPart = BarPart::None;
  trackingBar = -1;
  if (part == BarPart::Thumb) {
    // The thumb goes back to following pos before the final position is announced. A window that
    // doesn't set its position in answer sees the thumb return to where it was.
    w->bars[bar].tracking = false;
    DoScroll(h, msg, SB_THUMBPOSITION, lastPos);
  }
  if (Find(h)) DoScroll(h, msg, SB_ENDSCROLL, 0);
  if (GetCapture() == h) ReleaseCapture();
  if (Window* again = Find(h)) RepaintBar(again, bar);
}

// Runs a nested loop while a caption button is held, showing it pushed as long as the mouse is
// over it. The hit test goes through WM_NCHITTEST and not straight to DefaultHitTest, so a window
// with its own answer is respected.
void TrackCaptionButton(Window* w, LRESULT ht) {
  HWND h = w->handle;
  pressed = PressedButton{h, ht};
  SetCapture(h);
  PaintCaption(w);
  TMsg m;
  bool over = true;
  POINT releasePt{};
  while (Find(h) && GetCapture() == h) {
    if (!PumpOne(&m)) break;
    if (!Find(h)) break;
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      bool now = Send(w, WM_NCHITTEST, 0, PointToLParam(m.pt)) == ht;
      if (!Find(h)) break;
      // The caption is painted again only when the mouse enters or leaves the button, not on every
      // move.
      if (now != over) {
        over = now;
        pressed = over ? PressedButton{h, ht} : PressedButton{};
        PaintCaption(w);
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      over = Send(w, WM_NCHITTEST, 0, PointToLParam(m.pt)) == ht;
      releasePt = m.pt;
      break;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
      continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Reset before the window is looked up, so that no handle of a destroyed window stays behind as
  // the pressed one.
  pressed = PressedButton{};
  if (!Find(h)) return;
  if (GetCapture() == h) ReleaseCapture();
  PaintCaption(w);
  // Releasing the mouse away from the button drops the click.
  if (!over) return;
  WPARAM cmd = ht == HTCLOSE ? SC_CLOSE : ht == HTMINBUTTON ? SC_MINIMIZE
                                                             : ((w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE);
  // The command goes through WM_SYSCOMMAND and not directly to ShowWindow or DestroyWindow, which
  // lets the window's procedure handle or refuse it.
  Send(w, WM_SYSCOMMAND, cmd, PointToLParam(releasePt));
}

}  // namespace wsys

using namespace wsys;

// ---- Scroll bar API --------------------------------------------------------------------------------------------

namespace {
// The bar number is used as an index into the window's bars, so SB_CTL and SB_BOTH have to be
// turned away first.
bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// Shows or hides a bar to fit its new range, or else repaints it. Range 0..9 with page 10 fits
// completely and hides the bar. With keepShown (SIF_DISABLENOSCROLL) a visible bar stays and is
// drawn inactive, but a hidden one still appears when it is needed.
void AfterScrollChange(Window* w, int bar, bool redraw, bool rangeChanged, bool keepShown) {
  HWND h = w->handle;
  DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (rangeChanged) {
    const ScrollBarState& s = w->bars[bar];
    // The second condition covers a page of 0: range 0..0 would count one unit against a page of
    // none and look scrollable.
    bool needed = (s.max - s.min + 1) > static_cast<int>(s.page) && s.max > s.min;
    bool shown = (w->style & bit) != 0;
    if (needed != shown && !(keepShown && shown)) {
      ShowScrollBar(h, bar, needed);
      return;
    }
  }
  if (!redraw || !(w->style & bit) || !Find(h)) return;
  RepaintBar(w, bar);
}
}  // namespace

// Applies range, page and position in that order, because each is limited by the one before.
// Returns the position actually in effect, which may differ from the requested one, or 0 for a bad
// window, record or bar.
int wsys::OwnSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, bool redraw) {
  Window* w = Find(hwnd);
  if (!w || !si || !ValidBar(bar)) return 0;
  ScrollBarState& s = w->bars[bar];
  bool rangeChanged = false;
  if (si->fMask & SIF_RANGE) {
    rangeChanged = s.min != si->nMin || s.max != si->nMax;
    s.min = si->nMin;
    s.max = std::max(si->nMax, si->nMin);
  }
  if (si->fMask & SIF_PAGE) {
    rangeChanged = rangeChanged || s.page != si->nPage;
    // A page can't be larger than the range: 20 on range 0..9 is stored as 10.
    s.page = std::min<UINT>(si->nPage, static_cast<UINT>(s.max - s.min + 1));
  }
  if (si->fMask & SIF_POS) s.pos = si->nPos;
  // Done even if no position was passed, since a smaller range can leave the old one outside.
  // Position 90 with page 10 becomes 40 when the range shrinks to 0..49.
  s.pos = ScrollPageClamp(s, s.pos);
  AfterScrollChange(w, bar, redraw, rangeChanged, (si->fMask & SIF_DISABLENOSCROLL) != 0);
  return s.pos;
}

// Fills just the fields named in fMask and leaves the others as the caller had them. Outside a
// drag the track position equals the normal one.
bool wsys::OwnGetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  Window* w = Find(hwnd);
  if (!w || !si || !ValidBar(bar)) return false;
  const ScrollBarState& s = w->bars[bar];
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.min;
    si->nMax = s.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.page;
  if (si->fMask & SIF_POS) si->nPos = s.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.trackPos : s.pos;
  return true;
}

// Returns the previous position, unlike OwnSetScrollInfo, which returns the new one.
int wsys::OwnSetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
  Window* w = Find(hwnd);
  if (!w || !ValidBar(bar)) return 0;
  int old = w->bars[bar].pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  OwnSetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = Find(hwnd);
  return w && ValidBar(bar) ? w->bars[bar].pos : 0;
}

bool wsys::OwnSetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
  if (!Find(hwnd) || !ValidBar(bar)) return false;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  OwnSetScrollInfo(hwnd, bar, &si, redraw);
  return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  Window* w = Find(hwnd);
  if (!w || !ValidBar(bar)) return false;
  if (minPos) *minPos = w->bars[bar].min;
  if (maxPos) *maxPos = w->bars[bar].max;
  return true;
}

// Switches the style bits and has the frame calculated again. SWP_FRAMECHANGED is what makes the
// client area give up or regain the bar's space; with the bit alone, ScrollBarRect would place the
// bar where no room was made. Nothing happens when the style is already as wanted.
bool ShowScrollBar(HWND hwnd, int bar, bool show) {
  Window* w = Find(hwnd);
  if (!w) return false;
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : 0;
  if (!bits) return false;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return true;
  w->style = style;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Stores the arrow flags, which Geometry reads: ESB_DISABLE_BOTH makes the bar unscrollable. A bar
// that isn't shown has an empty rectangle, so the repaint draws nothing for it.
bool EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Window* w = Find(hwnd);
  if (!w) return false;
  for (int b : {SB_HORZ, SB_VERT})
    if (bar == SB_BOTH || static_cast<int>(bar) == b) {
      w->bars[b].disabledArrows = arrows;
      RepaintBar(w, b);
    }
  return true;
}

// ---- The default window procedure ---------------------------------------------------------------------------------

namespace {

void SetText(Window* w, LPCWSTR text) {
  w->text = text ? UnicodeString(text) : UnicodeString();
  if (w->IsTopLevel() && w->displayCreated) DisplayTitle(w);
}

// The size counts characters including the terminator, and the result doesn't: "Hello" into a size
// of 4 gives "Hel" and returns 3. A null buffer or zero size writes nothing.
LRESULT CopyText(const UnicodeString& text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<WideChar*>(buffer);
  if (!out || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// Renders the window into a foreign DC: frame, background, client content, then the children. Each
// step sends messages that may destroy the window, hence the lookups in between.
void Print(Window* w, HDC dc, LPARAM flags) {
  HWND h = w->handle;
  if ((flags & PRF_CHECKVISIBLE) && !IsVisible(w)) return;
  if (flags & PRF_NONCLIENT) PaintFrameInto(w, dc);
  RECT c = ClientInWindow(w);
  if (flags & (PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN)) {
    int saved = SaveDC(dc);
    POINT old;
    // When the frame is printed too, the DC's origin is the window corner and has to move to the
    // client corner. Otherwise the caller's origin already stands for the client area.
    if (flags & PRF_NONCLIENT) OffsetViewportOrgEx(dc, c.left, c.top, &old);
    if (flags & PRF_ERASEBKGND) Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (Find(h) && (flags & PRF_CLIENT)) Send(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    if (Find(h) && (flags & PRF_CHILDREN)) {
      // Handles are collected first because a child's WM_PRINT may change the child list. They are
      // taken from the back of the list, so that children nearer its front are drawn later and end
      // up on top.
      std::vector<HWND> kids;
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if ((*it)->style & WS_VISIBLE) kids.push_back((*it)->handle);
      for (HWND k : kids) {
        Window* child = Find(k);
        if (!child) continue;
        int s = SaveDC(dc);
        POINT o;
        OffsetViewportOrgEx(dc, child->rect.left, child->rect.top, &o);
        IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
        // Children print themselves completely, whatever parts were asked of the parent.
        // PRF_CHILDREN stays in the flags, so the grandchildren follow in the same way.
        Send(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
        RestoreDC(dc, s);
      }
    }
    RestoreDC(dc, saved);
  }
}

// Sets the colours for a control and returns the background brush. It is a system brush, so the
// receiver must not delete it.
LRESULT ColorMessage(HDC dc, int text, int back) {
  SetTextColor(dc, GetSysColor(text));
  SetBkColor(dc, GetSysColor(back));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

// Changes this window's bits and hands the message down to each child, whose default handling does
// the same, so the state spreads over the whole subtree.
void UpdateUiState(Window* w, WORD action, WORD bits) {
  if (action == UIS_SET)
    w->uiState |= bits;
  else if (action == UIS_CLEAR)
    w->uiState &= static_cast<WORD>(~bits);
  std::vector<HWND> kids;
  for (Window* c : w->children) kids.push_back(c->handle);
  for (HWND k : kids) SendMessage(k, WM_UPDATEUISTATE, MAKEWPARAM(action, bits), 0);
}

}  // namespace

// Answers whatever a window's own procedure leaves over. Much of it works by sending further
// messages (WM_SYSCOMMAND, WM_CONTEXTMENU, WM_SIZE), so a window can step in at each stage. Such a
// message may destroy the window, which is why hwnd is looked up again before w is used
// afterwards.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w || w->desktop || w->messageRoot) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      // The name can be a resource number in place of a pointer, and reading that as text would
      // access an invalid address.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(w, cs->lpszName);
      // A zero answer would make the creation of the window fail.
      return 1;
    }
    case WM_NCCALCSIZE: {
      // In both forms the window rectangle comes in and is replaced in place by the client
      // rectangle; wParam only tells which record lParam points to.
      if (wParam) {
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        if (p) p->rgrc[0] = DefaultClientRect(w->style, w->exStyle, p->rgrc[0]);
      } else if (auto* r = reinterpret_cast<RECT*>(lParam)) {
        *r = DefaultClientRect(w->style, w->exStyle, *r);
      }
      return 0;
    }
    case WM_NCHITTEST: return DefaultHitTest(w, PointFromLParam(lParam));
    case WM_NCPAINT: PaintNonClient(w, reinterpret_cast<HRGN>(wParam)); return 0;
    case WM_NCACTIVATE:
      w->ncActive = wParam != 0;
      // WS_CAPTION consists of two bits, one of them WS_BORDER, so testing for non-zero would take
      // a merely bordered window for one with a caption.
      if (IsVisible(w) && (w->style & WS_CAPTION) == WS_CAPTION) PaintCaption(w);
      return 1;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      // The parents are asked first, up to the top-level window, and the first non-zero answer
      // stands.
      if (w->IsChild() && w->parent && !w->parent->desktop) {
        LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      if (w->IsChild() && w->parent && !w->parent->desktop)
        if (Send(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
      // Asked on behalf of a child: the child's own cursor decides.
      if (reinterpret_cast<HWND>(wParam) != hwnd) return 0;
      // Hit codes can be negative. HTERROR is -2 and arrives as 0xFFFE in the low word, so it
      // needs the signed cast to match its case.
      auto ht = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      switch (ht) {
        case HTCLIENT:
          if (w->cls && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return 1;
          }
          return 0;
        case HTLEFT:
        case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return 1;
        case HTTOP:
        case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return 1;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); return 1;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); return 1;
        case HTERROR:
          {
            WORD m = HIWORD(static_cast<std::uintptr_t>(lParam));
            if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
          }
          return 0;
        default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return 1;
      }
    }
    case WM_NCLBUTTONDOWN: {
      switch (static_cast<LRESULT>(wParam)) {
        case HTCAPTION:
          // Activation runs handlers that may destroy the window, so it is looked up before the
          // move begins.
          if (w->IsTopLevel() && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
          if (Find(hwnd)) Send(w, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
          return 0;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          // Hit codes and WMSZ_* edges run in the same order, so an offset converts them:
          // HTBOTTOMRIGHT, 17, becomes 17 - 10 + 1 = 8, WMSZ_BOTTOMRIGHT. The result sits in the
          // low four bits of the command.
          Send(w, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(static_cast<LRESULT>(wParam) - HTLEFT + WMSZ_LEFT), lParam);
          return 0;
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTCLOSE: TrackCaptionButton(w, static_cast<LRESULT>(wParam)); return 0;
        case HTVSCROLL: Send(w, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lParam); return 0;
        case HTHSCROLL: Send(w, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lParam); return 0;
        default: return 0;
      }
    }
    case WM_NCLBUTTONDBLCLK:
      switch (static_cast<LRESULT>(wParam)) {
        case HTCAPTION:
          if (w->style & (WS_MAXIMIZE | WS_MINIMIZE))
            Send(w, WM_SYSCOMMAND, SC_RESTORE, lParam);
          else if (w->style & WS_MAXIMIZEBOX)
            Send(w, WM_SYSCOMMAND, SC_MAXIMIZE, lParam);
          return 0;
        case HTSYSMENU:
          if (w->style & WS_SYSMENU) Send(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
          return 0;
        case HTVSCROLL:
        // The second press of a quick pair arrives as a double click; treating it as a plain press
        // keeps fast clicking on an arrow from losing steps.
        case HTHSCROLL: return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        default: return 0;
      }
    case WM_NCRBUTTONUP: Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam); return 0;
    case WM_RBUTTONUP: {
      POINT pt = PointFromLParam(lParam);
      // WM_CONTEXTMENU carries screen coordinates, while button messages in the client area carry
      // client ones.
      ClientToScreen(hwnd, &pt);
      Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), PointToLParam(pt));
      return 0;
    }
    case WM_CONTEXTMENU: {
      // wParam is passed on unchanged, so the parent still learns which window was clicked.
      if (w->IsChild() && w->parent && !w->parent->desktop) return Send(w->parent, WM_CONTEXTMENU, wParam, lParam);
      LRESULT ht = (w->style & WS_SYSMENU) ? Send(w, WM_NCHITTEST, 0, lParam) : HTNOWHERE;
      if (Find(hwnd) && (ht == HTCAPTION || ht == HTSYSMENU)) TrackSystemMenu(w, PointFromLParam(lParam));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (w->IsChild() && w->parent && !w->parent->desktop) return Send(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND: {
      POINT pt = PointFromLParam(lParam);
      // A zero lParam means that no point came with the command, as with Alt+F4 below, so the
      // cursor's position is used.
      if (lParam == 0) GetCursorPos(&pt);
      // The low four bits hold the edge or hit code added by WM_NCLBUTTONDOWN and are masked off
      // to find the command. SizeLoop gets the whole wParam.
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: SizeLoop(w, wParam, pt); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_CLOSE: Send(w, WM_CLOSE, 0, 0); return 0;
        case SC_VSCROLL: TrackScrollBar(w, SB_VERT, pt); return 0;
        case SC_HSCROLL: TrackScrollBar(w, SB_HORZ, pt); return 0;
        case SC_KEYMENU:
          // Alt+Space: the system menu below the caption's left end.
          if (lParam == u' ' && (w->style & WS_SYSMENU) && w->IsTopLevel()) {
            RECT cap = CaptionRect(w);
            POINT o = WindowOrigin(w);
            TrackSystemMenu(w, POINT{o.x + cap.left, o.y + cap.bottom});
          }
          return 0;
        default: return 0;
      }
    }
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) {
        // The key reaches the focused control, but the command is meant for the top-level window
        // around it.
        Window* top = TopLevelOf(w);
        if (top) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (wParam == u' ' && (lParam & KF_ALTDOWN_BIT)) {
        Window* top = TopLevelOf(w);
        if (top) Send(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(u' '));
      }
      return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_ERASEBKGND:
      if (!w->cls || !w->cls->background) return 0;
      EraseBackground(w, reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint pair validates the update region; without it WM_PAINT would be generated
      // again and again.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINT: Print(w, reinterpret_cast<HDC>(wParam), lParam); return 0;
    case WM_PRINTCLIENT: return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Size limits apply to sizable windows and to plain overlapped ones, but not while maximized
      // or minimized, when the size isn't the user's choice.
      if (wp && !(wp->flags & SWP_NOSIZE) && ((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD))) &&
          !(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        MINMAXINFO mmi{};
        mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
        Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        wp->cx = std::min<int>(wp->cx, mmi.ptMaxTrackSize.x);
        wp->cy = std::min<int>(wp->cy, mmi.ptMaxTrackSize.y);
        if (!(w->style & WS_MINIMIZE)) {
          // The minimum is itself capped by the maximum, so the maximum wins if they conflict:
          // with minimum 112 and maximum 100, a width of 50 becomes 100.
          wp->cx = std::max<int>(wp->cx, std::min<int>(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
          wp->cy = std::max<int>(wp->cy, std::min<int>(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // WM_MOVE and WM_SIZE originate here. A window that handles WM_WINDOWPOSCHANGED without
      // passing it on gets neither from this path.
      if (!(wp->flags & SWP_NOCLIENTMOVE)) Send(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
      if (Find(hwnd) && !(wp->flags & SWP_NOCLIENTSIZE)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        RECT c = ClientRectOf(w);
        Send(w, WM_SIZE, kind, MAKELPARAM(c.right, c.bottom));
      }
      return 0;
    }
    case WM_SETTEXT:
      SetText(w, reinterpret_cast<LPCWSTR>(lParam));
      if ((w->style & WS_CAPTION) == WS_CAPTION && IsVisible(w)) PaintCaption(w);
      return 1;
    case WM_GETTEXT: return CopyText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETREDRAW:
      // Flips the visible bit directly, without the messages or the repaint of ShowWindow. Turning
      // drawing on again doesn't redraw what changed meanwhile; that is left to the caller.
      if (wParam) {
        w->style |= WS_VISIBLE;
      } else {
        w->style &= ~WS_VISIBLE;
      }
      return 0;
    case WM_SHOWWINDOW: return 0;
    case WM_GETMINMAXINFO: return 0;
    case WM_QUERYUISTATE: return w->uiState;
    case WM_CHANGEUISTATE:
      // A change request climbs to the top-level window first and then comes down as
      // WM_UPDATEUISTATE, so that all controls in the window agree.
      if (w->IsChild() && w->parent && !w->parent->desktop) return Send(w->parent, msg, wParam, lParam);
      if (LOWORD(wParam) == UIS_INITIALIZE) {
        UpdateUiState(w, UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL);
        return 0;
      }
      Send(w, WM_UPDATEUISTATE, wParam, lParam);
      return 0;
    case WM_UPDATEUISTATE: {
      WORD action = LOWORD(wParam), bits = HIWORD(wParam);
      if (action == UIS_INITIALIZE) {
        action = UIS_SET;
        bits = UISF_HIDEFOCUS | UISF_HIDEACCEL;
      }
      UpdateUiState(w, action, bits);
      return 0;
    }
    case WM_SETICON: {
      // The previous icon is returned and not destroyed; it remains the caller's to deal with.
      HICON old = wParam ? w->iconBig : w->iconSmall;
      if (wParam)
        w->iconBig = reinterpret_cast<HICON>(lParam);
      else
        w->iconSmall = reinterpret_cast<HICON>(lParam);
      if (w->IsTopLevel()) DisplayIcon(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? w->iconBig : w->iconSmall);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return ColorMessage(reinterpret_cast<HDC>(wParam), COLOR_WINDOWTEXT, COLOR_BTNFACE);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return ColorMessage(reinterpret_cast<HDC>(wParam), COLOR_WINDOWTEXT, COLOR_WINDOW);
    case WM_CTLCOLORSCROLLBAR: return ColorMessage(reinterpret_cast<HDC>(wParam), COLOR_WINDOWTEXT, COLOR_SCROLLBAR);
    default: return 0;
  }
}
