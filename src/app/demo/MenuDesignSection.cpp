// The menu design page: the DVD menu designer frame over a sample project
// of five slideshows, its menu built from the library's default template at
// 16:9, the first thumbnail frame selected. The program's shipped template
// library is used; when it holds no usable default template (an
// installation without "MenuRes"), a small library drawn here into the
// temporary folder stands in.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Common/VCLComponents/KXControls/KXPanel.h"
#include "DVDMenuDesign/DVDMenuDesignFrame.h"
#include "DVDMenuDesign/DVDMenuResMgr.h"
#include "app/demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "project/NVProject.h"

namespace {

// The height is a strip of 24 for the title plus 470 for the designer; Build uses the same 24 to
// place its panel.
constexpr int kWidth = 800, kHeight = 24 + 470;

// The extension picks the encoder: ".jpg" gives JPEG, anything else PNG. Missing parent folders
// are created first.
bool SavePng(const std::filesystem::path& path, int w, int h, const std::vector<std::uint32_t>& pixels) {
  std::filesystem::create_directories(path.parent_path());
  GpBitmap* bitmap = nullptr;
  // GDI+ does not copy the pixels it is given here but keeps using this buffer, so the vector must
  // live until the bitmap is disposed. The stride is w * 4 because each pixel has four bytes and
  // rows have no padding.
  std::vector<std::uint32_t> copy = pixels;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(copy.data()), &bitmap) != Ok)
    return false;
  const UnicodeString file = UTF8ToString(path.string());
  const bool jpeg = path.extension() == ".jpg";
  const bool ok = GdipSaveImageToFile(bitmap, file.c_str(), jpeg ? &EncoderClsidJPEG : &EncoderClsidPNG, nullptr) == Ok;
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
      // The horizon swings around row 70 by at most 10 rows, and the index shifts the wave
      // sideways. For index 0 at x = 0 the sine is 0 and the hill starts at row 70.
      const int hill = 70 + int(10 * std::sin((x + index * 23) / 17.0));
      std::uint32_t p = y < hill ? skies[index % 5] : grounds[index % 5];
      // The product is taken before the remainder, so the sun's centre is at x = 40 + (index * 19)
      // % 80: 40 for index 0, 78 for index 2, and 55 for index 5, where 95 wraps to 15. Its radius
      // is 12, since 144 is 12 squared.
      const int dx = x - 40 - index * 19 % 80, dy = y - 30;
      if (y < hill && dx * dx + dy * dy < 144) p = 0xFFF1C0;
      // The palettes hold colour only; without the added alpha the picture would be fully
      // transparent.
      pixels[size_t(y) * w + x] = 0xFF000000u | p;
    }
  return SavePng(path, w, h, pixels);
}

// The stand-in library: a dusk background for both shapes, a gold frame
// with a clear window, round previous, play and next buttons, and a
// six-frame template made the default.
std::filesystem::path DrawLibrary(const std::filesystem::path& root) {
  // Everything goes under MenuRes, but the function returns the folder above it, which is what
  // Build sets as the program folder.
  const std::filesystem::path res = root / "MenuRes";
  auto background = [](int w, int h) {
    std::vector<std::uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Runs from 0 in the top row to just under 1 in the last, so the colour moves from (30,
        // 40, 110) towards (120, 70, 70).
        const double t = double(y) / h;
        const int r = int(30 + 90 * t), g = int(40 + 30 * t), b = int(110 - 40 * t);
        pixels[size_t(y) * w + x] = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
      }
    return pixels;
  };
  SavePng(res / "BackGround/Aspect43/dusk.jpg", 768, 576, background(768, 576));
  SavePng(res / "BackGround/Aspect169/dusk.jpg", 768, 432, background(768, 432));
  {
    constexpr int w = 200, h = 150, edge = 12;
    // Zero is a transparent pixel. Only a band 12 wide is painted, its outer 3 pixels darker,
    // which leaves a clear window of 176 by 126.
    std::vector<std::uint32_t> pixels(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < edge || y < edge || x >= w - edge || y >= h - edge) {
          const bool bevel = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
          pixels[size_t(y) * w + x] = bevel ? 0xFF8A6A1Fu : 0xFFE3C266u;
        }
    SavePng(res / "Frames/gold.png", w, h, pixels);
  }
  auto button = [](int kind) {
    constexpr int w = 48, h = 48;
    std::vector<std::uint32_t> pixels(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // With 48 pixels numbered 0 to 47 the centre lies at 23.5, so the disc is symmetrical;
        // pixels outside radius 23 stay transparent.
        const double dx = x - 23.5, dy = y - 23.5;
        if (dx * dx + dy * dy > 23 * 23) continue;
        std::uint32_t p = 0xFFE3C266u;
        // A triangle pointing left (0), right (1, 2).
        const double s = kind == 0 ? -1 : 1;
        // Mirroring x lets one formula draw both directions. The triangle narrows towards tx = 10:
        // at tx = -7.5 its half height is 17.5 * 0.6 + 0.5 = 11, at tx = 9.5 only 0.8.
        const double tx = s * dx;
        if (tx > -8 && tx < 10 && std::abs(dy) < (10 - tx) * 0.6 + 0.5) p = 0xFF3A2A10u;
        if (kind == 2 && tx > -8 && tx < 10) p = std::abs(dy) < (10 - tx) * 0.6 + 0.5 ? 0xFF3A2A10u : p;
        pixels[size_t(y) * w + x] = p;
      }
    return pixels;
  };
  SavePng(res / "PrveBtn/prev.png", 48, 48, button(0));
  SavePng(res / "NextBtn/next.png", 48, 48, button(1));
  SavePng(res / "PlayBtn/play.png", 48, 48, button(2));
  std::filesystem::create_directories(res / "Template/Simple");
  std::ofstream ini(res / "Template/Simple/dusk.ini");
  ini << "[Version]\nVer=2\n[Background]\npreview=dusk.png\nbkgnd_path=dusk.jpg\nfill_color=0\nbkgnd_color=0\n"
         "focus_color=65535\npress_color=255\nwidth=757\nheight=568\n"
         "[Items]\ntext_num=1\ntext0_content=Our Summer\ntext0_pos=250,24,260,50\ntext0_font_name=DejaVu Sans\n"
         "text0_font_size=30\ntext0_font_color=16777215\ntext0_font_bold=1\n"
         "[Frame]\nframe_num=6\n";
  // Places the frames in two rows of three, 230 apart across and 190 down. Frame 4 is in column 1,
  // row 1, and gets 290,290,180,135.
  for (int i = 0; i < 6; ++i)
    ini << "frame" << i << "_path=gold.png\nframe" << i << "_pos=" << 60 + (i % 3) * 230 << "," << 100 + (i / 3) * 190
        << ",180,135\n";
  ini << "[Buttons]\nprivbtn_path=prev.png\nprivbtn_pos=60,495,48,48\nplaybtn_path=play.png\nplaybtn_pos=354,495,48,48\n"
         "nextbtn_path=next.png\nnextbtn_pos=649,495,48,48\n";
  // Closed here so that the whole template is on disk before the library is read.
  ini.close();
  TXmlConfig cfg(UTF8ToString((res / "KVRTemplate.cfg").string()));
  cfg.SetString(u"CONFIG", u"DEFAULT_TEMPLATE_PATH", u"Template/Simple/dusk.ini");
  return root;
}

// The sample: five slideshows of three photos each.
TNVProjDoc* SampleProject(const std::filesystem::path& folder) {
  // Built once and kept until the program ends, so building the page again reuses the same
  // project. It is stored only when complete: after a failure the next call starts over.
  static std::unique_ptr<TNVProjDoc> project;
  if (project) return project.get();
  std::filesystem::create_directories(folder / "Project");
  // Folders that are already set are left alone. TempFolder is derived from ProjectWorkFolder, so
  // it has to come second.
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
      // File numbers run from 0 to 14, the last being 4 * 3 + 2, so no photo overwrites another.
      // The drawing index show + i does repeat across slideshows.
      const std::filesystem::path path = folder / ("photo" + std::to_string(show * 3 + i) + ".png");
      TComPtr<IPhoto> element;
      // A photo that cannot be drawn or loaded is skipped, and its slideshow simply has fewer.
      if (!DrawPhoto(path, show + i) || !CreatePhotoMedia(element, UTF8ToString(path.string()))) continue;
      main->Add(element.As<ITimelineObj>().Get());
    }
    // Runs once the slideshow's photos are all on the track, so the layout covers the complete
    // set.
    doc->RelayoutMainTrack(show);
  }
  project = std::move(doc);
  return project.get();
}

// An Exception raised along the way ends the build quietly, and the page keeps the controls made
// up to then.
void Build(TWinControl* host) {
  try {
    InitComMgr();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumivo-demo-menudesign";
    TNVProjDoc* doc = SampleProject(folder);
    AddDemoTitle(host, u"lblDemoMenuDesigner");
    auto* area = new TKXPanel(host->Owner());
    area->SetName(u"pnlDemoMenuDesignArea");
    area->SetParent(host);
    area->SetBounds(0, 24, host->ClientWidth(), host->ClientHeight() - 24);
    TDVDMenuDesignFrame* frame = CreateDVDMenuDesignFrame(area, doc);
    frame->SetName(u"frmDemoMenuDesign");
    TMenuLibraryPlaces places = TMenuLibraryPlaces::Program();
    {
      // A manager of its own tries the shipped library and is gone before the frame loads
      // anything. The places are changed only if the default template is missing, has no frames or
      // is not usable.
      TDVDMenuResMgr shipped(places);
      shipped.LoadLibrary();
      std::unique_ptr<TDVDMenuRes> res = shipped.LoadDefaultTemplate();
      if (!res || res->GetFrameCount() == 0 || !shipped.IsTemplateUsable(res.get())) {
        // The slash is added because the path from DrawLibrary ends without one.
        places.ProgramFolder = UTF8ToString(DrawLibrary(folder / "library").string()) + u"/";
        places.UserSettings = nullptr;
      }
    }
    // Places and aspect are set before ReloadMenu, so the menu is built from them; the selection
    // comes last because it needs the page that ShowPage brings up.
    frame->SetLibraryPlaces(places);
    frame->SetAspect(3);
    frame->ReloadMenu();
    frame->ShowPage(0);
    if (TDVDMenuPageEx* page = frame->GetCurrentPage())
      if (TDVDMenuFrame* first = page->GetFrame(0)) page->SelectItem(first);
  } catch (const Exception&) {
  }
}

// Registers at start-up, while Build runs later with a host sized from these two constants.
const bool kRegistered = RegisterDemoSection({"menudesign", 10, kWidth, kHeight, &Build, nullptr});

}  // namespace
