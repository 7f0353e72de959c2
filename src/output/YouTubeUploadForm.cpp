// The upload dialog: building the pieces on its worker, then uploading the
// first through the upload companion.
#include <algorithm>
#include <cmath>
#include <new>

#include "controls/KXButton.h"
#include "core/KXClasses.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXProgressBar.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/net/TokenStore.h"
#include "core/net/VideoService.h"
#include "core/WideFileUtils.h"
#include "controls/MD5Digest.h"
#include "controls/ZLMProductClient.h"
#include "output/BuildFailures.h"
#include "output/Convertor.h"
#include "output/ConvertorSinks.h"
#include "output/OutputProfiles.h"
#include "output/PublishedMovies.h"
#include "output/YouTubeUpload.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Messages.h"
#include "platform/vcl/MessageBox.h"
#include "model/NVProject.h"

LUMIVO_PUBLISHED(TUploadForm) {
  p.Field(u"imgYou2BLogo", &TUploadForm::imgYou2BLogo)
   .Field(u"lblInstruction", &TUploadForm::lblInstruction)
   .Field(u"lblStep", &TUploadForm::lblStep)
   .Field(u"lblStatus", &TUploadForm::lblStatus)
   .Field(u"pgbSub", &TUploadForm::pgbSub)
   .Field(u"lblTotal", &TUploadForm::lblTotal)
   .Field(u"pgbTotal", &TUploadForm::pgbTotal)
   .Field(u"btnOKOrCancel", &TUploadForm::btnOKOrCancel)
   .Method(u"SkinFormCreate", &TUploadForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TUploadForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TUploadForm::SkinFormCloseQuery)
   .Method(u"SkinFormClose", &TUploadForm::SkinFormClose)
   .Method(u"btnOKOrCancelClick", &TUploadForm::btnOKOrCancelClick);
}

LUMIVO_MESSAGE_MAP(TUploadForm) {
  m.On(WM_UPLOAD_START, &TUploadForm::StartBuild)
   .On(WM_UPLOAD_BUILD, &TUploadForm::BuildMessage)
   .On(WM_SYSCOMMAND, &TUploadForm::WMSysCommand);
}

// The movie maker's events, posted to the dialog's window from the encoding
// thread. Counted: the maker may keep it after the dialog is gone; Detach
// makes it post nothing further.
class TUploadMakerSink : public TComObject<TUploadMakerSink, IMovieMakerEvents> {
public:
  void SetWindow(HWND window) { window_.store(window); }
  void Detach() { window_.store(nullptr); }
  HRESULT OnEvent(Integer code, Integer value, Integer) noexcept override {
    HWND window = window_.load();
    if (!window) return S_OK;
    if (code == mmeProgress)
      PostMessage(window, WM_UPLOAD_BUILD, static_cast<WPARAM>(TUploadBuildKind::StepPosition), value);
    else if (code == mmeDone && value == 1)  // a failed piece is not one built: the bars stay at what was made
      PostMessage(window, WM_UPLOAD_BUILD, static_cast<WPARAM>(TUploadBuildKind::PieceDone), value);
    return S_OK;
  }

private:
  std::atomic<HWND> window_{nullptr};
};

namespace {
const TClassRegistration registration{TUploadForm::StaticClass()};

TUploadEnvironment environment;
TUploadSignInProc signInProc;
TUploadForm* activeUploadForm = nullptr;
TPoint uploadPoint;

// The program's name at the service.
constexpr char16_t ApplicationName[] = u"Lumivo";

int DefaultPrompt(TForm* owner, const UnicodeString& text, TUploadPrompt kind) {
  switch (kind) {
    case TUploadPrompt::Information: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Information));
    case TUploadPrompt::Warning: return MessageBoxByIcon(owner ? owner->Handle() : nullptr, text, MB_OK | MB_ICONWARNING);
    case TUploadPrompt::YesNo: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Question));
    case TUploadPrompt::RetryCancel:
      return MessageBoxByIcon(owner ? owner->Handle() : nullptr, text, MB_RETRYCANCEL | MB_ICONWARNING);
  }
  return mrCancel;
}

Integer RoundHalf(double value) { return static_cast<Integer>(std::lround(value)); }
}  // namespace

TUploadEnvironment SetUploadEnvironment(TUploadEnvironment value) {
  return std::exchange(environment, std::move(value));
}
TUploadSignInProc SetUploadSignInProc(TUploadSignInProc proc) { return std::exchange(signInProc, std::move(proc)); }

namespace {
UnicodeString StoredAccessToken(const UnicodeString& account) {
  TServiceTokens tokens;
  return GetTokenStore().Load(account, tokens) ? tokens.AccessToken : UnicodeString();
}

// The project as a save would write it, the size and modification time of
// every media file it uses (a photo saved again from a picture editor, or
// made unreadable, changes the movie while the project stays the same),
// and the output settings: a movie made from the same digest shows the
// same. Empty when the project or its media cannot be read.
UnicodeString ProjectDigest(TNVProjDoc* document, const TOutputEncodeParams& params) {
  if (!document || !document->GetDocument()) return UnicodeString();
  WideString media;
  if (FAILED(document->GetDocument()->GetMediaStamp(&media))) return UnicodeString();
  const UnicodeString copy = WideIncludeTrailingBackslash(BuildTempFolder()) + u"Publish.tempxdss";
  WideForceDirectories(WideExtractFilePath(copy));
  struct TRemove {
    UnicodeString path;
    ~TRemove() { WideDeleteFile(path); }
  } remove{copy};
  if (FAILED(document->GetDocument()->SaveTempCopy(copy))) return UnicodeString();
  Byte record[OutputEncodeParamsSize];
  WriteOutputEncodeParams(params, record);
  TComPtr<IMD5> md5 = CreateMD5();
  try {
    md5->HashFile(copy);
  } catch (const Exception&) {
    return UnicodeString();
  }
  const UnicodeString project = md5->HexDigest();
  md5->HashText(project);
  md5->HashText(media);
  md5->Update(record, sizeof record);
  return md5->HexDigest();
}

// What a piece is made from: the project's digest, the slideshow and the range.
UnicodeString PieceFingerprint(const UnicodeString& projectDigest, Integer slideshow, const TBuildTimeInterval& piece) {
  if (projectDigest.empty()) return UnicodeString();
  return MD5OfText(projectDigest + u"/" + IntToStr(slideshow) + u"/" + IntToStr(piece.Start) + u"-" +
                   IntToStr(piece.Stop));
}

// Who an upload goes to and what it says: a stored upload is taken up only
// for the same.
UnicodeString SessionKey(const TVideoServiceSettings& service, const TYou2BUploaderInfo& details,
                         const UnicodeString& title) {
  UnicodeString text;
  for (const UnicodeString& part : {details.AccountId, service.UploadURL, title, details.Description, details.Tags,
                                    details.Category, UnicodeString(details.Private ? u"private" : u"public")})
    text += IntToStr(static_cast<Integer>(part.size())) + u":" + part;
  return MD5OfText(text);
}

UnicodeString RefreshedAccessToken(const TVideoServiceSettings& service, const UnicodeString& account) {
  TServiceTokens tokens;
  if (!GetTokenStore().Load(account, tokens) || tokens.RefreshToken.empty()) return UnicodeString();
  return RefreshStoredTokens(service, account, tokens) == TTokenOutcome::Ok ? tokens.AccessToken : UnicodeString();
}
}  // namespace
TUploadForm* ActiveUploadForm() { return activeUploadForm; }

std::vector<TBuildTimeInterval> SplitIntoPieces(TMediaTime duration) {
  std::vector<TBuildTimeInterval> pieces;
  TMediaTime start = 0;
  for (TMediaTime remaining = duration; remaining > 0; remaining -= UploadPieceStep) {
    if (remaining > UploadPieceStep) {
      pieces.push_back({start, start + UploadPieceStep});
      start += UploadPieceStep;
    } else {
      pieces.push_back({start, duration});
    }
  }
  return pieces;
}

// ---- The dialog ------------------------------------------------------------------------------
TUploadForm::TUploadForm(TComponent* owner) : TSkinForm(owner), sink_(new TUploadMakerSink()) {}

TUploadForm::~TUploadForm() {
  // The transfer first: nothing it posted reaches a dialog on its way out.
  uploader_.reset();
  WaitForWorker();
  sink_->Detach();
  if (maker_) maker_->SetEventSink(nullptr);
  if (activeUploadForm == this) activeUploadForm = nullptr;
}

void TUploadForm::Setup(TNVProjDoc* document, const TOutputEncodeParams& params, TYou2BUploaderInfo* details,
                        TBurnEngineManager* manager) {
  document_ = document;
  params_ = params;
  details_ = details;
  manager_ = manager;
  if (document_) pathSetting_ = document_->GetPathSetting();
}

void TUploadForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  SetLeft(uploadPoint.X - RoundHalf(Width() / 2.0));
  SetTop(uploadPoint.Y - RoundHalf(Height() / 4.0));
  uploader_ = std::make_unique<TYouTubeUploaderEx>();
  uploader_->OnProgress = [this](Integer percent) { UploadProgress(percent); };
  uploader_->OnUploaded = [this] { Uploaded(); };
  uploader_->OnFailed = [this] { UploadFailed(); };
  uploader_->OnRetrying = [this](TUploadTrouble trouble, Integer percent) { UploadRetrying(trouble, percent); };
  uploader_->OnGaveUp = [this](TUploadTrouble trouble, Integer percent) { UploadGaveUp(trouble, percent); };
  uploader_->OnAuthorizationFailed = [this] { AuthorizationFailed(); };
  if (IYouTubeUploader* uploader = uploader_->Uploader()) {
    uploader->SetTokenRefresh(this, [](void* owner, IYouTubeUploader* u) -> Integer {
      // On the transfer's thread: the dialog's service and details stay put
      // while its transfer runs.
      const auto* form = static_cast<TUploadForm*>(owner);
      const UnicodeString account = form->details_ ? form->details_->AccountId : UnicodeString();
      const UnicodeString token = environment.RefreshToken ? environment.RefreshToken(form->service_, account)
                                                           : RefreshedAccessToken(form->service_, account);
      if (token.empty()) return 0;
      u->SetAccessToken(token.c_str());
      return 1;
    });
    if (environment.RetryWait)
      uploader->SetRetryWait(this, [](void*, Cardinal ms) {
        if (environment.RetryWait) environment.RetryWait(ms);
      });
  }
  {
    std::lock_guard lock(filesMutex_);
    files_.clear();
  }
  state_ = TState::Initial;
  finished_ = failed_ = cancelConfirmed_ = false;
  cancelRequested_ = false;
}

void TUploadForm::SkinFormShow(TObject*) { PostMessage(Handle(), WM_UPLOAD_START, 0, 0); }

int TUploadForm::Prompt(const UnicodeString& text, TUploadPrompt kind) {
  return environment.Prompt ? environment.Prompt(this, text, kind) : DefaultPrompt(this, text, kind);
}

void TUploadForm::CloseWith(Integer result) { SetModalResult(result); }

void TUploadForm::SetState(TState state) {
  state_ = state;
  switch (state) {
    case TState::Building: lblStatus->SetCaption(GetLangString(u"INF_BuildSlideshow")); break;
    case TState::Built:
      // A piece that could not be built leaves the building short of a success.
      lblStatus->SetCaption(GetLangString(outcomes_.AnyFailed() ? u"INF_BuildPartly" : u"INF_BuildFinish"));
      break;
    case TState::BuildFailed: lblStatus->SetCaption(GetLangString(u"INF_ErrorConvertVideo")); break;
    case TState::Uploading: lblStatus->SetCaption(GetLangString(u"INF_Uploading")); break;
    case TState::Reconnecting:  // the caller says what the trouble is
    case TState::Initial: break;
  }
  if (OnState) OnState(state);
}

void TUploadForm::StartBuild(TMessage&) {
  if (maker_ || worker_) return;
  const bool online = environment.IsOnline ? environment.IsOnline() : IsOnline();
  if (!online) {
    failed_ = true;
    Prompt(GetLangString(u"INF_FailedConnect"), TUploadPrompt::Information);
    CloseWith(mrCancel);
    return;
  }
  LogInfo(Format(u"Will Create Interface of %s dll", {UnicodeString(MovieMakerModuleName)}));
  if (environment.CreateMovieMaker)
    maker_ = environment.CreateMovieMaker();
  else
    CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker_);
  if (!maker_) {
    // Without the movie maker nothing can be built: say so and end, rather
    // than leave the dialog waiting for a build that never starts.
    LogCallError(u"Failed to create interface of FMovieMaker");
    failed_ = true;
    SetState(TState::BuildFailed);
    Prompt(FailureText(u"INF_ErrorConvertVideo",
                       Format(GetLangString(u"INF_ComponentMissing"), {UnicodeString(MovieMakerModuleName)})),
           TUploadPrompt::Information);
    CloseWith(mrCancel);
    return;
  }
  piecesBuilt_ = 0;
  pgbTotal->SetPosition(0);
  published_ = std::make_unique<TPublishedMovies>(environment.PublishedFile.empty() ? DefaultPublishedMoviesFile()
                                                                                    : environment.PublishedFile);
  projectDigest_ = ProjectDigest(document_, params_);
  window_ = Handle();
  sink_->SetWindow(window_);
  maker_->SetEventSink(sink_.Get());
  worker_ = new TMovieMakeThread([this] {
    try {
      BuildPieces();
    } catch (const std::bad_alloc&) {
      LogException(u"Upload build: out of memory");
      FailFromBuilding(GetLangString(u"INF_OutOfMemory"));
    } catch (const std::exception& e) {
      LogException(UnicodeString(u"Upload build: ") + UTF8ToString(e.what()));
      FailFromBuilding(CauseInLogSentence());
    }
  });
  worker_->Start();
  ReportUsageEvent(u"output_youtube");
}

void TUploadForm::Post(TUploadBuildKind kind, LPARAM value) {
  if (window_) PostMessage(window_, WM_UPLOAD_BUILD, static_cast<WPARAM>(kind), value);
}

// ---- Building (worker) ---------------------------------------------------------------------------
void TUploadForm::BuildPieces() {
  Post(TUploadBuildKind::Building, 0);
  Byte record[OutputEncodeParamsSize];
  WriteOutputEncodeParams(params_, record);
  maker_->SetParams(record);
  WideDeleteFolder(BuildTempFolder(), 0, true);
  WideString folderText;
  if (pathSetting_) pathSetting_->GetOutputFolder(&folderText);
  const UnicodeString folder = WideIncludeTrailingBackslash(folderText);

  const Integer count = document_ ? document_->GetSlideshowCount() : 0;
  Integer total = 0;
  for (Integer i = 0; i < count; ++i)
    total += static_cast<Integer>(SplitIntoPieces(document_->GetSlideshowDuration(i)).size());
  piecesToBuild_ = total;

  for (Integer i = 0; i < count; ++i) {
    building_ = i;
    const UnicodeString name = BuildFileName(document_->GetSlideshowName(i), i);
    const std::vector<TBuildTimeInterval> pieces = SplitIntoPieces(document_->GetSlideshowDuration(i));
    const auto shownName = [&](size_t k) {
      return TSlideNameRec{pieces.size() > 1 ? name + u" " + IntToStr(static_cast<Integer>(k + 1)) : name};
    };
    TComPtr<ITimelineObj> source;
    if (TComPtr<ITimeline> slideshow = document_->GetSlideshow(i)) source = slideshow.As<ITimelineObj>();
    if (!source || FAILED(maker_->SetSource(source.Get()))) {
      LogInfo(u"FMovieMaker failed to SetSource object!!!");
      for (size_t k = 0; k < pieces.size(); ++k) outcomes_.Failed(i, shownName(k).Name, CauseInLogSentence());
      continue;
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
      const UnicodeString number = IntToStr(static_cast<Integer>(k + 1));
      const TSlideNameRec shown = shownName(k);
      const UnicodeString fingerprint = PieceFingerprint(projectDigest_, i, pieces[k]);
      const UnicodeString path = PieceTarget(folder + name + u"[" + number + u"].mp4");
      const TMadeMovie* made = published_->Find(path);
      if (made && !fingerprint.empty() && made->Fingerprint == fingerprint && WideFileExists(path)) {
        // Nothing it was made from changed, and it is still there: the
        // movie is used as it is.
        LogInfo(u"Publishing: a piece made before is used again");
        {
          std::lock_guard lock(filesMutex_);
          files_.push_back({path, shown});
        }
        outcomes_.Made(i, shown.Name, path);
        Post(TUploadBuildKind::PieceDone, 1);
        if (cancelRequested_) break;
        continue;
      }
      maker_->SetOutputFile(path);
      maker_->SetRange(pieces[k].Start, pieces[k].Stop);
      maker_->SetStartOption(true);
      maker_->Start();
      if (const HRESULT hr = maker_->WaitDone(); FAILED(hr)) {
        // A piece that did not build is neither listed nor left behind; the
        // end tells it, with its cause.
        LogInfo(u"FMovieMaker failed to Waiting...");
        TFailedMedia unreadable = FailedMediaOf(maker_.Get(), document_->GetSlideshow(i).Get());
        unreadable.Use = SoundUseOf(*document_, i, unreadable.File);
        // About what the piece needs: its share of the slideshow's movie.
        const double share = static_cast<double>(pieces[k].Stop - pieces[k].Start) /
                             static_cast<double>(std::max<TMediaTime>(1, document_->GetSlideshowDuration(i)));
        const Int64 needed = static_cast<Int64>(
            share * static_cast<double>(document_->EstimateSlideshowSize(i, params_.VideoBitrate, params_.AudioBitrate)));
        outcomes_.Failed(i, shown.Name,
                         MovieFailureSentence(hr, false, path, document_->GetSlideshowName(i), unreadable, false,
                                              needed));
        WideDeleteFile(path);
        published_->Forget(path);
        published_->Save();
        if (cancelRequested_) break;
        continue;
      }
      published_->Made(path, fingerprint);
      published_->Save();
      {
        std::lock_guard lock(filesMutex_);
        files_.push_back({path, shown});
      }
      outcomes_.Made(i, shown.Name, path);
      if (cancelRequested_) break;
    }
    if (cancelRequested_) {
      Post(TUploadBuildKind::Cancelled, 0);
      return;
    }
  }
  Post(TUploadBuildKind::Built, 0);
}

void TUploadForm::FailFromBuilding(const UnicodeString& why) {
  // The slideshow being built and those after it were not made: the end
  // tells them, so that nothing missing passes as published.
  const Integer count = document_ ? document_->GetSlideshowCount() : 0;
  for (Integer i = std::max<Integer>(building_, 0); i < count; ++i)
    outcomes_.Failed(i, BuildFileName(document_->GetSlideshowName(i), i), why);
  Post(TUploadBuildKind::Built, 0);
}

UnicodeString TUploadForm::PieceTarget(const UnicodeString& name) const {
  return MakeUniqueFileName(name, [this](const UnicodeString& taken) { return published_->Find(taken) != nullptr; });
}

std::vector<std::pair<UnicodeString, TSlideNameRec>> TUploadForm::BuiltFiles() const {
  std::lock_guard lock(filesMutex_);
  return files_;
}

// ---- Building (main thread) -----------------------------------------------------------------------
void TUploadForm::BuildMessage(TMessage& m) {
  const double totalMax = pgbTotal->Max();
  const Integer pieces = std::max<Integer>(piecesToBuild_.load(), 1);
  switch (static_cast<TUploadBuildKind>(m.WParam)) {
    case TUploadBuildKind::StepPosition: {
      const Integer value = static_cast<Integer>(m.LParam);
      pgbSub->SetPosition(value);
      pgbTotal->SetPosition(RoundHalf(RoundHalf(totalMax / 2 / pieces) * value / 100.0) +
                            RoundHalf(static_cast<double>(piecesBuilt_) / pieces * totalMax / 2));
      break;
    }
    case TUploadBuildKind::PieceDone:
      pgbSub->SetPosition(100);
      ++piecesBuilt_;
      pgbTotal->SetPosition(RoundHalf(static_cast<double>(piecesBuilt_) / pieces * totalMax / 2));
      break;
    case TUploadBuildKind::Building: SetState(TState::Building); break;
    case TUploadBuildKind::Cancelled:
      WaitForWorker();
      CloseWith(mrCancel);
      break;
    case TUploadBuildKind::Built: BuildDone(); break;
  }
}

void TUploadForm::BuildDone() {
  pgbSub->SetPosition(0);
  WaitForWorker();
  const auto files = BuiltFiles();
  // The step line behind the box says what became of the building: no
  // success is claimed when nothing was made.
  SetState(files.empty() ? TState::BuildFailed : TState::Built);
  if (files.empty()) {
    LogInfo(u"Builded slidwshow is lower than 1");
    failed_ = true;
    // Why: the single piece's cause, or each piece with its own.
    UnicodeString text = GetLangString(u"INF_NoPieceBuilt");
    const auto& pieces = outcomes_.Pieces();
    const UnicodeString why = pieces.size() > 1 ? outcomes_.FailedText() : pieces.empty() ? UnicodeString() : pieces[0].Cause;
    if (!why.empty()) text += u"\n\n" + why;
    Prompt(text, TUploadPrompt::Information);
    CloseWith(mrCancel);
    return;
  }
  if (!cancelRequested_ && !closed_) StartUpload();
}

// ---- Uploading (main thread) ----------------------------------------------------------------------
void TUploadForm::StartUpload() {
  for (;;) {
    const bool online = environment.IsOnline ? environment.IsOnline() : IsOnline();
    if (online) break;
    if (Prompt(GetLangString(u"INF_NetworkNotConnected"), TUploadPrompt::RetryCancel) != mrRetry) {
      Finish(false);
      return;
    }
  }
  service_ = environment.Service ? environment.Service() : LoadVideoServiceSettings();
  // A video removed since it was made cannot go up: the first one still
  // there goes up in its place, and the end says which were removed.
  outcomes_.NoteRemoved();
  const TPieceOutcome* going = outcomes_.FirstMade();
  if (!service_.IsSet()) {
    failed_ = true;
    const UnicodeString note = UnfinishedNote();
    Prompt((note.empty() ? UnicodeString() : note + u"\n\n") + GetLangString(u"INF_NoVideoService"),
           TUploadPrompt::Information);
    CloseWith(mrCancel);
    return;
  }
  if (!going || !uploader_->Valid()) {
    UploadFailed();
    return;
  }
  const UnicodeString account = details_ ? details_->AccountId : UnicodeString();
  uploader_->Uploader()->SetServiceUrls(service_.UploadURL.c_str(), service_.WatchURL.c_str());
  uploader_->SetDeveloperKey(ApplicationName, service_.ClientID);
  uploader_->SetAccessToken(environment.AccessToken ? environment.AccessToken(account) : StoredAccessToken(account));
  uploader_->SetVideoFile(going->File);
  const TYou2BUploaderInfo details = details_ ? *details_ : TYou2BUploaderInfo();
  const UnicodeString title = details.Title.empty() ? GetLangString(u"INF_VideoName") : details.Title;
  // An upload of this movie the service holds in part, to the same account
  // with the same details, goes on where it stopped.
  uploadFile_ = going->File;
  sessionKey_ = SessionKey(service_, details, title);
  const TMadeMovie* made = published_ ? published_->Find(uploadFile_) : nullptr;
  uploader_->SetResumeSession(made && made->SessionKey == sessionKey_ ? made->Session : UnicodeString());
  uploader_->SetCategory(details.Category);
  uploader_->SetTitle(title);
  uploader_->SetDescription(details.Description);
  uploader_->SetTags(details.Tags);
  uploader_->SetPrivate(details.Private != 0);
  if (!uploader_->StartUpload()) UploadFailed();
}

void TUploadForm::NoteSession() {
  if (!published_ || uploadFile_.empty()) return;
  const UnicodeString session = uploader_->GetSessionUrl();
  const TMadeMovie* made = published_->Find(uploadFile_);
  if (session.empty() || !made || (made->Session == session && made->SessionKey == sessionKey_)) return;
  published_->SetSession(uploadFile_, sessionKey_, session);
  published_->Save();
}

void TUploadForm::ShowUploaded(Integer percent) {
  pgbSub->SetPosition(percent);
  const double half = pgbTotal->Max() / 2.0;
  // Every built piece counts, though only the first goes up.
  const Integer built = std::max<Integer>(static_cast<Integer>(BuiltFiles().size()), 1);
  pgbTotal->SetPosition(RoundHalf(half) + RoundHalf(percent / 100.0 * half / built));
}

void TUploadForm::UploadProgress(Integer percent) {
  NoteSession();
  ShowUploaded(percent);
  SetState(TState::Uploading);
}

void TUploadForm::UploadRetrying(TUploadTrouble trouble, Integer percent) {
  NoteSession();
  // The bars go back to what the service holds: what was sent since may not have arrived.
  ShowUploaded(percent);
  lblStatus->SetCaption(GetLangString(trouble == TUploadTrouble::NoAnswer ? u"INF_UploadReconnecting"
                                                                           : u"INF_UploadRetrying"));
  SetState(TState::Reconnecting);
}

void TUploadForm::UploadGaveUp(TUploadTrouble trouble, Integer percent) {
  NoteSession();
  ShowUploaded(percent);
  // What happened, what the service holds (as it said when asked at the
  // end, or, when it could not be asked, the last it confirmed), and that
  // the next Publish goes on from there.
  const UnicodeString text = GetLangString(trouble == TUploadTrouble::NoAnswer ? u"INF_UploadConnectionLost"
                                                                                : u"INF_UploadServiceFailing");
  const bool asked = uploader_->LastAnswer().HeldAnswered;
  const UnicodeString held = Format(GetLangString(asked ? u"INF_UploadHeldNow" : u"INF_UploadHeldConfirmed"), {percent});
  FailWith(Format(text, {held}));
}

void TUploadForm::Uploaded() {
  LogInfo(u"Ending upload...");
  // The video is up: publishing the movie again makes another one.
  if (published_ && !uploadFile_.empty()) {
    published_->SetSession(uploadFile_, sessionKey_, UnicodeString());
    published_->Save();
  }
  Finish(true);
}

void TUploadForm::Finish(bool published) {
  finished_ = true;
  btnOKOrCancel->SetCaption(GetLangString(u"INF_OK"));
  // A piece that could not be built, or whose video was removed since (the
  // one that went up aside), is told at the end, whatever else it says.
  outcomes_.NoteRemoved(uploadFile_);
  const bool partly = outcomes_.AnyFailed() || outcomes_.AnyRemoved();
  if (!published) {
    // Ended before anything went up (no connection, and the user chose not
    // to try again): the movie waits in the output folder.
    lblStatus->SetCaption(GetLangString(u"INF_UploadNotStarted"));
    if (partly) Prompt(PartlyBuiltText(false), TUploadPrompt::Information);
    return;
  }
  pgbSub->SetPosition(pgbSub->Max());
  pgbTotal->SetPosition(pgbTotal->Max());
  // The first video removed since it was made: another went up in its place.
  const bool inPlace = !outcomes_.Pieces().empty() && outcomes_.Pieces().front().Result == TPieceResult::Removed;
  lblStatus->SetCaption(GetLangString(outcomes_.AnyFailed() ? u"INF_FinishUploadingPartly"
                                      : inPlace             ? u"INF_FinishUploadingInPlace"
                                                            : u"INF_FinishUploading"));
  if (partly) {
    Prompt(PartlyBuiltText(true), TUploadPrompt::Information);
    return;
  }
  // Only the first movie went up: when the project became several, the
  // user learns which one and where the others are.
  const auto files = BuiltFiles();
  if (!uploadFile_.empty() && files.size() > 1)
    Prompt(Format(GetLangString(u"INF_PublishedFirstPart"),
                  {static_cast<Integer>(files.size()), files.front().second.Name,
                   WideExcludeTrailingBackslash(WideExtractFilePath(files.front().first))}),
           TUploadPrompt::Information);
}

UnicodeString TUploadForm::UnfinishedNote() const {
  UnicodeString note;
  if (outcomes_.AnyFailed()) note = GetLangString(u"INF_VideosPartlyMade") + u"\n\n" + outcomes_.FailedText();
  if (const UnicodeString removed = outcomes_.RemovedText(); !removed.empty())
    note += (note.empty() ? u"" : u"\n\n") + removed;
  return note;
}

UnicodeString TUploadForm::PartlyBuiltText(bool published) const {
  // The first piece made and still there is the one that went up; when an
  // earlier piece failed or was removed, it went up in that piece's place,
  // and is named as what it is.
  const auto& pieces = outcomes_.Pieces();
  const auto first = std::find_if(pieces.begin(), pieces.end(),
                                  [](const TPieceOutcome& p) { return p.Result == TPieceResult::Made; });
  UnicodeString made;
  if (published && first != pieces.end())
    made = first == pieces.begin()
               ? Format(GetLangString(u"INF_PublishedPiece"), {TPieceOutcomes::Label(*first)})
               : Format(GetLangString(u"INF_PublishedInPlace"),
                        {TPieceOutcomes::Label(pieces.front()), TPieceOutcomes::Label(*first)});
  UnicodeString kept;
  UnicodeString folder;
  for (auto it = pieces.begin(); it != pieces.end(); ++it) {
    if (it->Result != TPieceResult::Made || (published && it == first)) continue;
    if (!kept.empty()) kept += u", ";
    kept += TPieceOutcomes::Label(*it);
    folder = WideExcludeTrailingBackslash(WideExtractFilePath(it->File));
  }
  if (!kept.empty()) {
    if (!made.empty()) made += u"\n";
    made += Format(GetLangString(u"INF_PiecesKept"), {folder, kept});
  }
  UnicodeString text = UnfinishedNote();
  if (!made.empty()) text += u"\n\n" + made;
  return text;
}

void TUploadForm::UploadFailed() {
  NoteSession();
  // The video going up was removed while it went: as before the upload
  // began, the first one made and still there goes up in its place.
  if (!uploadFile_.empty() && !WideFileExists(uploadFile_)) {
    outcomes_.NoteRemoved();
    if (outcomes_.FirstMade() && uploader_->Valid()) {
      StartUpload();
      return;
    }
  }
  FailWith(UploadFailureText(uploader_ ? uploader_->LastAnswer() : TServiceAnswer()));
}

UnicodeString UploadFailureText(const TServiceAnswer& answer) {
  // Nothing answered (the file could not be read, the upload could not
  // start): the plain message.
  if (answer.Status == 0) return GetLangString(u"INF_FailedUpload");
  // A refusal, or an answer that is not the service's: which, with the
  // status and the service's own words, then what the user can do.
  UnicodeString text = Format(GetLangString(answer.Status >= 400 ? u"INF_UploadRefused" : u"INF_UploadUnusableAnswer"),
                              {answer.Status});
  if (!answer.Message.empty()) text += u" " + Format(GetLangString(u"INF_UploadServiceSaid"), {answer.Message});
  return text + u"\n\n" + GetLangString(u"INF_UploadWhatToDo");
}

void TUploadForm::FailWith(const UnicodeString& text) {
  outcomes_.NoteRemoved();
  const TPieceOutcome* kept = outcomes_.FirstMade();
  // Every video made was removed since (with its folder, or alone): that is
  // what failed, said as such, and no folder is offered that holds nothing.
  if (!kept && outcomes_.AnyRemoved()) {
    failed_ = true;
    Prompt(RemovedVideosText(), TUploadPrompt::Information);
    CloseWith(mrCancel);
    return;
  }
  const UnicodeString note = UnfinishedNote();
  const UnicodeString lead = note.empty() ? UnicodeString() : note + u"\n\n";
  if (kept && Prompt(lead + text, TUploadPrompt::YesNo) == mrYes) {
    const UnicodeString folder = WideExtractFilePath(uploadFile_.empty() ? kept->File : uploadFile_);
    if (environment.OpenFolder)
      environment.OpenFolder(folder);
    else
      ShellOpen(folder);
  }
  failed_ = true;
  CloseWith(mrCancel);
}

UnicodeString TUploadForm::RemovedVideosText() const {
  // The build's failures first; then the removed videos: their folder when
  // it went with them, else each file.
  UnicodeString lead;
  if (outcomes_.AnyFailed()) lead = GetLangString(u"INF_VideosPartlyMade") + u"\n\n" + outcomes_.FailedText() + u"\n\n";
  std::vector<UnicodeString> files;
  for (const TPieceOutcome& piece : outcomes_.Pieces())
    if (piece.Result == TPieceResult::Removed) files.push_back(piece.File);
  const UnicodeString folder = WideExcludeTrailingBackslash(WideExtractFilePath(files.front()));
  const bool several = files.size() > 1;
  if (!WideDirectoryExists(folder))
    return lead + Format(GetLangString(several ? u"INF_UploadVideosFolderGone" : u"INF_UploadVideoFolderGone"), {folder});
  UnicodeString list;
  for (const UnicodeString& file : files) list += (list.empty() ? u"" : u"\n") + file;
  return lead + Format(GetLangString(several ? u"INF_UploadVideosGone" : u"INF_UploadVideoGone"), {list});
}

void TUploadForm::AuthorizationFailed() {
  Prompt(GetLangString(u"INF_AuthorizedFailure"), TUploadPrompt::Warning);
  const TUploadSignInProc& signIn = environment.SignIn ? environment.SignIn : signInProc;
  if (signIn && signIn(this)) StartUpload();
}

// ---- Closing -----------------------------------------------------------------------------------
UnicodeString TUploadForm::StopQuestion() const {
  // Once the movie is built, what a stop ends is the upload.
  const bool uploading = state_ == TState::Built || state_ == TState::Uploading || state_ == TState::Reconnecting;
  return GetLangString(uploading ? u"INF_UploadingHint" : u"INF_BuildingHint");
}

void TUploadForm::btnOKOrCancelClick(TObject*) {
  if (!finished_) {
    ReportUsageEvent(u"output_cancel_btn");
    if (Prompt(StopQuestion(), TUploadPrompt::YesNo) != mrYes) return;
    cancelConfirmed_ = true;
  }
  cancelRequested_ = !finished_;
  CloseWith(finished_ ? mrOk : mrCancel);
}

void TUploadForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  if (!finished_ && !failed_ && !cancelConfirmed_ && Prompt(StopQuestion(), TUploadPrompt::YesNo) != mrYes) {
    canClose = false;
    return;
  }
  cancelRequested_ = !finished_;
}

void TUploadForm::SkinFormClose(TObject*, TCloseAction&) {
  closed_ = true;
  if (worker_ && maker_) maker_->Stop();
  // The transfer ends with the dialog's answer: a closed dialog uploads nothing further.
  if (!finished_ && uploader_) {
    uploader_->Cancel();
    NoteSession();  // the next Publish takes it up
  }
}

void TUploadForm::WaitForWorker() {
  // The worker's last post may arrive while this waits: its handler then
  // finds the wait already under way.
  if (!worker_ || waitingForWorker_) return;
  waitingForWorker_ = true;
  while (!worker_->Finished()) {
    Application->ProcessMessages();
    CheckSynchronize(10);
  }
  worker_->WaitFor();
  delete worker_;
  worker_ = nullptr;
  waitingForWorker_ = false;
}

void TUploadForm::WMSysCommand(TMessage& m) {
  if ((m.WParam & 0xFFF0) == SC_MINIMIZE) {
    if (TForm* main = Application->MainForm()) main->SetEnabled(true);
    Application->Minimize();
    m.Result = 0;
    return;
  }
  InheritedMessage(m);
}

Integer ShowYouTubeUpload(const TPoint& point, TComponent* owner, TNVProjDoc* document, UnicodeString& videoUrl,
                          TYou2BUploaderInfo* details, TBurnEngineManager* manager,
                          const TOutputEncodeParams& params, const std::function<void(TUploadForm*)>& prepare) {
  uploadPoint = point;
  std::unique_ptr<TUploadForm> form(CreateSkinned<TUploadForm>(owner));
  form->Setup(document, params, details, manager);
  if (prepare) prepare(form.get());
  activeUploadForm = form.get();
  const Integer result = form->ShowModal();
  form->WaitForWorker();
  videoUrl = form->ResultUrl();
  return result;
}
