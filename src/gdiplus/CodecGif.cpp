// GIF through giflib. A single picture stays 8-bit indexed; an animation is
// composited frame by frame (disposal methods, transparency) into 32-bit ARGB
// along the time dimension, with the frame delays as property 0x5100 and the
// loop count as 0x5101. An animation's frames are composited when first
// needed; its first frame alone (a thumbnail, a reader's own buffer) is
// made row by row without the screen-sized working copies.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "gdiplus/GdiPlusInternal.h"

namespace gdip {

namespace {

struct GifReader {
  const std::uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadGif(GifFileType* gif, GifByteType* out, int len) {
  auto* r = static_cast<GifReader*>(gif->UserData);
  size_t n = std::min<size_t>(static_cast<size_t>(len), r->size - r->pos);
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

const ColorMapObject* MapOf(const GifFileType* gif, int i) {
  const SavedImage& img = gif->SavedImages[i];
  return img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
}

ARGB MapColor(const ColorMapObject* map, int idx) {
  if (map && idx < map->ColorCount) {
    const GifColorType& c = map->Colors[idx];
    return 0xFF000000u | (static_cast<std::uint32_t>(c.Red) << 16) | (static_cast<std::uint32_t>(c.Green) << 8) |
           c.Blue;
  }
  // No colour table: grey ramp.
  std::uint32_t g = static_cast<std::uint32_t>(idx & 0xFF);
  return 0xFF000000u | (g << 16) | (g << 8) | g;
}

// The part of a frame on a width x height screen; empty (x0 == x1 or
// y0 == y1) for a frame lying wholly outside it, which damaged files have.
void ClipFrame(const GifImageDesc& d, int width, int height, int& x0, int& y0, int& x1, int& y1) {
  x0 = std::clamp(d.Left, 0, width);
  y0 = std::clamp(d.Top, 0, height);
  x1 = std::clamp(d.Left + d.Width, x0, width);
  y1 = std::clamp(d.Top + d.Height, y0, height);
}

class GifSource : public FrameSource {
public:
  // whole: the working copies of compositing fit the budget; otherwise only
  // the first frame is made, row by row (reduced, or into a reader's own
  // buffer).
  GifSource(GifPtr gif, bool whole) : gif_(std::move(gif)), whole_(whole) {
    width_ = gif_->SWidth;
    height_ = gif_->SHeight;
  }

  GpStatus Decode(std::uint32_t index, Pixels& out, float&, float&) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (index >= static_cast<std::uint32_t>(gif_->ImageCount)) return InvalidParameter;
    if (!whole_) return OutOfMemory;
    int target = static_cast<int>(index);
    if (drawn_ < 0 || target < drawn_) {
      canvas_.assign(static_cast<size_t>(width_) * height_, 0);
      drawn_ = -1;
    }
    while (drawn_ < target) {
      // Each frame (a restore-previous one copies the whole screen first)
      // and each row of one is a step at which the work may stop.
      if (DecodeStopped()) return GiveUp();
      if (drawn_ >= 0) Dispose(drawn_);
      int next = drawn_ + 1;
      if (Gcb(next).DisposalMode == DISPOSE_PREVIOUS) saved_ = canvas_;
      if (!Draw(next)) return GiveUp();
      drawn_ = next;
    }
    out.Allocate(width_, height_, Storage::Argb);
    out.argb = canvas_;
    return Ok;
  }

  GpStatus DecodeRows(const RowSink& sink) override { return FirstFrameRows(sink) ? Ok : StoppedStatus(); }

  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    RowReducer reducer(width_, height_, minW, minH);
    if (!FirstFrameRows([&](int y, const std::uint32_t* argb) { reducer.Add(y, argb, width_); }))
      return StoppedStatus();
    out = reducer.Finish();
    return Ok;
  }

private:
  // The first frame is the first frame's pixels on a transparent screen,
  // whatever its disposal: one row at a time. False when stopped because
  // nobody wants the picture any more.
  bool FirstFrameRows(const RowSink& sink) const {
    std::vector<std::uint32_t> row(static_cast<size_t>(width_));
    const SavedImage& img = gif_->SavedImages[0];
    const GifImageDesc& d = img.ImageDesc;
    const ColorMapObject* map = MapOf(gif_.get(), 0);
    const int transparent = Gcb(0).TransparentColor;
    int x0, y0, x1, y1;
    Clip(0, x0, y0, x1, y1);
    for (int y = 0; y < height_; ++y) {
      if (DecodeStopped()) return false;
      std::fill(row.begin(), row.end(), 0u);
      if (img.RasterBits && y >= y0 && y < y1) {
        const GifByteType* src = img.RasterBits + static_cast<size_t>(y - d.Top) * d.Width;
        for (int x = x0; x < x1; ++x) {
          const int idx = src[x - d.Left];
          if (idx != transparent) row[x] = MapColor(map, idx);
        }
      }
      sink(y, row.data());
    }
    return true;
  }

  // Stopped halfway through the frames: the working copies are let go, and
  // the next decode starts again from the first frame.
  GpStatus GiveUp() {
    std::vector<std::uint32_t>().swap(canvas_);
    std::vector<std::uint32_t>().swap(saved_);
    drawn_ = -1;
    return StoppedStatus();
  }

  GraphicsControlBlock Gcb(int i) const {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif_.get(), i, &gcb);
    return gcb;
  }

  void Clip(int i, int& x0, int& y0, int& x1, int& y1) const {
    ClipFrame(gif_->SavedImages[i].ImageDesc, width_, height_, x0, y0, x1, y1);
  }

  void Dispose(int i) {
    int mode = Gcb(i).DisposalMode;
    if (mode == DISPOSE_BACKGROUND) {
      int x0, y0, x1, y1;
      Clip(i, x0, y0, x1, y1);
      for (int y = y0; y < y1; ++y)
        std::fill(canvas_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x0,
                  canvas_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + x1, 0u);
    } else if (mode == DISPOSE_PREVIOUS && saved_.size() == canvas_.size()) {
      canvas_ = saved_;
    }
  }

  // Composites frame i onto the canvas; false when stopped because nobody
  // wants the picture any more.
  bool Draw(int i) {
    const SavedImage& img = gif_->SavedImages[i];
    const GifImageDesc& d = img.ImageDesc;
    if (!img.RasterBits) return true;
    const ColorMapObject* map = MapOf(gif_.get(), i);
    int transparent = Gcb(i).TransparentColor;
    int x0, y0, x1, y1;
    Clip(i, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
      if (DecodeStopped()) return false;
      const GifByteType* src = img.RasterBits + static_cast<size_t>(y - d.Top) * d.Width;
      std::uint32_t* dst = canvas_.data() + static_cast<size_t>(y) * width_;
      for (int x = x0; x < x1; ++x) {
        int idx = src[x - d.Left];
        if (idx != transparent) dst[x] = MapColor(map, idx);
      }
    }
    return true;
  }

  GifPtr gif_;
  bool whole_;
  int width_ = 0;
  int height_ = 0;
  std::mutex mutex_;
  std::vector<std::uint32_t> canvas_;
  std::vector<std::uint32_t> saved_;
  int drawn_ = -1;
};

// Skips the data sub-blocks at `at` up to their terminator; false when the
// data ends first.
bool SkipSubBlocks(const std::uint8_t* d, size_t n, size_t& at) {
  while (at < n) {
    std::uint8_t len = d[at++];
    if (len == 0) return true;
    at += len;
  }
  return false;
}

// The sizes a GIF declares, checked against the picture size limit before
// the library reads it: it allocates each frame at the size the frame
// declares and holds all frames at once, so their sum counts as well. A
// damaged structure is left for the library to refuse.
GpStatus CheckGifSizes(const std::uint8_t* d, size_t n) {
  if (n < 13) return Ok;
  if (GpStatus st = CheckPictureSize(Le16(d + 6), Le16(d + 8)); st != Ok) return st;
  std::int64_t frameArea = 0;
  size_t at = 13;
  if (d[10] & 0x80) at += 3 * (static_cast<size_t>(2) << (d[10] & 7));  // global colour table
  while (at < n) {
    const std::uint8_t kind = d[at++];
    if (kind == 0x21) {  // extension: its label, then sub-blocks
      ++at;
      if (!SkipSubBlocks(d, n, at)) break;
    } else if (kind == 0x2C) {  // frame: descriptor, local colour table, code size, sub-blocks
      if (at + 9 > n) break;
      frameArea += static_cast<std::int64_t>(Le16(d + at + 4)) * Le16(d + at + 6);
      if (GpStatus st = CheckPictureSize(frameArea, 1); st != Ok) return st;
      const std::uint8_t flags = d[at + 8];
      at += 9;
      if (flags & 0x80) at += 3 * (static_cast<size_t>(2) << (flags & 7));
      ++at;
      if (!SkipSubBlocks(d, n, at)) break;
    } else {
      break;  // the trailer, or damage
    }
  }
  return Ok;
}

// The loop count of the NETSCAPE2.0 application extension, or -1.
int LoopCount(const GifFileType* gif) {
  auto scan = [](int count, const ExtensionBlock* blocks) {
    for (int i = 0; i + 1 < count; ++i) {
      const ExtensionBlock& b = blocks[i];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount >= 11 &&
          (std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 || std::memcmp(b.Bytes, "ANIMEXTS1.0", 11) == 0)) {
        const ExtensionBlock& s = blocks[i + 1];
        if (s.Function == CONTINUE_EXT_FUNC_CODE && s.ByteCount >= 3 && s.Bytes[0] == 1)
          return s.Bytes[1] | (s.Bytes[2] << 8);
      }
    }
    return -1;
  };
  int n = -1;
  if (gif->ImageCount > 0) n = scan(gif->SavedImages[0].ExtensionBlockCount, gif->SavedImages[0].ExtensionBlocks);
  if (n < 0) n = scan(gif->ExtensionBlockCount, gif->ExtensionBlocks);
  return n;
}

}  // namespace

GpStatus LoadGif(const SharedBytes& data, size_t offset, LoadedImage& out) {
  if (GpStatus st = CheckGifSizes(data->data() + offset, data->size() - offset); st != Ok) return st;
  // Decoded as it loads: the read is allowed the pixels of its screen.
  const std::uint8_t* head = data->data() + offset;
  const TDecodeBackstopScope picture(
      data->size() - offset >= 10 ? std::uint64_t(Le16(head + 6)) * Le16(head + 8) : std::uint64_t(0));
  GifReader reader{data->data() + offset, data->size() - offset, 0};
  int err = 0;
  GifPtr gif(DGifOpen(&reader, ReadGif, &err));
  if (!gif) return err == D_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : GenericError;
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) {
    return gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : GenericError;
  }
  out.consumed = reader.pos;
  if (gif->SWidth <= 0 || gif->SHeight <= 0) {
    gif->SWidth = gif->SavedImages[0].ImageDesc.Left + gif->SavedImages[0].ImageDesc.Width;
    gif->SHeight = gif->SavedImages[0].ImageDesc.Top + gif->SavedImages[0].ImageDesc.Height;
  }
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return GenericError;
  if (GpStatus st = CheckPictureSize(gif->SWidth, gif->SHeight); st != Ok) return st;
  int frames = gif->ImageCount;
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatGIF;
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly | ImageFlagsColorSpaceRGB;

  std::vector<std::uint32_t> delays(frames);
  for (int i = 0; i < frames; ++i) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    if (DGifSavedExtensionToGCB(gif.get(), i, &gcb) == GIF_OK) delays[i] = static_cast<std::uint32_t>(gcb.DelayTime);
  }
  SetProperty(out.props, PropertyTagFrameDelay, PropertyTagTypeLong, delays.data(), delays.size() * 4);
  int loops = LoopCount(gif.get());
  if (loops >= 0) {
    std::uint16_t v = static_cast<std::uint16_t>(loops);
    SetProperty(out.props, PropertyTagLoopCount, PropertyTagTypeShort, &v, 2);
  }

  // A single picture keeps its palette when the frame can be held indexed.
  if (frames == 1) {
    const SavedImage& img = gif->SavedImages[0];
    const GifImageDesc& d = img.ImageDesc;
    const ColorMapObject* map = MapOf(gif.get(), 0);
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), 0, &gcb);
    int count = map ? map->ColorCount : 256;
    bool covers = d.Left == 0 && d.Top == 0 && d.Width == out.width && d.Height == out.height;
    int fill = gcb.TransparentColor;
    if (!covers && fill < 0 && count < 256) fill = count++;
    if (img.RasterBits && (covers || fill >= 0)) {
      Pixels& px = out.pixels;
      px.Allocate(out.width, out.height, Storage::Indexed);
      px.palette.resize(count);
      for (int i = 0; i < count; ++i) px.palette[i] = MapColor(map, i);
      if (fill >= 0 && fill < count) px.palette[fill] = 0;
      if (gcb.TransparentColor >= 0 && gcb.TransparentColor < count) {
        px.palette[gcb.TransparentColor] &= 0x00FFFFFFu;
        px.paletteFlags = PaletteFlagsHasAlpha;
      }
      if (!covers) std::fill(px.index.begin(), px.index.end(), static_cast<std::uint8_t>(fill));
      int x0, y0, x1, y1;
      ClipFrame(d, out.width, out.height, x0, y0, x1, y1);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          px.index[static_cast<size_t>(y) * out.width + x] =
              img.RasterBits[static_cast<size_t>(y - d.Top) * d.Width + (x - d.Left)];
      out.format = PixelFormat8bppIndexed;
      out.frameDimension = FrameDimensionPage;
      out.frameCount = 1;
      out.decoded = true;
      if (px.paletteFlags & PaletteFlagsHasAlpha) out.flags |= ImageFlagsHasAlpha;
      return Ok;
    }
  }

  // Compositing holds the screen in 32 bits three times over: the canvas,
  // the frame handed out, and the saved canvas of "restore previous". Beyond
  // the budget the frames are refused (as a picture too large) while the
  // first frame alone, which needs none of them, is still read.
  bool restores = false;
  for (int i = 0; i < frames; ++i) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), i, &gcb);
    restores = restores || gcb.DisposalMode == DISPOSE_PREVIOUS;
  }
  const std::uint64_t screenBytes = std::uint64_t{4} * static_cast<std::uint64_t>(out.width) * out.height;
  const bool whole = screenBytes * (restores ? 3 : 2) <= PictureByteLimit();
  out.format = PixelFormat32bppARGB;
  out.flags |= ImageFlagsHasAlpha;
  out.frameDimension = frames > 1 ? FrameDimensionTime : FrameDimensionPage;
  out.frameCount = static_cast<std::uint32_t>(frames);
  out.source = std::make_shared<GifSource>(std::move(gif), whole);
  out.decoded = false;
  return Ok;
}

// ---- Encoding ------------------------------------------------------------------------

namespace {

// The encoder's output, and the status of a write that failed (a short
// write to giflib, which then fails the call it was in).
struct GifWriter {
  Bytes* out;
  GpStatus failure = Ok;
};

int WriteGif(GifFileType* gif, const GifByteType* data, int len) {
  auto* w = static_cast<GifWriter*>(gif->UserData);
  const GpStatus st = Guarded([&] {
    w->out->insert(w->out->end(), data, data + len);
    return Ok;
  });
  if (st == Ok) return len;
  w->failure = st;
  return 0;
}

struct GifEncoderCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    EGifCloseFile(g, &err);
  }
};
struct GifMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

GpStatus SaveGif(const EncodeInput& in, const EncoderParameters*, Bytes& out) {
  const Pixels& src = in.pixels;
  std::vector<std::uint8_t> idx;
  std::vector<ARGB> pal;
  int transparent = -1;
  QuantizeToPalette(src, 256, idx, pal, transparent);
  int bits = 1;
  while ((1 << bits) < static_cast<int>(pal.size())) ++bits;
  std::vector<GifColorType> colors(static_cast<size_t>(1) << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < pal.size(); ++i)
    colors[i] = GifColorType{static_cast<GifByteType>(pal[i] >> 16), static_cast<GifByteType>(pal[i] >> 8),
                             static_cast<GifByteType>(pal[i])};
  const std::unique_ptr<ColorMapObject, GifMapFree> map(GifMakeMapObject(1 << bits, colors.data()));
  if (!map) return OutOfMemory;
  GifWriter writer{&out};
  int err = 0;
  std::unique_ptr<GifFileType, GifEncoderCloser> gif(EGifOpen(&writer, WriteGif, &err));
  if (!gif) return err == E_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : GenericError;
  bool ok = true;
  EGifSetGifVersion(gif.get(), true);
  ok = ok && EGifPutScreenDesc(gif.get(), src.width, src.height, bits, 0, map.get()) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparent};
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif.get(), 0, 0, src.width, src.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < src.height; ++y)
    ok = EGifPutLine(gif.get(), idx.data() + static_cast<size_t>(y) * src.width, src.width) == GIF_OK;
  // Closing writes the trailer, and frees the file whatever it says.
  if (EGifCloseFile(gif.release(), &err) != GIF_OK) ok = false;
  if (writer.failure != Ok) return writer.failure;
  return ok ? Ok : GenericError;
}

}  // namespace gdip
