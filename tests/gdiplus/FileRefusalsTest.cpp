// The imaging layer keeps why it last refused to read each file: a read
// stopped by the processor-time backstop is kept as too costly, a damaged
// picture as its own failure, however a read of it would end now; a read
// of the file whose pixels decode lets go of it.
#include "EncodedPictures.h"
#include "ImagingFixtures.h"
#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/FileRefusals.h"

using namespace imaging;

namespace {

// A clock of the backstop that moves a second each time it is read: any
// read that looks at it twice passes a floor below that.
std::uint64_t seconds = 0;
std::uint64_t SecondsClock() { return ++seconds * 1000 * 1000 * 1000; }

// A thumbnail of the file as the readers make one (reduced while decoding).
GpStatus ReadThumbnail(const UnicodeString& path) {
  GpImage* image = nullptr;
  GpStatus st = GdipLoadImageFromFile(path.c_str(), &image);
  if (st == Ok) {
    GpImage* thumb = nullptr;
    st = GdipGetImageThumbnail(image, 64, 64, &thumb, nullptr, nullptr);
    if (thumb) GdipDisposeImage(thumb);
  }
  if (image) GdipDisposeImage(image);
  return st;
}

Bytes Png() {
  return encoded::EncodePng(256, 256, {false, false, -1}, [](int y, std::uint8_t* row) {
    for (int x = 0; x < 256 * 3; ++x) row[x] = static_cast<std::uint8_t>(x ^ y);
  });
}

}  // namespace

TEST(FileRefusals, AFileKeepsWhyItsLastReadWasRefusedUntilItsPixelsDecode) {
  const struct {
    const char* name;
    Bytes bytes;
    bool pastTheBackstop;  // read on a machine where it passes the backstop
    bool decodesAfterwards;
  } cases[] = {
      {"an honest picture stopped by the backstop", Png(), true, true},
      {"a damaged picture", encoded::DamagedJpeg(64, 48), false, false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString path = TempPath("refusals-" + std::to_string(++serial) + (c.pastTheBackstop ? ".png" : ".jpg"));
    WriteBytes(path, c.bytes);
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), Ok);  // never read
    const TDecodeClock oldClock = SetDecodeBackstopClock(c.pastTheBackstop ? SecondsClock : nullptr);
    const GpStatus read = ReadThumbnail(path);
    SetDecodeBackstopClock(oldClock);
    // Too costly (ValueOverflow) only where the backstop stopped it.
    ASSERT_NE(read, Ok);
    EXPECT_EQ(read == ValueOverflow, c.pastTheBackstop);
    // Kept as it was refused, though a read of it now ends otherwise.
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), read);
    // Its header alone read again: still kept.
    GpImage* header = nullptr;
    if (GdipLoadImageFromFile(path.c_str(), &header) == Ok) GdipDisposeImage(header);
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), read);
    // Its pixels decoded: let go of.
    EXPECT_EQ(ReadThumbnail(path) == Ok, c.decodesAfterwards);
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), c.decodesAfterwards ? Ok : read);
  }
}

// A refusal belongs to the version of the file the read met: once the file
// is written again (mended, or damaged otherwise), nothing is told for it
// until a read of what it holds now fails, and that read's cause is kept.
TEST(FileRefusals, AFileWrittenAgainIsReadBeforeItIsTold) {
  const struct {
    const char* name;
    Bytes first;
    bool pastTheBackstop;  // the first read stopped by the backstop (too costly)
    Bytes then;            // what the file is written with afterwards
    bool decodesThen;
  } cases[] = {
      {"a damaged picture mended", encoded::DamagedJpeg(64, 48), false, Png(), true},
      {"a damaged picture damaged otherwise", encoded::DamagedJpeg(64, 48), false, Bytes{'n', 'o', 't'}, false},
      {"a picture too costly replaced by a damaged one", Png(), true, encoded::DamagedJpeg(64, 48), false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString path = TempPath("rewritten-" + std::to_string(++serial) + ".jpg");
    WriteBytes(path, c.first);
    const TDecodeClock oldClock = SetDecodeBackstopClock(c.pastTheBackstop ? SecondsClock : nullptr);
    const GpStatus refused = ReadThumbnail(path);
    SetDecodeBackstopClock(oldClock);
    ASSERT_NE(refused, Ok);
    ASSERT_EQ(GdipLastFileRefusal(path.c_str()), refused);
    ASSERT_NE(c.then.size(), c.first.size()) << "the fixture changes the file's identity";
    WriteBytes(path, c.then);
    // Not the file that read met: nothing to tell before it is read.
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), Ok);
    const GpStatus now = ReadThumbnail(path);
    EXPECT_EQ(now == Ok, c.decodesThen);
    // The cause of the read of it as it is now (not too costly where it is
    // damaged), kept while the file stays so.
    if (c.pastTheBackstop) {
      EXPECT_NE(now, ValueOverflow);
    }
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), now);
    EXPECT_EQ(GdipLastFileRefusal(path.c_str()), now);
  }
}
