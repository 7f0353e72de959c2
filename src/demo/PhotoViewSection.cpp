// The photo view of the lists page: a few pictures drawn here (a dawn, a
// sea, a forest, a sunset, a night sky, a field) in 120-pixel thumbnail
// cells with one selected; the items can be reordered by dragging. Their
// captions come from the ENU file on a hidden label (split by tabs).
//
// LUMIVO_DEMO_PHOTO_FOLDER=<folder> shows the pictures of that folder
// instead (scanned as the program scans a folder, thumbnails built as they
// are painted), for trying the view on thousands of photos:
//   LUMIVO_DEMO_PHOTO_FOLDER=~/Pictures build/bin/lumivo_demo --page lists
#include <cmath>
#include <cstdlib>

#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "demo/DemoSections.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 520, kHeight = 330;

TKXPhotoView* View(TWinControl* host) {
  return dynamic_cast<TKXPhotoView*>(host->Owner()->FindComponent(u"pvwDemoPhotos"));
}

// A landscape of 160 x 120: a sky from top to horizon, a ground below and a
// sun or moon, in the colours of the scene.
TShellThumb Landscape(std::uint32_t skyTop, std::uint32_t skyLow, std::uint32_t ground, std::uint32_t sun,
                      double sunX, double sunY, double horizon) {
  constexpr int w = 160, h = 120;
  TShellThumb picture;
  picture.Width = w;
  picture.Height = h;
  picture.Pixels.resize(static_cast<size_t>(w) * h);
  auto mix = [](std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
      out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
  };
  const int line = static_cast<int>(h * horizon);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A gentle hill line.
      const int hill = line + static_cast<int>(6 * std::sin(x / 19.0));
      std::uint32_t p = y < hill ? mix(skyTop, skyLow, double(y) / hill) : mix(ground, 0xFF101010u, (y - hill) / 90.0);
      const double dx = x - sunX * w, dy = y - sunY * h;
      if (y < hill && dx * dx + dy * dy < 14 * 14) p = sun;
      picture.Pixels[static_cast<size_t>(y) * w + x] = p;
    }
  return picture;
}

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblPhotoView");
  AddDemoLabel(host, u"lblDemoPhotoCaptions", 0, 0, 0, 0)->SetVisible(false);
  auto* view = new TKXPhotoView(owner);
  view->SetName(u"pvwDemoPhotos");
  view->SetParent(host);
  view->SetBounds(0, 24, kWidth, kHeight - 24);
  view->SetThumbnailSize(ts120x90);
  view->SetCanChangeOrder(true);
  view->SetMultiSelect(true);
  view->SetAcceptDropFiles(true);
  if (const char* folder = std::getenv("LUMIVO_DEMO_PHOTO_FOLDER"); folder && *folder)
    view->Items()->LoadFromFolder(UTF8ToString(folder), true);
}

// The captions came with the translation: the drawn pictures go in.
void Ready(TWinControl* host) {
  TKXPhotoView* view = View(host);
  if (!view || view->Items()->Count() > 0) return;
  auto* label = dynamic_cast<TKXLabel*>(host->Owner()->FindComponent(u"lblDemoPhotoCaptions"));
  const UnicodeString captions = label ? label->Caption() : UnicodeString();
  const TShellThumb pictures[] = {
      Landscape(0xFFF6C89Fu, 0xFFFBE7C6u, 0xFF5E7D4Eu, 0xFFFFF2B0u, 0.25, 0.45, 0.62),  // dawn
      Landscape(0xFF6FA8DCu, 0xFFCFE2F3u, 0xFF1F5F8Bu, 0xFFFFFFFFu, 0.75, 0.25, 0.55),  // sea
      Landscape(0xFF9FC5E8u, 0xFFDDEEFFu, 0xFF2E6B30u, 0xFFFFF9C4u, 0.6, 0.2, 0.5),     // forest
      Landscape(0xFF8E3B46u, 0xFFF4A261u, 0xFF3D2B1Fu, 0xFFFFD166u, 0.5, 0.55, 0.66),   // sunset
      Landscape(0xFF0B1D3Au, 0xFF23395Bu, 0xFF111820u, 0xFFEDEDED, 0.7, 0.3, 0.7),      // night
      Landscape(0xFFA7D3F2u, 0xFFE8F4FBu, 0xFFC9A227u, 0xFFFFFFFFu, 0.2, 0.25, 0.58),   // field
  };
  size_t start = 0;
  for (const TShellThumb& picture : pictures) {
    const size_t at = captions.find(u'\t', start);
    const UnicodeString caption =
        start <= captions.size() ? captions.substr(start, at == UnicodeString::npos ? UnicodeString::npos : at - start)
                                 : UnicodeString();
    start = at == UnicodeString::npos ? captions.size() + 1 : at + 1;
    view->Items()->AddGraphic(caption, picture);
  }
  view->Items()->GetItem(1)->SetSelected(true);
}

// For the picture: the thumbnails are built before it is taken.
void Shown(TWinControl* host) { WaitForDemoThumbs(View(host)); }

const bool kRegistered = RegisterDemoSection({"lists", 40, kWidth, kHeight, &Build, &Shown, &Ready});

}  // namespace
