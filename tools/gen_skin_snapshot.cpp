// Resource/Subtitle.jpg of the program: the neutral picture the editors show
// behind what they edit when no element lies under the play-head (a dark
// stage with a soft light in its middle), 720 x 405.
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

bool EmptyStage(const std::string& dir) {
  constexpr int w = 720, h = 405;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  VerticalGradient(cr, 0, 0, w, h, Hex(0x2B3340), Hex(0x161A21));
  // A soft pool of light, wider than high, so text of any colour reads on it.
  cairo_pattern_t* light = cairo_pattern_create_radial(w / 2.0, h * 0.55, 10, w / 2.0, h * 0.55, w * 0.45);
  cairo_pattern_add_color_stop_rgba(light, 0, 0.45, 0.50, 0.58, 0.55);
  cairo_pattern_add_color_stop_rgba(light, 1, 0.45, 0.50, 0.58, 0.0);
  cairo_save(cr);
  cairo_translate(cr, 0, h * 0.55);
  cairo_scale(cr, 1.0, 0.6);
  cairo_translate(cr, 0, -h * 0.55);
  cairo_set_source(cr, light);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(light);
  // A floor line where the light meets the ground.
  Set(cr, Hex(0x5A6472), 0.5);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, w * 0.2, std::floor(h * 0.78) + 0.5);
  cairo_line_to(cr, w * 0.8, std::floor(h * 0.78) + 0.5);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return SaveJpeg(surface, dir + "/../../Resource/Subtitle.jpg");
}

const bool kRegistered = RegisterSkinImage("../../Resource/Subtitle.jpg", &EmptyStage);

}  // namespace
