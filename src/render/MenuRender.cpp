// DVD menu pages as render plans, and the drawing of insets (a plan drawn
// inside a rectangle of the frame by a renderer of its own).
//
// A page covers the whole frame: its background is drawn like main-track
// elements, slideshows and photos shown in frames are insets, frame and
// button pictures are overlays stretched over their rectangles, and the
// texts are captions in the 800 x 600 space.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "render/RenderInternal.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/WideFileUtils.h"

namespace render {

// ---- Insets ----------------------------------------------------------------------------------

// One renderer per inset plan and pixel size, shared by the drawing threads
// (a renderer draws on several threads at once) and by the repeats of a
// looping range.
struct TSlideshowRenderer::TInsetRenderers {
  std::mutex Mutex;
  std::map<std::tuple<const TSlideshowPlan*, int, int>, std::shared_ptr<const TSlideshowRenderer>> Renderers;
};

std::shared_ptr<TSlideshowRenderer::TInsetRenderers> TSlideshowRenderer::NewInsetRenderers() {
  return std::make_shared<TInsetRenderers>();
}

bool TSlideshowRenderer::DrawInsets(cairo_t* cr, TMediaTime t, UnicodeString& error) const {
  const int W = settings_.Width, H = settings_.Height;
  // The frame's own pixels, which an inset is drawn straight into (wide
  // ones too: its renderer then squeezes its drawing as this one does).
  const int PW = settings_.PixelWidth > 0 ? settings_.PixelWidth : W;
  const int PH = settings_.PixelHeight > 0 ? settings_.PixelHeight : H;
  for (const TPlanInset& inset : plan_->Insets) {
    if (!inset.Plan || t < inset.Start || t >= inset.Stop) continue;
    const auto edge = [](double f, int size) { return int(std::lround(std::clamp(f, 0.0, 1.0) * size)); };
    const int x0 = edge(inset.Rect.Left, PW), y0 = edge(inset.Rect.Top, PH);
    const int x1 = edge(inset.Rect.Right, PW), y1 = edge(inset.Rect.Bottom, PH);
    if (x1 <= x0 || y1 <= y0) continue;
    // The inset's shape, in layout units.
    const int w = std::max(1, int(std::lround(double(x1 - x0) * W / PW)));
    const int h = std::max(1, int(std::lround(double(y1 - y0) * H / PH)));
    std::shared_ptr<const TSlideshowRenderer> renderer;
    {
      std::lock_guard<std::mutex> lock(insets_->Mutex);
      auto& slot = insets_->Renderers[{inset.Plan.get(), x1 - x0, y1 - y0}];
      if (!slot) {
        TRenderSettings settings = settings_;
        settings.Width = w;
        settings.Height = h;
        settings.PixelWidth = x1 - x0;
        settings.PixelHeight = y1 - y0;
        // The inset's pictures are small; its cache takes a share of ours.
        settings.CacheBytes = std::max<std::size_t>(settings_.CacheBytes / 4, std::size_t(16) << 20);
        slot = std::make_shared<TSlideshowRenderer>(inset.Plan, settings);
      }
      renderer = slot;
    }
    TFrame frame;
    if (!renderer->Render(inset.SourceStart + RepeatTime(t, inset.Start, inset.Period), frame, error)) return false;
    CairoSurfacePtr picture(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(frame.Pixels.data()), CAIRO_FORMAT_ARGB32, frame.Width, frame.Height,
        frame.Width * 4));
    // Pixel for pixel onto the frame's: the same scale, placed on whole pixels.
    const double kx = double(PW) / W, ky = double(PH) / H;
    if (PW != W || PH != H) cairo_surface_set_device_scale(picture.get(), kx, ky);
    cairo_save(cr);
    cairo_set_source_surface(cr, picture.get(), x0 / kx, y0 / ky);
    cairo_rectangle(cr, x0 / kx, y0 / ky, frame.Width / kx, frame.Height / ky);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  return true;
}

// ---- Menu pages ------------------------------------------------------------------------------

namespace {

// A range shorter than this is not repeated: the element plays on from it.
constexpr TMediaTime kShortestLoop = MediaTimeUnitsPerSecond;

// The period the range [from, to) repeats with over the page; 0: it plays
// on. One entry of the plan repeats however long the page is.
TMediaTime LoopPeriod(TMediaTime from, TMediaTime to) { return to - from < kShortestLoop ? 0 : to - from; }

// What an element shows over the page: main-track pictures, or a
// slideshow's plan over a range of it.
struct TContent {
  std::vector<TPlanPicture> Pictures;
  std::shared_ptr<const TSlideshowPlan> Show;
  TMediaTime ShowStart = 0, ShowStop = 0;
};

// Reads element e shown from start to stop of it (a video's or a
// slideshow's range; stop <= start: from start to its end) over duration.
bool ReadContent(ITimelineObj* e, TMediaTime start, TMediaTime stop, TMediaTime duration, TContent& content,
                 UnicodeString& error) {
  start = std::max<TMediaTime>(start, 0);
  if (auto show = AsI<ITimeline>(e)) {
    auto plan = std::make_shared<TSlideshowPlan>();
    if (!BuildPlan(show.Get(), *plan, error)) return false;
    const TMediaTime length = plan->Duration;
    if (stop <= start || stop > length) stop = length;
    if (start >= stop) {
      start = 0;
      stop = length;
    }
    content.Show = std::move(plan);
    content.ShowStart = start;
    content.ShowStop = stop;
    return true;
  }
  TPlanPicture p;
  p.Start = 0;
  p.Stop = duration;
  if (auto color = AsI<IColorMedia>(e)) {
    ReadColorPicture(color.Get(), p);
  } else if (auto photo = AsI<IPhoto>(e)) {
    if (!ReadPhotoPicture(e, photo.Get(), p, error)) return false;
  } else if (auto video = AsI<IVideo>(e)) {
    if (!ReadVideoPicture(e, video.Get(), p, error)) return false;
    if (stop <= start) {
      TMediaTime length = 0;
      e->GetSourceLength(&length);
      stop = length > start ? length : start;
    }
    p.ClipStart = start;
    p.Period = LoopPeriod(start, stop);
    content.Pictures.push_back(std::move(p));
    return true;
  } else {
    return true;  // nothing to show
  }
  if (p.RotateFlip < 0 || p.RotateFlip > 7) p.RotateFlip = 0;
  content.Pictures.push_back(std::move(p));
  return true;
}

void AddInsets(const TContent& content, const TRectF& rect, TMediaTime duration, TSlideshowPlan& plan) {
  if (content.Show)
    plan.Insets.push_back({0, duration, rect, content.Show, content.ShowStart,
                           LoopPeriod(content.ShowStart, content.ShowStop)});
  if (!content.Pictures.empty()) {
    auto pictures = std::make_shared<TSlideshowPlan>();
    pictures->Duration = duration;
    pictures->Pictures = content.Pictures;
    plan.Insets.push_back({0, duration, rect, std::move(pictures), 0});
  }
}

struct TPage {
  double Width, Height;
  TMediaTime Duration;
};

TRectF PageRect(const TPage& page, Integer l, Integer t, Integer r, Integer b) {
  return {l / page.Width, t / page.Height, r / page.Width, b / page.Height};
}

// A picture stretched over a rectangle of the page.
bool AddPicture(const TPage& page, const UnicodeString& path, const TRectF& rect, TSlideshowPlan& plan,
                UnicodeString& error) {
  if (path.empty() || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return true;
  if (!WideFileExists(path)) {
    error = u"Picture file not found: " + path;
    return false;
  }
  TPlanOverlay o;
  o.Start = 0;
  o.Stop = page.Duration;
  o.Path = path;
  o.X = (rect.Left + rect.Right) / 2 * 800;
  o.Y = (rect.Top + rect.Bottom) / 2 * 600;
  o.Width = (rect.Right - rect.Left) * 800;
  o.Height = (rect.Bottom - rect.Top) * 600;
  plan.Overlays.push_back(std::move(o));
  return true;
}

bool ReadFrame(const TPage& page, IMenuFrameObject* frame, TSlideshowPlan& plan, UnicodeString& error) {
  WordBool visible = WordTrue;
  frame->GetVisible(&visible);
  if (!visible) return true;
  Integer l = 0, t = 0, r = 0, b = 0;
  frame->GetRect(&l, &t, &r, &b);
  const TRectF rect = PageRect(page, l, t, r, b);
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return true;
  // What the frame plays comes first; its picture (a still of it) stands
  // in when it has none.
  TComPtr<ITimelineObj> element;
  TMediaTime start = 0, stop = 0;
  frame->GetContent(element.Put(), &start, &stop);
  if (element) {
    TContent content;
    if (!ReadContent(element.Get(), start, stop, page.Duration, content, error)) return false;
    if (content.Show || !content.Pictures.empty()) {
      AddInsets(content, rect, page.Duration, plan);
      return true;
    }
  }
  WideString picture;
  frame->GetPicturePath(&picture);
  return AddPicture(page, picture, rect, plan, error);
}

bool ReadButton(const TPage& page, IMenuButtonObject* button, TSlideshowPlan& plan, UnicodeString& error) {
  WordBool visible = WordTrue;
  button->GetVisible(&visible);
  if (!visible) return true;
  Integer l = 0, t = 0, r = 0, b = 0;
  button->GetRect(&l, &t, &r, &b);
  WideString picture;
  button->GetPicturePath(&picture);
  return AddPicture(page, picture, PageRect(page, l, t, r, b), plan, error);
}

// The music from the page's start, for the page's length or until its used
// part ends.
bool ReadMusic(const TPage& page, ITimelineObj* music, TSlideshowPlan& plan, UnicodeString& error) {
  auto media = AsI<IAVMedia>(music);
  if (!media) return true;
  TPlanAudio a;
  media->GetFileName(&a.Path);
  TMediaTime trimOut = 0;
  media->GetTrimIn(&a.TrimIn);
  media->GetTrimOut(&trimOut);
  a.Start = 0;
  a.Stop = trimOut > a.TrimIn ? std::min(page.Duration, trimOut - a.TrimIn) : page.Duration;
  if (auto au = AsI<IAudio>(music)) ReadSoundLook(au.Get(), a);
  if (a.Path.empty() || a.Stop <= a.Start || a.Volume <= 0) return true;
  if (!WideFileExists(a.Path)) {
    error = u"Sound file not found: " + a.Path;
    return false;
  }
  plan.Audio.push_back(std::move(a));
  return true;
}

}  // namespace

Integer MenuPageHeightFor(double displayAspect) {
  if (!(displayAspect > 0)) return MenuPageHeight;
  return std::max<Integer>(1, Integer(std::lround(MenuPageWidth / displayAspect)));
}

bool BuildMenuPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error) {
  return BuildMenuPlan(source, plan, error, MenuPageWidth, MenuPageHeight);
}

bool BuildMenuPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, Integer pageWidth,
                   Integer pageHeight) {
  plan = TSlideshowPlan();
  auto menu = AsI<IMenuPage>(source);
  auto items = AsI<IMenuPageObject>(source);
  auto times = AsI<ITimelineObj>(source);
  if (!menu || !items || !times) {
    error = u"The source is not a menu page";
    return false;
  }
  if (pageWidth <= 0 || pageHeight <= 0) {
    error = u"Bad menu page size";
    return false;
  }
  TMediaTime start = 0, stop = 0;
  times->GetTimes(&start, &stop);
  const TPage page{double(pageWidth), double(pageHeight), std::max<TMediaTime>(stop - start, 0)};
  plan.Duration = page.Duration;

  TComPtr<ITimelineObj> background;
  TMediaTime from = 0, to = 0;
  menu->GetMenuBackground(background.Put(), &from, &to);
  if (background) {
    TContent content;
    if (!ReadContent(background.Get(), from, to, page.Duration, content, error)) return false;
    plan.Pictures = std::move(content.Pictures);
    content.Pictures.clear();
    AddInsets(content, TRectF(), page.Duration, plan);
  }

  Integer n = 0;
  items->GetFrameCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuFrameObject> frame;
    items->GetFrame(i, frame.Put());
    if (frame && !ReadFrame(page, frame.Get(), plan, error)) return false;
  }
  n = 0;
  items->GetButtonCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuButtonObject> button;
    items->GetButton(i, button.Put());
    if (button && !ReadButton(page, button.Get(), plan, error)) return false;
  }

  // Texts stand still over the whole page: a menu loops, and a text
  // effect stretched over minutes would leave the text half hidden.
  n = 0;
  items->GetTextCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<ITimelineObj> text;
    items->GetText(i, text.Put());
    TPlanCaption caption;
    if (auto s = AsI<ISubtitle>(text.Get()); s && ReadPlanCaption(s.Get(), 0, page.Duration, caption, UnicodeString()))
      plan.Captions.push_back(std::move(caption));
  }

  TComPtr<ITimelineObj> music;
  menu->GetMenuMusic(music.Put());
  return !music || ReadMusic(page, music.Get(), plan, error);
}

}  // namespace render
