// The photo view on the headless display with the default skin: its cells
// and spacing, thumbnails filling in through the worker, folder scans (a
// filter, scan order, a Clear while the scan pumps messages), sorting, the
// selected items and files dropped from a file manager.
// First: fcntl.h defines macros that clash with names of the platform's headers.
#include "controls/lists/KXPhotoView.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "core/WideFileUtils.h"
#include "platform/display/HeadlessDisplay.h"
#include "gdiplus/GdiPlus.h"
#include "platform/user/CommCtrlListView.h"

namespace {

using testsupport::TTempFolder;

bool WriteSolid(const std::string& path, int w, int h, ARGB colour) {
  std::vector<ARGB> pixels(static_cast<size_t>(w) * h, colour);
  GpBitmap* bmp = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                &bmp) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bmp, UTF8ToString(path).c_str(), &EncoderClsidPNG, nullptr) == Ok;
  GdipDisposeImage(bmp);
  return ok;
}

class PhotoViewTest : public controlstest::ControlsTest {
protected:
  static constexpr int kLeft = 50, kTop = 50;
  void SetUp() override {
    ControlsTest::SetUp();
    SetShellSkinFolder(controlstest::DefaultSkinFolder());
    SetShellThumbCacheFolder(dir.WSub(u"cache"));
    form = MakeForm(kLeft, kTop, 600, 400);
    view = new TKXPhotoView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 600, 400);
    form->Show();
    Pump();
  }
  void TearDown() override {
    view = nullptr;
    ControlsTest::TearDown();
    ReleaseShellCaches();
  }
  // Pumps until every item's thumbnail is built (or failed).
  bool WaitThumbs() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      Pump();
      CheckSynchronize(2);
      bool all = true;
      for (int i = 0; i < view->Items()->Count(); ++i) {
        TKXPhotoItem* item = view->Items()->GetItem(i);
        all = all && (item->ThumbDone || item->ThumbFailed);
      }
      if (all) return true;
      if (std::chrono::steady_clock::now() > limit) return false;
    }
  }
  std::vector<UnicodeString> Captions() {
    std::vector<UnicodeString> out;
    for (int i = 0; i < view->Items()->Count(); ++i) out.push_back(view->Items()->GetItem(i)->Caption());
    return out;
  }

  TTempFolder dir;
  TForm* form = nullptr;
  TKXPhotoView* view = nullptr;
};

TEST_F(PhotoViewTest, ANewViewHasSmallFramedCellsInTheThumbnailStyle) {
  EXPECT_EQ(view->PhotoViewStyle(), kxwThumbnail);
  EXPECT_EQ(view->CellWidth(), 42);
  EXPECT_EQ(view->CellHeight(), 42);
  const DWORD spacing = static_cast<DWORD>(SendMessage(view->WindowHandle(), LVM_GETITEMSPACING, 0, 0));
  EXPECT_EQ(LOWORD(spacing), 59);
  EXPECT_EQ(HIWORD(spacing), 76);
  view->SetThumbnailSize(9);  // taken as the custom size, 0 x 0 without a frame: no cells
  view->SetThumbBorder(false);
  EXPECT_EQ(view->ThumbnailSize(), tsCustom);
  EXPECT_EQ(view->CellWidth(), 0);
}

TEST_F(PhotoViewTest, ThumbnailsFillInAsTheViewPaintsThem) {
  view->SetThumbnailSize(ts120x90);
  ASSERT_TRUE(WriteSolid(dir.Sub("red.png"), 800, 600, 0xFFFF0000u));
  ASSERT_TRUE(WriteSolid(dir.Sub("green.png"), 60, 40, 0xFF00FF00u));
  view->Items()->AddFile(dir.WSub(u"red.png"));
  view->Items()->AddFile(dir.WSub(u"green.png"));
  view->Items()->AddFile(dir.WSub(u"gone.png"));
  ASSERT_TRUE(WaitThumbs());
  TKXPhotoItem* red = view->Items()->GetItem(0);
  TKXPhotoItem* gone = view->Items()->GetItem(2);
  EXPECT_GE(red->ImageIndex(), 2);
  EXPECT_TRUE(red->ThumbDone);
  EXPECT_EQ(gone->ImageIndex(), 0);
  EXPECT_TRUE(gone->ThumbFailed);
  EXPECT_EQ(view->ThumbImages()->Count(), 4);  // error, blank, red, green
  // The red picture is on the screen in the first cell.
  Pump();
  view->Update();
  const TRect icon = red->DisplayRect(drIcon);
  const TPoint at = view->ClientToScreen(TPoint(icon.Left + icon.Width() / 2, icon.Top + 20));
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(form->Handle(), at.X - kLeft, at.Y - kTop), 0xFF0000)) << std::hex
      << vcltest::Pixel(form->Handle(), at.X - kLeft, at.Y - kTop);
}

TEST_F(PhotoViewTest, AnOwnerMayFreeTheViewInABuildEvent) {
  view->SetThumbnailSize(ts80x60);
  ASSERT_TRUE(WriteSolid(dir.Sub("red.png"), 200, 100, 0xFFFF0000u));
  for (int i = 0; i < 3; ++i) view->Items()->AddFile(dir.WSub(u"red.png"));
  int events = 0;
  view->OnBeforeBuildThumb = [&](IPhotoThumbItem* item, TCanvas*, TRect&, bool&) {
    // Once the reserved images are made, the first real build frees the view.
    if (++events > 2 && item->Photo().FileName.size() > 0 && view) {
      TKXPhotoView* gone = view;
      view = nullptr;
      delete gone;
    }
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (view && std::chrono::steady_clock::now() < limit) {
    Pump();
    CheckSynchronize(2);
  }
  EXPECT_EQ(view, nullptr);
  // The worker ends on its own once the event has returned.
  while (TThumbThread::LiveWorkers() > 0 && std::chrono::steady_clock::now() < limit) CheckSynchronize(2);
  EXPECT_EQ(TThumbThread::LiveWorkers(), 0);
}

TEST_F(PhotoViewTest, LoadFromFolderFiltersNumbersAndEndsWhenClearedMidScan) {
  for (const char* name : {"a.jpg", "b.png", "notes.txt", "c.gif"}) testsupport::WriteBytes(dir.Sub(name), "x");
  view->Items()->LoadFromFolder(dir.WPath(), false);
  std::set<UnicodeString> names;
  for (int i = 0; i < view->Items()->Count(); ++i) {
    TKXPhotoItem* item = view->Items()->GetItem(i);
    EXPECT_EQ(item->ScanIndex, i);
    EXPECT_EQ(item->FileSize, 1);
    names.insert(item->Caption());
  }
  EXPECT_EQ(names, (std::set<UnicodeString>{u"a.jpg", u"b.png", u"c.gif"}));

  // The owner's filter empties the view while the scan pumps messages.
  view->Items()->ClearPhotos();
  int asked = 0;
  view->OnCheckAddFile = [&](TObject*, const UnicodeString&) {
    if (++asked == 2) {
      view->Items()->ClearPhotos();
      return false;
    }
    return true;
  };
  view->Items()->LoadFromFolder(dir.WPath(), true);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(view->Items()->Count(), 0);
  EXPECT_EQ(view->ThumbImages()->Count(), 1);  // only the error image is left
  EXPECT_FALSE(view->ShowAnimate());
}

// A folder's pictures (the menu element styles among them) are listed by
// name, not in the order the disk keeps them.
TEST_F(PhotoViewTest, LoadFromFolderListsByName) {
  for (const char* name : {"Star.png", "arrow10.png", "Round.png", "arrow2.png", "box.png"})
    testsupport::WriteBytes(dir.Sub(name), "x");
  view->Items()->LoadFromFolder(dir.WPath(), false);
  std::vector<UnicodeString> names;
  for (int i = 0; i < view->Items()->Count(); ++i) names.push_back(view->Items()->GetItem(i)->Caption());
  EXPECT_EQ(names, (std::vector<UnicodeString>{u"arrow10.png", u"arrow2.png", u"box.png", u"Round.png", u"Star.png"}));
}

TEST_F(PhotoViewTest, SortsBySizePastFourGigabytesAndShufflesToAPermutation) {
  const std::string big = dir.Sub("big.mov");
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, Int64(5) << 30), 0);
  ::close(fd);
  testsupport::WriteBytes(dir.Sub("small.jpg"), "x");
  testsupport::WriteBytes(dir.Sub("mid.jpg"), std::string(1000, 'x'));
  for (const char16_t* name : {u"big.mov", u"small.jpg", u"mid.jpg"}) view->Items()->AddFile(dir.WSub(name));
  int finished = 0;
  view->OnSortFinished = [&](TObject*) { ++finished; };
  view->Items()->Sort(3, true);
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"small.jpg", u"mid.jpg", u"big.mov"}));
  view->Items()->Sort(3, false);
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"big.mov", u"mid.jpg", u"small.jpg"}));
  view->Items()->Sort(2, true);
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"big.mov", u"mid.jpg", u"small.jpg"}));
  for (int round = 0; round < 3; ++round) {
    view->Items()->Sort(PhotoSortShuffle, true);
    std::vector<UnicodeString> order = Captions();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<UnicodeString>{u"big.mov", u"mid.jpg", u"small.jpg"}));
  }
  EXPECT_EQ(finished, 6);
}

TEST_F(PhotoViewTest, TheSelectedListFollowsTheSelection) {
  view->SetMultiSelect(true);
  for (int i = 0; i < 4; ++i) view->Items()->AddGraphic(u"P" + IntToStr(i), TShellThumb());
  EXPECT_TRUE(view->GetSelectedList().empty());
  view->Items()->GetItem(2)->SetSelected(true);
  view->Items()->GetItem(0)->SetSelected(true);
  Pump();
  const std::vector<TKXPhotoItem*>& selected = view->GetSelectedList();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0], view->Items()->GetItem(0));
  EXPECT_EQ(selected[1], view->Items()->GetItem(2));
  view->Items()->GetItem(1)->SetSelected(true);
  Pump();
  EXPECT_TRUE(selected.empty());  // emptied by the change
}

// The pointer resting on an item asks for its tip once the view's hover
// time has passed (the system's 400 ms when the view sets none; no timer
// runs in less than 10 ms).
TEST_F(PhotoViewTest, AnItemsTipComesAfterTheHoverTime) {
  for (int i = 0; i < 3; ++i) view->Items()->AddGraphic(u"P" + IntToStr(i), TShellThumb());
  int tips = 0;
  view->OnInfoTip = [&](TObject*, TListItem*, UnicodeString&) { ++tips; };
  Pump();
  struct Case {
    int hoverTime;
    int rest;  // ms
    bool tip;
  };
  const Case cases[] = {{-1, 399, false}, {-1, 400, true}, {50, 49, false}, {50, 50, true}, {6, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hoverTime) + " / " + std::to_string(c.rest));
    view->SetHoverTime(c.hoverTime);
    EXPECT_EQ(view->HoverTime(), c.hoverTime);
    const TRect r = view->Items()->GetItem(1)->DisplayRect(drIcon);
    const TPoint at = view->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    tips = 0;
    vcltest::MouseMove(at.X, at.Y);
    Pump();
    clock.Advance(c.rest);
    Pump();
    EXPECT_EQ(tips > 0, c.tip);
    Application->CancelHint();
    vcltest::MouseMove(0, 0);
    Pump();
    clock.Advance(1000);
    Pump();
  }
  // Set before the view has its window, it is taken when the window is made.
  auto* later = new TKXPhotoView(form);
  later->SetHoverTime(6);
  later->SetParent(form);
  EXPECT_EQ(SendMessage(later->WindowHandle(), LVM_GETHOVERTIME, 0, 0), 6);
}

TEST_F(PhotoViewTest, DraggingAnItemReordersTheView) {
  view->SetThumbnailSize(ts120x90);
  view->SetCanChangeOrder(true);
  for (int i = 0; i < 5; ++i) view->Items()->AddGraphic(u"P" + IntToStr(i), TShellThumb());
  int changes = 0;
  view->OnOrderChange = [&](TObject*) { ++changes; };
  Pump();
  auto centre = [&](int index) {
    const TRect r = view->Items()->GetItem(index)->DisplayRect(drIcon);
    return view->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  auto drag = [&](TPoint from, TPoint to) {
    vcltest::MouseMove(from.X, from.Y);
    vcltest::LeftDown();
    Pump();
    for (int step = 1; step <= 4; ++step) {
      vcltest::MouseMove(from.X + (to.X - from.X) * step / 4, from.Y + (to.Y - from.Y) * step / 4);
      Pump();
    }
    vcltest::LeftUp();
    Pump();
  };
  // Item 0 dropped just right of item 2: it lands after it.
  const TPoint after2 = centre(2) + TPoint(view->CellWidth() / 2 + 8, 0);
  drag(centre(0), after2);
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"P1", u"P2", u"P0", u"P3", u"P4"}));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(view->Items()->GetItem(2)->Selected());
  EXPECT_EQ(view->InsertMarkIndex(), -1);  // the mark is gone
  // Dropped on itself: the order stays, the owner still hears of it.
  drag(centre(3), centre(3) + TPoint(12, 0));
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"P1", u"P2", u"P0", u"P3", u"P4"}));
  EXPECT_EQ(changes, 2);
}

TEST_F(PhotoViewTest, DroppedFilesAreAddedWithTheirWholeNames) {
  view->SetAcceptDropFiles(true);
  const std::string longDir = dir.Sub(std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(200, 'f'));
  const std::string longName = longDir + "/photo.jpg";  // far past 521 characters
  std::vector<UnicodeString> checked;
  view->OnCheckAddFile = [&](TObject*, const UnicodeString& name) {
    checked.push_back(name);
    return WideExtractFileExt(name) == u".jpg";
  };
  const std::string list = "file://" + dir.Path() + "/with%20space.jpg\r\n"
                           "http://example.com/remote.jpg\r\n"
                           "file://" + longName + "\r\n"
                           "file://" + dir.Path() + "/notes.txt\r\n";
  std::vector<TPoint> dropped;  // told once, after the names, with the client point
  view->OnFilesDropped = [&](TObject*, const TPoint& at) {
    EXPECT_EQ(checked.size(), 3u);
    dropped.push_back(at);
  };
  ASSERT_TRUE(Headless()->DropUris(kLeft + 100, kTop + 100, list));
  Pump();
  EXPECT_EQ(dropped, (std::vector<TPoint>{view->ScreenToClient(TPoint(kLeft + 100, kTop + 100))}));
  ASSERT_EQ(checked.size(), 3u);  // the web address never arrives
  EXPECT_EQ(Captions(), (std::vector<UnicodeString>{u"with space.jpg", u"photo.jpg"}));
  EXPECT_EQ(view->Items()->GetItem(1)->FileName, UTF8ToString(longName));
}

}  // namespace
