#pragma once
// The update check's windows: the update window with its three panels
// (checking or downloading with a running bar, what is new with Upgrade,
// a closing information), the what's-new text view, the period dialog, and
// the entry CheckForUpdate the start window calls.
//
// The update window exists at most once (UpdateMainForm). An automatic check
// keeps it hidden until a newer version is found and frees it when there is
// none. Upgrade downloads the new set-up into a private temporary file; the
// file is kept only when its SHA-256 matches the reply's and is then offered
// for saving in the download folder, never started and never made
// executable. A later check that finds that saved, newer file unchanged
// says where it is and asks the service nothing.
//
// Main thread only. Closing the window frees it; freeing it cancels its
// request and download, so no result reaches a window that is gone.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXRadioButton.h"
#include "controls/forms/SkinForm.h"
#include "app/LiveUpdate.h"
#include "platform/vcl/ProgressBar.h"

// ---- The what's-new view ---------------------------------------------------------------------------
// A read-only, scrolling text view of the page BuildWhatsNewHtml writes: it
// knows the headings h4 and h5, b, p, br, ul and li; other tags are shown as
// text, entities are decoded.
class TWhatsNewView : public TCustomControl {
  LUMIVO_CLASS(TWhatsNewView, TCustomControl)

public:
  explicit TWhatsNewView(TComponent* owner);
  ~TWhatsNewView() override;

  void SetHtml(const UnicodeString& body);
  // The blocks as laid out: kind (0 text, 1 heading, 2 list item), text.
  struct TBlock {
    int Kind = 0;
    bool Bold = false;
    UnicodeString Text;
  };
  const std::vector<TBlock>& Blocks() const { return blocks_; }
  int ScrollY() const { return scrollY_; }
  void ScrollBy(int dy);

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;

private:
  // One line of text as laid out for the view's width.
  struct TLine {
    size_t Block;
    int X, Y;
    UnicodeString Text;
    bool First;  // the first line of its block
  };
  static void UseFont(TCanvas* canvas, const TBlock& block);
  std::vector<TLine> Layout(TCanvas* canvas);
  int ContentHeight();
  std::vector<TBlock> blocks_;
  int scrollY_ = 0;
  int contentHeight_ = 0;
};

// Fills the view with the body at once; E_FAIL without a view.
HRESULT LoadHtmlIntoBrowser(TWhatsNewView* browser, const UnicodeString& body);

// ---- The update window ---------------------------------------------------------------------------------
class TUpdateMainForm : public TSkinForm {
  LUMIVO_CLASS(TUpdateMainForm, TSkinForm)

public:
  enum TPanelId : Integer { piCheck = 1, piWhatNew = 2, piInformation = 3 };

  explicit TUpdateMainForm(TComponent* owner);
  ~TUpdateMainForm() override;

  TKXPanel* CheckPanel = nullptr;
  TKXLabel* lblProgressMsg = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TKXButton* btnCancel = nullptr;
  TKXPanel* WhatNewPanel = nullptr;
  TWhatsNewView* WhatNewWEB = nullptr;
  TKXButton* btnSetup = nullptr;
  TKXButton* btnCancel2 = nullptr;
  TKXPanel* InformationPanel = nullptr;
  TKXLabel* lblInformation = nullptr;
  TKXButton* btnClose = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void btnCancelClick(TObject* sender);
  void btnSetupClick(TObject* sender);

  void StartCheck(const UnicodeString& productId, const UnicodeString& version);
  void ShowPanel(Integer id);
  Integer CurrentPanel() const { return panel_; }
  bool Downloading() const { return downloading_; }
  TLiveUpdateMgr& Manager() { return mgr_; }
  // DownloadedUpdate/Version.
  static UnicodeString ReadDownloadedVersion();

private:
  void OnUpdateInfo(Byte result, const TUpdateResponse& response);
  void ShowResponse(const TUpdateResponse& response);
  void StartDownload();
  void OnDownloadProgress(Int64 received, Int64 total);
  void OnSetupDownloaded(Byte result, const UnicodeString& file);
  void SetMarquee(bool on);
  // A newer set-up saved by an earlier check, unchanged since: told where
  // it is. True when it was.
  bool OfferKeptDownload(const UnicodeString& version);

  TLiveUpdateMgr mgr_;
  Integer panel_ = piCheck;
  bool downloading_ = false;
  UnicodeString downloadText_, progressPattern_;
};

// The update window while it exists.
extern TUpdateMainForm* UpdateMainForm;

// Runs a check (manual: shown at once; automatic: only when due, hidden until
// a newer version is found). Always true.
bool CheckForUpdate(TComponent* owner, bool manual, const UnicodeString& productId, const UnicodeString& version);

// The platform's plain message box with "Warning", "Error", "Confirm" or
// "Information" as caption by the icon flags; the pressed button's id.
int UpdateMessageBox(HWND owner, const UnicodeString& text, UINT flags);

// ---- The period dialog ------------------------------------------------------------------------------------
class TfrmUpdateSetting : public TSkinForm {
  LUMIVO_CLASS(TfrmUpdateSetting, TSkinForm)

public:
  explicit TfrmUpdateSetting(TComponent* owner);

  TKXLabel* lblHint = nullptr;
  TKXRadioButton* rbNeverCheck = nullptr;
  TKXRadioButton* rbEveryDay = nullptr;
  TKXRadioButton* rbEveryWeek = nullptr;
  TKXRadioButton* rbEveryMonth = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void btnOKClick(TObject* sender);
  // The period of the selected button (Never 0, Day 1, Week 7, else 30).
  Integer SelectedPeriod() const;
};

// The period dialog; true on OK (the period saved).
bool ShowUpdateSetting();
