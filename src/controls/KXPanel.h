#pragma once
// The skinned panel: a container whose background is state 0 of a skin
// part ("Panel" unless SkinName says otherwise). A part drawn with
// transparency makes the panel show its parent under the image, painted
// from a buffer.
//
// Main thread only. The part belongs to the skin engine and is looked up
// again on Loaded, after every skin change and when SkinName changes.
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

class TKXPanel : public TCustomControl {
  LUMIVO_CLASS(TKXPanel, TCustomControl)
  LUMIVO_MESSAGES(TKXPanel)

public:
  explicit TKXPanel(TComponent* owner);
  ~TKXPanel() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  // A different reference is parsed and resolved; the window's frame is
  // refreshed.
  void SetSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  // The parent shows through (ParentBackground).
  bool Transparent() const { return ParentBackground(); }
  void SetTransparent(bool value);

protected:
  void Loaded() override;
  void Paint() override;
  // The part looked up again and applied to the panel; a transparent part
  // makes the panel transparent and double-buffered.
  virtual void ApplySkin();
  void WMEraseBkgnd(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  TControlSkinPart skin_;
  bool transparent_ = false;
};
