// The photo data of an item, the sort keys, reordering and the folder scan.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "controls/lists/KXPhotoView.h"
#include "core/WideFileUtils.h"

namespace {

// Needs only the less-than operator of the type; two values of which neither is less count as
// equal.
template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Within a hundred-millionth of a second (1E-12 days) counts as the same time.
int OrderTimes(TDateTime a, TDateTime b) {
  const double d = static_cast<double>(a) - static_cast<double>(b);
  if (std::fabs(d) <= 1e-12) return 0;
  return d < 0 ? -1 : 1;
}

TDateTime LocalTimeOfTicks(Int64 ticks) { return UtcToLocal(FileTimeTicksToDateTime(ticks)); }

}  // namespace

// The range test also protects the table index. Anything outside the presets gives 0, and the view
// takes a custom size from its own fields.
int ThumbCellEdge(TThumbnailSize size) {
  static const int kEdges[] = {40, 80, 120, 160, 320};
  return size >= ts40x30 && size <= ts320x240 ? kEdges[size] : 0;
}

// The extension is stored without its dot and in lower case, so IMG_1.JPG gives jpg and sorting by
// extension groups such files together.
void TPhotoItemData::SetFileName(const UnicodeString& name) {
  if (CompareText(name, FileName) == 0) return;
  FileName = name;
  UnicodeString ext = WideExtractFileExt(name);
  FileExt = ext.empty() ? UnicodeString() : LowerCase(ext.substr(1));
}

// On failure the fields keep their earlier values. The search is closed only where it was opened
// successfully.
bool TPhotoItemData::ReadFileInfo() {
  if (FileName.empty()) return false;
  TWideSearchRec rec;
  if (WideFindFirst(FileName, 0x27, rec) != 0) return false;
  FileSize = rec.Size;
  FileAttr = static_cast<Word>(rec.Attr);
  FileTime = LocalTimeOfTicks(rec.FindData.LastWriteTime);
  WideFindClose(rec);
  return true;
}

int ComparePhotoItems(const TPhotoItemData& a, const UnicodeString& captionA, const TPhotoItemData& b,
                      const UnicodeString& captionB, TKXPhotoSortKey key, bool ascending) {
  int result;
  switch (key) {
    case 0:
      result = Order(a.ScanIndex, b.ScanIndex);
      break;
    case 1:
      result = Order(a.UserValue, b.UserValue);
      break;
    case 3:
      result = Order(a.FileSize, b.FileSize);
      break;
    case 4:
      result = OrderTimes(a.FileTime, b.FileTime);
      break;
    case 5:
      result = CompareText(a.FileExt, b.FileExt);
      break;
    case 6:
      // A picture without a date taken is placed by its file time, so both kinds can be sorted
      // together.
      result = OrderTimes(a.DateTaken != 0 ? a.DateTaken : a.FileTime, b.DateTaken != 0 ? b.DateTaken : b.FileTime);
      break;
    case 7:
      result = Order(a.UserTag, b.UserTag);
      break;
    default:
      // Letters of either case together, then the exact text.
      result = CompareText(captionA, captionB);
      if (result == 0) result = CompareStr(captionA, captionB);
      break;
  }
  // Reduced to -1, 0 or 1 first, so that changing the sign for a descending sort cannot overflow.
  // Equal items stay equal in both directions.
  result = result < 0 ? -1 : (result > 0 ? 1 : 0);
  return ascending ? result : -result;
}

// Each number from 0 to count - 1 appears exactly once; a negative count gives an empty order.
std::vector<int> ShuffledOrder(int count, std::mt19937& random) {
  std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

// A negative position means the end. With 5 items, moving item 1 to before 4 gives 3, moving item
// 3 to before 1 gives 1, and moving item 1 to the end gives 4.
int PhotoReorderTarget(int from, int insertBefore, int count) {
  if (count <= 0) return -1;
  int to = insertBefore < 0 ? count : insertBefore;
  if (to > from) --to;  // the item itself leaves its place first
  return std::clamp(to, 0, count - 1);
}

// Returns how many files were added, also when stopped early. The scan index counts accepted files
// only, so it has no gaps. Subfolders are passed over without asking keepGoing.
int ScanPhotoFolder(const UnicodeString& folder, const std::function<bool(const UnicodeString& path)>& accept,
                    const std::function<void(const TScannedFile& file, int scanIndex)>& add,
                    const std::function<bool()>& keepGoing) {
  if (!WideDirectoryExists(folder)) return 0;
  const UnicodeString base = WideIncludeTrailingBackslash(folder);
  TWideSearchRec rec;
  if (WideFindFirst(base + u"*.*", faReadOnly | faHidden | faArchive, rec) != 0) return 0;
  // Ends the search on every way out, including an exception thrown by one of the callbacks.
  struct Close {
    TWideSearchRec& rec;
    ~Close() { WideFindClose(rec); }
  } close{rec};
  int added = 0;
  do {
    if (rec.Attr & faDirectory) continue;
    const UnicodeString path = base + rec.Name;
    if (accept(path)) {
      TScannedFile file;
      file.Path = path;
      file.Size = rec.Size;
      file.Attr = static_cast<Word>(rec.Attr);
      file.Time = LocalTimeOfTicks(rec.FindData.LastWriteTime);
      add(file, added++);
    }
    if (keepGoing && !keepGoing()) break;
  } while (WideFindNext(rec) == 0);
  return added;
}
