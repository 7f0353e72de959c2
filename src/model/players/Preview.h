#pragma once
// The disc preview (TPreviewFrame, design data/xforms/TPreviewFrame.xfm): the
// finished disc tried before it is built. Its player plays the project's DVD
// menu pages and its slideshows (the disc's titles); a remote control beside
// it chooses titles with digit keys (one digit, or two making a number),
// plays, pauses, stops, goes to the previous or next title or page, back to
// the first menu page, and leaves the preview.
//
// The player reports where a click on a menu page leads as a target index:
// titles 0 to c - 1 first (c slideshows), then the menu pages (c + page).
// Entering the preview sends WM_RENDER_BEGIN to the application's main form
// (when there is one) and leaving posts WM_RENDER_END, so the main window
// prepares and restores the captions for rendering. The frame keeps its mode,
// chosen title and menu page from one preview to the next.
//
// Main thread only. The document belongs to the main window and outlives the
// frame; the frame owns its player and lets it go when destroyed.
#include "controls/forms/SkinForm.h"
#include "model/players/PlayView.h"

class TKXButton;
class TKXGroupBox;
class TKXLabel;
class TKXPanel;
class TKXSkinButton;
class TKXSkinImage;
class TKXVideoTrackBar;
class TNVProjDoc;

// 0: a menu page plays; 1: a title (slideshow) plays.
enum class TPreviewMode : Byte { Menu = 0, Title = 1 };

class TPreviewFrame : public TSkinFrame {
  LUMIVO_CLASS(TPreviewFrame, TSkinFrame)

public:
  explicit TPreviewFrame(TComponent* owner);
  ~TPreviewFrame() override;
  // Translates the frame and sets up the player (aspect and resize mode of
  // the per-user settings, mode 0, its events) and the keys.
  void AfterConstruction();

  void SetDocument(TNVProjDoc* document);
  TNVProjDoc* Document() const { return document_; }

  // Before each preview: the aspect read again, the player stopped and reset.
  void PreparePreview();
  // Tells the main form rendering begins, sets up the keys and, the first
  // time, loads menu page 0 into the stopped player.
  void EnterPreview();
  // Hides the frame, stops and tells the main form rendering ended.
  void LeavePreview();
  void UpdateNavAndSeekBar();
  // None, Playing (the menu page or title, or on from a pause), Paused or
  // Stopped; then the digit keys follow the number of titles.
  void SetPlayState(TPlayState state);

  TPreviewMode Mode() const { return mode_; }
  bool OneDigitEntry() const { return oneDigit_; }
  Integer SelectedTitle() const { return selectedTitle_; }
  Integer PlayingTitle() const { return playingTitle_; }
  Integer FirstDigit() const { return firstDigit_; }
  Integer SecondDigit() const { return secondDigit_; }
  bool Started() const { return started_; }
  bool Seeking() const { return seeking_; }
  TMediaTime TitleDuration() const { return titleDuration_; }
  TPlayState RequestedState() const { return requested_; }

  // Components of the design.
  TKXGroupBox* gbPreview = nullptr;
  TKXPanel* pnlClient = nullptr;
  TPreviewPlayer* PreviewPlayer = nullptr;
  TKXVideoTrackBar* vtbPlayProcess = nullptr;
  TKXLabel* lblMinLen = nullptr;
  TKXLabel* lblMaxLen = nullptr;
  TKXSkinImage* imgHint = nullptr;
  TKXLabel* lblHint = nullptr;
  TKXPanel* pnlControl = nullptr;
  TKXSkinButton* btnNum0 = nullptr;
  TKXSkinButton* btnNum1 = nullptr;
  TKXSkinButton* btnNum2 = nullptr;
  TKXSkinButton* btnNum3 = nullptr;
  TKXSkinButton* btnNum4 = nullptr;
  TKXSkinButton* btnNum5 = nullptr;
  TKXSkinButton* btnNum6 = nullptr;
  TKXSkinButton* btnNum7 = nullptr;
  TKXSkinButton* btnNum8 = nullptr;
  TKXSkinButton* btnNum9 = nullptr;
  TKXSkinButton* btnNum10 = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnPause = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXSkinButton* btnPrevious = nullptr;
  TKXSkinButton* btnNext = nullptr;
  TKXSkinButton* btnMenu = nullptr;
  TKXButton* btnback = nullptr;
  TKXSkinButton* btnOk = nullptr;
  TKXSkinButton* btnLeft = nullptr;
  TKXSkinButton* btnTop = nullptr;
  TKXSkinButton* btnRight = nullptr;
  TKXSkinButton* btnBottom = nullptr;
  TKXSkinButton* btnMenuEdit = nullptr;

  // Handlers the design binds by name. btnNumClick serves the keys 1 to 9;
  // btnNum0Click acts only in two-digit entry.
  void FrameResize(TObject* sender);
  void btnNumClick(TObject* sender);
  void btnNum0Click(TObject* sender);
  void btnNum10Click(TObject* sender);
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void btnPreviousClick(TObject* sender);
  void btnNextClick(TObject* sender);
  void btnMenuClick(TObject* sender);
  void btnbackClick(TObject* sender);

  // The player's events (assigned at creation).
  void PlayerProgress(TObject* sender);
  void PlayerNavigate(Pointer data);
  void PlayerComplete(TObject* sender);

  // The keys 0 to 9 by digit.
  TKXSkinButton* DigitKey(int digit) const;

private:
  void DoPlay();
  void DoPause();
  void DoStop();
  // 0 all transport keys off, 1 playing, 2 paused, 3 stopped.
  void SetButtonsState(int state);
  void PlayMenuPage(Integer index);
  // The menu page step pages after (before) the current one, made current
  // and played; nothing past the last or before the first page.
  void StepMenuPage(Integer step);
  void SelectTitle(Integer title);
  void ShowTitleDuration();
  void DigitEntry(TObject* key);
  void UpdateDigitButtons();
  void UpdateNavButtons();
  void UpdateTitleNavButtons();
  void UpdateSeekBar();
  void SetPreviewMode(TPreviewMode mode);
  void SetDigitEntry(bool oneDigit);
  // Loads the element and plays it from its start (also when the view
  // plays already).
  void LoadAndPlay(ITimelineObj* source);
  Integer TitleCount() const;
  Integer MenuCount() const;
  Integer MenuIndex() const;
  TComPtr<ITimelineObj> TitleObject(Integer index) const;
  TComPtr<ITimelineObj> MenuPageObject(Integer index) const;
  bool IsPlayerSource(ITimelineObj* source) const;
  void SeekBarDown(TObject* sender);
  void SeekBarUp(TObject* sender);
  void SeekBarChange(TObject* sender);

  TNVProjDoc* document_ = nullptr;
  TMediaTime titleDuration_ = 0;
  TPreviewMode mode_ = TPreviewMode::Menu;
  TPlayState requested_ = TPlayState::None;
  TPlayState last_ = TPlayState::None;
  bool oneDigit_ = true;
  bool seeking_ = false;
  bool started_ = false;
  Integer titleIndex_ = 0;
  Integer playingTitle_ = -1;
  Integer firstDigit_ = -1;
  Integer secondDigit_ = -1;
  Integer selectedTitle_ = -1;
  Integer aspect_ = PlayerAspect16x9;
};

// Makes the frame on parent (aligned to its client, shown) for the document.
TPreviewFrame* CreatePreviewFrame(TWinControl* parent, TNVProjDoc* document);

// A time in 100-ns units as "hh:mm:ss" (whole seconds, truncated).
UnicodeString FormatPreviewTime(TMediaTime time);
