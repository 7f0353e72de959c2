#pragma once
// What the timeline service asks of the page's preview player: whether it is
// showing, a seek to a share of the slideshow, and a redraw of the frame at
// the new position. The personalize page's video view answers it; the
// service only holds it (not owned) and never plays or stops it.
//
// Main thread only: the service and the players are of the main thread.

class INVTimelinePlayer {
public:
  // Whether the player is on screen: the service leaves a hidden player
  // where it is.
  virtual bool IsPlayerShowing() const = 0;
  // Moves to percent (0 to 100) of the source; exact: to that frame rather
  // than the nearest key frame.
  virtual void SeekPlayer(double percent, bool exact) = 0;
  // Redraws the frame at the current position (after a seek or a change of
  // the source).
  virtual void RefreshPlayer() = 0;

protected:
  ~INVTimelinePlayer() = default;
};
