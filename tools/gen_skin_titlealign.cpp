// TitleAlign.png: the text alignment buttons of the intro and credit title
// editor. Layout (pixels): one row per button, 28x24, states normal, hot,
// down, disabled at x 0, 28, 56, 84: y 0 "btnTitleAlignLeft", y 24
// "btnTitleAlignCenter", y 48 "btnTitleAlignRight" (four lines of text
// ragged on the other side, or on both).
#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kBtnW = 28, kBtnH = 24;
constexpr int kRows = 3;  // left, centre, right

void DrawButton(cairo_t* cr, double x, double y, int align, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  // Long and short lines in turn, 2 pixels high, 3 apart.
  const double lengths[] = {14, 9, 14, 9};
  const double left = x + 7, right = x + kBtnW - 7, top = y + 6;
  for (int i = 0; i < 4; ++i) {
    const double w = lengths[i];
    const double lx = align == 0 ? left : align == 2 ? right - w : x + (kBtnW - w) / 2;
    FillBar(cr, lx, top + i * 3.5, w, 2, s.ink);
  }
}

bool TitleAlign(const std::string& dir) {
  cairo_surface_t* surface = NewSurface(4 * kBtnW, kRows * kBtnH);
  cairo_t* cr = cairo_create(surface);
  DrawButtonRows(0, kBtnW, kBtnH, kRows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, row, state); });
  cairo_destroy(cr);
  return SavePng(surface, dir + "/TitleAlign.png");
}

const bool kRegistered = RegisterSkinImage("TitleAlign.png", &TitleAlign);

}  // namespace
