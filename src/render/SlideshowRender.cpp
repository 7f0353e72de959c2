#include "render/SlideshowRender.h"

#include <cairo.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/MotionKeys.h"
#include "render/RenderInternal.h"
#include "filters/BlankFill.h"

namespace render {

// ---- Drawing -----------------------------------------------------------------------------

CairoSurfacePtr SurfaceLike(cairo_surface_t* like, cairo_format_t format) {
  CairoSurfacePtr s(cairo_image_surface_create(format, cairo_image_surface_get_width(like),
                                               cairo_image_surface_get_height(like)));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  const TPixelScale k = PixelScaleOf(like);
  if (!k.Square()) cairo_surface_set_device_scale(s.get(), k.X, k.Y);
  return s;
}

namespace {

// Where t falls among n keys spread evenly over the element: key i, and
// the part u (0..1) of the way to key i + 1.
void KeyPosition(const TPlanPicture& p, TMediaTime t, std::size_t n, std::size_t& i, double& u) {
  i = 0;
  u = 0;
  if (n < 2 || p.Stop <= p.Start) return;
  const double f = std::clamp(double(t - p.Start) / double(p.Stop - p.Start), 0.0, 1.0);
  const double pos = f * double(n - 1);
  i = std::min(std::size_t(pos), n - 2);
  u = pos - double(i);
}

TRectF Between(const TRectF& a, const TRectF& b, double u) {
  return {a.Left + (b.Left - a.Left) * u, a.Top + (b.Top - a.Top) * u, a.Right + (b.Right - a.Right) * u,
          a.Bottom + (b.Bottom - a.Bottom) * u};
}

TRectF CustomKeyRect(const std::array<float, 4>& key, double pictureAspect, double frameAspect) {
  const motionkeys::TKeyRect r = motionkeys::KeyRectInPicture(key.data(), pictureAspect, frameAspect);
  return {r.Left, r.Top, r.Right, r.Bottom};
}

// The part of the picture (fractions of it) shown at t. A custom motion's
// keys are rectangles of the frame's aspect around the picture, so they
// need the picture's and the frame's aspects (width / height).
TRectF MotionRect(const TPlanPicture& p, TMediaTime t, double pictureAspect, double frameAspect) {
  std::size_t i = 0;
  double u = 0;
  if (!p.CustomMotion.empty()) {
    const std::size_t n = p.CustomMotion.size();
    KeyPosition(p, t, n, i, u);
    const TRectF a = CustomKeyRect(p.CustomMotion[i], pictureAspect, frameAspect);
    return n < 2 ? a : Between(a, CustomKeyRect(p.CustomMotion[i + 1], pictureAspect, frameAspect), u);
  }
  if (p.Motion.empty()) return TRectF();
  KeyPosition(p, t, p.Motion.size(), i, u);
  return p.Motion.size() < 2 ? p.Motion.front() : Between(p.Motion[i], p.Motion[i + 1], u);
}

double AspectOf(cairo_surface_t* s) {
  const int h = cairo_image_surface_get_height(s);
  return h > 0 ? double(cairo_image_surface_get_width(s)) / h : 1.0;
}

double MaxZoom(const TPlanPicture& p) {
  double zoom = 1.0;
  for (const auto& r : p.Motion)
    zoom = std::max(zoom, 1.0 / std::max(0.05, std::min(r.Right - r.Left, r.Bottom - r.Top)));
  // A custom key's size is a part of a frame at least as large as the picture.
  for (const auto& k : p.CustomMotion) zoom = std::max(zoom, 1.0 / std::max(0.05, double(k[3])));
  return std::min(zoom, 4.0);
}

// A crop given before the turn, as fractions of the picture after it.
TRectF TurnedCrop(const TRectF& crop, Integer rotateFlip) {
  double x0 = crop.Left, y0 = crop.Top, x1 = crop.Right, y1 = crop.Bottom;
  filters::RotateFlipPoint(int(rotateFlip), 1, 1, x0, y0);
  filters::RotateFlipPoint(int(rotateFlip), 1, 1, x1, y1);
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// A picture of the plan decoded upright and turned, shared with the other
// threads through the cache, large enough that the part its crop keeps
// covers needW x needH.
TDecoded DecodedPicture(TPictureCache& cache, const TPlanPicture& p, double needW, double needH) {
  const TRectF crop = p.HasCrop ? TurnedCrop(p.Crop, p.RotateFlip) : TRectF();
  const double keptW = std::max(0.01, crop.Right - crop.Left), keptH = std::max(0.01, crop.Bottom - crop.Top);
  return cache.Get(p.Path, p.RotateFlip, Integer(std::ceil(needW / keptW)), Integer(std::ceil(needH / keptH)));
}

// A picture of the plan as shown: decoded upright and turned (shared with
// the other threads through the cache), then, on a private copy, its crop
// and its filters. The picture is decoded large enough that its kept part
// covers needW x needH.
TDecoded ShownPicture(TPictureCache& cache, const TPlanPicture& p, double needW, double needH) {
  const TRectF crop = p.HasCrop ? TurnedCrop(p.Crop, p.RotateFlip) : TRectF();
  TDecoded pic = DecodedPicture(cache, p, needW, needH);
  const bool filtered = filters::AnyOn(p.Filters);
  if (!pic.Surface || !(p.HasCrop || filtered || !p.RedEyes.empty())) return pic;
  TSurfacePtr shown = CroppedCopy(pic.Surface.get(), crop);
  if (!shown) return {nullptr, u"Out of memory for the picture " + p.Path, 0};
  // The red eyes first, as the photo editor draws them under its filters.
  if (!p.RedEyes.empty()) CorrectRedEyes(shown.get(), p.RedEyes, p.RotateFlip, crop);
  if (filtered) ApplyVideoFilters(shown.get(), p.Filters);
  return {std::move(shown), UnicodeString(), 0};
}

}  // namespace

TSlideshowRenderer::TSlideshowRenderer(std::shared_ptr<const TSlideshowPlan> plan, const TRenderSettings& settings)
    : plan_(std::move(plan)),
      settings_(settings),
      cache_(std::make_unique<TPictureCache>(settings.CacheBytes, settings.BeforeDecode)),
      videos_(std::make_unique<TVideoCache>(settings.Width, settings.Height, settings.DecoderThreads)) {
  const auto& pics = plan_->Pictures;
  std::map<UnicodeString, TMediaTime> until;
  auto drawnUntil = [&](const UnicodeString& path, TMediaTime t) {
    auto [it, added] = until.emplace(path, t);
    if (!added) it->second = std::max(it->second, t);
  };
  for (std::size_t i = 0; i < pics.size(); ++i) {
    const TPlanPicture& p = pics[i];
    if (p.Path.empty() || p.IsVideo || p.IsColor) continue;
    // Still drawn under the transition into the next element.
    TMediaTime last = p.Stop;
    if (i + 1 < pics.size() && pics[i + 1].HasTransition) last = std::max(last, pics[i + 1].Start + pics[i + 1].LeadIn);
    drawnUntil(p.Path, last);
    shown_.push_back({p.Start, i});
  }
  for (const TPlanScene& s : plan_->Scenes)
    for (Integer k : s.Photos)
      if (k >= 0 && std::size_t(k) < pics.size() && !pics[k].IsVideo) {
        drawnUntil(pics[k].Path, s.Stop);
        shown_.push_back({s.Start, std::size_t(k)});
      }
  std::stable_sort(shown_.begin(), shown_.end(),
                   [](const TFirstShown& a, const TFirstShown& b) { return a.Start < b.Start; });
  // Drawn at every time.
  until.erase(plan_->BackgroundPicture);
  for (const TPlanOverlay& o : plan_->Overlays) until.erase(o.Path);
  for (auto& [path, t] : until) lastUses_.push_back({t, path});
  std::sort(lastUses_.begin(), lastUses_.end(), [](const TLastUse& a, const TLastUse& b) { return a.Until < b.Until; });
}

TSlideshowRenderer::~TSlideshowRenderer() = default;

std::size_t TSlideshowRenderer::DecodeCount() const { return cache_->Decodes(); }

void TSlideshowRenderer::CancelDecodes() { cache_->Cancel(); }

void TSlideshowRenderer::ForgetFailedPictures() const {
  cache_->ForgetFailures();
  videos_->ForgetMissingPictures();
}

void TSlideshowRenderer::ForgetPicturesBefore(TMediaTime t) const {
  std::lock_guard<std::mutex> lock(forgetMutex_);
  for (; forgotten_ < lastUses_.size() && lastUses_[forgotten_].Until <= t; ++forgotten_)
    cache_->Forget(lastUses_[forgotten_].Path);
}

bool TSlideshowRenderer::PrepareNextPicture(TMediaTime drawn) const {
  std::size_t picture = 0;
  {
    std::lock_guard<std::mutex> lock(prepareMutex_);
    const auto next = std::upper_bound(shown_.begin(), shown_.end(), drawn,
                                       [](TMediaTime t, const TFirstShown& s) { return t < s.Start; });
    if (next == shown_.end()) return false;
    // Those shown by the frames drawn are their own work.
    prepared_ = std::max(prepared_, std::size_t(next - shown_.begin()));
    if (prepared_ >= shown_.size() || shown_[prepared_].Start != next->Start) return false;
    picture = shown_[prepared_++].Picture;
  }
  // A picture that cannot be decoded is left to the frame that shows it,
  // which fails with the reason.
  UnicodeString error;
  PreparePicture(picture, error);
  // A photo's decode passes tens of MB through the allocator (the imaging
  // layer's full-size read, the reduced copy), and a forgotten photo's
  // pixels are freed on the encoder's thread: the allocator would keep
  // such blocks in the arenas of whichever threads used them, about a
  // photo's worth each over a build (tens of MB at 1080p).
  // They are given back here, off the drawing's way.
  malloc_trim(0);
  return true;
}

bool TSlideshowRenderer::PreparePicture(std::size_t i, UnicodeString& error) const {
  if (i >= plan_->Pictures.size()) return true;
  const TPlanPicture& p = plan_->Pictures[i];
  if (p.Path.empty() || p.IsVideo || p.IsColor) return true;
  // The size every frame draws it at (the element and the scene slots alike).
  const double zoom = MaxZoom(p);
  const TDecoded pic = DecodedPicture(*cache_, p, settings_.Width * zoom, settings_.Height * zoom);
  if (!pic.Surface) error = pic.Error;
  return pic.Surface != nullptr;
}
std::size_t TSlideshowRenderer::VideoDecodeCount() const { return videos_->Decoded(); }

namespace {

struct TDrawContext {
  const TSlideshowPlan& Plan;
  const TRenderSettings& Settings;
  TPictureCache& Cache;
  TVideoCache& Videos;
  TPixelScale Scale;  // of the frame's pixels
};

// Where surface s, or its part r (fractions), goes in the W x H frame in
// the resize mode: scaled by Kx, Ky, the part's pixels from Rx, Ry on at
// Dx, Dy, Dw x Dh in size.
struct TFit {
  double Rx = 0, Ry = 0, Kx = 1, Ky = 1, Dx = 0, Dy = 0, Dw = 0, Dh = 0;
};

TFit FitOf(cairo_surface_t* s, const TRectF& r, Integer resizeMode, int W, int H) {
  TFit f;
  const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  f.Rx = r.Left * sw;
  f.Ry = r.Top * sh;
  const double rw = std::max(1.0, (r.Right - r.Left) * sw), rh = std::max(1.0, (r.Bottom - r.Top) * sh);
  f.Kx = W / rw;
  f.Ky = H / rh;
  switch (resizeMode) {
    case 0:
      break;
    case 3:
      f.Kx = f.Ky = std::max(f.Kx, f.Ky);
      break;
    default:
      f.Kx = f.Ky = std::min(f.Kx, f.Ky);
      break;
  }
  f.Dw = rw * f.Kx;
  f.Dh = rh * f.Ky;
  f.Dx = (W - f.Dw) / 2;
  f.Dy = (H - f.Dh) / 2;
  // A part reaching past the picture (a custom motion's letterboxed frame)
  // shows the background there: only the picture's own pixels are drawn.
  const double x0 = std::max(0.0, f.Rx), x1 = std::min(sw, f.Rx + rw);
  const double y0 = std::max(0.0, f.Ry), y1 = std::min(sh, f.Ry + rh);
  f.Dx += (x0 - f.Rx) * f.Kx;
  f.Dy += (y0 - f.Ry) * f.Ky;
  f.Dw = std::max(0.0, x1 - x0) * f.Kx;
  f.Dh = std::max(0.0, y1 - y0) * f.Ky;
  f.Rx = x0;
  f.Ry = y0;
  return f;
}

// Whole pixels of the frame (its own pixels, which may not be square).
struct TPixelRect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

// The pixels that the fitted surface s covers whole and hides, whatever is
// under them: none when s has transparency.
TPixelRect HiddenBy(cairo_surface_t* s, const TFit& f, int W, int H, const TPixelScale& k) {
  if (cairo_surface_get_content(s) != CAIRO_CONTENT_COLOR) return {};
  return {int(std::ceil(std::max(0.0, f.Dx) * k.X)), int(std::ceil(std::max(0.0, f.Dy) * k.Y)),
          int(std::floor(std::min<double>(W, f.Dx + f.Dw) * k.X)),
          int(std::floor(std::min<double>(H, f.Dy + f.Dh) * k.Y))};
}

void DrawFitted(cairo_t* cr, cairo_surface_t* s, const TFit& f, int W, int H) {
  cairo_save(cr);
  cairo_rectangle(cr, std::max(0.0, f.Dx), std::max(0.0, f.Dy), std::min<double>(W, f.Dw), std::min<double>(H, f.Dh));
  cairo_clip(cr);
  cairo_translate(cr, f.Dx, f.Dy);
  cairo_scale(cr, f.Kx, f.Ky);
  cairo_set_source_surface(cr, s, -f.Rx, -f.Ry);
  cairo_pattern_t* pat = cairo_get_source(cr);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Draws surface s, or its part r (fractions), into the W x H frame in the
// resize mode.
void DrawFitted(cairo_t* cr, cairo_surface_t* s, const TRectF& r, Integer resizeMode, int W, int H) {
  DrawFitted(cr, s, FitOf(s, r, resizeMode, W, H), W, H);
}

// The slideshow's background: its colour, and its picture filling the frame;
// except under hidden, which a picture drawn next covers whole anyway.
bool PaintBackground(cairo_t* cr, const TDrawContext& dc, UnicodeString& error, const TPixelRect& hidden = {}) {
  const int W = dc.Settings.Width, H = dc.Settings.Height;
  TDecoded pic;
  if (!dc.Plan.BackgroundPicture.empty()) {
    pic = dc.Cache.Get(dc.Plan.BackgroundPicture, 0, W, H);
    if (!pic.Surface) {
      error = pic.Error;
      return false;
    }
  }
  cairo_save(cr);
  if (!hidden.Empty()) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, W, H);
    // On whole pixels of the frame, so that the clip stays a plain region.
    const TPixelScale& k = dc.Scale;
    cairo_rectangle(cr, hidden.X0 / k.X, hidden.Y0 / k.Y, (hidden.X1 - hidden.X0) / k.X, (hidden.Y1 - hidden.Y0) / k.Y);
    cairo_clip(cr);
  }
  SetColor(cr, dc.Plan.Background);
  cairo_paint(cr);
  if (pic.Surface) DrawFitted(cr, pic.Surface.get(), TRectF(), 3, W, H);
  cairo_restore(cr);
  return true;
}

// A copy of s turned and flipped as a picture of rotate-flip type rf is.
TSurfacePtr Turned(cairo_surface_t* s, Integer rf) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int quarter = rf & 3;
  const int nw = quarter & 1 ? h : w, nh = quarter & 1 ? w : h;
  CairoSurfacePtr out(cairo_image_surface_create(cairo_image_surface_get_format(s), nw, nh));
  if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  CairoPtr cr(cairo_create(out.get()));
  if (rf >= 4) {  // the flip applies after the turn
    cairo_translate(cr.get(), nw, 0);
    cairo_scale(cr.get(), -1, 1);
  }
  cairo_translate(cr.get(), nw / 2.0, nh / 2.0);
  cairo_rotate(cr.get(), quarter * M_PI / 2);
  cairo_translate(cr.get(), -w / 2.0, -h / 2.0);
  cairo_set_source_surface(cr.get(), s, 0, 0);
  cairo_paint(cr.get());
  return TSurfacePtr(std::move(out));
}

// Draws one element of the main track over the whole frame.
bool DrawElement(cairo_t* cr, const TDrawContext& dc, const TPlanPicture& p, TMediaTime t, UnicodeString& error) {
  const int W = dc.Settings.Width, H = dc.Settings.Height;
  if ((p.IsColor || p.Path.empty()) && !PaintBackground(cr, dc, error)) return false;
  cairo_save(cr);
  if (p.IsColor) {
    // The pixel module's fill (laid out in fractions of the picture), drawn
    // once on the frame's own pixels.
    CairoSurfacePtr fill = SurfaceLike(cairo_get_target(cr), CAIRO_FORMAT_ARGB32);
    if (!fill) {
      cairo_restore(cr);
      error = u"Out of memory for a blank slide";
      return false;
    }
    cairo_surface_flush(fill.get());
    filters::TPixelBuffer buffer;
    buffer.Data = cairo_image_surface_get_data(fill.get());
    buffer.Width = cairo_image_surface_get_width(fill.get());
    buffer.Height = cairo_image_surface_get_height(fill.get());
    buffer.Stride = cairo_image_surface_get_stride(fill.get());
    filters::FillBlankPicture(p.Color | 0xFF000000u, p.Color2 | 0xFF000000u, p.Color3 | 0xFF000000u,
                              p.GradientDirection, p.FillType, buffer);
    cairo_surface_mark_dirty(fill.get());
    cairo_set_source_surface(cr, fill.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
  }
  if (p.Scene) {
    // The motion's rectangle of the scene fills the frame.
    const TRectF r = MotionRect(p, t, double(W) / H, double(W) / H);
    const double rw = std::max(0.01, r.Right - r.Left), rh = std::max(0.01, r.Bottom - r.Top);
    cairo_scale(cr, 1 / rw, 1 / rh);
    cairo_translate(cr, -r.Left * W, -r.Top * H);
    TPlanScene scene;
    scene.Start = p.Start;
    scene.Stop = p.Stop;
    scene.Scene = p.Scene;
    DrawPlanScene(scene, t, cr, W, H, {});
  }
  if (p.Path.empty()) {
    cairo_restore(cr);
    return true;
  }
  if (p.IsVideo) {
    // The part of the file the element shows: from its start, as long as
    // it lasts (or its loop's period).
    const media::TPictureStretch use{p.ClipStart, p.ClipStart + (p.Period > 0 ? p.Period : p.Stop - p.Start)};
    TSurfacePtr shot =
        dc.Videos.Get(p.Path, p.ClipStart + RepeatTime(t, p.Start, p.Period), error, &use, p.PicturesEnd);
    // Filters see the picture as shown (cropped and turned), as the editors do.
    const bool filtered = filters::AnyOn(p.Filters);
    if (shot && (p.HasCrop || filtered)) shot = CroppedCopy(shot.get(), p.HasCrop ? p.Crop : TRectF());
    if (shot && p.RotateFlip > 0) shot = Turned(shot.get(), p.RotateFlip);
    if (shot && filtered) ApplyVideoFilters(shot.get(), p.Filters);
    if (!shot) {
      if (error.empty()) error = u"Out of memory for the video " + p.Path;
      cairo_restore(cr);
      return false;
    }
    const TFit fit = FitOf(shot.get(), MotionRect(p, t, AspectOf(shot.get()), double(W) / H), dc.Settings.ResizeMode, W, H);
    const bool ok = PaintBackground(cr, dc, error, HiddenBy(shot.get(), fit, W, H, dc.Scale));
    if (ok) DrawFitted(cr, shot.get(), fit, W, H);
    cairo_restore(cr);
    return ok;
  }
  const double zoom = MaxZoom(p);
  TDecoded pic = ShownPicture(dc.Cache, p, W * zoom, H * zoom);
  if (!pic.Surface) {
    error = pic.Error;
    cairo_restore(cr);
    return false;
  }
  const TFit fit =
      FitOf(pic.Surface.get(), MotionRect(p, t, AspectOf(pic.Surface.get()), double(W) / H), dc.Settings.ResizeMode, W, H);
  const bool ok = PaintBackground(cr, dc, error, HiddenBy(pic.Surface.get(), fit, W, H, dc.Scale));
  if (ok) DrawFitted(cr, pic.Surface.get(), fit, W, H);
  cairo_restore(cr);
  return ok;
}

// The drawing thread's own surface number i (0 or 1), with the frame's
// pixels and scale, for the two pictures of a transition; null when out of
// memory. Contents are left from the last use.
cairo_surface_t* TransitionSurface(int i, cairo_surface_t* frame) {
  thread_local CairoSurfacePtr own[2];
  CairoSurfacePtr& s = own[i];
  const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
  if (s && (cairo_image_surface_get_width(s.get()) != w || cairo_image_surface_get_height(s.get()) != h)) s.reset();
  if (!s) s = SurfaceLike(frame, CAIRO_FORMAT_RGB24);
  // The same pixels may serve frames of another layout (an inset's).
  const TPixelScale k = PixelScaleOf(frame);
  if (s && (PixelScaleOf(s.get()).X != k.X || PixelScaleOf(s.get()).Y != k.Y))
    cairo_surface_set_device_scale(s.get(), k.X, k.Y);
  return s.get();
}

bool DrawOverlay(cairo_t* cr, const TDrawContext& dc, const TPlanOverlay& o, UnicodeString& error) {
  const int W = dc.Settings.Width, H = dc.Settings.Height;
  TDecoded pic = dc.Cache.Get(o.Path, 0, W, H);
  if (!pic.Surface) {
    error = pic.Error;
    return false;
  }
  cairo_surface_t* s = pic.Surface.get();
  const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  const double alpha = std::clamp(o.Alpha, 0.0, 1.0);
  cairo_save(cr);
  if (o.FullFrame) {
    cairo_scale(cr, W / sw, H / sh);
  } else {
    const double kx = W / 800.0, ky = H / 600.0;
    const double w = (o.Width > 0 ? o.Width : sw) * kx, h = (o.Height > 0 ? o.Height : sh) * ky;
    cairo_translate(cr, o.X * kx, o.Y * ky);
    cairo_rotate(cr, o.Rotation * M_PI / 180);
    cairo_scale(cr, w / sw, h / sh);
    cairo_translate(cr, -sw / 2, -sh / 2);
  }
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  return true;
}

}  // namespace

bool TSlideshowRenderer::Render(TMediaTime t, TFrame& frame, UnicodeString& error) const {
  const int W = settings_.Width, H = settings_.Height;
  const int PW = settings_.PixelWidth > 0 ? settings_.PixelWidth : W;
  const int PH = settings_.PixelHeight > 0 ? settings_.PixelHeight : H;
  if (W <= 0 || H <= 0 || PW <= 0 || PH <= 0) {
    error = u"Bad frame size";
    return false;
  }
  frame.Width = PW;
  frame.Height = PH;
  frame.ShownWidth = W;
  frame.ShownHeight = H;
  frame.Time = t;
  // Not cleared: every way below paints the whole frame opaque first (the
  // background, or black under a transition), and a cleared 1080p frame is
  // an 8 MB write of its own.
  frame.Pixels.resize(std::size_t(PW) * std::size_t(PH));
  CairoSurfacePtr target(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame.Pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, PW, PH, PW * 4));
  // Everything below draws in layout units; the scale puts it on the
  // frame's own pixels.
  const TPixelScale scale{double(PW) / W, double(PH) / H};
  if (!scale.Square()) cairo_surface_set_device_scale(target.get(), scale.X, scale.Y);
  CairoPtr cr(cairo_create(target.get()));
  const TDrawContext dc{*plan_, settings_, *cache_, *videos_, scale};

  // The element covering t (the later one where two overlap).
  const auto& pics = plan_->Pictures;
  int cur = -1;
  for (int i = int(pics.size()) - 1; i >= 0; --i)
    if (pics[i].Start <= t && t < pics[i].Stop) {
      cur = i;
      break;
    }
  bool ok = true;
  if (cur < 0) {
    ok = PaintBackground(cr.get(), dc, error);
  } else {
    const TPlanPicture& p = pics[cur];
    if (cur > 0 && p.HasTransition && t < p.Start + p.LeadIn) {
      const double progress = double(t - p.Start) / double(p.LeadIn);
      const TPlanPicture& before = pics[cur - 1];
      // Past its end the picture before holds its last frame.
      const TMediaTime beforeAt = std::min(t, std::max(before.Start, before.Stop - 1));
      // A cross-fade paints the old picture straight onto the frame, whole,
      // and the new one over it: a surface and a frame's copy fewer. Other
      // transitions take both from surfaces of their own and may leave
      // parts of the frame black.
      const bool fade = p.Transition == TTransitionKind::CrossFade;
      if (!fade) std::fill(frame.Pixels.begin(), frame.Pixels.end(), 0xFF000000u);
      // Both pictures are painted over whole (the background first), so
      // the thread's surfaces of the frame's size serve frame after frame.
      cairo_surface_t* a = fade ? nullptr : TransitionSurface(0, target.get());
      cairo_surface_t* b = TransitionSurface(1, target.get());
      if ((!fade && !a) || !b) {
        error = u"Out of memory for a transition";
        return false;
      }
      {
        CairoPtr ca(a ? cairo_create(a) : nullptr);
        CairoPtr cb(cairo_create(b));
        ok = DrawElement(fade ? cr.get() : ca.get(), dc, before, beforeAt, error) && DrawElement(cb.get(), dc, p, t, error);
      }
      if (ok) ComposeTransition(cr.get(), p, a, b, progress, W, H);
    } else {
      ok = DrawElement(cr.get(), dc, p, t, error);
    }
  }
  for (const auto& s : plan_->Scenes) {
    if (!ok || t < s.Start || t >= s.Stop) continue;
    std::vector<TDecoded> held;  // keeps the photos alive while drawn
    std::vector<cairo_surface_t*> photos;
    std::vector<TScenePart> parts;  // each photo's pan and zoom inside its slot
    for (Integer k : s.Photos) {
      const double zoom = k >= 0 ? MaxZoom(pics[k]) : 1.0;
      held.push_back(k >= 0 ? ShownPicture(*cache_, pics[k], W * zoom, H * zoom) : TDecoded());
      if (k >= 0 && !held.back().Surface) {
        error = held.back().Error;
        ok = false;
      }
      photos.push_back(held.back().Surface.get());
      // A slot's frame is the photo itself.
      const double aspect = held.back().Surface ? AspectOf(held.back().Surface.get()) : 1.0;
      const TRectF r = k >= 0 ? MotionRect(pics[k], t, aspect, aspect) : TRectF();
      parts.push_back({r.Left, r.Top, r.Right, r.Bottom});
    }
    if (ok) DrawPlanScene(s, t, cr.get(), W, H, photos, parts);
  }
  if (ok && !plan_->Insets.empty()) ok = DrawInsets(cr.get(), t, error);
  for (const auto& o : plan_->Overlays)
    if (ok && o.Start <= t && t < o.Stop) ok = DrawOverlay(cr.get(), dc, o, error);
  if (ok)
    for (const auto& c : plan_->Captions)
      if (c.Start <= t && t < c.Stop) DrawCaption(cr.get(), c, t, W, H);
  cairo_surface_flush(target.get());
  return ok;
}

}  // namespace render
