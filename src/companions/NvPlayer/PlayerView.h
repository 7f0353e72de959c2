#pragma once
// The player's window: a child window over the picture rectangle of the
// window the player is attached to (a message-only window for the audio
// player). It shows the frames through the window system's video frames,
// runs the player's clock tick and wake-ups, and hands the mouse to the
// player (menu clicks, dragging the crop frame) in frame pixels.
//
// Threads: made, used and destroyed on the attaching (main) thread; only
// TViewWaker::Wake is called from other threads.
#include <atomic>
#include <memory>
#include <vector>

#include "render/SlideshowRender.h"
#include "platform/user/Windows.h"

namespace nvplayer {

// Wakes the view's thread (a posted message; several wakes before it is
// handled cost one). Outlives the view: a wake after the view went does nothing.
struct TViewWaker {
  std::atomic<HWND> Window{nullptr};
  std::atomic<bool> Posted{false};
  void Wake();
};

enum class TViewDrag { Begin, Move, End };

// The crop frame drawn over the picture, in frame pixels.
struct TCropOverlay {
  RECT Frame;
};

class IPlayerViewOwner {
public:
  // The clock ticked or a frame was drawn.
  virtual void OnViewStep() = 0;
  // A left click on the picture (frame pixels).
  virtual void OnViewClick(POINT at) = 0;
  // A drag with the left button; Begin answers whether the owner takes it.
  virtual bool OnViewDrag(TViewDrag phase, POINT at) = 0;
  // The crop frame to draw, nil for none.
  virtual const TCropOverlay* CropOverlay() const = 0;

protected:
  ~IPlayerViewOwner() = default;
};

class TPlayerView {
public:
  TPlayerView(IPlayerViewOwner& owner, std::shared_ptr<TViewWaker> waker, bool messageOnly);
  ~TPlayerView();
  TPlayerView(const TPlayerView&) = delete;
  TPlayerView& operator=(const TPlayerView&) = delete;

  // Makes the child window of parent over rect (the audio view: a
  // message-only window, parent nil); false for a parent that does not exist.
  bool Attach(HWND parent, const RECT& rect);
  void Detach();
  HWND Window() const { return window_; }
  void SetPictureRect(const RECT& rect);
  const RECT& PictureRect() const { return rect_; }
  // The tick timer runs while the player plays.
  void SetTicking(bool on);
  // Shows a frame (and the crop frame over it).
  void ShowFrame(const render::TFrame& frame);
  // Draws the last frame again (the crop frame moved).
  void Redraw();
  void ClearFrame();
  // A point of the window's client area in frame pixels of the frame shown.
  POINT ToFrame(POINT client) const;

private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Present();

  IPlayerViewOwner& owner_;
  std::shared_ptr<TViewWaker> waker_;
  bool messageOnly_;
  HWND window_ = nullptr;
  RECT rect_;
  bool ticking_ = false;
  bool dragging_ = false;
  render::TFrame last_;
  std::vector<Cardinal> composed_;
};

// The message that wakes a view.
UINT PlayerWakeMessage();

}  // namespace nvplayer
