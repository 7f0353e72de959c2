/*
 * Implements pointer lists, a queue, string lists and byte streams. TStrings builds its text, name
 * and value, and delimited formats on a few primitives such as Get, Insert, Delete and PutObject,
 * which TStringList supplies along with sorting, ownership and change events. Loading and saving
 * go through TStream, whose ReadBuffer and WriteBuffer turn the partial transfers of Read and
 * Write into a full transfer or an exception. TFileStream puts a descriptor with a sharing lock
 * behind that interface, TMemoryStream a growing heap block. Errors in indexes and file access are
 * raised as exceptions.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/TypInfo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// The largest list the platform allows (its pointer lists cap at MaxInt div 16).
constexpr int MaxListSize = 0x7FFFFFFF / 16;

// The text is formatted before the exception is made: beside the
// (message, help context) constructor, Clang would take {value} for the
// help context.
[[noreturn]] void ListError(const char16_t* format, int value) {
  throw EListError(Format(format, {value}));
}

[[noreturn]] void StringListError(const char16_t* format, int value) {
  throw EStringListError(Format(format, {value}));
}

[[noreturn]] void StringListError(const char16_t* message) { throw EStringListError(message); }

// Keeps a BeginUpdate/EndUpdate bracket balanced when the body throws.
class UpdateGuard {
public:
  // The list must outlive the guard. Guards may nest, as when Assign calls AddStrings: the update
  // count then lets only the outermost bracket reach SetUpdateState.
  explicit UpdateGuard(TStrings& strings) : strings_(strings) { strings_.BeginUpdate(); }
  ~UpdateGuard() { strings_.EndUpdate(); }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
  TStrings& strings_;
};

// Items joined by the delimiter. An item is quoted (its quotes doubled) when
// it holds the quote or the delimiter or, unless the delimiter is strict, a
// blank or control character. A lone empty item is written as two quotes so
// that it survives a round trip.
UnicodeString JoinDelimited(const TStrings& list, WideChar delimiter, WideChar quoteChar, bool strict) {
  // With a comma and double quotes, the items a b, c"d and an empty one become "a b","c""d", with
  // nothing after the last comma: among several items the delimiters alone mark an empty one.
  const int n = list.Count();
  if (n == 1 && list.Get(0).empty()) return UnicodeString(2, quoteChar);
  UnicodeString result;
  for (int i = 0; i < n; ++i) {
    UnicodeString s = list.Get(i);
    bool quote = std::any_of(s.begin(), s.end(), [&](WideChar c) {
      return c == quoteChar || c == delimiter || (!strict && c <= u' ');
    });
    if (i > 0) result += delimiter;
    if (!quote) {
      result += s;
      continue;
    }
    result += quoteChar;
    for (WideChar c : s) {
      result += c;
      if (c == quoteChar) result += c;
    }
    result += quoteChar;
  }
  return result;
}

// The reverse of JoinDelimited. Unless the delimiter is strict, blanks around
// items are skipped and a blank outside quotes also ends an item.
void SplitDelimited(TStrings& list, const UnicodeString& text, WideChar delimiter, WideChar quoteChar,
                    bool strict) {
  UpdateGuard guard(list);
  list.Clear();
  // Each pass of the main loop takes one item and at most one delimiter after it. Not strict and
  // with a comma, the text a "b c",,d gives four items: a, b c, an empty one and d.
  const size_t n = text.size();
  auto isBlank = [](WideChar c) { return c <= u' '; };
  size_t i = 0;
  if (!strict) {
    while (i < n && isBlank(text[i])) ++i;
  }
  while (i < n) {
    UnicodeString s;
    if (text[i] == quoteChar) {
      // Doubled quotes stand for one; an unclosed quote runs to the end.
      ++i;
      while (i < n) {
        if (text[i] == quoteChar) {
          if (i + 1 < n && text[i + 1] == quoteChar) {
            s += quoteChar;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += text[i++];
      }
    } else {
      // The run may be empty: when a delimiter stands right here, as the second of two in a row
      // does, an empty item is added and the delimiter is consumed below, so the loop still
      // advances.
      size_t start = i;
      while (i < n && text[i] != delimiter && (strict || !isBlank(text[i]))) ++i;
      s = text.substr(start, i - start);
    }
    list.Add(s);
    if (!strict) {
      while (i < n && isBlank(text[i])) ++i;
    }
    if (i < n && text[i] == delimiter) {
      if (i + 1 == n) list.Add(UnicodeString());  // a trailing delimiter ends with an empty item
      do {
        ++i;
      } while (!strict && i < n && isBlank(text[i]));
    }
  }
}

}  // namespace

// ============================================================================
// TList
// ============================================================================

TList::~TList() { Clear(); }

int TList::Add(Pointer item) {
  int index = Count();
  items_.push_back(item);
  // Null slots are stored but not announced, here and in the other methods of the list, so Notify
  // is only ever handed a real pointer.
  if (item) Notify(item, lnAdded);
  return index;
}

void TList::Insert(int index, Pointer item) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > Count()) ListError(u"List index out of bounds (%d)", index);
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  if (index < 0 || index >= Count()) ListError(u"List index out of bounds (%d)", index);
  // The pointer is saved before the slot goes, and the notice is sent last, when the list no
  // longer holds the item.
  Pointer item = items_[index];
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

int TList::Remove(Pointer item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

Pointer TList::Extract(Pointer item) {
  // Differs from Remove in the notice: lnExtracted instead of lnDeleted, so a handler can tell an
  // item handed back to the caller from one that was dropped. Only the first occurrence is taken
  // out.
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnExtracted);
  return item;
}

void TList::Clear() {
  // From the end, as shrinking the count does, so each notification sees the
  // list without the item it is told about.
  while (!items_.empty()) {
    Pointer item = items_.back();
    items_.pop_back();
    if (item) Notify(item, lnDeleted);
  }
  // Swapping with an empty vector gives the memory back; clear() alone would keep the capacity.
  std::vector<Pointer>().swap(items_);
}

int TList::IndexOf(Pointer item) const {
  // A linear search that finds the first occurrence; null can be searched for like any other
  // value.
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= Count()) ListError(u"List index out of bounds (%d)", index1);
  if (index2 < 0 || index2 >= Count()) ListError(u"List index out of bounds (%d)", index2);
  std::swap(items_[index1], items_[index2]);
}

void TList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= Count()) ListError(u"List index out of bounds (%d)", newIndex);
  // Get also checks the range of curIndex, before anything is changed.
  Pointer item = Get(curIndex);
  // Moving is not adding or deleting: no notifications.
  items_.erase(items_.begin() + curIndex);
  // newIndex is the item's place in the finished list: moving index 0 to 2 in A B C D erases A,
  // leaving B C D, and inserts it at 2, giving B C A D.
  items_.insert(items_.begin() + newIndex, item);
}

// Closes the gaps left by null slots and keeps the order of the rest. The capacity stays as it is.
void TList::Pack() { items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end()); }

void TList::Sort(const std::function<int(Pointer, Pointer)>& compare) {
  // A merge sort stays inside the list even with a comparer that is not a
  // strict weak order.
  std::stable_sort(items_.begin(), items_.end(),
                   [&compare](Pointer a, Pointer b) { return compare(a, b) < 0; });
}

Pointer TList::First() const {
  if (items_.empty()) ListError(u"List index out of bounds (%d)", 0);
  return items_.front();
}

Pointer TList::Last() const {
  if (items_.empty()) ListError(u"List index out of bounds (%d)", 0);
  return items_.back();
}

Pointer TList::Get(int index) const {
  if (index < 0 || index >= Count()) ListError(u"List index out of bounds (%d)", index);
  return items_[index];
}

void TList::Put(int index, Pointer item) {
  if (index < 0 || index >= Count()) ListError(u"List index out of bounds (%d)", index);
  Pointer old = items_[index];
  // Storing the same pointer again must not announce lnDeleted for an item that stays in the list.
  if (old == item) return;
  items_[index] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TList::SetCount(int count) {
  if (count < 0 || count > MaxListSize) ListError(u"List count out of bounds (%d)", count);
  // New slots are null and so go unannounced. Shrinking deletes one item at a time from the end,
  // each with its own notice.
  if (count > Capacity()) SetCapacity(count);
  if (count > Count()) {
    items_.resize(count, nullptr);
  } else {
    for (int i = Count() - 1; i >= count; --i) Delete(i);
  }
}

void TList::SetCapacity(int capacity) {
  // A capacity below the count is refused, so this method can never drop items.
  if (capacity < Count() || capacity > MaxListSize) ListError(u"List capacity out of bounds (%d)", capacity);
  if (capacity == Capacity()) return;
  // A fresh vector is needed because reserve cannot shrink an existing one. The pointers are
  // copied over without notices, since the list's content does not change.
  std::vector<Pointer> resized;
  resized.reserve(capacity);
  resized.assign(items_.begin(), items_.end());
  items_.swap(resized);
}

// ============================================================================
// TQueue
// ============================================================================

Pointer TQueue::Push(Pointer item) {
  items_.push_back(item);
  return item;
}

Pointer TQueue::Pop() {
  if (Count() == 0) return nullptr;
  // head_ is the next item to hand out; the slots before it are used up. With ten items queued,
  // the sixth Pop makes head_ 6, which is more than 10 / 2, so six slots are erased and the four
  // items left start at 0 again.
  Pointer item = items_[head_++];
  if (head_ == items_.size()) {
    items_.clear();
    head_ = 0;
  } else if (head_ > items_.size() / 2) {
    // Drop the consumed front once it is the larger half: each element moves
    // at most once per halving, which keeps Pop amortised constant.
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  return item;
}

Pointer TQueue::Peek() const { return Count() == 0 ? nullptr : items_[head_]; }

// ============================================================================
// TStrings
// ============================================================================

void TStrings::Put(int index, const UnicodeString& s) {
  // The object is read first because Delete takes the whole slot away, string and object together.
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

void TStrings::InsertObject(int index, const UnicodeString& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::Add(const UnicodeString& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::AddObject(const UnicodeString& s, TObject* obj) {
  int index = Add(s);
  PutObject(index, obj);
  return index;
}

int TStrings::IndexOf(const UnicodeString& s) const {
  // Equality is whatever CompareStrings says, so a descendant that overrides it changes this
  // search and the search by name as well.
  for (int i = 0, n = Count(); i < n; ++i) {
    if (CompareStrings(Get(i), s) == 0) return i;
  }
  return -1;
}

void TStrings::AddStrings(const TStrings& other) {
  UpdateGuard guard(*this);
  // The count is taken once so that adding a list to itself doubles it.
  for (int i = 0, n = other.Count(); i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Assign(const TStrings& other) {
  if (&other == this) return;  // clearing first would lose everything
  UpdateGuard guard(*this);
  Clear();
  // The format settings travel with the strings. Objects are copied as pointers, so afterwards
  // both lists refer to the same ones and at most one of them may own them.
  NameValueSeparator = other.NameValueSeparator;
  Delimiter = other.Delimiter;
  QuoteChar = other.QuoteChar;
  StrictDelimiter = other.StrictDelimiter;
  AddStrings(other);
}

int TStrings::IndexOfName(const UnicodeString& name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    UnicodeString s = Get(i);
    // The name is what stands before the first separator. An item without a separator has no name
    // and never matches, and of several equal names the first wins.
    size_t sep = s.find(NameValueSeparator);
    if (sep != UnicodeString::npos && CompareStrings(s.substr(0, sep), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* obj) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    if (GetObject(i) == obj) return i;
  }
  return -1;
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  UpdateGuard guard(*this);
  UnicodeString s = Get(curIndex);
  TObject* obj = GetObject(curIndex);
  PutObject(curIndex, nullptr);  // an owning list must not free it on Delete
  Delete(curIndex);
  // The item is already out of the list here, so newIndex is its final position, as in
  // TList::Move.
  InsertObject(newIndex, s, obj);
}

void TStrings::Exchange(int index1, int index2) {
  UpdateGuard guard(*this);
  UnicodeString s = Get(index1);
  TObject* obj = GetObject(index1);
  // Put changes the string and keeps the slot's object, so the objects have to be exchanged in
  // steps of their own. The first slot's string and object were saved above because they are
  // overwritten here.
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s);
  PutObject(index2, obj);
}

UnicodeString TStrings::Names(int index) const {
  UnicodeString s = Get(index);
  size_t sep = s.find(NameValueSeparator);
  return sep == UnicodeString::npos ? UnicodeString() : s.substr(0, sep);
}

UnicodeString TStrings::ValueFromIndex(int index) const {
  // IndexOfName returns -1 for an unknown name, which makes Values give an empty string instead of
  // an index error.
  if (index < 0) return UnicodeString();
  UnicodeString s = Get(index);
  size_t sep = s.find(NameValueSeparator);
  // Only the first separator splits, so with "=" the item a=b=c has the value b=c.
  return sep == UnicodeString::npos ? UnicodeString() : s.substr(sep + 1);
}

UnicodeString TStrings::Values(const UnicodeString& name) const { return ValueFromIndex(IndexOfName(name)); }

void TStrings::SetValue(const UnicodeString& name, const UnicodeString& value) {
  int index = IndexOfName(name);
  // An empty value means removal: the item is deleted when it exists and nothing is added when it
  // does not.
  if (!value.empty()) {
    // An empty placeholder is appended first, so that new and existing names both end in the same
    // Put.
    if (index < 0) index = Add(UnicodeString());
    Put(index, name + NameValueSeparator + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

UnicodeString TStrings::Text() const {
  UnicodeString text;
  // The last line gets its break too. A list with one empty item therefore gives "\r\n", which
  // SetText reads back as one empty item, while an empty list gives an empty text.
  for (int i = 0, n = Count(); i < n; ++i) {
    text += Get(i);
    text += u"\r\n";
  }
  return text;
}

void TStrings::SetText(const UnicodeString& text) {
  UpdateGuard guard(*this);
  Clear();
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    size_t start = i;
    while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
    Add(text.substr(start, i - start));
    // Taking an optional "\r" and then an optional "\n" makes "\r\n", a lone "\r" and a lone "\n"
    // one break each. The text "a\n\nb\n" gives a, an empty item and b; the final break adds no
    // further item.
    if (i < n && text[i] == u'\r') ++i;
    if (i < n && text[i] == u'\n') ++i;
  }
}

UnicodeString TStrings::CommaText() const { return JoinDelimited(*this, u',', u'"', StrictDelimiter); }

void TStrings::SetCommaText(const UnicodeString& text) { SplitDelimited(*this, text, u',', u'"', StrictDelimiter); }

UnicodeString TStrings::DelimitedText() const { return JoinDelimited(*this, Delimiter, QuoteChar, StrictDelimiter); }

void TStrings::SetDelimitedText(const UnicodeString& text) {
  SplitDelimited(*this, text, Delimiter, QuoteChar, StrictDelimiter);
}

void TStrings::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const UnicodeString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    Integer got = stream.Read(chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  UnicodeString text;
  auto utf16 = [&bytes](size_t from, bool bigEndian) {
    UnicodeString out;
    out.reserve((bytes.size() - from) / 2);
    // The index starts after the byte order mark, and an odd byte at the end is dropped, since a
    // unit needs two. The bytes 41 00 read as little-endian give 0x0041, the letter A.
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
      auto b0 = static_cast<unsigned char>(bytes[i]);
      auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      out.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    return out;
  };
  // The mark at the start picks the encoding and is not passed on to the text. Bytes without a
  // mark are read as UTF-8.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = UTF8ToString(std::string_view(bytes).substr(3));
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    text = utf16(2, false);
  } else if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    text = utf16(2, true);
  } else {
    text = UTF8ToString(bytes);
  }
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  static const char bom[] = "\xEF\xBB\xBF";
  // The mark is written even for an empty list, whose output is therefore these three bytes alone.
  stream.WriteBuffer(bom, 3);
  AnsiString bytes = UTF8Encode(Text());
  // WriteBuffer takes a 32-bit count: write very large texts in slices.
  const size_t slice = 1u << 30;
  for (size_t done = 0; done < bytes.size(); done += slice) {
    size_t part = std::min(slice, bytes.size() - done);
    stream.WriteBuffer(bytes.data() + done, static_cast<Integer>(part));
  }
}

void TStrings::BeginUpdate() {
  // The state is set before the count goes up: TStringList::Changing is silent while the count is
  // above zero, so in the other order OnChanging would not fire for the batch.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ <= 0) return;  // unbalanced: never let the count go negative
  // The mirror of BeginUpdate: the count must be back at zero before SetUpdateState, or
  // TStringList::Changed would stay silent.
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

// The default ignores case; TStringList replaces it with a comparison that follows its case
// setting.
int TStrings::CompareStrings(const UnicodeString& a, const UnicodeString& b) const { return CompareText(a, b); }

// ============================================================================
// TStringList
// ============================================================================

TStringList::~TStringList() {
  // No events while the list goes away.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (OwnsObjects) {
    std::vector<Item> items;
    items.swap(items_);
    for (Item& item : items) delete item.obj;
  }
}

UnicodeString TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) StringListError(u"List index out of bounds (%d)", index);
  return items_[index].str;
}

void TStringList::Put(int index, const UnicodeString& s) {
  // A sorted list refuses this because a new string in an old position could break the order that
  // Find depends on.
  if (sorted_) StringListError(u"Operation not allowed on sorted list");
  if (index < 0 || index >= Count()) StringListError(u"List index out of bounds (%d)", index);
  Changing();
  items_[index].str = s;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  if (index < 0 || index >= Count()) StringListError(u"List index out of bounds (%d)", index);
  return items_[index].obj;
}

void TStringList::PutObject(int index, TObject* obj) {
  if (index < 0 || index >= Count()) StringListError(u"List index out of bounds (%d)", index);
  // Replacing an object does not free the old one, even for an owning list:
  // Move relies on parking nil in a slot before deleting it.
  Changing();
  items_[index].obj = obj;
  Changed();
}

void TStringList::Insert(int index, const UnicodeString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const UnicodeString& s, TObject* obj) {
  if (sorted_) StringListError(u"Operation not allowed on sorted list");
  if (index < 0 || index > Count()) StringListError(u"List index out of bounds (%d)", index);
  InsertItem(index, s, obj);
}

void TStringList::InsertItem(int index, const UnicodeString& s, TObject* obj) {
  // Nothing is checked here. InsertObject has refused sorted lists and bad indexes, and AddObject
  // passes the end of the list or the position from Find; a new caller has to give the same
  // assurance.
  Changing();
  items_.insert(items_.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) StringListError(u"List index out of bounds (%d)", index);
  Changing();
  TObject* obj = OwnsObjects ? items_[index].obj : nullptr;
  items_.erase(items_.begin() + index);
  delete obj;  // after removal, so its destructor sees a consistent list
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  std::vector<Item> items;
  // The items leave the list before their objects are freed, so a destructor that looks back at
  // the list finds it empty.
  items.swap(items_);
  if (OwnsObjects) {
    for (Item& item : items) delete item.obj;
  }
  Changed();
}

int TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const UnicodeString& s, TObject* obj) {
  int index = Count();
  // On an unsorted list Find is not called, index stays at the end and Duplicates has no effect.
  // On a sorted one Find sets index to the insertion point even when it finds nothing.
  if (sorted_ && Find(s, index)) {
    switch (Duplicates) {
      case dupIgnore:
        // The caller gets the index of the item already there; neither the new string nor the new
        // object is stored.
        return index;
      case dupError:
        StringListError(u"String list does not allow duplicates");
      case dupAccept:
        break;
    }
  }
  InsertItem(index, s, obj);
  return index;
}

int TStringList::IndexOf(const UnicodeString& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  // On a sorted list the binary search replaces the linear one; with equal items accepted it still
  // yields the first of them.
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= Count()) StringListError(u"List index out of bounds (%d)", index1);
  if (index2 < 0 || index2 >= Count()) StringListError(u"List index out of bounds (%d)", index2);
  Changing();
  std::swap(items_[index1], items_[index2]);
  Changed();
}

bool TStringList::Find(const UnicodeString& s, int& index) const {
  // With duplicates accepted the search goes on to the first equal item, so a
  // new duplicate lands before the existing ones.
  bool found = false;
  // Items before lo are smaller than s and items after hi are not, so lo ends as the insertion
  // point. Looking for d in a, c, e: mid 1 is c, so lo becomes 2; mid 2 is e, so hi becomes 1 and
  // index is 2. The list must already be in the order of CompareStrings.
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareStrings(items_[mid].str, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one match is enough: with hi at mid - 1, setting lo to mid
        // ends the loop with index on the match.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  // Uses the list's own comparison, so the result is the order that Find expects under the current
  // case setting.
  CustomSort([](TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[a].str, list.items_[b].str);
  });
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare) {
  // A sorted list is already in order (SetSorted sorts before it sets the flag).
  if (sorted_ || Count() < 2) return;
  Changing();
  // The comparer reads the list by index, so order a permutation while the
  // list stays as it is, then rearrange once.
  std::vector<int> order(items_.size());
  // order holds old indexes: for c, a, b it becomes 1, 2, 0. Being stable, the sort keeps equal
  // items in their former sequence, and each string moves together with its object.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[i]));
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  // Sorting comes before the flag, because CustomSort returns at once on a list marked sorted.
  // Switching the flag off leaves the items in their present order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  // The new setting must be in place before the list is sorted again below, since the comparison
  // reads it. On an unsorted list only later comparisons change.
  caseSensitive_ = value;
  if (sorted_) {
    // Sort does nothing on a list marked sorted: drop the mark and sort again.
    sorted_ = false;
    SetSorted(true);
  }
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    Changing();
  } else {
    Changed();
  }
}

int TStringList::CompareStrings(const UnicodeString& a, const UnicodeString& b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

void TStringList::Changed() {
  // Inside an update bracket single changes stay silent; EndUpdate reports them all with one call
  // once the count is zero.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// ============================================================================
// TStream
// ============================================================================

Int64 TStream::Size() {
  // The size is found by seeking to the end and back, so the position is kept, but the stream must
  // be able to seek.
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, Integer count) {
  // Streams on pipes and sockets may return less than asked: keep reading
  // until the count is met or the source has nothing more.
  auto* p = static_cast<char*>(buffer);
  while (count > 0) {
    Integer got = Read(p, count);
    // By the time this is thrown the front of the buffer may already be filled and the position
    // moved on.
    if (got <= 0) throw EReadError(u"Stream read error");
    p += got;
    count -= got;
  }
}

void TStream::WriteBuffer(const void* buffer, Integer count) {
  const auto* p = static_cast<const char*>(buffer);
  while (count > 0) {
    Integer done = Write(p, count);
    if (done <= 0) throw EWriteError(u"Stream write error");
    p += done;
    count -= done;
  }
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  // A count of zero or less means the whole source from its start, wherever its position was. A
  // positive count copies from the current position.
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const Int64 maxChunk = 0xF000;
  std::vector<char> buffer(static_cast<size_t>(std::min(count, maxChunk)));
  Int64 left = count;
  while (left > 0) {
    // At most 0xF000 (61440) bytes go per round: 100000 bytes are copied as 61440 and 38560. A
    // source that ends early makes ReadBuffer throw, with the earlier rounds already written.
    auto n = static_cast<Integer>(std::min(left, maxChunk));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ============================================================================
// THandleStream / TFileStream
// ============================================================================

Integer THandleStream::Read(void* buffer, Integer count) {
  // The result 0 stands for the end, an error, a closed handle or a count of zero or less alike.
  // ReadBuffer turns it into an exception when bytes are still wanted.
  if (count <= 0 || handle_ < 0) return 0;
  ssize_t got;
  do {
    got = ::read(handle_, buffer, static_cast<size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? 0 : static_cast<Integer>(got);
}

Integer THandleStream::Write(const void* buffer, Integer count) {
  if (count <= 0 || handle_ < 0) return 0;
  ssize_t done;
  do {
    done = ::write(handle_, buffer, static_cast<size_t>(count));
  } while (done < 0 && errno == EINTR);
  // Fewer bytes than asked may be written, so callers that need all of them go through
  // WriteBuffer.
  return done < 0 ? 0 : static_cast<Integer>(done);
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soCurrent ? SEEK_CUR : origin == soEnd ? SEEK_END : SEEK_SET;
  // A failed seek is returned as -1, not thrown.
  return static_cast<Int64>(::lseek(handle_, static_cast<off_t>(offset), whence));
}

void THandleStream::SetSize(Int64 newSize) {
  // As on the platform the position ends at the new size, so writing after
  // SetSize(0) starts at the beginning instead of leaving a hole.
  int rc;
  do {
    rc = ::ftruncate(handle_, static_cast<off_t>(newSize));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) throw EStreamError(SysErrorMessage(errno));
  Seek(newSize, soBeginning);
}

TFileStream::TFileStream(const UnicodeString& fileName, Word mode) : THandleStream(-1), fileName_(fileName) {
  const AnsiString path = UTF8Encode(fileName);
  // All bits of fmCreate must be set, not just some of them, for the mode to count as a create.
  const bool create = (mode & fmCreate) == fmCreate;
  int share;
  bool writeAccess;
  int flags = O_CLOEXEC;
  if (create) {
    share = mode & 0xFF;
    if (share == 0xFF) share = fmShareExclusive;  // an all-ones mode is an old spelling of fmCreate
    // Only the sharing bits are kept; a create is always opened for reading and writing, whatever
    // the access bits say.
    share &= 0xF0;
    writeAccess = true;
    // Truncation waits until the lock is held, so a refused create leaves the
    // other user's file intact.
    flags |= O_RDWR | O_CREAT;
  } else {
    share = mode & 0xF0;
    switch (mode & 0x03) {
      case fmOpenRead:
        flags |= O_RDONLY;
        writeAccess = false;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        writeAccess = true;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        writeAccess = true;
        break;
      default:
        throw EFOpenError(u"Cannot open file \"%s\". %s", {fileName, SysErrorMessage(EINVAL)});
    }
  }

  auto fail = [&](int error) {
    // The destructor does not run for an object whose constructor throws, so the descriptor has to
    // be closed here. The error code comes in as a value, so close cannot overwrite it through
    // errno.
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    UnicodeString reason = SysErrorMessage(error);
    if (create) throw EFCreateError(u"Cannot create file \"%s\". %s", {fileName, reason});
    throw EFOpenError(u"Cannot open file \"%s\". %s", {fileName, reason});
  };

  do {
    // A new file gets mode 0644 less the process's umask.
    handle_ = ::open(path.c_str(), flags, 0644);
  } while (handle_ < 0 && errno == EINTR);
  if (handle_ < 0) fail(errno);

  // A folder opens for reading on this system but is no file to read.
  struct stat st;
  if (::fstat(handle_, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) fail(EISDIR);

  // Readers that deny writing share one lock with each other, while a writer that denies writing,
  // like exclusive access, needs the lock alone. Other share modes take no lock. These locks are
  // advisory: they hold back only openers that also ask for one.
  int lock = 0;
  if (share == fmShareExclusive) {
    lock = LOCK_EX;
  } else if (share == fmShareDenyWrite) {
    lock = writeAccess ? LOCK_EX : LOCK_SH;
  }
  if (lock != 0) {
    int rc;
    do {
      // LOCK_NB makes a conflict fail at once as an open or create error instead of waiting for
      // the other holder.
      rc = ::flock(handle_, lock | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) fail(errno);
  }

  if (create && S_ISREG(st.st_mode) && st.st_size != 0) {
    int rc;
    do {
      rc = ::ftruncate(handle_, 0);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) fail(errno);
  }
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);  // also releases the sharing lock
}

// ============================================================================
// Memory streams
// ============================================================================

namespace {
// Capacity grows in blocks of this size, as on the platform.
constexpr Int64 MemoryDelta = 0x2000;
}  // namespace

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  // A position before the start or past the end is not an error here: the read just returns 0.
  if (position_ < 0 || count <= 0) return 0;
  Int64 available = size_ - position_;
  if (available <= 0) return 0;
  Integer n = available < count ? static_cast<Integer>(available) : count;
  std::memcpy(buffer, static_cast<const char*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  // The result is not clamped. Positions outside the data are allowed and dealt with by the next
  // Read or Write.
  switch (origin) {
    case soBeginning:
      position_ = offset;
      break;
    case soCurrent:
      position_ += offset;
      break;
    case soEnd:
      position_ = size_ + offset;
      break;
  }
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  const auto* p = static_cast<const char*>(memory_);
  // WriteBuffer takes a 32-bit count, so large contents go out in slices of 1 GiB: 2.5 GiB takes
  // two full slices and a half one.
  const Int64 slice = 1 << 30;
  for (Int64 done = 0; done < size_; done += slice) {
    stream.WriteBuffer(p + done, static_cast<Integer>(std::min(slice, size_ - done)));
  }
}

void TCustomMemoryStream::SaveToFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TCustomMemoryStream::SetPointer(void* ptr, Int64 size) {
  // Only records the block: nothing is copied or freed, and position_ stays where it was.
  memory_ = ptr;
  size_ = size;
}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  if (newCapacity < 0) throw EOutOfMemory(u"Out of memory while expanding memory stream");
  if (newCapacity > 0) {
    // Without this check, adding the block size for the rounding below could overflow.
    if (newCapacity > std::numeric_limits<Int64>::max() - MemoryDelta)
      throw EOutOfMemory(u"Out of memory while expanding memory stream");
    // Rounds up to a multiple of 0x2000 (8192), which works with a mask because that is a power of
    // two: 1 and 8192 both give 8192, and 8193 gives 16384.
    newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
  }
  if (newCapacity == capacity_) return;
  // Zero is handled apart, so that an empty stream holds no block and memory_ is null. size_ is
  // left to the caller: SetSize and Clear set it right afterwards.
  if (newCapacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
    capacity_ = 0;
    return;
  }
  if (static_cast<UInt64>(newCapacity) > std::numeric_limits<size_t>::max())
    throw EOutOfMemory(u"Out of memory while expanding memory stream");
  // The result goes to a local first: when realloc fails the old block is still valid, and memory_
  // and capacity_ still describe it.
  void* p = std::realloc(memory_, static_cast<size_t>(newCapacity));
  if (!p) throw EOutOfMemory(u"Out of memory while expanding memory stream");
  memory_ = p;
  capacity_ = newCapacity;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) throw EOutOfMemory(u"Out of memory while expanding memory stream");
  Int64 oldSize = size_;
  // This may throw, so it comes before size_ is touched, and a failed resize leaves size and
  // position as they were. The old size is kept to know where the new bytes start.
  SetCapacity(newSize);
  // Bytes the stream gains read as zeros, not as what the block held before.
  if (newSize > oldSize) std::memset(static_cast<char*>(memory_) + oldSize, 0, static_cast<size_t>(newSize - oldSize));
  size_ = newSize;
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  if (position_ > newSize) position_ = newSize;
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  if (position_ < 0 || count <= 0) return 0;
  // An end that would overflow is refused with 0, which WriteBuffer turns into an exception.
  if (position_ > std::numeric_limits<Int64>::max() - count) return 0;
  Int64 end = position_ + count;
  if (end > size_) {
    if (end > capacity_) {
      // Grow by half again at least, so a run of small writes stays linear.
      Int64 grown = capacity_ + capacity_ / 2;
      // With 8192 bytes allocated and an end at 8200, half again is 12288, which wins over 8200
      // and is rounded up to 16384.
      SetCapacity(std::max(end, grown));
    }
    // A write past the end fills the gap with zeros.
    std::memset(static_cast<char*>(memory_) + size_, 0, static_cast<size_t>(end - size_));
    size_ = end;
  }
  // For 5 bytes at position 20 of a stream of 10, the step above has zeroed bytes 10 to 24 and set
  // the size to 25; the copy then fills 20 to 24, and 10 to 19 stay zero.
  std::memcpy(static_cast<char*>(memory_) + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // The source is read whole from its start, whatever its position was. Its size is set here
  // first, so the slices below go into a block that is already large enough.
  stream.SetPosition(0);
  Int64 count = stream.Size();
  SetSize(count);
  auto* p = static_cast<char*>(memory_);
  const Int64 slice = 1 << 30;
  for (Int64 done = 0; done < count; done += slice) {
    stream.ReadBuffer(p + done, static_cast<Integer>(std::min(slice, count - done)));
  }
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

TStringStream::TStringStream(const AnsiString& data) {
  SetSize(static_cast<Int64>(data.size()));
  // With empty data no block was allocated and memory_ is null, so there must be no copy.
  if (!data.empty()) std::memcpy(memory_, data.data(), data.size());
  position_ = 0;
}

AnsiString TStringStream::DataString() const {
  // Returns the whole content whatever the position, zero bytes included, because the length is
  // passed explicitly.
  return size_ > 0 ? AnsiString(static_cast<const char*>(memory_), static_cast<size_t>(size_)) : AnsiString();
}

// ---- class information -------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TStrings)
LUMIVO_IMPLEMENT_CLASS(TStringList)

void TStrings::Assign(TPersistent* source) {
  // A null source or one that is not a string list fails the cast and goes to the inherited
  // Assign. Otherwise the reference overload above does the copying.
  if (auto* strings = dynamic_cast<TStrings*>(source)) {
    Assign(*strings);
    return;
  }
  TPersistent::Assign(source);
}
