// The combo boxes of the everyday page: a drop-down list, a drop-down combo
// box with its edit, a disabled one and one whose list is dropped open for
// the picture, with a label above them. Their items come from the ENU file.
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "demo/DemoSections.h"

namespace {

constexpr int kComboWidth = 168, kGap = 16;
const struct {
  const char16_t* name;
  TComboBoxStyle style;
  bool enabled;
} kCombos[] = {{u"cboDemoList", csDropDownList, true},
               {u"cboDemoEdit", csDropDown, true},
               {u"cboDemoDisabled", csDropDownList, false},
               {u"cboDemoDropped", csDropDownList, true}};

TKXComboBox* Combo(TWinControl* host, const char16_t* name) {
  return dynamic_cast<TKXComboBox*>(host->Owner()->FindComponent(name));
}

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblComboBoxes");
  int x = 0;
  for (const auto& c : kCombos) {
    auto* combo = new TKXComboBox(owner);
    combo->SetName(c.name);
    combo->SetParent(host);
    combo->SetStyle(c.style);
    combo->SetBounds(x, 26, kComboWidth, 24);
    combo->SetEnabled(c.enabled);
    combo->SetDropDownCount(4);
    x += kComboWidth + kGap;
  }
}

// The items came with the translation: each box shows its first item.
void Ready(TWinControl* host) {
  for (const auto& c : kCombos)
    if (TKXComboBox* combo = Combo(host, c.name); combo && combo->Items()->Count() > 0) combo->SetItemIndex(0);
}

// For the picture the last one drops its list open on the second item.
void Shown(TWinControl* host) {
  if (TKXComboBox* dropped = Combo(host, u"cboDemoDropped")) {
    dropped->SetDroppedDown(true);
    if (dropped->Items()->Count() > 1) SendMessage(dropped->ListHandle(), LB_SETCURSEL, 1, 0);
  }
}

const bool kRegistered =
    RegisterDemoSection({"everyday", 70, 4 * kComboWidth + 3 * kGap, 56, &Build, &Shown, &Ready});

}  // namespace
