// The upload dialog over a generated project, a scripted movie maker and
// the in-process video service: the pieces it builds and the one it
// uploads, failed pieces, the service's failures and refusals, an outage
// (shown while it lasts, told when it ends the upload), what the end says,
// Cancel, publishing again (the movie made before, an upload taken up), the
// uploader's progress records, and the dialog's look in the default skin.
#include "output/BuildFailures.h"
#include "output/YouTubeUpload.h"

#include "../gdiplus/EncodedPictures.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "controls/GlobalHelpers.h"
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXProgressBar.h"
#include "core/net/SSLInterface.h"
#include "companions/YouTubeUpload/FakeVideoService.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "core/net/VideoService.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/display/Display.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;
using namespace yttest;

namespace {

constexpr TMediaTime Minute = 600'000'000;

// A movie maker that writes each piece as a small file telling its range,
// with a result per piece (in the order they are made).
class TPieceMaker : public TComObject<TPieceMaker, IMovieMaker> {
public:
  HRESULT SetSource(ITimelineObj* source) noexcept override { return source ? S_OK : E_POINTER; }
  HRESULT SetOutputFile(const WideString& path) noexcept override {
    outputs.push_back(path);
    return S_OK;
  }
  HRESULT SetParams(const Byte*) noexcept override { return S_OK; }
  HRESULT SetEventSink(IMovieMakerEvents* s) noexcept override {
    sink = s;
    return S_OK;
  }
  HRESULT SetPreviewWindow(HWND) noexcept override { return S_OK; }
  HRESULT EnablePreview(WordBool) noexcept override { return S_OK; }
  HRESULT SetStartOption(WordBool) noexcept override { return S_OK; }
  HRESULT Start() noexcept override { return S_OK; }
  HRESULT Pause() noexcept override { return S_OK; }
  HRESULT Stop() noexcept override {
    {
      std::lock_guard lock(stopMutex);
      stopped = true;
    }
    stopChanged.notify_all();
    return S_OK;
  }
  HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept override {
    ranges.push_back({start, stop});
    return S_OK;
  }
  HRESULT GetFailedFile(WideString* path) noexcept override {
    path->clear();
    return S_OK;
  }
  HRESULT GetUndecodedStretch(TMediaTime* from, TMediaTime* to) noexcept override {
    *from = *to = 0;
    return S_FALSE;
  }
  HRESULT GetMissingPictures(TMediaTime* from, TMediaTime* to) noexcept override {
    *from = *to = 0;
    return S_FALSE;
  }
  HRESULT CheckSource(ITimelineObj*, WideString* missing) noexcept override {
    missing->clear();
    return S_OK;
  }
  HRESULT WaitDone() noexcept override {
    const size_t index = outputs.size() - 1;
    const HRESULT hr = index < results.size() ? results[index] : S_OK;
    if (sink) sink->OnEvent(mmeProgress, 50, 0);
    if (holdUntilStopped) {
      // As a real maker's: the piece ends when the dialog stops the making
      // (the limit only keeps a dialog that never stops it from hanging the run).
      std::unique_lock lock(stopMutex);
      if (!stopChanged.wait_for(lock, std::chrono::minutes(2), [this] { return stopped; }))
        ADD_FAILURE() << "the making was never stopped";
    }
    // A failed encoding may leave a part behind; the dialog removes it.
    std::ofstream file(UTF8Encode(outputs.back()), std::ios::binary);
    file << "piece " << ranges.back().Start << "-" << ranges.back().Stop
         << std::string(pieceBytes, char('a' + index));
    file.close();
    if (sink) sink->OnEvent(mmeDone, SUCCEEDED(hr) ? 1 : 0, 0);
    if (afterPiece) afterPiece();
    return hr;
  }

  std::vector<UnicodeString> outputs;
  std::vector<TBuildTimeInterval> ranges;
  std::vector<HRESULT> results;
  std::size_t pieceBytes = 4000;  // of each piece written
  IMovieMakerEvents* sink = nullptr;
  std::function<void()> afterPiece;  // what happens once a piece is written
  bool holdUntilStopped = false;     // a piece is made until Stop is called

private:
  std::mutex stopMutex;
  std::condition_variable stopChanged;
  bool stopped = false;
};

struct TPromptSeen {
  UnicodeString text;
  TUploadPrompt kind;
};

std::string ReadAll(const UnicodeString& path) {
  std::ifstream in(UTF8Encode(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class YouTubeUploadFormTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    SetSSLTrustStore(UTF8ToString(pki.CaFile()), u"");
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(1));
    UserConfig->SetString(u"ProjectPathSetting", u"TempPath", folder.WSub(u"temp"));
    out = folder.Sub("out");
    std::filesystem::create_directories(out);
    doc->GetPathSetting()->SetOutputFolder(UTF8ToString(out));
    maker = new TPieceMaker();
    SetUploadEnvironment({
        [this] { return TComPtr<IMovieMaker>(maker.Get()); },
        [this] { return online; },
        [this](TForm*, const UnicodeString& text, TUploadPrompt kind) {
          prompts.push_back({text, kind});
          if (onPrompt) onPrompt(text);
          if (answers.empty()) return kind == TUploadPrompt::YesNo ? int(mrNo) : kind == TUploadPrompt::RetryCancel ? int(mrCancel) : int(mrOk);
          const int answer = answers.front();
          answers.erase(answers.begin());
          return answer;
        },
        [this] {
          TVideoServiceSettings service;
          if (!serviceSet) return service;
          service.AuthorizeURL = u"https://auth.test/authorize";
          service.TokenURL = u"https://auth.test/token";
          service.UploadURL = UTF8ToString(this->service->UploadUrl());
          service.WatchURL = u"https://watch.test/v/{id}";
          service.ClientID = u"client-7";
          return service;
        },
        [this](const UnicodeString& account) {
          accounts.push_back(account);
          return token;
        },
        [this](const TVideoServiceSettings& service, const UnicodeString& account) {
          accounts.push_back(u"refresh " + account + u" at " + service.TokenURL);
          return refreshed;
        },
        [this](TForm*) {
          ++signIns;
          token = u"token-3";
          service->AcceptToken("token-3");
          return true;
        },
        [this](const UnicodeString& f) { opened.push_back(f); },
        [this](Cardinal ms) {
          waits.push_back(ms);
          if (afterWait) afterWait();
        },
        folder.WSub(u"config/published.json"),
    });
  }
  void TearDown() override {
    SetUploadEnvironment({});
    SetSSLTrustStore(u"", u"");
    doc.reset();
    ProjectFrontTest::TearDown();
  }

  // A new project whose movies go into an emptied output folder.
  void FreshProject() {
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(1));
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    doc->GetPathSetting()->SetOutputFolder(UTF8ToString(out));
  }

  void Slideshow(const UnicodeString& name, TMediaTime length) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    show->SetName(name);
    TComPtr<ITimelineObj> slide;
    ASSERT_TRUE(CreateColorMedia(slide));
    ASSERT_EQ(doc->GetCurrentMainTrack()->Add(slide.Get()), S_OK);
    ASSERT_EQ(slide->SetTimes(0, length), S_OK);
    doc->RelayoutMainTrack(-1);
  }

  // Runs the dialog; OK is clicked once it finished.
  Integer Run(const std::function<void(TUploadForm*)>& more = nullptr) {
    return ShowYouTubeUpload(TPoint(500, 400), nullptr, doc.get(), url, &details, nullptr, params,
                             [&](TUploadForm* form) {
                               auto uploaded = form->Uploader().OnUploaded;
                               form->Uploader().OnUploaded = [form, uploaded] {
                                 uploaded();
                                 form->btnOKOrCancel->Click();
                               };
                               dialog = form;
                               if (more) more(form);
                             });
  }
  bool Prompted(const char16_t* id, TUploadPrompt kind) const { return PromptedText(GetLangString(id), kind); }
  bool PromptedText(const UnicodeString& text, TUploadPrompt kind) const {
    for (const auto& p : prompts)
      if (p.kind == kind && p.text == text) return true;
    return false;
  }
  // The box of an upload given up: what happened, with what the service holds.
  static UnicodeString GaveUpText(const char16_t* trouble, const char16_t* held, Integer percent) {
    return Format(GetLangString(trouble), {Format(GetLangString(held), {percent})});
  }
  // A piece as the end's texts name it: its name and its slideshow's place.
  static UnicodeString PieceLabel(const char16_t* name, Integer slideshow) {
    return Format(GetLangString(u"INF_PieceLabel"), {UnicodeString(name), slideshow});
  }
  std::string Metadata() {
    for (const auto& r : service->Requests())
      if (r.method == "POST") return r.body;
    return "";
  }

  nettest::TestPki pki;
  std::unique_ptr<FakeVideoService> service = std::make_unique<FakeVideoService>(pki);
  std::unique_ptr<TNVProjDoc> doc;
  TComPtr<TPieceMaker> maker;
  TOutputEncodeParams params;
  TYou2BUploaderInfo details;
  UnicodeString url;
  UnicodeString token = u"token-1";
  UnicodeString refreshed;
  bool online = true;
  bool serviceSet = true;
  int signIns = 0;
  std::vector<TPromptSeen> prompts;
  std::vector<int> answers;
  std::function<void(const UnicodeString&)> onPrompt;
  std::vector<UnicodeString> opened;
  std::vector<Cardinal> waits;
  std::function<void()> afterWait;  // what happens while the upload waits before trying again
  std::vector<UnicodeString> accounts;
  TUploadForm* dialog = nullptr;
  std::string out;
};

// ---- Pieces --------------------------------------------------------------------------------
TEST(UploadPieces, SlideshowsAreCutIntoPiecesOfTenMinutesAtMost) {
  const TMediaTime S = UploadPieceStep;
  EXPECT_EQ(SplitIntoPieces(25 * Minute),
            (std::vector<TBuildTimeInterval>{{0, S}, {S, 2 * S}, {2 * S, 25 * Minute}}));
  EXPECT_EQ(SplitIntoPieces(9 * Minute), (std::vector<TBuildTimeInterval>{{0, 9 * Minute}}));
  EXPECT_EQ(SplitIntoPieces(S), (std::vector<TBuildTimeInterval>{{0, S}}));
  EXPECT_TRUE(SplitIntoPieces(0).empty());
}

TEST_F(YouTubeUploadFormTest, TwentyFiveMinutesBuildThreePiecesAndOnlyTheFirstGoesUp) {
  Slideshow(u"Trip/Day", 25 * Minute);
  EXPECT_EQ(Run(), mrOk);
  const TMediaTime S = UploadPieceStep;
  EXPECT_EQ(maker->ranges, (std::vector<TBuildTimeInterval>{{0, S}, {S, 2 * S}, {2 * S, 25 * Minute}}));
  const UnicodeString base = UTF8ToString(out) + u"/Trip_Day[";
  EXPECT_EQ(maker->outputs,
            (std::vector<UnicodeString>{base + u"1].mp4", base + u"2].mp4", base + u"3].mp4"}));
  EXPECT_EQ(url, u"https://watch.test/v/vid42");
  // The first piece, byte for byte; the others stay in the output folder.
  EXPECT_TRUE(service->Held() == ReadAll(base + u"1].mp4"));
  EXPECT_TRUE(std::filesystem::exists(UTF8Encode(base + u"3].mp4")));
  // A blank title goes up as the default name.
  EXPECT_NE(Metadata().find("\"title\":\"My Movie\""), std::string::npos) << Metadata();
  // Only the end's word on the other pieces.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].kind, TUploadPrompt::Information);
}

TEST_F(YouTubeUploadFormTest, DialogStatesAndBars) {
  Slideshow(u"Trip", 25 * Minute);
  std::vector<std::string> seen;
  Run([&](TUploadForm* form) {
    auto progress = form->Uploader().OnProgress;
    form->Uploader().OnProgress = [&, form, progress](Integer percent) {
      progress(percent);
      seen.push_back(std::to_string(static_cast<int>(form->State())) + ":" + std::to_string(form->PiecesBuilt()) +
                     ":" + std::to_string(form->pgbTotal->Position()));
    };
    auto uploaded = form->Uploader().OnUploaded;
    form->Uploader().OnUploaded = [&, form, uploaded] {
      form->Repaint();
      EXPECT_EQ(form->BuiltFiles().size(), 3u);
      EXPECT_EQ(form->BuiltFiles()[1].second.Name, u"Trip 2");
      uploaded();
      EXPECT_TRUE(form->Finished());
      EXPECT_EQ(form->btnOKOrCancel->Caption(), GetLangString(u"INF_OK"));
      EXPECT_EQ(form->lblStatus->Caption(), GetLangString(u"INF_FinishUploading"));
      EXPECT_EQ(form->pgbTotal->Position(), form->pgbTotal->Max());
    };
  });
  // Uploading: the total bar past the building's half, a third of the rest
  // at most (three pieces built, one goes up).
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "2:3:67");
}

// The end of a publish says all of it: the status line, whole on its one
// line, that the video is published; and only when the project became
// several videos, which one went up and where the others are.
TEST_F(YouTubeUploadFormTest, TheEndSaysWhatWasPublished) {
  const struct {
    const char* name;
    std::vector<std::pair<const char16_t*, TMediaTime>> slideshows;
    Integer videos;             // made; more than one are told
    const char16_t* published;  // the one that went up
  } cases[] = {
      {"one short slideshow", {{u"Trip", 2 * Minute}}, 1, u"Trip"},
      {"a slideshow of 25 minutes", {{u"Trip", 25 * Minute}}, 3, u"Trip 1"},
      {"two slideshows", {{u"Trip", 2 * Minute}, {u"Walk", 3 * Minute}}, 2, u"Trip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshProject());
    for (const auto& [name, length] : c.slideshows) Slideshow(name, length);
    service = std::make_unique<FakeVideoService>(pki);
    prompts.clear();
    UnicodeString status;
    bool fits = false;
    EXPECT_EQ(Run([&](TUploadForm* form) {
                auto uploaded = form->Uploader().OnUploaded;
                form->Uploader().OnUploaded = [&, form, uploaded] {
                  uploaded();
                  status = form->lblStatus->Caption();
                  TBitmap bitmap;
                  bitmap.Canvas()->Font()->Assign(form->lblStatus->Font());
                  fits = bitmap.Canvas()->TextWidth(status) <= form->lblStatus->Width();
                };
              }),
              mrOk);
    EXPECT_EQ(status, GetLangString(u"INF_FinishUploading"));
    EXPECT_TRUE(fits) << N(status);
    if (c.videos == 1) {
      EXPECT_TRUE(prompts.empty());
      continue;
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, TUploadPrompt::Information);
    EXPECT_EQ(prompts[0].text,
              Format(GetLangString(u"INF_PublishedFirstPart"), {c.videos, UnicodeString(c.published), UTF8ToString(out)}));
  }
}

TEST_F(YouTubeUploadFormTest, AFailedPieceIsDroppedAndTheNextGoesUp) {
  Slideshow(u"Trip", 25 * Minute);
  maker->results = {E_FAIL};
  EXPECT_EQ(Run(), mrOk);
  const UnicodeString base = UTF8ToString(out) + u"/Trip[";
  EXPECT_FALSE(std::filesystem::exists(UTF8Encode(base + u"1].mp4"))) << "a failed piece is deleted";
  EXPECT_TRUE(service->Held() == ReadAll(base + u"2].mp4"));
}

// A slideshow that could not be built is told at every end the publish can
// come to, with its cause, before what the end itself says: the video went
// up in its place (and is named as what it is), the service refused it, the
// computer was not connected, no service is set. The step line never
// claims the building or the publish a success.
TEST_F(YouTubeUploadFormTest, EveryEndOfAPartlyBuiltPublishNamesTheFailedSlideshow) {
  // The full disk named with what the movie needs and what the disk has.
  params.VideoBitrate = 6'000'000;
  params.AudioBitrate = 192'000;
  // The disk's free room moves with whatever else writes there: it stands
  // as "%free%" and is compared up to it and from after it.
  const auto note = [&] {
    return GetLangString(u"INF_VideosPartlyMade") + u"\n\n" +
           Format(GetLangString(u"INF_PieceNotMade"), {PieceLabel(u"Trip", 1)}) + u"\n" +
           Format(GetLangString(u"INF_VideoDiskFull"),
                  {UTF8ToString(out), FormatFileSize(doc->EstimateSlideshowSize(0, 6'000'000, 192'000)),
                   UnicodeString(u"%free%")});
  };
  const auto matches = [](const UnicodeString& text, const UnicodeString& expected) {
    const std::size_t free = expected.find(u"%free%");
    const UnicodeString before = expected.substr(0, free), after = expected.substr(free + 6);
    return text.size() > before.size() + after.size() && text.substr(0, before.size()) == before &&
           text.substr(text.size() - after.size()) == after;
  };
  enum class E { Uploaded, Refused, NotConnected, NoService };
  const struct {
    const char* name;
    E end;
    TUploadPrompt kind;
    UnicodeString after;  // what the end says after the failed slideshow
    const char16_t* status;  // the step line at the end; nil: not looked at
  } cases[] = {
      {"uploaded in its place", E::Uploaded, TUploadPrompt::Information,
       Format(GetLangString(u"INF_PublishedInPlace"), {PieceLabel(u"Trip", 1), PieceLabel(u"Walk", 2)}) + u"\n" +
           Format(GetLangString(u"INF_PiecesKept"), {UTF8ToString(out), PieceLabel(u"Hill", 3)}),
       u"INF_FinishUploadingPartly"},
      {"refused", E::Refused, TUploadPrompt::YesNo,
       Format(GetLangString(u"INF_UploadRefused"), {403}) + u"\n\n" + GetLangString(u"INF_UploadWhatToDo"), nullptr},
      {"not connected", E::NotConnected, TUploadPrompt::Information,
       Format(GetLangString(u"INF_PiecesKept"), {UTF8ToString(out), PieceLabel(u"Walk", 2) + u", " + PieceLabel(u"Hill", 3)}),
       u"INF_UploadNotStarted"},
      {"no service", E::NoService, TUploadPrompt::Information, GetLangString(u"INF_NoVideoService"), nullptr},
  };
  Slideshow(u"Trip", 2 * Minute);
  Slideshow(u"Walk", 2 * Minute);
  Slideshow(u"Hill", 2 * Minute);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::filesystem::remove(folder.Sub("config/published.json"));
    service = std::make_unique<FakeVideoService>(pki);
    if (c.end == E::Refused) service->Queue(Fault::Forbidden);
    serviceSet = c.end != E::NoService;
    online = true;
    maker->outputs.clear();
    maker->ranges.clear();
    maker->results = {MOVIEMAKER_E_DISKFULL};
    prompts.clear();
    std::vector<std::string> steps;
    UnicodeString status;
    Run([&](TUploadForm* form) {
      form->OnState = [&, form](TUploadForm::TState state) {
        steps.push_back(N(form->lblStatus->Caption()));
        if (state == TUploadForm::TState::Built && c.end == E::NotConnected) online = false;
      };
      onPrompt = [&, form](const UnicodeString& text) {
        status = form->lblStatus->Caption();
        // Not connected: the user answers Cancel, reads the end, then closes the dialog.
        if (text == GetLangString(u"INF_NetworkNotConnected")) PostMessage(form->Handle(), WM_CLOSE, 0, 0);
      };
    });
    onPrompt = nullptr;
    const TPromptSeen* end = nullptr;
    for (const auto& p : prompts)
      if (p.kind != TUploadPrompt::RetryCancel) end = &p;
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->kind, c.kind);
    EXPECT_TRUE(matches(end->text, note() + u"\n\n" + c.after)) << N(end->text);
    if (c.status) {
      EXPECT_EQ(N(status), N(GetLangString(c.status)));
    }
    for (const std::string& step : steps) {
      EXPECT_NE(step, N(GetLangString(u"INF_BuildFinish")));
      EXPECT_NE(step, N(GetLangString(u"INF_FinishUploading")));
    }
    EXPECT_NE(N(status), N(GetLangString(u"INF_FinishUploading")));
  }
}

TEST_F(YouTubeUploadFormTest, EndsWithoutAnUploadWhenItCannot) {
  const struct {
    const char* name;
    bool online;
    bool serviceSet;
    std::vector<HRESULT> results;
    const char16_t* message;
    TUploadPrompt kind;
  } cases[] = {
      {"offline before building", false, true, {}, u"INF_FailedConnect", TUploadPrompt::Information},
      {"no piece built", true, true, {E_FAIL}, u"INF_NoPieceBuilt", TUploadPrompt::Information},
      {"no video service set", true, false, {}, u"INF_NoVideoService", TUploadPrompt::Information},
      {"no movie maker", true, true, {}, u"INF_ErrorConvertVideo", TUploadPrompt::Information},
  };
  Slideshow(u"Trip", 2 * Minute);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.clear();
    online = c.online;
    serviceSet = c.serviceSet;
    maker->results = c.results;
    maker->outputs.clear();
    maker->ranges.clear();
    const bool noMaker = c.message == UnicodeString(u"INF_ErrorConvertVideo");
    TComPtr<TPieceMaker> kept = maker;
    if (noMaker) maker.Reset();
    EXPECT_EQ(Run(), mrCancel);
    maker = kept;
    // A piece that failed with no cause known says where the log is; a
    // missing movie maker is named.
    const UnicodeString why =
        noMaker ? u"\n\n" + Format(GetLangString(u"INF_ComponentMissing"), {UnicodeString(MovieMakerModuleName)})
        : c.results.empty() ? UnicodeString()
                            : u"\n\n" + CauseInLogSentence();
    EXPECT_TRUE(PromptedText(GetLangString(c.message) + why, c.kind)) << (prompts.empty() ? "" : N(prompts.back().text));
    EXPECT_EQ(url, u"");
    EXPECT_TRUE(service->Requests().empty());
  }
  // Nothing left of the failed piece; the built one stays where the user finds it.
  EXPECT_EQ(nettest::ListFolder(out), std::vector<std::string>{"Trip[1].mp4"});
}

// The connection gone once the movie is built, and the user chooses not to
// try again: the dialog ends but does not say the video is published.
TEST_F(YouTubeUploadFormTest, AnUploadNeverStartedIsNotToldAsPublished) {
  Slideshow(u"Trip", 2 * Minute);
  UnicodeString status;
  bool finished = false;
  Run([&](TUploadForm* form) {
    form->OnState = [&](TUploadForm::TState state) {
      if (state == TUploadForm::TState::Built) online = false;  // gone while the movie was made
    };
    // The user answers Cancel, then closes the dialog.
    onPrompt = [form](const UnicodeString& text) {
      if (text == GetLangString(u"INF_NetworkNotConnected")) PostMessage(form->Handle(), WM_CLOSE, 0, 0);
    };
    auto closeQuery = form->OnCloseQuery;
    form->OnCloseQuery = [&, form, closeQuery](TObject* sender, bool& canClose) {
      status = form->lblStatus->Caption();
      finished = form->Finished();
      if (closeQuery) closeQuery(sender, canClose);
    };
  });
  onPrompt = nullptr;
  EXPECT_TRUE(Prompted(u"INF_NetworkNotConnected", TUploadPrompt::RetryCancel));
  EXPECT_TRUE(finished) << "it ends: OK closes it";
  EXPECT_EQ(status, GetLangString(u"INF_UploadNotStarted"));
  EXPECT_EQ(url, u"");
  EXPECT_TRUE(service->Requests().empty());
}

TEST_F(YouTubeUploadFormTest, ServiceFailuresOfferTheFolder) {
  Slideshow(u"Trip", 2 * Minute);
  service->Queue(Fault::Pass);
  service->Queue(Fault::ServerError, 11);
  answers = {mrYes};
  EXPECT_EQ(Run(), mrCancel);
  // It says what happened and that Publish goes on from what the service holds.
  EXPECT_TRUE(PromptedText(GaveUpText(u"INF_UploadServiceFailing", u"INF_UploadHeldNow", 0), TUploadPrompt::YesNo));
  EXPECT_EQ(opened, std::vector<UnicodeString>{UTF8ToString(out) + u"/"});
  // Five minutes of growing waits before the upload is given up.
  EXPECT_EQ(waits, (std::vector<Cardinal>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000}));
  EXPECT_EQ(url, u"");
}

// The video removed after it was built (with its folder, or alone) is
// what the failed upload is told by, and no folder is offered.
TEST_F(YouTubeUploadFormTest, AVideoGoneSinceItWasBuiltIsToldAndNoFolderOffered) {
  Slideshow(u"Trip", 2 * Minute);
  const UnicodeString movie = UTF8ToString(out) + u"/Trip[1].mp4";
  const struct {
    const char* name;
    bool withFolder;
    UnicodeString text;
  } cases[] = {
      {"the folder removed", true, Format(GetLangString(u"INF_UploadVideoFolderGone"), {UTF8ToString(out)})},
      {"the video removed", false, Format(GetLangString(u"INF_UploadVideoGone"), {movie})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(out);
    prompts.clear();
    opened.clear();
    answers = {mrYes, mrYes};
    maker->afterPiece = [&] {
      std::error_code ignored;
      if (c.withFolder)
        std::filesystem::remove_all(out, ignored);
      else
        std::filesystem::remove(UTF8Encode(movie), ignored);
    };
    service = std::make_unique<FakeVideoService>(pki);
    EXPECT_EQ(Run(), mrCancel);
    EXPECT_TRUE(PromptedText(c.text, TUploadPrompt::Information));
    EXPECT_EQ(std::count_if(prompts.begin(), prompts.end(),
                            [](const TPromptSeen& p) { return p.kind == TUploadPrompt::YesNo; }),
              0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(url, u"");
  }
  maker->afterPiece = nullptr;
}

// Two slideshows, videos removed after the building: the end tells what
// was made and removed, what went up (in place of which), and nothing that
// is not there is told as kept or published. A removed video never goes up;
// when none is left, the box names the removed files (or their folder) and
// offers no folder.
TEST_F(YouTubeUploadFormTest, VideosRemovedSinceTheyWereMadeAreToldAndTheOneThereGoesUp) {
  const UnicodeString trip = UTF8ToString(out) + u"/Trip[1].mp4", walk = UTF8ToString(out) + u"/Walk[1].mp4";
  const UnicodeString tripRemoved = Format(GetLangString(u"INF_PieceRemoved"), {PieceLabel(u"Trip", 1), trip});
  const UnicodeString walkRemoved = Format(GetLangString(u"INF_PieceRemoved"), {PieceLabel(u"Walk", 2), walk});
  const struct {
    const char* name;
    bool removeTrip, removeWalk, removeFolder;
    const UnicodeString* uploaded;  // nil: nothing goes up
    UnicodeString told;             // the one box at the end
    const char16_t* status;         // the step line once published
  } cases[] = {
      {"the first removed", true, false, false, &walk,
       tripRemoved + u"\n\n" + Format(GetLangString(u"INF_PublishedInPlace"), {PieceLabel(u"Trip", 1), PieceLabel(u"Walk", 2)}),
       u"INF_FinishUploadingInPlace"},
      {"the second removed", false, true, false, &trip,
       walkRemoved + u"\n\n" + Format(GetLangString(u"INF_PublishedPiece"), {PieceLabel(u"Trip", 1)}),
       u"INF_FinishUploading"},
      {"both removed", true, true, false, nullptr,
       Format(GetLangString(u"INF_UploadVideosGone"), {trip + u"\n" + walk}), nullptr},
      {"the folder removed", false, false, true, nullptr,
       Format(GetLangString(u"INF_UploadVideosFolderGone"), {UTF8ToString(out)}), nullptr},
  };
  Slideshow(u"Trip", 2 * Minute);
  Slideshow(u"Walk", 3 * Minute);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    prompts.clear();
    opened.clear();
    answers = {mrYes};
    maker->outputs.clear();
    maker->ranges.clear();
    maker->afterPiece = [&] {
      if (maker->outputs.size() < 2) return;
      std::error_code ignored;
      if (c.removeTrip) std::filesystem::remove(UTF8Encode(trip), ignored);
      if (c.removeWalk) std::filesystem::remove(UTF8Encode(walk), ignored);
      if (c.removeFolder) std::filesystem::remove_all(out, ignored);
    };
    service = std::make_unique<FakeVideoService>(pki);
    UnicodeString status;
    const Integer result = Run([&](TUploadForm* form) {
      auto uploaded = form->Uploader().OnUploaded;
      form->Uploader().OnUploaded = [&, form, uploaded] {
        uploaded();
        status = form->lblStatus->Caption();
      };
    });
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, TUploadPrompt::Information);
    EXPECT_EQ(N(prompts[0].text), N(c.told));
    EXPECT_TRUE(opened.empty());
    if (!c.uploaded) {
      EXPECT_EQ(result, mrCancel);
      EXPECT_EQ(url, u"");
      EXPECT_TRUE(service->Requests().empty()) << "nothing goes up";
      continue;
    }
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(service->Held() == ReadAll(*c.uploaded));
    EXPECT_EQ(status, GetLangString(c.status));
  }
  maker->afterPiece = nullptr;
}

// The video changed under a running upload (while the service is slow to
// open it, or while a piece that dropped waits to go again): a file that
// cannot be read is no lost connection. The dialog never says it is trying
// again for it, nothing waits for it, the service is asked nothing more for
// it, and the end tells what became of it; another video made and still
// there goes up in its place.
TEST_F(YouTubeUploadFormTest, AVideoThatCannotBeReadDuringTheUploadIsNotToldAsALostConnection) {
  const UnicodeString trip = UTF8ToString(out) + u"/Trip[1].mp4";
  const UnicodeString walk = UTF8ToString(out) + u"/Walk[1].mp4";
  // Each runs on the service's thread or in the wait: failures show in what follows.
  const auto removeFolder = [this] {
    std::error_code ignored;
    std::filesystem::remove_all(out, ignored);
  };
  const auto removeVideo = [trip] {
    std::error_code ignored;
    std::filesystem::remove(UTF8Encode(trip), ignored);
  };
  const auto cutShort = [trip] {
    std::error_code ignored;
    std::filesystem::resize_file(UTF8Encode(trip), 100, ignored);
  };
  const UnicodeString tripRemoved = Format(GetLangString(u"INF_PieceRemoved"), {PieceLabel(u"Trip", 1), trip});
  const struct {
    const char* name;
    bool twoSlideshows;
    bool onOpening;  // while the service holds the opening; else in the wait after a dropped piece
    std::function<void()> change;
    UnicodeString told;  // the one box at the end
    TUploadPrompt kind;
    size_t waits;                 // only the genuine drop is waited for
    size_t requests;              // what the service is asked
    const UnicodeString* wentUp;  // nil: nothing
  } cases[] = {
      {"the folder removed while the service is slow to open", true, true, removeFolder,
       Format(GetLangString(u"INF_UploadVideosFolderGone"), {UTF8ToString(out)}), TUploadPrompt::Information, 0, 1,
       nullptr},
      {"the video removed while the service is slow to open", false, true, removeVideo,
       Format(GetLangString(u"INF_UploadVideoGone"), {trip}), TUploadPrompt::Information, 0, 1, nullptr},
      {"the video cut short while the service is slow to open", false, true, cutShort,
       GetLangString(u"INF_FailedUpload"), TUploadPrompt::YesNo, 0, 1, nullptr},
      {"the video removed while a dropped piece waits", false, false, removeVideo,
       Format(GetLangString(u"INF_UploadVideoGone"), {trip}), TUploadPrompt::Information, 1, 3, nullptr},
      {"the first of two videos removed while the service is slow to open", true, true, removeVideo,
       tripRemoved + u"\n\n" +
           Format(GetLangString(u"INF_PublishedInPlace"), {PieceLabel(u"Trip", 1), PieceLabel(u"Walk", 2)}),
       TUploadPrompt::Information, 0, 3, &walk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshProject());
    Slideshow(u"Trip", 2 * Minute);
    if (c.twoSlideshows) Slideshow(u"Walk", 3 * Minute);
    service = std::make_unique<FakeVideoService>(pki);
    if (c.onOpening) {
      service->Queue(Fault::Slow);
      service->whileSlow = c.change;
    } else {
      service->Queue(Fault::Pass);
      service->Queue(Fault::Drop);
    }
    prompts.clear();
    waits.clear();
    url.clear();
    answers = {mrNo};
    afterWait = c.onOpening ? nullptr : c.change;
    std::vector<std::string> shown;  // every status the upload showed
    const Integer result = Run([&](TUploadForm* form) {
      form->OnState = [&, form](TUploadForm::TState) { shown.push_back(N(form->lblStatus->Caption())); };
    });
    afterWait = nullptr;
    const auto reconnecting = std::count(shown.begin(), shown.end(), N(GetLangString(u"INF_UploadReconnecting")));
    EXPECT_EQ(reconnecting, c.onOpening ? 0 : 1);
    EXPECT_EQ(waits.size(), c.waits);
    EXPECT_EQ(service->Requests().size(), c.requests);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, c.kind);
    EXPECT_EQ(N(prompts[0].text), N(c.told));
    if (!c.wentUp) {
      EXPECT_EQ(result, mrCancel);
      EXPECT_EQ(url, u"");
      continue;
    }
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(service->Held() == ReadAll(*c.wentUp));
  }
}

TEST_F(YouTubeUploadFormTest, TokensAreRefreshedOnceThenSignInAgain) {
  Slideshow(u"Trip", 2 * Minute);
  // The stored token is stale: a refreshed one is taken.
  service->AcceptToken("token-2");
  refreshed = u"token-2";
  details.AccountId = u"uid-1";
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(signIns, 0);
  EXPECT_EQ(accounts, (std::vector<UnicodeString>{u"uid-1", u"refresh uid-1 at https://auth.test/token"}));
  EXPECT_EQ(service->Requests().back().Header("authorization"), "Bearer token-2");

  // The refresh is refused: the sign-in page, then the upload again.
  service = std::make_unique<FakeVideoService>(pki);
  service->AcceptToken("token-9");
  refreshed = u"";
  EXPECT_EQ(Run(), mrOk);
  EXPECT_TRUE(Prompted(u"INF_AuthorizedFailure", TUploadPrompt::Warning));
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(url, u"https://watch.test/v/vid42");
  EXPECT_EQ(service->Requests().back().Header("authorization"), "Bearer token-3");
}

TEST_F(YouTubeUploadFormTest, CancelMidTransferStopsIt) {
  Slideshow(u"Trip", 2 * Minute);
  service->Queue(Fault::Pass);
  service->Queue(Fault::Block);
  answers = {mrYes};
  EXPECT_EQ(Run([&](TUploadForm* form) {
              auto progress = form->Uploader().OnProgress;
              form->Uploader().OnProgress = [&, form, progress](Integer percent) {
                progress(percent);
                // The upload opened; its first piece is held up at the service.
                if (percent == 0 && service->blocked.Wait(10000)) form->btnOKOrCancel->Click();
              };
            }),
            mrCancel);
  // The movie is built: what Cancel stops is the upload, and it asks so.
  EXPECT_TRUE(Prompted(u"INF_UploadingHint", TUploadPrompt::YesNo));
  EXPECT_FALSE(Prompted(u"INF_BuildingHint", TUploadPrompt::YesNo));
  EXPECT_EQ(url, u"");
  service->Release();
  service->Stop();
  EXPECT_EQ(service->Requests().size(), 2u);
}

// An outage in the middle of the upload: while the service cannot be
// reached the dialog says so, its bars at what the service holds (not what
// was sent before the connection went); an outage for good ends saying
// what happened and that Publish goes on where the upload stopped.
TEST_F(YouTubeUploadFormTest, AnOutageIsShownWhileItLastsAndToldWhenItEndsTheUpload) {
  Slideshow(u"Trip", 2 * Minute);
  maker->pieceBytes = 20 << 20;
  const UnicodeString movie = UTF8ToString(out) + u"/Trip[1].mp4";
  const std::string reconnecting = N(GetLangString(u"INF_UploadReconnecting"));
  // Given up, the box tells what the service holds: asked once more at the
  // end, it holds the half piece that arrived before the drop (60 %, though
  // it confirmed only 40 %); when it cannot be asked, the 40 % it last
  // confirmed, said as such.
  const struct {
    const char* name;
    int lostTries;  // the piece that drops, then asks that find no service
    Integer result;
    size_t waits;
    const char16_t* held;  // how the box tells the share
    Integer percent;
  } cases[] = {{"the service comes back", 3, mrOk, 3, nullptr, 0},
               {"the service stays away", 11, mrCancel, 10, u"INF_UploadHeldNow", 60},
               {"the service stays away and cannot be asked", 12, mrCancel, 10, u"INF_UploadHeldConfirmed", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service = std::make_unique<FakeVideoService>(pki);
    service->Queue(Fault::Pass, 2);  // the upload opened, its first 8 MiB held
    service->Queue(Fault::Drop, c.lostTries);
    prompts.clear();
    std::vector<std::string> seen;  // the dialog at each wait: its status and step bar
    bool fits = true;               // the status whole on its line
    EXPECT_EQ(Run([&](TUploadForm* form) {
                form->OnState = [&, form](TUploadForm::TState state) {
                  if (state != TUploadForm::TState::Reconnecting) return;
                  seen.push_back(N(form->lblStatus->Caption()) + " " + std::to_string(form->pgbSub->Position()));
                  TBitmap bitmap;
                  bitmap.Canvas()->Font()->Assign(form->lblStatus->Font());
                  fits = fits && bitmap.Canvas()->TextWidth(form->lblStatus->Caption()) <= form->lblStatus->Width();
                };
              }),
              c.result);
    EXPECT_TRUE(fits);
    // Waits after each lost try but the last of an outage for good.
    EXPECT_EQ(seen, std::vector<std::string>(c.waits, reconnecting + " 40"));
    if (c.result == mrOk) {
      EXPECT_TRUE(service->Held() == ReadAll(movie));
      EXPECT_TRUE(prompts.empty());
    } else {
      EXPECT_TRUE(PromptedText(GaveUpText(u"INF_UploadConnectionLost", c.held, c.percent), TUploadPrompt::YesNo))
          << (prompts.empty() ? std::string() : N(prompts.back().text));
      EXPECT_EQ(url, u"");
    }
  }
}

// Publishing again builds no second copy: an unchanged project uses the
// movie made before, a changed one is built over it; a file of that name
// the user put there (or changed) is left alone and the movie takes the
// next numbered name, which later Publishes then use.
TEST_F(YouTubeUploadFormTest, PublishingAgainUsesTheMadeMovieAndNeverTheUsersFile) {
  Slideshow(u"Trip", 2 * Minute);
  const UnicodeString first = UTF8ToString(out) + u"/Trip[1].mp4";
  const UnicodeString numbered = UTF8ToString(out) + u"/Trip[1](1).mp4";
  const auto changeProject = [&] {
    TComPtr<ITimelineObj> slide;
    ASSERT_EQ(doc->GetCurrentMainTrack()->GetItem(0, slide.Put()), S_OK);
    ASSERT_EQ(slide->SetTimes(0, 3 * Minute), S_OK);
    doc->RelayoutMainTrack(-1);
  };
  const auto userFile = [&] { std::ofstream(UTF8Encode(first), std::ios::binary) << "the user's own movie"; };
  const struct {
    const char* step;
    std::function<void()> before;
    std::vector<UnicodeString> built;  // by this Publish
    UnicodeString uploaded;
    std::vector<std::string> folder;  // afterwards
  } steps[] = {
      {"the first Publish", nullptr, {first}, first, {"Trip[1].mp4"}},
      {"nothing changed", nullptr, {}, first, {"Trip[1].mp4"}},
      {"the project changed", changeProject, {first}, first, {"Trip[1].mp4"}},
      {"the user's file in its place", userFile, {numbered}, numbered, {"Trip[1](1).mp4", "Trip[1].mp4"}},
      {"nothing changed since", nullptr, {}, numbered, {"Trip[1](1).mp4", "Trip[1].mp4"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    if (step.before) step.before();
    maker->outputs.clear();
    service = std::make_unique<FakeVideoService>(pki);
    EXPECT_EQ(Run(), mrOk);
    EXPECT_EQ(maker->outputs, step.built);
    std::vector<std::string> files = nettest::ListFolder(out);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, step.folder);
    EXPECT_EQ(url, u"https://watch.test/v/vid42");
    EXPECT_TRUE(service->Held() == ReadAll(step.uploaded));
  }
  EXPECT_EQ(ReadAll(first), "the user's own movie");
}

// A movie is used again only while every file it was made from is as it
// was: a photo saved again from a picture editor (the project unchanged),
// or made unreadable, builds the movie again, so that the new picture goes
// up, or the build tells the photo, never the old movie.
TEST_F(YouTubeUploadFormTest, PublishingAgainAfterAPhotoChangedBuildsAgain) {
  const UnicodeString photo = folder.WSub(u"photo3.jpg");
  const auto writePicture = [&](std::uint8_t grey) {
    const encoded::Bytes jpeg = encoded::EncodeJpeg(64, 48, {}, [grey](int, std::uint8_t* row) {
      std::fill(row, row + 64 * 3, grey);
    });
    std::ofstream(UTF8Encode(photo), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                             static_cast<std::streamsize>(jpeg.size()));
  };
  writePicture(0x40);
  Slideshow(u"Trip", 2 * Minute);
  TComPtr<IPhoto> element;
  ASSERT_TRUE(CreatePhotoMedia(element, photo));
  const TComPtr<ITimelineObj> slide = element.As<ITimelineObj>();
  ASSERT_EQ(doc->GetCurrentMainTrack()->Add(slide.Get()), S_OK);
  ASSERT_EQ(slide->SetTimes(2 * Minute, 3 * Minute), S_OK);
  doc->RelayoutMainTrack(-1);
  const UnicodeString movie = UTF8ToString(out) + u"/Trip[1].mp4";
  const struct {
    const char* step;
    std::function<void()> before;
    bool built;
  } steps[] = {
      {"the first Publish", nullptr, true},
      {"nothing changed", nullptr, false},
      {"the photo saved again as another picture", [&] { writePicture(0xC0); }, true},
      {"nothing changed since", nullptr, false},
      {"the photo made unreadable", [&] { std::ofstream(UTF8Encode(photo), std::ios::binary) << "not a picture"; },
       true},
      {"the photo removed", [&] { std::filesystem::remove(UTF8Encode(photo)); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    if (step.before) step.before();
    maker->outputs.clear();
    service = std::make_unique<FakeVideoService>(pki);
    EXPECT_EQ(Run(), mrOk);
    EXPECT_EQ(maker->outputs, step.built ? std::vector<UnicodeString>{movie} : std::vector<UnicodeString>{});
  }
}

// An upload that stopped (the network gone for good, or the dialog closed)
// goes on where the service holds it on the next Publish of the unchanged
// project; other details make a new upload.
TEST_F(YouTubeUploadFormTest, AStoppedUploadGoesOnAtTheNextPublish) {
  Slideshow(u"Trip", 2 * Minute);
  const UnicodeString movie = UTF8ToString(out) + u"/Trip[1].mp4";
  // The transfer drops halfway and the service stays away (the drop and
  // ten errors make the five minutes of waits).
  const auto stopHalfway = [&] {
    service->Queue(Fault::Pass);
    service->Queue(Fault::Drop);
    service->Queue(Fault::ServerError, 10);
    EXPECT_EQ(Run(), mrCancel);
    // What the service holds, as it answered when asked at the end.
    const Integer percent = Integer(std::lround(service->Held().size() * 100.0 / ReadAll(movie).size()));
    EXPECT_TRUE(PromptedText(GaveUpText(u"INF_UploadServiceFailing", u"INF_UploadHeldNow", percent),
                             TUploadPrompt::YesNo));
    EXPECT_FALSE(service->Held().empty());
  };
  const auto requestsOf = [&](size_t from) {
    std::vector<std::string> seen;
    const auto requests = service->Requests();
    for (size_t i = from; i < requests.size(); ++i)
      seen.push_back(requests[i].method + (requests[i].Header("content-range").rfind("bytes */", 0) == 0 ? " ask" : ""));
    return seen;
  };
  stopHalfway();
  size_t from = service->Requests().size();
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(requestsOf(from), (std::vector<std::string>{"PUT ask", "PUT"})) << "taken up, not begun again";
  EXPECT_TRUE(service->Held() == ReadAll(movie));
  EXPECT_EQ(url, u"https://watch.test/v/vid42");
  EXPECT_EQ(maker->outputs.size(), 1u) << "the movie was built once";
  // The upload's address is kept where only the user can read it.
  EXPECT_EQ(std::filesystem::status(folder.Sub("config/published.json")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Uploaded: the next Publish is a new video.
  from = service->Requests().size();
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(requestsOf(from), (std::vector<std::string>{"POST", "PUT"}));

  stopHalfway();
  details.Title = u"Another title";
  from = service->Requests().size();
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(requestsOf(from), (std::vector<std::string>{"POST", "PUT"})) << "other details, a new upload";
  EXPECT_TRUE(service->Held() == ReadAll(movie));
}

// While the movie is built, Cancel asks about stopping the building.
TEST_F(YouTubeUploadFormTest, CancelWhileBuildingAsksAboutTheBuilding) {
  Slideshow(u"Trip", 2 * Minute);
  answers = {mrNo};
  EXPECT_EQ(Run([&](TUploadForm* form) {
              form->OnState = [&, form](TUploadForm::TState state) {
                if (state != TUploadForm::TState::Building) return;
                form->btnOKOrCancel->Click();  // No: the building goes on
              };
            }),
            mrOk);
  EXPECT_TRUE(Prompted(u"INF_BuildingHint", TUploadPrompt::YesNo));
  EXPECT_FALSE(Prompted(u"INF_UploadingHint", TUploadPrompt::YesNo));
}

// Esc is the dialog's Cancel, as in the program's other dialogs: pressed
// while the movie is built it asks the same question, and Yes ends the
// publish.
TEST_F(YouTubeUploadFormTest, EscWhileBuildingIsCancel) {
  Slideshow(u"Trip", 2 * Minute);
  answers = {mrYes};
  // The building lasts until the dialog stops it: the Esc is read while
  // the movie is still being made, however slow the machine.
  maker->holdUntilStopped = true;
  bool pressed = false;
  EXPECT_EQ(Run([&](TUploadForm* form) {
              form->OnState = [&](TUploadForm::TState state) {
                if (state != TUploadForm::TState::Building || pressed) return;
                pressed = true;
                vcltest::Key(VK_ESCAPE);  // to the button that has the focus, as a keyboard's
              };
            }),
            mrCancel);
  EXPECT_TRUE(Prompted(u"INF_BuildingHint", TUploadPrompt::YesNo));
}

// A refusal, or an answer that is not the service's, says what the service
// answered (its status and its own words when it gave any) and what the
// user can do; the bars stay at what went up.
TEST_F(YouTubeUploadFormTest, AFailedUploadSaysWhatTheServiceAnswered) {
  Slideshow(u"Trip", 2 * Minute);
  const UnicodeString todo = u"\n\n" + GetLangString(u"INF_UploadWhatToDo");
  const auto said = [](const char16_t* words) {
    return u" " + Format(GetLangString(u"INF_UploadServiceSaid"), {UnicodeString(words)});
  };
  const struct {
    const char* name;
    std::vector<Fault> script;
    std::string body;  // of the refusal
    UnicodeString text;
  } cases[] = {
      {"refused with the service's words", {Fault::Forbidden},
       R"({"error":{"code":403,"message":"The daily upload limit is reached."}})",
       Format(GetLangString(u"INF_UploadRefused"), {403}) + said(u"The daily upload limit is reached.") + todo},
      {"refused without words", {Fault::Pass, Fault::Forbidden}, "{}",
       Format(GetLangString(u"INF_UploadRefused"), {403}) + todo},
      {"a page where the upload should open", {Fault::Junk}, "",
       Format(GetLangString(u"INF_UploadUnusableAnswer"), {200}) + todo},
      {"a page where the video's id should be", {Fault::Pass, Fault::Junk}, "",
       Format(GetLangString(u"INF_UploadUnusableAnswer"), {200}) + todo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service = std::make_unique<FakeVideoService>(pki);
    service->forbiddenBody = c.body;
    for (Fault f : c.script) service->Queue(f);
    prompts.clear();
    Integer totalAtBox = -1;
    EXPECT_EQ(Run([&](TUploadForm* form) {
                onPrompt = [&, form](const UnicodeString&) { totalAtBox = form->pgbTotal->Position(); };
              }),
              mrCancel);
    onPrompt = nullptr;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(N(prompts[0].text), N(c.text));
    EXPECT_EQ(prompts[0].kind, TUploadPrompt::YesNo);
    EXPECT_EQ(totalAtBox, 50) << "built, nothing up";
    EXPECT_EQ(url, u"");
  }
}

// No piece built: the bars and the step line show where the building
// stopped, and a folder that went away while the movie was made is named,
// with what to do.
TEST_F(YouTubeUploadFormTest, NothingBuiltShowsNothingDoneAndNamesAGoneFolder) {
  Slideshow(u"Trip", 2 * Minute);
  maker->results = {MOVIEMAKER_E_FOLDERGONE};
  Integer subAtBox = -1, totalAtBox = -1;
  UnicodeString stepAtBox;
  EXPECT_EQ(Run([&](TUploadForm* form) {
              onPrompt = [&, form](const UnicodeString&) {
                subAtBox = form->pgbSub->Position();
                totalAtBox = form->pgbTotal->Position();
                stepAtBox = form->lblStatus->Caption();
              };
            }),
            mrCancel);
  EXPECT_EQ(N(stepAtBox), N(GetLangString(u"INF_ErrorConvertVideo"))) << "no success claimed behind the box";
  onPrompt = nullptr;
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(N(prompts[0].text), N(GetLangString(u"INF_NoPieceBuilt") + u"\n\n" +
                                  Format(GetLangString(u"INF_OutputFolderGone"), {UTF8ToString(out)})));
  // Where the building stopped (halfway through its only piece), not the
  // building's whole share as if the piece were made.
  EXPECT_EQ(totalAtBox, 25);
  EXPECT_LT(subAtBox, 100);
  EXPECT_TRUE(service->Requests().empty());
}

// ---- Look ------------------------------------------------------------------------------------------
// A control's box in its form's window coordinates.
TRect Box(TCustomForm* form, TControl* c) {
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  const TPoint p = c->ClientToScreen(TPoint(0, 0));
  return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + c->Width(), p.Y - wr.top + c->Height());
}

TEST_F(YouTubeUploadFormTest, LooksFinishedWhileBuildingAndUploading) {
  Slideshow(u"Trip", 2 * Minute);
  std::vector<std::string> probed;
  Run([&](TUploadForm* form) {
    form->OnState = [&, form](TUploadForm::TState state) {
      if (state != TUploadForm::TState::Building && state != TUploadForm::TState::Uploading) return;
      if (state == TUploadForm::TState::Uploading && form->pgbSub->Position() < 100) return;
      const std::string name = state == TUploadForm::TState::Building ? "building" : "uploading";
      if (std::find(probed.begin(), probed.end(), name) != probed.end()) return;
      probed.push_back(name);
      // Painted now, without handling what is queued behind this state.
      form->Repaint();
      const HWND top = form->Handle();
      // The logo: its red frame and white play mark.
      const TRect logo = Box(form, form->imgYou2BLogo);
      EXPECT_TRUE(controlstest::Near(vcltest::Pixel(top, logo.Left + 8, logo.Top + 30), 0xD93A32, 30))
          << std::hex << vcltest::Pixel(top, logo.Left + 8, logo.Top + 30);
      // The instruction, the step and the status are written.
      for (TControl* label : {static_cast<TControl*>(form->lblInstruction), static_cast<TControl*>(form->lblStep),
                              static_cast<TControl*>(form->lblStatus), static_cast<TControl*>(form->lblTotal)})
        EXPECT_FALSE(controlstest::InkBox(top, Box(form, label)).IsEmpty()) << name << " " << N(label->Name());
      // The step bar: empty while building starts, full once the piece went up.
      const TRect bar = Box(form, form->pgbSub);
      const DWORD left = vcltest::Pixel(top, bar.Left + 4, bar.Top + bar.Height() / 2);
      const DWORD right = vcltest::Pixel(top, bar.Right - 4, bar.Top + bar.Height() / 2);
      if (name == "building")
        EXPECT_TRUE(controlstest::Near(left, right, 4)) << std::hex << left << " " << right;
      else
        EXPECT_TRUE(controlstest::Near(left, right, 4) && !controlstest::Near(left, vcltest::Pixel(top, bar.Left + 4, bar.Top - 6), 20))
            << std::hex << left << " " << right;
      EXPECT_FALSE(controlstest::InkBox(top, Box(form, form->btnOKOrCancel)).IsEmpty());
      if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
        SaveWindowToPng(top, UTF8ToString(std::string(dir) + "/upload-" + name + ".png"));
    };
  });
  EXPECT_EQ(probed, (std::vector<std::string>{"building", "uploading"}));
}

// ---- Progress records ------------------------------------------------------------------------------
TEST_F(YouTubeUploadFormTest, UploaderRecordsBecomeNotifications) {
  TYouTubeUploaderEx uploader;
  std::vector<std::string> calls;
  uploader.OnProgress = [&](Integer p) { calls.push_back("progress " + std::to_string(p)); };
  uploader.OnUploaded = [&] { calls.push_back("uploaded"); };
  uploader.OnFailed = [&] { calls.push_back("failed"); };
  uploader.OnAuthorizationFailed = [&] { calls.push_back("authorization"); };
  const auto trouble = [](TUploadTrouble t) { return t == TUploadTrouble::NoAnswer ? "no answer " : "server error "; };
  uploader.OnRetrying = [&](TUploadTrouble t, Integer p) {
    calls.push_back(std::string("retrying ") + trouble(t) + std::to_string(p));
  };
  uploader.OnGaveUp = [&](TUploadTrouble t, Integer p) {
    calls.push_back(std::string("gave up ") + trouble(t) + std::to_string(p));
  };
  const struct {
    Word event, state;
    LPARAM percent;
    const char* call;  // nil: nothing
  } cases[] = {
      {1, 6, 0, "uploaded"},      {1, 3, 0, nullptr},   {2, 5, 42, "progress 42"}, {2, 3, 42, nullptr},
      {3, 0, 0, "failed"},        {5, 9, 0, "failed"},  {6, 0, 0, "authorization"}, {4, 6, 0, nullptr},
      {7, 6, 0, nullptr},
      {2, 7, 40, "retrying no answer 40"}, {2, 8, 12, "retrying server error 12"},
      {3, 7, 40, "gave up no answer 40"},  {3, 8, 12, "gave up server error 12"},
  };
  for (const auto& c : cases) {
    calls.clear();
    const WPARAM w = (WPARAM{c.event} << 16) | c.state;
    // Through the uploader's window, as the companion posts it.
    ASSERT_NE(uploader.Window(), nullptr);
    SendMessage(uploader.Window(), WM_UPLOAD_PROGRESS, w, c.percent);
    EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.event << "/" << c.state;
  }
  const struct {
    Cardinal done, all;
    Integer percent;
  } percents[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {9, 3, 100}, {0xFFFFFFFF, 0xFFFFFFFF, 100}};
  for (const auto& p : percents) {
    TYTProgressRecord r{};
    r.Done = p.done;
    r.All = p.all;
    EXPECT_EQ(TYouTubeUploaderEx::PercentOf(r), p.percent) << p.done << "/" << p.all;
  }
}

}  // namespace
