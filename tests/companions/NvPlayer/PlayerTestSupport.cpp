/*
 * Surrounds a player with a simulated desktop: a fake message clock, a headless display, one
 * visible window and an opener that hands out memory sound sinks. SetUp installs these before a
 * player is made, and TearDown lets the player go before it removes them. The waiting helpers
 * handle messages until the window's frame count moves, and the pixel helpers then read the
 * window's surface. The sink and the sound flags are shared with the opener, so a mutex guards
 * them.
 */
#include "PlayerTestSupport.h"

#include <cairo.h>

#include "core/ComMgr.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/WindowVideo.h"

namespace ptest {

// The return value tells success, not slideshow: when Append fails, slideshow stays set although
// null is returned.
TComPtr<IProjectDocument> NewProjectWithSlideshow(const UnicodeString& folder, TComPtr<ITimeline>& slideshow) {
  auto doc = pmtest::Make<IProjectDocument>(pm::TModelModule::ProjectDoc, CLSID_ProjectDocument);
  TComPtr<ITimelineMgr> manager;
  if (!doc || doc->New(folder) != S_OK || FAILED(doc->GetTimelineMgr(manager.Put())) || !manager) return nullptr;
  slideshow.Reset();
  manager->CreateSlideshow(slideshow.Put());
  if (!slideshow || FAILED(manager->Append(slideshow.Get()))) return nullptr;
  return doc;
}

HRESULT TEventLog::OnPlayerEvent(Integer code, Pointer data, Integer value) noexcept {
  TEvent e;
  e.Code = code;
  e.Value = value;
  // What data points to depends on the code, so it is read only under the matching one; the other
  // fields keep their defaults.
  if (code == npeProgress) e.Percent = NvEventPercent(data);
  if (code == npeNavigate) e.Target = NvEventTarget(data);
  if (code == npePlayFailed) {
    e.File = NvEventFile(data);
    e.From = NvEventFailure(data).From;
    e.To = NvEventFailure(data).To;
    e.Sound = NvEventFailure(data).Sound;
  }
  Events.push_back(e);
  return S_OK;
}

std::vector<Integer> TEventLog::Codes() const {
  std::vector<Integer> codes;
  for (const TEvent& e : Events) codes.push_back(e.Code);
  return codes;
}

Integer TEventLog::Count(Integer code) const {
  Integer n = 0;
  for (const TEvent& e : Events) n += e.Code == code;
  return n;
}

// Searches from the newest event back. The pointer leads into Events, so it is good only until the
// next event is added.
const TEventLog::TEvent* TEventLog::Last(Integer code) const {
  for (auto it = Events.rbegin(); it != Events.rend(); ++it)
    if (it->Code == code) return &*it;
  return nullptr;
}

// Runs once for each suite, derived ones included, so InitComMgr is called several times in one
// process.
void PlayerTest::SetUpTestSuite() { InitComMgr(); }

void PlayerTest::SetUp() {
  SetMessageClock(&clock);
  SetDisplay(std::make_unique<HeadlessDisplay>());
  WNDCLASSEX wc;
  wc.lpfnWndProc = &DefWindowProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"PlayerTestWindow";
  RegisterClassEx(&wc);  // fails harmlessly when a test before registered it
  top = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                       nullptr);
  ASSERT_TRUE(top);
  // The flags are read at each opening, so changing them does not affect a sink already open. The
  // former opener is kept for TearDown, as this one holds a pointer to the fixture.
  before_ = SetSoundSinkOpener([this](Integer rate, Integer channels, UnicodeString& error) -> TSoundSinkPtr {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    if (noSound_) {
      error = u"no sound device in the test";
      return nullptr;
    }
    sink_ = std::make_shared<TMemorySoundSink>(rate, channels, paced_ ? &clock : nullptr);
    return sink_;
  });
  log.Attach(new TEventLog);
  log->AddRef();
  ProcessMessages();
}

void PlayerTest::TearDown() {
  // The player goes first, while its window, clock and display still exist, and the messages it
  // leaves are handled before the window is destroyed.
  player.Reset();
  ProcessMessages();
  if (top) DestroyWindow(top);
  ProcessMessages();
  SetSoundSinkOpener(before_);
  SetDisplay(nullptr);
  SetMessageClock(nullptr);
}

TComPtr<INvPlayer> PlayerTest::MakePlayer(const GUID& clsid, int x, int y, int w, int h) {
  TComPtr<INvPlayer> p;
  EXPECT_TRUE(CreateComObjectFromDll(clsid, NvPlayerModuleName, p));
  if (!p) return p;
  // The frame size is set before attaching; players without this interface skip it.
  if (auto size = p.As<INvPlayerSize>()) {
    EXPECT_EQ(size->SetSize(w, h), S_OK);
  }
  const bool audio = clsid == CLSID_NvAudioPlayer;
  EXPECT_EQ(p->Attach(audio ? nullptr : top, audio ? RECT{} : RECT{x, y, x + w, y + h}), S_OK);
  EXPECT_EQ(p->SetEventSink(log.Get()), S_OK);
  ProcessMessages();
  return p;
}

HWND PlayerTest::View() const { return GetWindow(top, GW_CHILD); }

UINT PlayerTest::FramesShown() const {
  TWindowVideoInfo info;
  // Without a child window the count is 0, so WaitFrame(0) also covers a window that is yet to be
  // made.
  return GetWindowVideoFrameInfo(View(), &info) ? info.frames : 0;
}

void PlayerTest::WaitFrame(UINT before) {
  // There is no time limit, so call this only when another frame is due, with a count read before
  // the action that causes it.
  PumpUntil([&] { return FramesShown() > before; });
}

void PlayerTest::Advance(Int64 ms) {
  clock.Advance(ms);
  ProcessMessages();
}

Cardinal PlayerTest::Pixel(int x, int y) {
  ProcessMessages();
  cairo_surface_t* s = GetTopLevelSurface(top);
  cairo_surface_flush(s);
  // The stride is in bytes, so the row is found through a byte pointer before x counts whole
  // 32-bit pixels. The mask drops the top byte.
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
}

bool PlayerTest::Shows(const render::TFrame& f, int x0, int y0, int tol) {
  ProcessMessages();
  // For a 160 x 90 frame this compares 20 x 12 = 240 points and stops at the first that differs.
  for (int y = 0; y < f.Height; y += 8)
    for (int x = 0; x < f.Width; x += 8) {
      const Cardinal want = f.Pixel(x, y) & 0xFFFFFF;
      if (!rtest::Near(Pixel(x0 + x, y0 + y), want, tol)) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Pixel(x0 + x, y0 + y) << " not " << want;
        return false;
      }
    }
  return true;
}

void PlayerTest::UseNoSound() {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  noSound_ = true;
}

void PlayerTest::UsePacedSound() {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  paced_ = true;
}

std::shared_ptr<TMemorySoundSink> PlayerTest::Sink() {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  return sink_;
}

}  // namespace ptest
