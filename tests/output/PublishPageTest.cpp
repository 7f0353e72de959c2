// The publish page on the create stage: made through the YouTube target,
// signing in and out (the account list, revoking at the service, the token
// store, what the user typed kept), the categories shown and the term published, publishing (the
// details handed to the upload, the stored settings, the free-space and
// service checks, the video's address), and pixel probes in the default
// skin. The sign-in and the upload are scripted; the service is a loopback
// HTTPS server.
#include "outputstage/CreateYou2B.h"

#include <filesystem>
#include <fstream>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMemo.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/net/NetTestSupport.h"
#include "core/net/SSLInterface.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/XmlConfig.h"
#include "output/BuildClaim.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "output/OutputEncodeFill.h"
#include "output/PublishTestSupport.h"
#include "platform/display/Display.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

using namespace createstagetest;
using controlstest::Near;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Items(TKXComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(N(box->Items()->Strings(i)));
  return items;
}

const std::string kCategories =
    "<app:categories>"
    "<atom:category term='Film' label='Film &amp; Animation'><yt:browsable regions='US'/></atom:category>"
    "<atom:category term='Music' label='Music'><yt:browsable regions='US'/></atom:category>"
    "</app:categories>";

// What the scripted upload was handed.
struct TUploadCall {
  TPoint point;
  TYou2BUploaderInfo details;
  TOutputEncodeParams params{};
  TNVProjDoc* document = nullptr;
};

class PublishPageTest : public CreateStageTest {
protected:
  void SetUp() override {
    CreateStageTest::SetUp();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    auto made = std::make_unique<publishtest::TMemoryTokenStore>();
    store = made.get();
    previousStore = SetTokenStore(std::move(made));
    SetSSLTrustStore(UTF8ToString(pki.CaFile()), u"");
    // A sign-in as the browser and the service end it: the account, its
    // tokens in the store.
    SetYouTubeSignInProc([this](TSignedInAccount& account) {
      ++signIns;
      // The user in the browser meanwhile, and in the program.
      clock.Advance(browserMs);
      if (duringSignIn) duringSignIn();
      if (!signInSucceeds) return false;
      account = {u"Ada", u"ada@example.org", u"uid-1"};
      store->Save(u"uid-1", TServiceTokens{u"access-1", u"refresh-1", 0});
      return true;
    });
    SetYouTubeUploadProc([this](const TPoint& point, TComponent*, TNVProjDoc* document, UnicodeString& url,
                                TYou2BUploaderInfo* details, TBurnEngineManager*, const TOutputEncodeParams& params) {
      uploads.push_back({point, *details, params, document});
      if (duringUpload) duringUpload();
      url = uploadAnswer;
      return url.empty() ? Integer(mrCancel) : Integer(mrOk);
    });
    previousOpener = SetDesktopOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
    // Every box is recorded; a question is answered by a click on its Yes
    // or No (questionAnswer), any other box by a click on its OK.
    answerer = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAnswerBox) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
          boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
          TControl* button = box->btnOk2;
          if (box->btnYes1->Visible()) button = questionAnswer == mrYes ? box->btnYes1 : box->btnBtnNo1;
          const TPoint centre = button->ClientToScreen(TPoint{button->Width() / 2, button->Height() / 2});
          vcltest::Click(centre.X, centre.Y);
          return;
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(answerer, kAnswerBox, 0, 0); };
  }
  void TearDown() override {
    DeallocateHWnd(answerer);
    SetDesktopOpener(previousOpener);
    SetYouTubeUploadProc(nullptr);
    SetYouTubeSignInProc(nullptr);
    CreateStageTest::TearDown();
    SetSSLTrustStore(u"", u"");
    SetTokenStore(std::move(previousStore));
    delete ProgramConfig;
    ProgramConfig = nullptr;
  }

  // The service named in the program settings (addresses on the loopback
  // server); set false: nothing named.
  void Service(bool set, const std::string& revokePath = "", const std::string& categoryPath = "") {
    auto put = [](const char16_t* key, const std::string& value) {
      ProgramConfig->SetString(u"VideoService", key, UTF8ToString(value));
    };
    put(u"AuthorizeURL", set ? server.Url("/authorize") : "");
    put(u"TokenURL", set ? server.Url("/token") : "");
    put(u"UploadURL", set ? server.Url("/upload") : "");
    put(u"ClientID", set ? "lumivo-test" : "");
    put(u"WatchURL", set ? "https://video.example/watch?v={id}" : "");
    put(u"RevokeURL", revokePath.empty() ? "" : server.Url(revokePath));
    put(u"CategoryURL", categoryPath.empty() ? "" : server.Url(categoryPath));
  }

  // The stage entered and its YouTube target clicked.
  TCreateYou2B* Page() {
    EnteredStage();
    SetAppActive(true);
    stage->btnYoutube->Click();
    Pump();
    TCreateYou2B* page = stage->You2BPage();
    if (page) page->SetFileSystem(&files);
    return page;
  }

  // The output folder's free bytes as the page will ask them.
  void FreeBytes(Int64 bytes) {
    WideString output;
    doc->GetPathSetting()->GetOutputFolder(&output);
    UnicodeString bare = output;
    while (bare.size() > 1 && bare.back() == u'/') bare.pop_back();
    files.Folders[N(bare)] = bytes;
  }
  Int64 Estimate(TCreateYou2B* page) const {
    return doc->EstimateOutputSize(page->Params().VideoBitrate, page->Params().AudioBitrate);
  }

  std::string Stored(const char16_t* key) { return N(UserConfig->GetString(u"YouTobe", key, u"<none>")); }

  // A press and release of the left button on the middle of the control.
  void ClickOn(TControl* control) {
    const TPoint centre = control->ClientToScreen(TPoint{control->Width() / 2, control->Height() / 2});
    vcltest::Click(centre.X, centre.Y);
    Pump();
  }
  // The text typed into the field, over all it held (the user selects it and types).
  void TypeInto(TCustomEdit* field, const UnicodeString& text) {
    ClickOn(field);
    field->SelectAll();
    vcltest::Type(text);
    Pump();
  }

  nettest::TestPki pki;
  std::mutex requestsMutex;
  std::vector<nettest::Request> requests;
  std::map<std::string, std::string> replies;
  nettest::Server server{[this](nettest::Conn& c) {
                           nettest::Request r;
                           while (c.ReadRequest(r)) {
                             std::string reply;
                             {
                               std::lock_guard lock(requestsMutex);
                               requests.push_back(r);
                               reply = replies.count(r.path) ? replies[r.path] : nettest::Response(404, "");
                             }
                             c.Send(reply);
                           }
                         },
                         pki.ServerContext({"localhost"}, {"127.0.0.1"})};
  std::vector<nettest::Request> Requests() {
    std::lock_guard lock(requestsMutex);
    return requests;
  }

  publishtest::TMemoryTokenStore* store = nullptr;
  std::unique_ptr<ITokenStore> previousStore;
  TDesktopOpener previousOpener;
  TTableFileSystem files;
  int signIns = 0;
  bool signInSucceeds = true;
  std::function<void()> duringSignIn;  // what the user does while the browser signs in
  std::function<void()> duringUpload;  // what the user does while the upload dialog runs
  static constexpr UINT kAnswerBox = WM_APP + 82;
  HWND answerer = nullptr;
  int questionAnswer = mrNo;
  Int64 browserMs = 0;  // the time the sign-in takes in the browser
  std::vector<TUploadCall> uploads;
  UnicodeString uploadAnswer = u"https://video.example/watch?v=abc123";
  std::vector<std::string> opened;
};

// The YouTube target is offered; its click puts the publish page in front of
// the DVD panel, made once with a copy of the YouTube record, and starts the
// sign-in while nobody is signed in. Without a service the sign-in says so
// and runs nothing.
TEST_F(PublishPageTest, TheYouTubeTargetShowsThePageAndStartsTheSignIn) {
  Service(true);
  signInSucceeds = false;
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(stage->btnYoutube->Visible());
  EXPECT_EQ(page->Parent(), stage->pnlYou2B);
  EXPECT_TRUE(stage->pnlYou2B->Visible());
  EXPECT_FALSE(stage->pnlDVDSetting->Visible());
  EXPECT_EQ(stage->LastPressed(), stage->btnYoutube);
  EXPECT_EQ(signIns, 1) << "signed out: the sign-in starts";
  EXPECT_EQ(page->Params().Width, stage->Params().Width);
  EXPECT_EQ(page->Params().VideoBitrate, 2000000) << "the YouTube record";
  EXPECT_TRUE(page->btnSignIn->Visible());
  EXPECT_FALSE(page->btnSignOut->Visible());

  stage->btnToDVD->Click();
  Pump();
  EXPECT_TRUE(stage->pnlDVDSetting->Visible());
  stage->Params().Width = 123;
  stage->btnYoutube->Click();
  Pump();
  EXPECT_EQ(stage->You2BPage(), page) << "made once";
  EXPECT_NE(page->Params().Width, 123) << "the page keeps the copy it took";
  EXPECT_EQ(signIns, 1) << "coming back to the page does not open the browser again";
  page->btnSignIn->Click();
  Pump();
  EXPECT_EQ(signIns, 2) << "Sign in does";

  Service(false);
  boxes.clear();
  page->btnSignIn->Click();
  Pump();
  EXPECT_EQ(signIns, 2) << "no service: no sign-in";
  EXPECT_TRUE(Showed(u"INF_NoVideoService"));
  EXPECT_TRUE(page->btnShareToYou2B->Enabled());

  // A page made where no upload is installed offers no Publish.
  SetYouTubeUploadProc(nullptr);
  std::unique_ptr<TForm> host(new TForm(nullptr));
  host->SetBounds(0, 0, 738, 726);
  TCreateYou2B* bare = CreateYou2BPage(host.get(), doc.get(), TOutputEncodeParams{}, nullptr);
  EXPECT_FALSE(bare->btnShareToYou2B->Enabled());
}

// Signing in shows the account and the stored details and lists the
// account (e-mail and id, no password, no token); signing out revokes the
// refresh token at the service when it can and always forgets the tokens
// and the account.
TEST_F(PublishPageTest, SigningInAndOutKeepsTheAccountListAndTheTokenStore) {
  UserConfig->SetString(u"YouTobe", u"Title", u"Meadows");
  UserConfig->SetString(u"YouTobe", u"Tags", u"summer, hills");
  Service(true);
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  questionAnswer = mrYes;
  struct Case {
    const char* name;
    std::string revokePath;  // "" no RevokeURL
    int revokeStatus;
  } cases[] = {{"revoked", "/revoke", 200}, {"refused", "/revoke", 503}, {"no revocation address", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replies["/revoke"] = nettest::Response(c.revokeStatus, "");
    Service(true, c.revokePath);
    if (!page->btnSignOut->Visible()) page->btnSignIn->Click();
    Pump();
    EXPECT_TRUE(page->btnSignOut->Visible());
    EXPECT_FALSE(page->btnSignIn->Visible());
    EXPECT_TRUE(page->lbAccount->Visible());
    EXPECT_EQ(N(page->lbAccount->Caption()), "ada@example.org");
    EXPECT_EQ(N(page->edtTitle->Text()), "Meadows");
    EXPECT_EQ(N(page->edtTag->Text()), "summer, hills");
    EXPECT_EQ(Stored(u"Email"), "ada@example.org") << "saved once signed in";
    EXPECT_EQ(Stored(u"Access_token"), "<none>");

    const std::string list = Read(N(TCreateYou2B::AccountFile()));
    EXPECT_NE(list.find("UserName=\"ada@example.org\""), std::string::npos) << list;
    EXPECT_NE(list.find("Oauth_uid=\"uid-1\""), std::string::npos) << list;
    EXPECT_EQ(list.find("Password"), std::string::npos) << list;
    EXPECT_EQ(list.find("access-1"), std::string::npos) << list;
    EXPECT_EQ(list.find("refresh-1"), std::string::npos) << list;
    EXPECT_EQ(TCreateYou2B::ReadAccounts(TCreateYou2B::AccountFile()),
              std::vector<UnicodeString>{u"ada@example.org"});

    const std::size_t before = Requests().size();
    page->btnSignOut->Click();
    Pump();
    EXPECT_FALSE(store->Has(u"uid-1")) << "the tokens go whatever the service said";
    EXPECT_FALSE(YouTube->IsSignedIn());
    EXPECT_TRUE(page->btnSignIn->Visible());
    EXPECT_FALSE(page->btnSignOut->Visible());
    EXPECT_FALSE(page->lbAccount->Visible());
    EXPECT_TRUE(TCreateYou2B::ReadAccounts(TCreateYou2B::AccountFile()).empty());
    const std::vector<nettest::Request> sent = Requests();
    if (c.revokePath.empty()) {
      EXPECT_EQ(sent.size(), before) << "nothing to revoke at";
    } else {
      ASSERT_EQ(sent.size(), before + 1);
      EXPECT_EQ(sent.back().method, "POST");
      EXPECT_EQ(sent.back().path, "/revoke");
      EXPECT_NE(sent.back().body.find("token=refresh-1"), std::string::npos) << sent.back().body;
    }
  }
}

// Showing the page starts the sign-in by itself, and the browser may finish
// it while the user is on the way to "Sign in": the click then lands where
// "Sign out" now stands. However long after the sign-in it comes, it only
// asks; the account is signed out, and its sign-in revoked, only when the
// user answers Yes.
TEST_F(PublishPageTest, SigningOutOnlyWhenTheUserSaysYes) {
  replies["/revoke"] = nettest::Response(200, "");
  Service(true, "/revoke");
  browserMs = 1000;
  EnteredStage();
  SetAppActive(true);
  ClickOn(stage->btnYoutube);
  TCreateYou2B* page = stage->You2BPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(signIns, 1);
  ASSERT_TRUE(page->btnSignOut->Visible());
  const UnicodeString question = Format(GetLangString(u"INF_SignOutQuestion"), {UnicodeString(u"ada@example.org")});
  questionAnswer = mrNo;
  Cardinal since = 0;  // ms since the sign-in finished
  for (Cardinal delay : {0u, 500u, 2100u, 2400u, 2800u, 60000u}) {
    SCOPED_TRACE(delay);
    clock.Advance(delay - since);
    since = delay;
    Pump();
    boxes.clear();
    ClickOn(page->btnSignOut);  // meant for Sign in
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(question));
    EXPECT_TRUE(YouTube->IsSignedIn());
    EXPECT_TRUE(store->Has(u"uid-1"));
    EXPECT_TRUE(page->btnSignOut->Visible());
  }
  EXPECT_TRUE(Requests().empty()) << "nothing revoked";
  EXPECT_EQ(signIns, 1);

  questionAnswer = mrYes;
  boxes.clear();
  ClickOn(page->btnSignOut);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(YouTube->IsSignedIn());
  EXPECT_FALSE(store->Has(u"uid-1"));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].path, "/revoke");
  EXPECT_TRUE(page->btnSignIn->Visible());
}

// One sign-in at a time: while the browser signs in, coming back to the
// page, Sign in and Publish start no other; once it ended, they may.
TEST_F(PublishPageTest, NoSecondSignInWhileOneIsOpen) {
  Service(true);
  signInSucceeds = false;
  int nested = 0;
  duringSignIn = [&] {
    if (nested++ > 0) return;
    TCreateYou2B* page = stage->You2BPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->SigningIn());
    stage->btnToDVD->Click();
    stage->btnYoutube->Click();
    page->btnSignIn->Click();
    page->btnShareToYou2B->Click();
    Pump();
  };
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(signIns, 1);
  EXPECT_FALSE(page->SigningIn());
  EXPECT_TRUE(uploads.empty());

  nested = 0;
  page->btnSignIn->Click();
  Pump();
  EXPECT_EQ(signIns, 2) << "the sign-in ended: a new one may start";
}

// What the user typed stays through a sign-out and a sign-in and is what
// goes up; a field left alone takes the stored value.
TEST_F(PublishPageTest, SigningInAgainKeepsWhatTheUserTyped) {
  UserConfig->SetString(u"YouTobe", u"Title", u"My Movie");
  UserConfig->SetString(u"YouTobe", u"Description", u"Stored words");
  UserConfig->SetString(u"YouTobe", u"Tags", u"summer, hills");
  Service(true);
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->btnSignOut->Visible()) << "signed in by the target's click";
  EXPECT_EQ(N(page->edtTitle->Text()), "My Movie") << "the stored details fill the untouched fields";

  TypeInto(page->edtTitle, u"Harbour at dawn");
  TypeInto(page->memDescription, u"Boats leaving");
  ASSERT_EQ(N(page->edtTitle->Text()), "Harbour at dawn");
  questionAnswer = mrYes;
  ClickOn(page->btnSignOut);
  ASSERT_TRUE(page->btnSignIn->Visible());
  ClickOn(page->btnSignIn);
  ASSERT_TRUE(page->btnSignOut->Visible());
  EXPECT_EQ(N(page->edtTitle->Text()), "Harbour at dawn");
  EXPECT_EQ(N(page->memDescription->Text()), "Boats leaving");
  EXPECT_EQ(N(page->edtTag->Text()), "summer, hills");

  FreeBytes(Estimate(page) + 1);
  ClickOn(page->btnShareToYou2B);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(N(uploads[0].details.Title), "Harbour at dawn");
  EXPECT_EQ(N(uploads[0].details.Description), "Boats leaving");
  EXPECT_EQ(Stored(u"Title"), "Harbour at dawn");
}

// The categories: the shipped list at first; the service's list replaces it
// only when it arrives with a category, and the term published is the one
// of the list shown.
TEST_F(PublishPageTest, TheTermComesFromTheListShown) {
  replies["/categories"] = nettest::Response(200, kCategories);
  replies["/portal"] = nettest::Response(200, "<html><body>Sign in to the network</body></html>");
  struct Case {
    const char* name;
    std::string path;
    bool downloaded;
    std::string chosenTerm;  // of index 1
  } cases[] = {{"the service's list", "/categories", true, "Music"}, {"an error page", "/portal", false, "Autos"}};
  NewProject(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service(true, "", c.path);
    std::filesystem::remove(N(SharedSettingsFolder) + "categories.cat");
    UserConfig->SetString(u"YouTobe", u"Category", u"");
    std::unique_ptr<TForm> host(new TForm(nullptr));
    host->SetBounds(0, 0, 738, 726);
    host->Show();
    TOutputEncodeParams params{};
    SetYouTubeEncodeParams(params, 0);
    TCreateYou2B* page = CreateYou2BPage(host.get(), doc.get(), params, nullptr);
    page->SetFileSystem(&files);
    for (int i = 0; i < 200 && !page->Categories()->Loaded(); ++i) {
      CheckSynchronize(20);
      Pump();
    }
    ASSERT_TRUE(page->Categories()->Loaded());
    Pump();
    EXPECT_EQ(page->ShowsDownloadedCategories(), c.downloaded);
    if (c.downloaded) EXPECT_EQ(Items(page->cbCategory), (std::vector<std::string>{"Film & Animation", "Music"}));
    else EXPECT_EQ(Items(page->cbCategory).size(), page->LocalCategories().size());
    EXPECT_EQ(page->cbCategory->ItemIndex(), 0);
    page->cbCategory->SetItemIndex(1);
    FreeBytes(Estimate(page) + 1);
    page->btnShareToYou2B->Click();
    Pump();
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(N(uploads.back().details.Category), c.chosenTerm);
    EXPECT_EQ(N(YouTube->CategoryTerm), c.chosenTerm);
    EXPECT_EQ(Stored(u"Category"), N(page->cbCategory->Text()));
    host.reset();
    Pump();
  }
}

// Publishing: a blank title is stored as "My Movie" but handed blank, empty
// tags are handed as "Corvane" but stored empty; the free space must pass
// the estimate; without a service nothing is built; the new video's address
// is shown and opened.
TEST_F(PublishPageTest, PublishingHandsTheDetailsToTheUpload) {
  Service(true);
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(YouTube->IsSignedIn());
  struct Case {
    const char* name;
    bool service;
    Int64 spare;  // free bytes beyond the estimate
    const char16_t* title;
    const char16_t* tags;
    bool uploaded;
    const char16_t* message;  // the box shown, or nil
    std::string storedTitle, handedTitle, storedTags, handedTags;
  } cases[] = {
      {"blank title", true, 1, u"   ", u"hills", true, nullptr, "My Movie", "   ", "hills", "hills"},
      {"empty tags", true, 1, u"Meadows", u"  ", true, nullptr, "Meadows", "Meadows", "  ", "Corvane"},
      {"free space at the estimate", true, 0, u"Full", u"x", false, u"NV.VideoPathNotEnoughSpace", "Full", "", "x", ""},
      {"no service", false, 1, u"Nowhere", u"x", false, u"INF_NoVideoService", "Nowhere", "", "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service(c.service);
    FreeBytes(Estimate(page) + c.spare);
    page->edtTitle->SetText(c.title);
    page->edtTag->SetText(c.tags);
    page->memDescription->SetText(u"A walk in the hills");
    uploads.clear();
    boxes.clear();
    opened.clear();
    page->btnShareToYou2B->Click();
    Pump();
    EXPECT_EQ(Stored(u"Title"), c.storedTitle);
    EXPECT_EQ(Stored(u"Tags"), c.storedTags);
    EXPECT_EQ(Stored(u"Description"), "A walk in the hills");
    ASSERT_EQ(uploads.size(), c.uploaded ? 1u : 0u);
    if (c.message) EXPECT_TRUE(Showed(c.message));
    else EXPECT_TRUE(boxes.empty());
    if (!c.uploaded) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    const TUploadCall& call = uploads[0];
    EXPECT_EQ(N(call.details.UserName), "ada@example.org");
    EXPECT_EQ(N(call.details.AccountId), "uid-1") << "the upload finds the account's tokens by it";
    EXPECT_EQ(N(call.details.Title), c.handedTitle);
    EXPECT_EQ(N(call.details.Tags), c.handedTags);
    EXPECT_EQ(N(call.details.Description), "A walk in the hills");
    EXPECT_TRUE(call.details.Private) << "the form's private box is checked";
    EXPECT_EQ(call.document, doc.get());
    EXPECT_EQ(call.params.VideoBitrate, page->Params().VideoBitrate);
    const TPoint centre = page->ClientToScreen(TPoint{page->Width() / 2, page->Height() / 2});
    EXPECT_NEAR(call.point.X, centre.X, 1);
    EXPECT_NEAR(call.point.Y, centre.Y, 1);
    EXPECT_EQ(N(page->lblUrl->Caption()), "https://video.example/watch?v=abc123");
    EXPECT_EQ(N(page->lblUrl->HyperLink()), "https://video.example/watch?v=abc123");
    EXPECT_EQ(opened, std::vector<std::string>{"https://video.example/watch?v=abc123"});
  }
  EXPECT_EQ(signIns, 1) << "signed in once, by the target's click";
}

// One press of Publish makes one publish: the second click of a
// double-click, reaching the page while the publish runs, is dropped, and
// Publish is disabled until it ends.
TEST_F(PublishPageTest, APressWhilePublishingIsDropped) {
  Service(true);
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(YouTube->IsSignedIn());
  FreeBytes(Estimate(page) + 1);
  uploads.clear();
  bool enabledDuring = true;
  duringUpload = [&] {
    duringUpload = nullptr;
    enabledDuring = page->btnShareToYou2B->Enabled();
    ClickOn(page->btnShareToYou2B);
  };
  ClickOn(page->btnShareToYou2B);
  duringUpload = nullptr;
  EXPECT_EQ(uploads.size(), 1u);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(page->btnShareToYou2B->Enabled()) << "back once the publish ended";
}

// Publish is greyed while a build started elsewhere runs (Start's, one that
// goes on after its dialog was closed too), as Start is: on a page made
// meanwhile and on one made before; it comes back when the build ends.
TEST_F(PublishPageTest, PublishIsGreyedWhileABuildRuns) {
  Service(true);
  TCreateYou2B* page = nullptr;
  {
    const TBuildClaim build({});
    page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->btnShareToYou2B->Enabled()) << "a page made while a build runs";
  }
  EXPECT_TRUE(page->btnShareToYou2B->Enabled());
  {
    const TBuildClaim build({stage->btnStart});
    EXPECT_FALSE(page->btnShareToYou2B->Enabled());
    ClickOn(page->btnShareToYou2B);
  }
  EXPECT_TRUE(page->btnShareToYou2B->Enabled());
  EXPECT_TRUE(uploads.empty()) << "nothing published while the build ran";
}

// Publish with its output folder gone names the folder, as a video file's
// Start names it (the same words, for the same folder), and stays so when
// the user chooses Publish again; nothing is built. A folder that is there
// but short of room is told as short of room.
TEST_F(PublishPageTest, PublishingToAGoneFolderNamesItAsStartDoes) {
  Service(true);
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(YouTube->IsSignedIn());
  const UnicodeString gone = UTF8ToString(folder.Sub("removed/out"));
  doc->GetPathSetting()->SetOutputFolder(gone);
  const UnicodeString goneText =
      Format(GetLangString(u"INF_NotPath"), {gone}) + u" " + GetLangString(u"INF_ChooseAnotherFolder");
  struct TCase {
    const char* name;
    bool there;
    const char16_t* message;
  } cases[] = {
      {"the folder gone", false, nullptr},
      {"the folder gone, Publish again", false, nullptr},
      {"the folder there without room", true, u"NV.VideoPathNotEnoughSpace"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    files.Folders.clear();
    if (c.there) FreeBytes(Estimate(page));
    boxes.clear();
    uploads.clear();
    page->btnShareToYou2B->Click();
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(c.message ? GetLangString(c.message) : goneText));
    EXPECT_TRUE(uploads.empty());
  }

  // The MP4 page, its folder the same gone one: the same words.
  stage->btnToDVD->Click();
  Pump();
  ChooseProfile(u".mp4", gone);
  stage->SetStartFileSystem(&files);
  files.Folders.clear();
  boxes.clear();
  stage->VideoFrame()->btnStart->Click();
  Pump();
  stage->SetStartFileSystem(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(goneText));
}

// Publishing while signed out asks for the sign-in first; a sign-in the
// user cancels ends it there: nothing is built or uploaded.
TEST_F(PublishPageTest, ACancelledSignInStopsThePublishing) {
  Service(true);
  signInSucceeds = false;
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(YouTube->IsSignedIn());
  FreeBytes(Estimate(page) + 1);
  const int before = signIns;
  uploads.clear();
  page->btnShareToYou2B->Click();
  Pump();
  EXPECT_EQ(signIns, before + 1) << "asked to sign in";
  EXPECT_TRUE(uploads.empty()) << "no build, no upload with an empty token";

  signInSucceeds = true;
  page->btnShareToYou2B->Click();
  Pump();
  EXPECT_EQ(uploads.size(), 1u);
}

// The page in the default skin, signed out and signed in: the service's red
// mark beside the title, Sign in where Sign out will stand, the account's
// e-mail only once signed in; the group in the middle of the panel.
TEST_F(PublishPageTest, PixelsOfThePageSignedOutAndIn) {
  Service(true);
  signInSucceeds = false;
  TCreateYou2B* page = Page();
  ASSERT_NE(page, nullptr);
  SettleFades();
  HWND top = form->Handle();
  auto area = [&](TControl* c) {
    const TPoint p = form->ScreenToClient(c->Parent()->ClientToScreen(TPoint{c->Left(), c->Top()}));
    return TRect(p.X, p.Y, p.X + c->Width(), p.Y + c->Height());
  };
  const TRect logo = area(page->imgYou2BLogo);
  EXPECT_TRUE(Near(vcltest::Pixel(top, logo.Left + 12, logo.Top + 10), 0xE53935, 24))
      << std::hex << vcltest::Pixel(top, logo.Left + 12, logo.Top + 10);
  const TRect group = area(page->gbYou2B);
  const TPoint panel = form->ScreenToClient(stage->pnlYou2B->ClientToScreen(TPoint{0, 0}));
  EXPECT_NEAR(group.Left - panel.X, (stage->pnlYou2B->Width() - page->gbYou2B->Width()) / 2, 1);
  const TRect account(group.Left + page->lbAccount->Left(), group.Top + page->lbAccount->Top(),
                      group.Left + page->lbAccount->Left() + page->lbAccount->Width(),
                      group.Top + page->lbAccount->Top() + page->lbAccount->Height());
  EXPECT_TRUE(controlstest::InkBox(top, account).IsEmpty()) << "no account line while signed out";
  EXPECT_FALSE(controlstest::InkBox(top, area(page->btnSignIn)).IsEmpty()) << "Sign in is drawn";
  SaveWindowToPng(top, folder.WSub("signed-out.png"));

  signInSucceeds = true;
  page->btnSignIn->Click();
  Pump();
  SettleFades();
  EXPECT_FALSE(controlstest::InkBox(top, account).IsEmpty()) << "the account's e-mail";
  EXPECT_FALSE(controlstest::InkBox(top, area(page->btnSignOut)).IsEmpty()) << "Sign out is drawn";
  SaveWindowToPng(top, folder.WSub("signed-in.png"));
}

}  // namespace
