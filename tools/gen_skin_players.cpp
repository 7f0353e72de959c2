// PlayerRemote.png: the disc preview's pictures — the frame's background,
// the player area's panel, the remote control's body, the note's bulb and
// the remote's keys (digits, the one/two-digit switch, transport and
// navigation keys). Layout (pixels):
//   y   0: frame background 16x16 at x 0, player area 16x16 at x 16,
//          bulb 16x16 at x 32, remote body 32x32 at x 48
//   y  32: one row per key, 40x30, states normal, hot, down, disabled at
//          x 0, 40, 80, 120, in the order of kKeys below
#include <cmath>

#include "gen_skin.h"

namespace {

using namespace genskin;

constexpr int kKeyW = 40, kKeyH = 30, kKeyTop = 32;

// The remote's dark look: body, and a key per state (normal, hot, down,
// disabled).
constexpr Rgb kBody = Hex(0x2B313A), kBodyEdge = Hex(0x59636F);
constexpr State kKeyStates[4] = {{Hex(0x434C58), Hex(0x66717F), Hex(0xF1F4F7)},
                                 {Hex(0x4F5A68), Hex(0x7FA6DE), Hex(0xFFFFFF)},
                                 {Hex(0x323943), Hex(0x5B93DD), Hex(0xCFE2FA)},
                                 {Hex(0x383E46), Hex(0x474E57), Hex(0x737B85)}};

enum class Mark { Text, Play, Pause, Stop, Previous, Next };
struct Key {
  const char* label;
  Mark mark;
};
// Rows of the keys: "Button0".."Button9", "Button10_", "Button10_ _",
// "ButtonMenuPlay", "ButtonMenuPause", "ButtonMenuStop", "ButtonMenuPre",
// "ButtonMenuNext", "ButtonMenu".
constexpr Key kKeys[] = {{"0", Mark::Text},    {"1", Mark::Text},     {"2", Mark::Text},    {"3", Mark::Text},
                         {"4", Mark::Text},    {"5", Mark::Text},     {"6", Mark::Text},    {"7", Mark::Text},
                         {"8", Mark::Text},    {"9", Mark::Text},     {"-", Mark::Text},    {"--", Mark::Text},
                         {"", Mark::Play},     {"", Mark::Pause},     {"", Mark::Stop},     {"", Mark::Previous},
                         {"", Mark::Next},     {"MENU", Mark::Text}};

// A double triangle with a bar: previous (pointing left) or next.
void Skip(cairo_t* cr, bool next, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  const double s = next ? 1 : -1;
  for (double off : {-5.0, 1.0}) {
    cairo_move_to(cr, cx + s * off, cy - 5);
    cairo_line_to(cr, cx + s * (off + 6), cy);
    cairo_line_to(cr, cx + s * off, cy + 5);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, next ? cx + 7 : cx - 9, cy - 5, 2, 10);
  cairo_fill(cr);
}

void DrawKey(cairo_t* cr, double x, double y, const Key& key, const State& s) {
  Face(cr, x + 1, y + 1, kKeyW - 2, kKeyH - 2, 6, s.fill, s.border);
  const double cx = x + kKeyW / 2.0, cy = y + kKeyH / 2.0;
  switch (key.mark) {
    case Mark::Text:
      CenteredText(cr, key.label, cx, cy, key.label[1] && key.label[1] != '-' ? 9 : 13, s.ink);
      break;
    case Mark::Play:
      Arrow(cr, 1, cx + 1, cy, 12, s.ink);
      break;
    case Mark::Pause:
      Set(cr, s.ink);
      cairo_rectangle(cr, cx - 5, cy - 6, 3.5, 12);
      cairo_rectangle(cr, cx + 1.5, cy - 6, 3.5, 12);
      cairo_fill(cr);
      break;
    case Mark::Stop:
      Set(cr, s.ink);
      cairo_rectangle(cr, cx - 5, cy - 5, 10, 10);
      cairo_fill(cr);
      break;
    case Mark::Previous:
    case Mark::Next:
      Skip(cr, key.mark == Mark::Next, cx, cy, s.ink);
      break;
  }
}

// A light bulb: glass, glow and screw base.
void Bulb(cairo_t* cr, double x, double y) {
  cairo_arc(cr, x + 8, y + 6.5, 5, 0, 2 * M_PI);
  Set(cr, Hex(0xFFD54A));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xC79100));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Set(cr, Hex(0xFFF6C8));
  cairo_arc(cr, x + 6.5, y + 5, 1.6, 0, 2 * M_PI);
  cairo_fill(cr);
  Set(cr, Hex(0x7D8692));
  cairo_rectangle(cr, x + 5.5, y + 11, 5, 4);
  cairo_fill(cr);
  Set(cr, Hex(0xB9C0C9));
  cairo_rectangle(cr, x + 5.5, y + 12, 5, 1);
  cairo_fill(cr);
}

bool PlayerRemote(const std::string& dir) {
  constexpr int rows = sizeof(kKeys) / sizeof(kKeys[0]);
  cairo_surface_t* surface = NewSurface(4 * kKeyW, kKeyTop + rows * kKeyH);
  cairo_t* cr = cairo_create(surface);
  Face(cr, 0, 0, 16, 16, 3, kFace, kBorder);
  Face(cr, 16, 0, 16, 16, 3, kWindow, kBorder);
  Bulb(cr, 32, 0);
  Face(cr, 48, 0, 32, 32, 9, kBody, kBodyEdge, 1.5);
  for (int k = 0; k < rows; ++k)
    for (int s = 0; s < 4; ++s) DrawKey(cr, s * kKeyW, kKeyTop + k * kKeyH, kKeys[k], kKeyStates[s]);
  cairo_destroy(cr);
  return SavePng(surface, dir + "/PlayerRemote.png");
}

const bool kRegistered = RegisterSkinImage("PlayerRemote.png", &PlayerRemote);

}  // namespace
