// The splitter of the control library.
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {
// In the order of TResizeStyle.
const char16_t* const kResizeStyleNames[] = {u"rsNone", u"rsLine", u"rsUpdate", u"rsPattern"};

bool Horizontal(TAlign align) { return align == alLeft || align == alRight; }

// The parent's alignment held off for a scope.
class TAlignSuspension {
public:
  explicit TAlignSuspension(TWinControl* parent) : parent_(parent) { parent_->DisableAlign(); }
  ~TAlignSuspension() { parent_->EnableAlign(); }
  TAlignSuspension(const TAlignSuspension&) = delete;
  TAlignSuspension& operator=(const TAlignSuspension&) = delete;

private:
  TWinControl* parent_;
};

// An 8 x 8 checker: every other pixel of the line is inverted.
HBRUSH MakeCheckerBrush() {
  // Rows of a monochrome bitmap are word-aligned, so each 8-pixel row takes a whole WORD.
  const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bitmap);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bitmap);
  return brush;
}
}  // namespace

const TEnumTypeInfo ResizeStyleTypeInfo(u"TResizeStyle", kResizeStyleNames);

LUMIVO_IMPLEMENT_CLASS(TCustomSplitter)

TCustomSplitter::TCustomSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetAlign(alLeft);
  SetBounds(Left(), Top(), 3, 100);
  SetCursor(crHSplit);
}

TCustomSplitter::~TCustomSplitter() {
  // The hooked key handler captures this; a splitter freed during a drag must give the control its
  // own handler back.
  if (activeControl_) activeControl_->OnKeyDown = oldKeyDown_;
  if (patternBrush_) DeleteObject(patternBrush_);
}

void TCustomSplitter::SetBeveled(bool value) {
  beveled_ = value;
  Invalidate();
}

void TCustomSplitter::SetTransparent(bool value) {
  TControlStyle style = ControlStyle();
  if (value) style.Exclude(csOpaque);
  else style.Include(csOpaque);
  SetControlStyle(style);
  Invalidate();
}

void TCustomSplitter::RequestAlign() {
  TGraphicControl::RequestAlign();
  if (Cursor() != crVSplit && Cursor() != crHSplit) return;
  SetCursor(Horizontal(Align()) ? crHSplit : crVSplit);
}

void TCustomSplitter::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation != opRemove) return;
  // The control is going away, so its saved handler is dropped rather than put back.
  if (component == activeControl_) {
    activeControl_ = nullptr;
    oldKeyDown_ = nullptr;
  }
  if (component == control_) {
    // Erased while split_ still names the place where the line was drawn.
    if (lineVisible_) DrawLine();
    control_ = nullptr;
  }
}

// Probes the point one pixel outside the bar's top left corner, on the side it is aligned to, and
// returns the first visible, enabled sibling that contains it. A bar at Left 200 with alLeft
// probes x = 199. Alignments other than the four sides have no neighbour.
TControl* TCustomSplitter::FindControl() {
  if (!Parent()) return nullptr;
  TPoint p(Left(), Top());
  switch (Align()) {
    case alLeft: p.X -= 1; break;
    case alRight: p.X += Width(); break;
    case alTop: p.Y -= 1; break;
    case alBottom: p.Y += Height(); break;
    default: return nullptr;
  }
  const bool towardsStart = Align() == alLeft || Align() == alTop;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A collapsed neighbour still counts as touching the bar.
    if (r.Width() == 0) (towardsStart ? r.Left : r.Right) += towardsStart ? -1 : 1;
    if (r.Height() == 0) (towardsStart ? r.Top : r.Bottom) += towardsStart ? -1 : 1;
    if (r.Contains(p)) return c;
  }
  return nullptr;
}

// Needs control_ to be set.
int TCustomSplitter::NeighbourSize() const {
  return Horizontal(Align()) ? control_->Width() : control_->Height();
}

// ---- Sizing ------------------------------------------------------------------------------------------------
bool TCustomSplitter::DoCanResize(int& newSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, newSize, accept);
  return accept;
}

bool TCustomSplitter::CanResize(int& newSize) {
  if (newSize == oldSize_) return false;
  if (!DoCanResize(newSize)) return false;
  // The snap comes after the handler, so it also applies to a size the handler has changed. With
  // oldSize_ at 0 it is skipped: dragging a collapsed neighbour out starts at MinSize, which would
  // otherwise snap straight back to 0.
  if (newSize <= minSize_ && oldSize_ > 0 && autoSnap_) newSize = 0;
  return true;
}

// Turns a mouse position in the bar's own coordinates into the neighbour's clamped size and the
// bar's offset from where it stands. Right and bottom neighbours grow as the offset falls. If
// maxSize_ is below minSize_, the minimum wins. moved_ is only ever set here, so a drag that
// returns to its start is still no plain click.
void TCustomSplitter::CalcSplitSize(int x, int y, int& newSize, int& split) {
  split = Horizontal(Align()) ? x - downPos_.X : y - downPos_.Y;
  if (split != 0) moved_ = true;
  int size = 0;
  switch (Align()) {
    case alLeft: size = control_->Width() + split; break;
    case alRight: size = control_->Width() - split; break;
    case alTop: size = control_->Height() + split; break;
    case alBottom: size = control_->Height() - split; break;
    default: break;
  }
  newSize = size < minSize_ ? minSize_ : size > maxSize_ ? maxSize_ : size;
  // The line stops where the size stops.
  if (size != newSize) split += (Align() == alRight || Align() == alBottom) ? size - newSize : newSize - size;
}

// Starts a drag. The neighbour found here stays in control_ until StopSizing, and a null control_
// is what makes MouseMove and MouseUp do nothing. The size limits are worked out once, for the
// whole drag.
void TCustomSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  moved_ = false;
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  control_ = FindControl();
  downPos_ = TPoint(x, y);
  if (!control_) return;
  // What the other controls aligned on this axis leave, and at most that.
  const bool horizontal = Horizontal(Align());
  // Client width 400, MinSize 30, a neighbour of 100 and this bar of 3 give 400 - 30 - 100 - 3 +
  // 100 = 367, which leaves 30 pixels for the rest. The neighbour is subtracted in the loop and
  // added back after it.
  maxSize_ = (horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight()) - minSize_;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  maxSize_ += NeighbourSize();
  // The size the neighbour has now: a click collapses or restores from it.
  oldSize_ = NeighbourSize();
  control_->FreeNotification(this);
  // The offset is 0 here, but a neighbour outside the limits still gets a clamped start: a
  // collapsed one begins at MinSize, with the line that far from the bar.
  CalcSplitSize(x, y, newSize_, split_);
  moved_ = false;
  if (TCustomForm* form = GetParentForm(this); form && form->ActiveControl()) {
    activeControl_ = form->ActiveControl();
    activeControl_->FreeNotification(this);
    oldKeyDown_ = activeControl_->OnKeyDown;
    // The splitter never has the focus itself, so it listens for Esc through the focused control's
    // key handler.
    activeControl_->OnKeyDown = [this](TObject* sender, Word& key, TShiftState s) { FocusKeyDown(sender, key, s); };
  }
  if (resizeStyle_ == rsLine || resizeStyle_ == rsPattern) DrawLine();
}

void TCustomSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!shift.Contains(ssLeft) || !control_) return;
  int newSize = 0, split = 0;
  CalcSplitSize(x, y, newSize, split);
  // Back at the size the neighbour has: nothing to ask.
  if (newSize != oldSize_ && !CanResize(newSize)) return;
  const bool line = resizeStyle_ == rsLine || resizeStyle_ == rsPattern;
  // The old line must be erased before split_ changes, because a second inversion only undoes the
  // first at the same place.
  if (line) DrawLine();
  newSize_ = newSize;
  split_ = split;
  if (resizeStyle_ == rsUpdate) ApplySize();
  if (line) DrawLine();
}

void TCustomSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!control_) return;
  // The line goes first, since ApplySize moves the bar that its position is measured from.
  if (lineVisible_) DrawLine();
  ApplySize();
  StopSizing();
}

// Gives newSize_ to the neighbour and puts the bar against its new edge. It runs on release, and
// on each accepted move with rsUpdate.
void TCustomSplitter::ApplySize() {
  if (!moved_ && clickSnap_) {
    // A plain click: collapse, or give a collapsed neighbour its size back.
    int snapped = oldSize_ < minSize_ ? savedSize_ : 0;
    // CanResize takes snapped by reference, so the value used is the one OnCanResize leaves in it.
    newSize_ = snapped != oldSize_ && CanResize(snapped) ? snapped : oldSize_;
  }
  if (newSize_ == oldSize_) return;
  savedSize_ = NeighbourSize();
  {
    // The neighbour and the bar move as a pair before the parent aligns its controls again.
    TAlignSuspension suspended(Parent());
    switch (Align()) {
      case alLeft:
        control_->SetWidth(newSize_);
        SetLeft(control_->Left() + control_->Width());
        break;
      case alTop:
        control_->SetHeight(newSize_);
        SetTop(control_->Top() + control_->Height());
        break;
      case alRight:
        // The right edge stays put: Left 300, width 100 and a new size of 60 give Left 340, and a
        // 3-pixel bar goes to 337.
        control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_,
                            control_->Height());
        SetLeft(control_->Left() - Width());
        break;
      case alBottom:
        control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_, control_->Width(),
                            newSize_);
        SetTop(control_->Top() - Height());
        break;
      default:
        break;
    }
  }
  Update();
  oldSize_ = newSize_;
  if (OnMoved) OnMoved(this);
}

// Reached from MouseUp with the line already erased, and from Esc with it still showing. OnMoved
// runs here even if no size changed, in addition to the call in ApplySize, so a handler must
// expect more than one call per drag.
void TCustomSplitter::StopSizing() {
  if (control_) {
    if (lineVisible_) DrawLine();
    control_->RemoveFreeNotification(this);
    control_ = nullptr;
    if (activeControl_) {
      activeControl_->OnKeyDown = oldKeyDown_;
      activeControl_->RemoveFreeNotification(this);
      activeControl_ = nullptr;
      oldKeyDown_ = nullptr;
    }
  }
  if (OnMoved) OnMoved(this);
}

void TCustomSplitter::FocusKeyDown(TObject* sender, Word& key, TShiftState shift) {
  // Esc is not passed on to the control's own handler; other keys are.
  if (key == VK_ESCAPE) {
    StopSizing();
    return;
  }
  if (oldKeyDown_) oldKeyDown_(sender, key, shift);
}

// Inverts the bar's rectangle at the split offset on the parent's window
// (over its windowed children too); drawn twice it is gone.
void TCustomSplitter::DrawLine() {
  if (!Parent() || !Parent()->HandleAllocated()) return;
  // Flips on each stroke, so callers test it to learn whether the next call draws or erases.
  lineVisible_ = !lineVisible_;
  TPoint p(Left(), Top());
  if (Horizontal(Align())) p.X += split_;
  else p.Y += split_;
  HWND window = Parent()->Handle();
  HDC dc = GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
  if (!dc) return;
  if (resizeStyle_ == rsPattern) {
    // Made on first use and kept for later strokes; the destructor deletes it.
    if (!patternBrush_) patternBrush_ = MakeCheckerBrush();
    HGDIOBJ old = SelectObject(dc, patternBrush_);
    PatBlt(dc, p.X, p.Y, Width(), Height(), PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, p.X, p.Y, Width(), Height(), DSTINVERT);
  }
  ReleaseDC(window, dc);
}

void TCustomSplitter::RepaintUnderLine() {
  const bool line = lineVisible_;
  // Painting beneath an inverted line would replace its pixels, and the next stroke would then
  // draw a line instead of erasing one.
  if (line) DrawLine();
  Repaint();
  if (line) DrawLine();
}

// ---- Painting ----------------------------------------------------------------------------------------------
void TCustomSplitter::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (!Transparent()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  if (beveled_) {
    // On a 3 x 100 bar this ends as a highlight in column 2 and a shadow in column 0, with column
    // 1 left alone. The 2 pixels added lengthwise push the frames' short ends outside the bar.
    if (Horizontal(Align())) r.Inflate(-1, 2);
    else r.Inflate(2, -1);
    r.Offset(1, 1);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnHighlight);
    canvas->FrameRect(r);
    r.Offset(-2, -2);
    canvas->Brush()->SetColor(clBtnShadow);
    canvas->FrameRect(r);
  }
  if (ComponentState().Contains(csDesigning)) {
    // The outline shows where the bar is while it is designed.
    canvas->Pen()->SetStyle(psDot);
    canvas->Pen()->SetMode(pmXor);
    canvas->Pen()->SetColor(static_cast<TColor>(0x00FFD8CE));
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(0, 0, ClientWidth(), ClientHeight());
  }
  if (OnPaint) OnPaint(this);
}
