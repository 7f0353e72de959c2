#pragma once
// Scenes in a slideshow plan: style elements whose style file draws layers,
// and clip art and effects whose file is a scene, read from the model and
// drawn over the main track's pictures (docs/formats/scene.md).
#include <memory>
#include <vector>

#include "scene/Scene.h"
#include "companions/include/NvBase_TLB.h"

class ITimelineObj;

namespace render {

struct TSlideshowPlan;

struct TPlanScene {
  TMediaTime Start = 0, Stop = 0;
  std::shared_ptr<const TScene> Scene;
  // Per slot the index of the photo in the plan's Pictures (-1: none).
  std::vector<Integer> Photos;
  // Styles stretch the scene over the element; clip art and effects play
  // it at its own pace, over and over.
  bool Loop = false;
  // Where the scene goes in the 800 x 600 frame space: the whole frame, or
  // a box of Width x Height centred on X, Y, turned by Rotation degrees.
  bool FullFrame = true;
  double X = 400, Y = 300, Width = 800, Height = 600, Rotation = 0;
  double Alpha = 1;
  // The text of the scene's caption="1" texts (intro and credit titles).
  UnicodeString Caption;
};

// Adds the scenes of the slideshow to plan.Scenes (styles on the main
// track, then effects and clip art). The plan's Pictures must be read. A
// scene file that fails to load is an error; error names it.
bool ReadPlanScenes(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error);

// A clip-art or effect element whose file is a scene, at its times; s.Scene
// stays null when it is none (or draws nothing). False when its scene file
// does not load.
bool ReadOverlayScene(ITimelineObj* e, TPlanScene& s, UnicodeString& error);
// The scene of a style element's file; null for a style without layers.
bool ReadStyleScene(IUnknown* style, std::shared_ptr<const TScene>& scene, UnicodeString& error);

// The scene of an other-media element's file (loaded once per path); false
// with error naming the file when it is missing or no scene with layers.
bool ReadMediaScene(const UnicodeString& path, std::shared_ptr<const TScene>& scene, UnicodeString& error);

// Whether a clip-art or effect element is drawn as a scene (and so not as
// its picture).
bool IsSceneOverlay(IUnknown* element);

// The scene's own time (seconds) at timeline time t.
double SceneTimeAt(const TPlanScene& scene, TMediaTime t);

// Draws the scene at timeline time t onto a frame of width x height with
// the photos of its slots (nullptr: none).
// parts: per photo the part shown (its pan and zoom), or none.
void DrawPlanScene(const TPlanScene& scene, TMediaTime t, cairo_t* cr, int width, int height,
                   const std::vector<cairo_surface_t*>& photos, const std::vector<TScenePart>& parts = {});

}  // namespace render
