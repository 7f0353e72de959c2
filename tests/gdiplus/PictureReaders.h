#pragma once
// Every reader of pictures in the program, by name: the media probe, the
// photo editor (size, full picture, thumbnail), the renderer (full size
// and for a 1280 x 720 frame), the shell thumbnail, a plain full load (one
// pixel read), the whole picture locked for reading without a buffer of the
// reader's own, and the picture drawn through the imaging layer into a
// 1280 x 720 bitmap (as the menu designer draws a picture item). Each gives
// the size it read, or says it refused the picture. For the benchmark and
// the tests that run each reader in a process of its own; the caller has
// started the imaging layer. Header only; no state of its own.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "companions/PictureEdit/PictureSource.h"
#include "controls/lists/ShellExtractThumb.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "projectmodel/MediaProbe.h"
#include "render/RenderInternal.h"

namespace pictures {

using TReaders = std::map<std::string, std::function<std::string(const UnicodeString&)>>;

inline std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// A picture loaded through the imaging layer and used(image, w, h); its
// size, or the status that refused it.
inline std::string ThroughImaging(const UnicodeString& path, const std::function<GpStatus(GpImage*, int, int)>& use) {
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(path.c_str(), &image) != Ok) return "refused";
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  const GpStatus st = w && h ? use(image, int(w), int(h)) : GenericError;
  GdipDisposeImage(image);
  return st == Ok ? Size(int(w), int(h)) : "refused: status " + std::to_string(st);
}

inline const TReaders& Readers() {
  static const TReaders readers = {
      {"probe",
       [](const UnicodeString& path) {
         pm::TProbeInfo info;
         UnicodeString error;
         return pm::ProbeMedia(path, info, error) ? Size(info.Width, info.Height) : "refused: " + UTF8Encode(error);
       }},
      {"editor-size",
       [](const UnicodeString& path) {
         int w = 0, h = 0;
         return pe::ReadPictureSize(path, w, h) ? Size(w, h) : std::string("refused");
       }},
      {"editor-full",
       [](const UnicodeString& path) {
         const pe::TPicture p = pe::ReadPicture(path);
         return p.Empty() ? std::string("refused") : Size(p.Width, p.Height);
       }},
      {"editor-thumb",
       [](const UnicodeString& path) {
         const pe::TPicture p = pe::ReadPicture(path, 160, 120);
         return p.Empty() ? std::string("refused") : Size(p.Width, p.Height);
       }},
      {"render-full",
       [](const UnicodeString& path) {
         const render::TDecoded d = render::DecodePicture(path, 0, 0, 0);
         return d.Surface ? Size(cairo_image_surface_get_width(d.Surface.get()),
                                 cairo_image_surface_get_height(d.Surface.get()))
                          : "refused: " + UTF8Encode(d.Error);
       }},
      {"render-720",
       [](const UnicodeString& path) {
         const render::TDecoded d = render::DecodePicture(path, 0, 1280, 720);
         return d.Surface ? Size(cairo_image_surface_get_width(d.Surface.get()),
                                 cairo_image_surface_get_height(d.Surface.get()))
                          : "refused: " + UTF8Encode(d.Error);
       }},
      {"shell-thumb",
       [](const UnicodeString& path) {
         TShellThumb thumb;
         return GetShellThumbnail(path, 160, 120, true, thumb) ? Size(thumb.Width, thumb.Height)
                                                                : std::string("refused");
       }},
      {"full-load",
       [](const UnicodeString& path) {
         return ThroughImaging(path, [](GpImage* image, int, int) {
           ARGB pixel = 0;
           return GdipBitmapGetPixel(image, 0, 0, &pixel);
         });
       }},
      {"lock-whole",
       [](const UnicodeString& path) {
         return ThroughImaging(path, [](GpImage* image, int w, int h) {
           BitmapData data{};
           GpRect rect{0, 0, w, h};
           const GpStatus st = GdipBitmapLockBits(image, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data);
           if (st == Ok) GdipBitmapUnlockBits(image, &data);
           return st;
         });
       }},
      {"draw-720",
       [](const UnicodeString& path) {
         return ThroughImaging(path, [](GpImage* image, int w, int h) {
           GpBitmap* frame = nullptr;
           GpGraphics* g = nullptr;
           GpStatus st = GdipCreateBitmapFromScan0(1280, 720, 0, PixelFormat32bppARGB, nullptr, &frame);
           if (st == Ok) st = GdipGetImageGraphicsContext(frame, &g);
           // Fitted into the frame, as a picture item is placed.
           const double k = std::min(1280.0 / w, 720.0 / h);
           const auto dw = std::int32_t(w * k), dh = std::int32_t(h * k);
           if (st == Ok) st = GdipDrawImageRectI(g, image, (1280 - dw) / 2, (720 - dh) / 2, dw, dh);
           if (g) GdipDeleteGraphics(g);
           if (frame) GdipDisposeImage(frame);
           return st;
         });
       }},
  };
  return readers;
}

}  // namespace pictures
