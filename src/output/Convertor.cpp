#include "output/Convertor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "core/KXClasses.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "core/FileContent.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "controls/ZLMProductClient.h"
#include "output/BurnEngine.h"
#include "output/ConvertorSinks.h"
#include "output/PowerScheme.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Messages.h"
#include "platform/vcl/MessageBox.h"
#include "model/NVProject.h"

LUMIVO_PUBLISHED(TConvertorForm) {
  p.Field(u"plPreview", &TConvertorForm::plPreview)
   .Field(u"plAd", &TConvertorForm::plAd)
   .Field(u"cbHidePreview", &TConvertorForm::cbHidePreview)
   .Field(u"lblStatus", &TConvertorForm::lblStatus)
   .Field(u"lblConvertStep", &TConvertorForm::lblConvertStep)
   .Field(u"pbSubProgress", &TConvertorForm::pbSubProgress)
   .Field(u"lblTotoalProgress", &TConvertorForm::lblTotoalProgress)
   .Field(u"pbAllTotal", &TConvertorForm::pbAllTotal)
   .Field(u"cbShut", &TConvertorForm::cbShut)
   .Field(u"btnPause", &TConvertorForm::btnPause)
   .Field(u"btnCancel", &TConvertorForm::btnCancel)
   .Method(u"SkinFormCreate", &TConvertorForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TConvertorForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TConvertorForm::SkinFormCloseQuery)
   .Method(u"btnPauseClick", &TConvertorForm::btnPauseClick)
   .Method(u"btnCancelClick", &TConvertorForm::btnCancelClick)
   .Method(u"cbHidePreviewClick", &TConvertorForm::cbHidePreviewClick);
}

LUMIVO_MESSAGE_MAP(TConvertorForm) {
  m.On(WM_CONVERTOR_START, &TConvertorForm::StartBuild)
   .On(WM_CONVERTOR_PROGRESS, &TConvertorForm::ProgressMessage)
   .On(WM_SYSCOMMAND, &TConvertorForm::WMSysCommand);
}

Integer SelectedBurnerIndex = 0;

namespace {
const TClassRegistration registration{TConvertorForm::StaticClass()};

TBuildComponents components;
TBuildPromptProc promptProc;
TShutdownProc shutdownProc;
TConvertorForm* activeConvertor = nullptr;

constexpr Cardinal EraseTickMs = 500;

// The status text of each phase; empty where the phase shows none.
const char16_t* PhaseTextId(TBuildPhase phase) {
  switch (phase) {
    case TBuildPhase::NotStarted: return u"INF_Unkown";
    case TBuildPhase::Erasing: return u"INF_EraseDisc";
    case TBuildPhase::Menu: return u"INF_BuildMenu";
    case TBuildPhase::Slideshow: return u"INF_BuildSlideshow";
    case TBuildPhase::FileFinished: return u"INF_BuildFinish";
    case TBuildPhase::Authoring: return u"INF_DVDAuthor";
    case TBuildPhase::AuthorFailed: return u"INF_DVDAuthorError";
    case TBuildPhase::AuthorFinished: return u"INF_DVDAuthorFinish";
    case TBuildPhase::Image: return u"INF_CreateImage";
    case TBuildPhase::ImageFinished: return u"INF_CreateImageFinish";
    case TBuildPhase::Burning: return u"INF_Burn";
    case TBuildPhase::BurnFinished: return u"INF_BurnFinish";
    case TBuildPhase::NoStep:
    case TBuildPhase::ImageFailed: break;
  }
  return nullptr;
}

// Pause, Cancel and "Show preview" act on an encoding that runs: once the
// work has ended (finished or failed) they are disabled behind its message.
bool IsEncoding(TBuildPhase phase) { return phase == TBuildPhase::Menu || phase == TBuildPhase::Slideshow; }

// A template from the language file with its arguments; the template itself
// when it does not take them (a translation that dropped the place holder).
UnicodeString SafeFormat(const UnicodeString& text, std::initializer_list<TVarRec> args) {
  try {
    return Format(text, args);
  } catch (const EConvertError&) {
    return text;
  }
}

int DefaultPrompt(TForm* owner, const UnicodeString& text, TBuildPrompt kind, TMsgBoxAnswer yes) {
  switch (kind) {
    case TBuildPrompt::Error: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Error));
    case TBuildPrompt::Success: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Success));
    case TBuildPrompt::Information: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Information));
    case TBuildPrompt::YesNo: return ShowSkinMsgBoxOn(owner, text, static_cast<int>(TMsgBoxKind::Question), yes);
    case TBuildPrompt::RetryCancel:
      return MessageBoxByIcon(owner ? owner->Handle() : nullptr, text, MB_RETRYCANCEL | MB_ICONQUESTION);
  }
  return mrCancel;
}
}  // namespace

TBuildComponents SetBuildComponents(TBuildComponents value) { return std::exchange(components, std::move(value)); }
TBuildPromptProc SetBuildPromptProc(TBuildPromptProc proc) { return std::exchange(promptProc, std::move(proc)); }
TShutdownProc SetShutdownComputerProc(TShutdownProc proc) { return std::exchange(shutdownProc, std::move(proc)); }
TConvertorForm* ActiveConvertor() { return activeConvertor; }

TComPtr<IDVDAuthor> TConvertorForm::CreateAuthor() {
  TComPtr<IDVDAuthor> author;
  if (components.CreateDVDAuthor)
    author = components.CreateDVDAuthor();
  else
    CreateComObjectFromDll(CLSID_DVDAuthor, COMSupportModuleName, author);
  return author;
}

// ---- Names -----------------------------------------------------------------------------------
UnicodeString BuildFileName(const UnicodeString& name, Integer index) {
  UnicodeString result;
  for (char16_t c : name) result += (c < 32 || c == 127 || c == u'/' || c == u'\\') ? u'_' : c;
  result = Trim(result);
  if (result.empty() || result == u"." || result == u"..") result = u"Slideshow" + IntToStr(index + 1);
  return result;
}

UnicodeString DiscName(const UnicodeString& projectName, Integer mode) {
  UnicodeString name = projectName;
  if (name == u"Project") name += mode == 1 ? u"KVRAdvanced" : u"KVRStandard";
  return name;
}

namespace {

bool EndsWithSeparator(const UnicodeString& path) {
  return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

}  // namespace

bool ImageFollowsProject(const UnicodeString& imagePath) {
  if (EndsWithSeparator(imagePath) || WideDirectoryExists(imagePath)) return true;
  return SameText(WideExtractFileName(imagePath), u"Project.iso");
}

UnicodeString ProjectImageFile(const UnicodeString& imagePath, const UnicodeString& projectName, Integer mode) {
  const UnicodeString folder = EndsWithSeparator(imagePath) || WideDirectoryExists(imagePath)
                                   ? WideIncludeTrailingBackslash(imagePath)
                                   : WideExtractFilePath(imagePath);
  return folder + DiscName(projectName, mode) + u".iso";
}

UnicodeString MakeDVDFolderName(const UnicodeString& folder, const UnicodeString& projectName, Integer mode) {
  const UnicodeString base = WideIncludeTrailingBackslash(folder) + DiscName(projectName, mode) + u"_DVD";
  UnicodeString result = base;
  for (int n = 1; WideDirectoryExists(result) || WideFileExists(result); ++n)
    result = base + u"(" + IntToStr(n) + u")";
  return result;
}

UnicodeString WorkingFolder() {
  const UnicodeString folder = UserConfig ? UserConfig->GetString(u"ProjectPathSetting", u"TempPath", u"") : u"";
  return folder.empty() ? WideGetTempPath() : folder;
}

namespace {

// The start of a build folder's name; mkdtemp adds the random part.
constexpr char16_t kBuildFolderPrefix[] = u"KVRTemp-";

// This run's build folder, once made; the build worker asks for it too.
std::mutex buildTempLock;
UnicodeString buildTemp;

// A folder of this user's that nobody else may enter (not a link to one).
bool IsPrivateFolder(const UnicodeString& folder) {
  struct stat st {};
  return ::lstat(UTF8Encode(WideExcludeTrailingBackslash(folder)).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool IsBuildFolder(const UnicodeString& folder) {
  const UnicodeString path = WideExcludeTrailingBackslash(NormalizePathDelimiters(folder));
  return WideExtractFileName(path).rfind(kBuildFolderPrefix, 0) == 0 &&
         WideSameFile(WideExtractFileDir(path), WideExcludeTrailingBackslash(WorkingFolder()));
}

UnicodeString BuildTempFolder() {
  std::lock_guard<std::mutex> lock(buildTempLock);
  const UnicodeString base = WideIncludeTrailingBackslash(WorkingFolder());
  if (!buildTemp.empty() && StartsText(base, buildTemp)) {
    if (IsPrivateFolder(buildTemp)) return buildTemp;
    // Emptied by a build's clean-up: made again under its name, unless
    // something else took the name meanwhile.
    if (::mkdir(UTF8Encode(WideExcludeTrailingBackslash(buildTemp)).c_str(), 0700) == 0) return buildTemp;
  }
  WideForceDirectories(base);
  std::string name = UTF8Encode(base + kBuildFolderPrefix) + "XXXXXX";
  if (!::mkdtemp(name.data())) {
    LogInfo(u"Cannot make the build folder in " + base + u": " + SysErrorMessage(errno));
    buildTemp.clear();
    return buildTemp;
  }
  buildTemp = UTF8ToString(name) + u"/";
  return buildTemp;
}

// ---- The dialog ------------------------------------------------------------------------------
TConvertorForm::TConvertorForm(TComponent* owner) : TSkinForm(owner), sinks_(new TConvertorSinks()) {}

TConvertorForm::~TConvertorForm() {
  WaitForWorker();
  sinks_->Detach();
  if (authorLog_) authorLog_->SetCallback(nullptr, nullptr);
  if (activeConvertor == this) activeConvertor = nullptr;
}

void TConvertorForm::Setup(TNVProjDoc* document, const TBuildRequest& request, TBurnEngineManager* manager) {
  document_ = document;
  request_ = request;
  manager_ = manager;
  if (document_) {
    dvdSetting_ = document_->GetDVDSetting();
    pathSetting_ = document_->GetPathSetting();
  }
  // Turning the computer off after burning is offered only when a disc is
  // burned.
  WordBool burn = false;
  if (dvdSetting_) dvdSetting_->GetBurn(&burn);
  const bool burning = OutputKind == OutputKindDisc && burn;
  if (!burning) cbShut->SetChecked(false);
  cbShut->SetVisible(burning);
}

void TConvertorForm::SkinFormCreate(TObject*) {
  Application->ProcessMessages();
  keepAwake_ = std::make_unique<TPowerScheme>();
  TranslateForm(this);
  statusTemplate_ = lblStatus->Caption();
  stepTemplate_ = lblConvertStep->Caption();
  ShowStepCounter(false);
  failed_ = false;
  phase_ = TBuildPhase::Slideshow;  // so that the first SetPhase draws
  SetPhase(TBuildPhase::NotStarted);
  eraseTimer_ = std::make_unique<TKXTimer>(nullptr);
  eraseTimer_->SetEnabled(false);
  eraseTimer_->SetInterval(EraseTickMs);
  eraseTimer_->SetOnTimer([this](TObject*) {
    Application->ProcessMessages();
    SetStepPosition(pbSubProgress->Position() + 1);
  });
  authorLog_ = components.CreateDVDAuthorLog ? components.CreateDVDAuthorLog() : nullptr;
  if (!components.CreateDVDAuthorLog)
    CreateComObjectFromDll(CLSID_DVDAuthorLog, COMSupportModuleName, authorLog_);
  if (authorLog_)
    authorLog_->SetCallback([](void*, const WideString& text) { LogInfo(u"DVDAuthor: " + UnicodeString(text)); },
                            nullptr);
}

void TConvertorForm::SkinFormShow(TObject*) { PostMessage(Handle(), WM_CONVERTOR_START, 0, 0); }

void TConvertorForm::StartBuild(TMessage&) {
  if (maker_ || worker_) return;
  if (components.CreateMovieMaker)
    maker_ = components.CreateMovieMaker();
  else
    CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker_);
  if (!maker_) {
    // Without the movie maker nothing can be built: say so and end the run
    // rather than wait for a build that never starts.
    LogCallError(u"Create the movie maker");
    FailRun(GetLangString(u"INF_ErrorConvertVideo") + u"\n\n" +
            Format(GetLangString(u"INF_ComponentMissing"), {UnicodeString(MovieMakerModuleName)}));
    return;
  }
  if (manager_ && HasBurner(*manager_, manager_->CurrentEngine().Get()))
    GetBurner(*manager_, SelectedBurnerIndex, burner_);
  WordBool burn = false;
  if (dvdSetting_) dvdSetting_->GetBurn(&burn);
  if (OutputKind == OutputKindDisc && burn && burner_) {
    if (!CheckDisc(true, request_.Copies)) {
      burner_.Reset();
      CloseWith(mrCancel);
      return;
    }
    burner_.Reset();
  }
  stepCount_ = CountSteps();
  finishedSteps_ = 0;
  pbAllTotal->SetMax(100 * std::max<Integer>(stepCount_, 1));
  pbAllTotal->SetPosition(0);
  sinks_->SetWindow(Handle());
  maker_->SetEventSink(sinks_.Get());
  maker_->SetPreviewWindow(plPreview->Handle());
  worker_ = new TMovieMakeThread([this] { RunBuildGuarded(); });
  worker_->Start();
}

Integer TConvertorForm::CountSteps() const {
  if (!document_) return 0;
  Integer steps = document_->GetSlideshowCount();
  if (OutputKind != OutputKindDisc || !dvdSetting_) return steps;
  WordBool menu = false, iso = false, burn = false;
  dvdSetting_->GetMenuEnabled(&menu);
  dvdSetting_->GetMakeIso(&iso);
  dvdSetting_->GetBurn(&burn);
  if (menu) steps += document_->GetDVDMenuCount();
  steps += 1;
  if (iso) steps += 1;
  if (burn) steps += request_.Copies;
  return steps;
}

// ---- Phases and bars (main thread) -------------------------------------------------------------
void TConvertorForm::SetPhase(TBuildPhase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  if (OnPhase) OnPhase(phase);
  const char16_t* id = PhaseTextId(phase);
  SetStatusText(id ? GetLangString(id) : UnicodeString());
  switch (phase) {
    case TBuildPhase::Erasing:
      plAd->SetSkinName(u"EraseState");
      plAd->BringToFront();
      break;
    case TBuildPhase::Menu:
    case TBuildPhase::Slideshow:
    case TBuildPhase::FileFinished: plAd->SetSkinName(u"ConvertState"); break;
    case TBuildPhase::Authoring:
    case TBuildPhase::AuthorFinished:
    case TBuildPhase::Image:
    case TBuildPhase::ImageFinished:
    case TBuildPhase::Burning:
    case TBuildPhase::BurnFinished:
      ShowStepCounter(false);
      plAd->SetSkinName(u"BurnState");
      plAd->BringToFront();
      cbHidePreview->SetChecked(false);
      break;
    default: break;
  }
  if (phase != TBuildPhase::NotStarted && phase != TBuildPhase::NoStep && phase != TBuildPhase::AuthorFailed &&
      phase != TBuildPhase::ImageFailed) {
    ShowPreviewOrPicture();
    const bool encoding = IsEncoding(phase);
    cbHidePreview->SetEnabled(encoding);
    btnPause->SetEnabled(encoding);
    btnCancel->SetEnabled(encoding);
  }
}

void TConvertorForm::SetStatusText(const UnicodeString& text) {
  FitStatus();
  lblStatus->SetCaption(SafeFormat(statusTemplate_, {text}));
  if (OnStatus) OnStatus(lblStatus->Caption());
}

void TConvertorForm::ShowStepCounter(bool show) {
  lblConvertStep->SetVisible(show);
  FitStatus();
}

void TConvertorForm::FitStatus() {
  // The status takes the step counter's place while that is hidden, so
  // that a longer text (a copy being checked) is not cut off.
  const Integer right = lblConvertStep->Visible() ? lblConvertStep->Left() - 5
                                                  : lblConvertStep->Left() + lblConvertStep->Width();
  lblStatus->SetWidth(std::max<Integer>(right - lblStatus->Left(), 0));
}

void TConvertorForm::EndWork() {
  cbHidePreview->SetEnabled(false);
  btnPause->SetEnabled(false);
  btnCancel->SetEnabled(false);
}

void TConvertorForm::ShowPreviewOrPicture() {
  if (cbHidePreview->Checked())
    plPreview->BringToFront();
  else
    plAd->BringToFront();
}

void TConvertorForm::SetStepPosition(Integer position) {
  pbSubProgress->SetPosition(position);
  UpdateTotal();
}

void TConvertorForm::UpdateTotal() { pbAllTotal->SetPosition(100 * finishedSteps_ + pbSubProgress->Position()); }

void TConvertorForm::StepDone() {
  ++finishedSteps_;
  pbAllTotal->SetPosition(100 * finishedSteps_);
}

void TConvertorForm::SetPauseCaption(const char16_t* id) { btnPause->SetCaption(GetLangString(id)); }

void TConvertorForm::ProgressMessage(TMessage& m) {
  const Integer value = static_cast<Integer>(m.LParam);
  switch (static_cast<TBuildProgressKind>(m.WParam)) {
    case TBuildProgressKind::StepPosition: SetStepPosition(value); break;
    case TBuildProgressKind::StepDone:
      SetStepPosition(100);
      StepDone();
      break;
    case TBuildProgressKind::AuthorStep:
      authorStep_ = value & 0xFFFF;
      authorStepCount_ = (value >> 16) & 0xFFFF;
      lastAuthorStepSeen_ = authorStepCount_ > 0 && authorStep_ == authorStepCount_;
      break;
    case TBuildProgressKind::AuthorPercent:
      // The step's share of the whole authoring: never past 100, whatever
      // the step.
      if (authorStepCount_ > 0)
        SetStepPosition(std::min<Integer>(100, (authorStep_ * 100 + value) / authorStepCount_));
      break;
    case TBuildProgressKind::EraseStart:
      SetPhase(TBuildPhase::Erasing);
      SetStepPosition(0);
      eraseTimer_->SetEnabled(true);
      break;
    case TBuildProgressKind::CheckPosition: {
      // The status line says which copy is checked and how far; the step
      // bar follows the check (the total counts the copies burned).
      const Integer copy = value >> 16, percent = value & 0xFFFF;
      SetStatusText(request_.Copies > 1
                        ? SafeFormat(GetLangString(u"INF_CheckingCopy"), {copy, request_.Copies, percent})
                        : SafeFormat(GetLangString(u"INF_CheckingDisc"), {percent}));
      pbSubProgress->SetPosition(percent);
      break;
    }
    case TBuildProgressKind::EraseEnd:
      eraseTimer_->SetEnabled(false);
      SetStepPosition(100);
      SetPhase(TBuildPhase::Burning);
      SetStepPosition(0);
      break;
  }
}

// ---- Controls ---------------------------------------------------------------------------------
void TConvertorForm::btnPauseClick(TObject*) {
  if (!maker_ || (phase_ != TBuildPhase::Menu && phase_ != TBuildPhase::Slideshow)) return;
  if (SUCCEEDED(maker_->Start())) {
    SetPauseCaption(u"INF_Pause");
    if (cbHidePreview->Checked()) plPreview->BringToFront();
    cbHidePreview->SetEnabled(true);
  } else {
    maker_->Pause();
    SetPauseCaption(u"INF_Continue");
    if (cbHidePreview->Checked()) plAd->BringToFront();
    cbHidePreview->SetEnabled(false);
  }
}

void TConvertorForm::btnCancelClick(TObject*) { ReportUsageEvent(u"output_cancel_btn"); }

void TConvertorForm::cbHidePreviewClick(TObject*) {
  if (maker_) maker_->EnablePreview(cbHidePreview->Checked());
  ShowPreviewOrPicture();
}

void TConvertorForm::WMSysCommand(TMessage& m) {
  switch (m.WParam & 0xFFF0) {
    case SC_MINIMIZE:
      DoMinimize();
      InheritedMessage(m);  // the dialog goes with it, as its window manager has it
      m.Result = 0;
      return;
    case SC_RESTORE:
      InheritedMessage(m);
      DoRestore();
      return;
    default: InheritedMessage(m);
  }
}

void TConvertorForm::DoMinimize() {
  // The whole program goes to the task bar.
  if (TForm* main = Application->MainForm()) main->SetEnabled(true);
  Application->Minimize();
}

void TConvertorForm::DoRestore() {
  // Back from the task bar or a window list: the main window comes back
  // with the dialog, disabled until the build ends (its own restore sees to
  // that).
  TForm* main = Application->MainForm();
  if (!main || !main->HandleAllocated()) return;
  if (IsIconic(main->Handle()))
    SendMessage(main->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  else if (FormState().Contains(fsModal))
    main->SetEnabled(false);
}

void TConvertorForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  // Not started, failed, or ended with its result given: nothing to wait for.
  if (phase_ == TBuildPhase::NotStarted || failed_ || runEnded_) return;
  // A run that ended while its question was up (the step finished, its
  // message answered) closes the dialog: nothing is left to wait for.
  struct TEndedCloses {
    TConvertorForm& form;
    bool& canClose;
    ~TEndedCloses() {
      if (form.runEnded_) canClose = true;
    }
  } endedCloses{*this, canClose};
  switch (phase_) {
    case TBuildPhase::Erasing:
      canClose = false;
      PromptId(u"INF_ErasingDiskHint", TBuildPrompt::Information);
      return;
    case TBuildPhase::Authoring:
    case TBuildPhase::Burning:
      canClose = false;
      PromptId(u"INF_BurningHint", TBuildPrompt::Information);
      return;
    case TBuildPhase::Menu:
    case TBuildPhase::Slideshow:
      if (maker_) maker_->Pause();
      if (PromptId(u"INF_BuildingHint", TBuildPrompt::YesNo) == mrYes) {
        running_ = false;
        cancelled_ = true;
        if (maker_) maker_->Stop();
        return;
      }
      canClose = false;
      btnPauseClick(btnPause);
      return;
    case TBuildPhase::AuthorFinished:
    case TBuildPhase::ImageFinished:
    case TBuildPhase::BurnFinished:
      // Between two steps of a run that goes on (what was made is read for
      // its record, the next copy is about to start): not interrupted
      // either, rather than left to end unsaid.
      if (!WorkerActive()) return;
      canClose = false;
      PromptId(u"INF_BurningHint", TBuildPrompt::Information);
      return;
    case TBuildPhase::Image: {
      // The image maker cannot be stopped: closing leaves it to finish and
      // ends the build there. Asked, saying what is kept and that no disc
      // is burned. Until it is answered the run goes no further than the
      // image: no disc is asked for or burned under the question.
      HoldWorker(true);
      struct TLetGo {
        TConvertorForm& form;
        ~TLetGo() { form.HoldWorker(false); }
      } letGo{*this};
      canClose = Prompt(ImageStepCloseQuestion(), TBuildPrompt::YesNo) == mrYes && phase_ == TBuildPhase::Image;
      // Closed: the run ends once the image is made, before the worker
      // is let go; a failure of the image is still told.
      if (canClose) {
        closedAtImage_ = true;
        Abandon();
      }
      return;
    }
    default: return;
  }
}

UnicodeString TConvertorForm::ImageStepCloseQuestion() const {
  UnicodeString text = GetLangString(u"INF_ImageStepHint") + u"\n\n";
  WordBool makeFolder = false, burn = false;
  if (dvdSetting_) {
    dvdSetting_->GetMakeFolder(&makeFolder);
    dvdSetting_->GetBurn(&burn);
  }
  if (makeFolder && !dvdFolder_.empty())
    text += Format(GetLangString(u"INF_DVDFolderKept"), {WideExcludeTrailingBackslash(dvdFolder_)}) + u"\n";
  WideString image;
  if (pathSetting_) pathSetting_->GetIsoFile(&image);
  text += Format(GetLangString(u"INF_ImageWillBeKept"), {UnicodeString(image)}) + u"\n";
  if (burn) text += GetLangString(u"INF_NoDiscWillBeBurned") + u"\n";
  return text + u"\n" + GetLangString(u"INF_CloseAnyway");
}

// ---- Questions --------------------------------------------------------------------------------
int TConvertorForm::Prompt(const UnicodeString& text, TBuildPrompt kind, TMsgBoxAnswer yes) {
  int answer = mrCancel;
  OnMain([&] {
    if (abandoned_) return;
    answer = promptProc ? promptProc(this, text, kind) : DefaultPrompt(this, text, kind, yes);
  });
  return answer;
}

int TConvertorForm::PromptId(const char16_t* id, TBuildPrompt kind, TMsgBoxAnswer yes) {
  return Prompt(GetLangString(id), kind, yes);
}

void TConvertorForm::OnMain(const std::function<void()>& step) {
  // What the sinks posted before this step happened first: apply it first,
  // so a late progress message never undoes the step (a phase, a finish).
  const auto inOrder = [&] {
    if (HandleAllocated()) {
      TMsg msg;
      while (PeekMessage(&msg, WindowHandle(), WM_CONVERTOR_PROGRESS, WM_CONVERTOR_PROGRESS, PM_REMOVE))
        DispatchMessage(&msg);
    }
    step();
  };
  if (IsMainThread()) {
    inOrder();
    return;
  }
  for (;;) {
    // Decided on the main thread, where the question is opened: a step
    // that comes while it is open waits for the answer, with the worker.
    bool held = false;
    TThread::Synchronize(nullptr, [&] {
      {
        std::lock_guard<std::mutex> lock(holdLock_);
        held = holding_;
      }
      if (!held) inOrder();
    });
    if (!held) return;
    std::unique_lock<std::mutex> lock(holdLock_);
    workerHeld_ = true;
    holdChanged_.wait(lock, [&] { return !holding_; });
    workerHeld_ = false;
  }
}

void TConvertorForm::HoldWorker(bool hold) {
  {
    std::lock_guard<std::mutex> lock(holdLock_);
    holding_ = hold;
  }
  holdChanged_.notify_all();
}

void TConvertorForm::TellAfterClose(const UnicodeString& text) {
  // The build window is gone: the main window tells it, whatever the
  // build window's own state.
  OnMain([&] {
    TForm* main = Application->MainForm();
    if (promptProc)
      promptProc(main, text, TBuildPrompt::Error);
    else
      DefaultPrompt(main, text, TBuildPrompt::Error, TMsgBoxAnswer::Harmless);
  });
}

void TConvertorForm::CloseWith(Integer result) {
  OnMain([&] { EndRun(result); });
}

void TConvertorForm::EndRun(Integer result) {
  runEnded_ = true;
  SetModalResult(result);
}

bool TConvertorForm::CheckDisc(bool blankCheck, Integer copiesToGo) {
  for (;;) {
    if (abandoned_ || !burner_) return false;
    Cardinal mask = 0;
    Integer type = -1;
    burner_->GetSupportedMedia(&mask);
    const HRESULT asked = burner_->GetMediaType(&type);
    UnicodeString refusal;
    if (FAILED(asked)) {
      // A drive that cannot be had is not a drive without a disc.
      WideString name;
      if (FAILED(burner_->GetName(&name))) name.clear();
      refusal = SafeFormat(GetLangString(u"INF_DriveNotReadyHint"), {UnicodeString(name)});
    } else if (type == -1) {
      refusal = request_.Copies < 2 ? GetLangString(u"INF_NoDiscAndOneCopyHint")
                                    : SafeFormat(GetLangString(u"INF_NoDiscHint"), {copiesToGo});
    } else if (type == 0 || type == 3 || type == 14 || type == 20) {
      refusal = GetLangString(u"INF_DiscReadOnlyHint");
    } else if (type >= 0 && (mask & (Cardinal{1} << (type % 32)))) {
      Int64 free = 0;
      burner_->GetFreeSpace(&free);
      const Int64 needed =
          document_ ? document_->EstimateOutputSize(request_.Params.VideoBitrate, request_.Params.AudioBitrate) : 0;
      // A write-once disc that holds data cannot be made blank: told now,
      // not after the whole build.
      WordBool blank = true;
      if (blankCheck && IsWriteOnceMedia(type) && SUCCEEDED(burner_->IsBlank(&blank)) && !blank)
        refusal = GetLangString(u"INF_DiscUsedWriteOnce");
      else if (free <= needed)
        refusal = SafeFormat(GetLangString(u"INF_DiscSpaceNotEnough"),
                             {FormatFileSize(std::max<Int64>(0, free)), FormatFileSize(needed)});
    } else {
      refusal = GetLangString(u"INF_DiscNotSupportHint");
    }
    if (!refusal.empty()) {
      burner_->Eject();
      if (Prompt(refusal, TBuildPrompt::RetryCancel) == mrCancel) break;
      continue;
    }
    if (!blankCheck) return true;
    WordBool blank = true;
    burner_->IsBlank(&blank);
    if (blank) return true;
    if (PromptId(u"INF_DISCNOTBLANK", TBuildPrompt::YesNo, TMsgBoxAnswer::Destroys) == mrYes) return true;
    burner_->Eject();
    if (PromptId(u"INF_CHANGEDISC", TBuildPrompt::RetryCancel) == mrCancel) break;
  }
  return false;
}

void TConvertorForm::FinishPhase(TBuildPhase phase) {
  // Main thread.
  const auto shutdown = [&] {
    if (cbShut->Checked() && shutdownProc) shutdownProc();
  };
  // Several copies: each was burned, said as such.
  const UnicodeString text = phase == TBuildPhase::BurnFinished && request_.Copies > 1
                                 ? SafeFormat(GetLangString(u"INF_CopiesBurnFinish"), {request_.Copies})
                                 : GetLangString(PhaseTextId(phase));
  if (phase == TBuildPhase::FileFinished) {
    if (finishedSteps_ != stepCount_) return;
    shutdown();
    Prompt(text, TBuildPrompt::Success);
    ShowInFileBrowser(lastOutputFile_);
    EndRun(mrOk);
    return;
  }
  WideDeleteFolder(BuildTempFolder(), 0, true);
  shutdown();
  pbSubProgress->SetPosition(pbSubProgress->Max());
  Prompt(text, TBuildPrompt::Success);
  EndRun(mrOk);
  WordBool makeFolder = false, iso = false;
  if (dvdSetting_) {
    dvdSetting_->GetMakeFolder(&makeFolder);
    dvdSetting_->GetMakeIso(&iso);
  }
  if (makeFolder) ShowInFileBrowser(dvdFolder_);
  if (iso && pathSetting_) {
    WideString image;
    pathSetting_->GetIsoFile(&image);
    ShowInFileBrowser(image);
  }
}

bool TConvertorForm::WorkerActive() const { return worker_ && !worker_->Finished(); }

void TConvertorForm::WaitForWorker() {
  if (!worker_) return;
  while (!worker_->Finished()) {
    Application->ProcessMessages();
    CheckSynchronize(10);
  }
  worker_->WaitFor();
  delete worker_;
  worker_ = nullptr;
}

Integer ShowConvertor(TComponent* owner, TNVProjDoc* document, const TBuildRequest& request,
                      TBurnEngineManager* manager, const std::function<void(TConvertorForm*)>& prepare) {
  std::unique_ptr<TConvertorForm> form(CreateSkinned<TConvertorForm>(owner));
  form->Setup(document, request, manager);
  if (prepare) prepare(form.get());
  activeConvertor = form.get();
  const Integer result = form->ShowModal();
  if (form->WorkerActive()) {
    // Closed while the worker still runs: it stops at its next step.
    form->Abandon();
  }
  form->WaitForWorker();
  return result;
}
