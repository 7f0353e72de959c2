/*
 * Builds a skinned base dialog in code, with a background, a bottom line and OK and Cancel
 * buttons, and gives it shared keyboard behaviour. The constructor creates the controls and
 * connects the events; SkinFormCreate later runs InitControls and hooks the radio buttons. A click
 * on OK and the Enter key both end in DoOk, while Cancel and Escape set mrCancel directly.
 */
#include "app/BaseDialog.h"

#include "controls/KXRadioButton.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/StdCtrls.h"

LUMIVO_PUBLISHED(TfrmBase) {
  // The names match those set with SetName in the constructor.
  p.Field(u"imgBase", &TfrmBase::imgBase)
   .Field(u"imgBottomLine", &TfrmBase::imgBottomLine)
   .Field(u"btnOk", &TfrmBase::btnOk)
   .Field(u"btnCancel", &TfrmBase::btnCancel);
}

LUMIVO_MESSAGE_MAP(TfrmBase) { m.On(WM_SYSCOMMAND, &TfrmBase::WMSysCommand); }

TfrmBase::TfrmBase(TComponent* owner) : TForm(owner) {
  SetCaption(u"frmBase");
  SetBorderStyle(bsSingle);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poMainFormCenter);
  SetClientWidth(450);
  SetClientHeight(260);
  SetColor(static_cast<TColor>(15659510));
  Font()->SetName(u"Calibri");
  Font()->SetHeight(-12);
  Font()->SetColor(static_cast<TColor>(14474460));
  SetKeyPreview(true);

  imgBase = new TKXSkinImage(this);
  imgBase->SetName(u"imgBase");
  imgBase->SetParent(this);
  imgBase->SetAlign(alClient);
  imgBase->SetSkinName(u"BaseImage");
  imgBase->SetStretch(true);
  imgBottomLine = new TKXSkinImage(this);
  imgBottomLine->SetName(u"imgBottomLine");
  imgBottomLine->SetParent(this);
  // Positions are worked out from the 450 by 260 client area: the line sits at 260 - 48 = 212 with
  // 10 pixels on each side, and the anchors keep those gaps when the form is resized.
  imgBottomLine->SetBounds(10, 260 - 48, 430, 1);
  imgBottomLine->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  imgBottomLine->SetSkinName(u"ImgBottomLine");
  imgBottomLine->SetStretch(true);
  auto button = [this](const char16_t* name, const char16_t* caption, int left) {
    auto* b = new TKXButton(this);
    b->SetName(name);
    b->SetParent(this);
    b->SetBounds(left, 260 - 36, 79, 26);
    b->SetAnchors(TAnchors{akRight, akBottom});
    b->SetCaption(caption);
    return b;
  };
  // Laid out from the right edge: Cancel starts at 450 - 10 - 79 = 361 and OK at 361 - 8 - 79 =
  // 274, which leaves 8 pixels between them.
  btnOk = button(u"btnOk", u"&OK", 450 - 10 - 79 - 8 - 79);
  btnCancel = button(u"btnCancel", u"&Cancel", 450 - 10 - 79);
  btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
  btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
  OnCreate = [this](TObject* s) { SkinFormCreate(s); };
  OnShortCut = [this](TMessage& m, bool& handled) { SkinFormShortCut(m, handled); };
}

void TfrmBase::SkinFormCreate(TObject*) {
  SetDoubleBuffered(true);
  // Runs before the loop, so radio buttons it adds to the form's components get the handler too.
  InitControls();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* radio = dynamic_cast<TKXRadioButton*>(Components(i)))
      radio->OnEnter = [this](TObject* s) { RadioButtonEnter(s); };
}

void TfrmBase::DoOk() { SetModalResult(mrOk); }

void TfrmBase::btnOkClick(TObject*) { DoOk(); }
void TfrmBase::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

void TfrmBase::SkinFormShortCut(TMessage& message, bool& handled) {
  // A key press can arrive as the plain message or as the CN_ form the VCL sends to controls.
  if (message.Msg != WM_KEYDOWN && message.Msg != CN_KEYDOWN) return;
  if (message.WParam == VK_RETURN) {
    if (auto* memo = dynamic_cast<TCustomMemo*>(ActiveControl())) {
      // A memo being written in takes its line breaks.
      if (!memo->ReadOnly()) return;
      // In a read-only memo Enter confirms only through a visible, enabled OK button, but the key
      // is used up either way.
      if (btnOk->Visible() && btnOk->Enabled()) btnOkClick(btnOk);
    } else {
      btnOkClick(btnOk);
    }
    handled = true;
  } else if (message.WParam == VK_ESCAPE && FormState().Contains(fsModal)) {
    SetModalResult(mrCancel);
    handled = true;
  }
}

void TfrmBase::RadioButtonEnter(TObject* sender) {
  auto* radio = dynamic_cast<TKXRadioButton*>(sender);
  // Focus reaching a radio button, for instance by keyboard, selects it. The Checked test keeps a
  // button that is already chosen from firing its click again.
  if (radio && radio->Focused() && !radio->Checked()) radio->Click();
}

void TfrmBase::WMSysCommand(TMessage& message) {
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF023 still
  // compares equal to SC_MINIMIZE, 0xF020.
  if ((message.WParam & 0xFFF0) == SC_MINIMIZE) {
    // Minimises the whole application instead of the dialog alone, and skips the inherited
    // handling.
    Application->Minimize();
    message.Result = 0;
    return;
  }
  InheritedMessage(message);
}
