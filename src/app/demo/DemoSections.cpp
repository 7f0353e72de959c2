// The registry of the demo's sections.
#include "app/demo/DemoSections.h"

#include <algorithm>
#include <set>

namespace {
std::vector<TDemoSection>& Sections() {
  static std::vector<TDemoSection> sections;
  return sections;
}
}  // namespace

bool RegisterDemoSection(TDemoSection section) {
  Sections().push_back(std::move(section));
  return true;
}

std::vector<TDemoSection> DemoSections(const std::string& page) {
  std::vector<TDemoSection> out;
  for (const TDemoSection& s : Sections())
    if (s.page == page) out.push_back(s);
  std::stable_sort(out.begin(), out.end(), [](const TDemoSection& a, const TDemoSection& b) { return a.order < b.order; });
  return out;
}

std::vector<std::string> DemoSectionPages() {
  std::set<std::string> pages;
  for (const TDemoSection& s : Sections()) pages.insert(s.page);
  return {pages.begin(), pages.end()};
}
