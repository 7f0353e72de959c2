#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/Classes.h"

namespace {

using namespace testsupport;

Pointer P(intptr_t v) { return reinterpret_cast<Pointer>(v); }

std::vector<UnicodeString> Lines(const TStrings& s) {
  std::vector<UnicodeString> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s[i]);
  return out;
}

// A temporary folder for the test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
  UnicodeString Path(const char* name) const { return folder_.WSub(name); }
  std::string ReadAll(const char* name) const { return ReadBytes(folder_.Sub(name)); }
  void WriteAll(const char* name, const std::string& bytes) const { WriteBytes(folder_.Sub(name), bytes); }

  TTempFolder folder_{"lumivo-classes"};
  const std::string dir_ = folder_.Path();
};

}  // namespace

// ---- TList ------------------------------------------------------------------

TEST(List, IndexErrorsNameTheOffendingValue) {
  struct Case {
    const char* what;
    std::function<void(TList&)> op;
    const char16_t* message;
  } cases[] = {
      {"Get past end", [](TList& l) { l.Get(3); }, u"List index out of bounds (3)"},
      {"Get negative", [](TList& l) { l.Get(-1); }, u"List index out of bounds (-1)"},
      {"Insert past end", [](TList& l) { l.Insert(4, nullptr); }, u"List index out of bounds (4)"},
      {"Delete", [](TList& l) { l.Delete(3); }, u"List index out of bounds (3)"},
      {"Put", [](TList& l) { l.Put(5, nullptr); }, u"List index out of bounds (5)"},
      {"Exchange second", [](TList& l) { l.Exchange(0, 7); }, u"List index out of bounds (7)"},
      {"Move target", [](TList& l) { l.Move(0, 3); }, u"List index out of bounds (3)"},
      {"Move source", [](TList& l) { l.Move(-2, 1); }, u"List index out of bounds (-2)"},
      {"SetCount", [](TList& l) { l.SetCount(-1); }, u"List count out of bounds (-1)"},
      {"SetCapacity", [](TList& l) { l.SetCapacity(2); }, u"List capacity out of bounds (2)"},
  };
  for (const auto& c : cases) {
    TList list;
    for (int i = 1; i <= 3; ++i) list.Add(P(i));
    EXPECT_EQ(MessageOf<EListError>([&] { c.op(list); }), c.message) << c.what;
    EXPECT_EQ(list.Count(), 3) << c.what;
  }
  TList empty;
  EXPECT_EQ(MessageOf<EListError>([&] { empty.First(); }), u"List index out of bounds (0)");
  EXPECT_EQ(MessageOf<EListError>([&] { empty.Last(); }), u"List index out of bounds (0)");
}

namespace {
class RecordingList : public TList {
public:
  ~RecordingList() override { Clear(); }  // a derived list clears in its own destructor
  std::vector<std::pair<intptr_t, TListNotification>> log;
  std::vector<int> countsSeen;

protected:
  void Notify(Pointer item, TListNotification action) override {
    log.emplace_back(reinterpret_cast<intptr_t>(item), action);
    countsSeen.push_back(Count());
  }
};
}  // namespace

TEST(List, NotifiesNonNilItemsAfterEachChange) {
  using Log = std::vector<std::pair<intptr_t, TListNotification>>;
  RecordingList list;
  list.Add(P(1));
  list.Add(nullptr);  // nil items are not reported
  list.Insert(0, P(2));
  EXPECT_EQ(list.log, (Log{{1, lnAdded}, {2, lnAdded}}));
  EXPECT_EQ(list.countsSeen, (std::vector<int>{1, 3}));  // reported once stored

  list.log.clear();
  list.countsSeen.clear();
  list.Put(0, P(3));  // [3, 1, nil]
  list.Put(0, P(3));  // same item: nothing
  EXPECT_EQ(list.Extract(P(1)), P(1));
  EXPECT_EQ(list.Extract(P(9)), nullptr);
  EXPECT_EQ(list.Remove(P(9)), -1);
  list.Add(P(4));
  list.Add(P(5));  // [3, nil, 4, 5]
  EXPECT_EQ(list.Remove(P(4)), 2);
  list.Delete(0);  // [nil, 5]
  EXPECT_EQ(list.log, (Log{{2, lnDeleted}, {3, lnAdded}, {1, lnExtracted}, {4, lnAdded}, {5, lnAdded},
                           {4, lnDeleted}, {3, lnDeleted}}));
  EXPECT_EQ(list.countsSeen.back(), 2);  // [nil, 5]: reported once gone

  list.log.clear();
  list.Add(P(6));
  list.Move(2, 0);
  list.Exchange(0, 1);
  list.Pack();
  EXPECT_EQ(list.log, (Log{{6, lnAdded}}));  // moving items around is not adding or deleting
  list.log.clear();
  list.countsSeen.clear();
  list.Clear();  // from the end, each after it left the list
  EXPECT_EQ(list.log, (Log{{5, lnDeleted}, {6, lnDeleted}}));
  EXPECT_EQ(list.countsSeen, (std::vector<int>{1, 0}));
}

TEST(List, MoveExchangePackSortAndCount) {
  TList list;
  for (int i : {1, 2, 3, 4}) list.Add(P(i));
  list.Move(0, 3);  // 2 3 4 1
  list.Exchange(0, 1);  // 3 2 4 1
  std::vector<Pointer> got(list.List(), list.List() + list.Count());
  EXPECT_EQ(got, (std::vector<Pointer>{P(3), P(2), P(4), P(1)}));
  list.Sort([](Pointer a, Pointer b) {
    return static_cast<int>(reinterpret_cast<intptr_t>(b) - reinterpret_cast<intptr_t>(a));
  });
  EXPECT_EQ(list.First(), P(4));
  EXPECT_EQ(list.Last(), P(1));

  list.SetCount(6);  // grows with nils
  list.Put(1, nullptr);
  EXPECT_EQ(list.Count(), 6);
  list.Pack();
  got.assign(list.List(), list.List() + list.Count());
  EXPECT_EQ(got, (std::vector<Pointer>{P(4), P(2), P(1)}));
  list.SetCapacity(100);
  EXPECT_EQ(list.Capacity(), 100);
  EXPECT_EQ(list.IndexOf(P(1)), 2);
}

// ---- TQueue -----------------------------------------------------------------

TEST(Queue, FirstInFirstOutAcrossCompaction) {
  TQueue q;
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.Peek(), nullptr);
  intptr_t next = 1;
  intptr_t expected = 1;
  // Interleave pushes and pops so the consumed front is dropped many times.
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < 3; ++i, ++next) EXPECT_EQ(q.Push(P(next)), P(next));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(q.Peek(), P(expected));
      EXPECT_EQ(q.Pop(), P(expected++));
    }
  }
  EXPECT_EQ(q.Count(), 200);
  EXPECT_TRUE(q.AtLeast(200));
  EXPECT_FALSE(q.AtLeast(201));
  while (q.Count() > 0) EXPECT_EQ(q.Pop(), P(expected++));
  EXPECT_EQ(expected, next);
  EXPECT_EQ(q.Pop(), nullptr);
}

// ---- TStringList ------------------------------------------------------------

TEST(StringList, SortedListInsertsInOrderCaseInsensitively) {
  TStringList list;
  list.Add(u"pear");
  list.Add(u"Apple");
  list.SetSorted(true);  // sorts what is there
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Apple", u"pear"}));
  EXPECT_EQ(list.Add(u"banana"), 1);
  EXPECT_EQ(list.Add(u"Cherry"), 2);
  EXPECT_EQ(list.Add(u"zz"), 4);
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Apple", u"banana", u"Cherry", u"pear", u"zz"}));

  int index = -1;
  EXPECT_TRUE(list.Find(u"CHERRY", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(u"date", index));
  EXPECT_EQ(index, 3);  // where it would go
  EXPECT_EQ(list.IndexOf(u"APPLE"), 0);
  EXPECT_EQ(list.IndexOf(u"fig"), -1);

  list.SetCaseSensitive(true);  // re-sorts ordinally: capitals first
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Apple", u"Cherry", u"banana", u"pear", u"zz"}));
  EXPECT_EQ(list.IndexOf(u"APPLE"), -1);
  EXPECT_EQ(list.IndexOf(u"banana"), 2);

  TStringList unsorted;
  unsorted.Add(u"B");
  unsorted.Add(u"a");
  EXPECT_EQ(unsorted.IndexOf(u"A"), 1);  // linear search, same comparison
  unsorted.SetCaseSensitive(true);
  EXPECT_EQ(unsorted.IndexOf(u"A"), -1);
}

TEST(StringList, DuplicatesPolicies) {
  struct Case {
    TDuplicates policy;
    int addResult;
    int count;
  } cases[] = {
      {dupIgnore, 1, 3},  // the existing item's index
      {dupAccept, 1, 4},  // placed before the existing equal item
  };
  for (const auto& c : cases) {
    TStringList list;
    list.Duplicates = c.policy;
    list.SetSorted(true);
    for (auto s : {u"a", u"b", u"c"}) list.Add(s);
    EXPECT_EQ(list.Add(u"B"), c.addResult) << c.policy;
    EXPECT_EQ(list.Count(), c.count) << c.policy;
  }
  TStringList list;
  list.Duplicates = dupError;
  list.SetSorted(true);
  list.Add(u"a");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add(u"A"); }), u"String list does not allow duplicates");
  EXPECT_EQ(list.Count(), 1);
}

TEST(StringList, SortedListRefusesPositionalChangesAndIndexErrors) {
  TStringList list;
  list.Add(u"x");
  list.SetSorted(true);
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, u"a"); }), u"Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Put(0, u"a"); }), u"Operation not allowed on sorted list");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Get(1); }), u"List index out of bounds (1)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Delete(-1); }), u"List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Objects(2); }), u"List index out of bounds (2)");
  list.SetSorted(false);
  EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(2, u"a"); }), u"List index out of bounds (2)");
  list.Insert(0, u"a");
  list.Put(1, u"y");
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"a", u"y"}));
}

TEST(StringList, TextSplitsAtAnyLineBreakAndJoinsWithCrLf) {
  struct Case {
    const char16_t* text;
    std::vector<UnicodeString> lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},  // a final break makes no empty line
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\n", {u"a", u"b"}},
      {u"a\rb\r", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},  // LF CR is two breaks
      {u"\r\n\r\nx", {u"", u"", u"x"}},
      {u"a\r\r\nb", {u"a", u"", u"b"}},
      {u" spaced \t", {u" spaced \t"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << UTF8Encode(c.text);
    UnicodeString joined;
    for (const auto& l : c.lines) joined += l + u"\r\n";
    EXPECT_EQ(list.Text(), joined);
    TStringList again;
    again.SetText(list.Text());
    EXPECT_EQ(Lines(again), c.lines);
  }
}

TEST(StringList, CommaTextQuotesAsThePlatform) {
  struct Case {
    std::vector<UnicodeString> lines;
    const char16_t* comma;
  } cases[] = {
      {{}, u""},
      {{u""}, u"\"\""},
      {{u"a", u"b"}, u"a,b"},
      {{u"a b", u"c"}, u"\"a b\",c"},
      {{u"x,y"}, u"\"x,y\""},
      {{u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
      {{u"tab\there"}, u"\"tab\there\""},
      {{u"a", u"", u"b"}, u"a,,b"},
      {{u"a", u""}, u"a,"},
      {{u"caf\u00E9"}, u"caf\u00E9"},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const auto& l : c.lines) list.Add(l);
    EXPECT_EQ(list.CommaText(), c.comma);
    TStringList back;
    back.SetCommaText(c.comma);
    EXPECT_EQ(Lines(back), c.lines) << UTF8Encode(c.comma);
  }
}

TEST(StringList, DelimitedTextParsing) {
  struct Case {
    const char16_t* text;
    bool strict;
    std::vector<UnicodeString> lines;
  } cases[] = {
      {u"a b,c", false, {u"a", u"b", u"c"}},  // a blank outside quotes splits too
      {u"a b,c", true, {u"a b", u"c"}},
      {u"  a ,  b  ", false, {u"a", u"b"}},
      {u" a , b ", true, {u" a ", u" b "}},
      {u"\"a, b\" , \"x\"\"y\"", false, {u"a, b", u"x\"y"}},
      {u"\"unclosed, rest", false, {u"unclosed, rest"}},
      {u"\"a\"b,c", false, {u"a", u"b", u"c"}},
      {u"a;b", false, {u"a;b"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.StrictDelimiter = c.strict;
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << UTF8Encode(c.text) << " strict=" << c.strict;
  }
  TStringList list;
  list.Delimiter = u';';
  list.QuoteChar = u'\'';
  list.SetDelimitedText(u"'a;b';c");
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"a;b", u"c"}));
  EXPECT_EQ(list.DelimitedText(), u"'a;b';c");
  EXPECT_EQ(list.CommaText(), u"a;b,c");  // comma text keeps its own delimiter and quote
  EXPECT_EQ(list.Delimiter, u';');
  list.StrictDelimiter = true;
  list.SetText(u"a b\nc");
  EXPECT_EQ(list.DelimitedText(), u"a b;c");
}

TEST(StringList, NameValuePairs) {
  TStringList list;
  list.SetText(u"Width=10\nHeight=\nplain\nTitle=a=b");
  EXPECT_EQ(list.Names(0), u"Width");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.ValueFromIndex(3), u"a=b");
  EXPECT_EQ(list.ValueFromIndex(2), u"");
  EXPECT_EQ(list.Values(u"width"), u"10");  // names compare as the list does
  EXPECT_EQ(list.Values(u"missing"), u"");
  EXPECT_EQ(list.IndexOfName(u"HEIGHT"), 1);
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);

  list.SetValue(u"Width", u"20");
  list.SetValue(u"Depth", u"3");
  list.SetValue(u"Title", u"");  // an empty value removes the pair
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"Width=20", u"Height=", u"plain", u"Depth=3"}));

  list.NameValueSeparator = u':';
  list.SetText(u"k:v");
  EXPECT_EQ(list.Values(u"K"), u"v");
}

namespace {
struct Counted : TObject {
  explicit Counted(int& alive) : alive_(alive) { ++alive_; }
  ~Counted() override { --alive_; }
  int& alive_;
};
}  // namespace

TEST(StringList, OwnedObjectsAreFreedOnDeleteClearAndDestruction) {
  int alive = 0;
  {
    TStringList list(true);
    for (auto s : {u"a", u"b", u"c", u"d"}) list.AddObject(s, new Counted(alive));
    ASSERT_EQ(alive, 4);
    list.Delete(0);
    EXPECT_EQ(alive, 3);
    list.Move(0, 2);  // moving keeps the object
    list.Exchange(0, 1);
    EXPECT_EQ(alive, 3);
    EXPECT_NE(list.Objects(list.IndexOf(u"b")), nullptr);
    list.Clear();
    EXPECT_EQ(alive, 0);
    list.AddObject(u"e", new Counted(alive));
    list.AddObject(u"f", new Counted(alive));
  }
  EXPECT_EQ(alive, 0);

  Counted kept(alive);
  {
    TStringList list;  // not owning
    list.AddObject(u"k", &kept);
    list.Delete(0);
    list.AddObject(u"k", &kept);
  }
  EXPECT_EQ(alive, 1);
}

TEST(StringList, ChangeEventsAreBatchedByBeginUpdate) {
  TStringList list;
  int changing = 0;
  int changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add(u"a");
  list.Put(0, u"b");
  list.Delete(0);
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 3);

  changing = changed = 0;
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(u"x");
  list.Add(u"y");
  list.EndUpdate();
  EXPECT_EQ(changed, 0);
  list.EndUpdate();
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);

  changing = changed = 0;
  list.SetText(u"1\n2\n3");  // one update bracket
  list.SetCommaText(u"p,q");
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);

  list.EndUpdate();  // unbalanced: ignored, events still arrive
  list.Add(u"z");
  EXPECT_EQ(changed, 3);
}

TEST(StringList, CustomSortAndAssign) {
  TStringList list;
  list.SetCommaText(u"ccc,a,bb");
  list.CustomSort([](TStringList& l, int i, int j) {
    return static_cast<int>(l[j].size()) - static_cast<int>(l[i].size());
  });
  EXPECT_EQ(list.CommaText(), u"ccc,bb,a");

  TStringList copy;
  copy.Add(u"old");
  list.NameValueSeparator = u':';
  copy.Assign(list);
  EXPECT_EQ(copy.CommaText(), u"ccc,bb,a");
  EXPECT_EQ(copy.NameValueSeparator, u':');
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 3);
  copy.AddStrings(copy);
  EXPECT_EQ(copy.Count(), 6);
}

using StringListFiles = TempDir;

TEST_F(StringListFiles, SavesUtf8WithMarkAndDetectsMarksOnLoad) {
  TStringList list;
  list.SetText(u"caf\u00E9\n\U0001F600");
  list.SaveToFile(Path("out.txt"));
  EXPECT_EQ(ReadAll("out.txt"), "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xF0\x9F\x98\x80\r\n");

  struct Case {
    std::string bytes;
    std::vector<UnicodeString> lines;
  } cases[] = {
      {"\xEF\xBB\xBFone\r\ntwo", {u"one", u"two"}},
      {std::string("\xFF\xFE" "h\0\xE9\0\n\0", 8), {u"h\u00E9"}},
      {std::string("\xFE\xFF\0h\0i", 6), {u"hi"}},
      {"no mark \xC3\xA9\nx", {u"no mark \u00E9", u"x"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteAll("in.txt", c.bytes);
    TStringList loaded;
    loaded.Add(u"stale");
    loaded.LoadFromFile(Path("in.txt"));
    EXPECT_EQ(Lines(loaded), c.lines);
  }
}

// ---- Streams ----------------------------------------------------------------

class StreamSemantics : public TempDir, public ::testing::WithParamInterface<bool> {
protected:
  std::unique_ptr<TStream> Make() {
    if (GetParam()) return std::make_unique<TFileStream>(Path("s.bin"), fmCreate);
    return std::make_unique<TMemoryStream>();
  }
};

TEST_P(StreamSemantics, SeekOriginsAndGrowingPastTheEnd) {
  auto s = Make();
  s->WriteBuffer("0123456789", 10);
  EXPECT_EQ(s->Size(), 10);
  EXPECT_EQ(s->Position(), 10);  // Size leaves the position alone

  struct Case {
    Int64 offset;
    TSeekOrigin origin;
    Int64 result;
  } seeks[] = {{3, soBeginning, 3}, {2, soCurrent, 5}, {-1, soCurrent, 4}, {-2, soEnd, 8}, {0, soEnd, 10},
               {4, soEnd, 14}};
  s->SetPosition(0);
  for (const auto& c : seeks) EXPECT_EQ(s->Seek(c.offset, c.origin), c.result) << c.offset << "/" << c.origin;

  // Past the end: reading gives nothing, writing fills the gap with zeros.
  char buf[32];
  EXPECT_EQ(s->Read(buf, 4), 0);
  EXPECT_EQ(s->Size(), 10);
  s->WriteBuffer("AB", 2);
  EXPECT_EQ(s->Size(), 16);
  s->SetPosition(8);
  s->ReadBuffer(buf, 8);
  EXPECT_EQ(std::string(buf, 8), std::string("89\0\0\0\0AB", 8));
  EXPECT_EQ(s->Read(buf, 1), 0);

  s->SetPosition(2);
  EXPECT_EQ(MessageOf<EReadError>([&] { s->ReadBuffer(buf, 20); }), u"Stream read error");

  s->SetSize(4);
  EXPECT_EQ(s->Size(), 4);
  EXPECT_LE(s->Position(), 4);
  s->SetPosition(0);
  EXPECT_EQ(s->Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST_P(StreamSemantics, CopyFromWholeSourceOrCount) {
  TMemoryStream source;
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  source.WriteBuffer(data.data(), static_cast<Integer>(data.size()));  // positioned at the end

  auto s = Make();
  EXPECT_EQ(s->CopyFrom(source, 0), 200000);  // 0: all of it, from the start
  source.SetPosition(10);
  EXPECT_EQ(s->CopyFrom(source, 5), 5);
  EXPECT_EQ(s->Size(), 200005);
  std::string back(200005, '\0');
  s->SetPosition(0);
  s->ReadBuffer(back.data(), static_cast<Integer>(back.size()));
  EXPECT_EQ(back, data + data.substr(10, 5));
  source.SetPosition(199998);
  EXPECT_THROW(s->CopyFrom(source, 5), EReadError);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StreamSemantics, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(MemoryStream, CapacityBlocksSetSizeAndStringStreams) {
  TMemoryStream m;
  m.WriteBuffer("x", 1);
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetPosition(100);
  m.SetSize(50);  // the position follows a shrinking size
  EXPECT_EQ(m.Position(), 50);
  m.SetSize(20000);
  EXPECT_EQ(m.Capacity() % 8192, 0);
  EXPECT_GE(m.Capacity(), 20000);
  EXPECT_EQ(static_cast<const char*>(m.Memory())[19999], 0);  // gained bytes read as zeros
  m.Seek(-5, soBeginning);
  char c;
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Write(&c, 1), 0);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Memory(), nullptr);

  TStringStream ss(std::string("he\0llo", 6));
  EXPECT_EQ(ss.Position(), 0);
  EXPECT_EQ(ss.DataString(), std::string("he\0llo", 6));
  ss.Seek(0, soEnd);
  ss.WriteBuffer("!", 1);
  EXPECT_EQ(ss.DataString(), std::string("he\0llo!", 7));

  const char fixed[] = "abc";
  TPointerStream ps(fixed, 3);
  EXPECT_EQ(ps.Write("z", 1), 0);
  EXPECT_THROW(ps.WriteBuffer("z", 1), EWriteError);
  char buf[4] = {};
  EXPECT_EQ(ps.Read(buf, 4), 3);
  EXPECT_STREQ(buf, "abc");
}

using FileStreams = TempDir;

TEST_F(FileStreams, OpenAndCreateErrorsNameTheFile) {
  UnicodeString missingFolder = Path("no/such/folder/f.txt");
  UnicodeString createMsg = MessageOf<EFCreateError>([&] { TFileStream f(missingFolder, fmCreate); });
  EXPECT_EQ(createMsg.rfind(u"Cannot create file \"" + missingFolder + u"\". ", 0), 0u) << UTF8Encode(createMsg);
  EXPECT_GT(createMsg.size(), 22 + missingFolder.size());  // carries the system's reason

  UnicodeString missing = Path("missing.txt");
  UnicodeString openMsg = MessageOf<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); });
  EXPECT_EQ(openMsg.rfind(u"Cannot open file \"" + missing + u"\". ", 0), 0u) << UTF8Encode(openMsg);
  EXPECT_THROW(TFileStream(UTF8ToString(dir_), fmOpenRead), EFOpenError);  // a folder is no file
  EXPECT_THROW(TMemoryStream().LoadFromFile(missing), EStreamError);
}

TEST_F(FileStreams, CreateTruncatesAndModesLimitAccess) {
  WriteAll("f.bin", "previous contents");
  {
    TFileStream f(Path("f.bin"), fmCreate);
    EXPECT_EQ(f.Size(), 0);
    f.WriteBuffer("new", 3);
  }
  {
    TFileStream f(Path("f.bin"), fmOpenRead);
    char c = 'x';
    EXPECT_EQ(f.Write(&c, 1), 0);  // no -1 escapes
    EXPECT_EQ(f.FileName(), Path("f.bin"));
  }
  {
    TFileStream f(Path("f.bin"), fmOpenReadWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("er", 2);
    f.SetSize(0);
    EXPECT_EQ(f.Position(), 0);  // writing after truncation starts at the beginning
    f.WriteBuffer("z", 1);
  }
  EXPECT_EQ(ReadAll("f.bin"), "z");

  TMemoryStream m;
  m.LoadFromFile(Path("f.bin"));
  m.Seek(0, soEnd);
  m.WriteBuffer("zz", 2);
  m.SaveToFile(Path("g.bin"));
  EXPECT_EQ(ReadAll("g.bin"), "zzz");
}

TEST_F(FileStreams, SharingModesTakeAdvisoryLocks) {
  UnicodeString name = Path("shared.bin");
  WriteAll("shared.bin", "data");
  struct Case {
    Word first;
    Word second;
    bool secondOpens;
  } cases[] = {
      {fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareExclusive, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyWrite, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, true},
      {fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareExclusive, true},
  };
  for (const auto& c : cases) {
    TFileStream first(name, c.first);
    if (c.secondOpens) {
      EXPECT_NO_THROW(TFileStream(name, c.second)) << std::hex << c.first << " then " << c.second;
    } else {
      UnicodeString msg = MessageOf<EFOpenError>([&] { TFileStream second(name, c.second); });
      EXPECT_EQ(msg.rfind(u"Cannot open file \"", 0), 0u) << std::hex << c.first << " then " << c.second;
    }
  }
  {
    TFileStream holder(name, fmOpenRead | fmShareExclusive);
    EXPECT_THROW(TFileStream(name, fmCreate | fmShareExclusive), EFCreateError);
  }
  EXPECT_EQ(ReadAll("shared.bin"), "data");  // the refused create did not truncate
  TFileStream again(name, fmOpenReadWrite | fmShareExclusive);  // released on close
  EXPECT_EQ(again.Size(), 4);
}
