// CaptionEditor.png: the caption editor's alignment and font buttons.
// Layout (pixels): one row per button, 28x24, states normal, hot, down,
// disabled at x 0, 28, 56, 84: "btnCaptionAlignLeft", "btnCaptionAlignCenter",
// "btnCaptionAlignRight", "btnCaptionFont".
#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kBtnW = 28, kBtnH = 24;

enum class Mark { AlignLeft, AlignCenter, AlignRight, Font };
constexpr Mark kButtons[] = {Mark::AlignLeft, Mark::AlignCenter, Mark::AlignRight, Mark::Font};

// Four text lines of alternating length, set flush left, centred or flush right.
void AlignMark(cairo_t* cr, double cx, double cy, Mark mark, Rgb ink) {
  Set(cr, ink);
  const double full = 14, part = 9, left = cx - full / 2;
  for (int line = 0; line < 4; ++line) {
    const double w = line % 2 == 0 ? full : part;
    const double x = mark == Mark::AlignLeft ? left : mark == Mark::AlignRight ? left + full - w : cx - w / 2;
    cairo_rectangle(cr, x, cy - 6 + line * 3.5, w, 1.6);
  }
  cairo_fill(cr);
}

void DrawButton(cairo_t* cr, double x, double y, Mark mark, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  const double cx = x + kBtnW / 2.0, cy = y + kBtnH / 2.0;
  if (mark == Mark::Font) {
    // A large and a small T, as font buttons show.
    CenteredText(cr, "T", cx - 3, cy, 14, s.ink);
    CenteredText(cr, "T", cx + 5, cy + 2, 10, s.ink);
    return;
  }
  AlignMark(cr, cx, cy, mark, s.ink);
}

bool CaptionEditor(const std::string& dir) {
  constexpr int rows = sizeof(kButtons) / sizeof(kButtons[0]);
  cairo_surface_t* surface = NewSurface(4 * kBtnW, rows * kBtnH);
  cairo_t* cr = cairo_create(surface);
  DrawButtonRows(0, kBtnW, kBtnH, rows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, kButtons[row], state); });
  cairo_destroy(cr);
  return SavePng(surface, dir + "/CaptionEditor.png");
}

const bool kRegistered = RegisterSkinImage("CaptionEditor.png", &CaptionEditor);

}  // namespace
