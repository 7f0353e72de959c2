#include "companions/Render/SlideshowRender.h"

#include <cairo.h>
#include <dlfcn.h>
#include <pango/pangocairo.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Common/VCLComponents/KXControls/KXxmldom.h"
#include "companions/include/EditService_TLB.h"
#include "core/WideFileUtils.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"

namespace render {

// ---- Transitions by catalogue id --------------------------------------------------------

namespace {

struct TTransitionEntry {
  const char16_t* Id;
  TTransitionKind Kind;
  Integer Direction;
};

// The catalogue's ids (data/Resource/Transitions.xml) and how each is drawn;
// the 3D ones have no drawing of their own yet and cross-fade.
const TTransitionEntry kTransitions[] = {
    {u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}", TTransitionKind::CrossFade, 0},     // Fade
    {u"{BDE78A2A-F416-59A5-B37D-EC4F2A2FE591}", TTransitionKind::CrossFade, 0},     // Dissolve
    {u"{7747603C-221E-5927-99AA-69E06FC1E495}", TTransitionKind::FlashWhite, 0},    // Flash White
    {u"{9A4EBCBB-5864-5DEC-A18C-7F1C81549F8A}", TTransitionKind::ThroughBlack, 0},  // Fade Through Black
    {u"{9E3BF376-E6DB-5941-B0CA-1B49C71FDAAE}", TTransitionKind::Wipe, 0},          // Wipe Left
    {u"{7645A3EF-7237-54B7-9476-69DAC7887DBE}", TTransitionKind::Wipe, 2},          // Wipe Right
    {u"{F46A4189-1DE9-5628-ACD4-DEF29F1A4738}", TTransitionKind::Wipe, 1},          // Wipe Up
    {u"{D09D1FB0-8826-5D94-8454-3E07613FA44E}", TTransitionKind::Wipe, 3},          // Wipe Down
    {u"{66315626-FEA8-5B92-9B63-16753018A1AF}", TTransitionKind::Clock, 0},         // Clock Wipe
    {u"{5ADC096E-393A-54C5-B0F3-F9A1D8814C30}", TTransitionKind::Iris, 0},          // Iris Circle
    {u"{870E0C45-E870-5DE5-8FF0-A88DD0068EC1}", TTransitionKind::SlideIn, 0},       // Slide In
    {u"{DB6ABEAD-B08F-53AB-BB8C-2136B1363AFB}", TTransitionKind::SlideOut, 0},      // Slide Out
    {u"{F7E08B62-09AF-596A-85E5-92238BB151DE}", TTransitionKind::Push, 0},          // Push
    {u"{8678B390-EA1B-5E23-9222-6C7B2CCA6B84}", TTransitionKind::SplitOpen, 0},     // Split Open
    {u"{77D1CD12-5FBE-5A66-A699-CF86BE4AF981}", TTransitionKind::SplitClose, 0},    // Split Close
};

UnicodeString UpperId(const UnicodeString& id) {
  UnicodeString s = id;
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

}  // namespace

TTransitionKind TransitionKindOf(const UnicodeString& id, Integer* direction) {
  const UnicodeString key = UpperId(id);
  for (const auto& e : kTransitions)
    if (key == e.Id) {
      if (direction) *direction = e.Direction;
      return e.Kind;
    }
  if (direction) *direction = 0;
  return TTransitionKind::CrossFade;
}

// ---- Plan ----------------------------------------------------------------------------------

namespace {

// Preset motions: the rectangle at the element's start and at its stop.
const TRectF kPresetMotions[][2] = {
    {{0, 0, 1, 1}, {0.15, 0.15, 0.85, 0.85}},      // zoom in to the centre
    {{0.15, 0.15, 0.85, 0.85}, {0, 0, 1, 1}},      // zoom out from the centre
    {{0, 0.1, 0.8, 0.9}, {0.2, 0.1, 1, 0.9}},      // pan left to right
    {{0.2, 0.1, 1, 0.9}, {0, 0.1, 0.8, 0.9}},      // pan right to left
    {{0.1, 0, 0.9, 0.8}, {0.1, 0.2, 0.9, 1}},      // pan top to bottom
    {{0.1, 0.2, 0.9, 1}, {0.1, 0, 0.9, 0.8}},      // pan bottom to top
    {{0, 0, 1, 1}, {0, 0, 0.7, 0.7}},              // zoom in to the top left
    {{0, 0, 1, 1}, {0.3, 0.3, 1, 1}},              // zoom in to the bottom right
};
constexpr int kPresetMotionCount = int(sizeof kPresetMotions / sizeof kPresetMotions[0]);

template <class I>
TComPtr<I> AsI(IUnknown* obj) {
  TComPtr<I> r;
  if (obj) obj->QueryInterface(I::InterfaceId, r.PutVoid());
  return r;
}

TComPtr<ITimelineTrack> TrackOf(ITimeline* show, HRESULT (ITimeline::*group)(ITrackGroup**), Integer index) {
  TComPtr<ITrackGroup> g;
  TComPtr<ITimelineTrack> t;
  if (SUCCEEDED((show->*group)(g.Put())) && g) g->GetTrack(index, t.Put());
  return t;
}

Integer TrackCount(ITimeline* show, HRESULT (ITimeline::*group)(ITrackGroup**)) {
  TComPtr<ITrackGroup> g;
  Integer n = 0;
  if (SUCCEEDED((show->*group)(g.Put())) && g) g->GetTrackCount(&n);
  return n;
}

// The caption effects met while a plan is read, each loaded once.
struct TCaptionEffects {
  UnicodeString Folder;
  std::map<UnicodeString, std::shared_ptr<const TScene>> Loaded;

  // The scene an effect XML names; null when there is none to draw.
  std::shared_ptr<const TScene> Find(const UnicodeString& xml) {
    if (xml.empty() || Folder.empty()) return nullptr;
    UnicodeString name;
    try {
      IXMLDocumentPtr document = LoadXmlFromString(xml);
      IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
      if (!root || root->GetNodeName() != u"effect") return nullptr;
      name = root->GetAttribute(u"name");
    } catch (const Exception&) {
      return nullptr;
    }
    // A plain file name only: the project file must not point the
    // renderer at any other file.
    if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"/\\:") != UnicodeString::npos)
      return nullptr;
    auto found = Loaded.find(name);
    if (found != Loaded.end()) return found->second;
    std::shared_ptr<const TScene> scene;
    auto loaded = std::make_shared<TScene>();
    UnicodeString why;
    const UnicodeString path = Folder + name + u".swf";
    if (WideFileExists(path) && LoadScene(path, *loaded, why) && loaded->Root == u"caption" && loaded->Duration > 0)
      for (const TSceneLayer& layer : loaded->Layers)
        if (layer.Kind == TSceneLayerKind::Text) {
          scene = loaded;
          break;
        }
    Loaded.emplace(name, scene);
    return scene;
  }
};

bool ReadCaption(ISubtitle* s, TMediaTime start, TMediaTime stop, TPlanCaption& c, TCaptionEffects& effects) {
  WideString text;
  s->GetText(&text);
  if (text.empty() || stop <= start) return false;
  c.Start = start;
  c.Stop = stop;
  c.Text = text;
  s->GetFontName(&c.FontName);
  s->GetFontSize(&c.FontSize);
  s->GetFontStyle(&c.FontStyle);
  s->GetFontColor(&c.Color);
  s->GetAlignment(&c.Alignment);
  WordBool shadow = WordFalse;
  s->GetShadow(&shadow);
  c.Shadow = shadow != 0;
  s->GetShadowColor(&c.ShadowColor);
  s->GetShadowOpacity(&c.ShadowOpacity);
  c.ShadowOpacity = std::clamp(c.ShadowOpacity, Integer(0), Integer(100));
  s->GetShadowBlur(&c.ShadowBlur);
  c.ShadowBlur = std::clamp(c.ShadowBlur, Integer(0), Integer(50));
  s->GetShadowAngle(&c.ShadowAngle);
  s->GetShadowDistance(&c.ShadowDistance);
  c.ShadowDistance = std::clamp(c.ShadowDistance, Integer(0), Integer(100));
  WordBool glow = WordFalse;
  s->GetDisplayFlag(&glow);
  c.Glow = glow != 0;
  s->GetHalationColor(&c.GlowColor);
  s->GetDisplayValue(&c.GlowWidth);
  c.GlowWidth = std::clamp(c.GlowWidth, Integer(0), Integer(50));
  WideString effect;
  s->GetEffect(&effect);
  c.Effect = effects.Find(effect);
  Integer aspect = 2;
  s->GetPosition(&aspect, &c.X, &c.Y);
  c.SpaceHeight = aspect == 3 ? 450 : 600;
  return true;
}

bool ReadPicture(ITimelineObj* e, double mainVolume, TSlideshowPlan& plan, UnicodeString& error,
                 TCaptionEffects& effects) {
  TPlanPicture p;
  e->GetTimes(&p.Start, &p.Stop);
  if (auto color = AsI<IColorMedia>(e)) {
    color->GetColors(&p.Color, &p.Color2, &p.Color3, &p.GradientDirection);
    color->GetFillType(&p.FillType);
    p.IsColor = true;
  } else if (auto photo = AsI<IPhoto>(e)) {
    WideString path;
    photo->GetSourcePicture(&path);
    if (path.empty()) photo->GetImagePath(&path);
    if (path.empty())
      if (auto media = AsI<IAVMedia>(e)) media->GetFileName(&path);
    if (path.empty() || !WideFileExists(path)) {
      error = u"Picture file not found: " + path;
      return false;
    }
    p.Path = path;
    photo->GetOrientation(&p.RotateFlip);
    if (p.RotateFlip < 0 || p.RotateFlip > 7) p.RotateFlip = 0;
    TComPtr<ISubtitle> caption;
    photo->GetCaption(caption.Put());
    TPlanCaption c;
    if (caption && ReadCaption(caption.Get(), p.Start, p.Stop, c, effects)) plan.Captions.push_back(c);
  } else if (auto video = AsI<IVideo>(e)) {
    WideString path;
    if (auto media = AsI<IAVMedia>(e)) media->GetFileName(&path);
    if (path.empty() || !WideFileExists(path)) {
      error = u"Video file not found: " + path;
      return false;
    }
    p.Path = path;
    p.IsVideo = true;
    e->GetClipStart(&p.ClipStart);
    video->GetRotateFlip(&p.RotateFlip);
    if (p.RotateFlip < 0 || p.RotateFlip > 7) p.RotateFlip = 0;
    // The clip's own sound, at the main track's volume.
    TComPtr<IAudio> sound;
    video->GetAudio(sound.Put());
    if (sound && mainVolume > 0) {
      TPlanAudio a;
      a.Start = p.Start;
      a.Stop = p.Stop;
      a.TrimIn = p.ClipStart;
      a.Path = path;
      Integer v = 100;
      WordBool mute = WordFalse, fin = WordFalse, fout = WordFalse;
      sound->GetVolume(&v);
      sound->GetMute(&mute);
      sound->GetFadeIn(&fin);
      sound->GetFadeOut(&fout);
      if (fin) sound->GetFadeInLength(&a.FadeIn);
      if (fout) sound->GetFadeOutLength(&a.FadeOut);
      a.Volume = mute ? 0.0 : mainVolume * v / 100.0;
      if (a.Volume > 0 && a.Stop > a.Start) plan.Audio.push_back(a);
    }
  }
  // Anything else on the main track shows the background (no path).
  if (auto motion = AsI<IMotion>(e)) {
    WordBool on = WordFalse, custom = WordFalse;
    motion->HasMotion(&on);
    motion->IsCustom(&custom);
    if (on) {
      if (custom) {
        TCustomMotionConfig config;
        motion->GetCustomMotion(&config);
        for (Integer i = 0; i < std::min<Integer>(config.Count, 8); ++i) {
          const float* k = config.Keys[i];
          if (k[2] > k[0] && k[3] > k[1]) p.Motion.push_back({k[0], k[1], k[2], k[3]});
        }
      } else {
        Integer preset = 0;
        motion->GetPresetIndex(&preset);
        if (preset < 0) preset = 0;
        p.Motion = {kPresetMotions[preset % kPresetMotionCount][0], kPresetMotions[preset % kPresetMotionCount][1]};
      }
    }
  }
  if (auto tr = AsI<ITransition>(e)) {
    WordBool on = WordFalse;
    tr->HasTransition(&on);
    TMediaTime lead = 0;
    tr->GetLeadIn(&lead);
    if (on && lead > 0) {
      WideString id;
      tr->GetTransitionID(&id);
      Integer rotation = 0;
      tr->GetRotation(&rotation);
      p.HasTransition = true;
      p.LeadIn = lead;
      p.Transition = TransitionKindOf(id, &p.Direction);
      p.Direction = (p.Direction + std::clamp<Integer>(rotation, 0, 3)) % 4;
    }
  }
  plan.Pictures.push_back(std::move(p));
  return true;
}

}  // namespace

UnicodeString DefaultCaptionEffectFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&DefaultCaptionEffectFolder), &info) || !info.dli_fname) return UnicodeString();
  char* real = ::realpath(info.dli_fname, nullptr);
  if (!real) return UnicodeString();
  UnicodeString path = UTF8ToString(real);
  std::free(real);
  return WideExtractFilePath(path) + u"Resource/CaptionEffects/";
}

bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error) {
  return BuildPlan(source, plan, error, DefaultCaptionEffectFolder());
}

bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, const UnicodeString& captionEffects) {
  plan = TSlideshowPlan();
  TCaptionEffects effects;
  effects.Folder = captionEffects;
  if (!effects.Folder.empty() && effects.Folder.back() != u'/') effects.Folder += u'/';
  auto show = AsI<ITimeline>(source);
  if (!show) {
    error = u"The source is not a slideshow";
    return false;
  }
  show->GetDuration(&plan.Duration);
  show->GetBackgroundColor(&plan.Background);
  plan.Background |= 0xFF000000u;
  WordBool isPicture = WordFalse;
  show->GetBackgroundIsPicture(&isPicture);
  if (isPicture) {
    WideString path;
    show->GetBackgroundPicture(&path);
    if (!path.empty() && !WideFileExists(path)) {
      error = u"Background picture not found: " + path;
      return false;
    }
    plan.BackgroundPicture = path;
  }

  // Main track: the media in play order (the photos of the styles in a
  // standard project).
  auto main = TrackOf(show.Get(), &ITimeline::GetMainGroup, 0);
  if (main) {
    TComPtr<IMediaList> list;
    double mainVolume = 1.0;
    if (auto mt = main.As<IMainTrack>()) {
      mt->GetMediaList(list.Put());
      Integer v = 100;
      mt->GetVolume(&v);
      mainVolume = v / 100.0;
    }
    Integer n = 0;
    if (list) list->GetCount(&n); else main->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      if (list) list->GetItem(i, e.Put()); else main->GetItem(i, e.Put());
      if (e && !ReadPicture(e.Get(), mainVolume, plan, error, effects)) return false;
    }
  }
  std::stable_sort(plan.Pictures.begin(), plan.Pictures.end(),
                   [](const TPlanPicture& a, const TPlanPicture& b) { return a.Start < b.Start; });

  // Overlays: effects (track 0), then clip art (track 1).
  for (Integer t = 0; t < 2; ++t) {
    auto track = TrackOf(show.Get(), &ITimeline::GetOverlayGroup, t);
    Integer n = 0;
    if (track) track->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      track->GetItem(i, e.Put());
      if (!e || IsSceneOverlay(e.Get())) continue;  // scenes: ReadPlanScenes
      TPlanOverlay o;
      e->GetTimes(&o.Start, &o.Stop);
      WideString path;
      if (auto art = AsI<IFlashClipArt>(e.Get())) {
        art->GetPreviewPicture(&path);
        Integer w = 0, h = 0;
        double sx = 1, sy = 1;
        art->GetNaturalSize(&w, &h);
        art->GetX(&o.X);
        art->GetY(&o.Y);
        art->GetScaleX(&sx);
        art->GetScaleY(&sy);
        art->GetRotation(&o.Rotation);
        art->GetAlpha(&o.Alpha);
        o.Width = w * sx;
        o.Height = h * sy;
      } else if (auto effect = AsI<IFlashEffect>(e.Get())) {
        effect->GetPreviewPicture(&path);
        effect->GetAlpha(&o.Alpha);
        o.FullFrame = true;
      } else {
        continue;
      }
      if (path.empty() || o.Stop <= o.Start || o.Alpha <= 0) continue;
      if (!WideFileExists(path)) {
        error = u"Picture file not found: " + path;
        return false;
      }
      o.Path = path;
      plan.Overlays.push_back(o);
    }
  }

  if (!ReadPlanScenes(source, plan, error)) return false;

  // Subtitle tracks.
  const Integer subtitleTracks = TrackCount(show.Get(), &ITimeline::GetSubtitleGroup);
  for (Integer t = 0; t < subtitleTracks; ++t) {
    auto track = TrackOf(show.Get(), &ITimeline::GetSubtitleGroup, t);
    Integer n = 0;
    if (track) track->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      track->GetItem(i, e.Put());
      auto s = AsI<ISubtitle>(e.Get());
      if (!s) continue;
      TMediaTime a = 0, b = 0;
      e->GetTimes(&a, &b);
      TPlanCaption c;
      if (ReadCaption(s.Get(), a, b, c, effects)) plan.Captions.push_back(c);
    }
  }

  // Sound: music, recorded voice, preset audio.
  const Integer audioTracks = TrackCount(show.Get(), &ITimeline::GetAudioGroup);
  for (Integer t = 0; t < audioTracks; ++t) {
    auto track = TrackOf(show.Get(), &ITimeline::GetAudioGroup, t);
    if (!track) continue;
    double trackVolume = 1.0;
    if (auto at = track.As<IAudioTrack>()) {
      Integer v = 100;
      WordBool mute = WordFalse;
      at->GetVolume(&v);
      at->GetMute(&mute);
      trackVolume = mute ? 0.0 : v / 100.0;
    }
    Integer n = 0;
    track->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      track->GetItem(i, e.Put());
      auto media = AsI<IAVMedia>(e.Get());
      if (!media) continue;
      TPlanAudio a;
      e->GetTimes(&a.Start, &a.Stop);
      media->GetTrimIn(&a.TrimIn);
      media->GetFileName(&a.Path);
      a.Volume = trackVolume;
      if (auto au = AsI<IAudio>(e.Get())) {
        Integer v = 100;
        WordBool mute = WordFalse, fin = WordFalse, fout = WordFalse;
        au->GetVolume(&v);
        au->GetMute(&mute);
        au->GetFadeIn(&fin);
        au->GetFadeOut(&fout);
        if (fin) au->GetFadeInLength(&a.FadeIn);
        if (fout) au->GetFadeOutLength(&a.FadeOut);
        a.Volume *= mute ? 0.0 : v / 100.0;
      }
      if (a.Path.empty() || a.Stop <= a.Start || a.Volume <= 0) continue;
      if (!WideFileExists(a.Path)) {
        error = u"Sound file not found: " + a.Path;
        return false;
      }
      plan.Audio.push_back(a);
    }
  }
  return true;
}

TMediaTime FrameTime(TMediaTime first, Int64 index, Int64 rateNum, Int64 rateDen) {
  // index * den / num seconds, in 100-ns units, without overflow for long runs.
  const __int128 units = __int128(index) * rateDen * MediaTimeUnitsPerSecond / rateNum;
  return first + TMediaTime(units);
}

// ---- Picture cache ----------------------------------------------------------------------

namespace {

struct TSurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using TSurfacePtr = std::shared_ptr<cairo_surface_t>;

struct TDecoded {
  TSurfacePtr Surface;
  UnicodeString Error;
  std::size_t Bytes = 0;
};

bool SwapsSides(Integer rotateFlip) { return rotateFlip == 1 || rotateFlip == 3 || rotateFlip == 5 || rotateFlip == 7; }

// The turn and flip that shows a picture upright by the orientation its
// file records (EXIF 1 to 8); 0 when it records none.
Integer FileRotateFlip(GpImage* image) {
  std::uint32_t size = 0;
  if (GdipGetPropertyItemSize(image, PropertyTagOrientation, &size) != Ok || size < sizeof(PropertyItem)) return 0;
  std::vector<std::uint8_t> block(size);
  auto* item = reinterpret_cast<PropertyItem*>(block.data());
  if (GdipGetPropertyItem(image, PropertyTagOrientation, size, item) != Ok || !item->value || item->length < 2)
    return 0;
  std::uint16_t orientation = 0;
  std::memcpy(&orientation, item->value, 2);
  switch (orientation) {
    case 2: return RotateNoneFlipX;
    case 3: return Rotate180FlipNone;
    case 4: return Rotate180FlipX;
    case 5: return Rotate90FlipX;
    case 6: return Rotate90FlipNone;
    case 7: return Rotate270FlipX;
    case 8: return Rotate270FlipNone;
    default: return RotateNoneFlipNone;
  }
}

TDecoded DecodePicture(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH) {
  TDecoded r;
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(path.c_str(), &image) != Ok || !image) {
    r.Error = u"Cannot read the picture " + path;
    return r;
  }
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  // First upright as the file says, then the photo's own turn and flip.
  const Integer fileRotateFlip = FileRotateFlip(image);
  if (SwapsSides(fileRotateFlip) != SwapsSides(rotateFlip)) std::swap(needW, needH);
  if (w > 0 && h > 0 && needW > 0 && needH > 0) {
    // Large pictures (JPEG: scaled while decoding) only as large as needed.
    const double scale = std::min(1.0, std::max(double(needW) / w, double(needH) / h));
    const auto tw = std::uint32_t(std::max(1.0, std::ceil(w * scale)));
    const auto th = std::uint32_t(std::max(1.0, std::ceil(h * scale)));
    if (tw < w || th < h) {
      GpImage* thumb = nullptr;
      if (GdipGetImageThumbnail(image, tw, th, &thumb, nullptr, nullptr) == Ok && thumb) {
        GdipDisposeImage(image);
        image = thumb;
      }
    }
  }
  if (fileRotateFlip != 0) GdipImageRotateFlip(image, RotateFlipType(fileRotateFlip));
  if (rotateFlip != 0) GdipImageRotateFlip(image, RotateFlipType(rotateFlip));
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  BitmapData data{};
  GpRect rect{0, 0, std::int32_t(w), std::int32_t(h)};
  if (w == 0 || h == 0 ||
      GdipBitmapLockBits(image, &rect, ImageLockModeRead, PixelFormat32bppPARGB, &data) != Ok) {
    GdipDisposeImage(image);
    r.Error = u"Cannot decode the picture " + path;
    return r;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int dstStride = cairo_image_surface_get_stride(s);
    for (std::uint32_t y = 0; y < h; ++y)
      std::memcpy(dst + std::size_t(y) * dstStride, static_cast<const unsigned char*>(data.Scan0) + std::ptrdiff_t(y) * data.Stride,
                  std::size_t(w) * 4);
    cairo_surface_mark_dirty(s);
    r.Surface = TSurfacePtr(s, TSurfaceDeleter());
    r.Bytes = std::size_t(dstStride) * h;
  } else {
    cairo_surface_destroy(s);
    r.Error = u"Out of memory for the picture " + path;
  }
  GdipBitmapUnlockBits(image, &data);
  GdipDisposeImage(image);
  return r;
}

}  // namespace

// Decoded pictures by file, turn and size; each decoded once by the first
// thread that asks, the others wait for it. Least recently used pictures go
// when the byte limit is passed.
class TPictureCache {
public:
  explicit TPictureCache(std::size_t limit) : limit_(limit) {}

  TDecoded Get(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH) {
    const std::u16string key = path + u'|' + char16_t(u'0' + rotateFlip) + u'|' +
                               UTF8ToString(std::to_string(needW) + "x" + std::to_string(needH));
    std::shared_future<TDecoded> future;
    std::promise<TDecoded> promise;
    bool mine = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(key);
      if (it != entries_.end()) {
        lru_.splice(lru_.end(), lru_, it->second.Position);
        future = it->second.Future;
      } else {
        future = promise.get_future().share();
        lru_.push_back(key);
        entries_[key] = TEntry{future, std::prev(lru_.end()), 0};
        mine = true;
        ++decodes_;
      }
    }
    if (mine) {
      TDecoded d = DecodePicture(path, rotateFlip, needW, needH);
      const std::size_t bytes = d.Bytes;
      promise.set_value(std::move(d));
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = entries_.find(key);
      if (it != entries_.end()) {
        it->second.Bytes = bytes;
        bytes_ += bytes;
      }
      Trim(key);
    }
    return future.get();
  }

  std::size_t Decodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodes_;
  }

private:
  struct TEntry {
    std::shared_future<TDecoded> Future;
    std::list<std::u16string>::iterator Position;
    std::size_t Bytes;
  };

  void Trim(const std::u16string& keep) {
    while (bytes_ > limit_ && !lru_.empty()) {
      auto victim = std::find_if(lru_.begin(), lru_.end(), [&](const std::u16string& k) {
        const TEntry& e = entries_.at(k);
        return k != keep && e.Bytes > 0;
      });
      if (victim == lru_.end()) break;
      bytes_ -= entries_.at(*victim).Bytes;
      entries_.erase(*victim);
      lru_.erase(victim);
    }
  }

  mutable std::mutex mutex_;
  std::map<std::u16string, TEntry> entries_;
  std::list<std::u16string> lru_;
  std::size_t bytes_ = 0;
  std::size_t limit_;
  std::size_t decodes_ = 0;
};


// ---- Video clips ----------------------------------------------------------------------

namespace {

// One video file: a decoder that moves forward through the file, and the
// frames decoded last (as drawable surfaces, at most the frame's size), so
// that threads asking for nearby times in any order are served without
// seeking back.
class TVideoSource {
public:
  TVideoSource(UnicodeString path, int maxW, int maxH) : path_(std::move(path)), maxW_(maxW), maxH_(maxH) {}
  ~TVideoSource() {
    if (sws_) sws_freeContext(sws_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
    if (codec_) avcodec_free_context(&codec_);
    if (format_) avformat_close_input(&format_);
  }

  // The frame shown at time (from the file's start); the last frame past the end.
  TSurfacePtr Get(TMediaTime time, UnicodeString& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!format_ && !Open(error)) return nullptr;
    if (TSurfacePtr s = FromRing(time)) return s;
    const bool ahead = !ring_.empty() && time >= ring_.front().Time && time < decodedTo_ + 2 * MediaTimeUnitsPerSecond;
    if (!ahead) {
      // Jump: seek to the key frame before the time and decode from there.
      const AVRational tb = format_->streams[stream_]->time_base;
      av_seek_frame(format_, stream_, av_rescale_q(time, AVRational{1, int(MediaTimeUnitsPerSecond)}, tb),
                    AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(codec_);
      ring_.clear();
      eof_ = false;
      decodedTo_ = -1;
    }
    while (!eof_ && decodedTo_ <= time)
      if (!DecodeOne(error)) return nullptr;
    if (TSurfacePtr s = FromRing(time)) return s;
    if (!ring_.empty()) return ring_.back().Surface;
    error = u"No picture in the video " + path_;
    return nullptr;
  }

private:
  struct TShot {
    TMediaTime Time;
    TSurfacePtr Surface;
  };

  TSurfacePtr FromRing(TMediaTime time) {
    // The last frame that starts at or before the time, when a later one
    // (or the end) shows it is still on screen then.
    for (std::size_t i = ring_.size(); i-- > 0;)
      if (ring_[i].Time <= time) {
        if (i + 1 < ring_.size() || eof_ || time < decodedTo_) return ring_[i].Surface;
        return nullptr;
      }
    return nullptr;
  }

  bool Open(UnicodeString& error) {
    const std::string path = UTF8Encode(path_);
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format_, nullptr) < 0) {
      error = u"Cannot open the video " + path_;
      return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
      error = u"No picture in the video " + path_;
      return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    codec_->thread_count = 1;  // callers already work in parallel; one decoder per file
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
      error = u"Cannot decode the video " + path_;
      return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    const AVRational r = format_->streams[stream_]->avg_frame_rate;
    frameLength_ = r.num > 0 ? TMediaTime(double(MediaTimeUnitsPerSecond) * r.den / r.num) : MediaTimeUnitsPerSecond / 25;
    return true;
  }

  // Decodes the next frame into the ring; false on a decoding error.
  bool DecodeOne(UnicodeString& error) {
    for (;;) {
      int r = avcodec_receive_frame(codec_, frame_);
      if (r == 0) {
        const Int64 pts = frame_->best_effort_timestamp;
        const TMediaTime t = pts == AV_NOPTS_VALUE ? decodedTo_ + 1
                                                   : av_rescale_q(pts, format_->streams[stream_]->time_base,
                                                                  AVRational{1, int(MediaTimeUnitsPerSecond)});
        TSurfacePtr s = Convert();
        av_frame_unref(frame_);
        if (!s) {
          error = u"Out of memory for the video " + path_;
          return false;
        }
        ring_.push_back({t, s});
        if (ring_.size() > 48) ring_.pop_front();
        decodedTo_ = t + frameLength_;
        return true;
      }
      if (r == AVERROR_EOF) {
        eof_ = true;
        return true;
      }
      if (r != AVERROR(EAGAIN)) {
        error = u"Cannot decode the video " + path_;
        return false;
      }
      r = av_read_frame(format_, packet_);
      if (r < 0) {
        avcodec_send_packet(codec_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
    }
  }

  TSurfacePtr Convert() {
    const int w = frame_->width, h = frame_->height;
    if (w <= 0 || h <= 0) return nullptr;
    const double k = std::min(1.0, std::max(double(maxW_) / w, double(maxH_) / h));
    const int ow = std::max(1, int(std::lround(w * k))), oh = std::max(1, int(std::lround(h * k)));
    sws_ = sws_getCachedContext(sws_, w, h, AVPixelFormat(frame_->format), ow, oh, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
    if (!sws_) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ow, oh);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    cairo_surface_flush(s);
    uint8_t* dst[1] = {cairo_image_surface_get_data(s)};
    const int stride[1] = {cairo_image_surface_get_stride(s)};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, h, dst, stride);
    cairo_surface_mark_dirty(s);
    return TSurfacePtr(s, TSurfaceDeleter());
  }

  std::mutex mutex_;
  UnicodeString path_;
  int maxW_, maxH_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  int stream_ = -1;
  bool eof_ = false;
  TMediaTime decodedTo_ = -1;
  TMediaTime frameLength_ = 0;
  std::deque<TShot> ring_;
};

}  // namespace

// The open video files of a renderer, one decoder each.
class TVideoCache {
public:
  TVideoCache(int maxW, int maxH) : maxW_(maxW), maxH_(maxH) {}
  TSurfacePtr Get(const UnicodeString& path, TMediaTime time, UnicodeString& error) {
    std::shared_ptr<TVideoSource> source;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& slot = sources_[path];
      if (!slot) slot = std::make_shared<TVideoSource>(path, maxW_, maxH_);
      source = slot;
    }
    return source->Get(time, error);
  }

private:
  std::mutex mutex_;
  std::map<std::u16string, std::shared_ptr<TVideoSource>> sources_;
  int maxW_, maxH_;
};

// ---- Drawing -----------------------------------------------------------------------------

namespace {

struct TSurfaceOwner {
  cairo_surface_t* S = nullptr;
  ~TSurfaceOwner() {
    if (S) cairo_surface_destroy(S);
  }
};
struct TContextOwner {
  cairo_t* C = nullptr;
  ~TContextOwner() {
    if (C) cairo_destroy(C);
  }
};

void SetColor(cairo_t* cr, Cardinal argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                         ((argb >> 24) & 0xFF) / 255.0);
}

TRectF MotionRect(const TPlanPicture& p, TMediaTime t) {
  if (p.Motion.empty()) return TRectF();
  if (p.Motion.size() == 1 || p.Stop <= p.Start) return p.Motion.front();
  const double f = std::clamp(double(t - p.Start) / double(p.Stop - p.Start), 0.0, 1.0);
  const double pos = f * double(p.Motion.size() - 1);
  const std::size_t i = std::min(std::size_t(pos), p.Motion.size() - 2);
  const double u = pos - double(i);
  const TRectF& a = p.Motion[i];
  const TRectF& b = p.Motion[i + 1];
  return {a.Left + (b.Left - a.Left) * u, a.Top + (b.Top - a.Top) * u, a.Right + (b.Right - a.Right) * u,
          a.Bottom + (b.Bottom - a.Bottom) * u};
}

double MaxZoom(const TPlanPicture& p) {
  double zoom = 1.0;
  for (const auto& r : p.Motion)
    zoom = std::max(zoom, 1.0 / std::max(0.05, std::min(r.Right - r.Left, r.Bottom - r.Top)));
  return std::min(zoom, 4.0);
}

}  // namespace

TSlideshowRenderer::TSlideshowRenderer(std::shared_ptr<const TSlideshowPlan> plan, const TRenderSettings& settings)
    : plan_(std::move(plan)),
      settings_(settings),
      cache_(std::make_unique<TPictureCache>(settings.CacheBytes)),
      videos_(std::make_unique<TVideoCache>(settings.Width, settings.Height)) {}

TSlideshowRenderer::~TSlideshowRenderer() = default;

std::size_t TSlideshowRenderer::DecodeCount() const { return cache_->Decodes(); }

namespace {

struct TDrawContext {
  const TSlideshowPlan& Plan;
  const TRenderSettings& Settings;
  TPictureCache& Cache;
  TVideoCache& Videos;
};

// Draws surface s, or its part r (fractions), into the W x H frame in the
// resize mode.
void DrawFitted(cairo_t* cr, cairo_surface_t* s, const TRectF& r, Integer resizeMode, int W, int H) {
  const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  const double rx = r.Left * sw, ry = r.Top * sh;
  const double rw = std::max(1.0, (r.Right - r.Left) * sw), rh = std::max(1.0, (r.Bottom - r.Top) * sh);
  double kx = W / rw, ky = H / rh;
  switch (resizeMode) {
    case 0:
      break;
    case 3:
      kx = ky = std::max(kx, ky);
      break;
    default:
      kx = ky = std::min(kx, ky);
      break;
  }
  const double dw = rw * kx, dh = rh * ky;
  const double dx = (W - dw) / 2, dy = (H - dh) / 2;
  cairo_save(cr);
  cairo_rectangle(cr, std::max(0.0, dx), std::max(0.0, dy), std::min<double>(W, dw), std::min<double>(H, dh));
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, kx, ky);
  cairo_set_source_surface(cr, s, -rx, -ry);
  cairo_pattern_t* pat = cairo_get_source(cr);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The slideshow's background: its colour, and its picture filling the frame.
bool PaintBackground(cairo_t* cr, const TDrawContext& dc, UnicodeString& error) {
  SetColor(cr, dc.Plan.Background);
  cairo_paint(cr);
  if (dc.Plan.BackgroundPicture.empty()) return true;
  const int W = dc.Settings.Width, H = dc.Settings.Height;
  TDecoded pic = dc.Cache.Get(dc.Plan.BackgroundPicture, 0, W, H);
  if (!pic.Surface) {
    error = pic.Error;
    return false;
  }
  DrawFitted(cr, pic.Surface.get(), TRectF(), 3, W, H);
  return true;
}

// A copy of s turned and flipped as a picture of rotate-flip type rf is.
TSurfacePtr Turned(cairo_surface_t* s, Integer rf) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int quarter = rf & 3;
  const int nw = quarter & 1 ? h : w, nh = quarter & 1 ? w : h;
  cairo_surface_t* out = cairo_image_surface_create(cairo_image_surface_get_format(s), nw, nh);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  cairo_t* cr = cairo_create(out);
  if (rf >= 4) {  // the flip applies after the turn
    cairo_translate(cr, nw, 0);
    cairo_scale(cr, -1, 1);
  }
  cairo_translate(cr, nw / 2.0, nh / 2.0);
  cairo_rotate(cr, quarter * M_PI / 2);
  cairo_translate(cr, -w / 2.0, -h / 2.0);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return TSurfacePtr(out, TSurfaceDeleter());
}

// Draws one element of the main track over the whole frame.
bool DrawElement(cairo_t* cr, const TDrawContext& dc, const TPlanPicture& p, TMediaTime t, UnicodeString& error) {
  const int W = dc.Settings.Width, H = dc.Settings.Height;
  if (!PaintBackground(cr, dc, error)) return false;
  cairo_save(cr);
  if (p.IsColor) {
    if (p.FillType == 2 || p.FillType == 3) {
      // Along the direction, from the frame's first corner to its last.
      const double angle = (((p.GradientDirection % 12) + 12) % 12) * M_PI / 6.0;
      const double dx = std::cos(angle), dy = std::sin(angle);
      double lo = 1e300, hi = -1e300;
      for (double cx : {0.0, double(W)})
        for (double cy : {0.0, double(H)}) {
          lo = std::min(lo, cx * dx + cy * dy);
          hi = std::max(hi, cx * dx + cy * dy);
        }
      cairo_pattern_t* g = cairo_pattern_create_linear(lo * dx, lo * dy, hi * dx, hi * dy);
      auto stop = [g](double at, Cardinal c) {
        cairo_pattern_add_color_stop_rgb(g, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                         (c & 0xFF) / 255.0);
      };
      stop(0, p.Color);
      if (p.FillType == 3) stop(0.5, p.Color2);
      stop(1, p.FillType == 3 ? p.Color3 : p.Color2);
      cairo_set_source(cr, g);
      cairo_paint(cr);
      cairo_pattern_destroy(g);
    } else {
      SetColor(cr, p.Color | 0xFF000000u);
      cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
  }
  if (p.Path.empty()) {
    cairo_restore(cr);
    return true;
  }
  if (p.IsVideo) {
    TSurfacePtr shot = dc.Videos.Get(p.Path, p.ClipStart + (t - p.Start), error);
    if (shot && p.RotateFlip > 0) shot = Turned(shot.get(), p.RotateFlip);
    if (!shot) {
      if (error.empty()) error = u"Out of memory for the video " + p.Path;
      cairo_restore(cr);
      return false;
    }
    DrawFitted(cr, shot.get(), MotionRect(p, t), dc.Settings.ResizeMode, W, H);
    cairo_restore(cr);
    return true;
  }
  const double zoom = MaxZoom(p);
  TDecoded pic = dc.Cache.Get(p.Path, p.RotateFlip, Integer(std::ceil(W * zoom)), Integer(std::ceil(H * zoom)));
  if (!pic.Surface) {
    error = pic.Error;
    cairo_restore(cr);
    return false;
  }
  DrawFitted(cr, pic.Surface.get(), MotionRect(p, t), dc.Settings.ResizeMode, W, H);
  cairo_restore(cr);
  return true;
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

// Offsets of a movement in quarter-turn direction d by fraction f of the frame.
void DirectionOffset(Integer d, double f, int W, int H, double& ox, double& oy) {
  ox = oy = 0;
  switch (d & 3) {
    case 0: ox = -f * W; break;  // towards the left
    case 1: oy = -f * H; break;  // up
    case 2: ox = f * W; break;   // towards the right
    default: oy = f * H; break;  // down
  }
}

void PaintAt(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha = 1.0) {
  cairo_save(cr);
  cairo_set_source_surface(cr, s, x, y);
  if (alpha >= 1.0) cairo_paint(cr); else cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void ComposeTransition(cairo_t* cr, const TPlanPicture& into, cairo_surface_t* from, cairo_surface_t* to, double p,
                       int W, int H) {
  const Integer d = into.Direction;
  double ox = 0, oy = 0;
  switch (into.Transition) {
    case TTransitionKind::CrossFade:
      PaintAt(cr, from, 0, 0);
      PaintAt(cr, to, 0, 0, p);
      break;
    case TTransitionKind::FlashWhite:
    case TTransitionKind::ThroughBlack: {
      const double v = into.Transition == TTransitionKind::FlashWhite ? 1.0 : 0.0;
      PaintAt(cr, p < 0.5 ? from : to, 0, 0);
      cairo_set_source_rgba(cr, v, v, v, p < 0.5 ? p * 2 : (1 - p) * 2);
      cairo_paint(cr);
      break;
    }
    case TTransitionKind::Wipe: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      switch (d & 3) {
        case 0: cairo_rectangle(cr, W * (1 - p), 0, W * p, H); break;
        case 1: cairo_rectangle(cr, 0, H * (1 - p), W, H * p); break;
        case 2: cairo_rectangle(cr, 0, 0, W * p, H); break;
        default: cairo_rectangle(cr, 0, 0, W, H * p); break;
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
    case TTransitionKind::Iris:
    case TTransitionKind::Clock: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      const double radius = std::hypot(W, H) / 2;
      if (into.Transition == TTransitionKind::Iris) {
        cairo_arc(cr, W / 2.0, H / 2.0, radius * p, 0, 2 * M_PI);
      } else {
        const double a0 = -M_PI / 2 + (d & 3) * M_PI / 2;
        cairo_move_to(cr, W / 2.0, H / 2.0);
        cairo_arc(cr, W / 2.0, H / 2.0, radius, a0, a0 + 2 * M_PI * p);
        cairo_close_path(cr);
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
    case TTransitionKind::SlideIn:
      PaintAt(cr, from, 0, 0);
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      PaintAt(cr, to, -ox, -oy);
      break;
    case TTransitionKind::SlideOut:
      PaintAt(cr, to, 0, 0);
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      break;
    case TTransitionKind::Push:
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      PaintAt(cr, to, -ox, -oy);
      break;
    case TTransitionKind::SplitOpen:
    case TTransitionKind::SplitClose: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      const bool vertical = (d & 1) == 0;
      const double L = vertical ? W : H;
      const double band = L * p;
      auto rect = [&](double a, double len) {
        if (vertical) cairo_rectangle(cr, a, 0, len, H); else cairo_rectangle(cr, 0, a, W, len);
      };
      if (into.Transition == TTransitionKind::SplitOpen) {
        rect((L - band) / 2, band);
      } else {
        rect(0, band / 2);
        rect(L - band / 2, band / 2);
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
  }
}

// Spreads an A8 mask: three box blurs of the radius, near enough a
// gaussian of it.
void BlurMask(cairo_surface_t* mask, int radius) {
  if (radius <= 0) return;
  cairo_surface_flush(mask);
  unsigned char* data = cairo_image_surface_get_data(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<unsigned char> line(std::size_t(std::max(w, h)));
  auto pass = [&](unsigned char* first, int n, int step) {
    for (int i = 0; i < n; ++i) line[std::size_t(i)] = first[std::ptrdiff_t(i) * step];
    int sum = 0;
    const int window = 2 * radius + 1;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < n) ? line[std::size_t(i)] : 0;
    for (int i = 0; i < n; ++i) {
      first[std::ptrdiff_t(i) * step] = static_cast<unsigned char>(sum / window);
      const int out = i - radius, in = i + radius + 1;
      if (out >= 0) sum -= line[std::size_t(out)];
      if (in < n) sum += line[std::size_t(in)];
    }
  };
  for (int round = 0; round < 3; ++round) {
    for (int y = 0; y < h; ++y) pass(data + std::ptrdiff_t(y) * stride, w, 1);
    for (int x = 0; x < w; ++x) pass(data + x, h, stride);
  }
  cairo_surface_mark_dirty(mask);
}

PangoLayout* CaptionLayout(cairo_t* cr, const TPlanCaption& c, double sx) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  const std::string family = UTF8Encode(c.FontName.empty() ? UnicodeString(u"Sans") : c.FontName);
  pango_font_description_set_family(font, family.c_str());
  // Points at 96 dots per inch in the 800-wide space, scaled to the frame.
  pango_font_description_set_absolute_size(font, std::max(1.0, c.FontSize * 96.0 / 72.0 * sx) * PANGO_SCALE);
  if (c.FontStyle & 1) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  if (c.FontStyle & 2) pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string text = UTF8Encode(c.Text);
  pango_layout_set_text(layout, text.c_str(), int(text.size()));
  if (c.FontStyle & (4 | 8)) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (c.FontStyle & 4) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (c.FontStyle & 8) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_alignment(layout, c.Alignment == 1   ? PANGO_ALIGN_CENTER
                                     : c.Alignment == 2 ? PANGO_ALIGN_RIGHT
                                                        : PANGO_ALIGN_LEFT);
  return layout;
}

// The shadow, the glow and the letters, the layout's top left at x, y.
void PaintCaption(cairo_t* cr, const TPlanCaption& c, PangoLayout* layout, double x, double y, double sx) {
  if (c.Shadow && c.ShadowOpacity > 0) {
    const double angle = c.ShadowAngle * M_PI / 180.0;
    const double dx = c.ShadowDistance * sx * std::cos(angle), dy = c.ShadowDistance * sx * std::sin(angle);
    const Cardinal color = (c.ShadowColor & 0xFFFFFFu) | (Cardinal(std::lround(c.ShadowOpacity * 2.55)) << 24);
    const int blur = int(std::lround(c.ShadowBlur * sx));
    if (blur <= 0) {
      cairo_move_to(cr, x + dx, y + dy);
      SetColor(cr, color);
      pango_cairo_show_layout(cr, layout);
    } else {
      // The letters into a mask with room for the spread, blurred there.
      PangoRectangle ink{}, logical{};
      pango_layout_get_pixel_extents(layout, &ink, &logical);
      const int pad = 3 * blur + 1;
      const int mw = ink.width + 2 * pad, mh = ink.height + 2 * pad;
      if (mw > 0 && mh > 0 && mw <= 16384 && mh <= 16384) {
        TSurfaceOwner mask{cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh)};
        TContextOwner mc{cairo_create(mask.S)};
        cairo_move_to(mc.C, pad - ink.x, pad - ink.y);
        pango_cairo_show_layout(mc.C, layout);
        BlurMask(mask.S, blur);
        SetColor(cr, color);
        cairo_mask_surface(cr, mask.S, x + dx + ink.x - pad, y + dy + ink.y - pad);
      }
    }
  }
  if (c.Glow) {
    const double width = std::max(1.0, c.GlowWidth * sx);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    cairo_set_line_width(cr, 2 * width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    SetColor(cr, c.GlowColor | 0xFF000000u);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  cairo_move_to(cr, x, y);
  SetColor(cr, c.Color | 0xFF000000u);
  pango_cairo_show_layout(cr, layout);
}

void DrawCaption(cairo_t* cr, const TPlanCaption& c, TMediaTime t, int W, int H) {
  const double sx = W / 800.0, sy = H / double(c.SpaceHeight);
  PangoLayout* layout = CaptionLayout(cr, c, sx);
  const double x = c.X * sx, y = c.Y * sy;
  const TSceneLayer* moving = nullptr;
  if (c.Effect) {
    for (const TSceneLayer& layer : c.Effect->Layers)
      if (layer.Kind == TSceneLayerKind::Text && (!moving || (layer.Caption && !moving->Caption))) moving = &layer;
  }
  if (!moving) {
    PaintCaption(cr, c, layout, x, y, sx);
    g_object_unref(layout);
    return;
  }
  // The effect scene stretched over the caption's span; the caption keeps
  // its own look and place, moved as the scene moves its text.
  const TScene& scene = *c.Effect;
  const double span = double(c.Stop - c.Start);
  const double st = span > 0 ? double(t - c.Start) / span * scene.Duration : 0;
  if (st >= moving->Start && st < moving->Stop) {
    const TSceneState now = EvaluateLayer(*moving, st);
    const TSceneState& base = moving->Base;
    const double dx = (now.X - base.X) * W / scene.Width, dy = (now.Y - base.Y) * H / scene.Height;
    const double scale = base.Scale != 0 ? now.Scale / base.Scale : now.Scale;
    const double alpha = std::clamp(base.Opacity > 0 ? now.Opacity / base.Opacity : now.Opacity, 0.0, 1.0);
    if (alpha > 0 && scale > 0) {
      PangoRectangle ink{}, logical{};
      pango_layout_get_pixel_extents(layout, &ink, &logical);
      const double cx = x + logical.x + logical.width / 2.0, cy = y + logical.y + logical.height / 2.0;
      cairo_save(cr);
      cairo_translate(cr, cx + dx, cy + dy);
      cairo_rotate(cr, (now.Rotation - base.Rotation) * M_PI / 180.0);
      cairo_scale(cr, scale, scale);
      cairo_translate(cr, -cx, -cy);
      if (alpha < 1) cairo_push_group(cr);
      PaintCaption(cr, c, layout, x, y, sx);
      if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
      }
      cairo_restore(cr);
    }
  }
  g_object_unref(layout);
}

}  // namespace

bool TSlideshowRenderer::Render(TMediaTime t, TFrame& frame, UnicodeString& error) const {
  const int W = settings_.Width, H = settings_.Height;
  if (W <= 0 || H <= 0) {
    error = u"Bad frame size";
    return false;
  }
  frame.Width = W;
  frame.Height = H;
  frame.Time = t;
  frame.Pixels.assign(std::size_t(W) * std::size_t(H), 0xFF000000u);
  TSurfaceOwner target{cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame.Pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, W, H, W * 4)};
  TContextOwner cr{cairo_create(target.S)};
  const TDrawContext dc{*plan_, settings_, *cache_, *videos_};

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
    ok = PaintBackground(cr.C, dc, error);
  } else {
    const TPlanPicture& p = pics[cur];
    if (cur > 0 && p.HasTransition && t < p.Start + p.LeadIn) {
      const double progress = double(t - p.Start) / double(p.LeadIn);
      TSurfaceOwner a{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H)};
      TSurfaceOwner b{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H)};
      {
        TContextOwner ca{cairo_create(a.S)};
        TContextOwner cb{cairo_create(b.S)};
        ok = DrawElement(ca.C, dc, pics[cur - 1], t, error) && DrawElement(cb.C, dc, p, t, error);
      }
      if (ok) ComposeTransition(cr.C, p, a.S, b.S, progress, W, H);
    } else {
      ok = DrawElement(cr.C, dc, p, t, error);
    }
  }
  for (const auto& s : plan_->Scenes) {
    if (!ok || t < s.Start || t >= s.Stop) continue;
    std::vector<TDecoded> held;  // keeps the photos alive while drawn
    std::vector<cairo_surface_t*> photos;
    for (Integer k : s.Photos) {
      held.push_back(k >= 0 ? cache_->Get(pics[k].Path, pics[k].RotateFlip, W, H) : TDecoded());
      if (k >= 0 && !held.back().Surface) {
        error = held.back().Error;
        ok = false;
      }
      photos.push_back(held.back().Surface.get());
    }
    if (ok) DrawPlanScene(s, t, cr.C, W, H, photos);
  }
  for (const auto& o : plan_->Overlays)
    if (ok && o.Start <= t && t < o.Stop) ok = DrawOverlay(cr.C, dc, o, error);
  if (ok)
    for (const auto& c : plan_->Captions)
      if (c.Start <= t && t < c.Stop) DrawCaption(cr.C, c, t, W, H);
  cairo_surface_flush(target.S);
  return ok;
}

// ---- Frames on several threads, in order -----------------------------------------------

struct TFrameProducer::TState {
  const TSlideshowRenderer& Renderer;
  TOptions Options;
  std::mutex Mutex;
  std::condition_variable Cv;
  Int64 NextToClaim = 0;
  Int64 NextToHand = 0;
  Int64 Window = 0;
  bool Stop = false;
  bool Failed = false;
  UnicodeString Error;
  std::map<Int64, TFrame> Done;
  // Pixel buffers handed back through Next, drawn into again: a 1080p frame
  // is 8 MB, and a fresh one each frame costs the kernel its page clearing.
  // Never more than the frames that can be in flight at once.
  std::vector<std::vector<Cardinal>> Spare;
  std::vector<std::thread> Workers;

  TState(const TSlideshowRenderer& r, const TOptions& o) : Renderer(r), Options(o) {}

  void Work() {
    for (;;) {
      Int64 index = 0;
      TFrame frame;
      {
        std::unique_lock<std::mutex> lock(Mutex);
        Cv.wait(lock, [&] { return Stop || NextToClaim >= Options.Count || NextToClaim < NextToHand + Window; });
        if (Stop || NextToClaim >= Options.Count) return;
        index = NextToClaim++;
        if (!Spare.empty()) {
          frame.Pixels = std::move(Spare.back());
          Spare.pop_back();
        }
      }
      UnicodeString error;
      const bool ok = Renderer.Render(FrameTime(Options.First, index, Options.RateNum, Options.RateDen), frame, error);
      std::lock_guard<std::mutex> lock(Mutex);
      if (!ok) {
        if (!Failed) {
          Failed = true;
          Error = error;
        }
        Stop = true;
      } else {
        Done.emplace(index, std::move(frame));
      }
      Cv.notify_all();
    }
  }
};

TFrameProducer::TFrameProducer(const TSlideshowRenderer& renderer, const TOptions& options)
    : state_(std::make_unique<TState>(renderer, options)) {
  Integer threads = options.Threads > 0 ? options.Threads : Integer(std::max(1u, std::thread::hardware_concurrency()));
  state_->Window = Int64(threads) * 2;
  for (Integer i = 0; i < threads; ++i) state_->Workers.emplace_back([s = state_.get()] { s->Work(); });
}

TFrameProducer::~TFrameProducer() {
  Cancel();
  for (auto& w : state_->Workers) w.join();
}

void TFrameProducer::Cancel() {
  std::lock_guard<std::mutex> lock(state_->Mutex);
  state_->Stop = true;
  state_->Cv.notify_all();
}

bool TFrameProducer::Next(TFrame& frame, UnicodeString& error) {
  TState& s = *state_;
  std::unique_lock<std::mutex> lock(s.Mutex);
  if (s.NextToHand >= s.Options.Count) return false;
  s.Cv.wait(lock, [&] { return s.Done.count(s.NextToHand) || s.Stop; });
  auto it = s.Done.find(s.NextToHand);
  if (it == s.Done.end()) {
    error = s.Failed ? s.Error : UnicodeString(u"Stopped");
    return false;
  }
  // The caller's previous frame is overwritten here: its buffer goes back
  // to the workers instead of being freed.
  if (frame.Pixels.capacity() > 0 && Int64(s.Spare.size()) < s.Window) s.Spare.push_back(std::move(frame.Pixels));
  frame = std::move(it->second);
  s.Done.erase(it);
  ++s.NextToHand;
  s.Cv.notify_all();
  return true;
}

}  // namespace render
