// Draws the images of the default skin (data/Skin/KVRDefault) with cairo:
// this file holds the generator's entry and the images of buttons, panels,
// forms, scroll bars, combo boxes and message icons; other image families sit
// in tools/gen_skin_<family>.cpp and register themselves (gen_skin.h).
// Built by the CMake target lumivo_gen_skin (not part of "all") and run by
// hand after a change:
//   lumivo_gen_skin <source>/data/Skin/KVRDefault
// The images are kept in the repository, so the build never needs this.
//
// One calm look: light neutral surfaces, a single blue accent, 1-pixel
// borders and small rounded corners; every piece is drawn at 96 DPI and the
// skin's nine-slice margins keep corners crisp when controls grow (the
// destination margins scale with the screen DPI).
#include <cairo.h>

#include "gen_skin.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace genskin;

// Button.png: five 24 x 24 states side by side (normal, hot, down, disabled, focused).
bool Button(const std::string& dir) {
  cairo_surface_t* s = NewSurface(5 * 24, 24);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < 5; ++i) {
    Face(cr, i * 24, 0, 24, 24, 4, kButtonStates[i].fill, kButtonStates[i].border);
    if (i == 4) {  // focus: a second, inner accent line
      RoundRect(cr, i * 24 + 1.5, 1.5, 21, 21, 3);
      Set(cr, kAccent, 0.35);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/Button.png");
}

// Panel.png: one 16 x 16 state, a quiet surface with a hairline border.
bool Panel(const std::string& dir) {
  cairo_surface_t* s = NewSurface(16, 16);
  cairo_t* cr = cairo_create(s);
  Face(cr, 0, 0, 16, 16, 3, kWindow, Hex(0xD5DBE3));
  cairo_destroy(cr);
  return SavePng(s, dir + "/Panel.png");
}

// SkinForm.bmp: two 64 x 64 frames (inactive, active) with a 30-pixel
// caption and 4-pixel borders; top corners rounded through the key colour.
// CaptionButtons.png: rows restore, minimise, maximise, close; four 30 x 22
// states each (normal, hot, down, disabled).
bool SkinForm(const std::string& dir) {
  cairo_surface_t* s = NewSurface(128, 64);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (int i = 0; i < 2; ++i) {
    const double x = i * 64;
    cairo_save(cr);
    cairo_rectangle(cr, x, 0, 64, 64);
    cairo_clip(cr);
    RoundRect(cr, x, 0, 64, 70, 6);  // the bottom corners stay square (clipped)
    Set(cr, i ? kAccent : Hex(0x9AA5B4));
    cairo_fill(cr);
    RoundRect(cr, x + 1, 1, 62, 70, 5);
    Set(cr, i ? kCaptionActive : kCaption);
    cairo_fill(cr);
    cairo_rectangle(cr, x + 4, 30, 56, 30);
    Set(cr, kWindow);
    cairo_fill(cr);
    cairo_rectangle(cr, x, 63, 64, 1);
    Set(cr, i ? kAccent : Hex(0x9AA5B4));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  if (!SaveKeyedBmp(s, dir + "/SkinForm.bmp")) return false;

  s = NewSurface(4 * 30, 4 * 22);
  cr = cairo_create(s);
  for (int row = 0; row < 4; ++row)
    for (int st = 0; st < 4; ++st) {
      const double x = st * 30, y = row * 22;
      const bool close = row == 3;
      if (st == 1 || st == 2) {
        RoundRect(cr, x + 1, y + 1, 28, 20, 3);
        if (close) Set(cr, kClose, st == 1 ? 0.9 : 1.0);
        else Set(cr, kAccent, st == 1 ? 0.15 : 0.3);
        cairo_fill(cr);
      }
      Rgb ink = st == 3 ? kInkOff : (close && st != 0 ? Hex(0xFFFFFF) : kInk);
      Glyph(cr, row, x + 15, y + 11, ink);
    }
  cairo_destroy(cr);
  return SavePng(s, dir + "/CaptionButtons.png");
}

// ScrollBar.png, 16-pixel cells:
//   row 0: button face, four states (normal, hot, down, disabled)
//   row 1: thumb face, four states
//   row 2: track (horizontal) and track (vertical)
//   rows 3-6: arrow glyphs left, right, up, down, four states each
//   row 7: grip glyphs horizontal and vertical
bool ScrollBar(const std::string& dir) {
  cairo_surface_t* s = NewSurface(64, 128);
  cairo_t* cr = cairo_create(s);
  const Rgb faces[4] = {kTrack, Hex(0xE1E7EF), Hex(0xCCD8E8), kTrack};
  const Rgb thumbs[4] = {kThumb, Hex(0xAFBBCB), Hex(0x95A4B8), Hex(0xE0E3E7)};
  for (int st = 0; st < 4; ++st) {
    cairo_rectangle(cr, st * 16, 0, 16, 16);
    Set(cr, faces[st]);
    cairo_fill(cr);
    cairo_rectangle(cr, st * 16, 16, 16, 16);
    Set(cr, kTrack);
    cairo_fill(cr);
    RoundRect(cr, st * 16 + 3, 16 + 3, 10, 10, 3);
    Set(cr, thumbs[st]);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 0, 32, 32, 16);
  Set(cr, kTrack);
  cairo_fill(cr);
  for (int dir = 0; dir < 4; ++dir)
    for (int st = 0; st < 4; ++st)
      Arrow(cr, dir, st * 16 + 8, 48 + dir * 16 + 8, 7, st == 3 ? kInkOff : st == 0 ? Hex(0x6B7480) : kInk);
  Set(cr, Hex(0x8893A2));
  for (int i = -1; i <= 1; ++i) {
    cairo_rectangle(cr, 8 + i * 2.5 - 0.5, 112 + 4, 1, 8);
    cairo_rectangle(cr, 16 + 4, 112 + 8 + i * 2.5 - 0.5, 8, 1);
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ScrollBar.png");
}

// ComboBox.png: row 0 four 20 x 22 drop-down button states; row 1 four
// 8 x 5 arrow glyph states; row 2 three 12 x 12 frame states (normal, hot,
// focused-like down).
bool ComboBox(const std::string& dir) {
  cairo_surface_t* s = NewSurface(80, 22 + 5 + 12);
  cairo_t* cr = cairo_create(s);
  for (int st = 0; st < 4; ++st) {
    if (st == 1 || st == 2) {
      cairo_rectangle(cr, st * 20 + 1, 1, 18, 20);
      Set(cr, kAccent, st == 1 ? 0.12 : 0.25);
      cairo_fill(cr);
    }
    Arrow(cr, 3, st * 8 + 4, 22 + 2.5, 8, st == 3 ? kInkOff : kInk);
  }
  const Rgb borders[3] = {kBorder, kBorderHot, kAccent};
  for (int st = 0; st < 3; ++st) Face(cr, st * 12, 27, 12, 12, 3, Hex(0xFFFFFF), borders[st]);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ComboBox.png");
}

// SizeGrid.bmp: a 12 x 12 grip of dots on the key colour.
bool SizeGrid(const std::string& dir) {
  cairo_surface_t* s = NewSurface(12, 12);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  Set(cr, Hex(0x8893A2));
  for (int row = 0; row < 3; ++row)
    for (int col = 2 - row; col < 3; ++col) cairo_rectangle(cr, 2 + col * 3.5, 2 + row * 3.5, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SaveKeyedBmp(s, dir + "/SizeGrid.bmp");
}

// MsgIcons.png: the message box icons, four 42 x 42 cells side by side:
// information ("i"), question ("?"), error (a cross), success (a check);
// a flat disc in the accent colour of its meaning with a white sign.
bool MsgIcons(const std::string& dir) {
  constexpr int kCell = 42;
  cairo_surface_t* s = NewSurface(4 * kCell, kCell);
  cairo_t* cr = cairo_create(s);
  const Rgb discs[4] = {kAccent, kAccent, kClose, Hex(0x3E9B63)};
  const Rgb rims[4] = {Hex(0x2F66B3), Hex(0x2F66B3), Hex(0xB8433F), Hex(0x2F7F4F)};
  const Rgb white = Hex(0xFFFFFF);
  for (int i = 0; i < 4; ++i) {
    const double cx = i * kCell + 21, cy = 21;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, 19.5, 0, 2 * M_PI);
    Set(cr, discs[i]);
    cairo_fill_preserve(cr);
    Set(cr, rims[i]);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Set(cr, white);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (i) {
      case 0:  // i: a dot over a stem
        cairo_arc(cr, cx, cy - 8.5, 2.4, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3.8);
        cairo_move_to(cr, cx, cy - 2.5);
        cairo_line_to(cr, cx, cy + 9);
        cairo_stroke(cr);
        break;
      case 1:  // ?: a hook, its stem and a dot
        cairo_set_line_width(cr, 3.4);
        cairo_arc(cr, cx, cy - 5, 5.8, M_PI, 2 * M_PI + 0.55);
        cairo_line_to(cr, cx, cy + 2.5);
        cairo_line_to(cr, cx, cy + 4);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy + 9.5, 2.3, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case 2:  // a cross
        cairo_set_line_width(cr, 3.8);
        cairo_move_to(cr, cx - 7, cy - 7);
        cairo_line_to(cr, cx + 7, cy + 7);
        cairo_move_to(cr, cx + 7, cy - 7);
        cairo_line_to(cr, cx - 7, cy + 7);
        cairo_stroke(cr);
        break;
      default:  // a check mark
        cairo_set_line_width(cr, 3.8);
        cairo_move_to(cr, cx - 8, cy + 0.5);
        cairo_line_to(cr, cx - 2.5, cy + 6);
        cairo_line_to(cr, cx + 8.5, cy - 6);
        cairo_stroke(cr);
        break;
    }
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/MsgIcons.png");
}

const bool kRegistered = RegisterSkinImage("Button.png", &Button) && RegisterSkinImage("Panel.png", &Panel) &&
                         RegisterSkinImage("SkinForm.bmp", &SkinForm) &&
                         RegisterSkinImage("ScrollBar.png", &ScrollBar) &&
                         RegisterSkinImage("ComboBox.png", &ComboBox) &&
                         RegisterSkinImage("SizeGrid.bmp", &SizeGrid) && RegisterSkinImage("MsgIcons.png", &MsgIcons);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
    return 2;
  }
  return genskin::DrawAllSkinImages(argv[1]) ? 0 : 1;
}
