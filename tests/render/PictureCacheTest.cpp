// The picture cache and a file mended while its failing read still runs:
// a read-ahead of the broken file is decoding when the player forgets the
// failures, and ends after that as a failure of the file as it was.
#include <gtest/gtest.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "render/RenderInternal.h"

using namespace rtest;

namespace {

TEST(PictureCache, AFailureForgottenWhileItWasBeingDecodedIsReadAgain) {
  TTempDir dir;
  const UnicodeString photo = dir / u"photo.png";
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, open = false;
  int decodes = 0;
  // The first decode reads the broken file and waits at the gate before it
  // decodes; every later one reads the mended file.
  render::TPictureCache cache(64u << 20, [&](const UnicodeString& path) {
    std::unique_lock<std::mutex> lock(m);
    if (++decodes > 1) {
      ASSERT_TRUE(MakeSolidPicture(path, 64, 48, 0x00FF00));
      return;
    }
    std::ofstream(UTF8Encode(path), std::ios::binary | std::ios::trunc) << "not a picture";
    reached = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  });
  bool readAheadFailed = false;
  std::thread readAhead([&] { readAheadFailed = !cache.Get(photo, 0, 64, 48).Surface; });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return reached; });
  }
  cache.ForgetFailures();
  {
    std::lock_guard<std::mutex> lock(m);
    open = true;
  }
  cv.notify_all();
  readAhead.join();
  ASSERT_TRUE(readAheadFailed) << "the read-ahead read the broken file";
  const render::TDecoded mended = cache.Get(photo, 0, 64, 48);
  EXPECT_TRUE(mended.Surface) << "the failure from before the forgetting was kept";
  EXPECT_EQ(cache.Decodes(), 2u);
  EXPECT_TRUE(cache.Get(photo, 0, 64, 48).Surface);
  EXPECT_EQ(cache.Decodes(), 2u) << "the mended picture is kept";
}

}  // namespace
