/*
 * Connects the project front's replaceable functions to the resource library through small
 * forwarding lambdas, then registers the resource panel's views. The lambdas capture nothing, so
 * they keep no object alive.
 */
#include "Slideshow/Resource/ResourceHooks.h"

#include "Slideshow/Resource/Favorites.h"
#include "Slideshow/Resource/MotionLibrary.h"
#include "Slideshow/Resource/ResEditUtils.h"
#include "Slideshow/Resource/StyleRes.h"
#include "Slideshow/Resource/TransitionResView.h"
#include "project/NVTimelineService.h"
#include "project/ProjectFrontHooks.h"

void InstallResourceHooks() {
  // The hook receives the path first and the mode second; AddProjectToHistory takes them the other
  // way round.
  SetAddProjectToHistoryProc([](const UnicodeString& path, Integer mode) { AddProjectToHistory(mode, path); });
  SetCreateRandomStyleProc([](Integer category, Integer photoCount, TComPtr<IFlashSprite>& style) {
    return CreateLibraryRandomStyle(category, photoCount, style);
  });
  SetRandomNonZeroProc([](Integer max) { return ResourceRandomNonZero(max); });
  // The callee gets one more than the hook's limit: a call with maxChars 20 passes 21.
  SetDefaultMotionNameProc([](Integer index, Integer maxChars) { return GetDefaultMotionName(index, maxChars + 1); });
  // Resource panel views
  RegisterResourceViews();
}
