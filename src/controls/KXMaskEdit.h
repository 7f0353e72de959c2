#pragma once
// The masked edit: the skinned edit (KXEdit.h) holding its text to an edit
// mask (platform/vcl/MaskUtils.h, docs/formats/edit-mask.md). Typed keys,
// Backspace, Delete, cut and paste go through the mask; Escape puts back the
// text the edit had when it took the focus; leaving it with a required
// position empty or wrong takes the focus back and raises EDBEditError.
//
// EditText is what the window shows; Text is the program's value (the
// literals only when the mask keeps them). Main thread only.
#include "controls/KXEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MaskUtils.h"

class EDBEditError : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const override { return "EDBEditError"; }
};

class TKXCustomMaskEdit : public TKXCustomEdit {
  LUMIVO_CLASS(TKXCustomMaskEdit, TKXCustomEdit)
  LUMIVO_MESSAGES(TKXCustomMaskEdit)

public:
  explicit TKXCustomMaskEdit(TComponent* owner);

  UnicodeString EditMask() const { return editMask_; }
  // An empty mask makes a plain edit (MaxLength 0); a mask sets MaxLength
  // to its length and lays the current text over it.
  void SetEditMask(const UnicodeString& value);
  bool IsMasked() const { return !mask_.Empty(); }
  const TEditMask& Mask() const { return mask_; }

  // The text as the window shows it.
  UnicodeString EditText() const { return TKXCustomEdit::Text(); }
  void SetEditText(const UnicodeString& value);
  // The value: through the mask when there is one.
  UnicodeString Text() const;
  void SetText(const UnicodeString& value);

  // Empties the text (the blanks of the mask stay).
  void Clear() override;
  // Raises EDBEditError when the edit text does not validate.
  virtual void ValidateEdit();

protected:
  virtual bool EditCanModify() { return true; }
  // Puts back the text saved on entry when the text was modified.
  virtual void Reset();
  // The first invalid position, -1 when the text validates.
  virtual int Validate(const UnicodeString& editText);
  // Beeps and raises EDBEditError with the ENU message.
  [[noreturn]] virtual void ValidateError();

  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(WideChar& key) override;

  void CMEnter(TMessage& m);
  void CMExit(TMessage& m);
  void WMCut(TMessage& m);
  void WMPaste(TMessage& m);
  void WMClear(TMessage& m);

private:
  // Applies an edit to the current text and selection; true when it changed them.
  template <class F>
  bool EditThroughMask(F edit);
  UnicodeString editMask_;
  TEditMask mask_;
  UnicodeString savedText_;  // the edit text on entry
  bool reentering_ = false;  // the focus was taken back after a failed check
};

class TKXMaskEdit : public TKXCustomMaskEdit {
  LUMIVO_CLASS(TKXMaskEdit, TKXCustomMaskEdit)

public:
  explicit TKXMaskEdit(TComponent* owner) : TKXCustomMaskEdit(owner) {}
};
