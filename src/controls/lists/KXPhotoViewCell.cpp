// The thumbnail cell and drawing a file into it.
// First: the system's headers below define macros that clash with names of
// the platform's headers it includes.
#include "controls/lists/KXPhotoView.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/vcl/Canvas.h"

namespace {

// Guards the shared probe: SetThumbOpenProbe may replace it while a worker thread is copying it in
// ThumbFileCanBeOpened.
std::mutex probeMutex;
// Hands out a reference, so hold probeMutex for as long as the result is used.
TThumbOpenProbe& Probe() {
  static TThumbOpenProbe* probe = new TThumbOpenProbe;  // never destroyed: workers may outlive static destruction
  return *probe;
}

void SetColour(cairo_t* cr, TColor colour) {
  const COLORREF rgb = ColorToRGB(colour);
  // COLORREF keeps red in the low byte: 0x000080FF gives red 1.0, green about 0.5 and blue 0.
  cairo_set_source_rgb(cr, (rgb & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, ((rgb >> 16) & 255) / 255.0);
}

cairo_filter_t FilterOf(TThumbQuality quality) {
  switch (quality) {
    case 5:  // nearest neighbour
      return CAIRO_FILTER_NEAREST;
    case 1:  // low quality
    case 3:  // bilinear
      return CAIRO_FILTER_BILINEAR;
    default:
      return CAIRO_FILTER_GOOD;
  }
}

}  // namespace

TRect CalcThumbFitRect(int width, int height, const TRect& box) {
  const int bw = box.Width(), bh = box.Height();
  int w = width, h = height;
  FitThumbSize(width, height, bw, bh, w, h);
  // Centred across but kept at the top of the box: a 60 by 40 result in a box 100 wide starts 20
  // pixels in, with the spare height left below.
  const int left = box.Left + (bw - w) / 2;
  return TRect(left, box.Top, left + w, box.Top + h);
}

TThumbCell::TThumbCell(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)) {}

TRect TThumbCell::Prepare(const TThumbCellLook& look) {
  cairo_t* cr = cairo_create(surface_.get());
  // SOURCE replaces the old pixels instead of blending over them, so a reused cell keeps nothing
  // of the previous picture.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  TRect rect(0, 0, width_, height_);
  // The border is what the inner fill leaves uncovered: a 100 by 80 cell returns (1, 1, 99, 79).
  if (look.Border) {
    SetColour(cr, look.BorderColor);
    cairo_paint(cr);
    rect = TRect(1, 1, width_ - 1, height_ - 1);
  }
  SetColour(cr, look.Color);
  // With a border, a cell one pixel wide gives a width of -1, hence the clamp. The returned rect
  // stays unclamped, and DrawPicture refuses it.
  cairo_rectangle(cr, rect.Left, rect.Top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  cairo_fill(cr);
  cairo_destroy(cr);
  return rect;
}

void TThumbCell::DrawPicture(const TShellThumb& picture, const TRect& rect, TThumbQuality quality,
                             const TThumbFrame& frame) {
  if (picture.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  TRect to = CalcThumbFitRect(picture.Width, picture.Height, rect);
  if (!frame.Empty()) {
    // The frame's shape where a thumbnail made in it would stand, filled,
    // and the picture scaled (up too, as the thumbnail's maker does) into
    // its middle.
    const TRect box = CalcThumbFitRect(frame.Width, frame.Height, rect);
    cairo_t* fill = cairo_create(surface_.get());
    SetColour(fill, frame.Color);
    cairo_rectangle(fill, box.Left, box.Top, box.Width(), box.Height());
    cairo_fill(fill);
    cairo_destroy(fill);
    // The smaller ratio keeps the whole picture inside: 50 by 100 in a 120 by 90 box scales by 0.9
    // to 45 by 90, placed 37 pixels from the box's left.
    const double scale = std::min(double(box.Width()) / picture.Width, double(box.Height()) / picture.Height);
    // A very thin picture can round to 0, which cairo_scale cannot take, so each side keeps at
    // least one pixel.
    const int w = std::clamp(static_cast<int>(std::lround(picture.Width * scale)), 1, std::max(box.Width(), 1));
    const int h = std::clamp(static_cast<int>(std::lround(picture.Height * scale)), 1, std::max(box.Height(), 1));
    const int left = box.Left + (box.Width() - w) / 2, top = box.Top + (box.Height() - h) / 2;
    to = TRect(left, top, left + w, top + h);
  }
  // Wraps the picture's pixels without copying them, so the picture must outlive this surface. It
  // is only read, which is why the const_cast does no harm.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.Pixels.data())), CAIRO_FORMAT_ARGB32,
      picture.Width, picture.Height, picture.Width * 4);
  cairo_t* cr = cairo_create(surface_.get());
  cairo_rectangle(cr, to.Left, to.Top, to.Width(), to.Height());
  // Needed because of EXTEND_PAD below: without the clip, the paint would smear the picture's edge
  // pixels over the rest of the cell.
  cairo_clip(cr);
  cairo_translate(cr, to.Left, to.Top);
  cairo_scale(cr, double(to.Width()) / picture.Width, double(to.Height()) / picture.Height);
  cairo_set_source_surface(cr, source, 0, 0);
  // Filter and extend belong to the current source pattern, so they must be set after
  // cairo_set_source_surface.
  cairo_pattern_set_filter(cairo_get_source(cr), FilterOf(quality));
  // Smoothing at the edges then samples the picture's own border pixels, not transparent ones that
  // would let the background through.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
}

std::uint32_t TThumbCell::PixelAt(int x, int y) const {
  // Outside the cell the answer is 0, the same as a fully transparent pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  // The stride counts bytes, so the row is found before the cast to 32-bit pixels.
  return reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
}

void SetThumbOpenProbe(TThumbOpenProbe probe) {
  std::lock_guard lock(probeMutex);
  Probe() = std::move(probe);
}

bool ThumbFileCanBeOpened(const UnicodeString& fileName) {
  TThumbOpenProbe probe;
  {
    // Copied under the lock but called after it is released, so a slow probe holds up no other
    // thread and may itself call SetThumbOpenProbe.
    std::lock_guard lock(probeMutex);
    probe = Probe();
  }
  if (probe) return probe(fileName);
  const int fd = ::open(UTF8Encode(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TThumbFileResult DrawFileThumb(TThumbCell& cell, const UnicodeString& fileName, const TRect& rect,
                               TThumbQuality quality, const TThumbFrame& frame) {
  TShellThumb picture;
  if (GetShellThumbnail(fileName, rect.Width(), rect.Height(), quality > 1, picture)) {
    cell.DrawPicture(picture, rect, quality, frame);
    return TThumbFileResult::Drawn;
  }
  // A kind icon is no picture of the item: drawn as it is.
  if (GetShellIcon(fileName, std::max(rect.Width(), rect.Height()), picture)) {
    cell.DrawPicture(picture, rect, quality);
    return TThumbFileResult::Drawn;
  }
  // Neither a thumbnail nor an icon was found: Build then gives the item reserved image 0.
  return TThumbFileResult::Failed;
}
