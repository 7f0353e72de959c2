/*
 * Keeps two replaceable functions that open dialogs and forwards calls to them, so callers need
 * not depend on the units that supply them.
 */
#include "app/SlideshowDialogs.h"

#include <utility>

namespace {
TShowSlideshowPropertyProc propertyProc;
TImportSlideshowsProc importProc;
}  // namespace

TShowSlideshowPropertyProc SetShowSlideshowPropertyProc(TShowSlideshowPropertyProc proc) {
  // Swaps in one step, so the caller can put the former function back later.
  return std::exchange(propertyProc, std::move(proc));
}
TImportSlideshowsProc SetImportSlideshowsProc(TImportSlideshowsProc proc) {
  return std::exchange(importProc, std::move(proc));
}

bool HasSlideshowPropertyDialog() { return static_cast<bool>(propertyProc); }
bool HasImportSlideshowsDialog() { return static_cast<bool>(importProc); }

bool ShowSlideshowProperty(TWinControl* owner, Integer aspect, ITimeline* slideshow, TNVProjDoc& doc,
                           const TSlideshowRefreshProc& refresh) {
  // The test comes first because calling an empty std::function throws.
  return propertyProc && propertyProc(owner, aspect, slideshow, doc, refresh);
}
bool ImportSlideshowsFromProject(TWinControl* owner, TNVProjDoc& doc) {
  return importProc && importProc(owner, doc);
}
