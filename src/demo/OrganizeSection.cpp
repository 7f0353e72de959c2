// The organize page: the organize stage on a generated project of three
// slideshows (twelve drawn photos, five photos, and an empty one): the stage
// in thumbnail mode on the empty slideshow (its covers in the slide strip,
// the empty-slideshow picture), and the stage in list mode expanded to the
// sort view of the first slideshow with its numbered photos. Each page has a
// sample project of its own. Without the project modules the pages stay
// empty.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/KXPanel.h"
#include "organize/Organize.h"
#include "demo/DemoSections.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kPageWidth = 960, kPageHeight = 500;

// A landscape photo: a sky of the hue, hills and a sun.
bool DrawPhoto(const UnicodeString& path, double hue, int w, int h) {
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double t = double(y) / h;
      const double hill = 0.62 + 0.08 * std::sin(x * 0.012 + hue * 6);
      double r, g, b;
      if (t < hill) {
        r = 120 + 120 * hue - 60 * t;
        g = 170 + 50 * std::cos(hue * 3) - 40 * t;
        b = 230 - 90 * hue;
      } else {
        r = 60 + 60 * hue;
        g = 120 - 30 * t + 20 * hue;
        b = 50;
      }
      if (std::hypot(x - w * (0.25 + 0.5 * hue), y - h * 0.28) < h * 0.09) r = 255, g = 230, b = 140;
      auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
      pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
    }
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB,
                                reinterpret_cast<const std::uint8_t*>(pixels.data()), &bitmap) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidJPEG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

// Sample project `which` (0 or 1), made once; nil when the project modules
// are missing. An advanced project: its slideshows hold the photos themselves.
TNVProjDoc* SampleProject(int which) {
  return DemoSampleProject(
      "lumivo-demo-organize-" + std::to_string(which), pmAdvanced,
      [](TNVProjDoc& doc, const std::filesystem::path& folder) {
        const int photos[] = {12, 5, 0};
        int made = 0;
        for (int show = 0; show < 3; ++show) {
          TComPtr<ITimeline> slideshow;
          if (show > 0 || doc.GetSlideshowCount() == 0)
            if (!doc.AddSlideshow(slideshow)) return false;
          doc.SetCurrentSlideshowIndex(show);
          for (int i = 0; i < photos[show]; ++i, ++made) {
            const UnicodeString path =
                UTF8ToString((folder / ("photo" + std::to_string(made) + ".jpg")).string());
            TComPtr<IPhoto> element;
            if (!DrawPhoto(path, (made % 7) / 7.0, 480, 320) || !CreatePhotoMedia(element, path)) continue;
            const TComPtr<ITimelineObj> object = element.As<ITimelineObj>();
            doc.GetCurrentMainTrack()->Add(object.Get());
            SaveObjectThumbnail(object.Get());
          }
          doc.RelayoutMainTrack(show);
          if (photos[show] > 0) {
            doc.SetSlideshowThumbMode(1, show);
            TComPtr<ITimelineObj> first;
            if (SUCCEEDED(doc.GetMainTrack(show, 0)->GetItem(0, first.Put())) && first)
              doc.SetSlideshowThumbPath(GetMediaFileName(first.Get()), show);
          }
        }
        doc.SetCurrentSlideshowIndex(0);
        return true;
      });
}

// A host panel of the page's size holding one organize page.
TOrganizeFrame* AddPage(TWinControl* host, const UnicodeString& name, int which, Integer current) {
  TNVProjDoc* project = SampleProject(which);
  if (!project) return nullptr;
  project->SetCurrentSlideshowIndex(current);
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  area->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  TOrganizeFrame* page = CreateOrganizeFrame(area, *project);
  return page;
}

void BuildThumbnails(TWinControl* host) {
  if (TOrganizeFrame* page = AddPage(host, u"pnlDemoOrganizeThumbs", 0, 2)) {
    page->EnterStage();
    page->SetListMode(TOrganizeListMode::Thumbnails);
    page->RebuildSlideshowLists();
    page->ReloadMediaStrip(false);
  }
}

void BuildSortView(TWinControl* host) {
  if (TOrganizeFrame* page = AddPage(host, u"pnlDemoOrganizeSort", 1, 0)) {
    page->SetListMode(TOrganizeListMode::List);
    page->RebuildSlideshowLists();
    page->SetCollapsed(false);
  }
}

// The idle update shows the player or the empty-slideshow picture.
void ReadyThumbnails(TWinControl* host) {
  auto* area = dynamic_cast<TKXPanel*>(host->Owner()->FindComponent(u"pnlDemoOrganizeThumbs"));
  for (int i = 0; area && i < area->ControlCount(); ++i)
    if (auto* page = dynamic_cast<TOrganizeFrame*>(area->Controls(i))) {
      bool handled = false;
      page->actListOrganizeUpdate(nullptr, handled);
    }
}

const bool kThumbnails = RegisterDemoSection(
    {"organize", 10, kPageWidth, kPageHeight, &BuildThumbnails, nullptr, &ReadyThumbnails});
const bool kSortView = RegisterDemoSection({"organize", 30, kPageWidth, kPageHeight, &BuildSortView, nullptr});

}  // namespace
