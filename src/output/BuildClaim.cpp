#include "output/BuildClaim.h"

#include "platform/vcl/Controls.h"

namespace {
bool claimed = false;
}  // namespace

TBuildClaim::TBuildClaim(std::vector<TControl*> buttons) {
  if (claimed) return;
  claimed = held_ = true;
  for (TControl* button : buttons)
    if (button && button->Enabled()) {
      button->SetEnabled(false);
      disabled_.push_back(button);
    }
}

TBuildClaim::~TBuildClaim() {
  if (!held_) return;
  for (TControl* button : disabled_) button->SetEnabled(true);
  claimed = false;
}

bool TBuildClaim::Running() { return claimed; }
