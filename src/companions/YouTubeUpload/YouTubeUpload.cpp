// The upload companion: the uploader object and its resumable transfer
// (the protocol is described in companions/include/YouTubeUpload.h).
#include "companions/include/YouTubeUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/net/GlobalUtils.h"
#include "core/net/HTTPClient.h"
#include "companions/YouTubeUpload/UploadJson.h"
#include "core/CompanionModule.h"
#include "core/net/VideoService.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::atomic<TYTLogProc> logProc{nullptr};

void Log(const UnicodeString& text) {
  if (TYTLogProc log = logProc.load()) log(text.c_str());
}

UnicodeString Text(const char16_t* text) { return text ? UnicodeString(text) : UnicodeString(); }

// How one request of the transfer ended.
enum class TOutcome {
  Answered,  // a whole response arrived: see the status
  Dropped,   // no response: connection refused, dropped, timed out
  Cancelled,
};

class TUploader final : public IYouTubeUploader {
public:
  ~TUploader() { Cancel(); }

  HRESULT SetCallback(void* owner, TYTProgressProc progress) noexcept override {
    owner_ = owner;
    progress_ = progress;
    return S_OK;
  }
  HRESULT SetDeveloperKey(const char16_t* applicationName, const char16_t* key) noexcept override {
    return CompanionGuard([&] {
      appName_ = Text(applicationName);
      clientId_ = Text(key);
      return S_OK;
    });
  }
  HRESULT SetAccessToken(const char16_t* token) noexcept override {
    return CompanionGuard([&] {
      std::lock_guard lock(mutex_);
      token_ = Text(token);
      return S_OK;
    });
  }
  HRESULT SetVideoFile(const char16_t* path) noexcept override { return Set(file_, path); }
  HRESULT SetCategory(const char16_t* term) noexcept override { return Set(details_.Category, term); }
  HRESULT SetTitle(const char16_t* text) noexcept override { return Set(details_.Title, text); }
  HRESULT SetDescription(const char16_t* text) noexcept override { return Set(details_.Description, text); }
  HRESULT SetTags(const char16_t* text) noexcept override { return Set(details_.Tags, text); }
  HRESULT SetPrivate(WordBool value) noexcept override {
    details_.Private = value != 0;
    return S_OK;
  }
  HRESULT SetServiceUrls(const char16_t* uploadUrl, const char16_t* watchUrl) noexcept override {
    return CompanionGuard([&] {
      uploadUrl_ = Text(uploadUrl);
      watchUrl_ = Text(watchUrl);
      return S_OK;
    });
  }
  HRESULT SetTokenRefresh(void* context, TYTRefreshProc refresh) noexcept override {
    refreshContext_ = context;
    refresh_ = refresh;
    return S_OK;
  }
  HRESULT SetRetryWait(void* context, TYTWaitProc wait) noexcept override {
    waitContext_ = context;
    wait_ = wait;
    return S_OK;
  }

  HRESULT SetResumeSession(const char16_t* session) noexcept override { return Set(resume_, session); }
  HRESULT GetSessionUrl(const char** url) noexcept override {
    if (!url) return E_POINTER;
    return CompanionGuard([&] {
      std::lock_guard lock(mutex_);
      sessionOut_ = session_;
      *url = sessionOut_.c_str();
      return S_OK;
    });
  }

  HRESULT GetLastAnswer(Integer* status, const char** message, WordBool* heldAnswered) noexcept override {
    if (!status || !message || !heldAnswered) return E_POINTER;
    return CompanionGuard([&] {
      std::lock_guard lock(mutex_);
      *status = lastStatus_;
      messageOut_ = lastMessage_;
      *message = messageOut_.c_str();
      *heldAnswered = heldAnswered_ ? WordTrue : WordFalse;
      return S_OK;
    });
  }

  HRESULT StartUpload() noexcept override {
    return CompanionGuard([&] {
      if (running_.load()) return E_UNEXPECTED;
      if (!StartsText(u"https://", uploadUrl_)) return E_INVALIDARG;
      if (thread_.joinable()) thread_.join();
      result_.clear();
      {
        std::lock_guard lock(mutex_);
        session_.clear();
        lastStatus_ = 0;
        lastMessage_.clear();
        heldAnswered_ = false;
      }
      cancel_.store(false);
      running_.store(true);
      thread_ = std::thread([this] { Run(); });
      return S_OK;
    });
  }

  HRESULT GetResultUrl(const char** url) noexcept override {
    if (!url) return E_POINTER;
    *url = running_.load() ? "" : result_.c_str();
    return S_OK;
  }

  HRESULT Cancel() noexcept override {
    {
      std::lock_guard lock(mutex_);
      cancel_.store(true);
      if (client_) client_->Stop();
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    return S_OK;
  }

private:
  HRESULT Set(UnicodeString& field, const char16_t* text) noexcept {
    return CompanionGuard([&] {
      field = Text(text);
      return S_OK;
    });
  }

  void Notify(Word event, Word state, Int64 done = 0, Int64 all = 0) {
    if (!progress_) return;
    // Both counts in a unit that keeps them within 32 bits.
    while (all > 0xFFFFFFFFLL) {
      all >>= 1;
      done >>= 1;
    }
    TYTProgressRecord record{};
    record.State = state;
    record.Event = event;
    record.Done = static_cast<Cardinal>(std::clamp<Int64>(done, 0, 0xFFFFFFFFLL));
    record.All = static_cast<Cardinal>(all);
    progress_(owner_, &record);
  }

  void OpenedSession(const UnicodeString& session) {
    std::lock_guard lock(mutex_);
    session_ = UTF8Encode(session);
  }

  UnicodeString Token() {
    std::lock_guard lock(mutex_);
    return token_;
  }

  // How a transfer ended; event 0: cancelled, nothing to tell.
  struct TEnd {
    Word event = 0;
    Word state = ytStateIdle;
    Int64 done = 0;
    Int64 all = 0;
  };
  static TEnd Ended(Word event) { return TEnd{event}; }

  // One request on the transfer's client; the body of the answer in body.
  TOutcome Send(THttpRequestSpec spec, AnsiString& body) {
    spec.Headers.insert(spec.Headers.begin(), {u"Authorization", u"Bearer " + Token()});
    TStringStream target;
    const bool ok = client_->Perform(spec, target);
    body = target.DataString();
    if (cancel_.load()) return TOutcome::Cancelled;
    {
      // What the service said, for the user when the transfer ends on it.
      std::lock_guard lock(mutex_);
      lastStatus_ = ok ? client_->StatusCode : 0;
      lastMessage_ = ok ? UTF8Encode(ExtractServiceMessage(body, client_->FindHeaderValue(u"Content-Type")))
                        : std::string();
    }
    return ok ? TOutcome::Answered : TOutcome::Dropped;
  }

  // The video is up: its watch address kept, the whole file told as held.
  TEnd Uploaded(const UnicodeString& id, Int64 size) {
    TVideoServiceSettings service;
    service.WatchURL = watchUrl_;
    result_ = UTF8Encode(service.WatchAddress(id));
    Notify(ytEventProgress, ytStateSending, size, size);
    Log(u"Upload: done");
    return TEnd{ytEventStatus, ytStateDone, size, size};
  }

  // The retries ran out. The service is asked once more what it holds of
  // the upload (when one was opened), so that the share told is what it
  // holds rather than the last it confirmed before the trouble: a piece it
  // took whose answer was lost counts too. Without an answer the last
  // confirmed share is told, and GetLastAnswer says so.
  TEnd GiveUp(Word trouble, const UnicodeString& session, Int64 offset, Int64 size) {
    if (!session.empty()) {
      THttpRequestSpec spec;
      spec.Method = u"PUT";
      spec.Url = session;
      spec.Headers = {{u"Content-Range", u"bytes */" + IntToStr(size)}};
      AnsiString body;
      const TOutcome outcome = Send(spec, body);
      if (outcome == TOutcome::Cancelled) return TEnd{};
      const Integer status = outcome == TOutcome::Answered ? client_->StatusCode : 0;
      if (status == 308) {
        const Int64 held = HeldUpTo(size);
        if (held >= 0) {
          offset = held;
          std::lock_guard lock(mutex_);
          heldAnswered_ = true;
        }
      } else if (status == 200 || status == 201) {
        // Everything had arrived: only its answer was lost.
        const UnicodeString id = ExtractVideoId(body);
        if (!id.empty()) return Uploaded(id, size);
      }
    }
    Log(u"Upload: giving up");
    return TEnd{ytEventFailed, trouble, offset, size};
  }

  // Waits before the next try; false when the transfer was cancelled.
  bool WaitBeforeTry(int tries, Cardinal ms) {
    Log(Format(u"Upload: try %d failed, next in %d ms", {tries, static_cast<Integer>(ms)}));
    if (wait_) {
      wait_(waitContext_, ms);
    } else {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return cancel_.load(); });
    }
    return !cancel_.load();
  }

  // The first byte the service does not hold yet, from a 308's Range
  // ("bytes=0-N" with N inside the file; none: nothing held). -1 when the
  // answer makes no sense for this file: any other form, another start, a
  // last byte past the file's end.
  Int64 HeldUpTo(Int64 size) const {
    const UnicodeString range = Trim(client_->FindHeaderValue(u"Range"));
    if (range.empty()) return 0;
    const UnicodeString prefix = u"bytes=0-";
    if (!StartsText(prefix, range)) return -1;
    const UnicodeString last = range.substr(prefix.size());
    if (!IsDigitText(last) || last.size() > 18) return -1;
    const Int64 next = StrToInt64(last) + 1;
    return next <= size ? next : -1;
  }

  void Run() {
    {
      std::lock_guard lock(mutex_);
      client_ = std::make_unique<THTTPClient>();
    }
    client_->UserAgent = appName_.empty() ? UnicodeString(u"Uploader") : appName_;
    client_->AcceptCompression = false;
    Notify(ytEventStatus, ytStateStarted);
    const TEnd end = Transfer();
    {
      std::lock_guard lock(mutex_);
      client_.reset();
    }
    // Not running any more before the last word: a new upload may start
    // from it.
    running_.store(false);
    if (end.event != 0) Notify(end.event, end.state, end.done, end.all);
  }

  // The size of the video when it can be opened for reading as a file of
  // its own; -1 otherwise.
  Int64 ReadableSize() const {
    if (file_.empty()) return -1;
    const int fd = ::open(UTF8Encode(file_).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return file ? static_cast<Int64>(st.st_size) : -1;
  }

  TEnd Transfer() {
    const Int64 size = ReadableSize();
    if (size <= 0) {
      Log(u"Upload: the video file cannot be read");
      return Ended(ytEventFileError);
    }
    // An upload opened by an earlier transfer is asked what it holds first.
    UnicodeString session = StartsText(u"https://", resume_) ? resume_ : UnicodeString();  // the upload's own address
    Int64 offset = 0;                  // the first byte the service does not hold
    bool askHeld = !session.empty();   // ask what the service holds before sending more
    if (!session.empty()) OpenedSession(session);
    bool refreshed = false;  // the token was renewed since the last accepted request
    int tries = 0;           // failed tries in a row
    Cardinal waited = 0;     // the waits since the service last took more
    int heldAsks = 0;        // asks in a row answered "all held" without a final answer
    // Progress is what the service confirmed: told when it opens the
    // upload, after each answer saying what it holds, and at the end.
    const auto tellHeld = [&] { Notify(ytEventProgress, ytStateSending, offset, size); };
    for (;;) {
      if (cancel_.load()) return TEnd{};
      THttpRequestSpec spec;
      const bool starting = session.empty();
      if (starting) {
        spec.Method = u"POST";
        spec.Url = uploadUrl_;
        spec.ContentType = u"application/json; charset=UTF-8";
        spec.Body = UploadMetadataJson(details_);
        spec.Headers = {{u"X-Upload-Content-Length", IntToStr(size)}, {u"X-Upload-Content-Type", u"video/mp4"}};
        if (!clientId_.empty()) spec.Headers.push_back({u"X-Client-Id", clientId_});
      } else if (askHeld) {
        spec.Method = u"PUT";
        spec.Url = session;
        spec.Headers = {{u"Content-Range", u"bytes */" + IntToStr(size)}};
      } else {
        const Int64 length = std::min(YTChunkSize, size - offset);
        spec.Method = u"PUT";
        spec.Url = session;
        spec.ContentType = u"video/mp4";
        spec.BodyFile = file_;
        spec.BodyOffset = offset;
        spec.BodyLength = length;
        spec.Headers = {{u"Content-Range", Format(u"bytes %d-%d/%d", {offset, offset + length - 1, size})}};
      }
      AnsiString body;
      const TOutcome outcome = Send(spec, body);
      if (outcome == TOutcome::Cancelled) return TEnd{};
      const Integer status = outcome == TOutcome::Answered ? client_->StatusCode : 0;
      if (outcome == TOutcome::Dropped || status >= 500) {
        // A video that cannot be read as it was when the transfer started
        // (removed, with its folder or alone, cut short, closed to reading)
        // cannot be sent, however often it is tried: a request that failed
        // on it is no lost connection, and nor is any trouble after it.
        if (ReadableSize() != size) {
          Log(u"Upload: the video file cannot be read any more");
          return Ended(ytEventFileError);
        }
        Log(Format(u"Upload: %s failed (%d)", {spec.Method, status}));
        const Word trouble = outcome == TOutcome::Dropped ? ytStateNoAnswer : ytStateServerError;
        ++tries;
        if (waited >= YTRetrySpanMs) return GiveUp(trouble, starting ? UnicodeString() : session, offset, size);
        const Cardinal ms = std::min<Cardinal>(YTFirstRetryWaitMs << std::min(tries - 1, 16), YTLongestRetryWaitMs);
        waited += ms;
        Notify(ytEventProgress, trouble, offset, size);
        if (!WaitBeforeTry(tries, ms)) return TEnd{};
        askHeld = !starting;
        continue;
      }
      if (askHeld && (status == 404 || status == 410)) {
        Log(u"Upload: the service no longer knows the upload; starting afresh");
        session.clear();
        askHeld = false;
        offset = 0;
        continue;
      }
      if (status == 401) {
        // Once per refusal: a new token that is refused too ends the transfer.
        if (refreshed || !refresh_ || refresh_(refreshContext_, this) == 0) {
          Log(u"Upload: the access token was refused");
          return Ended(ytEventAuthFailed);
        }
        refreshed = true;
        continue;
      }
      refreshed = false;
      if (starting) {
        const UnicodeString location = client_->FindHeaderValue(u"Location");
        if ((status != 200 && status != 201) || !StartsText(u"https://", location)) {
          Log(Format(u"Upload: the service refused the upload (%d)", {status}));
          return Ended(ytEventFailed);
        }
        session = location;
        OpenedSession(session);
        tries = 0;
        waited = 0;
        tellHeld();
        continue;
      }
      if (status == 200 || status == 201) {
        const UnicodeString id = ExtractVideoId(body);
        if (id.empty()) {
          Log(u"Upload: the service's answer names no video");
          return Ended(ytEventFailed);
        }
        return Uploaded(id, size);
      }
      if (status == 308) {
        const Int64 held = HeldUpTo(size);
        if (held < 0) {
          Log(u"Upload: the service answered a range it cannot hold");
          return Ended(ytEventFailed);
        }
        // A try counts as answered once the service holds more than before.
        if (held > offset || !askHeld) {
          tries = 0;
          waited = 0;
        }
        offset = held;
        askHeld = false;
        tellHeld();
        if (offset == size) {
          // Everything held but no final answer: there is nothing left to
          // send (an empty range cannot be written), so ask again.
          if (++heldAsks >= YTMaxHeldAsks) {
            Log(u"Upload: the service holds the whole file but does not end the upload");
            return Ended(ytEventFailed);
          }
          askHeld = true;
        }
        continue;
      }
      Log(Format(u"Upload: the service refused the upload (%d)", {status}));
      return Ended(ytEventFailed);
    }
  }

  void* owner_ = nullptr;
  TYTProgressProc progress_ = nullptr;
  void* refreshContext_ = nullptr;
  TYTRefreshProc refresh_ = nullptr;
  void* waitContext_ = nullptr;
  TYTWaitProc wait_ = nullptr;
  UnicodeString appName_;
  UnicodeString clientId_;
  UnicodeString uploadUrl_;
  UnicodeString watchUrl_;
  UnicodeString file_;
  UnicodeString resume_;
  TUploadDetails details_;
  std::string result_;

  std::mutex mutex_;  // token_, client_ (against Cancel), session_, the default wait
  std::string session_;     // the upload's address once opened
  std::string sessionOut_;  // GetSessionUrl's answer
  Integer lastStatus_ = 0;    // of the service's last answer; 0: the last request got none
  std::string lastMessage_;   // the service's own words in it
  std::string messageOut_;    // GetLastAnswer's answer
  bool heldAnswered_ = false; // the share a give-up told was answered by the service
  std::condition_variable wake_;
  UnicodeString token_;
  std::unique_ptr<THTTPClient> client_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT YTCreateUploader(IYouTubeUploader** uploader) noexcept {
  if (!uploader) return E_POINTER;
  *uploader = nullptr;
  return CompanionGuard([&] {
    *uploader = new TUploader();
    return S_OK;
  });
}

LUMIVO_COMPANION_EXPORT void YTSetLogFunction(TYTLogProc log) noexcept { logProc.store(log); }

LUMIVO_COMPANION_EXPORT void YTDestroyUploader(IYouTubeUploader* uploader) noexcept {
  delete static_cast<TUploader*>(uploader);
}
