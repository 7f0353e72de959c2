// The photo view's parts: fitting pictures into cells, the sort keys (sizes
// past 4 GiB, extreme owner values, the shuffle), the folder scan, and
// building thumbnails into the image list's slots.
// First: fcntl.h defines macros that clash with names of the platform's headers.
#include "controls/lists/KXPhotoView.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <set>

#include "TestSupport.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "platform/vcl/ImgList.h"

namespace {

using testsupport::TTempFolder;

TShellThumb Solid(int w, int h, std::uint32_t argb) {
  TShellThumb t;
  t.Width = w;
  t.Height = h;
  t.Pixels.assign(static_cast<size_t>(w) * h, argb);
  return t;
}

TEST(PhotoCell, FitsPicturesIntoTheCellWithoutEnlargingThem) {
  // A 120 cell with its frame: 122 x 122, the picture goes inside the frame.
  struct Case {
    int w, h;
    TRect drawn;
  };
  const Case cases[] = {
      {800, 600, TRect(1, 1, 121, 91)},   // scaled down, at the top, at the left edge
      {60, 40, TRect(31, 1, 91, 41)},     // as it is, centred horizontally, at the top
      {600, 800, TRect(16, 1, 106, 121)}, // portrait: centred
      {120, 120, TRect(1, 1, 121, 121)},
  };
  TThumbCellLook look;
  look.Width = look.Height = 122;
  look.Color = static_cast<TColor>(0x00FFFFFF);
  look.BorderColor = static_cast<TColor>(0x00EED4CA);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TThumbCell cell(122, 122);
    const TRect inner = cell.Prepare(look);
    EXPECT_EQ(inner, TRect(1, 1, 121, 121));
    EXPECT_EQ(CalcThumbFitRect(c.w, c.h, inner), c.drawn);
    cell.DrawPicture(Solid(c.w, c.h, 0xFFFF0000u), inner, 0);
    EXPECT_EQ(cell.PixelAt(0, 0), 0xFFCAD4EEu);  // the frame (a TColor is BGR)
    EXPECT_EQ(cell.PixelAt(c.drawn.Left, c.drawn.Top), 0xFFFF0000u);
    EXPECT_EQ(cell.PixelAt(c.drawn.Right - 1, c.drawn.Bottom - 1), 0xFFFF0000u);
    if (c.drawn.Bottom < 121) {
      EXPECT_EQ(cell.PixelAt(c.drawn.Left, c.drawn.Bottom), 0xFFFFFFFFu);
    }
    if (c.drawn.Left > 1) {
      EXPECT_EQ(cell.PixelAt(c.drawn.Left - 1, c.drawn.Top), 0xFFFFFFFFu);
    }
  }
}

TEST(PhotoSort, ComparesSizesPastFourGigabytesAndExtremeValuesWithoutOverflow) {
  TTempFolder dir;
  // A sparse file of 5 GiB takes no room on the disk.
  const std::string big = dir.Sub("big.mov");
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, Int64(5) << 30), 0);
  ::close(fd);
  testsupport::WriteBytes(dir.Sub("one.jpg"), "x");
  std::vector<TPhotoItemData> items(3);
  items[0].SetFileName(UTF8ToString(big));
  items[1].SetFileName(dir.WSub(u"one.jpg"));
  ASSERT_TRUE(items[0].ReadFileInfo());
  ASSERT_TRUE(items[1].ReadFileInfo());
  items[2].FileSize = Int64(3) << 30;  // past 2 GiB: negative as a 32-bit number
  EXPECT_EQ(items[0].FileSize, Int64(5) << 30);
  EXPECT_EQ(items[0].FileExt, u"mov");

  auto sorted = [&](TKXPhotoSortKey key, bool ascending) {
    std::vector<int> order = {0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return ComparePhotoItems(items[a], u"", items[b], u"", key, ascending) < 0;
    });
    return order;
  };
  EXPECT_EQ(sorted(3, true), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(sorted(3, false), (std::vector<int>{0, 2, 1}));
  // Differences that overflow 32 bits when subtracted.
  items[0].ScanIndex = INT_MIN, items[1].ScanIndex = INT_MAX, items[2].ScanIndex = 0;
  items[0].UserTag = INT_MAX, items[1].UserTag = INT_MIN, items[2].UserTag = -1;
  items[0].UserValue = Int64(1) << 40, items[1].UserValue = -1, items[2].UserValue = 0x80000000LL;
  EXPECT_EQ(sorted(0, true), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(sorted(7, true), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(sorted(1, true), (std::vector<int>{1, 2, 0}));
}

TEST(PhotoSort, CaptionsTimesAndExtensions) {
  TPhotoItemData a, b;
  a.FileTime = 45000.5;
  b.FileTime = 45000.5 + 1e-13;  // the same time
  a.SetFileName(u"/x/A.JPG");
  b.SetFileName(u"/x/b.png");
  EXPECT_EQ(a.FileExt, u"jpg");
  struct Case {
    TKXPhotoSortKey key;
    const char16_t *ca, *cb;
    int ascending;
  };
  for (const Case& c : {Case{2, u"apple", u"Banana", -1}, Case{2, u"b", u"B", 1}, Case{9, u"b", u"a", 1},
                        Case{4, u"", u"", 0}, Case{5, u"", u"", -1}, Case{6, u"", u"", 0}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ComparePhotoItems(a, c.ca, b, c.cb, c.key, true), c.ascending);
    EXPECT_EQ(ComparePhotoItems(a, c.ca, b, c.cb, c.key, false), -c.ascending);
  }
  b.DateTaken = 40000;  // taken long before a was written
  EXPECT_EQ(ComparePhotoItems(a, u"", b, u"", 6, true), 1);
}

TEST(PhotoSort, TheShuffleIsOnePermutation) {
  std::mt19937 random(12345);
  std::set<std::vector<int>> seen;
  for (int round = 0; round < 5; ++round) {
    std::vector<int> order = ShuffledOrder(50, random);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i) ASSERT_EQ(sorted[i], i);
    seen.insert(order);
  }
  EXPECT_EQ(seen.size(), 5u);  // a different order every call
  EXPECT_TRUE(ShuffledOrder(0, random).empty());
}

TEST(PhotoReorder, ASingleDraggedItemLandsWhereTheMarkWas) {
  struct Case {
    int from, insertBefore, to;
  };
  // Five items; the mark is shown before insertBefore.
  for (const Case& c : {Case{2, 2, 2},    // just before itself: unchanged
                        Case{2, 3, 2},    // just after itself: unchanged
                        Case{2, 0, 0},    // before the item two places earlier: up two places
                        Case{2, 4, 3},    // before the last
                        Case{2, 5, 4},    // after the last
                        Case{0, 5, 4}, Case{4, 0, 0},
                        Case{2, -1, 4}})  // no place: the end
    EXPECT_EQ(PhotoReorderTarget(c.from, c.insertBefore, 5), c.to) << c.from << " before " << c.insertBefore;
  EXPECT_EQ(PhotoReorderTarget(0, 0, 0), -1);
}

TEST(PhotoScan, AddsAcceptedFilesInScanOrderAndStopsWhenTold) {
  TTempFolder dir;
  for (const char* name : {"a.jpg", "b.txt", "c.png", "d.JPG", ".hidden.jpg"}) testsupport::WriteBytes(dir.Sub(name), "x");
  ::mkdir(dir.Sub("folder.jpg").c_str(), 0700);
  std::vector<std::pair<UnicodeString, int>> added;
  auto add = [&](const TScannedFile& f, int index) {
    EXPECT_EQ(f.Size, 1);
    added.emplace_back(WideExtractFileName(f.Path), index);
  };
  EXPECT_EQ(ScanPhotoFolder(dir.WPath(), IsGraphicFileExt, add, nullptr), 4);
  ASSERT_EQ(added.size(), 4u);
  std::set<UnicodeString> names;
  for (size_t i = 0; i < added.size(); ++i) {
    EXPECT_EQ(added[i].second, static_cast<int>(i));
    names.insert(added[i].first);
  }
  EXPECT_EQ(names, (std::set<UnicodeString>{u"a.jpg", u"c.png", u"d.JPG", u".hidden.jpg"}));
  // Told to stop after the second file looked at.
  added.clear();
  int asked = 0;
  ScanPhotoFolder(dir.WPath(), [](const UnicodeString&) { return true; }, add, [&] { return ++asked < 2; });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(ScanPhotoFolder(dir.WSub(u"none"), IsGraphicFileExt, add, nullptr), 0);
}

}  // namespace

// ---- Building thumbnails into the image list, all in the main thread --------------------------
namespace {

bool WritePicture(const std::string& path, int w, int h, ARGB colour) {
  std::vector<ARGB> pixels(static_cast<size_t>(w) * h, colour);
  GpBitmap* bmp = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                &bmp) != Ok)
    return false;
  const bool png = path.size() > 4 && path.substr(path.size() - 4) == ".png";
  const bool ok = GdipSaveImageToFile(bmp, UTF8ToString(path).c_str(), png ? &EncoderClsidPNG : &EncoderClsidJPEG,
                                      nullptr) == Ok;
  GdipDisposeImage(bmp);
  return ok;
}

class TestItem : public IPhotoThumbItem {
public:
  TPhotoItemData& Photo() override { return photo; }
  int ThumbImageIndex() const override { return index; }
  void SetThumbImageIndex(int value) override { index = value; }
  const TShellThumb* Graphic() const override { return graphic.Empty() ? nullptr : &graphic; }
  TPhotoItemData photo;
  int index = -1;
  TShellThumb graphic;
};

class PhotoBuild : public ::testing::Test {
protected:
  void SetUp() override {
    SetShellSkinFolder(WideExtractFilePath(WideParamStr(0)) + u"Skin/KVRDefault");
    SetShellThumbCacheFolder(u"");  // every build reads the file
    images.SetMasked(false);
    images.SetSize(122, 122);
    builder.Look.Width = builder.Look.Height = 122;
    builder.Look.Color = static_cast<TColor>(0x00FFFFFF);
    ASSERT_TRUE(WritePicture(dir.Sub("red.png"), 800, 600, 0xFFFF0000u));
  }
  void TearDown() override {
    SetThumbOpenProbe(nullptr);
    ReleaseShellCaches();
  }
  // The colour of an image list pixel as 0xRRGGBB.
  DWORD Pixel(int index, int x, int y) {
    TBitmap bitmap;
    EXPECT_TRUE(images.GetBitmap(index, &bitmap));
    return static_cast<const DWORD*>(bitmap.ScanLine(y))[x] & 0xFFFFFF;
  }

  TTempFolder dir;
  TImageList images{nullptr};
  TPhotoThumbBuilder builder{&images};
};

TEST_F(PhotoBuild, SlotsAreReservedAppendedAndReplacedInPlace) {
  TestItem item;
  item.photo.SetFileName(dir.WSub(u"red.png"));
  EXPECT_TRUE(builder.NeedsThumb(item));
  EXPECT_EQ(builder.Build(item, nullptr), 2);  // after the error image and the blank cell
  EXPECT_EQ(images.Count(), 3);
  EXPECT_TRUE(item.photo.ThumbDone);
  EXPECT_FALSE(item.photo.ThumbPending);
  EXPECT_FALSE(builder.NeedsThumb(item));
  EXPECT_EQ(Pixel(2, 10, 10), 0xFF0000u);    // the picture, 120 x 90 at the top
  EXPECT_EQ(Pixel(2, 60, 100), 0xFFFFFFu);   // the background below it
  EXPECT_EQ(Pixel(2, 0, 0), 0xCAD4EEu);     // the frame (a TColor is BGR)
  EXPECT_EQ(Pixel(1, 60, 60), 0xFFFFFFu);    // the blank cell
  EXPECT_NE(Pixel(0, 60, 40), 0xFFFFFFu);    // the error picture

  // A rebuild replaces the slot; a changed picture shows there.
  ASSERT_TRUE(WritePicture(dir.Sub("red.png"), 800, 600, 0xFF0000FFu));
  item.photo.ThumbPending = true;
  EXPECT_EQ(builder.Build(item, nullptr), 2);
  EXPECT_EQ(images.Count(), 3);
  EXPECT_EQ(Pixel(2, 10, 10), 0x0000FFu);

  // Only the error image left (a cleared view): slot 1 first, then a new
  // slot on every rebuild while the item is below 2.
  images.Delete(2);
  images.Delete(1);
  TestItem again;
  again.photo.SetFileName(dir.WSub(u"red.png"));
  EXPECT_EQ(builder.Build(again, nullptr), 1);
  again.photo.ThumbPending = true;
  EXPECT_EQ(builder.Build(again, nullptr), 2);
}

TEST_F(PhotoBuild, MissingLockedAndUndrawableFiles) {
  TestItem missing, locked, broken;
  missing.photo.SetFileName(dir.WSub(u"gone.jpg"));
  EXPECT_EQ(builder.Build(missing, nullptr), 0);
  EXPECT_TRUE(missing.photo.ThumbFailed);
  EXPECT_FALSE(builder.NeedsThumb(missing));  // not tried again

  testsupport::WriteBytes(dir.Sub("broken.jpg"), "not a picture");
  broken.photo.SetFileName(dir.WSub(u"broken.jpg"));
  EXPECT_EQ(builder.Build(broken, nullptr), 0);
  EXPECT_TRUE(broken.photo.ThumbFailed);

  // Held by another program: an empty cell of its own, built again once free.
  bool held = true;
  SetThumbOpenProbe([&](const UnicodeString&) { return !held; });
  locked.photo.SetFileName(dir.WSub(u"red.png"));
  const int slot = builder.Build(locked, nullptr);
  EXPECT_GE(slot, 2);
  EXPECT_FALSE(locked.photo.ThumbDone);
  EXPECT_FALSE(locked.photo.ThumbFailed);
  EXPECT_EQ(Pixel(slot, 10, 10), 0xFFFFFFu);
  EXPECT_TRUE(builder.NeedsThumb(locked));
  held = false;
  EXPECT_EQ(builder.Build(locked, nullptr), slot);
  EXPECT_TRUE(locked.photo.ThumbDone);
  EXPECT_EQ(Pixel(slot, 10, 10), 0xFF0000u);
}

// A list whose items are thumbnails made in one shape (120 x 90, black
// around a picture of another shape) draws any other picture as such a
// thumbnail shows it: the shape where the thumbnail would stand, the picture
// in its middle between black bars. A thumbnail of that shape is drawn as in
// a list without one.
TEST_F(PhotoBuild, AFramedListDrawsEveryPictureAsAThumbnailOfItsShape) {
  struct TFrameCase {
    const char* what;
    int width, height;
    ARGB colour;
    std::vector<std::pair<TPoint, DWORD>> pixels;  // (x, y) in the cell and its colour as 0xRRGGBB
  };
  const DWORD red = 0xFF0000u, blue = 0x0000FFu, green = 0x00FF00u, black = 0, white = 0xFFFFFFu;
  const TFrameCase cases[] = {
      // The cell's inside is 120 x 120: the shape takes its top 90 rows.
      {"a thumbnail of the shape", 120, 90, 0xFFFF0000u,
       {{{5, 45}, red}, {{60, 45}, red}, {{115, 45}, red}, {{60, 100}, white}}},
      {"an upright picture", 300, 600, 0xFF0000FFu,
       {{{10, 45}, black}, {{60, 45}, blue}, {{110, 45}, black}, {{60, 100}, white}}},
      {"a wide picture", 800, 200, 0xFF00FF00u,
       {{{60, 10}, black}, {{60, 45}, green}, {{60, 80}, black}, {{60, 100}, white}}},
  };
  builder.Look.Frame = TThumbFrame{120, 90, clBlack};
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.what) + ".png";
    ASSERT_TRUE(WritePicture(dir.Sub(name), c.width, c.height, c.colour));
    TestItem item;
    item.photo.SetFileName(dir.WSub(name));
    const int slot = builder.Build(item, nullptr);
    ASSERT_GE(slot, 2);
    for (const auto& [at, colour] : c.pixels)
      EXPECT_EQ(Pixel(slot, at.X, at.Y), colour) << at.X << ", " << at.Y;
  }
}

TEST_F(PhotoBuild, TheBuildEventsDrawAndDecide) {
  std::vector<std::string> calls;
  builder.Look.Margins = TRect(10, 20, 10, 0);
  builder.OnBeforeBuildThumb = [&](IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw) {
    calls.push_back("before");
    EXPECT_EQ(rect, TRect(1, 1, 121, 121));  // inside the frame, before the margins
    if (item->Photo().UserTag == 1) {
      canvas->Brush()->SetColor(clLime);
      canvas->FillRect(rect);
      defaultDraw = false;
    }
  };
  builder.OnAfterBuildThumb = [&](IPhotoThumbItem*, TCanvas*, const TRect& rect) {
    calls.push_back("after");
    EXPECT_EQ(rect, TRect(11, 21, 111, 121));
  };
  TestItem drawn, owned;
  drawn.photo.SetFileName(dir.WSub(u"red.png"));
  owned.photo.UserTag = 1;  // no file: the owner draws it
  EXPECT_EQ(builder.Build(drawn, nullptr), 2);
  // Both reserved images went through the events too.
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after", "before", "after", "before", "after"}));
  EXPECT_EQ(Pixel(2, 11, 21), 0xFF0000u);  // the picture inside the margins
  EXPECT_EQ(Pixel(2, 5, 10), 0xFFFFFFu);
  EXPECT_TRUE(builder.NeedsThumb(owned));
  EXPECT_EQ(builder.Build(owned, nullptr), 3);
  EXPECT_TRUE(owned.photo.ThumbDone);
  EXPECT_EQ(Pixel(3, 60, 60), 0x00FF00u);
  // A file whose drawing the owner switched off is built again next time.
  drawn.photo.UserTag = 1;
  drawn.photo.ThumbPending = true;
  builder.Build(drawn, nullptr);
  EXPECT_FALSE(drawn.photo.ThumbDone);
  EXPECT_TRUE(builder.NeedsThumb(drawn));
}

}  // namespace
