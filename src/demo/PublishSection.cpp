// The publish page: the create stage's page for the video service on a
// generated project, twice: signed out (Sign in offered) and signed in (the
// account's e-mail, Sign out, the stored details in the edits). Its files
// (the account list) go to a scratch folder, never the user's settings.
// Without the project modules the page stays empty.
#include <filesystem>

#include "controls/KXPanel.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "outputstage/CreateYou2B.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kPageWidth = 696, kPageHeight = 515;

TNVProjDoc* SampleProject() {
  return DemoSampleProject("lumivo-demo-publish", pmAdvanced, [](TNVProjDoc& doc, const std::filesystem::path& folder) {
    TComPtr<ITimeline> slideshow;
    if (doc.GetSlideshowCount() == 0 && !doc.AddSlideshow(slideshow)) return false;
    const TComPtr<ITimelineTrack> main = doc.GetMainTrack(0, 0);
    AddDemoMeadowPhotos(main.Get(), folder, 3);
    doc.RelayoutMainTrack(0);
    return true;
  });
}

TCreateYou2B* AddPage(TWinControl* host, const UnicodeString& name) {
  TNVProjDoc* project = SampleProject();
  if (!project) return nullptr;
  if (ProgramFolder.empty()) ProgramFolder = WideIncludeTrailingBackslash(ComMgrProgramFolder());
  // The account list goes to the scratch folder of the sample project.
  if (SharedSettingsFolder.empty())
    SharedSettingsFolder =
        UTF8ToString(DemoScratch("lumivo-demo-publish/Settings").string()) + u"/";
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  area->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  return CreateYou2BPage(area, project, TOutputEncodeParams{}, nullptr);
}

void BuildSignedOut(TWinControl* host) { AddPage(host, u"pnlDemoPublishOut"); }

void BuildSignedIn(TWinControl* host) {
  TCreateYou2B* page = AddPage(host, u"pnlDemoPublishIn");
  if (!page || !YouTube) return;
  // An account as a sign-in leaves it (in memory only).
  YouTube->Email = u"ada@example.org";
  YouTube->Access_token = u"demo";
  YouTube->Title = u"Summer meadows";
  page->ShowSignedIn(true);
}

const bool kOut = RegisterDemoSection({"publish", 10, kPageWidth, kPageHeight, &BuildSignedOut, nullptr});
const bool kIn = RegisterDemoSection({"publish", 20, kPageWidth, kPageHeight, &BuildSignedIn, nullptr});

}  // namespace
