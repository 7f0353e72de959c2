// The sign-in listener on 127.0.0.1: which request targets are the expected
// redirect, and over real connections that strangers, wrong states, other
// methods, oversized heads and repeats get a 400 and change nothing, while
// the one right redirect reaches the handler once; connections are served
// side by side.
#include "core/net/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/net/VideoServiceTestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string N(const UnicodeString& s) { return UTF8Encode(s); }

TEST(LoopbackRedirectTest, OnlyThePathWithTheStateAndOneCodeOrErrorMatches) {
  struct Case {
    const char* target;
    bool matches;
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"/callback?state=S1&code=abc", true, "abc", ""},
      {"/callback?code=a%2Fb+c&state=S1&scope=x", true, "a/b c", ""},
      {"/callback?state=S1&error=access_denied&error_description=no", true, "", "access_denied"},
      {"/callback?state=S2&code=abc", false, "", ""},
      {"/callback?code=abc", false, "", ""},
      {"/callback?state=&code=abc", false, "", ""},
      {"/callback?state=S1&state=S1&code=abc", false, "", ""},
      {"/callback?state=S1&code=abc&error=x", false, "", ""},
      {"/callback?state=S1", false, "", ""},
      {"/callback?state=S1&code=", false, "", ""},
      {"/callback?state=S1&code=%zz", false, "", ""},
      {"/callback?state=S1&code=%4", false, "", ""},
      {"/callbackx?state=S1&code=abc", false, "", ""},
      {"/Callback?state=S1&code=abc", false, "", ""},
      {"/other?state=S1&code=abc", false, "", ""},
      {"/callback", false, "", ""},
      {"http://127.0.0.1/callback?state=S1&code=abc", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TRedirectResult result;
    EXPECT_EQ(TLoopbackRedirect::MatchRedirect(c.target, "/callback", "S1", result), c.matches);
    if (c.matches) {
      EXPECT_EQ(N(result.Code), c.code);
      EXPECT_EQ(N(result.Error), c.error);
    }
  }
}

using videotest::LoopbackExchange;

std::string Get(int port, const std::string& target) {
  return LoopbackExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// A connection to the listener that has sent text and nothing more.
int ConnectAndSend(int port, const std::string& text) {
  const int fd = videotest::LoopbackConnect(port);
  EXPECT_GE(fd, 0);
  send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  return fd;
}

class LoopbackListenerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(listener.Start("/callback", "S1", {"<p>done</p>", "<p>no</p>"}, [this](const TRedirectResult& r) {
      std::lock_guard lock(mutex);
      results.push_back(r);
      cond.notify_all();
    }));
    port = listener.Port();
  }
  std::vector<TRedirectResult> Results() {
    std::lock_guard lock(mutex);
    return results;
  }

  TLoopbackRedirect listener;
  int port = 0;
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<TRedirectResult> results;
};

TEST_F(LoopbackListenerTest, StrangersGet400AndTheRightRedirectCountsOnce) {
  EXPECT_EQ(N(listener.RedirectUri()), "http://127.0.0.1:" + std::to_string(port) + "/callback");
  const std::string rejected[] = {
      Get(port, "/other?state=S1&code=c"),
      Get(port, "/callback?state=WRONG&code=c"),
      Get(port, "/favicon.ico"),
      LoopbackExchange(port, "POST /callback?state=S1&code=c HTTP/1.1\r\nContent-Length: 0\r\n\r\n"),
      LoopbackExchange(port, "GET /callback?state=S1&code=c HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n"),
      LoopbackExchange(port, "GET /callback?state=S1&code=c\r\n\r\n"),
  };
  for (const std::string& response : rejected) {
    EXPECT_EQ(response.rfind("HTTP/1.1 400 ", 0), 0u) << response.substr(0, 40);
    EXPECT_NE(response.find("<p>no</p>"), std::string::npos);
  }
  EXPECT_TRUE(Results().empty());

  const std::string done = Get(port, "/callback?state=S1&code=the-code");
  EXPECT_EQ(done.rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_NE(done.find("<p>done</p>"), std::string::npos);
  EXPECT_NE(done.find("Cache-Control: no-store"), std::string::npos);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(5), [this] { return !results.empty(); }));
  }
  // A repeat of the very same redirect is refused and reaches nobody.
  EXPECT_EQ(Get(port, "/callback?state=S1&code=the-code").rfind("HTTP/1.1 400 ", 0), 0u);
  listener.Stop();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(N(Results()[0].Code), "the-code");
  EXPECT_EQ(listener.Answered(), 8);
  EXPECT_EQ(listener.Rejected(), 7);
  EXPECT_EQ(Get(port, "/callback?state=S1&code=x"), "") << "nothing listens once stopped";
}

// A browser's connection that opened and said little waits on its own: the
// redirect on another is answered meanwhile, and the first still gets its
// answer (a 400: the redirect was taken) once its request is whole.
TEST_F(LoopbackListenerTest, ConnectionsAreServedSideBySide) {
  const int idle = ConnectAndSend(port, "GET /call");
  const std::string done = Get(port, "/callback?state=S1&code=c");
  EXPECT_EQ(done.rfind("HTTP/1.1 200 ", 0), 0u) << done.substr(0, 40);
  const std::string rest = "back?state=S1&code=c HTTP/1.1\r\n\r\n";
  send(idle, rest.data(), rest.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(idle, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
  close(idle);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer.substr(0, 40);
  {
    // The result is handed on once its connection has ended, which may come
    // after the browser has read the answer.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(5), [this] { return !results.empty(); }));
  }
  listener.Stop();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(N(Results()[0].Code), "c");
}

TEST_F(LoopbackListenerTest, StopEndsAWaitForASilentConnectionAndRunsTheHook) {
  const int fd = ConnectAndSend(port, "GET /call");  // and then nothing more
  bool hookRan = false;
  listener.SetStopHook([&] { hookRan = true; });
  listener.Stop();
  EXPECT_TRUE(hookRan);
  EXPECT_TRUE(Results().empty());
  close(fd);
}

TEST(LoopbackRedirectStartTest, StartNeedsAPathAndAState) {
  TLoopbackRedirect listener;
  EXPECT_FALSE(listener.Start("callback", "S", {}, nullptr));
  EXPECT_FALSE(listener.Start("/callback", "", {}, nullptr));
  EXPECT_EQ(N(listener.RedirectUri()), "");
}

}  // namespace
