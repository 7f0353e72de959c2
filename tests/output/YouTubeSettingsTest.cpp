// The publishing settings and the category lists: the settings' stored
// section and where the token comes from, the category document read as
// text, the kept and shipped lists, the start-up's fetch and the page's
// download against a loopback HTTPS server.
#include "output/YouTubeSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/net/NetTestSupport.h"
#include "core/net/SSLInterface.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/PublishTestSupport.h"
#include "platform/vcl/Forms.h"
#include "model/ProjectFrontTestSupport.h"

using namespace nettest;
using projecttest::N;
using publishtest::TMemoryTokenStore;

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A category span as the service writes it; assignable ones carry regions.
std::string Span(const std::string& term, const std::string& label, bool assignable) {
  return "<atom:category term='" + term + "' label='" + label + "'>" +
         (assignable ? "<yt:assignable/><yt:browsable regions='US DE'/>" : "<yt:deprecated/>") + "</atom:category>";
}

const std::string kDocument = "<?xml version='1.0' encoding='UTF-8'?>\n<app:categories>\n" +
                              Span("Film", "Film &amp; Animation", true) + "\n" + Span("Shows", "Shows", false) +
                              "\n" + Span("Music", "Music", true) + "\n</app:categories>\n";

std::vector<std::string> Terms(const TYouTubeCategories& c) {
  std::vector<std::string> out;
  for (Integer i = 0; i < c.GetCount(); ++i) out.push_back(N(c.GetTerm(i)) + "|" + N(c.GetLabel(i)));
  return out;
}

class YouTubeSettingsTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetSSLTrustStore(UTF8ToString(pki.CaFile()), u"");
    previousStore = SetTokenStore(std::make_unique<TMemoryTokenStore>());
  }
  void TearDown() override {
    SetTokenStore(std::move(previousStore));
    SetSSLTrustStore(u"", u"");
    ProjectFrontTest::TearDown();
  }
  // Runs the main thread's waiting calls and messages until done holds, for
  // a few seconds at most.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      CheckSynchronize(20);
      Application->ProcessMessages();
    }
    return done();
  }

  TestPki pki;
  std::unique_ptr<ITokenStore> previousStore;
};

// The category document read as text: "&amp;" made "&", unassignable spans
// dropped; a document without assignable spans keeps its lines and only the
// first is counted; a span without its end tag ends the scan; index -1 and
// indexes past the end give nothing; a missing file gives no line.
TEST(YouTubeCategories, ParseKeepsTheAssignableSpans) {
  testsupport::TTempFolder dir("lumivo-categories");
  struct Case {
    const char* name;
    std::string text;  // "" with missing: no file
    bool missing;
    std::vector<std::string> expected;  // term|label by index
    int lines;
  } cases[] = {
      {"assignable spans kept", kDocument, false, {"Film|Film & Animation", "Music|Music"}, 1},
      {"none assignable: the lines stay, the first counted",
       Span("Film", "Film", false) + "\n" + Span("Music", "Music", false) + "\n", false, {"Film|Film"}, 2},
      {"no end tag ends the scan",
       Span("Film", "Film", true) + "<atom:category term='Music' label='Music' regions='US'>", false, {"Film|Film"}, 1},
      {"an error page", "<html><body>Service unavailable</body></html>\n", false, {}, 1},
      {"no file", "", true, {}, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Sub("categories.cat");
    std::filesystem::remove(path);
    if (!c.missing) Write(path, c.text);
    TYouTubeCategories categories;
    categories.Parse(UTF8ToString(path));
    EXPECT_EQ(Terms(categories), c.expected) << c.name;
    EXPECT_EQ(categories.Lines().Count(), c.lines) << c.name;
    EXPECT_EQ(N(categories.GetTerm(-1)), "") << c.name;
    EXPECT_EQ(N(categories.GetTerm(Integer(c.expected.size()))), "") << c.name;
  }
}

// The page's first list: the fetched Category.xml when it lists a category,
// else the shipped one, also when the fetched one lists none.
TEST_F(YouTubeSettingsTest, LocalCategoriesFallBackToTheShippedList) {
  const std::string fetched = N(You2BSettingsFolder()) + "Category.xml";
  std::filesystem::remove(fetched);
  const TCategoryList shipped = ReadLocalCategories();
  ASSERT_TRUE(HasCategory(shipped)) << "the program ships a list";
  EXPECT_EQ(N(shipped[0].Label), "Film & Animation");

  ASSERT_TRUE(WideForceDirectories(You2BSettingsFolder()));
  Write(fetched, "<app:categories>" + Span("Tech", "Science &amp; Technology", true) + "</app:categories>");
  const TCategoryList kept = ReadLocalCategories();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(N(kept[0].Term), "Tech");
  EXPECT_EQ(N(kept[0].Label), "Science & Technology");

  Write(fetched, "<html><body><p>Not here</p></body></html>");
  EXPECT_EQ(ReadLocalCategories().size(), shipped.size()) << "a kept file without a category serves no list";
}

// The start-up's fetch replaces the kept Category.xml only with a document
// that lists a category: an error page, a server error or no server leave
// it; an empty address contacts nobody.
TEST_F(YouTubeSettingsTest, TheStartupFetchReplacesTheKeptListOnlyWithCategories) {
  std::map<std::string, std::string> replies = {
      {"/good", Response(200, kDocument)},
      {"/html", Response(200, "<html><head><title>Sign in to Wi-Fi</title></head><body/></html>")},
      {"/error", Response(503, "<error>busy</error>")},
  };
  Server server(
      [&](Conn& c) {
        Request r;
        while (c.ReadRequest(r)) c.Send(replies.count(r.path) ? replies[r.path] : Response(404, ""));
      },
      pki.ServerContext({"localhost"}, {"127.0.0.1"}));
  const UnicodeString folder = You2BSettingsFolder();
  const std::string kept = N(folder) + "Category.xml";
  ASSERT_TRUE(WideForceDirectories(folder));
  const std::string old = "<app:categories>" + Span("Old", "Old", true) + "</app:categories>";

  struct Case {
    const char* name;
    std::string address;
    bool replaced;
  } cases[] = {
      {"categories", server.Url("/good"), true},
      {"an error page", server.Url("/html"), false},
      {"a server error", server.Url("/error"), false},
      {"no server", "https://127.0.0.1:1/good", false},
      {"no address", "", false},
  };
  for (const Case& c : cases) {
    Write(kept, old);
    const int accepts = server.Accepts();
    EXPECT_EQ(TDownYou2BCateThread::FetchCategoryFile(UTF8ToString(c.address), folder), c.replaced) << c.name;
    EXPECT_EQ(Read(kept), c.replaced ? kDocument : old) << c.name;
    EXPECT_FALSE(std::filesystem::exists(kept + ".new")) << c.name;
    if (c.address.empty()) { EXPECT_EQ(server.Accepts(), accepts) << c.name; }
  }
}

// The page's download reports from a posted message once the file was read,
// whatever the result; an empty address starts nothing; a list destroyed
// while its download runs reports nothing.
TEST_F(YouTubeSettingsTest, TheDownloadReportsOnTheMainThreadOnceRead) {
  Gate release;
  Server server(
      [&](Conn& c) {
        Request r;
        while (c.ReadRequest(r)) {
          if (r.path == "/slow") release.Wait();
          c.Send(r.path == "/missing" ? Response(404, "<html>gone</html>") : Response(200, kDocument));
        }
      },
      pki.ServerContext({"localhost"}, {"127.0.0.1"}));
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> expected;
  } cases[] = {
      {"categories", "/ok", {"Film|Film & Animation", "Music|Music"}},
      {"not found", "/missing", {}},
  };
  for (const Case& c : cases) {
    TYouTubeCategories categories;
    int reports = 0;
    categories.OnLoaded = [&](TObject* sender) {
      EXPECT_EQ(sender, &categories);
      ++reports;
    };
    categories.Download(UTF8ToString(server.Url(c.path)), folder.WSub(std::string("cat") + c.path.substr(1)));
    EXPECT_FALSE(categories.Loaded());
    ASSERT_TRUE(PumpUntil([&] { return reports > 0; })) << c.name;
    EXPECT_TRUE(categories.Loaded()) << c.name;
    EXPECT_EQ(Terms(categories), c.expected) << c.name;
    EXPECT_EQ(reports, 1) << c.name;
  }

  TYouTubeCategories none;
  bool noneReported = false;
  none.OnLoaded = [&](TObject*) { noneReported = true; };
  none.Download(u"", folder.WSub("none.cat"));
  EXPECT_FALSE(none.Loaded());

  bool goneReported = false;
  {
    TYouTubeCategories gone;
    gone.OnLoaded = [&](TObject*) { goneReported = true; };
    gone.Download(UTF8ToString(server.Url("/slow")), folder.WSub("slow.cat"));
  }
  release.Open();
  // A later download to the same server reports once the cancelled one is over.
  TYouTubeCategories later;
  bool laterReported = false;
  later.OnLoaded = [&](TObject*) { laterReported = true; };
  later.Download(UTF8ToString(server.Url("/later")), folder.WSub("later.cat"));
  ASSERT_TRUE(PumpUntil([&] { return laterReported; }));
  EXPECT_FALSE(goneReported) << "the page was gone";
  EXPECT_FALSE(noneReported) << "nothing was started";
}

// The section "YouTobe" keeps the details and the account, never a token:
// the access token comes from the token store by the account's id.
TEST_F(YouTubeSettingsTest, SettingsKeepTheDetailsAndTakeTheTokenFromTheStore) {
  {
    TYouTube defaults;
    EXPECT_EQ(N(defaults.Description), "Created with Corvane Lumivo");
    EXPECT_EQ(N(defaults.Tags), "Corvane Lumivo");
    EXPECT_FALSE(defaults.PersonalMovie);
    EXPECT_FALSE(defaults.IsSignedIn());
  }
  ASSERT_TRUE(GetTokenStore().Save(u"uid-7", TServiceTokens{u"access-7", u"refresh-7", 0}));
  TYouTube settings;
  settings.Title = u"Meadows";
  settings.Description = u"";
  settings.Tags = u"summer";
  settings.Category = u"Travel & Events";
  settings.CategoryTerm = u"Travel";
  settings.PersonalMovie = true;
  settings.Name = u"Ada";
  settings.Email = u"ada@example.org";
  settings.Oauth_uid = u"uid-7";
  settings.Access_token = u"access-7";
  settings.Save();

  const std::string file = N(UserConfig->FileName());
  const std::string stored = Read(file);
  EXPECT_EQ(stored.find("access-7"), std::string::npos) << "no token in the settings file";
  EXPECT_EQ(stored.find("refresh-7"), std::string::npos);
  EXPECT_NE(stored.find("YouTobe"), std::string::npos);

  TYouTube loaded;
  EXPECT_EQ(N(loaded.Title), "Meadows");
  EXPECT_EQ(N(loaded.Description), "") << "an emptied description stays empty";
  EXPECT_EQ(N(loaded.Tags), "summer");
  EXPECT_EQ(N(loaded.Category), "Travel & Events");
  EXPECT_EQ(N(loaded.CategoryTerm), "") << "the term is not stored";
  EXPECT_TRUE(loaded.PersonalMovie);
  EXPECT_EQ(N(loaded.Email), "ada@example.org");
  EXPECT_EQ(N(loaded.Access_token), "access-7");
  EXPECT_TRUE(loaded.IsSignedIn());

  ASSERT_TRUE(GetTokenStore().Delete(u"uid-7"));
  TYouTube signedOut;
  EXPECT_FALSE(signedOut.IsSignedIn()) << "no token in the store: signed out";

  // An older settings file's token moves to the store on the next load.
  UserConfig->SetString(u"YouTobe", u"Access_token", u"legacy-7");
  TYouTube migrated;
  EXPECT_EQ(N(migrated.Access_token), "legacy-7");
  EXPECT_EQ(Read(file).find("legacy-7"), std::string::npos) << "gone from the settings file";
}

}  // namespace
