#pragma once
// A 32-bit DIB section selected into a memory DC, read through its bits.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gdi/Gdi.h"

namespace gditest {

// 0x00RRGGBB as a 32-bit pixel reads in memory order B, G, R, A.
inline std::uint32_t Px(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct Dib {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
  int w = 0, h = 0;
  bool bottomUp = false;

  Dib(int width, int height, bool bottomUpRows = false, std::uint32_t fill = 0)
      : w(width), h(height), bottomUp(bottomUpRows) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = bottomUp ? h : -h;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    Fill(fill);
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  std::uint32_t& At(int x, int y) { return bits[static_cast<size_t>(bottomUp ? h - 1 - y : y) * w + x]; }
  void Fill(std::uint32_t v) {
    for (int i = 0; i < w * h; ++i) bits[i] = v;
  }
  int Count(std::uint32_t v, std::uint32_t mask = 0xFFFFFFFFu) {
    int n = 0;
    for (int i = 0; i < w * h; ++i)
      if ((bits[i] & mask) == (v & mask)) ++n;
    return n;
  }
  // Bounding box of the pixels that differ from v in the colour bytes.
  RECT InkBox(std::uint32_t background) {
    RECT r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((At(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    if (r.right < 0) return RECT{};
    return r;
  }
};

// Owns a GDI object for the length of a test.
struct Obj {
  HGDIOBJ h;
  explicit Obj(HGDIOBJ handle) : h(handle) {}
  ~Obj() {
    if (h) DeleteObject(h);
  }
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
  template <class T>
  T as() const {
    return static_cast<T>(h);
  }
};

}  // namespace gditest
