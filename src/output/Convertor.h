#pragma once
// The build dialog ("Converting"): one build the create stage has checked.
// It encodes every slideshow with the movie maker; for a DVD it also encodes
// the menu pages, authors the DVD folder, makes the disc image and burns the
// copies. The dialog shows the phase (a preview of the encoding or a picture
// of the phase), a step bar and a total bar, Pause, Cancel and the shut-down
// choice; a keep-awake object lives exactly as long as it does.
//
// Threads: the run (RunBuild) executes on a worker thread, TMovieMakeThread.
// The worker changes no control itself: it runs each change and each
// question on the main thread through TThread::Synchronize and waits for
// the answer. The components call the build's sinks on their own threads;
// the sinks only post a message to the dialog's window, so a component
// never waits for the main thread. The main thread runs the modal loop,
// Pause, Cancel, the close question and the erase timer; Pause and Cancel
// act on the movie maker while the worker waits in WaitDone.
//
// Lifetime: ShowConvertor makes the dialog, runs it modally, then waits
// (still handling messages) until the worker has left the components, and
// only then frees it. A dialog closed while its worker still runs marks
// the run abandoned: the worker stops at its next step, and its questions
// and messages are no longer shown.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/COMSupport_TLB.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/OutputEncodeParams.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/TaviBurn_TLB.h"
#include "output/MadeRecord.h"
#include "output/PieceOutcomes.h"

enum class TBurnSource;
class TBurnEngineManager;
class TConvertorSinks;
class TKXButton;
class TKXCheckBox;
class TKXLabel;
class TKXPanel;
class TKXProgressBar;
class TKXTimer;
class TMovieMakeThread;
class TNVProjDoc;
class TPowerScheme;

// The phase of a build, as the dialog shows it.
enum class TBuildPhase : Byte {
  NotStarted = 0,
  Erasing = 1,
  NoStep = 2,
  Menu = 3,
  Slideshow = 4,
  FileFinished = 5,
  Authoring = 6,
  AuthorFailed = 7,
  AuthorFinished = 8,
  Image = 9,
  ImageFailed = 10,
  ImageFinished = 11,
  Burning = 12,
  BurnFinished = 13,
};

// What the create stage hands the build.
struct TBuildRequest {
  TOutputEncodeParams Params;
  // Copies to burn (a DVD with burning chosen).
  Integer Copies = 1;
  // The chosen profile's file extension, dot included (file output).
  UnicodeString FileExtension;
};

// ---- Replaceable components and system steps (tests script them) ----------------------------
struct TBuildComponents {
  // Each answers nil when the component cannot be had. Empty members: the
  // companion modules of the program folder.
  std::function<TComPtr<IMovieMaker>()> CreateMovieMaker;
  std::function<TComPtr<IDVDAuthor>()> CreateDVDAuthor;
  std::function<TComPtr<IDVDAuthorLog>()> CreateDVDAuthorLog;
};
TBuildComponents SetBuildComponents(TBuildComponents components);

// The build's messages and questions, asked on the main thread.
enum class TBuildPrompt {
  Error,        // OK
  Success,      // OK
  Information,  // OK
  YesNo,        // a question: 6 Yes, 7 No
  RetryCancel,  // a question: 4 Retry, 2 Cancel
};
// Empty: the program's message box (questions through the window system's
// plain box with the question icon).
using TBuildPromptProc = std::function<int(TForm* owner, const UnicodeString& text, TBuildPrompt kind)>;
TBuildPromptProc SetBuildPromptProc(TBuildPromptProc proc);

// Turns the computer off after a finished build when the user asked for it;
// the program shell registers its routine. Without one nothing happens.
using TShutdownProc = std::function<bool()>;
TShutdownProc SetShutdownComputerProc(TShutdownProc proc);

// The burner the create stage chose, by index among the current engine's.
extern Integer SelectedBurnerIndex;

// ---- Names -----------------------------------------------------------------------------------
// A slideshow's name as one plain file name: separators and control
// characters replaced by "_", surrounding blanks dropped; an empty name, "."
// or ".." becomes "Slideshow" and the number (index + 1).
UnicodeString BuildFileName(const UnicodeString& name, Integer index);
// The DVD folder: folder + name + "_DVD", the name "Project" followed by
// "KVRAdvanced" or "KVRStandard" (by mode); then "(1)", "(2)", ... appended
// up to the first that does not exist. No trailing "/".
UnicodeString MakeDVDFolderName(const UnicodeString& folder, const UnicodeString& projectName, Integer mode);
// The name a project's disc goes by, in its DVD folder and its image: the
// project's name, "Project" followed by "KVRAdvanced" or "KVRStandard".
UnicodeString DiscName(const UnicodeString& projectName, Integer mode);
// Whether an image path only names where images go, so that each project's
// image takes the project's name there: a folder (ends with a separator, or
// names an existing folder), or the shipped default file "Project.iso".
bool ImageFollowsProject(const UnicodeString& imagePath);
// The image file of a project in the folder of imagePath (the whole path
// when it names a folder): the disc name with ".iso".
UnicodeString ProjectImageFile(const UnicodeString& imagePath, const UnicodeString& projectName, Integer mode);
// The working folder: the per-user ProjectPathSetting/TempPath, default the
// system's temporary folder.
UnicodeString WorkingFolder();
// The build's temporary folder: a folder of this run's own in the working
// folder ("KVRTemp-" and a random part, open to this user only), made on
// first use and again after a build removed it; other users and runs have
// their own. "" when none can be made.
UnicodeString BuildTempFolder();
// The folder is a build folder of the working folder (this run's or an
// earlier one's): builds delete such folders whole.
bool IsBuildFolder(const UnicodeString& folder);

// ---- The dialog ------------------------------------------------------------------------------
class TConvertorForm : public TSkinForm {
  LUMIVO_CLASS(TConvertorForm, TSkinForm)
  LUMIVO_MESSAGES(TConvertorForm)

public:
  explicit TConvertorForm(TComponent* owner);
  ~TConvertorForm() override;

  // Before showing: the document, the request and the burn engines (nil:
  // none).
  void Setup(TNVProjDoc* document, const TBuildRequest& request, TBurnEngineManager* manager);

  TKXPanel* plPreview = nullptr;
  TKXPanel* plAd = nullptr;
  TKXCheckBox* cbHidePreview = nullptr;
  TKXLabel* lblStatus = nullptr;
  TKXLabel* lblConvertStep = nullptr;
  TKXProgressBar* pbSubProgress = nullptr;
  TKXLabel* lblTotoalProgress = nullptr;
  TKXProgressBar* pbAllTotal = nullptr;
  TKXCheckBox* cbShut = nullptr;
  TKXButton* btnPause = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void btnPauseClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void cbHidePreviewClick(TObject* sender);

  // The run, on the worker thread.
  void RunBuild();
  // The run with its exceptions ending it as a failed build.
  void RunBuildGuarded();

  // State, main thread.
  TBuildPhase Phase() const { return phase_; }
  Integer StepCount() const { return stepCount_; }
  Integer FinishedSteps() const { return finishedSteps_; }
  bool Failed() const { return failed_.load(); }
  bool Running() const { return running_; }
  // The worker is still inside the run.
  bool WorkerActive() const;
  // The worker waits for the close question of the image step to be
  // answered (any thread).
  bool WorkerHeld() const { return workerHeld_.load(); }
  UnicodeString DVDFolder() const { return dvdFolder_; }
  UnicodeString LastOutputFile() const { return lastOutputFile_; }
  // The steps of this build: the slideshows; for a DVD also the menu pages
  // (menu on), 1 for authoring, 1 for the image and the copies when burning.
  Integer CountSteps() const;
  // Asks for a usable disc in the burner until one is accepted (true) or the
  // user cancels (false; the caller closes the dialog with Cancel).
  // blankCheck: a disc with data is accepted only when it can be erased and
  // the user agrees to erase it.
  bool CheckDisc(bool blankCheck, Integer copiesToGo);
  // Called on each phase change (main thread); tests follow the run with it.
  std::function<void(TBuildPhase)> OnPhase;
  // Called with each status line shown (main thread).
  std::function<void(const UnicodeString&)> OnStatus;
  // Waits (handling messages) until the worker has left the run.
  void WaitForWorker();
  // The run ended and set the dialog's result (main thread).
  bool RunEnded() const { return runEnded_; }
  // The dialog was closed while the worker runs: the run stops at its next
  // step and shows nothing further.
  void Abandon();
  // Ends the run as failed: the message (unless the user cancelled), then
  // the dialog closes with Cancel. Any thread.
  void FailRun(const UnicodeString& message);

protected:
  void DoMinimize();
  void DoRestore();
  void WMSysCommand(TMessage& m);

private:
  void StartBuild(TMessage& m);
  void ProgressMessage(TMessage& m);

  // Main thread.
  void SetPhase(TBuildPhase phase);
  // The status line with a text of its own in the phase's place.
  void SetStatusText(const UnicodeString& text);
  // The slideshow counter beside the status shown or hidden; the status
  // line as wide as the counter leaves it.
  void ShowStepCounter(bool show);
  void FitStatus();
  void SetStepPosition(Integer position);
  void StepDone();
  void UpdateTotal();
  void ShowPreviewOrPicture();
  // The work ended (a failure): nothing is left to pause or cancel.
  void EndWork();
  void SetPauseCaption(const char16_t* id);
  void FinishPhase(TBuildPhase phase);
  void CloseWith(Integer result);
  // The run's end on the main thread: its result given to the dialog.
  void EndRun(Integer result);
  // The question asked when the dialog is closed while the image is made.
  UnicodeString ImageStepCloseQuestion() const;
  // answer: what a Yes does (a question that erases waits a moment for keys).
  int Prompt(const UnicodeString& text, TBuildPrompt kind, TMsgBoxAnswer answer = TMsgBoxAnswer::Harmless);
  int PromptId(const char16_t* id, TBuildPrompt kind, TMsgBoxAnswer answer = TMsgBoxAnswer::Harmless);
  void StartErasing();
  void StopErasing();

  // Worker thread: each runs its main-thread part through OnMain. While
  // the close question of the image step is open, the worker's steps wait
  // (the worker too) until it is answered: nothing of the run (a phase, a
  // message, a disc asked for or burned) happens under the question.
  void OnMain(const std::function<void()>& step);
  // Main thread: the worker's steps held (or let go).
  void HoldWorker(bool hold);
  // The build window was closed while its image was made: a failure of the
  // image is told when it happens, in the main window (any thread).
  void TellAfterClose(const UnicodeString& text);
  // The heading of a failed copy: which one of several, or the disc.
  UnicodeString CopyHeading(Integer copy) const;
  // Reports the reading of what a copy is burned from: its percent mapped
  // to from..to of the check's bar.
  TMadeProgress CheckProgress(Integer copy, Integer from, Integer to);
  // The record of what the copies are burned from could not be taken: the
  // run ends naming the file (false).
  bool Recorded(bool taken, const TMadeRecord& record, TBurnSource kind, const UnicodeString& source);
  // A DVD with its menu on: false (the run ended, saying which) when a
  // file a menu page needs is gone.
  bool CheckMenuPages();
  bool EncodeSources(bool menus, std::vector<UnicodeString>& outputs);
  void AuthorDVD(const std::vector<UnicodeString>& menus, const std::vector<UnicodeString>& titles);
  bool MakeImage();
  void BurnDiscs(bool imageMade);
  bool TakeBurner();
  static TComPtr<IDVDAuthor> CreateAuthor();
  // A slideshow that could not be made ends the run: the single failure's
  // text, or, with several slideshows, each one's outcome.
  void FailSlideshow(Integer index, Integer count, const UnicodeString& cause);
  // The heading of a failure that leaves the user without what was asked
  // for: the video, or the DVD folder, the image or the disc (a language id).
  const char16_t* ProductFailedId() const;
  // What this run made and kept so far, for the end of a failed or
  // cancelled DVD: the user's own DVD folder and the image while they are
  // there (not the one spoiled, whose failure is told), and the copies
  // burned.
  UnicodeString KeptSoFar(const UnicodeString& spoiled = {}) const;

  TNVProjDoc* document_ = nullptr;
  TComPtr<IDVDSetting> dvdSetting_;
  TComPtr<IPathSetting> pathSetting_;
  TBuildRequest request_;
  TBurnEngineManager* manager_ = nullptr;
  TComPtr<IMovieMaker> maker_;
  TComPtr<IBurner> burner_;
  TComPtr<IDVDAuthorLog> authorLog_;
  TComPtr<TConvertorSinks> sinks_;
  std::unique_ptr<TPowerScheme> keepAwake_;
  std::unique_ptr<TKXTimer> eraseTimer_;
  TMovieMakeThread* worker_ = nullptr;

  TBuildPhase phase_ = TBuildPhase::NotStarted;
  Integer stepCount_ = 0;
  Integer finishedSteps_ = 0;
  Integer authorStepCount_ = 0;
  Integer authorStep_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> failed_{false};
  bool lastAuthorStepSeen_ = false;
  UnicodeString statusTemplate_;
  UnicodeString stepTemplate_;
  UnicodeString dvdFolder_;
  UnicodeString lastOutputFile_;
  bool imageMade_ = false;    // this run made the disc image (worker)
  Integer copiesBurned_ = 0;  // copies this run burned (worker)
  // What this run made, as made (worker): the DVD folder or working copy,
  // and the image, taken when a disc is to be burned of them.
  TMadeRecord folderRecord_;
  TMadeRecord imageRecord_;
  // Where the check before the next copy starts on its bar: past the half
  // that took the record just before (worker).
  Integer checkFrom_ = 0;
  // The worker's steps held while the image step's close question is open.
  std::mutex holdLock_;
  std::condition_variable holdChanged_;
  bool holding_ = false;  // holdLock_
  std::atomic<bool> workerHeld_{false};
  // The user closed the window while the image was made (Yes).
  std::atomic<bool> closedAtImage_{false};
  // The run ended and gave the dialog its result (main thread): a close
  // question answered after that closes the dialog.
  bool runEnded_ = false;
  UnicodeString errorSentence_;
  TPieceOutcomes outcomes_;  // the slideshows of this run (worker)
};

// Makes the dialog owned by owner, runs the build modally and frees the
// dialog once its worker has left the components. The modal result: OK at
// a finish, Cancel otherwise.
// prepare (optional) sees the dialog before it is shown.
Integer ShowConvertor(TComponent* owner, TNVProjDoc* document, const TBuildRequest& request,
                      TBurnEngineManager* manager, const std::function<void(TConvertorForm*)>& prepare = nullptr);
// The build dialog in progress; nil when none.
TConvertorForm* ActiveConvertor();
