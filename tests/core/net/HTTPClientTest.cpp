// The HTTP client against loopback servers: bodies and their codings,
// kept-alive connections, redirects, POST text and downloads to files.
#include "core/net/HTTPClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/net/CookieMgr.h"
#include "core/net/GlobalUtils.h"
#include "core/net/KXSockets.h"
#include "core/net/NetTestSupport.h"
#include "core/net/SSLInterface.h"
#include "TestSupport.h"

using namespace nettest;

namespace {

UnicodeString W(const std::string& s) { return UTF8ToString(s); }

// The injected clock of the client.
TDateTime fakeNow = 0;
TDateTime FakeNow() { return fakeNow; }

// Gives each test a new client on a fake clock. Within one test the client is shared by all cases
// of a loop, so its settings and its kept connection carry over from case to case.
class HttpTest : public ::testing::Test {
protected:
  void SetUp() override {
    GetCookieManager()->Clear();
    // Noon leaves room to advance the clock by seconds without reaching the next day, which
    // matters for downloads checked once per day.
    fakeNow = EncodeDateTime(2024, 5, 10, 12, 0, 0, 0);
    client.Clock = FakeNow;
  }
  void TearDown() override { GetCookieManager()->Clear(); }
  // An empty post text makes the request a GET, any other a POST.
  bool Get(const std::string& url, AnsiString& body, const UnicodeString& post = UnicodeString()) {
    return client.GetString(W(url), post, body);
  }
  THTTPClient client;
};

// Serves each request of a connection with respond(request, conn) until the
// client closes or respond returns false; records every request.
struct Recording {
  // The handler captures this, so a Recording must stay where it was built. The respond function
  // is copied into the handler, but what that function captured by reference must outlive the
  // server.
  explicit Recording(std::function<bool(const Request&, Conn&)> respond, ssl_ctx_st* tls = nullptr)
      : server(
            [this, respond](Conn& c) {
              Request r;
              while (c.ReadRequest(r)) {
                {
                  // Handlers run on the server's side while the test may read the list, so both go
                  // through the mutex. The lock ends before respond is called, which may wait on a
                  // gate for a long time.
                  std::lock_guard lock(mutex);
                  requests.push_back(r);
                }
                if (!respond(r, c)) return;
              }
            },
            tls) {}
  // Ends the server and returns what it has read, so call it only after the last request of a
  // test. Stopping comes before locking, since a handler still at work may need the mutex to
  // finish.
  std::vector<Request> Requests() {
    server.Stop();
    std::lock_guard lock(mutex);
    return requests;
  }
  std::mutex mutex;
  std::vector<Request> requests;
  // Declared last on purpose of order: the mutex and the list exist before a handler can touch
  // them, and the server is destroyed before they are.
  Server server;
};

// ---- Bodies ----------------------------------------------------------------------------------

struct BodyCase {
  const char* name;
  std::string response;  // sent whole, then the server closes
  bool ok;
  // Null where the request must fail; the body is then not compared.
  const char* body;  // what the target holds on success
};

TEST_F(HttpTest, BodiesAndCodings) {
  const std::string text = "Hello, compressed world! Hello, compressed world! Hello!";
  // The file name is an optional field of the gzip header, which the decoder has to skip to find
  // the data.
  const std::string gz = Gzip(text, "hello.txt");
  const std::string df = Deflate(text);
  std::string gzCorrupt = gz;
  gzCorrupt[gzCorrupt.size() / 2] ^= 0x55;
  std::string gzBadCrc = gz;
  // A gzip stream ends with four bytes of CRC and four of length, so the sixth byte from the end
  // lies in the CRC. The data still decodes, and only the check can notice the change.
  gzBadCrc[gzBadCrc.size() - 6] ^= 0x01;
  // Twelve bytes take away the eight of the trailer and the last four of the compressed data.
  const std::string gzTruncated = gz.substr(0, gz.size() - 12);
  std::string dfCorrupt = df;
  dfCorrupt[dfCorrupt.size() / 2] ^= 0x55;
  // The zlib format ends with a four-byte checksum; cutting six bytes also removes two of the
  // data.
  const std::string dfTruncated = df.substr(0, df.size() - 6);
  const std::string gzipHeader = "Content-Encoding: gzip\r\n";
  const std::string deflateHeader = "Content-Encoding: deflate\r\n";
  char hexSize[16];
  // Chunk sizes are hexadecimal. The coded body goes out as one chunk, so the framing has to come
  // off before decoding.
  std::snprintf(hexSize, sizeof hexSize, "%zx", gz.size());
  // A body counts as whole once its end is certain: the announced length has arrived, or the chunk
  // of size 0 has, even if the trailer after it is cut off. Nine bytes announced and five sent is
  // a failure. A Content-Length that is not a plain number is ignored, and the body runs to the
  // close. A 301 is a failure here, whereas a 302 is followed in the redirect tests.
  const BodyCase cases[] = {
      {"plain", Response(200, "plain body"), true, "plain body"},
      {"empty with length", Response(200, ""), true, ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nHello\r\n7\r\n, world\r\n0\r\n\r\n",
       true, "Hello, world"},
      {"chunked with trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n0\r\nX-T: 1\r\n\r\n",
       true, "Hello"},
      {"chunked, bad size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nHello\r\n0\r\n\r\n", false,
       nullptr},
      {"chunked, cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nHello", false, nullptr},
      {"chunked, closed after the last chunk",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n0\r\n", true, "Hello"},
      {"chunked, closed within the trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n0\r\nX-T: 1\r\n", true, "Hello"},
      {"close-delimited", "HTTP/1.0 200 OK\r\n\r\nuntil the end", true, "until the end"},
      {"short of Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", false, nullptr},
      {"Content-Length not a number", "HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nto the close", true,
       "to the close"},
      {"Content-Length with a tail", "HTTP/1.1 200 OK\r\nContent-Length: 3x\r\n\r\nto the close", true,
       "to the close"},
      {"Content-Length negative", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nto the close", true,
       "to the close"},
      {"gzip with name", Response(200, gz, gzipHeader), true, text.c_str()},
      {"deflate", Response(200, df, deflateHeader), true, text.c_str()},
      {"gzip, chunked",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + gzipHeader + "\r\n" + hexSize + "\r\n" + gz +
           "\r\n0\r\n\r\n",
       true, text.c_str()},
      {"gzip corrupt", Response(200, gzCorrupt, gzipHeader), false, nullptr},
      {"gzip bad checksum", Response(200, gzBadCrc, gzipHeader), false, nullptr},
      {"gzip truncated", Response(200, gzTruncated, gzipHeader), false, nullptr},
      {"deflate corrupt", Response(200, dfCorrupt, deflateHeader), false, nullptr},
      {"deflate truncated", Response(200, dfTruncated, deflateHeader), false, nullptr},
      {"deflate without zlib header", Response(200, "\x01\x02rawdata", deflateHeader), false, nullptr},
      {"not found", Response(404, "missing"), false, nullptr},
      {"moved permanently", Response(301, "", "Location: /elsewhere\r\n"), false, nullptr},
  };
  for (const auto& c : cases) {
    Server server([&](Conn& conn) {
      Request r;
      // One reply, then the handler returns and the connection closes, which is what ends the
      // bodies sent without a length.
      if (conn.ReadRequest(r)) conn.Send(c.response);
    });
    AnsiString body;
    const bool ok = Get(server.Url("/b"), body);
    server.Stop();
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(body, c.body) << c.name;
      EXPECT_EQ(client.GetState(), THTTPClient::stDone) << c.name;
    }
  }
}

TEST_F(HttpTest, ChunkedBodyCountsItsLength) {
  Server server([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n");
  });
  std::vector<std::pair<Int64, Int64>> progress;
  client.OnProgress = [&](TObject*, Int64 pos, Int64 total) { progress.push_back({pos, total}); };
  AnsiString body;
  ASSERT_TRUE(Get(server.Url(), body));
  // The reply names no length, so the 5 is counted from the chunks. The single progress report
  // gives it as position and as total.
  EXPECT_EQ(client.ContentLength, 5);
  EXPECT_EQ(body, "abcde");
  EXPECT_EQ(progress, (std::vector<std::pair<Int64, Int64>>{{5, 5}}));
}

TEST_F(HttpTest, ChunkedBodyEndsWithItsLastChunk) {
  // The server keeps the connection open after each reply; the client's
  // time-out is long against a body that is already whole.
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n0\r\n";
  const struct {
    const char* name;
    std::string reply;
    // Without the end of the trailer the body is still complete, but late trailer bytes could be
    // taken for the start of the next reply. The client then gives up the connection, and the
    // second request needs a new one.
    int connections;  // for two requests
  } cases[] = {
      {"trailer section ended", head + "\r\n", 1},
      {"trailer field and its end", head + "X-T: 1\r\n\r\n", 1},
      {"nothing after the last chunk", head, 2},
      {"trailer never ended", head + "X-T: 1\r\n", 2},
  };
  client.Timeout = 2000;
  for (const auto& c : cases) {
    Recording server([&](const Request&, Conn& conn) { return conn.Send(c.reply); });
    // Both requests go through the same client, so the number of accepted connections tells
    // whether the first one was kept.
    for (const char* path : {"/1", "/2"}) {
      AnsiString body;
      EXPECT_TRUE(Get(server.server.Url(path), body)) << c.name;
      EXPECT_EQ(body, "Hello") << c.name;
      EXPECT_EQ(client.GetState(), THTTPClient::stDone) << c.name;
    }
    EXPECT_EQ(server.server.Accepts(), c.connections) << c.name;
  }
}

TEST_F(HttpTest, OversizedResponseHeadIsAFailedRequest) {
  const std::string pad(TKXTCPClient::MaxHeadLine - 7, 'p');  // "X-Pad: " and pad make a longest line
  std::string manyLines;
  // Each line is just within the limit for a single line, so only the limit for the whole head can
  // refuse this reply.
  for (int i = 0; i < 17; ++i) manyLines += "X-Pad: " + pad + "\r\n";
  const struct {
    const char* name;
    std::string reply;  // for the second request; the server then waits
    bool ok;
  } cases[] = {
      {"longest header line", Response(200, "fine", "X-Pad: " + pad + "\r\n"), true},
      {"header line too long", Response(200, "fine", "X-Pad: " + pad + "p\r\n"), false},
      {"line without an end", "HTTP/1.1 200 OK\r\nX-Pad: " + pad + pad, false},
      {"head too large", Response(200, "fine", manyLines), false},
  };
  // Bounds only a client that would wait for the rest of the endless line.
  client.Timeout = 2000;
  for (const auto& c : cases) {
    // Built before the server, and so destroyed after it, because a handler may still be waiting
    // on it.
    Gate over;
    Recording server([&](const Request& r, Conn& conn) {
      // The first request leaves a kept connection behind, and the reply under test arrives on
      // that one. This is the situation in which a lost request would normally be sent again.
      if (r.path == "/1") return conn.Send(KeepAliveResponse("first"));
      conn.Send(c.reply);
      // Keeps the connection open, so the client has to refuse the head by its size and cannot
      // mistake a close for the reason.
      over.Wait();
      return false;
    });
    AnsiString body;
    ASSERT_TRUE(Get(server.server.Url("/1"), body)) << c.name;
    EXPECT_EQ(Get(server.server.Url("/2"), body), c.ok) << c.name;
    if (!c.ok) {
      // Refused at once, not timed out; and not asked again over a new
      // connection, though the first one was reused.
      EXPECT_EQ(client.GetState(), THTTPClient::stClosed) << c.name;
      EXPECT_FALSE(client.Transport()->Connected()) << c.name;
    }
    // Lets the handler go before Requests stops the server.
    over.Open();
    EXPECT_EQ(server.Requests().size(), 2u) << c.name;
    EXPECT_EQ(server.server.Accepts(), 1) << c.name;
  }
}

TEST_F(HttpTest, RequestHeadInOrder) {
  Recording server([](const Request&, Conn& c) { return c.Send(Response(200, "ok")); });
  AnsiString body;
  ASSERT_TRUE(Get(server.server.Url("/a path/x?q=1"), body));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Comparing the whole head fixes the order of the fields as well as their text. Blanks in the
  // path become %20, and the query is left as it is. No Cookie field appears, since the manager
  // was emptied.
  EXPECT_EQ(requests[0].head, "GET /a%20path/x?q=1 HTTP/1.1\r\nHost: 127.0.0.1:" + server.server.PortText() +
                                  "\r\nAccept: */*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                                  "User-Agent: Mozilla/4.0 (compatible; MSIE 6.00)\r\nConnection: Keep-Alive\r\n"
                                  "Accept-Encoding: gzip,deflate\r\n");
}

TEST_F(HttpTest, PostTextGoesAsUtf8) {
  Recording server([](const Request&, Conn& c) { return c.Send(Response(200, "ok")); });
  AnsiString body;
  ASSERT_TRUE(Get(server.server.Url("/form"), body, u"name=Zo\u00eb&sum=\u20ac5&cjk=\u4e2d"));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The literal is split after the euro sign's bytes because a hex escape takes in all hex digits
  // that follow, and the 5 would become part of it.
  EXPECT_EQ(requests[0].body, "name=Zo\xc3\xab&sum=\xe2\x82\xac" "5&cjk=\xe4\xb8\xad");
  EXPECT_EQ(requests[0].Header("content-type"), "application/x-www-form-urlencoded; charset=UTF-8");
  // The length counts bytes, not characters: the 21 characters of the text make 26 bytes in UTF-8,
  // with one more for ë and two more each for the euro sign and the Chinese character.
  EXPECT_EQ(requests[0].Header("content-length"), std::to_string(requests[0].body.size()));
}

TEST_F(HttpTest, MultipartBodyIsFramedAndCounted) {
  Recording server([](const Request&, Conn& c) { return c.Send(Response(200, "ok")); });
  TStringStream value("value"), file("FILE");
  // The parts only point to the streams, which must live until the request is done. An empty file
  // name makes a plain field, without a filename or a type of its own.
  const TMultiPartFormDataArray parts = {{u"field", u"", &value}, {u"f&", u"a\"b.txt", &file}};
  TStringStream target;
  ASSERT_TRUE(client.Request(W(server.server.Url("/up")), parts, 0, 0, false, 0, target));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A delimiter line is two dashes followed by the boundary named in the header; the last one has
  // two more dashes at its end.
  const std::string line = "-----------------------------7d7da1b60556";
  EXPECT_EQ(requests[0].Header("content-type"), "multipart/form-data; boundary=---------------------------7d7da1b60556");
  // Ampersands and quotes in names become entities, so a quote cannot end the quoted name early.
  EXPECT_EQ(requests[0].body, line + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n" + line +
                                  "\r\nContent-Disposition: form-data; name=\"f&amp;\"; filename=\"a&quot;b.txt\"\r\n"
                                  "Content-Type: application/octet-stream\r\n\r\nFILE\r\n" +
                                  line + "--\r\n");
}

TEST_F(HttpTest, TimedOutWaitOnAnOpenConnectionIsState2) {
  Gate release;
  Server server([&](Conn& c) {
    Request r;
    c.ReadRequest(r);
    // Holds the connection open without an answer, so that only the time-out can end the client's
    // wait.
    release.Wait();
  });
  client.Timeout = 200;
  AnsiString body;
  EXPECT_FALSE(Get(server.Url(), body));
  EXPECT_EQ(client.GetState(), THTTPClient::stTimedOut);
  // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
  // reached and the handler can return.
  release.Open();
}

// ---- Connections -------------------------------------------------------------------------------

TEST_F(HttpTest, KeptAliveConnectionIsReusedWhileTheServerAllows) {
  Recording server([](const Request&, Conn& c) { return c.Send(KeepAliveResponse("ka")); });
  AnsiString body;
  ASSERT_TRUE(Get(server.server.Url("/1"), body));
  EXPECT_FALSE(client.ConnectionReused);
  // Date values count days, so this is 14 seconds: just within the 15 that the server announced.
  fakeNow += 14.0 / 86400;
  ASSERT_TRUE(Get(server.server.Url("/2"), body));
  EXPECT_TRUE(client.ConnectionReused);
  EXPECT_EQ(server.server.Accepts(), 1);
  // The second reply starts the time anew. Counted from the first one, only a single second would
  // be left.
  EXPECT_EQ(client.KeepAliveSecondsLeft(), 15);
  // Once the announced time has passed the connection is made anew.
  fakeNow += 15.0 / 86400;
  EXPECT_EQ(client.KeepAliveSecondsLeft(), 0);
  ASSERT_TRUE(Get(server.server.Url("/3"), body));
  EXPECT_FALSE(client.ConnectionReused);
  EXPECT_EQ(server.server.Accepts(), 2);
}

TEST_F(HttpTest, ConnectionsLastUnlessTheResponseClosesThem) {
  // The server would serve any number of requests on one connection.
  const struct {
    const char* name;
    std::string reply;
    bool clientKeepAlive;
    int connections;  // for two requests
  } cases[] = {
      {"HTTP/1.1 without a Connection header", Response(200, "x"), true, 1},
      {"keep-alive without a time", Response(200, "x", "Connection: Keep-Alive\r\n"), true, 1},
      {"HTTP/1.1 closing", Response(200, "x", "Connection: close\r\n"), true, 2},
      {"close among other tokens", Response(200, "x", "Connection: TE, Close\r\n"), true, 2},
      {"HTTP/1.0 without a Connection header", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", true, 2},
      {"HTTP/1.0 keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx", true, 1},
      {"client asked to close", Response(200, "x"), false, 2},
  };
  for (const auto& c : cases) {
    Recording server([&](const Request&, Conn& conn) { return conn.Send(c.reply); });
    // Set for each case, because the client and its last setting are shared by the loop.
    client.KeepAlive = c.clientKeepAlive;
    AnsiString body;
    ASSERT_TRUE(Get(server.server.Url("/1"), body)) << c.name;
    ASSERT_TRUE(Get(server.server.Url("/2"), body)) << c.name;
    EXPECT_EQ(body, "x") << c.name;
    // The flag describes the latest request, so it is true exactly when one connection served
    // both.
    EXPECT_EQ(client.ConnectionReused, c.connections == 1) << c.name;
    EXPECT_EQ(server.server.Accepts(), c.connections) << c.name;
  }
}

TEST_F(HttpTest, RequestIsResentOnceWhenTheKeptConnectionWasClosed) {
  // Every connection serves one request and closes, though it announced
  // keep-alive.
  Recording server([](const Request&, Conn& c) {
    c.Send(KeepAliveResponse("once"));
    return false;
  });
  AnsiString body;
  ASSERT_TRUE(Get(server.server.Url("/1"), body));
  // The client still takes the connection for alive and writes into one the server has closed. It
  // then connects again and repeats the request, with its body.
  ASSERT_TRUE(Get(server.server.Url("/2"), body, u"a=1"));
  EXPECT_EQ(body, "once");
  const auto requests = server.Requests();
  EXPECT_EQ(server.server.Accepts(), 2);
  // The first attempt of the second request is not in the list, since the handler had already
  // returned and nobody read it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/2");
  EXPECT_EQ(requests[1].body, "a=1");
}

// ---- Redirects and cookies --------------------------------------------------------------------------

TEST_F(HttpTest, RedirectChainKeepsCookiesAndBodyWithTheirHost) {
  Recording second([](const Request&, Conn& c) { return c.Send(Response(200, "landed")); });
  const std::string landing = "http://localhost:" + second.server.PortText() + "/land";
  Recording first([&](const Request& r, Conn& c) {
    if (r.path == "/login") return c.Send(KeepAliveResponse("in", "Set-Cookie: sid=42; path=/\r\n"));
    if (r.path == "/form") return c.Send(Response(302, "moved", "Location: /step\r\nConnection: Keep-Alive\r\n"));
    if (r.path == "/step") return c.Send(Response(302, "", "Location: " + landing + "\r\nSet-Cookie: no=1\r\n"));
    return c.Send(Response(404, ""));
  });
  AnsiString body;
  ASSERT_TRUE(Get(first.server.Url("/login"), body));
  ASSERT_TRUE(Get(first.server.Url("/form"), body, u"secret=1"));
  EXPECT_EQ(body, "landed");
  const auto onFirst = first.Requests();
  const auto onSecond = second.Requests();
  // The login, the form, and the step that the first redirect led to. The second redirect went to
  // the other server.
  ASSERT_EQ(onFirst.size(), 3u);
  // Same host: the body and the cookie go along.
  EXPECT_EQ(onFirst[2].path, "/step");
  EXPECT_EQ(onFirst[2].method, "POST");
  EXPECT_EQ(onFirst[2].body, "secret=1");
  EXPECT_EQ(onFirst[2].Header("cookie"), "sid=42");
  // Another host: a GET without the first host's body or cookies.
  ASSERT_EQ(onSecond.size(), 1u);
  // The change of method matters as much as the missing body: repeating the POST would hand the
  // form text to another host.
  EXPECT_EQ(onSecond[0].method, "GET");
  EXPECT_EQ(onSecond[0].path, "/land");
  EXPECT_TRUE(onSecond[0].body.empty());
  EXPECT_FALSE(onSecond[0].Has("cookie"));
  // Cookies of a redirect reply are not stored.
  EXPECT_EQ(GetCookieManager()->GetCookieHeader(W("127.0.0.1"), u"/", false), u"sid=42");
}

TEST_F(HttpTest, EndlessRedirectsAndRepeatsStop) {
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"redirect loop", Response(302, "", "Location: /again\r\n")},
      {"304 without a condition", "HTTP/1.1 304 Not Modified\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=15\r\n\r\n"},
  };
  for (const auto& c : cases) {
    Recording server([&](const Request&, Conn& conn) { return conn.Send(c.reply); });
    AnsiString body;
    EXPECT_FALSE(Get(server.server.Url("/start"), body)) << c.name;
    EXPECT_EQ(server.Requests().size(), 11u) << c.name;  // the request and 10 more
  }
}

TEST_F(HttpTest, RedirectFromTlsToPlainIsRefused) {
  TestPki pki;
  // The server's certificate comes from this test's own CA. With that CA accepted the handshake
  // works, so the failure below is due to the redirect and not to the certificate.
  SetSSLTrustStore(W(pki.CaFile()), u"");
  Recording plain([](const Request&, Conn& c) { return c.Send(Response(200, "plain")); });
  Recording tls([&](const Request&, Conn& c) {
    return c.Send(Response(302, "", "Location: http://localhost:" + plain.server.PortText() + "/\r\n"));
  }, pki.ServerContext({"localhost"}, {}));
  AnsiString body;
  EXPECT_FALSE(Get("https://localhost:" + tls.server.PortText() + "/", body, u"x=1"));
  // One request arrived, which shows that the TLS connection itself was made.
  EXPECT_EQ(tls.Requests().size(), 1u);
  // The refusal comes before a connection to the plain server, so the form text is never sent
  // there in clear.
  EXPECT_EQ(plain.server.Accepts(), 0);
  SetSSLTrustStore(u"", u"");
}

// ---- Files ----------------------------------------------------------------------------------------------

TEST_F(HttpTest, DownloadFileChecksOncePerDayAndKeepsAFreshFile) {
  testsupport::TTempFolder dir("lumivo-net");
  const std::string file = dir.Sub("data.bin");
  Recording server([](const Request& r, Conn& c) {
    // The condition alone decides the answer: a client that asks without it gets the whole file
    // again.
    if (r.Has("if-modified-since")) return c.Send("HTTP/1.1 304 Not Modified\r\n\r\n");
    return c.Send(Response(200, "file body", "Last-Modified: Tue, 07 May 2024 10:20:30 GMT\r\n"));
  });
  ASSERT_TRUE(client.DownloadFile(W(server.server.Url("/data.bin")), W(file)));
  EXPECT_EQ(testsupport::ReadBytes(file), "file body");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file takes the time of the Last-Modified field, read as GMT. Later requests can then name
  // the date the server gave instead of the time of the download.
  EXPECT_EQ(st.st_mtime, DateTimeToUnix(EncodeDateTime(2024, 5, 7, 10, 20, 30, 0)));
  // The same day: no request.
  ASSERT_TRUE(client.DownloadFile(W(server.server.Url("/data.bin")), W(file)));
  // The next day: a conditional request; the 304 leaves the file alone.
  fakeNow += 1;
  ASSERT_TRUE(client.DownloadFile(W(server.server.Url("/data.bin")), W(file)));
  EXPECT_EQ(testsupport::ReadBytes(file), "file body");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, DateTimeToUnix(EncodeDateTime(2024, 5, 7, 10, 20, 30, 0)));
  const auto requests = server.Requests();
  // Three calls, but only two requests: the call on the same day was answered by the file already
  // there.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].Has("if-modified-since"));
  // The same date as in Last-Modified, now in the client's own form with the day name in capitals.
  EXPECT_EQ(requests[1].Header("if-modified-since"), "TUE, 07 May 2024 10:20:30 GMT");
  // No temporary file is left beside the target.
  EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"data.bin"});
}

TEST_F(HttpTest, FailedDownloadLeavesNoPartialFile) {
  const std::string gz = Gzip(std::string(5000, 'z'));
  const struct {
    const char* name;
    std::string reply;
    bool cache;
  } cases[] = {
      {"truncated gzip, cached", Response(200, gz.substr(0, gz.size() / 2), "Content-Encoding: gzip\r\n"), true},
      {"corrupt gzip, direct", Response(200, std::string(gz).replace(20, 4, "XXXX"), "Content-Encoding: gzip\r\n"),
       false},
      {"short body, direct", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'a'), false},
      {"short body, cached", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'a'), true},
  };
  for (const auto& c : cases) {
    // A failed download must leave things as they were: an earlier file keeps its content, and
    // where there was none, none appears. The folder listing also catches a temporary file left
    // behind.
    for (bool existing : {false, true}) {
      testsupport::TTempFolder dir("lumivo-net");
      const std::string file = dir.Sub("target.dat");
      if (existing) testsupport::WriteBytes(file, "previous");
      Server server([&](Conn& conn) {
        Request r;
        if (conn.ReadRequest(r)) conn.Send(c.reply);
      });
      fakeNow += 1;  // never cached from an earlier case
      EXPECT_FALSE(client.DownloadToFileEx(W(server.Url("/t")), u"", 0, 0, false, c.cache, c.cache, W(file)))
          << c.name;
      server.Stop();
      if (existing) {
        EXPECT_EQ(testsupport::ReadBytes(file), "previous") << c.name;
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"target.dat"}) << c.name;
      } else {
        EXPECT_TRUE(ListFolder(dir.Path()).empty()) << c.name;
      }
    }
  }
}

TEST_F(HttpTest, DownloadGoesToTheDiskAsItArrives) {
  // Bytes that do not compress, so that a gzip body decodes piece by piece.
  std::string data(256 * 1024, '\0');
  unsigned seed = 12345;
  // A simple generator with a fixed seed gives the same bytes in each run. The unsigned arithmetic
  // wraps around by definition, and the shift takes higher bits, because the lowest ones repeat
  // after a few steps.
  for (char& b : data) b = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const std::string gz = Gzip(data);
  const struct {
    const char* name;
    std::string body;
    std::string headers;
    bool cache;
  } cases[] = {
      {"plain, cache mode", data, "", true},
      {"gzip, cache mode", gz, "Content-Encoding: gzip\r\n", true},
      {"gzip, direct", gz, "Content-Encoding: gzip\r\n", false},
  };
  for (const auto& c : cases) {
    testsupport::TTempFolder dir("lumivo-net");
    const std::string file = dir.Sub("big.bin");
    // Half the body, then the rest once the client has seen the half.
    const size_t half = c.body.size() / 2;
    Gate halfSeen;
    Server server([&](Conn& conn) {
      Request r;
      if (!conn.ReadRequest(r)) return;
      const std::string reply = Response(200, c.body, c.headers);
      // What the reply has beyond its body is the head, so the first send is the complete head and
      // half of the body.
      const size_t headSize = reply.size() - c.body.size();
      conn.Send(reply.substr(0, headSize + half));
      halfSeen.Wait();
      conn.Send(reply.substr(headSize + half));
    });
    // A value of -1 means that nothing has been measured yet.
    Int64 onDiskAtHalf = -1;
    client.OnProgress = [&](TObject*, Int64 position, Int64) {
      // The position counts bytes as received, before decoding, so half of the coded body is the
      // right mark for gzip too. The server sends no more until the gate opens, and a later report
      // does not measure again.
      if (position != static_cast<Int64>(half) || onDiskAtHalf >= 0) return;
      onDiskAtHalf = 0;
      // Adds up all files of the folder, so the test need not know the name under which the client
      // keeps an unfinished download.
      for (const std::string& name : ListFolder(dir.Path())) {
        struct stat st {};
        if (::stat(dir.Sub(name).c_str(), &st) == 0) onDiskAtHalf += st.st_size;
      }
      halfSeen.Open();
    };
    fakeNow += 1;
    EXPECT_TRUE(client.DownloadToFileEx(W(server.Url("/big.bin")), u"", 0, 0, false, c.cache, c.cache, W(file)))
        << c.name;
    // The callback refers to variables of this pass, so it is taken off before they go out of
    // scope.
    client.OnProgress = nullptr;
    server.Stop();
    EXPECT_EQ(testsupport::ReadBytes(file), data) << c.name;
    // Plain bytes are on the disk as they come; gzip ones decoded so far
    // (up to one block of output behind).
    if (c.headers.empty()) {
      EXPECT_EQ(onDiskAtHalf, static_cast<Int64>(half)) << c.name;
    } else {
      // Half of the data is 131072 bytes and the allowance 65536, so more than 65536 decoded bytes
      // must be on the disk. A client that decoded only at the end would have none.
      EXPECT_GT(onDiskAtHalf, static_cast<Int64>(data.size() / 2 - 2 * 32768)) << c.name;
    }
  }
}

TEST_F(HttpTest, DownloadIntoAFolderThatDoesNotExistFails) {
  Server server([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(200, "x"));
  });
  // The server would answer with success, so the failure can only come from opening the target.
  EXPECT_FALSE(client.DownloadToFileEx(W(server.Url()), u"", 0, 0, false, false, false, u"/nonexistent-dir/x/y.bin"));
}

// ---- Requests of any method ----------------------------------------------------------------------------

TEST_F(HttpTest, PerformSendsAFileRangeWithItsHeaders) {
  testsupport::TTempFolder dir;
  std::string data;
  // The bytes repeat only after 256 steps, so a range that starts a few bytes off does not compare
  // equal.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>(i * 7);
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file before the client opens it.
  std::ofstream(dir.Sub("f.bin"), std::ios::binary) << data;
  Recording server([](const Request&, Conn& c) {
    return c.Send(Response(308, "", "Range: bytes=0-70009\r\n"));
  });
  THttpRequestSpec spec;
  spec.Method = u"PUT";
  spec.Url = W(server.server.Url("/s/1?id=2"));
  // The last position is inclusive: 10 + 70000 - 1 = 70009.
  spec.Headers = {{u"Content-Range", u"bytes 10-70009/100000"}, {u"X-A", u"b"}};
  spec.ContentType = u"video/mp4";
  spec.BodyFile = dir.WSub("f.bin");
  spec.BodyOffset = 10;
  spec.BodyLength = 70000;
  std::vector<Int64> sent;
  client.OnSendProgress = [&](TObject*, Int64 position, Int64 total) {
    // The total is the length of the range, not the 100000 bytes of the file.
    EXPECT_EQ(total, 70000);
    sent.push_back(position);
  };
  TStringStream target;
  ASSERT_TRUE(client.Perform(spec, target));
  // A 308 without a Location is a normal answer here; the caller reads the status and the Range
  // field itself.
  EXPECT_EQ(client.StatusCode, 308);
  EXPECT_EQ(client.FindHeaderValue(u"Range"), u"bytes=0-70009");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].path, "/s/1?id=2");
  EXPECT_EQ(requests[0].Header("content-range"), "bytes 10-70009/100000");
  EXPECT_EQ(requests[0].Header("x-a"), "b");
  EXPECT_EQ(requests[0].Header("content-type"), "video/mp4");
  EXPECT_EQ(requests[0].Header("content-length"), "70000");
  EXPECT_FALSE(requests[0].Has("cookie"));
  // Compared inside EXPECT_TRUE, so a failure does not print 70000 bytes.
  EXPECT_TRUE(requests[0].body == data.substr(10, 70000));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 70000);
}

TEST_F(HttpTest, PerformAnswersAnyStatusAndFollowsNoRedirect) {
  Recording other([](const Request&, Conn& c) { return c.Send(Response(200, "elsewhere")); });
  const struct {
    int status;
    std::string body;
    std::string extra;
  } cases[] = {
      {302, "moved", "Location: " + other.server.Url("/") + "\r\n"},
      {500, "try later", ""},
      {201, "{\"id\":\"v\"}", ""},
      {204, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Recording server([&](const Request&, Conn& conn) { return conn.Send(Response(c.status, c.body, c.extra)); });
    THttpRequestSpec spec;
    spec.Method = u"POST";
    spec.Url = W(server.server.Url("/x"));
    TStringStream target;
    // Success means that an answer arrived, whatever its status. Callers have to look at
    // StatusCode, as a 500 returns true as well.
    ASSERT_TRUE(client.Perform(spec, target));
    EXPECT_EQ(client.StatusCode, c.status);
    EXPECT_EQ(target.DataString(), c.body);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A POST without a body still says so.
    EXPECT_EQ(requests[0].Header("content-length"), "0");
  }
  // Perform hands the 302 back with its body and does not connect to the address it names.
  EXPECT_EQ(other.server.Accepts(), 0);
}

TEST_F(HttpTest, PerformRefusesWhatItCannotSendWhole) {
  testsupport::TTempFolder dir;
  std::ofstream(dir.Sub("small.bin"), std::ios::binary) << "0123456789";
  Recording server([](const Request&, Conn& c) { return c.Send(Response(200, "ok")); });
  // Builds a request that would be accepted, so that each case below has just one thing wrong with
  // it.
  const auto make = [&] {
    THttpRequestSpec spec;
    spec.Method = u"PUT";
    spec.Url = W(server.server.Url("/x"));
    return spec;
  };
  std::vector<std::pair<const char*, THttpRequestSpec>> cases;
  {
    auto spec = make();
    // Sent as it is, the line break would end the field and make the rest a header line of its
    // own.
    spec.Headers = {{u"X-Evil", u"a\r\nInjected: 1"}};
    cases.push_back({"a value that ends the line", spec});
  }
  {
    auto spec = make();
    spec.Headers = {{u"Bad Name", u"x"}};
    cases.push_back({"a name with a blank", spec});
  }
  {
    auto spec = make();
    spec.BodyFile = dir.WSub("small.bin");
    spec.BodyOffset = 5;
    // Offset 5 plus 6 bytes reaches 11, one more than the file's ten.
    spec.BodyLength = 6;
    cases.push_back({"a range past the file's end", spec});
  }
  {
    auto spec = make();
    spec.BodyFile = dir.WSub("missing.bin");
    spec.BodyLength = 1;
    cases.push_back({"a missing file", spec});
  }
  {
    auto spec = make();
    spec.Url = u"ftp://127.0.0.1/x";
    cases.push_back({"not http", spec});
  }
  for (const auto& [name, spec] : cases) {
    SCOPED_TRACE(name);
    TStringStream target;
    EXPECT_FALSE(client.Perform(spec, target));
  }
  // The requests are checked before connecting; the server does not even see a connection.
  EXPECT_EQ(server.server.Accepts(), 0);
}

TEST_F(HttpTest, PerformSendsABodyOnceEvenOnAKeptConnection) {
  // The kept connection's second request is read and dropped unanswered.
  for (const bool withBody : {true, false}) {
    SCOPED_TRACE(withBody ? "with a body" : "without a body");
    // Atomic because handlers count on the server's side. The second request overall is the one
    // read and then dropped.
    std::atomic<int> seen{0};
    Recording server([&](const Request&, Conn& c) {
      if (++seen == 2) return false;
      return c.Send(KeepAliveResponse("ok"));
    });
    THttpRequestSpec spec;
    spec.Method = u"PUT";
    spec.Url = W(server.server.Url("/x"));
    // Both passes use PUT, so it is the body and not the method that decides whether the request
    // is repeated.
    if (withBody) spec.Body = "payload";
    TStringStream target;
    ASSERT_TRUE(client.Perform(spec, target));
    TStringStream second;
    // The server has read the request and may have acted on it, so Perform does not send a body
    // twice; it fails and leaves the decision to the caller. Without a body it tries again on a
    // new connection and succeeds, which makes three requests in all. GetString differs: it
    // repeats its post text when the kept connection turns out to be closed.
    EXPECT_EQ(client.Perform(spec, second), !withBody);
    EXPECT_EQ(server.Requests().size(), withBody ? 2u : 3u);
    // Closes the connection, so that the next pass starts with a first request on a new one.
    client.Disconnect();
  }
}

TEST_F(HttpTest, StoppedClientSendsNothingMore) {
  Recording server([](const Request&, Conn& c) { return c.Send(Response(200, "ok")); });
  THttpRequestSpec spec;
  spec.Url = W(server.server.Url("/x"));
  TStringStream target;
  ASSERT_TRUE(client.Perform(spec, target));
  // Stop is lasting: it ends more than the request in progress, and a later Perform fails without
  // sending anything.
  client.Stop();
  EXPECT_FALSE(client.Perform(spec, target));
  EXPECT_EQ(server.Requests().size(), 1u);
}

// ---- URL helpers -------------------------------------------------------------------------------------------

TEST(HttpUrl, ParseUrl) {
  const struct {
    const char16_t* url;
    bool ok;
    const char16_t* hostPort;
    const char16_t* path;
    const char16_t* port;
    const char16_t* host;
  } cases[] = {
      {u"https://example.com", true, u"example.com", u"/", u"443", u"example.com"},
      {u"HTTP://example.com:8080/a/b.xml?x=1", true, u"example.com:8080", u"/a/b.xml?x=1", u"8080", u"example.com"},
      {u"http://example.com/", true, u"example.com", u"/", u"", u"example.com"},
      {u"http://[::1]:81/x", true, u"[::1]:81", u"/x", u"81", u"::1"},
      {u"example.com/a", false, u"", u"", u"", u""},
      {u"ftp://example.com/a", false, u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    UnicodeString hostPort, path, port, host, last;
    EXPECT_EQ(ParseUrl(c.url, hostPort, path, port, host, last), c.ok) << UTF8Encode(c.url);
    // After a refusal the output variables are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(hostPort, c.hostPort) << UTF8Encode(c.url);
    EXPECT_EQ(path, c.path) << UTF8Encode(c.url);
    EXPECT_EQ(port, c.port) << UTF8Encode(c.url);
    EXPECT_EQ(host, c.host) << UTF8Encode(c.url);
  }
  EXPECT_EQ(ExtractUrlFileName(u"http://host/dir/file.zip"), u"file.zip");
  // Without a slash there is no file name to take, even if the text looks like one.
  EXPECT_EQ(ExtractUrlFileName(u"file.zip"), u"");
  EXPECT_EQ(ExtractUrlFolder(u"http://host/dir/file.zip"), u"http://host/dir");
  EXPECT_EQ(EncodeUrlSpaces(u"/a b/c d"), u"/a%20b/c%20d");
  EXPECT_EQ(ExtractHeaderValue(u"Content-Length:  42 ", 1, u':'), u"42");
  EXPECT_EQ(ExtractHeaderValue(u"no separator", 1, u':'), u"");
  EXPECT_EQ(ExtractNumberAt(u"HTTP/1.1 302 Found", 9), u"302");
  EXPECT_EQ(ExtractNumberAt(u"abc", 1), u"");
}

TEST(HttpUrl, HeaderFields) {
  // No request is made; the header lines are put in by hand, the status line first as in a real
  // reply.
  THTTPClient client;
  client.Headers.Add(u"HTTP/1.1 200 OK");
  // Starts with the name searched for below, so matching only the beginning of a line would return
  // the wrong field.
  client.Headers.Add(u"Content-Type-Options: nosniff");
  client.Headers.Add(u"content-type: text/xml");
  client.Headers.Add(u"Connection: keep-alive");
  client.Headers.Add(u"Transfer-Encoding: Chunked");
  client.Headers.Add(u"Content-Encoding: GZIP");
  client.Headers.Add(u"Keep-Alive: timeout=5, max=99");
  EXPECT_EQ(client.FindHeaderValue(u"Content-Type"), u"text/xml");
  EXPECT_TRUE(client.IsKeepAlive());
  EXPECT_TRUE(client.IsChunked());
  // The value 2 stands for gzip.
  EXPECT_EQ(client.ContentCoding(), 2);
  int timeout, max;
  client.GetKeepAliveParams(timeout, max);
  EXPECT_EQ(timeout, 5);
  EXPECT_EQ(max, 99);
  // Without a Last-Modified field the date is 0, the same value as for a date that cannot be read.
  EXPECT_EQ(client.GetLastModified(), 0);
}

}  // namespace
