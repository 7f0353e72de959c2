// The picture-editing library's open picture (see PictureDocument.h).
#include "companions/PictureEdit/PictureDocument.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace pe {


// Holds the edits with their undo history and renders the picture with them, either a part at some
// scale for the view or the whole at full size. A geometry ties output pixels to source pixels
// through crop, turn and scale, and all drawing goes through it. Rendering draws the source or a
// fill, corrects the red eyes, and then applies the filters. Scaled source copies, the last
// unfiltered base and the measured levels are kept between calls and dropped on Close.
void TOutputGeometry::ToSource(double x, double y, double& sx, double& sy) const {
  const bool swaps = (RotateFlip & 1) != 0;
  const double bw = Base.Width(), bh = Base.Height();
  // Undoes the steps of FromSource in reverse order: scale, then turn, then the crop's origin.
  // With no turn, Scale 0.5 and Base.Left 100, output x = 50 becomes 100 and then 200.
  sx = x / Scale, sy = y / Scale;
  filters::UnrotateFlipPoint(RotateFlip, bw, bh, sx, sy);
  (void)swaps;
  sx += Base.Left, sy += Base.Top;
}

void TOutputGeometry::FromSource(double sx, double sy, double& x, double& y) const {
  x = sx - Base.Left, y = sy - Base.Top;
  filters::RotateFlipPoint(RotateFlip, Base.Width(), Base.Height(), x, y);
  x *= Scale, y *= Scale;
}

// ---- Edits and undo ------------------------------------------------------------------------

bool TPictureDocument::Open(const UnicodeString& path) {
  // Closing first means that a failed Open leaves no picture open, not the previous one.
  Close();
  int w = 0, h = 0;
  // Only the size is read here; the pixels are read when something is first drawn.
  if (!ReadPictureSize(path, w, h)) return false;
  path_ = path;
  width_ = w, height_ = h;
  return true;
}

void TPictureDocument::Close() {
  path_.clear();
  width_ = height_ = 0;
  edits_ = TEdits();
  // The history keeps at least one entry, the unedited state, so that index_ has a valid place to
  // point to.
  history_.assign(1, edits_);
  index_ = 0;
  // None of these caches records the path, so a copy left over could be taken for the next
  // picture's.
  proxies_.clear();
  levels_.reset();
  base_.reset();
}

void TPictureDocument::Commit() {
  if (history_.empty()) history_.assign(1, TEdits());
  // Unchanged edits add no step, so a commit after a gesture without effect is harmless to the
  // history.
  if (edits_ == history_[index_]) return;
  // A new step discards whatever could still be redone. With four entries and index_ 1, two are
  // kept, the new one becomes the third, and index_ is 2.
  history_.resize(index_ + 1);
  history_.push_back(edits_);
  ++index_;
}

bool TPictureDocument::Undo() {
  if (!CanUndo()) return false;
  // Overwrites the current edits, so changes not yet committed are lost and cannot be redone.
  edits_ = history_[--index_];
  return true;
}

bool TPictureDocument::Redo() {
  if (!CanRedo()) return false;
  edits_ = history_[++index_];
  return true;
}

// ---- Drawing ------------------------------------------------------------------------------

TOutputGeometry TPictureDocument::Geometry(const TEdits& edits, bool uncropped, double scale) const {
  TOutputGeometry g;
  g.Base = TRectF{0, 0, float(width_), float(height_)};
  // The crop is left out while a new frame is being drawn, since the frame is placed over the
  // whole picture.
  if (!uncropped && edits.Cropped && !edits.Crop.Empty()) g.Base = edits.Crop;
  g.RotateFlip = edits.RotateFlip & 7;
  g.Scale = scale > 0 ? scale : 1;
  // An odd value means a quarter turn, which swaps the output's width and height.
  const bool swaps = (g.RotateFlip & 1) != 0;
  const double tw = swaps ? g.Base.Height() : g.Base.Width(), th = swaps ? g.Base.Width() : g.Base.Height();
  // At least one pixel remains on each side, so a tiny scale cannot give an empty output or a
  // division by zero later.
  g.FullWidth = std::max(1, int(std::lround(tw * g.Scale)));
  g.FullHeight = std::max(1, int(std::lround(th * g.Scale)));
  return g;
}

TOutputGeometry TPictureDocument::FitGeometry(const TEdits& edits, bool uncropped, int width, int height) const {
  const TOutputGeometry unit = Geometry(edits, uncropped, 1);
  // The tighter side decides: 4000 x 3000 into 800 x 800 gives min(0.2, 0.267) = 0.2, so the
  // output is 800 x 600.
  const double scale = std::min(double(std::max(1, width)) / unit.FullWidth,
                                double(std::max(1, height)) / unit.FullHeight);
  return Geometry(edits, uncropped, scale);
}

// Finds the smallest kept copy that is wide enough, or reads a new one. The pointer leads into
// proxies_ and may dangle after the next call, so use it before calling Proxy or Levels again.
const TPicture* TPictureDocument::Proxy(double scale) {
  if (!IsOpen()) return nullptr;
  const TPicture* best = nullptr;
  for (const TPicture& p : proxies_)
    if (double(p.Width) >= width_ * scale - 0.5 && (!best || p.Width < best->Width)) best = &p;
  if (best) return best;
  const bool full = scale >= 1;
  TPicture picture = ReadPicture(path_, full ? 0 : int(std::ceil(width_ * scale)),
                                 full ? 0 : int(std::ceil(height_ * scale)));
  if (picture.Empty()) return nullptr;
  // At most three copies are held, and the one read longest ago makes room.
  if (proxies_.size() >= 3) proxies_.erase(proxies_.begin());
  proxies_.push_back(std::move(picture));
  return &proxies_.back();
}

namespace {

// The output part (x, y) w x h sampled from a copy of the source scaled by
// ratio (its pixels per source pixel); nearest pixels when the copy is at
// the output's scale, otherwise bilinear.
void Sample(const TPicture& src, double ratio, const TOutputGeometry& g, int x0, int y0, TPicture& out) {
  double ox = 0, oy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  // The mapping is linear, so three pixel centres are enough: their differences are the steps in
  // the copy for one output pixel right and one down, turns and flips included.
  g.ToSource(x0 + 0.5, y0 + 0.5, ox, oy);
  g.ToSource(x0 + 1.5, y0 + 0.5, ax, ay);
  g.ToSource(x0 + 0.5, y0 + 1.5, bx, by);
  const double dxx = (ax - ox) * ratio, dxy = (ay - oy) * ratio, dyx = (bx - ox) * ratio, dyy = (by - oy) * ratio;
  ox *= ratio, oy *= ratio;
  const bool nearest = std::abs(g.Scale - ratio) < 1e-9;
  const int maxX = src.Width - 1, maxY = src.Height - 1;
  for (int y = 0; y < out.Height; ++y) {
    std::uint32_t* row = &out.Pixels[std::size_t(y) * std::size_t(out.Width)];
    double px = ox + dyx * y, py = oy + dyy * y;
    for (int x = 0; x < out.Width; ++x, px += dxx, py += dxy) {
      if (nearest) {
        row[x] = src.At(std::clamp(int(std::floor(px)), 0, maxX), std::clamp(int(std::floor(py)), 0, maxY));
        continue;
      }
      // Sample positions count from pixel edges, while blending needs distances from pixel
      // centres. Position 10.5 is the centre of pixel 10 and becomes exactly 10.
      const double fx = std::clamp(px - 0.5, 0.0, double(maxX)), fy = std::clamp(py - 0.5, 0.0, double(maxY));
      const int ix = int(fx), iy = int(fy);
      const int jx = std::min(ix + 1, maxX), jy = std::min(iy + 1, maxY);
      const unsigned wx = unsigned((fx - ix) * 256), wy = unsigned((fy - iy) * 256);
      const std::uint32_t p00 = src.At(ix, iy), p10 = src.At(jx, iy), p01 = src.At(ix, jy), p11 = src.At(jx, jy);
      std::uint32_t v = 0;
      for (int c = 0; c < 32; c += 8) {
        const unsigned a = (p00 >> c) & 0xFF, b = (p10 >> c) & 0xFF, d = (p01 >> c) & 0xFF, e = (p11 >> c) & 0xFF;
        const unsigned top = a * (256 - wx) + b * wx, bottom = d * (256 - wx) + e * wx;
        // The weights are in 256ths on both axes, so the sum is scaled by 65536. With a = 100, b =
        // 200, wx = 64 and wy = 0, top is 32000 and the result is 125.
        v |= ((top * (256 - wy) + bottom * wy) >> 16) << c;
      }
      row[x] = v;
    }
  }
}

// The pixels before the filters: the source (or the fill) and the red eyes.
void DrawBase(const TEdits& edits, const TPicture* src, double ratio, const TOutputGeometry& g, int x0, int y0,
              TPicture& out) {
  // A fill replaces the picture, so neither the source nor the red-eye regions are drawn. It gets
  // the full size and the part's origin so that parts line up.
  if (edits.Filled) {
    filters::FillBlank(edits.Fill, out.Buffer(), {g.FullWidth, g.FullHeight, x0, y0});
    return;
  }
  if (src) Sample(*src, ratio, g, x0, y0, out);
  for (const TRegion& r : edits.RedEyes) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    g.FromSource(r.Left, r.Top, ax, ay);
    g.FromSource(r.Right, r.Bottom, bx, by);
    // Rounded in whole-picture coordinates before the part's origin is taken off, so a region
    // falls on the same pixels whichever part or band is drawn.
    filters::CorrectRedEye(out.Buffer(), std::round(std::min(ax, bx)) - x0, std::round(std::min(ay, by)) - y0,
                           std::round(std::max(ax, bx)) - x0, std::round(std::max(ay, by)) - y0);
  }
}

// Serves as a cache key: switching a filter on or off leaves the unfiltered pixels, and so the
// key, unchanged.
TEdits WithoutFilters(const TEdits& edits) {
  TEdits e = edits;
  for (TFilterState& f : e.Filters) f.On = false;
  return e;
}

TPicture CutOut(const TPicture& from, int dx, int dy, int w, int h) {
  if (dx == 0 && dy == 0 && w == from.Width && h == from.Height) return from;
  TPicture out(w, h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out.Pixels[std::size_t(y) * std::size_t(w)],
                &from.Pixels[std::size_t(y + dy) * std::size_t(from.Width) + std::size_t(dx)], std::size_t(w) * 4);
  return out;
}

}  // namespace

filters::TAutoLevels TPictureDocument::Levels(const TEdits& edits) {
  if (!edits.Filters[std::size_t(filters::TFilterId::AutoAdjust)].On) return {};
  const TEdits key = WithoutFilters(edits);
  if (levels_ && levels_->first == key) return levels_->second;
  // A small render of the same edits, so previews and saves stretch alike.
  const TOutputGeometry g = FitGeometry(key, false, 512, 512);
  TPicture small(g.FullWidth, g.FullHeight);
  // Measured on the picture before the filters, with crop, turn and red eyes applied.
  const TPicture* proxy = Proxy(g.Scale);
  DrawBase(key, proxy, proxy ? double(proxy->Width) / width_ : 1, g, 0, 0, small);
  levels_.emplace(key, filters::MeasureAutoLevels(small.Buffer()));
  return levels_->second;
}

TPicture TPictureDocument::RenderPart(const TEdits& edits, const TOutputGeometry& g, int x, int y, int w, int h) {
  x = std::clamp(x, 0, g.FullWidth), y = std::clamp(y, 0, g.FullHeight);
  w = std::clamp(w, 0, g.FullWidth - x), h = std::clamp(h, 0, g.FullHeight - y);
  if (!IsOpen() || w <= 0 || h <= 0) return {};
  const filters::TFilterGeometry whole{g.FullWidth, g.FullHeight, 0, 0};
  // Filters may read neighbouring pixels, so the part is drawn larger by their margin and trimmed
  // afterwards. With margin 5, x = 100 and w = 200, columns 95 to 305 are drawn and CutOut starts
  // at 5.
  const int margin = filters::TotalMargin(edits.Filters, whole);
  const int ex0 = std::max(0, x - margin), ey0 = std::max(0, y - margin);
  const int ex1 = std::min(g.FullWidth, x + w + margin), ey1 = std::min(g.FullHeight, y + h + margin);
  TBaseKey key{WithoutFilters(edits), g.Base, g.RotateFlip, g.Scale, ex0, ey0, ex1 - ex0, ey1 - ey0};
  if (!base_ || !(base_->first == key)) {
    TPicture base(ex1 - ex0, ey1 - ey0);
    const TPicture* proxy = edits.Filled ? nullptr : Proxy(g.Scale);
    DrawBase(edits, proxy, proxy ? double(proxy->Width) / width_ : 1, g, ex0, ey0, base);
    base_.emplace(std::move(key), std::move(base));
  }
  const filters::TAutoLevels levels = Levels(edits);
  // Works on a copy, because the filters change pixels in place and the cached base must stay
  // unfiltered for the next call.
  TPicture part = base_->second;
  filters::ApplyFilters(edits.Filters, part.Buffer(), {g.FullWidth, g.FullHeight, ex0, ey0}, &levels);
  return CutOut(part, x - ex0, y - ey0, w, h);
}

TPicture TPictureDocument::RenderFull(const TEdits& edits) {
  if (!IsOpen()) return {};
  TPicture source;
  if (!edits.Filled) {
    source = ReadPicture(path_);
    if (source.Empty()) return {};
  }
  // Computed before the threads start, since Levels changes the caches without a lock. The bands
  // then share the result read-only.
  const filters::TAutoLevels levels = Levels(edits);
  const TOutputGeometry g = Geometry(edits, false, 1);
  TPicture out(g.FullWidth, g.FullHeight);
  const filters::TFilterGeometry whole{g.FullWidth, g.FullHeight, 0, 0};
  const int margin = filters::TotalMargin(edits.Filters, whole);
  // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into one
  // thread.
  const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  // Aims at four bands per thread, so that a slow band does not hold up the rest. With 3000 rows
  // and 8 threads a band has 94 rows, which makes 32 bands.
  const int bandHeight = std::max(32, (g.FullHeight + threads * 4 - 1) / (threads * 4));
  const int bands = (g.FullHeight + bandHeight - 1) / bandHeight;
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter hands each band to one thread. Bands cover separate rows of out, so
    // writing them needs no lock.
    for (int band = next++; band < bands; band = next++) {
      const int y0 = band * bandHeight, y1 = std::min(g.FullHeight, y0 + bandHeight);
      const int ey0 = std::max(0, y0 - margin), ey1 = std::min(g.FullHeight, y1 + margin);
      TPicture part(g.FullWidth, ey1 - ey0);
      DrawBase(edits, edits.Filled ? nullptr : &source, 1, g, 0, ey0, part);
      filters::ApplyFilters(edits.Filters, part.Buffer(), {g.FullWidth, g.FullHeight, 0, ey0}, &levels);
      std::memcpy(&out.Pixels[std::size_t(y0) * std::size_t(g.FullWidth)],
                  &part.Pixels[std::size_t(y0 - ey0) * std::size_t(g.FullWidth)],
                  std::size_t(y1 - y0) * std::size_t(g.FullWidth) * 4);
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread takes bands as well.
  for (int i = 1; i < std::min(threads, bands); ++i) pool.emplace_back(work);
  work();
  // The threads use this function's locals by reference, so all must finish before it returns.
  for (std::thread& t : pool) t.join();
  return out;
}

}  // namespace pe
