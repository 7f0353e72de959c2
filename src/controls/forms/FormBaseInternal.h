#pragma once
// What the base form's source files share: owners of the device contexts,
// bitmaps and regions its painting makes.
#include "platform/gdi/Gdi.h"
#include "platform/user/Windows.h"

namespace formbase {

// A DC of a window, released with it.
class TWindowDC {
public:
  TWindowDC(HWND wnd, HDC dc) : wnd_(wnd), dc_(dc) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(wnd_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return dc_; }

private:
  HWND wnd_;
  HDC dc_;
};

// A memory DC with a bitmap of its own selected.
class TMemoryDC {
public:
  TMemoryDC(HDC compatible, int width, int height) {
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen ? screen : compatible, width, height);
    if (screen) ReleaseDC(nullptr, screen);
    dc_ = CreateCompatibleDC(compatible);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~TMemoryDC() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Get() const { return old_ ? dc_ : nullptr; }

private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A region deleted with its owner unless released.
class TRegion {
public:
  explicit TRegion(HRGN region = nullptr) : region_(region) {}
  ~TRegion() {
    if (region_) DeleteObject(region_);
  }
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;
  HRGN Get() const { return region_; }
  HRGN Release() {
    HRGN r = region_;
    region_ = nullptr;
    return r;
  }

private:
  HRGN region_;
};

// A saved DC state, restored with its owner.
class TSavedDC {
public:
  explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~TSavedDC() {
    if (saved_) RestoreDC(dc_, saved_);
  }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

private:
  HDC dc_;
  int saved_;
};

}  // namespace formbase
