#pragma once
// What the skinned memo and list box share: the skinned scroll-bar object
// each owns (made with the control, attached to every window it gets, given
// the settings of another), the colour of its flat frame, and printing
// without the double buffer.
//
// Main thread only; lives as long as its control, whose window must go
// before it (the bar subclasses the window).
#include <memory>

#include "skin/KXNCScrlbr.h"
#include "skin/KXSkinEngine.h"

class TFlatFrameBars {
public:
  explicit TFlatFrameBars(TWinControl* control)
      : control_(control), scrollBar_(std::make_unique<TNCScrollBar>(nullptr, SkinEngine)) {}

  TNCScrollBar* ScrollBar() const { return scrollBar_.get(); }
  // The owned object takes the given one's settings.
  void AssignScrollBar(TNCScrollBar* value) {
    if (value) scrollBar_->Assign(value);
  }
  // After the control's window is made: the bars draw its non-client area.
  void Attach() { scrollBar_->AttachControlEx(control_, true); }

  TColor BorderColor() const { return borderColor_; }
  // Stored; with a window, the frame is drawn again.
  void SetBorderColor(TColor value) {
    if (borderColor_ == value) return;
    borderColor_ = value;
    if (control_->HandleAllocated())
      RedrawWindow(control_->WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }

  // WM_PRINT: print runs with double buffering off; true when the frame is
  // to be printed too (a DC, the non-client part asked for, the control
  // visible or visibility not checked).
  template <class F>
  bool PrintUnbuffered(const TMessage& m, F print) {
    const bool buffered = control_->DoubleBuffered();
    control_->SetDoubleBuffered(false);
    print();
    control_->SetDoubleBuffered(buffered);
    return m.WParam && (m.LParam & PRF_NONCLIENT) && (!(m.LParam & PRF_CHECKVISIBLE) || control_->Visible());
  }

private:
  TWinControl* control_;
  std::unique_ptr<TNCScrollBar> scrollBar_;
  TColor borderColor_ = clWindowFrame;
};
