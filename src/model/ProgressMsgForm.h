#pragma once
// The progress window: a skinned, non-modal window with a text, a bar and
// Cancel that long operations on the main thread feed with a maximum and a
// position. It never runs a loop of its own: the caller shows it, pumps
// pending messages between its steps and reads Canceled. While the window
// exists it keeps the window it was made for disabled; freeing it (or any
// recreation of its handle) enables that window again.
// Made by CreateForOwner, it takes neither the activation nor the keyboard:
// from its making to its freeing the keys the user types wait, in order,
// and reach the control that had the focus (given back to it) once the
// operation ends; Esc cancels, the pointer reaches Cancel.
//
// Main thread only. The caller owns the window (no owner component).
#include <optional>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXProgressBar.h"
#include "controls/forms/SkinForm.h"
#include "platform/user/WindowSystem.h"

class TProgressMsgForm : public TSkinForm {
  LUMIVO_CLASS(TProgressMsgForm, TSkinForm)

public:
  explicit TProgressMsgForm(TComponent* owner);
  ~TProgressMsgForm() override;
  // The window for owner (nil: none): owner's window gets the enable value
  // at once (0 disables it).
  static TProgressMsgForm* CreateForOwner(TWinControl* owner, Integer enableValue);

  // A negative value is taken as 0 and always applied; an unchanged value
  // does nothing.
  void SetMax(Integer value);
  // An unchanged value does nothing; otherwise the bar shows it at once.
  void SetPosition(Integer value);
  Integer Max() const { return max_; }
  Integer Position() const { return position_; }
  // No Cancel, no close button, no border icons; the bar takes the width.
  void SetNotCancelable();
  // Shown, the window takes neither the activation nor the keyboard: they
  // stay where the user had them.
  void SetNoActivate();

  bool Canceled = false;

  // Components of the design.
  TKXLabel* lblTip = nullptr;
  TKXProgressBar* pgbProgress = nullptr;
  TKXButton* btnCancel = nullptr;

  // Handlers the design binds by name.
  void btnCancelClick(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);

  void WndProc(TMessage& message) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void DestroyWindowHandle() override;

private:
  // The corner that answers no hit: twice the "Icon" part of "SkinForm2".
  TSize DeadCorner() const;
  // The owner window ends enabled.
  void EnableOwner();
  // The focus goes back to where it was at the making, when it ended on
  // nothing or on this window.
  void RestoreFocus();

  HWND ownerWindow_ = nullptr;
  Integer ownerEnable_ = 0;
  Integer max_ = 0;
  Integer position_ = 0;
  bool noActivate_ = false;
  HWND focusAtStart_ = nullptr;
  HWND formAtStart_ = nullptr;  // the form the user was working in
  std::optional<TKeyInputHold> keysHeld_;  // from the making to the freeing
};
