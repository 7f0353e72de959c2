#pragma once
// The photo (thumbnail) view: a list of files or in-memory pictures shown as
// square cells with a picture each, built lazily by the list's thumbnail
// worker (ThumbThread.h) from our shell's pictures (ShellExtractThumb.h).
//
// This header holds the parts of the view that stand on their own:
// - the photo data of an item (file, sizes, times, owner values, thumbnail
//   state) and the nine sort keys over it: 64-bit file sizes, comparisons
//   that never subtract, and the shuffle key as one random permutation
//   (a comparison that answers at random is no order a sort may use);
// - the thumbnail cell: a cairo image surface of the cell size, prepared
//   with background and frame, into which a picture is drawn fitted (scaled
//   down with its shape kept, never enlarged, centred horizontally, at the
//   top); drawing a file into a cell (its picture, else its kind icon, else
//   failed), with a replaceable probe that tells a file in use by another
//   program (Linux has no share locks: the default probe only opens it);
// - where an item dragged within the view lands;
// - the folder scan behind LoadFromFolder, which asks its caller after every
//   file whether to go on (the caller pumps messages there, and a list that
//   was cleared or a view that was closed meanwhile ends the scan).
//
// Threads: a cell belongs to one thread at a time (the worker while it
// builds, the main thread during build events); the sort and the scan run
// in the main thread; the probe may be called from workers.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Common/VCLComponents/KXControls/ShellExtractThumb.h"
#include "Common/VCLComponents/KXControls/ThumbThread.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Types.h"

// ---- Enumerations ---------------------------------------------------------------------------
enum TKXViewStyle { kxwIcon, kxwSmallIcon, kxwList, kxwReport, kxwThumbnail };
enum TThumbnailSize { ts40x30, ts80x60, ts120x90, ts160x120, ts320x240, tsCustom };
using TThumbQuality = int;    // 0..7, the interpolation modes of our GDI+
using TKXPhotoSortKey = int;  // 0..8, see ComparePhotoItems

// The edge of a square cell of a standard size (0 for tsCustom).
int ThumbCellEdge(TThumbnailSize size);

// ---- Photo data of an item ------------------------------------------------------------------
struct TPhotoItemData {
  Int64 UserValue = 0;    // owner's value; key 1
  Integer ScanIndex = 0;  // position in the folder scan that added it; key 0
  Int64 FileSize = 0;     // bytes; key 3
  UnicodeString FileExt;  // lower case, without the dot; key 5
  UnicodeString FileName;
  TDateTime FileTime = 0;   // local time of the last write; key 4
  TDateTime DateTaken = 0;  // 0 when unknown; key 6 (else FileTime)
  Word FileAttr = 0;
  Integer UserTag = 0;  // owner's value; key 7
  bool ThumbPending = false;
  bool ThumbDone = false;
  bool ThumbFailed = false;

  // Ignored when equal to the current name ignoring case; else stores it
  // and works out FileExt.
  void SetFileName(const UnicodeString& name);
  // Size, attributes and local last-write time of FileName; false when the
  // name is empty or the file is not found.
  bool ReadFileInfo();
};

// The sort keys: 0 ScanIndex, 1 UserValue, 2 (and any other value) the
// caption, 3 FileSize, 4 FileTime, 5 FileExt, 6 DateTaken or FileTime, 7
// UserTag. Key 8 shuffles and never reaches a comparison (ShuffledOrder).
// <0, 0, >0; negated when descending.
int ComparePhotoItems(const TPhotoItemData& a, const UnicodeString& captionA, const TPhotoItemData& b,
                      const UnicodeString& captionB, TKXPhotoSortKey key, bool ascending);
constexpr TKXPhotoSortKey PhotoSortShuffle = 8;
// A random permutation of 0..count-1 (each order equally likely).
std::vector<int> ShuffledOrder(int count, std::mt19937& random);

// ---- Reordering by dragging ------------------------------------------------------------------
// Where a single item dragged from index from lands when it is dropped before
// the item at insertBefore (count: the end; -1: no place, also the end), in a
// list of count items: the index it has after the move. Dropping it just
// before or just after itself leaves it where it is.
int PhotoReorderTarget(int from, int insertBefore, int count);

// ---- The thumbnail cell ---------------------------------------------------------------------
// How cells look: size (frame included), background, the one-pixel frame and
// the margins inside it.
struct TThumbCellLook {
  int Width = 42;
  int Height = 42;
  TColor Color = clWindow;
  bool Border = true;
  TColor BorderColor = static_cast<TColor>(0x00EED4CA);
  TRect Margins{0, 0, 0, 0};
};

// The rectangle a picture of width x height takes in box: scaled down with its
// shape kept when larger in either direction, never enlarged, centred
// horizontally, at the top.
TRect CalcThumbFitRect(int width, int height, const TRect& box);

class TThumbCell {
public:
  TThumbCell(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The cairo image surface (ARGB32) holding the cell.
  cairo_surface_t* Surface() const { return surface_.get(); }
  // Fills the cell with the background and the frame; returns the rectangle
  // inside the frame (the margins are the caller's, after the build event).
  TRect Prepare(const TThumbCellLook& look);
  // Draws the picture fitted into rect (CalcThumbFitRect).
  void DrawPicture(const TShellThumb& picture, const TRect& rect, TThumbQuality quality);
  // The cell's pixel at (x, y) as 0xAARRGGBB.
  std::uint32_t PixelAt(int x, int y) const;

private:
  int width_;
  int height_;
  CairoSurfacePtr surface_;
};

// ---- Drawing a file into a cell -------------------------------------------------------------
enum class TThumbFileResult {
  Drawn,   // its picture, or its kind icon
  Failed,  // missing, or no picture and no icon: the error picture is shown
  InUse,   // another program holds it: nothing drawn, tried again later
};
// True when the file can be opened for reading now.
using TThumbOpenProbe = std::function<bool(const UnicodeString& fileName)>;
// Replaces the probe (nil: the default, which opens the file for reading).
void SetThumbOpenProbe(TThumbOpenProbe probe);
bool ThumbFileCanBeOpened(const UnicodeString& fileName);

// The file's picture (our shell's thumbnail of rect's size), else its kind
// icon at max(w, h), drawn fitted into rect of the cell.
TThumbFileResult DrawFileThumb(TThumbCell& cell, const UnicodeString& fileName, const TRect& rect,
                               TThumbQuality quality);

// ---- Building thumbnails ----------------------------------------------------------------------
// An item as the builder sees it (the view's photo item).
class IPhotoThumbItem {
public:
  virtual ~IPhotoThumbItem() = default;
  virtual TPhotoItemData& Photo() = 0;
  // The item's slot in the thumbnail image list (-1 none, 0 the error image).
  virtual int ThumbImageIndex() const = 0;
  virtual void SetThumbImageIndex(int value) = 0;
  // An in-memory picture shown instead of a file; nil for none.
  virtual const TShellThumb* Graphic() const = 0;
};

// Called in the main thread before a cell's content is drawn (the owner may
// draw itself and switch defaultDraw off, or change the rectangle) and after.
// The item may be a temporary one while the reserved images are made.
using TBeforeBuildThumbEvent =
    std::function<void(IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw)>;
using TAfterBuildThumbEvent = std::function<void(IPhotoThumbItem* item, TCanvas* canvas, const TRect& rect)>;

// Builds thumbnails into the cells of a thumbnail image list. The image
// list holds the error picture as image 0 and a blank cell as image 1 (both
// made when the first thumbnail is stored into an empty list); an item with
// a slot of its own (2 and up) has it replaced, any other item gets a new
// slot appended.
//
// Build runs in the worker (steps that touch the item, the image list or the
// events go through the worker's Sync) or, without a worker, all in the main
// thread. One cell serves every build.
class TPhotoThumbBuilder {
public:
  explicit TPhotoThumbBuilder(TCustomImageList* images);
  ~TPhotoThumbBuilder();

  TThumbCellLook Look;
  TThumbQuality Quality = 0;
  TBeforeBuildThumbEvent OnBeforeBuildThumb;
  TAfterBuildThumbEvent OnAfterBuildThumb;

  // In the thumbnail style: the item has no slot and something to show, or
  // has a slot whose last build did not finish (not failed) and its file or
  // picture is there. Main thread.
  bool NeedsThumb(IPhotoThumbItem& item) const;
  // Builds the item when it needs it; the item's slot afterwards.
  int Build(IPhotoThumbItem& item, TThumbThread* worker);
  // Makes images 0 and 1 when the image list is empty. Main thread.
  void MakeReservedImages();

private:
  void Step(TThumbThread* worker, const TThreadMethod& step);
  // Main thread: the events with a canvas over the cell.
  void BeforeEvent(TThumbCell& cell, IPhotoThumbItem* item, TRect& rect, bool& defaultDraw);
  void AfterEvent(TThumbCell& cell, IPhotoThumbItem* item, const TRect& rect);
  // Main thread: the cell into the item's slot.
  void StoreCell(IPhotoThumbItem& item);
  int AddCell(TThumbCell& cell);

  TCustomImageList* images_;
  std::unique_ptr<TThumbCell> cell_;
};

// ---- Scanning a folder ----------------------------------------------------------------------
struct TScannedFile {
  UnicodeString Path;
  Int64 Size = 0;
  TDateTime Time = 0;  // local last-write time
  Word Attr = 0;
};
// Every file of folder (in the order the file system gives; read-only,
// hidden and archive files, no folders) that accept takes is handed to add
// with its index among the accepted ones; keepGoing is asked after every
// file, and false ends the scan there. Returns the number added.
int ScanPhotoFolder(const UnicodeString& folder, const std::function<bool(const UnicodeString& path)>& accept,
                    const std::function<void(const TScannedFile& file, int scanIndex)>& add,
                    const std::function<bool()>& keepGoing);
