#pragma once
// TfrmBase: the plain dialog (a form of the control library, not a skinned
// one) that other windows derive from: a background picture (skin
// "BaseImage"), a line above the buttons ("ImgBottomLine"), OK and Cancel.
// Enter presses OK (but stays with an editable memo; with a read-only memo
// only while OK can be pressed), Esc cancels a modal run, moving the focus
// to a radio button selects it, and minimising minimises the application.
// Descendants set up their controls in InitControls and decide in DoOk.
// Main thread only.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "platform/vcl/Forms.h"

class TfrmBase : public TForm {
  LUMIVO_CLASS(TfrmBase, TForm)
  LUMIVO_MESSAGES(TfrmBase)

public:
  explicit TfrmBase(TComponent* owner);

  TKXSkinImage* imgBase = nullptr;
  TKXSkinImage* imgBottomLine = nullptr;
  TKXButton* btnOk = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShortCut(TMessage& message, bool& handled);
  void btnOkClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void RadioButtonEnter(TObject* sender);

protected:
  // No class overrides the two unnamed hooks; they keep the order of the
  // four operations descendants see.
  virtual void Reserved1() {}
  // Closes with OK.
  virtual void DoOk();
  virtual void Reserved2() {}
  // Descendants set up their controls here (made, translated, filled).
  virtual void InitControls() {}

private:
  void WMSysCommand(TMessage& message);
};
