// The file-kind image lists of the list views.
#include <memory>

#include "controls/lists/KXComCtrls.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/ImgList.h"

namespace {

// The kinds of our shell, in icon order: unknown, folder, picture, video,
// audio, document, project. The drawn stand-ins tell them apart by colour.
constexpr TColor kKindColors[] = {static_cast<TColor>(0x9A9A9A), static_cast<TColor>(0x3CB4E8),
                                  static_cast<TColor>(0x4CAF50), static_cast<TColor>(0xD07A3D),
                                  static_cast<TColor>(0xB05CA8), static_cast<TColor>(0x3A4350),
                                  static_cast<TColor>(0x2F66B3)};

using Pixel = uint8_t[4];  // B G R A

Pixel* Row(TBitmap& b, int y) { return static_cast<Pixel*>(b.ScanLine(y)); }

void Put(TBitmap& b, int x, int y, TColor c) {
  const DWORD rgb = ColorToRGB(c);
  Pixel& p = Row(b, y)[x];
  p[0] = static_cast<uint8_t>((rgb >> 16) & 255);
  p[1] = static_cast<uint8_t>((rgb >> 8) & 255);
  p[2] = static_cast<uint8_t>(rgb & 255);
  p[3] = 255;
}

// A strip of drawn pages: an outlined sheet with a coloured band per kind.
void DrawStandIns(TBitmap& strip) {
  const int s = kKXFileKindIconSize;
  const int n = static_cast<int>(std::size(kKindColors));
  for (int k = 0; k < n; ++k) {
    const int x0 = k * s;
    for (int y = 3; y < s - 2; ++y)
      for (int x = 6; x < s - 6; ++x) {
        const bool edge = y == 3 || y == s - 3 || x == 6 || x == s - 7;
        const bool band = y >= s / 2 && y < s / 2 + 7;
        Put(strip, x0 + x, y, edge ? static_cast<TColor>(0x505050) : band ? kKindColors[k] : clWhite);
      }
  }
}

// Halves a 32-bit straight-alpha strip (2 x 2 pixels averaged, colours
// weighted by their alpha).
void HalveInto(TBitmap& from, TBitmap& to) {
  for (int y = 0; y < to.Height(); ++y)
    for (int x = 0; x < to.Width(); ++x) {
      unsigned sum[3] = {0, 0, 0}, alpha = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const Pixel& p = Row(from, 2 * y + dy)[2 * x + dx];
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          alpha += p[3];
        }
      Pixel& q = Row(to, y)[x];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(alpha ? sum[c] / alpha : 0);
      q[3] = static_cast<uint8_t>(alpha / 4);
    }
}

void NewStrip(TBitmap& b, int width, int height) {
  b.SetPixelFormat(pf32bit);
  b.SetAlphaFormat(afDefined);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y) std::fill_n(reinterpret_cast<uint8_t*>(Row(b, y)), width * 4, 0);
}

// The 32-pixel strip: the skin's picture, else the stand-ins.
void LargeStrip(TBitmap& strip) {
  const int s = kKXFileKindIconSize;
  TBitmap* skin = nullptr;
  if (SkinEngine) {
    TSkinImageRef ref;
    ref.Name = u"FileKinds.png";
    ref.Engine = SkinEngine;
    skin = dynamic_cast<TBitmap*>(ref.GetImage(1));
  }
  if (skin && skin->Width() >= s && skin->Height() >= s) {
    TBitmap copy;
    copy.Assign(skin);
    copy.SetPixelFormat(pf32bit);
    NewStrip(strip, copy.Width() / s * s, s);
    for (int y = 0; y < s; ++y)
      std::copy_n(reinterpret_cast<uint8_t*>(Row(copy, y)), strip.Width() * 4, reinterpret_cast<uint8_t*>(Row(strip, y)));
    return;
  }
  NewStrip(strip, s * static_cast<int>(std::size(kKindColors)), s);
  DrawStandIns(strip);
}

}  // namespace

TCustomImageList* KXFileKindImages(bool large) {
  static std::unique_ptr<TCustomImageList> lists[2];
  auto& list = lists[large ? 1 : 0];
  if (list) return list.get();
  TBitmap strip;
  LargeStrip(strip);
  const int s = kKXFileKindIconSize;
  if (large) {
    list = std::make_unique<TCustomImageList>(s, s);
    list->Add(&strip, nullptr);
  } else {
    TBitmap half;
    NewStrip(half, strip.Width() / 2, s / 2);
    HalveInto(strip, half);
    list = std::make_unique<TCustomImageList>(s / 2, s / 2);
    list->Add(&half, nullptr);
  }
  return list.get();
}
