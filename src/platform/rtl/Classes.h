#pragma once
// Lists, string lists and streams of the run-time library.
#include <functional>
#include <vector>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

// A method pointer with no arguments but the sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

// ---- TList: a list of untyped pointers ------------------------------------
enum TListNotification { lnAdded, lnExtracted, lnDeleted };
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Notify reports each non-nil item: lnAdded after Add/Insert/Put stored it,
// lnDeleted after Delete/Remove/Clear/SetCount/Put took it out, lnExtracted
// after Extract took it out. Move, Exchange, Pack and Sort do not notify.
//
// The destructor calls Clear, but by then a derived class's Notify override
// is no longer reachable (C++ destroys the derived part first): a derived list
// that owns its items must call Clear in its own destructor.
class TList : public TObject {
public:
  TList() = default;
  ~TList() override;  // Clear, with TList's own (empty) Notify

  int Add(Pointer item);
  void Insert(int index, Pointer item);
  void Delete(int index);
  int Remove(Pointer item);       // index it had, -1 when absent
  Pointer Extract(Pointer item);  // removes without deleting (lnExtracted)
  void Clear();
  int IndexOf(Pointer item) const;
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  void Pack();  // drops nil entries
  void Sort(const std::function<int(Pointer, Pointer)>& compare);
  Pointer First() const;  // EListError on an empty list
  Pointer Last() const;
  Pointer Get(int index) const;  // EListError "List index out of bounds (%d)"
  void Put(int index, Pointer item);
  Pointer operator[](int index) const { return Get(index); }
  int Count() const { return static_cast<int>(items_.size()); }
  void SetCount(int count);  // EListError "List count out of bounds (%d)"
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int capacity);  // EListError "List capacity out of bounds (%d)"
  Pointer* List() { return items_.data(); }

protected:
  // Called after a non-nil item was added to or removed from the list.
  virtual void Notify(Pointer item, TListNotification action) {}

private:
  std::vector<Pointer> items_;
};

// ---- TQueue: first in, first out, of pointers -------------------------------
class TQueue : public TObject {
public:
  bool AtLeast(int count) const { return Count() >= count; }
  int Count() const { return static_cast<int>(items_.size() - head_); }
  Pointer Push(Pointer item);
  Pointer Pop();   // nil when empty
  Pointer Peek() const;  // nil when empty

private:
  std::vector<Pointer> items_;
  size_t head_ = 0;
};

// ---- TStrings / TStringList -----------------------------------------------
class TStream;

class TStrings : public TPersistent {
  LUMIVO_CLASS(TStrings, TPersistent)

public:
  // Copies another string list (strings and objects); anything else goes
  // through the persistent rules.
  void Assign(TPersistent* source) override;
  using TPersistent::Assign;
  virtual int Count() const = 0;
  virtual UnicodeString Get(int index) const = 0;
  virtual void Put(int index, const UnicodeString& s);
  virtual TObject* GetObject(int index) const { return nullptr; }
  virtual void PutObject(int index, TObject* obj) {}
  virtual void Insert(int index, const UnicodeString& s) = 0;
  virtual void InsertObject(int index, const UnicodeString& s, TObject* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const UnicodeString& s);
  virtual int AddObject(const UnicodeString& s, TObject* obj);
  virtual int IndexOf(const UnicodeString& s) const;  // case as the list compares
  void AddStrings(const TStrings& other);
  void Assign(const TStrings& other);
  int IndexOfName(const UnicodeString& name) const;
  int IndexOfObject(TObject* obj) const;
  void Move(int curIndex, int newIndex);
  virtual void Exchange(int index1, int index2);

  UnicodeString operator[](int index) const { return Get(index); }
  UnicodeString Strings(int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  // name=value pairs
  UnicodeString Names(int index) const;
  UnicodeString ValueFromIndex(int index) const;
  UnicodeString Values(const UnicodeString& name) const;
  void SetValue(const UnicodeString& name, const UnicodeString& value);  // empty value removes
  WideChar NameValueSeparator = u'=';

  // Lines joined with CR LF (each line followed by one); setting splits at
  // CR LF, CR or LF.
  UnicodeString Text() const;
  void SetText(const UnicodeString& text);
  // Comma and delimited text with the platform's quoting.
  UnicodeString CommaText() const;
  void SetCommaText(const UnicodeString& text);
  UnicodeString DelimitedText() const;
  void SetDelimitedText(const UnicodeString& text);
  WideChar Delimiter = u',';
  WideChar QuoteChar = u'"';
  bool StrictDelimiter = false;

  // UTF-8 with its byte-order mark on saving; loading detects the mark
  // (UTF-8, UTF-16 LE or BE) and otherwise takes UTF-8.
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

protected:
  virtual void SetUpdateState(bool updating) {}
  virtual int CompareStrings(const UnicodeString& a, const UnicodeString& b) const;

private:
  int updateCount_ = 0;
};

class TStringList : public TStrings {
  LUMIVO_CLASS(TStringList, TStrings)

public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  UnicodeString Get(int index) const override;  // EStringListError "List index out of bounds (%d)"
  void Put(int index, const UnicodeString& s) override;  // sorted: "Operation not allowed on sorted list"
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Insert(int index, const UnicodeString& s) override;  // sorted: "Operation not allowed on sorted list"
  void InsertObject(int index, const UnicodeString& s, TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(const UnicodeString& s) override;
  int AddObject(const UnicodeString& s, TObject* obj) override;  // dupError: "String list does not allow duplicates"
  int IndexOf(const UnicodeString& s) const override;
  void Exchange(int index1, int index2) override;
  // Binary search of a sorted list: true when found; index is the match or
  // the place to insert.
  bool Find(const UnicodeString& s, int& index) const;
  virtual void Sort();
  void CustomSort(const std::function<int(TStringList&, int, int)>& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates = dupIgnore;
  bool OwnsObjects = false;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void SetUpdateState(bool updating) override;
  int CompareStrings(const UnicodeString& a, const UnicodeString& b) const override;
  virtual void Changed();
  virtual void Changing();

private:
  struct Item {
    UnicodeString str;
    TObject* obj = nullptr;
  };
  void InsertItem(int index, const UnicodeString& s, TObject* obj);
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

// ---- Streams ----------------------------------------------------------------
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
public:
  virtual Integer Read(void* buffer, Integer count) = 0;
  virtual Integer Write(const void* buffer, Integer count) = 0;
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  // The platform's way: remember the position, seek to the end, seek back.
  virtual Int64 Size();
  virtual void SetSize(Int64 newSize) {}

  void ReadBuffer(void* buffer, Integer count);         // EReadError "Stream read error"
  void WriteBuffer(const void* buffer, Integer count);  // EWriteError "Stream write error"
  // Copies count bytes from source's position; 0 copies the whole source from its start.
  Int64 CopyFrom(TStream& source, Int64 count);
};

// File access modes and sharing, as the platform numbers them.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// A stream on an open file descriptor; does not close it.
class THandleStream : public TStream {
public:
  explicit THandleStream(int handle) : handle_(handle) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  // Truncates or extends the file and leaves the position at the new size;
  // EStreamError when the system refuses.
  void SetSize(Int64 newSize) override;
  int Handle() const { return handle_; }

protected:
  int handle_;
};

// A file opened by name. fmCreate creates or truncates ("Cannot create file
// \"%s\". %s"); otherwise the file must exist ("Cannot open file \"%s\". %s").
// Sharing modes map to advisory locks: exclusive and deny-write take a lock
// that other deny-write/exclusive openers of the same file respect (exclusive,
// and deny-write with write access, lock exclusively; deny-write for reading
// shares its lock with other such readers). A lock held elsewhere makes the
// open fail; deny-none and compat take no lock, deny-read is not supported.
class TFileStream : public THandleStream {
public:
  TFileStream(const UnicodeString& fileName, Word mode);
  ~TFileStream() override;
  const UnicodeString& FileName() const { return fileName_; }

private:
  UnicodeString fileName_;
};

class TCustomMemoryStream : public TStream {
public:
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 Size() override { return size_; }
  void SaveToStream(TStream& stream);
  void SaveToFile(const UnicodeString& fileName);
  void* Memory() const { return memory_; }

protected:
  void SetPointer(void* ptr, Int64 size);
  void* memory_ = nullptr;
  Int64 size_ = 0;
  Int64 position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
  ~TMemoryStream() override;
  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 newSize) override;  // EOutOfMemory "Out of memory while expanding memory stream"
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const UnicodeString& fileName);
  Int64 Capacity() const { return capacity_; }

private:
  void SetCapacity(Int64 newCapacity);
  Int64 capacity_ = 0;
};

// A read-only stream over memory owned by someone else.
class TPointerStream : public TCustomMemoryStream {
public:
  TPointerStream(const void* ptr, Int64 size) { SetPointer(const_cast<void*>(ptr), size); }
  Integer Write(const void*, Integer) override { return 0; }
};

// A memory stream holding a byte string, as the platform's TStringStream.
class TStringStream : public TMemoryStream {
public:
  TStringStream() = default;
  explicit TStringStream(const AnsiString& data);
  AnsiString DataString() const;
};
