#include "render/RenderInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "core/WideFileUtils.h"
#include "mediatime/ClipPictures.h"
#include "mediatime/FileTime.h"
#include "mediatime/MediaOwners.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBudget.h"
#include "gdiplus/FileRefusals.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

namespace render {

using media::ClipTime;
using media::FileOrigin;
using media::StreamTime;

// ---- Pictures ------------------------------------------------------------------------------

namespace {

// Why a picture could not be decoded, for the log.
UnicodeString PictureFailure(GpStatus status, const UnicodeString& path) {
  if (status == Aborted) return u"Decoding given up: " + path;
  // The decoders' limits on work (a JPEG's scans among them) and their
  // processor-time backstop alike: whatever the kind of picture.
  if (status == ValueOverflow)
    return u"Cannot decode the picture " + path + u": it is too costly to read (more work than the decoders take)";
  if (status == OutOfMemory) return u"Out of memory for the picture " + path;
  return u"Cannot decode the picture " + path;
}

}  // namespace

TDecoded DecodePicture(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH,
                       const std::atomic<bool>* cancelled) {
  TDecoded r;
  // Once cancelled is set, the imaging layer's decoders stop where they are
  // (loading, reducing, or reading the rows whole).
  const TDecodeAbortScope watch(
      [](void* flag) { return flag && static_cast<const std::atomic<bool>*>(flag)->load(); },
      const_cast<void*>(static_cast<const void*>(cancelled)));
  GpImage* image = nullptr;
  if (const GpStatus st = GdipLoadImageFromFile(path.c_str(), &image); st != Ok || !image) {
    r.Error = st == Aborted ? PictureFailure(st, path) : u"Cannot read the picture " + path;
    return r;
  }
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  // A large picture waits until the memory its decoding takes is free, and
  // is not decoded at all once nobody wants it (the scope above ends the
  // wait).
  std::optional<TDecodeShare> share(std::in_place, DecodeBytes(w, h));
  if (!share->Held()) {
    GdipDisposeImage(image);
    r.Error = PictureFailure(Aborted, path);
    return r;
  }
  // First upright as the file says, then the photo's own turn and flip.
  const Integer fileRotateFlip = GdipRecordedRotateFlip(image);
  if (SwapsSides(fileRotateFlip) != SwapsSides(rotateFlip)) std::swap(needW, needH);
  if (w > 0 && h > 0 && needW > 0 && needH > 0) {
    // Large pictures (JPEG: scaled while decoding) only as large as needed.
    const double scale = std::min(1.0, std::max(double(needW) / w, double(needH) / h));
    const auto tw = std::uint32_t(std::max(1.0, std::ceil(w * scale)));
    const auto th = std::uint32_t(std::max(1.0, std::ceil(h * scale)));
    if (tw < w || th < h) {
      // A picture that cannot be reduced cannot be read whole either: it is
      // not tried a second time. The scope above stops it once cancelled is
      // set.
      GpImage* thumb = nullptr;
      const GpStatus st = GdipGetImageThumbnail(image, tw, th, &thumb, nullptr, nullptr);
      GdipDisposeImage(image);
      if (st != Ok || !thumb) {
        if (thumb) GdipDisposeImage(thumb);
        r.Error = PictureFailure(st, path);
        return r;
      }
      image = thumb;
    }
  }
  if (DecodeAborted()) {
    // Given up while it was decoded: not decoded again whole either.
    GdipDisposeImage(image);
    r.Error = PictureFailure(Aborted, path);
    return r;
  }
  if (fileRotateFlip != 0) GdipImageRotateFlip(image, RotateFlipType(fileRotateFlip));
  if (rotateFlip != 0) GdipImageRotateFlip(image, RotateFlipType(rotateFlip));
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  // Decoded straight into the surface's own pixels: a camera-sized picture
  // is not copied a second time.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(w));  // RGB24's too
  auto* pixels = w > 0 && h > 0 && stride > 0 ? static_cast<unsigned char*>(std::malloc(std::size_t(stride) * h))
                                               : nullptr;
  BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = stride;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = pixels;
  GpRect rect{0, 0, std::int32_t(w), std::int32_t(h)};
  const GpStatus st = pixels ? GdipBitmapLockBits(image, &rect, ImageLockModeRead | ImageLockModeUserInputBuf,
                                                  PixelFormat32bppPARGB, &data)
                             : w == 0 || h == 0 ? GenericError
                                                : OutOfMemory;
  if (st == Ok) GdipBitmapUnlockBits(image, &data);
  GdipDisposeImage(image);
  share.reset();
  if (st != Ok) {
    std::free(pixels);
    r.Error = PictureFailure(st, path);
    return r;
  }
  // An opaque picture (every photo) is kept without alpha: drawn over the
  // frame it replaces what is under it instead of blending with it, which
  // is the cheaper compositing, and the frame need not be painted under it.
  bool opaque = true;
  for (std::uint32_t y = 0; y < h && opaque; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * std::size_t(stride));
    std::uint32_t all = 0xFF000000u;
    for (std::uint32_t x = 0; x < w; ++x) all &= row[x];
    opaque = (all & 0xFF000000u) == 0xFF000000u;
  }
  static cairo_user_data_key_t ownedPixels;
  CairoSurfacePtr s(cairo_image_surface_create_for_data(pixels, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                        int(w), int(h), stride));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s.get(), &ownedPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    std::free(pixels);
    r.Error = u"Out of memory for the picture " + path;
    return r;
  }
  r.Surface = TSurfacePtr(std::move(s));
  r.Bytes = std::size_t(stride) * h;
  return r;
}

namespace {

// Whether a photo picture or video clip of a plan cannot be read: missing,
// or nothing of it decodes (a clip: its first frame in the plan).
bool CannotBeRead(const TPlanPicture& p) {
  if (p.Path.empty() || p.IsColor) return false;
  if (!WideFileExists(p.Path)) return true;
  if (p.IsVideo) {
    // Small frames: only whether one decodes is asked.
    TVideoCache clip(64, 64);
    UnicodeString error;
    return !clip.Get(p.Path, p.ClipStart, error);
  }
  // The smallest size asked: a JPEG is decoded at an eighth of its size.
  return !DecodePicture(p.Path, 0, 1, 1).Surface;
}

// The picture of the plan (its background, its photos, then its insets')
// whose last read the imaging layer refused, in the order of
// FirstUnreadablePicture; empty when none was refused.
UnicodeString FirstRefusedPicture(const TSlideshowPlan& plan, TMediaTime from) {
  const auto refused = [](const UnicodeString& path) {
    return !path.empty() && GdipLastFileRefusal(path.c_str()) != Ok;
  };
  if (refused(plan.BackgroundPicture)) return plan.BackgroundPicture;
  for (const bool showingAtFrom : {true, false})
    for (const TPlanPicture& p : plan.Pictures)
      if ((p.Stop > from) == showingAtFrom && !p.IsVideo && !p.IsColor && refused(p.Path)) return p.Path;
  for (const TPlanInset& inset : plan.Insets)
    if (inset.Plan)
      if (UnicodeString path = FirstRefusedPicture(*inset.Plan, 0); !path.empty()) return path;
  return UnicodeString();
}

}  // namespace

UnicodeString FirstUnreadablePicture(const TSlideshowPlan& plan, TMediaTime from) {
  // The picture whose read failed is the one named, for the cause it
  // failed for: a picture read again may now pass (a read refused on a busy
  // machine) while that one stays refused.
  if (UnicodeString refused = FirstRefusedPicture(plan, from); !refused.empty()) return refused;
  // The background is drawn under every frame: when it fails, every frame does.
  if (!plan.BackgroundPicture.empty() && !DecodePicture(plan.BackgroundPicture, 0, 1, 1).Surface)
    return plan.BackgroundPicture;
  // Those still showing at from first, so that a playback stopped late in a
  // long slideshow does not read every picture before it.
  for (const bool showingAtFrom : {true, false})
    for (const TPlanPicture& p : plan.Pictures)
      if ((p.Stop > from) == showingAtFrom && CannotBeRead(p)) return p.Path;
  for (const TPlanInset& inset : plan.Insets) {
    if (!inset.Plan) continue;
    if (UnicodeString unreadable = FirstUnreadablePicture(*inset.Plan); !unreadable.empty()) return unreadable;
  }
  return UnicodeString();
}


TDecoded TPictureCache::Get(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH) {
  const std::u16string key = path + u'|' + char16_t(u'0' + rotateFlip) + u'|' +
                             UTF8ToString(std::to_string(needW) + "x" + std::to_string(needH));
  const bool idle = CurrentThreadRunsWhenIdle();
  std::shared_future<TDecoded> future;
  std::promise<TDecoded> promise;
  std::uint64_t mine = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    // A decode an idle-class thread began may get no processor for long
    // while other programs run: a thread of ordinary priority decodes the
    // picture itself instead of waiting on it.
    const bool overtake =
        it != entries_.end() && it->second.Future.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
        (it->second.Forgotten || (it->second.ByIdleThread && !idle));
    if (it != entries_.end() && !overtake) {
      lru_.splice(lru_.end(), lru_, it->second.Position);
      future = it->second.Future;
    } else {
      future = promise.get_future().share();
      mine = ++lastDecode_;
      if (overtake) {
        lru_.splice(lru_.end(), lru_, it->second.Position);
        it->second.Future = future;
        it->second.Decode = mine;
        it->second.ByIdleThread = false;
        it->second.Forgotten = false;
      } else {
        lru_.push_back(key);
        entries_[key] = TEntry{future, std::prev(lru_.end()), 0, mine, idle};
      }
      ++decodes_;
    }
  }
  if (mine) {
    if (beforeDecode_) beforeDecode_(path);
    TDecoded d = DecodePicture(path, rotateFlip, needW, needH, &cancelled_);
    const std::size_t bytes = d.Bytes;
    const bool failed = !d.Surface;
    promise.set_value(std::move(d));
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    // Counted once: an overtaken decode's picture is not the one kept. A
    // failure whose forgetting came while it ran is let go of as well.
    if (it != entries_.end() && it->second.Decode == mine) {
      if (failed && it->second.Forgotten) {
        lru_.erase(it->second.Position);
        entries_.erase(it);
      } else {
        it->second.Bytes = bytes;
        bytes_ += bytes;
      }
    }
    Trim(key);
  }
  return future.get();
}

void TPictureCache::Cancel() {
  cancelled_ = true;
  CancelDecodeWaits();
}

void TPictureCache::Forget(const UnicodeString& path) {
  const std::u16string prefix = path + u'|';
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.rfind(prefix, 0) == 0;) {
    TEntry& e = it->second;
    if (e.Future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    bytes_ -= e.Bytes;
    lru_.erase(e.Position);
    it = entries_.erase(it);
  }
}

void TPictureCache::ForgetFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    TEntry& e = it->second;
    if (e.Future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      e.Forgotten = true;
      ++it;
      continue;
    }
    if (e.Future.get().Surface) {
      ++it;
      continue;
    }
    bytes_ -= e.Bytes;
    lru_.erase(e.Position);
    it = entries_.erase(it);
  }
}

void TPictureCache::Trim(const std::u16string& keep) {
  while (bytes_ > limit_ && !lru_.empty()) {
    auto victim = std::find_if(lru_.begin(), lru_.end(), [&](const std::u16string& k) {
      const TEntry& e = entries_.at(k);
      return k != keep && e.Bytes > 0;
    });
    if (victim == lru_.end()) break;
    bytes_ -= entries_.at(*victim).Bytes;
    entries_.erase(*victim);
    lru_.erase(victim);
  }
}


// ---- Video clips ----------------------------------------------------------------------


// One video file: a decoder that moves forward through the file, and the
// frames decoded last (as drawable surfaces, at most the frame's size), so
// that threads asking for nearby times in any order are served without
// seeking back. Times are the clip's, from the file's start (FileTime.h).
class TVideoSource {
public:
  TVideoSource(UnicodeString path, int maxW, int maxH, int threads)
      : path_(std::move(path)), maxW_(maxW), maxH_(maxH), threads_(std::max(1, threads)) {}

  // The frame shown at time (from the file's start); the last frame past the
  // end. With the part of the file used: null, error and missing set, when
  // time lies in a stretch of it the file gives no frames for, judged as
  // far as picturesEnd (0: not known).
  TSurfacePtr Get(TMediaTime time, UnicodeString& error, const media::TPictureStretch* use, TMediaTime picturesEnd,
                  media::TPictureStretch& missing) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!format_ && !Open(error)) return nullptr;
    // Past the end of the frames the ring may hold none: the stretch is
    // told all the same.
    TSurfacePtr shown = Find(time, error);
    // A clip whose sound runs on after its pictures (its length the
    // longer of the two) is judged as far as its pictures went when it was
    // added; a clip not known so, as far as its header says they go, else
    // to its last frame.
    const TMediaTime end = picturesEnd > 0        ? picturesEnd
                           : declaredEnd_ > 0     ? declaredEnd_
                           : coverage_.EndKnown() ? coverage_.End()
                           : use                  ? use->To
                                                  : 0;
    const media::TPictureStretch judged{use ? use->From : 0, use ? std::min(use->To, end) : 0};
    if (use && Missing(time, judged, missing)) {
      error = u"No pictures in the video " + path_ + u" from " + FormatSeconds(missing.From) + u" to " +
              FormatSeconds(missing.To);
      return nullptr;
    }
    return shown;
  }

private:
  struct TShot {
    TMediaTime Time;
    TSurfacePtr Surface;
  };

  static UnicodeString FormatSeconds(TMediaTime t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", double(t) / MediaTimeUnitsPerSecond);
    return UTF8ToString(text);
  }

  // Whether time lies in a stretch of the used part with no frames; the
  // frames after it are decoded on until the stretch is known whole (the
  // next second without dropouts, the end of the frames or of the part).
  bool Missing(TMediaTime time, const media::TPictureStretch& use, media::TPictureStretch& missing) {
    if (!coverage_.MissingAt(use.From, use.To, time, missing)) return false;
    UnicodeString ignored;
    while (!eof_ && decodedTo_ < std::min(missing.To + MediaTimeUnitsPerSecond, use.To))
      if (!DecodeOne(ignored, decodedTo_ + MediaTimeUnitsPerSecond)) break;
    coverage_.MissingAt(use.From, use.To, time, missing);
    return true;
  }

  TSurfacePtr Find(TMediaTime time, UnicodeString& error) {
    if (TSurfacePtr s = FromRing(time)) return s;
    // Ahead: decoding on reaches the time (or the end was reached and the
    // ring holds the last frames).
    const bool ahead = !ring_.empty() && time >= ring_.front().Time &&
                       (eof_ || time < decodedTo_ + 2 * MediaTimeUnitsPerSecond);
    if (!ahead) {
      // Jump: seek to a key frame before the time and decode from there
      // (further back when the seek landed after it, FileTime.h).
      const bool sought = media::SeekNotAfter(time, [&](TMediaTime at, TMediaTime& first) {
        SeekTo(at);
        if (!DecodeOne(error)) return false;
        if (!ring_.empty()) first = ring_.front().Time;
        return true;
      });
      if (!sought) return nullptr;
    }
    // Frames well before the time are decoded (the ones after depend on
    // them) but not converted: a seek far from its key frame costs the
    // decoding alone. The ring stays a run of frames without gaps.
    const TMediaTime keepFrom = time - MediaTimeUnitsPerSecond / 2;
    while (!eof_ && decodedTo_ <= time)
      if (!DecodeOne(error, keepFrom)) return nullptr;
    if (TSurfacePtr s = FromRing(time)) return s;
    if (!ring_.empty()) return ring_.back().Surface;
    error = u"No picture in the video " + path_;
    return nullptr;
  }

  TSurfacePtr FromRing(TMediaTime time) {
    // The last frame that starts at or before the time, when a later one
    // (or the end) shows it is still on screen then.
    for (std::size_t i = ring_.size(); i-- > 0;)
      if (ring_[i].Time <= time) {
        if (i + 1 < ring_.size() || eof_ || time < decodedTo_) return ring_[i].Surface;
        return nullptr;
      }
    return nullptr;
  }

  void SeekTo(TMediaTime time) {
    av_seek_frame(format_.get(), stream_, StreamTime(format_.get(), stream_, time, origin_), AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_.get());
    ring_.clear();
    av_frame_unref(passed_.get());
    eof_ = false;
    decodedTo_ = -1;
    lastAt_ = -1;
    flushed_ = false;
    // Where a seek lands is the demuxer's guess (a stream without an index
    // may land on a later key frame even for time 0): what lies before the
    // first frame after it is not judged.
    coverage_.Restart(false);
  }

  bool Open(UnicodeString& error) {
    const std::string path = UTF8Encode(path_);
    if (media::OpenInputFile(format_, path.c_str()) < 0 || avformat_find_stream_info(format_.get(), nullptr) < 0) {
      error = u"Cannot open the video " + path_;
      return false;
    }
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder) {
      error = u"No picture in the video " + path_;
      return false;
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar);
    codec_->thread_count = threads_;
    if (avcodec_open2(codec_.get(), decoder, nullptr) < 0) {
      error = u"Cannot decode the video " + path_;
      return false;
    }
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    passed_.reset(av_frame_alloc());
    origin_ = FileOrigin(format_.get());
    const AVRational r = format_->streams[stream_]->avg_frame_rate;
    frameLength_ = r.num > 0 ? TMediaTime(double(MediaTimeUnitsPerSecond) * r.den / r.num) : MediaTimeUnitsPerSecond / 25;
    coverage_.SetNominalLength(r.num > 0 ? frameLength_ : 0);
    // A stream's average rate is below the rate its frames come at where
    // its rate drops or a frame is held: the rate its times are written at
    // tells the shortest a frame shows, when it is a frame rate at all.
    const AVRational base = format_->streams[stream_]->r_frame_rate;
    step_ = base.num > 0 && base.den > 0 && av_q2d(base) <= 240
                ? std::min(frameLength_, TMediaTime(double(MediaTimeUnitsPerSecond) * base.den / base.num))
                : frameLength_;
    declaredEnd_ = media::DeclaredPicturesEnd(format_.get(), stream_, origin_);
    return true;
  }

  // Decodes the next frame into the ring; one that ends by keepFrom is
  // passed over, and the ring emptied (it holds no frames before a gap).
  // False on a decoding error.
  bool DecodeOne(UnicodeString& error, TMediaTime keepFrom = -1) {
    for (;;) {
      int r = avcodec_receive_frame(codec_.get(), frame_.get());
      if (r == 0) {
        // A frame whose packet did not tell its time (a program stream's
        // key frames before B-frames often tell only when they are decoded)
        // follows the frame before it.
        const bool follows = frame_->pts == AV_NOPTS_VALUE && lastAt_ >= 0;
        const Int64 pts = frame_->best_effort_timestamp;
        const TMediaTime t = follows                  ? lastAt_ + frameLength_
                             : pts == AV_NOPTS_VALUE ? std::max<TMediaTime>(0, decodedTo_)
                                                     : ClipTime(format_.get(), stream_, pts, origin_);
        const Int64 own = frame_->pkt_duration;
        coverage_.Frame(t, own > 0 ? av_rescale_q(own, format_->streams[stream_]->time_base,
                                                  AVRational{1, int(MediaTimeUnitsPerSecond)})
                                   : 0);
        if (lastAt_ >= 0 && t > lastAt_) step_ = std::min(step_, t - lastAt_);
        lastAt_ = t;
        decodedTo_ = t + step_;
        if (keepFrom >= 0 && decodedTo_ <= keepFrom) {
          // Not converted, but kept: a frame shows until the next one's
          // time, and that may lie past keepFrom (a frame held, the last
          // frame of pictures that end before their sound).
          ring_.clear();
          av_frame_unref(passed_.get());
          av_frame_move_ref(passed_.get(), frame_.get());
          passedAt_ = t;
          return true;
        }
        return KeepPassed(error) && Keep(frame_.get(), t, error);
      }
      // A damaged packet that the decoder refuses gives no frame: the
      // frames after it are decoded on, and the stretch without frames is
      // judged by their times. Once the file is read, there is no more.
      if (r == AVERROR_EOF || (r != AVERROR(EAGAIN) && flushed_)) {
        eof_ = true;
        coverage_.Ended();
        return KeepPassed(error);
      }
      r = av_read_frame(format_.get(), packet_.get());
      if (r < 0) {
        avcodec_send_packet(codec_.get(), nullptr);
        flushed_ = true;
        continue;
      }
      if (packet_->stream_index == stream_) {
        const Int64 ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (ts != AV_NOPTS_VALUE) coverage_.Sent(ClipTime(format_.get(), stream_, ts, origin_));
        avcodec_send_packet(codec_.get(), packet_.get());
      }
      av_packet_unref(packet_.get());
    }
  }

  // The decoded frame, shown from t, converted into the ring (and let go
  // of); false when it cannot be converted.
  bool Keep(AVFrame* frame, TMediaTime t, UnicodeString& error) {
    TSurfacePtr s = Convert(frame);
    av_frame_unref(frame);
    if (!s) {
      error = u"Out of memory for the video " + path_;
      return false;
    }
    ring_.push_back({t, std::move(s)});
    decoded_.fetch_add(1, std::memory_order_relaxed);
    if (ring_.size() > 48) ring_.pop_front();
    return true;
  }

  // The frame passed over last, on screen until the one after it: into
  // the ring before that one (or at the end of the frames).
  bool KeepPassed(UnicodeString& error) { return !passed_->buf[0] || Keep(passed_.get(), passedAt_, error); }

  TSurfacePtr Convert(AVFrame* frame) {
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) return nullptr;
    const double k = std::min(1.0, std::max(double(maxW_) / w, double(maxH_) / h));
    const int ow = std::max(1, int(std::lround(w * k))), oh = std::max(1, int(std::lround(h * k)));
    // The cached scaler is kept when it fits and freed when it does not.
    sws_.reset(sws_getCachedContext(sws_.release(), w, h, AVPixelFormat(frame->format), ow, oh, AV_PIX_FMT_RGB32,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_) return nullptr;
    CairoSurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, ow, oh));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(s.get());
    uint8_t* dst[1] = {cairo_image_surface_get_data(s.get())};
    const int stride[1] = {cairo_image_surface_get_stride(s.get())};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, h, dst, stride);
    cairo_surface_mark_dirty(s.get());
    return TSurfacePtr(std::move(s));
  }

public:
  // Frames decoded so far.
  std::size_t Decoded() const { return decoded_.load(std::memory_order_relaxed); }

private:
  std::atomic<std::size_t> decoded_{0};
  std::mutex mutex_;
  UnicodeString path_;
  int maxW_, maxH_;
  int threads_;
  // Made in this order and freed in the reverse one, the file last.
  media::InputFilePtr format_;
  media::CodecContextPtr codec_;
  media::PacketPtr packet_;
  media::FramePtr frame_;
  media::FramePtr passed_;  // the frame DecodeOne passed over last, not converted (empty: none)
  TMediaTime passedAt_ = 0;
  media::ScalerPtr sws_;
  int stream_ = -1;
  bool eof_ = false;
  bool flushed_ = false;  // the decoder was told the packets ended
  TMediaTime decodedTo_ = -1;
  TMediaTime lastAt_ = -1;  // the time of the frame decoded last (-1: none since the seek)
  // Where the runs so far met frames, and where none.
  media::TFrameCoverage coverage_;
  TMediaTime declaredEnd_ = 0;  // where the header says the pictures end (0: it does not)
  TMediaTime frameLength_ = 0;  // of the stream's average rate
  // The shortest a frame shows: at most the rate the stream's times are
  // written at, and the shortest step met between two frames. The frame
  // decoded last shows until decodedTo_ (its start and this) for sure.
  TMediaTime step_ = 0;
  TMediaTime origin_ = 0;  // the clip's start on the file's clock
  std::deque<TShot> ring_;
};


TSurfacePtr TVideoCache::Get(const UnicodeString& path, TMediaTime time, UnicodeString& error,
                             const media::TPictureStretch* use, TMediaTime picturesEnd) {
  std::shared_ptr<TVideoSource> source;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& slot = sources_[path];
    if (!slot) slot = std::make_shared<TVideoSource>(path, maxW_, maxH_, decoderThreads_);
    source = slot;
  }
  media::TPictureStretch missing;
  TSurfacePtr shot = source->Get(time, error, use, picturesEnd, missing);
  if (!shot && missing.Length() > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (missing_.Path.empty()) missing_ = {path, missing};
  }
  return shot;
}

bool TVideoCache::MissingPictures(TMissingPictures& missing) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (missing_.Path.empty()) return false;
  missing = missing_;
  return true;
}

void TVideoCache::ForgetMissingPictures() {
  std::lock_guard<std::mutex> lock(mutex_);
  missing_ = {};
}

std::size_t TVideoCache::Decoded() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& [path, source] : sources_) n += source->Decoded();
  return n;
}

}  // namespace render
