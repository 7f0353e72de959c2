// TWinControl's alignment of its children, auto-size, border width, scaling
// and scrolling.
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <vector>

#include "platform/vcl/ControlsInternal.h"

using namespace vclcontrols;

// ---- Alignment
void TWinControl::EnableAlign() {
  if (alignLevel_ > 0 && --alignLevel_ == 0) Realign();
}

void TWinControl::Realign() {
  if (alignLevel_ > 0 || controlState_.Contains(csAligning)) return;
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  TRect r = ClientRect();
  AlignControls(nullptr, r);
}

void TWinControl::AdjustClientRect(TRect& rect) {
  rect.Inflate(-borderWidth_, -borderWidth_);
  rect.Left += padding_->Left();
  rect.Top += padding_->Top();
  rect.Right -= padding_->Right();
  rect.Bottom -= padding_->Bottom();
}

void TWinControl::AlignControl(TControl* control) {
  TRect r = ClientRect();
  AlignControls(control, r);
}

namespace {

// Bounds given by the layout rather than by the control's owner: they keep
// the anchor rules the control has.
void PlaceByLayout(TControl* c, bool& anchorMove, int left, int top, int width, int height) {
  struct TLayoutMove {
    bool& flag;
    ~TLayoutMove() { flag = false; }
  } moving{anchorMove};
  anchorMove = true;
  c->SetBounds(left, top, std::max(width, 0), std::max(height, 0));
}

}  // namespace

void TWinControl::AlignControls(TControl* control, TRect& rect) {
  TRect full = ClientRect();
  AdjustClientRect(rect);
  // The anchored children's rules as they stand before any child moves. A
  // child's resize may run its owner's layout (OnResize of a page, of a
  // panel aligned inside a sibling) while siblings still sit where the old
  // size put them; a rule taken from such a sibling then would pair the new
  // size with the old place, and the sibling would keep that place for good.
  struct TAnchoredRule {
    TControl* control;
    TRect origin;
    TPoint parentSize;
  };
  std::vector<TAnchoredRule> anchored;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->align_ != alNone || c->anchors_ == TAnchors{akLeft, akTop}) continue;
    if (c->originalParentSize_.X == 0 && c->originalParentSize_.Y == 0) continue;
    anchored.push_back({c, c->anchorOrigin_, c->originalParentSize_});
  }
  struct TAligning {
    TControlState& state;
    explicit TAligning(TControlState& s) : state(s) { state.Include(csAligning); }
    ~TAligning() { state.Exclude(csAligning); }
  };
  // Anchored controls keep their distances to the sides they are anchored to.
  auto placeAnchored = [&] {
    for (const TAnchoredRule& a : anchored) {
      TControl* c = a.control;
      // A handler may have taken a child away (or freed it) meanwhile.
      if (std::find(controls_.begin(), controls_.end(), c) == controls_.end() &&
          std::find(winControls_.begin(), winControls_.end(), c) == winControls_.end())
        continue;
      if (c->align_ != alNone || c->anchors_ == TAnchors{akLeft, akTop}) continue;
      // Moved by a handler before its turn: placed by the rule it had, which
      // is then taken again from the place it gets for this size.
      const bool movedMeanwhile = c->anchorOrigin_ != a.origin || c->originalParentSize_ != a.parentSize;
      const TRect& o = a.origin;
      int dx = full.Width() - a.parentSize.X;
      int dy = full.Height() - a.parentSize.Y;
      int l = o.Left, w = o.Width(), t = o.Top, h = o.Height();
      bool akL = c->anchors_.Contains(akLeft), akR = c->anchors_.Contains(akRight);
      bool akT = c->anchors_.Contains(akTop), akB = c->anchors_.Contains(akBottom);
      if (akR && akL) w += dx;
      else if (akR) l += dx;
      else if (!akL) l += dx / 2;
      if (akB && akT) h += dy;
      else if (akB) t += dy;
      else if (!akT) t += dy / 2;
      PlaceByLayout(c, c->anchorMove_, l, t, w, h);
      if (movedMeanwhile) c->UpdateAnchorRules();
    }
  };
  {
    TAligning aligning(controlState_);
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) DoAlign(control, a, rect);
    placeAnchored();
  }
  if (autoSize_) AdjustSize();
}

void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect) {
  std::vector<TControl*> list;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->align_ == align && c->visible_) list.push_back(c);
  }
  auto key = [align](TControl* c) {
    switch (align) {
      case alTop: return c->top_;
      case alBottom: return -(c->top_ + c->height_);
      case alLeft: return c->left_;
      case alRight: return -(c->left_ + c->width_);
      default: return 0;
    }
  };
  // Extent along the axis: a control collapsed to nothing is nearer the side
  // than one at the same place that has a size (a pane closed by its splitter
  // stays on the splitter's side).
  auto empty = [align](TControl* c) {
    return (align == alLeft || align == alRight) ? c->width_ == 0 : c->height_ == 0;
  };
  std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
    if (align == alCustom) return CustomAlignInsertBefore(a, b);
    int ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    if (empty(a) != empty(b)) return empty(a);
    // The control being moved wins ties so that it lands where it was dropped.
    return a == control && b != control;
  });
  for (TControl* c : list) AlignOne(c, align, TRect(rect), rect);
}

void TWinControl::AlignOne(TControl* control, TAlign align, const TRect& rect, TRect& remaining) {
  TControl* c = control;
  int ml = 0, mt = 0, mr = 0, mb = 0;
  if (c->AlignWithMargins()) {
    ml = c->margins_->Left();
    mt = c->margins_->Top();
    mr = c->margins_->Right();
    mb = c->margins_->Bottom();
  }
  int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
  switch (align) {
    case alTop:
      l = rect.Left + ml; t = rect.Top + mt; w = rect.Width() - ml - mr;
      break;
    case alBottom:
      l = rect.Left + ml; t = rect.Bottom - mb - h; w = rect.Width() - ml - mr;
      break;
    case alLeft:
      l = rect.Left + ml; t = rect.Top + mt; h = rect.Height() - mt - mb;
      break;
    case alRight:
      l = rect.Right - mr - w; t = rect.Top + mt; h = rect.Height() - mt - mb;
      break;
    case alClient:
      l = rect.Left + ml; t = rect.Top + mt; w = rect.Width() - ml - mr; h = rect.Height() - mt - mb;
      break;
    case alCustom: {
      TRect r = rect;
      CustomAlignPosition(c, l, t, w, h, r);
      break;
    }
    default:
      return;
  }
  PlaceByLayout(c, c->anchorMove_, l, t, w, h);
  // The control may have refused or constrained the size: take what it got.
  switch (align) {
    case alTop: remaining.Top += c->height_ + mt + mb; break;
    case alBottom: remaining.Bottom -= c->height_ + mt + mb; break;
    case alLeft: remaining.Left += c->width_ + ml + mr; break;
    case alRight: remaining.Right -= c->width_ + ml + mr; break;
    default: break;
  }
}

bool TWinControl::CanAutoSize(int& newWidth, int& newHeight) {
  int w = 0, h = 0;
  bool any = false;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->visible_ || c->align_ == alClient) continue;
    any = true;
    w = std::max<int>(w, c->left_ + c->width_);
    h = std::max<int>(h, c->top_ + c->height_);
  }
  if (!any) return false;
  TRect client = ClientRect();
  newWidth = width_ - client.Width() + w + padding_->Right() + borderWidth_;
  newHeight = height_ - client.Height() + h + padding_->Bottom() + borderWidth_;
  return true;
}

void TWinControl::SetBorderWidth(Integer value) {
  if (borderWidth_ == value) return;
  borderWidth_ = value;
  Realign();
  Invalidate();
}

void TWinControl::ScaleBy(int m, int d) { ChangeScale(m, d); }

void TWinControl::ChangeScale(int m, int d) {
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
    TControl::ChangeScale(m, d);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::ScrollBy(int dx, int dy) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->anchorMove_ = true;
    c->SetBounds(c->left_ + dx, c->top_ + dy, c->width_, c->height_);
    c->anchorMove_ = false;
  }
  Invalidate();
}
