// MenuDesign.png: the DVD menu designer frame's pictures — the frame's
// background, the grey design area, the cover shown while the menu is
// switched off, and the glyphs of its tool buttons (page navigation, save,
// restore, alignment). Layout (pixels):
//   y  0: frame background 16x16 at x 0, design area 16x16 at x 16,
//         cover 16x16 at x 32
//   y 16: one row per button, 28x24, states normal, hot, down, disabled at
//         x 0, 28, 56, 84, in the order of kButtons below
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kBtnW = 28, kBtnH = 24, kBtnTop = 16;

enum class Mark { First, Previous, Next, Last, Save, Restore, AlignLeft, AlignCenter, AlignRight, AlignTop,
                  AlignMiddle, AlignBottom, SameWidth, SameHeight };
// Rows: "MenuDesignFirst", "MenuDesignPrevious", "MenuDesignNext",
// "MenuDesignLast", "MenuDesignSave", "MenuDesignRestore",
// "MenuDesignAlignLeft", "MenuDesignAlignCenter", "MenuDesignAlignRight",
// "MenuDesignAlignTop", "MenuDesignAlignMiddle", "MenuDesignAlignBottom",
// "MenuDesignSameWidth", "MenuDesignSameHeight".
constexpr Mark kButtons[] = {Mark::First,      Mark::Previous,    Mark::Next,       Mark::Last,
                             Mark::Save,       Mark::Restore,     Mark::AlignLeft,  Mark::AlignCenter,
                             Mark::AlignRight, Mark::AlignTop,    Mark::AlignMiddle, Mark::AlignBottom,
                             Mark::SameWidth,  Mark::SameHeight};

// Two boxes and the line they are aligned on; vertical: a horizontal line.
void Align(cairo_t* cr, double cx, double cy, int where, bool vertical, Rgb ink) {
  // where: 0 start, 1 middle, 2 end.
  const double line = where == 0 ? -7 : where == 1 ? 0 : 7;
  if (!vertical) {
    FillBar(cr, cx + line - 0.5, cy - 8, 1, 16, ink);
    const double a = where == 0 ? cx - 6 : where == 1 ? cx - 5 : cx - 4;
    const double b = where == 0 ? cx - 6 : where == 1 ? cx - 3 : cx + 0;
    FillBar(cr, a, cy - 6, 10, 4, ink);
    FillBar(cr, b, cy + 2, 6, 4, ink);
  } else {
    FillBar(cr, cx - 8, cy + line - 0.5, 16, 1, ink);
    const double a = where == 0 ? cy - 6 : where == 1 ? cy - 5 : cy - 4;
    const double b = where == 0 ? cy - 6 : where == 1 ? cy - 3 : cy + 0;
    FillBar(cr, cx - 6, a, 4, 10, ink);
    FillBar(cr, cx + 2, b, 4, 6, ink);
  }
}

void DrawButton(cairo_t* cr, double x, double y, Mark mark, const State& s) {
  Face(cr, x + 1, y + 1, kBtnW - 2, kBtnH - 2, 4, s.fill, s.border);
  const double cx = x + kBtnW / 2.0, cy = y + kBtnH / 2.0;
  switch (mark) {
    case Mark::First:
      FillBar(cr, cx - 6, cy - 5, 2, 10, s.ink);
      Arrow(cr, 0, cx + 1, cy, 9, s.ink);
      break;
    case Mark::Previous: Arrow(cr, 0, cx, cy, 10, s.ink); break;
    case Mark::Next: Arrow(cr, 1, cx, cy, 10, s.ink); break;
    case Mark::Last:
      Arrow(cr, 1, cx - 1, cy, 9, s.ink);
      FillBar(cr, cx + 4, cy - 5, 2, 10, s.ink);
      break;
    case Mark::Save:
      // A disk: body, label and shutter.
      Face(cr, cx - 6, cy - 6, 12, 12, 1.5, s.ink, s.ink);
      FillBar(cr, cx - 3.5, cy - 6, 7, 4, s.fill);
      FillBar(cr, cx - 4, cy + 1, 8, 4, s.fill);
      break;
    case Mark::Restore: {
      // A turning arrow.
      Set(cr, s.ink);
      cairo_set_line_width(cr, 2);
      cairo_arc(cr, cx, cy + 1, 5, M_PI * 0.9, M_PI * 2.3);
      cairo_stroke(cr);
      cairo_move_to(cr, cx - 8, cy);
      cairo_line_to(cr, cx - 3, cy);
      cairo_line_to(cr, cx - 5.5, cy - 4.5);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case Mark::AlignLeft: Align(cr, cx, cy, 0, false, s.ink); break;
    case Mark::AlignCenter: Align(cr, cx, cy, 1, false, s.ink); break;
    case Mark::AlignRight: Align(cr, cx, cy, 2, false, s.ink); break;
    case Mark::AlignTop: Align(cr, cx, cy, 0, true, s.ink); break;
    case Mark::AlignMiddle: Align(cr, cx, cy, 1, true, s.ink); break;
    case Mark::AlignBottom: Align(cr, cx, cy, 2, true, s.ink); break;
    case Mark::SameWidth:
      FillBar(cr, cx - 7, cy - 6, 14, 4, s.ink);
      FillBar(cr, cx - 7, cy + 2, 14, 4, s.ink);
      break;
    case Mark::SameHeight:
      FillBar(cr, cx - 6, cy - 7, 4, 14, s.ink);
      FillBar(cr, cx + 2, cy - 7, 4, 14, s.ink);
      break;
  }
}

bool MenuDesign(const std::string& dir) {
  constexpr int rows = sizeof(kButtons) / sizeof(kButtons[0]);
  cairo_surface_t* surface = NewSurface(4 * kBtnW, kBtnTop + rows * kBtnH);
  cairo_t* cr = cairo_create(surface);
  Face(cr, 0, 0, 16, 16, 3, kFace, kBorder);
  // The design area: a mid grey the pages' black stands out on.
  Face(cr, 16, 0, 16, 16, 2, Hex(0x8A9098), Hex(0x6E747C));
  // The cover over a switched-off menu: a light veil.
  Set(cr, Hex(0xE8EBEF), 0.85);
  cairo_rectangle(cr, 32, 0, 16, 16);
  cairo_fill(cr);
  DrawButtonRows(kBtnTop, kBtnW, kBtnH, rows,
                 [&](double x, double y, int row, const State& state) { DrawButton(cr, x, y, kButtons[row], state); });
  cairo_destroy(cr);
  return SavePng(surface, dir + "/MenuDesign.png");
}

const bool kRegistered = RegisterSkinImage("MenuDesign.png", &MenuDesign);

}  // namespace
