// Draws the images of the default skin (data/Skin/KVRDefault) with cairo.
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

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  double r, g, b;
};
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// Palette.
constexpr Rgb kFace = Hex(0xF4F6F9), kFaceHot = Hex(0xE9F1FC), kFaceDown = Hex(0xD6E4F7), kFaceOff = Hex(0xF1F1F1);
constexpr Rgb kBorder = Hex(0xBFC7D2), kBorderHot = Hex(0x7FA6DE), kAccent = Hex(0x3D7BD0), kBorderOff = Hex(0xD9D9D9);
constexpr Rgb kInk = Hex(0x3A4350), kInkOff = Hex(0xA8ADB4), kWindow = Hex(0xFBFBFC), kCaption = Hex(0xE7EBF0);
constexpr Rgb kCaptionActive = Hex(0xDCE6F3), kTrack = Hex(0xEEF0F3), kThumb = Hex(0xC9D0DA), kClose = Hex(0xD9534F);

void Set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A framed face of w x h at (x, y): fill, then a 1-pixel border on the pixel grid.
void Face(cairo_t* cr, double x, double y, double w, double h, double r, Rgb fill, Rgb border, double borderWidth = 1) {
  RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, r);
  Set(cr, fill);
  cairo_fill_preserve(cr);
  Set(cr, border);
  cairo_set_line_width(cr, borderWidth);
  cairo_stroke(cr);
}

struct State {
  Rgb fill, border, ink;
};
const State kButtonStates[5] = {{kFace, kBorder, kInk},
                                {kFaceHot, kBorderHot, kInk},
                                {kFaceDown, kAccent, kInk},
                                {kFaceOff, kBorderOff, kInkOff},
                                {kFace, kAccent, kInk}};

cairo_surface_t* NewSurface(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

bool SavePng(cairo_surface_t* s, const std::string& path) {
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// A 24-bit BMP: pixels under half coverage become the key colour magenta,
// the others are composited over the window colour.
bool SaveKeyedBmp(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int rowBytes = (w * 3 + 3) & ~3;
  std::vector<unsigned char> out(54 + rowBytes * h, 0);
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 255;
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  out[26] = 1;
  out[28] = 24;
  put32(34, static_cast<uint32_t>(rowBytes * h));
  for (int y = 0; y < h; ++y) {
    unsigned char* row = &out[54 + (h - 1 - y) * rowBytes];
    for (int x = 0; x < w; ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const unsigned a = px >> 24;
      unsigned r = 255, g = 0, b = 255;
      if (a >= 128) {
        // Premultiplied: add the window colour behind.
        const unsigned bg[3] = {0xFB, 0xFB, 0xFC};
        r = ((px >> 16) & 255) + bg[0] * (255 - a) / 255;
        g = ((px >> 8) & 255) + bg[1] * (255 - a) / 255;
        b = (px & 255) + bg[2] * (255 - a) / 255;
        if (r == 255 && g == 0 && b == 255) g = 1;  // never the key by accident
      }
      row[x * 3] = static_cast<unsigned char>(b);
      row[x * 3 + 1] = static_cast<unsigned char>(g);
      row[x * 3 + 2] = static_cast<unsigned char>(r);
    }
  }
  cairo_surface_destroy(s);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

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

void Glyph(cairo_t* cr, int kind, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  cairo_set_line_width(cr, 1.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (kind) {
    case 0:  // restore: two overlapping squares
      cairo_rectangle(cr, cx - 4, cy - 2, 6, 6);
      cairo_move_to(cr, cx - 2, cy - 4);
      cairo_line_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 2);
      break;
    case 1:  // minimise
      cairo_move_to(cr, cx - 4.5, cy + 3.5);
      cairo_line_to(cr, cx + 4.5, cy + 3.5);
      break;
    case 2:  // maximise
      cairo_rectangle(cr, cx - 4.5, cy - 4.5, 9, 9);
      break;
    case 3:  // close
      cairo_move_to(cr, cx - 4, cy - 4);
      cairo_line_to(cr, cx + 4, cy + 4);
      cairo_move_to(cr, cx + 4, cy - 4);
      cairo_line_to(cr, cx - 4, cy + 4);
      break;
  }
  cairo_stroke(cr);
}

// Triangle arrow pointing left (0), right (1), up (2) or down (3), centred.
void Arrow(cairo_t* cr, int dir, double cx, double cy, double size, Rgb ink) {
  Set(cr, ink);
  const double s = size / 2;
  switch (dir) {
    case 0: cairo_move_to(cr, cx - s / 2, cy); cairo_line_to(cr, cx + s / 2, cy - s); cairo_line_to(cr, cx + s / 2, cy + s); break;
    case 1: cairo_move_to(cr, cx + s / 2, cy); cairo_line_to(cr, cx - s / 2, cy - s); cairo_line_to(cr, cx - s / 2, cy + s); break;
    case 2: cairo_move_to(cr, cx, cy - s / 2); cairo_line_to(cr, cx - s, cy + s / 2); cairo_line_to(cr, cx + s, cy + s / 2); break;
    default: cairo_move_to(cr, cx, cy + s / 2); cairo_line_to(cr, cx - s, cy - s / 2); cairo_line_to(cr, cx + s, cy - s / 2); break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = Button(dir) && Panel(dir) && SkinForm(dir) && ScrollBar(dir) && ComboBox(dir) && SizeGrid(dir) &&
                  MsgIcons(dir);
  return ok ? 0 : 1;
}
