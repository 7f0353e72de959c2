// The usage client against a scripted component: starting, reports of both
// kinds, a component that died or asked not to be restarted, failures that
// must not reach the user's action; the usage classes of photos and clips;
// and our own component, which posts reports only where the program
// settings name a service (a loopback server here).
#include "controls/ZLMProductClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/HttpThreadPool.h"
#include "core/net/NetTestSupport.h"
#include "TestSupport.h"
#include "controls/CustomerService.h"
#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "platform/rtl/Threads.h"

namespace {

// UTF-8, so that texts compare with plain literals.
std::string N(const UnicodeString& s) { return UTF8Encode(s); }

// What the scripted component saw, shared with the test.
struct TScript {
  // Counts calls of the factory, so a component replaced after its death shows here as 2.
  int created = 0;
  int starts = 0;
  int stops = 0;
  bool alive = true;
  HRESULT reportResult = S_OK;
  std::vector<std::string> reports;  // "<kind> key=value"
  // Borrowed, not counted: set by Start and null again after Stop, so a test may notify through it
  // only in between.
  ICustomerServiceNotify* sink = nullptr;
};

// Keeps no state of its own but writes all of it into the script, so the counts carry on when the
// client drops one fake and the factory makes another. The script must outlive every fake.
class TFakeService : public TComObject<TFakeService, ICustomerService, IUserExpData, ICheckUpdate> {
public:
  explicit TFakeService(TScript& script) : script_(script) {}
  HRESULT Start(Integer, const WideString&, ICustomerServiceNotify* sink) noexcept override {
    ++script_.starts;
    script_.sink = sink;
    // A restarted component lives again, even if the test had declared the one before it dead.
    script_.alive = true;
    return S_OK;
  }
  HRESULT Stop(Integer, const WideString&) noexcept override {
    ++script_.stops;
    script_.sink = nullptr;
    return S_OK;
  }
  HRESULT IsAlive(WordBool* alive) noexcept override {
    *alive = script_.alive ? WordTrue : 0;
    return S_OK;
  }
  HRESULT Report(Integer, const WideString&, Integer kind, const WideString& key,
                 const WideString& value) noexcept override {
    // Noted before the result is returned, so a report that is made to fail is recorded as well.
    script_.reports.push_back(std::to_string(kind) + " " + N(key) + "=" + N(value));
    return script_.reportResult;
  }
  HRESULT CollectionEnabled(Integer, const WideString&, WordBool* enabled) noexcept override {
    *enabled = WordTrue;
    return S_OK;
  }
  // Height comes before width: the first suite is 455 high and 560 wide. The second is left empty.
  HRESULT ProductSuites(Integer, const WideString&, Integer* h1, Integer* w1, WideString* u1, Integer* h2,
                        Integer* w2, WideString* u2) noexcept override {
    *h1 = 455, *w1 = 560, *u1 = u"https://example.org/suite";
    *h2 = *w2 = 0, u2->clear();
    return S_OK;
  }
  HRESULT StartCheckUpdate(Integer, const WideString&, const WideString&) noexcept override { return S_OK; }

private:
  TScript& script_;
};

class UsageClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetProductInfo(18, u"1.2.3.4", u"");
    SetCustomerServiceFactory([this](ICustomerService** service) {
      ++script.created;
      auto* fake = new TFakeService(script);
      // Our own reference holds the object through QueryInterface. Release gives it back, which
      // leaves the caller's reference if the query succeeded.
      fake->AddRef();
      const HRESULT hr = fake->QueryInterface(ICustomerService::InterfaceId, reinterpret_cast<void**>(service));
      fake->Release();
      return hr;
    });
  }
  void TearDown() override {
    // The client goes first, as its fake refers to script. The factory is cleared next because it
    // captured this fixture, which is about to be destroyed.
    FreeZLMProductClient();
    SetCustomerServiceFactory(nullptr);
    SetProductInfo(0, u"", u"");
  }
  TScript script;
};

// Either half missing is enough: id 0 with a version, then id 18 with an empty one. The report
// after each refused start must not create the component either.
TEST_F(UsageClientTest, NoProductOrVersionStartsNothing) {
  for (auto [id, version] : {std::pair<Integer, const char16_t*>{0, u"1.0.0.0"}, {18, u""}}) {
    SetProductInfo(id, version, u"");
    EXPECT_FALSE(GetZLMProductClient()->Start());
    EXPECT_TRUE(UsageServiceUnavailable());
    ReportUsageEvent(u"open");
  }
  EXPECT_EQ(script.created, 0);
  EXPECT_TRUE(script.reports.empty());
}

TEST_F(UsageClientTest, ReportsGoAsCountersAndValuesWhileTheComponentLives) {
  ASSERT_TRUE(GetZLMProductClient()->Start());
  EXPECT_FALSE(UsageServiceUnavailable());
  ReportUsageEvent(u"create_tab");
  ReportUsageValue(u"photo_format", u".JPG");
  // An event goes as kind 3 under the fixed key "target" with its name as the value; a value goes
  // as kind 2 under its own key.
  EXPECT_EQ(script.reports, (std::vector<std::string>{"3 target=create_tab", "2 photo_format=.JPG"}));
  const TProductSuit suit = GetZLMProductClient()->GetProductSuit();
  EXPECT_EQ(N(suit.Url), "https://example.org/suite");
  EXPECT_EQ(suit.Width, 560);
  EXPECT_EQ(script.created, 1);

  // A component that died is started again by the next report.
  script.alive = false;
  ReportUsageEvent(u"again");
  EXPECT_EQ(script.created, 2);
  EXPECT_EQ(script.reports.back(), "3 target=again");

  // A failing report is logged; the caller's action goes on.
  script.reportResult = E_FAIL;
  EXPECT_NO_THROW(ReportUsageEvent(u"failing"));
  EXPECT_NO_THROW(ReportUsageValue(u"k", u"v"));
}

TEST_F(UsageClientTest, AnExitThatAsksForNoRestartEndsReporting) {
  ASSERT_TRUE(GetZLMProductClient()->Start());
  bool exited = false;
  GetZLMProductClient()->OnExited = [&](TObject*) { exited = true; };
  Byte code7 = 0;
  std::string text7;
  GetZLMProductClient()->OnMessage7 = [&](TObject*, Byte code, const UnicodeString& text) {
    code7 = code;
    text7 = N(text);
  };
  ASSERT_TRUE(script.sink);
  script.sink->OnNotify(7, 0x1FF, u"hello");
  EXPECT_EQ(code7, 0xFF) << "the low byte";
  EXPECT_EQ(text7, "hello");
  // This notification ends the component: the client calls Stop before it returns, and the fake's
  // Stop nulls script.sink, so the sink is not used after this line.
  script.sink->OnNotify(0, 1, u"");
  EXPECT_TRUE(exited);
  EXPECT_EQ(script.stops, 1) << "cleaned: the component was stopped";
  EXPECT_TRUE(GetZLMProductClient()->NoRestart());
  // A component merely found dead is started again by the next report. After this exit neither a
  // report nor an explicit Restart may do so, hence created stays at 1.
  ReportUsageEvent(u"after");
  EXPECT_FALSE(GetZLMProductClient()->Restart());
  EXPECT_EQ(script.created, 1) << "never started again";
  EXPECT_TRUE(script.reports.empty());
}

TEST(UsageClasses, PhotoAndClipClassesByTheirLimits) {
  // Durations count 100-nanosecond units: 10,000,000 to the second, 600,000,000 to the minute.
  const Int64 minute = 60LL * 10000000;
  EXPECT_EQ(N(VideoAspectEvent(1280, 720)), "video_16_9");
  EXPECT_EQ(N(VideoAspectEvent(1440, 1080)), "video_4_3");
  // 720 by 576 is 5:4, neither of the named shapes. The zero size below must fall into the same
  // class without a division by zero.
  EXPECT_EQ(N(VideoAspectEvent(720, 576)), "video_other");
  EXPECT_EQ(N(VideoAspectEvent(0, 0)), "video_other");
  EXPECT_EQ(N(VideoDurationEvent(12 * minute)), "video_duration_5");
  EXPECT_EQ(N(VideoDurationEvent(15 * minute)), "video_duration_5") << "at most 15";
  // A single unit past 15 minutes is already the next class, so the limit is inclusive and exact.
  EXPECT_EQ(N(VideoDurationEvent(15 * minute + 1)), "video_duration_6");
  EXPECT_EQ(N(VideoDurationEvent(0)), "video_duration_1");
  EXPECT_EQ(N(VideoSizeEvent(40)), "video_size_4");
  EXPECT_EQ(N(VideoSizeEvent(100.5)), "video_size_6");
  EXPECT_EQ(N(PhotoSizeEvent(3.5)), "photo_size_3");
  // The limit belongs to the lower class here too: exactly 1 is still the first.
  EXPECT_EQ(N(PhotoSizeEvent(1)), "photo_size_1");
  EXPECT_EQ(N(PhotoSizeEvent(5.01)), "photo_size_4");
}

// Our own component: reports leave the machine only for the address in the
// program settings, through the pool, never waited for.
class OwnServiceTest : public ::testing::Test {
protected:
  // Sets no factory, unlike the fixture above, so the client gets the program's own component. The
  // settings file lies in a fresh temporary folder and names no service yet.
  void SetUp() override {
    InitComMgr();  // the settings object comes from the companion beside the program
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    SetProductInfo(18, u"1.2.3.4", u"");
  }
  void TearDown() override {
    // Taken down from the user to the used: the client that reports, the pool that carries its
    // posts, the settings, and last the COM manager the settings object came from.
    FreeZLMProductClient();
    GetHttpThreadPool()->ClearWorkers();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
    SetProductInfo(0, u"", u"");
  }
  // Runs the calls queued for the main thread while waiting, at most 200 rounds of 50 ms, about
  // ten seconds. The condition is tested once more at the end, so success in the last round
  // counts.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) CheckSynchronize(50);
    return done();
  }
  testsupport::TTempFolder folder{"lumivo-usage"};
};

TEST_F(OwnServiceTest, ReportsArePostedOnlyToTheConfiguredService) {
  // The lock and the list are declared before the server, so they outlive it: its handler fills
  // the list from another thread.
  std::mutex lock;
  std::vector<nettest::Request> received;
  nettest::Server server([&](nettest::Conn& conn) {
    nettest::Request request;
    if (!conn.ReadRequest(request)) return;
    {
      std::lock_guard<std::mutex> guard(lock);
      received.push_back(request);
    }
    conn.Send(nettest::Response(500, "broken"));  // a failing service changes nothing
  });
  // Takes the lock itself, so it must not be called while the lock is held; the mutex is not
  // recursive.
  auto count = [&] {
    std::lock_guard<std::mutex> guard(lock);
    return received.size();
  };

  ASSERT_TRUE(GetZLMProductClient()->Start());
  ReportUsageEvent(u"no_address");
  // Gives a stray post about 50 ms to show up before the server's count is read.
  for (int i = 0; i < 5; ++i) CheckSynchronize(10);
  EXPECT_EQ(server.Accepts(), 0) << "no address: nothing leaves the machine";

  // Written after Start, so the address has to be looked up when a report is made, not when the
  // component starts.
  ProgramConfig->SetString(u"Usage", u"ServiceURL", UTF8ToString(server.Url("/usage")));
  ReportUsageValue(u"photo_format", u".JPG & more");
  ASSERT_TRUE(PumpUntil([&] { return count() == 1; }));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/usage");
  // The value is percent-encoded: the blanks become %20 and the ampersand %26, as a bare one would
  // begin another field of the form.
  EXPECT_EQ(received[0].body, "product=18&version=1.2.3.4&kind=2&key=photo_format&value=.JPG%20%26%20more");
}

}  // namespace
