#pragma once
// The upload companion KX_YouTubeUpload.so: one video file to the video
// service by its resumable upload, on the program's HTTP client (TLS
// verified). The program loads the module by full path from the program
// folder and calls its three plain exports; everything else goes through
// the uploader object they hand out.
//
// The transfer: a POST of the details to the upload address answers the
// upload's own address in Location; the file follows in 8-MiB PUTs with
// Content-Range, each answered 308 with the bytes held in Range, the last
// one 200 or 201 with the video's id. After a dropped connection or a 5xx
// the uploader asks the upload's address what it holds ("bytes */size") and
// goes on from there, trying again after growing waits (1 s, doubling, at
// most a minute each) until it has waited five minutes without the service
// taking more; any progress starts the waits afresh. Giving up, it asks the
// service once more what it holds, so that the share it tells is what the
// service holds (GetLastAnswer says whether that question was answered). Each wait is told
// (ytEventProgress with the trouble), and so is the giving up (ytEventFailed
// with the trouble). Once the service has
// opened the upload (before the first progress is told), GetSessionUrl
// answers the upload's address; handed back through
// SetResumeSession before a later StartUpload of the same file, the
// transfer first asks that address what it holds and goes on from there
// (when the service no longer knows it, 404 or 410, it starts afresh). A 401
// asks the token refresher once for a new access token and repeats; without
// one the transfer ends as "authorization failed".
//
// Threads: StartUpload returns at once; the transfer runs on the uploader's
// own thread, which calls the progress function. Cancel (any thread but the
// progress function's) stops the transfer and waits for its thread; so does
// YTDestroyUploader. The other setters belong to the thread that starts
// uploads, between transfers. Texts come in as NUL-ended UTF-16; GetResultUrl
// answers UTF-8 owned by the uploader, valid until the next StartUpload.
#include <cstddef>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

inline constexpr char16_t YouTubeUploadModuleName[] = u"KX_YouTubeUpload.so";
inline constexpr char YTCreateUploaderExportName[] = "YTCreateUploader";
inline constexpr char YTSetLogFunctionExportName[] = "YTSetLogFunction";
inline constexpr char YTDestroyUploaderExportName[] = "YTDestroyUploader";

// The bytes of one PUT.
inline constexpr Int64 YTChunkSize = Int64{8} << 20;
// The waits before trying again after a dropped connection or a server
// error: the first, the longest, and how long the waits since the service
// last took more may add up to before the transfer fails.
inline constexpr Cardinal YTFirstRetryWaitMs = 1000;
inline constexpr Cardinal YTLongestRetryWaitMs = 60000;
inline constexpr Cardinal YTRetrySpanMs = 5 * 60000;
// Asks in a row when the service holds the whole file but gives no final
// answer.
inline constexpr int YTMaxHeldAsks = 5;

// What the progress function is told: Event with the State it concerns and,
// while transferring, the bytes the service has confirmed it holds of all
// (never what was merely handed to the connection: after an outage that
// may be far more than arrived). Files past 4 GiB are counted in larger
// units (both fields alike), so Done / All stays the share held.
struct TYTProgressRecord {
  Word State;
  Word Reserved1;
  Word Event;
  Word Reserved2;
  Cardinal Done;
  Cardinal All;
};
static_assert(offsetof(TYTProgressRecord, State) == 0);
static_assert(offsetof(TYTProgressRecord, Event) == 4);
static_assert(offsetof(TYTProgressRecord, Done) == 8);
static_assert(offsetof(TYTProgressRecord, All) == 12);

// Events and states.
inline constexpr Word ytEventStatus = 1;      // State ytStateStarted or ytStateDone
inline constexpr Word ytEventProgress = 2;    // State ytStateSending, or the trouble it is trying again after
inline constexpr Word ytEventFailed = 3;      // the service or the network failed the transfer
// The video file cannot be read (at the start, or no longer as it was when a
// request failed: then the failure is told as this, never tried again), or no details.
inline constexpr Word ytEventFileError = 5;
inline constexpr Word ytEventAuthFailed = 6;  // the access token was refused and no new one came
inline constexpr Word ytStateIdle = 0;
inline constexpr Word ytStateStarted = 3;
inline constexpr Word ytStateSending = 5;
inline constexpr Word ytStateDone = 6;
// The trouble a try ran into: with ytEventProgress, the uploader waits to
// try again; with ytEventFailed, it gave up after waiting YTRetrySpanMs
// (Done / All: what the service held when it last said; a later transfer
// of the same upload goes on from there). A failed event with ytStateIdle
// is a refusal or an answer it cannot use: trying again would not help.
inline constexpr Word ytStateNoAnswer = 7;     // the connection failed or dropped: no answer came
inline constexpr Word ytStateServerError = 8;  // the service answered with a server error (5xx)

using TYTProgressProc = void (*)(void* owner, const TYTProgressRecord* record);
using TYTLogProc = void (*)(const char16_t* text);

class IYouTubeUploader;
// Asked on the transfer's thread after a 401: puts a new access token into
// the uploader (SetAccessToken) and answers 1, or answers 0 when there is none.
using TYTRefreshProc = Integer (*)(void* context, IYouTubeUploader* uploader);
// Asked on the transfer's thread for a wait before the next try; it may
// return early (Cancel ends the transfer after it either way). Without one
// the uploader waits on the system clock, woken by Cancel.
using TYTWaitProc = void (*)(void* context, Cardinal milliseconds);

class IYouTubeUploader {
public:
  virtual HRESULT SetCallback(void* owner, TYTProgressProc progress) noexcept = 0;
  // The program's name (the User-Agent) and its client id at the service.
  virtual HRESULT SetDeveloperKey(const char16_t* applicationName, const char16_t* key) noexcept = 0;
  virtual HRESULT SetAccessToken(const char16_t* token) noexcept = 0;
  virtual HRESULT SetVideoFile(const char16_t* path) noexcept = 0;
  virtual HRESULT SetCategory(const char16_t* term) noexcept = 0;
  virtual HRESULT SetTitle(const char16_t* text) noexcept = 0;
  virtual HRESULT SetDescription(const char16_t* text) noexcept = 0;
  // Tags separated by commas.
  virtual HRESULT SetTags(const char16_t* text) noexcept = 0;
  virtual HRESULT SetPrivate(WordBool value) noexcept = 0;
  // E_INVALIDARG without an https upload address; E_UNEXPECTED while a
  // transfer runs.
  virtual HRESULT StartUpload() noexcept = 0;
  // The watch address of the uploaded video; "" until a transfer succeeded.
  virtual HRESULT GetResultUrl(const char** url) noexcept = 0;
  virtual HRESULT Cancel() noexcept = 0;
  // The service: the upload address (https only) and the watch address,
  // where "{id}" stands for the video's id (TVideoServiceSettings).
  virtual HRESULT SetServiceUrls(const char16_t* uploadUrl, const char16_t* watchUrl) noexcept = 0;
  virtual HRESULT SetTokenRefresh(void* context, TYTRefreshProc refresh) noexcept = 0;
  virtual HRESULT SetRetryWait(void* context, TYTWaitProc wait) noexcept = 0;
  // The address of an upload of the same file a transfer opened before
  // (empty: none); taken by the next StartUpload.
  virtual HRESULT SetResumeSession(const char16_t* session) noexcept = 0;
  // The address of the upload the service opened for the current (or last)
  // transfer, UTF-8 owned by the uploader and valid until the next call;
  // "" before the service opened one. May be called while a transfer runs.
  virtual HRESULT GetSessionUrl(const char** url) noexcept = 0;
  // What the service answered last in the current (or last) transfer: its
  // HTTP status (0 when the last request got no answer), its own message
  // when the answer carried one (UTF-8, owned by the uploader, valid until
  // the next call; "" without), and whether the share a give-up told
  // (ytEventFailed with a trouble) is what the service said it holds when
  // it was asked once more at the end (true), or only the last share it
  // confirmed before the trouble, because that last question got no answer
  // (false). May be called while a transfer runs.
  virtual HRESULT GetLastAnswer(Integer* status, const char** message, WordBool* heldAnswered) noexcept = 0;

protected:
  ~IYouTubeUploader() = default;
};

using TYTCreateUploaderProc = HRESULT (*)(IYouTubeUploader** uploader);
using TYTSetLogFunctionProc = void (*)(TYTLogProc log);
using TYTDestroyUploaderProc = void (*)(IYouTubeUploader* uploader);
