// Image lists: the image that follows the pointer during a drag. It lives in
// a popup window of its own, shaped to the image's opaque pixels and a little
// see-through, which answers HTTRANSPARENT so that finding the window under
// the pointer looks through it.
#include <algorithm>

#include "platform/vcl/ImgList.h"

// Gives an image list a floating picture of one of its images: a layered pop-up window, cut to the
// image's opaque pixels, that paints itself by drawing from the list. BeginDrag makes and shows
// the window, DragMove places it, HideDragImage and ShowDragImage toggle it, and EndDrag destroys
// it. The window finds its list through GWLP_USERDATA and paints only while that list is the one
// in gDraggingList, the single slot that keeps two lists from dragging at once. SetDragImage
// chooses the image and hot spot beforehand, and may also swap the image during a drag.
LRESULT DragImageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

const char16_t kDragImageClass[] = u"LumivoDragImage";
constexpr BYTE kDragImageAlpha = 0xC0;
TCustomImageList* gDraggingList = nullptr;  // the one list showing a drag image

void RegisterDragImageClass() {
  WNDCLASSEX wc;
  // GetClassInfoEx may have written to wc, so it starts afresh below. The early return lets every
  // BeginDrag that makes a window call this.
  if (GetClassInfoEx(nullptr, kDragImageClass, &wc)) return;
  wc = WNDCLASSEX();
  wc.lpfnWndProc = DragImageWindowProc;
  wc.lpszClassName = kDragImageClass;
  RegisterClassEx(&wc);
}

// The image's opaque pixels as a region (runs of each row).
HRGN OpaqueRegion(TBitmap& image) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < image.Height(); ++y) {
    const auto* row = static_cast<const Byte*>(image.ScanLine(y));
    // Byte 3 of each 4-byte pixel is its alpha. Runs are half-open: alphas 0, 255, 255, 0 give
    // start 1 and x 3, so a rectangle from 1 to 3. A row that ends transparent leaves x equal to
    // start and adds nothing.
    int x = 0;
    while (x < image.Width()) {
      while (x < image.Width() && row[x * 4 + 3] == 0) ++x;
      int start = x;
      while (x < image.Width() && row[x * 4 + 3] != 0) ++x;
      if (x > start) {
        HRGN run = CreateRectRgn(start, y, x, y + 1);
        CombineRgn(region, region, run, RGN_OR);
        DeleteObject(run);
      }
    }
  }
  return region;
}

}  // namespace

LRESULT DragImageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      auto* list = reinterpret_cast<TCustomImageList*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
      // EndDrag empties the slot before it destroys the window, so a late paint draws nothing.
      if (list && list == gDraggingList) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Brush()->SetColor(list->BkColor() == clNone ? clWindow : list->BkColor());
        canvas.FillRect(TRect(0, 0, list->Width(), list->Height()));
        list->Draw(&canvas, 0, 0, list->dragIndex_);
        // The device context belongs to BeginPaint, so the canvas gives it up before EndPaint.
        canvas.SetHandle(nullptr);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

TCustomImageList* TCustomImageList::DraggingList() { return gDraggingList; }

bool TCustomImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
  if (index < 0 || index >= Count()) return false;
  dragIndex_ = index;
  dragHotSpot_ = TPoint(hotSpotX, hotSpotY);
  if (dragWindow_) {
    // The system owns the region once SetWindowRgn has taken it, so it is not deleted here. The
    // window is not moved: a new hot spot counts from the next placement.
    SetWindowRgn(dragWindow_, OpaqueRegion(*images_[static_cast<size_t>(index)]), true);
    InvalidateRect(dragWindow_, nullptr, true);
  }
  return true;
}

void TCustomImageList::PlaceDragWindow(int x, int y) {
  // With a hot spot of (8, 8), screen point (100, 50) puts the window's corner at (92, 42).
  POINT p{x, y};
  if (dragBase_ && dragBase_ != GetDesktopWindow()) ClientToScreen(dragBase_, &p);
  SetWindowPos(dragWindow_, HWND_TOPMOST, p.x - dragHotSpot_.X, p.y - dragHotSpot_.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TCustomImageList::BeginDrag(HWND window, int x, int y) {
  // Checked again because the list may have shrunk since SetDragImage.
  if (dragIndex_ < 0 || dragIndex_ >= Count()) return false;
  if (gDraggingList && gDraggingList != this) gDraggingList->EndDrag();
  if (!dragWindow_) {
    RegisterDragImageClass();
    dragWindow_ = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT |
                                     WS_EX_LAYERED,
                                 kDragImageClass, u"", WS_POPUP, 0, 0, width_, height_, nullptr, nullptr, nullptr,
                                 nullptr);
    if (!dragWindow_) return false;
    SetWindowLongPtr(dragWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetLayeredWindowAttributes(dragWindow_, 0, kDragImageAlpha, LWA_ALPHA);
    SetWindowRgn(dragWindow_, OpaqueRegion(*images_[static_cast<size_t>(dragIndex_)]), false);
  }
  // Set before the window is shown, because its paint handler draws only for the list held here.
  gDraggingList = this;
  dragBase_ = window;
  PlaceDragWindow(x, y);
  dragShown_ = true;
  ShowWindow(dragWindow_, SW_SHOWNOACTIVATE);
  UpdateWindow(dragWindow_);
  return true;
}

bool TCustomImageList::DragMove(int x, int y) {
  if (!dragWindow_) return false;
  PlaceDragWindow(x, y);
  // A hidden image still moves, so it reappears at the right place.
  if (dragShown_) UpdateWindow(dragWindow_);
  return true;
}

bool TCustomImageList::EndDrag() {
  if (!dragWindow_) return false;
  HWND window = dragWindow_;
  // The members are cleared before DestroyWindow, so whatever runs during destruction already sees
  // no drag.
  dragWindow_ = nullptr;
  dragShown_ = false;
  if (gDraggingList == this) gDraggingList = nullptr;
  DestroyWindow(window);
  return true;
}

bool TCustomImageList::HideDragImage() {
  if (!dragWindow_) return false;
  dragShown_ = false;
  ShowWindow(dragWindow_, SW_HIDE);
  return true;
}

bool TCustomImageList::ShowDragImage() {
  if (!dragWindow_) return false;
  dragShown_ = true;
  ShowWindow(dragWindow_, SW_SHOWNOACTIVATE);
  UpdateWindow(dragWindow_);
  return true;
}
