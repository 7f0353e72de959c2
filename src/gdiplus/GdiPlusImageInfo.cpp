// Images: information, palettes, frames, property items and thumbnails.
#include <cstring>
#include <new>
#include <utility>

#include "gdiplus/GdiPlusInternal.h"

using namespace gdip;

// ---- Image information ---------------------------------------------------------------

GpStatus GdipGetImageType(GpImage* image, ImageType* type) {
  return Guarded([&] {
    if (!image || !type) return InvalidParameter;
    *type = image->type;
    return Ok;
  });
}
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width) {
  return Guarded([&] {
    if (!image || !width) return InvalidParameter;
    *width = static_cast<std::uint32_t>(image->width);
    return Ok;
  });
}
GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height) {
  return Guarded([&] {
    if (!image || !height) return InvalidParameter;
    *height = static_cast<std::uint32_t>(image->height);
    return Ok;
  });
}
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  return Guarded([&] {
    if (!image || !width || !height) return InvalidParameter;
    *width = static_cast<REAL>(image->width);
    *height = static_cast<REAL>(image->height);
    return Ok;
  });
}
// The rectangle starts at the origin and is in pixels whatever the resolution, so a 640 x 480
// image gives {0, 0, 640, 480} even at 300 dpi.
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* srcRect, GpUnit* srcUnit) {
  return Guarded([&] {
    if (!image || !srcRect || !srcUnit) return InvalidParameter;
    *srcRect = GpRectF{0, 0, static_cast<REAL>(image->width), static_cast<REAL>(image->height)};
    *srcUnit = UnitPixel;
    return Ok;
  });
}
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
  return Guarded([&] {
    if (!image || !resolution) return InvalidParameter;
    *resolution = image->dpiX;
    return Ok;
  });
}
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
  return Guarded([&] {
    if (!image || !resolution) return InvalidParameter;
    *resolution = image->dpiY;
    return Ok;
  });
}
GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags) {
  return Guarded([&] {
    if (!image || !flags) return InvalidParameter;
    *flags = image->flags;
    return Ok;
  });
}
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
  return Guarded([&] {
    if (!image || !format) return InvalidParameter;
    *format = image->rawFormat;
    return Ok;
  });
}
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  return Guarded([&] {
    if (!image || !format) return InvalidParameter;
    *format = image->format;
    return Ok;
  });
}

// ---- Palettes -----------------------------------------------------------------------

static std::int32_t PaletteBytes(size_t count) {
  // An empty palette is sized as if it had one entry, because the structure itself declares room
  // for one. With 8 bytes before Entries and 4 bytes an entry, 256 colours take 1032 bytes and 0
  // colours take 12.
  return static_cast<std::int32_t>(offsetof(ColorPalette, Entries) + sizeof(ARGB) * (count ? count : 1));
}

GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size) {
  return Guarded([&] {
    if (!image || !size) return InvalidParameter;
    *size = PaletteBytes(image->pixels.palette.size());
    return Ok;
  });
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size) {
  return Guarded([&] {
    if (!image || !palette) return InvalidParameter;
    GpStatus st = EnsureDecoded(image);
    if (st != Ok) return st;
    const auto& pal = image->pixels.palette;
    // Checked after EnsureDecoded, so that the size is compared with the very palette copied
    // below. A buffer larger than needed is accepted, unlike in GdipGetPropertyItem.
    if (size < PaletteBytes(pal.size())) return InvalidParameter;
    palette->Flags = image->pixels.paletteFlags;
    palette->Count = static_cast<std::uint32_t>(pal.size());
    for (size_t i = 0; i < pal.size(); ++i) palette->Entries[i] = pal[i];
    return Ok;
  });
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
  return Guarded([&] {
    // Indexed storage keeps one byte per pixel, so an entry past the 256th could not be named by a
    // pixel.
    if (!image || !palette || palette->Count > 256) return InvalidParameter;
    // The pixels must be current before the palette changes: PixelsChanged below marks the surface
    // stale, and if the surface held the only current copy, what was drawn there would be lost.
    GpStatus st = EnsurePixels(image);
    if (st != Ok) return st;
    image->pixels.palette.assign(palette->Entries, palette->Entries + palette->Count);
    image->pixels.paletteFlags = palette->Flags;
    PixelsChanged(image);
    return Ok;
  });
}

// ---- Frames -------------------------------------------------------------------------

GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count) {
  return Guarded([&] {
    if (!image || !count) return InvalidParameter;
    *count = 1;
    return Ok;
  });
}

GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, std::uint32_t count) {
  return Guarded([&] {
    // Only the first slot is written, as an image has a single dimension here; a larger count is
    // accepted and its other slots are left alone.
    if (!image || !dimensionIDs || count < 1) return InvalidParameter;
    dimensionIDs[0] = image->frameDimension;
    return Ok;
  });
}

GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, std::uint32_t* count) {
  return Guarded([&] {
    if (!image || !dimensionID || !count) return InvalidParameter;
    if (*dimensionID == image->frameDimension) {
      *count = image->frameCount;
      return Ok;
    }
    // A single-frame image answers 1 for whatever dimension is asked, since its own frameDimension
    // may be all zero. With several frames the dimension has to match.
    if (image->frameCount == 1) {
      *count = 1;
      return Ok;
    }
    return InvalidParameter;
  });
}

GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, std::uint32_t frameIndex) {
  return Guarded([&] {
    if (!image || !dimensionID) return InvalidParameter;
    if (image->lock.active) return WrongState;
    // Frame 0 of a single-frame image is accepted under any dimension GUID, and a deferred picture
    // stays undecoded.
    if (frameIndex == 0 && image->frameCount <= 1) return Ok;
    if (*dimensionID != image->frameDimension || frameIndex >= image->frameCount) return InvalidParameter;
    // Being the active frame is not enough to skip the work: frame 0 is active from the start,
    // even while its pixels are still deferred.
    if (frameIndex == image->activeFrame && image->decoded) return Ok;
    if (!image->source) return Ok;
    // The frame is decoded into locals, so that a failed or stopped decode leaves the image with
    // its former frame, resolution and pixels.
    Pixels px;
    float dx = image->dpiX, dy = image->dpiY;
    GpStatus st;
    {
      // The inner braces end this scope right after the decode, so that the backstop covers the
      // read alone. Its allowance comes from the image's width and height as they stand before the
      // new frame is stored.
      const TDecodeBackstopScope read(PixelsOf(*image));
      st = image->source->Decode(frameIndex, px, dx, dy);
    }
    // Must come before the status check, or a failed read would return without being noted under
    // the file.
    NoteFileRead(image->file, image->fileIdentity, st, true);
    if (st != Ok) return st;
    image->activeFrame = frameIndex;
    image->dpiX = dx;
    image->dpiY = dy;
    SetPixels(image, std::move(px));
    return Ok;
  });
}

GpStatus GdipImageRotateFlip(GpImage* image, RotateFlipType rfType) {
  return Guarded([&] {
    if (!image || rfType < 0 || rfType > 7) return InvalidParameter;
    if (image->lock.active) return WrongState;
    // Makes `pixels` the current copy before it is turned in place; turning a stale one and then
    // marking the surface stale would drop whatever was drawn on the surface.
    GpStatus st = EnsurePixels(image);
    if (st != Ok) return st;
    RotateFlip(image->pixels, rfType);
    // The image keeps its size apart from its pixels, and a quarter turn exchanges the two sides:
    // 640 x 480 becomes 480 x 640.
    image->width = image->pixels.width;
    image->height = image->pixels.height;
    // Odd values are those with a quarter turn (90 or 270 degrees, flipped or not), so the
    // resolutions follow their axes: 300 x 150 dpi becomes 150 x 300. Even values keep the axes.
    if (rfType & 1) std::swap(image->dpiX, image->dpiY);
    PixelsChanged(image);
    return Ok;
  });
}

// ---- Property items -----------------------------------------------------------------

GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* numOfProperty) {
  return Guarded([&] {
    if (!image || !numOfProperty) return InvalidParameter;
    *numOfProperty = static_cast<std::uint32_t>(image->props.size());
    return Ok;
  });
}

GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t numOfProperty, PROPID* list) {
  return Guarded([&] {
    // The count must equal the number of properties exactly, so callers take it from
    // GdipGetPropertyCount and ask again if properties were set or removed in between.
    if (!image || !list || numOfProperty != image->props.size()) return InvalidParameter;
    for (size_t i = 0; i < image->props.size(); ++i) list[i] = image->props[i].id;
    return Ok;
  });
}

GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID propId, std::uint32_t* size) {
  return Guarded([&] {
    if (!image || !size) return InvalidParameter;
    const Property* p = FindProperty(image->props, propId);
    if (!p) return PropertyNotFound;
    *size = static_cast<std::uint32_t>(sizeof(PropertyItem) + p->value.size());
    return Ok;
  });
}

GpStatus GdipGetPropertyItem(GpImage* image, PROPID propId, std::uint32_t propSize, PropertyItem* buffer) {
  return Guarded([&] {
    if (!image || !buffer) return InvalidParameter;
    const Property* p = FindProperty(image->props, propId);
    if (!p) return PropertyNotFound;
    // The size must be exactly what GdipGetPropertyItemSize reports: the header with the value's
    // bytes straight after it. Where the header takes 24 bytes, a 2-byte value needs 26.
    if (propSize != sizeof(PropertyItem) + p->value.size()) return InvalidParameter;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer);
    buffer->id = p->id;
    buffer->length = static_cast<std::uint32_t>(p->value.size());
    buffer->type = p->type;
    // The pointer leads into the caller's own buffer, just behind the header, so it goes stale if
    // the caller copies the block elsewhere and frees this one. An empty value gives null.
    buffer->value = p->value.empty() ? nullptr : bytes + sizeof(PropertyItem);
    if (!p->value.empty()) std::memcpy(bytes + sizeof(PropertyItem), p->value.data(), p->value.size());
    return Ok;
  });
}

// Returns the rotate-flip value itself, not a status; a null image, a missing orientation or one
// shorter than two bytes all come back as RotateNoneFlipNone.
std::int32_t GdipRecordedRotateFlip(GpImage* image) {
  if (!image) return RotateNoneFlipNone;
  const Property* p = FindProperty(image->props, PropertyTagOrientation);
  if (!p || p->value.size() < 2) return RotateNoneFlipNone;
  std::uint16_t orientation = 0;
  // Copied rather than read through a cast pointer, as the value is a plain byte vector. Only its
  // first two bytes count, taken in the machine's byte order.
  std::memcpy(&orientation, p->value.data(), 2);
  return ExifOrientationToRotateFlip(orientation);
}

GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item) {
  return Guarded([&] {
    // A null value is allowed only with length 0, which stores an empty property.
    if (!image || !item || (item->length && !item->value)) return InvalidParameter;
    SetProperty(image->props, item->id, item->type, item->value, item->length);
    return Ok;
  });
}

GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId) {
  return Guarded([&] {
    if (!image) return InvalidParameter;
    for (auto it = image->props.begin(); it != image->props.end(); ++it)
      if (it->id == propId) {
        // Erasing invalidates the iterator, so the loop must be left at once; only the first
        // property with the id is removed.
        image->props.erase(it);
        return Ok;
      }
    return PropertyNotFound;
  });
}

// ---- Thumbnails -----------------------------------------------------------------------

GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t thumbWidth, std::uint32_t thumbHeight,
                               GpImage** thumbImage, GetThumbnailImageAbort callback, void* callbackData) {
  return Guarded([&] {
    if (!image || !thumbImage) return InvalidParameter;
    *thumbImage = nullptr;
    // The output is null by now, so every failure from here on leaves the caller with null and no
    // partly made thumbnail.
    if (image->lock.active) return WrongState;
    // Each side falls back to 120 on its own: 0 x 50 asks for 120 x 50. The proportions of the
    // source are not kept.
    int tw = thumbWidth ? static_cast<int>(thumbWidth) : 120;
    int th = thumbHeight ? static_cast<int>(thumbHeight) : 120;
    if (tw > 32767 || th > 32767) return InvalidParameter;
    // The callback is asked by the decoders as they go, too.
    const TDecodeAbortScope watch(callback, callbackData);
    if (DecodeAborted()) return Aborted;
    Pixels scaled;
    const Pixels* src = nullptr;
    // Starting from NotImplemented sends an image that skips the reduced decode below to the full
    // one.
    GpStatus reduced = NotImplemented;
    // DecodeScaled only knows frame 0, and it pays only while the full pixels are not there yet.
    // The image itself stays undecoded, as the result goes to `scaled`.
    if (!image->decoded && image->activeFrame == 0 && image->source) {
      const TDecodeBackstopScope read(PixelsOf(*image));
      reduced = image->source->DecodeScaled(tw, th, scaled);
      NoteFileRead(image->file, image->fileIdentity, reduced, true);
    }
    if (reduced != NotImplemented && reduced != Ok) return reduced;
    if (reduced == Ok) {
      src = &scaled;
    } else {
      // Unlike the reduced path, this leaves the full-size pixels in the image, where later calls
      // find them.
      GpStatus st = EnsurePixels(image);
      if (st != Ok) return st;
      src = &image->pixels;
    }
    if (DecodeAborted()) return Aborted;
    // Premultiplied source pixels for the resampler.
    std::vector<std::uint32_t> pre;
    const std::uint32_t* from;
    // The resampler takes premultiplied 32-bit pixels, since averaging plain ARGB would let the
    // colour of transparent pixels bleed in. Pargb is used where it lies, Rgb needs only its alpha
    // filled in, and Argb and Indexed are converted row by row. `from` borrows from `src` or
    // `pre`, so neither may change before the resampling.
    if (src->storage == Storage::Pargb || src->storage == Storage::Rgb) {
      from = src->argb.data();
      if (src->storage == Storage::Rgb) {
        pre.resize(src->argb.size());
        // The top byte of Rgb storage is not relied on as alpha: 0x00336699 becomes 0xFF336699,
        // opaque and so already premultiplied.
        for (size_t i = 0; i < pre.size(); ++i) pre[i] = src->argb[i] | 0xFF000000u;
        from = pre.data();
      }
    } else {
      // Widened before multiplying, as the product of two ints could overflow on a large picture.
      pre.resize(static_cast<size_t>(src->width) * src->height);
      for (int y = 0; y < src->height; ++y) {
        if (DecodeAborted()) return Aborted;
        std::uint32_t* row = pre.data() + static_cast<size_t>(y) * src->width;
        ReadArgbRow(*src, y, 0, src->width, row);
        // Done in place on the row just read: half-transparent red 0x80FF0000 becomes 0x80800000.
        for (int x = 0; x < src->width; ++x) row[x] = Premultiply(row[x]);
      }
      from = pre.data();
    }
    Pixels out;
    out.Allocate(tw, th, Storage::Pargb);
    // A source with an empty side has nothing to sample, so the thumbnail then keeps the pixels
    // Allocate gave it.
    if (src->width > 0 && src->height > 0)
      ResamplePremultiplied(from, src->width, src->height, src->width, out.argb.data(), tw, th);
    auto* t = new GpImage;
    t->type = ImageTypeBitmap;
    t->rawFormat = ImageFormatMemoryBMP;
    t->format = PixelFormat32bppPARGB;
    t->flags = ImageFlagsHasAlpha;
    // The resolution is taken over unscaled, so a smaller thumbnail also has a smaller physical
    // size.
    t->dpiX = image->dpiX;
    t->dpiY = image->dpiY;
    t->frameDimension = FrameDimensionPage;
    // The thumbnail gets no frame source and keeps the default single frame, so it does not depend
    // on the original image or its file. The caller owns it once it is handed out below.
    SetPixels(t, std::move(out));
    *thumbImage = t;
    return Ok;
  });
}
