// The pictures of the program shell: the main window's caption bar with its
// logo, stage, header and window-state buttons and their glyphs, the band of
// the personalize stage, the start window with its two mode cards, and the
// splash and about pictures.
#include <cmath>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr Rgb kNavy = Hex(0x1E3550), kNavyLight = Hex(0x2C5D8F), kBody = Hex(0xEEF1F5), kWhite = Hex(0xFFFFFF);
constexpr Rgb kGold = Hex(0xF2B33D), kSky = Hex(0x8CC3F0);

void Text(cairo_t* cr, const char* text, double x, double y, double size, Rgb ink, bool bold = true) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  Set(cr, ink);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// The product's mark: a film frame with a play triangle.
void Mark(cairo_t* cr, double x, double y, double s) {
  Face(cr, x + 0.5, y + 0.5, s, s * 0.78, s * 0.14, kGold, Hex(0xC8902A));
  Set(cr, kNavy);
  cairo_move_to(cr, x + s * 0.38, y + s * 0.2);
  cairo_line_to(cr, x + s * 0.72, y + s * 0.39);
  cairo_line_to(cr, x + s * 0.38, y + s * 0.58);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The main window: a navy caption bar of 88 pixels over a light body.
bool MainFormBack(const std::string& dir) {
  cairo_surface_t* s = NewSurface(64, 120);
  cairo_t* cr = cairo_create(s);
  VerticalGradient(cr, 0, 0, 64, 88, kNavyLight, kNavy);
  Set(cr, Hex(0x14263A));
  cairo_rectangle(cr, 0, 87, 64, 1);
  cairo_fill(cr);
  Set(cr, kBody);
  cairo_rectangle(cr, 0, 88, 64, 32);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/MainForm.png");
}

// States stacked from the top: normal, hot, down, disabled.
bool ShellButtons(const std::string& dir) {
  // Stage buttons 140 x 52 (x 0), logo 150 x 56 (x 140), header 70 x 24 (x 290),
  // window-state buttons 28 x 22 (x 360, one column each), band 32 x 52 (x 472),
  // the base dialog's pictures (x 504).
  cairo_surface_t* s = NewSurface(512, 4 * 56);
  cairo_t* cr = cairo_create(s);
  for (int state = 0; state < 4; ++state) {
    // Stage button: a tab that lights up when down.
    const double sy = state * 52;
    if (state == 2) {
      VerticalGradient(cr, 2, sy + 4, 136, 48, Hex(0x4F86C6), Hex(0x3568A4));
      Set(cr, kGold);
      cairo_rectangle(cr, 2, sy + 48, 136, 4);
      cairo_fill(cr);
    } else {
      Set(cr, kWhite, state == 1 ? 0.16 : state == 3 ? 0.03 : 0.08);
      RoundRect(cr, 2.5, sy + 4.5, 135, 47, 5);
      cairo_fill(cr);
    }
    // Logo button: the mark and the product name.
    const double ly = state * 56;
    if (state == 1 || state == 2) {
      Set(cr, kWhite, state == 1 ? 0.08 : 0.14);
      RoundRect(cr, 140.5, ly + 0.5, 149, 55, 6);
      cairo_fill(cr);
    }
    Mark(cr, 148, ly + 12, 30);
    Text(cr, "Lumivo", 184, ly + 34, 19, state == 3 ? Hex(0x9FB3C8) : kWhite);
    Arrow(cr, 3, 276, ly + 28, 7, kSky);
    // Header button: flat, outlined when hot or pressed.
    const double hy = state * 24;
    if (state == 1 || state == 2) {
      Set(cr, kWhite, state == 1 ? 0.12 : 0.2);
      RoundRect(cr, 290.5, hy + 0.5, 69, 23, 4);
      cairo_fill(cr);
    }
    // Window-state buttons: minimise, maximise, restore, close.
    const int kinds[4] = {1, 2, 0, 3};
    for (int k = 0; k < 4; ++k) {
      const double x = 360 + k * 28, y = state * 22;
      if (state == 1 || state == 2) {
        Set(cr, k == 3 ? kClose : kWhite, k == 3 ? (state == 1 ? 0.85 : 1.0) : (state == 1 ? 0.14 : 0.24));
        cairo_rectangle(cr, x, y, 28, 22);
        cairo_fill(cr);
      }
      Glyph(cr, kinds[k], x + 14, y + 11, state == 3 ? Hex(0x9FB3C8) : kWhite);
    }
  }
  // The base dialog's background (x 504, 8 x 64) and the line above its
  // buttons (x 504, y 70, 8 x 1).
  VerticalGradient(cr, 504, 0, 8, 64, Hex(0xF6F0EE), Hex(0xE4E8EE));
  Set(cr, Hex(0xC9D0DA));
  cairo_rectangle(cr, 504, 70, 8, 1);
  cairo_fill(cr);
  // The personalize band: a light strip with a shadow line.
  VerticalGradient(cr, 472, 0, 32, 52, Hex(0xDDE5EE), Hex(0xC9D4E1));
  Set(cr, Hex(0xAEBBCB));
  cairo_rectangle(cr, 472, 51, 32, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ShellButtons.png");
}

// 16 x 16 glyphs in a row: create (disc), setting (gear), help, suite, update.
bool ShellGlyphs(const std::string& dir) {
  cairo_surface_t* s = NewSurface(80, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, 1.6);
  // Disc.
  Set(cr, kWhite);
  cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, 8, 8, 2, 0, 2 * M_PI);
  cairo_fill(cr);
  // Gear.
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    cairo_move_to(cr, 24 + 4 * std::cos(a), 8 + 4 * std::sin(a));
    cairo_line_to(cr, 24 + 7 * std::cos(a), 8 + 7 * std::sin(a));
  }
  cairo_stroke(cr);
  cairo_arc(cr, 24, 8, 4, 0, 2 * M_PI);
  cairo_stroke(cr);
  // Help: a question mark in a ring.
  cairo_arc(cr, 40, 8, 6.5, 0, 2 * M_PI);
  cairo_stroke(cr);
  Text(cr, "?", 36.5, 12.5, 11, kWhite);
  // Suite: four tiles.
  for (int i = 0; i < 4; ++i) {
    cairo_rectangle(cr, 50 + (i % 2) * 7, 2 + (i / 2) * 7, 5, 5);
  }
  cairo_fill(cr);
  // Update: a circular arrow.
  cairo_arc(cr, 72, 8, 5.5, 0.3, 5.4);
  cairo_stroke(cr);
  Arrow(cr, 2, 77, 5, 5, kWhite);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ShellGlyphs.png");
}

// The start window's frame and its two mode cards (212 x 150, states normal,
// hot, down, disabled; a photo grid for standard, tracks for advanced).
bool ModeCards(const std::string& dir) {
  cairo_surface_t* s = NewSurface(64 + 424, 4 * 150);
  cairo_t* cr = cairo_create(s);
  // The frame: a navy band of 40 pixels (the Help button's place) over a light body.
  VerticalGradient(cr, 0, 0, 64, 40, kNavyLight, kNavy);
  VerticalGradient(cr, 0, 40, 64, 24, Hex(0xF7F9FC), Hex(0xE3E9F1));
  Set(cr, kBorder);
  cairo_rectangle(cr, 0.5, 0.5, 63, 63);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (int state = 0; state < 4; ++state) {
    for (int card = 0; card < 2; ++card) {
      const double x = 64 + card * 212, y = state * 150;
      const bool lit = state == 1 || state == 2;
      Face(cr, x + 2.5, y + 2.5, 206, 144, 10, lit ? Hex(0xE3EEFB) : kWhite, lit ? kAccent : kBorder, lit ? 2 : 1);
      if (card == 0) {
        const Rgb tiles[6] = {Hex(0x8CC3F0), Hex(0xF2B33D), Hex(0x7FC98B), Hex(0xE0807A), Hex(0xB39DDB), Hex(0x6FB7B0)};
        for (int i = 0; i < 6; ++i) {
          Face(cr, x + 26.5 + (i % 3) * 54, y + 26.5 + (i / 3) * 50, 46, 40, 4, tiles[i], Hex(0x8A96A6));
        }
      } else {
        const Rgb rows[3] = {Hex(0x8CC3F0), Hex(0xF2B33D), Hex(0x7FC98B)};
        for (int r = 0; r < 3; ++r)
          for (int i = 0; i < 4 - r; ++i)
            Face(cr, x + 20.5 + i * 44 + r * 10, y + 28.5 + r * 34, 38, 26, 3, rows[r], Hex(0x8A96A6));
        Set(cr, kClose);
        cairo_rectangle(cr, x + 120, y + 20, 2, 110);
        cairo_fill(cr);
      }
      if (state == 3) {
        Set(cr, kWhite, 0.6);
        cairo_rectangle(cr, x, y, 212, 150);
        cairo_fill(cr);
      }
    }
  }
  cairo_destroy(cr);
  return SavePng(s, dir + "/ModeCards.png");
}

// A picture of w x h: the night-blue ground, light beams, the mark and the name.
bool Poster(const std::string& path, int w, int h) {
  cairo_surface_t* s = NewSurface(w, h);
  cairo_t* cr = cairo_create(s);
  VerticalGradient(cr, 0, 0, w, h, kNavyLight, Hex(0x101D2D));
  for (int i = 0; i < 5; ++i) {
    Set(cr, kWhite, 0.05);
    cairo_move_to(cr, w * 0.55 + i * 40, 0);
    cairo_line_to(cr, w * 0.75 + i * 40, 0);
    cairo_line_to(cr, w * 0.35 + i * 60, h);
    cairo_line_to(cr, w * 0.25 + i * 60, h);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // A film strip along the top.
  Set(cr, Hex(0x0C1622), 0.8);
  cairo_rectangle(cr, 0, 18, w, 26);
  cairo_fill(cr);
  Set(cr, kWhite, 0.5);
  for (int x = 6; x < w; x += 18) RoundRect(cr, x, 22, 8, 5, 1), RoundRect(cr, x, 35, 8, 5, 1);
  cairo_fill(cr);
  Mark(cr, 30, 70, 56);
  Text(cr, "Lumivo", 100, 112, 44, kWhite);
  Text(cr, "Photos, clips and music into slideshow movies", 102, 134, 12, kSky, false);
  cairo_destroy(cr);
  return SavePng(s, path);
}

bool Splash(const std::string& dir) { return Poster(dir + "/SplashAdvanced.png", 522, 292); }
bool About(const std::string& dir) { return Poster(dir + "/AboutAdvanced.png", 483, 327); }

const bool kMainForm = RegisterSkinImage("MainForm.png", &MainFormBack);
const bool kButtons = RegisterSkinImage("ShellButtons.png", &ShellButtons);
const bool kGlyphs = RegisterSkinImage("ShellGlyphs.png", &ShellGlyphs);
const bool kModes = RegisterSkinImage("ModeCards.png", &ModeCards);
const bool kSplash = RegisterSkinImage("SplashAdvanced.png", &Splash);
const bool kAbout = RegisterSkinImage("AboutAdvanced.png", &About);

}  // namespace
}  // namespace genskin
