// DVD menu pages as render plans, and the drawing of insets (a plan drawn
// inside a rectangle of the frame by a renderer of its own).
//
// A page covers the whole frame: its background is drawn like main-track
// elements, slideshows and photos shown in frames are insets bordered by
// the frame's picture as the designer composes them, a frame picture
// without content and button pictures are overlays stretched over their
// rectangles, and the texts are captions in the 800 x 600 space.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "render/RenderInternal.h"
#include "scene/FrameOutline.h"
#include "companions/include/MenuPageLength.h"
#include "core/WideFileUtils.h"

namespace render {

// ---- Insets ----------------------------------------------------------------------------------

// One renderer per inset plan and pixel size, shared by the drawing threads
// (a renderer draws on several threads at once) and by the repeats of a
// looping range; and the frame pictures around insets, each stretched once
// to the size it is drawn at.
struct TSlideshowRenderer::TInsetRenderers {
  std::mutex Mutex;
  std::map<std::tuple<const TSlideshowPlan*, int, int>, std::shared_ptr<const TSlideshowRenderer>> Renderers;
  std::map<std::tuple<UnicodeString, int, int>, TSurfacePtr> Frames;
};

std::shared_ptr<TSlideshowRenderer::TInsetRenderers> TSlideshowRenderer::NewInsetRenderers() {
  return std::make_shared<TInsetRenderers>();
}

bool TSlideshowRenderer::MissingPictures(TMissingPictures& missing) const {
  if (videos_->MissingPictures(missing)) return true;
  // A menu page's insets (a slideshow shown in a frame) draw with their own.
  std::lock_guard<std::mutex> lock(insets_->Mutex);
  for (const auto& [key, renderer] : insets_->Renderers)
    if (renderer && renderer->MissingPictures(missing)) return true;
  return false;
}

namespace {

// A rectangle of fractions in pixels of a W x H frame.
struct TPixelRect {
  int X0, Y0, X1, Y1;
  int Width() const { return X1 - X0; }
  int Height() const { return Y1 - Y0; }
};

TPixelRect ToPixels(const TRectF& r, int W, int H, bool keepInside) {
  const auto edge = [keepInside](double f, int size) {
    return int(std::lround((keepInside ? std::clamp(f, 0.0, 1.0) : f) * size));
  };
  return {edge(r.Left, W), edge(r.Top, H), edge(r.Right, W), edge(r.Bottom, H)};
}

TSurfacePtr Stretched(cairo_surface_t* picture, int w, int h) {
  CairoSurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  {
    CairoPtr cr(cairo_create(out.get()));
    cairo_scale(cr.get(), double(w) / cairo_image_surface_get_width(picture),
                double(h) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr.get(), picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(out.get());
  return TSurfacePtr(std::move(out));
}

}  // namespace

bool TSlideshowRenderer::DrawInsets(cairo_t* cr, TMediaTime t, UnicodeString& error) const {
  const int W = settings_.Width, H = settings_.Height;
  // The frame's own pixels, which an inset is drawn straight into (wide
  // ones too: its renderer then squeezes its drawing as this one does).
  const int PW = settings_.PixelWidth > 0 ? settings_.PixelWidth : W;
  const int PH = settings_.PixelHeight > 0 ? settings_.PixelHeight : H;
  for (const TPlanInset& inset : plan_->Insets) {
    if (!inset.Plan || t < inset.Start || t >= inset.Stop) continue;
    // Placed on whole pixels of the frame (its own, which may not be square).
    const bool framed = !inset.FramePicture.empty();
    const TPixelRect at = ToPixels(inset.Rect, PW, PH, !framed);
    if (at.Width() <= 0 || at.Height() <= 0) continue;
    const TPixelRect frameAt = framed ? ToPixels(inset.Frame, PW, PH, false) : at;
    if (frameAt.Width() <= 0 || frameAt.Height() <= 0) continue;
    std::shared_ptr<const TSlideshowRenderer> renderer;
    TSurfacePtr framePicture;
    {
      std::lock_guard<std::mutex> lock(insets_->Mutex);
      auto& slot = insets_->Renderers[{inset.Plan.get(), at.Width(), at.Height()}];
      if (!slot) {
        TRenderSettings settings = settings_;
        // Laid out in the inset's shape, drawn on its pixels.
        settings.Width = std::max(1, int(std::lround(double(at.Width()) * W / PW)));
        settings.Height = std::max(1, int(std::lround(double(at.Height()) * H / PH)));
        settings.PixelWidth = at.Width();
        settings.PixelHeight = at.Height();
        // The inset's pictures are small; its cache takes a share of ours.
        settings.CacheBytes = std::max<std::size_t>(settings_.CacheBytes / 4, std::size_t(16) << 20);
        slot = std::make_shared<TSlideshowRenderer>(inset.Plan, settings);
      }
      renderer = slot;
      if (framed) {
        auto found = insets_->Frames.find({inset.FramePicture, frameAt.Width(), frameAt.Height()});
        if (found != insets_->Frames.end()) framePicture = found->second;
      }
    }
    if (framed && !framePicture) {
      const TDecoded decoded = cache_->Get(inset.FramePicture, 0, frameAt.Width(), frameAt.Height());
      if (!decoded.Surface) {
        error = decoded.Error;
        return false;
      }
      framePicture = Stretched(decoded.Surface.get(), frameAt.Width(), frameAt.Height());
      std::lock_guard<std::mutex> lock(insets_->Mutex);
      insets_->Frames.try_emplace({inset.FramePicture, frameAt.Width(), frameAt.Height()}, framePicture);
    }
    TFrame frame;
    if (!renderer->Render(inset.SourceStart + RepeatTime(t, inset.Start, inset.Period), frame, error)) return false;
    CairoSurfacePtr picture(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(frame.Pixels.data()), CAIRO_FORMAT_ARGB32, frame.Width, frame.Height,
        frame.Width * 4));
    // Composed pixel for pixel onto the frame's own pixels: the inset, its
    // outline cut and the frame picture (stretched to those pixels) alike.
    cairo_save(cr);
    cairo_scale(cr, double(W) / PW, double(H) / PH);
    if (!framed) {
      cairo_set_source_surface(cr, picture.get(), at.X0, at.Y0);
      cairo_rectangle(cr, at.X0, at.Y0, frame.Width, frame.Height);
      cairo_fill(cr);
      cairo_restore(cr);
      continue;
    }
    // The inset on black, cut to the frame and to its outline, then the
    // frame picture over it.
    CairoSurfacePtr inside(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frameAt.Width(), frameAt.Height()));
    {
      CairoPtr g(cairo_create(inside.get()));
      cairo_set_source_rgb(g.get(), 0, 0, 0);
      cairo_paint(g.get());
      cairo_set_source_surface(g.get(), picture.get(), at.X0 - frameAt.X0, at.Y0 - frameAt.Y0);
      cairo_paint(g.get());
    }
    cairo_surface_flush(inside.get());
    ClearOutsideFrameOutline(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(inside.get())),
                             cairo_image_surface_get_stride(inside.get()),
                             reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(framePicture.get())),
                             cairo_image_surface_get_stride(framePicture.get()), frameAt.Width(), frameAt.Height());
    cairo_surface_mark_dirty(inside.get());
    cairo_set_source_surface(cr, inside.get(), frameAt.X0, frameAt.Y0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, framePicture.get(), frameAt.X0, frameAt.Y0);
    cairo_paint(cr);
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
// A photo's or a clip's file that is missing fails it, missing naming it.
bool ReadContent(ITimelineObj* e, TMediaTime start, TMediaTime stop, TMediaTime duration, TContent& content,
                 UnicodeString& error, UnicodeString& missing) {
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
    if (!ReadPhotoPicture(e, photo.Get(), p, error)) {
      missing = p.Path;
      return false;
    }
  } else if (auto video = AsI<IVideo>(e)) {
    if (!ReadVideoPicture(e, video.Get(), p, error)) {
      missing = p.Path;
      return false;
    }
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

// The content's insets over rect; with a frame picture, bordered by it
// over frame.
void AddInsets(const TContent& content, const TRectF& rect, TMediaTime duration, TSlideshowPlan& plan,
               const UnicodeString& framePicture = UnicodeString(), const TRectF& frame = TRectF()) {
  const auto add = [&](std::shared_ptr<const TSlideshowPlan> inset, TMediaTime from, TMediaTime period) {
    TPlanInset i;
    i.Start = 0;
    i.Stop = duration;
    i.Rect = rect;
    i.Plan = std::move(inset);
    i.SourceStart = from;
    i.Period = period;
    i.FramePicture = framePicture;
    i.Frame = frame;
    plan.Insets.push_back(std::move(i));
  };
  if (content.Show) add(content.Show, content.ShowStart, LoopPeriod(content.ShowStart, content.ShowStop));
  if (!content.Pictures.empty()) {
    auto pictures = std::make_shared<TSlideshowPlan>();
    pictures->Duration = duration;
    pictures->Pictures = content.Pictures;
    add(std::move(pictures), 0, 0);
  }
}

struct TPage {
  double Width, Height;
  TMediaTime Duration;
};

TRectF PageRect(const TPage& page, double l, double t, double r, double b) {
  return {l / page.Width, t / page.Height, r / page.Width, b / page.Height};
}

// Where a frame's content goes inside a frame picture, as the designer
// lays its thumbnail out: in the page's shape (the shape thumbnails are
// made in), as wide as the frame when the frame is wider than high, else
// as high, centred on it; what reaches beyond the frame is cut.
TRectF ThumbnailBox(const TPage& page, Integer l, Integer t, Integer r, Integer b) {
  const double w = r - l, h = b - t, shape = page.Width / page.Height;
  const double boxW = w > h ? w : h * shape, boxH = w > h ? w / shape : h;
  const double x = l + (w - boxW) / 2, y = t + (h - boxH) / 2;
  return PageRect(page, x, y, x + boxW, y + boxH);
}

bool CheckFile(const UnicodeString& path, UnicodeString& error, UnicodeString& missing) {
  if (WideFileExists(path)) return true;
  error = u"Picture file not found: " + path;
  missing = path;
  return false;
}

// A picture stretched over a rectangle of the page.
bool AddPicture(const TPage& page, const UnicodeString& path, const TRectF& rect, TSlideshowPlan& plan,
                UnicodeString& error, UnicodeString& missing) {
  if (path.empty() || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return true;
  if (!CheckFile(path, error, missing)) return false;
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

bool ReadFrame(const TPage& page, IMenuFrameObject* frame, TSlideshowPlan& plan, UnicodeString& error,
               UnicodeString& missing) {
  WordBool visible = WordTrue;
  frame->GetVisible(&visible);
  if (!visible) return true;
  Integer l = 0, t = 0, r = 0, b = 0;
  frame->GetRect(&l, &t, &r, &b);
  const TRectF rect = PageRect(page, l, t, r, b);
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return true;
  // The frame's picture is its decoration: what the frame plays shows
  // inside it. Without a picture the content covers the frame; without
  // content the picture shows alone.
  WideString picture;
  frame->GetPicturePath(&picture);
  TComPtr<ITimelineObj> element;
  TMediaTime start = 0, stop = 0;
  frame->GetContent(element.Put(), &start, &stop);
  if (element) {
    TContent content;
    if (!ReadContent(element.Get(), start, stop, page.Duration, content, error, missing)) return false;
    if (content.Show || !content.Pictures.empty()) {
      if (picture.empty()) {
        AddInsets(content, rect, page.Duration, plan);
        return true;
      }
      if (!CheckFile(picture, error, missing)) return false;
      AddInsets(content, ThumbnailBox(page, l, t, r, b), page.Duration, plan, picture, rect);
      return true;
    }
  }
  return AddPicture(page, picture, rect, plan, error, missing);
}

bool ReadButton(const TPage& page, IMenuButtonObject* button, TSlideshowPlan& plan, UnicodeString& error,
                UnicodeString& missing) {
  WordBool visible = WordTrue;
  button->GetVisible(&visible);
  if (!visible) return true;
  Integer l = 0, t = 0, r = 0, b = 0;
  button->GetRect(&l, &t, &r, &b);
  WideString picture;
  button->GetPicturePath(&picture);
  return AddPicture(page, picture, PageRect(page, l, t, r, b), plan, error, missing);
}

// How long a menu text's effect plays: the text's own span, else the
// length its effect gives itself, else its scene's.
TMediaTime MenuTextEffectLength(ITimelineObj* text, ISubtitle* caption, const TPlanCaption& look) {
  TMediaTime start = 0, stop = 0;
  text->GetTimes(&start, &stop);
  if (stop > start) return stop - start;
  TMediaTime length = 0;
  caption->GetEffectLength(&length);
  if (length > 0) return length;
  return look.Effect ? TMediaTime(std::llround(look.Effect->Duration * MediaTimeUnitsPerSecond)) : 0;
}

// The page's music: one play of its used part from the page's start.
// Length 0: its length is not known and the play runs on over the page.
struct TMenuMusic {
  TPlanAudio Play;
  TMediaTime Length = 0;
  TMediaTime SeamFade = 0;  // how long a play cut by the page's end fades out
};

// A play cut by the page's end fades out over the music's fade-out length,
// this long when it has none: the loop starts the music again without a jump.
constexpr TMediaTime kSeamFade = MediaTimeUnitsPerSecond;

// False with error set when its file is missing; true with no path when
// there is nothing to hear.
bool ReadMusic(ITimelineObj* music, TMenuMusic& m, UnicodeString& error) {
  auto media = AsI<IAVMedia>(music);
  if (!media) return true;
  TPlanAudio& a = m.Play;
  media->GetFileName(&a.Path);
  media->GetTrimIn(&a.TrimIn);
  m.Length = MenuMusicPlayLength(music);
  TMediaTime fade = 0;
  if (auto au = AsI<IAudio>(music)) {
    ReadSoundLook(au.Get(), a);
    au->GetFadeOutLength(&fade);
  }
  m.SeamFade = fade > 0 ? fade : kSeamFade;
  if (a.Path.empty() || a.Volume <= 0) {
    a.Path.clear();
    return true;
  }
  if (!WideFileExists(a.Path)) {
    error = u"Sound file not found: " + a.Path;
    return false;
  }
  return true;
}

// The music over the page: played again and again from the page's start
// (over six minutes at most of a page that claims more); a play the page's
// end cuts fades out to it.
void AddMusic(const TPage& page, const TMenuMusic& music, TSlideshowPlan& plan) {
  if (music.Play.Path.empty() || page.Duration <= 0) return;
  TPlanAudio play = music.Play;
  play.Start = 0;
  play.Stop = music.Length > 0 ? music.Length : page.Duration;
  std::vector<TPlanAudio> plays{play};
  if (music.Length >= kMenuShortestMusicRepeat) FitMusicToLength(plays, std::min(page.Duration, kMenuMaxLength));
  if (plays.empty()) return;
  TPlanAudio& last = plays.back();
  last.Stop = std::min(last.Stop, page.Duration);
  if (music.Length > 0 && last.Stop - last.Start < music.Length)
    last.FadeOut = std::min(std::max(last.FadeOut, music.SeamFade), last.Stop - last.Start);
  for (auto& a : plays) plan.Audio.push_back(std::move(a));
}

}  // namespace

namespace {
bool ReadMenuPage(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, Integer pageWidth,
                  Integer pageHeight, UnicodeString& missing);
}  // namespace

Integer MenuPageHeightFor(double displayAspect) {
  if (!(displayAspect > 0)) return MenuPageHeight;
  return std::max<Integer>(1, Integer(std::lround(MenuPageWidth / displayAspect)));
}

bool BuildMenuPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error) {
  return BuildMenuPlan(source, plan, error, MenuPageWidth, MenuPageHeight);
}

bool BuildMenuPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, Integer pageWidth,
                   Integer pageHeight, UnicodeString* missingFile) {
  UnicodeString missing;
  const bool read = ReadMenuPage(source, plan, error, pageWidth, pageHeight, missing);
  if (!read && missingFile) *missingFile = missing;
  return read;
}

namespace {

bool ReadMenuPage(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, Integer pageWidth,
                  Integer pageHeight, UnicodeString& missing) {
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
  TComPtr<ITimelineObj> musicElement;
  menu->GetMenuMusic(musicElement.Put());
  TMenuMusic music;
  if (musicElement && !ReadMusic(musicElement.Get(), music, error)) {
    missing = music.Play.Path;
    return false;
  }
  // Music shorter than the page makes the page last whole plays of it.
  const TPage page{double(pageWidth), double(pageHeight),
                   MenuLoopLength(std::max<TMediaTime>(stop - start, 0), music.Length)};
  plan.Duration = page.Duration;

  TComPtr<ITimelineObj> background;
  TMediaTime from = 0, to = 0;
  menu->GetMenuBackground(background.Put(), &from, &to);
  if (background) {
    TContent content;
    if (!ReadContent(background.Get(), from, to, page.Duration, content, error, missing)) return false;
    plan.Pictures = std::move(content.Pictures);
    content.Pictures.clear();
    AddInsets(content, TRectF(), page.Duration, plan);
  }

  Integer n = 0;
  items->GetFrameCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuFrameObject> frame;
    items->GetFrame(i, frame.Put());
    if (frame && !ReadFrame(page, frame.Get(), plan, error, missing)) return false;
  }
  n = 0;
  items->GetButtonCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuButtonObject> button;
    items->GetButton(i, button.Put());
    if (button && !ReadButton(page, button.Get(), plan, error, missing)) return false;
  }

  // Texts stay over the whole page; each one's effect plays from the page's
  // start over the text's own length (what the caption editor plays), then
  // the text stays as its effect leaves it. Stretched over the page, an
  // effect would keep the text half hidden for minutes.
  const UnicodeString effects = DefaultCaptionEffectFolder();
  n = 0;
  items->GetTextCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<ITimelineObj> text;
    items->GetText(i, text.Put());
    auto s = AsI<ISubtitle>(text.Get());
    TPlanCaption caption;
    if (!s || !ReadPlanCaption(s.Get(), 0, page.Duration, caption, effects)) continue;
    caption.EffectLength = MenuTextEffectLength(text.Get(), s.Get(), caption);
    plan.Captions.push_back(std::move(caption));
  }

  AddMusic(page, music, plan);
  return true;
}

}  // namespace

}  // namespace render
