// The skinned list view's streamed items and its rules without a window.
#include <algorithm>
#include <cstring>

#include "controls/lists/KXComCtrls.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns item records into a little-endian block and back, and holds list rules that need no
// window. WriteListItemData puts out a version, the size of the records, their count, the records
// and then the image indices of all sub-items in one run. Both readers take the rest of the stream
// and share ReadRecords, but differ in their headers and in the width of text characters. Sizes
// and counts are checked against the bytes at hand before use, and a mismatch throws EReadError.
// The functions at the end work out sort marks, widths, progress values, scroll zones and caret
// positions from their arguments.
constexpr uint8_t kItemDataVersion = 1;
// Seven 4-byte numbers and two flag bytes make 30.
constexpr int kFixedLegacy = 30;  // the fixed part of an item before its caption
constexpr int kMaxText = 255;

[[noreturn]] void Refuse(const char16_t* what) {
  throw EReadError(UnicodeString(u"Invalid list item data: ") + what);
}

// A bounded reader over the bytes of a block; running past the end refuses.
class TByteReader {
public:
  TByteReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* Here() const { return p_; }
  // The length is compared before p_ moves, so the pointer never passes end_ and Left cannot wrap.
  void Need(size_t n) const {
    if (Left() < n) Refuse(u"the data ends inside an item");
  }
  uint8_t U8() {
    Need(1);
    return *p_++;
  }
  int16_t I16() {
    Need(2);
    // The cast restores the sign: the bytes FF FF make 65535 and come back as -1, the value for a
    // missing image.
    const int16_t v = static_cast<int16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    return v;
  }
  int32_t I32() {
    Need(4);
    // The bytes are joined as unsigned values, since a high byte of 0x80 or more would not fit a
    // signed shift.
    const uint32_t v = uint32_t(p_[0]) | (uint32_t(p_[1]) << 8) | (uint32_t(p_[2]) << 16) | (uint32_t(p_[3]) << 24);
    p_ += 4;
    return static_cast<int32_t>(v);
  }
  UnicodeString Wide(size_t chars) {
    Need(chars * 2);
    UnicodeString s(chars, u'\0');
    for (size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(p_[2 * i] | (p_[2 * i + 1] << 8));
    p_ += chars * 2;
    return s;
  }
  UnicodeString Narrow(size_t chars) {
    Need(chars);
    UnicodeString s(chars, u'\0');
    // Each byte becomes the character of the same number; no code page is applied.
    for (size_t i = 0; i < chars; ++i) s[i] = static_cast<char16_t>(p_[i]);
    p_ += chars;
    return s;
  }

private:
  const uint8_t* p_;
  const uint8_t* end_;
};

class TByteWriter {
public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void I16(int16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  void I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>((u >> shift) & 0xFF));
  }
  // A length byte and the text in UTF-16, at most 255 characters.
  void Text(const UnicodeString& s) {
    const size_t n = std::min<size_t>(s.size(), kMaxText);
    U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) I16(static_cast<int16_t>(s[i]));
  }
  std::vector<uint8_t> bytes;
};

// The bytes from the stream's position to its end.
std::vector<uint8_t> ReadRest(TStream& stream) {
  // A position past the end gives a negative rest, which is taken as no bytes.
  const Int64 left = stream.Size() - stream.Position();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<Int64>(left, 0)));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

// The fixed part shared by both layouts (30 bytes); returns the sub-item count.
int ReadFixed(TByteReader& r, TKXListItemRecord& item) {
  item.ImageIndex = r.I32();
  item.StateIndex = r.I32();
  item.OverlayIndex = r.I32();
  const int32_t subCount = r.I32();
  item.GroupID = r.I32();
  item.Tag = r.I32();
  item.CheckBoxVisible = r.U8() != 0;
  item.Checked = r.U8() != 0;
  item.Data = r.I32();
  // Every sub-item takes at least its length byte.
  if (subCount < 0 || static_cast<size_t>(subCount) > r.Left()) Refuse(u"a sub-item count is out of range");
  return subCount;
}

// The count field: every item takes at least its fixed part.
int ReadCount(TByteReader& r, size_t recordBytes) {
  const int32_t count = r.I32();
  // Dividing avoids the overflow that multiplying the count could cause. A block of 95 bytes
  // allows at most 3 items.
  if (count < 0 || static_cast<size_t>(count) > recordBytes / kFixedLegacy) Refuse(u"the item count is out of range");
  return count;
}

// The count item records filling exactly size bytes at data, their texts
// read by the text reader (UTF-16 or 8-bit) after their length bytes.
std::vector<TKXListItemRecord> ReadRecords(const uint8_t* data, size_t size, int count,
                                           UnicodeString (TByteReader::*text)(size_t)) {
  // The reader sees only the records, so a damaged item cannot run on into the images behind them.
  TByteReader r(data, size);
  std::vector<TKXListItemRecord> items(static_cast<size_t>(count));
  for (auto& item : items) {
    const int subCount = ReadFixed(r, item);
    item.Caption = (r.*text)(r.U8());
    item.SubItems.resize(static_cast<size_t>(subCount));
    // The -1 entries stay when legacy data brings no images, and they keep both vectors equally
    // long.
    item.SubItemImages.assign(static_cast<size_t>(subCount), -1);
    for (auto& sub : item.SubItems) sub = (r.*text)(r.U8());
  }
  if (r.Left() != 0) Refuse(u"the size does not match the items");
  return items;
}

// The images carry no counts of their own; they follow the order of the items and of the sub-items
// within each. Callers check the total length first.
void ReadSubItemImages(TByteReader& r, std::vector<TKXListItemRecord>& items) {
  for (auto& item : items)
    for (size_t i = 0; i < item.SubItems.size(); ++i) item.SubItemImages[i] = r.I16();
}

size_t TotalSubItems(const std::vector<TKXListItemRecord>& items) {
  size_t n = 0;
  for (const auto& item : items) n += item.SubItems.size();
  return n;
}

}  // namespace

void WriteListItemData(TStream& stream, const std::vector<TKXListItemRecord>& items) {
  // The records are built apart because their size in bytes is written ahead of them.
  TByteWriter records;
  for (const auto& item : items) {
    records.I32(item.ImageIndex);
    records.I32(item.StateIndex);
    records.I32(item.OverlayIndex);
    records.I32(static_cast<int32_t>(item.SubItems.size()));
    records.I32(item.GroupID);
    records.I32(item.Tag);
    records.U8(item.CheckBoxVisible ? 1 : 0);
    records.U8(item.Checked ? 1 : 0);
    records.I32(item.Data);
    records.Text(item.Caption);
    for (const auto& sub : item.SubItems) records.Text(sub);
  }
  TByteWriter out;
  // The header takes 9 bytes, and an empty list consists of nothing else.
  out.U8(kItemDataVersion);
  out.I32(static_cast<int32_t>(records.bytes.size()));
  out.I32(static_cast<int32_t>(items.size()));
  out.bytes.insert(out.bytes.end(), records.bytes.begin(), records.bytes.end());
  for (const auto& item : items)
    for (size_t i = 0; i < item.SubItems.size(); ++i)
      out.I16(i < item.SubItemImages.size() ? item.SubItemImages[i] : int16_t(-1));
  stream.WriteBuffer(out.bytes.data(), static_cast<Integer>(out.bytes.size()));
}

std::vector<TKXListItemRecord> ReadListItemData(TStream& stream) {
  const std::vector<uint8_t> bytes = ReadRest(stream);
  TByteReader head(bytes.data(), bytes.size());
  // One version byte, four for the size and four for the count.
  if (head.Left() < 9) Refuse(u"the data is too short");
  if (head.U8() != kItemDataVersion) Refuse(u"unknown version");
  const int32_t size = head.I32();
  // The count is still unread here, so its 4 bytes are taken off; the length check above
  // guarantees that they are there.
  if (size < 0 || static_cast<size_t>(size) > head.Left() - 4) Refuse(u"the size passes the end of the data");
  const int count = ReadCount(head, static_cast<size_t>(size));
  // The item records are exactly `size` bytes.
  std::vector<TKXListItemRecord> items =
      ReadRecords(head.Here(), static_cast<size_t>(size), count, &TByteReader::Wide);
  TByteReader tail(head.Here() + size, head.Left() - static_cast<size_t>(size));
  if (tail.Left() != TotalSubItems(items) * 2) Refuse(u"the sub-item images do not match the items");
  ReadSubItemImages(tail, items);
  return items;
}

std::vector<TKXListItemRecord> ReadLegacyListItemData(TStream& stream) {
  const std::vector<uint8_t> bytes = ReadRest(stream);
  TByteReader head(bytes.data(), bytes.size());
  if (head.Left() < 8) Refuse(u"the data is too short");
  // The size counts the whole block of items: itself, the count and the records.
  const int32_t size = head.I32();
  // The smallest size is 8, a block without records. One item with a two-letter caption and no
  // sub-items takes 30 + 1 + 2 bytes, so its size field holds 41.
  if (size < 8 || static_cast<size_t>(size) > bytes.size()) Refuse(u"the size passes the end of the data");
  const int count = ReadCount(head, static_cast<size_t>(size) - 8);
  std::vector<TKXListItemRecord> items =
      ReadRecords(head.Here(), static_cast<size_t>(size) - 8, count, &TByteReader::Narrow);
  // The size is measured from the start of the block, so the images are found from bytes.data()
  // and not from the reader's place.
  TByteReader tail(bytes.data() + size, bytes.size() - static_cast<size_t>(size));
  // Older writers stopped after the records; when images follow, they are complete.
  if (tail.Left() != 0) {
    if (tail.Left() != TotalSubItems(items) * 2) Refuse(u"the sub-item images do not match the items");
    ReadSubItemImages(tail, items);
  }
  return items;
}

// ---- Rules without a window -----------------------------------------------------------------------
TKXColumnSortStyle NextSortMark(TKXColumnSortStyle mark) {
  // A column without a mark starts with ascending; after that the two directions alternate, and no
  // call gives back the unmarked state.
  return mark == TKXColumnSortStyle::smsAsc ? TKXColumnSortStyle::smsDesc : TKXColumnSortStyle::smsAsc;
}

// Negative widths come back unchanged, and a maxWidth of 0 or less sets no upper limit. The
// minimum is tested first, so width 10 with limits 50 and 30 gives 50.
int ClampColumnWidth(int width, int minWidth, int maxWidth) {
  if (width >= 0 && width < minWidth) return minWidth;
  if (maxWidth > 0 && width > maxWidth) return maxWidth;
  return width;
}

// Text after the digits is ignored, so "45%" gives 45, while "-" and "x5" fail. On failure value
// is left alone.
bool ParseProgressText(const UnicodeString& text, int& value) {
  // An optional sign and at least one digit, from the first character.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const size_t digits = i;
  long long v = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    v = v * 10 + (text[i] - u'0');
    // Testing after each digit keeps v far from overflowing, however long the text is. 2147483648
    // is refused with either sign.
    if (v > 0x7FFFFFFFLL) return false;
    ++i;
  }
  if (i == digits) return false;
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// The distance grows with the depth in the zone and is negative towards the left or top: 3 pixels
// inside the left zone gives Dx = -3. A point exactly on the zone's border does not scroll. When
// the client is too small for two zones, left or up wins because it is tested first.
TKXAutoScroll AutoScrollAt(const TPoint& p, const TSize& client, bool horizontal, bool canScroll) {
  TKXAutoScroll s;
  if (!canScroll) return s;
  if (horizontal) {
    if (p.X < kAutoScrollZone) {
      s.Dir = TKXAutoScrollDir::Left;
      s.Dx = p.X - kAutoScrollZone;
    } else if (p.X > client.cx - kAutoScrollZone) {
      s.Dir = TKXAutoScrollDir::Right;
      s.Dx = p.X - (client.cx - kAutoScrollZone);
    }
  } else {
    if (p.Y < kAutoScrollZone) {
      s.Dir = TKXAutoScrollDir::Up;
      s.Dy = p.Y - kAutoScrollZone;
    } else if (p.Y > client.cy - kAutoScrollZone) {
      s.Dir = TKXAutoScrollDir::Down;
      s.Dy = p.Y - (client.cy - kAutoScrollZone);
    }
  }
  return s;
}

TPoint InsertCaretPos(const TRect& itemBounds, bool after, bool leftArrangement, int clientWidth) {
  if (leftArrangement) return TPoint(after ? itemBounds.Right : itemBounds.Left, itemBounds.Top + 5);
  // The caret stands 5 pixels before the item unless that would put it left of the client area.
  if (!after) return TPoint(itemBounds.Left < 5 ? itemBounds.Left : itemBounds.Left - 5, itemBounds.Top);
  const int x = itemBounds.Right + 5;
  // Likewise on the right: an item ending at 98 in a client 100 wide would put the caret at 103,
  // so it stays at 98.
  return TPoint(x > clientWidth ? itemBounds.Right : x, itemBounds.Top);
}
