// The main window: creation, the stage switch, the title, the window-state
// buttons, the shortcuts and the messages other parts send it.
#include "app/MainForm.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "core/KXClasses.h"
#include "app/CrashRecovery.h"
#include "app/SlideshowDialogs.h"
#include "model/MediaFileProblems.h"
#include "controls/WebPages.h"
#include "controls/GlobalHelpers.h"
#include "controls/ZLMProductClient.h"
#include "app/SmallDialogs.h"
#include "app/StartWindow.h"
#include "core/AppMessages.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"

TKVRMainForm* MainForm = nullptr;

void EnableMainForm(bool enabled) {
  if (MainForm) MainForm->SetEnabled(enabled);
}

LUMIVO_PUBLISHED(TKVRMainForm) {
  p.Field(u"btnFile", &TKVRMainForm::btnFile)
   .Field(u"btnOrgnalize", &TKVRMainForm::btnOrgnalize)
   .Field(u"btnSliderShow", &TKVRMainForm::btnSliderShow)
   .Field(u"btnCreator", &TKVRMainForm::btnCreator)
   .Field(u"btnSetting", &TKVRMainForm::btnSetting)
   .Field(u"btnHelp", &TKVRMainForm::btnHelp)
   .Field(u"btnSuite", &TKVRMainForm::btnSuite)
   .Field(u"btnMin", &TKVRMainForm::btnMin)
   .Field(u"btnMax", &TKVRMainForm::btnMax)
   .Field(u"btnRestore", &TKVRMainForm::btnRestore)
   .Field(u"btnClose", &TKVRMainForm::btnClose)
   .Field(u"imgSlideMgr", &TKVRMainForm::imgSlideMgr)
   .Method(u"SkinFormCreate", &TKVRMainForm::SkinFormCreate)
   .Method(u"SkinFormCloseQuery", &TKVRMainForm::SkinFormCloseQuery)
   .Method(u"SkinFormClose", &TKVRMainForm::SkinFormClose)
   .Method(u"SkinFormDestroy", &TKVRMainForm::SkinFormDestroy)
   .Method(u"SkinFormKeyDown", &TKVRMainForm::SkinFormKeyDown)
   .Method(u"SkinFormDblClick", &TKVRMainForm::SkinFormDblClick)
   .Method(u"SkinFormMouseDown", &TKVRMainForm::SkinFormMouseDown)
   .Method(u"DoNavClick", &TKVRMainForm::DoNavClick)
   .Method(u"btnFileClick", &TKVRMainForm::btnFileClick)
   .Method(u"btnHelpClick", &TKVRMainForm::btnHelpClick)
   .Method(u"btnSuiteClick", &TKVRMainForm::btnSuiteClick)
   .Method(u"btnMinClick", &TKVRMainForm::btnMinClick)
   .Method(u"btnMaxClick", &TKVRMainForm::btnMaxClick)
   .Method(u"btnRestoreClick", &TKVRMainForm::btnRestoreClick)
   .Method(u"btnCloseClick", &TKVRMainForm::btnCloseClick)
   .Method(u"btnSettingClick", &TKVRMainForm::btnSettingClick);
}

LUMIVO_MESSAGE_MAP(TKVRMainForm) {
  m.On(WM_OUTERPROJ, &TKVRMainForm::WMOuterProj)
   .On(WM_RENDER_BEGIN, &TKVRMainForm::WMRenderBegin)
   .On(WM_RENDER_END, &TKVRMainForm::WMRenderEnd)
   .On(WM_NCLBUTTONDBLCLK, &TKVRMainForm::WMNCLButtonDblClk)
   .On(WM_SYSCOMMAND, &TKVRMainForm::WMSysCommand)
   .On(WM_DESTROY, &TKVRMainForm::WMDestroy)
   .On(WM_GETMINMAXINFO, &TKVRMainForm::WMGetMinMaxInfo)
   .On(WM_PAINT, &TKVRMainForm::WMPaint)
   .On(WM_FIRSTPAINTDONE, &TKVRMainForm::WMFirstPaintDone);
}

namespace {
const TClassRegistration registration{TKVRMainForm::StaticClass()};
}  // namespace

TKVRMainForm::TKVRMainForm(TComponent* owner) : TSkinForm(owner) {}

// OnDestroy and the window's end run here, while the pages and the
// document are still members of a whole object.
TKVRMainForm::~TKVRMainForm() {
  BeforeDestruction();
  if (HandleAllocated()) DestroyHandle();
  FreePages();
  if (MainForm == this) MainForm = nullptr;
}

void TKVRMainForm::CreateWnd() {
  inherited::CreateWnd();
  FLastWindowState = 2;
}

// ---- Creation ------------------------------------------------------------------------------------
void TKVRMainForm::BuildMenus() {
  pmFile = new TPopupMenu(this);
  auto item = [this](const char16_t* name, TShortCut shortCut, void (TKVRMainForm::*handler)(TObject*)) {
    TMenuItem* mi = NewItem(GetLangString(name), shortCut, false, true,
                            handler ? TNotifyEvent([this, handler](TObject* s) { (this->*handler)(s); }) : nullptr);
    pmFile->Items()->Add(mi);
    return mi;
  };
  miNew = item(u"MainForm.miNew", ShortCut('N', TShiftState{ssCtrl}), &TKVRMainForm::miNewClick);
  miOpen = item(u"MainForm.miOpen", ShortCut('O', TShiftState{ssCtrl}), &TKVRMainForm::miOpenClick);
  miOpenRecent = item(u"MainForm.miOpenRecent", 0, nullptr);
  miImport = item(u"MainForm.miImport", 0, &TKVRMainForm::miImportClick);
  pmFile->Items()->Add(NewLine());
  miSave = item(u"MainForm.miSave", ShortCut('S', TShiftState{ssCtrl}), &TKVRMainForm::miSaveClick);
  miSaveAs = item(u"MainForm.miSaveAs", 0, &TKVRMainForm::miSaveAsClick);
  miBackupProject = item(u"MainForm.miBackupProject", 0, &TKVRMainForm::miBackupProjectClick);
  pmFile->Items()->Add(NewLine());
  miChangeMode = item(u"MainForm.ToAdvanced", 0, &TKVRMainForm::miChangeModeClick);
  pmFile->Items()->Add(NewLine());
  miExit = item(u"MainForm.miExit", ShortCut(VK_F4, TShiftState{ssAlt}), &TKVRMainForm::miExitClick);
  pmFile->OnPopup = [this](TObject* s) { pmFilePopup(s); };
  for (int i = 0; i < RecentItemCount; ++i) {
    recentItems_[i] = NewItem(i == 5 ? u"-" : u"", 0, false, true, [this](TObject* s) { miRecentClick(s); });
    recentItems_[i]->SetVisible(false);
    miOpenRecent->Add(recentItems_[i]);
  }

  pmOnlineHelp = new TPopupMenu(this);
  auto help = [this](const char16_t* name, void (TKVRMainForm::*handler)(TObject*)) {
    TMenuItem* mi = NewItem(GetLangString(name), 0, false, true, [this, handler](TObject* s) { (this->*handler)(s); });
    pmOnlineHelp->Items()->Add(mi);
    return mi;
  };
  miHelp = help(u"INF_OnlineHelp", &TKVRMainForm::miHelpClick);
  miOnlineSupport = help(u"INF_OnlineSupport", &TKVRMainForm::miOnlineSupportClick);
  miOnlineContact = help(u"INF_OnlineContact", &TKVRMainForm::miOnlineContactClick);
  pmOnlineHelp->Items()->Add(NewLine());
  miAbout = help(u"INF_About", &TKVRMainForm::miAboutClick);
}

void TKVRMainForm::SkinFormCreate(TObject*) {
  MainForm = this;
  // The program's window: a task-bar button of its own, so the window
  // manager keeps it like any application window and stacks its dialogs
  // above it.
  SetTaskIcon(true);
  TranslateForm(this);
  if (GetCurrentLanguageCode() != u"ENU") {
    btnSetting->SetWidth(95);
    btnSetting->SetLeft(btnHelp->Left() - 5 - 95);
  }
  SetCaption(GetLangString(u"INF_MainTitleAdv"));
  BuildMenus();
  TimerAutoSave = new TKXTimer(this);
  TimerAutoSave->SetEnabled(false);
  TimerAutoSave->SetOnTimer([this](TObject*) { AutoSave(); });

  SetWindowState(wsMaximized);
  // Maximised: the caption bar offers restore.
  ShowStateButtons(true);
  LogInfo(u"Create Main Window...");
  FBusy = false;
  FProjectDoc = std::make_unique<TNVProjDoc>();
  // A project saved under a new name takes the paths that follow its name
  // (the disc image) into its file.
  FProjectDoc->SetOnPlaced([this] { SettleProjectPaths(); });
  // A thumbnail of the saved project that is gone is made again in its
  // folder only from what the file holds.
  SetProjectAsSavedProc([this] {
    bool untitled = true;
    return FProjectDoc && !FProjectDoc->HasUnsavedChanges(untitled) && !untitled;
  });
  // The band under the stage buttons scales with the screen.
  imgSlideMgr->SetHeight(static_cast<int>(std::lround(PixelsPerInch() * 54 / 100.0)));
  OpenStartupProject();
  StartAutoSaveTimer();
}

// ---- Stages --------------------------------------------------------------------------------------
TKXSkinButton* TKVRMainForm::StageButton(Integer stage) const {
  switch (stage) {
    case stOrganize: return btnOrgnalize;
    case stPersonalize: return btnSliderShow;
    case stCreate: return btnCreator;
    default: return nullptr;
  }
}

void TKVRMainForm::SetStageDown(Integer stage) {
  if (TKXSkinButton* button = StageButton(stage)) button->SetDown(true);
}

void TKVRMainForm::PlacePage(TWinControl* page) {
  if (!page) return;
  const int top = imgSlideMgr->Top();
  page->SetParent(this);
  page->SetBounds(0, top, ClientWidth(), ClientHeight() - top);
  page->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
}

void TKVRMainForm::ShowStage(TWinControl* shown, TWinControl* hidden) {
  if (hidden && hidden != shown) hidden->SetVisible(false);
  if (shown) {
    shown->SetVisible(true);
    shown->BringToFront();
    shown->Repaint();
  }
}

void TKVRMainForm::EnsureCreatePage() {
  if (FCreatePage || !FProjectDoc) return;
  FCreatePage = CreateCreatePage(*this, *FProjectDoc);
  if (FCreatePage) {
    PlacePage(FCreatePage->Control());
    FCreatePage->Control()->SetVisible(false);
    FCreatePage->InitOutputPage();
  }
}

bool TKVRMainForm::CheckEmptySlideshows(Integer from) {
  const Integer count = FProjectDoc->GetSlideshowCount();
  Integer empty = 0, first = -1;
  for (Integer i = 0; i < count; ++i)
    if (FProjectDoc->IsSlideshowEmpty(i)) {
      if (first < 0) first = i;
      ++empty;
    }
  if (empty == 0) return true;
  const char16_t* id = count < 2 ? u"MainForm.HasEmpetySlideshows" : u"MainForm.HasMultiEmpetySlideshows";
  ShowSkinMsgBox(Format(GetLangString(id), {empty}), static_cast<int>(TMsgBoxKind::Error));
  if (from == stOrganize) {
    if (FOrganizePage) {
      FOrganizePage->SelectFirstEmptySlideshow();
      if (FOrganizePage->IsCollapsed()) FOrganizePage->ReloadMediaStrip(false);
    }
    btnOrgnalize->SetDown(true);
  } else {
    if (FPersonalizePage) FPersonalizePage->SelectSlideshow(first);
    btnSliderShow->SetDown(true);
  }
  return false;
}

void TKVRMainForm::DoNavClick(TObject* sender) {
  auto* button = dynamic_cast<TKXSkinButton*>(sender);
  if (!button) return;
  const Integer target = button->Tag();
  if (target == stCreate) ReportUsage(u"create_tab", UnicodeString());
  if (FSwitching) {
    // A click that came in while a switch runs is undone.
    button->SetDown(false);
    if (FPendingNavButton) FPendingNavButton->SetDown(true);
    return;
  }
  FSwitching = true;
  struct TSwitchEnd {
    bool& flag;
    ~TSwitchEnd() { flag = false; }
  } switchEnd{FSwitching};
  FPendingNavButton = button;
  if (target == FCurrentPage) return;
  if (!FProjectDoc) return;

  if (target == stCreate && (FCurrentPage == stOrganize || FCurrentPage == stPersonalize) &&
      !CheckEmptySlideshows(FCurrentPage))
    return;
  // What the pages meet as they are left and entered (photos that can no
  // longer be read, their pictures remade) is told in one box at the end.
  const TMediaProblemsOnce once;
  // The pages left and entered serve messages while they load (a stage of
  // large photos takes seconds): the user's keys and clicks meanwhile wait,
  // in order, for the stage the user sees to be whole.
  const TOperationInputHold inputWaits;

  TWinControl* left = nullptr;
  switch (FCurrentPage) {
    case stOrganize:
      if (FOrganizePage) {
        FOrganizePage->LeaveStage();
        left = FOrganizePage->Control();
      }
      break;
    case stPersonalize:
      if (FPersonalizePage) {
        FPersonalizePage->LeaveStage();
        left = FPersonalizePage->Control();
      }
      break;
    case stCreate:
      if (FCreatePage) {
        FCreatePage->LeaveCreateModule();
        if (!FCreatePage->SaveMenuBeforeLeave()) {
          btnCreator->SetDown(true);
          return;
        }
        left = FCreatePage->Control();
      }
      break;
    default:
      break;
  }
  imgSlideMgr->SetVisible(false);

  // What the pages write into the project as they are entered (pictures
  // made again, the settings they show, the menu the create page made from
  // its template) is no change of the user's: a project that was as saved
  // stays so. What a page left behind wrote (above) is the user's.
  TWinControl* entered = nullptr;
  switch (target) {
    case stOrganize:
      FProjectDoc->Settle([&] {
        if (!FOrganizePage) {
          FOrganizePage = CreateOrganizePage(*this, *FProjectDoc);
          if (FOrganizePage) PlacePage(FOrganizePage->Control());
        }
        if (FOrganizePage) {
          entered = FOrganizePage->Control();
          entered->SetVisible(true);
          FOrganizePage->EnterStage();
        }
      });
      ResumeAutoSaveTimer();
      break;
    case stPersonalize:
      imgSlideMgr->SetVisible(true);
      FProjectDoc->Settle([&] {
        if (FPersonalizePage) {
          FPersonalizePage->EnterStage();
          if (FOrganizePage && FOrganizePage->PersonalizeReloadPending()) {
            FPersonalizePage->ReloadFromProject();
            FOrganizePage->ClearPersonalizeReload();
          }
        } else {
          FPersonalizePage = CreatePersonalizePage(*this, *FProjectDoc);
          if (FPersonalizePage) {
            PlacePage(FPersonalizePage->Control());
            FPersonalizePage->EnterStage();
            FPersonalizePage->ReloadFromProject();
            if (FOrganizePage) FOrganizePage->ClearPersonalizeReload();
          }
        }
      });
      if (FPersonalizePage) entered = FPersonalizePage->Control();
      ResumeAutoSaveTimer();
      break;
    case stCreate:
      EnsureCreatePage();
      if (FCreatePage) {
        FCreatePage->EnsureMenuDesigner();
        // Leaving the page without a change leaves nothing to save.
        FProjectDoc->Settle([this] {
          FCreatePage->EnterCreateModule();
          FCreatePage->StoreIntoProject();
        });
        entered = FCreatePage->Control();
      }
      TimerAutoSave->SetEnabled(false);
      SaveBackup();
      break;
    default:
      return;
  }
  ShowStage(entered, left);
  FCurrentPage = target;
  SetStageDown(target);
}

void TKVRMainForm::ClickButton(TKXSkinButton* button) {
  if (!button || !button->Parent()) return;
  HWND window = button->Parent()->Handle();
  const LPARAM at = MAKELPARAM(button->Left() + 10, button->Top() + 10);
  PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(window, WM_LBUTTONUP, 0, at);
}

// ---- Title and mode ------------------------------------------------------------------------------
void TKVRMainForm::UpdateTitle() {
  UnicodeString title;
  if (UserMode == 0 || UserMode == 1) {
    title = GetLangString(u"INF_MainTitle") + u" [" +
            GetLangString(UserMode == 0 ? u"INF_STD_MODE" : u"INF_ADV_MODE") + u"]";
    if (miChangeMode)
      miChangeMode->SetCaption(GetLangString(UserMode == 0 ? u"MainForm.ToAdvanced" : u"MainForm.ToStandard"));
    LogInfo(UserMode == 0 ? u"use StandardMode" : u"use AdvancedMode");
  }
  UnicodeString name;
  if (FProjectDoc && FProjectDoc->GetDocument()) {
    const bool untitled = FProjectDoc->IsUntitled(name);
    title += u" - " + (untitled ? GetLangString(u"INF_UnTitled") : name);
  }
  SetCaption(title);
  Application->SetTitle(title);
}

void TKVRMainForm::ApplyMode() {
  if (FProjectDoc) UserMode = FProjectDoc->GetMode();
  btnFile->SetSkinName(u"AdvLogoButton");
  UpdateTitle();
}

void TKVRMainForm::RefreshAfterProjectLoad() {
  // First: leaving the create page below writes its record into the project.
  if (FCreatePage) FCreatePage->ProjectOpened();
  ApplyMode();
  const Integer category = UserMode == 1 ? 0 : 6;
  switch (FCurrentPage) {
    case stOrganize:
      if (FOrganizePage) FOrganizePage->ResetPage();
      if (FPersonalizePage) FPersonalizePage->SetResourceCategory(category);
      break;
    case stPersonalize:
      if (FPersonalizePage) FPersonalizePage->ApplyProjectMode();
      if (FOrganizePage) FOrganizePage->RebuildSlideshowLists();
      break;
    case stCreate:
      if (FOrganizePage) FOrganizePage->RebuildSlideshowLists();
      if (FPersonalizePage) {
        FPersonalizePage->SetResourceCategory(category);
        btnSliderShow->SetDown(true);
        DoNavClick(btnSliderShow);
      } else {
        btnOrgnalize->SetDown(true);
        DoNavClick(btnOrgnalize);
      }
      break;
    default:
      break;
  }
  if (FOrganizePage) FOrganizePage->UpdateAddMenus();
}

// ---- Captions during playback ------------------------------------------------------------------
namespace {
// Forces the caption visible and remembers it; nothing for a caption shown already.
void ForceCaption(ISubtitle* caption, std::vector<TKVRMainForm::THeldCaption>& held) {
  if (!caption) return;
  WordBool flag = 0;
  Integer value = 0;
  caption->GetDisplayFlag(&flag);
  caption->GetDisplayValue(&value);
  if (flag) return;
  held.push_back({TComPtr<ISubtitle>(caption), flag, value});
  caption->SetDisplayFlag(-1);
  caption->SetDisplayValue(0);
}

std::vector<TComPtr<ITimelineObj>> TrackElements(ITimelineTrack* track) {
  std::vector<TComPtr<ITimelineObj>> elements;
  Integer count = 0;
  if (!track || FAILED(track->GetCount(&count))) return elements;
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    if (SUCCEEDED(track->GetItem(i, element.Put())) && element) elements.push_back(element);
  }
  return elements;
}
}  // namespace

void TKVRMainForm::PrepareCaptionsForRender() {
  // Play also sends this to pause: while captions are held a second begin
  // must not take the forced states for the user's own.
  if (captionsHeld_) return;
  TComPtr<ITimeline> slideshow = FProjectDoc->GetCurrentSlideshow();
  if (!slideshow) return;
  const Integer index = FProjectDoc->GetCurrentSlideshowIndex();
  FSubtitleStates.clear();
  FPhotoCaptionStates.clear();
  for (const auto& element : TrackElements(FProjectDoc->GetSubtitleTrack(index, 0).Get()))
    ForceCaption(element.As<ISubtitle>().Get(), FSubtitleStates);
  for (const auto& element : TrackElements(FProjectDoc->GetMainTrack(index, 0).Get()))
    if (TComPtr<IPhoto> photo = element.As<IPhoto>()) {
      TComPtr<ISubtitle> caption;
      if (SUCCEEDED(photo->GetCaption(caption.Put()))) ForceCaption(caption.Get(), FPhotoCaptionStates);
    }
  captionsHeld_ = true;
  slideshow->Changed();
}

void TKVRMainForm::RestoreCaptionsAfterRender() {
  for (auto* held : {&FSubtitleStates, &FPhotoCaptionStates}) {
    for (THeldCaption& state : *held) {
      state.caption->SetDisplayFlag(state.flag);
      state.caption->SetDisplayValue(state.value);
    }
    held->clear();
  }
  captionsHeld_ = false;
}

void TKVRMainForm::WMRenderBegin(TMessage& message) {
  if (FProjectDoc && FProjectDoc->GetDocument()) PrepareCaptionsForRender();
  message.Result = 0;
}

void TKVRMainForm::WMRenderEnd(TMessage& message) {
  if (FProjectDoc && FProjectDoc->GetDocument()) RestoreCaptionsAfterRender();
  message.Result = 0;
}

// ---- Window state ----------------------------------------------------------------------------------
void TKVRMainForm::ShowStateButtons(bool maximized) {
  if (!btnMax || !btnRestore) return;
  (maximized ? btnMax : btnRestore)->SendToBack();
  (maximized ? btnRestore : btnMax)->BringToFront();
  btnMax->SetVisible(!maximized);
  btnRestore->SetVisible(maximized);
}

void TKVRMainForm::Resizing(TWindowState state) {
  inherited::Resizing(state);
  if (state != wsMinimized) ShowStateButtons(state == wsMaximized);
}

void TKVRMainForm::btnMaxClick(TObject*) {
  FLastWindowState = 2;
  SetWindowState(wsMaximized);
  ShowStateButtons(true);
}

void TKVRMainForm::btnRestoreClick(TObject*) {
  SetWindowState(wsNormal);
  if (firstRestore_) {
    // The first restore after the start centres the window.
    firstRestore_ = false;
    HMONITOR monitor = MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfo(monitor, &info)) {
      const RECT& area = info.rcWork;
      SetBounds(area.left + (area.right - area.left - Width()) / 2, area.top + (area.bottom - area.top - Height()) / 2,
                Width(), Height());
    }
  }
  ShowStateButtons(false);
  FLastWindowState = 0;
}

void TKVRMainForm::btnMinClick(TObject*) {
  FLastWindowState = static_cast<Byte>(WindowState());
  SetWindowState(wsMinimized);
}

void TKVRMainForm::btnCloseClick(TObject*) { Close(); }
void TKVRMainForm::miExitClick(TObject*) { Close(); }

void TKVRMainForm::SkinFormDblClick(TObject*) {
  POINT cursor{};
  GetCursorPos(&cursor);
  const TPoint at = ScreenToClient(TPoint(cursor.x, cursor.y));
  if (at.Y > 26) return;
  if (WindowState() == wsMaximized) btnRestoreClick(this);
  else btnMaxClick(this);
}

void TKVRMainForm::SkinFormMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft || WindowState() == wsMaximized) return;
  ReleaseCapture();
  SendMessage(Handle(), WM_SYSCOMMAND, SC_MOVE | 2, 0);
}

void TKVRMainForm::WMNCLButtonDblClk(TMessage& message) {
  FLastWindowState = static_cast<Byte>(WindowState());
  if (WindowState() != wsNormal) btnRestoreClick(this);
  else btnMaxClick(this);
  message.Result = 0;
}

void TKVRMainForm::WMSysCommand(TMessage& message) {
  if (!Application->MainForm()) return;
  switch (message.WParam & 0xFFF0) {
    case SC_MINIMIZE:
      Application->MainForm()->SetWindowState(wsMinimized);
      return;
    case SC_MAXIMIZE:
      if (Application->MainForm() == this) FLastWindowState = 2;
      Application->MainForm()->SetWindowState(wsMaximized);
      return;
    case SC_CLOSE:
      if (Screen->ActiveForm() == this) Close();
      return;
    case SC_RESTORE:
      // Restoring a maximised window (the window manager's own restore)
      // brings it to its normal size; a minimised one comes back as it left.
      if (WindowState() == wsMaximized) FLastWindowState = 0;
      SetWindowState(FLastWindowState == 2 ? wsMaximized : wsNormal);
      KeepBuildInFront();
      return;
    default:
      InheritedMessage(message);
  }
}

// The build dialog enables the main window to take the whole program to the
// task bar; coming back, the project being built stays out of reach until
// the build ends, and the dialog comes back above it.
void TKVRMainForm::KeepBuildInFront() {
  TCustomForm* build = BuildDialog();
  if (!build) return;
  SetEnabled(false);
  if (build->HandleAllocated() && IsIconic(build->Handle()))
    SendMessage(build->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
}

void TKVRMainForm::ComeBackForSecondStart() {
  // A window manager may have minimised the window without the form's word.
  if (WindowState() == wsMinimized || (HandleAllocated() && IsIconic(Handle()))) SetWindowState(wsNormal);
  btnMaxClick(this);
  Show();
  BringToFront();
  KeepBuildInFront();
}

void TKVRMainForm::WMGetMinMaxInfo(TMessage& message) {
  InheritedMessage(message);
  if (auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam)) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (HandleAllocated() && GetMonitorInfo(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) {
      info->ptMaxPosition = POINT{0, 0};
      info->ptMaxSize = POINT{monitor.rcWork.right, monitor.rcWork.bottom};
    }
    info->ptMinTrackSize = POINT{1024, 720};
  }
  message.Result = 0;
}

// ---- Keys and menus ----------------------------------------------------------------------------------
bool TKVRMainForm::IsShortCut(TMessage& message) {
  const TShortCut sc = ShortCutFromMessage(message);
  // First match wins: Alt+S goes to the personalize stage, never the options.
  if (sc == ShortCut('N', TShiftState{ssCtrl})) miNewClick(this);
  else if (sc == ShortCut('O', TShiftState{ssCtrl})) miOpenClick(this);
  else if (sc == ShortCut('S', TShiftState{ssCtrl})) miSaveClick(this);
  else if (sc == ShortCut('F', TShiftState{ssAlt})) btnFileClick(btnFile);
  else if (sc == ShortCut('S', TShiftState{ssAlt})) ClickButton(btnSliderShow);
  else if (sc == ShortCut('M', TShiftState{ssAlt})) ClickButton(btnOrgnalize);
  else if (sc == ShortCut('C', TShiftState{ssAlt})) ClickButton(btnCreator);
  else if (sc == ShortCut('H', TShiftState{ssAlt})) btnHelpClick(btnHelp);
  else if (FCurrentPage == stOrganize && FOrganizePage && FOrganizePage->SlideshowListVisible() &&
           (message.WParam == VK_UP || message.WParam == VK_DOWN) && sc == ShortCut(static_cast<Word>(message.WParam), {})) {
    Word key = static_cast<Word>(message.WParam);
    FOrganizePage->SlideshowListKeyDown(key);
  } else {
    return inherited::IsShortCut(message);
  }
  return true;
}

void TKVRMainForm::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1) {
    OpenPageByKey(u"open:HelpPage");
    key = 0;
  }
}

namespace {
void PopupBelow(TPopupMenu* menu, TControl* control) {
  const TPoint at = control->ClientToScreen(TPoint(0, control->Height()));
  menu->Popup(at.X, at.Y);
}
}  // namespace

void TKVRMainForm::btnFileClick(TObject*) {
  RefreshRecentMenu();
  PopupBelow(pmFile, btnFile);
}

void TKVRMainForm::btnHelpClick(TObject*) { PopupBelow(pmOnlineHelp, btnHelp); }

void TKVRMainForm::btnSuiteClick(TObject*) {
  // The usage client's product suite; the button stays hidden while it has
  // none (our component offers no suite).
  const TProductSuit suit = GetZLMProductClient()->GetProductSuit();
  const Integer width = suit.Width > 0 ? suit.Width : 560;
  const Integer height = suit.Height > 0 ? suit.Height : 455;
  LogInfo(u">>>>>>>>Product Suite URL: " + suit.Url);
  ShowSuite(width, height, suit.Url);
}

void TKVRMainForm::pmFilePopup(TObject*) {
  miImport->SetEnabled(FCurrentPage != stCreate && HasImportSlideshowsDialog());
}

void TKVRMainForm::miHelpClick(TObject*) { OpenPageByKey(u"open:HelpPage"); }
void TKVRMainForm::miOnlineSupportClick(TObject*) { OpenPageByKey(u"open:SupportPage"); }
void TKVRMainForm::miOnlineContactClick(TObject*) { OpenPageByKey(u"open:ContactPage"); }
void TKVRMainForm::miAboutClick(TObject*) { ShowAbout(); }

// ---- First paint -------------------------------------------------------------------------------------
// LUMIVO_FIRST_PAINT_FD names a descriptor the start-up benchmark reads: one
// byte is written to it once the window's first frame went to the display.
void TKVRMainForm::WMPaint(TMessage& message) {
  InheritedMessage(message);
  if (firstPaintSignalled_) return;
  firstPaintSignalled_ = true;
  PostMessage(Handle(), WM_FIRSTPAINTDONE, 0, 0);
}

void TKVRMainForm::WMFirstPaintDone(TMessage& message) {
  message.Result = 0;
  const char* fd = std::getenv("LUMIVO_FIRST_PAINT_FD");
  if (!fd || !*fd) return;
  const int descriptor = std::atoi(fd);
  if (descriptor > 2 && ::write(descriptor, "p", 1) == 1) ::close(descriptor);
}

// ---- The end ------------------------------------------------------------------------------------------
void TKVRMainForm::FreePages() {
  FCreatePage.reset();
  FPersonalizePage.reset();
  FOrganizePage.reset();
}

void TKVRMainForm::WMDestroy(TMessage& message) {
  FreePages();
  DeleteProjectTempFolder();
  InheritedMessage(message);
}
