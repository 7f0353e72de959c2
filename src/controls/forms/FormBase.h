#pragma once
// Base forms. Every window of the program derives from TBaseForm. The form
// keeps its window's standard styles (caption, sizing frame, system menu), so
// the window system and the display still treat it as an ordinary top-level
// window, and replaces the non-client area by its own while it is skinned
// (IsNCSkinned: a window exists, it is not minimised, SkinEnabled and
// SkinLoaded): its own border and caption sizes (NCMetrics), its own hit
// testing, six caption buttons (TCaptionButton), its own system menu, and a
// double-buffered non-client paint pipeline whose drawing is left to virtual
// hooks (TSkinForm fills them from the skin). Without a skin every handler
// falls back to the platform's.
//
// Besides the frame the base form gives the kept size across frame changes
// (KeepingSize), a ShowModal that disables only the owner window, edge
// docking with auto-hide, show and hide animation, the centring of standard
// dialogs, the placement routines below and the application's hint window
// class (TKXHintWindow, installed when the library loads).
//
// Main thread only. The form owns its caption buttons, both metrics objects
// and its non-client scroll bars; a caption button lives as long as its form
// and refers to skin parts that the form resolves again on every skin change.
#include <functional>
#include <memory>

#include "skin/KXSkinEngine.h"
#include "platform/vcl/Forms.h"

class TBaseForm;
class TNCScrollBar;

// The screen edge a docked form sits on.
enum TAutoDockPos { dpNone, dpTop, dpLeft, dpRight, dpBottom };
extern const TEnumTypeInfo AutoDockPosTypeInfo;
// TKeepingSizeType of KXSkinEngine.h, as form files name it.
extern const TEnumTypeInfo KeepingSizeTypeInfo;

// ---- Non-client sizes ------------------------------------------------------------------------------
// The border thicknesses and the caption band below the top border, in
// pixels. A change of a value calls OnChanging before and OnChange after it
// is stored, unless an update is open (BeginUpdate); EndUpdate fires nothing.
class TNCMetrics : public TPersistent {
  LUMIVO_CLASS(TNCMetrics, TPersistent)

public:
  static constexpr Integer DefaultCaptionHeight = 24;
  static constexpr Integer DefaultBorder = 4;

  TNCMetrics() = default;
  Integer CaptionHeight() const { return captionHeight_; }
  void SetCaptionHeight(Integer value) { Change(captionHeight_, value); }
  Integer Left() const { return left_; }
  void SetLeft(Integer value) { Change(left_, value); }
  Integer Top() const { return top_; }
  void SetTop(Integer value) { Change(top_, value); }
  Integer Right() const { return right_; }
  void SetRight(Integer value) { Change(right_, value); }
  Integer Bottom() const { return bottom_; }
  void SetBottom(Integer value) { Change(bottom_, value); }

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }
  int UpdateCount() const { return updateCount_; }
  // All five back to their defaults, with one notification pair.
  void Reset();
  // From another TNCMetrics: the five values with one notification pair.
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

private:
  void Change(Integer& field, Integer value);
  void Changing();
  void Changed();
  Integer captionHeight_ = DefaultCaptionHeight;
  Integer left_ = DefaultBorder, top_ = DefaultBorder, right_ = DefaultBorder, bottom_ = DefaultBorder;
  int updateCount_ = 0;
};

// ---- Caption buttons -------------------------------------------------------------------------------
// One button of the caption bar, in window coordinates (relative to the
// window's outer top-left corner). Its look is a skin part: its own
// (SkinName) or, while that is empty or not found, the part of the form's
// skin item the form hands it. Mouse messages carry screen coordinates.
class TCaptionButton : public TPersistent {
  LUMIVO_CLASS(TCaptionButton, TPersistent)

public:
  explicit TCaptionButton(TBaseForm* form = nullptr);
  ~TCaptionButton() override;

  TBaseForm* Form() const { return form_; }
  TRect BoundsRect() const { return bounds_; }
  // A Right below Left is read as a width, a Bottom below Top as a height.
  void SetBoundsRect(const TRect& value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { SetFlag(enabled_, value); }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { SetFlag(visible_, value); }
  bool Hot() const { return hot_; }
  void SetHot(bool value) { SetFlag(hot_, value); }
  bool Pressed() const { return pressed_; }
  void SetPressed(bool value) { SetFlag(pressed_, value); }
  // The WM_SYSCOMMAND code a click sends (0: Click instead).
  Integer SysCommand() const { return sysCommand_; }
  void SetSysCommand(Integer value) { sysCommand_ = value; }
  // The hit-test code while enabled (disabled: HTCAPTION for the system-menu
  // icon, HTOBJECT for the others).
  Integer HitCode() const { return hitCode_; }
  void SetHitCode(Integer value) { hitCode_ = value; }
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& value) { hint_ = value; }
  // "Item(part)" of the button's own part.
  UnicodeString SkinName() const { return skin_.GetSkinText(); }
  void SetSkinName(const UnicodeString& value);
  // The part in use: the own one, else the form's; nil when neither resolved.
  TSkinItemPart* Part() const { return skin_.Part ? skin_.Part : formPart_; }

  // ---- What the form calls (X and Y of the messages are screen coordinates)
  // Inside (visible, the point in BoundsRect): Result takes the hit code; true.
  bool HitTest(TMessage& msg);
  // Inside and enabled: pressed, OnMouseDown. True when inside and enabled
  // or not the system-menu icon.
  bool MouseDown(TMessage& msg);
  // Inside and enabled: a pressed button sends its system command or clicks;
  // true. Pressed is cleared in every case.
  bool MouseUp(TMessage& msg);
  // Inside: Result 1; enabled: hot, and pressed only while the left button is
  // still down; true. Outside: not hot, false.
  bool MouseMove(TMessage& msg);
  void MouseLeave() { SetHot(false); }
  // OnClick with the form as sender, whatever Enabled and Visible are.
  void Click();
  // The part of the form's item (nil item: none); applied unless the button
  // has its own part.
  void SetFormPart(TSkinItem* item, Integer partId);
  // Visible and Enabled from the part in use (both false without one).
  void ApplyPart();
  // Resolves the own part again; without one the form's part applies.
  void UpdatePart();
  void Paint(TCanvas* canvas);
  void DrawState(TCanvas* canvas, const TRect& rect);
  // Ends a running hover fade.
  void StopFade();
  void Assign(TPersistent* source) override;

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

private:
  bool Inside(const TMessage& msg) const;
  void SetFlag(bool& field, bool value);
  void Refresh();
  void ApplyFrom(TSkinItemPart* part, bool place);
  HICON SmallIcon();

  TBaseForm* form_;
  TRect bounds_{0, 0, 20, 20};
  bool enabled_ = true, visible_ = true, hot_ = false, pressed_ = false;
  Integer sysCommand_ = 0;
  Integer hitCode_ = HTOBJECT;
  UnicodeString hint_;
  TControlSkinPart skin_;
  TSkinItemPart* formPart_ = nullptr;
  HICON icon_ = nullptr;  // the 16 x 16 copy of the form's icon
  std::unique_ptr<TSkinFadeAnimator> fade_;
  std::unique_ptr<TSkinFrameAnimator> frames_;
};

// ---- The base form -----------------------------------------------------------------------------------------
class TBaseForm : public TForm {
  LUMIVO_CLASS(TBaseForm, TForm)
  LUMIVO_MESSAGES(TBaseForm)

public:
  // What the kept size is restored for (it does not change the behaviour).
  enum TKeptSizeReason { ksrSkinOn = 0, ksrItemLoaded = 1, ksrSkinOff = 2, ksrMetrics = 3 };
  // The animation kinds and directions of AnimateForm.
  enum class TAnimateMode { Show, Hide, Activate };
  static constexpr int AnimateBlend = 0, AnimateSlide = 1;
  static constexpr UINT_PTR DockTimerId = 101;
  static constexpr UINT DockTimerPeriod = 500;
  using TPaintProc = void (TBaseForm::*)();

  explicit TBaseForm(TComponent* owner);
  ~TBaseForm() override;
  // Completes the form: the window is made, the skin loaded (an error is
  // reported through the application and construction goes on), the buttons
  // arranged, then OnCreate.
  void AfterConstruction() override;
  // The form's own modal loop: only the owner window that FindModalOwner
  // picks is disabled; everything is restored however the loop ends.
  int ShowModal() override;

  // ---- Non-client area
  TNCMetrics* NCMetrics() const { return ncMetrics_.get(); }
  void SetNCMetrics(TNCMetrics* value) { ncMetrics_->Assign(value); }
  // The frame the window system would draw for the border style.
  TNCMetrics* SystemNCMetrics() const { return systemMetrics_.get(); }
  TCaptionButton* SysMenuIcon() const { return sysMenuIcon_.get(); }
  void SetSysMenuIcon(TCaptionButton* value) { sysMenuIcon_->Assign(value); }
  TCaptionButton* MinButton() const { return minButton_.get(); }
  void SetMinButton(TCaptionButton* value) { minButton_->Assign(value); }
  TCaptionButton* MaxButton() const { return maxButton_.get(); }
  void SetMaxButton(TCaptionButton* value) { maxButton_->Assign(value); }
  TCaptionButton* RestoreButton() const { return restoreButton_.get(); }
  void SetRestoreButton(TCaptionButton* value) { restoreButton_->Assign(value); }
  TCaptionButton* CloseButton() const { return closeButton_.get(); }
  void SetCloseButton(TCaptionButton* value) { closeButton_->Assign(value); }
  TCaptionButton* CustomButton() const { return customButton_.get(); }
  void SetCustomButton(TCaptionButton* value) { customButton_->Assign(value); }
  bool SkinEnabled() const { return skinEnabled_; }
  void SetSkinEnabled(bool value);
  bool SkinLoaded() const { return skinLoaded_; }
  // The last WM_NCACTIVATE state (also true once the form is shown).
  bool NCActive() const { return ncActive_; }
  bool IsNCSkinned();
  // The skinned scroll bars of the window (attached when it is made).
  TNCScrollBar* NCScrollBar() const { return ncScrollBar_.get(); }

  // ---- Behaviour published by TSkinForm
  bool TaskIcon() const { return taskIcon_; }
  void SetTaskIcon(bool value);
  bool ShowAnimate() const { return showAnimate_; }
  void SetShowAnimate(bool value) { showAnimate_ = value; }
  Integer AnimateTime() const { return animateTime_; }
  void SetAnimateTime(Integer value) { animateTime_ = value; }
  TKeepingSizeType KeepingSize() const { return keepingSize_; }
  void SetKeepingSize(TKeepingSizeType value) { keepingSize_ = value; }
  bool AutoDock() const { return autoDock_; }
  void SetAutoDock(bool value);
  TAutoDockPos DockPos() const { return dockPos_; }
  void SetDockPos(TAutoDockPos value) { dockPos_ = value; }
  TNotifyEvent OnBeforeDock;
  TNotifyEvent OnAfterDock;

  // ---- Frame and painting
  // SetWindowPos without moving, sizing, z-order or activation change;
  // with frameChanged the frame is recalculated and repainted.
  void RefreshFrame(bool frameChanged);
  void RedrawAll();
  // Paints the whole non-client area now (buffered, client excluded).
  void RedrawNC();
  void PaintNCRegion(HRGN region, bool excludeClient, bool buffered);
  // The client rectangle in window coordinates.
  TRect ClientRectInWindow();
  // WM_SETREDRAW off or on; for the form's own window only when it changes.
  void SetRedraw(HWND wnd, bool off);
  void ShowSystemMenu(HWND ownerWnd, int x, int y);
  // The screen point the system menu opens at when asked from the keyboard
  // or the icon: the icon's lower-left corner.
  TPoint SystemMenuPoint();

  // ---- Placement
  // The window the modal form is owned by (nil: none found).
  HWND FindModalOwner();
  // Keeps a window of that size inside the screen's work area.
  static void ClampToWorkArea(int& x, int& y, int width, int height);
  // The docking edge for a form at (x, y): moves the point onto the edge it
  // snaps to and sets DockPos (unchanged when none).
  void CalcDockPos(int& x, int& y);
  void SnapToDockEdge();
  // Slides a docked form out of sight (2 pixels stay on the edge) or back.
  void SlideDock(bool hide);
  bool DockedHidden() const { return dockedHidden_; }

  // ---- Kept size
  void SaveKeptSize();
  virtual void RestoreKeptSize(int reason);

  void SetBounds(int left, int top, int width, int height) override;

  // ---- Hooks of the non-client pipeline (TSkinForm fills them)
  virtual void PaintNCBuffered(HDC dc, const TRect& rect, TPaintProc paintProc, bool buffered, bool excludeClient);
  virtual void PrepareNCPaint(HDC dc, bool excludeClient) {}
  virtual void FinishNCPaint(HDC dc, bool excludeClient) {}
  // Paints the whole window look on Canvas (pointed at the target DC).
  virtual void PaintNC() {}
  virtual void LoadSkin();
  // A window region (owned by the caller) or nil.
  virtual HRGN CreateWindowRegion() { return nullptr; }
  virtual void UpdateWindowRegion(bool redraw) {}
  virtual void CalcNCSize(TMessage& m);
  virtual void ArrangeCaptionButtons();
  virtual void UpdateCaptionButtonStates();
  void UpdateSystemMetrics();

protected:
  void SetSkinLoaded(bool value);
  // Serves what a frame change brought (sizes, paints) before the kept size
  // is restored. Input waits meanwhile: a form is mostly being made or
  // reskinned then, and a key or click made after the press that opens a
  // dialog belongs to the dialog, not to the window behind it.
  void ServeFrameChange();
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void Loaded() override;
  void Resizing(TWindowState state) override;
  // Runs a show, hide or slide through the window system's animation.
  void AnimateForm(TAnimateMode mode, DWORD time, int kind, int direction);
  // The buttons in the order hit testing, clicks and paint ask them.
  TCaptionButton* const* Buttons() const { return buttons_; }

  bool drawCaptionText_ = true;
  bool dragByCaption_ = true;
  bool adoptModalOwner_ = true;
  int animateKind_ = AnimateBlend;
  int animateDirection_ = 0;
  Integer dockSlideTime_ = 250;

  // ---- Message handlers
  void WMNCHitTest(TMessage& m);
  void WMNCCalcSize(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMNCActivate(TMessage& m);
  void WMNCLButtonDown(TMessage& m);
  void WMNCLButtonUp(TMessage& m);
  void WMNCLButtonDblClk(TMessage& m);
  void WMNCMouseMove(TMessage& m);
  void WMNCMouseLeave(TMessage& m);
  void WMEnterSizeMove(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMSetText(TMessage& m);
  void WMSetIcon(TMessage& m);
  void WMInitMenu(TMessage& m);
  void WMInitMenuPopup(TMessage& m);
  void WMUninitMenuPopup(TMessage& m);
  void WMContextMenu(TMessage& m);
  void WMPopupSystemMenu(TMessage& m);
  void WMCommand(TMessage& m);
  void WMSysCommand(TMessage& m);
  void WMPrint(TMessage& m);
  void WMPrintClient(TMessage& m);
  void WMStyleChanging(TMessage& m);
  void WMStyleChanged(TMessage& m);
  void WMSettingChange(TMessage& m);
  void WMGetMinMaxInfo(TMessage& m);
  void WMEnable(TMessage& m);
  void WMSizing(TMessage& m);
  void WMMoving(TMessage& m);
  void WMTimer(TMessage& m);
  void WMShowWindow(TMessage& m);
  void WMWindowPosChanging(TMessage& m);
  void WMActivate(TMessage& m);
  void WMParentNotify(TMessage& m);
  void CMHintShow(TMessage& m);
  void CMShowingChanged(TMessage& m);

private:
  // The default handling with the WS_VISIBLE bit cleared, so that the
  // window system does not paint its own caption over the skinned one.
  void DefaultHidden(TMessage& m);
  void StartDockTimer();
  void StopDockTimer();
  void DockTick();
  void EnableSystemMenuItems(HMENU menu);
  void CaptionSystemMenu(HMENU menu);
  bool IsSystemMenu(HMENU menu);
  TRect MonitorBounds();
  TAutoDockPos TaskBarEdge();

  std::unique_ptr<TNCMetrics> ncMetrics_;
  std::unique_ptr<TNCMetrics> systemMetrics_;
  std::unique_ptr<TCaptionButton> sysMenuIcon_, minButton_, maxButton_, restoreButton_, closeButton_, customButton_;
  TCaptionButton* buttons_[6];
  std::unique_ptr<TNCScrollBar> ncScrollBar_;
  bool skinEnabled_ = false;
  bool skinLoaded_ = false;
  bool ncActive_ = false;
  bool taskIcon_ = false;
  bool showAnimate_ = true;
  Integer animateTime_ = 200;
  TKeepingSizeType keepingSize_ = kstUndefine;
  bool autoDock_ = false;
  TAutoDockPos dockPos_ = dpNone;
  // System menu
  HMENU systemMenu_ = nullptr;
  bool menuFromIcon_ = false;
  DWORD menuShownTick_ = 0;
  bool redrawOff_ = false;
  // Kept size
  int keptWidth_ = 0, keptHeight_ = 0;
  int keptClientWidth_ = 0, keptClientHeight_ = 0;
  bool clientSizeKept_ = false;
  // Docking
  UINT_PTR dockTimer_ = 0;
  bool dockedHidden_ = false;
  bool mouseInside_ = false;
  bool userMoving_ = false;
  bool busy_ = false;
  // Standard dialogs
  HWND centredDialog_ = nullptr;
  bool wasActive_ = false;
};

// ---- The hint window ------------------------------------------------------------------------------------
// The application's hint window: a hint under the cursor rectangle, kept on
// the desktop, slid or faded in when hints come rarely and are short.
class TKXHintWindow : public THintWindow {
  LUMIVO_CLASS(TKXHintWindow, THintWindow)
  LUMIVO_MESSAGES(TKXHintWindow)

public:
  explicit TKXHintWindow(TComponent* owner) : THintWindow(owner) {}
  void ActivateHint(TRect rect, const UnicodeString& hint) override;
  // The platform's messages, or a press on the non-client area; never a
  // non-client mouse move (moving over the caption keeps a hint up).
  bool IsHintMsg(const TMsg& msg) override;

protected:
  void CMTextChanged(TMessage& m);

private:
  bool activating_ = false;
  DWORD lastActivation_ = 0;
  bool activatedOnce_ = false;
};

// ---- Placement routines -------------------------------------------------------------------------------------
// Centres wnd on refWnd (nil: the monitor of the active form, else of the
// main form, else the first monitor), then keeps it in the work area.
void CenterWindowOn(HWND refWnd, HWND wnd);
// Moves the window to (x, y) kept inside the screen's work area.
void MoveWindowIntoWorkArea(HWND wnd, int x, int y, int width, int height);
// The first enabled, visible window above wnd in the z-order (from its owner
// when it is topmost) that wnd owns, directly or not; nil when none.
HWND FindEnabledOwnedWindow(HWND wnd);
// The application window leaves the task bar (a tool window without
// WS_EX_APPWINDOW); called once at start-up.
void HideApplicationTaskButton();
// The first ancestor of wnd that is not a tool window; else the main form's
// window (unless it is missing or a tool window), else the application window.
HWND GetNonToolParent(HWND wnd);
