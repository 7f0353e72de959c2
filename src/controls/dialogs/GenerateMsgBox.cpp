// The program's message box.
#include "controls/dialogs/GenerateMsgBox.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

namespace {

// The result the last button click stored; read only after a button closed
// the box with OK.
int gButtonResult = mrOk;

// The longest line a text grows the box to before it grows downwards.
constexpr int kComfortableWidth = 560;
// Room kept free around the box on the screen.
constexpr int kScreenMargin = 40;

std::optional<TMsgBoxKind> KindOf(int kind) {
  if (kind < 0 || kind > static_cast<int>(TMsgBoxKind::Success)) return std::nullopt;
  return static_cast<TMsgBoxKind>(kind);
}

}  // namespace

LUMIVO_PUBLISHED(TGenerateMsgboxForm) {
  p.Field(u"edt1", &TGenerateMsgboxForm::edt1)
   .Field(u"img1", &TGenerateMsgboxForm::img1)
   .Field(u"btnOk2", &TGenerateMsgboxForm::btnOk2)
   .Field(u"btnYes1", &TGenerateMsgboxForm::btnYes1)
   .Field(u"btnBtnNo1", &TGenerateMsgboxForm::btnBtnNo1)
   .Field(u"btnYes2", &TGenerateMsgboxForm::btnYes2)
   .Field(u"btnNo2", &TGenerateMsgboxForm::btnNo2)
   .Field(u"btnCancel2", &TGenerateMsgboxForm::btnCancel2)
   .Method(u"SkinFormCreate", &TGenerateMsgboxForm::SkinFormCreate)
   .Method(u"SkinFormKeyDown", &TGenerateMsgboxForm::SkinFormKeyDown)
   .Method(u"btnYes1KeyDown", &TGenerateMsgboxForm::btnYes1KeyDown)
   .Method(u"btnOk2Click", &TGenerateMsgboxForm::btnOk2Click)
   .Method(u"btnYes1Click", &TGenerateMsgboxForm::btnYes1Click)
   .Method(u"btnBtnNo1Click", &TGenerateMsgboxForm::btnBtnNo1Click)
   .Method(u"btnYes2Click", &TGenerateMsgboxForm::btnYes2Click)
   .Method(u"btnNo2Click", &TGenerateMsgboxForm::btnNo2Click)
   .Method(u"btnCancel2Click", &TGenerateMsgboxForm::btnCancel2Click);
}

TGenerateMsgboxForm::TGenerateMsgboxForm(TComponent* owner) : TSkinForm(owner) {}

void TGenerateMsgboxForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  // Without a language the design's caption stays rather than none.
  SetCaption(GetLangStringDef(u"INF_MainTitleAdv", Caption()));
}

void TGenerateMsgboxForm::CloseOnEscape(Word& key) {
  if (key != VK_ESCAPE) return;
  key = 0;  // no cancel button takes it as well
  Close();
}

void TGenerateMsgboxForm::SkinFormKeyDown(TObject*, Word& key, TShiftState) { CloseOnEscape(key); }
void TGenerateMsgboxForm::btnYes1KeyDown(TObject*, Word& key, TShiftState) { CloseOnEscape(key); }

void TGenerateMsgboxForm::ButtonResult(int result) {
  gButtonResult = result;
  SetModalResult(mrOk);
}

void TGenerateMsgboxForm::btnOk2Click(TObject*) { ButtonResult(mrOk); }
void TGenerateMsgboxForm::btnYes1Click(TObject*) { ButtonResult(mrYes); }
void TGenerateMsgboxForm::btnBtnNo1Click(TObject*) { ButtonResult(mrNo); }
void TGenerateMsgboxForm::btnYes2Click(TObject*) { ButtonResult(mrYes); }
void TGenerateMsgboxForm::btnNo2Click(TObject*) { ButtonResult(mrNo); }
void TGenerateMsgboxForm::btnCancel2Click(TObject*) { ButtonResult(mrCancel); }

void TGenerateMsgboxForm::LayoutForKind(int kindNumber) {
  const std::optional<TMsgBoxKind> kind = KindOf(kindNumber);
  if (!kind) return;
  const bool ok = *kind != TMsgBoxKind::Question && *kind != TMsgBoxKind::QuestionCancel;
  const bool twoChoices = *kind == TMsgBoxKind::Question;
  const bool threeChoices = *kind == TMsgBoxKind::QuestionCancel;
  const bool okCancel = *kind == TMsgBoxKind::OkCancel;
  btnOk2->SetVisible(ok);
  btnYes1->SetVisible(twoChoices);
  btnBtnNo1->SetVisible(twoChoices);
  btnYes2->SetVisible(threeChoices);
  btnNo2->SetVisible(threeChoices);
  btnCancel2->SetVisible(threeChoices || okCancel);
  if (okCancel) btnOk2->SetLeft(btnCancel2->Left() - btnOk2->Width() - 20);
  switch (*kind) {
    case TMsgBoxKind::Information: img1->SetSkinName(u"imgInformation"); break;
    case TMsgBoxKind::Error: img1->SetSkinName(u"imgError"); break;
    case TMsgBoxKind::Success: img1->SetSkinName(u"ImgOk"); break;
    default: img1->SetSkinName(u"imgQuestion"); break;
  }
}

void TGenerateMsgboxForm::SetText(const UnicodeString& text) {
  edt1->SetCaption(text);
  const int designWidth = edt1->Width();
  const int designHeight = edt1->Height();
  // Measured the way the label draws: wrapped, with its font.
  const auto measure = [&](int width) {
    TRect rect(0, 0, width, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    {
      TCanvas* canvas = edt1->Canvas();
      TCanvasPaintScope measuring(*canvas, dc);
      canvas->Font()->Assign(edt1->Font());
      UnicodeString shown = text;
      TTextFormat format{tfCalcRect, tfWordBreak, tfExpandTabs};
      if (!edt1->ShowAccelChar()) format.Include(tfNoPrefix);
      canvas->TextRect(rect, shown, format);
    }
    DeleteDC(dc);
    return rect;
  };
  // What the box may grow to: the work area less the box's other parts.
  const TRect work = Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1024, 768);
  const int frameWidth = Width() - edt1->Width();
  const int frameHeight = Height() - edt1->Height();
  const int maxWidth = std::max(designWidth, work.Width() - kScreenMargin - frameWidth);
  const int maxHeight = std::max(designHeight, work.Height() - kScreenMargin - frameHeight);
  const int comfortable = std::clamp(kComfortableWidth, designWidth, maxWidth);
  int width = designWidth;
  TRect need = measure(width);
  while ((need.Height() > designHeight || need.Width() > width) && width < comfortable) {
    width = std::min(comfortable, width + 40);
    need = measure(width);
  }
  // A word that still does not fit (no blank, no separator) widens the
  // label up to the screen rather than being cut.
  if (need.Width() > width) {
    width = std::min(maxWidth, need.Width());
    need = measure(width);
  }
  const int height = std::clamp(need.Height(), designHeight, maxHeight);
  if (width == designWidth && height == designHeight) return;
  // The buttons are anchored to the right and bottom: they follow the frame.
  SetClientWidth(ClientWidth() + width - designWidth);
  SetClientHeight(ClientHeight() + height - designHeight);
  edt1->SetBounds(edt1->Left(), edt1->Top(), width, height);
}

void ShowExceptionMsgBox(const Exception& e) {
  LogException(UnicodeString(UTF8ToString(e.ClassName())) + u": " + e.Message());
  const UnicodeString text = Format(
      GetLangStringDef(u"INF_UnexpectedError", u"The action could not be completed because of an unexpected error:\n\n%s"),
      {e.Message()});
  ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Error));
}

int ShowSkinMsgBox(const UnicodeString& text, int kind, TMsgBoxAnswer answer) {
  // A hidden form may be on its way out (closed and released): owning the
  // box, it would free it with itself while the box is still shown.
  TForm* active = Screen ? Screen->ActiveForm() : nullptr;
  return ShowSkinMsgBoxOn(active && active->Visible() ? active : nullptr, text, kind, answer);
}

int ShowSkinMsgBoxOn(TComponent* owner, const UnicodeString& text, int kind, TMsgBoxAnswer answer) {
  std::unique_ptr<TGenerateMsgboxForm> box(CreateSkinned<TGenerateMsgboxForm>(owner));
  box->LayoutForKind(kind);
  box->SetText(text);
  // A box that asks (its answer acts) takes only presses made once it is
  // seen; one that tells takes what was typed ahead (its OK only closes it).
  const TMsgBoxKind shown = KindOf(kind).value_or(TMsgBoxKind::Information);
  if (shown == TMsgBoxKind::Question || shown == TMsgBoxKind::QuestionCancel || shown == TMsgBoxKind::OkCancel ||
      answer == TMsgBoxAnswer::Destroys)
    box->SetModalInput(TModalInput::Question);
  if (answer == TMsgBoxAnswer::Destroys) box->SetModalQuietTime(kDestructiveQuietMs);
  const bool byButton = box->ShowModal() == mrOk;
  switch (KindOf(kind).value_or(TMsgBoxKind::Information)) {
    case TMsgBoxKind::Question: return byButton ? gButtonResult : mrNo;
    case TMsgBoxKind::QuestionCancel:
    case TMsgBoxKind::OkCancel: return byButton ? gButtonResult : mrCancel;
    default: return mrOk;
  }
}
