// The progress window.
#include "model/ProgressMsgForm.h"

#include <memory>

#include "skin/KXSkinEngine.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TProgressMsgForm) {
  p.Field(u"lblTip", &TProgressMsgForm::lblTip)
   .Field(u"pgbProgress", &TProgressMsgForm::pgbProgress)
   .Field(u"btnCancel", &TProgressMsgForm::btnCancel)
   .Method(u"btnCancelClick", &TProgressMsgForm::btnCancelClick)
   .Method(u"SkinFormCloseQuery", &TProgressMsgForm::SkinFormCloseQuery)
   .Method(u"SkinFormCreate", &TProgressMsgForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TProgressMsgForm::SkinFormShow);
}

TProgressMsgForm::TProgressMsgForm(TComponent* owner) : TSkinForm(owner) {}

// The window's handle goes with the base classes, after this class is gone:
// the owner is enabled here as well. The keys typed meanwhile are routed
// once the focus is back where it was.
TProgressMsgForm::~TProgressMsgForm() {
  EnableOwner();
  RestoreFocus();
}

void TProgressMsgForm::RestoreFocus() {
  const HWND focus = GetFocus();
  const bool lost = !focus || (HandleAllocated() && (focus == WindowHandle() || IsChild(WindowHandle(), focus)));
  if (!lost) return;
  HWND target = focusAtStart_;
  // The operation began before the window manager gave the window its
  // focus back (a file dialog just closed): the control its form last
  // focused is the one the user was working in.
  if (!target && formAtStart_ && GetActiveWindow() == formAtStart_)
    if (auto* form = dynamic_cast<TCustomForm*>(FindControl(formAtStart_)))
      if (TWinControl* active = form->ActiveControl(); active && active->HandleAllocated())
        target = active->WindowHandle();
  // A control inside a window that is disabled (by a dialog now) waits.
  for (HWND h = target; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (!IsWindowEnabled(h)) return;
  if (target && IsWindow(target) && IsWindowVisible(target)) ::SetFocus(target);
}

void TProgressMsgForm::EnableOwner() {
  if (!ownerWindow_) return;
  if (ownerEnable_ == 0) ownerEnable_ = -1;
  EnableWindow(ownerWindow_, ownerEnable_ != 0);
}

TProgressMsgForm* TProgressMsgForm::CreateForOwner(TWinControl* owner, Integer enableValue) {
  std::unique_ptr<TProgressMsgForm> form(CreateSkinned<TProgressMsgForm>(nullptr));
  // The keyboard stays with the control the user was typing into: the
  // window takes no activation, the keys typed while the operation runs
  // wait for its end, and an Esc cancels.
  form->focusAtStart_ = GetFocus();
  if (TCustomForm* within = owner ? GetParentForm(owner) : (Screen ? Screen->ActiveCustomForm() : nullptr))
    if (within->HandleAllocated()) form->formAtStart_ = within->WindowHandle();
  form->SetNoActivate();
  TProgressMsgForm* self = form.get();
  form->keysHeld_.emplace([self] { self->Canceled = true; });
  if (owner) {
    form->ownerWindow_ = owner->Handle();
    form->ownerEnable_ = enableValue;
    EnableWindow(form->ownerWindow_, enableValue != 0);
  }
  return form.release();
}

void TProgressMsgForm::SetMax(Integer value) {
  if (value < 0) {
    value = 0;
  } else if (value == max_) {
    return;
  }
  max_ = value;
  pgbProgress->SetMax(value);
}

void TProgressMsgForm::SetPosition(Integer value) {
  if (value == position_) return;
  position_ = value;
  pgbProgress->SetPosition(value);
  // The bar alone repaints only at its ends or after a set step.
  pgbProgress->Repaint();
}

void TProgressMsgForm::SetNotCancelable() {
  const int wide = ClientWidth() - 2 * pgbProgress->Left() - 5;
  if (pgbProgress->Width() < wide) pgbProgress->SetWidth(wide);
  btnCancel->SetVisible(false);
  CloseButton()->SetVisible(false);
  // Nothing to cancel: an Esc waits with the other keys.
  if (keysHeld_) {
    keysHeld_.reset();
    keysHeld_.emplace();
  }
  SetBorderIcons(TBorderIcons());
  Repaint();
}

void TProgressMsgForm::SetNoActivate() {
  noActivate_ = true;
  if (HandleAllocated())
    SetWindowLongPtr(WindowHandle(), GWL_EXSTYLE, GetWindowLongPtr(WindowHandle(), GWL_EXSTYLE) | WS_EX_NOACTIVATE);
}

void TProgressMsgForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  if (noActivate_) params.ExStyle |= WS_EX_NOACTIVATE;
}

void TProgressMsgForm::btnCancelClick(TObject*) { Canceled = true; }

void TProgressMsgForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  Canceled = true;
  canClose = false;
}

void TProgressMsgForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  SetCaption(GetProductName(true));
  max_ = pgbProgress->Max();
  lblTip->SetCaption(GetLangString(u"INF_Processing"));
  Canceled = false;
}

void TProgressMsgForm::SkinFormShow(TObject*) {
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TSize TProgressMsgForm::DeadCorner() const {
  if (TSkinItem* item = SkinEngine->FindItem(u"SkinForm2"))
    if (TSkinItemPart* icon = item->PartByName(u"Icon"))
      return TSize(2 * icon->Position.Width, 2 * icon->Position.Height);
  return TSize(32, 32);
}

void TProgressMsgForm::WndProc(TMessage& message) {
  if (message.Msg == WM_NCHITTEST && HandleAllocated()) {
    RECT window{};
    GetWindowRect(Handle(), &window);
    const TSize corner = DeadCorner();
    const int x = static_cast<short>(LOWORD(message.LParam)) - window.left;
    const int y = static_cast<short>(HIWORD(message.LParam)) - window.top;
    // The caption icon gives no system menu: the corner is nowhere.
    if (x >= 0 && y >= 0 && x < corner.cx && y < corner.cy) {
      message.Result = 0;
      return;
    }
  }
  inherited::WndProc(message);
}

void TProgressMsgForm::DestroyWindowHandle() {
  EnableOwner();
  inherited::DestroyWindowHandle();
}
