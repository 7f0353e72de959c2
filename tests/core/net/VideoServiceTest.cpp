// The video service's settings (only https addresses count), the PKCE and
// state values, and the token endpoint's requests against a loopback HTTPS
// fake: what is sent, how each answer is read, that nothing goes out while
// the service is not set, and that no token reaches the log.
#include "core/net/VideoService.h"

#include <gtest/gtest.h>

#include <set>

#include "core/CompanionTestSupport.h"
#include "core/Json.h"
#include "core/net/TokenStore.h"
#include "core/net/VideoServiceTestSupport.h"
#include "core/XmlConfig.h"

namespace {

using namespace comptest;
using videotest::FakeTokenEndpoint;

// ---- Settings ---------------------------------------------------------------------------------------

TEST(VideoServiceSettingsTest, OnlyHttpsAddressesWithAHostCount) {
  // text is the address as configured and checked is what remains of it; an empty checked means
  // the address is refused.
  struct Case {
    const char16_t* text;
    const char16_t* checked;
  };
  // The second row shows that outer spaces are trimmed and the scheme is matched in any case,
  // while its spelling, the port and the query are kept. A space inside the address refuses it, as
  // does a missing host, even when a path follows.
  const Case cases[] = {
      {u"https://video.example/upload", u"https://video.example/upload"},
      {u"  HTTPS://video.example:8443/t?x=1  ", u"HTTPS://video.example:8443/t?x=1"},
      {u"http://video.example/upload", u""},
      {u"ftp://video.example/", u""},
      {u"https://", u""},
      {u"https:///path", u""},
      {u"https://video.example/a b", u""},
      {u"video.example/upload", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.text));
    EXPECT_EQ(N(CheckedServiceAddress(c.text)), N(c.checked));
  }
}

TEST(VideoServiceSettingsTest, TheServiceIsSetOnlyWithAuthorizationTokenUploadAndClient) {
  // The revoke and watch addresses and the scopes stay empty, so the first check also shows that
  // these are optional.
  TVideoServiceSettings s;
  s.AuthorizeURL = u"https://a.example/auth";
  s.TokenURL = u"https://a.example/token";
  s.UploadURL = u"https://a.example/upload";
  s.ClientID = u"client";
  EXPECT_TRUE(s.IsSet());
  // Goes through the four required fields by member pointer and clears one at a time in a fresh
  // copy, so each failure is due to that field alone. A new required field belongs in this list.
  for (UnicodeString TVideoServiceSettings::*field : {&TVideoServiceSettings::AuthorizeURL,
                                                       &TVideoServiceSettings::TokenURL,
                                                       &TVideoServiceSettings::UploadURL,
                                                       &TVideoServiceSettings::ClientID}) {
    TVideoServiceSettings missing = s;
    missing.*field = UnicodeString();
    EXPECT_FALSE(missing.IsSet());
  }
}

TEST(VideoServiceSettingsTest, TheWatchAddressTakesTheVideoId) {
  TVideoServiceSettings s;
  EXPECT_EQ(N(s.WatchAddress(u"abc")), "") << "no pattern, no address";
  s.WatchURL = u"https://v.example/watch?v={id}&t={id}";
  // Every {id} is replaced, and the id is percent-encoded first: the space becomes %20 and the
  // ampersand %26, so an id cannot add a query parameter of its own.
  EXPECT_EQ(N(s.WatchAddress(u"a b&c")), "https://v.example/watch?v=a%20b%26c&t=a%20b%26c");
  s.WatchURL = u"https://v.example/v/";
  // Without a placeholder the id is appended to the end of the address.
  EXPECT_EQ(N(s.WatchAddress(u"xyz")), "https://v.example/v/xyz");
}

using VideoServiceConfigTest = ProgramFolderTest;

TEST_F(VideoServiceConfigTest, SettingsAreReadFromTheirSectionWithPlainHttpAsEmpty) {
  InitComMgr();
  // The token address and the client id carry outer spaces, and the revoke address is plain http,
  // so one file covers trimming and refusal together.
  WriteBytes(Sys("lumivo.xml"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n"
             "  <VideoService AuthorizeURL=\"https://acc.example/auth\" TokenURL=\" https://acc.example/token \"\n"
             "    RevokeURL=\"http://acc.example/revoke\" UploadURL=\"https://up.example/files\"\n"
             "    CategoryURL=\"\" WatchURL=\"https://v.example/w/{id}\" ClientID=\" my-client \"\n"
             "    Scopes=\"openid upload\"/>\n</xml>\n");
  TXmlConfig config(W("lumivo.xml"));
  ASSERT_TRUE(config.HasObject());
  const TVideoServiceSettings s = LoadVideoServiceSettings(config);
  EXPECT_EQ(N(s.AuthorizeURL), "https://acc.example/auth");
  EXPECT_EQ(N(s.TokenURL), "https://acc.example/token");
  EXPECT_EQ(N(s.RevokeURL), "") << "plain http counts as empty";
  EXPECT_EQ(N(s.UploadURL), "https://up.example/files");
  EXPECT_EQ(N(s.WatchURL), "https://v.example/w/{id}");
  EXPECT_EQ(N(s.ClientID), "my-client");
  EXPECT_EQ(N(s.Scopes), "openid upload");
  // The emptied revoke address and the empty category address do not keep the service from being
  // set.
  EXPECT_TRUE(s.IsSet());
  EXPECT_FALSE(LoadVideoServiceSettings().IsSet()) << "without program settings nothing is set";
}

// ---- PKCE and state ---------------------------------------------------------------------------------

TEST(VideoServicePkceTest, VerifierAndChallengeFollowTheS256Method) {
  // The example of RFC 7636, appendix B.
  const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37, 79,  250, 96,
                                  125, 216, 173, 187, 186, 22,  212, 37, 77,  105, 214,
                                  191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
  // 32 octets are 256 bits. At 6 bits a character that takes 43 characters, and no padding is
  // added.
  const AnsiString verifier = Base64UrlEncode(octets, sizeof octets);
  EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  // The challenge is the SHA-256 of the verifier's text, not of the octets behind it, in the same
  // URL-safe coding.
  EXPECT_EQ(PkceChallenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  AnsiString back;
  ASSERT_TRUE(Base64UrlDecode(verifier, back));
  EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(octets), sizeof octets));
  EXPECT_FALSE(Base64UrlDecode("ab+c", back)) << "the standard alphabet's characters are refused";
  // Five characters cannot come from whole bytes: four make three bytes, and the one left over
  // holds only 6 bits.
  EXPECT_FALSE(Base64UrlDecode("abcde", back));

  // Fresh tokens: 43 characters of the URL-safe alphabet, never the same.
  std::set<AnsiString> seen;
  // The 43 characters match 32 random bytes. The set drops duplicates, so a repeated token would
  // leave fewer than 50 entries at the end.
  for (int i = 0; i < 50; ++i) {
    const AnsiString token = NewRandomToken();
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              AnsiString::npos);
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(VideoServicePkceTest, TheAuthorizationAddressCarriesEveryParameter) {
  TVideoServiceSettings s;
  s.AuthorizeURL = u"https://acc.example/auth?prompt=consent";
  s.ClientID = u"client id";
  s.Scopes = u"openid upload";
  // The address already has a query, so the parameters must be joined with an ampersand and not a
  // second question mark. The redirect address is encoded whole, colons and slashes included,
  // since it is a value inside another address.
  const UnicodeString address = BuildAuthorizeAddress(s, u"http://127.0.0.1:4321/callback", "STATE", "CHAL");
  EXPECT_EQ(N(address),
            "https://acc.example/auth?prompt=consent&response_type=code&client_id=client%20id"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A4321%2Fcallback&scope=openid%20upload&state=STATE"
            "&code_challenge=CHAL&code_challenge_method=S256");
  s.AuthorizeURL = u"https://acc.example/auth";
  s.Scopes = UnicodeString();
  // Without a query the first parameter follows a question mark, and empty scopes leave out the
  // scope parameter altogether instead of sending it empty.
  EXPECT_EQ(N(BuildAuthorizeAddress(s, u"http://127.0.0.1:1/c", "S", "C")),
            "https://acc.example/auth?response_type=code&client_id=client%20id"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fc&state=S&code_challenge=C&code_challenge_method=S256");
}

TEST(VideoServicePkceTest, IdTokenClaimsAreReadFromItsPayload) {
  TServiceAccount account;
  // The claims come from the middle of the three dot-separated parts; the test token's last part
  // is empty.
  ASSERT_TRUE(ReadIdTokenClaims(videotest::IdToken(R"({"sub":"u-42","name":"Ann Lee","email":"ann@example.org"})"),
                                account));
  EXPECT_EQ(N(account.Uid), "u-42");
  EXPECT_EQ(N(account.Name), "Ann Lee");
  EXPECT_EQ(N(account.Email), "ann@example.org");
  // In order: nothing, no dots, two parts only, a payload outside the URL-safe alphabet, and a
  // payload that decodes to valid JSON which is not an object.
  for (const char* bad : {"", "abc", "a.b", "a.!!!.c", "a.W10.c" /* [] */}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadIdTokenClaims(bad, account));
  }
}

// ---- Token endpoint ---------------------------------------------------------------------------------

class TokenEndpointTest : public ProgramFolderTest {
protected:
  // The process-wide store is replaced by a file store in a temporary folder, so
  // RefreshStoredTokens and GetTokenStore work on that and not on the user's own tokens.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    previous_ = SetTokenStore(OpenFileTokenStore(tokens_.WPath() + u"/store"));
  }
  // Runs before the members are destroyed, so the file store is taken out of use while its folder
  // still exists.
  void TearDown() override {
    SetTokenStore(std::move(previous_));
    ProgramFolderTest::TearDown();
  }
  // No line of the log holds any of the secrets.
  void ExpectNoSecretLogged(LogCapture& log, const std::vector<std::string>& secrets) {
    // Reads what has been captured so far, so call it after the last request. The capture itself
    // has to be made before the first one.
    for (const std::string& line : log.Lines())
      for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  // Made anew for each test, so requests and the answer set do not carry over. Its constructor
  // makes the client trust this server's certificate.
  FakeTokenEndpoint fake;
  TTempFolder tokens_{"lumivo-tokens"};
  std::unique_ptr<ITokenStore> previous_;
};

TEST_F(TokenEndpointTest, ACodeIsExchangedWithItsVerifierForTokensAndTheAccount) {
  LogCapture log;
  fake.Reply(200, R"({"access_token":"AT-secret-1","refresh_token":"RT-secret-1","expires_in":3600,)"
                  R"("token_type":"Bearer","id_token":")" +
                      videotest::IdToken(R"({"sub":"u-7","name":"Bo","email":"bo@example.org"})") + "\"}");
  TTokenRequestOptions options;
  // A fixed clock makes the expiry exact: 1700000000 plus the 3600 seconds of the reply is
  // 1700003600.
  options.Clock = [] { return Int64{1700000000}; };
  // The code holds a space, a slash and a plus sign on purpose. The fake reads a bare plus as a
  // space, so a plus sent unescaped would arrive as "the code/ " and fail the comparison below.
  const TTokenReply reply = ExchangeAuthorizationCode(fake.Settings(), u"the code/+", "VERIFIER",
                                                      u"http://127.0.0.1:9/callback", options);
  EXPECT_EQ(reply.Outcome, TTokenOutcome::Ok);
  EXPECT_EQ(reply.HttpStatus, 200);
  EXPECT_EQ(N(reply.Tokens.AccessToken), "AT-secret-1");
  EXPECT_EQ(N(reply.Tokens.RefreshToken), "RT-secret-1");
  EXPECT_EQ(reply.Tokens.ExpiresAt, 1700003600);
  EXPECT_EQ(N(reply.Account.Uid), "u-7");
  EXPECT_EQ(N(reply.Account.Email), "bo@example.org");
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/token");
  const std::map<std::string, std::string> expected = {{"grant_type", "authorization_code"},
                                                       {"code", "the code/+"},
                                                       {"redirect_uri", "http://127.0.0.1:9/callback"},
                                                       {"client_id", "lumivo-test-client"},
                                                       {"code_verifier", "VERIFIER"}};
  // Comparing whole maps also fails on a field that should not have been sent.
  EXPECT_EQ(requests[0].fields, expected);
  ExpectNoSecretLogged(log, {"AT-secret-1", "RT-secret-1", "the code"});
}

// A complete reply is an answer whatever becomes of the connection after
// it; a lifetime of any size gives an expiry a year ahead at most.
TEST_F(TokenEndpointTest, ACompleteReplyOnAClosingConnectionAndAnyLifetimeAreTaken) {
  // With the clock at 1700000000, 60 seconds give 1700000060. The huge lifetime is cut to 366
  // days, or 31622400 seconds, giving 1731622400. The negative one gives 0 instead of a time
  // before the clock.
  struct Case {
    const char* what;
    std::string body, headers;
    Int64 expiresAt;
  } cases[] = {
      {"closing connection", R"({"access_token":"AT","expires_in":60})", "Connection: close\r\n", 1700000060},
      {"huge lifetime", R"({"access_token":"AT","expires_in":99999999999999})", "", 1700000000 + 366LL * 24 * 3600},
      {"negative lifetime", R"({"access_token":"AT","expires_in":-5})", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.Reply(200, c.body, c.headers);
    TTokenRequestOptions options;
    options.Clock = [] { return Int64{1700000000}; };
    const TTokenReply reply = ExchangeAuthorizationCode(fake.Settings(), u"code", "VERIFIER",
                                                        u"http://127.0.0.1:9/callback", options);
    EXPECT_EQ(reply.Outcome, TTokenOutcome::Ok);
    EXPECT_EQ(reply.Tokens.ExpiresAt, c.expiresAt);
  }
}

TEST_F(TokenEndpointTest, EachAnswerOfTheEndpointHasItsOutcome) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    TTokenOutcome outcome;
  };
  // An OAuth error with a 4xx status is Refused, a 200 without a usable access token is NoToken
  // whatever its body, and a server error is Failed. Callers can thus tell a final refusal from a
  // passing fault.
  const Case cases[] = {
      {"code refused", 400, R"({"error":"invalid_grant"})", TTokenOutcome::Refused},
      {"client refused", 401, R"({"error":"invalid_client"})", TTokenOutcome::Refused},
      {"no token", 200, R"({"token_type":"Bearer"})", TTokenOutcome::NoToken},
      {"empty token", 200, R"({"access_token":""})", TTokenOutcome::NoToken},
      {"not JSON", 200, "<html>sign in</html>", TTokenOutcome::NoToken},
      {"server error", 503, "", TTokenOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Reply(c.status, c.body);
    const TTokenReply reply = ExchangeAuthorizationCode(fake.Settings(), u"c", "v", u"http://127.0.0.1:1/x");
    EXPECT_EQ(reply.Outcome, c.outcome);
    // The HTTP status is reported for the unsuccessful outcomes too.
    EXPECT_EQ(reply.HttpStatus, c.status);
    EXPECT_TRUE(reply.Tokens.AccessToken.empty());
  }
}

TEST_F(TokenEndpointTest, NoAnswerOrAnUntrustedCertificateIsUnreachable) {
  TVideoServiceSettings s = fake.Settings();
  // Nothing listens on that port, so the connection itself fails. The other addresses stay valid,
  // which keeps the service set and the outcome from being NotSet.
  s.TokenURL = UTF8ToString(videotest::ClosedPortUrl("/token"));
  EXPECT_EQ(ExchangeAuthorizationCode(s, u"c", "v", u"http://127.0.0.1:1/x").Outcome, TTokenOutcome::Unreachable);

  // A server whose certificate no trusted CA issued is never talked to.
  nettest::TestPki other;
  nettest::Server impostor([](nettest::Conn& c) {
    nettest::Request r;
    if (c.ReadRequest(r)) c.Send(nettest::Response(200, R"({"access_token":"stolen"})"));
  }, other.ServerContext({}, {"127.0.0.1"}, false));
  s.TokenURL = UTF8ToString(impostor.Url("/token"));
  const TTokenReply reply = ExchangeAuthorizationCode(s, u"c", "v", u"http://127.0.0.1:1/x");
  EXPECT_EQ(reply.Outcome, TTokenOutcome::Unreachable);
  EXPECT_TRUE(reply.Tokens.AccessToken.empty());
  impostor.Stop();
}

TEST_F(TokenEndpointTest, NothingIsSentWhileTheServiceIsNotSet) {
  TVideoServiceSettings s = fake.Settings();
  // The exchange does not use the upload address, but one missing required setting is enough to
  // stop every token request.
  s.UploadURL = UnicodeString();
  EXPECT_EQ(ExchangeAuthorizationCode(s, u"c", "v", u"http://127.0.0.1:1/x").Outcome, TTokenOutcome::NotSet);
  EXPECT_EQ(RefreshAccessToken(s, u"r").Outcome, TTokenOutcome::NotSet);
  s = fake.Settings();
  // The service as a whole is still set here; revocation additionally needs its own address.
  s.RevokeURL = UnicodeString();
  EXPECT_FALSE(RevokeServiceToken(s, u"r"));
  // Counts connections and not requests, so not even a handshake was begun.
  EXPECT_EQ(fake.Accepts(), 0);
}

TEST_F(TokenEndpointTest, ARefreshSavesTheNewTokensAndKeepsTheRefreshTokenWhenNoneCame) {
  LogCapture log;
  // The stored expiry of 5 lies well before the clock's 1000, so the old access token has run out.
  TServiceTokens tokens{u"old-access", u"RT-keep", 5};
  ASSERT_TRUE(GetTokenStore().Save(u"u-1", tokens));
  fake.Reply(200, R"({"access_token":"AT-new","expires_in":60})");
  TTokenRequestOptions options;
  options.Clock = [] { return Int64{1000}; };
  // tokens is both input and output: its refresh token is sent, and the result is written back to
  // it as well as to the store. The new expiry is 1000 + 60 = 1060.
  EXPECT_EQ(RefreshStoredTokens(fake.Settings(), u"u-1", tokens, options), TTokenOutcome::Ok);
  const TServiceTokens expected{u"AT-new", u"RT-keep", 1060};
  EXPECT_EQ(tokens, expected);
  TServiceTokens stored;
  ASSERT_TRUE(GetTokenStore().Load(u"u-1", stored));
  EXPECT_EQ(stored, expected);
  // An ASSERT, because the next check indexes the first request.
  ASSERT_EQ(fake.Requests().size(), 1u);
  const std::map<std::string, std::string> sent = {
      {"grant_type", "refresh_token"}, {"refresh_token", "RT-keep"}, {"client_id", "lumivo-test-client"}};
  EXPECT_EQ(fake.Requests()[0].fields, sent);

  // A refused refresh leaves the stored tokens for the caller to sign in again.
  fake.Reply(400, R"({"error":"invalid_grant"})");
  // tokens still carries RT-keep from the first refresh, so this request really goes out and the
  // refusal comes from the endpoint.
  EXPECT_EQ(RefreshStoredTokens(fake.Settings(), u"u-1", tokens, options), TTokenOutcome::Refused);
  ASSERT_TRUE(GetTokenStore().Load(u"u-1", stored));
  EXPECT_EQ(stored, expected);
  // Without a refresh token nothing is asked.
  TServiceTokens none{u"a", u"", 0};
  // Gives the same outcome as a refusal by the endpoint, so a caller handles both by a new
  // sign-in. The count stays at the two requests made above.
  EXPECT_EQ(RefreshStoredTokens(fake.Settings(), u"u-2", none, options), TTokenOutcome::Refused);
  EXPECT_EQ(fake.Requests().size(), 2u);
  ExpectNoSecretLogged(log, {"AT-new", "RT-keep", "old-access"});
}

TEST_F(TokenEndpointTest, RevocationPostsTheTokenWithItsHint) {
  fake.Reply(200, "");
  // An empty body is enough here; the status decides the result.
  EXPECT_TRUE(RevokeServiceToken(fake.Settings(), u"RT 1"));
  fake.Reply(503, "");
  EXPECT_FALSE(RevokeServiceToken(fake.Settings(), u"RT 1"));
  const auto requests = fake.Requests();
  // One request for each call: the failed revocation is not tried again.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/revoke");
  const std::map<std::string, std::string> sent = {
      {"token", "RT 1"}, {"token_type_hint", "refresh_token"}, {"client_id", "lumivo-test-client"}};
  EXPECT_EQ(requests[0].fields, sent);
}

}  // namespace
