// The zoomable picture viewer.
#include "controls/KXImage.h"

#include <cmath>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {

// Picture size x percent / 100 to the nearest integer, halves to even.
int ZoomedSize(int size, double percent) { return static_cast<int>(std::nearbyint(size * percent / 100.0)); }

// The pair of hand cursors (the program's own, shared by every image).
HCURSOR HandCursor(bool closed) {
  // Function-local statics: each cursor is loaded once, on the first call, and the same handles
  // serve every image afterwards.
  static const HCURSOR open = LoadProgramCursor(u"ImageHandleUp");
  static const HCURSOR shut = LoadProgramCursor(u"ImageHandleDown");
  return closed ? shut : open;
}

// Double buffering off for a scope; DoubleBuffered and ParentDoubleBuffered
// as they were afterwards (setting the one clears the other).
class TBufferingOff {
public:
  // Only a control that was buffered is touched. The old ParentDoubleBuffered is read in the
  // initialiser list, before the setter below can clear it.
  explicit TBufferingOff(TWinControl* control)
      : control_(control), was_(control->DoubleBuffered()), parentWas_(control->ParentDoubleBuffered()) {
    if (was_) control_->SetDoubleBuffered(false);
  }
  ~TBufferingOff() {
    if (!was_) return;
    // The order matters: setting DoubleBuffered clears ParentDoubleBuffered, so the parent flag
    // has to be restored second or it would be lost.
    control_->SetDoubleBuffered(true);
    control_->SetParentDoubleBuffered(parentWas_);
  }
  TBufferingOff(const TBufferingOff&) = delete;
  TBufferingOff& operator=(const TBufferingOff&) = delete;

private:
  TWinControl* control_;
  bool was_, parentWas_;
};

}  // namespace

LUMIVO_PUBLISHED(TKXImage) {
  p.Object(u"Picture", &TKXImage::Picture, &TKXImage::SetPicture)
   .Float(u"Zoom", &TKXImage::Zoom, &TKXImage::SetZoom)
   .Bool(u"Center", &TKXImage::Center, &TKXImage::SetCenter).Default(false)
   .Bool(u"Stretch", &TKXImage::Stretch, &TKXImage::SetStretch).Default(false)
   .Bool(u"Proportional", &TKXImage::Proportional, &TKXImage::SetProportional).Default(false)
   .Bool(u"Transparent", &TKXImage::Transparent, &TKXImage::SetTransparent).Default(false)
   .Event(u"OnScroll", &TKXImage::OnScroll)
   .Event(u"OnZoomChange", &TKXImage::OnZoomChange);
}

LUMIVO_MESSAGE_MAP(TKXImage) {
  m.On(WM_SETCURSOR, &TKXImage::WMSetCursor)
   .On(WM_PRINT, &TKXImage::WMPrint);
}

TKXImage::TKXImage(TComponent* owner)
    : TCustomControl(owner), picture_(std::make_unique<TPicture>()), stretchMode_(COLORONCOLOR) {
  TControlStyle style = ControlStyle();
  style.Include(csReplicatable);
  style.Include(csPannable);
  SetControlStyle(style);
  // Any change inside the owned picture, including an Assign through SetPicture, comes back
  // through PictureChanged.
  picture_->OnChange = [this](TObject* sender) { PictureChanged(sender); };
  SetBounds(Left(), Top(), 105, 105);
  SetTabStop(false);
}

// The handler captures this, so it is disconnected before the members go; a late change report
// would otherwise run on a half-destroyed control.
TKXImage::~TKXImage() { picture_->OnChange = nullptr; }

void TKXImage::SetPicture(TPicture* value) { picture_->Assign(value); }

void TKXImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  PictureChanged(this);
}

void TKXImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  PictureChanged(this);
}

void TKXImage::SetProportional(bool value) {
  if (proportional_ == value) return;
  proportional_ = value;
  PictureChanged(this);
}

void TKXImage::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  PictureChanged(this);
}

// The common path after a change to the picture or to a drawing option. Metrics come first,
// because UpdateCursor ends in LargerThanView, which reads them.
void TKXImage::PictureChanged(TObject*) {
  UpdateZoomMetrics();
  TGraphic* graphic = picture_->Graphic();
  // AutoSize takes the picture's own size, not the zoomed one. An empty picture leaves the bounds
  // alone.
  if (AutoSize() && picture_->Width() > 0 && picture_->Height() > 0)
    SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
  if (graphic && !dynamic_cast<TIcon*>(graphic)) {
    // The graphic reports the change back: do not come round again.
    auto onChange = std::exchange(picture_->OnChange, nullptr);
    graphic->SetTransparent(transparent_);
    picture_->OnChange = std::move(onChange);
  }
  if (HandleAllocated()) UpdateCursor();
  // A graphic may report a change while Paint is drawing it; invalidating then would queue another
  // paint from within each paint.
  if (!drawing_) Invalidate();
}

// Only the sides that the alignment leaves free follow the picture. With alTop a 300 x 200 picture
// sets the height to 200 and leaves the width to the parent. An empty picture refuses, so the
// control does not shrink to nothing.
bool TKXImage::CanAutoSize(int& newWidth, int& newHeight) {
  const int w = picture_->Width(), h = picture_->Height();
  if (w <= 0 || h <= 0) return false;
  const TAlign align = Align();
  if (align == alNone || align == alLeft || align == alRight) newWidth = w;
  if (align == alNone || align == alTop || align == alBottom) newHeight = h;
  return true;
}

// UpdateZoomMetrics does nothing without a handle, so a picture loaded earlier is measured here.
void TKXImage::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateZoomMetrics();
}

void TKXImage::Resize() {
  TCustomControl::Resize();
  UpdateZoomMetrics();
}

// Derives sizes, then scroll limits, then the clamped position, each step using the one before. A
// 300 x 200 picture at 150 percent is 450 x 300; in a 200 x 400 client area the limits are 250 and
// 0, so any vertical scroll falls back to 0.
void TKXImage::UpdateZoomMetrics() {
  if (!HandleAllocated()) return;
  zoomedWidth_ = ZoomedSize(picture_->Width(), zoom_);
  zoomedHeight_ = ZoomedSize(picture_->Height(), zoom_);
  maxScrollX_ = std::max(0, zoomedWidth_ - ClientWidth());
  maxScrollY_ = std::max(0, zoomedHeight_ - ClientHeight());
  scrollX_ = std::clamp(scrollX_, 0, maxScrollX_);
  scrollY_ = std::clamp(scrollY_, 0, maxScrollY_);
}

// Each axis is centred on its own: a zoomed width of 150 in a 200 pixel view starts at 25. An axis
// that fits has a scroll limit of 0, so the shift in Paint does not disturb the centring.
TRect TKXImage::PictureRect() {
  TRect r(0, 0, zoomedWidth_, zoomedHeight_);
  if (center_ && ClientWidth() >= zoomedWidth_) r.Offset((ClientWidth() - zoomedWidth_) / 2, 0);
  if (center_ && ClientHeight() >= zoomedHeight_) r.Offset(0, (ClientHeight() - zoomedHeight_) / 2);
  return r;
}

bool TKXImage::LargerThanView() { return zoomedWidth_ > ClientWidth() || zoomedHeight_ > ClientHeight(); }

void TKXImage::Paint() {
  drawing_ = true;
  // Clears the flag on every way out, the early return for an empty graphic and exceptions
  // included; left set, it would stop PictureChanged from invalidating.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{drawing_};
  TCanvas* canvas = Canvas();
  if (ComponentState().Contains(csDesigning)) {
    canvas->Pen()->SetStyle(psDash);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(0, 0, Width(), Height());
  }
  TGraphic* graphic = picture_->Graphic();
  if (!graphic || graphic->Empty()) return;
  // stretchMode_ is COLORONCOLOR, which drops pixels rather than averaging them and so costs less
  // while panning; a picture that fits gets the smoother HALFTONE.
  SetStretchBltMode(canvas->Handle(), LargerThanView() ? stretchMode_ : HALFTONE);
  // The content moves left and up by the scroll position.
  TRect target = PictureRect();
  target.Offset(-scrollX_, -scrollY_);
  canvas->StretchDraw(target, graphic);
}

void TKXImage::WMPrint(TMessage& m) {
  TBufferingOff off(this);
  DefaultHandler(m);
}

void TKXImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  // MouseMove measures from this anchor instead of adding up small steps. dragging_ must be set
  // before UpdateCursor, since it selects the closed hand.
  pressScrollX_ = scrollX_;
  pressScrollY_ = scrollY_;
  pressPoint_ = TPoint(x, y);
  dragging_ = true;
  UpdateCursor();
}

void TKXImage::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  dragging_ = false;
  UpdateCursor();
}

void TKXImage::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  // Dragging left raises the scroll position: pressed at x 100 with scroll 50, a move to x 80
  // gives 70. If the limit is 60, the position stops at 60 and the anchor becomes 80, so going
  // back to 81 gives 59 at once. An axis that fits keeps its position.
  int nx = scrollX_, ny = scrollY_;
  if (zoomedWidth_ > ClientWidth()) nx = pressScrollX_ + pressPoint_.X - x;
  if (zoomedHeight_ > ClientHeight()) ny = pressScrollY_ + pressPoint_.Y - y;
  // Past an edge the anchor moves with the mouse, so that turning back
  // moves the picture at once.
  if (nx < 0 || nx > maxScrollX_) {
    nx = std::clamp(nx, 0, maxScrollX_);
    pressScrollX_ = nx;
    pressPoint_.X = x;
  }
  if (ny < 0 || ny > maxScrollY_) {
    ny = std::clamp(ny, 0, maxScrollY_);
    pressScrollY_ = ny;
    pressPoint_.Y = y;
  }
  if (nx != scrollX_ || ny != scrollY_) ScrollBy(nx - scrollX_, ny - scrollY_);
}

void TKXImage::ScrollBy(int dx, int dy) {
  // Cuts the request to what can still move: at 90 of 100, a dx of 30 becomes 10. If nothing is
  // left on either axis, neither repaint nor OnScroll follows.
  dx = std::clamp(scrollX_ + dx, 0, maxScrollX_) - scrollX_;
  dy = std::clamp(scrollY_ + dy, 0, maxScrollY_) - scrollY_;
  if (dx == 0 && dy == 0) return;
  // The new position is stored before any painting, because the UpdateWindow below runs Paint,
  // which reads it.
  scrollX_ += dx;
  scrollY_ += dy;
  if (HandleAllocated()) {
    TBufferingOff off(this);
    HWND h = Handle();
    const int cw = ClientWidth(), ch = ClientHeight();
    // The pixels move against the scroll direction, hence the minus signs.
    ScrollWindowEx(h, -dx, -dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    // The strips the picture left open, painted with their background.
    HRGN strips = CreateRectRgn(0, 0, 0, 0);
    // CombineRgn copies the part into the union, so the part can be deleted straight away.
    auto add = [strips](int l, int t, int r, int b) {
      HRGN part = CreateRectRgn(l, t, r, b);
      CombineRgn(strips, strips, part, RGN_OR);
      DeleteObject(part);
    };
    // With cw 200 and dx 10, the open strip runs from 190 to 200. A diagonal move adds one strip
    // per axis.
    if (dx > 0) add(cw - dx, 0, cw, ch);
    if (dx < 0) add(0, 0, -dx, ch);
    if (dy > 0) add(0, ch - dy, cw, ch);
    if (dy < 0) add(0, 0, cw, -dy);
    // InvalidateRgn does not take over the region, so it is still deleted here.
    InvalidateRgn(h, strips, true);
    DeleteObject(strips);
    // Paints now rather than when the queue is idle, while buffering is still off.
    UpdateWindow(h);
  }
  DoScroll();
}

void TKXImage::SetZoom(double value) {
  if (value == zoom_) return;
  const int cx = MulDiv(ClientWidth(), 1, 2), cy = MulDiv(ClientHeight(), 1, 2);
  // The new size stays in locals, because the scroll formulas below also need the old zoomedWidth_
  // and zoomedHeight_. With a 200 pixel view, scroll 100 and a width going from 400 to 800, the
  // result is (100 + 100) * 800 / 400 - 100 = 300; the middle of the picture stays in the centre.
  const int nw = ZoomedSize(picture_->Width(), value), nh = ZoomedSize(picture_->Height(), value);
  // The picture point at the view's centre stays there while the picture
  // is larger than the view before and after.
  if (ClientWidth() < zoomedWidth_ && ClientWidth() < nw) scrollX_ = MulDiv(cx + scrollX_, nw, zoomedWidth_) - cx;
  else scrollX_ = 0;
  if (ClientHeight() < zoomedHeight_ && ClientHeight() < nh) scrollY_ = MulDiv(cy + scrollY_, nh, zoomedHeight_) - cy;
  else scrollY_ = 0;
  // A picture that grows past the view starts centred.
  if (maxScrollX_ == 0 && nw > ClientWidth()) scrollX_ = MulDiv(nw - ClientWidth(), 1, 2);
  // The limit still belongs to the old zoom, so 0 means the picture did not exceed the view
  // before. A new height of 300 in a 200 pixel view starts at 50.
  if (maxScrollY_ == 0 && nh > ClientHeight()) scrollY_ = MulDiv(nh - ClientHeight(), 1, 2);
  zoom_ = value;
  // Must follow the new zoom_: it refreshes the sizes and limits and clamps the positions computed
  // above, so OnZoomChange handlers see settled values.
  UpdateZoomMetrics();
  UpdateCursor();
  DoZoomChange();
  Invalidate();
}

void TKXImage::DoScroll() {
  if (OnScroll) OnScroll(this);
}

void TKXImage::DoZoomChange() {
  if (OnZoomChange) OnZoomChange(this);
}

void TKXImage::UpdateCursor() {
  // Windows asks for a cursor when the mouse moves, not when a zoom or button changes the state,
  // so the request is sent by hand with the arguments WMSetCursor checks for.
  if (HandleAllocated()) Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()), HTCLIENT);
}

void TKXImage::WMSetCursor(TMessage& m) {
  // A cursor of the control's or the screen's own comes first.
  const bool ownCursor = Cursor() != crDefault || (Screen && Screen->Cursor() != crDefault);
  if (!ownCursor && HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == Handle() &&
      LOWORD(static_cast<std::uintptr_t>(m.LParam)) == HTCLIENT && LargerThanView()) {
    // The real pointer position is checked because UpdateCursor also sends this message when the
    // pointer may be elsewhere, such as after a zoom set by the program.
    POINT p;
    GetCursorPos(&p);
    ::ScreenToClient(Handle(), &p);
    if (ClientRect().Contains(TPoint(p.x, p.y))) {
      if (HCURSOR hand = HandCursor(dragging_)) {
        ::SetCursor(hand);
        // A nonzero result tells Windows the cursor is set. If the hand could not be loaded, the
        // inherited handling decides instead.
        m.Result = 1;
        return;
      }
    }
  }
  InheritedMessage(m);
}

namespace {
const TClassRegistration registration{TKXImage::StaticClass()};
}  // namespace
