// The upload companion against the in-process service: the resumable
// transfer in 8-MiB pieces, resuming where the service says after a drop
// and in a later transfer, progress as the service confirms it, the token
// refreshed once after a 401, the tries and their waits, Cancel, and the
// texts of the protocol.
#include "companions/include/YouTubeUpload.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/SSLInterface.h"
#include "TestSupport.h"
#include "companions/YouTubeUpload/FakeVideoService.h"
#include "companions/YouTubeUpload/UploadJson.h"
#include "core/ComMgr.h"

using namespace nettest;
using namespace yttest;

namespace {

UnicodeString W(const std::string& s) { return UTF8ToString(s); }

// A file of size bytes whose every byte tells its place.
std::string MakeVideo(const testsupport::TTempFolder& dir, long long size) {
  std::string data(static_cast<size_t>(size), '\0');
  for (long long i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  std::ofstream(dir.Sub("movie.mp4"), std::ios::binary).write(data.data(), static_cast<std::streamsize>(size));
  return data;
}

// The module, one uploader, and what it reported.
class Uploader {
public:
  Uploader() {
    module_ = ::dlopen(UTF8Encode(ComMgrProgramFolder() + YouTubeUploadModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) return;
    create_ = reinterpret_cast<TYTCreateUploaderProc>(::dlsym(module_, YTCreateUploaderExportName));
    destroy_ = reinterpret_cast<TYTDestroyUploaderProc>(::dlsym(module_, YTDestroyUploaderExportName));
    if (create_) create_(&object);
    if (object) {
      object->SetCallback(this, [](void* owner, const TYTProgressRecord* r) {
        auto* self = static_cast<Uploader*>(owner);
        std::lock_guard lock(self->mutex_);
        self->records.push_back(*r);
        self->changed_.notify_all();
      });
      object->SetRetryWait(this, [](void* owner, Cardinal ms) {
        auto* self = static_cast<Uploader*>(owner);
        std::lock_guard lock(self->mutex_);
        self->waits.push_back(ms);
      });
      object->SetTokenRefresh(this, [](void* owner, IYouTubeUploader* u) -> Integer {
        auto* self = static_cast<Uploader*>(owner);
        ++self->refreshes;
        if (self->newToken.empty()) return 0;
        u->SetAccessToken(W(self->newToken).c_str());
        return 1;
      });
    }
  }
  ~Uploader() {
    if (object) destroy_(object);
    if (module_) ::dlclose(module_);
  }

  void Start(const std::string& uploadUrl, const std::string& file, const std::string& token = "token-1") {
    object->SetDeveloperKey(u"Lumivo", u"client-7");
    object->SetAccessToken(W(token).c_str());
    object->SetVideoFile(W(file).c_str());
    object->SetCategory(u"22");
    object->SetTitle(u"Summer \"trip\"");
    object->SetDescription(u"Line one\nline two");
    object->SetTags(u"beach, sea,,family ");
    object->SetPrivate(WordTrue);
    object->SetServiceUrls(W(uploadUrl).c_str(), u"https://watch.test/v/{id}");
    ASSERT_EQ(object->StartUpload(), S_OK);
  }
  // The last event, once the transfer has ended (bounded wait).
  Word Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return Ended(); });
    return Ended() ? records.back().Event : Word(0);
  }
  std::string Result() {
    const char* url = nullptr;
    object->GetResultUrl(&url);
    return url ? url : "";
  }
  std::string Session() {
    const char* url = nullptr;
    object->GetSessionUrl(&url);
    return url ? url : "";
  }
  std::vector<Cardinal> Waits() {
    std::lock_guard lock(mutex_);
    return waits;
  }
  struct TAnswer {
    Integer status = 0;
    std::string message;
    bool heldAnswered = false;
  };
  TAnswer LastAnswer() {
    TAnswer answer;
    const char* message = nullptr;
    WordBool held = WordFalse;
    EXPECT_EQ(object->GetLastAnswer(&answer.status, &message, &held), S_OK);
    answer.message = message ? message : "";
    answer.heldAnswered = held != 0;
    return answer;
  }

  IYouTubeUploader* object = nullptr;
  std::vector<TYTProgressRecord> records;
  std::vector<Cardinal> waits;
  std::atomic<int> refreshes{0};
  std::string newToken;

private:
  bool Ended() const {
    if (records.empty()) return false;
    const auto& r = records.back();
    return r.Event == ytEventFailed || r.Event == ytEventFileError || r.Event == ytEventAuthFailed ||
           (r.Event == ytEventStatus && r.State == ytStateDone);
  }
  void* module_ = nullptr;
  TYTCreateUploaderProc create_ = nullptr;
  TYTDestroyUploaderProc destroy_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
};

class YouTubeUploadTest : public ::testing::Test {
protected:
  void SetUp() override { SetSSLTrustStore(W(pki.CaFile()), u""); }
  void TearDown() override { SetSSLTrustStore(u"", u""); }
  std::vector<std::string> Ranges() {
    std::vector<std::string> ranges;
    for (const Request& r : service.Requests())
      ranges.push_back(r.method + " " + r.Header("content-range"));
    return ranges;
  }
  TestPki pki;
  FakeVideoService service{pki};
  testsupport::TTempFolder dir;
};

constexpr long long MiB = 1 << 20;

TEST_F(YouTubeUploadTest, WholeFileGoesUpInPiecesAndAnswersTheWatchAddress) {
  const long long size = 20 * MiB + 123;
  const std::string video = MakeVideo(dir, size);
  Uploader up;
  ASSERT_NE(up.object, nullptr);
  up.Start(service.UploadUrl(), dir.Sub("movie.mp4"));
  ASSERT_EQ(up.Finish(), ytEventStatus);
  EXPECT_EQ(up.Result(), "https://watch.test/v/vid42");
  EXPECT_TRUE(service.Held() == video);
  const std::string n = std::to_string(size);
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"POST ", "PUT bytes 0-8388607/" + n,
                                                "PUT bytes 8388608-16777215/" + n,
                                                "PUT bytes 16777216-" + std::to_string(size - 1) + "/" + n}));
  const Request post = service.Requests()[0];
  EXPECT_EQ(post.path, "/upload?part=snippet");
  EXPECT_EQ(post.Header("authorization"), "Bearer token-1");
  EXPECT_EQ(post.Header("x-upload-content-length"), n);
  EXPECT_EQ(post.Header("x-client-id"), "client-7");
  EXPECT_EQ(post.Header("user-agent"), "Lumivo");
  EXPECT_EQ(post.body,
            "{\"snippet\":{\"title\":\"Summer \\\"trip\\\"\",\"description\":\"Line one\\nline two\","
            "\"tags\":[\"beach\",\"sea\",\"family\"],\"categoryId\":\"22\"},\"status\":{\"privacyStatus\":\"private\"}}");
  // Started, progress rising to all, done.
  ASSERT_GE(up.records.size(), 3u);
  EXPECT_EQ(up.records.front().Event, ytEventStatus);
  EXPECT_EQ(up.records.front().State, ytStateStarted);
  Cardinal last = 0;
  for (size_t i = 1; i + 1 < up.records.size(); ++i) {
    EXPECT_EQ(up.records[i].Event, ytEventProgress);
    EXPECT_EQ(up.records[i].State, ytStateSending);
    EXPECT_EQ(up.records[i].All, static_cast<Cardinal>(size));
    EXPECT_GE(up.records[i].Done, last);
    last = up.records[i].Done;
  }
  EXPECT_EQ(last, static_cast<Cardinal>(size));
  EXPECT_TRUE(up.Waits().empty());
}

TEST_F(YouTubeUploadTest, DropMidFileResumesWhereTheServiceSays) {
  const long long size = 20 * MiB;
  const std::string video = MakeVideo(dir, size);
  Uploader up;
  // The POST fails once; then the first PUT goes through and the second
  // drops with half of its bytes held.
  service.Queue(Fault::ServerError);
  service.Queue(Fault::Pass, 2);
  service.Queue(Fault::Drop);
  up.Start(service.UploadUrl(), dir.Sub("movie.mp4"));
  ASSERT_EQ(up.Finish(), ytEventStatus);
  EXPECT_TRUE(service.Held() == video);
  const std::string n = std::to_string(size);
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"POST ", "POST ", "PUT bytes 0-8388607/" + n,
                                                "PUT bytes 8388608-16777215/" + n, "PUT bytes */" + n,
                                                "PUT bytes 12582912-20971519/" + n}));
  EXPECT_EQ(up.Waits(), (std::vector<Cardinal>{1000, 1000}));
  EXPECT_EQ(up.Result(), "https://watch.test/v/vid42");
}

// Progress is what the service says it holds, never what was handed to
// the connection; each wait after a failed try is told with its trouble
// and what the service holds, and so is the giving up.
TEST_F(YouTubeUploadTest, ProgressIsWhatTheServiceHolds) {
  const long long size = 20 * MiB;
  MakeVideo(dir, size);
  const auto told = [](const Uploader& up) {
    std::vector<std::string> seen;
    for (const TYTProgressRecord& r : up.records)
      if (r.Event == ytEventProgress || r.Event == ytEventFailed)
        seen.push_back(std::to_string(r.Event) + "/" + std::to_string(r.State) + " " + std::to_string(r.Done / MiB));
    return seen;
  };
  {
    SCOPED_TRACE("a drop, then the service is back");
    Uploader up;
    // The second piece drops with half of it held; the next ask meets a
    // server error before the service answers again.
    service.Queue(Fault::Pass, 2);
    service.Queue(Fault::Drop);
    service.Queue(Fault::ServerError);
    up.Start(service.UploadUrl(), dir.Sub("movie.mp4"));
    ASSERT_EQ(up.Finish(), ytEventStatus);
    EXPECT_EQ(told(up), (std::vector<std::string>{"2/5 0", "2/5 8", "2/7 8", "2/8 8", "2/5 12", "2/5 20"}));
  }
  // Giving up, the service is asked once more: the half piece it took
  // before the drop counts, though it never confirmed it. When that last
  // question gets no answer either, the last confirmed share is told, and
  // the uploader says that it is only that.
  const struct {
    const char* name;
    int errors;  // server errors after the drop
    std::string gaveUp;
    bool heldAnswered;
  } away[] = {
      {"the service stays away, then answers the last question", 10, "3/8 12", true},
      {"the service stays away, the last question too", 11, "3/8 8", false},
  };
  for (const auto& c : away) {
    SCOPED_TRACE(c.name);
    FakeVideoService fake(pki);
    fake.Queue(Fault::Pass, 2);
    fake.Queue(Fault::Drop);
    fake.Queue(Fault::ServerError, c.errors);
    Uploader up;
    up.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
    ASSERT_EQ(up.Finish(), ytEventFailed);
    std::vector<std::string> expected = {"2/5 0", "2/5 8", "2/7 8"};
    expected.insert(expected.end(), 9, "2/8 8");
    expected.push_back(c.gaveUp);  // gave up after server errors
    EXPECT_EQ(told(up), expected);
    EXPECT_EQ(up.LastAnswer().heldAnswered, c.heldAnswered);
  }
}

// A transfer that ends on the service's answer keeps what it answered: its
// status and its own words, for the user to be told.
TEST_F(YouTubeUploadTest, TheLastAnswerIsKept) {
  MakeVideo(dir, 1000);
  const struct {
    const char* name;
    std::vector<Fault> script;
    std::string body;  // of a refusal
    Integer status;
    std::string message;
  } cases[] = {
      {"a refusal with the service's words", {Fault::Pass, Fault::Forbidden},
       R"({"error":{"code":403,"message":"The quota is used up.","errors":[{"reason":"quotaExceeded"}]}})", 403,
       "The quota is used up."},
      {"a refusal without words", {Fault::Forbidden}, "{}", 403, ""},
      {"an answer without the upload's address", {Fault::NoLocation}, "", 200, ""},
      {"a page instead of the service's answer", {Fault::Junk}, "", 200, ""},
      {"a page instead of the video's id", {Fault::Pass, Fault::Junk}, "", 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVideoService fake(pki);
    fake.forbiddenBody = c.body;
    for (Fault f : c.script) fake.Queue(f);
    Uploader up;
    up.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
    EXPECT_EQ(up.Finish(), ytEventFailed);
    const auto answer = up.LastAnswer();
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.message, c.message);
  }
  // A new transfer forgets the last one's answer.
  FakeVideoService fake(pki);
  Uploader up;
  fake.Queue(Fault::Forbidden);
  up.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
  ASSERT_EQ(up.Finish(), ytEventFailed);
  up.records.clear();
  up.Start(fake.UploadUrl(), dir.Sub("missing.mp4"));
  ASSERT_EQ(up.Finish(), ytEventFileError);
  EXPECT_EQ(up.LastAnswer().status, 0);
}

struct FailureCase {
  const char* name;
  std::vector<Fault> script;
  std::string accepted;  // the token the service takes
  std::string newToken;  // what the refresher gives; empty: refused
  Word event;            // how the transfer ends
  std::vector<Cardinal> waits;
  int refreshes;
  size_t requests;
};

TEST_F(YouTubeUploadTest, FailuresEndOrRecoverAsTheyShould) {
  // Waits double from a second up to a minute; the transfer fails once they
  // add up to five minutes without the service taking more.
  const std::vector<Cardinal> fiveMinutes = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000};
  const auto errors = [](int n) {
    std::vector<Fault> script{Fault::Pass};
    script.insert(script.end(), static_cast<size_t>(n), Fault::ServerError);
    return script;
  };
  const std::vector<FailureCase> cases = {
      // ... and one last question of what the service holds.
      {"server errors for five minutes", errors(11), "token-1", "", ytEventFailed, fiveMinutes, 0, 13},
      {"four server errors, then it goes on", errors(4), "token-1", "", ytEventStatus, {1000, 2000, 4000, 8000}, 0, 7},
      {"ten server errors, then it goes on", errors(10), "token-1", "", ytEventStatus, fiveMinutes, 0, 13},
      {"a 401 refreshes and repeats", {}, "token-2", "token-2", ytEventStatus, {}, 1, 3},
      {"a refused refresh", {Fault::Pass, Fault::Unauthorized}, "token-1", "", ytEventAuthFailed, {}, 1, 2},
      {"the new token refused too", {}, "token-0", "token-2", ytEventAuthFailed, {}, 1, 2},
      {"a refusal other than 401", {Fault::Pass, Fault::Forbidden}, "token-1", "", ytEventFailed, {}, 0, 2},
      {"no upload address in the answer", {Fault::NoLocation}, "token-1", "", ytEventFailed, {}, 0, 1},
  };
  const std::string video = MakeVideo(dir, 1000);
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVideoService fake(pki);
    fake.AcceptToken(c.accepted);
    for (Fault f : c.script) fake.Queue(f);
    Uploader up;
    up.newToken = c.newToken;
    up.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
    EXPECT_EQ(up.Finish(), c.event);
    EXPECT_EQ(up.Waits(), c.waits);
    EXPECT_EQ(up.refreshes.load(), c.refreshes);
    const auto requests = fake.Requests();
    EXPECT_EQ(requests.size(), c.requests);
    if (c.event == ytEventStatus) {
      EXPECT_TRUE(fake.Held() == video);
      if (c.refreshes > 0) {
        EXPECT_EQ(requests.back().Header("authorization"), "Bearer token-2");
      }
    } else {
      EXPECT_EQ(up.Result(), "");
    }
  }
}

// A status answer's range is checked against the file: only "bytes=0-N"
// inside it is taken, and a range holding the whole file without a final
// answer makes the uploader ask again, never send an empty range.
TEST_F(YouTubeUploadTest, OddRangesNeverMakeAMalformedRequest) {
  MakeVideo(dir, 1000);
  const std::vector<std::string> firstTwo = {"POST ", "PUT bytes 0-999/1000"};
  struct Case {
    const char* range;
    Word event;
    std::vector<std::string> ranges;
  } cases[] = {
      {"bytes=5-9", ytEventFailed, firstTwo},
      {"bytes=-9", ytEventFailed, firstTwo},
      {"bytes=0-1000", ytEventFailed, firstTwo},
      {"bytes=0-9, 20-29", ytEventFailed, firstTwo},
      {"bytes=0-999", ytEventStatus, {"POST ", "PUT bytes 0-999/1000", "PUT bytes */1000", "PUT bytes 0-999/1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    FakeVideoService fake(pki);
    fake.oddRange = c.range;
    fake.Queue(Fault::Pass);
    fake.Queue(Fault::OddRange);
    Uploader up;
    up.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
    EXPECT_EQ(up.Finish(), c.event);
    std::vector<std::string> ranges;
    for (const Request& r : fake.Requests()) ranges.push_back(r.method + " " + r.Header("content-range"));
    EXPECT_EQ(ranges, c.ranges);
  }
}

TEST_F(YouTubeUploadTest, CancelStopsTheTransferAndReportsNothingMore) {
  MakeVideo(dir, 3 * MiB);
  Uploader up;
  service.Queue(Fault::Pass);
  service.Queue(Fault::Block);
  up.Start(service.UploadUrl(), dir.Sub("movie.mp4"));
  ASSERT_TRUE(service.blocked.Wait(10000));
  EXPECT_EQ(up.object->Cancel(), S_OK);
  service.Release();
  service.Stop();
  EXPECT_EQ(service.Requests().size(), 2u);
  for (const auto& r : up.records) {
    EXPECT_NE(r.Event, ytEventFailed);
    EXPECT_FALSE(r.Event == ytEventStatus && r.State == ytStateDone);
  }
  EXPECT_EQ(up.Result(), "");
}

// An upload stopped after its first piece is taken up by a later transfer
// (another uploader, as on the next Publish) from where the service holds
// it; an upload the service no longer knows starts afresh.
TEST_F(YouTubeUploadTest, AStoredUploadIsResumed) {
  const long long size = 12 * MiB;
  const std::string video = MakeVideo(dir, size);
  const std::string n = std::to_string(size);
  const std::string rest = "PUT bytes 8388608-" + std::to_string(size - 1) + "/" + n;
  struct Case {
    const char* name;
    Fault ask;  // how the service answers the first question of the new transfer
    std::vector<std::string> ranges;
  } cases[] = {
      {"the service holds the first piece", Fault::Pass, {"PUT bytes */" + n, rest}},
      {"the service no longer knows it", Fault::Gone,
       {"PUT bytes */" + n, "POST ", "PUT bytes 0-8388607/" + n, rest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVideoService fake(pki);
    std::string session;
    {
      Uploader first;
      EXPECT_EQ(first.Session(), "");
      fake.Queue(Fault::Pass, 2);
      fake.Queue(Fault::Block);
      first.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
      ASSERT_TRUE(fake.blocked.Wait(10000));
      session = first.Session();
      EXPECT_EQ(session, fake.SessionUrl());
      first.object->Cancel();
      fake.Release();
    }
    const size_t before = fake.Requests().size();
    fake.Queue(c.ask);
    Uploader next;
    next.object->SetResumeSession(W(session).c_str());
    next.Start(fake.UploadUrl(), dir.Sub("movie.mp4"));
    ASSERT_EQ(next.Finish(), ytEventStatus);
    EXPECT_TRUE(fake.Held() == video);
    std::vector<std::string> ranges;
    const auto requests = fake.Requests();
    for (size_t i = before; i < requests.size(); ++i)
      ranges.push_back(requests[i].method + " " + requests[i].Header("content-range"));
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(next.Result(), "https://watch.test/v/vid42");
  }
}

TEST_F(YouTubeUploadTest, RefusedBeforeAnythingIsSent) {
  Uploader up;
  // Plain http is never an upload address.
  up.object->SetServiceUrls(u"http://localhost/upload", u"");
  EXPECT_EQ(up.object->StartUpload(), E_INVALIDARG);
  // A file that is not there.
  up.Start(service.UploadUrl(), dir.Sub("missing.mp4"));
  EXPECT_EQ(up.Finish(), ytEventFileError);
  EXPECT_TRUE(service.Requests().empty());
}

TEST(UploadTexts, VideoIdOfTheAnswer) {
  const struct {
    const char* json;
    const char* id;
  } cases[] = {
      {R"({"kind":"video","id":"abc-1_Z"})", "abc-1_Z"},
      {R"( { "snippet" : {"id":"inner", "tags":["id","x"]}, "id" : "outer" } )", "outer"},
      {R"({"snippet":{"id":"inner"}})", ""},
      {R"(["id","x"])", ""},
      {R"({"id":5})", ""},
      {R"({"id":"unterminated)", ""},
      {"<html>502</html>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8Encode(ExtractVideoId(c.json)), c.id) << c.json;
}

TEST(UploadTexts, TheServicesOwnWords) {
  const std::string longText(400, 'x');
  const struct {
    std::string body;
    const char16_t* type;
    std::string words;
  } cases[] = {
      {R"({"error":{"code":400,"message":"The title is too long."}})", u"application/json", "The title is too long."},
      {R"({"error":"invalid_grant","error_description":"Token has\nbeen revoked."})", u"application/json",
       "Token has been revoked."},
      {R"({"error":"forbidden"})", u"application/json", "forbidden"},
      {R"({"message":"Slow down"})", u"", "Slow down"},
      {R"({"id":"v1"})", u"application/json", ""},
      {R"(["error"])", u"application/json", ""},
      {"try later\r\nsecond line", u"text/plain; charset=utf-8", "try later"},
      {"<html><body>Bad gateway</body></html>", u"text/html", ""},
      {"not json", u"", ""},
      {"{\"message\":\"" + longText + "\"}", u"", std::string(300, 'x') + "\u2026"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UTF8Encode(ExtractServiceMessage(c.body, c.type)), c.words) << c.body;
}

}  // namespace
