// Timers of the control library.
#include "platform/vcl/ExtCtrls.h"

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

LUMIVO_PUBLISHED(TTimer) {
  p.Bool(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true)
   .Int(u"Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000)
   .Event(u"OnTimer", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  UpdateTimer();
}

TTimer::~TTimer() {
  enabled_ = false;
  if (window_) {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
  }
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (interval_ == value) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (running_) KillTimer(window_, 1);
  running_ = false;
  if (ComponentState().Contains(csLoading) || !enabled_ || interval_ == 0 || !window_) return;
  if (SetTimer(window_, 1, interval_, nullptr) == 0) throw EOutOfResources(u"Not enough timers available");
  running_ = true;
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::WndProc(TMessage& message) {
  if (message.Msg == WM_TIMER) {
    try {
      Timer();
    } catch (...) {
      if (Application) Application->HandleException(this);
      else throw;
    }
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}
