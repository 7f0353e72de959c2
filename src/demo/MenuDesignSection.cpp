// The menu design page: the DVD menu designer frame over a sample project
// of five slideshows, its menu built from the shipped library's default
// template at 16:9, the first thumbnail frame selected, the template list
// beside it, and the Edit DVD Menu dialog on its Background tab.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXPanel.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/EditDVDMenuForm.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"

namespace {

TDVDMenuDesignFrame* designer = nullptr;
constexpr int kWidth = 800, kHeight = 24 + 470;

bool SavePng(const std::filesystem::path& path, int w, int h, const std::vector<std::uint32_t>& pixels) {
  std::filesystem::create_directories(path.parent_path());
  GpBitmap* bitmap = nullptr;
  std::vector<std::uint32_t> copy = pixels;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(copy.data()), &bitmap) != Ok)
    return false;
  const UnicodeString file = UTF8ToString(path.string());
  const bool ok = GdipSaveImageToFile(bitmap, file.c_str(), &EncoderClsidPNG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

// A landscape photo: sky, hills and a sun, tinted by index.
bool DrawPhoto(const std::filesystem::path& path, int index) {
  constexpr int w = 160, h = 120;
  static const std::uint32_t skies[] = {0x8FC3EA, 0xF2B880, 0x6FA8DC, 0xBFE3F5, 0xE98A6B};
  static const std::uint32_t grounds[] = {0x4E8A3C, 0x5B6E3A, 0x2F6F8F, 0x7DA453, 0x6A3F2E};
  std::vector<std::uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int hill = 70 + int(10 * std::sin((x + index * 23) / 17.0));
      std::uint32_t p = y < hill ? skies[index % 5] : grounds[index % 5];
      const int dx = x - 40 - index * 19 % 80, dy = y - 30;
      if (y < hill && dx * dx + dy * dy < 144) p = 0xFFF1C0;
      pixels[size_t(y) * w + x] = 0xFF000000u | p;
    }
  return SavePng(path, w, h, pixels);
}

// The sample: five slideshows of three photos each.
TNVProjDoc* SampleProject(const std::filesystem::path& folder) {
  static std::unique_ptr<TNVProjDoc> project;
  if (project) return project.get();
  std::filesystem::create_directories(folder / "Project");
  if (ProjectWorkFolder.empty()) ProjectWorkFolder = UTF8ToString((folder / "Project").string()) + u"/";
  if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
  std::filesystem::create_directories(UTF8Encode(TempFolder));
  auto doc = std::make_unique<TNVProjDoc>();
  if (!doc->NewProject(pmAdvanced)) return nullptr;
  for (int show = 0; show < 5; ++show) {
    TComPtr<ITimeline> slideshow;
    if (!doc->AddSlideshow(slideshow)) return nullptr;
    const TComPtr<ITimelineTrack> main = doc->GetMainTrack(show, 0);
    for (int i = 0; i < 3; ++i) {
      const std::filesystem::path path = folder / ("photo" + std::to_string(show * 3 + i) + ".png");
      TComPtr<IPhoto> element;
      if (!DrawPhoto(path, show + i) || !CreatePhotoMedia(element, UTF8ToString(path.string()))) continue;
      main->Add(element.As<ITimelineObj>().Get());
    }
    doc->RelayoutMainTrack(show);
  }
  project = std::move(doc);
  return project.get();
}

void Build(TWinControl* host) {
  try {
    InitComMgr();
    // The program's folder (the shipped library, the default menu music).
    if (ProgramFolder.empty()) ProgramFolder = WideIncludeTrailingBackslash(ComMgrProgramFolder());
    const std::filesystem::path folder = DemoScratch("lumivo-demo-menudesign");
    TNVProjDoc* doc = SampleProject(folder);
    AddDemoTitle(host, u"lblDemoMenuDesigner");
    auto* area = new TKXPanel(host->Owner());
    area->SetName(u"pnlDemoMenuDesignArea");
    area->SetParent(host);
    area->SetBounds(0, 24, host->ClientWidth(), host->ClientHeight() - 24);
    TDVDMenuDesignFrame* frame = CreateDVDMenuDesignFrame(area, doc);
    frame->SetName(u"frmDemoMenuDesign");
    frame->SetLibraryPlaces(TMenuLibraryPlaces::Program());
    frame->SetAspect(3);
    frame->ReloadMenu();
    frame->ShowPage(0);
    // The first thumbnail frame picked: the element the dialog's thumbnail
    // and style tabs edit.
    if (TDVDMenuPageEx* page = frame->GetCurrentPage())
      if (TDVDMenuFrame* first = page->GetFrame(0)) {
        page->SelectItem(first);
        frame->OnSelectionChange(first);
      }
    designer = frame;
  } catch (const Exception&) {
  }
}

// The Edit DVD Menu dialog on its Background tab below the stage (its
// window owned by the form's, so a screenshot holds both).
void OpenDialog(TWinControl* host) {
  if (!designer || !designer->GetCurrentPage()) return;
  auto* form = dynamic_cast<TCustomForm*>(host->Owner());
  auto* dialog = CreateSkinned<TEditDVDMenuForm>(designer);
  dialog->SetName(u"frmDemoEditDVDMenu");
  dialog->SetContext(designer->EditContext(), TEditMenuTab::Background, false);
  if (form) {
    dialog->SetPopupMode(pmExplicit);
    dialog->SetPopupParent(form);
    if (dialog->HandleAllocated()) dialog->RecreateWnd();
    const TPoint origin = host->ClientToScreen(TPoint(0, 0));
    dialog->SetPosition(poDesigned);
    // Below the stage's tools, over the next section: the page stays in view.
    dialog->SetLeft(origin.X + 240);
    dialog->SetTop(origin.Y + host->ClientHeight() + 16);
  }
  // Shown without its modal loop: OK closes it here.
  dialog->btnOK->OnClick = [dialog](TObject*) { dialog->Close(); };
  dialog->Show();
}

const bool kRegistered = RegisterDemoSection({"menudesign", 10, kWidth, kHeight, &Build, nullptr, &OpenDialog});

}  // namespace
