// Transitions drawn between two colour slides (old red, new blue), probed by
// pixels: every drawing and style starts all old and ends all new in every
// direction and division; the divided patterns, the shapes, the 3D drawings
// and the zoom's tiles put the two pictures where they belong on the way;
// the scattered patterns show whole cells and bars; the moving pictures
// show the columns they should.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "RenderTestSupport.h"
#include "render/SlideshowRender.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;
using render::TIrisShape;
using render::TTransitionKind;
using render::TTransitionStyle;

namespace {

constexpr Cardinal kRed = 0xFF0000, kBlue = 0x0000FF;
constexpr int kW = 320, kH = 240;

// Old red from 0 to 2 s, new blue from 1 s with a lead-in of 1 s: the
// transition runs from 1 s to 2 s.
TSlideshowPlan TwoSlides(TTransitionKind kind, Integer direction, Integer division,
                         const TTransitionStyle& style = {}) {
  TSlideshowPlan plan;
  plan.Duration = Sec(3);
  render::TPlanPicture a, b;
  a.IsColor = b.IsColor = true;
  a.Color = 0xFF000000u | kRed;
  b.Color = 0xFF000000u | kBlue;
  a.Stop = Sec(2);
  b.Start = Sec(1);
  b.Stop = Sec(3);
  b.HasTransition = true;
  b.LeadIn = Sec(1);
  b.Transition = kind;
  b.Direction = direction;
  b.Division = division;
  b.TransitionStyle = style;
  plan.Pictures = {a, b};
  return plan;
}

TFrame RenderAt(const TSlideshowPlan& plan, double progress) {
  return DrawFrame(std::make_shared<TSlideshowPlan>(plan), Sec(1) + TMediaTime(progress * double(Sec(1))), kW, kH);
}

Cardinal At(const TFrame& f, double fx, double fy) { return f.Pixel(Integer(fx * kW), Integer(fy * kH)); }

// What a pixel shows, allowing for the shading of turned faces.
enum class TSeen { Old, New, Stage, PageBack, Blend };

bool Shows(Cardinal p, TSeen what) {
  switch (what) {
    case TSeen::Old: return R(p) - B(p) >= 60 && G(p) < 60;
    case TSeen::New: return B(p) - R(p) >= 60 && G(p) < 60;
    case TSeen::Stage: return R(p) <= 30 && G(p) <= 30 && B(p) <= 30;
    case TSeen::PageBack: return R(p) >= 200 && G(p) >= 90 && G(p) <= 190 && std::abs(G(p) - B(p)) <= 12;
    case TSeen::Blend: return R(p) >= 60 && B(p) >= 60 && G(p) < 60;  // a soft edge: some of each
  }
  return false;
}

std::string Describe(Cardinal p) {
  char s[32];
  std::snprintf(s, sizeof s, "%02X%02X%02X", R(p), G(p), B(p));
  return s;
}

// Every drawing, and every style its catalogue entries give it.
const struct TLookCase {
  TTransitionKind Kind;
  TTransitionStyle Style;
} kAllLooks[] = {
    {TTransitionKind::CrossFade, {}},
    {TTransitionKind::Dissolve, {}},
    {TTransitionKind::Dissolve, {.Pieces = 24}},
    {TTransitionKind::RandomBars, {}},
    {TTransitionKind::LumaFade, {.Soft = 0.15}},
    {TTransitionKind::LumaFade, {.Soft = 0.15, .Reverse = true}},
    {TTransitionKind::FlashWhite, {}},
    {TTransitionKind::ThroughBlack, {}},
    {TTransitionKind::Wipe, {}},
    {TTransitionKind::Wipe, {.Pieces = 8}},
    {TTransitionKind::Wipe, {.Soft = 0.2}},
    {TTransitionKind::Wipe, {.Pieces = 6, .Soft = 0.06}},
    {TTransitionKind::DiagonalWipe, {}},
    {TTransitionKind::DiagonalWipe, {.Soft = 0.25}},
    {TTransitionKind::Checker, {.Pieces = 8}},
    {TTransitionKind::Comb, {.Pieces = 8}},
    {TTransitionKind::Clock, {}},
    {TTransitionKind::Clock, {.Reverse = true}},
    {TTransitionKind::Clock, {.Pieces = 4}},
    {TTransitionKind::Fan, {}},
    {TTransitionKind::Iris, {}},
    {TTransitionKind::Iris, {.Soft = 0.2}},
    {TTransitionKind::Iris, {.Reverse = true}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Box}},
    {TTransitionKind::Iris, {.Reverse = true, .Shape = TIrisShape::Box}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Diamond}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Oval}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Star}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Heart}},
    {TTransitionKind::Iris, {.Shape = TIrisShape::Cross}},
    {TTransitionKind::SlideIn, {}},
    {TTransitionKind::SlideIn, {.Pieces = 6}},
    {TTransitionKind::SlideOut, {}},
    {TTransitionKind::Push, {}},
    {TTransitionKind::SplitOpen, {}},
    {TTransitionKind::SplitClose, {}},
    {TTransitionKind::Squeeze, {}},
    {TTransitionKind::Cube, {}},
    {TTransitionKind::PageCurl, {}},
    {TTransitionKind::PageTurn, {}},
    {TTransitionKind::Flip, {}},
    {TTransitionKind::Door, {}},
    {TTransitionKind::Swing, {}},
    {TTransitionKind::ZoomIn, {}},
    {TTransitionKind::ZoomIn, {.Reverse = true}},
    {TTransitionKind::ZoomIn, {.Pieces = 3}},
    {TTransitionKind::Grow, {}},
    {TTransitionKind::Grow, {.Reverse = true}},
    {TTransitionKind::Grow, {.Reverse = true, .Turns = 1}},
    {TTransitionKind::Grow, {.Turns = 1}},
};

std::string Named(TTransitionKind kind, const TTransitionStyle& style) {
  std::ostringstream s;
  s << "kind " << int(kind) << " pieces " << style.Pieces << " soft " << style.Soft << " reverse " << style.Reverse
    << " shape " << int(style.Shape) << " turns " << style.Turns;
  return s.str();
}

TEST(TransitionsTest, EveryDrawingStartsAllOldAndEndsAllNew) {
  const double edge[] = {0.02, 0.26, 0.5, 0.74, 0.98};
  // Off the frame's middle lines and the pieces' borders, where the last
  // sliver of a pattern may still be closing.
  const double inner[][2] = {{0.3, 0.3}, {0.7, 0.35}, {0.35, 0.7}, {0.65, 0.65}, {0.53, 0.54}};
  for (const TLookCase& look : kAllLooks)
    for (Integer d = 0; d < 4; ++d)
      for (Integer n : {1, 3}) {
        SCOPED_TRACE(testing::Message() << Named(look.Kind, look.Style) << " direction " << d << " division " << n);
        const TSlideshowPlan plan = TwoSlides(look.Kind, d, n, look.Style);
        const TFrame start = RenderAt(plan, 0);
        for (double fx : edge)
          for (double fy : edge) EXPECT_TRUE(Near(At(start, fx, fy), kRed)) << fx << "," << fy;
        const TFrame end = RenderAt(plan, 0.995);
        for (const auto& pt : inner) EXPECT_TRUE(Near(At(end, pt[0], pt[1]), kBlue)) << pt[0] << "," << pt[1];
      }
}

struct TProbeCase {
  TTransitionKind Kind;
  Integer Direction, Division;
  TTransitionStyle Style;
  double Progress;
  double X, Y;  // fractions of the frame
  TSeen Expected;
};

// Directions: 0 towards the left, 1 up, 2 towards the right, 3 down.
const TProbeCase kProbes[] = {
    // Wipe towards the right in 3 bands: each uncovered from its own left edge.
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.02, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.31, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.35, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.64, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.68, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, {}, 0.5, 0.98, 0.5, TSeen::Old},
    // ... upwards: each band uncovered from its bottom.
    {TTransitionKind::Wipe, 1, 3, {}, 0.5, 0.5, 0.31, TSeen::New},
    {TTransitionKind::Wipe, 1, 3, {}, 0.5, 0.5, 0.35, TSeen::Old},
    // Division 1 is the single wipe: half the frame.
    {TTransitionKind::Wipe, 0, 1, {}, 0.5, 0.45, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 0, 1, {}, 0.5, 0.55, 0.5, TSeen::New},
    // Iris: one circle from the middle, or 2 x 2 from the cells' middles.
    {TTransitionKind::Iris, 0, 1, {}, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {}, 0.5, 0.1, 0.1, TSeen::Old},
    {TTransitionKind::Iris, 0, 2, {}, 0.5, 0.25, 0.25, TSeen::New},
    {TTransitionKind::Iris, 0, 2, {}, 0.5, 0.75, 0.75, TSeen::New},
    {TTransitionKind::Iris, 0, 2, {}, 0.5, 0.5, 0.5, TSeen::Old},
    // Push in 2 strips: the top one to the left, the bottom one back.
    {TTransitionKind::Push, 0, 2, {}, 0.5, 0.25, 0.25, TSeen::Old},
    {TTransitionKind::Push, 0, 2, {}, 0.5, 0.75, 0.25, TSeen::New},
    {TTransitionKind::Push, 0, 2, {}, 0.5, 0.25, 0.75, TSeen::New},
    {TTransitionKind::Push, 0, 2, {}, 0.5, 0.75, 0.75, TSeen::Old},
    // Slide in upwards in 2 strips: the left one from below, the right one from above.
    {TTransitionKind::SlideIn, 1, 2, {}, 0.5, 0.25, 0.75, TSeen::New},
    {TTransitionKind::SlideIn, 1, 2, {}, 0.5, 0.25, 0.25, TSeen::Old},
    {TTransitionKind::SlideIn, 1, 2, {}, 0.5, 0.75, 0.25, TSeen::New},
    {TTransitionKind::SlideIn, 1, 2, {}, 0.5, 0.75, 0.75, TSeen::Old},
    // Cube half turned: the old face on the side it turns to, the new on
    // the other; the far edge shrunk, showing the stage.
    {TTransitionKind::Cube, 0, 1, {}, 0.5, 0.25, 0.5, TSeen::Old},
    {TTransitionKind::Cube, 0, 1, {}, 0.5, 0.75, 0.5, TSeen::New},
    {TTransitionKind::Cube, 0, 1, {}, 0.5, 0.1, 0.05, TSeen::Stage},
    {TTransitionKind::Cube, 2, 1, {}, 0.5, 0.25, 0.5, TSeen::New},
    {TTransitionKind::Cube, 2, 1, {}, 0.5, 0.75, 0.5, TSeen::Old},
    {TTransitionKind::Cube, 1, 1, {}, 0.5, 0.5, 0.25, TSeen::Old},
    {TTransitionKind::Cube, 1, 1, {}, 0.5, 0.5, 0.75, TSeen::New},
    // Flip a quarter of the way: the old picture narrowed, the stage at its
    // sides; three quarters: the new one.
    {TTransitionKind::Flip, 0, 1, {}, 0.25, 0.5, 0.5, TSeen::Old},
    {TTransitionKind::Flip, 0, 1, {}, 0.25, 0.2, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 0, 1, {}, 0.25, 0.97, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 0, 1, {}, 0.75, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Flip, 0, 1, {}, 0.75, 0.03, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 1, 1, {}, 0.25, 0.5, 0.1, TSeen::Stage},
    {TTransitionKind::Flip, 1, 1, {}, 0.25, 0.5, 0.5, TSeen::Old},
    // Door half open: the halves at the sides, whole height at the hinges,
    // shorter at their free edges, the new picture between.
    {TTransitionKind::Door, 0, 1, {}, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Door, 0, 1, {}, 0.5, 0.03, 0.5, TSeen::Old},
    {TTransitionKind::Door, 0, 1, {}, 0.5, 0.97, 0.5, TSeen::Old},
    {TTransitionKind::Door, 0, 1, {}, 0.5, 0.03, 0.03, TSeen::Old},
    {TTransitionKind::Door, 0, 1, {}, 0.5, 0.36, 0.04, TSeen::New},
    {TTransitionKind::Door, 1, 1, {}, 0.5, 0.5, 0.03, TSeen::Old},
    {TTransitionKind::Door, 1, 1, {}, 0.5, 0.5, 0.5, TSeen::New},
    // Page curl half way from the bottom right corner: that corner
    // uncovered, the far one still old, the page's light back between.
    {TTransitionKind::PageCurl, 0, 1, {}, 0.5, 0.97, 0.97, TSeen::New},
    {TTransitionKind::PageCurl, 0, 1, {}, 0.5, 0.03, 0.03, TSeen::Old},
    {TTransitionKind::PageCurl, 0, 1, {}, 0.5, 0.325, 0.325, TSeen::PageBack},
    {TTransitionKind::PageCurl, 1, 1, {}, 0.5, 0.03, 0.97, TSeen::New},
    {TTransitionKind::PageCurl, 1, 1, {}, 0.5, 0.97, 0.03, TSeen::Old},
    {TTransitionKind::PageCurl, 2, 1, {}, 0.5, 0.03, 0.03, TSeen::New},
    {TTransitionKind::PageCurl, 2, 1, {}, 0.5, 0.97, 0.97, TSeen::Old},
    // Page turn half way: rolled from the right side (towards the left) or
    // the bottom (up); the peeled page's back lies beyond the roll.
    {TTransitionKind::PageTurn, 0, 1, {}, 0.5, 0.9, 0.5, TSeen::New},
    {TTransitionKind::PageTurn, 0, 1, {}, 0.5, 0.3, 0.5, TSeen::PageBack},
    {TTransitionKind::PageTurn, 0, 1, {}, 0.5, 0.1, 0.5, TSeen::Old},
    {TTransitionKind::PageTurn, 1, 1, {}, 0.5, 0.5, 0.9, TSeen::New},
    {TTransitionKind::PageTurn, 1, 1, {}, 0.5, 0.5, 0.4, TSeen::PageBack},
    {TTransitionKind::PageTurn, 1, 1, {}, 0.5, 0.5, 0.1, TSeen::Old},
    // Swing half open, hinged on the left (or, towards the right, the
    // right): whole height at the hinge, shorter at the free edge.
    {TTransitionKind::Swing, 0, 1, {}, 0.5, 0.1, 0.5, TSeen::Old},
    {TTransitionKind::Swing, 0, 1, {}, 0.5, 0.03, 0.03, TSeen::Old},
    {TTransitionKind::Swing, 0, 1, {}, 0.5, 0.6, 0.03, TSeen::New},
    {TTransitionKind::Swing, 0, 1, {}, 0.5, 0.9, 0.5, TSeen::New},
    {TTransitionKind::Swing, 2, 1, {}, 0.5, 0.9, 0.5, TSeen::Old},
    {TTransitionKind::Swing, 2, 1, {}, 0.5, 0.1, 0.5, TSeen::New},
    // Diagonal wipe from the bottom right corner (towards the upper left),
    // or from the top left.
    {TTransitionKind::DiagonalWipe, 0, 1, {}, 0.5, 0.9, 0.9, TSeen::New},
    {TTransitionKind::DiagonalWipe, 0, 1, {}, 0.5, 0.1, 0.1, TSeen::Old},
    {TTransitionKind::DiagonalWipe, 2, 1, {}, 0.5, 0.1, 0.1, TSeen::New},
    {TTransitionKind::DiagonalWipe, 2, 1, {}, 0.5, 0.9, 0.9, TSeen::Old},
    {TTransitionKind::DiagonalWipe, 0, 1, {.Soft = 0.25}, 0.5, 0.5, 0.5, TSeen::Blend},
    // A soft wipe towards the right: new behind the edge, some of each on
    // it, old ahead.
    {TTransitionKind::Wipe, 2, 1, {.Soft = 0.2}, 0.5, 0.3, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 1, {.Soft = 0.2}, 0.5, 0.5, 0.5, TSeen::Blend},
    {TTransitionKind::Wipe, 2, 1, {.Soft = 0.2}, 0.5, 0.7, 0.5, TSeen::Old},
    // Blinds: eight bands down, each uncovered from its own top.
    {TTransitionKind::Wipe, 3, 1, {.Pieces = 8}, 0.5, 0.5, 0.02, TSeen::New},
    {TTransitionKind::Wipe, 3, 1, {.Pieces = 8}, 0.5, 0.5, 0.1, TSeen::Old},
    {TTransitionKind::Wipe, 3, 1, {.Pieces = 8}, 0.5, 0.5, 0.14, TSeen::New},
    // Checkerboard towards the right, 8 x 6 cells of 40 pixels: a quarter
    // of the way the even cells are half uncovered, the odd ones not yet;
    // three quarters, the odd ones half.
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.25, 0.03, 0.1, TSeen::New},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.25, 0.1, 0.1, TSeen::Old},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.25, 0.14, 0.1, TSeen::Old},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.25, 0.14, 0.27, TSeen::New},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.75, 0.1, 0.1, TSeen::New},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.75, 0.14, 0.1, TSeen::New},
    {TTransitionKind::Checker, 2, 1, {.Pieces = 8}, 0.75, 0.22, 0.1, TSeen::Old},
    // Comb towards the left in 8 strips of 30 pixels: the first strip from
    // the right, the second from the left.
    {TTransitionKind::Comb, 0, 1, {.Pieces = 8}, 0.5, 0.75, 0.05, TSeen::New},
    {TTransitionKind::Comb, 0, 1, {.Pieces = 8}, 0.5, 0.25, 0.05, TSeen::Old},
    {TTransitionKind::Comb, 0, 1, {.Pieces = 8}, 0.5, 0.25, 0.17, TSeen::New},
    {TTransitionKind::Comb, 0, 1, {.Pieces = 8}, 0.5, 0.75, 0.17, TSeen::Old},
    // Clock backwards a quarter of the way: from twelve to nine.
    {TTransitionKind::Clock, 0, 1, {.Reverse = true}, 0.25, 0.3, 0.2, TSeen::New},
    {TTransitionKind::Clock, 0, 1, {.Reverse = true}, 0.25, 0.7, 0.2, TSeen::Old},
    // Pinwheel half way: four blades from twelve, three, six and nine, each
    // an eighth of the turn.
    {TTransitionKind::Clock, 0, 1, {.Pieces = 4}, 0.5, 0.5625, 0.1667, TSeen::New},
    {TTransitionKind::Clock, 0, 1, {.Pieces = 4}, 0.5, 0.75, 0.25, TSeen::Old},
    {TTransitionKind::Clock, 0, 1, {.Pieces = 4}, 0.5, 0.75, 0.625, TSeen::New},
    // Fan a quarter of the way: a wedge either side of twelve o'clock; from
    // six when turned twice.
    {TTransitionKind::Fan, 0, 1, {}, 0.25, 0.5, 0.1, TSeen::New},
    {TTransitionKind::Fan, 0, 1, {}, 0.25, 0.1, 0.5, TSeen::Old},
    {TTransitionKind::Fan, 0, 1, {}, 0.25, 0.9, 0.5, TSeen::Old},
    {TTransitionKind::Fan, 2, 1, {}, 0.25, 0.5, 0.9, TSeen::New},
    {TTransitionKind::Fan, 2, 1, {}, 0.25, 0.5, 0.1, TSeen::Old},
    // Shapes half way (the circle reaches 100 pixels from the middle):
    // each where the circle differs.
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Box}, 0.5, 0.72, 0.72, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Box}, 0.5, 0.5, 0.2, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Diamond}, 0.5, 0.5, 0.06, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Diamond}, 0.5, 0.8, 0.8, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Oval}, 0.5, 0.82, 0.5, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Oval}, 0.5, 0.5, 0.12, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Cross}, 0.5, 0.1, 0.5, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Cross}, 0.5, 0.5, 0.05, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Cross}, 0.5, 0.1, 0.1, TSeen::Old},
    // The star and the heart grow slower at first (their size goes with
    // the progress to the power 1.5): half way, a point of the star and the
    // space between two points; the heart's lobes, the cleft between them,
    // its tip.
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Star}, 0.5, 0.886, 0.3325, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Star}, 0.5, 0.827, 0.642, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Heart}, 0.5, 0.7156, 0.0904, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Heart}, 0.5, 0.5, 0.0904, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Heart}, 0.5, 0.5, 0.917, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Shape = TIrisShape::Heart}, 0.5, 0.6875, 0.917, TSeen::Old},
    // Closing: the old picture left in a shrinking circle or box.
    {TTransitionKind::Iris, 0, 1, {.Reverse = true}, 0.5, 0.5, 0.5, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Reverse = true}, 0.5, 0.05, 0.05, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Reverse = true, .Shape = TIrisShape::Box}, 0.5, 0.5, 0.5, TSeen::Old},
    {TTransitionKind::Iris, 0, 1, {.Reverse = true, .Shape = TIrisShape::Box}, 0.5, 0.5, 0.1, TSeen::New},
    // A soft circle: new inside, some of each on its rim, old beyond.
    {TTransitionKind::Iris, 0, 1, {.Soft = 0.2}, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Iris, 0, 1, {.Soft = 0.2}, 0.5, 0.8125, 0.5, TSeen::Blend},
    {TTransitionKind::Iris, 0, 1, {.Soft = 0.2}, 0.5, 0.05, 0.05, TSeen::Old},
    // Squeeze: the old picture in the part the movement goes to.
    {TTransitionKind::Squeeze, 0, 1, {}, 0.5, 0.25, 0.5, TSeen::Old},
    {TTransitionKind::Squeeze, 0, 1, {}, 0.5, 0.75, 0.5, TSeen::New},
    {TTransitionKind::Squeeze, 3, 1, {}, 0.5, 0.5, 0.75, TSeen::Old},
    {TTransitionKind::Squeeze, 3, 1, {}, 0.5, 0.5, 0.25, TSeen::New},
    // Grow and shrink half way: the growing picture in the middle.
    {TTransitionKind::Grow, 0, 1, {}, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Grow, 0, 1, {}, 0.5, 0.1, 0.1, TSeen::Old},
    {TTransitionKind::Grow, 0, 1, {.Reverse = true}, 0.5, 0.5, 0.5, TSeen::Old},
    {TTransitionKind::Grow, 0, 1, {.Reverse = true}, 0.5, 0.1, 0.1, TSeen::New},
    // Zoom out: the new picture fading in over the old.
    {TTransitionKind::ZoomIn, 0, 1, {.Reverse = true}, 0.5, 0.5, 0.5, TSeen::Blend},
};

TEST(TransitionsTest, PiecesAndFacesLieWhereTheyBelong) {
  for (const auto& c : kProbes) {
    const TFrame f = RenderAt(TwoSlides(c.Kind, c.Direction, c.Division, c.Style), c.Progress);
    const Cardinal p = At(f, c.X, c.Y);
    EXPECT_TRUE(Shows(p, c.Expected)) << Named(c.Kind, c.Style) << " direction " << c.Direction << " division "
                                      << c.Division << " at " << c.Progress << " (" << c.X << ", " << c.Y
                                      << "): " << Describe(p) << ", expected " << int(c.Expected);
  }
}

TEST(TransitionsTest, ZoomTilesGrowAboutTheirOwnMiddles) {
  // The old slide a gradient red to green from left to right, so that a
  // pixel tells which column of it shows.
  const double progress = 0.2, zoom = 1 + 2 * progress, alpha = 1 - progress;
  const int x = 8, y = kH / 2;
  for (Integer n : {1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "division " << n);
    TSlideshowPlan plan = TwoSlides(TTransitionKind::ZoomIn, 0, n);
    plan.Pictures[0].FillType = 2;
    plan.Pictures[0].Color2 = 0xFF00FF00u;
    const TFrame f = RenderAt(plan, progress);
    const double middle = (kW / double(n)) / 2;  // of the first tile
    const double column = middle + (x + 0.5 - middle) / zoom;
    const double green = alpha * 255 * column / kW;
    EXPECT_NEAR(G(f.Pixel(x, y)), green, 4);
    EXPECT_NEAR(B(f.Pixel(x, y)), (1 - alpha) * 255, 4);
  }
}

// A dissolve shows about as much of the new picture as it has progressed,
// scattered over the whole frame rather than gathered in one part.
TEST(TransitionsTest, DissolveScattersTheNewPictureByItsProgress) {
  const TSlideshowPlan plan = TwoSlides(TTransitionKind::Dissolve, 0, 1);
  for (double progress : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(progress);
    const TFrame f = RenderAt(plan, progress);
    int quarters[4] = {0, 0, 0, 0};
    int all = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (Shows(f.Pixel(x, y), TSeen::New)) {
          ++all;
          ++quarters[(y < kH / 2 ? 0 : 2) + (x < kW / 2 ? 0 : 1)];
        }
    EXPECT_NEAR(double(all) / (kW * kH), progress, 0.05);
    for (int q : quarters) EXPECT_NEAR(double(q) / (kW * kH / 4), progress, 0.08);
  }
}

// The scattered patterns show whole cells: large blocks for a block
// dissolve, whole rows or columns for random bars; about as many as the
// transition has progressed.
TEST(TransitionsTest, ScatteredPatternsShowWholeCellsByTheirProgress) {
  const struct {
    TTransitionKind Kind;
    Integer Direction;
    TTransitionStyle Style;
    int CellW, CellH;  // pixels of kW x kH that show together
  } cases[] = {
      {TTransitionKind::Dissolve, 0, {.Pieces = 24}, 13, 13},
      {TTransitionKind::RandomBars, 0, {}, kW, 4},
      {TTransitionKind::RandomBars, 1, {}, 5, kH},
  };
  for (const auto& c : cases)
    for (double progress : {0.3, 0.6}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " direction " << c.Direction << " at " << progress);
      const TFrame f = RenderAt(TwoSlides(c.Kind, c.Direction, 1, c.Style), progress);
      int shown = 0, cells = 0, split = 0;
      for (int y0 = 0; y0 < kH; y0 += c.CellH)
        for (int x0 = 0; x0 < kW; x0 += c.CellW) {
          const bool first = Shows(f.Pixel(x0, y0), TSeen::New);
          bool same = true;
          for (int y = y0; y < std::min(kH, y0 + c.CellH); ++y)
            for (int x = x0; x < std::min(kW, x0 + c.CellW); ++x) same &= Shows(f.Pixel(x, y), TSeen::New) == first;
          split += !same;
          shown += first;
          ++cells;
        }
      EXPECT_EQ(split, 0);
      EXPECT_NEAR(double(shown) / cells, progress, 0.15);
    }
}

// The shadow fade takes the old picture's dark parts first, the light fade
// its light parts: over an old picture black on the left to white on the
// right, a third of the way.
TEST(TransitionsTest, LumaFadesFollowTheOldPicturesBrightness) {
  const struct {
    bool LightsFirst;
    double X;
    bool New;
  } cases[] = {{false, 0.1, true}, {false, 0.9, false}, {true, 0.1, false}, {true, 0.9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lights first " << c.LightsFirst << " at " << c.X);
    TSlideshowPlan plan = TwoSlides(TTransitionKind::LumaFade, 0, 1, {.Soft = 0.15, .Reverse = c.LightsFirst});
    plan.Pictures[0].Color = 0xFF000000u;
    plan.Pictures[0].Color2 = 0xFFFFFFFFu;
    plan.Pictures[0].FillType = 2;
    const Cardinal p = At(RenderAt(plan, 0.33), c.X, 0.5);
    EXPECT_EQ(Near(p, kBlue, 40), c.New) << Describe(p);
  }
}

// The squeezed, shrinking and spinning pictures show the columns of the old
// picture (a gradient red to green from left to right) that their scale,
// place and turn put under a pixel of the middle row.
TEST(TransitionsTest, MovingPicturesShowTheirOwnColumns) {
  const struct {
    TTransitionKind Kind;
    Integer Direction;
    TTransitionStyle Style;
    double Progress;
    int X;
    double Column;  // of the old picture
  } cases[] = {
      // Squeezed to half its width at the left, or at the right.
      {TTransitionKind::Squeeze, 0, {}, 0.5, 80, 161},
      {TTransitionKind::Squeeze, 2, {}, 0.5, 240, 161},
      // Shrunk to half about the middle.
      {TTransitionKind::Grow, 0, {.Reverse = true}, 0.5, 120, 81},
      // ... and turned half round on the way: mirrored about the middle.
      {TTransitionKind::Grow, 0, {.Reverse = true, .Turns = 1}, 0.5, 120, 239},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " direction " << c.Direction << " x " << c.X);
    TSlideshowPlan plan = TwoSlides(c.Kind, c.Direction, 1, c.Style);
    plan.Pictures[0].FillType = 2;
    plan.Pictures[0].Color2 = 0xFF00FF00u;
    const TFrame f = RenderAt(plan, c.Progress);
    EXPECT_NEAR(G(f.Pixel(c.X, kH / 2)), 255 * c.Column / kW, 5);
    EXPECT_LE(B(f.Pixel(c.X, kH / 2)), 8);
  }
}

TEST(TransitionsTest, CatalogueIdsHaveTheirDrawings) {
  const struct {
    const char16_t* Id;
    TTransitionKind Kind;
  } cases[] = {
      {u"{40B4F081-DDCE-5101-825C-A5276996C768}", TTransitionKind::Cube},
      {u"{3430ebb8-68be-56a7-97c3-db17708ec2cc}", TTransitionKind::PageCurl},  // ids are matched in any case
      {u"{C6B42884-5C50-5C69-8F62-7D2D89BFF743}", TTransitionKind::Flip},
      {u"{C1CFFC0B-D722-5015-A8E5-4BC46740A643}", TTransitionKind::Door},
      {u"{B72025E0-9950-5174-BAA9-44DD1EAE28BB}", TTransitionKind::ZoomIn},
      {u"{BDE78A2A-F416-59A5-B37D-EC4F2A2FE591}", TTransitionKind::Dissolve},
      {u"{00000000-0000-0000-0000-000000000000}", TTransitionKind::CrossFade},
  };
  for (const auto& c : cases) {
    Integer direction = 7;
    EXPECT_EQ(render::TransitionKindOf(c.Id, &direction), c.Kind) << UTF8Encode(c.Id);
    EXPECT_EQ(direction, 0);
  }
}

}  // namespace
