#pragma once
// The picture-editing library's open picture: the untouched source and the
// list of edits over it, with the undo history, and how the edited picture
// is drawn: a part of it at any scale from a reduced copy of the source
// (previews), or the whole at full size in bands on worker threads (saves).
//
// The edited picture is made in this order: the source upright, cropped
// (rectangle in source pixels), red eyes corrected (regions in source
// pixels), turned and flipped; then the automatic repair, the colour
// adjustment (hue, saturation, lightness; contrast) and the filters the
// user chose, in the pixel module's order. A blank slide's fill replaces
// the source's pixels.
//
// Main thread only; a full-size render runs its bands on threads it joins.
#include <array>
#include <optional>
#include <vector>

#include "companions/PictureEdit/PictureSource.h"
#include "filters/PhotoFilters.h"

namespace pe {

// A rectangle in source pixels (right and bottom excluded).
struct TRectF {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool operator==(const TRectF&) const = default;
};

struct TRegion {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRegion&) const = default;
};

using TFilterState = filters::TFilterSetting;

struct TEdits {
  int CropType = 0;  // 0 none, 1 16:9, 2 4:3, 3 free
  bool Cropped = false;
  TRectF Crop;
  int RotateFlip = 0;
  std::vector<TRegion> RedEyes;
  filters::TFilterSettings Filters = filters::DefaultFilterSettings();
  bool Filled = false;
  filters::TFill Fill;
  bool operator==(const TEdits&) const = default;
};

// Where the output's pixels come from: the shown picture of bw x bh source
// pixels (the crop, or the whole source, turned) at Scale output pixels per
// source pixel.
struct TOutputGeometry {
  TRectF Base;        // source rectangle shown (unturned)
  int RotateFlip = 0;
  double Scale = 1;
  int FullWidth = 0, FullHeight = 0;  // the whole shown picture in output pixels
  // Output pixel (x, y) centre to source pixels, and back.
  void ToSource(double x, double y, double& sx, double& sy) const;
  void FromSource(double sx, double sy, double& x, double& y) const;
};

class TPictureDocument {
public:
  TPictureDocument() { Close(); }
  // False (nothing open) when the file cannot be read.
  bool Open(const UnicodeString& path);
  void Close();
  bool IsOpen() const { return width_ > 0; }
  const UnicodeString& Path() const { return path_; }
  // The upright source's size.
  int Width() const { return width_; }
  int Height() const { return height_; }

  const TEdits& Edits() const { return edits_; }
  // Changes the edits without an undo step (marking in progress).
  TEdits& Live() { return edits_; }
  // Makes the current edits an undo step (nothing when unchanged).
  void Commit();
  // Drops live changes since the last step.
  void Revert() { edits_ = history_[index_]; }
  bool CanUndo() const { return index_ > 0; }
  bool CanRedo() const { return index_ + 1 < history_.size(); }
  bool Undo();
  bool Redo();

  // The shown picture of the edits: cropped unless uncropped is asked for.
  TOutputGeometry Geometry(const TEdits& edits, bool uncropped, double scale) const;
  // Geometry at the scale whose whole picture fits width x height.
  TOutputGeometry FitGeometry(const TEdits& edits, bool uncropped, int width, int height) const;

  // The part (x, y, w, h) of the output, edits applied. Previews: reduced
  // copies of the source at about the output's scale, the pixels before
  // the filters cached for the next call with the same geometry.
  TPicture RenderPart(const TEdits& edits, const TOutputGeometry& g, int x, int y, int w, int h);
  // The whole output at full size (scale 1), in bands on worker threads.
  // Empty when the source cannot be read.
  TPicture RenderFull(const TEdits& edits);

private:
  UnicodeString path_;
  int width_ = 0, height_ = 0;
  TEdits edits_;
  std::vector<TEdits> history_;
  std::size_t index_ = 0;

  // Reduced copies of the source, smallest first.
  std::vector<TPicture> proxies_;
  const TPicture* Proxy(double scale);
  // The automatic repair's levels, measured on a small render of the edits.
  std::optional<std::pair<TEdits, filters::TAutoLevels>> levels_;
  filters::TAutoLevels Levels(const TEdits& edits);

  struct TBaseKey {
    TEdits Geometric;  // the edits without filters
    TRectF Base;
    int RotateFlip = 0;
    double Scale = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TBaseKey&) const = default;
  };
  std::optional<std::pair<TBaseKey, TPicture>> base_;
};

}  // namespace pe
