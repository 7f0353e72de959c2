// Signing in to the video service, headless in the default skin, the test
// playing the browser: the address the desktop's opener is given, the
// loopback redirect with strangers and repeats refused, the code exchanged
// with its verifier at a loopback HTTPS fake of the token endpoint, every
// outcome's status and text with nothing stored, Cancel (also while the
// exchange runs), the time limit, no service set; the page bridge's
// functions; the waiting page's pixels.

#include <map>

#include "app/OptionsTestSupport.h"
#include "app/WebContainer.h"
#include "core/CompanionTestSupport.h"
#include "controls/GlobalHelpers.h"
#include "core/ShellOpen.h"
#include "core/net/TokenStore.h"
#include "core/net/VideoServiceTestSupport.h"
#include "core/XmlConfig.h"
#include "platform/vcl/VclTestSupport.h"

using namespace optionstest;

namespace {

using videotest::LoopbackGet;

// Decodes what follows the first "?". An address with no "?" gives an empty map, so looking up a
// parameter with [] then yields "" and the comparison fails without a crash.
std::map<std::string, std::string> QueryOf(const std::string& address) {
  const size_t q = address.find('?');
  return q == std::string::npos ? std::map<std::string, std::string>() : videotest::DecodeForm(address.substr(q + 1));
}

// Builds the token endpoint's JSON answer. The refresh token follows from the uid ("u-9" gives
// "RT-u-9"), while the name and email stand only inside the id_token, so an account that carries
// them shows that the id_token was read.
std::string TokenReply(const std::string& access, const std::string& uid) {
  return R"({"access_token":")" + access + R"(","refresh_token":"RT-)" + uid +
         R"(","expires_in":3600,"token_type":"Bearer","id_token":")" +
         videotest::IdToken(R"({"sub":")" + uid + R"(","name":"Ann Lee","email":"ann@example.org"})") + "\"}";
}

// Replaces two process-wide hooks, the token store and the desktop opener, for the length of one
// test. Tokens then land in a temporary folder and no real browser starts; the address is recorded
// and the test acts on it from inside the waiting page's modal loop.
class SignInTest : public OptionsTest {
protected:
  void SetUp() override {
    OptionsTest::SetUp();
    previousStore_ = SetTokenStore(OpenFileTokenStore(tokens.WPath() + u"/store"));
    // Answering true makes the sign-in believe that the browser opened. The lambda holds this
    // fixture's pointer, so it has to be taken out again before the fixture goes.
    previousOpener_ = SetDesktopOpener([this](const std::string& argument) {
      opened.push_back(argument);
      return true;
    });
  }
  // Both hooks go back before the base fixture is torn down. The file store is let go here, while
  // its folder, a member of the fixture, still exists.
  void TearDown() override {
    SetDesktopOpener(previousOpener_);
    SetTokenStore(std::move(previousStore_));
    OptionsTest::TearDown();
  }

  // Finds the waiting page that is running modally. A page that was merely constructed or shown,
  // like the one BridgeTest makes, is passed over, and null means that no sign-in is waiting yet.
  TfrmWebContainer* Page() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TfrmWebContainer*>(Screen->CustomForms(i)); f && f->FormState().Contains(fsModal))
        return f;
    return nullptr;
  }
  // Signs in with the fake's settings; browse runs in the waiting page's
  // modal loop with the address the opener was given.
  bool SignIn(const std::function<void(TfrmWebContainer* page, const std::string& address)>& browse,
              TSignedInAccount* account = nullptr) {
    // This has to be set up before the login call, which does not return until its modal page
    // ends. The callback answers false until the page is the only modal window, and true once
    // browse has had its turn. browse is captured by copy, so it does not hang on the caller's
    // reference.
    WhenModal([this, browse] {
      TfrmWebContainer* page = Page();
      if (!page || Application->ModalLevel() != 1) return false;
      // Exactly one address is expected, so a test that signs in twice clears opened in between. A
      // failed EXPECT does not stop the callback, hence the separate check before back().
      EXPECT_EQ(opened.size(), 1u);
      if (!opened.empty()) browse(page, opened.back());
      return true;
    });
    return ShowYouTubeLogin(fake.Settings(), account);
  }
  // The redirect address with its parameters.
  static std::string Redirect(const std::string& address, const std::string& query) {
    return QueryOf(address)["redirect_uri"] + "?" + query;
  }
  // Only tells whether an entry exists; the loaded tokens are dropped. The local variable hides
  // the fixture's folder of the same name. An empty account asks whether something was stored
  // under a blank id.
  bool StoreHas(const UnicodeString& account) {
    TServiceTokens tokens;
    return GetTokenStore().Load(account, tokens);
  }

  videotest::FakeTokenEndpoint fake;
  testsupport::TTempFolder tokens{"lumivo-signin"};
  // Every address given to the opener since the last clear, oldest first.
  std::vector<std::string> opened;

private:
  std::unique_ptr<ITokenStore> previousStore_;
  TDesktopOpener previousOpener_;
};

// Follows one sign-in from the authorize address through refused and accepted redirects to the
// exchange, the account and the stored tokens, then does it again for the same account.
TEST_F(SignInTest, TheBrowserSignsInAndTheTokensAndAccountAreKept) {
  comptest::LogCapture log;
  // The reply is set before signing in, because the exchange already runs while SignIn is still
  // blocked in the modal loop.
  fake.Reply(200, TokenReply("AT-secret-9", "u-9"));
  // Kept outside the lambda: the verifier can only be compared with the challenge, and the second
  // state with the first, after the modal loop has ended.
  std::string state, challenge;
  TSignedInAccount account;
  EXPECT_TRUE(SignIn(
      [&](TfrmWebContainer* page, const std::string& address) {
        auto query = QueryOf(address);
        EXPECT_EQ(address.rfind(fake.Url("/authorize?"), 0), 0u) << address;
        EXPECT_EQ(query["response_type"], "code");
        EXPECT_EQ(query["client_id"], "lumivo-test-client");
        EXPECT_EQ(query["scope"], "openid email upload");
        EXPECT_EQ(query["code_challenge_method"], "S256");
        state = query["state"];
        challenge = query["code_challenge"];
        EXPECT_EQ(state.size(), 43u);
        // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character, unpadded base64url
        // needs 43.
        EXPECT_EQ(challenge.size(), 43u);
        const std::string redirect = query["redirect_uri"];
        EXPECT_EQ(redirect.rfind("http://127.0.0.1:", 0), 0u);
        // "/callback" is 9 characters long, so this compares the end of the address while leaving
        // the port open.
        EXPECT_EQ(redirect.substr(redirect.size() - 9), "/callback");
        EXPECT_EQ(N(page->Address()), address);
        // The link is compared as well as the page's address because the label's visible caption
        // is shortened and would not show a wrong query.
        EXPECT_EQ(N(page->lblAddress->HyperLink()), address);
        EXPECT_EQ(N(page->Caption()), N(GetLangString(u"INF_YouTubeTitle")));

        // Strangers change nothing.
        std::string other = redirect;
        // Only the path differs here; state and code are those of a good redirect, so the 400 can
        // come from nothing but the path. The next two requests keep the path and get the state
        // wrong, then leave it out.
        other.replace(other.rfind("/callback"), 9, "/other");
        EXPECT_EQ(LoopbackGet(other + "?state=" + state + "&code=c"), 400);
        EXPECT_EQ(LoopbackGet(Redirect(address, "state=forged&code=c")), 400);
        EXPECT_EQ(LoopbackGet(Redirect(address, "code=c")), 400);
        // Handles whatever the refused requests may have queued. Without this the checks below
        // could pass merely because an effect had not arrived yet.
        Application->ProcessMessages();
        EXPECT_EQ(page->LastStatus(), 0);
        EXPECT_EQ(page->ModalResult(), mrNone);
        EXPECT_TRUE(fake.Requests().empty());

        EXPECT_EQ(LoopbackGet(Redirect(address, "state=" + state + "&code=the-code")), 200);
        // The state is right this time, so the refusal comes from the first redirect having used
        // up the sign-in.
        EXPECT_EQ(LoopbackGet(Redirect(address, "state=" + state + "&code=another")), 400) << "taken once only";
      },
      &account));
  EXPECT_EQ(N(account.OauthUid), "u-9");
  EXPECT_EQ(N(account.Name), "Ann Lee");
  EXPECT_EQ(N(account.Email), "ann@example.org");
  TServiceTokens stored;
  ASSERT_TRUE(GetTokenStore().Load(u"u-9", stored));
  EXPECT_EQ(N(stored.AccessToken), "AT-secret-9");
  EXPECT_EQ(N(stored.RefreshToken), "RT-u-9");
  const auto requests = fake.Requests();
  // One request in all: neither the strangers nor the repeated redirect led to an exchange.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].fields.at("code"), "the-code");
  // Hashing the verifier sent to the token endpoint must give the challenge sent earlier through
  // the browser, which ties the two halves of the sign-in together.
  EXPECT_EQ(PkceChallenge(requests[0].fields.at("code_verifier")), challenge) << "the verifier matches";
  // The state is visible in the browser's address, so a verifier equal to it would be no secret.
  EXPECT_NE(requests[0].fields.at("code_verifier"), state);
  EXPECT_TRUE(boxes.empty());
  // Makes sure the callback was logged at all; otherwise the loop below, which looks for token
  // values in the log, would prove nothing.
  EXPECT_TRUE(log.Contains("authCallback ParasObj="));
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("AT-secret-9"), std::string::npos) << line;
    EXPECT_EQ(line.find("RT-u-9"), std::string::npos) << line;
  }
  // A second sign-in starts afresh: a new state and a new listener.
  opened.clear();
  // The uid is the same as before, so the new tokens must replace the stored ones and not stand
  // beside them.
  fake.Reply(200, TokenReply("AT-second", "u-9"));
  EXPECT_TRUE(SignIn([&](TfrmWebContainer*, const std::string& address) {
    EXPECT_NE(QueryOf(address)["state"], state);
    EXPECT_EQ(LoopbackGet(Redirect(address, "state=" + QueryOf(address)["state"] + "&code=c2")), 200);
  }));
  ASSERT_TRUE(GetTokenStore().Load(u"u-9", stored));
  EXPECT_EQ(N(stored.AccessToken), "AT-second");
}

// Plays one redirect per case and compares the warning box with the expected text. A case with
// neither text nor number expects no box.
TEST_F(SignInTest, EveryFailureSaysWhyAndStoresNothing) {
  // Used only by the case with status 0; the authorize address stays the fake's, so the redirect
  // works and just the exchange fails.
  const std::string closed = videotest::ClosedPortUrl("/token");
  struct Case {
    const char* name;
    std::string redirect;  // the query after the state
    int status;            // the token endpoint's answer (0: unreachable)
    std::string body;
    const char16_t* text;  // the warning's text id after INF_AuthorizationFailed; nil: no box
    const char* number;    // or the status number in it
  };
  // The cases without a code fail at the redirect itself, so their status and body are mere
  // fillers. The number shown need not be the one received: the endpoint's 503 is reported as
  // "500", and so is the redirect's server_error.
  const Case cases[] = {
      {"refused by the user", "error=access_denied", 200, "{}", nullptr, nullptr},
      {"code refused", "code=bad", 400, R"({"error":"invalid_grant"})", u"INF_FailedCode477", nullptr},
      {"unreachable", "code=c", 0, "", u"INF_FailedCode478", nullptr},
      {"no token", "code=c", 200, R"({"token_type":"Bearer"})", u"INF_FailedCode411", nullptr},
      {"service error", "code=c", 503, "", nullptr, "500"},
      {"other refusal", "error=server_error", 200, "{}", nullptr, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    opened.clear();
    fake.Reply(c.status, c.body);
    TVideoServiceSettings settings = fake.Settings();
    if (c.status == 0) settings.TokenURL = UTF8ToString(closed);
    // Does by hand what SignIn does, since SignIn always takes the fake's unchanged settings and
    // one case needs another TokenURL.
    WhenModal([&] {
      TfrmWebContainer* page = Page();
      if (!page || Application->ModalLevel() != 1 || opened.empty()) return false;
      // The browser gets 200 in each case, even for a refusal: that answer only says that the
      // redirect was taken, while the outcome is told by the program.
      EXPECT_EQ(LoopbackGet(Redirect(opened.back(), "state=" + QueryOf(opened.back())["state"] + "&" + c.redirect)),
                200);
      return true;
    });
    TSignedInAccount account;
    EXPECT_FALSE(ShowYouTubeLogin(settings, &account));
    EXPECT_TRUE(account.OauthUid.empty());
    EXPECT_FALSE(StoreHas(u"u-9"));
    // A blank id is looked up too, since a reply without an id_token could otherwise leave an
    // entry under an empty name.
    EXPECT_FALSE(StoreHas(u""));
    if (!c.text && !c.number) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    // For the 503 case this is the INF_AuthorizationFailed text followed directly by "500".
    const UnicodeString expected = GetLangString(u"INF_AuthorizationFailed") +
                                   (c.text ? GetLangString(c.text) : UTF8ToString(c.number));
    EXPECT_EQ(N(boxes[0].Text), N(expected));
  }
}

// Cancels at two points: before the browser has come back, and after its code was taken but before
// the token endpoint has answered.
TEST_F(SignInTest, CancelEndsTheWaitAlsoWhileTheCodeIsExchanged) {
  std::string redirect;
  EXPECT_FALSE(SignIn([&](TfrmWebContainer* page, const std::string& address) {
    redirect = Redirect(address, "state=" + QueryOf(address)["state"] + "&code=c");
    page->btnCancel->Click();
  }));
  EXPECT_EQ(LoopbackGet(redirect), 0) << "nothing listens after Cancel";

  // The browser came back, the exchange is under way: Cancel stops it.
  opened.clear();
  // The fake has to hold its answer before the sign-in starts; otherwise the exchange could finish
  // before Cancel is pressed.
  fake.Hold();
  fake.Reply(200, TokenReply("AT-late", "u-9"));
  EXPECT_FALSE(SignIn([&](TfrmWebContainer* page, const std::string& address) {
    EXPECT_EQ(LoopbackGet(Redirect(address, "state=" + QueryOf(address)["state"] + "&code=c")), 200);
    // Waits until the request has reached the fake, so that Cancel really falls into a running
    // exchange and not ahead of it.
    EXPECT_TRUE(fake.WaitForRequest());
    page->btnCancel->Click();
  }));
  // Lets the late answer go and handles pending messages, which gives a leftover result its chance
  // to store tokens or show a box before the checks.
  fake.Release();
  Application->ProcessMessages();
  EXPECT_FALSE(StoreHas(u"u-9"));
  EXPECT_TRUE(boxes.empty());
}

// One sign-in at a time: while its page waits for the browser, asking for
// another opens no second browser page and no second waiting page; the one
// open still signs in. Once it ended, a new one may start.
TEST_F(SignInTest, ASecondSignInWhileOneIsOpenOpensNothing) {
  fake.Reply(200, TokenReply("AT-1", "u-1"));
  TSignedInAccount account;
  // Starts as true so that the check below passes only if the nested call really answered false.
  bool second = true;
  int pages = 0;
  EXPECT_TRUE(SignIn(
      [&](TfrmWebContainer*, const std::string& address) {
        TSignedInAccount other;
        // Runs inside the first sign-in's modal loop. It must return at once: if it waited for a
        // page of its own, the redirect below would never be sent and the first sign-in could not
        // end.
        second = ShowYouTubeLogin(fake.Settings(), &other);
        // Counts waiting pages whether modal or not; Page() would stop at the first one and miss a
        // second.
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
          if (dynamic_cast<TfrmWebContainer*>(Screen->CustomForms(i))) ++pages;
        EXPECT_EQ(LoopbackGet(Redirect(address, "state=" + QueryOf(address)["state"] + "&code=c")), 200);
      },
      &account));
  EXPECT_FALSE(second);
  EXPECT_EQ(pages, 1) << "no second waiting page";
  EXPECT_EQ(opened.size(), 1u) << "the browser opened once";
  EXPECT_EQ(N(account.OauthUid), "u-1");

  opened.clear();
  EXPECT_FALSE(SignIn([](TfrmWebContainer* page, const std::string&) { page->btnCancel->Click(); }));
  EXPECT_EQ(opened.size(), 1u) << "a new sign-in once the first ended";
}

// The wait ends at its time limit: the user is told to sign in again, and
// a browser that comes back later finds nobody listening.
TEST_F(SignInTest, TheWaitEndsAtItsTimeLimit) {
  const UnicodeString told = GetLangString(u"INF_SignInTimedOut");
  // An absent text would make the comparison with the box meaningless, so the test stops here if
  // there is none.
  ASSERT_FALSE(told.empty());
  std::string redirect;
  bool waitingBefore = false;
  EXPECT_FALSE(SignIn([&](TfrmWebContainer* page, const std::string& address) {
    redirect = Redirect(address, "state=" + QueryOf(address)["state"] + "&code=c");
    // Goes to one millisecond before the limit and handles messages, so a timer that fires too
    // early would show up. The single millisecond added last reaches the limit exactly, and the
    // page's own modal loop then deals with it.
    clock.Advance(kSignInTimeLimitMs - 1);
    Application->ProcessMessages();
    waitingBefore = page->ModalResult() == mrNone && boxes.empty();
    clock.Advance(1);
  }));
  EXPECT_TRUE(waitingBefore) << "still waiting just before the limit";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(told));
  EXPECT_EQ(LoopbackGet(redirect), 0) << "nothing listens after the limit";
  EXPECT_FALSE(StoreHas(u"u-9"));
}

TEST_F(SignInTest, WithoutAServiceSetItSaysSoAndSendsNothing) {
  // The program settings name addresses, but plain http ones count as empty.
  ProgramConfig->SetString(u"VideoService", u"AuthorizeURL", u"http://acc.example/auth");
  // The other addresses are the fake's own and the client is set, so the authorize address is the
  // only setting that can cause the refusal.
  ProgramConfig->SetString(u"VideoService", u"TokenURL", UTF8ToString(fake.Url("/token")));
  ProgramConfig->SetString(u"VideoService", u"UploadURL", UTF8ToString(fake.Url("/upload")));
  ProgramConfig->SetString(u"VideoService", u"ClientID", u"client");
  // No modal callback is set up, since the refusal comes before a waiting page opens.
  EXPECT_FALSE(ShowYouTubeLogin());
  // The second way to be incomplete: all the fake's addresses are there, but the client id is
  // empty.
  TVideoServiceSettings noClient = fake.Settings();
  noClient.ClientID = UnicodeString();
  EXPECT_FALSE(ShowYouTubeLogin(noClient, nullptr));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(N(boxes[0].Text), N(GetLangString(u"INF_NoVideoService")));
  EXPECT_EQ(N(boxes[1].Text), N(GetLangString(u"INF_NoVideoService")));
  EXPECT_TRUE(opened.empty());
  // Nothing even connected to the fake, which says more than an empty list of requests.
  EXPECT_EQ(fake.Accepts(), 0);
  EXPECT_FALSE(CheckVideoServiceSet(TVideoServiceSettings()));
  EXPECT_TRUE(CheckVideoServiceSet(fake.Settings()));
}

// ---- The page bridge ------------------------------------------------------------------------------

class BridgeTest : public SignInTest {
protected:
  void SetUp() override {
    SignInTest::SetUp();
    page = new TfrmWebContainer(nullptr);
    page->AfterConstruction();
  }
  // The page goes first, while the test's token store and opener are still in place.
  void TearDown() override {
    delete page;
    SignInTest::TearDown();
  }
  // Each call wraps the page in a fresh TRttiExternal, so anything that lasts from one call to the
  // next, such as the account, is kept by the page. Exceptions pass through to the test.
  std::string Call(const std::string& json) { return N(TRttiExternal(page).QZClientFunction(UTF8ToString(json))); }
  TfrmWebContainer* page = nullptr;
};

TEST_F(BridgeTest, FunctionsAnswerAsThePageExpects) {
  struct Case {
    const char* call;
    std::string reply;
    std::vector<std::string> opens;
  };
  // Asked from the program, so the expected replies stay right when the version changes.
  const std::string version = N(GetProgramVersion());
  // Leaving out paras is allowed: getVersion answers the same, and openurl treats the missing
  // address like a refused one. The raw string with the j delimiter needs it because alert(1)
  // followed by a quote would end a plain one early.
  const Case cases[] = {
      {R"({"func":"getVersion"})",
       R"({"status":200,"msg":"OK","result":{"platform":"linux","version":")" + version + "\"}}", {}},
      {R"({"func":"getVersion","paras":{}})",
       R"({"status":200,"msg":"OK","result":{"platform":"linux","version":")" + version + "\"}}", {}},
      {R"({"func":"openurl","paras":{"url":"https://help.example/sign-in"}})", R"({"status":200,"msg":"OK"})",
       {"https://help.example/sign-in"}},
      {R"({"func":"openurl","paras":{"url":"file:///etc/passwd"}})",
       R"({"status":400,"msg":"only http and https addresses are opened"})", {}},
      {R"j({"func":"openurl","paras":{"url":"javascript:alert(1)"}})j",
       R"({"status":400,"msg":"only http and https addresses are opened"})", {}},
      {R"({"func":"openurl"})", R"({"status":400,"msg":"only http and https addresses are opened"})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    opened.clear();
    EXPECT_EQ(Call(c.call), c.reply);
    // Compares the whole list, so a refused address must have opened nothing.
    EXPECT_EQ(opened, c.opens);
  }
  EXPECT_TRUE(TRttiExternal(page).QZClientLabel());
}

TEST_F(BridgeTest, UnknownFunctionsAndMalformedCallsRaise) {
  struct Case {
    const char* call;
    const char* message;  // nil: a JSON error
  };
  // The message is the function's name followed by a fixed text, so an empty or missing name
  // leaves just the text with its leading blank. The JSON errors cover an unfinished object, an
  // array in place of an object, and text after a complete object.
  const Case cases[] = {
      {R"({"func":"x"})", "x 未实现"},
      {R"({"func":"QZClientFunction","paras":{}})", "QZClientFunction 未实现"},
      {R"({"func":""})", " 未实现"},
      {R"({"paras":{}})", " 未实现"},
      {"{", nullptr},
      {"[1]", nullptr},
      {"{\"func\":\"close\"} trailing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    if (c.message) {
      EXPECT_EQ(N(testsupport::MessageOf<Exception>([&] { Call(c.call); })), c.message);
    } else {
      testsupport::MessageOf<EJsonError>([&] { Call(c.call); });
    }
  }
  // None of the failing calls may have left a status behind on the page.
  EXPECT_EQ(page->LastStatus(), 0);
}

// Calls authCallback as the page would, without browser or exchange: first a complete sign-in,
// then the statuses that end in a warning or in silence.
TEST_F(BridgeTest, AuthCallbackStoresASignInAndWarnsOfFailures) {
  comptest::LogCapture log;
  EXPECT_EQ(Call(R"({"func":"authCallback","paras":{"status":200,"access_token":"AT-b","refresh_token":"RT-b",)"
                 R"("expires_at":99,"name":"Bo","email":"bo@example.org","oauth_uid":"u-b"}})"),
            R"({"status":200,"msg":"OK"})");
  EXPECT_TRUE(page->SignedIn());
  EXPECT_EQ(N(page->Account().Email), "bo@example.org");
  TServiceTokens stored;
  ASSERT_TRUE(GetTokenStore().Load(u"u-b", stored));
  // The expiry is stored just as it was given, 99, with no conversion.
  EXPECT_EQ(stored, (TServiceTokens{u"AT-b", u"RT-b", 99}));
  EXPECT_TRUE(log.Contains("authCallback ParasObj="));
  // The callback's parameters are logged with a mark in place of hidden values; the loop below
  // checks that the access token itself is in no line.
  EXPECT_TRUE(log.Contains("(hidden)"));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("AT-b"), std::string::npos) << line;
  EXPECT_TRUE(boxes.empty());

  struct Case {
    const char* paras;
    const char16_t* text;  // nil: the number follows
    const char* number;
  };
  // 471 stays silent, 411, 477 and 478 have texts of their own, and other failures show their
  // number, so 403 ends in "403". A 200 without a token counts as a failure and gets the text of
  // 411.
  const Case cases[] = {
      {R"({"status":471})", nullptr, nullptr},
      {R"({"status":411})", u"INF_FailedCode411", nullptr},
      {R"({"status":477})", u"INF_FailedCode477", nullptr},
      {R"({"status":478})", u"INF_FailedCode478", nullptr},
      {R"({"status":500})", nullptr, "500"},
      {R"({"status":403})", nullptr, "403"},
      {R"({"status":200,"name":"no token"})", u"INF_FailedCode411", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paras);
    boxes.clear();
    Call(std::string(R"({"func":"authCallback","paras":)") + c.paras + "}");
    if (!c.text && !c.number) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(GetLangString(u"INF_AuthorizationFailed") +
                                  (c.text ? GetLangString(c.text) : UTF8ToString(c.number))));
  }
  // The 200 without a token carried no uid either, so a wrongly stored entry would be found under
  // the blank id.
  EXPECT_FALSE(StoreHas(u""));
}

TEST_F(BridgeTest, CloseEndsThePage) {
  page->Show();
  EXPECT_TRUE(page->Visible());
  Call(R"({"func":"close"})");
  EXPECT_FALSE(page->Visible());
}

// The waiting page in the default skin: the information icon, dark text on
// the light page, the address underlined in a link's blue, Cancel.
TEST_F(BridgeTest, TheWaitingPageShowsItsTextTheLinkAndCancel) {
  page->SetAddress(u"https://accounts.video.example/o/oauth2/auth?client_id=x&state=y");
  page->Show();
  page->Repaint();
  Shot(page, "SignInWaitingPage");
  // The caption ends at the "?" with an ellipsis in place of the query, so client_id and state are
  // not shown.
  EXPECT_EQ(N(page->lblAddress->Caption()), "https://accounts.video.example/o/oauth2/auth\u2026");
  // The page has an OK button, but the wait cannot be confirmed by hand, only cancelled.
  EXPECT_FALSE(page->btnOk->Visible());
  EXPECT_TRUE(page->btnCancel->Visible());
  EXPECT_EQ(N(page->btnCancel->Caption()), "Cancel");
  // Pixels are read in window coordinates: the client area lies below the caption.
  const TPoint screen = page->ClientToScreen(TPoint(0, 0));
  // Offset of the client area inside the window. A page at 100, 50 whose client area starts at
  // screen position 104, 80 gives 4, 30.
  const TPoint client(screen.X - page->Left(), screen.Y - page->Top());
  // Counts the pixels of a control's rectangle that pass the test. Left and Top are added to the
  // page's client origin, so this holds only for controls placed directly on the page.
  auto count = [&](TControl* control, const std::function<bool(DWORD)>& test) {
    int n = 0;
    const TPoint origin(client.X + control->Left(), client.Y + control->Top());
    for (int y = 0; y < control->Height(); ++y)
      for (int x = 0; x < control->Width(); ++x)
        if (test(PixelAt(page, origin.X + x, origin.Y + y))) ++n;
    return n;
  };
  // Pixels are 0x00RRGGBB. For 0x0066CC the three give 0, 102 and 204, which passes the link test:
  // 204 is above 120 and more than 60 above red.
  auto r = [](DWORD c) { return static_cast<int>((c >> 16) & 255); };
  auto g = [](DWORD c) { return static_cast<int>((c >> 8) & 255); };
  auto b = [](DWORD c) { return static_cast<int>(c & 255); };
  // Lower bounds on a count, not probes of single pixels, so the result does not hang on where
  // exactly a letter's stroke falls.
  EXPECT_GT(count(page->lblWaiting, [&](DWORD c) { return r(c) < 110 && g(c) < 110 && b(c) < 110; }), 200)
      << "dark text";
  EXPECT_GT(count(page->lblAddress, [&](DWORD c) { return b(c) > 120 && b(c) > r(c) + 60; }), 100) << "link blue";
  EXPECT_GT(count(page->imgInfo, [&](DWORD c) { return b(c) > 150 && r(c) < 120; }), 200) << "the icon";
  const TPoint inside(client.X + page->btnCancel->Left() + 4,
                      client.Y + page->btnCancel->Top() + page->btnCancel->Height() / 2);
  // The background is sampled from the same picture, at the left edge halfway down, so the button
  // is checked for standing out from the page and not for a fixed colour.
  const DWORD pageColour = PixelAt(page, client.X + 10, client.Y + page->ClientHeight() / 2);
  EXPECT_NE(PixelAt(page, inside.X, inside.Y), pageColour) << "the button is drawn";
}

}  // namespace
