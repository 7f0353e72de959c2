// The build's run on its worker thread, the sinks and the worker: encoding
// the slideshows and menu pages, authoring, the image and the burn loop.
#include <new>
#include <vector>

#include "controls/KXCheckBox.h"
#include "controls/KXExtCtrls.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "output/BuildFailures.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "output/ConvertorSinks.h"
#include "output/MadeRecord.h"
#include "output/OutputProfiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"

namespace {
// The author's button kind for a hot area's kind: a frame plays its title,
// the three navigation buttons go to their targets.
Integer AuthorButtonKind(Integer hotAreaKind) {
  switch (hotAreaKind) {
    case 0: return dvdButtonFrame;
    case 1: return dvdButtonPrevious;
    case 2: return dvdButtonPlay;
    case 3: return dvdButtonNext;
    default: return dvdButtonNone;
  }
}

bool IsPlaceholderButtonPicture(const UnicodeString& path) {
  return path.find(u"Btn\\123.png") != UnicodeString::npos || path.find(u"Btn/123.png") != UnicodeString::npos;
}

// Ends with a failure from a set-up call of the author.
struct EAuthorSetup {
  UnicodeString call;
};

void Check(HRESULT hr, const char16_t* call) {
  if (FAILED(hr)) throw EAuthorSetup{call};
}

}  // namespace

// ---- Sinks ------------------------------------------------------------------------------------
void TConvertorSinks::Post(TBuildProgressKind kind, Integer value) noexcept {
  if (HWND window = window_.load()) PostMessage(window, WM_CONVERTOR_PROGRESS, static_cast<WPARAM>(kind), value);
}

HRESULT TConvertorSinks::OnEvent(Integer code, Integer value, Integer) noexcept {
  // A source that failed or was stopped is not a step done: the bars stay
  // at what was made.
  if (code == mmeProgress)
    Post(TBuildProgressKind::StepPosition, value);
  else if (code == mmeDone && value == 1)
    Post(TBuildProgressKind::StepDone, 0);
  return S_OK;
}

HRESULT TConvertorSinks::OnProgress(Integer kind, Integer a, Integer b) noexcept {
  if (kind == 0) {
    LogInfo(u"Total DVDAuthor Step Count is: " + IntToStr(b));
    LogInfo(u"FDVDAuthorCurStep is: " + IntToStr(a));
    Post(TBuildProgressKind::AuthorStep, (std::clamp<Integer>(b, 0, 0xFFFF) << 16) | std::clamp<Integer>(a, 0, 0xFFFF));
  } else if (kind >= 1 && kind <= 3) {
    Post(TBuildProgressKind::AuthorPercent, a);
  }
  return S_OK;
}

HRESULT TConvertorSinks::OnMessage(const WideString&) noexcept { return S_OK; }

HRESULT TConvertorSinks::OnProgress(Integer, Integer value) noexcept {
  Post(TBuildProgressKind::StepPosition, value);
  return S_OK;
}

HRESULT TConvertorSinks::OnErase(Integer, Integer state) noexcept {
  if (state == 1)
    Post(TBuildProgressKind::EraseStart, 0);
  else if (state == 2)
    Post(TBuildProgressKind::EraseEnd, 0);
  return S_OK;
}

void TConvertorForm::RunBuildGuarded() {
  UnicodeString why;
  try {
    RunBuild();
    return;
  } catch (const std::bad_alloc&) {
    LogException(u"Build: out of memory");
    why = GetLangString(u"INF_OutOfMemory");
  } catch (const std::exception& e) {
    LogException(UnicodeString(u"Build: ") + UTF8ToString(e.what()));
    why = CauseInLogSentence();
  }
  if (failed_) return;
  // Told as a failure of the step that was running: what that step was to
  // make, and for a slideshow of several what was made before it.
  switch (Phase()) {
    case TBuildPhase::Slideshow:
      FailSlideshow(static_cast<Integer>(outcomes_.Pieces().size()), document_->GetSlideshowCount(), why);
      return;
    case TBuildPhase::AuthorFinished:
    case TBuildPhase::Image:
    case TBuildPhase::ImageFailed: {
      WordBool iso = false;
      if (dvdSetting_) dvdSetting_->GetMakeIso(&iso);
      FailRun(FailureText(iso ? u"INF_MakeISOError" : u"INF_BurnError", why, KeptSoFar()));
      return;
    }
    case TBuildPhase::ImageFinished:
    case TBuildPhase::Erasing:
    case TBuildPhase::Burning:
    case TBuildPhase::BurnFinished: FailRun(FailureText(u"INF_BurnError", why, KeptSoFar())); return;
    default: FailRun(FailureText(ProductFailedId(), why)); return;
  }
}

const char16_t* TConvertorForm::ProductFailedId() const {
  if (OutputKind != OutputKindDisc) return u"INF_ErrorConvertVideo";
  WordBool makeFolder = false, iso = false;
  if (dvdSetting_) {
    dvdSetting_->GetMakeFolder(&makeFolder);
    dvdSetting_->GetMakeIso(&iso);
  }
  return DiscProductFailedId(makeFolder, iso);
}

UnicodeString TConvertorForm::KeptSoFar(const UnicodeString& spoiled) const {
  WordBool makeFolder = false;
  if (dvdSetting_) dvdSetting_->GetMakeFolder(&makeFolder);
  // A folder or an image changed since it was made (emptied, cut) is not
  // what was made: not told as kept.
  const bool folderKept = makeFolder && !dvdFolder_.empty() && dvdFolder_ != spoiled &&
                          WideDirectoryExists(dvdFolder_) && !folderRecord_.FirstChanged(false);
  WideString image;
  if (imageMade_ && pathSetting_) pathSetting_->GetIsoFile(&image);
  const bool imageKept = imageMade_ && UnicodeString(image) != spoiled && WideFileExists(image) &&
                         !imageRecord_.FirstChanged(false);
  return KeptText(folderKept ? dvdFolder_ : UnicodeString(), imageKept ? UnicodeString(image) : UnicodeString(),
                  copiesBurned_, request_.Copies);
}

// ---- The run ----------------------------------------------------------------------------------
void TConvertorForm::Abandon() {
  abandoned_ = true;
  running_ = false;
  cancelled_ = true;
  if (maker_) maker_->Stop();
}

void TConvertorForm::FailRun(const UnicodeString& message) {
  failed_ = true;
  OnMain([&] { EndWork(); });
  if (!cancelled_) Prompt(message, TBuildPrompt::Error);
  CloseWith(mrCancel);
}

void TConvertorForm::RunBuild() {
  running_ = true;
  cancelled_ = false;
  lastAuthorStepSeen_ = false;
  OnMain([&] {
    ShowPreviewOrPicture();
    SetPauseCaption(u"INF_Pause");
  });
  Byte record[OutputEncodeParamsSize];
  WriteOutputEncodeParams(request_.Params, record);
  maker_->SetParams(record);
  maker_->EnablePreview(true);
  LogInfo(u"Start building, output type is " + IntToStr(OutputKind));
  const UnicodeString temp = BuildTempFolder();
  WideDeleteFolder(temp, 0, true);
  LogInfo(u"Start building slideshow... Delete temp folder first " + temp);

  if (!CheckMenuPages()) return;
  std::vector<UnicodeString> titles;
  outcomes_ = TPieceOutcomes();
  copiesBurned_ = 0;
  imageMade_ = false;
  folderRecord_.Clear();
  imageRecord_.Clear();
  if (!EncodeSources(false, titles)) return;
  LogInfo(u"Build slideshow finished");
  if (OutputKind != OutputKindDisc) {
    OnMain([&] {
      SetPhase(TBuildPhase::FileFinished);
      FinishPhase(TBuildPhase::FileFinished);
    });
    return;
  }
  std::vector<UnicodeString> menus;
  WordBool menu = false;
  if (dvdSetting_) dvdSetting_->GetMenuEnabled(&menu);
  if (menu) {
    LogInfo(u"Start building DVD menu...");
    if (!EncodeSources(true, menus)) return;
  }
  AuthorDVD(menus, titles);
}

bool TConvertorForm::CheckMenuPages() {
  WordBool menu = false;
  if (OutputKind != OutputKindDisc || !dvdSetting_ || FAILED(dvdSetting_->GetMenuEnabled(&menu)) || !menu) return true;
  // A file of a menu page that is gone (its music deleted) is told before
  // the slideshows are encoded, not after.
  for (Integer i = 0; i < document_->GetDVDMenuCount(); ++i) {
    TComPtr<IMenuPage> page = document_->GetDVDMenu(i);
    WideString missing;
    if (!page || maker_->CheckSource(page.As<ITimelineObj>().Get(), &missing) != S_FALSE || missing.empty()) continue;
    LogCallError(u"Menu page " + IntToStr(i) + u": cannot read " + missing);
    TFailedMedia failed;
    failed.File = missing;
    if (maker_->GetUndecodedStretch(&failed.From, &failed.To) != S_OK) failed.From = failed.To = 0;
    failed.Use = MenuSoundUseOf(page.Get(), failed.File);
    FailRun(FailureText(ProductFailedId(), MenuFileProblemSentence(failed)));
    return false;
  }
  return true;
}

bool TConvertorForm::EncodeSources(bool menus, std::vector<UnicodeString>& outputs) {
  const bool disc = OutputKind == OutputKindDisc;
  const Integer count = menus ? document_->GetDVDMenuCount() : document_->GetSlideshowCount();
  for (Integer i = 0; i < count; ++i) {
    if (abandoned_) return false;
    OnMain([&] { SetPhase(menus ? TBuildPhase::Menu : TBuildPhase::Slideshow); });
    TComPtr<ITimelineObj> source;
    if (menus) {
      if (TComPtr<IMenuPage> page = document_->GetDVDMenu(i)) source = page.As<ITimelineObj>();
    } else if (TComPtr<ITimeline> slideshow = document_->GetSlideshow(i)) {
      source = slideshow.As<ITimelineObj>();
    }
    if (!source || FAILED(maker_->SetSource(source.Get()))) {
      // A source the maker refuses ends the run as a failed encoding: the
      // dialog would otherwise stay in an encoding phase with nothing running.
      LogCallError(u"Error In SetSource");
      if (menus)
        FailRun(FailureText(ProductFailedId(), CauseInLogSentence()));
      else
        FailSlideshow(i, count, CauseInLogSentence());
      return false;
    }
    UnicodeString path;
    if (menus) {
      path = BuildTempFolder() + u"menu" + IntToStr(i) + u".mpg";
    } else if (disc) {
      path = BuildTempFolder() + u"Slideshow" + IntToStr(i) + u".mpg";
    } else {
      WideString folder;
      if (pathSetting_) pathSetting_->GetOutputFolder(&folder);
      path = WideIncludeTrailingBackslash(folder) + BuildFileName(document_->GetSlideshowName(i), i) +
             request_.FileExtension;
    }
    path = MakeUniqueFileName(path);
    lastOutputFile_ = path;
    LogInfo(UnicodeString(menus ? u"Generate menu file " : u"Generate output file ") + path);
    maker_->SetOutputFile(path);
    maker_->SetStartOption(true);
    maker_->Start();
    OnMain([&] {
      if (count >= 2) {
        lblConvertStep->SetCaption(Format(stepTemplate_, {IntToStr(i + 1), count}));
        ShowStepCounter(true);
      } else {
        ShowStepCounter(false);
      }
    });
    const HRESULT hr = maker_->WaitDone();
    if (FAILED(hr)) {
      TFailedMedia unreadable = FailedMediaOf(maker_.Get(), menus ? nullptr : document_->GetSlideshow(i).Get());
      unreadable.Use = menus ? MenuSoundUseOf(document_->GetDVDMenu(i).Get(), unreadable.File)
                             : SoundUseOf(*document_, i, unreadable.File);
      const UnicodeString name = menus ? UnicodeString() : document_->GetSlideshowName(i);
      const TOutputEncodeParams& params = request_.Params;
      const Int64 needed = menus ? document_->EstimateMenuSize()
                                 : document_->EstimateSlideshowSize(i, params.VideoBitrate, params.AudioBitrate);
      const UnicodeString cause = MovieFailureSentence(hr, menus || disc, path, name, unreadable, menus, needed);
      if (menus)
        FailRun(FailureText(ProductFailedId(), cause));
      else
        FailSlideshow(i, count, cause);
      return false;
    }
    if (!running_) {
      LogCallError(menus ? u"Failed to building DVD menu." : u"Failed to build slideshow!");
      return false;
    }
    if (menus) LogInfo(u"Build DVD menu finished.");
    if (!menus) outcomes_.Made(i, BuildFileName(document_->GetSlideshowName(i), i), path);
    outputs.push_back(path);
  }
  return !abandoned_;
}

void TConvertorForm::FailSlideshow(Integer index, Integer count, const UnicodeString& cause) {
  if (count < 2) {
    FailRun(FailureText(ProductFailedId(), cause));
    return;
  }
  outcomes_.Failed(index, BuildFileName(document_->GetSlideshowName(index), index), cause);
  for (Integer i = index + 1; i < count; ++i) outcomes_.NotMade(i, BuildFileName(document_->GetSlideshowName(i), i));
  if (OutputKind != OutputKindDisc) {
    FailRun(FilesPartlyMadeText(outcomes_));
    return;
  }
  // What the user asked for and does not get: the DVD folder, else the
  // image, else the disc.
  FailRun(DiscPieceFailedText(GetLangString(ProductFailedId()), outcomes_));
}

void TConvertorForm::AuthorDVD(const std::vector<UnicodeString>& menus, const std::vector<UnicodeString>& titles) {
  OnMain([&] { SetPhase(TBuildPhase::Authoring); });
  const auto fail = [&](const UnicodeString& sentence) {
    LogCallError(u"Failed to build DVD video");
    OnMain([&] { SetPhase(TBuildPhase::AuthorFailed); });
    FailRun(FailureText(ProductFailedId(), sentence));
  };
  TComPtr<IDVDAuthor> author = CreateAuthor();
  if (!author) {
    fail(Format(GetLangString(u"INF_ComponentMissing"), {UnicodeString(COMSupportModuleName)}));
    return;
  }
  const TOutputEncodeParams& params = request_.Params;
  try {
    TComPtr<IDVDAuthorVideo> video;
    Check(author->GetVideoSettings(video.Put()), u"GetVideoSettings");
    Check(video->SetTVStandard(params.Norm == onNormNTSC ? dvdStandardNTSC : dvdStandardPAL), u"SetTVStandard");
    Check(video->SetAspect(params.Aspect), u"SetAspect");
    LogInfo(u"Start DVD author, format=" + IntToStr(params.Format) + u" Aspect=" + IntToStr(params.Aspect));
    TComPtr<IDVDAuthorAudio> audio;
    Check(author->GetAudioSettings(audio.Put()), u"GetAudioSettings");
    Check(audio->SetFormat(2), u"SetFormat");
    Check(audio->SetChannels(params.Channels), u"SetChannels");
    Check(audio->SetSampleRate(params.SampleRate), u"SetSampleRate");
    if (!menus.empty()) {
      LogInfo(u"Start create menu...");
      for (std::size_t i = 0; i < menus.size(); ++i) {
        TComPtr<IDVDAuthorMenu> menu;
        Check(author->AddMenu(menus[i], menu.Put()), u"AddMenu");
        LogInfo(u"Add title menu " + menus[i]);
        if (!menu) continue;
        Check(menu->SetMenuFlag(true), u"SetMenuFlag");
        TComPtr<IMenuPage> page = document_->GetDVDMenu(static_cast<Integer>(i));
        Integer areas = 0;
        if (page) page->GetHotAreaCount(&areas);
        for (Integer j = 0; j < areas; ++j) {
          THotFocus area;
          TComPtr<IUnknown> reference;
          if (FAILED(page->GetHotArea(j, &area, reference.Put()))) continue;
          const Integer kind = AuthorButtonKind(area.Kind);
          const Integer target = area.TitleIndex + (area.Kind == 0 ? 1 : 0);
          UnicodeString picture(area.PicturePath);
          if (IsPlaceholderButtonPicture(picture)) picture.clear();
          Check(menu->SetButtonParamA(area.Style1), u"SetButtonParamA");
          Check(menu->SetButtonParamB(area.Style2), u"SetButtonParamB");
          Check(menu->AddButton(kind, area.Left, area.Top, area.Right, area.Bottom, picture, target), u"AddButton");
        }
      }
      LogInfo(u"End of create menu");
    }
    for (const UnicodeString& title : titles) {
      Check(author->AddTitle(title), u"AddTitle");
      LogInfo(u"Add title movie " + title);
    }
    WordBool loop = false;
    if (dvdSetting_) dvdSetting_->GetLoop(&loop);
    Check(author->SetLoop(loop), u"SetLoop");
    Check(author->SetProgressSink(sinks_.Get()), u"SetProgressSink");
  } catch (const EAuthorSetup& e) {
    // A set-up call that fails is an authoring failure, so the dialog never
    // waits in the authoring phase for a run that has ended.
    LogCallError(u"DVD author: " + e.call);
    fail(CauseInLogSentence());
    return;
  }

  WordBool makeFolder = false;
  if (dvdSetting_) dvdSetting_->GetMakeFolder(&makeFolder);
  if (makeFolder) {
    WideString folder, name;
    if (pathSetting_) {
      pathSetting_->GetOutputFolder(&folder);
      pathSetting_->GetProjectName(&name);
    }
    dvdFolder_ = MakeDVDFolderName(folder, name, UserMode);
  } else {
    dvdFolder_ = BuildTempFolder();
  }
  LogInfo(u"Build output folder " + dvdFolder_);
  if (abandoned_) return;
  if (const HRESULT hr = author->Build(dvdFolder_); FAILED(hr)) {
    WideString detail;
    author->GetErrorText(&detail);
    Int64 movies = 0;
    for (const auto* list : {&menus, &titles})
      for (const UnicodeString& movie : *list) movies += BytesOf(movie);
    fail(AuthorFailureSentence(hr, detail, makeFolder, dvdFolder_, movies));
    return;
  }
  OnMain([&] { SetPhase(TBuildPhase::AuthorFinished); });
  DeleteFilesByExt(dvdFolder_, u".mpg");
  WordBool iso = false, burn = false;
  if (dvdSetting_) {
    dvdSetting_->GetMakeIso(&iso);
    dvdSetting_->GetBurn(&burn);
  }
  // The folder as it was made, before anything is made of it: what a copy
  // burned from it must hold (digests), or what is told as kept (sizes).
  // Read in full, it is the first half of the check before copy 1.
  checkFrom_ = 0;
  if (burn && !abandoned_) {
    const bool digests = !iso;
    const bool taken = folderRecord_.Take(dvdFolder_, digests, digests ? CheckProgress(1, 0, 50) : nullptr);
    if (!Recorded(taken, folderRecord_, makeFolder ? TBurnSource::DVDFolder : TBurnSource::WorkingCopy, dvdFolder_))
      return;
    if (digests) checkFrom_ = 50;
  }
  OnMain([&] { StepDone(); });
  if (!iso && !burn) {
    OnMain([&] { FinishPhase(TBuildPhase::AuthorFinished); });
    return;
  }
  if (iso && !MakeImage()) return;
  LogInfo(u"End of build DVD video");
  if (burn && !abandoned_) BurnDiscs(iso);
}

TMadeProgress TConvertorForm::CheckProgress(Integer copy, Integer from, Integer to) {
  return [this, copy, from, to, shown = Integer(-1)](Int64 done, Int64 total) mutable {
    const Integer percent = from + static_cast<Integer>(total > 0 ? (to - from) * done / total : to - from);
    if (percent == shown) return;
    shown = percent;
    sinks_->Checking(copy, percent);
  };
}

bool TConvertorForm::Recorded(bool taken, const TMadeRecord& record, TBurnSource kind, const UnicodeString& source) {
  if (taken) return true;
  // Not burned unchecked: what cannot be recorded is named.
  LogCallError(u"Cannot record what the copies are burned from: " + record.Problem().File);
  FailRun(FailureText(CopyHeading(1), MadeChangedSentence(kind, source, record.Problem()), KeptSoFar(source)));
  return false;
}

UnicodeString TConvertorForm::CopyHeading(Integer copy) const {
  const Integer copies = request_.Copies;
  return copies > 1 ? Format(GetLangString(u"INF_CopyBurnError"), {copy, copies}) : GetLangString(u"INF_BurnError");
}

bool TConvertorForm::MakeImage() {
  imageMade_ = false;
  if (abandoned_) return false;
  OnMain([&] { SetPhase(TBuildPhase::Image); });
  LogInfo(u"Start make ISO file...");
  WideString image, label;
  if (pathSetting_) pathSetting_->GetIsoFile(&image);
  if (dvdSetting_) dvdSetting_->GetVolumeLabel(&label);
  // Without the burner component there is no image maker: the image step
  // fails like any other image failure rather than being skipped unsaid.
  TComPtr<IIsoMaker> maker;
  if (manager_ && manager_->Manager()) maker = TComPtr<IBurnEngineManager>(manager_->Manager()).As<IIsoMaker>();
  const HRESULT hr = maker ? maker->MakeIsoImage(dvdFolder_, image, label, sinks_.Get()) : E_NOINTERFACE;
  if (FAILED(hr)) {
    OnMain([&] { SetPhase(TBuildPhase::ImageFailed); });
    WordBool makeFolder = false;
    if (dvdSetting_) dvdSetting_->GetMakeFolder(&makeFolder);
    UnicodeString why;
    if (!maker) {
      why = Format(GetLangString(u"INF_ComponentMissing"), {UnicodeString(u"TaviBurn.so")});
    } else if (WideString leftOut; hr == ISOMAKER_E_FILELEFTOUT && SUCCEEDED(maker->GetLeftOutFile(&leftOut))) {
      // A file of the folder is a link, which the image does not hold.
      why = MadeChangedSentence(makeFolder ? TBurnSource::DVDFolder : TBurnSource::WorkingCopy, dvdFolder_,
                                {TMadeChange::Linked, UnicodeString(leftOut)});
    } else {
      why = ImageFailureSentence(hr, makeFolder, dvdFolder_, image);
    }
    // The DVD folder made before the image stays: said with where it is
    // (not when it is what failed).
    const UnicodeString text =
        FailureText(u"INF_MakeISOError", why, KeptSoFar(hr == ISOMAKER_E_FILELEFTOUT ? dvdFolder_ : UnicodeString()));
    // Closed while the image was made: the user was told the image would
    // be kept, so its failure is told now, by the main window.
    if (closedAtImage_) TellAfterClose(text);
    FailRun(text);
    LogCallError(u"Failed to make ISO file");
    return false;
  }
  imageMade_ = true;
  WordBool burn = false;
  if (dvdSetting_) dvdSetting_->GetBurn(&burn);
  // The image as it was made: what every copy burned from it must hold.
  // Read in full, it is the first half of the check before copy 1.
  if (burn && !abandoned_) {
    if (!Recorded(imageRecord_.Take(image, true, CheckProgress(1, 0, 50)), imageRecord_, TBurnSource::Image, image))
      return false;
    checkFrom_ = 50;
  }
  OnMain([&] { SetPhase(TBuildPhase::ImageFinished); });
  LogInfo(u"Create ISO finished.");
  OnMain([&] { StepDone(); });
  if (!burn) OnMain([&] { FinishPhase(TBuildPhase::ImageFinished); });
  LogInfo(u"Make ISO file finished");
  return true;
}

bool TConvertorForm::TakeBurner() {
  burner_.Reset();
  if (!manager_ || !HasBurner(*manager_, manager_->CurrentEngine().Get())) return false;
  return GetBurner(*manager_, SelectedBurnerIndex, burner_);
}

void TConvertorForm::BurnDiscs(bool imageMade) {
  WideString image, label;
  if (pathSetting_) pathSetting_->GetIsoFile(&image);
  if (!TakeBurner()) {
    // The burner went away while the rest was made: the run ends saying so,
    // and what was made stays where it is.
    LogCallError(u"The burner is gone");
    const UnicodeString kept = imageMade ? UnicodeString(image) : dvdFolder_;
    FailRun(GetLangString(u"INF_BurnError") + u"\n\n" + Format(GetLangString(u"INF_BurnerGone"), {kept}));
    return;
  }
  WordBool makeFolder = false;
  if (dvdSetting_) dvdSetting_->GetMakeFolder(&makeFolder);
  const TBurnSource kind = imageMade ? TBurnSource::Image
                           : makeFolder ? TBurnSource::DVDFolder
                                        : TBurnSource::WorkingCopy;
  const UnicodeString source = imageMade ? UnicodeString(image) : dvdFolder_;
  const TMadeRecord& made = imageMade ? imageRecord_ : folderRecord_;
  Integer burned = 0;
  const Integer copies = request_.Copies;
  // A copy after the first: which one failed, and which are burned.
  const auto heading = [&](Integer copy) { return CopyHeading(copy); };
  for (Integer copy = 1; copy <= copies; ++copy) {
    if (abandoned_) return;
    if (!CheckDisc(copy > 1, copies - burned)) {
      LogInfo(u"User cancel to insert disc,exit burnning.");
      // What was made and kept is said, and the copies burned before the
      // user stopped (complete); with none, that no disc was burned.
      const UnicodeString kept = KeptSoFar();
      if (burned > 0)
        Prompt(kept, TBuildPrompt::Information);
      else if (!kept.empty())
        Prompt(GetLangString(u"INF_NoDiscBurned") + u"\n\n" + kept, TBuildPrompt::Information);
      CloseWith(mrCancel);
      return;
    }
    // Every copy holds what was made: files changed since (cut, emptied,
    // overwritten while the disc was asked for) burn no copy.
    const TMadeDifference changed = made.FirstChanged(true, CheckProgress(copy, checkFrom_, 100));
    checkFrom_ = 0;
    if (changed) {
      LogCallError(u"Changed since it was made: " + changed.File);
      FailRun(FailureText(heading(copy), MadeChangedSentence(kind, source, changed), KeptSoFar(source)));
      return;
    }
    const Integer engines = manager_->GetEngineCount();
    Integer switches = 0;
    HRESULT result = E_FAIL;
    UnicodeString drive;
    for (;;) {
      LogInfo(u"Start burn DVD: " + IntToStr(copy) + u" total burn: " + IntToStr(copies));
      bool done = false;
      if (burner_) {
        burner_->SetEraseSink(sinks_.Get(), 0);
        burner_->SetProgressSink(sinks_.Get(), 0);
        if (dvdSetting_) dvdSetting_->GetVolumeLabel(&label);
        burner_->SetVolumeLabel(label);
        OnMain([&] { SetPhase(TBuildPhase::Burning); });
        result = imageMade ? burner_->BurnImage(image) : burner_->BurnFolder(dvdFolder_);
        done = SUCCEEDED(result);
        WideString name;
        drive = SUCCEEDED(burner_->GetName(&name)) ? UnicodeString(name) : UnicodeString();
      }
      if (done) break;
      // The next engine in the manager's order, each tried once; an engine
      // without a burner at the chosen index counts as a failed attempt.
      const Integer current = manager_->GetCurrentEngineIndex();
      const Integer next = engines > 0 ? (current + 1) % engines : current;
      if (abandoned_ || next == current || switches >= engines) {
        LogCallError(u"Failed to burn DVD");
        // The cause the last attempt gave: the drive the user sees last.
        Int64 room = 0;
        if (burner_ && FAILED(burner_->GetFreeSpace(&room))) room = 0;
        WideString failedFile;
        if (!burner_ || FAILED(burner_->GetFailedFile(&failedFile))) failedFile.clear();
        UnicodeString unreadable(failedFile);
        // What was burned changed meanwhile (a folder emptied before the
        // tool could measure it, a file made a link the tool leaves out):
        // that is the cause, named, whatever the burner made of it.
        const TMadeDifference changed =
            result != BURNER_E_SOURCEUNREADABLE || !unreadable.empty() ? made.FirstChanged(false) : TMadeDifference();
        UnicodeString why;
        if (changed && (changed.How == TMadeChange::Linked || changed.How == TMadeChange::Added)) {
          LogInfo(u"Not as made while it was burned: " + changed.File);
          result = BURNER_E_SOURCEUNREADABLE;
          why = MadeChangedSentence(kind, source, changed);
        } else {
          if (changed && result != BURNER_E_SOURCEUNREADABLE) {
            LogInfo(u"Changed while it was burned: " + changed.File);
            result = BURNER_E_SOURCEUNREADABLE;
            unreadable = changed.File;
          }
          why = BurnFailureSentence(result, drive, room, BytesOf(source), source, kind, unreadable);
        }
        FailRun(FailureText(heading(copy), why,
                            KeptSoFar(result == BURNER_E_SOURCEUNREADABLE ? source : UnicodeString())));
        return;
      }
      ++switches;
      manager_->SetCurrentEngine(manager_->GetEngine(next));
      burner_.Reset();
      GetBurner(*manager_, SelectedBurnerIndex, burner_);
      LogInfo(u"Failed to burn,Try another burner...");
    }
    burner_->Eject();
    ++burned;
    copiesBurned_ = burned;
    OnMain([&] {
      SetPhase(TBuildPhase::BurnFinished);
      // Of several copies, the status says which one is burned while the
      // next is asked for.
      if (copies > 1) SetStatusText(Format(GetLangString(u"INF_CopyBurned"), {copy, copies}));
      SetStepPosition(100);
      StepDone();
    });
    LogInfo(u"Burn DVD finished " + IntToStr(copy));
    if (copy == copies) OnMain([&] { FinishPhase(TBuildPhase::BurnFinished); });
  }
}
