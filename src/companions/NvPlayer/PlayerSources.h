#pragma once
// What the player reads from the model: its source as a render plan (a
// slideshow, a DVD menu page, one element), the background it puts behind
// it, the clip editor's crop frame over a clip's picture and the targets of
// a menu page's frames and buttons.
//
// Threads: the main thread only (the model's objects are read there).
#include <memory>

#include "companions/NvPlayer/PlayerView.h"
#include "render/SlideshowRender.h"
#include "companions/include/NvBase_TLB.h"

class IProjectDocument;

namespace nvplayer {

// The background the host gave (INvPlayerBackground).
struct TSourceState {
  TComPtr<ITimelineObj> BackgroundMedia;
  Cardinal BackgroundColor = 0;  // 0: none
};

struct TPlanRequest {
  double FrameAspect = 16.0 / 9;  // width / height of the frames drawn
  bool WholeSource = false;       // a clip shows its whole source (the clip editor)
  bool Uncropped = false;         // a clip shows without its crop (the crop frame is over it)
};

// Reads source into plan; isMenu tells a DVD menu page. False, error set,
// when it cannot be played.
bool ReadPlayerSource(ITimelineObj* source, const TSourceState& state, const TPlanRequest& request,
                      render::TSlideshowPlan& plan, bool& isMenu, UnicodeString& error);

// The target a click at (x, y) of a menu page leads to (frame pixels of a
// width x height frame): titles 0 to c - 1, then c + the page index; -1
// when nothing there leads anywhere that exists in the project.
Integer MenuTargetAt(ITimelineObj* page, IProjectDocument* project, Integer x, Integer y, Integer width,
                     Integer height);

// ---- The crop frame ------------------------------------------------------------------------

struct TCropRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The orientation after a turn or flip of the clip editor (1 flip left to
// right, 2 flip top to bottom, 4 turn left, 8 turn right, 0 none) on top of
// rotateFlip (0 to 7: quarter turns clockwise, then 4 for a mirror).
Integer ComposeRotateFlip(Integer rotateFlip, Integer operation);

// The crop of a clip while it is edited: its mode (0 none, 1 16:9, 2 4:3,
// 3 free), its frame in source pixels, and whether the frame shows over
// the picture. Also maps between source pixels and the pixels of the
// frames drawn (the clip turned and fitted into them).
class TCropState {
public:
  // The clip's picture size, turn and crop, and the frames' size and
  // resize mode.
  void SetGeometry(Integer width, Integer height, Integer rotateFlip, Integer frameWidth, Integer frameHeight,
                   Integer resizeMode);
  // What the clip holds now (on load and after ApplyCrop).
  void Load(Integer mode, const TCropRect& rect);

  Integer Mode() const { return mode_; }
  bool Showing() const { return showing_; }
  // The frame (all 0 without a crop).
  TCropRect Rect() const { return mode_ == 0 ? TCropRect() : rect_; }
  // A new mode: a mode other than 0 shows its frame (of the mode's shape).
  void SetMode(Integer mode);
  // Sets the frame, brought inside the picture and to the mode's shape;
  // false when nothing of it is left.
  bool SetRect(const TCropRect& rect);
  // The clip took the crop: the frame no longer shows.
  void Applied() { showing_ = false; }
  const TCropOverlay* Overlay() const { return showing_ && overlayValid_ ? &overlay_ : nullptr; }

  // Dragging in frame pixels: Begin answers whether the point takes the
  // frame (a corner resizes, inside moves); Move answers whether it changed.
  bool BeginDrag(POINT at);
  bool Drag(POINT at);

private:
  double Aspect() const;  // width / height in source pixels; 0: free
  TCropRect Fitted(TCropRect r) const;
  void UpdateOverlay();
  // Source pixels to frame pixels and back.
  void ToFrame(double sx, double sy, double& fx, double& fy) const;
  void ToSource(double fx, double fy, double& sx, double& sy) const;

  Integer width_ = 0, height_ = 0, rotateFlip_ = 0, frameW_ = 0, frameH_ = 0, resizeMode_ = 1;
  Integer mode_ = 0;
  bool showing_ = false;
  TCropRect rect_;
  TCropOverlay overlay_;
  bool overlayValid_ = false;
  // The drag: which corner (0 top left, 1 top right, 2 bottom right, 3
  // bottom left; -1 the whole frame), where it began and the frame then.
  Integer corner_ = -1;
  double startX_ = 0, startY_ = 0;
  TCropRect startRect_;
};

}  // namespace nvplayer
