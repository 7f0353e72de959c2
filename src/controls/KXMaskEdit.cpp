// The masked edit.
#include "controls/KXMaskEdit.h"

#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Clipboard.h"

// Holds an edit's text to its mask by sending keys, cut, paste and clear through EditThroughMask,
// which runs a mask operation on a copy of the text and selection and writes the result back only
// if it was accepted. Focus frames each editing session: CMEnter saves the text that Reset
// restores, and CMExit runs ValidateEdit before the focus change completes. The two are tied by
// reentering_, which keeps a forced return from replacing the saved text. Without a mask, the
// handlers leave the work to the base edit.
LUMIVO_IMPLEMENT_CLASS(TKXCustomMaskEdit)

LUMIVO_PUBLISHED(TKXMaskEdit) {
  p.Str(u"EditMask", &TKXMaskEdit::EditMask, &TKXMaskEdit::SetEditMask)
   .Str(u"Text", &TKXMaskEdit::Text, &TKXMaskEdit::SetText)
   .Int(u"BorderColor", &TKXMaskEdit::BorderColor, &TKXMaskEdit::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Str(u"SkinName", &TKXMaskEdit::SkinName, &TKXMaskEdit::SetSkinName)
       .Stored([](TKXMaskEdit* e) { return !SameText(e->SkinName(), e->DefaultSkinName()); });
}

LUMIVO_MESSAGE_MAP(TKXCustomMaskEdit) {
  m.On(CM_ENTER, &TKXCustomMaskEdit::CMEnter)
   .On(CM_EXIT, &TKXCustomMaskEdit::CMExit)
   .On(WM_CUT, &TKXCustomMaskEdit::WMCut)
   .On(WM_PASTE, &TKXCustomMaskEdit::WMPaste)
   .On(WM_CLEAR, &TKXCustomMaskEdit::WMClear);
}

TKXCustomMaskEdit::TKXCustomMaskEdit(TComponent* owner) : TKXCustomEdit(owner) {}

void TKXCustomMaskEdit::SetEditMask(const UnicodeString& value) {
  if (value == editMask_) return;
  // Read before the mask is replaced, since Text strips the literals of the old mask; SetText then
  // formats the bare value with the new one.
  const UnicodeString text = Text();
  editMask_ = value;
  mask_ = TEditMask(value);
  SetMaxLength(mask_.Length());
  SetText(text);
}

// Calls the base setter directly; this class's SetText would format the text again and come back
// here.
void TKXCustomMaskEdit::SetEditText(const UnicodeString& value) { TKXCustomEdit::SetText(value); }

UnicodeString TKXCustomMaskEdit::Text() const {
  return IsMasked() ? mask_.Unformat(EditText()) : EditText();
}

void TKXCustomMaskEdit::SetText(const UnicodeString& value) {
  if (!IsMasked()) {
    SetEditText(value);
    return;
  }
  const UnicodeString editText = mask_.Format(value);
  // Only a value set in the designer is rejected at once. While running or loading it is stored
  // even if incomplete, and ValidateEdit checks it after the user has modified it.
  const TComponentState state = ComponentState();
  if (state.Contains(csDesigning) && !state.Contains(csLoading) && !reentering_ && Validate(editText) >= 0)
    throw EDBEditError(GetLangStringDef(u"SMaskErr", u"Invalid input value"));
  SetEditText(editText);
}

void TKXCustomMaskEdit::Clear() { SetText(u""); }

int TKXCustomMaskEdit::Validate(const UnicodeString& editText) { return mask_.FirstInvalid(editText); }

void TKXCustomMaskEdit::Reset() {
  if (!Modified()) return;
  SetEditText(savedText_);
  SetModified(false);
}

void TKXCustomMaskEdit::ValidateError() {
  MessageBeep(MB_OK);
  throw EDBEditError(
      GetLangStringDef(u"SMaskEditErr", u"Invalid input value.  Use escape key to abandon changes"));
}

void TKXCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified()) return;
  const int invalid = Validate(EditText());
  if (invalid < 0) return;
  if (!ComponentState().Contains(csDesigning)) {
    // Set before SetFocus, because CMEnter can run inside that call and must find it.
    reentering_ = true;
    SetFocus();
    SetSelStart(invalid);
    SetSelLength(1);
  }
  ValidateError();
}

// The operation works on a copy, so a refusal leaves text, caret and modified flag as they were.
// Replacing an edit control's text resets its caret and modified flag, so both are set afterwards.
template <class F>
bool TKXCustomMaskEdit::EditThroughMask(F edit) {
  if (ReadOnly() || !EditCanModify()) return false;
  TEditMask::TEditState state{EditText(), SelStart(), SelLength()};
  if (!edit(state)) return false;
  SetEditText(state.text);
  SetSelStart(state.selStart);
  SetSelLength(0);
  SetModified(true);
  return true;
}

void TKXCustomMaskEdit::KeyDown(Word& key, TShiftState shift) {
  TKXCustomEdit::KeyDown(key, shift);
  if (!IsMasked() || key == 0) return;
  if (key == VK_ESCAPE && shift.Empty() && Modified()) {
    Reset();
    key = 0;
  } else if (key == VK_DELETE && shift.Empty()) {
    EditThroughMask([this](TEditMask::TEditState& s) { return mask_.DeleteForward(s); });
    // Cleared even when the mask refused, or the window would delete the character itself, past
    // the mask.
    key = 0;
  }
}

void TKXCustomMaskEdit::KeyPress(WideChar& key) {
  TKXCustomEdit::KeyPress(key);
  if (!IsMasked() || key == 0) return;
  if (key == u'\b') {
    EditThroughMask([this](TEditMask::TEditState& s) { return mask_.DeleteBack(s); });
    key = 0;
  } else if (key >= u' ') {
    // A copy for the lambda, which outlasts no change to key but must not depend on it. Other
    // control characters below the space go on to the window, so Ctrl+V still arrives as WM_PASTE.
    const WideChar typed = key;
    if (!EditThroughMask([this, typed](TEditMask::TEditState& s) { return mask_.TypeChar(s, typed); }))
      MessageBeep(MB_OK);
    key = 0;
  }
}

void TKXCustomMaskEdit::CMEnter(TMessage& m) {
  InheritedMessage(m);
  // This entry is the forced return after a failed check: the saved text and the modified flag
  // must survive, so that Escape still works.
  if (reentering_) {
    reentering_ = false;
    return;
  }
  savedText_ = EditText();
  SetModified(false);
}

void TKXCustomMaskEdit::CMExit(TMessage& m) {
  // When this throws, the inherited exit handling is not run.
  ValidateEdit();
  InheritedMessage(m);
}

void TKXCustomMaskEdit::WMCut(TMessage& m) {
  if (!IsMasked()) {
    InheritedMessage(m);
    return;
  }
  // With a password character set, nothing is copied or removed.
  if (SelLength() <= 0 || PasswordChar()) return;
  SetClipboardText(EditText().substr(SelStart(), SelLength()));
  EditThroughMask([this](TEditMask::TEditState& s) { return mask_.DeleteForward(s); });
}

void TKXCustomMaskEdit::WMPaste(TMessage& m) {
  if (!IsMasked()) {
    InheritedMessage(m);
    return;
  }
  UnicodeString pasted;
  if (!GetClipboardText(pasted)) return;
  EditThroughMask([this, &pasted](TEditMask::TEditState& s) { return mask_.Paste(s, pasted); });
}

void TKXCustomMaskEdit::WMClear(TMessage& m) {
  if (!IsMasked()) {
    InheritedMessage(m);
    return;
  }
  EditThroughMask([this](TEditMask::TEditState& s) { return mask_.DeleteForward(s); });
}

namespace {
const TClassRegistration registration{TKXMaskEdit::StaticClass()};
}  // namespace
