// Building a photo item's thumbnail into the thumbnail image list.
#include <cairo.h>

#include <cstring>

#include "controls/lists/KXPhotoView.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/vcl/Canvas.h"

namespace {

// The item the reserved images are drawn for.
class TReservedItem : public IPhotoThumbItem {
public:
  TPhotoItemData& Photo() override { return photo_; }
  int ThumbImageIndex() const override { return index_; }
  void SetThumbImageIndex(int value) override { index_ = value; }
  const TShellThumb* Graphic() const override { return graphic_.Empty() ? nullptr : &graphic_; }
  TShellThumb& Picture() { return graphic_; }

private:
  TPhotoItemData photo_;
  int index_ = -1;
  TShellThumb graphic_;
};

TRect Shrink(const TRect& r, const TRect& margins) {
  return TRect(r.Left + margins.Left, r.Top + margins.Top, r.Right - margins.Right, r.Bottom - margins.Bottom);
}

}  // namespace

TPhotoThumbBuilder::TPhotoThumbBuilder(TCustomImageList* images) : images_(images) {}

TPhotoThumbBuilder::~TPhotoThumbBuilder() = default;

bool TPhotoThumbBuilder::NeedsThumb(IPhotoThumbItem& item) const {
  TPhotoItemData& photo = item.Photo();
  if (photo.ThumbPending) return true;
  const int index = item.ThumbImageIndex();
  if (index == -1) return OnBeforeBuildThumb || !photo.FileName.empty() || item.Graphic();
  return !photo.ThumbFailed && !photo.ThumbDone && (item.Graphic() || WideFileExists(photo.FileName));
}

void TPhotoThumbBuilder::Step(TThumbThread* worker, const TThreadMethod& step) {
  if (worker)
    worker->Sync(step);
  else
    step();
}

namespace {

// Runs draw with a canvas over the cell's pixels (main thread).
template <class Draw>
void WithCellCanvas(TThumbCell& cell, Draw&& draw) {
  cairo_surface_flush(cell.Surface());
  HDC dc = CreateSurfaceDC(cell.Surface(), POINT{0, 0}, nullptr);
  struct Release {
    HDC dc;
    ~Release() { DeleteDC(dc); }
  } release{dc};
  TCanvas canvas;
  {
    TCanvasPaintScope scope(canvas, dc);
    draw(&canvas);
  }
  cairo_surface_mark_dirty(cell.Surface());
}

}  // namespace

// The handlers are called through copies: a handler may free the view that
// holds them.
void TPhotoThumbBuilder::BeforeEvent(TThumbCell& cell, IPhotoThumbItem* item, TRect& rect, bool& defaultDraw) {
  if (const TBeforeBuildThumbEvent handler = OnBeforeBuildThumb)
    WithCellCanvas(cell, [&](TCanvas* canvas) { handler(item, canvas, rect, defaultDraw); });
}

void TPhotoThumbBuilder::AfterEvent(TThumbCell& cell, IPhotoThumbItem* item, const TRect& rect) {
  if (const TAfterBuildThumbEvent handler = OnAfterBuildThumb)
    WithCellCanvas(cell, [&](TCanvas* canvas) { handler(item, canvas, rect); });
}

namespace {

void CellToBitmap(TThumbCell& cell, TBitmap& bitmap) {
  cairo_surface_t* surface = cell.Surface();
  cairo_surface_flush(surface);
  const int w = cell.Width(), h = cell.Height();
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(w, h);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) std::memcpy(bitmap.ScanLine(y), data + static_cast<ptrdiff_t>(y) * stride, w * 4u);
}

}  // namespace

int TPhotoThumbBuilder::AddCell(TThumbCell& cell) {
  TBitmap bitmap;
  CellToBitmap(cell, bitmap);
  return images_->Add(&bitmap, nullptr);
}

void TPhotoThumbBuilder::MakeReservedImages() {
  if (!images_ || images_->Count() > 0 || images_->Width() <= 0 || images_->Height() <= 0) return;
  TThumbCell cell(images_->Width(), images_->Height());
  // The error picture, drawn like any picture through a temporary item, so
  // that both build events see it.
  TReservedItem error;
  GetPhotoErrorImage(error.Picture());
  for (TReservedItem* item : {&error, static_cast<TReservedItem*>(nullptr)}) {
    TReservedItem blank;
    TReservedItem* it = item ? item : &blank;
    TRect rect = cell.Prepare(Look);
    bool defaultDraw = true;
    BeforeEvent(cell, it, rect, defaultDraw);
    rect = Shrink(rect, Look.Margins);
    if (defaultDraw && it->Graphic()) cell.DrawPicture(*it->Graphic(), rect, Quality);
    AfterEvent(cell, it, rect);
    AddCell(cell);
  }
}

void TPhotoThumbBuilder::StoreCell(IPhotoThumbItem& item) {
  MakeReservedImages();
  const int index = item.ThumbImageIndex();
  if (index >= 2 && index < images_->Count()) {
    TBitmap bitmap;
    CellToBitmap(*cell_, bitmap);
    images_->Replace(index, &bitmap, nullptr);
  } else {
    item.SetThumbImageIndex(AddCell(*cell_));
  }
}

std::optional<TPhotoThumbJob> TPhotoThumbBuilder::MakeJob(IPhotoThumbItem& item) {
  if (!images_ || images_->Width() <= 0 || images_->Height() <= 0 || !NeedsThumb(item)) return std::nullopt;
  TPhotoThumbJob job;
  job.File = item.Photo().FileName;
  if (const TShellThumb* g = item.Graphic()) job.Graphic = *g;
  job.Look = Look;
  job.Look.Width = images_->Width();
  job.Look.Height = images_->Height();
  job.Quality = Quality;
  job.Before = static_cast<bool>(OnBeforeBuildThumb);
  job.After = static_cast<bool>(OnAfterBuildThumb);
  return job;
}

int TPhotoThumbBuilder::Build(IPhotoThumbItem& item, TThumbThread* worker, const TPhotoThumbJob* made) {
  // What the worker needs, read in the main thread (unless the caller
  // read it when it asked for the build).
  std::optional<TPhotoThumbJob> read;
  if (!made) {
    Step(worker, [&] { read = MakeJob(item); });
    if (!read) {
      int index = -1;
      Step(worker, [&] { index = item.ThumbImageIndex(); });
      return index;
    }
    made = &*read;
  }
  const TPhotoThumbJob& job = *made;
  const UnicodeString& file = job.File;
  const std::optional<TShellThumb>& graphic = job.Graphic;
  const TThumbCellLook& look = job.Look;
  const TThumbQuality quality = job.Quality;
  const bool before = job.Before, after = job.After;
  // The cell is the worker's while it builds (and the main thread's during
  // the steps, while the worker waits).
  if (!cell_ || cell_->Width() != look.Width || cell_->Height() != look.Height)
    cell_ = std::make_shared<TThumbCell>(look.Width, look.Height);
  // Held here too: an owner may free the view (and this builder) in a build
  // event; the step's end and the stopped build then touch only this.
  const std::shared_ptr<TThumbCell> cell = cell_;
  bool done = false, failed = false;
  try {
    const bool isFile = !graphic && !file.empty();
    if (isFile && !WideFileExists(file)) {
      failed = true;
    } else if (isFile && !ThumbFileCanBeOpened(file)) {
      // Held by another program: an empty cell for now, built again on
      // its next paint.
      cell->Prepare(look);
    } else {
      TRect rect = cell->Prepare(look);
      bool defaultDraw = true;
      if (before) Step(worker, [&] { BeforeEvent(*cell, &item, rect, defaultDraw); });
      rect = Shrink(rect, look.Margins);
      if (!isFile) {
        done = !defaultDraw;
        if (defaultDraw && graphic) {
          cell->DrawPicture(*graphic, rect, quality, look.Frame);
          done = true;
        }
      } else if (defaultDraw) {
        const TThumbFileResult result = DrawFileThumb(*cell, file, rect, quality, look.Frame);
        failed = result == TThumbFileResult::Failed;
        done = result == TThumbFileResult::Drawn;
      }
      if (after) Step(worker, [&] { AfterEvent(*cell, &item, rect); });
    }
  } catch (const EThumbBuildStopped&) {
    throw;
  } catch (...) {
    // The cell could not be made: the error image.
    Step(worker, [&] {
      TPhotoItemData& photo = item.Photo();
      photo.ThumbPending = photo.ThumbDone = false;
      MakeReservedImages();
      item.SetThumbImageIndex(0);
    });
    return 0;
  }
  int index = -1;
  Step(worker, [&] {
    if (images_->Width() != look.Width || images_->Height() != look.Height) {
      // The cells changed size meanwhile: built again on the next paint.
      index = item.ThumbImageIndex();
      return;
    }
    TPhotoItemData& photo = item.Photo();
    photo.ThumbDone = done;
    photo.ThumbFailed = failed;
    try {
      if (failed) {
        MakeReservedImages();
        if (item.ThumbImageIndex() != 0) item.SetThumbImageIndex(0);
      } else {
        StoreCell(item);
      }
    } catch (const Exception&) {
      item.SetThumbImageIndex(0);
    }
    photo.ThumbPending = item.ThumbImageIndex() == -1;
    index = item.ThumbImageIndex();
  });
  return index;
}
