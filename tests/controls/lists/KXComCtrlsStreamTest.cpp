// The skinned list view's streamed items ("ItemData" written and read, the
// older "Data" read) and the rules it applies without a window.
#include <gtest/gtest.h>

#include <cstring>

#include "controls/lists/KXComCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Three records that between them cover the format's edges: every field set, everything at its
// default, and texts too long to store whole. Callers compare by position and some offsets below
// count on a leading record with a fixed layout, so keep the order and keep SubItemImages as long
// as SubItems in each record.
std::vector<TKXListItemRecord> SampleItems() {
  TKXListItemRecord a;
  a.ImageIndex = 3;
  a.StateIndex = 2;
  a.OverlayIndex = -1;
  a.GroupID = 7;
  a.Tag = -42;
  a.CheckBoxVisible = false;
  a.Checked = true;
  a.Data = 0x12345678;
  a.Caption = u"Beach at dawn \u00e9\u4e2d";
  a.SubItems = {u"1920x1080", u"", u"4.5 s"};
  // The indexes are stored as 16-bit signed values, so 300 shows that more than one byte survives
  // and -1 that the sign does.
  a.SubItemImages = {5, -1, 300};
  TKXListItemRecord b;  // no sub-items, empty caption, defaults
  TKXListItemRecord c;
  c.Caption = UnicodeString(300, u'x');  // cut to the 255 the length byte holds
  // One character over the limit: 256 would wrap to 0 in a single length byte, so the writer has
  // to cut the text as well as the length.
  c.SubItems = {UnicodeString(256, u'y')};
  c.SubItemImages = {-7};
  return {a, b, c};
}

// Copies the whole buffer whatever the stream's position is, so it can be called straight after
// writing.
std::vector<uint8_t> Bytes(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(p, p + s.Size());
}

// The stream reads from the vector's own memory, which the caller keeps alive for the call; an
// empty vector gives a stream of size 0, the shortest truncation tried below.
std::vector<TKXListItemRecord> ReadBytes(const std::vector<uint8_t>& bytes, bool legacy) {
  TPointerStream s(bytes.data(), static_cast<Int64>(bytes.size()));
  return legacy ? ReadLegacyListItemData(s) : ReadListItemData(s);
}

// Texts are compared with the first 255 characters of the original, since that is all the format
// keeps. The size check is an ASSERT because the loop indexes both records; it leaves only this
// helper, not the calling test.
void ExpectSame(const TKXListItemRecord& want, const TKXListItemRecord& got) {
  EXPECT_EQ(want.ImageIndex, got.ImageIndex);
  EXPECT_EQ(want.StateIndex, got.StateIndex);
  EXPECT_EQ(want.OverlayIndex, got.OverlayIndex);
  EXPECT_EQ(want.GroupID, got.GroupID);
  EXPECT_EQ(want.Tag, got.Tag);
  EXPECT_EQ(want.CheckBoxVisible, got.CheckBoxVisible);
  EXPECT_EQ(want.Checked, got.Checked);
  EXPECT_EQ(want.Data, got.Data);
  EXPECT_EQ(want.Caption.substr(0, 255), got.Caption);
  ASSERT_EQ(want.SubItems.size(), got.SubItems.size());
  for (size_t i = 0; i < want.SubItems.size(); ++i) {
    EXPECT_EQ(want.SubItems[i].substr(0, 255), got.SubItems[i]);
    EXPECT_EQ(want.SubItemImages[i], got.SubItemImages[i]);
  }
}

TEST(KXListItemData, WrittenItemsReadBackTheSame) {
  const auto items = SampleItems();
  TMemoryStream s;
  WriteListItemData(s, items);
  // Writing leaves the position at the end, so without the rewind the reader would find nothing.
  s.SetPosition(0);
  const auto back = ReadListItemData(s);
  ASSERT_EQ(items.size(), back.size());
  for (size_t i = 0; i < items.size(); ++i) ExpectSame(items[i], back[i]);
  EXPECT_EQ(s.Size(), s.Position());  // everything written is read
}

// Pins the bytes themselves, which a round trip cannot do: a change made to writer and reader
// alike would still read back, but would break data already stored.
TEST(KXListItemData, LayoutIsVersionSizeCountThenRecordsThenImages) {
  TKXListItemRecord one;
  one.Caption = u"A";
  one.SubItems = {u"b"};
  one.SubItemImages = {2};
  TMemoryStream s;
  WriteListItemData(s, {one});
  const auto bytes = Bytes(s);
  // version, size (31 + 2 caption + 1 + 2 sub-item = 36), count 1
  const std::vector<uint8_t> head = {1, 36, 0, 0, 0, 1, 0, 0, 0};
  // The size field counts the records only. Here that is 36, while the 9 bytes of header before
  // them and the 2 bytes of image after them are left out, giving 47 in total.
  ASSERT_EQ(bytes.size(), 9u + 36u + 2u);
  EXPECT_EQ(head, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9));
  EXPECT_EQ(1, bytes[9 + 30]);   // the caption's length byte after the fixed part
  EXPECT_EQ(u'A', bytes[9 + 31]);
  EXPECT_EQ(2, bytes[9 + 36]);   // the sub-item image after all records
}

// A legacy block written by hand: two items, 8-bit texts.
std::vector<uint8_t> LegacyFixture(bool withImages) {
  std::vector<uint8_t> b;
  // Writes the lowest byte first. The cast to unsigned makes a negative value shift out as its
  // plain bit pattern, so -1 becomes four 0xFF bytes.
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
  };
  // A length byte followed by one byte per character, without a terminator; this is where the
  // legacy texts differ from the two-byte characters of the newer layout.
  auto text = [&](const char* s) {
    b.push_back(static_cast<uint8_t>(std::strlen(s)));
    for (const char* p = s; *p; ++p) b.push_back(static_cast<uint8_t>(*p));
  };
  i32(0);  // the size, filled in below
  i32(2);
  // item 1: image 4, state -1, overlay -1, two sub-items, group 1, tag 9, check box shown, checked, data 77
  i32(4); i32(-1); i32(-1); i32(2); i32(1); i32(9); b.push_back(1); b.push_back(1); i32(77);
  text("Caf\xe9");
  text("12 MB");
  text("Done");
  // item 2: no sub-items
  i32(0); i32(0); i32(0); i32(0); i32(-1); i32(0); b.push_back(1); b.push_back(0); i32(0);
  text("Intro");
  // Unlike the newer format, this size counts the header too, its own four bytes included: 8 + 46
  // + 36 = 90. It must be taken before the images are appended, because they lie outside it.
  const int32_t size = static_cast<int32_t>(b.size());
  std::memcpy(b.data(), &size, 4);
  if (withImages) {
    // One 16-bit image for each sub-item of the first item, 6 and then -1; the second item has no
    // sub-items and so adds none.
    b.push_back(6); b.push_back(0);
    b.push_back(0xFF); b.push_back(0xFF);
  }
  return b;
}

TEST(KXListItemData, LegacyDataIsReadWithAndWithoutSubItemImages) {
  for (bool withImages : {false, true}) {
    SCOPED_TRACE(withImages);
    const auto items = ReadBytes(LegacyFixture(withImages), true);
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(u"Caf\u00e9", items[0].Caption);
    EXPECT_EQ(4, items[0].ImageIndex);
    EXPECT_EQ(1, items[0].GroupID);
    EXPECT_EQ(9, items[0].Tag);
    EXPECT_TRUE(items[0].Checked);
    EXPECT_EQ(77, items[0].Data);
    EXPECT_EQ((std::vector<UnicodeString>{u"12 MB", u"Done"}), items[0].SubItems);
    // Absent images read as -1. The second entry is -1 in both runs, so only the first one tells
    // the two layouts apart.
    EXPECT_EQ((std::vector<int16_t>{int16_t(withImages ? 6 : -1), -1}), items[0].SubItemImages);
    EXPECT_EQ(u"Intro", items[1].Caption);
    EXPECT_FALSE(items[1].Checked);
    EXPECT_TRUE(items[1].SubItems.empty());
  }
}

// Passes only if reading throws EReadError with the message starting at the fixed prefix. Another
// exception type is not caught here and fails the test, so a stray allocation or range error does
// not count as a refusal.
void ExpectRefused(const std::vector<uint8_t>& bytes, bool legacy) {
  try {
    ReadBytes(bytes, legacy);
    ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
  } catch (const EReadError& e) {
    EXPECT_EQ(0u, e.Message().find(u"Invalid list item data: ")) << UTF8Encode(e.Message());
  }
}

// Cuts the block at every length from 0 to one byte short of whole. In the newer format the images
// are required, so a cut right after the records is refused as well.
TEST(KXListItemData, EveryTruncationIsRefused) {
  TMemoryStream s;
  WriteListItemData(s, SampleItems());
  const auto full = Bytes(s);
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectRefused(std::vector<uint8_t>(full.begin(), full.begin() + n), false);
  }
  // The legacy block: cut inside its records (its images are optional, but
  // half an image is not).
  const auto legacy = LegacyFixture(true);
  // The block is 94 bytes long, 90 of them header and records. Lengths 91 and 93 end in half an
  // image, and 92 holds one image where two are needed; all three must be refused.
  for (size_t n = 0; n < legacy.size(); ++n) {
    if (n == legacy.size() - 4) continue;  // exactly the records without images: accepted above
    SCOPED_TRACE(n);
    ExpectRefused(std::vector<uint8_t>(legacy.begin(), legacy.begin() + n), true);
  }
}

// Each case damages one field of an otherwise valid block. The offsets follow the layout: size at
// 1, item count at 5, and the first record at 9 with its sub-item count 12 bytes in, after three
// 32-bit indexes.
TEST(KXListItemData, InconsistentFieldsAreRefused) {
  TMemoryStream s;
  WriteListItemData(s, SampleItems());
  const auto good = Bytes(s);
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> patch;  // empty: append a byte instead
  };
  // Patches are lowest byte first: {0xFF, 0xFF, 0, 0} is a size of 65535, far more than the sample
  // holds, and {0xFE, 0xFF, 0xFF, 0xFF} is -2.
  const Case cases[] = {
      {"unknown version", 0, {2}},
      {"size beyond the data", 1, {0xFF, 0xFF, 0, 0}},
      {"negative size", 1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"size shorter than the records", 1, {10, 0, 0, 0}},
      {"more items than the records hold", 5, {0xFF, 0xFF, 0xFF, 0x0F}},
      {"negative item count", 5, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge sub-item count", 9 + 12, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"negative sub-item count", 9 + 12, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"a trailing byte", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up and hide which field was refused.
    auto bad = good;
    if (c.patch.empty())
      bad.push_back(0);
    else
      std::copy(c.patch.begin(), c.patch.end(), bad.begin() + static_cast<long>(c.offset));
    ExpectRefused(bad, false);
  }
  auto legacy = LegacyFixture(false);
  legacy.push_back(0);  // one odd byte after the records: not a whole set of images
  ExpectRefused(legacy, true);
}

// ---- Rules without a window -----------------------------------------------------------------------
TEST(KXListViewRules, SortMarkCycleNoneAscDescAsc) {
  using S = TKXColumnSortStyle;
  S mark = S::smsNone;
  std::vector<S> seen;
  // Each result is fed back in as the next input. Once a column is sorted the cycle alternates
  // between the two directions and does not return to smsNone.
  for (int i = 0; i < 4; ++i) seen.push_back(mark = NextSortMark(mark));
  EXPECT_EQ((std::vector<S>{S::smsAsc, S::smsDesc, S::smsAsc, S::smsDesc}), seen);
}

TEST(KXListViewRules, ColumnWidthLimits) {
  struct Case {
    int width, min, max, want;
  } cases[] = {
      {10, 20, 0, 20},    // below the minimum
      {-1, 20, 0, -1},    // negative widths (auto-size codes) stay
      {-2, 20, 50, -2},
      {80, 20, 50, 50},   // above a positive maximum
      {80, 0, 0, 80},     // no maximum
      {30, 20, 50, 30},
      {10, 20, 15, 20},   // the minimum wins over a smaller maximum
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, ClampColumnWidth(c.width, c.min, c.max)) << c.width << " " << c.min << " " << c.max;
}

// Accepts a whole number with an optional minus sign, then an optional percent sign that may
// follow a space. Leading blanks, a sign without digits and values too large for an int are
// refused.
TEST(KXListViewRules, ProgressTextParsing) {
  struct Case {
    const char16_t* text;
    bool ok;
    int value;
  } cases[] = {
      {u"45", true, 45},  {u"45%", true, 45},  {u"100 %", true, 100}, {u"-3", true, -3}, {u"0", true, 0},
      {u"abc", false, 0}, {u"", false, 0},     {u"%45", false, 0},    {u" 5", false, 0}, {u"-", false, 0},
      {u"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    // Starts from a value that no case expects, so a parser that reports success without storing a
    // result is caught. After a refusal the value is not checked.
    int v = -1000;
    EXPECT_EQ(c.ok, ParseProgressText(c.text, v)) << UTF8Encode(c.text);
    if (c.ok) {
      EXPECT_EQ(c.value, v) << UTF8Encode(c.text);
    }
  }
}

// The zones are 40 pixels deep and the step grows with the depth. In a height of 200 the lower
// zone starts past 160, so y = 190 gives 30 and 160 itself gives none; at the top y = 5 gives 5 -
// 40 = -35.
TEST(KXListViewRules, AutoScrollZones) {
  using D = TKXAutoScrollDir;
  const TSize client(300, 200);
  struct Case {
    int x, y;
    bool horizontal, canScroll;
    D dir;
    int dx, dy;
  } cases[] = {
      {150, 190, false, true, D::Down, 0, 30},  {150, 161, false, true, D::Down, 0, 1},
      {150, 160, false, true, D::None, 0, 0},   {150, 5, false, true, D::Up, 0, -35},
      {150, 39, false, true, D::Up, 0, -1},     {150, 40, false, true, D::None, 0, 0},
      {5, 100, false, true, D::None, 0, 0},     // vertical views ignore the side edges
      {5, 100, true, true, D::Left, -35, 0},    {295, 100, true, true, D::Right, 35, 0},
      {150, 195, true, true, D::None, 0, 0},    // horizontal views ignore top and bottom
      {150, 195, false, false, D::None, 0, 0},  // nothing to scroll
  };
  for (const auto& c : cases) {
    const TKXAutoScroll s = AutoScrollAt(TPoint(c.x, c.y), client, c.horizontal, c.canScroll);
    EXPECT_EQ(c.dir, s.Dir) << c.x << "," << c.y;
    EXPECT_EQ(c.dx, s.Dx) << c.x << "," << c.y;
    EXPECT_EQ(c.dy, s.Dy) << c.x << "," << c.y;
  }
}

// The caret stands 5 pixels outside the item: 20 - 5 = 15 before it, 60 + 5 = 65 after it. Where
// that would leave the width of 200 the shift is dropped, not shortened: 3 stays 3 and 198 stays
// 198. With left set, x stays on the item's edge and y moves down by 5 instead.
TEST(KXListViewRules, InsertCaretPlaces) {
  struct Case {
    TRect item;
    bool after, left;
    int x, y;
  } cases[] = {
      {TRect(20, 10, 60, 50), false, false, 15, 10},  {TRect(3, 10, 60, 50), false, false, 3, 10},
      {TRect(20, 10, 60, 50), true, false, 65, 10},   {TRect(20, 10, 198, 50), true, false, 198, 10},
      {TRect(20, 10, 60, 50), false, true, 20, 15},   {TRect(20, 10, 60, 50), true, true, 60, 15},
  };
  for (const auto& c : cases) {
    const TPoint p = InsertCaretPos(c.item, c.after, c.left, 200);
    EXPECT_EQ(c.x, p.X);
    EXPECT_EQ(c.y, p.Y);
  }
}

}  // namespace

namespace {

// A collection without a view: a plain list of items, owning them or not.
TEST(KXListItemsWithoutView, AddMoveSortAndDeleteOnItsOwnList) {
  TKXListItems items(true);
  for (const char16_t* c : {u"delta", u"alpha", u"charlie", u"bravo"}) items.Add()->SetCaption(c);
  auto captions = [&] {
    std::vector<UnicodeString> out;
    for (int i = 0; i < items.Count(); ++i) out.push_back(items.Item(i)->Caption());
    return out;
  };
  // A target of -1 means the end of the list, so "delta" goes from first to last.
  items.Move(0, -1);
  EXPECT_EQ((std::vector<UnicodeString>{u"alpha", u"charlie", u"bravo", u"delta"}), captions());
  items.CustomSort(nullptr, 0);  // by caption
  EXPECT_EQ((std::vector<UnicodeString>{u"alpha", u"bravo", u"charlie", u"delta"}), captions());
  // The comparator receives the items themselves as LPARAM values, the third argument being the 0
  // passed along with it. Negating the comparison reverses the order.
  items.CustomSort([](LPARAM a, LPARAM b, LPARAM) {
    return -CompareText(reinterpret_cast<TListItem*>(a)->Caption(), reinterpret_cast<TListItem*>(b)->Caption());
  }, 0);
  EXPECT_EQ((std::vector<UnicodeString>{u"delta", u"charlie", u"bravo", u"alpha"}), captions());
  // The 9 is only a marker to search for and is never dereferenced.
  items.Item(2)->SetData(reinterpret_cast<Pointer>(9));
  EXPECT_EQ(2, items.IndexOfData(reinterpret_cast<Pointer>(9)));
  items.Delete(0);
  EXPECT_EQ(3, items.Count());
  // Three items are left, so 2 is the last valid index and the count itself is already out of
  // range.
  EXPECT_THROW(items.Item(3), EListError);

  // Not owning: the items outlive the collection.
  auto* keep = new TKXListItems(false);
  // With false passed to the constructor, deleting the collection leaves its items alone, so the
  // test must free this one itself. Under an owning collection the read and the delete below would
  // touch freed memory.
  TKXListItem* item = keep->Add();
  item->SetCaption(u"kept");
  delete keep;
  EXPECT_EQ(u"kept", item->Caption());
  delete item;
}

}  // namespace
