#pragma once
// Foundation classes every subsystem builds on: the worker-thread base, the
// locked FIFO, the windowless timer, the shared-instance base, three lists,
// three streams and two free helpers.
#include <bitset>
#include <exception>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Component.h"

// ---- Application exception handler ------------------------------------------
// The application object installs its handler here at start-up; worker threads
// report the exceptions they catch through HandleApplicationException.
using TApplicationExceptionHandler = std::function<void(TObject* sender, std::exception_ptr error)>;
void SetApplicationExceptionHandler(TApplicationExceptionHandler handler);
// Inside an exception handler: passes the exception being handled to the
// installed handler with sender; without a handler (or outside a handler) it
// does nothing.
void HandleApplicationException(TObject* sender);

// ---- TKXThread ----------------------------------------------------------------
// The worker-thread base of the program. An exception that escapes DoTerminate
// (an OnTerminate handler that fails) goes to the application's exception
// handler with the thread as sender and the thread still ends normally.
// Descendants pass CreateSuspended = true and Start the thread when their
// first work arrives.
class TKXThread : public TThread {
public:
  explicit TKXThread(bool createSuspended) : TThread(createSuspended) {}
  ~TKXThread() override;

protected:
  void DoTerminate() override;
};

// ---- TThreadedQueue -------------------------------------------------------------
// A FIFO of untyped pointers shared by threads; every operation takes the
// queue's lock. The queue never owns its items. The inner list holds the
// newest item at index 0 and the oldest last.
class TThreadedQueue : public TObject {
public:
  TThreadedQueue() = default;
  ~TThreadedQueue() override;

  Pointer Push(Pointer item);  // as the newest; returns it
  // The oldest item, removed (Pop) or left (Peek). EListError "List index out
  // of bounds (-1)" on an empty queue.
  Pointer Pop();
  Pointer Peek();
  // Takes the oldest item when there is one, in one step: the way for several
  // workers sharing a queue (testing Count and then popping races with them).
  bool TryPop(Pointer& item);
  int Count();
  void Clear();                // the items are not freed
  int Remove(Pointer item);    // its former index in the inner list, -1 when absent
  bool Contains(Pointer item);
  // Holds the lock and gives the inner list (newest first) until UnlockList.
  TList* LockList();
  void UnlockList();

private:
  TList list_;
  TCriticalSection lock_;
};

// ---- TWndLessTimer / TKXTimer -----------------------------------------------------
// A timer without a window: OnTimer runs every Interval milliseconds on the
// thread that created the timer, while that thread dispatches messages. It
// runs exactly while Enabled is true, Interval is not 0 and OnTimer is set.
class TWndLessTimer : public TComponent {
  LUMIVO_CLASS(TWndLessTimer, TComponent)

public:
  explicit TWndLessTimer(TComponent* owner);
  ~TWndLessTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return interval_; }
  void SetInterval(Cardinal value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(const TNotifyEvent& value);

protected:
  // Restarts the system timer for the current settings; EOutOfResources "Not
  // enough timers available" when the system gives none (the timer stays
  // stopped).
  void UpdateTimer();
  // The timer's messages: WM_TIMER calls OnTimer.
  virtual void WndProc(TMessage& message);

private:
  static void TimerProc(HWND hwnd, UINT msg, UINT_PTR idEvent, DWORD time);
  void StopTimer();

  UINT_PTR timerId_ = 0;
  bool enabled_ = true;
  Cardinal interval_ = 1000;
  TNotifyEvent onTimer_;
};

class TKXTimer : public TWndLessTimer {
  LUMIVO_CLASS(TKXTimer, TWndLessTimer)

public:
  explicit TKXTimer(TComponent* owner) : TWndLessTimer(owner) {}
};

// ---- TSingleton -------------------------------------------------------------------
// One shared instance for the whole family of descendants, counted:
// TSingleton::NewInstance<T>() makes it on first use (T's default
// constructor must be accessible to TSingleton) and returns it again
// afterwards; every NewInstance is matched by one FreeInstance, and the
// instance is deleted when the last one is given back. Made and freed on the
// main thread.
class TSingleton : public TObject {
public:
  // EInvalidOperation "Invalid class typecast" when the shared instance is of
  // another descendant.
  template <class T>
  static T* NewInstance() {
    static_assert(std::is_base_of_v<TSingleton, T>);
    if (!shared_) shared_ = new T();
    T* instance = dynamic_cast<T*>(shared_);
    if (!instance) InvalidCast();
    InterlockedIncrement(shared_->refCount_);
    return instance;
  }
  void FreeInstance();
  Integer RefCount() const { return refCount_; }
  static TSingleton* SharedInstance() { return shared_; }

protected:
  TSingleton() = default;
  ~TSingleton() override = default;

private:
  [[noreturn]] static void InvalidCast();
  static TSingleton* shared_;
  Integer refCount_ = 0;
};

// ---- TKXObjectList --------------------------------------------------------------------
using TKXListNotifyEvent = std::function<void(Pointer item, TListNotification action)>;

// A list of objects that frees the objects it deletes when it owns them
// (Delete, Remove, Clear, its own destruction); Extract gives an object back
// without freeing it.
class TKXObjectList : public TList {
public:
  TKXObjectList() : TKXObjectList(true) {}
  explicit TKXObjectList(bool ownsObjects) : OwnsObjects(ownsObjects) {}  // CreateOwning
  ~TKXObjectList() override;

  int Add(TObject* object) { return TList::Add(object); }
  TObject* Extract(TObject* object) { return static_cast<TObject*>(TList::Extract(object)); }
  TObject* GetItem(int index) const { return static_cast<TObject*>(Get(index)); }
  int IndexOf(TObject* object) const { return TList::IndexOf(object); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  int Remove(TObject* object) { return TList::Remove(object); }

  bool OwnsObjects;
  TKXListNotifyEvent OnNotify;  // called first, before an owned object is freed

protected:
  void Notify(Pointer item, TListNotification action) override;
};

// ---- Growable arrays: capacity rules shared by the lists below --------------------------
namespace kxclasses_detail {
// Delta of a full array: capacity / 4 above 64, 16 from 9 to 64, 4 up to 8.
int GrowDelta(int capacity);
// EListError "List index out of bounds (%d)".
[[noreturn]] void IndexError(int index);
// Capacity below count or above 0x7FFFFFF: EListError "List capacity out of bounds (%d)".
void CheckCapacity(int capacity, int count);
// The identity of a member function, one address per distinct member pointer.
const void* CodeIdentity(const void* memberPointerBytes, std::size_t size);
}  // namespace kxclasses_detail

// ---- TKXEventList ------------------------------------------------------------------------
// A method pointer: which method (Code) of which object (Data), and the bound
// call. Two method pointers are the same when both halves are; the same
// method of another object is another method pointer.
template <class Sig>
struct TKXMethod {
  const void* Code = nullptr;
  const void* Data = nullptr;
  std::function<Sig> Invoke;

  bool SameAs(const TKXMethod& other) const { return Code == other.Code && Data == other.Data; }
  template <class... A>
  void operator()(A&&... args) const {
    if (Invoke) Invoke(std::forward<A>(args)...);
  }
};

// The method pointer of object->method.
template <class T, class R, class... A>
TKXMethod<R(A...)> MakeKXMethod(T* object, R (T::*method)(A...)) {
  TKXMethod<R(A...)> m;
  m.Code = kxclasses_detail::CodeIdentity(&method, sizeof method);
  m.Data = object;
  m.Invoke = [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); };
  return m;
}

// A list of method pointers without duplicates.
template <class Sig>
class TKXEventListOf : public TObject {
public:
  using TMethodPointer = TKXMethod<Sig>;

  // The index of the equal entry when present (nothing added), else of the
  // appended one.
  int Add(const TMethodPointer& method) {
    int found = IndexOf(method);
    if (found >= 0) return found;
    if (Count() == capacity_) SetCapacity(capacity_ + kxclasses_detail::GrowDelta(capacity_));
    items_.push_back(method);
    return Count() - 1;
  }
  // The index the equal entry had (now deleted), -1 when there is none.
  int Remove(const TMethodPointer& method) {
    int found = IndexOf(method);
    if (found >= 0) Delete(found);
    return found;
  }
  void Delete(int index) {
    if (index < 0 || index >= Count()) kxclasses_detail::IndexError(index);
    items_.erase(items_.begin() + index);
  }
  int IndexOf(const TMethodPointer& method) const {
    for (int i = 0; i < Count(); ++i)
      if (items_[i].SameAs(method)) return i;
    return -1;
  }
  // No bounds test: callers walk 0..Count()-1.
  const TMethodPointer& GetItem(int index) const { return items_[index]; }
  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  void SetCapacity(int capacity) {
    kxclasses_detail::CheckCapacity(capacity, Count());
    capacity_ = capacity;
    items_.reserve(static_cast<std::size_t>(capacity));
  }

private:
  std::vector<TMethodPointer> items_;
  int capacity_ = 0;
};

// The skin engine's listeners: (sender, kind of change).
using TKXEventList = TKXEventListOf<void(TObject* Sender, Integer Kind)>;

// ---- TIdentList ------------------------------------------------------------------------------
// Pairs of an integer key and an object, in insertion order; keys may repeat.
class TIdentList : public TObject {
public:
  ~TIdentList() override;

  int Add(Integer key, TObject* object);  // appended; OnChange follows
  int IndexOf(Integer key) const;         // first match, -1 when none
  TObject* FindObject(Integer key) const;  // nil when the key is absent
  Integer Keys(int index) const;           // EListError "List index out of bounds (%d)"
  TObject* Objects(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  void SetCapacity(int capacity);  // EListError "List capacity out of bounds (%d)"

  TNotifyEvent OnChange;

private:
  struct Item {
    Integer key;
    TObject* object;
  };
  std::vector<Item> items_;
  int capacity_ = 0;
};

// ---- Streams --------------------------------------------------------------------------------
// A file stream on a Unicode name. fmCreate (also given as 0xFFFF) creates or
// truncates the file for reading and writing without sharing; other modes
// open an existing file (access in bits 0-1, sharing in bits 4-7).
// EFCreateError "Cannot create file \"%s\". %s" / EFOpenError "Cannot open
// file \"%s\". %s" with the expanded name and the system's message.
class TWideFileStream : public THandleStream {
public:
  TWideFileStream(const UnicodeString& fileName, Word mode);
  ~TWideFileStream() override;
  const UnicodeString& FileName() const { return fileName_; }

private:
  UnicodeString fileName_;
};

// A stream over a byte string. A write cuts off whatever followed the written
// stretch; a seek from the end goes Offset bytes back from the end (positions
// are clamped to 0..length).
class TAnsiStringStream : public TStream {
public:
  explicit TAnsiStringStream(const AnsiString& data = AnsiString()) : data_(data) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;
  const AnsiString& DataString() const { return data_; }

private:
  AnsiString data_;
  Integer position_ = 0;
};

// A read-only stream over the caller's memory (no copy; the caller keeps it
// alive). Writing raises EStreamError "not support write.".
class TTempMemoryStream : public TCustomMemoryStream {
public:
  TTempMemoryStream(const void* buffer, Int64 size) { SetPointer(const_cast<void*>(buffer), size); }
  Integer Write(const void* buffer, Integer count) override;
};

// ---- Helpers ------------------------------------------------------------------------------------
// A set of 8-bit characters.
using TKXCharSet = std::bitset<256>;
TKXCharSet MakeCharSet(std::string_view chars);

// The text from pos (1-based) up to the next delimiter; pos moves past the
// delimiter, or to length + 1 at the end of s. Beyond the end: "" and pos is
// left. Characters from 256 up are never delimiters.
UnicodeString ExtractDelimitedToken(const UnicodeString& s, int& pos, const TKXCharSet& delimiters);
