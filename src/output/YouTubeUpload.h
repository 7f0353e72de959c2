#pragma once
// Publishing to the video service: the upload dialog ("Share to You Tube")
// builds the project's slideshows into MP4 pieces of at most ten minutes
// with the movie maker, then uploads the first piece through the upload
// companion and hands back the address of the uploaded video. A piece it
// made before from the same project and settings is used again instead of
// built beside the old one, and an upload of it the service holds in part
// is taken up where it stopped (output/PublishedMovies.h).
//
// Threads: the building runs on the dialog's worker (TMovieMakeThread); the
// worker changes no control itself, it posts to the dialog's window. The
// upload companion runs its transfer on its own thread and reports through
// a message posted to the uploader's window; both are handled on the main
// thread. ShowYouTubeUpload waits (handling messages) until the worker has
// left the components before it frees the dialog.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/OutputEncodeParams.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/YouTubeUpload.h"
#include "core/net/VideoService.h"
#include "output/PieceOutcomes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Types.h"

class TBurnEngineManager;
class TComponent;
class TKXButton;
class TKXSkinImage;
class TKXLabel;
class TKXProgressBar;
class TMovieMakeThread;
class TNVProjDoc;
class TPublishedMovies;
class TUploadMakerSink;

// The upload details the publish page hands in. The dialog keeps the
// reference; the upload itself takes its details from the service settings.
struct TYou2BUploaderInfo {
  UnicodeString UserName;   // the account's e-mail
  UnicodeString AccountId;  // the account's id at the service: its tokens' key in the token store
  UnicodeString Reserved;
  UnicodeString Title;
  UnicodeString Description;
  UnicodeString Category;  // the category's term
  UnicodeString Tags;
  WordBool Private = WordFalse;
};

// ---- Pieces -----------------------------------------------------------------------------------
// One piece of a slideshow, [Start, Stop] in 100-ns units.
struct TBuildTimeInterval {
  TMediaTime Start = 0;
  TMediaTime Stop = 0;
  bool operator==(const TBuildTimeInterval&) const = default;
};
// The longest piece: ten minutes less one unit.
inline constexpr TMediaTime UploadPieceStep = 5999999999;
// A slideshow of duration cut into pieces of at most UploadPieceStep, each
// ending where the next starts; none for an empty one.
std::vector<TBuildTimeInterval> SplitIntoPieces(TMediaTime duration);

// The display name of one built piece: the slideshow's name, with a blank
// and the piece number (from 1) when the slideshow has more than one.
struct TSlideNameRec {
  UnicodeString Name;
};

// ---- The uploader ------------------------------------------------------------------------------
// The upload companion's uploader with a window of its own: the progress
// function (the companion's transfer thread) posts WM_UPLOAD_PROGRESS to
// it, and the window runs the notifications on the main thread. Destroying
// the wrapper cancels any transfer and waits for it.
// Why a transfer is trying again, or gave up trying.
enum class TUploadTrouble {
  NoAnswer,     // the connection failed or dropped
  ServerError,  // the service answered with a server error
};

// What the service answered last (TYouTubeUploaderEx::LastAnswer).
struct TServiceAnswer {
  Integer Status = 0;     // its HTTP status; 0: the last request got no answer
  UnicodeString Message;  // its own words, when it gave any
  bool HeldAnswered = false;  // a give-up's share is what the service said it holds now
};

class TYouTubeUploaderEx {
public:
  using TNotify = std::function<void()>;
  using TProgressNotify = std::function<void(Integer percent)>;
  using TTroubleNotify = std::function<void(TUploadTrouble trouble, Integer percent)>;

  TYouTubeUploaderEx();
  ~TYouTubeUploaderEx();
  TYouTubeUploaderEx(const TYouTubeUploaderEx&) = delete;
  TYouTubeUploaderEx& operator=(const TYouTubeUploaderEx&) = delete;

  // The companion answered: an uploader exists.
  bool Valid() const { return uploader_ != nullptr; }
  IYouTubeUploader* Uploader() const { return uploader_; }
  HWND Window() const { return window_; }

  // The percent the service has confirmed it holds.
  TProgressNotify OnProgress;
  TNotify OnUploaded;
  TNotify OnFailed;
  // A try failed: the transfer waits to try again (percent: what the service holds).
  TTroubleNotify OnRetrying;
  // The transfer gave up trying again; unassigned: OnFailed.
  TTroubleNotify OnGaveUp;
  TNotify OnAuthorizationFailed;
  TNotify OnStarted;  // left unassigned by the dialog

  void SetDeveloperKey(const UnicodeString& applicationName, const UnicodeString& key);
  void SetAccessToken(const UnicodeString& token);
  void SetVideoFile(const UnicodeString& path);
  void SetCategory(const UnicodeString& term);
  void SetTitle(const UnicodeString& text);
  void SetDescription(const UnicodeString& text);
  void SetTags(const UnicodeString& text);
  void SetPrivate(bool value);
  bool StartUpload();
  UnicodeString GetResultUrl() const;
  void Cancel();
  // The upload the service opened for this file before, taken up by the
  // next StartUpload (empty: a new one).
  void SetResumeSession(const UnicodeString& session);
  // The address of the upload the service opened for the current or last
  // transfer; empty before it opened one.
  UnicodeString GetSessionUrl() const;
  // What the service answered last in the current or last transfer.
  TServiceAnswer LastAnswer() const;

  // The percent a progress record stands for: done / all, at most 100, and
  // 0 when all is 0.
  static Integer PercentOf(const TYTProgressRecord& record);
  // What the window does with one WM_UPLOAD_PROGRESS.
  void Dispatch(WPARAM wParam, LPARAM lParam);

private:
  static void ProgressProc(void* owner, const TYTProgressRecord* record);

  void* module_ = nullptr;
  TYTDestroyUploaderProc destroy_ = nullptr;
  IYouTubeUploader* uploader_ = nullptr;
  HWND window_ = nullptr;
};

// ---- Replaceable parts (tests script them) ------------------------------------------------------

// The message kinds of the dialog.
enum class TUploadPrompt {
  Information,   // OK
  Warning,       // OK, warning icon
  YesNo,         // a question: 6 Yes, 7 No
  RetryCancel,   // a question with the warning icon: 4 Retry, 2 Cancel
};

struct TUploadEnvironment {
  // Empty members: the program's own.
  std::function<TComPtr<IMovieMaker>()> CreateMovieMaker;
  std::function<bool()> IsOnline;
  std::function<int(TForm* owner, const UnicodeString& text, TUploadPrompt kind)> Prompt;
  // The video service (main thread).
  std::function<TVideoServiceSettings()> Service;
  // The account's stored access token; empty when none (main thread).
  std::function<UnicodeString(const UnicodeString& account)> AccessToken;
  // A new access token from the account's stored refresh token, stored
  // too; empty when the service refuses. Runs on the transfer's thread.
  std::function<UnicodeString(const TVideoServiceSettings& service, const UnicodeString& account)> RefreshToken;
  // The sign-in page; true when it ended with OK. Without one a refused
  // token ends the upload.
  std::function<bool(TForm* owner)> SignIn;
  // Opens a folder in the desktop's file manager.
  std::function<void(const UnicodeString& folder)> OpenFolder;
  // The companion's waits between tries (the companion's own when empty);
  // runs on the transfer's thread.
  std::function<void(Cardinal milliseconds)> RetryWait;
  // Where publishing remembers the movies it made and their unfinished
  // uploads (output/PublishedMovies.h); empty: DefaultPublishedMoviesFile.
  UnicodeString PublishedFile;
};
// Replaces the parts; returns the previous ones.
TUploadEnvironment SetUploadEnvironment(TUploadEnvironment environment);
// The program shell's sign-in page, used while the environment has none.
using TUploadSignInProc = std::function<bool(TForm* owner)>;
TUploadSignInProc SetUploadSignInProc(TUploadSignInProc proc);

// ---- The dialog ------------------------------------------------------------------------------
// What the worker tells the dialog (WM_UPLOAD_BUILD's WParam).
enum class TUploadBuildKind : WPARAM {
  StepPosition = 0,  // the movie maker's percent of the current piece (LParam)
  PieceDone = 1,     // the movie maker ended a piece
  Building = 2,      // the building began
  Cancelled = 3,     // the building stopped at a requested cancel
  Built = 4,         // every piece was tried
};

class TUploadForm : public TSkinForm {
  LUMIVO_CLASS(TUploadForm, TSkinForm)
  LUMIVO_MESSAGES(TUploadForm)

public:
  // Reconnecting: uploading, but the last try failed and the transfer waits
  // to try again. BuildFailed: the building ended with nothing to upload.
  enum class TState : Byte { Building = 0, Built = 1, Uploading = 2, Initial = 3, Reconnecting = 4, BuildFailed = 5 };

  explicit TUploadForm(TComponent* owner);
  ~TUploadForm() override;

  void Setup(TNVProjDoc* document, const TOutputEncodeParams& params, TYou2BUploaderInfo* details,
             TBurnEngineManager* manager);

  TKXSkinImage* imgYou2BLogo = nullptr;
  TKXLabel* lblInstruction = nullptr;
  TKXLabel* lblStep = nullptr;
  TKXLabel* lblStatus = nullptr;
  TKXProgressBar* pgbSub = nullptr;
  TKXLabel* lblTotal = nullptr;
  TKXProgressBar* pgbTotal = nullptr;
  TKXButton* btnOKOrCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void btnOKOrCancelClick(TObject* sender);

  // Main thread.
  TState State() const { return state_; }
  bool Finished() const { return finished_; }
  bool FailedRun() const { return failed_; }
  Integer PiecesToBuild() const { return piecesToBuild_.load(); }
  Integer PiecesBuilt() const { return piecesBuilt_; }
  // The built files, in order, with their display names.
  std::vector<std::pair<UnicodeString, TSlideNameRec>> BuiltFiles() const;
  TYouTubeUploaderEx& Uploader() { return *uploader_; }
  UnicodeString ResultUrl() const { return uploader_ ? uploader_->GetResultUrl() : UnicodeString(); }
  // Waits (handling messages) until the worker has left the movie maker.
  void WaitForWorker();
  // Called on each state change, once its texts are shown (main thread);
  // tests follow the run with it.
  std::function<void(TState)> OnState;

  // The building, on the worker.
  void BuildPieces();
  // After an error inside the building: the rest fails with why, and the
  // end follows as after the last slideshow.
  void FailFromBuilding(const UnicodeString& why);

protected:
  void WMSysCommand(TMessage& m);

private:
  void StartBuild(TMessage& m);
  void BuildMessage(TMessage& m);
  void BuildDone();
  void StartUpload();
  void UploadProgress(Integer percent);
  void UploadRetrying(TUploadTrouble trouble, Integer percent);
  void UploadGaveUp(TUploadTrouble trouble, Integer percent);
  // The bars at what the service holds of the piece going up.
  void ShowUploaded(Integer percent);
  void Uploaded();
  void UploadFailed();
  // Offers the folder of the built movie after the text; then the dialog ends as failed.
  void FailWith(const UnicodeString& text);
  // The pieces that could not be built, each with its cause, and the videos
  // removed since they were made, to go before any end's own text; empty
  // when every piece was built and is there.
  UnicodeString UnfinishedNote() const;
  // The end's word on the pieces when one failed or was removed: which, and
  // why, which went up (in place of which) and where the others are kept.
  UnicodeString PartlyBuiltText(bool published) const;
  // Every video made was removed: the box's text (their folder when it went
  // with them, else each file), after the build's failures.
  UnicodeString RemovedVideosText() const;
  void AuthorizationFailed();
  // Ends the run with OK; published: the video went up.
  void Finish(bool published);
  void SetState(TState state);
  // The question a stop asks: about the building, or about the upload.
  UnicodeString StopQuestion() const;
  void CloseWith(Integer result);
  int Prompt(const UnicodeString& text, TUploadPrompt kind);
  void Post(TUploadBuildKind kind, LPARAM value);
  // Where a piece goes: the name, or the first numbered variant, that is
  // free or a movie publishing made (never a file of the user's).
  UnicodeString PieceTarget(const UnicodeString& name) const;
  // Keeps the address of the upload the service opened, for the next Publish.
  void NoteSession();

  TNVProjDoc* document_ = nullptr;
  TComPtr<IPathSetting> pathSetting_;
  TOutputEncodeParams params_;
  TYou2BUploaderInfo* details_ = nullptr;
  TBurnEngineManager* manager_ = nullptr;
  std::unique_ptr<TYouTubeUploaderEx> uploader_;
  TComPtr<IMovieMaker> maker_;
  TComPtr<TUploadMakerSink> sink_;
  TMovieMakeThread* worker_ = nullptr;

  mutable std::mutex filesMutex_;
  std::vector<std::pair<UnicodeString, TSlideNameRec>> files_;
  std::atomic<Integer> piecesToBuild_{0};
  Integer piecesBuilt_ = 0;
  TState state_ = TState::Initial;
  bool finished_ = false;
  std::atomic<bool> cancelRequested_{false};
  // What became of each piece: the worker's while it builds, then the main thread's.
  TPieceOutcomes outcomes_;
  Integer building_ = -1;  // the slideshow the worker is at (worker)
  bool cancelConfirmed_ = false;
  bool failed_ = false;
  bool closed_ = false;
  TVideoServiceSettings service_;  // as the upload started: the refresh uses it off the main thread
  // The movies publishing made; the worker's while it builds, then the main thread's.
  std::unique_ptr<TPublishedMovies> published_;
  UnicodeString projectDigest_;  // of the project and the output settings, as the building began
  UnicodeString uploadFile_;     // the piece going up
  UnicodeString sessionKey_;     // of the account, service and details it goes up with
  bool waitingForWorker_ = false;
  HWND window_ = nullptr;  // for the worker's posts
};

// The failure box's text for the service's last answer: the plain message
// when nothing answered; otherwise that the service refused (a status of
// 400 or more) or answered what cannot be used, with its status and its own
// words, then what the user can do.
UnicodeString UploadFailureText(const TServiceAnswer& answer);

// The upload dialog in progress; nil when none.
TUploadForm* ActiveUploadForm();

// Places the dialog around point (its left at x less half its width, its
// top at y less a quarter of its height), builds and uploads modally, and
// answers the watch address of the uploaded video in videoUrl (empty when
// nothing was uploaded). The modal result: OK after an upload, Cancel
// otherwise. prepare (optional) sees the dialog before it is shown.
Integer ShowYouTubeUpload(const TPoint& point, TComponent* owner, TNVProjDoc* document, UnicodeString& videoUrl,
                          TYou2BUploaderInfo* details, TBurnEngineManager* manager,
                          const TOutputEncodeParams& params,
                          const std::function<void(TUploadForm*)>& prepare = nullptr);
