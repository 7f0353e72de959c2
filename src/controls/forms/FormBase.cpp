// The base form: construction, the published behaviour switches, the kept
// size across frame changes, the modal loop and the placement routines. The
// non-client area is in FormBaseNC.cpp, docking and animation in
// FormBaseDock.cpp, the hint window in FormBaseHint.cpp.
#include "controls/forms/FormBase.h"

#include "controls/forms/FormBaseInternal.h"
#include "skin/KXNCScrlbr.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Dwm.h"
#include "platform/user/WindowSystem.h"

// ---- Type information ---------------------------------------------------------------------------
static constexpr const char16_t* kAutoDockPosNames[] = {u"dpNone", u"dpTop", u"dpLeft", u"dpRight", u"dpBottom"};
// The names stand in the order of the enumerators in FormBase.h; a new edge must be added at the
// same position in both.
const TEnumTypeInfo AutoDockPosTypeInfo(u"TAutoDockPos", kAutoDockPosNames);
static constexpr const char16_t* kKeepingSizeNames[] = {u"kstUndefine", u"kstClient", u"kstWindow"};
const TEnumTypeInfo KeepingSizeTypeInfo(u"TKeepingSizeType", kKeepingSizeNames);

LUMIVO_IMPLEMENT_CLASS(TBaseForm)

namespace {

bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }
bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

// The form's own modal state, undone however the loop ends.
class TModalScope {
public:
  // The window handle is kept as a value, so that the destructor ends the input hold on the same
  // window it was started for.
  TModalScope(TBaseForm& form) : form_(form), handle_(form.Handle()) {
    if (Application) Application->ModalStarted();
    HoldInputUntilShown(handle_, form_.ModalInput(), form_.ModalQuietTime());
    form_.IncludeFormState(fsModal);
    // Read before the form is shown, so that it names the window the user came from; the
    // destructor activates that window again.
    activeWindow_ = GetActiveWindow();
    if (Screen) {
      Screen->PushFocusedForm(&form_);
      savedCursor_ = Screen->Cursor();
      Screen->SetCursor(crDefault);
      // Counted after the default cursor is set, so this change does not count itself. If the
      // count differs at the end, the cursor was changed during the loop, and the destructor sets
      // the default instead of the saved one.
      cursorCount_ = Screen->CursorCount();
    }
  }
  ~TModalScope() {
    // Reached without Hidden when an exception left the loop. Hide may throw too, and a second
    // exception leaving a destructor during unwinding would end the program.
    if (!hidden_) {
      try {
        form_.Hide();
      } catch (...) {
        // The error that ended the loop is the one the caller sees.
      }
    }
    EndInputHold(handle_);
    if (Screen) Screen->SetCursor(Screen->CursorCount() == cursorCount_ ? savedCursor_ : crDefault);
    // The owner may have been destroyed during the loop, hence the check. It is enabled before the
    // activation below, so that the window becoming active accepts input again.
    if (owner_ && IsWindow(owner_)) EnableWindow(owner_, true);
    if (Screen) Screen->PopFocusedForm();
    if (activeWindow_ && IsWindow(activeWindow_) && IsWindowVisible(activeWindow_)) SetActiveWindow(activeWindow_);
    form_.ExcludeFormState(fsModal);
    if (Application) Application->ModalFinished();
  }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

  // The owner is disabled for the loop and enabled again at the end.
  void DisableOwner(HWND owner) {
    owner_ = owner;
    EnableWindow(owner_, false);
  }
  // Called when another window is active at the end of the loop, so that the destructor does not
  // take the activation away from it.
  void ForgetActiveWindow() { activeWindow_ = nullptr; }
  void Hidden() { hidden_ = true; }

private:
  TBaseForm& form_;
  HWND handle_ = nullptr;
  HWND activeWindow_ = nullptr;
  HWND owner_ = nullptr;
  TCursor savedCursor_ = crDefault;
  int cursorCount_ = 0;
  bool hidden_ = false;
};

// The clamping both the placement routine and the modal form use.
void ClampInto(const TRect& area, int& x, int& y, int width, int height) {
  // The left and top edges are tested last and win when the window is larger than the area. With
  // an area from 0 to 1000, a width of 1200 and x = 50, x first becomes -200 and then 0.
  if (x + width > area.Right) x = area.Right - width;
  if (x < area.Left) x = area.Left;
  if (y + height > area.Bottom) y = area.Bottom - height;
  if (y < area.Top) y = area.Top;
}

TRect ScreenWorkArea() {
  if (Screen) return Screen->WorkAreaRect();
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return TRect(r);
}

bool IsToolWindow(HWND wnd) { return (GetWindowLongPtr(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0; }

}  // namespace

// ---- Construction ------------------------------------------------------------------------------------
TBaseForm::TBaseForm(TComponent* owner) : TForm(owner) {
  ncMetrics_ = std::make_unique<TNCMetrics>();
  systemMetrics_ = std::make_unique<TNCMetrics>();
  ncScrollBar_ = std::make_unique<TNCScrollBar>(this, SkinEngine);
  // The size is kept before a border value changes, while the window still has its old frame; the
  // frame is recalculated only once the new value is stored.
  ncMetrics_->OnChanging = [this](TObject*) { SaveKeptSize(); };
  ncMetrics_->OnChange = [this](TObject*) {
    RefreshFrame(true);
    RedrawAll();
  };
  sysMenuIcon_ = std::make_unique<TCaptionButton>(this);
  minButton_ = std::make_unique<TCaptionButton>(this);
  maxButton_ = std::make_unique<TCaptionButton>(this);
  restoreButton_ = std::make_unique<TCaptionButton>(this);
  closeButton_ = std::make_unique<TCaptionButton>(this);
  customButton_ = std::make_unique<TCaptionButton>(this);
  TCaptionButton* order[6] = {sysMenuIcon_.get(), minButton_.get(), maxButton_.get(),
                              restoreButton_.get(), closeButton_.get(), customButton_.get()};
  // The array only borrows the buttons, which the unique_ptr members own. The setters copy into a
  // button and do not replace it, so these pointers stay valid.
  std::copy(std::begin(order), std::end(order), buttons_);

  sysMenuIcon_->SetHitCode(HTSYSMENU);
  sysMenuIcon_->SetBoundsRect(TRect(12, 10, 28, 26));
  minButton_->SetHitCode(HTMINBUTTON);
  minButton_->SetSysCommand(static_cast<Integer>(SC_MINIMIZE));
  minButton_->OnClick = [this](TObject*) {
    if (!HandleAllocated()) return;
    ShowWindow(WindowHandle(), SW_MINIMIZE);
    Resizing(WindowState());
  };
  maxButton_->SetHitCode(HTMAXBUTTON);
  maxButton_->SetSysCommand(static_cast<Integer>(SC_MAXIMIZE));
  maxButton_->OnClick = [this](TObject*) {
    if (!HandleAllocated()) return;
    ShowWindow(WindowHandle(), IsZoomed(WindowHandle()) ? SW_RESTORE : SW_SHOWMAXIMIZED);
  };
  // Shares the hit code of the maximise button, whose place it takes while the window is
  // maximised; Resizing switches between the two.
  restoreButton_->SetHitCode(HTMAXBUTTON);
  restoreButton_->SetSysCommand(static_cast<Integer>(SC_RESTORE));
  restoreButton_->OnClick = [this](TObject*) {
    if (HandleAllocated()) ShowWindow(WindowHandle(), SW_RESTORE);
  };
  closeButton_->SetHitCode(HTCLOSE);
  closeButton_->SetSysCommand(static_cast<Integer>(SC_CLOSE));
  closeButton_->OnClick = [this](TObject*) { Close(); };
  customButton_->SetVisible(false);

  SetShowHint(true);
  UpdateSystemMetrics();
}

TBaseForm::~TBaseForm() {
  // The window goes while the buttons and metrics its messages use still
  // exist; the platform's destructor finds no window left.
  BeforeDestruction();
  StopDockTimer();
  if (WindowHandle()) DestroyHandle();
}

void TBaseForm::AfterConstruction() {
  // SetSkinLoaded refreshes the frame only when a window exists, so the window is made before the
  // skin is loaded.
  if (!IsDesigning(this)) HandleNeeded();
  if (skinEnabled_ && !skinLoaded_ && !IsDesigning(this)) {
    try {
      LoadSkin();
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  ArrangeCaptionButtons();
  TForm::AfterConstruction();
}

void TBaseForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // Child forms and forms in the designer keep the platform's parameters. The others leave the
  // application window's ownership and get a task-bar button of their own.
  if (IsDesigning(this) || !taskIcon_ || Parent() || ParentWindow()) return;
  params.WndParent = GetDesktopWindow();
  params.ExStyle |= WS_EX_APPWINDOW;
}

void TBaseForm::CreateWnd() {
  UpdateSystemMetrics();  // the window's first WM_NCCALCSIZE needs them
  TForm::CreateWnd();
  SaveKeptSize();
  if (!IsDesigning(this)) {
    if (taskIcon_ && Application) {
      HWND app = Application->Handle();
      LONG_PTR ex = GetWindowLongPtr(app, GWL_EXSTYLE);
      // The style is written only if the application window could still show a task-bar button,
      // that is, when it is not yet a pure tool window.
      if ((ex & WS_EX_TOOLWINDOW) == 0 || (ex & WS_EX_APPWINDOW) != 0)
        SetWindowLongPtr(app, GWL_EXSTYLE, (ex | WS_EX_TOOLWINDOW) & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
      // While no main form is set yet, the form being created counts as the main one. From here on
      // the application window is owned by this form, a link that DestroyWindowHandle has to cut.
      if (!Application->MainForm() || Application->MainForm() == this)
        SetWindowLongPtr(app, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(WindowHandle()));
    }
    if (autoDock_) StartDockTimer();
    // The form draws its own frame; no compositor may draw one for it.
    const DWORD policy = DWMNCRP_DISABLED;
    DwmSetWindowAttribute(WindowHandle(), DWMWA_NCRENDERING_POLICY, &policy, sizeof policy);
    ncScrollBar_->AttachControlEx(this, true);
  }
  UpdateSystemMetrics();
  ArrangeCaptionButtons();
}

void TBaseForm::DestroyWindowHandle() {
  // The window system destroys owned windows together with their owner. Without cutting the link
  // first, the application window would go down with this form. A link to some other form is left
  // alone.
  if (taskIcon_ && Application && Application->HandleAllocated() &&
      GetWindowLongPtr(Application->Handle(), GWLP_HWNDPARENT) == reinterpret_cast<LONG_PTR>(WindowHandle()))
    SetWindowLongPtr(Application->Handle(), GWLP_HWNDPARENT, 0);
  StopDockTimer();
  TForm::DestroyWindowHandle();
}

void TBaseForm::Loaded() {
  // A compositor animates bordered windows itself.
  if (!IsDesigning(this) && BorderStyle() != bsNone && DwmIsCompositionEnabled()) showAnimate_ = false;
  UpdateSystemMetrics();
  TForm::Loaded();
}

// ---- Switches ----------------------------------------------------------------------------------------------
void TBaseForm::SetSkinEnabled(bool value) {
  if (skinEnabled_ == value) return;
  skinEnabled_ = value;
  if (!HandleAllocated() || !skinLoaded_ || IsLoading(this)) return;
  // The flag has changed but the window keeps its old frame until RefreshFrame, so this still
  // records the client size the user sees.
  SaveKeptSize();
  RefreshFrame(true);
  RestoreKeptSize(value ? ksrSkinOn : ksrSkinOff);
  UpdateWindowRegion(true);
  RedrawAll();
}

void TBaseForm::ServeFrameChange() {
  if (!Application) return;
  // Must be created before the messages are served and lives until the function returns. Other
  // handlers of the program can run inside this call, so callers must not rely on form state read
  // before it.
  TInputEventsHeld inputWaits;
  Application->ProcessMessages();
}

// When the skin goes away no new size is taken here; RestoreKeptSize then works from the size that
// was kept last.
void TBaseForm::SetSkinLoaded(bool value) {
  if (skinLoaded_ == value) return;
  skinLoaded_ = value;
  if (!HandleAllocated() || !skinEnabled_ || (IsLoading(this) && !IsDesigning(this))) return;
  if (value) SaveKeptSize();  // the client size under the frame the window still has
  RefreshFrame(true);
  ServeFrameChange();
  RestoreKeptSize(value ? ksrSkinOn : ksrSkinOff);
}

void TBaseForm::SetAutoDock(bool value) {
  if (autoDock_ == value) return;
  autoDock_ = value;
  if (value)
    StartDockTimer();
  else
    StopDockTimer();
}

void TBaseForm::SetTaskIcon(bool value) {
  if (taskIcon_ == value) return;
  taskIcon_ = value;
  // Without a window the flag is enough, because CreateParams reads it when the window is made.
  if (!HandleAllocated() || IsDesigning(this)) return;
  HWND wnd = WindowHandle();
  LONG_PTR ex = GetWindowLongPtr(wnd, GWL_EXSTYLE);
  HWND owner = GetWindow(wnd, GW_OWNER);
  HWND app = Application ? Application->Handle() : nullptr;
  // The window system gives the window a task-bar button of its own
  // (WS_EX_APPWINDOW) or takes it away as the style and owner say.
  if (value) {
    SetWindowLongPtr(wnd, GWL_EXSTYLE, ex | WS_EX_APPWINDOW);
    // Only the link to the application window is dropped. An owner of another kind, such as one
    // set by ShowModal, stays in both directions.
    if (owner && owner == app) SetWindowLongPtr(wnd, GWLP_HWNDPARENT, 0);
  } else {
    SetWindowLongPtr(wnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
    if ((!owner || owner == GetDesktopWindow()) && app)
      SetWindowLongPtr(wnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(app));
  }
}

// ---- Kept size -------------------------------------------------------------------------------------------
void TBaseForm::SaveKeptSize() {
  if (IsLoading(this) && !IsDesigning(this)) return;
  if (HandleAllocated()) {
    TRect c = ClientRect();
    keptClientWidth_ = c.Width();
    keptClientHeight_ = c.Height();
    clientSizeKept_ = true;
  }
  keptWidth_ = Width();
  keptHeight_ = Height();
}

void TBaseForm::RestoreKeptSize(int /*reason*/) {
  if (WindowState() == wsMaximized) return;
  if (keepingSize_ == kstWindow) {
    // SetBounds may call SaveKeptSize and overwrite the kept fields. The sizes are passed by
    // value, so the wanted ones still reach the window.
    SetBounds(Left(), Top(), keptWidth_, keptHeight_);
  } else if (clientSizeKept_) {
    TRect c = ClientRect();
    // The outer size grows by what the new frame took from the client area. With a kept client
    // width of 400, a client width of 390 now and an outer width of 408, the new width is 408 +
    // 400 - 390 = 418.
    SetBounds(Left(), Top(), Width() + keptClientWidth_ - c.Width(), Height() + keptClientHeight_ - c.Height());
  }
  SaveKeptSize();
}

void TBaseForm::SetBounds(int left, int top, int width, int height) {
  // Decided before the platform call stores the new size, after which the comparison would find no
  // difference. A mere move leaves the buttons and the window region alone.
  const bool sizing = (width != Width() || height != Height()) && IsNCSkinned() && !IsLoading(this);
  if (sizing) SaveKeptSize();
  // Only the position is corrected here; a modal form on the screen keeps the size it asked for.
  if (FormState().Contains(fsShowing) && FormState().Contains(fsModal)) ClampToWorkArea(left, top, width, height);
  TForm::SetBounds(left, top, width, height);
  if (sizing) {
    ArrangeCaptionButtons();
    UpdateWindowRegion(true);
  }
}

void TBaseForm::Resizing(TWindowState state) {
  TForm::Resizing(state);
  userMoving_ = false;
  if (!skinEnabled_) return;
  const bool frame = BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
  const bool f = frame && BorderIcons().Contains(biMaximize);
  // Maximise and restore swap places only where the window can maximise;
  // a window that cannot keeps the face its skin gave it from the start (a
  // greyed maximise beside its minimise), whatever state it goes through.
  switch (state) {
    case wsNormal:
      if (f) maxButton_->SetVisible(true);
      restoreButton_->SetVisible(false);
      break;
    case wsMinimized:
      if (f) restoreButton_->SetVisible(true);
      break;
    case wsMaximized:
      maxButton_->SetVisible(false);
      if (f) restoreButton_->SetVisible(true);
      break;
  }
  // A minimised window shows no skinned frame, so arranging the buttons waits for the next state.
  if (state != wsMinimized && !IsLoading(this)) {
    ArrangeCaptionButtons();
    UpdateWindowRegion(true);
  }
}

// ---- The modal loop ------------------------------------------------------------------------------------
HWND TBaseForm::FindModalOwner() {
  if (Parent() || ParentWindow()) return nullptr;
  HWND active = GetActiveWindow();
  if (active == WindowHandle()) active = nullptr;
  // A minimised, hidden or disabled window is a poor owner: the dialog would be hidden along with
  // it or stand over something the user cannot see or use. The search then goes on with the form's
  // Owner, the main form and the application window.
  if (active && (IsIconic(active) || !IsWindowVisible(active) || !IsWindowEnabled(active))) active = nullptr;
  if (active && IsToolWindow(active)) active = GetNonToolParent(active);
  if (active) return active;
  if (auto* form = dynamic_cast<TCustomForm*>(Owner()); form && !form->Parent()) return form->Handle();
  if (Application && Application->MainForm() && Application->MainForm() != this)
    return Application->MainForm()->Handle();
  return Application ? Application->Handle() : nullptr;
}

int TBaseForm::ShowModal() {
  if (!(Application && Application->ModalPopupMode() == pmAuto && PopupMode() == pmAuto)) {
    HWND owner = nullptr;
    if (auto* control = dynamic_cast<TWinControl*>(Owner())) {
      TCustomForm* form = GetParentForm(control);
      owner = form ? form->Handle() : nullptr;
    } else {
      owner = FindModalOwner();
    }
    // A form without a window gets its owner when the window is created, and the code after Show
    // reads back whichever one it has.
    if (HandleAllocated() && adoptModalOwner_ && owner && owner != WindowHandle())
      SetWindowLongPtr(WindowHandle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  if (Visible() || !Enabled() || FormState().Contains(fsModal) || FormStyle() == fsMDIChild)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  // A window in the middle of a drag or a menu would go on receiving the mouse input meant for the
  // dialog. WM_CANCELMODE lets it end that state before the capture is taken away.
  if (HWND capture = GetCapture()) {
    SendMessage(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TModalScope scope(*this);
  HWND owner = GetWindow(Handle(), GW_OWNER);
  // A result left over from an earlier run would end the loop before it starts.
  SetModalResult(mrNone);
  Show();
  // Drawn before its loop reads any input: it takes keys and clicks only
  // once it is on the screen with its picture.
  UpdateWindow(WindowHandle());
  if (owner && (!Application || owner != Application->Handle())) scope.DisableOwner(owner);
  SendMessage(WindowHandle(), CM_ACTIVATE, 0, 0);
  // The condition is tested again after CloseModal, so the form stays open if the result is back
  // at mrNone by then. When the application terminates, mrCancel is set and CloseModal is not
  // called.
  while (ModalResult() == mrNone) {
    if (Application) {
      Application->HandleMessage();
      if (Application->Terminated())
        SetModalResult(mrCancel);
      else if (ModalResult() != mrNone)
        CloseModal();
    } else {
      // Without an application nothing fetches messages, so the loop ends at once instead of
      // spinning forever.
      SetModalResult(mrCancel);
    }
  }
  if (WindowHandle()) SendMessage(WindowHandle(), CM_DEACTIVATE, 0, 0);
  // Read before the form is hidden, so that handlers run by hiding cannot change what the caller
  // gets.
  const int result = ModalResult();
  // Tested before Hide, because hiding the active window moves the activation by itself and would
  // make this test meaningless.
  if (GetActiveWindow() != WindowHandle()) scope.ForgetActiveWindow();
  Hide();
  scope.Hidden();
  return result;
}

void TBaseForm::ClampToWorkArea(int& x, int& y, int width, int height) {
  ClampInto(ScreenWorkArea(), x, y, width, height);
}

// ---- Placement routines -------------------------------------------------------------------------------------
void MoveWindowIntoWorkArea(HWND wnd, int x, int y, int width, int height) {
  // Width and height serve only to find the position; SWP_NOSIZE leaves the window's real size as
  // it is.
  ClampInto(ScreenWorkArea(), x, y, width, height);
  SetWindowPos(wnd, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

void CenterWindowOn(HWND refWnd, HWND wnd) {
  RECT r;
  if (!GetWindowRect(wnd, &r)) return;
  TRect ref;
  if (refWnd) {
    RECT rr;
    if (!GetWindowRect(refWnd, &rr)) return;
    ref = TRect(rr);
  } else if (Screen) {
    TCustomForm* form = Screen->ActiveForm();
    if (!form && Application) form = Application->MainForm();
    TMonitor* monitor = form ? form->Monitor() : (Screen->MonitorCount() > 0 ? Screen->Monitors(0) : nullptr);
    if (!monitor) return;
    ref = monitor->BoundsRect();
  } else {
    return;
  }
  // With a reference from 100 that is 800 wide and a window 300 wide, x is 100 + 500 / 2 = 350.
  // For a reference 300 wide and a window 401 wide the offset is -101 / 2 = -50.
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Integer division truncates toward zero, also for a window wider than
  // the reference.
  const int x = ref.Left + (ref.Width() - width) / 2;
  const int y = ref.Top + (ref.Height() - height) / 2;
  MoveWindowIntoWorkArea(wnd, x, y, width, height);
}

HWND FindEnabledOwnedWindow(HWND wnd) {
  // Owned windows stand above their owner in the z-order, so walking upwards is enough. If nothing
  // is above wnd the walk starts at its owner and ends when it comes back to wnd.
  HWND h = GetWindow(wnd, GW_HWNDPREV);
  if (!h) h = GetWindow(wnd, GW_OWNER);
  for (; h && h != wnd; h = GetWindow(h, GW_HWNDPREV)) {
    if (!IsWindowEnabled(h) || !IsWindowVisible(h)) continue;
    // Climbs the whole chain of owners, so a dialog opened by another dialog of wnd is found as
    // well.
    for (HWND o = GetWindow(h, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
      if (o == wnd) return h;
  }
  return nullptr;
}

void HideApplicationTaskButton() {
  if (!Application) return;
  HWND app = Application->Handle();
  LONG_PTR ex = GetWindowLongPtr(app, GWL_EXSTYLE);
  SetWindowLongPtr(app, GWL_EXSTYLE, (ex & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW)) | WS_EX_TOOLWINDOW);
}

HWND GetNonToolParent(HWND wnd) {
  // The parent of a child or pop-up, else the owner of any other top-level.
  auto up = [](HWND h) {
    HWND next = GetParent(h);
    return next ? next : GetWindow(h, GW_OWNER);
  };
  // The search starts one step up, so wnd itself is not tested and is not returned by this loop.
  for (HWND h = up(wnd); h; h = up(h))
    if (!IsToolWindow(h)) return h;
  if (Application && Application->MainForm()) {
    HWND main = Application->MainForm()->Handle();
    if (!IsToolWindow(main)) return main;
  }
  return Application ? Application->Handle() : nullptr;
}
