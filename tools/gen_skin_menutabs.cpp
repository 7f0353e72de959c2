// MenuTabs.png: the preview buttons and the volume switch of the DVD menu
// dialog's background and music tabs. Layout (pixels):
//   y   0: one row per button, 28x24, states normal, hot, down, disabled at
//          x 0, 28, 56, 84: "ccButtonPlay", "ccButtonPause", "ccButtonStop",
//          "ccButtonReset"
//   y  96: the volume switch, 20x20: sound on ("ccImageEnableVol") at x 0,
//          sound off ("ccImageDisableVol") at x 20
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kBtnW = 28, kBtnH = 24, kVolTop = 96, kVol = 20;

enum class Mark { Play, Pause, Stop, Reset };
constexpr Mark kButtons[] = {Mark::Play, Mark::Pause, Mark::Stop, Mark::Reset};

void DrawButton(cairo_t* cr, double x, double y, Mark mark, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  const double cx = x + kBtnW / 2.0, cy = y + kBtnH / 2.0;
  switch (mark) {
    case Mark::Play: Arrow(cr, 1, cx + 1, cy, 11, s.ink); break;
    case Mark::Pause:
      FillBar(cr, cx - 5, cy - 5, 3.5, 10, s.ink);
      FillBar(cr, cx + 1.5, cy - 5, 3.5, 10, s.ink);
      break;
    case Mark::Stop: FillBar(cr, cx - 4.5, cy - 4.5, 9, 9, s.ink); break;
    case Mark::Reset: {
      // Back to the start: a bar and a double arrow pointing at it.
      FillBar(cr, cx - 7, cy - 5, 2, 10, s.ink);
      Set(cr, s.ink);
      for (double off : {-4.0, 2.0}) {
        cairo_move_to(cr, cx + off, cy);
        cairo_line_to(cr, cx + off + 6, cy - 5);
        cairo_line_to(cr, cx + off + 6, cy + 5);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      break;
    }
  }
}

// A loudspeaker with sound waves, or crossed out.
void Speaker(cairo_t* cr, double x, double y, bool on) {
  const Rgb ink = kInk;
  Set(cr, ink);
  cairo_rectangle(cr, x + 3, y + 7, 4, 6);
  cairo_fill(cr);
  cairo_move_to(cr, x + 6, y + 7);
  cairo_line_to(cr, x + 11, y + 3);
  cairo_line_to(cr, x + 11, y + 17);
  cairo_line_to(cr, x + 6, y + 13);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.5);
  if (on) {
    Set(cr, kAccent);
    for (double r : {3.5, 6.5}) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + 11, y + 10, r, -M_PI / 3.2, M_PI / 3.2);
      cairo_stroke(cr);
    }
  } else {
    Set(cr, kClose);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x + 13, y + 7);
    cairo_line_to(cr, x + 18, y + 13);
    cairo_move_to(cr, x + 18, y + 7);
    cairo_line_to(cr, x + 13, y + 13);
    cairo_stroke(cr);
  }
}

bool MenuTabs(const std::string& dir) {
  constexpr int rows = sizeof(kButtons) / sizeof(kButtons[0]);
  cairo_surface_t* surface = NewSurface(4 * kBtnW, kVolTop + kVol);
  cairo_t* cr = cairo_create(surface);
  DrawButtonRows(0, kBtnW, kBtnH, rows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, kButtons[row], state); });
  Speaker(cr, 0, kVolTop, true);
  Speaker(cr, kVol, kVolTop, false);
  cairo_destroy(cr);
  return SavePng(surface, dir + "/MenuTabs.png");
}

const bool kRegistered = RegisterSkinImage("MenuTabs.png", &MenuTabs);

}  // namespace
