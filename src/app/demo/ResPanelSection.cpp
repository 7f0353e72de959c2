// The resource panel page: two panels side by side, as the personalize page
// shows them: an advanced project's panel on the clip-art type (the groups
// of the shipped clip art in the tree) and a standard project's panel on
// the style type (the style categories). Types whose view is not built yet
// show an empty area.
#include "Common/VCLComponents/KXControls/KXPanel.h"
#include "Slideshow/Resource/MotionLibrary.h"
#include "Slideshow/Resource/ResourceMgrFrame.h"
#include "Slideshow/Resource/TransitionResView.h"
#include "app/demo/DemoSections.h"

namespace {

constexpr int kPanelWidth = 460, kPanelHeight = 440;

TResourceMgrFrame* Panel(TWinControl* host, const UnicodeString& name, int left, Integer mode, Integer type) {
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  area->SetBounds(left, 24, kPanelWidth, kPanelHeight);
  area->SetCaption(UnicodeString());
  TResourceMgrFrame* panel = CreateResourceMgrFrame(area, mode);
  panel->Mode = mode;
  panel->ApplyProjectMode(mode);
  panel->ShowResourceType(type);
  return panel;
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblDemoResPanel");
  // The views built so far, as the program registers them at start-up.
  RegisterResourceViews();
  // The motion view lists the presets of the motion library.
  InitMotionMgr();
  Panel(host, u"pnlDemoResAdvanced", 0, 1, 2);
  Panel(host, u"pnlDemoResStandard", kPanelWidth + 20, 0, 6);
}

const bool kRegistered = RegisterDemoSection({"respanel", 10, 2 * kPanelWidth + 20, kPanelHeight + 24, &Build});

}  // namespace
