#pragma once
// Display controls: the label that can act as a hyperlink (TKXLabel: link
// colours and underline that follow the mouse, opening its link or caption
// on click, and a second, separately clickable trail text after the
// caption) and the skin image (TKXSkinImage: state 0 of a skin part,
// centred, stretched or fitted, animated when the state has frames).
//
// Main thread only. The skin image's part belongs to the skin engine and is
// looked up again on Loaded, on a skin change and when SkinName changes; its
// frame animator is made on first paint and freed with the control.
#include "skin/KXSkinEngine.h"
#include "platform/vcl/StdCtrls.h"

// Opens an http, https or mailto address or an existing document with the
// desktop's opener (OpenDocumentSafely: executables and launchers are
// refused and logged); false when refused or nothing could be started. The
// screen shows the hourglass meanwhile.
bool ShellOpenDocument(const UnicodeString& path);

enum THyperLinkUnderlineType { hlNever, hlAlways, hlCover };
extern const TEnumTypeInfo HyperLinkUnderlineTypeInfo;

class TKXLabel : public TLabel {
  LUMIVO_CLASS(TKXLabel, TLabel)
  LUMIVO_MESSAGES(TKXLabel)

public:
  // ShowAccelChar off; link colours $0000CC (hot) and $990000.
  explicit TKXLabel(TComponent* owner);

  // A click on the trail text goes to OnTrailLabelClick alone when it is
  // set. Otherwise OnClick; a hyperlink without an OnClick handler opens
  // HyperLink, or the caption when HyperLink is empty.
  void Click() override;

  UnicodeString HyperLink() const { return hyperLink_; }
  void SetHyperLink(const UnicodeString& value);
  bool IsHyperLink() const { return isHyperLink_; }
  void SetIsHyperLink(bool value);
  THyperLinkUnderlineType UnderLineType() const { return underLineType_; }
  void SetUnderLineType(THyperLinkUnderlineType value);
  TColor ActiveFontColor() const { return activeFontColor_; }
  void SetActiveFontColor(TColor value);
  TColor InactiveFontColor() const { return inactiveFontColor_; }
  void SetInactiveFontColor(TColor value);
  TCaption TrailLabel() const { return trailLabel_; }
  void SetTrailLabel(const TCaption& value);
  Integer TrailSpacing() const { return trailSpacing_; }
  void SetTrailSpacing(Integer value);
  TNotifyEvent OnTrailLabelClick;

  bool Hover() const { return hover_; }
  bool TrailHover() const { return trailHover_; }

protected:
  void DoDrawText(TRect& rect, UINT flags) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMHintShow(TMessage& m);

private:
  // The link colour and underline on the canvas font (hyperlinks only).
  void ApplyLinkLook(bool hot);

  UnicodeString hyperLink_;
  bool isHyperLink_ = false;
  THyperLinkUnderlineType underLineType_ = hlCover;
  TColor activeFontColor_ = 0x0000CC;
  TColor inactiveFontColor_ = 0x990000;
  TCaption trailLabel_;
  Integer trailSpacing_ = 10;
  bool hover_ = false;
  bool trailHover_ = false;
  TSize trailSize_;
};

class TKXSkinImage : public TGraphicControl {
  LUMIVO_CLASS(TKXSkinImage, TGraphicControl)
  LUMIVO_MESSAGES(TKXSkinImage)

public:
  explicit TKXSkinImage(TComponent* owner);
  ~TKXSkinImage() override;

  TSkinName SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const TSkinName& value);
  TSkinItemPart* SkinPart() const { return skin_.Part; }
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  // Where a state image of w x h goes in the client area: the whole area
  // for a tiled part or an empty image; scaled to the area (keeping its
  // shape when Proportional) when Stretch, or when Proportional and it does
  // not fit; moved to the middle when Center.
  TRect CalcDrawRect(int w, int h);

protected:
  // The part looked up again and applied; its fill mode sets Stretch,
  // Center or tiling; with AutoSize the control takes the part's size.
  virtual void ApplySkin();
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  void Paint() override;
  void Loaded() override;
  void CMSkinChanged(TMessage& m);

private:
  TControlSkinPart skin_;
  bool center_ = true;
  bool stretch_ = false;
  bool proportional_ = false;
  bool transparent_ = true;
  bool tileFill_ = false;
};
