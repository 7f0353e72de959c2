#pragma once
// What the personalize stage's tests share: the real main window over a real
// project document (the companion modules of the build), the personalize
// page registered and entered through the main window's stage button, a
// recording player object behind the page's video view, styles of k
// one-second slots and photos made on the spot, the usage events counted and
// the render messages the main window received, in order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/players/PlayerTestSupport.h"
#include "personalize/Slideshow.h"
#include "model/NVProject.h"
#include "model/ProjectFrontTestSupport.h"

class TKVRMainForm;

namespace perstest {

using projecttest::N;

inline constexpr TMediaTime kSec = MediaTimeUnitsPerSecond;

class PersonalizeTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The main window with a new project of the mode (0 standard, 1
  // advanced) and `slideshows` slideshows.
  void Open(Integer mode, int slideshows = 1);
  // Switches to the personalize stage (the page is made on the first visit).
  TPersonalizeFrame* Enter();
  // Photos of 4 s on the current slideshow's main track (advanced), or
  // styles of the slot counts each full of photos (standard); the page
  // reloads its rows.
  void Clips(int count);
  void Styles(std::initializer_list<Integer> slots);
  TComPtr<IFlashSprite> Style(Integer k);
  TComPtr<ITimelineObj> NewPhoto();
  TNVProjDoc* Doc() const;
  TMediaTime Duration() const;
  // The page's recording player (the last one made).
  playertest::TFakePlayer& Player() { return players->Last(); }
  // From now on no player object can be made.
  void NoPlayers() {
    players.reset();  // its end puts the companion's factory back
    players = std::make_unique<playertest::FakePlayerFactory>(true);
  }
  // "B" and "E" for each WM_RENDER_BEGIN and WM_RENDER_END the main window
  // handled, in order (posted ones once the queue is pumped).
  std::string RenderLog();

  // ---- Clipboard family: audio and placing
  // A new sound element of a file of the length made below the test's
  // folder on first use.
  TComPtr<ITimelineObj> Audio(const std::string& name, double seconds);
  // The element put on the track from start for length (seconds).
  static void Place(ITimelineTrack* track, ITimelineObj* element, double start, double length);
  // ---- end of the clipboard family

  std::unique_ptr<playertest::FakePlayerFactory> players = std::make_unique<playertest::FakePlayerFactory>();
  TKVRMainForm* form = nullptr;
  TPersonalizeFrame* page = nullptr;
  std::vector<std::string> usage;
  std::string renders;
  int photos = 0;
};

// Runs the script in its slot inside the next modal loop the page opens,
// from a message posted when the loop begins (after the hook that was
// there, such as the project front's box reader). The slot is emptied
// before the script runs; the previous hook is put back on destruction.
class TModalScript {
public:
  explicit TModalScript(std::function<void()>& slot);
  ~TModalScript();
  TModalScript(const TModalScript&) = delete;
  TModalScript& operator=(const TModalScript&) = delete;

private:
  std::function<void()>& slot_;
  HWND runner_ = nullptr;
  TNotifyEvent before_;
};

}  // namespace perstest
