#pragma once
// The black area every preview plays in (TBaseVideoPlayer): it keeps a
// picture rectangle of the project's aspect (4:3 or 16:9) centred in its
// client area and marks the picture's two long edges with thin split lines;
// the player companion draws the video into that rectangle.
//
// The layout is integer arithmetic: the control is narrower than the picture
// when W * 3 <= H * 4 (4:3) or W * 9 <= H * 16 (16:9), and each division
// rounds half to the even neighbour, so equal ratios and .5 cases come out
// the same on every machine (ComputePlayerPictureLayout).
//
// Main thread only. The layout is recomputed on every resize and paint.
#include "platform/vcl/Controls.h"

enum TViewScale { vs4x3, vs16x9 };
extern const TEnumTypeInfo ViewScaleTypeInfo;

// Aspect codes of the project settings.
inline constexpr Integer PlayerAspect4x3 = 2;
inline constexpr Integer PlayerAspect16x9 = 3;

// The picture rectangle and the two split lines (client coordinates, right
// and bottom exclusive; a line may lie outside the client). Valid is false
// for a client without height: nothing is laid out then.
struct TPlayerPictureLayout {
  bool Valid = false;
  TRect Picture;
  TRect Lines[2];
};
// The layout of a client of width x height for an aspect code (2 is 4:3,
// any other 16:9).
TPlayerPictureLayout ComputePlayerPictureLayout(int width, int height, Integer aspectCode);

class TBaseVideoPlayer : public TCustomControl {
  LUMIVO_CLASS(TBaseVideoPlayer, TCustomControl)
  LUMIVO_MESSAGES(TBaseVideoPlayer)

public:
  // Black, 400 x 300, 16:9 with white split lines.
  explicit TBaseVideoPlayer(TComponent* owner);

  // Recomputes the picture rectangle and draws the black client with its
  // split lines (nothing for a client without height).
  void UpdatePictureRect();
  // UpdatePictureRect, then the whole control is repainted.
  void Relayout();

  TRect PictureRect() const { return layout_.Picture; }
  const TPlayerPictureLayout& PictureLayout() const { return layout_; }
  TColor SplitLineColor() const { return splitLineColor_; }
  TViewScale ViewScale() const { return viewScale_; }
  Integer AspectCode() const { return aspectCode_; }

protected:
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  // The picture rectangle changed (after layout): players hand it on.
  virtual void PictureRectChanged() {}
  void WMEraseBkgnd(TMessage& m);

  // View scale and aspect code always agree: vs4x3 goes with code 2,
  // vs16x9 with any other code.
  TColor splitLineColor_ = clWhite;
  TViewScale viewScale_ = vs16x9;
  Integer aspectCode_ = PlayerAspect16x9;

private:
  void DrawLayout();
  TPlayerPictureLayout layout_;
};
