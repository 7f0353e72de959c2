#pragma once
// The skinned memo: the platform's multi-line edit (TCustomMemo) with two
// additions: a flat one-pixel frame in BorderColor inside the client area
// (single border without Ctl3D), and the skinned non-client scroll bars
// (TNCScrollBar) in place of the system's.
//
// Main thread only. The scroll-bar object is owned by the memo, made with
// it and attached to every window it gets.
#include "controls/forms/KXFlatFrame.h"
#include "platform/vcl/StdCtrls.h"

class TKXCustomMemo : public TCustomMemo {
  LUMIVO_CLASS(TKXCustomMemo, TCustomMemo)
  LUMIVO_MESSAGES(TKXCustomMemo)

public:
  explicit TKXCustomMemo(TComponent* owner);
  ~TKXCustomMemo() override;

  TColor BorderColor() const { return frame_.BorderColor(); }
  void SetBorderColor(TColor value) { frame_.SetBorderColor(value); }
  TNCScrollBar* ScrollBar() const { return frame_.ScrollBar(); }
  // The owned scroll-bar object takes the given one's settings.
  void SetScrollBar(TNCScrollBar* value) { frame_.AssignScrollBar(value); }
  // Empties the text only when the window exists (it never makes one for that).
  void Clear() override;

protected:
  void CreateWnd() override;
  // The flat frame along the client rectangle.
  bool FlatFrame() const { return BorderStyle() == bsSingle && !Ctl3D(); }

  void WMPaint(TMessage& m);
  void WMPrint(TMessage& m);
  void CMColorsChanged(TMessage& m);

private:
  TFlatFrameBars frame_{this};
};

class TKXMemo : public TKXCustomMemo {
  LUMIVO_CLASS(TKXMemo, TKXCustomMemo)

public:
  explicit TKXMemo(TComponent* owner) : TKXCustomMemo(owner) {}
};
