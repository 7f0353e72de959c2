/*
 * Maps catalogue ids to a drawing kind and a direction, and paints one frame of such a transition
 * with cairo. TransitionKindOf finds the id in a fixed table; ComposeTransition takes the kind and
 * direction from a TPlanPicture and mixes two surfaces at progress p, where 0 shows only the old
 * picture and 1 only the new. Most kinds lay down one picture whole and then the other through
 * alpha, a clip or an offset. No state is kept between calls.
 */
#include <cmath>

#include "companions/Render/RenderInternal.h"

namespace render {

// ---- Transitions by catalogue id --------------------------------------------------------

namespace {

struct TTransitionEntry {
  const char16_t* Id;
  TTransitionKind Kind;
  // Quarter turns: 0 left, 1 up, 2 right, 3 down, the order that DirectionOffset and the wipe
  // rectangles share.
  Integer Direction;
};

// The catalogue's ids (data/Resource/Transitions.xml) and how each is drawn;
// the 3D ones have no drawing of their own yet and cross-fade.
const TTransitionEntry kTransitions[] = {
    {u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}", TTransitionKind::CrossFade, 0},     // Fade
    {u"{BDE78A2A-F416-59A5-B37D-EC4F2A2FE591}", TTransitionKind::CrossFade, 0},     // Dissolve
    {u"{7747603C-221E-5927-99AA-69E06FC1E495}", TTransitionKind::FlashWhite, 0},    // Flash White
    {u"{9A4EBCBB-5864-5DEC-A18C-7F1C81549F8A}", TTransitionKind::ThroughBlack, 0},  // Fade Through Black
    {u"{9E3BF376-E6DB-5941-B0CA-1B49C71FDAAE}", TTransitionKind::Wipe, 0},          // Wipe Left
    {u"{7645A3EF-7237-54B7-9476-69DAC7887DBE}", TTransitionKind::Wipe, 2},          // Wipe Right
    {u"{F46A4189-1DE9-5628-ACD4-DEF29F1A4738}", TTransitionKind::Wipe, 1},          // Wipe Up
    {u"{D09D1FB0-8826-5D94-8454-3E07613FA44E}", TTransitionKind::Wipe, 3},          // Wipe Down
    {u"{66315626-FEA8-5B92-9B63-16753018A1AF}", TTransitionKind::Clock, 0},         // Clock Wipe
    {u"{5ADC096E-393A-54C5-B0F3-F9A1D8814C30}", TTransitionKind::Iris, 0},          // Iris Circle
    {u"{870E0C45-E870-5DE5-8FF0-A88DD0068EC1}", TTransitionKind::SlideIn, 0},       // Slide In
    {u"{DB6ABEAD-B08F-53AB-BB8C-2136B1363AFB}", TTransitionKind::SlideOut, 0},      // Slide Out
    {u"{F7E08B62-09AF-596A-85E5-92238BB151DE}", TTransitionKind::Push, 0},          // Push
    {u"{8678B390-EA1B-5E23-9222-6C7B2CCA6B84}", TTransitionKind::SplitOpen, 0},     // Split Open
    {u"{77D1CD12-5FBE-5A66-A699-CF86BE4AF981}", TTransitionKind::SplitClose, 0},    // Split Close
};

// Changes ASCII letters only and works on a copy. The table's ids are in upper case, so a new
// entry must be too or it will never match.
UnicodeString UpperId(const UnicodeString& id) {
  UnicodeString s = id;
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return s;
}

}  // namespace

// An unknown id is no error: it yields a cross-fade with direction 0. The direction pointer may be
// null; otherwise it is written on both paths.
TTransitionKind TransitionKindOf(const UnicodeString& id, Integer* direction) {
  const UnicodeString key = UpperId(id);
  for (const auto& e : kTransitions)
    if (key == e.Id) {
      if (direction) *direction = e.Direction;
      return e.Kind;
    }
  if (direction) *direction = 0;
  return TTransitionKind::CrossFade;
}


namespace {

// Offsets of a movement in quarter-turn direction d by fraction f of the frame.
void DirectionOffset(Integer d, double f, int W, int H, double& ox, double& oy) {
  // Both are cleared first because each direction sets only one, and Push reuses the same two
  // variables for its second picture.
  ox = oy = 0;
  // The mask keeps the low two bits, so 4 counts as 0 and -1 as 3.
  switch (d & 3) {
    case 0: ox = -f * W; break;  // towards the left
    case 1: oy = -f * H; break;  // up
    case 2: ox = f * W; break;   // towards the right
    default: oy = f * H; break;  // down
  }
}

// The save and restore keep the source set here from leaking out, while a clip set by the caller
// still applies to the paint.
void PaintAt(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha = 1.0) {
  cairo_save(cr);
  cairo_set_source_surface(cr, s, x, y);
  if (alpha >= 1.0) cairo_paint(cr); else cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

}  // namespace

void ComposeTransition(cairo_t* cr, const TPlanPicture& into, cairo_surface_t* from, cairo_surface_t* to, double p,
                       int W, int H) {
  const Integer d = into.Direction;
  double ox = 0, oy = 0;
  switch (into.Transition) {
    case TTransitionKind::CrossFade:
      PaintAt(cr, from, 0, 0);
      PaintAt(cr, to, 0, 0, p);
      break;
    case TTransitionKind::FlashWhite:
    case TTransitionKind::ThroughBlack: {
      const double v = into.Transition == TTransitionKind::FlashWhite ? 1.0 : 0.0;
      PaintAt(cr, p < 0.5 ? from : to, 0, 0);
      // The cover is opaque exactly at p = 0.5, which hides the switch of pictures beneath it. At
      // p = 0.25 the old picture lies under half cover, at 0.75 the new one does.
      cairo_set_source_rgba(cr, v, v, v, p < 0.5 ? p * 2 : (1 - p) * 2);
      cairo_paint(cr);
      break;
    }
    case TTransitionKind::Wipe: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      switch (d & 3) {
        // The uncovered strip grows from the edge opposite the movement: with W = 1920 and p =
        // 0.25 a wipe to the left shows x from 1440 to 1920.
        case 0: cairo_rectangle(cr, W * (1 - p), 0, W * p, H); break;
        case 1: cairo_rectangle(cr, 0, H * (1 - p), W, H * p); break;
        case 2: cairo_rectangle(cr, 0, 0, W * p, H); break;
        default: cairo_rectangle(cr, 0, 0, W, H * p); break;
      }
      // The clip lasts until the restore below; without that pair it would also cut whatever is
      // drawn next.
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
    case TTransitionKind::Iris:
    case TTransitionKind::Clock: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      // Half the diagonal, so that the full circle reaches the corners and nothing of the old
      // picture remains at p = 1.
      const double radius = std::hypot(W, H) / 2;
      if (into.Transition == TTransitionKind::Iris) {
        cairo_arc(cr, W / 2.0, H / 2.0, radius * p, 0, 2 * M_PI);
      } else {
        // Cairo's angles grow clockwise as y points down, so -M_PI / 2 is twelve o'clock;
        // direction 1 starts at three o'clock.
        const double a0 = -M_PI / 2 + (d & 3) * M_PI / 2;
        cairo_move_to(cr, W / 2.0, H / 2.0);
        cairo_arc(cr, W / 2.0, H / 2.0, radius, a0, a0 + 2 * M_PI * p);
        cairo_close_path(cr);
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
    case TTransitionKind::SlideIn:
      PaintAt(cr, from, 0, 0);
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      // The offset is negated so the new picture comes from the side opposite the movement:
      // direction 0 at p = 0.25 puts it at x = 0.75 W, and it reaches 0 at p = 1.
      PaintAt(cr, to, -ox, -oy);
      break;
    case TTransitionKind::SlideOut:
      PaintAt(cr, to, 0, 0);
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      break;
    case TTransitionKind::Push:
      DirectionOffset(d, p, W, H, ox, oy);
      PaintAt(cr, from, ox, oy);
      // The two offsets always differ by one whole frame, so the pictures stay edge to edge: with
      // direction 0 and p = 0.25 the old one is at -0.25 W, the new one at 0.75 W.
      DirectionOffset(d, 1 - p, W, H, ox, oy);
      PaintAt(cr, to, -ox, -oy);
      break;
    case TTransitionKind::SplitOpen:
    case TTransitionKind::SplitClose: {
      PaintAt(cr, from, 0, 0);
      cairo_save(cr);
      // Even directions split along the width with upright bands, odd ones along the height.
      const bool vertical = (d & 1) == 0;
      const double L = vertical ? W : H;
      const double band = L * p;
      auto rect = [&](double a, double len) {
        if (vertical) cairo_rectangle(cr, a, 0, len, H); else cairo_rectangle(cr, 0, a, W, len);
      };
      // Both forms uncover the same area. For L = 1920 and p = 0.5, opening shows 480 to 1440,
      // closing shows 0 to 480 and 1440 to 1920.
      if (into.Transition == TTransitionKind::SplitOpen) {
        rect((L - band) / 2, band);
      } else {
        rect(0, band / 2);
        rect(L - band / 2, band / 2);
      }
      cairo_clip(cr);
      PaintAt(cr, to, 0, 0);
      cairo_restore(cr);
      break;
    }
  }
}

}  // namespace render
