// The labels and images of the everyday page: a hyperlink label (hot in the
// screenshot), a label with a trail text, a disabled label drawn embossed, a
// skin image and a zoomable picture (a shipped clip-art picture at 150%, so
// it can be dragged with the hand cursors).
#include "controls/KXExtCtrls.h"
#include "controls/KXImage.h"
#include "demo/DemoSections.h"
#include "core/AppMessages.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

namespace {

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoLabel(host, u"lblImagesTitle", 0, 0, 230, 20);

  TKXLabel* link = AddDemoLabel(host, u"lnkDemoWebsite", 0, 28, 230, 20);
  link->SetIsHyperLink(true);
  link->SetHyperLink(u"https://example.org/");

  TKXLabel* trail = AddDemoLabel(host, u"lblDemoSelection", 0, 54, 230, 20);
  trail->SetIsHyperLink(true);
  trail->SetUnderLineType(hlAlways);
  trail->SetHyperLink(u"mailto:friends@example.org");
  trail->OnTrailLabelClick = [](TObject*) { LogInfo(u"Demo: the trail text was clicked"); };

  AddDemoLabel(host, u"lblDemoDisabled", 0, 80, 230, 20)->SetEnabled(false);

  auto* skinImage = new TKXSkinImage(owner);
  skinImage->SetName(u"imgDemoSkin");
  skinImage->SetParent(host);
  skinImage->SetBounds(0, 106, 42, 42);
  skinImage->SetSkinName(u"imgInformation");

  auto* zoom = new TKXImage(owner);
  zoom->SetName(u"imgDemoZoom");
  zoom->SetParent(host);
  zoom->SetBounds(246, 0, 180, 148);
  zoom->SetCenter(true);
  zoom->Picture()->LoadFromFile(AppRelativePath(u"Resource/ClipArt/Environment/Flower.png"));
  zoom->SetZoom(150);
}

// The link as the mouse over it shows it.
void Shown(TWinControl* host) {
  if (auto* link = dynamic_cast<TKXLabel*>(host->Owner()->FindComponent(u"lnkDemoWebsite")))
    link->Perform(CM_MOUSEENTER, 0, 0);
}

const bool kRegistered = RegisterDemoSection({"everyday", 40, 426, 148, &Build, &Shown});

}  // namespace
