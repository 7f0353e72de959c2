#pragma once
// Scenes: the declarative drawings of styles, clip art, effects, caption
// effects and intro/credit templates (docs/formats/scene.md). A scene is
// loaded once into plain data (its PNG pictures decoded) and drawn at any
// time onto a cairo context, with the photos for its slots given by the
// caller.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/rtl/System.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace render {

enum class TSceneLayerKind { Solid, Gradient, Image, Photo, Text };
enum class TSceneEase { Linear, EaseInOut };

// The animated values of a layer at one time.
struct TSceneState {
  double X = 0, Y = 0;
  double Scale = 1;
  double Rotation = 0;  // degrees, clockwise
  double Opacity = 1;
};

struct TSceneKey {
  double Time = 0;  // seconds from the scene's start
  TSceneState Values;
  TSceneEase Ease = TSceneEase::Linear;  // towards the next key
};

struct TSceneLayer {
  TSceneLayerKind Kind = TSceneLayerKind::Solid;
  double Start = 0, Stop = 0;  // seconds
  double Width = 0, Height = 0;
  TSceneState Base;
  std::vector<TSceneKey> Keys;  // in time order
  Cardinal Color = 0xFFFFFFFF, Color2 = 0xFF000000;
  double Angle = 0;  // gradient direction, degrees
  std::shared_ptr<cairo_surface_t> Picture;  // image layers
  Integer Slot = 0;  // photo layers, 1-based
  UnicodeString Text, Font;
  double FontSize = 32;
  bool Caption = false;
};

struct TScene {
  UnicodeString Root;  // "style", "clipart", "effect", "caption", "template"
  UnicodeString Name;
  double Duration = 0;  // seconds
  double Width = 800, Height = 600;  // the scene space
  Integer SlotCount = 0;
  std::vector<TSceneLayer> Layers;
};

// Limits for files read from outside.
constexpr std::size_t kSceneMaxLayers = 64;
constexpr std::size_t kSceneMaxKeys = 256;
constexpr std::size_t kSceneMaxFileBytes = std::size_t(1) << 20;

// Reads a file of at most kSceneMaxFileBytes; false with a reason when it
// cannot be read or is larger.
bool ReadSceneFile(const UnicodeString& path, AnsiString& data, UnicodeString& error);

// Reads a scene file. False with a reason when it is not a scene or breaks
// a limit; a file without layers loads as a scene with none.
bool LoadScene(const UnicodeString& path, TScene& scene, UnicodeString& error);

// Parses the data of a scene file read from path: its pictures are read
// from path's folder, its name is the file name when the file gives none.
// Same answers as LoadScene.
bool ParseSceneFile(const AnsiString& utf8, const UnicodeString& path, TScene& scene, UnicodeString& error);

// Parses scene XML; relative pictures are read from folder (with a trailing
// "/"). Same answers as LoadScene.
bool ParseScene(const AnsiString& utf8, const UnicodeString& folder, const UnicodeString& defaultName, TScene& scene,
                UnicodeString& error);

// Whether a path written in a scene stays inside the scene's folder
// (relative, no drive letter, no ".." part); "\" counts as "/".
bool IsSafeScenePath(const UnicodeString& path);

// The layer's values at time t (seconds): keys interpolated, the base
// values where no key gives one.
TSceneState EvaluateLayer(const TSceneLayer& layer, double t);

// A part of a picture, as fractions of its width and height.
struct TScenePart {
  double Left = 0, Top = 0, Right = 1, Bottom = 1;
};

struct TSceneDrawInput {
  // The photos in slot order (nullptr: an empty slot); any cairo image
  // surface.
  std::vector<cairo_surface_t*> Photos;
  // Per photo the part shown in its slot (the photo's pan and zoom at the
  // time drawn); missing entries show the whole photo.
  std::vector<TScenePart> PhotoParts;
  UnicodeString Caption;  // for text layers with caption="1"
};

// Draws the scene at time t (seconds) onto cr, the scene space stretched
// onto width x height device units from the origin.
void DrawScene(const TScene& scene, double t, cairo_t* cr, double width, double height, const TSceneDrawInput& input);

}  // namespace render
