// The stream adapters of the GDI+ object layer: a platform stream seen as an
// IStream relative to where it stood, and an IStream seen as a platform
// stream, with their results for every call.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin/GDIPOBJ.h"
#include "gdiplus/ImagingFixtures.h"

using namespace imaging;

namespace {

// A memory stream of size bytes 0, 1, 2, ... at the position.
std::unique_ptr<TMemoryStream> Counting(int size, Int64 position) {
  auto m = std::make_unique<TMemoryStream>();
  for (int i = 0; i < size; ++i) {
    // The value wraps at 256, so in a stream of 300 bytes, byte 100 is 100 and byte 256 is 0
    // again.
    Byte b = static_cast<Byte>(i);
    m->WriteBuffer(&b, 1);
  }
  // Where the stream is left matters: an adapter built on it takes this position as its zero.
  m->SetPosition(position);
  return m;
}

// A stream that raises on every call once broken.
class BrokenStream : public TStream {
public:
  // Reading and writing raise from the start; the flag concerns Seek alone.
  Integer Read(void*, Integer) override { throw EReadError(u"Stream read error"); }
  Integer Write(const void*, Integer) override { throw EWriteError(u"Stream write error"); }
  Int64 Seek(Int64, TSeekOrigin) override {
    // Seek works until the flag is set, so a test can first build an adapter, which needs the
    // position, and break the stream afterwards.
    if (broken) throw EStreamError(u"Stream seek error");
    return 0;
  }
  bool broken = false;
};

// Takes at most limit bytes in all.
class ShortWriter : public TMemoryStream {
public:
  explicit ShortWriter(Integer limit) : limit_(limit) {}
  Integer Write(const void* buffer, Integer count) override {
    // The limit is used up across calls: with 10 left, a write of 100 stores 10 and later writes
    // store 0. The shortfall shows only in the returned count, and nothing is raised.
    Integer n = std::min(count, limit_);
    limit_ -= n;
    return TMemoryStream::Write(buffer, n);
  }

private:
  Integer limit_;
};

// Reports a size of 6 GiB; writes take everything.
class HugeStream : public TStream {
public:
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void*, Integer count) override { return count; }
  // Only the position is computed, with no data behind it and no range check; seeking to soEnd
  // with offset 0 is what reveals the size.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override {
    if (origin == soBeginning) pos_ = offset;
    if (origin == soCurrent) pos_ += offset;
    if (origin == soEnd) pos_ = kSize + offset;
    return pos_;
  }
  // The cast comes before the shift because 6 << 30 does not fit in a 32-bit int.
  static constexpr Int64 kSize = Int64(6) << 30;
  // Not zero, so the adapter's base is 100 and mixing up relative and absolute positions shows.
  Int64 pos_ = 100;
};

TEST(GPStreamAdapter, PositionsAndSizeAreRelativeToTheBase) {
  auto stream = Counting(300, 100);
  TComPtr<IStream> adapter(new TGPStreamAdapter(stream.get()));

  // Starts at a wrong value, as does cbSize below, so a call that succeeds without filling in its
  // result is caught.
  std::uint64_t pos = 99;
  ASSERT_EQ(adapter->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 0u);
  STATSTG stat;
  stat.cbSize = 1;
  ASSERT_EQ(adapter->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  // The 300 bytes of the stream less the 100 before the base.
  EXPECT_EQ(stat.cbSize, 200u);
  EXPECT_EQ(stat.grfLocksSupported, LOCK_WRITE);
  EXPECT_EQ(stat.mtime.dwLowDateTime | stat.mtime.dwHighDateTime, 0u);

  // The rows run in order on one adapter and build on each other: 10 from the start, then 5 more
  // is 15. The end is at 200, so -20 gives 180, which is 280 in the stream. The last row returns
  // to the base for the read below.
  struct SeekCase {
    std::int64_t move;
    DWORD origin;
    std::uint64_t expected;
    Int64 streamPosition;
  } cases[] = {
      {10, STREAM_SEEK_SET, 10, 110},
      {5, STREAM_SEEK_CUR, 15, 115},
      {-20, STREAM_SEEK_END, 180, 280},
      {0, STREAM_SEEK_SET, 0, 100},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_EQ(adapter->Seek(c.move, c.origin, &pos), S_OK);
    EXPECT_EQ(pos, c.expected);
    EXPECT_EQ(stream->Position(), c.streamPosition);
  }

  // Reading at relative 0 gives the stream's byte 100.
  Byte b[2] = {};
  ULONG got = 0;
  ASSERT_EQ(adapter->Read(b, 2, &got), S_OK);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(b[0], 100);
  EXPECT_EQ(b[1], 101);
}

TEST(GPStreamAdapter, SeekFailures) {
  auto stream = Counting(300, 100);
  TComPtr<IStream> adapter(new TGPStreamAdapter(stream.get()));
  std::uint64_t pos = 7;
  // The valid origins are 0, 1 and 2, so 3 is the first unknown one.
  EXPECT_EQ(adapter->Seek(0, 3, &pos), STG_E_INVALIDFUNCTION);
  // Nothing lies before the base: the position stays.
  adapter->Seek(50, STREAM_SEEK_SET, nullptr);
  // 50 - 60 = -10 would be stream position 90, which exists but lies before the base, so it is
  // refused.
  EXPECT_EQ(adapter->Seek(-60, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  // Base 100 plus the 50 from the successful seek; neither refused move has changed it.
  EXPECT_EQ(stream->Position(), 150);

  BrokenStream broken;
  TComPtr<IStream> bad(new TGPStreamAdapter(&broken));
  broken.broken = true;
  EXPECT_EQ(bad->Seek(0, STREAM_SEEK_SET, &pos), STG_E_INVALIDPOINTER);
}

TEST(GPStreamAdapter, PositionsBeyondFourGigabytes) {
  // Sizes and offsets are 64-bit.
  HugeStream huge;
  TComPtr<IStream> adapter(new TGPStreamAdapter(&huge));
  std::uint64_t pos = 0;
  ASSERT_EQ(adapter->Seek(Int64(5) << 30, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos, std::uint64_t(5) << 30);
  // The base is added in 64 bits as well; a 32-bit step on the way would lose the upper part.
  EXPECT_EQ(huge.pos_, (Int64(5) << 30) + 100);
  STATSTG stat;
  ASSERT_EQ(adapter->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, std::uint64_t(HugeStream::kSize - 100));
}

TEST(GPStreamAdapter, SetSizeIsRelativeToTheBase) {
  auto stream = Counting(300, 100);
  TComPtr<IStream> adapter(new TGPStreamAdapter(stream.get()));
  EXPECT_EQ(adapter->SetSize(50), S_OK);
  // 100 bytes before the base plus 50. Passing the size on unchanged would have left 50 and cut
  // into the part before the base.
  EXPECT_EQ(stream->Size(), 150);

  // A stream whose size cannot change: E_FAIL.
  class FixedSize : public TMemoryStream {
  public:
    // Ignores the request without raising, so the adapter can notice the failure only by comparing
    // the size afterwards.
    void SetSize(Int64) override {}
  };
  FixedSize fixed;
  TComPtr<IStream> fixedAdapter(new TGPStreamAdapter(&fixed));
  EXPECT_EQ(fixedAdapter->SetSize(10), E_FAIL);

  BrokenStream broken;
  TComPtr<IStream> bad(new TGPStreamAdapter(&broken));
  broken.broken = true;
  // An exception from the stream must not cross the COM interface; it comes back as a code that
  // differs from the one for a size that did not change.
  EXPECT_EQ(bad->SetSize(10), E_UNEXPECTED);
}

TEST(GPStreamAdapter, FixedResultsAndFailures) {
  auto stream = Counting(10, 0);
  TComPtr<IStream> adapter(new TGPStreamAdapter(stream.get()));
  EXPECT_EQ(adapter->Commit(0), S_OK);
  EXPECT_EQ(adapter->Revert(), STG_E_REVERTED);
  EXPECT_EQ(adapter->LockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->UnlockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
  // A pointer that is not null and is not dereferenced, so the check below proves that Clone
  // clears its result even when it fails.
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(adapter->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
  ULONG n = 0;
  EXPECT_EQ(adapter->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Write(nullptr, 1, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
  // Asks for the interface IStream derives from; the query has to give a pointer that is not null.
  EXPECT_EQ(adapter.As<ISequentialStream>() == nullptr, false);

  BrokenStream broken;
  TComPtr<IStream> bad(new TGPStreamAdapter(&broken));
  broken.broken = true;
  Byte b = 0;
  // S_FALSE counts as success for SUCCEEDED, so a caller has to look for it, or at the byte count,
  // to notice a read that failed.
  EXPECT_EQ(bad->Read(&b, 1, &n), S_FALSE);
  EXPECT_EQ(bad->Write(&b, 1, &n), STG_E_CANTSAVE);
}

TEST(GPStreamAdapter, CopyToStopsAtTheEndAndReportsShortWrites) {
  auto source = Counting(3000000, 0);  // more than one buffer
  TComPtr<IStream> from(new TGPStreamAdapter(source.get()));
  TMemoryStream target;
  TComPtr<IStream> to(new TGPStreamAdapter(&target));
  std::uint64_t read = 0, written = 0;
  // Running out of source data is not an error: the result is S_OK, and the counts tell how much
  // was there.
  ASSERT_EQ(from->CopyTo(to.Get(), 5000000, &read, &written), S_OK);  // more than there is
  EXPECT_EQ(read, 3000000u);
  EXPECT_EQ(written, 3000000u);
  EXPECT_EQ(StreamBytes(target), StreamBytes(*source));

  // The first copy left the source at its end, so without this there would be nothing to copy.
  source->SetPosition(0);
  ShortWriter shortTarget(10);
  TComPtr<IStream> toShort(new TGPStreamAdapter(&shortTarget));
  // Of the 100 bytes only 10 are taken. The call fails, yet the count of written bytes must still
  // be right.
  EXPECT_EQ(from->CopyTo(toShort.Get(), 100, &read, &written), E_FAIL);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(from->CopyTo(nullptr, 1, &read, &written), STG_E_INVALIDPOINTER);
}

TEST(GPStreamAdapter, AnOwningAdapterFreesItsStream) {
  // Static because a local class cannot use the function's automatic variables; it is set to 0
  // below so that a repeated run starts afresh.
  static int freed = 0;
  class Counted : public TMemoryStream {
  public:
    ~Counted() override { ++freed; }
  };
  freed = 0;
  {
    // The second argument hands the stream to the adapter, which deletes it when its last
    // reference goes, at the end of this block.
    TComPtr<IStream> owning(new TGPStreamAdapter(new Counted, true));
    auto* borrowed = new Counted;
    { TComPtr<IStream> referencing(new TGPStreamAdapter(borrowed)); }
    // The adapter over borrowed is already gone, but the stream must survive it and is deleted by
    // hand.
    EXPECT_EQ(freed, 0);
    delete borrowed;
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

TEST(OleStream, RoundTripThroughAnAdapter) {
  TMemoryStream backing;
  TComPtr<IStream> adapter(new TGPStreamAdapter(&backing));
  TOleStream ole(adapter.Get());
  const char text[] = "round trip";
  // sizeof counts the terminating zero, so 11 bytes are written.
  ole.WriteBuffer(text, static_cast<Integer>(sizeof text));
  EXPECT_EQ(backing.Size(), static_cast<Int64>(sizeof text));
  EXPECT_EQ(ole.Size(), static_cast<Int64>(sizeof text));
  ole.SetPosition(6);
  char back[5] = {};
  // Four bytes from offset 6, just after "round "; the fifth byte of the buffer stays zero and
  // ends the string.
  ole.ReadBuffer(back, 4);
  EXPECT_STREQ(back, "trip");
  EXPECT_EQ(ole.Seek(-3, soEnd), static_cast<Int64>(sizeof text) - 3);

  // A failed call raises with the system's text for the code.
  try {
    // The position is 11 - 3 = 8, so this would go to -92. The adapter refuses it, and its code
    // must arrive unchanged in the exception.
    ole.Seek(-100, soCurrent);
    FAIL() << "nothing raised";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(e.Message(), ComErrorMessage(STG_E_INVALIDFUNCTION));
    EXPECT_FALSE(e.Message().empty());
  }
}

TEST(OleStream, ImagesLoadAndSaveThroughTheAdapters) {
  // Saving writes at the target's position, whether the kept bytes are
  // copied or the image is encoded through the adapter.
  Bytes gif = MakeAnimatedGif();
  TMemoryStream stream;
  Bytes padding(100, 0xAB);
  stream.WriteBuffer(padding.data(), 100);
  stream.WriteBuffer(gif.data(), static_cast<Integer>(gif.size()));
  stream.WriteBuffer(padding.data(), 100);
  // The GIF lies between two runs of padding, so loading has to begin at the stream's position and
  // not at 0.
  stream.SetPosition(100);
  auto image = TGPImage::FromStream(stream);
  ASSERT_NE(image, nullptr);

  TMemoryStream out;
  out.WriteBuffer(padding.data(), 7);  // saving writes at the target's position
  image->SaveToStreamInFormat(out, ImageFormatGIF);
  Bytes written = StreamBytes(out);
  // Exactly the 7 bytes plus the GIF: the 100 bytes of padding behind it in the source must not be
  // kept as part of the image.
  ASSERT_EQ(written.size(), gif.size() + 7);
  EXPECT_TRUE(std::equal(gif.begin(), gif.end(), written.begin() + 7));

  TMemoryStream png;
  png.WriteBuffer(padding.data(), 3);
  image->SaveToStreamInFormat(png, ImageFormatPNG);
  Bytes encoded = StreamBytes(png);
  // More than the 3 bytes of padding and the 8-byte PNG signature, so the comparison below stays
  // inside the data.
  ASSERT_GT(encoded.size(), 11u);
  EXPECT_EQ(std::memcmp(encoded.data() + 3, "\x89PNG", 4), 0);
}

}  // namespace
