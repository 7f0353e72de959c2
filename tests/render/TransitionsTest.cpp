// Transitions drawn between two colour slides (old red, new blue), probed by
// pixels: every drawing starts all old and ends all new in every direction
// and division; the divided patterns, the 3D drawings and the zoom's tiles
// put the two pictures where they belong half way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "render/SlideshowRender.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;
using render::TTransitionKind;

namespace {

constexpr Cardinal kRed = 0xFF0000, kBlue = 0x0000FF;
constexpr int kW = 320, kH = 240;

// Old red from 0 to 2 s, new blue from 1 s with a lead-in of 1 s: the
// transition runs from 1 s to 2 s.
TSlideshowPlan TwoSlides(TTransitionKind kind, Integer direction, Integer division) {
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
  plan.Pictures = {a, b};
  return plan;
}

TFrame RenderAt(const TSlideshowPlan& plan, double progress) {
  return DrawFrame(std::make_shared<TSlideshowPlan>(plan), Sec(1) + TMediaTime(progress * double(Sec(1))), kW, kH);
}

Cardinal At(const TFrame& f, double fx, double fy) { return f.Pixel(Integer(fx * kW), Integer(fy * kH)); }

// What a pixel shows, allowing for the shading of turned faces.
enum class TSeen { Old, New, Stage, PageBack };

bool Shows(Cardinal p, TSeen what) {
  switch (what) {
    case TSeen::Old: return R(p) - B(p) >= 60 && G(p) < 60;
    case TSeen::New: return B(p) - R(p) >= 60 && G(p) < 60;
    case TSeen::Stage: return R(p) <= 30 && G(p) <= 30 && B(p) <= 30;
    case TSeen::PageBack: return R(p) >= 200 && G(p) >= 90 && G(p) <= 190 && std::abs(G(p) - B(p)) <= 12;
  }
  return false;
}

std::string Describe(Cardinal p) {
  char s[32];
  std::snprintf(s, sizeof s, "%02X%02X%02X", R(p), G(p), B(p));
  return s;
}

const TTransitionKind kAllKinds[] = {
    TTransitionKind::CrossFade, TTransitionKind::Dissolve, TTransitionKind::FlashWhite, TTransitionKind::ThroughBlack, TTransitionKind::Wipe,
    TTransitionKind::Iris,      TTransitionKind::Clock,      TTransitionKind::SlideIn,      TTransitionKind::SlideOut,
    TTransitionKind::Push,      TTransitionKind::SplitOpen,  TTransitionKind::SplitClose,   TTransitionKind::Cube,
    TTransitionKind::PageCurl,  TTransitionKind::Flip,       TTransitionKind::Door,         TTransitionKind::ZoomIn,
};

TEST(TransitionsTest, EveryDrawingStartsAllOldAndEndsAllNew) {
  const double edge[] = {0.02, 0.26, 0.5, 0.74, 0.98};
  // Off the frame's middle lines and the pieces' borders, where the last
  // sliver of a pattern may still be closing.
  const double inner[][2] = {{0.3, 0.3}, {0.7, 0.35}, {0.35, 0.7}, {0.65, 0.65}, {0.53, 0.54}};
  for (TTransitionKind kind : kAllKinds)
    for (Integer d = 0; d < 4; ++d)
      for (Integer n : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " direction " << d << " division " << n);
        const TSlideshowPlan plan = TwoSlides(kind, d, n);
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
  double Progress;
  double X, Y;  // fractions of the frame
  TSeen Expected;
};

// Directions: 0 towards the left, 1 up, 2 towards the right, 3 down.
const TProbeCase kProbes[] = {
    // Wipe towards the right in 3 bands: each uncovered from its own left edge.
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.02, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.31, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.35, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.64, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.68, 0.5, TSeen::New},
    {TTransitionKind::Wipe, 2, 3, 0.5, 0.98, 0.5, TSeen::Old},
    // ... upwards: each band uncovered from its bottom.
    {TTransitionKind::Wipe, 1, 3, 0.5, 0.5, 0.31, TSeen::New},
    {TTransitionKind::Wipe, 1, 3, 0.5, 0.5, 0.35, TSeen::Old},
    // Division 1 is the single wipe: half the frame.
    {TTransitionKind::Wipe, 0, 1, 0.5, 0.45, 0.5, TSeen::Old},
    {TTransitionKind::Wipe, 0, 1, 0.5, 0.55, 0.5, TSeen::New},
    // Iris: one circle from the middle, or 2 x 2 from the cells' middles.
    {TTransitionKind::Iris, 0, 1, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Iris, 0, 1, 0.5, 0.1, 0.1, TSeen::Old},
    {TTransitionKind::Iris, 0, 2, 0.5, 0.25, 0.25, TSeen::New},
    {TTransitionKind::Iris, 0, 2, 0.5, 0.75, 0.75, TSeen::New},
    {TTransitionKind::Iris, 0, 2, 0.5, 0.5, 0.5, TSeen::Old},
    // Push in 2 strips: the top one to the left, the bottom one back.
    {TTransitionKind::Push, 0, 2, 0.5, 0.25, 0.25, TSeen::Old},
    {TTransitionKind::Push, 0, 2, 0.5, 0.75, 0.25, TSeen::New},
    {TTransitionKind::Push, 0, 2, 0.5, 0.25, 0.75, TSeen::New},
    {TTransitionKind::Push, 0, 2, 0.5, 0.75, 0.75, TSeen::Old},
    // Slide in upwards in 2 strips: the left one from below, the right one from above.
    {TTransitionKind::SlideIn, 1, 2, 0.5, 0.25, 0.75, TSeen::New},
    {TTransitionKind::SlideIn, 1, 2, 0.5, 0.25, 0.25, TSeen::Old},
    {TTransitionKind::SlideIn, 1, 2, 0.5, 0.75, 0.25, TSeen::New},
    {TTransitionKind::SlideIn, 1, 2, 0.5, 0.75, 0.75, TSeen::Old},
    // Cube half turned: the old face on the side it turns to, the new on
    // the other; the far edge shrunk, showing the stage.
    {TTransitionKind::Cube, 0, 1, 0.5, 0.25, 0.5, TSeen::Old},
    {TTransitionKind::Cube, 0, 1, 0.5, 0.75, 0.5, TSeen::New},
    {TTransitionKind::Cube, 0, 1, 0.5, 0.1, 0.05, TSeen::Stage},
    {TTransitionKind::Cube, 2, 1, 0.5, 0.25, 0.5, TSeen::New},
    {TTransitionKind::Cube, 2, 1, 0.5, 0.75, 0.5, TSeen::Old},
    {TTransitionKind::Cube, 1, 1, 0.5, 0.5, 0.25, TSeen::Old},
    {TTransitionKind::Cube, 1, 1, 0.5, 0.5, 0.75, TSeen::New},
    // Flip a quarter of the way: the old picture narrowed, the stage at its
    // sides; three quarters: the new one.
    {TTransitionKind::Flip, 0, 1, 0.25, 0.5, 0.5, TSeen::Old},
    {TTransitionKind::Flip, 0, 1, 0.25, 0.2, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 0, 1, 0.25, 0.97, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 0, 1, 0.75, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Flip, 0, 1, 0.75, 0.03, 0.5, TSeen::Stage},
    {TTransitionKind::Flip, 1, 1, 0.25, 0.5, 0.1, TSeen::Stage},
    {TTransitionKind::Flip, 1, 1, 0.25, 0.5, 0.5, TSeen::Old},
    // Door half open: the halves at the sides, whole height at the hinges,
    // shorter at their free edges, the new picture between.
    {TTransitionKind::Door, 0, 1, 0.5, 0.5, 0.5, TSeen::New},
    {TTransitionKind::Door, 0, 1, 0.5, 0.03, 0.5, TSeen::Old},
    {TTransitionKind::Door, 0, 1, 0.5, 0.97, 0.5, TSeen::Old},
    {TTransitionKind::Door, 0, 1, 0.5, 0.03, 0.03, TSeen::Old},
    {TTransitionKind::Door, 0, 1, 0.5, 0.36, 0.04, TSeen::New},
    {TTransitionKind::Door, 1, 1, 0.5, 0.5, 0.03, TSeen::Old},
    {TTransitionKind::Door, 1, 1, 0.5, 0.5, 0.5, TSeen::New},
    // Page curl half way from the bottom right corner: that corner
    // uncovered, the far one still old, the page's light back between.
    {TTransitionKind::PageCurl, 0, 1, 0.5, 0.97, 0.97, TSeen::New},
    {TTransitionKind::PageCurl, 0, 1, 0.5, 0.03, 0.03, TSeen::Old},
    {TTransitionKind::PageCurl, 0, 1, 0.5, 0.325, 0.325, TSeen::PageBack},
    {TTransitionKind::PageCurl, 1, 1, 0.5, 0.03, 0.97, TSeen::New},
    {TTransitionKind::PageCurl, 1, 1, 0.5, 0.97, 0.03, TSeen::Old},
    {TTransitionKind::PageCurl, 2, 1, 0.5, 0.03, 0.03, TSeen::New},
    {TTransitionKind::PageCurl, 2, 1, 0.5, 0.97, 0.97, TSeen::Old},
};

TEST(TransitionsTest, PiecesAndFacesLieWhereTheyBelong) {
  for (const auto& c : kProbes) {
    const TFrame f = RenderAt(TwoSlides(c.Kind, c.Direction, c.Division), c.Progress);
    const Cardinal p = At(f, c.X, c.Y);
    EXPECT_TRUE(Shows(p, c.Expected)) << "kind " << int(c.Kind) << " direction " << c.Direction << " division "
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
