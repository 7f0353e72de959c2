// MusicEditor.png: the list buttons of the music editor. Layout (pixels):
//   one row per button, 28x24, states normal, hot, down, disabled at x 0,
//   28, 56, 84: y 0 "ccButtonAdd" (a plus), y 24 "ccButtonDel" (a minus),
//   y 48 "btnMoveUp", y 72 "btnMoveDown" (arrows).
#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kBtnW = 28, kBtnH = 24;

enum class Mark { Add, Remove, Up, Down };
constexpr Mark kButtons[] = {Mark::Add, Mark::Remove, Mark::Up, Mark::Down};

void DrawButton(cairo_t* cr, double x, double y, Mark mark, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  const double cx = x + kBtnW / 2.0, cy = y + kBtnH / 2.0;
  switch (mark) {
    case Mark::Add:
      FillBar(cr, cx - 5, cy - 1, 10, 2, s.ink);
      FillBar(cr, cx - 1, cy - 5, 2, 10, s.ink);
      break;
    case Mark::Remove: FillBar(cr, cx - 5, cy - 1, 10, 2, s.ink); break;
    case Mark::Up: Arrow(cr, 2, cx, cy, 12, s.ink); break;
    case Mark::Down: Arrow(cr, 3, cx, cy, 12, s.ink); break;
  }
}

bool MusicEditor(const std::string& dir) {
  constexpr int rows = sizeof(kButtons) / sizeof(kButtons[0]);
  cairo_surface_t* surface = NewSurface(4 * kBtnW, rows * kBtnH);
  cairo_t* cr = cairo_create(surface);
  DrawButtonRows(0, kBtnW, kBtnH, rows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, kButtons[row], state); });
  cairo_destroy(cr);
  return SavePng(surface, dir + "/MusicEditor.png");
}

const bool kRegistered = RegisterSkinImage("MusicEditor.png", &MusicEditor);

}  // namespace
