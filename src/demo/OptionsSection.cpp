// The options page: buttons that open the options dialog, the slideshow
// properties and the import of slideshows on a small sample project (two
// slideshows of drawn photos, in a scratch folder, with a second project
// beside it to import from), the update check (no service is set, so it
// says so and sends nothing) and the update period dialog. For the
// screenshot the options dialog and the update window's what's-new panel
// (with sample notes) are opened beside the page.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/KXButton.h"
#include "app/ImportSlideshowForm.h"
#include "app/OptionsForm.h"
#include "app/SlideshowPropertyForm.h"
#include "app/UpdateForm.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 560, kHeight = 120;

// A photo of 160 x 120: a sky of the hue over a green hill.
bool DrawPhoto(const UnicodeString& path, double hue) {
  constexpr int w = 160, h = 120;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  const auto r = static_cast<std::uint32_t>(90 + 100 * hue), b = static_cast<std::uint32_t>(230 - 80 * hue);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool ground = y > 80 + static_cast<int>(8 * std::sin(x / 20.0));
      pixels[static_cast<size_t>(y) * w + x] = ground ? 0xFF4C9A3Cu : (0xFF000000u | r << 16 | 0xB000u | b);
    }
  return SaveDemoPng(path, w, h, pixels);
}

std::filesystem::path ScratchFolder() { return DemoScratch("lumivo-demo-options"); }

// A new project with the named slideshows of two photos each.
std::unique_ptr<TNVProjDoc> MakeProject(const std::vector<UnicodeString>& names, int firstPhoto) {
  auto doc = std::make_unique<TNVProjDoc>();
  if (!doc->NewProject(pmAdvanced)) return nullptr;
  int photo = firstPhoto;
  for (const UnicodeString& name : names) {
    TComPtr<ITimeline> slideshow;
    if (!doc->AddSlideshow(slideshow)) return nullptr;
    slideshow->SetName(name);
    doc->SetCurrentSlideshowIndex(doc->IndexOfSlideshow(slideshow.Get()));
    for (int i = 0; i < 2; ++i, ++photo) {
      const UnicodeString path = UTF8ToString((ScratchFolder() / ("photo" + std::to_string(photo) + ".png")).string());
      TComPtr<IPhoto> element;
      if (DrawPhoto(path, (photo % 5) / 5.0) && CreatePhotoMedia(element, path))
        doc->GetCurrentMainTrack()->Add(element.As<ITimelineObj>().Get());
    }
  }
  doc->SetCurrentSlideshowIndex(0);
  return doc;
}

// The sample project, with "Other.kvr" saved beside it; nil without the
// project modules.
TNVProjDoc* SampleProject() {
  static std::unique_ptr<TNVProjDoc> project;
  static bool tried = false;
  if (tried) return project.get();
  tried = true;
  try {
    InitComMgr();
    std::filesystem::create_directories(ScratchFolder() / "Project");
    if (ProjectWorkFolder.empty()) ProjectWorkFolder = UTF8ToString((ScratchFolder() / "Project").string()) + u"/";
    if (auto other = MakeProject({u"Beach", u"Mountains", u"City"}, 10))
      other->SaveProject(UTF8ToString((ScratchFolder() / "Other" / "Other.kvr").string()), false);
    ProjectWorkFolder = UTF8ToString((ScratchFolder() / "Project").string()) + u"/";
    project = MakeProject({u"Holiday", u"Garden"}, 0);
  } catch (const Exception&) {
    project.reset();
  }
  return project.get();
}

TKXButton* AddButton(TWinControl* host, const UnicodeString& name, int x, int y, const TNotifyEvent& click) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(x, y, 170, 28);
  button->OnClick = click;
  return button;
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblOptionsTitle");
  AddButton(host, u"btnDemoOptions", 8, 34, [](TObject*) { ShowOptions(nullptr, SampleProject(), false); });
  AddButton(host, u"btnDemoProperties", 188, 34, [](TObject*) {
    if (TNVProjDoc* doc = SampleProject())
      RunSlideshowPropertyDialog(nullptr, GetProjectWizardAspect(), doc->GetCurrentSlideshow().Get(), *doc, nullptr);
  });
  AddButton(host, u"btnDemoImport", 368, 34, [](TObject*) {
    if (TNVProjDoc* doc = SampleProject()) RunImportSlideshowsDialog(nullptr, *doc);
  });
  AddButton(host, u"btnDemoUpdate", 8, 74, [](TObject*) {
    CheckForUpdate(nullptr, true, GetProductID(), GetProgramVersion());
  });
  AddButton(host, u"btnDemoUpdateSetting", 188, 74, [](TObject*) { ShowUpdateSetting(); });
}

// The options dialog and the update window beside the page.
void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page) return;
  auto place = [page](TCustomForm* dialog, int x, int y) { PlaceDemoDialog(page, dialog, x, y); };
  auto* options = CreateSkinned<TOptionsForm>(page);
  options->SetDocument(SampleProject());
  const int below = page->ClientHeight() + 40;
  place(options, 0, below);
  options->Show();

  auto* update = CreateSkinned<TUpdateMainForm>(page);
  update->SetTaskIcon(false);  // beside the page, owned by it, for the picture
  place(update, options->Width() + 16, below);
  TUpdateResponse sample;
  sample.Versions.Add({u"9.1", u"Photos open faster\nNew transitions: fold and ripple\n"});
  sample.Versions.Add({u"9.0", u"Menus for 16:9 discs"});
  update->ShowPanel(TUpdateMainForm::piWhatNew);
  update->btnSetup->SetVisible(true);
  LoadHtmlIntoBrowser(update->WhatNewWEB,
                      u"<p><b>" + GetLangString(u"INF_UpdateNewVersion") + u"</b></p>" + sample.BuildWhatsNewHtml());
  update->Show();
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"options", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
