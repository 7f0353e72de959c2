/*
 * Draws an icon stretched to a rectangle, reports its size by querying the handle on each call,
 * and turns raw 32-bit pixels into an icon handle through temporary GDI bitmaps.
 */
#include "controls/lists/IconImage.h"

#include <cstring>

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TIconEx)

void TIconEx::Draw(TCanvas* canvas, const TRect& rect) {
  if (!Handle() || !canvas) return;
  // A zero width or height makes DrawIconEx use the icon's own size, so an empty rectangle still
  // paints.
  DrawIconEx(canvas->Handle(), rect.Left, rect.Top, Handle(), rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

int TIconEx::Width() const {
  // Stays 0 without a handle.
  int w = 0, h = 0;
  if (Handle()) GetIconSize(Handle(), w, h);
  return w;
}

int TIconEx::Height() const {
  int w = 0, h = 0;
  if (Handle()) GetIconSize(Handle(), w, h);
  return h;
}

HICON TIconEx::CreateFromPixels(int width, int height, const std::uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the pixels come
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!colour || !bits) return nullptr;
  // 32-bit rows carry no padding, so one copy suffices: 48 x 48 pixels take 9216 bytes.
  std::memcpy(bits, pixels, static_cast<size_t>(width) * height * 4);
  // The alpha channel decides; the mask lets everything through.
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  ICONINFO ii;
  ii.hbmColor = colour;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect copies the bitmaps, so both are deleted here whether or not it succeeded.
  DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}
