// The download pool: workers per host, the shared queue, cancelling, result
// codes, and the end of idle workers. Every handler runs through the main
// thread's waiting calls, which the tests run until they are done.
#include "core/net/HttpThreadPool.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/HTTPClient.h"
#include "core/net/HttpGet.h"
#include "core/net/NetTestSupport.h"
#include "TestSupport.h"

using namespace nettest;

namespace {

UnicodeString W(const std::string& s) { return UTF8ToString(s); }

// Collects the OnDone calls of its tasks (in the main thread).
class Receiver : public TObject {
public:
  struct Done {
    UnicodeString url;
    Byte result;
    bool document;
    UnicodeString root;
  };
  void XmlDone(THttpTask* sender, Byte result, const IXMLDocumentPtr& document) {
    done.push_back({sender->Url, result, document != nullptr,
                    document ? document->GetDocumentElement()->GetNodeName() : UnicodeString()});
  }
  void FileDone(THttpTask* sender, Byte result, const UnicodeString&) { done.push_back({sender->Url, result, false, {}}); }
  THttpXmlDoneEvent Xml() { return MakeKXMethod(this, &Receiver::XmlDone); }
  THttpFileDoneEvent File() { return MakeKXMethod(this, &Receiver::FileDone); }
  std::vector<Done> done;
};

class PoolTest : public ::testing::Test {
protected:
  void SetUp() override {
    pool = GetHttpThreadPool();
    pool->ClearWorkers();
    pool->MaxWorkers = 10;
    pool->IdleLife = 30000;
    pool->RequestTimeout = 10000;
  }
  void TearDown() override {
    pool->ClearWorkers();
    pool->MaxWorkers = 10;
    pool->IdleLife = 30000;
    pool->RequestTimeout = 60000;
    pool->OnWorkerCreated = nullptr;
    SetApplicationExceptionHandler(nullptr);
  }
  // Runs the main thread's waiting calls until done() holds, for at most
  // about ten seconds.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) CheckSynchronize(50);
    return done();
  }
  THttpThreadPool* pool = nullptr;
};

std::string Xml(const std::string& root) { return "<?xml version=\"1.0\"?><" + root + "/>"; }

TEST_F(PoolTest, EleventhHostWaitsInTheSharedQueueAndStillRuns) {
  Gate release;
  std::vector<std::unique_ptr<Server>> servers;
  for (int i = 0; i < 11; ++i)
    servers.push_back(std::make_unique<Server>([&release](Conn& c) {
      Request r;
      if (!c.ReadRequest(r)) return;
      release.Wait();
      c.Send(Response(200, Xml("ok")));
    }));
  Receiver rx;
  for (auto& s : servers) EXPECT_TRUE(HttpGetXml(W(s->Url("/x")), rx.Xml()));
  EXPECT_EQ(pool->WorkerCount(), 10);
  EXPECT_EQ(pool->SharedQueue().Count(), 1);
  release.Open();
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 11; }));
  for (const auto& d : rx.done) {
    EXPECT_EQ(d.result, hrDone);
    EXPECT_EQ(d.root, u"ok");
  }
}

TEST_F(PoolTest, TasksForOneHostRunInOrderOnOneConnection) {
  Server server([](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) c.Send(KeepAliveResponse(Xml("r" + r.path.substr(1))));
  });
  Receiver rx;
  HttpGetXml(W(server.Url("/1")), rx.Xml());
  HttpGetXml(W(server.Url("/2")), rx.Xml());
  EXPECT_EQ(pool->WorkerCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 2; }));
  EXPECT_EQ(rx.done[0].root, u"r1");
  EXPECT_EQ(rx.done[1].root, u"r2");
  EXPECT_EQ(server.Accepts(), 1);
}

TEST_F(PoolTest, CancelByOwnerStopsTheRunningDownloadAndTheNextTaskRuns) {
  Gate partialSent;
  Server server([&](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) {
      if (r.path == "/slow") {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<partial");
        partialSent.Open();
        c.Receive();  // until the client drops the connection
        return;
      }
      c.Send(Response(200, Xml("next")));
    }
  });
  Receiver cancelled, other;
  HttpGetXml(W(server.Url("/slow")), cancelled.Xml());
  HttpGetXml(W(server.Url("/next")), other.Xml());
  ASSERT_TRUE(partialSent.Wait());
  CancelHttpTasksOf(&cancelled);
  ASSERT_TRUE(PumpUntil([&] { return other.done.size() == 1; }));
  // The cancelled task ran first on the same worker: had it reported, its
  // call would have come before.
  EXPECT_TRUE(cancelled.done.empty());
  EXPECT_EQ(other.done[0].result, hrDone);
  EXPECT_EQ(server.Accepts(), 2);
}

TEST_F(PoolTest, CancelledQueuedTaskIsDropped) {
  Gate release;
  Server server([&](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) {
      release.Wait();
      c.Send(KeepAliveResponse(Xml("x")));
    }
  });
  Receiver first, second, third;
  HttpGetXml(W(server.Url("/1")), first.Xml());
  HttpGetXml(W(server.Url("/2")), second.Xml());
  HttpGetXml(W(server.Url("/3")), third.Xml());
  CancelHttpTasksByHandler(HandlerOf(second.Xml()));
  release.Open();
  ASSERT_TRUE(PumpUntil([&] { return third.done.size() == 1; }));
  EXPECT_EQ(first.done.size(), 1u);
  EXPECT_TRUE(second.done.empty());
  EXPECT_FALSE(pool->CancelTasks({}));
}

TEST_F(PoolTest, TaskWithoutAUrlIsNotStranded) {
  Receiver rx;
  // No worker can be chosen for it: one is made, and its client has no
  // connection to send the path over.
  HttpGetXml(u"relative/path.xml", rx.Xml());
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 1; }));
  EXPECT_EQ(rx.done[0].result, hrFailed);
}

TEST_F(PoolTest, ResultCodes) {
  Gate release;
  Server silent([&](Conn& c) {
    Request r;
    c.ReadRequest(r);
    release.Wait();
  });
  Server notXml([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(200, "this is not xml"));
  });
  Server missing([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(404, "gone"));
  });
  pool->RequestTimeout = 300;
  Receiver timedOut, failed, notFound;
  HttpGetXml(W(silent.Url("/")), timedOut.Xml());
  HttpGetXml(W(notXml.Url("/")), failed.Xml());
  HttpGetXml(W(missing.Url("/")), notFound.Xml());
  ASSERT_TRUE(PumpUntil([&] { return timedOut.done.size() + failed.done.size() + notFound.done.size() == 3; }));
  release.Open();
  ASSERT_EQ(timedOut.done.size(), 1u);
  EXPECT_EQ(timedOut.done[0].result, hrTimedOut);
  EXPECT_FALSE(timedOut.done[0].document);
  EXPECT_EQ(failed.done[0].result, hrFailed);
  EXPECT_FALSE(failed.done[0].document);
  EXPECT_EQ(notFound.done[0].result, hrFailed);
}

// Its result handler fails.
class Thrower : public TObject {
public:
  void Result(THttpTask*, Byte&) { throw Exception(u"handler failed"); }
};

TEST_F(PoolTest, ExceptionInATaskEndsOnlyThatTask) {
  std::vector<UnicodeString> reported;
  SetApplicationExceptionHandler([&](TObject*, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const Exception& e) {
      reported.push_back(e.Message());
    }
  });
  Server server([](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) c.Send(KeepAliveResponse(Xml("fine")));
  });
  Thrower thrower;
  auto* failing = new THttpTask(W(server.Url("/a")));
  failing->SetStream(new TStringStream(), true);
  failing->OnResult = MakeKXMethod(&thrower, &Thrower::Result);
  pool->AddTask(failing);
  Receiver rx;
  HttpGetXml(W(server.Url("/b")), rx.Xml());
  // A file that cannot be made fails that task alone.
  THttpGet get;
  get.DownloadFile(W(server.Url("/c")), u"", nullptr, rx.File(), {}, u"/nonexistent-folder/sub/file.bin");
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 2; }));
  EXPECT_EQ(rx.done[0].result, hrDone);
  EXPECT_EQ(rx.done[1].result, hrFailed);
  EXPECT_EQ(reported, std::vector<UnicodeString>{u"handler failed"});
  EXPECT_EQ(pool->WorkerCount(), 1);
}

TEST_F(PoolTest, TaskQueuedWhileTheOnlyWorkerIdlesOnAnotherHostIsPickedUp) {
  pool->MaxWorkers = 1;
  Server first([](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) c.Send(KeepAliveResponse(Xml("first")));
  });
  Server second([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(200, Xml("second")));
  });
  Receiver rx;
  HttpGetXml(W(first.Url("/")), rx.Xml());
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 1; }));
  // The worker now holds the first server's kept-alive connection (15 s);
  // the new task must not wait for that to run out.
  HttpGetXml(W(second.Url("/")), rx.Xml());
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 2; }));
  EXPECT_EQ(rx.done[1].root, u"second");
  EXPECT_EQ(pool->WorkerCount(), 1);
}

TEST_F(PoolTest, IdleWorkerEndsAndANewOneServesTheHost) {
  pool->IdleLife = 50;
  int created = 0;
  pool->OnWorkerCreated = [&](THttpThreadPool*, THttpWorkerThread*) { ++created; };
  Server server([](Conn& c) {
    Request r;
    if (c.ReadRequest(r)) c.Send(Response(200, Xml("x")));
  });
  Receiver rx;
  HttpGetXml(W(server.Url("/1")), rx.Xml());
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 1 && pool->WorkerCount() == 0; }));
  HttpGetXml(W(server.Url("/2")), rx.Xml());
  ASSERT_TRUE(PumpUntil([&] { return rx.done.size() == 2; }));
  EXPECT_EQ(rx.done[1].result, hrDone);
  EXPECT_EQ(created, 2);
}

// Records every handler call of a download, as a window showing it would.
class Watcher : public TObject {
public:
  struct Call {
    bool mainThread;
    bool closed;  // made after the window had closed
    TObject* sender;
    Int64 position;
    Int64 total;
    bool done;
  };
  void Progress(TObject* sender, Int64 position, Int64 total) { Add({IsMainThread(), closed, sender, position, total, false}); }
  void FileDone(THttpTask* sender, Byte result, const UnicodeString&) {
    Add({IsMainThread(), closed, sender, result, 0, true});
  }
  THttpTaskProgressEvent OnProgress() { return MakeKXMethod(this, &Watcher::Progress); }
  THttpFileDoneEvent OnDone() { return MakeKXMethod(this, &Watcher::FileDone); }
  std::vector<Call> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  bool closed = false;

private:
  void Add(const Call& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }
  std::mutex mutex;
  std::vector<Call> calls;
};

TEST_F(PoolTest, ProgressAndResultArriveInTheMainThread) {
  const std::string body(200 * 1024, 'b');
  Server server([&](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) c.Send(Response(200, body));
  });
  testsupport::TTempFolder dir("lumivo-net");
  Watcher watcher;
  THttpGet get;
  get.DownloadFile(W(server.Url("/big")), u"", nullptr, watcher.OnDone(), watcher.OnProgress(), W(dir.Sub("big.bin")));
  ASSERT_TRUE(PumpUntil([&] {
    const auto calls = watcher.Calls();
    return !calls.empty() && calls.back().done;
  }));
  const auto calls = watcher.Calls();
  ASSERT_GE(calls.size(), 2u);
  const Int64 size = static_cast<Int64>(body.size());
  Int64 last = 0;
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].mainThread) << i;
    EXPECT_FALSE(calls[i].done) << i;
    EXPECT_EQ(calls[i].sender, calls.back().sender) << i;  // the task
    EXPECT_EQ(calls[i].total, size) << i;
    EXPECT_GT(calls[i].position, last) << i;
    last = calls[i].position;
  }
  // However the calls were merged, the last one tells the whole.
  EXPECT_EQ(last, size);
  EXPECT_TRUE(calls.back().mainThread);
  EXPECT_EQ(calls.back().position, hrDone);
  EXPECT_EQ(testsupport::ReadBytes(dir.Sub("big.bin")), body);
}

// Opens when a call is queued for the main thread.
Gate* mainThreadCalled = nullptr;
void NoteMainThreadCall() {
  if (mainThreadCalled) mainThreadCalled->Open();
}

TEST_F(PoolTest, CancelSilencesCallsAlreadyOnTheirWayToTheMainThread) {
  Server server([](Conn& c) {
    Request r;
    while (c.ReadRequest(r)) c.Send(Response(200, r.path == "/next" ? Xml("next") : std::string(50000, 'd')));
  });
  testsupport::TTempFolder dir("lumivo-net");
  Watcher window;
  Gate called;
  CheckSynchronize();  // nothing left over: the next call queued wakes the hook
  mainThreadCalled = &called;
  const TWakeMainThreadProc savedHook = WakeMainThread.exchange(NoteMainThreadCall);
  struct RestoreHook {
    TWakeMainThreadProc saved;
    ~RestoreHook() {
      WakeMainThread.store(saved);
      mainThreadCalled = nullptr;
    }
  } restore{savedHook};
  THttpGet get;
  get.DownloadFile(W(server.Url("/file")), u"", nullptr, window.OnDone(), window.OnProgress(), W(dir.Sub("f.bin")));
  // Something of the download waits for the main thread; the window closes
  // before it runs.
  ASSERT_TRUE(called.Wait());
  CancelHttpTasksOf(&window);
  window.closed = true;
  // The next task of the same worker reports once the cancelled one is over.
  Receiver other;
  HttpGetXml(W(server.Url("/next")), other.Xml());
  ASSERT_TRUE(PumpUntil([&] { return other.done.size() == 1; }));
  EXPECT_EQ(other.done[0].root, u"next");
  for (const auto& call : window.Calls()) {
    EXPECT_TRUE(call.mainThread);
    EXPECT_FALSE(call.closed) << (call.done ? "done" : "progress") << " after the window closed";
  }
}

TEST(HttpHandlers, SameMethodRules) {
  int a, b;
  const void* f = &a;
  const void* g = &b;
  EXPECT_TRUE(SameMethod({nullptr, &a}, {f, &a}));  // a nil code: only the objects count
  EXPECT_FALSE(SameMethod({nullptr, &a}, {f, &b}));
  EXPECT_TRUE(SameMethod({f, &a}, {f, &a}));
  EXPECT_FALSE(SameMethod({f, &a}, {g, &a}));
  EXPECT_FALSE(SameMethod({f, &a}, {f, &b}));
  EXPECT_TRUE(SameMethod({f, nullptr}, {f, &b}));  // one object missing: the code counts
  EXPECT_FALSE(SameMethod({f, nullptr}, {g, nullptr}));
}

}  // namespace
