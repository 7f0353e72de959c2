/*
 * Fills the replaceable functions of the project front and the timeline service with lambdas that
 * forward to the resource library, then registers the panel's views.
 */
#include "resources/ResourceHooks.h"

#include "resources/Favorites.h"
#include "resources/MotionLibrary.h"
#include "resources/ResEditUtils.h"
#include "resources/StyleRes.h"
#include "resources/TransitionResView.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

void InstallResourceHooks() {
  // The hook receives the path first, the library takes the mode first.
  SetAddProjectToHistoryProc([](const UnicodeString& path, Integer mode) { AddProjectToHistory(mode, path); });
  SetCreateRandomStyleProc([](Integer category, Integer photoCount, TComPtr<IFlashSprite>& style) {
    return CreateLibraryRandomStyle(category, photoCount, style);
  });
  SetRandomNonZeroProc([](Integer max) { return ResourceRandomNonZero(max); });
  SetDefaultMotionNameProc([](Integer index, Integer maxChars) { return GetDefaultMotionName(index, maxChars + 1); });
  // Resource panel views
  RegisterResourceViews();
}
