// Our shell's pictures of files: pictures decoded reduced, a clip's frame,
// kind icons, the error picture, and the disk cache that spares the
// originals when a view is opened again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../../gdiplus/EncodedPictures.h"
#include "controls/lists/ShellExtractThumb.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/JpegScanLimit.h"
#include "mediaframe/VideoFrame.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/WideFileUtils.h"

namespace {

using testsupport::TTempFolder;

UnicodeString SkinFolder() { return WideExtractFilePath(WideParamStr(0)) + u"Skin/KVRDefault"; }

std::uint32_t At(const TShellThumb& t, int x, int y) { return t.Pixels[static_cast<size_t>(y) * t.Width + x]; }
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }

class ShellThumbTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetShellSkinFolder(SkinFolder());
    SetShellThumbCacheFolder(dir.WSub(u"cache"));
    ASSERT_TRUE(pmtest::MakePicture(dir.WSub(u"photo.jpg"), 800, 600));
    ASSERT_TRUE(pmtest::MakePicture(dir.WSub(u"small.png"), 60, 40));
    clip = pmtest::MakeMediaFile(dir.WSub(u"clip.mp4"), 4.0, true, false, 160, 120);
    ASSERT_TRUE(clip.Ok);
    testsupport::WriteBytes(dir.Sub("notes.xyz"), "just some words");
    testsupport::WriteBytes(dir.Sub("broken.jpg"), std::string("\xFF\xD8\xFF\xE0 not a picture at all", 26));
    testsupport::WriteBytes(dir.Sub("broken.mov"), "no movie here");
    const encoded::Bytes scans = encoded::FlatJpegOfScans(320, 240, JpegScanLimit + 1);
    testsupport::WriteBytes(dir.Sub("scans.jpg"), std::string(scans.begin(), scans.end()));
  }
  void TearDown() override {
    ReleaseShellCaches();
    SetShellThumbCacheFolder(u"");
  }

  TTempFolder dir;
  pmtest::TMadeMedia clip;
};

TEST_F(ShellThumbTest, PicturesAndClipsGiveTheirPictureOtherFilesTheirKindIcon) {
  struct Case {
    const char16_t* file;
    bool thumb;      // a picture of its own
    int w, h;        // its size in a 120 x 120 box
    bool icon;       // a kind icon instead
    TFileKind kind;
  };
  const Case cases[] = {
      {u"photo.jpg", true, 120, 90, false, TFileKind::Picture},
      {u"small.png", true, 60, 40, false, TFileKind::Picture},  // never enlarged
      {u"clip.mp4", true, 120, 90, false, TFileKind::Video},
      {u"notes.xyz", false, 0, 0, true, TFileKind::Unknown},
      {u"broken.jpg", false, 0, 0, false, TFileKind::Picture},  // the error picture
      {u"scans.jpg", false, 0, 0, false, TFileKind::Picture},   // more scans than decoders take
      {u"broken.mov", false, 0, 0, false, TFileKind::Video},
      {u"missing.jpg", false, 0, 0, false, TFileKind::Picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.file));
    const UnicodeString path = dir.WSub(c.file);
    TShellThumb thumb, icon;
    EXPECT_EQ(GetShellThumbnail(path, 120, 120, true, thumb), c.thumb);
    if (c.thumb) {
      EXPECT_EQ(thumb.Width, c.w);
      EXPECT_EQ(thumb.Height, c.h);
      EXPECT_EQ(thumb.Pixels.size(), static_cast<size_t>(c.w * c.h));
    }
    EXPECT_EQ(GetShellIcon(path, 120, icon), c.icon);
    if (c.icon) {
      EXPECT_EQ(icon.Width, FileKindIconSize);  // its own size, not stretched to the cell
      EXPECT_EQ(At(icon, 0, 0) >> 24, 0u);      // transparent round the sheet
      EXPECT_EQ(At(icon, 48, 48) >> 24, 255u);
    }
    EXPECT_EQ(FileKindOf(path), c.kind);
    EXPECT_EQ(GetSysIconIndex(path, false, false), static_cast<int>(c.kind));
  }
  TShellThumb error;
  ASSERT_TRUE(GetPhotoErrorImage(error));
  EXPECT_EQ(error.Width, 80);
  EXPECT_EQ(error.Height, 80);
  EXPECT_EQ(GetSysIconIndex(u"", false, false), -1);
}

TEST_F(ShellThumbTest, AClipShowsItsFrameAtATenthOfItsLengthAtMostTenSecondsIn) {
  struct Case {
    TMediaTime length, at;
  };
  for (const Case& c : {Case{pmtest::Sec(4), pmtest::Sec(0.4)}, Case{pmtest::Sec(100), pmtest::Sec(10)},
                        Case{pmtest::Sec(3600), pmtest::Sec(10)}, Case{0, 0}})
    EXPECT_EQ(media::ThumbnailFrameTime(c.length), c.at);
  // The test clip's luma grows by 8 a frame (25 frames a second): at 0.4 s
  // the top left corner is about 80 (limited range: some 74 in RGB), the
  // first frame about 0.
  TShellThumb thumb;
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"clip.mp4"), 160, 120, true, thumb));
  EXPECT_NEAR(Green(At(thumb, 0, 0)), 74, 12);
  EXPECT_EQ(At(thumb, 0, 0) >> 24, 255u);
}

TEST_F(ShellThumbTest, ASecondRequestIsServedByTheCacheUntilTheFileChanges) {
  const char16_t* files[] = {u"photo.jpg", u"small.png", u"clip.mp4", u"broken.jpg"};
  std::vector<TShellThumb> first(4);
  const Int64 before = ShellThumbDecodes();
  for (int i = 0; i < 4; ++i) GetShellThumbnail(dir.WSub(files[i]), 120, 120, true, first[i]);
  EXPECT_EQ(ShellThumbDecodes() - before, 4);
  for (int i = 0; i < 4; ++i) {
    TShellThumb again;
    EXPECT_EQ(GetShellThumbnail(dir.WSub(files[i]), 120, 120, true, again), !first[i].Empty());
    EXPECT_EQ(again.Width, first[i].Width);
    EXPECT_EQ(again.Pixels, first[i].Pixels);
  }
  EXPECT_EQ(ShellThumbDecodes() - before, 4);  // not one original read again, the broken one included
  // Another size is another entry; a changed file is decoded again.
  TShellThumb other;
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"photo.jpg"), 40, 40, true, other));
  EXPECT_EQ(other.Width, 40);
  ASSERT_TRUE(pmtest::MakePicture(dir.WSub(u"small.png"), 30, 20));
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"small.png"), 120, 120, true, other));
  EXPECT_EQ(other.Width, 30);
  EXPECT_EQ(ShellThumbDecodes() - before, 6);
  // Only whole entries are left in the cache folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/cache"))
    EXPECT_EQ(entry.path().extension(), ".thm") << entry.path();
}

// A decode given up halfway (its item forgotten by the thumbnail worker)
// says nothing about the file: nothing is cached, and the next request
// decodes it.
TEST_F(ShellThumbTest, ADecodeGivenUpIsNotCachedAsAFailure) {
  struct TAbortAt {
    int At, Polls = 0;
  } abort{10};
  TShellThumb thumb;
  const Int64 before = ShellThumbDecodes();
  {
    const TDecodeAbortScope watch([](void* p) { auto* a = static_cast<TAbortAt*>(p); return ++a->Polls >= a->At; },
                                  &abort);
    EXPECT_FALSE(GetShellThumbnail(dir.WSub(u"photo.jpg"), 120, 120, true, thumb));
  }
  EXPECT_EQ(abort.Polls, abort.At);
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"photo.jpg"), 120, 120, true, thumb));
  EXPECT_EQ(thumb.Width, 120);
  EXPECT_EQ(ShellThumbDecodes() - before, 2);
}

TEST_F(ShellThumbTest, ADamagedCacheEntryCountsAsMissing) {
  TShellThumb thumb;
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"photo.jpg"), 120, 120, true, thumb));
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() + "/cache"))
    std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) / 2);
  const Int64 before = ShellThumbDecodes();
  TShellThumb again;
  ASSERT_TRUE(GetShellThumbnail(dir.WSub(u"photo.jpg"), 120, 120, true, again));
  EXPECT_EQ(again.Pixels, thumb.Pixels);
  EXPECT_EQ(ShellThumbDecodes() - before, 1);
}

}  // namespace
