// The replaceable neighbours of the project front and their defaults.
#include "model/ProjectFrontHooks.h"

#include <algorithm>
#include <random>
#include <utility>

#include "core/LogUtils.h"
#include "controls/ZLMProductClient.h"

namespace {

// An empty slot means the default holds; the functions below test their slot before they call it.
TShowSaveProjectProc saveProject;
TAddProjectToHistoryProc addToHistory;
TCreateRandomStyleProc randomStyle;
TRandomNonZeroProc randomNonZero;
TReportUsageProc reportUsage;

template <class F>
F Replace(F& slot, F proc) {
  // The old function goes back to the caller, who can register it again later to undo the
  // replacement.
  return std::exchange(slot, std::move(proc));
}

}  // namespace

TShowSaveProjectProc SetShowSaveProjectProc(TShowSaveProjectProc proc) { return Replace(saveProject, std::move(proc)); }
bool ShowSaveProject(Integer mode, const UnicodeString& caption, UnicodeString& path) {
  if (saveProject && saveProject(mode, caption, path)) return true;
  // An answer of false leaves no path behind, even if the registered function had written one.
  path.clear();
  return false;
}

TAddProjectToHistoryProc SetAddProjectToHistoryProc(TAddProjectToHistoryProc proc) {
  return Replace(addToHistory, std::move(proc));
}
void AddProjectToHistory(const UnicodeString& path, Integer mode) {
  if (addToHistory) addToHistory(path, mode);
}

TCreateRandomStyleProc SetCreateRandomStyleProc(TCreateRandomStyleProc proc) {
  return Replace(randomStyle, std::move(proc));
}
bool CreateRandomStyle(Integer category, Integer photoCount, TComPtr<IFlashSprite>& style) {
  style.Reset();
  if (!randomStyle || !randomStyle(category, photoCount, style)) {
    // A function that failed may have filled style already; dropping it keeps false and a nil
    // style together.
    style.Reset();
    return false;
  }
  // Success without a style still counts as none.
  return static_cast<bool>(style);
}

TRandomNonZeroProc SetRandomNonZeroProc(TRandomNonZeroProc proc) { return Replace(randomNonZero, std::move(proc)); }
Integer RandomNonZero(Integer max) {
  // The check comes first: both clamp and the distribution need a lower bound no higher than the
  // upper one.
  if (max < 1) return 1;
  // With max 5 a registered 0 becomes 1 and a 9 becomes 5.
  if (randomNonZero) return std::clamp(randomNonZero(max), 1, max);
  static std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<Integer>(1, max)(generator);
}

TReportUsageProc SetReportUsageProc(TReportUsageProc proc) { return Replace(reportUsage, std::move(proc)); }
void ReportUsage(const UnicodeString& event, const UnicodeString& value) {
  if (reportUsage) {
    reportUsage(event, value);
    return;
  }
  // The usage client logs each report and sends it on only where the
  // program settings name a service.
  if (value.empty()) ReportUsageEvent(event);
  else ReportUsageValue(event, value);
}
