#pragma once
// Forms and the application: scrolling containers, frames, forms (top-level
// windows with border styles, modal showing, closing and activation), the
// screen (forms, focus, cursors, monitors, fonts) and the application (main
// loop, exceptions, hints, the application window).
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/user/WindowSystem.h"
#include "platform/vcl/Controls.h"

class TCustomForm;
class TForm;
class TMonitor;
class TCustomActionList;

// ---- Scrolling containers ------------------------------------------------------------------------
enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollingWinControl;

// One scroll bar of a scrolling container: the scrollable extent (Range),
// where the view is (Position) and whether the bar may show.
class TControlScrollBar : public TPersistent {
  LUMIVO_CLASS(TControlScrollBar, TPersistent)

public:
  TControlScrollBar(TScrollingWinControl* control = nullptr, TScrollBarKind kind = sbHorizontal)
      : control_(control), kind_(kind) {}
  TScrollBarKind Kind() const { return kind_; }
  Integer Range() const { return range_; }
  void SetRange(Integer value);
  Integer Position() const { return position_; }
  void SetPosition(Integer value);
  Integer Increment() const { return increment_; }
  void SetIncrement(Integer value) { increment_ = value > 0 ? value : 8; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  // The bar shows: visible and the range exceeds the client size.
  bool IsScrollBarVisible() const;
  void Assign(TPersistent* source) override;
  Integer ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }

private:
  friend class TScrollingWinControl;
  void ScrollMessage(WORD code, int trackPos);
  int ControlSize() const;
  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  Integer range_ = 0;
  Integer position_ = 0;
  Integer increment_ = 8;
  bool visible_ = true;
  bool tracking_ = false;
  Integer calcRange_ = 0;
};

class TScrollingWinControl : public TWinControl {
  LUMIVO_CLASS(TScrollingWinControl, TWinControl)
  LUMIVO_MESSAGES(TScrollingWinControl)

public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool value);
  TControlScrollBar* HorzScrollBar() const { return horz_.get(); }
  void SetHorzScrollBar(TControlScrollBar* value) { horz_->Assign(value); }
  TControlScrollBar* VertScrollBar() const { return vert_.get(); }
  void SetVertScrollBar(TControlScrollBar* value) { vert_->Assign(value); }
  // Scrolls so that the control (a descendant) is in view.
  void ScrollInView(TControl* control);
  void UpdateScrollBars();

protected:
  void CreateWnd() override;
  void AlignControls(TControl* control, TRect& rect) override;
  void AdjustClientRect(TRect& rect) override;
  void WMHScroll(TMessage& m);
  void WMVScroll(TMessage& m);
  void WMSize(TMessage& m);

private:
  friend class TControlScrollBar;
  void CalcAutoRange();
  std::unique_ptr<TControlScrollBar> horz_;
  std::unique_ptr<TControlScrollBar> vert_;
  bool autoScroll_ = true;
  int updatingScrollBars_ = 0;
};

// A scrolling container placed on forms: its own border (single: a sunken
// 3-D edge, or a thin line when not 3-D; none) and the children it scrolls.
class TScrollBox : public TScrollingWinControl {
  LUMIVO_CLASS(TScrollBox, TScrollingWinControl)

public:
  explicit TScrollBox(TComponent* owner);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);

protected:
  void CreateParams(TCreateParams& params) override;

private:
  TBorderStyle borderStyle_ = bsSingle;
};

// ---- Frames ----------------------------------------------------------------------------------------------
// A container of controls designed as a unit and placed on forms.
class TCustomFrame : public TScrollingWinControl {
  LUMIVO_CLASS(TCustomFrame, TScrollingWinControl)

public:
  explicit TCustomFrame(TComponent* owner);
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

protected:
  void CreateParams(TCreateParams& params) override;
};

class TFrame : public TCustomFrame {
  LUMIVO_CLASS(TFrame, TCustomFrame)

public:
  explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}
};

// ---- Forms -----------------------------------------------------------------------------------------
using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;
enum TPopupMode { pmNone, pmAuto, pmExplicit };
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

extern const TEnumTypeInfo FormBorderStyleTypeInfo;  // TFormBorderStyle of platform/vcl/Controls.h
extern const TEnumTypeInfo BorderIconTypeInfo;
extern const TSetTypeInfo BorderIconsTypeInfo;
extern const TEnumTypeInfo WindowStateTypeInfo;
extern const TEnumTypeInfo PositionTypeInfo;
extern const TEnumTypeInfo FormStyleTypeInfo;
extern const TEnumTypeInfo PopupModeTypeInfo;
extern const TTypeInfo ModalResultTypeInfo;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(TMessage& msg, bool& handled)>;

// A top-level window. Forms start hidden; Show or Visible shows them,
// ShowModal runs them modally. The form's own border and caption are the
// window system's for its BorderStyle and BorderIcons.
class TCustomForm : public TScrollingWinControl {
  LUMIVO_CLASS(TCustomForm, TScrollingWinControl)
  LUMIVO_MESSAGES(TCustomForm)

public:
  // An empty form (no layout read from anywhere): the platform's CreateNew.
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  // OnCreate, once: Application->CreateForm calls it after construction
  // (handlers are assigned by then); a form made with new calls it itself.
  // Descendants complete themselves here, where the whole object exists.
  virtual void AfterConstruction();
  // OnDestroy, once (the destructor calls it when nobody did before).
  void BeforeDestruction();

  // ---- State
  bool Active() const { return active_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  // EInvalidOperation "Cannot focus a disabled or invisible window" for a
  // control that cannot take the focus.
  void SetActiveControl(TWinControl* control);
  TFormState FormState() const { return formState_; }
  void IncludeFormState(TFormStateItem item) { formState_.Include(item); }
  void ExcludeFormState(TFormStateItem item) { formState_.Exclude(item); }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }

  // ---- Appearance
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons value);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  TPopupMode PopupMode() const { return popupMode_; }
  void SetPopupMode(TPopupMode value) { popupMode_ = value; }
  // Shown modally, the form takes what the user pressed after the press
  // that opened it, once it is drawn on the screen (typed ahead, in order).
  // A question (its answer acts: erases, overwrites, saves, stops) takes
  // only presses made once it was drawn, and, with a quiet time, made this
  // many milliseconds later (a question whose Yes erases or overwrites):
  // a press meant for what was there before does not answer it unread.
  TModalInput ModalInput() const { return modalInput_; }
  void SetModalInput(TModalInput value) { modalInput_ = value; }
  UINT ModalQuietTime() const { return modalQuietTime_; }
  void SetModalQuietTime(UINT ms) { modalQuietTime_ = ms; }
  TCustomForm* PopupParent() const { return popupParent_; }
  void SetPopupParent(TCustomForm* value) { popupParent_ = value; }
  TIcon* Icon() const { return icon_.get(); }
  void SetIcon(TIcon* value) { icon_->Assign(value); }
  TCanvas* Canvas() const { return canvas_.get(); }
  Integer PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value; }
  bool Scaled() const { return scaled_; }
  void SetScaled(bool value) { scaled_ = value; }
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool value) { alphaBlend_ = value; }
  Byte AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(Byte value) { alphaBlendValue_ = value; }
  bool ScreenSnap() const { return screenSnap_; }
  void SetScreenSnap(bool value) { screenSnap_ = value; }
  Integer SnapBuffer() const { return snapBuffer_; }
  void SetSnapBuffer(Integer value) { snapBuffer_ = value; }
  TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
  void SetDefaultMonitor(TDefaultMonitor value) { defaultMonitor_ = value; }
  // The monitor the form is on (the primary one before it has a window).
  TMonitor* Monitor();

  // ---- Showing and closing
  void Show();
  void Hide() { SetVisible(false); }
  // Shows the form modally: the other windows of the thread are disabled
  // while it runs (and enabled again however it ends); returns ModalResult.
  // EInvalidOperation "Cannot make a visible window modal" for a visible,
  // disabled or already modal form.
  virtual int ShowModal();
  // Modal: ModalResult mrCancel. Otherwise, when CloseQuery agrees: OnClose,
  // then hide, minimise or free as it decided; closing the main form ends
  // the application.
  void Close();
  virtual bool CloseQuery();
  // Lets the modal loop end: CloseQuery and OnClose; ModalResult back to 0
  // when they refuse.
  void CloseModal();
  // Frees the form once the messages waiting now are handled.
  void Release();
  // Focus: the control becomes the active control (and gets the focus when
  // the form is active).
  void FocusControl(TWinControl* control);
  void SetFocus() override;
  // Without a window: the size less the frame of the border style.
  TRect ClientRect() override;
  void DefocusControl(TWinControl* control, bool removing);
  // The focus moved to control (from WM_SETFOCUS): CM_EXIT and CM_ENTER
  // along the parents, CM_FOCUSCHANGED; false when a handler moved it again.
  virtual bool SetFocusedControl(TWinControl* control);
  TWinControl* FocusedControl() const { return focusedControl_; }
  // The key message is a shortcut of the form (OnShortCut, action lists).
  virtual bool IsShortCut(TMessage& message);
  // Updates the actions of the form's controls and action lists.
  void UpdateActions();
  // Brings the form inside the monitor's work area.
  void MakeFullyVisible(TMonitor* monitor = nullptr);
  void SendCancelMode(TControl* sender);
  bool WantChildKey(TControl* child, TMessage& message) { return false; }

  // ---- Events
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnHide;
  TNotifyEvent OnShow;
  TNotifyEvent OnPaint;
  TShortCutEvent OnShortCut;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void PaintWindow(HDC dc) override;
  virtual void Paint();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& action);
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  // After every WM_SIZE with the window's state.
  virtual void Resizing(TWindowState state);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void SetActive(bool value);
  void SetWindowFocus();

  void WMActivate(TMessage& m);
  void WMClose(TMessage& m);
  void WMSize(TMessage& m);
  void WMSysCommand(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMMouseActivate(TMessage& m);
  // The window system tells the program's top-level windows when the
  // program becomes active or inactive; the application's own window is a
  // message-only one and hears it through its forms.
  void WMActivateApp(TMessage& m);
  void CMActivate(TMessage& m);
  void CMDeactivate(TMessage& m);
  void CMDialogKey(TMessage& m);
  void CMRelease(TMessage& m);
  void CMShowingChanged(TMessage& m);
  void CMTextChanged(TMessage& m);
  void CMIconChanged(TMessage& m);

private:
  friend class TApplication;
  friend class TScreen;
  void ApplyPosition();
  HWND OwnerWindow();

  bool active_ = false;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  TFormState formState_;
  TModalResult modalResult_ = mrNone;
  bool keyPreview_ = false;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = {biSystemMenu, biMinimize, biMaximize};
  TWindowState windowState_ = wsNormal;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TPopupMode popupMode_ = pmNone;
  TModalInput modalInput_ = TModalInput::TypeAhead;
  UINT modalQuietTime_ = 0;
  TCustomForm* popupParent_ = nullptr;
  std::unique_ptr<TIcon> icon_;
  std::unique_ptr<TControlCanvas> canvas_;
  Integer pixelsPerInch_ = DefaultPixelsPerInch;
  bool scaled_ = true;
  bool oldCreateOrder_ = false;
  bool alphaBlend_ = false;
  Byte alphaBlendValue_ = 255;
  bool screenSnap_ = false;
  Integer snapBuffer_ = 10;
  TDefaultMonitor defaultMonitor_ = dmActiveForm;
  int focusCount_ = 0;
  bool created_ = false;
};

class TForm : public TCustomForm {
  LUMIVO_CLASS(TForm, TCustomForm)

public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// Finds the form a window belongs to.
TCustomForm* FindFormOfWindow(HWND handle);

// ---- Monitors and the screen ------------------------------------------------------------------------
class TMonitor : public TObject {
public:
  HMONITOR Handle() const { return handle_; }
  int MonitorNum() const { return num_; }
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect BoundsRect() const { return bounds_; }
  TRect WorkareaRect() const { return workArea_; }
  bool Primary() const { return primary_; }

private:
  friend class TScreen;
  HMONITOR handle_ = nullptr;
  int num_ = 0;
  TRect bounds_;
  TRect workArea_;
  bool primary_ = false;
};

class TScreen : public TComponent {
  LUMIVO_CLASS(TScreen, TComponent)

public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  // ---- Forms and focus
  // The TForm descendants among the custom forms.
  int FormCount() const;
  TForm* Forms(int index) const;
  int CustomFormCount() const { return static_cast<int>(customForms_.size()); }
  TCustomForm* CustomForms(int index) const { return customForms_[static_cast<size_t>(index)]; }
  TForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeCustomForm_; }
  TWinControl* ActiveControl() const { return activeControl_; }
  TCustomForm* FocusedForm() const { return focusedForm_; }
  void SetFocusedForm(TCustomForm* value) { focusedForm_ = value; }
  // The focused-form stack of modal showing: the current focused form is
  // saved and the form given becomes the focused one; Pop restores.
  void PushFocusedForm(TCustomForm* form);
  void PopFocusedForm();

  // ---- Cursors
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // The cursor handle of a cursor number (the standard ones built in,
  // others registered); the default cursor for unknown numbers.
  HCURSOR Cursors(int index) const;
  void SetCursors(int index, HCURSOR handle);
  // Puts a cursor handle of the program's into the cursor table at the
  // first free number (FindFreeCursorIndex) and returns that number; the
  // screen does not own the handle.
  int RegisterCustomCursor(HCURSOR handle);
  // The first number whose cursor is still the default one: -3, -4, ...
  // down to -32768, then 1, 2, ... up to 32767, leaving out the numbers of
  // the built-in cursors; 1 when every number is taken.
  int FindFreeCursorIndex() const;
  // Takes a registered number out of the table again (it answers the
  // default cursor), returning the handle it held (nil when none).
  HCURSOR UnregisterCustomCursor(int index);
  // Changes of Cursor since start (modal loops compare it).
  int CursorCount() const { return cursorCount_; }

  // ---- Geometry
  Integer PixelsPerInch() const { return pixelsPerInch_; }
  // The screen's resolution as forms scale their designs to it (tests and
  // displays that report another one).
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value > 0 ? value : DefaultPixelsPerInch; }
  int Width() const;
  int Height() const;
  int DesktopLeft() const;
  int DesktopTop() const;
  int DesktopWidth() const;
  int DesktopHeight() const;
  TRect DesktopRect() const;
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().Left; }
  int WorkAreaTop() const { return WorkAreaRect().Top; }
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int MonitorCount();
  TMonitor* Monitors(int index);
  TMonitor* PrimaryMonitor();
  TMonitor* MonitorFromPoint(const TPoint& point);
  TMonitor* MonitorFromRect(const TRect& rect);
  TMonitor* MonitorFromWindow(HWND handle);

  // ---- Fonts
  // Installed font families, sorted.
  TStrings* Fonts();
  TFont* HintFont() const { return hintFont_.get(); }
  TFont* MenuFont() const { return menuFont_.get(); }
  TFont* IconFont() const { return iconFont_.get(); }
  TFont* MessageFont() const { return messageFont_.get(); }

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

private:
  friend class TCustomForm;
  friend class TApplication;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void UpdateMonitors();
  void SetActive(TCustomForm* form, TWinControl* control);

  std::vector<TCustomForm*> customForms_;
  TForm* activeForm_ = nullptr;
  TCustomForm* activeCustomForm_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TCustomForm* focusedForm_ = nullptr;
  std::vector<TCustomForm*> savedFocusedForms_;
  TCursor cursor_ = crDefault;
  int cursorCount_ = 0;
  std::vector<std::pair<int, HCURSOR>> cursors_;
  Integer pixelsPerInch_ = DefaultPixelsPerInch;
  std::vector<std::unique_ptr<TMonitor>> monitors_;
  std::unique_ptr<TStringList> fonts_;
  std::unique_ptr<TFont> hintFont_;
  std::unique_ptr<TFont> menuFont_;
  std::unique_ptr<TFont> iconFont_;
  std::unique_ptr<TFont> messageFont_;
};

// ---- The application --------------------------------------------------------------------------------
using TExceptionEvent = std::function<void(TObject* sender, const Exception& e)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;
using TShowHintEvent = std::function<void(UnicodeString& hintStr, bool& canShow, THintInfo& hintInfo)>;
using TActionEventApp = std::function<void(TBasicAction* action, bool& handled)>;

class TApplication : public TComponent {
  LUMIVO_CLASS(TApplication, TComponent)

public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Readies the application before forms are made (kept for the program's
  // start-up sequence; the window is made on first use).
  void Initialize();
  // The hidden application window (owner of the forms); made on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  UnicodeString Title() const { return title_; }
  void SetTitle(const UnicodeString& value);
  UnicodeString ExeName() const;
  TIcon* Icon() const { return icon_.get(); }
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }
  bool Active() const { return active_; }
  bool Terminated() const { return terminated_; }

  // Makes a form of the class owned by the application; the first form made
  // becomes the main form. *reference receives it before its OnCreate runs.
  template <class T>
  T* CreateForm(T** reference = nullptr) {
    return static_cast<T*>(CreateFormOf(T::StaticClass(), reinterpret_cast<void**>(reference)));
  }
  TCustomForm* CreateFormOf(TClass formClass, void** reference = nullptr);

  // Shows the main form and handles messages until Terminate.
  void Run();
  void Terminate();
  // One message (or the idle work and a wait when there is none).
  void HandleMessage();
  // Every waiting message; does not wait.
  void ProcessMessages();
  // The work between messages: mouse tracking, action updates, OnIdle.
  // Returns whether it is done (the loop may then wait).
  bool DoIdle();

  // Reports the exception being handled (inside a catch): OnException, else
  // ShowException; EAbort is silent.
  void HandleException(TObject* sender);
  void HandleExceptionPtr(TObject* sender, std::exception_ptr error);
  // Writes the message to the standard error (and the log hook when set).
  void ShowException(const Exception& e);

  // Actions the focused form did not take.
  bool ExecuteAction(TBasicAction* action);
  bool UpdateAction(TBasicAction* action);
  bool IsShortCut(TMessage& message);

  // ---- Modal levels (the forms' modal loops tell it).
  void ModalStarted();
  void ModalFinished();
  int ModalLevel() const { return modalLevel_; }
  TPopupMode ModalPopupMode() const { return modalPopupMode_; }
  void SetModalPopupMode(TPopupMode value) { modalPopupMode_ = value; }

  // ---- Hints
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& value);
  Integer HintPause() const { return hintPause_; }
  void SetHintPause(Integer value) { hintPause_ = value; }
  Integer HintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(Integer value) { hintShortPause_ = value; }
  Integer HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(Integer value) { hintHidePause_ = value; }
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor value) { hintColor_ = value; }
  THintWindow* HintWindow() const { return hintWindow_; }
  // A mouse message on a control: the hint of the control under the mouse
  // is scheduled (HintPause) or cancelled.
  void HintMouseMessage(TControl* control, TMessage& message);
  void ActivateHint(const TPoint& cursorPos);
  void CancelHint();
  void HideHint();
  // The control the mouse is over (CM_MOUSEENTER / CM_MOUSELEAVE follow it).
  TControl* MouseControl() const { return GetMouseControl(); }

  // Forgets references to a control that goes away.
  void ControlDestroyed(TControl* control);
  void BringToFront();
  void Minimize();
  void Restore();

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TNotifyEvent OnHint;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;
  TActionEventApp OnActionExecute;
  TActionEventApp OnActionUpdate;
  TShortCutEvent OnShortCut;

private:
  friend class TCustomForm;
  bool ProcessMessage(TMsg& msg);
  bool IsKeyMsg(TMsg& msg);
  bool IsHintMsg(TMsg& msg);
  void Idle(const TMsg& msg);
  void WndProc(TMessage& message);
  void UpdateMouseControl(TControl* control);
  void TrackMouse(const TMsg& msg);
  void StartHintTimer(UINT elapse, UINT_PTR id);
  void StopHintTimer();
  void SetActiveState(bool value);

  HWND handle_ = nullptr;
  UnicodeString title_;
  std::unique_ptr<TIcon> icon_;
  TForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool active_ = false;
  bool terminated_ = false;
  int modalLevel_ = 0;
  TPopupMode modalPopupMode_ = pmNone;
  bool showHint_ = true;
  UnicodeString hint_;
  Integer hintPause_ = 500;
  Integer hintShortPause_ = 0;
  Integer hintHidePause_ = 2500;
  TColor hintColor_ = clInfoBk;
  THintWindow* hintWindow_ = nullptr;
  TControl* hintControl_ = nullptr;
  TRect hintCursorRect_;
  bool hintActive_ = false;
  UINT_PTR hintTimer_ = 0;
  bool handlingException_ = false;
};

// The application and the screen, made when the library is loaded.
extern TApplication* Application;
extern TScreen* Screen;
// Hands an exception caught elsewhere to Application->HandleExceptionPtr; on
// another thread it is queued to the main thread. The library above this one
// connects its exception reporting with it
// (SetApplicationExceptionHandler(RouteExceptionToApplication)).
void RouteExceptionToApplication(TObject* sender, std::exception_ptr error);

// The hint window class the application uses (a THintWindow descendant);
// nil means THintWindow.
extern TClass HintWindowClass;
