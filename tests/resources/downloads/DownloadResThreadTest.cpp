// The download thread against a loopback site: the order of an item's
// files, retries, the queue, cancelling (no event names a cancelled item,
// which may be freed at once), the idle end and the refused local names.
// Also run by scripts/tsan.
#include <gtest/gtest.h>

#include "resources/downloads/DownloadsTestSupport.h"
#include "resources/downloads/QZOLResMgr.h"
#include "core/WideFileUtils.h"

using namespace dltest;

namespace {

// Drives the download worker against a local site and checks which events, requests and files
// result. A test sets the site's replies, points an item's addresses at them, attaches a Recorder
// to the manager and requests files by flags. The worker hands its events to the main thread and
// waits for it, so PumpUntil has to keep that thread serving calls until the item's done event
// arrives. A state event reports how one attempt at a file ended, and a done event closes the
// whole item. Gates and a replaced idle wait hold either side at a known point, so the races are
// played in a fixed order.
class DownloadResThreadTest : public CatalogFixture {};

// Parentheses matter: they ask for n copies of c, while braces would mean a list of characters.
std::string Bytes(char c, size_t n) { return std::string(n, c); }

TEST_F(DownloadResThreadTest, PreviewResourceAndAttachmentArriveInThatOrder) {
  Site site;
  site.Set("/p/a.jpg", {"preview"});
  site.Set("/s/a.dat", {Bytes('s', 3000)});
  site.Set("/z/a.zip", {"zip"});
  TResItem* item = AddItem(1);
  SetUrls(item, site, "/p/a.jpg", "/s/a.dat", "/z/a.zip");
  Recorder rec;
  rec.Attach(*mgr);
  item->RequestDownload(rrPreview | rrResource | rrAttachment);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  // One state event for each file, as each arrived at the first attempt.
  ASSERT_EQ(rec.states.size(), 3u);
  EXPECT_EQ(rec.states[0].kind, TResFileKind::Preview);
  EXPECT_EQ(rec.states[1].kind, TResFileKind::Resource);
  EXPECT_EQ(rec.states[2].kind, TResFileKind::Attachment);
  for (const auto& s : rec.states) EXPECT_EQ(s.state, rsDone);
  EXPECT_EQ(testsupport::ReadBytes(item->PreviewPath()), "preview");
  EXPECT_EQ(testsupport::ReadBytes(item->SrcPath()), Bytes('s', 3000));
  EXPECT_EQ(testsupport::ReadBytes(item->AttachmentPath()), "zip");
  // These two count items, not files: three files of one item still give 1 of 1.
  EXPECT_EQ(rec.dones[0].done, 1);
  EXPECT_EQ(rec.dones[0].requested, 1);
  EXPECT_GT(rec.progressCalls.load(), 0);
}

TEST_F(DownloadResThreadTest, AResourceFileFailingTwiceArrivesInTheThirdAttemptWithItsAttachment) {
  Site site;
  // The 2 makes the first two requests fail. The events are then two failures, the resource and
  // the attachment: four states from three requests for this file.
  site.Set("/s/b.dat", {"content", 2});
  site.Set("/d/b.dat", {"alternative"});
  site.Set("/z/b.zip", {"zip"});
  TResItem* item = AddItem(2);
  SetUrls(item, site, "", "/s/b.dat", "/z/b.zip");
  item->DownloadUrl = site.Url("/d/b.dat");
  item->UseDownloadUrl = false;
  Recorder rec;
  rec.Attach(*mgr);
  item->RequestDownload(rrResource | rrAttachment);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  ASSERT_EQ(rec.states.size(), 4u);
  EXPECT_NE(rec.states[0].state, rsDone);
  EXPECT_NE(rec.states[1].state, rsDone);
  EXPECT_EQ(rec.states[2].kind, TResFileKind::Resource);
  EXPECT_EQ(rec.states[2].state, rsDone);
  EXPECT_EQ(rec.states[3].kind, TResFileKind::Attachment);
  EXPECT_EQ(rec.states[3].state, rsDone);
  EXPECT_EQ(site.Requests("/s/b.dat"), 3);
  // The attachment is asked for only once the resource has arrived, so the failed attempts never
  // reach it.
  EXPECT_EQ(site.Requests("/z/b.zip"), 1);
  EXPECT_EQ(testsupport::ReadBytes(item->SrcPath()), "content");
  // DownloadContent takes the alternative address.
  rec.states.clear();
  rec.dones.clear();
  WideDeleteFile(item->SrcPath());  // a file fetched today is not asked for again
  item->DownloadContent();
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  EXPECT_EQ(site.Requests("/d/b.dat"), 1);
}

TEST_F(DownloadResThreadTest, AHandlerClearingTheRequestsEndsTheItemAfterOneFailure) {
  Site site;
  TResItem* item = AddItem(3);
  SetUrls(item, site, "", "/s/missing.dat", "/z/c.zip");
  Recorder rec;
  rec.Attach(*mgr);
  // Runs on the first failure, before the next attempt. Without it a missing file would be tried
  // three times, as the dropped connection below is.
  rec.onState = [](TResItem* i, TResFileKind, Byte state) {
    if (state != rsDone) i->Requests = 0;
  };
  item->RequestDownload(rrResource | rrAttachment);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  // The next attempts find nothing requested.
  EXPECT_EQ(rec.states.size(), 1u);
  EXPECT_EQ(site.Requests("/s/missing.dat"), 1);
  EXPECT_EQ(site.Requests("/z/c.zip"), 0);
}

TEST_F(DownloadResThreadTest, QueuingAQueuedItemAgainChangesNothing) {
  nettest::Gate release;  // outlives the site, whose end opens it
  Site site;
  site.Set("/s/first.dat", {Bytes('f', 4000), 0, &release});
  site.Set("/s/second.dat", {"second"});
  TResItem* first = AddItem(1);
  TResItem* second = AddItem(2);
  SetUrls(first, site, "", "/s/first.dat", "");
  SetUrls(second, site, "", "/s/second.dat", "");
  Recorder rec;
  rec.Attach(*mgr);
  first->RequestDownload(rrResource);
  // Once half of the first reply is out, that item is in work and no longer queued, so QueueCount
  // sees the second item alone.
  ASSERT_TRUE(site.PumpUntilHalfSent());
  second->RequestDownload(rrResource);
  second->RequestDownload(rrResource);
  EXPECT_EQ(CurrentDownloadThread()->QueueCount(), 1);
  release.Open();
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(second); }));
  EXPECT_EQ(site.Requests("/s/second.dat"), 1);
  ASSERT_EQ(rec.dones.size(), 2u);
  // The counts run on over both items: the second done event reports 2 of 2, not 1 of 1.
  EXPECT_EQ(rec.dones[1].done, 2);
  EXPECT_EQ(rec.dones[1].requested, 2);
  // The last total is the size of the second file: "second" has six bytes.
  EXPECT_EQ(rec.lastTotal.load(), 6);
}

TEST_F(DownloadResThreadTest, AConnectionDroppedHalfWayFailsEachAttemptAndLeavesNoFile) {
  Site site;
  // The last value drops the connection half way through the 4000 bytes, on every request.
  site.Set("/s/cut.dat", {Bytes('c', 4000), 0, nullptr, true});
  TResItem* item = AddItem(1);
  SetUrls(item, site, "", "/s/cut.dat", "");
  Recorder rec;
  rec.Attach(*mgr);
  item->RequestDownload(rrResource);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  ASSERT_EQ(rec.states.size(), 3u);
  for (const auto& s : rec.states) EXPECT_NE(s.state, rsDone);
  EXPECT_EQ(site.Requests("/s/cut.dat"), 3);
  // The half that did arrive must not stay under the final name, where it would look like a
  // finished download.
  EXPECT_FALSE(nettest::FileExists(UTF8Encode(item->SrcPath())));
}

TEST_F(DownloadResThreadTest, CancelStopsTheItemWithoutRetryOrEventsAndTheQueueGoesOn) {
  nettest::Gate release;  // outlives the site, whose end opens it
  Site site;
  site.Set("/s/long.dat", {Bytes('l', 4000), 0, &release});
  site.Set("/s/next.dat", {"next"});
  TResItem* item = AddItem(1);
  TResItem* next = AddItem(2);
  SetUrls(item, site, "", "/s/long.dat", "");
  SetUrls(next, site, "", "/s/next.dat", "");
  Recorder rec;
  rec.Attach(*mgr);
  item->RequestDownload(rrResource);
  next->RequestDownload(rrResource);
  // The cancel has to come in mid-transfer, with the second item already waiting in the queue.
  ASSERT_TRUE(site.PumpUntilHalfSent());
  item->CancelContent();
  EXPECT_EQ(item->GetState(), 0);
  // The gate is still closed here, so the next item can finish only if the cancel breaks off the
  // held transfer and does not wait for its end.
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(next); }));
  for (const auto& s : rec.states) EXPECT_NE(s.item, item);
  EXPECT_FALSE(rec.DoneWith(item));
  // A single request shows that the broken transfer was not taken for a failure to retry.
  EXPECT_EQ(site.Requests("/s/long.dat"), 1);
  EXPECT_FALSE(nettest::FileExists(UTF8Encode(item->SrcPath())));
}

TEST_F(DownloadResThreadTest, AnItemFreedWhileItsEventWaitsForTheMainThreadIsNeverNamed) {
  Site site;
  site.Set("/p/gone.jpg", {"preview"});
  site.Set("/s/gone.dat", {"resource"});
  site.Set("/s/after.dat", {"after"});
  TResItem* after = AddItem(2);
  SetUrls(after, site, "", "/s/after.dat", "");
  Recorder rec;
  rec.Attach(*mgr);
  // A category list that no longer holds the item: it is freed here.
  std::unique_ptr<TResItem> owned(new TResItem(&category->Items));
  owned->Id = 9;
  SetUrls(owned.get(), site, "/p/gone.jpg", "/s/gone.dat", "");
  // The bare address is kept for the comparisons at the end; after the reset it is never
  // dereferenced.
  TResItem* freed = owned.get();
  freed->RequestDownload(rrPreview | rrResource);
  after->RequestDownload(rrResource);
  // The worker now waits for the main thread: its snapshot of the item.
  ASSERT_TRUE(WaitForPendingCall());
  CheckSynchronize();  // the snapshot is taken, the preview comes next
  ASSERT_TRUE(WaitForPendingCall());  // the preview's state event waits
  // Freed with its preview event still pending. Serving that call later must not name the item,
  // and its resource step must not start.
  owned.reset();
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(after); }));
  for (const auto& s : rec.states) EXPECT_NE(s.item, freed);
  for (const auto& d : rec.dones) EXPECT_NE(d.item, freed);
  EXPECT_EQ(site.Requests("/s/gone.dat"), 0);
}

TEST_F(DownloadResThreadTest, AnIdleThreadEndsAndTheNextRequestMakesANewOne) {
  Site site;
  site.Set("/s/one.dat", {"one"});
  site.Set("/s/two.dat", {"two"});
  TResItem* one = AddItem(1);
  TResItem* two = AddItem(2);
  SetUrls(one, site, "", "/s/one.dat", "");
  SetUrls(two, site, "", "/s/two.dat", "");
  // Atomic because the wait handler runs on the worker while the test reads the values on the main
  // thread.
  std::atomic<int> waits{0};
  std::atomic<DWORD> askedMs{0};
  // Reports a time-out at once, so the idle end comes without the real wait; the asked time, 20000
  // ms, is only recorded.
  SetDownloadIdleWait([&](TEvent&, DWORD ms) {
    askedMs = ms;
    ++waits;
    return wrTimeout;
  });
  Recorder rec;
  rec.Attach(*mgr);
  const int made = DownloadThreadsMade();
  one->RequestDownload(rrResource);
  // Waiting for the done event alone is not enough: the worker may still be ending, and the second
  // request is meant to find none.
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(one) && CurrentDownloadThread() == nullptr; }));
  EXPECT_EQ(askedMs.load(), 20000u);
  EXPECT_EQ(waits.load(), 1);
  two->RequestDownload(rrResource);
  // One thread for each request, counted from before the first.
  EXPECT_EQ(DownloadThreadsMade(), made + 2);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(two); }));
  EXPECT_EQ(testsupport::ReadBytes(two->SrcPath()), "two");
  FreeDownloadThread();  // before the wait's variables go
}

TEST_F(DownloadResThreadTest, AnItemQueuedWhileTheIdleWaitTimesOutIsStillDownloaded) {
  Site site;
  site.Set("/s/one.dat", {"one"});
  site.Set("/s/late.dat", {"late"});
  TResItem* one = AddItem(1);
  TResItem* late = AddItem(2);
  SetUrls(one, site, "", "/s/one.dat", "");
  SetUrls(late, site, "", "/s/late.dat", "");
  // "waiting" tells the test that the worker has entered its idle wait; "queued" keeps it there
  // until the late item is in the queue.
  nettest::Gate waiting, queued;
  std::atomic<int> waits{0};
  SetDownloadIdleWait([&](TEvent&, DWORD) {
    // Only the first wait is held. Later ones time out at once, so the worker can end after the
    // late item.
    if (++waits == 1) {
      waiting.Open();
      queued.Wait();
    }
    return wrTimeout;  // a time-out although an item came meanwhile
  });
  Recorder rec;
  rec.Attach(*mgr);
  const int made = DownloadThreadsMade();
  one->RequestDownload(rrResource);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(one); }));
  ASSERT_TRUE(waiting.Wait());
  // Queued before the gate opens, so the time-out is returned with an item already there. A worker
  // that trusted the time-out alone would end and leave it behind.
  late->RequestDownload(rrResource);
  queued.Open();
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(late); }));
  EXPECT_EQ(DownloadThreadsMade(), made + 1);  // the same worker took it
  EXPECT_EQ(testsupport::ReadBytes(late->SrcPath()), "late");
  FreeDownloadThread();  // before the wait's variables go
}

TEST_F(DownloadResThreadTest, AnUnsafeLocalNameFailsItsStepWithStateFourAndWritesNothing) {
  Site site;
  site.Set("/p/..", {"escape"});
  site.Set("/s/ok.dat", {"ok"});
  TResItem* item = AddItem(1);
  SetUrls(item, site, "/p/..", "/s/ok.dat", "");
  // Set after SetUrls so that the local name is the parent folder itself.
  item->PreviewFile = u"..";
  Recorder rec;
  rec.Attach(*mgr);
  // Drops only the preview flag, so the later attempts leave the preview out and the resource can
  // still finish the item. The cast is needed because ~ widens the flag to int.
  rec.onState = [](TResItem* i, TResFileKind kind, Byte) {
    if (kind == TResFileKind::Preview) i->Requests &= static_cast<Byte>(~rrPreview);
  };
  item->RequestDownload(rrPreview | rrResource);
  ASSERT_TRUE(PumpUntil([&] { return rec.DoneWith(item); }));
  ASSERT_GE(rec.states.size(), 1u);
  EXPECT_EQ(rec.states[0].kind, TResFileKind::Preview);
  EXPECT_EQ(rec.states[0].state, rsOther);
  // No request was made: the name is refused before the site is contacted.
  EXPECT_EQ(site.Requests("/p/.."), 0);
  // The template folder still holds only its category folder, so nothing was written one level up.
  EXPECT_EQ(nettest::ListFolder(folder.Sub("OLRes/Tpl")), std::vector<std::string>{"Nature"});
}

}  // namespace
