/*
 * Loads, crops, scales, draws and saves still pictures held as GDI+ bitmaps, and pulls single
 * frames out of video files with FFmpeg. TPicture owns one bitmap, and the free functions pass
 * pictures along by moving or replacing that bitmap. Loading, frame decoding, colour filling and
 * fitting give the caller's picture a new bitmap only once it has been made, so a failure leaves
 * the old content in place. RotateFlip and DrawOnto instead change the bitmap they are given. Most
 * failures come back as false, in several functions with a message in error.
 */
#include "companions/ProjectModel/MediaRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "companions/MediaTime/FileTime.h"
#include "companions/MediaTime/MediaOwners.h"
#include "companions/ProjectModel/ModelBase.h"
#include "core/WideFileUtils.h"
#include "platform/gdiplus/GdiPlus.h"

namespace pm {

// ---- TPicture ------------------------------------------------------------------------------

TPicture::TPicture(TPicture&& other) noexcept : bitmap_(std::exchange(other.bitmap_, nullptr)) {}

// The source is emptied before Reset frees the old bitmap, so exactly one of the two objects owns
// the moved bitmap at the end.
TPicture& TPicture::operator=(TPicture&& other) noexcept {
  if (this != &other) Reset(std::exchange(other.bitmap_, nullptr));
  return *this;
}

TPicture::~TPicture() { Reset(); }

// Takes ownership of the bitmap and frees the one held before. Never pass the bitmap already held:
// it would be disposed and then kept as a dangling pointer.
void TPicture::Reset(GpImage* bitmap) {
  if (bitmap_) GdipDisposeImage(bitmap_);
  bitmap_ = bitmap;
}

// An empty picture reports 0, which callers use to reject it before dividing by its size.
Integer TPicture::Width() const {
  std::uint32_t w = 0;
  if (bitmap_) GdipGetImageWidth(bitmap_, &w);
  return static_cast<Integer>(w);
}

Integer TPicture::Height() const {
  std::uint32_t h = 0;
  if (bitmap_) GdipGetImageHeight(bitmap_, &h);
  return static_cast<Integer>(h);
}

// ---- Pictures ------------------------------------------------------------------------------


bool RotateFlip(TPicture& picture, Integer rotateFlip) {
  // Codes outside 1 to 7 mean nothing to do and count as success, unless the picture is empty.
  if (picture.Empty() || rotateFlip <= 0 || rotateFlip > 7) return !picture.Empty();
  return GdipImageRotateFlip(picture.Bitmap(), static_cast<RotateFlipType>(rotateFlip)) == Ok;
}

// Loads, shrinks if possible, then turns, in that order, so the turn works on the smaller bitmap.
// The wanted size is a hint for saving memory, not the exact result; zero or less in either
// direction keeps the full size.
bool LoadPicture(const UnicodeString& path, Integer rotateFlip, Integer wantWidth, Integer wantHeight,
                 TPicture& picture, UnicodeString& error) {
  GpImage* image = nullptr;
  GpStatus st = GdipLoadImageFromFile(path.c_str(), &image);
  if (st != Ok || !image) {
    error = st == FileNotFound ? u"the picture file does not exist" : u"the picture cannot be read";
    return false;
  }
  TPicture loaded;
  // The local picture owns the image from here on, so each early return below frees it.
  loaded.Reset(image);
  const Integer w = loaded.Width(), h = loaded.Height();
  if (w <= 0 || h <= 0) {
    error = u"the picture cannot be read";
    return false;
  }
  // The wanted size describes the picture after turning, while w and h are measured before it.
  // When the turn swaps the sides, a wanted 300 by 200 must be compared as 200 by 300.
  if (SwapsSides(rotateFlip)) std::swap(wantWidth, wantHeight);
  if (wantWidth > 0 && wantHeight > 0 && (wantWidth < w || wantHeight < h)) {
    // Just large enough to cover the wanted size in every resize mode.
    const double scale = std::min(1.0, std::max(double(wantWidth) / w, double(wantHeight) / h));
    // For a 4000 by 2000 picture wanted at 1000 by 1000, the scale is max(0.25, 0.5) = 0.5 and the
    // result 2000 by 1000. Rounding up keeps the covering side from falling a pixel short.
    const auto tw = static_cast<std::uint32_t>(std::max(1.0, std::ceil(w * scale)));
    const auto th = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h * scale)));
    // One wanted side can be smaller while the other is larger. The scale is then capped at 1, the
    // size stays as it is and no thumbnail is made.
    if (tw < static_cast<std::uint32_t>(w) || th < static_cast<std::uint32_t>(h)) {
      GpImage* thumb = nullptr;
      if (GdipGetImageThumbnail(image, tw, th, &thumb, nullptr, nullptr) != Ok || !thumb) {
        error = u"the picture cannot be decoded";
        return false;
      }
      // Frees the full-size image, so the raw image pointer must not be used after this.
      loaded.Reset(thumb);
    }
  }
  if (!RotateFlip(loaded, rotateFlip)) {
    error = u"the picture cannot be decoded";
    return false;
  }
  picture = std::move(loaded);
  return true;
}

// The rectangle is given in the coordinates of a reference size, which may differ from the
// bitmap's, for instance after LoadPicture has shrunk it. With a bitmap 1000 wide and a reference
// width of 2000, left 500 and right 1500 become 250 and 750.
bool CropPicture(TPicture& picture, double left, double top, double right, double bottom, Integer refWidth,
                 Integer refHeight) {
  if (picture.Empty() || refWidth <= 0 || refHeight <= 0 || right <= left || bottom <= top) return false;
  const Integer w = picture.Width(), h = picture.Height();
  const double sx = double(w) / refWidth, sy = double(h) / refHeight;
  const Integer x = std::clamp<Integer>(static_cast<Integer>(std::lround(left * sx)), 0, w - 1);
  const Integer y = std::clamp<Integer>(static_cast<Integer>(std::lround(top * sy)), 0, h - 1);
  // The far edges are clamped to at least one pixel past the near ones, so a tiny rectangle, or
  // one outside the picture, still yields a part of at least 1 by 1.
  const Integer r = std::clamp<Integer>(static_cast<Integer>(std::lround(right * sx)), x + 1, w);
  const Integer b = std::clamp<Integer>(static_cast<Integer>(std::lround(bottom * sy)), y + 1, h);
  GpImage* part = nullptr;
  if (GdipCloneBitmapAreaI(x, y, r - x, b - y, PixelFormat32bppARGB, picture.Bitmap(), &part) != Ok || !part)
    return false;
  // The old bitmap is freed only after the part has been cloned from it; a failed clone leaves the
  // picture as it was.
  picture.Reset(part);
  return true;
}

namespace {

// A bitmap from 32-bit pixels (B, G, R, A bytes in memory).
bool FromPixels(Integer width, Integer height, const std::uint8_t* pixels, Integer stride, PixelFormat format,
                TPicture& picture) {
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, stride, format, pixels, &bitmap) != Ok || !bitmap) return false;
  picture.Reset(bitmap);
  return true;
}

UnicodeString AvError(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return UTF8ToString(buffer);
}

// Made in this order and freed in the reverse one, the file last.
struct TDecodeState {
  media::InputFilePtr Format;
  media::CodecContextPtr Codec;
  media::PacketPtr Packet;
  media::FramePtr Frame;
  // The best frame so far. It is separate from Frame because the search has to decode one frame
  // too far to know that it should stop.
  media::FramePtr Kept;
  media::ScalerPtr Scaler;
};

// Decodes the next frame of the stream into s.Frame; false at the end of
// the stream (or on an error).
bool NextFrame(TDecodeState& s, int index) {
  for (;;) {
    const int rc = avcodec_receive_frame(s.Codec.get(), s.Frame.get());
    if (rc == 0) return true;
    // EAGAIN only means that the decoder needs more input. Any other code, the end of the stream
    // included, ends the search.
    if (rc != AVERROR(EAGAIN)) return false;
    if (av_read_frame(s.Format.get(), s.Packet.get()) < 0) {
      // After this null packet the decoder hands out its delayed frames and then reports the end.
      // It takes no new packets until it is flushed, which the seek in DecodeVideoFrame does.
      avcodec_send_packet(s.Codec.get(), nullptr);  // drains what the decoder holds
      continue;
    }
    // Packets of other streams, such as sound, are dropped. The send result is not checked, so a
    // packet the decoder rejects is skipped and reading goes on.
    if (s.Packet->stream_index == index) avcodec_send_packet(s.Codec.get(), s.Packet.get());
    av_packet_unref(s.Packet.get());
  }
}

}  // namespace

// Finds the frame on show at the given time, shrinks it to fit the maximum size and converts it to
// 32-bit pixels. It seeks to a point before the time and decodes forward, since most frames can
// only be decoded from an earlier key frame.
bool DecodeVideoFrame(const UnicodeString& path, TMediaTime time, Integer maxWidth, Integer maxHeight,
                      TPicture& picture, UnicodeString& error) {
  TDecodeState s;
  const std::string file = UTF8Encode(path);
  int rc = media::OpenInputFile(s.Format, file.c_str());
  if (rc < 0) {
    error = u"the video cannot be opened (" + AvError(rc) + u")";
    return false;
  }
  if ((rc = avformat_find_stream_info(s.Format.get(), nullptr)) < 0) {
    error = u"the video's streams cannot be read (" + AvError(rc) + u")";
    return false;
  }
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(s.Format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    error = u"the file has no video the program can decode";
    return false;
  }
  AVStream* stream = s.Format->streams[index];
  s.Codec.reset(avcodec_alloc_context3(codec));
  s.Packet.reset(av_packet_alloc());
  s.Frame.reset(av_frame_alloc());
  s.Kept.reset(av_frame_alloc());
  if (!s.Codec || !s.Packet || !s.Frame || !s.Kept) {
    error = u"out of memory";
    return false;
  }
  // Must come before avcodec_open2, because the decoder needs the stream's size, format and extra
  // data when it opens.
  avcodec_parameters_to_context(s.Codec.get(), stream->codecpar);
  // One frame is wanted: slice threads only, so no frames wait in a queue.
  s.Codec->thread_type = FF_THREAD_SLICE;
  if ((rc = avcodec_open2(s.Codec.get(), codec, nullptr)) < 0) {
    error = u"the video cannot be decoded (" + AvError(rc) + u")";
    return false;
  }
  // Timed from the file's start as the renderer times it, so the picture at
  // a time is the frame a movie of the clip shows then.
  const TMediaTime origin = media::FileOrigin(s.Format.get());
  // Negative times ask for the start of the clip.
  const TMediaTime want = std::max<TMediaTime>(0, time);
  bool have = false;
  auto take = [&s, &have] {
    // av_frame_move_ref expects an empty target, so the old frame is released first. The move
    // leaves s.Frame blank for the next decode without copying pixels.
    av_frame_unref(s.Kept.get());
    av_frame_move_ref(s.Kept.get(), s.Frame.get());
    have = true;
  };
  // A frame without a timestamp counts as the wanted one.
  auto timeOf = [&](const AVFrame* frame) {
    const Int64 pts = frame->best_effort_timestamp;
    return pts == AV_NOPTS_VALUE ? want : media::ClipTime(s.Format.get(), index, pts, origin);
  };
  // With frames at 0, 40 and 80 ms and a wanted time of 70, the seek may land on 0. The loop
  // further down then takes 40, decodes 80, finds it too late and leaves 40 as the result. Time
  // zero needs no seek: the first decoded frame starts the search.
  if (want > 0) {
    media::SeekNotAfter(want, [&](TMediaTime at, TMediaTime& first) {
      av_seek_frame(s.Format.get(), index, media::StreamTime(s.Format.get(), index, at, origin),
                    AVSEEK_FLAG_BACKWARD);
      // Drops frames from the old position and ends the draining state, without which the decoder
      // would refuse packets after reaching the end.
      avcodec_flush_buffers(s.Codec.get());
      // A frame kept from an earlier position must not pass for a result of this one.
      have = false;
      if (NextFrame(s, index)) {
        take();
        first = timeOf(s.Kept.get());
      }
      return true;
    });
  } else if (NextFrame(s, index)) {
    take();
  }
  // On to the last frame that starts at or before the time (the last of
  // the file when the time is past its end).
  while (have && timeOf(s.Kept.get()) < want && NextFrame(s, index) && timeOf(s.Frame.get()) <= want) take();
  if (!have) {
    error = u"no frame of the video can be decoded";
    return false;
  }
  const Integer fw = s.Kept->width, fh = s.Kept->height;
  Integer dw = fw, dh = fh;
  // Only shrinks, and keeps the proportions: 1920 by 1080 within 640 by 640 gives a scale of 1/3
  // and 640 by 360. If either maximum is zero or less, the frame keeps its size.
  if (maxWidth > 0 && maxHeight > 0 && (fw > maxWidth || fh > maxHeight)) {
    const double scale = std::min(double(maxWidth) / fw, double(maxHeight) / fh);
    // A very flat or narrow frame could round to 0, which is no valid bitmap size, so each side
    // stays at least 1.
    dw = std::max(1, static_cast<Integer>(std::lround(fw * scale)));
    dh = std::max(1, static_cast<Integer>(std::lround(fh * scale)));
  }
  s.Scaler.reset(sws_getContext(fw, fh, static_cast<AVPixelFormat>(s.Kept->format), dw, dh, AV_PIX_FMT_BGRA,
                                SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!s.Scaler) {
    error = u"the video frame cannot be converted";
    return false;
  }
  std::vector<std::uint8_t> pixels(static_cast<size_t>(dw) * dh * 4);
  std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
  int strides[4] = {dw * 4, 0, 0, 0};
  sws_scale(s.Scaler.get(), s.Kept->data, s.Kept->linesize, 0, fh, planes, strides);
  // The RGB format ignores the fourth byte, so the frame is opaque whatever the scaler puts there.
  if (!FromPixels(dw, dh, pixels.data(), dw * 4, PixelFormat32bppRGB, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

bool PictureFromArgbPixels(Integer width, Integer height, const void* pixels, Integer stride, TPicture& picture) {
  return FromPixels(width, height, static_cast<const std::uint8_t*>(pixels), stride, PixelFormat32bppARGB, picture);
}

// Fill type 2 blends two colours, 3 blends three, and any other value gives plain color1. The
// blend covers all four bytes, alpha included.
bool MakeColorPicture(Integer width, Integer height, Cardinal color1, Cardinal color2, Cardinal color3,
                      Integer fillType, Integer direction, TPicture& picture) {
  if (width <= 0 || height <= 0) return false;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  if (fillType != 2 && fillType != 3) {
    std::fill(pixels.begin(), pixels.end(), color1);
  } else {
    // Directions are steps of 30 degrees, 12 to a turn. The double modulo brings negative values
    // into range, so -1 becomes 11. As y grows downwards, 0 runs to the right and 3 runs down.
    const double angle = (((direction % 12) + 12) % 12) * M_PI / 6.0;
    const double dx = std::cos(angle), dy = std::sin(angle);
    // Project the corners to find the range the gradient spans.
    double lo = 1e300, hi = -1e300;
    for (double cx : {0.0, double(width)})
      for (double cy : {0.0, double(height)}) {
        const double p = cx * dx + cy * dy;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
      }
    const double span = hi - lo > 0 ? hi - lo : 1;
    auto mix = [](Cardinal a, Cardinal b, double t) {
      Cardinal result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        // Each byte is blended on its own; from 0 to 255 at t = 0.5 gives 128. t must stay within
        // 0 to 1, or a byte could leave its range and spill into its neighbours.
        result |= static_cast<Cardinal>(std::lround(ca + (cb - ca) * t)) << shift;
      }
      return result;
    };
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x) {
        // Measured at the pixel's centre, which lies inside the corners that set lo and hi, so t
        // stays between 0 and 1. In a row 4 wide with direction 0, t runs 0.125, 0.375, 0.625,
        // 0.875.
        const double t = ((x + 0.5) * dx + (y + 0.5) * dy - lo) / span;
        Cardinal c;
        // With three colours each half of the range is stretched to 0 to 1: t = 0.25 is midway
        // between color1 and color2, 0.5 is color2 itself, and 0.75 is midway between color2 and
        // color3.
        if (fillType == 2)
          c = mix(color1, color2, t);
        else
          c = t < 0.5 ? mix(color1, color2, t * 2) : mix(color2, color3, (t - 0.5) * 2);
        pixels[static_cast<size_t>(y) * width + x] = c;
      }
  }
  return FromPixels(width, height, reinterpret_cast<const std::uint8_t*>(pixels.data()), width * 4,
                    PixelFormat32bppARGB, picture);
}

// Draws the source, scaled, on a new canvas. The result is replaced last, after all drawing, so it
// may be the same object as the source.
bool FitPicture(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                TPicture& result) {
  if (source.Empty() || width <= 0 || height <= 0) return false;
  const Integer sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return false;
  Integer cw = width, ch = height;
  double x = 0, y = 0, w = width, h = height;
  switch (resizeMode) {
    case rmStretch:
      break;
    // The canvas itself takes the scaled size, so there are no bars and the result can be smaller
    // than asked: 400 by 200 into 100 by 100 gives 100 by 50.
    case rmFitInside: {
      const double scale = std::min(double(width) / sw, double(height) / sh);
      cw = std::max(1, static_cast<Integer>(std::lround(sw * scale)));
      ch = std::max(1, static_cast<Integer>(std::lround(sh * scale)));
      w = cw;
      h = ch;
      break;
    }
    // The larger scale covers the whole canvas and the overhang is cut off evenly: 400 by 200 into
    // 100 by 100 is drawn 200 by 100 from x = -50.
    case rmFill: {
      const double scale = std::max(double(width) / sw, double(height) / sh);
      w = sw * scale;
      h = sh * scale;
      x = (width - w) / 2;
      y = (height - h) / 2;
      break;
    }
    // The whole source is shown centred, with background in the bars: 400 by 200 into 100 by 100
    // is drawn 100 by 50 from y = 25.
    default: {  // rmFit
      const double scale = std::min(double(width) / sw, double(height) / sh);
      w = sw * scale;
      h = sh * scale;
      x = (width - w) / 2;
      y = (height - h) / 2;
      break;
    }
  }
  TPicture canvas;
  GpImage* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(cw, ch, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok || !bitmap) return false;
  canvas.Reset(bitmap);
  GpGraphics* g = nullptr;
  if (GdipGetImageGraphicsContext(bitmap, &g) != Ok || !g) return false;
  GdipGraphicsClear(g, background);
  GdipSetInterpolationMode(g, InterpolationModeHighQualityBilinear);
  GdipSetPixelOffsetMode(g, PixelOffsetModeHalf);
  const GpStatus st = GdipDrawImageRect(g, source.Bitmap(), static_cast<REAL>(x), static_cast<REAL>(y),
                                        static_cast<REAL>(w), static_cast<REAL>(h));
  // Deleted before the status is checked, so it is released on both paths and while its bitmap
  // still exists.
  GdipDeleteGraphics(g);
  if (st != Ok) return false;
  result = std::move(canvas);
  return true;
}

// Draws over what the canvas already holds, without clearing it, so earlier content shows in the
// bars and through transparent parts. The canvas cannot change size here, so rmFitInside acts like
// the centred fit.
bool DrawOnto(TPicture& canvas, const TPicture& source, Integer resizeMode) {
  if (canvas.Empty() || source.Empty()) return false;
  const Integer width = canvas.Width(), height = canvas.Height();
  const Integer sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return false;
  double x = 0, y = 0, w = width, h = height;
  if (resizeMode != rmStretch) {
    const double scale = resizeMode == rmFill ? std::max(double(width) / sw, double(height) / sh)
                                              : std::min(double(width) / sw, double(height) / sh);
    w = sw * scale;
    h = sh * scale;
    x = (width - w) / 2;
    y = (height - h) / 2;
  }
  GpGraphics* g = nullptr;
  if (GdipGetImageGraphicsContext(canvas.Bitmap(), &g) != Ok || !g) return false;
  GdipSetInterpolationMode(g, InterpolationModeHighQualityBilinear);
  GdipSetPixelOffsetMode(g, PixelOffsetModeHalf);
  const GpStatus st = GdipDrawImageRect(g, source.Bitmap(), static_cast<REAL>(x), static_cast<REAL>(y),
                                        static_cast<REAL>(w), static_cast<REAL>(h));
  GdipDeleteGraphics(g);
  return st == Ok;
}

namespace {

// Case does not matter, and any other extension, or none, means JPEG. WritePicture compares the
// returned address, so this must point to the shared constants and not to copies.
const CLSID* EncoderFor(const UnicodeString& path) {
  const UnicodeString ext = LowerCase(WideExtractFileExt(path));
  if (ext == u".png") return &EncoderClsidPNG;
  if (ext == u".bmp") return &EncoderClsidBMP;
  return &EncoderClsidJPEG;
}

struct TJpegParams {
  EncoderParameters Params;
  std::uint32_t Quality = 90;
  TJpegParams() {
    Params.Count = 1;
    Params.Parameter[0].Guid = EncoderQuality;
    Params.Parameter[0].NumberOfValues = 1;
    Params.Parameter[0].Type = EncoderParameterValueTypeLong;
    // Points into this same object, so a copy would still refer to the original's Quality. The
    // object has to live until the save call returns.
    Params.Parameter[0].Value = &Quality;
  }
};

}  // namespace

bool WritePicture(const TPicture& picture, const UnicodeString& path, UnicodeString& error) {
  if (picture.Empty()) {
    error = u"no picture";
    return false;
  }
  const CLSID* encoder = EncoderFor(path);
  TJpegParams jpeg;
  // The quality setting goes only to the JPEG encoder; PNG and BMP are saved without parameters.
  const GpStatus st = GdipSaveImageToFile(picture.Bitmap(), path.c_str(), encoder,
                                          encoder == &EncoderClsidJPEG ? &jpeg.Params : nullptr);
  if (st != Ok) {
    error = u"the picture cannot be written to \"" + path + u"\"";
    return false;
  }
  return true;
}

bool WritePictureJpeg(const TPicture& picture, TStream& stream, UnicodeString& error) {
  TJpegParams jpeg;
  if (picture.Empty() || GdipSaveImageToStream(picture.Bitmap(), &stream, &EncoderClsidJPEG, &jpeg.Params) != Ok) {
    error = u"the picture cannot be written to the stream";
    return false;
  }
  return true;
}

// Scales into a temporary picture, leaving the source unchanged, and does not touch the file if
// scaling fails. The extension of the path picks the format.
bool WriteFitted(const TPicture& source, Integer width, Integer height, Integer resizeMode, Cardinal background,
                 const UnicodeString& path, UnicodeString& error) {
  TPicture fitted;
  if (!FitPicture(source, width, height, resizeMode, background, fitted)) {
    error = u"the picture cannot be scaled";
    return false;
  }
  return WritePicture(fitted, path, error);
}

}  // namespace pm
