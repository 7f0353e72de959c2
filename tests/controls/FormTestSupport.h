#pragma once
// What the base-form tests share: the headless display with the fake clock,
// the skin engine on the default skin or the tests' own (tests/data/skin/
// BaseForms), forms made and freed per test, and injected non-client input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "platform/vcl/VclTestSupport.h"

namespace formtest {

inline UnicodeString TestData() {
  const char* d = std::getenv("LUMIVO_TEST_DATA");
  return UTF8ToString(AnsiString(d ? d : "tests/data"));
}
inline UnicodeString DefaultSkin() { return TestData() + u"/../../data/Skin/KVRDefault"; }
inline UnicodeString TestSkin() { return TestData() + u"/skin/BaseForms"; }

class FormTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    SkinEngine->SetSkinPath(DefaultSkin());
    Application->ProcessMessages();
  }
  void TearDown() override {
    Application->OnException = nullptr;
    Application->OnMessage = nullptr;
    Application->SetMainForm(nullptr);
    ReleaseCapture();
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    made.clear();
    Application->ProcessMessages();
    vcltest::RemoveHeadless();
  }
  // A form of class T, set up by prepare before it is completed (design,
  // window, skin); freed at the end of the test.
  template <class T, class F>
  T* Make(F prepare) {
    auto* form = new T(nullptr);
    made.push_back(form);
    prepare(form);
    form->AfterConstruction();
    return form;
  }
  template <class T>
  T* Make() {
    return Make<T>([](T*) {});
  }
  void Forget(TComponent* c) { std::erase(made, c); }
  void Pump() { Application->ProcessMessages(); }
  // A point of the window (window coordinates) on the screen.
  static POINT At(TBaseForm* form, int x, int y) {
    RECT r;
    GetWindowRect(form->Handle(), &r);
    return POINT{r.left + x, r.top + y};
  }
  static LRESULT HitTest(TBaseForm* form, int x, int y) {
    return SendMessage(form->Handle(), WM_NCHITTEST, 0, PointToLParam(At(form, x, y)));
  }
  // Moves, presses and releases the left button at window points.
  void MoveTo(TBaseForm* form, int x, int y) {
    POINT p = At(form, x, y);
    vcltest::MouseMove(p.x, p.y);
    Pump();
  }
  void PressAt(TBaseForm* form, int x, int y) {
    MoveTo(form, x, y);
    vcltest::LeftDown();
    Pump();
  }
  void ReleaseAt(TBaseForm* form, int x, int y) {
    MoveTo(form, x, y);
    vcltest::LeftUp();
    Pump();
  }

  // Runs work while a helper thread moves the message clock on: the window
  // system's animations wait for its ticks.
  template <class F>
  void WithClockRunning(F work) {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done.load()) {
        clock.Advance(10);
        std::this_thread::yield();
      }
    });
    work();
    done = true;
    ticker.join();
  }
  // Inside WithClockRunning: handles messages until the condition holds. It
  // gives up only after many rounds of this thread, the last of them begun
  // when a minute of the fake clock had passed: on a loaded machine either
  // thread may run far ahead of the other, and a round that starts after the
  // clock moved sees every timer that became due.
  template <class C>
  bool PumpUntil(C condition) {
    const Int64 deadline = clock.NowMs() + 60000;
    for (long round = 0; !condition(); ++round) {
      const bool late = clock.NowMs() >= deadline;
      Pump();
      if (late && round >= 100000 && !condition()) return false;
    }
    return true;
  }

  TFakeClock clock{100000};
  std::vector<TComponent*> made;
};

// Forms on the tests' own skin: skinned forms of a border style, made and shown.
class SkinnedFormTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    SkinEngine->SetSkinPath(formtest::TestSkin());
  }
  void TearDown() override {
    FormTest::TearDown();
    SkinEngine->SetSkinPath(formtest::DefaultSkin());
  }
  TSkinForm* Skinned(TFormBorderStyle style, bool show = true) {
    return Skinned(style, TBorderIcons{biSystemMenu, biMinimize, biMaximize}, show);
  }
  TSkinForm* Skinned(TFormBorderStyle style, TBorderIcons icons, bool show = true) {
    auto* form = Make<TSkinForm>([&](TSkinForm* f) {
      f->SetBorderStyle(style);
      f->SetBorderIcons(icons);
      f->SetBounds(100, 100, 400, 300);
      f->SetShowAnimate(false);
    });
    if (show) {
      form->Show();
      Pump();
    }
    return form;
  }
};

}  // namespace formtest
