#include "core/KXClasses.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/WideFileUtils.h"
#include "platform/rtl/TypInfo.h"

// ---- Application exception handler ------------------------------------------

namespace {

std::mutex& HandlerMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

TApplicationExceptionHandler& Handler() {
  static auto* handler = new TApplicationExceptionHandler;
  return *handler;
}

}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler handler) {
  std::lock_guard lock(HandlerMutex());
  Handler() = std::move(handler);
}

void HandleApplicationException(TObject* sender) {
  std::exception_ptr error = std::current_exception();
  if (!error) return;
  TApplicationExceptionHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    handler = Handler();
  }
  if (handler) handler(sender, error);
}

// ---- TKXThread ----------------------------------------------------------------

TKXThread::~TKXThread() { SetFreeOnTerminate(false); }

void TKXThread::DoTerminate() {
  try {
    TThread::DoTerminate();
  } catch (...) {
    HandleApplicationException(this);
  }
}

// ---- TThreadedQueue -------------------------------------------------------------

TThreadedQueue::~TThreadedQueue() { Clear(); }

Pointer TThreadedQueue::Push(Pointer item) {
  std::lock_guard lock(lock_);
  list_.Insert(0, item);
  return item;
}

Pointer TThreadedQueue::Pop() {
  std::lock_guard lock(lock_);
  int last = list_.Count() - 1;
  Pointer item = list_.Get(last);  // raises for -1 on an empty queue
  list_.Delete(last);
  return item;
}

Pointer TThreadedQueue::Peek() {
  std::lock_guard lock(lock_);
  return list_.Get(list_.Count() - 1);
}

bool TThreadedQueue::TryPop(Pointer& item) {
  std::lock_guard lock(lock_);
  int last = list_.Count() - 1;
  if (last < 0) return false;
  item = list_.Get(last);
  list_.Delete(last);
  return true;
}

int TThreadedQueue::Count() {
  std::lock_guard lock(lock_);
  return list_.Count();
}

void TThreadedQueue::Clear() {
  std::lock_guard lock(lock_);
  list_.Clear();
}

int TThreadedQueue::Remove(Pointer item) {
  std::lock_guard lock(lock_);
  return list_.Remove(item);
}

TList* TThreadedQueue::LockList() {
  lock_.Enter();
  return &list_;
}

void TThreadedQueue::UnlockList() { lock_.Leave(); }

bool TThreadedQueue::Contains(Pointer item) {
  TList* list = LockList();
  try {
    bool found = list->IndexOf(item) >= 0;
    UnlockList();
    return found;
  } catch (...) {
    UnlockList();
    throw;
  }
}

// ---- TWndLessTimer ----------------------------------------------------------------

namespace {

// The timer procedure finds its object by timer id. An id whose object is gone
// (freed on another thread than the one running the timer) finds nothing.
// Never destroyed: timers may be freed by static destructors at exit.
std::mutex& timersMutex = *new std::mutex;
std::unordered_map<UINT_PTR, TWndLessTimer*>& timerObjects = *new std::unordered_map<UINT_PTR, TWndLessTimer*>;

}  // namespace

LUMIVO_PUBLISHED(TWndLessTimer) {
  p.Bool(u"Enabled", &TWndLessTimer::Enabled, &TWndLessTimer::SetEnabled).Default(true)
      .Int(u"Interval", &TWndLessTimer::Interval, &TWndLessTimer::SetInterval).Type(CardinalTypeInfo).Default(1000)
      .Event(u"OnTimer", &TWndLessTimer::OnTimer, &TWndLessTimer::SetOnTimer);
}

LUMIVO_IMPLEMENT_CLASS(TKXTimer)

namespace {
[[maybe_unused]] const bool timerClassesRegistered = [] {
  RegisterClasses({TWndLessTimer::StaticClass(), TKXTimer::StaticClass()});
  return true;
}();
}  // namespace

TWndLessTimer::TWndLessTimer(TComponent* owner) : TComponent(owner) {}

TWndLessTimer::~TWndLessTimer() {
  enabled_ = false;
  StopTimer();
}

void TWndLessTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TWndLessTimer::SetInterval(Cardinal value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TWndLessTimer::SetOnTimer(const TNotifyEvent& value) {
  onTimer_ = value;
  UpdateTimer();
}

void TWndLessTimer::StopTimer() {
  if (timerId_ == 0) return;
  KillTimer(nullptr, timerId_);
  std::lock_guard lock(timersMutex);
  timerObjects.erase(timerId_);
  timerId_ = 0;
}

void TWndLessTimer::UpdateTimer() {
  StopTimer();
  if (interval_ == 0 || !enabled_ || !onTimer_) return;
  UINT_PTR id = SetTimer(nullptr, 0, interval_, &TWndLessTimer::TimerProc);
  if (id == 0) throw EOutOfResources(u"Not enough timers available");
  std::lock_guard lock(timersMutex);
  timerObjects[id] = this;
  timerId_ = id;
}

void TWndLessTimer::TimerProc(HWND hwnd, UINT msg, UINT_PTR idEvent, DWORD time) {
  TWndLessTimer* timer = nullptr;
  {
    std::lock_guard lock(timersMutex);
    auto it = timerObjects.find(idEvent);
    if (it != timerObjects.end()) timer = it->second;
  }
  if (!timer) {
    KillTimer(hwnd, idEvent);  // its object is gone
    return;
  }
  TMessage message{msg, idEvent, 0, 0};
  timer->WndProc(message);
}

void TWndLessTimer::WndProc(TMessage& message) {
  if (message.Msg == WM_TIMER && onTimer_) onTimer_(this);
}

// ---- TSingleton -------------------------------------------------------------------

TSingleton* TSingleton::shared_ = nullptr;

void TSingleton::InvalidCast() { throw EInvalidOperation(u"Invalid class typecast"); }

void TSingleton::FreeInstance() {
  if (refCount_ == 1 && shared_ == this) shared_ = nullptr;
  if (InterlockedDecrement(refCount_) <= 0) delete this;
}

// ---- TKXObjectList --------------------------------------------------------------------

TKXObjectList::~TKXObjectList() { Clear(); }

void TKXObjectList::Notify(Pointer item, TListNotification action) {
  if (OnNotify) OnNotify(item, action);
  if (OwnsObjects && action == lnDeleted) delete static_cast<TObject*>(item);
  TList::Notify(item, action);
}

// ---- Growable arrays ----------------------------------------------------------------------

namespace kxclasses_detail {

int GrowDelta(int capacity) {
  if (capacity > 64) return capacity / 4;
  if (capacity > 8) return 16;
  return 4;
}

void IndexError(int index) { throw EListError(Format(u"List index out of bounds (%d)", {index})); }

void CheckCapacity(int capacity, int count) {
  if (capacity < count || capacity > 0x7FFFFFF)
    throw EListError(Format(u"List capacity out of bounds (%d)", {capacity}));
}

const void* CodeIdentity(const void* memberPointerBytes, std::size_t size) {
  using Key = std::array<unsigned char, 32>;
  static std::mutex mutex;
  static std::set<Key> identities;  // nodes never move: their addresses are the identities
  Key key{};
  std::memcpy(key.data(), memberPointerBytes, std::min(size, key.size()));
  std::lock_guard lock(mutex);
  return &*identities.insert(key).first;
}

}  // namespace kxclasses_detail

// ---- TIdentList ------------------------------------------------------------------------------

TIdentList::~TIdentList() {
  OnChange = nullptr;
  items_.clear();
  capacity_ = 0;
}

int TIdentList::Add(Integer key, TObject* object) {
  if (Count() == capacity_) SetCapacity(capacity_ + kxclasses_detail::GrowDelta(capacity_));
  items_.push_back(Item{key, object});
  if (OnChange) OnChange(this);
  return Count() - 1;
}

int TIdentList::IndexOf(Integer key) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[i].key == key) return i;
  return -1;
}

TObject* TIdentList::FindObject(Integer key) const {
  int i = IndexOf(key);
  return i < 0 ? nullptr : items_[i].object;
}

Integer TIdentList::Keys(int index) const {
  if (index < 0 || index >= Count()) kxclasses_detail::IndexError(index);
  return items_[index].key;
}

TObject* TIdentList::Objects(int index) const {
  if (index < 0 || index >= Count()) kxclasses_detail::IndexError(index);
  return items_[index].object;
}

void TIdentList::SetCapacity(int capacity) {
  kxclasses_detail::CheckCapacity(capacity, Count());
  capacity_ = capacity;
  items_.reserve(static_cast<std::size_t>(capacity));
}

// ---- TWideFileStream ------------------------------------------------------------------------

namespace {

int OpenWideFile(const UnicodeString& fileName, Word mode) {
  bool create = (mode & fmCreate) == fmCreate;  // fmCreate, or the older 0xFFFF
  int handle = create ? WideFileCreate(fileName) : WideFileOpen(fileName, mode);
  if (handle >= 0) return handle;
  UnicodeString reason = SysErrorMessage(GetLastError());
  UnicodeString fullName = WideExpandFileName(fileName);
  if (create) throw EFCreateError(u"Cannot create file \"%s\". %s", {fullName, reason});
  throw EFOpenError(u"Cannot open file \"%s\". %s", {fullName, reason});
}

}  // namespace

TWideFileStream::TWideFileStream(const UnicodeString& fileName, Word mode)
    : THandleStream(OpenWideFile(fileName, mode)), fileName_(fileName) {}

// The stream holds a descriptor it opened itself; 0 is one like any other
// (no standard input): only a negative value means none.
TWideFileStream::~TWideFileStream() { WideFileClose(handle_); }

// ---- TAnsiStringStream ------------------------------------------------------------------------

Integer TAnsiStringStream::Read(void* buffer, Integer count) {
  Integer available = static_cast<Integer>(data_.size()) - position_;
  Integer n = std::max(0, std::min(count, available));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

Integer TAnsiStringStream::Write(const void* buffer, Integer count) {
  if (count < 0) count = 0;
  data_.resize(static_cast<std::size_t>(position_) + static_cast<std::size_t>(count));
  if (count > 0) std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

Int64 TAnsiStringStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 length = static_cast<Int64>(data_.size());
  Int64 target = position_;
  switch (origin) {
    case soBeginning:
      target = offset;
      break;
    case soCurrent:
      target = position_ + offset;
      break;
    case soEnd:
      target = length - offset;
      break;
  }
  position_ = static_cast<Integer>(std::clamp<Int64>(target, 0, length));
  return position_;
}

void TAnsiStringStream::SetSize(Int64 newSize) {
  data_.resize(static_cast<std::size_t>(std::max<Int64>(newSize, 0)));
  if (position_ > static_cast<Integer>(data_.size())) position_ = static_cast<Integer>(data_.size());
}

// ---- TTempMemoryStream ---------------------------------------------------------------------------

Integer TTempMemoryStream::Write(const void*, Integer) { throw EStreamError(u"not support write."); }

// ---- Helpers ------------------------------------------------------------------------------------------

TKXCharSet MakeCharSet(std::string_view chars) {
  TKXCharSet set;
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

UnicodeString ExtractDelimitedToken(const UnicodeString& s, int& pos, const TKXCharSet& delimiters) {
  const int length = static_cast<int>(s.size());
  if (pos < 1) pos = 1;
  if (pos > length) return UnicodeString();
  const int start = pos;
  for (int i = start; i <= length; ++i) {
    char16_t c = s[static_cast<std::size_t>(i - 1)];
    if (c < 256 && delimiters.test(c)) {
      pos = i + 1;
      return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(i - start));
    }
  }
  pos = length + 1;
  return s.substr(static_cast<std::size_t>(start - 1));
}
