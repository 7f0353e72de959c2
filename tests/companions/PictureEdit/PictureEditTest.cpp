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

#include "TestSupport.h"
#include "companions/include/PictureEdit.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

struct TRgb {
  int r, g, b;
};
// Four quadrant colours: top-left red, top-right green, bottom-left blue,
// bottom-right white.
constexpr std::array<TRgb, 4> kQuadrants{{{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {250, 250, 250}}};

struct TPixels {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  TRgb At(int x, int y) const {
    const unsigned char* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
    return {p[0], p[1], p[2]};
  }
};

TPixels Quadrants(int w, int h) {
  TPixels p{w, h, std::vector<unsigned char>(static_cast<size_t>(w * h * 3))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRgb c = kQuadrants[static_cast<size_t>((y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1))];
      unsigned char* d = &p.rgb[static_cast<size_t>((y * w + x) * 3)];
      d[0] = static_cast<unsigned char>(c.r), d[1] = static_cast<unsigned char>(c.g), d[2] = static_cast<unsigned char>(c.b);
    }
  return p;
}

std::string Compress(const TPixels& p, int subsampling) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(h, p.rgb.data(), p.w, 0, p.h, TJPF_RGB, &out, &size, subsampling, 95, 0);
  std::string bytes = rc == 0 ? std::string(reinterpret_cast<char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(h);
  return bytes;
}

TPixels Decompress(const std::string& bytes) {
  TPixels p;
  tjhandle h = tjInitDecompress();
  int sub = 0, space = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (tjDecompressHeader3(h, data, bytes.size(), &p.w, &p.h, &sub, &space) == 0) {
    p.rgb.resize(static_cast<size_t>(p.w * p.h * 3));
    if (tjDecompress2(h, data, bytes.size(), p.rgb.data(), p.w, 0, p.h, TJPF_RGB, 0) != 0) p = TPixels{};
  }
  tjDestroy(h);
  return p;
}

// An APP1 segment recording EXIF orientation o, put right after the start marker.
std::string WithOrientation(const std::string& jpeg, int o) {
  const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +
                           std::string("\x12\x01\x03\0\x01\0\0\0", 8) + std::string(1, static_cast<char>(o)) +
                           std::string("\0\0\0", 3) + std::string("\0\0\0\0", 4);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const size_t len = body.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + std::string(1, static_cast<char>(len >> 8)) +
         std::string(1, static_cast<char>(len & 0xFF)) + body + jpeg.substr(2);
}

bool Near(TRgb a, TRgb b) { return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40; }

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
  struct Case {
    std::string source;
    int code;
    HRESULT expected;
  };
  for (const Case& c : std::vector<Case>{{good, 2, E_INVALIDARG},
                                         {good, 0, E_INVALIDARG},
                                         {temp_.Sub("missing.jpg"), 1, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                                         {text, 1, E_FAIL}}) {
    EXPECT_EQ(Turn(c.source, target, c.code), c.expected) << c.source << " " << c.code;
    EXPECT_EQ(ReadBytes(target), "old");
  }
  EXPECT_EQ(rotate_(nullptr, u"/tmp/x.jpg", 1), E_POINTER);
}

}  // namespace
