// The window system's plain message box (MessageBox.h).
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageBoxTexts.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kMaxTextWidth = 420;
constexpr int kMinTextWidth = 160;

struct TButtonSpec {
  int id;
  const char16_t* textId;
  const char16_t* caption;  // when no language gives one
};

std::vector<TButtonSpec> ButtonsOf(UINT flags) {
  const TButtonSpec ok{IDOK, u"MsgBox_OK", u"OK"}, cancel{IDCANCEL, u"MsgBox_Cancel", u"Cancel"},
      yes{IDYES, u"MsgBox_Yes", u"&Yes"}, no{IDNO, u"MsgBox_No", u"&No"},
      retry{IDRETRY, u"MsgBox_Retry", u"&Retry"};
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, u"MsgBox_Abort", u"&Abort"}, retry, {IDIGNORE, u"MsgBox_Ignore", u"&Ignore"}};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
  }
}

TMessageBoxTextSource& TextSource() {
  static TMessageBoxTextSource source;
  return source;
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TMessageBoxButton)
LUMIVO_IMPLEMENT_CLASS(TMessageBoxForm)

// ---- The button -------------------------------------------------------------------------------

TMessageBoxButton::TMessageBoxButton(TComponent* owner, int id) : TCustomControl(owner), id_(id) {
  SetTabStop(true);
  SetWidth(kButtonWidth);
  SetHeight(kButtonHeight);
  OnEnter = [this](TObject*) { Invalidate(); };
  OnExit = [this](TObject*) { Invalidate(); };
}

void TMessageBoxButton::Click() {
  TCustomControl::Click();
  if (auto* form = dynamic_cast<TCustomForm*>(GetParentForm(this))) form->SetModalResult(id_);
}

void TMessageBoxButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  RECT edge{r.Left, r.Top, r.Right, r.Bottom};
  DrawEdge(c->Handle(), &edge, pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clBtnText);
  TRect text = r;
  if (pressed_) text.Offset(1, 1);
  c->TextRect(text, Caption(), TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  if (Focused()) {
    TRect focus = r;
    focus.Inflate(-4, -4);
    c->DrawFocusRect(focus);
  }
}

void TMessageBoxButton::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_RETURN || key == VK_SPACE) {
    key = 0;
    Click();
    return;
  }
  TCustomControl::KeyDown(key, shift);
}

void TMessageBoxButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    if (CanFocus()) SetFocus();
    pressed_ = true;
    Invalidate();
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TMessageBoxButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  Invalidate();
  TCustomControl::MouseUp(button, shift, x, y);
  // A press that ends over the button clicks it (TControl clicks only
  // controls with the click style; this one handles it itself).
  if (button == mbLeft && wasPressed && ClientRect().Contains(TPoint(x, y))) Click();
}

// ---- The box ----------------------------------------------------------------------------------

TMessageBoxForm::TMessageBoxForm(TComponent* owner, const UnicodeString& text, const UnicodeString& caption,
                                 UINT flags)
    : TForm(owner), text_(text), flags_(flags) {
  SetCaption(caption);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(owner ? poOwnerFormCenter : poScreenCenter);
  SetKeyPreview(true);
  SetColor(clBtnFace);
  for (const TButtonSpec& spec : ButtonsOf(flags)) {
    auto* button = new TMessageBoxButton(this, spec.id);
    button->SetCaption(MessageBoxText(spec.textId, spec.caption));
    button->SetParent(this);
    buttons_.push_back(button);
  }
  // A box with a choice asks: only a press made once it is seen answers it.
  if ((flags & MB_TYPEMASK) != MB_OK) SetModalInput(TModalInput::Question);
  Layout();
}

void TMessageBoxForm::DoShow() {
  TForm::DoShow();
  // The default button takes the focus once the box can give it.
  const int defIndex = static_cast<int>((flags_ & MB_DEFMASK) >> 8);
  SetActiveControl(buttons_[std::min(defIndex, ButtonCount() - 1)]);
}

TMessageBoxButton* TMessageBoxForm::ButtonOf(int id) const {
  for (TMessageBoxButton* b : buttons_)
    if (b->Id() == id) return b;
  return nullptr;
}

void TMessageBoxForm::Layout() {
  TCanvas* c = Canvas();
  const bool hasIcon = (flags_ & MB_ICONMASK) != 0;
  // The text wraps at kMaxTextWidth; short texts keep the box small.
  TRect measure(0, 0, kMaxTextWidth, 0);
  UnicodeString text = text_;
  c->TextRect(measure, text, TTextFormat{tfCalcRect, tfWordBreak, tfNoPrefix});
  const int textWidth = std::clamp(measure.Width(), kMinTextWidth, kMaxTextWidth);
  const int textHeight = std::max(measure.Height(), hasIcon ? kIconSize : 16);
  const int left = kMargin + (hasIcon ? kIconSize + kMargin : 0);
  iconRect_ = hasIcon ? TRect(kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize) : TRect();
  textRect_ = TRect(left, kMargin, left + textWidth, kMargin + textHeight);
  const int count = ButtonCount();
  const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
  const int width = std::max(textRect_.Right + kMargin, buttonsWidth + 2 * kMargin);
  const int buttonsTop = textRect_.Bottom + kMargin + 4;
  SetClientWidth(width);
  SetClientHeight(buttonsTop + kButtonHeight + kMargin);
  int x = (width - buttonsWidth) / 2;
  for (TMessageBoxButton* b : buttons_) {
    b->SetBounds(x, buttonsTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonGap;
  }
}

void TMessageBoxForm::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(ClientRect());
  const UINT icon = flags_ & MB_ICONMASK;
  if (icon) {
    // A round badge with its sign: red cross, blue question mark or "i",
    // amber exclamation mark.
    TColor fill = clNavy;
    const char16_t* sign = u"i";
    if (icon == MB_ICONERROR) fill = TColor(0x2020C0), sign = u"\u00D7";
    else if (icon == MB_ICONQUESTION) fill = TColor(0xB06020), sign = u"?";
    else if (icon == MB_ICONWARNING) fill = TColor(0x10A0E0), sign = u"!";
    else fill = TColor(0xB06020);
    c->Brush()->SetColor(fill);
    c->Pen()->SetColor(fill);
    c->Ellipse(iconRect_);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clWhite);
    const Integer oldSize = c->Font()->Size();
    const TFontStyles oldStyle = c->Font()->Style();
    c->Font()->SetSize(16);
    c->Font()->SetStyle(TFontStyles{fsBold});
    TRect r = iconRect_;
    c->TextRect(r, sign, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
    c->Font()->SetSize(oldSize);
    c->Font()->SetStyle(oldStyle);
  }
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clWindowText);
  TRect r = textRect_;
  c->TextRect(r, text_, TTextFormat{tfWordBreak, tfNoPrefix, tfLeft});
}

void TMessageBoxForm::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    key = 0;
    if (ButtonOf(IDCANCEL)) SetModalResult(IDCANCEL);
    else if (ButtonCount() == 1 && ButtonOf(IDOK)) SetModalResult(IDOK);
    return;
  }
  TForm::KeyDown(key, shift);
}

bool TMessageBoxForm::CloseQuery() {
  // The frame's close button: a set without Cancel (Yes/No, Abort/Retry/
  // Ignore) must be answered with one of its buttons.
  if (ModalResult() == mrCancel && !ButtonOf(IDCANCEL)) {
    if (ButtonCount() == 1 && ButtonOf(IDOK)) {
      SetModalResult(IDOK);
      return TForm::CloseQuery();
    }
    SetModalResult(mrNone);
    return false;
  }
  return TForm::CloseQuery();
}

int MessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) {
  TCustomForm* ownerForm = owner ? FindFormOfWindow(owner) : nullptr;
  if (!ownerForm && Screen) ownerForm = Screen->ActiveForm();
  std::unique_ptr<TMessageBoxForm> box(new TMessageBoxForm(ownerForm, text, caption, flags));
  const int result = box->ShowModal();
  return result == mrNone ? IDCANCEL : result;
}

TMessageBoxTextSource SetMessageBoxTextSource(TMessageBoxTextSource source) {
  return std::exchange(TextSource(), std::move(source));
}

UnicodeString MessageBoxText(const UnicodeString& id, const UnicodeString& fallback) {
  return TextSource() ? TextSource()(id, fallback) : fallback;
}
