// The registry of the demo's sections.
#include "app/demo/DemoSections.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "Common/VCLComponents/KXControls/KXExtCtrls.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {
// The static inside the function is created at first use, so sections can register from static
// initialisers of other files in any order.
std::vector<TDemoSection>& Sections() {
  static std::vector<TDemoSection> sections;
  return sections;
}
}  // namespace

// The result only serves to initialise a constant, which makes the registration run at start-up.
bool RegisterDemoSection(TDemoSection section) {
  Sections().push_back(std::move(section));
  return true;
}

std::vector<TDemoSection> DemoSections(const std::string& page) {
  std::vector<TDemoSection> out;
  for (const TDemoSection& s : Sections())
    if (s.page == page) out.push_back(s);
  // Sections with equal order keep the sequence in which they were registered.
  std::stable_sort(out.begin(), out.end(), [](const TDemoSection& a, const TDemoSection& b) { return a.order < b.order; });
  return out;
}

std::vector<std::string> DemoSectionPages() {
  // The set drops duplicates and gives the page names in alphabetical order.
  std::set<std::string> pages;
  for (const TDemoSection& s : Sections()) pages.insert(s.page);
  return {pages.begin(), pages.end()};
}

TKXLabel* AddDemoLabel(TWinControl* parent, const UnicodeString& name, int x, int y, int w, int h) {
  auto* label = new TKXLabel(parent->Owner());
  label->SetName(name);
  label->SetParent(parent);
  label->SetTransparent(true);
  label->SetAutoSize(false);
  label->SetBounds(x, y, w, h);
  return label;
}

TKXLabel* AddDemoTitle(TWinControl* host, const UnicodeString& name) {
  return AddDemoLabel(host, name, 0, 0, host->ClientWidth(), 18);
}

// Pumps messages until the child window has shown a frame, at most 300 rounds with 10 ms pauses,
// about three seconds. It then returns without an error, so callers cannot take a frame for
// granted.
void WaitForDemoFrame(TWinControl* view) {
  if (!view->HandleAllocated()) return;
  for (int i = 0; i < 300; ++i) {
    Application->ProcessMessages();
    TWindowVideoInfo info;
    const HWND window = GetWindow(view->WindowHandle(), GW_CHILD);
    if (window && GetWindowVideoFrameInfo(window, &info) && info.frames > 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
