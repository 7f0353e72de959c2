#pragma once
// What the title editors' movies share (not part of the editors' interface):
// the stage they are drawn on, pictures decoded for drawing, caption looks
// read from a text element of the editor-movie documents, and requests to
// the host. Main thread only.
#include <memory>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "controls/ShockwaveEx.h"
#include "scene/SceneCaption.h"

typedef struct _cairo_surface cairo_surface_t;

namespace editormovie {

// A decoded picture for drawing; null when the file is missing or unreadable.
using TPicture = std::shared_ptr<cairo_surface_t>;
// The picture of a file, decoded at most maxW x maxH (its shape kept).
TPicture LoadPicture(const UnicodeString& path, int maxW, int maxH);
// Paints the picture stretched over w x h at the origin.
void PaintStretched(cairo_t* cr, cairo_surface_t* picture, double w, double h);

// A caption look from a `text` element (docs/formats/editor-movies.md), its
// effect's scene read from the program's caption effects. The span is
// start..stop (100-ns units).
render::TCaptionLook ReadTextLook(IXMLNode& text, Int64 start, Int64 stop);

// A number attribute written with "."; def when missing or unreadable.
double NumberAttribute(IXMLNode& node, const char16_t* name, double def);
// An ARGB colour written as up to 8 hexadecimal digits; def otherwise.
Cardinal ColorAttribute(IXMLNode& node, const char16_t* name, Cardinal def);
// The document element of an XML text; nil when it does not parse.
IXMLNodePtr ReadRoot(const UnicodeString& xml);
// The first child element named name; nil when none.
IXMLNodePtr ChildElement(IXMLNode& parent, const UnicodeString& name);

// The base of the editors' movies: the stage's size (from the editor's
// data, else the size last drawn), mouse points turned into stage pixels,
// and requests to the host.
class TEditorMovie : public TFlashMovie {
public:
  void Draw(cairo_t* cr, int width, int height) final;
  // "setEditData" with one string argument, and "startEffect" for movies
  // that play one; answered with <undefined/>, anything else with nothing.
  UnicodeString CallFunction(const UnicodeString& request) final;
  // The left button's press, moves while it is down, and release, at stage
  // points.
  void MouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) final;

protected:
  virtual void SetEditData(const UnicodeString& document) = 0;
  // False: the movie takes no "startEffect".
  virtual bool StartEffect() { return false; }
  virtual void Press(double x, double y) = 0;
  virtual void Drag(double x, double y) = 0;
  virtual void Release(double x, double y) = 0;

  // Draws the movie onto cr in stage pixels (StageWidth x StageHeight).
  virtual void DrawStage(cairo_t* cr) = 0;
  // Sends a request to the host (its OnFlashCall).
  void Report(const UnicodeString& name, const std::vector<TInvokeArgument>& arguments);
  double StageWidth() const { return stageW_ > 0 ? stageW_ : viewW_ > 0 ? viewW_ : 1; }
  double StageHeight() const { return stageH_ > 0 ? stageH_ : viewH_ > 0 ? viewH_ : 1; }
  void SetStage(double width, double height) {
    stageW_ = width;
    stageH_ = height;
  }
  void Changed() {
    if (Site()) Site()->MovieChanged();
  }

  // Captions on the stage. A caption is drawn as the movie made shows it at
  // `time` into its span while its effect plays, else still at its place.
  void PaintCaption(cairo_t* cr, const render::TCaptionLook& look, bool playing, Int64 time) const;
  // Whether the stage point lies on the caption's text (at its place).
  bool CaptionAt(const render::TCaptionLook& look, double x, double y) const;
  // A drag of the caption starting at the stage point, and its step to a
  // point: the caption's place follows the mouse in its caption space;
  // false when it did not move.
  void GrabCaption(const render::TCaptionLook& look, double x, double y);
  bool DragCaption(render::TCaptionLook& look, double x, double y) const;

private:
  double grabX_ = 0, grabY_ = 0;    // a caption drag's press from the caption's place, stage pixels
  double stageW_ = 0, stageH_ = 0;  // from the editor's data
  double viewW_ = 0, viewH_ = 0;    // the size last drawn (0: not drawn yet, taken as the stage)
};

std::unique_ptr<TFlashMovie> NewCaptionEditMovie();
std::unique_ptr<TFlashMovie> NewClipArtEditMovie();
std::unique_ptr<TFlashMovie> NewTitleEditMovie();

}  // namespace editormovie
