#pragma once
// The start window: the first window of a start without a project to open.
// It offers the two working modes as large picture buttons; choosing one
// sets the global project mode (UserMode) and closes it with OK. Help opens
// a menu of the help pages and the about box; Update offers the update
// check while automatic updates are on. The close control closes it like
// Alt+F4 (without a mode: the program ends). Pressing the mouse anywhere but
// on a button drags the window. Main thread only.
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "controls/forms/SkinForm.h"

class TPopupMenu;

class TfrmKVRSuiteMain : public TSkinForm {
  LUMIVO_CLASS(TfrmKVRSuiteMain, TSkinForm)
  LUMIVO_MESSAGES(TfrmKVRSuiteMain)

public:
  explicit TfrmKVRSuiteMain(TComponent* owner);

  // 0 standard, 1 advanced: the mode is kept, counted and the window closes with OK.
  void ChooseMode(Integer mode);
  // The Help menu, made anew on each click, opened below the button.
  TPopupMenu* BuildHelpMenu();
  void HelpMenuClick(Integer index);

  TKXSkinButton* sbtnUpd = nullptr;
  TKXSkinButton* sbtnHelp = nullptr;
  TKXSkinButton* sbtnClose = nullptr;
  TKXSkinButton* sbtnStandard = nullptr;
  TKXSkinButton* sbtnAdvanced = nullptr;
  TKXLabel* lblStandardMode = nullptr;
  TKXLabel* lblAdvancedMode = nullptr;
  TKXLabel* lblStandardInstruction = nullptr;
  TKXLabel* lblAdvancedInstruction = nullptr;
  TKXLabel* lblAboutAdvanced = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void sbtnStandardClick(TObject* sender);
  void sbtnAdvancedClick(TObject* sender);
  void sbtnHelpClick(TObject* sender);
  void sbtnCloseClick(TObject* sender);
  // ---- options: the update check
  // The Update menu (check now, the period), made anew on each click.
  TPopupMenu* BuildUpdateMenu();
  void UpdateMenuClick(Integer index);
  void sbtnUpdClick(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  bool AutoUpdate() const { return autoUpdate_; }

private:
  void WMNCHitTest(TMessage& message);
  bool autoUpdate_ = true;
  UnicodeString checkedVersion_;
};

// Runs the start window modally; true when a mode was chosen.
bool ShowModeChooser();

// The product suite's page (the main window's Suite button): opened in the
// desktop's browser rather than in a window of ours, so the size is only a
// wish the browser may ignore. Only http and https addresses are opened;
// false when nothing was.
bool ShowSuite(Integer clientWidth, Integer clientHeight, const UnicodeString& address);
