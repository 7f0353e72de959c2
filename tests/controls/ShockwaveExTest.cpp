// The movie host: the mouse in front of the movie (what the host's events
// see and what the movie still gets), requests both ways, a shipped scene
// played on the fake clock, and movie files that load nothing.
#include <gtest/gtest.h>

#include <cairo.h>

#include <fstream>
#include <thread>

#include "controls/FormTestSupport.h"
#include "controls/ShockwaveEx.h"
#include "TestSupport.h"
#include "core/LogUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Menus.h"

namespace {

// What the host's events and its popup menu saw, in order.
std::vector<std::string> gEvents;

// The movie class of these tests: it records the mouse messages it gets,
// answers "echo" with its string argument and "ask" by asking its host
// ("question" with the same argument) and answering with the host's answer.
class TRecordingMovie : public TFlashMovie {
public:
  static inline TRecordingMovie* Last = nullptr;
  TRecordingMovie() { Last = this; }
  ~TRecordingMovie() override {
    if (Last == this) Last = nullptr;
  }

  UnicodeString CallFunction(const UnicodeString& request) override {
    TInvokeRequest r;
    if (!ReadInvokeRequest(request, r) || r.Arguments.size() != 1) return {};
    if (r.Name == u"echo") return InvokeStringResponse(r.Arguments[0].Value);
    if (r.Name == u"ask") return AskHost(r.Arguments[0].Value);
    return {};
  }
  UnicodeString AskHost(const UnicodeString& question) {
    return Site()->CallOut(InvokeRequestXml({u"question", {{u"string", question}}}));
  }
  void MouseMessage(UINT msg, WPARAM, LPARAM) override { Received.push_back(msg); }
  void Draw(cairo_t* cr, int width, int height) override {
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
  }

  std::vector<UINT> Received;
};

// A pop-up menu without items that notes that it was asked to show, and
// where.
class TNotingPopupMenu : public TPopupMenu {
public:
  using TPopupMenu::TPopupMenu;
  TPoint ShownAt;

protected:
  void DoPopup(TObject* sender) override {
    gEvents.push_back("popup");
    ShownAt = PopupPoint();
    TPopupMenu::DoPopup(sender);
  }
};

std::vector<UnicodeString>* gLog = nullptr;
void CollectLog(void*, const char16_t* text) {
  if (gLog) gLog->push_back(text);
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

UnicodeString ShippedResources() { return formtest::TestData() + u"/../../data/Resource/"; }

class MovieHostTest : public formtest::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    RegisterFlashMovieClass(u"TestMovie", [] { return std::make_unique<TRecordingMovie>(); });
    WriteFile(folder.Sub("Test.movie"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie version=\"1\" class=\"TestMovie\"/>\n");
    gEvents.clear();
    form = Make<TForm>();
    form->SetBounds(0, 0, 320, 260);
    host = new TShockwaveFlashEx(form);
    host->SetParent(form);
    host->SetBounds(10, 10, 160, 120);
    host->SetBase(folder.WPath());
    host->OnMouseDown = [](TObject*, TMouseButton b, TShiftState, int x, int y) {
      gEvents.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    host->OnMouseUp = [](TObject*, TMouseButton b, TShiftState, int x, int y) {
      gEvents.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    host->OnMouseMove = [](TObject*, TShiftState, int x, int y) {
      gEvents.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    host->OnClick = [](TObject*) { gEvents.push_back("click"); };
    form->Show();
    Pump();
  }
  void TearDown() override {
    RegisterFlashMovieClass(u"TestMovie", nullptr);
    FormTest::TearDown();
  }
  TRecordingMovie* LoadTestMovie() {
    host->SetMovie(u"Test.movie");
    EXPECT_NE(TRecordingMovie::Last, nullptr);
    EXPECT_EQ(host->LoadedMovie(), TRecordingMovie::Last);
    return TRecordingMovie::Last;
  }
  // The host's pixels as the form's window shows them.
  std::vector<DWORD> HostPixels() {
    Pump();
    RECT w;
    GetWindowRect(form->Handle(), &w);
    const TPoint origin = host->ClientToScreen(TPoint(0, 0));
    std::vector<DWORD> pixels;
    for (int y = 0; y < host->ClientHeight(); y += 2)
      for (int x = 0; x < host->ClientWidth(); x += 2)
        pixels.push_back(vcltest::Pixel(form->Handle(), origin.X - w.left + x, origin.Y - w.top + y));
    return pixels;
  }
  static size_t Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }

  testsupport::TTempFolder folder{"lumivo-moviehost"};
  TForm* form = nullptr;
  TShockwaveFlashEx* host = nullptr;
};

// The mouse messages in front of the movie: the host's events come whatever
// the settings; Menu false keeps the right press from the movie,
// LockMouseClick the clicks and the right release.
TEST_F(MovieHostTest, MouseMessagesReachTheHostAndTheMovieAsSet) {
  const std::vector<UINT> sent = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                  WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL};
  const std::vector<std::string> hostSaw = {"move 5,6", "down 0 5,6", "up 0 5,6", "click", "popup"};
  const struct {
    bool lock, menu;
    std::vector<UINT> movieGets;
  } cases[] = {
      {false, true, sent},
      {false, false,
       {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_MOUSEWHEEL}},
      {true, true, {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_MOUSEWHEEL}},
      {true, false, {WM_MOUSEMOVE, WM_MOUSEWHEEL}},
  };
  auto* menu = new TNotingPopupMenu(form);
  host->SetPopupMenu(menu);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lock << " menu " << c.menu);
    TRecordingMovie* movie = LoadTestMovie();
    host->SetLockMouseClick(c.lock);
    host->SetMenu(c.menu);
    gEvents.clear();
    for (UINT msg : sent) EXPECT_EQ(SendMessage(host->Handle(), msg, 0, MAKELPARAM(5, 6)), 0);
    EXPECT_EQ(movie->Received, c.movieGets);
    EXPECT_EQ(gEvents, hostSaw);
    const TPoint at = host->ClientToScreen(TPoint(5, 6));
    EXPECT_EQ(menu->ShownAt.X, at.X);
    EXPECT_EQ(menu->ShownAt.Y, at.Y);
  }
}

// A click is pressed-then-released on the host: a release alone does not
// click, a right press followed by a left release does; without a popup
// menu a right release shows nothing.
TEST_F(MovieHostTest, ReleaseClicksOnlyAfterAPress) {
  const struct {
    std::vector<UINT> sent;
    std::vector<std::string> hostSaw;
  } cases[] = {
      {{WM_LBUTTONUP}, {"up 0 1,2"}},
      {{WM_RBUTTONDOWN, WM_LBUTTONUP}, {"up 0 1,2", "click"}},
      {{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP}, {"up 0 1,2", "click"}},
      {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP}, {"down 0 1,2", "up 0 1,2", "click", "up 0 1,2"}},
  };
  for (const auto& c : cases) {
    LoadTestMovie();
    gEvents.clear();
    for (UINT msg : c.sent) SendMessage(host->Handle(), msg, 0, MAKELPARAM(1, 2));
    EXPECT_EQ(gEvents, c.hostSaw) << c.sent.size();
  }
}

// The display's own input: a left click reaches the host's events in the
// order down, up, click, and then the movie; a right click with Menu off
// shows the host's popup menu and never reaches the movie as a press.
TEST_F(MovieHostTest, ClicksFromTheDisplayGoThroughTheHostFirst) {
  TRecordingMovie* movie = LoadTestMovie();
  const TPoint at = host->ClientToScreen(TPoint(40, 30));
  vcltest::Click(at.X, at.Y);
  Pump();
  std::vector<std::string> buttons;
  for (const std::string& e : gEvents)
    if (e.rfind("move", 0) != 0) buttons.push_back(e);
  EXPECT_EQ(buttons, (std::vector<std::string>{"down 0 40,30", "up 0 40,30", "click"}));
  EXPECT_NE(std::find(movie->Received.begin(), movie->Received.end(), UINT(WM_LBUTTONUP)), movie->Received.end());

  host->SetPopupMenu(new TNotingPopupMenu(form));
  host->SetMenu(false);
  movie->Received.clear();
  gEvents.clear();
  vcltest::RightClick();
  Pump();
  EXPECT_EQ(gEvents, std::vector<std::string>{"popup"});
  EXPECT_EQ(std::find(movie->Received.begin(), movie->Received.end(), UINT(WM_RBUTTONDOWN)), movie->Received.end());
  EXPECT_NE(std::find(movie->Received.begin(), movie->Received.end(), UINT(WM_RBUTTONUP)), movie->Received.end());
}

// Requests both ways: the host's request answered by the movie, and the
// movie's own request answered by the host's OnFlashCall in the main
// thread, also when the movie asks from another thread.
TEST_F(MovieHostTest, RequestsGoBothWays) {
  TRecordingMovie* movie = LoadTestMovie();
  std::vector<UnicodeString> asked;
  std::vector<bool> onMainThread;
  host->OnFlashCall = [&](TObject* sender, const UnicodeString& request) {
    onMainThread.push_back(IsMainThread());
    TInvokeRequest r;
    ASSERT_TRUE(ReadInvokeRequest(request, r));
    ASSERT_EQ(r.Name, u"question");
    ASSERT_EQ(r.Arguments.size(), 1u);
    asked.push_back(r.Arguments[0].Value);
    static_cast<TShockwaveFlashEx*>(sender)->SetReturnValue(InvokeStringResponse(u"<" + r.Arguments[0].Value + u">"));
  };

  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"echo", {{u"string", u"a < b & \"c\""}}})),
            u"<string>a &lt; b &amp; &quot;c&quot;</string>");
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"ask", {{u"string", u"size"}}})), u"<string>&lt;size&gt;</string>");
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"unknown", {{u"string", u"x"}}})), u"");
  EXPECT_EQ(host->CallFunction(u"echo x"), u"");
  EXPECT_EQ(host->CallFunction(u"<call name=\"echo\"><arguments><string>x</string></arguments></call>"), u"");

  UnicodeString fromThread;
  std::atomic<bool> done{false};
  std::thread asker([&] {
    fromThread = movie->AskHost(u"colour");
    done = true;
  });
  WithClockRunning([&] { EXPECT_TRUE(PumpUntil([&] { return done.load(); })); });
  asker.join();
  EXPECT_EQ(fromThread, u"<string>&lt;colour&gt;</string>");
  EXPECT_EQ(asked, (std::vector<UnicodeString>{u"size", u"colour"}));
  EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));

  // Without a handler the movie's request gets an empty answer.
  host->OnFlashCall = nullptr;
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"ask", {{u"string", u"size"}}})), u"");
}

// A shipped scene plays on the message clock: its title fades in, so the
// picture two seconds in differs from the first one; the scene loops over
// its five seconds; Stop holds the picture and Play goes on from there.
TEST_F(MovieHostTest, ShippedScenePlaysLoopsAndStops) {
  host->SetBase(ShippedResources());
  host->SetMovie(u"IntroCredit/TitleFade.swf");
  ASSERT_NE(host->LoadedMovie(), nullptr);
  EXPECT_TRUE(host->Playing());
  const std::vector<DWORD> start = HostPixels();
  clock.Advance(2000);
  const std::vector<DWORD> twoSeconds = HostPixels();
  EXPECT_GT(Differing(start, twoSeconds), 100u);
  clock.Advance(3000);
  EXPECT_EQ(Differing(start, HostPixels()), 0u);  // five seconds: the start again

  clock.Advance(2000);
  host->Stop();
  EXPECT_FALSE(host->Playing());
  clock.Advance(1000);
  EXPECT_EQ(Differing(twoSeconds, HostPixels()), 0u);
  host->Play();
  EXPECT_TRUE(host->Playing());
  clock.Advance(3000);
  EXPECT_EQ(Differing(start, HostPixels()), 0u);

  // The caption texts of the scene take the text the host sends.
  const std::vector<DWORD> before = HostPixels();
  host->Stop();
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"setCaption", {{u"string", u"Another title"}}})), kInvokeUndefined);
  clock.Advance(2000);
  const std::vector<DWORD> renamed = HostPixels();
  EXPECT_EQ(Differing(before, renamed), 0u);  // stopped at the start: the title is not shown yet
  host->Play();
  clock.Advance(2000);
  EXPECT_GT(Differing(twoSeconds, HostPixels()), 100u);
}

// Files that load nothing, each logged with its name; a movie loaded before
// is gone, and an empty name unloads.
TEST_F(MovieHostTest, RefusedMoviesLoadNothingAndAreLogged) {
  WriteFile(folder.Sub("Unknown.movie"), "<movie version=\"1\" class=\"NoSuchMovie\"/>");
  WriteFile(folder.Sub("Version.movie"), "<movie version=\"2\" class=\"TestMovie\"/>");
  WriteFile(folder.Sub("Broken.movie"), "<movie version=\"1\" class=\"TestMovie\"");
  WriteFile(folder.Sub("Other.xml"), "<catalogue/>");
  WriteFile(folder.Sub("Big.movie"), "<movie version=\"1\" class=\"TestMovie\"/>" + std::string(1 << 20, ' '));
  std::filesystem::create_directories(folder.Sub("inner"));
  const UnicodeString cases[] = {u"Unknown.movie", u"Version.movie", u"Broken.movie",
                                 u"Other.xml",     u"Big.movie",     u"Missing.movie",
                                 u"inner/../Test.movie", folder.WSub("Test.movie"), u"C:\\Test.movie"};
  std::vector<UnicodeString> log;
  gLog = &log;
  ASSERT_TRUE(SetNvLogSink(&CollectLog, nullptr));
  for (const UnicodeString& name : cases) {
    SCOPED_TRACE(UTF8Encode(name));
    LoadTestMovie();
    log.clear();
    host->SetMovie(name);
    EXPECT_EQ(host->LoadedMovie(), nullptr);
    EXPECT_EQ(TRecordingMovie::Last, nullptr);
    EXPECT_FALSE(host->Playing());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(name), UnicodeString::npos) << UTF8Encode(log[0]);
  }
  SetNvLogSink(nullptr, nullptr);
  gLog = nullptr;

  LoadTestMovie();
  host->SetMovie(u"");
  EXPECT_EQ(host->LoadedMovie(), nullptr);
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"echo", {{u"string", u"x"}}})), u"");
}

// A movie that reports "ready" when started: the host's handler hears it
// inside the Movie setter. A handler that loads another movie meanwhile
// (the one calling is unloaded under it) is safe: the movie calling lives
// until its call returns.
class TReadyMovie : public TRecordingMovie {
public:
  void Started() override { Site()->CallOut(InvokeRequestXml({u"ready", {}})); }
};

TEST_F(MovieHostTest, AMovieReadyWhenStartedIsHeardInsideTheSetter) {
  RegisterFlashMovieClass(u"ReadyMovie", [] { return std::make_unique<TReadyMovie>(); });
  WriteFile(folder.Sub("Ready.movie"), "<movie version=\"1\" class=\"ReadyMovie\"/>");
  std::vector<UnicodeString> heard;
  host->OnFlashCall = [&](TObject*, const UnicodeString& request) {
    TInvokeRequest r;
    ASSERT_TRUE(ReadInvokeRequest(request, r));
    heard.push_back(r.Name + u" " + host->Movie());
    if (heard.size() == 1) host->SetMovie(u"Test.movie");
  };
  host->SetMovie(u"Ready.movie");
  EXPECT_EQ(heard, (std::vector<UnicodeString>{u"ready Ready.movie"}));
  EXPECT_EQ(host->LoadedMovie(), TRecordingMovie::Last) << "the movie the handler loaded";
  EXPECT_EQ(host->Movie(), u"Test.movie");
  host->SetMovie(u"Ready.movie");
  EXPECT_EQ(heard.size(), 2u) << "each load reports once";
  RegisterFlashMovieClass(u"ReadyMovie", nullptr);
}

}  // namespace
