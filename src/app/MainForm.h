#pragma once
// TKVRMainForm: the program's one main window, from the end of the start-up
// to the end of the message loop, reachable through MainForm. It owns the
// project document and the three stage pages (StagePages.h), draws its own
// caption bar (skin "MainForm"), switches the pages (DoNavClick), keeps the
// title, the File and Help menus, the shortcuts, the window-state buttons and
// the auto-save timer, and answers the messages other parts send it:
// WM_OUTERPROJ (a project handed over by a second start), WM_RENDER_BEGIN
// and WM_RENDER_END (hidden captions shown while a preview plays).
//
// The project commands behind the File menu (MainFormCommands.cpp) and the
// auto save with the crash backup (MainFormAutoSave.cpp) are part of the
// class. FBusy keeps the commands and the auto save from running into each
// other; FSwitching keeps a page switch from starting inside another.
//
// Main thread only, but for SaveProjectOnCrash, which the program calls for
// an exception nothing caught, on the main thread, and never from a signal
// handler.
#include <memory>
#include <vector>

#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "controls/forms/SkinForm.h"
#include "app/StagePages.h"
#include "companions/include/AVElement_TLB.h"

class TKXTimer;
class TMenuItem;
class TNVProjDoc;
class TPopupMenu;

class TKVRMainForm : public TSkinForm {
  LUMIVO_CLASS(TKVRMainForm, TSkinForm)
  LUMIVO_MESSAGES(TKVRMainForm)

public:
  enum TStage : Integer { stNone = -1, stOrganize = 0, stPersonalize = 1, stCreate = 2 };
  static constexpr int RecentItemCount = 11;

  explicit TKVRMainForm(TComponent* owner);
  ~TKVRMainForm() override;

  // ---- What other parts call
  Integer GetCurrentPage() const { return FCurrentPage; }
  TNVProjDoc* ProjectDoc() const { return FProjectDoc.get(); }
  IOrganizePage* OrganizePage() const { return FOrganizePage.get(); }
  IPersonalizePage* PersonalizePage() const { return FPersonalizePage.get(); }
  ICreatePage* CreatePage() const { return FCreatePage.get(); }
  bool Busy() const { return FBusy; }
  TKXTimer* AutoSaveTimer() const { return TimerAutoSave; }

  void DoNavClick(TObject* sender);
  // Presses the button like a user: a left button down and up at 10, 10
  // inside it, posted to its window through the input queue (the pointer
  // stays where it is). Nothing for a nil button.
  void ClickButton(TKXSkinButton* button);
  void UpdateTitle();
  void ApplyMode();
  void RefreshAfterProjectLoad();
  void EnsureCreatePage();
  // A second start: the window comes back maximised and in front, as its
  // maximise button brings it (the caption then offers restore, and a later
  // restore from the task bar comes back maximised); while the build dialog
  // is open the window stays out of reach and the dialog comes back above it.
  void ComeBackForSecondStart();

  // ---- Project commands (MainFormCommands.cpp)
  void OpenStartupProject();
  void NewProject(Integer mode);
  // False when the project was not opened (the message shown).
  bool OpenProject(const UnicodeString& path);
  bool AskSaveProject();
  void SwitchMode();
  bool ConvertProjectMode(bool keepVideo);
  void RefreshRecentMenu();
  TMenuItem* RecentItem(int index) const { return recentItems_[index]; }

  // ---- Auto save and crash backup (MainFormAutoSave.cpp)
  void StartAutoSaveTimer();
  // Starts the timer when it is off (after the create stage); a running
  // count is left as it is.
  void ResumeAutoSaveTimer();
  // The build dialog of the create stage is open: the auto save waits and
  // no other project may replace the one being built.
  static bool BuildDialogOpen();
  static TCustomForm* BuildDialog();  // nil: none open
  void AutoSave();
  HRESULT SaveBackup();
  void SaveProjectOnCrash();

  // ---- Components of the design
  TKXSkinButton* btnFile = nullptr;
  TKXSkinButton* btnOrgnalize = nullptr;
  TKXSkinButton* btnSliderShow = nullptr;
  TKXSkinButton* btnCreator = nullptr;
  TKXSkinButton* btnSetting = nullptr;
  TKXSkinButton* btnHelp = nullptr;
  TKXSkinButton* btnSuite = nullptr;
  TKXSkinButton* btnMin = nullptr;
  TKXSkinButton* btnMax = nullptr;
  TKXSkinButton* btnRestore = nullptr;
  TKXSkinButton* btnClose = nullptr;
  TKXSkinImage* imgSlideMgr = nullptr;
  // Made with the window.
  TPopupMenu* pmFile = nullptr;
  TPopupMenu* pmOnlineHelp = nullptr;
  TMenuItem *miNew = nullptr, *miOpen = nullptr, *miOpenRecent = nullptr, *miImport = nullptr, *miSave = nullptr,
            *miSaveAs = nullptr, *miBackupProject = nullptr, *miChangeMode = nullptr, *miExit = nullptr;
  TMenuItem *miHelp = nullptr, *miOnlineSupport = nullptr, *miOnlineContact = nullptr, *miAbout = nullptr;
  TKXTimer* TimerAutoSave = nullptr;

  // ---- Handlers the design binds by name
  void SkinFormCreate(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void SkinFormDestroy(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void SkinFormDblClick(TObject* sender);
  void SkinFormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void btnFileClick(TObject* sender);
  void btnHelpClick(TObject* sender);
  void btnSuiteClick(TObject* sender);
  void btnMinClick(TObject* sender);
  void btnMaxClick(TObject* sender);
  void btnRestoreClick(TObject* sender);
  void btnCloseClick(TObject* sender);
  void miNewClick(TObject* sender);
  void miOpenClick(TObject* sender);
  void miSaveClick(TObject* sender);
  void miSaveAsClick(TObject* sender);
  void miBackupProjectClick(TObject* sender);
  void miChangeModeClick(TObject* sender);
  void miExitClick(TObject* sender);
  void miRecentClick(TObject* sender);
  void miHelpClick(TObject* sender);
  void miOnlineSupportClick(TObject* sender);
  void miOnlineContactClick(TObject* sender);
  void miAboutClick(TObject* sender);
  void pmFilePopup(TObject* sender);
  // ---- options: the options dialog (Setting) and importing slideshows
  void btnSettingClick(TObject* sender);
  void miImportClick(TObject* sender);

  bool IsShortCut(TMessage& message) override;

  // A caption forced visible for a preview, with what it had before.
  struct THeldCaption {
    TComPtr<ISubtitle> caption;
    WordBool flag = 0;
    Integer value = 0;
  };
  const std::vector<THeldCaption>& HeldSubtitles() const { return FSubtitleStates; }
  const std::vector<THeldCaption>& HeldPhotoCaptions() const { return FPhotoCaptionStates; }


protected:
  void CreateWnd() override;
  // The caption's maximise and restore buttons show the state the window is
  // in, whoever changed it (the buttons, the window manager, a second start).
  void Resizing(TWindowState state) override;
  void WMOuterProj(TMessage& message);
  void WMRenderBegin(TMessage& message);
  void WMRenderEnd(TMessage& message);
  void WMNCLButtonDblClk(TMessage& message);
  void WMSysCommand(TMessage& message);
  void WMDestroy(TMessage& message);
  void WMGetMinMaxInfo(TMessage& message);
  void WMPaint(TMessage& message);
  void WMFirstPaintDone(TMessage& message);

private:

  void BuildMenus();
  // Back from the task bar or a second start during a build: disabled again,
  // the build dialog brought back with it.
  void KeepBuildInFront();
  void PlacePage(TWinControl* page);
  void SetStageDown(Integer stage);
  TKXSkinButton* StageButton(Integer stage) const;
  bool CheckEmptySlideshows(Integer from);
  void PrepareCaptionsForRender();
  void RestoreCaptionsAfterRender();
  bool SaveMenuFirst();
  bool BeginSaveCommand();
  void EnablePersonalize(bool enabled);
  void ShowStage(TWinControl* shown, TWinControl* hidden);
  void AddToRecent(const UnicodeString& path, Integer mode);
  // The create page brings the paths that follow the project's name along.
  void SettleProjectPaths();
  void FreePages();
  void ShowStateButtons(bool maximized);

  TKXSkinButton* FPendingNavButton = nullptr;
  bool FSwitching = false;
  std::unique_ptr<TNVProjDoc> FProjectDoc;
  std::unique_ptr<IPersonalizePage> FPersonalizePage;
  std::unique_ptr<ICreatePage> FCreatePage;
  std::unique_ptr<IOrganizePage> FOrganizePage;
  Integer FCurrentPage = stNone;
  Byte FLastWindowState = 0;
  bool FBusy = false;
  // The captions forced visible, held until the preview ends (also across a
  // change of the current slideshow).
  std::vector<THeldCaption> FSubtitleStates;
  std::vector<THeldCaption> FPhotoCaptionStates;
  bool captionsHeld_ = false;
  bool firstRestore_ = true;
  bool firstPaintSignalled_ = false;
  TMenuItem* recentItems_[RecentItemCount] = {};
};

// The main window while it exists.
extern TKVRMainForm* MainForm;

// Enables or disables the main window around long operations.
void EnableMainForm(bool enabled);
