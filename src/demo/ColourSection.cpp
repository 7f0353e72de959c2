// The colour chooser on the input page: two colour combo boxes, the second
// with its panel dropped open for the picture.
#include "controls/ColorBoxEx.h"
#include "controls/KXExtCtrls.h"
#include "demo/DemoSections.h"

namespace {

TKXColorComboxEx* Combo(TWinControl* host, const UnicodeString& name, int x, TColor color) {
  auto* combo = new TKXColorComboxEx(host->Owner());
  combo->SetName(name);
  combo->SetParent(host);
  combo->SetBounds(x, 20, 100, 22);
  combo->SetSelected(color);
  return combo;
}

void Build(TWinControl* host) {
  auto* title = new TKXLabel(host->Owner());
  title->SetName(u"lblColours");
  title->SetParent(host);
  title->SetTransparent(true);
  title->SetBounds(0, 0, host->ClientWidth(), 16);
  Combo(host, u"cbxDemoTextColour", 0, static_cast<TColor>(RGB(51, 102, 255)));
  Combo(host, u"cbxDemoBackColour", 120, static_cast<TColor>(RGB(255, 204, 0)));
}

void Shown(TWinControl* host) {
  if (auto* combo = dynamic_cast<TKXColorComboxEx*>(host->Owner()->FindComponent(u"cbxDemoBackColour")))
    combo->ShowPanel();
}

const bool kRegistered = RegisterDemoSection({"input", 50, 240, 150, &Build, &Shown});

}  // namespace
