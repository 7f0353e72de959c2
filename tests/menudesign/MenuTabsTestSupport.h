#pragma once
// What the tests of the Edit DVD Menu dialog's background and music tabs
// share: the menu pages' project set-up, slideshows of a chosen length,
// video and WAV files made on the spot, and the players' sound going into
// memory sinks (the video player plays on the fake message clock).
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "controls/KXTrackBar.h"
#include "menudesign/EditDVDMenuEntry.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "platform/media/SoundSink.h"

class TEditDVDMenuForm;

namespace menupagestest {

class MenuTabsTest : public DesignerFrameTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The designer over the test's project, entered, and the Edit DVD Menu
  // dialog editing its first page, shown on tab without a modal loop (the
  // caller frees it).
  TEditDVDMenuForm* OpenDialog(TEditMenuTab tab, TDVDMenuDesignFrame*& designer);
  // The user drags a cut of the bar with the mouse to x (the bar's client
  // coordinates) and lets go.
  void DragCutTo(TKXVideoTrackBar* bar, TCutPointer which, int x);
  // A slideshow of one photo shown for seconds, added to the project.
  TComPtr<ITimeline> AddSlideshowOf(double seconds);
  // A video file (no sound) of seconds, 64 x 48.
  UnicodeString VideoFile(const std::string& name, double seconds);
  // An 8 kHz mono WAV of seconds (a tone); 0 seconds gives a file without samples.
  UnicodeString WavFile(const std::string& name, double seconds);
  // A file that is no media at all.
  UnicodeString JunkFile(const std::string& name);
  // Handles messages until cond holds (false after 30 s of real time), for
  // the players' drawing and sound threads.
  template <class C>
  bool PumpUntil(C cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      if (cond()) return true;
      std::this_thread::yield();
    }
    return cond();
  }
  // Without a sound device players play on the message clock.
  bool soundless = false;
  // The sinks opened by the sound player, in order.
  std::vector<std::shared_ptr<TMemorySoundSink>> sinks;

private:
  TSoundSinkOpener before_;
};

}  // namespace menupagestest
