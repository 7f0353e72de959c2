// TApplication: the message loop, idle handling, hints, exceptions and the
// application window.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExceptionPresenter.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <unistd.h>

#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WindowSystem.h"

// ---- TApplication ------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TApplication) {
  // The values given to Default match the member initialisers in the header (true, 500 and 2500),
  // so a change to one needs the same change to the other.
  p.Str(u"Title", &TApplication::Title, &TApplication::SetTitle)
   .Bool(u"ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint).Default(true)
   .Int(u"HintPause", &TApplication::HintPause, &TApplication::SetHintPause).Default(500)
   .Int(u"HintShortPause", &TApplication::HintShortPause, &TApplication::SetHintShortPause)
   .Int(u"HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause).Default(2500)
   .Int(u"HintColor", &TApplication::HintColor, &TApplication::SetHintColor).Type(ColorTypeInfo)
   .Event(u"OnException", &TApplication::OnException)
   .Event(u"OnIdle", &TApplication::OnIdle)
   .Event(u"OnHint", &TApplication::OnHint)
   .Event(u"OnActivate", &TApplication::OnActivate)
   .Event(u"OnDeactivate", &TApplication::OnDeactivate)
   .Event(u"OnModalBegin", &TApplication::OnModalBegin)
   .Event(u"OnModalEnd", &TApplication::OnModalEnd);
}

namespace {
// WndProc tells the two timers apart by these ids. StartHintTimer stops both before it starts one,
// so waiting to show and waiting to hide do not overlap.
constexpr UINT_PTR kHintShowTimer = 1;
constexpr UINT_PTR kHintHideTimer = 2;
}  // namespace

TApplication::TApplication(TComponent* owner) : TComponent(owner) { icon_ = std::make_unique<TIcon>(); }

// Owned components, among them the forms from CreateFormOf and the hint window, are destroyed
// while the application window still exists. The window goes last because its handler captures
// this object.
TApplication::~TApplication() {
  Destroying();
  DestroyComponents();
  if (handle_) DeallocateHWnd(handle_);
}

void TApplication::Initialize() {}

HWND TApplication::Handle() {
  if (!handle_) handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  return handle_;
}

void TApplication::SetTitle(const UnicodeString& value) { title_ = value; }

UnicodeString TApplication::ExeName() const {
  char path[4096];
  // readlink writes no terminating zero, so one byte is held back for it: at most 4095 bytes are
  // read and path[n] stays inside the buffer.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return UnicodeString();
  path[n] = 0;
  return UTF8ToString(path);
}

TCustomForm* TApplication::CreateFormOf(TClass formClass, void** reference) {
  auto* form = dynamic_cast<TCustomForm*>(CreateComponent(formClass, this));
  if (!form) throw EInvalidOperation(u"Invalid class typecast");
  if (reference) *reference = form;
  // Only a TForm can become the main form. A form derived straight from TCustomForm leaves
  // mainForm_ empty, and the next TForm made takes the place.
  if (!mainForm_) {
    if (auto* f = dynamic_cast<TForm*>(form)) mainForm_ = f;
  }
  // Runs last, so that an OnCreate handler can already use both the caller's variable and
  // MainForm.
  form->AfterConstruction();
  return form;
}

void TApplication::Run() {
  if (mainForm_ && showMainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

// Only posts the request. Terminated() stays false until ProcessMessage takes WM_QUIT from the
// queue, so the code after this call still runs.
void TApplication::Terminate() { PostQuitMessage(0); }

// Returns whether a message was taken, not whether it was handled: WM_QUIT and a message whose
// handler threw both give true. False means the queue was empty.
bool TApplication::ProcessMessage(TMsg& msg) {
  if (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // An exception from a message handler ends here and is reported, so the loop goes on with the
  // next message.
  try {
    bool handled = false;
    if (OnMessage) OnMessage(msg, handled);
    // The order matters: a message taken by OnMessage skips the rest, including the hint check.
    // IsHintMsg is called for its side effect of cancelling the hint and lets the message through.
    if (!handled && !IsHintMsg(msg) && !IsKeyMsg(msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  } catch (...) {
    HandleException(this);
  }
  FreeDeviceContexts();
  return true;
}

void TApplication::HandleMessage() {
  TMsg msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::ProcessMessages() {
  TMsg msg;
  while (ProcessMessage(msg)) {
  }
}

bool TApplication::DoIdle() {
  // Starts as true, so without an OnIdle handler the loop waits for the next message. A handler
  // that sets it to false gets called again as soon as the queue is empty.
  bool done = true;
  try {
    if (Screen && Screen->ActiveCustomForm()) Screen->ActiveCustomForm()->UpdateActions();
    if (OnIdle) OnIdle(this, done);
  } catch (...) {
    HandleException(this);
  }
  return done;
}

void TApplication::Idle(const TMsg& msg) {
  if (DoIdle()) WaitMessage();
}

bool TApplication::IsKeyMsg(TMsg& msg) { return false; }

bool TApplication::IsHintMsg(TMsg& msg) {
  if (hintActive_ && hintWindow_ && hintWindow_->IsHintMsg(msg)) CancelHint();
  return false;
}

// Outside a catch block current_exception gives null, and HandleExceptionPtr then returns without
// reporting.
void TApplication::HandleException(TObject* sender) { HandleExceptionPtr(sender, std::current_exception()); }

void TApplication::HandleExceptionPtr(TObject* sender, std::exception_ptr error) {
  if (!error) return;
  // Reached, for example, when an OnException handler calls ProcessMessages and a message handler
  // throws in turn. Calling OnException again from here could recurse without end.
  if (handlingException_) {
    // An exception inside the reporting of another one: report it plainly.
    try {
      std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
    }
    return;
  }
  handlingException_ = true;
  // Clears the flag on every way out, also when OnException itself throws. If it stayed set, later
  // errors would all take the plain branch above.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{handlingException_};
  // Rethrowing lets the catch clauses sort the error by type. The first match wins, so EAbort has
  // to stay ahead of the wider types; errors that are not an Exception are wrapped in one, so
  // OnException sees a single type.
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    if (OnException) OnException(sender, e);
    else ShowException(e);
  } catch (const std::exception& e) {
    Exception wrapped(UTF8ToString(e.what()));
    if (OnException) OnException(sender, wrapped);
    else ShowException(wrapped);
  } catch (...) {
    Exception wrapped(u"Unknown exception");
    if (OnException) OnException(sender, wrapped);
    else ShowException(wrapped);
  }
}

namespace {
TExceptionPresenter& ExceptionPresenter() {
  // A local static is built on first use, so SetExceptionPresenter also works from the
  // initialisation of another source file.
  static TExceptionPresenter presenter;
  return presenter;
}
}  // namespace

void TApplication::ShowException(const Exception& e) {
  const auto toStandardError = [&] {
    std::fprintf(stderr, "%s: %s\n", e.ClassName(), UTF8Encode(e.Message()).c_str());
  };
  // Works on a copy, so a presenter that calls SetExceptionPresenter while it runs does not
  // replace the object being called.
  const TExceptionPresenter presenter = ExceptionPresenter();
  if (!presenter) {
    toStandardError();
    return;
  }
  // The presenter's own failure must not hide the first one.
  try {
    presenter(e);
  } catch (...) {
    toStandardError();
  }
}

// Returns the previous presenter so that the caller can put it back. Setting an empty one sends
// reports to the standard error again.
TExceptionPresenter SetExceptionPresenter(TExceptionPresenter presenter) {
  return std::exchange(ExceptionPresenter(), std::move(presenter));
}

// Asks in order OnActionExecute, the active control and the active form, and stops at the first
// that takes the action. False means that none did.
bool TApplication::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnActionExecute) OnActionExecute(action, handled);
  if (handled) return true;
  if (Screen && Screen->ActiveCustomForm()) {
    if (Screen->ActiveControl() && Screen->ActiveControl()->ExecuteAction(action)) return true;
    if (Screen->ActiveCustomForm()->ExecuteAction(action)) return true;
  }
  return false;
}

bool TApplication::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnActionUpdate) OnActionUpdate(action, handled);
  if (handled) return true;
  if (Screen && Screen->ActiveCustomForm()) {
    if (Screen->ActiveControl() && Screen->ActiveControl()->UpdateAction(action)) return true;
    if (Screen->ActiveCustomForm()->UpdateAction(action)) return true;
  }
  return false;
}

bool TApplication::IsShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(message, handled);
  if (handled) return true;
  if (Screen && Screen->ActiveCustomForm()) return Screen->ActiveCustomForm()->IsShortCut(message);
  return false;
}

void TApplication::ModalStarted() {
  // A key held on the window behind the dialog (the Enter that opened it,
  // its repeats) is not for it; what is pressed after is.
  ForgetKeysHeldNow();
  // Only the outermost level raises the events: a dialog that opens a second one takes the level
  // through 1, 2, 1, 0, with one OnModalBegin and one OnModalEnd.
  ++modalLevel_;
  if (modalLevel_ == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  // Nor does the key that answered it go on to the window behind it (nor
  // its repeats); a key pressed after the answer counts.
  ForgetKeysHeldNow();
  if (modalLevel_ > 0) --modalLevel_;
  if (modalLevel_ == 0 && OnModalEnd) OnModalEnd(this);
}

void TApplication::SetShowHint(bool value) {
  showHint_ = value;
  if (!value) CancelHint();
}

void TApplication::SetHint(const UnicodeString& value) {
  if (hint_ == value) return;
  // Stored before the event, so an OnHint handler that reads Hint gets the new text.
  hint_ = value;
  if (OnHint) OnHint(this);
}

void TApplication::StartHintTimer(UINT elapse, UINT_PTR id) {
  StopHintTimer();
  // SetTimer goes through Handle(), which makes the application window if needed. A pause of 0 is
  // raised to USER_TIMER_MINIMUM.
  hintTimer_ = SetTimer(Handle(), id, std::max<UINT>(elapse, USER_TIMER_MINIMUM), nullptr);
}

void TApplication::StopHintTimer() {
  if (hintTimer_ && handle_) {
    KillTimer(handle_, kHintShowTimer);
    KillTimer(handle_, kHintHideTimer);
  }
  hintTimer_ = 0;
}

void TApplication::HintMouseMessage(TControl* control, TMessage& message) {
  if (message.Msg == WM_MOUSEMOVE || message.Msg == WM_NCMOUSEMOVE) {
    // The hint starts over on another control, or when the pointer leaves the
    // part of the control the hint is about (a form's caption button, say:
    // forms pass their non-client moves with the point in client coordinates).
    // The text may come from CM_HINTSHOW alone, so an empty Hint still waits.
    TControl* target = control;
    const TPoint pt(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // Moves within the same control and rectangle change nothing, so the pause counts from
    // entering the area, not from the last move.
    if (target != hintControl_ || !hintCursorRect_.Contains(pt)) {
      // Read before CancelHint, which clears hintActive_.
      bool wasActive = hintActive_;
      CancelHint();
      hintControl_ = target;
      if (target) {
        target->FreeNotification(this);
        hintCursorRect_ = target->ClientRect();
      }
      // The long hint is published through OnHint even when ShowHint is off; only the pop-up
      // window depends on that setting.
      SetHint(target ? GetLongHint(target->Hint()) : UnicodeString());
      // The short pause applies when a hint was showing as the pointer moved on. With
      // HintShortPause 100 the next hint waits 100 ms; with the default 0 it waits the full 500.
      if (showHint_ && target && target->ShowHint())
        StartHintTimer(wasActive && hintShortPause_ > 0 ? hintShortPause_ : hintPause_, kHintShowTimer);
    }
  } else if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN || message.Msg == WM_MBUTTONDOWN) {
    // This also forgets the control, so the next move over it counts as entering it and starts the
    // pause again.
    CancelHint();
  }
}

void TApplication::ActivateHint(const TPoint& cursorPos) {
  if (!hintControl_ || !showHint_) return;
  THintInfo info;
  info.HintControl = hintControl_;
  info.HintWindowClass = HintWindowClass ? HintWindowClass : THintWindow::StaticClass();
  info.HintPos = TPoint(cursorPos.X, cursorPos.Y + 20);
  info.HintMaxWidth = Screen ? Screen->Width() : 1280;
  info.HintColor = hintColor_;
  info.CursorRect = hintControl_->ClientRect();
  info.CursorPos = hintControl_->ScreenToClient(cursorPos);
  info.HideTimeout = hintHidePause_;
  info.HintStr = GetShortHint(hintControl_->Hint());
  // The control may change any field of info through the pointer, and a nonzero result refuses the
  // hint. OnShowHint is asked only when the control agreed, and can still refuse.
  bool canShow = hintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // Kept even when no hint is shown. If the control narrowed CursorRect to one list row, say,
  // HintMouseMessage starts over once the pointer leaves that row.
  hintCursorRect_ = info.CursorRect;
  if (!canShow || info.HintStr.empty()) return;
  // The hint window is reused from hint to hint and replaced only when a different class is asked
  // for.
  if (!hintWindow_ || hintWindow_->ClassType() != info.HintWindowClass) {
    delete hintWindow_;
    hintWindow_ = dynamic_cast<THintWindow*>(CreateComponent(info.HintWindowClass, this));
    if (!hintWindow_) return;
  }
  hintWindow_->SetColor(info.HintColor);
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r.Offset(info.HintPos.X, info.HintPos.Y);
  hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
  hintActive_ = true;
  // With a HideTimeout of 0 or less no timer runs, and the hint stays until something cancels it,
  // such as a mouse press or a move to another control.
  if (info.HideTimeout > 0) StartHintTimer(static_cast<UINT>(info.HideTimeout), kHintHideTimer);
}

// Releases the window handle but keeps the object for the next hint. Unlike CancelHint it leaves
// hintControl_ set, so a hint that timed out does not return while the pointer stays in the same
// area.
void TApplication::HideHint() {
  if (hintWindow_ && hintWindow_->HandleAllocated()) {
    hintWindow_->ReleaseHandle();
  }
  hintActive_ = false;
}

void TApplication::CancelHint() {
  StopHintTimer();
  HideHint();
  hintControl_ = nullptr;
}

// These members are plain pointers, so each one that points to the control is cleared here. The
// hint timer stops too, as its control is gone.
void TApplication::ControlDestroyed(TControl* control) {
  if (hintControl_ == control) {
    StopHintTimer();
    hintControl_ = nullptr;
  }
  if (mainForm_ == control) mainForm_ = nullptr;
  if (hintWindow_ == control) hintWindow_ = nullptr;
}

void TApplication::UpdateMouseControl(TControl* control) { SetMouseControl(control); }
void TApplication::TrackMouse(const TMsg& msg) {}

void TApplication::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_TIMER:
      if (message.WParam == kHintShowTimer) {
        // A window timer repeats until killed, so this makes it fire once. It must come before
        // ActivateHint, which may start the hide timer: stopping afterwards would kill that one.
        StopHintTimer();
        POINT p;
        GetCursorPos(&p);
        ActivateHint(TPoint(p));
      } else if (message.WParam == kHintHideTimer) {
        StopHintTimer();
        HideHint();
      }
      return;
    case WM_ACTIVATEAPP:
      SetActiveState(message.WParam != 0);
      return;
    default:
      message.Result = DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
  }
}

void TApplication::SetActiveState(bool value) {
  // Several forms can report the same change of activation; this check lets the events run once
  // for each real change.
  if (active_ == value) return;
  active_ = value;
  if (value && OnActivate) OnActivate(this);
  if (!value && OnDeactivate) OnDeactivate(this);
}

void TApplication::BringToFront() {
  if (Screen && Screen->ActiveCustomForm() && Screen->ActiveCustomForm()->WindowHandle())
    BringWindowToTop(Screen->ActiveCustomForm()->WindowHandle());
  else if (mainForm_ && mainForm_->WindowHandle())
    BringWindowToTop(mainForm_->WindowHandle());
}

void TApplication::Minimize() {
  if (mainForm_) mainForm_->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  // Only a minimised main form is changed; a maximised one keeps its state.
  if (mainForm_ && mainForm_->WindowState() == wsMinimized) mainForm_->SetWindowState(wsNormal);
}

void RouteExceptionToApplication(TObject* sender, std::exception_ptr error) {
  if (!Application || !error) return;
  if (IsMainThread()) {
    Application->HandleExceptionPtr(sender, error);
    return;
  }
  // The captured exception_ptr keeps the exception alive until the main thread gets to it.
  // Application is tested again there because it may be gone by then.
  TThread::Queue(nullptr, [sender, error]() {
    if (Application) Application->HandleExceptionPtr(sender, error);
  });
}
