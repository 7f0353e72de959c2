// The push buttons of the everyday page: a default button, a plain one and
// a disabled one, with a label above them.
#include "Common/VCLComponents/KXControls/KXButton.h"
#include "Common/VCLComponents/KXControls/KXExtCtrls.h"
#include "app/demo/DemoSections.h"

namespace {

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  auto* title = new TKXLabel(owner);
  title->SetName(u"lblPushButtons");
  title->SetParent(host);
  title->SetTransparent(true);
  title->SetBounds(0, 0, host->ClientWidth(), 18);

  const struct {
    const char16_t* name;
    bool isDefault, enabled;
  } kButtons[] = {{u"btnDemoDefault", true, true}, {u"btnDemoPlain", false, true}, {u"btnDemoDisabled", false, false}};
  int x = 0;
  for (const auto& b : kButtons) {
    auto* button = new TKXButton(owner);
    button->SetName(b.name);
    button->SetParent(host);
    button->SetBounds(x, 26, 96, 28);
    button->SetDefault(b.isDefault);
    button->SetEnabled(b.enabled);
    x += 104;
  }
}

const bool kRegistered = RegisterDemoSection({"everyday", 10, 304, 60, &Build, nullptr});

}  // namespace
