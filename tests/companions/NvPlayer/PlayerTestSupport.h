#pragma once
// What the player tests share: the player module loaded like the program
// loads it, a headless window it is attached to, the message clock faked,
// the sound going into a memory sink (or no sound device), and the frames
// shown read back from the window for comparison with the renderer's.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "../../render/RenderTestSupport.h"
#include "companions/include/NvPlayer_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "platform/media/SoundSink.h"
#include "platform/user/Messages.h"
#include "platform/user/Windows.h"

namespace ptest {

using rtest::Sec;

// Records the events the player sends (on the main thread).
class TEventLog : public TComObject<TEventLog, INvPlayerEvents> {
public:
  struct TEvent {
    Integer Code = 0;
    double Percent = 0;  // npeProgress
    Integer Target = 0;  // npeNavigate
    UnicodeString File;  // npePlayFailed
    TMediaTime From = 0, To = 0;  // npePlayFailed: a clip's stretch without frames, or a sound's
    bool Sound = false;           // npePlayFailed: the run stopped on a sound
    Integer Value = 0;
  };
  HRESULT OnPlayerEvent(Integer code, Pointer data, Integer value) noexcept override;
  std::vector<TEvent> Events;
  // Codes only, in order.
  std::vector<Integer> Codes() const;
  Integer Count(Integer code) const;
  const TEvent* Last(Integer code) const;
};

// A new project of the project model in folder (with its "/"), its one
// slideshow, empty, set; null when it cannot be made.
TComPtr<IProjectDocument> NewProjectWithSlideshow(const UnicodeString& folder, TComPtr<ITimeline>& slideshow);

// The test's window, the fake message clock and the sound opener.
class PlayerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A player of the class, attached to the window over (x, y, w, h) and
  // drawing frames of that size, with the event log as its sink.
  TComPtr<INvPlayer> MakePlayer(const GUID& clsid, int x = 0, int y = 0, int w = 160, int h = 90);
  // The player's own window (the child of the test's window).
  HWND View() const;
  // Handles messages until cond holds (the player's drawing threads post
  // when a frame is drawn).
  template <class C>
  void PumpUntil(C cond) {
    for (;;) {
      ProcessMessages();
      if (cond()) return;
      WaitMessage();
    }
  }
  // Frames shown in the player's window so far.
  UINT FramesShown() const;
  // Waits until the window shows a frame more than before.
  void WaitFrame(UINT before);
  // Moves the fake clock on by ms and handles what became due.
  void Advance(Int64 ms);
  // A pixel of the test's window (its client area) as 0xRRGGBB.
  Cardinal Pixel(int x, int y);
  // The frame of the same plan the renderer draws at t, w x h.
  // Whether the window at (x0, y0) shows frame f (every 8th pixel within tol).
  bool Shows(const render::TFrame& f, int x0 = 0, int y0 = 0, int tol = 10);

  // No sound device: the player plays on the message clock.
  void UseNoSound();
  // Sinks opened from now on play as the fake clock moves (as a sound
  // device plays in time), never past what was written to them.
  void UsePacedSound();
  // A memory sink per player (the last one opened).
  std::shared_ptr<TMemorySoundSink> Sink();

  rtest::TTempDir dir;
  TFakeClock clock{1000};
  HWND top = nullptr;
  TComPtr<INvPlayer> player;
  TComPtr<TEventLog> log;

private:
  std::mutex sinkMutex_;
  std::shared_ptr<TMemorySoundSink> sink_;
  bool noSound_ = false;
  bool paced_ = false;
  TSoundSinkOpener before_;
};

}  // namespace ptest
