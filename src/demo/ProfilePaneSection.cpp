// The profile chooser of the profiles page: a button that pops up the
// computer target's chooser (the shipped profiles, the default skin's
// pictures) and a label naming the chosen profile. For the picture the
// chooser is popped up over the page, near the left of the video settings
// section, with a row under the pointer.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "demo/DemoSections.h"
#include "output/ProfilePane.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 300, kHeight = 92;
constexpr int kPaneWidth = 460, kPaneHeight = 280;

// As the create stage does after each pop-up: no custom profiles, no arrows.
void PopUp(TProfilePane* pane, const TPoint& at) {
  pane->PopupAt(at.X, at.Y, kPaneWidth, kPaneHeight);
  for (TAssociateSkinButton* b : {pane->CustomButton(), pane->CateUpButton(), pane->CateDownButton()})
    b->SetVisible(false);
}

TProfilePane* Pane(TWinControl* host) {
  return dynamic_cast<TProfilePane*>(host->Owner()->FindComponent(u"ppnDemoComputer"));
}

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblProfileChooser");
  TKXLabel* chosen = AddDemoLabel(host, u"lblDemoProfile", 0, 64, kWidth, 20);

  auto* pane = new TProfilePane(owner);
  pane->SetName(u"ppnDemoComputer");
  pane->SetItemImagesSkin(u"ProfileIcons");
  pane->SetCateImagesSkin(u"ProfileMenuIcons");
  const UnicodeString folder = ProfileFolder();
  pane->LoadProfiles(folder + u"AProfileComputer.dat", folder + u"ForFormat.dat");
  pane->OnSelect = [pane, chosen](TObject*) {
    if (TProfileItem* profile = pane->SelectedProfile()) chosen->SetCaption(profile->name);
  };

  auto* button = new TKXButton(owner);
  button->SetName(u"btnDemoProfiles");
  button->SetParent(host);
  button->SetBounds(0, 28, 160, 28);
  button->OnClick = [button, pane](TObject*) {
    PopUp(pane, button->ClientToScreen(TPoint(0, button->Height())));
  };
}

// Popped up over the page's top-left section, a row hot under the pointer.
void Shown(TWinControl* host) {
  TProfilePane* pane = Pane(host);
  auto* form = dynamic_cast<TWinControl*>(host->Owner());
  if (!pane || !form) return;
  pane->SetSelectedProfileID(101);
  PopUp(pane, form->ClientToScreen(TPoint(40, 72)));
  const TRect rows = pane->ItemsRect();
  const TPoint over = pane->ClientToScreen(TPoint(rows.Left + 60, pane->RowTop(1) + pane->RowHeight(1) / 2));
  InjectMouseMove(POINT{over.X, over.Y});
}

const bool kRegistered = RegisterDemoSection({"profiles", 20, kWidth, kHeight, &Build, &Shown});

}  // namespace
