// The download state drawn over the template thumbnails: a spinner (our
// preloader scene, played hidden and painted into a small bitmap every
// 100 ms) with a text, or the download icon.
#include <cairo.h>

#include "core/KXClasses.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/ShockwaveEx.h"
#include "resources/downloads/KVRResMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/vcl/Canvas.h"

// Draws each template's download state over its thumbnail and keeps the animation running. The
// timer calls Tick, which paints the hidden movie's current frame into one shared bitmap and
// invalidates the view. The view's repaint then reaches CustomDrawItem, which maps the list item
// to its resource item, takes a copy of the progress and lets PaintResOverlay choose what to draw.
// SetProgress may come from another thread, so the two byte counts are the only state behind a
// lock.
int OverlayPercent(Int64 received, Int64 total) {
  if (total == 0) return 0;
  // Divides as doubles, since an integer quotient would stay 0 until the end. 1 of 8 gives 12.5
  // and so 12, 3 of 8 gives 37.5 and so 38.
  return static_cast<int>(Round(static_cast<double>(received) / static_cast<double>(total) * 100.0));
}

void PaintResOverlay(const TResItem& item, IMenuResRealPath& paths, const TRect& iconRect, Int64 received,
                     Int64 total, const UnicodeString& loadingText, const UnicodeString& waitingText,
                     bool haveIcon, IResOverlayPainter& painter, bool& defaultDraw) {
  // An icon area of 94 x 64 leaves 80 x 60, the bitmap's own size, so the spinner is then drawn
  // unscaled.
  const TRect spinner(iconRect.Left + 7, iconRect.Top + 2, iconRect.Right - 7, iconRect.Bottom - 2);
  // Tested before the item's state: without a preview file there is no thumbnail to draw over,
  // even for an installed item.
  if (!WideFileExists(paths.GetPreviewPath())) {
    // The preview is still to come.
    painter.DrawSpinner(spinner, loadingText);
    defaultDraw = false;
    return;
  }
  if (item.AttachExtracted) return;
  switch (item.GetState()) {
    case 2:
      painter.DrawSpinner(spinner, waitingText);
      break;
    case 3:
      // The counts belong to the updater, not to the item, so items in this state painted together
      // show the same percentage.
      painter.DrawSpinner(spinner, Format(u"%d%%", {OverlayPercent(received, total)}));
      break;
    default:
      if (haveIcon)
        painter.DrawIcon(TRect(iconRect.Right - 10 - 24, iconRect.Bottom - 10 - 24, iconRect.Right - 10,
                               iconRect.Bottom - 10));
      defaultDraw = false;
      break;
  }
}

// Draws the overlay onto a canvas.
class TResViewUIUpdater::TCanvasPainter : public IResOverlayPainter {
public:
  TCanvasPainter(TCanvas* canvas, TResViewUIUpdater& owner) : canvas_(canvas), owner_(owner) {}

  void DrawSpinner(const TRect& rect, const UnicodeString& text) override {
    canvas_->StretchDraw(rect, owner_.bitmap_.get());
    canvas_->Brush()->SetColor(clBlack);
    canvas_->FrameRect(rect);
    canvas_->Brush()->SetColor(clRed);
    const TSize size = canvas_->TextExtent(text);
    // In an 80 wide rect, a text 50 wide and 12 high starts 15 from the left and 24 above the
    // bottom.
    canvas_->TextOut(rect.Left + (rect.Width() - size.cx) / 2, rect.Bottom - 12 - size.cy, text);
  }
  void DrawIcon(const TRect& rect) override { canvas_->StretchDraw(rect, owner_.icon_->Graphic()); }

private:
  TCanvas* canvas_;
  TResViewUIUpdater& owner_;
};

TResViewUIUpdater::TResViewUIUpdater(TKXCustomPhotoView* view, TKVRResMgr* mgr)
    : view_(view),
      mgr_(mgr),
      loadingText_(GetLangString(u"Inf_Template_Loading")),
      waitingText_(GetLangString(u"Inf_Template_Waiting")),
      bitmap_(std::make_unique<TBitmap>()),
      icon_(std::make_unique<TPicture>()) {
  const UnicodeString programFolder = mgr_ ? mgr_->Catalog()->ProgramFolderPath() : UnicodeString();
  const UnicodeString iconFile = programFolder + u"/Resource/DownloadIcon.png";
  if (WideFileExists(iconFile)) {
    // A picture that cannot be read is logged and construction goes on.
    try {
      icon_->LoadFromFile(iconFile);
    } catch (const Exception& e) {
      LogInfo(u"DownloadIcon: " + e.Message());
    }
  }
  bitmap_->SetSize(SpinnerWidth, SpinnerHeight);
  // The preloader scene, played hidden; only its pictures are used.
  flash_ = new TShockwaveFlashEx(nullptr);
  flash_->SetVisible(false);
  flash_->SetBounds(0, 0, SpinnerWidth, SpinnerHeight);
  flash_->SetBase(programFolder + u"/Resource/");
  flash_->SetMovie(u"PreLoader.swf");
  // Created last, because Tick uses the bitmap and the movie.
  timer_ = new TWndLessTimer(nullptr);
  timer_->SetInterval(100);
  timer_->SetOnTimer(TNotifyEvent([this](TObject* sender) { Tick(sender); }));
}

TResViewUIUpdater::~TResViewUIUpdater() {
  // The timer goes first: its handler holds this object and reads flash_.
  delete timer_;
  delete flash_;
}

bool TResViewUIUpdater::HaveIcon() const { return icon_->Graphic() && !icon_->Graphic()->Empty(); }

void TResViewUIUpdater::SetProgress(Int64 received, Int64 total) {
  std::lock_guard guard(progressLock_);
  // A finished download therefore reads as 0%, not 100%.
  if (received == total) received = total = 0;
  received_ = received;
  total_ = total;
}

std::pair<Int64, Int64> TResViewUIUpdater::Progress() {
  std::lock_guard guard(progressLock_);
  return {received_, total_};
}

void TResViewUIUpdater::Tick(TObject*) {
  // Until a movie is loaded the bitmap keeps its content, but the view is still invalidated below.
  if (TFlashMovie* movie = flash_->LoadedMovie()) {
    HDC dc = bitmap_->Canvas()->Handle();
    if (cairo_surface_t* target = GetDCSurface(dc)) {
      CairoPtr cr(cairo_create(target));
      movie->Draw(cr.get(), SpinnerWidth, SpinnerHeight);
      cr.reset();
      // Completes cairo's pending drawing before the bitmap is read through other calls.
      cairo_surface_flush(target);
    }
  }
  if (view_) view_->Invalidate();
}

void TResViewUIUpdater::CustomDrawItem(TCanvas* canvas, TListItem* listItem, bool& defaultDraw, bool postPaint) {
  if (!postPaint || !listItem) return;
  TResItem* item = MapItem(listItem->Data());
  if (!item) return;
  TComPtr<IMenuResRealPath> paths = GetRealPath(item);
  if (!paths) return;
  // Both counts are copied under one lock, so they belong together, and the lock is not held while
  // painting.
  const auto [received, total] = Progress();
  TCanvasPainter painter(canvas, *this);
  PaintResOverlay(*item, *paths, listItem->DisplayRect(drIcon), received, total, loadingText_, waitingText_,
                  HaveIcon(), painter, defaultDraw);
  SetBkMode(canvas->Handle(), TRANSPARENT);
}

TComPtr<IMenuResRealPath> TRQResViewUIUpdater::GetRealPath(TResItem* item) {
  TComPtr<IMenuResRealPath> paths(new TMenuResRealPath(item));
  return paths;
}
