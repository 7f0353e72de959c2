// Video frames shown in windows. Frames arrive from any thread and are kept
// per window handle under one lock; the window's own thread repaints when
// told through its queue, and its paints draw the latest frame.
#include "platform/user/WindowVideo.h"

#include <cairo.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiSurface.h"
#include "platform/rtl/Threads.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

constexpr int kMaxSide = 32767;  // the largest image surface

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
};

struct Entry {
  std::shared_ptr<const Frame> frame;  // never changed once made: paints use it without the lock
  UINT frames = 0;
  bool repaintPosted = false;  // the window's queue holds a repaint not yet answered
};

std::mutex mutex;
std::unordered_map<HWND, Entry> entries;
std::atomic<size_t> entryCount{0};  // lets paints of windows without video skip the lock

UINT RepaintMessage() {
  static const UINT msg = RegisterWindowMessage(u"LumivoWindowVideoFrame");
  return msg;
}

// Asks the window's thread to repaint the window: at once on that thread,
// otherwise through its queue. False when the window has gone.
bool RequestRepaint(HWND hwnd) {
  DWORD thread = OwnerThread(hwnd);
  if (!thread) return false;
  if (thread == GetCurrentThreadId()) {
    if (Window* w = Find(hwnd)) VideoFrameChanged(w);
    return true;
  }
  return PostWindowMessage(thread, TMsg{hwnd, RepaintMessage(), 0, 0, GetTickCount(), {}});
}

std::shared_ptr<const Frame> FrameOf(HWND hwnd) {
  std::lock_guard lock(mutex);
  auto it = entries.find(hwnd);
  return it == entries.end() ? nullptr : it->second.frame;
}

// Where a frame goes in a client area: as large as fits, its aspect kept,
// centred.
RECT FittedRect(int frameWidth, int frameHeight, const RECT& client) {
  int cw = client.right - client.left;
  int ch = client.bottom - client.top;
  int w = cw, h = ch;
  if (static_cast<Int64>(cw) * frameHeight <= static_cast<Int64>(ch) * frameWidth)
    h = MulDiv(frameHeight, cw, frameWidth);
  else
    w = MulDiv(frameWidth, ch, frameHeight);
  int x = client.left + (cw - w) / 2;
  int y = client.top + (ch - h) / 2;
  return RECT{x, y, x + w, y + h};
}

}  // namespace

bool HasVideoFrame(HWND hwnd) {
  if (entryCount.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(mutex);
  return entries.count(hwnd) != 0;
}

bool IsVideoFrameMessage(UINT msg) { return msg >= 0xC000 && msg == RepaintMessage(); }

void VideoFrameChanged(Window* w) {
  bool showing = false;
  {
    std::lock_guard lock(mutex);
    auto it = entries.find(w->handle);
    if (it != entries.end()) {
      it->second.repaintPosted = false;
      showing = true;
    }
  }
  // A new frame covers the whole client area; without one the window paints
  // all of itself again, background included.
  InvalidateInternal(w, nullptr, showing ? RDW_INVALIDATE : RDW_INVALIDATE | RDW_ERASE);
}

void PaintVideoFrame(Window* w, const Region& area) {
  std::shared_ptr<const Frame> frame = FrameOf(w->handle);
  if (!frame || area.Empty()) return;
  RECT client = ClientRectOf(w);
  if (IsRectEmpty(&client)) return;
  HDC dc = GetDCEx(w->handle, nullptr, DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS);
  if (!dc) return;
  HRGN clip = area.ToHrgn();
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  cairo_surface_t* target = GetDCSurface(dc);
  CairoSurfacePtr picture(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<DWORD*>(frame->pixels.data())), CAIRO_FORMAT_RGB24, frame->width,
      frame->height, frame->width * 4));
  if (target && cairo_surface_status(picture.get()) == CAIRO_STATUS_SUCCESS) {
    CairoPtr cr(cairo_create(target));
    ApplyDCStateToCairo(dc, cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    RECT fit = FittedRect(frame->width, frame->height, client);
    if (!IsRectEmpty(&fit)) {
      cairo_rectangle(cr.get(), fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top);
      cairo_clip(cr.get());
      cairo_translate(cr.get(), fit.left, fit.top);
      cairo_scale(cr.get(), static_cast<double>(fit.right - fit.left) / frame->width,
                  static_cast<double>(fit.bottom - fit.top) / frame->height);
      cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
      // Edge pixels repeat outwards so that scaling does not fade the border.
      cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
      cairo_paint(cr.get());
    }
    cr.reset();
    cairo_surface_flush(target);
  }
  ReleaseDC(w->handle, dc);
}

void DropVideoFrame(HWND hwnd) {
  std::lock_guard lock(mutex);
  if (entries.erase(hwnd)) entryCount.store(entries.size(), std::memory_order_release);
}

}  // namespace wsys

using namespace wsys;

bool SetWindowVideoFrame(HWND hwnd, int width, int height, const DWORD* pixels) {
  if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  auto frame = std::make_shared<Frame>();
  try {
    frame->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  frame->width = width;
  frame->height = height;
  bool post = false;
  {
    std::lock_guard lock(mutex);
    // Checked under the lock: a window freed after this check drops the
    // entry only once the lock is free again, so no frame outlives it.
    if (!OwnerThread(hwnd)) return false;
    Entry& e = entries[hwnd];
    e.frame = std::move(frame);
    ++e.frames;
    post = !e.repaintPosted;
    e.repaintPosted = true;
    entryCount.store(entries.size(), std::memory_order_release);
  }
  if (post && !RequestRepaint(hwnd)) {
    std::lock_guard lock(mutex);
    auto it = entries.find(hwnd);
    if (it != entries.end()) it->second.repaintPosted = false;
  }
  return true;
}

bool ClearWindowVideoFrame(HWND hwnd) {
  {
    std::lock_guard lock(mutex);
    if (!entries.erase(hwnd)) return false;
    entryCount.store(entries.size(), std::memory_order_release);
  }
  RequestRepaint(hwnd);
  return true;
}

bool GetWindowVideoFrameInfo(HWND hwnd, TWindowVideoInfo* info) {
  std::lock_guard lock(mutex);
  auto it = entries.find(hwnd);
  if (it == entries.end()) return false;
  if (info) *info = TWindowVideoInfo{it->second.frame->width, it->second.frame->height, it->second.frames};
  return true;
}
