#pragma once
// The skinned group box: a container framed by a skin part ("GroupBox"
// unless SkinName says otherwise) with its caption drawn over the frame's top
// edge, 8 pixels from the left (from the right when right-to-left). The
// frame line is left out under the caption. Without the part it paints the
// classic group box frame. The client area starts below the caption.
//
// Transparent: the parent's picture shows through (a transparent part makes
// the box transparent on every skin load).
//
// Main thread only; the part belongs to the skin engine and is looked up
// again after every skin change.
#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

class TKXCustomGroupBox : public TCustomControl {
  LUMIVO_CLASS(TKXCustomGroupBox, TCustomControl)
  LUMIVO_MESSAGES(TKXCustomGroupBox)

public:
  explicit TKXCustomGroupBox(TComponent* owner);
  ~TKXCustomGroupBox() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  bool Transparent() const { return ControlStyle().Contains(csParentBackground); }
  void SetTransparent(bool value);

  // The caption's rectangle and the frame's (client coordinates), as painted.
  TRect CaptionRect();
  TRect FrameRect();

protected:
  void CreateParams(TCreateParams& params) override;
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;
  virtual void LoadSkin();

  void CMDialogChar(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMCtl3DChanged(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void WMSize(TMessage& m);
  void WMEraseBkgnd(TMessage& m);

private:
  // The height of "0" in the box's font.
  int DigitHeight();
  void DrawCaption(TCanvas* canvas, const TRect& rect);

  TControlSkinPart skin_;
  bool lastTransparent_ = false;  // the value last given to SetTransparent
};

class TKXGroupBox : public TKXCustomGroupBox {
  LUMIVO_CLASS(TKXGroupBox, TKXCustomGroupBox)

public:
  explicit TKXGroupBox(TComponent* owner) : TKXCustomGroupBox(owner) {}
};
