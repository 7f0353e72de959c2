// The menu design page's Edit DVD Menu section: the dialog's tabs on their
// Background tab, editing a menu page whose background is a slideshow's
// first half, over a sample project of two slideshows. The dialog's tab
// control is shown in the page (the dialog itself stays hidden).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Common/VCLComponents/KXControls/KXPageControl.h"
#include "DVDMenuDesign/DVDMenuProperty.h"
#include "DVDMenuDesign/EditDVDMenuForm.h"
#include "DVDMenuDesign/MenuBackgroundTab.h"
#include "NVControls/PlayView.h"
#include "app/demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "project/NVProject.h"

namespace {

// Registers a demo page section that shows the tabs of an edit dialog over a project made on the
// spot. Build takes the project from Sample, hands it to the dialog as a context and moves the
// dialog's page control into the host. Shown then looks for that control among the host's
// children, so it finds it only after Build has run. The project is made once and shared by later
// calls.
constexpr int kWidth = 560, kHeight = 372;

// A photo of a coloured sky over a hill.
bool DrawPhoto(const std::filesystem::path& path, int index) {
  constexpr int w = 160, h = 120;
  static const std::uint32_t skies[] = {0x6FA8DC, 0xF2B880, 0x8FC3EA};
  std::vector<std::uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The ridge swings between rows 66 and 90, and index shifts the wave sideways. With index 0
      // and x 0 it is row 78: rows 0 to 77 are sky, 78 to 119 green.
      const int hill = 78 + int(12 * std::sin((x + index * 31) / 19.0));
      pixels[size_t(y) * w + x] = 0xFF000000u | (y < hill ? skies[index % 3] : 0x4E8A3C);
    }
  return SaveDemoPng(UTF8ToString(path.string()), w, h, pixels);
}

// Pages is declared after Doc, so it is destroyed first and the page lets go of its slideshow
// while the project still exists.
struct TSample {
  std::unique_ptr<TNVProjDoc> Doc;
  TDVDMenuPagePropertyList Pages;
};

TSample* Sample() {
  static std::unique_ptr<TSample> sample;
  static bool tried = false;
  if (tried) return sample.get();
  // Set before the work starts, so a failed attempt is not repeated: later calls get null at once.
  tried = true;
  try {
    std::filesystem::path folder;
    auto doc = NewDemoProject("lumivo-demo-menutabs", pmAdvanced, folder);
    if (!doc) return nullptr;
    if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
    WideForceDirectories(TempFolder);
    for (int show = 0; show < 2; ++show) {
      TComPtr<ITimeline> slideshow;
      if (!doc->AddSlideshow(slideshow)) return nullptr;
      const TComPtr<ITimelineTrack> main = doc->GetMainTrack(show, 0);
      for (int i = 0; i < 3; ++i) {
        // The file numbers run through both slideshows, 0 to 5, so the second show starts at
        // photo3.png and overwrites nothing.
        const std::filesystem::path path = folder / ("photo" + std::to_string(show * 3 + i) + ".png");
        TComPtr<IPhoto> element;
        // A photo that cannot be drawn or loaded is skipped, and the slideshow goes on without it.
        if (DrawPhoto(path, show + i) && CreatePhotoMedia(element, UTF8ToString(path.string())))
          main->Add(element.As<ITimelineObj>().Get());
      }
      doc->RelayoutMainTrack(show);
    }
    auto made = std::make_unique<TSample>();
    auto page = std::make_unique<TDVDMenuPageProperty>();
    page->Background = doc->GetSlideshow(0).As<ITimelineObj>();
    page->BackgroundEnd = doc->GetSlideshowDuration(0) / 2;
    made->Pages.Add(std::move(page));
    // The document moves only now, because the page above is filled through doc, which is null
    // afterwards.
    made->Doc = std::move(doc);
    sample = std::move(made);
  } catch (const Exception&) {
    sample.reset();
  }
  return sample.get();
}

void Build(TWinControl* host) {
  TSample* sample = Sample();
  if (!sample) return;
  // Static, like the sample it points to, so both outlive this call and the dialog may go on using
  // them.
  static TEditDVDMenuContext context;
  context.Document = sample->Doc.get();
  context.PageProperties = &sample->Pages;
  context.PageIndex = 0;
  auto* dialog = CreateSkinned<TEditDVDMenuForm>(host->Owner());
  dialog->SetName(u"frmDemoEditDVDMenu");
  dialog->SetContext(context, TEditMenuTab::Background, false);
  dialog->pcEditMenu->SetParent(host);
  dialog->pcEditMenu->SetBounds(8, 8, dialog->pcEditMenu->Width(), dialog->pcEditMenu->Height());
  dialog->ShowCurrentTab();
}

// For the picture: the player shows the range's first frame.
void Shown(TWinControl* host) {
  // Without a sample Build adds no page control, and this loop then has nothing to wait for.
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* tabs = dynamic_cast<TKXPageControl*>(host->Controls(i)))
      if (TKXTabSheet* sheet = tabs->ActivePage(); sheet && sheet->ControlCount() > 0)
        if (auto* tab = dynamic_cast<TBackGroundSettingForm*>(sheet->Controls(0))) WaitForDemoFrame(tab->Player);
}

const bool kRegistered = RegisterDemoSection({"menudesign", 20, kWidth, kHeight, &Build, &Shown});

}  // namespace
