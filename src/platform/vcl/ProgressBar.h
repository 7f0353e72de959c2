#pragma once
// The window system's progress bar as a control: a sunken frame with a bar
// filled from Min to Position of Max, or, with the marquee style
// (PBS_MARQUEE in the window style), a block that runs through the frame
// for as long as PBM_SETMARQUEE switched it on: wParam on (1) or off (0),
// lParam the milliseconds between steps (0: 30). The steps follow a timer of
// the window, so they run on the message clock (a fake clock in tests).
//
// Main thread only; the timer belongs to the window and goes with it.
#include "platform/user/Messages.h"
#include "platform/vcl/Controls.h"

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_MARQUEE = 0x08;
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETMARQUEE = WM_USER + 10;  // 1034

class TProgressBar : public TCustomControl {
  LUMIVO_CLASS(TProgressBar, TCustomControl)

public:
  // 150 x 17, range 0..100.
  explicit TProgressBar(TComponent* owner);
  ~TProgressBar() override;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int value);
  void SetMax(int value);
  void SetPosition(int value);
  // The marquee style bit of the window style (the window is made when needed).
  bool MarqueeStyle();
  // Whether the marquee runs, and where its block is (pixels from the left).
  bool MarqueeRunning() const { return marquee_; }
  int MarqueeOffset() const { return offset_; }
  // The block's width in pixels.
  static constexpr int kBlockWidth = 40;

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;

private:
  int min_ = 0, max_ = 100, position_ = 0;
  bool marquee_ = false;
  int offset_ = 0;
};
