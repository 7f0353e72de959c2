/*
 * Drives the thread, queue, timer, singleton, list, stream and token splitting code of KXClasses
 * and pins its results, error texts and order of events. Small helper classes record what
 * callbacks deliver, or count constructions and destructions, in variables the test reads
 * afterwards. The exception handler and the message clock are set globally, so a scoped object and
 * a fixture install them and clear them again. Timer tests move a fake clock and then run the
 * message loop, so they need no real waiting.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "core/KXClasses.h"
#include "TestSupport.h"
#include "platform/rtl/TypInfo.h"

namespace {

using testsupport::MessageOf;

// ---- TKXThread -------------------------------------------------------------------

class ScopedExceptionHandler {
public:
  // The installed lambda captures this, so the object must stay where it is and outlive whatever
  // may still report an error.
  ScopedExceptionHandler() {
    SetApplicationExceptionHandler([this](TObject* sender, std::exception_ptr error) {
      senders.push_back(sender);
      // An exception_ptr cannot be looked into directly; rethrowing it is the way to reach the
      // message. The sender is stored before that, so senders and messages stay in step for errors
      // derived from Exception.
      try {
        std::rethrow_exception(error);
      } catch (const Exception& e) {
        messages.push_back(e.Message());
      }
    });
  }
  // Sets the handler to null instead of bringing back an earlier one, so two of these objects must
  // not overlap.
  ~ScopedExceptionHandler() { SetApplicationExceptionHandler(nullptr); }
  std::vector<TObject*> senders;
  std::vector<UnicodeString> messages;
};

// A thread whose work is a function given by the test. It is created suspended, so a test can set
// OnTerminate before it calls Start.
class Worker : public TKXThread {
public:
  explicit Worker(std::function<void()> body) : TKXThread(true), body_(std::move(body)) {}
  // The wait has to be here and not be left to the base class: body_ is destroyed before the
  // TKXThread destructor runs, and Execute may still be using it. A thread that was never started
  // has no run to wait for.
  ~Worker() override {
    if (!Suspended()) WaitFor();
  }

protected:
  void Execute() override {
    // An empty body is allowed and makes the thread end at once, which suits tests that are about
    // termination alone.
    if (body_) body_();
  }

private:
  std::function<void()> body_;
};

TEST(KXThread, AnExceptionInOnTerminateGoesToTheApplicationHandlerAndTheThreadEnds) {
  ScopedExceptionHandler handler;
  Worker t(nullptr);
  // Raised after Execute has returned normally, so the error belongs to the termination callback
  // and not to the thread's work.
  t.OnTerminate = [](TObject*) { throw EInvalidOperation(u"handler failed"); };
  t.Start();
  // The handler's vectors have no lock; the test reads them only once WaitFor has returned.
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  // FatalException is kept for errors out of Execute, so a failing OnTerminate must leave it
  // empty.
  EXPECT_FALSE(t.FatalException());
  EXPECT_EQ(handler.senders, std::vector<TObject*>{&t});
  EXPECT_EQ(handler.messages, std::vector<UnicodeString>{u"handler failed"});
}

TEST(KXThread, AnExceptionInExecuteStaysInFatalException) {
  ScopedExceptionHandler handler;
  // The error leaves Execute itself. It is kept in the thread object, WaitFor does not raise it
  // again, and the application handler hears nothing.
  Worker t([] { throw EListError(u"worker failed"); });
  t.Start();
  t.WaitFor();
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(t.FatalExceptionObject(), nullptr);
  EXPECT_EQ(t.FatalExceptionObject()->Message(), u"worker failed");
  EXPECT_TRUE(handler.senders.empty());
}

TEST(KXThread, HandleApplicationExceptionNeedsAHandlerAndAnException) {
  HandleApplicationException(nullptr);  // no handler, no exception: nothing
  ScopedExceptionHandler handler;
  HandleApplicationException(nullptr);  // outside an exception handler
  EXPECT_TRUE(handler.senders.empty());
  TObject sender;
  // The call gets a sender but no error, so the error has to come from the exception being handled
  // at that moment. That is why it is made inside the catch block, and why the earlier call
  // outside one had nothing to report.
  try {
    throw Exception(u"x");
  } catch (...) {
    HandleApplicationException(&sender);
  }
  EXPECT_EQ(handler.senders, std::vector<TObject*>{&sender});
}

// ---- TThreadedQueue --------------------------------------------------------------------

TEST(ThreadedQueue, FirstInFirstOutWithTheNewestFirstInside) {
  // The queue holds plain pointers, so the addresses of three locals serve as distinct items;
  // their values play no part.
  int a = 0, b = 0, c = 0;
  TThreadedQueue q;
  EXPECT_EQ(q.Push(&a), &a);
  q.Push(&b);
  q.Push(&c);
  EXPECT_EQ(q.Count(), 3);
  // The inner list is looked at between LockList and UnlockList, and the queue's own methods are
  // used again after the unlock. A push goes in at index 0, so after a, b, c the list reads c, b,
  // a and the next item to pop is at the end.
  TList* inner = q.LockList();
  EXPECT_EQ(inner->Count(), 3);
  EXPECT_EQ(inner->Get(0), &c);
  EXPECT_EQ(inner->Get(1), &b);
  EXPECT_EQ(inner->Get(2), &a);
  q.UnlockList();
  EXPECT_TRUE(q.Contains(&b));
  EXPECT_EQ(q.Peek(), &a);
  EXPECT_EQ(q.Pop(), &a);
  EXPECT_EQ(q.Pop(), &b);
  EXPECT_EQ(q.Pop(), &c);
  EXPECT_FALSE(q.Contains(&b));
  // Given a value beforehand so that a failed TryPop which cleared or overwrote it would show.
  Pointer item = &a;
  EXPECT_FALSE(q.TryPop(item));
  EXPECT_EQ(item, &a);  // untouched
}

TEST(ThreadedQueue, EmptyQueueRefusesPopAndPeek) {
  TThreadedQueue q;
  // The index in the message follows from taking the last inner entry: with Count 0 that is 0 - 1
  // = -1.
  EXPECT_EQ(MessageOf<EListError>([&] { q.Pop(); }), u"List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EListError>([&] { q.Peek(); }), u"List index out of bounds (-1)");
  int a = 0;
  q.Push(&a);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
}

TEST(ThreadedQueue, RemoveGivesTheFormerInnerIndex) {
  int a = 0, b = 0, c = 0, absent = 0;
  TThreadedQueue q;
  q.Push(&a);
  q.Push(&b);
  q.Push(&c);
  EXPECT_EQ(q.Remove(&a), 2);  // the oldest is last inside
  EXPECT_EQ(q.Remove(&absent), -1);
  // With a gone from the end of the inner list, b is now the oldest.
  EXPECT_EQ(q.Pop(), &b);
}

// Two producers push 10000 distinct addresses while four consumers drain the queue. An exception
// leaving a std::thread function ends the whole process, so a TryPop that raised on an empty queue
// could not go unnoticed.
TEST(ThreadedQueue, TryPopUnderContentionLosesNothingAndNeverRaises) {
  constexpr int kProducers = 2, kConsumers = 4, kPerProducer = 5000;
  std::vector<int> items(kProducers * kPerProducer);
  TThreadedQueue q;
  std::atomic<int> producersLeft{kProducers};
  // One vector for each consumer, all made before the threads start, so the consumers write
  // without a lock and no vector moves under them.
  std::vector<std::vector<Pointer>> taken(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      // Producer p owns its own slice: with p = 1 it pushes items 5000 to 9999, so no address is
      // pushed twice.
      for (int i = 0; i < kPerProducer; ++i) q.Push(&items[p * kPerProducer + i]);
      // Lowered after the last push, so a count of zero means that everything is already in the
      // queue.
      --producersLeft;
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      // The order of the two reads matters. If the count were read after a failed TryPop, a
      // producer could push its last item and finish in between, and the consumer would leave with
      // that item still queued.
      for (;;) {
        bool producing = producersLeft.load() > 0;  // read before trying: nothing can be missed
        Pointer item;
        if (q.TryPop(item))
          taken[c].push_back(item);
        else if (!producing)
          break;
        else
          std::this_thread::yield();
      }
    });
  for (auto& t : threads) t.join();
  std::set<Pointer> all;
  size_t total = 0;
  for (auto& v : taken) {
    total += v.size();
    all.insert(v.begin(), v.end());
  }
  // The total alone would miss one item popped twice while another was lost; the set of distinct
  // addresses catches that.
  EXPECT_EQ(total, items.size());
  EXPECT_EQ(all.size(), items.size());
  EXPECT_EQ(q.Count(), 0);
}

// ---- TWndLessTimer ----------------------------------------------------------------------

class WndLessTimer : public ::testing::Test {
protected:
  void SetUp() override {
    // The loop runs once under the fake clock before the test begins, so messages still waiting
    // from earlier are not counted in it.
    SetMessageClock(&clock_);
    ProcessMessages();
  }
  // The clock is a member of the fixture, so the global pointer to it has to go before the fixture
  // does.
  void TearDown() override { SetMessageClock(nullptr); }
  // Moves the clock on and lets the loop run what became due.
  void Pass(Int64 ms) {
    clock_.Advance(ms);
    ProcessMessages();
  }
  TFakeClock clock_{5000};
};

TEST_F(WndLessTimer, FiresWhileEnabledWithIntervalAndHandler) {
  TKXTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  int ticks = 0;
  TObject* sender = nullptr;

  // Five default intervals go by. Enabled and Interval alone do not make a timer run; the handler
  // is the third condition.
  Pass(5000);  // no handler: no timer
  EXPECT_EQ(ticks, 0);

  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject* s) {
    sender = s;
    ++ticks;
  });
  for (int i = 1; i <= 3; ++i) {
    Pass(100);
    EXPECT_EQ(ticks, i);
  }
  EXPECT_EQ(sender, &timer);

  // The steps build on each other and their order counts: each switch-off starts from a running
  // timer, and the step after it undoes that one change. This way each condition is shown to stop
  // the timer by itself.
  struct Step {
    std::function<void()> change;
    bool runs;
  } steps[] = {
      {[&] { timer.SetInterval(0); }, false},
      {[&] { timer.SetInterval(100); }, true},
      {[&] { timer.SetEnabled(false); }, false},
      {[&] { timer.SetEnabled(true); }, true},
      {[&] { timer.SetOnTimer(nullptr); }, false},
  };
  for (const Step& step : steps) {
    step.change();
    // Taken after the change, so the difference counts only what the next 100 ms bring.
    int before = ticks;
    Pass(100);
    EXPECT_EQ(ticks - before, step.runs ? 1 : 0);
  }
}

TEST_F(WndLessTimer, ARunningTimerStopsWhenFreed) {
  int ticks = 0;
  {
    // The inner scope destroys the timer while ticks lives on. Ten more intervals of 50 ms follow;
    // a timer left behind would raise the count above 1 or call into a destroyed object.
    TWndLessTimer timer(nullptr);
    timer.SetInterval(50);
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    Pass(50);
  }
  Pass(500);
  EXPECT_EQ(ticks, 1);
}

TEST_F(WndLessTimer, PublishesItsProperties) {
  TKXTimer timer(nullptr);
  EXPECT_EQ(GetOrdProp(&timer, u"Enabled"), 1);
  EXPECT_EQ(GetOrdProp(&timer, u"Interval"), 1000);
  EXPECT_TRUE(IsPublishedProp(&timer, u"OnTimer"));
  // Writes by property name and reads back through the normal getter, which shows that both reach
  // the same value.
  SetOrdProp(&timer, u"Interval", 250);
  EXPECT_EQ(timer.Interval(), 250u);
  EXPECT_EQ(FindClass(u"TKXTimer"), TKXTimer::StaticClass());
}

// ---- TSingleton -------------------------------------------------------------------------

class Shared : public TSingleton {
  // The constructor is private, so friendship is what lets TSingleton::NewInstance create the
  // object while other code cannot.
  friend class TSingleton;
  Shared() { ++constructed; }
  ~Shared() override { ++destroyed; }

public:
  static inline int constructed = 0;
  static inline int destroyed = 0;
};

// A second class of the same family, used to ask for an instance while a Shared is alive.
class OtherShared : public TSingleton {
  friend class TSingleton;
};

TEST(Singleton, EveryConstructionYieldsTheOneCountedInstance) {
  // The counters are static and would carry over if the test ran more than once in a process.
  Shared::constructed = Shared::destroyed = 0;
  Shared* a = TSingleton::NewInstance<Shared>();
  Shared* b = TSingleton::NewInstance<Shared>();
  EXPECT_EQ(a, b);
  EXPECT_EQ(Shared::constructed, 1);
  EXPECT_EQ(a->RefCount(), 2);
  EXPECT_THROW(TSingleton::NewInstance<OtherShared>(), EInvalidOperation);  // one instance for the family
  // The count goes from 2 to 1 and the object stays; the next call takes it to 0 and destroys it.
  // This also shows that the refused OtherShared request left no reference behind.
  b->FreeInstance();
  EXPECT_EQ(Shared::destroyed, 0);
  EXPECT_EQ(TSingleton::SharedInstance(), a);
  a->FreeInstance();
  EXPECT_EQ(Shared::destroyed, 1);
  EXPECT_EQ(TSingleton::SharedInstance(), nullptr);
}

// ---- TKXObjectList ------------------------------------------------------------------------

class Tracked : public TObject {
public:
  // Counts destructions in a variable of the test, held by reference, so that variable must
  // outlive the object.
  explicit Tracked(int& freed) : freed_(freed) {}
  ~Tracked() override { ++freed_; }

private:
  int& freed_;
};

TEST(KXObjectList, AnOwningListFreesOnRemoveButNotOnExtract) {
  int freed = 0;
  // Declared outside the inner scope because the list still notifies while it is being destroyed.
  std::vector<TListNotification> seen;
  auto* kept = new Tracked(freed);
  {
    TKXObjectList list;
    EXPECT_TRUE(list.OwnsObjects);
    list.OnNotify = [&](Pointer, TListNotification action) { seen.push_back(action); };
    auto* removed = new Tracked(freed);
    auto* left = new Tracked(freed);
    list.Add(removed);
    list.Add(kept);
    list.Add(left);
    // Remove gives the index the item had. The others move down, so after kept is extracted as
    // well, left is at index 0.
    EXPECT_EQ(list.Remove(removed), 0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.Extract(kept), kept);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.Last(), left);
    EXPECT_EQ(list.IndexOf(left), 0);
  }
  EXPECT_EQ(freed, 2);  // the list took the one it still held with it
  // Three additions, the Remove, the Extract, and last the deletion of left by the list's
  // destructor.
  EXPECT_EQ(seen, (std::vector<TListNotification>{lnAdded, lnAdded, lnAdded, lnDeleted, lnExtracted, lnDeleted}));
  // Extract handed the object back to the caller, so the test has to free it.
  delete kept;
}

TEST(KXObjectList, ANonOwningListFreesNothing) {
  int freed = 0;
  // On the stack, so a list that freed it would destroy it wrongly; its own destructor runs after
  // the final check and does not disturb the count.
  Tracked a(freed);
  {
    TKXObjectList list(false);
    list.Add(&a);
    EXPECT_EQ(list.GetItem(0), &a);
    list.Remove(&a);
    // Put back so that the list is destroyed while holding an item; both Remove and the destructor
    // are covered.
    list.Add(&a);
  }
  EXPECT_EQ(freed, 0);
}

// ---- TKXEventList / TIdentList -----------------------------------------------------------

class Listener {
public:
  void Changed(TObject* sender, Integer kind) { kinds.push_back(kind); }
  void Other(TObject* sender, Integer kind) {}
  std::vector<Integer> kinds;
};

TEST(KXEventList, OneEntryPerMethodOfAnObject) {
  Listener x, y;
  TKXEventList list;
  EXPECT_EQ(list.Add(MakeKXMethod(&x, &Listener::Changed)), 0);
  EXPECT_EQ(list.Add(MakeKXMethod(&x, &Listener::Changed)), 0);  // the same again
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Add(MakeKXMethod(&y, &Listener::Changed)), 1);  // same code, other object
  EXPECT_EQ(list.Add(MakeKXMethod(&x, &Listener::Other)), 2);    // same object, other code
  // Calls every entry once. Had the repeated Add made a second entry, x would have recorded 1
  // twice; Other records nothing.
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i)(nullptr, 1);
  EXPECT_EQ(x.kinds, std::vector<Integer>{1});
  EXPECT_EQ(y.kinds, std::vector<Integer>{1});

  Listener absent;
  EXPECT_EQ(list.Remove(MakeKXMethod(&absent, &Listener::Changed)), -1);
  EXPECT_EQ(list.Remove(MakeKXMethod(&x, &Listener::Changed)), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0).Data, &y);  // later entries moved down
}

TEST(KXEventList, IndexAndCapacityErrors) {
  Listener x;
  TKXEventList list;
  list.Add(MakeKXMethod(&x, &Listener::Changed));
  list.Add(MakeKXMethod(&x, &Listener::Other));
  // With two entries in the list, Delete(2) is one past the end and a capacity of 1 would not hold
  // them. 0x8000000 is 134217728, one more than 0x7FFFFFF.
  struct Case {
    std::function<void()> call;
    UnicodeString message;
  } cases[] = {
      {[&] { list.Delete(2); }, u"List index out of bounds (2)"},
      {[&] { list.Delete(-1); }, u"List index out of bounds (-1)"},
      {[&] { list.SetCapacity(1); }, u"List capacity out of bounds (1)"},
      {[&] { list.SetCapacity(0x8000000); }, u"List capacity out of bounds (134217728)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf<EListError>(c.call), c.message);
  list.SetCapacity(0x7FFFFFF / 1024);  // within bounds
  EXPECT_EQ(list.Capacity(), 0x7FFFFFF / 1024);
}

// Capacity grows by 4 up to 12, then by 16 up to 76, then by a quarter: 76 + 76 / 4 = 95, enough
// for the 80 entries.
TEST(IdentList, GrowsInStepsAndKeepsInsertionOrder) {
  TIdentList list;
  int changes = 0;
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  // Capacity after each growth: 4, 8, 12 (still +4 at 8), 28, 44, 60, 76, 95.
  std::vector<int> capacities;
  TObject objects[3];
  for (int i = 0; i < 80; ++i) {
    EXPECT_EQ(list.Add(i % 7, &objects[i % 3]), i);
    // Notes a capacity only when it differs from the last one noted, which gives one value for
    // each growth.
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  EXPECT_EQ(changes, 80);
  EXPECT_EQ(list.IndexOf(3), 3);  // the first of the repeated keys
  EXPECT_EQ(list.FindObject(8), nullptr);
  // Keys run from 0 to 6, so 8 is absent. Key 5 first occurs at index 5, whose object is 5 % 3 =
  // 2.
  EXPECT_EQ(list.FindObject(5), &objects[2]);
  EXPECT_EQ(list.Keys(79), 79 % 7);
  EXPECT_EQ(list.Objects(79), &objects[79 % 3]);
  EXPECT_EQ(MessageOf<EListError>([&] { list.Keys(80); }), u"List index out of bounds (80)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.Objects(-1); }), u"List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EListError>([&] { list.SetCapacity(79); }), u"List capacity out of bounds (79)");
}

// ---- Streams ----------------------------------------------------------------------------------

class TempFolder : public ::testing::Test {
protected:
  UnicodeString Path(const char* name) const { return folder_.WSub(name); }
  // Must stay declared before dir_, which is initialised from it.
  testsupport::TTempFolder folder_{"kxclasses"};
  const std::filesystem::path dir_ = folder_.Path();
};

using WideFileStream = TempFolder;

TEST_F(WideFileStream, CreatesWritesAndOpensAgain) {
  // Both modes have to create the file. The second round also meets the file left by the first and
  // must replace its content.
  for (Word createMode : {fmCreate, Word(0xFFFF)}) {
    UnicodeString name = Path("data.bin");
    {
      // The inner scope closes the file before it is opened again with writing denied to others.
      TWideFileStream out(name, createMode);
      EXPECT_EQ(out.FileName(), name);
      out.WriteBuffer("hello", 5);
    }
    TWideFileStream in(name, fmOpenRead | fmShareDenyWrite);
    // Zeroed and longer than the text, so the five bytes read are followed by a terminator.
    char buf[8] = {};
    EXPECT_EQ(in.Read(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
  }
}

TEST_F(WideFileStream, AMissingFileIsReportedWithItsFullPath) {
  auto previous = std::filesystem::current_path();
  // A relative name is opened from inside the folder, so the full path in the message must have
  // been worked out by the stream. The old folder is restored before the checks.
  std::filesystem::current_path(dir_);
  UnicodeString message = MessageOf<EFOpenError>([] { TWideFileStream s(u"missing.bin", fmOpenRead); });
  std::filesystem::current_path(previous);
  EXPECT_EQ(message, u"Cannot open file \"" + Path("missing.bin") + u"\". " + SysErrorMessage(ENOENT));

  message = MessageOf<EFCreateError>([&] { TWideFileStream s(Path("no-such-folder/new.bin"), fmCreate); });
  EXPECT_EQ(message, u"Cannot create file \"" + Path("no-such-folder/new.bin") + u"\". " + SysErrorMessage(ENOENT));
}

TEST_F(WideFileStream, ClosesItsFileEvenAsDescriptorZero) {
  // A program started without standard input gets descriptor 0 for the
  // first file it opens; that file must be closed like any other.
  const int savedInput = ::dup(0);
  ASSERT_GE(savedInput, 0);
  ::close(0);
  int handle = -1;
  {
    TWideFileStream out(Path("zero.bin"), fmCreate);
    handle = out.Handle();
  }
  // Asked before dup2 fills descriptor 0 again, since afterwards it would look open in any case.
  const bool closed = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
  ::dup2(savedInput, 0);
  ::close(savedInput);
  // Shows that the stream really got descriptor 0; without that the other check would prove
  // nothing.
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(closed);
}

TEST(AnsiStringStream, AWriteCutsOffTheRest) {
  TAnsiStringStream s("abcdef");
  EXPECT_EQ(s.Seek(2, soBeginning), 2);
  EXPECT_EQ(s.Write("X", 1), 1);
  EXPECT_EQ(s.DataString(), "abX");
  EXPECT_EQ(s.Seek(0, soEnd), 3);
  // The offset is subtracted from the size: 3 - 1 = 2. From there -10 stops at 0, and 10 from the
  // beginning stops at the size, 3.
  EXPECT_EQ(s.Seek(1, soEnd), 2);  // from the end, backwards
  EXPECT_EQ(s.Seek(-10, soCurrent), 0);  // clamped
  EXPECT_EQ(s.Seek(10, soBeginning), 3);
}

TEST(AnsiStringStream, ReadsWhatIsLeftAndShrinks) {
  TAnsiStringStream s("abcdef");
  char buf[8] = {};
  s.Seek(4, soBeginning);
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(s.Read(buf, 8), 0);
  s.SetSize(3);
  // The reads had left the position at 6; shrinking to 3 pulls it back to the new end.
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.DataString(), "abc");
  EXPECT_EQ(s.Size(), 3);
}

TEST(TempMemoryStream, ReadsTheCallersMemoryAndRefusesWrites) {
  char data[] = "shared";
  // The stream keeps pointing at the caller's array, so the array must outlive it. The size of 6
  // leaves out the terminator.
  TTempMemoryStream s(data, 6);
  data[0] = 'S';  // no copy was made
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 6);
  EXPECT_STREQ(buf, "Shared");
  EXPECT_EQ(MessageOf<EStreamError>([&] { s.Write("x", 1); }), u"not support write.");
}

// ---- ExtractDelimitedToken ----------------------------------------------------------------------

TEST(ExtractDelimitedToken, WalksTheTokens) {
  // Positions count from 1, and posAfter is just past the delimiter. In "ab;cd,e" the first token
  // ends at the ';' in position 3, so pos becomes 4; from there "cd" ends at the ',' in 6 and pos
  // becomes 7. With no delimiter left, pos becomes the length plus 1.
  struct Case {
    UnicodeString s;
    const char* delimiters;
    int pos;
    UnicodeString token;
    int posAfter;
  } cases[] = {
      {u"a,b", ",", 1, u"a", 3},
      {u"a,b", ",", 3, u"b", 4},
      {u"a,b", ",", 4, u"", 4},       // beyond the end: pos stays
      {u",x", ",", 1, u"", 2},        // a delimiter at the start
      {u"ab;cd,e", ",;", 1, u"ab", 4},
      {u"ab;cd,e", ",;", 4, u"cd", 7},
      {u"no delimiter", ",", 4, u"delimiter", 13},
      {u"x\u012Cy,z", ",", 1, u"x\u012Cy", 5},  // U+012C is not the comma
  };
  for (const Case& c : cases) {
    // A copy, because the call moves it on; the starting value stays in the table for the failure
    // text.
    int pos = c.pos;
    EXPECT_EQ(ExtractDelimitedToken(c.s, pos, MakeCharSet(c.delimiters)), c.token) << UTF8Encode(c.s) << " @" << c.pos;
    EXPECT_EQ(pos, c.posAfter) << UTF8Encode(c.s) << " @" << c.pos;
  }
}

}  // namespace
