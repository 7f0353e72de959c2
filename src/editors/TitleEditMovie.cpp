// The intro/credit editor's movie: a title's background (a picture, a colour
// or a template scene played as the movie plays it) and the title's text,
// dragged in the 800 x 600 space, its effect played on "startEffect".
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "editors/EditorMovieSupport.h"
#include "editors/FlashBridge.h"
#include "platform/rtl/SysUtils.h"
#include "scene/Scene.h"

namespace editormovie {

namespace {

constexpr double kUnitsPerSecond = 10000000.0;
constexpr Int64 kDefaultSpan = 50000000;  // a title without a length shows its text over 5 s

// The background kinds of a title.
constexpr Integer kPictureBackground = 1, kColorBackground = 2, kTemplateBackground = 4;

class TTitleEditMovie : public TEditorMovie {
public:
  void Started() override { Report(u"editInitComplement", {}); }

  bool Animated() const override { return playing_ || SceneAnimated(); }

  void SetTime(double seconds) override {
    sceneTime_ = SceneAnimated() ? std::fmod(seconds, scene_->Duration) : 0;
    if (!playing_) return;
    effectTime_ = static_cast<Int64>(std::llround(seconds * kUnitsPerSecond));
    if (effectTime_ >= look_.Stop - look_.Start) playing_ = false;
  }

protected:
  void DrawStage(cairo_t* cr) override {
    const int w = int(std::lround(StageWidth())), h = int(std::lround(StageHeight()));
    if (kind_ == kColorBackground) {
      cairo_set_source_rgb(cr, ((color_ >> 16) & 0xFF) / 255.0, ((color_ >> 8) & 0xFF) / 255.0, (color_ & 0xFF) / 255.0);
      cairo_paint(cr);
    } else if (kind_ == kPictureBackground && picture_) {
      PaintStretched(cr, picture_.get(), w, h);
    } else if (kind_ == kTemplateBackground && scene_) {
      render::TSceneDrawInput input;
      input.Caption = look_.Text;
      // Every photo slot shows the title's photo, as in the movie made.
      if (photo_) input.Photos.assign(std::size_t(std::max<Integer>(0, scene_->SlotCount)), photo_.get());
      render::DrawScene(*scene_, sceneTime_, cr, w, h, input);
    }
    // A template that writes the title's text itself shows it there, as in
    // the movie made.
    if (hasText_ && !TextInScene()) PaintCaption(cr, look_, playing_, effectTime_);
  }

private:
  bool SceneAnimated() const {
    return kind_ == kTemplateBackground && scene_ && scene_->Duration > 0 && !scene_->Layers.empty();
  }
  bool TextInScene() const {
    if (kind_ != kTemplateBackground || !scene_) return false;
    for (const render::TSceneLayer& layer : scene_->Layers)
      if (layer.Caption) return true;
    return false;
  }

  void SetEditData(const UnicodeString& xml) override {
    IXMLNodePtr root = ReadRoot(xml);
    if (!root) return;
    if (root->GetNodeName() == u"title") {
      SetStage(NumberAttribute(*root, u"width", 0), NumberAttribute(*root, u"height", 0));
      const Integer kind = static_cast<Integer>(NumberAttribute(*root, u"background", kColorBackground));
      const UnicodeString file = root->GetAttribute(u"file");
      color_ = ColorAttribute(*root, u"color", 0xFF000000);
      span_ = static_cast<Int64>(NumberAttribute(*root, u"length", 0));
      if (kind != kind_ || file != file_) {
        kind_ = kind;
        file_ = file;
        LoadBackground();
      }
      const UnicodeString photo = root->GetAttribute(u"photo");
      if (photo != photoFile_) {
        photoFile_ = photo;
        photo_ = photo.empty() ? TPicture() : LoadPicture(photo, 1920, 1080);
      }
      IXMLNodePtr text = ChildElement(*root, u"text");
      hasText_ = text != nullptr;
      if (text) SetText(*text);
    } else if (root->GetNodeName() == u"text") {
      hasText_ = true;
      SetText(*root);
    } else {
      return;
    }
    playing_ = false;
    Changed();
  }

  void SetText(IXMLNode& text) {
    if (StageWidth() <= 1) SetStage(NumberAttribute(text, u"stageWidth", 0), NumberAttribute(text, u"stageHeight", 0));
    look_ = ReadTextLook(text, 0, span_ > 0 ? span_ : kDefaultSpan);
  }

  void LoadBackground() {
    picture_.reset();
    scene_.reset();
    if (kind_ == kPictureBackground) {
      picture_ = LoadPicture(file_, 1920, 1080);
    } else if (kind_ == kTemplateBackground && !file_.empty()) {
      auto scene = std::make_shared<render::TScene>();
      UnicodeString why;
      if (render::LoadScene(file_, *scene, why)) scene_ = std::move(scene);
    }
    if (Site()) Site()->RestartTime();
  }

  bool StartEffect() override {
    playing_ = hasText_;
    effectTime_ = 0;
    if (Site()) Site()->RestartTime();
    Changed();
    return true;
  }

  void Press(double x, double y) override {
    if (!hasText_ || TextInScene()) return;
    playing_ = false;
    dragging_ = CaptionAt(look_, x, y);
    GrabCaption(look_, x, y);
  }

  // "TextInfoChange": the text's place in its caption space, x and y as
  // strings with ".".
  void Drag(double x, double y) override {
    if (!dragging_ || !DragCaption(look_, x, y)) return;
    Changed();
    Report(u"TextInfoChange", {{u"string", MovieNumberText(look_.X)}, {u"string", MovieNumberText(look_.Y)}});
  }

  void Release(double x, double y) override {
    Drag(x, y);
    dragging_ = false;
  }

  Integer kind_ = 0;
  UnicodeString file_;
  Cardinal color_ = 0;
  Int64 span_ = 0;
  TPicture picture_;
  std::shared_ptr<render::TScene> scene_;
  UnicodeString photoFile_;
  TPicture photo_;  // the photo of the template's slots (title XML "photo")
  double sceneTime_ = 0;
  bool hasText_ = false;
  render::TCaptionLook look_;
  bool playing_ = false;
  Int64 effectTime_ = 0;
  bool dragging_ = false;
};

}  // namespace

std::unique_ptr<TFlashMovie> NewTitleEditMovie() { return std::make_unique<TTitleEditMovie>(); }

}  // namespace editormovie
