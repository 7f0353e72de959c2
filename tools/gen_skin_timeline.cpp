// The pictures of the timeline and storyboard view: TimelineBoard.png holds
// every part the view asks its host to draw, in 24-pixel cells, one row per
// part id (row = id - 1) and one column per state; the rows after the last
// part hold the storyboard and standard-mode variants the other three board
// items override (Controls.xml, "TimelineBoardSkin" and the items inheriting
// from it). CommonScrollBar.png holds the view's scroll bar in 16-pixel
// cells: the track, the left and right buttons (normal, hot, pressed,
// disabled), the thumb (normal, hot, pressed) and its grip.
#include <algorithm>
#include <cmath>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kCell = 24;
constexpr int kCols = 7;
// Rows after the parts (ids 1 to 27): the variants.
constexpr int kRowStoryBackground = 27, kRowStoryCard = 28, kRowStyleBar = 29, kRowStyleCard = 30;
constexpr int kRows = 31;

// The timeline's own tones around the default palette.
const Rgb kBoard = Hex(0xE9EDF2), kStoryBoard = Hex(0xF1F3F6), kRuler = Hex(0xDDE3EA), kRow = Hex(0xF7F8FA);
const Rgb kRowRule = Hex(0xD5DBE3), kHeader = Hex(0xE3E8EE), kPlayHead = Hex(0xD9534F), kTitle = Hex(0xC99A2E);
const Rgb kWhite = Hex(0xFFFFFF), kItemBorder = Hex(0xA9B6C6), kFocus = Hex(0x1E4E8C);

double X(int col) { return col * kCell; }
double Y(int row) { return row * kCell; }

void Fill(cairo_t* cr, double x, double y, double w, double h, Rgb c, double a = 1.0) {
  cairo_rectangle(cr, x, y, w, h);
  Set(cr, c, a);
  cairo_fill(cr);
}

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// An item face in the four item states of one hue, in the cells of `row`
// from column 0: normal (a light face, a one-pixel frame of the hue), hot
// (a stronger face, the frame towards the accent), selected (a tinted face
// in a two-pixel accent frame) and focused (a two-pixel dark blue frame
// with a white ring inside, over the light face).
void ItemStates(cairo_t* cr, int row, Rgb hue, double radius = 3) {
  const Rgb light = Mix(hue, kWhite, 0.78), hot = Mix(hue, kWhite, 0.62);
  Face(cr, X(0), Y(row), kCell, kCell, radius, light, hue);
  Face(cr, X(1), Y(row), kCell, kCell, radius, hot, Mix(hue, kAccent, 0.5));
  auto framed = [&](int col, Rgb fill, Rgb frame, bool ring) {
    RoundRect(cr, X(col) + 1, Y(row) + 1, kCell - 2, kCell - 2, radius);
    Set(cr, fill);
    cairo_fill_preserve(cr);
    Set(cr, frame);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    if (!ring) return;
    RoundRect(cr, X(col) + 2.5, Y(row) + 2.5, kCell - 5, kCell - 5, std::max(radius - 1.5, 0.5));
    Set(cr, kWhite);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  };
  framed(2, Mix(kAccent, kWhite, 0.55), kAccent, false);
  framed(3, light, kFocus, true);
}

// A dashed placeholder (a transition, motion or photo slot not set). Faces
// are opaque: the skin's half-transparent pixels come out greyed.
void Placeholder(cairo_t* cr, double x, double y) {
  RoundRect(cr, x + 1.5, y + 1.5, kCell - 3, kCell - 3, 3);
  Set(cr, Hex(0xF1F4F8));
  cairo_fill_preserve(cr);
  const double dash[] = {2, 2};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1);
  Set(cr, kItemBorder);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  Set(cr, kItemBorder);
  Fill(cr, x + 11, y + 8, 2, 8, kItemBorder);
  Fill(cr, x + 8, y + 11, 8, 2, kItemBorder);
}

// A small glyph centred at (cx, cy) over an item face: two overlapping
// squares (a transition) or a magnifier (a motion).
void TransitionGlyph(cairo_t* cr, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, cx - 5.5, cy - 5.5, 7, 7);
  cairo_stroke(cr);
  cairo_rectangle(cr, cx - 1.5, cy - 1.5, 7, 7);
  Set(cr, ink, 0.55);
  cairo_fill_preserve(cr);
  Set(cr, ink);
  cairo_stroke(cr);
}

void MotionGlyph(cairo_t* cr, double cx, double cy, Rgb ink) {
  Set(cr, ink);
  cairo_set_line_width(cr, 1.5);
  cairo_arc(cr, cx - 1.5, cy - 1.5, 4, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, cx + 1.5, cy + 1.5);
  cairo_line_to(cr, cx + 5.5, cy + 5.5);
  cairo_stroke(cr);
}

// The lane icons (16 x 16 at the cell's top-left): a film frame, a note, a
// microphone, a "T", a star, a shape, a speaker.
void RowIcon(cairo_t* cr, int kind, double x, double y) {
  const Rgb ink = Hex(0x55606E);
  Set(cr, ink);
  cairo_set_line_width(cr, 1.5);
  switch (kind) {
    case 0:  // film frame
      cairo_rectangle(cr, x + 2.5, y + 3.5, 11, 9);
      cairo_stroke(cr);
      for (int i = 0; i < 3; ++i) {
        Fill(cr, x + 4 + i * 3.5, y + 1.5, 1.5, 1.5, ink);
        Fill(cr, x + 4 + i * 3.5, y + 13.5, 1.5, 1.5, ink);
      }
      break;
    case 1:  // note
      cairo_arc(cr, x + 5.5, y + 12, 2.5, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_move_to(cr, x + 8, y + 12);
      cairo_line_to(cr, x + 8, y + 2.5);
      cairo_line_to(cr, x + 13, y + 4.5);
      cairo_stroke(cr);
      break;
    case 2:  // microphone
      RoundRect(cr, x + 5.5, y + 1.5, 5, 8, 2.5);
      cairo_fill(cr);
      cairo_arc(cr, x + 8, y + 7.5, 4.5, 0, M_PI);
      cairo_stroke(cr);
      cairo_move_to(cr, x + 8, y + 12);
      cairo_line_to(cr, x + 8, y + 14.5);
      cairo_stroke(cr);
      break;
    case 3:  // T
      Fill(cr, x + 3, y + 2.5, 10, 2, ink);
      Fill(cr, x + 7, y + 2.5, 2, 11, ink);
      break;
    case 4:  // star
      cairo_move_to(cr, x + 8, y + 1.5);
      for (int i = 1; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 2.8 : 6.5;
        cairo_line_to(cr, x + 8 + r * std::cos(a), y + 8.5 + r * std::sin(a));
      }
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 5:  // a shape: circle over a square
      cairo_rectangle(cr, x + 2.5, y + 6.5, 7, 7);
      cairo_stroke(cr);
      cairo_arc(cr, x + 10.5, y + 5.5, 3.5, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    default:  // speaker
      cairo_move_to(cr, x + 2, y + 6);
      cairo_line_to(cr, x + 5, y + 6);
      cairo_line_to(cr, x + 9, y + 2.5);
      cairo_line_to(cr, x + 9, y + 13.5);
      cairo_line_to(cr, x + 5, y + 10);
      cairo_line_to(cr, x + 2, y + 10);
      cairo_close_path(cr);
      cairo_fill(cr);
      cairo_arc(cr, x + 9, y + 8, 4.5, -M_PI / 3.2, M_PI / 3.2);
      cairo_stroke(cr);
      break;
  }
}

bool TimelineBoard(const std::string& dir) {
  cairo_surface_t* s = NewSurface(kCols * kCell, kRows * kCell);
  cairo_t* cr = cairo_create(s);
  auto row = [](int partId) { return partId - 1; };

  Fill(cr, X(0), Y(row(1)), kCell, kCell, kBoard);  // 1 background
  // 2 ruler: a light strip with a rule along its bottom.
  Fill(cr, X(0), Y(row(2)), kCell, kCell, kRuler);
  Fill(cr, X(0), Y(row(2)) + kCell - 1, kCell, 1, kBorder);
  // 3 ruler ticks: major, minor.
  Fill(cr, X(0), Y(row(3)), kCell, kCell, Hex(0x6B7480));
  Fill(cr, X(1), Y(row(3)), kCell, kCell, Hex(0xA9B1BC));
  // 4 header column: the column's face with a rule on its right.
  Fill(cr, X(0), Y(row(4)), kCell, kCell, kHeader);
  Fill(cr, X(0) + kCell - 1, Y(row(4)), 1, kCell, kBorder);
  // 5 row header: normal, hot, focused (an accent bar on the left).
  const Rgb headers[3] = {Hex(0xEDF0F4), Hex(0xE3ECF8), Hex(0xD6E4F7)};
  for (int st = 0; st < 3; ++st) {
    Fill(cr, X(st), Y(row(5)), kCell, kCell, headers[st]);
    Fill(cr, X(st), Y(row(5)) + kCell - 1, kCell, 1, kRowRule);
    Fill(cr, X(st) + kCell - 1, Y(row(5)), 1, kCell, kBorder);
  }
  Fill(cr, X(2), Y(row(5)), 3, kCell - 1, kAccent);
  // 6 lane icons.
  for (int kind = 0; kind < 7; ++kind) RowIcon(cr, kind, X(kind), Y(row(6)));
  // 7 row strip: normal, drop target.
  Fill(cr, X(0), Y(row(7)), kCell, kCell, kRow);
  Fill(cr, X(0), Y(row(7)) + kCell - 1, kCell, 1, kRowRule);
  Fill(cr, X(1), Y(row(7)), kCell, kCell, Hex(0xE3EEFB));
  cairo_rectangle(cr, X(1) + 1, Y(row(7)) + 1, kCell - 2, kCell - 2);
  Set(cr, kAccent);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // 8 is the dotted line the host draws itself.
  // 9 main item (timeline bar), 10 to 15 clips by lane.
  ItemStates(cr, row(9), Hex(0x7F97B5));
  const unsigned lanes[6] = {0x5FA35F, 0xD98C4A, 0x8E7CC3, 0xD36C8E, 0x3F98AE, 0x9AA43F};
  for (int i = 0; i < 6; ++i) ItemStates(cr, row(10 + i), Hex(lanes[i]));
  // 16 transition, 17 motion: faces with their glyph; state 4 not set.
  for (int id : {16, 17}) {
    ItemStates(cr, row(id), Hex(0x8A9BB0), 4);
    for (int st = 0; st < 4; ++st) {
      const double cx = X(st) + kCell / 2.0, cy = Y(row(id)) + kCell / 2.0;
      if (id == 16)
        TransitionGlyph(cr, cx, cy, kInk);
      else
        MotionGlyph(cr, cx, cy, kInk);
    }
    Placeholder(cr, X(4), Y(row(id)));
  }
  // 18 photo slot of a style; state 4 an empty slot.
  ItemStates(cr, row(18), Hex(0x6C8FBF), 2);
  Placeholder(cr, X(4), Y(row(18)));
  // 19 intro, 20 credits: the title tone.
  ItemStates(cr, row(19), kTitle, 4);
  ItemStates(cr, row(20), Mix(kTitle, Hex(0x8E7CC3), 0.45), 4);
  // 21 play-head line; 22 its handle: normal, hot, pressed.
  Fill(cr, X(0), Y(row(21)), kCell, kCell, kPlayHead);
  const Rgb handles[3] = {kPlayHead, Mix(kPlayHead, kWhite, 0.25), Mix(kPlayHead, Hex(0x000000), 0.25)};
  for (int st = 0; st < 3; ++st) {
    const double x = X(st), y = Y(row(22));
    cairo_move_to(cr, x + 2, y + 1);
    cairo_line_to(cr, x + kCell - 2, y + 1);
    cairo_line_to(cr, x + kCell - 2, y + 13);
    cairo_line_to(cr, x + kCell / 2.0, y + kCell - 1);
    cairo_line_to(cr, x + 2, y + 13);
    cairo_close_path(cr);
    Set(cr, handles[st]);
    cairo_fill(cr);
  }
  // 23 trim grips: left, right (a dark bar with light ridges).
  for (int st = 0; st < 2; ++st) {
    const double x = X(st), y = Y(row(23));
    RoundRect(cr, x, y, kCell, kCell, 2);
    Set(cr, Hex(0x3A4350));
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) Fill(cr, x + 6 + i * 5, y + 7, 1.5, kCell - 14, kWhite, 0.8);
  }
  // 24 cut mark: a white wash with a dashed frame.
  {
    const double x = X(0), y = Y(row(24));
    Fill(cr, x, y, kCell, kCell, kWhite, 0.55);
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, x + 0.5, y + 0.5, kCell - 1, kCell - 1);
    Set(cr, Hex(0x55606E));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // 25 drop marks: the insertion bar, the target frame.
  Fill(cr, X(0), Y(row(25)), kCell, kCell, kAccent);
  cairo_rectangle(cr, X(1) + 1, Y(row(25)) + 1, kCell - 2, kCell - 2);
  Set(cr, kAccent);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // 26 the unused source beside a trimmed clip: grey hatching.
  {
    const double x = X(0), y = Y(row(26));
    Fill(cr, x, y, kCell, kCell, Hex(0x7A8594), 0.35);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, kCell, kCell);
    cairo_clip(cr);
    Set(cr, Hex(0x55606E), 0.45);
    cairo_set_line_width(cr, 1);
    for (int i = -kCell; i < kCell; i += 4) {
      cairo_move_to(cr, x + i, y + kCell);
      cairo_line_to(cr, x + i + kCell, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // 27 behind an empty row's hint: a dashed rounded box.
  {
    const double x = X(0), y = Y(row(27));
    RoundRect(cr, x + 1.5, y + 1.5, kCell - 3, kCell - 3, 4);
    Set(cr, kRow);
    cairo_fill_preserve(cr);
    const double dash[] = {3, 2};
    cairo_set_dash(cr, dash, 2, 0);
    Set(cr, kItemBorder);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  // Variants: the storyboard's lighter background, its main item as a card
  // (white with a shadowed frame), the standard modes' style bar and card.
  Fill(cr, X(0), Y(kRowStoryBackground), kCell, kCell, kStoryBoard);
  ItemStates(cr, kRowStoryCard, Hex(0x9AA8BA), 5);
  ItemStates(cr, kRowStyleBar, Hex(0x5E8C9E));
  ItemStates(cr, kRowStyleCard, Hex(0x5E8C9E), 5);
  cairo_destroy(cr);
  return SavePng(s, dir + "/TimelineBoard.png");
}

// CommonScrollBar.png, 16-pixel cells: row 0 the track; row 1 the left
// button, row 2 the right button (normal, hot, pressed, disabled); row 3 the
// thumb (normal, hot, pressed); row 4 the grip.
bool CommonScrollBar(const std::string& dir) {
  constexpr int c = 16;
  cairo_surface_t* s = NewSurface(4 * c, 5 * c);
  cairo_t* cr = cairo_create(s);
  Fill(cr, 0, 0, c, c, kTrack);
  Fill(cr, 0, 0, c, 1, kBorder);
  const Rgb faces[4] = {kTrack, Hex(0xE1E7EF), Hex(0xCCD8E8), kTrack};
  for (int button = 0; button < 2; ++button)
    for (int st = 0; st < 4; ++st) {
      Fill(cr, st * c, (1 + button) * c, c, c, faces[st]);
      Fill(cr, st * c, (1 + button) * c, c, 1, kBorder);
      Arrow(cr, button, st * c + c / 2.0, (1 + button) * c + c / 2.0 + 0.5, 7,
            st == 3 ? kInkOff : st == 0 ? Hex(0x6B7480) : kInk);
    }
  const Rgb thumbs[3] = {Hex(0xA3AEBD), Hex(0x8D9AAD), Hex(0x748399)};
  for (int st = 0; st < 3; ++st) {
    Fill(cr, st * c, 3 * c, c, c, kTrack);
    RoundRect(cr, st * c + 1, 3 * c + 3, c - 2, c - 5, 4);
    Set(cr, thumbs[st]);
    cairo_fill(cr);
  }
  Set(cr, Hex(0x7D8797));
  for (int i = -1; i <= 1; ++i) cairo_rectangle(cr, c / 2.0 + i * 2.5 - 0.5, 4 * c + 4, 1, 8);
  cairo_fill(cr);
  cairo_destroy(cr);
  return SavePng(s, dir + "/CommonScrollBar.png");
}

const bool kRegistered = RegisterSkinImage("TimelineBoard.png", &TimelineBoard) &&
                         RegisterSkinImage("CommonScrollBar.png", &CommonScrollBar);

}  // namespace
}  // namespace genskin
