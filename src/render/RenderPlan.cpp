#include "render/RenderInternal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "core/xml/KXxmldom.h"
#include "core/MotionKeys.h"
#include "core/MotionPresets.h"
#include "companions/include/MotionMgrApi.h"
#include "core/ComMgr.h"
#include "companions/include/EditService_TLB.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace render {

// ---- Plan ----------------------------------------------------------------------------------

namespace {

// The preset motions of the program's Resource/Motions.xml (the motion
// library reads the same file), kept once read; read again when the program
// folder changes (tests).
std::vector<TRectF> PresetMotion(Integer preset) {
  static std::mutex lock;
  static UnicodeString readFrom;
  static std::vector<TMotionPreset> presets;
  const UnicodeString path = ComMgrProgramFolder() + MotionPresetsFileName;
  std::lock_guard<std::mutex> guard(lock);
  if (path != readFrom) {
    presets = ReadMotionPresets(path);
    readFrom = path;
  }
  std::vector<TRectF> keys;
  if (presets.empty()) return keys;
  for (const auto& k : presets[static_cast<size_t>(preset) % presets.size()].Keys) keys.push_back({k[0], k[1], k[2], k[3]});
  return keys;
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

}  // namespace

std::shared_ptr<const TScene> TCaptionEffects::Find(const UnicodeString& xml) {
  if (Folder.empty()) return nullptr;
  const UnicodeString file = CaptionEffectFileName(xml);
  if (file.empty()) return nullptr;
  auto found = Loaded.find(file);
  if (found != Loaded.end()) return found->second;
  std::shared_ptr<const TScene> scene = LoadCaptionEffect(Folder + file);
  Loaded.emplace(file, scene);
  return scene;
}

namespace {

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
  s->GetShadowBlur(&c.ShadowBlur);
  s->GetShadowAngle(&c.ShadowAngle);
  s->GetShadowDistance(&c.ShadowDistance);
  WordBool glow = WordFalse;
  s->GetDisplayFlag(&glow);
  c.Glow = glow != 0;
  s->GetHalationColor(&c.GlowColor);
  s->GetDisplayValue(&c.GlowWidth);
  ClampCaptionLook(c);
  WideString effect;
  s->GetEffect(&effect);
  c.Effect = effects.Find(effect);
  Integer aspect = 2;
  s->GetPosition(&aspect, &c.X, &c.Y);
  c.SpaceHeight = CaptionSpaceHeight(aspect);
  return true;
}

// The element's enabled filters.
void ReadFilterList(ITimelineObj* e, TPlanPicture& p) {
  auto list = AsI<IVideoFilters>(e);
  if (!list) return;
  // The model's list is the pixel module's, entry for entry.
  Integer count = 0;
  list->GetCount(&count);
  for (Integer i = 0; i < std::min<Integer>(count, filters::FilterCount); ++i) {
    WordBool on = WordFalse;
    if (FAILED(list->IsEnabled(i, &on)) || !on) continue;
    Integer n = 0;
    double v[3] = {0, 0, 0};
    list->GetParams(i, &n, &v[0], &v[1], &v[2]);
    filters::TFilterSetting& f = p.Filters[std::size_t(i)];
    f.On = true;
    for (int j = 0; j < 3; ++j) f.Params[std::size_t(j)] = int(std::lround(v[j]));
  }
}

// A video clip's crop and its enabled filters.
void ReadVideoLook(ITimelineObj* e, IVideo* video, TPlanPicture& p) {
  Integer mode = 0, left = 0, top = 0, right = 0, bottom = 0, w = 0, h = 0;
  video->GetCropMode(&mode);
  video->GetCropRect(&left, &top, &right, &bottom);
  video->GetWidth(&w);
  video->GetHeight(&h);
  if (mode != 0 && w > 0 && h > 0 && right > left && bottom > top) {
    p.Crop = {std::clamp(double(left) / w, 0.0, 1.0), std::clamp(double(top) / h, 0.0, 1.0),
              std::clamp(double(right) / w, 0.0, 1.0), std::clamp(double(bottom) / h, 0.0, 1.0)};
    p.HasCrop = p.Crop.Right > p.Crop.Left && p.Crop.Bottom > p.Crop.Top &&
                (p.Crop.Left > 0 || p.Crop.Top > 0 || p.Crop.Right < 1 || p.Crop.Bottom < 1);
  }
  ReadFilterList(e, p);
}

// A photo's edits beyond its crop and turn, for a picture that does not
// carry them: its filters and its colour adjustment, which the photo editor
// draws with the colour filters (hue, saturation and brightness; contrast).
void ReadPhotoFilters(ITimelineObj* e, IPhoto* photo, TPlanPicture& p) {
  ReadFilterList(e, p);
  Integer hue = 50, saturation = 50, brightness = 50, contrast = 50;
  if (FAILED(photo->GetColorAdjust(&hue, &saturation, &brightness, &contrast))) return;
  filters::AddColorAdjust(p.Filters, int(hue), int(saturation), int(brightness), int(contrast));
}

}  // namespace

void ReadTransitionLook(ITransition* tr, TMediaTime leadIn, TPlanPicture& p) {
  WideString id;
  tr->GetTransitionID(&id);
  Integer rotation = 0, division = 1;
  tr->GetRotation(&rotation);
  tr->GetDivision(&division);
  p.HasTransition = true;
  p.Division = std::clamp<Integer>(division, 1, 16);
  p.LeadIn = leadIn;
  TTransitionLook look;
  FindTransitionLook(id, look);
  p.Transition = look.Kind;
  p.TransitionStyle = look.Style;
  p.Direction = (look.Direction + std::clamp<Integer>(rotation, 0, 3)) % 4;
}

void ReadColorPicture(IColorMedia* color, TPlanPicture& p) {
  color->GetColors(&p.Color, &p.Color2, &p.Color3, &p.GradientDirection);
  color->GetFillType(&p.FillType);
  p.IsColor = true;
}

void ReadSoundLook(IAudio* sound, TPlanAudio& a) {
  Integer v = 100;
  WordBool mute = WordFalse, fin = WordFalse, fout = WordFalse;
  sound->GetVolume(&v);
  sound->GetMute(&mute);
  sound->GetFadeIn(&fin);
  sound->GetFadeOut(&fout);
  if (fin) sound->GetFadeInLength(&a.FadeIn);
  if (fout) sound->GetFadeOutLength(&a.FadeOut);
  a.Volume *= mute ? 0.0 : v / 100.0;
}

bool ReadPhotoPicture(ITimelineObj* e, IPhoto* photo, TPlanPicture& p, UnicodeString& error) {
  // The photo says what it shows (its edited picture, or its own file with
  // its edits to replay); every drawing of it asks the same.
  TShownPicture shown;
  if (FAILED(photo->GetShownPicture(&shown))) shown = TShownPicture();
  if (shown.File.empty())
    if (auto media = AsI<IAVMedia>(e)) media->GetFileName(&shown.File);
  p.Path = shown.File;
  if (shown.File.empty() || !WideFileExists(shown.File)) {
    error = u"Picture file not found: " + shown.File;
    return false;
  }
  p.RotateFlip = shown.RotateFlip >= 0 && shown.RotateFlip <= 7 ? shown.RotateFlip : 0;
  const TRectF crop{std::clamp<double>(shown.CropLeft, 0, 1), std::clamp<double>(shown.CropTop, 0, 1),
                    std::clamp<double>(shown.CropRight, 0, 1), std::clamp<double>(shown.CropBottom, 0, 1)};
  p.HasCrop = crop.Right > crop.Left && crop.Bottom > crop.Top &&
              (crop.Left > 0 || crop.Top > 0 || crop.Right < 1 || crop.Bottom < 1);
  if (p.HasCrop) p.Crop = crop;
  if (shown.Replayed) {
    ReadPhotoFilters(e, photo, p);
    for (Integer i = 0; i < shown.RedEyes; ++i) {
      Integer left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
      if (SUCCEEDED(photo->GetRedEyeRegion(i, &left, &top, &right, &bottom, &width, &height)) && width > 0 &&
          height > 0)
        p.RedEyes.push_back({double(left) / width, double(top) / height, double(right) / width, double(bottom) / height});
    }
  }
  return true;
}

bool ReadVideoPicture(ITimelineObj* e, IVideo* video, TPlanPicture& p, UnicodeString& error) {
  WideString path;
  if (auto media = AsI<IAVMedia>(e)) {
    media->GetFileName(&path);
    TMediaInfo info;
    if (media->GetMediaInfo(&info) == S_OK) p.PicturesEnd = info.PicturesEnd;
  }
  if (path.empty() || !WideFileExists(path)) {
    error = u"Video file not found: " + path;
    p.Path = path;
    return false;
  }
  p.Path = path;
  p.IsVideo = true;
  video->GetRotateFlip(&p.RotateFlip);
  if (p.RotateFlip < 0 || p.RotateFlip > 7) p.RotateFlip = 0;
  ReadVideoLook(e, video, p);
  return true;
}

bool ReadPicture(ITimelineObj* e, double mainVolume, TSlideshowPlan& plan, UnicodeString& error,
                 TCaptionEffects& effects, std::vector<UnicodeString>* missing) {
  TPlanPicture p;
  e->GetTimes(&p.Start, &p.Stop);
  // Photos and blank slides keep a caption over their span.
  if (auto photo = AsI<IPhoto>(e)) {
    TComPtr<ISubtitle> caption;
    photo->GetCaption(caption.Put());
    TPlanCaption c;
    if (caption && ReadCaption(caption.Get(), p.Start, p.Stop, c, effects)) plan.Captions.push_back(c);
  }
  if (auto color = AsI<IColorMedia>(e)) {
    ReadColorPicture(color.Get(), p);
  } else if (auto photo = AsI<IPhoto>(e)) {
    if (!ReadPhotoPicture(e, photo.Get(), p, error)) {
      if (!missing) return false;
      missing->push_back(p.Path);
      p.Path.clear();
      error.clear();
    }
  } else if (auto other = AsI<IOtherMedia>(e)) {
    WideString path;
    other->GetFile(&path);
    if (!ReadMediaScene(path, p.Scene, error)) return false;
  } else if (auto video = AsI<IVideo>(e)) {
    if (!ReadVideoPicture(e, video.Get(), p, error)) {
      // A clip is not left out unseen: the plan fails, naming it.
      if (missing) missing->push_back(p.Path);
      return false;
    }
    e->GetClipStart(&p.ClipStart);
    const UnicodeString& path = p.Path;
    // The clip's own sound, at the main track's volume.
    TComPtr<IAudio> sound;
    video->GetAudio(sound.Put());
    if (sound && mainVolume > 0) {
      TPlanAudio a;
      a.Start = p.Start;
      a.Stop = p.Stop;
      a.TrimIn = p.ClipStart;
      a.Path = path;
      a.IsVideo = true;
      a.Volume = mainVolume;
      ReadSoundLook(sound.Get(), a);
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
          if (motionkeys::IsUsableKey(k)) p.CustomMotion.push_back({k[0], k[1], k[2], k[3]});
        }
      } else {
        Integer preset = 0;
        motion->GetPresetIndex(&preset);
        if (preset < 0) preset = 0;
        p.Motion = PresetMotion(preset);
      }
    }
  }
  if (auto tr = AsI<ITransition>(e)) {
    WordBool on = WordFalse;
    tr->HasTransition(&on);
    TMediaTime lead = 0, length = 0;
    tr->GetLeadIn(&lead);
    tr->GetLength(&length);
    // Over an overlap with the element before, the transition plays across
    // both; without one (a transition just applied lengthens its element
    // instead) it takes the start of the element's own span.
    const TMediaTime span = lead > 0 ? lead : std::min(length, p.Stop - p.Start);
    if (on && span > 0) ReadTransitionLook(tr.Get(), span, p);
  }
  plan.Pictures.push_back(std::move(p));
  return true;
}

void FitMusicToLength(std::vector<TPlanAudio>& music, TMediaTime end) {
  std::vector<TPlanAudio> fitted;
  // A slideshow with nothing to show has no length to fit the music to: its
  // music plays as placed.
  if (music.empty() || end <= 0) return;
  std::stable_sort(music.begin(), music.end(), [](const TPlanAudio& a, const TPlanAudio& b) { return a.Start < b.Start; });
  const TMediaTime first = music.front().Start;
  TMediaTime last = first;
  for (const TPlanAudio& a : music) last = std::max(last, a.Stop);
  const TMediaTime period = last - first;
  for (TMediaTime shift = 0; first + shift < end; shift += period) {
    for (const TPlanAudio& a : music) {
      TPlanAudio copy = a;
      copy.Start += shift;
      copy.Stop = std::min(a.Stop + shift, end);
      if (copy.Start < end) fitted.push_back(std::move(copy));
    }
    if (period <= 0) break;
  }
  music = std::move(fitted);
}

namespace {

// Whether a title's template file is a scene (our own template format, kept
// under the extension the catalogue gives templates) rather than a movie.
bool IsSceneTemplate(const UnicodeString& path) {
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  return ext == u".swf" || ext == u".xml";
}

// The photo of a template title's slots into the title's picture p: the
// picture the title names, else the slideshow's photo (none: p stays
// without a picture). The scene covers it; under a transition from the
// title it stands for the title's last frame.
bool ReadTitlePhoto(IIntroCredit* title, const TPlanPicture* showPhoto, TPlanPicture& p, UnicodeString& error) {
  Integer mode = 0;
  WideString named;
  if (SUCCEEDED(title->GetMode(&mode)) && mode == 1) title->GetPath(&named);
  if (!named.empty()) {
    if (!WideFileExists(named)) {
      error = u"Picture file not found: " + named;
      return false;
    }
    p.Path = named;
  } else if (showPhoto) {
    p.Path = showPhoto->Path;
    p.RotateFlip = showPhoto->RotateFlip;
  }
  return true;
}

// The slideshow's first photo in play order (a video or a blank slide is
// none); null when it has none.
const TPlanPicture* FirstPhoto(const std::vector<TPlanPicture>& pictures) {
  const TPlanPicture* first = nullptr;
  for (const TPlanPicture& p : pictures)
    if (!p.Path.empty() && !p.IsVideo && !p.IsColor && !p.Scene && (!first || p.Start < first->Start)) first = &p;
  return first;
}

}  // namespace

// An intro or credit title: it takes the main track's place over its span
// (the slideshow's other tracks were moved aside for it), showing its
// background (colour, picture, template movie or template scene) with its
// caption. A template scene with caption="1" texts shows the caption's text
// in the template's own look; otherwise the caption is drawn as a caption.
bool ReadTitle(IIntroCredit* title, TSlideshowPlan& plan, std::vector<TPlanScene>& scenes, UnicodeString& error,
               TCaptionEffects& effects, const TPlanPicture* showPhoto) {
  auto obj = AsI<ITimelineObj>(title);
  if (!obj) return true;
  TPlanPicture p;
  obj->GetTimes(&p.Start, &p.Stop);
  if (p.Stop <= p.Start) return true;
  Integer kind = bkColor;
  title->GetBackgroundKind(&kind);
  WideString file;
  title->GetFile(&file);
  TPlanScene scene;
  if ((kind == bkPicture || kind == bkTemplate) && !file.empty()) {
    if (!WideFileExists(file)) {
      error = (kind == bkPicture ? u"Picture file not found: " : u"Title template not found: ") + file;
      return false;
    }
    if (kind == bkPicture) {
      p.Path = file;
    } else if (IsSceneTemplate(file)) {
      auto loaded = std::make_shared<TScene>();
      UnicodeString why;
      if (!LoadScene(file, *loaded, why)) {
        error = u"Title template cannot be read: " + file + u" (" + why + u")";
        return false;
      }
      scene.Scene = std::move(loaded);
      scene.Start = p.Start;
      scene.Stop = p.Stop;
      if (scene.Scene->SlotCount > 0 && !ReadTitlePhoto(title, showPhoto, p, error)) return false;
      if (!p.Path.empty())
        scene.Photos.assign(std::size_t(scene.Scene->SlotCount), Integer(plan.Pictures.size()));
    } else {
      p.Path = file;
      p.IsVideo = true;
    }
  } else {
    Cardinal color = 0xFF000000;
    title->GetBackgroundColor(&color);
    p.IsColor = true;
    p.Color = color | 0xFF000000u;
  }
  TComPtr<ISubtitle> caption;
  title->GetCaption(caption.Put());
  bool captionInScene = false;
  if (scene.Scene)
    for (const TSceneLayer& layer : scene.Scene->Layers) captionInScene = captionInScene || layer.Caption;
  if (caption) {
    if (captionInScene) {
      WideString text;
      caption->GetText(&text);
      scene.Caption = text;
    } else {
      TPlanCaption c;
      if (ReadCaption(caption.Get(), p.Start, p.Stop, c, effects)) plan.Captions.push_back(c);
    }
  }
  plan.Pictures.push_back(std::move(p));
  if (scene.Scene) scenes.push_back(std::move(scene));
  return true;
}

bool ReadOverlay(ITimelineObj* e, TPlanOverlay& o, UnicodeString& error) {
  o = TPlanOverlay();
  e->GetTimes(&o.Start, &o.Stop);
  WideString path;
  if (auto art = AsI<IFlashClipArt>(e)) {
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
  } else if (auto effect = AsI<IFlashEffect>(e)) {
    effect->GetPreviewPicture(&path);
    effect->GetAlpha(&o.Alpha);
    o.FullFrame = true;
  } else {
    return true;
  }
  if (path.empty() || o.Stop <= o.Start || o.Alpha <= 0) return true;
  if (!WideFileExists(path)) {
    error = u"Picture file not found: " + path;
    return false;
  }
  o.Path = path;
  return true;
}

UnicodeString DefaultCaptionEffectFolder() {
  const UnicodeString folder = ModuleFolderOf(reinterpret_cast<const void*>(&DefaultCaptionEffectFolder));
  return folder.empty() ? folder : folder + u"Resource/CaptionEffects/";
}

namespace {

// The slideshow's plan; missing as for ReadPicture.
bool ReadPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, const UnicodeString& captionEffects,
              std::vector<UnicodeString>* missing);

}  // namespace

bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error) {
  return BuildPlan(source, plan, error, DefaultCaptionEffectFolder());
}

bool BuildPreviewPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error,
                      std::vector<UnicodeString>& missing) {
  missing.clear();
  return ReadPlan(source, plan, error, DefaultCaptionEffectFolder(), &missing);
}

bool ReadPlanCaption(ISubtitle* text, TMediaTime start, TMediaTime stop, TPlanCaption& caption,
                     const UnicodeString& captionEffects) {
  if (!text) return false;
  TCaptionEffects effects;
  effects.Folder = captionEffects;
  if (!effects.Folder.empty() && effects.Folder.back() != u'/') effects.Folder += u'/';
  return ReadCaption(text, start, stop, caption, effects);
}

bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, const UnicodeString& captionEffects) {
  return ReadPlan(source, plan, error, captionEffects, nullptr);
}

namespace {

bool ReadPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, const UnicodeString& captionEffects,
              std::vector<UnicodeString>* missing) {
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
      if (e && !ReadPicture(e.Get(), mainVolume, plan, error, effects, missing)) return false;
    }
  }
  // The intro and credit titles, in the main track's place; a template's
  // photo slots take the slideshow's first photo.
  std::vector<TPlanScene> titleScenes;
  const TPlanPicture* firstPhoto = FirstPhoto(plan.Pictures);
  const TPlanPicture showPhoto = firstPhoto ? *firstPhoto : TPlanPicture();
  for (auto get : {&ITimeline::GetIntro, &ITimeline::GetCredit}) {
    TComPtr<IIntroCredit> title;
    if (SUCCEEDED((show.Get()->*get)(title.Put())) && title &&
        !ReadTitle(title.Get(), plan, titleScenes, error, effects, firstPhoto ? &showPhoto : nullptr))
      return false;
  }
  for (const TPlanPicture& p : plan.Pictures) plan.Duration = std::max(plan.Duration, p.Stop);
  // In time order; the titles' scenes follow their pictures there.
  std::vector<std::size_t> order(plan.Pictures.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return plan.Pictures[a].Start < plan.Pictures[b].Start; });
  std::vector<TPlanPicture> sorted;
  std::vector<Integer> placed(order.size());
  sorted.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    placed[order[i]] = Integer(i);
    sorted.push_back(std::move(plan.Pictures[order[i]]));
  }
  plan.Pictures = std::move(sorted);
  for (TPlanScene& scene : titleScenes)
    for (Integer& photo : scene.Photos)
      if (photo >= 0) photo = placed[std::size_t(photo)];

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
      if (!ReadOverlay(e.Get(), o, error)) return false;
      if (o.Path.empty()) continue;
      plan.Overlays.push_back(o);
    }
  }

  if (!ReadPlanScenes(source, plan, error)) return false;
  for (auto& scene : titleScenes) plan.Scenes.push_back(std::move(scene));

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
  WordBool fitMusic = WordFalse;
  if (auto fit = show.As<IMusicFit>()) fit->GetFitMusic(&fitMusic);
  const Integer audioTracks = TrackCount(show.Get(), &ITimeline::GetAudioGroup);
  for (Integer t = 0; t < audioTracks; ++t) {
    std::vector<TPlanAudio> sounds;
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
      if (auto au = AsI<IAudio>(e.Get())) ReadSoundLook(au.Get(), a);
      if (a.Path.empty() || a.Stop <= a.Start || a.Volume <= 0) continue;
      if (!WideFileExists(a.Path)) {
        // No sound is left out unheard: the plan fails, and a player's
        // caller learns which file to put back.
        error = u"Sound file not found: " + a.Path;
        if (missing) missing->push_back(a.Path);
        return false;
      }
      sounds.push_back(a);
    }
    if (t == 0 && fitMusic) FitMusicToLength(sounds, plan.Duration);
    for (auto& a : sounds) plan.Audio.push_back(std::move(a));
  }
  return true;
}

}  // namespace

TMediaTime FrameTime(TMediaTime first, Int64 index, Int64 rateNum, Int64 rateDen) {
  // index * den / num seconds, in 100-ns units, without overflow for long runs.
  const __int128 units = __int128(index) * rateDen * MediaTimeUnitsPerSecond / rateNum;
  return first + TMediaTime(units);
}

}  // namespace render
