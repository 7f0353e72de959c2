// The menu styles page: what the Edit DVD Menu dialog's Frame Style, Button
// Style and Thumbnail tabs show, each on a panel of the dialog's sheet size,
// over a DVD menu designer (kept out of sight) of a sample project of four
// slideshows built from the shipped library's default template.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "controls/KXPanel.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/FrameContextEditor.h"
#include "menudesign/MenuElementStyleForm.h"
#include "model/players/PlayView.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

// The dialog's sheet with a title line above it; the style views lower.
constexpr int kWidth = 535, kHeight = 24 + 325, kStyleHeight = 24 + 230;

// Four slideshows of two photos each, plain colour fields with a band.
TNVProjDoc* SampleProject() {
  static std::unique_ptr<TNVProjDoc> project;
  // Set before any work is done, so a failed attempt is not repeated: project stays null and each
  // later call returns null at once.
  static bool tried = false;
  if (tried) return project.get();
  tried = true;
  std::filesystem::path folder;
  auto doc = NewDemoProject("lumivo-demo-menustyles", pmAdvanced, folder);
  if (!doc) return nullptr;
  // A folder set earlier is kept. The name is joined without a separator, so ProjectWorkFolder has
  // to end in one.
  if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
  std::filesystem::create_directories(UTF8Encode(TempFolder));
  static const std::uint32_t colours[] = {0xFF5B8FD6, 0xFFE0A050, 0xFF58A86B, 0xFFB8607C};
  for (int show = 0; show < 4; ++show) {
    TComPtr<ITimeline> slideshow;
    // Slideshows the new project already holds are used first; one is added only when show runs
    // past the count, so a project starting with one gets three more.
    if (show >= doc->GetSlideshowCount() && !doc->AddSlideshow(slideshow)) return nullptr;
    const TComPtr<ITimelineTrack> main = doc->GetMainTrack(show, 0);
    for (int i = 0; i < 2; ++i) {
      constexpr int w = 160, h = 120;
      // Neighbouring slideshows share a colour: show 0 takes entries 0 and 1, show 1 takes 1 and
      // 2, and show 3 wraps round to 3 and 0.
      std::vector<std::uint32_t> pixels(size_t(w) * h, colours[(show + i) % 4]);
      for (int y = 80; y < 96; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = 0xFFF4F1E8;
      // The number show * 2 + i runs from 0 to 7, so no photo overwrites another.
      const UnicodeString path =
          UTF8ToString((folder / ("photo" + std::to_string(show * 2 + i) + ".png")).string());
      TComPtr<IPhoto> element;
      // A photo that can't be saved or loaded is skipped, leaving its slideshow shorter rather
      // than ending the sample.
      if (!SaveDemoPng(path, w, h, pixels) || !CreatePhotoMedia(element, path)) continue;
      main->Add(element.As<ITimelineObj>().Get());
    }
    doc->RelayoutMainTrack(show);
  }
  // Handed over only when complete; the early returns above drop the half-built document with doc.
  project = std::move(doc);
  return project.get();
}

// The designer the tabs work on, made once out of sight.
TDVDMenuDesignFrame* SampleDesigner(TWinControl* host) {
  // Shared by the three sections: whichever builds first creates the designer, and the others get
  // the same pointer.
  static TDVDMenuDesignFrame* designer = nullptr;
  if (designer) return designer;
  TNVProjDoc* doc = SampleProject();
  if (!doc) return nullptr;
  if (ProgramFolder.empty()) ProgramFolder = WideIncludeTrailingBackslash(ComMgrProgramFolder());
  // A form never shown, freed with the page's form.
  auto* offstage = new TForm(host->Owner());
  offstage->SetBounds(0, 0, 800, 470);
  designer = CreateDVDMenuDesignFrame(offstage, doc);
  designer->SetName(u"frmDemoMenuStylesDesigner");
  designer->SetLibraryPlaces(TMenuLibraryPlaces::Program());
  designer->SetAspect(3);
  // The library places and the aspect are set before the menu is loaded, and a page is shown only
  // after that.
  designer->ReloadMenu();
  designer->ShowPage(0);
  offstage->Hide();  // showing the designer showed its form
  return designer;
}

// The area below the section's title.
TKXPanel* Area(TWinControl* host, const UnicodeString& name) {
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  // The top 24 pixels stay free for the title, so a host 254 high leaves a panel of 230.
  area->SetBounds(0, 24, host->ClientWidth(), host->ClientHeight() - 24);
  return area;
}

// Builds either style section; kind picks the title, the resource folder and the control names.
// Without a designer only the title appears, and an Exception ends the build with whatever was
// already placed.
void BuildStyle(TWinControl* host, TMenuStyleKind kind) {
  try {
    const bool frames = kind == TMenuStyleKind::Frames;
    AddDemoTitle(host, frames ? u"lblDemoMenuFrameStyle" : u"lblDemoMenuButtonStyle");
    TDVDMenuDesignFrame* designer = SampleDesigner(host);
    if (!designer) return;
    TDVDMenuPageEx* page = designer->GetCurrentPage();
    TMenuElementStyleForm::TSetup setup;
    setup.Document = designer->Document();
    setup.Kind = kind;
    setup.Library = designer->Library();
    setup.StyleFolder = designer->Library()->GetResourceFolder(frames ? TMenuResourceKind::Frames
                                                                      : TMenuResourceKind::ThumbButtons);
    setup.Page = page;
    setup.Pages = designer->Pages();
    setup.Designer = designer;
    setup.FrameNumber = 2;
    // GetFrame counts from 0, so index 1 needs at least two frames. With fewer, or with no page,
    // CurrentPicture keeps its default.
    if (page && page->FrameCount() > 1) setup.CurrentPicture = page->GetFrame(1)->PictureFile();
    TMenuElementStyleForm* frame =
        CreateMenuElementStyleFrame(Area(host, frames ? u"pnlDemoFrameStyle" : u"pnlDemoButtonStyle"), setup);
    // Both style sections may have the same owner, so each view gets a name of its own.
    frame->SetName(frames ? u"frmDemoFrameStyle" : u"frmDemoButtonStyle");
  } catch (const Exception&) {
  }
}

void BuildThumbnail(TWinControl* host) {
  try {
    AddDemoTitle(host, u"lblDemoMenuThumbnail");
    TDVDMenuDesignFrame* designer = SampleDesigner(host);
    if (!designer) return;
    TFrameContextEditorForm* editor =
        CreateFrameContextEditor(Area(host, u"pnlDemoMenuThumbnail"), designer->FrameContexts(), 1,
                                 designer->Document(), 0, designer->Pages(), designer);
    editor->SetName(u"frmDemoMenuThumbnail");
    // The end goes to 80 before the start goes to 10, and playback is stopped once both are in
    // place.
    editor->vbt->SetCutEndPos(80);
    editor->vbt->SetCutStartPos(10);
    editor->StopPlayback();
  } catch (const Exception&) {
  }
}

// Finds the editor by walking two levels, host to panel to editor, since BuildThumbnail keeps no
// pointer to it. The editor must therefore stay a direct child of the panel. If the build failed,
// nothing matches and there is no wait.
void WaitForThumbnail(TWinControl* host) {
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* area = dynamic_cast<TWinControl*>(host->Controls(i)))
      for (int k = 0; k < area->ControlCount(); ++k)
        if (auto* editor = dynamic_cast<TFrameContextEditorForm*>(area->Controls(k)))
          WaitForDemoFrame(editor->Player);
}

// The constant exists so that its initialiser registers the section. The lambda supplies the kind,
// as a build callback receives only the host.
const bool kFrames = RegisterDemoSection(
    {"menustyles", 10, kWidth, kStyleHeight, [](TWinControl* host) { BuildStyle(host, TMenuStyleKind::Frames); }, nullptr});
const bool kButtons = RegisterDemoSection(
    {"menustyles", 20, kWidth, kStyleHeight, [](TWinControl* host) { BuildStyle(host, TMenuStyleKind::Buttons); },
     nullptr});
// The only section here with a second callback, because its editor has a player whose frame must
// be waited for.
const bool kThumbnail = RegisterDemoSection({"menustyles", 30, kWidth, kHeight, &BuildThumbnail, &WaitForThumbnail});

}  // namespace
