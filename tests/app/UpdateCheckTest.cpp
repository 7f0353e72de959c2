// The update check: its rules as tables (when it is due, the address, the
// versions, the reply and the what's-new page), then whole checks against a
// loopback HTTPS service: nothing sent without an address, the answers of
// an automatic and a manual check, a download kept only when its checksum
// matches and then only offered for saving, closing while downloading, a
// window gone before its answer, a download kept from before, and the
// period dialog.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>

#include "core/xml/KXxmldom.h"
#include "core/net/NetTestSupport.h"
#include "core/net/SSLInterface.h"
#include "app/OptionsTestSupport.h"
#include "app/StartWindow.h"
#include "app/UpdateForm.h"
#include "core/IniUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/display/Display.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MessageBox.h"

using namespace optionstest;
namespace fs = std::filesystem;

namespace {

// 09:00 and 15:00 of 14 Dec 2026 and the day before, as day numbers.
constexpr double kToday = 46370.0;

TEST(UpdateRules, AnAutomaticCheckIsDueAfterItsPeriod) {
  struct Case {
    const char* what;
    Integer period;
    double last;
    bool due;
  };
  for (const Case& c : {Case{"yesterday 09:00, every day", 1, kToday - 1 + 0.375, true},
                        Case{"yesterday 15:00, every day", 1, kToday - 1 + 0.625, false},
                        Case{"never checked (or unreadable), every day", 1, 0, true},
                        Case{"never checked, never", 0, 0, false},
                        Case{"six days ago, every week", 7, kToday - 6, false},
                        Case{"seven days ago, every week", 7, kToday - 7, true}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsUpdateDue(c.period, c.last, kToday + 0.5), c.due);
  }
}

TEST(UpdateRules, VersionsCompareAsNumbers) {
  struct Case {
    const char16_t *a, *b;
    int sign;
  };
  for (const Case& c : {Case{u"1.0.10", u"1.0.9", 1}, Case{u"1.0.9", u"1.0.10", -1}, Case{u"2.0", u"2.0.0.0", 0},
                        Case{u"", u"0.0.1", -1}, Case{u"10.1", u"9.99", 1}, Case{u" 3.1 ", u"3.1", 0}}) {
    SCOPED_TRACE(N(c.a) + " vs " + N(c.b));
    const int r = CompareVersionText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(UpdateRules, DownloadNamesStayInTheirFolder) {
  EXPECT_EQ(N(DownloadFileName(u"https://h/a/Setup-2.1.run?x=1")), "Setup-2.1.run");
  EXPECT_EQ(N(DownloadFileName(u"https://h/a/..hidden")), "hidden");
  EXPECT_EQ(N(DownloadFileName(u"https://h/a/")), "update");
  EXPECT_EQ(N(DownloadFileName(u"https://h/a\\..\\..\\evil")), "evil");
}

// The reply: its fields, the what's-new page with blank lines skipped and
// every text escaped, and the replies that are no answer.
// The address template is the user's text: its first two "%s" take the
// product id and the version, "%%" gives "%", anything else stays.
TEST(UpdateCheck, TheAddressTemplateTakesOnlyItsPlaceholders) {
  struct Case {
    const char16_t* pattern;
    const char16_t* address;
  } cases[] = {
      {u"https://h/check?p=%s&v=%s", u"https://h/check?p=18&v=2.1"},
      {u"https://h/check?p=%s", u"https://h/check?p=18"},
      {u"https://h/%s/%s/%s", u"https://h/18/2.1/%s"},
      {u"https://h/a%20b?p=%s&v=%s&x=100%%", u"https://h/a%20b?p=18&v=2.1&x=100%"},
      {u"https://h/%1500000000s?v=%d%x%", u"https://h/%1500000000s?v=%d%x%"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormUpdateAddress(c.pattern, u"18", u"2.1"), c.address) << N(c.pattern);
}

// Line breaks that arrive as the text of a character reference (the reply
// escaped once more) break the note into items as real ones do.
TEST(UpdateCheck, LineBreakReferencesInNotesBreakLines) {
  IXMLDocumentPtr document = LoadXmlFromUtf8(AnsiString(
      "<r><WhatNews><v><Version>3</Version><Text>Faster&amp;#10;Safer&amp;#13;&amp;#10;Smaller&amp;#xA;"
      "&amp;#38;</Text></v></WhatNews></r>"));
  TUpdateResponse response;
  ASSERT_TRUE(response.ReadFromXml(document->GetDocumentElement()));
  EXPECT_EQ(N(response.BuildWhatsNewHtml()),
            "<h4><b>What&apos;s new:</b><br></h4><h5>Version 3:</h5><ul><li>Faster</li><li>Safer</li>"
            "<li>Smaller</li><li>&amp;#38;</li></ul>");
}

TEST(UpdateRules, RepliesAndTheWhatsNewPage) {
  const std::string sum(64, 'a');
  auto read = [](const std::string& xml, TUpdateResponse& response) {
    IXMLDocumentPtr document = LoadXmlFromUtf8(AnsiString(xml.c_str()));
    return response.ReadFromXml(document ? document->GetDocumentElement() : nullptr);
  };
  TUpdateResponse response;
  ASSERT_TRUE(read("<r><exeurl>https://h/s.run</exeurl><Confirm>c</Confirm><Sha256>" + sum +
                       "</Sha256><WhatNews><!-- skipped --><v><Version>2.0 &lt;beta&gt;</Version>"
                       "<Text><![CDATA[Faster\n\n  \nSafer <b>bold</b>]]></Text></v><v><Version>1.9</Version></v>"
                       "</WhatNews></r>",
                   response));
  EXPECT_EQ(N(response.ExeUrl), "https://h/s.run");
  EXPECT_EQ(N(response.Confirm), "c");
  ASSERT_EQ(response.Versions.Count(), 2);
  const std::string html = N(response.BuildWhatsNewHtml());
  EXPECT_EQ(html,
            "<h4><b>What&apos;s new:</b><br></h4><h5>Version 2.0 &lt;beta&gt;:</h5><ul><li>Faster</li>"
            "<li>Safer &lt;b&gt;bold&lt;/b&gt;</li></ul><h5>Version 1.9:</h5><ul></ul>");
  struct Case {
    const char* what;
    std::string xml;
  };
  for (const Case& c : {Case{"no WhatNews", "<r><ExeUrl></ExeUrl></r>"},
                        Case{"a set-up without its checksum", "<r><ExeUrl>https://h/s</ExeUrl><WhatNews/></r>"},
                        Case{"a checksum that is no SHA-256",
                             "<r><ExeUrl>https://h/s</ExeUrl><Sha256>abc</Sha256><WhatNews/></r>"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read(c.xml, response));
    EXPECT_TRUE(response.ExeUrl.empty());
  }
  EXPECT_TRUE(read("<r><WhatNews/></r>", response)) << "nothing to install needs no checksum";
}

// ---- Against a loopback service ------------------------------------------------------------------------------
const char kSetup[] = "#!/bin/sh\necho this must never run\n";

class UpdateCheckTest : public OptionsTest {
protected:
  void SetUp() override {
    OptionsTest::SetUp();
    CloseLiveUpdateConfig();
    SetSSLTrustStore(UTF8ToString(pki.CaFile()), u"");
    server = std::make_unique<nettest::Server>([this](nettest::Conn& conn) { Serve(conn); },
                                               pki.ServerContext({}, {"127.0.0.1"}));
    fs::create_directories(N(GetKnownFolder(kfDownloads)));
  }
  void TearDown() override {
    while (UpdateMainForm) delete UpdateMainForm;
    Pump();
    gate.Open();
    server->Stop();
    SetSSLTrustStore(u"", u"");
    CloseLiveUpdateConfig();
    OptionsTest::TearDown();
  }
  void Serve(nettest::Conn& conn) {
    nettest::Request request;
    while (conn.ReadRequest(request)) {
      {
        std::lock_guard lock(mutex);
        paths.push_back(request.path);
      }
      if (request.path.rfind("/check", 0) == 0) {
        conn.Send(nettest::Response(200, reply));
      } else {
        if (holdDownload) gate.Wait(10000);
        conn.Send(nettest::Response(200, setupBytes));
      }
    }
  }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex);
    return paths;
  }
  void Configure(const std::string& extra = std::string()) {
    testsupport::WriteBytes(GetLiveUpdateIniPath(),
                            "[System]\nUpdatePeriod=1\nUpdateUrl=" + server->Url("/check?p=%s&v=%s") + "\n" + extra);
    CloseLiveUpdateConfig();
  }
  std::string Reply(const std::string& exeUrl, const std::string& sha) {
    return "<?xml version=\"1.0\"?><Update><ExeUrl>" + exeUrl + "</ExeUrl><Sha256>" + sha +
           "</Sha256><WhatNews><Item><Version>9.1</Version><Text>Safer &lt;checks&gt;\n\nFaster</Text></Item>"
           "</WhatNews></Update>";
  }
  std::string GoodSha() {
    const UnicodeString probe = folder.WSub("probe.bin");
    testsupport::WriteBytes(probe, setupBytes);
    return N(FileSha256(probe));
  }
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      CheckSynchronize(50);
      Pump();
    }
    return done();
  }
  bool Showed(const char16_t* id) {
    for (const UnicodeString& text : systemBoxes)
      if (text.find(GetLangString(id)) != UnicodeString::npos) return true;
    return false;
  }
  nettest::TestPki pki;
  std::unique_ptr<nettest::Server> server;
  nettest::Gate gate;
  std::mutex mutex;
  std::vector<std::string> paths;
  std::string reply;
  std::string setupBytes = kSetup;
  std::atomic<bool> holdDownload{false};
};

}  // namespace

// With no service address nothing leaves the machine and the user is told;
// an http address counts as none.
TEST_F(UpdateCheckTest, NoServiceMeansNoRequest) {
  for (const std::string& ini : {std::string(), std::string("[System]\nUpdateUrl=http://127.0.0.1:1/check\n")}) {
    SCOPED_TRACE(ini);
    testsupport::WriteBytes(GetLiveUpdateIniPath(), ini);
    CloseLiveUpdateConfig();
    systemBoxes.clear();
    EXPECT_TRUE(CheckForUpdate(nullptr, true, u"P", u"1.0.0"));
    Pump();
    EXPECT_TRUE(Showed(u"INF_LiveUpdateConfigInvalid"));
    EXPECT_EQ(UpdateMainForm, nullptr);
  }
  EXPECT_EQ(server->Accepts(), 0);
}

// An automatic check: not due, nothing; due with nothing to install, the
// window never shows and is freed.
TEST_F(UpdateCheckTest, AnAutomaticCheckWithNothingNewStaysHidden) {
  Configure("LastUpdateTime=" + N(DateTimeToStr(Now())) + "\n");
  CheckForUpdate(nullptr, false, u"P", u"1.0.0");
  EXPECT_EQ(UpdateMainForm, nullptr);
  EXPECT_TRUE(Paths().empty());
  Configure("LastUpdateTime=not a date\n");  // unreadable: counts as never
  reply = "<r><ExeUrl></ExeUrl><WhatNews/></r>";
  CheckForUpdate(nullptr, false, u"P", u"1.0.0");
  ASSERT_NE(UpdateMainForm, nullptr);
  EXPECT_FALSE(UpdateMainForm->Visible());
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm == nullptr; }));
  EXPECT_EQ(Paths(), std::vector<std::string>{"/check?p=P&v=1.0.0"});
  EXPECT_GT(OpenLiveUpdateConfig().ReadDateTime(u"System", u"LastUpdateTime", 0), kToday - 1000);
  // A manual check says so and stays until closed.
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm && UpdateMainForm->CurrentPanel() == TUpdateMainForm::piInformation; }));
  EXPECT_TRUE(UpdateMainForm->Visible());
  EXPECT_EQ(N(UpdateMainForm->lblInformation->Caption()), N(GetLangString(u"INF_UpdateLastVersion")));
  Shot(UpdateMainForm, "UpdateLatest");
}

// A newer version: the what's-new panel with the notes as text; Upgrade
// downloads, and the matching file is only offered for saving: kept where
// the user says, not executable, and remembered.
TEST_F(UpdateCheckTest, AMatchingDownloadIsOfferedForSavingNeverRun) {
  Configure();
  reply = Reply(server->Url("/files/Setup-9.1.run"), GoodSha());
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm && UpdateMainForm->CurrentPanel() == TUpdateMainForm::piWhatNew; }));
  TUpdateMainForm* form = UpdateMainForm;
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->btnSetup->Visible());
  std::vector<std::string> texts;
  for (const auto& block : form->WhatNewWEB->Blocks()) texts.push_back(N(block.Text));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Safer <checks>"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Version 9.1:"), texts.end());
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/UpdateWhatsNew.png"));

  const UnicodeString target = GetKnownFolder(kfDownloads) + u"/Setup-9.1.run";
  TFileDialogScript script;
  script.Choose({target});
  form->btnSetupClick(form->btnSetup);
  EXPECT_TRUE(form->Downloading());
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm == nullptr; }));
  ASSERT_EQ(script.Requests().size(), 1u);
  EXPECT_EQ(N(script.Last().FileName), "Setup-9.1.run");
  EXPECT_EQ(testsupport::ReadBytes(target), kSetup);
  struct stat st {};
  ASSERT_EQ(stat(N(target).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "never executable";
  const TConfig& config = OpenLiveUpdateConfig();
  EXPECT_EQ(N(config.ReadString(u"DownloadedUpdate", u"Version", u"")), "9.1");
  EXPECT_EQ(N(config.ReadString(u"DownloadedUpdate", u"SetupFile", u"")), N(target));
  EXPECT_TRUE(systemBoxes.empty());
}

// A download whose checksum differs is deleted with the message; a set-up
// address that is not https is a failed check and nothing is downloaded.
TEST_F(UpdateCheckTest, AWrongChecksumOrAnHttpSetupIsRefused) {
  Configure();
  reply = Reply(server->Url("/files/Setup.run"), std::string(64, '0'));
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm && UpdateMainForm->CurrentPanel() == TUpdateMainForm::piWhatNew; }));
  TFileDialogScript script;
  UpdateMainForm->btnSetupClick(nullptr);
  ASSERT_TRUE(PumpUntil([this] { return !systemBoxes.empty(); }));
  EXPECT_TRUE(Showed(u"INF_DownloadUpdateFileFail"));
  EXPECT_TRUE(script.Requests().empty()) << "nothing offered";
  const UnicodeString folderOfDownload = UpdateMainForm->Manager().DownloadFolder();
  EXPECT_TRUE(fs::is_empty(N(folderOfDownload)));
  delete UpdateMainForm;

  reply = Reply("http://127.0.0.1:1/Setup.run", std::string(64, 'a'));
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([] {
    return UpdateMainForm && UpdateMainForm->lblProgressMsg->Caption() == GetLangString(u"INF_UpdateFaildToDownladXML");
  }));
  EXPECT_EQ(UpdateMainForm->CurrentPanel(), TUpdateMainForm::piCheck);
}

// Closing while downloading asks first; No keeps the window, Yes frees it,
// and the download's end then reaches nothing.
TEST_F(UpdateCheckTest, ClosingWhileDownloadingAsksAndAClosedWindowHearsNothing) {
  Configure();
  holdDownload = true;
  reply = Reply(server->Url("/files/Setup.run"), GoodSha());
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([] { return UpdateMainForm && UpdateMainForm->CurrentPanel() == TUpdateMainForm::piWhatNew; }));
  UpdateMainForm->btnSetupClick(nullptr);
  ASSERT_TRUE(PumpUntil([this] { return Paths().size() == 2; }));
  TUpdateMainForm* form = UpdateMainForm;
  EXPECT_EQ(form->CurrentPanel(), TUpdateMainForm::piCheck);
  Shot(form, "UpdateDownloading");
  yesNoAnswer = IDNO;
  form->Close();
  Pump();
  EXPECT_TRUE(Showed(u"INF_UpdateExit"));
  EXPECT_TRUE(form->Visible());
  yesNoAnswer = IDYES;
  systemBoxes.clear();
  TFileDialogScript script;
  form->Close();
  // Freed, not only hidden.
  ASSERT_TRUE(PumpUntil([] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TUpdateMainForm*>(Screen->CustomForms(i))) return false;
    return UpdateMainForm == nullptr;
  }));
  gate.Open();
  for (int i = 0; i < 10; ++i) {
    CheckSynchronize(50);
    Pump();
  }
  EXPECT_TRUE(script.Requests().empty());
  EXPECT_TRUE(systemBoxes.size() == 1 && Showed(u"INF_UpdateExit"));
}

// A newer set-up saved before and unchanged: the user is told where it is
// and the service is not asked; once it changed on disk a new check runs.
TEST_F(UpdateCheckTest, AKeptDownloadIsShownWithoutAsking) {
  const UnicodeString kept = GetKnownFolder(kfDownloads) + u"/Setup-9.1.run";
  testsupport::WriteBytes(kept, kSetup);
  Configure("[DownloadedUpdate]\nVersion=9.1\nSetupFile=" + N(kept) + "\nSha256=" + GoodSha() + "\n");
  reply = "<r><ExeUrl></ExeUrl><WhatNews/></r>";
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  Pump();
  EXPECT_TRUE(Showed(u"INF_UpdateDownloadedAt") || !systemBoxes.empty());
  ASSERT_EQ(systemBoxes.size(), 1u);
  EXPECT_NE(systemBoxes[0].find(kept), UnicodeString::npos);
  EXPECT_TRUE(PumpUntil([] { return UpdateMainForm == nullptr; }));
  EXPECT_TRUE(Paths().empty());
  testsupport::WriteBytes(kept, "changed");
  systemBoxes.clear();
  CheckForUpdate(nullptr, true, u"P", u"1.0.0");
  ASSERT_TRUE(PumpUntil([this] { return Paths().size() == 1; }));
  EXPECT_TRUE(systemBoxes.empty());
}

// The period dialog shows the stored period and keeps the chosen one on OK.
TEST_F(UpdateCheckTest, ThePeriodDialogRoundTrip) {
  SetUpdatePeriod(7);
  for (bool ok : {false, true}) {
    WhenModal([ok] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TfrmUpdateSetting*>(Screen->CustomForms(i)); f && f->FormState().Contains(fsModal)) {
          EXPECT_TRUE(f->rbEveryWeek->Checked());
          Shot(f, "UpdatePeriod");
          f->rbEveryMonth->Click();
          if (ok) f->btnOK->Click();
          else f->SetModalResult(mrCancel);
          return true;
        }
      return false;
    });
    EXPECT_EQ(ShowUpdateSetting(), ok);
    EXPECT_EQ(GetUpdatePeriod(), ok ? 30 : 7);
  }
}

// The start window shows Update (automatic updates are on unless the agent
// says otherwise), checks by itself only when due, and its menu offers the
// check and the period.
TEST_F(UpdateCheckTest, TheStartWindowOffersUpdate) {
  Configure();  // every day, never checked: due
  reply = "<r><ExeUrl></ExeUrl><WhatNews/></r>";
  auto* start = CreateSkinned<TfrmKVRSuiteMain>(nullptr);
  made.push_back(start);
  start->Show();
  Pump();
  EXPECT_TRUE(start->sbtnUpd->Visible());
  EXPECT_TRUE(start->AutoUpdate());
  ASSERT_TRUE(PumpUntil([this] { return Paths().size() == 1 && UpdateMainForm == nullptr; }));
  TPopupMenu* menu = start->BuildUpdateMenu();
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(N(menu->Items()->Items(0)->Caption()), N(GetLangString(u"INF_CheckForUpdate")));
  bool canClose = false;
  start->SkinFormCloseQuery(start, canClose);
  EXPECT_TRUE(canClose) << "no update window: no question";
}
