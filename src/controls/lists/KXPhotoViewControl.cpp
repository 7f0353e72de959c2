// The photo view control, its list and its items.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "controls/lists/KXPhotoView.h"
#include "core/AppMessages.h"
#include "core/WideFileUtils.h"
#include "platform/user/CommCtrlListView.h"
#include "platform/user/ShellApi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

// The view asks for thumbnails while it draws: GetImageIndex calls QueueThumb, which passes the
// current settings to the builder, reads what the build needs in the main thread and stores it as
// a job before asking the worker for the item. BuildThumb takes the job out again and builds, and
// finished work is announced by a posted message that redraws one item or the whole view. The jobs
// have their own mutex, and the window handle for these messages is atomic. Whatever removes
// items, changes the cell size or destroys the window first takes the work away from the worker or
// stops it.
LUMIVO_IMPLEMENT_CLASS(TKXPhotoItem)
LUMIVO_IMPLEMENT_CLASS(TKXPhotoList)
LUMIVO_IMPLEMENT_CLASS(TKXCustomPhotoView)
// Designs set the photo views' hover time; their other settings are made in code.
LUMIVO_PUBLISHED(TKXPhotoView) {
  p.Int(u"HoverTime", &TKXPhotoView::HoverTime, &TKXPhotoView::SetHoverTime).Default(-1);
}

namespace {
// The direction of the running sort (sorts run in the main thread only).
bool sortAscending = true;
// With ranks set, the items are ordered by their rank alone and key is not read; with null, key
// decides.
struct TSortData {
  TKXPhotoSortKey key;
  std::unordered_map<const TKXPhotoItem*, int>* ranks;
};
// The LPARAM values are item pointers and data points to the TSortData on the stack of Sort, which
// therefore has to live until CustomSort returns.
int ComparePhotos(LPARAM a, LPARAM b, LPARAM data) {
  auto* x = reinterpret_cast<TKXPhotoItem*>(a);
  auto* y = reinterpret_cast<TKXPhotoItem*>(b);
  auto* d = reinterpret_cast<TSortData*>(data);
  if (d->ranks) {
    // The lookup would insert rank 0 for an unknown item, so Sort enters every item before it
    // starts.
    const int rx = (*d->ranks)[x], ry = (*d->ranks)[y];
    return rx < ry ? -1 : (rx > ry ? 1 : 0);
  }
  return ComparePhotoItems(*x, x->Caption(), *y, y->Caption(), d->key, sortAscending);
}
}  // namespace

// ---- TKXPhotoItem --------------------------------------------------------------------------------

TKXPhotoItem::TKXPhotoItem(TListItems* owner) : TKXListItem(owner) {}

// Null when the owner is another kind of list.
TKXPhotoList* TKXPhotoItem::PhotoList() const { return dynamic_cast<TKXPhotoList*>(Owner()); }

// An empty picture is stored as a new default one, so that nothing of the given object's other
// fields stays behind.
void TKXPhotoItem::SetGraphic(const TShellThumb& picture) { graphic_ = picture.Empty() ? TShellThumb() : picture; }

void TKXPhotoItem::SetThumbImageIndex(int value) {
  if (ImageIndex() != value) SetImageIndex(value);
}

// Nothing is built here. The item is only marked and updated; QueueThumb takes ThumbPending as a
// reason to build when the control next asks for the image index. An earlier failure is forgotten
// at the moment the item becomes pending.
void TKXPhotoItem::RebuildThumb() {
  if (!ThumbPending) {
    ThumbFailed = false;
    ThumbPending = true;
  }
  if (ThumbPending) Update();
}

// The photo fields are copied only from another photo item; from any other source only the
// inherited part is taken.
void TKXPhotoItem::Assign(TPersistent* source) {
  TKXListItem::Assign(source);
  if (auto* other = dynamic_cast<TKXPhotoItem*>(source)) {
    UserValue = other->UserValue;
    ScanIndex = other->ScanIndex;
    FileSize = other->FileSize;
    FileName = other->FileName;
    FileExt = other->FileExt;
    graphic_ = other->graphic_;
    FileAttr = other->FileAttr;
    FileTime = other->FileTime;
    UserTag = other->UserTag;
    ThumbPending = other->ThumbPending;
    ThumbDone = other->ThumbDone;
  }
}

// ---- TKXPhotoList ----------------------------------------------------------------------------

TKXPhotoList::TKXPhotoList(TKXCustomPhotoView* view) : TKXListItems(view), view_(view) {}

// The flag goes first: a LoadFromFolder still on the call stack holds its own reference to the
// guard and learns from it that the list is gone. The worker is stopped in the destructor body,
// while the builder and the job map it uses still exist.
TKXPhotoList::~TKXPhotoList() {
  scan_->alive = false;
  StopThumbThread();
}

TKXPhotoItem* TKXPhotoList::AddFile(const UnicodeString& fileName) {
  return AddFileItem(WideExtractFileName(fileName), fileName);
}

// The name must be set before ReadFileInfo, which looks the file up by it. The result is not
// checked, so a file that cannot be found still gets an item, with its file data left as it was.
TKXPhotoItem* TKXPhotoList::AddFileItem(const UnicodeString& caption, const UnicodeString& fileName) {
  TKXPhotoItem* item = NewItem(-1);
  item->SetCaption(caption);
  item->SetFileName(fileName);
  item->ReadFileInfo();
  return item;
}

TKXPhotoItem* TKXPhotoList::AddGraphic(const UnicodeString& caption, const TShellThumb& picture) {
  TKXPhotoItem* item = NewItem(-1);
  item->SetCaption(caption);
  item->SetGraphic(picture);
  return item;
}

// The builder makes its reserved images just before the first item enters an empty list, so they
// come ahead of the images of the items.
TKXPhotoItem* TKXPhotoList::NewItem(int index) {
  std::lock_guard lock(lock_);
  if (view_ && Count() == 0 && builder_) builder_->MakeReservedImages();
  return static_cast<TKXPhotoItem*>(AddItem(nullptr, index));
}

// The new generation number ends a folder scan that is running further up the call stack. The
// queue and the jobs are emptied before the images and items go, because both hold plain item
// pointers.
void TKXPhotoList::ClearPhotos() {
  std::lock_guard lock(lock_);
  ++scan_->generation;
  if (worker_) worker_->ClearQueue();
  ForgetJob(nullptr);
  BeginUpdate();
  if (view_ && view_->ThumbImages()) {
    // Deleted from the end, so that the remaining indexes stay valid, and image 0 is kept: with 5
    // images, numbers 4, 3, 2 and 1 go.
    TCustomImageList* images = view_->ThumbImages();
    while (images->Count() > 1) images->Delete(images->Count() - 1);
  }
  // While the pointers are still valid: after Clear there is no item left to name to the worker.
  for (int i = 0; i < Count(); ++i)
    if (worker_) worker_->Forget(Item(i));
  Clear();
  EndUpdate();
}

// Waiting thumbnail work is dropped, not lost: an item that still needs its picture is queued
// again when the control asks for its image. The ranks are filled for a shuffle only, and the
// direction has no effect on them.
void TKXPhotoList::Sort(TKXPhotoSortKey key, bool ascending) {
  std::lock_guard lock(lock_);
  sortAscending = ascending;
  BeginUpdate();
  if (worker_) worker_->ClearQueue();
  ForgetJob(nullptr);
  std::unordered_map<const TKXPhotoItem*, int> ranks;
  TSortData data{key, nullptr};
  if (key == PhotoSortShuffle) {
    // One random order, compared consistently.
    static std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::vector<int> order = ShuffledOrder(Count(), random);
    // Item i gets the rank order[i]. With the order {2, 0, 1} the first item moves to the end, the
    // second to the front and the third to the middle. Fixed ranks give the sort the same answer
    // each time it compares the same pair.
    for (int i = 0; i < Count(); ++i) ranks[GetItem(i)] = order[i];
    data.ranks = &ranks;
  }
  CustomSort(ComparePhotos, reinterpret_cast<LPARAM>(&data));
  EndUpdate();
  if (view_ && view_->OnSortFinished) view_->OnSortFinished(view_);
}

// The scan may pump messages, and a handler run that way can clear or destroy this list. The guard
// is shared, so it can still be read after the list is gone, and the generation noted at the start
// tells whether ClearPhotos has run since.
void TKXPhotoList::LoadFromFolder(const UnicodeString& folder, bool processMessages) {
  std::shared_ptr<TScanGuard> guard = scan_;
  const int generation = guard->generation;
  TKXCustomPhotoView* view = view_;
  bool began = false;
  // A handler replaces the test of the extension; it is not an additional filter.
  auto accept = [&](const UnicodeString& path) {
    if (view && view->OnCheckAddFile) return view->OnCheckAddFile(view, path);
    return IsGraphicFileExt(path);
  };
  // The animation and the update lock start with the first accepted file, so a folder without any
  // leaves the view untouched. The scan's own values then replace those that AddFile has read from
  // the disk.
  auto add = [&](const TScannedFile& file, int index) {
    if (!began) {
      began = true;
      if (view) view->SetShowAnimate(true);
      BeginUpdate();
    }
    TKXPhotoItem* item = AddFile(file.Path);
    item->ScanIndex = index;
    item->FileAttr = file.Attr;
    item->FileSize = file.Size;
    item->FileTime = file.Time;
  };
  // After the messages have run only the guard and local values are read here, because the list
  // itself may no longer exist.
  auto keepGoing = [&] {
    if (processMessages && IsMainThread()) Application->ProcessMessages();
    return guard->alive && guard->generation == generation;
  };
  ScanPhotoFolder(folder, accept, add, keepGoing);
  // A scan stopped by ClearPhotos still has to end its update, or the view would stay locked; only
  // a destroyed list is left alone.
  if (began && guard->alive) {
    EndUpdate();
    if (view) view->SetShowAnimate(false);
  }
}

// Called for each image index the control asks for, so an item that needs nothing leaves early. In
// the thumbnail style the builder decides what is missing. In the other styles an item needs work
// if it is pending, or if it has a file name but no small icon yet.
void TKXPhotoList::QueueThumb(TKXPhotoItem* item, bool serveNext) {
  if (!view_ || !builder_) return;
  view_->UpdateLook();  // the view's settings and build events as they are now
  const bool thumbnails = view_->PhotoViewStyle() == kxwThumbnail;
  const bool needs = item->ThumbPending ||
                     (thumbnails ? builder_->NeedsThumb(*item) : item->SmallImageIndex() == -1 && !item->FileName.empty());
  if (!needs) return;
  if (!thumbnails) {
    // The kind icon of the file: cheap, set at once.
    item->SetSmallImageIndex(GetSysIconIndex(item->FileName, false, false));
    // Stays pending only if no icon was found, which GetSysIconIndex reports as -1 for an empty
    // name.
    item->ThumbPending = item->SmallImageIndex() == -1;
    return;
  }
  // Read now, so that the worker goes to the main thread only to store.
  if (std::optional<TPhotoThumbJob> job = builder_->MakeJob(*item)) {
    {
      // The job is stored before the worker is asked, so that it is there when BuildThumb looks
      // for it. A second request for the same item replaces the older job. The lock ends before
      // Request is called.
      std::lock_guard lock(jobsMutex_);
      jobs_[item] = std::move(*job);
    }
    TThumbThread::Request(worker_, this, item, serveNext);
  }
}

// The member is cleared before Stop, so a ThumbWorkerEnded call for this worker no longer matches,
// and code that runs meanwhile sees no worker. Calling it again without a worker only empties the
// jobs.
void TKXPhotoList::StopThumbThread() {
  ForgetJob(nullptr);
  if (!worker_) return;
  TThumbThread* worker = worker_;
  worker_ = nullptr;
  worker->Stop();
}

// The job is moved out under the lock and the build runs outside it; otherwise QueueThumb would
// block the main thread for as long as a picture takes to decode. If the job has been forgotten
// meanwhile, Build gets null in its place.
void TKXPhotoList::BuildThumb(TThumbThread& worker, Pointer item) {
  std::optional<TPhotoThumbJob> job;
  {
    std::lock_guard lock(jobsMutex_);
    if (auto it = jobs_.find(item); it != jobs_.end()) {
      job = std::move(it->second);
      jobs_.erase(it);
    }
  }
  // Only the pointer is used here; the item is read in the main thread.
  builder_->Build(*static_cast<TKXPhotoItem*>(item), &worker, job ? &*job : nullptr);
}

// Null forgets the jobs of all items. A build that has already taken its job is not affected.
void TKXPhotoList::ForgetJob(Pointer item) {
  std::lock_guard lock(jobsMutex_);
  if (item)
    jobs_.erase(item);
  else
    jobs_.clear();
}

// Posted, not sent, so the caller does not wait for the main thread. Without a window nothing is
// posted. WMThumbRedraw receives the item as LParam; a WParam of 1, as in InvalidateThumbs, stands
// for the whole view.
void TKXPhotoList::RedrawThumb(Pointer item) {
  if (HWND wnd = view_ ? view_->thumbWindow_.load() : nullptr)
    PostMessage(wnd, WM_KXPHOTO_REDRAW, 0, reinterpret_cast<LPARAM>(item));
}

void TKXPhotoList::InvalidateThumbs() {
  if (HWND wnd = view_ ? view_->thumbWindow_.load() : nullptr) PostMessage(wnd, WM_KXPHOTO_REDRAW, 1, 0);
}

// A worker that ends after a newer one has taken its place must not clear the newer one's pointer.
void TKXPhotoList::ThumbWorkerEnded(TThumbThread* worker) {
  if (worker == worker_) worker_ = nullptr;
}

// ---- TKXCustomPhotoView ------------------------------------------------------------------------

LUMIVO_MESSAGE_MAP(TKXCustomPhotoView) {
  m.On(WM_DROPFILES, &TKXCustomPhotoView::WMDropFiles)
   .On(WM_DESTROY, &TKXCustomPhotoView::WMDestroy)
   .On(CM_VISIBLECHANGED, &TKXCustomPhotoView::CMVisibleChanged)
   .On(WM_KXPHOTO_REDRAW, &TKXCustomPhotoView::WMThumbRedraw);
}

// The collections come first, since the builder belongs to the item list. The builder keeps a
// plain pointer to the image list, and RecreateImageList comes last because it passes the cell
// size and the look on to that builder.
TKXCustomPhotoView::TKXCustomPhotoView(TComponent* owner) : TKXCustomListView(owner) {
  UseCollections(new TKXPhotoList(this), new TKXListColumns(this), new TKXListGroups(this), new TKXIconOptions(this));
  thumbImages_ = std::make_unique<TImageList>(nullptr);
  thumbImages_->SetMasked(false);
  Items()->builder_ = std::make_unique<TPhotoThumbBuilder>(thumbImages_.get());
  SetBorderSelect(true);
  SetHideSelection(false);
  IconOptions()->SetAutoArrange(true);
  SetUseSystemImages(true);
  SetDoubleBuffered(true);
  SetSysDoubleBuffered(true);
  RecreateImageList();
}

// Stopped in the destructor body, because the image list the builder works with is a member and is
// destroyed right after it.
TKXCustomPhotoView::~TKXCustomPhotoView() {
  if (Items()) Items()->StopThumbThread();
}

// The border lies outside the picture area, one pixel on each side: a preset with an edge of 120
// gives a cell of 122 with the border and 120 without.
int TKXCustomPhotoView::CellWidth() const {
  const int w = thumbSize_ == tsCustom ? customW_ : ThumbCellEdge(thumbSize_);
  return w + (border_ ? 2 : 0);
}

int TKXCustomPhotoView::CellHeight() const {
  const int h = thumbSize_ == tsCustom ? customH_ : ThumbCellEdge(thumbSize_);
  return h + (border_ ? 2 : 0);
}

// Copies the view's settings into the builder, which does not read the view itself. A setter that
// changes the look must come through here before new builds start. An event without a handler is
// passed on as an empty function, so that the builder can tell that there is none.
void TKXCustomPhotoView::UpdateLook() {
  TPhotoThumbBuilder& b = Items()->Builder();
  b.Look.Width = CellWidth();
  b.Look.Height = CellHeight();
  b.Look.Color = Color();
  b.Look.Border = border_;
  b.Look.BorderColor = borderColor_;
  b.Look.Margins = margins_;
  b.Look.Frame = frame_;
  b.Quality = quality_;
  // Called through copies: a handler may free the view.
  b.OnBeforeBuildThumb = OnBeforeBuildThumb ? [this](IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& draw) {
    const TBeforeBuildThumbEvent handler = OnBeforeBuildThumb;
    handler(item, canvas, rect, draw);
  } : TBeforeBuildThumbEvent();
  b.OnAfterBuildThumb = OnAfterBuildThumb ? [this](IPhotoThumbItem* item, TCanvas* canvas, const TRect& rect) {
    const TAfterBuildThumbEvent handler = OnAfterBuildThumb;
    handler(item, canvas, rect);
  } : TAfterBuildThumbEvent();
}

// A custom size that is not positive leaves the images and the look as they were. The list is
// emptied before its size changes, as all its images share one size.
void TKXCustomPhotoView::RecreateImageList() {
  const int w = CellWidth(), h = CellHeight();
  if (w <= 0 || h <= 0) return;
  thumbImages_->Clear();
  thumbImages_->SetSize(w, h);
  UpdateLook();
}

// Does nothing without a window; CreateWnd calls it again once there is one. The style message
// replaces the whole set of extended styles, so the present ones are read first, and the three
// handled here are cleared before being set, so that they can also be switched off.
void TKXCustomPhotoView::ApplyStylesAndSpacing() {
  if (!HandleAllocated()) return;
  DWORD ex = static_cast<DWORD>(SendMessage(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  ex &= ~(LVS_EX_LABELTIP | LVS_EX_BORDERSELECT | LVS_EX_HIDELABELS);
  if (photoStyle_ == kxwReport) ex |= LVS_EX_LABELTIP;
  if (photoStyle_ == kxwThumbnail && BorderSelect()) ex |= LVS_EX_BORDERSELECT;
  if (hideLabels_) ex |= LVS_EX_HIDELABELS;
  SendMessage(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, ex);
  SendMessage(Handle(), LVM_SETOUTLINECOLOR, 0, ColorToRGB(Color()));
  // Both values at -1 restore the control's default spacing. In the thumbnail style a cell of 122
  // with a horizontal spacing of 10 gives a step of 132; without a chosen spacing the horizontal
  // value stays -1.
  int h = -1, v = -1;
  if (photoStyle_ == kxwThumbnail) {
    if (horzSpacing_ != -1) h = CellWidth() + horzSpacing_;
    v = CellHeight() + kVertSpacing;
  }
  SendMessage(Handle(), LVM_SETICONSPACING, 0, MAKELPARAM(static_cast<WORD>(h), static_cast<WORD>(v)));
  // At least 1, so that a reader never gets a line without items.
  Items()->perLine_.store(std::max(1, ItemsPerLine()));
}

// The worker is stopped first, so that no running build stores a picture of the old size in the
// new image list. With recreate the images are thrown away and every item starts anew; without it
// the items are only marked and keep their present image index until the new picture is stored.
void TKXCustomPhotoView::RebuildThumbs(bool recreate) {
  if (InsertMarkIndex() >= 0) SetInsertMark(-1, 0);
  Items()->StopThumbThread();
  const bool showing = HandleAllocated() && Visible();
  if (showing) Items()->BeginUpdate();
  if (photoStyle_ == kxwThumbnail) {
    if (recreate) RecreateImageList();
    UpdateLook();
    Items()->BeginUpdate();
    for (int i = 0; i < Items()->Count(); ++i) {
      TKXPhotoItem* item = Items()->GetItem(i);
      if (recreate) {
        // This value makes the control ask for the index when it draws the item, which leads to
        // GetImageIndex and from there into the queue. Items that are not drawn therefore cost
        // nothing yet.
        item->SetImageIndex(I_IMAGECALLBACK);
        item->ThumbDone = false;
      } else {
        item->RebuildThumb();
      }
    }
    Items()->EndUpdate();
    SetLargeImages(thumbImages_.get());
  } else {
    for (int i = 0; i < Items()->Count(); ++i) Items()->GetItem(i)->RebuildThumb();
  }
  if (showing) Items()->EndUpdate();
  if (HandleAllocated()) RedrawItems(0, Items()->Count() - 1);
}

// The thumbnail style is an icon view with its own image list and spacing; the other styles share
// their numeric values with TViewStyle and are cast. The member is set before the calls below,
// because RebuildThumbs and ApplyStylesAndSpacing both read it.
void TKXCustomPhotoView::SetPhotoViewStyle(TKXViewStyle value) {
  if (value == photoStyle_) return;
  const TKXViewStyle old = photoStyle_;
  photoStyle_ = value;
  SetViewStyle(value == kxwThumbnail ? vsIcon : static_cast<TViewStyle>(value));
  RebuildThumbs(false);
  ApplyStylesAndSpacing();
  if (value == kxwIcon && old == kxwThumbnail) {
    // The control drops the thumbnail layout.
    SetViewStyle(vsSmallIcon);
    SetViewStyle(vsIcon);
  }
}

// Values out of range are moved to the nearest end, so a number above the last preset selects
// tsCustom. The event comes after the size is stored and before the spacing and the pictures
// follow it.
void TKXCustomPhotoView::SetThumbnailSize(int value) {
  const TThumbnailSize size = static_cast<TThumbnailSize>(std::clamp(value, 0, static_cast<int>(tsCustom)));
  if (size == thumbSize_) return;
  thumbSize_ = size;
  if (OnThumbSizeChange) OnThumbSizeChange(this);
  ApplyStylesAndSpacing();
  RebuildThumbs(true);
}

// The value is kept under a preset size too, but the pictures are rebuilt only while the custom
// size is in use.
void TKXCustomPhotoView::SetCustomThumbWidth(int value) {
  if (value == customW_) return;
  customW_ = value;
  ApplyStylesAndSpacing();
  if (thumbSize_ == tsCustom) RebuildThumbs(true);
}

void TKXCustomPhotoView::SetCustomThumbHeight(int value) {
  if (value == customH_) return;
  customH_ = value;
  ApplyStylesAndSpacing();
  if (thumbSize_ == tsCustom) RebuildThumbs(true);
}

void TKXCustomPhotoView::SetHorzSpacing(int value) {
  if (value == horzSpacing_) return;
  horzSpacing_ = value;
  ApplyStylesAndSpacing();
}

// Accepts 0 to 7 and ignores anything else. The builder learns the quality before the items are
// marked, so that the rebuilt pictures use it.
void TKXCustomPhotoView::SetThumbQuality(int value) {
  if (value == quality_ || value < 0 || value > 7) return;
  quality_ = value;
  UpdateLook();
  if (thumbImages_->Count() > 1)
    for (int i = 0; i < Items()->Count(); ++i) Items()->GetItem(i)->RebuildThumb();
}

void TKXCustomPhotoView::SetThumbBorder(bool value) {
  if (value == border_) return;
  border_ = value;
  RebuildThumbs(true);
}

void TKXCustomPhotoView::SetThumbBorderColor(TColor value) {
  if (value == borderColor_) return;
  borderColor_ = value;
  UpdateLook();
  Invalidate();
}

void TKXCustomPhotoView::SetIconMargins(const TRect& value) {
  if (value == margins_) return;
  margins_ = value;
  RedrawBuiltThumbs();
}

void TKXCustomPhotoView::SetPictureFrame(const TThumbFrame& value) {
  if (value == frame_) return;
  frame_ = value;
  RedrawBuiltThumbs();
}

// For changes that leave the cell size alone: the image list stays and the items are only marked.
// UpdateLook has to come first, or an item could be rebuilt with the old margins or frame.
void TKXCustomPhotoView::RedrawBuiltThumbs() {
  UpdateLook();
  if (thumbImages_->Count() > 0)
    for (int i = 0; i < Items()->Count(); ++i) Items()->GetItem(i)->RebuildThumb();
}

void TKXCustomPhotoView::SetHideLabels(bool value) {
  if (value == hideLabels_) return;
  hideLabels_ = value;
  ApplyStylesAndSpacing();
}

// Without a window only the wish is stored, and CreateWnd registers the new window.
void TKXCustomPhotoView::SetAcceptDropFiles(bool value) {
  if (value == acceptDropFiles_) return;
  acceptDropFiles_ = value;
  if (HandleAllocated()) DragAcceptFiles(Handle(), value);
}

// A new window knows nothing of the earlier settings, so styles, spacing, image list and drop
// registration are applied again each time. The handle is published for the worker's messages once
// the window exists.
void TKXCustomPhotoView::CreateWnd() {
  TKXCustomListView::CreateWnd();
  thumbWindow_.store(Handle());
  ApplyStylesAndSpacing();
  SendMessage(Handle(), LVM_SETINSERTMARKCOLOR, 0, 0x00FFFF00);
  if (photoStyle_ == kxwThumbnail) SetLargeImages(thumbImages_.get());
  if (acceptDropFiles_) DragAcceptFiles(Handle(), true);
}

// The worker is stopped before the handle is withdrawn and the window goes. If the window is
// created again, CreateWnd publishes the new handle and the next request for a thumbnail asks for
// a worker again.
void TKXCustomPhotoView::WMDestroy(TMessage& m) {
  if (Items()) Items()->StopThumbThread();
  thumbWindow_.store(nullptr);
  InheritedMessage(m);  // the list view's own handling
}

void TKXCustomPhotoView::Resize() {
  TKXCustomListView::Resize();
  if (HandleAllocated()) Items()->perLine_.store(std::max(1, ItemsPerLine()));
  if (IconOptions()->AutoArrange()) Invalidate();
}

void TKXCustomPhotoView::CMVisibleChanged(TMessage& m) {
  InheritedMessage(m);
  if (OnShowHide) OnShowHide(this);
}

void TKXCustomPhotoView::WMThumbRedraw(TMessage& m) {
  if (m.WParam == 1) {
    Invalidate();
    return;
  }
  // The position is looked up on arrival, since the item may have moved between the posting and
  // now. An item that is not found draws nothing.
  const int index = Items()->IndexOf(reinterpret_cast<TListItem*>(m.LParam));
  if (index >= 0) RedrawItems(index, index);
}

// The queue comes before the inherited call, so that a handler of OnGetImageIndex sees an item
// whose small icon is already set.
void TKXCustomPhotoView::GetImageIndex(TListItem* item) {
  auto* photo = static_cast<TKXPhotoItem*>(item);
  Items()->QueueThumb(photo, !OwnerData());
  TKXCustomListView::GetImageIndex(item);  // OnGetImageIndex
}

// A handler may choose a derived class, but the rest of the code casts items to TKXPhotoItem
// without a check, so any other class is refused with an exception.
TListItem* TKXCustomPhotoView::CreateListItem() {
  TClass itemClass = TKXPhotoItem::StaticClass();
  if (OnCreateItemClass) OnCreateItemClass(this, itemClass);
  if (!itemClass->InheritsFrom(TKXPhotoItem::StaticClass())) throw EInvalidOperation(u"Invalid item class");
  return static_cast<TListItem*>(itemClass->Create(static_cast<TListItems*>(Items())));
}

TListItems* TKXCustomPhotoView::CreateListItems() { return new TKXPhotoList(this); }

void TKXCustomPhotoView::Delete(TListItem* item) {
  // Out of the worker's queue, and its build (if running) stops.
  if (TThumbThread* worker = Items() ? Items()->ThumbThread() : nullptr) worker->Forget(item);
  // The job map uses the item's address as its key, so the entry must go before a later item can
  // get the same address.
  if (Items()) Items()->ForgetJob(item);
  TKXCustomListView::Delete(item);
}

void TKXCustomPhotoView::Change(TListItem* item, int change) {
  TKXCustomListView::Change(item, change);
  if (change == LVIF_STATE) selected_.clear();
}

// Collected anew at each call by going through all items. The reference stays valid as an object,
// but its content is emptied by the next state change, so a caller that changes the selection in a
// loop needs a copy.
const std::vector<TKXPhotoItem*>& TKXCustomPhotoView::GetSelectedList() {
  selected_.clear();
  for (int i = 0; i < Items()->Count(); ++i)
    if (Items()->GetItem(i)->Selected()) selected_.push_back(Items()->GetItem(i));
  return selected_;
}

// Without a handler every named file is added, whereas LoadFromFolder then tests the extension.
// The drop handle is used for the names and the point and released only after that; OnFilesDropped
// comes when the files are already in the list.
void TKXCustomPhotoView::WMDropFiles(TMessage& m) {
  auto drop = reinterpret_cast<HDROP>(m.WParam);
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Whole names, however long.
    const UnicodeString name = DragQueryFileName(drop, i);
    if (!name.empty() && (!OnCheckAddFile || OnCheckAddFile(this, name))) Items()->AddFile(name);
  }
  POINT at{};
  DragQueryPoint(drop, &at);
  DragFinish(drop);
  if (OnFilesDropped) OnFilesDropped(this, TPoint(at.x, at.y));
}

void TKXCustomPhotoView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  pressedAt_ = TPoint(x, y);
  pressed_ = true;
  TKXCustomListView::MouseDown(button, shift, x, y);
}

// A drag begins only after the pointer has moved more than the threshold in one direction: with a
// threshold of 5 and a press at x 100, 105 is still a click and 106 starts it.
void TKXCustomPhotoView::MouseMove(TShiftState shift, int x, int y) {
  TKXCustomListView::MouseMove(shift, x, y);
  const int threshold = MouseDragThreshold();
  if (pressed_ && !IsDragging() && shift.Contains(ssLeft) && !shift.Contains(ssDouble) &&
      (canChangeOrder_ || canDragPhoto_) && DragMode() == dmManual &&
      (std::abs(x - pressedAt_.X) > threshold || std::abs(y - pressedAt_.Y) > threshold))
    BeginDrag(false);
}

void TKXCustomPhotoView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  pressed_ = false;
  TKXCustomListView::MouseUp(button, shift, x, y);
}

// The source may be the view itself or a drag object that wraps it; both count as a drag from this
// view.
bool TKXCustomPhotoView::IsOwnDrag(TObject* source) const {
  if (source == this) return true;
  auto* object = dynamic_cast<TBaseDragControlObject*>(source);
  return object && object->Control() == this;
}

// Without a handler the inherited method runs first, so that the acceptance set here stands. With
// one it runs last, and the handler has the final word.
void TKXCustomPhotoView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  if (!OnDragOver) TKXCustomListView::DragOver(source, x, y, state, accept);
  if (ClientRect().Contains(TPoint(x, y)) && IsDragging() && canChangeOrder_ && IsOwnDrag(source)) {
    bool after = false;
    int index = InsertMarkHitTest(x, y, after);
    // In free space, a mark before an item is shown after the one in front of it: before item 4
    // becomes after item 3. The place is the same, but the mark is drawn beside the earlier item.
    if (!after && index > 0 && !GetItemAt(x, y)) {
      --index;
      after = true;
    }
    if (AutoScroller().Running()) index = -1;
    SetInsertMark(index, after ? LVIM_AFTER : 0, GetDragImages());
    accept = true;
  }
  if (OnDragOver) TKXCustomListView::DragOver(source, x, y, state, accept);
}

// Moving all items together would change nothing, so that case is left out. The hit test is turned
// into a position to insert before: after item 3 means 4.
void TKXCustomPhotoView::DragDrop(TObject* source, int x, int y) {
  if (IsOwnDrag(source)) {
    SetInsertMark(-1, 0);
    const int n = SelCount();
    if ((n <= 0 || n < Items()->Count()) && canChangeOrder_) {
      bool after = false;
      int b = InsertMarkHitTest(x, y, after);
      if (after) ++b;
      if (n == 1) {
        // Read before the selection is cleared, which would lose it. With 6 items, moving item 1
        // to before item 4 gives the target 3, as the items behind it move up by one.
        const int c = Selected() ? Selected()->Index() : -1;
        ClearSelection();
        const int to = PhotoReorderTarget(c, b, Items()->Count());
        Items()->Move(c, to);
        if (TListItem* moved = Items()->Item(to)) {
          moved->MakeVisible(false);
          moved->SetSelected(true);
          moved->SetFocused(true);
        }
        if (OnOrderChange) OnOrderChange(this);
        Invalidate();
      } else if (n > 1) {
        Items()->BeginUpdate();
        Items()->MoveSelected(b);
        Items()->EndUpdate();
        if (b >= 0 && b < Items()->Count()) Items()->Item(b)->MakeVisible(false);
        if (OnOrderChange) OnOrderChange(this);
      }
    }
  }
  TKXCustomListView::DragDrop(source, x, y);
}

// Also reached when a drag ends without a drop here, so the mark does not stay on the screen.
void TKXCustomPhotoView::DoEndDrag(TObject* target, int x, int y) {
  SetInsertMark(-1, 0);
  TKXCustomListView::DoEndDrag(target, x, y);
}
