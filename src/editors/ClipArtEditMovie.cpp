// The clip-art editor's movie: a background and one clip art (a picture, or
// a clip-art scene's first frame) placed in the 800 x 600 space; dragged to
// move, by a corner to scale, by the handle above it to turn, and faded by
// the slider drawn along the stage's foot.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "editors/EditorMovieSupport.h"
#include "editors/FlashBridge.h"
#include "platform/rtl/SysUtils.h"
#include "core/WideFileUtils.h"
#include "scene/Scene.h"

namespace editormovie {

namespace {

constexpr double kHandle = 5;        // half the side of a corner handle, stage pixels
constexpr double kTurnReach = 24;    // the turn handle's distance above the art's top edge
constexpr double kSliderFoot = 16;   // the slider's distance from the stage's foot
constexpr double kMinScale = 0.05;

enum class TDrag { None, Move, Scale, Turn, Fade };

class TClipArtEditMovie : public TEditorMovie {
public:
  void Started() override { Report(u"editInitComlement", {}); }

protected:
  void DrawStage(cairo_t* cr) override {
    const double w = StageWidth(), h = StageHeight();
    if (background_) PaintStretched(cr, background_.get(), w, h);
    if (!loaded_) return;
    const double aw = ArtWidth(), ah = ArtHeight();
    cairo_save(cr);
    cairo_translate(cr, x_ * w / 800, y_ * h / 600);
    cairo_rotate(cr, rotation_ * M_PI / 180);
    // The art.
    cairo_save(cr);
    cairo_translate(cr, -aw / 2, -ah / 2);
    cairo_push_group(cr);
    if (scene_ && !scene_->Layers.empty()) {
      render::DrawScene(*scene_, 0, cr, aw, ah, render::TSceneDrawInput());
    } else if (picture_) {
      PaintStretched(cr, picture_.get(), aw, ah);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, std::clamp(alpha_, 0.0, 1.0));
    cairo_restore(cr);
    // Its frame, corner handles and turn handle.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, -aw / 2, -ah / 2, aw, ah);
    cairo_move_to(cr, 0, -ah / 2);
    cairo_line_to(cr, 0, -ah / 2 - kTurnReach);
    cairo_stroke(cr);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) cairo_rectangle(cr, sx * aw / 2 - kHandle, sy * ah / 2 - kHandle, 2 * kHandle, 2 * kHandle);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, -ah / 2 - kTurnReach, kHandle + 1, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.2, 0.55, 0.95);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // The opacity slider.
    const double x0 = SliderLeft(), x1 = SliderRight(), ys = SliderY();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_move_to(cr, x0, ys);
    cairo_line_to(cr, x1, ys);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x0, ys);
    cairo_line_to(cr, x0 + (x1 - x0) * std::clamp(alpha_, 0.0, 1.0), ys);
    cairo_stroke(cr);
    cairo_arc(cr, x0 + (x1 - x0) * std::clamp(alpha_, 0.0, 1.0), ys, 6, 0, 2 * M_PI);
    cairo_fill(cr);
  }

  void SetEditData(const UnicodeString& xml) override {
    IXMLNodePtr root = ReadRoot(xml);
    IXMLNodePtr item = root && root->GetNodeName() == u"edit" ? ChildElement(*root, u"viewItem") : nullptr;
    if (!item) return;
    SetStage(NumberAttribute(*item, u"stageWidth", 0), NumberAttribute(*item, u"stageHeight", 0));
    // x and y come in stage pixels; the movie keeps and reports the 800 x 600 space.
    x_ = NumberAttribute(*item, u"x", StageWidth() / 2) * 800 / StageWidth();
    y_ = NumberAttribute(*item, u"y", StageHeight() / 2) * 600 / StageHeight();
    scaleX_ = NumberAttribute(*item, u"scaleX", 1);
    scaleY_ = NumberAttribute(*item, u"scaleY", 1);
    rotation_ = NumberAttribute(*item, u"rotation", 0);
    alpha_ = NumberAttribute(*item, u"alpha", 1);
    LoadArt(item->GetAttribute(u"url"));
    background_ = LoadPicture(item->GetAttribute(u"bgURL"), 1920, 1080);
    loaded_ = true;
    Changed();
  }

  // A picture at its own size, or a clip-art scene at the size it names.
  void LoadArt(const UnicodeString& url) {
    scene_.reset();
    picture_.reset();
    naturalW_ = naturalH_ = 100;
    if (url.empty()) return;
    auto scene = std::make_shared<render::TScene>();
    UnicodeString why;
    if (render::LoadScene(url, *scene, why) && scene->Root == u"clipart") {
      IXMLNodePtr root = nullptr;
      AnsiString data;
      if (render::ReadSceneFile(url, data, why)) root = ReadRoot(UTF8ToString(data));
      if (root) {
        naturalW_ = NumberAttribute(*root, u"width", scene->Width);
        naturalH_ = NumberAttribute(*root, u"height", scene->Height);
        const UnicodeString picture = root->GetAttribute(u"picture");
        if (!picture.empty() && render::IsSafeScenePath(picture))
          picture_ = LoadPicture(WideExtractFilePath(url) + picture, 1024, 1024);
      }
      scene_ = std::move(scene);
      return;
    }
    picture_ = LoadPicture(url, 4096, 4096);
    if (picture_) {
      naturalW_ = cairo_image_surface_get_width(picture_.get());
      naturalH_ = cairo_image_surface_get_height(picture_.get());
    }
  }

  double ArtWidth() const { return std::max(naturalW_ * scaleX_ * StageWidth() / 800, 1.0); }
  double ArtHeight() const { return std::max(naturalH_ * scaleY_ * StageHeight() / 600, 1.0); }
  double SliderLeft() const { return StageWidth() * 0.2; }
  double SliderRight() const { return StageWidth() * 0.8; }
  double SliderY() const { return StageHeight() - kSliderFoot; }

  // A stage point in the art's own axes (its centre at 0, unturned).
  void Local(double x, double y, double& lx, double& ly) const {
    const double dx = x - x_ * StageWidth() / 800, dy = y - y_ * StageHeight() / 600;
    const double r = rotation_ * M_PI / 180;
    lx = dx * std::cos(r) + dy * std::sin(r);
    ly = -dx * std::sin(r) + dy * std::cos(r);
  }

  void Press(double x, double y) override {
    if (!loaded_) return;
    double lx = 0, ly = 0;
    Local(x, y, lx, ly);
    const double aw = ArtWidth(), ah = ArtHeight();
    auto near = [](double a, double b) { return std::abs(a - b) <= kHandle + 1; };
    drag_ = TDrag::None;
    if (std::abs(y - SliderY()) <= 8 && x >= SliderLeft() - 8 && x <= SliderRight() + 8) {
      drag_ = TDrag::Fade;
    } else if (near(lx, 0) && near(ly, -ah / 2 - kTurnReach)) {
      drag_ = TDrag::Turn;
    } else if (near(std::abs(lx), aw / 2) && near(std::abs(ly), ah / 2)) {
      drag_ = TDrag::Scale;
    } else if (std::abs(lx) <= aw / 2 && std::abs(ly) <= ah / 2) {
      drag_ = TDrag::Move;
      grabX_ = x * 800 / StageWidth() - x_;
      grabY_ = y * 600 / StageHeight() - y_;
    }
    if (drag_ == TDrag::Fade) Drag(x, y);
  }

  void Release(double x, double y) override {
    Drag(x, y);
    drag_ = TDrag::None;
  }

  void Drag(double x, double y) override {
    switch (drag_) {
      case TDrag::None:
        return;
      case TDrag::Move:
        x_ = x * 800 / StageWidth() - grabX_;
        y_ = y * 600 / StageHeight() - grabY_;
        break;
      case TDrag::Scale: {
        // About the centre: the corner follows the mouse in the art's axes.
        double lx = 0, ly = 0;
        Local(x, y, lx, ly);
        scaleX_ = std::max(2 * std::abs(lx) * 800 / StageWidth() / naturalW_, kMinScale);
        scaleY_ = std::max(2 * std::abs(ly) * 600 / StageHeight() / naturalH_, kMinScale);
        break;
      }
      case TDrag::Turn: {
        const double dx = x - x_ * StageWidth() / 800, dy = y - y_ * StageHeight() / 600;
        if (dx == 0 && dy == 0) return;
        // The handle stands straight above the centre at no turn.
        double degrees = std::atan2(dy, dx) * 180 / M_PI + 90;
        if (degrees > 180) degrees -= 360;
        rotation_ = degrees;
        break;
      }
      case TDrag::Fade:
        alpha_ = std::clamp((x - SliderLeft()) / (SliderRight() - SliderLeft()), 0.0, 1.0);
        break;
    }
    Changed();
    ReportPlacement();
  }

private:
  // "OnClipArtChange": x, y (800 x 600 space), scale x, scale y, rotation,
  // alpha, as strings with ".".
  void ReportPlacement() {
    Report(u"OnClipArtChange", {{u"string", MovieNumberText(x_)},
                                {u"string", MovieNumberText(y_)},
                                {u"string", MovieNumberText(scaleX_)},
                                {u"string", MovieNumberText(scaleY_)},
                                {u"string", MovieNumberText(rotation_)},
                                {u"string", MovieNumberText(alpha_)}});
  }

  bool loaded_ = false;
  double x_ = 400, y_ = 300, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
  double naturalW_ = 100, naturalH_ = 100;  // the art's size in the 800 x 600 space at scale 1
  std::shared_ptr<render::TScene> scene_;
  TPicture picture_, background_;
  TDrag drag_ = TDrag::None;
  double grabX_ = 0, grabY_ = 0;  // the press's offset from the centre, 800 x 600 space
};

}  // namespace

std::unique_ptr<TFlashMovie> NewClipArtEditMovie() { return std::make_unique<TClipArtEditMovie>(); }

}  // namespace editormovie
