#pragma once
// The skinned tree view of the control library (unit KXComCtrls): the
// platform tree view with the skinned non-client scroll bars, a coloured
// one-pixel border, transparency, a fixed item height, check boxes whose
// clicks go to the owner (OnCheckItem) instead of toggling, and expansion by
// a single press (ClickExpand). Main thread only; the scroll-bar object
// lives as long as the control, whose window goes first.
#include "controls/forms/KXFlatFrame.h"
#include "platform/vcl/ComCtrlsTreeView.h"

// A press on a node's check box: checked is the node's state now (true
// unless its state image is 1; false for a node being deleted).
using TTVCheckItemEvent = std::function<void(TObject* sender, TTreeNode* node, bool checked)>;

class TKXCustomTreeView : public TCustomTreeView {
  LUMIVO_CLASS(TKXCustomTreeView, TCustomTreeView)
  LUMIVO_MESSAGES(TKXCustomTreeView)

public:
  explicit TKXCustomTreeView(TComponent* owner);
  ~TKXCustomTreeView() override;

  TColor BorderColor() const { return frame_.BorderColor(); }
  void SetBorderColor(TColor value) { frame_.SetBorderColor(value); }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // The check-box style: on, it is added to the live window; off, the
  // window is made again (the nodes stay).
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool value);
  bool ClickExpand() const { return clickExpand_; }
  void SetClickExpand(bool value) { clickExpand_ = value; }
  // Node height in pixels; -1 leaves the window's own.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int value);
  TNCScrollBar* ScrollBar() const { return frame_.ScrollBar(); }
  void SetScrollBar(TNCScrollBar* value) { frame_.AssignScrollBar(value); }

  TTVCheckItemEvent OnCheckItem;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

  // Presses on a check box go to OnCheckItem and no further.
  void WMLButtonDown(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMPrint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);

private:
  TFlatFrameBars frame_{this};
  bool transparent_ = false;
  bool checkboxes_ = false;
  bool clickExpand_ = false;
  int itemHeight_ = -1;
};

class TKXTreeView : public TKXCustomTreeView {
  LUMIVO_CLASS(TKXTreeView, TKXCustomTreeView)

public:
  explicit TKXTreeView(TComponent* owner) : TKXCustomTreeView(owner) {}
};
