// The create page: the create stage on a generated project of three
// slideshows of drawn meadows, twice: on the DVD target (the menu designer
// with the project's menu above the option tabs, the disc usage and Start)
// and on the computer target with its first profile chosen (the video
// settings frame). Each stage has a project of its own. Without the project
// modules the page stays empty.
#include <filesystem>

#include "controls/KXPanel.h"
#include "menudesign/DVDMenuResMgr.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "outputstage/OutputManagerFrame.h"
#include "output/OutputProfiles.h"
#include "output/ProfilePane.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kPageWidth = 960, kDVDHeight = 560, kVideoHeight = 400;

// Sample project `which` (0 or 1): three slideshows of four meadows each.
TNVProjDoc* SampleProject(int which) {
  return DemoSampleProject(
      "lumivo-demo-create-" + std::to_string(which), pmAdvanced,
      [](TNVProjDoc& doc, const std::filesystem::path& folder) {
        int made = 0;
        for (int show = 0; show < 3; ++show) {
          TComPtr<ITimeline> slideshow;
          if (show > 0 || doc.GetSlideshowCount() == 0)
            if (!doc.AddSlideshow(slideshow)) return false;
          const TComPtr<ITimelineTrack> main = doc.GetMainTrack(show, 0);
          for (int i = 0; i < 4; ++i, ++made) {
            const UnicodeString path =
                UTF8ToString((folder / ("meadow" + std::to_string(made) + ".jpg")).string());
            TComPtr<IPhoto> element;
            if (!DrawDemoMeadow(path, made) || !CreatePhotoMedia(element, path)) continue;
            main->Add(element.As<ITimelineObj>().Get());
          }
          doc.RelayoutMainTrack(show);
        }
        doc.SetCurrentSlideshowIndex(0);
        return true;
      });
}

TOutputManagerFrame* AddStage(TWinControl* host, const UnicodeString& name, int which) {
  TNVProjDoc* project = SampleProject(which);
  if (!project) return nullptr;
  if (ProgramFolder.empty()) ProgramFolder = WideIncludeTrailingBackslash(ComMgrProgramFolder());
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  area->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  TOutputManagerFrame* stage = CreateOutputManagerFrame(area, project);
  stage->SetMenuLibraryPlaces(TMenuLibraryPlaces::Program());
  stage->InitOutputPage();
  stage->EnterCreateModule();
  return stage;
}

void BuildDVD(TWinControl* host) { AddStage(host, u"pnlDemoCreateDVD", 0); }

void BuildVideo(TWinControl* host) {
  TOutputManagerFrame* stage = AddStage(host, u"pnlDemoCreateVideo", 1);
  if (!stage) return;
  // The computer target's first profile, as a choice in its chooser makes it
  // (targets answer only while the program is the active one).
  SendMessage(Application->Handle(), WM_ACTIVATEAPP, 1, 0);
  TProfilePane* chooser = stage->Chooser(0);
  if (chooser->Profiles()->Count() > 0) chooser->SetSelectedProfileID(chooser->Profiles()->Items(0)->ProfileID());
  stage->SelectTarget(stage->btnToComputer, nullptr);
  stage->ProfileChosen(chooser);
  stage->ProfilePaneClosed(chooser);
}

const bool kDVD = RegisterDemoSection({"create", 10, kPageWidth, kDVDHeight, &BuildDVD, nullptr});
const bool kVideo = RegisterDemoSection({"create", 20, kPageWidth, kVideoHeight, &BuildVideo, nullptr});

}  // namespace
