// The drawing kit of the default skin's image generator (lumivo_gen_skin):
// the palette, framed faces, glyphs, and the writers of PNG and key-coloured
// BMP files. Each image file of the skin is drawn by one function that an
// image source file registers with RegisterSkinImage at start-up; the
// generator runs them all, in the order of their file names, into the skin
// folder it is given. Single-threaded, run by hand.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace genskin {

struct Rgb {
  double r, g, b;
};
constexpr Rgb Hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// Palette.
constexpr Rgb kFace = Hex(0xF4F6F9), kFaceHot = Hex(0xE9F1FC), kFaceDown = Hex(0xD6E4F7), kFaceOff = Hex(0xF1F1F1);
constexpr Rgb kBorder = Hex(0xBFC7D2), kBorderHot = Hex(0x7FA6DE), kAccent = Hex(0x3D7BD0), kBorderOff = Hex(0xD9D9D9);
constexpr Rgb kInk = Hex(0x3A4350), kInkOff = Hex(0xA8ADB4), kWindow = Hex(0xFBFBFC), kCaption = Hex(0xE7EBF0);
constexpr Rgb kCaptionActive = Hex(0xDCE6F3), kTrack = Hex(0xEEF0F3), kThumb = Hex(0xC9D0DA), kClose = Hex(0xD9534F);

// The look of a push face per state: normal, hot, down, disabled, focused.
struct State {
  Rgb fill, border, ink;
};
inline constexpr State kButtonStates[5] = {{kFace, kBorder, kInk},
                                           {kFaceHot, kBorderHot, kInk},
                                           {kFaceDown, kAccent, kInk},
                                           {kFaceOff, kBorderOff, kInkOff},
                                           {kFace, kAccent, kInk}};

void Set(cairo_t* cr, Rgb c, double a = 1.0);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A framed face of w x h at (x, y): fill, then a 1-pixel border on the pixel grid.
void Face(cairo_t* cr, double x, double y, double w, double h, double r, Rgb fill, Rgb border,
          double borderWidth = 1);
// Caption-button glyphs: restore (0), minimise (1), maximise (2), close (3).
void Glyph(cairo_t* cr, int kind, double cx, double cy, Rgb ink);
// A rectangle filled with the colour.
void FillBar(cairo_t* cr, double x, double y, double w, double h, Rgb ink);
// Triangle arrow pointing left (0), right (1), up (2) or down (3), centred.
void Arrow(cairo_t* cr, int dir, double cx, double cy, double size, Rgb ink);

// A rectangle filled from top to bottom in a linear gradient of the two colours.
void VerticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom);

// Five 32 x 32 accent button faces side by side from (0, y): normal, hot,
// down, disabled, focused (the focused one with a 2-pixel border), each with
// a lighter upper half (fainter on the disabled face).
void AccentButtonFaces(cairo_t* cr, double y, const State (&states)[5]);

// Bold text centred on (cx, cy) at the font size.
void CenteredText(cairo_t* cr, const char* text, double cx, double cy, double size, Rgb ink);

// Rows of w x h buttons from top down, each row's four states (normal, hot,
// down, disabled) side by side; draw paints one button at (x, y).
void DrawButtonRows(double top, int w, int h, int rows,
                    const std::function<void(double x, double y, int row, const State& state)>& draw);

// A transparent ARGB surface of w x h.
cairo_surface_t* NewSurface(int w, int h);
// Both writers take the surface over (it is destroyed) and report failures on stderr.
bool SavePng(cairo_surface_t* s, const std::string& path);
// An opaque surface written as a baseline JPEG (the surface is destroyed).
bool SaveJpeg(cairo_surface_t* s, const std::string& path);
// A 24-bit BMP: pixels under half coverage become the key colour magenta,
// the others are composited over the window colour.
bool SaveKeyedBmp(cairo_surface_t* s, const std::string& path);
// A program cursor: <name>.png and its hot spot in <name>.ini, in the
// Cursors folder beside the skins (dir is a skin's folder).
bool SaveCursor(cairo_surface_t* s, const std::string& dir, const std::string& name, int hotX, int hotY);

// Draws one image file (or a family of them) into the skin folder `dir`.
using SkinImageDrawer = bool (*)(const std::string& dir);
// Registers a drawer under the file name it writes; meant for a namespace-scope
// initialiser: `const bool kRegistered = RegisterSkinImage("CheckBox.png", &CheckBox);`
bool RegisterSkinImage(const char* file, SkinImageDrawer draw);
// Runs every registered drawer; false when one failed.
bool DrawAllSkinImages(const std::string& dir);

}  // namespace genskin
