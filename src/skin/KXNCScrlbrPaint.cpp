// Geometry and painting of the skinned non-client scroll bars.
#include <algorithm>

#include "skin/KXCommon.h"
#include "skin/KXNCScrlbr.h"
#include "platform/gdi/GdiOffScreen.h"

namespace {

// The thumb never gets shorter than this, whatever the page.
constexpr int kMinThumb = 16;
// A bar longer than this is not painted.
constexpr int kMaxBarSize = 10000;

// Parts of the "ScrollBar" item for one bar.
struct TBarParts {
  // Part indexes within the skin item. "First" is the left or top end and "second" the right or
  // bottom end; the constants below are positional, so they must keep this field order.
  int firstButton, thumb, secondButton, track, firstGlyph, secondGlyph, thumbGlyph;
};
constexpr TBarParts kHorzParts{0, 1, 2, 3, 4, 5, 6};
constexpr TBarParts kVertParts{7, 8, 9, 10, 11, 12, 13};

}  // namespace

// Example: length 200, system arrow 17, range 0 to 99, page 10, position 30. The track is 166, the
// thumb MulDiv(10, 166, 100) = 17, the free way 149 and the offset MulDiv(30, 149, 90) = 50.
void CalcNCBarMetrics(TNCBarMetrics& m, int barLength, int sysArrowSize, int sysThumbSize, const SCROLLINFO& info,
                      bool tracking) {
  m.SysArrowSize = sysArrowSize;
  // On a bar shorter than two arrows the arrows share it: length 20 gives two arrows of 10 and no
  // track.
  m.ArrowLength = std::min(sysArrowSize, barLength / 2);
  m.TrackLength = std::max(0, barLength - 2 * sysArrowSize);
  m.Info = info;
  const int range = info.nMax - info.nMin + 1;
  const int page = static_cast<int>(info.nPage);
  // A page of 0 means the window gave no page size, so the system's fixed thumb length is used.
  m.ThumbLength = page ? std::max(MulDiv(page, m.TrackLength, range), kMinThumb) : sysThumbSize;
  // In a track shorter than the minimum, the thumb takes all of it and has no way to move.
  m.ThumbLength = std::min(m.ThumbLength, m.TrackLength);
  m.Scrollable = range > 0 && range >= page;
  const int pos = tracking ? info.nTrackPos : info.nPos;
  // This case must stay apart: the other branch divides by range - page.
  if (range == page) {
    // Nothing to scroll: the thumb fills the track but one pixel, so that it shows.
    m.ThumbOffset = 0;
    // PaintBar leaves out a thumb as long as the track, hence the missing pixel.
    m.ThumbLength = std::max(0, m.ThumbLength - 1);
  } else {
    const int free = m.TrackLength - m.ThumbLength;
    m.ThumbOffset = std::clamp(MulDiv(pos - info.nMin, free, range - page), 0, std::max(0, free));
  }
}

// Each test relies on the ones before it having failed. With the metrics of the example above,
// 0-16 is LineUp, 17-66 PageUp, 67-83 Thumb, 84-182 PageDown and 183-199 LineDown. A negative c
// also counts as LineUp, so the caller has to check that the point is on the bar.
TNCBarHit NCBarHitTest(const TNCBarMetrics& m, int c) {
  const int arrow = m.ArrowLength;
  if (c < arrow) return TNCBarHit::LineUp;
  if (c < arrow + m.ThumbOffset) return TNCBarHit::PageUp;
  if (c < arrow + m.ThumbOffset + m.ThumbLength) return TNCBarHit::Thumb;
  if (c < arrow + m.TrackLength) return TNCBarHit::PageDown;
  if (c < 2 * arrow + m.TrackLength) return TNCBarHit::LineDown;
  return TNCBarHit::None;
}

// The inverse of the offset calculation in CalcNCBarMetrics: there position 30 gave offset 50, and
// here offset 50 gives MulDiv(50, 90, 149) = 30.
int NCThumbDragPosition(const TNCBarMetrics& m, int& offset) {
  const SCROLLINFO& si = m.Info;
  const int free = m.TrackLength - m.ThumbLength;
  // The highest position that still shows a full page: 99 - (10 - 1) = 90.
  const int top = si.nMax - (si.nPage ? static_cast<int>(si.nPage) - 1 : 0);
  offset = std::max(0, offset);
  int pos;
  // With no free way this test fails for every offset, which also keeps a zero divisor out of
  // MulDiv.
  if (offset < free) {
    pos = si.nMin + MulDiv(offset, top - si.nMin, free);
  } else {
    offset = std::max(0, free);
    pos = top;
  }
  // A page larger than the range puts top below nMin.
  return std::max(pos, si.nMin);
}

void TNCScrollBar::Layout() {
  if (!handle_) return;
  style_ = static_cast<DWORD>(GetWindowLong(handle_, GWL_STYLE));
  exStyle_ = static_cast<DWORD>(GetWindowLong(handle_, GWL_EXSTYLE));
  RECT cr{};
  GetClientRect(handle_, &cr);
  TRect client(cr);
  ClientRectToWindowRect(handle_, client);
  horzRect_ = TRect();
  vertRect_ = TRect();
  gripRect_ = TRect();
  // The bars lie outside the client area, directly against its edge, so their rectangles follow
  // from the client rectangle and the system bar sizes.
  if (style_ & WS_HSCROLL)
    horzRect_ = TRect(client.Left, client.Bottom, client.Right, client.Bottom + GetSystemMetrics(SM_CYHSCROLL));
  if (style_ & WS_VSCROLL) {
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    vertRect_ = (exStyle_ & WS_EX_LEFTSCROLLBAR) ? TRect(client.Left - width, client.Top, client.Left, client.Bottom)
                                                   : TRect(client.Right, client.Top, client.Right + width, client.Bottom);
  }
  gripShown_ = !horzRect_.IsEmpty() && !vertRect_.IsEmpty();
  if (gripShown_) {
    gripRect_ = TRect(vertRect_.Left, horzRect_.Top, vertRect_.Right, horzRect_.Bottom);
  } else if (addSizeGrid_ && !vertRect_.IsEmpty()) {
    // The square at the bottom of the bar becomes the grip.
    const int top = std::max<int>(0, vertRect_.Bottom - vertRect_.Width());
    gripRect_ = TRect(vertRect_.Left, top, vertRect_.Right, vertRect_.Bottom);
    // Keeps the bar from getting a negative height when it is shorter than it is wide; it is then
    // empty.
    vertRect_.Bottom = std::max(vertRect_.Top, static_cast<LONG>(top));
    gripShown_ = true;
  }
  // Built only after the grip has been cut off, so that the vertical metrics use the shortened
  // bar.
  const struct {
    int bar;
    int length;
    int arrow, thumb;
    DWORD style;
  } bars[] = {
      {SB_HORZ, horzRect_.Width(), GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CXHTHUMB), WS_HSCROLL},
      {SB_VERT, vertRect_.Height(), GetSystemMetrics(SM_CYVSCROLL), GetSystemMetrics(SM_CYVTHUMB), WS_VSCROLL},
  };
  for (const auto& b : bars) {
    if (thumbTracking_ && b.bar == dragBar_) continue;  // the drag decides the thumb
    TNCBarMetrics& m = Metrics(b.bar);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    if (!ReadScrollInfo(handle_, b.bar, &si)) si = SCROLLINFO{};
    // An absent bar has length 0, so its arrows, track and thumb all come out as 0.
    CalcNCBarMetrics(m, std::max(0, b.length), b.arrow, b.thumb, si, false);
    m.StyleBit = b.style;
  }
}

// Needs barItem_ to be set, since PaintBar uses it directly.
void TNCScrollBar::PaintNonClient(HDC dc, const TRect& window) {
  Layout();
  if (horzRect_.IsEmpty() && vertRect_.IsEmpty()) return;
  PaintBar(dc, SB_HORZ, window);
  PaintBar(dc, SB_VERT, window);
  if (gripShown_) PaintGrip(dc);
}

// Draws track, buttons, glyphs and thumb in that order into an off-screen bitmap, then copies it
// to dc in one step, so no half-drawn bar shows.
void TNCScrollBar::PaintBar(HDC dc, int bar, const TRect& window) {
  const bool horz = bar == SB_HORZ;
  const TRect r = horz ? horzRect_ : vertRect_;
  if (r.IsEmpty() || r.Left < window.Left || r.Top < window.Top || r.Right > window.Right ||
      r.Bottom > window.Bottom || r.Width() > kMaxBarSize || r.Height() > kMaxBarSize)
    return;
  const int w = r.Width(), h = r.Height();
  TOffScreenDib off(w, h);
  if (!off.Ok()) return;
  // The bar is composed over what the window shows there, for parts with alpha.
  BitBlt(off.dc, 0, 0, w, h, dc, r.Left, r.Top, SRCCOPY);
  const TBarParts& parts = horz ? kHorzParts : kVertParts;
  const TNCBarMetrics& m = Metrics(bar);
  const TRect local(0, 0, w, h);
  if (TSkinItemState* track = barItem_->GetPartState(parts.track, 0)) track->DrawDC(off.dc, local);

  const int length = horz ? w : h;
  // Gives the same length as ArrowLength in the metrics, so what is drawn matches what
  // NCBarHitTest reports.
  const int arrow = length < 2 * m.SysArrowSize ? length / 2 : m.SysArrowSize;
  const TRect first = horz ? TRect(0, 0, arrow, h) : TRect(0, 0, w, arrow);
  const TRect second = horz ? TRect(w - arrow, 0, w, h) : TRect(0, h - arrow, w, h);
  const TNCScrollElement firstElement = horz ? TNCScrollElement::LeftArrow : TNCScrollElement::UpArrow;
  const TNCScrollElement secondElement = horz ? TNCScrollElement::RightArrow : TNCScrollElement::DownArrow;
  // A button and its glyph are drawn with the same element, so they change look together.
  auto drawPart = [&](int part, const TRect& rect, TNCScrollElement element, bool centred) {
    TSkinItemState* s = barItem_->SelectPartState(part, m.Scrollable, hot_ == element, pressed_ == element);
    if (s) s->DrawDC(off.dc, rect, 0, spAll, nullptr, centred, centred);
  };
  drawPart(parts.firstButton, first, firstElement, false);
  drawPart(parts.firstGlyph, first, firstElement, true);
  drawPart(parts.secondButton, second, secondElement, false);
  drawPart(parts.secondGlyph, second, secondElement, true);

  if (m.Scrollable && m.TrackLength > 0 && m.ThumbLength < m.TrackLength) {
    // ThumbOffset counts from the start of the track, which begins after the first arrow.
    const int start = arrow + m.ThumbOffset;
    const TRect thumb = horz ? TRect(start, 0, start + m.ThumbLength, h) : TRect(0, start, w, start + m.ThumbLength);
    const TNCScrollElement element = horz ? TNCScrollElement::HorzThumb : TNCScrollElement::VertThumb;
    drawPart(parts.thumb, thumb, element, false);
    drawPart(parts.thumbGlyph, thumb, element, true);
  }
  BitBlt(dc, r.Left, r.Top, w, h, off.dc, 0, 0, SRCCOPY);
}

void TNCScrollBar::PaintGrip(HDC dc) {
  const TRect g = gripRect_;
  if (g.IsEmpty()) return;
  TSkinItemState* back = gripItem_ ? gripItem_->SelectPartState(0, enabled_, gripHot_, false) : nullptr;
  if (!back || !back->DrawDC(dc, g)) PaintBackground(dc, g);
  // Without a sizable corner the square stays plain background.
  if (!addSizeGrid_ && !AtSizableCorner()) return;
  TSkinItemState* glyph = gripItem_ ? gripItem_->SelectPartState(1, enabled_, gripHot_, false) : nullptr;
  if (glyph && glyph->GetWidth() > 0 && glyph->GetHeight() > 0) {
    glyph->DrawDC(dc, TRect(g.Right - glyph->GetWidth(), g.Bottom - glyph->GetHeight(), g.Right, g.Bottom));
    return;
  }
  RECT r = g;
  // Without a usable skin glyph the system's grip is drawn, mirrored when the vertical bar is on
  // the left.
  DrawFrameControl(dc, &r, DFC_SCROLL, (exStyle_ & WS_EX_LEFTSCROLLBAR) ? DFCS_SCROLLSIZEGRIPRIGHT : DFCS_SCROLLSIZEGRIP);
}

// The grip sits in the corner of the first window up the parent chain with a
// sizing border: its own client corner for the window itself, the corner of
// the client area for an ancestor.
bool TNCScrollBar::AtSizableCorner() const {
  RECT wr{};
  if (!GetWindowRect(handle_, &wr)) return false;
  for (HWND w = handle_; w;) {
    const auto style = static_cast<DWORD>(GetWindowLong(w, GWL_STYLE));
    if (style & WS_THICKFRAME) {
      RECT c{};
      GetClientRect(w, &c);
      MapWindowPoints(w, nullptr, &c);
      // gripRect_ is relative to the window, so adding the window's origin gives screen
      // coordinates. The window's own client area ends where the grip begins; an ancestor's must
      // end at the grip's far corner.
      if (w == handle_) return c.right == gripRect_.Left + wr.left && c.bottom == gripRect_.Top + wr.top;
      return c.right == gripRect_.Right + wr.left && c.bottom == gripRect_.Bottom + wr.top;
    }
    // Only child windows are followed upwards, because GetParent returns the owner for a popup.
    w = (style & WS_CHILD) ? GetParent(w) : nullptr;
  }
  return false;
}
