// The plain edits of the input page: an edit with part of its text
// selected, a password edit, a read-only edit and a memo that wraps its
// lines, each under a caption.
#include "controls/KXExtCtrls.h"
#include "demo/DemoSections.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kWidth = 420, kHeight = 170;

template <class T>
T* Make(TWinControl* host, const char16_t* name, int x, int y, int width, int height) {
  auto* control = new T(host->Owner());
  control->SetName(name);
  control->SetParent(host);
  control->SetBounds(x, y, width, height);
  return control;
}

void Build(TWinControl* host) {
  AddDemoLabel(host, u"lblPlainEdits", 0, 0, kWidth, 16);
  AddDemoLabel(host, u"lblEditPlain", 0, 22, 130, 16);
  Make<TEdit>(host, u"edtDemoPlain", 0, 40, 130, 24);
  AddDemoLabel(host, u"lblEditPassword", 145, 22, 130, 16);
  Make<TEdit>(host, u"edtDemoPassword", 145, 40, 130, 24)->SetPasswordChar(0x25CF);
  AddDemoLabel(host, u"lblEditReadOnly", 290, 22, 130, 16);
  Make<TEdit>(host, u"edtDemoReadOnly", 290, 40, 130, 24)->SetReadOnly(true);
  AddDemoLabel(host, u"lblMemo", 0, 74, kWidth, 16);
  auto* memo = Make<TMemo>(host, u"memDemo", 0, 92, kWidth, 78);
  memo->SetScrollBars(ssVertical);
}

// The plain edit has the focus with a word of its text selected.
void Shown(TWinControl* host) {
  auto* edit = dynamic_cast<TEdit*>(host->Owner()->FindComponent(u"edtDemoPlain"));
  if (!edit || !edit->CanFocus()) return;
  edit->SetFocus();
  const UnicodeString text = edit->Text();
  const auto blank = text.find(u' ');
  edit->SetSelStart(blank == UnicodeString::npos ? 0 : static_cast<int>(blank) + 1);
  edit->SetSelLength(static_cast<int>(text.size()));
}

const bool kRegistered = RegisterDemoSection({"input", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
