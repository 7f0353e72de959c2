// The page's delete commands.
#include "Slideshow/Slideshow.h"

// Hands the deletion to the replacement function if one is set; otherwise nothing is deleted.
void TPersonalizeFrame::DeleteSelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().DeleteSelection) return replaced(*this);
}

void TPersonalizeFrame::DeleteAllOfItemKind(bool) {}
