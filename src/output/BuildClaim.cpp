/*
 * Keeps one flag for the running build and the shared lists of registered buttons, beside each
 * claim's own list. The constructor sets the flag and disables buttons, and the destructor undoes
 * exactly that; AddStarter and RemoveStarter keep the shared lists right in between.
 */
#include "output/BuildClaim.h"

#include <algorithm>

#include "platform/vcl/Controls.h"

namespace {
bool claimed = false;
// The buttons of every command that starts a build.
std::vector<TControl*> starters;
// The registered buttons the claim held now disabled.
std::vector<TControl*> startersDisabled;

void Disable(TControl* button, std::vector<TControl*>& disabled) {
  // Only buttons that were enabled are recorded, so one disabled for another reason stays disabled
  // when the claim ends.
  if (button && button->Enabled()) {
    button->SetEnabled(false);
    disabled.push_back(button);
  }
}

void Erase(std::vector<TControl*>& list, TControl* button) {
  list.erase(std::remove(list.begin(), list.end(), button), list.end());
}
}  // namespace

TBuildClaim::TBuildClaim(std::vector<TControl*> buttons) {
  if (claimed) return;
  claimed = held_ = true;
  for (TControl* button : buttons) Disable(button, disabled_);
  for (TControl* button : starters)
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) Disable(button, startersDisabled);
}

TBuildClaim::~TBuildClaim() {
  if (!held_) return;
  for (TControl* button : disabled_) button->SetEnabled(true);
  for (TControl* button : startersDisabled) button->SetEnabled(true);
  startersDisabled.clear();
  claimed = false;
}

bool TBuildClaim::Running() { return claimed; }

void TBuildClaim::AddStarter(TControl* button) {
  if (!button || std::find(starters.begin(), starters.end(), button) != starters.end()) return;
  starters.push_back(button);
  if (claimed) Disable(button, startersDisabled);
}

void TBuildClaim::RemoveStarter(TControl* button) {
  Erase(starters, button);
  // Without this, the destructor would enable a button already freed.
  Erase(startersDisabled, button);
}
