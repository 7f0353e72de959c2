// The players page: a sample project (two slideshows of drawn photos and a
// disc menu page) played in a video view with its progress, then the disc
// preview with its remote control on the same project. Without the player
// module the views stay black; without the project modules they have
// nothing to play.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "model/players/PlayView.h"
#include "model/players/Preview.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "gdiplus/GdiPlus.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kPlayerWidth = 320, kPlayerHeight = 188;

// A landscape: sky and sea in the colours of the hour, a sun above the
// horizon (hue: 0 dawn to 1 night).
bool DrawPhoto(const UnicodeString& path, double hue) {
  constexpr int w = 640, h = 360;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  const double sunX = w * (0.2 + 0.6 * hue), sunY = h * 0.38;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double t = double(y) / h;
      double r, g, b;
      if (t < 0.6) {  // sky
        r = 250 - 180 * hue - 120 * t;
        g = 170 + 40 * (1 - hue) - 60 * t;
        b = 120 + 120 * hue + 60 * t;
      } else {  // sea
        r = 30 + 40 * (1 - hue);
        g = 70 + 50 * (1 - hue) - 30 * (t - 0.6);
        b = 120 + 60 * (1 - hue);
      }
      const double d = std::hypot(x - sunX, y - sunY);
      if (d < 36 && t < 0.6) r = 255, g = 236 - 60 * hue, b = 150;
      auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
      pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
    }
  return SaveDemoPng(path, w, h, pixels);
}

// The disc menu: a dusk picture behind a title and one frame per slideshow
// showing its first photo (page units 757 x 568); a click on a frame plays
// its slideshow.
TComPtr<IMenuPage> MenuPage(const std::filesystem::path& folder, const std::vector<UnicodeString>& covers) {
  TComPtr<IMenuPage> page;
  if (!CreateComObjectFromDll(CLSID_MenuPage, MenuVideoModuleName, page)) return nullptr;
  const TComPtr<IMenuPageObject> items = page.As<IMenuPageObject>();
  page.As<ITimelineObj>()->SetTimes(0, 10 * MediaTimeUnitsPerSecond);
  const UnicodeString backdrop = UTF8ToString((folder / "menu.png").string());
  TComPtr<IPhoto> background;
  if (DrawPhoto(backdrop, 1.0) && CreatePhotoMedia(background, backdrop))
    page->SetMenuBackground(background.As<ITimelineObj>().Get(), 0, 0);
  for (int i = 0; i < static_cast<int>(covers.size()); ++i) {
    TComPtr<IMenuFrameObject> frame;
    if (!CreateComObjectFromDll(CLSID_MenuFrame, MenuVideoModuleName, frame)) continue;
    frame->SetRect(90 + i * 310, 200, 360 + i * 310, 352);
    frame->SetPicturePath(covers[i]);
    frame->SetSlideshowIndex(i);
    items->AddFrame(frame.Get());
  }
  TComPtr<ISubtitle> title;
  if (CreateComObjectFromDll(CLSID_MenuText, AVElementModuleName, title)) {
    title->SetText(u"Summer by the sea");
    title->SetFontSize(44);
    title->SetFontColor(0xFFFFFFFFu);
    title->SetPosition(2, 200, 90);
    items->AddText(title.As<ITimelineObj>().Get());
  }
  items->Commit();
  return page;
}

// The sample project, made once for both sections; nil when the project
// modules are missing.
TNVProjDoc* SampleProject() {
  static std::unique_ptr<TNVProjDoc> project;
  static bool tried = false;
  if (tried) return project.get();
  tried = true;
  try {
    // The sample lives in a scratch folder; the user's folders stay untouched.
    std::filesystem::path folder;
    auto doc = NewDemoProject("lumivo-demo-players", pmAdvanced, folder);
    if (!doc) return nullptr;
    auto picture = [&folder](int photo) {
      return UTF8ToString((folder / ("photo" + std::to_string(photo) + ".png")).string());
    };
    int photo = 0;
    for (int show = 0; show < 2; ++show) {
      TComPtr<ITimeline> slideshow;
      if (!doc->AddSlideshow(slideshow)) return nullptr;
      doc->SetCurrentSlideshowIndex(show);
      for (int i = 0; i < 3; ++i, ++photo) {
        const UnicodeString path = picture(photo);
        TComPtr<IPhoto> element;
        if (!DrawPhoto(path, photo / 5.0) || !CreatePhotoMedia(element, path)) continue;
        doc->GetCurrentMainTrack()->Add(element.As<ITimelineObj>().Get());
      }
      doc->RelayoutMainTrack(show);
    }
    doc->SetCurrentSlideshowIndex(0);
    if (TComPtr<IMenuPage> page = MenuPage(folder, {picture(0), picture(3)}))
      doc->GetDVDMenuMgr()->AddPage(page.Get());
    project = std::move(doc);
  } catch (const Exception&) {
    project.reset();
  }
  return project.get();
}

template <class T>
T* Find(TWinControl* host, const char16_t* name) {
  return dynamic_cast<T*>(host->Owner()->FindComponent(name));
}

void BuildPlayer(TWinControl* host) {
  TComponent* owner = host->Owner();
  TNVProjDoc* project = SampleProject();  // starts the companion loader too
  AddDemoTitle(host, u"lblDemoPlayer");
  auto* view = new TVideoPlayer(owner);
  view->SetName(u"vpDemoSlideshow");
  view->SetParent(host);
  view->SetBounds(0, 24, kPlayerWidth, kPlayerHeight);
  view->SetAspectMode(PlayerAspect16x9);
  view->CreatePlayer(0);
  auto* progress = AddDemoLabel(host, u"lblDemoPlayerProgress", 0, 24 + kPlayerHeight + 6, kPlayerWidth, 18);
  view->OnProgress = [view, progress](TObject*) {
    progress->SetCaption(FormatPreviewTime(static_cast<TMediaTime>(view->SourceLength() * view->Position() / 100 *
                                                                   double(MediaTimeUnitsPerSecond))) +
                         u" / " + FormatPreviewTime(TMediaTime(view->SourceLength()) * MediaTimeUnitsPerSecond));
  };
  if (project) {
    view->LoadSource(project->GetSlideshow(0).As<ITimelineObj>().Get());
    view->Seek(40, true);  // a frame of the second photo
  }
}

void BuildPreview(TWinControl* host) {
  AddDemoTitle(host, u"lblDemoDiscPreview");
  auto* area = new TKXPanel(host->Owner());
  area->SetName(u"pnlDemoPreviewArea");
  area->SetParent(host);
  area->SetBounds(0, 24, host->ClientWidth(), host->ClientHeight() - 24);
  TPreviewFrame* frame = CreatePreviewFrame(area, SampleProject());
  frame->SetName(u"frmDemoPreview");
  frame->PreparePreview();
  frame->EnterPreview();
  frame->UpdateNavAndSeekBar();
  frame->SetPlayState(TPlayState::Playing);
}

void ShowPlayer(TWinControl* host) {
  if (auto* view = Find<TVideoPlayer>(host, u"vpDemoSlideshow")) WaitForDemoFrame(view);
}

void ShowPreview(TWinControl* host) {
  auto* area = Find<TKXPanel>(host, u"pnlDemoPreviewArea");
  if (auto* frame = area ? dynamic_cast<TPreviewFrame*>(area->FindComponent(u"frmDemoPreview")) : nullptr)
    WaitForDemoFrame(frame->PreviewPlayer);
}

const bool kPlayer =
    RegisterDemoSection({"players", 10, kPlayerWidth, 24 + kPlayerHeight + 26, &BuildPlayer, &ShowPlayer});
const bool kPreview = RegisterDemoSection({"players", 20, 667, 444, &BuildPreview, &ShowPreview});

}  // namespace
