#pragma once
// What the control library's tests share: the fixture on the headless display
// with the fake clock, which frees the components a test made, and a control
// painting a filled rectangle. The user-interface thread only.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace controlstest {

class VclTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    Application->ProcessMessages();
  }
  void TearDown() override {
    Application->OnException = nullptr;
    Application->CancelHint();
    ReleaseCapture();
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    made.clear();
    Application->ProcessMessages();
    vcltest::RemoveHeadless();
  }
  template <class T>
  T* Make() {
    auto* c = new T(nullptr);
    made.push_back(c);
    return c;
  }
  void Pump() { Application->ProcessMessages(); }

  TFakeClock clock{50000};
  std::vector<TComponent*> made;
};

// A control painting a filled rectangle, as panels and buttons do.
class TFillControl : public TCustomControl {
public:
  explicit TFillControl(TComponent* owner) : TCustomControl(owner) {}
  TColor Fill = clBlue;

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(ClientRect());
  }
};
}  // namespace controlstest
