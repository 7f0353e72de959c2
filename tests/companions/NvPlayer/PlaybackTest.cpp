// The player's engine on a fake clock, with a picture whose decoding the
// test holds as a slow photo would: the next pictures are decoded ahead of
// their slots, so that each shows in its slot; one that is still late
// shows as soon as it is ready while the time goes on, and the pictures
// after it show in theirs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "../../render/RenderTestSupport.h"
#include "companions/NvPlayer/Playback.h"
#include "platform/user/Messages.h"

namespace {

using nvplayer::kFrameLength;
using rtest::Sec;

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
// Long enough for any honest wait on the drawing threads; a wait that
// runs out fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(20);

// Holds the decoding of one file until it is released.
class TDecodeGate {
public:
  explicit TDecodeGate(UnicodeString held) : held_(std::move(held)) {}
  void BeforeDecode(const UnicodeString& path) {
    if (path != held_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    asked_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
  }
  bool WaitAsked() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, kPatience, [&] { return asked_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }

private:
  UnicodeString held_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool asked_ = false, released_ = false;
};

// Red, green (the slow one) and blue, a second each.
class PlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageClock(&clock);
    auto plan = std::make_shared<render::TSlideshowPlan>();
    const Cardinal colours[] = {kRed, kGreen, kBlue};
    const char16_t* names[] = {u"red.png", u"green.png", u"blue.png"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(rtest::MakeSolidPicture(dir / names[i], 64, 36, colours[i]));
      render::TPlanPicture p;
      p.Start = Sec(i);
      p.Stop = Sec(i + 1);
      p.Path = dir / names[i];
      plan->Pictures.push_back(p);
    }
    plan->Duration = Sec(3);
    render::TRenderSettings settings;
    settings.Width = 64;
    settings.Height = 36;
    settings.BeforeDecode = [this](const UnicodeString& path) { gate.BeforeDecode(path); };
    nvplayer::TPlayback::THooks hooks;
    hooks.Show = [this](const render::TFrame& f) { shown = {f.Time, f.Pixel(32, 18) & 0xFFFFFF}; };
    hooks.Wake = [this] {
      // A frame drawn: on a slow machine, that took time.
      if (Int64 cost = drawCostMs.load()) clock.Advance(cost);
      {
        std::lock_guard<std::mutex> lock(wakeMutex);
        ++wakes;
      }
      woken.notify_all();
    };
    playback = std::make_unique<nvplayer::TPlayback>(hooks);
    playback->SetRenderSettings(settings);
    playback->SetPlan(plan);
    ASSERT_TRUE(StepUntil([&] { return playback->Shown() == 1; }));  // the first frame, still
  }
  void TearDown() override {
    gate.Release();
    playback.reset();
    SetMessageClock(nullptr);
  }

  // Steps the player each time a drawing thread wakes it, until cond holds;
  // false when no frame comes any more.
  template <class C>
  bool StepUntil(C cond) {
    for (;;) {
      Int64 seen;
      {
        std::lock_guard<std::mutex> lock(wakeMutex);
        seen = wakes;
      }
      playback->Step();
      if (cond()) return true;
      std::unique_lock<std::mutex> lock(wakeMutex);
      if (!woken.wait_for(lock, kPatience, [&] { return wakes != seen; })) return false;
    }
  }
  TMediaTime Now() const { return Sec(double(clock.NowMs() - startMs) / 1000); }
  // Moves the clock on by ms and steps until the frame of the new time
  // shows.
  bool AdvanceAndShow(Int64 ms) {
    clock.Advance(ms);
    return StepUntil([&] { return shown.Time > Now() - kFrameLength && shown.Time <= Now(); });
  }
  // Starts playing; the run's first frame starts the clock.
  void Play() {
    playback->Play();
    ASSERT_TRUE(StepUntil([&] { return playback->Shown() > 1; }));
    startMs = clock.NowMs();
  }
  // The colour of the picture whose slot holds t.
  static Cardinal SlotColour(TMediaTime t) { return t < Sec(1) ? kRed : t < Sec(2) ? kGreen : kBlue; }

  struct TShown {
    TMediaTime Time = -1;
    Cardinal Colour = 0;
  };

  rtest::TTempDir dir;
  TFakeClock clock{1000};
  Int64 startMs = 0;
  TDecodeGate gate{dir / u"green.png"};
  std::unique_ptr<nvplayer::TPlayback> playback;
  TShown shown;
  std::mutex wakeMutex;
  std::condition_variable woken;
  Int64 wakes = 0;
  std::atomic<Int64> drawCostMs{0};
};

TEST_F(PlaybackTest, EachPictureIsDecodedAheadAndShowsInItsSlot) {
  ASSERT_NO_FATAL_FAILURE(Play());
  // The clock has not moved: the next picture is decoded already, long
  // before the frames of its slot are drawn.
  ASSERT_TRUE(gate.WaitAsked());
  gate.Release();
  for (Int64 ms = 100; ms < 3000; ms += 100) {
    ASSERT_TRUE(AdvanceAndShow(100)) << ms;
    EXPECT_TRUE(rtest::Near(shown.Colour, SlotColour(shown.Time))) << ms;
  }
  EXPECT_EQ(playback->Position(), Sec(2.9));
}

TEST_F(PlaybackTest, ALatePictureShowsAsSoonAsItIsReadyAndTheTimeGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Play());
  for (Int64 ms = 100; ms < 1000; ms += 100) ASSERT_TRUE(AdvanceAndShow(100)) << ms;
  EXPECT_TRUE(rtest::Near(shown.Colour, kRed));
  // Green is still being decoded: the time goes on past the start of its
  // slot, the last red frame staying on screen meanwhile.
  clock.Advance(500);
  playback->Step();
  EXPECT_EQ(playback->Position(), Sec(1.4));
  EXPECT_TRUE(rtest::Near(shown.Colour, kRed));

  // From here on the machine draws slower than the clock runs (each frame
  // costs 50 ms, a frame lasts 33 ms): the drawing never catches up, yet
  // green shows as soon as it is ready, and blue in its slot after it.
  drawCostMs = 50;
  // The red frame on screen is taken before green is let go: a drawing
  // thread may show green before this thread looks again.
  std::vector<TShown> seen{shown};
  gate.Release();
  ASSERT_TRUE(StepUntil([&] {
    if (seen.back().Time != shown.Time) seen.push_back(shown);
    return rtest::Near(shown.Colour, kBlue) || !playback->Playing();
  }));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(rtest::Near(seen[1].Colour, kGreen)) << "the first frame after the wait";
  EXPECT_GE(seen[1].Time, Sec(1));
  EXPECT_TRUE(rtest::Near(seen.back().Colour, kBlue)) << seen.back().Time;
  for (const TShown& f : seen) EXPECT_TRUE(rtest::Near(f.Colour, SlotColour(f.Time))) << f.Time;
}

}  // namespace
