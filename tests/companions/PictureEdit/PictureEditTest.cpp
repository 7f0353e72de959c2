// The picture-editing library's file turn, loaded from the build's program
// folder as the program loads it: pictures made here (JPEGs of either block
// size, a bitmap, a JPEG recording an orientation), turned and decoded again.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../gdiplus/EncodedPictures.h"
#include "JpegFixtures.h"
#include "TestSupport.h"
#include "companions/include/PictureEdit.h"
#include "core/WideFileUtils.h"
#include "gdiplus/JpegScanLimit.h"
#include "platform/rtl/SysUtils.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

using jpegtest::Compress;
using jpegtest::Decompress;
using jpegtest::Near;
using jpegtest::TPixels;
using jpegtest::TRgb;
using jpegtest::WithOrientation;

// Four quadrant colours: top-left red, top-right green, bottom-left blue,
// bottom-right white.
constexpr std::array<TRgb, 4> kQuadrants{{{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {250, 250, 250}}};

TPixels Quadrants(int w, int h) {
  return jpegtest::Make(w, h, [w, h](int x, int y) {
    return kQuadrants[std::size_t((y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1))];
  });
}

class PictureEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string module = UTF8Encode(WideExtractFilePath(WideParamStr(0))) + "PictureEdit.so";
    library_ = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    rotate_ = reinterpret_cast<TpeRotateImage>(::dlsym(library_, "peRotateImage"));
    ASSERT_NE(rotate_, nullptr);
  }
  void TearDown() override {
    if (library_) ::dlclose(library_);
  }
  HRESULT Turn(const std::string& source, const std::string& target, int code) {
    return rotate_(UTF8ToString(source).c_str(), UTF8ToString(target).c_str(), code);
  }
  // The corner colours of a decoded picture, clockwise from the top left.
  static std::array<TRgb, 4> Corners(const TPixels& p) {
    return {p.At(1, 1), p.At(p.w - 2, 1), p.At(p.w - 2, p.h - 2), p.At(1, p.h - 2)};
  }
  static void ExpectCorners(const TPixels& p, std::array<int, 4> quadrants) {
    const std::array<TRgb, 4> c = Corners(p);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(c[i], kQuadrants[static_cast<size_t>(quadrants[i])])) << "corner " << i;
  }

  TTempFolder temp_;
  void* library_ = nullptr;
  TpeRotateImage rotate_ = nullptr;
};

// Clockwise from the top left, the source corners are quadrants 0, 1, 3, 2.
// A right turn brings the bottom-left quadrant to the top left.
TEST_F(PictureEditTest, TurnsEveryKindOfPictureUprightIntoAJpeg) {
  const TPixels aligned = Quadrants(32, 16);
  const TPixels odd = Quadrants(30, 18);
  struct Case {
    const char* name;
    std::string bytes;
    int code, w, h;
    std::array<int, 4> corners;
  };
  const std::vector<Case> cases = {
      {"aligned right", Compress(aligned, TJSAMP_444), 1, 16, 32, {2, 0, 1, 3}},
      {"aligned left", Compress(aligned, TJSAMP_444), 3, 16, 32, {1, 3, 2, 0}},
      {"partial blocks right", Compress(odd, TJSAMP_420), 1, 18, 30, {2, 0, 1, 3}},
      {"partial blocks left", Compress(odd, TJSAMP_420), 3, 18, 30, {1, 3, 2, 0}},
      // Recorded as needing a right turn to stand upright: one more right
      // turn makes a half turn of the stored picture.
      {"recorded orientation", WithOrientation(Compress(aligned, TJSAMP_444), 6), 1, 32, 16, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = temp_.Sub("source.jpg"), target = temp_.Sub("turned.jpg");
    WriteBytes(source, c.bytes);
    ASSERT_EQ(Turn(source, target, c.code), S_OK);
    const TPixels turned = Decompress(ReadBytes(target));
    ASSERT_EQ(turned.w, c.w);
    ASSERT_EQ(turned.h, c.h);
    ExpectCorners(turned, c.corners);
  }
  // A bitmap comes out as a JPEG too.
  const std::string bmp = temp_.Sub("source.bmp"), out = temp_.Sub("bmp.jpg");
  ASSERT_EQ(tjSaveImage(bmp.c_str(), const_cast<unsigned char*>(aligned.rgb.data()), 32, 0, 16, TJPF_RGB, 0), 0);
  ASSERT_EQ(Turn(bmp, out, 3), S_OK);
  const TPixels fromBmp = Decompress(ReadBytes(out));
  ASSERT_EQ(fromBmp.w, 16);
  ExpectCorners(fromBmp, {1, 3, 2, 0});
}

// Four quarter turns in place give back the very pixels a lossless turn
// keeps; a decode and re-encode on each turn would drift.
TEST_F(PictureEditTest, AlignedJpegTurnsInPlaceWithoutLoss) {
  const std::string file = temp_.Sub("photo.jpg");
  const std::string original = Compress(Quadrants(64, 32), TJSAMP_420);
  WriteBytes(file, original);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Turn(file, file, 1), S_OK);
  const TPixels before = Decompress(original), after = Decompress(ReadBytes(file));
  ASSERT_EQ(after.w, 64);
  EXPECT_EQ(after.rgb, before.rgb);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.Path()), {}), 1);
}

TEST_F(PictureEditTest, FailuresLeaveTheTargetAsItWas) {
  const std::string good = temp_.Sub("good.jpg"), text = temp_.Sub("note.jpg"), target = temp_.Sub("t.jpg");
  WriteBytes(good, Compress(Quadrants(16, 16), TJSAMP_444));
  WriteBytes(text, "not a picture");
  WriteBytes(target, "old");
  // Decodable, but of more scans than the decoders take (a lossless turn
  // would walk them all).
  const std::string scans = temp_.Sub("scans.jpg");
  const encoded::Bytes scanBytes = encoded::FlatJpegOfScans(64, 48, JpegScanLimit + 1);
  WriteBytes(scans, std::string(scanBytes.begin(), scanBytes.end()));
  struct Case {
    std::string source;
    int code;
    HRESULT expected;
  };
  for (const Case& c : std::vector<Case>{{good, 2, E_INVALIDARG},
                                         {good, 0, E_INVALIDARG},
                                         {temp_.Sub("missing.jpg"), 1, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                                         {text, 1, E_FAIL},
                                         {scans, 1, E_FAIL},
                                         {scans, 3, E_FAIL}}) {
    EXPECT_EQ(Turn(c.source, target, c.code), c.expected) << c.source << " " << c.code;
    EXPECT_EQ(ReadBytes(target), "old");
  }
  EXPECT_EQ(rotate_(nullptr, u"/tmp/x.jpg", 1), E_POINTER);
}

// A small JPEG that declares 20001 x 20001 pixels (400 megapixels, not
// turnable without loss): the picture budget refuses it before any pixel is
// allocated, and the target stays as it was.
TEST_F(PictureEditTest, APictureAboveTheBudgetIsRefused) {
  std::string huge = Compress(Quadrants(16, 16), TJSAMP_444);
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (size_t at : {sof + 5, sof + 7}) {  // height, then width
    huge[at] = static_cast<char>(20001 >> 8);
    huge[at + 1] = static_cast<char>(20001 & 0xFF);
  }
  EXPECT_LT(huge.size(), 1000u);
  const std::string source = temp_.Sub("huge.jpg"), target = temp_.Sub("t.jpg");
  WriteBytes(source, huge);
  WriteBytes(target, "old");
  EXPECT_NE(Turn(source, target, 1), S_OK);
  EXPECT_EQ(ReadBytes(target), "old");
}

}  // namespace
