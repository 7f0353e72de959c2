#pragma once
// A 32-bit top-down DIB section selected into its own memory context, for
// drawing off screen; freed (deselected, deleted) with the object.
#include "platform/gdi/Gdi.h"

struct TOffScreenDib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;

  TOffScreenDib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~TOffScreenDib() {
    if (dc) {
      if (old) SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  bool Ok() const { return dc && bitmap && old; }
  TOffScreenDib(const TOffScreenDib&) = delete;
  TOffScreenDib& operator=(const TOffScreenDib&) = delete;
};
