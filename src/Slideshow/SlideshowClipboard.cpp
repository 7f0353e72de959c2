// The page's clipboard of timeline elements.
#include "Slideshow/Slideshow.h"

// Counts and empties the page's clipboard, a list plus an optional header that counts as one, so
// three elements and a header give 4. Copy, cut and paste go to the functions in
// PersonalizeCommandReplacements and do nothing while none is set.
Integer TPersonalizeFrame::ClipboardCount() const {
  return static_cast<Integer>(FClipboard.size()) + (FClipboardHeader ? 1 : 0);
}

void TPersonalizeFrame::ClearClipboard() {
  FClipboard.clear();
  FClipboardHeader.reset();
}

void TPersonalizeFrame::CopySelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().CopySelection) return replaced(*this);
}

void TPersonalizeFrame::CutSelection() {
  if (const auto& replaced = PersonalizeCommandReplacements().CutSelection) return replaced(*this);
}

void TPersonalizeFrame::PasteClipboard() {
  if (const auto& replaced = PersonalizeCommandReplacements().PasteClipboard) return replaced(*this);
}

bool TPersonalizeFrame::CanCopySelection() { return false; }
void TPersonalizeFrame::ClearCutMarks() {}
