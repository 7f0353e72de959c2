#pragma once
// What the list and combo box tests share: the headless display with a
// fake message clock, one monitor of 1024 x 768 (a task bar of 28 pixels at
// the bottom) and a white borderless form at (100, 100) of 400 x 300, freed
// at the end; injected keys with a modifier held.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace listtest {

class ListFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    vcltest::SetMonitor(RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 740});
    Application->ProcessMessages();
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 400, 300);
    form->SetColor(clWhite);
  }
  void TearDown() override {
    ReleaseCapture();
    delete form;
    Application->ProcessMessages();
    vcltest::RemoveHeadless();
  }
  void Pump() { Application->ProcessMessages(); }
  // The key down and up (typing text) with the modifier held (0: none).
  void Key(UINT vk, UINT modifier = 0, const UnicodeString& text = u"") {
    if (modifier) vcltest::KeyDown(modifier);
    vcltest::Key(vk, text);
    if (modifier) vcltest::KeyUp(modifier);
    Pump();
  }

  TFakeClock clock{50000};
  TForm* form = nullptr;
};

}  // namespace listtest
