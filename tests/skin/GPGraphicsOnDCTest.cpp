// Graphics on device contexts: drawing that honours the context's origin
// and clip, device contexts lent by a graphics (and the canvas over one),
// and bitmaps copied from GDI bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "platform/gdi/Gdi.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A memory context over a white 32-bit bitmap whose pixels the test reads.
class MemoryDC : public testing::Test {
protected:
  void SetUp() override {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;
    info.bmiHeader.biBitCount = 32;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, kSize, kSize, WHITENESS);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  // The bitmap's pixel (device coordinates) as 0x00RRGGBB.
  std::uint32_t Device(int x, int y) const { return bits_[y * kSize + x] & 0x00FFFFFFu; }

  static constexpr int kSize = 64;
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(MemoryDC, FillHonoursTheWindowOriginAndTheClip) {
  SetWindowOrgEx(dc_, 10, 10, nullptr);    // logical (10, 10) is device (0, 0)
  IntersectClipRect(dc_, 20, 20, 50, 50);  // logical
  {
    TGPGraphics graphics(dc_);
    TGPSolidBrush red(0xFFFF0000u);
    graphics.FillRectangleI(&red, TGPRect{10, 10, 30, 30});  // logical 10..40
  }
  EXPECT_EQ(GetPixel(dc_, 25, 25), kRed);
  EXPECT_EQ(GetPixel(dc_, 39, 39), kRed);
  EXPECT_EQ(GetPixel(dc_, 45, 45), kWhite);  // inside the clip, outside the rectangle
  SelectClipRgn(dc_, nullptr);
  EXPECT_EQ(GetPixel(dc_, 15, 15), kWhite);  // inside the rectangle, outside the clip
  EXPECT_EQ(GetPixel(dc_, 19, 30), kWhite);
  // Device pixels: the origin moved everything by (-10, -10).
  EXPECT_EQ(Device(15, 15), 0xFF0000u);
  EXPECT_EQ(Device(29, 29), 0xFF0000u);
  EXPECT_EQ(Device(30, 30), 0xFFFFFFu);
  EXPECT_EQ(Device(9, 9), 0xFFFFFFu);
}

TEST_F(MemoryDC, ClipQueriesSeeTheContextsArea) {
  SetWindowOrgEx(dc_, 10, 10, nullptr);
  TGPGraphics graphics(dc_);
  graphics.IntersectClip(TGPRect{0, 0, 200, 200});
  EXPECT_TRUE(graphics.IsVisibleRect(TGPRectF{60, 60, 5, 5}));    // device 50..55
  EXPECT_FALSE(graphics.IsVisibleRect(TGPRectF{80, 80, 5, 5}));   // past the bitmap
}

TEST_F(MemoryDC, ContextsWithoutAPixelSurfaceAreRefused) {
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  HGDIOBJ previous = SelectObject(dc_, mono);
  EXPECT_THROW(TGPGraphics::FromHDC(dc_), NotImplementedException);
  SelectObject(dc_, previous);
  DeleteObject(mono);
  EXPECT_THROW(TGPGraphics::FromHDC(nullptr), ArgumentException);
}

TEST(GPGraphicsHDC, ALentContextDrawsIntoTheBitmapAndBlocksTheGraphics) {
  auto bitmap = TGPBitmap::CreateWithFormat(16, 16, PixelFormat32bppARGB);
  TGPGraphics graphics(bitmap.get());
  graphics.Clear(0xFFFFFFFFu);
  HDC dc = graphics.GetHDC();
  ASSERT_NE(dc, nullptr);
  TGPSolidBrush brush(0xFF000000u);
  EXPECT_THROW(graphics.FillRectangleI(&brush, TGPRect{0, 0, 1, 1}), InvalidOperationException);
  EXPECT_THROW(graphics.GetHDC(), InvalidOperationException);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT r{2, 2, 6, 6};
  FillRect(dc, &r, blue);
  DeleteObject(blue);
  graphics.ReleaseHDC(dc);
  EXPECT_EQ(PixelOf(bitmap->Native(), 3, 3), 0xFF0000FFu);
  EXPECT_EQ(PixelOf(bitmap->Native(), 8, 8), 0xFFFFFFFFu);
  // Drawing works again.
  graphics.FillRectangleI(&brush, TGPRect{8, 8, 1, 1});
  EXPECT_EQ(PixelOf(bitmap->Native(), 8, 8), 0xFF000000u);
}

TEST(GPGraphicsHDC, CanvasTakesItsContextFromTheGraphicsOnce) {
  auto bitmap = TGPBitmap::CreateWithFormat(16, 16, PixelFormat32bppARGB);
  TGPGraphics graphics(bitmap.get());
  graphics.Clear(0xFFFFFFFFu);
  {
    TGPCanvas canvas(&graphics);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(TRect(0, 0, 4, 4));
    HDC first = canvas.Handle();
    canvas.FillRect(TRect(4, 4, 8, 8));
    EXPECT_EQ(canvas.Handle(), first);
    canvas.ReleaseDC();
    EXPECT_FALSE(canvas.HandleAllocated());
    EXPECT_EQ(PixelOf(bitmap->Native(), 1, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(bitmap->Native(), 5, 5), 0xFFFF0000u);
    // The graphics draws again once the canvas gave the context back; the
    // canvas takes a new one when it draws next, and gives it back when it
    // goes.
    TGPSolidBrush black(0xFF000000u);
    graphics.FillRectangleI(&black, TGPRect{10, 10, 1, 1});
    canvas.FillRect(TRect(12, 12, 14, 14));
  }
  EXPECT_EQ(PixelOf(bitmap->Native(), 10, 10), 0xFF000000u);
  EXPECT_EQ(PixelOf(bitmap->Native(), 12, 12), 0xFFFF0000u);
}

// Rows of 0x00RRGGBB, top-down, 3 wide and 2 high.
const std::uint32_t kPattern[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

struct DepthCase {
  UINT bits;
  PixelFormat format;
};

class FromHBITMAP : public testing::TestWithParam<DepthCase> {};

TEST_P(FromHBITMAP, CopiesThePixels) {
  HBITMAP hbm = CreateBitmap(3, 2, 1, GetParam().bits, nullptr);
  ASSERT_NE(hbm, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biBitCount = 32;
  ASSERT_EQ(SetDIBits(nullptr, hbm, 0, 2, kPattern, &info, DIB_RGB_COLORS), 2);
  auto bitmap = TGPBitmap::FromHBITMAP(hbm);
  DeleteObject(hbm);  // a copy: the GDI bitmap may go
  EXPECT_EQ(bitmap->GetPixelFormat(), GetParam().format);
  ASSERT_EQ(bitmap->GetWidth(), 3u);
  ASSERT_EQ(bitmap->GetHeight(), 2u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(PixelOf(bitmap->Native(), i % 3, i / 3), 0xFF000000u | kPattern[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Depths, FromHBITMAP,
                         testing::Values(DepthCase{24, PixelFormat24bppRGB}, DepthCase{32, PixelFormat32bppRGB}),
                         [](const testing::TestParamInfo<DepthCase>& i) { return "Bits" + std::to_string(i.param.bits); });

TEST(GPBitmapFromGdi, BottomUpDibWithPaddedRows) {
  // 24-bit rows, bottom-up, 3 pixels (9 bytes) padded to 12.
  std::vector<Byte> rows(24, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint32_t c = kPattern[(1 - y) * 3 + x];
      Byte* p = rows.data() + y * 12 + x * 3;
      p[0] = static_cast<Byte>(c);
      p[1] = static_cast<Byte>(c >> 8);
      p[2] = static_cast<Byte>(c >> 16);
    }
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  auto bitmap = TGPBitmap::FromBITMAPINFO(&info, rows.data());
  EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat24bppRGB);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(PixelOf(bitmap->Native(), i % 3, i / 3), 0xFF000000u | kPattern[i]) << i;
  EXPECT_THROW(TGPBitmap::FromBITMAPINFO(nullptr, rows.data()), ArgumentException);
  EXPECT_THROW(TGPBitmap::FromHBITMAP(nullptr), ArgumentException);
}

}  // namespace
