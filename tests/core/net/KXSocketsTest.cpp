// The TCP transport: line reads, stream sends, proxies and TLS, against
// loopback servers.
#include "core/net/KXSockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/HTTPClient.h"
#include "core/net/NetTestSupport.h"
#include "core/net/SSLClient.h"
#include "core/net/SSLInterface.h"

using namespace nettest;

namespace {

// The client's setters take UnicodeString, while the server helpers hand out UTF-8 std::string.
UnicodeString W(const std::string& s) { return UTF8ToString(s); }

// Only stores the address; nothing connects yet, so a test can still hook callbacks before it
// calls Connect.
void Target(TKXTCPClient& client, const Server& server) {
  client.SetHost(u"127.0.0.1");
  client.SetPort(W(server.PortText()));
}

// The server holds back the "\n" until the client has taken in "abc\r", so ReadLn has to keep the
// lone "\r" and recognise the delimiter across two receives. The bytes after the delimiter must
// stay readable.
TEST(KXTCPClient, ReadLnFindsADelimiterSplitAcrossDeliveries) {
  Gate firstRead, done;
  Server server([&](Conn& c) {
    c.Send("abc\r");
    // Without this wait TCP could join the two sends into one delivery, and the split would not
    // happen.
    if (!firstRead.Wait()) return;
    c.Send("\nxyz");
    // Returning would destroy the Conn and shut the connection down while the client still reads.
    done.Wait();
  });
  TKXTCPClient client;
  Target(client, server);
  client.OnReceive = [&](TObject*, const char*, int) { firstRead.Open(); };
  ASSERT_TRUE(client.Connect());
  AnsiString line;
  ASSERT_TRUE(client.ReadLn(line, 5000));
  EXPECT_EQ(line, "abc");
  client.OnReceive = nullptr;
  char rest[8];
  // The "xyz" left in the same send as the "\n", so ReadLn may already have pulled it off the
  // socket. WaitForData and Receive must hand it over all the same.
  ASSERT_TRUE(client.WaitForData(5000));
  EXPECT_EQ(AnsiString(rest, static_cast<size_t>(client.Receive(rest, sizeof rest))), "xyz");
  done.Open();
}

// A message head is read whole up to its empty line, within the limits on a
// line and on the head, whatever the peer sends.
TEST(KXTCPClient, ReadHeadKeepsToItsLimits) {
  const int line = TKXTCPClient::MaxHeadLine;
  const int head = TKXTCPClient::MaxHead;
  // Fifteen lines of 64 KiB with their ends, then one that fills the head
  // up to its last byte with the empty line.
  std::string full;
  // Each round adds exactly MaxHeadLine bytes: the text is two shorter to leave room for its CRLF.
  // Fifteen rounds of 65,536 make 983,040 bytes.
  for (int i = 0; i < 15; ++i) full += std::string(line - 2, 'h') + "\r\n";
  // The 4 taken off are this line's CRLF and the CRLF of the empty line, so "largest head" is
  // exactly MaxHead bytes long and the extra "x" of the next case is the first byte over.
  const std::string lastLine(head - full.size() - 4, 'l');
  const struct {
    const char* name;
    std::string sent;  // then the server waits until the case is over
    THeadRead result;
    // Counts the first line and the headers but not the empty line, so the largest head gives 15 +
    // 1 = 16. Looked at only when the result is Done.
    size_t lines;
  } cases[] = {
      {"ordinary", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", THeadRead::Done, 2},
      {"longest line", "S\r\n" + std::string(line, 'x') + "\r\n\r\n", THeadRead::Done, 2},
      {"line one byte too long", "S\r\n" + std::string(line + 1, 'x') + "\r\n\r\n", THeadRead::TooLarge, 0},
      {"line that never ends", std::string(4 * line, 'x'), THeadRead::TooLarge, 0},
      {"largest head", full + lastLine + "\r\n\r\n", THeadRead::Done, 16},
      {"head one byte too large", full + lastLine + "x\r\n\r\n", THeadRead::TooLarge, 0},
      {"head cut short", "S\r\nA: 1\r\n", THeadRead::Failed, 0},
  };
  for (const auto& c : cases) {
    // Declared before the server, so it is destroyed after the server has joined the handler that
    // waits on it.
    Gate over;
    Server server([&](Conn& conn) {
      conn.Send(c.sent);
      // Keeps the connection up, so a closed connection cannot be what ends the read in any case.
      over.Wait();
    });
    TKXTCPClient client;
    Target(client, server);
    ASSERT_TRUE(client.Connect()) << c.name;
    std::vector<AnsiString> lines;
    // The wait bounds only the case cut short.
    EXPECT_EQ(client.ReadHead(lines, 300), c.result) << c.name;
    if (c.result == THeadRead::Done) {
      EXPECT_EQ(lines.size(), c.lines) << c.name;
    }
    over.Open();
  }
}

// 1300 bytes must go out as 512 + 512 + 276, with OnSend called once per piece and the return
// value giving the total.
TEST(KXTCPClient, SendStreamSendsPiecesOf512) {
  std::string received;
  Gate gotAll;
  Server server([&](Conn& c) {
    c.ReadExact(received, 1300);
    gotAll.Open();
  });
  TKXTCPClient client;
  Target(client, server);
  std::vector<int> pieces;
  client.OnSend = [&](TObject*, const char*, int len) { pieces.push_back(len); };
  ASSERT_TRUE(client.Connect());
  const AnsiString data(1300, 'q');
  TStringStream stream(data);
  EXPECT_EQ(client.SendStream(stream), 1300);
  EXPECT_EQ(pieces, (std::vector<int>{512, 512, 276}));
  // Stop shuts the sockets down, which could cut off bytes the handler has not read yet, so the
  // test first waits until all 1300 are in.
  ASSERT_TRUE(gotAll.Wait());
  server.Stop();
  EXPECT_EQ(received, data);
}

// Setting the host or port to the value it already has keeps the connection. A different text
// closes it, even "localhost" for 127.0.0.1.
TEST(KXTCPClient, ChangingTheTargetClosesTheConnection) {
  // Waiting in Receive keeps this side from ending the connection before the checks are made.
  Server server([](Conn& c) { c.Receive(); });
  TKXTCPClient client;
  Target(client, server);
  ASSERT_TRUE(client.Connect());
  client.SetHost(u"127.0.0.1");
  EXPECT_TRUE(client.Connected());
  client.SetPort(W(server.PortText()));
  EXPECT_TRUE(client.Connected());
  client.SetHost(u"localhost");
  EXPECT_FALSE(client.Connected());
}

TEST(KXTCPClient, TimedConnect) {
  int closedPort;
  {
    // The server stops at the end of the block, which leaves a port number that was just valid but
    // has no listener of this test behind it.
    Server gone([](Conn&) {});
    closedPort = gone.Port();
  }
  TKXTCPClient refused;
  refused.SetHost(u"127.0.0.1");
  refused.SetPort(IntToStr(closedPort));
  // Sends Connect down its timed path, where a refusal must come back as false and leave no open
  // socket behind.
  refused.Socket()->ConnectTimeout = 2000;
  EXPECT_FALSE(refused.Connect());
  EXPECT_FALSE(refused.Connected());
  EXPECT_FALSE(refused.Socket()->Active());

  Server server([](Conn& c) { c.Send("hi\r\n"); });
  TKXTCPClient client;
  Target(client, server);
  client.Socket()->ConnectTimeout = 2000;
  ASSERT_TRUE(client.Connect());
  // The socket is blocking again once connected.
  EXPECT_EQ(::fcntl(client.Socket()->Handle(), F_GETFL) & O_NONBLOCK, 0);
  AnsiString line;
  ASSERT_TRUE(client.ReadLn(line, 5000));
  EXPECT_EQ(line, "hi");
}

// ---- HTTP CONNECT proxy ---------------------------------------------------------------------------

// A proxy that answers CONNECT with the given reply and then, on a 200,
// serves one request itself as the origin.
struct ConnectProxy {
  explicit ConnectProxy(std::string reply)
      : server([this, reply](Conn& c) {
          // The CONNECT has no body, so ReadRequest ends at its empty line and the same connection
          // can then carry the tunnelled request.
          if (!c.ReadRequest(connect)) return;
          c.Send(reply);
          // Any reply without a 200 ends the handler here, which closes the connection after the
          // refusal.
          if (reply.find(" 200 ") == std::string::npos) return;
          if (c.ReadRequest(tunnelled)) c.Send(Response(200, "through"));
        }) {}
  // Both requests stand before the server on purpose: its thread starts in the constructor and
  // writes to them, and members are destroyed in reverse order, so the server has joined its
  // handlers before they go.
  Request connect;
  Request tunnelled;
  Server server;
};

TEST(KXTCPProxy, HttpConnectTunnelCarriesCredentialsOnlyToTheProxy) {
  ConnectProxy proxy("HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\nX-More: 1\r\n\r\n");
  THTTPClient client;
  // The leading 1 selects the HTTP CONNECT proxy; the SOCKS5 test below passes 2.
  client.Transport()->Proxy()->SetProxyInfo({1, u"127.0.0.1", W(proxy.server.PortText()), u"user", u"secret", u""});
  int connects = 0;
  client.Transport()->OnConnect = [&](TObject*) { ++connects; };
  AnsiString body;
  // The target's name is resolved by the proxy, never by the client.
  ASSERT_TRUE(client.GetString(u"http://origin.test:8080/page", u"", body));
  // Stop joins the handler, so the requests it stored can be read without a lock.
  proxy.server.Stop();
  EXPECT_EQ(body, "through");
  // One event for the whole set-up, not another for the connection to the proxy.
  EXPECT_EQ(connects, 1);
  // Comparing the whole head also rules out further headers. It ends after the last header's CRLF
  // because ReadRequest leaves the empty line out.
  EXPECT_EQ(proxy.connect.head,
            "CONNECT origin.test:8080 HTTP/1.0\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n");
  EXPECT_EQ(proxy.tunnelled.path, "/page");
  EXPECT_EQ(proxy.tunnelled.Header("host"), "origin.test:8080");
  EXPECT_FALSE(proxy.tunnelled.Has("proxy-authorization"));
  EXPECT_EQ(proxy.tunnelled.head.find("secret"), std::string::npos);
}

// A refusal by an HTTP proxy makes Connect return false, where a SOCKS5 refusal throws. With no
// user set, the CONNECT carries no Proxy-Authorization.
TEST(KXTCPProxy, HttpConnectRefusedClosesTheSocket) {
  ConnectProxy proxy("HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n");
  TKXTCPClient client;
  client.Proxy()->SetProxyInfo({1, u"127.0.0.1", W(proxy.server.PortText()), u"", u"", u""});
  client.SetHost(u"origin.test");
  client.SetPort(u"80");
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.Socket()->Active());
  proxy.server.Stop();
  EXPECT_EQ(proxy.connect.head, "CONNECT origin.test:80 HTTP/1.0\r\n");
}

// The status is a plain 200, so only the size can lead to the refusal: "X-Pad: " puts 7 bytes on
// top of a value that already fills MaxHeadLine.
TEST(KXTCPProxy, HttpConnectReplyWithAnOversizedHeadIsRefused) {
  ConnectProxy proxy("HTTP/1.0 200 Connection established\r\nX-Pad: " +
                     std::string(TKXTCPClient::MaxHeadLine, 'p') + "\r\n\r\n");
  TKXTCPClient client;
  client.Proxy()->SetProxyInfo({1, u"127.0.0.1", W(proxy.server.PortText()), u"", u"", u""});
  client.SetHost(u"origin.test");
  client.SetPort(u"80");
  EXPECT_FALSE(client.Connect());
  EXPECT_FALSE(client.Socket()->Active());
}

// ---- SOCKS5 --------------------------------------------------------------------------------------

struct SocksCase {
  const char* name;
  // Version and chosen method. The handler looks at the second byte, so each case needs both.
  std::string methodReply;
  std::string authReply;  // with credentials
  // Empty where the exchange ends before the CONNECT request; the handler then returns without
  // reading one.
  std::string connectReply;
  // Empty means no credentials are offered. The password is "pw" in every case.
  const char16_t* user;
  const char16_t* error;  // nil: connected
};

// Plays the server's side of SOCKS5 from fixed bytes and checks both directions: what the client
// makes of each reply, and the exact greeting, credentials and request it sent.
TEST(KXTCPProxy, Socks5RepliesAndTheirMessages) {
  const std::string ok5 = std::string("\x05\x00\x00\x01", 4) + std::string("\x7f\x00\x00\x01\x1f\x90", 6);
  // The failure replies stop after 5 bytes where a full one like ok5 has 10, so the code in the
  // second byte must be enough for the message.
  const SocksCase cases[] = {
      {"connected", std::string("\x05\x00", 2), "", ok5, u"", nullptr},
      {"connected with credentials", std::string("\x05\x02", 2), std::string("\x01\x00", 2), ok5, u"joe", nullptr},
      {"no acceptable method", std::string("\x05\xff", 2), "", "", u"", u"Invalid socks authentication method."},
      {"other method chosen", std::string("\x05\x02", 2), "", "", u"", u"Invalid socks authentication method."},
      {"credentials refused", std::string("\x05\x02", 2), std::string("\x01\x01", 2), "", u"joe",
       u"Authentication error to socks server."},
      {"general failure", std::string("\x05\x00", 2), "", std::string("\x05\x01\x00\x01\x00", 5), u"",
       u"General SOCKS server failure."},
      {"connection refused", std::string("\x05\x00", 2), "", std::string("\x05\x05\x00\x01\x00", 5), u"",
       u"Connection refused."},
      {"TTL expired", std::string("\x05\x00", 2), "", std::string("\x05\x06\x00\x01\x00", 5), u"",
       u"TTL expired."},
      {"unknown", std::string("\x05\x00", 2), "", std::string("\x05\x2a\x00\x01\x00", 5), u"",
       u"Unknown socks error."},
  };
  for (const auto& c : cases) {
    std::string greeting, auth, request;
    Server server([&](Conn& conn) {
      // Version, number of methods and the single method offered.
      if (!conn.ReadExact(greeting, 3)) return;
      conn.Send(c.methodReply);
      // In "other method chosen" the server picks method 2 although the client never offered it.
      // That case has no authReply, so this exchange is skipped.
      if (c.methodReply[1] == '\x02' && !c.authReply.empty()) {
        std::string head;
        // The second byte is the length of the user name. The cast to Byte keeps a length above
        // 127 from turning negative.
        if (!conn.ReadExact(head, 2) || !conn.ReadExact(auth, static_cast<Byte>(head[1]))) return;
        std::string rest;
        if (!conn.ReadExact(rest, 1)) return;
        std::string password;
        if (!conn.ReadExact(password, static_cast<Byte>(rest[0]))) return;
        // Puts the parts back in wire order: 01, 03, "joe", 02, "pw", 8 bytes in all.
        auth = head + auth + rest + password;
        conn.Send(c.authReply);
        if (c.authReply[1] != 0) return;
      }
      if (c.connectReply.empty()) return;
      // 4 fixed bytes, 1 length byte, the 12 of "example.test" and 2 for the port. The name itself
      // travels, so the proxy resolves it.
      if (!conn.ReadExact(request, 4 + 1 + 12 + 2)) return;
      conn.Send(c.connectReply);
      conn.Receive();  // until the client closes
    });
    TKXTCPClient client;
    client.Proxy()->SetProxyInfo({2, u"127.0.0.1", W(server.PortText()), c.user, u"pw", u""});
    client.SetHost(u"example.test");
    client.SetPort(u"8080");
    if (!c.error) {
      EXPECT_TRUE(client.Connect()) << c.name;
    } else {
      try {
        client.Connect();
        // Reached when Connect returns at all; a plain false would lose the message and counts as
        // a failure too.
        ADD_FAILURE() << c.name << ": no error";
      } catch (const ESocksProxyError& e) {
        EXPECT_EQ(e.Message(), c.error) << c.name;
      }
      EXPECT_FALSE(client.Socket()->Active()) << c.name;
    }
    // Closing first releases a handler still waiting in Receive; Stop then joins it, and the
    // captured strings are ready to compare.
    client.Close();
    server.Stop();
    const bool withUser = c.user[0] != 0;
    // Just one method is offered: 2 with a user, otherwise 0. The zero needs std::string(1, '\0'),
    // since a literal "\0" would give an empty string.
    EXPECT_EQ(greeting, std::string("\x05\x01", 2) + (withUser ? "\x02" : std::string(1, '\0'))) << c.name;
    if (withUser && !c.authReply.empty()) {
      EXPECT_EQ(auth, std::string("\x01\x03joe\x02pw", 8)) << c.name;
    }
    // A request is expected only where the handler got as far as reading one.
    if (!c.connectReply.empty() && c.methodReply[1] != '\xff') {
      EXPECT_EQ(request, std::string("\x05\x01\x00\x03\x0c", 5) + "example.test" + std::string("\x1f\x90", 2))
          << c.name;
    }
  }
}

// ---- TLS ----------------------------------------------------------------------------------------------

class TlsTest : public ::testing::Test {
protected:
  // The trust store is set through a free function and not on a client, so TearDown has to undo it
  // for the tests that follow.
  void SetUp() override { SetSSLTrustStore(UTF8ToString(pki.CaFile()), u""); }
  void TearDown() override { SetSSLTrustStore(u"", u""); }
  // Owns the contexts given to the servers. As a fixture member it outlives the servers local to a
  // test body.
  TestPki pki;
};

TEST_F(TlsTest, VerifiesChainAndHostName) {
  const struct {
    const char* name;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ips;
    // False has the certificate signed by the second CA, which is not in the file SetUp trusts.
    // That case lists both the name and the address, so only the issuer can fail it.
    bool trusted;
    const char* host;  // asked for in the URL
    bool ok;
  } cases[] = {
      {"good name", {"localhost"}, {}, true, "localhost", true},
      {"good IP address", {}, {"127.0.0.1"}, true, "127.0.0.1", true},
      {"wrong host name", {"other.test"}, {}, true, "localhost", false},
      {"name does not cover the IP", {"localhost"}, {}, true, "127.0.0.1", false},
      {"unknown issuer", {"localhost"}, {"127.0.0.1"}, false, "localhost", false},
  };
  for (const auto& c : cases) {
    std::string sni;
    // Goes up only after a whole request was read, so 0 shows that the client sent none to a
    // server it refused.
    std::atomic<int> requests{0};
    Server server(
        [&](Conn& conn) {
          Request r;
          sni = conn.ServerName();
          if (!conn.ReadRequest(r)) return;
          ++requests;
          conn.Send(Response(200, "secret data"));
        },
        pki.ServerContext(c.dnsNames, c.ips, c.trusted));
    THTTPClient client;
    AnsiString body;
    const bool ok =
        client.GetString(W("https://" + std::string(c.host) + ":" + server.PortText() + "/x"), u"", body);
    server.Stop();
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(requests.load(), c.ok ? 1 : 0) << c.name;
    if (c.ok) {
      EXPECT_EQ(body, "secret data") << c.name;
      // The name goes out for SNI; an IP address does not.
      EXPECT_EQ(sni, c.ips.empty() ? c.host : "") << c.name;
    }
  }
}

// Checks the refusal twice: on a session driven by hand, whose VerifyError can still be read, and
// through the client, which drops its session on failure.
TEST_F(TlsTest, RefusedCertificateSaysWhy) {
  Server server([](Conn&) {}, pki.ServerContext({"localhost"}, {}, false));
  TKXTCPClient client;
  client.SetHost(u"localhost");
  client.SetPort(W(server.PortText()));
  ASSERT_TRUE(client.Connect());
  // Runs the handshake over the client's socket, which is already connected in plain TCP.
  TSSLClient session(client.Socket()->Handle(), u"localhost");
  EXPECT_FALSE(session.Connect());
  EXPECT_FALSE(session.VerifyError().empty());
  client.Close();
  // Through the client: no session is left behind, the connection closes.
  client.SetUseSSL(true);
  EXPECT_FALSE(client.Connect());
  EXPECT_EQ(client.SSL(), nullptr);
  EXPECT_FALSE(client.Connected());
}

// The size line "5\r\n" is spread over three records, and "Hello" and the closing chunk over two
// each. The parser must therefore carry its state from one TLS read to the next.
TEST_F(TlsTest, ChunkSizeLineAcrossTlsRecords) {
  Server server([](Conn& c) {
    Request r;
    if (!c.ReadRequest(r)) return;
    // One record each.
    for (const char* piece : {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5", "\r", "\nHel", "lo\r\n0",
                              "\r\n\r\n"})
      c.Send(piece);
  }, pki.ServerContext({"localhost"}, {}, true));
  THTTPClient client;
  AnsiString body;
  ASSERT_TRUE(client.GetString(W("https://localhost:" + server.PortText() + "/"), u"", body));
  EXPECT_EQ(body, "Hello");
}

// One client goes from https to http. The TLS session of the first request must be gone before the
// second, or the plain server would be sent TLS bytes.
TEST_F(TlsTest, FollowingPlainRequestHasNoTls) {
  Server tls([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(KeepAliveResponse("tls"));
  }, pki.ServerContext({"localhost"}, {}, true));
  Server plain([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(200, "plain"));
  });
  THTTPClient client;
  AnsiString body;
  ASSERT_TRUE(client.GetString(W("https://localhost:" + tls.PortText() + "/"), u"", body));
  EXPECT_EQ(body, "tls");
  // The keep-alive answer lets the client hold on to the connection, so there really is a session
  // to drop next.
  EXPECT_NE(client.Transport()->SSL(), nullptr);
  ASSERT_TRUE(client.GetString(W("http://localhost:" + plain.PortText() + "/"), u"", body));
  EXPECT_EQ(body, "plain");
  EXPECT_EQ(client.Transport()->SSL(), nullptr);
}

}  // namespace
