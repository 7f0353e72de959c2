// The pixel module: every filter changes a photo-like picture, the neutral
// adjustment changes nothing, a filter run in bands with its margin gives
// the whole picture's pixels exactly, the twelve fills differ, turns and
// flips compose like the pictures they make, and the red-eye correction
// stays inside its region.
#include "filters/PhotoFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace filters;

struct TImage {
  int W = 0, H = 0;
  std::vector<std::uint32_t> Px;
  TImage(int w, int h) : W(w), H(h), Px(std::size_t(w) * std::size_t(h), 0xFF000000u) {}
  TPixelBuffer Buffer() { return {reinterpret_cast<std::uint8_t*>(Px.data()), W, H, W * 4}; }
  std::uint32_t& At(int x, int y) { return Px[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
  std::uint32_t At(int x, int y) const { return Px[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
};

// Smooth colour ramps with a fine pattern and a few hard edges: something
// for every kind of filter to change.
TImage Photo(int w = 400, int h = 300) {
  TImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = 40 + 160 * x / w, g = 60 + 120 * y / h, b = 120 + int(60 * std::sin(x * 0.05 + y * 0.03));
      if ((x / 9 + y / 7) % 2) r += 25, g -= 20;
      if (x > w / 2 && y > h / 2) b = 30;
      img.At(x, y) = 0xFF000000u | std::uint32_t(std::min(r, 255)) << 16 | std::uint32_t(std::max(g, 0)) << 8 |
                     std::uint32_t(b);
    }
  return img;
}

std::string NameOf(int i) {
  std::string s;
  for (const char16_t* p = FilterInfo(i)->Name; *p; ++p) s += char(*p);
  return s;
}

TEST(PhotoFiltersTest, TheListHoldsTheShownFiltersThenTheThreeHiddenOnes) {
  const char* expected[] = {"Monochrome", "Blur", "Carve", "Embossment", "Flash", "Inverse", "Canvas", "Wood",
                            "Sharpen", "Tint", "Red Green Blue", "Levels", "Ribbon", "3D Grid", "Mosaic",
                            "Old Photo", "Hue Saturation Lightness", "Brightness Contrast", "Auto Adjust"};
  ASSERT_EQ(FilterCount, 19);
  for (int i = 0; i < FilterCount; ++i) {
    EXPECT_EQ(NameOf(i), expected[i]);
    EXPECT_EQ(FilterIndexOf(FilterInfo(i)->Name), i);
    for (int p = 0; p < FilterInfo(i)->ParamCount; ++p) {
      EXPECT_GE(FilterInfo(i)->Defaults[p], 1) << expected[i];
      EXPECT_LE(FilterInfo(i)->Defaults[p], 100) << expected[i];
    }
  }
  EXPECT_EQ(FilterInfo(TFilterId::HueSaturationLightness).ParamCount, 3);
  EXPECT_EQ(FilterInfo(TFilterId::BrightnessContrast).ParamCount, 2);
  EXPECT_EQ(FilterIndexOf(u"old photo"), -1) << "names are exact";
  EXPECT_EQ(FilterInfo(FilterCount), nullptr);
}

TEST(PhotoFiltersTest, EveryFilterChangesAPhotoAndTheNeutralAdjustmentNothing) {
  const TImage original = Photo();
  for (int i = 0; i < FilterCount; ++i) {
    const auto id = static_cast<TFilterId>(i);
    TImage img = original;
    ApplyFilter(id, {FilterInfo(i)->Defaults[0], FilterInfo(i)->Defaults[1], FilterInfo(i)->Defaults[2]},
                img.Buffer(), WholePicture(img.Buffer()));
    const bool neutral = id == TFilterId::HueSaturationLightness || id == TFilterId::BrightnessContrast;
    EXPECT_EQ(img.Px == original.Px, neutral) << NameOf(i);
  }
  // The colour sliders' own values: 50 is no change, and so is a value
  // outside 1..100 (the sliders send a 0 for an unused parameter).
  struct TCase {
    TFilterId Id;
    TFilterParams Params;
    bool Changes;
  } cases[] = {
      {TFilterId::HueSaturationLightness, {50, 50, 50}, false}, {TFilterId::BrightnessContrast, {50, 0, 0}, false},
      {TFilterId::HueSaturationLightness, {70, 50, 50}, true},  {TFilterId::HueSaturationLightness, {50, 20, 50}, true},
      {TFilterId::HueSaturationLightness, {50, 50, 60}, true},  {TFilterId::BrightnessContrast, {80, 0, 0}, true},
  };
  for (const TCase& c : cases) {
    TImage img = original;
    ApplyFilter(c.Id, c.Params, img.Buffer(), WholePicture(img.Buffer()));
    EXPECT_EQ(img.Px != original.Px, c.Changes) << int(c.Id) << " " << c.Params[0] << "," << c.Params[1];
    EXPECT_EQ(IsNeutral(c.Id, c.Params), !c.Changes);
  }
}

TEST(PhotoFiltersTest, BandsWithTheirMarginGiveTheWholePicture) {
  const TImage original = Photo();
  for (int i = 0; i < FilterCount; ++i) {
    const auto id = static_cast<TFilterId>(i);
    const TFilterParams params{70, 40, 60};
    TImage whole = original;
    const TFilterGeometry g = WholePicture(whole.Buffer());
    TImage ref = original;
    const TAutoLevels levels = MeasureAutoLevels(ref.Buffer());
    ApplyFilter(id, params, whole.Buffer(), g, &levels);
    const int margin = Margin(id, params, g);
    TImage banded = original;
    for (int y0 = 0; y0 < original.H; y0 += 37) {
      const int y1 = std::min(original.H, y0 + 37);
      const int e0 = std::max(0, y0 - margin), e1 = std::min(original.H, y1 + margin);
      TImage part(original.W, e1 - e0);
      std::memcpy(part.Px.data(), &original.Px[std::size_t(e0) * std::size_t(original.W)], part.Px.size() * 4);
      ApplyFilter(id, params, part.Buffer(), {g.FullWidth, g.FullHeight, 0, e0}, &levels);
      std::memcpy(&banded.Px[std::size_t(y0) * std::size_t(original.W)],
                  &part.Px[std::size_t(y0 - e0) * std::size_t(original.W)], std::size_t(y1 - y0) * original.W * 4);
    }
    EXPECT_TRUE(banded.Px == whole.Px) << NameOf(i) << " with margin " << margin;
  }
}

TEST(PhotoFiltersTest, TheTwelveFillsDifferAndTheListSwapsTheSeventhAndEighth) {
  const std::uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu;
  std::set<std::vector<std::uint32_t>> seen;
  for (int d = 0; d < FillDirectionCount; ++d) {
    TImage img(160, 90);
    TFill fill;
    fill.Colors[0] = red, fill.Colors[1] = green, fill.Colors[2] = blue;
    fill.Direction = d;
    fill.Type = TFillType::Gradient;
    FillBlank(fill, img.Buffer(), WholePicture(img.Buffer()));
    // The corners, the middles of the sides and the centre.
    std::vector<std::uint32_t> probes;
    for (int y : {0, 45, 89})
      for (int x : {0, 80, 159}) probes.push_back(img.At(x, y));
    EXPECT_TRUE(seen.insert(probes).second) << "direction " << d << " repeats another";
  }
  TImage img(160, 90);
  TFill solid;
  solid.Colors[0] = 0xFF123456u;
  FillBlank(solid, img.Buffer(), WholePicture(img.Buffer()));
  EXPECT_EQ(img.At(0, 0), 0xFF123456u);
  EXPECT_EQ(img.At(159, 89), 0xFF123456u);
  // Left to right runs from colour 1 to colour 3; top-left to bottom-right likewise.
  TFill ltr;
  ltr.Colors[0] = red, ltr.Colors[1] = green, ltr.Colors[2] = blue, ltr.Type = TFillType::Gradient;
  FillBlank(ltr, img.Buffer(), WholePicture(img.Buffer()));
  EXPECT_GT((img.At(0, 45) >> 16) & 0xFF, 240u);
  EXPECT_GT(img.At(159, 45) & 0xFF, 240u);
  for (int item = 0; item < FillDirectionCount; ++item) {
    const int expected = item == 6 ? 7 : item == 7 ? 6 : item;
    EXPECT_EQ(DirectionOfListItem(item), expected);
    EXPECT_EQ(ListItemOfDirection(DirectionOfListItem(item)), item);
  }
}

TEST(PhotoFiltersTest, TurnsAndFlipsComposeLikeThePicturesTheyMake) {
  // A 3 x 2 picture of six distinct pixels.
  TImage src(3, 2);
  for (int i = 0; i < 6; ++i) src.Px[std::size_t(i)] = 0xFF000000u | std::uint32_t(i + 1);
  auto apply = [&](const TImage& in, int code) {
    TImage out((code & 1) ? in.H : in.W, (code & 1) ? in.W : in.H);
    TImage copy = in;
    RotateFlipPixels(copy.Buffer(), code, out.Buffer());
    return out;
  };
  // A quarter turn right puts the bottom-left pixel at the top left.
  const TImage right = apply(src, 1);
  EXPECT_EQ(right.W, 2);
  EXPECT_EQ(right.At(0, 0), src.At(0, 1));
  EXPECT_EQ(right.At(1, 0), src.At(0, 0));
  const TImage mirrored = apply(src, 4);
  EXPECT_EQ(mirrored.At(0, 0), src.At(2, 0));
  const TImage upsideDown = apply(src, 6);
  EXPECT_EQ(upsideDown.At(0, 0), src.At(0, 1));
  // Every state followed by every operation: composing the codes equals
  // applying the pictures one after the other.
  for (int state = 0; state < 8; ++state)
    for (int op : {1, 3, 4, 6}) {
      const TImage twice = apply(apply(src, state), op);
      const TImage once = apply(src, ComposeRotateFlip(state, op));
      EXPECT_TRUE(twice.Px == once.Px && twice.W == once.W) << state << " then " << op;
    }
  EXPECT_EQ(ComposeRotateFlip(ComposeRotateFlip(0, 1), 3), 0);
  EXPECT_EQ(ComposeRotateFlip(ComposeRotateFlip(0, 1), 1), 2);
  EXPECT_EQ(ComposeRotateFlip(ComposeRotateFlip(0, 4), 4), 0);
  // Points follow the pixels, and back.
  for (int code = 0; code < 8; ++code) {
    double x = 0.5, y = 1.5;
    RotateFlipPoint(code, 3, 2, x, y);
    const TImage turned = apply(src, code);
    EXPECT_EQ(turned.At(int(x), int(y)), src.At(0, 1)) << code;
    UnrotateFlipPoint(code, 3, 2, x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 1.5);
  }
}

TEST(PhotoFiltersTest, RedEyeCorrectionTakesTheRedOutOfItsRegionOnly) {
  TImage img(60, 40);
  for (auto& p : img.Px) p = 0xFFD01010u;  // red everywhere
  img.At(30, 20) = 0xFF808080u;              // a grey pixel in the middle stays grey
  const TImage before = img;
  CorrectRedEye(img.Buffer(), 20, 10, 40, 30);
  int changed = 0;
  for (int y = 0; y < img.H; ++y)
    for (int x = 0; x < img.W; ++x) {
      if (img.At(x, y) == before.Px[std::size_t(y) * 60 + std::size_t(x)]) continue;
      ++changed;
      EXPECT_TRUE(x >= 20 && x < 40 && y >= 10 && y < 30) << x << "," << y;
    }
  EXPECT_GT(changed, 200);
  EXPECT_LT((img.At(30, 15) >> 16) & 0xFF, 0x40u) << "the pupil is dark";
  EXPECT_EQ(img.At(30, 20), 0xFF808080u);
  EXPECT_EQ(img.At(20, 10), before.Px[10 * 60 + 20]) << "the rectangle's corner lies outside the ellipse";
}

// A rectangle of any size or place: only the buffer's pixels inside its
// ellipse change, and nothing overflows working out where that is.
TEST(PhotoFiltersTest, RedEyeCorrectionTakesAnyRectangle) {
  constexpr double kMin = -2147483648.0, kMax = 2147483647.0;
  const double kInf = HUGE_VAL;
  const struct {
    const char* What;
    double Left, Top, Right, Bottom;
    int Changed;  // of the 60 x 40 red pixels
  } cases[] = {
      {"the whole range of int, around the buffer", kMin, kMin, kMax, kMax, 60 * 40},
      {"far larger than the buffer, its middle far off", -10, -10, 1e300, 1e300, 0},
      {"wholly outside", 2e9, 2e9, kMax, kMax, 0},
      {"without an end", 0, 0, kInf, kInf, 0},
      {"not a number", 0, 0, std::nan(""), 40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TImage img(60, 40);
    for (auto& p : img.Px) p = 0xFFD01010u;
    CorrectRedEye(img.Buffer(), c.Left, c.Top, c.Right, c.Bottom);
    int changed = 0;
    for (std::uint32_t p : img.Px) changed += p != 0xFFD01010u;
    EXPECT_EQ(changed, c.Changed);
  }
}

}  // namespace
