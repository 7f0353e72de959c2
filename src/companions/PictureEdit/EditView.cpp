// The picture-editing library's view (see EditView.h).
#include "companions/PictureEdit/EditView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/ObjectWindowClass.h"

namespace pe {

namespace {

// Shows the open picture in a child window and turns mouse and key input into changes of the crop
// frame, the red-eye regions and the pan position. Painting and input both start from Layout(),
// which works out scale and offset afresh from the document, the shared view state and the client
// size, so what is drawn and what is hit agree. A press picks a drag kind and records where it
// began, moves compute from that start, and the release ends the drag and reports region changes.
// Frame and regions are stored in source pixels and converted to output pixels for drawing and hit
// testing.
constexpr int kHandle = 7;        // handle squares, view pixels
constexpr int kGrip = 6;          // how near a handle a press takes it
constexpr double kMinCrop = 8;    // output pixels
constexpr std::uint32_t kFrame = 0xFFFFFFFFu, kHandleFill = 0xFFFFFFFFu, kHandleEdge = 0xFF202020u;
constexpr std::uint32_t kMark = 0xFFFFD800u, kMarkChosen = 0xFF30E0FFu, kBackground = 0xFF000000u;

using TViewClass = TObjectWindowClass<TEditView>;

// Zero stands for a free crop, and callers test for aspect > 0 before dividing by it.
double AspectOf(int cropType) { return cropType == 1 ? 16.0 / 9 : cropType == 2 ? 4.0 / 3 : 0; }

// Takes two opposite corners in either order. Turns and flips can swap a rectangle's corners, so
// the conversions below end here to keep Left <= Right and Top <= Bottom.
TRectF Normalized(double x0, double y0, double x1, double y1) {
  return {float(std::min(x0, x1)), float(std::min(y0, y1)), float(std::max(x0, x1)), float(std::max(y0, y1))};
}

// ---- Drawing into the composed picture -----------------------------------------------------
void Put(TPicture& p, int x, int y, std::uint32_t c) {
  // Clipping happens per pixel, so marks may run past the view's edges without their callers
  // checking.
  if (x >= 0 && y >= 0 && x < p.Width && y < p.Height) p.Pixels[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)] = c;
}

// Right and bottom are drawn too, so callers with a half-open rectangle pass r - 1 and b - 1.
// Dashes are three pixels on and three off, counted from the view's origin and not from the
// rectangle's corner.
void FrameRect(TPicture& p, int l, int t, int r, int b, std::uint32_t c, bool dashed = false) {
  for (int x = l; x <= r; ++x)
    if (!dashed || (x / 3) % 2 == 0) Put(p, x, t, c), Put(p, x, b, c);
  for (int y = t; y <= b; ++y)
    if (!dashed || (y / 3) % 2 == 0) Put(p, l, y, c), Put(p, r, y, c);
}

// Both ends are included: a handle centred on p runs from p - 3 to p + 3, which makes seven
// pixels.
void FillRectPx(TPicture& p, int l, int t, int r, int b, std::uint32_t c) {
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) Put(p, x, y, c);
}

void Ellipse(TPicture& p, double l, double t, double r, double b, std::uint32_t c) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::max(1.0, (r - l) / 2), ry = std::max(1.0, (b - t) / 2);
  // The number of points grows with the size to keep the outline closed: a circle of radius 20
  // gets 160 points for a circumference of about 126 pixels.
  const int steps = int(std::max(16.0, 4 * (rx + ry)));
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * M_PI * i / steps;
    Put(p, int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a))), c);
  }
}

// Right and bottom are excluded here, unlike in FrameRect, so neighbouring bands can share an edge
// value without darkening a row or column twice.
void Darken(TPicture& p, int l, int t, int r, int b) {
  for (int y = std::max(0, t); y < std::min(p.Height, b); ++y)
    for (int x = std::max(0, l); x < std::min(p.Width, r); ++x) {
      std::uint32_t& v = p.Pixels[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)];
      // The shift halves all channels at once, and the mask drops the bit each one receives from
      // its neighbour. 0xFF804020 becomes 0xFF402010, with alpha kept.
      v = (v & 0xFF000000u) | ((v >> 1) & 0x007F7F7Fu);
    }
}

// MouseMove depends on this order: below 4 is a corner, 0 and 3 lie on the left, 0 and 1 on the
// top, 4 and 6 move a horizontal edge, and 5 and 7 a vertical one.
void HandlePoints(const TRectF& r, POINT (&pts)[8]) {
  const int l = int(std::lround(r.Left)), t = int(std::lround(r.Top)), rr = int(std::lround(r.Right)),
            b = int(std::lround(r.Bottom)), mx = (l + rr) / 2, my = (t + b) / 2;
  const POINT all[8] = {{l, t}, {rr, t}, {rr, b}, {l, b}, {mx, t}, {rr, my}, {mx, b}, {l, my}};
  std::copy(std::begin(all), std::end(all), pts);
}

}  // namespace

TRectF DefaultCropRect(const TPictureDocument& doc, const TEdits& edits, int type) {
  // Asks for the uncropped geometry at scale 1, so an existing crop does not limit the new frame
  // while the turn still counts. A 16:9 frame is therefore wide as the user sees the picture, even
  // when it is turned.
  const TOutputGeometry g = doc.Geometry(edits, true, 1);
  const double w = g.FullWidth, h = g.FullHeight;
  const double aspect = AspectOf(type);
  TRectF out;
  if (aspect > 0) {
    // In a 1600 x 1200 picture 16:9 gives cw = min(1600, 2133) = 1600 and ch = 900, so the frame
    // runs from y = 150 to y = 1050.
    const double cw = std::min(w, h * aspect), ch = cw / aspect;
    out = Normalized((w - cw) / 2, (h - ch) / 2, (w + cw) / 2, (h + ch) / 2);
  } else {
    out = Normalized(w * 0.1, h * 0.1, w * 0.9, h * 0.9);
  }
  double ax = 0, ay = 0, bx = 0, by = 0;
  g.ToSource(out.Left, out.Top, ax, ay);
  g.ToSource(out.Right, out.Bottom, bx, by);
  return Normalized(ax, ay, bx, by);
}

TEditView::TEditView(TPictureDocument& document, TViewState& state) : doc_(document), state_(state) {
  TViewClass::AddObject();
}

TEditView::~TEditView() {
  // Destroying a parent window destroys its children too, so the handle may already be dead here.
  if (hwnd_ && IsWindow(hwnd_)) {
    // Detached first, because DestroyWindow sends messages to the window while this object is
    // being torn down.
    TViewClass::Detach(hwnd_);
    DestroyWindow(hwnd_);
  }
  TViewClass::RemoveObject();
}

bool TEditView::Create(HWND parent, int x, int y, int width, int height) {
  if (!parent || !IsWindow(parent) || !TViewClass::Register()) return false;
  hwnd_ = CreateWindowEx(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, std::max(0, width),
                         std::max(0, height), parent, nullptr, nullptr, nullptr);
  if (!hwnd_) return false;
  parent_ = parent;
  // The object is attached only once the window exists, so messages sent during creation come too
  // early for HandleMessage, and hwnd_ is not set by then either.
  TViewClass::Attach(hwnd_, this);
  return true;
}

void TEditView::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TEditView::Post(UINT msg, WPARAM wParam, LPARAM lParam) const {
  // Posted and not sent, so the parent acts after the current handler has returned and cannot
  // change the state in the middle of it.
  if (parent_) PostMessage(parent_, msg, wParam, lParam);
}

TEdits TEditView::Shown() const { return doc_.Edits(); }

TViewLayout TEditView::Layout() const {
  TViewLayout l;
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  const int cw = client.right, ch = client.bottom;
  // The default layout returned here has zero offsets and no fitted geometry, so callers check for
  // an open picture themselves.
  if (!doc_.IsOpen() || cw <= 0 || ch <= 0) return l;
  const TOutputGeometry fit = doc_.FitGeometry(doc_.Edits(), state_.CropEditing, cw, ch);
  // Zoom is relative to the fitted size: 100 fits the whole picture into the client area, and 200
  // doubles that scale.
  l.Geometry = doc_.Geometry(doc_.Edits(), state_.CropEditing, fit.Scale * std::clamp(state_.Zoom, 100, 500) / 100.0);
  const int fw = l.Geometry.FullWidth, fh = l.Geometry.FullHeight;
  // A picture narrower than the view is centred. A wider one is placed so that PanX falls
  // mid-view, clamped so no gap opens at an edge: with fw = 1600, cw = 800 and PanX = 0.5 the
  // offset is -(800 - 400) = -400.
  l.OffsetX = fw <= cw ? (cw - fw) / 2 : -std::clamp(int(std::lround(state_.PanX * fw - cw / 2.0)), 0, fw - cw);
  l.OffsetY = fh <= ch ? (ch - fh) / 2 : -std::clamp(int(std::lround(state_.PanY * fh - ch / 2.0)), 0, fh - ch);
  return l;
}

TRectF TEditView::PendingInOutput(const TViewLayout& l) const {
  double ax = 0, ay = 0, bx = 0, by = 0;
  l.Geometry.FromSource(state_.Pending.Left, state_.Pending.Top, ax, ay);
  l.Geometry.FromSource(state_.Pending.Right, state_.Pending.Bottom, bx, by);
  return Normalized(ax, ay, bx, by);
}

// Inverse of PendingInOutput. Storing source pixels keeps the frame on the same part of the
// picture when zoom, pan or window size changes.
void TEditView::SetPendingFromOutput(const TViewLayout& l, const TRectF& r) {
  double ax = 0, ay = 0, bx = 0, by = 0;
  l.Geometry.ToSource(r.Left, r.Top, ax, ay);
  l.Geometry.ToSource(r.Right, r.Bottom, bx, by);
  state_.Pending = Normalized(ax, ay, bx, by);
}

TRectF TEditView::RegionInOutput(const TViewLayout& l, const TRegion& r) const {
  double ax = 0, ay = 0, bx = 0, by = 0;
  l.Geometry.FromSource(r.Left, r.Top, ax, ay);
  l.Geometry.FromSource(r.Right, r.Bottom, bx, by);
  return Normalized(ax, ay, bx, by);
}

// Regions hold whole source pixels, so a region dragged at a small scale moves in steps of several
// source pixels.
TRegion TEditView::RegionFromOutput(const TViewLayout& l, const TRectF& r) const {
  double ax = 0, ay = 0, bx = 0, by = 0;
  l.Geometry.ToSource(r.Left, r.Top, ax, ay);
  l.Geometry.ToSource(r.Right, r.Bottom, bx, by);
  return {int(std::lround(std::min(ax, bx))), int(std::lround(std::min(ay, by))), int(std::lround(std::max(ax, bx))),
          int(std::lround(std::max(ay, by)))};
}

// Builds the frame in layers: background, the visible part of the rendered picture, then the crop
// frame, then the red-eye marks. The marks go only into this copy, never into the document's
// render.
TPicture TEditView::Compose() {
  RECT client{};
  if (hwnd_) GetClientRect(hwnd_, &client);
  TPicture view(std::max(0, int(client.right)), std::max(0, int(client.bottom)));
  std::fill(view.Pixels.begin(), view.Pixels.end(), kBackground);
  if (view.Empty() || !doc_.IsOpen()) return view;
  const TViewLayout l = Layout();
  const TOutputGeometry& g = l.Geometry;
  // Only the output pixels inside the view are rendered. With an offset of -400, a view 800 wide
  // and a picture 1600 wide, x0 is 400 and x1 is 1200, and column 400 lands in view column 0.
  const int x0 = std::max(0, -l.OffsetX), y0 = std::max(0, -l.OffsetY);
  const int x1 = std::min(g.FullWidth, view.Width - l.OffsetX), y1 = std::min(g.FullHeight, view.Height - l.OffsetY);
  const TPicture part = doc_.RenderPart(Shown(), g, x0, y0, x1 - x0, y1 - y0);
  for (int y = 0; y < part.Height; ++y)
    std::copy_n(&part.Pixels[std::size_t(y) * std::size_t(part.Width)], part.Width,
                &view.Pixels[std::size_t(y + y0 + l.OffsetY) * std::size_t(view.Width) + std::size_t(x0 + l.OffsetX)]);
  if (state_.CropEditing && !state_.Pending.Empty()) {
    TRectF r = PendingInOutput(l);
    r = {r.Left + float(l.OffsetX), r.Top + float(l.OffsetY), r.Right + float(l.OffsetX), r.Bottom + float(l.OffsetY)};
    const int pl = x0 + l.OffsetX, pt = y0 + l.OffsetY, pr = x1 + l.OffsetX, pb = y1 + l.OffsetY;
    const int cl = int(std::lround(r.Left)), ct = int(std::lround(r.Top)), cr = int(std::lround(r.Right)),
              cb = int(std::lround(r.Bottom));
    // Four bands surround the frame. The top and bottom ones span the full width and the side ones
    // only the frame's height, so the corners are not darkened twice.
    Darken(view, pl, pt, pr, ct);
    Darken(view, pl, cb, pr, pb);
    Darken(view, pl, ct, cl, cb);
    Darken(view, cr, ct, pr, cb);
    FrameRect(view, cl, ct, cr - 1, cb - 1, kFrame);
    POINT pts[8];
    HandlePoints(r, pts);
    for (const POINT& p : pts) {
      FillRectPx(view, p.x - kHandle / 2, p.y - kHandle / 2, p.x + kHandle / 2, p.y + kHandle / 2, kHandleFill);
      FrameRect(view, p.x - kHandle / 2, p.y - kHandle / 2, p.x + kHandle / 2, p.y + kHandle / 2, kHandleEdge);
    }
  }
  if (state_.Tool == 1) {
    const std::vector<TRegion>& regions = doc_.Edits().RedEyes;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const TRectF r = RegionInOutput(l, regions[i]);
      const double rl = r.Left + l.OffsetX, rt = r.Top + l.OffsetY, rr = r.Right + l.OffsetX, rb = r.Bottom + l.OffsetY;
      // Regions are drawn in list order, so a later one lies on top, and MouseDown searches
      // backwards to match.
      const bool chosen = int(i) == state_.Selected;
      Ellipse(view, rl, rt, rr - 1, rb - 1, chosen ? kMarkChosen : kMark);
      if (chosen)
        FrameRect(view, int(std::lround(rl)), int(std::lround(rt)), int(std::lround(rr)) - 1, int(std::lround(rb)) - 1,
                  kMarkChosen, true);
    }
  }
  return view;
}

void TEditView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  // The whole client area is composed for each paint, whatever part was invalidated.
  TPicture view = Compose();
  if (!view.Empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = view.Width;
    // A negative height marks the bitmap as top-down, matching the picture's rows; a positive one
    // would show it upside down.
    info.bmiHeader.biHeight = -view.Height;
    info.bmiHeader.biBitCount = 32;
    StretchDIBits(dc, 0, 0, view.Width, view.Height, 0, 0, view.Width, view.Height, view.Pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
}

void TEditView::MouseDown(POINT p) {
  // A child window gets no keyboard focus by itself on a click, and Delete would not arrive
  // without it.
  SetFocus(hwnd_);
  Post(WM_PE_LBUTTONDOWN);
  if (!doc_.IsOpen()) return;
  const TViewLayout l = Layout();
  const double ox = p.x - l.OffsetX, oy = p.y - l.OffsetY;
  start_ = p;
  drag_ = TDrag::None;
  if (state_.CropEditing) {
    const TRectF r = PendingInOutput(l);
    POINT pts[8];
    HandlePoints(r, pts);
    for (int i = 0; i < 8; ++i)
      if (std::abs(pts[i].x - ox) <= kGrip && std::abs(pts[i].y - oy) <= kGrip) {
        drag_ = TDrag::CropHandle, handle_ = i;
        break;
      }
    // The inside is tried only after the handles, since their inner halves lie within the frame.
    if (drag_ == TDrag::None && ox >= r.Left && ox < r.Right && oy >= r.Top && oy < r.Bottom) drag_ = TDrag::CropMove;
    startRect_ = r;
  } else if (state_.Tool == 1) {
    // A press beside the picture leaves the current choice as it was; the choice is cleared only
    // by a press on the picture that hits no region.
    if (ox < 0 || oy < 0 || ox >= l.Geometry.FullWidth || oy >= l.Geometry.FullHeight) return;
    std::vector<TRegion>& regions = doc_.Live().RedEyes;
    state_.Selected = -1;
    // Searches from the last region back, so where regions overlap the topmost one is taken.
    for (int i = int(regions.size()) - 1; i >= 0; --i) {
      const TRectF r = RegionInOutput(l, regions[std::size_t(i)]);
      if (ox >= r.Left && ox < r.Right && oy >= r.Top && oy < r.Bottom) {
        state_.Selected = i, drag_ = TDrag::RegionMove, startRect_ = r;
        break;
      }
    }
    if (drag_ == TDrag::None) {
      // The new region starts with no size and enters the list at once, so that MouseMove can
      // stretch it and Compose can show it. MouseUp takes it out again if it stays too small.
      regions.push_back(RegionFromOutput(l, Normalized(ox, oy, ox, oy)));
      state_.Selected = int(regions.size()) - 1;
      drag_ = TDrag::RegionNew;
      startRect_ = Normalized(ox, oy, ox, oy);
    }
  } else if (state_.Zoom > 100) {
    drag_ = TDrag::Pan, startPanX_ = state_.PanX, startPanY_ = state_.PanY;
  }
  // With the mouse captured, moves and the release still arrive when the pointer leaves the view.
  if (drag_ != TDrag::None) SetCapture(hwnd_);
  Invalidate();
}

void TEditView::MouseMove(POINT p) {
  if (drag_ == TDrag::None) return;
  const TViewLayout l = Layout();
  const double fw = l.Geometry.FullWidth, fh = l.Geometry.FullHeight;
  // Measured from the press and not from the last move, so rounding does not add up over a long
  // drag.
  const double dx = p.x - start_.x, dy = p.y - start_.y;
  // The pointer is held to the picture, so handles and new regions cannot be pulled beyond its
  // edges.
  const double ox = std::clamp(double(p.x - l.OffsetX), 0.0, fw), oy = std::clamp(double(p.y - l.OffsetY), 0.0, fh);
  switch (drag_) {
    case TDrag::Pan:
      // Dividing by the full width makes the picture follow the pointer. Dragging 160 pixels right
      // on a width of 1600 takes PanX from 0.5 to 0.4, and with a view 800 wide the offset goes
      // from -400 to -240.
      state_.PanX = std::clamp(startPanX_ - dx / fw, 0.0, 1.0);
      state_.PanY = std::clamp(startPanY_ - dy / fh, 0.0, 1.0);
      break;
    case TDrag::CropMove: {
      const TRectF& s = startRect_;
      // The shift is limited, not the edges, so a frame pushed against the border stops there with
      // its size unchanged.
      const double mx = std::clamp(dx, -double(s.Left), fw - s.Right), my = std::clamp(dy, -double(s.Top), fh - s.Bottom);
      SetPendingFromOutput(l, Normalized(s.Left + mx, s.Top + my, s.Right + mx, s.Bottom + my));
      Post(WM_PE_CROPPINGIMAGE);
      break;
    }
    case TDrag::CropHandle: {
      const TRectF& s = startRect_;
      const double aspect = AspectOf(doc_.Edits().CropType);
      double l0 = s.Left, t0 = s.Top, r0 = s.Right, b0 = s.Bottom;
      if (handle_ < 4) {
        // A corner: the opposite one stays.
        const double ax = handle_ == 0 || handle_ == 3 ? r0 : l0, ay = handle_ < 2 ? b0 : t0;
        // The signs point from the fixed corner towards the dragged one, so w and h come out
        // positive. A pointer pulled past the fixed corner gives a negative size, which the clamp
        // raises to kMinCrop, and the frame does not flip over.
        const double sx = handle_ == 0 || handle_ == 3 ? -1 : 1, sy = handle_ < 2 ? -1 : 1;
        const double availW = sx > 0 ? fw - ax : ax, availH = sy > 0 ? fh - ay : ay;
        double w = std::clamp((ox - ax) * sx, kMinCrop, availW), h = std::clamp((oy - ay) * sy, kMinCrop, availH);
        if (aspect > 0) {
          // The larger of the two wishes wins, cut to what fits on both axes. At 16:9 a pull to
          // 320 x 270 asks for max(320, 480) = 480 wide, which gives 480 x 270 if there is room.
          w = std::min(std::max(w, h * aspect), std::min(availW, availH * aspect));
          h = w / aspect;
        }
        l0 = sx > 0 ? ax : ax - w, r0 = sx > 0 ? ax + w : ax;
        t0 = sy > 0 ? ay : ay - h, b0 = sy > 0 ? ay + h : ay;
      } else {
        const bool vertical = handle_ == 4 || handle_ == 6;
        if (handle_ == 4) t0 = std::min(oy, b0 - kMinCrop);
        if (handle_ == 6) b0 = std::max(oy, t0 + kMinCrop);
        if (handle_ == 5) r0 = std::max(ox, l0 + kMinCrop);
        if (handle_ == 7) l0 = std::min(ox, r0 - kMinCrop);
        if (aspect > 0) {
          // The other sides follow, centred on the rectangle's middle.
          if (vertical) {
            // The height is capped so that the width derived from it still fits the picture.
            double h = std::min(b0 - t0, fw / aspect), w = h * aspect;
            if (handle_ == 4) t0 = b0 - h; else b0 = t0 + h;
            // The centre shifts inwards near a border, so the widened frame stays inside the
            // picture.
            const double cx = std::clamp((s.Left + s.Right) / 2.0, w / 2, fw - w / 2);
            l0 = cx - w / 2, r0 = cx + w / 2;
          } else {
            double w = std::min(r0 - l0, fh * aspect), h = w / aspect;
            if (handle_ == 7) l0 = r0 - w; else r0 = l0 + w;
            const double cy = std::clamp((s.Top + s.Bottom) / 2.0, h / 2, fh - h / 2);
            t0 = cy - h / 2, b0 = cy + h / 2;
          }
        }
      }
      SetPendingFromOutput(l, Normalized(l0, t0, r0, b0));
      Post(WM_PE_CROPPINGIMAGE);
      break;
    }
    case TDrag::RegionNew:
    case TDrag::RegionMove: {
      std::vector<TRegion>& regions = doc_.Live().RedEyes;
      // The choice and the regions are shared with the rest of the library and may have changed
      // since the press, so the index is checked on each move.
      if (state_.Selected < 0 || state_.Selected >= int(regions.size())) break;
      const TRectF& s = startRect_;
      TRectF r;
      if (drag_ == TDrag::RegionNew) {
        // The start point stays a corner, and normalizing allows dragging in any direction.
        r = Normalized(s.Left, s.Top, ox, oy);
      } else {
        const double mx = std::clamp(dx, -double(s.Left), fw - s.Right), my = std::clamp(dy, -double(s.Top), fh - s.Bottom);
        r = Normalized(s.Left + mx, s.Top + my, s.Right + mx, s.Bottom + my);
      }
      regions[std::size_t(state_.Selected)] = RegionFromOutput(l, r);
      break;
    }
    case TDrag::None: break;
  }
  Invalidate();
}

void TEditView::MouseUp(POINT p) {
  if (drag_ == TDrag::None) return;
  // Applies the release position first, as it may differ from the last move received.
  MouseMove(p);
  // The kind is taken out before ReleaseCapture, which sends WM_CAPTURECHANGED, whose handler
  // resets drag_.
  const TDrag drag = std::exchange(drag_, TDrag::None);
  ReleaseCapture();
  if (drag == TDrag::RegionNew || drag == TDrag::RegionMove) {
    std::vector<TRegion>& regions = doc_.Live().RedEyes;
    const bool moved = p.x != start_.x || p.y != start_.y;
    if (drag == TDrag::RegionNew && state_.Selected >= 0 && state_.Selected < int(regions.size())) {
      const TRegion& r = regions[std::size_t(state_.Selected)];
      // The limit counts source pixels, so it does not depend on the zoom. A dropped region is not
      // reported to the parent.
      if (r.Right - r.Left < 2 || r.Bottom - r.Top < 2) {
        // A click, not a region.
        regions.erase(regions.begin() + state_.Selected);
        state_.Selected = -1;
        Invalidate();
        return;
      }
    }
    // Pressing and releasing on the same spot only chooses the region, so no change is reported.
    if (drag == TDrag::RegionMove && !moved) return;
    if (drag == TDrag::RegionMove) Post(WM_PE_MOVEDOBJECT);
    Post(WM_PE_REDEYECHANGED);
  }
  Invalidate();
}

bool TEditView::KeyDown(WPARAM key) {
  if (key != VK_DELETE || state_.Tool != 1) return false;
  std::vector<TRegion>& regions = doc_.Live().RedEyes;
  const int index = state_.Selected;
  // Delete counts as handled even with nothing chosen, so it does not go on to the parent while
  // the tool is active.
  if (index < 0 || index >= int(regions.size())) return true;
  regions.erase(regions.begin() + index);
  state_.Selected = -1;
  // The index is the region's place before removal; the regions behind it have moved down by one.
  Post(WM_PE_DELETEOBJECT, 1, index);
  Invalidate();
  return true;
}

LRESULT TEditView::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: Paint(); return 0;
    // Claims the background as erased. Compose covers the whole client area, so erasing first
    // would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Invalidate(); return 0;
    case WM_LBUTTONDOWN: MouseDown(PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: MouseMove(PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: MouseUp(PointFromLParam(lParam)); return 0;
    case WM_LBUTTONDBLCLK: Post(WM_PE_LBUTTONDBLCLK); return 0;
    case WM_RBUTTONDOWN: {
      const POINT p = PointFromLParam(lParam);
      // Packs the view's client coordinates, x in the low word and y in the high one. The masks
      // keep a negative coordinate within its own 16 bits.
      Post(WM_PE_RBUTTONDOWN, WPARAM(std::uint32_t(p.x & 0xFFFF) | (std::uint32_t(p.y & 0xFFFF) << 16)));
      return 0;
    }
    case WM_KEYDOWN:
      // The view takes the keyboard on a click; keys it has no use for (the
      // host's Ctrl+Z and Ctrl+Y) go on to the window it sits in.
      if (!KeyDown(wParam))
        if (HWND parent = GetParent(hwnd_)) return SendMessage(parent, WM_KEYDOWN, wParam, lParam);
      return 0;
    // Capture can be lost without a button release, and later moves must then not continue the
    // drag.
    case WM_CAPTURECHANGED: drag_ = TDrag::None; return 0;
    default: return DefWindowProc(hwnd_, msg, wParam, lParam);
  }
}

}  // namespace pe
