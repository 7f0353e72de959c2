// The page's item editors.
#include "Slideshow/Slideshow.h"

// Passes the item, null included, to the replacement editor; without one the call does nothing.
void TPersonalizeFrame::EditItem(INVControlItem* item) {
  if (const auto& replaced = PersonalizeCommandReplacements().EditItem) return replaced(*this, item);
}

void TPersonalizeFrame::EditCustomMotion() {}
void TPersonalizeFrame::ShowTransitionEditor(Integer) {}
