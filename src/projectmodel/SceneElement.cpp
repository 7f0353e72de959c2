// Other media: scene files shown on the main track.
#include <cairo.h>

#include <cmath>

#include "projectmodel/Elements.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/CairoOwners.h"
#include "scene/Scene.h"

namespace pm {

namespace {

// The scene of path when it can be shown as an element: a scene file (named
// as the renderer reads them) that loads, has layers and a length of its own.
bool ReadShowableScene(const UnicodeString& path, render::TScene& scene, UnicodeString& error) {
  // SameText ignores case, so ".SWF" passes too. The name is tested first, which spares loading a
  // file of another kind.
  const UnicodeString ext = WideExtractFileExt(path);
  if (!SameText(ext, u".swf") && !SameText(ext, u".xml")) {
    error = u"not a scene file";
    return false;
  }
  if (!render::LoadScene(path, scene, error)) return false;
  // A scene without a length is refused, since RenderFrame picks its moment as a share of Duration
  // and LoadFile would give the element no length.
  if (scene.Layers.empty() || scene.Duration <= 0) {
    error = u"the scene draws nothing";
    return false;
  }
  return true;
}

TMediaTime LengthOf(const render::TScene& scene) {
  // Seconds become media time units, rounded to the nearest unit and not cut off.
  return static_cast<TMediaTime>(std::llround(scene.Duration * double(MediaTimeUnitsPerSecond)));
}

}  // namespace

// Loads the whole scene just to learn its length. Zero means that the file cannot be shown, as a
// showable scene has a duration above zero.
TMediaTime SceneFileLength(const UnicodeString& path) {
  render::TScene scene;
  UnicodeString error;
  return ReadShowableScene(path, scene, error) ? LengthOf(scene) : 0;
}

TOtherMedia::TOtherMedia() { stop_ = DefaultPhotoLength; }

TElement* TOtherMedia::CloneElement() const {
  auto* copy = new TOtherMedia;
  CopyVisualTo(*copy);
  copy->file_ = file_;
  copy->natural_ = natural_;
  // The copy shares the loaded scene. LoadFile and Load replace the pointer and not the scene
  // behind it, so a new file in one element leaves the other as it was.
  copy->scene_ = scene_;
  return copy;
}

void TOtherMedia::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteText(node, u"file", context.StorePath(file_));
  WriteInt(node, u"natural", natural_);
  SaveVisual(node, context);
}

void TOtherMedia::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // The scene is the user's own file, so one that is gone is missing media;
  // the element keeps its recorded length either way.
  file_ = context.ResolveMedia(ReadText(node, u"file"));
  // Falls back to the element's length, which TElement::Load must have restored by now. A negative
  // value becomes 0.
  natural_ = std::max<TMediaTime>(0, ReadInt(node, u"natural", Length()));
  // Dropping the old scene makes RenderFrame read the newly resolved file when a frame is first
  // wanted.
  scene_.reset();
  LoadVisual(node, context);
}

void TOtherMedia::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!file_.empty()) files.push_back(file_);
}

void TOtherMedia::VisitPaths(const TPathVisitor& visit) {
  VisitVisualPaths(visit);
  visit(file_);
}

bool TOtherMedia::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture,
                              UnicodeString& error) {
  // The scene is loaded on first use and then kept. A failed load leaves scene_ empty, so the next
  // call tries again.
  if (!scene_) {
    auto scene = std::make_shared<render::TScene>();
    if (file_.empty() || !ReadShowableScene(file_, *scene, error)) {
      // With an empty file_ nothing was tried, so no reason has been set yet.
      if (error.empty()) error = u"no scene file";
      return false;
    }
    scene_ = scene;
  }
  width = std::max<Integer>(width, 1);
  height = std::max<Integer>(height, 1);
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = u"out of memory for the scene's picture";
    return false;
  }
  {
    CairoPtr cr(cairo_create(surface.get()));
    // Black shows wherever the scene leaves the picture uncovered.
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    // The scene stretched over the element, as the renderer shows it.
    const double into = Length() > 0 ? std::clamp(double(time) / double(Length()), 0.0, 1.0) : 0.0;
    // A scene of 4 seconds on an element of 10 seconds, asked for second 5, gives into = 0.5 and
    // draws the scene's second 2. Times outside the element show the first or last moment.
    render::DrawScene(*scene_, into * scene_->Duration, cr.get(), width, height, render::TSceneDrawInput());
  }
  // Cairo requires a flush before the surface's pixels are read directly.
  cairo_surface_flush(surface.get());
  if (!PictureFromArgbPixels(width, height, cairo_image_surface_get_data(surface.get()),
                             cairo_image_surface_get_stride(surface.get()), picture)) {
    error = u"out of memory for the scene's picture";
    return false;
  }
  return true;
}

HRESULT TOtherMedia::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    auto scene = std::make_shared<render::TScene>();
    UnicodeString error;
    // The scene is read into a local, so a failed load leaves the element's file, lengths and
    // scene untouched.
    if (!ReadShowableScene(path, *scene, error)) {
      ModelLog(u"cannot load the scene \"" + path + u"\": " + error);
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    file_ = path;
    natural_ = LengthOf(*scene);
    scene_ = scene;
    // The element takes on the scene's own length and keeps its start, so a length set earlier is
    // lost.
    stop_ = start_ + natural_;
    return S_OK;
  });
}

HRESULT TOtherMedia::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

HRESULT TOtherMedia::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, natural_); }

}  // namespace pm
