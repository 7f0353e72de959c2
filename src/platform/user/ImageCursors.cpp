// Cursors made from pictures: a PNG with its hot spot in a small text file
// beside it, turned into a cursor handle the window system shows as that
// picture (the display makes its own pointer from it).
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/display/Display.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

using TCursorImage = IDisplayBackend::TCursorImage;

// Guards both maps below. It is not recursive, so nothing that locks it may be called while it is
// held.
std::mutex imageMutex;
// Shared ownership lets a caller of CursorImageOf go on using a picture after ForgetImageCursor
// has dropped the entry.
std::map<HCURSOR, std::shared_ptr<const TCursorImage>> imagesByCursor;
std::map<UnicodeString, HCURSOR> programCursors;  // kept for the program's life
std::atomic<std::uint64_t> nextImageId{1};

// "HotSpot=x,y" (blanks allowed round the numbers) anywhere in the file;
// (0, 0) without one.
POINT ReadHotSpot(const std::string& path) {
  POINT hot{0, 0};
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "HotSpot=") != 0) continue;
    int x = 0, y = 0;
    // Both numbers must parse, so "HotSpot=5" changes nothing; of several valid lines the last one
    // wins.
    if (std::sscanf(line.c_str() + start + 8, " %d , %d", &x, &y) == 2) hot = POINT{x, y};
  }
  return hot;
}

// The PNG's pixels with straight alpha; empty when it cannot be read.
TDisplayIcon ReadPicture(const std::string& path) {
  TDisplayIcon picture;
  CairoSurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return picture;
  // A PNG may load in another pixel format. Painting it onto an ARGB32 surface guarantees the
  // 32-bit premultiplied pixels that the loop below reads.
  CairoSurfacePtr argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface.get()),
                                                  cairo_image_surface_get_height(surface.get())));
  {
    CairoPtr cr(cairo_create(argb.get()));
    cairo_set_source_surface(cr.get(), surface.get(), 0, 0);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
  }
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(argb.get());
  picture.width = cairo_image_surface_get_width(argb.get());
  picture.height = cairo_image_surface_get_height(argb.get());
  const int stride = cairo_image_surface_get_stride(argb.get());
  const unsigned char* data = cairo_image_surface_get_data(argb.get());
  picture.argb.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = row[x], a = p >> 24;
      // Undoes the premultiplication, rounding to nearest: alpha 128 with a stored 64 gives (64 *
      // 255 + 64) / 128 = 128. Alpha 0 yields 0 instead of dividing by zero, and the cap keeps a
      // channel from spilling into its neighbour.
      auto unmul = [a](std::uint32_t v) { return a ? std::min<std::uint32_t>(255, (v * 255 + a / 2) / a) : 0; };
      picture.argb[static_cast<size_t>(y) * picture.width + x] =
          (a << 24) | (unmul((p >> 16) & 255) << 16) | (unmul((p >> 8) & 255) << 8) | unmul(p & 255);
    }
  }
  return picture;
}

// A cursor handle over the picture: a 32-bit colour bitmap drawn by its
// alpha, an empty mask, the hot spot.
HCURSOR MakeCursorHandle(const TCursorImage& image) {
  const int w = image.picture.width, h = image.picture.height;
  // Mask rows are padded to whole 16-bit words: a width of 17 takes (17 + 15) / 16 * 2 = 4 bytes.
  std::vector<BYTE> maskBits(static_cast<size_t>((w + 15) / 16 * 2) * h, 0);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, maskBits.data());
  HBITMAP color = CreateBitmap(w, h, 1, 32, image.picture.argb.data());
  ICONINFO info;
  info.fIcon = FALSE;
  info.xHotspot = static_cast<DWORD>(image.hotSpot.x);
  info.yHotspot = static_cast<DWORD>(image.hotSpot.y);
  info.hbmMask = mask;
  info.hbmColor = color;
  HCURSOR cursor = (mask && color) ? CreateIconIndirect(&info) : nullptr;
  // Both bitmaps are released whatever the outcome, also when only one of them could be made.
  if (mask) DeleteObject(mask);
  if (color) DeleteObject(color);
  return cursor;
}

std::string ProgramFolder() {
  std::string path(4096, '\0');
  // readlink writes no terminator, so the returned length sets the string's size.
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return std::string();
  path.resize(static_cast<size_t>(n));
  // Keeps the trailing slash, so callers append a relative name directly.
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

std::shared_ptr<const IDisplayBackend::TCursorImage> CursorImageOf(HCURSOR cursor) {
  std::lock_guard lock(imageMutex);
  auto it = imagesByCursor.find(cursor);
  return it == imagesByCursor.end() ? nullptr : it->second;
}

// False only for a cursor held in programCursors, which keeps its picture; a handle without a
// picture also gives true.
bool ForgetImageCursor(HCURSOR cursor) {
  std::shared_ptr<const TCursorImage> image;
  {
    std::lock_guard lock(imageMutex);
    for (const auto& [name, kept] : programCursors)
      if (kept == cursor) return false;  // the program's own stay
    auto it = imagesByCursor.find(cursor);
    if (it == imagesByCursor.end()) return true;
    image = it->second;
    imagesByCursor.erase(it);
  }
  // Runs after the lock is released; the local shared pointer keeps the id readable although the
  // map entry is gone.
  if (HasDisplay()) Display().ForgetCursorImage(image->id);
  return true;
}

}  // namespace wsys

HCURSOR LoadCursorFromPng(const UnicodeString& pngPath) {
  using namespace wsys;
  const std::string path = UTF8Encode(pngPath);
  auto image = std::make_shared<TCursorImage>();
  image->picture = ReadPicture(path);
  if (image->picture.width <= 0 || image->picture.height <= 0) return nullptr;
  // "a.png" is paired with "a.ini". The comparison is case-sensitive, so "a.PNG" looks for
  // "a.PNG.ini".
  const std::string base = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0
                               ? path.substr(0, path.size() - 4)
                               : path;
  POINT hot = ReadHotSpot(base + ".ini");
  // Keeps the hot spot inside the picture: x = 40 in a 32-pixel width becomes 31. The size check
  // above ensures the upper bound is not below 0.
  hot.x = std::clamp<LONG>(hot.x, 0, image->picture.width - 1);
  hot.y = std::clamp<LONG>(hot.y, 0, image->picture.height - 1);
  image->hotSpot = hot;
  image->id = nextImageId++;
  HCURSOR cursor = MakeCursorHandle(*image);
  if (!cursor) return nullptr;
  std::lock_guard lock(imageMutex);
  // Assignment rather than insertion, so a handle value seen before gets the new picture.
  imagesByCursor[cursor] = std::move(image);
  return cursor;
}

HCURSOR LoadProgramCursor(const UnicodeString& name) {
  using namespace wsys;
  // The name must be a bare file name: separators or a leading dot would lead out of the Cursors
  // folder or to hidden files.
  if (name.empty() || name.find(u'/') != UnicodeString::npos || name.find(u'\\') != UnicodeString::npos ||
      name[0] == u'.')
    return nullptr;
  {
    std::lock_guard lock(imageMutex);
    auto it = programCursors.find(name);
    if (it != programCursors.end()) return it->second;
  }
  // Loaded without the lock, since LoadCursorFromPng takes imageMutex itself. Two threads may
  // therefore load the same name at once; the emplace below settles which handle is kept. A failed
  // load is not remembered, so the next call tries again.
  HCURSOR cursor = LoadCursorFromPng(UTF8ToString(ProgramFolder() + "Cursors/") + name + u".png");
  if (!cursor) return nullptr;
  std::unique_lock lock(imageMutex);
  auto [it, added] = programCursors.emplace(name, cursor);
  if (added) return cursor;
  // Another thread loaded it meanwhile: its cursor is the one.
  imagesByCursor.erase(cursor);
  lock.unlock();
  DestroyIcon(cursor);
  // Still valid after unlocking: entries of programCursors are never erased, and insertions into a
  // map leave its iterators intact.
  return it->second;
}
