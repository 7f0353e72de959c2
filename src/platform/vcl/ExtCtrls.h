#pragma once
// Timers of the control library: OnTimer every Interval milliseconds through
// the thread's message loop (the message clock's time).
#include "platform/rtl/Classes.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Component.h"

class TTimer : public TComponent {
  LUMIVO_CLASS(TTimer, TComponent)

public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Milliseconds; 0 stops the timer.
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal value);

  TNotifyEvent OnTimer;

protected:
  virtual void Timer();
  void Loaded() override;

private:
  void UpdateTimer();
  void WndProc(TMessage& message);
  HWND window_ = nullptr;
  bool enabled_ = true;
  Cardinal interval_ = 1000;
  bool running_ = false;
};
