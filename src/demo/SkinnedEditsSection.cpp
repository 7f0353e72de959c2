// The skinned edits of the input page: a skinned edit, a button edit and
// two transparent edits over a coloured strip (one focused, one not); then
// masked edits for a time and a number and the two spin edits; last a memo
// and a list box with flat frames in a border colour and skinned scroll bars.
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXListBox.h"
#include "controls/KXMaskEdit.h"
#include "controls/KXMemo.h"
#include "controls/KXSpinEditEx.h"
#include "demo/DemoSections.h"
#include "platform/vcl/Forms.h"

namespace {

template <class T>
T* Place(TWinControl* host, const char16_t* name, int x, int y, int width) {
  auto* control = new T(host->Owner());
  control->SetName(name);
  control->SetParent(host);
  control->SetBounds(x, y, width, 24);
  return control;
}

// A strip of colour the transparent edits stand on.
class TDemoStrip : public TCustomControl {
public:
  explicit TDemoStrip(TComponent* owner) : TCustomControl(owner) {}

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    for (int x = 0; x < r.Width(); x += 8) {
      c->Brush()->SetColor((x / 8) % 2 ? TColor(0xF0E2CF) : TColor(0xE6D2B8));
      c->FillRect(TRect(x, 0, x + 8, r.Height()));
    }
  }
};

void BuildEdits(TWinControl* host) {
  AddDemoTitle(host, u"lblSkinnedEdits");
  Place<TKXEdit>(host, u"edtDemoSkinned", 0, 26, 200);
  auto* browse = Place<TKXButtonEdit>(host, u"edtDemoButton", 216, 26, 200);
  browse->SetButtonWidth(24);

  auto* strip = new TDemoStrip(host->Owner());
  strip->SetName(u"pnlDemoStrip");
  strip->SetParent(host);
  strip->SetBounds(0, 60, 416, 40);
  for (const auto& [name, x] : {std::pair{u"edtDemoFocused", 8}, std::pair{u"edtDemoUnfocused", 212}}) {
    auto* edit = Place<TKXEdit>(strip, name, x, 8, 196);
    edit->SetTransparent(true);
  }
}

void ShowEdits(TWinControl* host) {
  if (auto* edit = dynamic_cast<TKXEdit*>(host->Owner()->FindComponent(u"edtDemoFocused"))) edit->SetFocus();
}

void BuildValues(TWinControl* host) {
  AddDemoTitle(host, u"lblMaskedSpin");
  auto* time = Place<TKXMaskEdit>(host, u"edtDemoTime", 0, 26, 100);
  time->SetEditMask(u"90:00:00;1;_");
  auto* number = Place<TKXMaskEdit>(host, u"edtDemoNumber", 108, 26, 100);
  number->SetEditMask(u"#99999;0; ");
  auto* spin = Place<TKXSpinEdit>(host, u"edtDemoSpin", 216, 26, 96);
  spin->SetMaxValue(500);
  auto* decimal = Place<TKXSpinEditEx>(host, u"edtDemoDecimal", 320, 26, 96);
  decimal->SetIncrement(0.5);
}

void BuildLists(TWinControl* host) {
  AddDemoTitle(host, u"lblMemoList");
  auto* memo = new TKXMemo(host->Owner());
  memo->SetName(u"memDemoFlat");
  memo->SetParent(host);
  memo->SetBounds(0, 26, 200, 80);
  memo->SetCtl3D(false);
  memo->SetBorderColor(TColor(0xD07B3D));  // the skin's accent
  memo->SetScrollBars(ssVertical);
  auto* list = new TKXListBox(host->Owner());
  list->SetName(u"lstDemoFlat");
  list->SetParent(host);
  list->SetBounds(216, 26, 200, 80);
  list->SetCtl3D(false);
  list->SetBorderColor(TColor(0xD07B3D));
}

void ShowLists(TWinControl* host) {
  if (auto* list = dynamic_cast<TKXListBox*>(host->Owner()->FindComponent(u"lstDemoFlat"))) list->SetItemIndex(1);
}

const bool kRegistered =
    RegisterDemoSection({"input", 20, 416, 100, &BuildEdits, &ShowEdits}) &&
    RegisterDemoSection({"input", 30, 416, 50, &BuildValues, nullptr}) &&
    RegisterDemoSection({"input", 60, 416, 106, &BuildLists, &ShowLists});

}  // namespace
