#pragma once
// The photo (thumbnail) view: a list of files or in-memory pictures shown as
// square cells with a picture each, built lazily by the list's thumbnail
// worker (ThumbThread.h) from our shell's pictures (ShellExtractThumb.h).
//
// TKXCustomPhotoView is a skinned list view (KXComCtrls.h) whose items are
// TKXPhotoItem objects held by a TKXPhotoList; besides the list view's four
// styles it has the thumbnail style (the list view's icon style with the
// thumbnail image list). Its items ask for their thumbnails when the view
// first paints them; the list's worker builds them (last painted first) and
// the view repaints once per line of built cells. Main thread, but for the
// worker's steps as ThumbThread.h describes.
//
// The parts of the view that stand on their own:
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
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "controls/lists/KXComCtrls.h"
#include "controls/lists/ShellExtractThumb.h"
#include "controls/lists/ThumbThread.h"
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
// The shape the thumbnails a list shows are made in elsewhere: their size and
// the colour around a picture of another shape. A list given one draws every
// picture as such a thumbnail shows it (the shape fitted into the cell,
// filled, the picture scaled into its middle), so a picture standing in for
// a thumbnail not made yet looks like the thumbnail; a thumbnail of that
// shape is drawn as without it. Empty (the default): pictures are drawn as
// they are.
struct TThumbFrame {
  int Width = 0;
  int Height = 0;
  TColor Color = clBlack;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const TThumbFrame&) const = default;
};

// How cells look: size (frame included), background, the one-pixel frame,
// the margins inside it and the shape pictures are shown in.
struct TThumbCellLook {
  int Width = 42;
  int Height = 42;
  TColor Color = clWindow;
  bool Border = true;
  TColor BorderColor = static_cast<TColor>(0x00EED4CA);
  TRect Margins{0, 0, 0, 0};
  TThumbFrame Frame;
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
  // Draws the picture fitted into rect (CalcThumbFitRect), or, with a
  // frame, in the middle of the frame's shape fitted into rect.
  void DrawPicture(const TShellThumb& picture, const TRect& rect, TThumbQuality quality,
                   const TThumbFrame& frame = {});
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

// The file's picture (our shell's thumbnail of rect's size; in the frame's
// shape when one is given), else its kind icon at max(w, h), drawn fitted
// into rect of the cell.
TThumbFileResult DrawFileThumb(TThumbCell& cell, const UnicodeString& fileName, const TRect& rect,
                               TThumbQuality quality, const TThumbFrame& frame = {});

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

// What a build needs of its item and the view, read in the main thread.
struct TPhotoThumbJob {
  UnicodeString File;
  std::optional<TShellThumb> Graphic;
  TThumbCellLook Look;  // of the image list's cell size
  TThumbQuality Quality = 0;
  bool Before = false;  // build events to run
  bool After = false;
};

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
  // Main thread: what a build of the item needs; none when it needs no build.
  std::optional<TPhotoThumbJob> MakeJob(IPhotoThumbItem& item);
  // Builds the item when it needs it; the item's slot afterwards. job: read
  // when the build was asked for (the worker then goes to the main thread
  // only to store the cell and for the build events); nil: read now.
  int Build(IPhotoThumbItem& item, TThumbThread* worker, const TPhotoThumbJob* job = nullptr);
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
  std::shared_ptr<TThumbCell> cell_;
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

// ---- The view -------------------------------------------------------------------------------
class TKXCustomPhotoView;
class TKXPhotoList;

// A photo item: a list item with its photo data; its ImageIndex is its
// thumbnail's slot.
class TKXPhotoItem : public TKXListItem, public TPhotoItemData, public IPhotoThumbItem {
  LUMIVO_CLASS(TKXPhotoItem, TKXListItem)

public:
  explicit TKXPhotoItem(TListItems* owner);
  TKXPhotoList* PhotoList() const;
  // An in-memory picture shown instead of a file (a copy is kept; an empty
  // one clears it).
  void SetGraphic(const TShellThumb& picture);
  // Builds the thumbnail again on the item's next paint.
  void RebuildThumb();
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;

  // IPhotoThumbItem
  TPhotoItemData& Photo() override { return *this; }
  int ThumbImageIndex() const override { return ImageIndex(); }
  void SetThumbImageIndex(int value) override;
  const TShellThumb* Graphic() const override { return graphic_.Empty() ? nullptr : &graphic_; }

private:
  TShellThumb graphic_;
};

using TCheckAddFileEvent = std::function<bool(TObject* sender, const UnicodeString& fileName)>;
// After files were dropped on the view (each went through OnCheckAddFile
// first): where they came, in client coordinates.
using TFilesDroppedEvent = std::function<void(TObject* sender, const TPoint& point)>;

// The items of a photo view, with their thumbnail worker.
class TKXPhotoList : public TKXListItems, public IThumbOwner {
  LUMIVO_CLASS(TKXPhotoList, TKXListItems)

public:
  explicit TKXPhotoList(TKXCustomPhotoView* view);
  ~TKXPhotoList() override;

  TKXCustomPhotoView* PhotoView() const { return view_; }
  TKXPhotoItem* GetItem(int index) const { return static_cast<TKXPhotoItem*>(Item(index)); }
  TKXPhotoItem* AddFile(const UnicodeString& fileName);
  TKXPhotoItem* AddFileItem(const UnicodeString& caption, const UnicodeString& fileName);
  TKXPhotoItem* AddGraphic(const UnicodeString& caption, const TShellThumb& picture);
  // A new item at index (-1: the end); the reserved images are made first
  // when the list was empty.
  TKXPhotoItem* NewItem(int index);
  // Empties the worker's queue (the worker goes on), every image but the
  // error image and every item; a folder scan in progress ends.
  void ClearPhotos();
  // key 0..8 (see ComparePhotoItems); 8 shuffles once.
  void Sort(TKXPhotoSortKey key, bool ascending);
  // Adds the folder's files (the view's OnCheckAddFile, else the picture
  // formats); processMessages pumps the main thread's messages after every
  // file, and a Clear or the list's end meanwhile ends the scan.
  void LoadFromFolder(const UnicodeString& folder, bool processMessages);
  void QueueThumb(TKXPhotoItem* item, bool serveNext);
  // Drops the job read for a queued item (nil: every job).
  void ForgetJob(Pointer item);
  void StopThumbThread();
  TThumbThread* ThumbThread() const { return worker_; }
  TPhotoThumbBuilder& Builder() { return *builder_; }

  // IThumbOwner
  void BuildThumb(TThumbThread& worker, Pointer item) override;
  int ThumbsPerLine() override { return perLine_.load(); }
  void RedrawThumb(Pointer item) override;
  void InvalidateThumbs() override;
  void ThumbWorkerEnded(TThumbThread* worker) override;

private:
  friend class TKXCustomPhotoView;
  TKXCustomPhotoView* view_ = nullptr;
  TThumbThread* worker_ = nullptr;
  std::unique_ptr<TPhotoThumbBuilder> builder_;
  std::atomic<int> perLine_{1};
  TCriticalSection lock_;
  // The jobs of the queued items, read when they were asked for.
  std::mutex jobsMutex_;
  std::unordered_map<Pointer, TPhotoThumbJob> jobs_;
  // Ends folder scans: raised by Clear, and false once the list is gone.
  struct TScanGuard {
    int generation = 0;
    bool alive = true;
  };
  std::shared_ptr<TScanGuard> scan_ = std::make_shared<TScanGuard>();
};

class TKXCustomPhotoView : public TKXCustomListView {
  LUMIVO_CLASS(TKXCustomPhotoView, TKXCustomListView)
  LUMIVO_MESSAGES(TKXCustomPhotoView)

public:
  explicit TKXCustomPhotoView(TComponent* owner);
  ~TKXCustomPhotoView() override;

  TKXPhotoList* Items() const { return static_cast<TKXPhotoList*>(TKXCustomListView::Items()); }
  TKXViewStyle PhotoViewStyle() const { return photoStyle_; }
  void SetPhotoViewStyle(TKXViewStyle value);
  TThumbnailSize ThumbnailSize() const { return thumbSize_; }
  void SetThumbnailSize(int value);
  int CustomThumbWidth() const { return customW_; }
  void SetCustomThumbWidth(int value);
  int CustomThumbHeight() const { return customH_; }
  void SetCustomThumbHeight(int value);
  TThumbQuality ThumbQuality() const { return quality_; }
  void SetThumbQuality(int value);
  bool ThumbBorder() const { return border_; }
  void SetThumbBorder(bool value);
  TColor ThumbBorderColor() const { return borderColor_; }
  void SetThumbBorderColor(TColor value);
  const TRect& IconMargins() const { return margins_; }
  void SetIconMargins(const TRect& value);
  const TThumbFrame& PictureFrame() const { return frame_; }
  void SetPictureFrame(const TThumbFrame& value);
  int HorzSpacing() const { return horzSpacing_; }
  void SetHorzSpacing(int value);
  int VertSpacing() const { return kVertSpacing; }
  bool HideLabels() const { return hideLabels_; }
  void SetHideLabels(bool value);
  bool CanChangeOrder() const { return canChangeOrder_; }
  void SetCanChangeOrder(bool value) { canChangeOrder_ = value; }
  bool CanDragPhoto() const { return canDragPhoto_; }
  void SetCanDragPhoto(bool value) { canDragPhoto_ = value; }
  bool AcceptDropFiles() const { return acceptDropFiles_; }
  void SetAcceptDropFiles(bool value);
  // The cell's size, frame included.
  int CellWidth() const;
  int CellHeight() const;
  TCustomImageList* ThumbImages() const { return thumbImages_.get(); }
  // The selected items in index order (emptied whenever an item's state
  // changes, so a list obtained earlier does not go stale).
  const std::vector<TKXPhotoItem*>& GetSelectedList();

  TNotifyEvent OnOrderChange;
  TNotifyEvent OnSortFinished;
  TNotifyEvent OnThumbSizeChange;
  TNotifyEvent OnShowHide;
  TCheckAddFileEvent OnCheckAddFile;
  TFilesDroppedEvent OnFilesDropped;
  TBeforeBuildThumbEvent OnBeforeBuildThumb;
  TAfterBuildThumbEvent OnAfterBuildThumb;

protected:
  void CreateWnd() override;
  void Resize() override;
  void GetImageIndex(TListItem* item) override;
  TListItem* CreateListItem() override;
  TListItems* CreateListItems() override;
  void Delete(TListItem* item) override;
  void Change(TListItem* item, int change) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void DragDrop(TObject* source, int x, int y) override;
  void DoEndDrag(TObject* target, int x, int y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  friend class TKXPhotoList;
  static constexpr int kVertSpacing = 34;
  void ApplyStylesAndSpacing();
  void RebuildThumbs(bool recreate);
  void RecreateImageList();
  void UpdateLook();
  // The look changed where the cells are drawn: every built cell again.
  void RedrawBuiltThumbs();
  void WMDropFiles(TMessage& m);
  void WMDestroy(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void WMThumbRedraw(TMessage& m);
  bool IsOwnDrag(TObject* source) const;

  TKXViewStyle photoStyle_ = kxwThumbnail;
  TThumbnailSize thumbSize_ = ts40x30;
  int customW_ = 0, customH_ = 0;
  TThumbQuality quality_ = 0;
  bool border_ = true;
  TColor borderColor_ = static_cast<TColor>(0x00EED4CA);
  TRect margins_{0, 0, 0, 0};
  TThumbFrame frame_;
  int horzSpacing_ = 17;
  bool hideLabels_ = false;
  bool canChangeOrder_ = false;
  bool canDragPhoto_ = false;
  bool acceptDropFiles_ = false;
  std::unique_ptr<TImageList> thumbImages_;
  std::vector<TKXPhotoItem*> selected_;
  bool pressed_ = false;
  TPoint pressedAt_{};
  // The window the worker posts its repaints to (nil without one).
  std::atomic<HWND> thumbWindow_{nullptr};
};

class TKXPhotoView : public TKXCustomPhotoView {
  LUMIVO_CLASS(TKXPhotoView, TKXCustomPhotoView)

public:
  explicit TKXPhotoView(TComponent* owner) : TKXCustomPhotoView(owner) {}
};
