// The design surface's item: bounds with fractions, angle, state and option
// bits, the drag protocol on the item's side, decorations and invalidation.
#include <algorithm>
#include <cmath>

#include "skin/GDIPOBJ.h"
#include "menudesign/Diagrams.h"
#include "core/AppMessages.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TypInfo.h"

namespace {

constexpr ARGB kFrameSelected = 0xFFFF0000;
constexpr ARGB kFrameHot = 0xFF0000FF;
constexpr ARGB kHandleFill = 0xFFFFFFFF;
constexpr ARGB kHandleLine = 0xFFFF0000;

bool DifferentF(float a, float b) { return a != b; }

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TDiagramItem)

LUMIVO_MESSAGE_MAP(TDiagramItem) {
  // One drag runs through these messages in order: start at the press, check and apply for each
  // move, end at the release.
  m.On(CM_DIAGRAMDRAGSTART, &TDiagramItem::CMDiagramDragStart)
   .On(CM_DIAGRAMDRAGCHECK, &TDiagramItem::CMDiagramDragCheck)
   .On(CM_DIAGRAMDRAGAPPLY, &TDiagramItem::CMDiagramDragApply)
   .On(CM_DIAGRAMDRAGEND, &TDiagramItem::CMDiagramDragEnd)
   .On(CM_FOCUSCHANGED, &TDiagramItem::CMFocusChanged)
   .On(CM_HITTEST, &TDiagramItem::CMHitTest)
   .On(CM_MOUSEACTIVATE, &TDiagramItem::CMMouseActivate)
   .On(CM_MOUSEENTER, &TDiagramItem::CMMouseEnter)
   .On(CM_MOUSELEAVE, &TDiagramItem::CMMouseLeave)
   .On(CM_VISIBLECHANGED, &TDiagramItem::CMVisibleChanged)
   .On(WM_KEYDOWN, &TDiagramItem::WMKeyDown)
   .On(WM_KEYUP, &TDiagramItem::WMKeyUp)
   .On(WM_CHAR, &TDiagramItem::WMChar);
}

// The integer bounds of TControl and boundsF_ must start out equal. The base SetBounds is called
// directly, so the override with its invalidation is left out here.
TDiagramItem::TDiagramItem(TComponent* owner) : TControl(owner) {
  TControl::SetBounds(0, 0, 100, 50);
  boundsF_ = TDiagramRectF{0, 0, 100, 50};
  Constraints()->SetMinWidth(14);
  Constraints()->SetMinHeight(14);
  // This is the size at zoom 1; ApplyFontZoom derives the font's real size from it.
  fontSizeF_ = static_cast<float>(Font()->Size());
}

TDiagramItem::~TDiagramItem() = default;

// ---- Messages to the panel -----------------------------------------------------------------------
LRESULT TDiagramItem::AskParent(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a parent the answer is 0, and the callers below read 0 as their default: zoom 1, not
  // designing, option off.
  return Parent() ? Parent()->Perform(msg, wParam, lParam) : 0;
}

double TDiagramItem::GetZoom() {
  const LRESULT answer = AskParent(CM_DIAGRAMGETZOOM);
  // The zoom comes as an integer in units of 1/65536, so 98304 means 1.5. An answer of 0 becomes
  // 1.0, which also keeps the divisions by the zoom in GetLogicalRectF valid.
  return answer == 0 ? 1.0 : static_cast<double>(answer) / 65536;
}

bool TDiagramItem::IsDesigning() { return AskParent(CM_DIAGRAMISDESIGNING) == 1; }

bool TDiagramItem::ParentHasOption(TDiagramPanelOption bit) {
  return AskParent(CM_DIAGRAMGETOPTION, static_cast<WPARAM>(bit)) == 1;
}

TDiagramPageInfo TDiagramItem::GetPageInfo() {
  // The parent fills this local through the pointer during the call. Without a parent it keeps its
  // default values.
  TDiagramPageInfo info;
  AskParent(CM_DIAGRAMGETPAGEINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// ---- Bounds --------------------------------------------------------------------------------------
void TDiagramItem::SetBoundsF(float left, float top, float width, float height) {
  // The new values are compared with the integer bounds, so 10.4 against a Left of 10 counts as a
  // change.
  const bool differs = DifferentF(left, static_cast<float>(Left())) || DifferentF(top, static_cast<float>(Top())) ||
                       DifferentF(width, static_cast<float>(Width())) ||
                       DifferentF(height, static_cast<float>(Height()));
  // The old area must be invalidated before the bounds change, since InvalidateWithHandles reads
  // the current position and size.
  if (differs && Visible()) InvalidateWithHandles();
  TControl::SetBounds(static_cast<int>(Round(left)), static_cast<int>(Round(top)), static_cast<int>(Round(width)),
                      static_cast<int>(Round(height)));
  // The fractions survive here: for a left of 10.4 the control sits at 10 while boundsF_ keeps
  // 10.4.
  boundsF_ = TDiagramRectF{left, top, width, height};
}

void TDiagramItem::SetBounds(int left, int top, int width, int height) {
  if ((left != Left() || top != Top() || width != Width() || height != Height()) && Visible())
    InvalidateWithHandles();
  TControl::SetBounds(left, top, width, height);
  // Read back from the control rather than taken from the arguments, so the float bounds match
  // what the base class kept. Any earlier fractions are lost.
  boundsF_ = TDiagramRectF{static_cast<float>(Left()), static_cast<float>(Top()), static_cast<float>(Width()),
                           static_cast<float>(Height())};
}

// A gap of up to one pixel is taken as rounding and the fraction is kept. With a larger gap the
// integer position wins: X 10.4 with Left 10 stays, but with Left 30 it becomes 30. The size is
// not adjusted.
TDiagramRectF TDiagramItem::GetPaintRect() const {
  TDiagramRectF r = boundsF_;
  if (std::fabs(r.X - static_cast<float>(Left())) > 1) r.X = static_cast<float>(Left());
  if (std::fabs(r.Y - static_cast<float>(Top())) > 1) r.Y = static_cast<float>(Top());
  return r;
}

// Logical coordinates are those of the page at zoom 1. The scroll is added before dividing: X 150
// with scroll 50 and zoom 2 gives 100.
TDiagramRectF TDiagramItem::GetLogicalRectF() {
  const TDiagramPageInfo page = GetPageInfo();
  const double zoom = GetZoom();
  return TDiagramRectF{static_cast<REAL>((boundsF_.X + page.ScrollX) / zoom),
                       static_cast<REAL>((boundsF_.Y + page.ScrollY) / zoom),
                       static_cast<REAL>(boundsF_.Width / zoom), static_cast<REAL>(boundsF_.Height / zoom)};
}

namespace {
TRect RoundedRect(const TDiagramRectF& r) {
  return Bounds(static_cast<LONG>(Round(r.X)), static_cast<LONG>(Round(r.Y)), static_cast<LONG>(Round(r.Width)),
                static_cast<LONG>(Round(r.Height)));
}
}  // namespace

TRect TDiagramItem::GetLogicalRect() { return RoundedRect(GetLogicalRectF()); }

// The upright box around the turned item, taken in logical coordinates; at angle 0 it is the
// logical rectangle itself.
TDiagramRectF TDiagramItem::GetLogicalBoundingRectF() {
  return diagram::RotatedBoundingBox(GetLogicalRectF(), angle_);
}

TRect TDiagramItem::GetLogicalBoundingRect() { return RoundedRect(GetLogicalBoundingRectF()); }

// The inverse of GetLogicalRectF: 100 at zoom 2 with scroll 50 goes back to 150.
void TDiagramItem::SetLogicalBoundsF(const TDiagramRectF& r) {
  const TDiagramPageInfo page = GetPageInfo();
  const double zoom = GetZoom();
  SetBoundsRectF(TDiagramRectF{static_cast<REAL>(r.X * zoom - page.ScrollX),
                               static_cast<REAL>(r.Y * zoom - page.ScrollY), static_cast<REAL>(r.Width * zoom),
                               static_cast<REAL>(r.Height * zoom)});
}

void TDiagramItem::SetLogicalBounds(const TRect& r) {
  SetLogicalBoundsF(TDiagramRectF{static_cast<REAL>(r.Left), static_cast<REAL>(r.Top),
                                  static_cast<REAL>(r.Width()), static_cast<REAL>(r.Height())});
}

// Must run before the scroll moves the item; ApplyScrollShift uses both stored values afterwards.
void TDiagramItem::RememberScrollOrigin() {
  scrollOrigin_ = TPoint(Left(), Top());
  scrollOriginF_ = boundsF_;
}

void TDiagramItem::ApplyScrollShift() {
  // The scroll moved the integer bounds (and took the fractions away with
  // them): the float bounds move by the same whole pixels.
  boundsF_ = scrollOriginF_;
  // An item at 10.4 whose Left went from 10 to -20 ends at -19.6.
  boundsF_.X += static_cast<REAL>(Left() - scrollOrigin_.X);
  boundsF_.Y += static_cast<REAL>(Top() - scrollOrigin_.Y);
}

// Undoes the turn, so the result can be tested against the upright cells of HitZone. For an item
// of 100 by 50 at 0,0 turned by 90 degrees, the parent point 50,75 becomes 100,25, the middle of
// the right side.
TPoint TDiagramItem::ParentToItemClient(const TPoint& p) {
  const TPoint centre = diagram::RectCenter(BoundsRect());
  const TPoint turned = diagram::RotatePoint(p, centre, -angle_);
  return TPoint(turned.X - Left(), turned.Y - Top());
}

// ---- Font and angle -------------------------------------------------------------------------------
void TDiagramItem::ApplyFontZoom() { Font()->SetSize(static_cast<int>(Round(fontSizeF_ * GetZoom()))); }

// Takes the size at zoom 1, not the size shown.
void TDiagramItem::SetFontSizeF(float size) {
  if (size == fontSizeF_) return;
  fontSizeF_ = size;
  ApplyFontZoom();
  Invalidate();
}

void TDiagramItem::SetAngle(double angle) {
  const double a = diagram::NormalizeAngle(angle);
  // Compared after whole turns are removed, so setting 360 on an upright item does nothing.
  if (a == angle_) return;
  // A turned item invalidates the whole panel; the old area goes too.
  InvalidateWithHandles();
  angle_ = a;
  // Sent after angle_ is stored, so a handler reads the new angle.
  Perform(CM_DIAGRAMANGLECHANGED);
  // Needed as well as the call above: going from 0 to 30 degrees, only this second one sees a
  // turned item and repaints the whole panel.
  Invalidate();
}

// ---- State and options ------------------------------------------------------------------------------
void TDiagramItem::SetState(TDiagramItemState bit, bool value) {
  const int n = static_cast<int>(bit);
  // The states share one byte, so bit numbers outside 0 to 7 are ignored. An unchanged bit causes
  // no repaint. The panel is not told of the change; callers such as CMMouseActivate do that
  // themselves.
  if (n < 0 || n > 7 || HasState(bit) == value) return;
  state_ = static_cast<std::uint8_t>(value ? state_ | (1u << n) : state_ & ~(1u << n));
  Invalidate();
}

// Works on the options byte as SetState does on the state byte.
void TDiagramItem::SetOption(TDiagramItemOption bit, bool value) {
  const int n = static_cast<int>(bit);
  if (n < 0 || n > 7 || HasOption(bit) == value) return;
  options_ = static_cast<std::uint8_t>(value ? options_ | (1u << n) : options_ & ~(1u << n));
  Invalidate();
}

void TDiagramItem::SetOptions(std::uint8_t value) {
  if (value == options_) return;
  options_ = value;
  Invalidate();
}

// ---- Invalidation -------------------------------------------------------------------------------------
bool TDiagramItem::InvalidateWithHandles() {
  TWinControl* parent = Parent();
  // The item is painted on its parent's window, so without that window there is nothing to
  // invalidate.
  if (!parent || !parent->HandleAllocated()) return true;
  const HWND wnd = parent->WindowHandle();
  const bool erase = !parent->ControlStyle().Contains(csOpaque);
  // The rectangles below are those of an upright item and would miss the corners of a turned one.
  if (angle_ != 0) {
    InvalidateRect(wnd, nullptr, erase);
    return true;
  }
  // Takes a rectangle relative to the item, by value, and shifts the copy into the parent's client
  // coordinates.
  auto invalidate = [&](TRect r) {
    if (r.IsEmpty()) return;
    r.Offset(Left(), Top());
    RECT rr = r;
    InvalidateRect(wnd, &rr, erase);
  };
  TRect body(0, 0, Width(), Height());
  if (!IsDesigning()) {
    body.Inflate(2, 2);
    invalidate(body);
    return true;
  }
  // The border handles reach 3 pixels outside the item, so a margin of 5 covers them and their
  // outlines.
  body.Inflate(5, 5);
  invalidate(body);
  TRect handle = diagram::HandleCell(diagramzone::Rotate, Width(), Height());
  if (!handle.IsEmpty()) {
    handle.Inflate(4, 1);
    // Covers the line from the rotate handle down to the item. The cell ends at -16, the inflation
    // makes that -15, and 20 more reach 5, past the line's end at 1.
    handle.Bottom += 20;
    invalidate(handle);
  }
  return true;
}

void TDiagramItem::Invalidate() {
  if (!Visible()) return;
  InvalidateWithHandles();
}

// Calls InvalidateWithHandles directly, because Invalidate does nothing for an item that has just
// been hidden and its old picture would stay.
void TDiagramItem::CMVisibleChanged(TMessage& m) {
  InvalidateWithHandles();
  InheritedMessage(m);
}

// ---- Hit zones and cursors -----------------------------------------------------------------------------
int TDiagramItem::GetHitZone(int x, int y) {
  // Zones exist for a selected item in design mode; otherwise a press starts no zone, not even the
  // body.
  if (!Selected() || !IsDesigning()) return diagramzone::None;
  return diagram::HitZone(x, y, Width(), Height(), options_);
}

// The pressed state picks between the two rotate cursors.
TCursor TDiagramItem::GetZoneCursor(int zone) {
  return diagram::ZoneCursor(zone, angle_, HasState(TDiagramItemState::Pressed));
}

void TDiagramItem::ShowCursorNow(TCursor cursor) {
  // Stores the cursor for later questions; the call to ::SetCursor at the end changes the visible
  // one at once.
  SetCursor(cursor);
  if (!Screen || Screen->Cursor() != crDefault) return;  // the screen's own cursor wins
  // As the panel answers the window's question: the item's, else the panel's own.
  const TCursor shown = cursor == crDefault && Parent() ? Parent()->Cursor() : cursor;
  ::SetCursor(Screen->Cursors(shown));
}

void TDiagramItem::CMHitTest(TMessage& m) {
  InheritedMessage(m);
  // The handles stick out of the bounds, where the inherited test may answer 0, so a point on one
  // is claimed here. The GET_ macros keep the sign, which matters for the rotate handle with its
  // negative y.
  if (m.Result == 0 && GetHitZone(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)) != 0) m.Result = HTCLIENT;
}

// ---- Selection and hover -------------------------------------------------------------------------------
void TDiagramItem::CMMouseActivate(TMessage& m) {
  // Ctrl toggles this item alone and reports a selection change. A plain press on an unselected
  // item selects it and announces it through CM_FOCUSCHANGED. A plain press on a selected item
  // changes nothing, so a selection of several can be dragged.
  if (KeyboardStateToShiftState().Contains(ssCtrl)) {
    SetState(TDiagramItemState::Selected, !Selected());
    AskParent(CM_DIAGRAMSELECTIONCHANGED, reinterpret_cast<WPARAM>(this));
  } else if (!Selected()) {
    SetState(TDiagramItemState::Selected, true);
    AskParent(CM_FOCUSCHANGED, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(Parent()));
  }
  m.Result = 1;
}

void TDiagramItem::CMFocusChanged(TMessage& m) {
  auto* named = reinterpret_cast<TControl*>(m.WParam);
  // An item that hears of another one gives up selection and hover. The named item itself, or a
  // message naming none, changes nothing here.
  if (named && named != this) {
    SetState(TDiagramItemState::Selected, false);
    SetState(TDiagramItemState::Hot, false);
  }
}

void TDiagramItem::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  SetState(TDiagramItemState::Hot, true);
}

void TDiagramItem::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  SetState(TDiagramItemState::Hot, false);
}

// ---- The drag --------------------------------------------------------------------------------------------
void TDiagramItem::SnapshotDragStart() {
  // The whole drag is computed from this snapshot, so rounding does not add up over many moves.
  dragStartBounds_ = boundsF_;
  dragStartAngle_ = angle_;
}

// Compares exactly, so a drag that ends just where it began counts as no change.
bool TDiagramItem::ChangedSinceDragStart() const {
  const TDiagramRectF& a = boundsF_;
  const TDiagramRectF& b = dragStartBounds_;
  return a.X != b.X || a.Y != b.Y || a.Width != b.Width || a.Height != b.Height || angle_ != dragStartAngle_;
}

void TDiagramItem::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseDown(button, shift, x, y);
  // The second press of a double click starts no drag.
  if (shift.Contains(ssDouble)) return;
  if (TWinControl* parent = Parent(); parent && parent->CanFocus()) parent->SetFocus();
  // A press of another button clears the bit, and the next test then ends the method.
  SetState(TDiagramItemState::Pressed, button == mbLeft);
  if (!HasState(TDiagramItemState::Pressed) || !IsDesigning()) return;
  POINT p{};
  // The drag is measured in screen coordinates, because x and y are relative to the item, which
  // moves under the pointer.
  GetCursorPos(&p);
  dragStartCursor_ = p;
  SnapshotDragStart();
  hitZone_ = GetHitZone(x, y);
  ShowCursorNow(GetZoneCursor(hitZone_));
  TPoint press = dragStartCursor_;
  // WParam is the address of a local point, so handlers must copy it, as CMDiagramDragStart does.
  TMessage start{CM_DIAGRAMDRAGSTART, reinterpret_cast<WPARAM>(&press), static_cast<LPARAM>(hitZone_), 0};
  if (auto* panel = dynamic_cast<TDiagramPanel*>(Parent())) panel->BroadcastToItems(start);
}

void TDiagramItem::MouseMove(TShiftState shift, int x, int y) {
  TControl::MouseMove(shift, x, y);
  const bool designing = IsDesigning();
  if (HasState(TDiagramItemState::Pressed) && designing) {
    POINT raw{};
    GetCursorPos(&raw);
    TPoint p = raw;
    const TPoint s = dragStartCursor_;
    float dx = 0, dy = 0;
    if (hitZone_ >= diagramzone::TopLeft && hitZone_ <= diagramzone::BottomRight) {
      // The drag along the item's own axes.
      p = diagram::RotatePoint(p, s, -angle_);
      dx = static_cast<float>(p.X - s.X);
      dy = static_cast<float>(p.Y - s.Y);
    } else if (hitZone_ == diagramzone::Rotate) {
      // A rotation needs the pointer's direction from the item's centre, not its path. The centre
      // is in the parent's coordinates, so the pointer is converted to them first.
      const TPoint c = diagram::RectCenter(BoundsRect());
      TPoint q = Parent() ? Parent()->ScreenToClient(p) : p;
      // The start angle is taken out here and added again in ApplyDrag. With a start angle of 30
      // and the pointer straight right of the centre, the vector reads as 60 degrees, and 30 + 60
      // gives 90.
      q = diagram::RotatePoint(q, c, -dragStartAngle_);
      dx = static_cast<float>(q.X - c.X);
      dy = static_cast<float>(q.Y - c.Y);
    } else {
      dx = static_cast<float>(p.X - s.X);
      dy = static_cast<float>(p.Y - s.Y);
    }
    // hitZone_ keeps the zone of the press during the whole drag; it is not tested anew while the
    // pointer moves.
    ResizeByZone(hitZone_, dx, dy);
    return;
  }
  // The window asked for its cursor before this move reached the item: the
  // cursor for this point is shown at once, not one move late.
  if (!designing) {
    ShowCursorNow(HasOption(TDiagramItemOption::HandCursor) ? crHandPoint : crDefault);
    return;
  }
  hitZone_ = GetHitZone(x, y);
  ShowCursorNow(GetZoneCursor(hitZone_));
}

void TDiagramItem::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseUp(button, shift, x, y);
  // Cleared before the cursor is chosen below, so a rotate handle shows its unpressed cursor
  // again.
  SetState(TDiagramItemState::Pressed, false);
  if (!IsDesigning() || !Parent()) return;
  // Saved because the next line replaces hitZone_ with the zone under the pointer, while the end
  // message must name the zone that was dragged.
  const int zone = hitZone_;
  hitZone_ = GetHitZone(x, y);
  ShowCursorNow(GetZoneCursor(hitZone_));
  float release[2] = {static_cast<float>(x), static_cast<float>(y)};
  TMessage end{CM_DIAGRAMDRAGEND, reinterpret_cast<WPARAM>(release), static_cast<LPARAM>(zone), 0};
  TWinControl* parent = Parent();
  // The parent hears of the end before the items do, so their Moving, Resizing and Rotating bits
  // are still set while it handles the message.
  parent->WindowProc ? parent->WindowProc(end) : parent->WndProc(end);
  if (auto* panel = dynamic_cast<TDiagramPanel*>(Parent())) {
    // The parent's answer must not travel on with the broadcast.
    end.Result = 0;
    panel->BroadcastToItems(end);
  }
}

void TDiagramItem::ResizeByZone(int zone, float dx, float dy) {
  if (!IsDesigning() || !HasState(TDiagramItemState::Pressed)) return;
  TWinControl* parent = Parent();
  if (!parent) return;
  // One pair of deltas is shared by all handlers. Each selected item may cut it in place, and
  // applying waits until the check pass is over, so all items get the same final deltas. With two
  // items at 10 and 40 on an unscrolled page and a dx of -30, the first cuts it to -10 and both
  // move by -10.
  float delta[2] = {dx, dy};
  // A nonzero answer from the parent stops this move before an item is asked.
  if (parent->Perform(CM_DIAGRAMDRAGCHECK, reinterpret_cast<WPARAM>(delta), zone) != 0) return;
  auto* panel = dynamic_cast<TDiagramPanel*>(parent);
  if (panel) {
    TMessage check{CM_DIAGRAMDRAGCHECK, reinterpret_cast<WPARAM>(delta), static_cast<LPARAM>(zone), 0};
    panel->BroadcastToItems(check);
    if (check.Result != 0) return;
    TMessage apply{CM_DIAGRAMDRAGAPPLY, reinterpret_cast<WPARAM>(delta), static_cast<LPARAM>(zone), 0};
    panel->BroadcastToItems(apply);
  }
  TMessage applied{CM_DIAGRAMDRAGAPPLY, reinterpret_cast<WPARAM>(delta), static_cast<LPARAM>(zone), 0};
  // Comes after the items have been moved, and carries the deltas as the check pass left them.
  parent->WindowProc ? parent->WindowProc(applied) : parent->WndProc(applied);
}

void TDiagramItem::CMDiagramDragStart(TMessage& m) {
  // Done before the selection test, so unselected items take a snapshot too, though they enter no
  // drag state.
  SnapshotDragStart();
  dragStartCursor_ = *reinterpret_cast<const TPoint*>(m.WParam);
  hitZone_ = static_cast<int>(m.LParam);
  if (!Selected() || !IsDesigning()) return;
  if (hitZone_ == diagramzone::Body) {
    SetState(TDiagramItemState::Moving, HasOption(TDiagramItemOption::Movable));
  } else if (hitZone_ >= diagramzone::TopLeft && hitZone_ <= diagramzone::BottomRight) {
    if (HasOption(TDiagramItemOption::Resizable)) {
      SetState(TDiagramItemState::Resizing, true);
      const TDiagramRectF& r = dragStartBounds_;
      // Clockwise from the top left; ApplyDrag rebuilds the start rectangle from corners 0 and 2.
      dragStartCorners_[0] = {r.X, r.Y};
      dragStartCorners_[1] = {r.X + r.Width, r.Y};
      dragStartCorners_[2] = {r.X + r.Width, r.Y + r.Height};
      dragStartCorners_[3] = {r.X, r.Y + r.Height};
    }
  } else if (hitZone_ == diagramzone::Rotate) {
    SetState(TDiagramItemState::Rotating, HasOption(TDiagramItemOption::Rotatable));
  }
}

// The deltas of a rotation pass through unchanged.
void TDiagramItem::ConstrainDrag(int zone, float& dx, float& dy) {
  if (zone == diagramzone::Body && HasOption(TDiagramItemOption::Movable)) {
    diagram::ConstrainMove(dragStartBounds_, GetPageInfo(), ParentHasOption(TDiagramPanelOption::ClampCenter), dx,
                           dy);
  } else if (zone >= diagramzone::TopLeft && zone <= diagramzone::BottomRight &&
             HasOption(TDiagramItemOption::Resizable)) {
    // Size limits and page edges are not applied to these resizes. The edges of a turned item do
    // not run along the page's axes, which ConstrainResize assumes.
    if (angle_ != 0 || ParentHasOption(TDiagramPanelOption::ClampCenter)) return;
    const diagram::TSizeLimits limits{Constraints()->MinWidth(), Constraints()->MinHeight(),
                                      Constraints()->MaxWidth(), Constraints()->MaxHeight()};
    diagram::ConstrainResize(zone, dragStartBounds_, GetPageInfo(), limits,
                             HasOption(TDiagramItemOption::KeepAspect), dx, dy);
  }
}

// Sets the bounds from the start snapshot plus the whole delta, so a dx of 5 followed by 12 leaves
// the item 12 from its start, not 17.
void TDiagramItem::ApplyDrag(int zone, float dx, float dy) {
  const TDiagramRectF& s = dragStartBounds_;
  if (zone == diagramzone::Body && HasOption(TDiagramItemOption::Movable)) {
    SetBoundsF(s.X + dx, s.Y + dy, s.Width, s.Height);
  } else if (zone >= diagramzone::TopLeft && zone <= diagramzone::BottomRight &&
             HasOption(TDiagramItemOption::Resizable) && HasState(TDiagramItemState::Resizing)) {
    const TDiagramRectF corners{dragStartCorners_[0].X, dragStartCorners_[0].Y,
                                dragStartCorners_[2].X - dragStartCorners_[0].X,
                                dragStartCorners_[2].Y - dragStartCorners_[0].Y};
    SetBoundsRectF(diagram::ApplyResize(zone, corners, angle_, HasOption(TDiagramItemOption::KeepAspect), dx, dy));
  } else if (zone == diagramzone::Rotate && HasOption(TDiagramItemOption::Rotatable)) {
    // The same deltas reach all selected items, so each turns by the same angle from its own start
    // angle.
    SetAngle(dragStartAngle_ + diagram::RotateAngle(dx, dy));
  }
}

void TDiagramItem::CMDiagramDragCheck(TMessage& m) {
  // Zero lets the drag go on. An unselected item answers the same and leaves the deltas alone.
  m.Result = 0;
  if (!Selected()) return;
  // Points to the two floats in ResizeByZone, which are changed in place.
  auto* delta = reinterpret_cast<float*>(m.WParam);
  ConstrainDrag(static_cast<int>(m.LParam), delta[0], delta[1]);
}

void TDiagramItem::CMDiagramDragApply(TMessage& m) {
  if (!Selected()) return;
  const auto* delta = reinterpret_cast<const float*>(m.WParam);
  ApplyDrag(static_cast<int>(m.LParam), delta[0], delta[1]);
}

// Runs in unselected items too, where the bits are already clear and SetState returns at once.
void TDiagramItem::CMDiagramDragEnd(TMessage& m) {
  SetState(TDiagramItemState::Moving, false);
  SetState(TDiagramItemState::Resizing, false);
  SetState(TDiagramItemState::Rotating, false);
}

void TDiagramItem::RestoreDragStart() {
  // Without a drag under way the snapshot may be old, so it must not be restored.
  if (!HasState(TDiagramItemState::Moving) && !HasState(TDiagramItemState::Resizing) &&
      !HasState(TDiagramItemState::Rotating))
    return;
  SetAngle(dragStartAngle_);
  SetBoundsRectF(dragStartBounds_);
  Invalidate();
}

// ---- Keys --------------------------------------------------------------------------------------------------
namespace {
// Fires a key event for a key message; true when the handler cleared the key.
bool FireKeyEvent(TDiagramItem* item, const TDiagramKeyEvent& event, TMessage& m) {
  if (item->ControlStyle().Contains(csNoStdEvents) || !event) return false;
  Word key = static_cast<Word>(m.WParam);
  event(item, key, KeyDataToShiftState(m.LParam));
  // Written back so that a key replaced by the handler is the one DefaultHandler sees. A handler
  // sets the key to 0 to swallow it.
  m.WParam = key;
  return key == 0;
}
}  // namespace

void TDiagramItem::WMKeyDown(TMessage& m) {
  if (!FireKeyEvent(this, OnKeyDown, m)) DefaultHandler(m);
}

void TDiagramItem::WMKeyUp(TMessage& m) {
  if (!FireKeyEvent(this, OnKeyUp, m)) DefaultHandler(m);
}

// Follows the rules of FireKeyEvent, but with a character and no shift state.
void TDiagramItem::WMChar(TMessage& m) {
  if (!ControlStyle().Contains(csNoStdEvents) && OnKeyPress) {
    WideChar key = static_cast<WideChar>(m.WParam);
    OnKeyPress(this, key);
    m.WParam = key;
    if (key == 0) return;
  }
  DefaultHandler(m);
}

// ---- Painting ------------------------------------------------------------------------------------------------
void TDiagramItem::PaintContent(TGPGraphics&) {}

// Paints the content alone, without frame and handles, with csPaintCopy set meanwhile so that
// PaintContent can tell a copy from the screen.
void TDiagramItem::PaintCopy(TGPGraphics& graphics) {
  const bool had = ControlState().Contains(csPaintCopy);
  TControlState s = ControlState();
  s.Include(csPaintCopy);
  SetControlState(s);
  struct TRestore {
    TDiagramItem* item;
    bool had;
    // Runs even if PaintContent throws. It removes just the one flag, leaving other changes to the
    // control state, and leaves it set if the caller had set it.
    ~TRestore() {
      if (had) return;
      TControlState st = item->ControlState();
      st.Exclude(csPaintCopy);
      item->SetControlState(st);
    }
  } restore{this, had};
  PaintContent(graphics);
}

// Draws in the item's own coordinates with 0,0 at its top left corner, so the caller must have set
// the position and turn on the graphics.
void TDiagramItem::PaintDecorations(TGPGraphics& graphics) {
  const bool designing = IsDesigning();
  if (!designing) return;
  const bool selected = Selected();
  const float w = boundsF_.Width, h = boundsF_.Height;
  // Hairlines on whole pixels: with the surface's half-pixel offset a 1-pixel
  // pen at a whole coordinate would straddle two pixels and blur.
  const GraphicsState state = graphics.Save();
  struct TRestore {
    TGPGraphics& g;
    GraphicsState s;
    // Undoes the half-pixel shift on each way out, including the early return for an unselected
    // item.
    ~TRestore() { g.Restore(s); }
  } restore{graphics, state};
  graphics.TranslateTransform(0.5f, 0.5f);
  if (HasOption(TDiagramItemOption::ShowFrame) && (selected || HasState(TDiagramItemState::Hot))) {
    TGPPen frame(selected ? kFrameSelected : kFrameHot, 1.0f);
    frame.SetDashStyle(DashStyleDash);
    graphics.DrawRectangleF(&frame, TDiagramRectF{0, 0, w, h});
  }
  if (!selected || Width() == 0 || Height() == 0) return;
  TGPPen line(kHandleLine, 1.0f);
  TGPSolidBrush fill(kHandleFill);
  // An outline drawn with a width of 6 covers 7 pixels, so one is taken off to keep it inside its
  // cell.
  auto shrunk = [](const TRect& cell) { return TGPRect{cell.Left, cell.Top, cell.Width() - 1, cell.Height() - 1}; };
  if (HasOption(TDiagramItemOption::Rotatable)) {
    const TRect cell = diagram::HandleCell(diagramzone::Rotate, Width(), Height());
    if (!cell.IsEmpty()) {
      const int cx = cell.Left + cell.Width() / 2;
      // The line runs from the cell's bottom at -16 to 1, just across the item's top border.
      graphics.DrawLinePoints(&line, TGPPoint{cx, cell.Bottom}, TGPPoint{cx, cell.Bottom + 17});
      graphics.FillEllipseI(&fill, shrunk(cell));
      graphics.DrawEllipseI(&line, shrunk(cell));
    }
  }
  if (HasOption(TDiagramItemOption::Resizable)) {
    for (int zone = diagramzone::TopLeft; zone <= diagramzone::BottomRight; ++zone) {
      // Takes the cells from the same function as HitZone, so the drawn handles are the ones that
      // can be grabbed.
      const TRect cell = diagram::HandleCell(zone, Width(), Height());
      if (cell.IsEmpty()) continue;
      graphics.FillRectangleI(&fill, shrunk(cell));
      graphics.DrawRectangleI(&line, shrunk(cell));
    }
  }
}
