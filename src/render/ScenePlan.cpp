/*
 * Finds the scene files behind a slideshow's elements, loads each through one shared cache, and
 * appends them to the plan as timed scenes; it also works out a scene's own clock and draws it
 * with cairo. Every lookup ends in SceneOf, which keeps "no scene here" (true, null scene) apart
 * from "scene that will not load" (false, error set). ReadPlanScenes matches style photo slots to
 * entries of plan.Pictures by index, so the pictures must already be read and in their final order
 * when it runs. DrawPlanScene takes its moment within the scene from SceneTimeAt.
 */
#include "render/ScenePlan.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <mutex>

#include "render/SlideshowRender.h"
#include "companions/include/EditService_TLB.h"
#include "core/WideFileUtils.h"

namespace render {

namespace {

// A null object, or one without the interface, gives an empty pointer, so callers test the result
// instead of an HRESULT.
template <class I>
TComPtr<I> As(IUnknown* obj) {
  TComPtr<I> r;
  if (obj) obj->QueryInterface(I::InterfaceId, r.PutVoid());
  return r;
}

TComPtr<ITimelineTrack> Track(ITimeline* show, HRESULT (ITimeline::*group)(ITrackGroup**), Integer index) {
  TComPtr<ITrackGroup> g;
  TComPtr<ITimelineTrack> t;
  if (SUCCEEDED((show->*group)(g.Put())) && g) g->GetTrack(index, t.Put());
  return t;
}

// Scene files loaded once per path (the renderer reads a plan many times
// while a project is edited); only files with layers are kept as scenes.
struct TSceneFiles {
  std::mutex Lock;
  // A null entry records a file that loaded but has no layers, which spares parsing it again.
  std::map<UnicodeString, std::shared_ptr<const TScene>> Loaded;
};

TSceneFiles& SceneFiles() {
  // Never deleted, so the map and its lock outlive static destruction at exit.
  static TSceneFiles* files = new TSceneFiles;
  return *files;
}

// The scene drawn for a file: nullptr when the file is no scene with
// layers (a plain picture, a descriptor without layers). False when it is
// a scene file that does not load.
bool SceneOf(const UnicodeString& path, std::shared_ptr<const TScene>& scene, UnicodeString& error) {
  scene.reset();
  if (path.empty() || !WideFileExists(path)) return true;
  const UnicodeString ext = WideExtractFileExt(path);
  if (!SameText(ext, u".swf") && !SameText(ext, u".xml")) return true;
  TSceneFiles& files = SceneFiles();
  {
    // The lock covers only the map lookup, not the parsing below. Two threads may load the same
    // new file at once; the later store replaces the earlier, and each caller's shared pointer
    // keeps its own scene alive.
    std::lock_guard<std::mutex> lock(files.Lock);
    auto it = files.Loaded.find(path);
    if (it != files.Loaded.end()) {
      scene = it->second;
      return true;
    }
  }
  auto loaded = std::make_shared<TScene>();
  UnicodeString why;
  // A failed load is not cached, so the next call for that path tries again.
  if (!LoadScene(path, *loaded, why)) {
    error = u"Scene file not loaded: " + path + u" (" + why + u")";
    return false;
  }
  if (!loaded->Layers.empty()) scene = loaded;
  std::lock_guard<std::mutex> lock(files.Lock);
  files.Loaded[path] = scene;
  return true;
}

template <class I>
UnicodeString FileOf(IUnknown* e) {
  WideString path;
  if (auto i = As<I>(e)) i->GetFile(&path);
  return path;
}

}  // namespace

// Stricter than SceneOf: here a missing file, or one without a drawable scene, is an error,
// because the element has nothing else to show.
bool ReadMediaScene(const UnicodeString& path, std::shared_ptr<const TScene>& scene, UnicodeString& error) {
  scene.reset();
  if (path.empty() || !WideFileExists(path)) {
    error = u"Scene file not found: " + path;
    return false;
  }
  if (!SceneOf(path, scene, error)) return false;
  if (!scene) error = u"Scene file draws nothing: " + path;
  return scene != nullptr;
}

// A scene that fails to load counts as no scene and its error is dropped here; ReadOverlayScene
// meets the same failure and reports it.
bool IsSceneOverlay(IUnknown* element) {
  UnicodeString path = FileOf<IFlashClipArt>(element);
  if (path.empty()) path = FileOf<IFlashEffect>(element);
  std::shared_ptr<const TScene> scene;
  UnicodeString error;
  return SceneOf(path, scene, error) && scene;
}

// True with a null s.Scene means there is nothing to draw, and the caller skips the element; false
// is kept for a scene file that does not load.
bool ReadOverlayScene(ITimelineObj* e, TPlanScene& s, UnicodeString& error) {
  s = TPlanScene();
  s.Loop = true;
  if (auto art = As<IFlashClipArt>(e)) {
    if (!SceneOf(FileOf<IFlashClipArt>(e), s.Scene, error)) return false;
    if (!s.Scene) return true;
    Integer w = 0, h = 0;
    double sx = 1, sy = 1;
    art->GetNaturalSize(&w, &h);
    art->GetX(&s.X);
    art->GetY(&s.Y);
    art->GetScaleX(&sx);
    art->GetScaleY(&sy);
    art->GetRotation(&s.Rotation);
    art->GetAlpha(&s.Alpha);
    s.FullFrame = false;
    // Without a natural size the scene's own size is scaled: w = 0, a scene 200 wide and sx = 1.5
    // give 300.
    s.Width = (w > 0 ? w : s.Scene->Width) * sx;
    s.Height = (h > 0 ? h : s.Scene->Height) * sy;
  } else if (auto effect = As<IFlashEffect>(e)) {
    if (!SceneOf(FileOf<IFlashEffect>(e), s.Scene, error)) return false;
    if (!s.Scene) return true;
    effect->GetAlpha(&s.Alpha);
  } else {
    return true;
  }
  e->GetTimes(&s.Start, &s.Stop);
  if (s.Stop <= s.Start || s.Alpha <= 0) s.Scene.reset();
  return true;
}

bool ReadStyleScene(IUnknown* style, std::shared_ptr<const TScene>& scene, UnicodeString& error) {
  return SceneOf(FileOf<IFlashSprite>(style), scene, error);
}

bool ReadPlanScenes(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error) {
  auto show = As<ITimeline>(source);
  if (!show) return true;
  if (auto main = Track(show.Get(), &ITimeline::GetMainGroup, 0)) {
    Integer n = 0;
    main->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      main->GetItem(i, e.Put());
      auto style = As<IFlashSprite>(e.Get());
      if (!style) continue;
      TPlanScene s;
      if (!SceneOf(FileOf<IFlashSprite>(e.Get()), s.Scene, error)) return false;
      if (!s.Scene) continue;
      e->GetTimes(&s.Start, &s.Stop);
      if (s.Stop <= s.Start) continue;
      // The photos take their times from the slots: that finds them among
      // the plan's pictures (kept in slot order where slots share times).
      std::vector<bool> used(plan.Pictures.size(), false);
      // Each picture serves one slot per style. If two slots both span 0 to 5 s, the first takes
      // the earlier matching picture and the second the next one.
      for (Integer slot = 0; slot < s.Scene->SlotCount; ++slot) {
        TComPtr<ITimelineObj> photo;
        Integer index = -1;
        TMediaTime a = 0, b = 0;
        if (SUCCEEDED(style->GetPhoto(slot, photo.Put())) && photo && SUCCEEDED(photo->GetTimes(&a, &b)))
          for (std::size_t k = 0; k < plan.Pictures.size(); ++k)
            if (plan.Pictures[k].Start == a && plan.Pictures[k].Stop == b && !plan.Pictures[k].Path.empty() &&
                !plan.Pictures[k].IsVideo && !used[k]) {
              index = Integer(k);
              used[k] = true;
              break;
            }
        // Pushed even when it is -1, so that Photos[slot] stays aligned with the slot numbers.
        s.Photos.push_back(index);
      }
      plan.Scenes.push_back(std::move(s));
    }
  }
  for (Integer t = 0; t < 2; ++t) {
    auto track = Track(show.Get(), &ITimeline::GetOverlayGroup, t);
    Integer n = 0;
    if (track) track->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> e;
      track->GetItem(i, e.Put());
      if (!e) continue;
      TPlanScene s;
      if (!ReadOverlayScene(e.Get(), s, error)) return false;
      if (!s.Scene) continue;
      plan.Scenes.push_back(std::move(s));
    }
  }
  return true;
}

// A looping scene repeats at its own speed: 10 s into a 4 s scene is 2 s. Otherwise the scene is
// stretched over its span: 2 s into an 8 s span of a 4 s scene is 1 s. Times before the start give
// 0.
double SceneTimeAt(const TPlanScene& scene, TMediaTime t) {
  const double duration = scene.Scene ? scene.Scene->Duration : 0;
  const double since = double(t - scene.Start) / double(MediaTimeUnitsPerSecond);
  if (duration <= 0 || scene.Stop <= scene.Start) return 0;
  if (scene.Loop) return std::fmod(std::max(since, 0.0), duration);
  const double length = double(scene.Stop - scene.Start) / double(MediaTimeUnitsPerSecond);
  return std::clamp(since / length, 0.0, 1.0) * duration;
}

void DrawPlanScene(const TPlanScene& scene, TMediaTime t, cairo_t* cr, int width, int height,
                   const std::vector<cairo_surface_t*>& photos, const std::vector<TScenePart>& parts) {
  if (!scene.Scene || width <= 0 || height <= 0) return;
  TSceneDrawInput input;
  input.Photos = photos;
  input.PhotoParts = parts;
  input.Caption = scene.Caption;
  const double alpha = std::clamp(scene.Alpha, 0.0, 1.0);
  cairo_save(cr);
  if (!scene.FullFrame) {
    // Position and size are in units of an 800 by 600 frame. At 1600 by 900, X = 400 and Y = 300
    // land on pixel 800, 450, which is the element's centre; the last translate steps back half
    // the size so that rotation turns about that centre.
    const double kx = width / 800.0, ky = height / 600.0;
    cairo_translate(cr, scene.X * kx, scene.Y * ky);
    cairo_rotate(cr, scene.Rotation * M_PI / 180);
    cairo_translate(cr, -scene.Width * kx / 2, -scene.Height * ky / 2);
  }
  const double w = scene.FullFrame ? width : scene.Width * width / 800.0;
  const double h = scene.FullFrame ? height : scene.Height * height / 600.0;
  // The layers are composed in a group first, so the alpha fades the finished image and
  // overlapping layers do not show through each other.
  if (alpha < 1) cairo_push_group(cr);
  DrawScene(*scene.Scene, SceneTimeAt(scene, t), cr, w, h, input);
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
}

}  // namespace render
