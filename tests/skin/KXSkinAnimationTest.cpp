// The skin animators: frames and fades stepped on an injected clock, the
// paint protocol of a fade, and the shared thread that ticks them: an
// animator leaves it before it is destroyed, a fade may turn while it is
// ticked, and a notification round survives handlers that free animators.
// These run under the thread sanitizer with the other thread tests; there a
// destruction or a change overlapping a tick is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "controls/SkinTestSupport.h"

using namespace skintest;

namespace {

std::atomic<DWORD> fakeNow{0};
DWORD FakeClock() { return fakeNow.load(); }

class AnimatorTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    fakeNow = 1000;
    SetSkinAnimatorClock(&FakeClock);
  }
  void TearDown() override { SetSkinAnimatorClock(nullptr); }
};

TEST_F(AnimatorTest, FramesStepByTheirDelayAndWrap) {
  TSkinItemState* state = Part(u"Anim", 0)->GetState(0);
  int changes = 0;
  TSkinFrameAnimator a(nullptr, false, [&](TSkinAnimator*) { ++changes; });
  a.SetState(state);
  EXPECT_TRUE(a.Animating());
  struct Step {
    DWORD at;
    int frame, changes;
  } steps[] = {{1050, 0, 0}, {1100, 1, 1}, {1150, 1, 1}, {1200, 2, 2}, {1300, 0, 3}};
  for (const auto& s : steps) {
    fakeNow = s.at;
    a.Tick();
    EXPECT_EQ(a.FrameIndex(), s.frame) << s.at;
    EXPECT_EQ(changes, s.changes) << s.at;
  }
  // Frame 1 draws the second cell of the strip.
  a.SetFrame(1);
  auto b = Canvas32(10, 10);
  state->Draw(b->Canvas(), TRect(0, 0, 10, 10), a.FrameIndex());
  EXPECT_EQ(PixelAt(*b, 5, 5), RGB(20, 20, 20));
  a.SetState(nullptr);
  EXPECT_FALSE(a.Animating());
  EXPECT_EQ(a.FrameIndex(), 0);
}

TEST_F(AnimatorTest, OnlyMultiFrameStatesRegister) {
  TSkinFrameAnimator single(nullptr, true, nullptr);
  single.SetState(Part(u"Anim", 0)->GetState(1));
  EXPECT_FALSE(single.Registered());
  TSkinFrameAnimator multi(nullptr, true, nullptr);
  multi.SetState(Part(u"Anim", 0)->GetState(0));
  EXPECT_TRUE(multi.Registered());
  multi.SetActive(false);
  EXPECT_FALSE(multi.Registered());
}

TEST_F(AnimatorTest, FadesRunTheirStepsAndStopOnPress) {
  std::vector<int> alphas;
  TSkinFadeAnimator fade(nullptr, false, [&](TSkinAnimator* s) {
    alphas.push_back(static_cast<TSkinFadeAnimator*>(s)->Alpha());
  });
  fade.UpdateState(true, true, false, false);  // mouse enters
  EXPECT_TRUE(fade.Hot());
  EXPECT_EQ(fade.Alpha(), 64);
  for (int i = 0; i < 6; ++i) {
    fakeNow += 15;
    fade.Tick();
  }
  EXPECT_EQ(alphas, (std::vector<int>{128, 191, 255}));
  EXPECT_FALSE(fade.Animating());

  // Leaving halfway through a fade-in starts the fade-out at its step 0.
  fade.UpdateState(true, false, false, false);
  EXPECT_TRUE(fade.FadingOut());
  EXPECT_EQ(fade.StepCount(), 10);
  EXPECT_EQ(fade.Alpha(), 26);
  fakeNow += 10;
  fade.Tick();  // too early
  EXPECT_EQ(fade.Step(), 0);
  fakeNow += 5;
  fade.Tick();
  EXPECT_EQ(fade.Alpha(), 51);
  fade.UpdateState(true, true, false, false);
  EXPECT_FALSE(fade.FadingOut());
  EXPECT_EQ(fade.Step(), 0);
  // Pressing stops at once.
  fade.UpdateState(true, true, true, false);
  EXPECT_FALSE(fade.Animating());
}

TEST_F(AnimatorTest, FadePaintBlendsTheTwoLooks) {
  auto surface = Canvas32(10, 10, RGB(0, 0, 0));
  TCanvas canvas;
  canvas.SetHandle(surface->Canvas()->Handle());
  TSkinFadeAnimator fade(nullptr, false, nullptr);
  auto paint = [&](COLORREF colour) -> bool {
    if (!fade.BeginPaint(&canvas, TRect(0, 0, 10, 10))) return false;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, 10, 10};
    FillRect(canvas.Handle(), &r, brush);
    DeleteObject(brush);
    EXPECT_TRUE(fade.EndPaint(true));
    return true;
  };
  fade.UpdateState(true, false, false, false);
  EXPECT_TRUE(paint(RGB(255, 0, 0)));  // the normal look, red
  EXPECT_EQ(PixelAt(*surface, 5, 5), RGB(255, 0, 0));
  fade.UpdateState(true, true, false, false);
  EXPECT_TRUE(paint(RGB(0, 0, 255)));  // the hot look, blue, enters at alpha 64
  const COLORREF first = PixelAt(*surface, 5, 5);
  EXPECT_GT(GetRValue(first), GetBValue(first));
  EXPECT_GT(GetBValue(first), 0);
  fakeNow += 15;
  fade.Tick();  // alpha 128: the control paints nothing, the blend is drawn
  EXPECT_FALSE(paint(RGB(0, 255, 0)));
  const COLORREF second = PixelAt(*surface, 5, 5);
  EXPECT_EQ(GetGValue(second), 0);
  EXPECT_GT(GetBValue(second), GetBValue(first));
  EXPECT_EQ(canvas.Handle(), surface->Canvas()->Handle());  // the real context is back
}

// ---- The thread ------------------------------------------------------------------------------------------------

// The thread can be held inside a tick: the clock, which every tick reads,
// waits there until released. The flags are relaxed atomics on purpose: they
// order nothing, so the thread sanitizer sees only the animators' own
// synchronisation between the tick and what the main thread does meanwhile.
std::atomic<bool> parkNextTick{false}, parked{false}, released{false};
std::thread::id mainThread;

DWORD ParkingClock() {
  if (std::this_thread::get_id() != mainThread && parkNextTick.exchange(false, std::memory_order_relaxed)) {
    parked.store(true, std::memory_order_relaxed);
    while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  return fakeNow.load(std::memory_order_relaxed);
}

std::atomic<int> posted{0};
void CountPost(UINT, WPARAM) { posted.fetch_add(1, std::memory_order_relaxed); }

// An animator that logs its change notifications.
class Logged : public TSkinFrameAnimator {
public:
  Logged(std::string& log, char name, bool active, TSkinAnimatorEvent onChange = nullptr)
      : TSkinFrameAnimator(nullptr, active, std::move(onChange)), log_(log), name_(name) {}
  ~Logged() override { Unregister(); }
  void Changed() override {
    log_ += name_;
    TSkinFrameAnimator::Changed();
  }

private:
  std::string& log_;
  char name_;
};

class AnimatorThreadTest : public AnimatorTest {
protected:
  void SetUp() override {
    AnimatorTest::SetUp();
    mainThread = std::this_thread::get_id();
    parkNextTick.store(false);
    parked.store(false);
    released.store(false);
    SetSkinAnimatorClock(&ParkingClock);
    SetSkinAnimatePoster(&CountPost);  // the main thread notifies when the test says
  }
  void TearDown() override {
    released.store(true);
    FreeSkinAnimatorThread();
    SetSkinAnimatePoster(nullptr);
    AnimatorTest::TearDown();
  }
  // The thread's next tick waits inside the animator until Release.
  static void ParkTheNextTick() { parkNextTick.store(true, std::memory_order_relaxed); }
  static void WaitUntilParked() {
    while (!parked.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  static void Release() { released.store(true, std::memory_order_relaxed); }
};

TEST_F(AnimatorThreadTest, AnAnimatorGoesOnlyOnceItsRunningTickIsDone) {
  auto* fade = new TControlSkinFadeAnimator(nullptr, true);
  ParkTheNextTick();
  fade->UpdateState(true, true, false, false);  // the mouse enters: the fade registers
  ASSERT_TRUE(fade->Registered());
  WaitUntilParked();
  // The hovered control goes while its fade is being ticked.
  Release();
  delete fade;
  TickSkinAnimators();  // nothing left to tick
}

TEST_F(AnimatorThreadTest, AFadeMayTurnWhileTheThreadTicksIt) {
  TControlSkinFadeAnimator fade(nullptr, true);
  ParkTheNextTick();
  fade.UpdateState(true, true, false, false);
  WaitUntilParked();
  Release();
  fade.UpdateState(true, false, false, false);  // the mouse leaves during the tick
  EXPECT_TRUE(fade.FadingOut());
  EXPECT_EQ(fade.StepCount(), TSkinFadeAnimator::FadeOutSteps);
  EXPECT_EQ(fade.Alpha(), 26);
  fade.Stop();
  EXPECT_FALSE(fade.Animating());
}

TEST_F(AnimatorThreadTest, AHandlerMayFreeAndMakeAnimatorsDuringTheNotifications) {
  TSkinItemState* state = Part(u"Anim", 0)->GetState(0);
  std::string log;
  Logged* second = nullptr;
  Logged* third = nullptr;
  // The first animator's handler replaces the second by a new one, which
  // may well take the freed one's memory.
  Logged first(log, 'A', true, [&](TSkinAnimator*) {
    if (!second) return;
    delete second;
    second = nullptr;
    third = new Logged(log, 'C', true);
    third->SetState(state);
  });
  second = new Logged(log, 'B', true);
  first.SetState(state);
  second->SetState(state);
  ASSERT_TRUE(first.Registered() && second->Registered());
  fakeNow += 100;  // both show their next frame
  TickSkinAnimators();
  EXPECT_EQ(log, "A");  // the second went before its turn; the third came after the round began
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->Registered());
  delete third;
}

TEST_F(AnimatorThreadTest, OnlyRegisteredAnimatorsAreNotifiedAndAFreedThreadLetsThemGo) {
  TSkinItemState* state = Part(u"Anim", 0)->GetState(0);
  std::string log;
  Logged live(log, 'L', true);
  live.SetState(state);
  ASSERT_TRUE(live.Registered());
  {
    // A call message may name an animator that has left the thread.
    Logged gone(log, 'G', false);
    HandleSkinAnimateMessage(WM_SKINANIMATE_CALL, reinterpret_cast<WPARAM>(&gone));
    HandleSkinAnimateMessage(WM_SKINANIMATE_CALL, reinterpret_cast<WPARAM>(&live));
  }
  EXPECT_EQ(log, "L");

  // Animators of a thread that was freed are no longer registered; starting
  // again registers them with a new thread, which ticks them.
  FreeSkinAnimatorThread();
  EXPECT_FALSE(live.Registered());
  live.SetActive(false);
  live.SetActive(true);
  EXPECT_TRUE(live.Registered());
  log.clear();
  fakeNow += 100;
  TickSkinAnimators();
  EXPECT_EQ(log, "L");
  EXPECT_EQ(live.FrameIndex(), 1);
}

}  // namespace
