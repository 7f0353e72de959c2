// The design surface's panel: page and zoom, options, selection, the panel's
// side of the drag protocol, mouse routing through turned items, rubber band,
// keyboard navigation, the centred page's margins and painting through GDI+.
#include <algorithm>
#include <cmath>
#include <vector>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "menudesign/Diagrams.h"
#include "core/AppMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/System.h"
#include "platform/rtl/TypInfo.h"

// Hosts windowless items on a scrollable, zoomable page and does for them what windows of their
// own would do. Mouse messages enter through WndProc, are matched against the items' turned shapes
// and are passed on in the target's coordinates; what nobody takes drives the rubber band. Items
// keep bounds that already include the zoom, so changes of zoom or page size multiply them by a
// ratio. Painting runs in layers from WMPaint, while the bitmap path uses background and items
// alone. Pointers to the focused and hovered controls are shared between these paths and are
// cleared when a control goes away.
TCursor crRotate = crDefault;
// The value crDefault in these variables also means that no cursor is registered yet.
TCursor crRotating = crDefault;

// Each panel's constructor calls this, so it returns early once a rotate index exists. Both
// cursors are loaded before either is registered, so a lone missing resource does not leave one
// index set and the other at its default.
void RegisterDiagramCursors() {
  if (!Screen || crRotate != crDefault) return;
  HCURSOR rotate = LoadProgramCursor(u"Rotate");
  HCURSOR rotating = LoadProgramCursor(u"Rotating");
  if (!rotate || !rotating) return;  // an install without them keeps the default cursor
  crRotate = Screen->RegisterCustomCursor(rotate);
  crRotating = Screen->RegisterCustomCursor(rotating);
}

void UnregisterDiagramCursors() {
  if (!Screen) return;
  // Walks over the variables themselves, not copies, so each one is put back to crDefault and
  // RegisterDiagramCursors can run again later.
  for (TCursor* index : {&crRotate, &crRotating}) {
    if (*index == crDefault) continue;
    if (HCURSOR handle = Screen->UnregisterCustomCursor(*index)) DestroyCursor(handle);
    *index = crDefault;
  }
}

namespace {

constexpr ARGB kRubberFill = 0x320000FF;  // alpha 50, blue
constexpr ARGB kRubberLine = 0xFF0000FF;
// More pieces than this in the area to repaint: it is painted as one box.
constexpr DWORD kMaxPaintRects = 24;

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// The macros keep the sign of each half. With the mouse captured, a point left of or above the
// client area is negative and would otherwise turn into a value near 65535.
TPoint MessagePoint(const TMessage& m) { return TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); }

// COLORREF holds red in its lowest byte while ARGB holds blue there, so the channels are taken
// apart and put back in the other order. For example, 0x000080FF (red 255, green 128) becomes
// 0xFFFF8000.
ARGB OpaqueOf(TColor color) {
  const COLORREF rgb = ColorToRGB(color);
  return 0xFF000000u | (static_cast<ARGB>(GetRValue(rgb)) << 16) | (static_cast<ARGB>(GetGValue(rgb)) << 8) |
         GetBValue(rgb);
}

// A flag of the control state set for a scope (and put back as it was).
class TPaintCopyScope {
public:
  explicit TPaintCopyScope(TControl* control) : control_(control) {
    // Remembers whether the flag was already there, so a nested scope does not clear it while an
    // outer one still relies on it.
    had_ = control->ControlState().Contains(csPaintCopy);
    TControlState s = control->ControlState();
    s.Include(csPaintCopy);
    control->SetControlState(s);
  }
  ~TPaintCopyScope() {
    if (had_) return;
    TControlState s = control_->ControlState();
    s.Exclude(csPaintCopy);
    control_->SetControlState(s);
  }
  TPaintCopyScope(const TPaintCopyScope&) = delete;
  TPaintCopyScope& operator=(const TPaintCopyScope&) = delete;

private:
  TControl* control_;
  bool had_ = false;
};

// The graphics' state saved for one child's container.
class TGraphicsStateScope {
public:
  // Restoring undoes the translation, rotation and quality settings made for one child. Without it
  // the offsets would add up from each child to the next.
  explicit TGraphicsStateScope(TGPGraphics& g) : g_(g), state_(g.Save()) {}
  ~TGraphicsStateScope() { g_.Restore(state_); }
  TGraphicsStateScope(const TGraphicsStateScope&) = delete;
  TGraphicsStateScope& operator=(const TGraphicsStateScope&) = delete;

private:
  TGPGraphics& g_;
  GraphicsState state_;
};

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TDiagramPanel)

LUMIVO_MESSAGE_MAP(TDiagramPanel) {
  m.On(CM_DIAGRAMGETZOOM, &TDiagramPanel::CMDiagramGetZoom)
   .On(CM_DIAGRAMGETPAGEINFO, &TDiagramPanel::CMDiagramGetPageInfo)
   .On(CM_DIAGRAMISDESIGNING, &TDiagramPanel::CMDiagramIsDesigning)
   .On(CM_DIAGRAMGETOPTION, &TDiagramPanel::CMDiagramGetOption)
   .On(CM_DIAGRAMDRAGCHECK, &TDiagramPanel::CMDiagramDragCheck)
   .On(CM_DIAGRAMDRAGEND, &TDiagramPanel::CMDiagramDragEnd)
   .On(CM_DIAGRAMSELECTIONCHANGED, &TDiagramPanel::CMDiagramSelectionChanged)
   .On(CM_CONTROLCHANGE, &TDiagramPanel::CMControlChange)
   .On(CM_FOCUSCHANGED, &TDiagramPanel::CMFocusChanged)
   .On(CM_MOUSEACTIVATE, &TDiagramPanel::CMMouseActivate)
   .On(CN_KEYDOWN, &TDiagramPanel::CNKeyDown)
   .On(WM_NCCALCSIZE, &TDiagramPanel::WMNCCalcSize)
   .On(WM_NCPAINT, &TDiagramPanel::WMNCPaint)
   .On(WM_PAINT, &TDiagramPanel::WMPaint)
   .On(WM_ERASEBKGND, &TDiagramPanel::WMEraseBkgnd)
   .On(WM_SETCURSOR, &TDiagramPanel::WMSetCursor)
   .On(WM_HSCROLL, &TDiagramPanel::WMHScroll)
   .On(WM_VSCROLL, &TDiagramPanel::WMVScroll);
}

TDiagramPanel::TDiagramPanel(TComponent* owner) : TScrollBox(owner) {
  // Ranges come from the page size and the zoom only.
  SetAutoScroll(false);
  RegisterDiagramCursors();
}

TDiagramPanel::~TDiagramPanel() {
  // Goes through the setter so that the free notification on the hovered control is taken back
  // before the panel is gone.
  SetMouseOverControl(nullptr);
  focusedItem_ = nullptr;
}

// Visits the children in ascending order, which is also the painting order, and passes over those
// that are not items. The index runs over the live list, so a callback must not add or remove
// controls, or a child could be skipped.
template <class F>
void TDiagramPanel::ForEachItem(F&& f) {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* item = dynamic_cast<TDiagramItem*>(Controls(i))) f(item);
}

// ---- Page and zoom -----------------------------------------------------------------------------------
void TDiagramPanel::ScrollTo(int x, int y) {
  // Items note the scroll position before the bars move and apply the difference afterwards.
  // WMHScroll and WMVScroll keep the same order around the inherited scrolling.
  ForEachItem([](TDiagramItem* item) { item->RememberScrollOrigin(); });
  HorzScrollBar()->SetPosition(x);
  VertScrollBar()->SetPosition(y);
  ForEachItem([](TDiagramItem* item) { item->ApplyScrollShift(); });
}

// Zero, negative and unchanged values are ignored. The scroll ranges are computed from the
// unscaled page size, while the items are scaled by the step from the old zoom.
void TDiagramPanel::SetZoom(double zoom) {
  if (zoom == zoom_ || zoom <= 0) return;
  // Item bounds already contain the old zoom, so only the change is applied. Going from 1.5 to
  // 0.75 gives a ratio of 0.5, and a page 800 wide gets a range of 600 instead of 1200.
  const double ratio = zoom_ == 0 ? 1.0 : zoom / zoom_;
  zoom_ = zoom;
  HorzScrollBar()->SetRange(static_cast<int>(Round(zoom * pageWidth_)));
  VertScrollBar()->SetRange(static_cast<int>(Round(zoom * pageHeight_)));
  ScaleItems(ratio, ratio);
  if (HasPanelOption(TDiagramPanelOption::CenterPage)) RecalcFrame();
  Invalidate();
  // The panel gets the message first, then its windowless children through the broadcast, where a
  // nonzero Result ends the round.
  Perform(CM_DIAGRAMZOOMCHANGED);
  TMessage changed{CM_DIAGRAMZOOMCHANGED, 0, 0, 0};
  BroadcastToItems(changed);
}

void TDiagramPanel::ZoomToFit() {
  if (!HasPanelOption(TDiagramPanelOption::ZoomToFit) || pageWidth_ == 0 || pageHeight_ == 0) return;
  // Scrolls back to the origin before zooming, because ScaleItems multiplies the positions as they
  // stand.
  ScrollTo(0, 0);
  // The smaller factor wins so that the whole page fits. A panel of 1000 by 600 with a page of 800
  // by 400 offers 1.25 and 1.5 and takes 1.25. The outer size is used, so the margins that
  // WMNCCalcSize cuts from the client area do not feed back into the zoom.
  SetZoom(std::min(static_cast<double>(Height()) / pageHeight_, static_cast<double>(Width()) / pageWidth_));
}

void TDiagramPanel::SetPageWidth(int width) {
  if (width == pageWidth_) return;
  // Items keep their relative place on the page. Widening it from 800 to 1000 gives 1.25, so an
  // item at 80 with width 160 moves to 100 with width 200. A page that had no width yet leaves the
  // items as they are.
  const double ratio = pageWidth_ == 0 ? 1.0 : static_cast<double>(width) / pageWidth_;
  pageWidth_ = width;
  HorzScrollBar()->SetRange(static_cast<int>(Round(width * zoom_)));
  ScaleItems(ratio, 1);
  // Does nothing unless the option is on. When it is, the new page size calls for a new zoom,
  // which scales the items a second time, now in both directions.
  ZoomToFit();
  if (HasPanelOption(TDiagramPanelOption::CenterPage)) RecalcFrame();
  Invalidate();
}

void TDiagramPanel::SetPageHeight(int height) {
  if (height == pageHeight_) return;
  // Works as SetPageWidth does, but on the vertical axis: a ratio of 1 is used when there was no
  // height before.
  const double ratio = pageHeight_ == 0 ? 1.0 : static_cast<double>(height) / pageHeight_;
  pageHeight_ = height;
  VertScrollBar()->SetRange(static_cast<int>(Round(height * zoom_)));
  ScaleItems(1, ratio);
  ZoomToFit();
  if (HasPanelOption(TDiagramPanelOption::CenterPage)) RecalcFrame();
  Invalidate();
}

// Multiplies size limits, bounds and font of every child, items or not. The factors are relative
// to the current state, so calling it twice scales twice.
void TDiagramPanel::ScaleItems(double sx, double sy) {
  auto scaled = [](double factor, int value) { return static_cast<int>(Round(factor * value)); };
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // The limits are scaled ahead of the bounds, so the new size is set under limits of the same
    // scale. A limit of 0 is left alone.
    TSizeConstraints* k = c->Constraints();
    if (k->MinWidth()) k->SetMinWidth(scaled(sx, k->MinWidth()));
    if (k->MaxWidth()) k->SetMaxWidth(scaled(sx, k->MaxWidth()));
    if (k->MinHeight()) k->SetMinHeight(scaled(sy, k->MinHeight()));
    if (k->MaxHeight()) k->SetMaxHeight(scaled(sy, k->MaxHeight()));
    if (auto* item = dynamic_cast<TDiagramItem*>(c)) {
      // Items take fractional bounds, so this step does not round them to whole pixels. Other
      // controls are rounded each time and can drift: a width of 101 halved becomes 50 or 51, and
      // doubled again 100 or 102.
      const TDiagramRectF r = item->GetPaintRect();
      item->SetBoundsF(static_cast<REAL>(r.X * sx), static_cast<REAL>(r.Y * sy), static_cast<REAL>(r.Width * sx),
                       static_cast<REAL>(r.Height * sy));
    } else {
      c->SetBounds(scaled(sx, c->Left()), scaled(sy, c->Top()), scaled(sx, c->Width()), scaled(sy, c->Height()));
    }
    // A font has one size for both axes, so it follows the horizontal factor unless that is 1, and
    // then the vertical one. A change of page height alone therefore scales the fonts too.
    const double f = sx != 1 ? sx : sy;
    c->Font()->SetSize(scaled(f, c->Font()->Size()));
  }
}

// ---- Options ---------------------------------------------------------------------------------------------
void TDiagramPanel::SetPanelOption(TDiagramPanelOption bit, bool value) {
  const int n = static_cast<int>(bit);
  // An unchanged value stops here, before the side effects below. Otherwise setting ZoomToFit to
  // false again would reset the zoom to 1.
  if (HasPanelOption(bit) == value) return;
  // The bit must be stored before the steps below, since ZoomToFit and the margin calculation read
  // it back through HasPanelOption.
  options_ = static_cast<std::uint8_t>(value ? options_ | (1u << n) : options_ & ~(1u << n));
  if (bit == TDiagramPanelOption::RubberBand && !value) DeselectAll();
  if (bit == TDiagramPanelOption::ZoomToFit) {
    HorzScrollBar()->SetVisible(!value);
    VertScrollBar()->SetVisible(!value);
    if (value) ZoomToFit();
    else SetZoom(1);
  }
  if (bit == TDiagramPanelOption::CenterPage) RecalcFrame();
  Invalidate();
}

// Stores the bit without repainting, which lets RenderToBitmap switch the transparent flag for a
// moment with no effect on the screen.
void TDiagramPanel::SetPaintFlag(TDiagramPaintFlag bit, bool value) {
  const int n = static_cast<int>(bit);
  paintFlags_ = static_cast<std::uint8_t>(value ? paintFlags_ | (1u << n) : paintFlags_ & ~(1u << n));
}

void TDiagramPanel::SetMarginColor(TColor value) {
  if (value == marginColor_) return;
  marginColor_ = value;
  // The margins belong to the non-client area, which Invalidate does not reach, so the frame is
  // recalculated to get them painted.
  RecalcFrame();
}

int TDiagramPanel::BorderThickness() {
  if (BorderStyle() != bsSingle) return 0;
  return Ctl3D() ? GetSystemMetrics(SM_CXEDGE) : GetSystemMetrics(SM_CXBORDER);
}

// Gives the whole spare width; the callers halve it for the two sides. It is 0 unless centring and
// fitting are both on, and also when the range is 0 or fills the panel.
int TDiagramPanel::SpareWidth() {
  if (!HasPanelOption(TDiagramPanelOption::CenterPage) || !HasPanelOption(TDiagramPanelOption::ZoomToFit))
    return 0;
  // With a width of 1000 and a border of 2 the inside is 996; a range of 800 leaves 196, which
  // makes 98 on each side.
  const int inner = Width() - 2 * BorderThickness();
  const int range = HorzScrollBar()->Range();
  return range != 0 && range < inner ? inner - range : 0;
}

int TDiagramPanel::SpareHeight() {
  if (!HasPanelOption(TDiagramPanelOption::CenterPage) || !HasPanelOption(TDiagramPanelOption::ZoomToFit))
    return 0;
  const int inner = Height() - BorderThickness();
  const int range = VertScrollBar()->Range();
  return range != 0 && range < inner ? inner - range : 0;
}

void TDiagramPanel::RecalcFrame() {
  // Without a window there is no frame to refresh, and creating one sends WM_NCCALCSIZE anyway.
  if (!HandleAllocated()) return;
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although position, size and order stay the
  // same, and this is how new margins take effect.
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TDiagramPanel::WMNCCalcSize(TMessage& m) {
  InheritedMessage(m);
  // LParam points to a RECT or to NCCALCSIZE_PARAMS, depending on WParam. The latter starts with
  // the proposed window rectangle, so one cast serves both.
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  if (!r) return;
  // The inherited handler has already taken off borders and scroll bars, so the margins are cut
  // from what is left. Halving drops an odd pixel, which stays in the client area: a spare width
  // of 197 gives two margins of 98.
  const int sw = SpareWidth() / 2, sh = SpareHeight() / 2;
  r->left += sw;
  r->right -= sw;
  r->top += sh;
  r->bottom -= sh;
}

void TDiagramPanel::WMNCPaint(TMessage& m) {
  InheritedMessage(m);
  const int sw = SpareWidth() / 2, sh = SpareHeight() / 2;
  if ((sw <= 0 && sh <= 0) || !HandleAllocated()) return;
  // A window DC counts from the window's outer corner, so the strips are given in window
  // coordinates and start inside the border.
  HDC dc = GetWindowDC(WindowHandle());
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(marginColor_));
  const int b = BorderThickness();
  const int w = Width(), h = Height();
  if (sw > 0) {
    // With a width of 1000, a border of 2 and a margin of 98, the strips run from 2 to 100 and
    // from 900 to 998.
    RECT left{b, b, b + sw, h - b}, right{w - b - sw, b, w - b, h - b};
    FillRect(dc, &left, brush);
    FillRect(dc, &right, brush);
  } else {
    RECT top{b, b, w - b, b + sh}, bottom{b, h - b - sh, w - b, h - b};
    FillRect(dc, &top, brush);
    FillRect(dc, &bottom, brush);
  }
  DeleteObject(brush);
  ReleaseDC(WindowHandle(), dc);
}

void TDiagramPanel::Resize() {
  TScrollBox::Resize();
  if (HasPanelOption(TDiagramPanelOption::ZoomToFit)) ZoomToFit();
}

// ---- Selection -------------------------------------------------------------------------------------------
TDiagramItem* TDiagramPanel::GetSelectedItem() const {
  // With several items selected this gives the first in child order, the one painted lowest.
  // CNKeyDown starts its search from it.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* item = dynamic_cast<TDiagramItem*>(Controls(i)); item && item->Selected()) return item;
  return nullptr;
}

int TDiagramPanel::SelectedCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* item = dynamic_cast<TDiagramItem*>(Controls(i)); item && item->Selected()) ++n;
  return n;
}

void TDiagramPanel::SetFocusedItem(TDiagramItem* item) {
  focusedItem_ = item;
  if (item) item->SetState(TDiagramItemState::Hot, true);
}

// A null item is accepted and does nothing, so SelectNextItem can pass on a search without a
// result. This method does not itself deselect other items.
void TDiagramPanel::SelectItem(TDiagramItem* item) {
  if (!item) return;
  item->SetState(TDiagramItemState::Selected, true);
  item->SetState(TDiagramItemState::Hot, true);
  // CMFocusChanged receives this, stores the item as focused and raises OnSelectItem, so the event
  // is not raised here.
  Perform(CM_FOCUSCHANGED, reinterpret_cast<WPARAM>(item), reinterpret_cast<LPARAM>(Parent()));
}

void TDiagramPanel::SelectAllItems(bool value) {
  ForEachItem([&](TDiagramItem* item) {
    // Hidden items keep the state they have. For the others OnSelectItem is raised one by one,
    // also when the call deselects.
    if (!item->Visible()) return;
    item->SetState(TDiagramItemState::Selected, value);
    if (OnSelectItem) OnSelectItem(this, item);
  });
}

void TDiagramPanel::DeselectAll() {
  for (int i = ControlCount() - 1; i >= 0; --i)
    if (auto* item = dynamic_cast<TDiagramItem*>(Controls(i)); item && item->Selected())
      item->SetState(TDiagramItemState::Selected, false);
}

void TDiagramPanel::RestoreAllItems() {
  ForEachItem([](TDiagramItem* item) { item->RestoreDragStart(); });
}

bool TDiagramPanel::AnyItemChangedSinceDragStart() {
  bool changed = false;
  // Once one item reports a change, the short circuit keeps the remaining ones from being asked.
  ForEachItem([&](TDiagramItem* item) { changed = changed || item->ChangedSinceDragStart(); });
  return changed;
}

// Compares each item's bounding rectangle with those collected before it, so each pair is tested
// once. Hidden items and those marked MayOverlap are neither tested nor collected.
bool TDiagramPanel::HasOverlap() {
  if (ControlCount() < 2) return false;
  std::vector<TRect> region;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* item = dynamic_cast<TDiagramItem*>(Controls(i));
    if (!item || !item->Visible() || item->HasOption(TDiagramItemOption::MayOverlap)) continue;
    const TRect r = item->GetLogicalBoundingRect();
    for (const TRect& seen : region)
      if (diagram::RectsIntersect(seen, r)) return true;
    region.push_back(r);
  }
  return false;
}

// Searches in child order and gives null when nothing suits; it does not return the current item.
// Without a current item it starts at the first or last child, and wrapping has no effect. Tab
// stops are ignored while designing.
TDiagramItem* TDiagramPanel::FindNextItem(TDiagramItem* current, bool forward, bool wrap, bool checkTabStop) {
  const bool designing = HasPanelOption(TDiagramPanelOption::Designing);
  auto eligible = [&](TControl* c) -> TDiagramItem* {
    auto* item = dynamic_cast<TDiagramItem*>(c);
    if (!item || !item->Visible()) return nullptr;
    if (designing || !checkTabStop || item->HasOption(TDiagramItemOption::TabStop)) return item;
    return nullptr;
  };
  const int count = ControlCount();
  int at = -1;
  for (int i = 0; current && i < count; ++i)
    if (Controls(i) == current) at = i;
  if (forward) {
    // With four children and the current one at index 2, a forward search looks at 3 and then,
    // when wrapping, at 0 and 1.
    for (int i = current ? at + 1 : 0; i < count; ++i)
      if (TDiagramItem* item = eligible(Controls(i))) return item;
    if (wrap && current)
      for (int i = 0; i < at; ++i)
        if (TDiagramItem* item = eligible(Controls(i))) return item;
  } else {
    for (int i = current ? at - 1 : count - 1; i >= 0; --i)
      if (TDiagramItem* item = eligible(Controls(i))) return item;
    if (wrap && current)
      for (int i = count - 1; i > at; --i)
        if (TDiagramItem* item = eligible(Controls(i))) return item;
  }
  return nullptr;
}

void TDiagramPanel::SelectNextItem(TDiagramItem* current, bool forward, bool wrap, bool checkTabStop) {
  SelectItem(FindNextItem(current, forward, wrap, checkTabStop));
}

// ---- Hit testing -------------------------------------------------------------------------------------------
TDiagramItem* TDiagramPanel::GetHandleItemAt(int x, int y) {
  // Goes from the last child to the first, so the item painted on top answers first.
  for (int i = ControlCount() - 1; i >= 0; --i) {
    auto* item = dynamic_cast<TDiagramItem*>(Controls(i));
    if (!item || !item->Visible() || !item->Enabled() || !item->Selected()) continue;
    const TPoint p = item->ParentToItemClient(TPoint(x, y));
    const int zone = item->GetHitZone(p.X, p.Y);
    // Only zones from TopLeft to Rotate count as handles. Callers ask here before the general hit
    // test, so a selected item's handle wins even where another item lies above it.
    if (zone >= diagramzone::TopLeft && zone <= diagramzone::Rotate) return item;
  }
  return nullptr;
}

// Looks at selected items only and, unlike ItemAtPoint, does not ask whether they are visible or
// enabled.
TDiagramItem* TDiagramPanel::SelectedItemAt(int x, int y) {
  for (int i = ControlCount() - 1; i >= 0; --i) {
    auto* item = dynamic_cast<TDiagramItem*>(Controls(i));
    if (!item || !item->Selected()) continue;
    const TPoint p = item->ParentToItemClient(TPoint(x, y));
    if (item->ClientRect().Contains(p) && item->Perform(CM_HITTEST, 0, PointToLParam(p)) > 0) return item;
  }
  return nullptr;
}

TDiagramItem* TDiagramPanel::ItemAtPoint(const TPoint& point, bool allowDisabled) {
  for (int i = ControlCount() - 1; i >= 0; --i) {
    auto* item = dynamic_cast<TDiagramItem*>(Controls(i));
    if (!item || !item->Visible() || (!allowDisabled && !item->Enabled())) continue;
    // The point is brought into the item's own unturned coordinates, so a plain rectangle test
    // also works for a turned item. CM_HITTEST then lets the item refuse points inside its
    // rectangle.
    const TPoint p = item->ParentToItemClient(point);
    if (item->ClientRect().Contains(p) && item->Perform(CM_HITTEST, 0, PointToLParam(p)) > 0) return item;
  }
  return nullptr;
}

TControl* TDiagramPanel::ControlAtPosEx(const TPoint& p, bool allowDisabled) {
  if (TDiagramItem* item = ItemAtPoint(p, allowDisabled)) return item;
  // Other controls by their bounds; an item only where it is shown (turned),
  // which ItemAtPoint has answered.
  TControl* control = ControlAtPos(p, allowDisabled);
  return dynamic_cast<TDiagramItem*>(control) ? nullptr : control;
}

// Starts from whatever window is at the point, which may be a child window or another panel. If
// nothing is found inside, the window's own control is returned; null means no window or one that
// belongs to no known control.
TControl* TDiagramPanel::ControlAtScreenPoint(const TPoint& screen, bool allowDisabled) {
  HWND wnd = WindowFromPoint(screen);
  if (!wnd) return nullptr;
  TWinControl* control = FindControl(wnd);
  if (!control) return nullptr;
  const TPoint client = control->ScreenToClient(screen);
  TControl* found = nullptr;
  if (auto* panel = dynamic_cast<TDiagramPanel*>(control)) found = panel->ControlAtPosEx(client, allowDisabled);
  else found = control->ControlAtPos(client, allowDisabled);
  return found ? found : control;
}

void TDiagramPanel::BroadcastToItems(TMessage& message) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Windowed children are left out, but windowless controls that are not items do get the
    // message.
    if (dynamic_cast<TWinControl*>(c)) continue;
    // An assigned WindowProc takes the place of WndProc, so it has to be called first for such
    // hooks to see the message.
    c->WindowProc ? c->WindowProc(message) : c->WndProc(message);
    if (message.Result != 0) return;
  }
}

// ---- Messages the items ask ---------------------------------------------------------------------------------
void TDiagramPanel::CMDiagramGetZoom(TMessage& m) { m.Result = static_cast<LRESULT>(Round(zoom_ * 65536)); }

// Fills a structure that the sender owns and passes in LParam. Ranges include the zoom, while the
// page size does not.
void TDiagramPanel::CMDiagramGetPageInfo(TMessage& m) {
  auto* info = reinterpret_cast<TDiagramPageInfo*>(m.LParam);
  if (!info) return;
  info->ScrollX = HorzScrollBar()->Position();
  info->ScrollY = VertScrollBar()->Position();
  info->RangeX = HorzScrollBar()->Range();
  info->RangeY = VertScrollBar()->Range();
  info->PageWidth = pageWidth_;
  info->PageHeight = pageHeight_;
}

void TDiagramPanel::CMDiagramIsDesigning(TMessage& m) {
  m.Result = HasPanelOption(TDiagramPanelOption::Designing) ? 1 : 0;
}

void TDiagramPanel::CMDiagramGetOption(TMessage& m) {
  const int bit = static_cast<int>(m.WParam);
  // The bounds check comes before the shift, so an option number outside 0 to 7 answers 0.
  m.Result = bit >= 0 && bit < 8 && ((options_ >> bit) & 1) ? 1 : 0;
}

void TDiagramPanel::CMDiagramDragCheck(TMessage& m) {
  // Dragging is allowed unless a handler says otherwise. The answer is inverted in Result: 0
  // allows the drag and 1 refuses it.
  bool allow = true;
  if (OnDragQuery) OnDragQuery(this, diagram::DragKindOfZone(static_cast<int>(m.LParam)), allow);
  m.Result = allow ? 0 : 1;
}

void TDiagramPanel::CMDiagramDragEnd(TMessage& m) {
  const TDiagramDragKind kind = diagram::DragKindOfZone(static_cast<int>(m.LParam));
  // The overlap test is skipped when overlapping is allowed. If items do overlap otherwise, all of
  // them go back to where the drag began and OnDragEnd is not raised.
  if (HasPanelOption(TDiagramPanelOption::AllowOverlap) || !HasOverlap()) {
    if (OnDragEnd) OnDragEnd(this, kind);
  } else {
    RestoreAllItems();
  }
}

void TDiagramPanel::CMDiagramSelectionChanged(TMessage& m) {
  // The items get the total number selected in LParam, counted now, beside the control that
  // changed in WParam.
  TMessage relay{CM_DIAGRAMSELECTIONCHANGED, m.WParam, static_cast<LPARAM>(SelectedCount()), 0};
  BroadcastToItems(relay);
  auto* item = dynamic_cast<TDiagramItem*>(reinterpret_cast<TControl*>(m.WParam));
  if (OnSelectItem) OnSelectItem(this, item);
}

void TDiagramPanel::CMControlChange(TMessage& m) {
  auto* control = reinterpret_cast<TControl*>(m.WParam);
  // A nonzero LParam reports an added control, zero a removed one.
  if (m.LParam) {
    ZoomToFit();
    if (OnItemAdded) OnItemAdded(this, control);
  } else {
    // Both stored pointers are dropped before OnItemRemoved runs, so a handler does not find the
    // removed control still focused or hovered.
    if (focusedItem_ == control) focusedItem_ = nullptr;
    if (mouseOverControl_ == control) SetMouseOverControl(nullptr);
    if (OnItemRemoved) OnItemRemoved(this, control);
  }
}

// An item becomes the focused one. Any other named control, such as the panel itself in
// CMMouseActivate, clears the focus, and a null one leaves it as it is.
void TDiagramPanel::CMFocusChanged(TMessage& m) {
  InheritedMessage(m);
  auto* named = reinterpret_cast<TControl*>(m.WParam);
  if (auto* item = dynamic_cast<TDiagramItem*>(named)) {
    SetFocusedItem(item);
    if (OnSelectItem) OnSelectItem(this, item);
  } else if (named) {
    focusedItem_ = nullptr;
  }
}

void TDiagramPanel::CMMouseActivate(TMessage& m) {
  if (CanFocus()) SetFocus();
  Perform(CM_FOCUSCHANGED, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(Parent()));
  m.Result = 1;
}

void TDiagramPanel::Notification(TComponent* component, TOperation operation) {
  TScrollBox::Notification(component, operation);
  if (operation != opRemove) return;
  // The pointer is cleared directly. SetMouseOverControl would call RemoveFreeNotification on a
  // component that is already being removed.
  if (component == mouseOverControl_) mouseOverControl_ = nullptr;
  if (component == focusedItem_) focusedItem_ = nullptr;
}

// ---- Mouse -------------------------------------------------------------------------------------------------
void TDiagramPanel::SetMouseOverControl(TControl* control) {
  if (mouseOverControl_ == control) return;
  if (mouseOverControl_) mouseOverControl_->RemoveFreeNotification(this);
  mouseOverControl_ = control;
  if (control) control->FreeNotification(this);
}

void TDiagramPanel::MouseActivateAt(const TPoint& p) {
  // The item under the press decides first (select, Ctrl toggles); a press
  // on empty space deselects everything.
  TDiagramItem* item = GetHandleItemAt(p.X, p.Y);
  // Handles are asked first, as in RouteMouse, so selecting and routing agree on the item for a
  // press.
  if (!item) item = ItemAtPoint(p, false);
  // A nonzero answer means the item has dealt with the press; otherwise the panel activates as if
  // empty space had been hit.
  if (item && item->Perform(CM_MOUSEACTIVATE) != 0) return;
  Perform(CM_MOUSEACTIVATE);
}

void TDiagramPanel::UpdateMouseOver(TControl* target) {
  if (target == mouseOverControl_) return;
  TControl* capture = GetCaptureControl();
  TControl* old = mouseOverControl_;
  if (old) {
    auto* oldWin = dynamic_cast<TWinControl*>(old);
    // While the mouse is captured, the old control is told of the leave only if it holds the
    // capture itself or contains the control that does.
    if (!capture || capture == old || (oldWin && oldWin->ContainsControl(capture))) old->Perform(CM_MOUSELEAVE);
  }
  // The new control is stored before CM_MOUSEENTER is sent, so code run by that message already
  // sees it as the hovered one.
  SetMouseOverControl(target);
  if (target && (!capture || capture == target)) target->Perform(CM_MOUSEENTER);
}

bool TDiagramPanel::DispatchToItem(TMessage& message, TControl* capture) {
  TControl* target = nullptr;
  const TPoint p = MessagePoint(message);
  if (capture) {
    // A capture held by a control that is not a direct child is not handled here; false hands the
    // message back to the panel.
    if (capture->Parent() != this) return false;
    target = capture;
  } else {
    target = ControlAtPosEx(p, false);
  }
  if (!target) return false;
  // The copy gets the target's coordinates, while the original keeps the panel's, which the
  // default processing below needs.
  TMessage relay = message;
  if (auto* item = dynamic_cast<TDiagramItem*>(target)) {
    relay.LParam = PointToLParam(item->ParentToItemClient(p));
    // OnItemClick is raised before the item itself receives the button release.
    if (message.Msg == WM_LBUTTONUP && OnItemClick) OnItemClick(this, item);
  } else {
    relay.LParam = PointToLParam(target->ParentToClient(p, this));
  }
  target->WindowProc ? target->WindowProc(relay) : target->WndProc(relay);
  message.Result = relay.Result;
  if (message.Result == 0 && HandleAllocated())
    message.Result = DefWindowProc(WindowHandle(), message.Msg, message.WParam, message.LParam);
  return true;
}

bool TDiagramPanel::RouteMouse(TMessage& message) {
  const TPoint p = MessagePoint(message);
  TDiagramItem* handleItem = GetHandleItemAt(p.X, p.Y);
  TControl* capture = GetCaptureControl();
  if (message.Msg == WM_MOUSEMOVE) {
    // The hovered control is the one with the capture, then an item whose handle is hit, then
    // whatever lies at the point. Disabled controls count for hovering, though not for presses.
    TControl* hover = capture ? capture : handleItem;
    if (!hover) hover = ControlAtScreenPoint(ClientToScreen(p), true);
    UpdateMouseOver(hover);
    // Windows reports a leave once per request, so tracking is asked for again only after
    // WM_MOUSELEAVE has cleared the flag in WndProc.
    if (!mouseLeavePending_ && HandleAllocated()) {
      TRACKMOUSEEVENT tme;
      tme.dwFlags = TME_LEAVE;
      tme.hwndTrack = WindowHandle();
      mouseLeavePending_ = TrackMouseEvent(&tme);
    }
  }
  // The panel's own capture (a rubber band) stays with the panel.
  if (capture == this) return false;
  // Capture goes ahead of handles, so a drag stays with its item even when the mouse crosses
  // another item's handle.
  if (capture || !handleItem) return DispatchToItem(message, capture);
  TMessage relay = message;
  relay.LParam = PointToLParam(handleItem->ParentToItemClient(p));
  if (message.Msg == WM_LBUTTONUP && OnItemClick) OnItemClick(this, handleItem);
  handleItem->WindowProc ? handleItem->WindowProc(relay) : handleItem->WndProc(relay);
  message.Result = relay.Result;
  if (message.Result == 0 && HandleAllocated())
    message.Result = DefWindowProc(WindowHandle(), message.Msg, message.WParam, message.LParam);
  return true;
}

void TDiagramPanel::WndProc(TMessage& message) {
  const UINT msg = message.Msg;
  if (msg == WM_KEYDOWN) {
    // Navigation between the items comes first (as a notification ahead of
    // the key): a key it takes goes no further.
    TMessage nav{CN_KEYDOWN, message.WParam, message.LParam, 0};
    // Called directly so that its Result can be read; nonzero means the selection has moved and
    // the key is used up.
    CNKeyDown(nav);
    if (nav.Result != 0) {
      message.Result = 0;
      return;
    }
  }
  // The range covers key down, key up and characters. The focused item gets a copy whose result is
  // dropped, and the key then goes on to the panel's own handling.
  if (msg >= WM_KEYDOWN && msg <= WM_CHAR && focusedItem_) {
    TMessage copy = message;
    focusedItem_->Perform(copy.Msg, copy.WParam, copy.LParam);
  }
  if (msg == WM_MOUSEACTIVATE) {
    // The press that follows selects (MouseActivateAt); here only the window activates.
    message.Result = MA_ACTIVATE;
    return;
  }
  // The wheel is left out, so it falls through to the scroll box at the end.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL) {
    // Selection comes before routing, so RouteMouse already looks at the new selection when it
    // searches for handles.
    if (IsButtonDown(msg)) MouseActivateAt(MessagePoint(message));
    if (RouteMouse(message)) return;
    // The panel's own handling (the rubber band): the control library's
    // routing to children by their unturned bounds is left out.
    TControl::WndProc(message);
    return;
  }
  if (msg == WM_MOUSELEAVE) {
    (mouseOverControl_ ? mouseOverControl_ : static_cast<TControl*>(this))->Perform(CM_MOUSELEAVE);
    SetMouseOverControl(nullptr);
    // Allows the next mouse move to ask Windows for leave tracking again.
    mouseLeavePending_ = false;
  }
  TScrollBox::WndProc(message);
}

void TDiagramPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TScrollBox::MouseDown(button, shift, x, y);
  // Reached only when no child took the press. Only the left button starts a band, and MouseMove
  // checks the options before it grows.
  rubberBandActive_ = button == mbLeft;
  rubberStart_ = rubberEnd_ = TPoint(x, y);
  rubberBandRect_ = TRect(x, y, x, y);
}

void TDiagramPanel::MouseMove(TShiftState shift, int x, int y) {
  TScrollBox::MouseMove(shift, x, y);
  if (!HasPanelOption(TDiagramPanelOption::Designing) || !rubberBandActive_ ||
      !HasPanelOption(TDiagramPanelOption::RubberBand))
    return;
  // The rectangle is widened by one pixel so that its outline is repainted too, including edge
  // pixels.
  auto invalidate = [this](const TRect& r) {
    if (!HandleAllocated()) return;
    TRect wide = r;
    wide.Inflate(1, 1);
    RECT rr = wide;
    InvalidateRect(WindowHandle(), &rr, false);
  };
  // The old rectangle is marked before the new one replaces it; otherwise a shrinking band would
  // leave its former outline behind.
  invalidate(rubberBandRect_);
  rubberEnd_ = TPoint(x, y);
  // The drag may go in any direction, so the corners are sorted. From (200,150) to (120,90) the
  // rectangle is (120,90,200,150).
  rubberBandRect_ = TRect(std::min(rubberStart_.X, rubberEnd_.X), std::min(rubberStart_.Y, rubberEnd_.Y),
                          std::max(rubberStart_.X, rubberEnd_.X), std::max(rubberStart_.Y, rubberEnd_.Y));
  invalidate(rubberBandRect_);
}

void TDiagramPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TScrollBox::MouseUp(button, shift, x, y);
  if (!rubberBandActive_) return;
  rubberBandActive_ = false;
  SelectInRubberBand();
  // An empty rectangle tells PaintRubberBand that there is nothing to draw.
  rubberBandRect_ = TRect();
  Invalidate();
}

void TDiagramPanel::SelectInRubberBand() {
  const TRect r(std::min(rubberStart_.X, rubberEnd_.X), std::min(rubberStart_.Y, rubberEnd_.Y),
                std::max(rubberStart_.X, rubberEnd_.X), std::max(rubberStart_.Y, rubberEnd_.Y));
  int selected = 0;
  ForEachItem([&](TDiagramItem* item) {
    if (!item->Visible() || !item->Enabled()) return;
    // Touching the band is enough; an item need not lie wholly inside. The band replaces the
    // selection among visible, enabled items, because those outside it are deselected.
    const bool in = diagram::RectsIntersect(item->BoundsRect(), r);
    item->SetState(TDiagramItemState::Selected, in);
    if (!in) return;
    ++selected;
    if (!focusedItem_) focusedItem_ = item;
  });
  // With nothing inside, neither the broadcast nor the event follows, though the loop may have
  // deselected items.
  if (selected == 0) return;
  // A null WParam says that no single item stands for this change, and OnSelectItem is likewise
  // called with null.
  TMessage changed{CM_DIAGRAMSELECTIONCHANGED, 0, static_cast<LPARAM>(SelectedCount()), 0};
  BroadcastToItems(changed);
  if (OnSelectItem) OnSelectItem(this, nullptr);
}

void TDiagramPanel::WMSetCursor(TMessage& m) {
  // Scroll bars, margins and child windows keep the inherited handling; only the panel's own
  // client area is decided here.
  if (reinterpret_cast<HWND>(m.WParam) != WindowHandle() || LOWORD(m.LParam) != HTCLIENT || !Screen) {
    InheritedMessage(m);
    return;
  }
  // A cursor set for the whole screen comes first, then the one of the item or control under the
  // mouse, then the panel's own, and finally the inherited default.
  TCursor cursor = Screen->Cursor();
  if (cursor == crDefault) {
    POINT sp{};
    // WM_SETCURSOR carries no coordinates, so the position is asked for separately.
    GetCursorPos(&sp);
    const TPoint p = ScreenToClient(TPoint(sp));
    TControl* under = GetHandleItemAt(p.X, p.Y);
    if (!under) under = ControlAtPosEx(p, false);
    if (under) cursor = under->Cursor();
    if (cursor == crDefault) cursor = Cursor();
  }
  if (cursor == crDefault) {
    InheritedMessage(m);
    return;
  }
  ::SetCursor(Screen->Cursors(cursor));
  // A nonzero result tells Windows that the cursor is set and stops further processing.
  m.Result = 1;
}

void TDiagramPanel::WMHScroll(TMessage& m) {
  ForEachItem([](TDiagramItem* item) { item->RememberScrollOrigin(); });
  InheritedMessage(m);
  ForEachItem([](TDiagramItem* item) { item->ApplyScrollShift(); });
}

void TDiagramPanel::WMVScroll(TMessage& m) {
  ForEachItem([](TDiagramItem* item) { item->RememberScrollOrigin(); });
  InheritedMessage(m);
  ForEachItem([](TDiagramItem* item) { item->ApplyScrollShift(); });
}

// ---- Keys ----------------------------------------------------------------------------------------------------
void TDiagramPanel::KeyDown(Word& key, TShiftState shift) {
  TScrollBox::KeyDown(key, shift);
  // Escape becomes the message Windows itself uses to make a window give up a mode such as mouse
  // capture.
  if (key == VK_ESCAPE) Perform(WM_CANCELMODE);
}

void TDiagramPanel::CNKeyDown(TMessage& m) {
  m.Result = 0;
  if (!HasPanelOption(TDiagramPanelOption::KeyboardNav)) return;
  const TShiftState shift = KeyDataToShiftState(m.LParam) + KeyboardStateToShiftState();
  // Combinations with Alt or Ctrl are left to other handlers, with Result still 0.
  if (shift.Contains(ssAlt) || shift.Contains(ssCtrl)) return;
  TDiagramItem* next = nullptr;
  bool navigation = true;
  switch (m.WParam) {
    // Tab honours the items' tab stops and wraps only if the panel is not a tab stop itself. If it
    // is, Tab on the last item finds nothing and the key goes on. Arrow keys ignore tab stops and
    // do wrap: Right on the last of three items selects the first.
    case VK_TAB: next = FindNextItem(GetSelectedItem(), !shift.Contains(ssShift), !TabStop(), true); break;
    case VK_LEFT: case VK_UP: next = FindNextItem(GetSelectedItem(), false, true, false); break;
    case VK_RIGHT: case VK_DOWN: next = FindNextItem(GetSelectedItem(), true, true, false); break;
    default: navigation = false; break;
  }
  if (!navigation) return;
  if (next) {
    SelectItem(next);
    m.Result = 1;
    return;
  }
  // No item follows, so the selection is dropped and Result stays 0, which lets the key travel on.
  DeselectAll();
}

// ---- Painting -------------------------------------------------------------------------------------------------
void TDiagramPanel::SetQuality(TGPGraphics& graphics) {
  graphics.SetPageUnit(UnitPixel);
  graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
  graphics.SetSmoothingMode(SmoothingModeAntiAlias);
  graphics.SetInterpolationMode(InterpolationModeBicubic);
  graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
}

void TDiagramPanel::PaintBackground(TGPGraphics& graphics) {
  // Clear fills just the clipped area. In transparent mode the target keeps what it already holds.
  if (!HasPaintFlag(TDiagramPaintFlag::Transparent)) graphics.Clear(OpaqueOf(Color()));
}

void TDiagramPanel::PaintItems(TGPGraphics& graphics, bool force) {
  const bool paintCopy = ControlState().Contains(csPaintCopy);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Windowed children paint themselves through their own WM_PAINT.
    if (dynamic_cast<TWinControl*>(c)) continue;
    auto* item = dynamic_cast<TDiagramItem*>(c);
    const TDiagramRectF r = item ? item->GetPaintRect()
                                 : TDiagramRectF{static_cast<REAL>(c->Left()), static_cast<REAL>(c->Top()),
                                                 static_cast<REAL>(c->Width()), static_cast<REAL>(c->Height())};
    // A turned item reaches beyond its rectangle: its turned box decides.
    const TDiagramRectF area = item ? diagram::RotatedBoundingBox(r, item->Angle()) : r;
    // With force, hidden children and those outside the clip are painted as well.
    if (!force && !(c->Visible() && graphics.IsVisibleRect(area))) continue;
    // The pointer makes the scope conditional: the child gets csPaintCopy only if the panel has
    // it, and loses it again at the end of this pass.
    std::unique_ptr<TPaintCopyScope> copy;
    if (paintCopy) copy = std::make_unique<TPaintCopyScope>(c);
    TGraphicsStateScope state(graphics);
    // Moves the origin to the child's top left corner, so the child paints from 0,0 wherever it
    // lies on the page.
    graphics.TranslateTransform(r.X, r.Y);
    // PaintPage sets no quality itself, so bitmaps get theirs here, child by child.
    SetQuality(graphics);
    if (item) {
      // Turns about the item's centre, which is half its size away from the origin just set.
      if (item->Angle() != 0) graphics.RotateTransformAt(static_cast<REAL>(item->Angle()), {r.Width / 2, r.Height / 2});
      item->PaintContent(graphics);
    } else {
      // GDI+ does not allow other calls on the graphics while its DC is handed out, so nothing may
      // be drawn through it before ReleaseHDC.
      HDC dc = graphics.GetHDC();
      TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
      c->Perform(paint.Msg, paint.WParam, paint.LParam);
      graphics.ReleaseHDC(dc);
    }
  }
}

// Runs as a pass of its own after all items, so that the decorations of a low item are not covered
// by one above it.
void TDiagramPanel::PaintItemDecorations(TGPGraphics& graphics) {
  ForEachItem([&](TDiagramItem* item) {
    if (!item->Visible()) return;
    const TDiagramRectF r = item->GetPaintRect();
    TGraphicsStateScope state(graphics);
    graphics.TranslateTransform(r.X, r.Y);
    SetQuality(graphics);
    if (item->Angle() != 0) graphics.RotateTransformAt(static_cast<REAL>(item->Angle()), {r.Width / 2, r.Height / 2});
    item->PaintDecorations(graphics);
  });
}

void TDiagramPanel::PaintRubberBand(TGPGraphics& graphics) {
  // A band without width or height, as after a plain click or in a straight drag, is not drawn.
  if (rubberBandRect_.IsEmpty()) return;
  TRect r = rubberBandRect_;
  // Drawn one pixel inside the stored rectangle, while MouseMove invalidates one pixel outside it,
  // so the outline stays within the repainted area.
  r.Inflate(-1, -1);
  const TGPRect area{r.Left, r.Top, r.Width(), r.Height()};
  TGPSolidBrush fill(kRubberFill);
  TGPPen line(kRubberLine, 1.0f);
  graphics.FillRectangleI(&fill, area);
  graphics.DrawRectangleI(&line, area);
}

void TDiagramPanel::PaintPage(TGPGraphics& graphics) {
  // Puts csPaintCopy on the panel, and PaintItems passes it on to each child it paints.
  // Decorations and the rubber band are left out of this path.
  TPaintCopyScope copy(this);
  PaintBackground(graphics);
  PaintItems(graphics, false);
}

// Paints background, items, decorations and rubber band in that order, each above the last. A null
// area means no clipping.
void TDiagramPanel::PaintAll(HDC dc, const TRect* area) {
  TGPGraphics graphics(dc);
  // Only the area being repainted: items outside it are passed over.
  if (area) graphics.IntersectClip(TGPRect{area->Left, area->Top, area->Width(), area->Height()});
  SetQuality(graphics);
  PaintBackground(graphics);
  PaintItems(graphics, false);
  PaintItemDecorations(graphics);
  PaintRubberBand(graphics);
}

// Reports the background as erased without drawing, since PaintAll fills it; erasing first would
// flicker.
void TDiagramPanel::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

namespace {

// The rectangles of a window's update region when they are few; else none
// (the caller paints the region's box).
std::vector<TRect> UpdateRects(HWND wnd) {
  std::vector<TRect> rects;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (!region) return rects;
  // Both an error (0) and an empty region (1) fail this test and give an empty list.
  if (GetUpdateRgn(wnd, region, false) > NULLREGION) {
    // Called without a buffer, GetRegionData returns the number of bytes needed.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<char> data(size);
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    // The data is read only if it holds a full header, arrived complete and has no more than 24
    // rectangles.
    if (size >= sizeof(RGNDATAHEADER) && GetRegionData(region, size, header) == size &&
        header->rdh.nCount <= kMaxPaintRects) {
      const auto* r = reinterpret_cast<const RECT*>(header->Buffer);
      for (DWORD i = 0; i < header->rdh.nCount; ++i) rects.emplace_back(r[i]);
    }
  }
  DeleteObject(region);
  return rects;
}

}  // namespace

void TDiagramPanel::WMPaint(TMessage& m) {
  HDC given = reinterpret_cast<HDC>(m.WParam);
  if (given) {
    PaintAll(given);
    return;
  }
  // Several items moved apart leave several areas to repaint: each is
  // painted on its own rather than everything in the box around them.
  std::vector<TRect> areas = UpdateRects(WindowHandle());
  // BeginPaint marks the update region as valid, so the rectangles have to be read before this
  // call.
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(WindowHandle(), &ps);
  struct TEndPaint {
    HWND wnd;
    PAINTSTRUCT* ps;
    // Ends the painting on every way out of the method. It is declared before the bitmap's
    // release, so it runs after it.
    ~TEndPaint() { EndPaint(wnd, ps); }
  } endPaint{WindowHandle(), &ps};
  const TRect client = ClientRect();
  if (areas.empty()) areas.push_back(ps.rcPaint);
  if (!DoubleBuffered() || client.IsEmpty()) {
    for (const TRect& area : areas) PaintAll(dc, &area);
    return;
  }
  HDC mem = CreateCompatibleDC(dc);
  // The bitmap covers the whole client area, so painting and copying use the same coordinates with
  // no offset.
  HBITMAP bmp = CreateCompatibleBitmap(dc, client.Width(), client.Height());
  HGDIOBJ old = SelectObject(mem, bmp);
  struct TRelease {
    HDC mem;
    HBITMAP bmp;
    HGDIOBJ old;
    ~TRelease() {
      // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
    }
  } release{mem, bmp, old};
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
  for (const TRect& area : areas) {
    PaintAll(mem, &area);
    // Copies each finished area at once and leaves the pixels between the areas untouched on the
    // screen.
    BitBlt(dc, area.Left, area.Top, area.Width(), area.Height(), mem, area.Left, area.Top, SRCCOPY);
  }
}

// ---- Rendering ---------------------------------------------------------------------------------------------------
std::unique_ptr<TGPBitmap> TDiagramPanel::RenderToBitmap(bool transparent, int width, int height) {
  auto bitmap = TGPBitmap::CreateWithFormat(width, height, PixelFormat32bppARGB);
  TGPGraphics graphics(bitmap.get());
  // The items' bounds contain the zoom, so it is divided out again. For a page of 800 by 600 at
  // zoom 2 and a bitmap of 400 by 300 the scale is 0.5 / 2 = 0.25, which puts an item edge at 1600
  // on 400. Without a page size the scale is 1.
  const double s = pageWidth_ > 0 && pageHeight_ > 0
                       ? std::min(static_cast<double>(width) / pageWidth_, static_cast<double>(height) / pageHeight_) /
                             zoom_
                       : 1.0;
  const bool had = HasPaintFlag(TDiagramPaintFlag::Transparent);
  SetPaintFlag(TDiagramPaintFlag::Transparent, transparent);
  // Puts the transparent flag back on leaving, also if painting throws, so the screen keeps its
  // own setting.
  struct TRestoreFlag {
    TDiagramPanel* panel;
    bool had;
    ~TRestoreFlag() { panel->SetPaintFlag(TDiagramPaintFlag::Transparent, had); }
  } restore{this, had};
  graphics.ScaleTransform(static_cast<REAL>(s), static_cast<REAL>(s));
  // Adds the scroll position back so that the picture starts at the page's origin whatever part is
  // scrolled into view.
  graphics.TranslateTransform(static_cast<REAL>(HorzScrollBar()->Position()),
                              static_cast<REAL>(VertScrollBar()->Position()));
  PaintPage(graphics);
  return bitmap;
}

std::unique_ptr<TPNGImage> TDiagramPanel::RenderToPNG(bool transparent, int width, int height) {
  auto png = std::make_unique<TPNGImage>();
  // The bitmap's ownership passes to the PNG object, so nothing is left to free here.
  png->SetImage(std::unique_ptr<TGPImage>(RenderToBitmap(transparent, width, height)));
  return png;
}
