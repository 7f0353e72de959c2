// The upload companion's uploader with its message window (TYouTubeUploaderEx).
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "output/YouTubeUpload.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Controls.h"

namespace {
// The companion's log lines go nowhere: they may name the upload's address.
void SilentLog(const char16_t*) {}

// Anything but a server error maps to NoAnswer, so Dispatch checks that the state is one of the
// two before it calls this.
TUploadTrouble TroubleOf(Word state) {
  return state == ytStateServerError ? TUploadTrouble::ServerError : TUploadTrouble::NoAnswer;
}
}  // namespace

// Failure leaves no exception behind, only a log line and an object without an uploader. The other
// methods test uploader_ and then do nothing or return an empty result, and StartUpload returns
// false.
TYouTubeUploaderEx::TYouTubeUploaderEx() {
  const AnsiString path = UTF8Encode(ComMgrProgramFolder() + YouTubeUploadModuleName);
  module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    // dlerror may return null and clears its text once read, so it is called a single time and
    // kept.
    const char* why = ::dlerror();
    LogCallError(u"Load the upload module: " + (why ? UTF8ToString(why) : UnicodeString(u"unknown")));
    return;
  }
  const auto create = reinterpret_cast<TYTCreateUploaderProc>(::dlsym(module_, YTCreateUploaderExportName));
  const auto setLog = reinterpret_cast<TYTSetLogFunctionProc>(::dlsym(module_, YTSetLogFunctionExportName));
  destroy_ = reinterpret_cast<TYTDestroyUploaderProc>(::dlsym(module_, YTDestroyUploaderExportName));
  // The order of the tests matters: create runs only once destroy_ is known, so no uploader is
  // made that could not be released. A failed create may have written to uploader_, hence the
  // reset that keeps the destructor from destroying it.
  if (!create || !destroy_ || FAILED(create(&uploader_)) || !uploader_) {
    uploader_ = nullptr;
    LogCallError(u"Create the uploader");
    return;
  }
  if (setLog) setLog(&SilentLog);
  // The window has to exist before SetCallback, because ProgressProc drops every event while
  // window_ is null.
  window_ = AllocateHWnd([this](TMessage& m) {
    // The event sits above bit 16, so this limit admits events 0 to 6: 0x6FFFF passes, 0x70000
    // does not.
    if (m.Msg == WM_UPLOAD_PROGRESS && m.WParam < 0x70000) Dispatch(m.WParam, m.LParam);
    m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
  });
  uploader_->SetCallback(this, &TYouTubeUploaderEx::ProgressProc);
}

TYouTubeUploaderEx::~TYouTubeUploaderEx() {
  if (uploader_) {
    // The transfer's thread is gone once Cancel returns: nothing posts after.
    uploader_->Cancel();
    // destroy_ points into the loaded module, so dlclose must come last.
    destroy_(uploader_);
  }
  if (window_) DeallocateHWnd(window_);
  if (module_) ::dlclose(module_);
}

// Rounds to the nearest whole percent: 1 of 3 gives 33, and 995 of 1000 gives 99.5 and thus 100. A
// value of 100 therefore does not prove the end; Dispatch relies on the done state for that. An
// unknown total of 0 yields 0 instead of a division by zero, and a Done beyond All is capped at
// 100.
Integer TYouTubeUploaderEx::PercentOf(const TYTProgressRecord& record) {
  if (record.All == 0) return 0;
  const double percent = std::round(static_cast<double>(record.Done) / record.All * 100.0);
  return static_cast<Integer>(std::min(percent, 100.0));
}

// Packs the record into the two message parameters, so nothing points to it after the return, and
// posts without waiting for the handlers. They run later, from the window's message handler.
void TYouTubeUploaderEx::ProgressProc(void* owner, const TYTProgressRecord* record) {
  auto* self = static_cast<TYouTubeUploaderEx*>(owner);
  if (!self || !record || !self->window_) return;
  // Event 2 with state 5 becomes 0x20005, which Dispatch splits again. The state must fit in 16
  // bits or it would alter the event.
  const WPARAM wParam = (static_cast<WPARAM>(record->Event) << 16) | record->State;
  PostMessage(self->window_, WM_UPLOAD_PROGRESS, wParam, PercentOf(*record));
}

// Turns one event and state pair into at most one handler call. Handlers are optional, and pairs
// that match no branch are ignored. lParam carries the percentage from PercentOf.
void TYouTubeUploaderEx::Dispatch(WPARAM wParam, LPARAM lParam) {
  const auto event = static_cast<Word>(wParam >> 16);
  const auto state = static_cast<Word>(wParam & 0xFFFF);
  if (event == ytEventStatus && state == ytStateDone) {
    if (OnUploaded) OnUploaded();
  } else if (event == ytEventStatus && state == ytStateStarted) {
    if (OnStarted) OnStarted();
  } else if (event == ytEventProgress && state == ytStateSending) {
    if (OnProgress) OnProgress(static_cast<Integer>(lParam));
  } else if (event == ytEventProgress && (state == ytStateNoAnswer || state == ytStateServerError)) {
    if (OnRetrying) OnRetrying(TroubleOf(state), static_cast<Integer>(lParam));
  } else if (event == ytEventFailed && (state == ytStateNoAnswer || state == ytStateServerError) && OnGaveUp) {
    OnGaveUp(TroubleOf(state), static_cast<Integer>(lParam));
  } else if (event == ytEventFailed || event == ytEventFileError) {
    // Also reached for a missing answer or a server error when OnGaveUp is unset, since that test
    // is part of the branch above; the failure is then still reported.
    if (OnFailed) OnFailed();
  } else if (event == ytEventAuthFailed) {
    if (OnAuthorizationFailed) OnAuthorizationFailed();
  }
}

void TYouTubeUploaderEx::SetDeveloperKey(const UnicodeString& applicationName, const UnicodeString& key) {
  if (uploader_) uploader_->SetDeveloperKey(applicationName.c_str(), key.c_str());
}
void TYouTubeUploaderEx::SetAccessToken(const UnicodeString& token) {
  if (uploader_) uploader_->SetAccessToken(token.c_str());
}
void TYouTubeUploaderEx::SetVideoFile(const UnicodeString& path) {
  if (uploader_) uploader_->SetVideoFile(path.c_str());
}
void TYouTubeUploaderEx::SetCategory(const UnicodeString& term) {
  if (uploader_) uploader_->SetCategory(term.c_str());
}
void TYouTubeUploaderEx::SetTitle(const UnicodeString& text) {
  if (uploader_) uploader_->SetTitle(text.c_str());
}
void TYouTubeUploaderEx::SetDescription(const UnicodeString& text) {
  if (uploader_) uploader_->SetDescription(text.c_str());
}
void TYouTubeUploaderEx::SetTags(const UnicodeString& text) {
  if (uploader_) uploader_->SetTags(text.c_str());
}
void TYouTubeUploaderEx::SetPrivate(bool value) {
  if (uploader_) uploader_->SetPrivate(value ? WordTrue : WordFalse);
}
// True means only that the start was accepted; the outcome arrives later through the handlers.
bool TYouTubeUploaderEx::StartUpload() { return uploader_ && SUCCEEDED(uploader_->StartUpload()); }

// Empty when there is no uploader, the call fails or it yields no address.
UnicodeString TYouTubeUploaderEx::GetResultUrl() const {
  const char* url = nullptr;
  if (!uploader_ || FAILED(uploader_->GetResultUrl(&url)) || !url) return UnicodeString();
  return UTF8ToString(url);
}

// Events posted before this call may still be in the window's queue and reach the handlers
// afterwards.
void TYouTubeUploaderEx::Cancel() {
  if (uploader_) uploader_->Cancel();
}

void TYouTubeUploaderEx::SetResumeSession(const UnicodeString& session) {
  if (uploader_) uploader_->SetResumeSession(session.c_str());
}

UnicodeString TYouTubeUploaderEx::GetSessionUrl() const {
  const char* url = nullptr;
  if (!uploader_ || FAILED(uploader_->GetSessionUrl(&url)) || !url) return UnicodeString();
  return UTF8ToString(url);
}

// Without an uploader, or when the call fails, the caller gets a default-constructed answer; the
// locals are copied only after success.
TServiceAnswer TYouTubeUploaderEx::LastAnswer() const {
  TServiceAnswer answer;
  Integer status = 0;
  const char* message = nullptr;
  WordBool held = WordFalse;
  if (!uploader_ || FAILED(uploader_->GetLastAnswer(&status, &message, &held))) return answer;
  answer.Status = status;
  answer.Message = message ? UTF8ToString(message) : UnicodeString();
  // Compared with zero because a true WordBool need not be 1.
  answer.HeldAnswered = held != 0;
  return answer;
}
