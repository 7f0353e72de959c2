#pragma once
// The skinned list box: the platform's list box (TCustomListBox) with two
// additions: a flat one-pixel frame in BorderColor in its non-client area
// (single border without Ctl3D), and the skinned non-client scroll bars
// (TNCScrollBar) in place of the system's. Printing it into a bitmap
// draws its frame even without a border.
//
// Main thread only. The scroll-bar object is owned by the list box, made
// with it and attached to every window it gets.
#include "controls/forms/KXFlatFrame.h"
#include "platform/vcl/StdCtrls.h"

class TKXListBox : public TCustomListBox {
  LUMIVO_CLASS(TKXListBox, TCustomListBox)
  LUMIVO_MESSAGES(TKXListBox)

public:
  explicit TKXListBox(TComponent* owner);
  ~TKXListBox() override;

  TColor BorderColor() const { return frame_.BorderColor(); }
  void SetBorderColor(TColor value) { frame_.SetBorderColor(value); }
  TNCScrollBar* ScrollBar() const { return frame_.ScrollBar(); }
  // The owned scroll-bar object takes the given one's settings.
  void SetScrollBar(TNCScrollBar* value) { frame_.AssignScrollBar(value); }

protected:
  // Without Ctl3D a single border is a flat one-pixel border, not the 3-D edge.
  void CreateWnd() override;

  void WMNCPaint(TMessage& m);
  void WMPrint(TMessage& m);

private:
  TFlatFrameBars frame_{this};
};
