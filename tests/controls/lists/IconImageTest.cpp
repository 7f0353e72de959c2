// The icon picture that reports and draws with its icon's real size.
#include <gtest/gtest.h>

#include <vector>

#include "controls/lists/IconImage.h"

namespace {

TEST(IconImage, TakesItsSizeFromTheIconAndStretchesItFromTheTopLeftCorner) {
  // 48 x 32: opaque red on the left half, transparent on the right.
  std::vector<std::uint32_t> pixels(48 * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 24; ++x) pixels[y * 48 + x] = 0xFFFF0000u;
  TIconEx icon;
  EXPECT_EQ(icon.Width(), 0);
  icon.SetHandle(TIconEx::CreateFromPixels(48, 32, pixels.data()));
  ASSERT_NE(icon.Handle(), nullptr);
  EXPECT_EQ(icon.Width(), 48);
  EXPECT_EQ(icon.Height(), 32);

  TBitmap target;
  target.SetPixelFormat(pf32bit);
  target.SetSize(120, 80);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(TRect(0, 0, 120, 80));
  icon.Draw(target.Canvas(), TRect(10, 10, 106, 74));  // twice the size
  struct Probe {
    int x, y;
    TColor colour;
  };
  for (const Probe& p : {Probe{12, 12, clRed}, Probe{56, 70, clRed}, Probe{60, 12, clWhite},
                         Probe{104, 72, clWhite}, Probe{8, 8, clWhite}})
    EXPECT_EQ(target.Canvas()->Pixels(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(TIconEx::CreateFromPixels(0, 10, pixels.data()), nullptr);
}

}  // namespace
